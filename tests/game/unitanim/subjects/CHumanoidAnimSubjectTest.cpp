// The humanoid animation subject: folders by race, measured step lengths and stance, step
// geometry, the foot-step factory and the request builders on a synthetic humanoid.

#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/subject/CSubject.h"
#include "game/tact/core/TactUtils.h"
#include "tests/game/unitanim/subjects/SubjectsFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace subjtest;
using H = CHumanoidAnimSubject;

namespace {

struct HumanoidTest : testing::Test
{
    std::unique_ptr<H> Make(int race, int subrace = 1)
    {
        units.push_back(unitWorld.MakeUnit(race, subrace));
        return std::make_unique<H>(units.back().get(), nullptr);
    }
    CAnimQueue& Queue(H& h, int i) { return *h.GetSubject()->GetQueue(i); }

    SubjectsWorld world;
    UnitWorld unitWorld;
    std::vector<std::unique_ptr<CStratUnit>> units;
};

// A foot step of the leg at the position, due at the time after lng.
FootStep Step(int leg, const Vector3& pos, uint32_t time, uint32_t lng, CAnimType* folder)
{
    FootStep s;
    CHumanoidSubject::SetLeg(s, leg);
    s.pos = s.pPos = s.uPos = pos;
    s.time = time;
    s.lng = lng;
    s.aT = folder;
    return s;
}

TEST_F(HumanoidTest, TheRaceChoosesTheFolderColumn)
{
    auto human = Make(1);
    for (int slot = 0; slot < H::INTERACTION; ++slot)
        EXPECT_NE(human->GetFolder(slot), nullptr) << "slot " << slot;
    for (int slot = H::INTERACTION; slot < H::FOLDER_COUNT; ++slot)
        EXPECT_EQ(human->GetFolder(slot), nullptr) << "slot " << slot;
    EXPECT_EQ(human->GetFolder(H::WALK_MIL)->name, "MoveWalkMil/");
    EXPECT_EQ(human->GetFolder(H::FOLDER_COUNT), nullptr);

    // The Laputans (race 9) and races outside 1..10 have no folders: builders add nothing.
    for (int race : {9, 0, 11}) {
        auto none = Make(race);
        for (int slot = 0; slot < H::FOLDER_COUNT; ++slot)
            EXPECT_EQ(none->GetFolder(slot), nullptr) << "race " << race << " slot " << slot;
        EXPECT_EQ(none->AddProneStanceRequest(Step(0, Vector3(0, 0, 0), 500, 200, nullptr)), nullptr);
        EXPECT_EQ(none->AddCrawlStepRequest(Step(0, Vector3(0, 0, 0), 0, 0, nullptr),
                                            Step(1, Vector3(30, 0, 0), 500, 200, nullptr)),
                  nullptr);
        EXPECT_EQ(none->GetStepParams(0, 3, 1, 0, 1.0f).folder, nullptr);
        EXPECT_EQ(Queue(*none, 0).Count(), 0);
    }

    // Reticulans take column R.
    auto grey = Make(7);
    EXPECT_EQ(grey->GetFolder(H::WALK_MIL)->name, "MoveWalk/");
    EXPECT_EQ(grey->GetFolder(H::RUN)->name, "MoveWalk/");
    EXPECT_EQ(grey->GetFolder(H::CARRY_MIL)->name, "StanceStandCarry/");
    EXPECT_EQ(grey->GetFolder(H::CRAWL), nullptr);
    EXPECT_EQ(grey->GetFolder(H::TALK), nullptr);
    EXPECT_EQ(grey->GetFolder(H::STAND_UP)->name, "StandUp/");
}

TEST_F(HumanoidTest, AWargotGruntDiffersFromOtherWargotsInFiveSlots)
{
    auto grunt = Make(5, 8);
    auto other = Make(5, 2);
    std::vector<int> differing;
    for (int slot = 0; slot < H::FOLDER_COUNT; ++slot)
        if (grunt->GetFolder(slot) != other->GetFolder(slot)) {
            differing.push_back(slot);
            EXPECT_EQ(other->GetFolder(slot), nullptr) << slot;
        }
    EXPECT_EQ(differing, (std::vector<int>{H::RUN, H::TURN_CIV, H::RELOAD, H::PICK, H::TALK}));
    EXPECT_EQ(grunt->GetFolder(H::RUN)->name, "MoveWalk/");
}

TEST_F(HumanoidTest, StepsAreMeasuredOnTheWalkAndTheStance)
{
    auto human = Make(1);
    for (int leg = 0; leg < 2; ++leg)
        for (int style = 0; style < 2; ++style) {
            for (int row = H::ROW_FORWARD; row <= H::ROW_RUN; ++row)
                EXPECT_NEAR(human->GetStepTableEntry(leg, row, style), 60.0f, 1e-3f)
                    << "leg " << leg << " row " << row << " style " << style;
            EXPECT_NEAR(human->GetStepTableEntry(leg, H::ROW_CRAWL, style), 40.0f, 1e-3f);
        }
    // Standing turned half round the feet lie on either side of their midpoint, the left one at
    // smaller y: the right foot leads sideways.
    const Vector3 left = human->GetStanceOffset(0, 0), right = human->GetStanceOffset(1, 0);
    EXPECT_NEAR(left.x, -right.x, 1e-3f);
    EXPECT_NEAR(left.y, -right.y, 1e-3f);
    EXPECT_LT(left.y, -10.0f);
    EXPECT_EQ(human->GetSideLeg(0), 1);
}

struct NoRunWorld : testing::Test
{
    SubjectsWorld world{{"MoveRun/", "MoveCrawl/"}};
    UnitWorld unitWorld;
};

TEST_F(NoRunWorld, WithoutRunAndCrawlTheirRowsTakeTheirDefaults)
{
    auto unit = unitWorld.MakeUnit(1, 1);
    H human(unit.get(), nullptr);
    EXPECT_EQ(human.GetFolder(H::RUN), nullptr);
    EXPECT_EQ(human.GetStepTableEntry(0, H::ROW_RUN, 0), 25.0f);
    EXPECT_EQ(human.GetStepTableEntry(1, H::ROW_CRAWL, 0), 40.0f);
    // Running without a run folder is the civilian walk.
    const H::StepParams run = human.GetStepParams(0, 2, 1, 0, 1.0f);
    EXPECT_EQ(run.folder, human.GetFolder(H::WALK_CIV));
    EXPECT_NEAR(run.length, 63.75f, 1e-3f);
}

// The running step is measured on the run's row only where a run folder exists: without one a
// running step is as long as a forward one, not the run row's default; crawling takes its own row.
TEST_F(NoRunWorld, WithoutARunFolderARunningStepIsAForwardOne)
{
    auto unit = unitWorld.MakeUnit(1, 1);
    H human(unit.get(), nullptr);
    const CAnimType* walk = human.GetFolder(H::WALK_MIL);
    ASSERT_NE(walk, nullptr);
    for (int leg : {0, 1}) {
        const float forward = human.GetStepTableEntry(leg, H::ROW_FORWARD, 0);
        ASSERT_NE(forward, human.GetStepTableEntry(leg, H::ROW_RUN, 0));
        EXPECT_EQ(human.GetStepLength(walk, leg, 0, 2, 0), forward) << leg;
        EXPECT_EQ(human.GetStepLength(walk, leg, 0, 3, 0), forward) << leg;
        EXPECT_EQ(human.GetStepLength(walk, leg, 0, 4, 0), human.GetStepTableEntry(leg, H::ROW_FORWARD, 0)) << leg;
    }
}

TEST_F(HumanoidTest, StepParamsFollowGaitSpeedAndMoveStyle)
{
    auto human = Make(1);
    struct Case
    {
        int leg, gait, level, style;
        float factor;
        float length, speed;
        int folder;
    };
    const int side = human->GetSideLeg(0);
    const Case cases[] = {
        {0, 3, 1, 0, 1.0f, 75.0f, 1.0f, H::WALK_MIL},
        {0, 3, 0, 0, 1.0f, 56.25f, 1.0f, H::WALK_MIL},
        {0, 1, 0, 0, 1.0f, 52.5f, 1.0f, H::WALK_CIV},
        {0, 2, 1, 0, 1.0f, 120.0f, 1.0f, H::RUN},
        {0, 2, 0, 0, 1.0f, 63.75f, 1.0f, H::WALK_MIL},
        {0, 4, 0, 0, 1.0f, 30.0f, 1.0f, H::CRAWL},
        {side, 3, 1, 6, 1.0f, 12.0f, 1.3f, H::WALK_MIL},
        {1 - side, 3, 1, 6, 1.0f, 56.0f, 0.7f, H::WALK_MIL},
        {1 - side, 3, 1, 2, 1.0f, 12.0f, 1.3f, H::WALK_MIL},
        {0, 3, 1, 0, 0.02f, 2.0f, 1.0f, H::WALK_MIL},
    };
    for (const Case& c : cases) {
        const H::StepParams p = human->GetStepParams(c.leg, c.gait, c.level, c.style, c.factor);
        EXPECT_NEAR(p.length, c.length, 1e-3f) << "gait " << c.gait << " style " << c.style;
        EXPECT_NEAR(p.speed, c.speed, 1e-6f) << "gait " << c.gait << " style " << c.style;
        EXPECT_EQ(p.folder, human->GetFolder(c.folder)) << "gait " << c.gait;
    }
}

TEST_F(HumanoidTest, LateralOffsetsOfTwoHeadings)
{
    auto human = Make(1);
    CAnimType* walk = human->GetFolder(H::WALK_MIL);
    // Gait 3, move style 0: half of the 60 measured, +30 for leg 0.
    EXPECT_NEAR(human->SignedHalfStep(walk, 0, 0, 3, 0), 30.0f, 1e-3f);
    EXPECT_NEAR(human->SignedHalfStep(walk, 1, 0, 3, 0), -30.0f, 1e-3f);
    EXPECT_NEAR(human->LateralOffset(walk, 0, 0.0f, 0, 3, 45.0f, 0, 3), -12.43f, 0.01f);
    // The offset vanishes where o = 90 - (A - B) is within a degree of +-90: the same heading (or the
    // opposite one). Headings 90 degrees apart shift the foot by the whole half step.
    EXPECT_EQ(human->LateralOffset(walk, 0, 0.0f, 0, 3, 0.0f, 0, 3), 0.0f);
    EXPECT_EQ(human->LateralOffset(walk, 0, 10.0f, 0, 3, 10.5f, 0, 3), 0.0f);
    EXPECT_EQ(human->LateralOffset(walk, 0, 0.0f, 0, 3, 180.0f, 0, 3), 0.0f);
    EXPECT_NEAR(human->LateralOffset(walk, 0, 0.0f, 0, 3, 90.0f, 0, 3), -30.0f, 1e-3f);
    EXPECT_EQ(human->LateralOffset(walk, 0, 0.0f, 0, 4, 45.0f, 0, 3), 0.0f);   // crawling
    EXPECT_NEAR(human->LateralOffsetByDirection(walk, 0, 4, 0, 3, 3, 0, 3), -12.43f, 0.01f);
}

TEST_F(HumanoidTest, TheFactoryMakesAndPlacesFootSteps)
{
    auto human = Make(1);
    CAnimType* walk = human->GetFolder(H::WALK_MIL);
    SFieldId field;
    field.pId = 1, field.x = 2, field.y = 3;
    std::unique_ptr<FootStep> step = human->CreateFootStep(walk, Vector3(100, 200, 0), 1, 900, 300, 90.0f, 0, 3, 0, field);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(CHumanoidSubject::GetLeg(*step), 1);
    EXPECT_NEAR(step->bRot, HeadingToRadians(90.0f), 1e-6f);
    EXPECT_EQ(step->time, 900u);
    EXPECT_EQ(step->lng, 300u);
    EXPECT_EQ(step->mS, 3);
    EXPECT_TRUE(step->field == field);
    EXPECT_EQ(step->uDir, AngleToDirection8(90.0f));
    EXPECT_EQ(step->tF, 1.0f);
    human->PlaceFootStep(*step, 90.0f, false, 90.0f, 0);
    // Leg 1 walking forward: half a step (-30) along the heading's x axis turned by 90 degrees.
    EXPECT_NEAR(step->pos.x, 100.0f, 1e-3f);
    EXPECT_NEAR(step->pos.y, 170.0f, 1e-3f);
    EXPECT_NEAR(step->pPos.y, step->pos.y, 1e-6f);
}

TEST_F(HumanoidTest, BuildersQueueTheirRequestsOrNothing)
{
    auto human = Make(1);
    CAnimType* walk = human->GetFolder(H::WALK_MIL);
    CAnimType* turn = human->GetFolder(H::TURN_MIL);
    const FootStep a = Step(0, Vector3(0, 0, 0), 400, 200, walk);
    const FootStep b = Step(1, Vector3(30, 60, 0), 800, 400, walk);

    // A turn of 0 degrees adds nothing; 270 turns the short way (-90), leading with leg 1.
    EXPECT_EQ(human->AddTurnStepRequest(turn, a, a, b, b, 0.0f, 0, 100), nullptr);
    EXPECT_EQ(human->AddTurnStepRequest(turn, a, a, b, b, 360.0f, 0, 100), nullptr);
    CAnimRequest* turned = human->AddTurnStepRequest(turn, a, a, b, b, 270.0f, 0, 100);
    ASSERT_NE(turned, nullptr);
    EXPECT_NEAR(turned->GetAnimation()->rotation, -90.0f * 0.01745328f, 1e-5f);
    EXPECT_EQ(turned->liftWeightType, 1);
    Queue(*human, 0).Clear();

    // Weapon kind 0 (or 1 for a Reticulan) carries nothing: an empty upper request on queue 1.
    CAnimRequest* empty = human->AddCarryStanceRequest(0, 0.0f, 0, 0, 100, 300, false, 10, 20);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Queue(*human, 1).Count(), 1);
    EXPECT_EQ(empty->GetAnimation()->GetSubAnimCount(), 0);
    EXPECT_EQ(empty->blendToPrev, 10u);
    auto grey = Make(7);
    CAnimRequest* greyEmpty = grey->AddCarryStanceRequest(0, 0.0f, 0, 1, 100, 300, false, 0, 0);
    ASSERT_NE(greyEmpty, nullptr);
    EXPECT_EQ(greyEmpty->GetAnimation()->GetSubAnimCount(), 0);
    CAnimRequest* carried = human->AddCarryStanceRequest(0, 0.0f, 0, 3, 400, 300, false, 0, 0);
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->GetAnimation()->GetSubAnimCount(), 1);
    ASSERT_NE(carried->mask, nullptr);
    EXPECT_EQ(carried->mask->name, "UpperBodyMask");

    // A prone stance starts its step's length before the step.
    FootStep lying = Step(0, Vector3(10, 0, 0), 1000, 250, walk);
    lying.sS = 2;
    CAnimRequest* prone = human->AddProneStanceRequest(lying);
    ASSERT_NE(prone, nullptr);
    EXPECT_EQ(prone->start, 750u);
    EXPECT_EQ(prone->end, 1000u);
    EXPECT_EQ(prone->GetModifiers().size(), 1u);

    // A ladder approach of no length, or without its middle step, adds nothing.
    FootStep c = Step(1, Vector3(0, 60, 50), 1500, 0, walk);
    EXPECT_EQ(human->AddLadderApproachRequest(&a, &b, &c), nullptr);
    c.lng = 300;
    EXPECT_EQ(human->AddLadderApproachRequest(&a, nullptr, &c), nullptr);
    c.aMK = 0.5f;
    CAnimRequest* approach = human->AddLadderApproachRequest(&a, &b, &c);
    ASSERT_NE(approach, nullptr);
    EXPECT_EQ(approach->start, 1200u);
    EXPECT_EQ(approach->GetAnimation()->GetSubAnim(0).weight, 0.5f);

    // The stand-up turn folds its rotation once; an absurd one still comes back.
    Queue(*human, 0).Clear();
    CAnimRequest* up = human->AddStandUpTurnRequest(0, Vector3(0, 0, 30), 7.0f, a, b, 2000, 500, 1.0f);
    ASSERT_NE(up, nullptr);
    EXPECT_NEAR(up->rotation, 0.71681f, 1e-5f);
    EXPECT_EQ(up->GetAnimation()->GetSubAnim(1).relStartInParent, 0.4f);
    Queue(*human, 0).Clear();
    CAnimRequest* wild = human->AddStandUpTurnRequest(0, Vector3(0, 0, 30), 1e30f, a, b, 2000, 500, 1.0f);
    ASSERT_NE(wild, nullptr);
    EXPECT_LE(std::fabs(wild->rotation), 3.14160f);
}

