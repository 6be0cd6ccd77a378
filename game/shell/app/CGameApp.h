#pragma once

#include "game/shell/saves/CProfileManager.h"
#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/windows/GUIWndManager.h"

#include <cstdint>
#include <memory>

class CGameRoot;
class CGUIApplicationConsoleWnd;
class CLoadingScreenWnd;
class CShellMission;
class CStratGameSeam;
class CTactGameSeam;
namespace olk { class CAString; }

// The game application: the game's GUI window manager, attached to the main window at start-up. It
// owns every game window (each made on first use by its getter and kept on the window stack until
// the application goes), the standard dialogs, the profile manager, the game root and the key
// bindings. Windows never switch screens themselves: they post an application command, and
// DispatchCommand runs the transition of the code and records the next screen state. It also
// selects the music, drives the tutorial window every frame and supplies the cursors and the random
// seed of the window manager. Main thread only.
class CGameApp : public GUIWndManager
{
public:
    // The screen states.
    enum AppState
    {
        asApplicationStart, asMainMenu, asLogo, asIntro, asCredits, asProfiles, asNewGame, asMainOptions,
        asStrategicOptions, asStrategicMenuOptions, asTacticalOptions, asTacticalMenuOptions, asMainLoad,
        asStrategicLoadSave, asTacticalLoadSave, asStrategicGameCreate, asLoading, asStrategicLoading,
        asCanceledDeploymentLoading, asGeosphere, asManagements, asSquadManagement, asPreMissionEquip,
        asGlossaryGeosphere, asGlossaryManagements, asGlossarySquadManagement, asGlossaryPreMissionEquip,
        asBriefing, asStrategicSystemMenu, asTacticalSystemMenu, asTacticalGameCreate, asDeployment,
        asTacticalGame, asTacticalGameInit, asTacticalEquipment, asDebriefing, asGeosphereLoadingMyrmecol,
        asMyrmecolLoadingGeosphere, asSpaceshipConstruction, asMyrmecolAssaultBriefing,
        asMyrmecolAssaultEquipment, asGlossaryMyrmecolEquipment, asMyrmecolAssaultVideo,
        asMyrmecolDestructionVideo, asSendMaterial, asAskForMaterial, asAskForPeople, asMyrmecolVideo, asOutro,
        APP_STATE_COUNT
    };

    // The continuations that a loading sequence runs.
    enum Continuation
    {
        NewGame, NewGameMission, StartMission, RebuildMission, ResumeStrategic, LoadStrategicFromMenu,
        LoadTacticalFromMenu, QuickLoadStrategicFromStrategic, QuickLoadTacticalFromStrategic,
        QuickLoadStrategicFromTactical, QuickLoadTacticalFromTactical, LoadStrategicFromStrategic,
        LoadTacticalFromStrategic, LoadStrategicFromTactical, LoadTacticalFromTactical, GlobeToMyrmecol,
        MyrmecolToGlobe, PrepareDeployment
    };

    // The music selections.
    enum MusicSelection
    {
        MUSIC_GEOSPHERE, MUSIC_STRATEGIC_MENU, MUSIC_ZUNOPEDIA, MUSIC_LOADING, MUSIC_LOSE, MUSIC_CREDITS,
        MUSIC_TACTICAL
    };

    static constexpr int DIALOG_KIND_COUNT = 6;
    static constexpr int LAST_COMMAND = 136;
    static constexpr float MUSIC_VOLUME = 0.3f;

    CGameApp();
    ~CGameApp() override;

    // Makes the profile manager, gives it the key bindings and lets it read the default lists; the
    // start-up calls it right after construction.
    void CreateProfileManager();
    // A new game root; one still present is destroyed first.
    void CreateGameRoot();
    CGameRoot* GetGameRoot() const { return m_gameRoot.get(); }
    CStratGameSeam* GetStratGame() const;   // null without a game root
    CTactGameSeam* GetTactGame() const;     // null without a game root
    CProfileManager* GetProfileManager() const { return m_profileManager.get(); }
    CSaveManager* GetSaveManager() const;   // null without profile manager or profile
    CKeyBindings& GetKeyBindings() { return m_keyBindings; }

