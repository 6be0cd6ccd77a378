// The unit AI beside a plain loop doing the same line-of-fire analyses. 40 units of an AI squad
// with loaded rifles face 8 soldiers of the player's squad on the 60 x 60 floor of the unit benches
// (the enemies 24 fields away, in two rows); every squad sees every enemy unit. BM_UnitAI runs 600
// game ticks: the squads think (the squad AI and, through it, each member's unit AI: alert, combat
// orders, weapon and target choice, firing fields, the plans of moves and attacks) and then the
// units carry out their plans. Only the squads' thinking is timed. Every attack the unit AI weighs
// is kept with its tick. BM_FlatAnalyses then, on a fresh world, calls the unit manager's
// line-of-fire analysis for the same (unit, weapon, target, firing field) on the same ticks and
// scores it inline, with the shooter's figures resolved beforehand into flat arrays. BM_Summary
// (run last) prints microseconds per AI unit and tick of both and their ratio (goal: within 2).
// The configuration tables come from the packed data of the run folder (GameData.vfs) or the
// archive TESSARINE_BENCH_DATA names. Times are the thread's CPU time of the fastest run.

#include "bench/support/UnitFloor.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/ai/CUnitAI.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/combat/HitChance.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/SquadAI.h"
#include "game/units/unit/CTactUnit.h"
#include "olk/CFatVirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int AI_UNITS = 40;
constexpr int SOLDIERS = 8;
constexpr int TICKS = 600;
constexpr int32_t FIRST_TICK = 1000;   // past the squads' first notice time

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double g_aiSeconds = 1e9, g_flatSeconds = 1e9;
size_t g_weighed = 0, g_flatCalls = 0;
double g_flatSum = 0.0;

// The packed data as the global archive and the configuration tables loaded from it; empty text,
// else why not.
std::string LoadTables()
{
    static std::unique_ptr<olk::CFatVirtualFileSystem> archive;
    static std::string failure;
    if (archive)
        return failure;
    const char* chosen = std::getenv("TESSARINE_BENCH_DATA");
    const std::string path = chosen ? chosen : std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
    archive = std::make_unique<olk::CFatVirtualFileSystem>(path.c_str(), olk::VFS_READ | olk::VFS_NO_CHECK);
    if (!archive->IsValid())
        return failure = "no packed data: " + path;
    olk::g_vfs = archive.get();
    CGameConfigDB::Create();
    g_GameConfigDB->LoadAll();
    if (g_GameConfigDB->equipmentTable.Count() == 0)
        failure = path + " holds no equipment";
    return failure;
}

// Sees every unit at every tick.
class SeeingAll : public ISquadVisibility
{
public:
    bool IsSeenBySquad(int, int) const override { return true; }
    int32_t LastSeenBySquad(int, int) const override { return now; }
    int32_t now = FIRST_TICK;
};

// The soldiers of both sides, made once: the first SOLDIERS of side 0, the rest of side 2, each
// with a loaded rifle in the right hand.
std::vector<std::unique_ptr<CStratUnit>>& Soldiers()
{
    static std::vector<std::unique_ptr<CStratUnit>> soldiers;
    if (!soldiers.empty())
        return soldiers;
    for (int i = 0; i < SOLDIERS + AI_UNITS; ++i) {
        auto soldier = std::make_unique<CStratUnit>(RACE_HUMAN, 1, i < SOLDIERS ? 0 : 2);
        soldier->SetId(i);
        soldier->EquipDefault(false);
        soldier->GetCharacter()->health.SetMaxHitPoints(100);
        std::unique_ptr<CItem> rifle = CItem::CreateItemByName("Vessel rifle");
        std::unique_ptr<CItem> clip = CItem::CreateItemByName("Vessel clip");
        if (rifle && clip && rifle->CanLoad(*clip) && !rifle->Load(std::move(clip)))
            soldier->PlaceItem(std::move(rifle), SLOT_RIGHT_HAND);
        soldiers.push_back(std::move(soldier));
    }
    return soldiers;
}

