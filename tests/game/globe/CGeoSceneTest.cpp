// The globe scene over our stand-in models in a real Mesa context: the nodes Init makes and where,
// the bump and track materials with their parameters, mission markers, base marks with their
// building marks, area highlights, walkway helpers, the video screen, the line meshes, and a picture
// in which the globe, the track lines and a mission marker appear where their points project.

#include "game/globe/geosphere/CGeoScene.h"

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuilding.h"
#include "game/globe/world/GeoGameStructItems.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/globe/geosphere/GeoTrackSegment.h"
#include "game/globe/geosphere/GeosphereController.h"
#include "game/globe/geosphere/LaputaController.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/globe/GeoSceneModels.h"
#include "tests/game/globe/MiniBases.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include "tests/game/globe/ScenePicture.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace minibases;

using scenepicture::ViewFrom;
using scenepicture::ProjectToPixel;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr const char* CAMERA_FILE = "Strategic/Cameras/globe.cam";

// Reference formula for points on the globe, with angles in degrees and z as the polar axis: (0,
// 0) at radius 100 gives (100, 0, 0), and (90, 0) gives (0, 100, 0). It works in double and
// narrows at the end, so the tests can compare the scene's matrices with it closely.
Vector3 OnSphere(double longitude, double latitude, double radius)
{
    const double lon = longitude * PI / 180, lat = latitude * PI / 180;
    return Vector3(float(radius * std::cos(lat) * std::cos(lon)), float(radius * std::cos(lat) * std::sin(lon)),
                   float(radius * std::sin(lat)));
}

// Gives null both before Init, when there is no scene, and when no node has the name, so tests can
// also use it to show that a node is gone.
SceneNode* Find(CGeoScene& scene, const char* name)
{
    return scene.GetScene() ? scene.GetScene()->FindNodeByName(name) : nullptr;
}

// The placeholder text matches no model path, so a null node makes a comparison fail with a
// readable message instead of crashing the test.
std::string FileOf(const SceneNode* node)
{
    return node ? node->GetFileName() : "<null>";
}

// Prepares everything CGeoScene::Init reads: effects, model files, a camera record and track
// segments. The scene object is created but not initialised, so a test can call it without a
// scene, change the controllers or replace files before it calls Init.
class GeoSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once and the test body does not run. TearDown still does, which
        // works because resetting an empty unique_ptr does nothing.
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        // The effects have to be loaded before Init, which picks materials by their effects and
        // gives the track material the track effect.
        ASSERT_EQ(geoscene::LoadEffects(world->materials.programs), 0);
        // Three areas are written, which is why the overlay has three leaves and area 3 is the
        // first index outside it.
        geoscene::WriteSceneModels(3);
        geoscene::WriteFile(CAMERA_FILE, geoscene::CAMERA);
        WriteShapes();

        SubCamera camera;
        camera.name = "EventDefault";
        camera.path = CAMERA_FILE;
        // This flag makes Init add the camera and select it. As the first one added it becomes
        // scene camera 0.
        camera.is_default_event = true;
        bases.store.cameras.records.push_back(camera);
        // The segments must be in the store before Init, which builds the track mesh from them.
        AddTracks();
        scene = std::make_unique<CGeoScene>();
    }
    void TearDown() override
    {
        // The scene goes first because it gives its material references back to the world, which
        // must still exist then.
        scene.reset();
        world.reset();
    }

    // The working track kind draws with a white-textured band; area borders with an open line.
    static void WriteShapes()
    {
        geoscene::WriteFile("Geo/band.txt",
                            "LIST_OF_2D_OBJECTS 1\r\nBOUNDING_BOX 0 0 100 100\r\nOBJECT \"Band\"\r\n"
                            "  TEXT_ID \"Band\" TYPE FILLED CLOSED NORMALS_SMOOTH TEXTURE \"white.tga\"\r\n"
                            "  BACKGROUND_COLOR 1 0 0\r\n"
                            "  VERTICES 4 -1 0 1 0 1 0.5 -1 0.5 END_OF_VERTICES\r\n"
                            "END_OF_OBJECT\r\nEND_OF_LIST_OF_2D_OBJECTS\r\n");
        geoscene::WriteFile("Strategic/Configs/Geosphere/Shapes.txt",
                            "SHAPE_INFO\r\nTRACK_WORKING \"Geo/band.txt\" 0\r\nEND_OF_SHAPE_INFO\r\n");
    }

    // Working tracks along the equator from longitude 0 to 40 and north from (20, 0) to (20, 30).
    void AddTracks()
    {
        CGeoPointsList& points = bases.store.geoPointsList;
        CGeoSegmentList& segments = bases.store.geoTracksSegmentsList;
        // AddUnique takes longitude, then latitude, and returns the point's index for use in the
        // segments.
        const int a = points.AddUnique(0, 0), b = points.AddUnique(20, 0), c = points.AddUnique(40, 0);
        const int d = points.AddUnique(20, 30);
        bool forward = false;
        // The segments get indices 0, 1 and 2 in this order; the rebuild test relies on index 2
        // being the northern one. The direction written to forward is not used here.
        segments.FindOrAddTrack(a, b, SEGMENT_LAND_TRACK, forward);
        segments.FindOrAddTrack(b, c, SEGMENT_LAND_TRACK, forward);
        segments.FindOrAddTrack(b, d, SEGMENT_LAND_TRACK, forward);
        // All three segments meet at point b, (20, 0), so each is registered with the others as a
        // neighbour.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                segments.AddNeighbours(i, j);
        // Only the working state has a shape in Shapes.txt, so without this report there would be
        // no track line to draw.
        for (int i = 0; i < 3; ++i)
            segments[size_t(i)].ReportState(1, LINE_TRACK_WORKING, 0, 0, true, true);
    }

    // Init reads the controllers' state at the time of the call, so a test that needs a turned
    // globe or a reset flying base must arrange that first.
    void Init() { scene->Init(controller, laputa, bases.store); }

    MaterialManager& Materials() { return world->materials.materials; }

    std::unique_ptr<SceneWorld> world;
    MiniBases bases;
    GeosphereController controller;
    LaputaController laputa;
    std::unique_ptr<CGeoScene> scene;
};

