// Loading a mission from its phase's map on a real Mesa context: the stages in order with their
// progress texts (with and without a deployment), what each hands to the next (the scenes, the
// walkable platforms, the areas, the landing capsule, the managers), the loading rules (the
// recorded variant, the cellar of "Old military base", the next phase of a mission, the deployment
// given up) and the squad set down by its entry and selected, a soldier walking where he is sent.

#include "game/configdb/tables/MissionRecords.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/map/GeneratedSceneFixture.h"
#include "tests/game/map/MapTestSupport.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/tact/MissionFixture.h"
#include "tests/game/tact/TactSceneBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Reports = std::vector<std::pair<int, std::string>>;
// Record is passed on as a plain function pointer and has no object to write to, so the reports
// collect in a global. It outlives each test: SetUp empties it, and a test that compares only a
// later stage empties it again in between.
Reports g_reports;

// The progress callback given to SetUpMission. A null key is stored as an empty string, since
// building a std::string from null is undefined.
void Record(int percent, const char* key)
{
    g_reports.emplace_back(percent, key ? key : "");
}

constexpr const char* PHASE_FILE = "Fixture/Maps/yard/phase1.txt";

// The yard: a 1000 x 1000 ground of 20 x 20 walkable fields, an entry area of four fields in its
// corner, a deployment area of two landing points, an exit area; a crate component the variant
// text chooses between two models.
std::string PhaseText()
{
    // In each property the number after CPT_INT counts the integers that follow: first the number
    // of points, then x, y, z for each. Four points give 1 + 4 * 3 = 13, two give 7, one gives 4.
    // Adding a point means raising both numbers. The coordinates are field centres: 1000 / 20
    // makes a field 50 wide, so 125 is 2 * 50 + 25.
    return tacttest::YardPhaseText({"PROPERTY \"Entry_area\" CPT_INT 13 4 125 125 0 175 125 0 125 175 0 175 175 0",
                                    "PROPERTY \"Deployment_area\" CPT_INT 7 2 525 525 0 725 525 0",
                                    "PROPERTY \"Exit_area\" CPT_INT 4 1 875 875 0"});
}

class MissionLoading : public tacttest::MissionFixture
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and gtest then leaves out the test body, so without a
        // context no mission is set up and no test reaches a null game.
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        // Without this, reports from an earlier test in the same process would stand in front of
        // this one's and break the exact comparisons.
        g_reports.clear();
        SetUpMission(PHASE_FILE, PhaseText(), &Record);
    }

    CAreasMng* Areas() const
    {
        // The cast gives null when the slot is empty or holds another type, so before a load the
        // result is null and callers assert on it first.
        auto* mng = dynamic_cast<CAreaMng*>(game->GetManager(TMS_AREA));
        return mng ? mng->GetAreaSet() : nullptr;
    }
};

// Compared entry by entry, so order and repeats count: the node info tree is reported twice at 44
// and both entries must stay.
const Reports SCENE_STAGE = {{28, "ID_LOAD_LOADING_TACTICAL_SCENE"},
                             {44, "ID_LOAD_LOADING_NODE_INFO_TREE"},
                             {44, "ID_LOAD_LOADING_NODE_INFO_TREE"},
                             {49, "ID_LOAD_LOADING_PLATFORMS"},
                             {55, "ID_LOAD_ADDING_LANDING_CAPSULE"},
                             {59, "ID_LOAD_CREATING_TACTICAL_MANAGERS"},
                             {67, "ID_LOAD_COUNTING_PASSABILITY"},
                             {77, "ID_LOAD_UPDATING_AUXILIARY_STRUCTURES"},
                             {84, "ID_LOAD_COUNTING_COLLISION_STRUCTURES"},
                             {95, "ID_LOAD_CREATING_UNITS"}};
// Ends with the same text at 28 that opens SCENE_STAGE. When both stages run, that report
// therefore appears twice in a row, in a joined list of 3 + 10 = 13 entries.
const Reports DEPLOYMENT_STAGE = {{20, "ID_LOAD_GENERATING_DEPLOYMENT"},
                                  {23, "ID_LOAD_GENERATING_MINIMAP"},
                                  {28, "ID_LOAD_LOADING_TACTICAL_SCENE"}};

}   // namespace

