#pragma once

// Humanoid bodies: a skeleton type ("HUMANOID_SKELETON_TYPE") that knows the bones walking needs,
// animation types and entries that measure, once their clips are loaded, how far each walking,
// running or standing animation moves the feet (the step parameters the planners choose foot-step
// animations by), and the import correction that puts imported humanoid clips on the standing
// toe. CJointTwistSet measures how far a set of joints turns about the vertical axis between two
// key frames. Main thread only.

#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "libvorrel/core/math/Quaternion.h"

#include <vector>

class CFrame;

// Step-parameter indices, looked up whenever a humanoid skeleton type is made; -1 when missing.
namespace StepParam {
extern int LEG;
extern int STEP_DIRECTION;
extern int NEXT_STEP_DIRECTION;
extern int STEP_LENGTH;
extern int NEXT_STEP_LENGTH;
extern int STEP_WIDTH;
extern int NEXT_STEP_WIDTH;
extern int STEP_HEIGHT;
extern int NEXT_STEP_HEIGHT;
void LookUp();
}

class CHumanoidSkeletonType : public CSkeletonType
{
public:
    enum BoneSlot { LEFT_TOE = 0, RIGHT_TOE, RIGHT_FINGER, LEFT_HAND, BONE_SLOTS };

    CHumanoidSkeletonType();
    ~CHumanoidSkeletonType() override;

    int LoadSkeleton(const char* path, const char* jointFile) override;
    CAnimType* CreateAnimType(Loader* loader) override;
    int Read(Loader* loader) override;          // to END_OF_HUMANOID_SKELETON_TYPE
    int Write(MDSOutStream* out) override;

    int GetBoneIndex(int slot) const { return slot >= 0 && slot < BONE_SLOTS ? m_bones[slot] : -1; }
    int MovingToe(int leg) const { return leg >= 0 && leg < BONE_SLOTS ? m_bones[leg] : -1; }
    int StandingToe(int leg) const { return leg == 0 ? m_bones[RIGHT_TOE] : m_bones[LEFT_TOE]; }

private:
    int m_bones[BONE_SLOTS] = {-1, -1, -1, -1};
};

class CHumanoidAnimType : public CAnimType
{
public:
    CHumanoidAnimType(CSkeletonType* skeletonType, CStdAnimType* parent) : CAnimType(skeletonType, parent) {}

    int Read(Loader* loader) override;          // to END_OF_HUMANOID_ANIM_TYPE
    int Write(MDSOutStream* out) override;
    char GetTag() const override { return 'H'; }
    bool HasTag(char tag) const override { return tag == 'G' || tag == 'H' || tag == 'S'; }
    CAnimTreeItem* CreateChild(Loader* loader) override;
    void GetImportCorrection(const char* fileName, const CAnimSkeleton& skeleton, int frameCount,
                             std::vector<Matrix4>& boneMatrices, Matrix4& correction) const override;

    int GetStandingToe() const;                 // -1 when the type has no such bone
};

class CHumanoidAnimInfo : public CAnimInfo
{
public:
    explicit CHumanoidAnimInfo(CStdAnimType* owner) : CAnimInfo(owner) {}

    int Read(Loader* loader) override;          // to END_OF_HUMANOID_ANIM_INFO
    int Write(MDSOutStream* out) override;
    int AfterLoad() override;                   // the hit times, then the step parameters

private:
    void ComputeStepParams();
};

class CJointTwistSet
{
public:
    void AddJoint(int jointIndex);              // a negative index is ignored
    void SetFrameA(const CFrame* frame);
    void SetFrameB(const CFrame* frame);
    float GetAverageAngle();
    float GetAverageDeviation();
    int GetCount() const { return static_cast<int>(m_items.size()); }

private:
    struct Item
    {
        int joint;
        Quaternion a{0, 0, 0, 1};
        Quaternion b{0, 0, 0, 1};
        float angle = 0.0f;
        float deviation = 0.0f;
    };
    static Quaternion RotationIn(const CFrame* frame, int joint);
    void Compute();

    std::vector<Item> m_items;
    bool m_dirty = false;
    float m_averageAngle = 0.0f;
    float m_averageDeviation = 0.0f;
    const CFrame* m_frameA = nullptr;
    const CFrame* m_frameB = nullptr;
};
