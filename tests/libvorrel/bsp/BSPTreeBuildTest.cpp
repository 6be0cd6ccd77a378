#include "libvorrel/bsp/BSPTree.h"

#include "BSPTestShapes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bsptest;

namespace {

AABBox BoxOf(const std::vector<BSPBuildPolygon>& list)
{
    AABBox box;
    box.max.Set(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    box.min.Set(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    for (const BSPBuildPolygon& p : list)
        for (const Vector3& q : p.points)
            box.AddPoint(q);
    return box;
}

double GrownVolume(const BSPTree& tree)
{
    return double(tree.box.max.x - tree.box.min.x + 100) * (tree.box.max.y - tree.box.min.y + 100) *
           (tree.box.max.z - tree.box.min.z + 100);
}

int RealFaces(const BSPNode& leaf)
{
    int count = 0;
    for (const BSPPolygon& poly : leaf.polyhedron)
        if (poly.plane != BSP_NO_PLANE && !(poly.plane & BSP_PLANE_NOT_REAL))
            ++count;
    return count;
}

} // namespace

TEST(BSPTreeBuild, ClosedCube)
{
    BSPTree tree;
    std::vector<BSPBuildPolygon> faces;
    AddBoxFaces(tree, Vector3(-100, -100, -100), Vector3(100, 100, 100), true, faces);
    tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
    EXPECT_FALSE(tree.cellsStale);
    EXPECT_EQ(tree.box.min.x, -100.0f);
    EXPECT_EQ(tree.box.max.z, 100.0f);

    // Every face is axis-aligned with nothing on its outer side: the first face wins each time,
    // and the tree is a chain of six planes whose front children are empty outside cells.
    const BSPNode* node = tree.root.get();
    for (int i = 0; i < 6; ++i) {
        ASSERT_FALSE(node->IsLeaf());
        EXPECT_EQ(uint32_t(node->plane), faces[i].plane & BSP_EDGE_INDEX_MASK);
        EXPECT_TRUE(node->children[0]->IsLeaf());
        node = node->children[1].get();
    }
    ASSERT_TRUE(node->IsLeaf());
    EXPECT_EQ(node, FindLeaf(tree, Vector3(0, 0, 0)));
    EXPECT_EQ(node->type, 0);   // types are given by the owner's filling, not by the build
    EXPECT_DOUBLE_EQ(CellVolume(tree, *node), 200.0 * 200.0 * 200.0);
    // The cube's own faces are real, facing out of the cell; the outer box faces keep no plane.
    ASSERT_EQ(node->polyhedron.size(), 6u);
    for (const BSPPolygon& poly : node->polyhedron)
        EXPECT_EQ(poly.plane & (BSP_PLANE_NOT_REAL | BSP_PLANE_BACK), BSP_PLANE_BACK);
    ExpectClosedCells(tree);

    std::vector<const BSPNode*> leaves;
    CollectLeaves(tree.root.get(), leaves);
    double total = 0.0;
    for (const BSPNode* leaf : leaves)
        total += CellVolume(tree, *leaf);
    EXPECT_NEAR(total, GrownVolume(tree), 1.0);
}

TEST(BSPTreeBuild, TwoAdjacentBoxes)
{
    BSPTree tree;
    std::vector<BSPBuildPolygon> faces;
    AddBoxFaces(tree, Vector3(0, 0, 0), Vector3(10, 10, 10), true, faces);
    AddBoxFaces(tree, Vector3(10, 0, 0), Vector3(20, 10, 10), true, faces);
    // The shared wall is one plane, seen from both sides.
    EXPECT_EQ(faces[3].plane & BSP_EDGE_INDEX_MASK, faces[11].plane & BSP_EDGE_INDEX_MASK);
    EXPECT_NE(faces[3].plane & BSP_PLANE_BACK, faces[11].plane & BSP_PLANE_BACK);
    tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
    ExpectClosedCells(tree);

    const BSPNode* a = FindLeaf(tree, Vector3(5, 5, 5));
    const BSPNode* b = FindLeaf(tree, Vector3(15, 5, 5));
    ASSERT_NE(a, b);
    EXPECT_NEAR(CellVolume(tree, *a), 1000.0, 1e-3);
    EXPECT_NEAR(CellVolume(tree, *b), 1000.0, 1e-3);
    EXPECT_EQ(RealFaces(*a), 6);
    EXPECT_EQ(RealFaces(*b), 6);

    std::vector<const BSPNode*> leaves;
    CollectLeaves(tree.root.get(), leaves);
    double total = 0.0;
    for (const BSPNode* leaf : leaves) {
        EXPECT_TRUE(leaf->children[0] == nullptr && leaf->children[1] == nullptr);
        total += CellVolume(tree, *leaf);
    }
    EXPECT_NEAR(total, GrownVolume(tree), 1.0);
}

TEST(BSPTreeBuild, LShapedRoom)
{
    // Room faces look into the L: x 0..20 for y 0..10, and x 0..10 for y 10..20, z 0..10.
    BSPTree tree;
    std::vector<BSPBuildPolygon> faces;
    auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
        faces.push_back(MakePolygon(tree, {a, b, c, d}));
    };
    // Floors and ceilings (as two rectangles each: the L is not convex), facing into the room.
    quad({0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0});
    quad({0, 10, 0}, {10, 10, 0}, {10, 20, 0}, {0, 20, 0});
    quad({0, 0, 10}, {0, 10, 10}, {20, 10, 10}, {20, 0, 10});
    quad({0, 10, 10}, {0, 20, 10}, {10, 20, 10}, {10, 10, 10});
    // Walls.
    quad({0, 0, 0}, {0, 20, 0}, {0, 20, 10}, {0, 0, 10});        // x = 0, facing +x
    quad({0, 0, 0}, {0, 0, 10}, {20, 0, 10}, {20, 0, 0});        // y = 0, facing +y
    quad({20, 0, 0}, {20, 0, 10}, {20, 10, 10}, {20, 10, 0});    // x = 20, facing -x
    quad({20, 10, 0}, {20, 10, 10}, {10, 10, 10}, {10, 10, 0});  // y = 10 (x 10..20), facing -y
    quad({10, 10, 0}, {10, 10, 10}, {10, 20, 10}, {10, 20, 0});  // x = 10 (y 10..20), facing -x
    quad({10, 20, 0}, {10, 20, 10}, {0, 20, 10}, {0, 20, 0});    // y = 20, facing -y
    for (const BSPBuildPolygon& f : faces) {
        // Each face's normal points into the room: its centre plus the normal lies inside.
        const BSPPlane& p = tree.GetPlane(f.plane);
        float sign = (f.plane & BSP_PLANE_BACK) ? -1.0f : 1.0f;
        Vector3 c(0, 0, 0);
        for (const Vector3& q : f.points)
            c.Set(c.x + q.x / 4, c.y + q.y / 4, c.z + q.z / 4);
        Vector3 in(c.x + sign * p.normal.x, c.y + sign * p.normal.y, c.z + sign * p.normal.z);
        bool inside = in.z > 0 && in.z < 10 && in.x > 0 && in.y > 0 &&
                      ((in.x < 20 && in.y < 10) || (in.x < 10 && in.y < 20));
        ASSERT_TRUE(inside);
    }
    tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
    ExpectClosedCells(tree);

    std::vector<const BSPNode*> leaves;
    CollectLeaves(tree.root.get(), leaves);
    double inside = 0.0, total = 0.0;
    int insideCells = 0;
    for (const BSPNode* leaf : leaves) {
        double v = CellVolume(tree, *leaf);
        EXPECT_GT(v, 0.0);
        total += v;
        Vector3 c = CellCentroid(tree, *leaf);
        bool in = c.z > 0 && c.z < 10 && c.x > 0 && c.y > 0 &&
                  ((c.x < 20 && c.y < 10) || (c.x < 10 && c.y < 20));
        if (in) {
            inside += v;
            ++insideCells;
            EXPECT_GE(RealFaces(*leaf), 3);
        }
    }
    EXPECT_GE(insideCells, 2);   // the reflex corner cuts the room
    EXPECT_NEAR(inside, 3000.0, 1e-2);
    EXPECT_NEAR(total, GrownVolume(tree), 1.0);
}

TEST(BSPTreeBuild, GridPlanesComeFirst)
{
    BSPTree tree;
    std::vector<BSPBuildPolygon> list = {
        MakePolygon(tree, {{-5, 2, 0}, {25, 2, 0}, {25, 8, 0}, {-5, 8, 0}})};
    tree.BuildFromPolygons(list.data(), 1, 10);
    auto planeOf = [&](const BSPNode* node) { return tree.planes[node->plane]; };
    const BSPNode* root = tree.root.get();
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(planeOf(root).normal.x, 1.0f);
    EXPECT_EQ(planeOf(root).d, 0.0f);
    const BSPNode* above = root->children[0].get();
    ASSERT_FALSE(above->IsLeaf());
    EXPECT_EQ(planeOf(above).normal.x, 1.0f);
    EXPECT_EQ(planeOf(above).d, -10.0f);
    const BSPNode* next = above->children[0].get();
    EXPECT_EQ(planeOf(next).d, -20.0f);
    // Past the last grid line (20..25) and below x = 0 (-5..0) the face's own plane follows.
    EXPECT_EQ(planeOf(next->children[0].get()).normal.z, 1.0f);
    EXPECT_EQ(planeOf(root->children[1].get()).normal.z, 1.0f);
    ExpectClosedCells(tree);

    // An extent inside one grid cell takes no plane on that axis.
    AABBox box;
    box.min.Set(12, 12, 0);
    box.max.Set(19, 25, 0);
    int32_t p = tree.ChooseSplitter(list.data(), 1, box, 10);
    EXPECT_EQ(tree.planes[p].normal.y, 1.0f);
    EXPECT_EQ(tree.planes[p].d, -20.0f);
}

TEST(BSPTreeBuild, FacesJustBelowAGridLineEndTheGridSplits)
{
    // Within the tolerance below x = 10 the face counts as wholly in front of that line.
    BSPTree tree;
    std::vector<BSPBuildPolygon> list = {
        MakePolygon(tree, {{9.9999f, 2, 0}, {35, 2, 0}, {35, 8, 0}, {9.9999f, 8, 0}})};
    tree.BuildFromPolygons(list.data(), 1, 10);
    std::vector<float> cuts;
    const BSPNode* node = tree.root.get();
    while (!node->IsLeaf() && tree.planes[node->plane].normal.x == 1.0f) {
        cuts.push_back(-tree.planes[node->plane].d);
        node = node->children[0].get();
    }
    EXPECT_EQ(cuts, (std::vector<float>{10.0f, 20.0f, 30.0f}));
    ExpectClosedCells(tree);
}

TEST(BSPTreeBuild, ScoresPreferAxisPlanesAndEarlierTies)
{
    BSPTree tree;
    // Two parallel axis quads: equal scores, the first wins.
    std::vector<BSPBuildPolygon> tie = {
        MakePolygon(tree, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}),
        MakePolygon(tree, {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}})};
    EXPECT_EQ(uint32_t(tree.ChooseSplitter(tie.data(), 2, BoxOf(tie), 0)),
              tie[0].plane & BSP_EDGE_INDEX_MASK);
    // A slanted face first and an axis face second, each wholly on one side of the other.
    std::vector<BSPBuildPolygon> mixed = {
        MakePolygon(tree, {{0, 0, 10}, {1, 0, 11}, {0, 1, 10}}),
        MakePolygon(tree, {{0, 0, -5}, {1, 0, -5}, {1, 1, -5}, {0, 1, -5}})};
    EXPECT_EQ(uint32_t(tree.ChooseSplitter(mixed.data(), 2, BoxOf(mixed), 0)),
              mixed[1].plane & BSP_EDGE_INDEX_MASK);
    EXPECT_EQ(tree.ChooseSplitter(mixed.data(), 0, BoxOf(mixed), 0), -1);
}

