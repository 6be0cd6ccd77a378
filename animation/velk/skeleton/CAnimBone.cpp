/*
 * Reads the bones of a hierarchy from two keyword formats, links them, and converts between
 * matrices and the stored pose. A BONE block gives a world matrix and a parent name, so
 * ComputeBindPose must derive orientation and offset once the bones are linked; a JOINT block
 * nests its children and gives both directly. Orientation is kept in model space, offset in the
 * parent's frame. AddChild and RemoveChild change the parent's list and the child's pointer
 * together.
 */
#include "animation/velk/skeleton/CAnimBone.h"

#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/math/AffineDecomposition.h"

#include <algorithm>
#include <cmath>

namespace {

enum { B_PIVOT = 1, B_PARENT, B_END_OF_BONE };
enum { J_JOINT = 1, J_JOINT_END, J_NAME, J_ROTATION, J_TRANSLATION, J_END_OF_JOINT, J_CHILD_JOINTS,
       J_CHILD_JOINTS_END };

KeywordTable& BoneTable()
{
    static KeywordTable table{{B_PIVOT, "PIVOT"}, {B_PARENT, "PARENT"}, {B_END_OF_BONE, "END_OF_BONE"}};
    return table;
}

KeywordTable& JointTable()
{
    static KeywordTable table{{J_JOINT, "JOINT"}, {J_JOINT_END, "JOINT_END"}, {J_NAME, "NAME"},
                              {J_ROTATION, "ROTATION"}, {J_TRANSLATION, "TRANSLATION"},
                              {J_END_OF_JOINT, "END_OF_JOINT"}, {J_CHILD_JOINTS, "CHILD_JOINTS"},
                              {J_CHILD_JOINTS_END, "CHILD_JOINTS_END"}};
    return table;
}

std::string TokenText(Loader* loader)
{
    const char* token = loader->ReadToken();
    return token ? token : "";
}

} // namespace

void QuaternionToMatrix(const Quaternion& q, Matrix4& out)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out.m[0] = 1 - 2 * y * y - 2 * z * z;
    out.m[1] = 2 * x * y - 2 * z * w;
    out.m[2] = 2 * x * z + 2 * y * w;
    out.m[3] = 0;
    out.m[4] = 2 * x * y + 2 * z * w;
    out.m[5] = 1 - 2 * x * x - 2 * z * z;
    out.m[6] = 2 * y * z - 2 * x * w;
    out.m[7] = 0;
    out.m[8] = 2 * x * z - 2 * y * w;
    out.m[9] = 2 * y * z + 2 * x * w;
    out.m[10] = 1 - 2 * x * x - 2 * y * y;
    out.m[11] = 0;
    out.m[12] = out.m[13] = out.m[14] = 0;
    out.m[15] = 1;
}

// Sums of the diagonal give the squares: trace + 1 is 4w², and 1 + m0 - m5 - m10 is 4x². Each
// branch solves for a component well away from 0, since the others are found by dividing by it. A
// half turn about z has m0 = m5 = -1 and m10 = 1: the trace is -1 and the last branch gives z = 1,
// w = 0, where the first would divide by 0.
Quaternion MatrixToQuaternion(const double r[9])
{
    // r[k] is element k of the upper 3x3 as QuaternionToMatrix lays it out (k = 3c + row here maps
    // to the Matrix4 element 4c + row).
    const double m0 = r[0], m1 = r[1], m2 = r[2], m4 = r[3], m5 = r[4], m6 = r[5], m8 = r[6], m9 = r[7],
                 m10 = r[8];
    const double trace = m0 + m5 + m10;
    double x, y, z, w;
    if (trace > 0.0) {
        w = std::sqrt(trace + 1.0) * 0.5;
        const double k = 0.25 / w;
        x = (m9 - m6) * k;
        y = (m2 - m8) * k;
        z = (m4 - m1) * k;
    } else if (m0 >= m5 && m0 >= m10) {
        x = std::sqrt(1.0 + m0 - m5 - m10) * 0.5;
        const double k = 0.25 / x;
        w = (m9 - m6) * k;
        y = (m1 + m4) * k;
        z = (m2 + m8) * k;
    } else if (m5 >= m10) {
        y = std::sqrt(1.0 + m5 - m0 - m10) * 0.5;
        const double k = 0.25 / y;
        w = (m2 - m8) * k;
        x = (m1 + m4) * k;
        z = (m6 + m9) * k;
    } else {
        z = std::sqrt(1.0 + m10 - m0 - m5) * 0.5;
        const double k = 0.25 / z;
        w = (m4 - m1) * k;
        x = (m2 + m8) * k;
        y = (m6 + m9) * k;
    }
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length > 0.0) {
        x /= length; y /= length; z /= length; w /= length;
    }
    return Quaternion(float(x), float(y), float(z), float(w));
}