// Looks at the scene graph right after Init: names and parents, the accessors, the initial
// visibility and flags, the overlay leaves, the line meshes, the camera and the first globe
// matrix.
TEST_F(GeoSceneTest, InitMakesTheNodesUnderTheirParents)
{
    Init();
    // A null parent stands for the scene root.
    struct Expected { const char* name; const char* parent; };
    const Expected nodes[] = {
        {"laputa", nullptr},          {"laputa_ways", nullptr},      {"geosphere", "laputa"},
        {"geo_geom", "geosphere"},    {"geosphere_glow", "laputa"}, {"border_model", "geosphere"},
        {"terborder_model", "geosphere"}, {"track_model", "geosphere"}, {"laputa_vliv", "geosphere"},
        {"laputa_range_pos", "geosphere"}, {"marks", "geosphere"},  {"laputa_range", "geosphere"},
        {"laputaPanel", "laputa"},
    };
    for (const Expected& e : nodes) {
        SCOPED_TRACE(e.name);
        SceneNode* node = Find(*scene, e.name);
        ASSERT_NE(node, nullptr);
        SceneNode* parent = e.parent ? Find(*scene, e.parent) : scene->GetScene()->GetSceneRoot();
        EXPECT_EQ(node->GetParent(), parent);
    }
    EXPECT_EQ(scene->GetRoomNode(), Find(*scene, "laputa"));
    EXPECT_EQ(scene->GetGlobeNode(), Find(*scene, "geosphere"));
    EXPECT_EQ(scene->GetAreaNode(), Find(*scene, "geo_geom"));
    EXPECT_EQ(scene->GetPanelNode(), Find(*scene, "laputaPanel"));
    EXPECT_EQ(scene->GetRangeNode(), Find(*scene, "laputa_range"));
    // The order here is the slot numbering, from 0 for "laputa_vliv" to 6 for "geosphere_glow". A
    // slot added to CGeoScene needs its name here as well, since the loop runs to SLOT_COUNT.
    const char* slots[] = {"laputa_vliv", "marks", "laputa_range_pos", "border_model", "terborder_model",
                           "track_model", "geosphere_glow"};
    for (int i = 0; i < CGeoScene::SLOT_COUNT; ++i)
        EXPECT_EQ(scene->GetNode(i), Find(*scene, slots[i])) << i;
    // The indices just past both ends give null, so callers can test the result instead of the
    // range.
    EXPECT_EQ(scene->GetNode(7), nullptr);
    EXPECT_EQ(scene->GetNode(-1), nullptr);

    // The walkways are not drawn, the overlay waits hidden, the video nodes wait for a video.
    EXPECT_TRUE(scene->GetWalkwayNode()->IsDisabled());
    EXPECT_TRUE(scene->GetAreaNode()->IsHidden());
    EXPECT_EQ(scene->GetVideoScreen(), nullptr);
    EXPECT_EQ(scene->GetVideoFrame(), nullptr);
    EXPECT_EQ(scene->GetNode(CGeoScene::SLOT_MARKS)->GetType(), SceneNode::TYPE_NODE);
    // Markers are added later as children of this node, so it has to start empty.
    EXPECT_TRUE(scene->GetNode(CGeoScene::SLOT_MARKS)->GetChildren().empty());
    // Counts the leaves of the globe model itself; the overlay, line and mark nodes hung below it
    // later are not included.
    EXPECT_EQ(scene->GetGlobeLeafCount(), 5);
    EXPECT_FALSE(scene->GetGlobeNode()->HasFlag(SceneNode::FLAG_MARK_10000));
    EXPECT_FALSE(scene->GetRoomNode()->HasFlag(SceneNode::FLAG_OPAQUE));
    EXPECT_TRUE(scene->GetNode(CGeoScene::SLOT_GLOW)->HasFlag(SceneNode::FLAG_NO_DEPTH_TEST));
    // The overlay covers the globe's own surface. A polygon offset shifts its depth values, the
    // usual way to stop faces at nearly the same depth from flickering through each other.
    EXPECT_TRUE(scene->GetAreaNode()->HasFlag(SceneNode::FLAG_POLYGON_OFFSET));
    EXPECT_TRUE(scene->GetNode(CGeoScene::SLOT_TRACKS)->HasFlag(SceneNode::FLAG_OPAQUE));

    // One overlay leaf per area, in order, each with a material of its own.
    const std::vector<SceneNode*>& leaves = scene->GetAreaNode()->GetChildren();
    ASSERT_EQ(leaves.size(), 3u);
    std::vector<int> ids;
    for (SceneNode* leaf : leaves) {
        ASSERT_TRUE(leaf->IsModelLeaf());
        ids.push_back(static_cast<SceneModelLeaf*>(leaf)->GetMaterialId());
    }
    // Sorting brings equal ids together, and std::unique returns the end only if it dropped
    // nothing. With ids 4, 7, 7 it would stop one short and the check would fail. Shared ids would
    // make highlighting one area recolour another.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

    // The track lines are built; no border kind has a shape here.
    auto* tracks = static_cast<SceneDummyModelLeaf*>(scene->GetNode(CGeoScene::SLOT_TRACKS));
    // The cast above checks nothing at run time, so the node's kind is asserted before its mesh is
    // used.
    ASSERT_TRUE(tracks->IsMeshNode());
    ASSERT_NE(tracks->GetMesh(), nullptr);
    EXPECT_GT(tracks->GetMesh()->GetTriangleCount(), 0);
    // Having nothing to draw is shown by a null mesh, not by an empty one, so code that uses a
    // line leaf must allow for null.
    EXPECT_EQ(static_cast<SceneDummyModelLeaf*>(scene->GetNode(CGeoScene::SLOT_BORDERS))->GetMesh(), nullptr);

    // The default event camera was added and made current.
    EXPECT_EQ(bases.store.cameras.GetAt(0).scene_camera_id, 0);
    // The record in the store received the scene's index for the camera, and that same index is
    // now current.
    EXPECT_EQ(scene->GetScene()->GetCurrentCameraIndex(), 0);

    // The globe starts with the controller's matrix for the first camera's.
    Matrix4 camera, expected;
    scene->GetFirstCameraMatrix(camera);
    controller.GetGlobeMatrix(expected, camera);
    ASSERT_NE(scene->GetGlobeMatrix(), nullptr);
    // The matrix is computed a second time here, so the comparison allows a small rounding
    // difference.
    EXPECT_TRUE(scene->GetGlobeMatrix()->Equals(expected, 1e-5f));
}

