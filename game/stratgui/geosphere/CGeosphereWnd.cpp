/*
 * Runs the globe window: clock ticks, mouse and keys, camera flights, and the fades between the
 * globe and the other screens. Each frame OnUpdate reads the request flags of CStratGame and
 * advances the transitions, while OnAnimate, called from UpdateCanvas, moves the camera and the
 * model's alpha. A departure goes from StartLeave through the fade-out and the camera preset to
 * OnScreenCameraArrived, which posts the screen's command; a return goes from
 * StartReturnTransition through the fade-in to Return. The steps share m_pendingScreen,
 * m_postOnArrival, the two fade flags and the game's screenChangePending. Controls are looked up
 * after the definition is read, and SetGame must have supplied a game before the transitions and
 * the clock do anything.
 */
#include "game/stratgui/geosphere/CGeosphereWnd.h"

#include "game/equipgui/CEquipWnd.h"

#include "game/globe/geosphere/CGeoScene.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"
#include "game/stratgui/geosphere/CAskForPeopleWnd.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/base/CBaseViewPanel.h"
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"
#include "game/stratgui/zunopedia/CZunopediaWnd.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "game/stratgui/base/CDraggingControl.h"
#include "game/stratgui/geosphere/StratLogView.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/dialogs/CLogConsole.h"
#include "libvorrel/gui/objects/CGUITimerComponent.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Keep the values contiguous: ReadCustomChild accepts a keyword by testing it against the first
// and the last of them.
enum CustomBlock { CB_BASE_VIEW_PANEL = 1, CB_LOG_CONSOLE = 2, CB_DRAGGING_CONTROL = 3 };

KeywordTable& CustomBlockTable()
{
    static KeywordTable table = {
        {CB_BASE_VIEW_PANEL, "BASE_VIEW_PANEL"}, {CB_LOG_CONSOLE, "LOG_CONSOLE"}, {CB_DRAGGING_CONTROL, "DRAGGING_CONTROL"}};
    return table;
}

// The move handles of the window's panels, in the order their positions are kept.
constexpr const char* MOVE_HANDLES[] = {"ControlMoveSpeed",     "ControlMovePanning", "ControlMoveAction",
                                        "ControlMoveConsole",   "ControlMoveSystemMenu", "ControlMoveInfo",
                                        "ControlMoveView",      "ControlMoveResources"};

// The screens: the button that opens each, its camera preset and the command posted on arrival.
struct ScreenEntry
{
    const char* button;
    const char* preset;
    int command;
};
// The row index is the screen number, so row 0 is a placeholder that keeps the others in place.
// OnScreenButton searches the names, ShowScreenCamera takes the preset and OnScreenCameraArrived
// the command.
constexpr ScreenEntry SCREENS[] = {
    {"", "", 0},
    {"ButtonBases", "Bases", 24},
    {"ButtonBaseManagement", "BaseManagement", 28},
    {"ButtonManufacture", "Manufacture", 32},
    {"ButtonResearch", "Research", 36},
    {"ButtonLaunchMission", "Briefing", 52},
    {"ButtonDiplomacy", "Diplomacy", 40},
    {"ButtonSquadManagement", "Equipment", 46},
};
// One more than the table has rows. The script screen has no row here; ShowScreenCamera takes its
// preset name from m_pendingScreenName, so SCREENS must not be indexed with it.
constexpr int SCREEN_COUNT = 9;   // 0 to 8

constexpr const char* CURSOR_DEFAULT = "Strateg Default";
constexpr const char* CURSOR_MOVE_LAPUTA = "Move Laputa";
// Windows virtual-key codes, in one number space with the keyboard, so OnMouseButton can take keys
// and buttons alike. The jump from 2 to 4 is right: 3 is VK_CANCEL.
constexpr int VK_LEFT_BUTTON = 1;
constexpr int VK_RIGHT_BUTTON = 2;
constexpr int VK_MIDDLE_BUTTON = 4;

} // namespace

CGeosphereWnd::CGeosphereWnd(GUIScreen* desktop) : CAbstractGeosphereWnd(desktop)
{
    SetCustomChildrenByParent(true);
    // Virtual dispatch in a constructor stops at this class anyway; the qualified names make that
    // plain. An override in a derived class would not run here.
    CGeosphereWnd::RegisterBindings();
    CGeosphereWnd::RegisterHotkeys();
    m_title = "Titles";
    m_watchedCommands = {0, 1, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 28, 29};
    m_lastUpdateTime = Now();
    Hide();
}

CGeosphereWnd::~CGeosphereWnd()
{
    CAbstractGeosphereWnd::FreeBindings();
    // The console holds a plain pointer to m_logView, which is destroyed with the members right
    // after this body, so it is detached first.
    if (m_console)
        m_console->SetLogger(nullptr);
}

CGUIWnd* CGeosphereWnd::Make(GUIScreen* desktop)
{
    return new CGeosphereWnd(desktop);
}

