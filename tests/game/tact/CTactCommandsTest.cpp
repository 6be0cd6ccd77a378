// The command dispatcher without a scene: the key-map names, selection keys, building levels,
// speeds, the drag threshold and the release of the camera commands.

#include "game/tact/scene/CCameraMng.h"
#include "game/tact/core/CTactCommandDispatcher.h"
#include "game/tact/core/CTactGame.h"
#include "game/shell/screens/ShellScreens.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactTestSupport.h"
#include "tests/game/tact/TactUnitStandIn.h"

#include <gtest/gtest.h>

namespace {

struct TactCommands : testing::Test
{
    void SetUp() override
    {
        game.SetManagerSeam(&seam);
        game.SetUnitSeam(&units);
        for (int slot = 0; slot < 3; ++slot) {
            tacttest::UnitStandIn::Unit soldier;
            soldier.id = 10 + slot;
            soldier.slot = slot;
            soldier.position = Vector3(100.0f * float(slot), 0, 0);
            units.Add(soldier);
        }
    }

    strattest::TestServices services;
    tacttest::RecordingSeam seam;
    tacttest::UnitStandIn units;
    CTactGame game;
};

TEST(TactCommandNames, EveryNamedIdMapsBackAndTheUnitKeysAreExpanded)
{
    EXPECT_EQ(TactCommandIdByName("ID_TACTICAL_GO_GAME"), 30);
    EXPECT_EQ(TactCommandIdByName("ID_STRAFE_CAMERA_LEFT"), 2);
    EXPECT_EQ(TactCommandIdByName("ID_TACTICAL_SELECT_UNIT_1"), 46);
    EXPECT_EQ(TactCommandIdByName("ID_TACTICAL_MOVE_TO_PREV_ALIEN_7"), 80);
    EXPECT_EQ(TactCommandIdByName("ID_TACTICAL_OPEN_EQUIPMENT"), 81);
    EXPECT_EQ(TactCommandIdByName("ID_VIEW_MODE_NIGHT"), 138);
    EXPECT_EQ(TactCommandIdByName("ID_TACTICAL_SELECT_UNIT_"), -1);
    EXPECT_EQ(TactCommandIdByName("ID_NO_SUCH_COMMAND"), -1);
    EXPECT_EQ(TactCommandIdByName(nullptr), -1);
    for (int id = 0; id < 143; ++id)
        if (const char* name = TactCommandName(id))
            EXPECT_EQ(TactCommandIdByName(name), id) << name;
    EXPECT_EQ(TactCommandName(89), nullptr);
    EXPECT_EQ(TactCommandName(-1), nullptr);
    EXPECT_EQ(TactCommandName(143), nullptr);
}

TEST_F(TactCommands, ASoldiersKeyTwiceSelectsThenFocuses)
{
    game.ExecuteCommand(47, 0, 0, 0, 0);   // "ID_TACTICAL_SELECT_UNIT_2"
    ASSERT_EQ(units.selected, std::vector<int>{1});
    EXPECT_EQ(units.calls, (std::vector<std::string>{"select 1", "exclaim 1 1"}));
    units.calls.clear();
    // The second press selects him again and moves the camera to him (without a camera manager
    // the selection alone).
    game.ExecuteCommand(47, 0, 0, 0, 0);
    EXPECT_EQ(units.calls, (std::vector<std::string>{"select 1", "exclaim 1 1"}));
    // With another soldier selected too the key selects him alone.
    game.ExecuteCommand(53, 0, 0, 0, 0);   // plus-minus soldier 1
    EXPECT_EQ(units.selected, (std::vector<int>{1, 0}));
    game.ExecuteCommand(47, 0, 0, 0, 0);
    EXPECT_EQ(units.selected, std::vector<int>{1});
}

TEST_F(TactCommands, SelectAllReplacesWithTheFirstSlotAndAddsTheRest)
{
    units.selected = {2};
    game.ExecuteCommand(39, 0, 0, 0, 0);
    EXPECT_EQ(units.selected, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(units.calls.front(), "select 0");
    EXPECT_EQ(units.calls[2], "select 1 +");
}

TEST_F(TactCommands, LevelKeysStayWithinTheLevelsThereAre)
{
    units.levels = 3;
    units.level = 1;
    game.ExecuteCommand(38, 0, 0, 0, 0);   // "ID_TACTICAL_SET_LEVEL_3" on three levels
    EXPECT_EQ(units.level, 1);
    EXPECT_TRUE(units.calls.empty());
    game.ExecuteCommand(37, 0, 0, 0, 0);
    EXPECT_EQ(units.level, 2);
    game.ExecuteCommand(34, 0, 0, 0, 0);   // up: already the top level
    EXPECT_EQ(units.level, 2);
    game.ExecuteCommand(33, 0, 0, 0, 0);
    game.ExecuteCommand(33, 0, 0, 0, 0);
    game.ExecuteCommand(33, 0, 0, 0, 0);   // down below 0: nothing
    EXPECT_EQ(units.level, 0);
    game.ExecuteCommand(35, 0, 0, 0, 0);
    EXPECT_EQ(units.level, 0);
}

TEST_F(TactCommands, ADragOfTenPixelsLeavesTheSelectionAndElevenStartsTheRectangle)
{
    units.selected = {2};
    const CTactCommandDispatcher& pointer = game.GetDispatcher();
    game.ExecuteCommand(88, 100, 100, 800, 600);
    EXPECT_TRUE(pointer.dragPressed);
    EXPECT_EQ(pointer.dragStart.y, 500);   // counted from the bottom
    game.ExecutePointerCommand(89, 106, 108, 800, 600);   // 10 pixels away
    EXPECT_FALSE(pointer.dragActive);
    game.ExecuteCommandRelease(88, 106, 108, 800, 600);
    EXPECT_FALSE(pointer.dragPressed);
    EXPECT_EQ(units.selected, std::vector<int>{2});
    EXPECT_TRUE(units.calls.empty());

    // The window draws the rectangle the game reports, in pixels from the top, only once the drag
    // has gone past its threshold.
    int rect[4] = {-1, -1, -1, -1};
    auto reported = [&] { return game.GetSelectionRect(rect[0], rect[1], rect[2], rect[3]); };
    game.ExecuteCommand(88, 100, 100, 800, 600);
    EXPECT_FALSE(reported());
    game.ExecutePointerCommand(89, 111, 100, 800, 600);   // 11 pixels
    EXPECT_TRUE(pointer.dragActive);
    EXPECT_EQ(pointer.dragCurrent.x, 111);
    ASSERT_TRUE(reported());
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{100, 100, 111, 100}));
    game.ExecutePointerCommand(89, 300, 50, 800, 600);
    EXPECT_EQ(pointer.dragCurrent.y, 550);
    ASSERT_TRUE(reported());
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{100, 100, 300, 50}));
    float loop[12];
    ASSERT_TRUE(CTactGameScreen::SelectionLoop(&game, 600, loop));
    EXPECT_EQ(std::vector<float>(loop, loop + 6), (std::vector<float>{100, 500, 0, 300, 500, 0}));
    game.ExecuteCommandRelease(88, 300, 50, 800, 600);
    EXPECT_FALSE(pointer.dragActive);
    EXPECT_FALSE(pointer.dragPressed);
    EXPECT_FALSE(reported());

    // A zero window size changes nothing.
    game.ExecuteCommand(88, 100, 100, 0, 600);
    EXPECT_FALSE(pointer.dragPressed);
}

