// The component library, its trees, the generator's helpers, variant strings, the selected tree and
// the hand-over of the area set.

#include "game/map/areas/CAreasMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/game/map/GeneratorTestSupport.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace gentest;

namespace {

// A copy of a root whose slot holds a copy of another tree keeps that copy's tree index, and
// changing the copy leaves the original alone.
TEST(CComponentNode, CopyOfARootHoldingTreeCopiesIsDeepAndKeepsTreeIndices)
{
    CSceneGenerator gen;
    CComponent* house = AddComponent(gen, "house", 1, 1);
    CComponent* room = AddComponent(gen, "room", 2, 0);
    // Both candidates of slot 0 are of the same component and differ only in tree index, 3 and -1,
    // so the copy has to carry the indices over node by node and cannot derive them from the
    // component.
    auto root = MakeNode(house);
    root->rotation = 90.0f;
    root->sceneSaves.push_back(SSceneSave{"a.txt", "01", 2});
    CComponentNode* child = AddCandidate(*root, 0, MakeNode(room));
    child->treeIndex = 3;
    child->variantIndex = 1;
    AddCandidate(*root, 0, MakeNode(room))->treeIndex = -1;
    // A choice of 1 picks the second candidate. The copy has to bring it along with the
    // candidates, or the copied root would stand for another selection.
    root->slotChoice[0] = 1;

    CComponentNode copy;
    copy.Copy(*root);
    // The ASSERT forms stop the test here if the slot or its two candidates are absent, because
    // the lines below index into them.
    ASSERT_EQ(copy.SlotCount(), 1);
    ASSERT_EQ(copy.slotChildren[0].size(), 2u);
    EXPECT_EQ(copy.slotChildren[0][0]->treeIndex, 3);
    EXPECT_EQ(copy.slotChildren[0][0]->variantIndex, 1);
    EXPECT_EQ(copy.slotChildren[0][1]->treeIndex, -1);
    // The child's parent must be the new root. If the pointer were copied as it stands, walking up
    // from the copy would lead into the original tree.
    EXPECT_EQ(copy.slotChildren[0][0]->parent, &copy);
    EXPECT_EQ(copy.parent, nullptr);
    EXPECT_EQ(copy.slotChoice, std::vector<int>{1});
    EXPECT_EQ(copy.rotation, 90.0f);
    EXPECT_EQ(copy.sceneSaves, root->sceneSaves);
    EXPECT_NE(copy.slotChildren[0][0].get(), child);

    // One change goes into a copied node and one into the copied candidate list. The original must
    // still show variant 1 and two candidates, which would fail if either the nodes or the list
    // were shared.
    copy.slotChildren[0][0]->variantIndex = 0;
    copy.slotChildren[0].pop_back();
    EXPECT_EQ(child->variantIndex, 1);
    EXPECT_EQ(root->slotChildren[0].size(), 2u);
}

TEST(CComponent, FileListPropertyAnswersOnlyForFileProperties)
{
    CComponent c;
    // The name matches but the type is CPT_INT, so the lookup has to fail because of the type and
    // not because the property is absent.
    SComponentProperty ints;
    ints.name = "Areas";
    ints.type = CPT_INT;
    ints.count = 1;
    ints.ints = {4};
    c.properties.push_back(ints);
    // The list starts with an old entry so that the last argument shows its effect: with false the
    // list is emptied even though the lookup fails, with true the entry stays.
    std::vector<olk::CAString> list{olk::CAString("old")};
    EXPECT_FALSE(c.GetFileListProperty("Areas", list, false));
    EXPECT_TRUE(list.empty());

    list = {olk::CAString("old")};
    EXPECT_FALSE(c.GetFileListProperty("Areas", list, true));
    EXPECT_EQ(list.size(), 1u);

    SComponentProperty files;
    files.name = "Damaged";
    files.type = CPT_FILE;
    files.count = 2;
    files.strings = {olk::CAString("a.txt"), olk::CAString("b.txt")};
    c.properties.push_back(files);
    EXPECT_TRUE(c.GetFileListProperty("Damaged", list, true));
    // With true the files are appended: one old entry and two files make three, which puts "b.txt"
    // at index 2.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[2].c_str(), "b.txt");
    EXPECT_FALSE(c.GetFileListProperty("damaged", list, false));   // case counts
    EXPECT_TRUE(list.empty());
}

TEST(CComponent, IntPropertyAnswersFromTheFirstPropertyOfTheName)
{
    CComponent c;
    // Two properties share one name, first a float and then an int holding 5. The search ends at
    // the first property of that name, so the 5 further back is not used although its type would
    // fit.
    SComponentProperty first;
    first.name = "Sturdiness";
    first.type = CPT_FLOAT;
    first.count = 1;
    first.floats = {2.0f};
    SComponentProperty second = first;
    second.type = CPT_INT;
    second.ints = {5};
    c.properties = {first, second};
    // The -1 shows that a failed call leaves the output alone, so a caller may preset a default
    // and ignore the result.
    int value = -1;
    EXPECT_FALSE(c.GetIntProperty("Sturdiness", value));
    EXPECT_EQ(value, -1);
    // Once the first property is an int it answers with its own 7. The second one with 5 still
    // plays no part.
    c.properties[0].type = CPT_INT;
    c.properties[0].ints = {7};
    EXPECT_TRUE(c.GetIntProperty("Sturdiness", value));
    EXPECT_EQ(value, 7);
    // The count decides whether there is a value, not the vector: ints still holds the 7, yet a
    // count of 0 makes the call fail.
    c.properties[0].count = 0;
    EXPECT_FALSE(c.GetIntProperty("Sturdiness", value));
    // FindProperty goes by name alone, so it still gives index 0 for the property whose count was
    // just set to 0. A name that is not there gives -1.
    EXPECT_EQ(c.FindProperty("Sturdiness"), 0);
    EXPECT_EQ(c.FindProperty("None"), -1);
}

TEST(CComponent, ClearLeavesLevelsAtZeroAndKeepsTheVariants)
{
    CComponent c;
    c.name = "x";
    c.sizeX = 100;
    c.slots.resize(2);
    c.AddVariant("x.txt", 0.0f, 0, false, true);
    c.included = true;
    // The test never sets levels itself, yet it is 1 here and 0 after Clear. A cleared component
    // is therefore not in the same state as a new one, and code that fills it again has to set
    // levels.
    EXPECT_EQ(c.levels, 1);
    c.Clear();
    EXPECT_EQ(c.levels, 0);
    EXPECT_EQ(c.sizeX, 0);
    EXPECT_TRUE(c.name.IsEmpty());
    EXPECT_TRUE(c.slots.empty());
    EXPECT_FALSE(c.included);
    // The variant added above outlives Clear, so a component that is filled a second time begins
    // with its earlier variants in the list.
    EXPECT_EQ(c.variants.size(), 1u);
    EXPECT_EQ(c.variants[0].model, nullptr);
}

TEST(SCameraLimits, StartsAsTheOriginAndExtends)
{
    SCameraLimits limits;
    EXPECT_EQ(limits.box.min.x, 0.0f);
    EXPECT_EQ(limits.box.max.z, 0.0f);
    EXPECT_EQ(limits.zoomMin, 1000);
    EXPECT_EQ(limits.zoomMax, 3000);
    EXPECT_EQ(limits.angleMin, 20);
    EXPECT_EQ(limits.angleMax, 70);
    // The starting box is the single point at the origin, and extending keeps that point inside.
    // Here x and z are positive and move the maximum, y is negative and moves the minimum, and
    // min.x stays at 0.
    limits.Extend(Vector3(100.0f, -50.0f, 20.0f));
    EXPECT_EQ(limits.box.max.x, 100.0f);
    EXPECT_EQ(limits.box.min.y, -50.0f);
    EXPECT_EQ(limits.box.max.z, 20.0f);
    EXPECT_EQ(limits.box.min.x, 0.0f);
}

TEST(SCameraLimits, ReadsItsBlockAndKeepsValuesOfABlockWithoutEnd)
{
    struct Case
    {
        const char* text;
        int result;
        float minX;
        int zoomMax;
    };
    // Read gives 0 only for the rows that have both the opening and the closing word. Values are
    // stored as they are met, so a failure further on does not undo them: without the closing word
    // the box and zoom stay at -10 and 900, and with the stray NAME only the box has been stored.
    // If the opening word is missing, nothing is read and the defaults 0 and 3000 remain.
    const Case cases[] = {
        {"CAMERA_LIMITS END_OF_CAMERA_LIMITS", 0, 0.0f, 3000},
        {"CAMERA_LIMITS BBOX_FROM -10 -20 -30 ZOOM_RANGE 500 900 END_OF_CAMERA_LIMITS", 0, -10.0f, 900},
        {"CAMERA_LIMITS BBOX_FROM -10 -20 -30 ZOOM_RANGE 500 900", -1, -10.0f, 900},
        {"CAMERA_LIMITS BBOX_FROM -10 -20 -30 NAME", -1, -10.0f, 3000},
        {"BBOX_FROM -10 -20 -30 END_OF_CAMERA_LIMITS", -1, 0.0f, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each row gets new limits, so a value that its text does not set shows the default and
        // not a leftover from the row before.
        SCameraLimits limits;
        TextLoader loader(c.text);
        EXPECT_EQ(limits.Read(loader), c.result);
        EXPECT_EQ(limits.box.min.x, c.minX);
        EXPECT_EQ(limits.zoomMax, c.zoomMax);
    }
}

TEST(SCameraLimits, WritesABlockThatReadsBack)
{
    SCameraLimits limits;
    // Extending the origin box by this point gives a minimum of (-100.5, 0, 0) and a maximum of
    // (0, 200, 30). That is why the written text is expected to hold -100.5 0 0, with whole
    // numbers written without decimals.
    limits.Extend(Vector3(-100.5f, 200.0f, 30.0f));
    limits.zoomMin = 700;
    limits.angleMax = 80;
    MDSTextOutStream out(false);
    limits.Write(out);
    const std::string text = out.MemoryText();
    EXPECT_NE(text.find("BBOX_FROM -100.5 0 0"), std::string::npos) << text;
    // The four values checked below all differ from the defaults of a new object, so they can only
    // have come from the text.
    SCameraLimits back;
    TextLoader loader(text.c_str());
    ASSERT_EQ(back.Read(loader), 0);
    EXPECT_EQ(back.box.min.x, -100.5f);
    EXPECT_EQ(back.box.max.y, 200.0f);
    EXPECT_EQ(back.zoomMin, 700);
    EXPECT_EQ(back.angleMax, 80);
}

// Three variants and one slot of four plain candidates, drawn from the state seeded with 0: the
// variant draw gives 2, the candidate draw 3.
class VariantStringTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The random state is reached through static functions and is shared by all generators. It
        // is freed before and after each test so that the draws start afresh from the seed,
        // whatever test ran before.
        CSceneGenerator::FreeRandomState();
        // The last two arguments are the numbers of variants and slots. A leaf has one variant and
        // no slot, so it offers nothing to choose and adds no character to the variant string.
        CComponent* top = AddComponent(gen, "top", 3, 1);
        CComponent* leaf = AddComponent(gen, "leaf", 1, 0);
        auto root = MakeNode(top);
        for (int i = 0; i < 4; ++i)
            AddCandidate(*root, 0, MakeNode(leaf));
        AddTree(gen, "main", std::move(root));
    }
    void TearDown() override { CSceneGenerator::FreeRandomState(); }
    CComponentNode& Root() { return *gen.trees[0].root; }

