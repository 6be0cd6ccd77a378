/*
 * Checks how the game application starts, names its states, makes its windows and dialogs, and
 * moves between screens. Two tests call static functions only; the others start their own
 * ShellTestApp, whose callback adjusts the configuration before the application reads it. They
 * then drive the application with codes, key events and frames. A dispatched code acts at once,
 * while a posted one waits for the next frame, so the state is checked after that frame. Tests
 * that enter the strategic layer create the game root first.
 */
#include "game/shell/app/CGameApp.h"

#include "game/configdb/tables/TutorialList.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/screens/CLoadingScreenWnd.h"
#include "libvorrel/gui/dialogs/CGUIApplicationConsoleWnd.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "libvorrel/gui/dialogs/CGUIInputDlgWnd.h"
#include "libvorrel/gui/dialogs/CGUITreeLog.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "olk/CAString.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Passed to Start as the configuration callback. With this setting the application opens on the
// main menu instead of the logo video.
void NoIntro(ConfigFile& config)
{
    config.SetBool("nointro", true);
}

// Turns the output parameter into a return value that can be compared directly. A number outside
// the known states gives an empty string.
std::string StateName(int state)
{
    olk::CAString name;
    CGameApp::GetStateName(state, name);
    return name.c_str();
}

// A missing music engine or an unknown style gives an empty string, so a test fails on the
// comparison and not on a null pointer.
std::string MainStyleName(CGameApp& game)
{
    MusicEngine* music = game.GetMusicEngine();
    const MusicMainStyle* style = music ? music->GetMainStyle(music->GetCurrentMainStyle()) : nullptr;
    return style ? style->name.c_str() : "";
}

