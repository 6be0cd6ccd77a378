// The globe model with its scene in a real Mesa context over our stand-in models: what resuming the
// strategic layer builds (nodes, base marks, area overlays, mission markers) and suspending it
// drops, mission markers following their missions, the per-frame placement, and a picture in which
// the globe, the track lines and a mission marker appear where the projection puts them.

#include "game/globe/geosphere/CGeosphere.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBaseScene.h"
#include "game/globe/geosphere/CGeoScene.h"
#include "game/globe/geosphere/CGeosphereCmdTerm.h"
#include "game/globe/world/CMyrmecolScene.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/globe/geosphere/GeoTrackSegment.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/scripts/ScriptStage.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/globe/CGeosphereTestWorld.h"
#include "tests/game/globe/GeoSceneModels.h"
#include "tests/game/globe/MyrmecolSceneModels.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/libvorrel/render/FontTestSource.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace globetest;

using scenepicture::ViewFrom;
using scenepicture::ProjectToPixel;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr const char* CAMERA_FILE = "Strategic/Cameras/globe.cam";

Vector3 OnSphere(double longitude, double latitude, double radius)
{
    const double lon = longitude * PI / 180, lat = latitude * PI / 180;
    return Vector3(float(radius * std::cos(lat) * std::cos(lon)), float(radius * std::cos(lat) * std::sin(lon)),
                   float(radius * std::sin(lat)));
}

std::string FileOf(const SceneNode* node)
{
    return node ? node->GetFileName() : "<null>";
}

bool SameMatrix(const Matrix4& a, const float* b)
{
    for (int k = 0; k < 16; ++k)
        if (std::fabs(a.m[k] - b[k]) > 1e-4f)
            return false;
    return true;
}

// The globe model's world of three areas, with the globe scene's stand-in models, effects, shapes
// and event camera in the archive; a capital base with three slots and a port in area 0.
class GlobeScene : public GlobeModel
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        sceneWorld = std::make_unique<SceneWorld>(&gltest::Extensions());
        sceneWorld->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        ASSERT_EQ(geoscene::LoadEffects(sceneWorld->materials.programs), 0);
        geoscene::WriteSceneModels(3);
        geoscene::WriteFile(CAMERA_FILE, geoscene::CAMERA);
        geoscene::WriteFile("Geo/band.txt",
                            "LIST_OF_2D_OBJECTS 1\r\nBOUNDING_BOX 0 0 100 100\r\nOBJECT \"Band\"\r\n"
                            "  TEXT_ID \"Band\" TYPE FILLED CLOSED NORMALS_SMOOTH TEXTURE \"white.tga\"\r\n"
                            "  BACKGROUND_COLOR 1 0 0\r\n"
                            "  VERTICES 4 -1 0 1 0 1 0.5 -1 0.5 END_OF_VERTICES\r\n"
                            "END_OF_OBJECT\r\nEND_OF_LIST_OF_2D_OBJECTS\r\n");
        geoscene::WriteFile("Strategic/Configs/Geosphere/Shapes.txt",
                            "SHAPE_INFO\r\nTRACK_WORKING \"Geo/band.txt\" 0\r\nEND_OF_SHAPE_INFO\r\n");
        GlobeModel::SetUp();

        GeoGameStructItems& store = globe.geoGameStruct;
        SubCamera camera;
        camera.name = "EventDefault";
        camera.path = CAMERA_FILE;
        camera.is_default_event = true;
        store.cameras.records.push_back(camera);
        store.geoAreasList[0].capital = true;
        CBase& base = AddCoastBase(store, 0);
        base.shown = true;
    }
    void TearDown() override
    {
        // The scene goes while its managers are still there.
        globe.OnSuspend();
        globe.scene.reset();
        globe.myrmecolScene.reset();
        sceneWorld.reset();
    }

    // Working tracks along the equator from longitude 0 to 40 and north from (20, 0) to (20, 30).
    void AddWorkingTracks()
    {
        CGeoPointsList& points = globe.geoGameStruct.geoPointsList;
        CGeoSegmentList& segments = globe.geoGameStruct.geoTracksSegmentsList;
        const int a = points.AddUnique(0, 0), b = points.AddUnique(20, 0), c = points.AddUnique(40, 0);
        const int d = points.AddUnique(20, 30);
        bool forward = false;
        std::vector<int> added;
        added.push_back(segments.FindOrAddTrack(a, b, SEGMENT_LAND_TRACK, forward));
        added.push_back(segments.FindOrAddTrack(b, c, SEGMENT_LAND_TRACK, forward));
        added.push_back(segments.FindOrAddTrack(b, d, SEGMENT_LAND_TRACK, forward));
        for (int i : added)
            for (int j : added)
                segments.AddNeighbours(i, j);
        for (int i : added)
            segments[size_t(i)].ReportState(1, LINE_TRACK_WORKING, 0, 0, true, true);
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

    SceneNode* Find(const char* name) const
    {
        return globe.scene && globe.scene->GetScene() ? globe.scene->GetScene()->FindNodeByName(name) : nullptr;
    }

    SceneNode* StartMarkOf(SceneNode* marker) const
    {
        for (SceneNode* child : marker ? marker->GetChildren() : std::vector<SceneNode*>{})
            if (FileOf(child) == std::string(geoscene::GEO) + "mission-start.TXT")
                return child;
        return nullptr;
    }

    std::unique_ptr<SceneWorld> sceneWorld;
};

