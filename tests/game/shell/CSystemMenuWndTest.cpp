#include "game/shell/screens/CSystemMenuWnd.h"

#include "game/shell/saves/CProfileManager.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/shell/dialogs/CZUNDialogWnd.h"
#include "game/tactgui/CTactGameWnd.h"
#include "tests/game/shell/DialogTestSupport.h"
#include "tests/game/shell/ShellWindowSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using shellwin::WindowFixture;

namespace {

const char* const BUTTONS[] = {"ButtonResumeGame", "ButtonSaveGame", "ButtonOptions", "ButtonLoadGame",
                               "ButtonQuitToMainMenu", "ButtonSaveQuitToMainMenu"};

std::string Definition()
{
    std::string controls;
    int y = 40;
    for (const char* name : BUTTONS) {
        controls += dialogtest::Button(name, 20, y);
        y += 25;
    }
    return dialogtest::Window("SystemMenuWnd", controls);
}

struct MenuFixture : WindowFixture
{
    bool Start()
    {
        shellwin::MakePatch({{"Share/Configs/Interface/SystemMenuWnd_opt.txt", Definition()},
                             {"Share/Configs/Interface/ZUNDialogWnd_opt.txt", dialogtest::MessageDialogDefinition()}});
        if (!WindowFixture::Start())
            return false;
        return static_cast<olk::CFatVirtualFileSystem*>(olk::g_vfs)->InitPatchManager("mod*.vfs", false) == 0;
    }
    CSystemMenuWnd* Menu(int mode)
    {
        auto* menu = dynamic_cast<CSystemMenuWnd*>(game->GetSystemMenuWnd());
        menu->SetMode(mode);
        menu->Show();
        game->dispatched.clear();
        return menu;
    }
    // The message dialog answers at once: OK (0x2) or Cancel (0x1).
    void AnswerDialogs(int answer)
    {
        auto* dialog = dynamic_cast<CZUNDialogWnd*>(game->GetDialogWnd(4));
        ASSERT_NE(dialog, nullptr);
        dialog->SetApp(nullptr);
        dialog->SetPump([this, dialog, answer] {
            ++dialogRuns;
            if (answer == CZUNDialogWnd::ANSWER_OK)
                dialog->OK();
            else
                dialog->Cancel();
            if (dialog->IsRunning())
                dialog->EndModal();
        });
    }
    // The first posted command, -1 for none.
    int Posted()
    {
        if (!DispatchOne())
            return -1;
        return game->dispatched.front();
    }
    int dialogRuns = 0;
};

TEST(CSystemMenuWnd, ClassNamesAndStacking)
{
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CSystemMenuWnd* menu = f.Menu(0);
    EXPECT_STREQ(menu->GetClassName(), "CSystemMenuWnd");
    EXPECT_TRUE(menu->IsClass("CSystemMenuWnd"));
    EXPECT_FALSE(menu->IsClass("CGUIWnd"));
    for (const char* base : {"CGUIWnd", "CGUIDrawable", "CGUICmdTarget", "CGUIHierarchyObject"})
        EXPECT_TRUE(menu->IsDerivedFrom(base)) << base;
    EXPECT_TRUE(menu->StaysInFront());
    EXPECT_FALSE(menu->IsSaved());
}

TEST(CSystemMenuWnd, ModeSetsTheTitle)
{
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    const struct { int mode; const char* key; } cases[] = {
        {0, "_DEBUG_CAPTION_STRATEGIC"}, {1, "_DEBUG_CAPTION_TACTICAL"}, {2, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CSystemMenuWnd* menu = f.Menu(c.mode);
        EXPECT_EQ(menu->GetMode(), c.mode);
        EXPECT_STREQ(menu->GetCaption().GetKey().c_str(), c.key);
        EXPECT_EQ(menu->GetCaption().GetText().IsEmpty(), c.key[0] == 0);
    }
}

// Each choice by button and by key posts its mode's command with the menu as sender; the load
// leaves the hiding to its transition; a mode outside 0 and 1 posts nothing.
TEST(CSystemMenuWnd, ChoicesPostTheirModesCommands)
{
    struct Case { const char* button; int key; int strategic; int tactical; bool hides; };
    const Case cases[] = {
        {"ButtonResumeGame", 27, 21, 71, true},
        {"ButtonSaveGame", 83, 101, 107, true},
        {"ButtonOptions", 79, 87, 89, true},
        {"ButtonLoadGame", 76, 100, 106, false},
    };
    for (const Case& c : cases)
        for (int mode = 0; mode <= 2; ++mode)
            for (bool byKey : {false, true}) {
                SCOPED_TRACE(std::string(c.button) + " mode " + std::to_string(mode) + (byKey ? " key" : ""));
                MenuFixture f;
                ASSERT_TRUE(f.Start()) << f.shell.Failure();
                CSystemMenuWnd* menu = f.Menu(mode);
                if (byKey)
                    EXPECT_EQ(menu->OnKeyDown(c.key, 0, 0), 0);
                else
                    menu->HandleEvent(c.button, 5, menu->FindChild(c.button));
                const int expected = mode == 0 ? c.strategic : mode == 1 ? c.tactical : -1;
                EXPECT_EQ(menu->IsHidden(), expected >= 0 && c.hides);
                GUIWndManager* manager = f.game;
                ASSERT_EQ(manager->HasQueuedCommands(), expected >= 0);
                if (expected < 0)
                    continue;
                // The command's transition needs a game: only the posting is looked at here.
                f.game->SetState(CGameApp::asStrategicSystemMenu);
                EXPECT_EQ(f.Posted(), expected);
                EXPECT_EQ(f.game->senders.front(), menu);
            }
}

// Quit asks unless the game was just saved from the menu; only OK leaves, Cancel keeps the menu
// shown and posts nothing; after Resume it asks again.
TEST(CSystemMenuWnd, QuitAsksUnlessJustSaved)
{
    struct Case { int mode; bool saved; int answer; int dialogs; int posted; };
    const Case cases[] = {
        {0, false, 0x1, 1, -1}, {0, false, 0x2, 1, 20}, {1, false, 0x2, 1, 72},
        {0, true, 0x1, 0, 20},  {1, true, 0x1, 0, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.saved ? " saved " : " ") + std::to_string(c.answer));
        MenuFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        f.AnswerDialogs(c.answer);
        CSystemMenuWnd* menu = f.Menu(c.mode);
        menu->SetReturningFromSave(c.saved);
        menu->HandleEvent("ButtonQuitToMainMenu", 5, menu->FindChild("ButtonQuitToMainMenu"));
        EXPECT_EQ(f.dialogRuns, c.dialogs);
        EXPECT_EQ(menu->IsHidden(), c.posted >= 0);
        EXPECT_EQ(f.Posted(), c.posted);
        if (c.posted >= 0) {
            EXPECT_FALSE(menu->IsSaved());
        }
    }
    // Quit (key 192) after Resume asks again.
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    f.AnswerDialogs(0x1);
    CSystemMenuWnd* menu = f.Menu(0);
    menu->SetReturningFromSave(true);
    menu->Resume();
    EXPECT_FALSE(menu->IsSaved());
    menu->Show();
    EXPECT_EQ(menu->OnKeyDown(192, 0, 0), 0);
    EXPECT_EQ(f.dialogRuns, 1);
}

// A save that is not written (no profile, so no save manager) posts nothing and the menu comes back.
TEST(CSystemMenuWnd, SaveAndQuitGoesOnOnlyWhenTheSaveWasWritten)
{
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CSystemMenuWnd* menu = f.Menu(0);
    menu->SetSaveManager(nullptr);
    menu->SetReturningFromSave(true);
    EXPECT_EQ(menu->OnKeyDown(13, 0, 0), 0);
    EXPECT_FALSE(menu->IsHidden());
    EXPECT_FALSE(menu->IsSaved());
    EXPECT_EQ(f.Posted(), -1);
    EXPECT_EQ(menu->OnKeyDown(65, 0, 0), 1);
}

// With a profile and a game: Enter writes "autosave" over the old one without asking and posts 20,
// which ends the game at the main menu.
TEST(CSystemMenuWnd, EnterWritesTheAutosaveAndLeaves)
{
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    f.AnswerDialogs(0x1);
    CProfileManager* profiles = f.game->GetProfileManager();
    olk::CLocString name("Ann");
    name.SetTextFromKey();
    ASSERT_TRUE(profiles->CreateProfile(name, 1, nullptr));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        f.game->CreateGameRoot();
        f.game->SetState(CGameApp::asStrategicSystemMenu);
        CSystemMenuWnd* menu = f.Menu(0);
        menu->SetSaveManager(profiles->GetSaveManager());
        EXPECT_EQ(menu->OnKeyDown(13, 0, 0), 0);
        EXPECT_EQ(f.dialogRuns, 0);
        EXPECT_TRUE(std::filesystem::exists("Profiles/Ann/Saves/autosave.vfs"));
        EXPECT_EQ(f.Posted(), 20);
        EXPECT_EQ(f.game->GetState(), CGameApp::asMainMenu);
        EXPECT_EQ(profiles->GetSaveManager()->GetSaveCount(), 1);
    }
}

} // namespace

