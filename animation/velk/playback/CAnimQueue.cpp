/*
 * Keeps a time-sorted list of owned request pointers and answers which of them covers a given
 * time. The lookups by time, the cut and both trims rest on IndexAt, so alwaysReturn influences
 * them all. Every deletion goes through DeleteRange, which keeps m_current from pointing at a
 * destroyed request. Add puts new requests only at the end and thereby keeps the order that the
 * scan in IndexAt needs. Read rebuilds the list through the same Add, so the owner has to be set
 * before it is called.
 */
#include "animation/velk/playback/CAnimQueue.h"

#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/ragdoll/CPhysRequest.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <memory>

namespace {

enum { Q_ANIM_QUEUE = 1, Q_END, Q_ALWAYS_RETURN_REQUEST, Q_CHANGED, Q_CURRENT_REQUEST_IDX, Q_REQUESTS,
       Q_END_OF_REQUESTS, Q_REQUEST, Q_PHYS_REQUEST };

KeywordTable& QueueTable()
{
    // Built on first use and shared by all queues; Read and Write both go through it, so each id
    // keeps one spelling in both directions.
    static KeywordTable table{{Q_ANIM_QUEUE, "ANIM_QUEUE"}, {Q_END, "END_OF_ANIM_QUEUE"},
                              {Q_ALWAYS_RETURN_REQUEST, "ALWAYS_RETURN_REQUEST"}, {Q_CHANGED, "CHANGED"},
                              {Q_CURRENT_REQUEST_IDX, "CURRENT_REQUEST_IDX"}, {Q_REQUESTS, "REQUESTS"},
                              {Q_END_OF_REQUESTS, "END_OF_REQUESTS"}, {Q_REQUEST, "REQUEST"},
                              {Q_PHYS_REQUEST, "PHYS_REQUEST"}};
    return table;
}

} // namespace

CAnimQueue::CAnimQueue()
{
    m_requests.reserve(32);
}

CAnimQueue::~CAnimQueue()
{
    Clear();
}

// Scans for the first request that ends after t. With requests [0,100) and [150,200), t=120 gives
// -1, or 0 under alwaysReturn; t=250 gives -1, or 1 under alwaysReturn.
int CAnimQueue::IndexAt(uint32_t t) const
{
    const int count = Count();
    for (int k = 0; k < count; ++k) {
        const CQueueRequest* r = m_requests[k];
        if (t < r->start) {
            if (!alwaysReturn)
                return -1;
            // Before the very first request there is no earlier one to fall back on, so index 0 is
            // returned.
            return k > 0 ? k - 1 : 0;
        }
        if (t < r->end)
            return k;
    }
    return alwaysReturn && count > 0 ? count - 1 : -1;
}

CQueueRequest* CAnimQueue::At(uint32_t t) const
{
    const int i = IndexAt(t);
    return i < 0 ? nullptr : m_requests[i];
}

// Unlike Prev, which has nothing before index 0, this returns the first request itself when that
// one is active.
CQueueRequest* CAnimQueue::PrevAt(uint32_t t) const
{
    const int i = IndexAt(t);
    if (i < 0)
        return nullptr;
    return i == 0 ? m_requests[0] : m_requests[i - 1];
}

CQueueRequest* CAnimQueue::Prev(int index) const
{
    return index >= 1 && index <= Count() ? m_requests[index - 1] : nullptr;
}

// An index of -1 is accepted and yields the first request, so a "none" from IndexAt can be passed
// on directly.
CQueueRequest* CAnimQueue::Next(int index) const
{
    return index >= -1 && index + 1 < Count() ? m_requests[index + 1] : nullptr;
}

void CAnimQueue::CutAt(uint32_t t)
{
    if (CQueueRequest* r = At(t))
        r->SetEnd(t);
}

void CAnimQueue::DeleteRange(size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        // The pointer is compared before the delete, as m_current does not own its request and
        // would dangle.
        if (m_requests[i] == m_current)
            m_current = nullptr;
        delete m_requests[i];
    }
    m_requests.erase(m_requests.begin() + static_cast<std::ptrdiff_t>(from),
                     m_requests.begin() + static_cast<std::ptrdiff_t>(to));
}

void CAnimQueue::DropBefore(uint32_t t)
{
    const int k = IndexAt(t);
    // Covers both no request at t and the first one being active; changed is left alone because
    // nothing goes.
    if (k <= 0)
        return;
    DeleteRange(0, static_cast<size_t>(k));
    changed = true;
}

void CAnimQueue::DropOlderThan(uint32_t t, uint32_t span)
{
    DropBefore(TimeBefore(t, span));
}

void CAnimQueue::Clear()
{
    DeleteRange(0, m_requests.size());
    m_current = nullptr;
    changed = true;
}

void CAnimQueue::TruncateAfter(uint32_t t)
{
    const int i = IndexAt(t);
    // Without a request at t the whole queue is emptied, including requests that ended earlier.
    if (i < 0) {
        Clear();
        return;
    }
    if (static_cast<size_t>(i) + 1 < m_requests.size()) {
        if (m_current && t < m_current->start)
            m_current = nullptr;
        DeleteRange(static_cast<size_t>(i) + 1, m_requests.size());
        changed = true;
    }
}

