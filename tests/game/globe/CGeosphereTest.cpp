// The globe model without its scene: starting resources, the new game's camera and flying-base
// start, the clock handed to the cameras, the window's commands, track clicks with
// their price and message box, picking outside every area, building refunds, and a finished track
// joining the network within its minute.

#include "game/globe/geosphere/CGeosphere.h"

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuilding.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/GeoTrack.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/core/CStratGame.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "tests/game/globe/CGeosphereTestWorld.h"
#include "tests/game/globe/GlobeArchive.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace globetest;

TEST(CGeosphere, StartingResourcesSplitTheConstant)
{
    // Every pair of draws: human and cyborg take 28 to 37 hundredths each, psionic the rest.
    for (int r1 = 0; r1 < 10; ++r1)
        for (int r2 = 0; r2 < 10; ++r2) {
            SCOPED_TRACE(testing::Message() << r1 << " " << r2);
            CResourcePool pool;
            CGeosphere::DrawStartingResources(1000.0f, r1, r2, pool);
            EXPECT_GE(pool.human, 280);
            EXPECT_LE(pool.human, 370);
            EXPECT_GE(pool.cyborg, 280);
            EXPECT_LE(pool.cyborg, 370);
            EXPECT_GE(pool.psionic, 260);
            EXPECT_LE(pool.psionic, 440);
            EXPECT_EQ(pool.human + pool.cyborg + pool.psionic, 1000);
        }
    CResourcePool pool;
    CGeosphere::DrawStartingResources(1000.9f, 0, 9, pool);   // the constant is truncated first
    EXPECT_EQ(pool.human, 280);
    EXPECT_EQ(pool.cyborg, 370);
    EXPECT_EQ(pool.psionic, 350);
}

TEST(CGeosphere, ResourcesAddByKind)
{
    CGeosphere globe;
    struct Case { int kind; int human, cyborg, psionic; };
    const Case cases[] = {{1, 5, 0, 0}, {2, 5, 5, 0}, {3, 5, 5, 5}, {0, 5, 5, 5}, {4, 5, 5, 5}, {-1, 5, 5, 5}};
    for (const Case& c : cases) {
        globe.AddResource(5, c.kind);
        EXPECT_EQ(globe.resourcePool.human, c.human) << c.kind;
        EXPECT_EQ(globe.resourcePool.cyborg, c.cyborg) << c.kind;
        EXPECT_EQ(globe.resourcePool.psionic, c.psionic) << c.kind;
    }
    globe.AddResources(1, 2, 3);   // cyborg, human, psionic
    EXPECT_EQ(globe.resourcePool.human, 7);
    EXPECT_EQ(globe.resourcePool.cyborg, 6);
    EXPECT_EQ(globe.resourcePool.psionic, 8);
}

// A new game puts every controller back to its start: the globe camera over the start base's point
// (the point list holds decoys so that the index, not the position in the list, is followed), the
// Myrmecol camera at spin 0, tilt -45, the flying base at its start point, no held key.
TEST(CGeosphere, NewGameSetUpStartsTheCamerasAndTheFlyingBase)
{
    struct Case
    {
        const char* baseName;
        float spin, tilt;   // the globe camera's expected rest
    };
    const Case cases[] = {
        {"Middle Europe_0", 15.5f, 48.25f},
        {"Middle Europe_1", 0.0f, 0.0f},   // no start base: the camera rests at the reset view
        {nullptr, 0.0f, 0.0f},             // the start base names a point outside the list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseName ? c.baseName : "bad point");
        CGeosphere globe;
        GeoGameStructItems& store = globe.geoGameStruct;
        store.geoPointsList.AddUnique(-100.0f, -30.0f);
        const int point = store.geoPointsList.AddUnique(15.5f, 48.25f);
        store.geoPointsList.AddUnique(120.0f, 10.0f);
        const float colour[4] = {1, 1, 1, 1};
        store.basesList.AddBase(&store, "Atlantic_0", colour, 0, 0);
        store.basesList.AddBase(&store, c.baseName ? c.baseName : "Middle Europe_0", colour,
                                c.baseName ? point : 99, point);

        for (GeosphereController* camera : {&globe.geosphereController, &globe.myrmecolController}) {
            camera->SetNormalMode();
            camera->ZoomIn(3, 100);
            camera->Hold(GeosphereController::HELD_SPIN_PLUS, 100);
            camera->Update(300);
        }
        globe.laputaController.FlyTo(GeoPoint(-60.0f, 20.0f));

        globe.NewGameSetUp();

        const GeosphereController& g = globe.geosphereController;
        EXPECT_FLOAT_EQ(g.zrot, c.spin);
        EXPECT_FLOAT_EQ(g.desiredRot, c.spin);
        EXPECT_FLOAT_EQ(g.xrot, c.tilt);
        EXPECT_FLOAT_EQ(g.desiredXRot, c.tilt);
        EXPECT_EQ(g.desiredZoomStep, 0);
        const GeosphereController& m = globe.myrmecolController;
        EXPECT_FLOAT_EQ(m.zrot, 0.0f);
        EXPECT_FLOAT_EQ(m.xrot, -45.0f);
        EXPECT_FLOAT_EQ(m.desiredXRot, -45.0f);
        EXPECT_EQ(m.desiredZoomStep, 0);
        for (const GeosphereController* camera : {&g, &m})
            for (bool held : camera->held)
                EXPECT_FALSE(held);
        EXPECT_FALSE(globe.laputaController.isFlying);
        EXPECT_FLOAT_EQ(globe.laputaController.gpPos.longitude, 8.45f);
        EXPECT_FLOAT_EQ(globe.laputaController.gpPos.latitude, 45.53f);
    }
}

