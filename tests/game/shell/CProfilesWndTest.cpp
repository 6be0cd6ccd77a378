#include "game/shell/screens/CProfilesWnd.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/shell/dialogs/CZUNDialogWnd.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "tests/game/shell/DialogTestSupport.h"
#include "tests/game/shell/ShellWindowSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using shellwin::WindowFixture;

namespace {

std::string Group(const char* keyword, const char* name, int x, int y, int w, int h, const std::string& children)
{
    return std::string("    ") + keyword + " \"" + name + "\"\n      PROPERTIES POSX " + std::to_string(x) + " POSY " +
           std::to_string(y) + " WIDTH " + std::to_string(w) + " HEIGHT " + std::to_string(h) +
           " END_OF_PROPERTIES\n      CONTROLS\n" + children + "      END_OF_CONTROLS\n    END_OF_GUI_COMPONENT \"" +
           name + "\"\n";
}

std::string Check(const char* name, int y)
{
    return std::string("        CHECKBOX \"") + name + "\" PROPERTIES POSX 0 POSY " + std::to_string(y) +
           " WIDTH 16 HEIGHT 16 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"" + name + "\"\n";
}

std::string Definition()
{
    const std::string item = dialogtest::Label("ControlItem", 0, 0, 380, 18,
                                               dialogtest::Label("LabelDiff", 0, 0, 30, 18) +
                                                   dialogtest::Label("LabelName", 30, 0, 150, 18) +
                                                   dialogtest::Label("LabelSystemTime", 180, 0, 100, 18) +
                                                   dialogtest::Label("LabelGameTime", 280, 0, 100, 18));
    const std::string list =
        "    LISTBOX \"ListboxProfiles\"\n      PROPERTIES POSX 10 POSY 10 WIDTH 400 HEIGHT 200 VERTICAL END_OF_PROPERTIES\n"
        "      CONTROLS\n        SCROLLPANEL \"Panel\"\n"
        "          PROPERTIES POSX 0 POSY 0 WIDTH 384 HEIGHT 200 END_OF_PROPERTIES\n          CONTROLS\n" +
        item + "          END_OF_CONTROLS\n        END_OF_GUI_COMPONENT \"Panel\"\n"
               "        SCROLLBAR \"Bar\" PROPERTIES POSX 384 POSY 0 WIDTH 16 HEIGHT 200 UP_DOWN_ORIENTATION "
               "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"Bar\"\n"
               "      END_OF_CONTROLS\n    END_OF_GUI_COMPONENT \"ListboxProfiles\"\n";
    const std::string select = Group("CONTAINER", "ContainerSelect", 0, 0, 420, 400,
                                     list + Group("RADIOBUTTON", "RadiobuttonSort", 10, 220, 100, 64,
                                                  Check("SortDifficulty", 0) + Check("SortName", 16) +
                                                      Check("SortModified", 32) + Check("SortCreated", 48)) +
                                         dialogtest::Button("ButtonNewGame", 10, 300) +
                                         dialogtest::Button("ButtonSelectGame", 80, 300) +
                                         dialogtest::Button("ButtonDeleteGame", 150, 300) +
                                         dialogtest::Button("ButtonBack", 220, 300));
    const std::string edit = "    EDIT \"Editbox\" PROPERTIES POSX 10 POSY 10 WIDTH 200 HEIGHT 18 END_OF_PROPERTIES "
                             "END_OF_GUI_COMPONENT \"Editbox\"\n";
    const std::string fresh = Group("CONTAINER", "ContainerNew", 0, 0, 420, 400,
                                    edit +
                                        Group("RADIOBUTTON", "RadiobuttonDifficulty", 10, 40, 100, 64,
                                              Check("Easy", 0) + Check("Normal", 16) + Check("Hard", 32) +
                                                  Check("Impossible", 48)) +
                                        "    CHECKBOX \"CheckboxRunTutorial\" PROPERTIES POSX 10 POSY 120 WIDTH 16 "
                                        "HEIGHT 16 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"CheckboxRunTutorial\"\n" +
                                        dialogtest::Button("ButtonOK", 10, 150) +
                                        dialogtest::Button("ButtonCancel", 80, 150));
    return dialogtest::Window("ProfilesWnd", select + fresh);
}

struct ProfilesFixture : WindowFixture
{
    bool Start()
    {
        shellwin::MakePatch({{"Share/Configs/Interface/ProfilesWnd_opt.txt", Definition()},
                             {"Share/Configs/Interface/ZUNDialogWnd_opt.txt", dialogtest::MessageDialogDefinition()}});
        if (!WindowFixture::Start())
            return false;
        return static_cast<olk::CFatVirtualFileSystem*>(olk::g_vfs)->InitPatchManager("mod*.vfs", false) == 0;
    }
    CProfilesWnd* Window() { return dynamic_cast<CProfilesWnd*>(game->GetProfilesWnd()); }
    CGUIWnd* Child(const char* name) { return CGUIWnd::AsWnd(Window()->FindChild(name)); }
    // Opens the window as the main menu's buttons do: 9 selects, 11 starts a new game.
    CProfilesWnd* Open(int command)
    {
        game->DispatchCommand(command, nullptr, 0);
        dispatched().clear();
        return Window();
    }
    std::vector<int>& dispatched() { return game->dispatched; }
    std::string EditText()
    {
        std::string out;
        const olk::CWString& text = Window()->GetEditbox()->GetEditText();
        for (int i = 0; i < text.GetLength(); ++i)
            out += char(text.GetBuffer()[i]);
        return out;
    }
    // The message dialog answers at once with the answer, keeping its caption.
    void AnswerDialogs(int answer)
    {
        auto* dialog = dynamic_cast<CZUNDialogWnd*>(game->GetDialogWnd(4));
        ASSERT_NE(dialog, nullptr);
        dialog->SetApp(nullptr);
        dialog->SetPump([this, dialog, answer] {
            ++dialogRuns;
            if (CGUIWnd* caption = CGUIWnd::AsWnd(dialog->FindDirectChild("_Caption"))) {
                olk::CAString text;
                caption->GetCaption().GetTextAnsi(text);
                lastCaption = text.c_str();
            }
            if (CGUIWnd* body = CGUIWnd::AsWnd(dialog->FindChild("LabelBodyText"))) {
                olk::CAString text;
                body->GetCaption().GetTextAnsi(text);
                lastBody = text.c_str();
            }
            if (answer == CZUNDialogWnd::ANSWER_OK)
                dialog->OK();
            else if (answer == CZUNDialogWnd::ANSWER_CONFIRM)
                dialog->Confirm();
            else
                dialog->Cancel();
            if (dialog->IsRunning())
                dialog->EndModal();
        });
    }
    int dialogRuns = 0;
    std::string lastCaption;
    std::string lastBody;
};

TEST(CProfilesWnd, ClassNamesAndTheTutorialTicked)
{
    ProfilesFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CProfilesWnd* window = f.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetClassName(), "CProfilesWnd");
    EXPECT_TRUE(window->IsClass("CProfilesWnd"));
    EXPECT_FALSE(window->IsClass("CGUIWnd"));
    for (const char* base : {"CGUIWnd", "CGUIDrawable", "CGUICmdTarget", "CGUIHierarchyObject"})
        EXPECT_TRUE(window->IsDerivedFrom(base)) << base;
    const CGUICheckBox* tutorial = CGUICheckBox::AsCheckBox(window->FindChild("CheckboxRunTutorial"));
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(tutorial->IsChecked());
}

