// The generator's configuration entry and the files of a saved scene: the first keyword decides
// between a components configuration and a scene configuration; a scene configuration names the
// saved scene, minimap, node information, platforms, areas and the area model sets. Every file is
// written by the test into the archive.

#include "game/map/areas/CAreaModelSet.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CVirtualFileSystem.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/map/GeneratorTestSupport.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace gentest;

namespace {

// Reads the file in binary mode so that CR LF pairs reach the caller unchanged. A path that can't
// be opened gives an empty string rather than an error, so a caller that needs the file must check
// separately.
std::string ReadDisk(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scene configuration record; `slots` is the text from slotCount on.
std::string SceneConfig(const char* slots = "slotCount INT 0\r\n", const char* bsp = "bspOptCount INT 0\r\n")
{
    // The keys repeat, so a file's role follows from its place in the list: the second BIN_FILE
    // ends up as minimapBinFile and the third NORMAL_FILE as limitsAndAreasFile. Swapping two
    // lines still gives a well-formed record but moves the paths into the wrong fields. The
    // bspOptCount block must come before slotCount, which is why the two parameters are joined in
    // that order.
    return std::string("SCENE_CONFIG_FILE RECORD\r\n"
                       "PATH_ONLY STR \"Scenes/yard\"\r\n"
                       "BIN_FILE STR \"Scenes/yard.bin\"\r\n"
                       "BIN_FILE STR \"Scenes/yard_mm.bin\"\r\n"
                       "NORMAL_FILE STR \"Scenes/platforms.txt\"\r\n"
                       "NORMAL_FILE STR \"Scenes/nodeinfo.txt\"\r\n"
                       "NORMAL_FILE STR \"Scenes/areas.txt\"\r\n"
                       "NORMAL_FILE STR \"Scenes/limits.txt\"\r\n"
                       "NORMAL_FILE STR \"Scenes/scene.txt\"\r\n"
                       "NORMAL_FILE STR \"Scenes/scene2.txt\"\r\n"
                       "NORMAL_FILE STR \"Scenes/scene4.txt\"\r\n"
                       "NORMAL_FILE STR \"Scenes/minimap.txt\"\r\n") +
           bsp + slots + "END_OF_SCENE_CONFIG_FILE\r\n";
}

// gtest builds a new fixture object per test, so gen and log start fresh each time, but within one
// test the log is shared by all the cases of a loop.
class SceneConfigTest : public ArchiveFixture
{
protected:
    CSceneGenerator gen;
    maptest::ReportLog log;
};

// Covers both accepted kinds, an unknown keyword, an empty file and a missing file. A components
// configuration may start with either of two keywords; neither turns on savedMode.
TEST_F(SceneConfigTest, TheFirstKeywordChoosesTheKindOfConfiguration)
{
    // answer is the expected return value of LoadConfig, saved the expected savedMode afterwards.
    struct Case { const char* name; std::string text; bool answer; bool saved; };
    const Case cases[] = {
        {"version first", "CONFIG_VERSION 15\r\nCOMPONENTS_CONFIG\r\n", true, false},
        {"components first", "COMPONENTS_CONFIG\r\n", true, false},
        {"scene configuration", SceneConfig(), true, true},
        {"anything else", "HELLO\r\n", false, false},
        {"empty", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new generator per case keeps the savedMode set by the scene configuration from
        // carrying over into the cases after it.
        CSceneGenerator g;
        Write("Configs/c.txt", c.text);
        EXPECT_EQ(g.LoadConfig("Configs/c.txt", 1), c.answer);
        EXPECT_EQ(g.savedMode, c.saved);
    }
    // Checked once after the loop, so it asks for the report from at least one of the cases, not
    // from a particular one.
    EXPECT_TRUE(log.Mentions("Unknown key -1"));
    EXPECT_FALSE(gen.LoadConfig("Configs/missing.txt", 1));
}

// Type 2 takes scene2.txt and type 4 takes scene4.txt, while types 1 and 3 both take scene.txt.
// The record has no entry for a third variant.
TEST_F(SceneConfigTest, TypesTwoAndFourTakeTheirOwnSceneFile)
{
    Write("Configs/scene.txt", SceneConfig());
    struct Case { int type; const char* scene; };
    for (Case c : {Case{1, "Scenes/scene.txt"}, Case{2, "Scenes/scene2.txt"}, Case{3, "Scenes/scene.txt"},
                   Case{4, "Scenes/scene4.txt"}}) {
        SCOPED_TRACE(c.type);
        CSceneGenerator g;
        ASSERT_TRUE(g.LoadSavedSceneConfig("Configs/scene.txt", c.type));
        EXPECT_TRUE(g.savedMode);
        EXPECT_EQ(g.configType, c.type);
        EXPECT_STREQ(g.sceneConfig.sceneFile.c_str(), c.scene);
        // The paths from here on must not depend on the type, so they're compared with the same
        // constants in every case.
        EXPECT_STREQ(g.sceneConfig.limitsAndAreasFile.c_str(), "Scenes/limits.txt");
        EXPECT_STREQ(g.sceneConfig.minimapBinFile.c_str(), "Scenes/yard_mm.bin");
        EXPECT_TRUE(g.sceneConfig.bspOptFiles.empty());
        EXPECT_STREQ(g.sceneConfig.configPath.c_str(), "Configs/scene.txt");
    }
    CSceneGenerator g;
    // Set by hand so that the check below shows a failed load clearing the flag, not merely
    // leaving a false value alone.
    g.savedMode = true;
    EXPECT_FALSE(g.LoadSavedSceneConfig("Configs/none.txt", 2));
    EXPECT_FALSE(g.savedMode);
}

// A missing sub configuration and one that leads back to its own file are both left out of their
// slot, and the load as a whole still returns 0.
TEST_F(SceneConfigTest, SubConfigurationsThatExistAreReadAndCyclesAreRefused)
{
    Write("Configs/capsule.txt", SceneConfig());
    // Slot 0 declares two variants, of which capsule.txt exists and gone.txt is never written.
    // Slot 1 declares one, which is main.txt itself.
    Write("Configs/main.txt",
          SceneConfig("slotCount INT 2\r\n"
                      "slotVariantsCount INT 2 sceneNodeId INT 4 mmSceneNodeId INT 9\r\n"
                      "SUB_CONFIG STR \"Configs/capsule.txt\" SUB_CONFIG STR \"Configs/gone.txt\"\r\n"
                      "slotVariantsCount INT 1 sceneNodeId INT 5 mmSceneNodeId INT 6\r\n"
                      "SUB_CONFIG STR \"configs/MAIN.txt\"\r\n",
                      "bspOptCount INT 2 BIN_FILE STR \"a.bspt\" BIN_FILE STR \"b.optm\"\r\n"));
    SSceneConfig config;
    EXPECT_EQ(config.Load("Configs/main.txt"), 0);
    ASSERT_EQ(config.slots.size(), 2u);
    // Two variants were declared but one is kept, so the size of a slot can be smaller than its
    // slotVariantsCount.
    ASSERT_EQ(config.slots[0].size(), 1u);
    // The expected id is the 9 given as mmSceneNodeId, not the 4 given as sceneNodeId in the same
    // slot.
    EXPECT_EQ(config.slots[0][0]->sceneNodeId, 9);
    EXPECT_STREQ(config.slots[0][0]->configPath.c_str(), "Configs/capsule.txt");
    // The second slot names the file itself (in other letter case): refused, logged.
    EXPECT_TRUE(config.slots[1].empty());
    EXPECT_TRUE(log.Mentions("names a file it is read from"));
    EXPECT_EQ(config.bspOptFiles, (std::vector<olk::CAString>{olk::CAString("a.bspt"), olk::CAString("b.optm")}));
}

// Bad counts, a wrong key and a cut-off record must each give a nonzero result and leave a report.
// A code of 0 in the table means that any nonzero result will do.
TEST_F(SceneConfigTest, CraftedScenesFailWithTheirCodes)
{
    struct Case { const char* name; std::string text; int code; };
    // The huge bspOptCount is followed directly by slotCount, so reading stops at the first
    // element, where BIN_FILE is expected. That gives a name mismatch without two billion elements
    // ever being needed.
    const Case cases[] = {
        {"negative count", SceneConfig("slotCount INT -3\r\n"), MDS_ELEMENT_FAILED},
        {"count past the input", SceneConfig("slotCount INT 0\r\n", "bspOptCount INT 2000000000\r\n"),
         MDS_NAME_MISMATCH},
        {"wrong key", "SCENE_CONFIG_FILE RECORD PATH STR \"x\"", MDS_NAME_MISMATCH},
        {"truncated", "SCENE_CONFIG_FILE RECORD PATH_ONLY STR", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Configs/bad.txt", c.text);
        SSceneConfig config;
        const int result = config.Load("Configs/bad.txt");
        EXPECT_NE(result, 0);
        if (c.code != 0)
            EXPECT_EQ(result, c.code);
        EXPECT_FALSE(log.Reports().empty());
    }
    // The generator still enters saved mode with what was read.
    Write("Configs/bad.txt", SceneConfig("slotCount INT -3\r\n"));
    // Load returns an error for this same text, yet LoadConfig answers true. The minimap path is
    // available because it stands before slotCount in the record, so it was read before the
    // failure.
    EXPECT_TRUE(gen.LoadConfig("Configs/bad.txt", 1));
    EXPECT_TRUE(gen.savedMode);
    EXPECT_STREQ(gen.sceneConfig.minimapFile.c_str(), "Scenes/minimap.txt");
}

// A saved scene: the scene and minimap files saved by the engine, the node information and the
// platform list naming its nodes by their saved identities, and the AREAS block.
TEST_F(SceneConfigTest, ASavedSceneIsLoadedInsteadOfGenerated)
{
    {
        // The source scene lives in its own block and is gone before anything is loaded, so the
        // later checks can depend only on the written files. The node names let them tell which
        // node a build call returned.
        UScene source;
        SceneNode* first = source.CreateModelNode(nullptr, nullptr, nullptr, -1, false);
        first->SetName("first", false);
        SceneNode* last = source.CreateModelNode(nullptr, nullptr, nullptr, -1, false);
        last->SetName("last", false);
        source.CreateModelNode(last, nullptr, nullptr, -1, false)->SetName("inside", false);
        ASSERT_EQ(source.Save("scene.txt", false, nullptr), 0);
        // Save writes to disk while the generator reads from the archive, so the bytes are copied
        // across. Scene and minimap get identical content, which means that different results from
        // the two build calls come from the calls themselves.
        Write("Scenes/scene.txt", ReadDisk("scene.txt"));
        Write("Scenes/minimap.txt", ReadDisk("scene.txt"));
        // The materials file the scene names, beside it.
        Write("scene.mat", ReadDisk("scene.mat"));
        Write("Scenes/scene.mat", ReadDisk("scene.mat"));
    }
    Write("Configs/saved.txt", SceneConfig());
    // The nodeId here is a saved identity, which is later looked up in the loaded scene. A
    // childNum of 0 ends the tree at this one node.
    Write("Scenes/nodeinfo.txt", "NodeInfo RECORD nodeId INT 3 level INT 0 levelsCount INT 1 furniture BOOL FALSE "
                                 "sizeX FLT 10 sizeY FLT 10 sizeZ FLT 10 positionX FLT 0 positionY FLT 0 positionZ FLT 0 "
                                 "name STR \"yard\" logInfo INT 1 childNum INT 0 END_OF_NodeInfo");
    Write("Scenes/platforms.txt", CrLf({"LIST_OF_PLATFORMS 1", "PLATFORM", "WIDTH 2", "HEIGHT 2", "PASSABLE TRUE",
                                        "PROJECT_INTO_AXIS 2", "START 0 0 0", "NODE_ID 4", "END_OF_PLATFORM",
                                        "END_OF_LIST_OF_PLATFORMS"}));
    // One file holds both the camera limits and the AREAS block. The three entries share grass.txt
    // and differ in STREAM_ID: 4, none, and 77.
    Write("Scenes/limits.txt", CrLf({"CAMERA_LIMITS BBOX_FROM 0 0 0 BBOX_TO 500 500 100 ZOOM_RANGE 1000 3000 ANGLE_RANGE 20 70",
                                     "END_OF_CAMERA_LIMITS", "AREAS", "AREA_BEGIN STREAM_ID 4",
                                     "FILE_NAME \"Scenes/grass.txt\" END_OF_AREA", "AREA_BEGIN",
                                     "FILE_NAME \"Scenes/grass.txt\" END_OF_AREA", "AREA_BEGIN STREAM_ID 77",
                                     "FILE_NAME \"Scenes/grass.txt\" END_OF_AREA"}));
    // The model set has a single rule, so the valid rule index is 0. The first instance uses it;
    // the second asks for 4. Each instance has sixteen matrix values, with the translation at 12
    // to 14 (5 6 7 for the first), then three extra numbers and the index i.
    Write("Scenes/grass.txt", "AreaWithModels RECORD modelSet ARRAY 1 ModelInArea RECORD modelPath STR \"m.txt\" "
                              "density INT 1 vertDensity INT 1 rotFrom INT 0 rotTo INT 360 step INT 1 scaleFrom INT 50 "
                              "scaleTo INT 200 END_OF_ModelInArea END_OF_modelSet modelsInArea ARRAY 2 "
                              "ModelInArea RECORD 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1 0 0 0 i INT 0 END_OF_ModelInArea "
                              "ModelInArea RECORD 1 0 0 0 0 1 0 0 0 0 1 0 8 9 1 1 0 0 0 i INT 4 END_OF_ModelInArea "
                              "END_OF_modelsInArea names ARRAY 0 END_OF_names END_OF_AreaWithModels");
    // Has to come first: it fills sceneConfig with the paths that the build calls below read from.
    ASSERT_TRUE(gen.LoadConfig("Configs/saved.txt", 1));
    ASSERT_TRUE(gen.savedMode);
    UScene scene, minimap;
    SceneNode* main = gen.BuildScene(&scene, false);
    ASSERT_NE(main, nullptr) << (log.Reports().empty() ? std::string() : log.Reports().back());
    // The scene file and the minimap file are the same, yet the main scene answers with "last" and
    // the minimap with "first".
    EXPECT_STREQ(main->GetName(), "last");
    SceneNode* mm = gen.BuildMinimapScene(&minimap, false);
    ASSERT_NE(mm, nullptr);
    EXPECT_STREQ(mm->GetName(), "first");
    EXPECT_EQ(gen.cameraLimits.box.max.x, 500.0f);
    // The caller owns the returned tree, hence the unique_ptr. The scene is passed in because
    // saved ids must be resolved to its nodes, so it has to be built beforehand.
    std::unique_ptr<CNodeInfo> root(gen.BuildNodeInfoTree(&scene));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name.c_str(), "yard");
    // After loading, nodeId is compared with the node entry found for 3, not with the number from
    // the file.
    EXPECT_EQ(root->nodeId, scene.FindNodeEntry(3));
    std::unique_ptr<PlatformCreator> platforms;
    EXPECT_EQ(gen.BuildPlatforms(&scene, platforms, true, false), 0);
    ASSERT_NE(platforms, nullptr);
    ASSERT_EQ(platforms->Count(), 1);
    SceneNode* inside = scene.FindNodeEntry(4);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(platforms->platforms[0].node, inside);

    // The AREAS block: the entry of node 4 gets its set under that node; the one without
    // STREAM_ID uses 0, which names no node; 77 names no node either. The instance naming rule 4
    // is left out (logged).
    const size_t before = inside->GetChildren().size();
    gen.CreateAreaModels(&scene, false);
    // Three area entries add exactly one child, the group of the entry with STREAM_ID 4. Counting
    // from the earlier size keeps children that were already there out of the result.
    ASSERT_EQ(inside->GetChildren().size(), before + 1);
    SceneNode* group = inside->GetChildren().back();
    ASSERT_EQ(group->GetChildren().size(), 1u);
    // Element 12 is the x translation, 5 for the first instance, so this also shows which of the
    // two was kept.
    EXPECT_EQ((*group->GetChildren()[0]->GetLocalMatrix())[12], 5.0f);
    EXPECT_TRUE(log.Mentions("names rule 4"));
}

// Follows one set through reading, attaching, hiding, instantiating, saving and reading back.
TEST_F(SceneConfigTest, AreaModelSetsReadOnceAndInstantiateHiddenWhenHidden)
{
    // In the file text the path has doubled backslashes and a run of six after WORKDATA. The
    // expected result is x\y.txt: the drive and WORKDATA prefix are dropped, runs of backslashes
    // shrink to one and letters become lower case.
    const char* file = "AreaWithModels RECORD modelSet ARRAY 1 ModelInArea RECORD "
                       "modelPath STR \"U:\\\\WORKDATA\\\\\\\\\\\\x\\\\Y.txt\" density INT 3 vertDensity INT 1 "
                       "rotFrom INT 10 rotTo INT 20 step INT 2 scaleFrom INT 50 scaleTo INT 100 END_OF_ModelInArea "
                       "END_OF_modelSet modelsInArea ARRAY 1 ModelInArea RECORD 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 7 8 9 "
                       "i INT 0 END_OF_ModelInArea END_OF_modelsInArea names ARRAY 1 STR \"a\" END_OF_names "
                       "END_OF_AreaWithModels";
    Write("Areas/a.txt", file);
    // Has an empty model set and stops there, so if it were really read, the single rule from
    // a.txt could not remain as the proof below expects.
    Write("Areas/b.txt", "AreaWithModels RECORD modelSet ARRAY 0 END_OF_modelSet");
    CAreaModelSet set;
    // A failed read doesn't count as the one read a set allows: a.txt still loads afterwards.
    EXPECT_FALSE(set.LoadFromFile("Areas/missing.txt"));
    ASSERT_TRUE(set.LoadFromFile("Areas/a.txt"));
    ASSERT_EQ(set.rules.size(), 1u);
    EXPECT_STREQ(set.rules[0].modelPath.c_str(), "x\\y.txt");
    EXPECT_EQ(set.rules[0].density, 3);
    EXPECT_EQ(set.rules[0].rotTo, 20);
    ASSERT_EQ(set.instances.size(), 1u);
    EXPECT_EQ(set.instances[0].matrix[13], 2.0f);
    EXPECT_EQ(set.names, std::vector<olk::CAString>{olk::CAString("a")});
    // A second read, of another file, reads nothing.
    EXPECT_TRUE(set.LoadFromFile("Areas/b.txt"));
    EXPECT_EQ(set.rules.size(), 1u);

    UScene scene;
    SceneNode* parent = scene.CreateModelNode(nullptr, nullptr, nullptr, -1, false);
    set.Attach(parent, &scene, false);
    EXPECT_TRUE(set.IsPlaced());
    // Hidden before any instance exists. The group must still be hidden once Instantiate has made
    // the nodes, so the order of these two calls is the point of the check.
    set.Show(false);
    set.Instantiate();
    ASSERT_NE(set.instances[0].node, nullptr);
    EXPECT_TRUE(set.group->IsHidden());
    // Without a "_pltbsp" companion of its model the rule has no platform path: no collision.
    EXPECT_TRUE(set.rules[0].platformPath.IsEmpty());
    EXPECT_EQ(set.instances[0].node->GetBSPTree(), nullptr);
    std::vector<SceneNode*> nodes;
    set.CollectInstanceNodes(nodes);
    EXPECT_EQ(nodes, std::vector<SceneNode*>{set.instances[0].node});

    // Saving writes what was read.
    ScratchFolder scratch;
    olk::CVirtualFileSystem disk;
    // Adapter that gives the record functions an object with the LoadSave signature they call. It
    // ignores the name and number it's handed and passes fixed ones to the set. It holds a plain
    // pointer, so the set must outlive it.
    struct Root
    {
        CAreaModelSet* set;
        int LoadSave(int flags, CMDSStream* stream, const char*, int) { return set->LoadSave(flags, stream, "", 2); }
    } root{&set};
    olk::CAString out("areas_out.txt");
    ASSERT_EQ(SaveRecordFile(&disk, out, root, lsmTemplate), 0);
    // A fresh set, so the values checked below can come only from the saved file.
    CAreaModelSet back;
    Root backRoot{&back};
    ASSERT_EQ(LoadRecordFile(&disk, out, backRoot, lsmTemplate), 0) << ReadDisk("areas_out.txt");
    EXPECT_EQ(back.rules.size(), 1u);
    ASSERT_EQ(back.instances.size(), 1u);
    // The three numbers after the matrix, 7 8 9, survive the round trip; index 2 is the last of
    // them.
    EXPECT_EQ(back.instances[0].extra[2], 9.0f);
    // The shortened path is what comes back, so saving and reading again does not change it
    // further.
    EXPECT_STREQ(back.rules[0].modelPath.c_str(), "x\\y.txt");
}

} // namespace
