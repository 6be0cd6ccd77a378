// Plan sequences a unit may carry into the tactical planners (humanoid and not): any action code, lengths
// from 0 to the endless one, fields off the map, directions out of range, parameters of the wrong
// kind, ladders and stairs, planned and updated over 300 ticks. No request may come out with a
// time that wrapped or a span that ends before it starts.
#include "fuzz/FuzzSupport.h"
#include "fuzz/PlannerFuzzWorld.h"
#include "game/unitanim/planners/AnimRecords.h"
#include "game/unitanim/planners/CAnimPlanner.h"
#include "game/unitanim/planners/MoveSegment.h"
#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "game/tact/scene/CAnimationLink.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/render/model/SkeletonManager.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <memory>
#include <vector>
#include <string>

FUZZ_HARNESS_START()

namespace {

using plannerfuzz::g_creatureUnit;
using plannerfuzz::g_human;
using plannerfuzz::g_unit;
using plannerfuzz::Prepare;

FUZZ_HARNESS_PREPARE(Prepare)

// A unit on a flat map of 50-unit fields; platform 9 is lost (the invalid position), field (5, y)
// a ladder and (8, y) a stair.
class FuzzUnit : public IPlannerUnit
{
public:
    int GetPlanCount() const override { return static_cast<int>(plans.size()); }
    // An index outside the list returns false and leaves out untouched. This does happen: the main
    // loop can drop the last plan while current still points at it, and an empty list gives a
    // current of -1.
    bool GetPlan(int index, SPlannerPlan& out) const override
    {
        if (index < 0 || index >= GetPlanCount())
            return false;
        out = plans[static_cast<size_t>(index)];
        return true;
    }
    int GetCurrentPlanIndex() const override { return current; }
    Vector3 GetShapeOffset(int) const override { return Vector3(25, 25, 0); }
    // A negative platform has no position and fails, while platform 9 succeeds with a point far
    // off the map. Otherwise the result is the field's corner: field (8, 2) gives (400, 100, 20),
    // and GetShapeOffset adds half a field to reach the middle.
    bool GetFieldPosition(const SFieldId& field, Vector3& out) const override
    {
        if (field.pId < 0)
            return false;
        if (field.pId == 9) {
            out = Vector3(-15000000.0f, -15000000.0f, -15000000.0f);
            return true;
        }
        out = Vector3(field.x * 50.0f, field.y * 50.0f, field.x == 8 ? 20.0f : 0.0f);
        return true;
    }
    // One kind holds for the whole run. When 0 is drawn, column 5 answers like the other columns.
    int GetLadderKind(const SFieldId& field) const override { return field.x == 5 ? ladderKind : 0; }
    bool IsStairs(const SFieldId& field) const override { return field.x == 8; }
    // The ground is the plane z = 0 straight below from; the second point is ignored. hit is
    // written even when a non-finite x or y makes the result false.
    bool IntersectScene(const Vector3& from, const Vector3&, Vector3& hit) const override
    {
        hit = Vector3(from.x, from.y, 0.0f);
        return std::isfinite(from.x) && std::isfinite(from.y);
    }
    // Spreads slopes over the rows: row 5 gives 85, row 6 wraps to 12 (102 % 90).
    float GetSlope(const SFieldId& field) const override { return static_cast<float>((field.y * 17) % 90); }
    bool GetAimPoint(int, Vector3& out) const override
    {
        out = aim;
        return hasAim;
    }
    int GetActiveHandUsage() const override { return usage; }
    int GetSurfaceMaterial(const Vector3&, const Vector3&, float) const override { return 1; }

    std::vector<SPlannerPlan> plans;
    int current = 0;
    int ladderKind = 0;
    bool hasAim = false;
    Vector3 aim{0, 0, 0};
    int usage = -1;
};

// Three separate statements fix the order of the draws. As constructor arguments they could be
// evaluated in a different order by another compiler, and a saved input would then give another
// point.
Vector3 Position(FuzzedDataProvider& in)
{
    const float x = in.ConsumeFloatingPoint<float>();
    const float y = in.ConsumeFloatingPoint<float>();
    const float z = in.ConsumeFloatingPoint<float>();
    return Vector3(x, y, z);
}

// Of the eleven values drawn for the platform only 9 is kept as the lost one; the other ten become
// platform 0. The coordinates cover the ladder and stair columns.
SFieldId FieldOf(FuzzedDataProvider& in)
{
    SFieldId f;
    f.pId = in.ConsumeIntegralInRange<int>(-1, 9) == 9 ? 9 : 0;
    f.x = in.ConsumeIntegralInRange<int>(0, 9);
    f.y = in.ConsumeIntegralInRange<int>(0, 9);
    return f;
}

// A quarter of the draws give no length, a quarter the endless one, and the remaining half 1 to 40
// ticks.
int32_t TicksOf(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return 0;
    case 1: return TICK_INFINITE;
    default: return in.ConsumeIntegralInRange<int32_t>(1, 40);
    }
}

// Every request of both queues starts in time and ends after it starts (or never).
void CheckRequests(CSubject* subject)
{
    for (int q = 0; q < subject->GetQueueCount(); ++q) {
        const CAnimQueue& queue = *subject->GetQueue(q);
        for (int i = 0; i < queue.Count(); ++i) {
            const CQueueRequest* r = queue.Get(i);
            // An end equal to the start passes. A time that wrapped shows up as an end before its
            // start, and the trap stops the process so that the fuzzer keeps the input.
            if (!r->IsOpenEnded() && r->end < r->start)
                __builtin_trap();
        }
    }
}

} // namespace

