// The phase shipped as a saved scene: saving its layout again (same seed, the packed models) gives
// the committed files byte for byte; the phase file puts the generator in saved-scene mode, and the
// scenes, node information, platforms and areas it loads are those of the generated layout: the
// same platforms field for field, every named area, the exit reached on foot from the entry, the
// platforms' nodes found in the loaded scene. A picture of the loaded scene is written
// (pictures/shipped-map-saved-<template>-<phase>.png).

#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CItemsArea.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/data/MapTestSupport.h"
#include "tests/data/ShippedPackGame.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/support/ScratchFolder.h"
#include "tools/mapgen/SavedScene.h"
#include "tools/mapgen/TacticalWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <queue>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fields of the list at the area's points.
std::vector<SFieldPair> AreaFields(const PlatformCreator& platforms, CItemsArea& area)
{
    std::vector<SFieldPair> fields;
    for (int i = 0; i < area.GetPointCount(); ++i) {
        Vector3 centre;
        area.GetFieldCentre(i, centre);
        SFieldPair f;
        if (platforms.FindField(centre, f))
            fields.push_back(f);
    }
    return fields;
}

// The open fields reached from the start fields over open side links.
std::set<std::pair<int, int>> Reachable(const PlatformCreator& platforms, const std::vector<SFieldPair>& starts)
{
    std::set<std::pair<int, int>> seen;
    std::queue<SFieldPair> open;
    for (const SFieldPair& s : starts)
        if (seen.insert({s.platform, s.field}).second)
            open.push(s);
    while (!open.empty()) {
        const SFieldPair f = open.front();
        open.pop();
        for (int d = 0; d < 4; ++d) {
            const SFieldPair n = platforms.GetNeighbourField(d, f);
            if (n.platform < 0 || !platforms.platforms[size_t(n.platform)].IsFieldOpen(n.field))
                continue;
            if (seen.insert({n.platform, n.field}).second)
                open.push(n);
        }
    }
    return seen;
}

class ShippedSavedScene : public ShippedPackGame
{
protected:
    ShippedSavedScene() : ShippedPackGame(true, false, true) {}

    static const mapgen::PhaseInfo& SavedPhase()
    {
        for (const mapgen::PhaseInfo& phase : mapgen::Phases())
            if (phase.saved)
                return phase;
        static const mapgen::PhaseInfo none;
        return none;
    }
};

TEST_F(ShippedSavedScene, SavingTheLayoutAgainGivesTheCommittedFiles)
{
    const std::vector<mapgen::SavedScenePhase> phases = mapgen::SavedScenes();
    ASSERT_FALSE(phases.empty());
    const fs::path data = fs::path(TESSARINE_SOURCE_DIR) / "data";
    for (const mapgen::SavedScenePhase& phase : phases) {
        SCOPED_TRACE(phase.config);
        ScratchFolder out;
        const fs::path folder = fs::path(out.Path()) / "data";
        fs::create_directories(folder / fs::path(phase.config).parent_path());
        maptestdata::Seed seed(phase.seed);
        std::string why;
        ASSERT_TRUE(mapgen::SaveGeneratedScene(phase, folder.string(), why)) << why;
        EXPECT_EQ(Bytes(folder / phase.config), Bytes(data / phase.config));
        std::set<std::string> made, committed;
        for (const auto& entry : fs::directory_iterator(folder / phase.directory))
            made.insert(entry.path().filename().string());
        for (const auto& entry : fs::directory_iterator(data / phase.directory))
            committed.insert(entry.path().filename().string());
        EXPECT_EQ(made, committed);
        for (const std::string& name : made) {
            SCOPED_TRACE(name);
            const std::string bytes = Bytes(folder / phase.directory / name);
            EXPECT_EQ(bytes, Bytes(data / phase.directory / name));
            // Keyword text with CR LF line ends only.
            for (size_t i = 0; i < bytes.size(); ++i)
                if (bytes[i] == '\n')
                    ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a bare line feed at byte " << i;
        }
    }
    EXPECT_TRUE(reports.empty()) << AllReports();
}