    // The window manager's slots.
    void SetDefaultCursor() override;
    void SetBusyCursor() override;
    void UpdateWindows() override;        // the update pass, then the tutorial driver
    // While recorded input replays, the system pointer stays still: the frame's last drawing is the
    // replay's texture cursor at the replayed pointer position.
    void PostRender() override;
    void InitWindows() override;          // the application's initialisation when the main window shows
    void OnReplayFinished() override;     // reloads the system cursors
    bool CanQuit() override;
    void CreateStandardDialogs() override;
    void CreateTooltip() override;        // the game's framed tooltip (CTooltipWndZUN)
    int DispatchCommand(int code, void* sender, int extra) override;
    IGUIModalDialog* GetDialog(int index) override;   // any kind outside 0..5 is kind 0
    int GetRandomSeed() override;                      // the calendar time in seconds
    IGUIModalDialog* NewStandardDialog(int index) override;

    // The game window getters: each makes its window on first use.
    CManagementScreen* GetManagementWnd();
    CTeamScreen* GetTeamManagementWnd();
    CGlobeScreen* GetGeosphereWnd();
    CGlobeScreen* GetMyrmecolWnd();
    CSpaceshipScreen* GetSpaceshipConstructionWnd();
    CBriefingScreen* GetBriefingWnd();
    CGUIWnd* GetTactEquipWnd();
    // The equipment screen's shell side; null when the window registered for it has none.
    ITactEquipScreen* GetTactEquipScreen();
    CTactGameScreen* GetTactGameWnd();
    CZunopediaScreen* GetZunopediaWnd();
    CMainMenuScreen* GetMainMenuWnd();
    COptionsScreen* GetOptionsWnd();
    CCinematicsScreen* GetCinematicsWnd();
    CProfilesScreen* GetProfilesWnd();
    CLoadingScreenWnd* GetLoadingScreenWnd();
    CSystemMenuScreen* GetSystemMenuWnd();
    CDeploymentScreen* GetDeploymentWnd();
    CDebriefingScreen* GetDebriefingWnd();
    CLoadSaveScreen* GetLoadSaveWnd();
    CRequestScreen* GetAskMaterialWnd();
    CRequestScreen* GetSendMaterialWnd();
    CRequestScreen* GetAskPeopleWnd();
    CTutorialScreen* GetTutorialWnd();
    // The window of an id when it was made already, else null; makes nothing.
    CGUIWnd* FindGameWindow(int id) const;
    // The dialog window of a kind (0..5, any other kind is 0).
    CGUIWnd* GetDialogWnd(int kind);
    CGUIApplicationConsoleWnd* GetConsoleWnd() const { return m_consoleWnd; }

    // Screen states.
    void SetState(int state) { m_state = state; }
    int GetState() const { return m_state; }
    // Writes the name of the state into name; an unknown state leaves it empty.
    static void GetStateName(int state, olk::CAString& name);

