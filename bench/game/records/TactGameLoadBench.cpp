// Reading the tactical part of a running mission on the glass grove's second phase, a saved scene
// (its platforms, a node tree with two doors and a destructible piece, its areas): the game started
// in-process on the packed data as the program starts it, a new game, a mission of the grove's
// template at its second phase launched from the globe's first mission through its briefing and
// deployment, the squad walking for 300 ticks with a door opened and the destructible piece at half
// its hit points. The mission's "TactGame" text is read
// back into the running game, as a load from inside a mission reloads its managers in place, beside
// tokenising the same text with the keyword loader alone. Compare the bytes_per_second of the pair;
// the goal is a read within three times the tokenising time. Writing the part into memory, as a save
// does, is measured beside them. Runs on the build's run/ folder under a display (the mission's
// scene needs OpenGL), e.g. with xvfb-run.

#include "app/GameStart.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/stratgui/geosphere/CBriefingWnd.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "game/tactgui/CDeploymentWnd.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "platform/PlatWindow.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int TICKS = 300;

struct RunningGrove
{
    GameStart start;
    CTactGame* game = nullptr;
    std::string text;      // the mission's "TactGame" after the play
    std::string failure;   // why there is no mission; empty when there is one
    int walkers = 0;       // the squad's soldiers on the map, each sent walking
    int doors = 0;
};

void Frames(RunningGrove& grove, int n)
{
    for (int frame = 0; frame < n; ++frame)
        grove.start.window->Update();
}

// The game clock runs at normal speed for the ticks (whole steps of the game's own loop).
void PlayTicks(CTactGame& game, int ticks)
{
    game.ResumeGame();
    const int target = game.GetGameTick() + ticks;
    uint32_t now = game.GetLastFrameTime();
    for (int frame = 0; frame < ticks * 4 && game.GetGameTick() < target; ++frame)
        game.Update(now += 34);
    game.SetGameSpeed(0);
}

std::string SaveText(CTactGame& game)
{
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    if (game.LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmState) != 0)
        return {};
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

// The running mission, made once for the process and kept to its end.
RunningGrove& Grove()
{
    static RunningGrove* made = [] {
        auto* grove = new RunningGrove;
        if (chdir(TESSARINE_RUN_DIR) != 0 || !InitVFS()) {
            grove->failure = "no packed data in " + std::string(TESSARINE_RUN_DIR);
            return grove;
        }
        if (!plat::Startup(plat::Backend::Sdl)) {
            grove->failure = "no display: " + plat::GetLastErrorText();
            return grove;
        }
        StartGame("--option nointro=true --option fullscreen=false", grove->start);
        CGameApp& app = *grove->start.game;
        grove->start.window->PostCommand(11, nullptr);
        Frames(*grove, 1);
        grove->start.window->PostCommand(18, nullptr);
        for (int frame = 0; frame < 20 && app.GetState() != CGameApp::asGeosphere; ++frame)
            Frames(*grove, 1);
        CGameRoot* root = app.GetGameRoot();
        auto* globe = dynamic_cast<CGeosphereWnd*>(app.GetGeosphereWnd());
        CStratGame* strat = globe ? globe->GetStratGame() : nullptr;
        const CMissionTemplateRecord* row =
            g_GameConfigDB ? g_GameConfigDB->missionTemplateTable.GetUsable("grove_a") : nullptr;
        if (app.GetState() != CGameApp::asGeosphere || !root || !strat || !row) {
            grove->failure = "the new game did not reach the globe";
            return grove;
        }
        if (CGUIWnd* tutorial = app.GetTutorialWnd())
            tutorial->Hide();
        root->SetCanShowTutorial(false);
        // The globe's clock runs at its fastest until the first mission shows; that mission is
        // played on the grove's second phase, launched from its briefing as a player does, and
        // its landing point is confirmed.
        const auto speed3 = [globe] { globe->HandleEvent("ButtonSpeed03", 5, globe->FindChild("ButtonSpeed03")); };
        speed3();
        CMission* first = nullptr;
        for (int frame = 0; frame < 3000 && !first; ++frame) {
            grove->start.app->Idle();
            if (strat->gameSpeedStep == 0 && !strat->globeScriptMode && !globe->IsDisabled())
                speed3();
            for (int m = 0; m < strat->missionManager.GetMissionCount() && !first; ++m)
                if (CMission* mission = strat->missionManager.GetMission(m); mission && mission->shown)
                    first = mission;
        }
        globe->HandleEvent("ButtonStop", 5, globe->FindChild("ButtonStop"));
        Frames(*grove, 3);
        if (!first || strat->GetSquad().IsEmpty()) {
            grove->failure = "no mission showed on the globe, or the squad is empty";
            return grove;
        }
        first->SetTemplate(row);
        first->missionPhase = 1;
        const GeoPoint* point = globe->GetGeosphere()->geoGameStruct.geoPointsList.Get(first->geoPointId);
        if (!point) {
            grove->failure = "the mission has no place on the globe";
            return grove;
        }
        globe->ClickGlobeAt(point->longitude, point->latitude, false);
        Frames(*grove, 2);
        auto* briefing = dynamic_cast<CBriefingWnd*>(app.GetBriefingWnd());
        CGUIWnd* launch = briefing ? CGUIWnd::AsWnd(briefing->FindChild("ButtonLaunch")) : nullptr;
        if (app.GetState() != CGameApp::asBriefing || !launch) {
            grove->failure = "the mission's briefing did not show";
            return grove;
        }
        briefing->HandleEvent("ButtonLaunch", CBriefingWnd::EV_CLICKED, launch);
        for (int frame = 0; frame < 60 && app.GetState() != CGameApp::asDeployment &&
                            app.GetState() != CGameApp::asTacticalGame;
             ++frame)
            Frames(*grove, 1);
        if (app.GetState() == CGameApp::asDeployment) {
            CGUIWnd* deployment = app.GetDeploymentWnd();
            CGUIWnd* done = deployment ? CGUIWnd::AsWnd(deployment->FindChild("ButtonDone")) : nullptr;
            if (!done || done->IsDisabled()) {
                grove->failure = "the deployment has no landing point to confirm";
                return grove;
            }
            deployment->HandleEvent("ButtonDone", CDeploymentWnd::EV_CLICK, done);
        }
        for (int frame = 0; frame < 60 && app.GetState() != CGameApp::asTacticalGame; ++frame)
            Frames(*grove, 1);
        grove->game = CTactGame::GetCurrent();
        if (app.GetState() != CGameApp::asTacticalGame || !grove->game) {
            grove->failure = "the grove's mission did not start";
            return grove;
        }
        // The first frames of the mission finish its scene and set the squad down.
        Frames(*grove, 5);
        CTactGame& game = *grove->game;
        if (auto* units = dynamic_cast<CUnitMng*>(game.GetManager(TMS_UNIT)))
            for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
                if (CTactUnit* unit = units->GetSlotUnit(slot); unit && unit->IsPlaced()) {
                    units->MoveForTime(unit->id, 2 * TICKS);
                    ++grove->walkers;
                }
        PlayTicks(game, TICKS / 2);
        if (auto* doors = dynamic_cast<CDoorMng*>(game.GetManager(TMS_DOOR)); doors && doors->GetDoorCount() > 0) {
            doors->Open(0);
            grove->doors = doors->GetDoorCount();
        }
        if (auto* nodes = dynamic_cast<CNodesInfoMng*>(game.GetManager(TMS_NODES_INFO))) {
            std::vector<CNodeInfo*> pieces;
            nodes->CollectByKind(NIK_DESTRUCT, pieces);
            if (!pieces.empty())
                pieces.front()->TakeDamage(static_cast<CNodeInfoDestruct*>(pieces.front())->hpMax / 2);
        }
        PlayTicks(game, TICKS / 2);
        grove->text = SaveText(game);
        if (grove->text.empty())
            grove->failure = "the grove's mission did not save";
        return grove;
    }();
    return *made;
}

