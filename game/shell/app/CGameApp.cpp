/*
 * Ties the game's windows, dialogs, cursors, music and game root to the GUI window manager.
 * InitWindows sets up the interface and enters either the main menu or the logo video; after that
 * UpdateWindows drives the tutorial from the current application state. Game windows are cached
 * one per id: the typed getters make a window on first use, while FindGameWindow only looks, which
 * suits shutdown and per-update code. The profile manager keeps a pointer to the game root, so
 * that pointer is cleared, or the manager destroyed, before the root goes.
 */
#include "game/shell/app/CGameApp.h"

#include "game/shell/app/CGameRoot.h"
#include "game/shell/dialogs/CKeycodeScanDlgWnd.h"
#include "game/shell/screens/CLoadItemsDialogWnd.h"
#include "game/shell/screens/CLoadingScreenWnd.h"
#include "game/shell/dialogs/CScrollDlgWnd.h"
#include "game/shell/dialogs/CTooltipWndZUN.h"
#include "game/shell/dialogs/CZUNDialogWnd.h"
#include "game/shell/app/GameLayerSeams.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/gui/dialogs/CGUIApplicationConsoleWnd.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "libvorrel/gui/dialogs/CGUIInputDlgWnd.h"
#include "libvorrel/gui/dialogs/CGUITreeLog.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CAString.h"
#include "platform/PlatDisplay.h"

#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr const char* CONSOLE_FILE = "Share/Configs/Interface/System/ApplicationConsoleWnd.txt";
constexpr const char* CURSOR_FILE = "Share/Configs/Cursors/Cursor.txt";
constexpr const char* SOFT_CURSOR_FILE = "Share/Configs/Cursors/Soft_cursor.txt";
constexpr const char* MUSIC_FILE = "share/configs/music/configZUN.txt";
constexpr const char* DEFAULT_CURSOR = "Strateg Default";
constexpr const char* BUSY_CURSOR = "Strateg Busy";
constexpr const char* DEFAULT_TACTICAL_STYLE = "Factory";

// The definition files of the dialog kinds 2 to 5 (0 and 1 are built in).
constexpr const char* DIALOG_FILES[CGameApp::DIALOG_KIND_COUNT] = {
    nullptr,
    nullptr,
    "Share/Configs/Interface/KeycodeScanDlgWnd_opt.txt",
    "Share/Configs/Interface/ScrollDialogWnd_opt.txt",
    "Share/Configs/Interface/ZUNDialogWnd_opt.txt",
    "Strategic/Configs/Interface/LoadItemsWnd_opt.txt",
};

// GetStateName indexes this by state number, so the order must follow the state values. A name
// left out at the end would compile and leave a null pointer in its place.
constexpr const char* STATE_NAMES[CGameApp::APP_STATE_COUNT] = {
    "asApplicationStart", "asMainMenu", "asLogo", "asIntro", "asCredits", "asProfiles", "asNewGame",
    "asMainOptions", "asStrategicOptions", "asStrategicMenuOptions", "asTacticalOptions",
    "asTacticalMenuOptions", "asMainLoad", "asStrategicLoadSave", "asTacticalLoadSave",
    "asStrategicGameCreate", "asLoading", "asStrategicLoading", "asCanceledDeploymentLoading", "asGeosphere",
    "asManagements", "asSquadManagement", "asPreMissionEquip", "asGlossaryGeosphere", "asGlossaryManagements",
    "asGlossarySquadManagement", "asGlossaryPreMissionEquip", "asBriefing", "asStrategicSystemMenu",
    "asTacticalSystemMenu", "asTacticalGameCreate", "asDeployment", "asTacticalGame", "asTacticalGameInit",
    "asTacticalEquipment", "asDebriefing", "asGeosphereLoadingMyrmecol", "asMyrmecolLoadingGeosphere",
    "asSpaceshipConstruction", "asMyrmecolAssaultBriefing", "asMyrmecolAssaultEquipment",
    "asGlossaryMyrmecolEquipment", "asMyrmecolAssaultVideo", "asMyrmecolDestructionVideo", "asSendMaterial",
    "asAskForMaterial", "asAskForPeople", "asMyrmecolVideo", "asOutro",
};

