#include "game/shell/screens/CLoadingScreenWnd.h"

#include "game/shell/app/CGameRoot.h"
#include "game/shell/app/GameLayerSeams.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/window/DiagnosticsOverlay.h"
#include "olk/CAString.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// A loading screen of our own: the bar and the message line inside the group the mission results
// hide.
const char* const DEFINITION = R"(WINDOW "LoadingScreenWnd"
  PROPERTIES POSX 0 POSY 0 WIDTH 1024 HEIGHT 768 END_OF_PROPERTIES
  CONTROLS
    PROGRESS "Complex Bar" PROPERTIES POSX 100 POSY 700 WIDTH 824 HEIGHT 20 END_OF_PROPERTIES
    END_OF_GUI_COMPONENT "Complex Bar"
    LABEL "ControlLabel" PROPERTIES POSX 100 POSY 670 WIDTH 824 HEIGHT 20 END_OF_PROPERTIES
    END_OF_GUI_COMPONENT "ControlLabel"
  END_OF_CONTROLS
END_OF_GUI_COMPONENT "LoadingScreenWnd")";

// The game application, counting the frames it draws and keeping the codes it dispatches.
class RecordingGameApp : public CGameApp
{
public:
    void RenderFrame() override
    {
        ++frames;
        CGameApp::RenderFrame();
    }
    int DispatchCommand(int code, void* sender, int extra) override
    {
        dispatched.push_back(code);
        return CGameApp::DispatchCommand(code, sender, extra);
    }

    int frames = 0;
    std::vector<int> dispatched;
};

struct LoadingFixture
{
    LoadingFixture()
    {
        shell.makeGame = [] { return new RecordingGameApp; };
        started = shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); });
        if (!started)
            return;
        game = static_cast<RecordingGameApp*>(shell.game);
        window = new CLoadingScreenWnd(shell.window);
        window->LoadDefinitionFromString(DEFINITION);
        game->OpenWindow(window);
    }

    std::string Message() const
    {
        olk::CAString text;
        window->GetMessageLabel()->GetCaption().GetTextAnsi(text);
        return text.c_str();
    }

    ShellTestApp shell;
    bool started = false;
    RecordingGameApp* game = nullptr;
    CLoadingScreenWnd* window = nullptr;   // on the window stack
};

TEST(CLoadingScreenWnd, ClassNames)
{
    LoadingFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    EXPECT_STREQ(fixture.window->GetClassName(), "CLoadingScreenWnd");
    EXPECT_TRUE(fixture.window->IsClass("CLoadingScreenWnd"));
    EXPECT_TRUE(fixture.window->IsClass("CAbstractLoadingWnd"));
    EXPECT_TRUE(fixture.window->IsClass("CGUIWnd"));
    EXPECT_FALSE(fixture.window->IsClass("CGUIButton"));
    EXPECT_TRUE(fixture.window->IsHidden());
    EXPECT_NE(fixture.window->GetProgressBar(), nullptr);
    EXPECT_NE(fixture.window->GetMessageLabel(), nullptr);
}

TEST(CLoadingScreenWnd, KindsPostTheirCommands)
{
    const int expected[] = {16, 14, 15, 13, 62, 61, 66, 65, 113, 115};
    for (int kind = 0; kind < 10; ++kind)
        EXPECT_EQ(CLoadingScreenWnd::FollowUpCommand(kind), expected[kind]) << kind;
    EXPECT_EQ(CLoadingScreenWnd::FollowUpCommand(10), -1);
    EXPECT_EQ(CLoadingScreenWnd::FollowUpCommand(-1), -1);
}

