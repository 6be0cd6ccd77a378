#pragma once

#include <cstddef>
#include <vector>

// The pool of OpenAL sources of the sound engine: at most 64, handed out by index with a priority;
// a request of higher priority takes a source from a lower one. Index 0 is a reserved record that is
// never a real source. No lock of its own: the engine calls it under its engine lock, or for a source
// reserved to one emitter. OpenAL failures are reported (logged) and answer false, 0 or -1.
struct HWSource
{
    int id = 0;
    unsigned int name = 0;      // the OpenAL source
    bool inUse = false;
    bool valid = false;         // holds a generated source; operations on other records call no OpenAL
    bool effects = true;
    int queuedBuffers = 0;
    int priority = 2;
};

class HWSourcesManager
{
public:
    static constexpr int SOURCE_LIMIT = 64;

    HWSourcesManager();
    ~HWSourcesManager();   // stops, detaches and deletes every source
    HWSourcesManager(const HWSourcesManager&) = delete;
    HWSourcesManager& operator=(const HWSourcesManager&) = delete;

    void Init();                              // appends the reserved record 0
    int Acquire(int priority);                // index, or -1 when no source can be had
    void Release(int index);
    void StopAndKeep(int index);              // stopped and detached, still reserved
    bool Play(int index);
    bool IsPlaying(int index);                // any state but AL_STOPPED counts as playing
    bool SetBuffer(int index, unsigned int buffer);
    bool QueueBuffer(int index, unsigned int buffer);
    bool UnqueueBuffer(int index);
    int GetProcessedBuffers(int index);       // 0 unless playing
    bool SetGain(int index, float value);
    bool SetReferenceDistance(int index, float value);
    bool SetMaxDistance(int index, float value);
    bool SetPitch(int index, float value);
    bool SetPosition(int index, const float value[3]);
    bool SetDirection(int index, const float value[3]);
    bool SetVelocity(int index, const float value[3]);
    bool SetLooping(int index, bool value);
    bool SetRelative(int index, bool value);
    bool SetEffectsFlag(int index, bool value);

    int GetInUseCount() const { return m_inUse; }
    int GetSourceCount() const { return int(m_sources.size()); }   // records, the reserved one included
    const HWSource* GetSource(int index) const;                      // nullptr when out of range
    unsigned int GetALSource(int index) const;                       // 0 when out of range

private:
    HWSource* Record(int index);
    HWSource* LiveSource(int index);   // valid record whose name is a source, else nullptr
    bool ReleaseStep(HWSource& source, bool keep);

    std::vector<HWSource> m_sources;
    int m_nextId = 0;
    int m_limit = SOURCE_LIMIT;
    int m_inUse = 0;
};