// The select mode shows its container, the new modes the other with the name box focused; without a
// current profile the name box reads "Default" in every mode.
TEST(CProfilesWnd, ModesShowTheirContainers)
{
    ProfilesFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    const struct { int command; int mode; bool select; } cases[] = {{9, 0, true}, {11, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CProfilesWnd* window = f.Open(c.command);
        EXPECT_FALSE(window->IsHidden());
        EXPECT_EQ(window->GetMode(), c.mode);
        EXPECT_EQ(f.Child("ContainerSelect")->IsHidden(), !c.select);
        EXPECT_EQ(f.Child("ContainerNew")->IsHidden(), c.select);
        if (!c.select) {
            EXPECT_TRUE(window->GetEditbox()->IsActive());
        }
        EXPECT_EQ(f.EditText(), "Default");
        EXPECT_EQ(window->GetList()->GetSelectedIndex(), -1);
        if (!c.select) {
            // The focused box holds "Default" selected whole: the first key replaces it.
            window->GetEditbox()->OnChar('A', 0);
            EXPECT_EQ(f.EditText(), "A");
        }
        window->Hide();
    }
}

// An empty name with OK shows the empty-name message (translated in the dialog's table) and posts
// nothing; the name box keeps the focus.
TEST(CProfilesWnd, AnEmptyNameShowsTheMessageAndCreatesNothing)
{
    ProfilesFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    f.AnswerDialogs(0x400);
    CProfilesWnd* window = f.Open(11);
    window->GetEditbox()->SetCaption(olk::CLocString(), false);
    window->HandleEvent("ButtonOK", 5, window->FindChild("ButtonOK"));
    EXPECT_EQ(f.dialogRuns, 1);
    EXPECT_FALSE(f.lastCaption.empty());
    EXPECT_FALSE(window->IsHidden());
    EXPECT_TRUE(window->GetEditbox()->IsActive());
    EXPECT_FALSE(f.DispatchOne());
    EXPECT_EQ(window->GetMode(), 2);
}

// Back and Cancel by mode: the select and new-game modes go back to the main menu (10 and 12), the
// new-profile mode returns to the select mode without posting; Esc runs Back in mode 0 and Cancel
// in the others.
TEST(CProfilesWnd, BackAndCancelByMode)
{
    struct Case { int command; bool newProfile; const char* action; int posted; int modeAfter; };
    const Case cases[] = {
        {9, false, "ButtonBack", 10, 0},  {9, false, "ButtonCancel", 10, 0}, {9, true, "ButtonBack", -1, 1},
        {9, true, "ButtonCancel", -1, 0}, {11, false, "ButtonBack", 12, 2},  {11, false, "ButtonCancel", 12, 2},
        {9, false, "Esc", 10, 0},         {9, true, "Esc", -1, 0},           {11, false, "Esc", 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + (c.newProfile ? " new " : " ") + c.action);
        ProfilesFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        CProfilesWnd* window = f.Open(c.command);
        if (c.newProfile) {
            window->NewProfile();
            ASSERT_EQ(window->GetMode(), 1);
            EXPECT_FALSE(f.Child("ContainerNew")->IsHidden());
        }
        if (std::string(c.action) == "Esc")
            EXPECT_EQ(window->OnKeyDown(27, 0, 0), 0);
        else
            window->HandleEvent(c.action, 5, window->FindChild(c.action));
        EXPECT_EQ(window->GetMode(), c.modeAfter);
        if (c.posted < 0) {
            EXPECT_FALSE(window->IsHidden());
            EXPECT_FALSE(f.DispatchOne());
            EXPECT_EQ(f.Child("ContainerSelect")->IsHidden(), c.modeAfter != 0);
            continue;
        }
        EXPECT_TRUE(window->IsHidden());
        ASSERT_TRUE(f.DispatchOne());
        EXPECT_EQ(f.dispatched().back(), c.posted);
        EXPECT_EQ(f.game->senders.back(), window);
        EXPECT_EQ(f.game->GetState(), CGameApp::asMainMenu);
    }
}

// Without a selected profile the select-mode buttons are disabled at the next frame and their keys
// do nothing; other keys are not the window's.
TEST(CProfilesWnd, SelectButtonsFollowTheSelection)
{
    ProfilesFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CProfilesWnd* window = f.Open(9);
    window->OnUpdate();
    for (const char* name : {"ButtonNewGame", "ButtonSelectGame", "ButtonDeleteGame"})
        EXPECT_TRUE(f.Child(name)->IsDisabled()) << name;
    EXPECT_EQ(window->OnKeyDown(13, 0, 0), 0);
    EXPECT_EQ(window->OnKeyDown(45, 0, 0), 0);
    EXPECT_EQ(window->OnKeyDown(46, 0, 0), 0);
    EXPECT_EQ(window->OnKeyDown(65, 0, 0), 1);
    EXPECT_EQ(window->GetMode(), 0);
    EXPECT_FALSE(window->IsHidden());
    EXPECT_FALSE(f.DispatchOne());
    // Delete with nothing selected asks nothing.
    f.AnswerDialogs(0x2);
    window->Delete();
    EXPECT_EQ(f.dialogRuns, 0);
}

// The profile manager keeps profiles: the new game of a typed name, the list and the deletion.

std::string TypeAndConfirm(ProfilesFixture& f, const char* name)
{
    CProfilesWnd* window = f.Window();
    olk::CLocString text(name);
    text.SetTextFromKey();
    window->GetEditbox()->SetCaption(text, false);
    window->HandleEvent("ButtonOK", 5, window->FindChild("ButtonOK"));
    return name;
}

// "Ann" in the new-game mode with the tutorial unticked posts 17, ticked 22; the profile is made,
// current and listed.
TEST(CProfilesWnd, NewGameCreatesTheProfileAndStartsTheGame)
{
    for (bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial);
        ProfilesFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        CProfilesWnd* window = f.Open(11);
        CGUICheckBox::AsCheckBox(window->FindChild("CheckboxRunTutorial"))->SetChecked(tutorial, false);
        TypeAndConfirm(f, "Ann");
        EXPECT_TRUE(window->IsHidden());
        CProfileManager* profiles = f.game->GetProfileManager();
        ASSERT_EQ(profiles->GetProfileCount(), 1);
        EXPECT_TRUE(profiles->HasCurrentProfile());
        ASSERT_TRUE(f.DispatchOne());
        EXPECT_EQ(f.dispatched().front(), tutorial ? 22 : 17);
        EXPECT_TRUE(std::filesystem::is_directory("Profiles/Ann"));
    }
}

