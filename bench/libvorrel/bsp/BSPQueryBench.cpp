// Point and segment queries of a BSP tree beside brute force over the same triangles.
//
// A closed room of 20,000 triangles (tiled floor, ceiling and walls facing inwards, boxes standing
// on the floor and pillars from floor to ceiling, all facing into the air) is built into a tree and
// its leaves filled: a leaf is solid (type 1) when the centre of its cell lies in solid space. Then
// 100,000 random points go through PointType and 100,000 random segments through SegmentHit1, and
// the same queries are answered by brute force: ray parity for containment, the nearest triangle
// hit for segments. BM_Summary (run last) prints the build time, the ratio brute force / tree for
// each query kind, and how many answers disagree.

#include "bench/support/GeneratedRoom.h"
#include "libvorrel/bsp/BSPTree.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int QUERY_COUNT = 100000;
constexpr int GRID_SIZE = 100;

// Two hit points within this distance are the same answer. The tree decides sides with a tolerance
// of 0.0005, so a few queries starting or grazing that close to a surface may still disagree.
constexpr float HIT_TOLERANCE = 0.01f;

Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

using bench::RandomIn;

// A triangle prepared for ray tests; its corners are counter-clockwise seen from the air, so
// (b - a) x (c - a) points out of the solid.
struct Triangle
{
    Vector3 a;
    Vector3 e1;
    Vector3 e2;
    Vector3 normal;
};

