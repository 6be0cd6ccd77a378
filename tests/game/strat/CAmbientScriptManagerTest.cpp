/*
 * Drives the ambient scene manager frame by frame, first without a game and then inside a
 * strategic game. A start is either drawn by chance in Update or forced with StartRandom; both put
 * the entry's index into the run queue, and later updates run the script and take it out again.
 * The tests read that queue to see what started, and a fake stage supplies the clock and records
 * what the scripts do. Entries must be filled before the stage is set.
 */
#include "game/strat/scripts/CAmbientScriptManager.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "game/strat/core/CStratGame.h"
#include "libvorrel/core/ConfigFile.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/ScriptTestSupport.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using scripttest::FakeStage;
using scripttest::MakeScript;

namespace {

// A manager without a game over scripts made in the test: each raises its own name and ends.
void FillEntries(CAmbientScriptManager& manager, FakeStage& stage, int count)
{
    // Ids count from 1 and names from 0, so entry 0 has id 1 and the name "scene0". The run queue
    // holds neither of these but the index into the entries.
    for (int k = 0; k < count; ++k) {
        SubAmbientScript entry;
        entry.id = k + 1;
        const std::string name = "scene" + std::to_string(k);
        entry.ambientScript = MakeScript({{{"RAISE", {name.c_str()}}}}, name.c_str());
        entry.ambientScript.ambient = true;
        entry.ready = true;
        manager.GetEntries().push_back(entry);
    }
    // The stage is set once the entries are in place. Tests that later replace a script call
    // SetStage again for the same reason.
    manager.SetStage(&stage);
}

// Runs the frames and returns the entry index of every start, in order.
std::vector<int> RunFrames(CAmbientScriptManager& manager, int frames)
{
    std::vector<int> starts;
    // Starting from the present length keeps scenes queued before the call from being counted as
    // starts.
    size_t queued = manager.GetRunQueue().size();
    for (int k = 0; k < frames; ++k) {
        manager.Update();
        const std::vector<int32_t>& queue = manager.GetRunQueue();
        // A queue longer than after the previous frame means a start, and the newest index stands
        // at the back. The length is taken again after every frame, shrinking included, so a start
        // that follows a finished scene is seen as growth too.
        if (queue.size() > queued)
            starts.push_back(queue.back());
        queued = queue.size();
    }
    return starts;
}

}   // namespace

TEST(CAmbientScriptManager, IdleGlobeStartsAboutOneSceneEvery3333Frames)
{
    FakeStage stage;
    CAmbientScriptManager manager(nullptr);
    FillEntries(manager, stage, 3);
    const std::vector<int> starts = RunFrames(manager, 100000);
    // 3 chances in 10000 a frame: 30 expected over 100,000 frames.
    EXPECT_GE(starts.size(), 18u);
    // The bounds leave room for chance: the standard deviation is about 5.5, so 18 lies roughly
    // two deviations below 30 and 45 nearly three above it.
    EXPECT_LE(starts.size(), 45u);
    std::vector<int> perEntry(3, 0);
    for (int entry : starts) {
        // The range is asserted before the index is used on perEntry, so a wrong queue value fails
        // the test instead of writing outside the vector.
        ASSERT_GE(entry, 0);
        ASSERT_LT(entry, 3);
        ++perEntry[size_t(entry)];
    }
    for (int count : perEntry)
        EXPECT_GT(count, 0);
}

TEST(CAmbientScriptManager, SequenceIsTheSameInEveryRun)
{
    FakeStage stage;
    CAmbientScriptManager first(nullptr);
    CAmbientScriptManager second(nullptr);
    FillEntries(first, stage, 4);
    FillEntries(second, stage, 4);
    const std::vector<int> a = RunFrames(first, 50000);
    // Without this check two managers that started nothing would compare as equal.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(RunFrames(second, 50000), a);
}

TEST(CAmbientScriptManager, EmptyListStartsNothing)
{
    FakeStage stage;
    CAmbientScriptManager manager(nullptr);
    manager.SetStage(&stage);
    EXPECT_TRUE(RunFrames(manager, 100000).empty());
    // StartRandom needs no lucky frame, so this shows that the empty list itself prevents the
    // start.
    manager.StartRandom();
    EXPECT_TRUE(manager.GetRunQueue().empty());
}

TEST(CAmbientScriptManager, StartedSceneRunsWithTheAmbientFlag)
{
    FakeStage stage;
    CAmbientScriptManager manager(nullptr);
    FillEntries(manager, stage, 2);
    manager.StartRandom();
    ASSERT_EQ(manager.GetRunQueue().size(), 1u);
    // The queue value is an index into the entries, and the reference goes on showing that entry's
    // script after it has left the queue.
    CEventScript& script = manager.GetEntries()[size_t(manager.GetRunQueue()[0])].ambientScript;
    EXPECT_TRUE(script.running);
    EXPECT_EQ(script.eventIndex, -1);
    // The scene was started but did not put the stage into script mode, and it belongs to no
    // event, hence the index -1.
    EXPECT_EQ(stage.scriptModeEntries, 0);
    manager.Update();   // the raise
    manager.Update();   // no thread runs: it stops
    EXPECT_FALSE(script.running);
    EXPECT_TRUE(manager.GetRunQueue().empty());
    EXPECT_TRUE(stage.passOrder.empty());
}