// Chooses the window class for a definition file by comparing the path with the known window
// files. A file that matches none of them is read as a plain CGUIWnd, so the result is never null.
std::unique_ptr<CGUIWnd> CGeosphereWnd::MakeDefinitionReader(const char* path)
{
    std::string wanted = GetGameWindowFile(GW_GEOSPHERE);
    std::string management = GetGameWindowFile(GW_MANAGEMENT);
    std::string spaceship = GetGameWindowFile(GW_SPACESHIP_CONSTRUCTION);
    std::string zunopedia = GetGameWindowFile(GW_ZUNOPEDIA);
    std::string askPeople = GetGameWindowFile(GW_ASK_PEOPLE);
    std::string team = GetGameWindowFile(GW_TEAM_MANAGEMENT);
    std::string given = path ? path : "";
    // Both sides are brought to lower case with forward slashes, so "Gui\Globe.TXT" and
    // "gui/globe.txt" compare equal. The cast to unsigned char is required: tolower is undefined
    // for negative char values.
    for (std::string* text : {&wanted, &management, &spaceship, &zunopedia, &askPeople, &team, &given})
        for (char& c : *text)
            c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    if (given == wanted)
        return std::make_unique<CGeosphereWnd>(nullptr);
    if (given == management)
        return std::make_unique<CBaseManagementWnd>(nullptr);
    if (given == spaceship)
        return std::make_unique<CSpaceshipConstructionWnd>(nullptr);
    if (given == zunopedia)
        return std::make_unique<CZunopediaWnd>(nullptr);
    if (given == askPeople)
        return std::make_unique<CAskForPeopleWnd>(nullptr);
    if (given == team)
        return std::make_unique<CEquipWnd>(nullptr);
    return std::make_unique<CGUIWnd>(nullptr);
}

const char* CGeosphereWnd::GetClassName() const
{
    return "CGeosphereWnd";
}

bool CGeosphereWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGeosphereWnd") == 0;
}

// A class does not count as derived from itself, which is why the checks for "this class or one
// below it" in this window ask IsClass and IsDerivedFrom together.
bool CGeosphereWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CAbstractGeosphereWnd") == 0) || CAbstractGeosphereWnd::IsDerivedFrom(name);
}

// ---- Definition --------------------------------------------------------------------------------

int CGeosphereWnd::ReadDefinition(Loader& loader)
{
    const int result = CAbstractGeosphereWnd::ReadDefinition(loader);
    // Has to follow the base call, since it finds by name the children that the definition has
    // just created. It also runs when the reading failed, so it must cope with absent controls.
    Initialize();
    return result;
}

// Creates the control that one of this window's own block keywords asks for. Returns 1 when a
// child was added, 0 when the keyword is not one of ours, and -1 when the control's own definition
// failed.
int CGeosphereWnd::ReadCustomChild(Loader& loader)
{
    loader.SetKeywordTable(CustomBlockTable());
    const int keyword = loader.ReadKeyword();
    if (keyword < CB_BASE_VIEW_PANEL || keyword > CB_DRAGGING_CONTROL)
        return 0;
    // The control belongs to the container whose definition holds the block, when one is known,
    // and otherwise to the window itself.
    CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
    CGUIControl* control = nullptr;
    switch (keyword) {
    case CB_BASE_VIEW_PANEL: control = new CBaseViewPanel(container); break;
    case CB_LOG_CONSOLE: control = new CLogConsole(container); break;
    default: control = new CDraggingControl(container); break;
    }
    if (control->ReadDefinition(loader) != 0) {
        // Nothing has taken the control over yet, so it is freed here. m_baseViewPanel is assigned
        // further down, after success, and thus cannot be left pointing at a deleted panel.
        delete control;
        return -1;
    }
    if (keyword == CB_BASE_VIEW_PANEL) {
        m_baseViewPanel = static_cast<CBaseViewPanel*>(control);
        m_baseViewPanel->SetupCameraButtons();
    }
    container->AddChild(control, true);
    return 1;
}

