/*
 * Tests the operations that rewrite a BSP tree: merging, splitting, carving, collapsing, shifting
 * leaf types and handing over materials or surfaces. Some tests use bare leaves whose plane
 * numbers are mere labels, others build real boxes and then ask for the type at chosen points.
 * Trees that are to be combined must first share one plane, point and edge numbering, so the
 * second tree is adopted into the first before the operation runs. One split cache is passed
 * through related calls, which lets a later collapse find the edges that an earlier split cut.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/libvorrel/bsp/BSPTestShapes.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace bsptest;

namespace {

// Like FindLeaf, but returns a leaf that can be changed and may start at any node. It does not
// test for null, so the node and the children on the way must exist.
BSPNode* LeafAt(BSPTree& tree, BSPNode* node, const Vector3& p)
{
    while (!node->IsLeaf()) {
        const BSPPlane& plane = tree.GetPlane(uint32_t(node->plane));
        node = node->children[plane.normal.Dot(p) + plane.d >= 0.0f ? 0 : 1].get();
    }
    return node;
}

// A tree built from the faces of a solid box whose inner cell gets the type, with material 20 + i on
// the inner cell's i-th face plane.
std::unique_ptr<BSPTree> BoxTree(const Vector3& lo, const Vector3& hi, int type)
{
    auto tree = std::make_unique<BSPTree>();
    std::vector<BSPBuildPolygon> faces;
    AddBoxFaces(*tree, lo, hi, true, faces);
    // The plane words in faces are read again below for the materials, so the list must outlive
    // the build.
    tree->BuildFromPolygons(faces.data(), int(faces.size()), 0);
    const Vector3 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
    // The box's centre is behind all six outward planes, so this walk ends in the inner cell.
    BSPNode* inner = LeafAt(*tree, tree->root.get(), centre);
    inner->type = type;
    // Materials are keyed by the bare plane index, so bit 31 is removed. In AddBoxFaces order, 20
    // is the -z face, 21 +z, 22 -y, 23 +x, 24 +y and 25 -x.
    for (size_t i = 0; i < faces.size(); ++i)
        inner->planeMaterials.push_back({faces[i].plane & ~BSP_PLANE_BACK, int32_t(20 + i)});
    // A merge adds this count to incoming solid types, so it must cover the type just given out or
    // two solids would share a number.
    tree->leafTypeCount = type;
    return tree;
}

// Takes the other tree's subtree into this tree's numbering: its planes are merged into the table
// (nodes renumbered), its pools appended, and its cell polygons moved to the new planes and edges.
std::unique_ptr<BSPNode> Adopt(BSPTree& tree, BSPTree& other)
{
    // The other tree loses its root here, but its planes and pools stay and are read below.
    std::unique_ptr<BSPNode> root = std::move(other.root);
    tree.MergePlanes(root.get(), other.planes.data(), other.planeCount, nullptr);
    std::vector<uint32_t> map;
    // Must follow MergePlanes, which puts the planes in the table. An entry is the new index, with
    // bit 31 set when this tree holds the opposite plane.
    for (int i = 0; i < other.planeCount; ++i)
        map.push_back(uint32_t(tree.LookUpPlane(other.planes[size_t(i)].normal, other.planes[size_t(i)].d)));
    // Both offsets are the pool sizes before anything is appended; taken later, they would point
    // past the adopted entries.
    const int32_t pointOffset = int32_t(tree.points.size());
    const uint32_t edgeOffset = uint32_t(tree.edges.size());
    tree.points.insert(tree.points.end(), other.points.begin(), other.points.end());
    for (const BSPEdge& e : other.edges)
        tree.edges.push_back({e.first + pointOffset, e.second + pointOffset});
    struct Walk
    {
        static void Run(BSPNode* node, const std::vector<uint32_t>& map, uint32_t edgeOffset)
        {
            for (BSPPolygon& polygon : node->polyhedron) {
                // A polygon without a plane has no entry in the map and keeps its marker.
                if (polygon.plane != BSP_NO_PLANE) {
                    // Side bits combine by exclusive or: a polygon behind old plane 2, mapped to
                    // the opposite of new plane 5, becomes plane 5 with bit 31 clear. The not-real
                    // bit is carried over unchanged.
                    const uint32_t m = map[polygon.plane & BSP_PLANE_INDEX_MASK];
                    polygon.plane = (m & BSP_PLANE_INDEX_MASK) | (polygon.plane & BSP_PLANE_NOT_REAL) |
                                    ((polygon.plane ^ m) & BSP_PLANE_BACK);
                }
                // The offset is added to the bare index, then the direction bit is put back, so a
                // reversed edge stays reversed.
                for (uint32_t& e : polygon.edges)
                    e = ((e & BSP_EDGE_INDEX_MASK) + edgeOffset) | (e & BSP_EDGE_REVERSED);
            }
            for (auto& child : node->children)
                if (child)
                    Run(child.get(), map, edgeOffset);
        }
    };
    Walk::Run(root.get(), map, edgeOffset);
    return root;
}

int CountLeaves(const BSPNode* node)
{
    return node->IsLeaf() ? 1 : CountLeaves(node->children[0].get()) + CountLeaves(node->children[1].get());
}

}  // namespace

TEST(BSPTreeAlgebra, MergingLeavesFollowsTheSolids)
{
    BSPTree tree;
    // Incoming solid types are raised by this count: 2 becomes 7 and 1 becomes 6 below.
    tree.leafTypeCount = 5;
    BSPSplitCache cache;
    // An empty leaf of the other tree changes nothing; a solid into an empty cell takes the offset.
    std::unique_ptr<BSPNode> node = Split(0, Leaf(0), Leaf(1));
    std::unique_ptr<BSPNode> empty = Leaf(0);
    tree.Merge(node.get(), empty.get(), cache);
    EXPECT_FALSE(node->IsLeaf());
    std::unique_ptr<BSPNode> solid = Leaf(2);
    solid->planeMaterials.push_back({3, 9});
    solid->outlines.push_back({3, 8, {{0, 0, 0}}});
    // The solid fills the whole region of the node, so its children go, even the one that was
    // already solid with type 1.
    tree.Merge(node.get(), solid.get(), cache);
    EXPECT_TRUE(node->IsLeaf());
    EXPECT_EQ(node->type, 7);
    EXPECT_FALSE(node->children[0]);
    ASSERT_EQ(node->planeMaterials.size(), 1u);
    EXPECT_EQ(node->outlines.size(), 1u);
    // A solid cell absorbs what is merged into it.
    std::unique_ptr<BSPNode> other = Leaf(4);
    // The type stays 7 and does not become 4 + 5 = 9: the solid already in place wins.
    tree.Merge(node.get(), other.get(), cache);
    EXPECT_EQ(node->type, 7);
    std::unique_ptr<BSPNode> subtree = Split(2, Leaf(1), Leaf(0));
    tree.Merge(node.get(), subtree.get(), cache);
    EXPECT_TRUE(node->IsLeaf());
    // The solid refused the subtree without taking its children, so the same subtree can be used
    // again for the next merge.
    EXPECT_TRUE(subtree->children[0]);
    // An empty leaf takes an inner node's plane and children, with its solids offset.
    std::unique_ptr<BSPNode> hollow = Leaf(0);
    tree.Merge(hollow.get(), subtree.get(), cache);
    ASSERT_FALSE(hollow->IsLeaf());
    EXPECT_EQ(hollow->plane, 2);
    EXPECT_EQ(hollow->children[0]->type, 6);
    EXPECT_EQ(hollow->children[1]->type, 0);
    // The children were moved, not copied, so the source node is left without them.
    EXPECT_FALSE(subtree->children[0]);
}

TEST(BSPTreeAlgebra, MergingTwoBoxesKeepsBothSolids)
{
    auto tree = BoxTree(Vector3(-100, -100, -100), Vector3(100, 100, 100), 1);
    auto otherTree = BoxTree(Vector3(0, -50, -50), Vector3(200, 50, 50), 1);
    // Merge compares nodes by plane number, so the second box must first be in this tree's
    // numbering.
    std::unique_ptr<BSPNode> other = Adopt(*tree, *otherTree);
    BSPSplitCache cache;
    tree->Merge(tree->root.get(), other.get(), cache);
    struct Case { Vector3 p; int type; };
    // The boxes overlap for x from 0 to 100. At (50, 0, 0) the first box keeps its type 1, while
    // (150, 0, 0) lies in the second alone and reads 1 + 1 = 2. The point (150, 80, 0) is beyond
    // the second box's y = 50 face.
    const Case cases[] = {{{150, 0, 0}, 2}, {{50, 0, 0}, 1}, {{-50, 0, 0}, 1}, {{150, 80, 0}, 0}, {{300, 0, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.x);
        EXPECT_EQ(tree->PointType(tree->root.get(), c.p, nullptr), c.type);
    }
}

TEST(BSPTreeAlgebra, SplitSubtreeGivesBothSidesAndDropsFlatCells)
{
    auto tree = BoxTree(Vector3(-100, -100, -100), Vector3(100, 100, 100), 1);
    // The plane is x - 20 = 0, so the front half covers x from 20 to 100 and the back half x from
    // -100 to 20.
    const int cut = tree->FindOrAddPlane(Vector3(1, 0, 0), -20.0f);
    BSPSplitCache cache;
    std::unique_ptr<BSPNode> front;
    std::unique_ptr<BSPNode> back;
    tree->SplitSubtree(tree->root.get(), front, back, cut, cache, nullptr);
    ASSERT_TRUE(front);
    ASSERT_TRUE(back);
    EXPECT_EQ(tree->PointType(front.get(), Vector3(50, 0, 0), nullptr), 1);
    EXPECT_EQ(tree->PointType(back.get(), Vector3(-50, 0, 0), nullptr), 1);
    // The split solid's halves inherit the box's plane materials of their own faces only.
    BSPNode* half = LeafAt(*tree, front.get(), Vector3(50, 0, 0));
    // Five of the six materials, because the x = -100 face does not touch this half.
    EXPECT_EQ(half->planeMaterials.size(), 5u);
    int virtualFaces = 0;
    for (const BSPPolygon& polygon : half->polyhedron)
        if (polygon.plane & BSP_PLANE_NOT_REAL)
            ++virtualFaces;
    EXPECT_EQ(virtualFaces, 1);   // the cut

    // A leaf whose cell lies in the plane belongs to neither side.
    BSPTree flat;
    const int plane = flat.FindOrAddPlane(Vector3(0, 0, 1), 0.0f);
    std::unique_ptr<BSPNode> leaf = Leaf(1);
    AddCellPolygon(flat, *leaf, uint32_t(plane), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Both outputs still hold the halves from above, so the checks also show that the call clears
    // them. The earlier half pointer goes with them and must not be used after this.
    flat.SplitSubtree(leaf.get(), front, back, plane, cache, nullptr);
    EXPECT_FALSE(front);
    EXPECT_FALSE(back);
}

TEST(BSPTreeAlgebra, TypeOffsetSkipsEmptyLeaves)
{
    // An inner node has type 0 as well, so the offset passes it by and reaches the solids below: 2
    // + 3 = 5 and 1 + 3 = 4.
    std::unique_ptr<BSPNode> node = Split(0, Leaf(2), Split(1, Leaf(0), Leaf(1)));
    node->AddTypeOffset(3);
    EXPECT_EQ(node->type, 0);
    EXPECT_EQ(node->children[0]->type, 5);
    EXPECT_EQ(node->children[1]->children[0]->type, 0);
    EXPECT_EQ(node->children[1]->children[1]->type, 4);
}

TEST(BSPTreeAlgebra, CollapseMergesAlikeSiblings)
{
    std::vector<BSPEdge> edges;
    std::vector<Vector3> points;
    // t0 and t1 are the types of the two leaves. The other plane and material belong to child 1,
    // to be compared with plane 4, material 1 on child 0.
    struct Case { int t0, t1; bool outline; uint32_t otherPlane; int otherMaterial; bool collapses; };
    const Case cases[] = {
        {0, 0, false, 5, 1, true},
        {3, 3, false, 5, 1, true},
        {3, 3, true, 5, 1, false},
        {3, 3, false, 4, 2, false},      // the same plane with another material
        {3, 3, false, 4 | BSP_PLANE_BACK, 1, true},
        {3, 2, false, 5, 1, false},
        {0, 3, false, 5, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        std::unique_ptr<BSPNode> node = Split(7, Leaf(c.t0), Leaf(c.t1));
        node->children[0]->planeMaterials.push_back({4, 1});
        // Plane 7 is the split itself. Once the leaves are joined it bounds nothing, so its
        // material must not survive.
        node->children[0]->planeMaterials.push_back({7, 3});
        node->children[1]->planeMaterials.push_back({c.otherPlane, c.otherMaterial});
        if (c.outline)
            node->children[1]->outlines.push_back({6, 2, {}});
        node->flags = BSP_NODE_SURFACES_STALE;
        node->surfaces.push_back(BSPSurface());
        BSPNode::Collapse(node.get(), nullptr, edges, points, nullptr, false);
        EXPECT_EQ(node->IsLeaf(), c.collapses);
        // The mark is cleared whether or not the node collapses.
        EXPECT_EQ(node->flags & BSP_NODE_SURFACES_STALE, 0u);
        if (c.collapses) {
            EXPECT_EQ(node->type, c.t0);
            EXPECT_FALSE(node->children[0]);
            // Solids keep the materials of their outer planes, each plane once.
            const size_t materials = c.t0 == 0 ? 0u : (c.otherPlane == 5 ? 2u : 1u);
            EXPECT_EQ(node->planeMaterials.size(), materials);
        } else {
            EXPECT_TRUE(node->surfaces.empty());   // stale surfaces of an inner node are released
        }
    }
}

// When leaves are joined, either the parent's surface or the children's are kept, and total
// triangle area decides. On the 2 by 2 square the parent covers 4. Children with 2 + 2 agree with
// it and its one surface stays; children with 2 + 2 + 2 do not, and their three surfaces are taken
// instead.
TEST(BSPTreeAlgebra, CollapseKeepsTheParentsSurfacesWhenTheAreasAgree)
{
    MeshBase mesh;
    const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
    mesh.SetVertexType(layout);
    const float corners[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    for (const auto& c : corners)
        mesh.AppendVertex(c);
    std::vector<OptimizedMeshEntry> meshes(1);
    meshes[0].mesh = &mesh;
    // Each surface owns its indices and refers to entry 0 of the mesh list, where the collapse
    // finds the vertices to measure.
    auto surface = [](std::vector<uint32_t> indices) {
        BSPSurface s;
        s.mesh = 0;
        s.indexCount = int32_t(indices.size());
        s.ownIndices = std::make_unique<BSPIndexBuffer>(2, indices.size());
        for (size_t i = 0; i < indices.size(); ++i)
            s.ownIndices->Set(i, indices[i]);
        return s;
    };
    std::vector<BSPEdge> edges;
    std::vector<Vector3> points;
    for (bool agree : {true, false}) {
        SCOPED_TRACE(agree);
        std::unique_ptr<BSPNode> node = Split(0, Leaf(0), Leaf(0));
        node->surfaces.push_back(surface({0, 1, 2, 0, 2, 3}));                   // area 4
        node->children[0]->surfaces.push_back(surface({0, 1, 2}));              // area 2
        node->children[1]->surfaces.push_back(surface(agree ? std::vector<uint32_t>{0, 2, 3}
                                                            : std::vector<uint32_t>{0, 1, 3}));   // 2 or 2
        if (!agree)
            node->children[1]->surfaces.push_back(surface({1, 2, 3}));          // and 2 more
        BSPNode::Collapse(node.get(), nullptr, edges, points, &meshes, false);
        ASSERT_TRUE(node->IsLeaf());
        EXPECT_EQ(node->surfaces.size(), agree ? 1u : 3u);
    }
}

TEST(BSPTreeAlgebra, CollapsedHalvesGetBackOneClosedCell)
{
    // The solid cube cut in two by x = 0: collapsing joins the halves into the cube's cell again.
    auto tree = BoxTree(Vector3(-100, -100, -100), Vector3(100, 100, 100), 1);
    BSPNode* inner = LeafAt(*tree, tree->root.get(), Vector3(0, 0, 0));
    const int cut = tree->FindOrAddPlane(Vector3(1, 0, 0), 0.0f);
    BSPSplitCache cache;
    // The copies are made while inner is still a leaf, so both halves start with its type and
    // materials. Their polyhedra are then emptied to receive the split pieces.
    std::unique_ptr<BSPNode> front = tree->CopyNode(*inner);
    std::unique_ptr<BSPNode> back = tree->CopyNode(*inner);
    front->polyhedron.clear();
    back->polyhedron.clear();
    ASSERT_TRUE(tree->SplitPolyhedron(cut, inner->polyhedron, front->polyhedron, back->polyhedron, cache));
    // Cleared after the split, which reads it. From here on the cells belong to the two halves.
    inner->polyhedron.clear();
    inner->plane = cut;
    inner->children[0] = std::move(front);
    inner->children[1] = std::move(back);
    ExpectClosedCells(*tree);

    // Needs the cache that the split filled in order to join cut edges again. The inner pointer
    // stays valid because the nodes above it have both solid and empty leaves below them and so
    // cannot collapse.
    BSPNode::Collapse(tree->root.get(), &cache, tree->edges, tree->points, nullptr, true);
    ASSERT_TRUE(inner->IsLeaf());
    EXPECT_EQ(inner->type, 1);
    EXPECT_EQ(inner->planeMaterials.size(), 6u);
    // The halves have six faces each. The two cut faces disappear and the four pairs of side faces
    // join, leaving 6.
    ASSERT_EQ(inner->polyhedron.size(), 6u);
    EXPECT_NEAR(CellVolume(*tree, *inner), 200.0 * 200.0 * 200.0, 1.0);
    // The halves of the four side faces are joined back into quads along their split edges.
    for (const BSPPolygon& polygon : inner->polyhedron)
        EXPECT_EQ(polygon.edges.size(), 4u);
    ExpectClosedCells(*tree);
}

TEST(BSPTreeAlgebra, CarvingEmptiesTheOtherSolidsAndHandsOverTheirSurfaces)
{
    auto tree = BoxTree(Vector3(-100, -100, -100), Vector3(100, 100, 100), 1);
    // The hole reaches from z = 50 inside the cube to z = 150 above it, so the carve has to cope
    // with a hole that sticks out.
    auto holeTree = BoxTree(Vector3(-20, -20, 50), Vector3(20, 20, 150), 1);
    std::unique_ptr<BSPNode> hole = Adopt(*tree, *holeTree);
    SceneNode wall;
    // The single entry gives the solid kind 2. The first carve asks for kind 1 and must change
    // nothing; the second passes -1, which accepts any kind.
    BSPConversionEntry table[1] = {{&wall, 2}};
    BSPSplitCache cache;
    std::vector<OptimizedMeshEntry> meshes;
    // A kind filter that the wall does not have leaves it alone.
    tree->Carve(tree->root.get(), hole.get(), cache, meshes, 1, table);
    EXPECT_EQ(tree->PointType(tree->root.get(), Vector3(0, 0, 75), nullptr), 1);
    tree->Carve(tree->root.get(), hole.get(), cache, meshes, -1, table);
    struct Case { Vector3 p; int type; };
    // The points lie inside the hole, below it, beside it, and in its part above the cube. The
    // last must stay empty, since carving adds no solid of its own.
    const Case cases[] = {{{0, 0, 75}, 0}, {{0, 0, 25}, 1}, {{50, 0, 75}, 1}, {{0, 0, 120}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.z);
        EXPECT_EQ(tree->PointType(tree->root.get(), c.p, nullptr), c.type);
    }
    // The cut nodes are marked, and a collapse clears the marks again.
    bool marked = false;
    struct Find
    {
        static void Run(const BSPNode* n, bool& marked)
        {
            if (n->flags & BSP_NODE_SURFACES_STALE)
                marked = true;
            for (const auto& child : n->children)
                if (child)
                    Run(child.get(), marked);
        }
    };
    Find::Run(tree->root.get(), marked);
    EXPECT_TRUE(marked);
    // The marks must go from the whole tree, so the search below starts again at the root.
    BSPNode::Collapse(tree->root.get(), nullptr, tree->edges, tree->points, nullptr, false);
    marked = false;
    Find::Run(tree->root.get(), marked);
    EXPECT_FALSE(marked);
}

TEST(BSPTreeAlgebra, HandedOverSurfacesSizeTheLeafBox)
{
    MeshBase mesh;
    const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
    mesh.SetVertexType(layout);
    // The triangle spans 30 by 40 by 10, so the box has centre (15, 20, 5) and half diagonal (15,
    // 20, 5).
    const float corners[3][3] = {{0, 0, 0}, {30, 0, 0}, {0, 40, 10}};
    for (const auto& c : corners)
        mesh.AppendVertex(c);
    std::vector<OptimizedMeshEntry> meshes(1);
    meshes[0].mesh = &mesh;
    BSPTree tree;
    std::unique_ptr<BSPNode> leaf = Leaf(1);
    // Both starting flags must be gone afterwards: the check compares the whole flag word with
    // BSP_NODE_CLIP_NONE.
    leaf->flags = BSP_NODE_SURFACES_HERE | BSP_NODE_CLIP_TEST;
    std::unique_ptr<BSPNode> source = Leaf(1);
    source->planeMaterials.push_back({0, 4});
    std::vector<BSPSurface> surfaces(1);
    surfaces[0].mesh = 0;
    surfaces[0].indexCount = 3;
    surfaces[0].ownIndices = std::make_unique<BSPIndexBuffer>(2, 3);
    for (uint32_t i = 0; i < 3; ++i)
        surfaces[0].ownIndices->Set(i, i);
    // The leaf is emptied and takes the surfaces over. They are moved in, so the local list is not
    // used again.
    BSPNode::AssignSurfaces(leaf.get(), *source, std::move(surfaces), tree, meshes, -1, nullptr);
    EXPECT_EQ(leaf->type, 0);
    EXPECT_EQ(leaf->surfaces.size(), 1u);
    EXPECT_EQ(leaf->flags, BSP_NODE_CLIP_NONE);
    EXPECT_FLOAT_EQ(leaf->center.y, 20.0f);
    EXPECT_FLOAT_EQ(leaf->halfDiag.x, 15.0f);
    EXPECT_FLOAT_EQ(leaf->radius, leaf->halfDiag.Length());
    EXPECT_EQ(leaf->planeMaterials.size(), 0u);   // the leaf has no polygon on plane 0
}

TEST(BSPTreeAlgebra, InheritedMaterialsMakeTheirFacesReal)
{
    BSPTree tree;
    tree.FindOrAddPlane(Vector3(0, 0, 1), 0.0f);
    tree.FindOrAddPlane(Vector3(1, 0, 0), 0.0f);
    BSPNode node;
    // This face starts out real, but the source has no material for plane 0, so the call marks it
    // not real.
    AddCellPolygon(tree, node, 0 | BSP_PLANE_BACK, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    AddCellPolygon(tree, node, 1 | BSP_PLANE_NOT_REAL, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // The node's own entry must not survive: the inherited list replaces it.
    node.planeMaterials.push_back({9, 9});
    BSPNode source;
    // Matches the polygon on plane 1 although bit 31 differs, because planes are compared by
    // index. Plane 3 has no polygon in the node, so its material is not taken over.
    source.planeMaterials.push_back({1 | BSP_PLANE_BACK, 5});
    source.planeMaterials.push_back({3, 6});
    source.outlines.push_back({1, 7, {{0, 0, 0}}});
    node.InheritPlaneMaterials(source);
    EXPECT_EQ(node.polyhedron[0].plane, 0 | BSP_PLANE_BACK | BSP_PLANE_NOT_REAL);
    EXPECT_EQ(node.polyhedron[1].plane, 1u);
    ASSERT_EQ(node.planeMaterials.size(), 1u);
    EXPECT_EQ(node.planeMaterials[0].material, 5);
    ASSERT_EQ(node.outlines.size(), 1u);
    EXPECT_EQ(node.outlines[0].material, 7);
}

TEST(BSPTreeAlgebra, MergedEdgesAreFoundInEitherDirection)
{
    BSPSplitCache cache;
    // Edge 12 was cut into edge 3 followed by edge 4.
    cache.buckets[12].push_back({12, 3, 4, 0.5f});
    EXPECT_EQ(BSPTree::FindMergedEdge(cache, 3, 4), 12);
    // Walked backwards, the halves come in the order 4, 3, both reversed, and the answer is edge
    // 12 reversed. The last check gives 4 then 3 without reversing them, which is no walk along
    // edge 12, so nothing is found.
    EXPECT_EQ(BSPTree::FindMergedEdge(cache, 4 | BSP_EDGE_REVERSED, 3 | BSP_EDGE_REVERSED),
              int32_t(12 | BSP_EDGE_REVERSED));
    EXPECT_EQ(BSPTree::FindMergedEdge(cache, 4, 3), -1);
}
