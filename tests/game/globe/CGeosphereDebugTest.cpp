// The globe's area debug display and debug owner change as the strategic debug console drives them:
// a table of console lines and what each leaves in the display (switch, kind, every area's value and
// colour); the owner change of every area in turn; where the overlay labels stand; and the strategic
// AI's marker calls reaching the globe model of its game.

#include "game/globe/geosphere/CGeosphere.h"

#include "game/globe/geosphere/CGeosphereCmdTerm.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/missions/StrategicAIGlobe.h"
#include "tests/game/globe/CGeosphereTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace globetest;

namespace {

// The three areas of the test world with a distinct value in every field a display kind shows, and
// an overlay colour that no kind sets, so that the kinds that leave the colour can be told apart.
class AreaDisplay : public GlobeModel
{
protected:
    void SetUp() override
    {
        GlobeModel::SetUp();
        CGeoAreas& areas = globe.geoGameStruct.geoAreasList;
        for (int a = 0; a < 3; ++a) {
            SubTerritory& area = areas[size_t(a)];
            area.playerInfluence = 10 + a;
            area.mutantInfluence = 20 + a;
            area.cultistsInfluence = 30 + a;
            area.starghostsInfluence = 40 + a;
            area.pmd = 50 + a;
            area.pmc = 60 + a;
            area.networkDamage = 0.5f + float(a);
            area.overlayColour[0] = 0.25f;
            area.overlayColour[1] = 0.5f;
            area.overlayColour[2] = 0.75f;
        }
        areas[0].AddNeighbour(1, 0, false);
        areas[1].AddNeighbour(0, 0, false);
        areas[1].AddNeighbour(2, 1, false);
        areas[2].AddNeighbour(1, 1, false);
        areas[0].mutantThreat = 250.0f;
        areas[1].mutantThreat = 1500.0f;
        areas[1].capital = true;
        areas[1].areaeOwner = AREA_CULTISTS;
        areas[2].areaeOwner = 5;   // no owner the display knows
        areas[0].SetResource(SubTerritory::PERMANENT, 1, 40);
        areas[1].SetResource(SubTerritory::PERMANENT, 2, 7);
        areas[2].SetResource(SubTerritory::PERMANENT, 3, 3);
        areas[0].SetResource(SubTerritory::TEMPORARY, 3, 9);
        areas[2].SetResource(SubTerritory::TEMPORARY, 2, 12);
        console = std::make_unique<CGeosphereCmdTerm>(nullptr, &globe);
    }

    std::unique_ptr<CGeosphereCmdTerm> console;
};

struct Colour { float r, g, b; };
constexpr Colour KEPT{0.25f, 0.5f, 0.75f};
constexpr Colour WHITE{1, 1, 1};

} // namespace