// Brings the window to its starting state and stores the controls the frame code uses. Apart from
// the reported timer, an absent control is simply left null, and its users test for that.
void CGeosphereWnd::Initialize()
{
    SetDummyStyle(1);
    for (const char* handle : MOVE_HANDLES)
        LoadPanelPosition(handle);
    // The window starts disabled, which also keeps RunStrategicTime from ticking until Return or
    // another caller enables it.
    Disable();
    m_moveLaputa = FindChildOfClass<CGUICheckBox>("CheckboxMoveLaputa", "CGUICheckBox");
    m_buildTrack = FindChildOfClass<CGUICheckBox>("CheckboxBuildTrack", "CGUICheckBox");
    m_guiHidden = false;
    m_fadingOut = m_fadingIn = false;
    m_scriptMode = false;
    m_pendingScreen = SCREEN_NONE;
    m_lastUpdateTime = Now();
    m_transitionStart = -1;
    m_postOnArrival = true;
    CGUIHierarchyObject* timer = FindDirectChild("StrategicGameTimer");
    // The strategic clock is driven by this timer's events through OnStrategicGameTimer. Without
    // it the window still opens, but that source of ticks is gone, hence the report.
    if (timer && (timer->IsClass("CGUITimerComponent") || timer->IsDerivedFrom("CGUITimerComponent")))
        static_cast<CGUITimerComponent*>(timer)->SetPeriod(TIMER_PERIOD_MS);
    else
        OLK_REPORT("%s: the window has no timer \"StrategicGameTimer\"\n", GetNameText());
    m_baseInfo = Find("BaseInfo");
    m_areaInfo = Find("AreaInfo");
    m_unexplored = Find("Unexplored");
    m_incognito = Find("Incognito");
    static const char* const SPEEDS[] = {"ButtonStop", "ButtonSpeed01", "ButtonSpeed02", "ButtonSpeed03"};
    for (int i = 0; i < 4; ++i)
        m_speedButtons[i] = Find(SPEEDS[i]);
    m_spaceshipButton = Find("ButtonSpaceshipConstruction");
    m_moonButton = Find("ButtonMoonMission");
    m_console = FindChildOfClass<CLogConsole>("ConsoleBox", "CLogConsole");
    // Cleared as a whole first, so that no pointer from an earlier definition survives in a field
    // that is not looked up below.
    m_frame = FrameControls();
    m_frame.clock = Find("LabelTime");
    static const char* const RESOURCES[3] = {"ResourceA", "ResourceB", "ResourceC"};
    for (int k = 0; k < 3; ++k)
        m_frame.resources[k] = Find(RESOURCES[k]);
    m_frame.induceMission = Find("CheckboxInduceMission");
    static const char* const MANAGEMENT[6] = {"ButtonBases",       "ButtonBaseManagement", "ButtonResearch",
                                              "ButtonManufacture", "ButtonDiplomacy",      "ControlView"};
    for (int i = 0; i < 6; ++i)
        m_frame.management[i] = Find(MANAGEMENT[i]);
    m_frame.managementPanel = Find("ContainerManagements");
    m_frame.arrival = Find("ControlArrival");
    m_frame.arrivalLabel = m_frame.arrival ? AsWnd(m_frame.arrival->FindChild("LabelArrival")) : nullptr;
    m_frame.view = Find("ControlView");
    // The drag handle moves the base view panel instead of itself, so it needs both controls; if
    // either is absent the handle gets no target here.
    if (auto* moveView = FindChildOfClass<CDraggingControl>("ControlMoveView", "CDraggingControl"))
        if (m_frame.view)
            moveView->SetTarget(m_frame.view);
    for (const char* name : {"ControlArrival", "ButtonQuickLoad", "ButtonQuickSave", "ButtonLaunchMission"})
        if (CGUIWnd* control = Find(name))
            control->Hide();
    m_titleLabel = AsWnd(FindDirectChild("lTitles"));
    if (m_titleLabel) {
        m_titleLabel->Hide();
        m_titleBaseY = m_titleLabel->GetPosY();
        m_titleBaseHeight = m_titleLabel->GetHeight();
    }
    m_viewHidden = false;
}

// ---- Bindings and hotkeys ----------------------------------------------------------------------

void CGeosphereWnd::RegisterBindings()
{
    AddCameraButtons();
    AddBinding(&CAbstractGeosphereWnd::OnSystemMenu, EV_CLICKED, "ButtonSystemMenu");
    AddBinding(&CAbstractGeosphereWnd::OnQuickLoadClicked, EV_CLICKED, "ButtonQuickLoad");
    AddBinding(&CAbstractGeosphereWnd::OnOptions, EV_CLICKED, "ButtonOptions");
    AddBinding(&CAbstractGeosphereWnd::OnQuickSaveClicked, EV_CLICKED, "ButtonQuickSave");
    // One handler serves these buttons and tells them apart by the sender's name, so each name
    // must also stand in SCREENS. A name absent there would open base management.
    for (const char* button : {"ButtonLaunchMission", "ButtonBases", "ButtonBaseManagement", "ButtonResearch",
                               "ButtonManufacture", "ButtonDiplomacy", "ButtonSquadManagement"})
        AddBindingOf(&CGeosphereWnd::OnScreenButton, EV_CLICKED, button);
    AddBinding(&CAbstractGeosphereWnd::OnGlossary, EV_CLICKED, "ButtonGlossary");
    AddBindingOf(&CGeosphereWnd::OnSpaceshipConstruction, EV_CLICKED, "ButtonSpaceshipConstruction");
    AddBindingOf(&CGeosphereWnd::OnMoonMission, EV_CLICKED, "ButtonMoonMission");
    // "ControlView" is deliberately absent from SCREENS: its double click falls through to the
    // default screen of OnScreenButton.
    AddBindingOf(&CGeosphereWnd::OnScreenButton, EV_DOUBLE_CLICK, "ControlView");
    for (const char* button : {"ButtonStop", "ButtonSpeed01", "ButtonSpeed02", "ButtonSpeed03"})
        AddBindingOf(&CGeosphereWnd::OnSpeedButton, EV_CLICKED, button);
    // Ticking and unticking reach the same handler, which reads the box's state to learn which of
    // the two happened.
    for (const char* box : {"CheckboxMoveLaputa", "CheckboxBuildTrack"}) {
        AddBindingOf(&CGeosphereWnd::OnModeCheckbox, EV_CHECKED, box);
        AddBindingOf(&CGeosphereWnd::OnModeCheckbox, EV_UNCHECKED, box);
    }
    // A check box never sends a button's click: the player's tick is the request.
    AddBindingOf(&CGeosphereWnd::OnInduceMission, EV_CHECKED, "CheckboxInduceMission");
    AddBindingOf(&CGeosphereWnd::OnDeactivated, EV_DEACTIVATED, "GeosphereWnd");
    AddBindingOf(&CGeosphereWnd::OnStrategicGameTimer, EV_TIMER, "StrategicGameTimer");
}