// The picture comes from the window's own generator: seed 0 gives picture 11; a seed repeats its
// series.
TEST(CLoadingScreenWnd, PicturesFollowTheWindowsGenerator)
{
    uint32_t state = 0;
    EXPECT_EQ(CLoadingScreenWnd::NextPictureIndex(state), 10);
    EXPECT_EQ(state, 2531011u);
    olk::CAString file;
    CLoadingScreenWnd::GetPictureFile(10, file);
    EXPECT_STREQ(file.c_str(), "Share/Models/Interface/Opt/LoadingScreen11/LoadingScreens/11.TXT");
    CLoadingScreenWnd::GetPictureFile(0, file);
    EXPECT_STREQ(file.c_str(), "Share/Models/Interface/Opt/LoadingScreen01/LoadingScreens/01.TXT");

    uint32_t a = 12345, b = 12345;
    for (int k = 0; k < 20; ++k) {
        const int index = CLoadingScreenWnd::NextPictureIndex(a);
        EXPECT_EQ(index, CLoadingScreenWnd::NextPictureIndex(b));
        EXPECT_GE(index, 0);
        EXPECT_LT(index, CLoadingScreenWnd::PICTURE_COUNT);
    }

    LoadingFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    fixture.window->SetRandomState(0);
    fixture.window->RunLoading(0, nullptr, [](void*, int) { return 1; });
    EXPECT_STREQ(fixture.window->GetModelName().c_str(),
                 "Share/Models/Interface/Opt/LoadingScreen11/LoadingScreens/11.TXT");
}

// Reports of the running mode set the bar and the text and draw one frame each; reports of the other
// mode do nothing; reports never end the sequence, the first frame after the routine does.
TEST(CLoadingScreenWnd, ReportsDrawFramesAndTheNextFrameFinishes)
{
    LoadingFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    struct Seen { int frames; int percent; std::string message; bool hidden; bool queued; };
    struct Context { LoadingFixture* fixture; std::vector<Seen> seen; } context{&fixture, {}};
    fixture.window->SetLoadingKind(0);
    fixture.window->Show();
    const int framesBefore = fixture.game->frames;
    const int result = fixture.window->RunLoading(1, &context, [](void* data, int argument) {
        auto* c = static_cast<Context*>(data);
        CLoadingScreenWnd* window = c->fixture->window;
        auto look = [&] {
            c->seen.push_back({c->fixture->game->frames, window->GetProgressBar()->GetPercent(), c->fixture->Message(),
                               window->IsHidden(), c->fixture->game->HasQueuedCommands()});
        };
        window->Progress(1, 40, "ID_LOAD_NOT_IN_THE_TABLE");
        look();
        window->Progress(0, 70, "ID_LOAD_OTHER_MODE");
        look();
        window->Progress(1, 150, "");
        look();
        window->Progress(1, -5, "ID_LOAD_X");
        look();
        return 7 + argument;
    });
    EXPECT_EQ(result, 7);   // the routine's result, called with 0
    ASSERT_EQ(context.seen.size(), 4u);
    EXPECT_EQ(context.seen[0].frames, framesBefore + 1);
    EXPECT_EQ(context.seen[0].percent, 40);
    EXPECT_EQ(context.seen[0].message, "ID_LOAD_NOT_IN_THE_TABLE");   // a missing key shows as itself
    EXPECT_EQ(context.seen[1].frames, framesBefore + 1);                // the other mode: nothing
    EXPECT_EQ(context.seen[1].percent, 40);
    EXPECT_EQ(context.seen[1].message, "ID_LOAD_NOT_IN_THE_TABLE");
    EXPECT_EQ(context.seen[2].percent, 100);
    EXPECT_EQ(context.seen[2].message, "");
    EXPECT_EQ(context.seen[3].percent, 0);
    EXPECT_EQ(context.seen[3].frames, framesBefore + 3);
    for (const Seen& seen : context.seen) {
        EXPECT_FALSE(seen.hidden);
        EXPECT_FALSE(seen.queued);
    }
    EXPECT_FALSE(fixture.window->IsHidden());
    fixture.shell.Frame();
    EXPECT_TRUE(fixture.window->IsHidden());
    fixture.game->dispatched.clear();
    fixture.shell.Frame();
    EXPECT_EQ(fixture.game->dispatched, std::vector<int>{16});
}