TEST_F(HumanoidTest, CarryBlendsPickFoldersByPostureAndCivilianGait)
{
    auto human = Make(1);
    // Both civilian with weapon kind 1: the civilian walk twice, an empty upper request.
    CAnimRequest* bothWalk = human->AddCarryBlendRequest(0, 1, 0, 0, 1, 0, true, true, 100, 200, false);
    ASSERT_NE(bothWalk, nullptr);
    EXPECT_EQ(bothWalk->GetAnimation()->GetSubAnimCount(), 0);
    // Military both: a blend on the second upper-body mask, blending in over half the duration.
    CAnimRequest* blend = human->AddCarryBlendRequest(0, 1, 0, 5, 3, 0, false, false, 300, 200, false);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->GetAnimation()->GetSubAnimCount(), 2);
    ASSERT_NE(blend->mask, nullptr);
    EXPECT_EQ(blend->mask->name, "UpperBodyMask2");
    EXPECT_EQ(blend->blendToPrev, 100u);
    // Only the first is the civilian walk: the military carry blending in over its whole length.
    CAnimRequest* first = human->AddCarryBlendRequest(0, 1, 0, 5, 1, 0, true, false, 500, 0, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->blendToPrev, 0u);   // "duration - 1" of no duration
}

TEST_F(HumanoidTest, AMissingSkeletonTypeIsReportedAndLeavesTheBuildersInert)
{
    ReportScope reports;
    unitWorld.SetSkeleton(1, "Tactical/Anims/Nobody/computed.txt");
    auto human = Make(1);
    EXPECT_EQ(reports.log.Count("Cannot find skeleton type \"Nobody/computed.txt\"!"), 1);
    EXPECT_EQ(human->GetSubject()->GetSkeletonType(), nullptr);
    EXPECT_EQ(human->GetFolder(H::WALK_MIL), nullptr);
    EXPECT_EQ(human->AddEmptyUpperRequest(0, 100, 0, 0) != nullptr, true);   // needs no folder
    EXPECT_EQ(human->AddProneStanceRequest(Step(0, Vector3(0, 0, 0), 500, 200, nullptr)), nullptr);

    // A path outside the animation folder names no type: nothing is reported.
    unitWorld.SetSkeleton(1, "Tactical/Anim");
    auto none = Make(1);
    EXPECT_EQ(reports.log.Count("Cannot find"), 1);
    EXPECT_EQ(none->GetSubject()->GetSkeletonType(), nullptr);
    // Either slash and any case lead into the folder.
    auto slashes = Make(2, 2);
    EXPECT_NE(slashes->GetSubject()->GetSkeletonType(), nullptr);
}

