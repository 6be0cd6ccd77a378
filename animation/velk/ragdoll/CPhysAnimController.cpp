/*
 * Carries a subject's animation state into the physics system and the simulated body back into an
 * animation frame. The controller owns a full body and, at lower levels, a reduced one made from
 * it; each has its own maps between physics and animation bones. States go in through
 * BuildBodyState, StepTo or BlendStep advances the simulation, and ReadPoseFromBody writes the
 * bone rotations back with the inverse chain of products. The handles decide what may run: with a
 * handle of -1 the stepping and pose methods return early.
 */
#include "animation/velk/ragdoll/CPhysAnimController.h"

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/physics/CPhysJoint.h"
#include "animation/physics/CPhysPose.h"
#include "animation/physics/CPhysSystem.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/ragdoll/CPhysRequest.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/subject/CSubject.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <algorithm>
#include <cmath>

namespace {

// A body far behind the clock (a long pause, a save from long ago) catches up over several frames
// instead of integrating all of it at once.
constexpr int MAX_STEPS_PER_FRAME = 500;

// The conjugate equals the inverse for unit quaternions, so callers must pass rotations of length
// one.
Quaternion Inverse(const Quaternion& q)
{
    return Quaternion(-q.x, -q.y, -q.z, q.w);
}

Quaternion Product(const Quaternion& a, const Quaternion& b)   // a (x) b as Quaternion::Multiply has it
{
    Quaternion r = a;
    r.Multiply(b);
    return r;
}

// The rotation of a physics bone in the world, in the animation library's convention: the bone's
// transform maps world vectors into the bone (E), so the bone's own rotation is its transpose.
Quaternion WorldRotation(const CPhysBone& bone)
{
    const Matrix3& e = bone.worldTransform.E;
    double r[9];
    // Swapping the indices transposes the matrix: row 0, column 1 is read from e.m[1] and lands in
    // r[3].
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r[3 * column + row] = e.m[3 * row + column];
    return MatrixToQuaternion(r);
}

// A bone without a parent joint gets the identity, which leaves the products it enters unchanged.
Quaternion RestRotation(const CPhysBone& bone)
{
    return bone.parentJoint ? bone.parentJoint->animJointRotation : Quaternion(0, 0, 0, 1);
}

Vector3 Sub(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vector3 Add(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Vector3 Scaled(const Vector3& a, float s)
{
    return Vector3(a.x * s, a.y * s, a.z * s);
}

float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The closest points of the segments p + s d1 and q + t d2, both parameters clamped to [0, 1].
void ClosestPoints(const Vector3& p, const Vector3& d1, const Vector3& q, const Vector3& d2, float& s, float& t)
{
    const Vector3 r = Sub(p, q);
    const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    // Segments shorter than about 1e-6 count as points, because their squared length would
    // otherwise be a divisor near zero.
    if (a <= 1e-12f && e <= 1e-12f) {
        s = t = 0.0f;
        return;
    }
    if (a <= 1e-12f) {
        s = 0.0f;
        t = std::clamp(f / e, 0.0f, 1.0f);
        return;
    }
    const float c = Dot(d1, r);
    if (e <= 1e-12f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
        return;
    }
    const float b = Dot(d1, d2);
    const float denominator = a * e - b * b;
    // For parallel segments the denominator vanishes; s = 0 is as good a start as any other, and t
    // follows from it.
    s = denominator > 1e-12f ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
    t = (b * s + f) / e;
    // Clamping t moves the point on the second segment, so s has to be solved again for that fixed
    // end. With p = (0,0,0), d1 = (10,0,0), q = (4,3,0) and d2 = (2,2,0), s first comes out as 0.1
    // and t as -1.5; t becomes 0 and s becomes 0.4, the point straight below q.
    if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
    } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
    }
}

} // namespace

// The skeleton type must have a physics body, since its pointer is dereferenced here. The pose has
// to be set before RegisterBody, which sizes the maps by its bone count.
CPhysAnimController::CPhysAnimController(CSubject* subject, CPhysSystem* physics)
    : m_subject(subject), m_physics(physics), m_pose(subject->GetPose())
{
    const CSkeletonType* type = subject->GetSkeletonType();
    m_main = new CPhysBody(*type->GetPhysBody(), subject->GetScale());
    RegisterBody();
}

