// The globe scene on the shipped packs, in a real Mesa context: every model the scene and the
// shipped building table name is in the pack and loads through the model manager; the area model
// holds one leaf per configured area, each over its own area; the base marks carry the six slot
// helpers and the screen frame its "ScreenHelper"; and a new game resumed on the globe builds its
// scene without a report and draws it through the globe's own camera into
// build/test/pictures/shipped-globe.png, with the player's first base in the frame.

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeoScene.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/world/GeoGameStructItems.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/core/CStratGame.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/model/Model.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/data/ShippedPackGame.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "tools/worldgen/WorldMap.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;
const std::string GEO = "Strategic/Models/Geosphere/";
const std::string LAPUTA = "Strategic/Models/Laputa/";

// The models the globe scene loads by name, whatever the game's state.
std::vector<std::string> SceneModelNames()
{
    std::vector<std::string> names = {
        GEO + "GeosphereModel.txt", GEO + "Areas.txt", GEO + "Glow.txt", GEO + "laputa.TXT", GEO + "laputa14.TXT",
        GEO + "laputaVliv.TXT", GEO + "laputaVliv-14.TXT", GEO + "laputaMark.TXT", GEO + "mission-start.TXT",
        GEO + "base-s4.TXT", GEO + "base-s5.TXT", GEO + "base-s6.TXT", GEO + "buildings/_InContruction.txt",
        GEO + "buildings/Port.txt", GEO + "buildings/Terminal.txt", LAPUTA + "Laputa_lmap.txt",
        LAPUTA + "panel-laputa_lmap.txt", LAPUTA + "ways.txt", LAPUTA + "screen-ram.txt"};
    // Every mission marker the scene can ask for.
    for (int type = -1; type <= 40; ++type)
        if (const char* marker = CGeoScene::MissionMarkerModel(type))
            names.push_back(marker);
    return names;
}

Vector3 OnSphere(double longitude, double latitude, double radius)
{
    const double lon = longitude * PI / 180, lat = latitude * PI / 180;
    return Vector3(float(radius * std::cos(lat) * std::cos(lon)), float(radius * std::cos(lat) * std::sin(lon)),
                   float(radius * std::sin(lat)));
}

// The shipped packs as the global archive, with a real context, the scene's resource managers and
// the game's effects of the shader quality "very_high".
class ShippedGlobeScene : public ShippedPackGame
{
protected:
    ShippedGlobeScene() : ShippedPackGame(true, false, true) {}
    void SetUp() override
    {
        ShippedPackGame::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        services = std::make_unique<strattest::TestServices>();
        ProgramManager& programs = world->materials.programs;
        programs.SetEnabledKinds(&gltest::Extensions(), true, true, true, true);
        programs.SetFileSystem(pack.get());
        ASSERT_EQ(programs.LoadQuality("very_high", nullptr), 0);
    }
    void TearDown() override
    {
        if (root)
            root->SuspendStratGame();
        ShippedPackGame::TearDown();
    }

    // A new game on the shipped packs with the world dealt from the home capital, as the opening
    // story action deals it, and the strategic layer resumed on the globe.
    void StartNewGameOnTheGlobe()
    {
        MakeGame();
        if (HasFatalFailure())
            return;
        ASSERT_NE(globe, nullptr);
        root->InitNewGame();
        const int home = globe->geoGameStruct.geoAreasList.FindByTextId(CGeosphere::START_BASE);
        ASSERT_GE(home, 0);
        game->strategicAI.StartGame(home);
        root->ResumeStratGame();
    }
};