TEST_F(GlobeScene, ResumingBuildsTheSceneWithBaseMarksOverlaysAndMarkers)
{
    // Area 0 controlled and selected, area 1 explored and focused, area 2 unknown to the player.
    game->strategicAI.player.controlledAreas = {0};
    game->strategicAI.player.exploredAreas = {1};
    globe.SelectArea(0, true);
    ASSERT_EQ(globe.selectedAreaId, 0);
    globe.focusedAreaId = 1;
    CMission& opening = AddMission(22, 1, true);
    CMission& hidden = AddMission(0, 2, false);
    CMission& placeless = AddMission(32, 2, true);
    opening.marker = hidden.marker = placeless.marker = reinterpret_cast<SceneNode*>(0x10);   // stale from a load

    globe.OnResume();
    ASSERT_NE(globe.scene, nullptr);
    for (const char* name : {"laputa", "geosphere", "geo_geom", "track_model", "marks"})
        EXPECT_NE(Find(name), nullptr) << name;
    SceneNode* marks = Find("marks");

    // The capital base of three slots and a port gets the five-place mark, shown with the base.
    const CGeosphere::BaseMarks* baseMarks = globe.GetBaseMarks(0);
    ASSERT_NE(baseMarks, nullptr);
    ASSERT_NE(baseMarks->baseNode, nullptr);
    EXPECT_EQ(FileOf(baseMarks->baseNode), std::string(geoscene::GEO) + "base-s5.TXT");
    EXPECT_EQ(baseMarks->baseNode->GetParent(), marks);
    EXPECT_FALSE(baseMarks->baseNode->IsHidden());
    EXPECT_EQ(baseMarks->markNode, nullptr);
    Matrix4 placed;
    globe.scene->PlacementMatrix(placed, 1.0f, -160, -70);   // the base's position point
    EXPECT_TRUE(SameMatrix(placed, baseMarks->baseMatrix.m));
    // Every base got its base view.
    EXPECT_NE(globe.geoGameStruct.basesList.Get(0)->baseScene, nullptr);

    // The overlay leaves follow each area's visibility, selection and focus.
    SceneNode* overlay = globe.scene->GetAreaNode();
    ASSERT_EQ(overlay->GetChildren().size(), 3u);
    EXPECT_FALSE(overlay->IsHidden());
    EXPECT_FALSE(overlay->GetChildren()[0]->IsHidden());   // controlled
    EXPECT_FALSE(overlay->GetChildren()[1]->IsHidden());   // explored, focused
    EXPECT_TRUE(overlay->GetChildren()[2]->IsHidden());    // unknown

    // The opening mission (type 22) gets an empty marker with the start mark; a hidden mission and
    // one of origin 32 get none, whatever a load left in them.
    ASSERT_NE(opening.marker, nullptr);
    EXPECT_EQ(opening.marker->GetParent(), marks);
    EXPECT_EQ(opening.marker->GetType(), SceneNode::TYPE_NODE);
    EXPECT_NE(StartMarkOf(opening.marker), nullptr);
    globe.scene->PlacementMatrix(placed, 1.0f, -140, -70);
    EXPECT_TRUE(SameMatrix(placed, opening.markerPlacement));
    EXPECT_EQ(hidden.marker, nullptr);
    EXPECT_EQ(placeless.marker, nullptr);
}

TEST_F(GlobeScene, ResourceMarksReplaceTheCapitalMarkAndFollowTheBase)
{
    // The permanent deposit's marker stands in for the capital's mark; the temporary one sits at the
    // mark point at half scale.
    SubTerritory& area = globe.geoGameStruct.geoAreasList[0];
    area.SetResource(SubTerritory::PERMANENT, 1, 40);
    area.SetResource(SubTerritory::TEMPORARY, 2, 10);
    CBase& base = *globe.geoGameStruct.basesList.Get(0);
    base.markPoint = 1;
    base.shown = false;
    CGameConfigDB::Create();
    CResourceRecord human, cyborg;
    human.name = "Human";
    human.resourceKind = 1;
    human.stratModel = std::string(geoscene::GEO).append("mission_defencing.TXT").c_str();
    cyborg.name = "Cyborg";
    cyborg.resourceKind = 2;
    cyborg.stratModelTemp = std::string(geoscene::GEO).append("scout_teritory.TXT").c_str();
    g_GameConfigDB->resourceTable.Records() = {human, cyborg};

    globe.OnResume();
    const CGeosphere::BaseMarks* marks = globe.GetBaseMarks(0);
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(FileOf(marks->baseNode), human.stratModel.c_str());
    EXPECT_EQ(FileOf(marks->markNode), cyborg.stratModelTemp.c_str());
    // Only one node stands for the base: the capital's mark was replaced, not left behind.
    EXPECT_EQ(Find("marks")->GetChildren().size(), 2u);
    Matrix4 placed;
    globe.scene->PlacementMatrix(placed, 0.5f, -140, -70);
    EXPECT_TRUE(SameMatrix(placed, marks->markMatrix.m));
    EXPECT_TRUE(marks->baseNode->IsHidden());
    EXPECT_TRUE(marks->markNode->IsHidden());

    // Shown with the base; a spent temporary deposit hides its mark even then.
    base.shown = true;
    globe.RefreshBaseMarks(0);
    EXPECT_FALSE(marks->baseNode->IsHidden());
    EXPECT_FALSE(marks->markNode->IsHidden());
    base.shown = false;
    globe.RefreshBaseMarks(0);
    EXPECT_TRUE(marks->baseNode->IsHidden());
    EXPECT_FALSE(marks->markNode->IsHidden());   // unchanged while the deposit lasts
    int type = 0;
    area.TakeTemporaryResource(type);
    globe.RefreshBaseMarks(0);
    EXPECT_TRUE(marks->markNode->IsHidden());
    globe.OnSuspend();
    CGameConfigDB::Destroy();
}

TEST_F(GlobeScene, MarkedBasesGetTheirBuildingMarksAgain)
{
    CBase& base = *globe.geoGameStruct.basesList.Get(0);
    base.shown = false;
    globe.OnResume();
    SceneNode* mark = globe.GetBaseMarks(0)->baseNode;
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->IsHidden());
    auto buildings = [&] {
        int count = 0;
        for (SceneNode* child : mark->GetChildren())
            count += std::string(child->GetName()) == "building";
        return count;
    };
    const int before = buildings();
    base.selectedSlot = 0;
    ASSERT_TRUE(base.PlaceBuilding(2));   // a laboratory under construction

    // Only a base whose refresh flag is set is refreshed, and the flag is taken.
    base.markRefresh = false;
    globe.UpdateBaseMarks();
    EXPECT_EQ(buildings(), before);
    base.markRefresh = true;
    base.shown = true;
    globe.UpdateBaseMarks();
    EXPECT_FALSE(base.markRefresh);
    EXPECT_EQ(globe.GetBaseMarks(0)->baseNode, mark);
    EXPECT_EQ(buildings(), before + 1);
    EXPECT_FALSE(mark->IsHidden());
}

TEST_F(GlobeScene, SuspendingDropsTheSceneAndEveryPointerIntoIt)
{
    AddWorkingTracks();
    CMission& mission = AddMission(0, 1, true);
    globe.OnResume();
    ASSERT_NE(mission.marker, nullptr);
    CBase& base = *globe.geoGameStruct.basesList.Get(0);
    ASSERT_NE(base.baseScene, nullptr);
    bool anyMesh = false;
    for (const GeoTrackSegment& segment : globe.geoGameStruct.geoTracksSegmentsList)
        anyMesh = anyMesh || segment.mesh;
    EXPECT_TRUE(anyMesh);

    globe.OnSuspend();
    EXPECT_EQ(globe.scene, nullptr);
    EXPECT_EQ(mission.marker, nullptr);
    EXPECT_EQ(base.baseScene, nullptr);
    EXPECT_EQ(globe.GetBaseMarks(0), nullptr);
    for (const GeoTrackSegment& segment : globe.geoGameStruct.geoTracksSegmentsList)
        EXPECT_EQ(segment.mesh, nullptr);
    for (const GeoTrackSegment& segment : globe.geoGameStruct.geoAreaSegmentsList)
        EXPECT_EQ(segment.mesh, nullptr);
    if (base.terminal) {
        EXPECT_EQ(base.terminal->slotNode, nullptr);
        EXPECT_EQ(base.terminal->buildingNode, nullptr);
    }
    // Work on the model without a scene is safe, and the next resume builds everything again.
    globe.SelectArea(1, true);
    globe.SetFocusedArea(2);
    globe.UpdateMissionMarker(mission.id);
    globe.FrameUpdate(100);
    EXPECT_EQ(mission.marker, nullptr);
    globe.OnResume();
    ASSERT_NE(globe.scene, nullptr);
    EXPECT_NE(mission.marker, nullptr);
    EXPECT_NE(globe.GetBaseMarks(0)->baseNode, nullptr);
    EXPECT_NE(base.baseScene, nullptr);
}

