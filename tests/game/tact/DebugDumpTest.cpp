// The debug dumps of the mission's main scene: its BSP tree to "workdata/^work/bsptree.txt" and the
// scene itself to "workdata/^work/scene.txt" under the working directory, both read back and compared
// with what was dumped.

#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CVirtualFileSystem.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/support/ScratchFolder.h"
#include "tools/modelgen/ModelText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Points of the test room: inside the wall, inside the floor slab, in the open room, and far outside.
const Vector3 PROBES[] = {Vector3(0, 0, 100),     Vector3(150, -5, 20),   Vector3(300, 300, -10),
                          Vector3(-500, 400, -5), Vector3(300, 300, 100), Vector3(0, -300, 150),
                          Vector3(5000, 5000, 5000)};

// The names directly in a folder of the machine's file system, sorted.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DebugDump : public tacttest::SceneFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MakeWorld();
        MakeGame();
        MakeScene();
        Engine().SetName("maps/depot.scn");
        room = Engine().CreateNodeOfType(SceneNode::TYPE_NODE);
        room->SetName("room", false);
        Engine().AddNode(room, nullptr);
        // The floor and a wall across it, from model files so that a dumped scene can find them again.
        AddModel("floor", "floor_stone", modelgen::Box("slab", -600, -600, -20, 600, 600, 0, {0.2, 0.3, 0.9}));
        AddModel("wall", "wall_brick", modelgen::Box("bricks", -200, -10, 0, 200, 10, 200, {0.9, 0.2, 0.1}));
        scene->UpdateSceneBox();
    }

    void AddModel(const std::string& name, const char* material, const modelgen::Mesh& mesh)
    {
        modelgen::ModelDesc desc;
        desc.name = name;
        desc.materials = {{material, true, false, "", {}}};
        desc.meshes = {mesh};
        const std::string file = name + ".txt";
        tacttest::WriteFile(file, modelgen::ModelText(desc, modelgen::Light::None));
        BasicModelBase* model = world->models.Load(file.c_str(), true);
        ASSERT_NE(model, nullptr);
        SceneNode* node = Engine().CreateModelNode(room, model, nullptr, -1, false);
        world->models.ReleaseModel(model, false);
        ASSERT_NE(node, nullptr);
        node->SetName(name.c_str(), false);
    }

    void BuildTree() { ASSERT_TRUE(Engine().BuildFaceTree(room, 0, tacttest::ROOM_KINDS, 2, 0)); }

    SceneNode* room = nullptr;
};

}   // namespace

TEST_F(DebugDump, TheBSPTreeGoesToTheWorkFolderAsTextAndReadsBackAsTheSameSolids)
{
    BuildTree();
    ScratchFolder folder;
    const BSPTree* dumped = room->GetBSPTree();
    ASSERT_NE(dumped, nullptr);

    ASSERT_TRUE(game->DumpBSPTree());
    // Only the work folder is made, in the working directory: no drive-letter folder.
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"workdata"}));
    EXPECT_EQ(Entries(folder.Path() + "/workdata"), (std::vector<std::string>{"^work"}));
    EXPECT_EQ(Entries(folder.Path() + "/workdata/^work"), (std::vector<std::string>{"bsptree.txt"}));
    const std::string text = ReadHostFile(folder.Path() + "/workdata/^work/bsptree.txt");
    EXPECT_EQ(text.rfind("#!TXT#", 0), 0u);
    EXPECT_NE(text.find("BSPTREE"), std::string::npos);

    olk::CVirtualFileSystem workingDirectory;
    std::unique_ptr<Loader> loader(OpenLoader(&workingDirectory, "workdata/^work/bsptree.txt"));
    ASSERT_NE(loader, nullptr);
    BSPTree read;
    ASSERT_EQ(read.Load(*loader), 0);
    ASSERT_NE(read.root, nullptr);
    EXPECT_EQ(read.planeCount, dumped->planeCount);
    EXPECT_EQ(read.box.min.x, dumped->box.min.x);
    EXPECT_EQ(read.box.max.z, dumped->box.max.z);
    int solids = 0;
    for (const Vector3& p : PROBES) {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
        const int type = dumped->PointType(dumped->root.get(), p, nullptr);
        EXPECT_EQ(read.PointType(read.root.get(), p, nullptr), type);
        solids += type != 0;
    }
    EXPECT_EQ(solids, 4);   // the wall's and the floor's probes

    // A second dump replaces the first rather than adding to it.
    ASSERT_TRUE(game->DumpBSPTree());
    EXPECT_EQ(ReadHostFile(folder.Path() + "/workdata/^work/bsptree.txt"), text);
}

TEST_F(DebugDump, TheSceneGoesToTheWorkFolderAndLoadsBackWithItsNodesAndTree)
{
    BuildTree();
    ScratchFolder folder;
    ASSERT_TRUE(game->DumpScene());
    // The dump leaves the scene named after the file it was built from.
    EXPECT_STREQ(Engine().GetName(), "maps/depot.scn");
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"workdata"}));
    const std::string work = folder.Path() + "/workdata/^work";
    const std::vector<std::string> written = Entries(work);
    ASSERT_NE(std::find(written.begin(), written.end(), "scene.txt"), written.end());
    const std::string text = ReadHostFile(work + "/scene.txt");
    EXPECT_EQ(text.rfind("#!TXT#", 0), 0u);
    // Every file the dump refers to lies beside it.
    for (const std::string& name : written)
        EXPECT_EQ(name.rfind("scene", 0), 0u) << name;

    // Scenes load from the archive: hand the written files over under the same names.
    for (const std::string& name : written)
        tacttest::WriteFile("workdata/^work/" + name, ReadHostFile(work + "/" + name));
    UScene loaded;
    ASSERT_EQ(loaded.Load("workdata/^work/scene.txt", nullptr), 0);
    SceneNode* readRoom = loaded.FindNodeByName("room");
    ASSERT_NE(readRoom, nullptr);
    EXPECT_NE(loaded.FindNodeByName("floor"), nullptr);
    EXPECT_NE(loaded.FindNodeByName("wall"), nullptr);
    ASSERT_NE(readRoom->GetBSPTree(), nullptr);
    for (const Vector3& p : PROBES) {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
        EXPECT_EQ(readRoom->ClassifyPoint(p), room->ClassifyPoint(p));
    }
}

TEST_F(DebugDump, NothingIsWrittenWithoutATreeOrAScene)
{
    ScratchFolder folder;
    // The scene has no BSP tree yet.
    EXPECT_FALSE(game->DumpBSPTree());
    EXPECT_TRUE(Entries(folder.Path()).empty());

    CTactGame bare;
    EXPECT_FALSE(bare.DumpBSPTree());
    EXPECT_FALSE(bare.DumpScene());
    EXPECT_TRUE(Entries(folder.Path()).empty());
}
