// The command dispatcher of the game application: one transition per application command code.
// Transitions do not look at the current state; each returns the state it ends in, or -1 when the
// state stays as it is.

#include "game/shell/app/CGameApp.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/screens/CLoadingScreenWnd.h"
#include "game/shell/app/GameLayerSeams.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/shell/saves/CSaveManager.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/window/BasicApp.h"
#include "olk/CLocString.h"

#include <cstdio>
#include <iterator>

namespace {

// Lies outside AppState, whose values start at 0 (asApplicationStart), so "no change" cannot be
// mistaken for a real state.
constexpr int UNCHANGED = -1;

// Loading kinds and progress modes.
enum { LOADING_NEW_GAME = 0, LOADING_STRATEGIC = 1, LOADING_TACTICAL = 2, LOADING_RESULTS = 3,
       LOADING_MISSION = 4, LOADING_DEPLOYMENT = 5, LOADING_REBUILD = 6, LOADING_CANCEL_DEPLOYMENT = 7,
       LOADING_TO_MYRMECOL = 8, LOADING_TO_GLOBE = 9 };
// The progress mode follows the layer being entered, not the one being left: cancelling a
// deployment and loading the mission results both start on the tactical side but run with
// PROGRESS_STRATEGIC.
enum { PROGRESS_STRATEGIC = 0, PROGRESS_TACTICAL = 1 };

// The pictures that the disabled loading window shows after a mission and before the assault.
constexpr const char* RESULTS_PICTURE = "Share/Models/Interface/Opt/LoadingScreenGameOver/LoadingScreens/go.txt";
constexpr const char* ASSAULT_PICTURE = "Share/Models/Interface/Opt/LoadingScreenMyrmecol/LoadingScreens/mrml.txt";

// Videos of the cinematics window.
enum { VIDEO_LOGO = 0, VIDEO_INTRO = 1, VIDEO_OUTRO = 2, VIDEO_CREDITS = 3, VIDEO_ASSAULT = 4,
       VIDEO_DESTRUCTION = 5, VIDEO_MESSAGE = 6, VIDEO_MESSAGE_2 = 7 };

// The Myrmecol window's messages by message number: the video, the spoken message and the EventWav
// record whose text the window shows.
struct MyrmecolMessage
{
    int video;
    const char* soundFile;
    const char* eventWavName;
};

// The message number is the index into this table, so the order of the rows matters: number 0
// gives VIDEO_MESSAGE and "Three lifelines 1", number 1 gives VIDEO_MESSAGE_2 and "Three lifelines
// 2".
constexpr MyrmecolMessage MYRMECOL_MESSAGES[] = {
    {VIDEO_MESSAGE, "Share/Sound/Wavs/Events/three_lifelines_1.wav", "Three lifelines 1"},
    {VIDEO_MESSAGE_2, "Share/Sound/Wavs/Events/three_lifelines_2.wav", "Three lifelines 2"},
};

// Null means that the number has no row. The caller, code 135, then leaves out the video choice,
// the sound and the text. The returned pointer refers to the constant table and stays valid for
// the whole run.
const MyrmecolMessage* FindMyrmecolMessage(int number)
{
    // With two rows, 0 and 1 pass while -1 and 2 give null. The size is cast to int so that the
    // comparison stays signed.
    if (number < 0 || number >= int(std::size(MYRMECOL_MESSAGES)))
        return nullptr;
    return &MYRMECOL_MESSAGES[number];
}

// The text of the EventWav record of the name: "%03d::TEXT" of its id in the context "EventWav",
// the key itself when the localisation has no text for it, and no text without such a record.
olk::CLocString MyrmecolMessageText(const char* eventWavName, GUIScreen* desktop)
{
    olk::CLocString text;
    // Without a loaded database the row is -1 as well, so the one test below covers both cases and
    // g_GameConfigDB is known to be set where the key is built.
    const int row = g_GameConfigDB ? g_GameConfigDB->eventWavTable.FindByName(eventWavName) : -1;
    if (row < 0)
        return text;
    char key[32];
    // The id is padded to at least three digits: id 7 gives "007::TEXT" and id 1234 gives
    // "1234::TEXT". Even the longest int, 11 characters with its sign, fits with the suffix and
    // the terminator into 18 of the 32 bytes.
    std::snprintf(key, sizeof key, "%03d::TEXT", g_GameConfigDB->eventWavTable.Records()[size_t(row)].id);
    text = olk::CLocString(key);
    const LocalizationPack* pack = desktop ? desktop->GetLocalizationPack() : nullptr;
    if (!pack || !text.Translate("EventWav", *pack))
        text.SetTextFromKey();
    return text;
}

// A load refused before the running game was left: the player is told on the window he is back on,
// in the texts of the saved-games window (where the main menu's message after a failed load finds
// them too), not in those of the window he is on.
void TellLoadRefused(CSaveManager* saves, CGUIWnd* window)
{
    if (!window)
        return;
    olk::CLocString caption("ID_CAPTION_LOAD_FAILED");
    // Both callers come here straight after CanLoadSelected or CanLoadQuickSave has said no, and
    // the reason is read from the save manager at that point. Without a save manager the general
    // text is used.
    olk::CLocString body(saves && saves->WasRefusedForTables() ? CSaveManager::TABLES_DIFFER_TEXT
                                                               : "ID_BODY_TEXT_LOAD_FAILED");
    GUIScreen* desktop = window->GetDesktop();
    // Caption and body are translated separately, so one may appear translated while the other
    // falls back to its key. A missing desktop or localisation pack sends both to the key.
    for (olk::CLocString* text : {&caption, &body})
        if (!desktop || !desktop->GetLocalizationPack() || !text->Translate("LoadSaveWnd", *desktop->GetLocalizationPack()))
            text->SetTextFromKey();
    window->ShowMessageDialog(2, 4, caption.GetText().c_str(), body.GetText().c_str(), nullptr);
}

} // namespace

