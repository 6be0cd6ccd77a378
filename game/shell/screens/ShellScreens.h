#pragma once

#include "game/shell/screens/CAbstractLoadingWnd.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/CScrollableWnd.h"
#include "libvorrel/gui/windows/GUIScreen.h"

// The game windows as the game application sees them. Each window is a CGUIWnd read from its
// definition file; the game application reaches it only through the operations of its class here,
// which do nothing in these classes. The screens' own folders derive their windows from these classes
// and register a maker for them (SetGameWindowMaker), so that the getters of the game application
// create theirs. Every window lives on the window manager's stack, which owns it. Main thread only.

class CKeyBindings;
class CProfileManager;
class CSaveManager;
class CShellMission;
class CStratGameSeam;
class CTactGameSeam;

// The game windows, in the order of the game application's getters.
enum GameWindowId
{
    GW_MANAGEMENT, GW_TEAM_MANAGEMENT, GW_GEOSPHERE, GW_MYRMECOL, GW_SPACESHIP_CONSTRUCTION, GW_BRIEFING,
    GW_TACT_EQUIP, GW_TACT_GAME, GW_ZUNOPEDIA, GW_MAIN_MENU, GW_OPTIONS, GW_CINEMATICS, GW_PROFILES,
    GW_LOADING_SCREEN, GW_SYSTEM_MENU, GW_DEPLOYMENT, GW_DEBRIEFING, GW_LOAD_SAVE, GW_ASK_MATERIAL,
    GW_SEND_MATERIAL, GW_ASK_PEOPLE, GW_TUTORIAL,
    GW_COUNT
};

// The definition file of a game window; null outside the table.
const char* GetGameWindowFile(int id);

// A maker of the window of one id; it returns the window made on the desktop, of the class that the
// id asks for (below), or null. The program registers one for every window of the later folders;
// the shell makes its own menus, dialogs and loading screen. Null as maker takes the maker away.
using GameWindowMaker = CGUIWnd* (*)(GUIScreen* desktop);
void SetGameWindowMaker(int id, GameWindowMaker maker);
// The maker asked for the window of an id that has no window otherwise (no maker registered, not a
// window of the shell's own); null (the start) asks none. It serves a game application run without
// the later folders' windows.
using GameWindowFallback = CGUIWnd* (*)(int id, GUIScreen* desktop);
void SetGameWindowFallback(GameWindowFallback maker);
// A new window of the id on the desktop, with its definition read; null outside the table and for
// an id that no maker makes a window for (logged).
CGUIWnd* MakeGameWindow(int id, GUIScreen* desktop);

// The debug console of a strategic home window given a game: the window's existing interpreter
// rebound to the game (returned as it is) or a new one, which the window then owns.
using GlobeConsoleMaker = CGUIConsoleInterpreter* (*)(CGUIWnd* window, CStratGameSeam* game,
                                                      CGUIConsoleInterpreter* existing);
void SetGlobeConsoleMaker(GlobeConsoleMaker maker);

// The globe window and the Myrmecol window: the strategic home windows. Their 3D contents are the
// game's active scene, drawn through its own camera in the window's viewport, with the globe's area
// overlay over it.
class CGlobeScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    // Keeps the game whose scene the window draws, and binds the debug console to it while
    // "enable_system_console" is set (see BindConsole).
    virtual void SetGame(CStratGameSeam* game, CSaveManager* saves)
    {
        (void)saves;
        m_game = game;
        BindConsole(game);
    }
    // With "enable_system_console" and a registered maker, the window's console interpreter becomes
    // the debug console of the game; without the option the window gets none. A console the window
    // has is always rebound, so that it never keeps a game that is gone (null: no game).
    void BindConsole(CStratGameSeam* game);
    virtual void SetReturnMode(int mode, bool flag) { (void)mode, (void)flag; }
    virtual void SetKeyBindings(CKeyBindings* bindings) { (void)bindings; }
    virtual void ClearGame()
    {
        m_game = nullptr;
        BindConsole(nullptr);
    }
    CStratGameSeam* GetGame() const { return m_game; }
    // The game's active scene in the viewport the window manager set for the window, then the area
    // overlay; nothing without a game or a scene with a camera.
    void OnCustomDraw() override;
    // Disables the window (mode 1) and stops the strategic clock, remembering its speed step; and back.
    virtual void DeactivateHome() { Disable(true); }
    virtual void ActivateHome() { Enable(); }
    virtual void StoreCameraSettings() {}
    virtual void SetSelectionIndex(int index) { (void)index; }
    // The Myrmecol window's message: its number picks the message video (0 and 1 have one), and
    // ShowMessage shows the strategic game's message text.
    virtual int GetMessageNumber() const { return m_messageNumber; }
    virtual void SetMessageNumber(int number) { m_messageNumber = number; }
    virtual void ShowMessage() {}

