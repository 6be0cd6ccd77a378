/*
 * Fills request queues with known spans, queries or edits them, and reads back indices, starts,
 * ends and the current request. Spans are half open: a request is active at its start but no
 * longer at its end. FillThree gives four of the tests the same layout, two touching spans, a gap
 * and a third span, and Starts flattens a queue so that one comparison checks both order and
 * content.
 */
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "tests/animation/velk/VelkTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velktest;

namespace {

CQueueRequest* Span(uint32_t start, uint32_t end)
{
    auto* r = new CQueueRequest();
    r->start = start;
    r->end = end;
    return r;
}

// Requests [100, 200), [200, 300), [400, 500).
void FillThree(CAnimQueue& queue)
{
    // A failed ASSERT leaves only this helper, so the calling test would run on with a shorter
    // queue.
    ASSERT_TRUE(queue.Add(Span(100, 200), false));
    ASSERT_TRUE(queue.Add(Span(200, 300), false));
    ASSERT_TRUE(queue.Add(Span(400, 500), false));
}

std::vector<uint32_t> Starts(const CAnimQueue& queue)
{
    std::vector<uint32_t> starts;
    for (int i = 0; i < queue.Count(); ++i)
        starts.push_back(queue.Get(i)->start);
    return starts;
}

} // namespace

TEST(AnimQueue, TimeQueriesWithAndWithoutAlwaysReturn)
{
    struct Case { uint32_t t; int always; int never; };
    const Case cases[] = {
        {50, 0, -1},    // before the first
        {100, 0, 0},    // at a start
        {199, 0, 0},
        {200, 1, 1},    // an end where the next request starts
        {300, 1, -1},   // an end followed by a gap
        {350, 1, -1},   // in the gap: the earlier request
        {499, 2, 2},
        {500, 2, -1},   // after the last
        {9000, 2, -1},
    };
    CAnimQueue queue;
    FillThree(queue);
    for (const Case& c : cases) {
        // One queue serves both columns: the flag is consulted at query time, so it can be
        // switched after filling.
        queue.alwaysReturn = true;
        EXPECT_EQ(queue.IndexAt(c.t), c.always) << c.t;
        queue.alwaysReturn = false;
        EXPECT_EQ(queue.IndexAt(c.t), c.never) << c.t;
    }
    EXPECT_EQ(CAnimQueue().IndexAt(5), -1);
    queue.alwaysReturn = true;
    // PrevAt falls back to the first request at 50, which lies before all of them; 450 lies in the
    // third request and gives the second.
    EXPECT_EQ(queue.PrevAt(50), queue.Get(0));
    EXPECT_EQ(queue.PrevAt(450), queue.Get(1));
    EXPECT_EQ(queue.Prev(0), nullptr);
    EXPECT_EQ(queue.Next(2), nullptr);
    EXPECT_EQ(queue.Next(0), queue.Get(1));
}

TEST(AnimQueue, OverlapsAreRefusedUnlessForced)
{
    CAnimQueue queue;
    FillThree(queue);
    // Filling may have set the flag; cleared here, it shows whether the refused Add touched it.
    queue.changed = false;
    // A refused request stays with the caller, so the unique_ptr frees it.
    std::unique_ptr<CQueueRequest> overlap(Span(450, 600));
    EXPECT_FALSE(queue.Add(overlap.get(), false));
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_FALSE(queue.changed);

    // Forced at 250: [200, 300) is cut at 250 and [400, 500) goes.
    queue.SetCurrent(queue.Get(2));
    ASSERT_TRUE(queue.Add(Span(250, 260), true));
    EXPECT_EQ(Starts(queue), (std::vector<uint32_t>{100, 200, 250}));
    EXPECT_EQ(queue.Get(1)->end, 250u);
    // The current request was the removed [400, 500), so the queue must forget it or hand out a
    // dangling pointer.
    EXPECT_EQ(queue.GetCurrent(), nullptr);
    EXPECT_TRUE(queue.changed);

    // Forced into a gap: nothing is active there, the requests before stay.
    ASSERT_TRUE(queue.Add(Span(600, 700), false));
    ASSERT_TRUE(queue.Add(Span(800, 900), false));
    ASSERT_TRUE(queue.Add(Span(750, 760), true));
    // [800, 900) starts after 750 and goes; [600, 700) ended earlier and keeps its end.
    EXPECT_EQ(Starts(queue), (std::vector<uint32_t>{100, 200, 250, 600, 750}));
    EXPECT_EQ(queue.Get(3)->end, 700u);
}

TEST(AnimQueue, AnOpenEndedLastRequestIsCutByTheNext)
{
    CAnimQueue queue;
    ASSERT_TRUE(queue.Add(Span(100, NO_TIME), false));
    // 4000000000 exceeds the signed 32-bit range, so times must be compared unsigned.
    EXPECT_EQ(queue.IndexAt(4000000000u), 0);
    ASSERT_TRUE(queue.Add(Span(700, 800), false));
    EXPECT_EQ(queue.Get(0)->end, 700u);
    EXPECT_EQ(queue.IndexAt(700), 1);
}

TEST(AnimQueue, DroppingKeepsWhatIsActive)
{
    CAnimQueue queue;
    FillThree(queue);
    queue.DropOlderThan(1000, 3000);   // t - span would be negative: DropBefore(0)
    EXPECT_EQ(queue.Count(), 3);
    queue.DropBefore(350);             // no request active there
    EXPECT_EQ(queue.Count(), 3);
    queue.SetCurrent(queue.Get(0));
    // 450 lies in [400, 500), so both earlier requests go, the current one among them.
    queue.DropBefore(450);
    EXPECT_EQ(Starts(queue), (std::vector<uint32_t>{400}));
    EXPECT_EQ(queue.GetCurrent(), nullptr);
    queue.TruncateAfter(50);           // nothing active: everything goes
    EXPECT_EQ(queue.Count(), 0);
}

TEST(AnimQueue, CutAtEndsTheActiveRequest)
{
    CAnimQueue queue;
    FillThree(queue);
    queue.CutAt(150);
    EXPECT_EQ(queue.Get(0)->end, 150u);
    queue.CutAt(350);   // a gap: nothing changes
    EXPECT_EQ(queue.Get(1)->end, 300u);
}