// Codes 0, 1 and the application's own 92 are handled before the transition table. The state is
// written only after the transition has returned, so code running inside it, a whole loading
// included, still sees the previous state. The return value is the code itself, even when the code
// has no transition.
int CGameApp::DispatchCommand(int code, void* sender, int extra)
{
    (void)extra;
    // The sender tells two uses of 92 apart: the load/save window closing back to the main menu,
    // and the application's own message after a failed load. A 92 from any other sender takes the
    // ordinary route below, even while m_loadFailed is set.
    if (code == 92 && sender == this && m_loadFailed) {
        // Posted by a load that failed: the main menu, then the message dialog on it.
        SetState(RunTransition(code));
        // The main menu is already shown and asMainMenu recorded here, so the message dialog has
        // its window to stand on.
        ShowLoadFailure();
        return code;
    }
    if (code == 0) {
        ExecuteConsoleLine();
        return code;
    }
    if (code == 1) {
        // Ends the loop when the queue reaches it: what was posted before still runs. The request is
        // the application's, not the menu's: hiding the menu on the way must not drop it.
        PostWindowRequest(nullptr, QUEUE_QUIT);
        return code;
    }
    const int state = RunTransition(code);
    if (state != UNCHANGED)
        SetState(state);
    return code;
}

// Shared by every return to the main menu. The caller hides the window it comes from. The profile
// manager is handed over before Refresh so that the menu is filled from it before it appears.
void CGameApp::ShowMainMenu()
{
    CMainMenuScreen* menu = GetMainMenuWnd();
    menu->SetProfileManager(m_profileManager.get());
    menu->Refresh();
    menu->Show();
    SelectMusic(MUSIC_STRATEGIC_MENU);
}

// Only gives permission: the tutorial window itself is driven every frame by UpdateTutorial.
// Without a game root there is nothing to permit and the call does nothing.
void CGameApp::TutorialOn()
{
    if (m_gameRoot)
        m_gameRoot->SetCanShowTutorial(true);
}

void CGameApp::TutorialOff()
{
    if (m_gameRoot)
        m_gameRoot->SetCanShowTutorial(false);
    // FindGameWindow makes nothing, so switching the tutorial off before it was ever used does not
    // create its window. The window is hidden even when no game root is left.
    if (CGUIWnd* tutorial = FindGameWindow(GW_TUTORIAL); tutorial && !tutorial->IsHidden())
        tutorial->Hide();
}

void CGameApp::ChooseTutorial(bool on)
{
    // The new game's database is made after this and takes the choice from the option when it
    // loads its tutorial topics; the option is created when missing, as a missing one reads as off.
    if (BasicApp* app = GetApp())
        if (ConfigFile* config = app->GetConfig())
            config->SetBool("system/tutorial", on);
    // A database that is already loaded has its topic list switched directly as well, since
    // writing the option alone would reach it only when it next reads the option.
    if (g_GameConfigDB)
        g_GameConfigDB->tutorialList.SetEnabled(on);
}

// The answer follows the phase flag of the strategic layer and is false without a game root. It
// can change in the middle of a transition, after SetMyrmecolPhase or EndGame, so the screen being
// left must be fetched before those calls.
bool CGameApp::HomeIsMyrmecol() const
{
    CStratGameSeam* strat = GetStratGame();
    return strat && strat->IsMyrmecolPhase();
}

// Falls back to the geosphere window when there is no game, and makes the window if it does not
// exist yet. Callers that may run without a game check the game root first.
CGlobeScreen* CGameApp::GetHome()
{
    return HomeIsMyrmecol() ? GetMyrmecolWnd() : GetGeosphereWnd();
}

// Only the Myrmecol window is deactivated here; the geosphere is merely hidden, and the tutorial
// stays as it was. LeaveGlobeScreen differs on both points: it deactivates whichever screen it
// gets and turns the tutorial off.
void CGameApp::LeaveHome()
{
    if (HomeIsMyrmecol()) {
        CGlobeScreen* myrmecol = GetMyrmecolWnd();
        myrmecol->Hide();
        myrmecol->DeactivateHome();
    } else {
        GetGeosphereWnd()->Hide();
    }
}

// Puts the home window back on screen behind a system menu or a briefing. The Myrmecol window is
// deactivated first so that it is seen but not running as the home; the geosphere is shown as it
// is.
void CGameApp::ShowHomeDeactivatingMyrmecol()
{
    if (HomeIsMyrmecol())
        GetMyrmecolWnd()->DeactivateHome();
    GetHome()->Show();
}

// The end of a mission: the strategic game finishes it under the results picture, which the disabled
// loading window holds on screen meanwhile.
void CGameApp::ShowMissionResults()
{
    CLoadingScreenWnd* loading = GetLoadingScreenWnd();
    loading->Hide();
    loading->ShowProgressControls(false);
    loading->SetModel(RESULTS_PICTURE);
    loading->SetStaysInFront(true);
    loading->Disable();
    loading->Show();
    // The strategic layer does its work inside this call, so the picture stays up exactly as long
    // as FinishMission takes. Without a strategic layer the window is simply shown and hidden
    // again.
    if (CStratGameSeam* strat = GetStratGame())
        strat->FinishMission(0);
    // Takes back the settings made above, so that the next loading finds its progress controls,
    // normal stacking and an enabled window. The picture is not set back here.
    loading->ShowProgressControls(true);
    loading->SetStaysInFront(false);
    loading->Enable();
    loading->Hide();
}

// Entry into the strategic screens after a loading or a mission. Unlike ReturnHome, it hides the
// loading window, gives the home screen its game again and resets the cursor.
void CGameApp::EnterStrategicLayer()
{
    GetLoadingScreenWnd()->Hide();
    CGlobeScreen* home = GetHome();
    // The screen outlives the games it shows, and EndGame drops its game links. They must be set
    // again before ActivateHome, or the screen would be activated without the game that was just
    // loaded.
    home->SetGame(GetStratGame(), GetSaveManager());
    home->ActivateHome();
    home->Show();
    TutorialOn();
    SetDefaultCursor();
    SelectMusic(MUSIC_GEOSPHERE);
}

// A sheet of 0 or more is selected after the refresh. With -1 the window keeps the sheet it had,
// which is how the player comes back from the encyclopaedia to where he was.
void CGameApp::ShowManagement(int sheet)
{
    CManagementScreen* management = GetManagementWnd();
    management->SetStratGame(GetStratGame());
    management->SetKeyBindings(&m_keyBindings);
    management->Show();
    management->Refresh();
    if (sheet >= 0)
        management->SelectSheet(sheet);
}