TEST_F(GlobeScene, ResumingTwiceOrIntoTheMyrmecolPhaseLeavesNothingBehind)
{
    AddWorkingTracks();
    CMission& mission = AddMission(0, 1, true);
    globe.OnResume();
    globe.OnResume();   // no suspend between: the first scene goes with its markers
    ASSERT_NE(globe.scene, nullptr);
    ASSERT_NE(mission.marker, nullptr);
    EXPECT_EQ(mission.marker->GetScene(), globe.scene->GetScene());
    EXPECT_EQ(Find("marks")->GetChildren().size(), 2u);   // the base mark and the marker
    globe.FrameUpdate(60);

    // The Myrmecol phase begins while the globe is shown: suspending drops the globe scene too.
    game->myrmecolPhase = true;
    globe.OnSuspend();
    EXPECT_EQ(globe.scene, nullptr);
    EXPECT_EQ(mission.marker, nullptr);
    globe.OnResume();
    EXPECT_EQ(globe.scene, nullptr);
    game->myrmecolPhase = false;
}

TEST_F(GlobeScene, MissionMarkersFollowTheirMissions)
{
    CMission& mission = AddMission(4, 1, false);
    // Without a scene nothing is placed.
    globe.UpdateMissionMarker(mission.id);
    EXPECT_EQ(mission.marker, nullptr);
    globe.OnResume();
    globe.UpdateMissionMarker(mission.id);
    EXPECT_EQ(mission.marker, nullptr);   // not shown

    mission.shown = true;
    globe.UpdateMissionMarker(mission.id);
    ASSERT_NE(mission.marker, nullptr);
    EXPECT_EQ(FileOf(mission.marker), std::string(geoscene::GEO) + "mission_defencing.TXT");
    SceneNode* first = mission.marker;
    globe.UpdateMissionMarker(mission.id);   // a refresh keeps the node
    EXPECT_EQ(mission.marker, first);

    // Moved to another point: the stored matrix follows.
    mission.geoPointId = 2;
    globe.UpdateMissionMarker(mission.id);
    Matrix4 placed;
    globe.scene->PlacementMatrix(placed, 1.0f, -120, -70);
    EXPECT_TRUE(SameMatrix(placed, mission.markerPlacement));

    // A new origin through the globe; then hidden: the marker goes.
    globe.SetMissionOriginAndMarker(mission.id, 21);
    EXPECT_EQ(mission.missionOrigin, 21);
    mission.shown = false;
    globe.UpdateMissionMarker(mission.id);
    EXPECT_EQ(mission.marker, nullptr);
    EXPECT_TRUE(Find("marks")->GetChildren().size() == 1u);   // the base mark alone

    // A shown mission without a globe point has no place for a marker; an unknown id does nothing.
    mission.shown = true;
    mission.geoPointId = -1;
    globe.UpdateMissionMarker(mission.id);
    EXPECT_EQ(mission.marker, nullptr);
    globe.UpdateMissionMarker(99);
    globe.SetMissionOriginAndMarker(99, 3);
}

TEST_F(GlobeScene, FrameUpdatePlacesTheGlobeTheFlyingBaseAndTheMarkers)
{
    CMission& mission = AddMission(0, 1, true);
    globe.geosphereController.SetNormalMode();
    globe.geosphereController.ZoomIn(2, 0);
    globe.geosphereController.Update(5000);
    ASSERT_GT(globe.geosphereController.zoomFactor, 0.0f);
    globe.laputaController.FlyTo(GeoPoint(-60.0f, 20.0f));
    globe.OnResume();
    globe.FrameUpdate(3600);

    // An event camera added later and made current does not turn the globe: the first camera does.
    const int second = globe.scene->AddCamera(CAMERA_FILE);
    ASSERT_GT(second, 0);
    const Matrix4 otherView = ViewFrom(400, 100, -50);
    globe.scene->GetScene()->GetCamera(second)->SetViewMatrix(&otherView);
    globe.scene->SelectCamera(second, true, false);
    const Matrix4 firstView = ViewFrom(250, -500, 180);
    globe.scene->GetScene()->GetCamera(0)->SetViewMatrix(&firstView);
    globe.FrameUpdate(3600);
    const Matrix4 camera = firstView;
    Matrix4 expected;
    globe.geosphereController.GetGlobeMatrix(expected, camera);
    EXPECT_TRUE(SameMatrix(expected, globe.scene->GetGlobeNode()->GetLocalMatrix()->m));
    globe.geosphereController.GetGlowMatrix(expected, camera);
    EXPECT_TRUE(SameMatrix(expected, globe.scene->GetNode(CGeoScene::SLOT_GLOW)->GetLocalMatrix()->m));
    globe.laputaController.GetPositionMatrix(expected);
    EXPECT_TRUE(SameMatrix(expected, globe.scene->GetNode(CGeoScene::SLOT_VLIV)->GetLocalMatrix()->m));
    globe.laputaController.GetTargetMatrix(expected);
    EXPECT_TRUE(SameMatrix(expected, globe.scene->GetNode(CGeoScene::SLOT_RANGE_POS)->GetLocalMatrix()->m));

    // Markers shrink as the camera zooms in: the stored placement scaled by (1 - zoom + 0.75) x 1.2.
    const float scale = (1.0f - globe.geosphereController.zoomFactor + 0.75f) * 1.2f;
    for (const auto& [node, stored] : {std::pair<SceneNode*, const float*>{mission.marker, mission.markerPlacement},
                                       {globe.GetBaseMarks(0)->baseNode, globe.GetBaseMarks(0)->baseMatrix.m}}) {
        ASSERT_NE(node, nullptr);
        Matrix4 scaled;
        std::memcpy(scaled.m, stored, sizeof scaled.m);
        scaled.Scale(scale);
        EXPECT_TRUE(SameMatrix(scaled, node->GetLocalMatrix()->m));
    }
}