// A disabled window stays shown and posts nothing until it is enabled; a kind without a command posts
// nothing and stays shown.
TEST(CLoadingScreenWnd, DisabledOrKindlessWindowsPostNothing)
{
    LoadingFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    fixture.window->SetLoadingKind(3);
    fixture.window->Show();
    fixture.window->RunLoading(0, nullptr, [](void*, int) { return 1; });
    fixture.window->Disable();
    fixture.shell.Frame();
    fixture.shell.Frame();
    EXPECT_FALSE(fixture.window->IsHidden());
    EXPECT_FALSE(fixture.game->HasQueuedCommands());
    fixture.window->Enable();
    fixture.game->dispatched.clear();
    fixture.shell.Frame();
    EXPECT_TRUE(fixture.window->IsHidden());
    fixture.shell.Frame();
    EXPECT_EQ(fixture.game->dispatched, std::vector<int>{13});

    fixture.window->SetLoadingKind(10);
    fixture.window->Show();
    fixture.window->RunLoading(1, nullptr, [](void*, int) { return 1; });
    fixture.game->dispatched.clear();
    fixture.shell.Frame();
    fixture.shell.Frame();
    EXPECT_FALSE(fixture.window->IsHidden());
    EXPECT_TRUE(fixture.game->dispatched.empty());
}

// The loading window of the game records the reports of a new game.
class RecordingLoadingWnd : public CLoadingScreenWnd
{
public:
    using CLoadingScreenWnd::CLoadingScreenWnd;
    void Progress(int mode, int percent, const char* messageKey) override
    {
        reports.emplace_back(mode, percent, messageKey ? messageKey : "");
        CLoadingScreenWnd::Progress(mode, percent, messageKey);
    }
    static inline std::vector<std::tuple<int, int, std::string>> reports;
};

// A new game (18) creates the whole game root inside the dispatch, reporting 0, 6, 15 and 44 per cent
// of the strategic run (the animation system adds 2 and 4 for the bodies and heads it loads) and the
// end at 100; state 15. At the next frame 16 enters the globe: state 19
// and the globe's music.
TEST(CLoadingScreenWnd, NewGameReportsItsStepsAndEntersTheGlobe)
{
    RecordingLoadingWnd::reports.clear();
    SetGameWindowMaker(GW_LOADING_SCREEN, [](GUIScreen* desktop) -> CGUIWnd* { return new RecordingLoadingWnd(desktop); });
    struct Restore { ~Restore() { SetGameWindowMaker(GW_LOADING_SCREEN, nullptr); } } restore;
    LoadingFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    CGameApp& game = *fixture.game;
    const int framesBefore = fixture.game->frames;
    game.DispatchCommand(18, nullptr, 0);
    EXPECT_EQ(game.GetState(), CGameApp::asStrategicGameCreate);
    ASSERT_NE(game.GetGameRoot(), nullptr);
    std::vector<std::tuple<int, std::string>> strategic;
    for (const auto& [mode, percent, key] : RecordingLoadingWnd::reports)
        if (mode == 0)
            strategic.emplace_back(percent, key);
    const std::vector<std::tuple<int, std::string>> expected = {
        {0, "ID_LOAD_CREATING_GAME"},
        {2, "ID_LOAD_LOADING_HUMANOID_SKELETONS"},
        {4, "D_LOAD_LOADING_HUMANOID_HEADS"},
        {6, "ID_LOAD_CREATING_SHARED_DATA"},
        {15, "ID_LOAD_CREATING_STRATEGIC_GAME"},
        {44, "ID_LOAD_CREATING_TACTICAL_GAME"},
        {100, "ID_LOAD_LOADING_ALL_DONE"},
    };
    EXPECT_EQ(strategic, expected);
    EXPECT_EQ(fixture.game->frames - framesBefore, 7);   // one frame per report of the run's mode
    EXPECT_FALSE(game.GetLoadingScreenWnd()->IsHidden());
    EXPECT_FALSE(game.GetStratGame()->IsSuspended());

    fixture.shell.Frame();   // the sequence ends: 16 is posted
    EXPECT_EQ(game.GetState(), CGameApp::asStrategicGameCreate);
    fixture.shell.Frame();
    EXPECT_EQ(game.GetState(), CGameApp::asGeosphere);
    EXPECT_FALSE(game.GetGeosphereWnd()->IsHidden());
    MusicEngine* music = game.GetMusicEngine();
    const MusicMainStyle* style = music ? music->GetMainStyle(music->GetCurrentMainStyle()) : nullptr;
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(style->name.c_str(), "Strategic");
}

