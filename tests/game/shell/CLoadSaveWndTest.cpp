/*
 * Runs the load and save window inside a started shell, from its text definition to the commands
 * it posts. The first helpers assemble that definition, LoadSaveFixture puts it into a patch and
 * opens the window in a given mode, and ProfileFixture adds a profile and a game root so that
 * saves can be written. Tests act through key codes, button events and list selection, then look
 * at the window, the save manager and the dispatched command. Button states are brought up to date
 * by OnUpdate, so a test calls it between a change and the check or key that depends on it.
 */
#include "game/shell/screens/CLoadSaveWnd.h"

#include "game/shell/app/CGameRoot.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/shell/dialogs/CZUNDialogWnd.h"
#include "game/shell/dialogs/GameDateText.h"
#include "game/shell/app/GameLayerSeams.h"
#include "game/strat/core/CGameTime.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "tests/game/shell/DialogTestSupport.h"
#include "tests/game/shell/ShellWindowSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

using shellwin::WindowFixture;

namespace {

// Builds a component that has children. Their text is pasted in unchanged, so it has to be
// complete blocks ending in a line break, and the name is repeated at the end to close the block.
std::string Group(const char* keyword, const char* name, int x, int y, int w, int h, const std::string& children)
{
    return std::string("    ") + keyword + " \"" + name + "\"\n      PROPERTIES POSX " + std::to_string(x) + " POSY " +
           std::to_string(y) + " WIDTH " + std::to_string(w) + " HEIGHT " + std::to_string(h) +
           " END_OF_PROPERTIES\n      CONTROLS\n" + children + "      END_OF_CONTROLS\n    END_OF_GUI_COMPONENT \"" +
           name + "\"\n";
}

// A leaf of fixed size: unlike Group it writes no CONTROLS section.
std::string Check(const char* name, int x, int y)
{
    return std::string("        CHECKBOX \"") + name + "\" PROPERTIES POSX " + std::to_string(x) + " POSY " +
           std::to_string(y) + " WIDTH 16 HEIGHT 16 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"" + name + "\"\n";
}

// The scroll panel and the bar share the list's width, 384 + 16 = 400. Inside the panel stands one
// "ControlItem", the pattern for a row; the tests later look up its labels "Name", "ST", "SysTime"
// and "GameTime" in the rows of the list, so these names must stay.
std::string List(const char* name)
{
    const std::string item =
        dialogtest::Label("ControlItem", 0, 0, 380, 18,
                          dialogtest::Label("Name", 0, 0, 150, 18) + dialogtest::Label("ST", 150, 0, 20, 18) +
                              dialogtest::Label("SysTime", 170, 0, 100, 18) +
                              dialogtest::Label("GameTime", 270, 0, 100, 18));
    return std::string("    LISTBOX \"") + name +
           "\"\n      PROPERTIES POSX 0 POSY 0 WIDTH 400 HEIGHT 200 VERTICAL END_OF_PROPERTIES\n"
           "      CONTROLS\n        SCROLLPANEL \"Panel\"\n"
           "          PROPERTIES POSX 0 POSY 0 WIDTH 384 HEIGHT 200 END_OF_PROPERTIES\n          CONTROLS\n" +
           item + "          END_OF_CONTROLS\n        END_OF_GUI_COMPONENT \"Panel\"\n"
                  "        SCROLLBAR \"Bar\" PROPERTIES POSX 384 POSY 0 WIDTH 16 HEIGHT 200 UP_DOWN_ORIENTATION "
                  "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"Bar\"\n"
                  "      END_OF_CONTROLS\n    END_OF_GUI_COMPONENT \"" + name + "\"\n";
}

std::string Definition()
{
    // Both pages lie on the same rectangle and each has a "ButtonDelete" of its own, so that name
    // is unique just within a page.
    const std::string loadPage = Group("CONTROL", "SheetLoad", 0, 20, 420, 300,
                                       List("ListboxLoad") + dialogtest::Button("ButtonLoad", 10, 250) +
                                           dialogtest::Button("ButtonDelete", 80, 250));
    const std::string savePage =
        Group("CONTROL", "SheetSave", 0, 20, 420, 300,
              List("ListboxSave") +
                  "    EDIT \"EditboxSaveName\" PROPERTIES POSX 10 POSY 210 WIDTH 200 HEIGHT 18 END_OF_PROPERTIES "
                  "END_OF_GUI_COMPONENT \"EditboxSaveName\"\n" +
                  dialogtest::Button("ButtonSave", 10, 250) + dialogtest::Button("ButtonDelete", 80, 250));
    // The tabs and the pages are listed in the same order, load before save.
    const std::string sheets = Group("TABSHEET", "TabSheetLoadSave", 0, 0, 420, 320,
                                     Group("RADIOBUTTON", "Tabs", 0, 0, 100, 16,
                                           Check("TabLoad", 0, 0) + Check("TabSave", 50, 0)) +
                                         Group("CONTROL", "Pages", 0, 0, 420, 320, loadPage + savePage));
    // The two checkboxes outside the tab sheet are the mode indicators. The order of the sort
    // entries matters as well, because a test picks one by index: 1 is "SortName".
    return dialogtest::Window("LoadSaveWnd", sheets + Check("CheckboxLoad", 430, 10) + Check("CheckboxSave", 430, 30) +
                                                 Group("RADIOBUTTON", "RadiobuttonSort", 430, 60, 20, 64,
                                                       Check("SortType", 0, 0) + Check("SortName", 0, 16) +
                                                           Check("SortGame", 0, 32) + Check("SortReal", 0, 48)) +
                                                 dialogtest::Button("ButtonCancel", 430, 150));
}

struct LoadSaveFixture : WindowFixture
{
    // The patch with the window definitions is made before the base start, so that they are in
    // place when the shell comes up. The patch manager is set up afterwards on the file system in
    // olk::g_vfs, and 0 from it means success.
    bool Start()
    {
        shellwin::MakePatch({{"Share/Configs/Interface/LoadSaveWnd_opt.txt", Definition()},
                             {"Share/Configs/Interface/ZUNDialogWnd_opt.txt", dialogtest::MessageDialogDefinition()}});
        if (!WindowFixture::Start())
            return false;
        return static_cast<olk::CFatVirtualFileSystem*>(olk::g_vfs)->InitPatchManager("mod*.vfs", false) == 0;
    }
    // The cast gives null if the game's window is of another class; ClassNames checks for that,
    // the other tests use the result directly.
    CLoadSaveWnd* Window() { return dynamic_cast<CLoadSaveWnd*>(game->GetLoadSaveWnd()); }
    // Opened as the game application opens it for the mode.
    CLoadSaveWnd* Open(int mode)
    {
        CLoadSaveWnd* window = Window();
        // The mode is set first, then the save manager, and Refresh follows both because it works
        // with them. The update after Show settles the button states. Clearing the dispatched
        // commands last lets Posted report just what happens after opening.
        window->SetMode(mode);
        window->SetSaveManager(game->GetSaveManager());
        window->Refresh();
        window->Show();
        window->OnUpdate();
        game->dispatched.clear();
        return window;
    }
    CGUIWnd* InPage(const char* page, const char* name)
    {
        // The page is looked up first because "ButtonDelete" exists on both pages; a search from
        // the window could return the wrong one. Both names must exist, as the page is used
        // without a null check.
        return CGUIWnd::AsWnd(Window()->FindChild(page)->FindChild(name));
    }
    CGUIWnd* Child(const char* name) { return CGUIWnd::AsWnd(Window()->FindChild(name)); }
    void Type(const char* text)
    {
        // The text serves as its own key, so the caption is exactly what was passed. The update at
        // the end lets the save button follow the new name.
        olk::CLocString name(text);
        name.SetTextFromKey();
        Window()->GetNameBox()->SetCaption(name, false);
        Window()->OnUpdate();
    }
    // Replaces the message dialog's modal loop with a single step that answers at once, so no test
    // waits for a user. An answer other than ANSWER_OK cancels. The pump captures this, so the
    // fixture has to live as long as the dialog may run. A failed ASSERT leaves just this helper,
    // not the calling test.
    void AnswerDialogs(int answer)
    {
        auto* dialog = dynamic_cast<CZUNDialogWnd*>(game->GetDialogWnd(4));
        ASSERT_NE(dialog, nullptr);
        dialog->SetApp(nullptr);
        dialog->SetPump([this, dialog, answer] {
            // Counted before answering, so the tests can tell whether a question was asked at all.
            ++dialogRuns;
            if (answer == CZUNDialogWnd::ANSWER_OK)
                dialog->OK();
            else
                dialog->Cancel();
            // Without this a dialog that stayed open after its answer would keep the modal loop
            // running.
            if (dialog->IsRunning())
                dialog->EndModal();
        });
    }
    // Gives -1 when no command was waiting. Otherwise it returns the oldest command dispatched
    // since Open cleared the list, so it is meant to be called once after each opening.
    int Posted()
    {
        if (!DispatchOne())
            return -1;
        return game->dispatched.front();
    }
    int dialogRuns = 0;
};

TEST(CLoadSaveWnd, ClassNames)
{
    LoadSaveFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CLoadSaveWnd* window = f.Window();
    ASSERT_NE(window, nullptr);
    // IsClass accepts the exact class alone, while IsDerivedFrom follows the chain of bases; hence
    // "CGUIWnd" fails in one and passes in the other.
    EXPECT_STREQ(window->GetClassName(), "CLoadSaveWnd");
    EXPECT_TRUE(window->IsClass("CLoadSaveWnd"));
    EXPECT_FALSE(window->IsClass("CGUIWnd"));
    for (const char* base : {"CGUIWnd", "CGUIDrawable", "CGUICmdTarget", "CGUIHierarchyObject"})
        EXPECT_TRUE(window->IsDerivedFrom(base)) << base;
}

// The mode chooses the page and its indicator; a mode outside the table changes nothing.
TEST(CLoadSaveWnd, ModeChoosesThePage)
{
    LoadSaveFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    // The modes run on one window, so each opening also has to undo the one before: going from 1
    // to 2 must hide the save page again and bring back the load page.
    for (int mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        // Modes 1 and 3 save; 0, 2 and 4 load.
        const bool save = mode == 1 || mode == 3;
        CLoadSaveWnd* window = f.Open(mode);
        EXPECT_EQ(f.Child("SheetSave")->IsHidden(), !save);
        EXPECT_EQ(f.Child("SheetLoad")->IsHidden(), save);
        EXPECT_EQ(f.Child("CheckboxSave")->IsHidden(), !save);
        EXPECT_EQ(f.Child("CheckboxLoad")->IsHidden(), save);
        EXPECT_EQ(window->GetModeList(), window->FindChild(save ? "ListboxSave" : "ListboxLoad"));
        EXPECT_TRUE(window->GetNameBox()->GetEditText().IsEmpty());
    }
    // Mode 1 is opened first so that there is a known page to keep. SetMode(7) stores the number,
    // yet the save page and its indicator stay as mode 1 left them.
    f.Open(1);
    f.Window()->SetMode(7);
    EXPECT_EQ(f.Window()->GetMode(), 7);
    EXPECT_FALSE(f.Child("SheetSave")->IsHidden());
    EXPECT_FALSE(f.Child("CheckboxSave")->IsHidden());
    EXPECT_TRUE(f.Child("CheckboxLoad")->IsHidden());
}

// Cancel by button and by Esc hides the window and posts the mode's cancel command.
TEST(CLoadSaveWnd, CancelPostsTheModesCommand)
{
    // Indexed by mode: opening with 0 cancels to 92, modes 1 and 2 share 102, modes 3 and 4 share
    // 108.
    const int expected[] = {92, 102, 102, 108, 108};
    for (int mode = 0; mode < 5; ++mode)
        for (bool byKey : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (byKey ? " Esc" : " button"));
            // A new shell for each of the ten combinations, so that no hidden window or waiting
            // command carries over.
            LoadSaveFixture f;
            ASSERT_TRUE(f.Start()) << f.shell.Failure();
            CLoadSaveWnd* window = f.Open(mode);
            // Key code 27 is Esc, and the result 0 says that the window has handled the key.
            if (byKey)
                EXPECT_EQ(window->OnKeyDown(27, 0, 0), 0);
            else
                window->HandleEvent("ButtonCancel", 5, window->FindChild("ButtonCancel"));
            EXPECT_TRUE(window->IsHidden());
            EXPECT_EQ(f.Posted(), expected[mode]);
            // The command also has to name the window as its sender.
            EXPECT_EQ(f.game->senders.front(), window);
        }
}

