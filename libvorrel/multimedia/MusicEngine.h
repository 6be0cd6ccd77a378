#pragma once

#include "olk/CAString.h"

#include <cstdint>
#include <memory>
#include <vector>

class Loader;
class NewSoundEngine;
class SoundStreamManager;
class SoundWorker;
namespace olk { class CCriticalSection; }

// Background music organised by a music configuration file into main styles (parts of the game),
// styles (moods) and, in each style, main tracks that follow one another in random order and
// effects played now and then after a random gap. Tracks and effects are streamed on two emitters
// with their own sources (the track and the effect channel); a watcher thread looks at both every
// 50 ms, starts the next piece and runs 1,000 ms fades when a style changes.
//
// Lock order: the music lock, then the stream manager's, then the sound engine's. The watcher holds
// the music lock for each pass and ends only between passes.
struct EffectsGap
{
    unsigned minimum = 0, maximum = 0;   // ms
    int elapsed = 0, target = 0, step = 0;   // ticks
    bool waiting = false, drawPending = false;
};

struct MusicTrack
{
    int index = 0;
    olk::CAString name;
    SoundStreamManager* streams = nullptr;
    int streamId = 0;
    olk::CAString fileName;   // its stream's file: opened at the first start when loaded before it
};

struct MusicEffect
{
    int index = 0;
    olk::CAString name;
    SoundStreamManager* streams = nullptr;
    int streamId = 0;
    bool random = false;
    olk::CAString fileName;   // as a track's
};

struct MusicStyle
{
    int index = 0;
    olk::CAString name;
    SoundStreamManager* streams = nullptr;
    std::vector<std::unique_ptr<MusicTrack>> tracks;
    std::vector<std::unique_ptr<MusicEffect>> effects;
    bool fade = false;
    int trackCount = 0;
    int effectCount = 0;
    std::unique_ptr<EffectsGap> gap = std::make_unique<EffectsGap>();
};

struct MusicMainStyle
{
    int index = 0;
    olk::CAString name;
    SoundStreamManager* streams = nullptr;
    int currentStyle = -1;
    std::vector<std::unique_ptr<MusicStyle>> styles;
};

class MusicEngine
{
public:
    static constexpr unsigned WATCHER_PERIOD_MS = 50;
    static constexpr unsigned FADE_MS = 1000;

    MusicEngine();
    ~MusicEngine();   // Shutdown(true)
    MusicEngine(const MusicEngine&) = delete;
    MusicEngine& operator=(const MusicEngine&) = delete;

    void Start(NewSoundEngine* engine);
    void Shutdown(bool full);
    bool LoadConfig(const olk::CAString& fileName);   // false when the file cannot be read or is malformed
    bool SelectMainStyle(const olk::CAString& name);
    bool PlayStyle(const olk::CAString& name, bool immediate);
    bool SelectStyle(int index, bool immediate);
    void SetVolumeNow(float volume);
    void SetVolume(float volume);
    float GetVolume() const { return m_trackVolume; }
    void StopMusicTrack(bool fade);
    void Stop(bool fade);

    // With false, Start runs no watcher and no refill thread; the owner calls WatcherTick and the
    // stream manager's RefillPass itself (tests). Before Start.
    void SetWatcherThread(bool on) { m_watcherThreadOn = on; }
    void WatcherTick();

    // Views for the game's screens and tests.
    bool IsStarted() const { return m_started; }
    const MusicTrack* GetCurrentTrack() const { return m_currentTrack; }
    const MusicTrack* GetNextTrack() const { return m_nextTrack; }
    const MusicEffect* GetCurrentEffect() const { return m_currentEffect; }
    const MusicEffect* GetNextEffect() const { return m_nextEffect; }
    const EffectsGap* GetSelectedGap() const { return m_gap; }
    int GetCurrentMainStyle() const { return m_currentMainStyle; }
    const MusicMainStyle* GetMainStyle(int index) const;
    int GetMainStyleCount() const { return int(m_mainStyles.size()); }
    int GetTrackEmitter() const { return m_trackEmitter; }
    int GetEffectEmitter() const { return m_effectEmitter; }
    SoundStreamManager* GetStreamManager() const { return m_streams.get(); }
    bool HasRandomState() const { return m_randomState != nullptr; }

private:
    void ClearMainStyles();
    bool Parse(Loader& loader);
    MusicStyle* CurrentStyle();
    MusicTrack* ChooseTrack(MusicStyle* style, int avoid);
    MusicEffect* ChooseEffect(MusicStyle* style, int avoid);
    int DrawTrackRandom();
    bool TrackIsInCurrentStyle(const MusicTrack* track);
    void StopStreamOf(int streamId);
    void OpenStreamsOfEarlierConfig();
    void FadeChannel(int emitter, float volume);

    NewSoundEngine* m_engine = nullptr;
    std::unique_ptr<SoundStreamManager> m_streams;
    bool m_started = false;
    bool m_extension = false;
    std::vector<std::unique_ptr<MusicMainStyle>> m_mainStyles;
    int m_currentMainStyle = -1;
    bool m_mainStyleChanged = true;
    MusicTrack* m_currentTrack = nullptr;
    MusicTrack* m_nextTrack = nullptr;
    bool m_trackFadeOut = false;
    MusicEffect* m_currentEffect = nullptr;
    MusicEffect* m_nextEffect = nullptr;
    bool m_effectFadeOut = false;
    int m_trackEmitter = -1;
    int m_effectEmitter = -1;
    float m_trackVolume = 1.0f;
    float m_effectVolume = 1.0f;
    float m_masterVolume = 1.0f;
    EffectsGap* m_gap = nullptr;
    std::unique_ptr<olk::CCriticalSection> m_lock;
    std::unique_ptr<SoundWorker> m_watcher;
    bool m_watcherThreadOn = true;
    bool m_trackFadingOut = false;
    int m_requestedStyle = -1;
    std::unique_ptr<uint32_t> m_randomState;   // the replayable choice of tracks; null: the shared generator
};