TEST(CGameApp, StateNames)
{
    struct Case { int state; const char* name; };
    // The last two rows lie just outside the range: 48 is the highest state with a name, so 49 and
    // -1 must both give an empty one.
    const Case cases[] = {
        {0, "asApplicationStart"}, {1, "asMainMenu"}, {2, "asLogo"}, {5, "asProfiles"}, {19, "asGeosphere"},
        {32, "asTacticalGame"}, {44, "asSendMaterial"}, {47, "asMyrmecolVideo"}, {48, "asOutro"}, {49, ""}, {-1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(StateName(c.state), c.name);
    }
}

// The text is the path behind its last Environments folder, three spaces and the time of day in
// brackets. For example, Tactical/Environments/Desert/x with day time 2 becomes Desert/x followed
// by [night].
TEST(CGameApp, MissionDiagnosticText)
{
    struct Case { const char* file; int dayTime; const char* text; };
    // The folder is found whatever its case, and a path without it is kept whole. When the path
    // ends with the folder name, nothing of it remains. Day times 1, 2 and 4 have names; 0 and 3
    // give N/A.
    const Case cases[] = {
        {"Tactical/Environments/Desert/x", 2, "Desert/x   [night]"},
        {"Tactical/Foo/y", 3, "Tactical/Foo/y   [N/A]"},
        {"tactical/ENVIRONMENTS/Jungle/a", 1, "Jungle/a   [day]"},
        {"Environments/a/Environments/b", 4, "b   [twilight]"},   // the last one wins
        {"x/environments", 0, "   [N/A]"},
        {"", 1, "   [day]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        olk::CAString text;
        CGameApp::FormatMissionDiagText(c.file, c.dayTime, text);
        EXPECT_STREQ(text.c_str(), c.text);
    }
}

TEST(CGameApp, WithNoIntroTheMainMenuIsTheFirstScreen)
{
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    CGameApp& game = *shell.game;
    EXPECT_EQ(game.GetState(), CGameApp::asMainMenu);
    EXPECT_EQ(StateName(game.GetState()), "asMainMenu");
    CMainMenuScreen* menu = game.GetMainMenuWnd();
    EXPECT_FALSE(menu->IsHidden());
    EXPECT_STREQ(menu->GetName().c_str(), "MainMenuWnd");   // read from its definition
    EXPECT_NE(menu->FindChild("ButtonQuit"), nullptr);
    EXPECT_TRUE(game.GetCinematicsWnd()->IsHidden());
    // Entering the main menu also chooses the music, which is checked by the name of the style
    // because its index depends on the music data.
    EXPECT_EQ(MainStyleName(game), "Strategic");
}

TEST(CGameApp, WithoutNoIntroTheLogoVideoPlays)
{
    ShellTestApp shell;
    // No callback is given, so the intro setting keeps its default.
    ASSERT_TRUE(shell.Start(nullptr)) << shell.Failure();
    CGameApp& game = *shell.game;
    EXPECT_EQ(game.GetState(), CGameApp::asLogo);
    EXPECT_FALSE(game.GetCinematicsWnd()->IsHidden());
    EXPECT_EQ(game.GetCinematicsWnd()->GetVideo(), 0);
    // The main menu window already exists at this point but has to stay hidden behind the video.
    EXPECT_TRUE(game.GetMainMenuWnd()->IsHidden());
}

// Every getter makes its window once, hidden, from its own definition file, on the window stack.
TEST(CGameApp, GettersMakeEachWindowOnceFromItsDefinition)
{
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    CGameApp& game = *shell.game;
    // The table includes windows of the globe and of missions, so the root is there before their
    // getters are called.
    game.CreateGameRoot();
    // The getters return different window types. Each lambda converts its result to the common
    // base and captures nothing, so it fits a plain function pointer.
    struct Getter { int id; CGUIWnd* (*get)(CGameApp&); const char* name; };
    const Getter getters[] = {
        {GW_MANAGEMENT, [](CGameApp& g) -> CGUIWnd* { return g.GetManagementWnd(); }, "ManagementWnd"},
        {GW_TEAM_MANAGEMENT, [](CGameApp& g) -> CGUIWnd* { return g.GetTeamManagementWnd(); }, "TeamManagementWnd"},
        {GW_GEOSPHERE, [](CGameApp& g) -> CGUIWnd* { return g.GetGeosphereWnd(); }, "GeosphereWnd"},
        {GW_MYRMECOL, [](CGameApp& g) -> CGUIWnd* { return g.GetMyrmecolWnd(); }, "MyrmecolWnd"},
        {GW_SPACESHIP_CONSTRUCTION, [](CGameApp& g) -> CGUIWnd* { return g.GetSpaceshipConstructionWnd(); },
         "SpaceshipConstructionWnd"},
        {GW_BRIEFING, [](CGameApp& g) -> CGUIWnd* { return g.GetBriefingWnd(); }, "BriefingWnd"},
        {GW_TACT_EQUIP, [](CGameApp& g) -> CGUIWnd* { return g.GetTactEquipWnd(); }, "TactEquipWnd"},
        {GW_TACT_GAME, [](CGameApp& g) -> CGUIWnd* { return g.GetTactGameWnd(); }, "TactGameWnd"},
        {GW_ZUNOPEDIA, [](CGameApp& g) -> CGUIWnd* { return g.GetZunopediaWnd(); }, "ZunopediaWnd"},
        {GW_MAIN_MENU, [](CGameApp& g) -> CGUIWnd* { return g.GetMainMenuWnd(); }, "MainMenuWnd"},
        {GW_OPTIONS, [](CGameApp& g) -> CGUIWnd* { return g.GetOptionsWnd(); }, "OptionsWnd"},
        {GW_CINEMATICS, [](CGameApp& g) -> CGUIWnd* { return g.GetCinematicsWnd(); }, "CinematicsWnd"},
        {GW_PROFILES, [](CGameApp& g) -> CGUIWnd* { return g.GetProfilesWnd(); }, "ProfilesWnd"},
        {GW_LOADING_SCREEN, [](CGameApp& g) -> CGUIWnd* { return g.GetLoadingScreenWnd(); }, "LoadingScreenWnd"},
        {GW_SYSTEM_MENU, [](CGameApp& g) -> CGUIWnd* { return g.GetSystemMenuWnd(); }, "SystemMenuWnd"},
        {GW_DEPLOYMENT, [](CGameApp& g) -> CGUIWnd* { return g.GetDeploymentWnd(); }, "DeploymentWnd"},
        {GW_DEBRIEFING, [](CGameApp& g) -> CGUIWnd* { return g.GetDebriefingWnd(); }, "DebriefingWnd"},
        {GW_LOAD_SAVE, [](CGameApp& g) -> CGUIWnd* { return g.GetLoadSaveWnd(); }, "LoadSaveWnd"},
        {GW_ASK_MATERIAL, [](CGameApp& g) -> CGUIWnd* { return g.GetAskMaterialWnd(); }, "AskMaterialWnd"},
        {GW_SEND_MATERIAL, [](CGameApp& g) -> CGUIWnd* { return g.GetSendMaterialWnd(); }, "SendMaterialWnd"},
        {GW_ASK_PEOPLE, [](CGameApp& g) -> CGUIWnd* { return g.GetAskPeopleWnd(); }, "AskPeopleWnd"},
        {GW_TUTORIAL, [](CGameApp& g) -> CGUIWnd* { return g.GetTutorialWnd(); }, "TutorialWnd"},
    };
    // A window id added without a row in the table fails here, so the test cannot silently miss a
    // window.
    ASSERT_EQ(std::size(getters), static_cast<size_t>(GW_COUNT));
    std::set<CGUIWnd*> seen;
    for (const Getter& getter : getters) {
        SCOPED_TRACE(getter.name);
        CGUIWnd* window = getter.get(game);
        ASSERT_NE(window, nullptr);
        // A second call must return the window that the first one made, not build another.
        EXPECT_EQ(getter.get(game), window);
        EXPECT_EQ(game.FindGameWindow(getter.id), window);
        EXPECT_STREQ(window->GetName().c_str(), getter.name);
        EXPECT_NE(game.FindWindow(window), nullptr);   // on the stack, which owns it
        // The insert fails if the pointer was seen before, which would mean that two ids share one
        // window.
        EXPECT_TRUE(seen.insert(window).second);
        // The main menu is the exception, since it is the screen on show after a start without the
        // intro.
        if (getter.id != GW_MAIN_MENU) {
            EXPECT_TRUE(window->IsHidden());
        }
    }
}

// Runs the start twice, first with the default setting and then with loadall off, and compares
// which windows exist before anything has asked for them.
TEST(CGameApp, LoadAllMakesTheMenuWindowsAtStartAndWithoutItTheyWaitForFirstUse)
{
    const int menuWindows[] = {GW_MAIN_MENU, GW_TUTORIAL, GW_OPTIONS, GW_CINEMATICS, GW_PROFILES,
                               GW_LOADING_SCREEN, GW_SYSTEM_MENU, GW_LOAD_SAVE};
    {
        // The block ends the first application before the second one starts.
        ShellTestApp shell;
        ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
        for (int id : menuWindows)
            EXPECT_NE(shell.game->FindGameWindow(id), nullptr) << id;
        // The briefing is not among the windows made at start, even when everything for the menu
        // is loaded early.
        EXPECT_EQ(shell.game->FindGameWindow(GW_BRIEFING), nullptr);
        EXPECT_EQ(shell.game->GetDialogSlotCount(), CGameApp::DIALOG_KIND_COUNT);
    }
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start([](ConfigFile& config) {
        config.SetBool("loadall", false);
        config.SetBool("nointro", true);
    })) << shell.Failure();
    CGameApp& game = *shell.game;
    // FindGameWindow only looks a window up, so these checks do not create what they test for; a
    // getter would.
    EXPECT_NE(game.FindGameWindow(GW_MAIN_MENU), nullptr);   // the first screen needs it
    EXPECT_NE(game.FindGameWindow(GW_LOAD_SAVE), nullptr);   // always made at start
    EXPECT_EQ(game.FindGameWindow(GW_OPTIONS), nullptr);
    EXPECT_EQ(game.FindGameWindow(GW_BRIEFING), nullptr);
    game.CreateGameRoot();
    // Code 52 opens the briefing, which is the first use that makes its window. It is dispatched
    // and not posted, so no frame is needed before the checks.
    game.DispatchCommand(52, nullptr, 0);
    ASSERT_NE(game.FindGameWindow(GW_BRIEFING), nullptr);
    EXPECT_FALSE(game.FindGameWindow(GW_BRIEFING)->IsHidden());
    EXPECT_EQ(game.GetState(), CGameApp::asBriefing);
}

// Kinds outside the valid range, here 7 and -1, must return the plain dialog of kind 0 and not
// null.
TEST(CGameApp, DialogKindsAndTheirFallback)
{
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    CGameApp& game = *shell.game;
    CGUIWnd* kind0 = game.GetDialogWnd(0);
    ASSERT_NE(kind0, nullptr);
    EXPECT_TRUE(kind0->IsClass("CGUIDialogWnd"));
    EXPECT_EQ(game.GetDialogWnd(7), kind0);
    EXPECT_EQ(game.GetDialogWnd(-1), kind0);
    EXPECT_NE(dynamic_cast<CGUIInputDlgWnd*>(game.GetDialogWnd(1)), nullptr);
    // Holds the names for kinds 2 and up, so kind 4 is found at index 2, ZUNDialogWnd. A new
    // dialog kind needs a name here as well, or the loop below reads past the end of the array.
    const char* names[] = {"KeycodeScanDlgWnd", "ScrollDialogWnd", "ZUNDialogWnd", "LoadItemsWnd"};
    // Kinds 0 and 1 are put in first, so the loop also notices a later kind that returns one of
    // them.
    std::set<CGUIWnd*> windows{kind0, game.GetDialogWnd(1)};
    for (int kind = 2; kind < CGameApp::DIALOG_KIND_COUNT; ++kind) {
        SCOPED_TRACE(kind);
        CGUIWnd* window = game.GetDialogWnd(kind);
        ASSERT_NE(window, nullptr);
        EXPECT_STREQ(window->GetName().c_str(), names[kind - 2]);
        EXPECT_TRUE(window->IsHidden());
        EXPECT_TRUE(windows.insert(window).second);
    }
}

// The application console: made from its definition with the log types in its tree log; the grave
// key opens it over the main menu only with "enable_system_console".
TEST(CGameApp, ConsoleOpensWithTheGraveKeyOnlyWhenEnabled)
{
    // This is the Windows virtual key code VK_OEM_3, which is the grave key on a US keyboard.
    constexpr int GRAVE = 192;
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        // Each turn starts a new application, because the setting is given through the
        // configuration at start.
        ShellTestApp shell;
        ASSERT_TRUE(shell.Start([enabled](ConfigFile& config) {
            config.SetBool("nointro", true);
            config.SetBool("enable_system_console", enabled);
        })) << shell.Failure();
        CGameApp& game = *shell.game;
        CGUIApplicationConsoleWnd* console = game.GetConsoleWnd();
        // The console window is made in both turns; the setting decides only whether the key opens
        // it.
        ASSERT_NE(console, nullptr);
        EXPECT_EQ(game.GetConsole(), console);
        auto* treeLog = dynamic_cast<CGUITreeLog*>(console->FindChild("TreeLog"));
        ASSERT_NE(treeLog, nullptr);
        // The tree log must show the application's own log types. The next check rules out that
        // the two are equal only because both are null.
        EXPECT_EQ(treeLog->GetLogSource(), game.GetLogTypes());
        EXPECT_NE(game.GetLogTypes(), nullptr);
        EXPECT_TRUE(console->IsHidden());
        // A full key press is sent, down and then up, so the result does not depend on which of
        // the two the console reacts to.
        game.HandleEvent(GUIWndManager::EV_KEY_DOWN, GRAVE, 0, 0, false, true);
        game.HandleEvent(GUIWndManager::EV_KEY_UP, GRAVE, 0, 0, false, true);
        // Enabled means open and disabled means still hidden, so one comparison covers both turns.
        EXPECT_EQ(console->IsHidden(), !enabled);
        EXPECT_FALSE(game.GetMainMenuWnd()->IsHidden());
    }
}