TEST(BSPTreeBuild, CoplanarFacesGiveOneNode)
{
    BSPTree tree;
    std::vector<BSPBuildPolygon> list = {
        MakePolygon(tree, {{0, 0, 3}, {1, 0, 3}, {1, 1, 3}, {0, 1, 3}}),
        MakePolygon(tree, {{5, 5, 3}, {5, 6, 3}, {6, 6, 3}, {6, 5, 3}})};   // facing down
    EXPECT_NE(list[0].plane, list[1].plane);
    tree.BuildFromPolygons(list.data(), 2, 0);
    ASSERT_FALSE(tree.root->IsLeaf());
    EXPECT_TRUE(tree.root->children[0]->IsLeaf());
    EXPECT_TRUE(tree.root->children[1]->IsLeaf());
    // Both cells are bounded by the real face between them.
    EXPECT_EQ(RealFaces(*tree.root->children[0]), 1);
    EXPECT_EQ(RealFaces(*tree.root->children[1]), 1);
}

TEST(BSPTreeBuild, SpanningFacesAreSplitIntoBothSides)
{
    // A floor and a wall crossing each other's planes.
    BSPTree tree;
    std::vector<BSPBuildPolygon> list = {
        MakePolygon(tree, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}),
        MakePolygon(tree, {{5, 0, -5}, {5, 10, -5}, {5, 10, 5}, {5, 0, 5}}),
    };
    tree.BuildFromPolygons(list.data(), 2, 0);
    ASSERT_FALSE(tree.root->IsLeaf());
    // Either plane spans the other face: the first wins, and the wall's pieces go to both sides.
    EXPECT_EQ(uint32_t(tree.root->plane), list[0].plane & BSP_EDGE_INDEX_MASK);
    EXPECT_FALSE(tree.root->children[0]->IsLeaf());
    EXPECT_FALSE(tree.root->children[1]->IsLeaf());
    EXPECT_EQ(tree.root->children[0]->plane, tree.root->children[1]->plane);
    ExpectClosedCells(tree);
}