// Every model the scene names and every building type's globe model is packed and loads; a missing
// or unreadable one fails naming its file. No mesh of them has the empty material (id 0), which a
// one-sided material without texture, blending or effects is, and which the scene draws black.
TEST_F(ShippedGlobeScene, EveryModelTheSceneAndTheBuildingTableNameLoads)
{
    std::vector<std::string> names = SceneModelNames();
    GeoGameStructItems store;
    ASSERT_EQ(store.LoadBuildingTypes("Strategic/Configs/StratGame/Building.txt"), 0);
    ASSERT_GT(store.buildingDataList.size(), 0u);
    for (size_t i = 0; i < store.buildingDataList.size(); ++i) {
        const CBuildingType* type = store.buildingDataList.GetAt(int(i));
        ASSERT_NE(type, nullptr);
        EXPECT_FALSE(type->geomodel.IsEmpty()) << type->name.c_str() << " names no globe model";
        if (!type->geomodel.IsEmpty())
            names.push_back(type->geomodel.c_str());
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(pack->FileExists(name.c_str()), 1) << name << " is not in the pack";
        Model* model = world->models.LoadModel(name.c_str(), true);
        ASSERT_NE(model, nullptr) << name << " does not load";
        EXPECT_GT(model->GetMeshCount(), 0) << name;
        for (int mesh = 0; mesh < model->GetMeshCount(); ++mesh)
            EXPECT_NE(model->GetMeshMaterial(mesh), 0) << name << " mesh " << mesh << " has the empty material";
        world->models.ReleaseModel(model, false);
    }
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

// The helpers the scene looks up: six slots on each base mark, the screen's place in the frame, and
// the walkways.
TEST_F(ShippedGlobeScene, MarksAndTheRoomCarryTheHelpersTheSceneLooksUp)
{
    struct Case
    {
        std::string model;
        std::vector<const char*> helpers;
    };
    const Case cases[] = {
        {GEO + "base-s4.TXT", {"slot01", "slot02", "slot03", "slot04", "slot05", "slot06"}},
        {GEO + "base-s5.TXT", {"slot01", "slot02", "slot03", "slot04", "slot05", "slot06"}},
        {GEO + "base-s6.TXT", {"slot01", "slot02", "slot03", "slot04", "slot05", "slot06"}},
        {LAPUTA + "screen-ram.txt", {"ScreenHelper"}},
        {LAPUTA + "ways.txt", {"Pier", "Steps", "Gate", "Hall", "Grove"}},
    };
    for (const Case& c : cases) {
        Model* model = world->models.LoadModel(c.model.c_str(), true);
        ASSERT_NE(model, nullptr) << c.model;
        for (const char* helper : c.helpers)
            EXPECT_NE(model->FindHelper(helper), nullptr) << c.model << " has no helper " << helper;
        world->models.ReleaseModel(model, false);
    }
    // The slots of a base mark lie on its plate, each at a place of its own up to the mark's count.
    for (int places = 4; places <= 6; ++places) {
        Model* model = world->models.LoadModel((GEO + "base-s" + std::to_string(places) + ".TXT").c_str(), true);
        ASSERT_NE(model, nullptr);
        std::set<std::pair<int, int>> spots;
        for (int k = 1; k <= places; ++k) {
            const Helper* helper = model->FindHelper(("slot0" + std::to_string(k)).c_str());
            ASSERT_NE(helper, nullptr);
            const Matrix4& m = helper->GetMatrix();
            EXPECT_LT(std::hypot(m.m[12], m.m[13]), 4.0f) << places << " slot " << k;
            spots.insert({int(std::lround(m.m[12] * 10)), int(std::lround(m.m[13] * 10))});
        }
        EXPECT_EQ(spots.size(), size_t(places)) << places;
        world->models.ReleaseModel(model, false);
    }
}

// The globe's materials carry the sun's effects, and the texture they name is packed.
TEST_F(ShippedGlobeScene, TheGlobeIsTexturedAndLitByTheSun)
{
    Model* model = world->models.LoadModel((GEO + "GeosphereModel.txt").c_str(), true);
    ASSERT_NE(model, nullptr);
    MaterialManager& materials = world->materials.materials;
    const int bump = world->materials.programs.GetEffectId("bump");
    const int bumpBottom = world->materials.programs.GetEffectId("bump_bot");
    ASSERT_GE(bump, 0);
    ASSERT_GE(bumpBottom, 0);
    std::set<int> effects;
    for (int i = 0; i < model->GetMeshCount(); ++i) {
        const MaterialEntry* entry = materials.FindEntry(model->GetMeshMaterial(i));
        ASSERT_NE(entry, nullptr) << i;
        ASSERT_EQ(entry->effects.size(), 1u) << i;
        effects.insert(entry->effects[0].effectId);
        // The sphere is of the radius the globe code draws on.
        const MeshBase* mesh = model->GetMesh(i);
        for (int v = 0; v < mesh->GetVertexCount(); ++v) {
            const float* p = mesh->GetVertex(v);
            ASSERT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), CGeoScene::GLOBE_RADIUS, 0.01) << v;
        }
    }
    EXPECT_EQ(effects, (std::set<int>{bump, bumpBottom}));
    world->models.ReleaseModel(model, false);
    EXPECT_EQ(pack->FileExists((GEO + "Textures/globe.tga").c_str()), 1);
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

