#include "game/shell/app/CGameApp.h"

#include "game/shell/app/CGameRoot.h"
#include "game/shell/screens/CLoadingScreenWnd.h"
#include "game/shell/app/GameLayerSeams.h"
#include "platform/PlatMessage.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr int UNCHANGED = -1;

void NoIntro(ConfigFile& config)
{
    config.SetBool("nointro", true);
}

// The codes whose transitions end in each state.
const std::map<int, std::vector<int>>& EnteringCodes()
{
    static const std::map<int, std::vector<int>> codes = {
        {1, {5, 8, 10, 12, 20, 72, 78, 79, 80, 92}},
        {3, {4, 6}}, {4, {7}}, {5, {9}}, {6, {11}}, {7, {85}}, {8, {86}}, {9, {87}}, {10, {88}}, {11, {89}},
        {12, {90}}, {13, {100, 101}}, {14, {106, 107}}, {15, {17, 18}},
        {16, {74, 94, 95, 97, 99, 105, 111}},
        {17, {91, 93, 96, 98, 104, 110}},
        {18, {64}},
        {19, {13, 14, 16, 21, 25, 29, 33, 37, 41, 45, 47, 54, 65, 81, 113, 115, 117, 124, 136}},
        {20, {24, 27, 28, 31, 32, 35, 36, 39, 40, 43, 50, 130, 132, 134}},
        {21, {46, 49, 51, 118}}, {22, {55, 59}}, {23, {44}}, {24, {26, 30, 34, 38, 42}}, {25, {48}},
        {26, {58}}, {27, {52, 60}}, {28, {19, 82, 102, 103}}, {29, {70, 84, 108, 109}},
        {30, {22, 23, 53, 56, 57, 67, 125}}, {31, {61}}, {32, {15, 62, 66, 69, 71, 83}}, {33, {63}},
        {34, {68}}, {35, {73}}, {36, {112}}, {37, {114, 123}}, {38, {119, 120}}, {39, {121}},
        {40, {126, 128}}, {41, {127}}, {42, {116}}, {43, {122}}, {44, {131}}, {45, {129}}, {46, {133}},
        {47, {135}}, {48, {77}},
    };
    return codes;
}

// Each code from a fresh strategic game in an unrelated state (37 is not a state any code enters).
TEST(CGameAppDispatch, EveryCodeEndsInTheStateOfItsTransition)
{
    std::map<int, int> expected;
    for (const auto& [state, codes] : EnteringCodes())
        for (int code : codes)
            expected[code] = state;
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    CGameApp& game = *shell.game;
    for (int code = 0; code <= 140; ++code) {
        if (code == 1)
            continue;   // queues the quit: a test of its own
        SCOPED_TRACE(code);
        game.CreateGameRoot();
        constexpr int START = 37;
        game.SetState(START);
        game.DispatchCommand(code, nullptr, 0);
        const auto found = expected.find(code);
        EXPECT_EQ(game.GetState(), found == expected.end() ? START : found->second);
    }
}

// The same codes with no game at all (the windows posting most of them exist only in a game) still
// run: every window a transition needs is made on first use.
TEST(CGameAppDispatch, EveryCodeRunsWithoutAGame)
{
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    CGameApp& game = *shell.game;
    for (int code = 0; code <= 137; ++code) {
        if (code == 1)
            continue;
        SCOPED_TRACE(code);
        game.DispatchCommand(code, nullptr, 0);
        if (game.GetGameRoot())   // the loading continuations make one
            game.EndGame();
    }
}

struct PostedCase
{
    int startState;
    int code;
    int state;          // UNCHANGED: stays
};

TEST(CGameAppDispatch, PostedCodesReachTheDispatcherAtTheNextFrame)
{
    const PostedCase cases[] = {
        {CGameApp::asMainMenu, 75, UNCHANGED},
        {CGameApp::asMainMenu, 9, CGameApp::asProfiles},
        {CGameApp::asMainMenu, 137, UNCHANGED},
        {CGameApp::asGeosphere, 2, UNCHANGED},
        {CGameApp::asGeosphere, 76, UNCHANGED},
    };
    for (const PostedCase& c : cases) {
        SCOPED_TRACE(c.code);
        ShellTestApp shell;
        ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
        CGameApp& game = *shell.game;
        game.SetState(c.startState);
        shell.window->PostCommand(c.code, nullptr);
        EXPECT_EQ(game.GetState(), c.startState);   // nothing before the frame
        shell.Frame();
        EXPECT_EQ(game.GetState(), c.state == UNCHANGED ? c.startState : c.state);
        if (c.code == 9) {
            EXPECT_TRUE(game.GetMainMenuWnd()->IsHidden());
            EXPECT_FALSE(game.GetProfilesWnd()->IsHidden());
        } else {
            EXPECT_FALSE(game.GetMainMenuWnd()->IsHidden());   // nothing hidden or shown
        }
    }
}