// The bodies leave the physics system before they are deleted, so that it is not left holding
// pointers to freed memory.
CPhysAnimController::~CPhysAnimController()
{
    RemoveBodyStates();
    delete m_sub;
    delete m_main;
}

// Fills the lookup tables for one body, with -1 for no partner. Several physics bones may name the
// same animation bone; the first one wins the way back. If bones 2 and 5 both name animation bone
// 7, physToAnim gives 7 for both, but animToPhys[7] stays 2.
void CPhysAnimController::BuildMaps(const CPhysBody& body, Maps& maps) const
{
    const int bones = body.BoneCount();
    maps.physToAnim.assign(size_t(bones), -1);
    maps.animToPhys.assign(size_t(m_pose->GetBoneCount()), -1);
    maps.parentOf.assign(size_t(bones), -1);
    for (int i = 0; i < bones; ++i) {
        const CPhysCapsuleBone* bone = body.GetBone(i);
        const int anim = bone->GetAnimJointIndex();
        if (anim >= 0 && anim < m_pose->GetBoneCount()) {
            maps.physToAnim[size_t(i)] = anim;
            if (maps.animToPhys[size_t(anim)] < 0)
                maps.animToPhys[size_t(anim)] = i;
        }
        // The parent is stored as an index within this same body, so a map built for one body must
        // not be used with the other.
        if (bone->parentJoint && bone->parentJoint->parentBone)
            maps.parentOf[size_t(i)] = body.FindBone(bone->parentJoint->parentBone);
    }
}

void CPhysAnimController::RegisterBody()
{
    BuildMaps(*m_main, m_mainMaps);
    m_mainHandle = m_physics->AddBody(m_main);
    // Any negative result is stored as -1, and the level is left alone because there is no
    // registered body to set it on.
    if (m_mainHandle < 0) {
        m_mainHandle = -1;
        return;
    }
    // The maximum must be known before SetLevel, as UpdateSubBody compares the level with it.
    m_maxLevel = m_main->GetMaxJointLod();
    SetLevel(6);
}

// An unchanged level returns at once, which keeps a running reduced body from being thrown away
// and rebuilt. Otherwise the switch decides between a separate reduced body and a level set on the
// full one.
void CPhysAnimController::SetLevel(int level)
{
    if (level == m_level)
        return;
    m_level = level;
    if (g_animSwitches.subBodies)
        UpdateSubBody();
    else
        m_main->SetLod(level);
}

// Discards the old reduced body first, unregistering it before the delete. With a maximum level of
// 4, level 2 builds a new one, while level 4 or a negative level leaves just the full body.
void CPhysAnimController::UpdateSubBody()
{
    if (m_subHandle >= 0)
        m_physics->RemoveBody(m_subHandle);
    m_subHandle = -1;
    delete m_sub;
    m_sub = nullptr;
    if (m_level >= m_maxLevel || m_level < 0)
        return;
    m_sub = new CPhysBody(m_level, *m_main);
    m_subHandle = m_physics->AddBody(m_sub);
    // A refused body is dropped again, so that m_sub and m_subHandle are either both set or both
    // empty; other methods test only one of the two.
    if (m_subHandle < 0) {
        delete m_sub;
        m_sub = nullptr;
        m_subHandle = -1;
        return;
    }
    BuildMaps(*m_sub, m_subMaps);
}

void CPhysAnimController::Deactivate()
{
    if (m_mainHandle >= 0)
        m_physics->Stop(m_mainHandle);
    if (m_subHandle >= 0)
        m_physics->Stop(m_subHandle);
}

bool CPhysAnimController::IsBodyActive() const
{
    const int handle = GetCurrentHandle();
    const CPhysBodySlot* slot = handle >= 0 ? m_physics->Slot(handle) : nullptr;
    return slot && slot->running;
}

// Unregisters the bodies but keeps the objects, which the destructor deletes. Resetting the
// handles makes a second call do nothing.
void CPhysAnimController::RemoveBodyStates()
{
    if (m_subHandle >= 0)
        m_physics->RemoveBody(m_subHandle);
    if (m_mainHandle >= 0)
        m_physics->RemoveBody(m_mainHandle);
    m_subHandle = m_mainHandle = -1;
}

void CPhysAnimController::SetScale(float scale)
{
    m_main->SetScale(scale);
    if (m_sub)
        m_sub->SetScale(scale);
}