TEST_F(MissionLoading, WithoutADeploymentBothStagesRunInOneLoadAndTheSquadStandsOnTheEntry)
{
    Enlist(3);
    // The first stage has to run before LoadScene, which returns false when nothing was generated.
    game->GenerateDeployment(&mission, false);
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
    // Nothing clears the reports between the two calls, so the list must be the first stage's
    // followed directly by the second's.
    Reports expected = DEPLOYMENT_STAGE;
    expected.insert(expected.end(), SCENE_STAGE.begin(), SCENE_STAGE.end());
    EXPECT_EQ(g_reports, expected);

    // The scenes, the walkable map and its areas are handed over.
    ASSERT_NE(game->GetOwnMainScene(), nullptr);
    EXPECT_NE(game->GetOwnMainScene()->GetMainNode(), nullptr);
    ASSERT_NE(game->GetMinimapScene(), nullptr);
    EXPECT_NE(game->GetMinimapScene()->GetMainNode(), nullptr);
    ASSERT_NE(Platforms(), nullptr);
    EXPECT_GE(Platforms()->GetPlatformCount(), 1);
    ASSERT_NE(Areas(), nullptr);
    EXPECT_GE(Areas()->FindArea("Entry_area"), 0);
    EXPECT_GE(Areas()->FindArea("Exit_area"), 0);
    EXPECT_EQ(mission.deploymentAreaId, -1) << "no capsule without a deployment";
    // Three soldiers in slots 0..2, each on a field of the entry area's corner, the first selected.
    CUnitMng* units = Units();
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->GetUnitCount(), 3);
    for (int slot = 0; slot < 3; ++slot) {
        CTactUnit* unit = units->GetSlotUnit(slot);
        ASSERT_NE(unit, nullptr) << slot;
        EXPECT_TRUE(unit->IsPlaced()) << slot;
        // The entry points lie at 125 and 175 on both axes. The limit of 400 leaves room for a
        // soldier put on a field nearby, yet keeps out the landing points at 525 and beyond.
        const Vector3 at = unit->GetWorldPosition();
        EXPECT_LT(at.x, 400.0f) << slot;
        EXPECT_LT(at.y, 400.0f) << slot;
    }
    // Slot 0 is in the selection and the count below is 1, so together they show that slots 1 and
    // 2 are not selected.
    EXPECT_TRUE(units->GetSelection().Contains(units->GetSlotUnitId(0)));
    ASSERT_NE(game->GetUnitSeam(), nullptr) << "the orders reach the unit manager";
    EXPECT_EQ(game->GetUnitSeam()->GetSelectedCount(), 1);

    // Play: the scene is finished when the shell resumes the game.
    game->OnResume();
    // Once the scene is finished the generator is no longer held, so code that needs it has to run
    // before OnResume.
    EXPECT_TRUE(game->IsSceneReady());
    EXPECT_EQ(game->GetGenerator(), nullptr);
}

TEST_F(MissionLoading, ASelectedSoldierWalksToTheFieldHeIsSent)
{
    Enlist(1);
    game->GenerateDeployment(&mission, false);
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
    game->OnResume();
    CUnitMng* units = Units();
    ASSERT_NE(units, nullptr);
    CTactUnit* soldier = units->GetSlotUnit(0);
    ASSERT_NE(soldier, nullptr);
    const Vector3 start = soldier->GetWorldPosition();
    SFieldId target;
    int quarter = 0;
    // 475 is 9 * 50 + 25, the middle of a field, so the position cannot fall on the border between
    // two.
    ASSERT_TRUE(Platforms()->GetFieldAtPosition(Vector3(475, 475, 0), target));
    (void)quarter;
    game->GetUnitSeam()->MoveTo(target, 0);
    game->ResumeGame();
    // The clock starts at the time handed to LoadScene and moves on by 33 a frame, so Update never
    // sees time run backwards.
    uint32_t now = 1000;
    // Stops as soon as he passes x = 450, the near edge of the target field. The limit of 3000
    // frames makes a soldier who never arrives fail the checks below instead of hanging the test.
    for (int frame = 0; frame < 3000 && !(soldier->GetWorldPosition().x > 450.0f); ++frame) {
        now += 33;
        game->Update(now);
    }
    const Vector3 end = soldier->GetWorldPosition();
    EXPECT_GT(end.x, start.x + 200.0f);
    // The loop may end while he is still walking, so he need not stand on the centre: 445 to 505
    // is accepted on both axes.
    EXPECT_NEAR(end.x, 475.0f, 30.0f);
    EXPECT_NEAR(end.y, 475.0f, 30.0f);
}

