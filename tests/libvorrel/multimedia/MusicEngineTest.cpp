// The music engine on the null device with its watcher stepped by hand: configuration keywords,
// alternating and looping tracks, effect gaps, replayable choices and volume.

#include "libvorrel/multimedia/MusicEngine.h"

#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/multimedia/SoundStream.h"
#include "SoundFixtures.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/Random.h"

#include <gtest/gtest.h>

namespace {

// Shared by the fixture and the load-order test. CALM holds two tracks, so there is something to
// alternate; ALONE holds one, so its stream has to loop. ALONE's gap of 0 brings its effect on
// within a few ticks, CALM's takes hundreds. Changing a track count, a gap or FADE here changes
// the numbers the tests expect.
const char* const CONFIG =
    "MUSIC_CONFIG\r\n"
    "MAINSTYLE GLOBE\r\n"
    "  STYLE CALM\r\n"
    "    MAIN a a.wav\r\n"
    "    MAIN b b.wav\r\n"
    "    EFFECTSGAP 10000 20000\r\n"
    "    EFFECT NOTRANDOM horn e.wav\r\n"
    "    EFFECT RANDOM bird e.wav\r\n"
    "  END_OF_STYLE CALM\r\n"
    "  STYLE ALONE\r\n"
    "    FADE\r\n"
    "    MAIN solo a.wav\r\n"
    "    EFFECTSGAP 0 0\r\n"
    "    EFFECTSGAP 5 1\r\n"
    "    EFFECT RANDOM bird e.wav\r\n"
    "  END_OF_STYLE ALONE\r\n"
    "END_OF_MAINSTYLE GLOBE\r\n"
    "END_OF_MUSIC_CONFIG\r\n";

// Drives a MusicEngine on top of a NewSoundEngine with neither watcher thread running, so fades
// and gaps advance as a test calls WatcherTick. A sound tick moves fades on; a music tick chooses,
// changes and starts pieces. Tests that count ticks depend on this split.
class MusicEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"a.wav", "b.wav", "e.wav"})
            m_archive.Write(name, MakeSineWav(1, 22050, 440, 0.3));
        m_archive.Write("music.txt", CONFIG);
        // Each watcher switch is set before its engine starts; set later, a thread could already
        // be ticking and the counts below would vary from run to run.
        m_sound.SetWatcherThread(false);
        ASSERT_TRUE(m_sound.Init(nullptr));
        m_music.SetWatcherThread(false);
        m_music.Start(&m_sound);
        ASSERT_TRUE(m_music.LoadConfig("music.txt"));
    }
    // Shuts the music down while m_sound is still alive, since Start handed it a pointer to that
    // engine.
    void TearDown() override { m_music.Shutdown(true); }

    // Ends the playing track's stream as if it had played out.
    void EndTrack()
    {
        // Dereferences the current track, so the caller must first know that one is playing. The
        // next WatcherTick then has to pick a successor.
        m_music.GetStreamManager()->StopStream(m_music.GetCurrentTrack()->streamId);
    }

    // Members are destroyed in reverse order: the music engine first, then the sound engine, so
    // the archive that olk::g_vfs points to outlives both.
    SoundArchive m_archive;
    TestSoundHost m_host{nullptr, 0};
    NewSoundEngine m_sound;
    MusicEngine m_music;
};

TEST_F(MusicEngineTest, ConfigurationBuildsStylesTracksAndGaps)
{
    ASSERT_EQ(m_music.GetMainStyleCount(), 1);
    const MusicMainStyle* main = m_music.GetMainStyle(0);
    ASSERT_EQ(main->styles.size(), 2u);
    const MusicStyle& calm = *main->styles[0];
    EXPECT_EQ(calm.trackCount, 2);
    EXPECT_EQ(calm.effectCount, 2);
    EXPECT_FALSE(calm.effects[0]->random);
    EXPECT_TRUE(calm.effects[1]->random);
    EXPECT_EQ(calm.gap->minimum, 10000u);
    EXPECT_EQ(calm.gap->maximum, 20000u);
    EXPECT_FALSE(calm.fade);
    const MusicStyle& alone = *main->styles[1];
    EXPECT_TRUE(alone.fade);
    EXPECT_EQ(alone.gap->minimum, 0u);   // 5 > 1 was ignored
    EXPECT_EQ(alone.gap->maximum, 0u);
    // ALONE has a single track, which must loop because no other could follow it. CALM's first
    // track must not, or its end would never come and the second would not get its turn.
    EXPECT_TRUE(m_music.GetStreamManager()->GetStream(alone.tracks[0]->streamId)->looping);
    EXPECT_FALSE(m_music.GetStreamManager()->GetStream(calm.tracks[0]->streamId)->looping);
    EXPECT_TRUE(m_music.HasRandomState());
}

