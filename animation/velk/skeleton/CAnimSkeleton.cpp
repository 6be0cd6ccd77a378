/*
 * Builds a skeleton from a file, owns its bones and computes its pose. Positions pass from parent
 * to child into the model matrices, ComputeRootMatrix turns the placement fields into rootMatrix,
 * and a placed world matrix is the model matrix followed by rootMatrix, so updates run in that
 * order. The getters either refresh just the chains they need or return what the last update left.
 * Bone 0 is taken as the root: the tree under it is what gets posed and copied as a whole.
 */
#include "animation/velk/skeleton/CAnimSkeleton.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace {

enum { S_SKELETON = 1, S_EXPORT_VERSION, S_SOURCE_FILE, S_BONE, S_END_OF_SKELETON };
enum { K_SKELETON = 1, K_SKELETON_END, K_NAME, K_JOINTS, K_JOINTS_END, K_PIVOT };

KeywordTable& BoneFileTable()
{
    static KeywordTable table{{S_SKELETON, "SKELETON"}, {S_EXPORT_VERSION, "EXPORT_VERSION"},
                              {S_SOURCE_FILE, "SOURCE_FILE"}, {S_BONE, "BONE"},
                              {S_END_OF_SKELETON, "END_OF_SKELETON"}};
    return table;
}

KeywordTable& JointFileTable()
{
    static KeywordTable table{{K_SKELETON, "SKELETON"}, {K_SKELETON_END, "SKELETON_END"}, {K_NAME, "NAME"},
                              {K_JOINTS, "JOINTS"}, {K_JOINTS_END, "JOINTS_END"}, {K_PIVOT, "PIVOT"}};
    return table;
}

bool IsAncestorOrSelf(const CAnimBone* candidate, const CAnimBone* bone)
{
    for (const CAnimBone* b = candidate; b; b = b->GetParent())
        if (b == bone)
            return true;
    return false;
}

} // namespace

CAnimSkeleton::CAnimSkeleton() = default;

CAnimSkeleton::CAnimSkeleton(const CAnimSkeleton& other)
{
    CopyFrom(other);
}

CAnimSkeleton::~CAnimSkeleton()
{
    ClearBones();
}

int CAnimSkeleton::LoadBones(const char* path)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, path));
    return loader ? ReadBones(loader.get()) : -1;
}

int CAnimSkeleton::LoadJoints(const char* path)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, path));
    return loader ? ReadJoints(loader.get()) : -1;
}

int CAnimSkeleton::ReadBones(Loader* loader)
{
    for (;;) {
        // ReadBoneBody leaves its own table on the loader, so the file's table is set again before
        // each keyword. ReadJoints does the same after a joint, since JOINTS_END is not in the
        // joint table.
        loader->SetKeywordTable(BoneFileTable());
        switch (loader->ReadKeyword()) {
        case S_SKELETON: {
            const char* text = loader->ReadToken();
            name = text ? text : "";
            break;
        }
        case S_EXPORT_VERSION:
            loader->ReadFloat();
            break;
        case S_SOURCE_FILE:
            loader->ReadToken();
            break;
        case S_BONE: {
            // The constructor already put the bone in m_bones, so ClearBones also disposes of one
            // that failed halfway.
            CAnimBone* bone = new CAnimBone(this);
            if (bone->ReadBoneBody(loader) != 0) {
                ClearBones();
                return -1;
            }
            break;
        }
        case S_END_OF_SKELETON:
            // The order matters: linking gives the tree that RecomputeBindPose descends, that step
            // sets the root's offset from its pivot, and rootOffset takes it over. FinishPose then
            // overwrites the pivots in worldMatrix with the posed matrices.
            LinkByNames();
            RecomputeBindPose();
            rootMatrix = MATRIX4_IDENTITY;
            position.Set(0, 0, 0);
            angle = 0.0f;
            orientation = Quaternion(0, 0, 0, 1);
            heading = 0.0f;
            rootOffset = m_bones.empty() ? Vector3(0, 0, 0) : m_bones[0]->offset;
            FinishPose();
            return 0;
        default:
            ClearBones();
            return -1;
        }
    }
}