void CGeosphereWnd::RegisterHotkeys()
{
    // Escape that no window consumed skips the running event scripts. A scene plays with the window
    // disabled, so the hotkey also answers then.
    AddHotkey("Esc",
              [](CGUICmdTarget* target) {
                  // The cast holds because the hotkey is registered on this window, which is
                  // therefore the target handed in.
                  if (CStratGame* game = static_cast<CGeosphereWnd*>(target)->GetStratGame())
                      game->SkipRunningScripts();
              },
              true);
}

// The counterpart of the loading in Initialize. Both walk MOVE_HANDLES, so a handle added to that
// list is restored and saved without further code.
void CGeosphereWnd::SavePanelPositions()
{
    for (const char* handle : MOVE_HANDLES)
        SavePanelPosition(handle, true);
}

// ---- Game --------------------------------------------------------------------------------------

void CGeosphereWnd::SetGame(CStratGameSeam* game, CSaveManager* saves)
{
    CAbstractGeosphereWnd::SetGame(game, saves);
    // Gives null for a null game or for one that is not a CStratGame. The window's methods test
    // m_stratGame and do nothing then.
    m_stratGame = dynamic_cast<CStratGame*>(game);
    m_saveManager = saves;
    m_scriptMode = false;
    if (m_baseViewPanel)
        m_baseViewPanel->SetGlobe(GetGeosphere());
    // The console lists the game's event log; a new game brings a new logger.
    CLogger* logger = m_stratGame ? m_stratGame->GetLogger() : nullptr;
    m_logView = logger ? std::make_unique<CStratLogView>(*logger) : nullptr;
    if (m_console)
        m_console->SetLogger(m_logView.get());
}

void CGeosphereWnd::ClearGame()
{
    CAbstractGeosphereWnd::ClearGame();
    m_stratGame = nullptr;
    m_saveManager = nullptr;
    if (m_baseViewPanel)
        m_baseViewPanel->SetGlobe(nullptr);
    // Detached before the reset below, so the console at no time holds a view that has been
    // destroyed.
    if (m_console)
        m_console->SetLogger(nullptr);
    m_logView.reset();
}

GeosphereController* CGeosphereWnd::GetController() const
{
    CGeosphere* globe = GetGeosphere();
    return globe ? &globe->geosphereController : nullptr;
}

// Takes the window out of play without hiding it: disabling it stops the ticks, and the game speed
// is stashed until Return restores it. It starts no fade and posts nothing; StartLeave adds the
// transition.
void CGeosphereWnd::Leave()
{
    if (!IsDisabled())
        Disable();
    if (m_stratGame)
        m_stratGame->StashGameSpeed();
    if (CGeosphere* globe = GetGeosphere())
        globe->ReleaseCameraKeys();
    if (m_frame.view)
        m_frame.view->Hide();
    m_viewHidden = true;
}

// Undoes Leave. OnUpdate calls it at the end of the fade-in, when the camera has come to rest.
void CGeosphereWnd::Return()
{
    if (!m_stratGame)
        return;
    Enable();
    ShowManagementButtons(true);
    // Must come before ShowScreenCamera, which chooses the preset from m_pendingScreen: a screen
    // still pending would bring up its own view instead of the default one.
    m_pendingScreen = SCREEN_NONE;
    // A scene's fade-in shows the camera the scene chose; the default view comes after it.
    if (!m_stratGame->scriptCameraHeld)
        ShowScreenCamera(true);
    m_stratGame->RestoreGameSpeed();
    if (m_frame.view)
        m_frame.view->Show();
    m_viewHidden = false;
}

bool CGeosphereWnd::Show()
{
    const bool shown = CAbstractGeosphereWnd::Show();
    SetDefaultCursor();
    return shown;
}

void CGeosphereWnd::SwitchToMyrmecol()
{
    // Without a globe the preparation is skipped, but the window still hides and the command is
    // still posted.
    if (CGeosphere* globe = GetGeosphere())
        globe->PrepareMyrmecolPhase();
    Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(CMD_MYRMECOL, nullptr);
}

// ---- Handlers ----------------------------------------------------------------------------------

void CGeosphereWnd::OnScreenButton(CGUIHierarchyObject* sender)
{
    CGUICmdTarget* button = CGUICmdTarget::FromObject(sender);
    // The hidden and disabled tests apply when the sender is a command target, so an event from a
    // button that is no longer usable starts no transition. StartLeave uses m_stratGame unchecked
    // and relies on the test here.
    if (!sender || (button && (button->IsHidden() || button->IsDisabled())) || !m_stratGame)
        return;
    int screen = SCREEN_BASE_MANAGEMENT;   // the base view's double click
    for (int s = SCREEN_BASES; s <= SCREEN_SQUAD; ++s)
        if (sender->GetName() == SCREENS[s].button)
            screen = s;
    // Passing true sets screenChangePending, without which the flight to the screen's preset would
    // not start once the fade-out ends.
    StartLeave(screen, true);
}

