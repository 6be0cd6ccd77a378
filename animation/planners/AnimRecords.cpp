/*
 * Turns the folder and mask pointers of steps and poses into names for a save, and names back into
 * pointers after a load. PrepareForSave must run before the names are written; BindAfterLoad also
 * brings loaded numbers into range.
 */
#include "animation/planners/AnimRecords.h"

#include "animation/velk/CAnimType.h"
#include "animation/velk/CSkeletonMask.h"
#include "animation/velk/CSkeletonType.h"

#include <utility>

void PrepareForSave(FootStep& step)
{
    step.aTName = step.aT ? step.aT->name : std::string();
}

void PrepareForSave(AnimPos& pose)
{
    pose.aTName = pose.aT ? pose.aT->name : std::string();
    pose.aMaskName = pose.aMask ? pose.aMask->name : std::string();
}

void BindAfterLoad(FootStep& step, const CSkeletonType* type)
{
    step.aT = type && !step.aTName.empty() ? type->FindAnimType(step.aTName.c_str()) : nullptr;
    step.uDir = ValidDirection(step.uDir);
    step.ladderInfo = ValidLadderKind(step.ladderInfo);
    // lAnim keeps 1 and 2; another value, such as 3 or -1, becomes 0.
    if (step.lAnim != 1 && step.lAnim != 2)
        step.lAnim = 0;
}

void BindAfterLoad(AnimPos& pose, const CSkeletonType* type)
{
    pose.aT = type && !pose.aTName.empty() ? type->FindAnimType(pose.aTName.c_str()) : nullptr;
    pose.aMask = type && !pose.aMaskName.empty() ? type->FindMask(pose.aMaskName.c_str()) : nullptr;
    pose.uDir = ValidDirection(pose.uDir);
    pose.lad = ValidLadderKind(pose.lad);
}

void FootStepQueue::SwapLastTwo()
{
    const size_t n = m_items.size();
    // A shorter queue stays as it is; the test also keeps n - 2 from wrapping below zero.
    if (n >= 2)
        std::swap(m_items[n - 1], m_items[n - 2]);
}

void FootStepQueue::ClearProcessed()
{
    for (auto& step : m_items)
        step->proc = false;
}

void AnimPosQueue::ClearProcessed()
{
    for (auto& pose : m_items)
        pose->proc = false;
}
