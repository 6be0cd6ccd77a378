// The mission object's clock: speeds, pause and resume, the bounded catch-up of the fixed-step loop,
// the order of the step and tick work, the end of a mission inside a step, and the mission's random
// sequence across a save.

#include "game/tact/core/CTactGame.h"

#include "libvorrel/core/Loader.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const LOG_TYPES =
    "LOG_EVENT_TYPES\r\nPACKAGE \"LogMessages\"\r\n"
    "EVENT_TYPE\r\n NAME \"ROOT\"\r\n PARENT \"NULL\"\r\nEND_OF_EVENT_TYPE\r\n"
    "EVENT_TYPE\r\n NAME \"GAME_SPEED_CHANGE\"\r\n PARENT \"ROOT\"\r\n PARAM \"FLOAT 255 220 120\"\r\n"
    "END_OF_EVENT_TYPE\r\n"
    "EVENT_TYPE\r\n NAME \"GAME_PAUSE\"\r\n PARENT \"ROOT\"\r\nEND_OF_EVENT_TYPE\r\n"
    "EVENT_TYPE\r\n NAME \"GAME_UNPAUSE\"\r\n PARENT \"ROOT\"\r\nEND_OF_EVENT_TYPE\r\n"
    "END_OF_LOG_EVENT_TYPES\r\n";

class TactClock : public testing::Test
{
protected:
    void SetUp() override
    {
        services.guiTime = 5;
        std::string types = LOG_TYPES;
        TextLoader loader(types.data(), types.size());
        ASSERT_EQ(game.GetLogger().ReadEventTypes(loader), 0);
        game.SetManagerSeam(&seam);
        game.ResetClock(START);
        game.StartClock();
        game.SetSceneReady(true);
    }

    // Frames of the given length until the time reaches end; the ticks they ran.
    int RunFrames(uint32_t& now, uint32_t frame, uint32_t end)
    {
        const int before = game.GetGameTick();
        while (now < end) {
            now += frame;
            game.Update(now);
        }
        return game.GetGameTick() - before;
    }

    std::vector<std::string> EventNames() const
    {
        std::vector<std::string> names;
        for (const auto& event : const_cast<CTactGame&>(game).GetLogger().events)
            names.push_back(event->type ? event->type->name.c_str() : "");
        return names;
    }

    static constexpr uint32_t START = 10000;
    strattest::TestServices services;
    tacttest::RecordingSeam seam;
    CTactGame game;
};

}   // namespace

