#pragma once

// The screen on which a mission is played. Its frames drive the clock of the current tactical game
// and its scene hook draws the mission's views; over them it binds the heads-up display (the squad's
// soldier panels, order, stance, aim, time-flow and level selectors, the view-mode choice, the
// minimap controls, titles and screen labels, radial unit infos and navigation arrows), turns the
// player's keys, buttons and control events into tactical commands, shows the mission's dialogs and
// posts the application commands that leave the screen (hiding itself first). The game application
// makes one from its definition and keeps it; each mission is bound with SetGame. Controls are
// found by name once the definition is read; a control the definition lacks disables what needs
// it (logged once per reading). Main thread only.

#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CGUIButton;
class CGUIProgressBar;
class CGUIStackedBar;
class CHandPanel;
class CItem;
class CGUICheckBox;
class CGUIControl;
class CGUIRadioButton;
class CGUISelectBox;
class CKeyBindings;
class CLogConsole;
class CRadialInfo;
class CSquadPanel;
class CTactGame;
class CTactUnit;
class CUnitsNavArrows;
class MemoryUsageReport;

class CTactGameWnd : public CTactGameScreen
{
public:
    static constexpr const char* RADIAL_INFO_FILE = "Tactical/Configs/Interface/RadialInfoWnd_opt.txt";
    static constexpr int SOLDIER_SLOTS = 7;
    // The status icons a soldier panel can show, and the activity kinds (13: none).
    static constexpr int EFFECT_ICONS = 30;
    static constexpr int ACTIVITY_KINDS = 13, ACTIVITY_NONE = 13;
    static constexpr int FADE_MS = 1000;
    static constexpr int KEY_ESCAPE = 27;
    // Virtual key codes of the mouse buttons as the key map names them.
    static constexpr int VK_LEFT_BUTTON = 1, VK_RIGHT_BUTTON = 2, VK_MIDDLE_BUTTON = 4;
    // Modifier bits of the key map.
    static constexpr int MOD_ALT = 1, MOD_CTRL = 2, MOD_SHIFT = 4;
    // Application commands the window posts.
    enum AppCommand
    {
        APP_NEXT_AREA = 67, APP_EQUIPMENT = 68, APP_SYSTEM_MENU = 70, APP_MISSION_END = 73, APP_WIN_GAME = 77,
        APP_OPTIONS = 88
    };
    // Dialog flags: Yes + No, Confirm; the answer bit of Yes.
    static constexpr int DIALOG_YES_NO = 12, DIALOG_CONFIRM = 1024, DIALOG_KIND = 4, ANSWER_YES = 4;
    // GUI events the window binds.
    enum Event { EV_SELECTED = 3, EV_CLICK = 5, EV_TOGGLED = 8, EV_CHECKED = 10, EV_UNCHECKED = 11, EV_LEFT_DOWN = 26,
                 EV_RIGHT_CLICK = 33 };
    // The codes the window listens to, in the order one key event fires them.
    static const std::vector<int>& ListenedCommands();
    // The health bar's segments, all drawn from one piece, take their colours: hit points green,
    // stun blue, temporary damage red, permanent damage black.
    static void ColourHealthSegments(CGUIStackedBar* bar);

    explicit CTactGameWnd(GUIScreen* desktop);
    ~CTactGameWnd() override;
    // The maker the game application registers for the tactical window.
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // The base reading, then the controls found, the containers, radial-info template and arrows
    // made (once per reading).
    int ReadDefinition(Loader& loader) override;
    // The definition's factory (CreateControl).
    int ReadCustomChild(Loader& loader) override { return CreateControl(loader); }
    // "CONTAINER_SQUAD_PANEL" makes the squad panel and "LOG_CONSOLE" the log console, each added to
    // the definition's current parent; 1 when made, -1 when its block does not read, 0 for any other
    // keyword ("HAND_PANEL" included: the squad panel makes those inside its own block).
    int CreateControl(Loader& loader);

