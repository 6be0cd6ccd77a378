/*
 * Checks how a BSPTreeWithEdges answers contact queries on small trees: a solid cube built from
 * its faces, a two-leaf tree, and a hand-made leaf with two coplanar faces. A RecordingQuery goes
 * in with a mode (0 for edges, 1 for faces), a centre and a radius. The tree asks it to make face
 * contacts, measures them and offers back what lies in reach, and the tests then read the recorded
 * lists. A cell typed 0 yields no faces, so the cube and the hand-made leaf are typed before they
 * are queried.
 */
#include "libvorrel/bsp/BSPTreeWithEdges.h"

#include "BSPTestShapes.h"
#include "BSPTestTrees.h"

#include "libvorrel/bsp/PhysicsQuery.h"
#include "libvorrel/core/MemoryUsageReport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bsptest;

namespace {

// A query that keeps what it is offered: faces as (plane normal turned inwards, point count,
// distance), edges whole. An equal contact (same polygon, same edge index) is refused.
class RecordingQuery : public PhysicsQuery
{
public:
    // The tree measures a face through these overrides. ContainsPoint and DistanceToEdges return
    // preset values, so a test can pick the branch it wants without arranging real geometry for
    // it.
    struct Face : FaceContact
    {
        // Identifies the polygon by address, so it holds only while the tree keeps its polygons in
        // place.
        const BSPPolygon* source = nullptr;
        std::vector<Vector3> corners;
        int GetPointCount() const override { return int(corners.size()); }
        bool ContainsPoint(const Vector3&) const override { return inside; }
        float DistanceToEdges(const Vector3&) const override { return outlineDistance; }
        bool inside = true;
        float outlineDistance = 0.0f;
    };

    RecordingQuery(int kind, const Vector3& c, float r)
    {
        mode = kind;
        center = c;
        radius = r;
    }

    // Takes the start point of each edge reference, which gives the outline's corners in order,
    // one per edge, and then plants the preset answers. The method is const, which is why the
    // counter it raises is mutable.
    std::unique_ptr<FaceContact> MakeFaceContact(const BSPPolygon& polygon, const BSPTree& tree) const override
    {
        auto face = std::make_unique<Face>();
        face->source = &polygon;
        for (uint32_t reference : polygon.edges)
            face->corners.push_back(tree.EdgeStart(reference));
        face->inside = forceInside;
        face->outlineDistance = forcedOutline;
        if (dropPoints)
            face->corners.resize(2);
        ++made;
        return face;
    }
    // Owns the contact whichever way it ends: a refused one is destroyed on return, a kept one is
    // held as a Face. The static_cast is valid because MakeFaceContact creates nothing but Face
    // objects.
    bool AddFaceContact(std::unique_ptr<FaceContact> contact, float distance) override
    {
        auto* face = static_cast<Face*>(contact.get());
        for (const auto& held : faces)
            if (held.first->source == face->source)
                return false;
        // Ownership is given up here before the new unique_ptr takes the same object; otherwise
        // both would delete it.
        contact.release();
        faces.emplace_back(std::unique_ptr<Face>(face), distance);
        return true;
    }
    // Two faces of a cell share an edge, so the same edge index can be offered from either side;
    // the second offer is refused and freed.
    bool AddEdgeContact(std::unique_ptr<SceneEdge> contact, float distance) override
    {
        for (const auto& held : edges)
            if (held.first->edge == contact->edge)
                return false;
        edges.emplace_back(std::move(contact), distance);
        return true;
    }

    bool forceInside = true;
    float forcedOutline = 0.0f;
    bool dropPoints = false;
    mutable int made = 0;
    std::vector<std::pair<std::unique_ptr<Face>, float>> faces;
    std::vector<std::pair<std::unique_ptr<SceneEdge>, float>> edges;
};

// The solid cube -100..100 built from its outward faces, its inner cell typed 1.
std::unique_ptr<BSPTreeWithEdges> SolidCube()
{
    auto tree = std::make_unique<BSPTreeWithEdges>();
    std::vector<BSPBuildPolygon> faces;
    AddBoxFaces(*tree, Vector3(-100, -100, -100), Vector3(100, 100, 100), true, faces);
    tree->BuildFromPolygons(faces.data(), int(faces.size()), 0);
    // Without a type other than 0 the inner cell would count as empty and its faces would not be
    // collected.
    const_cast<BSPNode*>(FindLeaf(*tree, Vector3(0, 0, 0)))->type = 1;
    return tree;
}

void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

} // namespace