TEST_F(TactClock, AMissionStartsPausedWithNormalSpeedRemembered)
{
    EXPECT_EQ(game.GetGameSpeed(), 0);
    EXPECT_FALSE(game.IsClockRunning());
    EXPECT_EQ(game.GetGameSpeedBeforePause(), 2);
    EXPECT_EQ(game.GetGameTick(), 0);
    EXPECT_EQ(game.GetStepMs(), 0);
    EXPECT_FLOAT_EQ(game.GetMsPerTick(), 1000.0f / 30.0f);

    game.ResumeGame();
    EXPECT_TRUE(game.IsClockRunning());
    EXPECT_EQ(game.GetGameSpeed(), 2);
    EXPECT_FLOAT_EQ(game.GetTickRate(), 30.0f);
    EXPECT_EQ(game.GetStepMs(), 34);

    struct Case { int speed; float rate; int stepMs; };
    const Case cases[] = {{1, 7.5f, 134}, {3, 60.0f, 17}, {2, 30.0f, 34}, {0, 0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        game.SetGameSpeed(c.speed);
        EXPECT_EQ(game.GetGameSpeed(), c.speed);
        EXPECT_FLOAT_EQ(game.GetTickRate(), c.rate);
        EXPECT_EQ(game.GetStepMs(), c.stepMs);
    }
    // Resuming comes back to the speed before the pause.
    game.ResumeGame();
    EXPECT_EQ(game.GetGameSpeed(), 2);
    EXPECT_EQ(game.GetStepMs(), 34);
}

TEST_F(TactClock, SpeedChangesAreLoggedOnceEach)
{
    const size_t before = game.GetLogger().events.size();
    EXPECT_EQ(EventNames().back(), "GAME_PAUSE");   // the start pauses
    game.ResumeGame();
    game.SetGameSpeed(3);
    game.SetGameSpeed(3);   // the same speed again: nothing
    game.SetGameSpeed(0);
    game.SetGameSpeed(0);
    game.ResumeGame();
    game.ResumeGame();      // running already: nothing
    const std::vector<std::string> names = EventNames();
    ASSERT_EQ(names.size(), before + 4);
    EXPECT_EQ(names[before], "GAME_UNPAUSE");
    EXPECT_EQ(names[before + 1], "GAME_SPEED_CHANGE");
    EXPECT_EQ(names[before + 2], "GAME_PAUSE");
    EXPECT_EQ(names[before + 3], "GAME_UNPAUSE");
    EXPECT_EQ(game.GetGameSpeed(), 3);
    // An unknown speed is stored and leaves the rate alone.
    game.SetGameSpeed(9);
    EXPECT_EQ(game.GetGameSpeed(), 9);
    EXPECT_FLOAT_EQ(game.GetTickRate(), 60.0f);
}

TEST_F(TactClock, MissionTimeCountsTicksAtTheDefaultRate)
{
    game.ResumeGame();
    uint32_t now = START;
    EXPECT_EQ(RunFrames(now, 34, START + 30 * 34), 30);
    EXPECT_FLOAT_EQ(game.GetTickRatio(), 0.0f);
    game.Update(now + 17);   // half a step into the next tick
    EXPECT_EQ(game.GetGameTick(), 30);
    EXPECT_FLOAT_EQ(game.GetTickRatio(), 0.5f);
    EXPECT_EQ(game.GetGameTimeMs(), 1016);
    EXPECT_EQ(std::string(game.GetDebugText(0).c_str()), "30");
}

TEST_F(TactClock, AFrameCatchesUpAtMostABoundedBacklog)
{
    struct Case { int speed; uint32_t frame; int ticks; };
    // Bounds: fast 2 x 4 x 17 = 136 ms, slow 0.25 x 4 x 134 = 134 ms, normal 4 x 34 = 136 ms.
    const Case cases[] = {{3, 500, 8}, {1, 1000, 1}, {2, 1000, 4}, {2, 100, 2}};
    uint32_t now = START;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        game.ResumeGame();
        game.SetGameSpeed(c.speed);
        game.Update(now);   // the step clock starts here
        const int before = game.GetGameTick();
        now += c.frame;
        game.Update(now);
        EXPECT_EQ(game.GetGameTick() - before, c.ticks);
        // The dropped backlog is not run later either: the next short frame runs what it holds.
        game.SetGameSpeed(0);
    }
}

TEST_F(TactClock, APauseIsNotCaughtUpAfterResuming)
{
    game.ResumeGame();
    uint32_t now = START;
    RunFrames(now, 34, START + 340);
    const int ticks = game.GetGameTick();
    game.SetGameSpeed(0);
    RunFrames(now, 1000, now + 10000);   // ten seconds of paused frames
    EXPECT_EQ(game.GetGameTick(), ticks);
    game.ResumeGame();
    game.Update(now + 1);
    EXPECT_EQ(game.GetGameTick(), ticks);
    game.Update(now + 34);
    EXPECT_EQ(game.GetGameTick(), ticks + 1);
}

TEST_F(TactClock, StepsAndTicksRunTheirWorkInOrder)
{
    game.ResumeGame();
    seam.calls.clear();
    game.Update(START + 34);
    const std::vector<std::string> expected = {"cameras 10034", "plans", "dead", "standup", "refresh", "squads",
                                               "units", "mission", "projectiles", "unit tick", "aftershot",
                                               "influence", "placed", "objectives"};
    EXPECT_EQ(seam.calls, expected);

    // The after-shot effects are updated on tick 0 and every tenth tick after it.
    uint32_t now = START + 34;
    RunFrames(now, 34, START + 25 * 34);
    ASSERT_EQ(seam.afterShotTimes.size(), 3u);
    EXPECT_EQ(seam.afterShotTimes[0], 3);     // tick 0 with the ratio 0.1 of the start
    EXPECT_EQ(seam.afterShotTimes[1], 333);   // tick 10
    EXPECT_EQ(seam.afterShotTimes[2], 666);   // tick 20
}