// A new game started from the mission menu (22) creates the root inside a tactical run: its reports
// of mode 1 are 0, 2 and 3 (the animation system's bodies and heads), 4, 5 and 17, then the tactical
// windows at 98 and the end at 100; state 30.
TEST(CLoadingScreenWnd, NewGameMissionReportsTheTacticalPercentages)
{
    RecordingLoadingWnd::reports.clear();
    SetGameWindowMaker(GW_LOADING_SCREEN, [](GUIScreen* desktop) -> CGUIWnd* { return new RecordingLoadingWnd(desktop); });
    struct Restore { ~Restore() { SetGameWindowMaker(GW_LOADING_SCREEN, nullptr); } } restore;
    LoadingFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    CGameApp& game = *fixture.game;
    const int framesBefore = fixture.game->frames;
    game.DispatchCommand(22, nullptr, 0);
    EXPECT_EQ(game.GetState(), CGameApp::asTacticalGameCreate);
    std::vector<int> tactical;
    for (const auto& [mode, percent, key] : RecordingLoadingWnd::reports)
        if (mode == 1)
            tactical.push_back(percent);
    EXPECT_EQ(tactical, (std::vector<int>{0, 2, 3, 4, 5, 17, 98, 100}));
    EXPECT_EQ(fixture.game->frames - framesBefore, 8);
    EXPECT_FALSE(game.GetTactGame()->IsSuspended());
    fixture.game->dispatched.clear();
    fixture.shell.Frame();
    fixture.shell.Frame();
    EXPECT_EQ(fixture.game->dispatched, std::vector<int>{62});
    EXPECT_EQ(game.GetState(), CGameApp::asTacticalGame);
}

} // namespace

namespace {

class StageMission : public CShellMission
{
public:
    explicit StageMission(bool deployment) : m_deployment(deployment) {}
    bool HasDeployment() const override { return m_deployment; }

private:
    bool m_deployment;
};

// From the briefing a mission with a deployment stage goes 56 → kind 5 → 61 → state 31; one without
// goes 56 → kind 4 → 62 → state 32. The strategic layer is suspended meanwhile.
TEST(CLoadingScreenWnd, MissionStartLoadsToDeploymentOrToTheMission)
{
    struct Case { bool deployment; int kind; int code; int state; };
    const Case cases[] = {{true, 5, 61, CGameApp::asDeployment}, {false, 4, 62, CGameApp::asTacticalGame}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deployment);
        LoadingFixture fixture;
        ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
        CGameApp& game = *fixture.game;
        game.CreateGameRoot();
        game.GetGameRoot()->ResumeStratGame();
        StageMission mission(c.deployment);
        game.GetGameRoot()->SetMission(&mission);
        game.DispatchCommand(56, nullptr, 0);
        EXPECT_EQ(game.GetState(), CGameApp::asTacticalGameCreate);
        EXPECT_EQ(game.GetLoadingScreenWnd()->GetLoadingKind(), c.kind);
        EXPECT_EQ(game.GetLoadingScreenWnd()->GetLoadingMode(), 1);
        EXPECT_TRUE(game.GetStratGame()->IsSuspended());
        fixture.game->dispatched.clear();
        fixture.shell.Frame();
        fixture.shell.Frame();
        EXPECT_EQ(fixture.game->dispatched, std::vector<int>{c.code});
        EXPECT_EQ(game.GetState(), c.state);
        EXPECT_TRUE(game.GetLoadingScreenWnd()->IsHidden());
    }
}

