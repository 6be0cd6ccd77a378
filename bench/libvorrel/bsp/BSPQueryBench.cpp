// Point and segment queries of a BSP tree beside brute force over the same triangles.
//
// A closed room of 20,000 triangles (tiled floor, ceiling and walls facing inwards, boxes standing
// on the floor and pillars from floor to ceiling, all facing into the air) is built into a tree and
// its leaves filled: a leaf is solid (type 1) when the centre of its cell lies in solid space. Then
// 100,000 random points go through PointType and 100,000 random segments through SegmentHit1, and
// the same queries are answered by brute force: ray parity for containment, the nearest triangle
// hit for segments. BM_Summary (run last) prints the build time, the ratio brute force / tree for
// each query kind, and how many answers disagree.

#include "libvorrel/bsp/BSPTree.h"
#include "olk/Random.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int TRIANGLE_COUNT = 20000;
constexpr int QUERY_COUNT = 100000;
constexpr int GRID_SIZE = 100;
constexpr uint32_t SEED = 20261214;

// The room spans x and y -500..500 and z 0..200.
constexpr float HALF_WIDTH = 500.0f;
constexpr float HEIGHT = 200.0f;
// Tiles of the shell: floor and ceiling 40 x 40 quads, each wall 40 x 20 quads (12,800 triangles).
constexpr int FLOOR_TILES = 40;
constexpr int WALL_TILES_UP = 20;
// Boxes of 12 triangles and octagonal pillars of 28 fill the remaining 7,200.
constexpr int BOX_COUNT = 460;
constexpr int PILLAR_COUNT = 60;
constexpr int PILLAR_SIDES = 8;
constexpr int SLOTS_PER_ROW = 23;   // 529 floor slots, one object each
static_assert(2 * 2 * FLOOR_TILES * FLOOR_TILES + 4 * 2 * FLOOR_TILES * WALL_TILES_UP + 12 * BOX_COUNT +
                      (2 * PILLAR_SIDES + 2 * (PILLAR_SIDES - 2)) * PILLAR_COUNT ==
                  TRIANGLE_COUNT);
static_assert(BOX_COUNT + PILLAR_COUNT <= SLOTS_PER_ROW * SLOTS_PER_ROW);

// Two hit points within this distance are the same answer. The tree decides sides with a tolerance
// of 0.0005, so a few queries starting or grazing that close to a surface may still disagree.
constexpr float HIT_TOLERANCE = 0.01f;

Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float RandomIn(float lo, float hi)
{
    return lo + (hi - lo) * float(olk::Rand()) / float(olk::RAND_MAX_VALUE);
}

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