// The clock handed to the globe becomes the move start of both cameras, so that their next glide is
// timed from it.
TEST(CGeosphere, AttachClockGivesBothCamerasTheMoveStart)
{
    CGeosphere globe;
    globe.AttachClock(123456);
    EXPECT_EQ(globe.geosphereController.moveStart, 123456);
    EXPECT_EQ(globe.myrmecolController.moveStart, 123456);
}

// Through the seam the strategic game reads, the globe answers the building types of its store.
TEST(CGeosphere, TheSeamAnswersTheStoresBuildingTypes)
{
    CGeosphere globe;
    CGeosphereSeam& seam = globe;
    EXPECT_EQ(seam.GetBuildingTypes(), &globe.geoGameStruct.buildingDataList);
}

// The strategic game, its diplomacy and its AI pay and receive through the seam's stocks: they are
// the resource pool's, kind 0 human, 1 cyborg, 2 psionic. The seam used to answer 0 and drop
// writes, so no payment or gift ever reached the pool.
TEST(CGeosphere, TheSeamsStocksAreTheResourcePool)
{
    CGeosphere globe;
    CGeosphereSeam& seam = globe;
    globe.AddResources(7, 5, 9);   // cyborg, human, psionic
    EXPECT_EQ(seam.GetStock(0), 5);
    EXPECT_EQ(seam.GetStock(1), 7);
    EXPECT_EQ(seam.GetStock(2), 9);
    EXPECT_EQ(seam.GetStock(3), 0);
    EXPECT_EQ(seam.GetStock(-1), 0);
    seam.SetStock(0, 50);
    seam.SetStock(1, -4);
    seam.SetStock(2, 2147483647);
    seam.SetStock(3, 99);   // no such kind: nothing changes
    EXPECT_EQ(globe.resourcePool.human, 50);
    EXPECT_EQ(globe.resourcePool.cyborg, -4);
    EXPECT_EQ(globe.resourcePool.psionic, 2147483647);
}

TEST(CGeosphere, MissingShapesAreReportedAndTheGlobeStillComes)
{
    strattest::TestServices services;
    GlobeArchive archive;
    CStratGame game(nullptr);
    CGeosphere globe(game);
    ASSERT_NE(globe.GetAreasShape(), nullptr);
    EXPECT_TRUE(globe.GetAreasShape()->GetObjects().empty());
    EXPECT_EQ(globe.AreaAt(0, 0), -1);
    EXPECT_EQ(globe.currentTime, -1);
    EXPECT_EQ(globe.trackPrice[0], 1);
    EXPECT_EQ(globe.trackPrice[1], 0);
    EXPECT_EQ(globe.trackPrice[2], 0);
    EXPECT_EQ(globe.selectedAreaId, -1);
    EXPECT_EQ(globe.focusedAreaId, -1);
    EXPECT_EQ(globe.selectedBaseId, -1);
}


TEST_F(GlobeModel, CommandsPauseResumeAndSetTheSpeed)
{
    game->SetGameSpeed(2);
    globe.Command(22);
    EXPECT_EQ(game->gameSpeedStep, 0);
    globe.Command(22);
    EXPECT_EQ(game->gameSpeedStep, 2);
    globe.Command(24);
    EXPECT_EQ(game->gameSpeedStep, 0);
    globe.Command(25);
    EXPECT_EQ(game->gameSpeedStep, 2);
    for (int code : {26, 27, 28}) {
        globe.Command(code);
        EXPECT_EQ(game->gameSpeedStep, code - 25);
    }
    // Camera keys are held by the globe camera until released.
    globe.Command(16);
    globe.Command(21);
    EXPECT_TRUE(globe.geosphereController.held[GeosphereController::HELD_SPIN_MINUS]);
    EXPECT_TRUE(globe.geosphereController.held[GeosphereController::HELD_ZOOM_OUT]);
    globe.CommandReleased(16);
    globe.CommandReleased(22);
    EXPECT_FALSE(globe.geosphereController.held[GeosphereController::HELD_SPIN_MINUS]);
    EXPECT_TRUE(globe.geosphereController.held[GeosphereController::HELD_ZOOM_OUT]);
    EXPECT_EQ(game->gameSpeedStep, 3);
    // In the Myrmecol phase the keys go to the Myrmecol camera.
    game->myrmecolPhase = true;
    globe.Command(17);
    EXPECT_TRUE(globe.myrmecolController.held[GeosphereController::HELD_SPIN_PLUS]);
    EXPECT_FALSE(globe.geosphereController.held[GeosphereController::HELD_SPIN_PLUS]);
}