void CPhysAnimController::Configure(const CPhysRequest& r)
{
    CPhysBody& body = *GetCurrentBody();
    const int handle = GetCurrentHandle();
    if (handle < 0)
        return;
    body.SetFlags(static_cast<unsigned>(r.applicableForces));
    // Without a reduced body the force is attached to the full one whatever its kind. With one, an
    // impulse is not attached at all and other forces go to the reduced body.
    if (r.externalForce >= 0) {
        if (!m_sub)
            m_physics->AttachForce(r.externalForce, m_mainHandle);
        else if (!m_physics->IsImpulse(r.externalForce))
            m_physics->AttachForce(r.externalForce, m_subHandle);
    }
    if (r.stayOnPlatform)
        body.EnableGroundClamp();
    else
        body.DisableGroundClamp();
    // A stop time of -1 stands for no automatic stop, used when the request does not ask for it or
    // gives no time.
    if (CPhysBodySlot* slot = m_physics->Slot(handle))
        slot->autostopTime = r.autostop && r.autostopTime != NO_TIME ? static_cast<float>(r.autostopTime) : -1.0f;
    // Every joint is freed first, so that a lock left by an earlier request does not outlast it.
    for (int i = 0; i < body.JointCount(); ++i)
        body.GetJoint(i)->locked = false;
    if (r.lockBodyPosition) {
        body.PinRoot();
        body.SetActiveSubtree(0);
    } else {
        body.UnpinRoot();
        const Maps& maps = CurrentMaps();
        const int joint = r.subBodyFirstAnimJoint;
        // Joint 0, a negative joint or one beyond the map selects bone 0. A joint inside the map
        // without a physics bone yields -1, which the max below also lifts to 0.
        const int first = joint > 0 && joint < int(maps.animToPhys.size()) ? maps.animToPhys[size_t(joint)] : 0;
        body.SetActiveSubtree(std::max(first, 0));
    }
    if (r.fixAllButFirstJoint)
        body.LockSubtreeJoints();
    if (r.updateBodyPosition)
        m_physics->EnablePositionUpdate(handle);
    else
        m_physics->DisablePositionUpdate(handle);
    if (const CPhysAnimStateInfo* goal = r.GetGoal())
        StartGoalInterpolation(*goal, r.start, r.end, 0);
    if (!r.hasBlend)
        m_physics->EndBlend(handle);
    m_physics->ClearRootPosition(handle);
}

// Builds each bone's world rotation from the inverse rest rotation, the animated rotation and
// ofQuat, then makes it relative to the parent. For turns about one axis the angles add: rest 10,
// animated 40 and ofQuat 90 degrees give 120, and under a parent at 100 the pose holds 20. Bones
// the frame does not cover are treated as if animated by the identity.
void CPhysAnimController::BuildBodyState(const CPhysAnimStateInfo& s, CPhysPose& pose) const
{
    const CPhysBody& body = *GetCurrentBody();
    const Maps& maps = CurrentMaps();
    const int bones = body.BoneCount();
    pose.Allocate(0, bones);
    pose.time = static_cast<float>(s.time);
    if (bones > 0)
        pose.positions[0] = s.pos.ofVec;
    std::vector<Quaternion> world(size_t(bones), Quaternion(0, 0, 0, 1));
    for (int i = 0; i < bones; ++i) {
        const int a = maps.physToAnim[size_t(i)];
        const int k = a >= 0 && s.frame.GetJointCount() > 0 ? s.frame.FindJoint(a) : -1;
        const Quaternion animated = k >= 0 ? s.frame.Joint(k).rotation : Quaternion(0, 0, 0, 1);
        world[size_t(i)] = Product(Product(Inverse(RestRotation(*body.GetBone(i))), animated), s.pos.ofQuat);
    }
    // This needs a second pass because a parent's world rotation must exist before a child is
    // divided by it; the pass reads only the finished list.
    for (int i = bones - 1; i >= 0; --i) {
        const int parent = maps.parentOf[size_t(i)];
        const Quaternion parentWorld = parent >= 0 ? world[size_t(parent)] : Quaternion(0, 0, 0, 1);
        pose.rotations[size_t(i)] = Product(world[size_t(i)], Inverse(parentWorld));
    }
}