TEST_F(AreaDisplay, EachShowAreasCommandSwitchesTheDisplayToItsKind)
{
    struct Case { const char* line; int kind; float values[3]; Colour colours[3]; };
    const Case cases[] = {
        {"show_areas_neighbours_count", 0, {1, 2, 1}, {WHITE, WHITE, WHITE}},
        {"show_areas_player_influence", 1, {10, 11, 12}, {WHITE, WHITE, WHITE}},
        {"show_areas_mutant_influence", 2, {20, 21, 22}, {WHITE, WHITE, WHITE}},
        {"show_areas_cultists_influence", 3, {30, 31, 32}, {WHITE, WHITE, WHITE}},
        {"show_areas_starghosts_influence", 4, {40, 41, 42}, {WHITE, WHITE, WHITE}},
        {"show_areas_mutant_threat", 5, {250, 1500, 0}, {{1, 1, 0.75f}, {1, 1, 0}, WHITE}},
        {"show_areas_pmd", 6, {50, 51, 52}, {WHITE, WHITE, WHITE}},
        {"show_areas_pmc", 7, {60, 61, 62}, {WHITE, WHITE, WHITE}},
        {"show_areas_is_capitol", 8, {0, 1, 0}, {WHITE, WHITE, WHITE}},
        {"show_areas_owner", 9, {1, 2, -1}, {KEPT, KEPT, KEPT}},
        {"show_areas_perm_res_quant", 10, {40.11f, 7.1f, 3.12f}, {KEPT, KEPT, KEPT}},
        {"show_areas_temp_res_quant", 11, {9.12f, 0, 12.1f}, {KEPT, KEPT, KEPT}},
        {"show_areas_net_damage", 12, {0.5f, 1.5f, 2.5f}, {WHITE, WHITE, WHITE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Every case starts from the colour no kind gives and the display off.
        for (SubTerritory& area : globe.geoGameStruct.geoAreasList) {
            area.overlayColour[0] = KEPT.r;
            area.overlayColour[1] = KEPT.g;
            area.overlayColour[2] = KEPT.b;
        }
        globe.overlayShown = false;
        globe.overlayKind = -1;
        EXPECT_EQ(console->Execute(c.line), 0);
        EXPECT_TRUE(globe.overlayShown);
        EXPECT_EQ(globe.overlayKind, c.kind);
        for (int a = 0; a < 3; ++a) {
            const SubTerritory& area = globe.geoGameStruct.geoAreasList[size_t(a)];
            EXPECT_FLOAT_EQ(area.overlayValue, c.values[a]) << "area " << a;
            EXPECT_FLOAT_EQ(area.overlayColour[0], c.colours[a].r) << "area " << a;
            EXPECT_FLOAT_EQ(area.overlayColour[1], c.colours[a].g) << "area " << a;
            EXPECT_FLOAT_EQ(area.overlayColour[2], c.colours[a].b) << "area " << a;
        }
    }
}

TEST_F(AreaDisplay, DebugAreasSwitchesTheDisplayOnAndOffAndKeepsTheKind)
{
    console->Execute("show_areas_pmd");
    ASSERT_TRUE(globe.overlayShown);
    EXPECT_EQ(console->Execute("debug_areas"), 0);
    EXPECT_FALSE(globe.overlayShown);
    EXPECT_EQ(globe.overlayKind, 6);
    EXPECT_FLOAT_EQ(globe.geoGameStruct.geoAreasList[1].overlayValue, 51.0f);
    console->Execute("debug_areas");
    EXPECT_TRUE(globe.overlayShown);
    EXPECT_EQ(globe.overlayKind, 6);
    // A console without a globe changes nothing and says nothing.
    CGeosphereCmdTerm unbound(nullptr, nullptr);
    for (const char* line : {"debug_areas", "show_areas_owner", "inverse_sel", "switch_dummy_base_scenes"})
        EXPECT_EQ(unbound.Execute(line), 0) << line;
}

TEST_F(AreaDisplay, InverseSelCyclesTheOwnerOfEveryAreaInTurn)
{
    StrategicAI& ai = game->strategicAI;
    // Area 0 the player's, area 1 the starghosts', area 2 the cultists'; then one more turn for each.
    ai.player.controlledAreas = {0};
    ai.SetAreaOwner(1, AREA_STARGHOSTS);
    ai.SetAreaOwner(2, AREA_CULTISTS);
    ASSERT_EQ(ai.starghosts.AreaState(1), AREA_CONTROLLED);
    ASSERT_EQ(ai.cultists.AreaState(2), AREA_CONTROLLED);
    const CGeoAreas& areas = globe.geoGameStruct.geoAreasList;

    console->Execute("show_areas_owner");
    EXPECT_EQ(console->Execute("inverse_sel"), 0);
    EXPECT_EQ(areas[0].areaeOwner, AREA_STARGHOSTS);
    EXPECT_EQ(areas[1].areaeOwner, AREA_CULTISTS);
    EXPECT_NE(areas[2].areaeOwner, AREA_CULTISTS);   // the cultists lost it
    EXPECT_NE(areas[2].areaeOwner, AREA_PLAYER);
    EXPECT_NE(ai.cultists.AreaState(2), AREA_CONTROLLED);

    console->Execute("inverse_sel");
    EXPECT_EQ(areas[0].areaeOwner, AREA_CULTISTS);
    EXPECT_NE(areas[1].areaeOwner, AREA_CULTISTS);
    EXPECT_EQ(areas[2].areaeOwner, AREA_PLAYER);
    EXPECT_EQ(ai.player.AreaState(2), AREA_CONTROLLED);
}

TEST_F(AreaDisplay, LabelsStandInTheMiddleOfTheAreasShapeObject)
{
    // The areas of the test world are boxes from longitude -170 to -150, -150 to -130 and -130 to
    // -110, all between latitudes -80 and -60.
    struct Case { int area; bool found; float longitude, latitude; };
    const Case cases[] = {{0, true, -160, -70}, {1, true, -140, -70}, {2, true, -120, -70}, {3, false, 0, 0},
                          {-1, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        float longitude = 99, latitude = 99;
        EXPECT_EQ(globe.AreaLabelPoint(c.area, longitude, latitude), c.found);
        EXPECT_FLOAT_EQ(longitude, c.found ? c.longitude : 99);
        EXPECT_FLOAT_EQ(latitude, c.found ? c.latitude : 99);
    }
    // An area without a shape object has no label; without a scene there is no label position.
    globe.geoGameStruct.areaOfShapeObject[1] = -1;
    float longitude = 0, latitude = 0, position[3];
    EXPECT_FALSE(globe.AreaLabelPoint(1, longitude, latitude));
    EXPECT_FALSE(globe.AreaLabelPosition(0, position));
}

TEST(AreaLabel, AnAreaAcrossTheDateLineHasItsLabelOnTheDateLineSide)
{
    // One box from x 350 to 370 of a 360-wide sheet wraps to longitudes 170..180 and -180..-170.
    const char* areas = "LIST_OF_2D_OBJECTS 1\r\nBOUNDING_BOX 0 0 360 180\r\n"
                        "OBJECT \"w\" TEXT_ID \"W\" TYPE FILLED CLOSED VERTICES 6 350 80 360 80 0 80 10 80 10 100 350 100 "
                        "END_OF_VERTICES END_OF_OBJECT\r\nEND_OF_LIST_OF_2D_OBJECTS\r\n";
    auto shape = std::make_unique<Shape2D>();
    TextLoader loader(areas);
    ASSERT_EQ(shape->Load(loader), 0);
    shape->MapToGeo();
    CGeosphere globe;
    globe.geoGameStruct.geoAreasList.resize(1);
    globe.geoGameStruct.areaOfShapeObject.push_back(0);
    globe.SetAreasShape(std::move(shape));
    float longitude = 0, latitude = 99;
    ASSERT_TRUE(globe.AreaLabelPoint(0, longitude, latitude));
    EXPECT_NEAR(std::fabs(longitude), 180.0f, 1e-3f);
    EXPECT_NEAR(latitude, 0.0f, 1e-3f);
}

TEST(AIWorldMarkers, TheStrategicAIsMarkerCallsReachTheGlobeOfItsGame)
{
    strattest::TestServices services;
    // A globe model that notes the marker calls, made by the strategic game as its globe.
    struct NotingGlobe : CGeosphereSeam
    {
        GeoGameStructItems* GetStructItems() override { return &store; }
        void PlaceCandidateMarker(int origin, int point) override { calls.push_back("candidate " + std::to_string(origin) + " " + std::to_string(point)); }
        void ShowMissionMarker(CMission& mission) override { calls.push_back("show " + std::to_string(mission.id)); }
        void RefreshMissionMarker(CMission& mission) override { calls.push_back("refresh " + std::to_string(mission.id)); }
        GeoGameStructItems store;
        std::vector<std::string> calls;
    };
    NotingGlobe* noting = nullptr;
    CStratGame::SetGeosphereFactory([&noting](CStratGame&) {
        auto made = std::make_unique<NotingGlobe>();
        noting = made.get();
        return std::unique_ptr<CGeosphereSeam>(std::move(made));
    });
    auto other = std::make_unique<CStratGame>(nullptr);
    CStratGame::SetGeosphereFactory(nullptr);
    ASSERT_NE(noting, nullptr);
    ASSERT_NE(other->aiGlobe, nullptr);

    CMission mission;
    mission.id = 7;
    IStrategicAIWorld& world = *other->aiGlobe;
    world.PlaceCandidateMarker(4, 2);
    world.ShowMissionMarker(mission);
    world.RefreshMissionMarker(mission);
    EXPECT_EQ(noting->calls, (std::vector<std::string>{"candidate 4 2", "show 7", "refresh 7"}));
}
