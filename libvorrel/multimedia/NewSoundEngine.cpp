/*
 * Plays sounds through OpenAL from three tables, emitters, samples and sounds, whose ids are also
 * their indices. Setters only record a value and a changed flag; ApplyEmitter, ApplyListener or a
 * play sends it to OpenAL. PlaySound joins a sound, its sample's buffer and a pooled source to an
 * emitter, and StopPlayingAt undoes that, called directly or by the watcher pass that also steps
 * the fades. The pools and context exist only between a successful Init and Shutdown, while the
 * tables outlive them. One lock guards the tables, and methods enter it again while holding it, so
 * it must be re-entrant.
 */
#include "libvorrel/multimedia/NewSoundEngine.h"

#include "libvorrel/multimedia/EAXManager.h"
#include "libvorrel/multimedia/HWBuffersManager.h"
#include "libvorrel/multimedia/HWSourcesManager.h"
#include "libvorrel/multimedia/SectionGuard.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "libvorrel/multimedia/SoundReport.h"
#include "libvorrel/multimedia/SoundWorker.h"
#include "libvorrel/multimedia/WAVFile.h"
#include "olk/CCriticalSection.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatThread.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <cstring>

namespace {

// Fades add a float step again and again, so the sum may miss the target by a rounding error;
// gains closer than this count as equal.
constexpr float FADE_EPSILON = 0.0001f;

bool Differs3(const float a[3], const float b[3])
{
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
}

void Copy3(float to[3], const float from[3])
{
    std::memcpy(to, from, 3 * sizeof(float));
}

// A negative id, one past the end and an emptied slot all give nullptr, so callers need one test.
// The table owns each object through a pointer, so growing it does not move the object.
template <typename T>
T* Slot(std::vector<std::unique_ptr<T>>& table, int id)
{
    if (id < 0 || id >= int(table.size()))
        return nullptr;
    return table[size_t(id)].get();
}

} // namespace

NewSoundEngine::NewSoundEngine()
    : m_lock(std::make_unique<olk::CCriticalSection>()), m_watcher(std::make_unique<SoundWorker>())
{
    m_lock->Init();
}

NewSoundEngine::~NewSoundEngine()
{
    Shutdown();
    // The watcher goes before the lock is deleted, because its passes enter that lock.
    m_watcher.reset();
    m_lock->Delete();
}

// These lookups take no lock themselves: the caller holds it for as long as it uses the pointer.
SoundEmitter* NewSoundEngine::Emitter(int id) { return Slot(m_emitters, id); }
SoundSample* NewSoundEngine::Sample(int id) { return Slot(m_samples, id); }
SoundInstance* NewSoundEngine::Sound(int id) { return Slot(m_sounds, id); }

const SoundEmitter* NewSoundEngine::GetEmitter(int id) const
{
    // Taken without the lock, so the pointer must not be kept across a ReleaseEmitter that could
    // destroy the emitter.
    return id >= 0 && id < int(m_emitters.size()) ? m_emitters[size_t(id)].get() : nullptr;
}

const SoundSample* NewSoundEngine::GetSample(int id) const
{
    return id >= 0 && id < int(m_samples.size()) ? m_samples[size_t(id)].get() : nullptr;
}

const SoundInstance* NewSoundEngine::GetSound(int id) const
{
    return id >= 0 && id < int(m_sounds.size()) ? m_sounds[size_t(id)].get() : nullptr;
}

int NewSoundEngine::GetPlayingCount()
{
    SectionGuard guard(*m_lock);
    // Includes sounds that have ended but that no watcher pass has retired yet.
    return int(m_playing.size());
}

// ---- lifecycle ------------------------------------------------------------------------------

bool NewSoundEngine::UseHardwareDevice()
{
    // Init refuses while the engine runs, so the answer comes from the recorded mode: a repeated
    // call still gives true, and a call after a successful UseSoftwareDevice gives false.
    if (Init("Generic Hardware"))
        m_deviceMode = 2;
    return m_deviceMode == 2;
}

bool NewSoundEngine::UseSoftwareDevice()
{
    if (Init("Generic Software"))
        m_deviceMode = 1;
    return m_deviceMode == 1;
}

