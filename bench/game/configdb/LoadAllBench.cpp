// Loading the whole configuration database from the packed game data (GameData.vfs of the run
// folder, or the archive TESSARINE_BENCH_DATA names) beside tokenising the same 52 table files
// with the keyword loader alone. Both report CPU time: the database load (rows read and
// completed, tables linked, exclamation sounds named) should stay within three times the
// tokenising and under 100 ms. Without an application the item services load no model, particle
// group or sound, as with the option "loadall" off and no sound device.

#include "game/configdb/core/GameConfigDB.h"
#include "libvorrel/core/Loader.h"
#include "olk/CFatVirtualFileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The table files in the order the database reads them.
const char* const TABLE_FILES[] = {
    "Share/Configs/Units/Race.txt", "Share/Configs/Units/SubRace.txt", "Share/Configs/Units/Head.txt",
    "Share/Configs/Units/Arm.txt", "Share/Configs/Units/Leg.txt", "Share/Configs/Units/Actor.txt",
    "Strategic/Configs/StratGame/Resource.txt", "Strategic/Configs/StratGame/Skill.txt",
    "Strategic/Configs/StratGame/Equipment/Inventory.txt", "Strategic/Configs/StratGame/MissionEnvir.txt",
    "Strategic/Configs/StratGame/MissionTemplate.txt", "Strategic/Configs/StratGame/Equipment/Shape.txt",
    "Strategic/Configs/StratGame/Equipment/HardPoint.txt", "Strategic/Configs/StratGame/Equipment/Mode.txt",
    "Share/Configs/Units/Armour_sr.txt", "Strategic/Configs/StratGame/Event/Event.txt",
    "Strategic/Configs/StratGame/Event/EventWav.txt", "Strategic/Configs/StratGame/Event/EventVideo.txt",
    "Strategic/Configs/StratGame/Phase.txt", "Strategic/Configs/StratGame/Equipment/DmgType.txt",
    "Strategic/Configs/StratGame/Equipment/Caliber.txt", "Strategic/Configs/StratGame/Equipment/Equipment.txt",
    "Strategic/Configs/StratGame/Event/Res_Event.txt", "Strategic/Configs/StratGame/Character/ExpLevel.txt",
    "Strategic/Configs/StratGame/Character/Experience.txt", "Share/Configs/Units/UnitState.txt",
    "Share/Configs/Units/Trainings/Ability.txt", "Share/Configs/Units/Trainings/Train_Abil.txt",
    "Share/Configs/Units/Trainings/Training.txt", "Share/Configs/Units/Trainings/Train_Level.txt",
    "Share/Configs/Units/Unit.txt", "Share/Configs/Units/Squad.txt", "Share/Configs/Units/Squad_Unit.txt",
    "Share/Configs/Units/Unit_Phase.txt", "Share/Configs/Missions/MissionOrigin.txt",
    "Share/Configs/Missions/Objective.txt", "Share/Configs/Missions/Orig_Object.txt", "Share/Configs/Units/Otrs.txt",
    "Tactical/Configs/Exclamations/Situation.txt", "Tactical/Configs/Exclamations/VoiceType.txt",
    "Tactical/Configs/Exclamations/SoldierVoice.txt", "Tactical/Configs/Exclamations/Situation_Voice.txt",
    "Tactical/Configs/Exclamations/EnemySituation.txt", "Tactical/Configs/Exclamations/EnSit_SRace.txt",
    "Strategic/Configs/StratGame/Research/Research_Item.txt", "Share/Configs/Tutorial/Tutorial.txt",
    "Tactical/Configs/Sound/soundmaterial.txt", "Share/Configs/Units/TroopName.txt",
    "Strategic/Configs/StratGame/Diplomacy.txt", "Share/Configs/Constant.txt", "Share/Configs/Units/DetType.txt",
    "Share/Configs/Units/Det_Const.txt"};

// The packed data as the global archive; empty text when it has every table, else why not.
std::string OpenData()
{
    static std::unique_ptr<olk::CFatVirtualFileSystem> archive;
    static std::string failure;
    if (!archive) {
        const char* chosen = std::getenv("TESSARINE_BENCH_DATA");
        const std::string path = chosen ? chosen : std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
        archive = std::make_unique<olk::CFatVirtualFileSystem>(path.c_str(), olk::VFS_READ | olk::VFS_NO_CHECK);
        if (!archive->IsValid())
            failure = "no packed data: " + path;
        for (const char* file : TABLE_FILES) {
            if (failure.empty() && archive->FileExists(file) != 1)
                failure = path + " has no " + file;
        }
        olk::g_vfs = archive.get();
    }
    return failure;
}

void BM_LoadAll(benchmark::State& state)
{
    if (const std::string failure = OpenData(); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        CGameConfigDB::Create();
        g_GameConfigDB->LoadAll();
        rows = g_GameConfigDB->raceTable.Count() + g_GameConfigDB->equipmentTable.Count();
        CGameConfigDB::Destroy();
    }
    state.counters["race_and_equipment_rows"] = rows;
}

void BM_TokensOnly(benchmark::State& state)
{
    if (const std::string failure = OpenData(); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    int64_t tokens = 0;
    for (auto _ : state) {
        tokens = 0;
        for (const char* file : TABLE_FILES) {
            std::unique_ptr<Loader> loader(OpenLoader(olk::g_vfs, file));
            while (loader && loader->ReadToken())
                ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["tokens"] = double(tokens);
}

}   // namespace

BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TokensOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