// Code 61 gives the deployment window the loading kind 10 and shows it; the kind is never turned
// into a code, so the frames that follow post nothing and the deployment stays.
TEST(CLoadingScreenWnd, TheDeploymentWindowIsALoadingWindowOfKindTen)
{
    LoadingFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    CGameApp& game = *fixture.game;
    game.CreateGameRoot();
    StageMission mission(true);
    game.GetGameRoot()->SetMission(&mission);
    game.DispatchCommand(56, nullptr, 0);
    fixture.shell.Frame();
    fixture.shell.Frame();
    ASSERT_EQ(game.GetState(), CGameApp::asDeployment);
    CDeploymentScreen* deployment = game.GetDeploymentWnd();
    EXPECT_TRUE(deployment->IsClass("CAbstractLoadingWnd"));
    EXPECT_EQ(deployment->GetLoadingKind(), 10);
    EXPECT_FALSE(deployment->IsHidden());
    EXPECT_EQ(CLoadingScreenWnd::FollowUpCommand(10), -1);
    fixture.game->dispatched.clear();
    for (int frame = 0; frame < 3; ++frame)
        fixture.shell.Frame();
    EXPECT_TRUE(fixture.game->dispatched.empty());
    EXPECT_EQ(game.GetState(), CGameApp::asDeployment);
    EXPECT_FALSE(deployment->IsHidden());
}

// The diagnostic line names the mission's scene and day time when the deployment opens.
TEST(CLoadingScreenWnd, TheDeploymentShowsTheMissionsDiagnosticLine)
{
    struct DesertNight : StageMission
    {
        DesertNight() : StageMission(true) {}
        const char* GetPhaseFileName() const override { return "Tactical/Environments/Desert/x"; }
        int GetDayTime() const override { return 2; }
    };
    LoadingFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    CGameApp& game = *fixture.game;
    game.CreateGameRoot();
    DesertNight mission;
    game.GetGameRoot()->SetMission(&mission);
    game.DispatchCommand(61, nullptr, 0);
    ASSERT_EQ(game.GetState(), CGameApp::asDeployment);
    auto* overlay = dynamic_cast<DiagnosticsOverlay*>(game.GetWindow()->GetDiagnosticsOverlay());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetSecondText(), u"Desert/x   [night]");
}

// The mission results (13) and the assault briefing (121) show their pictures on the disabled
// loading window; 13 puts the window back at once, 126 later.
TEST(CLoadingScreenWnd, ResultsAndAssaultPicturesHoldTheWindow)
{
    LoadingFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    CGameApp& game = *fixture.game;
    game.CreateGameRoot();
    CLoadingScreenWnd* loading = game.GetLoadingScreenWnd();
    game.DispatchCommand(13, nullptr, 0);
    EXPECT_EQ(game.GetState(), CGameApp::asGeosphere);
    EXPECT_TRUE(loading->IsHidden());
    EXPECT_FALSE(loading->IsDisabled());
    EXPECT_FALSE(loading->StaysInFront());

    game.DispatchCommand(121, nullptr, 0);
    EXPECT_EQ(game.GetState(), CGameApp::asMyrmecolAssaultBriefing);
    EXPECT_FALSE(loading->IsHidden());
    EXPECT_TRUE(loading->IsDisabled());
    EXPECT_TRUE(loading->StaysInFront());
    fixture.game->dispatched.clear();
    fixture.shell.Frame();
    fixture.shell.Frame();
    EXPECT_FALSE(loading->IsHidden());
    EXPECT_TRUE(fixture.game->dispatched.empty());
    game.DispatchCommand(126, nullptr, 0);
    EXPECT_TRUE(loading->IsHidden());
    EXPECT_FALSE(loading->IsDisabled());
    EXPECT_FALSE(loading->StaysInFront());
}

} // namespace
