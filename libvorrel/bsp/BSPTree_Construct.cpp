// Turning a freshly built tree into working geometry: typing the empty cells inside closed face
// sets, node boxes and surface nodes, and joining the tree of a map tile into a common tree.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "olk/Random.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr float RAND_SCALE = 3.0518509e-5f;   // 1 / 32767
// The odd number rules out a tie between inside and outside.
constexpr int INSIDE_VOTES = 5;
constexpr int ATTEMPTS_PER_VOTE = 12;

Vector3 Minus(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

// A flat box with equal minimum and maximum is valid; one whose minimum exceeds its maximum holds
// nothing.
bool IsBoxValid(const AABBox& box)
{
    return box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z;
}

// Takes half extents, as nodes store them. The limits are strict: a half extent of 2500 gives 5000
// and fails.
bool IsSurfaceSized(const Vector3& half)
{
    const float x = half.x * 2.0f;
    const float y = half.y * 2.0f;
    const float z = half.z * 2.0f;
    return x < 5000.0f && y < 5000.0f && z < 5000.0f && x * y < 2.5e7f && y * z < 2.5e7f && x * z < 2.5e7f;
}

// The engine's generator on a state of its own, started from the bits of a point.
class RayDice
{
public:
    explicit RayDice(const Vector3& point)
    {
        const float coordinates[3] = {point.x, point.y, point.z};
        for (float coordinate : coordinates) {
            uint32_t bits = 0;
            // Copying the bytes reads the bits of the float without breaking the aliasing rules.
            // Points that differ just in the sign of a zero therefore start from different states.
            std::memcpy(&bits, &coordinate, sizeof(bits));
            m_state = (m_state ^ bits) * 16777619u;
        }
    }
    int Next() { return olk::NextRand(m_state); }

private:
    uint32_t m_state = 2166136261u;
};

} // namespace

// Gives the highest type found in the leaves below; an inner node never reports less than 0.
int32_t BSPNode::MaxLeafType() const
{
    if (IsLeaf())
        return type;
    int32_t highest = 0;
    for (const auto& child : children)
        if (child)
            highest = std::max(highest, child->MaxLeafType());
    return highest;
}

// Needs cells computed in this tree, since it reads their points from its pools. One point can
// speak for a whole leaf when the faces' planes were used to split the tree, as no face then
// passes through the cell's interior.
void BSPTree::FillLeaves(BSPNode* node, const BSPBuildPolygon* faces, int count, int fillType, bool& ambiguous)
{
    if (!node)
        return;
    if (!node->IsLeaf()) {
        FillLeaves(node->children[0].get(), faces, count, fillType, ambiguous);
        FillLeaves(node->children[1].get(), faces, count, fillType, ambiguous);
        return;
    }
    // Leaves that already have a type keep it, so an earlier fill wins over a later one.
    if (node->type != 0)
        return;
    // A point shared by several polygons of the cell counts once per occurrence.
    Vector3 sum(0.0f, 0.0f, 0.0f);
    int n = 0;
    for (const BSPPolygon& polygon : node->polyhedron)
        for (uint32_t reference : polygon.edges) {
            const Vector3& p = EdgeStart(reference);
            sum.Set(sum.x + p.x, sum.y + p.y, sum.z + p.z);
            ++n;
        }
    // A leaf without a cell offers no point to test and stays untyped.
    if (n == 0)
        return;
    // Repeated points shift the average, but it remains within the convex cell.
    const Vector3 centroid(sum.x / float(n), sum.y / float(n), sum.z / float(n));
    if (IsPointInside(centroid, faces, count, ambiguous)) {
        node->type = fillType;
        leafTypeCount = std::max(leafTypeCount, fillType);
    }
}

