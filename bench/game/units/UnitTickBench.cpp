// The unit manager's tick beside a plain loop over flat arrays. 300 units stand on a 60 x 60 floor,
// three fields apart, each with a plan of ten rounds of: a step forward (12 ticks), a wait (6), a
// step back (12), a wait (6) (360 ticks, 41 entries with the closing idle). BM_UnitTick runs the
// manager for those 360 ticks: every unit's next-step check (with the occupancy test before each
// step) and update, whose events go to a listener that counts them. BM_FlatTick steps copies of the
// same entries kept in flat arrays (start, length, action per entry; plan index and tick per unit)
// by the same rule and raises the same events to the same kind of listener. BM_UnitStep runs the
// units' own updates without the checks, the share of the tick that the flat loop mirrors. BM_Summary (run last)
// prints the ratio, whose goal is 3, and checks that both raised the same number of events. The
// times are the thread's CPU time of the fastest of ten runs each, so that other work on a shared
// machine enters the ratio as little as it can.

#include "bench/support/UnitFloor.h"
#include "game/units/manager/CUnitMng.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int UNITS = 300;
constexpr int ROUNDS = 10;
constexpr int TICKS = ROUNDS * 36;

// The calling thread's CPU time in seconds.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double g_unitSeconds = 1e9, g_stepSeconds = 1e9, g_flatSeconds = 1e9;

// Keeps the fastest run.
void Fastest(double& best, double seconds)
{
    best = std::min(best, seconds);
}
long g_unitEvents = 0, g_stepEvents = 0, g_flatEvents = 0;

class Counter : public IPlanEventListener
{
public:
    void OnPlanEvent(const CTactUnit&, int, int, bool planned, int32_t) override
    {
        if (!planned)
            ++events;
    }
    long events = 0;
};

UnitFloor& TheWorld()
{
    static UnitFloor world(60, UNITS);
    return world;
}

// A manager with the 300 units placed and planned.
std::unique_ptr<CUnitMng> MakeUnits()
{
    UnitFloor& w = TheWorld();
    auto m = std::make_unique<CUnitMng>(nullptr);
    m->SetMap(w.map.get(), w.paths.get());
    w.paths->SetUnits(m.get());
    m->GetSquads().push_back(SUnitSquad{2, false, true});
    for (int i = 0; i < UNITS; ++i) {
        CTactUnit* u = m->CreateUnit(w.soldiers[size_t(i)].get());
        u->actSquad = 0;
        u->Place(SFieldId{0, 1 + 3 * (i % 20), 2 + 3 * (i / 20)}, 0);
        u->PlanFromNow();
        for (int r = 0; r < ROUNDS; ++r) {
            u->AppendMoveStep(12, u->GetLastPlannedField(), 0, 2, r == 0);
            u->AppendWait(6);
            u->AppendMoveStep(12, u->GetLastPlannedField(), 4, 2, false);
            u->AppendWait(6);
        }
        u->AppendIdle();
    }
    return m;
}

// Runs the manager's units for the ticks with one step of them per tick, on fresh units each time.
template <class Step>
void RunUnits(benchmark::State& state, double& seconds, long& events, Step step)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CUnitMng> m = MakeUnits();
        Counter counter;
        m->SetPlanEventListener(&counter);
        state.ResumeTiming();
        const double start = ThreadSeconds();
        for (int t = 0; t < TICKS; ++t)
            step(*m);
        Fastest(seconds, ThreadSeconds() - start);
        state.PauseTiming();
        events = counter.events;
        m->UnplaceAllUnits();
        m.reset();
        state.ResumeTiming();
    }
}

void BM_UnitTick(benchmark::State& state)
{
    RunUnits(state, g_unitSeconds, g_unitEvents, [](CUnitMng& m) { m.Tick(); });
}

// The units' own stepping alone: every unit's update, without the manager's next-step checks.
void BM_UnitStep(benchmark::State& state)
{
    RunUnits(state, g_stepSeconds, g_stepEvents, [](CUnitMng& m) {
        for (int u = 0; u < UNITS; ++u)
            m.GetUnitUnchecked(u)->Update();
    });
}

// The same plans as flat arrays: entry k of unit u at u * stride + k.
struct FlatPlans
{
    std::vector<int32_t> start, length, action;
    std::vector<int32_t> index, tick;
    int stride = 0;
};

class FlatListener
{
public:
    virtual ~FlatListener() = default;
    virtual void OnEvent(int unit, int index, int phase) = 0;
};

class FlatCounter : public FlatListener
{
public:
    void OnEvent(int, int, int) override { ++events; }
    long events = 0;
};

FlatPlans MakeFlat()
{
    std::unique_ptr<CUnitMng> m = MakeUnits();
    FlatPlans f;
    f.stride = m->GetUnit(0)->GetPlan().Size();
    for (int u = 0; u < UNITS; ++u) {
        const CAtomicPlanQueue& plan = m->GetUnit(u)->GetPlan();
        for (int i = plan.Begin(); i <= plan.Last(); ++i) {
            f.start.push_back(plan.At(i)->timeStart);
            f.length.push_back(plan.At(i)->timeLength);
            f.action.push_back(plan.At(i)->action);
        }
        f.index.push_back(0);
        f.tick.push_back(m->GetUnit(u)->currentData->tick);
    }
    m->UnplaceAllUnits();
    return f;
}

void FlatStep(FlatPlans& f, int u, FlatListener& listener)
{
    const int base = u * f.stride;
    const int32_t t = AddTicks(f.tick[size_t(u)], 1);
    int& k = f.index[size_t(u)];
    if (k < f.stride && t == AddTicks(f.start[size_t(base + k)], f.length[size_t(base + k)])) {
        listener.OnEvent(u, k, 3);
        ++k;
        if (k < f.stride)
            listener.OnEvent(u, k, 0);
    }
    if (k < f.stride) {
        const int32_t s = f.start[size_t(base + k)], len = f.length[size_t(base + k)];
        if (t == AddTicks(s, 1) || (t == s && len == 1))
            listener.OnEvent(u, k, 1);
        if (len < TICK_INFINITE && t == AddTicks(s, len / 2))
            listener.OnEvent(u, k, 2);
    }
    f.tick[size_t(u)] = t;
}

void BM_FlatTick(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FlatPlans f = MakeFlat();
        FlatCounter counter;
        state.ResumeTiming();
        const double start = ThreadSeconds();
        for (int t = 0; t < TICKS; ++t)
            for (int u = 0; u < UNITS; ++u)
                FlatStep(f, u, counter);
        benchmark::DoNotOptimize(f.index.data());
        Fastest(g_flatSeconds, ThreadSeconds() - start);
        g_flatEvents = counter.events;
    }
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const bool ran = g_flatSeconds > 0.0 && g_flatSeconds < 1e9;
    const double ratio = ran ? g_unitSeconds / g_flatSeconds : 0.0;
    const double stepRatio = ran ? g_stepSeconds / g_flatSeconds : 0.0;
    std::printf("unit tick / flat loop: %.2f (goal 3); events %ld / %ld%s\n", ratio, g_unitEvents, g_flatEvents,
                g_unitEvents == g_flatEvents ? "" : " (differ!)");
    std::printf("unit updates alone / flat loop: %.2f; events %ld\n", stepRatio, g_stepEvents);
}

}   // namespace

BENCHMARK(BM_UnitTick)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UnitStep)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FlatTick)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Summary)->Iterations(1);