// Follows the list of materials that take a light direction from its making in Init, through the
// setters, to the return of the references in DestroyScene. The material ids and the light
// parameter indices are parallel lists, and entry i of one belongs to entry i of the other.
TEST_F(GeoSceneTest, BumpMaterialsAreTheSingleBumpEffectOnesAndTheTrackMaterial)
{
    Init();
    ProgramManager& programs = world->materials.programs;
    const int bump = programs.GetEffectId("bump"), bumpBottom = programs.GetEffectId("bump_bot");
    const int track = programs.GetEffectId("track");
    ASSERT_GE(bump, 0);
    ASSERT_GE(track, 0);
    const std::vector<int>& list = scene->GetBumpMaterials();
    ASSERT_EQ(list.size(), 3u);   // "globe" (twice on the globe, once listed), "cap", and the track
    ASSERT_EQ(scene->GetLightDirIndices().size(), 3u);
    // The bump materials are listed by ascending id, and the track material is added after them.
    EXPECT_LT(list[0], list[1]);
    std::vector<std::string> names;
    for (size_t i = 0; i < 2; ++i) {
        const MaterialEntry* entry = Materials().FindEntry(list[i]);
        ASSERT_NE(entry, nullptr);
        names.push_back(entry->name);
        // Having exactly one effect is part of the selection rule, which is why effects[0] can be
        // used directly below.
        ASSERT_EQ(entry->effects.size(), 1u);
        EXPECT_TRUE(entry->effects[0].effectId == bump || entry->effects[0].effectId == bumpBottom);
        EXPECT_GE(scene->GetLightDirIndices()[i], 0);
    }
    // The ids depend on the order in which the materials were loaded, so the names are sorted
    // before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cap", "globe"}));   // "ring" has two effects

    // The track material carries the track effect, its time parameter, no light direction.
    EXPECT_EQ(list[2], scene->GetTrackMaterial());
    EXPECT_EQ(scene->GetTrackEffect(), track);
    EXPECT_TRUE(Materials().HasEffect(scene->GetTrackMaterial(), track, true));
    EXPECT_GE(scene->GetGeoTimeIndex(), 0);
    // The track material has no light parameter. Its place is filled with -1 so that both lists
    // keep the same length and order.
    EXPECT_EQ(scene->GetLightDirIndices()[2], -1);
    auto* tracks = static_cast<SceneDummyModelLeaf*>(scene->GetNode(CGeoScene::SLOT_TRACKS));
    EXPECT_EQ(tracks->GetMaterialId(), scene->GetTrackMaterial());

    // Light and time reach the parameters.
    scene->SetLightDirection(0.25f, -0.5f, 0.75f, 1.0f);
    // The last entry is left out because its index of -1 refers to no parameter.
    for (size_t i = 0; i < 2; ++i) {
        const MaterialEntry* entry = Materials().FindEntry(list[i]);
        const auto* data = static_cast<const float*>(
            Materials().GetEffectParameterData(list[i], entry->effects[0].effectId, scene->GetLightDirIndices()[i]));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::vector<float>(data, data + 4), (std::vector<float>{0.25f, -0.5f, 0.75f, 1.0f}));
    }
    // The time is an unsigned integer stored as a float. 123456 is below 2^24, so the conversion
    // is exact and the equality check below holds.
    scene->SetTrackTime(123456u);
    const auto* time = static_cast<const float*>(
        Materials().GetEffectParameterData(scene->GetTrackMaterial(), track, scene->GetGeoTimeIndex()));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(*time, 123456.0f);

    // Each listed material holds one reference of the scene; destroying the scene gives them back.
    std::vector<int> counts;
    for (int id : list)
        counts.push_back(world->materials.GetRefCount(id));
    // list is a reference to the scene's own vector, which DestroyScene empties. The ids are
    // copied first so that their counts can still be looked up.
    const std::vector<int> held = list;
    scene->DestroyScene();
    EXPECT_TRUE(scene->GetBumpMaterials().empty());
    EXPECT_TRUE(scene->GetLightDirIndices().empty());
    EXPECT_EQ(scene->GetGlobeMatrix(), nullptr);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_LT(world->materials.GetRefCount(held[i]), counts[i]) << i;
    // Init can run again on the same object.
    Init();
    // The lists are built anew and not appended to, so the count is 3 again and not 6.
    EXPECT_EQ(scene->GetBumpMaterials().size(), 3u);
    // The setter now works on the ids and indices from the second Init.
    scene->SetLightDirection(0, 0, 1, 1);
}

// Runs without Init, since the placement is plain arithmetic that needs no scene graph.
TEST_F(GeoSceneTest, PlacementPutsTheOriginOnTheGlobePointWithZOutward)
{
    struct Case { float lon, lat, scale; };
    // Covers the prime meridian, a negative longitude and latitude, a point near both the date
    // line and the pole, and scales above and below 1.
    const Case cases[] = {{0, 0, 1}, {20, 15, 1}, {-150, -40, 2}, {179, 89, 0.5f}, {90, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << " " << c.lat);
        Matrix4 m;
        scene->PlacementMatrix(m, c.scale, c.lon, c.lat);
        // The globe's radius is 100. Elements 12 to 14 hold the translation, which must be this
        // point whatever the scale is.
        const Vector3 expected = OnSphere(c.lon, c.lat, 100);
        EXPECT_NEAR(m[12], expected.x, 1e-3);
        EXPECT_NEAR(m[13], expected.y, 1e-3);
        EXPECT_NEAR(m[14], expected.z, 1e-3);
        Vector3 up(0, 0, 1);
        // RotateVector leaves out the translation, so z becomes the outward direction times the
        // scale. For (-150, -40) at scale 2, expected.x is about -66.34 and up.x about -1.327.
        m.RotateVector(up);
        EXPECT_NEAR(up.x, c.scale * expected.x / 100, 1e-4);
        EXPECT_NEAR(up.y, c.scale * expected.y / 100, 1e-4);
        EXPECT_NEAR(up.z, c.scale * expected.z / 100, 1e-4);
    }
}

// Creates one marker per mission type, checks its model, parent and position, and deletes it
// before the next type. Types without a model still get a node, so callers receive a valid pointer
// for any of these numbers.
TEST_F(GeoSceneTest, MissionMarkersTakeTheirTypesModelAndAStartChild)
{
    Init();
    const std::string geo = geoscene::GEO;
    struct Case { int type; const char* model; };
    // The model does not follow ranges of numbers: 21 has its own model, 22 has none and 23 shares
    // the help model again. The last two rows are outside the known types.
    const Case cases[] = {
        {0, "mission_help.TXT"}, {3, "mission_help.TXT"}, {11, "mission_help.TXT"}, {23, "mission_help.TXT"},
        {27, "mission_help.TXT"}, {4, "mission_defencing.TXT"}, {9, "mission_defencing.TXT"},
        {10, "mission_iniciated.TXT"}, {12, "mission_iniciated.TXT"}, {20, "mission_iniciated.TXT"},
        {21, "scout_teritory.TXT"}, {22, nullptr}, {24, nullptr}, {-1, nullptr}, {99, nullptr},
    };
    SceneNode* marks = scene->GetNode(CGeoScene::SLOT_MARKS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Matrix4 matrix;
        SceneNode* node = scene->MissionMarker(30, -10, matrix, c.type);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParent(), marks);
        EXPECT_FALSE(node->IsHidden());
        // The markers share this one name, so a search by name cannot tell them apart; callers
        // must keep the returned pointer.
        EXPECT_STREQ(node->GetName(), "test_base");
        if (c.model) {
            EXPECT_EQ(FileOf(node), geo + c.model);
            EXPECT_EQ(node->GetType(), SceneNode::TYPE_MODEL_NODE);
        } else {
            EXPECT_EQ(node->GetType(), SceneNode::TYPE_NODE);   // no model: an empty node
        }
        SceneNode* start = nullptr;
        // The start mark is recognised by its model file among the marker's children.
        for (SceneNode* child : node->GetChildren())
            if (FileOf(child) == geo + "mission-start.TXT")
                start = child;
        ASSERT_NE(start, nullptr);
        // With an identity matrix the start mark sits exactly on its parent and follows the
        // marker's position and scale.
        EXPECT_TRUE(*start->GetLocalMatrix() == MATRIX4_IDENTITY);
        Matrix4 placed;
        scene->PlacementMatrix(placed, 1.0f, 30, -10);
        // Exact equality is fine here, because both matrices come from the same calculation with
        // the same input.
        EXPECT_TRUE(matrix == placed);
        EXPECT_TRUE(*node->GetLocalMatrix() == placed);
        scene->DeleteNode(node);
    }
    // Shows that each DeleteNode also took the marker out of its parent's child list.
    EXPECT_TRUE(marks->GetChildren().empty());
}