TEST_F(TactClock, AMissionThatEndsInsideAStepStopsTheFrame)
{
    game.ResumeGame();
    seam.failAtTest = 2;   // the second of the frame's four steps finds the mission over
    seam.calls.clear();
    game.Update(START + 136);
    EXPECT_EQ(game.GetGameTick(), 1);   // the second step ran no tick
    EXPECT_EQ(seam.Count("plans"), 2);
    EXPECT_EQ(seam.Count("check end 0"), 1);
    EXPECT_EQ(seam.Count("projectiles"), 1);
    EXPECT_EQ(seam.calls.back(), "check end 0");
    EXPECT_FALSE(game.IsClockRunning());
    EXPECT_EQ(game.GetGameSpeedBeforePause(), 2);

    // Paused: later frames run nothing, and the check is not repeated.
    game.Update(START + 500);
    EXPECT_EQ(seam.Count("plans"), 2);
    EXPECT_EQ(seam.Count("check end 0"), 1);
}

TEST_F(TactClock, WithoutAReadySceneTheClockDoesNotStep)
{
    game.SetSceneReady(false);
    game.ResumeGame();
    game.Update(START + 100);
    EXPECT_EQ(game.GetGameTick(), 0);
    EXPECT_EQ(seam.Count("plans"), 0);
    game.UpdateFrame();
    EXPECT_EQ(seam.Count("frame"), 0);
    game.SetSceneReady(true);
    game.UpdateFrame();
    EXPECT_EQ(seam.Count("frame"), 1);
}

TEST_F(TactClock, TheRandomSequenceAfterLoadingIsTheOneAfterSaving)
{
    for (int i = 0; i < 5; ++i)
        game.DrawMissionRandom(100);
    game.RenewRandomSeed();   // before writing
    std::vector<int> afterSave;
    for (int i = 0; i < 20; ++i)
        afterSave.push_back(game.DrawMissionRandom(1000));
    game.AfterLoad();         // after reading: the saved seed again
    std::vector<int> afterLoad;
    for (int i = 0; i < 20; ++i)
        afterLoad.push_back(game.DrawMissionRandom(1000));
    EXPECT_EQ(afterSave, afterLoad);
    EXPECT_EQ(seam.Count("after load"), 1);
}

TEST_F(TactClock, ASavedSpeedThatCannotRunResumesAtNormalSpeed)
{
    uint32_t now = START;
    for (int saved : {0, 7, -3}) {
        SCOPED_TRACE(saved);
        game.RestoreClock(100, saved, 0, 0.25f, 77);
        game.AfterLoad();
        game.ResumeGame();
        EXPECT_EQ(game.GetGameSpeed(), 2);
        EXPECT_EQ(game.GetStepMs(), 34);
        EXPECT_TRUE(game.IsClockRunning());
        now += 34;
        game.Update(now);   // one step, and the loop ends
        EXPECT_EQ(game.GetGameTick(), 101);
        game.SetGameSpeed(0);
    }
}

TEST_F(TactClock, AClockRunningWithoutAStepRunsNothing)
{
    // A saved current speed that is no speed, with the clock running: no step length, no loop.
    game.ResumeGame();
    game.SetTickRate(0.0f);
    game.Update(START + 5000);
    EXPECT_EQ(game.GetGameTick(), 0);
    EXPECT_EQ(seam.Count("plans"), 0);
}

TEST_F(TactClock, TheSideTableFillsAtMostTheUnitManagersRecords)
{
    seam.sides.assign(2, {});
    std::vector<std::array<int32_t, 8>> entries = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16},
                                                   {17, 18, 19, 20, 21, 22, 23, 24}};
    game.CopySideTable(entries);
    EXPECT_EQ(seam.sides[0], entries[0]);
    EXPECT_EQ(seam.sides[1], entries[1]);
}

// Before any mission the debug operations act on unit 0 and no fade is asked for; a fade that a
// cutscene of the last mission asked for and no window took is dropped by a new mission's play state
// and by the creation of its managers.
TEST_F(TactClock, ANewMissionStartsWithoutAFadeRequestAndWithDebugUnitZero)
{
    {
        CTactGame fresh;
        EXPECT_EQ(fresh.GetDebugUnitId(), 0);
        EXPECT_EQ(fresh.GetFadeRequest(), 0);
        EXPECT_EQ(fresh.GetMouseActionMode(), 4);
    }
    game.SetFadeRequest(2);
    game.SetDebugUnit(5);
    game.ResetPlayState();
    EXPECT_EQ(game.GetFadeRequest(), 0);
    EXPECT_EQ(game.GetDebugUnitId(), 0);
    game.SetFadeRequest(1);
    game.CreateManagers(START + 100);
    EXPECT_EQ(game.TakeFadeRequest(), 0);
}
