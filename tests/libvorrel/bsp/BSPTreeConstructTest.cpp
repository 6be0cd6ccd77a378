/*
 * Checks the steps that follow the building of a tree from faces: typing its leaves, deriving node
 * boxes, marking the nodes where surfaces are gathered, and joining two trees. CubeTile runs the
 * first part in the needed order, BuildFromPolygons and then FillLeaves, since leaves must exist
 * before they can be typed. The box and marking cases use small trees linked by hand, with boxes
 * set only on chosen nodes, because a node without a box is a case of its own. Leaf types are
 * plain numbers, where 0 is a cell outside the solids.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "BSPTestShapes.h"
#include "BSPTestTrees.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace bsptest;

namespace {

// A solid cube lo..hi built from its outward faces; its inner cell filled with the given type.
std::unique_ptr<BSPTree> CubeTile(const Vector3& lo, const Vector3& hi, int type,
                                  std::vector<BSPBuildPolygon>* facesOut = nullptr)
{
    // Faces name their planes by index in this tree, so the list handed out through facesOut is
    // only meaningful together with the returned tree.
    auto tree = std::make_unique<BSPTree>();
    std::vector<BSPBuildPolygon> faces;
    AddBoxFaces(*tree, lo, hi, true, faces);
    tree->BuildFromPolygons(faces.data(), int(faces.size()), 0);
    bool ambiguous = false;
    // A fixed seed makes whatever the fill draws from rand repeat from run to run.
    std::srand(7);
    tree->FillLeaves(tree->root.get(), faces.data(), int(faces.size()), type, ambiguous);
    if (facesOut)
        *facesOut = faces;
    return tree;
}

// Takes half extents and centres the box on the origin, so 60 stands for an edge of 120.
void SetBox(BSPNode& node, float hx, float hy, float hz)
{
    SetNodeBox(node, Vector3(-hx, -hy, -hz), Vector3(hx, hy, hz));
}

} // namespace

TEST(BSPTreeConstruct, InsideTestVotesByRayCrossings)
{
    BSPTree tree;
    std::vector<BSPBuildPolygon> faces;
    AddBoxFaces(tree, Vector3(-100, -100, -100), Vector3(100, 100, 100), true, faces);

    bool ambiguous = false;
    // With no faces there is nothing to be inside of, and the answer counts as certain.
    EXPECT_FALSE(tree.IsPointInside(Vector3(0, 0, 0), faces.data(), 0, ambiguous));
    EXPECT_FALSE(ambiguous);

    std::srand(3);
    const struct { Vector3 p; bool inside; } cases[] = {
        {{0, 0, 0}, true}, {{90, -90, 50}, true}, {{300, 0, 0}, false}, {{0, 0, 150}, false}, {{0, 0, -150}, false},
    };
    for (const auto& c : cases) {
        bool flag = false;
        EXPECT_EQ(tree.IsPointInside(c.p, faces.data(), int(faces.size()), flag), c.inside) << c.p.x << " " << c.p.z;
        EXPECT_FALSE(flag);
    }

    // The same faces facing into the box: the room's inside is outside of its faces.
    BSPTree room;
    std::vector<BSPBuildPolygon> walls;
    AddBoxFaces(room, Vector3(-100, -100, -100), Vector3(100, 100, 100), false, walls);
    // From the centre a ray leaves through a wall whichever way the walls face, yet the answer
    // differs from the cube's. The facing of the crossed face decides, not the mere number of
    // crossings.
    EXPECT_FALSE(room.IsPointInside(Vector3(0, 0, 0), walls.data(), int(walls.size()), ambiguous));
}

TEST(BSPTreeConstruct, RayAgainstFaceTellsGrazingMissesAndCrossings)
{
    BSPTree tree;
    BSPBuildPolygon square = MakePolygon(tree, {{-10, -10, 5}, {10, -10, 5}, {10, 10, 5}, {-10, 10, 5}});
    struct Case { Vector3 origin; Vector3 direction; bool decided; bool crossed; };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, true, true},          // through the middle
        {{0, 0, 0}, {1, 0, 0}, false, false},        // parallel to the plane: ambiguous
        {{0, 0, 10}, {0, 0, 1}, true, false},        // the plane lies behind the origin
        {{30, 0, 0}, {0, 0, 1}, true, false},        // beside the face
        {{10, 0, 0}, {0, 0, 1}, false, false},       // along an edge: touching is ambiguous
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a decided call that forgets to write
        // its result fails the test.
        bool crossed = !c.crossed;
        EXPECT_EQ(tree.RayCrossesFace(c.origin, c.direction, square, crossed), c.decided) << c.origin.x;
        // An undecided ray gives no usable answer, so crossed is checked only after a true return.
        if (c.decided) {
            EXPECT_EQ(crossed, c.crossed) << c.origin.x;
        }
    }
}

TEST(BSPTreeConstruct, FillLeavesTypesTheCellsInsideTheFaces)
{
    std::vector<BSPBuildPolygon> faces;
    auto tree = CubeTile(Vector3(-100, -100, -100), Vector3(100, 100, 100), 3, &faces);
    EXPECT_EQ(FindLeaf(*tree, Vector3(0, 0, 0))->type, 3);
    // The point lies above the cube at 100 but still within the tree's grown box, so it falls in a
    // real cell that the fill left at 0.
    EXPECT_EQ(FindLeaf(*tree, Vector3(0, 0, 130))->type, 0);
    EXPECT_EQ(FindLeaf(*tree, Vector3(130, 0, 0))->type, 0);
    // The count follows the highest type number given, not how many different types occur: one
    // solid of type 3 gives 3.
    EXPECT_EQ(tree->leafTypeCount, 3);
    EXPECT_EQ(tree->root->MaxLeafType(), 3);

    // A typed leaf keeps its type; the count only grows.
    bool ambiguous = false;
    tree->FillLeaves(tree->root.get(), faces.data(), int(faces.size()), 2, ambiguous);
    EXPECT_EQ(FindLeaf(*tree, Vector3(0, 0, 0))->type, 3);
    EXPECT_EQ(tree->leafTypeCount, 3);
}

TEST(BSPTreeConstruct, NodeBoxesComeFromTheChildren)
{
    auto tree = std::make_unique<BSPTree>();
    const int plane = tree->FindOrAddPlane(Vector3(1, 0, 0), 0.0f);

    // Half extents 10 and 60: the node's box exceeds 50 (bit 3).
    auto mixed = Split(plane, Leaf(0), Leaf(1));
    SetBox(*mixed->children[0], 10, 10, 10);
    SetBox(*mixed->children[1], 60, 60, 60);
    BSPTree::ComputeNodeBoxes(mixed.get());
    EXPECT_EQ(mixed->flags, BSP_NODE_CLIP_TEST);
    EXPECT_FLOAT_EQ(mixed->halfDiag.x, 60.0f);

    auto small = Split(plane, Leaf(0), Leaf(1));
    SetNodeBox(*small->children[0], Vector3(0, 0, 0), Vector3(20, 20, 20));
    SetNodeBox(*small->children[1], Vector3(-30, 0, 0), Vector3(0, 10, 10));
    small->flags = BSP_NODE_SURFACES_HERE;
    // The union on x is -30..20, so the centre is -5 and the half extent 25. The exact comparison
    // of flags also shows that the old BSP_NODE_SURFACES_HERE mark is cleared.
    BSPTree::ComputeNodeBoxes(small.get());
    EXPECT_EQ(small->flags, BSP_NODE_CLIP_NONE);
    EXPECT_FLOAT_EQ(small->center.x, -5.0f);
    EXPECT_FLOAT_EQ(small->halfDiag.x, 25.0f);
    EXPECT_FLOAT_EQ(small->halfDiag.y, 10.0f);

    // One child with a box: the node copies it, and a tested child becomes untested.
    auto single = Split(plane, Leaf(0), Leaf(1));
    SetBox(*single->children[1], 60, 60, 60);
    single->children[1]->flags |= BSP_NODE_SURFACES_STALE;
    // The stale mark moves up with the box: the node has it afterwards and the child does not.
    BSPTree::ComputeNodeBoxes(single.get());
    EXPECT_EQ(single->flags, BSP_NODE_CLIP_TEST | BSP_NODE_SURFACES_STALE);
    EXPECT_FLOAT_EQ(single->radius, single->children[1]->radius);
    EXPECT_EQ(single->children[1]->flags, BSP_NODE_CLIP_TEST | BSP_NODE_CLIP_NONE);

    auto none = Split(plane, Leaf(0), Leaf(1));
    none->flags = BSP_NODE_CLIP_TEST | BSP_NODE_SURFACES_HERE;
    // Without a box on either child the node loses its clip flag, while the surface mark stays,
    // unlike in the case with two boxes.
    BSPTree::ComputeNodeBoxes(none.get());
    EXPECT_EQ(none->flags, BSP_NODE_SURFACES_HERE);
}

TEST(BSPTreeConstruct, SurfaceNodesStopAtSmallBoxes)
{
    auto tree = std::make_unique<BSPTree>();
    const int plane = tree->FindOrAddPlane(Vector3(1, 0, 0), 0.0f);
    struct Case { Vector3 edges; bool marked; };
    // Two limits apply, one on an edge and one on the product of two edges. In the last row the
    // largest product is only 500,000, so the edge of 5,000 alone rejects it, which shows that the
    // edge limit is exclusive.
    const Case cases[] = {
        {{4999, 4999, 4999}, true},    // each product 24,990,001 is below 2.5e7
        {{4000, 7000, 100}, false},    // an edge of 7,000
        {{5000, 100, 100}, false},     // an edge of exactly 5,000
    };
    for (const Case& c : cases) {
        auto node = Split(plane, Leaf(0), Leaf(1));
        SetBox(*node, c.edges.x * 0.5f, c.edges.y * 0.5f, c.edges.z * 0.5f);
        SetBox(*node->children[0], 10, 10, 10);
        // Marking ends at the first node that fits, so a marked node's children stay unmarked and
        // no surface is gathered twice.
        BSPTree::MarkSurfaceNodes(node.get(), nullptr);
        EXPECT_EQ((node->flags & BSP_NODE_SURFACES_HERE) != 0, c.marked) << c.edges.x << " " << c.edges.z;
        // Not marked: the children are examined; the boxless one is skipped.
        EXPECT_EQ((node->children[0]->flags & BSP_NODE_SURFACES_HERE) != 0, !c.marked);
        EXPECT_EQ(node->children[1]->flags & BSP_NODE_SURFACES_HERE, 0u);
    }

    // With a conversion table a subtree holding a kind 2 solid is not gathered.
    BSPConversionEntry table[2];
    table[0].kind = 1;
    table[1].kind = 2;
    for (int type : {1, 2}) {
        auto node = Split(plane, Leaf(0), Leaf(type));
        SetBox(*node, 100, 100, 100);
        SetBox(*node->children[1], 10, 10, 10);
        EXPECT_EQ(BSPTree::IsSubtreeKindOne(node.get(), table), type == 1);
        // For type 2 the node is small enough but refused for its kind, so the walk goes down and
        // marks the leaf itself, although that leaf is the kind 2 solid.
        BSPTree::MarkSurfaceNodes(node.get(), table);
        EXPECT_EQ((node->flags & BSP_NODE_SURFACES_HERE) != 0, type == 1);
        EXPECT_EQ((node->children[1]->flags & BSP_NODE_SURFACES_HERE) != 0, type == 2);
    }

    auto boxless = Split(plane, Leaf(0), Leaf(1));
    SetBox(*boxless->children[0], 10, 10, 10);
    // A node without a box ends the walk, so even a child that has one is not reached.
    BSPTree::MarkSurfaceNodes(boxless.get(), nullptr);
    EXPECT_EQ(boxless->children[0]->flags & BSP_NODE_SURFACES_HERE, 0u);
}

TEST(BSPTreeConstruct, MergeFromJoinsAMovedTile)
{
    auto common = CubeTile(Vector3(-100, -100, -100), Vector3(100, 100, 100), 1);
    auto tile = CubeTile(Vector3(-100, -100, -100), Vector3(100, 100, 100), 1);
    ASSERT_EQ(common->leafTypeCount, 1);
    Matrix4 moved;
    moved.MakeTranslation(300.0f, 0.0f, 0.0f);
    // The tile's cube moves from -100..100 to 200..400 on x. Its type 1 is raised by the common
    // tree's leafTypeCount of 1 and becomes 2, which keeps solids of the two trees apart.
    common->MergeFrom(*tile, &moved);

    EXPECT_EQ(common->PointType(common->root.get(), Vector3(0, 0, 0), nullptr), 1);
    EXPECT_EQ(common->PointType(common->root.get(), Vector3(300, 0, 0), nullptr), 2);
    // The gap between the cubes, 100..200, must stay empty after the join.
    EXPECT_EQ(common->PointType(common->root.get(), Vector3(150, 0, 0), nullptr), 0);
    EXPECT_EQ(common->PointType(common->root.get(), Vector3(-300, 0, 0), nullptr), 0);
    EXPECT_EQ(common->leafTypeCount, 2);
    EXPECT_TRUE(common->cellsStale);
    // The joined box covers both: 100 + 300 = 400 at the top, while the lower end stays that of
    // the common tree.
    EXPECT_FLOAT_EQ(common->box.max.x, 400.0f);
    EXPECT_FLOAT_EQ(common->box.min.x, -100.0f);

    // The stale cells can be computed again from the joined tree.
    common->ComputeCells();
    ExpectClosedCells(*common);
}