TEST_F(MusicEngineTest, MalformedConfigurationsFail)
{
    // mainStyles is the count left after the failed load: a main style met before the fault stays
    // in the list. BOGUS comes after MAINSTYLE X, which gives 1; a text without its MUSIC_CONFIG
    // header is refused before X is added, which gives 0.
    struct Case { const char* name; const char* text; int mainStyles; };
    const Case cases[] = {
        {"no header", "MAINSTYLE X\r\nEND_OF_MUSIC_CONFIG\r\n", 0},
        {"unknown word", "MUSIC_CONFIG\r\nMAINSTYLE X\r\nBOGUS\r\n", 1},
        {"lone RANDOM", "MUSIC_CONFIG\r\nRANDOM\r\nEND_OF_MUSIC_CONFIG\r\n", 0},
        {"no end", "MUSIC_CONFIG\r\nMAINSTYLE X\r\nSTYLE Y\r\nMAIN t missing.wav\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each load also drops what the one before it left: the count goes from 1 back to 0
        // between the second and third cases. The absent file after the loop does the same.
        m_archive.Write("bad.txt", c.text);
        EXPECT_FALSE(m_music.LoadConfig("bad.txt"));
        EXPECT_EQ(m_music.GetMainStyleCount(), c.mainStyles);
    }
    EXPECT_FALSE(m_music.LoadConfig("absent.txt"));
    EXPECT_EQ(m_music.GetMainStyleCount(), 0);
}

TEST_F(MusicEngineTest, TwoTracksAlternateAndTheChoiceReplays)
{
    // Master seed 0: the engine's state is the generator's first value.
    EXPECT_EQ(TestSoundHost(nullptr, 0).NewRandomSeed(), 38u);
    ASSERT_TRUE(m_music.PlayStyle("CALM", false));
    std::vector<int> played;
    // One tick chooses and starts a track, then EndTrack ends it so that the next tick has to
    // choose again. A track is not chosen twice running, so with two tracks the first choice fixes
    // the whole order.
    for (int i = 0; i < 6; ++i) {
        m_music.WatcherTick();
        ASSERT_NE(m_music.GetCurrentTrack(), nullptr);
        played.push_back(m_music.GetCurrentTrack()->index);
        EndTrack();
    }
    EXPECT_EQ(played, (std::vector<int>{1, 0, 1, 0, 1, 0}));

    // The same seed gives the same draws.
    uint32_t state = 38;
    auto draw = [&state] {
        // Worked through for 38: 38 * 214013 + 2531011 = 10663505, shifted right by 16 gives 162,
        // and 162 % 2 is 0. The engine passes over index 0 when nothing is playing, so the first
        // track is 1. The state must be unsigned and 32 bits wide, as later draws rely on it
        // wrapping.
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF);
    };
    const int first = draw() % 2;
    EXPECT_EQ(played[0], first == 0 ? 1 : first);   // index 0 is avoided while nothing plays
}

TEST_F(MusicEngineTest, OneTrackLoopsAndNeverChanges)
{
    ASSERT_TRUE(m_music.PlayStyle("ALONE", false));
    m_music.WatcherTick();
    const MusicTrack* solo = m_music.GetCurrentTrack();
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(solo->name, "solo");
    EXPECT_TRUE(m_music.GetStreamManager()->IsStreamPlaying(solo->streamId));
    EXPECT_TRUE(m_sound.IsEmitterFadeGainAt(m_music.GetTrackEmitter(), 0.01f));   // FADE starts low
    // Twenty rounds outlast the sixteen sound ticks of a one-second fade. The refill pass keeps
    // the stream supplied, since a track of 0.3 s has to be read over and over to go on.
    for (int i = 0; i < 20; ++i) {
        m_music.WatcherTick();
        m_music.GetStreamManager()->RefillPass();
        m_sound.WatcherTick();
    }
    EXPECT_EQ(m_music.GetCurrentTrack(), solo);
    EXPECT_TRUE(m_sound.IsEmitterFadeGainAt(m_music.GetTrackEmitter(), 1.0f));
}

