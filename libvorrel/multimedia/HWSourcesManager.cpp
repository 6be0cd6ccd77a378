/*
 * Lends OpenAL sources by table index, making them on demand and reusing released ones. Init has
 * to run once before the first Acquire, so that index 0 is taken and real sources start at 1. A
 * holder then attaches or queues buffers, sets the properties, plays, and gives the index back
 * with Release. Release stops and detaches but resets no gain, pitch, position or looping, so the
 * next holder must set what it depends on.
 */
#include "libvorrel/multimedia/HWSourcesManager.h"

#include "libvorrel/multimedia/SoundReport.h"

#include <AL/al.h>

#include <cstddef>

HWSourcesManager::HWSourcesManager() = default;

HWSourcesManager::~HWSourcesManager()
{
    for (HWSource& source : m_sources) {
        const bool wasInUse = source.inUse;
        // The result is not looked at: a source that would not stop is still deleted below.
        ReleaseStep(source, false);
        if (wasInUse && !source.inUse)
            ++m_inUse;   // the destructor does not count
        if (source.valid && alIsSource(source.name))
            AL_CHECKED(alDeleteSources(1, &source.name));
    }
}

void HWSourcesManager::Init()
{
    HWSource reserved;
    reserved.id = 0;
    m_sources.push_back(reserved);
    m_nextId = 1;
}

// The pointer holds only until Acquire appends a record, which may move the whole vector; keep the
// index instead.
HWSource* HWSourcesManager::Record(int index)
{
    if (index < 0 || index >= int(m_sources.size()))
        return nullptr;
    return &m_sources[size_t(index)];
}

const HWSource* HWSourcesManager::GetSource(int index) const
{
    if (index < 0 || index >= int(m_sources.size()))
        return nullptr;
    return &m_sources[size_t(index)];
}

unsigned int HWSourcesManager::GetALSource(int index) const
{
    const HWSource* source = GetSource(index);
    return source ? source->name : 0;
}

HWSource* HWSourcesManager::LiveSource(int index)
{
    HWSource* source = Record(index);
    if (!source || !source->valid || !alIsSource(source->name))
        return nullptr;
    return source;
}

int HWSourcesManager::Acquire(int priority)
{
    for (;;) {
        if (m_inUse != int(m_sources.size())) {
            for (size_t i = 1; i < m_sources.size(); ++i) {
                if (!m_sources[i].inUse) {
                    ++m_inUse;
                    m_sources[i].inUse = true;
                    return int(i);
                }
            }
        }
        // Reached when the scan gave no free record. If OpenAL refuses another source, control
        // falls through to taking one from a holder.
        if (m_inUse < m_limit) {
            HWSource source;
            if (AL_CHECKED(alGenSources(1, &source.name))) {
                source.valid = true;
                source.inUse = true;
                source.id = m_nextId++;
                source.priority = priority;
                m_sources.push_back(source);
                ++m_inUse;
                return int(m_sources.size()) - 1;
            }
        }
        // Finds the first record of lower priority than the request; an equal one is left alone.
        // With priorities 3, 2, 1 at indexes 1 to 3, a request of 2 passes over the first two and
        // takes index 3. Once released, it is handed out by the scan of the next pass.
        size_t victim = 1;
        while (victim < m_sources.size() && m_sources[victim].inUse && m_sources[victim].priority >= priority)
            ++victim;
        if (victim >= m_sources.size())
            return -1;
        Release(int(victim));
        if (m_sources[victim].inUse)
            return -1;   // the source would not stop: do not loop on it
    }
}

// Stops and detaches a source, then leaves it reserved or free as keep says. On an OpenAL failure
// it returns false with flag and count unchanged, which Acquire reads from inUse. Records without
// a live source only have the flag set.
bool HWSourcesManager::ReleaseStep(HWSource& source, bool keep)
{
    if (!source.valid || !source.inUse || !alIsSource(source.name)) {
        source.inUse = keep;
        return true;
    }
    if (!AL_CHECKED(alSourceStop(source.name)))
        return false;
    // The stop has to come first: OpenAL refuses to change the buffer of a playing source. Buffer
    // 0 also empties the queue, hence the count of 0 below.
    if (!AL_CHECKED(alSourcei(source.name, AL_BUFFER, 0)))
        return false;
    source.queuedBuffers = 0;
    if (!keep)
        --m_inUse;
    source.inUse = keep;
    return true;
}

void HWSourcesManager::Release(int index)
{
    if (HWSource* source = Record(index))
        ReleaseStep(*source, false);
}

void HWSourcesManager::StopAndKeep(int index)
{
    if (HWSource* source = Record(index))
        ReleaseStep(*source, true);
}