// Joints carry orientation and offset themselves, so nothing is linked by name or derived from
// pivots here. Input that does not start with SKELETON fails before any bone is touched.
int CAnimSkeleton::ReadJoints(Loader* loader)
{
    loader->SetKeywordTable(JointFileTable());
    if (loader->ReadKeyword() != K_SKELETON)
        return -1;
    for (;;) {
        loader->SetKeywordTable(JointFileTable());
        switch (loader->ReadKeyword()) {
        case K_NAME: {
            const char* text = loader->ReadToken();
            name = text ? text : "";
            break;
        }
        case K_JOINTS: {
            CAnimBone* bone = new CAnimBone(this);
            const int result = bone->ReadJoint(loader);
            loader->SetKeywordTable(JointFileTable());
            if (result != 0 || loader->ReadKeyword() != K_JOINTS_END) {
                ClearBones();
                return -1;
            }
            break;
        }
        case K_SKELETON_END:
            FinishPose();
            return 0;
        default:
            ClearBones();
            return -1;
        }
    }
}

void CAnimSkeleton::FinishPose()
{
    if (!m_bones.empty())
        UpdateModelMatrices(m_bones[0]);
    ComputeRootMatrix(true);
    for (CAnimBone* bone : m_bones) {
        bone->worldMatrix = bone->modelMatrix;
        bone->worldMatrix.PostMultiply(rootMatrix);
    }
}

// The first pass reserves room for the children, the second attaches each bone to the first one
// with the wanted name; without a match it stays a root. If A names B and B names A, with A
// earlier in the list, A is attached to B, and B, now above A, is kept as a root.
void CAnimSkeleton::LinkByNames()
{
    for (CAnimBone* bone : m_bones) {
        int count = 0;
        for (const CAnimBone* other : m_bones)
            if (other->GetParentName() == bone->name)
                ++count;
        bone->AllocChildren(count);
    }
    for (CAnimBone* bone : m_bones) {
        // A copy, because GetParentName may return a reference to parentName, which AddChild
        // clears.
        const std::string wanted = bone->GetParentName();
        if (wanted.empty())
            continue;
        for (CAnimBone* parent : m_bones) {
            if (parent->name != wanted)
                continue;
            // A parent that is the bone itself or hangs below it would close a loop.
            if (IsAncestorOrSelf(parent, bone)) {
                VELK_LOG("skeleton \"%s\": bone \"%s\" cannot hang below \"%s\", kept as a root\n",
                         name.c_str(), bone->name.c_str(), wanted.c_str());
                bone->parentName.clear();
            } else {
                parent->AddChild(bone);
            }
            break;
        }
    }
}

// Replaces the present bones with new ones built by CopySubtree; no bone is shared. Their model
// and world matrices are copied along, so the pose is not recomputed.
void CAnimSkeleton::CopyFrom(const CAnimSkeleton& other)
{
    ClearBones();
    rootMatrix = other.rootMatrix;
    position = other.position;
    angle = other.angle;
    rootOffset = other.rootOffset;
    heading = other.heading;
    scale = other.scale;
    name = other.name;
    if (!other.m_bones.empty()) {
        CAnimBone* root = new CAnimBone(this);
        root->CopySubtree(*other.m_bones[0]);
    }
}

// Cutting the links first means no destructor has to reach another bone, so the order of the
// deletes does not matter. m_bones is already empty while they run.
void CAnimSkeleton::ClearBones()
{
    for (CAnimBone* bone : m_bones)
        bone->Detach();
    std::vector<CAnimBone*> bones;
    bones.swap(m_bones);
    for (CAnimBone* bone : bones)
        delete bone;
}

void CAnimSkeleton::AddBone(CAnimBone* bone)
{
    m_bones.push_back(bone);
}

int CAnimSkeleton::FindBone(const char* boneName) const
{
    if (!boneName)
        return -1;
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i]->name == boneName)
            return static_cast<int>(i);
    return -1;
}

// ComputeRootMatrix reads orientation, not angle, so writing angle alone would not turn the
// skeleton.
void CAnimSkeleton::SetAngle(float newAngle)
{
    angle = newAngle;
    orientation.FromAxisAngle(Vector3(0, 0, 1), newAngle);
}

