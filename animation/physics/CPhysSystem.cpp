/*
 * Runs physics bodies through time. Each body sits in a slot with its own clock: tStart and tNow
 * bound the last accepted step, and h is the next step to try. A start call puts a body into a
 * pose and collapses that step; Advance then integrates to or past the asked time with an adaptive
 * Cash-Karp step and shows a blend inside the last step. Linked bodies share one group clock and
 * step, and are accepted or rejected together. The system deletes its slots, forces and groups,
 * while bodies are only attached and detached.
 */
#include "animation/physics/CPhysSystem.h"

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysBodyGroup.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/physics/CPhysForce.h"
#include "animation/physics/CPhysJoint.h"
#include "animation/physics/CashKarp.h"
#include "animation/physics/PhysVectorOps.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <memory>

using physmath::Rotated;

namespace {

constexpr int SCRATCH = phys::MAX_STATE_VALUES;
// Integrate also stops when less than this is left to its target, so a clamped step cannot fall
// below it.
constexpr float MIN_STEP = 0.001f;
constexpr float MAX_STEP = 50.0f;

// The integrator's scratch arrays, shared by all bodies: stage derivatives and increments.
struct Scratch
{
    float kq[6][SCRATCH];
    float kv[6][SCRATCH];
    float incQ[SCRATCH];
    float incV[SCRATCH];
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

enum { KW_BEGIN_PHYS_SYS_BODY_STATE = 1, KW_LAST_DT, KW_BEGIN_BODY_STATE, KW_END_PHYS_SYS_BODY_STATE };

KeywordTable& SystemStateTable()
{
    static KeywordTable table{{KW_BEGIN_PHYS_SYS_BODY_STATE, "BEGIN_PHYS_SYS_BODY_STATE"}, {KW_LAST_DT, "LAST_DT"},
                              {KW_BEGIN_BODY_STATE, "BEGIN_BODY_STATE"},
                              {KW_END_PHYS_SYS_BODY_STATE, "END_PHYS_SYS_BODY_STATE"}};
    return table;
}

KeywordTable& ForceTable()
{
    static KeywordTable table{{1, "BEGIN_HAMMER"}, {2, "BEGIN_IMPULSE"}};
    return table;
}

bool Finite(const float* values, int first, int end)
{
    for (int i = first; i < end; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Slots

float CPhysBodySlot::GetDriveLimit(float t) const
{
    // Ramps linearly: with a goal from 100 to 300, time 150 gives a quarter of the full limit.
    // Equal start and end would not reach the division, since one of the two tests then catches
    // the time.
    if (t >= goalEnd)
        return phys::DEFAULT_DRIVE_LIMIT;
    if (t <= goalStart)
        return 0.0f;
    return phys::DEFAULT_DRIVE_LIMIT * (t - goalStart) / goalDuration;
}

void CPhysBodySlot::AddForce(CPhysForce* force)
{
    // A null force lowers the flag, which stops SetForceTime from passing times on, and leaves the
    // list alone. A force is listed once, so RemoveForce needs to take out only one entry per
    // slot.
    if (!force) {
        body->RemoveFlags(CPhysBody::FLAG_FORCES);
        return;
    }
    if (FindForce(force) >= 0)
        return;
    forces.push_back(force);
    body->AddFlags(CPhysBody::FLAG_FORCES);
}

int CPhysBodySlot::FindForce(const CPhysForce* force) const
{
    for (size_t i = 0; i < forces.size(); ++i)
        if (forces[i] == force)
            return int(i);
    return -1;
}

// FindForce's -1 for a force that is not listed is ignored here. The flag drops with the last
// force.
void CPhysBodySlot::RemoveForceAt(int i)
{
    if (i < 0 || i >= int(forces.size()))
        return;
    forces.erase(forces.begin() + i);
    if (forces.empty())
        body->RemoveFlags(CPhysBody::FLAG_FORCES);
}

void CPhysBodySlot::SetForceTime(float t, float step)
{
    forceStep = step != 0.0f ? step : h;
    if (body->TestFlags(CPhysBody::FLAG_DRIVES))
        body->SetDriveLimit(GetDriveLimit(t));
    if (body->TestFlags(CPhysBody::FLAG_FORCES))
        for (CPhysForce* force : forces)
            force->SetTime(t);
}

// ---------------------------------------------------------------------------------------------
// Bodies

CPhysSystem::~CPhysSystem()
{
    // Bodies go first, because RemoveBody takes them out of their groups and so needs the groups
    // alive.
    for (int i = 0; i < m_bodies.Size(); ++i)
        if (m_bodies.Valid(i))
            RemoveBody(i);
    m_bodies.Clear();
    for (int i = 0; i < m_forces.Size(); ++i)
        delete m_forces.Remove(i);
    m_forces.Clear();
    for (int i = 0; i < m_groups.Size(); ++i)
        delete m_groups.Remove(i);
    m_groups.Clear();
}

int CPhysSystem::AddBody(CPhysBody* body)
{
    // A body belongs to one slot of one system.
    if (!body || body->System())
        return -1;
    const int index = m_bodies.NextIndex();
    auto* slot = new CPhysBodySlot(body, index);
    m_bodies.Add(slot);
    body->AttachToSystem(this, index);
    return index;
}

int CPhysSystem::RemoveBody(int index)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    // The group is left while the slot is still in m_bodies, where DetachFromGroup looks it up.
    // The body itself is not deleted, and a failure to leave is reported although the slot is
    // gone.
    const int result = DetachFromGroup(index);
    slot->body->AttachToSystem(nullptr, -1);
    m_bodies.Remove(index);
    delete slot;
    return result;
}

bool CPhysSystem::IsPositionUpdated(int index) const
{
    const CPhysBodySlot* slot = m_bodies.Get(index);
    return slot && slot->updatePosition;
}

void CPhysSystem::EnablePositionUpdate(int index)
{
    if (CPhysBodySlot* slot = m_bodies.Get(index)) {
        slot->updatePosition = true;
        slot->body->SetKinematicRoot(true);
    }
}

void CPhysSystem::DisablePositionUpdate(int index)
{
    if (CPhysBodySlot* slot = m_bodies.Get(index)) {
        slot->updatePosition = false;
        slot->body->SetKinematicRoot(false);
    }
}

const std::vector<CPhysForce*>* CPhysSystem::GetBodyForces(int index) const
{
    const CPhysBodySlot* slot = m_bodies.Get(index);
    return slot && !slot->forces.empty() ? &slot->forces : nullptr;
}

void CPhysSystem::CollideGroupMembers(int index)
{
    const CPhysBodySlot* slot = m_bodies.Get(index);
    if (slot && slot->group >= 0)
        if (CPhysBodyGroup* group = m_groups.Get(slot->group))
            group->CollideBody(*slot->body);
}

// ---------------------------------------------------------------------------------------------
// Contacts with the ground plane z = 0

bool CPhysSystem::ComputeContacts(int bodyIndex)
{
    CPhysBodySlot* slot = m_bodies.Get(bodyIndex);
    if (!slot)
        return false;
    CPhysBody& body = *slot->body;
    bool touched = false;
    // Does not stop at the first touching bone, since each contact adds its own force. Bones that
    // are off or in collision group 0 are passed over.
    for (int i = body.ActiveJointBegin(); i < body.ActiveJointEnd(); ++i)
        if (CPhysCapsuleBone* bone = body.GetBone(i))
            if (bone->isOn && bone->collisionGroup != 0 && ComputeBoneContact(body, *bone))
                touched = true;
    return touched;
}

bool CPhysSystem::ComputeBoneContact(CPhysBody&, CPhysBone& bone)
{
    if (bone.kind != phys::BONE_CAPSULE)
        return false;
    auto& capsule = static_cast<CPhysCapsuleBone&>(bone);
    const float k = capsule.collisionSpring.K(), c = capsule.collisionSpring.C();
    const struct { const Vector3& centre; const Vector3& velocity; const Vector3& lever; } ends[2] = {
        {capsule.worldLowerEnd, capsule.worldLowerEndVelocity, capsule.lowerEnd},
        {capsule.worldUpperEnd, capsule.worldUpperEndVelocity, capsule.upperEnd}};
    bool touched = false;
    for (const auto& end : ends) {
        // d is negative by the depth of the end's sphere below the plane: centre height 1.5 and
        // radius 2 give -0.5, and K = 10 pushes up with 5. The damping acts on x and y as well, so
        // it slows sliding.
        const float d = end.centre.z - capsule.radius;
        if (d >= 0.0f)
            continue;
        const Vector3 force(-c * end.velocity.x, -c * end.velocity.y, -k * d - c * end.velocity.z);
        // The lever is the end point in the bone's own frame, so the world force is turned by E
        // before the two are combined.
        capsule.AddForceAtLeverArm(Rotated(capsule.worldTransform.E, force), end.lever);
        touched = true;
    }
    return touched;
}

bool CPhysSystem::CheckRootPosition(const Vector3&, int, void*, Vector3&)
{
    return true;
}

bool CPhysSystem::IsBodyActive(int index) const
{
    const CPhysBodySlot* slot = m_bodies.Get(index);
    return slot && slot->running;
}

// ---------------------------------------------------------------------------------------------
// Starting and poses

namespace {

float RootSpeed(const CPhysBody& body)
{
    if (body.IsPartial() || !body.HasSixDofRoot())
        return 0.0f;
    // The six-DOF root holds seven values, four of rotation and then three of position, so 4 to 6
    // are the linear velocity. Other bodies report 0 and so do not count as too fast.
    const float* v = body.state.V + body.GetJoint(0)->stateOffset;
    return std::sqrt(v[4] * v[4] + v[5] * v[5] + v[6] * v[6]);
}

void Settle(CPhysBodySlot& slot, float time)
{
    // Makes the last step empty, so Advance refuses times before this one, and the saved states
    // match the new one. The step size starts over at 8.
    slot.tNow = slot.tStart = time;
    slot.body->Archive();
    slot.body->SaveOld();
    slot.h = 8.0f;
}

} // namespace

int CPhysSystem::StartFromPose(int index, const CPhysPose& pose)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    const bool wasRunning = slot->running;
    CPhysBody& body = *slot->body;
    if (pose.count > 0)
        body.SetFullPose(pose);
    slot->startPoseTime = pose.time;
    // Velocities are taken only from a previous pose at least 0.5 older than this one; poses at
    // 100 and 100.3 start the body at rest.
    if (!slot->hasPreviousPose || pose.time - slot->previousPoseTime < 0.5f)
        body.ZeroVelocities();
    else
        body.VelocitiesFromDifference(pose.time - slot->previousPoseTime);
    int result = wasRunning ? RESTARTED : DONE;
    // TOO_FAST is not a refusal: the body still starts, but at rest.
    if (RootSpeed(body) > 2.0f) {
        body.ZeroVelocities();
        result = TOO_FAST;
    }
    slot->latestTargetTime = slot->previousTargetTime = -1.0f;
    Settle(*slot, pose.time);
    if (slot->group >= 0) {
        slot->running = false;
        if (CPhysBodyGroup* group = m_groups.Get(slot->group))
            SyncWithGroup(*slot, *group);
    }
    slot->hasPreviousPose = false;
    slot->running = true;
    return result;
}

// The stored pose is the source for the first AdvanceBlended call. The old running flag is read
// first because StartAtRest sets it.
int CPhysSystem::StartWithBlendPose(int index, const CPhysPose& pose)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    const bool wasRunning = slot->running;
    slot->poses.StorePose(pose);
    StartAtRest(index, *slot, pose);
    slot->poses.blending = true;
    return wasRunning ? RESTARTED : DONE;
}

int CPhysSystem::StartWithRootPosition(int index, const CPhysPose& pose)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    const int result = slot->running ? RESTARTED : DONE;
    CPhysRootPosition record;
    if (pose.Contains(0)) {
        record.x = pose.PositionOf(0).x;
        record.y = pose.PositionOf(0).y;
    }
    record.time = pose.time;
    slot->poses.StoreRootPosition(record);
    StartAtRest(index, *slot, pose);
    slot->poses.rootPositionMode = true;
    return result;
}

