/*
 * Builds an articulated body from a text description or from another body, and works out its
 * accelerations from the forces on it. AllocateStates fixes the state arrays first, joints then
 * claim consecutive runs of them, and each capsule bone hangs below a joint; FinishStructure
 * derives mass, radius, collision pairs and the active range from the result. ComputeDerivatives
 * drives evaluation: it refreshes transforms and velocities, gathers forces and leaves rates and
 * second rates in state. SetActiveSubtree limits those passes to one joint's subtree. World
 * transforms are cached and stay in use until m_transformsValid is cleared.
 */
#include "animation/physics/CPhysBody.h"

#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/physics/CPhysForce.h"
#include "animation/physics/CPhysJointKinds.h"
#include "animation/physics/CPhysSystem.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// Keyword ids mean something only under the table set last on the loader: 1 is JOINT_TYPE here,
// BONE_TYPE in the next enum and BEGIN_BODY further down. Each reader therefore sets its own table
// before it reads a keyword.
enum { KW_JOINT_TYPE = 1, KW_SIX_DOF, KW_BALL_SOCKET, KW_HINGE };
enum { KW_BONE_TYPE = 1, KW_ROOT_BONE, KW_CAPSULE };

// Values 0 to 3 of a six-DOF joint are its quaternion and 4 to 6 its position. The position
// entries are looser, 1.0 against 0.01 here and 0.01 against 0.001 for the rates.
const float SIX_DOF_POSITION_TOLERANCE[7] = {0.01f, 0.01f, 0.01f, 0.01f, 1.0f, 1.0f, 1.0f};
const float SIX_DOF_VELOCITY_TOLERANCE[7] = {0.001f, 0.001f, 0.001f, 0.001f, 0.01f, 0.01f, 0.01f};
const float QUATERNION_POSITION_TOLERANCE[4] = {0.01f, 0.01f, 0.01f, 0.01f};
const float QUATERNION_VELOCITY_TOLERANCE[4] = {0.001f, 0.001f, 0.001f, 0.001f};
const float ANGLE_POSITION_TOLERANCE[1] = {0.01f};
const float ANGLE_VELOCITY_TOLERANCE[1] = {0.001f};

} // namespace

CPhysBody::CPhysBody()
{
    Reset();
}

CPhysBody::CPhysBody(const CPhysBody& source, float scale)
{
    Reset();
    // Level 6 asks for the full tree. The copy takes over the source's scale, so SetScale has to
    // follow it: a source at 2 and a wanted scale of 3 give a ratio of 1.5.
    CopyFrom(source, 6);
    SetScale(scale);
}

CPhysBody::CPhysBody(int lod, const CPhysBody& source)
{
    Reset();
    CopyFrom(source, lod);
}

// Sets the defaults of a body without joints. It frees nothing, so a body that already holds
// joints or bones needs Clear instead.
void CPhysBody::Reset()
{
    m_rootBone.Init(this);
    m_system = nullptr;
    m_slotIndex = -1;
    m_systemData = nullptr;
    m_driveLimit = phys::DEFAULT_DRIVE_LIMIT;
    m_transformsValid = false;
    m_driveActive = m_partialBody = m_rootPinned = m_groundClamp = m_kinematicRoot = false;
    m_scale = 1.0f;
    m_flags = DEFAULT_FLAGS;
    m_lodLevel = 6;
    // Points into this very object, one reason why a memberwise copy of a body would be wrong.
    m_activeRoot = &m_rootBone;
}

CPhysBody::~CPhysBody()
{
    // A body that goes while a system holds it takes its slot with it.
    if (m_system)
        m_system->RemoveBody(m_slotIndex);
    // The qualified call names the version that runs: during destruction a virtual call would not
    // reach an override in a derived class either.
    CPhysBody::Clear();
}

// Drops the structure and the states but keeps the settings: names, flags, scale, drive limit and
// the link to a system stay as they were.
void CPhysBody::Clear()
{
    for (int i = 0; i < m_jointCount; ++i) {
        delete m_joints[i];
        m_joints[i] = nullptr;
    }
    for (int i = 0; i < m_boneCount; ++i) {
        delete m_bones[i];
        m_bones[i] = nullptr;
    }
    m_jointCount = 0;
    m_boneCount = 0;
    // The root bone is embedded and outlives its children, so it is initialised again to let go of
    // the bones and joints just deleted.
    m_rootBone.Init(this);
    // Comes after the joints are gone, since they hold pointers into the state arrays.
    FreeStates();
    m_selfCollisionPairs.clear();
    m_transformsValid = false;
    m_activeRoot = &m_rootBone;
    m_activeStateBegin = m_activeStateEnd = 0;
    m_activeBoneBegin = m_activeBoneEnd = m_activeJointBegin = m_activeJointEnd = 0;
    m_partialBody = false;
}

