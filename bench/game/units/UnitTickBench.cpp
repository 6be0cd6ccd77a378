// The unit manager's tick beside a plain loop over flat arrays. 300 units stand on a 60 x 60 floor,
// three fields apart, each with a plan of ten rounds of: a step forward (12 ticks), a wait (6), a
// step back (12), a wait (6) (360 ticks, 41 entries with the closing idle). BM_UnitTick runs the
// manager for those 360 ticks: every unit's next-step check (with the occupancy test before each
// step) and update, whose events go to a listener that counts them, and whose perception updates
// the unit's tables of who perceives it every 20 ticks from its own phase. BM_FlatTick steps copies
// of the same entries kept in flat arrays (start, length, action per entry; plan index and tick per
// unit) by the same rule and raises the same events to the same kind of listener. BM_FlatSightTick
// does that and the same perception work over flat arrays: on the same phases, the units near
// enough to perceive the owner from a grid of the units built each tick, and those whose entries
// are not quiet (kept in a list per owner, as the tables keep theirs, so that no update scans every
// observer), the eight tables' entries of those with their draws and a score where one can be
// above 0, the draws of every other unit taken at once. BM_UnitStep runs the units' own updates without the checks.
// BM_UnitTick30 is BM_UnitTick with the first 30 units, for how the tick grows with the units, and
// BM_FlatSightTick30 the flat loop with perception over the same 30, for how the same work grows.
// BM_Summary (run last) prints the ratios (goals: 3 against the flat loop with perception, 12 for
// 300 units against 30) and checks that the manager and the loops raised the same number of events
// and saw as many pairs. The times are the thread's CPU time of the fastest of ten runs each, so
// that other work on a shared machine enters the ratio as little as it can.

#include "bench/support/UnitFloor.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"
#include "game/units/unit/CTactUnit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

double g_unitSeconds = 1e9, g_stepSeconds = 1e9, g_flatSeconds = 1e9, g_sightSeconds = 1e9, g_unit30Seconds = 1e9;
double g_sight30Seconds = 1e9;
// The observers a table update looks at (near enough by the grid, or awake), on average.
double g_candidates = 0.0, g_candidates30 = 0.0;

// Keeps the fastest run.
void Fastest(double& best, double seconds)
{
    best = std::min(best, seconds);
}
long g_unitEvents = 0, g_stepEvents = 0, g_flatEvents = 0, g_sightEvents = 0;
long g_unitSeen = 0, g_sightSeen = 0;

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

// A manager with the units (300 unless fewer are asked for) placed and planned.
std::unique_ptr<CUnitMng> MakeUnits(int count = UNITS)
{
    UnitFloor& w = TheWorld();
    auto m = std::make_unique<CUnitMng>(nullptr);
    m->SetMap(w.map.get(), w.paths.get());
    w.paths->SetUnits(m.get());
    m->GetSquads().push_back(SUnitSquad{2, false, true});
    for (int i = 0; i < count; ++i) {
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
    // The perception tables are sized to the mission's units once, when its units are set down, as
    // the flat loop's are before it runs.
    for (const auto& u : m->GetUnits())
        u->visibility.ResetTables();
    return m;
}

// The pairs of units of which one perceives the other in some mode.
long CountSeen(const CUnitMng& m)
{
    long n = 0;
    for (const auto& o : m.GetUnits())
        for (const auto& e : m.GetUnits())
            if (o != e && o->visibility.IsSeenByUnit(e->id, CVisibilityManager::ANY_MODE))
                ++n;
    return n;
}

// Runs the manager's units for the ticks with one step of them per tick, on fresh units each time.
template <class Step>
void RunUnits(benchmark::State& state, double& seconds, long& events, Step step, int count = UNITS,
              long* seen = nullptr)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CUnitMng> m = MakeUnits(count);
        Counter counter;
        m->SetPlanEventListener(&counter);
        CVisibilityManager::SeedRandom(1);
        state.ResumeTiming();
        const double start = ThreadSeconds();
        for (int t = 0; t < TICKS; ++t)
            step(*m);
        Fastest(seconds, ThreadSeconds() - start);
        state.PauseTiming();
        events = counter.events;
        if (seen)
            *seen = CountSeen(*m);
        m->UnplaceAllUnits();
        m.reset();
        state.ResumeTiming();
    }
}

