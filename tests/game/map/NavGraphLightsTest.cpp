// The navigation graph over floors built in code, the light groups of a component tree, and the
// insertion of generated sub-scenes. No GL is needed: the scene nodes are plain model nodes.

#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNavGraphMng.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/map/GeneratorTestSupport.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

using maptest::Floor;

namespace {

// Links the whole side of platform a to the matching side of platform b (a's x + 1 is b's x 0).
void LinkAlongX(std::vector<SPlatformDef>& p, int a, int b)
{
    // The row count comes from a alone, so both platforms must have the same height for the links
    // to pair up row by row.
    const int h = p[size_t(a)].height;
    p[size_t(a)].sideLinks[1].assign(size_t(h), SFieldLink{});
    p[size_t(b)].sideLinks[3].assign(size_t(h), SFieldLink{});
    for (int y = 0; y < h; ++y) {
        // A field's index is row * width + column. With a 4 wide and b 2 wide, row 1 of a leads to
        // field 1 * 2 = 2 of b, its column 0, and the link back leads to field 1 * 4 + 3 = 7, the
        // last column of a.
        p[size_t(a)].sideLinks[1][size_t(y)] = SFieldLink{b, y * p[size_t(b)].width, 1};
        p[size_t(b)].sideLinks[3][size_t(y)] = SFieldLink{a, y * p[size_t(a)].width + p[size_t(a)].width - 1, 1};
    }
}

// Builds a navigation graph from hand-made floors. Make ties platforms to pieces through their
// scene nodes, then builds the piece tree, whose callback builds the graph, so a test reads the
// graph only after Make.
class NavGraph : public testing::Test
{
protected:
    // A root piece of type 1 over the platforms; each child piece (type, platforms) under it.
    void Make(std::vector<SPlatformDef> platforms, std::vector<std::pair<int, std::vector<int>>> pieces,
              int rootType = 1)
    {
        // Side links and the piece lists name platforms by their index in this vector, so the
        // order a test gives must be kept.
        creator.platforms = std::move(platforms);
        auto root = std::make_unique<CNodeInfo>(nullptr, scene.CreateModelNode(nullptr, nullptr, nullptr, -1, false), 0,
                                                1, Vector3(0, 0, 0), Vector3(1, 1, 1), false);
        root->logInfo = rootType;
        for (auto& [type, list] : pieces) {
            SceneNode* node = scene.CreateModelNode(nullptr, nullptr, nullptr, -1, false);
            auto* piece = new CNodeInfo(nullptr, node, 0, 1, Vector3(0, 0, 0), Vector3(1, 1, 1), false);
            piece->logInfo = type;
            // A platform belongs to the piece whose scene node it carries. This has to be set
            // before the build below, and a platform in no list keeps the node it came with.
            for (int p : list)
                creator.platforms[size_t(p)].node = node;
            root->AddChild(piece);
        }
        nodes.SetServices(nullptr, nullptr, &creator, nullptr);
        graph.SetPlatforms(&creator, nullptr);
        // Nothing else in the fixture builds the graph, so this callback and the services above
        // must be in place before nodes.Build().
        nodes.buildNavigation = [this](CNodeInfo* r) { graph.Build(r); };
        nodes.SetRoot(std::move(root));
        nodes.Build();
    }