struct MusicChoice
{
    const char* configuration;
    const char* style;
};

// The position is the selection number passed to SelectMusic, so entries must not be reordered.
// Selections 3 and 4, for example, share the configuration "LoadingStyle" and differ only in the
// style, "Loading" or "Lose".
constexpr MusicChoice MUSIC_CHOICES[] = {
    {"Strategic", "Geosphere"}, {"Strategic", "StrategicMenu"}, {"ZunopediaStyle", "Zunopedia"},
    {"LoadingStyle", "Loading"}, {"LoadingStyle", "Lose"},       {"CreditsStyle", "Credits"},
    {"Tactical", DEFAULT_TACTICAL_STYLE},
};

// A dialog kind read from its definition file (kinds 2 to 5): the key-code scan, scroll, message and
// load-items dialogs, each the game's own class.
IGUIModalDialog* NewFileDialog(int kind, GUIScreen* desktop)
{
    // Expects a kind from 2 to 5: kinds 0 and 1 have no file name here, and whatever is not 2, 3
    // or 4 becomes the load-items dialog.
    const char* fileName = DIALOG_FILES[kind];
    // The cast on the last branch gives the differing dialog classes a common pointer type, which
    // the conditional operator needs.
    CGUIDialogWnd* dialog = kind == 2   ? new CKeycodeScanDlgWnd(fileName, desktop)
                            : kind == 3 ? new CScrollDlgWnd(fileName, desktop)
                            : kind == 4 ? new CZUNDialogWnd(fileName, desktop)
                                        : static_cast<CGUIDialogWnd*>(new CLoadItemsDialogWnd(fileName, desktop));
    dialog->SetApp(dynamic_cast<BasicApp*>(AppServices::Get()));
    return dialog;
}

} // namespace

CGameApp::CGameApp() = default;

CGameApp::~CGameApp()
{
    // The globes store their camera settings before the options are saved. They are looked up, not
    // requested, so that shutting down does not make a window. The profile manager then goes
    // before the root it points to.
    if (m_profileManager) {
        for (int id : {GW_GEOSPHERE, GW_MYRMECOL})
            if (auto* globe = static_cast<CGlobeScreen*>(FindGameWindow(id)))
                globe->StoreCameraSettings();
        m_profileManager->SaveOptions();
        m_profileManager.reset();
    }
    m_gameRoot.reset();
    // The windows go with the window manager's stack.
}

void CGameApp::CreateProfileManager()
{
    m_profileManager = std::make_unique<CProfileManager>();
    // The bindings are handed over before Init runs. It is the same object the globe, tactical and
    // deployment getters pass to their windows, so all of them work on one set of keys.
    m_profileManager->SetKeyBindings(&m_keyBindings);
    m_profileManager->Init();
}

void CGameApp::CreateGameRoot()
{
    // Nothing refers to a root that is replaced: it is destroyed before the new one exists.
    if (m_profileManager)
        m_profileManager->SetGameRoot(nullptr);
    // A single reset with the new root would construct it while the old one was still alive; the
    // separate reset keeps the two from overlapping.
    m_gameRoot.reset();
    m_gameRoot.reset(NewGameRoot());
    // The save manager reaches the games of a save through the root.
    if (m_profileManager)
        m_profileManager->SetGameRoot(m_gameRoot.get());
}

CGameRoot* CGameApp::NewGameRoot()
{
    return new CGameRoot;
}

CStratGameSeam* CGameApp::GetStratGame() const
{
    return m_gameRoot ? m_gameRoot->GetStratGame() : nullptr;
}

CTactGameSeam* CGameApp::GetTactGame() const
{
    return m_gameRoot ? m_gameRoot->GetTactGame() : nullptr;
}

CSaveManager* CGameApp::GetSaveManager() const
{
    return m_profileManager ? m_profileManager->GetSaveManager() : nullptr;
}

void CGameApp::SetDefaultCursor()
{
    SetCursor(DEFAULT_CURSOR);
}

