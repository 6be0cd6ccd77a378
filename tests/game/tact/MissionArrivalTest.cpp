// A mission's arrival on a real Mesa context: the areas' fields after the load, the landing points
// of the deployment screen (offered, hovered with command 140, chosen with command 139) and the
// squad's entry marker laid in front of the entry field or on the squad's open side.

#include "game/configdb/tables/MissionRecords.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CItemsArea.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/generator/GeneratorHelpers.h"
#include "game/map/paths/CPathMng.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "tests/game/map/GeneratedSceneFixture.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/tact/MissionFixture.h"
#include "tests/game/tact/TactSceneBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using tacttest::CAPSULE_FILE;
using tacttest::CapsuleText;

constexpr const char* PHASE_FILE = "Fixture/Maps/arrival/phase1.txt";
constexpr const char* CAPSULE_COMPONENT_FILE = "Tactical/Configs/Generator/Environments/reticul/Capsule/Capsule.txt";
constexpr int WINDOW = 512;

// A 1000 x 1000 ground of 20 x 20 walkable fields (50 each, the top at 0): an entry area of four
// fields in its corner, a deployment area of three landing points.
std::string PhaseText()
{
    return tacttest::YardPhaseText({"PROPERTY \"Entry_area\" CPT_INT 13 4 100 100 0 150 100 0 100 150 0 150 150 0",
                                    "PROPERTY \"Deployment_area\" CPT_INT 10 3 200 500 0 500 500 0 800 500 0"});
}

class MissionArrival : public tacttest::MissionFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        SetUpMission(PHASE_FILE, PhaseText(), &Ignore);
        // The landing-point markers of the deployment screen: flat boxes over one field.
        for (const char* marker : {"kapsle-spodek_minimap", "kapsle-spodek_canplace", "kapsle-spodek_unplace"})
            Write((std::string("Tactical/Models/environments/reticul/laputa/") + marker + ".txt").c_str(),
                  scenetest::BoxModel(marker, Vector3(0, 0, 0), Vector3(50, 50, 10), .9f, .9f, .9f));
    }
    static void Ignore(int, const char*) {}
    // The test's archive is fresh: a file is taken out of the way by a new name.
    static void Remove(const char* path)
    {
        ASSERT_TRUE(olk::g_vfs->RenameFile(path, "removed.txt")) << path;
        ASSERT_EQ(olk::g_vfs->FileExists(path), 0) << path;
    }

    void Load()
    {
        game->GenerateDeployment(&mission, false);
        ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
    }
    // Soldiers in the barracks, each of the id given, their experience 100 times the id; the
    // first `inSquad` of them in the barracks' squad in slot order.
    void Recruit(std::initializer_list<int> ids, int inSquad)
    {
        int slot = 0;
        for (int id : ids) {
            auto man = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
            man->id = id;
            man->GetCharacter()->size = 100.0f;
            man->GetCharacter()->height = 180.0f;
            man->GetCharacter()->experience = 100 * id;
            CStratUnit* registered = barracks.RegisterUnit(std::move(man));
            ASSERT_NE(registered, nullptr);
            if (slot < inSquad)
                ASSERT_TRUE(barracks.AddUnitToSquad(id, slot++, true, false)) << id;
        }
        game->SetOwnBarracks(&barracks);
    }
    // The tutorial's opening mission (story origin 22) in the phase, with its tutorial soldiers.
    void MakeTutorial(int phase, int unit2, int unit3, int unit4)
    {
        row.phases = 3;
        for (int k = 1; k < 3; ++k)
            row.phaseList[k] = row.phaseList[0];
        mission.isStoryMission = true;
        mission.missionStoryOrigin = 22;
        mission.missionPhase = phase;
        mission.tutorialMissionUnits = std::make_unique<STutorialMissionUnits>();
        mission.tutorialMissionUnits->unit2 = unit2;
        mission.tutorialMissionUnits->unit3 = unit3;
        mission.tutorialMissionUnits->unit4 = unit4;
    }
    int SlotStratId(int slot) const
    {
        const CTactUnit* unit = Units()->GetSlotUnit(slot);
        return unit ? unit->stratId : -1;
    }
    CAreaMng* AreaMng() const { return dynamic_cast<CAreaMng*>(game->GetManager(TMS_AREA)); }
    SFieldId FieldAt(float x, float y) const
    {
        SFieldId field;
        EXPECT_TRUE(Platforms()->GetFieldAtPosition(Vector3(x, y, 0), field)) << x << "," << y;
        return field;
    }

    // The minimap seen straight down from above the middle of the yard, a square window of WINDOW
    // pixels; the pixel a world point shows at (from the window's top left).
    void LookDownOnMinimap()
    {
        CTactScene* minimap = game->GetMinimapScene();
        ASSERT_NE(minimap, nullptr);
        auto* camera = new SceneCamera;
        camera->SetViewport(0, 0, WINDOW, WINDOW);
        camera->LookAt(Vector3(500, 499, 3000), Vector3(500, 500, 0), Vector3(0, 1, 0));
        minimap->AddActiveCamera(camera);
        minimap->UpdateSceneBox();
        // The camera's matrices and view volume, as a frame's drawing leaves them.
        minimap->Render();
    }
    void PixelOf(const Vector3& point, int& x, int& y)
    {
        float px = 0, py = 0, depth = 0;
        game->GetMinimapScene()->GetScene()->ProjectPoint(point, &px, &py, &depth);
        x = int(px);
        y = WINDOW - int(py);
    }
    // Command 140 with the pointer over a world point of the minimap.
    void HoverOver(const Vector3& point)
    {
        int x = 0, y = 0;
        PixelOf(point, x, y);
        game->ExecutePointerCommand(140, x, y, WINDOW, WINDOW);
    }
    int DeploymentArea() const
    {
        return game->GetGenerator() ? game->GetGenerator()->GetAreaSet().FindAreaFrom(0, "Deployment_area") : -1;
    }
    const CItemsArea* DeploymentItems() const
    {
        return game->GetGenerator() ? game->GetGenerator()->GetAreaSet().GetArea(DeploymentArea()) : nullptr;
    }

    CBarracks barracks;
};

}   // namespace

