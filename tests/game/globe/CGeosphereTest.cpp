// The globe model without its scene: starting resources, the new game's camera and flying-base
// start, the clock handed to the cameras, the window's commands, track clicks with
// their price and message box, picking outside every area, building refunds, and a finished track
// joining the network within its minute.

#include "game/globe/CGeosphere.h"

#include "game/globe/CBase.h"
#include "game/globe/CBuilding.h"
#include "game/globe/CBuildingType.h"
#include "game/globe/GeoTrack.h"
#include "game/strat/CStratGame.h"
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