TEST_F(HumanoidTest, ResetForgetsTheQueuesAndTheHeadLook)
{
    auto human = Make(1);
    human->AddEmptyUpperRequest(0, 100, 0, 0);
    CHumanoidSubject& core = *human->GetHumanoidSubject();
    core.firstInit = false;
    core.lookWeight = 0.5f;
    core.lookSpeed = 1.0f;
    human->Reset();
    EXPECT_EQ(Queue(*human, 1).Count(), 0);
    EXPECT_TRUE(core.firstInit);
    EXPECT_EQ(core.lookWeight, 0.0f);
    EXPECT_EQ(core.lookSpeed, 0.03f);
}

TEST_F(HumanoidTest, TheHeadAndFeetOfThePose)
{
    auto human = Make(1);
    human->AddEmptyUpperRequest(0, 100, 0, 0);
    human->AddPlacedAnimation(human->GetFolder(H::STAND_MIL), CAnimParamValues(), 0, 1000, Vector3(5, 6, 7), 0.0f,
                              false);
    human->Update(50, true);
    Vector3 head, feet;
    human->GetHeadPosition(head);
    human->GetFootPosition(feet);
    EXPECT_NEAR(head.z, 87.0f, 1e-3f);
    EXPECT_NEAR(feet.z, 7.0f, 1e-3f);
    EXPECT_NEAR(human->GetSpeechPosition().z, 87.0f, 1e-3f);
    Matrix4 reference;
    human->GetReferenceMatrix(reference);
    EXPECT_NEAR(reference.m[14], 5.0f, 1e-3f);   // the lower toe in model space, raised by 5
}

} // namespace

