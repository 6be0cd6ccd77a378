// Perception and attack infos beside plain loops. 60 units stand on an open 30 x 30 floor, three
// fields apart, in two hostile squads. BM_UpdateAllTables recomputes every unit's eight tables once
// (60 x 59 pairs, normal sight with its cone and the enemy line of sight; the other senses are off);
// BM_FlatScores computes the same scores over flat arrays with the same draws and keeps the same
// "seen" flags. BM_UpdateAttackInfos works out the attack infos of 20 registrations (20 shooters,
// each aiming at one enemy); BM_DirectChances calls the hit-chance computation for the same 20
// pairs. BM_Summary (run last) prints both ratios (goals: 2 and 1.5) and checks that the flat loop
// saw as many pairs as the tables.

#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Compares two engine computations with leaner loops over one shared battlefield, which is built
// on first use, before a clock starts. Each timed benchmark adds its own clock readings and pass
// counts to the globals, and the last one divides them into means and ratios. Both sight
// benchmarks restart their random generator from 1 on each pass, so the numbers of seen pairs can
// be compared. The flat arrays are filled from the units' caches, which the battlefield's
// constructor must have updated first. Registration order at the end is run order, so the summary
// has to stay last.
constexpr int UNITS = 60;
// Registration r uses units 2r and 2r + 1, so twice this number must not exceed UNITS: the last
// pair here is 38 and 39.
constexpr int REGISTRATIONS = 20;

// Seconds and runs grow together over all calls of a benchmark function, which the library may
// repeat with more iterations, so seconds / runs stays a true mean. The seen counts are
// overwritten by each call instead.
double g_tableSeconds = 0.0, g_flatSeconds = 0.0, g_infoSeconds = 0.0, g_directSeconds = 0.0;
long g_tableRuns = 0, g_flatRuns = 0, g_infoRuns = 0, g_directRuns = 0;
long g_tableSeen = 0, g_flatSeen = 0;

struct World
{
    World()
    {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = 30;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        // The managers refer to each other: the map takes the units as its shapes, the paths take
        // the map, and SetMap closes the circle once both exist.
        units = std::make_unique<CUnitMng>(nullptr);
        map = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        map->SetShapes(units.get());
        map->ComputeAllFieldFlags();
        paths = std::make_unique<CPathMng>(nullptr, map.get());
        paths->SetUnits(units.get());
        units->SetMap(map.get(), paths.get());
        // The first values, 0 and 2, are the pair handed to SetRelation; actSquad below takes 0 or
        // 1 instead. Keep the two kinds of number apart.
        units->GetSquads() = {SUnitSquad{0, true, false}, SUnitSquad{2, false, true}};
        units->SetRelation(0, 2, 2);
        for (int i = 0; i < UNITS; ++i) {
            soldiers.push_back(std::make_unique<CStratUnit>(1, 1, 0));
            CTactUnit* u = units->CreateUnit(soldiers.back().get());
            u->actSquad = i % 2;
            // Ten units to a row, with x from 1 to 28 and y from 1 to 16, so all fit on the floor.
            // Unit 13 gets field (10, 4), squad 1 and direction 4. Rows have an even length, so
            // units 2r and 2r + 1 are neighbours in one row, three fields apart and in different
            // squads.
            u->Place(SFieldId{0, 1 + 3 * (i % 10), 1 + 3 * (i / 10)}, (i % 2) * 4);
        }
        // A second loop, so that tables and caches are set up when all 60 units are in place.
        for (const auto& u : units->GetUnits()) {
            u->visibility.ResetTables();
            u->visibility.UpdateCache();
        }
        projectiles = std::make_unique<CProjectileMng>();
        projectiles->SetUnits(units.get());
        units->SetProjectileMng(projectiles.get());
        for (int r = 0; r < REGISTRATIONS; ++r) {
            CTactUnit* shooter = units->GetUnit(2 * r);
            auto p = std::make_unique<CAttackParam>();
            p->id = 1000 + r;
            p->toDo = 3;
            p->targetUnitId = 2 * r + 1;
            p->targetUnit = units->GetUnit(2 * r + 1);
            p->shooter = shooter;
            // The vector holds pointers, so the address passed to RegisterAttack stays the same
            // while the vector grows.
            params.push_back(std::move(p));
            projectiles->RegisterAttack(1000 + r, params.back().get(), shooter->id, shooter->GetModelPosition(),
                                        shooter->currentData->field, r, SAccuracyData{2.0f, 0.5f, 0.0f, 0.0f}, 15, 0,
                                        1, 2, false, 4, false);
        }
    }
    // Members die in reverse order of declaration, the map before the units. The units are
    // therefore unplaced here, while the map still exists, and the projectile manager is detached
    // before it is destroyed, with the attack parameters still alive.
    ~World()
    {
        units->SetProjectileMng(nullptr);
        projectiles.reset();
        units->UnplaceAllUnits();
    }
    std::vector<std::unique_ptr<CStratUnit>> soldiers;   // outlive the units
    std::unique_ptr<CUnitMng> units;
    std::unique_ptr<CPlatformMng> map;
    std::unique_ptr<CPathMng> paths;
    std::unique_ptr<CProjectileMng> projectiles;
    std::vector<std::unique_ptr<CAttackParam>> params;
};