    // --- the application's hooks -------------------------------------------------------------------
    // Binds a mission (null: none): the radial infos, arrows, log console and console follow it.
    void SetGame(CTactGameSeam* game) override;
    void SetKeyBindings(CKeyBindings* bindings) override { m_keyBindings = bindings; }
    CKeyBindings* GetKeyBindings() const { return m_keyBindings; }
    // The screen is entered for the first time with its mission: as Refresh.
    void ResetControls() override { Refresh(); }
    void Refresh() override;
    void RefreshSquadPanel() override { ShowSquadFaces(); }
    void ReleaseSquadPanel() override { ClearSquadFaces(); }
    void PauseForMenu() override { PauseAndDisable(); }
    void PauseAndDisable();
    void ShowSquadFaces();
    void ClearSquadFaces();

    bool Show() override;
    void OnUpdate() override;
    void Render() override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    int OnKeyDown(int key, int repeat, int flags) override;
    int OnKeyUp(int key) override;
    int OnWheel(int steps) override;
    void OnLeftDownHook(int x, int y) override;
    void OnLeftUpHook(int x, int y) override;
    void OnRightDownHook(int x, int y) override;
    void OnRightUpHook(int x, int y) override;
    void OnMiddleDownHook(int x, int y) override;
    void OnMiddleUpHook(int x, int y) override;
    void OnMouseDelta(int dx, int dy) override;
    void MemoryReport(MemoryUsageReport& report) override;
    void ReportMemory(MemoryUsageReport& report) const;

    // Edge scrolling presses and releases the camera's strafe commands.
    void StartEdgeScroll(int direction) override;
    void StopEdgeScroll(int direction) override;
    bool IsEdgeScrollBlocked() override;

    // --- input (tactical commands) -----------------------------------------------------------------
    // The key-binding dispatcher: a key or mouse button pressed or let go with the modifier bits.
    void OnInput(int key, int modifiers, bool pressed);
    // The current modifier bits (alt 1, ctrl 2, shift 4) from the window manager's key table.
    int CurrentModifiers() const;
    // 1 with shift down, else 2 with alt down, else 0.
    int ModifierArgument() const;
    // The append form with shift, the replace form with alt, else the plain code, pressed at the
    // mouse point.
    void PostWithModifiers(int plain, int append, int replace);
    // The modifier forms of the nine orders that have them; false for any other code.
    bool PostModifierVariant(int code);
    // The point clamped into the clipping area, in window coordinates.
    void ClampToClippingArea(int& x, int& y) const;
    // The key-map position of a command code (found by its name); -1 when the map has none.
    int BindingPositionOf(int code) const { return BindingPositionOf(m_keyBindings, code); }
    // The same in a given key map (null: none).
    static int BindingPositionOf(const CKeyBindings* bindings, int code);

    // --- the interface ---------------------------------------------------------------------------
    void HideInterface();
    void ShowInterface();
    void ToggleInterface();
    bool IsInterfaceHidden() const { return m_interfaceHidden; }
    bool IsDebugContainerShown() const;
    void ShowDebugContainer(bool show);
    void SetViewModeChoices(bool lineOfSight, bool enemyLineOfSight, bool infrared, bool night, bool psi);
    void UpdateLevelButtons();
    void UpdateScreenLabels();
    void UpdateTitles();
    void UpdateCursor();
    void UpdateRadialInfos();
    // The application's current game, given to the window's parts first when it is another one (a
    // load from the menu makes the game anew without handing it to the window).
    CTactGame* FollowGame();
    // Pauses the game and asks whether to leave the area or the mission, naming the units that
    // would be lost; true on Yes.
    bool AskToLeave(CTactGame& game, const char* captionKey, const char* bodyKey, const char* lostKey,
                    bool useDeploymentArea);
    void UpdateSoldierPanels();
    // The 3D views of the soldier panels (portraits and hand views) and ControlBG hidden while the
    // interface fades out, shown again when a fade-in ends.
    void HideModelViews();
    void ShowModelViews();
    void StartFadeOut(uint32_t duration);
    void StepFade();
    void EndFade();

