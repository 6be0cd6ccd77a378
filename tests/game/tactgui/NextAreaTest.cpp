// The tactical window at the end of a mission's phase, on a desktop whose window manager records the
// message dialogs it is asked to show: a won phase with a further area moves on without a question,
// and the next-area button with nobody of the squad in the exit area only says so and keeps the
// game paused.

#include "game/configdb/tables/MissionRecords.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CTactGameWnd.h"
#include "libvorrel/core/Timer.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/DesktopWnd.h"
#include "tests/game/tact/TactUnitStandIn.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Layout(const char* window)
{
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::string(file.window) == window)
            return screengen::WindowText(file, true);
    return "";
}

// The dialogs asked for, as "caption|text", answered No.
class DialogRecordingManager : public GUIWndManager
{
public:
    int ShowDialog(int kind, int index, const char16_t* caption, const char16_t* text, void* owner,
                   void* extra) override
    {
        (void)kind, (void)index, (void)owner, (void)extra;
        dialogs.push_back(std::u16string(caption ? caption : u"") + u"|" + (text ? text : u""));
        return 0;
    }
    std::vector<std::u16string> dialogs;
};

// A desktop that is never created, with that manager, recording the commands posted to it.
class DialogDesktop : public MainDesktopWnd
{
public:
    DialogDesktop() : MainDesktopWnd(new DialogRecordingManager, "", nullptr, 0, 0, 1024, 768)
    {
        GetGUIWndManager()->GetTimers().SetEngineTimer(&engine);
    }
    ~DialogDesktop() override { m_manager.reset(); }
    int PostCommand(int code, void* sender) override
    {
        (void)sender;
        posted.push_back(code);
        return 0;
    }
    DialogRecordingManager& Dialogs() { return *static_cast<DialogRecordingManager*>(GetGUIWndManager()); }
    Timer engine;
    std::vector<int> posted;
};

class NextArea : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A mission of two phases, in its first.
        row.name = "Fixture";
        row.phases = 2;
        mission.SetTemplate(&row);
        game.SetMission(&mission);
        game.SetUnitSeam(&units);
        window = std::make_unique<CTactGameWnd>(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(Layout("TactGameWnd").c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window.get());
        window->SetGame(&game);
        window->Show();
        window->Enable();
        ASSERT_TRUE(game.HasNextArea());
    }
    void TearDown() override
    {
        if (window) {
            window->SetGame(nullptr);
            desktop.GetGUIWndManager()->ForgetWindow(window.get());
        }
        window.reset();
        game.SetMission(nullptr);
        game.SetUnitSeam(nullptr);
    }

    DialogDesktop desktop;
    CMissionTemplateRecord row;
    CMission mission;
    tacttest::UnitStandIn units;
    CTactGame game;
    std::unique_ptr<CTactGameWnd> window;
};

TEST_F(NextArea, AWonPhaseWithAFurtherAreaMovesOnWithoutADialog)
{
    game.SetEndOfMission(true);
    window->OnUpdate();
    EXPECT_TRUE(desktop.Dialogs().dialogs.empty());
    EXPECT_EQ(desktop.posted, std::vector<int>{CTactGameWnd::APP_NEXT_AREA});
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(mission.missionPhase, 1);
    EXPECT_TRUE(game.IsNextMissionPhase());
    EXPECT_FALSE(game.IsEndOfMission());
    // The last phase has no further area: nothing moves on again.
    EXPECT_FALSE(game.HasNextArea());
}

TEST_F(NextArea, TheButtonWithTheExitAreaEmptySaysSoAndStaysPaused)
{
    game.StartClock();
    game.SetGameSpeed(2);
    ASSERT_TRUE(game.IsClockRunning());
    CGUIWnd* button = window->Control("ButtonNextArea");
    ASSERT_NE(button, nullptr);
    window->HandleEvent("ButtonNextArea", CTactGameWnd::EV_CLICK, button);
    ASSERT_EQ(desktop.Dialogs().dialogs.size(), 1u);
    const std::u16string& dialog = desktop.Dialogs().dialogs.front();
    EXPECT_EQ(dialog.substr(dialog.find(u'|') + 1), u"ID_BODY_TEXT_EMPTYAREA_NEXTAREA");
    EXPECT_EQ(game.GetGameSpeed(), 0);
    EXPECT_FALSE(game.IsClockRunning());
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_FALSE(window->IsHidden());
    EXPECT_EQ(mission.missionPhase, 0) << "the squad stays in the area";
    EXPECT_FALSE(game.IsNextMissionPhase());
}

}   // namespace
