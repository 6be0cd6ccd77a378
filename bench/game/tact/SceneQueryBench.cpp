// The tactical layer's filtered segment query over a scene's BSP nodes beside the scene's plain
// segment query, on the BSP bench's generated room: 20,000 triangles (tiled floor, ceiling and walls
// facing inwards, boxes on the floor and pillars from floor to ceiling, from the same seed) built
// into one tree held by one scene node, its leaves filled from the closed faces. 100,000 random
// segments go through UScene::QueryObjects (with the pick filter of one material) and through
// UScene::IntersectSegment. BM_Summary (run last) prints the ratio QueryObjects / IntersectSegment,
// which should stay within 1.5, and how many answers disagree.

#include "bench/support/GeneratedRoom.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int QUERY_COUNT = 100000;
constexpr int GRID_SIZE = 100;
constexpr double ALLOWED_RATIO = 1.5;

using bench::RandomIn;

// The room's triangles and the segments drawn after them.
struct Room : bench::GeneratedRoom
{
    Room()
    {
        const float reach = HALF_WIDTH + 10.0f;
        for (int i = 0; i < QUERY_COUNT; ++i) {
            starts.emplace_back(RandomIn(-reach, reach), RandomIn(-reach, reach), RandomIn(-10.0f, HEIGHT + 10.0f));
            ends.emplace_back(RandomIn(-reach, reach), RandomIn(-reach, reach), RandomIn(-10.0f, HEIGHT + 10.0f));
        }
    }

    std::vector<Vector3> starts;
    std::vector<Vector3> ends;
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
        std::vector<BSPBuildPolygon> list = bench::BuildPolygonList(tree, room.corners);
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

void BM_QueryObjects(benchmark::State& state)
{
    Fixture& f = Shared();
    f.queryHits.assign(QUERY_COUNT, Vector3(0, 0, 0));
    f.queryFound.assign(QUERY_COUNT, 0);
    const std::vector<int> filter = {128};   // what the cursor's pick lets through
    f.queryNs = bench::TimeQueries(state, QUERY_COUNT, [&] {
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
    f.intersectNs = bench::TimeQueries(state, QUERY_COUNT, [&] {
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

}   // namespace

BENCHMARK(BM_QueryObjects)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntersectSegment)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Summary)->Iterations(1);
