/*
 * Checks how a BSPTree turns its planes into closed cells whose faces share one pool of points and
 * edges. Some cases set the box and link nodes by hand before they call ComputeCells or
 * ComputeCellsIn, which grow the box and cut it down the tree; others call SplitPolyhedron,
 * SplitLoopPolygon or SplitEdge directly. Polygons hold edge numbers, with BSP_EDGE_REVERSED
 * marking an edge walked from end to start, so two neighbouring faces can name the same edge. A
 * BSPSplitCache passed from call to call lets both neighbours get the same split point.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "BSPTestShapes.h"

#include "libvorrel/core/math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bsptest;

namespace {

AABBox Box(const Vector3& lo, const Vector3& hi)
{
    AABBox box;
    box.min = lo;
    box.max = hi;
    return box;
}

// Root split by z = 0 (plane 0); front child 0, back child 1 (type 1).
std::unique_ptr<BSPTree> SplitAtZ0()
{
    auto tree = std::make_unique<BSPTree>();
    // The tree has no planes yet, so this one gets index 0; the root's plane and the cap values
    // expected by the tests rely on that.
    tree->FindOrAddPlane(Vector3(0, 0, 1), 0.0f);
    tree->box = Box(Vector3(-100, -100, -100), Vector3(100, 100, 100));
    tree->root = tree->CreateNode();
    tree->root->plane = 0;
    tree->root->children[0] = tree->CreateNode();
    tree->root->children[1] = tree->CreateNode();
    tree->root->children[1]->type = 1;
    return tree;
}

} // namespace

TEST(BSPTreeCells, SingleLeafGetsTheGrownBox)
{
    BSPTree tree;
    tree.box = Box(Vector3(-100, -100, -100), Vector3(100, 100, 100));
    tree.root = tree.CreateNode();
    // The box is widened by 50 on each side, so -100..100 becomes -150..150 and the cell is 300
    // long on each axis.
    tree.ComputeCells();
    EXPECT_FALSE(tree.cellsStale);
    ASSERT_EQ(tree.root->polyhedron.size(), 6u);
    for (const BSPPolygon& poly : tree.root->polyhedron) {
        EXPECT_EQ(poly.plane, BSP_NO_PLANE);
        EXPECT_EQ(poly.edges.size(), 4u);
    }
    EXPECT_EQ(tree.points.size(), 8u);
    EXPECT_EQ(tree.edges.size(), 12u);
    EXPECT_EQ(tree.points[6].x, 150.0f);
    EXPECT_EQ(tree.points[0].z, -150.0f);
    EXPECT_DOUBLE_EQ(CellVolume(tree, *tree.root), 300.0 * 300.0 * 300.0);
    ExpectClosedCells(tree);
}

TEST(BSPTreeCells, TwoLeavesShareTheirCap)
{
    std::unique_ptr<BSPTree> tree = SplitAtZ0();
    tree->ComputeCells();
    const BSPNode& front = *tree->root->children[0];
    const BSPNode& back = *tree->root->children[1];
    ASSERT_EQ(front.polyhedron.size(), 6u);
    ASSERT_EQ(back.polyhedron.size(), 6u);
    // The caps are last: the back cap faces along the normal, the front one against it.
    const BSPPolygon& backCap = back.polyhedron.back();
    const BSPPolygon& frontCap = front.polyhedron.back();
    // Both values hold plane index 0 and differ only in the top bit, which tells the two sides of
    // the plane apart.
    EXPECT_EQ(backCap.plane, 0xC0000000u);
    EXPECT_EQ(frontCap.plane, 0x40000000u);
    ASSERT_EQ(backCap.edges.size(), 4u);
    ASSERT_EQ(frontCap.edges.size(), 4u);
    // Turning a face over reverses the order of its edges as well as each edge's direction: front
    // edge 0 is back edge 3 with the reversed bit flipped.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(frontCap.edges[i], backCap.edges[3 - i] ^ BSP_EDGE_REVERSED);
    for (uint32_t e : backCap.edges)
        EXPECT_EQ(tree->EdgeStart(e).z, 0.0f);
    // The internal node keeps the front cap.
    ASSERT_EQ(tree->root->polyhedron.size(), 1u);
    EXPECT_EQ(tree->root->polyhedron[0].plane, 0x40000000u);
    // Each vertical box edge is shared by two faces and split once: 8 + 4 points.
    EXPECT_EQ(tree->points.size(), 12u);
    // The split edges stay in the list beside their parts: 12 box edges, 8 halves and 4 new edges
    // around the cap.
    EXPECT_EQ(tree->edges.size(), 12u + 8u + 4u);
    EXPECT_DOUBLE_EQ(CellVolume(*tree, front), 300.0 * 300.0 * 150.0);
    EXPECT_DOUBLE_EQ(CellVolume(*tree, back), 300.0 * 300.0 * 150.0);
    ExpectClosedCells(*tree);
    // No plane materials: every cell face is virtual.
    for (const BSPPolygon& poly : back.polyhedron)
        EXPECT_TRUE(poly.plane == BSP_NO_PLANE || (poly.plane & BSP_PLANE_NOT_REAL));
}

TEST(BSPTreeCells, DroppedNodeCutsAndTransform)
{
    std::unique_ptr<BSPTree> tree = SplitAtZ0();
    BSPSplitCache cache;
    Matrix4 shift(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 25, 1);   // up by 25
    // The margin is 5 here, and the shift moves the box but not the plane: z runs from -100 - 5 +
    // 25 = -80 to 100 + 5 + 25 = 130, so the cut at 0 leaves heights of 80 and 130.
    tree->ComputeCellsIn(tree->root.get(), true, 5.0f, tree->box, &shift, cache);
    EXPECT_TRUE(tree->root->polyhedron.empty());
    EXPECT_EQ(tree->points[0].z, -80.0f);
    EXPECT_DOUBLE_EQ(CellVolume(*tree, *tree->root->children[0]), 210.0 * 210.0 * 130.0);
    EXPECT_DOUBLE_EQ(CellVolume(*tree, *tree->root->children[1]), 210.0 * 210.0 * 80.0);
    ExpectClosedCells(*tree);
}

TEST(BSPTreeCells, PolygonTouchingThePlaneAlongAnEdge)
{
    BSPTree tree;
    tree.points = {Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(4, 0, 4), Vector3(0, 0, 4)};
    tree.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    BSPPolygon square{5, {0, 1, 2, 3}};
    BSPSplitCache cache;
    std::vector<uint32_t> front, back;
    int32_t cut = -1;
    // Points 0 and 1 lie on the plane and the other two in front, so nothing is cut: the loop goes
    // to the front whole, and edge 0 is reported as the side lying in the plane.
    tree.SplitLoopPolygon(Vector3(0, 0, 1), 0.0f, square, front, back, cut, cache, 0);
    EXPECT_EQ(front.size(), 4u);
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(cut, 0);
    // Now the loop touches from behind, and its edge 2 is reported reversed. The output lists are
    // reused, so a call must clear what the last one left.
    tree.SplitLoopPolygon(Vector3(0, 0, 1), -4.0f, square, front, back, cut, cache, 0);   // z <= 4
    EXPECT_TRUE(front.empty());
    EXPECT_EQ(back.size(), 4u);
    EXPECT_EQ(uint32_t(cut), 2u | BSP_EDGE_REVERSED);
    // Lying in the plane: nowhere.
    tree.SplitLoopPolygon(Vector3(0, 1, 0), 0.0f, square, front, back, cut, cache, 0);
    EXPECT_TRUE(front.empty() && back.empty());
    EXPECT_EQ(cut, -1);
}

TEST(BSPTreeCells, SplitEdgeIsCachedInBothDirections)
{
    BSPTree tree;
    tree.points = {Vector3(0, 0, 0), Vector3(10, 0, 0)};
    tree.edges = {{0, 1}};
    BSPSplitCache cache;
    uint32_t a, b, c, d;
    int32_t p, q;
    // The fraction counts from the start of the edge as walked: 0.3 of the way from x = 0 to x =
    // 10 gives 3.
    tree.SplitEdge(Vector3(-1, 0, 0), 3.0f, 0, 0.3f, cache, a, b, p);
    EXPECT_EQ(tree.points[p].x, 3.0f);
    EXPECT_EQ(tree.EdgeStartIndex(a), 0);
    EXPECT_EQ(tree.EdgeEndIndex(b), 1);
    // The same cut walked from the other end: 0.7 of the way from 10 to 0 is 3 again. The point
    // comes from the cache, and the halves swap places with their directions flipped; a second
    // point here would leave neighbouring faces without a common edge.
    tree.SplitEdge(Vector3(1, 0, 0), -3.0f, 0 | BSP_EDGE_REVERSED, 0.7f, cache, c, d, q);
    EXPECT_EQ(q, p);
    EXPECT_EQ(c, b ^ BSP_EDGE_REVERSED);
    EXPECT_EQ(d, a ^ BSP_EDGE_REVERSED);
    EXPECT_EQ(tree.points.size(), 3u);
    // Walked reversed first: the halves are stored in the edge's own direction.
    BSPSplitCache fresh;
    // This cache has no entry for edge 0 yet, so the reversed walk makes the split: 0.4 of the way
    // from 10 to 0 gives 6.
    tree.SplitEdge(Vector3(1, 0, 0), -6.0f, 0 | BSP_EDGE_REVERSED, 0.4f, fresh, c, d, q);
    EXPECT_EQ(tree.points[q].x, 6.0f);
    EXPECT_EQ(tree.EdgeStartIndex(c), 1);
    EXPECT_EQ(tree.EdgeEndIndex(c), q);
    EXPECT_EQ(tree.EdgeEndIndex(d), 0);
    tree.SplitEdge(Vector3(1, 0, 0), -6.0f, 0, 0.6f, fresh, a, b, p);
    EXPECT_EQ(p, q);
    EXPECT_EQ(tree.EdgeEndIndex(a), q);
    EXPECT_EQ(tree.EdgeStartIndex(a), 0);
}

TEST(BSPTreeCells, PlaneTouchingOneVertexMakesNoCap)
{
    BSPTree tree;
    tree.box = Box(Vector3(50, 50, 50), Vector3(60, 60, 60));   // grown by 50: corner at 0
    tree.root = tree.CreateNode();
    tree.ComputeCells();
    const float s = 0.57735026f;
    int32_t plane = tree.FindOrAddPlane(Vector3(s, s, s), 0.0f);
    BSPSplitCache cache;
    std::vector<BSPPolygon> front, back;
    // False tells that no cap was made. The corner at 0 touches the plane and the other corners
    // lie in front, so the six faces pass on uncut.
    EXPECT_FALSE(tree.SplitPolyhedron(plane, tree.root->polyhedron, front, back, cache));
    EXPECT_EQ(front.size(), 6u);
    EXPECT_TRUE(back.empty());
}

TEST(BSPTreeCells, SlantedCutsTileTheBox)
{
    // A tree of three slanted planes and an axis plane; every cell is closed and the cells fill
    // the grown box.
    BSPTree tree;
    tree.box = Box(Vector3(-10, -10, -10), Vector3(10, 10, 10));
    const float s = 0.70710677f;
    int32_t p0 = tree.FindOrAddPlane(Vector3(s, s, 0), -1.0f);
    int32_t p1 = tree.FindOrAddPlane(Vector3(0, s, -s), 2.0f);
    int32_t p2 = tree.FindOrAddPlane(Vector3(0.6f, 0.0f, 0.8f), 0.5f);
    int32_t p3 = tree.FindOrAddPlane(Vector3(1, 0, 0), -3.0f);
    tree.root = tree.CreateNode();
    BSPNode* r = tree.root.get();
    r->plane = p0;
    for (auto& c : r->children)
        c = tree.CreateNode();
    r->children[0]->plane = p1;
    r->children[1]->plane = p2;
    for (int i = 0; i < 2; ++i)
        for (auto& c : r->children[i]->children)
            c = tree.CreateNode();
    // The region behind p0 and in front of p2 is cut once more, so one branch is deeper; four
    // splitting nodes give five leaves.
    BSPNode* deep = r->children[1]->children[0].get();
    deep->plane = p3;
    for (auto& c : deep->children)
        c = tree.CreateNode();
    tree.ComputeCells();
    ExpectClosedCells(tree);
    std::vector<const BSPNode*> leaves;
    CollectLeaves(tree.root.get(), leaves);
    ASSERT_EQ(leaves.size(), 5u);
    double total = 0.0;
    for (const BSPNode* leaf : leaves) {
        double v = CellVolume(tree, *leaf);
        EXPECT_GT(v, 0.0);
        total += v;
    }
    // Each side is 20 + 2 * 50 = 120. A sum off by more than the rounding allowance would mean
    // gaps or overlaps between cells.
    EXPECT_NEAR(total, 120.0 * 120.0 * 120.0, 1.0);
}
