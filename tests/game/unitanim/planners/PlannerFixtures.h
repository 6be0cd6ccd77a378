/*
 * Lets planner tests run without a real map or unit. A test fills the plan list and sets the
 * public fields of the scripted unit, then hands it to a planner or a move segment, which reads
 * the plans by index and asks about fields, ladders, stairs and ground. The answers are worked out
 * from those public fields at the time of the call, so they must be set before planning. What the
 * planner does in return, such as step sounds, shots, material probes and scene casts, is recorded
 * for the test to check.
 */
#pragma once

// Fixtures of the planner tests: a scripted unit on a flat grid of 50-unit fields (one stair field
// and one ladder field, a platform whose fields the map places at the invalid position), a
// concrete foot-step planner, and foot steps made by hand.

#include "game/unitanim/planners/CAnimPlanner.h"
#include "game/unitanim/planners/PlannerUnit.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "tests/game/unitanim/subjects/SubjectsFixtures.h"

#include <utility>
#include <vector>

namespace plantest {

inline SFieldId Field(int x, int y, int platform = 0)
{
    SFieldId f;
    f.pId = platform, f.x = x, f.y = y;
    return f;
}

// Query methods that return false leave their output untouched, so a caller must test the result
// before it reads the value.
class ScriptedUnit : public IPlannerUnit
{
public:
    int GetPlanCount() const override { return static_cast<int>(plans.size()); }
    bool GetPlan(int index, SPlannerPlan& out) const override
    {
        if (index < 0 || index >= GetPlanCount())
            return false;
        out = plans[static_cast<size_t>(index)];
        return true;
    }
    // Half of a 50-unit field on both axes, which puts a unit in the middle of its field: Field(0,
    // 1) at (0, 50) becomes (25, 75).
    Vector3 GetShapeOffset(int) const override { return Vector3(25, 25, 0); }
    bool GetFieldPosition(const SFieldId& field, Vector3& out) const override
    {
        // There are two kinds of bad field: a negative platform fails outright, while platform 9
        // succeeds with an unusable position. Callers have to cope with both.
        if (field.pId < 0)
            return false;
        if (field.pId == 9) {   // a platform the map has lost
            out = Vector3(-15000000.0f, -15000000.0f, -15000000.0f);
            return true;
        }
        // Only x follows fieldScale; y stays at 50 units a field. At the default scale Field(2, 1)
        // lies at (100, 50, 0) and the stair field (8, 8) at (400, 400, 20).
        out = Vector3(field.x * fieldScale, field.y * 50.0f, field == stairs ? 20.0f : 0.0f);
        return true;
    }
    int GetLadderKind(const SFieldId& field) const override
    {
        // The column test compares x alone, so with ladderColumn set, fields on other platforms
        // with the same x count as ladder too.
        return field == ladder || (ladderColumn && field.x == ladder.x) ? ladderKind : 0;
    }
    bool GetLadderExtent(const SFieldId&, const SFieldId&, int, int& length, int& before, int& after) const override
    {
        if (ladderLength < 0)
            return false;
        length = ladderLength, before = ladderBefore, after = ladderAfter;
        return true;
    }
    bool IsStairs(const SFieldId& field) const override { return field == stairs; }
    bool IntersectScene(const Vector3& from, const Vector3& to, Vector3& hit) const override
    {
        // Counted before the early return, so casts that miss are included.
        ++casts;
        // The ground is a level plane that is hit only from above. With groundZ 12, a cast from z
        // 50 to z 0 hits at 12, while one that starts at z 10 misses. The hit keeps the x and y of
        // the start, so it is exact only for vertical casts.
        if (!hasScene || from.z < groundZ || to.z > groundZ)
            return false;
        hit = Vector3(from.x, from.y, groundZ);
        return true;
    }
    int GetCurrentPlanIndex() const override { return current; }
    bool GetAimPoint(int, Vector3& out) const override
    {
        if (hasAim)
            out = aim;
        return hasAim;
    }
    int GetActiveHandUsage() const override { return usage; }
    int GetActiveHandKind() const override { return handKind; }
    int GetSurfaceMaterial(const Vector3& from, const Vector3& direction, float length) const override
    {
        // The probe is stored with its arguments, so a test can check where the planner looked as
        // well as what it did with the answer.
        materialProbes.push_back({from, direction, length});
        return material;
    }
    void PlayStepSound(int m, int) override { stepSounds.push_back(m); }

