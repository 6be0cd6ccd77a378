// Foot-step and pose records: their defaults, the queues that own them, truncation, and the names
// saved records carry.

#include "game/unitanim/planners/AnimRecords.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "tests/game/unitanim/planners/PlannerFixtures.h"

#include <gtest/gtest.h>

using namespace subjtest;

namespace {

// Checks foot-step and pose records on their own, without a planner. The queue tests build steps
// that differ only in their time, so the surviving times show which records were kept and in what
// order. The last test needs a loaded skeleton type, because it turns folder and mask pointers
// into names and back again.
std::unique_ptr<FootStep> At(uint32_t time)
{
    auto s = std::make_unique<FootStep>();
    s->time = time;
    return s;
}

TEST(AnimRecords, DefaultsAreThoseOfANewRecord)
{
    const FootStep step;
    EXPECT_EQ(step.mS, 1);
    EXPECT_EQ(step.uDir, -1);
    EXPECT_EQ(step.tF, 1.0f);
    EXPECT_EQ(step.aMK, 1.0f);
    EXPECT_EQ(step.matId, -1);
    EXPECT_EQ(step.rotB.w, 1.0f);
    EXPECT_EQ(step.rotUB.w, 1.0f);
    EXPECT_FALSE(step.proc);
    EXPECT_FALSE(IsCrawlOrProneStep(step));
    const AnimPos pose;
    EXPECT_EQ(pose.soundFlag, 1);
    EXPECT_EQ(pose.uDir, -1);
    EXPECT_EQ(pose.matId, -1);
    EXPECT_EQ(pose.aMK, 1.0f);
    EXPECT_EQ(pose.aRot.w, 1.0f);
    // Both steps change a single field from its default, so an mS of 4 and an sS of 2 are each
    // shown to be enough alone.
    FootStep crawl;
    crawl.mS = 4;
    EXPECT_TRUE(IsCrawlOrProneStep(crawl));
    FootStep prone;
    prone.sS = 2;
    EXPECT_TRUE(IsCrawlOrProneStep(prone));
}

TEST(AnimRecords, TruncationKeepsTheStepNearestTheTime)
{
    struct Case
    {
        uint32_t time, limit;
        std::vector<uint32_t> steps, kept;
    };
    // At time 160 the step of 200 is 40 away and that of 100 is 60 away, so 200 is kept and only
    // 300 goes. At 150 both are 50 away and the earlier wins, unless a limit of 120 rules out 100.
    const Case cases[] = {
        {150, 0, {100, 200, 300}, {100}},          // a tie: the earlier
        {160, 0, {100, 200, 300}, {100, 200}},     // the later is nearer
        {120, 0, {100, 200, 300}, {100}},
        {150, 120, {100, 200, 300}, {100, 200}},   // the earlier one lies before the limit
        {50, 0, {100, 200, 300}, {100}},           // the first is later than the time
        {400, 0, {100, 200, 300}, {100, 200, 300}},   // nothing later: nothing goes
        {150, 0, {}, {}},
    };
    for (const Case& c : cases) {
        FootStepQueue queue;
        for (uint32_t t : c.steps)
            queue.Append(At(t));
        queue.TruncateSteps(c.time, c.limit);
        std::vector<uint32_t> left;
        for (int i = 0; i < queue.Count(); ++i)
            left.push_back(queue.At(i)->time);
        EXPECT_EQ(left, c.kept) << "at " << c.time << " limit " << c.limit;
    }
}

TEST(AnimRecords, QueuesOwnTheirRecordsInOrder)
{
    FootStepQueue queue;
    // A null record is ignored, so the queue never holds an empty entry.
    queue.Append(nullptr);
    EXPECT_EQ(queue.Count(), 0);
    FootStep* a = nullptr;
    FootStep* b = nullptr;
    FootStep* c = nullptr;
    EXPECT_FALSE(queue.FirstTwo(a, b));
    for (uint32_t t : {1u, 2u, 3u})
        queue.Append(At(t));
    ASSERT_TRUE(queue.FirstThree(a, b, c));
    EXPECT_EQ(c->time, 3u);
    // The swap goes by position, not time: 1, 2, 3 becomes 1, 3, 2.
    queue.SwapLastTwo();
    EXPECT_EQ(queue.At(1)->time, 3u);
    EXPECT_EQ(queue.Last()->time, 2u);
    for (int i = 0; i < queue.Count(); ++i)
        queue.At(i)->proc = true;
    queue.ClearProcessed();
    EXPECT_FALSE(queue.At(2)->proc);
    // Dropping step 1 leaves 3 in front, since the swapped order stays.
    queue.DeleteFirst();
    EXPECT_EQ(queue.First()->time, 3u);
    queue.DeleteAll();
    EXPECT_TRUE(queue.IsEmpty());
    // Deleting from an empty queue must do nothing; the test passes here by not crashing.
    queue.DeleteFirst();

    AnimPosQueue poses;
    for (uint32_t t : {100u, 200u, 300u}) {
        auto p = std::make_unique<AnimPos>();
        p->time = t;
        p->proc = true;
        poses.Append(std::move(p));
    }
    // Poses follow the same tie rule as steps: 150 lies midway between 100 and 200, so only 100
    // stays.
    poses.TruncatePoses(150, 0);
    EXPECT_EQ(poses.Count(), 1);
    poses.ClearProcessed();
    EXPECT_FALSE(poses.First()->proc);
}

TEST(AnimRecords, SavedNamesFindTheFolderAndMaskAgain)
{
    SubjectsWorld world;
    CSkeletonType* type = world.system->GetSkeletonTypeManager()->GetSkeletonType("Creature/computed.txt", true);
    ASSERT_NE(type, nullptr);
    AnimPos pose;
    pose.aT = type->FindAnimType("Move/");
    pose.aMask = type->FindMask("ChapadlaMask");
    // Both values are out of range on purpose; binding brings them back to 0 and -1.
    pose.lad = 9;
    pose.uDir = -4;
    PrepareForSave(pose);
    EXPECT_EQ(pose.aTName, "Move/");
    EXPECT_EQ(pose.aMaskName, "ChapadlaMask");
    // With the pointers cleared, only the saved names can bring the folder and mask back.
    pose.aT = nullptr;
    pose.aMask = nullptr;
    BindAfterLoad(pose, type);
    EXPECT_EQ(pose.aT, type->FindAnimType("Move/"));
    EXPECT_EQ(pose.aMask, type->FindMask("ChapadlaMask"));
    EXPECT_EQ(pose.lad, 0);
    EXPECT_EQ(pose.uDir, -1);
    // Without a folder the name is cleared; without a type nothing is found.
    pose.aT = nullptr;
    PrepareForSave(pose);
    EXPECT_EQ(pose.aTName, "");
    // The mask is still bound from the first load, so binding without a type must clear the old
    // pointer too.
    pose.aMaskName = "ChapadlaMask";
    BindAfterLoad(pose, nullptr);
    EXPECT_EQ(pose.aMask, nullptr);
    world.system->GetSkeletonTypeManager()->Release(type);
}

} // namespace