    // Members are destroyed in reverse order, so the scene and the platforms outlive the piece
    // tree and the graph that were given pointers to them.
    UScene scene;
    PlatformCreator creator;
    CNodesInfoMng nodes;
    CNavGraphMng graph;
};

TEST_F(NavGraph, TwoBuildingsWhoseFloorsTouchAreConnectedBothWays)
{
    // Fields lie 50 apart: the columns of the first floor are at x 25, 75, 125 and 175, so the
    // second floor starting at 225 continues the same grid.
    std::vector<SPlatformDef> p = {Floor(4, 3, Vector3(25, 25, 0)), Floor(2, 3, Vector3(225, 25, 0))};
    LinkAlongX(p, 0, 1);
    Make(p, {{4, {0}}, {4, {1}}});
    ASSERT_NE(graph.GetRoot(), nullptr);
    // One node for the root and one for each piece of type 4; the pieces follow the root in the
    // order given to Make.
    ASSERT_EQ(graph.GetNodes().size(), 3u);
    CNavNode* a = graph.GetNodes()[1];
    CNavNode* b = graph.GetNodes()[2];
    EXPECT_TRUE(a->IsBelow(graph.GetRoot()));
    EXPECT_FALSE(graph.GetRoot()->IsBelow(a));
    ASSERT_EQ(a->connections.size(), 1u);
    ASSERT_EQ(b->connections.size(), 1u);
    EXPECT_EQ(a->connections[0]->neighbour, b);
    ASSERT_EQ(a->connections[0]->passages.size(), 1u);
    ASSERT_EQ(b->connections[0]->passages.size(), 1u);
    const CPassage& ab = *a->connections[0]->passages[0];
    const CPassage& ba = *b->connections[0]->passages[0];
    // Side 1 runs up, side 3 (stored reversed) runs down: both counter-clockwise.
    EXPECT_EQ(ab.segments[0].first, 0);
    EXPECT_EQ(ab.segments[0].second, 2);
    EXPECT_EQ(ba.segments[0].first, 2);
    EXPECT_EQ(ba.segments[0].second, 0);
    // Direction 2 points towards growing x and 6 back again; the two sides of one border must come
    // out as opposites of each other.
    EXPECT_EQ(ab.GetDirection(), 2);
    EXPECT_EQ(ba.GetDirection(), 6);
    EXPECT_TRUE(ab.IsOppositeOf(ba));
    EXPECT_TRUE(ba.IsOppositeOf(ab));
    Vector3 origin, direction;
    ab.GetGeometry(origin, direction);
    // The passage starts at column 3 of the first floor, 25 + 3 * 50 = 175, and runs from row 0 to
    // row 2, 2 * 50 = 100. It is measured between field positions, not over the full side of 150.
    EXPECT_EQ(origin.x, 175.0f);
    EXPECT_EQ(direction.y, 100.0f);
    EXPECT_EQ(a->ownFieldCount, 12);
    // The root has no platform of its own here, so its total is the sum of its children: 4 * 3 + 2
    // * 3 = 18.
    EXPECT_EQ(graph.GetRoot()->totalFieldCount, 18);
    EXPECT_EQ(graph.GetRoot()->totalBounds[3], 6);   // x from field 0 to 6
    EXPECT_EQ(graph.CountNavNodes(graph.GetRoot(), 4), 2);
}

TEST_F(NavGraph, AlternatingNeighboursGiveOneSegmentPerRunAndSeveralPassages)
{
    std::vector<SPlatformDef> p = {Floor(2, 3, Vector3(25, 25, 0)), Floor(1, 1, Vector3(125, 25, 0)),
                                   Floor(1, 1, Vector3(125, 75, 0)), Floor(1, 1, Vector3(125, 125, 0))};
    // Each row leads to another platform, but platforms 1 and 3 share a piece, so going up the
    // side the neighbour node changes from the first piece to the second and back.
    p[0].sideLinks[1] = {SFieldLink{1, 0, 1}, SFieldLink{2, 0, 1}, SFieldLink{3, 0, 1}};
    Make(p, {{4, {0}}, {5, {1, 3}}, {5, {2}}});
    CNavNode* a = graph.GetNodes()[1];
    ASSERT_EQ(a->connections.size(), 2u);
    // Rows 0 and 2 reach the same node, yet row 1 between them belongs to another one, so the two
    // runs stay separate segments and separate passages within a single connection.
    EXPECT_EQ(a->connections[0]->segments.size(), 2u);
    EXPECT_EQ(a->connections[0]->passages.size(), 2u);
    EXPECT_EQ(a->connections[1]->segments.size(), 1u);
    // Only the first platform has links, so the graph holds just its own passages: two to the
    // first neighbour and one to the second.
    EXPECT_EQ(graph.GetPassages().size(), 3u);
}

TEST_F(NavGraph, PieceTypesMergeLeaveOutOrMakeNodes)
{
    // The floors have no links, so only the type of a piece and whether it has fields decide what
    // becomes of it.
    std::vector<SPlatformDef> p = {Floor(1, 1), Floor(1, 1, Vector3(500, 0, 0)), Floor(1, 1, Vector3(900, 0, 0)),
                                   Floor(1, 1, Vector3(1300, 0, 0))};
    p.push_back(SPlatformDef());   // a piece without fields
    Make(p, {{7, {0}}, {3, {1}}, {14, {2}}, {2, {3}}, {9, {4}}});
    // Type 7 below the root merges into it; 3 and 2 are left out; 14 is a node; 9 without
    // fields merges.
    ASSERT_EQ(graph.GetNodes().size(), 2u);
    EXPECT_EQ(graph.GetNodes()[1]->logicalType, 14);
    EXPECT_EQ(graph.NodeOfPlatform(0), graph.GetRoot());
    EXPECT_EQ(graph.NodeOfPlatform(1), nullptr);
    // The root's own piece and the two merged ones, of types 7 and 9.
    EXPECT_EQ(graph.GetRoot()->pieces.size(), 3u);
    SFieldId field;
    EXPECT_TRUE(graph.RandomFieldInNavNode(graph.GetNodes()[1], field, true));
    // Platform 2 has a single field, which makes the random pick predictable.
    EXPECT_EQ(field, (SFieldId{2, 0, 0}));
    CNavGraphMng none;
    none.Build(nodes.GetRoot()->GetChild(0));   // a root of type 7 builds nothing
    EXPECT_EQ(none.GetRoot(), nullptr);
}

TEST_F(NavGraph, ASideZeroPassageLeavesDownward)
{
    std::vector<SPlatformDef> p = {Floor(2, 2, Vector3(25, 125, 0)), Floor(2, 2, Vector3(25, 25, 0))};
    // The lower floor has its rows at y 25 and 75, directly under the upper floor's first row at
    // 125. Its upper row holds fields 1 * 2 + 0 = 2 and 1 * 2 + 1 = 3.
    p[0].sideLinks[0] = {SFieldLink{1, 2, 1}, SFieldLink{1, 3, 1}};
    Make(p, {{4, {0}}, {4, {1}}});
    CNavNode* a = graph.GetNodes()[1];
    ASSERT_EQ(a->connections.size(), 1u);
    EXPECT_EQ(a->connections[0]->passages[0]->GetDirection(), 4);
}

TEST_F(NavGraph, CraftedCornerLinksThatFormARingStillPlaceEverySegmentOnce)
{
    // Two platforms of one node whose corner links name each other both ways round.
    std::vector<SPlatformDef> p = {Floor(1, 1, Vector3(25, 25, 0)), Floor(1, 1, Vector3(75, 25, 0)),
                                   Floor(1, 1, Vector3(25, -25, 0))};
    // 1 - a is the other platform of the pair, so sides 1 and 3 of both lead to each other.
    // Following the corners from one segment to the next then comes back to where it started, with
    // no natural first segment. Side 0 leads to the other node and supplies the segments.
    for (int a : {0, 1}) {
        p[size_t(a)].sideLinks[0] = {SFieldLink{2, 0, 1}};
        p[size_t(a)].sideLinks[1] = {SFieldLink{1 - a, 0, 1}};
        p[size_t(a)].sideLinks[3] = {SFieldLink{1 - a, 0, 1}};
    }
    Make(p, {{4, {0, 1}}, {4, {2}}});
    CNavNode* a = graph.GetNodes()[1];
    ASSERT_EQ(a->connections.size(), 1u);
    size_t placed = 0;
    for (auto& passage : a->connections[0]->passages)
        placed += passage->segments.size();
    // A segment left out would make the sum smaller and one placed twice would make it larger. A
    // walk round the ring without an end would never get here.
    EXPECT_EQ(placed, a->connections[0]->segments.size());
}

// --- light groups -------------------------------------------------------------------------------

class LightGroups : public gentest::ArchiveFixture
{
protected:
    // A tree node of a component with one variant whose day, night and twilight light files are
    // given, with a model node under its scene node.
    CComponentNode* Node(std::unique_ptr<CComponentNode>& holder, const char* day, const char* night = "")
    {
        // The two slots let a node take children in slot 0 and slot 1. Every component is called
        // "c", which does no harm because tree nodes point to their component directly.
        CComponent* c = gentest::AddComponent(gen, "c", 1, 2);
        c->variants[0].lightsDayPath = day;
        c->variants[0].lightsNightPath = night;
        holder = gentest::MakeNode(c);
        holder->sceneNode = scene.CreateModelNode(nullptr, nullptr, nullptr, -1, false);
        SceneNode* model = scene.CreateNodeOfType(SceneNode::TYPE_MODEL_NODE);
        holder->sceneNode->AddChild(model, nullptr);
        // The pointer stays good after the holder is moved into a tree, because the move passes on
        // ownership and leaves the node where it is.
        return holder.get();
    }
    CComponentNode* Child(CComponentNode& parent, int slot, const char* day, bool inner)
    {
        std::unique_ptr<CComponentNode> node;
        Node(node, day);
        node->inner = inner;
        // MakeNode sets every slot's choice to 0, so the first candidate added to a slot is the
        // chosen one.
        return gentest::AddCandidate(parent, slot, std::move(node));
    }

