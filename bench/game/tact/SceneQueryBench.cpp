// The tactical layer's filtered segment query over a scene's BSP nodes beside the scene's plain
// segment query, on the BSP bench's generated room: 20,000 triangles (tiled floor, ceiling and walls
// facing inwards, boxes on the floor and pillars from floor to ceiling, from the same seed) built
// into one tree held by one scene node, its leaves filled from the closed faces. 100,000 random
// segments go through UScene::QueryObjects (with the pick filter of one material) and through
// UScene::IntersectSegment. BM_Summary (run last) prints the ratio QueryObjects / IntersectSegment,
// which should stay within 1.5, and how many answers disagree.

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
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
constexpr float HALF_WIDTH = 500.0f;
constexpr float HEIGHT = 200.0f;
constexpr int FLOOR_TILES = 40;
constexpr int WALL_TILES_UP = 20;
constexpr int BOX_COUNT = 460;
constexpr int PILLAR_COUNT = 60;
constexpr int PILLAR_SIDES = 8;
constexpr int SLOTS_PER_ROW = 23;
constexpr double ALLOWED_RATIO = 1.5;

float RandomIn(float lo, float hi)
{
    return lo + (hi - lo) * float(olk::Rand()) / float(olk::RAND_MAX_VALUE);
}

Vector3 At(const Vector3& o, const Vector3& u, const Vector3& v, float i, float j)
{
    return Vector3(o.x + u.x * i + v.x * j, o.y + u.y * i + v.y * j, o.z + u.z * i + v.z * j);
}

// The room's triangles, three corners each, counter-clockwise seen from the air.
class Room
{
public:
    Room()
    {
        olk::SRand(SEED);
        const float w = HALF_WIDTH;
        const float step = 2.0f * w / float(FLOOR_TILES);
        const float up = HEIGHT / float(WALL_TILES_UP);
        Tiles(Vector3(-w, -w, 0), Vector3(step, 0, 0), Vector3(0, step, 0), FLOOR_TILES, FLOOR_TILES);
        Tiles(Vector3(-w, -w, HEIGHT), Vector3(0, step, 0), Vector3(step, 0, 0), FLOOR_TILES, FLOOR_TILES);
        Tiles(Vector3(-w, -w, 0), Vector3(0, step, 0), Vector3(0, 0, up), FLOOR_TILES, WALL_TILES_UP);
        Tiles(Vector3(w, -w, 0), Vector3(0, 0, up), Vector3(0, step, 0), WALL_TILES_UP, FLOOR_TILES);
        Tiles(Vector3(-w, -w, 0), Vector3(0, 0, up), Vector3(step, 0, 0), WALL_TILES_UP, FLOOR_TILES);
        Tiles(Vector3(-w, w, 0), Vector3(step, 0, 0), Vector3(0, 0, up), FLOOR_TILES, WALL_TILES_UP);
        Objects();
        const float reach = HALF_WIDTH + 10.0f;
        for (int i = 0; i < QUERY_COUNT; ++i) {
            starts.emplace_back(RandomIn(-reach, reach), RandomIn(-reach, reach), RandomIn(-10.0f, HEIGHT + 10.0f));
            ends.emplace_back(RandomIn(-reach, reach), RandomIn(-reach, reach), RandomIn(-10.0f, HEIGHT + 10.0f));
        }
    }

    std::vector<Vector3> corners;
    std::vector<Vector3> starts;
    std::vector<Vector3> ends;

private:
    void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
    {
        corners.insert(corners.end(), {a, b, c, a, c, d});
    }
    void Tiles(const Vector3& o, const Vector3& u, const Vector3& v, int nu, int nv)
    {
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j)
                Quad(At(o, u, v, float(i), float(j)), At(o, u, v, float(i + 1), float(j)),
                     At(o, u, v, float(i + 1), float(j + 1)), At(o, u, v, float(i), float(j + 1)));
    }
    void Box(const Vector3& lo, const Vector3& hi)
    {
        const Vector3 c[8] = {Vector3(lo.x, lo.y, lo.z), Vector3(hi.x, lo.y, lo.z), Vector3(hi.x, hi.y, lo.z),
                              Vector3(lo.x, hi.y, lo.z), Vector3(lo.x, lo.y, hi.z), Vector3(hi.x, lo.y, hi.z),
                              Vector3(hi.x, hi.y, hi.z), Vector3(lo.x, hi.y, hi.z)};
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (const auto& f : faces)
            Quad(c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
    }
    void Pillar(float cx, float cy, float radius)
    {
        Vector3 bottom[PILLAR_SIDES];
        Vector3 top[PILLAR_SIDES];
        for (int i = 0; i < PILLAR_SIDES; ++i) {
            const float angle = 6.2831853f * float(i) / float(PILLAR_SIDES);
            bottom[i] = Vector3(cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0.0f);
            top[i] = Vector3(bottom[i].x, bottom[i].y, HEIGHT);
        }
        for (int i = 0; i < PILLAR_SIDES; ++i) {
            const int n = (i + 1) % PILLAR_SIDES;
            Quad(bottom[i], bottom[n], top[n], top[i]);
        }
        for (int i = 1; i + 1 < PILLAR_SIDES; ++i) {
            corners.insert(corners.end(), {bottom[0], bottom[i + 1], bottom[i]});
            corners.insert(corners.end(), {top[0], top[i], top[i + 1]});
        }
    }
    void Objects()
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
                Box(Vector3(cx - half, cy - half, 0.0f), Vector3(cx + half, cy + half, RandomIn(5.0f, 80.0f)));
            else
                Pillar(cx, cy, half);
        }
    }
};