namespace {

TEST_F(HumanoidTest, StanceChangesPinTheirBonesAndNeedTheirFolders)
{
    auto human = Make(1);
    CAnimType* walk = human->GetFolder(H::WALK_MIL);
    FootStep a = Step(0, Vector3(0, 0, 0), 500, 200, walk);
    FootStep b = Step(1, Vector3(30, 60, 0), 900, 300, walk);
    FootStep c = Step(0, Vector3(20, 140, 0), 1300, 300, walk);
    c.uPos = Vector3(20, 120, 0);
    c.rotB.FromAxisAngle(Vector3(0, 0, 1), 0.5f);
    c.rotUB.FromAxisAngle(Vector3(1, 0, 0), 0.2f);
    const int root = 0;
    // builder, the bone that must start at its target, that target
    struct Case
    {
        const char* name;
        std::function<CAnimRequest*()> add;
        int bone;
        Vector3 target;
        bool inverted;
        size_t modifiers;
    };
    const Case cases[] = {
        {"kneel change", [&] { return human->AddKneelChangeRequest(a, 3.0f, 0, 100, false); }, human->FootBone(0),
         a.pos, false, 0},
        {"kneel to prone", [&] { return human->AddKneelToProneRequest(a, b, c, 0.0f, 200, 100); }, human->FootBone(0),
         a.pos, false, 1},
        {"prone to kneel", [&] { return human->AddProneToKneelRequest(a, b, c, 0.0f, 400, 100); }, root,
         Vector3(20, 140, 20), true, 1},
        {"prone turn", [&] { return human->AddProneTurnRequest(human->GetFolder(H::PRONE), a, c, 30.0f, 600, 100); },
         root, Vector3(0, 0, 20), false, 0},
        {"kneel turn",
         [&] { return human->AddKneelTurnRequest(human->GetFolder(H::KNEEL), a, b, 2.0f, 4.0f, -45.0f, 800, 100); },
         human->FootBone(0), a.pos, false, 0},
        {"lie down", [&] { return human->AddLieDownRequest(&a, &b, &c, 1000, 100); }, human->FootBone(0), a.pos, true,
         0},
        {"stand-up step", [&] { return human->AddStandUpStepRequest(0, c, a, b, 1200, 100, 0.5f); }, root,
         Vector3(20, 120, 30), false, 0},
    };
    for (const Case& k : cases) {
        CAnimRequest* request = k.add();
        ASSERT_NE(request, nullptr) << k.name;
        EXPECT_EQ(request->GetAnimation()->GetSubAnim(0).inverted, k.inverted) << k.name;
        EXPECT_EQ(request->GetModifiers().size(), k.modifiers) << k.name;
        Vector3 at;
        ASSERT_TRUE(human->GetRequestBonePosition(request, k.bone, 0.0f, request->translation, at)) << k.name;
        EXPECT_NEAR(at.x, k.target.x, 0.01f) << k.name;
        EXPECT_NEAR(at.y, k.target.y, 0.01f) << k.name;
        EXPECT_NEAR(at.z, k.target.z, 0.01f) << k.name;
    }
    EXPECT_EQ(Queue(*human, 0).Count(), 7);
    EXPECT_EQ(human->AddLieDownRequest(&a, nullptr, &c, 3000, 100), nullptr);

    // Planted shift: the other foot stays on the position, the position moves to the leg's foot.
    Vector3 planted(100, 100, 0);
    CAnimRequest* shift = human->AddPlantedShiftRequest(planted, 0, 0.0f, 6.0f, 4000, 200);
    ASSERT_NE(shift, nullptr);
    Vector3 other;
    human->GetRequestBonePosition(shift, human->FootBone(1), 0.0f, shift->translation, other);
    EXPECT_NEAR(other.x, 100.0f, 0.01f);
    EXPECT_NEAR(other.y, 100.0f, 0.01f);
    EXPECT_NEAR(planted.z, 6.0f, 0.01f);

    // Without the folders (the Laputan): nothing at all.
    auto none = Make(9);
    Vector3 p(0, 0, 0);
    EXPECT_EQ(none->AddKneelChangeRequest(a, 0, 0, 100, false), nullptr);
    EXPECT_EQ(none->AddKneelToProneRequest(a, b, c, 0, 0, 100), nullptr);
    EXPECT_EQ(none->AddProneToKneelRequest(a, b, c, 0, 0, 100), nullptr);
    EXPECT_EQ(none->AddLieDownRequest(&a, &b, &c, 0, 100), nullptr);
    EXPECT_EQ(none->AddStandUpStepRequest(0, c, a, b, 0, 100, 1.0f), nullptr);
    EXPECT_EQ(none->AddPlantedShiftRequest(p, 0, 0, 0, 0, 100), nullptr);
    EXPECT_EQ(none->AddStanceShiftRequest(0, p, p, 0, 0, 100), nullptr);
    EXPECT_EQ(none->CreateTwoLegAnimation(none->GetFolder(H::WALK_MIL), 0, 0, 0.5f), nullptr);
}

TEST_F(HumanoidTest, WithoutToesTheFootPinnedBuildersAddNothing)
{
    auto human = Make(1, 3);
    ASSERT_NE(human->GetSubject()->GetSkeletonType(), nullptr);
    EXPECT_EQ(human->FootBone(0), -1);
    EXPECT_EQ(human->FootBone(1), -1);
    CAnimType* walk = human->GetFolder(H::WALK_MIL);
    ASSERT_NE(walk, nullptr);
    const FootStep a = Step(0, Vector3(0, 0, 0), 400, 200, walk);
    const FootStep b = Step(1, Vector3(30, 60, 0), 800, 400, walk);
    Vector3 p(0, 0, 0);
    EXPECT_EQ(human->AddFootFittedRequest(walk, 0, p, p, CAnimParamValues(), 0, 0, 100, false), nullptr);
    EXPECT_EQ(human->AddTurnStepRequest(human->GetFolder(H::TURN_MIL), a, a, b, b, 90.0f, 0, 100), nullptr);
    EXPECT_EQ(human->AddKneelStanceRequest(a, 0.0f, 0, 100), nullptr);
    EXPECT_EQ(human->AddKneelChangeRequest(a, 0.0f, 0, 100, false), nullptr);
    EXPECT_EQ(human->AddPlantedShiftRequest(p, 0, 0.0f, 0.0f, 0, 100), nullptr);
    EXPECT_EQ(Queue(*human, 0).Count(), 0);
    // The root-pinned ones still work.
    FootStep lying = Step(0, Vector3(10, 0, 0), 1000, 250, walk);
    EXPECT_NE(human->AddProneStanceRequest(lying), nullptr);
}

TEST_F(HumanoidTest, TwoLegAnimationsWeighBothLegs)
{
    auto human = Make(1);
    std::unique_ptr<CAnimBase> both(human->CreateTwoLegAnimation(human->GetFolder(H::WALK_MIL), 1, 4.0f, 0.25f));
    ASSERT_NE(both, nullptr);
    auto* custom = static_cast<CCustomAnimation*>(both.get());
    ASSERT_EQ(custom->GetSubAnimCount(), 2);
    EXPECT_EQ(custom->GetSubAnim(0).weight, 0.75f);
    EXPECT_EQ(custom->GetSubAnim(1).weight, 0.25f);
    EXPECT_EQ(custom->GetSubAnim(1).weightType, 0);
}

} // namespace

