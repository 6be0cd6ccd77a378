// The components configuration file: what the reader fills for every version, what the writer
// writes, includes, and the failures of crafted files.

#include "game/map/generator/CSceneGenerator.h"
#include "tests/game/map/GeneratorTestSupport.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace gentest;

namespace {

// Binary mode keeps every CR LF as it is on disk, which the searches for "\r\n" and the byte
// comparison of two written files depend on. A file that cannot be opened gives an empty string,
// not an error, so two failed reads would compare equal; the round-trip test therefore asserts
// that the first text is not empty.
std::string ReadDisk(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A version-15 file with everything the writer writes.
std::string FullConfig()
{
    // The order inside TREES matters. "rooms" stands before "main" because "main" copies it by
    // name, and in "main" the node "room" stands before "house" because a COMP entry takes a node
    // that was read earlier and is still pending. The number after SUBCOMPONENT is the count of
    // child entries that follow: 2 for the first slot of "house", 0 for the second.
    // ExpectFullLibrary checks these values one by one, so the two must be changed together.
    return CrLf({
        "CONFIG_VERSION 15",
        "COMPONENTS_CONFIG",
        "  COMPONENTS",
        "    COMPONENT",
        "      NAME \"room\"",
        "      XSIZE 200 YSIZE 100 ZSIZE 300 LEVELS 1",
        "      MODELS",
        "        MDL_VARIANT",
        "          MODEL_ROT 90 MODEL_MIRROR 1 MODEL_PARTICLE FALSE",
        "          MODEL \"Models/room_a.txt\"",
        "          PLTBSP_MDL \"Models/room_a_pltbsp.txt\"",
        "        END_OF_MDL_VARIANT",
        "        MDL_VARIANT",
        "          MODEL_PARTICLE TRUE",
        "          MODEL \"Particles/smoke.txt\"",
        "        END_OF_MDL_VARIANT",
        "      END_OF_MODELS",
        "      PROPERTIES ; name type count data",
        "        PROPERTY \"Sturdiness\" CPT_INT 1 3",
        "        PROPERTY \"Scale\" CPT_FLOAT 2 0.5 1.25",
        "        PROPERTY \"Areas\" CPT_FILE 2 \"a.txt\" \"b \\\"q\\\".txt\"",
        "      END_OF_PROPERTIES",
        "    END_OF_COMPONENT",
        "    COMPONENT",
        "      NAME \"house\"",
        "      XSIZE 400 YSIZE 400 ZSIZE 600 LEVELS 2",
        "      SUBCOMPONENTS",
        "        SUBCOMPONENT \"ground floor\" 0 0 0 200 100 300 0 1",
        "        SUBCOMPONENT \"upper floor\" 0 0 300 200 100 300 1 1",
        "      END_OF_SUBCOMPONENTS",
        "    END_OF_COMPONENT",
        "  END_OF_COMPONENTS",
        "  TREES",
        "    TREE \"rooms\" 1 0 1",
        "      LOGICAL_TYPE \"Room\"",
        "      NODE NAME \"room\" END_OF_NODE",
        "    END_OF_TREE",
        "    TREE \"main\" 0 1 0",
        "      LOGICAL_TYPE \"Building\"",
        "      NODE NAME \"room\"",
        "        SCENE_SAVES",
        "          SCENE_SAVE_BEGIN SCENE_SAVE_DAYTIME 2 SAVED_SCENE_PATH \"s/a.txt\" SAVED_SCENE_VARIANT_STRING \"01\" SCENE_SAVE_END",
        "        END_OF_SCENE_SAVES",
        "      END_OF_NODE",
        "      NODE NAME \"house\"",
        "        SUBCOMPONENTS",
        "          SUBCOMPONENT 2",
        "            COMP \"room\" 180 2 0 0 1 LOGICAL_TYPE \"Corridor\"",
        "            TREE \"rooms\" 270 0 0 1 0 LOGICAL_TYPE \"Part\"",
        "          SUBCOMPONENT 0",
        "        END_OF_SUBCOMPONENTS",
        "      END_OF_NODE",
        "    END_OF_TREE",
        "  END_OF_TREES",
        "  PRIMARY_TREES TREE \"main\" END_OF_PRIMARY_TREES",
        "  MAIN_LIGHTS",
        "    LIGHTS_DAY \"day.txt\" LIGHTS_TWL \"twl.txt\"",
        "    LIGHTS_OFFSET 1.7 -2.9 3",
        "  END_OF_MAIN_LIGHTS",
        "END_OF_COMPONENTS_CONFIG",
        "CAMERA_LIMITS BBOX_FROM -100 -200 -10 BBOX_TO 5000 6000 700 ZOOM_RANGE 900 2500 ANGLE_RANGE 25 65",
        "END_OF_CAMERA_LIMITS",
    });
}

// GoogleTest builds a new fixture object for each test, so a test starts with its own generator
// and its own log. Within one test both are reused: each successful read replaces the library of
// the read before, while the log reports pile up.
class ComponentsConfigTest : public ArchiveFixture
{
protected:
    // Stores the text under the path and reads it from there at once, returning the reader's code:
    // 0 for success, -1 for a failure. Tests that call it repeatedly use the same default path, so
    // the later text takes the place of the earlier one.
    int ReadText(const std::string& text, const char* path = "Configs/test.txt")
    {
        Write(path, text);
        return gen.ReadComponentsConfig(path, 0, true);
    }

    CSceneGenerator gen;
    maptest::ReportLog log;
};

// Runs on the generator that read FullConfig and again on one that read the writer's output, so it
// may check only what survives writing. The lights offset loses its fraction there and is left to
// the callers. An ASSERT in this helper returns from the helper alone; the calling test goes on.
void ExpectFullLibrary(const CSceneGenerator& gen)
{
    // The size checks are ASSERTs because the lines after them index into the vectors; an EXPECT
    // would go on and read past the end.
    ASSERT_EQ(gen.components.size(), 2u);
    const CComponent& room = *gen.components[0];
    EXPECT_STREQ(room.name.c_str(), "room");
    EXPECT_EQ(room.sizeX, 200);
    EXPECT_EQ(room.sizeZ, 300);
    ASSERT_EQ(room.variants.size(), 2u);
    EXPECT_EQ(room.variants[0].rotation, 90.0f);
    EXPECT_EQ(room.variants[0].mirror, 1);
    EXPECT_FALSE(room.variants[0].particle);
    EXPECT_STREQ(room.variants[0].modelPath.c_str(), "Models/room_a.txt");
    EXPECT_STREQ(room.variants[0].pltbspPath.c_str(), "Models/room_a_pltbsp.txt");
    EXPECT_TRUE(room.variants[1].particle);
    ASSERT_EQ(room.properties.size(), 3u);
    // The first number after the type is the count and the values follow it: "CPT_INT 1 3" is one
    // value, 3, and "CPT_FLOAT 2 0.5 1.25" is two.
    EXPECT_EQ(room.properties[0].ints, std::vector<int>{3});
    EXPECT_EQ(room.properties[1].floats, (std::vector<float>{0.5f, 1.25f}));
    EXPECT_EQ(room.properties[2].type, CPT_FILE);
    ASSERT_EQ(room.properties[2].strings.size(), 2u);
    // A backslash before a quote keeps the quote inside the string, so the file's "b \"q\".txt" is
    // one value with both quotes in it and the backslashes gone.
    EXPECT_STREQ(room.properties[2].strings[1].c_str(), "b \"q\".txt");
    const CComponent& house = *gen.components[1];
    EXPECT_EQ(house.levels, 2);
    ASSERT_EQ(house.slots.size(), 2u);
    EXPECT_STREQ(house.slots[1].desc.c_str(), "upper floor");
    EXPECT_EQ(house.slots[1].posz, 300);
    EXPECT_EQ(house.slots[1].startlevel, 1);

    ASSERT_EQ(gen.trees.size(), 2u);
    const CComponentNode& rooms = *gen.trees[0].root;
    // The three header numbers of a tree are inner, building and own collision, in that order;
    // "rooms" has 1 0 1.
    EXPECT_TRUE(rooms.inner);
    EXPECT_FALSE(rooms.building);
    EXPECT_TRUE(rooms.ownCollision);
    // Logical types are written as names and held as numbers. The names in this text give 10 for
    // "Room", 6 for "Building", 9 for "Corridor" and 12 for "Part".
    EXPECT_EQ(rooms.logicalType, 10);
    // A root is its own parent, not a node with a null parent. A loop that walks upwards has to
    // stop where the parent equals the node, or it never ends.
    EXPECT_EQ(rooms.parent, &rooms);
    const CComponentNode& main = *gen.trees[1].root;
    // Two nodes are read in this tree, but the COMP entry of "house" takes the "room" node out of
    // the pending ones. "house" is what remains at END_OF_TREE and becomes the root.
    EXPECT_EQ(main.component, &house);
    EXPECT_TRUE(main.building);
    EXPECT_EQ(main.logicalType, 6);
    ASSERT_EQ(main.SlotCount(), 2);
    // There is one choice for each slot, starting at 0, even for the second slot, which has no
    // child to choose.
    EXPECT_EQ(main.slotChoice, (std::vector<int>{0, 0}));
    ASSERT_EQ(main.slotChildren[0].size(), 2u);
    EXPECT_TRUE(main.slotChildren[1].empty());
    const CComponentNode& inline0 = *main.slotChildren[0][0];
    EXPECT_EQ(inline0.component, &room);
    // The index is -1 for a child made by COMP; for one made by TREE it is the position of the
    // copied tree in gen.trees, here 0 for "rooms".
    EXPECT_EQ(inline0.treeIndex, -1);
    // The entry reads 180 2 0 0 1: rotation, mirror flags, inner, building, own collision. Its
    // type "Corridor" follows the numbers.
    EXPECT_EQ(inline0.rotation, 180.0f);
    EXPECT_EQ(inline0.mirrorFlags, 2);
    EXPECT_FALSE(inline0.inner);
    EXPECT_TRUE(inline0.ownCollision);
    EXPECT_EQ(inline0.logicalType, 9);
    EXPECT_EQ(inline0.parent, &main);
    // The save was read with the "room" node, before "house" began. It is found on the child
    // because COMP takes over the pending node with what it already holds.
    ASSERT_EQ(inline0.sceneSaves.size(), 1u);
    EXPECT_EQ(inline0.sceneSaves[0], (SSceneSave{"s/a.txt", "01", 2}));
    const CComponentNode& copy = *main.slotChildren[0][1];
    // The entry's flags are 0 1 0 and the root of "rooms" has 1 0 1, so joining them bit by bit
    // sets all three. The logical type is not joined: the entry's "Part" (12) replaces the root's
    // "Room" (10).
    EXPECT_EQ(copy.treeIndex, 0);
    EXPECT_EQ(copy.rotation, 270.0f);
    EXPECT_TRUE(copy.inner);        // ORed with the copied root's
    EXPECT_TRUE(copy.building);
    EXPECT_TRUE(copy.ownCollision);
    EXPECT_EQ(copy.logicalType, 12);
    // The child must be a node of its own. Its rotation and type differ from those of the root in
    // gen.trees, which keeps its own values.
    EXPECT_NE(&copy, gen.trees[0].root.get());

    // Primary trees are kept as positions in gen.trees, so "main", the second tree, is 1.
    EXPECT_EQ(gen.primaryTrees, std::vector<int>{1});
    EXPECT_STREQ(gen.mainLightsDay.c_str(), "day.txt");
    // The text names no night lights, and a light that is not named stays an empty path.
    EXPECT_STREQ(gen.mainLightsNight.c_str(), "");
    EXPECT_STREQ(gen.mainLightsTwilight.c_str(), "twl.txt");
}

TEST_F(ComponentsConfigTest, ReadsEveryPartOfAVersion15File)
{
    ASSERT_EQ(ReadText(FullConfig()), 0) << (log.Reports().empty() ? "" : log.Reports()[0]);
    ExpectFullLibrary(gen);
    // Reading keeps the fraction; it is the writer that drops it, as the round-trip test shows.
    EXPECT_EQ(gen.lightsOffset[0], 1.7f);
    EXPECT_EQ(gen.cameraLimits.box.min.y, -200.0f);
    EXPECT_EQ(gen.cameraLimits.box.max.x, 5000.0f);
    EXPECT_EQ(gen.cameraLimits.zoomMin, 900);
    EXPECT_EQ(gen.cameraLimits.angleMax, 65);
    EXPECT_STREQ(gen.configPath.c_str(), "Configs/test.txt");
}

// The first write may differ from FullConfig, in the lights offset for one. What has to hold is
// that the written text is stable: read into a second generator and written again, it gives the
// same bytes.
TEST_F(ComponentsConfigTest, WriteThenReadGivesTheSameLibraryAndTheSameBytes)
{
    ASSERT_EQ(ReadText(FullConfig()), 0);
    ASSERT_EQ(gen.WriteComponentsConfig("first.txt"), 0);
    const std::string first = ReadDisk("first.txt");
    ASSERT_FALSE(first.empty());
    // rfind with a start position of 0 can match only at the very beginning, so this is a test for
    // a prefix.
    EXPECT_EQ(first.rfind("CONFIG_VERSION 15\r\n", 0), 0u) << first;
    // Paths of files that do not exist are written empty.
    EXPECT_NE(first.find("DUMMY_MDL \"\""), std::string::npos);
    EXPECT_NE(first.find("PLTBSP_MDL \"Models/room_a_pltbsp.txt\""), std::string::npos);
    // The offset is cut towards zero, not rounded: 1.7 becomes 1 and -2.9 becomes -2, where
    // rounding would give 2 and -3.
    EXPECT_NE(first.find("LIGHTS_OFFSET 1 -2 3"), std::string::npos) << first;
    EXPECT_NE(first.find("SUBCOMPONENTS ;desc posx posy posz xsize ysize zsize startlevel levels\r\n"), std::string::npos);

    // A second generator, so that nothing left over from the first read can hide a value the
    // writer failed to put in the text.
    CSceneGenerator back;
    Write("Configs/back.txt", first);
    ASSERT_EQ(back.ReadComponentsConfig("Configs/back.txt", 0, true), 0)
        << (log.Reports().empty() ? "" : log.Reports()[0]) << first;
    ExpectFullLibrary(back);
    EXPECT_EQ(back.lightsOffset[0], 1.0f);
    EXPECT_EQ(back.lightsOffset[1], -2.0f);
    EXPECT_EQ(back.cameraLimits.box.min.x, -100.0f);
    EXPECT_EQ(back.cameraLimits.zoomMax, 2500);
    ASSERT_EQ(back.WriteComponentsConfig("second.txt"), 0);
    // The values lost in the first write are already whole numbers in "back", so the second write
    // has nothing more to cut.
    EXPECT_EQ(ReadDisk("second.txt"), first);
}

TEST_F(ComponentsConfigTest, TreesAreWrittenAfterTheTreesTheyCopy)
{
    CComponent* a = AddComponent(gen, "a", 1, 1);
    auto outer = MakeNode(a);
    // The child points at tree 1, "inner", which is added after "outer". In list order the text
    // would name "inner" before defining it, and a TREE entry whose name matches no tree fails the
    // read.
    AddCandidate(*outer, 0, MakeNode(a))->treeIndex = 1;
    AddTree(gen, "outer", std::move(outer));
    AddTree(gen, "inner", MakeNode(a));
    ASSERT_EQ(gen.WriteComponentsConfig("order.txt"), 0);
    const std::string text = ReadDisk("order.txt");
    EXPECT_LT(text.find("TREE \"inner\""), text.find("TREE \"outer\"")) << text;
    // Five numbers mark this as the child entry inside "outer": rotation, mirror flags and three
    // flags. The header of "inner" has only the three flags, so it cannot match this string by
    // mistake.
    EXPECT_NE(text.find("TREE \"inner\" 0 0 0 0 0 LOGICAL_TYPE \"None\""), std::string::npos) << text;
}

TEST_F(ComponentsConfigTest, AnEmptyLibraryWritesEmptyBlocksAndNoMainLights)
{
    // An offset alone does not bring out the MAIN_LIGHTS block. With no light path set the block
    // is left out and the 5 is not written.
    gen.lightsOffset[0] = 5.0f;
    ASSERT_EQ(gen.WriteComponentsConfig("empty.txt"), 0);
    const std::string text = ReadDisk("empty.txt");
    EXPECT_NE(text.find("COMPONENTS\r\n  END_OF_COMPONENTS"), std::string::npos) << text;
    EXPECT_EQ(text.find("MAIN_LIGHTS"), std::string::npos);
    // A path in a folder that does not exist makes the write return -1.
    EXPECT_EQ(gen.WriteComponentsConfig("no/such/folder/x.txt"), -1);
}

TEST_F(ComponentsConfigTest, AFileWithoutVersionIsReadAsVersion0)
{
    const std::string text = CrLf({
        "COMPONENTS_CONFIG",
        "COMPONENTS COMPONENT NAME \"box\" XSIZE 100 YSIZE 50 ZSIZE 20",
        "  MODELS MODEL 90 \"box.txt\" DUMMY_MDL \"box_dummy.txt\" MODEL 45 \"bad.txt\" END_OF_MODELS",
        "END_OF_COMPONENT END_OF_COMPONENTS",
        "END_OF_COMPONENTS_CONFIG",
    });
    // The rotation 45 makes no variant; its path is then read as a keyword, which fails the component.
    EXPECT_EQ(ReadText(text), -1);
    // A component is added only once it has been read to its end, so the failed "box" leaves
    // nothing behind, not even with its valid first variant.
    EXPECT_TRUE(gen.components.empty());
    // The same component without the faulty rotation. In this old form the rotation stands
    // directly after MODEL, and the DUMMY_MDL and PLTBSP_MDL paths that follow belong to the
    // variant MODEL has just made.
    const std::string good = CrLf({
        "COMPONENTS_CONFIG",
        "COMPONENTS COMPONENT NAME \"box\" XSIZE 100 YSIZE 50 ZSIZE 20",
        "  MODELS MODEL 90 \"box.txt\" DUMMY_MDL \"box_dummy.txt\" PLTBSP_MDL \"p.txt\" END_OF_MODELS",
        "END_OF_COMPONENT END_OF_COMPONENTS",
        "TREES TREE \"t\" NODE NAME \"box\" END_OF_NODE END_OF_TREE END_OF_TREES",
        "END_OF_COMPONENTS_CONFIG",
    });
    ASSERT_EQ(ReadText(good), 0);
    ASSERT_EQ(gen.components.size(), 1u);
    ASSERT_EQ(gen.components[0]->variants.size(), 1u);
    EXPECT_EQ(gen.components[0]->variants[0].rotation, 90.0f);
    EXPECT_STREQ(gen.components[0]->variants[0].dummyPath.c_str(), "box_dummy.txt");
    EXPECT_STREQ(gen.components[0]->variants[0].pltbspPath.c_str(), "p.txt");
    // Before version 10 the camera limits grow by each tree root component's size.
    EXPECT_EQ(gen.cameraLimits.box.max.x, 100.0f);
    EXPECT_EQ(gen.cameraLimits.box.max.y, 50.0f);
    EXPECT_EQ(gen.cameraLimits.box.min.x, 0.0f);
}

// One crafted file per version: the child entry "COMP" and the tree header carry what the version
// gives them; everything else of the entry is read as the next keyword.
TEST_F(ComponentsConfigTest, VersionTableDecidesWhatHeadersAndEntriesCarry)
{
    // The two strings are the parts of the text that change with the version: what follows the
    // tree's name and what follows the name in the COMP entry. The rest are the values expected on
    // the root and on its child.
    struct Case
    {
        int version;
        const char* header;
        const char* entry;
        bool rootInner, rootBuilding, rootOwn;
        int mirror;
        bool inner, building, own;
        int logicalType;
    };
    // Reading down the rows, the entry gains inner by version 4, building by 6, own collision by 9
    // and the logical type by 11. The header has two flags at version 7 and three at 9. A flag the
    // version does not carry stays false. In the row for 11 the header's third number is 2, which
    // counts as true.
    const Case cases[] = {
        {1, "", "90 3", false, false, false, 3, false, false, false, 0},
        {4, "", "90 3 1", false, false, false, 3, true, false, false, 0},
        {6, "", "90 3 1 1", false, false, false, 3, true, true, false, 0},
        {7, "1 1", "90 3 1 1", true, true, false, 3, true, true, false, 0},
        {9, "1 1 1", "90 3 0 1 1", true, true, true, 3, false, true, true, 0},
        {11, "0 0 2 LOGICAL_TYPE \"Roof\"", "90 3 0 0 1 LOGICAL_TYPE \"Room\"", false, false, true, 3, false,
         false, true, 10},
        {15, "0 0 0 LOGICAL_TYPE \"Roof\"", "90 3 0 0 0 LOGICAL_TYPE \"Room\"", false, false, false, 3, false,
         false, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string version = "CONFIG_VERSION " + std::to_string(c.version);
        const std::string header = std::string("TREES TREE \"t\" ") + c.header;
        const std::string entry = std::string("SUBCOMPONENTS SUBCOMPONENT 1 COMP \"leaf\" ") + c.entry;
        // "leaf" has to be read before "top" so that it is pending when the COMP entry asks for
        // it; "top" then remains as the root. Component "top" declares one slot, which the entry
        // fills with one child.
        const std::string text = CrLf({
            version.c_str(),
            "COMPONENTS_CONFIG",
            "COMPONENTS",
            "COMPONENT NAME \"leaf\" END_OF_COMPONENT",
            "COMPONENT NAME \"top\" SUBCOMPONENTS SUBCOMPONENT \"s\" 0 0 0 0 0 0 0 1 END_OF_SUBCOMPONENTS",
            "END_OF_COMPONENT",
            "END_OF_COMPONENTS",
            header.c_str(),
            "NODE NAME \"leaf\" END_OF_NODE",
            "NODE NAME \"top\"",
            entry.c_str(),
            "END_OF_SUBCOMPONENTS END_OF_NODE",
            "END_OF_TREE END_OF_TREES",
            "END_OF_COMPONENTS_CONFIG",
            "CAMERA_LIMITS ZOOM_RANGE 1 2 END_OF_CAMERA_LIMITS",
        });
        // The camera block stands in the text for every version, and the read must also succeed
        // for those that do not use it.
        ASSERT_EQ(ReadText(text), 0) << (log.Reports().empty() ? "" : log.Reports().back());
        ASSERT_EQ(gen.trees.size(), 1u);
        const CComponentNode& root = *gen.trees[0].root;
        EXPECT_STREQ(root.component->name.c_str(), "top");
        EXPECT_EQ(root.inner, c.rootInner);
        EXPECT_EQ(root.building, c.rootBuilding);
        EXPECT_EQ(root.ownCollision, c.rootOwn);
        ASSERT_EQ(root.slotChildren.size(), 1u);
        const CComponentNode& child = *root.slotChildren[0][0];
        EXPECT_EQ(child.rotation, 90.0f);
        EXPECT_EQ(child.mirrorFlags, c.mirror);
        EXPECT_EQ(child.inner, c.inner);
        EXPECT_EQ(child.building, c.building);
        EXPECT_EQ(child.ownCollision, c.own);
        EXPECT_EQ(child.logicalType, c.logicalType);
        // The camera-limits block is read from version 10 on.
        EXPECT_EQ(gen.cameraLimits.zoomMin, c.version >= 10 ? 1 : 1000);
    }
}

TEST_F(ComponentsConfigTest, Version12SkipsHeaderSavesAndReadsTreeChildSaves)
{
    // In version 12 the saves in a tree header are passed over up to END_OF_SCENE_SAVES, which may
    // also stand there alone, as for "big". The saves behind a TREE child entry are kept and end
    // up on that child.
    const std::string text = CrLf({
        "CONFIG_VERSION 12",
        "COMPONENTS_CONFIG",
        "COMPONENTS COMPONENT NAME \"leaf\" END_OF_COMPONENT",
        "COMPONENT NAME \"top\" SUBCOMPONENTS SUBCOMPONENT \"s\" 0 0 0 0 0 0 0 1 END_OF_SUBCOMPONENTS END_OF_COMPONENT",
        "END_OF_COMPONENTS",
        "TREES",
        "TREE \"small\" 0 0 0 LOGICAL_TYPE \"Part\" SCENE_SAVES SAVED_SCENE_PATH \"x\" END_OF_SCENE_SAVES",
        "NODE NAME \"leaf\" END_OF_NODE END_OF_TREE",
        "TREE \"big\" 0 0 0 LOGICAL_TYPE \"None\" END_OF_SCENE_SAVES",
        "NODE NAME \"top\" SUBCOMPONENTS SUBCOMPONENT 1",
        "  TREE \"small\" 0 0 0 0 0 LOGICAL_TYPE \"Part\"",
        "  SCENE_SAVES SAVED_SCENE_PATH \"p1\" SAVED_SCENE_VARIANT_STRING \"v1\"",
        "  SAVED_SCENE_PATH \"p2\" SAVED_SCENE_VARIANT_STRING \"v2\" END_OF_SCENE_SAVES",
        "END_OF_SUBCOMPONENTS END_OF_NODE END_OF_TREE",
        "END_OF_TREES",
        "END_OF_COMPONENTS_CONFIG",
    });
    ASSERT_EQ(ReadText(text), 0) << (log.Reports().empty() ? "" : log.Reports().back());
    ASSERT_EQ(gen.trees.size(), 2u);
    // The type "Part" stands before the skipped saves and must not be lost with them.
    EXPECT_EQ(gen.trees[0].root->logicalType, 12);
    const CComponentNode& child = *gen.trees[1].root->slotChildren[0][0];
    EXPECT_EQ(child.treeIndex, 0);
    ASSERT_EQ(child.sceneSaves.size(), 2u);
    // No daytime is given for these saves, so it is 1.
    EXPECT_EQ(child.sceneSaves[1], (SSceneSave{"p2", "v2", 1}));
}

TEST_F(ComponentsConfigTest, OlderSaveListsCloseEachSaveWithItsVariantString)
{
    // Up to this version there are no begin and end words around a save; its variant string
    // completes it. A word the list does not know is passed over without failing the read.
    const std::string text = CrLf({
        "CONFIG_VERSION 14",
        "COMPONENTS_CONFIG COMPONENTS COMPONENT NAME \"leaf\" END_OF_COMPONENT END_OF_COMPONENTS",
        "TREES TREE \"t\" 0 0 0 LOGICAL_TYPE \"None\"",
        "NODE NAME \"leaf\" SCENE_SAVES SCENE_SAVE_DAYTIME 3 SAVED_SCENE_PATH \"a\" SAVED_SCENE_VARIANT_STRING \"1\"",
        "SAVED_SCENE_PATH \"b\" SAVED_SCENE_VARIANT_STRING \"2\" UNKNOWN_WORD END_OF_SCENE_SAVES END_OF_NODE",
        "END_OF_TREE END_OF_TREES END_OF_COMPONENTS_CONFIG",
    });
    ASSERT_EQ(ReadText(text), 0);
    const CComponentNode& root = *gen.trees[0].root;
    ASSERT_EQ(root.sceneSaves.size(), 2u);
    EXPECT_EQ(root.sceneSaves[0], (SSceneSave{"a", "1", 3}));
    // The daytime 3 belonged to the first save alone. It goes back to 1 once that save is
    // complete, so "b" does not inherit it.
    EXPECT_EQ(root.sceneSaves[1], (SSceneSave{"b", "2", 1}));
}

TEST_F(ComponentsConfigTest, IncludesAreReadOnceAndRetriedAfterAFailure)
{
    Write("Configs/lib.txt", CrLf({
                                 "CONFIG_VERSION 15 COMPONENTS_CONFIG",
                                 "COMPONENTS COMPONENT NAME \"lib\" XSIZE 5 END_OF_COMPONENT END_OF_COMPONENTS",
                                 "TREES TREE \"libtree\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"lib\" END_OF_NODE END_OF_TREE END_OF_TREES",
                                 "PRIMARY_TREES TREE \"libtree\" END_OF_PRIMARY_TREES",
                                 "END_OF_COMPONENTS_CONFIG",
                             }));
    // The first two includes differ only in letter case and must count as one file. The missing
    // file is named twice because a failed include is not remembered, so the second line tries it
    // again.
    const std::string text = CrLf({
        "CONFIG_VERSION 15 COMPONENTS_CONFIG",
        "INCLUDE \"Configs/LIB.txt\"",
        "INCLUDE \"configs/lib.txt\"",
        "INCLUDE \"Configs/missing.txt\"",
        "INCLUDE \"Configs/missing.txt\"",
        "COMPONENTS COMPONENT NAME \"own\" END_OF_COMPONENT END_OF_COMPONENTS",
        "TREES TREE \"owntree\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"lib\" END_OF_NODE END_OF_TREE END_OF_TREES",
        "END_OF_COMPONENTS_CONFIG",
    });
    // An include that fails does not fail the file that names it.
    ASSERT_EQ(ReadText(text), 0);
    ASSERT_EQ(gen.components.size(), 2u);   // the library once
    EXPECT_TRUE(gen.components[0]->included);
    EXPECT_FALSE(gen.components[1]->included);
    ASSERT_EQ(gen.includedFiles.size(), 1u);
    // The path is kept in lower case, which is how "Configs/LIB.txt" and "configs/lib.txt" are
    // found to be the same. The missing file is not in the list.
    EXPECT_STREQ(gen.includedFiles[0].c_str(), "configs/lib.txt");
    EXPECT_TRUE(gen.primaryTrees.empty());   // primary trees of an included file are ignored
    ASSERT_EQ(gen.trees.size(), 2u);
    EXPECT_TRUE(gen.trees[0].included);

    ASSERT_EQ(gen.WriteComponentsConfig("out.txt"), 0);
    const std::string out = ReadDisk("out.txt");
    // The writer puts the INCLUDE line in place of what came from that file. Writing the included
    // parts as well would define them twice on the next read.
    EXPECT_NE(out.find("INCLUDE \"configs/lib.txt\""), std::string::npos);
    // The name alone would be found, since the node in "owntree" also says NAME "lib". A component
    // is told apart by the XSIZE on the line after its name.
    EXPECT_EQ(out.find("NAME \"lib\"\r\n      XSIZE"), std::string::npos) << out;
    EXPECT_EQ(out.find("\"libtree\""), std::string::npos);
    EXPECT_NE(out.find("TREE \"owntree\""), std::string::npos);

    // A second top-level read starts with an empty include list.
    ASSERT_EQ(ReadText(text), 0);
    // If the list were kept, the library would be skipped as already read, and the node in
    // "owntree" would name a component that is no longer there.
    EXPECT_EQ(gen.components.size(), 2u);
}

TEST_F(ComponentsConfigTest, ACyclicIncludeFailsThatIncludeWithALoggedReason)
{
    Write("Configs/a.txt", CrLf({"COMPONENTS_CONFIG INCLUDE \"Configs/b.txt\"",
                                 "COMPONENTS COMPONENT NAME \"a\" END_OF_COMPONENT END_OF_COMPONENTS",
                                 "END_OF_COMPONENTS_CONFIG"}));
    // Both includes point at files still being read: "A.txt" is the outer file in other letters
    // and "b.txt" is this file itself. Each is refused, and reading of b.txt goes on with its
    // component.
    Write("Configs/b.txt", CrLf({"COMPONENTS_CONFIG INCLUDE \"Configs/A.txt\" INCLUDE \"Configs/b.txt\"",
                                 "COMPONENTS COMPONENT NAME \"b\" END_OF_COMPONENT END_OF_COMPONENTS",
                                 "END_OF_COMPONENTS_CONFIG"}));
    ASSERT_EQ(gen.ReadComponentsConfig("Configs/a.txt", 0, true), 0);
    ASSERT_EQ(gen.components.size(), 2u);
    // "b" comes first because an include is read completely at the place where it stands, before
    // the rest of the file that names it.
    EXPECT_STREQ(gen.components[0]->name.c_str(), "b");
    EXPECT_STREQ(gen.components[1]->name.c_str(), "a");
    EXPECT_TRUE(log.Mentions("cyclic INCLUDE"));
}

TEST_F(ComponentsConfigTest, TreeAndPrimaryListEdges)
{
    const std::string text = CrLf({
        "CONFIG_VERSION 15 COMPONENTS_CONFIG",
        "COMPONENTS COMPONENT NAME \"x\" END_OF_COMPONENT END_OF_COMPONENTS",
        "TREES TREE \"empty\" 0 0 0 LOGICAL_TYPE \"None\" END_OF_TREE",
        "TREE \"pair\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"x\" END_OF_NODE NODE NAME \"x\" END_OF_NODE",
        "NODE NAME \"x\" SUBCOMPONENTS SUBCOMPONENT 1 COMP \"x\" 0 0 0 0 0 LOGICAL_TYPE \"None\" END_OF_SUBCOMPONENTS END_OF_NODE",
        "END_OF_TREE END_OF_TREES",
        "PRIMARY_TREES END_OF_PRIMARY_TREES",
        "PRIMARY_TREES TREE \"nothing\" TREE \"pair\" END_OF_PRIMARY_TREES",
        "END_OF_COMPONENTS_CONFIG",
    });
    ASSERT_EQ(ReadText(text), 0);
    ASSERT_EQ(gen.trees.size(), 1u);   // END_OF_TREE without NODE adds none
    EXPECT_STREQ(gen.trees[0].name.c_str(), "pair");
    // A name that matches no tree keeps its place in the list as -1, so users of the list have to
    // check for it. "pair" is 0 because "empty" added no tree. The empty PRIMARY_TREES block
    // before it adds no entry.
    EXPECT_EQ(gen.primaryTrees, (std::vector<int>{-1, 0}));
    // The third node's COMP child takes the first pending node; the root is the first node still
    // pending at END_OF_TREE, the second, which has no slots.
    const CComponentNode& root = *gen.trees[0].root;
    EXPECT_EQ(root.SlotCount(), 0);
}

TEST_F(ComponentsConfigTest, ANegativeMirrorFailsTheReadButReadingGoesOn)
{
    const std::string text = CrLf({
        "CONFIG_VERSION 15 COMPONENTS_CONFIG",
        "COMPONENTS COMPONENT NAME \"x\" MODELS MDL_VARIANT MODEL_MIRROR -2 MODEL \"x.txt\" END_OF_MDL_VARIANT",
        "END_OF_MODELS END_OF_COMPONENT COMPONENT NAME \"y\" END_OF_COMPONENT END_OF_COMPONENTS",
        "END_OF_COMPONENTS_CONFIG",
    });
    EXPECT_EQ(ReadText(text), -1);
    // Unlike a fault that stops a component, this one is only remembered for the return code. "x"
    // is kept with its value of -2, and "y" after it is still read, so a result of -1 does not
    // mean that the library is empty.
    ASSERT_EQ(gen.components.size(), 2u);
    EXPECT_EQ(gen.components[0]->variants[0].mirror, -2);
    EXPECT_TRUE(log.Mentions("negative MODEL_MIRROR"));
}

// Every crafted fault fails with a logged reason; what was appended before stays.
TEST_F(ComponentsConfigTest, CraftedFaultsFailWithALoggedReason)
{
    // One component "x" with one slot is enough for the tree cases below. The space at the end
    // keeps its last keyword apart from the text added to it.
    const std::string head = "CONFIG_VERSION 15 COMPONENTS_CONFIG COMPONENTS COMPONENT NAME \"x\" "
                             "SUBCOMPONENTS SUBCOMPONENT \"s\" 0 0 0 0 0 0 0 1 END_OF_SUBCOMPONENTS "
                             "END_OF_COMPONENT END_OF_COMPONENTS ";
    struct Case
    {
        const char* name;
        std::string text;
        // The number of trees that must remain after the failed read.
        size_t trees;
    };
    // The truncated texts make sure that the end of the file inside a block is an error and not an
    // endless wait for the closing word. The huge and negative counts must be refused as counts.
    // In the COMP case "x" is the node still being read, so it is not pending yet. The last case
    // leaves one tree because "t" was complete before the fault.
    const Case cases[] = {
        {"no header", "COMPONENTS END_OF_COMPONENTS_CONFIG", 0},
        {"version without header", "CONFIG_VERSION 3 COMPONENTS END_OF_COMPONENTS_CONFIG", 0},
        {"unknown outer keyword", head + "NODE END_OF_COMPONENTS_CONFIG", 0},
        {"truncated component", "COMPONENTS_CONFIG COMPONENTS COMPONENT NAME \"x\" XSIZE 4", 0},
        {"truncated main lights", head + "MAIN_LIGHTS LIGHTS_OFFSET 1 2 3", 0},
        {"truncated node saves", head + "TREES TREE \"t\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"x\" SCENE_SAVES "
                                        "SAVED_SCENE_PATH \"a\"", 0},
        {"truncated version-12 skip", "CONFIG_VERSION 12 COMPONENTS_CONFIG TREES TREE \"t\" 0 0 0 LOGICAL_TYPE \"None\" "
                                      "SCENE_SAVES SAVED_SCENE_PATH", 0},
        {"truncated primary list", head + "PRIMARY_TREES TREE", 0},
        {"node names no component", head + "TREES TREE \"t\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"nope\" END_OF_NODE "
                                           "END_OF_TREE END_OF_TREES END_OF_COMPONENTS_CONFIG", 0},
        {"COMP names no pending node", head + "TREES TREE \"t\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"x\" SUBCOMPONENTS "
                                              "SUBCOMPONENT 1 COMP \"x\" 0 0 0 0 0 LOGICAL_TYPE \"None\" "
                                              "END_OF_SUBCOMPONENTS END_OF_NODE END_OF_TREE END_OF_TREES "
                                              "END_OF_COMPONENTS_CONFIG", 0},
        {"TREE names no tree", head + "TREES TREE \"t\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"x\" SUBCOMPONENTS "
                                      "SUBCOMPONENT 1 TREE \"nope\" 0 0 0 0 0 LOGICAL_TYPE \"None\" "
                                      "END_OF_SUBCOMPONENTS END_OF_NODE END_OF_TREE END_OF_TREES "
                                      "END_OF_COMPONENTS_CONFIG", 0},
        {"huge child count", head + "TREES TREE \"t\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"x\" SUBCOMPONENTS "
                                    "SUBCOMPONENT 2000000000 END_OF_SUBCOMPONENTS END_OF_NODE END_OF_TREE "
                                    "END_OF_TREES END_OF_COMPONENTS_CONFIG", 0},
        {"negative child count", head + "TREES TREE \"t\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"x\" SUBCOMPONENTS "
                                        "SUBCOMPONENT -1 END_OF_SUBCOMPONENTS END_OF_NODE END_OF_TREE "
                                        "END_OF_TREES END_OF_COMPONENTS_CONFIG", 0},
        {"huge property count", "COMPONENTS_CONFIG COMPONENTS COMPONENT NAME \"x\" PROPERTIES PROPERTY \"p\" "
                                "CPT_INT 1000000000 1 END_OF_PROPERTIES", 0},
        {"unknown property type", "COMPONENTS_CONFIG COMPONENTS COMPONENT NAME \"x\" PROPERTIES PROPERTY \"p\" "
                                  "CPT_BOOL 1 1 END_OF_PROPERTIES", 0},
        {"path before MODEL", "CONFIG_VERSION 2 COMPONENTS_CONFIG COMPONENTS COMPONENT NAME \"x\" MODELS MDL_VARIANT "
                              "DUMMY_MDL \"d.txt\" MODEL \"m.txt\" END_OF_MDL_VARIANT END_OF_MODELS", 0},
        {"version-1 models", "CONFIG_VERSION 1 COMPONENTS_CONFIG COMPONENTS COMPONENT NAME \"x\" MODELS MDL_VARIANT "
                             "MODEL \"m.txt\" END_OF_MDL_VARIANT END_OF_MODELS END_OF_COMPONENT", 0},
        {"bad child entry", head + "TREES TREE \"t\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"x\" SUBCOMPONENTS "
                                   "SUBCOMPONENT 1 NODE", 0},
        {"no END_OF_TREES", head + "TREES TREE \"t\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"x\" END_OF_NODE "
                                   "END_OF_TREE COMPONENTS", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps the reports of earlier cases, so a new one shows only as a growth of the
        // count.
        const size_t before = log.Reports().size();
        EXPECT_EQ(ReadText(c.text), -1);
        EXPECT_GT(log.Reports().size(), before);
        EXPECT_EQ(gen.trees.size(), c.trees);
    }
}

TEST_F(ComponentsConfigTest, AMissingFileLeavesTheGeneratorAlone)
{
    CComponent* a = AddComponent(gen, "kept", 1, 0);
    EXPECT_EQ(gen.ReadComponentsConfig("Configs/none.txt", 0, true), -1);
    ASSERT_EQ(gen.components.size(), 1u);
    // The same pointer shows that the component was left in place and not removed and made again:
    // a file that cannot be opened fails before the library is cleared.
    EXPECT_EQ(gen.components[0].get(), a);
}

} // namespace