// Leaves the group instead of syncing with it. Advance clamps to the asked time only on the path
// for single bodies, and the blend and root-position modes ask for that clamp.
void CPhysSystem::StartAtRest(int index, CPhysBodySlot& slot, const CPhysPose& pose)
{
    slot.body->SetFullPose(pose);
    slot.startPoseTime = pose.time;
    slot.body->ZeroVelocities();
    Settle(slot, pose.time);
    if (slot.group >= 0)
        DetachFromGroup(index);
    slot.running = true;
    slot.hasPreviousPose = false;
}

int CPhysSystem::RestartAt(int index, float time, bool zeroVelocities)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    // A running body is left as it is. A stopped one goes on from its present state with a new
    // time, and unlike a start from a pose it does not reset the step size to 8.
    if (slot->running)
        return DONE;
    slot->startPoseTime = time;
    slot->body->state.T = time;
    if (zeroVelocities)
        slot->body->ZeroVelocities();
    slot->tNow = slot->tStart = time;
    slot->latestTargetTime = slot->previousTargetTime = -1.0f;
    slot->body->Archive();
    slot->body->SaveOld();
    if (slot->group >= 0)
        if (CPhysBodyGroup* group = m_groups.Get(slot->group))
            SyncWithGroup(*slot, *group);
    slot->hasPreviousPose = false;
    slot->running = true;
    return DONE;
}