    CSceneGenerator gen;
    UScene scene;
};

TEST_F(LightGroups, WithoutInnerNodesThereIsOneGroupPerTime)
{
    std::unique_ptr<CComponentNode> root;
    Node(root, "day_root.txt", "night_root.txt");
    Child(*root, 0, "day_a.txt", false);
    gentest::AddTree(gen, "t", std::move(root));
    std::vector<SLightGroup> day, night, twilight;
    // The last argument selects the time of day: 128 for day, 256 for night and 512 for twilight.
    gen.BuildLightGroups(&scene, day, 128);
    gen.BuildLightGroups(&scene, night, 256);
    gen.BuildLightGroups(&scene, twilight, 512);
    ASSERT_EQ(day.size(), 1u);
    EXPECT_FALSE(day[0].separate);
    // The root's file comes before its child's. At night the child has an empty path, which adds
    // no entry, so only the root's file is listed there.
    EXPECT_EQ(day[0].lightFiles, (std::vector<olk::CAString>{olk::CAString("day_root.txt"), olk::CAString("day_a.txt")}));
    EXPECT_EQ(day[0].nodes.size(), 2u);
    ASSERT_EQ(night.size(), 1u);
    EXPECT_EQ(night[0].lightFiles, std::vector<olk::CAString>{olk::CAString("night_root.txt")});
    ASSERT_EQ(twilight.size(), 1u);
    // The twilight paths were never set; the group is still made, just without files.
    EXPECT_TRUE(twilight[0].lightFiles.empty());
}

TEST_F(LightGroups, InnerNodesKeepOrMergeTheGroupsBelowThem)
{
    std::unique_ptr<CComponentNode> root;
    Node(root, "");
    // The tree has six nodes: the root, a hall with its own light file and one room, and a hall
    // without a file and two rooms.
    CComponentNode* lit = Child(*root, 0, "hall.txt", true);
    Child(*lit, 0, "room1.txt", true);
    CComponentNode* dark = Child(*root, 1, "", true);
    Child(*dark, 0, "room2.txt", true);
    Child(*dark, 1, "room3.txt", true);
    gentest::AddTree(gen, "t", std::move(root));
    std::vector<SLightGroup> day;
    gen.BuildLightGroups(&scene, day, 128);
    // The outside, the lit hall and its room kept apart, the dark hall's rooms merged.
    ASSERT_EQ(day.size(), 4u);
    EXPECT_TRUE(day[0].lightFiles.empty());
    EXPECT_EQ(day[1].nodes, std::vector<SceneNode*>{lit->sceneNode});
    EXPECT_EQ(day[1].lightFiles, std::vector<olk::CAString>{olk::CAString("hall.txt")});
    EXPECT_EQ(day[2].lightFiles, std::vector<olk::CAString>{olk::CAString("room1.txt")});
    // The merged group lists only the dark hall's scene node, although the light files come from
    // the two rooms below it.
    EXPECT_EQ(day[3].nodes, std::vector<SceneNode*>{dark->sceneNode});
    EXPECT_EQ(day[3].lightFiles,
              (std::vector<olk::CAString>{olk::CAString("room2.txt"), olk::CAString("room3.txt")}));
    EXPECT_TRUE(day[3].separate);
}

TEST_F(LightGroups, MainLightsGoToGroupZeroWhenTheFileExists)
{
    std::unique_ptr<CComponentNode> root;
    Node(root, "");
    gentest::AddTree(gen, "t", std::move(root));
    gen.mainLightsNight = "Lights/night.txt";
    gen.lightsOffset[2] = 30.0f;
    std::vector<SLightGroup> night;
    gen.BuildLightGroups(&scene, night, 256);
    // The path is set but the file is not in the archive yet, so it is passed over. An empty file
    // is enough for the next call to list it.
    EXPECT_TRUE(night[0].lightFiles.empty());
    Write("Lights/night.txt", "");
    gen.BuildLightGroups(&scene, night, 256);
    ASSERT_EQ(night[0].lightFiles.size(), 1u);
    // Element 14 is the z translation, taken from lightsOffset[2].
    EXPECT_EQ(night[0].lightMatrices[0][14], 30.0f);
    std::vector<SLightGroup> day;
    gen.BuildLightGroups(&scene, day, 128);
    // Only the night path was given, so the day groups get no main lights even though the night
    // file now exists.
    EXPECT_TRUE(day[0].lightFiles.empty());
    gen.savedMode = true;
    EXPECT_EQ(gen.BakeLightmaps(&scene, 128 | 256, "s", false, false), 0);
}

// --- sub-scenes -------------------------------------------------------------------------------------

TEST_F(LightGroups, ASubSceneNeedsAnAnchorWithASceneNode)
{
    // Made from its kind alone, unlike the yard of the next test, which is given a scene node.
    CNodeInfo anchor(NIK_GENERAL);
    PlatformCreator platforms;
    Matrix4 placement = MATRIX4_IDENTITY;
    EXPECT_FALSE(gen.InsertSubScene(&scene, nullptr, &anchor, platforms, "Configs/capsule.txt", placement));
    EXPECT_FALSE(gen.InsertSubConfig(&scene, nullptr, &anchor, platforms, "nothing", "Configs/capsule.txt", placement));
}

TEST_F(LightGroups, AnInsertedSubSceneIsPlacedBySnappedValuesAndJoinsTheTree)
{
    Write("Configs/capsule.txt",
          gentest::CrLf({"CONFIG_VERSION 15", "COMPONENTS_CONFIG", "  COMPONENTS",
                         "    COMPONENT NAME \"capsule\" XSIZE 100 YSIZE 100 ZSIZE 100 LEVELS 1",
                         "      PROPERTIES PROPERTY \"ItemsArea\" CPT_FLOAT 4 0 0 360 0",
                         "        PROPERTY \"Entry_area\" CPT_INT 4 0 25 25 0 END_OF_PROPERTIES",
                         "    END_OF_COMPONENT", "  END_OF_COMPONENTS",
                         "  TREES TREE \"capsule\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"capsule\" END_OF_NODE",
                         "  END_OF_TREE END_OF_TREES", "END_OF_COMPONENTS_CONFIG"}));
    SceneNode* yardNode = scene.CreateModelNode(nullptr, nullptr, nullptr, -1, false);
    CNodeInfo yard(nullptr, yardNode, 0, 3, Vector3(0, 0, 0), Vector3(2000, 2000, 100), false);
    // The pad is the anchor looked up by name. It sits on level 1 while the yard is on level 0, so
    // the level the capsule ends up with shows which of the two it was taken from.
    auto* pad = new CNodeInfo(nullptr, scene.CreateModelNode(yardNode, nullptr, nullptr, -1, false), 1, 1,
                              Vector3(0, 0, 0), Vector3(10, 10, 10), false);
    pad->name = "pad";
    yard.AddChild(pad);
    PlatformCreator platforms;
    Matrix4 placement = MATRIX4_IDENTITY;
    // Slightly off 1 on purpose: the placed matrix must hold exactly 1, while the translation of
    // 500 stays as it is.
    placement[0] = 0.9995f;
    placement[12] = 500.0f;
    EXPECT_TRUE(gen.InsertSubConfig(&scene, nullptr, &yard, platforms, "pad", "Configs/capsule.txt", placement));
    // The capsule becomes a sibling of the pad, not its child, and its scene node likewise hangs
    // under the yard's node beside the pad's.
    ASSERT_EQ(yard.ChildCount(), 2);
    CNodeInfo* capsule = yard.GetChild(1);
    EXPECT_STREQ(capsule->name.c_str(), "capsule");
    EXPECT_EQ(capsule->level, 1);   // the anchor's level
    ASSERT_EQ(yardNode->GetChildren().size(), 2u);
    SceneNode* top = capsule->nodeId;
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->GetLocalMatrix(), nullptr);
    EXPECT_EQ((*top->GetLocalMatrix())[0], 1.0f);
    EXPECT_EQ((*top->GetLocalMatrix())[12], 500.0f);
    // The capsule's area moved with it into this generator's set.
    ASSERT_EQ(gen.GetAreaSet().Count(), 1);
    Vector3 centre;
    ASSERT_TRUE(gen.GetAreaSet().GetCentre(0, centre));
    // The area's centre lies at 50 before placing, and 500 + 50 = 550. With the unsnapped 0.9995
    // it would be 549.975, outside the tolerance.
    EXPECT_NEAR(centre.x, 550.0f, 1e-3f);   // the square from 525 to 575
}