void CGameApp::SetBusyCursor()
{
    SetCursor(BUSY_CURSOR);
}

// Makes the console first, then dialogs, windows, cursors and music, and picks the opening screen
// last. It needs the desktop window to exist, since the console is made as its child.
void CGameApp::InitWindows()
{
    GUIScreen* desktop = GetWindow();
    m_consoleWnd = new CGUIApplicationConsoleWnd(CONSOLE_FILE, desktop);
    SetConsole(m_consoleWnd);
    if (auto* treeLog = dynamic_cast<CGUITreeLog*>(m_consoleWnd->FindChild("TreeLog")))
        treeLog->AttachLogSource(GetLogTypes());

    CreateStandardDialogs();
    // With "loadall" off these windows are made by their getters on first use instead, which moves
    // the cost from startup to the first visit.
    if (AppServices::ReadBool("loadall", true)) {
        GetMainMenuWnd();
        GetTutorialWnd();
        GetOptionsWnd();
        GetCinematicsWnd();
        GetProfilesWnd();
        GetLoadingScreenWnd();
        GetSystemMenuWnd();
    }
    CreateCursorSet(CURSOR_FILE, SOFT_CURSOR_FILE);
    // The busy cursor stays while the load and save window and the music configuration are read.
    // The menu path below replaces it with the default cursor; the video path hides the mouse.
    SetBusyCursor();
    GetLoadSaveWnd();
    if (MusicEngine* music = GetMusicEngine()) {
        music->LoadConfig(MUSIC_FILE);
        music->SetVolumeNow(MUSIC_VOLUME);
    }
    m_tourWanted = AppServices::ReadBool("showwindows", false);
    // Two ways to start: straight to the main menu, or video 0 in state asLogo with the cursor
    // hidden.
    if (AppServices::ReadBool("nointro", false)) {
        ShowMainMenu();
        SetDefaultCursor();
        SetState(asMainMenu);
    } else {
        CCinematicsScreen* cinematics = GetCinematicsWnd();
        cinematics->SetVideo(0);
        cinematics->Show();
        ShowMouseCursor(false);
        SetState(asLogo);
    }
    // Comes after SetVolumeNow, so a volume applied from the player's options is not overwritten
    // by the starting value.
    if (m_profileManager) {
        m_profileManager->ApplyKeyMaps();
        m_profileManager->GetOptionList().ApplyMultimedia(GetSoundEngine(), GetMusicEngine());
    }
}

void CGameApp::OnReplayFinished()
{
    // The replay's texture cursors give way to the system cursors.
    CreateCursorSet(CURSOR_FILE, SOFT_CURSOR_FILE);
    ShowMouseCursor(true);
    SetDefaultCursor();
}

// Quitting is not refused, but asking has a side effect: an existing loading screen is told to
// abort its load. The lookup avoids making that screen just to quit.
bool CGameApp::CanQuit()
{
    if (auto* loading = static_cast<CLoadingScreenWnd*>(FindGameWindow(GW_LOADING_SCREEN)))
        loading->AbortLoading();
    return true;
}

void CGameApp::CreateStandardDialogs()
{
    // The slots have to exist before GetDialog is asked to fill them. Kind 0 is not made ahead in
    // the loop, which starts at 1.
    AddDialogSlots(DIALOG_KIND_COUNT);
    if (AppServices::ReadBool("loadall", true))
        for (int kind = 1; kind < DIALOG_KIND_COUNT; ++kind)
            GetDialog(kind);
}

void CGameApp::CreateTooltip()
{
    // Does nothing without a desktop window or when a tooltip window is already set, so repeated
    // calls do not make a second one.
    if (GetWindow() && !GetTooltipWindow())
        SetTooltipWindow(new CTooltipWndZUN(CTooltipWndZUN::DEFINITION_FILE, GetWindow()));
}

IGUIModalDialog* CGameApp::GetDialog(int index)
{
    // An unknown kind falls back to the base dialog instead of failing: GetDialog(-1) gives the
    // same dialog as GetDialog(0).
    if (index < 0 || index >= DIALOG_KIND_COUNT)
        index = 0;
    return GUIWndManager::GetDialog(index);
}

