/*
 * Builds the node tree from polygons that refer to the tree's planes by index. Starting at the
 * root, it picks a splitting plane, sorts the polygons to the two sides, cuts those that cross,
 * and treats both sides the same way until no polygons are left. Grid lines are tried before the
 * polygons' own planes, so with a grid size the space is first cut into blocks. Once the nodes
 * stand, the bounds of the input points are used to compute the cells, and the input faces are
 * marked last.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPPolygonClip.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

// The comparison is exact, so a normal that rounding has tilted slightly gets no bonus in
// ChooseSplitter.
bool IsAxisAligned(const Vector3& n)
{
    return std::fabs(n.x) == 1.0f || std::fabs(n.y) == 1.0f || std::fabs(n.z) == 1.0f;
}

// The callers read 0 as in front, 1 as behind and 2 as crossing; other results count as lying on
// the plane.
int Classify(const BSPPlane& plane, const BSPBuildPolygon& polygon)
{
    return BSPTree::ClassifyPolygon(plane.normal, plane.d, polygon.points.data(),
                                    int(polygon.points.size()));
}

} // namespace

// The planes that the polygons index must already be in the tree, because old nodes are dropped
// here but the plane list is kept.
void BSPTree::BuildFromPolygons(const BSPBuildPolygon* list, int count, int gridSize)
{
    box = BSPEmptyBox();
    for (int i = 0; i < count; ++i)
        for (const Vector3& p : list[i].points)
            box.AddPoint(p);
    root.reset();
    root = CreateNode();
    BuildNode(root.get(), list, count, box, gridSize, 0);

    BSPSplitCache cache;
    ComputeCellsIn(root.get(), false, 50.0f, box, nullptr, cache);
    for (int i = 0; i < count; ++i)
        MarkRealFaces(root.get(), list[i]);
    cellsStale = false;
}

int32_t BSPTree::ChooseSplitter(const BSPBuildPolygon* list, int count, const AABBox& bounds,
                                int gridSize)
{
    if (count <= 0)
        return -1;

    const float g = float(gridSize);
    if (g > 0.0f) {
        const float inv = 1.0f / g;
        const float mins[3] = {bounds.min.x, bounds.min.y, bounds.min.z};
        const float maxs[3] = {bounds.max.x, bounds.max.y, bounds.max.z};
        const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
        for (int axis = 0; axis < 3; ++axis) {
            // Takes the first grid line strictly above the minimum. With g = 16 and x from 3 to 40
            // this is 16; the front side then starts at 16 and gets 32, and after that 48 lies
            // beyond 40, so the next axis is tried.
            float c = g * (std::floor(mins[axis] * inv) + 1.0f);
            // A rounded 1/g can put the line on the minimum itself; take the next one, or the
            // same cut would be chosen again below it.
            if (!(c > mins[axis]))
                c = g * (std::floor(mins[axis] * inv) + 2.0f);
            if (c < maxs[axis])
                return FindOrAddPlane(axes[axis], -c);
        }
    }

    // Polygons on one plane would all get the same score, so the first of them settles it for the
    // others.
    std::vector<char> scored(size_t(count), 0);
    int bestScore = -1000000;
    int32_t best = -1;
    for (int i = 0; i < count; ++i) {
        if (scored[size_t(i)])
            continue;
        const uint32_t index = list[i].plane & BSP_EDGE_INDEX_MASK;
        BSPPlane plane = planes[index];
        if (list[i].plane & BSP_PLANE_BACK) {
            plane.normal.Set(-plane.normal.x, -plane.normal.y, -plane.normal.z);
            plane.d = -plane.d;
        }
        int coplanar = 0, front = 0, back = 0, spanning = 0;
        for (int j = 0; j < count; ++j) {
            if ((list[j].plane & BSP_EDGE_INDEX_MASK) == index) {
                ++coplanar;
                scored[size_t(j)] = 1;
                continue;
            }
            switch (Classify(plane, list[j])) {
            case 0: ++front; break;
            case 1: ++back; break;
            case 2: ++spanning; break;
            default: break;
            }
        }
        // Three coplanar, one crossing, four in front and two behind give 15 - 5 - 2 = 8, or 28 on
        // an axis-aligned plane. On equal scores the earlier polygon wins.
        int score = 5 * coplanar - 5 * spanning - std::abs(front - back);
        if (IsAxisAligned(plane.normal))
            score += 20;
        if (score > bestScore) {
            bestScore = score;
            // The side bit is dropped, so child 0 is in front of the stored plane even if the
            // chosen polygon faces the other way.
            best = int32_t(index);
        }
    }
    return best;
}

void BSPTree::BuildNode(BSPNode* node, const BSPBuildPolygon* list, int count, const AABBox& bounds,
                        int gridSize, int depth)
{
    const int32_t splitter = ChooseSplitter(list, count, bounds, gridSize);
    if (splitter == -1) {
        node->plane = -1;
        return;
    }
    node->plane = splitter;
    const BSPPlane plane = planes[splitter];

    std::vector<BSPBuildPolygon> front, back;
    front.reserve(size_t(count));
    back.reserve(size_t(count));
    AABBox frontBox = BSPEmptyBox(), backBox = BSPEmptyBox();
    auto add = [](std::vector<BSPBuildPolygon>& to, AABBox& toBox, BSPBuildPolygon polygon) {
        for (const Vector3& p : polygon.points)
            toBox.AddPoint(p);
        to.push_back(std::move(polygon));
    };
    for (int i = 0; i < count; ++i) {
        const BSPBuildPolygon& polygon = list[i];
        // Polygons in the splitting plane go to neither child. This ends the recursion without a
        // grid: each level takes one plane index out of both lists, even though cutting can add
        // pieces.
        if ((polygon.plane & BSP_EDGE_INDEX_MASK) == uint32_t(splitter))
            continue;
        switch (Classify(plane, polygon)) {
        case 0:
            add(front, frontBox, polygon);
            break;
        case 1:
            add(back, backBox, polygon);
            break;
        case 2: {
            // Both pieces keep the plane index and side bit of the whole polygon, so they can
            // still be matched to its plane further down.
            BSPBuildPolygon frontPiece{polygon.plane, {}}, backPiece{polygon.plane, {}};
            BSPSplitPolygon(polygon.points, plane.normal, plane.d, frontPiece.points, backPiece.points);
            add(front, frontBox, std::move(frontPiece));
            add(back, backBox, std::move(backPiece));
            break;
        }
        default:
            break;   // on the plane under another index
        }
    }

    // Faces within the tolerance of a grid line go to one side whole. The side's box must still end
    // at the line and stay inside this node's box, or a level below would choose a line it already
    // lies beyond, without end.
    if (gridSize > 0) {
        const float c = -plane.d;
        if (plane.normal.x == 1.0f) {
            frontBox.min.x = std::max(frontBox.min.x, c);
            backBox.max.x = std::min(backBox.max.x, c);
        } else if (plane.normal.y == 1.0f) {
            frontBox.min.y = std::max(frontBox.min.y, c);
            backBox.max.y = std::min(backBox.max.y, c);
        } else if (plane.normal.z == 1.0f) {
            frontBox.min.z = std::max(frontBox.min.z, c);
            backBox.max.z = std::min(backBox.max.z, c);
        }
        for (AABBox* side : {&frontBox, &backBox}) {
            side->min.Set(std::max(side->min.x, bounds.min.x), std::max(side->min.y, bounds.min.y),
                          std::max(side->min.z, bounds.min.z));
            side->max.Set(std::min(side->max.x, bounds.max.x), std::min(side->max.y, bounds.max.y),
                          std::min(side->max.z, bounds.max.z));
        }
    }

    // Child 0 is the front and child 1 the back, the order in which DistributePolyhedron hands
    // down its halves. Both are created even if a side received no polygons.
    node->children[0] = CreateNode();
    node->children[1] = CreateNode();
    if (!front.empty())
        BuildNode(node->children[0].get(), front.data(), int(front.size()), frontBox, gridSize,
                  depth + 1);
    if (!back.empty())
        BuildNode(node->children[1].get(), back.data(), int(back.size()), backBox, gridSize,
                  depth + 1);
}