void CPhysBody::FreeStates()
{
    for (CPhysBodyStateVector* vector : {&state, &oldState, &archiveState, &goalState}) {
        vector->Free();
        // The registered quaternion offsets belong to the old joints. AddJointOf registers new
        // ones when the next tree is built.
        vector->ClearQuaternions();
    }
    m_positionTolerance.reset();
    m_velocityTolerance.reset();
    m_stateCapacity = 0;
    m_stateUsed = 0;
}

bool CPhysBody::AllocateStates(int n)
{
    // Joints point into STATE: once one exists its arrays must stay where they are.
    if (n <= 0 || n > phys::MAX_STATE_VALUES || m_jointCount > 0)
        return false;
    // Old arrays go before the new ones are requested, so a failure leaves the body with no states
    // at all, not with its former ones.
    FreeStates();
    // Only state gets second rates; the other three vectors have a null A, which the fill below
    // checks for. Once one request fails, the && chain skips the remaining Resize calls.
    bool ok = state.Resize(n, true, true, true);
    for (CPhysBodyStateVector* vector : {&oldState, &archiveState, &goalState})
        ok = ok && vector->Resize(n, true, true, false);
    m_positionTolerance.reset(new (std::nothrow) float[size_t(n)]);
    m_velocityTolerance.reset(new (std::nothrow) float[size_t(n)]);
    ok = ok && m_positionTolerance && m_velocityTolerance;
    if (!ok) {
        FreeStates();
        return false;
    }
    for (CPhysBodyStateVector* vector : {&state, &oldState, &archiveState, &goalState}) {
        std::fill(vector->X, vector->X + n, 0.0f);
        std::fill(vector->V, vector->V + n, 0.0f);
        if (vector->A)
            std::fill(vector->A, vector->A + n, 0.0f);
    }
    std::fill(m_positionTolerance.get(), m_positionTolerance.get() + n, 0.0f);
    std::fill(m_velocityTolerance.get(), m_velocityTolerance.get() + n, 0.0f);
    m_stateCapacity = n;
    m_stateUsed = 0;
    return true;
}

// Creates a joint on the next free run of state values. With a capacity of 12, a six-DOF joint
// takes 0 to 6, a ball-socket joint 7 to 10 and a hinge 11; a further joint of any kind gets null.
// Both tolerance arrays must have at least as many entries as values.
template <class Joint>
CPhysJoint* CPhysBody::AddJointOf(CPhysBone* parent, int values, bool quaternion, const float* positionTolerance,
                                  const float* velocityTolerance)
{
    if (!parent || m_jointCount >= phys::MAX_JOINTS || m_stateCapacity < m_stateUsed + values)
        return nullptr;
    const int o = m_stateUsed;
    auto* joint = new (std::nothrow) Joint(this, parent, state.X + o, state.V + o, state.A + o, o);
    if (!joint)
        return nullptr;
    m_joints[m_jointCount++] = joint;
    // Reset runs before the copy below, so the coordinates it leaves in state also become the
    // starting coordinates of the old, archived and goal states.
    joint->Reset();
    for (CPhysBodyStateVector* vector : {&state, &oldState, &archiveState, &goalState}) {
        if (quaternion)
            vector->AddQuaternion(o);
        std::copy(state.X + o, state.X + o + values, vector->X + o);
    }
    std::copy(positionTolerance, positionTolerance + values, m_positionTolerance.get() + o);
    std::copy(velocityTolerance, velocityTolerance + values, m_velocityTolerance.get() + o);
    // Advanced only at the end, so the early exits above leave the run free for another joint.
    m_stateUsed += values;
    return joint;
}

CPhysJoint* CPhysBody::AddSixDofJoint(CPhysBone* parent)
{
    return AddJointOf<CPhysSixDofJoint>(parent, CPhysSixDofJoint::VALUES, true, SIX_DOF_POSITION_TOLERANCE,
                                        SIX_DOF_VELOCITY_TOLERANCE);
}

