// Pictures of the Myrmecol scene and of a base view drawn from the packed game data in a Mesa
// context, written as PNGs below the build folder for a person to look at
// (pictures/shipped-myrmecol.png, pictures/shipped-base.png). The Myrmecol scene is the one its
// Init builds, seen through its own camera: the room, the body with the first mission's mark and
// the three living organs. The base view is the player's first base (the start capital's country
// gives its climate and base type) seen through the default base camera: its ready ground, the
// completed fence with the rail track, and one slot node per slot of its base type: the terminal,
// two buildings, one under construction, one empty and selected, and the port of a port base.
#include "game/globe/bases/BaseConfigTables.h"
#include "game/globe/bases/CBaseScene.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/world/CMyrmecolScene.h"
#include "game/globe/world/GeoConfigTables.h"
#include "game/globe/geosphere/GeosphereController.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/data/ShippedPackGame.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/core/math/Matrix4.h"
#include "tools/modelgen/SceneModels.h"
#include "tools/modelgen/ShipModels.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Str(const olk::CAString& text)
{
    return text.c_str() ? text.c_str() : "";
}

const char* const GLOBE_MARKS[] = {"Strategic/Models/Geosphere/mission_defencing.TXT",
                                   "Strategic/Models/Geosphere/mission_help.TXT"};
const char* const MARK_REPORT = "Failed to load mark model in CMyrmecolScene::Init()\n";

class ShippedScenePictures : public ShippedPackGame
{
protected:
    ShippedScenePictures() : ShippedPackGame(true, false, true) {}

    std::vector<uint8_t> Draw(UScene& scene)
    {
        target->Clear();
        scene.RenderScene();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return target->Read();
    }

    // Pixels that match.
    template <class Match>
    static int Count(const std::vector<uint8_t>& pixels, Match match)
    {
        int n = 0;
        for (int y = 0; y < SceneTarget::SIZE; ++y)
            for (int x = 0; x < SceneTarget::SIZE; ++x)
                n += match(SceneTarget::At(pixels, x, y)) ? 1 : 0;
        return n;
    }
};

TEST_F(ShippedScenePictures, TheMyrmecolSceneThroughItsCamera)
{
    GeosphereController controller;
    controller.SetMyrmecolMode();
    CMyrmecolScene scene;
    scene.Init(controller);
    ASSERT_NE(scene.GetScene(), nullptr);
    // Without the globe scene's marks in the pack the scene reports them and builds the rest.
    bool marksShipped = true;
    for (const char* mark : GLOBE_MARKS)
        marksShipped = marksShipped && olk::g_vfs->FileExists(mark) == 1;
    for (const std::string& report : reports)
        EXPECT_TRUE(!marksShipped && report.find(MARK_REPORT) != std::string::npos) << report;

    SceneCamera* camera = scene.GetScene()->GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    camera->SetFov(float(modelgen::MYRMECOL_FOV));
    Matrix4 view, body;
    scene.GetFirstCameraMatrix(view);
    controller.GetGlobeMatrix(body, view);
    scene.SetBodyMatrix(body);

    const std::vector<uint8_t> pixels = Draw(*scene.GetScene());
    EXPECT_FALSE(scenepicture::WritePng(pixels, "shipped-myrmecol.png").empty());
    EXPECT_GT(scenepicture::CountDiffering(pixels, {0, 0, 0}), SceneTarget::SIZE * SceneTarget::SIZE * 3 / 4);
    // The living organs glow cyan-green; the flesh of the body is pink.
    auto vital = [](std::array<int, 3> c) { return c[1] > 120 && c[2] > 80 && c[0] < c[1] / 2; };
    auto flesh = [](std::array<int, 3> c) { return c[0] > 90 && c[0] > c[1] + 25 && c[2] > c[1]; };
    auto dead = [](std::array<int, 3> c) { return c[0] > 40 && c[0] > c[2] + 25 && c[1] > c[2] && c[1] < c[0]; };
    const int vitalBefore = Count(pixels, vital);
    EXPECT_GT(vitalBefore, 300);
    EXPECT_GT(Count(pixels, flesh), SceneTarget::SIZE * SceneTarget::SIZE / 8);

    // A dead organ shows its dead model in place of the living one; a mission's fatal mark stands
    // on its helper in front of the body.
    auto fatal = [](std::array<int, 3> c) { return c[0] > 150 && c[2] > 120 && c[1] < 60; };
    EXPECT_EQ(Count(pixels, fatal), 0);
    scene.SetOrgan(2, false);
    scene.ShowMark(9, false, true);
    const std::vector<uint8_t> changed = Draw(*scene.GetScene());
    EXPECT_FALSE(scenepicture::WritePng(changed, "shipped-myrmecol-changed.png").empty());
    EXPECT_LT(Count(changed, vital), vitalBefore * 4 / 5);
    EXPECT_GT(Count(changed, dead), Count(pixels, dead) + 100);
    EXPECT_GT(Count(changed, fatal), 10);
}