namespace {

// A humanoid whose only ladder start-and-end folder is the one for a climb from below.
struct FromBelowOnlyWorld : testing::Test
{
    SubjectsWorld world{{"LadderStartEndMoveFromUp/"}};
    UnitWorld unitWorld;
};

}   // namespace

// A ladder step counts as going up only when its end is higher than its start: between equal
// heights the approach takes the from-above folder (missing here, so nothing is queued) and the
// stance the from-below one, as when climbing down.
TEST_F(FromBelowOnlyWorld, ALadderStepBetweenEqualHeightsIsOneDown)
{
    auto unit = unitWorld.MakeUnit(1, 1);
    H human(unit.get(), nullptr);
    ASSERT_EQ(human.GetFolder(H::LADDER_FROM_UP), nullptr);
    ASSERT_NE(human.GetFolder(H::LADDER_FROM_DOWN), nullptr);
    CAnimType* walk = human.GetFolder(H::WALK_MIL);
    struct Case
    {
        float endHeight;
        bool approachQueued, stanceQueued;
    } cases[] = {{50.0f, true, false}, {0.0f, false, true}, {-50.0f, false, true}};
    for (const Case& c : cases) {
        const FootStep a = Step(0, Vector3(0, 0, 0), 1000, 200, walk);
        const FootStep b = Step(1, Vector3(0, 30, 0), 1200, 200, walk);
        const FootStep end = Step(1, Vector3(0, 60, c.endHeight), 1500, 300, walk);
        human.GetSubject()->ResetQueues();
        EXPECT_EQ(human.AddLadderApproachRequest(&a, &b, &end) != nullptr, c.approachQueued) << c.endHeight;
        human.GetSubject()->ResetQueues();
        EXPECT_EQ(human.AddLadderStanceRequest(&a, &b, &end) != nullptr, c.stanceQueued) << c.endHeight;
    }
}
