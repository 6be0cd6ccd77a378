/*
 * Round trips of animation state through its text form. A subject or a single queue is built,
 * brought to a time with Update, written to a string, read into a fresh object by a TextLoader,
 * and written again; equal text and equal poses show that nothing was lost. Other tests feed in
 * handmade texts and check the result code, the logged reason and what is left in the object after
 * a failure. The animation switches are global, so the fixture puts their defaults back after each
 * test.
 */
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "olk/Random.h"
#include "tests/animation/velk/SubjectFixtures.h"

#include <gtest/gtest.h>

using namespace velktest;

namespace {

struct StateTest : testing::Test
{
    void SetUp() override
    {
        // A fixed seed makes the random draws of a test repeat from run to run, so a failure can
        // be reproduced.
        olk::SRand(11);
        ASSERT_NE(w.type, nullptr);
    }
    void TearDown() override { g_animSwitches = AnimSwitches(); }

    // A humanoid mid-walk: base requests, a masked overlay with a modifier, a fade running.
    void Populate(CHumanoidSubject& subject)
    {
        ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
        subject.InitQueues(2);
        // The two base requests meet without a gap: "turned" covers 100 to 1100 and "armup" 1100
        // to 3100. The base therefore switches at exactly 1100, which is what starts the fade.
        Queue(subject, 0, "turned", 100, 1000);
        Queue(subject, 0, "armup", 1100, 2000)->lift = Vector3(0, 0, -3);
        CAnimRequest* overlay = Queue(subject, 1, "armup", 1000, 800);
        overlay->mask = w.type->FindMask("UpperBodyMask");
        // The overlay runs from 1000 to 1800 and blends in until 1100, so it is still playing,
        // past its blend, at the last update of 1150.
        overlay->blendToPrev = 100;
        auto modifier = std::make_unique<CRotAnimModifier>();
        modifier->startRotation = AboutZ(0.1f);
        overlay->AddModifier(std::move(modifier));
        subject.SetLookTarget(Vector3(30, 200, 150), 0.5f);
        // The order of the three updates matters. The one at 500 assembles the old base request,
        // since a first assembly records no switch; the one at 1100 meets the new request and
        // starts the fade; the one at 1150 leaves the subject 50 into it.
        subject.Update(500, true, true);
        subject.Update(1100, true, true);
        subject.Update(1150, true, true);
    }

    std::string Saved(CHumanoidSubject& subject)
    {
        return WrittenText([&](MDSOutStream* out) { subject.WriteHumanoid(out); });
    }

    SubjectWorld w;
};

} // namespace

TEST_F(StateTest, AHumanoidMidWalkSavesLoadsAndSavesTheSame)
{
    CHumanoidSubject subject;
    Populate(subject);
    // A guard on the setup: without a running fade the round trip would pass without having
    // covered the transition state.
    ASSERT_NE(subject.transitionStart, 0u);
    const std::string text = Saved(subject);
    EXPECT_EQ(text.find("PHYS_QUEUE"), std::string::npos);   // no ragdoll: no physics keywords
    EXPECT_EQ(text.find("PHYS_BODY_STATE"), std::string::npos);

    CHumanoidSubject loaded;
    TextLoader loader(text.c_str());
    ASSERT_EQ(loaded.ReadHumanoid(&loader, true), 0) << text;
    EXPECT_EQ(loaded.GetSkeletonType(), w.type);
    EXPECT_EQ(loaded.lastAssemblyTime, 1150u);
    EXPECT_EQ(Saved(loaded), text);
    // The reloaded pose is the saved subject's pose.
    for (int b = 0; b < subject.GetPose()->GetBoneCount(); ++b)
        ExpectMatrix(loaded.GetPose()->GetBone(b)->worldMatrix, subject.GetPose()->GetBone(b)->worldMatrix, 1e-3f);
    // Both go on alike.
    subject.Update(1300, true, true);
    // A later time makes the loaded subject assemble from its own queues and fade, so state that
    // was written and read alike but is unusable would show here.
    loaded.Update(1300, true, true);
    for (int b = 0; b < subject.GetPose()->GetBoneCount(); ++b)
        ExpectMatrix(loaded.GetPose()->GetBone(b)->worldMatrix, subject.GetPose()->GetBone(b)->worldMatrix, 1e-3f);
}

