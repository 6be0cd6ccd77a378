#pragma once

#include "olk/CAString.h"

#include <memory>
#include <vector>

class EAXManager;
class HWBuffersManager;
class HWSourcesManager;
class SoundWorker;
namespace olk { class CCriticalSection; }

// The OpenAL sound engine: the device and context, the listener, emitters (sound sources as the game
// sees them), samples (one per WAV file name), sound handles (playable uses of a sample), the sounds
// now playing, and a watcher thread that retires finished sounds and steps fades every 60 ms.
//
// Ids are indices into tables that only grow: an id is never reused by the same engine object;
// sound id 0 means none. Every operation is safe on an engine that never started or failed to start
// ("Unable to open sound device" is logged and the game goes on silent). OpenAL failures are logged
// reports that return; operations answer with bool, 0 or -1.
//
// Threads: the main thread calls everything; the watcher holds the engine lock (re-entrant) for
// each whole pass; the stream refill threads use the own-source operations, which take no engine
// lock. Lock order above this engine: music lock, stream manager lock, engine lock.
struct SoundEmitter
{
    int id = 0;
    float fadeGain = 1.0f;
    float volume = 1.0f;
    float referenceDistance = 5.0f;
    float maxDistance = 100.0f;
    float pitch = 1.0f;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    bool looping = false;
    bool effects = true;
    bool ownSource = false;
    float fadeStep = 0.0f;
    float fadeTarget = 1.0f;
    bool relative = false;
    bool changedGain = false, changedReferenceDistance = false, changedMaxDistance = false;
    bool changedPitch = false, changedPosition = false, changedDirection = false;
    bool changedVelocity = false, changedLooping = false, changedEffects = false, changedRelative = false;
    std::vector<int> sources;   // source indices of the pool; an own source is first
    int slotRefs[2] = {-1, -1};
    HWSourcesManager* sourcePool = nullptr;
    HWBuffersManager* bufferPool = nullptr;
    unsigned referenceCount = 1;
    int groupMask = 1;
};

struct SoundSample
{
    int id = 0;
    olk::CAString fileName;   // compared byte for byte
    int useCount = 0;
    int bufferId = -1;        // -1: not loaded
    int lengthMs = -1;        // -1: not measured yet
};

struct SoundInstance
{
    int id = 0;
    int sampleId = 0;
    int priority = 2;
    bool playing = false;
};

struct PlayingSound
{
    int soundId = 0;
    int source = 0;
    int emitterId = 0;
    HWSourcesManager* sourcePool = nullptr;
};

struct SoundListener
{
    float gain = 1.0f;
    float position[3] = {0, 0, 0};
    float at[3] = {0, 0, -1};
    float up[3] = {0, 1, 0};
    float velocity[3] = {0, 0, 0};
    bool changedGain = false, changedPosition = false, changedOrientation = false, changedVelocity = false;
};

// Emitter volume groups (bit mask).
constexpr int SOUND_GROUP_DEFAULT = 1;
constexpr int SOUND_GROUP_INTERFACE = 2;
constexpr int SOUND_GROUP_SPEECH = 4;
constexpr int SOUND_GROUP_EFFECTS = 8;

class NewSoundEngine
{
public:
    using ShutdownFunction = void (*)(void* argument);
    static constexpr unsigned WATCHER_PERIOD_MS = 60;

    NewSoundEngine();
    virtual ~NewSoundEngine();
    NewSoundEngine(const NewSoundEngine&) = delete;
    NewSoundEngine& operator=(const NewSoundEngine&) = delete;

    // Lifecycle. The named devices fall back to the default device when no such name exists.
    bool UseHardwareDevice();                 // mode 2 on success
    bool UseSoftwareDevice();                 // mode 1 on success
    bool Init(const char* deviceName);        // false when already started or no device opens
    // Starts on a device the caller opened (an ALCdevice*, such as a loopback device whose mix the
    // caller renders): the engine makes its context with the given ALC attribute list (null: none)
    // and leaves the device open at Shutdown; the caller closes it afterwards. False when already
    // started or no context can be made on it.
    bool InitOnDevice(void* device, const int* contextAttributes);
    void Shutdown();
    void StopAllSounds(bool unloadBuffers);

    // With false, Init starts no watcher thread and the owner runs WatcherTick itself (tests that
    // step time by hand). Call before Init.
    void SetWatcherThread(bool on) { m_watcherThreadOn = on; }
    void WatcherTick();   // one pass of the watcher

