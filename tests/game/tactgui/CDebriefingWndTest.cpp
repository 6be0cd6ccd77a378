// The debriefing window on a desktop that is never created, read from its shipped layout and filled
// from a mission object whose statistics follow a small squad of our own: the result, the statistics
// labels, the items brought back (only known, usable items with a count), and the keys that leave it
// or move through the rows.

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/items/ItemTables.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/story/Objectives.h"
#include "game/tact/story/TactStats.h"
#include "game/tactgui/CDebriefingWnd.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/GUIManagerHooks.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/support/ScratchFolder.h"
#include "libvorrel/core/LogOutput.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/NullLogSink.h"
#include "olk/CVirtualFileSystem.h"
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

std::u16string TextOf(const CGUIWnd* control)
{
    return control ? std::u16string(control->GetCaption().GetText().c_str()) : u"(missing)";
}

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class RecordingDesktop : public ControlTestDesktop
{
public:
    int PostCommand(int code, void* sender) override
    {
        (void)sender;
        posted.push_back(code);
        return 0;
    }
    std::vector<int> posted;
};

// Two soldiers (ids 0 and 1, fit) and an enemy (5); ammunition comes in packs of 10.
class SquadWorld : public CTactStatsWorld
{
public:
    std::vector<int> GetUnits() const override { return {0, 1, 5}; }
    bool UnitExists(int unitId) const override { return unitId == 0 || unitId == 1 || unitId == 5; }
    bool IsDead(int unitId) const override { return unitId == 5; }
    int GetHealthState(int unitId) const override { return unitId == 5 ? 3 : 1; }
    bool IsPlaced(int unitId) const override { return unitId != 5; }
    bool IsPlayerSquadMember(int unitId) const override { return unitId == 0 || unitId == 1; }
    bool IsPlayerControlled(int unitId) const override { return IsPlayerSquadMember(unitId); }
    bool IsHostileToPlayer(int unitId) const override { return unitId == 5; }
    bool AreHostile(int a, int b) const override { return (a == 5) != (b == 5); }
    olk::CAString GetName(int unitId) const override { return unitId == 0 ? "Ada" : unitId == 1 ? "Bo" : "Grub"; }
    int GetHitPoints(int unitId) const override { return unitId == 1 ? 40 : 100; }
    int GetMaxHitPoints(int) const override { return 100; }
    int GetDamage(int unitId) const override { return unitId == 1 ? 60 : 0; }
    int GetHealingHours(int unitId) const override { return unitId == 1 ? 30 : 0; }
    int GetPackSize(const char* itemTemplate) const override { return std::string(itemTemplate) == "Clip" ? 10 : 0; }
};

class Debriefing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ownsConfig = !g_GameConfigDB;
        if (ownsConfig)
            CGameConfigDB::Create();
        ASSERT_NE(g_GameConfigDB, nullptr);
        savedEquipment = g_GameConfigDB->equipmentTable.Records();
        Record("Rifle", true);
        Record("Clip", true);
        Record("Alien corpse", false);
        window = std::make_unique<CDebriefingWnd>(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(Layout("DebriefingWnd").c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window.get());
        stats().SetWorld(&world);
        game.GetObjectives().mission = &mission;
        window->SetGame(&game);
    }
    void TearDown() override
    {
        desktop.GetGUIWndManager()->ForgetWindow(window.get());
        window.reset();
        game.GetObjectives().mission = nullptr;
        if (g_GameConfigDB)
            g_GameConfigDB->equipmentTable.Records() = savedEquipment;
        if (ownsConfig)
            CGameConfigDB::Destroy();
    }
    static void Record(const char* name, bool usable)
    {
        Equipment row;
        row.name = name;
        row.usable = usable;
        const std::u16string text = u"the " + Wide(name);
        row.nameText.SetText(olk::CWString(text.c_str()));
        g_GameConfigDB->equipmentTable.Records().push_back(row);
    }
    TactStats& stats() { return game.GetObjectives().tactStats; }
    void Brought(const char* name, int count)
    {
        SItemTemplateAndCount entry;
        entry.itemTemplate = name;
        entry.count = count;
        stats().newEquip.push_back(entry);
    }
    // The rows' amount and name texts.
    std::vector<std::u16string> Rows() const
    {
        std::vector<std::u16string> rows;
        CGUIListBox* list = window->GetItemList();
        for (int i = 0; list && i < list->GetItemCount(); ++i) {
            CGUIControl* row = list->GetItem(i);
            rows.push_back(TextOf(CGUIWnd::AsWnd(row->FindChild("LabelAmount"))) + u" " +
                           TextOf(CGUIWnd::AsWnd(row->FindChild("LabelItem"))));
        }
        return rows;
    }

    bool ownsConfig = false;
    std::vector<Equipment> savedEquipment;
    RecordingDesktop desktop;
    SquadWorld world;
    CMission mission;
    CTactGame game;
    std::unique_ptr<CDebriefingWnd> window;
};