    // Members are constructed in the order of declaration, so the seed is fixed before the
    // generator exists and is released after the generator is gone.
    FixedSeed seed{0};
    CSceneGenerator gen;
};

TEST_F(VariantStringTest, DrawsEveryChoiceAndAppliesItBack)
{
    // The string has one character for each real choice, the node's own variant first and then the
    // candidate of its slot: variant 2 and candidate 3 give "23". The candidate is also stored in
    // slotChoice while drawing.
    const olk::CAString text = gen.MakeVariantString();
    EXPECT_STREQ(text.c_str(), "23");
    EXPECT_EQ(Root().slotChoice[0], 3);
    EXPECT_EQ(Root().variantIndex, 0);   // drawing does not choose the variant
    // The drawn choice is overwritten so that the 3 found afterwards must come from the string.
    // Applying sets the variant as well, which drawing had left at 0.
    Root().slotChoice[0] = 0;
    EXPECT_EQ(gen.ApplyVariantString(text), 0);
    EXPECT_EQ(Root().variantIndex, 2);
    EXPECT_EQ(Root().slotChoice[0], 3);
}

TEST_F(VariantStringTest, StarKeepsChoicesAndBadCharactersFail)
{
    Root().variantIndex = 1;
    Root().slotChoice[0] = 2;
    int position = 0;
    // A star at the root keeps its slot choice along with its variant. The 1 that follows is not
    // taken as a candidate, so the slot stays at 2.
    EXPECT_TRUE(ParseNodeVariantString(&Root(), position, 2, "*1"));
    EXPECT_EQ(Root().variantIndex, 1);
    EXPECT_EQ(Root().slotChoice[0], 2);

    struct Case
    {
        const char* text;
        bool result;
        int variant;
        int choice;
    };
    // The characters take effect one after the other, so a string that fails late leaves the node
    // half changed: "0" and "24" have already set the variant to 0 and 2 when the slot fails, and
    // the slot keeps its 2. A failure at the first character changes nothing.
    const Case cases[] = {
        {"9", false, 1, 2},     // a first 9 is no variant of three
        {"/", false, 1, 2},     // below '0' compares as a large unsigned index
        {"0", false, 0, 2},     // ends before the slot with four candidates
        {"24", false, 2, 2},    // 4 is no candidate of four
        {"21", true, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A failing row can leave a changed variant behind, so the node and the position are set
        // back before each string is read.
        Root().variantIndex = 1;
        Root().slotChoice[0] = 2;
        position = 0;
        EXPECT_EQ(ParseNodeVariantString(&Root(), position, int(std::strlen(c.text)), c.text), c.result);
        EXPECT_EQ(Root().variantIndex, c.variant);
        EXPECT_EQ(Root().slotChoice[0], c.choice);
    }
}

TEST_F(VariantStringTest, SingleChoicesGiveAnEmptyStringAndSavedModeDrawsNothing)
{
    // The component has one variant, its first slot one candidate and its second slot none.
    // Neither a single option nor an empty slot adds a character, so the string is empty.
    CSceneGenerator plain;
    CComponent* one = AddComponent(plain, "one", 1, 2);
    auto root = MakeNode(one);
    AddCandidate(*root, 0, MakeNode(one));
    AddTree(plain, "t", std::move(root));
    EXPECT_STREQ(plain.MakeVariantString().c_str(), "");

    // The tree of the fixture does have choices, which gave "23" in an earlier test, but in saved
    // mode the string stays empty.
    gen.savedMode = true;
    EXPECT_STREQ(gen.MakeVariantString().c_str(), "");
    EXPECT_TRUE(CSceneGenerator::HasRandomState());
    // "21" fits this tree, yet in saved mode it is not applied: the call gives 1 instead of 0 and
    // the variant stays at 0.
    EXPECT_EQ(gen.ApplyVariantString(olk::CAString("21")), 1);
    EXPECT_EQ(Root().variantIndex, 0);
}

TEST(GeneratorHelpers, CompanionFileNames)
{
    struct Case
    {
        const char* model;
        int kind;
        const char* name;
    };
    // The kind is a single bit that selects a suffix, which goes in front of the extension:
    // "x.txt" with 8 becomes "x_pltbsp.txt". A folder in front of the name is kept, kind 64 gives
    // the model's own name, and an empty name stays empty.
    const Case cases[] = {
        {"x.txt", 8, "x_pltbsp.txt"},
        {"x.txt", 64, "x.txt"},
        {"Models/house.txt", 4, "Models/house_minimap.txt"},
        {"house.txt", 2, "house_dummy.txt"},
        {"house.txt", 16, "house_lmap.txt"},
        {"house.txt", 32, "house_lights.txt"},
        {"house.txt", 128, "house_lights_day.txt"},
        {"house.txt", 256, "house_lights_nght.txt"},
        {"house.txt", 512, "house_lights_twl.txt"},
        {"", 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_STREQ(MakeCompanionFileName(olk::CAString(c.model), c.kind).c_str(), c.name);
    }
    // A name without an extension has no place for the suffix. The result is then empty and the
    // problem is reported, so the log has to exist before the call.
    maptest::ReportLog log;
    EXPECT_STREQ(MakeCompanionFileName(olk::CAString("x"), 8).c_str(), "");
    EXPECT_TRUE(log.Mentions("no extension"));
}

TEST(GeneratorHelpers, MaterialTableBlock)
{
    SceneNode node;
    struct Case
    {
        const char* text;
        int result;
        int count;
        bool table;
    };
    // A table may be filled in although the call fails: without the closing word the result is -1,
    // but the count of 2 and the table are already set. A wrong opening word, a negative count or
    // a huge one fails earlier, and count and table stay untouched. A count of 0 still gives a
    // table that is not null, so callers have to go by the result and not by the pointer.
    const Case cases[] = {
        {"MATS 0 END_OF_MATS", 0, 0, true},
        {"MATS 2 3 5 END_OF_MATS", 0, 2, true},
        {"MATS 2 3 5", -1, 2, true},
        {"MAT 2 3 5 END_OF_MATS", -1, -1, false},
        {"MATS -1 END_OF_MATS", -1, -1, false},
        {"MATS 99999999 1 END_OF_MATS", -1, -1, false},
    };
    maptest::ReportLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextLoader loader(c.text);
        std::unique_ptr<BSPConversionEntry[]> table;
        int count = -1;
        EXPECT_EQ(ReadMaterialTable(loader, table, &node, count), c.result);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(table != nullptr, c.table);
        // The numbers 3 and 5 become the kinds in the order of the text, and the first entry is
        // checked to point at the node that was passed in.
        if (c.count == 2) {
            EXPECT_EQ(table[0].object, &node);
            EXPECT_EQ(table[0].kind, 3);
            EXPECT_EQ(table[1].kind, 5);
        }
    }
}

TEST(GeneratorHelpers, LookupsOverComponentsAndTrees)
{
    CSceneGenerator gen;
    CComponent* a = AddComponent(gen, "a", 1, 2);
    CComponent* b = AddComponent(gen, "b", 1, 0);
    EXPECT_EQ(FindComponent(gen.components, "b"), b);
    EXPECT_EQ(FindComponent(gen.components, "B"), nullptr);

    std::vector<std::unique_ptr<CComponentNode>> pending;
    // With b, a, b in the list, taking "b" removes the first match only. The rest moves up in
    // order, which puts a at the front.
    pending.push_back(MakeNode(b));
    pending.push_back(MakeNode(a));
    pending.push_back(MakeNode(b));
    CComponentNode* firstB = pending[0].get();
    std::unique_ptr<CComponentNode> taken = TakeNodeOfComponent(pending, "b");
    EXPECT_EQ(taken.get(), firstB);
    EXPECT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0]->component, a);
    EXPECT_EQ(TakeNodeOfComponent(pending, "c"), nullptr);

    a->slots[0].desc = "first";
    a->slots[1].desc = "second";
    auto root = MakeNode(a);
    AddCandidate(*root, 0, MakeNode(b));
    CComponentNode* unchosen = AddCandidate(*root, 1, MakeNode(b));
    CComponentNode* chosen = AddCandidate(*root, 1, MakeNode(b));
    // SlotOfNode finds the slot through the parent's choices. Candidate 1 of the second slot is
    // now the chosen one and gives "second"; its neighbour at index 0 is not chosen.
    root->slotChoice[1] = 1;
    EXPECT_STREQ(SlotOfNode(chosen).desc.c_str(), "second");
    EXPECT_STREQ(SlotOfNode(unchosen).desc.c_str(), "first");   // not chosen anywhere: the first slot
    // Three nodes hold b. The search returns the one in the first slot, whether or not another is
    // chosen.
    EXPECT_EQ(FindNodeOfComponent(root.get(), b), root->slotChildren[0][0].get());
    // The move leaves root empty, so the lookups that go through it have to come before this line.
    AddTree(gen, "x", std::move(root));
    AddTree(gen, "y", MakeNode(b));
    AddTree(gen, "x", MakeNode(b));
    // The second argument of FindTree counts trees of the same name from 0: the trees are x, y, x,
    // so "x" with 1 gives index 2.
    EXPECT_EQ(gen.FindTree("x", 0), 0);
    EXPECT_EQ(gen.FindTree("x", 1), 2);
    EXPECT_EQ(gen.FindTree("z", 0), -1);
}