// The logo ends with 4: the cinematics window goes on to the intro without being hidden or shown.
class CountingCinematics : public CCinematicsScreen
{
public:
    using CCinematicsScreen::CCinematicsScreen;
    bool Show() override { ++shows; return CCinematicsScreen::Show(); }
    void Hide() override { ++hides; CCinematicsScreen::Hide(); }
    int shows = 0;
    int hides = 0;
};

TEST(CGameAppDispatch, LogoEndSwitchesToTheIntroInPlace)
{
    SetGameWindowMaker(GW_CINEMATICS, [](GUIScreen* desktop) -> CGUIWnd* { return new CountingCinematics(desktop); });
    struct MakerReset { ~MakerReset() { SetGameWindowMaker(GW_CINEMATICS, nullptr); } } reset;
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(nullptr)) << shell.Failure();
    CGameApp& game = *shell.game;
    ASSERT_EQ(game.GetState(), CGameApp::asLogo);
    auto* cinematics = dynamic_cast<CountingCinematics*>(game.GetCinematicsWnd());
    ASSERT_NE(cinematics, nullptr);
    const int shows = cinematics->shows;
    const int hides = cinematics->hides;
    shell.window->PostCommand(4, nullptr);
    shell.Frame();
    EXPECT_EQ(game.GetState(), CGameApp::asIntro);
    EXPECT_EQ(cinematics->GetVideo(), 1);
    EXPECT_EQ(cinematics->shows, shows);
    EXPECT_EQ(cinematics->hides, hides);
    EXPECT_FALSE(cinematics->IsHidden());
}

// 1 queues the quit behind what is already queued: 9 still runs, then the private exit message that
// ends the main loop (with 0) waits for the loop; nothing was carried out after it.
TEST(CGameAppDispatch, QuitEndsTheLoopAfterTheCodesBeforeIt)
{
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    CGameApp& game = *shell.game;
    plat::Message waiting;
    while (plat::PeekMessage(waiting, nullptr, 0, 0, plat::PM_REMOVE)) {
    }
    shell.window->PostCommand(1, nullptr);
    shell.window->PostCommand(9, nullptr);
    shell.Frame();
    EXPECT_EQ(game.GetState(), CGameApp::asProfiles);
    EXPECT_FALSE(game.GetProfilesWnd()->IsHidden());
    ASSERT_TRUE(plat::PeekMessage(waiting, nullptr, plat::WM_APP_EXIT, plat::WM_APP_EXIT, plat::PM_REMOVE));
    EXPECT_EQ(waiting.window, shell.window->GetWindowHandle());
    EXPECT_EQ(waiting.wParam, 0u);
    EXPECT_FALSE(game.HasQueuedCommands());
}

TEST(CGameAppDispatch, ReturningFromManagementSetsOrClearsTheTutorialFlag)
{
    struct Case { int code; bool flag; };
    const Case cases[] = {{37, true}, {25, false}, {29, false}, {33, false}, {41, false}};
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    CGameApp& game = *shell.game;
    game.CreateGameRoot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        for (bool before : {true, false}) {
            game.GetGameRoot()->SetCanShowTutorial(before);
            game.DispatchCommand(c.code, nullptr, 0);
            EXPECT_EQ(game.GetGameRoot()->CanShowTutorial(), c.flag);
            EXPECT_EQ(game.GetState(), CGameApp::asGeosphere);
            EXPECT_FALSE(game.GetGeosphereWnd()->IsHidden());
            EXPECT_TRUE(game.GetManagementWnd()->IsHidden());
        }
    }
}

// A new game: 18 runs the loading inside the dispatch (state 15); the update pass of the same frame
// ends the sequence, and the loading window's 16 enters the globe at the next frame.
TEST(CGameAppDispatch, NewGameLoadsAndEntersTheGlobe)
{
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    CGameApp& game = *shell.game;
    shell.window->PostCommand(18, nullptr);
    shell.Frame();
    EXPECT_EQ(game.GetState(), CGameApp::asStrategicGameCreate);
    ASSERT_NE(game.GetGameRoot(), nullptr);
    EXPECT_TRUE(game.GetLoadingScreenWnd()->IsHidden());
    EXPECT_TRUE(game.HasQueuedCommands());
    shell.Frame();
    EXPECT_EQ(game.GetState(), CGameApp::asGeosphere);
    EXPECT_TRUE(game.GetLoadingScreenWnd()->IsHidden());
    EXPECT_FALSE(game.GetGeosphereWnd()->IsHidden());
    EXPECT_TRUE(game.GetGameRoot()->CanShowTutorial());
}

