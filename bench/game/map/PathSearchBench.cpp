// FindPath for one unit with no other units beside a textbook A* over the same fields. Each map is
// one floor of 100 x 100 or 250 x 250 fields with 20 % of its fields closed: 5 x 5 blocks, every
// fifth block of a row, shifted by three blocks a row. The unit (speed 12, move type 3: steps of 15
// and 21 ticks) walks from near one corner to near the opposite one. The A* (binary heap, octile
// heuristic) reads the same class-0 words and uses the same step times. BM_PathSummary (run last)
// prints the ratios, whose goal is 2, and both arrival ticks.

#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <queue>
#include <vector>

namespace {

constexpr uint32_t HEIGHT_BIT = 1u << 15;   // a standing unit of height 180

// Answers questions about units as if id 1 were alone: queries about other units' places and plans
// come back empty or negative, and distances come back huge.
class BenchUnits : public IPathUnits
{
public:
    bool HasUnit(int id) const override { return id == 1; }
    float GetSpeed(int) const override { return 12.0f; }
    int GetPlannedShape(int) const override { return 0; }
    float GetStanceHeight(int, int) const override { return 180.0f; }
    bool IsAIControlled(int) const override { return false; }
    void GetStandingUnits(int, std::vector<int>&) const override {}
    bool IsSameSquad(int, int) const override { return false; }
    bool HasRelation0(int, int) const override { return false; }
    bool IsNearShape(int, int, const Vector3&, float) const override { return false; }
    int FindPlanAt(int, uint32_t) const override { return -1; }
    bool GetPlanEntry(int, int, SPlanSpan&) const override { return false; }
    void GetStandingPlace(int, SFieldId& field, int& shape) const override
    {
        field = SFieldId{};
        shape = 0;
    }
    float ShapeDistance(int, const Vector3&, int, const Vector3&) const override { return 1000000.0f; }
    bool CanStandAt(int, const SFieldId&) const override { return true; }
};

struct PathMap
{
    // The order matters: the floor definition is complete before the platform manager takes it
    // over, the shapes are set before the field flags are computed, and the class words are copied
    // after that. The managers are given the addresses of shapes and units, so a PathMap must stay
    // where it was built.
    explicit PathMap(int side) : side(side)
    {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = side;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        floor.passMap.assign(size_t(side) * size_t(side), 1);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if ((x / 5 + 3 * (y / 5)) % 5 == 4)
                    floor.passMap[size_t(y * side + x)] = 0;
        creator->platforms.push_back(floor);
        mng = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        mng->SetShapes(&shapes);
        mng->ComputeAllFieldFlags();
        path = std::make_unique<CPathMng>(nullptr, mng.get());
        path->SetUnits(&units);
        words.resize(size_t(side) * size_t(side));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                words[size_t(y * side + x)] = mng->GetClassWord(SFieldId{0, x, y}, 0);
        start = Passable(2, 2, 1);
        target = Passable(side - 3, side - 3, -1);
    }
    // The first field along the diagonal from (x, y) a standing class-0 unit can stand on.
    SFieldId Passable(int x, int y, int step) const
    {
        while (!mng->IsPassable(SFieldId{0, x, y}, 0, HEIGHT_BIT))
            x += step, y += step;
        return SFieldId{0, x, y};
    }

