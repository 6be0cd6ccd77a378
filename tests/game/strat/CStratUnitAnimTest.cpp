// A soldier's animation: which subject and planners it gets from the animation layer, how it
// hands planners to the subject, and what it lets go of when the animation or a load ends.
#include "game/strat/people/CStratUnit.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/strat/people/CCharacter.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/strat/UnitAnimationDoubles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace soldiertest;
using namespace animtest;

namespace {

// Adds skeletons to the soldier tables so that each kind of sub-race occurs: 1 is a humanoid with
// a skeleton, 33 has a skeleton but is no humanoid, 2 names the placeholder and 5 has none. The
// units are locals of the tests, so they let go of their subjects while the fake layer and its log
// still exist.
class SoldierAnimation : public Soldiers
{
protected:
    void SetUp() override
    {
        // The base fixture fills the tables first; the records changed below have to exist by
        // then.
        Soldiers::SetUp();
        CSubRaceRecord& male = db().subRaceTable.Records()[size_t(SubRaceRow(1))];
        male.skeleton = "Tactical/Anims/human.txt";
        CSubRaceRecord& civ = db().subRaceTable.Records()[size_t(SubRaceRow(33))];
        civ.skeleton = "Tactical/Anims/civ.txt";   // heads, but no humanoid
        db().subRaceTable.Records()[size_t(SubRaceRow(2))].skeleton = "tactical/anims/no_skel.txt";
        for (CHeadRecord& head : db().headTable.Records()) {
            head.skeleton = "Tactical/Anims/face.txt";
            head.hasSkeleton = true;
        }
    }

    FakeAnimation& fake() { return scoped.animation; }
    // The cast holds because the subjects in these tests come from the fake layer or are
    // FakeSubjects the test made. The unit keeps ownership.
    FakeSubject* Subject(CStratUnit& unit) { return static_cast<FakeSubject*>(unit.animSubject.get()); }
    static FakePlanner* Planner(const std::unique_ptr<IAnimPlanner>& planner)
    {
        return static_cast<FakePlanner*>(planner.get());
    }

    ScopedAnimation scoped;
};

}   // namespace

// Creating the subject also makes the planners and looks up the pose bones, but activates nothing;
// a planner drives the body only after one of the Apply calls.
TEST_F(SoldierAnimation, AHumanoidGetsAHumanoidSubjectWithPrimaryAndDisplayPlanners)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.SetupAppearance();
    unit.CreateAnimSubject();
    FakeSubject* subject = Subject(unit);
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->kind, EAnimSubjectKind::Humanoid);
    EXPECT_EQ(subject->skeleton, "Tactical/Anims/human.txt");
    // The factory is told whose body it makes: race, sub-race and step length choose its folders.
    ASSERT_EQ(fake().units.size(), 1u);
    EXPECT_EQ(fake().units[0], &unit);
    EXPECT_EQ(unit.headBone, 5);
    EXPECT_EQ(unit.spineBone, 3);
    ASSERT_NE(unit.primaryPlanner, nullptr);
    ASSERT_NE(unit.displayPlanner, nullptr);
    EXPECT_EQ(Planner(unit.primaryPlanner)->kind, EAnimPlannerKind::Humanoid);
    EXPECT_EQ(Planner(unit.displayPlanner)->kind, EAnimPlannerKind::Display);
    EXPECT_EQ(Planner(unit.primaryPlanner)->subject, subject);
    EXPECT_EQ(unit.extraPlanner, nullptr);
    // With no extra planner set, the display planner is the one on offer.
    EXPECT_EQ(unit.GetAnimPlanner(), unit.displayPlanner.get());
    EXPECT_EQ(subject->active, nullptr);   // no planner is handed over yet

    // A second call keeps what is there.
    unit.CreateAnimSubject();
    EXPECT_EQ(fake().subjects.size(), 1u);
}

// A unit that is no humanoid gets a single planner and no display planner, so code for such units
// must expect null there.
TEST_F(SoldierAnimation, OtherUnitsGetANonHumanoidSubjectAndOnePlanner)
{
    CStratUnit unit(RACE_HUMAN, 33, 0);
    unit.SetupAppearance();
    ASSERT_FALSE(unit.humanoid);
    unit.CreateAnimSubject();
    ASSERT_NE(Subject(unit), nullptr);
    EXPECT_EQ(Subject(unit)->kind, EAnimSubjectKind::NonHumanoid);
    ASSERT_NE(unit.primaryPlanner, nullptr);
    EXPECT_EQ(Planner(unit.primaryPlanner)->kind, EAnimPlannerKind::NonHumanoid);
    EXPECT_EQ(unit.displayPlanner, nullptr);
    EXPECT_EQ(unit.headBone, -1);   // the pose bones are a humanoid's
}