TEST_F(GlobeScene, HoverFocusesTheAreaUnderTheRay)
{
    globe.OnResume();
    // A ray from far out above the point straight down to the globe's centre.
    auto hover = [&](float longitude, float latitude) {
        const Vector3 far = OnSphere(longitude, latitude, 500);
        const float origin[3] = {far.x, far.y, far.z}, end[3] = {0, 0, 0};
        globe.Hover(origin, end);
    };
    hover(Lon(40), Lat(20));
    EXPECT_EQ(globe.focusedAreaId, 1);
    SceneNode* overlay = globe.scene->GetAreaNode();
    hover(Lon(60), Lat(20));
    EXPECT_EQ(globe.focusedAreaId, 2);
    // Beside every area the focus is cleared.
    hover(Lon(100), Lat(20));
    EXPECT_EQ(globe.focusedAreaId, -1);
    EXPECT_TRUE(globe.requestedCursor.IsEmpty());
    // A ray that misses the globe clears it too.
    hover(Lon(40), Lat(20));
    const float origin[3] = {0, 0, 500}, end[3] = {500, 0, 500};
    globe.Hover(origin, end);
    EXPECT_EQ(globe.focusedAreaId, -1);

    // In track mode the cursor tells building from removing.
    globe.SelectArea(0, true);
    globe.EnterTrackMode();
    hover(Lon(40), Lat(20));
    EXPECT_STREQ(globe.requestedCursor.c_str(), "Build track");
    Track(0).SetTrackState(TRACK_WORKING, 0, globe.geoGameStruct.geoTracksSegmentsList);
    hover(Lon(40), Lat(20));
    EXPECT_STREQ(globe.requestedCursor.c_str(), "Debuild track");
    hover(Lon(100), Lat(20));
    EXPECT_STREQ(globe.requestedCursor.c_str(), "Build track");
    (void)overlay;
}

TEST_F(GlobeScene, DrawingSwitchesAndCameraQueriesReachTheScene)
{
    // Without a scene: nothing to toggle, and no camera to wait for.
    globe.ToggleWireframe();
    globe.UpdateScene(16);
    EXPECT_TRUE(globe.IsCurrentCameraFinished());
    globe.OnResume();
    ASSERT_NE(globe.scene, nullptr);
    EXPECT_FALSE(globe.scene->GetWireframe());
    globe.ToggleWireframe();
    EXPECT_TRUE(globe.scene->GetWireframe());
    globe.ToggleWireframe();
    EXPECT_FALSE(globe.scene->GetWireframe());
    globe.ToggleNormals();
    globe.ToggleBoundingBoxes();
    globe.UpdateScene(16);
    // The event camera has no animation: it is at its end.
    EXPECT_TRUE(globe.IsCurrentCameraFinished());
    // The walkways come again from their file, in place of the old ones.
    globe.ReloadLaputaWays();
    ASSERT_NE(globe.scene->GetWalkwayNode(), nullptr);
    int ways = 0;
    for (SceneNode* node : globe.scene->GetScene()->GetSceneRoot()->GetChildren())
        ways += std::string(node->GetName()) == "laputa_ways";
    EXPECT_EQ(ways, 1);
    float position[3], direction[3];
    EXPECT_TRUE(globe.scene->GetWalkwayHelper("way01", position, direction));
}

// The globe's scenes run their clock from the start time the strategic game gives at the end of a
// loading sequence: the track wave's time is the milliseconds of update steps since then, kept by a
// scene built later, and begins again at the next start.
TEST_F(GlobeScene, TheTrackWaveRunsFromTheScenesStartTime)
{
    auto trackTime = [this] {
        const auto* value = static_cast<const float*>(sceneWorld->materials.materials.GetEffectParameterData(
            globe.scene->GetTrackMaterial(), globe.scene->GetTrackEffect(), globe.scene->GetGeoTimeIndex()));
        return value ? *value : -1.0f;
    };
    globe.UpdateScene(500);   // no scene yet: the time runs all the same
    globe.OnResume();
    ASSERT_NE(globe.scene, nullptr);
    ASSERT_GE(globe.scene->GetGeoTimeIndex(), 0);
    EXPECT_EQ(trackTime(), 500.0f);

    // The strategic game passes the start on to its globe: this one, for the call.
    std::unique_ptr<CGeosphereSeam> own = std::move(game->geosphere);
    game->geosphere.reset(&globe);
    CStratGameSeam& strat = *game;
    strat.SetStartTime(70000);
    (void)game->geosphere.release();
    game->geosphere = std::move(own);
    EXPECT_EQ(globe.GetSceneTime(), 0u);
    EXPECT_EQ(trackTime(), 0.0f);
    globe.UpdateScene(16);
    globe.UpdateScene(17);
    globe.UpdateScene(-40);   // a window's clock set anew does not turn it back
    EXPECT_EQ(trackTime(), 33.0f);
    EXPECT_EQ(globe.GetSceneTime(), 33u);
}

// The flying base's research effects reach the globe through the strategic game: the greater range
// swaps the built scene's range model, and the speed is the flights' speed.
TEST_F(GlobeScene, TheFlyingBasesResearchEffectsReachTheGlobe)
{
    globe.OnResume();
    ASSERT_NE(globe.scene, nullptr);
    ASSERT_NE(globe.scene->GetRangeNode(), nullptr);
    const std::string before = FileOf(globe.scene->GetRangeNode());
    std::unique_ptr<CGeosphereSeam> own = std::move(game->geosphere);
    game->geosphere.reset(&globe);
    IResearchOwner& owner = *game;
    owner.SetLaputaSpeed(CResearch::GREATER_LAPUTA_SPEED);
    owner.ShowGreaterLaputaRange();
    (void)game->geosphere.release();
    game->geosphere = std::move(own);
    EXPECT_EQ(globe.laputaController.speed, CResearch::GREATER_LAPUTA_SPEED);
    EXPECT_NE(FileOf(globe.scene->GetRangeNode()), before);
    EXPECT_EQ(FileOf(globe.scene->GetRangeNode()), "Strategic/Models/Geosphere/laputa14.TXT");
}

// The scripted actors stand in the built globe scene at its walkway helpers and look at its camera;
// while the scene is not built there is nowhere to stand.
TEST_F(GlobeScene, ActorsStandAtTheWalkwayHelpersOfTheBuiltScene)
{
    CGeosphereSeam& seam = globe;
    Vector3 position(7, 7, 7);
    Vector3 direction(7, 7, 7);
    Vector3 eye(7, 7, 7);
    EXPECT_EQ(seam.GetActorScene(), nullptr);
    EXPECT_FALSE(seam.GetActorPoint("way01", position, direction));
    EXPECT_FALSE(seam.GetActorCameraEye(eye));

    globe.OnResume();
    ASSERT_NE(globe.scene, nullptr);
    EXPECT_EQ(seam.GetActorScene(), globe.scene.get());
    float at[3], towards[3];
    ASSERT_TRUE(globe.scene->GetWalkwayHelper("way01", at, towards));
    ASSERT_TRUE(seam.GetActorPoint("way01", position, direction));
    EXPECT_EQ(position.x, at[0]);
    EXPECT_EQ(position.y, at[1]);
    EXPECT_EQ(position.z, at[2]);
    EXPECT_EQ(direction.x, towards[0]);
    EXPECT_EQ(direction.y, towards[1]);
    EXPECT_EQ(direction.z, towards[2]);
    // An unknown or empty name leaves the outputs as they were.
    const Vector3 kept = position;
    EXPECT_FALSE(seam.GetActorPoint("no such helper", position, direction));
    EXPECT_FALSE(seam.GetActorPoint("", position, direction));
    EXPECT_FALSE(seam.GetActorPoint(nullptr, position, direction));
    EXPECT_EQ(position.x, kept.x);
    EXPECT_EQ(position.y, kept.y);

    SceneCamera* camera = globe.scene->GetScene()->GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    Vector3 expected;
    camera->GetEyePosition(expected);
    ASSERT_TRUE(seam.GetActorCameraEye(eye));
    EXPECT_EQ(eye.x, expected.x);
    EXPECT_EQ(eye.y, expected.y);
    EXPECT_EQ(eye.z, expected.z);

    globe.OnSuspend();
    EXPECT_EQ(seam.GetActorScene(), nullptr);
    EXPECT_FALSE(seam.GetActorPoint("way01", position, direction));
    EXPECT_FALSE(seam.GetActorCameraEye(eye));
}