// ShowOrRemoveMissionMarker takes the current node and the wanted state and returns the node to
// keep. The four combinations are: create, leave alone, delete and do nothing. A caller must store
// the result, since the old pointer is invalid after a removal.
TEST_F(GeoSceneTest, AMarkerIsShownRemovedAndScaledByTheZoom)
{
    Init();
    Matrix4 matrix;
    SceneNode* node = scene->ShowOrRemoveMissionMarker(nullptr, 10, 20, matrix, 5, true);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(scene->ShowOrRemoveMissionMarker(node, 10, 20, matrix, 5, true), node);
    // Asking again for a marker that is already shown must not add a second one.
    EXPECT_EQ(scene->GetNode(CGeoScene::SLOT_MARKS)->GetChildren().size(), 1u);

    // Markers shrink as the camera zooms in.
    for (float zoom : {0.0f, 0.5f, 1.0f}) {
        scene->SetMarkerMatrix(node, zoom, matrix);
        Vector3 x(1, 0, 0);
        // Turning a unit vector gives the scale as its length: (1 - 0 + 0.75) * 1.2 = 2.1 at zoom
        // 0, then 1.5 at zoom 0.5 and 0.9 at zoom 1.
        node->GetLocalMatrix()->RotateVector(x);
        EXPECT_NEAR(std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z), (1 - zoom + 0.75) * 1.2, 1e-5) << zoom;
        // The scale must leave the translation alone, or markers would drift off their globe
        // points while zooming.
        EXPECT_NEAR((*node->GetLocalMatrix())[12], matrix[12], 1e-4);
    }
    // A null node is accepted, so a caller need not check whether the marker exists.
    scene->SetMarkerMatrix(nullptr, 0, matrix);

    EXPECT_EQ(scene->ShowOrRemoveMissionMarker(node, 10, 20, matrix, 5, false), nullptr);
    EXPECT_TRUE(scene->GetNode(CGeoScene::SLOT_MARKS)->GetChildren().empty());
    EXPECT_EQ(scene->ShowOrRemoveMissionMarker(nullptr, 10, 20, matrix, 5, false), nullptr);

    // A generic marker waits hidden.
    SceneNode* generic = scene->GenericMarker("Strategic/Models/Geosphere/scout_teritory.TXT", -30, 5, matrix);
    ASSERT_NE(generic, nullptr);
    // Unlike a mission marker, which is visible at once, this one appears when ShowNode is called.
    EXPECT_TRUE(generic->IsHidden());
    scene->ShowNode(generic, true);
    EXPECT_FALSE(generic->IsHidden());
    scene->ShowNode(generic, false);
    EXPECT_TRUE(generic->IsHidden());
}

// The marks a base's slots get, helper by helper ("" for none).
std::vector<std::string> BuildingMarks(SceneNode* mark)
{
    // One entry for each of the helpers "slot01" to "slot06".
    std::vector<std::string> out(6);
    auto* model = static_cast<SceneModelNode*>(mark);
    for (SceneNode* child : mark->GetChildren()) {
        // The mark can have other children; the ones that stand for buildings carry this name.
        if (std::string(child->GetName()) != "building")
            continue;
        for (int k = 0; k < 6; ++k)
            if (child->GetHelperIndex() == model->FindHelperIndex(("slot0" + std::to_string(k + 1)).c_str())) {
                // Cuts the path down to the file name:
                // "Strategic/Models/Geosphere/buildings/Lab.txt" becomes "Lab.txt". Without a
                // slash, npos + 1 wraps to 0 and the whole name is kept.
                const std::string file = FileOf(child);
                out[size_t(k)] = file.substr(file.rfind('/') + 1);
            }
    }
    return out;
}

// The number of marked places is the slot count, plus one for a port, plus one for the terminal,
// and it selects the mark model. The building marks then hang on that model's helpers: slots
// first, port next, terminal last.
TEST_F(GeoSceneTest, BaseMarksFollowTheSlotCountAndPlaceTheBuildings)
{
    Init();
    CBase& coast = bases.AddBase(0);
    CBase& inland = bases.AddBase(2);
    ASSERT_EQ(coast.GetSlotCount(), 3);
    ASSERT_TRUE(coast.port);
    // Three slots and a port: five marked places with the terminal; one slot and no port: two.
    EXPECT_STREQ(CGeoScene::BaseMarkModel(coast), "Strategic/Models/Geosphere/base-s5.TXT");
    // One slot and the terminal make two places, and no mark model exists for that size.
    EXPECT_EQ(CGeoScene::BaseMarkModel(inland), nullptr);
    // Moving the port out leaves the base's pointer null, so three slots and the terminal give
    // four places.
    std::unique_ptr<CBuilding> port = std::move(coast.port);
    EXPECT_STREQ(CGeoScene::BaseMarkModel(coast), "Strategic/Models/Geosphere/base-s4.TXT");
    coast.buildingSlots.push_back(std::make_unique<CBuilding>());
    coast.buildingSlots.push_back(std::make_unique<CBuilding>());
    // Five slots and the terminal, still without the port, make six places.
    EXPECT_STREQ(CGeoScene::BaseMarkModel(coast), "Strategic/Models/Geosphere/base-s6.TXT");
    // Drops the two extra slots, and the next line puts the port back, so the rest of the test has
    // the five-place base again.
    coast.buildingSlots.resize(3);
    coast.port = std::move(port);

    bases.Type(LABORATORY).geomodel = "Strategic/Models/Geosphere/buildings/Lab.txt";
    bases.Type(LIBRARY).geomodel = "Strategic/Models/Geosphere/buildings/Library.txt";
    // The base must be operational for its terminal to appear among the building marks.
    coast.SetState(BASE_OPERATIONAL, false);
    // The last argument says whether the building is finished. Slot 0 is still under construction
    // and shows the construction model, while slot 2 shows its own.
    bases.Build(coast, 0, LABORATORY, false);
    bases.Build(coast, 2, LIBRARY, true);
    coast.CompletePort();
    ASSERT_EQ(coast.GetSlot(1)->state, BUILDING_EMPTY);
    ASSERT_TRUE(coast.portReady);

    Matrix4 matrix;
    SceneNode* mark = scene->BaseMark(bases.store, coast, 12, 34, matrix);
    ASSERT_NE(mark, nullptr);
    // A new base mark is hidden until the caller shows it, like the generic marker.
    EXPECT_TRUE(mark->IsHidden());
    EXPECT_EQ(FileOf(mark), "Strategic/Models/Geosphere/base-s5.TXT");
    EXPECT_EQ(mark->GetParent(), scene->GetNode(CGeoScene::SLOT_MARKS));
    // The empty slot leaves its helper empty; the port goes to helper number 3 (the fourth), the
    // terminal of the operational base to the next one.
    EXPECT_EQ(BuildingMarks(mark),
              (std::vector<std::string>{"_InContruction.txt", "", "Library.txt", "Port.txt", "Terminal.txt", ""}));

    // The refresh replaces the building marks only.
    bases.store.basesList.Get(0)->CompleteBuilding(0);
    // The same node comes back, so pointers held by the caller stay valid across a refresh.
    EXPECT_EQ(scene->RefreshBaseMark(mark, bases.store, coast, 12, 34, matrix), mark);
    EXPECT_EQ(BuildingMarks(mark),
              (std::vector<std::string>{"Lab.txt", "", "Library.txt", "Port.txt", "Terminal.txt", ""}));
    // Lab, Library, Port and Terminal make four. BuildingMarks keeps one file per helper and would
    // not notice leftovers, so the children are counted as well.
    int buildings = 0;
    for (SceneNode* child : mark->GetChildren())
        buildings += std::string(child->GetName()) == "building";
    EXPECT_EQ(buildings, 4);

    // Without a node the refresh makes the mark; a base without a mark model gets an empty node.
    SceneNode* inlandMark = scene->RefreshBaseMark(nullptr, bases.store, inland, 0, 0, matrix);
    ASSERT_NE(inlandMark, nullptr);
    // A plain node has no helpers to hang buildings on, hence no children.
    EXPECT_EQ(inlandMark->GetType(), SceneNode::TYPE_NODE);
    EXPECT_TRUE(inlandMark->GetChildren().empty());
}