// The measured work of each side, kept out of line so that a profile shows each one whole.
[[gnu::noinline]] int ReadGame(CTactGame& game, Loader& loader)
{
    CMDSStream stream(&loader);
    return game.LoadSave(lsLoad | lsOpen | lsClose, &stream, "", lsmState);
}

[[gnu::noinline]] size_t WriteGame(CTactGame& game)
{
    return SaveText(game).size();
}

[[gnu::noinline]] size_t CountTokens(Loader& loader)
{
    size_t tokens = 0;
    while (loader.ReadToken())
        ++tokens;
    return tokens;
}

// Only the reading is timed: the loader (a private copy of the text) is made with the timer paused.
void ReadGroveMission(benchmark::State& state)
{
    RunningGrove& grove = Grove();
    if (!grove.failure.empty()) {
        state.SkipWithError(grove.failure.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto loader = std::make_unique<TextLoader>(grove.text.data(), grove.text.size());
        state.ResumeTiming();
        const int result = ReadGame(*grove.game, *loader);
        benchmark::DoNotOptimize(result);
        if (result != 0) {
            state.SkipWithError("the saved mission did not read");
            break;
        }
        state.PauseTiming();
        loader.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(grove.text.size()));
    state.counters["bytes"] = double(grove.text.size());
    state.counters["walkers"] = grove.walkers;
    state.counters["doors"] = grove.doors;
}
BENCHMARK(ReadGroveMission)->Unit(benchmark::kMillisecond);

// Writing the same mission's part into memory, as a save does.
void WriteGroveMission(benchmark::State& state)
{
    RunningGrove& grove = Grove();
    if (!grove.failure.empty()) {
        state.SkipWithError(grove.failure.c_str());
        return;
    }
    size_t written = 0;
    for (auto _ : state) {
        written = WriteGame(*grove.game);
        benchmark::DoNotOptimize(written);
        if (written == 0) {
            state.SkipWithError("the mission did not save");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written));
}
BENCHMARK(WriteGroveMission)->Unit(benchmark::kMillisecond);

void TokeniseGroveMission(benchmark::State& state)
{
    RunningGrove& grove = Grove();
    if (!grove.failure.empty()) {
        state.SkipWithError(grove.failure.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto loader = std::make_unique<TextLoader>(grove.text.data(), grove.text.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(CountTokens(*loader));
        state.PauseTiming();
        loader.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(grove.text.size()));
}
BENCHMARK(TokeniseGroveMission)->Unit(benchmark::kMillisecond);

}   // namespace