UnitFloor& Floor()
{
    static UnitFloor floor(60, 0);
    return floor;
}

// A mission's worth of units and squads on the floor: the soldiers in a row at y = 5, the AI squad
// in two rows at y = 29 and 31.
struct World
{
    World()
    {
        UnitFloor& f = Floor();
        units = std::make_unique<CUnitMng>(nullptr);
        units->SetMap(f.map.get(), f.paths.get());
        f.paths->SetUnits(units.get());
        squads = std::make_unique<CSquadMng>();
        squads->SetUnits(units.get());
        squads->SetRandom(&random);
        squads->SetVisibility(&seeing);
        CTactSquad* player = squads->AddSquad("GameSide 0");
        player->SetSide(0, false, false);
        player->SetControl(true, false);
        CTactSquad* foes = squads->AddSquad("Foes");
        foes->SetSide(2, false, false);
        foes->SetControl(false, true);
        units->MakeHostileToAll(2);
        std::vector<std::unique_ptr<CStratUnit>>& soldiers = Soldiers();
        for (int i = 0; i < SOLDIERS + AI_UNITS; ++i) {
            CTactSquad* squad = i < SOLDIERS ? player : foes;
            CTactUnit* u = units->CreateUnit(soldiers[size_t(i)].get());
            u->actSquad = squad->index;
            squad->unitIds.push_back(u->id);
            const int k = i < SOLDIERS ? i : i - SOLDIERS;
            const SFieldId field = i < SOLDIERS ? SFieldId{0, 10 + 5 * k, 5} : SFieldId{0, 10 + 2 * (k % 20), 29 + 2 * (k / 20)};
            u->Place(field, i < SOLDIERS ? 4 : 0);
            if (u->AI)
                u->AI->RefreshSquadLink();
        }
        squads->UpdatePlayerSquadIndex();
        CUnitMng::ResetOrderRandom();
    }
    ~World()
    {
        squads.reset();
        if (units)
            units->UnplaceAllUnits();
        units.reset();
    }
    void SetTick(int32_t tick)
    {
        seeing.now = tick;
        units->SetStandaloneTick(tick);
    }

    CRandomGenerator random{12345};
    SeeingAll seeing;
    std::unique_ptr<CUnitMng> units;
    std::unique_ptr<CSquadMng> squads;
};

// The attacks the AI weighed, by tick.
std::vector<std::vector<CUnitAI::SWeighedAttack>> g_weighedByTick;

void BM_UnitAI(benchmark::State& state)
{
    if (const std::string failure = LoadTables(); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        std::vector<std::vector<CUnitAI::SWeighedAttack>> weighed(TICKS);
        double seconds = 0.0;
        for (int t = 0; t < TICKS; ++t) {
            world.SetTick(FIRST_TICK + t);
            CUnitAI::SetWeighedAttacks(&weighed[size_t(t)]);
            const double start = ThreadSeconds();
            world.squads->ThinkAll();
            seconds += ThreadSeconds() - start;
            CUnitAI::SetWeighedAttacks(nullptr);
            world.units->Tick();
        }
        g_aiSeconds = std::min(g_aiSeconds, seconds);
        g_weighed = 0;
        for (const auto& list : weighed)
            g_weighed += list.size();
        g_weighedByTick = std::move(weighed);
        state.ResumeTiming();
    }
}

// One weighed attack resolved into the figures the plain loop reads.
struct SFlatAttack
{
    int shooterId;
    int targetId;
    Vector3 from;
    Vector3 aimed;
    float targetSize;
    SAccuracyData accuracy;
    int skill;
    int aimMode;
    float strength;
    float timeCost;
};