// Runs a series of highlight calls on area 1 and checks three separate results: whether the leaf
// is visible, whether the whole overlay is visible, and which colour the leaf's material has.
TEST_F(GeoSceneTest, AreaHighlightShowsAndColoursTheAreasLeaf)
{
    Init();
    SceneNode* overlay = scene->GetAreaNode();
    // The area number is the leaf's position among the overlay's children, so that order must not
    // change.
    auto leaf = [&](int area) { return static_cast<SceneModelLeaf*>(overlay->GetChildren()[size_t(area)]); };
    auto colour = [&](int area) {
        std::array<float, 4> c{};
        Materials().GetColour(leaf(area)->GetMaterialId(), c.data());
        return c;
    };
    // A negative alpha in a row means that the colour must stay as it was before the call.
    struct Case { bool selected, focused, emphasised; int mode; bool leafShown, overlayShown; float alpha; };
    // The rows share one scene and build on each other: the overlay stays hidden until the first
    // mode 3 row, and is already visible when the mode 0 row runs.
    const Case cases[] = {
        {false, false, false, 1, false, false, 0.1f},   // neither: hidden
        {true, false, false, 1, true, false, 0.5f},     // selected: shown, the overlay still hidden
        {false, true, false, 2, true, false, 0.3f},     // focused
        {true, true, false, 2, true, false, 0.5f},      // selected counts before focused
        {false, false, false, 3, true, true, 0.35f},    // mode 3 shows both
        {false, true, true, 3, true, true, 0.9f},
        {true, false, false, 0, false, true, -1},       // mode 0 hides the leaf, colour kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.selected << c.focused << c.emphasised);
        // Taken before the call, for the row that must not change the colour.
        const std::array<float, 4> before = colour(1);
        // The call passes alpha 0.1, which survives only in the first row. Selection, focus, mode
        // 3 and emphasis replace it with fixed values such as 0.5 for selected, while red, green
        // and blue go through unchanged.
        scene->HighlightArea(1, c.selected, c.focused, c.emphasised, c.mode, 0.25f, 0.5f, 0.75f, 0.1f);
        EXPECT_EQ(!leaf(1)->IsHidden(), c.leafShown);
        EXPECT_EQ(!overlay->IsHidden(), c.overlayShown);
        const std::array<float, 4> after = colour(1);
        if (c.alpha < 0) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_FLOAT_EQ(after[0], 0.25f);
            EXPECT_FLOAT_EQ(after[1], 0.5f);
            EXPECT_FLOAT_EQ(after[2], 0.75f);
            EXPECT_NEAR(after[3], c.alpha, 1e-6);
            // The colour shows through the "defaultColor" effect, so the material must carry it as
            // well as the colour values.
            EXPECT_TRUE(Materials().HasEffectByName(leaf(1)->GetMaterialId(), "defaultColor", false));
        }
    }
    // The other leaves keep their own materials; unknown modes and areas do nothing.
    EXPECT_NE(leaf(0)->GetMaterialId(), leaf(1)->GetMaterialId());
    const int before = leaf(2)->GetMaterialId();
    // Mode 7 is not a known mode; even with selected set, the leaf must keep its material.
    scene->HighlightArea(2, true, false, false, 7, 1, 1, 1, 1);
    EXPECT_EQ(leaf(2)->GetMaterialId(), before);
    // Areas 0 to 2 exist, so 3 is one past the end. These two calls have to return without
    // touching a leaf.
    scene->HighlightArea(3, true, false, false, 3, 1, 1, 1, 1);
    scene->HighlightArea(-1, true, false, false, 3, 1, 1, 1, 1);
}

// A helper gives a position and a heading through two output arrays, and the return value says
// whether they were filled.
TEST_F(GeoSceneTest, WalkwayHelpersGivePositionAndHeading)
{
    // The value 7 differs from the results expected below, so an array that was not written would
    // be noticed.
    float position[3] = {7, 7, 7}, direction[3] = {7, 7, 7};
    EXPECT_FALSE(scene->GetWalkwayHelper("way01", position, direction));   // no scene yet
    Init();
    ASSERT_TRUE(scene->GetWalkwayHelper("way01", position, direction));
    EXPECT_NEAR(position[0], 10, 1e-4);
    EXPECT_NEAR(position[1], 20, 1e-4);
    EXPECT_NEAR(position[2], 30, 1e-4);
    // The heading is the helper's x axis: (1, 0, 0) turned a quarter about z gives (0, 1, 0).
    EXPECT_NEAR(direction[0], 0, 1e-4);   // turned a quarter about z
    EXPECT_NEAR(direction[1], 1, 1e-4);
    EXPECT_NEAR(direction[2], 0, 1e-4);
    // Copied so that the failed lookup below can be shown to leave the position untouched.
    const float kept[3] = {position[0], position[1], position[2]};
    EXPECT_FALSE(scene->GetWalkwayHelper("way09", position, direction));
    EXPECT_EQ(std::vector<float>(position, position + 3), std::vector<float>(kept, kept + 3));

    // A reload makes the node again, still not drawn.
    SceneNode* old = scene->GetWalkwayNode();
    (void)old;
    scene->ReloadWalkways();
    ASSERT_NE(scene->GetWalkwayNode(), nullptr);
    EXPECT_TRUE(scene->GetWalkwayNode()->IsDisabled());
    EXPECT_EQ(scene->GetWalkwayNode()->GetParent(), scene->GetScene()->GetSceneRoot());
    // Counts nodes by name under the root; a reload that forgot to remove the previous node would
    // give 2.
    int count = 0;
    for (SceneNode* child : scene->GetScene()->GetSceneRoot()->GetChildren())
        count += std::string(child->GetName()) == "laputa_ways";
    EXPECT_EQ(count, 1);
    // Helpers are found again through the new node, so nothing may hold on to the one from before
    // the reload.
    EXPECT_TRUE(scene->GetWalkwayHelper("way02", position, direction));
}

// Checks which node each per-frame setter writes to, and that the matrices Init sets come from the
// flying base.
TEST_F(GeoSceneTest, FrameMatricesReachTheirNodes)
{
    // The last four values are the translation, here (5, 6, 7).
    const Matrix4 m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    scene->SetGlobeMatrix(m);   // no scene: nothing happens
    EXPECT_EQ(scene->GetGlobeMatrix(), nullptr);
    // The reset comes before Init, because Init copies the position and target matrices into the
    // nodes.
    laputa.ResetToStart();
    Init();
    // The flying base's marks start at its position and target.
    Matrix4 position, target;
    laputa.GetPositionMatrix(position);
    laputa.GetTargetMatrix(target);
    EXPECT_TRUE(*scene->GetNode(CGeoScene::SLOT_VLIV)->GetLocalMatrix() == position);
    EXPECT_TRUE(*scene->GetNode(CGeoScene::SLOT_RANGE_POS)->GetLocalMatrix() == target);
    EXPECT_TRUE(*scene->GetRangeNode()->GetLocalMatrix() == target);

    // Four different matrices, so a setter that wrote to the wrong node would be noticed.
    const Matrix4 a(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1), b(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 9, 8, 7, 1);
    const Matrix4 c(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1), d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -4, 0, 4, 1);
    scene->SetGlobeMatrix(a);
    scene->SetGlowMatrix(b);
    scene->SetLaputaMatrices(c);
    scene->SetTargetMatrix(d);
    EXPECT_TRUE(*scene->GetGlobeMatrix() == a);
    EXPECT_TRUE(*scene->GetNode(CGeoScene::SLOT_GLOW)->GetLocalMatrix() == b);
    // One call moves two nodes: the range node and the "laputa_vliv" node both get c. The range
    // node started at the target but no longer follows it, as SetTargetMatrix changes the range
    // position node alone.
    EXPECT_TRUE(*scene->GetRangeNode()->GetLocalMatrix() == c);
    EXPECT_TRUE(*scene->GetNode(CGeoScene::SLOT_VLIV)->GetLocalMatrix() == c);
    EXPECT_TRUE(*scene->GetNode(CGeoScene::SLOT_RANGE_POS)->GetLocalMatrix() == d);
    scene->ApplyCameraTransform();
}