TEST(GeneratorHelpers, LogicalTypeNames)
{
    EXPECT_EQ(LogicalTypeFromName(olk::CAString("Room")), 10);
    // Case counts here too, and a name that is not known gives 0 and not a negative number.
    EXPECT_EQ(LogicalTypeFromName(olk::CAString("room")), 0);
    EXPECT_EQ(LogicalTypeFromName(olk::CAString("Ignore")), 14);
    EXPECT_STREQ(LogicalTypeName(1).c_str(), "Main ground");
    EXPECT_STREQ(LogicalTypeName(15).c_str(), "");
    EXPECT_STREQ(LogicalTypeName(-1).c_str(), "");
}

TEST(GeneratorHelpers, WriterOrderingHelpers)
{
    // Only neighbours are merged. The 1 that returns after the 2s stays, so a list has to be
    // sorted first if each value may remain only once.
    std::vector<int> list{1, 1, 2, 2, 2, 1, 3};
    RemoveAdjacentDuplicates(list);
    EXPECT_EQ(list, (std::vector<int>{1, 2, 1, 3}));

    // A list that loses its last entry gets -1 in its place, while one that was empty from the
    // start stays empty. The two cases can thus still be told apart afterwards.
    std::vector<std::vector<int>> lists{{1, 2}, {2}, {}};
    RemoveTreeReference(lists, 2);
    EXPECT_EQ(lists[0], std::vector<int>{1});
    EXPECT_EQ(lists[1], std::vector<int>{-1});
    EXPECT_TRUE(lists[2].empty());

    CSceneGenerator gen;
    CComponent* a = AddComponent(gen, "a", 1, 1);
    auto root = MakeNode(a);
    // The root comes first, then its candidates. The last node keeps the tree index it was made
    // with and is not collected, which leaves 4 and 1.
    root->treeIndex = 4;
    AddCandidate(*root, 0, MakeNode(a))->treeIndex = 1;
    AddCandidate(*root, 0, MakeNode(a));
    std::vector<int> refs;
    CollectTreeReferences(root.get(), refs);
    EXPECT_EQ(refs, (std::vector<int>{4, 1}));
}