// A new game with the tutorial ticked starts the tactical game in the tactical window. Escape there
// opens the system menu in its tactical mode; Escape in the menu resumes, Load leads to the tactical load window and back, and a confirmed Quit
// reaches the main menu with the game ended. The windows are the shipped ones.
TEST(CSystemMenuWnd, EscapeOnTheTacticalWindowOpensTheTacticalMenuWhichLeadsBackToTheMainMenu)
{
    SetGameWindowMaker(GW_TACT_GAME, &CTactGameWnd::Make);
    struct Unregister
    {
        ~Unregister() { SetGameWindowMaker(GW_TACT_GAME, nullptr); }
    } unregister;
    MenuFixture f;
    ASSERT_TRUE(f.WindowFixture::Start()) << f.shell.Failure();
    CGameApp& game = *f.game;
    f.AnswerDialogs(CZUNDialogWnd::ANSWER_OK);
    game.DispatchCommand(22, nullptr, 0);   // the profiles window's new game with the tutorial
    f.Frames(3);
    ASSERT_EQ(game.GetState(), CGameApp::asTacticalGame);
    CTactGameScreen* tactical = game.GetTactGameWnd();
    ASSERT_FALSE(tactical->IsHidden());
    // The windows made on first use meanwhile (the tutorial window) wait hidden without the keys.
    EXPECT_EQ(game.GetActiveWindow(), tactical);

    f.Key(27);
    f.Frames();
    ASSERT_EQ(game.GetState(), CGameApp::asTacticalSystemMenu);
    auto* menu = dynamic_cast<CSystemMenuWnd*>(game.GetSystemMenuWnd());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->IsHidden());
    EXPECT_EQ(menu->GetMode(), 1);

    f.Key(27);   // Escape in the menu: back to the game, and the menu comes again
    f.Frames();
    EXPECT_EQ(game.GetState(), CGameApp::asTacticalGame);
    EXPECT_TRUE(menu->IsHidden());
    f.Key(27);
    f.Frames();
    ASSERT_EQ(game.GetState(), CGameApp::asTacticalSystemMenu);

    f.Key('L');
    f.Frames();
    EXPECT_EQ(game.GetState(), CGameApp::asTacticalLoadSave);
    EXPECT_FALSE(game.GetLoadSaveWnd()->IsHidden());
    f.Key(27);
    f.Frames();
    ASSERT_EQ(game.GetState(), CGameApp::asTacticalSystemMenu);

    menu->HandleEvent("ButtonQuitToMainMenu", 5, menu->FindChild("ButtonQuitToMainMenu"));
    f.Frames(2);
    EXPECT_EQ(f.dialogRuns, 1);
    EXPECT_EQ(game.GetState(), CGameApp::asMainMenu);
    EXPECT_FALSE(game.GetMainMenuWnd()->IsHidden());
    EXPECT_TRUE(tactical->IsHidden());
    EXPECT_TRUE(menu->IsHidden());
    EXPECT_EQ(game.GetGameRoot(), nullptr);
}