// SelectCamera takes the index, the direction and whether to animate. Animation starts at the
// beginning when going forwards and at the end when going backwards.
TEST_F(GeoSceneTest, CamerasAreAddedAndSelectedAtEitherEndOfTheirAnimation)
{
    // Without a scene there is no list to add to, and -1 cannot be mistaken for a camera index.
    EXPECT_EQ(scene->AddCamera("flyby.cam"), -1);   // no scene yet
    Init();
    const int flyby = scene->AddCamera("flyby.cam");   // the scene tests' animated camera, 2 s long
    // Index 0 already belongs to the default event camera that Init added.
    ASSERT_EQ(flyby, 1);
    SceneCamera* camera = scene->GetScene()->GetCamera(flyby);
    ASSERT_NE(camera, nullptr);

    // Without animation the camera only becomes current.
    const Matrix4 own = MATRIX4_IDENTITY;
    // A view matrix set by hand shows whether selecting clears it. A plain selection keeps it, and
    // an animated one removes it so that the animation can decide the view.
    camera->SetViewMatrix(&own);
    scene->SelectCamera(flyby, false, false);
    EXPECT_EQ(scene->GetScene()->GetCurrentCameraIndex(), flyby);
    EXPECT_NE(camera->GetViewMatrix(), nullptr);
    EXPECT_FALSE(camera->IsPlaying());

    scene->SelectCamera(flyby, false, true);
    EXPECT_EQ(camera->GetViewMatrix(), nullptr);
    EXPECT_FALSE(camera->IsForward());
    EXPECT_TRUE(camera->IsPlaying());
    // Playing backwards starts at the full play time, which is frame position 1; forwards starts
    // at tick 0 and position 0.
    EXPECT_EQ(camera->GetCurrentTick(), camera->GetPlayTime());
    EXPECT_FLOAT_EQ(camera->GetCurrentFrame(), 1.0f);

    scene->SelectCamera(flyby, true, true);
    EXPECT_TRUE(camera->IsForward());
    EXPECT_TRUE(camera->IsPlaying());
    EXPECT_EQ(camera->GetCurrentTick(), 0);
    EXPECT_FLOAT_EQ(camera->GetCurrentFrame(), 0.0f);

    // An index outside the list changes nothing; the first camera's matrix stays the globe's camera.
    scene->SelectCamera(7, true, true);
    EXPECT_EQ(scene->GetScene()->GetCurrentCameraIndex(), flyby);
    Matrix4 first;
    // Camera 1 is current at this point, yet the matrix comes from camera 0.
    scene->GetFirstCameraMatrix(first);
    ASSERT_NE(scene->GetScene()->GetCamera(0)->GetViewMatrix(), nullptr);
    EXPECT_TRUE(first == *scene->GetScene()->GetCamera(0)->GetViewMatrix());
}

// ShowVideo makes two nodes: a frame under the root and a screen fixed to one of the frame's
// helpers. Both exist until RemoveVideo or until the next video takes their place.
TEST_F(GeoSceneTest, VideoScreenHangsAtTheFramesHelper)
{
    Init();
    scene->ShowVideo("Strategic/Models/Geosphere/mission_help.TXT");
    SceneNode* frame = scene->GetVideoFrame();
    SceneNode* screen = scene->GetVideoScreen();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(frame->GetName(), "videoFrame");
    EXPECT_EQ(frame->GetParent(), scene->GetScene()->GetSceneRoot());
    EXPECT_STREQ(screen->GetName(), "videoScreen");
    EXPECT_EQ(screen->GetParent(), frame);
    // The index is looked up in the frame's own model, since helper numbers differ between models.
    EXPECT_EQ(screen->GetHelperIndex(), static_cast<SceneModelNode*>(frame)->FindHelperIndex("ScreenHelper"));
    EXPECT_FALSE(scene->IsVideoPlaying());   // our stand-in has no texture animation
    // With nothing to animate the call simply has to return.
    scene->PlayVideo();

    // A second video replaces the first.
    scene->ShowVideo("Strategic/Models/Geosphere/mission_iniciated.TXT");
    // The frame is a child of the root, so a frame left over from the first video would be counted
    // here as a second one.
    int frames = 0;
    for (SceneNode* child : scene->GetScene()->GetSceneRoot()->GetChildren())
        frames += std::string(child->GetName()) == "videoFrame";
    EXPECT_EQ(frames, 1);
    scene->RemoveVideo();
    EXPECT_EQ(scene->GetVideoFrame(), nullptr);
    EXPECT_EQ(scene->GetVideoScreen(), nullptr);
    // The search shows that the node left the scene and that more than the stored pointer was
    // cleared.
    EXPECT_EQ(Find(*scene, "videoFrame"), nullptr);
    EXPECT_FALSE(scene->IsEmitterPlaying());
}

// The upgrade replaces the models of the range node and the "laputa_vliv" node. Repeating it must
// leave the upgraded model in place.
TEST_F(GeoSceneTest, UpgradedLaputaSwapsItsTwoModels)
{
    Init();
    scene->UpgradeLaputa();
    EXPECT_EQ(FileOf(scene->GetRangeNode()), "Strategic/Models/Geosphere/laputa14.TXT");
    EXPECT_EQ(FileOf(scene->GetNode(CGeoScene::SLOT_VLIV)), "Strategic/Models/Geosphere/laputaVliv-14.TXT");
    scene->UpgradeLaputa();
    EXPECT_EQ(FileOf(scene->GetRangeNode()), "Strategic/Models/Geosphere/laputa14.TXT");
}

// RebuildTracks works from the dirty flags of the segments. It reuses the leaf's mesh while there
// is something to draw and detaches it when nothing is left.
TEST_F(GeoSceneTest, TrackRebuildKeepsTheLeafAndFollowsTheSegments)
{
    Init();
    auto* tracks = static_cast<SceneDummyModelLeaf*>(scene->GetNode(CGeoScene::SLOT_TRACKS));
    MeshBase* mesh = tracks->GetMesh();
    ASSERT_NE(mesh, nullptr);
    // The reference count is recorded because a rebuild that took a reference without giving one
    // back would leak the mesh, and the picture would not show it.
    const int references = mesh->GetRefCount();
    const int triangles = mesh->GetTriangleCount();
    scene->RebuildTracks(bases.store);   // nothing dirty
    EXPECT_EQ(tracks->GetMesh(), mesh);
    EXPECT_EQ(mesh->GetRefCount(), references);

    // The northern track stops being drawn: fewer triangles in the same mesh.
    bases.store.geoTracksSegmentsList[2].segmentState = LINE_TRACK_NOT_BUILT;
    // A changed state alone is not enough: the rebuild looks at this flag, as the call without
    // dirty segments above shows.
    bases.store.geoTracksSegmentsList[2].dirty = true;
    scene->RebuildTracks(bases.store);
    ASSERT_EQ(tracks->GetMesh(), mesh);
    // The pointer is the same as before, so the mesh's content was replaced in place.
    EXPECT_LT(mesh->GetTriangleCount(), triangles);
    EXPECT_EQ(mesh->GetRefCount(), references);

    // Nothing left to draw: the leaf lets its mesh go.
    for (GeoTrackSegment& segment : bases.store.geoTracksSegmentsList) {
        segment.segmentState = LINE_TRACK_NOT_BUILT;
        segment.dirty = true;
    }
    scene->RebuildTracks(bases.store);
    // From here on the test no longer uses its mesh pointer, since the leaf has given the mesh up.
    EXPECT_EQ(tracks->GetMesh(), nullptr);
    // No border kind has a shape, so this call has nothing to build and must simply return.
    scene->RebuildBorders(bases.store);
}

