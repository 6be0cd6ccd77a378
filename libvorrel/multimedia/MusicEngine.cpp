/*
 * Plays streamed music and effects from a configuration of main styles, styles and pieces.
 * Choosing a style mostly just picks the next pieces and raises fade-out flags; WatcherTick
 * carries the change out, stopping what has faded, starting what is next and drawing a successor.
 * Tracks and effects run side by side on two emitters. m_lock guards the state shared with the
 * watcher thread, and methods take it again while holding it, so it must let its own thread
 * re-enter. A configuration may be loaded before or after Start.
 */
#include "libvorrel/multimedia/MusicEngine.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/multimedia/SectionGuard.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "libvorrel/multimedia/SoundReport.h"
#include "libvorrel/multimedia/SoundStream.h"
#include "libvorrel/multimedia/SoundWorker.h"
#include "olk/CCriticalSection.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/Random.h"
#include "platform/PlatThread.h"

#include <AL/al.h>

namespace {

// Parse tests only for MK_RANDOM after EFFECT, so NOTRANDOM and any other keyword there give an
// effect that is not random.
enum MusicKeyword {
    MK_MUSIC_CONFIG = 1,
    MK_END_OF_MUSIC_CONFIG,
    MK_MAINSTYLE,
    MK_STYLE,
    MK_MAIN,
    MK_FADE,
    MK_EFFECTSGAP,
    MK_EFFECT,
    MK_RANDOM,
    MK_NOTRANDOM,
    MK_END_OF_STYLE,
    MK_END_OF_MAINSTYLE,
};

// The table is built at the first call and shared by later parses.
KeywordTable& MusicKeywords()
{
    static KeywordTable table({{MK_MUSIC_CONFIG, "MUSIC_CONFIG"},
                               {MK_END_OF_MUSIC_CONFIG, "END_OF_MUSIC_CONFIG"},
                               {MK_MAINSTYLE, "MAINSTYLE"},
                               {MK_STYLE, "STYLE"},
                               {MK_MAIN, "MAIN"},
                               {MK_FADE, "FADE"},
                               {MK_EFFECTSGAP, "EFFECTSGAP"},
                               {MK_EFFECT, "EFFECT"},
                               {MK_RANDOM, "RANDOM"},
                               {MK_NOTRANDOM, "NOTRANDOM"},
                               {MK_END_OF_STYLE, "END_OF_STYLE"},
                               {MK_END_OF_MAINSTYLE, "END_OF_MAINSTYLE"}});
    return table;
}

// A null token becomes an empty string, so callers can store the result without a test.
olk::CAString TokenOf(Loader& loader)
{
    const char* token = loader.ReadToken();
    return olk::CAString(token ? token : "");
}

} // namespace

MusicEngine::MusicEngine()
    : m_lock(std::make_unique<olk::CCriticalSection>()), m_watcher(std::make_unique<SoundWorker>())
{
    m_lock->Init();
}

MusicEngine::~MusicEngine()
{
    // The order matters: Shutdown takes m_lock, and a watcher tick takes it too, so both must be
    // over before the lock is deleted.
    Shutdown(true);
    m_watcher.reset();
    m_lock->Delete();
}

// The style stays owned by m_mainStyles, and the pointer dies with the next ClearMainStyles or
// LoadConfig.
const MusicMainStyle* MusicEngine::GetMainStyle(int index) const
{
    return index >= 0 && index < int(m_mainStyles.size()) ? m_mainStyles[size_t(index)].get() : nullptr;
}

// Goes from the current main style to that one's own current style and gives nullptr when either
// index is out of range. It takes no lock itself.
MusicStyle* MusicEngine::CurrentStyle()
{
    if (m_currentMainStyle < 0 || m_currentMainStyle >= int(m_mainStyles.size()))
        return nullptr;
    MusicMainStyle& main = *m_mainStyles[size_t(m_currentMainStyle)];
    if (main.currentStyle < 0 || main.currentStyle >= int(main.styles.size()))
        return nullptr;
    return main.styles[size_t(main.currentStyle)].get();
}

