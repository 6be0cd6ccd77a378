// The quick save and quick load of a mission in the running game application on the shipped packs
// under the display: the tactical window's quick save key writes the quick save, its quick load
// button ends the mission and brings the saved one back. The loaded mission is played as the saved
// one was: its soldiers stand in the scene as their animated bodies, the soldier panels show their
// names and health, its clock runs at the speed it was saved at, and a soldier ordered to walk walks
// there. The frames before the save and after
// the load are kept as build/test/pictures/quick-loaded-mission-*.png for a person to look at.

#include "game/map/platforms/CPlatformMng.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/gui/controls/CGUIStackedBar.h"
#include "platform/PlatKeys.h"
#include "tests/game/shell/ProfileTestSupport.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class QuickLoadedMission : public tacttest::RunningMissionFixture
{
protected:
    // A profile to save into, made in the profiles window, then the tutorial up to its running
    // mission with its tutorial box closed.
    void StartTutorialMission()
    {
        EnterTutorialWithProfile(u"Quick");
        if (HasFatalFailure())
            return;
        if (CGUIWnd* tutorial = shell.game->GetTutorialWnd())
            tutorial->Hide();
        Frames(5);
    }

    CTactGameWnd* Window() const { return dynamic_cast<CTactGameWnd*>(shell.game->GetTactGameWnd()); }

    // What the player sees of each soldier on the map: his body in the scene, his panel shown with
    // his name and a health bar that is filled.
    void ExpectSoldiersShown(const char* when)
    {
        SCOPED_TRACE(when);
        CUnitMng* units = MissionUnits();
        ASSERT_NE(units, nullptr);
        CTactGameWnd* window = Window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetGame(), CTactGame::GetCurrent());
        int shown = 0;
        for (int slot = 0; slot < CUnitMng::SLOTS && slot < CTactGameWnd::SOLDIER_SLOTS; ++slot) {
            CTactUnit* soldier = units->GetSlotUnit(slot);
            if (!soldier || !units->IsSlotUnitPlaced(slot))
                continue;
            SCOPED_TRACE(slot);
            ++shown;
            EXPECT_TRUE(soldier->HasBody()) << "no animated body in the scene";
            const CTactGameWnd::SoldierSlot& panel = window->GetSoldierSlot(slot);
            ASSERT_NE(panel.panel, nullptr);
            EXPECT_FALSE(panel.panel->IsHidden());
            ASSERT_NE(panel.name, nullptr);
            EXPECT_FALSE(soldier->GetName().empty());
            EXPECT_EQ(std::u16string(panel.name->GetCaption().GetText().c_str()), soldier->GetName());
            ASSERT_NE(panel.healthBar, nullptr);
            float filled = 0.0f;
            for (int k = 0; k < panel.healthBar->GetSegmentCount(); ++k)
                filled += panel.healthBar->GetSegment(k).share;
            EXPECT_GT(filled, 0.0f) << "an empty health bar";
        }
        EXPECT_GT(shown, 0);
    }
};

TEST_F(QuickLoadedMission, TheQuickLoadedMissionShowsItsSoldiersAndPlaysOn)
{
    ASSERT_NO_FATAL_FAILURE(StartTutorialMission());
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectSoldiersShown("before the save"));
    Picture("quick-loaded-mission-saved", "quick-loaded-mission.tga");

    // Saved while the clock runs at normal speed.
    game->ResumeGame();
    Frames(3);
    ASSERT_TRUE(game->IsClockRunning());
    const int speed = game->GetGameSpeed();
    CTactGameWnd* window = Window();
    ASSERT_NE(window, nullptr);
    window->OnInput(plat::VK_F1 + 4, 0, true);
    window->OnInput(plat::VK_F1 + 4, 0, false);
    CSaveManager* saves = shell.game->GetSaveManager();
    ASSERT_NE(saves, nullptr);
    ASSERT_TRUE(saves->QuickSaveExists());

    // The window's quick load button ends the mission and loads the saved one.
    CGUIWnd* button = window->Control("ButtonQuickLoad");
    ASSERT_NE(button, nullptr);
    window->HandleEvent("ButtonQuickLoad", CTactGameWnd::EV_CLICK, button);
    for (int frame = 0; frame < 60 && CTactGame::GetCurrent() == game; ++frame)
        shell.Frame();
    ASSERT_NO_FATAL_FAILURE(AwaitTacticalGame());
    ASSERT_FALSE(shell.game->HasLoadFailed());
    CTactGame* loaded = CTactGame::GetCurrent();
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(window->IsHidden());
    Frames(5);
    ASSERT_NO_FATAL_FAILURE(ExpectSoldiersShown("after the load"));
    Picture("quick-loaded-mission-loaded", "quick-loaded-mission.tga");

    // The loaded mission's clock runs at the saved speed, as it ran when saved, and a soldier
    // ordered to walk walks.
    EXPECT_EQ(loaded->GetGameSpeed(), speed);
    EXPECT_TRUE(loaded->IsClockRunning());
    CUnitMng* units = MissionUnits();
    ASSERT_NE(units, nullptr);
    auto* platforms = dynamic_cast<CPlatformMng*>(loaded->GetManager(TMS_PLATFORM));
    ASSERT_NE(platforms, nullptr);
    CTactUnit* soldier = units->GetSlotUnit(FirstPlacedSlot(*units));
    ASSERT_NE(soldier, nullptr);
    loaded->GetObjectives().missionObjective = MISSION_OBJECTIVE_REACH;
    SFieldId target = soldier->GetLastPlannedField();
    for (int step = 0; step < 4; ++step)
        for (int d = 0; d < 8; d += 2)
            if (SFieldId next; platforms->GetNeighbourField(target, d, next) && soldier->CanStandAt(next, true)) {
                target = next;
                break;
            }
    ASSERT_NE(target, soldier->GetLastPlannedField()) << "nowhere to walk";
    Vector3 goal;
    ASSERT_TRUE(platforms->GetFieldPosition(target, goal));
    const int tick = loaded->GetGameTick();
    units->GetSelection().SetSingle(soldier->GetId());
    units->GetSelection().GroupMoveToField(target, 2);
    ASSERT_EQ(soldier->GetLastPlannedField(), target) << "the walk was not planned";
    const Vector3 start = soldier->GetWorldPosition();
    // Whole frames of the application: its clock advances with the time they take.
    for (int frame = 0; frame < 600; ++frame) {
        shell.App().Idle();
        const Vector3 now = soldier->GetWorldPosition();
        if (std::hypot(now.x - goal.x, now.y - goal.y) < 40.0f)
            break;
    }
    EXPECT_GT(loaded->GetGameTick(), tick);
    const Vector3 end = soldier->GetWorldPosition();
    EXPECT_NEAR(end.x, goal.x, 40.0f);
    EXPECT_NEAR(end.y, goal.y, 40.0f);
    EXPECT_GT(std::hypot(end.x - start.x, end.y - start.y), 50.0f);
}

}   // namespace