TEST_F(Debriefing, ReadsItsLayoutHiddenWithItsButton)
{
    EXPECT_STREQ(window->GetClassName(), "CDebriefingWnd");
    EXPECT_TRUE(window->IsDerivedFrom("CGUIWnd"));
    EXPECT_TRUE(window->IsDerivedFrom("CGUIDrawable"));
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(window->GetBindingCount(), 1);
    EXPECT_NE(window->GetItemList(), nullptr);
}

// The caption tells the result (the key itself on a desktop without translations); every statistics
// label shows the text the statistics give for it; the captured enemies' line is hidden.
TEST_F(Debriefing, ShowsTheResultAndEachStatisticsText)
{
    stats().RegisterShot(0, 5, false);
    stats().RegisterShot(0, 5, true);
    stats().RegisterShot(1, 5, false);
    stats().RegisterIncapacitation(0, 5);
    for (bool victory : {true, false}) {
        SCOPED_TRACE(victory);
        mission.playerVictory = victory;
        stats().Evaluate(victory);
        window->Show();
        window->Fill();
        EXPECT_EQ(TextOf(window->Control("LabelCaption")), victory ? u"ID_MISSION_WIN" : u"ID_MISSION_LOSE");
        const std::pair<const char*, olk::CAString> labels[] = {
            {"LabelEnemiesKilledAmount", stats().GetEnemiesOutText()},
            {"LabelCasualtiesAmount", stats().GetLossesText()},
            {"LabelTotalExperienceAmount", stats().GetExperienceText()},
            {"LabelTotalShotsAmount", stats().GetShotsText()},
            {"LabelHitRatioAmount", stats().GetShotPercentageText()},
            {"LabelBestSoldier", stats().GetBestShotText()},
            {"LabelTotalInjuries", stats().GetInjuriesText()},
            {"LabelMostInjured", stats().GetMostWoundedText()},
            {"LabelTotalSickbay", stats().GetHealingText()},
        };
        for (const auto& [name, text] : labels)
            EXPECT_EQ(TextOf(window->Control(name)), Wide(text.c_str())) << name;
        if (victory)
            EXPECT_EQ(TextOf(window->Control("LabelHitRatioAmount")), u"66%");
        EXPECT_TRUE(window->Control("PanelEnemiesCaptured")->IsHidden());
    }
}

// Only entries naming a usable item of the configuration with a count above 0 are listed, in
// their order; ammunition counts in packs. An unknown name, a count of 0 or -3, and a count at the
// top of the range are all handled; a second filling starts the list anew.
TEST_F(Debriefing, ListsTheItemsBroughtBackThatQualify)
{
    Brought("Rifle", 2);
    Brought("Nonsense", 4);
    Brought("Clip", 25);
    Brought("Rifle", 0);
    Brought("Alien corpse", 1);
    Brought("Clip", -3);
    Brought("Clip", 2147483647);
    window->Fill();
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"2 the Rifle", u"3 the Clip", u"214748365 the Clip"}));
    window->Fill();
    EXPECT_EQ(Rows().size(), 3u);
}