// Has to come before StartFromPose, which turns the difference of the two poses into velocities
// and then forgets this one.
int CPhysSystem::SetPreviousPose(int index, const CPhysPose& pose)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    slot->body->SetPreviousPose(pose);
    slot->previousPoseTime = pose.time;
    slot->hasPreviousPose = true;
    return slot->running ? PREVIOUS_WHILE_RUNNING : DONE;
}

int CPhysSystem::Stop(int index)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    slot->running = false;
    return DONE;
}

int CPhysSystem::SetTargetPose(int index, const CPhysPose& pose)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    slot->body->TrackPose(pose);
    // Only the last two times are kept. Advance uses them once both are 0 or later; StartFromPose
    // and RestartAt set them to -1.
    slot->previousTargetTime = slot->latestTargetTime;
    slot->latestTargetTime = pose.time;
    return DONE;
}

int CPhysSystem::SetGoal(int index, const CPhysPose& pose, float goalStart, float goalEnd, int firstJoint)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    if (firstJoint < 0 || firstJoint >= slot->body->BoneCount())
        return BAD_FIRST_JOINT;
    // Written negated so that NaN is refused too; goalDuration is therefore positive.
    if (!(goalStart < goalEnd))
        return BAD_GOAL_TIMES;
    slot->goalStart = goalStart;
    slot->goalEnd = goalEnd;
    slot->goalDuration = goalEnd - goalStart;
    CPhysBody& body = *slot->body;
    // Borrows the body's state: the goal pose is put in, stored as the drives' reference, and the
    // saved state is brought back. The limit starts at 0, and SetForceTime raises it as the goal's
    // time passes.
    body.SaveOld();
    body.SetFullPose(pose);
    body.ZeroVelocities();
    body.StoreDriveReference(firstJoint);
    body.RestoreOld();
    body.SetDriveLimit(0.0f);
    return DONE;
}