TEST(BSPTreeWithEdges, MakesEdgeNodesAndReportsThem)
{
    auto tree = SolidCube();
    std::vector<const BSPNode*> leaves;
    CollectLeaves(tree->root.get(), leaves);
    ASSERT_FALSE(leaves.empty());
    for (const BSPNode* leaf : leaves)
        EXPECT_NE(dynamic_cast<const BSPNodeWithEdges*>(leaf), nullptr);

    MemoryUsageReport report;
    tree->ReportMemory(report);
    ASSERT_NE(report.Find("BSPNodeWithEdges"), nullptr);
    EXPECT_NE(report.Find("BSPTree"), nullptr);

    // A clone is an edge tree of plain nodes: no node entries of the edge kind.
    std::unique_ptr<BSPTree> clone = tree->Clone();
    ASSERT_NE(dynamic_cast<BSPTreeWithEdges*>(clone.get()), nullptr);
    MemoryUsageReport cloneReport;
    clone->ReportMemory(cloneReport);
    EXPECT_EQ(cloneReport.Find("BSPNodeWithEdges"), nullptr);
    EXPECT_EQ(clone->planeCount, tree->planeCount);
    EXPECT_EQ(clone->edges.size(), tree->edges.size());

    // CopyNode, unlike Clone, keeps the edge kind. The child is checked as well as the root, since
    // the subtree is copied along with it.
    std::unique_ptr<BSPNode> copy = tree->CopyNode(*tree->root);
    EXPECT_NE(dynamic_cast<BSPNodeWithEdges*>(copy.get()), nullptr);
    EXPECT_NE(dynamic_cast<BSPNodeWithEdges*>(copy->children[0].get()), nullptr);
}

TEST(BSPTreeWithEdges, FaceQueryReachesAFaceJustBehindItsPlane)
{
    auto tree = SolidCube();
    // 0.05 inside the top face with radius 0: 0.05 - 0.1 <= 0 still reaches it.
    RecordingQuery query(1, Vector3(0, 0, 99.95f), 0.0f);
    tree->Query(query);
    // The side faces are 100 away and the bottom 199.95, so the top face is the only one that can
    // answer.
    ASSERT_EQ(query.faces.size(), 1u);
    EXPECT_NEAR(query.faces[0].second, 0.05f, 1e-4f);
    for (const Vector3& corner : query.faces[0].first->corners)
        EXPECT_FLOAT_EQ(corner.z, 100.0f);
    EXPECT_TRUE(query.edges.empty());

    // 0.2 inside: out of reach.
    RecordingQuery far(1, Vector3(0, 0, 99.8f), 0.0f);
    // Here 0.2 - 0.1 = 0.1, which is more than the radius 0.
    tree->Query(far);
    EXPECT_TRUE(far.faces.empty());
}

TEST(BSPTreeWithEdges, FaceQueryOutsideAFaceUsesItsOutline)
{
    auto tree = SolidCube();
    struct Case { bool inside; float outline; float radius; bool kept; float distance; };
    // The centre is 0.5 above the top face. Row 1 ignores the outline distance of 50, row 2 gives
    // 0.9 - 0.1 = 0.8, and row 3 gives 1.2 - 0.1 = 1.1, beyond the radius 1.
    const Case cases[] = {
        {true, 50.0f, 1.0f, true, 0.5f},     // inside: the plane distance
        {false, 0.9f, 1.0f, true, 0.8f},     // outside: outline - 0.1 within reach
        {false, 1.2f, 1.0f, false, 0.0f},    // outside and out of reach
    };
    for (const Case& c : cases) {
        RecordingQuery query(1, Vector3(0, 0, 100.5f), c.radius);
        query.forceInside = c.inside;
        query.forcedOutline = c.outline;
        tree->Query(query);
        ASSERT_EQ(query.faces.size(), c.kept ? 1u : 0u) << c.outline;
        if (c.kept) {
            EXPECT_NEAR(query.faces[0].second, c.distance, 1e-4f);
        }
    }
    // A face of two points or fewer is released even when within reach.
    RecordingQuery thin(1, Vector3(0, 0, 99.95f), 0.0f);
    thin.dropPoints = true;
    tree->Query(thin);
    // One contact was made, so the face passed the plane test and was dropped for its point count
    // of 2.
    EXPECT_EQ(thin.made, 1);
    EXPECT_TRUE(thin.faces.empty());
}