// An event script's video: the tutorial topic's screen model plays on the globe scene's video
// screen through the script stage and stops when asked; an unknown topic, a topic without its
// model and a globe without its scene play nothing.
TEST_F(GlobeScene, ScriptStagePlaysATopicsVideoOnTheGlobeScreen)
{
    CGameConfigDB::Create();
    struct Lent   // the stage reaches the fixture's globe through the strategic game
    {
        CStratGame& game;
        ~Lent()
        {
            (void)game.geosphere.release();
            CGameConfigDB::Destroy();
        }
    } lent{*game};
    game->geosphere.reset(&globe);
    for (const char* name : {"Laputa", "Reactor"}) {
        SubTutorial topic;
        topic.name = name;
        g_GameConfigDB->tutorialList.Topics().push_back(topic);
    }
    geoscene::ModelDesc video{"Laputa", {{"screen", true, false, geoscene::WHITE, {}}},
                              {geoscene::Square("screen", 0, 0, 0, 2, 0, 1, 1, 1)}, {}};
    geoscene::WriteModel(std::string(CScriptStage::VIDEO_FOLDER) + "Laputa.txt", video);
    CScriptStage stage(game.get());

    EXPECT_FALSE(stage.StartVideo("Laputa"));   // the scene is not built yet
    EXPECT_FALSE(stage.IsVideoPlaying());

    globe.OnResume();
    ASSERT_NE(globe.scene, nullptr);
    EXPECT_FALSE(stage.StartVideo("No such topic"));
    EXPECT_FALSE(stage.StartVideo(""));
    EXPECT_FALSE(stage.StartVideo("Reactor"));   // a topic without its screen model
    EXPECT_EQ(globe.scene->GetVideoScreen(), nullptr);

    ASSERT_TRUE(stage.StartVideo("Laputa"));
    SceneNode* screen = globe.scene->GetVideoScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(FileOf(screen), std::string(CScriptStage::VIDEO_FOLDER) + "Laputa.txt");
    EXPECT_EQ(screen->GetParent(), globe.scene->GetVideoFrame());
    EXPECT_TRUE(stage.IsVideoPlaying());

    stage.StopVideo();
    EXPECT_FALSE(stage.IsVideoPlaying());
    EXPECT_EQ(globe.scene->GetVideoScreen(), nullptr);
    EXPECT_EQ(globe.scene->GetVideoFrame(), nullptr);
    globe.OnSuspend();
}

TEST_F(GlobeScene, PictureShowsTheGlobeTracksAndAMarkerWhereItsPointProjects)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    AddWorkingTracks();
    const int point = globe.geoGameStruct.geoPointsList.AddUnique(30, 20);
    CMission& mission = AddMission(0, point, true);
    // The globe turned so that (20, 15) faces the camera.
    const Vector3 far = OnSphere(20, 15, 900);
    globe.geosphereController.LookAt(far.x, far.y, far.z, 0, 0, 0, 0, 100);
    globe.geosphereController.Update(800);
    globe.OnResume();
    ASSERT_NE(mission.marker, nullptr);
    SceneCamera* camera = globe.scene->GetScene()->GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    // The camera looks at the globe from off every axis; the frame update turns the globe for it.
    const Matrix4 view = ViewFrom(250, -500, 180);
    camera->SetViewMatrix(&view);
    globe.FrameUpdate(12 * 3600);
    const Matrix4 globeMatrix = *globe.scene->GetGlobeMatrix();

    target.Clear();
    globe.scene->GetScene()->RenderScene();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "globe-scene.png").empty());

    auto worldOf = [&](double lon, double lat, double radius) {
        Vector3 out;
        globeMatrix.TransformPoint(OnSphere(lon, lat, radius), out);
        return out;
    };
    auto near = [&](std::array<int, 2> at, auto match) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = at[0] + dx, y = at[1] + dy;
                if (x >= 0 && y >= 0 && x < SceneTarget::SIZE && y < SceneTarget::SIZE &&
                    match(SceneTarget::At(pixels, x, y)))
                    return true;
            }
        return false;
    };
    auto yellowish = [](std::array<int, 3> c) { return c[0] > 100 && c[1] > 100 && c[2] < 60; };
    auto greenish = [](std::array<int, 3> c) { return c[1] > 100 && c[0] < 60 && c[2] < 60; };
    auto reddish = [](std::array<int, 3> c) { return c[0] > 100 && c[1] < 60 && c[2] < 60; };
    auto dark = [](std::array<int, 3> c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; };
    const float fov = camera->GetFov();

    // The globe fills the middle; the corner is background.
    EXPECT_FALSE(dark(SceneTarget::At(pixels, 128, 128)));
    EXPECT_TRUE(dark(SceneTarget::At(pixels, 2, 2)));
    // The marker where (30, 20) projects: its start mark on top at the centre, its own square around.
    const std::array<int, 2> markerAt = ProjectToPixel(view, fov, worldOf(30, 20, 101));
    EXPECT_TRUE(near(markerAt, yellowish)) << markerAt[0] << " " << markerAt[1];
    EXPECT_TRUE(near({markerAt[0] + 4, markerAt[1]}, greenish) || near({markerAt[0] - 4, markerAt[1]}, greenish));
    // The track lines along the equator and northwards from (20, 0).
    for (const std::array<double, 2>& p : {std::array<double, 2>{10, 0}, {30, 0}, {20, 15}}) {
        const std::array<int, 2> at = ProjectToPixel(view, fov, worldOf(p[0], p[1], 100.3));
        EXPECT_TRUE(near(at, reddish)) << p[0] << " " << p[1] << " at " << at[0] << " " << at[1];
    }
}

TEST_F(GlobeScene, TheLoadedCameraLooksAtTheGlobeFromMinusY)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    globe.OnResume();
    SceneCamera* camera = globe.scene->GetScene()->GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    Vector3 eye;
    camera->GetEyePosition(eye);
    EXPECT_NEAR(eye.x, 0.0f, 1e-2f);
    EXPECT_NEAR(eye.y, -600.0f, 1e-2f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-2f);

    // Drawn through the camera as loaded, with no view set by hand: the globe fills the middle.
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    globe.FrameUpdate(12 * 3600);
    target.Clear();
    globe.scene->GetScene()->RenderScene();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "globe-loaded-camera.png").empty());
    auto dark = [](std::array<int, 3> c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; };
    int lit = 0;
    for (int y = 108; y < 148; ++y)
        for (int x = 108; x < 148; ++x)
            lit += !dark(SceneTarget::At(pixels, x, y));
    EXPECT_GT(lit, 40 * 40 / 2);
    EXPECT_TRUE(dark(SceneTarget::At(pixels, 2, 2)));
    EXPECT_TRUE(dark(SceneTarget::At(pixels, SceneTarget::SIZE - 3, SceneTarget::SIZE - 3)));
}

