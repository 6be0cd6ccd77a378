// The loading sequences of the game application: the loading window runs a continuation inside the
// dispatch of the code that started it, each progress report drawing one frame, and at the next
// ordinary frame posts the code of its loading kind, whose transition completes the change of screen.

#include "game/shell/app/CGameApp.h"

#include "game/shell/app/CGameRoot.h"
#include "game/shell/screens/CLoadingScreenWnd.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/shell/app/GameLayerSeams.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "olk/LogFacility.h"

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
    m_loadFailed = false;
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
    case LoadStrategicFromMenu:
    case LoadTacticalFromMenu:
        CreateGameRoot();
        StartGlobeClock();
        break;
    case LoadStrategicFromStrategic:
    case LoadTacticalFromStrategic:
    case QuickLoadStrategicFromStrategic:
    case QuickLoadTacticalFromStrategic:
    case LoadStrategicFromTactical:
    case LoadTacticalFromTactical:
    case QuickLoadStrategicFromTactical:
    case QuickLoadTacticalFromTactical:
        // A save is read into the games of a new root over a configuration read afresh, as from
        // the menu: nothing of the game being left stays beside what the save holds.
        EndGame();
        CreateGameRoot();
        StartGlobeClock();
        break;
    }
    // The continuations that load a save: the strategic side, then for a mission the mission and
    // its tactical side. A save that does not load ends the game instead of running on half a state.
    const bool quick = continuation == QuickLoadStrategicFromStrategic || continuation == QuickLoadTacticalFromStrategic ||
                       continuation == QuickLoadStrategicFromTactical || continuation == QuickLoadTacticalFromTactical;
    const bool tactical = continuation == LoadTacticalFromMenu || continuation == LoadTacticalFromStrategic ||
                          continuation == LoadTacticalFromTactical || continuation == QuickLoadTacticalFromStrategic ||
                          continuation == QuickLoadTacticalFromTactical;
    CSaveManager* saves = GetSaveManager();
    if (!m_gameRoot || !saves || !(quick ? saves->LoadQuickSave() : saves->LoadSelected()))
        return FailLoading();
    if (!tactical) {
        FinishStrategicLoad();
        return 1;
    }
    // The saved mission's map is built anew from what the save names, which is outside input: its
    // reports are logged and return. A map that cannot be built leaves nothing to play, so the
    // load fails as a bad save does.
    bool built = false;
    {
        olk::CAssertReturnScope returning;
        built = m_gameRoot->LoadTacticalMission(GetGuiClock(), true);
        // Logged without ending the program: the player is told by the load failure's message.
        if (!built)
            OLK_REPORT("The map of the saved mission could not be built: the load is abandoned\n");
    }
    if (!built)
        return FailLoading();
    if (!(quick ? saves->LoadQuickSaveTactical() : saves->LoadSelectedTactical()))
        return FailLoading();
    FinishTacticalLoad();
    return 1;
}

int CGameApp::FailLoading()
{
    EndGame();
    // The loading window goes without posting the code of its kind: the game it would enter is gone.
    CLoadingScreenWnd* loading = GetLoadingScreenWnd();
    loading->SetLoadingKind(-1);
    loading->Hide();
    SetDefaultCursor();
    m_loadFailed = true;
    // The dispatcher records the loading state of the transition; at the next frame the main menu
    // comes back and tells the player, outside the load.
    if (GUIScreen* desktop = GetWindow())
        desktop->PostCommand(92, this);
    return 0;
}

void CGameApp::ShowLoadFailure()
{
    m_loadFailed = false;
    olk::CLocString caption("ID_CAPTION_LOAD_FAILED");
    // A save refused for another game's tables says so; any other failure gets the general text.
    CSaveManager* saves = GetSaveManager();
    olk::CLocString body(saves && saves->WasRefusedForTables() ? CSaveManager::TABLES_DIFFER_TEXT
                                                               : "ID_BODY_TEXT_LOAD_FAILED");
    GUIScreen* desktop = GetWindow();
    for (olk::CLocString* text : {&caption, &body})
        if (!desktop || !desktop->GetLocalizationPack() || !text->Translate("LoadSaveWnd", *desktop->GetLocalizationPack()))
            text->SetTextFromKey();
    GetMainMenuWnd()->ShowMessageDialog(2, 4, caption.GetText().c_str(), body.GetText().c_str(), nullptr);
}

void CGameApp::Autosave()
{
    CSaveManager* saves = GetSaveManager();
    if (!saves || !m_gameRoot)
        return;
    olk::CLocString name("ID_AUTOSAVE");
    GUIScreen* desktop = GetWindow();
    if (!desktop || !desktop->GetLocalizationPack() || !name.Translate("LoadSaveWnd", *desktop->GetLocalizationPack()))
        name.SetTextFromKey();
    saves->SaveGame(name, nullptr, 0, true, CSaveManager::AUTO_SAVE_FILE);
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
    ShowCurrentMissionDiagText();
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