// Makes the dialog for a kind: 1 is the input dialog, 2 and up come from definition files, and
// everything else goes to the base class as kind 0. Returns null while there is no desktop to hold
// it.
IGUIModalDialog* CGameApp::NewStandardDialog(int index)
{
    GUIScreen* desktop = GetWindow();
    if (!desktop)
        return nullptr;
    if (index == 1) {
        auto* dialog = new CGUIInputDlgWnd(desktop);
        dialog->SetApp(dynamic_cast<BasicApp*>(AppServices::Get()));
        return dialog;
    }
    if (index > 1 && index < DIALOG_KIND_COUNT)
        return NewFileDialog(index, desktop);
    return GUIWndManager::NewStandardDialog(0);
}

CGUIWnd* CGameApp::GetDialogWnd(int kind)
{
    IGUIModalDialog* dialog = GetDialog(kind);
    return dialog ? dialog->GetDialogWindow() : nullptr;
}

// The seed is the clock in whole seconds, so two calls within the same second return the same
// value.
int CGameApp::GetRandomSeed()
{
    return static_cast<int>(std::time(nullptr));
}

// Never makes a window: the result is null for an id out of range and for a window not yet
// requested. Callers have to check it.
CGUIWnd* CGameApp::FindGameWindow(int id) const
{
    return id >= 0 && id < GW_COUNT ? m_windows[id] : nullptr;
}

// Returns the cached window for an id and makes it on the first request. The id indexes m_windows
// directly, so it must lie from 0 to GW_COUNT - 1.
CGUIWnd* CGameApp::GetGameWindow(int id)
{
    if (!m_windows[id]) {
        CGUIWnd* window = MakeGameWindow(id, GetWindow());
        // Stored before OpenWindow, so a request for the same id made while the window opens finds
        // this one instead of making another.
        m_windows[id] = window;
        // Read before OpenWindow, because opening may change which window is active.
        CGUIWnd* active = GetActiveWindow();
        OpenWindow(window);
        // A window made on first use waits hidden until a transition shows it: the window the
        // player works in keeps the keys meanwhile.
        if (window && window->IsHidden() && active)
            SetActiveWindow(active);
    }
    return m_windows[id];
}

CManagementScreen* CGameApp::GetManagementWnd()
{
    // This cast, like those in the other typed getters, is unchecked: it relies on MakeGameWindow
    // making exactly this class for the id.
    return static_cast<CManagementScreen*>(GetGameWindow(GW_MANAGEMENT));
}

CTeamScreen* CGameApp::GetTeamManagementWnd()
{
    return static_cast<CTeamScreen*>(GetGameWindow(GW_TEAM_MANAGEMENT));
}

CGlobeScreen* CGameApp::GetGeosphereWnd()
{
    auto* window = static_cast<CGlobeScreen*>(GetGameWindow(GW_GEOSPHERE));
    window->SetKeyBindings(&m_keyBindings);
    return window;
}

// Refreshes the game and the save manager on each call, because CreateGameRoot and EndGame replace
// or drop the root while the window lives on. The game passed may be null.
CGlobeScreen* CGameApp::GetMyrmecolWnd()
{
    auto* window = static_cast<CGlobeScreen*>(GetGameWindow(GW_MYRMECOL));
    window->SetGame(GetStratGame(), GetSaveManager());
    window->SetKeyBindings(&m_keyBindings);
    return window;
}

CSpaceshipScreen* CGameApp::GetSpaceshipConstructionWnd()
{
    auto* window = static_cast<CSpaceshipScreen*>(GetGameWindow(GW_SPACESHIP_CONSTRUCTION));
    // Set on each call for the same reason as in GetMyrmecolWnd: the cached window outlives the
    // game it shows.
    window->SetStratGame(GetStratGame());
    return window;
}

CBriefingScreen* CGameApp::GetBriefingWnd()
{
    return static_cast<CBriefingScreen*>(GetGameWindow(GW_BRIEFING));
}

CGUIWnd* CGameApp::GetTactEquipWnd()
{
    return GetGameWindow(GW_TACT_EQUIP);
}