// Each reason for having no subject must also leave the unit without planners, since a planner
// needs a subject to drive.
TEST_F(SoldierAnimation, NoSubjectWithoutASkeletonOrAnAnimationLayer)
{
    CStratUnit placeholder(RACE_HUMAN, 2, 0);   // the skeleton is the placeholder name
    placeholder.CreateAnimSubject();
    EXPECT_EQ(placeholder.animSubject, nullptr);
    CStratUnit none(RACE_HUMAN, 5, 0);          // no skeleton at all
    none.CreateAnimSubject();
    EXPECT_EQ(none.animSubject, nullptr);

    // The layer is there but refuses the subject; the unit must stop at that point and ask for no
    // planner.
    fake().failSubjects = true;
    CStratUnit refused(RACE_HUMAN, 1, 0);
    refused.SetupAppearance();
    refused.CreateAnimSubject();
    EXPECT_EQ(refused.animSubject, nullptr);
    EXPECT_EQ(refused.primaryPlanner, nullptr);

    // With no layer installed both create calls return quietly and leave their pointers null.
    SetUnitAnimation(nullptr);
    CStratUnit alone(RACE_HUMAN, 1, 0);
    alone.CreateAnimSubject();
    alone.CreateHeadSubject();
    EXPECT_EQ(alone.animSubject, nullptr);
    EXPECT_EQ(alone.headSubject, nullptr);
    EXPECT_TRUE(fake().planners.empty());
}

TEST_F(SoldierAnimation, PlannersAreHandedToTheSubjectAndActivated)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.SetupAppearance();
    unit.CreateAnimSubject();
    FakeSubject* subject = Subject(unit);
    FakePlanner* primary = Planner(unit.primaryPlanner);
    FakePlanner* display = Planner(unit.displayPlanner);
    ASSERT_NE(subject, nullptr);

    // The target goes to the primary planner alone; the display planner is not told.
    unit.SetPlannerTarget(10.0f, -20.0f, 30.0f);
    EXPECT_TRUE(primary->hasTarget);
    EXPECT_EQ(primary->target.x, 10.0f);
    EXPECT_EQ(primary->target.y, -20.0f);
    EXPECT_EQ(primary->target.z, 30.0f);
    EXPECT_FALSE(display->hasTarget);

    unit.ApplyPrimaryPlanner();
    EXPECT_EQ(subject->active, primary);
    EXPECT_EQ(primary->activations, 1);
    // Handing over the planner that is already active must not activate it a second time, which
    // would restart its work.
    unit.ApplyPrimaryPlanner();   // already active: nothing
    EXPECT_EQ(primary->activations, 1);
    unit.ApplyDisplayPlanner();
    EXPECT_EQ(subject->active, display);
    EXPECT_EQ(primary->deactivations, 1);
    EXPECT_EQ(display->activations, 1);

    // The extra planner is handed over silently when asked.
    auto extra = std::make_unique<FakePlanner>(EAnimPlannerKind::Humanoid, subject, nullptr);
    // Kept because the unit takes ownership in the next call.
    FakePlanner* extraRaw = extra.get();
    unit.SetExtraPlanner(std::move(extra));
    // The extra planner now comes before the display planner. With true the subject changes
    // planners, but neither the old nor the new one hears of it, so both counts stay at 0.
    unit.ApplyAnimPlanner(true);
    EXPECT_EQ(subject->active, extraRaw);
    EXPECT_EQ(extraRaw->activations, 0);
    EXPECT_EQ(display->deactivations, 0);
}