TEST_F(LightGroups, AnInsertedTreeHangsUnderTheMainRootAndKeepsTheMainTree)
{
    CComponent* yardComponent = gentest::AddComponent(gen, "yard", 0, 0);
    yardComponent->sizeX = yardComponent->sizeY = 1000;
    // A tree ahead of the main one puts the main tree at index 1, so a selection that fell back to
    // 0 would be noticed.
    gentest::AddTree(gen, "first", gentest::MakeNode(gentest::AddComponent(gen, "a", 0, 0)));
    gentest::AddTree(gen, "main", gentest::MakeNode(yardComponent));
    UScene minimap;
    // Both scenes are built before the insertion, since the new tree has to hang under scene nodes
    // that already exist.
    ASSERT_NE(gen.BuildMinimapScene(&minimap, false), nullptr);
    ASSERT_NE(gen.BuildScene(&scene, false), nullptr);
    Write("Configs/extra.txt",
          gentest::CrLf({"CONFIG_VERSION 15", "COMPONENTS_CONFIG COMPONENTS",
                         "COMPONENT NAME \"extra\" XSIZE 10 YSIZE 20 ZSIZE 30 LEVELS 2 END_OF_COMPONENT",
                         "END_OF_COMPONENTS TREES TREE \"extra\" 0 0 0 LOGICAL_TYPE \"None\"",
                         "NODE NAME \"extra\" END_OF_NODE END_OF_TREE END_OF_TREES END_OF_COMPONENTS_CONFIG"}));
    Matrix4 placement;
    placement.MakeTranslation(300.0f, 400.0f, 0.0f);
    // No component of that name: the main root is the anchor.
    gen.InsertComponentTree(&scene, &minimap, "Configs/extra.txt", "no such component", placement);
    // The inserted tree is added as a third entry, but the primary and the selected tree must both
    // still be the main one.
    EXPECT_EQ(gen.primaryTrees, std::vector<int>{1});
    ASSERT_EQ(gen.trees.size(), 3u);
    EXPECT_EQ(gen.GetSelectedTree(), 1);
    CComponentNode* root = gen.GetSelectedRoot();
    // The root started without slots. The insertion has to add one to the tree node and one to its
    // component, as the two are matched by index.
    ASSERT_EQ(root->SlotCount(), 1);
    ASSERT_EQ(yardComponent->slots.size(), 1u);
    // The slot's position comes from the placement and its size from the inserted component, YSIZE
    // 20.
    EXPECT_EQ(yardComponent->slots[0].posx, 300);
    EXPECT_EQ(yardComponent->slots[0].ysize, 20);
    EXPECT_EQ(yardComponent->levels, 2);
    CComponentNode* hung = root->ChosenChild(0);
    ASSERT_NE(hung, nullptr);
    // A tree's own root is its own parent, as AddTree sets it; once hung, the parent must be the
    // main root instead.
    EXPECT_EQ(hung->parent, root);
    ASSERT_NE(hung->sceneNode, nullptr);
    EXPECT_EQ(hung->sceneNode->GetParent(), root->sceneNode);
    // Element 13 is the y translation: the placement's 400 arrives unchanged in the world matrix.
    EXPECT_EQ((*hung->sceneNode->GetWorldMatrix())[13], 400.0f);
    ASSERT_NE(hung->minimapNode, nullptr);
}

} // namespace