TEST(CAmbientScriptManager, SuspendStopsTheScenesAndResumeLetsThemStartAgain)
{
    FakeStage stage;
    CAmbientScriptManager manager(nullptr);
    FillEntries(manager, stage, 2);
    // A sleeping script is still running when the manager is suspended; the short one from
    // FillEntries would end after two updates.
    manager.GetEntries()[0].ambientScript = MakeScript({{{"SLEEP", {"60"}}}}, "long");
    manager.GetEntries()[1].ambientScript = MakeScript({{{"SLEEP", {"60"}}}}, "long too");
    // Replacing the script also replaced its ambient flag, which FillEntries had set, so it is set
    // again.
    for (SubAmbientScript& entry : manager.GetEntries())
        entry.ambientScript.ambient = true;
    manager.SetStage(&stage);
    manager.StartRandom();
    const int running = manager.GetRunQueue()[0];
    manager.Suspend();
    EXPECT_FALSE(manager.GetEntries()[size_t(running)].ambientScript.running);
    // Suspend stops the script but leaves its index queued. Updates remove nothing and start
    // nothing until Resume, and StartRandom is refused as well, so the length stays 1 up to the
    // first update after Resume.
    EXPECT_EQ(manager.GetRunQueue().size(), 1u);   // the queue stays
    EXPECT_TRUE(RunFrames(manager, 20000).empty());
    manager.StartRandom();
    EXPECT_EQ(manager.GetRunQueue().size(), 1u);
    manager.Resume();
    manager.Update();   // the stopped scene leaves the queue
    EXPECT_TRUE(manager.GetRunQueue().empty());
    EXPECT_FALSE(RunFrames(manager, 20000).empty());
}

// With the strategic game: no ambient scene while an event script runs, and scenes never stop the
// clock.
class AmbientGame : public testing::Test
{
protected:
    // The order matters: the config file is put into the pack before it is opened, the database is
    // loaded before the game is built, and the services have their config before the game can ask
    // for it.
    void SetUp() override
    {
        m_pack.files["Tactical/Configs/Log/LogEventTypes.txt"] = strattest::LogEventTypesFile();
        m_pack.Open();
        CGameConfigDB::Create();
        g_GameConfigDB->LoadAll();
        m_services.config = &m_config;
        game = std::make_unique<CStratGame>(nullptr);
        CEventScriptManager& events = *game->eventScriptManager;
        SubEventScript entry;
        entry._event_name = "Opening";
        entry.eventIndex = 0;
        entry.eventScript = MakeScript({{{"SLEEP", {"5"}}}}, "Opening scene");
        events.GetEntries().push_back(entry);
        events.SetStage(&stage);
        // push_back stored a copy of the entry, so the script inside the list is the one bound to
        // the game, not the local one.
        events.GetEntries()[0].eventScript.Bind(game.get());
        FillEntries(*game->ambientScriptManager, stage, 2);
        for (SubAmbientScript& ambient : game->ambientScriptManager->GetEntries())
            ambient.ambientScript.Bind(game.get());
    }
    void TearDown() override
    {
        // The game goes first, while the config database it was built on still exists.
        game.reset();
        CGameConfigDB::Destroy();
    }

    configtest::ConfigPack m_pack;
    strattest::TestServices m_services;
    ConfigFile m_config;
    FakeStage stage;
    std::unique_ptr<CStratGame> game;
};

TEST_F(AmbientGame, NoSceneWhileAnEventScriptRuns)
{
    CAmbientScriptManager& ambient = *game->ambientScriptManager;
    // This scene sleeps, so the event manager stays busy for the whole 30,000 frames, in which
    // about nine ambient starts would otherwise be expected.
    game->eventScriptManager->StartScript(0, -1);
    ASSERT_TRUE(game->eventScriptManager->IsBusy());
    EXPECT_TRUE(RunFrames(ambient, 30000).empty());
    // The scene ends: ambient scenes may start again on the next frames.
    game->eventScriptManager->Step();   // the sleep starts
    // Moving the stage's clock by 6000 takes it past the sleep of 5, so the next step can end the
    // thread without real waiting.
    stage.now += 6000;
    game->eventScriptManager->Step();   // and ends
    game->eventScriptManager->Step();   // no thread runs: the script stops
    ASSERT_FALSE(game->eventScriptManager->GetEntries()[0].eventScript.running);
    EXPECT_FALSE(ambient.IsStopped());
    EXPECT_FALSE(RunFrames(ambient, 30000).empty());
}

TEST_F(AmbientGame, SceneDoesNotPauseTheClock)
{
    // A speed other than a stopped clock is chosen, so that a pause caused by the scene would show
    // as a changed step.
    game->gameSpeedStep = 2;
    game->ambientScriptManager->StartRandom();
    ASSERT_EQ(game->ambientScriptManager->GetRunQueue().size(), 1u);
    game->ambientScriptManager->Update();
    game->ambientScriptManager->Update();
    EXPECT_TRUE(game->ambientScriptManager->GetRunQueue().empty());
    EXPECT_EQ(game->gameSpeedStep, 2);
}

TEST_F(AmbientGame, SuspendingTheStrategicLayerStopsScenesButKeepsThemAllowed)
{
    CAmbientScriptManager& ambient = *game->ambientScriptManager;
    ambient.GetEntries()[0].ambientScript = MakeScript({{{"SLEEP", {"60"}}}}, "long");
    ambient.GetEntries()[1].ambientScript = MakeScript({{{"SLEEP", {"60"}}}}, "long too");
    for (SubAmbientScript& entry : ambient.GetEntries())
        entry.ambientScript.ambient = true;
    ambient.SetStage(&stage);
    ambient.StartRandom();
    // Here the stop comes through the game and not through Suspend: the scripts end, yet IsStopped
    // stays false, so new scenes are still permitted.
    game->OnSuspend();
    for (SubAmbientScript& entry : ambient.GetEntries())
        EXPECT_FALSE(entry.ambientScript.running);
    EXPECT_FALSE(ambient.IsStopped());
}