TEST_F(TactCommands, SpeedKeysInAPauseResumeAtThatSpeed)
{
    game.ResetClock(1000);
    game.StartClock();
    ASSERT_FALSE(game.IsClockRunning());
    game.ExecuteCommand(124, 0, 0, 0, 0);   // fast
    EXPECT_TRUE(game.IsClockRunning());
    EXPECT_EQ(game.GetGameSpeed(), 3);
    game.ExecuteCommand(32, 0, 0, 0, 0);    // go/pause: pauses with the end check
    EXPECT_FALSE(game.IsClockRunning());
    EXPECT_EQ(seam.Count("check end 0"), 1);
    game.ExecuteCommand(122, 0, 0, 0, 0);   // slow
    EXPECT_TRUE(game.IsClockRunning());
    EXPECT_EQ(game.GetGameSpeed(), 1);
    game.ExecuteCommand(31, 0, 0, 0, 0);
    EXPECT_FALSE(game.IsClockRunning());
    game.ExecuteCommand(30, 0, 0, 0, 0);    // "ID_TACTICAL_GO_GAME"
    EXPECT_TRUE(game.IsClockRunning());
    EXPECT_EQ(game.GetGameSpeed(), 1);
}

TEST_F(TactCommands, PanelCommandsOutsideTheSevenSlotsDoNothing)
{
    game.ExecuteUnitCommand(82, 7, 0);
    game.ExecuteUnitCommand(82, -1, 0);
    game.ExecuteUnitCommand(103, 9, 1);
    EXPECT_TRUE(units.calls.empty());
    EXPECT_FALSE(game.IsOpenEquipmentRequested());
    game.ExecuteUnitCommand(82, 1, 0);
    EXPECT_EQ(units.calls.front(), "save group 0");
    EXPECT_TRUE(game.IsOpenEquipmentRequested());
    game.ExecuteUnitCommand(102, 0, 42);
    EXPECT_EQ(game.GetModifierWord(), 42);
}