void MusicEngine::StopStreamOf(int streamId)
{
    if (m_streams)
        m_streams->StopStream(streamId);
}

// ---- lifecycle ------------------------------------------------------------------------------

void MusicEngine::Start(NewSoundEngine* engine)
{
    if (m_started)
        return;
    olk::CAssertReturnScope scope;
    // The first engine given is kept until a full Shutdown; a later Start with another one does
    // not replace it.
    if (!m_engine)
        m_engine = engine;
    if (!m_engine)
        return;
    // After a Shutdown that was not full the stream manager is still there and is used again, with
    // the streams the styles hold.
    if (!m_streams) {
        m_streams = std::make_unique<SoundStreamManager>();
        m_streams->SetRefillThread(m_watcherThreadOn);
    }
    // OpenAL can be asked for an extension only with a current context, so the engine's state is
    // tested first.
    m_extension = m_engine->IsStarted() && alIsExtensionPresent("AL_EXT_vorbis");
    m_streams->Start(m_engine, m_extension);
    {
        // The state is set up under the lock and m_started comes last, so a tick that gets the
        // lock finds both emitters in place.
        SectionGuard guard(*m_lock);
        OpenStreamsOfEarlierConfig();
        m_currentTrack = m_nextTrack = nullptr;
        m_currentEffect = m_nextEffect = nullptr;
        m_trackFadeOut = m_effectFadeOut = false;
        m_trackVolume = m_effectVolume = 1.0f;
        m_trackEmitter = m_engine->CreateEmitter(true);
        m_effectEmitter = m_engine->CreateEmitter(true);
        // With a host the track draws get a generator of their own; without one DrawTrackRandom
        // falls back to olk::Rand.
        if (ISoundHost* host = GetSoundHost())
            m_randomState = std::make_unique<uint32_t>(host->NewRandomSeed());
        else
            m_randomState.reset();
        m_started = true;
    }
    if (m_watcherThreadOn)
        m_watcher->Start([this] { WatcherTick(); }, WATCHER_PERIOD_MS, plat::THREAD_PRIORITY_NORMAL);
    // This has to follow the block above: SetVolumeNow does nothing before m_started is set, and
    // it needs the emitters.
    SetVolumeNow(m_masterVolume);
    // A style asked for earlier, or the last one parsed, is chosen again here, because the next
    // pieces were cleared above. With nothing playing, the next watcher tick starts them.
    if (m_requestedStyle >= 0)
        SelectStyle(m_requestedStyle, false);
}

// Stops playback and gives the emitters back. Unless full is set, the configuration, the engine
// pointer and the stream manager stay, so that Start can take up again.
void MusicEngine::Shutdown(bool full)
{
    olk::CAssertReturnScope scope;
    // The watcher is stopped before m_lock is taken: its tick needs the same lock, and waiting for
    // it with the lock held could block both. A failed stop is reported and the shutdown goes on.
    if (m_watcher->IsRunning() && !m_watcher->Stop())
        SOUND_REPORT("can't kill music engine watcher\n");
    SectionGuard guard(*m_lock);
    if (m_currentTrack)
        StopStreamOf(m_currentTrack->streamId);
    if (m_currentEffect)
        StopStreamOf(m_currentEffect->streamId);
    if (full) {
        // The styles go before the manager, because closing their streams calls it through the
        // plain pointers they hold.
        ClearMainStyles();
        m_streams.reset();
    } else if (m_streams) {
        m_streams->Stop(false);
    }
    if (m_started && m_engine) {
        m_engine->ReleaseEmitter(m_trackEmitter);
        m_engine->ReleaseEmitter(m_effectEmitter);
        m_trackEmitter = m_effectEmitter = -1;
    }
    if (full)
        m_engine = nullptr;
    m_randomState.reset();
    m_extension = false;
    m_started = false;
}