TEST_F(MusicEngineTest, EffectGapWaitsItsDrawnTicksPlusThree)
{
    // low and high bound the ticks until the effect starts. They agree with 50 ms a tick: 10000 /
    // 50 = 200, plus three is 203, and a draw just under 20000 gives 399, plus three is 402. A gap
    // of 0 still counts as one tick, hence 4 and not 3.
    struct Case { const char* style; int low; int high; };
    for (const Case& c : {Case{"ALONE", 4, 4}, Case{"CALM", 203, 402}}) {
        SCOPED_TRACE(c.style);
        olk::SRand(7);
        ASSERT_TRUE(m_music.PlayStyle(c.style, false));
        ASSERT_NE(m_music.GetNextEffect(), nullptr);
        // CALM lists horn first, but as a NOTRANDOM effect it is not what comes up after a gap;
        // bird is expected in both styles.
        EXPECT_TRUE(m_music.GetNextEffect()->random);
        int ticks = 0;
        while (!m_music.GetCurrentEffect() && ticks < 1000) {
            m_music.WatcherTick();
            ++ticks;
        }
        EXPECT_GE(ticks, c.low);
        EXPECT_LE(ticks, c.high);
        EXPECT_EQ(m_music.GetCurrentEffect()->name, "bird");
        // Without the stop the effect could still be current in the next round, and the loop would
        // end at zero ticks.
        m_music.Stop(false);
    }
}

TEST_F(MusicEngineTest, StyleChangeFadesOutAndVolumeIsImmediate)
{
    ASSERT_TRUE(m_music.PlayStyle("CALM", false));
    m_music.WatcherTick();
    const MusicTrack* first = m_music.GetCurrentTrack();
    ASSERT_NE(first, nullptr);
    // The style that holds the playing track only cancels a fade-out.
    ASSERT_TRUE(m_music.PlayStyle("CALM", false));
    EXPECT_EQ(m_music.GetCurrentTrack(), first);

    ASSERT_TRUE(m_music.PlayStyle("ALONE", false));
    m_music.WatcherTick();   // the fade-out starts
    int ticks = 0;
    // Each round ticks the sound engine first, so the music tick of the same round already sees
    // the lowered gain. After the sixteenth sound tick the gain is 0 and that round's music tick
    // changes to solo; with the order swapped the change would come a round later.
    while (m_music.GetCurrentTrack() == first && ticks < 40) {
        m_sound.WatcherTick();
        m_music.WatcherTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 16);
    EXPECT_EQ(m_music.GetCurrentTrack()->name, "solo");

    m_music.SetVolume(0.5f);
    EXPECT_EQ(m_music.GetVolume(), 0.5f);
    EXPECT_FALSE(m_music.SelectMainStyle("NOWHERE"));
    EXPECT_TRUE(m_music.SelectMainStyle("GLOBE"));
    EXPECT_FALSE(m_music.PlayStyle("NONE", false));
}

// At track volume 0 the playing pieces fade to silence and go on; raising the volume fades them back
// in, whichever of the two watchers ticks first after the raise.
TEST_F(MusicEngineTest, RaisedVolumeFadesSilentPiecesBackInWhicheverWatcherTicksFirst)
{
    // Long enough to play on through the test without refills: they must not end on their own. Two
    // tracks and two effects: a piece stopped by mistake is followed by the other one.
    for (const char* name : {"long1.wav", "long2.wav", "long3.wav"})
        m_archive.Write(name, MakeSineWav(1, 22050, 440, 20));
    // chirp and trill share long3.wav but are separate effects, so a switch from one to the other
    // shows as a different pointer although the sound is the same.
    m_archive.Write("long.txt", "MUSIC_CONFIG\r\n"
                                "MAINSTYLE M\r\n"
                                "  STYLE S\r\n"
                                "    MAIN one long1.wav\r\n"
                                "    MAIN two long2.wav\r\n"
                                "    EFFECTSGAP 0 0\r\n"
                                "    EFFECT RANDOM chirp long3.wav\r\n"
                                "    EFFECT RANDOM trill long3.wav\r\n"
                                "  END_OF_STYLE S\r\n"
                                "END_OF_MAINSTYLE M\r\n"
                                "END_OF_MUSIC_CONFIG\r\n");
    auto bothTick = [this] {
        m_sound.WatcherTick();
        m_music.WatcherTick();
    };
    // With music first, its first tick after the raise still finds a gain of 0, since no sound
    // tick has moved it. A finished fade-out has that same gain, so the engine has to tell the two
    // apart.
    for (bool musicFirst : {true, false}) {
        SCOPED_TRACE(musicFirst ? "music watcher first" : "sound watcher first");
        ASSERT_TRUE(m_music.LoadConfig("long.txt"));
        ASSERT_TRUE(m_music.PlayStyle("S", false));
        for (int i = 0; i < 4; ++i)   // the track at once, the effect after its gap of four ticks
            m_music.WatcherTick();
        // Read again each round, since LoadConfig has just rebuilt the styles these point into.
        const MusicTrack* track = m_music.GetCurrentTrack();
        const MusicEffect* effect = m_music.GetCurrentEffect();
        ASSERT_NE(track, nullptr);
        ASSERT_NE(effect, nullptr);

        // Twenty rounds are enough for a fade of sixteen ticks to reach silence. The silence comes
        // from the volume and not from a change of style, so both pieces must still be current.
        m_music.SetVolume(0.0f);
        for (int i = 0; i < 20; ++i)
            bothTick();
        EXPECT_TRUE(m_sound.IsEmitterFadeGainAt(m_music.GetTrackEmitter(), 0.0f));
        EXPECT_TRUE(m_sound.IsEmitterFadeGainAt(m_music.GetEffectEmitter(), 0.0f));
        EXPECT_EQ(m_music.GetCurrentTrack(), track);
        EXPECT_EQ(m_music.GetCurrentEffect(), effect);

        m_music.SetVolume(0.5f);
        if (musicFirst) {
            m_music.WatcherTick();
            m_sound.WatcherTick();
        } else {
            bothTick();
        }
        for (int i = 0; i < 20; ++i)
            bothTick();
        EXPECT_EQ(m_music.GetCurrentTrack(), track);
        EXPECT_EQ(m_music.GetCurrentEffect(), effect);
        EXPECT_TRUE(m_music.GetStreamManager()->IsStreamPlaying(track->streamId));
        EXPECT_TRUE(m_music.GetStreamManager()->IsStreamPlaying(effect->streamId));
        // The emitters' fade gain carries the music volume, so it settles at 0.5 and not at 1.
        EXPECT_TRUE(m_sound.IsEmitterFadeGainAt(m_music.GetTrackEmitter(), 0.5f));
        EXPECT_TRUE(m_sound.IsEmitterFadeGainAt(m_music.GetEffectEmitter(), 0.5f));
        m_music.Stop(false);
    }
}

