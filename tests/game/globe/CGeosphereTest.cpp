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
#include "tests/game/globe/GlobeArchive.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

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

// Three areas side by side on a 360 x 180 sheet (longitude = x - 180, latitude = y - 90): area 0
// from x 10 to 30, area 1 from 30 to 50, area 2 from 50 to 70, all between y 10 and 30. Land
// tracks 0-1 and 1-2 are not built; the player knows every area and area 0 is its main area,
// connected. A base type with three building slots stands ready for a base in area 0.
const char* const AREAS =
    "LIST_OF_2D_OBJECTS 3\r\n"
    "BOUNDING_BOX 0 0 360 180\r\n"
    "OBJECT \"a0\" TEXT_ID \"A0\" TYPE FILLED CLOSED VERTICES 4 10 10 30 10 30 30 10 30 END_OF_VERTICES END_OF_OBJECT\r\n"
    "OBJECT \"a1\" TEXT_ID \"A1\" TYPE FILLED CLOSED VERTICES 4 30 10 50 10 50 30 30 30 END_OF_VERTICES END_OF_OBJECT\r\n"
    "OBJECT \"a2\" TEXT_ID \"A2\" TYPE FILLED CLOSED VERTICES 4 50 10 70 10 70 30 50 30 END_OF_VERTICES END_OF_OBJECT\r\n"
    "END_OF_LIST_OF_2D_OBJECTS\r\n";

float Lon(float x) { return x - 180; }
float Lat(float y) { return y - 90; }

class GlobeModel : public testing::Test
{
protected:
    void SetUp() override
    {
        game = std::make_unique<CStratGame>(nullptr);
        globe.game = game.get();
        GeoGameStructItems& store = globe.geoGameStruct;
        store.geoAreasList.resize(3);
        for (int a = 0; a < 3; ++a) {
            SubTerritory& area = store.geoAreasList[size_t(a)];
            area.text_id = ("A" + std::to_string(a)).c_str();
            area.areaeOwner = AREA_PLAYER;
            store.areaOfShapeObject.push_back(a);
        }
        store.geoAreasList[0].conectivityMark = true;
        for (int p = 0; p < 3; ++p)
            store.geoPointsList.AddUnique(float(p * 20 - 160), -70);
        AddTrack(0, 1, 0, 1);
        AddTrack(1, 2, 1, 2);
        auto shape = std::make_unique<Shape2D>();
        TextLoader loader(AREAS);
        ASSERT_EQ(shape->Load(loader), 0);
        shape->MapToGeo();
        globe.SetAreasShape(std::move(shape));
        game->strategicAI.AttachGlobe(&store.geoAreasList, &world);
        game->strategicAI.mainAreaId = 0;
        for (int a = 0; a < 3; ++a)
            game->strategicAI.player.controlledAreas.push_back(a);
    }

    void AddTrack(int a, int b, int p, int q)
    {
        GeoGameStructItems& store = globe.geoGameStruct;
        GeoTrack track;
        track.areaA = a;
        track.areaB = b;
        bool forward = false;
        track.segments.push_back(store.geoTracksSegmentsList.FindOrAddTrack(p, q, SEGMENT_LAND_TRACK, forward));
        const int index = int(store.geoTracksList.size());
        store.geoTracksList.push_back(track);
        store.geoTracksList.back().SetTrackState(TRACK_NOT_BUILT, index, store.geoTracksSegmentsList);
        store.geoAreasList[size_t(a)].AddTrack(index);
        store.geoAreasList[size_t(b)].AddTrack(index);
    }

    GeoTrack& Track(int i) { return globe.geoGameStruct.geoTracksList[size_t(i)]; }

    strattest::TestServices services;
    IStrategicAIWorld world;
    std::unique_ptr<CStratGame> game;
    CGeosphere globe;
};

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

// The base tables of the bases tests' "Coast" country, written into the globe's own store: a base
// type with a terminal, a small port and three laboratory slots; building types Terminal, Port and
// Laboratory (a day's work, costing 10 human, 20 cyborg and 30 psionic).
CBase& AddCoastBase(GeoGameStructItems& store, int area)
{
    SubCountry country;
    country.name = "Coast";
    country._base_type_name = "port_small";
    country._environ_name = "Temperate";
    store.countries.records.push_back(country);
    store.geoAreasList[size_t(area)].countryIndex = int(store.countries.records.size()) - 1;
    SubEnviron environ;
    environ.name = "Temperate";
    environ._build_slot_name = "Plain";
    store.environs.records.push_back(environ);
    for (auto [name, kind] : {std::pair<const char*, int>{"Terminal", SLOT_TERMINAL}, {"Port_small", SLOT_PORT_SMALL},
                              {"Lab", SLOT_OTHER}}) {
        SubSlot slot;
        slot._slot_type_name = name;
        slot._build_slot_name = "Plain";
        slot.slot_kind = kind;
        store.slots.records.push_back(slot);
    }
    SubBase_Type baseType;
    baseType.name = "port_small";
    store.baseTypes.records.push_back(baseType);
    SubGround ground;
    ground._environ_name = "Temperate";
    ground._base_type_name = "port_small";
    store.grounds.records.push_back(ground);
    for (auto [slotType, text] : {std::pair<const char*, const char*>{"Terminal", "Gate"}, {"Lab", "North"},
                                  {"Port_small", "Quay"}, {"Lab", "East"}, {"Lab", "South"}}) {
        SubSlot_In_Base record;
        record._base_type_name = "port_small";
        record._slot_type_name = slotType;
        record.text = text;
        store.slotsInBases.records.push_back(record);
    }
    for (const char* name : {"Terminal", "Port", "Laboratory"}) {
        CBuildingType type;
        type.id = int(store.buildingDataList.size());
        type.name = name;
        type.type = std::string(name) == "Laboratory" ? "Laboratory" : "Transport";
        type.kind = CBuildingType::KindOf(type.type.c_str());
        type.time = 24;
        type.buildDays = 1.0f;
        type.cost_hum = 10;
        type.cost_cyb = 20;
        type.cost_psi = 30;
        store.buildingDataList.push_back(type);
        SubBFS bfs;
        bfs._building_name = name;
        bfs._slot_type_name = std::string(name) == "Port" ? "Port_small" : std::string(name) == "Terminal" ? "Terminal" : "Lab";
        store.buildingsForSlots.records.push_back(bfs);
    }
    const float colour[4] = {1, 0, 0, 1};
    const int index = store.basesList.AddBase(&store, "Coast_0", colour, area, area);
    CBase& base = *store.basesList.Get(index);
    base.areaIndex = area;
    base.inactive = 0;
    store.geoAreasList[size_t(area)].baseIndex = index;
    base.SetUpLayout();
    base.SetState(BASE_OPERATIONAL, false);
    return base;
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