bool NewSoundEngine::OpenDevice(const char* deviceName)
{
    m_deviceName = "none";
    // Records the name asked for, which stays even when the default device is opened in its place
    // below.
    m_deviceName = deviceName ? deviceName : "default";
    ALCdevice* device = alcOpenDevice(deviceName);
    if (!device && deviceName)
        device = alcOpenDevice(nullptr);   // a named device that this machine lacks: the default one
    if (!device) {
        m_deviceName = "none";
        SOUND_REPORT("Unable to open sound device\n");
        return false;
    }
    if (!MakeContext(device, nullptr)) {
        // MakeContext leaves the device open on failure, since InitOnDevice passes it one that
        // belongs to the caller; closing it is up to this method.
        alcCloseDevice(device);
        return false;
    }
    m_ownsDevice = true;
    return true;
}

bool NewSoundEngine::MakeContext(void* deviceHandle, const int* contextAttributes)
{
    ALCdevice* device = static_cast<ALCdevice*>(deviceHandle);
    ALCcontext* context = alcCreateContext(device, contextAttributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        m_deviceName = "none";
        SOUND_REPORT("Unable to open sound device\n");
        return false;
    }
    // Stored only once the context is current, so a failed attempt leaves nothing here for
    // CloseDevice to undo.
    m_device = device;
    m_context = context;
    return true;
}

void NewSoundEngine::CloseDevice()
{
    if (m_context) {
        // A context must not be current when it is destroyed, and a device can be closed only
        // after its contexts are gone, hence this order.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(m_context));
        m_context = nullptr;
    }
    if (m_device && m_ownsDevice)
        alcCloseDevice(static_cast<ALCdevice*>(m_device));
    m_device = nullptr;
    m_ownsDevice = false;
}

bool NewSoundEngine::Init(const char* deviceName)
{
    if (m_started)
        return false;
    olk::CAssertReturnScope scope;
    if (!OpenDevice(deviceName))
        return false;
    return StartOnContext();
}

bool NewSoundEngine::InitOnDevice(void* device, const int* contextAttributes)
{
    // The device stays the caller's: it must remain open until Shutdown, which destroys the
    // context but does not close the device.
    if (m_started || !device)
        return false;
    olk::CAssertReturnScope scope;
    const char* name = alcGetString(static_cast<ALCdevice*>(device), ALC_DEVICE_SPECIFIER);
    m_deviceName = name ? name : "";
    if (!MakeContext(device, contextAttributes))
        return false;
    m_ownsDevice = false;
    return StartOnContext();
}

bool NewSoundEngine::StartOnContext()
{
    // The strings can be read only with a current context, so MakeContext must have succeeded
    // before.
    const char* vendor = alGetString(AL_VENDOR);
    const char* renderer = alGetString(AL_RENDERER);
    const char* extensions = alGetString(AL_EXTENSIONS);
    m_vendor = vendor ? vendor : "";
    m_renderer = renderer ? renderer : "";
    m_extensions = extensions ? extensions : "";
    // With this model a source is at full gain up to its reference distance and grows no quieter
    // beyond its maximum distance, which gives the emitters' two distance values their effect.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

    SectionGuard guard(*m_lock);
    if (m_sounds.empty())
        m_sounds.push_back(nullptr);   // slot 0: sound id 0 means none
    m_sourcePool = std::make_unique<HWSourcesManager>();
    m_sourcePool->Init();
    m_bufferPool = std::make_unique<HWBuffersManager>();
    // Emitters made before the start, or left from before a Shutdown, hold no pools and are joined
    // to the new ones. They get no source of their own here, as CreateEmitter takes that only
    // while the engine runs.
    for (auto& emitter : m_emitters) {
        if (emitter) {
            emitter->sourcePool = m_sourcePool.get();
            emitter->bufferPool = m_bufferPool.get();
        }
    }
    m_effects = std::make_unique<EAXManager>();
    m_started = true;
    if (m_watcherThreadOn &&
        !m_watcher->Start([this] { WatcherTick(); }, WATCHER_PERIOD_MS, plat::THREAD_PRIORITY_NORMAL)) {
        SOUND_REPORT("can't start sound engine watcher\n");
        // Takes back the pools and the context made above, entering the lock that is already held
        // here.
        Shutdown();
        return false;
    }
    return true;
}