// Replaces three model files with empty or unreadable text and checks that Init still makes the
// nodes, so that later calls find something to work on.
TEST_F(GeoSceneTest, MissingModelsAreReportedAndTheSceneStillBuilds)
{
    // Overwrites what SetUp wrote; this has to happen before Init reads the files.
    geoscene::WriteFile("Strategic/Models/Geosphere/GeosphereModel.txt", "");
    geoscene::WriteFile("Strategic/Models/Geosphere/Areas.txt", "not a model");
    geoscene::WriteFile("Strategic/Models/Laputa/ways.txt", "");
    Init();
    ASSERT_NE(scene->GetGlobeNode(), nullptr);
    // The globe falls back to a plain node, which can still carry the children that Init hangs
    // below it.
    EXPECT_EQ(scene->GetGlobeNode()->GetType(), SceneNode::TYPE_NODE);
    EXPECT_EQ(scene->GetGlobeLeafCount(), 0);   // counted before the overlay, lines and marks come
    ASSERT_NE(scene->GetAreaNode(), nullptr);
    EXPECT_TRUE(scene->GetAreaNode()->GetChildren().empty());
    float position[3], direction[3];
    EXPECT_FALSE(scene->GetWalkwayHelper("way01", position, direction));
    // The overlay has no leaves now, so even area 0 is out of range and the call must do nothing.
    scene->HighlightArea(0, true, true, true, 3, 1, 1, 1, 1);
    Matrix4 matrix;
    EXPECT_NE(scene->MissionMarker(0, 0, matrix, 1), nullptr);
}

// Writes the picture as a binary PPM when GEO_SCENE_PICTURE names a file (for looking at it).
void DumpPicture(const std::vector<uint8_t>& pixels)
{
    // Without the variable nothing is written, so normal test runs leave no file behind.
    const char* path = std::getenv("GEO_SCENE_PICTURE");
    if (!path)
        return;
    if (FILE* file = std::fopen(path, "wb")) {
        std::fprintf(file, "P6\n%d %d\n255\n", SceneTarget::SIZE, SceneTarget::SIZE);
        // Rows read from OpenGL start at the bottom, while a PPM starts at the top, so they are
        // written in reverse.
        for (int y = SceneTarget::SIZE - 1; y >= 0; --y)
            for (int x = 0; x < SceneTarget::SIZE; ++x)
                std::fwrite(&pixels[(size_t(y) * SceneTarget::SIZE + size_t(x)) * 4], 1, 3, file);
        std::fclose(file);
    }
}

// Renders one full frame and looks for colours at computed pixels. The expected places come from
// the test's own projection of globe points, so an error in the globe, marker or track matrices
// shows up as a missing colour.
TEST_F(GeoSceneTest, PictureShowsGlobeTracksAndTheMarkerWhereItsPointProjects)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    // The globe turned so that (20, 15) faces a camera off every axis.
    const Matrix4 view = ViewFrom(250, -500, 180);
    // Lies on the ray from the globe's centre through (20, 15), well outside the radius of 100;
    // only its direction matters for the turn.
    const Vector3 far = OnSphere(20, 15, 900);
    controller.LookAt(far.x, far.y, far.z, 0, 0, 0, 0, 100);
    // The controller is turned before the globe matrix is asked for below, so both the scene and
    // the expected pixels use the turned globe.
    controller.Update(800);
    Init();
    SceneCamera* camera = scene->GetScene()->GetCamera(0);
    ASSERT_NE(camera, nullptr);
    // Replaces the view from the camera file, so that the scene and ProjectToPixel use the same
    // one.
    camera->SetViewMatrix(&view);
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    // What the globe model does every frame: the globe matrix for the camera, the markers' scale.
    Matrix4 globe;
    controller.GetGlobeMatrix(globe, view);
    scene->SetGlobeMatrix(globe);
    Matrix4 placed;
    SceneNode* marker = scene->MissionMarker(30, 20, placed, 0);
    ASSERT_NE(marker, nullptr);
    // Applies the zoom-dependent scale to the placement that MissionMarker returned; the marker's
    // position stays the same.
    scene->SetMarkerMatrix(marker, controller.zoomFactor, placed);
    scene->SetLightDirection(0, 0, 1, 1);

    target.Clear();
    // Init, the matrices and the light must all be set by now, since the frame is drawn from them
    // once.
    scene->GetScene()->RenderScene();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = target.Read();
    DumpPicture(pixels);

    // Takes a point in the globe's own coordinates through the globe matrix into the world, the
    // same way the marker and line nodes are placed as its children.
    auto worldOf = [&](double lon, double lat, double radius) {
        Vector3 p = OnSphere(lon, lat, radius);
        Vector3 out;
        globe.TransformPoint(p, out);
        return out;
    };
    // Accepts a match anywhere in the 5 by 5 block around the pixel, because rounding and thin
    // lines can shift a colour slightly. The bounds are tested before the pixel is read.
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
    // The lower limit on red keeps the black background from counting as grey.
    auto greyish = [](std::array<int, 3> c) { return c[0] > 20 && std::abs(c[0] - c[1]) < 8 && std::abs(c[1] - c[2]) < 8; };
    auto greenish = [](std::array<int, 3> c) { return c[1] > 100 && c[0] < 60 && c[2] < 60; };
    auto yellowish = [](std::array<int, 3> c) { return c[0] > 100 && c[1] > 100 && c[2] < 60; };
    auto reddish = [](std::array<int, 3> c) { return c[0] > 100 && c[1] < 60 && c[2] < 60; };
    // Read from the camera itself, so the projection in the test matches the rendered one.
    const float fov = camera->GetFov();

    // The globe fills the middle; the corner is background.
    EXPECT_TRUE(greyish(SceneTarget::At(pixels, 80, 128))) << SceneTarget::At(pixels, 80, 128)[0];
    EXPECT_EQ(SceneTarget::At(pixels, 2, 2), (std::array<int, 3>{0, 0, 0}));
    // The marker where (30, 20) projects, its start mark on top at the centre.
    const std::array<int, 2> markerAt = ProjectToPixel(view, fov, worldOf(30, 20, 101));
    EXPECT_TRUE(near(markerAt, yellowish)) << markerAt[0] << " " << markerAt[1];
    // Four pixels to one side the start mark has ended and the marker's own green must show. One
    // side is enough, as the marker is seen at an angle.
    EXPECT_TRUE(near({markerAt[0] + 4, markerAt[1]}, greenish) || near({markerAt[0] - 4, markerAt[1]}, greenish));
    // The track lines along the equator and northwards from (20, 0).
    for (const std::array<double, 2>& point : {std::array<double, 2>{10, 0}, {30, 0}, {20, 15}}) {
        // The points are the midpoints of the three segments. The radius is slightly above 100
        // because the lines lie just over the surface.
        const std::array<int, 2> at = ProjectToPixel(view, fov, worldOf(point[0], point[1], 100.3));
        EXPECT_TRUE(near(at, reddish)) << point[0] << " " << point[1] << " at " << at[0] << " " << at[1];
    }
    // The far side shows nothing of the marker's colours.
    int green = 0;
    // Counts over the whole picture, so green in an unexpected place would also raise the number.
    for (int y = 0; y < SceneTarget::SIZE; ++y)
        for (int x = 0; x < SceneTarget::SIZE; ++x)
            green += greenish(SceneTarget::At(pixels, x, y));
    EXPECT_GT(green, 4);
    // The upper limit shows that the marker stays small; a wrong scale or a globe drawn in its
    // colour would exceed it.
    EXPECT_LT(green, 400);
}