// A typed name becomes a folder of letters, digits and '_' inside Profiles: "../x" gives ___x.
TEST(CProfilesWnd, TypedNamesStayInsideTheProfilesFolder)
{
    ProfilesFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    f.Open(11);
    TypeAndConfirm(f, "../x");
    EXPECT_TRUE(std::filesystem::is_directory("Profiles/___x"));
    EXPECT_FALSE(std::filesystem::exists("x"));
    EXPECT_FALSE(std::filesystem::exists("../x"));
}

// The select mode lists the profiles, clicking one makes it current at once, and a deletion
// confirmed with OK removes it; the last deletion leaves the select buttons disabled.
TEST(CProfilesWnd, SelectAndDeleteProfiles)
{
    ProfilesFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CProfileManager* profiles = f.game->GetProfileManager();
    f.AnswerDialogs(0x2);
    for (const char* name : {"Ann", "Bob"}) {
        olk::CLocString text(name);
        text.SetTextFromKey();
        ASSERT_TRUE(profiles->CreateProfile(text, 1, nullptr));
    }
    CProfilesWnd* window = f.Open(9);
    CGUIListBox* list = window->GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    const int current = profiles->GetCurrentProfileIndex();
    EXPECT_EQ(list->GetSelectedIndex(), current);
    const int other = 1 - current;
    list->SelectItem(other, true);
    EXPECT_EQ(profiles->GetCurrentProfileIndex(), other);
    olk::CAString expected;
    profiles->GetProfile(other)->name.GetTextAnsi(expected);
    EXPECT_EQ(f.EditText(), expected.c_str());
    window->OnUpdate();
    EXPECT_FALSE(f.Child("ButtonDeleteGame")->IsDisabled());
    window->Delete();
    EXPECT_EQ(f.dialogRuns, 1);
    EXPECT_EQ(f.lastCaption, expected.c_str());
    EXPECT_EQ(profiles->GetProfileCount(), 1);
    EXPECT_EQ(list->GetItemCount(), 1);
    list->SelectItem(0, true);
    window->Delete();
    EXPECT_EQ(profiles->GetProfileCount(), 0);
    EXPECT_TRUE(f.Child("ButtonDeleteGame")->IsDisabled());
    EXPECT_TRUE(f.Child("ButtonSelectGame")->IsDisabled());
}