TEST_F(GlobeModel, APointOutsideEveryAreaSelectsNothing)
{
    EXPECT_EQ(globe.AreaAt(Lon(20), Lat(20)), 0);
    EXPECT_EQ(globe.AreaAt(Lon(60), Lat(20)), 2);
    EXPECT_EQ(globe.AreaAt(Lon(20), Lat(50)), -1);
    EXPECT_FALSE(globe.Click(Lon(20), Lat(50)));
    EXPECT_EQ(globe.selectedAreaId, -1);
    EXPECT_EQ(globe.selectedBaseId, -1);
    EXPECT_FALSE(globe.Click(Lon(40), Lat(20)));
    EXPECT_EQ(globe.selectedAreaId, 1);
    // A click beside every area keeps the selection.
    globe.Click(Lon(200), Lat(100));
    EXPECT_EQ(globe.selectedAreaId, 1);
    // An area the player does not know cannot be selected.
    game->strategicAI.player.controlledAreas = {0, 1};
    globe.Click(Lon(60), Lat(20));
    EXPECT_EQ(globe.selectedAreaId, 1);
}

TEST_F(GlobeModel, TrackClicksPayTheirPriceOrAskForResources)
{
    game->SetGameSpeed(2);
    globe.SelectArea(0, true);
    ASSERT_EQ(globe.selectedAreaId, 0);
    globe.EnterTrackMode();
    EXPECT_TRUE(globe.trackMode);
    EXPECT_EQ(game->gameSpeedStep, 0);

    // Nothing to pay with: the low-resources box for tracks, nothing paid, still in track mode.
    EXPECT_FALSE(globe.Click(Lon(40), Lat(20)));
    EXPECT_TRUE(globe.messageBoxRequested);
    EXPECT_STREQ(globe.messageBoxBody.c_str(), "ID_BODY_LOW_RESOURCES_TRACK_CONSTRUCTION");
    EXPECT_STREQ(globe.messageBoxCaption.c_str(), "ID_CAPTION_LOW_RESOURCES");
    EXPECT_EQ(globe.resourcePool.human, 0);
    EXPECT_TRUE(globe.trackMode);
    EXPECT_EQ(Track(0).trackState, TRACK_NOT_BUILT);
    EXPECT_EQ(game->gameSpeedStep, 0);

    // Paid: one human resource, track mode left, the game runs again as it did before.
    globe.messageBoxRequested = false;
    globe.resourcePool = {};
    globe.AddResources(3, 5, 7);
    EXPECT_FALSE(globe.Click(Lon(40), Lat(20)));
    EXPECT_FALSE(globe.messageBoxRequested);
    EXPECT_EQ(globe.resourcePool.human, 4);
    EXPECT_EQ(globe.resourcePool.cyborg, 3);
    EXPECT_EQ(globe.resourcePool.psionic, 7);
    EXPECT_FALSE(globe.trackMode);
    EXPECT_EQ(Track(0).trackState, TRACK_UNDER_CONSTRUCTION);
    EXPECT_EQ(game->gameSpeedStep, 2);

    // Without a selected area a track-mode click does nothing.
    globe.selectedAreaId = -1;
    globe.EnterTrackMode();
    EXPECT_FALSE(globe.Click(Lon(60), Lat(20)));
    EXPECT_EQ(globe.resourcePool.human, 4);
    EXPECT_TRUE(globe.trackMode);
}

TEST_F(GlobeModel, AFinishedTrackConnectsItsAreasInTheSameMinute)
{
    globe.AddResources(0, 10, 0);
    globe.SelectArea(0, true);
    globe.EnterTrackMode();
    globe.Click(Lon(40), Lat(20));
    ASSERT_EQ(Track(0).trackState, TRACK_UNDER_CONSTRUCTION);
    int minutes = 0;
    while (Track(0).trackState == TRACK_UNDER_CONSTRUCTION && minutes < 1000) {
        EXPECT_FALSE(globe.geoGameStruct.geoAreasList[1].conectivityMark) << minutes;
        globe.MinuteUpdate();
        ++minutes;
    }
    EXPECT_EQ(minutes, 60);
    EXPECT_EQ(Track(0).trackState, TRACK_WORKING);
    EXPECT_TRUE(globe.geoGameStruct.geoAreasList[1].conectivityMark);
    EXPECT_FALSE(globe.geoGameStruct.geoAreasList[2].conectivityMark);
}