// Undoes BuildBodyState: a world turn of 120 degrees with rest 10 and a foQuat of -90 gives back
// the animated 40. Animation bones without a physics bone keep the rotation the frame already had.
void CPhysAnimController::ReadPoseFromBody(const CPhysAnimPosInfo& p, CFrame& frame)
{
    CPhysBody& body = *GetCurrentBody();
    const Maps& maps = CurrentMaps();
    // The world transforms must be brought up to date first, since the root position and all
    // rotations below are read from them.
    body.UpdateWorldTransforms();
    // A pinned root is not moved by the physics, so the frame keeps its own translation and
    // heading.
    if (!body.IsRootPinned() && body.BoneCount() > 0) {
        const Vector3 root = Sub(body.GetBone(0)->worldTransform.r, body.GetJoint(0)->treeTransform.r);
        // The frame stores its root unscaled: at scale 2 a result of (20,0,0) is written as
        // (10,0,0). A scale of 0 is taken as 1 to avoid the division.
        const float inv = p.scale != 0.0f ? 1.0f / p.scale : 1.0f;
        frame.rootTranslation = Scaled(p.Apply(Add(p.soVec, root)), inv);
        frame.heading = p.frameRot;
    }
    // A frame too small for the skeleton is filled from the pose first, so that the loop finds
    // joints to write into.
    if (frame.GetCapacity() < m_pose->GetBoneCount()) {
        frame.SetFromPose(*m_pose, false);
    }
    for (int i = 0; i < body.BoneCount(); ++i) {
        const int a = maps.physToAnim[size_t(i)];
        if (a < 0)
            continue;
        const int k = frame.GetJointCount() > 0 ? frame.FindJoint(a) : -1;
        if (k < 0)
            continue;
        const CPhysBone& bone = *body.GetBone(i);
        Quaternion q = WorldRotation(bone);
        q.PreMultiply(RestRotation(bone));
        q.Multiply(p.foQuat);
        frame.Joint(k).rotation = q;
    }
}

// Converts the state once and hands it to the slot chosen by which: 0 previous, 1 start, 2 blend,
// anything else target.
void CPhysAnimController::ApplyPose(const CPhysAnimStateInfo& state, int which)
{
    const int handle = GetCurrentHandle();
    if (handle < 0)
        return;
    CPhysPose pose;
    BuildBodyState(state, pose);
    switch (which) {
    case 0: m_physics->SetPreviousPose(handle, pose); break;
    case 1: m_physics->StartFromPose(handle, pose); break;
    case 2: m_physics->SetBlendPose(handle, pose); break;
    default: m_physics->SetTargetPose(handle, pose); break;
    }
}

void CPhysAnimController::SetStartStateFromAnim(const CPhysAnimStateInfo& state) { ApplyPose(state, 0); }
void CPhysAnimController::SetCurrentStateFromAnim(const CPhysAnimStateInfo& state)
{
    // An explicitly given start state overrides a loaded one, so the next ResetTime restarts at
    // its time instead of resuming.
    m_resumeLoaded = false;
    ApplyPose(state, 1);
}
// This ends in the blend pose; a goal with a start and end time goes through
// StartGoalInterpolation.
void CPhysAnimController::SetGoalStateFromAnim(const CPhysAnimStateInfo& state) { ApplyPose(state, 2); }
void CPhysAnimController::PushStateFromAnim(const CPhysAnimStateInfo& state) { ApplyPose(state, 3); }

void CPhysAnimController::StartGoalInterpolation(const CPhysAnimStateInfo& state, uint32_t t0, uint32_t t1, int joint)
{
    if (m_mainHandle < 0)
        return;
    CPhysPose pose;
    BuildBodyState(state, pose);
    m_physics->SetGoal(m_mainHandle, pose, static_cast<float>(t0), static_cast<float>(t1), joint);
}

void CPhysAnimController::ApplyBlast(const CPhysRequest& request)
{
    if (request.blastOn)
        GetCurrentBody()->SetRootVelocity(request.newVelocity);
}