// The mode is set before Refresh so that the window is filled for the right mode. The callers pass
// 0 from the home or management screen, 1 before a mission, 2 for the assault, 3 from the
// spaceship construction, and -1 to keep the current mode.
void CGameApp::ShowTeam(int mode)
{
    CTeamScreen* team = GetTeamManagementWnd();
    team->SetStratGame(GetStratGame());
    if (mode >= 0)
        team->SetMode(mode);
    team->Refresh();
    team->Show();
}

// Kinds 0 to 4 match the five management sheets, 5 is used from the home screen, and 6 to 8 from
// the team screen in its three uses (codes 48, 58 and 127).
void CGameApp::ShowEncyclopaedia(int kind)
{
    CZunopediaScreen* zunopedia = GetZunopediaWnd();
    zunopedia->SetEntryKind(kind);
    zunopedia->Show();
}

// Mode 0 is the ordinary briefing; code 121 sets up the assault briefing itself with mode 1.
// Without a game root the window is given no mission.
void CGameApp::ShowBriefing()
{
    CBriefingScreen* briefing = GetBriefingWnd();
    briefing->SetMode(0);
    briefing->SetMission(m_gameRoot ? m_gameRoot->GetMission() : nullptr, GetStratGame());
    briefing->Show();
}

// Goes to the geosphere window whatever the phase, since the management codes are entered from
// there. The return mode is set before Show. With music false the tune that is playing goes on.
void CGameApp::ReturnFromManagement(int returnMode, bool tutorial, bool music)
{
    GetManagementWnd()->Hide();
    CGlobeScreen* globe = GetGeosphereWnd();
    globe->SetReturnMode(returnMode, false);
    globe->Show();
    if (tutorial)
        TutorialOn();
    else
        TutorialOff();
    if (music)
        SelectMusic(MUSIC_GEOSPHERE);
}

// The screen is a parameter because some transitions name the geosphere directly while others pass
// the current home.
void CGameApp::LeaveGlobeScreen(CGlobeScreen* screen)
{
    screen->DeactivateHome();
    screen->Hide();
    TutorialOff();
}

// For coming back within a running game: the home screen still has its game and save manager, so
// SetGame is not called. After a load or a new game EnterStrategicLayer is needed instead.
void CGameApp::ReturnHome()
{
    CGlobeScreen* home = GetHome();
    home->ActivateHome();
    home->Show();
    TutorialOn();
    SelectMusic(MUSIC_GEOSPHERE);
}

void CGameApp::ShowAndActivate(CGlobeScreen* screen)
{
    screen->Show();
    screen->ActivateHome();
}

void CGameApp::SwitchHomeView(CGlobeScreen* leaving, bool toMyrmecol)
{
    // The order matters: the old screen is left and the layer suspended while the old phase still
    // holds. Only then is the phase switched, so that the continuation inside RunLoading already
    // finds the new one.
    LeaveGlobeScreen(leaving);
    SuspendStrategicLayer();
    if (CStratGameSeam* strat = GetStratGame())
        strat->SetMyrmecolPhase(toMyrmecol);
    if (toMyrmecol)
        RunLoading(LOADING_TO_MYRMECOL, PROGRESS_STRATEGIC, GlobeToMyrmecol, false);
    else
        RunLoading(LOADING_TO_GLOBE, PROGRESS_STRATEGIC, MyrmecolToGlobe, false);
    // RunLoading was told not to start the loading music, and it returns only after the
    // continuation has run, so the music starts here, once that work is done.
    SelectMusic(MUSIC_LOADING);
}

// Prepares the menu without showing it, so that the caller can first put the right window behind
// it. Mode 0 is the strategic menu, 1 the tactical one. The save manager is handed over each time,
// as it depends on the current profile.
CSystemMenuScreen* CGameApp::PrepareSystemMenu(int mode)
{
    CSystemMenuScreen* menu = GetSystemMenuWnd();
    menu->SetSaveManager(GetSaveManager());
    menu->SetMode(mode);
    return menu;
}

// Mode 0 is used from the main menu, 1 and 2 from the strategic system menu, 3 and 4 from the
// tactical one. Mode and save manager are set before Refresh, which fills the window.
void CGameApp::ShowLoadSave(int mode)
{
    CLoadSaveScreen* loadSave = GetLoadSaveWnd();
    loadSave->SetMode(mode);
    loadSave->SetSaveManager(GetSaveManager());
    loadSave->Refresh();
    loadSave->Show();
}

void CGameApp::CloseLoadSave()
{
    CLoadSaveScreen* loadSave = GetLoadSaveWnd();
    loadSave->CloseScreen();
    loadSave->Hide();
}

void CGameApp::LeaveTeamScreen()
{
    CTeamScreen* team = GetTeamManagementWnd();
    team->Hide();
    team->Leave();
}

// RunLoading returns no result, so the state is the same whether or not the save loaded. After a
// failure the posted code 92 moves the state on to asMainMenu.
int CGameApp::LoadStrategicSave(Continuation continuation)
{
    RunLoading(LOADING_STRATEGIC, PROGRESS_STRATEGIC, continuation);
    return asStrategicLoading;
}

// Ends in asLoading rather than asStrategicLoading; the way out of the debriefing (code 74) ends
// in the same state.
int CGameApp::LoadTacticalSave(Continuation continuation)
{
    RunLoading(LOADING_TACTICAL, PROGRESS_TACTICAL, continuation);
    return asLoading;
}

// Music and mouse pointer are left to the caller, because they differ: the credits have their own
// music, while the intro, the outro and the assault run with the music stopped.
void CGameApp::PlayVideo(int video)
{
    CCinematicsScreen* cinematics = GetCinematicsWnd();
    cinematics->SetVideo(video);
    cinematics->Show();
}