// With no save at all the load page's buttons are disabled, Enter and Delete do nothing, and Delete
// without a selected save asks nothing.
TEST(CLoadSaveWnd, AnEmptyListOffersNothingToLoad)
{
    LoadSaveFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    // No question is expected here. Should the window ask one after all, it is confirmed at once
    // and counted, so the test fails instead of waiting.
    f.AnswerDialogs(0x2);
    CLoadSaveWnd* window = f.Open(2);
    EXPECT_TRUE(f.InPage("SheetLoad", "ButtonLoad")->IsDisabled());
    EXPECT_TRUE(f.InPage("SheetLoad", "ButtonDelete")->IsDisabled());
    // Enter (13) and Delete (46) count as handled, result 0, even when there is nothing to act on.
    // A key the window has no use for, such as 65 at the end of this test, returns 1.
    EXPECT_EQ(window->OnKeyDown(13, 0, 0), 0);
    EXPECT_EQ(window->OnKeyDown(46, 0, 0), 0);
    // Called directly as well, because the key's handler could stop before reaching it.
    window->Delete();
    EXPECT_EQ(f.dialogRuns, 0);
    EXPECT_FALSE(window->IsHidden());
    EXPECT_EQ(f.Posted(), -1);
    EXPECT_EQ(window->OnKeyDown(65, 0, 0), 1);
}