void CPhysAnimController::ResetTime(uint32_t t, bool zeroVelocities)
{
    const int handle = GetCurrentHandle();
    if (handle < 0)
        return;
    CPhysBodySlot* slot = m_physics->Slot(handle);
    // Only the full body's state is ever loaded, so resuming is limited to its handle. The flag
    // serves once; the next call restarts normally.
    if (m_resumeLoaded && handle == m_mainHandle && slot) {
        // A body state was just read: the integration goes on where the saved one had got to, its
        // last step and the state it shows included, instead of restarting from the shown state.
        m_resumeLoaded = false;
        slot->running = true;
        // The argument t is ignored here: with oldState.T at 980 and archiveState.T at 1000, the
        // slot continues from exactly those two times.
        slot->tStart = m_main->oldState.T;
        slot->tNow = m_main->archiveState.T;
        return;
    }
    m_physics->RestartAt(handle, static_cast<float>(t), zeroVelocities);
}

int CPhysAnimController::StepTo(CFrame& frame, uint32_t t, const CPhysAnimPosInfo& pos)
{
    const int handle = GetCurrentHandle();
    if (handle < 0)
        return CPhysSystem::BAD_BODY;
    // A body that already shows t is not stepped again: showing it anew from the integration's
    // states would only add rounding to what a loaded body state holds.
    const CPhysBodySlot* slot = m_physics->Slot(handle);
    // A body already at t reports DONE, so the frame is still written from it below.
    const bool shown = slot && slot->running && GetCurrentBody()->state.T == static_cast<float>(t);
    const int result =
        shown ? CPhysSystem::DONE : m_physics->Advance(handle, static_cast<float>(t), MAX_STEPS_PER_FRAME);
    // The full body follows the reduced one, because GetBonePosition reads its bones from the full
    // body.
    if (m_sub)
        m_main->CopyStatesFromSubset(*m_sub);
    // With any other result the frame keeps what it held before the call.
    if (result == CPhysSystem::DONE || result == CPhysSystem::STOPPED_BEFORE)
        ReadPoseFromBody(pos, frame);
    return result;
}

// The sample is both input and output: its state is turned into a pose before the result
// overwrites its frame, and a failed advance leaves it untouched. While a reduced body exists
// nothing is blended or advanced; its present pose is read back and 0 returned.
int CPhysAnimController::BlendStep(float weight, const CPhysAnimStateInfo& target, CPhysAnimStateInfo& sample)
{
    if (m_sub) {
        ReadPoseFromBody(sample.pos, sample.frame);
        return 0;
    }
    CPhysPose targetPose, samplePose;
    BuildBodyState(target, targetPose);
    BuildBodyState(sample, samplePose);
    const int result = m_physics->AdvanceBlended(m_mainHandle, static_cast<float>(sample.time), targetPose,
                                                 samplePose, weight);
    if (result != 0)
        return result;
    ReadPoseFromBody(sample.pos, sample.frame);
    return 0;
}

int CPhysAnimController::ReadBodyState(Loader* loader)
{
    const int result = m_mainHandle >= 0 ? m_physics->ReadBodyStates(m_mainHandle, *loader) : -1;
    // A failed read also clears the flag, so an earlier successful one cannot trigger a resume.
    m_resumeLoaded = result == 0;
    return result;
}

int CPhysAnimController::WriteBodyState(MDSOutStream* out) const
{
    return m_mainHandle >= 0 ? m_physics->WriteBodyStates(m_mainHandle, *out) : -1;
}

// This lookup and AnimToPhysBone use the full body's maps even while a reduced body exists, so
// their physics indices are valid for m_main alone. An index out of range gives -1.
int CPhysAnimController::PhysBoneToAnim(int bone) const
{
    const Maps& maps = m_mainMaps;
    return bone >= 0 && bone < int(maps.physToAnim.size()) ? maps.physToAnim[size_t(bone)] : -1;
}

int CPhysAnimController::AnimToPhysBone(int bone) const
{
    const Maps& maps = m_mainMaps;
    return bone >= 0 && bone < int(maps.animToPhys.size()) ? maps.animToPhys[size_t(bone)] : -1;
}

int CPhysAnimController::FirstMappedAnimBone() const
{
    for (size_t i = 0; i < m_mainMaps.animToPhys.size(); ++i)
        if (m_mainMaps.animToPhys[i] >= 0)
            return int(i);
    return -1;
}