// A configuration may be loaded before the first start, when there is no stream manager yet: its
// styles then hold no manager and its pieces no stream. They get both here, as the parse would have
// given them, the first track of a style looping when it is the only one.
void MusicEngine::OpenStreamsOfEarlierConfig()
{
    SoundStreamManager* streams = m_streams.get();
    for (auto& main : m_mainStyles) {
        if (!main->streams)
            main->streams = streams;
        for (auto& style : main->styles) {
            // A style that already has its manager also has its streams; skipping it keeps a
            // second Start from opening them twice.
            if (style->streams)
                continue;
            style->streams = streams;
            for (auto& track : style->tracks) {
                track->streams = streams;
                track->streamId = streams->OpenStream(track->fileName);
            }
            for (auto& effect : style->effects) {
                effect->streams = streams;
                effect->streamId = streams->OpenStream(effect->fileName);
            }
            if (!style->tracks.empty())
                streams->SetStreamLooping(style->tracks.front()->streamId, style->trackCount == 1);
        }
    }
}

// ---- configuration --------------------------------------------------------------------------

void MusicEngine::ClearMainStyles()
{
    SectionGuard guard(*m_lock);
    // These are plain pointers into the styles, and m_gap is too. They are cleared before the
    // styles are destroyed, so that no later tick follows one.
    m_currentTrack = m_nextTrack = nullptr;
    m_currentEffect = m_nextEffect = nullptr;
    m_trackFadeOut = m_effectFadeOut = false;
    m_gap = nullptr;
    for (auto& main : m_mainStyles) {
        for (auto& style : main->styles) {
            for (auto& track : style->tracks)
                if (track->streams)
                    track->streams->CloseStream(track->streamId);
            for (auto& effect : style->effects)
                if (effect->streams)
                    effect->streams->CloseStream(effect->streamId);
        }
    }
    m_mainStyles.clear();
    m_currentMainStyle = -1;
}

// The old configuration is dropped before the file is opened, so a missing file leaves none at
// all. The lock is held through the whole parse, and the watcher waits that long.
bool MusicEngine::LoadConfig(const olk::CAString& fileName)
{
    SectionGuard guard(*m_lock);
    ClearMainStyles();
    std::unique_ptr<Loader> loader(OpenLoaderByString(olk::g_vfs, fileName));
    if (!loader)
        return false;
    return Parse(*loader);
}