// The save page's button follows the name box; in the tactical save mode the save keys work as in
// the strategic one. A save that is not written leaves the window shown and posts nothing.
TEST(CLoadSaveWnd, SaveButtonFollowsTheName)
{
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        LoadSaveFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        CLoadSaveWnd* window = f.Open(mode);
        // The name box is empty after opening, and without a name there is nothing to save under.
        EXPECT_TRUE(f.InPage("SheetSave", "ButtonSave")->IsDisabled());
        f.Type("Base One");
        EXPECT_FALSE(f.InPage("SheetSave", "ButtonSave")->IsDisabled());
        EXPECT_EQ(window->OnKeyDown(13, 0, 0), 0);   // no profile: nothing is written
        EXPECT_FALSE(window->IsHidden());
        EXPECT_EQ(f.Posted(), -1);
    }
}

struct ProfileFixture : LoadSaveFixture
{
    bool StartWithProfile()
    {
        // The base start has to succeed first, since the profile manager is reached through the
        // running game.
        if (!Start())
            return false;
        olk::CLocString name("Ann");
        name.SetTextFromKey();
        if (!game->GetProfileManager()->CreateProfile(name, 1, nullptr))
            return false;
        // Creating the root also creates the strategic and tactical games, so a test that wants a
        // game of its own must register its factory before StartWithProfile.
        game->CreateGameRoot();
        return true;
    }
    // Goes through the profile manager, while Open gives the window the game's own GetSaveManager.
    // The tests count on both showing the same saves: one removed in the window must be gone here
    // too.
    CSaveManager* Saves() { return game->GetProfileManager()->GetSaveManager(); }
};