// Nothing is reset between the cases. A case that does not mention the tutorial, the music or the
// cursor keeps what an earlier transition set, so a new case has to set each of them that matters
// to its screen.
int CGameApp::RunTransition(int code)
{
    switch (code) {
    case 4:
        // Only chooses the next video; the cinematics window is expected to be on screen already.
        // Code 6, coming from the main menu, shows it through PlayVideo.
        GetCinematicsWnd()->SetVideo(VIDEO_INTRO);
        return asIntro;
    case 5:
    case 8:
        GetCinematicsWnd()->Hide();
        ShowMainMenu();
        SetDefaultCursor();
        return asMainMenu;
    case 6:
        GetMainMenuWnd()->Hide();
        PlayVideo(VIDEO_INTRO);
        StopMusic();
        ShowMouseCursor(false);
        return asIntro;
    case 7:
        GetMainMenuWnd()->Hide();
        PlayVideo(VIDEO_CREDITS);
        SelectMusic(MUSIC_CREDITS);
        ShowMouseCursor(false);
        return asCredits;
    case 9:
    case 11: {
        GetMainMenuWnd()->Hide();
        CProfilesScreen* profiles = GetProfilesWnd();
        // One window serves both codes: 9 opens it in mode 0 as the profiles screen, 11 in mode 2
        // as the new game screen. The returned state must follow the same choice.
        profiles->SetMode(code == 9 ? 0 : 2);
        profiles->SetProfileManager(m_profileManager.get());
        profiles->Refresh();
        profiles->Show();
        return code == 9 ? asProfiles : asNewGame;
    }
    case 10:
    case 12:
        GetProfilesWnd()->Hide();
        ShowMainMenu();
        return asMainMenu;
    case 13:
        // Comes before EnterStrategicLayer, which asks the strategic layer which home to show: by
        // then FinishMission has run.
        ShowMissionResults();
        EnterStrategicLayer();
        return asGeosphere;
    case 14:
    case 16:
    case 65:
        EnterStrategicLayer();
        return asGeosphere;
    case 15:
    case 62:
    case 66: {
        GetLoadingScreenWnd()->Hide();
        CTactGameScreen* tactical = GetTactGameWnd();
        // The window is kept from game to game, so it gets the current tactical layer each time,
        // before its controls are reset and it is shown.
        tactical->SetGame(GetTactGame());
        tactical->ResetControls();
        tactical->Show();
        tactical->Enable();
        TutorialOn();
        SetDefaultCursor();
        SelectMusic(MUSIC_TACTICAL);
        return asTacticalGame;
    }
    case 17:
    case 18:
        // Has to come before RunLoading: the new game is made inside that call and reads the
        // tutorial option while doing so.
        ChooseTutorial(false);
        SetBusyCursor();
        GetProfilesWnd()->Hide();
        RunLoading(LOADING_NEW_GAME, PROGRESS_STRATEGIC, NewGame);
        return asStrategicGameCreate;
    case 19:
        // The home window is deactivated but not hidden, so it stays visible behind the system
        // menu. That is why code 21 only has to hide the menu and activate the home again.
        GetHome()->DeactivateHome();
        TutorialOff();
        PrepareSystemMenu(0)->Show();
        SelectMusic(MUSIC_STRATEGIC_MENU);
        return asStrategicSystemMenu;
    case 20:
        // The home must be hidden before EndGame. Once the game root is gone GetHome answers with
        // the geosphere, and a Myrmecol window would be left on screen.
        GetHome()->Hide();
        TutorialOff();
        EndGame();
        GetSystemMenuWnd()->Hide();
        ShowMainMenu();
        return asMainMenu;
    case 21:
        GetSystemMenuWnd()->Hide();
        GetHome()->ActivateHome();
        TutorialOn();
        SelectMusic(MUSIC_GEOSPHERE);
        return asGeosphere;
    case 22:
    case 23:
        // Starts with the tutorial and goes straight into a mission, hence the tactical progress
        // mode. Codes 17 and 18 start without it, on the strategic layer.
        ChooseTutorial(true);
        GetProfilesWnd()->Hide();
        RunLoading(LOADING_MISSION, PROGRESS_TACTICAL, NewGameMission);
        return asTacticalGameCreate;
    case 24:
    case 28:
    case 32:
    case 36:
    case 40:
        GetGeosphereWnd()->Hide();
        // Each sheet has four codes in a row: open, back to the globe, encyclopaedia, back from
        // it. Code 32 therefore opens sheet (32 - 24) / 4 = 2, and its companions are 33, 34 and
        // 35.
        ShowManagement((code - 24) / 4);
        TutorialOn();
        return asManagements;
    case 25: ReturnFromManagement(1, false, false); return asGeosphere;
    case 29: ReturnFromManagement(2, false, true); return asGeosphere;
    case 33: ReturnFromManagement(3, false, true); return asGeosphere;
    case 37: ReturnFromManagement(4, true, true); return asGeosphere;
    case 41: ReturnFromManagement(4, false, true); return asGeosphere;
    case 26:
    case 30:
    case 34:
    case 38:
    case 42:
        GetManagementWnd()->Hide();
        // The encyclopaedia kind equals the sheet number: code 34 gives (34 - 26) / 4 = 2, the
        // same as sheet 2 opened by code 32.
        ShowEncyclopaedia((code - 26) / 4);
        TutorialOff();
        return asGlossaryManagements;
    case 27:
    case 31:
    case 35:
    case 39:
    case 43:
        GetZunopediaWnd()->Hide();
        ShowManagement(-1);
        TutorialOn();
        return asManagements;
    case 44:
        LeaveGlobeScreen(GetHome());
        SelectMusic(MUSIC_ZUNOPEDIA);
        ShowEncyclopaedia(5);
        return asGlossaryGeosphere;
    case 45:
        GetZunopediaWnd()->Hide();
        ReturnHome();
        return asGeosphere;
    case 46:
        SetBusyCursor();
        LeaveHome();
        TutorialOn();
        ShowTeam(0);
        SetDefaultCursor();
        return asSquadManagement;
    case 47: {
        CTeamScreen* team = GetTeamManagementWnd();
        team->Hide();
        if (HomeIsMyrmecol()) {
            ShowAndActivate(GetMyrmecolWnd());
        } else {
            CGlobeScreen* globe = GetGeosphereWnd();
            globe->SetReturnMode(7, false);
            globe->Show();
        }
        TutorialOff();
        SelectMusic(MUSIC_GEOSPHERE);
        // The two steps of LeaveTeamScreen are taken apart here: the team window is hidden at the
        // start, but left only after the home screen is back.
        team->Leave();
        return asGeosphere;
    }
    case 48:
    case 58:
    case 127: {
        LeaveTeamScreen();
        ShowEncyclopaedia(code == 48 ? 6 : code == 58 ? 7 : 8);
        TutorialOff();
        return code == 48 ? asGlossarySquadManagement : code == 58 ? asGlossaryPreMissionEquip
                                                                    : asGlossaryMyrmecolEquipment;
    }
    case 49:
        GetZunopediaWnd()->Hide();
        // Keeps the mode, since the team screen may have been opened in mode 0 from the home or in
        // mode 3 from the spaceship construction; both use asSquadManagement.
        ShowTeam(-1);
        TutorialOn();
        return asSquadManagement;
    case 50:
        LeaveTeamScreen();
        ShowManagement(2);
        TutorialOn();
        return asManagements;
    case 51:
        GetManagementWnd()->Hide();
        ShowTeam(0);
        TutorialOn();
        return asSquadManagement;
    case 52:
        // Deactivated but left visible behind the briefing. Code 54 relies on this: it hides the
        // briefing and activates the home without showing it.
        GetHome()->DeactivateHome();
        TutorialOff();
        ShowBriefing();
        return asBriefing;
    case 53:
        LeaveGlobeScreen(GetHome());
        // The autosave is taken while the strategic layer is still running, before it is suspended
        // for the mission.
        Autosave();
        SuspendStrategicLayer();
        RunLoading(LOADING_MISSION, PROGRESS_TACTICAL, StartMission);
        return asTacticalGameCreate;
    case 54:
        GetBriefingWnd()->Hide();
        GetHome()->ActivateHome();
        TutorialOn();
        return asGeosphere;
    case 55: {
        if (HomeIsMyrmecol())
            GetMyrmecolWnd()->DeactivateHome();
        GetHome()->Hide();
        TutorialOn();
        CTeamScreen* team = GetTeamManagementWnd();
        // The steps of ShowTeam(1), written out so that the special-mission mark is cleared before
        // the mode is set and the window filled. Code 59 comes back through ShowTeam(1) and leaves
        // that mark alone.
        team->SetStratGame(GetStratGame());
        team->SetSpecialMission(false);
        GetBriefingWnd()->Hide();
        team->SetMode(1);
        SelectMusic(MUSIC_GEOSPHERE);
        team->Refresh();
        team->Show();
        return asPreMissionEquip;
    }
    case 56:
    case 57: {
        // Code 56 starts the mission from the briefing, with the home window behind it; code 57
        // starts it from the team screen. From there on both take the same path.
        if (code == 56)
            LeaveHome();
        else
            LeaveTeamScreen();
        TutorialOff();
        if (code == 56)
            GetBriefingWnd()->Hide();
        // A mission with a deployment stage loads up to the deployment screen first.
        CShellMission* mission = m_gameRoot ? m_gameRoot->GetMission() : nullptr;
        const bool deployment = mission && mission->HasDeployment();
        // Story missions of origins 24 and 28 go without an autosave.
        const int origin = mission ? mission->GetStoryOrigin() : -1;
        // Without a mission the origin is -1, so the autosave is still made.
        if (origin != 24 && origin != 28)
            Autosave();
        SuspendStrategicLayer();
        // Loading kind and continuation are chosen by the same flag and must stay in step. With a
        // deployment stage, PrepareDeployment runs now and RebuildMission follows from code 63
        // once the deployment screen is left.
        RunLoading(deployment ? LOADING_DEPLOYMENT : LOADING_MISSION, PROGRESS_TACTICAL,
                   deployment ? PrepareDeployment : StartMission);
        return asTacticalGameCreate;
    }
    case 125: {
        LeaveTeamScreen();
        // The layer is suspended outside the Myrmecol phase, which the assault keeps.
        CStratGameSeam* strat = GetStratGame();
        // Taken before the phase is switched off for the suspension, so the save holds the phase
        // the game was really in.
        Autosave();
        if (strat)
            strat->SetMyrmecolPhase(false);
        SuspendStrategicLayer();
        if (strat)
            strat->SetMyrmecolPhase(true);
        RunLoading(LOADING_MISSION, PROGRESS_TACTICAL, StartMission);
        TutorialOff();
        return asTacticalGameCreate;
    }
    case 59:
        GetZunopediaWnd()->Hide();
        ShowTeam(1);
        SelectMusic(MUSIC_GEOSPHERE);
        TutorialOn();
        return asPreMissionEquip;
    case 60: {
        LeaveTeamScreen();
        ShowBriefing();
        ShowHomeDeactivatingMyrmecol();
        // Showing the home window made it the active one. The briefing is the window the player
        // works in: it takes the activity back now, or the first click on it would only activate it
        // and its release would be lost behind the input barrier.
        ActivateWindow(GetBriefingWnd());
        TutorialOff();
        return asBriefing;
    }
    case 61: {
        ShowCurrentMissionDiagText();
        GetLoadingScreenWnd()->Hide();
        CDeploymentScreen* deployment = GetDeploymentWnd();
        deployment->SetLoadingKind(CDeploymentScreen::LOADING_KIND);
        // The window gets the tactical layer before Start and is shown only after Start.
        deployment->SetTactGame(GetTactGame());
        deployment->Start();
        deployment->Show();
        TutorialOn();
        SetDefaultCursor();
        return asDeployment;
    }
    case 63:
        GetDeploymentWnd()->Hide();
        RunLoading(LOADING_REBUILD, PROGRESS_TACTICAL, RebuildMission);
        TutorialOff();
        return asTacticalGameInit;
    case 64:
        GetDeploymentWnd()->Hide();
        // ResumeStrategic runs inside this call, so the deployment is cancelled in the tactical
        // layer only after the strategic layer has been resumed.
        RunLoading(LOADING_CANCEL_DEPLOYMENT, PROGRESS_STRATEGIC, ResumeStrategic);
        TutorialOff();
        if (CTactGameSeam* tact = GetTactGame())
            tact->CancelDeployment();
        return asCanceledDeploymentLoading;
    case 67: {
        CTactGameScreen* tactical = GetTactGameWnd();
        tactical->Hide();
        tactical->ReleaseSquadPanel();
        // The loading runs inside RunLoading: the layer releases the area it leaves first, so the
        // load builds the next one around the units it keeps.
        if (m_gameRoot)
            m_gameRoot->SuspendTactGame();
        RunLoading(LOADING_MISSION, PROGRESS_TACTICAL, StartMission);
        TutorialOff();
        return asTacticalGameCreate;
    }
    case 68: {
        CTactGameScreen* tactical = GetTactGameWnd();
        tactical->Hide();
        if (CTactGameSeam* tact = GetTactGame())
            tact->EnterEquipment();
        tactical->ReleaseSquadPanel();
        // The window registered for the equipment may have no shell side. Only the preparation is
        // skipped then; the window is still shown below.
        if (ITactEquipScreen* equip = GetTactEquipScreen()) {
            equip->SetTactGame(GetTactGame());
            equip->Prepare();
        }
        GetTactEquipWnd()->Show();
        return asTacticalEquipment;
    }
    case 69: {
        // Undoes code 68: the layer leaves its equipment stage first, then the screen lets go of
        // it, and only then is the tactical window refreshed, so that it shows the state after the
        // change.
        if (CTactGameSeam* tact = GetTactGame())
            tact->LeaveEquipment();
        GetTactEquipWnd()->Hide();
        if (ITactEquipScreen* equip = GetTactEquipScreen())
            equip->Release();
        CTactGameScreen* tactical = GetTactGameWnd();
        tactical->Refresh();
        tactical->Show();
        tactical->Enable();
        tactical->RefreshSquadPanel();
        return asTacticalGame;
    }
    case 70:
        // The tactical window is paused but not hidden and stays visible behind the system menu;
        // code 71 just enables it again.
        GetTactGameWnd()->PauseForMenu();
        PrepareSystemMenu(1)->Show();
        TutorialOff();
        return asTacticalSystemMenu;
    case 71:
        GetTactGameWnd()->Enable();
        GetSystemMenuWnd()->Hide();
        TutorialOn();
        return asTacticalGame;
    case 72:
        EndGame();
        GetSystemMenuWnd()->Hide();
        GetTactGameWnd()->Hide();
        ShowMainMenu();
        PrintDiagnostic("");
        return asMainMenu;
    case 73: {
        GetTactGameWnd()->Hide();
        CDebriefingScreen* debriefing = GetDebriefingWnd();
        debriefing->Prepare();
        debriefing->Show();
        TutorialOff();
        SetDefaultCursor();
        return asDebriefing;
    }
    case 74:
        GetDebriefingWnd()->Hide();
        // The opposite order to code 67: the tactical layer is still in place while the strategic
        // one resumes, and is suspended only afterwards.
        RunLoading(LOADING_RESULTS, PROGRESS_STRATEGIC, ResumeStrategic);
        if (m_gameRoot)
            m_gameRoot->SuspendTactGame();
        return asLoading;
    case 77:
        StopMusic();
        ShowMouseCursor(false);
        GetTactGameWnd()->Hide();
        PlayVideo(VIDEO_OUTRO);
        // The game ends once the outro is on screen, so code 78, which closes the video, usually
        // finds no game root.
        EndGame();
        PrintDiagnostic("");
        return asOutro;
    case 78:
        // Without this test GetHome would fall back to the geosphere and might create that window
        // just to hide it. EndGame is called below in either case, so it has to accept that no
        // game is left.
        if (m_gameRoot)
            LeaveGlobeScreen(GetHome());
        else
            TutorialOff();
        EndGame();
        GetCinematicsWnd()->Hide();
        ShowMainMenu();
        return asMainMenu;
    case 79:
        // The strategic game is lost: the game ends before the main menu returns. The profile no
        // longer has a last game to resume: its last save belongs to the war just lost, which the
        // player may still load by choice, but the main menu does not offer to play it on.
        if (m_gameRoot) {
            LeaveHome();
            TutorialOff();
        }
        if (m_profileManager)
            m_profileManager->SetLastModified(0);
        EndGame();
        GetCinematicsWnd()->Hide();
        ShowMainMenu();
        return asMainMenu;
    case 80:
        GetOptionsWnd()->Hide();
        ShowMainMenu();
        return asMainMenu;
    case 81:
        GetOptionsWnd()->Hide();
        ReturnHome();
        return asGeosphere;
    case 82: {
        GetOptionsWnd()->Hide();
        CSystemMenuScreen* menu = PrepareSystemMenu(0);
        ShowHomeDeactivatingMyrmecol();
        TutorialOff();
        // Shown after the home window, because showing the home makes that the active window and
        // the menu has to take over from it.
        menu->Show();
        return asStrategicSystemMenu;
    }
    case 83: {
        GetOptionsWnd()->Hide();
        CTactGameScreen* tactical = GetTactGameWnd();
        tactical->Show();
        tactical->Enable();
        // The options screen may have changed the event options, so the tactical layer reads them
        // again before play goes on; code 84 does the same behind the system menu.
        if (CTactGameSeam* tact = GetTactGame())
            tact->RereadEventOptions();
        return asTacticalGame;
    }
    case 84: {
        GetOptionsWnd()->Hide();
        CSystemMenuScreen* menu = PrepareSystemMenu(1);
        GetTactGameWnd()->Show();
        menu->Show();
        if (CTactGameSeam* tact = GetTactGame())
            tact->RereadEventOptions();
        return asTacticalSystemMenu;
    }
    case 85:
    case 86:
    case 87:
    case 88:
    case 89: {
        const int mode = code - 85;
        // Each code hides the windows it was opened from: the main menu, the home, the home with
        // its system menu, the tactical window, or the tactical window with its system menu.
        if (code == 85) {
            GetMainMenuWnd()->Hide();
        } else if (code == 86) {
            LeaveGlobeScreen(GetHome());
        } else if (code == 87) {
            LeaveHome();
            TutorialOff();
            GetSystemMenuWnd()->Hide();
        } else {
            GetTactGameWnd()->Hide();
            if (code == 89)
                GetSystemMenuWnd()->Hide();
        }
        COptionsScreen* options = GetOptionsWnd();
        options->SetMode(mode);
        options->SetProfileManager(m_profileManager.get());
        options->Refresh();
        options->Show();
        // Only code 86 comes from the running globe and needs the menu music. Codes 85 and 87 come
        // from menus that already chose it, and the tactical codes keep their own music.
        if (code == 86)
            SelectMusic(MUSIC_STRATEGIC_MENU);
        // Relies on the five options states standing together in AppState in the order of codes 85
        // to 89: code 87 gives mode 2 and asMainOptions + 2, which is asStrategicMenuOptions.
        return asMainOptions + mode;
    }
    case 90:
        GetMainMenuWnd()->Hide();
        ShowLoadSave(0);
        return asMainLoad;
    case 91:
        GetMainMenuWnd()->Hide();
        return LoadStrategicSave(LoadStrategicFromMenu);
    case 95:
        GetMainMenuWnd()->Hide();
        return LoadTacticalSave(LoadTacticalFromMenu);
    case 110:
    case 111:
        // A save that cannot be loaded is refused before the mission is left: the mission goes on
        // under its system menu and the player is told. Without a save manager or a chosen save the
        // load fails as any other.
        if (CSaveManager* saves = GetSaveManager();
            saves && saves->GetSelectedSave() >= 0 && !saves->CanLoadSelected(code == 111)) {
            // From here the case does what code 108 does, back to the tactical system menu, and
            // adds the message. The menu is shown first, since the dialog is opened on it.
            CloseLoadSave();
            GetTactGameWnd()->Show();
            GetSystemMenuWnd()->SetReturningFromSave(false);
            CSystemMenuScreen* menu = PrepareSystemMenu(1);
            menu->Show();
            TellLoadRefused(GetSaveManager(), menu);
            return asTacticalSystemMenu;
        }
        [[fallthrough]];
    case 92:
    case 93:
    case 94:
    case 104:
    case 105:
        CloseLoadSave();
        // The default stands for 111, the only outer label without a case of its own here. A code
        // added to the outer labels needs its own inner case, or it would load a tactical save.
        switch (code) {
        case 92: ShowMainMenu(); return asMainMenu;
        case 93: return LoadStrategicSave(LoadStrategicFromMenu);
        case 94: return LoadTacticalSave(LoadTacticalFromMenu);
        case 104: return LoadStrategicSave(LoadStrategicFromStrategic);
        case 105: return LoadTacticalSave(LoadTacticalFromStrategic);
        case 110: return LoadStrategicSave(LoadStrategicFromTactical);
        default: return LoadTacticalSave(LoadTacticalFromTactical);
        }
    case 96:
        LeaveGlobeScreen(GetHome());
        return LoadStrategicSave(QuickLoadStrategicFromStrategic);
    case 97:
        LeaveGlobeScreen(GetGeosphereWnd());
        return LoadTacticalSave(QuickLoadTacticalFromStrategic);
    case 98:
    case 99: {
        // The quick load of a mission refused before the mission is left: the mission goes on.
        if (CSaveManager* saves = GetSaveManager(); saves && saves->QuickSaveExists() && !saves->CanLoadQuickSave(code == 99)) {
            // Reached only when a quick save exists and is turned down; a missing one is not
            // refused here but goes on to the loading. The flag passed to the check is true for
            // code 99, the tactical save, and false for 98.
            CTactGameScreen* tactical = GetTactGameWnd();
            tactical->Show();
            tactical->Enable();
            TellLoadRefused(GetSaveManager(), tactical);
            return asTacticalGame;
        }
        GetTactGameWnd()->Hide();
        if (code == 99)
            return LoadTacticalSave(QuickLoadTacticalFromTactical);
        const int state = LoadStrategicSave(QuickLoadStrategicFromTactical);
        PrintDiagnostic("");
        return state;
    }
    case 100:
    case 101: {
        if (code == 100) {
            LeaveHome();
        } else if (HomeIsMyrmecol()) {
            CGlobeScreen* myrmecol = GetMyrmecolWnd();
            myrmecol->Hide();
            myrmecol->ActivateHome();
        } else {
            GetGeosphereWnd()->Hide();
        }
        TutorialOff();
        GetSystemMenuWnd()->Hide();
        ShowLoadSave(code == 100 ? 2 : 1);
        return asStrategicLoadSave;
    }
    case 102:
    case 103:
        CloseLoadSave();
        if (code == 102 || HomeIsMyrmecol()) {
            ShowHomeDeactivatingMyrmecol();
            if (code == 102)
                TutorialOff();
        } else {
            GetGeosphereWnd()->Show();
            TutorialOff();
        }
        GetSystemMenuWnd()->SetReturningFromSave(code == 103);
        PrepareSystemMenu(0)->Show();
        return asStrategicSystemMenu;
    case 106:
    case 107:
        GetTactGameWnd()->Hide();
        GetSystemMenuWnd()->Hide();
        ShowLoadSave(code == 106 ? 4 : 3);
        return asTacticalLoadSave;
    case 108:
    case 109:
        CloseLoadSave();
        GetTactGameWnd()->Show();
        GetSystemMenuWnd()->SetReturningFromSave(code == 109);
        PrepareSystemMenu(1)->Show();
        return asTacticalSystemMenu;
    case 112:
        SwitchHomeView(GetGeosphereWnd(), true);
        return asGeosphereLoadingMyrmecol;
    case 113:
        GetLoadingScreenWnd()->Hide();
        ShowAndActivate(GetMyrmecolWnd());
        return asGeosphere;
    case 114:
        // GetHome is evaluated before SwitchHomeView changes the phase, so it still gives the
        // window that is being left.
        SwitchHomeView(GetHome(), false);
        return asMyrmecolLoadingGeosphere;
    case 115: {
        GetLoadingScreenWnd()->Hide();
        CGlobeScreen* globe = GetGeosphereWnd();
        globe->SetGame(GetStratGame(), GetSaveManager());
        ShowAndActivate(globe);
        if (CStratGameSeam* strat = GetStratGame())
            strat->ReturnToGlobe();
        TutorialOn();
        SelectMusic(MUSIC_GEOSPHERE);
        return asGeosphere;
    }
    case 116: {
        // The assault mission is made and handed to the game root before the phase begins. The
        // briefing of code 121 and the start in code 125 both work with the root's mission.
        if (CStratGameSeam* strat = GetStratGame()) {
            if (m_gameRoot)
                m_gameRoot->SetMission(strat->CreateAssaultMission());
            strat->EnterMyrmecolPhase();
        }
        StopMusic();
        GetSpaceshipConstructionWnd()->Hide();
        PlayVideo(VIDEO_ASSAULT);
        ShowMouseCursor(false);
        return asMyrmecolAssaultVideo;
    }
    case 117:
        GetSpaceshipConstructionWnd()->Hide();
        ShowAndActivate(GetGeosphereWnd());
        TutorialOn();
        SelectMusic(MUSIC_GEOSPHERE);
        return asGeosphere;
    case 118:
        SetBusyCursor();
        GetSpaceshipConstructionWnd()->Hide();
        ShowTeam(3);
        TutorialOn();
        SetDefaultCursor();
        return asSquadManagement;
    case 119:
        LeaveTeamScreen();
        GetSpaceshipConstructionWnd()->Show();
        TutorialOff();
        return asSpaceshipConstruction;
    case 120: {
        CGlobeScreen* globe = GetGeosphereWnd();
        globe->DeactivateHome();
        globe->Hide();
        GetSpaceshipConstructionWnd()->Show();
        TutorialOff();
        return asSpaceshipConstruction;
    }
    case 121: {
        GetCinematicsWnd()->Hide();
        ShowMouseCursor(true);
        CBriefingScreen* briefing = GetBriefingWnd();
        briefing->SetMode(1);
        briefing->SetMission(m_gameRoot ? m_gameRoot->GetMission() : nullptr, GetStratGame());
        briefing->Show();
        // The assault picture stays over the briefing: the disabled loading window never finishes.
        CLoadingScreenWnd* loading = GetLoadingScreenWnd();
        // These settings outlast the transition: the loading window stays over the briefing until
        // code 126 calls Restore on it.
        loading->ShowProgressControls(false);
        loading->SetModel(ASSAULT_PICTURE);
        loading->SetStaysInFront(true);
        loading->Show();
        loading->Disable();
        SetDefaultCursor();
        return asMyrmecolAssaultBriefing;
    }
    case 122:
        LeaveGlobeScreen(GetGeosphereWnd());
        StopMusic();
        PlayVideo(VIDEO_DESTRUCTION);
        ShowMouseCursor(false);
        return asMyrmecolDestructionVideo;
    case 123:
        GetCinematicsWnd()->Hide();
        // The phase is switched off before the loading, so that ResumeStrategic brings the layer
        // back in the globe phase.
        if (CStratGameSeam* strat = GetStratGame())
            strat->SetMyrmecolPhase(false);
        RunLoading(LOADING_TO_GLOBE, PROGRESS_STRATEGIC, ResumeStrategic, false);
        return asMyrmecolLoadingGeosphere;
    case 124: {
        GetCinematicsWnd()->Hide();
        ShowMouseCursor(true);
        CGlobeScreen* globe = GetGeosphereWnd();
        globe->SetGame(GetStratGame(), GetSaveManager());
        globe->ActivateHome();
        globe->Show();
        TutorialOn();
        SetDefaultCursor();
        SelectMusic(MUSIC_GEOSPHERE);
        return asGeosphere;
    }
    case 126:
        // Ends the special use of the loading window that code 121 set up, before the team screen
        // takes its place.
        GetLoadingScreenWnd()->Restore();
        GetBriefingWnd()->Hide();
        ShowTeam(2);
        TutorialOn();
        return asMyrmecolAssaultEquipment;
    case 128:
        GetZunopediaWnd()->Hide();
        ShowTeam(2);
        TutorialOn();
        return asMyrmecolAssaultEquipment;
    case 129:
    case 131:
    case 133: {
        // The management window stays on screen but takes no input while the request dialog is
        // open. The matching close code enables it again, whether the request was accepted or not.
        GetManagementWnd()->Disable(true);
        CRequestScreen* dialog =
            code == 129 ? GetAskMaterialWnd() : code == 131 ? GetSendMaterialWnd() : GetAskPeopleWnd();
        dialog->SetStratGame(GetStratGame());
        dialog->Show();
        TutorialOff();
        return code == 129 ? asAskForMaterial : code == 131 ? asSendMaterial : asAskForPeople;
    }
    case 130:
    case 132:
    case 134: {
        CRequestScreen* dialog =
            code == 130 ? GetAskMaterialWnd() : code == 132 ? GetSendMaterialWnd() : GetAskPeopleWnd();
        dialog->Hide();
        CManagementScreen* management = GetManagementWnd();
        // A cancelled request has changed nothing, so the management window is refreshed only
        // after an accepted one: by the people refresh for code 134, by the material refresh for
        // 130 and 132.
        if (dialog->IsAccepted()) {
            if (code == 134)
                management->RefreshAfterPeopleDialog();
            else
                management->RefreshAfterMaterialDialog();
        }
        management->Enable();
        TutorialOn();
        return asManagements;
    }
    case 135: {
        CCinematicsScreen* cinematics = GetCinematicsWnd();
        cinematics->Show();
        // Keeps the video behind the Myrmecol window, which stays visible and shows the text of
        // the message. Code 136 takes the setting back before it hides the video, as the same
        // window plays the full-screen ones.
        cinematics->SetStaysBehind(true);
        CGlobeScreen* myrmecol = GetMyrmecolWnd();
        if (const MyrmecolMessage* message = FindMyrmecolMessage(myrmecol->GetMessageNumber())) {
            cinematics->SetVideo(message->video);
            StartMyrmecolMessageSound(message->soundFile);
            if (CStratGameSeam* strat = GetStratGame())
                strat->SetMyrmecolMessage(MyrmecolMessageText(message->eventWavName, GetWindow()));
            myrmecol->ShowMessage();
        }
        // Runs for an unknown message number too, so code 136 can activate the window again in
        // either case.
        myrmecol->DeactivateHome();
        return asMyrmecolVideo;
    }
    case 136: {
        CCinematicsScreen* cinematics = GetCinematicsWnd();
        cinematics->SetStaysBehind(false);
        cinematics->Hide();
        // A handle of 0 means that no message sound is kept. Without a sound engine there is
        // nothing to stop, but the handle is forgotten all the same.
        if (m_messageSound != 0) {
            if (NewSoundEngine* sound = GetSoundEngine()) {
                sound->StopSound(m_messageSound);
                sound->ReleaseSound(m_messageSound);
            }
            m_messageSound = 0;
        }
        GetMyrmecolWnd()->ActivateHome();
        return asGeosphere;
    }
    default:
        // 2, 3, 75, 76 and every code outside the table have no transition.
        return UNCHANGED;
    }
}

void CGameApp::StartMyrmecolMessageSound(const char* fileName)
{
    NewSoundEngine* sound = GetSoundEngine();
    if (!sound)
        return;
    // Only one handle is kept, so an earlier message still held is stopped and released first;
    // overwriting it would leave that sound with nobody to release it.
    if (m_messageSound != 0) {
        sound->StopSound(m_messageSound);
        sound->ReleaseSound(m_messageSound);
    }
    m_messageSound = sound->CreateSound(olk::CAString(fileName), false);
    // A handle of 0 means that the sound could not be created. Nothing is played then, and the
    // stored 0 tells code 136 that there is nothing to release.
    if (m_messageSound != 0)
        sound->PlaySound(GetGUIEmitter(), m_messageSound);
}