    // Emitters: setters ignore an invalid id.
    int CreateEmitter(bool ownSource);
    int AddEmitterRef(int id);                // id, or 0 when invalid
    void ReleaseEmitter(int id);
    void SetEmitterVolume(int id, float volume);
    void SetEmitterFadeGain(int id, float gain);
    void FadeEmitter(int id, float target, unsigned ms);   // under 60 ms the target applies at once
    bool IsEmitterFadeGainAt(int id, float value);
    void SetEmitterReferenceDistance(int id, float value);
    void SetEmitterMaxDistance(int id, float value);
    void SetEmitterPosition(int id, const float position[3]);
    void SetEmitterLooping(int id, bool looping);
    void SetEmitterRelative(int id, bool relative);
    void SetEmitterGroup(int id, int mask);
    void SetGroupVolume(int mask, float volume);
    bool ApplyEmitter(int id);
    bool IsValidEmitter(int id);
    bool IsEmitterPlaying(int id);
    bool PlayEmitter(int id);
    void StopEmitter(int id);
    bool QueueEmitterBuffer(int id, unsigned int buffer);
    bool UnqueueEmitterBuffer(int id);
    int GetEmitterProcessedBuffers(int id);

    // Sounds.
    int CreateSound(const olk::CAString& fileName, bool preload);   // 0 on failure or not started
    int DuplicateSound(int id);
    bool PlaySound(int emitterId, int soundId);
    bool StopSound(int id);
    bool IsSoundPlaying(int id);
    bool IsValidSound(int id);
    void ReleaseSound(int id);
    int GetSoundLength(int id);   // ms; 0 not started or invalid, -1 when the file cannot be opened

    // Listener.
    void SetListenerPosition(const float position[3]);
    void SetListenerOrientation(const float at[3], const float up[3]);
    bool ApplyListener();
    bool ResetListener();

    int AddShutdownCallback(ShutdownFunction function, void* argument);
    void RemoveShutdownCallback(int index);

    // Read-only views for the window manager, the options and tests.
    bool IsStarted() const { return m_started; }
    int GetDeviceMode() const { return m_deviceMode; }
    const olk::CAString& GetDeviceName() const { return m_deviceName; }
    const SoundListener& GetListener() const { return m_listener; }
    const SoundEmitter* GetEmitter(int id) const;   // nullptr when invalid
    const SoundSample* GetSample(int id) const;
    const SoundInstance* GetSound(int id) const;
    int GetEmitterCount() const { return m_emitterCount; }
    int GetSampleCount() const { return m_sampleCount; }
    int GetSoundCount() const { return m_soundCount; }
    int GetPlayingCount();
    HWSourcesManager* GetSourcePool() const { return m_sourcePool.get(); }
    HWBuffersManager* GetBufferPool() const { return m_bufferPool.get(); }
    EAXManager* GetEffectsManager() const { return m_effects.get(); }
    unsigned int GetEmitterALSource(int id);   // the own source's OpenAL name, 0 when none

private:
    struct ShutdownCallback { ShutdownFunction function; void* argument; };

    SoundEmitter* Emitter(int id);
    SoundSample* Sample(int id);
    SoundInstance* Sound(int id);
    bool OwnSource(int id, SoundEmitter*& emitter);
    void PushEmitter(SoundEmitter& emitter, int source, bool all);
    void StopPlayingAt(int position);
    int LoadSampleBuffer(SoundSample& sample);
    bool OpenDevice(const char* deviceName);
    bool MakeContext(void* device, const int* contextAttributes);
    bool StartOnContext();   // the part of Init after the context is current
    void CloseDevice();

    bool m_started = false;
    int m_deviceMode = 0;
    void* m_device = nullptr;    // ALCdevice*
    void* m_context = nullptr;   // ALCcontext*
    bool m_ownsDevice = false;   // false: the caller's device, left open
    std::unique_ptr<olk::CCriticalSection> m_lock;
    std::unique_ptr<SoundWorker> m_watcher;
    bool m_watcherThreadOn = true;
    olk::CAString m_deviceName;
    olk::CAString m_vendor, m_renderer, m_extensions;
    SoundListener m_listener;
    int m_nextEmitterId = 0;
    int m_emitterCount = 0;
    std::vector<std::unique_ptr<SoundEmitter>> m_emitters;
    int m_nextSampleId = 0;
    int m_sampleCount = 0;
    std::vector<std::unique_ptr<SoundSample>> m_samples;
    int m_nextSoundId = 1;
    int m_soundCount = 0;
    std::vector<std::unique_ptr<SoundInstance>> m_sounds;
    std::unique_ptr<HWSourcesManager> m_sourcePool;
    std::unique_ptr<HWBuffersManager> m_bufferPool;
    std::vector<PlayingSound> m_playing;
    std::vector<std::unique_ptr<ShutdownCallback>> m_shutdownCallbacks;
    std::unique_ptr<EAXManager> m_effects;
};