// Requests may leave gaps but not overlap: one starting before the end of the last is refused
// unless forced. Forcing start 150 into [0,100), [100,200), [200,300) cuts the second to end at
// 150, deletes the third and appends the new one.
bool CAnimQueue::Add(CQueueRequest* request, bool force)
{
    if (!request)
        return false;
    const uint32_t s = request->start;
    if (!m_requests.empty()) {
        CQueueRequest* last = m_requests.back();
        if (s < last->end && !last->IsOpenEnded()) {
            if (!force)
                return false;
            // The request active at s ends there and every request after it goes. Requests that
            // began before s stay, also when no request is active at s.
            CutAt(s);
            // Counts the leading requests that start before s; one starting exactly at s is
            // deleted, since the new request takes its place.
            size_t keep = 0;
            while (keep < m_requests.size() && m_requests[keep]->start < s)
                ++keep;
            if (keep < m_requests.size())
                DeleteRange(keep, m_requests.size());
        } else if (last->IsOpenEnded()) {
            // An open-ended last request simply ends where the new one starts, with no force
            // needed.
            last->SetEnd(s);
        }
    }
    m_requests.push_back(request);
    changed = true;
    return true;
}

int CAnimQueue::Write(MDSOutStream* out) const
{
    out->SetKeywordTable(QueueTable());
    out->WriteKeywordLine(Q_ANIM_QUEUE);
    out->IncIndent();
    out->WriteKeywordInt(Q_ALWAYS_RETURN_REQUEST, alwaysReturn ? 1 : 0);
    out->WriteKeywordBool(Q_CHANGED, changed);
    out->WriteKeywordLine(Q_REQUESTS);
    out->IncIndent();
    int result = 0;
    // A failing request does not stop the loop, so the block still gets its closing keywords and
    // the failure is reported through the result.
    for (CQueueRequest* r : m_requests)
        if (r->Write(out, r == m_current) != 0)
            result = -1;
    out->DecIndent();
    // Set again because the requests wrote to the same stream and may have left another table on
    // it.
    out->SetKeywordTable(QueueTable());
    out->WriteKeywordLine(Q_END_OF_REQUESTS);
    out->DecIndent();
    out->WriteKeywordLine(Q_END);
    return result;
}

int CAnimQueue::FailRead()
{
    Clear();
    return -1;
}

// Requests already held are not cleared first and count toward the limit. A wrong opening keyword
// leaves the queue untouched, while any later failure empties it.
int CAnimQueue::Read(Loader* loader)
{
    loader->SetKeywordTable(QueueTable());
    if (loader->ReadKeyword() != Q_ANIM_QUEUE)
        return -1;
    // The saved flag stands before the requests, whose adding marks the queue changed: it is taken
    // at the end, so that a queue whose changes the pose had taken loads as it was saved.
    bool savedChanged = false;
    int currentIndex = -1;
    for (;;) {
        loader->SetKeywordTable(QueueTable());
        switch (loader->ReadKeyword()) {
        case Q_ALWAYS_RETURN_REQUEST: alwaysReturn = loader->ReadInt() != 0; break;
        case Q_CHANGED: savedChanged = loader->ReadBool(); break;
        case Q_CURRENT_REQUEST_IDX: currentIndex = loader->ReadInt(); break;
        case Q_REQUESTS:
            for (bool more = true; more;) {
                loader->SetKeywordTable(QueueTable());
                const int id = loader->ReadKeyword();
                if (id == Q_END_OF_REQUESTS) {
                    more = false;
                    continue;
                }
                if (id != Q_REQUEST && id != Q_PHYS_REQUEST)
                    return FailRead();
                if (Count() >= MAX_READ_REQUESTS) {
                    VELK_LOG("ANIM_QUEUE: more than %d requests\n", MAX_READ_REQUESTS);
                    return FailRead();
                }
                // The keyword was read only to choose the type; it goes back so that the request's
                // own Read finds it.
                loader->PushBack();
                std::unique_ptr<CQueueRequest> request;
                if (id == Q_REQUEST)
                    request = std::make_unique<CAnimRequest>();
                else
                    request = std::make_unique<CPhysRequest>(m_owner);
                request->SetOwner(m_owner);
                if (request->Read(loader) != 0)
                    return FailRead();
                // Ownership passes only when Add accepts. A request overlapping the one before it
                // is refused, destroyed by the unique_ptr, and loading carries on.
                if (Add(request.get(), false))
                    request.release();
            }
            break;
        case Q_END: {
            changed = savedChanged;
            m_current = nullptr;
            // A bad index is logged but does not fail the load; the queue just has no current
            // request. With 3 requests, 2 picks the last, 3 is logged, and -1 quietly means none.
            if (currentIndex >= Count() || currentIndex < -1)
                VELK_LOG("ANIM_QUEUE: CURRENT_REQUEST_IDX %d outside the %d requests\n", currentIndex, Count());
            else if (currentIndex >= 0)
                m_current = m_requests[static_cast<size_t>(currentIndex)];
            return 0;
        }
        default:
            DeleteRange(0, m_requests.size());
            m_current = nullptr;
            changed = true;
            return -1;
        }
    }
}
