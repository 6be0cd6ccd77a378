// The non-humanoid, head and item subjects: kind settings by sub-race, skeleton paths, folders,
// the stand-up request, and the factory the soldiers and items are given.

#include "game/unitanim/planners/AnimRecords.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "game/unitanim/subjects/UnitAnimationLayer.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/subject/CSubject.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "tests/game/unitanim/subjects/SubjectsFixtures.h"

#include <gtest/gtest.h>

using namespace subjtest;

namespace {

// Checks what creature, head and item subjects take from a unit or record: skeleton type, folders,
// masks, settings and planners. The path is read while a subject is constructed, so the tests
// change a row or record first and build the subject afterwards. The fixture members are destroyed
// in reverse order: the units go first, then the database, and the animation system last.
struct SmallSubjectsTest : testing::Test
{
    // The subject gets a raw pointer, so the fixture keeps the unit alive for as long as the test
    // uses the subject. When the vector grows, the smart pointers move but the units stay where
    // they are.
    std::unique_ptr<CNonHumanoidAnimSubject> Creature(int subrace)
    {
        units.push_back(unitWorld.MakeUnit(4, subrace));
        return std::make_unique<CNonHumanoidAnimSubject>(units.back().get(), nullptr);
    }

    SubjectsWorld world;
    UnitWorld unitWorld;
    std::vector<std::unique_ptr<CStratUnit>> units;
};

TEST_F(SmallSubjectsTest, KindSettingsFollowTheSubrace)
{
    struct Case
    {
        int subrace;
        float hover;
        bool ground, special, still, transition;
        const char* specialMask;
        const char* upperMask;
    };
    // A null name means the subject must have no such mask. The fixture's types define all three
    // masks, so a null comes from the kind's settings and not from a missing mask. Among these
    // rows 18 alone has the special tilt, 22 alone clears the transition flag and 27 alone is
    // static.
    const Case cases[] = {
        {13, 0.0f, true, false, false, true, nullptr, nullptr},
        {18, 5.0f, false, true, false, true, "ChapadlaMask", nullptr},
        {22, 5.0f, true, false, false, false, nullptr, nullptr},
        {27, 5.0f, true, false, true, true, nullptr, "UpperBodyMask"},
        {30, 0.0f, true, false, false, true, nullptr, "UpperBodyMask"},
        {11, 0.0f, false, false, false, true, nullptr, nullptr},
        {24, 5.0f, true, false, false, true, nullptr, nullptr},
        {10, 5.0f, false, false, false, true, nullptr, nullptr},
        {8, 5.0f, false, false, false, true, nullptr, nullptr},
        {32, 5.0f, false, false, false, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto subject = Creature(c.subrace);
        // The folder check below dereferences what the type provides, so a missing type has to end
        // the test here.
        ASSERT_NE(subject->GetSubject()->GetSkeletonType(), nullptr) << c.subrace;
        EXPECT_EQ(subject->hoverHeight, c.hover) << c.subrace;
        EXPECT_EQ(subject->groundTilt, c.ground) << c.subrace;
        EXPECT_EQ(subject->specialTilt, c.special) << c.subrace;
        EXPECT_EQ(subject->staticBody, c.still) << c.subrace;
        EXPECT_EQ(subject->transitionFlag, c.transition) << c.subrace;
        if (c.specialMask) {
            ASSERT_NE(subject->specialTiltMask, nullptr) << c.subrace;
            EXPECT_EQ(subject->specialTiltMask->name, c.specialMask);
        } else {
            EXPECT_EQ(subject->specialTiltMask, nullptr) << c.subrace;
        }
        if (c.upperMask) {
            ASSERT_NE(subject->upperBodyMask, nullptr) << c.subrace;
            EXPECT_EQ(subject->upperBodyMask->name, c.upperMask);
        } else {
            EXPECT_EQ(subject->upperBodyMask, nullptr) << c.subrace;
        }
        EXPECT_EQ(subject->GetFolder(CNonHumanoidAnimSubject::STAND_UP)->name, "StandUp/");
        EXPECT_EQ(subject->GetSubject()->GetQueueCount(), 2);
        EXPECT_TRUE(subject->GetSubject()->GetQueue(1)->alwaysReturn);
    }
}

TEST_F(SmallSubjectsTest, AShortOrForeignPathGivesNoTypeAndNoReport)
{
    ReportScope reports;
    // The first two paths have 15 and 14 characters and leave no file name after the folder. The
    // third is long enough but starts with another folder. The fourth is well formed, yet its name
    // no_skel.txt also gives no type.
    for (const char* path : {"Tactical/Anims/", "tactical/anims", "Data/Anims/Creature/computed.txt",
                             "tactical/anims/no_skel.txt"}) {
        unitWorld.SetSkeleton(13, path);
        auto subject = Creature(13);
        EXPECT_EQ(subject->GetSubject()->GetSkeletonType(), nullptr) << path;
        EXPECT_EQ(subject->GetFolder(CNonHumanoidAnimSubject::STANCE), nullptr) << path;
    }
    // Checked before the next path, because that one must add a report to the same log.
    EXPECT_EQ(reports.log.text, "");
    // The 15 characters of the folder are cut from the 26 of this path, and the remaining
    // Missing.txt is the name that gets reported.
    unitWorld.SetSkeleton(13, "Tactical/Anims/Missing.txt");
    auto missing = Creature(13);
    EXPECT_EQ(reports.log.Count("Cannot find skeleton type \"Missing.txt\"!"), 1);
}

TEST_F(SmallSubjectsTest, TheStandUpRequestGoesFromThePhysicsPoseToThePlannedOne)
{
    auto subject = Creature(13);
    AnimPos target;
    target.uPos = Vector3(40, 0, 0);
    target.rotB.FromAxisAngle(Vector3(0, 0, 1), 1.0f);
    target.aMask = subject->GetSubject()->GetSkeletonType()->FindMask("UpperBodyMask");
    // The last two arguments are a start and a length: 100 + 400 gives the end of 500.
    CAnimRequest* request = subject->AddStandUpRequest(0, Vector3(10, 20, 0), 7.0f, &target, 100, 400);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->start, 100u);
    EXPECT_EQ(request->end, 500u);
    EXPECT_TRUE(request->hasStartEndRotation);
    EXPECT_EQ(request->GetModifiers().size(), 1u);
    // The root starts where physics left it and ends at the target.
    EXPECT_NEAR(request->translation.x, 10.0f, 1e-3f);
    // The lift is the distance still to cover, not the end point: 10 plus a lift of 30 reaches the
    // target's 40.
    EXPECT_NEAR(request->translation.x + request->lift.x, 40.0f, 1e-3f);
    // Overlapping: discarded. Without a target: nothing.
    EXPECT_EQ(subject->AddStandUpRequest(0, Vector3(10, 20, 0), 0.0f, &target, 200, 400), nullptr);
    // 900 lies after the first request's end of 500, so only the missing target can refuse this
    // call.
    EXPECT_EQ(subject->AddStandUpRequest(0, Vector3(10, 20, 0), 0.0f, nullptr, 900, 400), nullptr);
    EXPECT_EQ(subject->GetSubject()->GetQueue(0)->Count(), 1);
}

TEST_F(SmallSubjectsTest, TheReferenceMatrixIsTheWorldInverseWithoutTranslation)
{
    auto subject = Creature(13);
    // The root is moved off the origin first, since an untouched pose would give the zeros below
    // even if the translation were kept.
    subject->GetSubject()->GetPose()->rootMatrix.SetTranslation(5, 6, 7);
    Matrix4 reference;
    subject->GetReferenceMatrix(reference);
    EXPECT_EQ(reference.m[12], 0.0f);
    EXPECT_EQ(reference.m[14], 0.0f);
    EXPECT_EQ(reference.m[0], 1.0f);
}

TEST_F(SmallSubjectsTest, AHeadSubjectTakesTheHeadSkeleton)
{
    // MakeUnit sets headIndex to 0, the head record that the fixture adds. That record names the
    // Head skeleton; the sub-race row names the body's.
    auto unit = unitWorld.MakeUnit(1, 1);
    CHeadAnimSubject head(unit.get(), nullptr);
    ASSERT_NE(head.GetSubject()->GetSkeletonType(), nullptr);
    EXPECT_EQ(head.GetSubject()->GetSkeletonType()->GetName(), "Head");
    EXPECT_EQ(head.GetFolder(CHeadAnimSubject::SPEECH)->name, "Speech/");
    EXPECT_EQ(head.GetFolder(CHeadAnimSubject::IDLE)->name, "Idle/");
    EXPECT_EQ(head.GetSubject()->GetQueueCount(), 1);
    // A creature has no head record: no type.
    auto creature = unitWorld.MakeUnit(4, 13);
    // This unit has headIndex 0 as well, so the index alone does not give a head. The subject can
    // still be built and just has no type.
    CHeadAnimSubject none(creature.get(), nullptr);
    EXPECT_EQ(none.GetSubject()->GetSkeletonType(), nullptr);
}

TEST_F(SmallSubjectsTest, AnItemSubjectLoadsItsSkeletonOnce)
{
    Equipment record;
    record.skeleton = "Tactical/Anims/Gun/computed.txt";
    record.hasSkeleton = true;
    std::unique_ptr<CItem> item = CItem::CreateItem(&record);
    ASSERT_NE(item, nullptr);
    std::unique_ptr<IItemAnimSubject> made;
    std::unique_ptr<IItemAnimPlanner> planner;
    ASSERT_TRUE(CreateItemAnimSubject(*item, made, planner));
    auto* subject = dynamic_cast<CItemAnimSubject*>(made.get());
    ASSERT_NE(subject, nullptr);
    CSkeletonType* type = subject->GetSubject()->GetSkeletonType();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(subject->GetFolder(CItemAnimSubject::FIRE)->name, "Fire/");
    EXPECT_EQ(subject->GetFolder(CItemAnimSubject::ACTIVATE)->name, "Activate/");
    // Loading again with the same name keeps the type (its reference count does not move).
    const int references = type->refCount;
    subject->LoadSkeleton();
    EXPECT_EQ(subject->GetSubject()->GetSkeletonType(), type);
    EXPECT_EQ(type->refCount, references);
    subject->SetState(3, true);
    EXPECT_EQ(subject->GetState(), 3);
    // Its planner plays the firing animation when the holder fires.
    ASSERT_NE(planner, nullptr);
    subject->SetPlanner(planner.get());
    // A start and a length again: 100 + 800 ends at 900.
    planner->PlayItemAnimation(100, 800);
    ASSERT_EQ(subject->GetSubject()->GetQueue(0)->Count(), 1);
    EXPECT_EQ(subject->GetSubject()->GetQueue(0)->Last()->start, 100u);
    EXPECT_EQ(subject->GetSubject()->GetQueue(0)->Last()->end, 900u);
    // The subject was given a plain pointer, and planner is declared after made, so it is
    // destroyed first. Clearing the pointer keeps the subject from holding a planner that is gone.
    subject->SetPlanner(static_cast<IItemAnimPlanner*>(nullptr));

    // A record of 15 characters or fewer, or without a skeleton, gives no type.
    ReportScope reports;
    // Exactly 15 characters, the folder without a name, which is the upper edge of the paths that
    // count as too short.
    record.skeleton = "tactical/anims/";
    std::unique_ptr<CItem> shortItem = CItem::CreateItem(&record);
    CItemAnimSubject bare(shortItem.get(), nullptr);
    EXPECT_EQ(bare.GetSubject()->GetSkeletonType(), nullptr);
    EXPECT_EQ(reports.log.text, "");
    record.hasSkeleton = false;
    EXPECT_FALSE(CreateItemAnimSubject(*shortItem, made, planner));
}

TEST_F(SmallSubjectsTest, TheInstalledLayerMakesSubjectsAndDisplayPlannersForUnits)
{
    // The layer is global: GetUnitAnimation returns what is installed here until
    // RemoveUnitAnimation at the end of the test.
    InstallUnitAnimation();
    IUnitAnimation* layer = GetUnitAnimation();
    ASSERT_NE(layer, nullptr);
    auto human = unitWorld.MakeUnit(1, 1);
    std::unique_ptr<IAnimSubject> body = layer->CreateSubject(EAnimSubjectKind::Humanoid, *human, "");
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->FindJoint("Bip01 Head"), -1);
    EXPECT_NE(layer->CreatePlanner(EAnimPlannerKind::Humanoid, *body), nullptr);
    EXPECT_NE(layer->CreatePlanner(EAnimPlannerKind::Display, *body), nullptr);
    EXPECT_EQ(layer->CreatePlanner(EAnimPlannerKind::Head, *body), nullptr);   // not a head
    auto creature = unitWorld.MakeUnit(4, 13);
    EXPECT_NE(layer->CreateSubject(EAnimSubjectKind::NonHumanoid, *creature, ""), nullptr);
    EXPECT_NE(layer->CreateSubject(EAnimSubjectKind::Head, *human, ""), nullptr);

    // A skeleton type the data names but nobody has is logged, not fatal.
    velktest::CollectedLog log;
    // The row serves each later unit of sub-race 1, so it changes only after the subjects above
    // are built. No assert-return scope is set here, unlike in the path test, so the layer has to
    // get by with a log entry.
    unitWorld.SetSkeleton(1, "Tactical/Anims/Gone/computed.txt");
    auto lost = unitWorld.MakeUnit(1, 1);
    std::unique_ptr<IAnimSubject> inert = layer->CreateSubject(EAnimSubjectKind::Humanoid, *lost, "");
    // The caller still gets an object it can ask: without a type, FindJoint answers -1.
    ASSERT_NE(inert, nullptr);
    EXPECT_EQ(log.Count("Cannot find skeleton type"), 1);
    EXPECT_EQ(inert->FindJoint("Bip01 Head"), -1);
    RemoveUnitAnimation();
    EXPECT_EQ(GetUnitAnimation(), nullptr);
}

} // namespace