TEST(GeneratorHelpers, SnapMatrixValue)
{
    // Each pair is an input and its expected result. Values closer than about 0.001 to -1, 0 or 1
    // go to that number: 1.0005 is 0.0005 away and gives 1, while 0.999 and 1.001 lie at the limit
    // and must come back exactly as they were.
    const float cases[][2] = {{0.999f, 0.999f}, {1.001f, 1.001f}, {1.0005f, 1.0f}, {-0.9995f, -1.0f},
                              {0.0009f, 0.0f},  {-0.0009f, 0.0f}, {0.5f, 0.5f},    {-1.001f, -1.001f}};
    for (const auto& c : cases)
        EXPECT_EQ(SnapMatrixValue(c[0]), c[1]) << c[0];
}

TEST(CSceneGenerator, SelectedTreeIsTheFirstPrimaryOrTheLast)
{
    CSceneGenerator gen;
    CComponent* a = AddComponent(gen, "a", 1, 0);
    AddTree(gen, "A", MakeNode(a));
    AddTree(gen, "B", MakeNode(a));
    AddTree(gen, "C", MakeNode(a));
    // No primary tree is set yet, so the last of the three trees is selected, index 2.
    EXPECT_EQ(gen.GetSelectedTree(), 2);
    gen.primaryTrees = {1};
    EXPECT_EQ(gen.GetSelectedTree(), 1);
    EXPECT_EQ(gen.GetSelectedRoot(), gen.trees[1].root.get());
    // An entry of -1 is taken as it stands. It does not fall back to the last tree, so there is no
    // root and callers have to expect null.
    gen.primaryTrees = {-1};
    EXPECT_EQ(gen.GetSelectedRoot(), nullptr);
}

