#pragma once

// The tactical unit as its animation planners see it, and the planner that animates its body in a
// mission. CTactUnitPlannerSeam reads the unit's plan queue, footprint and map for the planners;
// CTactUnitAnimation owns that view and the tactical planner made for the soldier's animated body
// (the humanoid planner for a humanoid body, the non-humanoid planner for another) and hands
// the planner to the body or takes it back. Main thread only.

#include "game/unitanim/planners/PlannerUnit.h"

#include <cstdint>
#include <memory>

class CAnimPlanner;
class CPhysBody;
class CStratUnit;
class Matrix4;
class Vector3;
class CSceneObject;
class CTactUnit;

// The blob shadow's world place over its four support corners (a, its -y neighbour's centre, that
// one's +x neighbour, that one's +y neighbour): at the point (x, y) and the corners' height there
// (blended over 50-unit cells) raised by 10, tilted about x and then y onto the corners' plane,
// then the shadow's own local transform. False, out untouched, when a corner is invalid.
bool ComputeShadowMatrix(const Vector3 corners[4], float x, float y, const Matrix4& local, Matrix4& out);

// The physical body of the soldier's animation subject (its capsule bones under physics); null
// without a subject, a physics controller or a body.
const CPhysBody* PhysicalBodyOf(const CStratUnit* soldier);

// The aim effects, flashes and tracers of the unit's running attack leave the scene they were made
// in (those of a scene since made anew went with it).
void ClearFiringNodes(CTactUnit& unit);

class CTactUnitPlannerSeam : public IPlannerUnit
{
public:
    explicit CTactUnitPlannerSeam(CTactUnit& unit) : m_unit(unit) {}

    int GetPlanCount() const override;
    bool GetPlan(int index, SPlannerPlan& out) const override;
    int GetFirstPlanIndex() const override;
    int GetCurrentPlanIndex() const override;
    Vector3 GetShapeOffset(int planIndex) const override;
    Vector3 GetFootprintOffset(int shapeId, const SFieldId& field) const override;
    bool GetFieldPosition(const SFieldId& field, Vector3& out) const override;
    int GetLadderKind(const SFieldId& field) const override;
    bool IsStairs(const SFieldId& field) const override;
    bool IntersectScene(const Vector3& from, const Vector3& to, Vector3& hit) const override;
    // The mission's surface material along the probe; -1 without a mission or a surface.
    int GetSurfaceMaterial(const Vector3& point, const Vector3& direction, float length) const override;
    bool IsPlaced() const override;
    bool IsAlive() const override;
    bool IsNoticed() const override;
    bool GetAimPoint(int planIndex, Vector3& out) const override;
    bool GetEquip(int planIndex, SPlannerEquip& out) const override;
    int GetActiveHandUsage() const override;
    int GetActiveHandKind() const override;
    void FireHandItems(uint32_t start, uint32_t duration) override;
    // The unit's footstep on the material the planner found under the foot.
    void PlayStepSound(int material, int movementKind) override;
    void SuspendShadow() override;
    void ResumeShadow() override;

private:
    CTactUnit& m_unit;
};

class CTactUnitAnimation
{
public:
    // The planner for the soldier's body, when it has one the tactical planners animate.
    explicit CTactUnitAnimation(CTactUnit& unit);
    ~CTactUnitAnimation();
    CTactUnitAnimation(const CTactUnitAnimation&) = delete;
    CTactUnitAnimation& operator=(const CTactUnitAnimation&) = delete;

    CAnimPlanner* GetPlanner() const { return m_planner.get(); }
    // The body takes the tactical planner (Activate plants the feet of the current plan) or, when
    // it has it, gives it up again.
    void Apply();
    void Release();
    // A planner read from a save takes the place of the body's (given back first); one read before
    // the body was shown gets the body's subject when it is.
    void AdoptPlanner(std::unique_ptr<CAnimPlanner> planner);
    // The tactical clock's planning step for the body (its planner reads the current plan); the
    // body's own update (CStratUnit's) emits the planned steps and poses.
    void Plan(uint32_t now);

    // The soldier's body in the scene: the soldier makes its animation subject (when its sub-race
    // names a skeleton type), the planner of the subject's kind is made and handed to it, and the
    // soldier's models are built at the scene's root, bound to the subject's skeleton. The soldier
    // forgets the nodes it had in another scene (that scene keeps and deletes them). False, and
    // nothing in the scene, when the soldier has no animated model.
    bool ShowBody(CSceneObject* scene);
    bool HasBody() const { return m_scene != nullptr; }
    // The frame: a new tick is planned, then the subject advances to the time and the models follow.
    void UpdateBody(int32_t tick, uint32_t now);
    // The models leave the scene they were built into and the planner is given back.
    void HideBody();

private:
    CTactUnit& m_unit;
    CTactUnitPlannerSeam m_seam;
    std::unique_ptr<CAnimPlanner> m_planner;
    void MakePlanner();

    CSceneObject* m_scene = nullptr;   // where the body stands; not owned
    bool m_refused = false;            // the soldier has no body to show: not tried again
    int32_t m_plannedTick = -1;
};