// The tutorial window appears over a screen that has a queued topic of its group while tutorials may
// be shown, and goes when the screen has none. Topic 0 of the fixture is a globe topic (group 0).
TEST(CGameApp, TutorialWindowFollowsTheScreenGroup)
{
    ShellTestApp shell;
    ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
    CGameApp& game = *shell.game;
    game.CreateGameRoot();
    CTutorialList* topics = game.GetGameRoot()->GetTutorialList();
    ASSERT_NE(topics, nullptr);
    // The topic is enabled and queued while the main menu is still up, so it is already waiting
    // when the globe appears.
    topics->SetEnabled(true);
    topics->Trigger(0);
    // The getter makes the window, and the pointer stays good for the rest of the test because
    // hiding does not destroy it.
    CTutorialScreen* tutorial = game.GetTutorialWnd();
    shell.window->PostCommand(16, nullptr);   // into the strategic layer: tutorial on
    shell.Frame();
    ASSERT_EQ(game.GetState(), CGameApp::asGeosphere);
    ASSERT_TRUE(game.GetGameRoot()->CanShowTutorial());
    // The frame before carried out the posted code and changed the state; this one lets the
    // tutorial window follow the new screen.
    shell.Frame();
    EXPECT_FALSE(tutorial->IsHidden());
    EXPECT_EQ(tutorial->GetTopic(), 0);
    // The system menu is no tutorial screen: the window goes at the next frame.
    game.SetState(CGameApp::asStrategicSystemMenu);
    shell.Frame();
    // Only the window has gone. The topic stays queued, which is why returning to the globe below
    // brings it back without a new trigger.
    EXPECT_TRUE(tutorial->IsHidden());
    // Tutorial off hides it at once.
    game.SetState(CGameApp::asGeosphere);
    shell.Frame();
    ASSERT_FALSE(tutorial->IsHidden());
    // Code 19 is the counterpart of 16: it switches tutorials off, so the window hides although
    // the topic and the screen still match.
    shell.window->PostCommand(19, nullptr);
    shell.Frame();
    EXPECT_TRUE(tutorial->IsHidden());
    EXPECT_FALSE(game.GetGameRoot()->CanShowTutorial());
}

} // namespace

