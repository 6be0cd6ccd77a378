#pragma once

// The records the unit animation planners plan ahead in: foot steps of a walking body (FootStep,
// animation/velk/subject/AnimSubjectSeams.h) and poses of a non-humanoid body (AnimPos), each kept in an
// ordered queue that owns them, oldest first. Saved records name their animation type and mask by
// name; PrepareForSave writes the names (a record whose folder is not found yet keeps the name it
// was read with) and BindAfterLoad finds the objects again in a skeleton type, after which the
// names are spent, and brings saved values that index tables back into their range. Without a
// type (a planner not yet given its body) the names wait for the next bind. Main thread only.

#include "animation/velk/subject/AnimSubjectSeams.h"
#include "animation/velk/VelkBlocks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSkeletonType;

// One planned pose of a non-humanoid body.
struct AnimPos
{
    VELK_KEPT_BLOCKS

    CAnimType* aT = nullptr;          // folder the pose's animation is chosen from
    std::string aTName;               // its name while saved
    CAnimParamValues params;          // LEG, TYPE, STEP_LENGTH ...
    bool aInv = false;                // play the animation reversed
    float aMK = 1.0f;                 // blend factor
    uint32_t time = 0;                // when the pose is reached
    uint32_t lng = 0;                 // how long the move into it takes
    SFieldId field;
    Vector3 uPos{0, 0, 0};
    bool proc = false;                // turned into a request
    bool com = false;                 // height and tilt computed
    bool chn = false;
    int32_t lad = 0;                  // ladder kind 0..4
    int32_t uDir = -1;                // direction index, -1 none
    Quaternion rotB{0, 0, 0, 1};      // body rotation
    Quaternion aRot{0, 0, 0, 1};      // additional rotation of the masked bones
    CSkeletonMask* aMask = nullptr;   // the skeleton type's; none: no masked rotation
    std::string aMaskName;
    int32_t matId = -1;
    bool soundPlayed = false;
    bool playSound = false;
    int32_t soundFlag = 1;
};

// A step is crawl or prone when it crawls (movement kind 4) or lies (posture 2).
inline bool IsCrawlOrProneStep(const FootStep& step)
{
    return step.mS == 4 || step.sS == 2;
}

// Direction indices and ladder kinds as tables take them: a saved value outside -1..7 is no
// direction, one outside 0..4 no ladder.
inline int32_t ValidDirection(int32_t direction)
{
    return direction >= -1 && direction <= 7 ? direction : -1;
}
inline int32_t ValidLadderKind(int32_t kind)
{
    return kind >= 0 && kind <= 4 ? kind : 0;
}

void PrepareForSave(FootStep& step);
void PrepareForSave(AnimPos& pose);
// Finds the folder (and mask) by the saved names in the type (none for an unknown name or without
// a type) and brings direction, ladder kind and ladder animation into range.
void BindAfterLoad(FootStep& step, const CSkeletonType* type);
void BindAfterLoad(AnimPos& pose, const CSkeletonType* type);

// An ordered list of owned records, oldest first.
template <class T>
class RecordQueue
{
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    T* At(int i) const { return i >= 0 && i < Count() ? m_items[static_cast<size_t>(i)].get() : nullptr; }
    T* First() const { return At(0); }
    T* Last() const { return At(Count() - 1); }
    void Append(std::unique_ptr<T> item)
    {
        if (item)
            m_items.push_back(std::move(item));
    }
    void DeleteAll() { m_items.clear(); }
    void DeleteFirst()
    {
        if (!m_items.empty())
            m_items.erase(m_items.begin());
    }
    void DeleteAfter(int index)
    {
        if (index + 1 < Count())
            m_items.erase(m_items.begin() + (index + 1), m_items.end());
    }
    // The first two or three records; false (outputs untouched) when there are fewer.
    bool FirstTwo(T*& a, T*& b) const
    {
        if (Count() < 2)
            return false;
        a = At(0), b = At(1);
        return true;
    }
    bool FirstThree(T*& a, T*& b, T*& c) const
    {
        if (Count() < 3)
            return false;
        a = At(0), b = At(1), c = At(2);
        return true;
    }
    // The record after the time to finish with: the first later than the time, or the one before
    // it when that one is at or after the limit and not farther from the time (the earlier wins a
    // tie). Every record after it goes; nothing goes when no record is later than the time.
    void TruncateAt(uint32_t time, uint32_t limit)
    {
        int later = -1;
        for (int i = 0; i < Count() && later < 0; ++i)
            if (m_items[static_cast<size_t>(i)]->time > time)
                later = i;
        if (later < 0)
            return;
        int kept = later;
        if (later > 0) {
            const uint32_t before = m_items[static_cast<size_t>(later - 1)]->time;
            const uint32_t after = m_items[static_cast<size_t>(later)]->time;
            if (before >= limit && time - before <= after - time)
                kept = later - 1;
        }
        DeleteAfter(kept);
    }

protected:
    std::vector<std::unique_ptr<T>> m_items;
};

class FootStepQueue : public RecordQueue<FootStep>
{
public:
    void SwapLastTwo();   // the steps of the last two places change places
    void ClearProcessed();
    void TruncateSteps(uint32_t time, uint32_t limit) { TruncateAt(time, limit); }
};

class AnimPosQueue : public RecordQueue<AnimPos>
{
public:
    void ClearProcessed();
    void TruncatePoses(uint32_t time, uint32_t limit) { TruncateAt(time, limit); }
};