TEST_F(MissionArrival, TheAreasOfALoadedMissionListTheirFields)
{
    Enlist(1);
    Load();
    CAreaMng* areas = AreaMng();
    ASSERT_NE(areas, nullptr);
    const int entry = areas->FindArea("Entry_area");
    ASSERT_GE(entry, 0);
    std::vector<SFieldId> fields;
    ASSERT_TRUE(areas->GetAreaFields(entry, fields));
    ASSERT_EQ(fields.size(), 4u);
    // The four squares at (100..200, 100..200) lie on the ground's fields 2 and 3 of both axes.
    const SFieldId expected[] = {FieldAt(125, 125), FieldAt(175, 125), FieldAt(125, 175), FieldAt(175, 175)};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(fields[k], expected[k]) << k;
    // The list is added to, not emptied.
    ASSERT_TRUE(areas->GetAreaFields(entry, fields));
    EXPECT_EQ(fields.size(), 8u);
}

TEST_F(MissionArrival, TheDeploymentScreenOffersEveryLandingPointAndChoosesTheFirst)
{
    row.phaseList[0].deploy = 1;
    game->PrepareDeployment(&mission, 0);
    const int area = DeploymentArea();
    ASSERT_GE(area, 0);
    EXPECT_EQ(game->GetCapsuleModel(1).areaId, area);
    EXPECT_EQ(game->GetCapsuleModel(1).pointIndex, 0);
    EXPECT_EQ(game->GetCapsuleModel(2).areaId, -1);
    const CItemsArea* items = DeploymentItems();
    ASSERT_NE(items, nullptr);
    ASSERT_NE(items->modelGroup, nullptr) << "the markers stand in the minimap scene";
    ASSERT_EQ(items->pointModels.size(), 3u);
    for (SceneNode* marker : items->pointModels)
        EXPECT_NE(marker, nullptr);

    // Leaving the screen keeps the chosen point in the mission and takes the markers away.
    game->StoreDeploymentPoint();
    EXPECT_EQ(mission.deploymentAreaId, area);
    EXPECT_EQ(mission.deploymentPointIndex, 0);
    EXPECT_EQ(items->modelGroup, nullptr);
}