// Climbs skip parents, then returns the first bone from there upwards that has a physics bone.
// With the chain 9, 8, 5 and only 5 mapped, bone 9 and skip 1 start at 8 and return 5. Running
// past the root falls back to the animation bone of physics bone 0; a bad argument gives -1.
int CPhysAnimController::FindPhysicalAncestor(int bone, int skip) const
{
    if (bone < 0 || bone >= m_pose->GetBoneCount() || skip < 0)
        return -1;
    CAnimBone* b = m_pose->GetBone(bone);
    for (int i = 0; i < skip && b; ++i)
        b = b->GetParent();
    const std::vector<CAnimBone*>& bones = m_pose->GetBones();
    for (; b; b = b->GetParent()) {
        const int index = int(std::find(bones.begin(), bones.end(), b) - bones.begin());
        if (AnimToPhysBone(index) >= 0)
            return index;
    }
    return PhysBoneToAnim(0);
}

// Places the capsule by the animation pose rather than the simulated body, so the pose's world
// matrices must be current. On false the outputs are not written.
bool CPhysAnimController::GetBoneCapsule(int bone, Vector3& a, Vector3& b, float& radius) const
{
    const int i = AnimToPhysBone(bone);
    if (i < 0 || bone >= m_pose->GetBoneCount())
        return false;
    const CPhysCapsuleBone& capsule = *m_main->GetBone(i);
    // The pose bone's world rotation with the physics bone's rest rotation turns the capsule's ends.
    const Matrix4& world = m_pose->GetBone(bone)->worldMatrix;
    Matrix4 rest;
    QuaternionToMatrix(RestRotation(capsule), rest);
    Matrix4 turn = world;
    turn.PreMultiply(rest);
    // The matrix only turns the two ends, so the bone's position is taken out here and added
    // afterwards.
    const Vector3 origin(world.m[12], world.m[13], world.m[14]);
    Vector3 lower = capsule.lowerEnd, upper = capsule.upperEnd;
    turn.RotateVector(lower);
    turn.RotateVector(upper);
    a = Add(origin, lower);
    b = Add(origin, upper);
    radius = capsule.radius;
    return true;
}

// Reads the simulated body, unlike GetBoneCapsule. A bone without a physics bone gives the zero
// vector, which cannot be told from a real position at the origin.
Vector3 CPhysAnimController::GetBonePosition(int bone) const
{
    const int i = AnimToPhysBone(bone);
    return i >= 0 ? m_main->GetBone(i)->worldTransform.r : Vector3(0, 0, 0);
}

// Finds the capsule met first along p to q. When none is met it returns false, but hit then
// describes the nearest miss; if no bone has a capsule, hit stays as it was passed in.
bool CPhysAnimController::HitTest(const Vector3& p, const Vector3& q, SHit& hit) const
{
    bool found = false;
    float nearest = -1.0f;
    const Vector3 d1 = Sub(q, p);
    for (int bone = 0; bone < m_pose->GetBoneCount(); ++bone) {
        Vector3 a, b;
        float radius = 0.0f;
        if (!GetBoneCapsule(bone, a, b, radius))
            continue;
        Vector3 d2 = Sub(b, a);
        // An axis shorter than one unit is replaced by a unit one along z, which gives nearly
        // spherical capsules a usable direction.
        if (Dot(d2, d2) < 1.0f) {
            d2 = Vector3(0, 0, 1);
            b = Add(a, d2);
        }
        float s = 0.0f, t = 0.0f;
        ClosestPoints(p, d1, a, d2, s, t);
        const Vector3 onSegment = Add(p, Scaled(d1, s));
        const Vector3 onCapsule = Add(a, Scaled(d2, t));
        const Vector3 gap = Sub(onSegment, onCapsule);
        const float d = Dot(gap, gap);
        const bool hits = d <= radius * radius;
        // Among hits the smallest s wins; misses compete by squared distance only until the first
        // hit. Misses of 9 and 4 followed by hits at s = 0.7 and 0.3 leave the record at 4, then
        // 0.7, then 0.3, and later misses no longer change it.
        if (hits ? (!found || s < hit.parameter) : (!found && (nearest < 0.0f || d < nearest))) {
            if (!hits)
                nearest = d;
            found = found || hits;
            hit.bone = bone;
            // This is where the segment comes closest to the capsule's axis, not where it enters
            // the surface.
            hit.parameter = s;
            hit.onSegment = onSegment;
            hit.onCapsule = onCapsule;
            hit.distance = std::sqrt(d);
            hit.radius = radius;
        }
    }
    return found;
}