// The climate and base type of the player's first base: the start capital's country's.
void HomeBase(std::string& climate, std::string& baseType)
{
    CCountryTable countries;
    ASSERT_EQ(LoadRecordFile(nullptr, "Strategic/Configs/Geosphere/Country.txt", countries, lsmTemplate), 0);
    std::string country = CGeosphere::START_BASE;
    country = country.substr(0, country.rfind('_'));
    const SubCountry* home = countries.Find(countries.FindByName(country.c_str()));
    ASSERT_NE(home, nullptr) << country;
    climate = Str(home->_environ_name);
    baseType = Str(home->_base_type_name);
}

// The default base camera as the bases list keeps it, on the whole target.
void LoadBaseCamera(SceneCamera& camera)
{
    camera.SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    ASSERT_EQ(camera.LoadFromFile(modelgen::BASE_CAMERA), 0);
    camera.SetClipRange(100.0, 60000.0);
}

TEST_F(ShippedScenePictures, TheFirstBaseOfThePlayerThroughTheDefaultBaseCamera)
{
    std::string climate, baseType;
    ASSERT_NO_FATAL_FAILURE(HomeBase(climate, baseType));
    CSlotInBaseTable slotsInBases;
    ASSERT_EQ(LoadRecordFile(nullptr, "Strategic/Configs/StratGame/Slot_In_Base.txt", slotsInBases, lsmTemplate), 0);
    SceneCamera camera;
    ASSERT_NO_FATAL_FAILURE(LoadBaseCamera(camera));
    CBaseScene scene;
    scene.Build(&camera);
    ASSERT_NE(scene.GetScene(), nullptr);

    scene.SetGround(modelgen::GroundModelName(climate, true).c_str());
    scene.SetFence(modelgen::FenceModelName(baseType, true).c_str(), modelgen::RailtrackModelName(baseType).c_str());
    ASSERT_NE(scene.GetRailNode(), nullptr);
    std::vector<int> rows;
    slotsInBases.ListForBaseType(baseType.c_str(), rows);
    ASSERT_FALSE(rows.empty());
    // Yards in order: two buildings, one under construction, one empty and selected.
    const char* const yards[] = {"Barracks", "Laboratory", "", ""};
    int yard = 0;
    for (int row : rows) {
        const SubSlot_In_Base& slot = slotsInBases.records[size_t(row)];
        const std::string slotType = Str(slot._slot_type_name);
        std::string building = slotType == "Terminal" ? "Terminal" : slotType == "Port_small" ? "Port" : yards[yard++ % 4];
        const bool underConstruction = slotType == "Building" && yard == 3;
        const bool selected = slotType == "Building" && yard == 4;
        const char* state = !building.empty() ? "full" : underConstruction ? "in_progress" : "select";
        SceneNode* dummy = nullptr;
        SceneNode* node = scene.SlotNode(nullptr, modelgen::SlotModelName(slotType, state).c_str(),
                                         modelgen::SlotDummyModelName(slotType).c_str(), slot.helper, selected, &dummy);
        ASSERT_NE(node, nullptr) << Str(slot.helper);
        if (!building.empty()) {
            ASSERT_NE(scene.BuildingNode(node, nullptr, modelgen::BuildingModelName(building).c_str(), "", false), nullptr)
                << building;
        }
    }
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports.front());

    const std::vector<uint8_t> pixels = Draw(*scene.GetScene());
    EXPECT_FALSE(scenepicture::WritePng(pixels, "shipped-base.png").empty());
    EXPECT_GT(scenepicture::CountDiffering(pixels, {0, 0, 0}), SceneTarget::SIZE * SceneTarget::SIZE * 3 / 4);
    // The terminal's blue hall, the laboratory's cyan dome and the construction's orange scaffold.
    auto blue = [](std::array<int, 3> c) { return c[2] > 100 && c[2] > c[0] + 40 && c[2] > c[1] + 15; };
    auto orange = [](std::array<int, 3> c) { return c[0] > 150 && c[1] > 60 && c[1] < c[0] - 50 && c[2] < 60; };
    EXPECT_GT(Count(pixels, blue), 100);
    EXPECT_GT(Count(pixels, orange), 30);
}