CPhysJoint* CPhysBody::AddBallSocketJoint(CPhysBone* parent)
{
    return AddJointOf<CPhysBallSocketJoint>(parent, CPhysBallSocketJoint::VALUES, true,
                                            QUATERNION_POSITION_TOLERANCE, QUATERNION_VELOCITY_TOLERANCE);
}

CPhysJoint* CPhysBody::AddHingeJoint(CPhysBone* parent)
{
    return AddJointOf<CPhysHingeJoint>(parent, CPhysHingeJoint::VALUES, false, ANGLE_POSITION_TOLERANCE,
                                       ANGLE_VELOCITY_TOLERANCE);
}

CPhysJoint* CPhysBody::AddJoint(CPhysBone* parent, int kind)
{
    switch (kind) {
    case phys::JOINT_HINGE:
        return AddHingeJoint(parent);
    case phys::JOINT_BALL_SOCKET:
        return AddBallSocketJoint(parent);
    case phys::JOINT_SIX_DOF:
        return AddSixDofJoint(parent);
    default:
        return nullptr;
    }
}

CPhysCapsuleBone* CPhysBody::AddCapsuleBone(CPhysJoint* joint)
{
    // A joint has one child, so that bones[i] stays the child of joints[i].
    if (!joint || joint->childBone || m_boneCount >= phys::MAX_BONES)
        return nullptr;
    auto* bone = new (std::nothrow) CPhysCapsuleBone(this, joint);
    if (!bone)
        return nullptr;
    m_bones[m_boneCount++] = bone;
    joint->childBone = bone;
    return bone;
}

CPhysBone* CPhysBody::AddBone(CPhysJoint* joint, int kind)
{
    return kind == phys::BONE_CAPSULE ? AddCapsuleBone(joint) : nullptr;
}

// Works with a one-word lookahead: a word that does not fit is pushed back for the caller. Null
// can also mean that the line was valid but the joint could not be added, and then its words are
// used up.
CPhysJoint* CPhysBody::ReadJointType(Loader& loader, CPhysBone* parent)
{
    loader.SetKeywordTable(PhysJointTypeTable());
    if (loader.ReadKeyword() != KW_JOINT_TYPE) {
        loader.PushBack();
        return nullptr;
    }
    switch (loader.ReadKeyword()) {
    case KW_SIX_DOF:
        return AddSixDofJoint(parent);
    case KW_BALL_SOCKET:
        return AddBallSocketJoint(parent);
    case KW_HINGE:
        return AddHingeJoint(parent);
    default:
        loader.PushBack();
        return nullptr;
    }
}

CPhysBone* CPhysBody::ReadChildBoneType(Loader& loader, CPhysJoint* joint)
{
    loader.SetKeywordTable(PhysBoneTypeTable());
    if (loader.ReadKeyword() != KW_BONE_TYPE) {
        loader.PushBack();
        return nullptr;
    }
    const int kind = loader.ReadKeyword();
    if (kind == KW_CAPSULE)
        return AddCapsuleBone(joint);
    // ROOT_BONE is a valid word that creates nothing, so it stays consumed; an unknown kind is
    // pushed back.
    if (kind != KW_ROOT_BONE)
        loader.PushBack();
    return nullptr;
}

CPhysCapsuleBone* CPhysBody::GetBone(int index) const
{
    return index >= 0 && index < m_boneCount ? m_bones[index] : nullptr;
}

CPhysJoint* CPhysBody::GetJoint(int index) const
{
    return index >= 0 && index < m_jointCount ? m_joints[index] : nullptr;
}