// The team screen stays until its window leaves: squad management back to the globe, the
// pre-mission equipment back to the briefing.
TEST(CGameApp, TheTeamScreenStaysUntilItsWindowLeaves)
{
    // One trip to the team screen and back: the code that opens it, the state it must hold, the
    // code that leaves, and the state after that.
    struct Case
    {
        int enter;
        CGameApp::AppState shown;
        int leave;
        CGameApp::AppState after;
    };
    // Both rows use the same window in different roles. The first goes from the globe by 46 to
    // squad management and back by 47; the second goes by 55 to the equipment screen and by 60 to
    // the briefing.
    const Case cases[] = {
        {46, CGameApp::asSquadManagement, 47, CGameApp::asGeosphere},
        {55, CGameApp::asPreMissionEquip, 60, CGameApp::asBriefing},
    };
    for (const Case& c : cases) {
        // A new application for each row keeps the window and state of the first trip out of the
        // second.
        ShellTestApp shell;
        ASSERT_TRUE(shell.Start(NoIntro)) << shell.Failure();
        CGameApp& game = *shell.game;
        game.CreateGameRoot();
        shell.window->PostCommand(16, nullptr);
        shell.Frame();
        ASSERT_EQ(game.GetState(), CGameApp::asGeosphere);
        shell.window->PostCommand(c.enter, nullptr);
        shell.Frame();
        EXPECT_EQ(game.GetState(), c.shown) << c.enter;
        // These frames carry no command. A screen that closed by itself would have changed the
        // state by the end of them.
        for (int frame = 0; frame < 3; ++frame)
            shell.Frame();
        EXPECT_EQ(game.GetState(), c.shown) << c.enter;
        EXPECT_FALSE(game.GetTeamManagementWnd()->IsHidden()) << c.enter;
        // Stands in for the window closing itself: it hides first, and then the leave code is
        // posted with the window as its argument.
        game.GetTeamManagementWnd()->Hide();
        shell.window->PostCommand(c.leave, game.GetTeamManagementWnd());
        shell.Frame();
        EXPECT_EQ(game.GetState(), c.after) << c.enter;
        // The change of state must not show the window again after it has left.
        EXPECT_TRUE(game.GetTeamManagementWnd()->IsHidden()) << c.enter;
    }
}