int CPhysSystem::SetBlendPose(int index, const CPhysPose& pose)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    slot->poses.blending = true;
    slot->poses.StorePose(pose);
    return DONE;
}

// With hasBlendPose off, AdvanceBlended uses the pose it is given as its source too.
int CPhysSystem::BeginBlendWithoutPose(int index)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    slot->poses.blending = true;
    slot->poses.hasBlendPose = false;
    return DONE;
}

int CPhysSystem::EndBlend(int index)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    slot->poses.blending = false;
    slot->poses.hasBlendPose = false;
    return DONE;
}

int CPhysSystem::ClearRootPosition(int index)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    slot->poses.rootPositionMode = false;
    slot->poses.hasRootPosition = false;
    return DONE;
}

// ---------------------------------------------------------------------------------------------
// Time

bool CPhysSystem::UpdateStep(float ratio, float& h)
{
    // The ratio is tolerance over error. Since the error grows with about the fifth power of h,
    // the fifth root gives the change of step: ratio 32 gives 0.95 x 2 = 1.9, ratio 0.5 about
    // 0.83. A failed step passes -1 and gets 0.1.
    float factor = 0.1f;
    if (ratio > 0.0f)
        factor = std::clamp(0.95f * std::pow(ratio, 0.2f), 0.1f, 5.0f);
    const float next = h * factor;
    // h stays unchanged when the next step would be too small. From 8, repeated failures try 0.8,
    // 0.08 and 0.008, and the fourth ends here.
    if (next < MIN_STEP)
        return false;
    h = std::min(next, MAX_STEP);
    return true;
}

float CPhysSystem::RecordRatios(const float* tolQ, const float* tolV, const float* eq, const float* ev, int first,
                                int end)
{
    limitingCoordinate = limitingVelocity = -1;
    // The starting value caps the ratio, and an error of 0 does not lower it, because neither
    // infinity nor NaN compares as smaller. Tolerance 0.01 and error 0.002 give 5; the worst
    // coordinate or velocity decides the step.
    float rq = 10000.0f, rv = 10000.0f;
    for (int i = first; i < end; ++i) {
        const float q = std::fabs(tolQ[i] / eq[i]);
        if (q < rq) {
            rq = q;
            limitingCoordinate = i;
        }
        const float v = std::fabs(tolV[i] / ev[i]);
        if (v < rv) {
            rv = v;
            limitingVelocity = i;
        }
    }
    limitedByCoordinates = rq < rv;
    limitedByVelocities = !limitedByCoordinates;
    return std::min(rq, rv);
}

