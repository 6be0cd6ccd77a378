#include "animation/velk/ragdoll/CCollisionCache.h"

#include "animation/velk/ragdoll/CCollisionFace.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/bsp/BSPTreeWithEdges.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A square 0..10 x 0..10 on the plane z = 0 of a small tree; back: the cell lies behind the plane.
struct SquareTree
{
    explicit SquareTree(bool back)
    {
        const int plane = tree.FindOrAddPlane(Vector3(0, 0, 1), -2.0f);
        tree.points = {{0, 0, 2}, {10, 0, 2}, {10, 10, 2}, {0, 10, 2}};
        polygon.plane = uint32_t(plane) | (back ? BSP_PLANE_BACK : 0u);
        for (int32_t i = 0; i < 4; ++i)
            polygon.edges.push_back(uint32_t(tree.AddEdge(i, (i + 1) % 4)));
    }
    BSPTree tree;
    BSPPolygon polygon;
};

} // namespace

TEST(CCollisionFace, TurnsThePlaneTowardsTheCellAndTakesEdgeStarts)
{
    SquareTree front(false);
    CCollisionFace plain(front.polygon, front.tree);
    // The square winds counter-clockwise about +z: with the stored plane (+z) edge x normal would
    // point out of it, so the plane is turned round to match the winding.
    EXPECT_EQ(plain.GetNormal().z, -1.0f);
    EXPECT_EQ(plain.GetD(), 2.0f);
    EXPECT_TRUE(plain.IsConvex());
    ASSERT_EQ(plain.GetPointCount(), 4);
    EXPECT_EQ(plain.GetPoints()[2].x, 10.0f);
    EXPECT_TRUE(plain.IsUsable());
    EXPECT_EQ(plain.GetSource(), &front.polygon);

    SquareTree behind(true);
    CCollisionFace turned(behind.polygon, behind.tree);
    EXPECT_EQ(turned.GetNormal().z, -1.0f);
    EXPECT_EQ(turned.GetD(), 2.0f);

    // Reversed edge references start at their second point.
    behind.polygon.edges[0] |= BSP_EDGE_REVERSED;
    CCollisionFace reversed(behind.polygon, behind.tree);
    EXPECT_EQ(reversed.GetPoints()[0].x, 10.0f);
}

TEST(CCollisionFace, InsideTestToleratesOneUnitAndOutlineDistanceIsToTheNearestEdge)
{
    // A cell behind z = 2 wound counter-clockwise about its outward +z: the face looks down, and
    // edge x normal points into it.
    SquareTree square(true);
    CCollisionFace face(square.polygon, square.tree);
    struct Case { Vector3 p; bool inside; float outline; };
    const Case cases[] = {
        {{5, 5, 2}, true, 5.0f},
        {{-0.9f, 5, 2}, true, 0.9f},
        {{-1.1f, 5, 2}, false, 1.1f},
        {{13, 14, 2}, false, 5.0f},
        {{5, 11.5f, 2}, false, 1.5f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(face.ContainsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(face.DistanceToEdges(c.p), c.outline, 1e-4f) << c.p.x << "," << c.p.y;
    }
}

TEST(CCollisionCache, KeepsContactsInDistanceOrderAndRefusesEqualOnes)
{
    SquareTree a(false);
    SquareTree b(true);
    CCollisionCache cache(1, Vector3(1, 2, 3), 4.0f);
    EXPECT_EQ(cache.mode, 1);
    EXPECT_EQ(cache.radius, 4.0f);
    EXPECT_TRUE(cache.IsWithinReach(4.0f));
    EXPECT_FALSE(cache.IsWithinReach(4.001f));

    EXPECT_TRUE(cache.AddFaceContact(cache.MakeFaceContact(a.polygon, a.tree), 3.0f));
    EXPECT_TRUE(cache.AddFaceContact(cache.MakeFaceContact(b.polygon, b.tree), 1.0f));
    EXPECT_FALSE(cache.AddFaceContact(cache.MakeFaceContact(a.polygon, a.tree), 0.5f));
    ASSERT_EQ(cache.GetFaces().size(), 2u);
    EXPECT_EQ(cache.GetFaces()[0].face->GetSource(), &b.polygon);
    EXPECT_EQ(cache.GetFaces()[1].distance, 3.0f);

    auto edge = [](int32_t index, float x) {
        auto e = std::make_unique<SceneEdge>();
        e->edge = index;
        e->segment = LineSeg3(Vector3(x, 0, 0), Vector3(0, 1, 0));
        return e;
    };
    EXPECT_TRUE(cache.AddEdgeContact(edge(4, 0), 2.0f));
    EXPECT_TRUE(cache.AddEdgeContact(edge(4, 5), 1.0f));   // same index, another tree's edge
    EXPECT_FALSE(cache.AddEdgeContact(edge(4, 0), 0.1f));
    ASSERT_EQ(cache.GetEdges().size(), 2u);
    EXPECT_EQ(cache.GetEdges()[0].edge->segment.origin.x, 5.0f);
    cache.Clear();
    EXPECT_TRUE(cache.GetFaces().empty());
    EXPECT_TRUE(cache.GetEdges().empty());
}

TEST(CCollisionCache, CollectsTheFacesOfAnEdgeTree)
{
    // A solid cell behind z = 0 with its one real top face; the query sits 0.5 above it.
    BSPTreeWithEdges tree;
    const int plane = tree.FindOrAddPlane(Vector3(0, 0, 1), 0.0f);
    tree.points = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
    BSPPolygon top;
    top.plane = uint32_t(plane) | BSP_PLANE_BACK;
    for (int32_t i = 0; i < 4; ++i)
        top.edges.push_back(uint32_t(tree.AddEdge(i, (i + 1) % 4)));
    tree.root = tree.CreateNode();
    tree.root->plane = plane;
    tree.root->children[0] = tree.CreateNode();
    tree.root->children[1] = tree.CreateNode();
    tree.root->children[1]->type = 1;
    tree.root->children[1]->polyhedron.push_back(top);

    CCollisionCache cache(1, Vector3(0, 0, 0.5f), 1.0f);
    tree.Query(cache);
    ASSERT_EQ(cache.GetFaces().size(), 1u);
    EXPECT_NEAR(cache.GetFaces()[0].distance, 0.5f, 1e-6f);
    EXPECT_EQ(cache.GetFaces()[0].face->GetNormal().z, -1.0f);   // into the cell
    tree.Query(cache);   // the same faces again are refused
    EXPECT_EQ(cache.GetFaces().size(), 1u);

    // Beside the face, 3 units past its edge: out of reach of radius 1, in reach of radius 4.
    CCollisionCache beside(1, Vector3(13, 0, 0.5f), 1.0f);
    tree.Query(beside);
    EXPECT_TRUE(beside.GetFaces().empty());
    CCollisionCache wide(1, Vector3(13, 0, 0.5f), 4.0f);
    tree.Query(wide);
    ASSERT_EQ(wide.GetFaces().size(), 1u);
    EXPECT_NEAR(wide.GetFaces()[0].distance, std::sqrt(9.25f) - 0.1f, 1e-4f);
}