// Unlike the screens in SCREENS, this one opens at once, with no fade, no camera preset and no
// Leave.
void CGeosphereWnd::OnSpaceshipConstruction(CGUIHierarchyObject*)
{
    Hide();
    Post(CMD_SPACESHIP_CONSTRUCTION);
}

void CGeosphereWnd::OnMoonMission(CGUIHierarchyObject*)
{
    if (m_stratGame)
        m_stratGame->StartMoonMission();
}

void CGeosphereWnd::OnSpeedButton(CGUIHierarchyObject* sender)
{
    CGeosphere* globe = GetGeosphere();
    if (!globe || !sender)
        return;
    // The click is passed on as a command of the globe, with the time it happened; the window does
    // not write the speed itself. A sender with another name sends nothing.
    static const struct { const char* name; int code; } SPEEDS[] = {
        {"ButtonStop", 24}, {"ButtonSpeed01", 26}, {"ButtonSpeed02", 27}, {"ButtonSpeed03", 28}};
    for (const auto& speed : SPEEDS)
        if (sender->GetName() == speed.name)
            globe->Command(speed.code, Now());
}

void CGeosphereWnd::OnModeCheckbox(CGUIHierarchyObject* sender)
{
    CGeosphere* globe = GetGeosphere();
    auto* box = dynamic_cast<CGUICheckBox*>(sender);
    if (!globe || !box)
        return;
    const bool on = box->IsChecked();
    if (sender->GetName() == "CheckboxMoveLaputa") {
        if (on)
            globe->EnterFlyingBasePickMode();
        else
            globe->LeaveFlyingBasePickMode();
    } else if (on) {
        // Any box other than "CheckboxMoveLaputa" counts as the track box, so a third mode box
        // bound to this handler would need a branch of its own.
        globe->EnterTrackMode();
    } else {
        globe->LeaveTrackMode();
    }
}

void CGeosphereWnd::OnInduceMission(CGUIHierarchyObject*)
{
    CGeosphere* globe = GetGeosphere();
    // Mission 0 is a valid result; a negative one means refusal, and a missing globe is folded
    // into that case as -1. The globe is therefore known to exist where the area is read below.
    const int mission = globe ? globe->RequestMissionForSelectedArea() : -1;
    // The tick stays for the area a mission was found in; a request the strategic AI refused
    // leaves the box unticked.
    m_inducedArea = mission >= 0 ? globe->selectedAreaId : -1;
    if (mission < 0)
        if (CGUICheckBox* box = CGUICheckBox::AsCheckBox(m_frame.induceMission))
            box->Uncheck(false);
}

void CGeosphereWnd::OnDeactivated(CGUIHierarchyObject*)
{
    // A camera movement still under way would otherwise go on while another window is active.
    if (CGeosphere* globe = GetGeosphere())
        globe->geosphereController.StopMotion();
}

void CGeosphereWnd::OnStrategicGameTimer(CGUIHierarchyObject* sender)
{
    auto* timer = dynamic_cast<CGUITimerComponent*>(sender);
    // The count is unsigned and is capped before the cast: 4,000,000,000 would otherwise turn
    // negative, and RunStrategicTime would drop it as no time at all. A sender that is not a timer
    // counts as one period.
    RunStrategicTime(timer ? int(std::min<uint32_t>(timer->GetFiredPeriods(), 0x7FFFFFFF)) : 1);
}

void CGeosphereWnd::RunStrategicTime(int periods)
{
    // With the clock stopped no tick runs: a long frame then drops nothing and is no stall.
    if (IsHidden() || IsDisabled() || !m_stratGame || periods <= 0 || m_stratGame->gameSpeedStep == 0)
        return;
    // The surplus is lost and not carried to the next firing, so game time falls behind real time
    // after a stall instead of catching up in bursts.
    if (periods > MAX_TICKS_PER_FIRING) {
        // A long stall (a loading hitch, a debugger) would run hours of game time in one frame.
        if (m_droppedTickReports++ == 0) {
            // The counter lets the first stall of this window through and keeps later ones quiet,
            // so a slow machine does not flood the log.
            olk::CAssertReturnScope returning;
            OLK_REPORT("strategic clock: %d timer periods in one frame, %d run; the rest dropped\n", periods,
                       MAX_TICKS_PER_FIRING);
        }
        periods = MAX_TICKS_PER_FIRING;
    }
    m_stratGame->RunTicks(periods);
}

// ---- Input -------------------------------------------------------------------------------------

bool CGeosphereWnd::MouseRay(float nearPoint[3], float farPoint[3])
{
    const GUIScreen* desktop = GetDesktop();
    if (!desktop)
        return false;
    const int x = GetMouseX();
    // The mouse counts rows from the top and the pick ray from the bottom. In a client area 600
    // high, row 0 becomes 599 and row 599 becomes 0.
    const int y = desktop->GetClientHeight() - GetMouseY() - 1;
    return ComputePickRay(x, y, nearPoint, farPoint);
}

bool CGeosphereWnd::OnLeftDown(int x, int y)
{
    (void)x, (void)y;
    CGeosphere* globe = GetGeosphere();
    float nearPoint[3], farPoint[3];
    float longitude = 0, latitude = 0;
    // The arguments x and y are not used: MouseRay reads the current mouse position itself. A
    // click beside the globe fails in PickGlobe and does nothing.
    if (globe && MouseRay(nearPoint, farPoint) && globe->PickGlobe(nearPoint, farPoint, longitude, latitude))
        ClickGlobeAt(longitude, latitude, IsShiftDown());
    return false;
}

