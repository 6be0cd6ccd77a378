// The loading sequences of the game application: the loading window runs a continuation inside the
// dispatch of the code that started it, each progress report drawing one frame, and at the next
// ordinary frame posts the code of its loading kind, whose transition completes the change of screen.

#include "game/shell/CGameApp.h"

#include "game/shell/CGameRoot.h"
#include "game/shell/CLoadingScreenWnd.h"
#include "game/shell/GameLayerSeams.h"
#include "libvorrel/core/AppServices.h"

namespace {

enum { PROGRESS_STRATEGIC = 0, PROGRESS_TACTICAL = 1 };

struct LoadingRun
{
    CGameApp* app;
    int (*run)(CGameApp* app, CGameApp::Continuation continuation);
    CGameApp::Continuation continuation;
};

} // namespace

void CGameApp::RunLoading(int kind, int mode, Continuation continuation, bool loadingMusic)
{
    CLoadingScreenWnd* loading = GetLoadingScreenWnd();
    loading->SetLoadingKind(kind);
    loading->Show();
    if (loadingMusic)
        SelectMusic(MUSIC_LOADING);
    LoadingRun run{this, [](CGameApp* app, Continuation which) { return app->RunContinuation(which); },
                   continuation};
    loading->RunLoading(mode, &run, [](void* context, int) {
        auto* loadingRun = static_cast<LoadingRun*>(context);
        return loadingRun->run(loadingRun->app, loadingRun->continuation);
    });
}

int CGameApp::RunContinuation(Continuation continuation)
{
    switch (continuation) {
    case NewGame:
        CreateGameRoot();
        StartGlobeClock();
        m_gameRoot->InitNewGame();
        FinishStrategicLoad();
        return 1;
    case NewGameMission:
        CreateGameRoot();
        StartGlobeClock();
        m_gameRoot->InitNewGame();
        if (CShellMission* mission = m_gameRoot->GetStratGame()->CreateMissionOfOrigin22())
            m_gameRoot->SetMission(mission);
        m_gameRoot->LoadTacticalMission(GetGuiClock(), false);
        FinishTacticalLoad();
        return 1;
    case StartMission:
        if (m_gameRoot)
            m_gameRoot->LoadTacticalMission(GetGuiClock(), false);
        FinishTacticalLoad();
        return 1;
    case PrepareDeployment:
        if (m_gameRoot)
            m_gameRoot->PrepareDeployment(0);
        if (AppServices::ReadBool("loadall", true))
            CreateTacticalWindows();
        return 1;
    case RebuildMission:
        if (m_gameRoot) {
            m_gameRoot->RebuildMission(GetGuiClock(), 0);
            if (CTactGameSeam* tact = m_gameRoot->GetTactGame())
                tact->Resume();
        }
        ReportLoadingDone();
        return 1;
    case ResumeStrategic:
    case GlobeToMyrmecol:
    case MyrmecolToGlobe:
        FinishStrategicLoad();
        return 1;
    default:
        // The continuations that load a save need the save manager; until it exists they only
        // make the game root that the save would be read into.
        CreateGameRoot();
        return 1;
    }
}

void CGameApp::StartGlobeClock()
{
    if (CStratGameSeam* strat = GetStratGame())
        strat->SetStartTime(GetGuiClock());
    GetGeosphereWnd()->SetSelectionIndex(-1);
}

void CGameApp::FinishStrategicLoad()
{
    if (m_gameRoot)
        m_gameRoot->ResumeStratGame();
    if (AppServices::ReadBool("loadall", true))
        CreateStrategicWindows();
    GetTeamManagementWnd()->ResumeScene();
    GetSpaceshipConstructionWnd()->SetStratGame(GetStratGame());
    ReportLoadingDone();
}

void CGameApp::FinishTacticalLoad()
{
    ShowLoadingProgress(PROGRESS_TACTICAL, 98, "ID_LOAD_CREATING_TACTICAL_WINDOWS");
    if (AppServices::ReadBool("loadall", true))
        CreateTacticalWindows();
    if (CTactGameSeam* tact = GetTactGame())
        tact->Resume();
    ReportLoadingDone();
}

void CGameApp::CreateStrategicWindows()
{
    GetManagementWnd();
    GetTeamManagementWnd();
    GetGeosphereWnd();
    GetMyrmecolWnd();
    GetSpaceshipConstructionWnd();
    GetBriefingWnd();
    GetZunopediaWnd();
}

void CGameApp::CreateTacticalWindows()
{
    GetTactEquipWnd();
    GetTactGameWnd();
    GetDeploymentWnd();
    GetDebriefingWnd();
    GetTutorialWnd();
}
