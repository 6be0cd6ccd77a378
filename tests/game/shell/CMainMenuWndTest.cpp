#include "game/shell/screens/CMainMenuWnd.h"

#include "game/shell/saves/CProfileManager.h"
#include "game/shell/saves/CSaveManager.h"
#include "tests/game/shell/DialogTestSupport.h"
#include "tests/game/shell/ShellWindowSupport.h"

#include <gtest/gtest.h>

#include <string>

using shellwin::WindowFixture;

namespace {

const char* const BUTTONS[] = {"ButtonResumeGame", "ButtonStartNewGame", "ButtonProfiles", "ButtonLoadGame",
                               "ButtonOptions",    "ButtonCinematics",   "ButtonCredits",  "ButtonQuit"};

std::string Definition()
{
    std::string controls;
    int y = 100;
    for (const char* name : BUTTONS) {
        controls += dialogtest::Button(name, 20, y);
        y += 30;
    }
    controls += dialogtest::Label("LabelVersion", 20, 10, 200, 20) + dialogtest::Label("LabelName", 20, 40, 200, 20);
    return dialogtest::Window("MainMenuWnd", controls);
}

struct MenuFixture : WindowFixture
{
    bool Start()
    {
        shellwin::MakePatch({{"Share/Configs/Interface/MainMenuWnd_opt.txt", Definition()}});
        return WindowFixture::Start();
    }
    CMainMenuWnd* Menu() { return dynamic_cast<CMainMenuWnd*>(game->GetMainMenuWnd()); }
    bool Usable(const char* name)
    {
        const CGUIWnd* control = CGUIWnd::AsWnd(Menu()->FindChild(name));
        return control && !control->IsDisabled();
    }
};

std::string Ansi(const olk::CWString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += char(text.GetBuffer()[i]);
    return out;
}

TEST(CMainMenuWnd, ClassNames)
{
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CMainMenuWnd* menu = f.Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->GetClassName(), "CMainMenuWnd");
    EXPECT_TRUE(menu->IsClass("CMainMenuWnd"));
    EXPECT_FALSE(menu->IsClass("CGUIWnd"));
    for (const char* base : {"CGUIWnd", "CGUIDrawable", "CGUICmdTarget", "CGUIHierarchyObject"})
        EXPECT_TRUE(menu->IsDerivedFrom(base)) << base;
}

