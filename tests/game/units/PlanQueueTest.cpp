// The plan queue by itself: cutting by tick, clearing with the begin index kept, the search by
// time, entry lengths and end ticks, and the action parameters' ids, defaults and copies.

#include "game/units/unit/AtomicPlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CAtomicPlan Entry(int action, int32_t start, int32_t length, std::unique_ptr<CActionParam> param = nullptr)
{
    return CAtomicPlan(action, start, length, std::move(param), SStance{}, SStance{}, SFieldId(), SFieldId(), 0,
                       0, false, true);
}

// A queue of waits starting at the given ticks, each lasting up to the next.
CAtomicPlanQueue Queue(const std::vector<int32_t>& starts)
{
    CAtomicPlanQueue q;
    for (size_t i = 0; i < starts.size(); ++i)
        q.PushBack(Entry(PA_WAIT, starts[i], i + 1 < starts.size() ? starts[i + 1] - starts[i] : TICK_INFINITE));
    return q;
}

std::vector<int32_t> Starts(const CAtomicPlanQueue& q)
{
    std::vector<int32_t> out;
    for (int i = q.Begin(); i <= q.Last(); ++i)
        out.push_back(q.At(i)->timeStart);
    return out;
}

TEST(PlanQueue, TruncateAfterKeepsTheEntryStartingLastBeforeTheTick)
{
    struct Case
    {
        std::vector<int32_t> starts;
        int32_t tick;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {
        {{10}, 5, {10}},                  // one entry: nothing changes
        {{10, 20, 30}, 20, {10}},         // strictly before: 20 itself goes
        {{10, 20, 30}, 21, {10, 20}},
        {{10, 20, 30}, 5, {10}},          // none before: the first stays
        {{10, 20, 30}, TICK_INFINITE, {10, 20, 30}},
        {{10, 20, 30}, -1, {10, 20, 30}}, // compared unsigned: -1 lies after every start
    };
    for (const Case& c : cases) {
        CAtomicPlanQueue q = Queue(c.starts);
        q.TruncateAfter(c.tick);
        EXPECT_EQ(Starts(q), c.kept) << "tick " << c.tick;
    }
}

TEST(PlanQueue, FindIndexByTimeIsAbsoluteAndMinusOneWhenEmpty)
{
    CAtomicPlanQueue q = Queue({10, 20, 30, 40});
    q.PopFront();
    q.PopFront();   // entries 2 and 3 remain
    EXPECT_EQ(q.FindIndexByTime(35), 2);
    EXPECT_EQ(q.FindIndexByTime(41), 3);
    EXPECT_EQ(q.FindIndexByTime(0), 2);
    // An unset start (-1) is never before a tick.
    CAtomicPlanQueue unset;
    unset.PushBack(Entry(PA_WAIT, 10, 10));
    unset.PushBack(Entry(PA_WAIT, -1, 10));
    EXPECT_EQ(unset.FindIndexByTime(100), 0);
    EXPECT_EQ(CAtomicPlanQueue().FindIndexByTime(10), -1);
}

TEST(PlanQueue, ClearKeepsTheBeginIndexForTheNextEntry)
{
    CAtomicPlanQueue q = Queue({10, 20, 30});
    q.PopFront();
    ASSERT_EQ(q.Begin(), 1);
    q.Clear();
    EXPECT_EQ(q.Size(), 0);
    EXPECT_EQ(q.Begin(), 1);
    q.PushBack(Entry(PA_NOT_PLACED, 50, TICK_INFINITE));
    EXPECT_EQ(q.Last(), 1);
    EXPECT_EQ(q.At(1)->timeStart, 50);
    q.Clear();
    q.Clear();   // empty: nothing
    EXPECT_EQ(q.Begin(), 1);
}

TEST(PlanQueue, LengthsAndEndTicks)
{
    EXPECT_EQ(Entry(PA_WAIT, 10, 0).timeLength, 1);
    struct Case
    {
        int action;
        int32_t tick;
        int32_t length;
    };
    const Case cases[] = {
        {PA_WAIT, 5, 0},                          // before the start
        {PA_WAIT, 25, 15},
        {PA_IDLE, TICK_INFINITE, TICK_INFINITE},
        {PA_NOT_PLACED, 12, 2},
        {PA_DEAD, 40, 30},
        {PA_FALL, 11, 1},
        {PA_USE, 25, 7},                          // an attack keeps its length
        {PA_MOVE, 25, 7},
    };
    for (const Case& c : cases) {
        CAtomicPlan e = Entry(c.action, 10, 7);
        e.SetEndTick(c.tick);
        EXPECT_EQ(e.timeLength, c.length) << "action " << c.action << " tick " << c.tick;
    }
}

TEST(PlanQueue, ReleaseResetsTheEntryButKeepsTheMoveStyle)
{
    SStance s{1, 1, 2, 3, 4};
    CAtomicPlan e(PA_MOVE, 10, 20, std::make_unique<CUseDoorParam>(true, 3), s, s, SFieldId(), SFieldId(), 5, 6,
                  true, false);
    e.Release();
    EXPECT_EQ(e.param, nullptr);
    EXPECT_EQ(e.timeStart, -1);
    EXPECT_EQ(e.timeLength, -1);
    EXPECT_EQ(e.action, PA_UNDEFINED);
    EXPECT_EQ(e.stance, (SStance{0, 0, 0, -1, 4}));
    EXPECT_EQ(e.prevStance, (SStance{0, 0, 0, -1, 4}));
    EXPECT_TRUE(e.headAction);
    EXPECT_FALSE(e.autoRepeat);
    EXPECT_EQ(e.shapeId, 0);
}

TEST(ActionParams, IdsFollowEachOtherAndCopiesTakeAFreshOne)
{
    CUseDoorParam a(true, 1);
    CFallParam b;
    EXPECT_EQ(b.id, a.id + 1);
    CAttackParam original;
    original.registered = true;
    original.slowProjId = 7;
    original.round = 2;
    original.criticalHit = true;
    CAttackParam copy(original);
    EXPECT_EQ(copy.id, original.id + 1);
    EXPECT_FALSE(copy.registered);
    EXPECT_EQ(copy.slowProjId, 7);
    EXPECT_FALSE(copy.OwnsProjectile());
    EXPECT_TRUE(original.OwnsProjectile());
    copy.slowProjId = 9;   // prepared for the copy itself
    EXPECT_TRUE(copy.OwnsProjectile());
    copy.slowProjId = 0;
    EXPECT_EQ(copy.round, 2);
    EXPECT_TRUE(copy.criticalHit);
    original.registered = false;   // no manager here to withdraw from
    original.slowProjId = 0;
}

TEST(ActionParams, AttackDefaultsAndTheTargetsOfTheConstructors)
{
    const CAttackParam plain;
    EXPECT_EQ(plain.toDo, 5);
    EXPECT_EQ(plain.aimMode, 2);
    EXPECT_EQ(plain.slowProjId, 0);
    EXPECT_EQ(plain.bodyPart, 4);
    EXPECT_EQ(plain.matId, -1);
    EXPECT_EQ(plain.targetPoint.x, -15000000.0f);
    EXPECT_EQ(plain.dirPoint.z, -15000000.0f);
    EXPECT_EQ(plain.kind, CActionParam::ATTACK);

    const CAttackParam none(nullptr);
    EXPECT_EQ(none.toDo, 0);
    const CAttackParam onUnit(nullptr, nullptr, 0);
    EXPECT_EQ(onUnit.toDo, 3);
    EXPECT_EQ(onUnit.targetUnitId, -1);
    EXPECT_EQ(onUnit.bodyPart, 0);
    const CAttackParam onField(nullptr, SFieldId(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(onField.toDo, 1);
    EXPECT_EQ(onField.GetTargetUnitId(), -1);
    const CAttackParam onPoint(nullptr, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(onPoint.toDo, 2);
    EXPECT_EQ(onPoint.targetPoint.y, 2.0f);
}

TEST(ActionParams, MemorySizesOfEntriesAndQueue)
{
    const CAtomicPlan bare = Entry(PA_WAIT, 0, 1);
    EXPECT_EQ(bare.GetMemorySize(), 120);
    const CAtomicPlan door = Entry(PA_USE_DOOR, 0, 30, std::make_unique<CUseDoorParam>(true, 1));
    EXPECT_EQ(door.GetMemorySize(), 120 + int(sizeof(CUseDoorParam)));
    CAtomicPlanQueue q;
    q.PushBack(Entry(PA_WAIT, 0, 1));
    q.PushBack(Entry(PA_USE_DOOR, 1, 30, std::make_unique<CUseDoorParam>(false, 2)));
    EXPECT_EQ(q.GetMemorySize(), 32 + 240 + int(sizeof(CUseDoorParam)));
}

}   // namespace
