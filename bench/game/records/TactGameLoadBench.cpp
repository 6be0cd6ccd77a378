// Reading a running mission's tactical part: a game with the managers of a 40 x 40 floor and 24
// units in three squads, each unit walking, played 300 ticks and saved as "TactGame"; the text is
// read back into the same game, as a load from inside a mission reloads its managers in place,
// beside tokenising the same text with the keyword loader alone. Compare the bytes_per_second of
// the pair; the goal is a read within three times the tokenising time. Writing the same game's
// part into memory, as a save does, is measured beside them.

#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/grids/CGroundMng.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int SIDE = 40;
constexpr int UNIT_COUNT = 24;
constexpr int TICKS = 300;

// The game the text is saved from and read back into; made once.
CTactGame& TheGame()
{
    static CTactGame* game = [] {
        auto* made = new CTactGame();
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = SIDE;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        made->SetManager(TMS_PLATFORM, new CPlatformMng(made, std::move(creator)));
        made->SetManager(TMS_UNIT, new CUnitMng(made));
        made->SetManager(TMS_GROUND, new CGroundMng(made));
        made->SetManager(TMS_DOOR, new CDoorMng(made));
        made->SetManager(TMS_PROJECTILE, new CProjectileMng(made));
        made->SetManager(TMS_PATH, new CPathMng(made));
        made->SetManager(TMS_AREA, new CAreaMng(made));
        made->SetManager(TMS_NODES_INFO, new CNodesInfoMng(made));
        made->SetManager(TMS_SQUAD, new CSquadMng(made));
        made->BindManagers();
        auto* platforms = static_cast<CPlatformMng*>(made->GetManager(TMS_PLATFORM));
        auto* units = static_cast<CUnitMng*>(made->GetManager(TMS_UNIT));
        platforms->SetShapes(units);
        platforms->ComputeAllFieldFlags();
        for (int i = 0; i < UNIT_COUNT; ++i) {
            CTactUnit* unit = units->CreateUnit(nullptr);
            unit->Place(SFieldId{0, 4 + (i % 8) * 4, 4 + (i / 8) * 12}, i % 8);
            if (i < CUnitMng::SLOTS)
                units->AssignSquadSlot(i, unit->id);
            units->MoveForTime(unit->id, TICKS);
        }
        made->StartClock();
        made->ResumeGame();
        uint32_t now = made->GetLastFrameTime();
        for (int frame = 0; frame < TICKS * 4 && made->GetGameTick() < TICKS; ++frame)
            made->Update(now += 34);
        made->SetGameSpeed(0);
        return made;
    }();
    return *game;
}

const std::string& SavedText()
{
    static const std::string text = [] {
        MDSTextOutStream out(false);
        CMDSStream stream(&out);
        TheGame().LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmState);
        return std::string(out.MemoryText(), out.MemoryTextLength());
    }();
    return text;
}

// The measured work of each side, kept out of line so that a profile shows each one whole.
[[gnu::noinline]] int ReadGame(Loader& loader)
{
    CMDSStream stream(&loader);
    return TheGame().LoadSave(lsLoad | lsOpen | lsClose, &stream, "", lsmState);
}

[[gnu::noinline]] size_t WriteGame()
{
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    if (TheGame().LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmState) != 0)
        return 0;
    return out.MemoryTextLength();
}

[[gnu::noinline]] size_t CountTokens(Loader& loader)
{
    size_t tokens = 0;
    while (loader.ReadToken())
        ++tokens;
    return tokens;
}

// Only the reading is timed: the loader (a private copy of the text) is made with the timer paused.
void ReadTactGame(benchmark::State& state)
{
    const std::string& text = SavedText();
    for (auto _ : state) {
        state.PauseTiming();
        auto loader = std::make_unique<TextLoader>(text.data(), text.size());
        state.ResumeTiming();
        const int result = ReadGame(*loader);
        benchmark::DoNotOptimize(result);
        if (result != 0) {
            state.SkipWithError("the saved game did not read");
            break;
        }
        state.PauseTiming();
        loader.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(ReadTactGame)->Unit(benchmark::kMillisecond);

void WriteTactGame(benchmark::State& state)
{
    size_t written = 0;
    for (auto _ : state) {
        written = WriteGame();
        benchmark::DoNotOptimize(written);
        if (written == 0) {
            state.SkipWithError("the game did not save");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written));
}
BENCHMARK(WriteTactGame)->Unit(benchmark::kMillisecond);

void TokeniseTactGame(benchmark::State& state)
{
    const std::string& text = SavedText();
    for (auto _ : state) {
        state.PauseTiming();
        auto loader = std::make_unique<TextLoader>(text.data(), text.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(CountTokens(*loader));
        state.PauseTiming();
        loader.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(TokeniseTactGame)->Unit(benchmark::kMillisecond);

}   // namespace