static void WriteSeeds()
{
    std::string walk;
    for (int i = 0; i < 8; ++i)
        walk += std::string(1, char(6)) + std::string(1, char(i)) + std::string(30, char(3 * i + 2));
    fuzzsupport::WriteFile("walk.bin", walk);
    std::string actions;
    for (int a = 0; a < 36; ++a)
        actions += std::string(1, char(a)) + std::string(12, char(a * 5 + 1));
    fuzzsupport::WriteFile("actions.bin", actions);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_human || !g_human->GetSubject()->GetSkeletonType())
        return 0;
    // Once the bytes run out, a ranged draw returns its lower bound, so the loops below still
    // finish on a short input.
    FuzzedDataProvider in(data, size);
    // msPerTick is global, so it is set for each input before any plan is made.
    msPerTick = in.ConsumeBool() ? 100.0f : 1000.0f / 30.0f;
    FuzzUnit unit;
    unit.ladderKind = in.ConsumeIntegralInRange<int>(0, 5);
    unit.hasAim = in.ConsumeBool();
    unit.aim = Position(in);
    unit.usage = in.ConsumeIntegralInRange<int>(-1, 8);
    int32_t tick = in.ConsumeIntegralInRange<int32_t>(-1, 5);
    const int count = in.ConsumeIntegralInRange<int>(1, 24);
    // With no bytes left at the start the list stays empty, so the planners are also run on a unit
    // without plans.
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        SPlannerPlan plan;
        plan.action = in.ConsumeIntegralInRange<int>(0, 35);
        plan.direction = in.ConsumeIntegralInRange<int>(-1, 9);
        plan.prevDirection = in.ConsumeIntegralInRange<int>(-1, 9);
        plan.moveStyle = in.ConsumeIntegralInRange<int>(0, 7);
        plan.movementKind = in.ConsumeIntegralInRange<int>(0, 5);
        plan.posture = in.ConsumeIntegralInRange<int>(0, 3);
        plan.prevPosture = in.ConsumeIntegralInRange<int>(0, 3);
        plan.attack = in.ConsumeIntegralInRange<int>(0, 2);
        plan.field = FieldOf(in);
        plan.target = in.ConsumeBool() ? FieldOf(in) : plan.field;
        plan.timeStart = plan.span.start = tick;
        plan.timeLength = plan.span.length = TicksOf(in);
        plan.paramKind = in.ConsumeIntegralInRange<int>(0, 6);
        plan.shapeId = plan.prevShapeId = in.ConsumeIntegralInRange<int>(0, 3);
        unit.plans.push_back(plan);
        // Plans lie end to end: from tick 2, lengths of 10 and 25 give starts at 2, 12 and 37. The
        // plan after an endless one starts at TICK_INFINITE.
        tick = plan.timeLength >= TICK_INFINITE ? TICK_INFINITE : tick + plan.timeLength;
    }
    if (in.ConsumeBool()) {
        // The same plans for a body of poses.
        CNonHumanoidAnimSubject body(g_creatureUnit, nullptr);
        TactNonHumanoidAnimPlanner creature(&body, &unit);
        body.SetPlanner(&creature, true);
        for (int t = 0; t < 300; t += 7) {
            // The current plan moves on every 30 ticks whatever the plans' own lengths, and stays
            // on the last one. An empty list gives -1.
            unit.current = std::min<int>(static_cast<int>(unit.plans.size()) - 1, t / 30);
            const uint32_t now = TicksToAnimMs(static_cast<float>(t));
            creature.Plan(now);
            creature.Update(now);
            CheckRequests(body.GetSubject());
        }
        // The planner is destroyed before the body, being declared after it, so it is detached
        // first.
        body.SetPlanner(nullptr, true);
        return 0;
    }
    TactHumanoidAnimPlanner planner(g_human, &unit);
    g_human->SetPlanner(&planner, true);
    // The steps are 1 to 10 ticks, so planning happens at uneven intervals. On exhausted input
    // each step is 1, current advances each round, and a plan is dropped each round until one is
    // left.
    for (int t = 0; t < 300; t += 1 + in.ConsumeIntegralInRange<int>(0, 9)) {
        unit.current = std::min<int>(static_cast<int>(unit.plans.size()) - 1, in.ConsumeIntegralInRange<int>(0, 3) == 0
                                                                                 ? unit.current + 1
                                                                                 : unit.current);
        // Shortens the list under a running planner, which may already have planned from the
        // dropped entry. At least one plan stays.
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0 && unit.plans.size() > 1)
            unit.plans.pop_back();
        const uint32_t now = TicksToAnimMs(static_cast<float>(t));
        planner.Plan(now);
        planner.Update(now);
        // Foot positions must stay finite even with the lost platform or an extreme aim point
        // among the inputs; a NaN or infinity traps here.
        for (int i = 0; i < planner.steps.Count(); ++i) {
            const FootStep& s = *planner.steps.At(i);
            if (!std::isfinite(s.pos.x) || !std::isfinite(s.pos.y) || !std::isfinite(s.pos.z) ||
                !std::isfinite(s.rPosIS))
                __builtin_trap();
        }
        CheckRequests(g_human->GetSubject());
    }
    // g_human outlives this call, while planner and unit are locals, so the planner is detached
    // before they go. The reset comes after that, with no planner attached, ahead of the next
    // input.
    g_human->SetPlanner(nullptr, true);
    g_human->Reset();
    return 0;
}