void NewSoundEngine::Shutdown()
{
    olk::CAssertReturnScope scope;
    // The watcher is stopped before the lock is taken: a pass under way needs the lock to finish.
    // Then the callbacks run while the pools and the device still exist, so that what they release
    // can be given back properly.
    if (m_watcher->IsRunning() && !m_watcher->Stop())
        SOUND_REPORT("can't kill sound engine watcher\n");

    // Callbacks release their emitters and streams; they may remove their own entry meanwhile.
    for (auto& slot : m_shutdownCallbacks) {
        if (!slot)
            continue;
        // The entry is copied and its slot emptied before the call, so it runs once even if the
        // callback removes itself. A callback must not add another one, because that can move the
        // vector this loop walks.
        const ShutdownCallback callback = *slot;
        slot.reset();
        callback.function(callback.argument);
    }

    SectionGuard guard(*m_lock);
    // A second call, such as the destructor's after an explicit Shutdown, ends here.
    if (!m_started && !m_device)
        return;
    // The pools go with the device: no playing entry may keep one of their sources.
    while (!m_playing.empty())
        StopPlayingAt(int(m_playing.size()) - 1);
    for (auto& sample : m_samples) {
        if (sample && m_bufferPool && sample->bufferId > 0)
            m_bufferPool->Delete(sample->bufferId);
        // Samples and sounds survive with their ids; -1 makes LoadSampleBuffer load the file again
        // after the next start.
        if (sample)
            sample->bufferId = -1;
    }
    for (auto& emitter : m_emitters) {
        if (emitter) {
            // This drops an emitter's own source too, since its id means nothing once the pool is
            // gone.
            emitter->sources.clear();
            emitter->sourcePool = nullptr;
            emitter->bufferPool = nullptr;
        }
    }
    m_effects.reset();
    m_bufferPool.reset();
    m_sourcePool.reset();
    CloseDevice();
    m_started = false;
}

void NewSoundEngine::StopAllSounds(bool unloadBuffers)
{
    SectionGuard guard(*m_lock);
    // Each call erases one entry, so the loop ends. An emitter's own source started by PlayEmitter
    // has no entry in this list and plays on.
    while (!m_playing.empty())
        StopPlayingAt(0);
    if (!unloadBuffers)
        return;
    for (auto& sample : m_samples) {
        if (!sample)
            continue;
        if (m_bufferPool && sample->bufferId > 0)
            m_bufferPool->Delete(sample->bufferId);
        // The sounds stay usable: the next PlaySound loads the buffer again.
        sample->bufferId = -1;
    }
}

void NewSoundEngine::WatcherTick()
{
    SectionGuard guard(*m_lock);
    if (!m_sourcePool)
        return;
    // Stopping an entry erases it and moves the next one to position i, so i advances only past
    // entries that stay.
    for (size_t i = 0; i < m_playing.size();) {
        if (m_sourcePool->IsPlaying(m_playing[i].source))
            ++i;
        else
            StopPlayingAt(int(i));
    }
    for (auto& emitter : m_emitters) {
        // A step of 0 means no fade is running; such an emitter gets nothing pushed from here,
        // even if its gain was changed.
        if (!emitter || emitter->fadeStep == 0.0f)
            continue;
        emitter->changedGain = true;
        emitter->fadeGain += emitter->fadeStep;
        // Ends the fade on overshoot or near arrival. Going from 1 to 0 in steps of -0.05, the
        // twentieth pass lands within rounding of 0 and is set to exactly 0; otherwise the gain
        // could go on below it.
        const bool passed = (emitter->fadeStep > 0 && emitter->fadeGain > emitter->fadeTarget) ||
                            (emitter->fadeStep < 0 && emitter->fadeGain < emitter->fadeTarget);
        if (passed || std::fabs(emitter->fadeGain - emitter->fadeTarget) < FADE_EPSILON) {
            emitter->fadeGain = emitter->fadeTarget;
            emitter->fadeStep = 0.0f;
        }
        // Pushed after the correction above, so the last pass sends the exact target.
        for (int source : emitter->sources)
            PushEmitter(*emitter, source, false);
    }
}

// ---- emitters -------------------------------------------------------------------------------

int NewSoundEngine::CreateEmitter(bool ownSource)
{
    auto emitter = std::make_unique<SoundEmitter>();
    SectionGuard guard(*m_lock);
    // The id comes from a rising counter, so the id of a released emitter finds an empty slot and
    // not a newer emitter.
    emitter->id = m_nextEmitterId++;
    emitter->sourcePool = m_sourcePool.get();
    emitter->bufferPool = m_bufferPool.get();
    if (ownSource) {
        emitter->ownSource = true;
        if (m_started && m_sourcePool) {
            // The argument is the priority, as in PlaySound. Without a free source the emitter is
            // still created, but it stays silent: OwnSource then answers false for it.
            const int source = m_sourcePool->Acquire(4);
            if (source > 0) {
                emitter->sources.push_back(source);
                // A new source knows nothing of this emitter, so every value is sent whatever the
                // flags say.
                PushEmitter(*emitter, source, true);
            }
        }
    }
    const int id = emitter->id;
    if (int(m_emitters.size()) <= id)
        m_emitters.resize(size_t(id) + 1);
    m_emitters[size_t(id)] = std::move(emitter);
    ++m_emitterCount;
    return id;
}