// Each vote sums signed crossings along a random ray. From inside a closed box the ray leaves
// through one face, giving 1; from outside it enters and leaves, giving -1 + 1 = 0. The ambiguous
// flag is set when votes disagree but not cleared here, so the caller must initialise it.
bool BSPTree::IsPointInside(const Vector3& point, const BSPBuildPolygon* faces, int count, bool& ambiguous) const
{
    if (count <= 0)
        return false;
    int insideVotes = 0;
    int outsideVotes = 0;
    // The ray directions come from a generator of the point's own, so that the same faces always give
    // the same answer for the same point, whatever the process drew before (a replayed run builds the
    // same trees as its recording).
    RayDice dice(point);
    for (int vote = 0; vote < INSIDE_VOTES; ++vote) {
        int sum = 0;
        for (int attempt = 0; attempt < ATTEMPTS_PER_VOTE; ++attempt) {
            // The order of the five draws is part of the rule: z, then y, then x.
            const float r1 = float(dice.Next());
            const float r2 = float(dice.Next());
            const float r3 = float(dice.Next());
            const float r4 = float(dice.Next());
            const float r5 = float(dice.Next());
            Vector3 direction(r4 * RAND_SCALE - r5 * RAND_SCALE, r2 * RAND_SCALE - r3 * RAND_SCALE, r1 * RAND_SCALE);
            direction.Normalize();

            // Crossings counted before a grazing hit are thrown away with that ray.
            sum = 0;
            bool grazed = false;
            for (int i = 0; i < count && !grazed; ++i) {
                bool crossed = false;
                if (!RayCrossesFace(point, direction, faces[i], crossed)) {
                    grazed = true;
                    break;
                }
                if (!crossed)
                    continue;
                // Leaving through a face along its normal counts 1, entering against it -1. The
                // back bit means the face looks against the stored normal, so the sign turns.
                int contribution = direction.Dot(GetPlane(faces[i].plane).normal) < 0.0f ? -1 : 1;
                if (faces[i].plane & BSP_PLANE_BACK)
                    contribution = -contribution;
                sum += contribution;
            }
            if (!grazed)
                break;
        }
        if (sum > 0)
            ++insideVotes;
        else
            ++outsideVotes;
    }
    if (insideVotes > 0 && outsideVotes > 0)
        ambiguous = true;
    return insideVotes > outsideVotes;
}

// A false result means the ray runs too close to an edge or to the plane's direction to decide,
// and the caller draws another; crossed is meaningful just when the result is true.
bool BSPTree::RayCrossesFace(const Vector3& origin, const Vector3& direction, const BSPBuildPolygon& face,
                             bool& crossed) const
{
    const Vector3& n = GetPlane(face.plane).normal;
    const float g = n.Dot(direction);
    if (g >= -BSP_PLANE_EPSILON && g <= BSP_PLANE_EPSILON)
        return false;
    if (face.points.empty()) {
        crossed = false;
        return true;
    }
    const float h = g >= 0.0f ? 1.0f : -1.0f;
    // With the sign of h this is positive if the plane lies ahead. For a normal of +z, a downward
    // ray from height 5 and a plane at 0, it is -1 * -5 = 5.
    if (h * n.Dot(Minus(face.points[0], origin)) <= BSP_SPLIT_EPSILON) {
        crossed = false;
        return true;
    }
    const float s = (face.plane & BSP_PLANE_BACK) ? -h : h;
    bool touching = false;
    const size_t count = face.points.size();
    for (size_t i = 0; i < count; ++i) {
        const Vector3& p = face.points[i];
        const Vector3& q = face.points[(i + 1) % count];
        Vector3 side;
        Minus(q, p).Cross(direction, side);
        // The value is positive while the ray passes on the inner side of the edge. With s = 1, an
        // upward ray from the origin and the edge from (1,-1,1) to (1,1,1) give a side of (2,0,0)
        // and m = 2.
        const float m = s * side.Dot(Minus(p, origin));
        if (m < -BSP_PLANE_EPSILON) {
            crossed = false;
            return true;
        }
        // The loop goes on, as a later edge may still show that the ray clearly misses the face,
        // which saves a new draw.
        if (m <= BSP_PLANE_EPSILON)
            touching = true;
    }
    if (touching)
        return false;
    crossed = true;
    return true;
}