// Reads keywords until END_OF_MUSIC_CONFIG, the only way to true. An unexpected keyword ends the
// parse with false, and what was read so far stays. The parse selects as it goes: MAINSTYLE and
// STYLE set the current entries, and the lines after them are stored there, so the last ones named
// remain current.
bool MusicEngine::Parse(Loader& loader)
{
    loader.SetKeywordTable(MusicKeywords());
    if (loader.ReadKeyword() != MK_MUSIC_CONFIG)
        return false;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case MK_END_OF_MUSIC_CONFIG:
            return true;
        case MK_MAINSTYLE: {
            const olk::CAString name = TokenOf(loader);
            // A name seen before reopens that main style, and new styles are added to it.
            int index = -1;
            for (auto& main : m_mainStyles)
                if (main->name == name)
                    index = main->index;
            if (index < 0) {
                auto main = std::make_unique<MusicMainStyle>();
                main->index = int(m_mainStyles.size());
                main->name = name;
                main->streams = m_streams.get();
                index = main->index;
                m_mainStyles.push_back(std::move(main));
            }
            if (index != m_currentMainStyle) {
                m_currentMainStyle = index;
                m_mainStyleChanged = true;
            }
            break;
        }
        case MK_STYLE: {
            const olk::CAString name = TokenOf(loader);
            // The name is already read at this point, so a style outside a main style is skipped
            // without upsetting the next keyword.
            if (m_currentMainStyle < 0)
                break;
            MusicMainStyle& main = *m_mainStyles[size_t(m_currentMainStyle)];
            auto style = std::make_unique<MusicStyle>();
            style->index = int(main.styles.size());
            style->name = name;
            style->streams = m_streams.get();
            // The index is read out now, since the move below leaves style empty.
            const int index = style->index;
            main.styles.push_back(std::move(style));
            // The style has no pieces yet, so immediate is set and none is chosen. The call makes
            // it current, points m_gap at its gap for EFFECTSGAP, and notes it in
            // m_requestedStyle: after one main style with three styles that is 2, which Start then
            // selects.
            SelectStyle(index, true);
            break;
        }
        case MK_MAIN: {
            const olk::CAString name = TokenOf(loader);
            const olk::CAString file = TokenOf(loader);
            MusicStyle* style = CurrentStyle();
            if (!style)
                break;
            auto track = std::make_unique<MusicTrack>();
            track->index = int(style->tracks.size());
            track->name = name;
            track->fileName = file;
            track->streams = style->streams;
            if (track->streams) {
                track->streams->CloseStream(track->streamId);
                track->streamId = track->streams->OpenStream(file);
            }
            style->tracks.push_back(std::move(track));
            ++style->trackCount;
            // One track loops on its own; two or more follow one another.
            if (style->streams)
                style->streams->SetStreamLooping(style->tracks.front()->streamId, style->trackCount == 1);
            break;
        }
        case MK_FADE:
            if (MusicStyle* style = CurrentStyle())
                style->fade = true;
            break;
        case MK_EFFECTSGAP: {
            const unsigned minimum = unsigned(loader.ReadInt());
            const unsigned maximum = unsigned(loader.ReadInt());
            // Both numbers are read before the test, so a pair in the wrong order is ignored as a
            // whole and the earlier gap stays.
            if (minimum <= maximum && m_gap) {
                m_gap->minimum = minimum;
                m_gap->maximum = maximum;
            }
            break;
        }
        case MK_EFFECT: {
            const bool random = loader.ReadKeyword() == MK_RANDOM;
            const olk::CAString name = TokenOf(loader);
            const olk::CAString file = TokenOf(loader);
            MusicStyle* style = CurrentStyle();
            if (!style)
                break;
            auto effect = std::make_unique<MusicEffect>();
            effect->index = int(style->effects.size());
            effect->name = name;
            effect->streams = style->streams;
            effect->random = random;
            effect->fileName = file;
            if (effect->streams)
                effect->streamId = effect->streams->OpenStream(file);
            style->effects.push_back(std::move(effect));
            ++style->effectCount;
            break;
        }
        // The token after the end keyword is skipped. The style stays current, so a MAIN that
        // follows would still be added to it.
        case MK_END_OF_STYLE:
        case MK_END_OF_MAINSTYLE:
            loader.ReadToken();
            break;
        default:
            return false;
        }
    }
}

// ---- choosing -------------------------------------------------------------------------------

int MusicEngine::DrawTrackRandom()
{
    // The private state keeps other users of olk::Rand from shifting the order of tracks. The step
    // wraps at 32 bits, and bits 16 to 30 give 0 to 32767: from state 1 it goes to 2745024, which
    // yields 41.
    if (!m_randomState)
        return olk::Rand();
    *m_randomState = *m_randomState * 214013u + 2531011u;
    return int((*m_randomState >> 16) & 0x7FFF);
}

// Starts at a random place and walks on, wrapping, to the first track that is not avoid. With
// three tracks, a draw of 41 starts at 41 % 3 = 2; if 2 is avoided, track 0 is taken. A style's
// only track is returned even when it is the avoided one.
MusicTrack* MusicEngine::ChooseTrack(MusicStyle* style, int avoid)
{
    if (!style || style->tracks.empty())
        return nullptr;
    const int n = int(style->tracks.size());
    const int start = DrawTrackRandom() % n;
    for (int step = 0; step < n; ++step) {
        MusicTrack* track = style->tracks[size_t((start + step) % n)].get();
        if (track && track->index != avoid)
            return track;
    }
    return style->tracks[size_t(start)].get();
}

