// Field steps and footprints on a merged map beside a plain loop over one flat array. The map is 64
// floors of 8 x 8 fields laid 8 by 8 and merged one by one into one linked list (512 x 512 world
// units, 4,096 fields), with the fourteen footprint shapes and every class word computed.
// BM_Steps walks a million GetNeighbourField steps in random directions (a failed step starts again
// at a random field); BM_FlatSteps does the same index arithmetic over one 64 x 64 array of the same
// fields. BM_Footprints collects class-1 footprints (3 x 3 fields) at 100,000 random fields;
// BM_FlatFootprints gathers the same 3 x 3 blocks from the flat array. BM_Summary (run last) prints
// the ratios, whose goals are 3 for steps and 4 for footprints.

#include "game/map/platforms/CPlatformMng.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int FLOORS = 8;        // per row and column
constexpr int FLOOR_SIZE = 8;    // fields per side of a floor
constexpr int SIDE = FLOORS * FLOOR_SIZE;
constexpr int STEPS = 1000000;
constexpr int FOOTPRINTS = 100000;

uint32_t g_state = 20261215;
int Next(int bound)
{
    g_state = g_state * 1664525u + 1013904223u;
    return int((g_state >> 8) % uint32_t(bound));
}

struct Map
{
    Map()
    {
        auto creator = std::make_unique<PlatformCreator>();
        for (int fy = 0; fy < FLOORS; ++fy)
            for (int fx = 0; fx < FLOORS; ++fx) {
                SPlatformDef floor;
                floor.width = floor.height = FLOOR_SIZE;
                floor.axis = 2;
                floor.passable = 1;
                floor.ceiling = 6;
                floor.start = Vector3(float(fx * FLOOR_SIZE) * 50.0f, float(fy * FLOOR_SIZE) * 50.0f, 0.0f);
                creator->Merge(nullptr, &floor, 1, nullptr, nullptr);
            }
        mng = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        mng->SetShapes(&shapes);
        mng->ComputeAllFieldFlags();
        // The flat array: each world field's class-1 word, indexed y * SIDE + x.
        flat.resize(size_t(SIDE) * SIDE);
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x) {
                SFieldId f;
                mng->GetFieldAtPosition(Vector3(float(x) * 50.0f, float(y) * 50.0f, 0.0f), f);
                flat[size_t(y * SIDE + x)] = f;
            }
        for (int i = 0; i < STEPS; ++i)
            directions.push_back(Next(8));
        for (int i = 0; i < FOOTPRINTS; ++i)
            starts.push_back(flat[size_t(Next(SIDE * SIDE))]);
    }
    CFootprintShapeList shapes;
    std::unique_ptr<CPlatformMng> mng;
    std::vector<SFieldId> flat;
    std::vector<int> directions;
    std::vector<SFieldId> starts;
};

Map& TheMap()
{
    static Map map;
    return map;
}

double g_time[4] = {};

void Record(int which, benchmark::State& state, std::chrono::steady_clock::time_point begin, long iterations)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    g_time[which] = seconds / double(iterations);
    state.SetItemsProcessed(iterations);
}

void BM_Steps(benchmark::State& state)
{
    Map& map = TheMap();
    long rounds = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        SFieldId at = map.flat[0];
        int restarts = 0;
        for (int d : map.directions) {
            SFieldId next;
            if (map.mng->GetNeighbourField(at, d, next))
                at = next;
            else
                at = map.starts[size_t(restarts++ % FOOTPRINTS)];
        }
        // The field's numbers, as the flat loop keeps its column and row: handing over the field
        // itself would take its address and keep it in memory through the whole walk.
        benchmark::DoNotOptimize(at.pId + at.x + at.y);
        ++rounds;
    }
    Record(0, state, begin, rounds * STEPS);
}

void BM_FlatSteps(benchmark::State& state)
{
    static constexpr int DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr int DY[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    Map& map = TheMap();
    // The same starts as world columns and rows.
    std::vector<int> startX, startY;
    for (const SFieldId& f : map.starts) {
        const Vector3 p = map.mng->GetFieldPosition(f);
        startX.push_back(int(p.x / 50.0f));
        startY.push_back(int(p.y / 50.0f));
    }
    long rounds = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int x = 0, y = 0, restarts = 0;
        for (int d : map.directions) {
            const int nx = x + DX[d], ny = y + DY[d];
            if (nx >= 0 && nx < SIDE && ny >= 0 && ny < SIDE && map.flat[size_t(ny * SIDE + nx)].pId >= 0) {
                x = nx;
                y = ny;
            } else {
                const int k = restarts++ % FOOTPRINTS;
                x = startX[size_t(k)];
                y = startY[size_t(k)];
            }
        }
        benchmark::DoNotOptimize(x + y);
        ++rounds;
    }
    Record(1, state, begin, rounds * STEPS);
}

void BM_Footprints(benchmark::State& state)
{
    Map& map = TheMap();
    std::vector<SFieldId> list;
    list.reserve(16);
    long rounds = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        size_t total = 0;
        for (const SFieldId& f : map.starts) {
            list.clear();
            map.mng->CollectFootprintFields(f, 1, list, false);
            total += list.size();
        }
        benchmark::DoNotOptimize(total);
        ++rounds;
    }
    Record(2, state, begin, rounds * FOOTPRINTS);
}

void BM_FlatFootprints(benchmark::State& state)
{
    Map& map = TheMap();
    std::vector<int> startX, startY;
    for (const SFieldId& f : map.starts) {
        const Vector3 p = map.mng->GetFieldPosition(f);
        startX.push_back(int(p.x / 50.0f));
        startY.push_back(int(p.y / 50.0f));
    }
    std::vector<SFieldId> list;
    list.reserve(16);
    long rounds = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        size_t total = 0;
        for (size_t k = 0; k < startX.size(); ++k) {
            list.clear();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = startX[k] + dx, y = startY[k] + dy;
                    if (x >= 0 && x < SIDE && y >= 0 && y < SIDE)
                        list.push_back(map.flat[size_t(y * SIDE + x)]);
                }
            total += list.size();
        }
        benchmark::DoNotOptimize(total);
        ++rounds;
    }
    Record(3, state, begin, rounds * FOOTPRINTS);
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    std::printf("steps: %.2fx the flat loop (goal 3x); class-1 footprints: %.2fx (goal 4x); %d platforms\n",
                g_time[0] / g_time[1], g_time[2] / g_time[3], TheMap().mng->GetPlatformCount());
}

}   // namespace

BENCHMARK(BM_Steps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Footprints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatFootprints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Summary)->Iterations(1);