    // --- mission flow ----------------------------------------------------------------------------
    void OnMissionEnd();
    void OnNextArea(CGUIHierarchyObject* sender);
    void OnAbortMission(CGUIHierarchyObject* sender);
    void OnObjectives(CGUIHierarchyObject* sender);

    // --- what tests and the console read ---------------------------------------------------------
    CTactGame* GetGame() const;
    int GetCursorKind() const { return m_cursorKind; }
    int GetTimeFlowIndex() const { return m_timeFlowIndex; }
    int GetLevelIndex() const { return m_levelIndex; }
    bool IsFading() const { return m_fadingIn || m_fadingOut; }
    bool IsFadingOut() const { return m_fadingOut; }
    float GetFadeValue() const { return m_fadeValue; }
    bool IsTitleShown() const { return m_titlesShown; }
    bool IsFinishTextSet() const { return m_finishTextSet; }
    CGUIControl* GetScreenLabelContainer() const { return m_screenLabels; }
    CSquadPanel* GetSquadPanel() const { return m_squadPanel; }
    CRadialInfo* GetRadialInfoTemplate() const { return m_radialTemplate; }
    const std::vector<CRadialInfo*>& GetRadialInfos() const { return m_radialInfos; }
    CUnitsNavArrows* GetNavArrows() const { return m_navArrows; }
    int GetBindingCount() const { return int(m_bindings.size()); }
    // The named control anywhere in the window; null when the definition lacks it.
    CGUIWnd* Control(const char* name) const;
    // The cursor name of a kind (1 ... 35); null for 0 and kinds without one.
    static const char* TacticalCursorName(int kind);
    // The filled share of an ammunition bar: count x 100 / capacity in 64 bits, 0 ... 100; 0 for a
    // capacity of 0 or less.
    static int AmmoPercent(int64_t count, int64_t capacity);
    // The soldier panels' controls of a squad slot (0 ... 6), found once the definition is read.
    struct SoldierSlot
    {
        CGUIWnd* panel = nullptr;          // "PanelSoldier" n
        CGUIWnd* name = nullptr;           // "LabelName"
        CGUIWnd* enemyButton = nullptr;    // "ButtonAliens"
        CGUIWnd* plannedPanel = nullptr;   // "PanelPlaned"
        CGUIWnd* weapon = nullptr;         // "ControlWeapon" and its hand panel
        CHandPanel* weaponModel = nullptr;
        CGUIWnd* leftWeapon = nullptr;
        CHandPanel* leftModel = nullptr;
        CGUIWnd* rightWeapon = nullptr;
        CHandPanel* rightModel = nullptr;
        CGUIProgressBar* ammoBar = nullptr;        // "Ammobar" n, its "Left" and "Right"
        CGUIProgressBar* ammoBarLeft = nullptr;
        CGUIProgressBar* ammoBarRight = nullptr;
        CGUIStackedBar* healthBar = nullptr;       // "Healthbar"
        CGUIWnd* fireModeButton = nullptr;         // "ButtonFireMode" and its "LabelSingle"
        CGUIWnd* fireModeLabel = nullptr;
        CGUIWnd* activity = nullptr;               // "Activity"
        int activityKind = ACTIVITY_NONE;
        std::array<CGUIWnd*, 3> trainings{};       // "ControlTraining1" ... 3
        CGUIWnd* effectsPanel = nullptr;           // "PanelEnchants"
        int effectTop = 0, effectBottom = 0, effectX = 0;
        // The chain of effect-icon containers, each the first child of the one before.
        std::array<CGUIWnd*, EFFECT_ICONS> effects{};
        int unitId = -1;
    };
    const SoldierSlot& GetSoldierSlot(int slot) const { return m_slots[size_t(slot)]; }
    // One status icon per entry (status type, tooltip) in the slot's column: up to three a third of
    // the column apart, more spread evenly from its top to its bottom; only the first 30 show.
    void ShowEffectIcons(int slot, const std::vector<std::pair<int, std::u16string>>& entries);
    // The slot's activity icon for a kind 0 ... 12; any other kind hides it.
    void ShowActivity(int slot, int kind);
    // Gives the control the look of the icon the UnitState row of that status names.
    void SetIconModelById(CGUIWnd* control, int stateId);
    // The activity icon templates of ContainerIcons (index = kind; null: missing).
    CGUIWnd* GetActivityIcon(int kind) const;
    // The model name of the icon template of that name, as the last bound window found it; empty
    // when there is none.
    static std::string IconModelByName(const char* name);
    // The tutorial topic a wounded soldier raises.
    static constexpr int HEALTH_TUTORIAL_TOPIC = 15;
    // Missions of this kind (the tutorial's own) raise no tutorial topic from the window.
    static constexpr int TUTORIAL_MISSION_KIND = 22;
    // Raises the game's tutorial topic unless it was processed, the list lacks it or the mission is
    // the tutorial's own; nothing without a game.
    static void RaiseTutorialTopic(CTactGame* game, int topic);

private:
    void BindControls();
    void FreeBindings();
    void RegisterEscHotkey();
    void FindControls();
    void BindSoldierPanels();
    void BuildEffectIcons();
    void BindIconTemplates();
    void UpdateFireMode(int slot, const CItem* right, const CItem* left);
    void UpdateEffectIcons(int slot, CTactUnit& unit);
    void UpdateHealthAndTrainings(int slot, CTactUnit& unit);
    // The hands of a soldier's panel: one large view for a two-handed item in the right hand, the
    // left and right views otherwise, each with its ammunition bar.
    void UpdateHands(int slot, const CItem* right, const CItem* left);
    // Presses a command with the mouse point and the window size; releases likewise.
    void Press(int code);
    void Release(int code);
    void SlotCommand(int code, int slot, int modifier);
    void Post(int code);
    void HideAndPost(int code);
    void QuickSave();
    void QuickLoad();
    int Dialog(int flags, const char* caption, const std::u16string& body, bool translate);
    std::u16string Translated(const char* key, const char* section) const;
    bool IsMouseOverControl() const;
    bool IsCutsceneRunning() const;
    bool IsVictory() const;
    void SetAbortText(const char* key);
    void ChangeFade(float value);
    void SetModelViewsShown(bool shown);

