/*
 * Swaps the animation type and mask pointers of planned records for names when saving and back
 * when loading, and implements the queue operations that reorder the last two records or reset
 * their proc flags.
 */
#include "game/unitanim/planners/AnimRecords.h"

#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/skeleton/CSkeletonType.h"

#include <utility>

void PrepareForSave(FootStep& step)
{
    if (step.aT)
        step.aTName = step.aT->name;
}

void PrepareForSave(AnimPos& pose)
{
    if (pose.aT)
        pose.aTName = pose.aT->name;
    if (pose.aMask)
        pose.aMaskName = pose.aMask->name;
}

void BindAfterLoad(FootStep& step, const CSkeletonType* type)
{
    if (type) {
        // The lookup needs the name before it is cleared. Binding again with a type and no
        // PrepareForSave in between finds an empty name and sets aT to null.
        step.aT = step.aTName.empty() ? nullptr : type->FindAnimType(step.aTName.c_str());
        step.aTName.clear();
    } else {
        step.aT = nullptr;
    }
    step.uDir = ValidDirection(step.uDir);
    step.ladderInfo = ValidLadderKind(step.ladderInfo);
    if (step.lAnim != 1 && step.lAnim != 2)
        step.lAnim = 0;
}

void BindAfterLoad(AnimPos& pose, const CSkeletonType* type)
{
    if (type) {
        pose.aT = pose.aTName.empty() ? nullptr : type->FindAnimType(pose.aTName.c_str());
        pose.aMask = pose.aMaskName.empty() ? nullptr : type->FindMask(pose.aMaskName.c_str());
        pose.aTName.clear();
        pose.aMaskName.clear();
    } else {
        pose.aT = nullptr;
        pose.aMask = nullptr;
    }
    // Out of range values fall back to none: a direction of 9 becomes -1, a ladder kind of 5
    // becomes 0.
    pose.uDir = ValidDirection(pose.uDir);
    pose.lad = ValidLadderKind(pose.lad);
}

void FootStepQueue::SwapLastTwo()
{
    const size_t n = m_items.size();
    // Only the owning pointers trade places, so record pointers obtained earlier stay valid.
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