TEST_F(MissionArrival, HoveringAndClickingALandingPointChoosesIt)
{
    row.phaseList[0].deploy = 1;
    game->PrepareDeployment(&mission, 0);
    LookDownOnMinimap();
    ASSERT_FALSE(HasFatalFailure());
    const int area = DeploymentArea();
    ASSERT_GE(area, 0);

    // The chosen point under the pointer shows no hover marker.
    HoverOver(Vector3(225, 525, 0));
    EXPECT_EQ(game->GetCapsuleModel(2).areaId, -1);
    // The third point is hovered, then the pointer moves off every point.
    HoverOver(Vector3(825, 525, 0));
    EXPECT_EQ(game->GetCapsuleModel(2).areaId, area);
    EXPECT_EQ(game->GetCapsuleModel(2).pointIndex, 2);
    HoverOver(Vector3(500, 900, 0));
    EXPECT_EQ(game->GetCapsuleModel(2).areaId, -1);
    EXPECT_EQ(game->GetCapsuleModel(2).pointIndex, -1);
    // A click off every point changes nothing; on the hovered second point it chooses it.
    game->ExecuteCommand(139, 10, 10, WINDOW, WINDOW);
    EXPECT_EQ(game->GetCapsuleModel(1).pointIndex, 0);
    HoverOver(Vector3(525, 525, 0));
    ASSERT_EQ(game->GetCapsuleModel(2).pointIndex, 1);
    int x = 0, y = 0;
    PixelOf(Vector3(525, 525, 0), x, y);
    game->ExecuteCommand(139, x, y, WINDOW, WINDOW);
    EXPECT_EQ(game->GetCapsuleModel(1).areaId, area);
    EXPECT_EQ(game->GetCapsuleModel(1).pointIndex, 1);
    EXPECT_EQ(game->GetCapsuleModel(2).areaId, -1);
    const CItemsArea* items = DeploymentItems();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->pointModels.size(), 3u);
    for (SceneNode* marker : items->pointModels)
        EXPECT_NE(marker, nullptr);

    // The capsule lands on the chosen point.
    game->StoreDeploymentPoint();
    EXPECT_EQ(mission.deploymentPointIndex, 1);
}

// A deployment left for the globe keeps the chosen point in the mission; the next deployment of
// the mission offers it as the chosen one, and a point the map no longer has is not taken.
TEST_F(MissionArrival, ACancelledDeploymentOffersItsChosenPointAgain)
{
    row.phaseList[0].deploy = 1;
    game->PrepareDeployment(&mission, 0);
    LookDownOnMinimap();
    ASSERT_FALSE(HasFatalFailure());
    const int area = DeploymentArea();
    ASSERT_GE(area, 0);
    HoverOver(Vector3(825, 525, 0));
    int x = 0, y = 0;
    PixelOf(Vector3(825, 525, 0), x, y);
    game->ExecuteCommand(139, x, y, WINDOW, WINDOW);
    ASSERT_EQ(game->GetCapsuleModel(1).pointIndex, 2);
    game->CancelDeployment();
    EXPECT_EQ(mission.deploymentAreaId, area);
    EXPECT_EQ(mission.deploymentPointIndex, 2);

    game->PrepareDeployment(&mission, 0);
    EXPECT_EQ(game->GetCapsuleModel(1).areaId, area);
    EXPECT_EQ(game->GetCapsuleModel(1).pointIndex, 2);
    game->CancelDeployment();

    mission.deploymentPointIndex = 7;
    game->PrepareDeployment(&mission, 0);
    EXPECT_EQ(game->GetCapsuleModel(1).areaId, area);
    EXPECT_EQ(game->GetCapsuleModel(1).pointIndex, 0);
}

TEST_F(MissionArrival, WithoutADeploymentTheLandingCommandsDoNothing)
{
    game->GenerateDeployment(&mission, false);
    game->SetupCapsuleModels();
    LookDownOnMinimap();
    ASSERT_FALSE(HasFatalFailure());
    HoverOver(Vector3(825, 525, 0));
    game->ExecuteCommand(139, 0, 0, WINDOW, WINDOW);
    for (int k = 0; k < CTactGame::CAPSULE_ENTRIES; ++k) {
        EXPECT_EQ(game->GetCapsuleModel(k).areaId, -1) << k;
        EXPECT_EQ(game->GetCapsuleModel(k).pointIndex, -1) << k;
    }
    game->StoreDeploymentPoint();
    EXPECT_EQ(mission.deploymentAreaId, -1);
}