    // Handlers of the control table.
    void OnDone(CGUIHierarchyObject*);
    void OnSystemMenu(CGUIHierarchyObject*);
    void OnOptions(CGUIHierarchyObject*);
    void OnEquipment(CGUIHierarchyObject*);
    void OnWinTheGame(CGUIHierarchyObject*);
    void OnQuickLoad(CGUIHierarchyObject*);
    void OnQuickSave(CGUIHierarchyObject*);
    void OnFloorUp(CGUIHierarchyObject*);
    void OnFloorDown(CGUIHierarchyObject*);
    void OnSoldierClick(CGUIHierarchyObject* sender);
    void OnSoldierRightClick(CGUIHierarchyObject* sender);
    void OnAliens(CGUIHierarchyObject* sender);
    void OnFireMode(CGUIHierarchyObject* sender);
    void OnMove(CGUIHierarchyObject* sender);
    void OnUse(CGUIHierarchyObject* sender);
    void OnAttack(CGUIHierarchyObject* sender);
    void OnReload(CGUIHierarchyObject*);
    void OnWatch(CGUIHierarchyObject*);
    void OnWait(CGUIHierarchyObject*);
    void OnStandUp(CGUIHierarchyObject*);
    void OnKneelDown(CGUIHierarchyObject*);
    void OnLieDown(CGUIHierarchyObject*);
    void OnStance(CGUIHierarchyObject* sender);
    void OnAim(CGUIHierarchyObject* sender);
    void OnLevels(CGUIHierarchyObject* sender);
    void OnClearPlan(CGUIHierarchyObject*);
    void OnClearLast(CGUIHierarchyObject*);
    void OnTimeFlow(CGUIHierarchyObject* sender);
    void OnMap(CGUIHierarchyObject*);
    void OnLoSChecked(CGUIHierarchyObject*);
    void OnLoSUnchecked(CGUIHierarchyObject*);
    void OnViewMode(CGUIHierarchyObject* sender);
    void OnLeftPress(CGUIHierarchyObject*) {}
    void OnResetCamera(CGUIHierarchyObject*);
    void On2D(CGUIHierarchyObject* sender);
    void OnLockCamera(CGUIHierarchyObject* sender);
    // The squad slot (0 ... 6) of a control inside PanelSoldier n; -1 outside the panels.
    int SoldierSlotOf(CGUIHierarchyObject* sender) const;