// Returns the tolerance ratio, or -1 when the step cannot be used. It leaves the body in the trial
// state and does not move tNow; Integrate keeps or undoes the result.
float CPhysSystem::CashKarpStep(CPhysBodySlot& slot, float h)
{
    CPhysBody& body = *slot.body;
    const int first = body.ActiveStateBegin(), end = body.ActiveStateEnd();
    if (end > SCRATCH)
        return -1.0f;
    Scratch& s = TheScratch();
    const float t0 = slot.tStart;
    body.SaveOld();
    slot.SetForceTime(t0, 0.0f);
    body.EvaluateDerivatives(s.kq[0], s.kv[0], SCRATCH);
    // A derivative that is not finite fails the step as surely as the joints' own flag.
    if (m_stepFailed || !Finite(s.kq[0], first, end) || !Finite(s.kv[0], first, end))
        return -1.0f;
    PreStep(body);
    // Each stage uses only derivatives of earlier ones, and its increments are measured from the
    // start of the step, not from the stage before.
    for (int stage = 1; stage < 6; ++stage) {
        for (int i = first; i < end; ++i) {
            float q = 0.0f, v = 0.0f;
            for (int j = 0; j < stage; ++j) {
                q += cashkarp::A[stage][j] * s.kq[j][i];
                v += cashkarp::A[stage][j] * s.kv[j][i];
            }
            s.incQ[i] = h * q;
            s.incV[i] = h * v;
        }
        body.SetTrialState(s.incQ, s.incV, cashkarp::C[stage] * h, SCRATCH);
        slot.SetForceTime(t0 + cashkarp::C[stage] * h, 0.0f);
        body.EvaluateDerivatives(s.kq[stage], s.kv[stage], SCRATCH);
        if (m_stepFailed || !Finite(s.kq[stage], first, end) || !Finite(s.kv[stage], first, end))
            return -1.0f;
    }
    // Row 6 combines the six derivatives into the step itself, and E combines the same six into
    // its error estimate, so no further evaluation is needed.
    float eq[SCRATCH], ev[SCRATCH];
    for (int i = first; i < end; ++i) {
        float q = 0.0f, v = 0.0f, errQ = 0.0f, errV = 0.0f;
        for (int j = 0; j < 6; ++j) {
            q += cashkarp::A[6][j] * s.kq[j][i];
            v += cashkarp::A[6][j] * s.kv[j][i];
            errQ += cashkarp::E[j] * s.kq[j][i];
            errV += cashkarp::E[j] * s.kv[j][i];
        }
        s.incQ[i] = h * q;
        s.incV[i] = h * v;
        eq[i] = h * errQ;
        ev[i] = h * errV;
    }
    body.SetTrialState(s.incQ, s.incV, h, SCRATCH);
    if (!Finite(body.state.X, first, end) || !Finite(body.state.V, first, end))
        return -1.0f;
    return RecordRatios(body.PositionTolerances(), body.VelocityTolerances(), eq, ev, first, end);
}

// A clamped run shortens the last step to land on the target; otherwise the last step may pass it
// and Advance blends back. maxSteps counts rejected tries as well, and 0 means no limit.
int CPhysSystem::Integrate(CPhysBodySlot& slot, float target, bool clampToTarget, int maxSteps, int* stepsOut)
{
    int steps = 0;
    float h = slot.h;
    CPhysBody& body = *slot.body;
    while (target - slot.tNow >= MIN_STEP) {
        if (maxSteps > 0 && steps >= maxSteps)
            break;
        if (clampToTarget && target - slot.tNow < h)
            h = target - slot.tNow;
        body.Archive();
        m_stepFailed = false;
        slot.tStart = slot.tNow;
        m_currentStep = h;
        const float r = CashKarpStep(slot, h);
        // Accepts errors up to twice the tolerance; the next step then shrinks, since 0.5 gives a
        // factor of about 0.83. A rejected try leaves tNow alone.
        if (r >= 0.5f && !m_stepFailed) {
            slot.tNow += h;
            AfterBodyStep(body);
        } else {
            body.RestoreArchive();
            m_stepFailed = false;
        }
        ++steps;
        if (stepsOut)
            *stepsOut = steps;
        if (!UpdateStep(r, h))
            return STEP_TOO_SMALL;
    }
    if (stepsOut)
        *stepsOut = steps;
    slot.h = h;
    body.Archive();
    return DONE;
}