TEST_F(MissionArrival, TheEntryMarkerLiesInFrontOfTheFieldInEachDirection)
{
    Enlist(1);
    Load();
    const SFieldId field = FieldAt(525, 525);   // field (10, 10)
    struct Case
    {
        int direction;       // as asked
        int rounded;
        int anchorI, anchorJ;
    };
    const Case cases[] = {{0, 0, 8, 0}, {3, 2, 0, 8}, {4, 4, 8, 15}, {7, 6, 15, 8}, {1, 0, 8, 0}};
    for (const Case& c : cases) {
        game->PlaceEntryMarkerAt(field, c.direction);
        const CCellGrid& marker = game->GetEntryMarker();
        EXPECT_EQ(marker.direction, c.rounded) << c.direction;
        ASSERT_EQ(marker.GetSizeI(), CTactGame::ENTRY_MARKER_SIZE);
        ASSERT_EQ(marker.GetSizeJ(), CTactGame::ENTRY_MARKER_SIZE);
        const SCellGridCell* anchor = marker.GetCell(c.anchorI, c.anchorJ);
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(anchor->field, field) << c.direction;
        EXPECT_TRUE(anchor->usable);
        // The first index runs along x, the second along y.
        const SCellGridCell* middle = marker.GetCell(8, 8);
        EXPECT_TRUE(middle->usable);
        EXPECT_EQ(middle->field.x, field.x + 8 - c.anchorI) << c.direction;
        EXPECT_EQ(middle->field.y, field.y + 8 - c.anchorJ) << c.direction;
    }
    // Cells past the map's edge have no field and are not usable.
    game->PlaceEntryMarkerAt(FieldAt(25, 25), 4);
    const SCellGridCell* off = game->GetEntryMarker().GetCell(0, 0);
    EXPECT_FALSE(off->usable);
    EXPECT_FALSE(off->field.IsSet());
    // An invalid field lays nothing.
    game->PlaceEntryMarkerAt(SFieldId(), 2);
    EXPECT_EQ(game->GetEntryMarker().direction, 4);
}

TEST_F(MissionArrival, TheEntryAreaGivesTheMiddleOfItsFacingEdge)
{
    Enlist(1);
    Load();
    ASSERT_GE(game->GetPlayerEntryAreaId(), 0);
    // The area's four fields (2..3, 2..3); facing +x its edge is column 3, the lower middle row 2.
    game->PlaceEntryMarker(game->GetPlayerEntryAreaId(), 2);
    const CCellGrid& marker = game->GetEntryMarker();
    EXPECT_EQ(marker.direction, 2);
    EXPECT_EQ(marker.GetCell(0, 8)->field, FieldAt(175, 125));
}

TEST_F(MissionArrival, WithoutAnEntryAreaTheMarkerGoesToTheSquadsOpenSide)
{
    Enlist(1);
    Load();
    CUnitMng* units = Units();
    ASSERT_NE(units, nullptr);
    CTactUnit* soldier = units->GetSlotUnit(0);
    ASSERT_NE(soldier, nullptr);
    // At the middle of the yard's -x edge the ground is open furthest toward +x.
    const SFieldId start = FieldAt(25, 525);
    ASSERT_TRUE(soldier->Place(start, 0));
    EXPECT_GT(game->ScoreOpenDirection(soldier, 2), game->ScoreOpenDirection(soldier, 0));
    EXPECT_GT(game->ScoreOpenDirection(soldier, 2), game->ScoreOpenDirection(soldier, 4));
    EXPECT_FLOAT_EQ(game->ScoreOpenDirection(nullptr, 2), 1.1754944e-38f);
    game->PlaceEntryMarker(-1, 0);
    const CCellGrid& marker = game->GetEntryMarker();
    EXPECT_EQ(marker.direction, 2);
    // Two fields on in +x from the soldier, on the middle of the grid's back edge.
    EXPECT_EQ(marker.GetCell(0, 8)->field, FieldAt(125, 525));

    // The cells the soldier can stand on stay open with value 0; his own field is taken by nobody
    // else, the cells off the map are closed.
    game->UpdateEntryMarkerForUnit(soldier);
    int open = 0;
    for (const SCellGridCell& cell : game->GetEntryMarker().Cells()) {
        if (cell.usable)
            EXPECT_EQ(cell.value, 0.0f);
        else
            EXPECT_EQ(cell.value, -10000000000.0f);
        open += cell.usable;
    }
    EXPECT_GT(open, 100);
    game->UpdateEntryMarkerForUnit(nullptr);
    for (const SCellGridCell& cell : game->GetEntryMarker().Cells())
        EXPECT_FALSE(cell.usable);
}