TEST_F(MissionLoading, WithADeploymentTheStagesSplitAtTheChoiceAndTheCapsuleLandsOnThePoint)
{
    // The mission reads its phase from this row, so the flag must be set before the first stage.
    // The HasDeployment assertion confirms that the change got through.
    row.phaseList[0].deploy = 1;
    Enlist(2);
    ASSERT_TRUE(mission.HasDeployment());
    // Stops at the choice of a landing point: only the three deployment reports have come, and the
    // minimap stays up until LoadScene takes it down.
    game->PrepareDeployment(&mission, 0);
    EXPECT_EQ(g_reports, DEPLOYMENT_STAGE);
    EXPECT_TRUE(game->IsMinimapShown());
    // The screen offers the landing points with the first one chosen.
    EXPECT_GE(game->GetCapsuleModel(1).areaId, 0);
    EXPECT_EQ(game->GetCapsuleModel(1).pointIndex, 0);
    // Emptied so that the next comparison sees only what LoadScene reports.
    g_reports.clear();
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
    EXPECT_EQ(g_reports, SCENE_STAGE);
    EXPECT_FALSE(game->IsMinimapShown());

    // The capsule went down on one of the two landing points and brought its entry area.
    ASSERT_GE(mission.deploymentAreaId, 0);
    EXPECT_TRUE(mission.deploymentPointIndex == 0 || mission.deploymentPointIndex == 1);
    // The x of the landing point taken from PhaseText, by index: 0 is 525 and 1 is 725. Both have
    // y = 525.
    const float pointX = mission.deploymentPointIndex == 0 ? 525.0f : 725.0f;
    const int entry = game->FindSquadEntryArea();
    ASSERT_GE(entry, 0);
    olk::CAString component;
    ASSERT_TRUE(Areas()->GetComponentName(entry, component));
    // The yard has an entry area of its own, so a valid index proves little. The component name
    // shows that the area found came with the capsule.
    EXPECT_STREQ(component.c_str(), "capsule_inn");
    CUnitMng* units = Units();
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->GetUnitCount(), 2);
    for (int slot = 0; slot < 2; ++slot) {
        const Vector3 at = units->GetSlotUnit(slot)->GetWorldPosition();
        ASSERT_TRUE(units->GetSlotUnit(slot)->IsPlaced()) << slot;
        // For the point at 525 this accepts x from 325 to 825, for the one at 725 from 525 to
        // 1025. A soldier set down on the yard's own entry, at 125 to 175, would fail either way.
        EXPECT_NEAR(at.x, pointX + 50.0f, 250.0f) << slot;
        EXPECT_NEAR(at.y, 575.0f, 250.0f) << slot;
    }
}

TEST_F(MissionLoading, AnExcludedSoldierAndAnEmptySquadLeaveTheirSlotsEmpty)
{
    Enlist(2);
    // Removing the first soldier must not move the second one up: he keeps slot 1 and slot 0 stays
    // null. Code that walks the slots therefore has to expect gaps.
    squad.RemoveAt(0);
    game->GenerateDeployment(&mission, false);
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
    CUnitMng* units = Units();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->GetSlotUnit(0), nullptr);
    ASSERT_NE(units->GetSlotUnit(1), nullptr);
    EXPECT_TRUE(units->GetSlotUnit(1)->IsPlaced());
}