    void SelectMusic(int selection);
    // The phase's file name from its "environments" folder on (the whole name without one), three
    // blanks and the day time in brackets, as the diagnostic line.
    void ShowMissionDiagText(const char* phaseFileName, int dayTime);
    // The same for the game root's mission; nothing without one.
    void ShowCurrentMissionDiagText();
    static void FormatMissionDiagText(const char* phaseFileName, int dayTime, olk::CAString& text);
    void ShowLoadingProgress(int mode, int percent, const char* textKey);
    void ReportLoadingDone();
    void SetGeosphereWndMode();
    void EnableGeosphereWnd();
    void HideGeosphereWnd();
    void SuspendStrategicLayer();
    // The ends of the loading continuations: the layer resumed, its windows made, "all done" reported.
    void FinishStrategicLoad();
    void FinishTacticalLoad();
    void CreateStrategicWindows();
    void CreateTacticalWindows();
    // Suspends the running layers, drops the globe's game links and destroys the game root.
    void EndGame();
    // A save did not load: the main menu, posted, tells the player at the next frame.
    bool HasLoadFailed() const { return m_loadFailed; }
    // A save of the running game as "autosave" (type 0, replacing the last one), before a mission.
    void Autosave();

protected:
    // The root of a new game; a derived application may make its own kind.
    virtual CGameRoot* NewGameRoot();
    // A loading sequence: the loading window takes the kind and is shown, the loading music starts
    // (unless the caller selects it later) and the window runs the continuation in the mode.
    virtual void RunLoading(int kind, int mode, Continuation continuation, bool loadingMusic = true);
    // The work of a continuation, run by the loading window inside RunLoading; 1 when done, 0 when
    // a save did not load (the game ended, back at the main menu after the message dialog).
    virtual int RunContinuation(Continuation continuation);
    int FailLoading();
    // The message dialog on the main menu after a save did not load.
    void ShowLoadFailure();

private:
    CGUIWnd* GetGameWindow(int id);
    int RunTransition(int code);
    void ShowMainMenu();
    void TutorialOn();
    void TutorialOff();
    // The profiles window's "play with the tutorial" choice for the new game: switches the tutorial
    // topics on or off through the option the new game's topic list reads (and re-reads on resume).
    void ChooseTutorial(bool on);
    bool HomeIsMyrmecol() const;
    CGlobeScreen* GetHome();
    void LeaveHome();
    void ShowHomeDeactivatingMyrmecol();
    void EnterStrategicLayer();
    void ShowMissionResults();
    void ShowManagement(int sheet);   // -1: no sheet change
    void ShowTeam(int mode);          // -1: no mode change
    void ShowEncyclopaedia(int kind);
    void ShowBriefing();
    void ReturnFromManagement(int returnMode, bool tutorial, bool music);
    // Steps that several transitions share, each in the order the transitions take them.
    void LeaveGlobeScreen(CGlobeScreen* screen);   // deactivated, hidden; tutorial off
    void ReturnHome();                             // activated, shown; tutorial on; globe music
    static void ShowAndActivate(CGlobeScreen* screen);
    // Out of a globe screen into the loading between the globe and the Myrmecol view.
    void SwitchHomeView(CGlobeScreen* leaving, bool toMyrmecol);
    CSystemMenuScreen* PrepareSystemMenu(int mode);   // given the save manager and the mode
    void ShowLoadSave(int mode);                      // given the save manager, refreshed, shown
    void CloseLoadSave();
    void LeaveTeamScreen();                           // hidden, then left
    void PlayVideo(int video);
    // A save loaded under the loading window; the state the transition ends in.
    int LoadStrategicSave(Continuation continuation);
    int LoadTacticalSave(Continuation continuation);
    void StopMusic();
    void ShowMouseCursor(bool show);
    void UpdateTutorial();
    void StartGlobeClock();
    // The window tour of the option "showwindows": once the main menu is up, each shell window and
    // dialog kind is shown alone for a second, "showing <name>" going to standard output as it
    // appears, and then the program quits.
    void StepWindowTour();
    // Creates the spoken message of the Myrmecol video (not preloaded), keeps its handle and plays
    // it on the interface emitter; a handle still kept is stopped and released first.
    void StartMyrmecolMessageSound(const char* fileName);

    CGUIWnd* m_windows[GW_COUNT] = {};   // on the window stack, which owns them
    std::unique_ptr<CGameRoot> m_gameRoot;
    std::unique_ptr<CProfileManager> m_profileManager;
    int m_state = asApplicationStart;
    CKeyBindings m_keyBindings;
    int m_messageSound = 0;
    bool m_loadFailed = false;   // a save did not load: the main menu tells the player
    CGUIApplicationConsoleWnd* m_consoleWnd = nullptr;   // on the window stack
    int m_tourStep = -1;             // the window the tour shows; -1 before the tour
    int64_t m_tourStepStartMs = 0;   // when it was shown (steady clock)
    bool m_tourWanted = false;
};