World& TheWorld()
{
    static World world;
    return world;
}

// Counts ordered pairs, at most 60 x 59 = 3540. A pair seen through both sense 0 and sense 9
// counts once, as in the flat count.
long CountSeen(const CUnitMng& units)
{
    long n = 0;
    for (const auto& o : units.GetUnits())
        for (const auto& e : units.GetUnits())
            if (o != e && (o->visibility.IsSeenByUnit(e->id, 0) || o->visibility.IsSeenByUnit(e->id, 9)))
                ++n;
    return n;
}

void BM_UpdateAllTables(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        // Restarted before the clock, so each pass begins with the same draws as the flat loop.
        CVisibilityManager::SeedRandom(1);
        const auto start = std::chrono::steady_clock::now();
        for (const auto& u : w.units->GetUnits())
            u->visibility.UpdateAllTables();
        g_tableSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++g_tableRuns;
    }
    g_tableSeen = CountSeen(*w.units);
}

// The same scores kept in flat arrays.
struct Flat
{
    std::vector<float> x, y, z, fx, fy, fz, range0, range9, stealth, flagrancy, full, falloff;
    // Bytes rather than bool: vector<bool> packs bits, and its elements do not support the |= used
    // on the seen flags.
    std::vector<char> able0, able9, alive, seen0, seen9;
};

// Index i is the unit's place in GetUnits, and the flags form a matrix with the seen unit as row
// and the looker as column. The list must hold exactly UNITS entries. range0 already includes the
// looker's skill factor, while range9 is the plain range.
Flat MakeFlat(const CUnitMng& units)
{
    Flat f;
    for (const auto& u : units.GetUnits()) {
        const CVisibilityManager& v = u->visibility;
        f.x.push_back(v.cachedPosition.x);
        f.y.push_back(v.cachedPosition.y);
        f.z.push_back(v.cachedPosition.z);
        f.fx.push_back(v.cachedDirection.x);
        f.fy.push_back(v.cachedDirection.y);
        f.fz.push_back(v.cachedDirection.z);
        const CUnitDetection& sight = u->tactCharacter.GetDetectionRecord(0);
        f.range0.push_back(sight.range * u->tactCharacter.GetSkillFactor(10, 0));
        f.range9.push_back(u->tactCharacter.GetDetectionRecord(9).range);
        f.stealth.push_back(u->tactCharacter.GetSkillFactor(9, 0));
        f.flagrancy.push_back(u->tactCharacter.GetFlagrancy(1));
        f.full.push_back(sight.standAngleFull);
        f.falloff.push_back(sight.standAngleFalloff);
        f.able0.push_back(sight.isAble);
        f.able9.push_back(u->tactCharacter.GetDetectionRecord(9).isAble);
        f.alive.push_back(u->GetHealthState() == 0);
    }
    f.seen0.assign(size_t(UNITS * UNITS), 0);
    f.seen9.assign(size_t(UNITS * UNITS), 0);
    return f;
}

uint32_t g_flatRandom = 1;
// The well-known recurrence of the Microsoft C rand(), wrapping at 32 bits and returning 0 to
// 32767. From state 1 the next state is 2745024, which gives 41.
int FlatRandom()
{
    g_flatRandom = g_flatRandom * 214013u + 2531011u;
    return int((g_flatRandom >> 16) & 32767u);
}