TEST_F(GlobeScene, ResumingInTheMyrmecolPhaseBuildsTheMyrmecolSceneAndShowsTheMarks)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    myrmecolscene::WriteMyrmecolModels();
    game->myrmecolPhase = true;
    globe.myrmecolA = 1u | (1u << 5);
    globe.myrmecolR = 1u << 19;   // organ 2 destroyed
    globe.OnResume();
    EXPECT_EQ(globe.scene, nullptr);
    ASSERT_NE(globe.myrmecolScene, nullptr);
    CMyrmecolScene& myrmecol = *globe.myrmecolScene;
    ASSERT_NE(myrmecol.GetScene(), nullptr);
    EXPECT_TRUE(globe.myrmecolController.myrmecolMode);
    EXPECT_EQ(globe.GetActiveScene(true), &myrmecol);
    EXPECT_EQ(globe.GetActiveScene(false), nullptr);

    // The marks and organs of the globe's masks stand in the real scene.
    for (int i = 0; i < CMyrmecolScene::MARK_COUNT; ++i)
        EXPECT_EQ(myrmecol.GetMarkNode(i)->IsHidden(), i != 0 && i != 5) << i;
    EXPECT_FALSE(myrmecol.GetVitalNode(1)->IsHidden());
    EXPECT_TRUE(myrmecol.GetVitalNode(2)->IsHidden());
    EXPECT_FALSE(myrmecol.GetDeadNode(2)->IsHidden());
    EXPECT_FALSE(myrmecol.GetVitalNode(3)->IsHidden());

    // Drawn through its loaded camera with the body turned for it, the marks are found where they
    // project.
    SceneCamera* camera = myrmecol.GetScene()->GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    globe.UpdateMyrmecolBody();
    target.Clear();
    myrmecol.GetScene()->RenderScene();
    const std::vector<uint8_t> pixels = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "myrmecol-resumed.png").empty());
    EXPECT_GT(scenepicture::CountDiffering(pixels, {0, 0, 0}), SceneTarget::SIZE * SceneTarget::SIZE / 10);
    const Matrix4 view = *camera->GetViewMatrix();
    const Matrix4 body = *myrmecol.GetBodyNode()->GetLocalMatrix();
    for (int site : {0, 5}) {
        const float* p = myrmecol.GetMarkPosition(site);
        Vector3 world;
        body.TransformPoint(Vector3(p[0], p[1], p[2]), world);
        const std::array<int, 2> at = ProjectToPixel(view, camera->GetFov(), world);
        EXPECT_EQ(globe.FindMarkAt(float(at[0]), float(at[1])), site) << at[0] << " " << at[1];
    }

    // Suspending drops the scene; the marks are then found nowhere.
    globe.OnSuspend();
    EXPECT_EQ(globe.myrmecolScene, nullptr);
    EXPECT_EQ(globe.GetActiveScene(true), nullptr);
    EXPECT_EQ(globe.FindMarkAt(128, 128), -1);
    globe.UpdateMyrmecolBody();   // nothing to turn
    game->myrmecolPhase = false;
}

TEST_F(GlobeScene, TheMyrmecolBodyFollowsTheMyrmecolController)
{
    myrmecolscene::WriteMyrmecolModels();
    game->myrmecolPhase = true;
    globe.OnResume();
    ASSERT_NE(globe.myrmecolScene, nullptr);
    globe.myrmecolController.JumpTo(20.0f, -30.0f);
    globe.UpdateMyrmecolBody();
    Matrix4 first, expected;
    globe.myrmecolScene->GetFirstCameraMatrix(first);
    globe.myrmecolController.GetGlobeMatrix(expected, first);
    const Matrix4* local = globe.myrmecolScene->GetBodyNode()->GetLocalMatrix();
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(SameMatrix(expected, local->m));
    // A different turn gives a different body matrix.
    Matrix4 before = *local;
    globe.myrmecolController.JumpTo(-20.0f, 10.0f);
    globe.UpdateMyrmecolBody();
    EXPECT_FALSE(SameMatrix(before, globe.myrmecolScene->GetBodyNode()->GetLocalMatrix()->m));
    game->myrmecolPhase = false;
}

// A drag turns the picked point to the front with the controller of the phase, the other one stays.
TEST_F(GlobeScene, DraggingTurnsTheActiveController)
{
    struct Case
    {
        bool myrmecol;
        float spin, tilt;   // the active controller's target
    };
    // The ray points at longitude -60, latitude 10; the Myrmecol controller adds 90 to the spin.
    for (const Case& c : {Case{false, -60.0f, 10.0f}, Case{true, 30.0f, 10.0f}}) {
        game->myrmecolPhase = c.myrmecol;
        globe.geosphereController.Reset();
        globe.myrmecolController.Reset();
        globe.geosphereController.SetNormalMode();
        globe.myrmecolController.SetMyrmecolMode();
        globe.geosphereController.moving = globe.myrmecolController.moving = false;
        const Vector3 far = OnSphere(-60, 10, 900);
        const float origin[3] = {far.x, far.y, far.z};
        const float end[3] = {0, 0, 0};
        globe.SetCurrentTime(1000);
        globe.DragCamera(origin, end);
        GeosphereController& active = c.myrmecol ? globe.myrmecolController : globe.geosphereController;
        GeosphereController& other = c.myrmecol ? globe.geosphereController : globe.myrmecolController;
        EXPECT_NEAR(active.desiredRot, c.spin, 1e-3f) << c.myrmecol;
        EXPECT_NEAR(active.desiredXRot, c.tilt, 1e-3f) << c.myrmecol;
        EXPECT_TRUE(active.moving);
        EXPECT_EQ(active.moveStart, 1000);
        EXPECT_EQ(other.desiredRot, 0.0f);
        EXPECT_FALSE(other.moving);
        // A ray past the globe turns nothing.
        const float missOrigin[3] = {0, -900, 300};
        const float missEnd[3] = {0, 0, 300};
        globe.DragCamera(missOrigin, missEnd);
        EXPECT_NEAR(active.desiredRot, c.spin, 1e-3f);
    }
    game->myrmecolPhase = false;
}

}   // namespace