// A new game resumed on the globe: the scene is built without a report; its area overlay holds one
// leaf per configured area, each just above the globe and around its own area's base site.
TEST_F(ShippedGlobeScene, TheNewGameBuildsTheSceneWithALeafPerArea)
{
    StartNewGameOnTheGlobe();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(globe->scene, nullptr);
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
    UScene* scene = globe->scene->GetScene();
    ASSERT_NE(scene, nullptr);
    for (const char* name : {"laputa", "geosphere", "geo_geom", "geosphere_glow", "laputa_vliv", "laputa_range",
                             "laputa_range_pos", "laputaPanel", "marks", "border_model", "track_model"})
        EXPECT_NE(scene->FindNodeByName(name), nullptr) << name;

    const GeoGameStructItems& store = globe->geoGameStruct;
    SceneNode* overlay = globe->scene->GetAreaNode();
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->GetChildren().size(), store.geoAreasList.size());

    Model* areas = world->models.LoadModel((GEO + "Areas.txt").c_str(), true);
    ASSERT_NE(areas, nullptr);
    ASSERT_EQ(size_t(areas->GetMeshCount()), store.geoAreasList.size());
    for (size_t a = 0; a < store.geoAreasList.size(); ++a) {
        const SubTerritory& area = store.geoAreasList[a];
        SCOPED_TRACE(area.text_id.c_str());
        const MeshBase* mesh = areas->GetMesh(int(a));
        ASSERT_GT(mesh->GetVertexCount(), 2);
        for (int v = 0; v < mesh->GetVertexCount(); ++v) {
            const float* p = mesh->GetVertex(v);
            const float radius = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            ASSERT_GT(radius, CGeoScene::GLOBE_RADIUS);
            ASSERT_LT(radius, CGeoScene::GLOBE_RADIUS + 1.0f);
        }
        // The overlay's middle is the area's base site.
        const CBase* base = store.basesList.Get(area.baseIndex);
        ASSERT_NE(base, nullptr);
        const GeoPoint* site = store.geoPointsList.Get(base->positionPoint);
        ASSERT_NE(site, nullptr);
        const Vector3 expected = OnSphere(site->longitude, site->latitude, 100.45);
        const float* first = mesh->GetVertex(0);
        EXPECT_NEAR(first[0], expected.x, 0.05f);
        EXPECT_NEAR(first[1], expected.y, 0.05f);
        EXPECT_NEAR(first[2], expected.z, 0.05f);
    }
    world->models.ReleaseModel(areas, false);

    // The deposit markers the scene places for the resources of the configuration load too.
    ASSERT_NE(g_GameConfigDB, nullptr);
    ASSERT_GT(g_GameConfigDB->resourceTable.Records().size(), 0u);
    for (const CResourceRecord& resource : g_GameConfigDB->resourceTable.Records())
        for (const olk::CAString* name : {&resource.stratModel, &resource.stratModelTemp}) {
            SCOPED_TRACE(name->c_str());
            ASSERT_EQ(pack->FileExists(name->c_str()), 1) << name->c_str() << " is not in the pack";
            BasicModelBase* model = world->models.Load(name->c_str(), false);
            ASSERT_NE(model, nullptr) << name->c_str() << " does not load";
            world->models.ReleaseModel(model, false);
        }
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