// After a deletion the name box and the list show the profile that is current then: none after
// deleting the current profile ("Default", nothing selected); after a cancelled deletion the same
// profile, still selected.
TEST(CProfilesWnd, DeletionLeavesNoDeletedNameBehind)
{
    ProfilesFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CProfileManager* profiles = f.game->GetProfileManager();
    for (const char* name : {"Ann", "Bob", "Cid"}) {
        olk::CLocString text(name);
        text.SetTextFromKey();
        ASSERT_TRUE(profiles->CreateProfile(text, 1, nullptr));
    }
    CProfilesWnd* window = f.Open(9);
    CGUIListBox* list = window->GetList();
    ASSERT_EQ(list->GetItemCount(), 3);
    const auto nameOf = [profiles](int index) {
        olk::CAString text;
        profiles->GetProfile(index)->name.GetTextAnsi(text);
        return std::string(text.c_str());
    };

    list->SelectItem(1, true);
    const std::string kept = nameOf(1);
    f.AnswerDialogs(0x1);   // Cancel
    window->Delete();
    EXPECT_EQ(f.dialogRuns, 1);
    EXPECT_EQ(profiles->GetProfileCount(), 3);
    EXPECT_EQ(profiles->GetCurrentProfileIndex(), 1);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(f.EditText(), kept);

    f.AnswerDialogs(0x2);   // OK
    window->Delete();
    EXPECT_EQ(profiles->GetProfileCount(), 2);
    EXPECT_EQ(profiles->GetCurrentProfileIndex(), -1);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_EQ(f.EditText(), "Default");
    for (int i = 0; i < profiles->GetProfileCount(); ++i)
        EXPECT_NE(nameOf(i), kept);
    window->OnUpdate();
    EXPECT_TRUE(f.Child("ButtonDeleteGame")->IsDisabled());

    // Choosing another profile and deleting it the same way.
    list->SelectItem(0, true);
    EXPECT_EQ(f.EditText(), nameOf(0));
    window->Delete();
    EXPECT_EQ(profiles->GetProfileCount(), 1);
    EXPECT_EQ(f.EditText(), "Default");
}