// The unit owns its subject, so setting a new one deletes the old. Bone numbers belong to a
// particular skeleton and are looked up again by joint name each time; old ones would point at the
// wrong joints.
TEST_F(SoldierAnimation, ANewSubjectReplacesTheOldAndFindsItsBones)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.SetupAppearance();
    unit.CreateAnimSubject();
    auto other = std::make_unique<FakeSubject>(EAnimSubjectKind::Humanoid, "other", &fake().log);
    other->joints = {{"Bip01 Spine2", 7}, {"Bip01 Head", 9}};
    FakeSubject* otherRaw = other.get();
    unit.SetAnimSubject(std::move(other));
    EXPECT_EQ(fake().log.subjectsDeleted, 1);
    EXPECT_EQ(unit.animSubject.get(), otherRaw);
    EXPECT_EQ(unit.headBone, 9);
    EXPECT_EQ(unit.spineBone, 7);

    // Null is a valid argument: it deletes the subject and sets both bones to -1.
    unit.SetAnimSubject(nullptr);
    EXPECT_EQ(fake().log.subjectsDeleted, 2);
    EXPECT_EQ(unit.headBone, -1);
    EXPECT_EQ(unit.spineBone, -1);

    // A sub-race without heads has no pose bones.
    CStratUnit headless(RACE_HUMAN, 5, 0);
    auto subject = std::make_unique<FakeSubject>(EAnimSubjectKind::NonHumanoid, "x", nullptr);
    // The subject does have the joints, so the -1 below comes from the sub-race and not from a
    // failed search.
    AddHumanoidJoints(*subject);
    headless.SetAnimSubject(std::move(subject));
    EXPECT_EQ(headless.headBone, -1);
    EXPECT_EQ(headless.spineBone, -1);
}

TEST_F(SoldierAnimation, AHeadWithASkeletonGetsAHeadSubjectDrivenByItsPlanner)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.SetupAppearance();
    ASSERT_FALSE(unit.headName.IsEmpty());
    // The head's planner is active as soon as the subject is made, unlike the body's, which wait
    // for an Apply call.
    unit.CreateHeadSubject();
    auto* head = static_cast<FakeSubject*>(unit.headSubject.get());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->kind, EAnimSubjectKind::Head);
    EXPECT_EQ(head->skeleton, "Tactical/Anims/face.txt");
    ASSERT_NE(unit.headPlanner, nullptr);
    EXPECT_EQ(head->active, unit.headPlanner.get());
    EXPECT_EQ(Planner(unit.headPlanner)->activations, 1);

    unit.UpdateHeadAnimation(250, false);
    ASSERT_EQ(head->advances.size(), 1u);
    EXPECT_EQ(head->advances[0], std::make_pair(250, false));

    // A sub-race without heads, or a head without a skeleton, gets none.
    CStratUnit headless(RACE_HUMAN, 5, 0);
    headless.SetupAppearance();
    headless.CreateHeadSubject();
    EXPECT_EQ(headless.headSubject, nullptr);
    // The skeleton name stays in the records, so this shows that the flag decides and not the
    // name.
    for (CHeadRecord& record : db().headTable.Records())
        record.hasSkeleton = false;
    CStratUnit plain(RACE_HUMAN, 1, 0);
    plain.SetupAppearance();
    plain.CreateHeadSubject();
    EXPECT_EQ(plain.headSubject, nullptr);
}

// Reset reaches body, head and face, while ReleaseAnimation frees only the body's subject and its
// two planners. PrepareLoad then frees the head and the face, so the log goes from 1 to 3 subjects
// and from 2 to 4 planners.
TEST_F(SoldierAnimation, ResetReachesEverySubjectAndReleaseDeletesSubjectAndPlanners)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.SetupAppearance();
    unit.CreateAnimSubject();
    unit.CreateHeadSubject();
    ASSERT_TRUE(unit.mimicHead.CreateMimicSubject());
    auto* body = Subject(unit);
    auto* head = static_cast<FakeSubject*>(unit.headSubject.get());
    auto* face = static_cast<FakeSubject*>(unit.mimicHead.animSubject.get());
    unit.ApplyDisplayPlanner();

    unit.ResetAnimation();
    EXPECT_EQ(body->resets, 1);
    EXPECT_EQ(head->resets, 1);
    EXPECT_EQ(face->resets, 1);

    // The raw body pointer is dead after this call; only the unit's own fields may be read from
    // here on.
    unit.ReleaseAnimation();
    EXPECT_EQ(unit.animSubject, nullptr);
    EXPECT_EQ(unit.primaryPlanner, nullptr);
    EXPECT_EQ(unit.displayPlanner, nullptr);
    EXPECT_EQ(unit.headBone, -1);
    EXPECT_EQ(unit.spineBone, -1);
    EXPECT_EQ(fake().log.subjectsDeleted, 1);
    EXPECT_EQ(fake().log.plannersDeleted, 2);
    EXPECT_NE(unit.headSubject, nullptr);   // the head keeps its own

    // Before a load everything animated goes.
    unit.PrepareLoad();
    EXPECT_EQ(unit.headSubject, nullptr);
    EXPECT_EQ(unit.headPlanner, nullptr);
    EXPECT_EQ(unit.mimicHead.animSubject, nullptr);
    EXPECT_EQ(unit.mimicHead.GetPlanner(), nullptr);
    EXPECT_EQ(unit.mimicHead.headJoint, -1);
    EXPECT_EQ(fake().log.subjectsDeleted, 3);
    EXPECT_EQ(fake().log.plannersDeleted, 4);
}