TEST_F(MissionLoading, TheVariantTextIsRecordedOnlyWhenThePhaseDrawsIt)
{
    mission.variants[0].useVariant = false;
    // An arbitrary text that must come back unchanged, which shows that generating does not write
    // to the variant while useVariant is false.
    mission.variants[0].variant = "kept as it is";
    game->GenerateDeployment(&mission, false);
    EXPECT_STREQ(mission.variants[0].variant.c_str(), "kept as it is");
    EXPECT_FALSE(mission.variants[0].useVariant);

    // The first generation is released so that the second starts afresh, now with the flag set.
    game->ReleaseMission();
    mission.variants[0].useVariant = true;
    mission.variants[0].variant = "*";
    game->GenerateDeployment(&mission, false);
    // Generating writes the drawn text back into the mission. The draw may differ between runs, so
    // the test asks only that the "*" is gone.
    EXPECT_STRNE(mission.variants[0].variant.c_str(), "*");
    EXPECT_TRUE(mission.variants[0].useVariant);
}

TEST_F(MissionLoading, TheSceneStageWithoutTheFirstFailsAndBuildsNothing)
{
    // SetUp alone generates nothing. LoadScene has to refuse before it creates any manager or
    // scene, so that a failed call leaves nothing half built.
    EXPECT_FALSE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
    EXPECT_EQ(game->GetManager(TMS_PLATFORM), nullptr);
    EXPECT_EQ(game->GetOwnMainScene(), nullptr);
}

TEST_F(MissionLoading, ADeploymentGivenUpDropsTheMinimapAndTheGenerator)
{
    game->GenerateDeployment(&mission, false);
    ASSERT_NE(game->GetGenerator(), nullptr);
    ASSERT_NE(game->GetMinimapScene(), nullptr);
    game->CancelDeployment();
    EXPECT_EQ(game->GetMinimapScene(), nullptr);
    EXPECT_EQ(game->GetGenerator(), nullptr);
    EXPECT_EQ(mission.deploymentAreaId, -1) << "a mission without deployment keeps its point";
}

TEST_F(MissionLoading, ANextPhaseKeepsTheUnitsAndSpawnsNoneAgain)
{
    Enlist(2);
    game->GenerateDeployment(&mission, false);
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
    game->OnResume();
    CUnitMng* units = Units();
    ASSERT_NE(units, nullptr);
    CTactScene* main = game->GetOwnMainScene();
    // Set before the release, so that the platforms go but the unit manager and the scene stay. It
    // is set again before the load, which then also runs as a step to the next phase.
    game->SetNextMissionPhase(true);
    game->ReleaseMission();
    EXPECT_EQ(game->GetManager(TMS_PLATFORM), nullptr);
    game->SetNextMissionPhase(true);
    game->GenerateDeployment(&mission, false);
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 2000, false));
    // Comparing the pointers shows that the same object was kept; an equal one built anew would
    // not pass.
    EXPECT_EQ(Units(), units) << "the unit manager stays";
    EXPECT_EQ(units->GetUnitCount(), 2) << "no soldier is made twice";
    EXPECT_EQ(game->GetOwnMainScene(), main) << "the scene stays";
    EXPECT_NE(game->GetManager(TMS_PLATFORM), nullptr) << "the map is built anew";
}

TEST_F(MissionLoading, TheCellarOfTheOldMilitaryBaseGoesInItsSecondAreaOnly)
{
    PlatformCreator platforms;
    const SPlatformDef floor = maptest::Floor(2, 2, Vector3(0, 0, -500));
    const SPlatformDef ground = maptest::Floor(2, 2, Vector3(0, 0, 50));
    platforms.platforms = {floor, ground};
    // The height passed in decides: the platform starting at z = -500 lies below 0 and goes, the
    // one at 50 stays. The call is static and needs no loaded mission.
    CTactGame::RemoveLowPlatforms(platforms, 0.0f);
    ASSERT_EQ(platforms.Count(), 1);
    EXPECT_FLOAT_EQ(platforms.platforms[0].start.z, 50.0f);
}