TEST(BSPTreeWithEdges, EdgeQueryFindsTheConvexCubeEdge)
{
    auto tree = SolidCube();
    // The centre is 0.5 past the edge y = z = 100 in both axes, so its distance is sqrt(0.25 +
    // 0.25) = 0.707, within the radius 1. The other cube edges are at least 100 away.
    RecordingQuery query(0, Vector3(0, 100.5f, 100.5f), 1.0f);
    tree->Query(query);
    ASSERT_EQ(query.edges.size(), 1u);
    const SceneEdge& edge = *query.edges[0].first;
    ExpectVector(edge.normal, 0.0f, 0.70710677f, 0.70710677f);
    EXPECT_NEAR(query.edges[0].second, std::sqrt(0.5f), 1e-4f);
    // The direction spans the whole edge and is not normalized, hence 200. Its sign depends on
    // which end is the origin, so only the size is compared.
    EXPECT_NEAR(std::fabs(edge.segment.direction.x), 200.0f, 1e-3f);
    EXPECT_FLOAT_EQ(edge.segment.origin.y, 100.0f);
    EXPECT_FLOAT_EQ(edge.segment.origin.z, 100.0f);
    EXPECT_NEAR(edge.convexity, 0.70710677f, 1e-4f);
    EXPECT_EQ(edge.other, -1);
    EXPECT_EQ(edge.soft, 0);
    EXPECT_TRUE(query.faces.empty());

    // The same query as faces collects the two faces instead.
    RecordingQuery faces(1, Vector3(0, 100.05f, 100.05f), 0.0f);
    tree->Query(faces);
    EXPECT_TRUE(faces.edges.empty());

    // A clone answers the same.
    std::unique_ptr<BSPTree> clone = tree->Clone();
    RecordingQuery again(0, Vector3(0, 100.5f, 100.5f), 1.0f);
    static_cast<BSPTreeWithEdges&>(*clone).Query(again);
    ASSERT_EQ(again.edges.size(), 1u);
    ExpectVector(again.edges[0].first->normal, 0.0f, 0.70710677f, 0.70710677f);
}

TEST(BSPTreeWithEdges, EmptyCellsAndFlatOrVirtualEdgesGiveNothing)
{
    // The solid's top face is real, its sides virtual: the top edges give no edge contact.
    std::unique_ptr<BSPTree> plain = TwoLeafTree(1);
    BSPTreeWithEdges tree;
    // The nodes refer to planes and edges by index, so these tables have to come over unchanged
    // together with the root.
    tree.root = std::move(plain->root);
    tree.planes = plain->planes;
    tree.planeCount = plain->planeCount;
    tree.points = plain->points;
    tree.edges = plain->edges;
    RecordingQuery query(0, Vector3(10, 0, 0), 2.0f);
    tree.Query(query);
    EXPECT_TRUE(query.edges.empty());

    // Two real coplanar faces sharing an edge: (n1 x n2) . u = 0 is not convex.
    BSPTreeWithEdges flat;
    const int up = flat.FindOrAddPlane(Vector3(0, 0, 1), 0.0f);
    flat.points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {-10, 10, 0}, {-10, 0, 0}};
    const int32_t shared = flat.AddEdge(0, 3);
    BSPPolygon right;
    right.plane = uint32_t(up) | BSP_PLANE_BACK;
    // Both outlines run counter-clockwise seen from +z. The right square walks 0, 1, 2, 3 and
    // returns from 3 to 0 over the shared edge reversed; the left one walks that edge forwards
    // from 0 to 3.
    right.edges = {uint32_t(flat.AddEdge(0, 1)), uint32_t(flat.AddEdge(1, 2)), uint32_t(flat.AddEdge(2, 3)),
                   uint32_t(shared) | BSP_EDGE_REVERSED};
    BSPPolygon left;
    left.plane = uint32_t(up) | BSP_PLANE_BACK;
    left.edges = {uint32_t(shared), uint32_t(flat.AddEdge(3, 4)), uint32_t(flat.AddEdge(4, 5)),
                  uint32_t(flat.AddEdge(5, 0))};
    flat.root = flat.CreateNode();
    flat.root->type = 1;
    flat.root->polyhedron = {right, left};
    // The centre lies on the shared edge at distance 0, so the radius cannot be what keeps the
    // edge out.
    RecordingQuery onEdge(0, Vector3(0, 5, 0), 1.0f);
    flat.Query(onEdge);
    EXPECT_TRUE(onEdge.edges.empty());

    // The same leaf typed empty gives no faces either.
    flat.root->type = 0;
    RecordingQuery faces(1, Vector3(0, 5, 0), 1.0f);
    flat.Query(faces);
    EXPECT_TRUE(faces.faces.empty());
    // With the type back at 1 the same query finds both faces, so the type alone made the
    // difference.
    flat.root->type = 1;
    flat.Query(faces);
    EXPECT_EQ(faces.faces.size(), 2u);
}