// Five calls reach a part with a subject, but only four reach the subject itself: the repeated 40
// is dropped unless it is forced.
TEST_F(SoldierAnimation, APartAdvancesItsSubjectOnlyWhenTheTimeMoves)
{
    CModelObject part;
    auto subject = std::make_unique<FakeSubject>(EAnimSubjectKind::Head, "", nullptr);
    FakeSubject* raw = subject.get();
    part.animSubject = std::move(subject);
    part.UpdateAnimation(0, false);     // nothing advanced yet: it runs
    // The last time starts at 0, which also means that nothing has run yet, so repeated calls at 0
    // are not skipped.
    part.UpdateAnimation(0, false);     // still at 0, which counts as never
    part.UpdateAnimation(40, false);
    part.UpdateAnimation(40, false);    // same time: skipped
    part.UpdateAnimation(40, true);     // forced
    const std::vector<std::pair<int, bool>> expected = {{0, false}, {0, false}, {40, false}, {40, true}};
    EXPECT_EQ(raw->advances, expected);
    EXPECT_EQ(part.lastAnimTime, 40);
    part.ResetAnimation();
    EXPECT_EQ(raw->resets, 1);
    part.ReleaseAnimation();
    EXPECT_EQ(part.animSubject, nullptr);
    // Even a forced call returns before it notes the time, so the last time stays at 40.
    part.UpdateAnimation(80, true);     // without a subject nothing happens
    EXPECT_EQ(part.lastAnimTime, 40);
}

// The face has its own skeleton but must sit on the body's neck, so each update copies the body's
// spine and head matrices into face joints 0 and 1.
TEST_F(SoldierAnimation, TheFaceTakesTheBodysNeckAndHeadPose)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.SetupAppearance();
    unit.CreateAnimSubject();
    ASSERT_TRUE(unit.mimicHead.CreateMimicSubject());
    auto* body = Subject(unit);
    auto* face = static_cast<FakeSubject*>(unit.mimicHead.animSubject.get());
    EXPECT_EQ(face->kind, EAnimSubjectKind::Head);
    EXPECT_EQ(face->active, unit.mimicHead.GetPlanner());
    EXPECT_EQ(unit.mimicHead.spineJoint, 0);
    EXPECT_EQ(unit.mimicHead.headJoint, 1);
    EXPECT_EQ(unit.mimicHead.jawJoint, 2);
    EXPECT_EQ(unit.mimicHead.faceJoint, 3);

    Matrix4 spine, neck;
    spine.MakeTranslation(1.0f, 2.0f, 3.0f);
    neck.MakeTranslation(4.0f, 5.0f, 6.0f);
    // The body's matrices are stored under its own bone numbers, which differ from the face's, so
    // the copy has to translate from one numbering to the other.
    body->jointMatrices[unit.spineBone] = spine;
    body->jointMatrices[unit.headBone] = neck;
    unit.mimicHead.UpdateAnimation(100, false);
    ASSERT_EQ(face->advances.size(), 1u);
    EXPECT_EQ(face->jointMatrices[0], spine);
    EXPECT_EQ(face->jointMatrices[1], neck);
    // The joints that hang on the copied ones must follow: the jaw, joint 2, is recomputed itself,
    // and so is what lies below the head, joint 1.
    EXPECT_EQ(face->recomputed, std::vector<int>{2});
    EXPECT_EQ(face->recomputedBelow, std::vector<int>{1});

    // A face without its jaw joint copies nothing.
    face->jointMatrices.clear();
    // Clearing the matrices first lets an empty map prove that nothing was copied. One missing
    // joint is enough to skip the whole copy, and the recompute count stays at 1.
    unit.mimicHead.jawJoint = -1;
    unit.mimicHead.UpdateAnimation(200, false);
    EXPECT_TRUE(face->jointMatrices.empty());
    EXPECT_EQ(face->recomputed.size(), 1u);
}