TEST_F(StateTest, BreathingTimesReadAsWholeMilliseconds)
{
    CHumanoidSubject subject;
    Populate(subject);
    std::string text = Saved(subject);
    // Each value is replaced from its keyword up to the line end, so the edit does not depend on
    // the number that was written and leaves the rest of the save as it was.
    const size_t offset = text.find("OFFSET");
    text.replace(offset, text.find('\n', offset) - offset, "OFFSET 1234.0");
    const size_t period = text.find("PERIOD");
    text.replace(period, text.find('\n', period) - period, "PERIOD 2000.75");
    CHumanoidSubject loaded;
    TextLoader loader(text.c_str());
    ASSERT_EQ(loaded.ReadHumanoid(&loader, true), 0);
    EXPECT_EQ(loaded.breathOffset, 1234u);
    // The fraction is cut off, not rounded: 2000.75 gives 2000, where rounding would give 2001.
    EXPECT_EQ(loaded.breathPeriod, 2000u);
}

TEST_F(StateTest, ReadingWithoutFullKeepsTheSkeletonType)
{
    CSubject subject;
    ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
    // The text names another skeleton type and carries ten identity matrices, one for each bone of
    // the fixture's skeleton.
    const std::string text = "SUBJECT SKEL_TYPE \"Other/computed.txt\" DIFF_MATS 10 " +
                             [] { std::string m; for (int i = 0; i < 10; ++i) m += "DIFF_MAT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "; return m; }() +
                             "END_OF_DIFF_MATS QUEUES 0 END_OF_QUEUES END_OF_SUBJECT";
    TextLoader loader(text.c_str());
    ASSERT_EQ(subject.ReadState(&loader, false), 0);
    // After a read that is not full, the name and the type disagree: the name is the one from the
    // text, while the type pointer is still the one set before. Code that looks at the name alone
    // would draw the wrong conclusion.
    EXPECT_EQ(subject.GetSkeletonType(), w.type);
    EXPECT_EQ(subject.GetSkeletonTypeName(), "Other/computed.txt");
}