// Only a running body whose tNow lies before t is integrated; a time inside the last step just
// gives another blend of it. With a step limit the body may stop short of t, and reachedOut then
// tells the time reached.
int CPhysSystem::Advance(int index, float t, int maxSteps, int* stepsOut, float* reachedOut)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    if (stepsOut)
        *stepsOut = 0;
    if (reachedOut)
        *reachedOut = t;
    CPhysBody& body = *slot->body;
    const bool clamp = slot->poses.blending || slot->poses.rootPositionMode;
    if (slot->running && t > slot->tNow) {
        // The shown state is a blend inside the last step; integration goes on from the state
        // reached at tNow, not from that blend.
        body.SetTime(slot->tNow);
        // With position updates on, a previous target time inside the last step pulls the clock
        // back to it, and integration starts from the state there.
        if (slot->updatePosition && slot->latestTargetTime >= 0.0f && slot->previousTargetTime >= 0.0f &&
            slot->previousTargetTime >= slot->tStart && slot->previousTargetTime <= slot->tNow) {
            body.SetTime(slot->previousTargetTime);
            slot->tNow = slot->previousTargetTime;
        }
        CPhysBodyGroup* group = slot->group >= 0 ? m_groups.Get(slot->group) : nullptr;
        // The group path takes neither the clamp nor the step limit, and stepsOut stays 0.
        const int result = group ? IntegrateGroup(*group, t) : Integrate(*slot, t, clamp, maxSteps, stepsOut);
        if (result != DONE)
            return result;
        if (slot->autostopTime >= 0.0f && slot->tNow > slot->autostopTime && body.IsAtRest(REST_SQUARED_SPEED))
            slot->running = false;
    } else if (!slot->running && t > slot->tNow) {
        return STOPPED_BEFORE;
    }
    if (t < slot->tStart)
        return TOO_EARLY;
    float alpha = 1.0f;
    // From tStart 100 to tNow 108, time 102 gives 0.25. A step shorter than 0.001 shows its end,
    // which avoids dividing by 0.
    if (slot->tNow - slot->tStart >= 0.001f)
        alpha = (t - slot->tStart) / (slot->tNow - slot->tStart);
    if (alpha > 1.0f) {
        alpha = 1.0f;
        if (reachedOut && slot->running)
            *reachedOut = slot->tNow;
    }
    body.Interpolate(alpha, t - slot->tStart >= 25.0f);
    return DONE;
}

int CPhysSystem::AdvanceBlended(int index, float time, const CPhysPose& pose, const CPhysPose& otherPose, float weight)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return BAD_BODY;
    if (!slot->poses.blending)
        return NOT_BLENDING;
    if (time - slot->tNow < 0.001f)
        return TOO_EARLY;
    CPhysBody& body = *slot->body;
    if (body.IsPartial())
        body.SetPoseKeepTime(otherPose);
    // Kept from before Advance, which moves tNow; the blend needs the whole time covered.
    // Integrate can stop just short of its target, so the clock is then set to the asked time.
    const float before = slot->tNow;
    Advance(index, time);
    slot->tNow = time;
    // This can refer to the pose inside the slot, so StorePose may replace that pose only after
    // the blend has read it.
    const CPhysPose& source = slot->poses.hasBlendPose ? slot->poses.blendPose : pose;
    body.BlendTowardPose(source, pose, time - before, weight);
    slot->poses.StorePose(pose);
    body.Archive();
    return DONE;
}

// ---------------------------------------------------------------------------------------------
// Groups

int CPhysSystem::LinkBodies(int a, int b)
{
    CPhysBodySlot* sa = m_bodies.Get(a);
    CPhysBodySlot* sb = m_bodies.Get(b);
    if (!sa || !sb)
        return BAD_BODY;
    int pending = DONE;
    // a is the one that moves: with a in group 1 and b in group 2, a leaves 1, joins 2, and the
    // result is MOVED_GROUP. A failure to join is reported in place of that.
    if (sa->group >= 0) {
        if (sa->group == sb->group)
            return DONE;
        const int d = DetachFromGroup(a);
        pending = d != DONE ? d : MOVED_GROUP;
    }
    const int r = sb->group < 0 ? CreateGroup(a, b) : AttachToGroup(a, sb->group);
    return r != DONE ? r : pending;
}

int CPhysSystem::UnlinkBody(int index)
{
    if (!m_bodies.Valid(index))
        return BAD_BODY;
    return DetachFromGroup(index);
}

int CPhysSystem::CreateGroup(int a, int b)
{
    const int g = m_groups.Add(new CPhysBodyGroup(this));
    // b enters the empty group without a sync; a is then matched to the group that holds b.
    const int rb = AttachToGroup(b, g);
    const int ra = AttachToGroup(a, g);
    return rb != DONE ? rb : ra;
}

int CPhysSystem::AttachToGroup(int index, int g)
{
    CPhysBodyGroup* group = m_groups.Get(g);
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!group || !slot)
        return JOIN_FAILED;
    if (slot->group == g)
        return DONE;
    // The sync comes before AddMember, so that a group run forward to the body's time does not
    // carry the body along with it.
    if (!group->IsEmpty() && !SyncWithGroup(*slot, *group))
        return JOIN_FAILED;
    if (!group->AddMember(slot))
        return JOIN_FAILED;
    slot->group = g;
    return DONE;
}