// Records the link on the body's side only. The slot must already hold this body, because the
// destructor later removes whatever m_slotIndex names. A refused call leaves an earlier link in
// place.
bool CPhysBody::AttachToSystem(CPhysSystem* system, int slotIndex)
{
    if (!system) {
        m_system = nullptr;
        m_slotIndex = -1;
        return true;
    }
    const CPhysBodySlot* slot = system->Slot(slotIndex);
    if (!slot || slot->body != this)
        return false;
    m_system = system;
    m_slotIndex = slotIndex;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading and copying

namespace {

enum {
    KW_BEGIN_BODY = 1, KW_NAME, KW_DOF, KW_SKELETON_NAME, KW_RADIUS, KW_APPLICABLE_FORCES, KW_IS_FREE,
    KW_BEGIN_BONE_TREE, KW_END_BONE_TREE, KW_END_BODY
};

KeywordTable& BodyTable()
{
    // Built on the first call and shared by all bodies that are read.
    static KeywordTable table{{KW_BEGIN_BODY, "BEGIN_BODY"}, {KW_NAME, "NAME"}, {KW_DOF, "DOF"},
                              {KW_SKELETON_NAME, "SKELETON_NAME"}, {KW_RADIUS, "RADIUS"},
                              {KW_APPLICABLE_FORCES, "APPLICABLE_FORCES"}, {KW_IS_FREE, "IS_FREE"},
                              {KW_BEGIN_BONE_TREE, "BEGIN_BONE_TREE"}, {KW_END_BONE_TREE, "END_BONE_TREE"},
                              {KW_END_BODY, "END_BODY"}};
    return table;
}

bool ReadText(Loader& loader, olk::CAString& text)
{
    const char* token = loader.ReadToken();
    if (!token)
        return false;
    text = token;
    return true;
}

} // namespace

int CPhysBody::LoadFromFile(const char* path)
{
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, path));
    if (!loader) {
        OLK_REPORT("BEGIN_BODY %s: the file cannot be opened\n", path ? path : "");
        return -1;
    }
    const int result = ReadBody(*loader);
    if (result != 0) {
        // The word belongs to the loader, so it is fetched and reported before the loader is
        // destroyed.
        const char* token = loader->LastWord();
        OLK_REPORT("BEGIN_BODY %s: not a valid body at \"%s\"\n", path ? path : "", token ? token : "");
    }
    return result;
}

int CPhysBody::ReadBody(Loader& loader)
{
    loader.SetKeywordTable(BodyTable());
    // A wrong first word returns before Clear, so the body keeps what it held; failures from here
    // on go through fail and empty it.
    if (loader.ReadKeyword() != KW_BEGIN_BODY) {
        loader.PushBack();
        return -1;
    }
    Clear();
    m_transformsValid = false;
    // Clear leaves the scale alone, and the sizes about to be read count as scale 1.
    m_scale = 1.0f;
    // A body reads its state size once, before its tree, and one tree: a second size would move
    // STATE under the joints, and a second tree would pile joints on the first.
    bool treeRead = false;
    auto fail = [this] {
        Clear();
        return -1;
    };
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_NAME:
            if (!ReadText(loader, m_name))
                return fail();
            break;
        case KW_SKELETON_NAME:
            if (!ReadText(loader, m_skeletonName))
                return fail();
            break;
        case KW_DOF:
            // Must come before the tree: with a capacity of 0, AddJointOf refuses the first joint.
            if (m_stateCapacity > 0 || treeRead || !AllocateStates(loader.ReadInt()))
                return fail();
            break;
        case KW_RADIUS:
            // Reading the number keeps the word stream in step. FinishStructure replaces the value
            // with one measured from the bones.
            m_radius = loader.ReadFloat();
            break;
        case KW_APPLICABLE_FORCES:
            // Replaces the whole flag word, defaults included, rather than adding to it.
            m_flags = unsigned(loader.ReadInt());
            break;
        // This keyword carries no value, so there is nothing further to read.
        case KW_IS_FREE:
            break;
        case KW_BEGIN_BONE_TREE:
            if (treeRead || m_rootBone.Read(loader) != 0)
                return fail();
            treeRead = true;
            // Reading the tree has put the joint and bone tables on the loader, under which
            // END_BONE_TREE would not be recognised.
            loader.SetKeywordTable(BodyTable());
            if (loader.ReadKeyword() != KW_END_BONE_TREE) {
                loader.PushBack();
                return fail();
            }
            break;
        case KW_END_BODY:
            // The passes start at joints[0] and bones[0]: a body needs one.
            if (m_jointCount == 0 || m_boneCount == 0)
                return fail();
            FinishStructure();
            // SetLod returns early when the level is unchanged. The impossible level -1 forces it
            // to set the frozen marks of the new joints.
            m_lodLevel = -1;
            SetLod(6);
            return 0;
        default:
            loader.PushBack();
            return fail();
        }
    }
}