TEST_F(StateTest, CraftedSavesFailWithAReason)
{
    // A null reason means that the log is not checked for that case.
    struct Case { const char* text; int result; const char* reason; };
    const std::string good = "SKEL_TYPE \"ZUNWoman/computed.txt\" ";
    const std::string queue = "ANIM_QUEUE ALWAYS_RETURN_REQUEST 1 REQUESTS ";
    // None of these texts sets up a skeleton type that exists. The first is the control that reads
    // successfully, so the failures after it come from what each text adds to or changes in that
    // frame.
    const Case cases[] = {
        {"SUBJECT QUEUES 0 END_OF_QUEUES END_OF_SUBJECT", 0, nullptr},
        {"SUBJECT QUEUES 0 END_OF_QUEUES PHYS_QUEUE ANIM_QUEUE END_OF_ANIM_QUEUE END_OF_PHYS_QUEUE END_OF_SUBJECT", -1,
         "PHYS_QUEUE without"},
        {"SUBJECT QUEUES 1000000 END_OF_SUBJECT", -1, "QUEUES 1000000"},
        {"SUBJECT QUEUES -2 END_OF_SUBJECT", -1, "QUEUES -2"},
        {"SUBJECT SCALE_KOEF 0 END_OF_SUBJECT", -1, "SCALE_KOEF"},
        {"SUBJECT SCALE_KOEF nan END_OF_SUBJECT", -1, "SCALE_KOEF"},
        {"SUBJECT SKEL_TYPE \"../../etc/computed.txt\" END_OF_SUBJECT", -1, "no data name"},
        {"SUBJECT SKEL_TYPE \"Nobody/computed.txt\" END_OF_SUBJECT", -1, "no skeleton type"},
        {"SUBJECT DIFF_MATS 3 END_OF_SUBJECT", -1, "DIFF_MATS 3"},
        {"SUBJECT PHYS_BODY_STATE END_OF_SUBJECT", -1, "PHYS_BODY_STATE without"},
        {"SUBJECT WHAT END_OF_SUBJECT", -1, nullptr},
    };
    for (const Case& c : cases) {
        // Log and subject are new for each case, so a count of one means that this very text
        // reported its reason once, with nothing carried over from the case before.
        CollectedLog log;
        CSubject subject;
        TextLoader loader(c.text);
        EXPECT_EQ(subject.ReadState(&loader, true), c.result) << c.text;
        if (c.reason)
            EXPECT_EQ(log.Count(c.reason), 1) << c.text << "\n" << log.text;
    }
    // With the skeleton type read first.
    const std::string withType[] = {
        // a failing queue before the end is a failure, not a success
        "SUBJECT " + good + "QUEUES 1 " + queue + "REQUEST START_TIME 9 END_TIME 3 END_OF_REQUEST END_OF_REQUESTS "
        "END_OF_ANIM_QUEUE END_OF_QUEUES END_OF_SUBJECT",
        "SUBJECT " + good + "QUEUES 2 " + queue + "END_OF_REQUESTS END_OF_ANIM_QUEUE END_OF_QUEUES END_OF_SUBJECT",
        "SUBJECT " + good + "QUEUES 1 " + queue + "REQUEST " + std::string(4000, ' ') + [] {
            // Two hundred nested animations are opened and none is closed, so the reader meets
            // deep nesting as well as an early end, and has to come back with -1.
            std::string deep;
            for (int i = 0; i < 200; ++i)
                deep += "ADV_CUSTOM_ANIMATION SUBANIMS SUBANIM ";
            return deep;
        }() + " END_OF_SUBJECT",
    };
    // The first text has a request that ends at 3 but starts at 9, and the second announces two
    // queues but holds one. The failure message is cut to 200 characters because the third text is
    // thousands long.
    for (const std::string& text : withType) {
        CollectedLog log;
        CSubject subject;
        TextLoader loader(text.c_str());
        EXPECT_EQ(subject.ReadState(&loader, true), -1) << text.substr(0, 200);
    }
    // A current index outside the list reads, with no current request and a logged reason.
    CollectedLog log;
    CSubject subject;
    const std::string current = "SUBJECT " + good + "QUEUES 1 " + queue + "REQUEST START_TIME 9 END_TIME 30 "
                                "END_OF_REQUEST END_OF_REQUESTS CURRENT_REQUEST_IDX 99 END_OF_ANIM_QUEUE END_OF_QUEUES "
                                "END_OF_SUBJECT";
    TextLoader loader(current.c_str());
    ASSERT_EQ(subject.ReadState(&loader, true), 0);
    EXPECT_EQ(subject.GetQueue(0)->GetCurrent(), nullptr);
    EXPECT_EQ(log.Count("CURRENT_REQUEST_IDX 99"), 1);
}

TEST_F(StateTest, AHumanoidThatFailsIsResetFully)
{
    CHumanoidSubject subject;
    // The skeleton type and the queue count come before the unknown word, so both have been read
    // by the time the failure happens. The null type and the zero queues below show that the
    // reader undoes them.
    TextLoader loader("HUMANOID SKEL_TYPE \"ZUNWoman/computed.txt\" QUEUES 1 ANIM_QUEUE BOGUS END_OF_HUMANOID");
    EXPECT_EQ(subject.ReadHumanoid(&loader, true), -1);
    EXPECT_EQ(subject.GetSkeletonType(), nullptr);
    EXPECT_EQ(subject.GetQueueCount(), 0);
    TextLoader head("HUMANOID HEAD FIRST_INIT 0 NOSE END_OF_HEAD END_OF_HUMANOID");
    EXPECT_EQ(subject.ReadHumanoid(&head, true), -1);
}