TEST_F(MissionLoading, AMissionWithoutAMapLoadsAnEmptyMissionWithoutAFault)
{
    CMission bare;   // no template: its phase names no map file
    game->GenerateDeployment(&bare, false);
    EXPECT_FALSE(game->HasMap());
    EXPECT_FALSE(game->LoadScene(&bare, &squad, nullptr, 1000, false));
    EXPECT_EQ(game->GetManager(TMS_PLATFORM), nullptr);
    EXPECT_EQ(game->GetMinimapScene(), nullptr);
    EXPECT_FALSE(game->IsMinimapShown());
    EXPECT_EQ(game->FindActiveScene(), nullptr);
    // Both stages in one load say so to the shell, for a new mission and a saved one alike, with
    // the reason logged.
    for (bool fromSave : {false, true}) {
        // Each pass begins from a released mission, so the second cannot lean on what the first
        // left behind.
        game->ReleaseMission();
        // A new log for each pass, so the messages of the first cannot satisfy the checks of the
        // second.
        maptest::ReportLog log;
        EXPECT_FALSE(game->Load(&bare, 1000, fromSave));
        EXPECT_EQ(game->GetManager(TMS_PLATFORM), nullptr);
        EXPECT_TRUE(log.Mentions("has no map to generate"));
        EXPECT_TRUE(log.Mentions("without a generated deployment"));
    }
}

TEST_F(MissionLoading, OnlyABuiltDeploymentCanBeConfirmed)
{
    EXPECT_FALSE(game->IsDeploymentPrepared());
    game->GenerateDeployment(&mission, false);
    EXPECT_FALSE(game->IsDeploymentPrepared()) << "the phase has no deployment";
    // Released before the flag changes, so that PrepareDeployment starts from nothing and not from
    // the phase generated without a deployment.
    game->ReleaseMission();
    row.phaseList[0].deploy = 1;
    game->PrepareDeployment(&mission, 0);
    EXPECT_TRUE(game->IsDeploymentPrepared());
    game->CancelDeployment();
    EXPECT_FALSE(game->IsDeploymentPrepared());
}

// The runway scenes of the flying base get their floor model and their own tone mapping; the
// scene's name is compared in lower case, and a floor that does not load changes nothing.
TEST_F(MissionLoading, TheRunwayScenesGetTheFloorAndTheirToneMapping)
{
    Enlist(1);
    game->GenerateDeployment(&mission, false);
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
    UScene* engine = game->GetOwnMainScene()->GetScene();
    ASSERT_NE(engine, nullptr);
    SceneNode* root = engine->GetSceneRoot();
    const size_t before = root->GetChildren().size();
    // None of the expected values is -1, so an x still at -1 means the tone mapping was not
    // written.
    const Vector4 unset(-1, -1, -1, -1);
    struct Case
    {
        const char* name;
        bool floorFile;
        bool changed;
    };
    // The order matters, because the floor file stays once the second case has written it. The
    // first case must therefore be the one without it: the same runway name changes nothing there
    // and succeeds in the third case. The second has the file but a name that does not match.
    const Case cases[] = {{"Tactical/Maps/LAPUTA_01_RUNWAY.BIN", false, false},
                          {"Tactical/Maps/Field_01.bin", true, false},
                          {"Tactical/Maps/LAPUTA_01_RUNWAY.BIN", true, true},
                          {"tactical/maps/laputa_02_village.bin", true, true}};
    size_t floors = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.floorFile)
            Write("Tactical/Models/environments/reticul/laputa/zemeplocha2.TXT",
                  scenetest::BoxModel("floor", Vector3(0, 0, -30), Vector3(1000, 1000, -20), .5f, .5f, .5f));
        engine->SetName(c.name);
        // The parameters are global. Without the reset, the values from the third case would let
        // the fourth pass even if nothing were written.
        HdrComposeParams = unset;
        game->AddLaputaFloor();
        // Floors add up on the same root, so the expected extra children over the four cases are
        // 0, 0, 1 and 2.
        floors += c.changed ? 1 : 0;
        EXPECT_EQ(root->GetChildren().size(), before + floors);
        if (c.changed) {
            EXPECT_FLOAT_EQ(HdrComposeParams.x, 0.5f);
            EXPECT_FLOAT_EQ(HdrComposeParams.y, 0.3f);
            EXPECT_FLOAT_EQ(HdrComposeParams.z, 0.5f);
            EXPECT_FLOAT_EQ(HdrComposeParams.w, 0.15f);
        } else {
            EXPECT_FLOAT_EQ(HdrComposeParams.x, -1.0f);
        }
    }
}