// The cast is checked, so the result is null when the window made for this id does not implement
// the interface.
ITactEquipScreen* CGameApp::GetTactEquipScreen()
{
    return dynamic_cast<ITactEquipScreen*>(GetTactEquipWnd());
}

CTactGameScreen* CGameApp::GetTactGameWnd()
{
    auto* window = static_cast<CTactGameScreen*>(GetGameWindow(GW_TACT_GAME));
    window->SetKeyBindings(&m_keyBindings);
    return window;
}

CZunopediaScreen* CGameApp::GetZunopediaWnd()
{
    auto* window = static_cast<CZunopediaScreen*>(GetGameWindow(GW_ZUNOPEDIA));
    // The cached window may have last been used with another game, or with none, so it gets the
    // current one on each request.
    window->SetStratGame(GetStratGame());
    return window;
}

CMainMenuScreen* CGameApp::GetMainMenuWnd()
{
    return static_cast<CMainMenuScreen*>(GetGameWindow(GW_MAIN_MENU));
}

COptionsScreen* CGameApp::GetOptionsWnd()
{
    return static_cast<COptionsScreen*>(GetGameWindow(GW_OPTIONS));
}

CCinematicsScreen* CGameApp::GetCinematicsWnd()
{
    return static_cast<CCinematicsScreen*>(GetGameWindow(GW_CINEMATICS));
}

CProfilesScreen* CGameApp::GetProfilesWnd()
{
    return static_cast<CProfilesScreen*>(GetGameWindow(GW_PROFILES));
}

CLoadingScreenWnd* CGameApp::GetLoadingScreenWnd()
{
    return static_cast<CLoadingScreenWnd*>(GetGameWindow(GW_LOADING_SCREEN));
}

CSystemMenuScreen* CGameApp::GetSystemMenuWnd()
{
    return static_cast<CSystemMenuScreen*>(GetGameWindow(GW_SYSTEM_MENU));
}

CDeploymentScreen* CGameApp::GetDeploymentWnd()
{
    auto* window = static_cast<CDeploymentScreen*>(GetGameWindow(GW_DEPLOYMENT));
    window->SetKeyBindings(&m_keyBindings);
    return window;
}

CDebriefingScreen* CGameApp::GetDebriefingWnd()
{
    return static_cast<CDebriefingScreen*>(GetGameWindow(GW_DEBRIEFING));
}

CLoadSaveScreen* CGameApp::GetLoadSaveWnd()
{
    return static_cast<CLoadSaveScreen*>(GetGameWindow(GW_LOAD_SAVE));
}

// The three request screens share one class but have separate ids, so each keeps its own window
// and contents.
CRequestScreen* CGameApp::GetAskMaterialWnd()
{
    return static_cast<CRequestScreen*>(GetGameWindow(GW_ASK_MATERIAL));
}

CRequestScreen* CGameApp::GetSendMaterialWnd()
{
    return static_cast<CRequestScreen*>(GetGameWindow(GW_SEND_MATERIAL));
}

CRequestScreen* CGameApp::GetAskPeopleWnd()
{
    return static_cast<CRequestScreen*>(GetGameWindow(GW_ASK_PEOPLE));
}

CTutorialScreen* CGameApp::GetTutorialWnd()
{
    return static_cast<CTutorialScreen*>(GetGameWindow(GW_TUTORIAL));
}

void CGameApp::GetStateName(int state, olk::CAString& name)
{
    // A state out of range gives an empty name, so a bad number never reaches the array.
    name = state >= 0 && state < APP_STATE_COUNT ? STATE_NAMES[state] : "";
}

void CGameApp::SelectMusic(int selection)
{
    MusicEngine* music = GetMusicEngine();
    // An unknown selection, or no music engine, leaves whatever is playing untouched.
    if (!music || selection < 0 || selection >= static_cast<int>(std::size(MUSIC_CHOICES)))
        return;
    const MusicChoice& choice = MUSIC_CHOICES[selection];
    music->SelectMainStyle(choice.configuration);
    music->PlayStyle(choice.style, false);
}