void CGeosphereWnd::ClickGlobeAt(float longitude, float latitude, bool shift)
{
    CGeosphere* globe = GetGeosphere();
    if (!globe)
        return;
    if (shift) {
        // The debug owner change, only with the system console enabled.
        ConfigFile* config = IStratServices::Get().GetConfig();
        if (config && config->GetBool("enable_system_console", false))
            globe->CycleAreaOwnerAt(longitude, latitude);
        // A shifted click ends here whether or not the console is enabled, so it cannot also open
        // a briefing.
        return;
    }
    // True means the click calls for the briefing. The window is disabled but not hidden, so it
    // stays visible while its ticks stop.
    if (globe->Click(longitude, latitude)) {
        Disable();
        Post(CMD_BRIEFING);
    }
}

bool CGeosphereWnd::OnRightDown(int x, int y)
{
    (void)x, (void)y;
    CGeosphere* globe = GetGeosphere();
    // While the base view is being rotated, a right click must not turn the globe's camera as
    // well.
    if (!globe || (m_baseViewPanel && m_baseViewPanel->IsRotating()))
        return false;
    float nearPoint[3], farPoint[3];
    if (MouseRay(nearPoint, farPoint))
        globe->geosphereController.LookAt(nearPoint[0], nearPoint[1], nearPoint[2], farPoint[0], farPoint[1],
                                          farPoint[2], Now(), CGeoScene::GLOBE_RADIUS);
    return false;
}

int CGeosphereWnd::OnKeyDown(int key, int repeat, int flags)
{
    (void)repeat, (void)flags;
    // Escape leads to the system menu and does not reach OnMouseButton; other keys do, together
    // with the modifier flags.
    if (key == KEY_ESCAPE) {
        Disable();
        Post(CMD_SYSTEM_MENU);
        return 0;
    }
    OnMouseButton(key, GetModifierFlags(), true);
    return 1;
}

int CGeosphereWnd::OnKeyUp(int key)
{
    OnMouseButton(key, GetModifierFlags(), false);
    return 1;
}

// The hooks feed mouse buttons into the same OnMouseButton as the keys, so a camera action can be
// bound to either. Each press needs its matching release hook, or the action would remain held.
void CGeosphereWnd::OnLeftDownHook(int, int)
{
    OnMouseButton(VK_LEFT_BUTTON, GetModifierFlags(), true);
}

void CGeosphereWnd::OnLeftUpHook(int, int)
{
    OnMouseButton(VK_LEFT_BUTTON, GetModifierFlags(), false);
}

void CGeosphereWnd::OnRightDownHook(int, int)
{
    OnMouseButton(VK_RIGHT_BUTTON, GetModifierFlags(), true);
}

void CGeosphereWnd::OnRightUpHook(int, int)
{
    OnMouseButton(VK_RIGHT_BUTTON, GetModifierFlags(), false);
}

void CGeosphereWnd::OnMiddleDownHook(int, int)
{
    OnMouseButton(VK_MIDDLE_BUTTON, GetModifierFlags(), true);
}

void CGeosphereWnd::OnMiddleUpHook(int, int)
{
    OnMouseButton(VK_MIDDLE_BUTTON, GetModifierFlags(), false);
}

void CGeosphereWnd::OnBaseCameraRotate(bool pressed)
{
    if (!m_baseViewPanel)
        return;
    // A rotation starts only with the mouse over the visible panel, but it ends wherever the
    // button is released, so dragging off the panel cannot leave it rotating.
    if (pressed) {
        const int x = GetMouseX(), y = GetMouseY();
        if (!m_baseViewPanel->IsHidden() && m_baseViewPanel->HitTest(x, y, true))
            m_baseViewPanel->StartRotation();
    } else if (m_baseViewPanel->IsRotating()) {
        m_baseViewPanel->EndRotation();
    }
}

// ---- Transitions -------------------------------------------------------------------------------

void CGeosphereWnd::StartLeave(int screen, bool fromButton)
{
    // With false the flag is left as it stands, so the game may have set it itself. If it is unset
    // when the fade-out ends, OnUpdate forgets the pending screen and merely reports the fade as
    // done.
    if (fromButton)
        m_stratGame->screenChangePending = true;
    m_lastUpdateTime = Now();
    Leave();
    m_pendingScreen = screen;
    m_postOnArrival = true;
    if (GeosphereController* controller = GetController())
        controller->ZoomOutForScreen(Now());
    // Taken right after the zoom starts, because OnAnimate measures the fade from this moment
    // against the camera controller's duration; the two are meant to finish together.
    m_transitionStart = Now();
    ShowManagementButtons(false);
    m_fadingOut = true;
}

void CGeosphereWnd::SetScreen(int screen, bool leave)
{
    if (!m_stratGame)
        return;
    // Leaving plays the whole departure. Without it the camera is set to the screen's preset
    // unanimated and nothing is posted on arrival; OnScreenCameraArrived then starts the way back
    // to the globe if a screen change is pending.
    if (leave) {
        StartLeave(screen, false);
        return;
    }
    m_lastUpdateTime = Now();
    m_pendingScreen = screen;
    m_postOnArrival = false;
    ShowScreenCamera(false);
}