TEST_F(MissionArrival, ANewMissionWithoutADeploymentHasNoCapsuleButItsSavedGameBringsOne)
{
    Enlist(1);
    Load();
    EXPECT_LT(AreaMng()->FindComponentArea("Entry_area", "capsule_inn"), 0);
    EXPECT_EQ(mission.deploymentAreaId, -1);

    // The same mission restored from a save game on a generated map: the capsule lands on a point
    // drawn in the map's landing area (the mission had none saved).
    game->ReleaseMission();
    game = std::make_unique<CTactGame>();
    game->GenerateDeployment(&mission, true);
    const int area = DeploymentArea();
    ASSERT_GE(area, 0);
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, true));
    EXPECT_EQ(mission.deploymentAreaId, area);
    EXPECT_GE(mission.deploymentPointIndex, 0);
    EXPECT_LT(mission.deploymentPointIndex, 3);
    EXPECT_GE(AreaMng()->FindComponentArea("Entry_area", "capsule_inn"), 0);
    // Nothing of a new mission runs for a save: no soldier is made.
    EXPECT_EQ(Units()->GetSlotUnit(0), nullptr);
}

TEST_F(MissionArrival, ASavedGameBringsItsCapsuleBackAtTheLandingPointItsMissionHolds)
{
    for (const bool deployment : {true, false}) {
        SCOPED_TRACE(deployment ? "with a deployment screen" : "without a deployment screen");
        row.phaseList[0].deploy = deployment ? 1 : 0;
        game->ReleaseMission();
        game = std::make_unique<CTactGame>();
        game->GenerateDeployment(&mission, true);
        mission.deploymentAreaId = DeploymentArea();
        mission.deploymentPointIndex = 2;
        ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, true));
        EXPECT_EQ(mission.deploymentPointIndex, 2) << "the saved point is kept, not drawn again";
        const int inside = AreaMng()->FindComponentArea("Entry_area", "capsule_inn");
        ASSERT_GE(inside, 0);
        Vector3 centre;
        ASSERT_TRUE(AreaMng()->GetAreaCentre(inside, centre));
        // Landing point 2 stands at (800, 500); the others at x 200 and 500.
        EXPECT_NEAR(centre.x, 800.0f, 100.0f);
        EXPECT_NEAR(centre.y, 500.0f, 100.0f);
    }
}

TEST_F(MissionArrival, TheTutorialsSecondAreaGivesTheFirstSoldierAnotherCharacterAndBringsASecond)
{
    MakeTutorial(1, 11, 12, 13);
    Recruit({10, 11, 12, 13}, 1);
    ASSERT_FALSE(HasFatalFailure());
    game->GenerateDeployment(&mission, false);
    ASSERT_TRUE(game->LoadScene(&mission, &barracks.GetActiveSquad(), &barracks, 1000, false));
    EXPECT_EQ(SlotStratId(0), 10);
    EXPECT_EQ(SlotStratId(1), 11);
    EXPECT_EQ(SlotStratId(2), -1) << "the third soldier comes in the third area";
    // The soldier of slot 0 now carries the character of unit4; unit4 himself stays out.
    EXPECT_EQ(barracks.GetUnit(10)->GetCharacter()->experience, 1300);
    EXPECT_EQ(barracks.GetSquadUnit(1), barracks.GetUnit(11));
    for (int slot : {0, 1})
        EXPECT_TRUE(Units()->IsSlotUnitPlaced(slot)) << slot;
}

TEST_F(MissionArrival, TheTutorialsThirdAreaBringsTheThirdSoldier)
{
    MakeTutorial(2, 11, 12, 13);
    Recruit({10, 11, 12, 13}, 2);
    ASSERT_FALSE(HasFatalFailure());
    game->GenerateDeployment(&mission, false);
    ASSERT_TRUE(game->LoadScene(&mission, &barracks.GetActiveSquad(), &barracks, 1000, false));
    EXPECT_EQ(SlotStratId(0), 10);
    EXPECT_EQ(SlotStratId(1), 11);
    EXPECT_EQ(SlotStratId(2), 12);
    EXPECT_TRUE(Units()->IsSlotUnitPlaced(2));
    // Only the second area swaps characters.
    EXPECT_EQ(barracks.GetUnit(10)->GetCharacter()->experience, 1000);
}