    CGUICmdBindingTable m_bindings;   // owned entries
    CKeyBindings* m_keyBindings = nullptr;   // the application's; not owned
    void* m_gameData = nullptr;
    // Bound controls (children of the window; not owned).
    CSquadPanel* m_squadPanel = nullptr;          // ContainerFacePanel
    CLogConsole* m_console = nullptr;             // ConsoleBox
    CGUICheckBox* m_buttonMove = nullptr;
    CGUICheckBox* m_buttonAttack = nullptr;
    CGUICheckBox* m_buttonUse = nullptr;
    std::array<CGUICheckBox*, 4> m_timeTabs{};    // TabTime00 ... TabTime03
    CGUIRadioButton* m_panelLevels = nullptr;
    CGUIRadioButton* m_stanceMode = nullptr;
    CGUIRadioButton* m_aimMode = nullptr;
    CGUIWnd* m_clippingArea = nullptr;            // ControlClippingArea
    CGUIWnd* m_mapView = nullptr;                 // ContainerMapView
    CGUIWnd* m_minimap = nullptr;                 // ControlMinimap
    CGUIWnd* m_resetCamera = nullptr;
    CGUICheckBox* m_check2D = nullptr;
    CGUICheckBox* m_checkLockCamera = nullptr;
    CGUICheckBox* m_checkMap = nullptr;
    CGUICheckBox* m_checkLoS = nullptr;
    CGUIWnd* m_commandPanel = nullptr;            // ControlCommandPanel
    CGUISelectBox* m_selectbox = nullptr;
    CGUIWnd* m_titles = nullptr;                  // LabelTitles (optional)
    std::array<CGUIWnd*, SOLDIER_SLOTS> m_soldierPanels{};
    std::array<int, SOLDIER_SLOTS> m_slotUnitIds{};
    std::array<SoldierSlot, SOLDIER_SLOTS> m_slots{};
    CGUIControl* m_screenLabels = nullptr;
    CGUIControl* m_secondContainer = nullptr;
    CRadialInfo* m_radialTemplate = nullptr;
    std::vector<CRadialInfo*> m_radialInfos;      // children of the clipping area
    CUnitsNavArrows* m_navArrows = nullptr;
    std::array<CGUIWnd*, ACTIVITY_KINDS> m_activityIcons{};   // in ContainerIcons
    std::array<CGUIWnd*, 11> m_stateIcons{};
    int m_escHotkey = -1;

    int m_timeFlowIndex = -1;
    int m_levelIndex = -1;
    int m_cursorKind = 0;
    bool m_titlesShown = false;
    int m_titlesBaseY = 0;
    int m_titlesBaseHeight = 0;
    bool m_interfaceHidden = false;
    bool m_finishTextSet = false;
    bool m_fadingOut = false;
    bool m_fadingIn = false;
    uint32_t m_fadeStart = 0;
    uint32_t m_fadeEnd = 0;
    float m_fadeValue = 1.0f;
    bool m_resultRecorded = false;    // the mission's statistics were recorded (once per mission)
    CTactGame* m_boundGame = nullptr; // the game the radial infos, arrows and console were given
    std::array<bool, 4> m_edgeHeld{};  // the strafe commands edge scrolling holds
    // The pointer moved over the window since it was shown: only then does a border scroll the
    // view (a pointer resting where the system left it does not).
    bool m_pointerMoved = false;
    // The soldier panel a left or right press began on: a release over the same panel is its
    // click (the panels are containers, which report presses but no clicks of their own).
    CGUIWnd* m_pressedPanel[2] = {nullptr, nullptr};
    CGUIWnd* SoldierPanelAt(int x, int y) const;
};