// Starts the zoom and the fade-in, nothing more. The window stays disabled until OnUpdate sees the
// camera at rest and calls Return.
void CGeosphereWnd::StartReturnTransition()
{
    if (GeosphereController* controller = GetController())
        controller->ZoomBack(Now());
    m_transitionStart = Now();
    ShowManagementButtons(true);
    m_fadingIn = true;
}

void CGeosphereWnd::ShowScreenCamera(bool animated)
{
    const char* name = "";
    if (m_pendingScreen == SCREEN_SCRIPT)
        name = m_pendingScreenName.c_str();
    else if (m_pendingScreen > SCREEN_NONE && m_pendingScreen < SCREEN_SCRIPT)
        name = SCREENS[m_pendingScreen].preset;
    // The tutorial is held back while the camera is bound for one of the screens; the arrival that
    // posts no command allows it again.
    if (m_pendingScreen >= SCREEN_BASES && m_pendingScreen <= SCREEN_SQUAD && m_stratGame && m_stratGame->gameRoot)
        m_stratGame->gameRoot->SetCanShowTutorial(false);
    if (CGeosphere* globe = GetGeosphere())
        globe->SelectCameraPreset(name, animated);
}

void CGeosphereWnd::OnScreenCameraArrived(int screen)
{
    // On the way out the arrival opens the screen. The briefing only disables the window, while
    // the other screens hide it.
    if (m_postOnArrival) {
        if (screen == SCREEN_BRIEFING) {
            Disable();
            Post(CMD_BRIEFING);
        } else if (screen >= SCREEN_BASES && screen <= SCREEN_SQUAD) {
            Hide();
            Post(SCREENS[screen].command);
        } else if (screen == SCREEN_SCRIPT && m_stratGame) {
            m_stratGame->OnGlobeCameraArrived();
        }
        return;
    }
    // The way back: the camera has reached the preset of the screen just left, and the zoom to the
    // globe begins from there.
    if (m_stratGame && m_stratGame->screenChangePending)
        StartReturnTransition();
    if (screen == SCREEN_SCRIPT) {
        if (m_stratGame)
            m_stratGame->OnGlobeCameraArrived();
    } else if (screen != SCREEN_NONE && m_stratGame && m_stratGame->gameRoot) {
        m_stratGame->gameRoot->SetCanShowTutorial(true);
    }
}

void CGeosphereWnd::ShowManagementButtons(bool show)
{
    ShowWnd(m_frame.managementPanel, show);
}

void CGeosphereWnd::EnableWnd(CGUIWnd* window, bool enable)
{
    // Disabled equal to enable means the state is the wrong way round: a disabled window with
    // enable true gets SetDisabled(false). A window already in the wanted state is not touched.
    if (window && window->IsDisabled() == enable)
        window->SetDisabled(!enable);
}

void CGeosphereWnd::ShowWnd(CGUIWnd* window, bool show)
{
    // The same rule for visibility: hidden equal to !show means nothing is to be done, so Show and
    // Hide run only on a real change.
    if (!window || window->IsHidden() == !show)
        return;
    if (show)
        window->Show();
    else
        window->Hide();
}

// ---- Frame -------------------------------------------------------------------------------------

void CGeosphereWnd::OnUpdate()
{
    CAbstractGeosphereWnd::OnUpdate();
    CStratGame* game = m_stratGame;
    CGeosphere* globe = GetGeosphere();
    if (!game || !globe)
        return;
    if (game->gameOver) {
        Hide();
        Post(CMD_MAIN_MENU);
        return;
    }
    if (game->destructionVideoRequest) {
        // Cleared before the command is posted, so the video is requested once and not again on
        // the next frame.
        game->destructionVideoRequest = false;
        Hide();
        Post(CMD_DESTRUCTION_VIDEO);
        return;
    }
    UpdateClock();
    UpdateInduceMissionCheckbox();
    UpdateInfoPanels();
    UpdateResources();
    UpdateSpeedButtons();
    UpdateModeCheckboxes();
    UpdateSpaceshipButtons();
    globe->UpdateBaseMarks();

    // Picking a target for the Laputa takes precedence over track mode. In track mode the globe
    // names the cursor, and while it names none the present one stays.
    if (GUIWndManager* manager = GetManager()) {
        if (globe->laputaPickMode)
            manager->SetCursor(CURSOR_MOVE_LAPUTA);
        else if (!globe->trackMode)
            manager->SetCursor(CURSOR_DEFAULT);
        else if (!globe->requestedCursor.IsEmpty())
            manager->SetCursor(globe->requestedCursor.c_str());
    }
    // Hover: the globe under the mouse, unless a control of the window lies there (without a ray
    // through the scene there is nothing to hover, and the controls need not be asked).
    float nearPoint[3], farPoint[3];
    if (MouseRay(nearPoint, farPoint) && !AnyChildHit(GetMouseX(), GetMouseY()))
        globe->Hover(nearPoint, farPoint);

    const bool animating = globe->geosphereController.moving;
    if (m_fadingOut) {
        // Everything below waits until the camera stops, so requests of the model stay set during
        // a fade and are handled after it.
        if (animating)
            return;
        m_fadingOut = false;
        // Set outright, since the last step of OnAnimate may have fallen short of the end value.
        SetModelAlpha(0.0f, true, false);
        // The second half of a departure: the model has faded out, and the camera now flies to the
        // pending screen's preset. Its arrival is noticed further down.
        if (game->screenChangePending)
            ShowScreenCamera(true);
        else
            m_pendingScreen = SCREEN_NONE;
        game->OnGlobeFadeDone();
    }
    if (m_fadingIn) {
        if (animating)
            return;
        m_fadingIn = false;
        SetModelAlpha(1.0f, true, false);
        game->OnGlobeFadeDone();
        Return();
    }
    if (m_pendingScreen != SCREEN_NONE && globe->IsCameraPresetDone()) {
        const int screen = m_pendingScreen;
        // Cleared before the handler runs, so that an arrival is reported once and anything the
        // handler sets as pending is not wiped out afterwards.
        m_pendingScreen = SCREEN_NONE;
        OnScreenCameraArrived(screen);
    }
    HandleModelRequests();
    UpdateTitle();
    UpdateManagementControls();
    UpdateArrival();
    UpdateControlView();
}