// "Base One" and Enter in the strategic save mode writes Base_One.vfs and posts 103, which returns
// to the system menu; the same name again asks before overwriting, and Cancel keeps the window.
TEST(CLoadSaveWnd, SaveWritesAndAsksBeforeOverwriting)
{
    ProfileFixture f;
    ASSERT_TRUE(f.StartWithProfile()) << f.shell.Failure();
    // The value 0x1 takes the Cancel branch of the pump, so the overwrite asked for in the second
    // half is refused.
    f.AnswerDialogs(0x1);
    // The starting state matters: command 103 is expected to lead from here back to the strategic
    // system menu.
    f.game->SetState(CGameApp::asStrategicLoadSave);
    CLoadSaveWnd* window = f.Open(1);
    f.Type("Base One");
    EXPECT_EQ(window->OnKeyDown(13, 0, 0), 0);
    EXPECT_TRUE(window->IsHidden());
    // The space in the name becomes an underscore in the file name, while the list goes on showing
    // "Base One". The path is relative to the working directory.
    EXPECT_TRUE(std::filesystem::exists("Profiles/Ann/Saves/Base_One.vfs"));
    EXPECT_EQ(f.dialogRuns, 0);
    EXPECT_EQ(f.Posted(), 103);
    EXPECT_EQ(f.game->GetState(), CGameApp::asStrategicSystemMenu);

    // Opening again clears the dispatched commands, so the 103 from the first save cannot be
    // mistaken for a new one.
    window = f.Open(1);
    CGUIListBox* list = window->GetModeList();
    ASSERT_EQ(list->GetItemCount(), 1);
    list->SelectItem(0, true);   // the name goes into the box
    olk::CAString typed;
    // The edit text is wide, so it passes through a CLocString to be compared as a plain string.
    olk::CLocString copy;
    copy.SetText(window->GetNameBox()->GetEditText());
    copy.GetTextAnsi(typed);
    EXPECT_STREQ(typed.c_str(), "Base One");
    // Lets the window take in the name chosen from the list before Enter is pressed.
    window->OnUpdate();
    EXPECT_EQ(window->OnKeyDown(13, 0, 0), 0);
    EXPECT_EQ(f.dialogRuns, 1);
    EXPECT_FALSE(window->IsHidden());
    EXPECT_EQ(f.Posted(), -1);
    // A refused overwrite adds no second entry: the count stays at 1.
    EXPECT_EQ(f.Saves()->GetSaveCount(), 1);
}

