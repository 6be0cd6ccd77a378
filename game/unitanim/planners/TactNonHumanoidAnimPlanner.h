#pragma once

// The animation planner of a tactical unit whose body is not humanoid (creatures, machines,
// drones). It reads the same plans as the humanoid planner but plans whole-body poses instead of
// foot steps: each pose names a folder of the subject, a place, a heading and a time, and every
// two consecutive poses become one placed request from the first to the second. Walking spreads
// poses a step length apart along the segment; turning, aiming, attacks, equipment and idling make
// single poses or upper-body requests. Main thread only.

#include "game/unitanim/planners/CAnimPlanner.h"
#include "game/unitanim/planners/MoveSegment.h"
#include "game/unitanim/planners/PlannerUnit.h"

#include <memory>

class CAnimParamValues;
class CFrame;
class CAnimType;
class CMDSStream;

class TactNonHumanoidAnimPlanner : public CUnitAnimPosPlanner
{
public:
    TactNonHumanoidAnimPlanner(CNonHumanoidAnimSubject* subject, IPlannerUnit* unit);
    ~TactNonHumanoidAnimPlanner() override;

    // After loading: the unit again, every queued pose's folder and mask found by their saved names,
    // and the segment's distances and times computed anew.
    void Bind(IPlannerUnit* unit);
    // A planner read from a save before the unit had a body (made without a subject) is given the
    // body's subject and the unit, and bound as after a load.
    void Attach(CNonHumanoidAnimSubject* subject, IPlannerUnit* unit);
    // The planner's record in a tactical save; a load takes what it read only when the whole record
    // was read, then binds again. 0, or the first failing code.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    void Plan(uint32_t time) override;
    void Update(uint32_t time) override;
    void Deactivate() override;
    void Activate() override;
    void Reset() override;
    void ForgetPlanIndices() override { movePTP = -1, lastPN = -1; }
    void Recover() override;
    void PhysicsStep(uint32_t time) override;
    void PhysicsRest(uint32_t time) override;
    // The still pose (stance, else idle, else moving folder), kept between calls, at the body's own
    // origin turned three eighths round.
    void ShowStaticPose() override;
    void ReleaseStaticPose() override;
    const CFrame* GetStaticPose() const { return m_staticPose.get(); }

    void PlantPose(const SPlannerPlan& plan, bool target);
    void PlanWalkPoses();
    // Rung by rung up or down the segment's ladder, with the approach and the exit where the
    // ladder goes on beyond the path; walking poses without a ladder folder.
    void PlanLadderClimb();
    void TurnPose(int from, int to, const SFieldId& field, uint32_t start, uint32_t length);
    void EmitPoseRequests(uint32_t time);
    void PlacePose(AnimPos& pose);
    void CheckReplan();
    void CutPlanAt(int index);

    int currentLeg = 0;
    int lastPA = 0;
    int movePTP = -1;
    int lastPN = -1;
    int lastDir = 0;
    Vector3 lastFT{0, 0, 0};
    bool lastFTE = false;
    MoveSegment segment;

    // Read from a save and not activated since: the planner holds what was planned up to the tick
    // the save was made at.
    bool IsRestored() const { return m_restored; }

private:
    // Read from a save: the first activation keeps the body's queues read with the poses.
    bool m_restored = false;
    bool Dispatch(int index, const SPlannerPlan& plan);
    CAnimType* Folder(int slot) const;
    std::unique_ptr<AnimPos> CreatePose(CAnimType* folder, int leg, const Vector3& position, const SFieldId& field,
                                        int direction, uint32_t time, uint32_t length, bool reversed, int ladder);
    void Queue(std::unique_ptr<AnimPos> pose);
    bool PlanPosition(const SFieldId& field, int shapeId, Vector3& out) const;
    float GroundHeight(const Vector3& at, const SFieldId& field) const;
    void AimAndAttack(int index, const SPlannerPlan& plan, int folderSlot, bool keepTarget, int usage);
    void UseEquipment(const SPlannerPlan& plan);
    void UpperRequest(CAnimType* folder, const CAnimParamValues& params, uint32_t start, uint32_t duration,
                      uint32_t blendIn);
    void Idle(const SPlannerPlan& plan);
    void PairRequest(AnimPos& a, AnimPos& b);
    void SoundPoses(uint32_t time);
    void ClearQueue0();
    Vector3 RungPosition(const SFieldId& field, int kind) const;
    void LieDown(const SPlannerPlan& plan);
    void Fall(int index, const SPlannerPlan& plan);
    void GetUp(const SPlannerPlan& plan);
    // Into the dying pose (or out of it) without physics, from the time over the duration.
    void LieOrRiseWithoutPhysics(uint32_t t, uint32_t d, bool rise, const SPlannerPlan& plan);

    IPlannerUnit* m_unit;
    uint32_t m_now = 0;
    std::unique_ptr<CFrame> m_staticPose;   // not saved
};