void CAnimSkeleton::ApplyFrame(const CFrame& frame)
{
    frame.ApplyToPose(*this);
}

// Orientation is already in model space, so only the position involves the parent, whose
// modelMatrix must be current. With an unrotated parent at (1, 0, 0), the offset (0, 2, 0) gives
// (1, 2, 0). A root stays at the origin and its offset is ignored; rootOffset comes in through
// ComputeRootMatrix instead.
void CAnimSkeleton::UpdateModelMatrix(CAnimBone* bone)
{
    QuaternionToMatrix(bone->orientation, bone->modelMatrix);
    if (CAnimBone* parent = bone->GetParent()) {
        Vector3 p;
        parent->modelMatrix.TransformPoint(bone->offset, p);
        bone->modelMatrix.SetTranslation(p);
        bone->modelPosition = p;
    } else {
        bone->modelPosition.Set(0, 0, 0);
    }
}

void CAnimSkeleton::UpdateModelMatrices(CAnimBone* bone)
{
    UpdateModelMatrix(bone);
    for (int i = 0; i < bone->GetChildCount(); ++i)
        UpdateModelMatrices(bone->GetChild(i));
}

// PreMultiply adds a transform that acts earlier, so a model point is moved by rootOffset, scaled,
// turned and finally moved by position, which is neither scaled nor turned. With no turn,
// rootOffset (0, 0, 10), scale 2 and position (5, 0, 0), the model origin lands at (5, 0, 20).
void CAnimSkeleton::ComputeRootMatrix(bool useScale)
{
    Quaternion turn;
    // Heading is taken off the orientation: an angle of 1.5 about z with a heading of 0.5 leaves a
    // turn of 1.
    turn.FromAxisAngle(Vector3(0, 0, 1), -heading);
    turn.PreMultiply(orientation);
    QuaternionToMatrix(turn, rootMatrix);
    if (useScale && scale != 1.0f) {
        Matrix4 scaling;
        scaling.MakeScale(scale);
        rootMatrix.PreMultiply(scaling);
    }
    Matrix4 translation;
    translation.MakeTranslation(rootOffset);
    rootMatrix.PreMultiply(translation);
    rootMatrix.m[12] += position.x;
    rootMatrix.m[13] += position.y;
    rootMatrix.m[14] += position.z;
}

// Without computeWorld the world matrices are plain copies of the model matrices, rootMatrix keeps
// its old value and useScale has no effect.
void CAnimSkeleton::UpdatePose(bool computeWorld, bool useScale)
{
    if (!m_bones.empty())
        UpdateModelMatrices(m_bones[0]);
    if (computeWorld)
        ComputeRootMatrix(useScale);
    for (CAnimBone* bone : m_bones) {
        bone->worldMatrix = bone->modelMatrix;
        if (computeWorld)
            bone->worldMatrix.PostMultiply(rootMatrix);
    }
}

// Refreshes only the bone and its ancestors; other branches keep their earlier matrices. Without
// computeWorld the bones are still moved by rootOffset, unlike in UpdatePose.
void CAnimSkeleton::UpdateBone(int index, bool computeWorld)
{
    if (index < 0 || index >= static_cast<int>(m_bones.size()))
        return;
    // The bone and its ancestors, the root last; a chain deeper than the stack array (a skeleton
    // of more bones than the library makes) takes the heap.
    CAnimBone* stackChain[128];
    std::vector<CAnimBone*> heapChain;
    size_t count = 0;
    for (CAnimBone* b = m_bones[index]; b; b = b->GetParent()) {
        if (count < std::size(stackChain))
            stackChain[count] = b;
        else {
            // The 129th bone moves the 128 gathered so far to the heap, which then holds the whole
            // chain.
            if (heapChain.empty())
                heapChain.assign(stackChain, stackChain + count);
            heapChain.push_back(b);
        }
        ++count;
    }
    CAnimBone** chain = heapChain.empty() ? stackChain : heapChain.data();
    for (size_t i = count; i-- > 0;)
        UpdateModelMatrix(chain[i]);
    Matrix4 placement;
    if (computeWorld) {
        ComputeRootMatrix(true);
        placement = rootMatrix;
    } else {
        placement.MakeTranslation(rootOffset);
    }
    for (size_t i = 0; i < count; ++i) {
        chain[i]->worldMatrix = chain[i]->modelMatrix;
        chain[i]->worldMatrix.PostMultiply(placement);
    }
}