// Works from the bottom up, so the leaves must have their boxes beforehand. A parent box encloses
// the boxes of its children.
void BSPTree::ComputeNodeBoxes(BSPNode* node)
{
    if (!node || node->IsLeaf())
        return;
    BSPNode* a = node->children[0].get();
    BSPNode* b = node->children[1].get();
    ComputeNodeBoxes(a);
    ComputeNodeBoxes(b);
    const bool aBox = a && a->HasBox();
    const bool bBox = b && b->HasBox();
    if (aBox && bBox) {
        AABBox box;
        // The inverted start box makes the first child's box set all the limits.
        box.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        box.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
        box.AddCenterExtent(a->center, a->halfDiag);
        box.AddCenterExtent(b->center, b->halfDiag);
        node->SetBox(box);
        return;
    }
    if (aBox || bBox) {
        BSPNode* child = aBox ? a : b;
        node->center = child->center;
        node->halfDiag = child->halfDiag;
        node->radius = child->radius;
        node->flags = child->flags;
        if (child->flags & BSP_NODE_CLIP_TEST)
            child->flags = (child->flags & BSP_NODE_CLIP_TEST) | BSP_NODE_CLIP_NONE;
        return;
    }
    node->flags &= ~(BSP_NODE_CLIP_TEST | BSP_NODE_CLIP_NONE);
}

// Goes down from the top and stops at the first node that qualifies, so a call marks at most one
// node on a path. A node 6000 wide is passed over and its children are tried; a leaf with a box is
// marked whatever its size. It needs the boxes from ComputeNodeBoxes.
void BSPTree::MarkSurfaceNodes(BSPNode* node, const BSPConversionEntry* table)
{
    if (!node || !node->HasBox())
        return;
    if (node->IsLeaf()) {
        node->flags |= BSP_NODE_SURFACES_HERE;
        return;
    }
    if (IsSurfaceSized(node->halfDiag) && (!table || IsSubtreeKindOne(node, table))) {
        node->flags |= BSP_NODE_SURFACES_HERE;
        return;
    }
    MarkSurfaceNodes(node->children[0].get(), table);
    MarkSurfaceNodes(node->children[1].get(), table);
}

bool BSPTree::IsSubtreeKindOne(const BSPNode* node, const BSPConversionEntry* table)
{
    if (!node || !table)
        return true;
    // Types count from 1, so type 3 reads entry 2, and the table must reach up to the highest
    // type. Empty leaves do not rule a subtree out.
    if (node->IsLeaf())
        return node->type == 0 || table[node->type - 1].kind == 1;
    return IsSubtreeKindOne(node->children[0].get(), table) && IsSubtreeKindOne(node->children[1].get(), table);
}

// The other tree is changed too: its leaves get new cells that refer to this tree's pools.
void BSPTree::MergeFrom(BSPTree& other, const Matrix4* mat)
{
    if (!other.root)
        return;
    if (!root)
        root = CreateNode();
    // This has to come first, because the cells below are cut with this tree's planes, looked up
    // by the other nodes' indices.
    MergePlanes(other.root.get(), other.planes.data(), other.planeCount, mat);

    // The cells of the other tree go into this tree's pools, which are emptied first: the
    // polyhedra of this tree would refer to edges that no longer exist.
    root->ClearPolyhedra();
    // The cache holds edge indices of the pools filled next, so Merge receives the same one and
    // can reuse the splits already made.
    auto cache = std::make_unique<BSPSplitCache>();
    ComputeCellsIn(other.root.get(), true, 5.0f, other.box, mat, *cache);
    Merge(root.get(), other.root.get(), *cache);
    cache.reset();
    // The pools no longer describe this tree's own cells, which ComputeCells has to rebuild.
    cellsStale = true;
    leafTypeCount += other.leafTypeCount;
    if (IsBoxValid(other.box))
        box.AddBox(other.box, mat);
    BSPNode::Collapse(root.get(), nullptr, edges, points, nullptr, true);
}