// Builds the diagnostic line from the path below the environments folder and the time of day.
// "Data/Environments/Town/a.txt" with dayTime 2 gives "Town/a.txt   [night]": the folder starts at
// 5 and is 12 long, so the name starts at 5 + 12 + 1 = 18.
void CGameApp::FormatMissionDiagText(const char* phaseFileName, int dayTime, olk::CAString& text)
{
    // The known values are 1, 2 and 4; anything else, 3 included, reads "N/A".
    const char* word = dayTime == 1 ? "day" : dayTime == 2 ? "night" : dayTime == 4 ? "twilight" : "N/A";
    std::string fileName = phaseFileName ? phaseFileName : "";
    // Starts as the whole path, which stays when the folder does not occur in it. A null path
    // gives an empty name, leaving only the bracketed word.
    std::string name = fileName;
    static constexpr char FOLDER[] = "environments";
    static constexpr size_t FOLDER_LENGTH = sizeof(FOLDER) - 1;
    // The last "environments" wins; the name starts after it and its separator.
    for (size_t at = 0; at + FOLDER_LENGTH <= fileName.size(); ++at)
        if (strncasecmp(fileName.c_str() + at, FOLDER, FOLDER_LENGTH) == 0)
            name = at + FOLDER_LENGTH + 1 <= fileName.size() ? fileName.substr(at + FOLDER_LENGTH + 1) : "";
    name += "   [";
    name += word;
    name += "]";
    text = name.c_str();
}

void CGameApp::ShowMissionDiagText(const char* phaseFileName, int dayTime)
{
    olk::CAString text;
    FormatMissionDiagText(phaseFileName, dayTime, text);
    PrintDiagnostic(text.c_str());
}

void CGameApp::ShowCurrentMissionDiagText()
{
    // Prints nothing when there is no game root or the root has no mission.
    if (const CShellMission* mission = m_gameRoot ? m_gameRoot->GetMission() : nullptr)
        ShowMissionDiagText(mission->GetPhaseFileName(), mission->GetDayTime());
}

void CGameApp::ShowLoadingProgress(int mode, int percent, const char* textKey)
{
    GetLoadingScreenWnd()->Progress(mode, percent, textKey);
}

void CGameApp::ReportLoadingDone()
{
    // Both progress modes, 0 and 1, are brought to 100.
    ShowLoadingProgress(0, 100, "ID_LOAD_LOADING_ALL_DONE");
    ShowLoadingProgress(1, 100, "ID_LOAD_LOADING_ALL_DONE");
}

void CGameApp::SetGeosphereWndMode()
{
    GetGeosphereWnd()->Disable(true);
}

void CGameApp::EnableGeosphereWnd()
{
    GetGeosphereWnd()->Enable();
}

void CGameApp::HideGeosphereWnd()
{
    // Uses the getter, so hiding a globe that was never opened makes the window first.
    GetGeosphereWnd()->Hide();
}

// Suspends the strategic game, then the scene of the team window and the view of the spaceship
// window. Both windows are fetched through getters and so are made if absent. Without a game root
// only the window part runs.
void CGameApp::SuspendStrategicLayer()
{
    if (m_gameRoot)
        m_gameRoot->SuspendStratGame();
    GetTeamManagementWnd()->SuspendScene();
    GetSpaceshipConstructionWnd()->ReleaseView();
}

// Suspends each layer that is still running, detaches the globe and the profile manager from the
// game, and only then destroys the root. A second call finds no root and returns at once.
void CGameApp::EndGame()
{
    if (!m_gameRoot)
        return;
    if (CStratGameSeam* strat = m_gameRoot->GetStratGame(); strat && !strat->IsSuspended())
        SuspendStrategicLayer();
    if (CTactGameSeam* tact = m_gameRoot->GetTactGame(); tact && !tact->IsSuspended())
        m_gameRoot->SuspendTactGame();
    // The globe window outlives the root, so it has to forget the game before the root is
    // destroyed.
    if (auto* globe = static_cast<CGlobeScreen*>(FindGameWindow(GW_GEOSPHERE)))
        globe->ClearGame();
    if (m_profileManager)
        m_profileManager->SetGameRoot(nullptr);
    m_gameRoot.reset();
}

