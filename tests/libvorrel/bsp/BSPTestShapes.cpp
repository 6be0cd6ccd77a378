/*
 * Builds polygon sets for the BSP tests and checks the cells of the trees made from them. Box
 * faces pass through the polygon maker, which puts their planes into the tree's table, so the
 * polygons belong to that one tree and its plane numbering. The remaining helpers read a finished
 * tree: one walks down to a leaf, one lists leaves, and the others measure a leaf's polyhedron or
 * test that it is closed through the tree's shared edge and point pools.
 */
#include "BSPTestShapes.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace bsptest {

// The plane comes from the first three points alone, so they must not lie on one line, and any
// further points are taken to lie in the same plane.
BSPBuildPolygon MakePolygon(BSPTree& tree, std::vector<Vector3> points)
{
    Vector3 n;
    float d;
    BSPTree::PlaneOfTriangle(points[0], points[1], points[2], n, d);
    int32_t ref = tree.LookUpPlane(n, d);
    // The test is for exactly -1 and not for any negative value, because a reference with bit 31
    // set is also negative as an int32_t and is a valid answer.
    if (ref == -1)
        ref = tree.FindOrAddPlane(n, d);
    return BSPBuildPolygon{uint32_t(ref), std::move(points)};
}

void AddBoxFaces(BSPTree& tree, const Vector3& lo, const Vector3& hi, bool facingOut,
                 std::vector<BSPBuildPolygon>& out)
{
    // Corners 0 to 3 go round the bottom at lo.z, and 4 to 7 lie above them in the same order at
    // hi.z.
    const Vector3 c[8] = {Vector3(lo.x, lo.y, lo.z), Vector3(hi.x, lo.y, lo.z),
                          Vector3(hi.x, hi.y, lo.z), Vector3(lo.x, hi.y, lo.z),
                          Vector3(lo.x, lo.y, hi.z), Vector3(hi.x, lo.y, hi.z),
                          Vector3(hi.x, hi.y, hi.z), Vector3(lo.x, hi.y, hi.z)};
    // Counter-clockwise seen from outside the box.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    // The faces come out in the order -z, +z, -y, +x, +y, -x. Callers that number materials by
    // face index depend on it.
    for (const auto& f : faces) {
        std::vector<Vector3> pts = {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
        // Reversing the corners turns the winding round, so the plane computed from them faces
        // into the box.
        if (!facingOut)
            pts = {pts[3], pts[2], pts[1], pts[0]};
        out.push_back(MakePolygon(tree, pts));
    }
}

// Goes to child 0 while normal.p + d >= 0 and to child 1 otherwise, so a point on z = 0 ends up on
// the z >= 0 side. An empty tree or a missing child gives null.
const BSPNode* FindLeaf(const BSPTree& tree, const Vector3& p)
{
    const BSPNode* node = tree.root.get();
    while (node && !node->IsLeaf()) {
        const BSPPlane& plane = tree.planes[node->plane];
        node = node->children[plane.normal.Dot(p) + plane.d >= 0.0f ? 0 : 1].get();
    }
    return node;
}

// Lists leaves depth first, front subtree before back. A null node adds nothing, so an empty tree
// leaves the list as it was.
void CollectLeaves(const BSPNode* node, std::vector<const BSPNode*>& out)
{
    if (!node)
        return;
    if (node->IsLeaf()) {
        out.push_back(node);
        return;
    }
    CollectLeaves(node->children[0].get(), out);
    CollectLeaves(node->children[1].get(), out);
}

// Cuts each loop into a fan of triangles from its first corner and adds the signed tetrahedra they
// form with the world origin. For a closed cell the parts outside it cancel, wherever the origin
// lies. A cube of +-100 gets 200 * 200 * 100 / 3 from each face, 8,000,000 in total.
double CellVolume(const BSPTree& tree, const BSPNode& leaf)
{
    double volume = 0.0;
    for (const BSPPolygon& poly : leaf.polyhedron) {
        const Vector3& o = tree.EdgeStart(poly.edges[0]);
        for (size_t i = 1; i + 1 < poly.edges.size(); ++i) {
            const Vector3& a = tree.EdgeStart(poly.edges[i]);
            const Vector3& b = tree.EdgeStart(poly.edges[i + 1]);
            // Signed volume of the tetrahedron (origin, o, a, b).
            double det = double(o.x) * (double(a.y) * b.z - double(a.z) * b.y) -
                         double(o.y) * (double(a.x) * b.z - double(a.z) * b.x) +
                         double(o.z) * (double(a.x) * b.y - double(a.y) * b.x);
            volume += det / 6.0;
        }
    }
    return volume;
}

// This is the mean of the loop corners, not the centre of mass. A corner counts once for every
// polygon that meets there, three times each in a box, which still gives the box's centre. A leaf
// with no polygons gives the origin.
Vector3 CellCentroid(const BSPTree& tree, const BSPNode& leaf)
{
    double x = 0, y = 0, z = 0;
    int count = 0;
    for (const BSPPolygon& poly : leaf.polyhedron)
        for (uint32_t e : poly.edges) {
            const Vector3& p = tree.EdgeStart(e);
            x += p.x;
            y += p.y;
            z += p.z;
            ++count;
        }
    return count ? Vector3(float(x / count), float(y / count), float(z / count)) : Vector3(0, 0, 0);
}

void ExpectClosedCells(const BSPTree& tree)
{
    std::vector<const BSPNode*> leaves;
    CollectLeaves(tree.root.get(), leaves);
    for (const BSPNode* leaf : leaves) {
        // Counts directed edges by point index, not by position: two points at the same place with
        // different indices do not match as partners.
        std::map<std::pair<int32_t, int32_t>, int> walked;
        for (const BSPPolygon& poly : leaf->polyhedron) {
            // A failed ASSERT leaves this helper at once, but the calling test goes on.
            ASSERT_GE(poly.edges.size(), 3u);
            for (size_t i = 0; i < poly.edges.size(); ++i) {
                uint32_t e = poly.edges[i];
                uint32_t next = poly.edges[(i + 1) % poly.edges.size()];
                ASSERT_LT(e & BSP_EDGE_INDEX_MASK, tree.edges.size());
                EXPECT_EQ(tree.EdgeEndIndex(e), tree.EdgeStartIndex(next));
                ++walked[{tree.EdgeStartIndex(e), tree.EdgeEndIndex(e)}];
            }
        }
        // Two neighbouring faces wound the same way about the cell walk their shared edge in
        // opposite directions. A count of 2 means one face is doubled or turned round, and a
        // missing reverse pair means a hole.
        for (const auto& [pair, count] : walked) {
            EXPECT_EQ(count, 1);
            auto back = walked.find({pair.second, pair.first});
            EXPECT_TRUE(back != walked.end() && back->second == 1)
                << "edge " << pair.first << "->" << pair.second << " has no partner";
        }
    }
}

} // namespace bsptest