struct Scene
{
    std::vector<Vector3> corners;   // three per triangle
    std::vector<Triangle> triangles;
    std::vector<Vector3> points;
    std::vector<Vector3> segmentStarts;
    std::vector<Vector3> segmentEnds;

    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c)
    {
        corners.insert(corners.end(), {a, b, c});
        const Vector3 e1 = Sub(b, a);
        const Vector3 e2 = Sub(c, a);
        triangles.push_back(Triangle{a, e1, e2, Cross(e1, e2)});
    }

    // A quad a b c d, counter-clockwise seen from the side it faces.
    void AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
    {
        AddTriangle(a, b, c);
        AddTriangle(a, c, d);
    }

    // A tiled rectangle origin + i * u + j * v facing along u x v.
    void AddTiles(const Vector3& origin, const Vector3& u, const Vector3& v, int nu, int nv)
    {
        auto at = [&](int i, int j) {
            return Vector3(origin.x + u.x * float(i) + v.x * float(j), origin.y + u.y * float(i) + v.y * float(j),
                           origin.z + u.z * float(i) + v.z * float(j));
        };
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j)
                AddQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }

    void AddShell()
    {
        const float w = HALF_WIDTH;
        const float step = 2.0f * w / float(FLOOR_TILES);
        const float up = HEIGHT / float(WALL_TILES_UP);
        // Floor facing up, ceiling facing down.
        AddTiles(Vector3(-w, -w, 0), Vector3(step, 0, 0), Vector3(0, step, 0), FLOOR_TILES, FLOOR_TILES);
        AddTiles(Vector3(-w, -w, HEIGHT), Vector3(0, step, 0), Vector3(step, 0, 0), FLOOR_TILES, FLOOR_TILES);
        // Walls facing into the room.
        AddTiles(Vector3(-w, -w, 0), Vector3(0, step, 0), Vector3(0, 0, up), FLOOR_TILES, WALL_TILES_UP);
        AddTiles(Vector3(w, -w, 0), Vector3(0, 0, up), Vector3(0, step, 0), WALL_TILES_UP, FLOOR_TILES);
        AddTiles(Vector3(-w, -w, 0), Vector3(0, 0, up), Vector3(step, 0, 0), WALL_TILES_UP, FLOOR_TILES);
        AddTiles(Vector3(-w, w, 0), Vector3(step, 0, 0), Vector3(0, 0, up), FLOOR_TILES, WALL_TILES_UP);
    }

    void AddBox(const Vector3& lo, const Vector3& hi)
    {
        const Vector3 c[8] = {Vector3(lo.x, lo.y, lo.z), Vector3(hi.x, lo.y, lo.z), Vector3(hi.x, hi.y, lo.z),
                              Vector3(lo.x, hi.y, lo.z), Vector3(lo.x, lo.y, hi.z), Vector3(hi.x, lo.y, hi.z),
                              Vector3(hi.x, hi.y, hi.z), Vector3(lo.x, hi.y, hi.z)};
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                 {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (const auto& f : faces)
            AddQuad(c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
    }

    void AddPillar(float cx, float cy, float radius)
    {
        Vector3 bottom[PILLAR_SIDES];
        Vector3 top[PILLAR_SIDES];
        for (int i = 0; i < PILLAR_SIDES; ++i) {
            const float angle = 6.2831853f * float(i) / float(PILLAR_SIDES);
            const float x = cx + radius * std::cos(angle);
            const float y = cy + radius * std::sin(angle);
            bottom[i] = Vector3(x, y, 0.0f);
            top[i] = Vector3(x, y, HEIGHT);
        }
        for (int i = 0; i < PILLAR_SIDES; ++i) {
            const int n = (i + 1) % PILLAR_SIDES;
            AddQuad(bottom[i], bottom[n], top[n], top[i]);
        }
        for (int i = 1; i + 1 < PILLAR_SIDES; ++i) {
            AddTriangle(bottom[0], bottom[i + 1], bottom[i]);
            AddTriangle(top[0], top[i], top[i + 1]);
        }
    }

    // Boxes and pillars on distinct floor slots, in an order shuffled by the seeded generator.
    void AddObjects()
    {
        std::vector<int> slots(SLOTS_PER_ROW * SLOTS_PER_ROW);
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i] = int(i);
        for (size_t i = slots.size() - 1; i > 0; --i)
            std::swap(slots[i], slots[size_t(olk::Rand()) % (i + 1)]);
        const float slot = 2.0f * HALF_WIDTH / float(SLOTS_PER_ROW);
        for (int k = 0; k < BOX_COUNT + PILLAR_COUNT; ++k) {
            const float x0 = -HALF_WIDTH + slot * float(slots[size_t(k)] % SLOTS_PER_ROW);
            const float y0 = -HALF_WIDTH + slot * float(slots[size_t(k)] / SLOTS_PER_ROW);
            const float half = RandomIn(4.0f, 16.0f);
            const float cx = RandomIn(x0 + half + 2.0f, x0 + slot - half - 2.0f);
            const float cy = RandomIn(y0 + half + 2.0f, y0 + slot - half - 2.0f);
            if (k < BOX_COUNT)
                AddBox(Vector3(cx - half, cy - half, 0.0f), Vector3(cx + half, cy + half, RandomIn(5.0f, 80.0f)));
            else
                AddPillar(cx, cy, half);
        }
    }

    Scene()
    {
        olk::SRand(SEED);
        AddShell();
        AddObjects();
        // Points reach a little beyond the shell; segments start anywhere in or near the room.
        const float w = HALF_WIDTH + 10.0f;
        for (int i = 0; i < QUERY_COUNT; ++i)
            points.emplace_back(RandomIn(-w, w), RandomIn(-w, w), RandomIn(-10.0f, HEIGHT + 10.0f));
        for (int i = 0; i < QUERY_COUNT; ++i) {
            segmentStarts.emplace_back(RandomIn(-w, w), RandomIn(-w, w), RandomIn(-10.0f, HEIGHT + 10.0f));
            segmentEnds.emplace_back(RandomIn(-w, w), RandomIn(-w, w), RandomIn(-10.0f, HEIGHT + 10.0f));
        }
    }

    std::vector<BSPBuildPolygon> BuildList(BSPTree& tree) const
    {
        tree.RebuildPlaneHash();
        std::vector<BSPBuildPolygon> list;
        list.reserve(triangles.size());
        for (size_t i = 0; i < corners.size(); i += 3) {
            Vector3 normal;
            float d;
            BSPTree::PlaneOfTriangle(corners[i], corners[i + 1], corners[i + 2], normal, d);
            int32_t ref = tree.LookUpPlane(normal, d);
            if (ref == -1)
                ref = tree.FindOrAddPlane(normal, d);
            list.push_back(BSPBuildPolygon{uint32_t(ref), {corners[i], corners[i + 1], corners[i + 2]}});
        }
        return list;
    }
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

// Runs pass(answers) once per iteration and returns the time per query in nanoseconds.
template <typename Pass>
double TimeQueries(benchmark::State& state, Pass pass)
{
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pass();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double ns = seconds * 1e9 / (double(state.iterations()) * QUERY_COUNT);
    state.SetItemsProcessed(int64_t(state.iterations()) * QUERY_COUNT);
    state.counters["ns_per_query"] = ns;
    return ns;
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
    f.pointTreeNs = TimeQueries(state, [&] {
        for (int i = 0; i < QUERY_COUNT; ++i)
            f.pointTree[size_t(i)] = f.tree.PointType(f.tree.root.get(), f.scene.points[size_t(i)], nullptr);
        benchmark::ClobberMemory();
    });
}

void BM_PointType_BruteForce(benchmark::State& state)
{
    Fixture& f = Shared();
    f.pointBrute.assign(QUERY_COUNT, 0);
    f.pointBruteNs = TimeQueries(state, [&] {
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
    f.segmentTreeNs = TimeQueries(state, [&] {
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
    f.segmentBruteNs = TimeQueries(state, [&] {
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