TEST_F(ShippedSavedScene, TheSavedPhaseLoadsWhatItsLayoutGenerates)
{
    const mapgen::PhaseInfo& phase = SavedPhase();
    ASSERT_TRUE(phase.saved);

    // The layout generated as the mission generates it, with the seed it was saved with.
    // Its scene lives to the end: the platforms point at its nodes.
    CSceneGenerator::FreeRandomState();
    std::unique_ptr<PlatformCreator> generated;
    CSceneGenerator layout;
    UScene layoutMinimap, layoutScene;
    {
        maptestdata::Seed seed(1);
        ASSERT_TRUE(layout.LoadConfig(phase.layout.c_str(), 1));
        EXPECT_FALSE(layout.savedMode);
        layout.ApplyVariantString(layout.MakeVariantString());
        ASSERT_NE(layout.BuildMinimapScene(&layoutMinimap, false), nullptr);
        ASSERT_NE(layout.BuildScene(&layoutScene, false), nullptr);
        layoutScene.GetSceneRoot()->UpdateMatrices();
        std::unique_ptr<CNodeInfo> info(layout.BuildNodeInfoTree(&layoutScene));
        ASSERT_EQ(layout.BuildPlatforms(&layoutScene, generated, true, false), 0);
        ASSERT_NE(generated, nullptr);
    }

    // The phase file the template names: saved-scene mode.
    CSceneGenerator::FreeRandomState();
    maptestdata::Seed seed(7);
    CSceneGenerator gen;
    ASSERT_TRUE(gen.LoadConfig(phase.path.c_str(), 1));
    ASSERT_TRUE(gen.savedMode);
    EXPECT_TRUE(gen.MakeVariantString().IsEmpty());
    CAreasMng& areas = gen.GetAreaSet();
    for (const std::string& name : phase.areas)
        EXPECT_GE(areas.FindArea(name.c_str()), 0) << name;

    UScene minimap, scene;
    ASSERT_NE(gen.BuildMinimapScene(&minimap, false), nullptr);
    SceneNode* main = gen.BuildScene(&scene, false);
    ASSERT_NE(main, nullptr);
    scene.GetSceneRoot()->UpdateMatrices();
    std::unique_ptr<CNodeInfo> info(gen.BuildNodeInfoTree(&scene));
    ASSERT_NE(info, nullptr);
    EXPECT_GT(info->ChildCount(), 0);
    EXPECT_EQ(info->nodeId, main);
    std::unique_ptr<PlatformCreator> platforms;
    ASSERT_EQ(gen.BuildPlatforms(&scene, platforms, true, false), 0);
    ASSERT_NE(platforms, nullptr);
    EXPECT_GE(gen.GetCameraLimits().box.max.x, 1500.0f);

    // Field for field the generated platforms, their links and their nodes' places.
    ASSERT_EQ(platforms->Count(), generated->Count());
    for (int i = 0; i < platforms->Count(); ++i) {
        SCOPED_TRACE("platform " + std::to_string(i));
        const SPlatformDef& a = platforms->platforms[size_t(i)];
        const SPlatformDef& b = generated->platforms[size_t(i)];
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.axis, b.axis);
        EXPECT_EQ(a.passable, b.passable);
        EXPECT_EQ(a.ladder, b.ladder);
        EXPECT_EQ(a.stairs, b.stairs);
        EXPECT_NEAR(a.start.x, b.start.x, 0.01f);
        EXPECT_NEAR(a.start.y, b.start.y, 0.01f);
        EXPECT_NEAR(a.start.z, b.start.z, 0.01f);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(a.sideLinks[s], b.sideLinks[s]) << "side " << s;
        EXPECT_TRUE(b.passMap.empty()) << "a closed field the file cannot keep";
        EXPECT_EQ(a.node != nullptr, b.node != nullptr);
        if (a.node && b.node) {
            const Matrix4& ma = *a.node->GetWorldMatrix();
            const Matrix4& mb = *b.node->GetWorldMatrix();
            for (int k = 12; k < 15; ++k)
                EXPECT_NEAR(ma[k], mb[k], 0.01f);
        }
    }

    // The exit and every other area are reached on foot from the entry.
    const std::vector<SFieldPair> entry = AreaFields(*platforms, *areas.GetArea(areas.FindArea("Entry_area")));
    ASSERT_FALSE(entry.empty());
    const std::set<std::pair<int, int>> reached = Reachable(*platforms, entry);
    for (const std::string& name : phase.areas) {
        const std::vector<SFieldPair> fields = AreaFields(*platforms, *areas.GetArea(areas.FindArea(name.c_str())));
        bool any = false;
        for (const SFieldPair& f : fields)
            any = any || reached.count({f.platform, f.field});
        EXPECT_TRUE(any) << name;
    }

    // The loaded scene drawn through the test camera.
    auto* camera = new SceneCamera;
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    ASSERT_EQ(camera->LoadFromFile("Tactical/Configs/Cameras/TestCamera.txt"), 0);
    camera->SetClipRange(100.0, 50000.0);
    scene.SetActiveCamera(scene.AddCamera(camera, nullptr));
    target->Clear();
    scene.RenderScene();
    const std::vector<uint8_t> pixels = target->Read();
    const std::string picture =
        "shipped-map-saved-" + phase.templateName + "-" + std::to_string(phase.phase) + ".png";
    EXPECT_FALSE(scenepicture::WritePng(pixels, picture.c_str()).empty());
    EXPECT_GT(scenepicture::CountDiffering(pixels, {0, 0, 0}), SceneTarget::SIZE * SceneTarget::SIZE * 2 / 5);
    EXPECT_TRUE(reports.empty()) << AllReports();
}

}   // namespace