TEST(BSPTreeBuild, RoomWithBoxesAndSlantedPillars)
{
    // A room, boxes standing on its floor and octagonal pillars with a cap: many slanted cuts.
    for (int grid : {0, 64}) {
        SCOPED_TRACE(grid);
        BSPTree tree;
        std::vector<BSPBuildPolygon> list;
        AddBoxFaces(tree, Vector3(-200, -200, 0), Vector3(200, 200, 100), false, list);
        for (int i = 0; i < 6; ++i)
            AddBoxFaces(tree, Vector3(-150 + i * 45.0f, -100 + i * 13.0f, 0),
                        Vector3(-120 + i * 45.0f, -60 + i * 17.0f, 30 + i * 7.0f), true, list);
        for (int k = 0; k < 3; ++k) {
            const Vector3 c(60.0f + k * 40, 90.0f - k * 25, 0);
            const int sides = 8;
            std::vector<Vector3> bottom, top;
            for (int i = 0; i < sides; ++i) {
                float a = float(i) * 6.2831853f / sides + 0.3f * k;
                bottom.push_back(Vector3(c.x + 12 * std::cos(a), c.y + 12 * std::sin(a), 0));
                top.push_back(Vector3(c.x + 12 * std::cos(a), c.y + 12 * std::sin(a), 80));
            }
            for (int i = 0; i < sides; ++i) {
                int j = (i + 1) % sides;
                list.push_back(MakePolygon(tree, {bottom[i], bottom[j], top[j], top[i]}));
            }
            list.push_back(MakePolygon(tree, top));
        }
        tree.BuildFromPolygons(list.data(), int(list.size()), grid);
        ExpectClosedCells(tree);

        std::vector<const BSPNode*> leaves;
        CollectLeaves(tree.root.get(), leaves);
        double total = 0.0;
        for (const BSPNode* leaf : leaves) {
            double v = CellVolume(tree, *leaf);
            EXPECT_GT(v, -1e-3);
            total += v;
        }
        EXPECT_NEAR(total, GrownVolume(tree), 1.0);
        // A point inside a pillar and one in the open room lie in different cells, both bounded
        // by real faces.
        const BSPNode* pillar = FindLeaf(tree, Vector3(60, 90, 40));
        const BSPNode* open = FindLeaf(tree, Vector3(0, 150, 50));
        EXPECT_NE(pillar, open);
        EXPECT_GE(RealFaces(*pillar), 1);
    }
}