// Loading from the main menu posts 93 for a strategic save and 94 for a tactical one, with that
// save selected in the save manager.
TEST(CLoadSaveWnd, LoadPostsBySaveType)
{
    for (int saveType : {0, 1}) {
        SCOPED_TRACE(saveType);
        ProfileFixture f;
        ASSERT_TRUE(f.StartWithProfile()) << f.shell.Failure();
        olk::CLocString name("Base One");
        name.SetTextFromKey();
        // The save is written directly through the manager, since this test is about loading. A
        // skip ends the whole test, so if type 0 cannot be written, type 1 is not tried either.
        if (!f.Saves()->SaveGame(name, nullptr, saveType, true, olk::CAString()))
            GTEST_SKIP() << "this game cannot write a save of type " << saveType;
        CLoadSaveWnd* window = f.Open(0);
        CGUIListBox* list = window->GetModeList();
        ASSERT_EQ(list->GetItemCount(), 1);
        // Reads one column of the first row. The list must have a row, which the ASSERT above
        // makes sure of, and the label must exist.
        auto text = [&](const char* child) {
            olk::CAString out;
            CGUIWnd::AsWnd(list->GetItem(0)->FindChild(child))->GetCaption().GetTextAnsi(out);
            return std::string(out.c_str());
        };
        EXPECT_EQ(text("Name"), "Base One");
        EXPECT_EQ(text("ST"), saveType == 0 ? "S" : "T");
        // The time of saving differs with each run, so just its shape is checked: a text like
        // "04.04 12:00:00 2050" would pass.
        EXPECT_TRUE(std::regex_match(text("SysTime"), std::regex(R"(\d\d\.\d\d \d\d:\d\d:\d\d \d{4})"))) << text("SysTime");
        // Sorting keeps the contents and clears the selection.
        list->SelectItem(0, true);
        // Index 1 is the second entry of the sort group, "SortName".
        dynamic_cast<CGUIRadioButton*>(window->FindChild("RadiobuttonSort"))->SetItemChecked(1, true);
        EXPECT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ(list->GetSelectedIndex(), -1);
        // The button reacts to the lost selection at the next update, and the same holds for the
        // new selection below.
        window->OnUpdate();
        EXPECT_TRUE(f.InPage("SheetLoad", "ButtonLoad")->IsDisabled());
        list->SelectItem(0, true);
        window->OnUpdate();
        EXPECT_FALSE(f.InPage("SheetLoad", "ButtonLoad")->IsDisabled());
        window->HandleEvent("ButtonLoad", 5, window->FindChild("ButtonLoad"));
        EXPECT_TRUE(window->IsHidden());
        // The command carries no save, so whoever handles 93 or 94 depends on the selection made
        // in the save manager; with one save its index is 0.
        EXPECT_EQ(f.Saves()->GetSelectedSave(), 0);
        EXPECT_EQ(f.Posted(), saveType == 0 ? 93 : 94);
    }
}

// A strategic game whose clock stands at 4 April 2050, 12:00:00.
class ClockAtNoon : public CStratGameSeam
{
public:
    // Static, so the test can compare a save's time with it without having the game object. The
    // first three arguments are the time of day; day and month are both 4, so the date does not
    // show their order.
    static int Time()
    {
        CGameTime clock;
        clock.SetDate(12, 0, 0, 4, 4, 2050);
        return clock.time;
    }
    int GetClockTime() const override { return Time(); }
    static std::unique_ptr<CStratGameSeam> Create(CGameRoot&) { return std::make_unique<ClockAtNoon>(); }
};

