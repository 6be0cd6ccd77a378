// The ground material map's lookup beside a plain array index. A 400 x 400 map (origin 50) holds
// a pattern of ids; BM_MapLookup asks it for 100,000 points spread over the map, BM_PlainIndex
// reads the same points from a flat array with the same arithmetic and no checks. BM_Summary (run
// last) prints the ratio (goal 1.2) and checks that both read the same ids.

#include "game/map/grids/CGroundMaterialMap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr unsigned SIDE = 400;
constexpr int POINTS = 100000;

double g_mapSeconds = 0.0, g_plainSeconds = 0.0;
long g_mapRuns = 0, g_plainRuns = 0;
long g_mapSum = 0, g_plainSum = 0;

struct World
{
    World()
    {
        map.SetExtent(0.0f, 0.0f, 50.0f + 50.0f * float(SIDE) - 20.0f, 50.0f + 50.0f * float(SIDE) - 20.0f);
        for (unsigned row = 0; row < SIDE; ++row)
            for (unsigned column = 0; column < SIDE; ++column)
                map.SetField(column, row, int(1 + (column * 7 + row * 3) % 7));
        flat.assign(map.GetData(), map.GetData() + map.GetCount());
        // A fixed spread of points over the map: a simple linear congruential walk.
        uint32_t state = 12345;
        const float span = 50.0f * float(SIDE);
        for (int i = 0; i < POINTS; ++i) {
            state = state * 1664525u + 1013904223u;
            const float x = 50.0f + float(state >> 8) / float(1u << 24) * span;
            state = state * 1664525u + 1013904223u;
            const float y = 50.0f + float(state >> 8) / float(1u << 24) * span;
            xs.push_back(x);
            ys.push_back(y);
        }
    }

    CGroundMaterialMap map;
    std::vector<uint8_t> flat;
    std::vector<float> xs, ys;
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_MapLookup(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        long sum = 0;
        for (int i = 0; i < POINTS; ++i)
            sum += w.map.Lookup(w.xs[size_t(i)], w.ys[size_t(i)]);
        benchmark::DoNotOptimize(sum);
        g_mapSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++g_mapRuns;
        g_mapSum = sum;
    }
}

void BM_PlainIndex(benchmark::State& state)
{
    World& w = TheWorld();
    const float originX = w.map.GetOriginX(), originY = w.map.GetOriginY();
    const int width = int(w.map.GetWidth());
    const uint8_t* data = w.flat.data();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        long sum = 0;
        for (int i = 0; i < POINTS; ++i) {
            const int column = int((w.xs[size_t(i)] - originX) * 0.02f);
            const int row = int((w.ys[size_t(i)] - originY) * 0.02f);
            sum += data[column + row * width];
        }
        benchmark::DoNotOptimize(sum);
        g_plainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++g_plainRuns;
        g_plainSum = sum;
    }
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const auto mean = [](double seconds, long runs) { return runs > 0 ? seconds / double(runs) : 0.0; };
    const double plain = mean(g_plainSeconds, g_plainRuns);
    const double ratio = plain > 0 ? mean(g_mapSeconds, g_mapRuns) / plain : 0.0;
    std::printf("map lookup / plain index: %.2f (goal 1.2); sums %ld / %ld\n", ratio, g_mapSum, g_plainSum);
    if (g_mapSum != g_plainSum || g_mapSum <= 0)
        state.SkipWithError("the map and the plain array read other ids");
}

}   // namespace

BENCHMARK(BM_MapLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainIndex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Summary)->Iterations(1);
