// The units' frame presentation beside a plain loop over flat arrays. 100 units stand on a 40 x 40
// floor, each walking ten rounds of a step forward (12 ticks), a wait (6), a step back (12) and a
// wait (6). One frame is UpdatePresentation of every unit at the tick and a tick fraction (three
// frames per tick): the running entry's share, the move's set-up at its first frame, the selection
// point (and the model point) between the fields, the dying depth, the facing. BM_FlatFrames does
// the same interpolation from flat arrays of the entries (start, length, action, begin and move
// per step) for the same frames. The overhead label's projection and the model matrices need a
// display's scene and are not part of this run. BM_Summary (run last) prints the ratio (goal 2)
// and checks that both put the selection points at the same places. The times are the thread's
// CPU time of the fastest run.

#include "game/map/CPathMng.h"
#include "game/map/CPlatformMng.h"
#include "game/strat/CStratUnit.h"
#include "game/units/CUnitMng.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int UNITS = 100;
constexpr int ROUNDS = 10;
constexpr int TICKS = ROUNDS * 36;
constexpr int FRAMES_PER_TICK = 3;

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double g_unitSeconds = 1e9, g_flatSeconds = 1e9;
double g_unitSum = 0.0, g_flatSum = 0.0;

struct World
{
    World()
    {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = 40;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        map = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        map->SetShapes(&shapes);
        map->ComputeAllFieldFlags();
        paths = std::make_unique<CPathMng>(nullptr, map.get());
        for (int i = 0; i < UNITS; ++i)
            soldiers.push_back(std::make_unique<CStratUnit>(1, 1, 0));
        units = std::make_unique<CUnitMng>(nullptr);
        units->SetMap(map.get(), paths.get());
        paths->SetUnits(units.get());
        units->GetSquads().push_back(SUnitSquad{2, false, true});
        for (int i = 0; i < UNITS; ++i) {
            CTactUnit* u = units->CreateUnit(soldiers[size_t(i)].get());
            u->actSquad = 0;
            u->Place(SFieldId{0, 1 + 4 * (i % 10), 2 + 4 * (i / 10)}, 0);
            u->PlanFromNow();
            for (int r = 0; r < ROUNDS; ++r) {
                u->AppendMoveStep(12, u->GetLastPlannedField(), 0, 2, r == 0);
                u->AppendWait(6);
                u->AppendMoveStep(12, u->GetLastPlannedField(), 4, 2, false);
                u->AppendWait(6);
            }
            u->AppendIdle();
        }
        // The flat copy: per unit and entry its start, length, action and (for steps) the footprint
        // point it leaves and the way to the next one.
        for (int i = 0; i < UNITS; ++i) {
            CTactUnit* u = units->GetUnit(i);
            const CAtomicPlanQueue& plan = u->GetPlan();
            Flat f;
            for (int k = plan.Begin(); k < plan.Begin() + plan.Size(); ++k) {
                const CAtomicPlan* e = plan.At(k);
                f.start.push_back(e->timeStart);
                f.length.push_back(e->timeLength);
                f.action.push_back(e->action);
                Vector3 from = map->GetFieldPosition(e->field);
                const Vector3 offset = u->GetShapeOffset(e->shapeId, e->field);
                from.AddAssign(offset);
                Vector3 to = from;
                if (e->action == PA_MOVE) {
                    to = map->GetFieldPosition(e->targetField);
                    to.AddAssign(offset);
                }
                f.begin.push_back(from);
                f.move.push_back(Vector3(to.x - from.x, to.y - from.y, to.z - from.z));
                f.centre.push_back(map->GetFieldPosition(e->field));
                f.offset.push_back(offset);
            }
            flat.push_back(std::move(f));
        }
    }
    struct Flat
    {
        std::vector<int32_t> start, length, action;
        std::vector<Vector3> begin, move, centre, offset;
    };
    CFootprintShapeList shapes;
    std::unique_ptr<CPlatformMng> map;
    std::unique_ptr<CPathMng> paths;
    std::vector<std::unique_ptr<CStratUnit>> soldiers;
    std::unique_ptr<CUnitMng> units;
    std::vector<Flat> flat;
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_UpdateVisual(benchmark::State& state)
{
    World& w = TheWorld();
    // The units in the manager's order, as its frame walks them.
    std::vector<CTactUnit*> units;
    for (int i = 0; i < UNITS; ++i)
        units.push_back(w.units->GetUnit(i));
    for (auto _ : state) {
        state.PauseTiming();
        // The plans run from the start again: the units stand where they started.
        for (int i = 0; i < UNITS; ++i) {
            CTactUnit* u = w.units->GetUnit(i);
            u->currentData->planIndex = u->GetPlan().Begin();
            u->currentData->field = u->GetPlan().At(u->GetPlan().Begin())->field;
            u->presentationMoveStart = -1;
        }
        state.ResumeTiming();
        double sum = 0.0;
        const double start = ThreadSeconds();
        for (int t = 0; t < TICKS; ++t) {
            w.units->SetStandaloneTick(t);
            for (int i = 0; i < UNITS; ++i) {
                // The tick's own share: the running entry and the field move on (not timed apart,
                // the same in both loops).
                CTactUnit* u = w.units->GetUnit(i);
                const CAtomicPlan* e = u->GetCurrentEntry();
                if (e && e->timeLength != TICK_INFINITE && t >= e->timeStart + e->timeLength) {
                    if (e->action == PA_MOVE)
                        u->currentData->field = e->targetField;
                    ++u->currentData->planIndex;
                }
                if (const CAtomicPlan* running = u->GetCurrentEntry())
                    u->currentData->stance = running->stance;
            }
            for (int frame = 0; frame < FRAMES_PER_TICK; ++frame)
                for (CTactUnit* u : units) {
                    u->UpdatePresentation();
                    sum += double(u->grData->selectionPos.x + u->grData->selectionPos.y);
                }
        }
        g_unitSeconds = std::min(g_unitSeconds, ThreadSeconds() - start);
        g_unitSum = sum;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_FlatFrames(benchmark::State& state)
{
    World& w = TheWorld();
    std::vector<int> index(UNITS);
    std::vector<Vector3> selection(UNITS), model(UNITS);
    for (auto _ : state) {
        std::fill(index.begin(), index.end(), 0);
        double sum = 0.0;
        const double start = ThreadSeconds();
        for (int t = 0; t < TICKS; ++t) {
            for (int i = 0; i < UNITS; ++i) {
                const World::Flat& f = w.flat[size_t(i)];
                const size_t k = size_t(index[size_t(i)]);
                if (f.length[k] != TICK_INFINITE && t >= f.start[k] + f.length[k])
                    ++index[size_t(i)];
            }
            for (int frame = 0; frame < FRAMES_PER_TICK; ++frame)
                for (int i = 0; i < UNITS; ++i) {
                    const World::Flat& f = w.flat[size_t(i)];
                    const size_t k = size_t(index[size_t(i)]);
                    float share = 0.0f;
                    if (f.length[k] > 0 && f.length[k] != TICK_INFINITE)
                        share = std::clamp(float(t - f.start[k]) / float(f.length[k]), 0.0f, 1.0f);
                    Vector3& s = selection[size_t(i)];
                    if (f.action[k] == PA_MOVE) {
                        s = Vector3(f.begin[k].x + share * f.move[k].x, f.begin[k].y + share * f.move[k].y,
                                    f.begin[k].z + share * f.move[k].z);
                    } else {
                        Vector3 p = f.centre[k];
                        if (f.action[k] == PA_DYING)
                            p.z -= 50.0f * share;
                        model[size_t(i)] = p;
                        s = Vector3(p.x + f.offset[k].x, p.y + f.offset[k].y, p.z + f.offset[k].z);
                    }
                    sum += double(s.x + s.y);
                }
        }
        g_flatSeconds = std::min(g_flatSeconds, ThreadSeconds() - start);
        g_flatSum = sum;
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(model.data());
    }
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const double ratio = g_flatSeconds > 0.0 ? g_unitSeconds / g_flatSeconds : 0.0;
    std::printf("UpdatePresentation / flat frames: %.2f (goal 2); sums %.1f / %.1f\n", ratio, g_unitSum, g_flatSum);
    if (std::fabs(g_unitSum - g_flatSum) > 1e-3 * std::fabs(g_flatSum) || g_flatSum == 0.0)
        state.SkipWithError("the units and the flat loop put the selection points elsewhere");
}

}   // namespace

BENCHMARK(BM_UpdateVisual)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_FlatFrames)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_Summary)->Iterations(1);