int CPhysSystem::DetachFromGroup(int index)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot || slot->group < 0)
        return DONE;
    const int g = slot->group;
    slot->group = -1;
    CPhysBodyGroup* group = m_groups.Get(g);
    if (!group)
        return LEAVE_FAILED;
    bool ok = group->RemoveMember(slot);
    // A group of one is dissolved: the last member is freed and the empty group deleted.
    if (group->MemberCount() == 1) {
        CPhysBodySlot* last = group->Member(0).slot;
        last->group = -1;
        ok = group->RemoveMember(last) && ok;
    }
    if (group->IsEmpty())
        delete m_groups.Remove(g);
    return ok ? DONE : LEAVE_FAILED;
}

int CPhysSystem::IntegrateGroup(CPhysBodyGroup& group, float target)
{
    float t = group.currentTime, h = group.stepSize;
    if (t < target) {
        if (!group.AnyRunning()) {
            m_stepFailed = false;
            group.SetStartTime(t);
            group.SetCurrentTime(target);
            return DONE;
        }
        // Every member goes on from its state at the group's time, not from a blend shown inside
        // the last step.
        group.SetTimeAll(t);
        while (t < target) {
            m_stepFailed = false;
            group.ArchiveAll();
            group.SetStartTime(t);
            m_currentStep = h;
            const float r = group.Step(h);
            // A ratio below 0.5 takes the whole group back, whichever member caused it. The last
            // step is not shortened and may pass the target.
            if (r >= 0.5f && !m_stepFailed) {
                t += h;
                group.SetCurrentTime(t);   // the members are told after the step, at its end
                group.AfterStep();
            } else {
                group.RestoreAll();
                m_stepFailed = false;
            }
            if (!UpdateStep(r, h))
                return STEP_TOO_SMALL;
        }
    }
    group.SetStep(h);
    group.SetCurrentTime(t);
    group.ArchiveAll();
    return DONE;
}