// Ray a + t * dir against a triangle (Moeller-Trumbore): the t of the hit, or a negative value.
inline float RayTriangle(const Triangle& tri, const Vector3& origin, const Vector3& dir)
{
    const Vector3 p = Cross(dir, tri.e2);
    const float det = Dot(tri.e1, p);
    if (std::fabs(det) < 1e-12f)
        return -1.0f;
    const float inv = 1.0f / det;
    const Vector3 s = Sub(origin, tri.a);
    const float u = Dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return -1.0f;
    const Vector3 q = Cross(s, tri.e1);
    const float v = Dot(dir, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return -1.0f;
    return Dot(tri.e2, q) * inv;
}

// Solid space is what no air reaches: outside the shell, inside boxes and pillars. A ray from a
// point in the air crosses the shell once and every object in its way twice, so an odd count of
// crossings means air. The ray leans off the axes so that it runs along no tile edge.
bool BruteSolid(const std::vector<Triangle>& triangles, const Vector3& point)
{
    const Vector3 dir(0.1234f, 0.0567f, 1.0f);
    int crossings = 0;
    for (const Triangle& tri : triangles)
        if (RayTriangle(tri, point, dir) > 0.0f)
            ++crossings;
    return (crossings & 1) == 0;
}

// The first solid along the segment: the start itself when it lies in solid space (the nearest
// surface ahead is met from behind, or none is ahead at all), else the nearest triangle hit.
int BruteSegment(const std::vector<Triangle>& triangles, const Vector3& start, const Vector3& end, Vector3& hit)
{
    const Vector3 dir = Sub(end, start);
    float nearest = INFINITY;
    const Triangle* first = nullptr;
    for (const Triangle& tri : triangles) {
        const float t = RayTriangle(tri, start, dir);
        if (!(t > 0.0f))
            continue;
        // Boxes and pillars stand on the floor, so a floor tile and a bottom face can be met at
        // the same t from opposite sides; the one met from behind tells that solid begins there.
        const bool tie = first && std::fabs(t - nearest) <= 1e-6f * nearest;
        if ((t < nearest && !tie) || (tie && Dot(tri.normal, dir) > 0.0f)) {
            nearest = t;
            first = &tri;
        }
    }
    if (!first || Dot(first->normal, dir) > 0.0f) {
        hit = start;
        return 1;
    }
    if (nearest > 1.0f) {
        hit = start;
        return 0;
    }
    hit = Vector3(start.x + dir.x * nearest, start.y + dir.y * nearest, start.z + dir.z * nearest);
    return 1;
}

struct Scene : bench::GeneratedRoom
{
    std::vector<Triangle> triangles;   // the room's, prepared for ray tests
    std::vector<Vector3> points;
    std::vector<Vector3> segmentStarts;
    std::vector<Vector3> segmentEnds;

    Scene()
    {
        triangles.reserve(corners.size() / 3);
        for (size_t i = 0; i < corners.size(); i += 3) {
            const Vector3 e1 = Sub(corners[i + 1], corners[i]);
            const Vector3 e2 = Sub(corners[i + 2], corners[i]);
            triangles.push_back(Triangle{corners[i], e1, e2, Cross(e1, e2)});
        }
        // Points reach a little beyond the shell; segments start anywhere in or near the room.
        const float w = HALF_WIDTH + 10.0f;
        for (int i = 0; i < QUERY_COUNT; ++i)
            points.emplace_back(RandomIn(-w, w), RandomIn(-w, w), RandomIn(-10.0f, HEIGHT + 10.0f));
        for (int i = 0; i < QUERY_COUNT; ++i) {
            segmentStarts.emplace_back(RandomIn(-w, w), RandomIn(-w, w), RandomIn(-10.0f, HEIGHT + 10.0f));
            segmentEnds.emplace_back(RandomIn(-w, w), RandomIn(-w, w), RandomIn(-10.0f, HEIGHT + 10.0f));
        }
    }

    std::vector<BSPBuildPolygon> BuildList(BSPTree& tree) const { return bench::BuildPolygonList(tree, corners); }
};

// Fills the leaves: solid where the centre of the cell's corners lies in solid space.
void Fill(BSPTree& tree, BSPNode* node, const std::vector<Triangle>& triangles)
{
    if (!node->IsLeaf()) {
        Fill(tree, node->children[0].get(), triangles);
        Fill(tree, node->children[1].get(), triangles);
        return;
    }
    double sum[3] = {0.0, 0.0, 0.0};
    int count = 0;
    for (const BSPPolygon& polygon : node->polyhedron)
        for (uint32_t edge : polygon.edges) {
            const Vector3& p = tree.EdgeStart(edge);
            sum[0] += p.x;
            sum[1] += p.y;
            sum[2] += p.z;
            ++count;
        }
    if (count == 0) {
        node->type = 0;
        return;
    }
    const Vector3 centre(float(sum[0] / count), float(sum[1] / count), float(sum[2] / count));
    node->type = BruteSolid(triangles, centre) ? 1 : 0;
}

struct Fixture
{
    Scene scene;
    BSPTree tree;
    int leafCount = 0;
    double buildSeconds = 0.0;
    double fillSeconds = 0.0;

    // Time per query, filled in by the benchmarks, and their answers for the comparison.
    double pointTreeNs = 0.0, pointBruteNs = 0.0, segmentTreeNs = 0.0, segmentBruteNs = 0.0;
    std::vector<int> pointTree, pointBrute, segmentTree, segmentBrute;
    std::vector<Vector3> hitTree, hitBrute;

    Fixture()
    {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<BSPBuildPolygon> list = scene.BuildList(tree);
        tree.BuildFromPolygons(list.data(), int(list.size()), GRID_SIZE);
        const auto t1 = std::chrono::steady_clock::now();
        Fill(tree, tree.root.get(), scene.triangles);
        tree.leafTypeCount = 1;
        const auto t2 = std::chrono::steady_clock::now();
        buildSeconds = std::chrono::duration<double>(t1 - t0).count();
        fillSeconds = std::chrono::duration<double>(t2 - t1).count();
        CountLeaves(tree.root.get());
    }

    void CountLeaves(const BSPNode* node)
    {
        if (node->IsLeaf()) {
            ++leafCount;
            return;
        }
        CountLeaves(node->children[0].get());
        CountLeaves(node->children[1].get());
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_Build(benchmark::State& state)
{
    const Scene& scene = Shared().scene;
    for (auto _ : state) {
        BSPTree tree;
        std::vector<BSPBuildPolygon> list = scene.BuildList(tree);
        tree.BuildFromPolygons(list.data(), int(list.size()), GRID_SIZE);
        benchmark::DoNotOptimize(tree.root.get());
    }
    state.counters["triangles"] = double(scene.triangles.size());
}

void BM_PointType_Tree(benchmark::State& state)
{
    Fixture& f = Shared();
    f.pointTree.assign(QUERY_COUNT, 0);
    f.pointTreeNs = bench::TimeQueries(state, QUERY_COUNT, [&] {
        for (int i = 0; i < QUERY_COUNT; ++i)
            f.pointTree[size_t(i)] = f.tree.PointType(f.tree.root.get(), f.scene.points[size_t(i)], nullptr);
        benchmark::ClobberMemory();
    });
}

void BM_PointType_BruteForce(benchmark::State& state)
{
    Fixture& f = Shared();
    f.pointBrute.assign(QUERY_COUNT, 0);
    f.pointBruteNs = bench::TimeQueries(state, QUERY_COUNT, [&] {
        for (int i = 0; i < QUERY_COUNT; ++i)
            f.pointBrute[size_t(i)] = BruteSolid(f.scene.triangles, f.scene.points[size_t(i)]) ? 1 : 0;
        benchmark::ClobberMemory();
    });
}

void BM_SegmentHit1_Tree(benchmark::State& state)
{
    Fixture& f = Shared();
    f.segmentTree.assign(QUERY_COUNT, 0);
    f.hitTree.assign(QUERY_COUNT, Vector3(0, 0, 0));
    f.segmentTreeNs = bench::TimeQueries(state, QUERY_COUNT, [&] {
        Vector3 normal;
        int material;
        for (int i = 0; i < QUERY_COUNT; ++i)
            f.segmentTree[size_t(i)] = f.tree.SegmentHit1(f.scene.segmentStarts[size_t(i)], f.scene.segmentEnds[size_t(i)],
                                                          f.hitTree[size_t(i)], normal, material, nullptr);
        benchmark::ClobberMemory();
    });
}

void BM_SegmentHit1_BruteForce(benchmark::State& state)
{
    Fixture& f = Shared();
    f.segmentBrute.assign(QUERY_COUNT, 0);
    f.hitBrute.assign(QUERY_COUNT, Vector3(0, 0, 0));
    f.segmentBruteNs = bench::TimeQueries(state, QUERY_COUNT, [&] {
        for (int i = 0; i < QUERY_COUNT; ++i)
            f.segmentBrute[size_t(i)] = BruteSegment(f.scene.triangles, f.scene.segmentStarts[size_t(i)],
                                                     f.scene.segmentEnds[size_t(i)], f.hitBrute[size_t(i)]);
        benchmark::ClobberMemory();
    });
}

// Prints the build time, the ratios and the disagreements of the runs before it.
void BM_Summary(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.leafCount);

    int pointDisagree = -1;
    if (f.pointTree.size() == QUERY_COUNT && f.pointBrute.size() == QUERY_COUNT) {
        pointDisagree = 0;
        for (size_t i = 0; i < QUERY_COUNT; ++i)
            if ((f.pointTree[i] != 0) != (f.pointBrute[i] != 0))
                ++pointDisagree;
    }
    int segmentDisagree = -1;
    if (f.segmentTree.size() == QUERY_COUNT && f.segmentBrute.size() == QUERY_COUNT) {
        segmentDisagree = 0;
        for (size_t i = 0; i < QUERY_COUNT; ++i) {
            const bool treeHit = f.segmentTree[i] != 0;
            if (treeHit != (f.segmentBrute[i] != 0) ||
                (treeHit && std::sqrt(f.hitTree[i].DistanceSquared(f.hitBrute[i])) > HIT_TOLERANCE))
                ++segmentDisagree;
        }
    }
    const double pointRatio = f.pointTreeNs > 0.0 ? f.pointBruteNs / f.pointTreeNs : 0.0;
    const double segmentRatio = f.segmentTreeNs > 0.0 ? f.segmentBruteNs / f.segmentTreeNs : 0.0;
    state.counters["point_ratio"] = pointRatio;
    state.counters["segment_ratio"] = segmentRatio;
    state.counters["point_disagree"] = pointDisagree;
    state.counters["segment_disagree"] = segmentDisagree;

    std::printf("\nBSP query summary: %zu triangles, %d planes, %d leaves\n", f.scene.triangles.size(),
                f.tree.planeCount, f.leafCount);
    std::printf("  build (BuildFromPolygons, grid %d): %.3f s; fill: %.3f s\n", GRID_SIZE, f.buildSeconds,
                f.fillSeconds);
    std::printf("  PointType:   tree %.1f ns, brute force %.1f ns, ratio %.1fx (goal 50x), disagreements %d of %d\n",
                f.pointTreeNs, f.pointBruteNs, pointRatio, pointDisagree, QUERY_COUNT);
    std::printf("  SegmentHit1: tree %.1f ns, brute force %.1f ns, ratio %.1fx (goal 50x), disagreements %d of %d\n\n",
                f.segmentTreeNs, f.segmentBruteNs, segmentRatio, segmentDisagree, QUERY_COUNT);
    std::fflush(stdout);
}

}   // namespace

BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PointType_Tree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointType_BruteForce)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SegmentHit1_Tree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentHit1_BruteForce)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Summary)->Iterations(1);