TEST_F(GlobeModel, TheFlyingBasesArrivalPausesTheGameOnce)
{
    game->SetGameSpeed(1);
    globe.laputaController.arrived = true;
    EXPECT_EQ(globe.MinuteUpdate(), 0);
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_FALSE(globe.laputaController.arrived);
    game->ResumeGame();
    globe.MinuteUpdate();
    EXPECT_EQ(game->gameSpeedStep, 1);
}


TEST_F(GlobeModel, DemolishingRefundsOnlyWorkNotFinished)
{
    CBase& base = AddCoastBase(globe.geoGameStruct, 0);
    ASSERT_EQ(base.GetSlotCount(), 3);
    globe.SelectArea(0, true);
    ASSERT_EQ(globe.selectedBaseId, 0);
    globe.AddResources(100, 100, 100);   // cyborg, human, psionic

    // Built and paid for, then demolished while under construction: the full price comes back.
    base.selectedSlot = 0;
    ASSERT_TRUE(globe.BuildBuilding("Laboratory"));
    EXPECT_EQ(globe.resourcePool.human, 90);
    EXPECT_EQ(globe.resourcePool.cyborg, 80);
    EXPECT_EQ(globe.resourcePool.psionic, 70);
    ASSERT_EQ(base.GetSlot(0)->state, BUILDING_UNDER_CONSTRUCTION);
    globe.DemolishSelectedBuilding();
    EXPECT_EQ(base.GetSlot(0)->state, BUILDING_EMPTY);
    EXPECT_EQ(globe.resourcePool.human, 100);
    EXPECT_EQ(globe.resourcePool.cyborg, 100);
    EXPECT_EQ(globe.resourcePool.psionic, 100);

    // A complete building gives nothing back.
    ASSERT_TRUE(globe.BuildBuilding("Laboratory"));
    ASSERT_TRUE(base.CompleteBuilding(0));
    globe.DemolishSelectedBuilding();
    EXPECT_EQ(base.GetSlot(0)->state, BUILDING_EMPTY);
    EXPECT_EQ(globe.resourcePool.human, 90);
    EXPECT_EQ(globe.resourcePool.cyborg, 80);
    EXPECT_EQ(globe.resourcePool.psionic, 70);

    // Too poor: the box for buildings, nothing placed or paid; an unknown type is refused.
    globe.resourcePool = {};
    globe.AddResources(19, 10, 30);
    game->SetGameSpeed(2);
    EXPECT_FALSE(globe.BuildBuilding("Laboratory"));
    EXPECT_TRUE(globe.messageBoxRequested);
    EXPECT_STREQ(globe.messageBoxBody.c_str(), "ID_BODY_LOW_RESOURCES_BUILDING_CONSTRUCTION");
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_EQ(base.GetSlot(0)->state, BUILDING_EMPTY);
    EXPECT_EQ(globe.resourcePool.cyborg, 19);
    EXPECT_FALSE(globe.BuildBuilding("Castle"));
    globe.selectedBaseId = -1;
    globe.DemolishSelectedBuilding();
    EXPECT_FALSE(globe.BuildBuilding("Laboratory"));
}

}   // namespace

namespace {

using namespace globetest;

// The globe model with a game root, whose current mission is the one the player is about to play.
class GlobeMissions : public GlobeModel
{
protected:
    void SetUp() override
    {
        archive = std::make_unique<GlobeArchive>();
        GlobeModel::SetUp();
        root = std::make_unique<CGameRoot>();
        game->gameRoot = root.get();
    }
    void TearDown() override
    {
        game->gameRoot = nullptr;
        root.reset();
    }

    CMission& AddMission(int origin, int geoPoint, bool shown)
    {
        auto mission = std::make_unique<CMission>();
        mission->missionOrigin = origin;
        mission->geoPointId = geoPoint;
        mission->shown = shown;
        CMission& added = *mission;
        added.id = game->missionManager.AddMission(std::move(mission));
        return added;
    }

