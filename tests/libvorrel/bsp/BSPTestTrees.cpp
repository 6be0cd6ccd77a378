/*
 * Makes small BSP trees by hand, without the tree builder, so that tests know every plane, leaf
 * and polygon in advance. Leaves and inner nodes are put together from the inside out, with
 * ownership passing up to the root. Planes have to be in the tree's table before a cell polygon is
 * added, because the polygon's winding is checked against the plane it names.
 */
#include "tests/libvorrel/bsp/BSPTestTrees.h"

#include "libvorrel/core/math/AABBox.h"

#include <algorithm>

namespace bsptest {

std::unique_ptr<BSPNode> Leaf(int type)
{
    auto leaf = std::make_unique<BSPNode>();
    leaf->type = type;
    return leaf;
}

// Takes over both subtrees. Child 0 is the side where normal.p + d >= 0, child 1 the side behind
// the plane.
std::unique_ptr<BSPNode> Split(int plane, std::unique_ptr<BSPNode> front, std::unique_ptr<BSPNode> back)
{
    auto node = std::make_unique<BSPNode>();
    node->plane = plane;
    node->children[0] = std::move(front);
    node->children[1] = std::move(back);
    return node;
}

// Callers may give the corners in either direction round the face, but the first three must not
// lie on one line, since their cross product decides the winding.
void AddCellPolygon(BSPTree& tree, BSPNode& node, uint32_t planeWord, std::vector<Vector3> corners)
{
    const BSPPlane& plane = tree.GetPlane(planeWord);
    // The cell lies behind the plane when bit 31 is set: its outward normal is the plane normal.
    Vector3 outward = plane.normal;
    if (!(planeWord & BSP_PLANE_BACK))
        outward.Set(-outward.x, -outward.y, -outward.z);
    Vector3 e1(corners[1].x - corners[0].x, corners[1].y - corners[0].y, corners[1].z - corners[0].z);
    Vector3 e2(corners[2].x - corners[0].x, corners[2].y - corners[0].y, corners[2].z - corners[0].z);
    Vector3 winding;
    e1.Cross(e2, winding);
    // For the cube's x = -100 face the first three corners give a cross product of (40000, 0, 0)
    // while the outward normal is (-1, 0, 0). The dot product is negative, so the corners are
    // reversed.
    if (winding.Dot(outward) < 0.0f)
        std::reverse(corners.begin(), corners.end());
    // Taken before the corners are appended, so it is the index of the first new point. The modulo
    // below closes the loop: with first = 4 and n = 4 the edges run 4-5, 5-6, 6-7, 7-4.
    const int32_t first = int32_t(tree.points.size());
    for (const Vector3& p : corners)
        tree.points.push_back(p);
    BSPPolygon polygon;
    polygon.plane = planeWord;
    const int32_t n = int32_t(corners.size());
    for (int32_t i = 0; i < n; ++i)
        polygon.edges.push_back(uint32_t(tree.AddEdge(first + i, first + (i + 1) % n)));
    node.polyhedron.push_back(std::move(polygon));
}

void SetNodeBox(BSPNode& node, const Vector3& lo, const Vector3& hi)
{
    AABBox box;
    box.max = hi;
    box.min = lo;
    node.SetBox(box);
}

// The nodes get no boxes here, only the tree does, and that box reaches up to z = 10 and so takes
// in empty space above the solid. The solid has no plane materials; tests that need one add it.
std::unique_ptr<BSPTree> TwoLeafTree(int solidType)
{
    auto tree = std::make_unique<BSPTree>();
    const int ground = tree->FindOrAddPlane(Vector3(0.0f, 0.0f, 1.0f), 0.0f);
    tree->root = Split(ground, Leaf(0), Leaf(solidType));
    BSPNode& solid = *tree->root->children[1];
    // The top face is real; the box's other faces are virtual cuts.
    AddCellPolygon(*tree, solid, uint32_t(ground) | BSP_PLANE_BACK,
                   {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}});
    tree->box.max.Set(10.0f, 10.0f, 10.0f);
    tree->box.min.Set(-10.0f, -10.0f, -10.0f);
    return tree;
}

std::unique_ptr<BSPTree> CubeTree()
{
    auto tree = std::make_unique<BSPTree>();
    struct Face { Vector3 n; float d; Vector3 corners[4]; };
    // With d = -s each plane is in front outside the cube: x - 100 >= 0 for the first, -x - 100 >=
    // 0 for the second. The inside is therefore behind all six.
    const float s = 100.0f;
    const Face faces[6] = {
        {{1, 0, 0}, -s, {{s, -s, -s}, {s, s, -s}, {s, s, s}, {s, -s, s}}},
        {{-1, 0, 0}, -s, {{-s, -s, -s}, {-s, s, -s}, {-s, s, s}, {-s, -s, s}}},
        {{0, 1, 0}, -s, {{-s, s, -s}, {s, s, -s}, {s, s, s}, {-s, s, s}}},
        {{0, -1, 0}, -s, {{-s, -s, -s}, {s, -s, -s}, {s, -s, s}, {-s, -s, s}}},
        {{0, 0, 1}, -s, {{-s, -s, s}, {s, -s, s}, {s, s, s}, {-s, s, s}}},
        {{0, 0, -1}, -s, {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s}}},
    };
    int planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = tree->FindOrAddPlane(faces[i].n, faces[i].d);
    std::unique_ptr<BSPNode> inner = Leaf(1);
    // The loop variable must stay a reference, because its address gives the face index. The
    // materials run from 10 on face x = 100 to 15 on face z = -100.
    for (const Face& face : faces) {
        const int index = &face - faces;
        AddCellPolygon(*tree, *inner, uint32_t(planes[index]) | BSP_PLANE_BACK,
                       {face.corners[0], face.corners[1], face.corners[2], face.corners[3]});
        inner->planeMaterials.push_back({uint32_t(planes[index]), 10 + index});
    }
    SetNodeBox(*inner, Vector3(-s, -s, -s), Vector3(s, s, s));
    std::unique_ptr<BSPNode> node = std::move(inner);
    // Wraps from the last plane to the first, so planes[0] ends up at the root and the solid six
    // levels down. The empty leaves get the cube's own box and the inner nodes one twice as large.
    for (int i = 5; i >= 0; --i) {
        node = Split(planes[i], Leaf(0), std::move(node));
        SetNodeBox(*node->children[0], Vector3(-s, -s, -s), Vector3(s, s, s));
        SetNodeBox(*node, Vector3(-2 * s, -2 * s, -2 * s), Vector3(2 * s, 2 * s, 2 * s));
    }
    tree->root = std::move(node);
    tree->box.max.Set(s, s, s);
    tree->box.min.Set(-s, -s, -s);
    // Matches the highest solid type in the tree, the number by which a merge shifts incoming
    // types.
    tree->leafTypeCount = 1;
    return tree;
}

}  // namespace bsptest
