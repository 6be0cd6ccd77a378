#pragma once

// The screen of the strategic layer: the globe fills it and panels around it hold the camera, speed
// and screen buttons, the information of the selected base or area, the resources, the clock and
// the log console. Its timer control "StrategicGameTimer" is the strategic clock: strategic time
// runs only while the window is shown and enabled. It answers the strategic model's requests
// (screens, camera presets, points to look at, titles, the end of the game) every frame, and leaves
// the globe for the other screens through a fade: the camera zooms out while the interface fades,
// flies to the preset named after the screen, and only then is the screen's command posted; coming
// back runs it in reverse. Made once by the game application from its definition and kept for the
// whole run. Main thread only.

#include "game/stratgui/geosphere/CAbstractGeosphereWnd.h"
#include "olk/CLocString.h"

#include <cstdint>
#include <memory>

class CBaseViewPanel;
class CGUICheckBox;
class CGUIWnd;
class CLogConsole;
class CStratLogView;

class CGeosphereWnd : public CAbstractGeosphereWnd
{
public:
    // The screens the window leaves for (pending screen values).
    enum Screen
    {
        SCREEN_NONE = 0, SCREEN_BASES = 1, SCREEN_BASE_MANAGEMENT = 2, SCREEN_MANUFACTURE = 3, SCREEN_RESEARCH = 4,
        SCREEN_BRIEFING = 5, SCREEN_DIPLOMACY = 6, SCREEN_SQUAD = 7, SCREEN_SCRIPT = 8,
    };
    // Application commands of this window besides the base's.
    enum Command
    {
        CMD_BRIEFING = 52, CMD_MAIN_MENU = 79, CMD_MYRMECOL = 112,
        // The shell's command for the spaceship construction screen.
        CMD_SPACESHIP_CONSTRUCTION = 120, CMD_DESTRUCTION_VIDEO = 122,
    };
    static constexpr int TIMER_PERIOD_MS = 10;
    // Whole periods one timer firing turns into strategic ticks at most; a longer stall drops the rest.
    static constexpr int MAX_TICKS_PER_FIRING = 100;
    static constexpr int KEY_ESCAPE = 27;

    explicit CGeosphereWnd(GUIScreen* desktop);
    ~CGeosphereWnd() override;
    // The maker the game application registers for the globe window.
    static CGUIWnd* Make(GUIScreen* desktop);
    // A window that reads the definition file: the globe, base management, spaceship, encyclopaedia
    // and people dialog windows for their own definitions (their custom blocks need them), a plain
    // window for any other. Paths compare without regard to case or slash.
    static std::unique_ptr<CGUIWnd> MakeDefinitionReader(const char* path);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // Reads the definition, then prepares the window (its timer, panels and stored positions); the
    // window stays disabled until a game is attached and Return runs.
    int ReadDefinition(Loader& loader) override;
    // BASE_VIEW_PANEL, LOG_CONSOLE and DRAGGING_CONTROL, also inside containers.
    int ReadCustomChild(Loader& loader) override;

    void SetGame(CStratGameSeam* game, CSaveManager* saves) override;
    void ClearGame() override;
    void SetReturnMode(int screen, bool leave) override { SetScreen(screen, leave); }
    void SetScreen(int screen, bool leave);
    void Leave() override;
    void Return() override;
    bool Show() override;
    void SwitchToMyrmecol();
    void RegisterBindings() override;
    virtual void RegisterHotkeys();
    void SavePanelPositions() override;

    // Handlers.
    void OnScreenButton(CGUIHierarchyObject* sender);
    void OnSpaceshipConstruction(CGUIHierarchyObject* sender);
    void OnMoonMission(CGUIHierarchyObject* sender);
    void OnSpeedButton(CGUIHierarchyObject* sender);
    void OnModeCheckbox(CGUIHierarchyObject* sender);
    void OnInduceMission(CGUIHierarchyObject* sender);
    void OnDeactivated(CGUIHierarchyObject* sender);
    void OnStrategicGameTimer(CGUIHierarchyObject* sender);
    // Runs the ticks of that many elapsed timer periods (at most MAX_TICKS_PER_FIRING, the rest
    // dropped and reported once), nothing while the window is hidden or disabled, has no game or the
    // game's clock is stopped.
    void RunStrategicTime(int periods);