void BM_FlatAnalyses(benchmark::State& state)
{
    if (const std::string failure = LoadTables(); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    if (g_weighedByTick.empty()) {
        state.SkipWithError("BM_UnitAI has not run");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        world.SetTick(FIRST_TICK);
        const CPlatformMng* map = Floor().map.get();
        // Flat arrays: each tick's attacks, resolved before the clock runs.
        std::vector<size_t> tickStart{0};
        std::vector<SFlatAttack> attacks;
        for (const auto& list : g_weighedByTick) {
            for (const CUnitAI::SWeighedAttack& w : list) {
                CTactUnit* shooter = world.units->GetUnit(w.unitId);
                CTactUnit* target = world.units->GetUnit(w.targetId);
                CItem* item = shooter && shooter->AI ? shooter->AI->GetItemByDesc(w.desc) : nullptr;
                if (!shooter || !target || !item || !map->IsValidField(w.from))
                    continue;
                SFlatAttack a{};
                a.shooterId = w.unitId;
                a.targetId = w.targetId;
                a.from = map->GetFieldPosition(w.from);
                a.from.z += 150.0f;
                a.aimed = CProjectileMng::AimPointOnUnit(*target);
                a.targetSize = target->tactCharacter.GetEffectiveSize();
                GetModeAccuracyData(*item, a.accuracy);
                a.skill = GetItemUsedSkill(*item, w.desc.modeIndex);
                a.aimMode = w.desc.aimMode;
                const CItemModeEntry* mode = item->HasModes() ? item->GetModes().GetMode(w.desc.modeIndex) : nullptr;
                const CItemWeapon* stats = mode ? mode->GetWeapon() : nullptr;
                a.strength = stats ? stats->GetStrength(false) : 0.0f;
                a.timeCost = stats ? float(std::max(1, stats->GetUseTicks(false))) : 1.0f;
                attacks.push_back(a);
            }
            tickStart.push_back(attacks.size());
        }
        std::vector<float> scores(attacks.size(), 0.0f);
        std::vector<SHitChance> list;
        state.ResumeTiming();
        const double start = ThreadSeconds();
        for (int t = 0; t < TICKS; ++t) {
            for (size_t k = tickStart[size_t(t)]; k < tickStart[size_t(t) + 1]; ++k) {
                const SFlatAttack& a = attacks[k];
                list.clear();
                const SHitChance own = world.units->ComputeHitChances(a.shooterId, a.from, a.targetId, a.aimed,
                                                                      a.targetSize, a.accuracy, a.skill, 4,
                                                                      a.aimMode, 1.0f, false, true, list);
                // The AI's score of the option: value 2 x friendly - hostile over the time it takes.
                float friendly = own.chanceToHit * a.strength, hostile = 0.0f;
                for (const SHitChance& h : list)
                    if (h.unitId != a.targetId && h.unitId >= SOLDIERS)
                        hostile += h.chanceToHit * a.strength;
                const float v = 2.0f * friendly - hostile;
                scores[k] = v > 0.0f ? 150.0f / a.timeCost * v * 150.0f / 150.0f : v;
            }
        }
        g_flatSeconds = std::min(g_flatSeconds, ThreadSeconds() - start);
        state.PauseTiming();
        g_flatCalls = attacks.size();
        g_flatSum = 0.0;
        for (float s : scores)
            g_flatSum += double(s);
        state.ResumeTiming();
    }
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    if (g_aiSeconds >= 1e9 || g_flatSeconds >= 1e9) {
        state.SkipWithError("the runs before it did not run");
        return;
    }
    const double perUnitTick = 1e6 / double(AI_UNITS) / double(TICKS);
    const double ai = g_aiSeconds * perUnitTick, flat = g_flatSeconds * perUnitTick;
    const double ratio = flat > 0.0 ? ai / flat : 0.0;
    std::printf("unit AI: %.3f us per unit and tick (%zu attacks weighed); plain loop: %.3f us (%zu analyses, "
                "score sum %.1f); ratio %.2f (goal: within 2)\n",
                ai, g_weighed, flat, g_flatCalls, g_flatSum, ratio);
    state.counters["ai_us_per_unit_tick"] = ai;
    state.counters["flat_us_per_unit_tick"] = flat;
    state.counters["ratio"] = ratio;
}

}   // namespace

BENCHMARK(BM_UnitAI)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatAnalyses)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Summary)->Iterations(1);