void Lerp(Vector3& v, const Vector3& a, const Vector3& b, float t)
{
    // Each component depends only on its own inputs, which is what lets v alias a or b. At t = 1
    // rounding may miss b slightly.
    v.x = a.x - (a.x - b.x) * t;
    v.y = a.y - (a.y - b.y) * t;
    v.z = a.z - (a.z - b.z) * t;
}

CAnimBone::CAnimBone()
{
    worldMatrix = MATRIX4_IDENTITY;
    modelMatrix = MATRIX4_IDENTITY;
}

CAnimBone::CAnimBone(CAnimSkeleton* skeleton) : CAnimBone()
{
    m_skeleton = skeleton;
    if (skeleton)
        skeleton->AddBone(this);
}

CAnimBone::CAnimBone(CAnimBone* parent) : CAnimBone()
{
    if (!parent)
        return;
    parent->AddChild(this);
    m_skeleton = parent->m_skeleton;
    if (m_skeleton)
        m_skeleton->AddBone(this);
}

// Unlinks both ways so that no neighbour keeps a pointer to the freed bone; the children become
// roots and are not deleted. The skeleton's list is not touched, so a listed bone must leave it
// before it is deleted, as ClearBones arranges.
CAnimBone::~CAnimBone()
{
    Detach();
    for (CAnimBone* child : m_children) {
        child->m_parent = nullptr;
        child->parentName.clear();
    }
}

const std::string& CAnimBone::GetParentName() const
{
    return m_parent ? m_parent->name : parentName;
}

// Empties only this bone's list: former children keep their parent pointer, so call it before any
// are attached. A negative count reserves nothing.
void CAnimBone::AllocChildren(int count)
{
    m_children.clear();
    m_children.reserve(static_cast<size_t>(std::max(count, 0)));
}

// Detach takes the child out of its old parent first, so it is not left in two lists; adding a
// present child again moves it to the end. Only the bone itself is refused: the caller must rule
// out a child that is an ancestor, as LinkByNames does.
void CAnimBone::AddChild(CAnimBone* child)
{
    if (!child || child == this)
        return;
    child->Detach();
    m_children.push_back(child);
    child->m_parent = this;
    child->parentName.clear();
}

void CAnimBone::RemoveChild(CAnimBone* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    m_children.erase(it);
    child->m_parent = nullptr;
    child->parentName.clear();
}

void CAnimBone::Detach()
{
    if (m_parent)
        m_parent->RemoveChild(this);
    parentName.clear();
}

// Copies values, then creates and fills one new bone per child, so the copies enter the skeleton's
// list depth first, a parent before its children. Children already under this bone stay.
void CAnimBone::CopySubtree(const CAnimBone& other)
{
    parentName.clear();
    if (m_parent && !m_skeleton) {
        m_skeleton = m_parent->m_skeleton;
        if (m_skeleton)
            m_skeleton->AddBone(this);
    }
    name = other.name;
    orientation = other.orientation;
    offset = other.offset;
    worldMatrix = other.worldMatrix;
    modelMatrix = other.modelMatrix;
    for (const CAnimBone* child : other.m_children) {
        CAnimBone* copy = new CAnimBone(this);
        copy->CopySubtree(*child);
    }
}

void CAnimBone::RebaseModelMatrix()
{
    if (!m_parent)
        return;
    // modelMatrix = (worldMatrix x parent.worldMatrix^-1) x parent.modelMatrix, in the order the
    // transforms act.
    Matrix4 parentInverse;
    m_parent->worldMatrix.GetInverse(parentInverse);
    Matrix4 result = worldMatrix;
    result.PostMultiply(parentInverse);
    result.PostMultiply(m_parent->modelMatrix);
    modelMatrix = result;
}

// Parent before children, because a child's new model matrix is built from the parent's model
// matrix, which must be rebased by then. skipSelf applies to the top bone only.
void CAnimBone::RebaseModelMatrices(bool skipSelf)
{
    if (!skipSelf)
        RebaseModelMatrix();
    for (CAnimBone* child : m_children)
        child->RebaseModelMatrices(false);
}