    bool GetEquip(int, SPlannerEquip& out) const override
    {
        // The same equipment is returned whatever the first argument is.
        out = equip;
        return true;
    }
    bool IsNoticed() const override { return noticed; }
    void FireHandItems(uint32_t start, uint32_t duration) override { fired.push_back({start, duration}); }
    bool CanRagdoll() const override { return ragdoll; }
    bool IsLying() const override { return lying; }
    // Writes the flag that IsLying reads, so a planner sees its own change on the next query.
    void MarkLying(bool value) override { lying = value; }
    bool GetCurrentField(SFieldId& field, int& direction) const override
    {
        // Independent of the plan list: adding plans does not move the unit from its standing
        // field.
        field = standing;
        direction = standingDirection;
        return true;
    }
    bool GetFallParam(int, int& bone, Vector3& point, float& force) const override
    {
        // Succeeds even when no fall was set up; the force is then 0.
        bone = 0;
        point = hitPoint;
        force = fallForce;
        return true;
    }

    // A plan of the action at the field from the tick for the ticks, standing towards the direction.
    SPlannerPlan& AddPlan(int action, const SFieldId& field, int32_t tick, int32_t ticks, int direction = 4,
                          int posture = 0)
    {
        SPlannerPlan plan;
        plan.action = action;
        // The previous direction and posture equal the new ones, and below the target equals the
        // field, so the plan holds no turn, posture change or move unless the test edits it.
        plan.direction = plan.prevDirection = direction;
        plan.posture = plan.prevPosture = posture;
        plan.field = plan.target = field;
        plan.timeStart = plan.span.start = tick;
        plan.timeLength = plan.span.length = ticks;
        plans.push_back(plan);
        // The reference points into the vector, so it may dangle once another plan is added. Edit
        // the plan before the next AddPlan or AddMove.
        return plans.back();
    }
    // A move plan from one field to the next in the direction over three ticks from the tick.
    void AddMove(const SFieldId& from, const SFieldId& to, int direction, int32_t tick, int kind = 3)
    {
        SPlannerPlan plan;
        plan.action = SPlannerPlan::ACTION_MOVE;
        plan.direction = direction;
        plan.movementKind = kind;
        plan.field = from;
        plan.target = to;
        plan.timeStart = tick;
        // The length is fixed, so moves that should join need starts 3 ticks apart: one at tick 3
        // covers ticks 3 to 6.
        plan.timeLength = 3;
        plan.prevDirection = direction;
        // The span repeats the start and length, and the two must stay in step when either is
        // edited.
        plan.span.start = tick;
        plan.span.length = 3;
        plans.push_back(plan);
    }

    std::vector<SPlannerPlan> plans;
    SFieldId stairs = Field(8, 8);
    SFieldId ladder = Field(5, 0);
    int ladderKind = 3;
    bool ladderColumn = false;   // every field of the ladder's column is the ladder
    int ladderLength = -1;       // the ladder's extent around a path on it; -1: the map cannot tell
    int ladderBefore = 0;
    int ladderAfter = 0;
    bool hasScene = true;
    float groundZ = 12.0f;
    // Mutable because the const scene query counts its calls here.
    mutable int casts = 0;
    float fieldScale = 50.0f;   // the field width along x
    int current = 0;
    bool hasAim = false;
    Vector3 aim{0, 0, 0};
    int usage = -1;
    int handKind = 0;
    int material = -1;
    std::vector<int> stepSounds;
    struct MaterialProbe
    {
        Vector3 from, direction;
        float length;
    };
    mutable std::vector<MaterialProbe> materialProbes;
    SPlannerEquip equip;
    std::vector<std::pair<uint32_t, uint32_t>> fired;
    bool noticed = true;
    bool ragdoll = false;
    bool lying = false;
    SFieldId standing = Field(3, 4);
    int standingDirection = 5;
    Vector3 hitPoint{0, 0, 0};
    float fallForce = 0.0f;
};

// The foot-step planner base with nothing of its own to plan.
class StepPlanner : public CUnitAnimPlanner
{
public:
    using CUnitAnimPlanner::CUnitAnimPlanner;
    // Plans nothing, so the queue holds just the steps a test appends, and Update passes them on
    // through EmitSteps.
    void Plan(uint32_t) override {}
    void Update(uint32_t time) override { EmitSteps(time); }
    void Deactivate() override {}
    void Activate() override {}
    void PlayStepSound(FootStep& step) override
    {
        // Marks the step as played and counts the call, with no sound made.
        step.soundPlayed = true;
        ++sounds;
    }
    int sounds = 0;
};

inline std::unique_ptr<FootStep> MakeStep(int leg, const Vector3& pos, uint32_t time, uint32_t lng, CAnimType* folder,
                                          int gait = 3, int posture = 0)
{
    auto s = std::make_unique<FootStep>();
    // Another leg number, such as -1, leaves the leg parameter unset, which gives a step without a
    // leg.
    if (leg == 0 || leg == 1)
        CHumanoidSubject::SetLeg(*s, leg);
    // The three positions start out equal; a test that needs them to differ changes them on the
    // returned step.
    s->pos = s->pPos = s->uPos = pos;
    s->time = time;
    s->lng = lng;
    s->aT = folder;
    s->mS = gait;
    s->sS = posture;
    s->zCom = true;
    return s;
}

} // namespace plantest