    // A* from start to target over the class-0 words; the arrival tick, or infinite.
    uint32_t AStar() const
    {
        // Direction d is also bit d of a class word, and the odd directions are the diagonals; the
        // tests and step times below rely on both.
        static constexpr int DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        static constexpr int DY[8] = {1, 1, 0, -1, -1, -1, 0, 1};
        const size_t n = words.size();
        gScore.assign(n, PATH_INFINITE);
        closed.assign(n, 0);
        // Ticks over open ground: lo diagonal steps and the rest straight, so 95 by 95 fields give
        // 95 * 21 = 1,995. One step lowers this by no more than the step costs, so a field's score
        // is final once it is taken off the heap and closed fields need no second look.
        auto h = [&](int x, int y) {
            const int dx = std::abs(x - target.x), dy = std::abs(y - target.y);
            const int lo = std::min(dx, dy), hi = std::max(dx, dy);
            return uint32_t(lo * 21 + (hi - lo) * 15);
        };
        using Item = std::pair<uint32_t, int>;   // f, index
        // std::greater turns the queue into a min-heap on f; equal f goes to the lower index.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        const int s = start.y * side + start.x, t = target.y * side + target.x;
        gScore[size_t(s)] = 0;
        open.push({h(start.x, start.y), s});
        while (!open.empty()) {
            const int i = open.top().second;
            open.pop();
            // An improved field is pushed again while its older entry stays in the heap; the
            // closed mark drops that entry when it surfaces.
            if (closed[size_t(i)])
                continue;
            // Tested on removal, not when the target is first pushed, since a cheaper way could
            // still be waiting in the heap.
            if (i == t)
                return gScore[size_t(i)];
            closed[size_t(i)] = 1;
            const int x = i % side, y = i / side;
            const uint32_t word = words[size_t(i)];
            for (int d = 0; d < 8; ++d) {
                if (!(word & (1u << d)) || !(word & HEIGHT_BIT))
                    continue;
                const int nx = x + DX[d], ny = y + DY[d];
                // Checked on x and y before the index is formed, or x = -1 would land on the last
                // field of the previous row.
                if (nx < 0 || ny < 0 || nx >= side || ny >= side)
                    continue;
                const int j = ny * side + nx;
                const uint32_t next = words[size_t(j)];
                if (!(next & CLASS_PASSABLE) || !(next & HEIGHT_BIT) || closed[size_t(j)])
                    continue;
                const uint32_t g = gScore[size_t(i)] + ((d & 1) ? 21u : 15u);
                if (g < gScore[size_t(j)]) {
                    gScore[size_t(j)] = g;
                    open.push({g + h(nx, ny), j});
                }
            }
        }
        return PATH_INFINITE;
    }

    int side;
    CFootprintShapeList shapes;
    BenchUnits units;
    std::unique_ptr<CPlatformMng> mng;
    std::unique_ptr<CPathMng> path;
    std::vector<uint32_t> words;
    SFieldId start, target;
    // Scratch space kept between runs so that repeated searches reuse the memory; two searches on
    // one map must not overlap.
    mutable std::vector<uint32_t> gScore;
    mutable std::vector<uint8_t> closed;
};

// Both maps are built on the first call, which the benchmarks make before they take their start
// time.
PathMap& Map(int side)
{
    static PathMap small(100);
    static PathMap large(250);
    return side == 100 ? small : large;
}

double g_seconds[2][2] = {};       // [map][FindPath, A*]
uint32_t g_arrival[2][2] = {};

// The library may run a benchmark several times while it settles the iteration count; each run
// overwrites the last, so the summary sees the final one.
void Time(int map, int which, benchmark::State& state, std::chrono::steady_clock::time_point begin, long rounds)
{
    g_seconds[map][which] = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / double(rounds);
}

void BM_FindPath(benchmark::State& state)
{
    const int side = int(state.range(0));
    PathMap& map = Map(side);
    SPathRequest request = SPathRequest::ForTarget(map.target);
    request.radius = 10.0f;
    std::vector<SPathStep> steps;
    long rounds = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const bool found = map.path->FindPath(map.start, request, 0, steps, 1, 3);
        benchmark::DoNotOptimize(found);
        ++rounds;
    }
    Time(side == 100 ? 0 : 1, 0, state, begin, rounds);
    // Taken from the last round's steps; an empty path counts as infinite, the same value AStar
    // returns when its heap runs dry.
    g_arrival[side == 100 ? 0 : 1][0] = steps.empty() ? PATH_INFINITE : steps.back().arrival;
}

void BM_AStar(benchmark::State& state)
{
    const int side = int(state.range(0));
    PathMap& map = Map(side);
    uint32_t arrival = 0;
    long rounds = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        arrival = map.AStar();
        benchmark::DoNotOptimize(arrival);
        ++rounds;
    }
    Time(side == 100 ? 0 : 1, 1, state, begin, rounds);
    g_arrival[side == 100 ? 0 : 1][1] = arrival;
}

void BM_PathSummary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    for (int m = 0; m < 2; ++m)
        std::printf("%d x %d: FindPath %.2fx the A* (goal 2x); arrival ticks: FindPath %u, A* %u\n", m ? 250 : 100,
                    m ? 250 : 100, g_seconds[m][0] / g_seconds[m][1], g_arrival[m][0], g_arrival[m][1]);
}

}   // namespace

// Registration order is the default run order, so the summary comes after the runs that fill
// g_seconds and g_arrival. The sides must be the two that Map builds.
BENCHMARK(BM_FindPath)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AStar)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond);
// One fixed iteration keeps the library from repeating the run to settle a count, which would
// print the lines again.
BENCHMARK(BM_PathSummary)->Iterations(1);