TEST_F(TactCommands, MouseModesAndTheResetOfPlay)
{
    game.ExecuteCommand(108, 0, 0, 0, 0);
    EXPECT_EQ(game.GetMouseActionMode(), 1);
    game.ExecuteCommand(107, 0, 0, 0, 0);   // no close attack to queue: attack mode
    EXPECT_EQ(game.GetMouseActionMode(), 0);
    game.ExecuteCommand(12, 0, 0, 0, 0);
    EXPECT_TRUE(game.GetDispatcher().freeRotateHeld);
    game.ResetPlayState();
    EXPECT_EQ(game.GetMouseActionMode(), 4);
    EXPECT_EQ(game.GetCursorKind(), 1);
    EXPECT_FALSE(game.GetDispatcher().freeRotateHeld);
}

// The default action (Esc, or the right button beside the mouse action) leaves every mouse mode
// but the console's unit creation, which its own click or end_add_units ends.
TEST_F(TactCommands, TheDefaultActionLeavesEveryModeButUnitCreation)
{
    for (const auto& [mode, after] : {std::pair{0, 4}, {1, 4}, {2, 4}, {3, 3}, {5, 4}}) {
        game.SetMouseActionMode(mode);
        game.ExecuteCommand(110, 0, 0, 0, 0);
        EXPECT_EQ(game.GetMouseActionMode(), after) << mode;
    }
}

TEST_F(TactCommands, StopCameraCommandsLeavesSlowModeAndALateReleaseIsHarmless)
{
    // A camera manager without scenes: the commands reach no camera, but must not fail.
    game.SetManager(TMS_CAMERA, new CCameraMng(&game));
    game.ExecuteCommand(12, 0, 0, 0, 0);
    game.ExecuteCommand(13, 0, 0, 0, 0);
    game.StopCameraCommands();
    EXPECT_FALSE(game.GetDispatcher().freeRotateHeld);
    game.ExecuteCommandRelease(2, 0, 0, 0, 0);
    game.ExecuteCommandRelease(12, 0, 0, 0, 0);
    EXPECT_FALSE(game.GetDispatcher().freeRotateHeld);
}

TEST_F(TactCommands, EquipmentIsNotOpenedForALockedSoldier)
{
    struct Locking : tacttest::UnitStandIn
    {
        bool IsEquipmentLocked(int id) const override { return id == 11; }
    } locking;
    locking.units = units.units;
    game.SetUnitSeam(&locking);
    locking.selected = {1};
    game.ExecuteCommand(81, 0, 0, 0, 0);
    EXPECT_FALSE(game.IsOpenEquipmentRequested());
    locking.selected = {0, 1};
    game.ExecuteCommand(81, 0, 0, 0, 0);
    EXPECT_TRUE(game.IsOpenEquipmentRequested());
}

}   // namespace