int NewSoundEngine::AddEmitterRef(int id)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    if (!emitter)
        return 0;
    // Each reference added here needs its own ReleaseEmitter.
    ++emitter->referenceCount;
    return id;
}

void NewSoundEngine::ReleaseEmitter(int id)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    if (!emitter)
        return;
    if (--emitter->referenceCount != 0)
        return;
    // Every sound on the emitter stops with it: a looping one would otherwise play on, ownerless.
    if (m_started) {
        // Done while the emitter is still in the table, because StopPlayingAt finds the emitter
        // there to give back the buffer's use and the source.
        for (size_t i = 0; i < m_playing.size();) {
            if (m_playing[i].emitterId == id)
                StopPlayingAt(int(i));
            else
                ++i;
        }
    }
    // The front source is still the emitter's own, since StopPlayingAt spares it. After a Shutdown
    // the list is empty and the pool null, so nothing is given back.
    if (emitter->ownSource && !emitter->sources.empty() && emitter->sourcePool) {
        if (m_effects && m_effects->IsEnabled())
            m_effects->ReleaseSlotRefs(emitter->slotRefs[0], emitter->slotRefs[1]);
        emitter->sourcePool->Release(emitter->sources.front());
    }
    m_emitters[size_t(id)].reset();
    --m_emitterCount;
}

void NewSoundEngine::SetEmitterVolume(int id, float volume)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    if (!emitter || emitter->volume == volume)
        return;
    // A new volume also ends a running fade and leaves fadeGain where it was, while setting the
    // same volume returns above and lets the fade run on. The source hears of it at ApplyEmitter.
    emitter->volume = volume;
    emitter->fadeStep = 0.0f;
    emitter->changedGain = true;
}

void NewSoundEngine::SetEmitterFadeGain(int id, float gain)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    if (!emitter || emitter->fadeGain == gain)
        return;
    emitter->fadeGain = gain;
    emitter->fadeStep = 0.0f;
    emitter->changedGain = true;
}

void NewSoundEngine::FadeEmitter(int id, float target, unsigned ms)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    if (!emitter)
        return;
    emitter->fadeTarget = target;
    // Whole passes only, rounded down: if the period were 50 ms, 1000 ms would make 20 passes, 120
    // ms would make 2 and 30 ms none.
    const unsigned ticks = ms / WATCHER_PERIOD_MS;
    if (ticks == 0) {
        // Shorter than one watcher pass: the target applies at once.
        emitter->fadeStep = 0.0f;
        // Marks the gain only. With the step at 0 the watcher passes this emitter by, so the
        // caller must use ApplyEmitter for the source to follow.
        if (emitter->fadeGain != target) {
            emitter->fadeGain = target;
            emitter->changedGain = true;
        }
        return;
    }
    // Starts from the present gain, so a fade begun in the middle of another continues without a
    // jump. With 20 passes, going from 0.5 to 0 takes -0.025 a pass.
    emitter->fadeStep = (target - emitter->fadeGain) / float(ticks);
}

bool NewSoundEngine::IsEmitterFadeGainAt(int id, float value)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    // Lets a caller see that a fade has arrived, despite rounding; an unknown id gives false.
    return emitter && std::fabs(emitter->fadeGain - value) < FADE_EPSILON;
}

void NewSoundEngine::SetEmitterReferenceDistance(int id, float value)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    // An unchanged value returns before the flag is set, so calling this every frame costs no
    // OpenAL call. The setters below work the same way.
    if (!emitter || emitter->referenceDistance == value)
        return;
    emitter->referenceDistance = value;
    emitter->changedReferenceDistance = true;
}

void NewSoundEngine::SetEmitterMaxDistance(int id, float value)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    if (!emitter || emitter->maxDistance == value)
        return;
    emitter->maxDistance = value;
    emitter->changedMaxDistance = true;
}

void NewSoundEngine::SetEmitterPosition(int id, const float position[3])
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    if (!emitter || !position || !Differs3(emitter->position, position))
        return;
    Copy3(emitter->position, position);
    emitter->changedPosition = true;
}

void NewSoundEngine::SetEmitterLooping(int id, bool looping)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    if (!emitter || emitter->looping == looping)
        return;
    emitter->looping = looping;
    emitter->changedLooping = true;
}