// A finished mission as a save holds it: the mission record with its result and the statistics with
// the shots, the fallen enemy and the items brought back, among them an unknown name and a count of
// -3. Read back into a fresh mission object as a save is read and weighed by the saved result as the
// mission's end does, the debriefing shows the result, the same statistics texts and only the valid
// items.
TEST_F(Debriefing, ShowsTheResultStatisticsAndItemsOfASavedMission)
{
    ScratchFolder folder;
    olk::CVirtualFileSystem files;
    stats().RegisterShot(0, 5, true);
    stats().RegisterShot(0, 5, false);
    stats().RegisterShot(1, 5, true);
    stats().RegisterIncapacitation(1, 5);
    Brought("Rifle", 2);
    Brought("Pebble", 4);
    Brought("Clip", -3);
    Brought("Clip", 20);
    mission.playerVictory = true;
    stats().Evaluate(true);
    ASSERT_EQ(SaveRecordFile(&files, olk::CAString("stats.txt"), stats(), lsmState), MDS_OK);
    ASSERT_EQ(SaveRecordFile(&files, olk::CAString("mission.txt"), mission, lsmState), MDS_OK);

    CMission savedMission;
    CTactGame saved;
    saved.GetObjectives().tactStats.SetWorld(&world);
    ASSERT_EQ(LoadRecordFile(&files, olk::CAString("stats.txt"), saved.GetObjectives().tactStats, lsmState), MDS_OK);
    ASSERT_EQ(LoadRecordFile(&files, olk::CAString("mission.txt"), savedMission, lsmState), MDS_OK);
    saved.GetObjectives().mission = &savedMission;
    // The end of the mission weighs the statistics by its result before the debriefing is shown.
    saved.GetObjectives().tactStats.Evaluate(savedMission.playerVictory);
    window->SetGame(&saved);
    window->Show();
    window->Fill();
    EXPECT_EQ(TextOf(window->Control("LabelCaption")), u"ID_MISSION_WIN");
    const std::pair<const char*, olk::CAString> labels[] = {
        {"LabelEnemiesKilledAmount", stats().GetEnemiesOutText()},
        {"LabelTotalShotsAmount", stats().GetShotsText()},
        {"LabelHitRatioAmount", stats().GetShotPercentageText()},
        {"LabelBestSoldier", stats().GetBestShotText()},
        {"LabelTotalExperienceAmount", stats().GetExperienceText()},
    };
    for (const auto& [name, text] : labels)
        EXPECT_EQ(TextOf(window->Control(name)), Wide(text.c_str())) << name;
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"2 the Rifle", u"2 the Clip"}));
    saved.GetObjectives().mission = nullptr;
    window->SetGame(&game);
}

// A crafted statistics list of 5,000 entries, most of them unusable: only the valid rows appear,
// and the log has one line for each entry left out.
TEST_F(Debriefing, AHugeListOfBadEntriesLeavesOnlyTheValidRows)
{
    for (int i = 0; i < 5000; ++i)
        Brought(i % 3 == 0 ? "Rifle" : "Unknown", i % 2 == 0 ? 1 : -3);
    class Counting : public NullLogSink
    {
    public:
        int Record(int, uint32_t, const char* format, va_list) override
        {
            lines += std::string(format).rfind("debriefing: item entry ", 0) == 0 ? 1 : 0;
            return 0;
        }
        int lines = 0;
    };
    Counting log;
    NullLogSink* previous = GetLogOutput();
    SetLogOutput(&log);
    window->Fill();
    SetLogOutput(previous);
    // Rifles at i = 0, 6, 12 ... (multiples of 3 that are even).
    const size_t valid = size_t((4998 / 6) + 1);
    EXPECT_EQ(Rows().size(), valid);
    EXPECT_EQ(size_t(log.lines), 5000 - valid);
}