    std::unique_ptr<GlobeArchive> archive;
    std::unique_ptr<CGameRoot> root;
};

TEST_F(GlobeMissions, AClickPicksTheFirstShownMissionWithinADegree)
{
    GeoGameStructItems& store = globe.geoGameStruct;
    CMission& unshown = AddMission(0, store.geoPointsList.AddUnique(Lon(40.2f), Lat(19.9f)), false);
    CMission& first = AddMission(0, store.geoPointsList.AddUnique(Lon(40.9f), Lat(19.1f)), true);
    CMission& second = AddMission(4, store.geoPointsList.AddUnique(Lon(40.0f), Lat(20.0f)), true);
    AddMission(0, -1, true);   // no globe point
    (void)unshown, (void)second;

    // The area is selected too, and the first shown mission near the point becomes current.
    EXPECT_TRUE(globe.Click(Lon(40), Lat(20)));
    EXPECT_EQ(globe.selectedAreaId, 1);
    EXPECT_EQ(globe.GetCurrentMission(), &first);
    EXPECT_EQ(root->GetMission(), &first);

    struct Case { float x, y; bool picked; };
    const Case cases[] = {
        {41.8f, 18.2f, true},     // within a degree of the first in both coordinates
        {42.1f, 19.0f, false},    // 1.2 east of the first, 2.1 of the second
        {40.0f, 21.5f, false},
        {60.0f, 20.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        root->SetMission(nullptr);
        EXPECT_EQ(globe.Click(Lon(c.x), Lat(c.y)), c.picked);
        EXPECT_EQ(globe.GetCurrentMission(), c.picked ? &first : nullptr);
    }

    // In track mode a click works on tracks only.
    root->SetMission(nullptr);
    globe.SelectArea(0, true);
    globe.EnterTrackMode();
    EXPECT_FALSE(globe.Click(Lon(40), Lat(20)));
    EXPECT_EQ(globe.GetCurrentMission(), nullptr);
}

TEST_F(GlobeMissions, SitesAreaMissionsAndTheFlyingBaseFindTheirMission)
{
    CMission& atSite = AddMission(25, -1, false);
    atSite.locationId = -103;
    CMission& onGlobe = AddMission(25, 2, false);
    onGlobe.locationId = -104;
    EXPECT_FALSE(globe.SelectMissionAtSite(-104));   // it has a globe point
    EXPECT_EQ(globe.GetCurrentMission(), nullptr);
    EXPECT_TRUE(globe.SelectMissionAtSite(-103));
    EXPECT_EQ(globe.GetCurrentMission(), &atSite);

    // The flying base flies to the current mission's point, and only when it has one.
    globe.laputaController.ResetToStart();
    globe.FlyToCurrentMission();
    EXPECT_FALSE(globe.laputaController.isFlying);
    globe.SetCurrentMission(&onGlobe);
    globe.FlyToCurrentMission();
    EXPECT_TRUE(globe.laputaController.isFlying);
    EXPECT_FLOAT_EQ(globe.laputaController.gpDesiredPos.longitude, -120.0f);
    EXPECT_FLOAT_EQ(globe.laputaController.gpDesiredPos.latitude, -70.0f);

    // An area's visible mission, with and without the filter for unshown faction and request missions.
    struct Case { int origin; bool visible, shown; bool any, filtered; };
    const Case cases[] = {
        {0, true, false, true, false},  {3, true, false, true, false},  {18, true, false, true, false},
        {20, true, false, true, false}, {2, true, true, true, true},    {4, true, false, true, true},
        {17, true, false, true, true},  {21, true, false, true, true},  {5, false, true, false, false},
    };
    SubTerritory& area = globe.geoGameStruct.geoAreasList[1];
    EXPECT_FALSE(globe.HasVisibleAreaMission(1, false));   // slot 0 free
    EXPECT_FALSE(globe.HasVisibleAreaMission(-1, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        CMission& mission = AddMission(c.origin, 1, c.shown);
        mission.isVisible = c.visible;
        area.SetMissionSlot(0, mission.id);
        EXPECT_EQ(globe.HasVisibleAreaMission(1, false), c.any);
        EXPECT_EQ(globe.HasVisibleAreaMission(1, true), c.filtered);
    }
    EXPECT_EQ(globe.RequestMissionForSelectedArea(), -1);   // nothing selected
}

TEST_F(GlobeMissions, AFinishedMissionGoesToTheMarksOrToTheStrategicAI)
{
    struct Case
    {
        int origin;
        bool story, victory;
        int location;
        uint32_t availableAfter, resolvedAfter;
        bool toAI;
    };
    const uint32_t start = 1u << 0;
    const Case cases[] = {
        {25, false, true, -100, (1u << 1) | (1u << 2), 1u << 0, false},   // site 0 won: 1 and 2 open
        {31, false, false, -100, start, 0, false},                         // lost: nothing changes
        {25, true, true, -100, start, 0, true},                            // a story mission is not a mark's
        {0, false, true, -100, start, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin << " " << c.story << c.victory);
        globe.myrmecolA = start;
        globe.myrmecolR = 0;
        game->storeViewFilter = 1;
        CMission& mission = AddMission(c.origin, -1, true);
        mission.isStoryMission = c.story;
        mission.missionStoryOrigin = 22;   // no squad to bring home
        mission.playerVictory = c.victory;
        mission.locationId = c.location;
        globe.OnMissionFinished(mission, 0);
        EXPECT_EQ(globe.myrmecolA, c.availableAfter);
        EXPECT_EQ(globe.myrmecolR, c.resolvedAfter);
        EXPECT_EQ(game->storeViewFilter, c.origin != 0 && !c.story && c.victory ? 2 : 1);
        // The strategic AI's handling closes the mission and takes it off the globe.
        EXPECT_EQ(mission.missionDone, c.toAI);
        EXPECT_EQ(mission.shown, !c.toAI);
    }

    // A mission against the Starghosts makes their appearance known.
    CResearch& research = *game->GetResearch();
    research.researchTemplates.resize(1);
    research.researchTemplates[0].name = "Starghosts appearance";
    CMission& ghosts = AddMission(3, -1, true);
    globe.OnMissionFinished(ghosts, 1);
    EXPECT_TRUE(research.researchTemplates[0].isAvailable);
    // Without a game nothing happens.
    CGeosphere empty;
    empty.OnMissionFinished(ghosts, 0);
}

// What the marks show, recorded.
class RecordingMarksScene : public IMyrmecolMarksScene
{
public:
    void SetOrgan(int organ, bool alive) override { organs[organ] = alive; }
    void ShowMark(int site, bool shown, bool) override { marks[site] = shown; }
    float MarkScreenDistanceSq(int site, float x, float y) override
    {
        const float dx = float(site * 100) - x, dy = y;
        return dx * dx + dy * dy;
    }
    bool organs[4] = {};
    int marks[17] = {};
};

TEST_F(GlobeModel, MyrmecolOperationsWorkOnTheGlobesMasks)
{
    RecordingMarksScene marksScene;
    globe.SetMyrmecolScene(&marksScene);
    globe.myrmecolA = 0xffffffffu;
    globe.myrmecolR = 0x1c0000u;   // every organ destroyed
    globe.PrepareMyrmecolPhase();
    EXPECT_TRUE(globe.myrmecolPrepared);
    EXPECT_EQ(globe.myrmecolA, 0xfff20001u);   // site 0 alone; step flags cleared
    EXPECT_EQ(globe.myrmecolR, 0u);
    globe.myrmecolA |= 1u << 5;
    globe.PrepareMyrmecolPhase();   // once only
    EXPECT_EQ(globe.myrmecolA, 0xfff20021u);

    globe.SetStepDone(2, true);
    EXPECT_EQ(globe.myrmecolA & (1u << 19), 1u << 19);
    EXPECT_TRUE(globe.IsStepDone(2));
    EXPECT_FALSE(globe.IsStepDone(1));

    globe.RefreshMyrmecolMarks();
    EXPECT_EQ(marksScene.marks[0], 1);
    EXPECT_EQ(marksScene.marks[5], 1);
    EXPECT_EQ(marksScene.marks[1], 0);
    EXPECT_TRUE(marksScene.organs[1] && marksScene.organs[2] && marksScene.organs[3]);
    EXPECT_EQ(globe.FindMarkAt(510, 0), 5);
    EXPECT_EQ(globe.FindMarkAt(300, 0), -1);

    globe.myrmecolR = 0x1c0000u;
    EXPECT_FALSE(globe.AllOrgansDestroyed());   // not in the Myrmecol phase
    game->myrmecolPhase = true;
    EXPECT_TRUE(globe.AllOrgansDestroyed());
    globe.ResolveAllMarks();
    EXPECT_EQ(globe.myrmecolR & 0x1ffffu, 0x1ffffu);
    EXPECT_EQ(globe.myrmecolA & 0x1ffffu, 0u);
    EXPECT_EQ(marksScene.marks[0], 0);
    EXPECT_FALSE(marksScene.organs[3]);

    // Suspending in the Myrmecol phase lets go of the marks' scene: nothing is shown any more.
    // (Resuming builds the real Myrmecol scene; that runs with a GL context beside the globe scene.)
    globe.myrmecolA = 1;
    globe.myrmecolR = 0;
    globe.OnSuspend();
    globe.RefreshMyrmecolMarks();
    EXPECT_EQ(marksScene.marks[0], 0);
    EXPECT_EQ(globe.FindMarkAt(0, 0), -1);
}

TEST_F(GlobeModel, AChangedAreaDamagesItsTracksAndTheNetworkFollows)
{
    for (int t = 0; t < 2; ++t)
        Track(t).SetTrackState(TRACK_WORKING, t, globe.geoGameStruct.geoTracksSegmentsList);
    globe.geoGameStruct.UpdateConnectivity(0);
    ASSERT_TRUE(globe.geoGameStruct.geoAreasList[2].conectivityMark);

    globe.AreaChanged(2, false);
    EXPECT_EQ(Track(1).trackState, TRACK_WORKING);
    EXPECT_TRUE(globe.geoGameStruct.geoAreasList[2].conectivityMark);

    globe.AreaChanged(1, true);
    EXPECT_NE(Track(0).trackState, TRACK_WORKING);
    EXPECT_NE(Track(1).trackState, TRACK_WORKING);
    EXPECT_FALSE(globe.geoGameStruct.geoAreasList[1].conectivityMark);
    EXPECT_FALSE(globe.geoGameStruct.geoAreasList[2].conectivityMark);
    EXPECT_TRUE(globe.geoGameStruct.geoAreasList[0].conectivityMark);
    globe.AreaChanged(7, true);   // no such area

    globe.DamageAllTracks();
    for (int t = 0; t < 2; ++t)
        EXPECT_EQ(Track(t).trackState, TRACK_DAMAGED);
}

TEST_F(GlobeModel, DebugOverlaysGiveEveryAreaItsValue)
{
    SubTerritory& area = globe.geoGameStruct.geoAreasList[1];
    area.neighbours.resize(2);
    area.playerInfluence = 3;
    area.mutantInfluence = 4;
    area.cultistsInfluence = 5;
    area.starghostsInfluence = 6;
    area.mutantThreat = 250.0f;
    area.pmd = 7;
    area.pmc = 8;
    area.capital = true;
    area.areaeOwner = AREA_CULTISTS;
    area.SetResource(SubTerritory::PERMANENT, 3, 40);
    area.networkDamage = 0.5f;
    struct Case { int kind; float value; float blue; };   // blue -1: the colour is left as it was
    const Case cases[] = {
        {0, 2, 1},   {1, 3, 1},       {2, 4, 1},  {3, 5, 1},      {4, 6, 1},      {5, 250, 0.75f},  {6, 7, 1},
        {7, 8, 1},   {8, 1, 1},       {9, 2, -1}, {10, 40.12f, -1}, {11, 0, -1}, {12, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        area.overlayColour[2] = 0.125f;
        globe.ShowOverlay(c.kind);
        EXPECT_TRUE(globe.overlayShown);
        EXPECT_EQ(globe.overlayKind, c.kind);
        EXPECT_NEAR(area.overlayValue, c.value, 1e-4);
        EXPECT_FLOAT_EQ(area.overlayColour[2], c.blue < 0 ? 0.125f : c.blue);
    }
}

TEST_F(GlobeModel, CyclingAnAreasOwnerGoesRoundThePowers)
{
    StrategicAI& ai = game->strategicAI;
    SubTerritory& area = globe.geoGameStruct.geoAreasList[1];
    ASSERT_EQ(ai.player.AreaState(1), AREA_CONTROLLED);
    globe.CycleAreaOwner(1);
    EXPECT_EQ(area.areaeOwner, AREA_STARGHOSTS);
    EXPECT_EQ(ai.starghosts.AreaState(1), AREA_CONTROLLED);
    EXPECT_NE(ai.player.AreaState(1), AREA_CONTROLLED);
    globe.CycleAreaOwnerAt(Lon(40), Lat(20));
    EXPECT_EQ(area.areaeOwner, AREA_CULTISTS);
    EXPECT_EQ(ai.cultists.AreaState(1), AREA_CONTROLLED);
    globe.CycleAreaOwner(1);
    EXPECT_NE(ai.cultists.AreaState(1), AREA_CONTROLLED);
    EXPECT_NE(area.areaeOwner, AREA_CULTISTS);
    globe.CycleAreaOwner(1);
    EXPECT_EQ(area.areaeOwner, AREA_PLAYER);
    EXPECT_EQ(ai.player.AreaState(1), AREA_CONTROLLED);
    globe.CycleAreaOwner(-1);
    globe.CycleAreaOwnerAt(Lon(200), Lat(20));   // no area there
}

TEST_F(GlobeModel, DebugBuildingOperationsReachTheBases)
{
    CBase& base = AddCoastBase(globe.geoGameStruct, 0);
    globe.SelectArea(0, true);
    ASSERT_EQ(globe.selectedBaseId, 0);
    globe.AddResources(100, 100, 100);
    base.selectedSlot = 1;
    ASSERT_TRUE(globe.BuildBuilding("Laboratory"));
    globe.CompleteAllBuildingsEverywhere();
    EXPECT_EQ(base.GetSlot(1)->state, BUILDING_COMPLETE);
    const int before = base.defenceStrength;
    globe.CycleSelectedBaseDefence();
    EXPECT_EQ(base.defenceStrength, before >= 0 && before < 3 ? before + 1 : 0);
    globe.selectedBaseId = -1;
    globe.CycleSelectedBaseDefence();
}

}   // namespace

namespace {

using namespace globetest;

TEST_F(GlobeModel, SelectingABaseSelectsItsAreaAndMovesTheCamera)
{
    // Nothing selected: the queries answer none.
    EXPECT_FALSE(globe.SelectedAreaIsSiteWithoutBase());
    EXPECT_EQ(globe.SelectedAreaOwnerCode(), 0);
    EXPECT_FALSE(globe.SelectedAreaStateIs1());
    EXPECT_FALSE(globe.SelectedBaseIsConnected());
    EXPECT_EQ(globe.SelectSlotInSelectedBase(nullptr), 0);

    CBase& base = AddCoastBase(globe.geoGameStruct, 0);
    globe.geosphereController.SetNormalMode();
    globe.currentTime = 1000;
    globe.SelectBase(0, false);
    EXPECT_EQ(globe.selectedBaseId, 0);
    EXPECT_EQ(globe.selectedAreaId, 0);
    EXPECT_FALSE(globe.SelectedAreaIsSiteWithoutBase());
    EXPECT_EQ(globe.SelectedAreaOwnerCode(), AREA_PLAYER);
    EXPECT_TRUE(globe.IsPlayerArea(0));
    EXPECT_FALSE(globe.IsPlayerArea(5));
    EXPECT_TRUE(globe.SelectedBaseIsConnected());
    // The camera glides to the base's point from the current time.
    EXPECT_TRUE(globe.geosphereController.moving);
    EXPECT_EQ(globe.geosphereController.moveStart, 1000);
    EXPECT_FLOAT_EQ(globe.geosphereController.desiredRot, -160.0f);
    EXPECT_FLOAT_EQ(globe.geosphereController.desiredXRot, -70.0f);

    // Kept camera: no move; a jump places it at once.
    globe.geosphereController.Reset();
    globe.geosphereController.moving = false;
    globe.SelectBase(0, true);
    EXPECT_FALSE(globe.geosphereController.moving);
    globe.JumpCameraToBase(0);
    EXPECT_FLOAT_EQ(globe.geosphereController.zrot, -160.0f);
    EXPECT_FLOAT_EQ(globe.geosphereController.xrot, -70.0f);
    globe.SelectBase(4, false);   // no such base
    EXPECT_EQ(globe.selectedBaseId, 0);

    // An area without base; an explored (state 2) and an unexplored (state 1) area.
    globe.SelectArea(1, true);
    EXPECT_TRUE(globe.SelectedAreaIsSiteWithoutBase());
    EXPECT_EQ(globe.selectedBaseId, -1);
    EXPECT_FALSE(globe.SelectedBaseIsConnected());
    game->strategicAI.player.controlledAreas = {0};
    game->strategicAI.player.unexploredAreas = {2};
    globe.SelectArea(2, true);
    EXPECT_TRUE(globe.SelectedAreaStateIs1());
    EXPECT_FALSE(globe.CanWorkOnSelectedTracks());
    (void)base;
}

TEST_F(GlobeModel, TheFlyingBasePickModeSendsTheBaseToTheNextClick)
{
    game->SetGameSpeed(2);
    globe.EnterFlyingBasePickMode();
    EXPECT_TRUE(globe.laputaPickMode);
    EXPECT_EQ(game->gameSpeedStep, 0);
    globe.laputaController.ResetToStart();
    EXPECT_FALSE(globe.Click(Lon(40), Lat(20)));
    EXPECT_FALSE(globe.laputaPickMode);
    EXPECT_EQ(game->gameSpeedStep, 2);
    EXPECT_TRUE(globe.laputaController.isFlying);
    EXPECT_FLOAT_EQ(globe.laputaController.gpDesiredPos.longitude, Lon(40));
    EXPECT_FLOAT_EQ(globe.laputaController.gpDesiredPos.latitude, Lat(20));
    EXPECT_EQ(globe.selectedAreaId, -1);   // the click chose the target only
    // The flying base moves with the clock the globe hands it.
    const GeoPoint start = globe.laputaController.gpPos;
    globe.FlyingBaseTick(globe.laputaController.lastTickCount + 1000);
    EXPECT_FALSE(globe.laputaController.gpPos.NearEquals(start));

    globe.EnterFlyingBasePickMode();
    globe.LeaveFlyingBasePickMode();
    EXPECT_FALSE(globe.laputaPickMode);
    globe.Click(Lon(40), Lat(20));
    EXPECT_EQ(globe.selectedAreaId, 1);
}

}   // namespace

namespace {

using namespace globetest;

TEST_F(GlobeModel, TheHourPaysTheIncomeOfConnectedDeposits)
{
    SubTerritory& area = globe.geoGameStruct.geoAreasList[0];
    area.capital = true;
    area.SetResource(SubTerritory::PERMANENT, CGeosphere::KIND_CYBORG, 50);
    area.resourceYield = 3;
    AddCoastBase(globe.geoGameStruct, 0);
    EXPECT_EQ(globe.ResourceIncome(CGeosphere::KIND_HUMAN), 0);
    EXPECT_EQ(globe.ResourceIncome(CGeosphere::KIND_CYBORG), 3);
    int income[3] = {-1, -1, -1};
    globe.BaseIncome(0, income);
    EXPECT_EQ(income[0], 0);
    EXPECT_EQ(income[1], 3);
    EXPECT_EQ(income[2], 0);
    globe.BaseIncome(5, income);
    EXPECT_EQ(income[1], 0);
    globe.HourlyUpdate();
    EXPECT_EQ(globe.resourcePool.human, 0);
    EXPECT_EQ(globe.resourcePool.cyborg, 3);
    EXPECT_EQ(globe.resourcePool.psionic, 0);
    // Cut off from the network, the deposit pays nothing.
    area.conectivityMark = false;
    EXPECT_EQ(globe.ResourceIncome(CGeosphere::KIND_CYBORG), 0);
}

}   // namespace
