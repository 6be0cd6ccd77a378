#pragma once

// One time line of a subject: requests in the order of their start times, each covering
// [start, end) of animation time (an end of all bits set is open-ended). Planners append, the
// subject asks which request is active at a time and drops old ones as time passes. The physics
// queue also remembers the request whose physical set-up is done (the current request). Reads and
// writes itself as an ANIM_QUEUE block. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

class CQueueRequest;
class CSubject;
class Loader;
class MDSOutStream;

class CAnimQueue
{
public:
    // Saved queues are not believed beyond this many requests.
    static constexpr int MAX_READ_REQUESTS = 4096;

    CAnimQueue();
    ~CAnimQueue();   // deletes the requests
    CAnimQueue(const CAnimQueue&) = delete;
    CAnimQueue& operator=(const CAnimQueue&) = delete;

    int IndexAt(uint32_t t) const;             // -1 for none
    CQueueRequest* At(uint32_t t) const;
    CQueueRequest* PrevAt(uint32_t t) const;
    CQueueRequest* Prev(int index) const;      // none below index 1
    CQueueRequest* Next(int index) const;      // none for the last
    CQueueRequest* Get(int index) const { return m_requests[index]; }
    int Count() const { return static_cast<int>(m_requests.size()); }
    CQueueRequest* First() const { return m_requests.empty() ? nullptr : m_requests.front(); }
    CQueueRequest* Last() const { return m_requests.empty() ? nullptr : m_requests.back(); }

    void CutAt(uint32_t t);
    void DropBefore(uint32_t t);
    void DropOlderThan(uint32_t t, uint32_t span);
    void Clear();
    void TruncateAfter(uint32_t t);
    // False when refused (the caller keeps the request); the queue owns it otherwise.
    bool Add(CQueueRequest* request, bool force);

    void SetOwner(CSubject* owner) { m_owner = owner; }
    CSubject* GetOwner() const { return m_owner; }
    void SetCurrent(CQueueRequest* request) { m_current = request; }
    CQueueRequest* GetCurrent() const { return m_current; }

    int Read(Loader* loader);                  // ANIM_QUEUE block, opening keyword included
    int Write(MDSOutStream* out) const;

    bool alwaysReturn = false;
    bool changed = false;

private:
    void DeleteRange(std::size_t from, std::size_t to);   // [from, to), clearing the current request when hit
    int FailRead();

    std::vector<CQueueRequest*> m_requests;   // owned
    CSubject* m_owner = nullptr;
    CQueueRequest* m_current = nullptr;
};