// Walks like ChooseTrack but takes only effects marked random. When none but the avoided one is
// left, the answer depends on the starting place, so nullptr is possible even for a style that has
// effects.
MusicEffect* MusicEngine::ChooseEffect(MusicStyle* style, int avoid)
{
    if (!style || style->effects.empty())
        return nullptr;
    const int n = int(style->effects.size());
    const int start = olk::Rand() % n;
    for (int step = 0; step < n; ++step) {
        MusicEffect* effect = style->effects[size_t((start + step) % n)].get();
        if (effect && effect->random && effect->index != avoid)
            return effect;
    }
    MusicEffect* first = style->effects[size_t(start)].get();
    return first && first->random ? first : nullptr;
}

// Compares addresses only; track itself is not read.
bool MusicEngine::TrackIsInCurrentStyle(const MusicTrack* track)
{
    MusicStyle* style = CurrentStyle();
    if (!style || !track)
        return false;
    for (auto& candidate : style->tracks)
        if (candidate.get() == track)
            return true;
    return false;
}

// ---- selection and volume -------------------------------------------------------------------

bool MusicEngine::SelectMainStyle(const olk::CAString& name)
{
    SectionGuard guard(*m_lock);
    for (auto& main : m_mainStyles) {
        if (main->name == name) {
            // Only the index and the flag change here, and the playing piece goes on. The flag
            // makes the next SelectStyle do a full change even if the playing track belongs to the
            // style asked for.
            if (main->index != m_currentMainStyle) {
                m_currentMainStyle = main->index;
                m_mainStyleChanged = true;
            }
            return true;
        }
    }
    return false;
}

bool MusicEngine::PlayStyle(const olk::CAString& name, bool immediate)
{
    int index = -1;
    {
        SectionGuard guard(*m_lock);
        if (m_currentMainStyle < 0)
            return false;
        for (auto& style : m_mainStyles[size_t(m_currentMainStyle)]->styles) {
            if (style->name == name) {
                index = style->index;
                break;
            }
        }
    }
    // The lock was released in between, so SelectStyle checks the index again under its own guard.
    return index >= 0 && SelectStyle(index, immediate);
}

// Either keeps the playing track, when the style asked for owns it, or makes that style current
// and leaves the change of pieces to the watcher. Without a main style it returns false and notes
// nothing; otherwise the index is kept for the next Start, even when it is out of range.
bool MusicEngine::SelectStyle(int index, bool immediate)
{
    bool ok = false;
    {
        SectionGuard guard(*m_lock);
        if (m_currentMainStyle < 0)
            return false;
        MusicMainStyle& main = *m_mainStyles[size_t(m_currentMainStyle)];
        MusicStyle* asked = index >= 0 && index < int(main.styles.size()) ? main.styles[size_t(index)].get() : nullptr;
        bool holdsPlaying = false;
        if (asked && m_currentTrack)
            for (auto& track : asked->tracks)
                holdsPlaying = holdsPlaying || track.get() == m_currentTrack;
        if (m_currentTrack && !m_mainStyleChanged && holdsPlaying) {
            // The playing track belongs to the style: cancel a fade-out and go on.
            if (m_engine)
                FadeChannel(m_trackEmitter, m_trackVolume);
            // The first flag is a fade-out still waiting for the watcher, the second one already
            // running; both must go, or the track would still be ended or SetVolume held back.
            m_trackFadeOut = false;
            m_trackFadingOut = false;
            m_nextTrack = ChooseTrack(asked, m_currentTrack->index);
            ok = true;
        } else {
            m_mainStyleChanged = false;
            if (asked) {
                main.currentStyle = index;
                // With immediate set, only the current style changes: the pieces playing and the
                // next ones stay as they are.
                if (!immediate) {
                    m_nextTrack = ChooseTrack(asked, m_currentTrack ? m_currentTrack->index : 0);
                    m_nextEffect = ChooseEffect(asked, m_currentEffect ? m_currentEffect->index : 0);
                    if (m_currentTrack)
                        m_trackFadeOut = true;
                    if (m_currentEffect)
                        m_effectFadeOut = true;
                }
                ok = true;
            }
        }
        MusicStyle* selected = CurrentStyle();
        // m_gap follows the current style, which owns the gap; the watcher and the parser reach it
        // only through this pointer.
        m_gap = selected ? selected->gap.get() : nullptr;
    }
    m_requestedStyle = index;
    return ok;
}