void CGameApp::UpdateWindows()
{
    GUIWndManager::UpdateWindows();
    UpdateTutorial();
    StepWindowTour();
}

// Shows the next queued tutorial topic that fits the current screen, and hides the tutorial where
// none may appear. It runs on each window update, so a topic held back now gets another chance on
// a later pass.
void CGameApp::UpdateTutorial()
{
    if (!m_gameRoot)
        return;
    // Only looked up here, so passes that end early do not make the tutorial window;
    // GetTutorialWnd below makes it once the state has a topic group.
    CTutorialScreen* tutorial = static_cast<CTutorialScreen*>(FindGameWindow(GW_TUTORIAL));
    auto hideTutorial = [tutorial] {
        if (tutorial && !tutorial->IsHidden())
            tutorial->Hide();
    };
    CStratGameSeam* strat = m_gameRoot->GetStratGame();
    CTactGameSeam* tact = m_gameRoot->GetTactGame();
    const bool globeBlocked = m_state == asGeosphere && strat && strat->IsDialogPending();
    // A story scene on show keeps the topics back too: they follow the scene, which they would hide.
    const bool tacticalBlocked =
        m_state == asTacticalGame && tact && (tact->IsObjectiveListShown() || tact->IsStorySceneRunning());
    if (!m_gameRoot->IsTutorialEnabled() || !m_gameRoot->CanShowTutorial() || globeBlocked || tacticalBlocked) {
        hideTutorial();
        return;
    }
    // The group selects the topics that fit the state; the screen is the window whose drag may
    // have to be cancelled. In asTacticalGame the group is 5 with the map view shown and 4
    // otherwise.
    int group = -1;
    int screen = -1;
    switch (m_state) {
    case asGeosphere: group = 0, screen = HomeIsMyrmecol() ? GW_MYRMECOL : GW_GEOSPHERE; break;
    case asManagements: group = 2, screen = GW_MANAGEMENT; break;
    case asSquadManagement:
    case asPreMissionEquip:
    case asMyrmecolAssaultEquipment: group = 1, screen = GW_TEAM_MANAGEMENT; break;
    case asDeployment: group = 3, screen = GW_DEPLOYMENT; break;
    case asTacticalGame: group = tact && tact->IsMapViewShown() ? 5 : 4, screen = GW_TACT_GAME; break;
    default: hideTutorial(); return;
    }
    tutorial = GetTutorialWnd();
    if (!tutorial->IsHidden()) {
        const int topicGroup = m_gameRoot->GetTopicGroup(tutorial->GetTopic());
        // A topic belonging to another group is closed: one of group 4 goes when the map view
        // makes the group 5. A topic with a negative group stays. After the hide, a queued topic
        // of the new group can appear in this same pass.
        if (topicGroup >= 0 && topicGroup != group)
            tutorial->Hide();
    }
    const int topic = m_gameRoot->FindQueuedTopic(group);
    // A topic still on show is not replaced; the queued one waits until the player has closed it.
    if (topic < 0 || !tutorial->IsHidden())
        return;
    tutorial->SetTopic(topic);
    // The game is halted before the topic appears: the tactical one also stops its camera
    // commands, the strategic one is only paused.
    if (m_state == asTacticalGame && tact) {
        tact->StopCameraCommands();
        tact->PauseAndCheckObjectives();
    }
    if (m_state == asGeosphere && strat)
        strat->PauseGame();
    // A control of the screen that holds the mouse lets it go before the tutorial covers it.
    if (CGUIWnd* window = FindGameWindow(screen); window && window->GetDraggedObject())
        window->CancelDrag(false);
    tutorial->Show();
}

void CGameApp::ShowMouseCursor(bool show)
{
    // Without a display (tests on the headless backend) the call changes nothing.
    plat::ShowCursor(show);
}

void CGameApp::StopMusic()
{
    if (MusicEngine* music = GetMusicEngine())
        music->Stop(true);
}