// The first start: no profile at all, so only a new game, the two video buttons and Quit are usable
// and the name label is empty; the version label shows the program's version.
TEST(CMainMenuWnd, WithoutAProfileOnlyTheFourButtonsAreUsable)
{
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CMainMenuWnd* menu = f.Menu();
    ASSERT_EQ(f.game->GetState(), CGameApp::asMainMenu);
    EXPECT_FALSE(menu->IsHidden());
    EXPECT_EQ(menu->GetProfileManager(), f.game->GetProfileManager());
    for (const char* name : BUTTONS) {
        SCOPED_TRACE(name);
        const bool usable = std::string(name) == "ButtonStartNewGame" || std::string(name) == "ButtonCinematics" ||
                            std::string(name) == "ButtonCredits" || std::string(name) == "ButtonQuit";
        EXPECT_EQ(f.Usable(name), usable);
    }
    const CGUIWnd* label = CGUIWnd::AsWnd(menu->FindChild("LabelName"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetCaption().GetText().GetLength(), 0);
    const CGUIWnd* version = CGUIWnd::AsWnd(menu->FindChild("LabelVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(Ansi(version->GetCaption().GetText()), f.shell.App().GetVersionText());
}

// Each button hides the menu and posts its command with the menu as sender; both video buttons
// start the credits.
TEST(CMainMenuWnd, ButtonsPostTheirCommands)
{
    const struct { const char* button; int command; } cases[] = {
        {"ButtonStartNewGame", 11}, {"ButtonProfiles", 9}, {"ButtonLoadGame", 90}, {"ButtonOptions", 85},
        {"ButtonCinematics", 7},    {"ButtonCredits", 7},  {"ButtonQuit", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        MenuFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        CMainMenuWnd* menu = f.Menu();
        f.game->dispatched.clear();
        EXPECT_TRUE(menu->HandleEvent(c.button, 5, menu->FindChild(c.button)));
        EXPECT_TRUE(menu->IsHidden());
        if (c.command == 1)
            continue;   // the quit ends the loop: its own test in the dispatcher's tests
        ASSERT_TRUE(f.DispatchOne());
        ASSERT_EQ(f.game->dispatched.size(), 1u);
        EXPECT_EQ(f.game->dispatched[0], c.command);
        EXPECT_EQ(f.game->senders[0], menu);
    }
}

// Resume without a profile does nothing, by click or by Enter.
TEST(CMainMenuWnd, ResumeWithoutAProfileDoesNothing)
{
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CMainMenuWnd* menu = f.Menu();
    f.game->dispatched.clear();
    menu->HandleEvent("ButtonResumeGame", 5, menu->FindChild("ButtonResumeGame"));
    EXPECT_EQ(menu->OnKeyDown(13, 0, 0), 0);
    EXPECT_FALSE(menu->IsHidden());
    EXPECT_FALSE(f.DispatchOne());
}

// N starts a new game whatever its button's state; L and P only with their buttons usable, but the
// keys count as handled either way; other keys are not the menu's.
TEST(CMainMenuWnd, Keys)
{
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CMainMenuWnd* menu = f.Menu();
    f.game->dispatched.clear();
    EXPECT_EQ(menu->OnKeyDown(76, 0, 0), 0);
    EXPECT_EQ(menu->OnKeyDown(80, 0, 0), 0);
    EXPECT_EQ(menu->OnKeyDown(65, 0, 0), 1);
    EXPECT_FALSE(menu->IsHidden());
    EXPECT_FALSE(f.DispatchOne());

    CGUIWnd::AsWnd(menu->FindChild("ButtonProfiles"))->Enable();
    EXPECT_EQ(menu->OnKeyDown(80, 0, 0), 0);
    EXPECT_TRUE(menu->IsHidden());
    ASSERT_TRUE(f.DispatchOne());
    EXPECT_EQ(f.game->dispatched.back(), 9);
    EXPECT_EQ(f.game->GetState(), CGameApp::asProfiles);

    f.game->DispatchCommand(10, nullptr, 0);   // back to the menu, refreshed
    ASSERT_FALSE(menu->IsHidden());
    CGUIWnd::AsWnd(menu->FindChild("ButtonStartNewGame"))->Disable();
    f.Key(78);
    EXPECT_TRUE(menu->IsHidden());
    ASSERT_TRUE(f.DispatchOne());
    EXPECT_EQ(f.game->dispatched.back(), 11);
    EXPECT_EQ(f.game->GetState(), CGameApp::asNewGame);
}

olk::CLocString Wide(const char* text)
{
    olk::CLocString out(text);
    out.SetTextFromKey();
    return out;
}

// Profiles but none current: the name label hides, resuming and loading are not offered, the
// profiles and options windows are.
TEST(CMainMenuWnd, ProfilesWithoutACurrentOne)
{
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CProfileManager* profiles = f.game->GetProfileManager();
    ASSERT_TRUE(profiles->CreateProfile(Wide("Ann"), 1, nullptr));
    ASSERT_TRUE(profiles->CreateProfile(Wide("Bob"), 1, nullptr));
    profiles->DeleteProfile(profiles->GetCurrentProfileIndex());
    ASSERT_FALSE(profiles->HasCurrentProfile());
    ASSERT_EQ(profiles->GetProfileCount(), 1);
    f.game->DispatchCommand(10, nullptr, 0);   // the menu shown again, refreshed
    CMainMenuWnd* menu = f.Menu();
    EXPECT_TRUE(CGUIWnd::AsWnd(menu->FindChild("LabelName"))->IsHidden());
    EXPECT_FALSE(f.Usable("ButtonResumeGame"));
    EXPECT_FALSE(f.Usable("ButtonLoadGame"));
    EXPECT_TRUE(f.Usable("ButtonProfiles"));
    EXPECT_TRUE(f.Usable("ButtonOptions"));
}

// The current profile's last save is offered and Enter loads it (91 for a strategic save); once that
// save is deleted, resuming is not offered and Enter does nothing.
TEST(CMainMenuWnd, ResumeLoadsTheLastSave)
{
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CProfileManager* profiles = f.game->GetProfileManager();
    ASSERT_TRUE(profiles->CreateProfile(Wide("Ann"), 1, nullptr));
    f.game->CreateGameRoot();
    CSaveManager* saves = profiles->GetSaveManager();
    ASSERT_TRUE(saves->SaveGame(Wide("Base One"), nullptr, 0, true, olk::CAString()));
    f.game->EndGame();
    f.game->DispatchCommand(10, nullptr, 0);
    CMainMenuWnd* menu = f.Menu();
    const CGUIWnd* label = CGUIWnd::AsWnd(menu->FindChild("LabelName"));
    EXPECT_FALSE(label->IsHidden());
    EXPECT_EQ(Ansi(label->GetCaption().GetText()), "Ann");
    EXPECT_TRUE(f.Usable("ButtonResumeGame"));
    EXPECT_TRUE(f.Usable("ButtonLoadGame"));
    f.game->dispatched.clear();
    EXPECT_EQ(menu->OnKeyDown(13, 0, 0), 0);
    EXPECT_TRUE(menu->IsHidden());
    ASSERT_TRUE(f.DispatchOne());
    EXPECT_EQ(f.game->dispatched.front(), 91);
    f.game->EndGame();

    saves->DeleteSave(0);
    f.game->DispatchCommand(10, nullptr, 0);
    EXPECT_FALSE(f.Usable("ButtonResumeGame"));
    EXPECT_FALSE(f.Usable("ButtonLoadGame"));
    f.game->dispatched.clear();
    menu->OnKeyDown(13, 0, 0);
    EXPECT_FALSE(menu->IsHidden());
    EXPECT_FALSE(f.DispatchOne());
}

// A lost war ends the game: back at the main menu there is no game to resume, also after the menu is
// refreshed again, and Enter loads nothing; the war's saves can still be loaded by choice. The next
// save the player makes is offered again.
TEST(CMainMenuWnd, NothingToResumeAfterALostWar)
{
    MenuFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CProfileManager* profiles = f.game->GetProfileManager();
    ASSERT_TRUE(profiles->CreateProfile(Wide("Ann"), 1, nullptr));
    f.game->CreateGameRoot();
    CSaveManager* saves = profiles->GetSaveManager();
    ASSERT_TRUE(saves->SaveGame(Wide("Before the end"), nullptr, 0, true, olk::CAString()));
    ASSERT_TRUE(profiles->HasLastSave());
    f.game->DispatchCommand(79, nullptr, 0);
    ASSERT_EQ(f.game->GetGameRoot(), nullptr);
    CMainMenuWnd* menu = f.Menu();
    ASSERT_FALSE(menu->IsHidden());
    EXPECT_FALSE(f.Usable("ButtonResumeGame"));
    EXPECT_TRUE(f.Usable("ButtonLoadGame"));
    f.game->DispatchCommand(10, nullptr, 0);
    EXPECT_FALSE(f.Usable("ButtonResumeGame"));
    f.game->dispatched.clear();
    menu->OnKeyDown(13, 0, 0);
    EXPECT_FALSE(menu->IsHidden());
    EXPECT_FALSE(f.DispatchOne());

    f.game->CreateGameRoot();
    ASSERT_TRUE(saves->SaveGame(Wide("A new war"), nullptr, 0, true, olk::CAString()));
    f.game->EndGame();
    f.game->DispatchCommand(10, nullptr, 0);
    EXPECT_TRUE(f.Usable("ButtonResumeGame"));
}

} // namespace