void NewSoundEngine::SetEmitterRelative(int id, bool relative)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    if (!emitter || emitter->relative == relative)
        return;
    emitter->relative = relative;
    emitter->changedRelative = true;
}

void NewSoundEngine::SetEmitterGroup(int id, int mask)
{
    SectionGuard guard(*m_lock);
    // The mask is used only to pick emitters in SetGroupVolume and is no property of a source, so
    // it needs no flag.
    if (SoundEmitter* emitter = Emitter(id))
        emitter->groupMask = mask;
}

void NewSoundEngine::SetGroupVolume(int mask, float volume)
{
    SectionGuard guard(*m_lock);
    for (size_t i = 0; i < m_emitters.size(); ++i) {
        // One shared bit is enough: mask 6 reaches emitters of group 2 and of group 4. Emitters
        // created or regrouped later do not take over this volume.
        if (m_emitters[i] && (m_emitters[i]->groupMask & mask) != 0) {
            SetEmitterVolume(int(i), volume);
            ApplyEmitter(int(i));
        }
    }
}

// Sends one source the values flagged as changed, or all of them for a source that has just
// joined. The flags are left alone here, so a caller can push several sources in turn.
void NewSoundEngine::PushEmitter(SoundEmitter& emitter, int source, bool all)
{
    HWSourcesManager* pool = emitter.sourcePool;
    if (!pool)
        return;
    // The lasting volume and the fade are kept apart and meet only here: volume 0.8 at fade gain
    // 0.5 gives 0.4.
    if (all || emitter.changedGain)
        pool->SetGain(source, emitter.volume * emitter.fadeGain);
    if (all || emitter.changedReferenceDistance)
        pool->SetReferenceDistance(source, emitter.referenceDistance);
    if (all || emitter.changedMaxDistance)
        pool->SetMaxDistance(source, emitter.maxDistance);
    if (all || emitter.changedPitch)
        pool->SetPitch(source, emitter.pitch);
    if (all || emitter.changedPosition)
        pool->SetPosition(source, emitter.position);
    if (all || emitter.changedDirection)
        pool->SetDirection(source, emitter.direction);
    if (all || emitter.changedVelocity)
        pool->SetVelocity(source, emitter.velocity);
    if (all || emitter.changedLooping)
        pool->SetLooping(source, emitter.looping);
    if (all || emitter.changedEffects)
        pool->SetEffectsFlag(source, emitter.effects);
    if (all || emitter.changedRelative)
        pool->SetRelative(source, emitter.relative);
}

bool NewSoundEngine::ApplyEmitter(int id)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    if (!emitter)
        return false;
    // An emitter without sources still gives true; its values reach a source with the full push of
    // the next PlaySound.
    for (int source : emitter->sources)
        PushEmitter(*emitter, source, false);
    return true;
}

bool NewSoundEngine::IsValidEmitter(int id)
{
    SectionGuard guard(*m_lock);
    return Emitter(id) != nullptr;
}

bool NewSoundEngine::IsEmitterPlaying(int id)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = Emitter(id);
    if (!emitter || emitter->sources.empty())
        return false;
    // An own source is asked directly. For other emitters a listed source counts as playing, so
    // the answer can stay true until the watcher retires a finished sound.
    if (emitter->ownSource)
        return emitter->sourcePool && emitter->sourcePool->IsPlaying(emitter->sources.front());
    return true;
}

// Sets emitter even when the answer is false, which lets a caller tell an unknown id from an
// emitter that has no source of its own.
bool NewSoundEngine::OwnSource(int id, SoundEmitter*& emitter)
{
    emitter = Emitter(id);
    return emitter && emitter->ownSource && !emitter->sources.empty() && emitter->sourcePool;
}

bool NewSoundEngine::PlayEmitter(int id)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = nullptr;
    // An emitter without its own source counts as success, because there is nothing to start; only
    // an unknown id fails.
    if (!OwnSource(id, emitter))
        return emitter != nullptr;
    return emitter->sourcePool->Play(emitter->sources.front());
}

void NewSoundEngine::StopEmitter(int id)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = nullptr;
    if (!OwnSource(id, emitter))
        return;
    // The source stays in the emitter's list, ready for the next PlayEmitter, unlike in
    // ReleaseEmitter.
    emitter->sourcePool->StopAndKeep(emitter->sources.front());
    if (m_effects && m_effects->IsEnabled())
        m_effects->ReleaseSlotRefs(emitter->slotRefs[0], emitter->slotRefs[1]);
}