// An index outside the skeleton leaves out unchanged. Without update the position is the one last
// computed.
void CAnimSkeleton::GetBonePosition(int index, Vector3& out, bool update)
{
    if (const Matrix4* m = BoneMatrices(index, update, true))
        out.Set(m->m[12], m->m[13], m->m[14]);
}

// Updates both bones but handles their common ancestors and the root matrix once. For a hand under
// arm, spine and root, and a foot under leg and root, the first chain holds four bones and the
// second just foot and leg.
void CAnimSkeleton::GetBonePositions(int first, Vector3& outFirst, int second, Vector3& outSecond)
{
    // Outside the skeleton, or a chain deeper than the arrays: the bones updated one by one.
    const auto oneByOne = [&] {
        GetBonePosition(first, outFirst, true);
        GetBonePosition(second, outSecond, true);
    };
    const int count = static_cast<int>(m_bones.size());
    if (first < 0 || first >= count || second < 0 || second >= count)
        return oneByOne();
    // The first bone's chain, root last; then the second's, up to the first bone they share.
    CAnimBone* chainA[64];
    CAnimBone* chainB[64];
    size_t a = 0, b = 0;
    for (CAnimBone* bone = m_bones[first]; bone; bone = bone->GetParent()) {
        if (a == std::size(chainA))
            return oneByOne();
        chainA[a++] = bone;
    }
    for (CAnimBone* bone = m_bones[second]; bone && std::find(chainA, chainA + a, bone) == chainA + a;
         bone = bone->GetParent()) {
        if (b == std::size(chainB))
            return oneByOne();
        chainB[b++] = bone;
    }
    for (size_t i = a; i-- > 0;)
        UpdateModelMatrix(chainA[i]);
    // Runs after the first chain, because the topmost bone here hangs below a bone updated there,
    // unless it is a root of its own.
    for (size_t i = b; i-- > 0;)
        UpdateModelMatrix(chainB[i]);
    ComputeRootMatrix(true);
    for (size_t i = 0; i < a; ++i) {
        chainA[i]->worldMatrix = chainA[i]->modelMatrix;
        chainA[i]->worldMatrix.PostMultiply(rootMatrix);
    }
    for (size_t i = 0; i < b; ++i) {
        chainB[i]->worldMatrix = chainB[i]->modelMatrix;
        chainB[i]->worldMatrix.PostMultiply(rootMatrix);
    }
    const Matrix4& m1 = m_bones[first]->worldMatrix;
    const Matrix4& m2 = m_bones[second]->worldMatrix;
    outFirst.Set(m1.m[12], m1.m[13], m1.m[14]);
    outSecond.Set(m2.m[12], m2.m[13], m2.m[14]);
}

void CAnimSkeleton::GetBoneModelPosition(int index, Vector3& out, bool update)
{
    if (const Matrix4* m = BoneMatrices(index, update, false))
        out.Set(m->m[12], m->m[13], m->m[14]);
}

// The pointer leads into the bone itself, so it lasts only as long as the bone, and later updates
// change what it shows. Updating recomputes rootMatrix and the world matrices even when the model
// matrix is asked for.
const Matrix4* CAnimSkeleton::BoneMatrices(int index, bool update, bool world)
{
    if (index < 0 || index >= static_cast<int>(m_bones.size()))
        return nullptr;
    if (update)
        UpdateBone(index, true);
    return world ? &m_bones[index]->worldMatrix : &m_bones[index]->modelMatrix;
}

// The bones must be linked and their worldMatrix must still hold the pivots. Starting from the
// identity frame makes the root's offset its own pivot position.
void CAnimSkeleton::RecomputeBindPose()
{
    if (m_bones.empty())
        return;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origin[3] = {0, 0, 0};
    m_bones[0]->ComputeBindPose(identity, origin);
}