private:
    int m_messageNumber = 0;
    CStratGameSeam* m_game = nullptr;   // not owned
};

class CManagementScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetStratGame(CStratGameSeam* game) { (void)game; }
    virtual void SetKeyBindings(CKeyBindings* bindings) { (void)bindings; }
    virtual void SelectSheet(int sheet) { (void)sheet; }
    virtual void Refresh() {}
    virtual void RefreshAfterMaterialDialog() {}
    virtual void RefreshAfterPeopleDialog() {}
};

// The equipment window: mode 0 team management, 1 pre-mission equipment, 2 assault equipment,
// 3 spaceship crew.
class CTeamScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetStratGame(CStratGameSeam* game) { (void)game; }
    virtual void SetMode(int mode) { (void)mode; }
    // Set for missions whose objective is 3 or 5.
    virtual void SetSpecialMission(bool on) { (void)on; }
    virtual void Refresh() {}
    virtual void Leave() {}
    virtual void SuspendScene() {}
    virtual void ResumeScene() {}
};

class CSpaceshipScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetStratGame(CStratGameSeam* game) { (void)game; }
    virtual void ReleaseView() {}
};

class CBriefingScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetMode(int mode) { (void)mode; }
    virtual void SetMission(CShellMission* mission, CStratGameSeam* game) { (void)mission, (void)game; }
};

// What the shell asks of the mission's equipment screen, beside its window: the tactical game
// whose squad it equips, the entry (editing begins) and the exit.
class ITactEquipScreen
{
public:
    virtual ~ITactEquipScreen() = default;
    virtual void SetTactGame(CTactGameSeam* game) { (void)game; }
    virtual void Prepare() {}
    virtual void Release() {}
};

class CTactEquipScreen : public CGUIWnd, public ITactEquipScreen
{
public:
    using CGUIWnd::CGUIWnd;
};

// The tactical window as the game application sees it: a window that scrolls the view at its
// borders, draws the tactical game's scene and the selection rectangle, and offers the hooks the
// application calls around it. This class does nothing of its own on a frame; the tactical layer
// registers its window.
class CTactGameScreen : public CScrollableWnd
{
public:
    using CScrollableWnd::CScrollableWnd;
    // The tactical game the window draws; not owned. Inside the game application the window asks the
    // application each time instead, since a new game makes the game root, and its tactical game,
    // anew; the game given here serves a window without one.
    virtual void SetGame(CTactGameSeam* game) { m_tactGame = game; }
    CTactGameSeam* GetTactGame() const;
    // The tactical game's scene through its active camera in the viewport the window manager set.
    void OnCustomDraw() override;
    // The interface, then the selection rectangle while the tactical game shows one.
    void Render() override;
    // The toolkit's Show; the window's pending pick is dropped.
    bool Show() override;
    // The main and the second scene of the tactical game take the window's place as their viewport.
    void SetSceneViewports();
    // The closed loop of the selection rectangle's corners in GL window coordinates (y from the
    // bottom, z 0): false, out untouched, while the tactical game shows no rectangle.
    static bool SelectionLoop(const CTactGameSeam* game, int windowHeight, float (&out)[12]);
    void* GetPendingPick() const { return m_pendingPick; }
    void SetPendingPick(void* pick) { m_pendingPick = pick; }
    virtual void SetKeyBindings(CKeyBindings* bindings) { (void)bindings; }
    virtual void ResetControls() {}
    virtual void RefreshSquadPanel() {}
    virtual void ReleaseSquadPanel() {}
    // Pauses the game with its objective check and disables the window (mode 1).
    virtual void PauseForMenu() { Disable(true); }
    virtual void Refresh() {}
    // Edge scrolling of a window without a game does nothing.
    void StartEdgeScroll(int direction) override { (void)direction; }
    void StopEdgeScroll(int direction) override { (void)direction; }

private:
    CTactGameSeam* m_tactGame = nullptr;   // not owned
    void* m_pendingPick = nullptr;         // the tactical window's; cleared on Show
};

class CZunopediaScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetEntryKind(int kind) { (void)kind; }
    virtual void SetStratGame(CStratGameSeam* game) { (void)game; }
};

class CMainMenuScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetProfileManager(CProfileManager* profiles) { (void)profiles; }
    virtual void Refresh() {}
};

// The options window: mode 0 main, 1 strategic, 2 strategic menu, 3 tactical, 4 tactical menu.
class COptionsScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetMode(int mode) { (void)mode; }
    virtual void SetProfileManager(CProfileManager* profiles) { (void)profiles; }
    virtual void Refresh() {}
};

// The cinematics window: videos 0 logo, 1 intro, 2 outro, 3 credits, 4 Myrmecol assault, 5 Myrmecol
// destruction, 6 and 7 the Myrmecol message videos.
class CCinematicsScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetVideo(int kind) { m_video = kind; }
    int GetVideo() const { return m_video; }

private:
    int m_video = -1;
};

// The profiles window: mode 0 select, 1 new profile, 2 new game.
class CProfilesScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetMode(int mode) { (void)mode; }
    virtual void SetProfileManager(CProfileManager* profiles) { (void)profiles; }
    virtual void Refresh() {}
};

// The system menu: mode 0 strategic, 1 tactical.
class CSystemMenuScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetSaveManager(CSaveManager* saves) { (void)saves; }
    virtual void SetMode(int mode) { (void)mode; }
    virtual void SetReturningFromSave(bool on) { (void)on; }
};

// The deployment window is a loading window of kind 10: it ends its deployment itself and posts
// no code for the kind, and it shows no progress reports.
class CDeploymentScreen : public CAbstractLoadingWnd
{
public:
    static constexpr int LOADING_KIND = 10;

    using CAbstractLoadingWnd::CAbstractLoadingWnd;
    virtual void SetTactGame(CTactGameSeam* game) { (void)game; }
    virtual void SetKeyBindings(CKeyBindings* bindings) { (void)bindings; }
    virtual void Start() {}
    void FinishLoading() override {}
    void SetProgress(int percent, const char* messageKey) override { (void)percent, (void)messageKey; }
};

class CDebriefingScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void Prepare() {}
};

// The load/save window: mode 0 main-menu load, 1 strategic save, 2 strategic load, 3 tactical save,
// 4 tactical load.
class CLoadSaveScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetMode(int mode) { (void)mode; }
    virtual void SetSaveManager(CSaveManager* saves) { (void)saves; }
    virtual void Refresh() {}
    virtual void CloseScreen() {}
};

// The material and people request dialogs of the management window.
class CRequestScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetStratGame(CStratGameSeam* game) { (void)game; }
    virtual bool IsAccepted() const { return false; }
};

class CTutorialScreen : public CGUIWnd
{
public:
    using CGUIWnd::CGUIWnd;
    virtual void SetTopic(int topic) { m_topic = topic; }
    int GetTopic() const { return m_topic; }

private:
    int m_topic = -1;
};
