#pragma once

// The animation library's skeleton: a named list of bones forming a hierarchy (the first bone is the
// root) and the transform that places the whole skeleton in the world (root offset, scale,
// orientation, heading and position). Read from the engine's bone files (SKELETON ... BONE ...) or
// from joint files (SKELETON ... JOINTS ... SKELETON_END); a failed read leaves no bones and gives
// -1. Main thread only.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Quaternion.h"
#include "libvorrel/core/math/Vector3.h"

#include <string>
#include <vector>

class CAnimBone;
class CFrame;
class Loader;

class CAnimSkeleton
{
public:
    CAnimSkeleton();
    CAnimSkeleton(const CAnimSkeleton& other);
    CAnimSkeleton& operator=(const CAnimSkeleton&) = delete;
    virtual ~CAnimSkeleton();

    int LoadBones(const char* path);    // -1 when the file cannot be opened or read
    int LoadJoints(const char* path);
    int ReadBones(Loader* loader);
    int ReadJoints(Loader* loader);
    void CopyFrom(const CAnimSkeleton& other);   // the orientation stays this skeleton's own
    void ClearBones();
    void AddBone(CAnimBone* bone);
    int FindBone(const char* name) const;        // the first of that exact name, or -1
    void SetAngle(float angle);                  // orientation about +z
    void ApplyFrame(const CFrame& frame);
    void UpdatePose(bool computeWorld, bool useScale);
    void UpdateBone(int index, bool computeWorld);
    void GetBonePosition(int index, Vector3& out, bool update);
    // The world positions of two bones of the pose as it stands, the same as updating each with
    // GetBonePosition in turn; the ancestors both share and the root placement are worked out once.
    void GetBonePositions(int first, Vector3& outFirst, int second, Vector3& outSecond);
    void GetBoneModelPosition(int index, Vector3& out, bool update);
    void RecomputeBindPose();
    void DrawBones(float r, float g, float b) const;

    int GetBoneCount() const { return static_cast<int>(m_bones.size()); }
    CAnimBone* GetBone(int index) const { return m_bones[index]; }
    const std::vector<CAnimBone*>& GetBones() const { return m_bones; }

    std::string name;
    Matrix4 rootMatrix = MATRIX4_IDENTITY;
    Vector3 rootOffset{0, 0, 0};
    Vector3 position{0, 0, 0};
    float heading = 0.0f;    // radians about +z, applied reversed
    float angle = 0.0f;
    Quaternion orientation{0, 0, 0, 1};
    float scale = 1.0f;

private:
    void ComputeRootMatrix(bool useScale);
    void UpdateModelMatrices(CAnimBone* bone);   // the bone and, recursively, its children
    void UpdateModelMatrix(CAnimBone* bone);     // the bone alone
    void LinkByNames();
    // The bone's world or model matrix, brought up to date first when asked; nullptr for no bone.
    const Matrix4* BoneMatrices(int index, bool update, bool world);
    void FinishPose();

    std::vector<CAnimBone*> m_bones;   // owned
};