    // Input.
    bool OnLeftDown(int x, int y) override;
    // A left click that hit the globe at the point: with Shift the debug owner change (only with
    // "enable_system_console"), else the globe's click; a mission it makes current opens the briefing.
    void ClickGlobeAt(float longitude, float latitude, bool shift);
    bool OnRightDown(int x, int y) override;
    int OnKeyDown(int key, int repeat, int flags) override;
    int OnKeyUp(int key) override;
    void OnLeftDownHook(int x, int y) override;
    void OnLeftUpHook(int x, int y) override;
    void OnRightDownHook(int x, int y) override;
    void OnRightUpHook(int x, int y) override;
    void OnMiddleDownHook(int x, int y) override;
    void OnMiddleUpHook(int x, int y) override;

    // The frame: the model's requests and the panels, then the camera and scene.
    void OnUpdate() override;
    void UpdateCanvas() override;
    void OnAnimate();

    // The status panels, in the order OnUpdate runs them.
    void UpdateClock();
    void UpdateInduceMissionCheckbox();
    void UpdateInfoPanels();
    void UpdateResources();
    void UpdateSpeedButtons();
    void UpdateModeCheckboxes();
    void UpdateSpaceshipButtons();
    void UpdateTitle();
    void UpdateManagementControls();
    void UpdateArrival();
    void UpdateControlView();
    void EnableControl(const char* name, bool enable);
    // "%d" of the number, untranslated; nothing without the label.
    static void SetNumberText(CGUIWnd* label, int number);
    // "%d  [ +%d ]" or "%d  [ -%d ]" of a stock and its hourly change.
    static olk::CAString FormatResource(int64_t stock, int64_t change);

    int GetPendingScreen() const { return m_pendingScreen; }
    bool IsFadingOut() const { return m_fadingOut; }
    bool IsFadingIn() const { return m_fadingIn; }
    bool IsViewHidden() const { return m_viewHidden; }
    CBaseViewPanel* GetBaseViewPanel() const { return m_baseViewPanel; }
    int GetDroppedTickReports() const { return m_droppedTickReports; }

protected:
    GeosphereController* GetController() const override;
    void OnBaseCameraRotate(bool pressed) override;

private:
    void Initialize();
    void StartLeave(int screen, bool fromButton);
    void StartReturnTransition();
    void ShowScreenCamera(bool animated);
    void OnScreenCameraArrived(int screen);
    void ShowManagementButtons(bool show);
    void HandleModelRequests();
    bool MouseRay(float nearPoint[3], float farPoint[3]);
    CGUIWnd* Find(const char* name) const { return AsWnd(FindChild(name)); }
    void ShowWnd(CGUIWnd* window, bool show);
    void EnableWnd(CGUIWnd* window, bool enable);
    void FillOwnerLabel(CGUIWnd* panel);
    void FillResourceIcon(CGUIWnd* icon, const char* quantityName, const char* availName, bool permanent);

    bool m_guiHidden = false;
    int m_lastUpdateTime = 0;
    int m_transitionStart = -1;
    bool m_fadingOut = false;
    bool m_fadingIn = false;
    bool m_postOnArrival = true;
    bool m_scriptMode = false;   // the window is disabled while a scene plays
    CGUICheckBox* m_moveLaputa = nullptr;   // not owned: children of the window
    CGUICheckBox* m_buildTrack = nullptr;
    CBaseViewPanel* m_baseViewPanel = nullptr;
    CGUIWnd* m_baseInfo = nullptr;
    CGUIWnd* m_areaInfo = nullptr;
    CGUIWnd* m_unexplored = nullptr;
    CGUIWnd* m_incognito = nullptr;
    CGUIWnd* m_speedButtons[4] = {};
    CGUIWnd* m_spaceshipButton = nullptr;
    CGUIWnd* m_moonButton = nullptr;
    CLogConsole* m_console = nullptr;
    int m_pendingScreen = SCREEN_NONE;
    olk::CAString m_pendingScreenName;
    olk::CLocString m_title;
    CGUIWnd* m_titleLabel = nullptr;
    int m_titleBaseHeight = 0;
    int m_titleBaseY = 0;
    bool m_titleShownEmpty = false;
    bool m_viewHidden = false;
    int m_droppedTickReports = 0;
    int m_inducedArea = -1;   // the area whose mission the ticked "CheckboxInduceMission" asked for
    std::unique_ptr<CStratLogView> m_logView;   // the console's view of the game's logger
    // The controls every frame brings up to date, found once after the definition was read (the
    // window owns them for its whole life); null for those the definition lacks.
    struct FrameControls
    {
        CGUIWnd* clock = nullptr;
        CGUIWnd* resources[3] = {};
        CGUIWnd* induceMission = nullptr;
        CGUIWnd* management[6] = {};
        CGUIWnd* managementPanel = nullptr;
        CGUIWnd* arrival = nullptr;
        CGUIWnd* arrivalLabel = nullptr;
        CGUIWnd* view = nullptr;
    } m_frame;
};