// Brings body and group to one time. With a group step from 100 to 108, a body at 90 is run up to
// 100 and the group set back there; at 105 the members are set to 105; at 115 the group is first
// integrated to 115 or beyond.
bool CPhysSystem::SyncWithGroup(CPhysBodySlot& slot, CPhysBodyGroup& group)
{
    CPhysBody& body = *slot.body;
    // Negative times mark a body that has no time yet; it takes over the group's.
    if (slot.tStart < 0.0f || slot.tNow < 0.0f) {
        slot.tNow = group.currentTime;
        slot.tStart = group.stepStart;
        slot.h = group.stepSize;
    }
    if (slot.tNow < group.stepStart) {
        const float t = group.stepStart;
        const int r = Integrate(slot, t, false, 0, nullptr);
        slot.tNow = slot.tStart = t;
        body.SetTime(t);
        body.Archive();
        body.SaveOld();
        group.SetTimeAll(t);
        group.SaveOldAll();
        group.stepStart = t;
        return r == DONE;
    }
    if (slot.tNow > group.currentTime + 2.0f && IntegrateGroup(group, slot.tNow) != DONE)
        return false;
    group.SetTimeAll(slot.tNow);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Forces

int CPhysSystem::ApplyForce(Loader& loader)
{
    olk::CAssertReturnScope returning;
    loader.SetKeywordTable(ForceTable());
    const int kind = loader.ReadKeyword();
    const int index = m_forces.NextIndex();
    std::unique_ptr<CPhysForce> force;
    if (kind == 1)
        force = std::make_unique<CPhysHammer>(index);
    else if (kind == 2)
        force = std::make_unique<CPhysImpulse>(index);
    if (!force) {
        const char* token = loader.LastWord();
        OLK_REPORT("physics force: \"%s\" opens no force block\n", token ? token : "");
        return -1;
    }
    // The force's own Read gets to see the opening keyword again.
    loader.PushBack();
    if (force->Read(loader) != 0) {
        const char* token = loader.LastWord();
        OLK_REPORT("physics force %s: not valid at \"%s\"\n", kind == 1 ? "BEGIN_HAMMER" : "BEGIN_IMPULSE",
                   token ? token : "");
        return -1;
    }
    // Ownership passes from the pointer to m_forces here; on the failure returns above, the force
    // is freed.
    return m_forces.Add(force.release());
}

int CPhysSystem::AddImpulse(const Vector3& force, const Vector3& point, int boneIndex, float time0, float time1,
                            float duration)
{
    const int index = m_forces.NextIndex();
    // The third time is time1 plus the duration: 200 with a duration of 50 gives 250.
    auto* impulse = new CPhysImpulse(index, time0, time1, time1 + duration, boneIndex, force, point);
    return m_forces.Add(impulse);
}

int CPhysSystem::AttachForce(int forceIndex, int bodyIndex)
{
    CPhysBodySlot* slot = m_bodies.Get(bodyIndex);
    if (!slot)
        return BAD_BODY;
    CPhysForce* force = m_forces.Get(forceIndex);
    if (!force)
        return BAD_FORCE;
    slot->AddForce(force);
    return DONE;
}

void CPhysSystem::RemoveForce(int forceIndex)
{
    CPhysForce* force = m_forces.Get(forceIndex);
    if (!force)
        return;
    // Slots hold plain pointers, so the force is taken out of every slot before it is deleted.
    for (int i = 0; i < m_bodies.Size(); ++i)
        if (CPhysBodySlot* slot = m_bodies.Get(i))
            slot->RemoveForceAt(slot->FindForce(force));
    delete m_forces.Remove(forceIndex);
}

bool CPhysSystem::IsImpulse(int forceIndex) const
{
    const CPhysForce* force = m_forces.Get(forceIndex);
    return force && force->IsImpulse();
}

int CPhysSystem::WriteForce(int forceIndex, MDSOutStream& writer) const
{
    const CPhysForce* force = m_forces.Get(forceIndex);
    return force ? force->Write(writer) : -1;
}

// ---------------------------------------------------------------------------------------------
// Saved games

int CPhysSystem::WriteBodyStates(int index, MDSOutStream& writer) const
{
    const CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return -1;
    writer.SetKeywordTable(SystemStateTable());
    writer.WriteKeywordLine(KW_BEGIN_PHYS_SYS_BODY_STATE);
    writer.IncIndent();
    writer.WriteKeywordFloat(KW_LAST_DT, slot->h);
    const int result = slot->body->WriteState(writer);
    // The body's state may have been written with another keyword table, so this one is set again
    // for the closing line.
    writer.SetKeywordTable(SystemStateTable());
    writer.DecIndent();
    writer.WriteKeywordLine(KW_END_PHYS_SYS_BODY_STATE);
    return result;
}

int CPhysSystem::ReadBodyStates(int index, Loader& loader)
{
    CPhysBodySlot* slot = m_bodies.Get(index);
    if (!slot)
        return -1;
    olk::CAssertReturnScope returning;
    CPhysBody& body = *slot->body;
    // The whole block is read before anything is kept: a fault after the body's block must not
    // leave half a state behind, and a step size outside the integrator's range would stall it.
    CPhysStateVector kept[4];
    CPhysBodyStateVector* vectors[4] = {&body.state, &body.oldState, &body.archiveState, &body.goalState};
    for (int v = 0; v < 4; ++v)
        kept[v].Assign(*vectors[v]);
    // CopyValues writes back into the existing arrays, so it is used only where the count is
    // unchanged; ranges and quaternion lists are not touched.
    auto fail = [&](const char* reason) {
        for (int v = 0; v < 4; ++v)
            if (kept[v].count == vectors[v]->count)
                vectors[v]->CopyValues(0, kept[v].count, kept[v], 0);
        const char* token = loader.LastWord();
        OLK_REPORT("BEGIN_PHYS_SYS_BODY_STATE: %s at \"%s\"\n", reason, token ? token : "");
        return -1;
    };
    loader.SetKeywordTable(SystemStateTable());
    if (loader.ReadKeyword() != KW_BEGIN_PHYS_SYS_BODY_STATE) {
        loader.PushBack();
        return fail("no block");
    }
    // Held apart until the end keyword, so a later fault leaves the slot's step as it was. LAST_DT
    // may be missing, and then the step does not change.
    float h = slot->h;
    int result = 0;
    for (;;) {
        const int kw = loader.ReadKeyword();
        if (kw == KW_END_PHYS_SYS_BODY_STATE)
            break;
        if (kw == KW_LAST_DT) {
            h = loader.ReadFloat();
            if (!std::isfinite(h) || h < MIN_STEP || h > MAX_STEP)
                return fail("step size out of range");
        } else if (kw == KW_BEGIN_BODY_STATE) {
            // ReadState gets to see the opening keyword again and may install its own table, so
            // this one is put back after it.
            loader.PushBack();
            result = body.ReadState(loader);
            if (result != 0)
                return fail("body state not valid");
            loader.SetKeywordTable(SystemStateTable());
        } else {
            loader.PushBack();
            return fail("unknown token");
        }
    }
    slot->h = h;
    return result;
}