void BM_UnitTick(benchmark::State& state)
{
    RunUnits(state, g_unitSeconds, g_unitEvents, [](CUnitMng& m) { m.Tick(); }, UNITS, &g_unitSeen);
}

void BM_UnitTick30(benchmark::State& state)
{
    long events = 0;
    RunUnits(state, g_unit30Seconds, events, [](CUnitMng& m) { m.Tick(); }, 30);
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

FlatPlans MakeFlat(int count = UNITS)
{
    std::unique_ptr<CUnitMng> m = MakeUnits(count);
    FlatPlans f;
    f.stride = m->GetUnit(0)->GetPlan().Size();
    for (int u = 0; u < count; ++u) {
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

// What perception reads of every unit, as flat arrays (by unit), and each unit's eight tables of
// who perceives it: entry (owner, table, observer) at (owner * 8 + table) * units + observer.
struct FlatSight
{
    static constexpr int TABLES = 8;   // the seven modes and the enemy line of sight
    int units = 0;
    std::vector<int32_t> counter;
    std::vector<char> player, healthy, alive, drawn;
    std::vector<float> x, y, z, rangeFactor, stealth, eyeHeight;
    std::vector<float> range;   // unit * TABLES + table; 0 where the sense is missing
    std::vector<float> flagrancy;
    std::vector<int32_t> fromTick, lastSeen;
    std::vector<char> visible;
    std::vector<int32_t> sideSeen;   // owner * TABLES + table: the side entry's observer, -1 none
    std::vector<uint8_t> awake;      // owner * units + observer: AWAKE (an entry not quiet or the side's
                                     // observer) and LISTED (in the owner's awakeIds)
    std::vector<std::vector<int>> awakeIds;   // by owner: the observers listed awake, as the tables keep them
    static constexpr uint8_t AWAKE = 1, LISTED = 2;
    uint32_t random = 1;
    long updates = 0, candidates = 0;   // table updates, and the observers each looked at in all
    // The grid of the units by their points (cells of CELL), each cell's units from cellStart.
    static constexpr float CELL = 500.0f;
    float minX = 0.0f, minY = 0.0f;
    int columns = 0, rows = 0;
    std::vector<int> cellStart, cellUnits, cellOf, near;
    std::vector<float> reach;
    float maxReach = 0.0f;
};

FlatSight MakeFlatSight(const CUnitMng& m)
{
    FlatSight f;
    f.units = m.GetUnitCount();
    const size_t n = size_t(f.units);
    for (const auto& u : m.GetUnits()) {
        const CTactCharacter& c = u->tactCharacter;
        const Vector3 p = u->GetModelPosition();
        f.counter.push_back(u->visibility.GetTickCounter());
        f.player.push_back(u->IsPlacedPlayerUnit());
        f.healthy.push_back(u->GetHealthState() == 0);
        f.alive.push_back(u->IsAlive());
        f.drawn.push_back(1);
        f.x.push_back(p.x);
        f.y.push_back(p.y);
        f.z.push_back(p.z);
        f.rangeFactor.push_back(c.GetSkillFactor(10, 0));
        f.stealth.push_back(c.GetSkillFactor(9, 0));
        f.eyeHeight.push_back(c.GetCurrentEyeHeight());
        for (int t = 0; t < FlatSight::TABLES; ++t) {
            const CUnitDetection& rec = c.GetDetectionRecord(t < 7 ? t : 9);
            f.range.push_back(rec.isAble ? rec.range : 0.0f);
            f.flagrancy.push_back(t < 7 ? c.GetFlagrancy(1) : 1.0f);
        }
    }
    f.fromTick.assign(n * n * FlatSight::TABLES, VIS_TICK_INFINITE);
    f.lastSeen.assign(n * n * FlatSight::TABLES, VIS_TICK_INFINITE);
    f.visible.assign(n * n * FlatSight::TABLES, 0);
    f.sideSeen.assign(n * FlatSight::TABLES, -1);
    f.awake.assign(n * n, 0);
    f.awakeIds.assign(n, {});
    return f;
}

int FlatDraw(FlatSight& f)
{
    f.random = f.random * 214013u + 2531011u;
    return int((f.random >> 16) & 32767u);
}

// Takes k draws at once, the generator's step composed with itself by squaring, as the tables do.
void FlatSkip(FlatSight& f, size_t k)
{
    uint32_t a = 214013u, c = 2531011u, runA = 1u, runC = 0u;
    for (; k != 0; k >>= 1) {
        if (k & 1u) {
            runA = a * runA;
            runC = a * runC + c;
        }
        c = a * c + c;
        a = a * a;
    }
    f.random = runA * f.random + runC;
}

// The units' grid by their points, built again each tick as the sight index is, with each unit's
// farthest reach of its senses (the eye senses' fading fifth included).
void FlatGrid(FlatSight& f)
{
    const int n = f.units;
    f.reach.assign(size_t(n), 0.0f);
    f.maxReach = 0.0f;
    float minX = f.x[0], minY = f.y[0], maxX = f.x[0], maxY = f.y[0];
    for (int e = 0; e < n; ++e) {
        for (int table = 0; table < FlatSight::TABLES; ++table)
            f.reach[size_t(e)] = std::max(f.reach[size_t(e)], f.range[size_t(e) * FlatSight::TABLES + size_t(table)] *
                                                                  f.rangeFactor[size_t(e)] * 1.2f);
        f.maxReach = std::max(f.maxReach, f.reach[size_t(e)]);
        minX = std::min(minX, f.x[size_t(e)]);
        minY = std::min(minY, f.y[size_t(e)]);
        maxX = std::max(maxX, f.x[size_t(e)]);
        maxY = std::max(maxY, f.y[size_t(e)]);
    }
    f.minX = minX;
    f.minY = minY;
    f.columns = int((maxX - minX) / FlatSight::CELL) + 1;
    f.rows = int((maxY - minY) / FlatSight::CELL) + 1;
    f.cellStart.assign(size_t(f.columns * f.rows) + 1, 0);
    f.cellOf.resize(size_t(n));
    for (int e = 0; e < n; ++e) {
        const int cell = int((f.y[size_t(e)] - minY) / FlatSight::CELL) * f.columns +
                         int((f.x[size_t(e)] - minX) / FlatSight::CELL);
        f.cellOf[size_t(e)] = cell;
        ++f.cellStart[size_t(cell) + 1];
    }
    for (size_t c = 1; c < f.cellStart.size(); ++c)
        f.cellStart[c] += f.cellStart[c - 1];
    f.cellUnits.resize(size_t(n));
    std::vector<int> fill(f.cellStart.begin(), f.cellStart.end() - 1);
    for (int e = 0; e < n; ++e)
        f.cellUnits[size_t(fill[size_t(f.cellOf[size_t(e)])]++)] = e;
}

// One update of the owner's tables: the observers near enough to perceive it (from the grid) and
// those whose entries are not quiet, each table's entries of them in turn; every other observer
// takes only its draw, taken at once up to the next one looked at.
void FlatPerceive(FlatSight& f, int o, int32_t t)
{
    const int n = f.units;
    const float spread = 0.9f * f.eyeHeight[size_t(o)];
    float factor = 0.0f;
    for (int table = 0; table < FlatSight::TABLES; ++table)
        factor = std::max(factor, f.flagrancy[size_t(o) * FlatSight::TABLES + size_t(table)] / f.stealth[size_t(o)]);
    const auto distance = [&f, o](int e) {
        const float dx = f.x[size_t(e)] - f.x[size_t(o)], dy = f.y[size_t(e)] - f.y[size_t(o)],
                    dz = f.z[size_t(e)] - f.z[size_t(o)];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    std::vector<int>& near = f.near;
    near.clear();
    const float query = f.maxReach * factor * 1.01f + 2.0f + spread;
    const int x0 = std::max(0, int((f.x[size_t(o)] - query - f.minX) / FlatSight::CELL));
    const int x1 = std::min(f.columns - 1, int((f.x[size_t(o)] + query - f.minX) / FlatSight::CELL));
    const int y0 = std::max(0, int((f.y[size_t(o)] - query - f.minY) / FlatSight::CELL));
    const int y1 = std::min(f.rows - 1, int((f.y[size_t(o)] + query - f.minY) / FlatSight::CELL));
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) {
            const int cell = cy * f.columns + cx;
            for (int k = f.cellStart[size_t(cell)]; k < f.cellStart[size_t(cell) + 1]; ++k) {
                const int e = f.cellUnits[size_t(k)];
                if (e != o && !(distance(e) - spread > f.reach[size_t(e)] * factor * 1.01f + 2.0f))
                    near.push_back(e);
            }
        }
    // The observers listed awake, the list kept to those still awake.
    uint8_t* awake = &f.awake[size_t(o) * size_t(n)];
    std::vector<int>& awakeIds = f.awakeIds[size_t(o)];
    size_t kept = 0;
    for (int e : awakeIds) {
        if (awake[e] & FlatSight::AWAKE) {
            awakeIds[kept++] = e;
            near.push_back(e);
        } else {
            awake[e] = 0;
        }
    }
    awakeIds.resize(kept);
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    ++f.updates;
    f.candidates += long(near.size());
    for (int table = 0; table < FlatSight::TABLES; ++table) {
        const size_t row = (size_t(o) * FlatSight::TABLES + size_t(table)) * size_t(n);
        int consumed = 0;
        for (int e : near) {
            const int before = e - int(o < e);
            FlatSkip(f, size_t(before - consumed));
            consumed = before + 1;
            const float d = distance(e);
            const float r = f.range[size_t(e) * FlatSight::TABLES + size_t(table)] * f.rangeFactor[size_t(e)] *
                            f.flagrancy[size_t(o) * FlatSight::TABLES + size_t(table)] / f.stealth[size_t(o)];
            const bool may = f.healthy[size_t(e)] && r > 0.0f && d - spread <= 1.2f * r;
            const size_t i = row + size_t(e);
            const bool quiet = !f.visible[i] && f.fromTick[i] >= VIS_TICK_INFINITE &&
                               !(f.lastSeen[i] < VIS_TICK_INFINITE && t - f.lastSeen[i] < 60);
            if (!may && quiet && f.sideSeen[size_t(o) * FlatSight::TABLES + size_t(table)] != e) {
                if (f.drawn[size_t(e)])
                    FlatDraw(f);
                continue;
            }
            float score = 0.0f;
            if (may)
                score = d <= r ? 1.0f : d >= 1.2f * r ? 0.0f : 1.0f - (d - r) / (0.2f * r);
            const bool seen = score > float(FlatDraw(f)) / 32768.0f;
            f.visible[i] = seen;
            if (seen) {
                if (f.fromTick[i] >= VIS_TICK_INFINITE)
                    f.fromTick[i] = t;
                f.sideSeen[size_t(o) * FlatSight::TABLES + size_t(table)] = e;
                continue;
            }
            if (f.fromTick[i] < VIS_TICK_INFINITE) {
                f.fromTick[i] = VIS_TICK_INFINITE;
                f.lastSeen[i] = t;
            }
            if (f.lastSeen[i] < VIS_TICK_INFINITE && t - f.lastSeen[i] < 60)
                f.visible[i] = 1;
        }
        FlatSkip(f, size_t(n - 1 - consumed));
    }
    // Which of the looked-at observers have an entry that is not quiet (or name the side entry).
    for (int e : near) {
        bool on = false;
        for (int table = 0; table < FlatSight::TABLES && !on; ++table) {
            const size_t i = (size_t(o) * FlatSight::TABLES + size_t(table)) * size_t(n) + size_t(e);
            on = f.visible[i] || f.fromTick[i] < VIS_TICK_INFINITE ||
                 (f.lastSeen[i] < VIS_TICK_INFINITE && t - f.lastSeen[i] < 60) ||
                 f.sideSeen[size_t(o) * FlatSight::TABLES + size_t(table)] == e;
        }
        if (!on) {
            awake[e] &= uint8_t(~FlatSight::AWAKE);
            continue;
        }
        if (!(awake[e] & FlatSight::LISTED))
            awakeIds.push_back(e);
        awake[e] = FlatSight::AWAKE | FlatSight::LISTED;
    }
}

// The flat loop with perception over the first `count` units; the fastest time goes to `seconds`.
void RunFlatSight(benchmark::State& state, double& seconds, long& events, long& seenPairs, int count,
                  double& perUpdate)
{
    for (auto _ : state) {
        state.PauseTiming();
        FlatPlans plans = MakeFlat(count);
        std::unique_ptr<CUnitMng> m = MakeUnits(count);
        FlatSight sight = MakeFlatSight(*m);
        m->UnplaceAllUnits();
        m.reset();
        FlatCounter counter;
        state.ResumeTiming();
        const double start = ThreadSeconds();
        for (int t = 0; t < TICKS; ++t) {
            FlatGrid(sight);
            for (int u = 0; u < count; ++u) {
                FlatStep(plans, u, counter);
                const int32_t c = ++sight.counter[size_t(u)];
                if ((sight.player[size_t(u)] && c % 10 == 0) || c % 20 == 0)
                    FlatPerceive(sight, u, t);
            }
        }
        benchmark::DoNotOptimize(sight.visible.data());
        Fastest(seconds, ThreadSeconds() - start);
        events = counter.events;
        long seen = 0;
        for (int o = 0; o < count; ++o)
            for (int e = 0; e < count; ++e)
                for (int table = 0; table < FlatSight::TABLES - 1 && e != o; ++table)
                    if (sight.visible[(size_t(o) * FlatSight::TABLES + size_t(table)) * size_t(count) + size_t(e)]) {
                        ++seen;
                        break;
                    }
        seenPairs = seen;
        perUpdate = sight.updates ? double(sight.candidates) / double(sight.updates) : 0.0;
    }
}

void BM_FlatSightTick(benchmark::State& state)
{
    RunFlatSight(state, g_sightSeconds, g_sightEvents, g_sightSeen, UNITS, g_candidates);
}

// The same over the first 30 units: how the same work grows with the units on this layout.
void BM_FlatSightTick30(benchmark::State& state)
{
    long events = 0, seen = 0;
    RunFlatSight(state, g_sight30Seconds, events, seen, 30, g_candidates30);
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
    const bool sightRan = g_sightSeconds > 0.0 && g_sightSeconds < 1e9;
    std::printf("unit tick / flat loop with perception: %.2f (goal 3); events %ld / %ld; seen pairs %ld / %ld%s\n",
                sightRan ? g_unitSeconds / g_sightSeconds : 0.0, g_unitEvents, g_sightEvents, g_unitSeen, g_sightSeen,
                g_unitEvents == g_sightEvents && g_unitSeen == g_sightSeen ? "" : " (differ!)");
    std::printf("300 units / 30 units: %.2f (goal 12); the flat loop with perception: %.2f\n",
                g_unit30Seconds > 0.0 && g_unit30Seconds < 1e9 ? g_unitSeconds / g_unit30Seconds : 0.0,
                g_sight30Seconds > 0.0 && g_sight30Seconds < 1e9 ? g_sightSeconds / g_sight30Seconds : 0.0);
    // The first 30 units stand in a row and a half, the 300 in fifteen rows: a unit has more
    // neighbours near enough to look at, so an update does more work at 300 than at 30.
    std::printf("observers looked at per table update: %.1f of 300 units, %.1f of 30\n", g_candidates,
                g_candidates30);
}

}   // namespace

BENCHMARK(BM_UnitTick)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UnitStep)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FlatTick)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FlatSightTick)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UnitTick30)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FlatSightTick30)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Summary)->Iterations(1);