bool NewSoundEngine::QueueEmitterBuffer(int id, unsigned int buffer)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = nullptr;
    return OwnSource(id, emitter) && emitter->sourcePool->QueueBuffer(emitter->sources.front(), buffer);
}

bool NewSoundEngine::UnqueueEmitterBuffer(int id)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = nullptr;
    return OwnSource(id, emitter) && emitter->sourcePool->UnqueueBuffer(emitter->sources.front());
}

int NewSoundEngine::GetEmitterProcessedBuffers(int id)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = nullptr;
    // Without an own source the count is 0, so a caller that unqueues this many buffers does
    // nothing.
    if (!OwnSource(id, emitter))
        return 0;
    return emitter->sourcePool->GetProcessedBuffers(emitter->sources.front());
}

unsigned int NewSoundEngine::GetEmitterALSource(int id)
{
    SectionGuard guard(*m_lock);
    SoundEmitter* emitter = nullptr;
    if (!OwnSource(id, emitter))
        return 0;
    return emitter->sourcePool->GetALSource(emitter->sources.front());
}

// ---- sounds ---------------------------------------------------------------------------------

int NewSoundEngine::CreateSound(const olk::CAString& fileName, bool preload)
{
    // 0 is the id that means no sound, and PlaySound, StopSound and ReleaseSound accept it
    // quietly, so callers may pass a failed result on.
    if (!m_started)
        return 0;
    SectionGuard guard(*m_lock);
    SoundSample* sample = nullptr;
    // Sounds of the same file share one sample, and with it one buffer.
    for (auto& candidate : m_samples) {
        if (candidate && candidate->fileName == fileName) {
            sample = candidate.get();
            break;
        }
    }
    if (!sample) {
        WAVFile file(olk::g_vfs, fileName.GetBuffer());
        if (!file.Exists())
            return 0;
        auto created = std::make_unique<SoundSample>();
        // The id must equal the index push_back gives, because Sample looks it up that way. This
        // is why released samples leave an empty slot and are not erased.
        created->id = m_nextSampleId++;
        created->fileName = fileName;
        sample = created.get();
        m_samples.push_back(std::move(created));
        ++m_sampleCount;
    }
    auto sound = std::make_unique<SoundInstance>();
    sound->id = m_nextSoundId++;
    sound->sampleId = sample->id;
    const int id = sound->id;
    if (int(m_sounds.size()) <= id)
        m_sounds.resize(size_t(id) + 1);
    m_sounds[size_t(id)] = std::move(sound);
    ++sample->useCount;
    ++m_soundCount;
    // A failed preload does not fail the call, as PlaySound tries to load again.
    if (preload)
        LoadSampleBuffer(*sample);
    return id;
}

int NewSoundEngine::DuplicateSound(int id)
{
    if (!m_started)
        return 0;
    SectionGuard guard(*m_lock);
    SoundInstance* original = Sound(id);
    if (!original)
        return 0;
    SoundSample* sample = Sample(original->sampleId);
    if (!sample)
        return 0;
    // The copy has its own playing state, so it can sound over the original, which PlaySound
    // refuses to start twice.
    auto sound = std::make_unique<SoundInstance>();
    sound->id = m_nextSoundId++;
    sound->sampleId = original->sampleId;
    sound->priority = original->priority;
    const int newId = sound->id;
    if (int(m_sounds.size()) <= newId)
        m_sounds.resize(size_t(newId) + 1);
    m_sounds[size_t(newId)] = std::move(sound);
    ++sample->useCount;
    ++m_soundCount;
    return newId;
}

int NewSoundEngine::LoadSampleBuffer(SoundSample& sample)
{
    if (!m_bufferPool)
        return 0;
    // Loads when there is no buffer yet, or when the pool no longer knows the one recorded.
    if (sample.bufferId == -1 || !m_bufferPool->IsValid(sample.bufferId))
        sample.bufferId = m_bufferPool->Load(sample.fileName);
    if (sample.bufferId == 0)
        sample.bufferId = -1;   // not loaded: the next play tries again
    return sample.bufferId > 0 ? sample.bufferId : 0;
}