void BM_FlatScores(benchmark::State& state)
{
    World& w = TheWorld();
    Flat f = MakeFlat(*w.units);
    for (auto _ : state) {
        g_flatRandom = 1;
        const auto start = std::chrono::steady_clock::now();
        for (int o = 0; o < UNITS; ++o) {
            // Modes 1 to 6 keep a score of 0 but still take a draw per pair, which holds the
            // random sequence in step: 60 x 8 x 59 = 28320 draws a pass.
            for (int mode = 0; mode < 8; ++mode) {
                for (int e = 0; e < UNITS; ++e) {
                    if (e == o)
                        continue;
                    float score = 0.0f;
                    // The vector runs from e to o, because e is the looker and o the unit being
                    // seen. Hence range and facing come from e, flagrancy and stealth from o.
                    const float dx = f.x[size_t(o)] - f.x[size_t(e)], dy = f.y[size_t(o)] - f.y[size_t(e)],
                                dz = f.z[size_t(o)] - f.z[size_t(e)];
                    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
                    if (mode == 0 && f.alive[size_t(e)] && f.able0[size_t(e)]) {
                        const float r = f.range0[size_t(e)] * f.flagrancy[size_t(o)] / f.stealth[size_t(o)];
                        // Full score up to r, then a straight fall to 0 at 1.2 r. With r = 10, a
                        // distance of 11 gives 1 - 1 / 2 = 0.5.
                        float s = d <= r ? 1.0f : d >= 1.2f * r ? 0.0f : 1.0f - (d - r) / (0.2f * r);
                        // Rounding can push the cosine just past 1, where acos yields NaN, hence
                        // the clamp. At distance 0 the division is avoided and the angle counts as
                        // straight ahead.
                        const float c = d > 0.0f ? std::clamp((dx * f.fx[size_t(e)] + dy * f.fy[size_t(e)] +
                                                               dz * f.fz[size_t(e)]) / d,
                                                              -1.0f, 1.0f)
                                                 : 1.0f;
                        const float a = d > 0.0f ? std::acos(c) : 0.0f;
                        const float full = f.full[size_t(e)], falloff = f.falloff[size_t(e)];
                        // The cone fades the same way, in radians: with full 0.5 and falloff 1.0,
                        // an angle of 0.75 halves the score. Together with 0.5 for distance that
                        // leaves 0.25, which beats draws 0 to 8191, a quarter of them.
                        s *= a > falloff ? 0.0f : a < full ? 1.0f : 1.0f - (a - full) / (falloff - full);
                        score = std::min(s, 1.0f);
                    } else if (mode == 7 && f.alive[size_t(e)] && f.able9[size_t(e)]) {
                        score = d <= f.range9[size_t(e)] ? 1.0f : 0.0f;
                    }
                    // Once seen, a unit in the line of sight stays seen (the floor is open).
                    const bool seen = score > float(FlatRandom()) / 32768.0f;
                    if (mode == 0)
                        f.seen0[size_t(o * UNITS + e)] |= char(seen);
                    else if (mode == 7)
                        f.seen9[size_t(o * UNITS + e)] |= char(seen);
                }
            }
        }
        g_flatSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++g_flatRuns;
    }
    g_flatSeen = 0;
    for (size_t i = 0; i < f.seen0.size(); ++i)
        g_flatSeen += f.seen0[i] || f.seen9[i];
}

void BM_UpdateAttackInfos(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        w.projectiles->UpdateAttackInfos();
        g_infoSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++g_infoRuns;
    }
}

void BM_DirectChances(benchmark::State& state)
{
    World& w = TheWorld();
    std::vector<SHitChance> results;
    results.reserve(UNITS);
    const SAccuracyData curve{2.0f, 0.5f, 0.0f, 0.0f};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < REGISTRATIONS; ++r) {
            const CTactUnit* shooter = w.units->GetUnit(2 * r);
            const CTactUnit* target = w.units->GetUnit(2 * r + 1);
            // Clearing keeps the reserved capacity, so up to 60 results per pair need no
            // allocation inside the timed part.
            results.clear();
            w.units->ComputeHitChances(shooter->id, shooter->GetModelPosition(), target->id,
                                       CProjectileMng::AimPointOnUnit(*target),
                                       target->tactCharacter.GetEffectiveSize(), curve, 15, 4, 0, 1.0f, false, true,
                                       results);
            benchmark::DoNotOptimize(results.data());
        }
        g_directSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++g_directRuns;
    }
}

void BM_Summary(benchmark::State& state)
{
    // The library expects the state loop to be run, even when nothing is timed.
    for (auto _ : state) {
    }
    const auto mean = [](double seconds, long runs) { return runs > 0 ? seconds / double(runs) : 0.0; };
    // A benchmark that was filtered out has no runs and a mean of 0, so its ratio prints as 0
    // rather than dividing by zero.
    const double flat = mean(g_flatSeconds, g_flatRuns), direct = mean(g_directSeconds, g_directRuns);
    const double tables = flat > 0 ? mean(g_tableSeconds, g_tableRuns) / flat : 0.0;
    const double infos = direct > 0 ? mean(g_infoSeconds, g_infoRuns) / direct : 0.0;
    std::printf("tables / flat: %.2f (goal 2); attack infos / direct chances: %.2f (goal 1.5); seen pairs %ld / %ld\n",
                tables, infos, g_tableSeen, g_flatSeen);
    // Totals are compared here, not the individual pairs.
    if (g_tableSeen != g_flatSeen)
        state.SkipWithError("the flat loop saw other pairs than the tables");
}

}   // namespace

BENCHMARK(BM_UpdateAllTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatScores)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateAttackInfos)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectChances)->Unit(benchmark::kMicrosecond);
// One fixed iteration keeps the library from calling the summary again to calibrate its time,
// which would print the line repeatedly.
BENCHMARK(BM_Summary)->Iterations(1);