// Sets the emitters' own volume, which is separate from the fade gain that SetVolume moves. Before
// Start the call is dropped and m_masterVolume keeps its value.
void MusicEngine::SetVolumeNow(float volume)
{
    if (!m_started)
        return;
    m_engine->SetEmitterVolume(m_trackEmitter, volume);
    m_engine->SetEmitterVolume(m_effectEmitter, volume);
    m_engine->ApplyEmitter(m_trackEmitter);
    m_engine->ApplyEmitter(m_effectEmitter);
    m_masterVolume = volume;
}

void MusicEngine::SetVolume(float volume)
{
    SectionGuard guard(*m_lock);
    // The value is stored even when no fade starts. During a fade-out a new fade would bring the
    // old track back up, so the next track takes the volume when it starts.
    m_trackVolume = volume;
    if (m_started && !m_trackFadingOut)
        FadeChannel(m_trackEmitter, volume);
    m_effectVolume = volume;
    if (m_started && !m_trackFadingOut)
        FadeChannel(m_effectEmitter, volume);
}

// The watcher takes a channel whose fade gain stands at 0 for a piece that has faded out and stops
// it, while the sound engine takes a fade's first step only at its own next tick. A fade that raises
// a silent channel (a piece kept playing at volume 0, a fade-out being cancelled) therefore starts
// at 0.01, as a piece fading in does, so that neither watcher's order stops it.
void MusicEngine::FadeChannel(int emitter, float volume)
{
    if (volume != 0.0f && m_engine->IsEmitterFadeGainAt(emitter, 0.0f)) {
        m_engine->SetEmitterFadeGain(emitter, 0.01f);
        m_engine->ApplyEmitter(emitter);
    }
    m_engine->FadeEmitter(emitter, volume, FADE_MS);
}

// With a fade, from the style or the caller, the track stays current until the watcher finds the
// gain at 0 and stops it; clearing m_nextTrack keeps another from following. Without one, the
// stream stops at once.
void MusicEngine::StopMusicTrack(bool fade)
{
    SectionGuard guard(*m_lock);
    if (m_currentTrack && m_streams) {
        MusicStyle* style = CurrentStyle();
        if ((style && style->fade) || fade) {
            m_engine->FadeEmitter(m_trackEmitter, 0.0f, FADE_MS);
            m_nextTrack = nullptr;
            return;
        }
        m_streams->StopStream(m_currentTrack->streamId);
    }
    m_currentTrack = m_nextTrack = nullptr;
}

void MusicEngine::Stop(bool fade)
{
    StopMusicTrack(fade);
    SectionGuard guard(*m_lock);
    // The effect is cut off at once, whatever fade says; only the track can fade.
    if (m_currentEffect)
        StopStreamOf(m_currentEffect->streamId);
    m_currentEffect = m_nextEffect = nullptr;
}

// ---- watcher --------------------------------------------------------------------------------