bool NewSoundEngine::PlaySound(int emitterId, int soundId)
{
    // Nothing to play is no failure, so a game without sound sees success.
    if (!m_started || soundId == 0)
        return true;
    SectionGuard guard(*m_lock);
    SoundInstance* sound = Sound(soundId);
    if (!sound || sound->playing)
        return false;
    SoundSample* sample = Sample(sound->sampleId);
    SoundEmitter* emitter = Emitter(emitterId);
    if (!sample || !emitter)
        return false;
    // A sample that cannot be loaded plays nothing and takes no source.
    const int bufferId = LoadSampleBuffer(*sample);
    if (bufferId == 0 || !m_bufferPool->IsValid(bufferId) || !emitter->sourcePool)
        return false;
    const int source = m_sourcePool->Acquire(sound->priority);
    if (source < 0)
        return false;
    // Appended at the end, so that an own source stays at the front, where the own-source methods
    // look for it.
    emitter->sources.push_back(source);
    m_sourcePool->SetBuffer(source, m_bufferPool->GetALBuffer(bufferId));
    // Counts this playback as a user of the buffer; StopPlayingAt gives it back with Unuse.
    m_bufferPool->Use(bufferId);
    if (m_effects && m_effects->IsEnabled())
        m_effects->RouteSource(source, emitter->slotRefs[0], emitter->slotRefs[1], true, false);
    // All values go out before Play, so the sound does not start at another gain or position.
    PushEmitter(*emitter, source, true);
    m_sourcePool->Play(source);

    m_playing.push_back(PlayingSound{soundId, source, emitterId, m_sourcePool.get()});
    sound->playing = true;
    if (ISoundHost* host = GetSoundHost())
        host->RecordSoundEvent(sample->fileName.GetBuffer() ? sample->fileName.GetBuffer() : "");
    return true;
}

void NewSoundEngine::StopPlayingAt(int position)
{
    SectionGuard guard(*m_lock);
    if (position < 0 || position >= int(m_playing.size())) {
        SOUND_REPORT("%i: invalid playing sound position in vector\n", position);
        return;
    }
    // Copied because the erase below would leave a reference pointing at another entry.
    const PlayingSound entry = m_playing[size_t(position)];
    if (m_sourcePool)
        m_sourcePool->Release(entry.source);
    SoundInstance* sound = Sound(entry.soundId);
    if (SoundEmitter* emitter = Emitter(entry.emitterId)) {
        if (emitter->sourcePool)
            emitter->sourcePool->Release(entry.source);
        if (sound && m_bufferPool)
            if (SoundSample* sample = Sample(sound->sampleId))
                m_bufferPool->Unuse(sample->bufferId);
        for (auto it = emitter->sources.begin(); it != emitter->sources.end(); ++it) {
            // An own source at the front is never dropped from the list, as it belongs to the
            // emitter and not to this playback.
            if (*it == entry.source && !(emitter->ownSource && it == emitter->sources.begin())) {
                emitter->sources.erase(it);
                break;
            }
        }
    }
    // Later entries move down by one, so a caller walking the list must look at the same position
    // again.
    m_playing.erase(m_playing.begin() + position);
    if (sound)
        sound->playing = false;
}

bool NewSoundEngine::StopSound(int id)
{
    if (id == 0)
        return true;
    SectionGuard guard(*m_lock);
    SoundInstance* sound = Sound(id);
    if (!sound)
        return false;
    // Already silent counts as stopped; false is left for an unknown id or a playing sound that
    // has no entry.
    if (!sound->playing)
        return true;
    for (size_t i = 0; i < m_playing.size(); ++i) {
        if (m_playing[i].soundId == id) {
            StopPlayingAt(int(i));
            return true;
        }
    }
    return false;
}

bool NewSoundEngine::IsSoundPlaying(int id)
{
    SectionGuard guard(*m_lock);
    SoundInstance* sound = id == 0 ? nullptr : Sound(id);
    // The flag falls in StopPlayingAt, so a sound that ran out counts as playing until the next
    // watcher pass, and PlaySound refuses it until then.
    return sound && sound->playing;
}

bool NewSoundEngine::IsValidSound(int id)
{
    SectionGuard guard(*m_lock);
    return Sound(id) != nullptr;
}

void NewSoundEngine::ReleaseSound(int id)
{
    if (id == 0)
        return;
    SectionGuard guard(*m_lock);
    SoundInstance* sound = Sound(id);
    if (!sound)
        return;
    // Stopped while the sound still exists, because StopPlayingAt finds the sample, and so the
    // buffer to give back, through it.
    if (sound->playing)
        StopSound(id);
    if (SoundSample* sample = Sample(sound->sampleId)) {
        // The last sound takes the sample and its buffer along. Both tables keep an empty slot, so
        // the other ids stay valid.
        if (--sample->useCount == 0) {
            if (m_bufferPool && sample->bufferId > 0)
                m_bufferPool->Delete(sample->bufferId);
            m_samples[size_t(sample->id)].reset();
            --m_sampleCount;
        }
    }
    m_sounds[size_t(id)].reset();
    --m_soundCount;
}