TEST(CSceneGenerator, NoTreeIsAConsistencyFailureAndEveryStepFindsNothing)
{
    // The statement runs in a process of its own, because a failed consistency check normally ends
    // the program, here with code 66.
    EXPECT_EXIT(
        {
            maptest::ReportLog log;
            CSceneGenerator gen;
            gen.GetSelectedTree();
        },
        testing::ExitedWithCode(66), "");
    maptest::ReportLog log;
    // While this object lives a failed check returns to its caller instead of ending the process,
    // which lets the calls below run on without a tree.
    olk::CAssertReturnScope returning;
    CSceneGenerator gen;
    EXPECT_EQ(gen.GetSelectedTree(), -1);
    EXPECT_TRUE(log.Mentions("There are not trees in scene config file"));
    EXPECT_STREQ(gen.MakeVariantString().c_str(), "");
    // With no tree the result is 0, the same as for a string that was applied, so 0 alone does not
    // prove that a variant was set.
    EXPECT_EQ(gen.ApplyVariantString(olk::CAString("12")), 0);
    EXPECT_EQ(gen.CreateNodeInfo(nullptr, gen.GetSelectedRoot(), nullptr, 0), nullptr);
    std::unique_ptr<PlatformCreator> platforms;
    gen.BuildCollision(nullptr, &platforms, nullptr, nullptr, nullptr, {}, false);
    EXPECT_EQ(platforms, nullptr);
}

