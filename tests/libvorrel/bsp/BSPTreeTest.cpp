/*
 * Checks the BSP tree code on small hand-built inputs: plane storage, node boxes, copying, index
 * buffers, memory totals and plane merging. A plane satisfies normal · p + d = 0 and is stored
 * once for both orientations; where a call reports orientation, bit 31 of the index means the
 * stored plane faces the other way. Nodes and plane materials refer to planes by index, so merging
 * renumbers them and swaps a node's children when the orientation flips. Each test builds its own
 * objects, several from the same two-leaf helper, so no state passes between tests.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A small hand-made tree: root split by plane 0 (z = 0), front an empty leaf, back a solid of type 1.
std::unique_ptr<BSPTree> TwoLeafTree()
{
    auto tree = std::make_unique<BSPTree>();
    // The first plane added to an empty tree gets index 0, which the root, the plane material and
    // the polygon below all rely on.
    tree->FindOrAddPlane(Vector3(0, 0, 1), 0.0f);
    tree->root = tree->CreateNode();
    tree->root->plane = 0;
    tree->root->children[0] = tree->CreateNode();
    tree->root->children[1] = tree->CreateNode();
    tree->root->children[1]->type = 1;
    tree->root->children[1]->planeMaterials.push_back({0u, 7});
    // 0x80000000 is plane 0 with bit 31 set, so the polygon faces against the plane's normal. The
    // tree has no edges, so 0, 1 and 2 refer to nothing; the tests here just count or measure this
    // list.
    tree->root->children[1]->polyhedron.push_back({0x80000000u, {0, 1, 2}});
    tree->leafTypeCount = 1;
    return tree;
}

} // namespace

TEST(BSPTree, StartsEmptyWithDefaults)
{
    BSPTree tree;
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(tree.planeCount, 0);
    EXPECT_EQ(tree.planeHash, nullptr);
    EXPECT_TRUE(tree.cellsStale);
    EXPECT_EQ(tree.leafTypeCount, 0);
    EXPECT_EQ(tree.debugDrawMode, 1);
    EXPECT_EQ(tree.debugDrawDepth, -1);
    EXPECT_FALSE(tree.debugDrawSwitch1);
    EXPECT_FALSE(tree.debugDrawSwitch2);
    // An empty box is inside out, max at the lowest float and min at the highest, so taking min
    // and max with a first point replaces both bounds.
    EXPECT_EQ(tree.box.max.x, -3.4028235e38f);
    EXPECT_EQ(tree.box.min.z, 3.4028235e38f);

    BSPNode node;
    EXPECT_TRUE(node.IsLeaf());
    EXPECT_EQ(node.type, 0);
    EXPECT_EQ(node.flags, 0u);
    EXPECT_FALSE(node.HasBox());
}

TEST(BSPTree, HashBucketsFollowTheDistance)
{
    struct Case { float d; int bucket; };
    // The bucket is |d| / 8 with the fraction cut off: 8191.9 / 8 = 1023.98 gives 1023, while 8192
    // / 8 = 1024 lands in bucket 0 again. Dropping the sign puts a plane and its opposite, whose d
    // is negated, in the same bucket.
    const Case cases[] = {{7.9f, 0}, {-7.9f, 0}, {8.0f, 1}, {-8.0f, 1}, {8191.9f, 1023},
                          {8192.0f, 0}, {0.0f, 0}, {1e20f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(BSPTree::HashBucket(c.d), c.bucket);
    }
}

TEST(BSPTree, FindOrAddPlaneMatchesWithinTolerance)
{
    // The same calls run without and with the hash, because the hash may change how a plane is
    // found but not the answer. It is built while the tree is still empty, so later additions have
    // to enter themselves into it.
    for (bool hashed : {false, true}) {
        SCOPED_TRACE(hashed);
        BSPTree tree;
        if (hashed)
            tree.RebuildPlaneHash();
        EXPECT_EQ(tree.FindOrAddPlane(Vector3(1, 0, 0), -2.0f), 0);
        EXPECT_EQ(tree.FindOrAddPlane(Vector3(0, 1, 0), 100.0f), 1);
        // The exact opposite of a stored plane answers its index and adds nothing.
        EXPECT_EQ(tree.FindOrAddPlane(Vector3(-1, 0, 0), 2.0f), 0);
        // A difference of 0.0004 matches and leaves the stored d at 100. That is why 100.0006
        // below is a new plane: it is 0.0006 from 100, though just 0.0002 from the value asked for
        // here.
        EXPECT_EQ(tree.FindOrAddPlane(Vector3(0, 1, 0), 100.0004f), 1);
        EXPECT_EQ(tree.planeCount, 2);
        EXPECT_EQ(tree.FindOrAddPlane(Vector3(0, 1, 0), 100.0006f), 2);
        EXPECT_EQ(tree.planeCount, 3);
        EXPECT_EQ(tree.planes.size(), 3u);
        // Unlike FindOrAddPlane, this lookup keeps the orientation bit. As int32_t the result is
        // negative although the plane was found, so a miss has to be tested as == -1, not as < 0.
        EXPECT_EQ(tree.LookUpPlane(Vector3(-1, 0, 0), 2.0f), int32_t(0x80000000u));
        EXPECT_EQ(tree.LookUpPlane(Vector3(0, 0, 1), 2.0f), -1);
        if (hashed) {
            // The bucket holds the planes at 100 and 100.0006; the query that matched at 100.0004
            // added no entry.
            EXPECT_EQ((*tree.planeHash)[12].size(), 2u);   // |100| / 8 = 12
        }
    }
}

TEST(BSPTree, CloneHasNoHashAndAnswersTheSame)
{
    BSPTree tree;
    tree.RebuildPlaneHash();
    // Even i gives a y normal and odd i an x normal, with d = 5i. No two planes match, so each
    // plane's index equals its i, which the last loop depends on.
    for (int i = 0; i < 40; ++i)
        tree.FindOrAddPlane(Vector3(i % 2 ? 1.0f : 0.0f, i % 2 ? 0.0f : 1.0f, 0.0f), float(i * 5));
    // Both temporary trees are destroyed at the end of this statement, so the copied nodes must
    // own everything they hold.
    tree.root = TwoLeafTree()->CopyNode(*TwoLeafTree()->root);
    tree.points = {Vector3(1, 2, 3)};
    tree.edges = {{0, 0}};
    tree.leafTypeCount = 3;
    tree.debugDrawDepth = 4;
    std::unique_ptr<BSPTree> clone = tree.Clone();
    EXPECT_EQ(clone->planeHash, nullptr);
    EXPECT_EQ(clone->planeCount, tree.planeCount);
    EXPECT_EQ(clone->leafTypeCount, 3);
    EXPECT_EQ(clone->debugDrawDepth, 4);
    EXPECT_EQ(clone->points.size(), 1u);
    ASSERT_NE(clone->root, nullptr);
    EXPECT_EQ(clone->root->children[1]->type, 1);
    EXPECT_EQ(clone->root->children[1]->planeMaterials.size(), 1u);
    // Asks for the opposite of every stored plane. The clone searches without a hash and the
    // original with one, yet both must agree: for i = 5, (-1, 0, 0) with d = -25 is plane 5
    // reversed. FindOrAddPlane then answers plain 5 and adds nothing.
    for (int i = 0; i < 40; ++i) {
        Vector3 n(i % 2 ? -1.0f : 0.0f, i % 2 ? 0.0f : -1.0f, 0.0f);
        EXPECT_EQ(clone->LookUpPlane(n, -float(i * 5)), tree.LookUpPlane(n, -float(i * 5)));
        EXPECT_EQ(clone->FindOrAddPlane(n, -float(i * 5)), i);
    }
}

TEST(BSPNode, SetBoxChoosesTheClipType)
{
    struct Case { float half; uint32_t startFlags; uint32_t flags; };
    // A half extent above 50 sets bit 3, otherwise bit 4 is set. Bits 0 and 1 are cleared, but
    // bits 3 and 4 stay once set, so a node that has been both large and small ends with 0x18.
    const Case cases[] = {
        {50.0f, 0x1, 0x10},      // small: no test; bit 0 is cleared
        {50.001f, 0x3, 0x8},     // large: tested
        {10.0f, 0x8, 0x18},      // a node that was tested keeps bit 3
        {60.0f, 0x10, 0x18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.half);
        BSPNode node;
        node.flags = c.startFlags;
        AABBox box;
        box.min.Set(1.0f - c.half, -c.half, 0.0f);
        box.max.Set(1.0f + c.half, c.half, 2.0f);
        node.SetBox(box);
        EXPECT_EQ(node.flags, c.flags);
        EXPECT_EQ(node.center.x, 1.0f);
        // The y bounds are symmetric around 0, so this half extent is exact, whereas x goes
        // through the rounding of 1 ± half. The z half extent is 1, which gives the + 1 under the
        // root below.
        EXPECT_EQ(node.halfDiag.y, c.half);
        EXPECT_FLOAT_EQ(node.radius, std::sqrt(2 * c.half * c.half + 1.0f));
    }
}

TEST(BSPNode, GrowBoxStartsFromTheCurrentBox)
{
    BSPNode node;
    // With no points the node must stay without a box.
    node.GrowBox({});
    EXPECT_FALSE(node.HasBox());
    node.GrowBox({Vector3(0, 0, 0), Vector3(10, 10, 10)});
    EXPECT_EQ(node.flags, 0x10u);
    // The box 0..10 grows to 0..200 in x, so the half extent becomes 100 and bit 3 joins bit 4. A
    // z half extent still at 5 shows that the earlier box was kept.
    node.GrowBox({Vector3(200, 0, 0)});
    EXPECT_EQ(node.flags, 0x18u);
    EXPECT_EQ(node.center.x, 100.0f);
    EXPECT_EQ(node.halfDiag.x, 100.0f);
    EXPECT_EQ(node.halfDiag.z, 5.0f);
}

TEST(BSPTree, CopyNodeIsDeepAndLeavesSurfacesOut)
{
    std::unique_ptr<BSPTree> tree = TwoLeafTree();
    BSPSurface surface;
    surface.mesh = 2;
    surface.indexCount = 3;
    surface.ownIndices = std::make_unique<BSPIndexBuffer>(2, 3);
    // The surface owns its index buffer through a unique_ptr, so it has to be moved in.
    tree->root->children[1]->surfaces.push_back(std::move(surface));
    std::unique_ptr<BSPNode> copy = tree->CopyNode(*tree->root);
    ASSERT_NE(copy->children[1], nullptr);
    EXPECT_NE(copy->children[1].get(), tree->root->children[1].get());
    EXPECT_EQ(copy->plane, 0);
    EXPECT_EQ(copy->children[1]->type, 1);
    EXPECT_EQ(copy->children[1]->polyhedron.size(), 1u);
    EXPECT_TRUE(copy->children[1]->surfaces.empty());
    // Clearing starts at the copied root and reaches its children; the original keeping its
    // polygon proves that the two share no storage.
    copy->ClearPolyhedra();
    EXPECT_TRUE(copy->children[1]->polyhedron.empty());
    EXPECT_EQ(tree->root->children[1]->polyhedron.size(), 1u);
}

TEST(BSPIndexBuffer, HoldsIndicesInItsWidth)
{
    BSPIndexBuffer narrow(2, 3);
    narrow.Set(1, 65535);
    // 65536 is 0x10000, whose low 16 bits are 0.
    narrow.Set(2, 65536);    // cut to 16 bits
    EXPECT_EQ(narrow.GetByteSize(), 6u);
    EXPECT_EQ(narrow.Get(1), 65535u);
    EXPECT_EQ(narrow.Get(2), 0u);
    BSPIndexBuffer wide(4, 2);
    wide.Set(1, 70000);
    EXPECT_EQ(wide.GetCount(), 2u);
    EXPECT_EQ(wide.Get(1), 70000u);
}

TEST(BSPTree, MemoryReportCountsReservedRoom)
{
    std::unique_ptr<BSPTree> tree = TwoLeafTree();
    tree->points.reserve(10);
    BSPSurface surface;
    surface.ownIndices = std::make_unique<BSPIndexBuffer>(4, 6);
    // Room for two surfaces but one stored: the report must charge both slots, plus 6 indices of 4
    // bytes = 24 for the owned buffer.
    tree->root->children[0]->surfaces.reserve(2);
    tree->root->children[0]->surfaces.push_back(std::move(surface));
    MemoryUsageReport report;
    tree->ReportMemory(report);
    const MemoryUsageReport::Entry* treeEntry = report.Find("BSPTree");
    ASSERT_NE(treeEntry, nullptr);
    EXPECT_EQ(treeEntry->bytes, sizeof(BSPTree) + tree->planes.capacity() * sizeof(BSPPlane) +
                                    10 * sizeof(Vector3));
    const MemoryUsageReport::Entry* nodes = report.Find("BSPNode");
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->count, 3u);
    EXPECT_EQ(report.Find("BSPNode-surfaces")->bytes, 2 * sizeof(BSPSurface) + 24);
    EXPECT_EQ(report.Find("BSPNode-polyhedr")->bytes,
              sizeof(BSPPolygon) + tree->root->children[1]->polyhedron[0].edges.capacity() * 4);
    EXPECT_EQ(report.Find("BSPNode-plane_mat")->bytes, sizeof(BSPPlaneMaterial));
}

TEST(BSPTree, PlaneOfTriangleSnapsToAxes)
{
    struct Case { Vector3 a, b, c; Vector3 n; float d; };
    // The normal is (b - a) × (c - a) normalized, and d = -normal · a. In the first case (1,0,0) ×
    // (0,1,0) = (0,0,1) and d = -5; swapping b and c in the second flips both signs.
    const Case cases[] = {
        {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, 1}, -5.0f},
        {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {0, 0, -1}, 5.0f},
        {{3, 0, 0}, {3, 1, 0}, {3, 0, 1}, {1, 0, 0}, -3.0f},
        {{0, -2, 0}, {0, -2, 1}, {1, -2, 0}, {0, 1, 0}, 2.0f},
        // An edge parallel to x (shared y and z) makes the x component exactly 0.
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0.0f, -0.70710677f, 0.70710677f}, 0.0f},
    };
    for (const Case& c : cases) {
        Vector3 n;
        float d;
        BSPTree::PlaneOfTriangle(c.a, c.b, c.c, n, d);
        EXPECT_EQ(n.x, c.n.x);
        EXPECT_FLOAT_EQ(n.y, c.n.y);
        EXPECT_FLOAT_EQ(n.z, c.n.z);
        EXPECT_EQ(d, c.d);
    }
}

TEST(BSPTree, AddPlaneAndFindPlaneOfPolygon)
{
    BSPTree tree;
    // Reserving makes planes.size() 4 while planeCount is still 0, so planeCount, not the vector's
    // size, tells how many planes are in use.
    tree.ReservePlanes(4);
    tree.RebuildPlaneHash();
    const Vector3 up[3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    const Vector3 down[3] = {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}};
    EXPECT_EQ(tree.AddPlane(up), 0);
    EXPECT_EQ(tree.planeCount, 1);
    // The reversed winding gives the opposite plane, and AddPlane reports that in bit 31, where
    // FindOrAddPlane would answer plain 0.
    EXPECT_EQ(tree.AddPlane(down), int32_t(0x80000000u));
    EXPECT_EQ(tree.AddPlane(up), 0);
    EXPECT_EQ(tree.planeCount, 1);
    EXPECT_EQ(tree.planes.size(), 4u);   // room reserved by the caller stays
    Vector3 n;
    float d;
    // The plane z = 1 has d = -1 and shares bucket 0 with d = -5, so comparing distances is what
    // keeps them apart.
    EXPECT_EQ(tree.FindPlaneOfPolygon(Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1), n, d), 1);
}

TEST(BSPTree, ClassifyPolygonUsesTheTolerance)
{
    const Vector3 n(0, 0, 1);
    struct Case { Vector3 p[3]; int side; };
    // The results are 0 for in front, 1 for behind, 2 for both sides and 3 for lying in the plane.
    // Points within the tolerance count for neither side, so one point at 0.0006 decides the
    // second case.
    const Case cases[] = {
        {{{0, 0, 0.0004f}, {1, 0, 0}, {0, 1, 0}}, 3},
        {{{0, 0, 0.0006f}, {1, 0, 0}, {0, 1, 0}}, 0},
        {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, 1},
        {{{0, 0, -1}, {1, 0, 1}, {0, 1, 0}}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BSPTree::ClassifyPolygon(n, 0.0f, c.p, 3), c.side);
}

TEST(BSPTree, MergePlanesMapsAndRenumbers)
{
    BSPTree tree;
    tree.FindOrAddPlane(Vector3(1, 0, 0), 0.0f);    // 0
    tree.FindOrAddPlane(Vector3(0, 1, 0), -5.0f);   // 1
    std::unique_ptr<BSPTree> other = TwoLeafTree();   // plane 0: z = 0
    other->FindOrAddPlane(Vector3(0, -1, 0), 5.0f);  // would be its plane 1: y = 5 reversed
    other->root->children[0]->plane = 1;
    other->root->children[0]->children[0] = other->CreateNode();
    other->root->children[0]->children[1] = other->CreateNode();
    other->root->children[0]->children[1]->type = 2;

    BSPNode* dest = other->root.get();
    tree.MergePlanes(dest, other->planes.data(), other->planeCount, nullptr);
    EXPECT_EQ(tree.planeCount, 3);
    EXPECT_EQ(dest->plane, 2);              // z = 0 appended
    BSPNode* front = dest->children[0].get();
    EXPECT_EQ(front->plane, 1);             // matched the opposite plane: children swapped
    // The type 2 leaf was the back child. Reversing the plane exchanges front and back, so it must
    // now be child 0 to cover the same space.
    EXPECT_EQ(front->children[0]->type, 2);
    EXPECT_EQ(dest->children[1]->planeMaterials[0].plane, 2u);

    // Translated by (0, 0, 10): z = 0 becomes z = 10, n (0,0,1), d -10.
    Matrix4 m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1);
    BSPPlane moved;
    BSPTree::TransformPlane(moved, BSPPlane{Vector3(0, 0, 1), 0.0f}, &m);
    EXPECT_EQ(moved.d, -10.0f);
    EXPECT_EQ(moved.normal.z, 1.0f);
}

TEST(BSPNode, RenumberPlanesSwapsOnOppositeEntries)
{
    std::unique_ptr<BSPTree> tree = TwoLeafTree();
    // Entry i holds the new index of old plane i, with bit 31 set if the new plane is reversed.
    // The root's children therefore swap, while the node and the plane material store 5 without
    // the bit.
    const uint32_t map[1] = {5u | 0x80000000u};
    BSPNode::RenumberPlanes(tree->root.get(), map);
    EXPECT_EQ(tree->root->plane, 5);
    EXPECT_EQ(tree->root->children[0]->type, 1);
    EXPECT_EQ(tree->root->children[0]->planeMaterials[0].plane, 5u);
    EXPECT_EQ(tree->root->children[1]->type, 0);
}