// Enter, Space and ButtonDone leave with 74; the arrows move to the nearest shown row and never
// past the list's ends; other keys are passed on.
TEST_F(Debriefing, KeysLeaveOrMoveThroughTheRows)
{
    for (const char* name : {"Rifle", "Clip", "Rifle", "Clip"})
        Brought(name, 1);
    window->Fill();
    CGUIListBox* list = window->GetItemList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 4);
    list->GetItem(1)->Hide();
    // Up with no current row does nothing.
    EXPECT_EQ(window->OnKeyDown(CDebriefingWnd::KEY_UP, 1, 0), 0);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    struct Step
    {
        int key;
        int expected;
    };
    const Step steps[] = {{CDebriefingWnd::KEY_DOWN, 0}, {CDebriefingWnd::KEY_DOWN, 2}, {CDebriefingWnd::KEY_DOWN, 3},
                          {CDebriefingWnd::KEY_DOWN, 3}, {CDebriefingWnd::KEY_UP, 2},   {CDebriefingWnd::KEY_UP, 0},
                          {CDebriefingWnd::KEY_UP, 0}};
    for (const Step& step : steps) {
        EXPECT_EQ(window->OnKeyDown(step.key, 1, 0), 0);
        EXPECT_EQ(list->GetSelectedIndex(), step.expected);
    }
    EXPECT_EQ(window->OnKeyDown('A', 1, 0), 1);
    EXPECT_TRUE(desktop.posted.empty());

    for (int key : {CDebriefingWnd::KEY_ENTER, CDebriefingWnd::KEY_SPACE}) {
        window->Show();
        EXPECT_EQ(window->OnKeyDown(key, 1, 0), 0);
        EXPECT_TRUE(window->IsHidden());
    }
    window->Show();
    window->HandleEvent("ButtonDone", CDebriefingWnd::EV_CLICK, window->Control("ButtonDone"));
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(desktop.posted, (std::vector<int>{74, 74, 74}));
}

// The application console as the manager knows it: a window of its own that stays in front.
class ConsoleOf : public IGUIConsole
{
public:
    explicit ConsoleOf(CGUIWnd* window) : m_window(window) {}
    CGUIWnd* GetConsoleWindow() override { return m_window; }
    void Print(const olk::CWString&, bool) override {}
    olk::CWString GetLastLine() override { return olk::CWString(); }

private:
    CGUIWnd* m_window;
};

// A console left open when the mission ended closes as the results show, and the results take the
// keys; a closed console stays closed; without a console the window shows as before.
TEST_F(Debriefing, ShowingTheResultsClosesAConsoleLeftOpen)
{
    GUIWndManager* manager = desktop.GetGUIWndManager();
    auto consoleWindow = std::make_unique<CGUIWnd>(&desktop);
    ASSERT_EQ(consoleWindow->LoadDefinitionFromString("WINDOW \"Console\" PROPERTIES POSX 0 POSY 0 WIDTH 100 "
                                                      "HEIGHT 100 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"Console\""),
              0);
    consoleWindow->SetStaysInFront(true);
    manager->OpenWindow(consoleWindow.get());
    ConsoleOf console(consoleWindow.get());
    for (bool consoleOpen : {true, false}) {
        SCOPED_TRACE(consoleOpen);
        manager->SetConsole(&console);
        window->Hide();
        consoleWindow->Hide();
        if (consoleOpen)
            manager->ToggleConsole();
        ASSERT_EQ(consoleWindow->IsHidden(), !consoleOpen);
        window->Show();
        EXPECT_FALSE(window->IsHidden());
        EXPECT_TRUE(consoleWindow->IsHidden());
        EXPECT_EQ(manager->GetActiveWindow(), window.get());
    }
    manager->SetConsole(nullptr);
    window->Hide();
    consoleWindow->Show();
    window->Show();
    EXPECT_FALSE(window->IsHidden());
    EXPECT_FALSE(consoleWindow->IsHidden()) << "a window that is no console is left alone";
    manager->ForgetWindow(consoleWindow.get());
}

// A definition lacking every control but the window: filling and keys do nothing and break nothing.
TEST(DebriefingDefinition, ADefinitionWithoutControlsIsTolerated)
{
    RecordingDesktop desktop;
    CMission mission;
    CTactGame game;
    game.GetObjectives().mission = &mission;
    SItemTemplateAndCount entry;
    entry.itemTemplate = "Rifle";
    entry.count = 1;
    game.GetObjectives().tactStats.newEquip.push_back(entry);
    {
        CDebriefingWnd window(&desktop);
        ASSERT_EQ(window.LoadDefinitionFromString("WINDOW \"DebriefingWnd\" PROPERTIES POSX 0 POSY 0 WIDTH 100 "
                                                  "HEIGHT 100 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"DebriefingWnd\""),
                  0);
        window.SetGame(&game);
        window.Fill();
        for (int key : {CDebriefingWnd::KEY_UP, CDebriefingWnd::KEY_DOWN})
            EXPECT_EQ(window.OnKeyDown(key, 1, 0), 0);
        EXPECT_EQ(window.GetItemList(), nullptr);
    }
    game.GetObjectives().mission = nullptr;
}

}   // namespace