// Before the base stands: the empty site, then the ready ground with the fence being built and no
// rail, then the complete fence with the rail that ends at its buffer stop until the base is
// operational. Each stage draws differently from the one before.
TEST_F(ShippedScenePictures, TheStagesOfABaseBeingSetUp)
{
    std::string climate, baseType;
    ASSERT_NO_FATAL_FAILURE(HomeBase(climate, baseType));
    SceneCamera camera;
    ASSERT_NO_FATAL_FAILURE(LoadBaseCamera(camera));
    struct Stage
    {
        const char* picture;
        bool ready;
        const char* fence;   // "" none, "progress" or "complete"
        bool wallRail;
    };
    const Stage stages[] = {
        {"shipped-base-empty.png", false, "", false},
        {"shipped-base-setting-up.png", true, "progress", false},
        {"shipped-base-complete.png", true, "complete", true},
    };
    auto red = [](std::array<int, 3> c) { return c[0] > 150 && c[1] < 60 && c[2] < 60; };
    std::vector<uint8_t> before;
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.picture);
        CBaseScene scene;
        scene.Build(&camera);
        ASSERT_NE(scene.GetScene(), nullptr);
        scene.SetGround(modelgen::GroundModelName(climate, stage.ready).c_str());
        const std::string fence = stage.fence;
        if (!fence.empty())
            scene.SetFence(modelgen::FenceModelName(baseType, fence == "complete").c_str(),
                           stage.wallRail ? modelgen::WALL_RAIL_MODEL : "");
        EXPECT_EQ(scene.GetRailNode() != nullptr, stage.wallRail);
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports.front());

        const std::vector<uint8_t> pixels = Draw(*scene.GetScene());
        EXPECT_FALSE(scenepicture::WritePng(pixels, stage.picture).empty());
        EXPECT_GT(scenepicture::CountDiffering(pixels, {0, 0, 0}), SceneTarget::SIZE * SceneTarget::SIZE * 3 / 4);
        // The wall rail's buffer stop is the only red of these stages.
        if (stage.wallRail) {
            EXPECT_GT(Count(pixels, red), 10);
        } else {
            EXPECT_EQ(Count(pixels, red), 0);
        }
        if (!before.empty()) {
            int changed = 0;
            for (int y = 0; y < SceneTarget::SIZE; ++y)
                for (int x = 0; x < SceneTarget::SIZE; ++x)
                    changed += SceneTarget::At(pixels, x, y) != SceneTarget::At(before, x, y) ? 1 : 0;
            EXPECT_GT(changed, 500);
        }
        before = pixels;
    }
}

}   // namespace

// The spaceship assembled as the construction window assembles it: the hull at a third of its size,
// the engines, control module and rear parts on its helpers, a storage module and a living module
// on the hull, and two modules on the corridor; seen through its own camera, with no report.
TEST_F(ShippedScenePictures, TheSpaceshipAssembledOnItsHelpers)
{
    CSceneObject scene;
    scene.CreateScene();
    ASSERT_NE(scene.GetScene(), nullptr);
    SceneCamera* camera = new SceneCamera;
    scene.LoadCamera(modelgen::SHIP_CAMERA, camera);
    ASSERT_NE(scene.GetScene()->GetCurrentCamera(), nullptr);
    scene.GetScene()->GetCurrentCamera()->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    scene.SetupDefaultLights();
    const std::string folder = "Strategic/models/Spaceship/";
    auto add = [&](SceneNode* parent, const char* helper, const char* file, const char* name,
                   const Matrix4* matrix = nullptr) {
        SceneNode* node = scene.AddModelFromFiles(parent, helper, (folder + file).c_str(), "", nullptr, name, matrix, 0);
        EXPECT_NE(node, nullptr) << name;
        return node;
    };
    SceneNode* root = scene.AddModelFromFiles(nullptr, "", "", "", nullptr, "root", nullptr, 0);
    Matrix4 third;
    third.SetIdentity();
    third[0] = third[5] = third[10] = 0.3f;
    SceneNode* body = add(root, "", "main_ship.txt", "ss body", &third);
    add(body, "helper-engyne01", "nms_engine01.txt", "ss eng0");
    add(body, "helper-engyne02", "nms_engine02.txt", "ss eng1");
    add(body, "helper-control", "nms_control.txt", "ss ctrl");
    SceneNode* corridor = add(body, "helper-back", "extra_corridor.txt", "ss xtra");
    add(corridor, "helper-back", "capsule.txt", "ss end1");
    add(body, "helper-capsule01", "nms_storage.txt", "ss sto0");
    add(body, "helper-capsule02", "nms_living.txt", "ss liv1");
    add(corridor, "helper-capsule05", "nms_storage.txt", "ss sto4");
    add(corridor, "helper-capsule06", "nms_living.txt", "ss liv5");
    EXPECT_EQ(reports, std::vector<std::string>{});

    const std::vector<uint8_t> pixels = Draw(*scene.GetScene());
    EXPECT_FALSE(scenepicture::WritePng(pixels, "shipped-spaceship.png").empty());
    // The hull fills a good part of the view; the storage modules are ochre, the living ones green.
    EXPECT_GT(scenepicture::CountDiffering(pixels, {0, 0, 0}), SceneTarget::SIZE * SceneTarget::SIZE / 10);
    auto store = [](std::array<int, 3> c) { return c[0] > 100 && c[1] > 70 && c[2] < c[1] * 2 / 3; };
    auto living = [](std::array<int, 3> c) { return c[1] > 90 && c[1] > c[0] + 30 && c[1] > c[2] + 30; };
    EXPECT_GT(Count(pixels, store), 50);
    EXPECT_GT(Count(pixels, living), 50);
}