// Derives what depends on the finished tree. The order counts: transforms are brought up to date
// before the reach is measured, and the pairs need all bones in place.
void CPhysBody::FinishStructure()
{
    m_totalMass = 0.0f;
    for (int i = 0; i < m_boneCount; ++i)
        m_totalMass += m_bones[i]->mass;
    m_transformsValid = false;
    UpdateWorldTransforms();
    m_radius = m_boneCount > 0 ? m_bones[0]->GetReach(true) : 0.0f;
    BuildSelfCollisionPairs();
    SetActiveSubtree(0);
}

// Rebuilds the tree from the source, whole at level 6 and otherwise only what belongs to the given
// level. False leaves the body without joints, bones or states.
bool CPhysBody::CopyFrom(const CPhysBody& source, int lod)
{
    Clear();
    m_name = source.m_name;
    // A reduced copy gets arrays sized for the joints it keeps. If none qualifies the count is 0,
    // AllocateStates refuses it and the copy fails.
    const int n = lod == 6 ? source.m_stateCapacity : source.CountStatesAtLod(lod);
    if (!AllocateStates(n))
        return false;
    m_skeletonName = source.m_skeletonName;
    m_flags = source.m_flags;
    const bool copied = lod == 6 ? m_rootBone.CopyFrom(source.m_rootBone) : m_rootBone.CopyAtLod(lod, source.m_rootBone);
    // A copy whose tree broke off half way is no body: nothing of it is kept.
    if (!copied || m_jointCount == 0) {
        Clear();
        return false;
    }
    m_rootBone.kind = phys::BONE_ROOT;
    FinishStructure();
    SetActiveSubtree(source.m_activeJointBegin);
    m_lodLevel = -1;
    SetLod(source.m_lodLevel);
    // Drives stay off in the copy until StoreDriveReference is called on it.
    m_driveActive = false;
    m_driveLimit = source.m_driveLimit;
    m_scale = source.m_scale;
    m_transformsValid = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Settings

void CPhysBody::SetScale(float scale)
{
    // Written as a negated range test so that NaN is refused too.
    if (!(scale >= 0.1f && scale <= 10.0f))
        return;
    // The scale is absolute, while bones and joints are changed by a ratio: going from 2 to 3
    // multiplies by 1.5. A change below one percent is ignored and m_scale keeps its old value.
    const float r = scale / m_scale;
    if (std::fabs(1.0f - r) < 0.01f)
        return;
    for (int i = 0; i < m_boneCount; ++i)
        m_bones[i]->Scale(r);
    for (int i = 0; i < m_jointCount; ++i)
        m_joints[i]->Scale(r);
    m_totalMass = 0.0f;
    for (int i = 0; i < m_boneCount; ++i)
        m_totalMass += m_bones[i]->mass;
    m_transformsValid = false;
    UpdateWorldTransforms();
    m_radius = m_boneCount > 0 ? m_bones[0]->GetReach(true) : 0.0f;
    m_scale = scale;
    // Grows with the cube of the ratio, as a volume does: doubling the size gives 8 times the
    // limit.
    m_driveLimit *= r * r * r;
}

void CPhysBody::SetLod(int level)
{
    if (level == m_lodLevel || level < 0 || level > 6)
        return;
    m_lodLevel = level;
    // At level 3 a joint with lod 4 is frozen and one with lod 3 still moves. A joint with lod 7
    // is frozen at any level accepted here, as the highest is 6.
    for (int i = 0; i < m_jointCount; ++i)
        m_joints[i]->frozen = level < m_joints[i]->lod;
}

int CPhysBody::GetMaxJointLod() const
{
    int best = 0;
    // Lod 7 lies above the range of SetLod, so it does not count as a level that could be chosen.
    for (int i = 0; i < m_jointCount; ++i)
        if (m_joints[i]->lod != 7)
            best = std::max(best, m_joints[i]->lod);
    return best;
}

// Adds up the values of joints that belong to the level and whose child bone is on. CopyFrom sizes
// a reduced copy with this sum.
int CPhysBody::CountStatesAtLod(int level) const
{
    int n = 0;
    for (int i = 0; i < m_jointCount; ++i)
        if (m_joints[i]->lod <= level && m_joints[i]->childBone && m_joints[i]->childBone->isOn)
            n += m_joints[i]->valueCount;
    return n;
}

// Restricts evaluation to joint j and what hangs below it; an index out of range selects joint 0.
// Depth-first order keeps a subtree contiguous, and bone i belongs to joint i, so one range serves
// both: joint 2 with 3 joints in its subtree gives 2 up to, not including, 5.
void CPhysBody::SetActiveSubtree(int j)
{
    if (j < 0 || j >= m_jointCount)
        j = 0;
    m_activeJointBegin = m_activeBoneBegin = j;
    m_partialBody = j != 0;
    if (m_jointCount == 0) {
        m_activeRoot = &m_rootBone;
        m_activeStateBegin = m_activeStateEnd = 0;
        m_activeJointEnd = m_activeBoneEnd = 0;
        return;
    }
    CPhysJoint& joint = *m_joints[j];
    m_activeStateBegin = joint.stateOffset;
    // The parent bone acts as the base of the subtree and itself lies outside the active range.
    m_activeRoot = joint.parentBone;
    int end = 0, values = 0, joints = 0;
    joint.GetSubtreeStateRange(end, values, joints);
    m_activeStateEnd = end;
    m_activeJointEnd = m_activeBoneEnd = j + joints;
    for (CPhysBodyStateVector* vector : {&state, &oldState, &archiveState})
        vector->SetRange(m_activeStateBegin, m_activeStateEnd);
}

void CPhysBody::PinRoot()
{
    SetActiveSubtree(0);
    m_rootPinned = true;
}

void CPhysBody::UnpinRoot()
{
    // Without this test, a call on a body that is not pinned would throw away a partial active
    // range.
    if (!m_rootPinned)
        return;
    m_rootPinned = false;
    SetActiveSubtree(0);
}

void CPhysBody::LockSubtreeJoints()
{
    // Begins one past the first joint, which stays unlocked so that the subtree can still turn
    // about it.
    for (int i = m_activeJointBegin + 1; i < m_activeJointEnd; ++i)
        m_joints[i]->locked = true;
}

// Covers the joints from firstJoint to the end of the body, not just the active ones. An invalid
// index leaves m_driveActive as it was.
void CPhysBody::StoreDriveReference(int firstJoint)
{
    if (firstJoint < 0 || firstJoint >= m_jointCount)
        return;
    for (int i = firstJoint; i < m_jointCount; ++i)
        m_joints[i]->StoreDriveReference();
    m_driveActive = true;
}

void CPhysBody::UpdateWorldTransforms()
{
    // Code that changes coordinates in state must call InvalidateTransforms, or this test keeps
    // the old transforms in use.
    if (m_transformsValid)
        return;
    m_rootBone.UpdateTransforms();
    m_transformsValid = true;
}

// ---------------------------------------------------------------------------------------------
// Queries

int CPhysBody::FindBone(const CPhysBone* bone) const
{
    for (int i = 0; i < m_boneCount; ++i)
        if (m_bones[i] == bone)
            return i;
    return -1;
}

namespace {

// Steps from `from` to `target` over child bones and, while going up is allowed, the parent.
int Distance(const CPhysBone* from, const CPhysBone* came, const CPhysBone* target, bool upAllowed)
{
    if (from == target)
        return 0;
    int best = -1;
    for (int i = 0; i < from->childCount; ++i) {
        const CPhysBone* child = from->childBones[i];
        if (child == came)
            continue;
        const int d = Distance(child, from, target, false);
        if (d >= 0 && (best < 0 || d + 1 < best))
            best = d + 1;
    }
    if (upAllowed && from->parentBone && from->parentBone != came) {
        const int d = Distance(from->parentBone, from, target, true);
        if (d >= 0 && (best < 0 || d + 1 < best))
            best = d + 1;
    }
    return best;
}

} // namespace

int CPhysBody::GetBoneDistance(const CPhysBone* a, const CPhysBone* b) const
{
    if (!a || !b)
        return -1;
    return Distance(a, nullptr, b, true);
}

bool CPhysBody::HasSixDofRoot() const
{
    return m_jointCount > 0 && m_joints[0]->kind == phys::JOINT_SIX_DOF;
}

// The limit is a squared speed: 0.01 stands for a speed of 0.1, and a bone exactly at the limit
// counts as moving. Bones that are off are ignored, and an empty active range is at rest.
bool CPhysBody::IsAtRest(float squaredSpeed) const
{
    for (int i = m_activeBoneBegin; i < m_activeBoneEnd; ++i) {
        const CPhysBone& bone = *m_bones[i];
        if (bone.isOn && bone.velocityWorld.bottom.Dot(bone.velocityWorld.bottom) >= squaredSpeed)
            return false;
    }
    return true;
}

void CPhysBody::BuildSelfCollisionPairs()
{
    m_selfCollisionPairs.clear();
    for (int i = 0; i < m_boneCount; ++i)
        for (int j = i + 1; j < m_boneCount; ++j) {
            CPhysCapsuleBone* a = m_bones[i];
            CPhysCapsuleBone* b = m_bones[j];
            // Bones fewer than 4 steps apart are left out, since neighbours in the tree touch all
            // the time. Two bones that each sit 2 steps below a shared one are 4 apart and
            // qualify. Unconnected bones give -1 and are skipped as well.
            if (!a->CanCollideWith(*b) || GetBoneDistance(a, b) < 4)
                continue;
            // With equal masses the test is false and b takes the first place.
            if (a->mass < b->mass)
                m_selfCollisionPairs.push_back({a, b, i, j});
            else
                m_selfCollisionPairs.push_back({b, a, j, i});
        }
}

// ---------------------------------------------------------------------------------------------
// Evaluation

void CPhysBody::ClearForces()
{
    for (int i = 0; i < m_boneCount; ++i)
        m_bones[i]->appliedWrench.Set(0, 0, 0, 0, 0, 0);
    for (int i = 0; i < m_jointCount; ++i)
        m_joints[i]->ClearForce();
}

void CPhysBody::ApplyForces()
{
    if (!m_system)
        return;
    if (const std::vector<CPhysForce*>* forces = m_system->GetBodyForces(m_slotIndex))
        for (CPhysForce* force : *forces)
            force->Apply(*this);
}

// Each flag bit switches one source of force. The default 189 includes gravity, friction, limits,
// self collision and ground contacts; air drag, group contacts, drives and the system's force list
// must be added. Without a system, built-in values for gravity and drag are used and the steps
// that need one are skipped.
void CPhysBody::EvaluateForces()
{
    const float gravity = m_system ? m_system->Gravity() : phys::GRAVITY;
    m_activeRoot->SetBaseAcceleration((m_flags & FLAG_GRAVITY) ? gravity : 0.0f);
    // Must precede the sources below, which add to what is cleared here.
    ClearForces();
    if (m_flags & FLAG_AIR_DRAG) {
        const float drag = m_system ? m_system->AirDrag() : phys::DEFAULT_AIR_DRAG;
        for (int i = m_activeBoneBegin; i < m_activeBoneEnd; ++i)
            m_bones[i]->ApplyAirDrag(drag);
    }
    if (m_flags & FLAG_FRICTION)
        for (int i = m_activeJointBegin; i < m_activeJointEnd; ++i)
            m_joints[i]->ApplyFriction();
    if (m_flags & FLAG_LIMITS)
        for (int i = m_activeJointBegin; i < m_activeJointEnd; ++i)
            if (m_joints[i]->childBone->isOn)
                m_joints[i]->ApplyLimits();
    // Takes both the flag and a stored reference, since a drive has nothing to pull towards before
    // StoreDriveReference has run.
    if ((m_flags & FLAG_DRIVES) && m_driveActive)
        for (int i = m_activeJointBegin; i < m_activeJointEnd; ++i)
            if (m_joints[i]->childBone->isOn)
                m_joints[i]->ApplyDrive(m_driveLimit);
    if (m_flags & FLAG_SELF_COLLISION)
        CollideSelf();
    if (m_system && (m_flags & FLAG_GROUP_CONTACTS))
        m_system->CollideGroupMembers(m_slotIndex);
    if (m_system && (m_flags & FLAG_GROUND_CONTACTS))
        m_system->ComputeContacts(m_slotIndex);
    if (m_flags & FLAG_FORCES)
        ApplyForces();
    // Comes last, when the sources above have made their contributions.
    for (int i = m_activeBoneBegin; i < m_activeBoneEnd; ++i)
        m_bones[i]->ComputeBiasForce();
}


// One evaluation by the articulated-body method, started at the first active bone. Accelerations
// come last because they build on the inertias and bias forces of the passes before. A body
// without bones is left alone.
void CPhysBody::ComputeDerivatives()
{
    const int a = m_activeBoneBegin;
    if (a < 0 || a >= m_boneCount)
        return;
    RefreshMotion();
    m_bones[a]->InertiaPass();
    EvaluateForces();
    m_bones[a]->BiasPass();
    m_bones[a]->AccelerationPass();
    // A pinned root may turn but not travel: values 4 to 6, its position, lose rate and second
    // rate, while the quaternion in 0 to 3 keeps both.
    if (m_rootPinned && m_bones[a]->parentJoint->kind == phys::JOINT_SIX_DOF)
        for (int k = 4; k < 7; ++k)
            state.V[m_activeStateBegin + k] = state.A[m_activeStateBegin + k] = 0.0f;
}

void CPhysBody::RefreshMotion()
{
    const int a = m_activeBoneBegin;
    if (a < 0 || a >= m_boneCount)
        return;
    // Positions, then the root's motion, then velocities: the velocity pass relies on the two
    // steps before it.
    UpdateWorldTransforms();
    ApplyRootMotion();
    m_bones[a]->VelocityPass();
}

void CPhysBody::EvaluateDerivatives(float* velocities, float* accelerations, int n)
{
    ComputeDerivatives();
    // The output arrays use the same indices as state, so n must reach the end of the active
    // range, not just its length. A range of 7 up to 12 needs n of at least 12 and writes 7 to 11;
    // with a smaller n nothing is written.
    if (n < m_activeStateEnd)
        return;
    for (int k = m_activeStateBegin; k < m_activeStateEnd; ++k) {
        velocities[k] = state.V[k];
        accelerations[k] = state.A[k];
    }
}

namespace {

bool InRange(int index, int begin, int end) { return index >= begin && index < end; }

} // namespace

void CPhysBody::CollideSelf()
{
    for (const SPhysBonePair& pair : m_selfCollisionPairs) {
        // The active root counts as taking part although it lies outside the active range, so the
        // subtree can still touch the bone it hangs from.
        const bool first = InRange(pair.lighterIndex, m_activeBoneBegin, m_activeBoneEnd) || pair.lighter == m_activeRoot;
        const bool second = InRange(pair.heavierIndex, m_activeBoneBegin, m_activeBoneEnd) || pair.heavier == m_activeRoot;
        if (first && second && pair.lighter->isOn && pair.heavier->isOn)
            pair.lighter->Collide(*pair.heavier);
    }
}

// Reads world transforms without updating them, so both bodies need a RefreshMotion first.
bool CPhysBody::CollideWithBody(CPhysBody& other)
{
    if (m_rootBone.childCount == 0 || other.m_rootBone.childCount == 0)
        return false;
    const Vector3& p = m_rootBone.childBones[0]->worldTransform.r;
    const Vector3& q = other.m_rootBone.childBones[0]->worldTransform.r;
    const float reach = m_radius + other.m_radius;
    // Compares squares to avoid a root: radii 1 and 1.5 reach 2.5, so 6.25 rules out bodies 3
    // apart, whose square is 9. The negated form also rejects NaN.
    if (!(reach * reach > p.DistanceSquared(q)))
        return false;
    bool touched = false;
    for (int i = 0; i < m_boneCount; ++i) {
        CPhysCapsuleBone& bone = *m_bones[i];
        // The call stands before the || so that it still runs once a touch has been found; the
        // other way round, later contacts would be missed.
        if (bone.isOn && bone.collisionGroup != 0)
            touched = other.CollideBonesWith(bone, InRange(i, m_activeBoneBegin, m_activeBoneEnd)) || touched;
    }
    return touched;
}

bool CPhysBody::CollideBonesWith(CPhysBone& bone, bool activeOnly)
{
    const int begin = activeOnly ? m_activeBoneBegin : 0;
    const int end = activeOnly ? m_activeBoneEnd : m_boneCount;
    bool touched = false;
    for (int i = begin; i < end; ++i) {
        CPhysCapsuleBone& mine = *m_bones[i];
        // Collision group 0 takes a bone out of contact. The loop goes on after a hit, as one bone
        // may touch several.
        if (mine.isOn && mine.collisionGroup != 0 && mine.Collide(bone))
            touched = true;
    }
    return touched;
}