void CAnimBone::ComputeBindPose(const double parentRotation[9], const double parentPosition[3])
{
    // Take scale and shear out of the matrix: its rotation part becomes the orientation.
    float rows[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r][c] = worldMatrix.m[4 * c + r];
    AffineDecomposition parts;
    DecomposeAffine(rows, parts);
    Matrix4 pure;
    parts.q.ToMatrix4(pure);
    double rotation[9];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            rotation[3 * c + r] = pure.m[4 * c + r];
    // ToMatrix4 lays a rotation out as the transpose of QuaternionToMatrix, so parts.q cannot be
    // stored directly; going through the matrix gives the quaternion that QuaternionToMatrix turns
    // back into this rotation.
    orientation = MatrixToQuaternion(rotation);
    // The position in the parent's frame: the parent's rotation transposed applied to the difference.
    const double d[3] = {worldMatrix.m[12] - parentPosition[0], worldMatrix.m[13] - parentPosition[1],
                         worldMatrix.m[14] - parentPosition[2]};
    // With a parent at (1, 0, 0) whose quaternion is (0, 0, 0.7071, 0.7071), a bone at (1, 2, 0)
    // has d = (0, 2, 0) and gets the offset (-2, 0, 0).
    double local[3];
    for (int c = 0; c < 3; ++c)
        local[c] = parentRotation[3 * c + 0] * d[0] + parentRotation[3 * c + 1] * d[1] +
                   parentRotation[3 * c + 2] * d[2];
    offset.Set(float(local[0]), float(local[1]), float(local[2]));
    // The children see this bone's frame: the rotation the orientation stands for and this position.
    Matrix4 own;
    // Rebuilt from the stored float orientation, not from the decomposed matrix, so the children's
    // offsets fit the same rotation that UpdateModelMatrix later places them with.
    QuaternionToMatrix(orientation, own);
    double ownRotation[9];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            ownRotation[3 * c + r] = own.m[4 * c + r];
    const double ownPosition[3] = {worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14]};
    for (CAnimBone* child : m_children)
        child->ComputeBindPose(ownRotation, ownPosition);
}

// The parent is kept as a name, so the blocks may come in any order. PIVOT lands in worldMatrix,
// from which ComputeBindPose later derives orientation and offset. An unexpected keyword fails the
// bone.
int CAnimBone::ReadBoneBody(Loader* loader)
{
    loader->SetKeywordTable(BoneTable());
    const char* boneName = loader->ReadToken();
    if (!boneName)
        return -1;
    name = boneName;
    for (;;) {
        switch (loader->ReadKeyword()) {
        case B_PIVOT:
            loader->ReadMatrix(worldMatrix.m);
            break;
        case B_PARENT:
            parentName = TokenText(loader);
            break;
        case B_END_OF_BONE:
            loader->ReadToken();
            return 0;
        default:
            return -1;
        }
    }
}

int CAnimBone::ReadJoint(Loader* loader, int depth)
{
    // The top joint has depth 0, so depth 256 is still read and 257 refused.
    if (depth > MAX_JOINT_DEPTH) {
        VELK_LOG("joint blocks nest deeper than %d\n", MAX_JOINT_DEPTH);
        return -1;
    }
    loader->SetKeywordTable(JointTable());
    if (loader->ReadKeyword() != J_JOINT)
        return -1;
    for (;;) {
        switch (loader->ReadKeyword()) {
        case J_NAME:
            name = TokenText(loader);
            break;
        case J_ROTATION: {
            // The file has w first while Quaternion takes it last. Separate statements fix the
            // reading order, which function arguments would not.
            const float w = loader->ReadFloat();
            const float x = loader->ReadFloat();
            const float y = loader->ReadFloat();
            const float z = loader->ReadFloat();
            orientation = Quaternion(x, y, z, w);
            break;
        }
        case J_TRANSLATION: {
            const float x = loader->ReadFloat();
            const float y = loader->ReadFloat();
            const float z = loader->ReadFloat();
            offset.Set(x, y, z);
            break;
        }
        case J_CHILD_JOINTS: {
            const int count = loader->ReadInt();
            // Every child takes at least a few bytes: a count beyond the input is a corrupt file.
            if (count < 0 || count > loader->Remaining()) {
                VELK_LOG("joint \"%s\": %d child joints do not fit the file\n", name.c_str(), count);
                return -1;
            }
            AllocChildren(count);
            for (int i = 0; i < count; ++i) {
                CAnimBone* child = new CAnimBone(this);
                if (!m_skeleton) {
                    // Without a skeleton nothing would own the child.
                    RemoveChild(child);
                    delete child;
                    return -1;
                }
                // A child that fails stays linked and in the skeleton's list; the -1 passes up
                // through the levels to CAnimSkeleton::ReadJoints, which clears the bones.
                const int result = child->ReadJoint(loader, depth + 1);
                loader->SetKeywordTable(JointTable());
                if (result != 0)
                    return -1;
            }
            if (loader->ReadKeyword() != J_CHILD_JOINTS_END)
                return -1;
            break;
        }
        case J_JOINT_END:
            return 0;
        default:
            return -1;
        }
    }
}