// A new profile under a name that exists asks first, in the message dialog's translated texts:
// Cancel keeps the window open and starts nothing; OK makes the existing profile current and starts the game,
// still with one profile.
TEST(CProfilesWnd, AnExistingNameAsksInTranslatedTexts)
{
    ProfilesFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CProfileManager* profiles = f.game->GetProfileManager();
    olk::CLocString ann("Ann");
    ann.SetTextFromKey();
    ASSERT_TRUE(profiles->CreateProfile(ann, 0, nullptr));
    CProfilesWnd* window = f.Open(11);
    CGUICheckBox::AsCheckBox(window->FindChild("CheckboxRunTutorial"))->SetChecked(false, false);

    f.AnswerDialogs(0x1);   // Cancel
    TypeAndConfirm(f, "Ann");
    EXPECT_EQ(f.dialogRuns, 1);
    EXPECT_EQ(f.lastCaption, "Profile exists");
    EXPECT_EQ(f.lastBody, "A profile of this name exists already. Replace it?");
    EXPECT_FALSE(window->IsHidden());
    EXPECT_FALSE(f.DispatchOne());

    f.AnswerDialogs(0x2);   // OK
    TypeAndConfirm(f, "Ann");
    EXPECT_EQ(f.dialogRuns, 2);
    EXPECT_EQ(f.lastCaption, "Profile exists");
    ASSERT_EQ(profiles->GetProfileCount(), 1);
    EXPECT_EQ(profiles->GetCurrentProfileIndex(), 0);
    ASSERT_TRUE(f.DispatchOne());
    EXPECT_EQ(f.dispatched().back(), 17);
}

// The tutorial box decides whether the new game shows tutorials at all, and the option keeps that
// choice when the globe resumes: unticked, the globe opens with tutorials off and no tutorial window
// over it; ticked, tutorials are on for the tutorial mission.
TEST(CProfilesWnd, TheTutorialBoxSwitchesTutorialsForTheNewGame)
{
    for (bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial);
        ProfilesFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        ConfigFile& config = *f.shell.App().GetConfig();
        config.SetBool("system/tutorial", !tutorial);
        f.Key(78);
        f.DispatchOne();
        CProfilesWnd* window = f.Window();
        CGUICheckBox::AsCheckBox(window->FindChild("CheckboxRunTutorial"))->SetChecked(tutorial, false);
        TypeAndConfirm(f, "Ann");
        f.DispatchOne();
        EXPECT_EQ(config.GetBool("system/tutorial", !tutorial), tutorial);
        if (tutorial)
            continue;
        for (int frame = 0; frame < 5 && f.game->GetState() != CGameApp::asGeosphere; ++frame)
            f.Frames(1);
        ASSERT_EQ(f.game->GetState(), CGameApp::asGeosphere);
        f.Frames(3);
        ASSERT_NE(f.game->GetGameRoot(), nullptr);
        EXPECT_FALSE(f.game->GetGameRoot()->IsTutorialEnabled());
        ASSERT_NE(g_GameConfigDB, nullptr);
        EXPECT_FALSE(g_GameConfigDB->tutorialList.IsEnabled());
        EXPECT_TRUE(f.game->GetTutorialWnd()->IsHidden());
    }
}

// From the main menu: N opens the new-game mode, "Ann" and OK start the game through its loading
// (state 15, then the globe, 19); with the tutorial ticked the tutorial mission loads (22, state 30).
TEST(CProfilesWnd, FromTheMainMenuToTheNewGame)
{
    for (bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial);
        ProfilesFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        ASSERT_EQ(f.game->GetState(), CGameApp::asMainMenu);
        f.Key(78);
        f.DispatchOne();
        ASSERT_EQ(f.game->GetState(), CGameApp::asNewGame);
        CProfilesWnd* window = f.Window();
        EXPECT_EQ(window->GetMode(), 2);
        CGUICheckBox::AsCheckBox(window->FindChild("CheckboxRunTutorial"))->SetChecked(tutorial, false);
        TypeAndConfirm(f, "Ann");
        f.DispatchOne();
        EXPECT_EQ(f.dispatched().back(), tutorial ? 22 : 17);
        EXPECT_EQ(f.game->GetState(), tutorial ? 30 : 15);
        if (!tutorial) {
            for (int frame = 0; frame < 5 && f.game->GetState() != CGameApp::asGeosphere; ++frame)
                f.Frames(1);
            EXPECT_EQ(f.game->GetState(), CGameApp::asGeosphere);
        }
    }
}

} // namespace
