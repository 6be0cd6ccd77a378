/*
 * Carves a box into convex cells by pushing it down the tree and cutting it at the plane of each
 * inner node; what reaches a leaf becomes that leaf's cell. Faces are loops of edge references,
 * whose high-level direction is a flag bit, into the tree's shared point and edge pools. A cut
 * passes from polyhedron to face loop to single edge, and the cut edges reported back are chained
 * into a cap that closes both halves. The split cache lets two faces that share an edge receive
 * the same new point, without which the chain would not meet. Since the pools are emptied at the
 * start, a run needs a fresh cache.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPPolygonClip.h"
#include "libvorrel/core/math/Matrix4.h"

#include <cmath>

namespace {


} // namespace

// Recomputes the cells from the present nodes. Without a root the pools are left as they are and
// just the stale flag is cleared.
void BSPTree::ComputeCells()
{
    BSPSplitCache cache;
    if (root) {
        ComputeCellsIn(root.get(), false, 50.0f, box, nullptr, cache);
        MarkVirtualFaces(root.get());
    }
    cellsStale = false;
}

// The start node may belong to another tree, but its plane indices must refer to this tree's
// planes, and its cells will refer to this tree's pools. Old edge indices lose their meaning here,
// so the cache must hold no records from an earlier run.
void BSPTree::ComputeCellsIn(BSPNode* start, bool dropNodeCuts, float margin, const AABBox& bounds,
                             const Matrix4* mat, BSPSplitCache& cache)
{
    if (start)
        start->ClearPolyhedra();
    points.clear();
    edges.clear();

    // The margin gives the outer cells thickness. With bounds from 0 to 10 and a margin of 50 the
    // box runs from -50 to 60; without it, a plane at 10 would leave a flat cap as the whole cell
    // beyond.
    const float m = margin;
    const float x0 = bounds.min.x - m, y0 = bounds.min.y - m, z0 = bounds.min.z - m;
    const float x1 = bounds.max.x + m, y1 = bounds.max.y + m, z1 = bounds.max.z + m;
    const Vector3 corners[8] = {Vector3(x0, y0, z0), Vector3(x1, y0, z0), Vector3(x1, y1, z0),
                                Vector3(x0, y1, z0), Vector3(x0, y0, z1), Vector3(x1, y0, z1),
                                Vector3(x1, y1, z1), Vector3(x0, y1, z1)};
    for (const Vector3& c : corners) {
        // Just the corners are transformed. Edges and faces refer to them by index and need no
        // change.
        Vector3 p = c;
        if (mat)
            mat->TransformPoint(c, p);
        points.push_back(p);
    }
    const BSPEdge boxEdges[12] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}, {5, 4}, {6, 5},
                                  {7, 6}, {4, 7}, {4, 0}, {5, 1}, {6, 2}, {7, 3}};
    edges.assign(boxEdges, boxEdges + 12);

    // Two faces share each box edge and walk it in opposite directions: edge 0 runs from corner 1
    // to 0 in the first face and, reversed, from 0 to 1 in the third. Splitting and capping rely
    // on this rule and keep it.
    const uint32_t r = BSP_EDGE_REVERSED;
    std::vector<BSPPolygon> faces = {
        {BSP_NO_PLANE, {3, 2, 1, 0}},
        {BSP_NO_PLANE, {4 | r, 5 | r, 6 | r, 7 | r}},
        {BSP_NO_PLANE, {9 | r, 4, 8, 0 | r}},
        {BSP_NO_PLANE, {10 | r, 5, 9, 1 | r}},
        {BSP_NO_PLANE, {11 | r, 6, 10, 2 | r}},
        {BSP_NO_PLANE, {8 | r, 7, 11, 3 | r}},
    };
    if (start)
        DistributePolyhedron(start, faces, dropNodeCuts, cache);
}

void BSPTree::DistributePolyhedron(BSPNode* node, const std::vector<BSPPolygon>& polyhedron,
                                   bool dropNodeCuts, BSPSplitCache& cache)
{
    if (!node)
        return;
    if (node->IsLeaf()) {
        node->polyhedron = polyhedron;
        return;
    }
    std::vector<BSPPolygon> front, back;
    // The split has to stay first in the condition, since it fills both lists even when the cut
    // itself is not wanted. On success the cap is the last front polygon, and the inner node keeps
    // a copy of it.
    if (SplitPolyhedron(node->plane, polyhedron, front, back, cache) && !dropNodeCuts)
        node->polyhedron.push_back(front.back());
    DistributePolyhedron(node->children[0].get(), front, dropNodeCuts, cache);
    DistributePolyhedron(node->children[1].get(), back, dropNodeCuts, cache);
}

// Returns true if a cap was added to both halves. On false the lists are still filled: a plane
// that misses the polyhedron puts all of it on one side and leaves the other empty.
bool BSPTree::SplitPolyhedron(int32_t planeIndex, const std::vector<BSPPolygon>& polyhedron,
                              std::vector<BSPPolygon>& front, std::vector<BSPPolygon>& back,
                              BSPSplitCache& cache)
{
    const BSPPlane plane = planes[planeIndex];
    // Edges from this index on were added by the current split; the search for an existing cut
    // edge is limited to them.
    const int32_t firstReusable = int32_t(edges.size());
    std::vector<uint32_t> cuts;
    for (const BSPPolygon& polygon : polyhedron) {
        std::vector<uint32_t> frontLoop, backLoop;
        int32_t cutEdge = -1;
        SplitLoopPolygon(plane.normal, plane.d, polygon, frontLoop, backLoop, cutEdge, cache,
                         firstReusable);
        if (!frontLoop.empty())
            front.push_back(BSPPolygon{polygon.plane, std::move(frontLoop)});
        if (!backLoop.empty())
            back.push_back(BSPPolygon{polygon.plane, std::move(backLoop)});
        if (cutEdge == -1)
            continue;
        uint32_t ref = uint32_t(cutEdge);
        const BSPEdge& e = edges[ref & BSP_EDGE_INDEX_MASK];
        // Two faces can report the same edge when the plane runs along it. If the plane merely
        // touches the cell there, this leaves a single cut, and no cap is made.
        bool listed = false;
        for (uint32_t other : cuts) {
            const BSPEdge& o = edges[other & BSP_EDGE_INDEX_MASK];
            if ((o.first == e.first && o.second == e.second) ||
                (o.first == e.second && o.second == e.first)) {
                listed = true;
                break;
            }
        }
        if (!listed)
            cuts.push_back(ref);
    }
    if (cuts.size() < 2)
        return false;

    // Chain the cut edges into loops and keep the longest one.
    std::vector<uint32_t> best;
    // Starts below zero so that a loop of zero length is still taken and best is not empty
    // afterwards.
    float bestLength = -1.0f;
    std::vector<bool> used(cuts.size(), false);
    size_t remaining = cuts.size();
    while (remaining > 0) {
        std::vector<uint32_t> loop;
        for (size_t i = 0; i < cuts.size(); ++i) {
            if (!used[i]) {
                loop.push_back(cuts[i]);
                used[i] = true;
                --remaining;
                break;
            }
        }
        bool grown = true;
        // The cuts come in face order, not in order around the cap, so passes repeat until one
        // adds nothing. Ends are matched by point index, not by position.
        while (grown) {
            grown = false;
            for (size_t i = 0; i < cuts.size(); ++i) {
                if (used[i])
                    continue;
                if (EdgeStartIndex(cuts[i]) == EdgeEndIndex(loop.back())) {
                    loop.push_back(cuts[i]);
                } else if (EdgeEndIndex(cuts[i]) == EdgeStartIndex(loop.front())) {
                    loop.insert(loop.begin(), cuts[i]);
                } else {
                    continue;
                }
                used[i] = true;
                --remaining;
                grown = true;
            }
        }
        float length = 0.0f;
        for (uint32_t ref : loop)
            length += EdgeStart(ref).DistanceSquared(EdgeEnd(ref));
        if (length > bestLength) {
            bestLength = length;
            best = std::move(loop);
        }
    }
    int32_t first = EdgeStartIndex(best.front());
    int32_t last = EdgeEndIndex(best.back());
    // An open chain is closed with one extra edge from its end back to its start.
    if (first != last)
        best.push_back(uint32_t(AddEdge(last, first)));

    // The cuts run the way the front faces walk them. The back cap can use them as they are, while
    // the front cap needs both order and direction reversed, so that neighbouring faces again walk
    // a shared edge in opposite directions.
    std::vector<uint32_t> reversed(best.rbegin(), best.rend());
    for (uint32_t& ref : reversed)
        ref ^= BSP_EDGE_REVERSED;
    back.push_back(BSPPolygon{uint32_t(planeIndex) | BSP_PLANE_NOT_REAL | BSP_PLANE_BACK, best});
    front.push_back(BSPPolygon{uint32_t(planeIndex) | BSP_PLANE_NOT_REAL, std::move(reversed)});
    return true;
}

// Hands back the parts of one face and, in cutEdge, the edge it has on the plane, directed as the
// front part walks it, or -1 if there is none.
void BSPTree::SplitLoopPolygon(const Vector3& normal, float d, const BSPPolygon& polygon,
                               std::vector<uint32_t>& front, std::vector<uint32_t>& back,
                               int32_t& cutEdge, BSPSplitCache& cache, int32_t firstReusable)
{
    cutEdge = -1;
    front.clear();
    back.clear();
    const std::vector<uint32_t>& loop = polygon.edges;
    const size_t n = loop.size();
    if (n == 0)
        return;
    // Entry i belongs to the start of edge i and entry i + 1 to its end; the extra entry repeats
    // the first for the closing edge.
    std::vector<float> dist(n + 1);
    bool anyFront = false, anyBack = false;
    for (size_t i = 0; i < n; ++i) {
        dist[i] = normal.Dot(EdgeStart(loop[i])) + d;
        BSPSide side = BSPSideOf(dist[i]);
        anyFront |= side == BSP_FRONT;
        anyBack |= side == BSP_BACK;
    }
    dist[n] = dist[0];

    // A face lying in the plane goes to neither side. The cap built from its neighbours' edges
    // takes its place and carries the plane's index.
    if (!anyFront && !anyBack)
        return;
    if (!anyFront || !anyBack) {
        int32_t onPlane = -1;
        for (size_t i = 0; i < n && onPlane == -1; ++i)
            if (BSPSideOf(dist[i]) == BSP_ON && BSPSideOf(dist[i + 1]) == BSP_ON)
                onPlane = int32_t(loop[i]);
        if (!anyBack) {
            front = loop;
            cutEdge = onPlane;
        } else {
            back = loop;
            // The back loop walks the edge against the front direction, so the reference is
            // flipped.
            if (onPlane != -1)
                cutEdge = int32_t(uint32_t(onPlane) ^ BSP_EDGE_REVERSED);
        }
        return;
    }

    // Split the crossing edges and route every piece to its side; edges on the plane go to both.
    for (size_t i = 0; i < n; ++i) {
        BSPSide s0 = BSPSideOf(dist[i]), s1 = BSPSideOf(dist[i + 1]);
        if ((s0 == BSP_FRONT && s1 == BSP_BACK) || (s0 == BSP_BACK && s1 == BSP_FRONT)) {
            uint32_t firstHalf, secondHalf;
            int32_t newPoint;
            // Distances 3 and -1 give t = 3 / 4 = 0.75. The signs differ, so the divisor cannot be
            // zero.
            SplitEdge(normal, d, loop[i], dist[i] / (dist[i] - dist[i + 1]), cache, firstHalf,
                      secondHalf, newPoint);
            (s0 == BSP_FRONT ? front : back).push_back(firstHalf);
            (s1 == BSP_FRONT ? front : back).push_back(secondHalf);
        } else if (s0 == BSP_FRONT || s1 == BSP_FRONT) {
            // An edge with one end on the plane follows its other end.
            front.push_back(loop[i]);
        } else if (s0 == BSP_BACK || s1 == BSP_BACK) {
            back.push_back(loop[i]);
        } else {
            front.push_back(loop[i]);
            back.push_back(loop[i]);
        }
    }

    // Where a side's run ends on the plane and the next run starts elsewhere on it, a cut edge joins
    // the two points: the front loop walks it one way and the back loop the other.
    auto findOrAddEdge = [&](int32_t a, int32_t b) -> uint32_t {
        for (size_t e = size_t(firstReusable); e < edges.size(); ++e) {
            if (edges[e].first == a && edges[e].second == b)
                return uint32_t(e);
            if (edges[e].first == b && edges[e].second == a)
                return uint32_t(e) | BSP_EDGE_REVERSED;
        }
        return uint32_t(AddEdge(a, b));
    };
    auto close = [&](std::vector<uint32_t>& side, bool isFront) {
        // A single edge encloses nothing, so that side gets no polygon.
        if (side.size() == 1) {
            side.clear();
            return;
        }
        std::vector<uint32_t> closed;
        for (size_t i = 0; i < side.size(); ++i) {
            closed.push_back(side[i]);
            int32_t endPoint = EdgeEndIndex(side[i]);
            int32_t nextStart = EdgeStartIndex(side[(i + 1) % side.size()]);
            if (endPoint == nextStart)
                continue;
            uint32_t cut = findOrAddEdge(endPoint, nextStart);
            closed.push_back(cut);
            // If the front adds a new edge, the back finds it reversed; flipping it again makes
            // both sides report the same reference.
            KeepLongerEdge(cutEdge, int32_t(isFront ? cut : cut ^ BSP_EDGE_REVERSED));
        }
        side.swap(closed);
    };
    close(front, true);
    close(back, false);
}

// Here t is measured along the walked direction, while the cache stores it along the edge's own. A
// cut at 0.25 is seen as 0.75 by the face walking the other way; 1 - 0.75 finds the record, and
// the halves come back swapped and reversed.
void BSPTree::SplitEdge(const Vector3& normal, float d, uint32_t edgeRef, float t,
                        BSPSplitCache& cache, uint32_t& firstHalf, uint32_t& secondHalf,
                        int32_t& newPoint)
{
    const int32_t index = int32_t(edgeRef & BSP_EDGE_INDEX_MASK);
    const bool reversed = (edgeRef & BSP_EDGE_REVERSED) != 0;
    // The mask selects a bucket correctly only if the bucket count is a power of two. Different
    // edges can share a bucket, hence the check of the edge index.
    std::vector<BSPSplitRecord>& bucket = cache.buckets[size_t(index) & (BSP_HASH_BUCKETS - 1)];
    for (const BSPSplitRecord& rec : bucket) {
        if (rec.edge != index)
            continue;
        if (!reversed && std::fabs(rec.t - t) < BSP_PLANE_EPSILON) {
            firstHalf = rec.firstHalf;
            secondHalf = rec.secondHalf;
            newPoint = EdgeEndIndex(rec.firstHalf);
            return;
        }
        if (reversed && std::fabs(rec.t - (1.0f - t)) < BSP_PLANE_EPSILON) {
            firstHalf = rec.secondHalf ^ BSP_EDGE_REVERSED;
            secondHalf = rec.firstHalf ^ BSP_EDGE_REVERSED;
            newPoint = EdgeStartIndex(rec.secondHalf);
            return;
        }
    }
    // This must be a copy, because AddEdge may grow the pool while the end points are still
    // needed.
    const BSPEdge edge = edges[size_t(index)];
    const int32_t start = reversed ? edge.second : edge.first;
    const int32_t end = reversed ? edge.first : edge.second;
    points.push_back(BSPCutPoint(points[size_t(start)], points[size_t(end)], t, normal, d));
    newPoint = int32_t(points.size() - 1);
    if (!reversed) {
        int32_t a = AddEdge(start, newPoint);
        int32_t b = AddEdge(newPoint, end);
        firstHalf = uint32_t(a);
        secondHalf = uint32_t(b);
        bucket.push_back(BSPSplitRecord{index, uint32_t(a), uint32_t(b), t});
    } else {
        // Both halves keep the direction of the stored edge, so the record looks the same
        // whichever face cut the edge first.
        int32_t a = AddEdge(newPoint, edge.second);   // walked second point -> new
        int32_t b = AddEdge(edge.first, newPoint);    // walked new -> first point
        firstHalf = uint32_t(a) | BSP_EDGE_REVERSED;
        secondHalf = uint32_t(b) | BSP_EDGE_REVERSED;
        bucket.push_back(BSPSplitRecord{index, uint32_t(b), uint32_t(a), 1.0f - t});
    }
}