int NewSoundEngine::GetSoundLength(int id)
{
    if (!m_started)
        return 0;
    SectionGuard guard(*m_lock);
    SoundInstance* sound = Sound(id);
    SoundSample* sample = sound ? Sample(sound->sampleId) : nullptr;
    if (!sample)
        return 0;
    // -1 marks a length not measured yet; once read from the file it is kept, so later calls open
    // nothing.
    if (sample->lengthMs != -1)
        return sample->lengthMs;
    WAVFile file(olk::g_vfs, sample->fileName.GetBuffer());
    // Open ignores a failed header, so ParseHeader is called on its own here to have its result.
    // Failure gives -1 and stores nothing, so the next call tries again.
    if (!file.Exists() || !file.Open(false) || !file.ParseHeader())
        return -1;
    sample->lengthMs = file.GetLengthMs();
    file.Close();
    return sample->lengthMs;
}

// ---- listener -------------------------------------------------------------------------------

void NewSoundEngine::SetListenerPosition(const float position[3])
{
    SectionGuard guard(*m_lock);
    // Only recorded here, with or without a running engine; ApplyListener sends it.
    if (!position || !Differs3(m_listener.position, position))
        return;
    Copy3(m_listener.position, position);
    m_listener.changedPosition = true;
}

void NewSoundEngine::SetListenerOrientation(const float at[3], const float up[3])
{
    SectionGuard guard(*m_lock);
    // Either vector may be null to keep its present value.
    if (at && Differs3(m_listener.at, at)) {
        Copy3(m_listener.at, at);
        m_listener.changedOrientation = true;
    }
    if (up && Differs3(m_listener.up, up)) {
        Copy3(m_listener.up, up);
        m_listener.changedOrientation = true;
    }
}

bool NewSoundEngine::ApplyListener()
{
    // Before the start there is no context to send to; the recorded values and flags wait for a
    // later call.
    if (!m_started)
        return true;
    SectionGuard guard(*m_lock);
    const SoundListener& l = m_listener;
    // OpenAL takes both vectors in one call, first at and then up, so a change to either one sends
    // both.
    const float orientation[6] = {l.at[0], l.at[1], l.at[2], l.up[0], l.up[1], l.up[2]};
    // The first failing call ends the method, and the values after it are not sent.
    if (l.changedGain && !AL_CHECKED(alListenerf(AL_GAIN, l.gain)))
        return false;
    if (l.changedPosition && !AL_CHECKED(alListenerfv(AL_POSITION, l.position)))
        return false;
    if (l.changedOrientation && !AL_CHECKED(alListenerfv(AL_ORIENTATION, orientation)))
        return false;
    if (l.changedVelocity && !AL_CHECKED(alListenerfv(AL_VELOCITY, l.velocity)))
        return false;
    return true;
}

bool NewSoundEngine::ResetListener()
{
    if (!m_started)
        return true;
    {
        SectionGuard guard(*m_lock);
        const SoundListener defaults;
        // Only values that differ are flagged, as the setters do, so resetting an untouched
        // listener adds no flags.
        if (m_listener.gain != defaults.gain) {
            m_listener.gain = defaults.gain;
            m_listener.changedGain = true;
        }
        if (Differs3(m_listener.velocity, defaults.velocity)) {
            Copy3(m_listener.velocity, defaults.velocity);
            m_listener.changedVelocity = true;
        }
    }
    // OpenAL's own starting listener: at the origin, looking along negative z, with y up.
    const float zero[3] = {0, 0, 0}, at[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    SetListenerPosition(zero);
    SetListenerOrientation(at, up);
    return ApplyListener();
}

// ---- shut-down notification -----------------------------------------------------------------

int NewSoundEngine::AddShutdownCallback(ShutdownFunction function, void* argument)
{
    m_shutdownCallbacks.push_back(std::make_unique<ShutdownCallback>(ShutdownCallback{function, argument}));
    // The index is the handle for RemoveShutdownCallback. The argument must stay valid until the
    // entry is removed or Shutdown has called it.
    return int(m_shutdownCallbacks.size()) - 1;
}

void NewSoundEngine::RemoveShutdownCallback(int index)
{
    // Emptied and not erased, so other handles hold: of 0, 1 and 2, removing 1 leaves 2 as it was.
    // Removing twice, or passing -1, does nothing.
    if (index >= 0 && index < int(m_shutdownCallbacks.size()))
        m_shutdownCallbacks[size_t(index)].reset();
}