TEST_F(StateTest, QueuesReadBackWithoutTheirCurrentRequest)
{
    CSubject subject;
    ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
    subject.InitQueues(1);
    CAnimQueue& queue = *subject.GetQueue(0);
    Queue(subject, 0, "armup", 100, 200);
    Queue(subject, 0, "armdown", 300, 200);
    // A current request is set on purpose: the keyword's absence from the text then shows that the
    // writer leaves it out, and not that there was none to write.
    queue.SetCurrent(queue.Get(1));
    const std::string text = WrittenText([&](MDSOutStream* out) { queue.Write(out); });
    EXPECT_EQ(text.find("CURRENT_REQUEST_IDX"), std::string::npos);
    CAnimQueue copy;
    copy.SetOwner(&subject);
    copy.SetCurrent(nullptr);
    TextLoader loader(text.c_str());
    ASSERT_EQ(copy.Read(&loader), 0);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetCurrent(), nullptr);
    EXPECT_EQ(WrittenText([&](MDSOutStream* out) { copy.Write(out); }), text);

    CollectedLog log;
    std::string indexed = text;
    // The index goes behind the requests, just before the queue's end, when the two requests it
    // refers to have been read. It counts from zero, so 1 is the second request and 99 is outside.
    indexed.insert(indexed.find("END_OF_ANIM_QUEUE"), "CURRENT_REQUEST_IDX 1\n");
    CAnimQueue second;
    second.SetOwner(&subject);
    TextLoader again(indexed.c_str());
    ASSERT_EQ(second.Read(&again), 0);
    EXPECT_EQ(second.GetCurrent(), second.Get(1));
    std::string outside = text;
    outside.insert(outside.find("END_OF_ANIM_QUEUE"), "CURRENT_REQUEST_IDX 99\n");
    CAnimQueue third;
    third.SetOwner(&subject);
    TextLoader third_loader(outside.c_str());
    ASSERT_EQ(third.Read(&third_loader), 0);
    EXPECT_EQ(third.GetCurrent(), nullptr);
    EXPECT_EQ(log.Count("CURRENT_REQUEST_IDX 99"), 1);
}

// A queue keeps its changed flag through a save: one whose changes the pose has taken reads back
// unchanged although its requests are added again, one with changes pending reads back changed.
TEST_F(StateTest, AQueueReadsBackItsChangedFlagAsSaved)
{
    CSubject subject;
    ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
    subject.InitQueues(1);
    CAnimQueue& queue = *subject.GetQueue(0);
    Queue(subject, 0, "armup", 100, 200);
    Queue(subject, 0, "armdown", 300, 200);
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "changes pending" : "changes taken");
        queue.changed = pending;
        const std::string text = WrittenText([&](MDSOutStream* out) { queue.Write(out); });
        CAnimQueue copy;
        copy.SetOwner(&subject);
        // The copy starts with the opposite flag, so the value checked below can only have come
        // from the text, not from a default or from the adding of the requests.
        copy.changed = !pending;
        TextLoader loader(text.c_str());
        ASSERT_EQ(copy.Read(&loader), 0);
        EXPECT_EQ(copy.Count(), 2);
        EXPECT_EQ(copy.changed, pending);
        EXPECT_EQ(WrittenText([&](MDSOutStream* out) { copy.Write(out); }), text);
    }
}

TEST_F(StateTest, SavedQueuesHoldAtMostSoManyRequests)
{
    CSubject subject;
    ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", true), 0);
    std::string text = "ANIM_QUEUE REQUESTS ";
    // The loop includes the limit itself and so writes one request more than allowed. The requests
    // run from i to i + 1 and never overlap, which leaves the count as the reason to refuse them.
    for (int i = 0; i <= CAnimQueue::MAX_READ_REQUESTS; ++i)
        text += "REQUEST START_TIME " + std::to_string(i) + " END_TIME " + std::to_string(i + 1) + " END_OF_REQUEST ";
    CollectedLog log;
    CAnimQueue queue;
    queue.SetOwner(&subject);
    TextLoader loader(text.c_str());
    EXPECT_EQ(queue.Read(&loader), -1);
    // The requests read before the limit was passed are dropped too; a failed read leaves an empty
    // queue, not a part of one.
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(log.Count("more than"), 1);
}