bool HWSourcesManager::Play(int index)
{
    HWSource* source = Record(index);
    if (!source)
        return false;
    // A record without a live source counts as success here, whereas the setters answer false for
    // it.
    if (!source->valid || !alIsSource(source->name))
        return true;
    return AL_CHECKED(alSourcePlay(source->name));
}

bool HWSourcesManager::IsPlaying(int index)
{
    HWSource* source = Record(index);
    if (!source || !source->valid || !source->inUse || !alIsSource(source->name))
        return false;
    ALint state = AL_STOPPED;
    if (!AL_CHECKED(alGetSourcei(source->name, AL_SOURCE_STATE, &state)))
        return false;
    // A source just generated is in state AL_INITIAL, so it counts as playing even before Play.
    return state != AL_STOPPED;
}

bool HWSourcesManager::SetBuffer(int index, unsigned int buffer)
{
    HWSource* source = LiveSource(index);
    if (!source || !alIsBuffer(buffer))
        return false;
    return AL_CHECKED(alSourcei(source->name, AL_BUFFER, ALint(buffer)));
}

bool HWSourcesManager::QueueBuffer(int index, unsigned int buffer)
{
    HWSource* source = LiveSource(index);
    if (!source || !alIsBuffer(buffer))
        return false;
    ALuint name = buffer;
    if (!AL_CHECKED(alSourceQueueBuffers(source->name, 1, &name)))
        return false;
    ++source->queuedBuffers;
    return true;
}

bool HWSourcesManager::UnqueueBuffer(int index)
{
    HWSource* source = LiveSource(index);
    if (!source)
        return false;
    ALuint name = 0;
    // OpenAL refuses this while no queued buffer has been played through, so GetProcessedBuffers
    // is to be asked first. The oldest buffer leaves the queue; its name is not passed on, so the
    // caller must know the order it queued them in.
    if (!AL_CHECKED(alSourceUnqueueBuffers(source->name, 1, &name)))
        return false;
    --source->queuedBuffers;
    return true;
}

int HWSourcesManager::GetProcessedBuffers(int index)
{
    // This also checks the index for the direct access below. A stopped source gives 0, although
    // OpenAL counts its whole queue as processed.
    if (!IsPlaying(index))
        return 0;
    ALint processed = 0;
    if (!AL_CHECKED(alGetSourcei(m_sources[size_t(index)].name, AL_BUFFERS_PROCESSED, &processed)))
        return 0;
    return processed;
}

bool HWSourcesManager::SetGain(int index, float value)
{
    // The && keeps OpenAL from being called without a live source; the setters below work the same
    // way.
    HWSource* source = LiveSource(index);
    return source && AL_CHECKED(alSourcef(source->name, AL_GAIN, value));
}

bool HWSourcesManager::SetReferenceDistance(int index, float value)
{
    HWSource* source = LiveSource(index);
    return source && AL_CHECKED(alSourcef(source->name, AL_REFERENCE_DISTANCE, value));
}

bool HWSourcesManager::SetMaxDistance(int index, float value)
{
    HWSource* source = LiveSource(index);
    return source && AL_CHECKED(alSourcef(source->name, AL_MAX_DISTANCE, value));
}

bool HWSourcesManager::SetPitch(int index, float value)
{
    HWSource* source = LiveSource(index);
    return source && AL_CHECKED(alSourcef(source->name, AL_PITCH, value));
}

bool HWSourcesManager::SetPosition(int index, const float value[3])
{
    HWSource* source = LiveSource(index);
    return source && AL_CHECKED(alSourcefv(source->name, AL_POSITION, value));
}

bool HWSourcesManager::SetDirection(int index, const float value[3])
{
    HWSource* source = LiveSource(index);
    return source && AL_CHECKED(alSourcefv(source->name, AL_DIRECTION, value));
}

bool HWSourcesManager::SetVelocity(int index, const float value[3])
{
    HWSource* source = LiveSource(index);
    return source && AL_CHECKED(alSourcefv(source->name, AL_VELOCITY, value));
}

bool HWSourcesManager::SetLooping(int index, bool value)
{
    HWSource* source = LiveSource(index);
    return source && AL_CHECKED(alSourcei(source->name, AL_LOOPING, value ? 1 : 0));
}

bool HWSourcesManager::SetRelative(int index, bool value)
{
    HWSource* source = LiveSource(index);
    return source && AL_CHECKED(alSourcei(source->name, AL_SOURCE_RELATIVE, value ? 1 : 0));
}

bool HWSourcesManager::SetEffectsFlag(int index, bool value)
{
    HWSource* source = LiveSource(index);
    if (!source)
        return false;
    // Only the record changes; OpenAL is not told.
    source->effects = value;
    return true;
}