// The new game with the player holding the home capital, resumed and drawn through the globe's own
// camera: the globe fills the middle of the frame over the room's dark backdrop, and the player's
// first base mark projects into the frame, where a bright plate of the mark shows.
TEST_F(ShippedGlobeScene, PictureShowsTheGlobeAndThePlayersFirstBase)
{
    StartNewGameOnTheGlobe();
    ASSERT_FALSE(HasFatalFailure());
    // The story's opening deals the areas out in the game's first hours; then the player takes the
    // home capital, and its base is set up within its first hours; the globe is shown again after
    // that.
    GeoGameStructItems& store = globe->geoGameStruct;
    const int homeArea = store.geoAreasList.FindByTextId(CGeosphere::START_BASE);
    ASSERT_GE(homeArea, 0);
    const int firstHuman = game->stratEventList.FindByName("First Human");
    ASSERT_GE(firstHuman, 0);
    for (int hour = 0; hour < 12 && !game->stratEventList[size_t(firstHuman)].isPassed; ++hour) {
        game->SetGameSpeed(3);
        game->RunTicks(100);
    }
    game->strategicAI.player.TakeArea(homeArea, true);
    store.geoAreasList[size_t(homeArea)].SetOwnerCode(AREA_PLAYER);
    const int first = store.basesList.FindByStringId(CGeosphere::START_BASE);
    ASSERT_GE(first, 0);
    const CBase* home = store.basesList.Get(first);
    ASSERT_NE(home, nullptr);
    for (int hour = 0; hour < 12 && !home->shown; ++hour) {
        game->SetGameSpeed(3);
        game->RunTicks(100);
    }
    ASSERT_TRUE(home->shown) << "state " << home->state << " time " << game->time.time;
    root->SuspendStratGame();
    root->ResumeStratGame();
    ASSERT_NE(globe->scene, nullptr);
    UScene* scene = globe->scene->GetScene();
    SceneCamera* camera = scene->GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    globe->FrameUpdate(game->time.time);

    target->Clear();
    scene->RenderScene();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = target->Read();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "shipped-globe.png").empty());
    // The set-up base's own view loads the base view's models, which are not the globe scene's: no
    // report may come from the globe scene or name one of its models.
    for (const std::string& report : reports)
        for (const char* globeSide : {"GeoScene", "Geosphere", "Laputa", "Can't open"})
            EXPECT_EQ(report.find(globeSide), std::string::npos) << report;

    // The globe over the backdrop: most of the frame's middle differs from the cleared black.
    EXPECT_GT(scenepicture::CountDiffering(pixels, {0, 0, 0}), SceneTarget::SIZE * SceneTarget::SIZE / 4);
    int lit = 0;
    for (int y = 108; y < 148; ++y)
        for (int x = 108; x < 148; ++x) {
            const std::array<int, 3> c = SceneTarget::At(pixels, x, y);
            lit += c[0] + c[1] + c[2] > 60;
        }
    EXPECT_GT(lit, 40 * 40 * 3 / 4);

    // The first base: its mark's place on the globe, through the camera's projection and view.
    const CGeosphere::BaseMarks* marks = globe->GetBaseMarks(first);
    ASSERT_NE(marks, nullptr);
    ASSERT_NE(marks->baseNode, nullptr);
    EXPECT_FALSE(marks->baseNode->IsHidden());
    const Matrix4* globeMatrix = globe->scene->GetGlobeMatrix();
    ASSERT_NE(globeMatrix, nullptr);
    Vector3 place;
    globeMatrix->TransformPoint(Vector3(marks->baseMatrix.m[12], marks->baseMatrix.m[13], marks->baseMatrix.m[14]),
                                place);
    globe->scene->ApplyCameraTransform();
    float projection[16], view[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    const float p[4] = {place.x, place.y, place.z, 1};
    float eye[4], clip[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = view[r] * p[0] + view[4 + r] * p[1] + view[8 + r] * p[2] + view[12 + r] * p[3];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                  projection[12 + r] * eye[3];
    ASSERT_GT(clip[3], 0.0f);
    const int x = int(std::floor((clip[0] / clip[3] + 1) * 0.5 * SceneTarget::SIZE));
    const int y = int(std::floor((clip[1] / clip[3] + 1) * 0.5 * SceneTarget::SIZE));
    ASSERT_TRUE(x >= 0 && y >= 0 && x < SceneTarget::SIZE && y < SceneTarget::SIZE) << x << " " << y;
    bool plate = false;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= SceneTarget::SIZE || py >= SceneTarget::SIZE)
                continue;
            const std::array<int, 3> c = SceneTarget::At(pixels, px, py);
            plate = plate || (c[0] > 190 && c[1] > 200 && c[2] > 210);
        }
    EXPECT_TRUE(plate) << "no bright base plate near " << x << " " << y;
}

// The globe scene's folders hold only what the generator makes.
TEST(GlobeSceneModels, TheirFoldersHoldOnlyTheGeneratorsFiles)
{
    std::set<std::string> made;
    for (const worldgen::WorldFile& file : worldgen::MakeWorldFiles())
        made.insert(file.path);
    const std::string data = std::string(TESSARINE_SOURCE_DIR) + "/data/";
    for (const char* folder : {"Strategic/Models/Geosphere", "Strategic/Models/Laputa"}) {
        ASSERT_TRUE(std::filesystem::is_directory(data + folder)) << folder;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data + folder))
            if (entry.is_regular_file()) {
                const std::string path =
                    std::string(folder) + "/" + std::filesystem::relative(entry.path(), data + folder).generic_string();
                EXPECT_EQ(made.count(path), 1u) << path << " is not made by the generator";
            }
    }
}

}   // namespace