void CGeosphereWnd::HandleModelRequests()
{
    CStratGame* game = m_stratGame;
    CGeosphere* globe = GetGeosphere();
    if (game->requestedScreen != 0) {
        const int screen = game->requestedScreen;
        // Each request is taken by resetting it before it is acted on; left set, it would start
        // the same departure again on a later frame.
        game->requestedScreen = 0;
        if (screen > 0 && screen < SCREEN_COUNT) {
            StartLeave(screen, false);
        } else {
            olk::CAssertReturnScope returning;
            OLK_REPORT("globe window: the requested screen %d is unknown; ignored\n", screen);
        }
    }
    if (game->centerPointRequest != -1) {
        if (const GeoPoint* point = globe->geoGameStruct.geoPointsList.Get(game->centerPointRequest))
            globe->MoveCameraToPoint(*point, Now());
        // Cleared even when the point no longer exists, so an unknown id is not looked up every
        // frame. Here -1 stands for no request, as 0 may be a point.
        game->centerPointRequest = -1;
    }
    // The game's own frame step runs here every time. When it asks for the return itself,
    // scriptReturnRequest stays set and is looked at again on a later frame, so one pass starts at
    // most one return.
    if (game->FrameUpdate())
        StartReturnTransition();
    else if (game->scriptReturnRequest) {
        game->scriptReturnRequest = false;
        StartReturnTransition();
    }
    if (game->scriptScreenRequest) {
        game->scriptScreenRequest = false;
        // Replaces whatever screen was pending. Both branches of OnScreenCameraArrived report a
        // script's arrival to the game, so m_postOnArrival need not be set here.
        m_pendingScreen = SCREEN_SCRIPT;
        m_pendingScreenName = game->scriptScreenName;
        ShowScreenCamera(game->scriptScreenCode != 0);
    }
    if (game->briefingRequest) {
        game->briefingRequest = false;
        Disable();
        Post(CMD_BRIEFING);
    }
    if (game->glossaryRequest) {
        game->glossaryRequest = false;
        Hide();
        Post(CMD_GLOSSARY);
    }
    // A scene plays: the window stays disabled until the scripts give it back. A scene that faded
    // the globe out gets it back with the fade-in that returns the window; any other one at once.
    if (game->globeScriptMode) {
        // Remembers that a scene was running, so that the end of the scene is acted on once and a
        // window disabled for another reason is not enabled here.
        m_scriptMode = true;
        if (!IsDisabled())
            Disable();
    } else if (m_scriptMode) {
        m_scriptMode = false;
        if (!m_fadingIn && !m_fadingOut && IsDisabled())
            Enable();
    }
    ShowRequestedMessage(*globe, GetNameText());
}

void CGeosphereWnd::UpdateCanvas()
{
    CAbstractGeosphereWnd::UpdateCanvas();
    OnAnimate();
}

void CGeosphereWnd::OnAnimate()
{
    CGeosphere* globe = GetGeosphere();
    const int now = Now();
    if (!m_stratGame || !globe) {
        // Time is kept current without a game too; otherwise the first step after a game arrives
        // would cover the whole idle span.
        m_lastUpdateTime = now;
        return;
    }
    const int duration = globe->geosphereController.duration;
    // The test of the duration also guards the division below.
    if ((m_fadingOut || m_fadingIn) && duration > 0) {
        // With a duration of 800 and 200 elapsed the part is 0.25: a fade-out shows alpha 0.75, a
        // fade-in 0.25. The clamp holds the end value when a frame comes late.
        const int t = std::clamp(now - m_transitionStart, 0, duration);
        const float part = float(t) / float(duration);
        SetModelAlpha(m_fadingOut ? 1.0f - part : part, true, false);
    }
    // The scene takes the time elapsed since the last frame, whereas the camera controller takes
    // the absolute time. m_lastUpdateTime must therefore be moved on after this call, not before.
    globe->UpdateScene(now - m_lastUpdateTime);
    globe->geosphereController.Update(now);
    globe->FrameUpdate(m_stratGame->time.time);
    m_lastUpdateTime = now;
}