// Reselecting the style of a track whose fade-out has just reached silence cancels the fade-out:
// the track goes on and fades back in, whichever watcher ticks first.
TEST_F(MusicEngineTest, CancelledFadeOutAtSilenceKeepsTheTrackWhicheverWatcherTicksFirst)
{
    m_archive.Write("long1.wav", MakeSineWav(1, 22050, 440, 20));
    m_archive.Write("long2.wav", MakeSineWav(1, 22050, 330, 20));
    // S has two tracks: a track stopped by mistake is followed by the other one.
    m_archive.Write("long.txt", "MUSIC_CONFIG\r\n"
                                "MAINSTYLE M\r\n"
                                "  STYLE S\r\n"
                                "    MAIN one long1.wav\r\n"
                                "    MAIN three long2.wav\r\n"
                                "  END_OF_STYLE S\r\n"
                                "  STYLE T\r\n"
                                "    MAIN two long2.wav\r\n"
                                "  END_OF_STYLE T\r\n"
                                "END_OF_MAINSTYLE M\r\n"
                                "END_OF_MUSIC_CONFIG\r\n");
    for (bool musicFirst : {true, false}) {
        SCOPED_TRACE(musicFirst ? "music watcher first" : "sound watcher first");
        ASSERT_TRUE(m_music.LoadConfig("long.txt"));
        ASSERT_TRUE(m_music.PlayStyle("S", false));
        m_music.WatcherTick();
        const MusicTrack* track = m_music.GetCurrentTrack();
        ASSERT_NE(track, nullptr);
        ASSERT_TRUE(m_music.PlayStyle("T", false));
        m_music.WatcherTick();   // the fade-out starts
        // Sound ticks alone bring the gain to 0 while the music engine, not having ticked, has yet
        // to act on it. One music tick here would change to T's track and the moment under test
        // would be gone.
        for (int i = 0; i < 16; ++i)
            m_sound.WatcherTick();
        ASSERT_TRUE(m_sound.IsEmitterFadeGainAt(m_music.GetTrackEmitter(), 0.0f));
        ASSERT_EQ(m_music.GetCurrentTrack(), track);

        // Withdraws the change before a music tick has seen the silence. The gain is still 0, so
        // in neither order may the watchers take it for the end of the fade-out.
        ASSERT_TRUE(m_music.PlayStyle("S", false));
        if (musicFirst) {
            m_music.WatcherTick();
            m_sound.WatcherTick();
        } else {
            m_sound.WatcherTick();
            m_music.WatcherTick();
        }
        for (int i = 0; i < 20; ++i) {
            m_sound.WatcherTick();
            m_music.WatcherTick();
        }
        EXPECT_EQ(m_music.GetCurrentTrack(), track);
        EXPECT_TRUE(m_music.GetStreamManager()->IsStreamPlaying(track->streamId));
        EXPECT_TRUE(m_sound.IsEmitterFadeGainAt(m_music.GetTrackEmitter(), m_music.GetVolume()));
        m_music.Stop(false);
    }
}