namespace {

// A printer whose font 7, the overlay's, is a 12-pixel face of the printable ASCII characters on the
// scene's material manager; null when it cannot be made.
std::unique_ptr<TextPrinter> OverlayPrinter(MaterialManager& materials)
{
    auto printer = std::make_unique<TextPrinter>(&materials);
    FontManager& fonts = printer->GetFontManager();
    int font = -1;
    for (int i = 0; i <= CGeosphere::OVERLAY_FONT; ++i)
        font = fonts.AddFontSource(i == 0 ? "default" : ("face" + std::to_string(i)).c_str(), "test.ttf",
                                   TestFontSource());
    if (font != CGeosphere::OVERLAY_FONT)
        return nullptr;
    FontManager::FontSettings settings;
    settings.height = 12;
    settings.antialiasing = true;
    settings.ranges = {{32, 126}};
    fonts.SetUpFont(font, settings);
    return printer;
}

// Three areas on the equator: from longitude -40 to -20, from 20 to 40, and from 160 to 170.
constexpr const char* EQUATOR_AREAS =
    "LIST_OF_2D_OBJECTS 3\r\n"
    "BOUNDING_BOX 0 0 360 180\r\n"
    "OBJECT \"w\" TEXT_ID \"W\" TYPE FILLED CLOSED VERTICES 4 140 80 160 80 160 100 140 100 END_OF_VERTICES END_OF_OBJECT\r\n"
    "OBJECT \"e\" TEXT_ID \"E\" TYPE FILLED CLOSED VERTICES 4 200 80 220 80 220 100 200 100 END_OF_VERTICES END_OF_OBJECT\r\n"
    "OBJECT \"b\" TEXT_ID \"B\" TYPE FILLED CLOSED VERTICES 4 340 80 350 80 350 100 340 100 END_OF_VERTICES END_OF_OBJECT\r\n"
    "END_OF_LIST_OF_2D_OBJECTS\r\n";

} // namespace

TEST_F(GlobeScene, AreaOverlayLabelsAreDrawnWhereTheAreasProjectOnTheFacingSide)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    std::unique_ptr<TextPrinter> printer = OverlayPrinter(sceneWorld->materials.materials);
    ASSERT_NE(printer, nullptr);
    auto shape = std::make_unique<Shape2D>();
    TextLoader loader(EQUATOR_AREAS);
    ASSERT_EQ(shape->Load(loader), 0);
    shape->MapToGeo();
    globe.SetAreasShape(std::move(shape));
    // The threat colours the labels: yellow for the two areas over the limit, white for none.
    GeoGameStructItems& store = globe.geoGameStruct;
    store.geoAreasList[0].mutantThreat = 1000.0f;
    store.geoAreasList[1].mutantThreat = 4000.0f;
    store.geoAreasList[2].mutantThreat = 0.0f;

    // The globe turned so that longitude 0, latitude 0 faces the loaded camera at -y.
    const Vector3 far = OnSphere(0, 0, 900);
    globe.geosphereController.LookAt(far.x, far.y, far.z, 0, 0, 0, 0, 100);
    globe.geosphereController.Update(800);
    globe.OnResume();
    SceneCamera* camera = globe.scene->GetScene()->GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    globe.FrameUpdate(12 * 3600);
    const int size = SceneTarget::SIZE;

    // The display off draws nothing.
    target.Clear();
    globe.scene->GetScene()->RenderScene();
    const std::vector<uint8_t> plain = target.Read();
    EXPECT_EQ(globe.DrawAreaOverlay(*printer, size, size), 0);
    EXPECT_EQ(target.Read(), plain);

    globe.ShowOverlay(5);
    ASSERT_TRUE(globe.overlayShown);
    target.Clear();
    globe.scene->GetScene()->RenderScene();
    EXPECT_EQ(globe.DrawAreaOverlay(*printer, size, size), 2);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> labelled = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(labelled, "globe-area-overlay.png").empty());

    // The two areas in front are at most -20 in y, the one behind the globe is not.
    float position[3][3];
    for (int a = 0; a < 3; ++a)
        ASSERT_TRUE(globe.AreaLabelPosition(a, position[a])) << a;
    EXPECT_LE(position[0][1], CGeosphere::OVERLAY_FRONT_Y);
    EXPECT_LE(position[1][1], CGeosphere::OVERLAY_FRONT_Y);
    EXPECT_GT(position[2][1], CGeosphere::OVERLAY_FRONT_Y);

    // Every pixel the labels changed lies in the text box of a front label: from its projected
    // point to the right and downwards on the screen (rows counted from the bottom here), and each
    // front label changed some pixels, the brightest of them in the threat colour.
    const int lineHeight = printer->GetLineHeight(CGeosphere::OVERLAY_FONT);
    struct Box { int x0, x1, y0, y1; int changed; std::array<int, 3> brightest; };
    std::vector<Box> boxes;
    for (int a = 0; a < 2; ++a) {
        float x = 0, y = 0, depth = 0;
        globe.scene->GetScene()->ProjectPoint(Vector3(position[a][0], position[a][1], position[a][2]), &x, &y, &depth);
        const int width = printer->MeasureText8(CGeosphere::OVERLAY_FONT, a == 0 ? "1000.00" : "4000.00");
        boxes.push_back({int(x) - 1, int(x) + width + 1, int(y) - lineHeight - 1, int(y) + 1, 0, {0, 0, 0}});
    }
    int outside = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::array<int, 3> was = SceneTarget::At(plain, x, y), now = SceneTarget::At(labelled, x, y);
            if (was == now)
                continue;
            bool inside = false;
            for (Box& box : boxes)
                if (x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1) {
                    inside = true;
                    ++box.changed;
                    if (now[0] + now[1] + now[2] > box.brightest[0] + box.brightest[1] + box.brightest[2])
                        box.brightest = now;
                }
            outside += !inside;
        }
    EXPECT_EQ(outside, 0);
    for (const Box& box : boxes) {
        EXPECT_GT(box.changed, 20) << box.x0 << " " << box.y0;
        EXPECT_GT(box.brightest[0], 200);
        EXPECT_GT(box.brightest[1], 200);
        EXPECT_LT(box.brightest[2], 80);
    }
    // The two labels stand apart: west on the left, east on the right.
    EXPECT_LT(boxes[0].x1, boxes[1].x0);
}

TEST_F(GlobeScene, SwitchingDummyBaseScenesFlipsEveryBaseView)
{
    CGeosphereCmdTerm console(nullptr, &globe);
    console.Execute("switch_dummy_base_scenes");   // no base view yet: nothing to flip
    globe.OnResume();
    CBase* base = globe.geoGameStruct.basesList.Get(0);
    ASSERT_NE(base->baseScene, nullptr);
    UScene* view = base->baseScene->GetScene();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->GetLayerMode());
    globe.SwitchDummyBaseScenes();
    EXPECT_TRUE(view->GetLayerMode());
    EXPECT_EQ(console.Execute("switch_dummy_base_scenes"), 0);
    EXPECT_FALSE(view->GetLayerMode());
    // The globe scene itself is not a base view.
    EXPECT_FALSE(globe.scene->GetScene()->GetLayerMode());
}

