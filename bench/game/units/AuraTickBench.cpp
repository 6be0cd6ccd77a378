// The units' status effects and aura casters beside a plain loop over flat arrays. 300 units stand
// on a 60 x 60 floor, three fields apart; each holds timed entries in five keyed lists (hit bonus,
// psi protection, quickening, stealth bonus, will force) and casts two area auras (a hit bonus
// reaching 2 fields and a stealth bonus reaching 1 field). BM_AuraTick runs, for 360 ticks, every
// unit's status-effect tick and then its caster's update, which tests every unit on the map
// against both auras and lays or withdraws them. BM_FlatTick keeps the same counts in flat arrays
// (five countdowns per unit, updated in the same ten-tick groups and removed at 0) and the same
// presence of every caster's two auras on every unit, decided by the same distance tests.
// BM_Summary (run last) prints the ratio, whose goal is 3, and checks that both end with the same
// number of entries. Times are the thread's CPU time of the fastest of five runs.

#include "bench/support/UnitFloor.h"
#include "game/units/manager/CUnitMng.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int UNITS = 300;
constexpr int TICKS = 360;
constexpr int LISTS = 5;
constexpr int AURAS = 2;
// The lists' lengths: the hit bonus and the stealth bonus count ticks, the others updates.
constexpr int LENGTHS[LISTS] = {200, 150, 30, 400, 25};
constexpr int COUNTS_TICKS[LISTS] = {1, 1, 0, 1, 0};
// The groups that update the lists: hit bonus 2, psi protection 7, quickening 4, stealth 3, will 4.
constexpr int GROUPS[LISTS] = {2, 7, 4, 3, 4};
constexpr float RADII[AURAS] = {2.0f, 1.0f};

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double g_auraSeconds = 1e9, g_flatSeconds = 1e9;
long g_auraEntries = 0, g_flatEntries = 0;

UnitFloor& TheWorld()
{
    static UnitFloor world(60, UNITS);
    return world;
}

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
        CAuraManager& a = u->auraManager;
        a.hitBonused.Add(0, 1.1f, false, LENGTHS[0]);
        a.psiProtected.Add(0, 0.9f, false, LENGTHS[1]);
        a.quickened.Add(0, 1.2f, false, LENGTHS[2]);
        a.stealthBonused.Add(0, 0.8f, false, LENGTHS[3]);
        a.willForced.Add(0, false, LENGTHS[4]);
        for (int k = 0; k < AURAS; ++k) {
            Influencer t;
            t.effect = k == 0 ? 17 : 23;
            t.areaKind = AuraCaster::AREA_CONSTANT;
            t.strength = 1.0f;
            t.radius = RADII[k];
            u->auraCaster.AddTimedEffect(t);
        }
    }
    return m;
}

// The timed entries left (key 0; the auras' entries carry the casters' keys from 10000 on).
long CountEntries(CUnitMng& m)
{
    long n = 0;
    const auto own = [&n](const auto& list) {
        for (const auto& e : list)
            n += e.id == 0;
    };
    for (int u = 0; u < UNITS; ++u) {
        const CAuraManager& a = m.GetUnit(u)->auraManager;
        own(a.hitBonused.subauras);
        own(a.psiProtected.subauras);
        own(a.quickened.subauras);
        own(a.stealthBonused.subauras);
        own(a.willForced.subauras);
    }
    return n;
}

void BM_AuraTick(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CUnitMng> m = MakeUnits();
        state.ResumeTiming();
        const double start = ThreadSeconds();
        for (int t = 0; t < TICKS; ++t)
            for (int u = 0; u < UNITS; ++u) {
                CTactUnit* unit = m->GetUnitUnchecked(u);
                unit->auraManager.Tick();
                unit->auraCaster.Update();
            }
        g_auraSeconds = std::min(g_auraSeconds, ThreadSeconds() - start);
        state.PauseTiming();
        g_auraEntries = CountEntries(*m);
        m->UnplaceAllUnits();
        m.reset();
        state.ResumeTiming();
    }
}

// The flat mirror: per unit its counter, its five entries (ticks left, 0 gone, with the strengths)
// and, per caster and aura, the units that hold it (a byte per target) with their positions.
struct Flat
{
    std::vector<int32_t> counter;
    std::vector<int32_t> left;        // u * LISTS + list
    std::vector<float> strength;      // u * LISTS + list
    std::vector<uint8_t> holds;       // (caster * AURAS + aura) * UNITS + target
    std::vector<float> x, y, z;
};

Flat MakeFlat()
{
    std::unique_ptr<CUnitMng> m = MakeUnits();
    Flat f;
    f.counter.assign(UNITS, 0);
    f.holds.assign(size_t(UNITS) * AURAS * UNITS, 0);
    for (int u = 0; u < UNITS; ++u) {
        for (int l = 0; l < LISTS; ++l) {
            f.left.push_back(LENGTHS[l]);
            f.strength.push_back(1.0f);
        }
        const Vector3 p = m->GetUnit(u)->GetWorldPosition();
        f.x.push_back(p.x);
        f.y.push_back(p.y);
        f.z.push_back(p.z);
    }
    m->UnplaceAllUnits();
    return f;
}

void FlatUnit(Flat& f, int u)
{
    int32_t& c = f.counter[size_t(u)];
    c = c == INT32_MAX ? 0 : c + 1;
    const int group = c % 10;
    for (int l = 0; l < LISTS; ++l) {
        int32_t& left = f.left[size_t(u * LISTS + l)];
        if (GROUPS[l] != group || left <= 0)
            continue;
        left -= COUNTS_TICKS[l] ? 10 : 1;
        if (left <= 0)
            left = 0;
    }
    for (int k = 0; k < AURAS; ++k) {
        uint8_t* holds = &f.holds[(size_t(u) * AURAS + size_t(k)) * UNITS];
        const float reach = RADII[k] * 100.0f;
        for (int t = 0; t < UNITS; ++t) {
            const float dx = f.x[size_t(t)] - f.x[size_t(u)], dy = f.y[size_t(t)] - f.y[size_t(u)],
                        dz = f.z[size_t(t)] - f.z[size_t(u)];
            holds[t] = std::sqrt(dx * dx + dy * dy + dz * dz) < reach;
        }
    }
}

void BM_FlatTick(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Flat f = MakeFlat();
        state.ResumeTiming();
        const double start = ThreadSeconds();
        for (int t = 0; t < TICKS; ++t)
            for (int u = 0; u < UNITS; ++u)
                FlatUnit(f, u);
        benchmark::DoNotOptimize(f.holds.data());
        g_flatSeconds = std::min(g_flatSeconds, ThreadSeconds() - start);
        g_flatEntries = long(std::count_if(f.left.begin(), f.left.end(), [](int32_t l) { return l > 0; }));
    }
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const bool ran = g_flatSeconds > 0.0 && g_flatSeconds < 1e9;
    std::printf("status effects and casters / flat loop: %.2f (goal 3); entries left %ld / %ld%s\n",
                ran ? g_auraSeconds / g_flatSeconds : 0.0, g_auraEntries, g_flatEntries,
                g_auraEntries == g_flatEntries ? "" : " (differ!)");
}

}   // namespace

BENCHMARK(BM_AuraTick)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FlatTick)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Summary)->Iterations(1);