void MusicEngine::WatcherTick()
{
    // One tick first ends a faded piece, then begins a requested fade-out, then starts the next
    // piece if the channel is free, for tracks and then for effects.
    SectionGuard guard(*m_lock);
    if (!m_started || !m_engine || !m_streams)
        return;
    if (m_currentTrack || m_nextTrack || m_trackFadeOut) {
        if (m_currentTrack) {
            // A gain of 0 means a finished fade-out only while the volume is not 0. At volume 0.8
            // the track is stopped here; at volume 0 the silence is wanted and it plays on.
            if (m_engine->IsEmitterFadeGainAt(m_trackEmitter, 0.0f) && m_trackVolume != 0.0f) {
                m_streams->StopStream(m_currentTrack->streamId);
                // Raised from 0 at once, so that the next piece is not taken for a faded one.
                m_engine->SetEmitterFadeGain(m_trackEmitter, 0.01f);
                m_engine->ApplyEmitter(m_trackEmitter);
                m_currentTrack = nullptr;
            }
            // The request is used up here, so the fade starts once and not again at each tick.
            if (m_trackFadeOut) {
                m_engine->FadeEmitter(m_trackEmitter, 0.0f, FADE_MS);
                m_trackFadingOut = true;
                m_trackFadeOut = false;
            }
        }
        // Covers both a track stopped after its fade and one that ran out. A looping track does
        // not run out, so its successor waits for a fade-out.
        if ((!m_currentTrack || !m_streams->IsStreamPlaying(m_currentTrack->streamId)) && m_nextTrack) {
            m_trackFadingOut = false;
            m_currentTrack = m_nextTrack;
            MusicStyle* style = CurrentStyle();
            const bool fade = style && style->fade;
            // The gain is applied before the stream plays, so its first sound does not come at the
            // old level. A style that fades starts at 0.01, because 0 would read as a finished
            // fade-out.
            m_engine->SetEmitterFadeGain(m_trackEmitter, fade ? 0.01f : m_trackVolume);
            m_engine->ApplyEmitter(m_trackEmitter);
            m_streams->PlayStream(m_currentTrack->streamId, m_trackEmitter);
            if (fade)
                m_engine->FadeEmitter(m_trackEmitter, m_trackVolume, FADE_MS);
            m_nextTrack = ChooseTrack(style, m_currentTrack->index);
        }
    }
    if (m_currentEffect || m_nextEffect || m_effectFadeOut) {
        if (m_currentEffect) {
            if (m_engine->IsEmitterFadeGainAt(m_effectEmitter, 0.0f) && m_effectVolume != 0.0f) {
                m_streams->StopStream(m_currentEffect->streamId);
                m_engine->SetEmitterFadeGain(m_effectEmitter, 0.01f);
                m_engine->ApplyEmitter(m_effectEmitter);
                m_currentEffect = nullptr;
            }
            if (m_effectFadeOut) {
                m_engine->FadeEmitter(m_effectEmitter, 0.0f, FADE_MS);
                m_effectFadeOut = false;
            }
        }
        if ((!m_currentEffect || !m_streams->IsStreamPlaying(m_currentEffect->streamId)) && m_nextEffect) {
            // The gap passes through ticks that arm it, draw its length and count it down. For a
            // length of 50 periods, tick 1 arms, tick 2 draws, ticks 3 to 52 count and tick 53
            // plays. The returns skip the rest of the function, so work needed at every tick must
            // stand above.
            EffectsGap* gap = m_gap;
            if (gap && !gap->waiting) {
                gap->waiting = true;
                gap->drawPending = true;
                return;
            }
            if (gap && gap->drawPending) {
                // Equal bounds are handled apart, since the remainder would divide by 0. The
                // maximum itself is not reached: with 2000, 5000 and a draw of 7000 the value is
                // 2000 + 1000 = 3000.
                const unsigned value = gap->maximum == gap->minimum
                                           ? gap->minimum
                                           : gap->minimum + unsigned(olk::Rand()) % (gap->maximum - gap->minimum);
                // Milliseconds become whole ticks, rounded down.
                gap->target = int(value / WATCHER_PERIOD_MS);
                gap->elapsed = 0;
                gap->step = 1;
                gap->drawPending = false;
                return;
            }
            if (gap && gap->step != 0) {
                gap->elapsed += gap->step;
                if (gap->elapsed >= gap->target)
                    gap->step = 0;
                return;
            }
            // Cleared as the effect starts, so that a new gap is armed when this one ends.
            if (gap)
                gap->waiting = false;
            m_currentEffect = m_nextEffect;
            m_engine->SetEmitterFadeGain(m_effectEmitter, m_effectVolume);
            m_engine->ApplyEmitter(m_effectEmitter);
            m_streams->PlayStream(m_currentEffect->streamId, m_effectEmitter);
            m_nextEffect = ChooseEffect(CurrentStyle(), m_currentEffect->index);
            // A fade-out asked for the effect before must not hit the one just started.
            m_effectFadeOut = false;
        }
    }
}
