// The body's state operations: copies between its four state vectors, trial and stage states of
// the integrators, display-time interpolation, poses from the animation, the kinematic root and the
// "BEGIN_BODY_STATE" block.
#include "animation/physics/CPhysBody.h"

#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/physics/CPhysJoint.h"
#include "animation/physics/CPhysPose.h"
#include "animation/physics/CPhysSystem.h"
#include "animation/physics/PhysVectorOps.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using physmath::Diff;
using physmath::Scaled;
using physmath::Sum;

namespace {

// The four vector keywords must stay consecutive and in this order: ReadState accepts the range
// from KW_STATE to KW_ARCHIVE_STATE and subtracts KW_STATE to index its list of vectors.
enum { KW_BEGIN_BODY_STATE = 1, KW_STATE, KW_OLD_STATE, KW_GOAL_STATE, KW_ARCHIVE_STATE, KW_END_BODY_STATE };

KeywordTable& BodyStateTable()
{
    static KeywordTable table{{KW_BEGIN_BODY_STATE, "BEGIN_BODY_STATE"}, {KW_STATE, "STATE"},
                              {KW_OLD_STATE, "OLD_STATE"}, {KW_GOAL_STATE, "GOAL_STATE"},
                              {KW_ARCHIVE_STATE, "ARCHIVE_STATE"}, {KW_END_BODY_STATE, "END_BODY_STATE"}};
    return table;
}

// Every present array of the source over the destination's whole count, and the time.
void CopyWhole(CPhysStateVector& to, const CPhysStateVector& from)
{
    // Vectors of different length are left as they are, with neither a partial copy nor an error.
    if (to.count == from.count)
        to.CopyValues(0, to.count, from, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Root motion

void CPhysRootMotion::Compute()
{
    // Set before the early returns, so that each outcome counts as computed until TrackPose clears
    // the flag.
    computed = true;
    if (Unset()) {
        delta.Set(0, 0, 0);
        dt = 1.0f;
        axis.Set(0, 0, 1);
        angle = 0.0f;
        return;
    }
    delta = Diff(transformB.r, transformA.r);
    dt = timeB - timeA;
    Matrix3 relative;
    // The turn that leads from A's orientation to B's. GetTransform multiplies a fraction of it
    // onto A.E, so the whole turn leads back to B.E.
    relative.MultiplyTransposed(transformB.E, transformA.E);
    Quaternion q;
    q.FromMatrix3(relative);
    const float n2 = q.x * q.x + q.y * q.y + q.z * q.z;
    // For a unit quaternion this is the squared sine of half the angle, so 0.001 stands for a turn
    // of about 3.6 degrees. Up to there the rotation is dropped and only the shift in position
    // remains.
    if (n2 <= 0.001f) {
        axis.Set(0, 0, 1);
        angle = 0.0f;
        return;
    }
    axis.Set(q.x, q.y, q.z);
    axis.Normalize();
    // Rounding can push w slightly past 1, where acos would return NaN.
    angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
}

SpatialVector CPhysRootMotion::GetVelocity()
{
    if (!computed)
        Compute();
    if (Unset())
        return SpatialVector(Vector3(0, 0, 0), Vector3(0, 0, 0));
    // The average velocity between the two poses, angular part first. A turn of 0.5 over a dt of
    // 20 gives an angular speed of 0.025.
    return SpatialVector(Scaled(axis, angle / dt), Scaled(delta, 1.0f / dt));
}

SpatialTransform CPhysRootMotion::GetTransform(float t)
{
    if (!computed)
        Compute();
    if (timeA < 0.0f)
        return SpatialTransform();
    if (Unset())
        return transformA;
    // The fraction is not limited to 0..1, so a time after timeB continues the motion. With times
    // 100 and 120, t = 110 gives 0.5 and t = 130 gives 1.5.
    const float f = (t - timeA) / dt;
    Matrix3 turn;
    turn.MakeRotation(axis, angle * f);
    SpatialTransform out;
    out.E.Multiply(turn, transformA.E);
    out.r = Sum(transformA.r, Scaled(delta, f));
    return out;
}

void CPhysBody::ApplyRootMotion()
{
    // The tracked motion applies only when the active part hangs from a bone other than the body's
    // root bone. Otherwise the active root stands still.
    if (m_kinematicRoot && m_activeRoot != &m_rootBone)
        m_activeRoot->SetMotion(m_rootMotion.GetTransform(state.T), m_rootMotion.GetVelocity());
    else
        m_activeRoot->ClearMotion();
}

// ---------------------------------------------------------------------------------------------
// Copies, trial states and interpolation

void CPhysBody::SaveOld()
{
    CopyWhole(oldState, state);
}

void CPhysBody::RestoreOld()
{
    CopyWhole(state, oldState);
    m_transformsValid = false;
}

void CPhysBody::Archive()
{
    CopyWhole(archiveState, state);
}

void CPhysBody::RestoreArchive()
{
    CopyWhole(state, archiveState);
    m_transformsValid = false;
}

void CPhysBody::NormalizeJoints(int begin, int end)
{
    for (int i = std::max(begin, 0); i < std::min(end, m_jointCount); ++i)
        m_joints[i]->Normalize();
}

void CPhysBody::SetTrialState(const float* dx, const float* dv, float dt, int n)
{
    // dx and dv are indexed like the whole state vector, not from the start of the active range,
    // so they must reach m_activeStateEnd. Shorter arrays leave the state unchanged.
    if (n < m_activeStateEnd || !state.X)
        return;
    for (int k = m_activeStateBegin; k < m_activeStateEnd; ++k) {
        state.X[k] = oldState.X[k] + dx[k];
        state.V[k] = oldState.V[k] + dv[k];
    }
    state.T = oldState.T + dt;
    if (m_groundClamp)
        ClampRootToGround();
    NormalizeJoints(m_activeJointBegin, m_activeJointEnd);
    m_transformsValid = false;
}

void CPhysBody::ApplyStageIncrement(const CPhysStateVector& stage, float dt)
{
    if (!state.X || stage.count != state.count)
        return;
    // Each call starts again from oldState, so the increments of successive stages do not add up.
    // The stage's V moves the positions and its A moves the velocities; an absent array leaves its
    // target alone.
    for (int k = m_activeStateBegin; k < m_activeStateEnd; ++k) {
        if (stage.V)
            state.X[k] = oldState.X[k] + dt * stage.V[k];
        if (stage.A)
            state.V[k] = oldState.V[k] + dt * stage.A[k];
    }
    state.T = oldState.T + dt;
    NormalizeJoints(m_activeJointBegin, m_activeJointEnd);
    m_transformsValid = false;
}

void CPhysBody::ZeroVelocities()
{
    if (!state.V)
        return;
    // Clears the whole vectors, not just the active range, and the accelerations with them.
    std::fill(state.V, state.V + state.count, 0.0f);
    std::fill(state.A, state.A + state.count, 0.0f);
}

void CPhysBody::VelocitiesFromDifference(float dt)
{
    // Dividing by such a short time would turn small differences into huge velocities, so the body
    // is taken to be at rest.
    if (std::fabs(dt) < 0.001f) {
        ZeroVelocities();
        return;
    }
    if (!state.V)
        return;
    // A value that went from 10 to 12 over dt = 4 gets the velocity 0.5. Values outside the active
    // range get zero.
    for (int k = 0; k < state.count; ++k)
        state.V[k] = k >= m_activeStateBegin && k < m_activeStateEnd ? (state.X[k] - oldState.X[k]) / dt : 0.0f;
    NormalizeJoints(0, m_jointCount);
    m_transformsValid = false;
}

void CPhysBody::Interpolate(float f, bool jointwise)
{
    if (!state.X)
        return;
    if (jointwise) {
        state.Interpolate(f, oldState, archiveState);
    } else {
        // Blending quaternions value by value does not keep their length, which is why the joints
        // are normalized below.
        for (int k = m_activeStateBegin; k < m_activeStateEnd; ++k) {
            state.X[k] = (1.0f - f) * oldState.X[k] + f * archiveState.X[k];
            state.V[k] = (1.0f - f) * oldState.V[k] + f * archiveState.V[k];
        }
    }
    state.T = (1.0f - f) * oldState.T + f * archiveState.T;
    NormalizeJoints(m_activeJointBegin, m_activeJointEnd);
    m_transformsValid = false;
}

void CPhysBody::SetTime(float t)
{
    // The archive is tested first, so equal or reversed times end there and the last branch has a
    // positive divisor. With old time 100 and archive time 140, t = 110 gives f = 0.25 and the
    // plain blend; t = 130 gives 0.75 and, being at least 25 past the old time, the jointwise
    // blend.
    if (t >= archiveState.T) {
        RestoreArchive();
    } else if (t <= oldState.T) {
        RestoreOld();
    } else {
        const float f = (t - oldState.T) / (archiveState.T - oldState.T);
        Interpolate(f, t - oldState.T >= 25.0f);
    }
    // The requested time is kept even when the state was held at one end of the interval.
    state.T = t;
}

// ---------------------------------------------------------------------------------------------
// Poses

void CPhysBody::SetRootPosition(const Vector3& position)
{
    if (!HasSixDofRoot())
        return;
    // The position lies at offsets 4 to 6 of the root joint's values; SetRootVelocity uses the
    // same offsets in V.
    const int o = m_joints[0]->stateOffset;
    state.X[o + 4] = position.x;
    state.X[o + 5] = position.y;
    state.X[o + 6] = position.z;
    m_transformsValid = false;
}

void CPhysBody::SetRootVelocity(const Vector3& velocity)
{
    if (!HasSixDofRoot())
        return;
    const int o = m_joints[0]->stateOffset;
    state.V[o + 4] = velocity.x;
    state.V[o + 5] = velocity.y;
    state.V[o + 6] = velocity.z;
}

void CPhysBody::SetJointRange(const CPhysPose& pose, int begin, int end)
{
    for (int i = std::max(begin, 0); i < std::min(end, m_jointCount); ++i) {
        // A joint the pose does not cover is reset instead of keeping its earlier rotation, so the
        // result does not depend on what was there before.
        if (pose.Contains(i))
            m_joints[i]->SetFromAnimRotation(pose.RotationOf(i));
        else
            m_joints[i]->Reset();
    }
}

void CPhysBody::SetPose(const CPhysPose& pose, int mode)
{
    // Bit 1 of mode covers the active joints and bit 2 those before and after them. The root
    // position goes with whichever bit covers joint 0. With active joints 3 up to but not
    // including 8 of 12, mode 2 sets the root position and joints 0 to 2 and 8 to 11.
    const int rootBit = m_activeJointBegin == 0 && m_activeJointEnd > 0 ? 1 : 2;
    if (mode & rootBit)
        SetRootPosition(pose.Contains(0) ? pose.PositionOf(0) : Vector3(0, 0, 0));
    if (mode & 2)
        SetJointRange(pose, 0, m_activeJointBegin);
    if (mode & 1)
        SetJointRange(pose, m_activeJointBegin, m_activeJointEnd);
    if (mode & 2)
        SetJointRange(pose, m_activeJointEnd, m_jointCount);
    state.T = pose.time;
    m_transformsValid = false;
}

void CPhysBody::SetPoseKeepTime(const CPhysPose& pose)
{
    const float t = state.T;
    SetPose(pose, 2);
    // SetPose has stamped the pose's time on the state, but the active joints were not touched and
    // still belong to the earlier time.
    state.T = t;
    UpdateWorldTransforms();
}

void CPhysBody::SetPreviousPose(const CPhysPose& pose)
{
    SetPose(pose, 3);
    ZeroVelocities();
    // Comes last, so that the old state holds the new pose at rest and a later difference starts
    // from it.
    SaveOld();
}

void CPhysBody::TrackPose(const CPhysPose& pose)
{
    if (!m_kinematicRoot)
        return;
    // The inactive joints carry the active root, so they are posed and the world transforms
    // updated before its transform is read as the new sample B. The former B has to move to A
    // before it is overwritten.
    SetPose(pose, 2);
    UpdateWorldTransforms();
    m_rootMotion.timeA = m_rootMotion.timeB;
    m_rootMotion.timeB = pose.time;
    m_rootMotion.transformA = m_rootMotion.transformB;
    m_rootMotion.transformB = m_activeRoot->worldTransform;
    m_rootMotion.computed = false;
}

void CPhysBody::BlendTowardPose(const CPhysPose& previous, const CPhysPose& target, float gain, float rate)
{
    if (!(rate > 0.0f) || !state.X)
        return;
    // Three weights blend the old, current and target states: l, middle and h. With rate 0.5, gain
    // 10 and 5 left until the target, h = 5 / 10 = 0.5, l = 0.5 * 5 / 10 = 0.25 and middle = 0.25.
    // A target time already reached gives h = 1, so the target is taken whole. The weights add up
    // to 1 as long as rate is at most 1, and gain must not be zero.
    const float d = target.time - state.T;
    float h = 1.0f, l = 0.0f;
    if (d > 0.0f) {
        h = rate * gain / (rate * gain + d);
        l = h * d / gain;
    }
    const float t = state.T;
    const int b = m_activeStateBegin, e = m_activeStateEnd;
    // SetPose writes into state, so the active values are copied out first. These copies are
    // indexed from the start of the active range.
    const std::vector<float> oldX(oldState.X + b, oldState.X + e), oldV(oldState.V + b, oldState.V + e);
    const std::vector<float> curX(state.X + b, state.X + e), curV(state.V + b, state.V + e);
    if (target.time - previous.time >= 0.001f) {
        // oldState is borrowed to hold the previous pose while the target's velocities are worked
        // out from the difference between the two poses. SaveOld overwrites it beyond the active
        // range, so its positions and velocities are kept in full and put back with its time.
        std::vector<float> keptX(oldState.X, oldState.X + oldState.count), keptV(oldState.V, oldState.V + oldState.count);
        const float keptT = oldState.T;
        SetPose(previous, 1);
        SaveOld();
        SetPose(target, 1);
        VelocitiesFromDifference(target.time - previous.time);
        std::copy(keptX.begin(), keptX.end(), oldState.X);
        std::copy(keptV.begin(), keptV.end(), oldState.V);
        oldState.T = keptT;
    } else {
        // Poses less than 0.001 apart in time give no usable difference, so the target counts as
        // standing still.
        SetPose(target, 1);
        ZeroVelocities();
    }
    // The target stays on the hemisphere of the current quaternions.
    for (int k : state.Quaternions()) {
        // curX covers only the active range, so a quaternion that is not wholly inside it is
        // skipped.
        if (k < b || k + 3 >= e)
            continue;
        float dot = 0.0f;
        for (int i = 0; i < 4; ++i)
            dot += state.X[k + i] * curX[size_t(k - b + i)];
        // A quaternion and its negative are the same rotation, yet blending them could cancel out.
        // Current (0, 0, 0, 1) and target (0, 0, 0, -1) have dot = -1; after the flip they agree
        // and the blend leaves the joint where it is.
        if (dot < 0.0f)
            for (int i = 0; i < 4; ++i)
                state.X[k + i] = -state.X[k + i];
    }
    const float middle = std::max(0.0f, 1.0f - h - l);
    for (int k = b; k < e; ++k) {
        const size_t i = size_t(k - b);
        state.X[k] = l * oldX[i] + middle * curX[i] + h * state.X[k];
        state.V[k] = l * oldV[i] + middle * curV[i] + h * state.V[k];
    }
    // Posing has overwritten the time. The body is only drawn toward the target and stays at its
    // own moment.
    state.T = t;
    NormalizeJoints(m_activeJointBegin, m_activeJointEnd);
    m_transformsValid = false;
}

void CPhysBody::ClampRootToGround()
{
    if (m_partialBody || !HasSixDofRoot() || !m_system)
        return;
    const int o = m_joints[0]->stateOffset;
    const Vector3 p(state.X[o + 4], state.X[o + 5], state.X[o + 6]);
    Vector3 c = p;
    // A true result means the position may stand. Otherwise c holds the corrected position, which
    // replaces the root's.
    if (m_system->CheckRootPosition(p, m_slotIndex, m_systemData, c))
        return;
    state.X[o + 4] = c.x;
    state.X[o + 5] = c.y;
    state.X[o + 6] = c.z;
    m_transformsValid = false;
    float* v = state.V + o + 4;
    if (m_system->GroundVelocityMode() == 0) {
        v[0] = v[1] = 0.0f;
        if (v[2] > 0.0f)
            v[2] = 0.0f;
        return;
    }
    Vector3 n = Diff(c, p);
    // A correction without length gives no direction along which to change the velocity.
    if (!(n.Normalize() > 0.0f))
        return;
    const float w = v[0] * n.x + v[1] * n.y + v[2] * n.z;
    if (w > 0.0f) {
        v[0] -= w * n.x;
        v[1] -= w * n.y;
        v[2] -= w * n.z;
    }
}

// ---------------------------------------------------------------------------------------------
// Between a body and its level-of-detail copy

void CPhysBody::CopyJointStates(const CPhysBody& walked, const CPhysBody& searched, bool intoWalked,
                                CPhysBody& destination, const CPhysBody& source)
{
    CPhysStateVector* to[3] = {&destination.oldState, &destination.state, &destination.archiveState};
    const CPhysStateVector* from[3] = {&source.oldState, &source.state, &source.archiveState};
    for (int v = 0; v < 3; ++v) {
        if (!to[v]->X || !from[v]->X)
            continue;
        // Both bodies are expected to list their shared joints in the same order, so each search
        // resumes after the last match. Walking indices 0, 2, 5 against 0, 1, 2, 3, 5 matches
        // positions 0, 2 and 4. A joint without a partner is skipped and does not move the search
        // on.
        int next = 0;
        for (int i = 0; i < walked.m_jointCount; ++i) {
            const CPhysJoint& w = *walked.m_joints[i];
            for (int j = next; j < searched.m_jointCount; ++j) {
                const CPhysJoint& s = *searched.m_joints[j];
                if (s.animJointIndex != w.animJointIndex)
                    continue;
                next = j + 1;
                const CPhysJoint& dst = intoWalked ? w : s;
                const CPhysJoint& src = intoWalked ? s : w;
                // Joints of different kinds hold different coordinates: they are left alone.
                if (dst.kind == src.kind)
                    to[v]->CopyValues(dst.stateOffset, dst.valueCount, *from[v], src.stateOffset);
                break;
            }
        }
        to[v]->T = from[v]->T;
    }
    destination.m_transformsValid = false;
}

void CPhysBody::CopyStatesFromSubset(const CPhysBody& other)
{
    // The smaller body's joints are walked and looked up in this one. CopyStatesFromSuperset walks
    // its own joints instead; in both cases the values flow into this body.
    CopyJointStates(other, *this, false, *this, other);
}

void CPhysBody::CopyStatesFromSuperset(const CPhysBody& other)
{
    CopyJointStates(*this, other, true, *this, other);
}

// ---------------------------------------------------------------------------------------------
// "BEGIN_BODY_STATE"

int CPhysBody::ReadState(Loader& loader)
{
    loader.SetKeywordTable(BodyStateTable());
    if (loader.ReadKeyword() != KW_BEGIN_BODY_STATE) {
        loader.PushBack();
        return -1;
    }
    // Everything is read aside first: joints point into STATE, so only values of this body's own
    // layout may be copied into the vectors, and only once the whole block has read.
    CPhysStateVector scratch[4];
    bool given[4] = {false, false, false, false};
    CPhysBodyStateVector* vectors[4] = {&state, &oldState, &goalState, &archiveState};
    for (;;) {
        const int kw = loader.ReadKeyword();
        if (kw == KW_END_BODY_STATE)
            break;
        if (kw < KW_STATE || kw > KW_ARCHIVE_STATE) {
            loader.PushBack();
            return -1;
        }
        const int v = kw - KW_STATE;
        CPhysStateVector& read = scratch[v];
        // A vector that appears twice is read afresh, so the last one counts.
        read.Free();
        if (read.Read(loader) != 0)
            return -1;
        const CPhysBodyStateVector& own = *vectors[v];
        if (read.count != own.count || (read.X != nullptr) != (own.X != nullptr) ||
            (read.V != nullptr) != (own.V != nullptr) || (read.A != nullptr) != (own.A != nullptr))
            return -1;
        given[v] = true;
        // Reading the vector may have left another keyword table in the loader.
        loader.SetKeywordTable(BodyStateTable());
    }
    // Vectors that the block did not mention keep their present values.
    for (int v = 0; v < 4; ++v)
        if (given[v])
            vectors[v]->CopyValues(0, vectors[v]->count, scratch[v], 0);
    m_transformsValid = false;
    return 0;
}

int CPhysBody::WriteState(MDSOutStream& writer) const
{
    // The order differs from the enum's, which does no harm because ReadState goes by keyword, not
    // by position.
    const struct { int keyword; const CPhysBodyStateVector* vector; } order[4] = {
        {KW_STATE, &state}, {KW_OLD_STATE, &oldState}, {KW_ARCHIVE_STATE, &archiveState}, {KW_GOAL_STATE, &goalState}};
    writer.SetKeywordTable(BodyStateTable());
    writer.WriteKeywordLine(KW_BEGIN_BODY_STATE);
    writer.IncIndent();
    for (const auto& entry : order) {
        writer.SetKeywordTable(BodyStateTable());
        writer.WriteKeywordLine(entry.keyword);
        writer.IncIndent();
        entry.vector->Write(writer);
        writer.DecIndent();
    }
    writer.DecIndent();
    writer.SetKeywordTable(BodyStateTable());
    writer.WriteKeywordLine(KW_END_BODY_STATE);
    return 0;
}
