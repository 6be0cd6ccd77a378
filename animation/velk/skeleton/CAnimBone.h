#pragma once

// A node of a CAnimSkeleton's bone hierarchy: its name, parent and children, its orientation in the
// skeleton's model space and its offset in the parent's frame, and the matrices computed from them.
// The bone belongs to its skeleton's bone list; the children array only points at bones. Readers
// return 0 or -1 and leave the bones built so far for the skeleton to discard.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Quaternion.h"
#include "libvorrel/core/math/Vector3.h"

#include <string>
#include <vector>

class CAnimSkeleton;
class Loader;

class CAnimBone
{
public:
    // Joint blocks nest no deeper than this: a deeper file is refused instead of exhausting the stack.
    static constexpr int MAX_JOINT_DEPTH = 256;

    CAnimBone();
    explicit CAnimBone(CAnimSkeleton* skeleton);   // appends itself to the skeleton's bones
    explicit CAnimBone(CAnimBone* parent);         // the parent's last child, in its skeleton
    virtual ~CAnimBone();
    CAnimBone(const CAnimBone&) = delete;
    CAnimBone& operator=(const CAnimBone&) = delete;

    const std::string& GetParentName() const;   // the parent's name when attached
    void AllocChildren(int count);              // room for count; the children are forgotten
    void AddChild(CAnimBone* child);            // grows past the room allocated
    void RemoveChild(CAnimBone* child);         // nothing when not a child
    void Detach();
    void CopySubtree(const CAnimBone& other);
    void RebaseModelMatrices(bool skipSelf);
    void RebaseModelMatrix();
    // Orientation and offset of this bone and its subtree from the worldMatrix values, in double
    // precision; parentRotation and parentPosition describe the parent's frame (identity and 0 at a root).
    void ComputeBindPose(const double parentRotation[9], const double parentPosition[3]);
    void DebugDraw(bool lines, bool axes, bool rotationAxis) const;   // immediate-mode GL

    int ReadBoneBody(Loader* loader);           // after BONE: name, PIVOT, PARENT, END_OF_BONE name
    int ReadJoint(Loader* loader, int depth = 0);

    CAnimBone* GetParent() const { return m_parent; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    CAnimBone* GetChild(int i) const { return m_children[i]; }
    CAnimSkeleton* GetSkeleton() const { return m_skeleton; }

    Matrix4 worldMatrix;
    Vector3 modelPosition{0, 0, 0};
    Matrix4 modelMatrix;
    Quaternion orientation{0, 0, 0, 1};
    Vector3 offset{0, 0, 0};
    std::string name;
    std::string parentName;

private:
    std::vector<CAnimBone*> m_children;
    CAnimSkeleton* m_skeleton = nullptr;
    CAnimBone* m_parent = nullptr;
};

// The library's rotation matrix of a unit quaternion (x, y, z, w): element 1 = 2xy - 2zw, the
// transpose of Quaternion::ToMatrix4's; translation 0.
void QuaternionToMatrix(const Quaternion& q, Matrix4& out);
// The unit quaternion whose QuaternionToMatrix is the rotation r (row r, column c at r[3c + r]).
Quaternion MatrixToQuaternion(const double r[9]);
// v = a - (a - b) * t, written so that t = 0 gives a exactly; v may be a or b.
void Lerp(Vector3& v, const Vector3& a, const Vector3& b, float t);
// this = this - (this - other) * t
inline void LerpInPlace(Vector3& v, const Vector3& other, float t) { Lerp(v, v, other, t); }