// The "GameTime" column shows a save's game time through the registered date formatter; without
// one it stays empty.
TEST(CLoadSaveWnd, TheGameTimeColumnShowsTheSavedDate)
{
    // Registered before the fixture starts, because the games are made together with the game root
    // and a later factory would not be used.
    CGameRoot::SetStratGameFactory(&ClockAtNoon::Create);
    // Undoes both registrations even when an ASSERT leaves the test early; they are static and
    // would otherwise reach the tests that follow. Being declared before the fixture, it is
    // destroyed after it, so the game is gone by then.
    struct Reset
    {
        ~Reset()
        {
            CGameRoot::SetStratGameFactory(nullptr);
            SetGameDateFormatter(nullptr);
        }
    } reset;
    ProfileFixture f;
    ASSERT_TRUE(f.StartWithProfile()) << f.shell.Failure();
    olk::CLocString name("Base One");
    name.SetTextFromKey();
    ASSERT_TRUE(f.Saves()->SaveGame(name, nullptr, 0, true, olk::CAString()));
    ASSERT_EQ(f.Saves()->GetSaveCount(), 1);
    // Checks the stored number first, so that a wrong text further down points to the formatting
    // and not to the save.
    EXPECT_EQ(f.Saves()->GetSaveList()[0].gameTime, ClockAtNoon::Time());
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered);
        // Set before Open, which fills the rows; the text of a row is made at that moment.
        SetGameDateFormatter(registered ? &FormatGameSeconds : nullptr);
        CLoadSaveWnd* window = f.Open(0);
        CGUIListBox* list = window->GetModeList();
        ASSERT_EQ(list->GetItemCount(), 1);
        olk::CAString out;
        CGUIWnd::AsWnd(list->GetItem(0)->FindChild("GameTime"))->GetCaption().GetTextAnsi(out);
        const std::string text = out.c_str();
        if (registered)   // the day and month names come from the localization, the rest is digits
            EXPECT_EQ(text, "Monday April 04 12:00:00 2050");
        else
            EXPECT_EQ(text, "");
        // The second round then opens a hidden window, as the first one did.
        window->Hide();
    }
}

// A deletion confirmed with OK removes the save and keeps the window shown; Cancel keeps the save.
TEST(CLoadSaveWnd, DeleteAsksAndRemoves)
{
    // The value 0x1 cancels and 0x2 confirms. Each answer gets a fixture and a save of its own.
    for (int answer : {0x1, 0x2}) {
        SCOPED_TRACE(answer);
        ProfileFixture f;
        ASSERT_TRUE(f.StartWithProfile()) << f.shell.Failure();
        olk::CLocString name("Base One");
        name.SetTextFromKey();
        ASSERT_TRUE(f.Saves()->SaveGame(name, nullptr, 0, true, olk::CAString()));
        f.AnswerDialogs(answer);
        CLoadSaveWnd* window = f.Open(2);
        CGUIListBox* list = window->GetModeList();
        ASSERT_EQ(list->GetItemCount(), 1);
        list->SelectItem(0, true);
        // The update makes the selection count before the Delete key (46) is sent.
        window->OnUpdate();
        EXPECT_EQ(window->OnKeyDown(46, 0, 0), 0);
        EXPECT_EQ(f.dialogRuns, 1);
        // A confirmed deletion leaves 0 saves, a refused one leaves the 1 written above. The
        // manager and the list are checked apart, because the window must also refresh its rows.
        const int left = answer == 0x2 ? 0 : 1;
        EXPECT_EQ(f.Saves()->GetSaveCount(), left);
        EXPECT_EQ(list->GetItemCount(), left);
        EXPECT_FALSE(window->IsHidden());
        // No OnUpdate is called after the key, so the window has to leave the button in the right
        // state by itself: disabled with an empty list, enabled while the save is still selected.
        EXPECT_EQ(f.InPage("SheetLoad", "ButtonDelete")->IsDisabled(), left == 0);
        EXPECT_EQ(f.Posted(), -1);
    }
}

} // namespace