// The configuration may be loaded before or after the first start; either way its tracks and effects
// get their streams and play, and a style's only track loops.
TEST(MusicEngine, ConfigurationLoadedBeforeOrAfterTheFirstStartPlays)
{
    // Each round builds its own archive and engines, because an engine has only one first start.
    // ALONE has one track and one effect, so no random draw can change the outcome.
    for (bool loadFirst : {true, false}) {
        SCOPED_TRACE(loadFirst ? "loaded before the start" : "loaded after the start");
        SoundArchive archive;
        for (const char* name : {"a.wav", "b.wav", "e.wav"})
            archive.Write(name, MakeSineWav(1, 22050, 440, 5));
        archive.Write("music.txt", CONFIG);
        NewSoundEngine sound;
        sound.SetWatcherThread(false);
        ASSERT_TRUE(sound.Init(nullptr));
        MusicEngine music;
        music.SetWatcherThread(false);
        if (loadFirst) {
            ASSERT_TRUE(music.LoadConfig("music.txt"));
        }
        music.Start(&sound);
        if (!loadFirst) {
            ASSERT_TRUE(music.LoadConfig("music.txt"));
        }

        const MusicMainStyle* main = music.GetMainStyle(0);
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(main->styles.size(), 2u);
        // In the first round LoadConfig ran before the music engine was given a sound engine, yet
        // the same lookups and loop flags must hold.
        const SoundStream* solo = music.GetStreamManager()->GetStream(main->styles[1]->tracks[0]->streamId);
        const SoundStream* first = music.GetStreamManager()->GetStream(main->styles[0]->tracks[0]->streamId);
        ASSERT_NE(solo, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(solo->looping);
        EXPECT_FALSE(first->looping);

        ASSERT_TRUE(music.PlayStyle("ALONE", false));
        for (int i = 0; i < 4; ++i)   // EFFECTSGAP 0 0: the effect after four ticks
            music.WatcherTick();
        const MusicTrack* track = music.GetCurrentTrack();
        const MusicEffect* effect = music.GetCurrentEffect();
        ASSERT_NE(track, nullptr);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(track->name, "solo");
        EXPECT_NE(track->streamId, 0);
        EXPECT_NE(effect->streamId, 0);
        EXPECT_TRUE(music.GetStreamManager()->IsStreamPlaying(track->streamId));
        EXPECT_TRUE(music.GetStreamManager()->IsStreamPlaying(effect->streamId));
        EXPECT_TRUE(sound.IsEmitterPlaying(music.GetTrackEmitter()));
        music.Shutdown(true);
    }
}

TEST(MusicEngine, ShippedConfigurationUsesEveryKeyword)
{
    SoundArchive archive;
    const std::string root = TESSARINE_DATA_DIR "/Share/Configs/Music/";
    // Gives back an empty string when the file cannot be opened, which the assertion on config
    // then turns into a failure.
    auto slurp = [](const std::string& path) {
        FILE* f = fopen(path.c_str(), "rb");
        std::string bytes;
        if (!f)
            return bytes;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
        return bytes;
    };
    const std::string config = slurp(root + "configZUN.txt");
    ASSERT_FALSE(config.empty());
    for (const char* keyword : {"MUSIC_CONFIG", "END_OF_MUSIC_CONFIG", "MAINSTYLE", "STYLE", "MAIN", "FADE",
                                "EFFECTSGAP", "EFFECT", "RANDOM", "NOTRANDOM", "END_OF_STYLE", "END_OF_MAINSTYLE"})
        EXPECT_NE(config.find(keyword), std::string::npos) << keyword;
    // The stored path is in lower case while LoadConfig is given mixed case, so finding the file
    // must not depend on case.
    archive.Archive().ForceDir("share/configs/music");
    archive.Write("share/configs/music/configzun.txt", config);
    NewSoundEngine sound;
    sound.SetWatcherThread(false);
    ASSERT_TRUE(sound.Init(nullptr));
    MusicEngine music;
    music.SetWatcherThread(false);
    music.Start(&sound);
    // The archive holds the text but none of the sound files its tracks and effects name, and the
    // load must still succeed.
    EXPECT_TRUE(music.LoadConfig("Share/Configs/Music/configZUN.txt"));
    EXPECT_GE(music.GetMainStyleCount(), 1);
    music.Shutdown(true);
}

} // namespace