TEST_F(MissionArrival, ATutorialSoldierTheBarracksDoesNotHoldSwapsNothing)
{
    struct Case
    {
        int unit2, unit4;
        const char* what;
    };
    const Case cases[] = {{99, 13, "unit2 unknown"}, {11, 99, "unit4 unknown"}, {-1, 13, "no unit2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->ReleaseMission();
        game = std::make_unique<CTactGame>();
        barracks.DeleteAllUnits();
        MakeTutorial(1, c.unit2, -1, c.unit4);
        Recruit({10, 11, 12, 13}, 1);
        ASSERT_FALSE(HasFatalFailure());
        game->GenerateDeployment(&mission, false);
        ASSERT_TRUE(game->LoadScene(&mission, &barracks.GetActiveSquad(), &barracks, 1000, false));
        EXPECT_EQ(SlotStratId(0), 10);
        EXPECT_EQ(SlotStratId(1), -1);
        EXPECT_EQ(barracks.GetUnit(10)->GetCharacter()->experience, 1000);
    }
}

// --- units beside themselves ---------------------------------------------------------------------

TEST_F(MissionArrival, APanickedUnitRunsAFieldOrTwoOrWaitsAndIsNotOrderedAgainWhileBusy)
{
    Enlist(2);
    Load();
    CTactUnit* panicked = Units()->GetSlotUnit(0);
    CTactUnit* calm = Units()->GetSlotUnit(1);
    ASSERT_NE(panicked, nullptr);
    ASSERT_NE(calm, nullptr);
    // In the open middle of the yard, facing nothing.
    ASSERT_TRUE(panicked->Place(FieldAt(525, 525), 0));
    const SFieldId start = panicked->GetLastPlannedField();
    // Set down, it only waits and idles.
    for (int tick = 0; tick < 3; ++tick)
        game->Tick();
    EXPECT_FALSE(CTactGame::HasPlanUntil(*panicked, TICK_INFINITE));
    panicked->GetAuras().panicked.Start(100.0f, true, 0);
    const int calmPlan = calm->GetPlan().Size();

    // Two draws of a step each may bring it back where it stood: the steps are taken until it runs.
    bool ran = false;
    for (int step = 0; step < 20 && !ran; ++step) {
        game->RunSquadStep();
        EXPECT_EQ(calm->GetPlan().Size(), calmPlan) << "a calm unit is left to its orders";
        const SFieldId end = panicked->GetLastPlannedField();
        ran = CTactGame::HasPlanUntil(*panicked, TICK_INFINITE);
        if (!ran) {
            // It could not run from here: it stands a while.
            EXPECT_EQ(end, start);
            bool waits = false;
            for (int i = panicked->GetPlan().Begin(); i <= panicked->GetPlan().Last(); ++i)
                waits |= panicked->GetPlan().At(i)->action == PA_WAIT && panicked->GetPlan().At(i)->timeLength == 60;
            EXPECT_TRUE(waits) << "a unit that could not run waits 60 ticks";
            continue;
        }
        // Never more than two fields away.
        EXPECT_NE(end, start);
        EXPECT_EQ(end.pId, start.pId);
        EXPECT_LE(std::abs(end.x - start.x), 2);
        EXPECT_LE(std::abs(end.y - start.y), 2);
    }
    ASSERT_TRUE(ran);

    // Busy running, it gets nothing more.
    const int planned = panicked->GetPlan().Size();
    const SFieldId end = panicked->GetLastPlannedField();
    EXPECT_TRUE(game->RunControlledUnitStep(*panicked));
    EXPECT_EQ(panicked->GetPlan().Size(), planned);
    EXPECT_EQ(panicked->GetLastPlannedField(), end);
}

TEST_F(MissionArrival, OnlyAPlacedLivingUnitBesideItselfActsOnItsOwn)
{
    Enlist(1);
    Load();
    CTactUnit* unit = Units()->GetSlotUnit(0);
    ASSERT_NE(unit, nullptr);
    struct Case
    {
        const char* what;
        bool panicked, confused, falling, petrified, placed, acts;
    };
    const Case cases[] = {
        {"calm", false, false, false, false, true, false},
        {"panicked", true, false, false, false, true, true},
        {"confused", false, true, false, false, true, true},
        {"panicked and falling", true, false, true, false, true, false},
        {"panicked and petrified", true, false, false, true, true, false},
        {"panicked off the map", true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set down afresh: an idle plan on the open middle of the yard.
        unit->Unplace();
        ASSERT_TRUE(unit->Place(FieldAt(525, 525), 0));
        for (int tick = 0; tick < 3; ++tick)
            game->Tick();
        ASSERT_FALSE(CTactGame::HasPlanUntil(*unit, TICK_INFINITE));
        if (!c.placed)
            unit->Unplace();
        CAuraManager& auras = unit->GetAuras();
        auras.panicked.Clear();
        if (c.panicked)
            auras.panicked.Start(100.0f, true, 0);
        auras.confused.End();
        if (c.confused)
            auras.confused.Start(1000, 10.0f, 1.0f);
        unit->falling = c.falling;
        unit->petrified = c.petrified;
        const int before = unit->GetPlan().Size();
        EXPECT_EQ(game->RunControlledUnitStep(*unit), c.acts);
        if (!c.acts)
            EXPECT_EQ(unit->GetPlan().Size(), before);
        else
            EXPECT_GT(unit->GetPlan().Size(), before) << "it ran or stands a while";
        unit->falling = unit->petrified = false;
    }
}

// --- the Kill phase's target ---------------------------------------------------------------------

TEST_F(MissionArrival, AKillPhaseSpawnsItsHostileTargetOnTheMap)
{
    soldiers.AddTargetRace();
    mission.missionObjective = MISSION_OBJECTIVE_KILL;
    Recruit({0}, 1);
    ASSERT_FALSE(HasFatalFailure());
    game->GenerateDeployment(&mission, false);
    ASSERT_TRUE(game->LoadScene(&mission, &barracks.GetActiveSquad(), &barracks, 1000, false));
    const Objectives& objectives = game->GetObjectives();
    EXPECT_EQ(objectives.missionObjective, MISSION_OBJECTIVE_KILL) << "the target was made";
    ASSERT_EQ(objectives.objUnitsIds.size(), 1u);
    const CTactUnit* target = Units()->GetUnit(objectives.objUnitsIds[0]);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsPlaced());
    EXPECT_TRUE(target->IsHostileToPlayer());
    EXPECT_NE(target->id, Units()->GetSlotUnitId(0));
    ASSERT_NE(target->GetStratUnit(), nullptr);
    EXPECT_EQ(target->GetStratUnit()->GetCharacter()->race, 6);
    EXPECT_EQ(target->GetStratUnit()->GetCharacter()->subRace, 16);
    // The target is one of the enemies the objectives count, the soldier is not.
    EXPECT_NE(std::find(objectives.enemyUnitsIds.begin(), objectives.enemyUnitsIds.end(), target->id),
              objectives.enemyUnitsIds.end());
    EXPECT_EQ(std::find(objectives.enemyUnitsIds.begin(), objectives.enemyUnitsIds.end(), Units()->GetSlotUnitId(0)),
              objectives.enemyUnitsIds.end());
}

// --- the capsule as a component of the map -------------------------------------------------------

TEST_F(MissionArrival, WithoutCapsuleScenesTheCapsuleComponentLandsTheSquadInIt)
{
    // The data has the capsule's component but not its scenes.
    Remove(CAPSULE_FILE);
    Write(CAPSULE_COMPONENT_FILE, CapsuleText());
    row.phaseList[0].deploy = 1;
    Enlist(2);
    game->PrepareDeployment(&mission, 0);
    // The third landing point is chosen.
    game->CapsuleModel(1).pointIndex = 2;
    game->StoreDeploymentPoint();
    const int landing = mission.deploymentAreaId;
    ASSERT_GE(landing, 0);
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));

    // The capsule's node hangs in the map's tree under the landing area's component.
    CSceneGenerator* generator = game->GetGenerator();
    ASSERT_NE(generator, nullptr);
    const int main = generator->GetSelectedTree();
    ASSERT_GE(main, 0);
    CComponent* capsule = FindComponent(generator->components, "capsule_inn");
    ASSERT_NE(capsule, nullptr);
    EXPECT_NE(FindNodeOfComponent(generator->trees[size_t(main)].root.get(), capsule), nullptr);
    // The mission still names its landing area, now in the managers' set of areas.
    EXPECT_EQ(mission.deploymentAreaId, landing);
    EXPECT_EQ(AreaMng()->GetAreaSet()->GetUseName(mission.deploymentAreaId), "Deployment_area");

    // The capsule's entry area lies on its deck at the third point, and the squad stands on it.
    const int entry = game->FindSquadEntryArea();
    ASSERT_GE(entry, 0);
    olk::CAString component;
    ASSERT_TRUE(AreaMng()->GetComponentName(entry, component));
    EXPECT_STREQ(component.c_str(), "capsule_inn");
    std::vector<SFieldId> deck;
    ASSERT_TRUE(AreaMng()->GetAreaFields(entry, deck));
    EXPECT_EQ(deck.size(), 4u);
    for (const SFieldId& field : deck) {
        Vector3 at;
        ASSERT_TRUE(Platforms()->GetFieldPosition(field, at));
        EXPECT_NEAR(at.x, 850.0f, 50.0f);
        EXPECT_NEAR(at.y, 550.0f, 50.0f);
        EXPECT_NEAR(at.z, 10.0f, 1.0f) << "a field of the capsule's deck, not of the ground";
    }
    // The first soldier stands on the deck, the second (the deck holds one) beside the capsule.
    for (int slot = 0; slot < 2; ++slot) {
        const CTactUnit* unit = Units()->GetSlotUnit(slot);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->IsPlaced()) << slot;
        const Vector3 at = unit->GetWorldPosition();
        EXPECT_NEAR(at.x, 850.0f, 150.0f) << slot;
        EXPECT_NEAR(at.y, 550.0f, 150.0f) << slot;
        if (slot == 0)
            EXPECT_NEAR(at.z, 10.0f, 1.0f);
    }
}