struct Fixture
{
    Room room;
    BSPTree tree;
    UScene scene;
    SceneNode* node = nullptr;
    double queryNs = 0.0, intersectNs = 0.0;
    std::vector<Vector3> queryHits, intersectHits;
    std::vector<char> queryFound, intersectFound;

    Fixture()
    {
        tree.RebuildPlaneHash();
        std::vector<BSPBuildPolygon> list;
        for (size_t i = 0; i < room.corners.size(); i += 3) {
            Vector3 normal;
            float d;
            BSPTree::PlaneOfTriangle(room.corners[i], room.corners[i + 1], room.corners[i + 2], normal, d);
            int32_t ref = tree.LookUpPlane(normal, d);
            if (ref == -1)
                ref = tree.FindOrAddPlane(normal, d);
            list.push_back(BSPBuildPolygon{uint32_t(ref), {room.corners[i], room.corners[i + 1], room.corners[i + 2]}});
        }
        tree.BuildFromPolygons(list.data(), int(list.size()), GRID_SIZE);
        bool ambiguous = false;
        tree.FillLeaves(tree.root.get(), list.data(), int(list.size()), 1, ambiguous);
        node = scene.GetSceneRoot()->AddChild(new SceneNode, nullptr);
        node->SetBSPTree(&tree, nullptr, true, 1);
    }
    ~Fixture() { node->SetBSPTree(nullptr, nullptr, false, 0); }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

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

void BM_QueryObjects(benchmark::State& state)
{
    Fixture& f = Shared();
    f.queryHits.assign(QUERY_COUNT, Vector3(0, 0, 0));
    f.queryFound.assign(QUERY_COUNT, 0);
    const std::vector<int> filter = {128};   // what the cursor's pick lets through
    f.queryNs = TimeQueries(state, [&] {
        int flags = 0;
        for (int i = 0; i < QUERY_COUNT; ++i)
            f.queryFound[size_t(i)] = f.scene.QueryObjects(f.room.starts[size_t(i)], f.room.ends[size_t(i)],
                                                           &f.queryHits[size_t(i)], &flags, filter, 0) != nullptr;
        benchmark::ClobberMemory();
    });
}

void BM_IntersectSegment(benchmark::State& state)
{
    Fixture& f = Shared();
    f.intersectHits.assign(QUERY_COUNT, Vector3(0, 0, 0));
    f.intersectFound.assign(QUERY_COUNT, 0);
    f.intersectNs = TimeQueries(state, [&] {
        Vector3 normal;
        for (int i = 0; i < QUERY_COUNT; ++i)
            f.intersectFound[size_t(i)] = f.scene.IntersectSegment(f.room.starts[size_t(i)], f.room.ends[size_t(i)],
                                                                   &f.intersectHits[size_t(i)], &normal);
        benchmark::ClobberMemory();
    });
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    Fixture& f = Shared();
    int disagree = 0;
    for (int i = 0; i < QUERY_COUNT; ++i) {
        const size_t k = size_t(i);
        if (f.queryFound[k] != f.intersectFound[k]) {
            ++disagree;
            continue;
        }
        const Vector3& a = f.queryHits[k];
        const Vector3& b = f.intersectHits[k];
        if (f.queryFound[k] && std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) > 0.01f)
            ++disagree;
    }
    const double ratio = f.intersectNs > 0.0 ? f.queryNs / f.intersectNs : 0.0;
    std::printf("room: %zu triangles, %d segments; QueryObjects %.1f ns, IntersectSegment %.1f ns, ratio %.2f "
                "(allowed %.1f): %s; %d answers disagree\n",
                f.room.corners.size() / 3, QUERY_COUNT, f.queryNs, f.intersectNs, ratio, ALLOWED_RATIO,
                ratio <= ALLOWED_RATIO ? "within" : "OVER", disagree);
    state.counters["ratio"] = ratio;
    state.counters["disagree"] = double(disagree);
}

static_assert(TRIANGLE_COUNT == 2 * 2 * FLOOR_TILES * FLOOR_TILES + 4 * 2 * FLOOR_TILES * WALL_TILES_UP +
                                    12 * BOX_COUNT + (2 * PILLAR_SIDES + 2 * (PILLAR_SIDES - 2)) * PILLAR_COUNT);

}   // namespace

BENCHMARK(BM_QueryObjects)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntersectSegment)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Summary)->Iterations(1);