TEST(CSceneGenerator, ClearEmptiesTheLibraryAndFreesTheRandomState)
{
    FixedSeed seed(5);
    CSceneGenerator gen;
    CComponent* a = AddComponent(gen, "a", 1, 0);
    AddTree(gen, "A", MakeNode(a));
    gen.primaryTrees = {0};
    gen.includedFiles.push_back(olk::CAString("inc.txt"));
    gen.mainLightsDay = "day.txt";
    gen.lightsOffset[1] = 4.0f;
    // Reset gives back 5, the number handed to FixedSeed above. It empties the components but
    // leaves a random state in place, whereas Clear below frees that too.
    EXPECT_EQ(gen.Reset(), 5);
    EXPECT_TRUE(gen.components.empty());
    EXPECT_TRUE(CSceneGenerator::HasRandomState());
    // Reset has emptied the library, so a component and a tree are added again to give Clear
    // something to remove.
    AddTree(gen, "A", MakeNode(AddComponent(gen, "a", 1, 0)));
    gen.Clear();
    EXPECT_TRUE(gen.trees.empty());
    EXPECT_TRUE(gen.primaryTrees.empty());
    EXPECT_TRUE(gen.includedFiles.empty());
    EXPECT_TRUE(gen.mainLightsDay.IsEmpty());
    EXPECT_EQ(gen.lightsOffset[1], 0.0f);
    EXPECT_FALSE(CSceneGenerator::HasRandomState());
}

TEST(CSceneGenerator, TakeAreaSetMovesTheAreasInOrder)
{
    CSceneGenerator gen;
    const char* names[] = {"Deployment_area", "Exit_area", "Door_area"};
    for (const char* name : names)
        gen.GetAreaSet().areas.push_back(
            std::make_unique<CItemsArea>(olk::CAString("c"), olk::CAString(name), nullptr));
    // The address of the second area is kept to show that the hand-over passes on the same objects
    // and does not make copies.
    CItemsArea* second = gen.GetAreaSet().areas[1].get();
    std::unique_ptr<CAreasMng> taken = gen.TakeAreaSet();
    // The generator still has an area set after the hand-over, but an empty one.
    EXPECT_EQ(gen.GetAreaSet().Count(), 0);
    ASSERT_EQ(taken->Count(), 3);
    EXPECT_EQ(taken->GetArea(1), second);
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(taken->GetUseName(i).c_str(), names[i]);
}

} // namespace