TEST_F(GlobeScene, TheStrategicAIsMarkersActOnTheGlobeScene)
{
    CMission& mission = AddMission(4, 1, true);
    // Without a scene nothing is placed.
    globe.PlaceCandidateMarker(4, 1);
    globe.ShowMissionMarker(mission);
    EXPECT_EQ(mission.marker, nullptr);

    globe.OnResume();
    mission.marker = nullptr;
    SceneNode* marks = Find("marks");
    ASSERT_NE(marks, nullptr);
    const size_t before = marks->GetChildren().size();

    // A candidate gets the marker of its origin at the point, with the start mark; an unknown point
    // gets none.
    globe.PlaceCandidateMarker(4, 2);
    ASSERT_EQ(marks->GetChildren().size(), before + 1);
    SceneNode* candidate = marks->GetChildren().back();
    EXPECT_EQ(FileOf(candidate), std::string(geoscene::GEO) + "mission_defencing.TXT");
    EXPECT_NE(StartMarkOf(candidate), nullptr);
    Matrix4 placed;
    globe.scene->PlacementMatrix(placed, 1.0f, -120, -70);
    EXPECT_TRUE(SameMatrix(placed, candidate->GetLocalMatrix()->m));
    globe.PlaceCandidateMarker(4, 99);
    globe.PlaceCandidateMarker(4, -1);
    EXPECT_EQ(marks->GetChildren().size(), before + 1);

    // A made mission's marker is shown; refreshed after its end, it goes.
    globe.ShowMissionMarker(mission);
    ASSERT_NE(mission.marker, nullptr);
    EXPECT_EQ(mission.marker->GetParent(), marks);
    globe.scene->PlacementMatrix(placed, 1.0f, -140, -70);
    EXPECT_TRUE(SameMatrix(placed, mission.markerPlacement));
    mission.shown = false;
    globe.RefreshMissionMarker(mission);
    EXPECT_EQ(mission.marker, nullptr);
    EXPECT_EQ(marks->GetChildren().size(), before + 1);
}

TEST_F(GlobeScene, InverseSelShowsTheAreasWithTheirNewOwners)
{
    // Area 0 the player's, area 2 the cultists', area 1 nobody's the player knows.
    game->strategicAI.player.controlledAreas = {0};
    game->strategicAI.SetAreaOwner(2, AREA_CULTISTS);
    globe.OnResume();
    SceneNode* overlay = globe.scene->GetAreaNode();
    ASSERT_EQ(overlay->GetChildren().size(), 3u);
    // With nothing selected or focused, a leaf is shown exactly for a controlled area (state 3).
    auto shownNow = [&] {
        std::vector<bool> shown;
        for (int a = 0; a < 3; ++a) {
            int kind = 0;
            float colour[4];
            const bool controlled = globe.AreaVisibility(a, kind, colour) == 3;
            shown.push_back(!overlay->GetChildren()[size_t(a)]->IsHidden());
            EXPECT_EQ(shown.back(), controlled) << a;
        }
        return shown;
    };
    const std::vector<bool> before = shownNow();

    CGeosphereCmdTerm console(nullptr, &globe);
    EXPECT_EQ(console.Execute("inverse_sel"), 0);
    // The starghosts took area 0, the cultists lost area 2; the leaves follow the new owners.
    EXPECT_EQ(globe.geoGameStruct.geoAreasList[0].areaeOwner, AREA_STARGHOSTS);
    EXPECT_NE(globe.geoGameStruct.geoAreasList[2].areaeOwner, AREA_CULTISTS);
    const std::vector<bool> after = shownNow();
    EXPECT_NE(before, after);
}

namespace {

using namespace globetest;

// A camera preset by name: played from its start when animated, else standing at its end; an unknown
// or empty name selects "EventDefault".
TEST_F(GlobeScene, CameraPresetsAreSelectedByName)
{
    geoscene::WriteFile("Cam/Research.cam",
                        "#!TXT#CAMERA#\r\nCAMERA \"Research\"\r\nEXPORT_VERSION 4\r\nPLAY_TIME 1000\r\nPOS 0 -500 0\r\nROTAXIS 1 0 0\r\nROTANGLE 1.5707964\r\n"
                        "FOV 0.9\r\nPERSPECTIVE TRUE\r\nCAMERA_ANIMATION\r\nCAMERA_ANIM_START 0\r\nCAMERA_ANIM_END 1\r\n"
                        "CAMERA_ANIM_COUNT 2\r\nCAMERA_SETTINGS 0\r\nPOS 0 -500 0\r\nROTAXIS 1 0 0\r\n"
                        "ROTANGLE 1.5707964\r\nCAMERA_SETTINGS_END\r\nCAMERA_SETTINGS 1\r\nPOS 0 -400 0\r\n"
                        "ROTAXIS 1 0 0\r\nROTANGLE 1.5707964\r\nCAMERA_SETTINGS_END\r\nEND_OF_CAMERA_ANIMATION\r\n"
                        "END_OF_CAMERA \"Research\"\r\n");
    SubCamera research;
    research.name = "Research";
    research.path = "Cam/Research.cam";
    globe.geoGameStruct.cameras.records.push_back(research);
    globe.SelectCameraPreset("Research", true);   // no scene yet: nothing
    EXPECT_TRUE(globe.IsCameraPresetDone());
    globe.OnResume();
    ASSERT_NE(globe.scene, nullptr);
    UScene* scene = globe.scene->GetScene();
    const int researchCamera = globe.geoGameStruct.cameras.GetAt(1).scene_camera_id;
    const int defaultCamera = globe.geoGameStruct.cameras.GetAt(0).scene_camera_id;
    ASSERT_GE(researchCamera, 0);

    globe.SelectCameraPreset("Research", true);
    EXPECT_EQ(scene->GetCurrentCameraIndex(), researchCamera);
    EXPECT_FALSE(globe.IsCameraPresetDone());
    globe.UpdateScene(1200);
    EXPECT_TRUE(globe.IsCameraPresetDone());

    globe.SelectCameraPreset("No such preset", true);
    EXPECT_EQ(scene->GetCurrentCameraIndex(), defaultCamera);
    globe.SelectCameraPreset("Research", false);
    EXPECT_EQ(scene->GetCurrentCameraIndex(), researchCamera);
    EXPECT_TRUE(globe.IsCameraPresetDone());   // at its end at once
    globe.SelectCameraPreset("", false);
    EXPECT_EQ(scene->GetCurrentCameraIndex(), defaultCamera);
}

// Camera commands are timed by the caller's clock: a turn started while the game is paused moves.
TEST_F(GlobeModel, CameraCommandsRunOnTheGivenClock)
{
    game->SetGameSpeed(0);
    globe.Command(16, 50000);
    GeosphereController& camera = globe.geosphereController;
    EXPECT_TRUE(camera.moving);
    EXPECT_EQ(camera.moveStart, 50000);
    const float from = camera.zrot;
    camera.Update(50400);
    EXPECT_NE(camera.zrot, from);
    globe.CommandReleased(16);
    EXPECT_FALSE(camera.held[GeosphereController::HELD_SPIN_MINUS]);
}

} // namespace