// The strategic game is lost (79) and quitting from the menus (20, 72): the game ends with the screen.
TEST(CGameAppDispatch, LeavingToTheMainMenuEndsTheGame)
{
    for (int code : {79, 20, 72, 78}) {
        SCOPED_TRACE(code);
        ShellTestApp shell;
        ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
        CGameApp& game = *shell.game;
        game.CreateGameRoot();
        game.GetGameRoot()->GetStratGame()->Resume();
        game.DispatchCommand(16, nullptr, 0);
        game.DispatchCommand(code, nullptr, 0);
        EXPECT_EQ(game.GetGameRoot(), nullptr);
        EXPECT_EQ(game.GetState(), CGameApp::asMainMenu);
        EXPECT_FALSE(game.GetMainMenuWnd()->IsHidden());
        if (code != 72) {   // the tactical quit leaves a globe that is not on screen alone
            EXPECT_TRUE(game.GetGeosphereWnd()->IsHidden());
        }
    }
}

// The home window is the Myrmecol window in the Myrmecol phase: the strategic load deactivates it,
// the strategic save activates it.
TEST(CGameAppDispatch, LoadAndSaveTreatTheMyrmecolHomeApart)
{
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    CGameApp& game = *shell.game;
    game.CreateGameRoot();
    game.GetGameRoot()->GetStratGame()->SetMyrmecolPhase(true);
    CGlobeScreen* myrmecol = game.GetMyrmecolWnd();
    myrmecol->Show();
    game.DispatchCommand(100, nullptr, 0);
    EXPECT_TRUE(myrmecol->IsHidden());
    EXPECT_TRUE(myrmecol->IsDisabled());
    myrmecol->Show();
    game.DispatchCommand(101, nullptr, 0);
    EXPECT_TRUE(myrmecol->IsHidden());
    EXPECT_FALSE(myrmecol->IsDisabled());
    EXPECT_EQ(game.GetState(), CGameApp::asStrategicLoadSave);
    EXPECT_TRUE(game.GetGeosphereWnd()->IsHidden());
}

// A new game root takes the place of one still present, which is destroyed first.
class CountedRoot : public CGameRoot
{
public:
    CountedRoot() { ++alive; }
    ~CountedRoot() override { --alive; }
    static inline int alive = 0;
};

class CountingGameApp : public CGameApp
{
protected:
    CGameRoot* NewGameRoot() override
    {
        created.push_back(CountedRoot::alive);
        return new CountedRoot;
    }

public:
    std::vector<int> created;   // roots alive when each new one was made
};

TEST(CGameAppDispatch, ANewRootReplacesTheOldOneAfterDestroyingIt)
{
    ShellTestApp shell;
    shell.makeGame = [] { return new CountingGameApp; };
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    auto& game = static_cast<CountingGameApp&>(*shell.game);
    game.CreateGameRoot();
    game.DispatchCommand(18, nullptr, 0);   // a new game over the old one
    EXPECT_EQ(game.created, (std::vector<int>{0, 0}));
    EXPECT_EQ(CountedRoot::alive, 1);
    game.EndGame();
    EXPECT_EQ(CountedRoot::alive, 0);
}

} // namespace

// Back from the pre-mission equipment the briefing is the active window, although the home window
// is shown after it: a click on it then works at once instead of only activating it (whose release
// the input barrier of the activation would swallow).
TEST(CGameAppDispatch, BackFromEquipmentTheBriefingIsTheActiveWindow)
{
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    CGameApp& game = *shell.game;
    game.CreateGameRoot();
    game.DispatchCommand(52, nullptr, 0);
    game.DispatchCommand(55, nullptr, 0);
    EXPECT_TRUE(game.GetBriefingWnd()->IsHidden());
    game.DispatchCommand(60, nullptr, 0);
    ASSERT_EQ(game.GetState(), CGameApp::asBriefing);
    CGUIWnd* briefing = game.GetBriefingWnd();
    EXPECT_FALSE(briefing->IsHidden());
    EXPECT_FALSE(game.GetGeosphereWnd()->IsHidden());
    EXPECT_EQ(game.GetActiveWindow(), briefing);
}