// A squad larger than the capsule's deck: the soldiers who do not fit stand around the capsule but
// never on its way out, so every soldier, on the deck or beside it, walks to open ground by a path
// while the others stand where they were set down.
TEST_F(MissionArrival, EverySoldierSetDownAtTheCapsuleHasAPathOutOntoOpenGround)
{
    row.phaseList[0].deploy = 1;
    Enlist(5);
    game->PrepareDeployment(&mission, 0);
    game->CapsuleModel(1).pointIndex = 2;
    game->StoreDeploymentPoint();
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
    const int entry = AreaMng()->FindComponentArea("Entry_area", "capsule_inn");
    ASSERT_GE(entry, 0);
    std::vector<SFieldId> deck;
    ASSERT_TRUE(AreaMng()->GetAreaFields(entry, deck));
    ASSERT_FALSE(deck.empty());
    // The capsule's deck lies on the map's ground: every field of it within the yard.
    for (const SFieldId& field : deck) {
        Vector3 at;
        ASSERT_TRUE(Platforms()->GetFieldPosition(field, at));
        EXPECT_GT(at.x, 0.0f);
        EXPECT_LT(at.x, 1000.0f);
        EXPECT_GT(at.y, 0.0f);
        EXPECT_LT(at.y, 1000.0f);
    }
    auto* paths = dynamic_cast<CPathMng*>(game->GetManager(TMS_PATH));
    ASSERT_NE(paths, nullptr);
    // Open ground well away from the capsule (at 800..900 x 500..600).
    const SFieldId away = FieldAt(425.0f, 225.0f);
    int onDeck = 0;
    for (int slot = 0; slot < 5; ++slot) {
        CTactUnit* unit = Units()->GetSlotUnit(slot);
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(unit->IsPlaced()) << slot;
        const SFieldId standing = unit->GetLastPlannedField();
        onDeck += std::find(deck.begin(), deck.end(), standing) != deck.end();
        std::vector<SPathStep> steps;
        EXPECT_TRUE(paths->FindPath(standing, SPathRequest::ForTarget(away), 0, steps, unit->GetId(), 2))
            << "soldier " << slot << " is shut in";
        EXPECT_FALSE(steps.empty()) << slot;
    }
    EXPECT_GE(onDeck, 1);
}

TEST_F(MissionArrival, WithNeitherCapsuleTheSquadLandsOnTheMapsEntryArea)
{
    Remove(CAPSULE_FILE);
    row.phaseList[0].deploy = 1;
    Enlist(1);
    game->PrepareDeployment(&mission, 0);
    game->StoreDeploymentPoint();
    ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
    EXPECT_LT(AreaMng()->FindComponentArea("Entry_area", "capsule_inn"), 0);
    const int entry = game->FindSquadEntryArea();
    ASSERT_GE(entry, 0);
    std::vector<SFieldId> fields;
    ASSERT_TRUE(AreaMng()->GetAreaFields(entry, fields));
    const CTactUnit* unit = Units()->GetSlotUnit(0);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->IsPlaced());
    EXPECT_NE(std::find(fields.begin(), fields.end(), unit->GetLastPlannedField()), fields.end());
}