// The game's own effects "bump", "bump_bot" and "track" at the shader quality "very_high": each has
// a program; the sun's direction lights the face turned to it and leaves the other at a quarter, and
// the track's time moves its brightness.
class GeoSceneEffects : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        // The render target needs a GL context, so it is made after the check above.
        target = std::make_unique<SceneTarget>();
        ASSERT_TRUE(target->IsComplete());
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        gameData = std::make_unique<olk::CFatVirtualFileSystem>(TESSARINE_GAME_DATA, olk::VFS_READ | olk::VFS_NO_CHECK);
        ProgramManager& programs = world->materials.programs;
        programs.SetEnabledKinds(&gltest::Extensions(), true, true, true, true);
        // The effect kinds and the file system must be set before LoadQuality, which reads the
        // effects through them.
        programs.SetFileSystem(gameData.get());
        ASSERT_EQ(programs.LoadQuality("very_high", nullptr), 0);
        scene = std::make_unique<UScene>();
        auto* camera = new SceneCamera;
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        // The camera stands on the negative y axis with z up, so the middle of the picture shows
        // the box face whose normal is (0, -1, 0).
        camera->LookAt(Vector3(0, -500, 0), Vector3(0, 0, 0), Vector3(0, 0, 1));
        scene->SetActiveCamera(scene->AddCamera(camera, nullptr));
        box = world->MakeBox(-60, -60, -60, 60, 60, 60);
    }
    // The order follows who uses what: the scene's leaf uses the box, the box belongs to the
    // world's meshes, and the world's programs hold a raw pointer to the file system.
    void TearDown() override
    {
        scene.reset();
        // After a skipped SetUp the box is null and there is no world to release it from.
        if (box)
            world->meshes.ReleaseMesh(box, true);
        world.reset();
        gameData.reset();
        target.reset();
    }

    // A white textured material with the effect; one reference held by the test.
    int MaterialWith(const char* effect)
    {
        MaterialManager& materials = world->materials.materials;
        const int plain = world->MakeMaterial(effect, 1, 1, 1, 1, 0, false, true);
        // The plain material serves as a template: its entry is copied, the effect is added to the
        // copy, and a new material is created from that.
        Material material(materials.GetTextureManager());
        EXPECT_TRUE(materials.GetMaterial(material, plain));
        material.AddEffectByName(effect);
        const int id = materials.CreateMaterial(material, false);
        // This is the reference the test holds, and the caller must release it. The template's own
        // reference is given back on the next line.
        materials.AddRef(id);
        materials.Release(plain, true);
        return id;
    }

    // The middle pixel's red of the box's face towards the camera (normal -y).
    int Draw(int material)
    {
        // The leaf is made on the first call and keeps that material, so a later call with another
        // id would still draw the first. A test that changes materials has to delete the leaf and
        // set it to null.
        if (!leaf)
            leaf = scene->CreateLeaf(nullptr, box, material, nullptr, -1);
        target->Clear();
        scene->RenderScene();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return SceneTarget::At(target->Read(), 128, 128)[0];
    }

    std::unique_ptr<SceneTarget> target;
    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<olk::CFatVirtualFileSystem> gameData;
    std::unique_ptr<UScene> scene;
    // Made in SetUp and released by hand in TearDown, before the world goes.
    MeshBase* box = nullptr;
    // Created by Draw on demand and left in the scene unless the test removes it.
    SceneNode* leaf = nullptr;
};

TEST_F(GeoSceneEffects, TheSunLightsTheFaceTurnedToIt)
{
    MaterialManager& materials = world->materials.materials;
    for (const char* effect : {"bump", "bump_bot"}) {
        SCOPED_TRACE(effect);
        const int id = MaterialWith(effect);
        ASSERT_GE(world->materials.programs.GetEffectId(effect), 0);
        ASSERT_NE(materials.FindEntry(id), nullptr);
        ASSERT_EQ(materials.FindEntry(id)->textureCount, 1);
        ASSERT_TRUE(materials.HasEffectByName(id, effect, true));
        // Guards against a silent fallback: without programs the box could still be drawn, but not
        // by the effect under test.
        EXPECT_TRUE(world->materials.programs.CombinationUsesPrograms(materials.GetCombination(id)));
        // The first vector equals the normal of the visible face and the second is its opposite,
        // which gives the two extremes of the lighting.
        const float towards[4] = {0, -1, 0, 1}, away[4] = {0, 1, 0, 1};
        materials.SetEffectParameterByName(id, effect, "lightDir", towards);
        const int lit = Draw(id);
        materials.SetEffectParameterByName(id, effect, "lightDir", away);
        const int dark = Draw(id);
        EXPECT_GT(lit, 200);
        // With a lit value of 255, 255 / 4 is 63, so anything from 57 to 69 passes.
        EXPECT_NEAR(dark, lit / 4, 6) << lit;
        // The leaf is detached before it is deleted, so the scene keeps no pointer to it. Setting
        // it to null makes the next Draw create one with the next effect's material.
        scene->GetSceneRoot()->RemoveDescendant(leaf);
        delete leaf;
        leaf = nullptr;
        // Released last, after the leaf that used the material is gone.
        materials.Release(id, true);
    }
}

TEST_F(GeoSceneEffects, TrackBrightnessMovesWithItsTime)
{
    MaterialManager& materials = world->materials.materials;
    const int id = MaterialWith("track");
    ASSERT_TRUE(materials.HasEffectByName(id, "track", true));
    EXPECT_TRUE(world->materials.programs.CombinationUsesPrograms(materials.GetCombination(id)));
    std::vector<int> reds;
    // One period is 2094.4: a quarter of it is 523.6 and three quarters are 1570.8, the two
    // opposite extremes of the wave.
    for (float time : {0.0f, 523.6f, 1570.8f, 2094.4f}) {
        materials.SetEffectParameterByName(id, "track", "geoTime", &time);
        reds.push_back(Draw(id));
    }
    for (int red : reds) {
        // The brightness does not drop below 0.6 of full: 0.6 * 255 = 153, with 2 allowed for
        // rounding.
        EXPECT_GE(red, int(0.6 * 255) - 2);
        EXPECT_LE(red, 255);
    }
    EXPECT_GT(std::abs(reds[1] - reds[2]), 40);   // a quarter and three quarters of the wave
    EXPECT_NEAR(reds[0], reds[3], 3);              // one whole period
    materials.Release(id, true);
}

}   // namespace
