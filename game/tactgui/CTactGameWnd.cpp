/*
 * Runs the main window of a tactical mission: it binds the controls named in the window's
 * definition, then advances the game on each update and copies its state into them. ReadDefinition
 * binds the controls and builds the marker layers; SetGame hands the game to the parts that need
 * it, and FollowGame repeats that when the game changes. OnUpdate leads through mission end, game
 * step, panels, fade, titles and cursor in that order. Leaving goes through HideAndPost, which
 * hides the window and sends a code to the desktop. Slot records remember what is shown, so
 * unchanged controls are mostly left alone.
 */
#include "game/tactgui/CTactGameWnd.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/items/EquipmentTables.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/equipgui/CScenePanel.h"
#include "game/equipgui/CSquadPanel.h"
#include "game/items/CItem.h"
#include "game/shell/app/CGameApp.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitTraining.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tactgui/CHandPanel.h"
#include "game/tactgui/CRadialInfo.h"
#include "game/tactgui/CTactCmdTerm.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "game/tactgui/CUnitsNavArrows.h"
#include "game/units/manager/CSelection.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/CUnitMngSeam.h"
#include "game/units/presentation/CAuraManagerGUI.h"
#include "game/units/sight/CVisibilityManager.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/controls/CGUIStackedBar.h"
#include "libvorrel/gui/dialogs/CLogConsole.h"
#include "libvorrel/gui/lists/CGUISelectBox.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CLocString.h"
#include "olk/LogFacility.h"
#include "platform/PlatGL.h"
#include "platform/PlatKeys.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The text table of the game's message dialog, whose keys the mission-end and objective dialogs use.
constexpr const char* MESSAGE_DIALOG_TEXTS = "ZUNDialogWnd";

// The numbers tie CustomBlockTable's words to the branches of CreateControl; both places must
// agree on them.
enum CustomBlock { CB_SQUAD_PANEL = 1, CB_LOG_CONSOLE = 2, CB_HAND_PANEL = 3 };

// Built on the first call and shared by all windows of this class. It is handed out as a
// changeable reference, so an edit through it would affect every later reading.
KeywordTable& CustomBlockTable()
{
    static KeywordTable table = {
        {CB_SQUAD_PANEL, "CONTAINER_SQUAD_PANEL"}, {CB_LOG_CONSOLE, "LOG_CONSOLE"}, {CB_HAND_PANEL, "HAND_PANEL"}};
    return table;
}

// The controls every definition of the window must have; ButtonAbortMission, LabelTitles and
// ControlBG may be missing.
const char* const REQUIRED[] = {
    "ContainerFacePanel", "ConsoleBox", "ButtonMove", "ButtonAttack", "ButtonUse", "TabTime00", "TabTime01",
    "TabTime02", "TabTime03", "PanelLevels", "StanceMode", "RadiobuttonAim", "ControlClippingArea",
    "ContainerMapView", "ControlMinimap", "ButtonResetCamera", "Checkbox2D", "CheckboxLockCamera", "CheckboxMap",
    "CheckboxLoS", "ControlCommandPanel", "Selectbox",
};

// The containers the interface toggle hides and shows.
const char* const INTERFACE_PARTS[] = {"ContainerControlPanel", "ContainerFacePanel", "ControlCommandPanel",
                                       "ContainerAmmoBars", "ControlMiniCommand", "ContainerMapView",
                                       "ContainerDebug"};

// The view modes' Selectbox items by the scene's vision mode (1 ... 5).
const char* const VIEW_ITEMS[] = {"ButtonViewNormal", "ButtonViewNormal", "ButtonViewEnemyLoS", "ButtonViewInfra",
                                  "ButtonViewNight", "ButtonViewPsi"};

// Indexed by the game's cursor kind, so the order is fixed: 1 is "Tact Default" and 4 is "Run". A
// name inserted in the middle would shift all the kinds after it.
const char* const CURSOR_NAMES[] = {
    nullptr,
    "Tact Default", "Tact Busy", "Impassable", "Run", "Run +", "Combat walk", "Combat walk +", "Crawl", "Crawl +",
    "Walk", "Walk +", "Turn", "Turn +", "Move-then-attack", "Move-then-attack +", "Move on ladder",
    "Move on ladder +", "Attack unit", "Attack unit +", "Attack ground", "Attack ground +", "Attack unit fast",
    "Attack unit fast +", "Attack unit slowly", "Attack unit slowly +", "Attack ground fast",
    "Attack ground fast +", "Attack ground slowly", "Attack ground slowly +", "Heal", "Heal +",
    "Open-close door", "Open-close door +", "Place item", "Place item +",
};

// Looks the child up by name and checks its class by name before the static cast. A missing
// control and one of the wrong class both give null, so one null test at the place of use covers
// both.
template <class T>
T* Find(const CGUIWnd& window, const char* name, const char* className)
{
    CGUIHierarchyObject* object = window.FindChild(name);
    if (!object || !(object->IsClass(className) || object->IsDerivedFrom(className)))
        return nullptr;
    return static_cast<T*>(object);
}

void ShowIf(CGUIWnd* control, bool shown)
{
    // Hidden equal to shown means that the state has to change. A hidden control with shown true
    // gets Show(); a visible one with shown true returns here, so calling this every frame costs
    // little.
    if (!control || control->IsHidden() != shown)
        return;
    if (shown)
        control->Show();
    else
        control->Hide();
}

// The text is set as it stands and is not looked up as a key. A null control is ignored, which
// lets callers pass optional controls straight in.
void SetText(CGUIWnd* control, const std::u16string& text)
{
    if (!control)
        return;
    olk::CLocString caption;
    caption.SetText(text.c_str());
    control->SetCaption(caption, false);
}

// Each byte becomes one UTF-16 unit and nothing is decoded. That is right for ASCII such as
// numbers and keys; a multi-byte character would come out as several separate units.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The unit manager behind the game's unit side; null for another side (a test's).
CUnitMng* UnitManagerOf(CTactUnitSeam* seam)
{
    auto* side = dynamic_cast<CUnitMngSeam*>(seam);
    return side ? side->GetUnits() : nullptr;
}

// The Objective record of the mission's objective; null without one.
CObjectiveRecord* ObjectiveRecordOf(CTactGame* game)
{
    // The mission, the configuration and the table entry can each be absent, and all three cases
    // give null. Callers then fall back to their own text.
    const CMission* mission = game ? game->GetObjectives().mission : nullptr;
    if (!mission || !g_GameConfigDB)
        return nullptr;
    CObjectiveTable& table = g_GameConfigDB->objectiveTable;
    const int index = table.FindById(mission->missionObjective);
    return index >= 0 ? table.GetAt(index) : nullptr;
}

}   // namespace

void CTactGameWnd::ColourHealthSegments(CGUIStackedBar* bar)
{
    // The order matches the values that UpdateHealthAndTrainings passes: hit points first, then
    // damage layers 3, 2 and 1. Changing one order without the other would colour the wrong part
    // of the bar.
    static constexpr float COLOURS[4][3] = {{0.1f, 0.8f, 0.2f}, {0.2f, 0.4f, 0.9f}, {0.85f, 0.1f, 0.1f},
                                            {0.05f, 0.05f, 0.05f}};
    // A null bar ends the loop before its first step, and a bar with more than four segments keeps
    // its own colours from the fifth on.
    for (int k = 0; bar && k < std::min(bar->GetSegmentCount(), 4); ++k)
        if (CGUIControl* segment = bar->GetSegment(k).bar)
            segment->SetModelColor(COLOURS[k], false, false);
}

// The list is built on the first call and then reused. Each code appears once, but not in rising
// order: 74 to 80 stand before 67 to 73, and 87 before 85.
const std::vector<int>& CTactGameWnd::ListenedCommands()
{
    static const std::vector<int> codes = [] {
        std::vector<int> list;
        // Both ends are included, so run(0, 12) adds thirteen codes.
        auto run = [&list](int from, int to) {
            for (int code = from; code <= to; ++code)
                list.push_back(code);
        };
        run(0, 12);
        for (int code : {30, 31, 32, 83, 84, 86, 87, 85, 88, 89, 107, 108, 109, 110})
            list.push_back(code);
        run(90, 98);
        for (int code : {103, 99, 100, 101, 104, 105, 106, 102, 111, 114, 117})
            list.push_back(code);
        run(120, 125);
        for (int code : {34, 33})
            list.push_back(code);
        run(35, 66);
        run(74, 80);
        run(67, 73);
        list.push_back(127);
        run(133, 138);
        for (int code : {13, 15, 14, 142, 126})
            list.push_back(code);
        return list;
    }();
    return codes;
}

// The window starts hidden with -1, meaning no unit, in every slot. Its control pointers are
// filled only when ReadDefinition runs.
CTactGameWnd::CTactGameWnd(GUIScreen* desktop) : CTactGameScreen(desktop)
{
    m_slotUnitIds.fill(-1);
    // The squad panel's hand panels are read inside its own block.
    SetCustomChildrenByParent(true);
    BindControls();
    RegisterEscHotkey();
    Hide();
}

CTactGameWnd::~CTactGameWnd()
{
    FreeBindings();
}

// The caller receives a plain pointer to a new window and decides who owns it.
CGUIWnd* CTactGameWnd::Make(GUIScreen* desktop)
{
    return new CTactGameWnd(desktop);
}

const char* CTactGameWnd::GetClassName() const
{
    return "CTactGameWnd";
}

// Answers for this exact class only; names further up the chain are answered by IsDerivedFrom.
bool CTactGameWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CTactGameWnd") == 0;
}

bool CTactGameWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CScrollableWnd") == 0) || CTactGameScreen::IsDerivedFrom(name);
}

CGUIWnd* CTactGameWnd::Control(const char* name) const
{
    return AsWnd(FindChild(name));
}

const char* CTactGameWnd::TacticalCursorName(int kind)
{
    // Kind 0, negative kinds and kinds past the table give null. UpdateCursor then leaves the
    // pointer's picture as it was.
    return kind > 0 && kind < int(std::size(CURSOR_NAMES)) ? CURSOR_NAMES[kind] : nullptr;
}

// Null both when no game is set and when the base class holds another implementation of the game
// interface. That is why nearly every method here tests the result first.
CTactGame* CTactGameWnd::GetGame() const
{
    return dynamic_cast<CTactGame*>(GetTactGame());
}

// ---- Definition ----------------------------------------------------------------------------------

int CTactGameWnd::CreateControl(Loader& loader)
{
    loader.SetKeywordTable(CustomBlockTable());
    const int keyword = loader.ReadKeyword();
    // Returns 1 for a control that was made, 0 for a keyword with no control here and -1 for a
    // failed reading. The hand panel's word is in the table but gives 0 at this level.
    if (keyword != CB_SQUAD_PANEL && keyword != CB_LOG_CONSOLE)
        return 0;
    // Inside a nested block the new control belongs to the control whose block is being read;
    // otherwise it belongs to the window.
    CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
    CGUIControl* control = nullptr;
    if (keyword == CB_SQUAD_PANEL)
        control = new CSquadPanel(container);
    else
        control = new CLogConsole(container);
    // The control has not been added to a parent yet, so a failed reading must delete it here.
    // After AddChild it is part of the window's tree.
    if (control->ReadDefinition(loader) != 0) {
        delete control;
        return -1;
    }
    container->AddChild(control, true);
    return 1;
}

int CTactGameWnd::ReadDefinition(Loader& loader)
{
    // A second reading starts from nothing of the first.
    m_radialInfos.clear();
    m_radialTemplate = nullptr;
    m_navArrows = nullptr;
    m_screenLabels = nullptr;
    m_secondContainer = nullptr;
    // The result is kept and handed back at the end. The binding below runs whatever it says, so
    // it has to cope with controls that are missing.
    const int result = CTactGameScreen::ReadDefinition(loader);
    SetTextColorState(1);
    m_screenLabels = new CGUIControl(this);
    m_screenLabels->SetName("ContainerScreenLabels");
    // The full-window layers draw nothing of their own over the scene, and as containers they take
    // the pointer only where a child of theirs does: a press elsewhere would make them the window's
    // active child and deactivate the clipping area with its radial infos.
    m_screenLabels->MakeContainer();
    m_screenLabels->SetDummyStyle(DS_EMPTY);
    m_screenLabels->SetRect(0, 0, GetWidth(), GetHeight());
    AddChild(m_screenLabels, true);
    m_secondContainer = new CGUIControl(this);
    m_secondContainer->SetName("ContainerSecond");
    m_secondContainer->MakeContainer();
    m_secondContainer->SetDummyStyle(DS_EMPTY);
    m_secondContainer->SetRect(0, 0, GetWidth(), GetHeight());
    AddChild(m_secondContainer, true);
    // The lookups start only now, because they search the children that the base class has just
    // read. The code further down relies on the pointers set here, above all on m_clippingArea.
    FindControls();
    m_timeFlowIndex = -1;
    BindIconTemplates();
    BindSoldierPanels();
    if (CGUIWnd* debug = Control("ContainerDebug"); debug && !debug->IsHidden())
        debug->Hide();
    // The icon templates are copied from, never shown.
    if (CGUIWnd* icons = Control("ContainerIcons"); icons && !icons->IsHidden())
        icons->Hide();
    // SetGame later hands these three buttons to the navigation arrows as templates.
    for (const char* arrow : {"ButtonArrow", "ButtonArrowEnemy", "ButtonArrowTarget"})
        if (CGUIWnd* control = Control(arrow))
            control->Show();
    if (m_clippingArea) {
        // The definition file is read once, into a hidden template. UpdateRadialInfos clones that
        // template for each unit it has to show, so a new unit does not cause another reading of
        // the file.
        m_radialTemplate = new CRadialInfo(m_clippingArea);
        m_radialTemplate->SetOwner(this);
        m_radialTemplate->LoadDefinition(RADIAL_INFO_FILE);
        m_clippingArea->AddChild(m_radialTemplate, true);
        m_radialTemplate->Hide();
        m_navArrows = new CUnitsNavArrows(m_clippingArea);
        // The arrows' layer covers the whole clipping area. IsMouseOverControl therefore has to
        // test the single arrows and not this rectangle.
        m_navArrows->SetRect(0, 0, m_clippingArea->GetWidth(), m_clippingArea->GetHeight());
        m_clippingArea->AddChild(m_navArrows, true);
    }
    m_titles = Control("LabelTitles");
    if (m_titles) {
        m_titles->Hide();
        // Position and height as the definition gave them. UpdateTitles starts from these two
        // numbers each time, so a tall title does not move the next one.
        m_titlesBaseY = m_titles->GetPosY();
        m_titlesBaseHeight = m_titles->GetHeight();
    }
    m_titlesShown = false;
    m_interfaceHidden = false;
    // No real level is -1, so the first UpdateLevelButtons is sure to set the checked button.
    m_levelIndex = -1;
    return result;
}

void CTactGameWnd::FindControls()
{
    {
        // A missing control is reported by name and the binding goes on. Its pointer stays null,
        // and the code that uses it skips that part of the window.
        olk::CAssertReturnScope scope;
        for (const char* name : REQUIRED)
            if (!FindChild(name))
                OLK_REPORT("tactical window: the definition has no control \"%s\"\n", name);
    }
    m_squadPanel = Find<CSquadPanel>(*this, "ContainerFacePanel", "CSquadPanel");
    m_console = Find<CLogConsole>(*this, "ConsoleBox", "CLogConsole");
    m_buttonMove = Find<CGUICheckBox>(*this, "ButtonMove", "CGUICheckBox");
    m_buttonAttack = Find<CGUICheckBox>(*this, "ButtonAttack", "CGUICheckBox");
    m_buttonUse = Find<CGUICheckBox>(*this, "ButtonUse", "CGUICheckBox");
    for (int tab = 0; tab < 4; ++tab) {
        // The number in the name is the index in m_timeTabs, and OnUpdate uses the same index for
        // the game speed: speed 2 belongs to "TabTime02".
        const std::string name = "TabTime0" + std::to_string(tab);
        m_timeTabs[size_t(tab)] = Find<CGUICheckBox>(*this, name.c_str(), "CGUICheckBox");
    }
    m_panelLevels = Find<CGUIRadioButton>(*this, "PanelLevels", "CGUIRadioButton");
    m_stanceMode = Find<CGUIRadioButton>(*this, "StanceMode", "CGUIRadioButton");
    m_aimMode = Find<CGUIRadioButton>(*this, "RadiobuttonAim", "CGUIRadioButton");
    m_clippingArea = Control("ControlClippingArea");
    m_mapView = Control("ContainerMapView");
    m_minimap = Control("ControlMinimap");
    m_resetCamera = Control("ButtonResetCamera");
    m_check2D = Find<CGUICheckBox>(*this, "Checkbox2D", "CGUICheckBox");
    m_checkLockCamera = Find<CGUICheckBox>(*this, "CheckboxLockCamera", "CGUICheckBox");
    m_checkMap = Find<CGUICheckBox>(*this, "CheckboxMap", "CGUICheckBox");
    m_checkLoS = Find<CGUICheckBox>(*this, "CheckboxLoS", "CGUICheckBox");
    m_commandPanel = Control("ControlCommandPanel");
    m_selectbox = Find<CGUISelectBox>(*this, "Selectbox", "CGUISelectBox");
    // Both groups start with nothing checked; the updates mark the item that fits the game's
    // state.
    for (CGUIRadioButton* group : {m_panelLevels, m_stanceMode})
        if (group)
            group->UncheckAll();
    // The map starts hidden. OnUpdate brings up the map view when the game says the minimap is
    // shown.
    for (CGUIWnd* hidden : {m_mapView, m_minimap})
        if (hidden)
            hidden->Hide();
}

void CTactGameWnd::BindSoldierPanels()
{
    for (int slot = 0; slot < SOLDIER_SLOTS; ++slot) {
        // Control names count from 1 and slots from 0, so slot 0 uses "PanelSoldier1" and
        // "Ammobar1Left".
        const std::string n = std::to_string(slot + 1);
        CGUIWnd* panel = Control(("PanelSoldier" + n).c_str());
        m_soldierPanels[size_t(slot)] = panel;
        m_slotUnitIds[size_t(slot)] = -1;
        SoldierSlot& record = m_slots[size_t(slot)];
        // A fresh record drops the old pointers together with the remembered unit and activity, so
        // the next update fills the new controls from scratch.
        record = SoldierSlot();
        record.panel = panel;
        // Without a panel, all of the lookups in it give null. The slot is then still usable, only
        // with nothing to show.
        auto inPanel = [panel](const char* name) { return panel ? AsWnd(panel->FindChild(name)) : nullptr; };
        auto hand = [](CGUIWnd* view, const char* name) {
            return view ? Find<CHandPanel>(*view, name, "CHandPanel") : nullptr;
        };
        record.name = inPanel("LabelName");
        record.enemyButton = inPanel("ButtonAliens");
        record.plannedPanel = inPanel("PanelPlaned");
        record.weapon = inPanel("ControlWeapon");
        record.weaponModel = hand(record.weapon, "ControlWeaponModel");
        record.leftWeapon = inPanel("ControlWeaponLeft");
        record.leftModel = hand(record.leftWeapon, "ControlWeaponLeftModel");
        record.rightWeapon = inPanel("ControlWeaponRight");
        record.rightModel = hand(record.rightWeapon, "ControlWeaponRightModel");
        // The ammunition bars are searched for in the whole window and not in the soldier's panel,
        // so hiding the panel need not hide them. UpdateSoldierPanels hides them separately for
        // that reason.
        record.ammoBar = Find<CGUIProgressBar>(*this, ("Ammobar" + n).c_str(), "CGUIProgressBar");
        record.ammoBarLeft = Find<CGUIProgressBar>(*this, ("Ammobar" + n + "Left").c_str(), "CGUIProgressBar");
        record.ammoBarRight = Find<CGUIProgressBar>(*this, ("Ammobar" + n + "Right").c_str(), "CGUIProgressBar");
        if (record.ammoBarRight) {
            record.ammoBarRight->Hide();
            record.ammoBarRight->SetPercent(0);
        }
        record.healthBar = panel ? Find<CGUIStackedBar>(*panel, "Healthbar", "CGUIStackedBar") : nullptr;
        ColourHealthSegments(record.healthBar);
        record.fireModeButton = inPanel("ButtonFireMode");
        record.fireModeLabel = inPanel("LabelSingle");
        record.activity = inPanel("Activity");
        for (int k = 0; k < 3; ++k)
            record.trainings[size_t(k)] = inPanel(("ControlTraining" + std::to_string(k + 1)).c_str());
    }
    // Runs after the loop because it needs the panel pointer of each slot's record.
    BuildEffectIcons();
}

// Builds one chain of nested containers per soldier, each holding an effect icon and the next
// container. A container's position is thus relative to the one before it, and hiding one takes
// all the later ones with it. ShowEffectIcons depends on both properties.
void CTactGameWnd::BuildEffectIcons()
{
    for (SoldierSlot& record : m_slots) {
        CGUIWnd* panel = record.panel;
        auto inPanel = [panel](const char* name) { return panel ? AsWnd(panel->FindChild(name)) : nullptr; };
        CGUIWnd* marks[4] = {inPanel("State1"), inPanel("State2"), inPanel("State3"), inPanel("State4")};
        for (CGUIWnd* mark : marks)
            ShowIf(mark, false);
        record.effectsPanel = inPanel("PanelEnchants");
        record.effects.fill(nullptr);
        CGUIControl* pattern = CGUIControl::AsControl(marks[0]);
        // Without the first mark, the last mark or the enchants panel no chain is built.
        // effects[0] then stays null, which is what ShowEffectIcons tests.
        if (!pattern || !marks[3] || !record.effectsPanel)
            continue;
        // The column runs between the two marks, whichever lies higher, in the enchants panel.
        record.effectTop = std::min(marks[0]->GetPosY(), marks[3]->GetPosY());
        record.effectBottom = std::max(marks[0]->GetPosY(), marks[3]->GetPosY());
        record.effectX = marks[3]->GetPosX();
        CGUIWnd* parent = record.effectsPanel;
        for (int k = 0; k < EFFECT_ICONS; ++k) {
            auto* container = new CGUIControl(parent);
            container->SetName("ContainerEffect");
            container->SetDummyStyle(DS_EMPTY);
            container->SetRect(0, 0, record.effectsPanel->GetWidth(), record.effectsPanel->GetHeight());
            // Inserted at the front, so in every container the next container comes before the
            // icon that is added below.
            parent->InsertChild(0, container, true);
            container->Hide();
            // The first state mark serves as the pattern. Its clone is shown explicitly, since the
            // mark itself has just been hidden.
            CGUIControl* icon = pattern->Clone();
            icon->SetName("EffectIcon");
            container->AddChild(icon, true);
            icon->SetPos(record.effectX, 0);
            icon->Show();
            record.effects[size_t(k)] = container;
            // Makes the next container a child of this one, which is what forms the chain.
            parent = container;
        }
    }
}

namespace {

// The process-wide table of the icon templates: (control name, model name) of each child of the
// last bound ContainerIcons.
std::vector<std::pair<std::string, std::string>>& IconTable()
{
    // Static so that IconModelByName can read it without a window. Binding a second window
    // replaces the contents for all users.
    static std::vector<std::pair<std::string, std::string>> table;
    return table;
}

// The control takes the icon's look: its model, or for a drawn icon its colours.
void CopyIcon(const CGUIWnd* icon, CGUIWnd* control)
{
    if (!icon || !control)
        return;
    const char* model = icon->GetModelName().c_str();
    // An icon without a model leaves the control's model alone; its colours below may still change
    // the look.
    if (model && *model)
        control->SetModel(model);
    for (int index : {CGUIDrawable::CI_BTNFACE, CGUIDrawable::CI_BTNSHADOW, CGUIDrawable::CI_BTNHIGHLIGHT}) {
        const CGUIDrawable::InterfaceColor& colour = icon->GetInterfaceColor(index);
        // Only colours that the icon really sets are copied, and each is marked as given on the
        // control. The others keep the control's own values.
        if (colour.set) {
            control->SetColor(index, colour.r, colour.g, colour.b);
            control->SetColorGiven(index, true);
        }
    }
}

}   // namespace

void CTactGameWnd::BindIconTemplates()
{
    static constexpr const char* ACTIVITIES[ACTIVITY_KINDS] = {
        "ActionAttacking", "ActionAttackingGround", "ActionEquipping", "ActionManipulating", "ActionReloading",
        "ActionWaiting", "ActionWatching", "ActionClimbing", "ActionRunning", "ActionWalking", "ActionCrouching",
        "ActionCreeping", "ActionUncontroled"};
    // The loop below runs to the size of m_stateIcons, so this array must hold at least that many
    // names. Several states share one icon.
    static constexpr const char* STATES[11] = {"StateBleeding", "StateConfused", "StateControled", "StatePanicked",
                                               "StateParalyzed", "StatePoisoned", "StateStabilised", "StateStabilised",
                                               "StateStabilised", "StateStabilised", "StateStabilised"};
    CGUIWnd* icons = Control("ContainerIcons");
    ShowIf(icons, false);
    // With no icon container all of the lookups give null. ShowActivity then hides the activity
    // control, since it finds no icon to copy.
    auto inIcons = [icons](const char* name) { return icons ? AsWnd(icons->FindChild(name)) : nullptr; };
    for (int kind = 0; kind < ACTIVITY_KINDS; ++kind)
        m_activityIcons[size_t(kind)] = inIcons(ACTIVITIES[kind]);
    for (size_t k = 0; k < m_stateIcons.size(); ++k)
        m_stateIcons[k] = inIcons(STATES[k]);
    auto& table = IconTable();
    // The table is emptied first, so entries from an earlier definition do not survive a second
    // reading.
    table.clear();
    table.reserve(16);
    if (icons)
        for (CGUIHierarchyObject* child : icons->GetChildren())
            if (const CGUIWnd* icon = AsWnd(child))
                table.emplace_back(icon->GetNameText() ? icon->GetNameText() : "", icon->GetModelName().c_str());
}

// Searches in the order of the container's children, so the first of two equal names wins. A null
// or unknown name gives an empty string.
std::string CTactGameWnd::IconModelByName(const char* name)
{
    for (const auto& [control, model] : IconTable())
        if (name && control == name)
            return model;
    return "";
}

CGUIWnd* CTactGameWnd::GetActivityIcon(int kind) const
{
    return kind >= 0 && kind < ACTIVITY_KINDS ? m_activityIcons[size_t(kind)] : nullptr;
}

// Goes from state to icon name through the configuration, then from the name to a control of this
// window. If any link is missing the control keeps its present look.
void CTactGameWnd::SetIconModelById(CGUIWnd* control, int stateId)
{
    if (!g_GameConfigDB)
        return;
    const char* name = g_GameConfigDB->unitStateTable.GetIconById(stateId).c_str();
    if (name && *name)
        CopyIcon(Control(name), control);
}

void CTactGameWnd::ShowActivity(int slot, int kind)
{
    if (slot < 0 || slot >= SOLDIER_SLOTS)
        return;
    SoldierSlot& record = m_slots[size_t(slot)];
    // Called on each update, so an unchanged kind stops here. UpdateSoldierPanels puts
    // ACTIVITY_NONE into the record when a slot empties, which forces a redraw for the next
    // soldier.
    if (kind == record.activityKind)
        return;
    // Remembered before the icon is looked up, so a kind that has no icon is also handled once and
    // not on every update.
    record.activityKind = kind;
    CGUIWnd* icon = GetActivityIcon(kind);
    if (!icon) {
        ShowIf(record.activity, false);
        return;
    }
    CopyIcon(icon, record.activity);
    if (record.activity && !icon->GetTooltip().GetText().IsEmpty())
        record.activity->SetTooltip(icon->GetTooltip());
    ShowIf(record.activity, true);
}

void CTactGameWnd::ShowEffectIcons(int slot, const std::vector<std::pair<int, std::u16string>>& entries)
{
    if (slot < 0 || slot >= SOLDIER_SLOTS)
        return;
    SoldierSlot& record = m_slots[size_t(slot)];
    // Null when BuildEffectIcons could not make a chain for this slot. If the first container
    // exists, all the others do too.
    if (!record.effects[0])
        return;
    // A list longer than the chain (a save) shows its first 30.
    const int count = std::min<int>(int(entries.size()), EFFECT_ICONS);
    // Hiding the container just past the last entry is enough, because the rest of the chain lies
    // inside it. Two entries hide effects[2] and with it all the later ones. A full chain has
    // nothing to hide.
    if (count < EFFECT_ICONS)
        ShowIf(record.effects[size_t(count)], false);
    if (count == 0)
        return;
    const int span = record.effectBottom - record.effectTop;
    // Up to three icons use a fixed gap of a third of the column. Positions are relative to the
    // container before: with a span of 60 the icons lie 0, 20 and 40 below the top.
    if (count <= 3) {
        const int gap = span / 3;
        for (int k = 0; k < count; ++k)
            record.effects[size_t(k)]->SetPos(0, k == 0 ? record.effectTop : gap);
    } else {
        // Each step is rounded, the error carried on, so that the last icon lands at the bottom.
        const float step = float(span) / float(count - 1);
        float carried = 0.0f;
        record.effects[0]->SetPos(0, record.effectTop);
        for (int k = 1; k < count; ++k) {
            // With a span of 10 and five icons the step is 2.5. The moves become 3, 2, 3 and 2,
            // which add up to exactly 10; rounding each step alone would give 12.
            const float wanted = step + carried;
            const int taken = int(std::lround(wanted));
            carried = wanted - float(taken);
            record.effects[size_t(k)]->SetPos(0, taken);
        }
    }
    for (int k = 0; k < count; ++k) {
        CGUIWnd* container = record.effects[size_t(k)];
        // The container holds its icon and, ahead of it, the next container of the chain.
        CGUIWnd* icon = AsWnd(container->FindDirectChild("EffectIcon"));
        if (icon) {
            SetIconModelById(icon, entries[size_t(k)].first);
            olk::CLocString text;
            text.SetText(entries[size_t(k)].second.c_str());
            icon->SetTooltip(text);
        }
        ShowIf(container, true);
    }
}

void CTactGameWnd::UpdateEffectIcons(int slot, CTactUnit& unit)
{
    CAuraManagerGUI& icons = unit.GetAuras().gui;
    // The icons are rebuilt only after the unit's auras report a change; the flag is cleared so
    // that one change causes one rebuild.
    if (!icons.IsChanged())
        return;
    icons.ClearChanged();
    std::vector<std::pair<int, std::u16string>> entries;
    entries.reserve(size_t(icons.GetSlotCount()));
    for (int k = 0; k < icons.GetSlotCount(); ++k)
        entries.emplace_back(icons.GetSlotType(k), std::u16string(icons.GetSlotText(k).c_str()));
    ShowEffectIcons(slot, entries);
}

void CTactGameWnd::UpdateFireMode(int slot, const CItem* right, const CItem* left)
{
    SoldierSlot& record = m_slots[size_t(slot)];
    // The right hand goes first, and the left counts only if the right holds nothing with modes.
    // With no current mode the button disappears.
    const CItem* item = right && right->HasModes() ? right : left && left->HasModes() ? left : nullptr;
    const CItemModeEntry* mode = item ? item->GetModes().GetCurrentMode() : nullptr;
    if (!mode) {
        ShowIf(record.fireModeButton, false);
        return;
    }
    // A kind without a word leaves the label's last text in place, while the button is still
    // shown.
    if (const char* word = FireModeWord(mode->GetKind()))
        SetText(record.fireModeLabel, Widen(word));
    ShowIf(record.fireModeButton, true);
}

void CTactGameWnd::UpdateHealthAndTrainings(int slot, CTactUnit& unit)
{
    SoldierSlot& record = m_slots[size_t(slot)];
    CCharacter* character = unit.GetStratUnit() ? unit.GetStratUnit()->GetCharacter() : nullptr;
    // A unit without a character leaves the bar and the training icons untouched.
    if (!character)
        return;
    CUnitHealth& health = character->health;
    if (record.healthBar) {
        // The order has to follow the colours in ColourHealthSegments: hit points, then layers 3,
        // 2 and 1. The full length of the bar is the maximum of hit points, and a negative maximum
        // counts as 0.
        const float values[4] = {float(health.GetHitPoints()), float(health.GetDamageLayer(3)),
                                 float(health.GetDamageLayer(2)), float(health.GetDamageLayer(1))};
        record.healthBar->SetValues(float(std::max(health.GetMaxHitPoints(), 0)), values, 4);
        record.healthBar->SetTooltip(health.GetTooltip());
    }
    // A wounded soldier brings up the topic on health, once.
    if (health.GetHitPoints() < health.GetMaxHitPoints())
        RaiseTutorialTopic(GetGame(), HEALTH_TUTORIAL_TOPIC);
    std::vector<CUnitTraining*> started;
    character->trainings.GetStartedTrainings(started);
    // Counts the controls used, not the trainings seen, so a training at level 0 leaves no gap.
    // Levels 2, 0 and 1 fill the first two controls and the third is hidden below.
    size_t next = 0;
    for (CUnitTraining* training : started) {
        if (next == record.trainings.size())
            break;
        if (!training || training->level <= 0)
            continue;
        // The place is used up even if its control is missing, so a later training does not slide
        // into it.
        CGUIWnd* control = record.trainings[next++];
        if (!control)
            continue;
        const char* icon = training->GetSmallIconFile(training->level).c_str();
        if (icon && *icon)
            control->SetModel(icon);
        control->SetTooltip(training->GetName());
        ShowIf(control, true);
    }
    // Hides the controls left over, which may still show the trainings of the soldier who had this
    // slot before.
    for (; next < record.trainings.size(); ++next)
        ShowIf(record.trainings[next], false);
}

void CTactGameWnd::RaiseTutorialTopic(CTactGame* game, int topic)
{
    CTutorialList* tutorials = game ? game->GetTutorialList() : nullptr;
    // An unknown topic and one already processed both stop here, so callers may raise the same
    // topic on each update.
    if (!tutorials || !tutorials->IsValidIndex(topic) || tutorials->IsProcessed(topic))
        return;
    const auto* mission = dynamic_cast<const CMission*>(game->GetMission());
    // In a mission of the tutorial kind the topic is not raised from here.
    if (mission && mission->missionOrigin == TUTORIAL_MISSION_KIND)
        return;
    tutorials->Trigger(topic);
}

int CTactGameWnd::AmmoPercent(int64_t count, int64_t capacity)
{
    if (capacity <= 0)
        return 0;
    // Multiplies before dividing to keep the fraction: 7 of 30 rounds give 700 / 30 = 23. More
    // rounds than the capacity still give 100, and the 64-bit type leaves room for the product.
    return int(std::clamp<int64_t>(count * 100 / capacity, 0, 100));
}

namespace {

int AmmoPercentOf(const CItem* item)
{
    // An empty hand counts as 0 percent, so UpdateHands can ask without testing the item first.
    if (!item)
        return 0;
    const CItemAmmoCounter counter(&item->GetFirearm());
    return CTactGameWnd::AmmoPercent(counter.GetRounds(), counter.GetCapacity());
}

void ShowItem(CHandPanel* view, const CItem* item)
{
    if (!view)
        return;
    if (!item) {
        // An id of -1 means that the view is already empty, so it is not cleared again on each
        // update.
        if (view->GetItemId() != -1)
            view->SetItem(nullptr);
        return;
    }
    // The same item is not set again, which would repeat the work for each frame; only its tooltip
    // is refreshed. Items are compared by tagId and not by address.
    if (view->GetItemId() == item->tagId)
        view->SetParentTooltip(item->GetName());
    else
        view->SetItem(item);
}

void SetBar(CGUIProgressBar* bar, int percent, bool shown)
{
    if (!bar)
        return;
    // A hidden bar keeps its old percentage. The value is written when the bar is to be shown, and
    // only if it differs.
    if (shown && bar->GetPercent() != percent)
        bar->SetPercent(percent);
    ShowIf(bar, shown);
}

}   // namespace

void CTactGameWnd::UpdateHands(int slot, const CItem* right, const CItem* left)
{
    SoldierSlot& record = m_slots[size_t(slot)];
    // Only the right hand decides the layout. A two-handed item there uses the single wide view
    // and bar; in any other case the separate views for right and left are shown, even when a hand
    // is empty.
    const bool twoHanded = right && right->IsTwoHanded();
    if (twoHanded) {
        ShowItem(record.weaponModel, right);
        ShowItem(record.rightModel, nullptr);
        ShowIf(record.weapon, true);
        ShowIf(record.rightWeapon, false);
        ShowIf(record.leftWeapon, false);
        SetBar(record.ammoBar, AmmoPercentOf(right), true);
        SetBar(record.ammoBarRight, 0, false);
        SetBar(record.ammoBarLeft, 0, false);
        return;
    }
    // The wide view gives up its item here, so a weapon shown earlier does not stay loaded behind
    // the hidden control.
    ShowItem(record.weaponModel, nullptr);
    ShowItem(record.rightModel, right);
    ShowIf(record.weapon, false);
    ShowIf(record.rightWeapon, true);
    ShowIf(record.leftWeapon, true);
    SetBar(record.ammoBar, 0, false);
    SetBar(record.ammoBarRight, AmmoPercentOf(right), right != nullptr);
    // A two-handed item reported for the left hand is treated as none, so the left view and its
    // bar stay empty.
    const CItem* shownLeft = left && !left->IsTwoHanded() ? left : nullptr;
    ShowItem(record.leftModel, shownLeft);
    SetBar(record.ammoBarLeft, AmmoPercentOf(shownLeft), shownLeft != nullptr);
}

// ---- The application's hooks -----------------------------------------------------------------------

void CTactGameWnd::SetGame(CTactGameSeam* seam)
{
    // The base class takes the new game first, because GetGame reads it from there.
    CTactGameScreen::SetGame(seam);
    m_gameData = nullptr;
    CTactGame* game = dynamic_cast<CTactGame*>(seam);
    // Remembered so that FollowGame can notice when the base class holds a different game from the
    // one bound here.
    m_boundGame = game;
    if (m_radialTemplate)
        m_radialTemplate->SetGame(game);
    // The infos cloned earlier are kept and moved over to the new game; only clones made later get
    // the game from UpdateRadialInfos.
    for (CRadialInfo* info : m_radialInfos)
        info->SetGame(game);
    if (m_navArrows) {
        m_navArrows->SetGame(game);
        m_navArrows->SetTemplates(Control("ButtonArrow"), Control("ButtonArrowEnemy"), Control("ButtonArrowTarget"));
    }
    if (m_console)
        m_console->SetLogger(nullptr);
    // The debug console: made when the window first meets a game, rebound on every later call.
    if (game || GetConsoleInterpreter())
        SetConsoleInterpreter(CTactCmdTerm::MakeForWindow(this, game, GetConsoleInterpreter()));
    // A newly bound game has no recorded result yet, so its mission end may be recorded once more.
    m_resultRecorded = false;
}

// Binds the window again if the game behind it was changed without a call of SetGame. The check
// compares pointers, so it is cheap enough for each update.
CTactGame* CTactGameWnd::FollowGame()
{
    CTactGame* game = GetGame();
    if (game != m_boundGame)
        SetGame(game);
    return game;
}

void CTactGameWnd::Refresh()
{
    FollowGame();
    // Goes before UpdateSoldierPanels, because the faces write into the name labels and that
    // update then puts the full names back.
    ShowSquadFaces();
    if (m_navArrows)
        m_navArrows->Clear();
    UpdateSoldierPanels();
    UpdateRadialInfos();
    CTactGame* game = GetGame();
    if (CGUIWnd* next = Control("ButtonNextArea")) {
        if (game && game->HasNextArea())
            next->Enable();
        else
            next->Disable();
    }
    SetAbortText("ID_BUTTON_ABORT");
    // The caption is back at "abort", so the flag is cleared as well. If the mission is already
    // won, the next update can write "finish" again.
    m_finishTextSet = false;
}

// The camera is stopped before the pause, so a scroll command still being held does not go on once
// the window takes no more input.
void CTactGameWnd::PauseAndDisable()
{
    if (CTactGame* game = GetGame()) {
        game->StopCameraCommands();
        game->PauseAndCheckObjectives();
    }
    Disable(true);
}

void CTactGameWnd::ShowSquadFaces()
{
    // The squad panel reads the slots of the mission's unit manager as it is now.
    if (!m_squadPanel)
        return;
    CTactGame* game = GetGame();
    // With no game, or with a unit side of another kind, the panel is given null in place of a
    // former mission's manager.
    m_squadPanel->SetUnits(UnitManagerOf(game ? game->GetUnitSeam() : nullptr));
    m_squadPanel->Refresh();
    // The faces wrote their soldiers' call signs into the name labels: the next update writes the
    // full names again.
    for (SoldierSlot& record : m_slots)
        record.unitId = -1;
}

void CTactGameWnd::ClearSquadFaces()
{
    if (m_squadPanel)
        m_squadPanel->ClearFaces();
}

bool CTactGameWnd::Show()
{
    const bool shown = CTactGameScreen::Show();
    // No cursor kind is 0, so the next UpdateCursor sets the pointer's picture again after another
    // window may have changed it.
    m_cursorKind = 0;
    // Edge scrolling waits for a first movement, so a pointer that happens to rest at the border
    // does not move the view when the window opens.
    m_pointerMoved = false;
    return shown;
}

void CTactGameWnd::MemoryReport(MemoryUsageReport& report)
{
    ReportMemory(report);
}

void CTactGameWnd::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(uint32_t(sizeof(*this)), "TactGameWnd");
    if (const CTactGame* game = GetGame()) {
        MemoryUsageReport own;
        game->ReportMemory(own);
        report.Merge(own);
    }
}

void CTactGameWnd::RegisterEscHotkey()
{
    m_escHotkey = AddHotkey(
        "Esc",
        [](CGUICmdTarget* owner) {
            // The cast holds because the hotkey is registered on this window, which is then the
            // owner passed in. The game is looked up at the key press, so a later change of game
            // needs no new hotkey.
            auto* window = static_cast<CTactGameWnd*>(owner);
            CTactGame* game = window->GetGame();
            if (CCutscenePerformer* cutscenes = game ? game->GetCutscenePerformer() : nullptr)
                cutscenes->FinishAll();
        },
        true);
}

// ---- Frames --------------------------------------------------------------------------------------

bool CTactGameWnd::IsCutsceneRunning() const
{
    CTactGame* game = GetGame();
    const CCutscenePerformer* cutscenes = game ? game->GetCutscenePerformer() : nullptr;
    return cutscenes && cutscenes->IsRunning();
}

bool CTactGameWnd::IsVictory() const
{
    CTactGame* game = GetGame();
    const CMission* mission = game ? game->GetObjectives().mission : nullptr;
    // A missing game or mission counts as no victory.
    return mission && mission->playerVictory;
}

void CTactGameWnd::SetAbortText(const char* key)
{
    if (CGUIWnd* abort = Control("ButtonAbortMission"))
        abort->SetCaption(olk::CLocString(key), true);
}

void CTactGameWnd::OnUpdate()
{
    CTactGameScreen::OnUpdate();
    // The game is bound before anything reads it, so the whole update works with one game. Without
    // a game, or while the window is hidden, nothing further happens.
    CTactGame* game = FollowGame();
    if (!game || IsHidden())
        return;
    // 1. The end of the mission or of its phase.
    if (game->IsEndOfMission() && !IsCutsceneRunning()) {
        // While another area remains, the end of a phase does not reach the mission-end dialogs.
        // The update stops here even if the game does not hand the next area over yet.
        if (game->HasNextArea()) {
            if (game->TakeNextArea())
                HideAndPost(APP_NEXT_AREA);
            return;
        }
        OnMissionEnd();
        // OnMissionEnd hides the window unless the player chose to stay after a victory. In that
        // case the update simply goes on.
        if (IsHidden())
            return;
    } else if (!m_finishTextSet && IsVictory()) {
        SetAbortText("ID_BUTTON_FINISH");
        m_finishTextSet = true;
    }
    // 2. The clock, camera and scene.
    const uint32_t now = GetGUITime();
    // The same time value drives the game step and the start of a fade below, so the two cannot
    // drift apart within an update.
    game->Update(now);
    // During a cutscene the panels, buttons and orders are left alone. Fade, screen labels, titles
    // and cursor still run, since they stand outside this block.
    if (!IsCutsceneRunning()) {
        // 3.1 The minimap.
        if (m_mapView && game->IsMinimapShown() == m_mapView->IsHidden()) {
            // Map and clipping area trade places: when the map view comes up, the command panel
            // and the clipping area go away, and the other way round.
            const bool shown = game->IsMinimapShown();
            if (m_checkMap)
                m_checkMap->SetChecked(shown, false);
            ShowIf(m_mapView, shown);
            ShowIf(m_commandPanel, !shown);
            ShowIf(m_clippingArea, !shown);
        }
        // 3.2 The equipment window the game asks for, served once.
        if (game->IsOpenEquipmentRequested()) {
            // Cleared before leaving, so the window does not open the equipment again as soon as
            // it comes back.
            game->ClearOpenEquipmentRequest();
            HideAndPost(APP_EQUIPMENT);
            return;
        }
        // 3.3 The view mode.
        if (CTactScene* scene = game->FindActiveScene()) {
            const int mode = scene->GetVisionMode();
            // A mode outside 1 to 5 uses entry 0, the normal view. Mode 1 also selects the normal
            // view but ticks the line-of-sight box in addition.
            const char* item = mode >= 1 && mode <= 5 ? VIEW_ITEMS[mode] : VIEW_ITEMS[0];
            if (m_checkLoS)
                m_checkLoS->SetChecked(mode == 1, false);
            if (m_selectbox) {
                CGUIControl* current = m_selectbox->GetSelectedItem();
                // An item is selected only when the name differs, so an open or unchanged list is
                // not selected anew on each update.
                if (!current || current->GetName() != item)
                    if (CGUIControlPanel* list = m_selectbox->GetList())
                        if (CGUIControl* named = CGUIControl::AsControl(list->FindDirectChild(item)))
                            m_selectbox->Select(named);
            }
        }
        // 3.4 The vision modes on offer.
        CViewManager& views = game->GetViewManager();
        if (views.buttonVisibilityChanged) {
            views.ClearVisibilityChanged();
            SetViewModeChoices(views.buttonLoS, views.buttonEnemy, views.buttonInfra, views.buttonNight, views.buttonPsi);
        }
        // 3.5 The attack button names the fire mode of the selection's weapon.
        CUnitMng* units = UnitManagerOf(game->GetUnitSeam());
        if (m_buttonAttack) {
            // Without a unit manager the text is empty. An empty text also disables the button,
            // since there is then no fire mode to name.
            const std::u16string mode = units ? units->GetSelection().GetFireModeText() : std::u16string();
            SetText(m_buttonAttack, mode);
            if (mode.empty())
                m_buttonAttack->Disable();
            else
                m_buttonAttack->Enable();
        }
        // 3.6 Edge scrolling, once the player has moved the pointer.
        if (!IsDisabled() && m_pointerMoved)
            UpdateEdgeScroll();
        // 3.7 The time flow.
        const int speed = game->GetGameSpeed();
        // Speeds outside 0 to 3 have no tab. A tab that is already checked is left alone, so
        // Check(true) is not repeated on each update.
        if (speed != m_timeFlowIndex && speed >= 0 && speed < 4)
            if (CGUICheckBox* tab = m_timeTabs[size_t(speed)]; tab && !tab->IsChecked())
                tab->Check(true);
        // 3.8 The levels.
        UpdateLevelButtons();
        // 3.9, 3.10 Stance and aim of the selection.
        if (units) {
            const CSelection& selection = units->GetSelection();
            if (m_stanceMode) {
                m_stanceMode->UncheckAll();
                // An empty selection gives -1 and leaves all the items unchecked. Stances 2, 3 and
                // 4 belong to items 0, 1 and 2.
                const int stance = selection.GetCount() > 0 ? selection.GetCommonStanceMode() : -1;
                if (stance >= 2 && stance <= 4)
                    m_stanceMode->SetItemChecked(stance - 2, false);
            }
            if (m_aimMode) {
                m_aimMode->UncheckAll();
                const int aim = selection.GetCount() > 0 ? selection.GetCommonAimMode() : -1;
                // The items stand in reverse order to the values: aim 0 marks item 1 and aim 1
                // marks item 0. Any other value leaves both unchecked.
                if (aim == 0)
                    m_aimMode->SetItemChecked(1, false);
                else if (aim == 1)
                    m_aimMode->SetItemChecked(0, false);
            }
        }
        // 3.11 The order toggles.
        const int action = game->GetMouseActionMode();
        // The toggles follow the game's mouse mode and not the last click, so a mode changed
        // elsewhere shows up here too. In any mode other than 0, 1 and 2 none of the three is
        // checked.
        if (m_buttonMove)
            m_buttonMove->SetChecked(action == 1, false);
        if (m_buttonAttack)
            m_buttonAttack->SetChecked(action == 0, false);
        if (m_buttonUse)
            m_buttonUse->SetChecked(action == 2, false);
        // 3.12 The soldiers and the units' infos.
        UpdateSoldierPanels();
        UpdateRadialInfos();
    }
    // 4. The fade the game asks for.
    const int request = game->GetFadeRequest();
    // Request 1 fades in and 2 fades out. A fade-in does not disable the window or touch the model
    // views here; EndFade shows those when it is over.
    if (request == 1) {
        m_fadingIn = true;
        m_fadingOut = false;
        m_fadeStart = now;
        m_fadeEnd = now + FADE_MS;
    } else if (request == 2) {
        StartFadeOut(FADE_MS);
    }
    // The request is consumed on each update, so one request starts one fade and does not restart
    // it in the next frame.
    game->SetFadeRequest(0);
    // The per-frame view pass: the fade, the scene's upkeep, the screen labels.
    if (IsFading())
        StepFade();
    game->UpdateFrame();
    UpdateScreenLabels();
    // 5. Titles and cursor.
    UpdateTitles();
    UpdateCursor();
}

void CTactGameWnd::Render()
{
    CTactGameScreen::Render();
}

void CTactGameWnd::StartEdgeScroll(int direction)
{
    // The four directions must be consecutive from ED_LEFT to ED_DOWN, since the difference is the
    // index in m_edgeHeld. The same number is sent to the game as the command.
    if (direction >= ED_LEFT && direction <= ED_DOWN) {
        m_edgeHeld[size_t(direction - ED_LEFT)] = true;
        if (CTactGame* game = GetGame())
            game->ExecuteCommand(direction, 0, 0, 0, 0);
    }
}

void CTactGameWnd::StopEdgeScroll(int direction)
{
    // Counterpart of StartEdgeScroll: it clears the held mark and sends the release with the same
    // code, which ends the movement begun there.
    if (direction >= ED_LEFT && direction <= ED_DOWN) {
        m_edgeHeld[size_t(direction - ED_LEFT)] = false;
        if (CTactGame* game = GetGame())
            game->ExecuteCommandRelease(direction, 0, 0, 0, 0);
    }
}

// Scrolling needs a game, an active scene and a scene that reports itself ready; if one is lacking
// it is blocked.
bool CTactGameWnd::IsEdgeScrollBlocked()
{
    CTactGame* game = GetGame();
    return !game || !game->FindActiveScene() || !game->IsSceneReady();
}

void CTactGameWnd::UpdateLevelButtons()
{
    CTactGame* game = GetGame();
    if (!game || !m_panelLevels)
        return;
    const int level = std::clamp(game->GetVisibleLevel(), 0, 3);
    const int count = std::clamp(game->GetLevelCount(), 0, 4);
    if (level != m_levelIndex) {
        m_panelLevels->UncheckAll();
        // The buttons run from the highest level down to the lowest, so level 0 is item 3 and
        // level 3 is item 0.
        m_panelLevels->SetItemChecked(3 - level, false);
        m_levelIndex = level;
    }
    // Keeps the last buttons of the column. With two levels, buttons 2 and 3 stay visible, and
    // these stand for levels 1 and 0.
    for (int button = 0; button < 4; ++button)
        ShowIf(AsWnd(m_panelLevels->GetChild(button)), button >= 4 - count);
}

void CTactGameWnd::SetViewModeChoices(bool lineOfSight, bool enemyLineOfSight, bool infrared, bool night, bool psi)
{
    if (m_selectbox) {
        // The list is built again from nothing, with the normal view always first. Line of sight
        // is not an entry of it: it only enables or disables its own checkbox.
        m_selectbox->Clear();
        m_selectbox->AddItem("ButtonViewNormal", false);
        const std::pair<bool, const char*> choices[] = {{enemyLineOfSight, "ButtonViewEnemyLoS"},
                                                        {infrared, "ButtonViewInfra"},
                                                        {night, "ButtonViewNight"},
                                                        {psi, "ButtonViewPsi"}};
        for (const auto& [available, name] : choices)
            if (available)
                m_selectbox->AddItem(name, false);
        m_selectbox->Arrange();
    }
    if (m_checkLoS) {
        if (lineOfSight)
            m_checkLoS->Enable();
        else
            m_checkLoS->Disable();
    }
}

void CTactGameWnd::UpdateScreenLabels()
{
    CTactGame* game = GetGame();
    if (!game || !m_screenLabels)
        return;
    const std::vector<STactScreenLabel>& records = game->GetScreenLabels();
    bool changed = false;
    // Children and records are matched by position, so the two counts are made equal first.
    // Surplus labels go from the end, and each is taken out of its parent before it is deleted.
    while (m_screenLabels->GetChildCount() > int(records.size())) {
        CGUIHierarchyObject* last = m_screenLabels->GetChild(m_screenLabels->GetChildCount() - 1);
        m_screenLabels->RemoveChild(last);
        delete last;
        changed = true;
    }
    while (m_screenLabels->GetChildCount() < int(records.size())) {
        auto* label = new CGUIControl(m_screenLabels);
        label->SetName("ScreenLabel");
        label->SetDummyStyle(DS_CAPTION);
        label->SetTextColorAll(255, 255, 255);
        m_screenLabels->AddChild(label, true);
        changed = true;
    }
    for (size_t k = 0; k < records.size(); ++k) {
        const STactScreenLabel& record = records[k];
        CGUIWnd* label = AsWnd(m_screenLabels->GetChild(int(k)));
        if (!label)
            continue;
        // An invisible record keeps its label, only hidden, so the positions of the labels after
        // it do not shift.
        if (!record.visible) {
            ShowIf(label, false);
            continue;
        }
        SetText(label, Widen(record.text));
        // A negative coordinate counts from the right or lower edge: x = -200 in a window 1280
        // wide becomes 1080.
        const int x = record.x < 0 ? record.x + GetWidth() : record.x;
        const int y = record.y < 0 ? record.y + GetHeight() : record.y;
        label->SetRect(x, y, record.width, record.height);
        ShowIf(label, true);
    }
    // The tree's geometry is updated only when labels were added or removed, not for a mere change
    // of text or place.
    if (changed)
        m_screenLabels->UpdateGeometryTree();
}

void CTactGameWnd::UpdateTitles()
{
    CTactGame* game = GetGame();
    if (!game || !m_titles)
        return;
    const char16_t* title = game->GetShownTitle();
    const bool shown = title != nullptr;
    // Acts only on the change between shown and hidden. While a title stays up its size is not
    // worked out again.
    if (shown == m_titlesShown)
        return;
    m_titlesShown = shown;
    if (shown) {
        SetText(m_titles, title);
        // The scale goes back to 1 before the text is measured, because the height below has to be
        // that of the unscaled text.
        m_titles->SetScale(1.0f, 0);
        const int textHeight = m_titles->GetTextHeight();
        // The label grows upwards. With a base at 600, a base height of 20 and a text of 48 it
        // starts at 552 and is 68 high, so its lower edge stays at 620.
        m_titles->SetRect(m_titles->GetPosX(), m_titlesBaseY - textHeight, m_titles->GetWidth(),
                          textHeight + m_titlesBaseHeight);
    }
    ShowIf(m_titles, shown);
}

bool CTactGameWnd::IsMouseOverControl() const
{
    const int x = GetMouseX();
    const int y = GetMouseY();
    // The left and upper edges belong to the control, the right and lower ones do not: x = 100
    // with width 50 covers 100 to 149. Two neighbours thus do not both claim the pixel between
    // them.
    auto over = [x, y](const CGUIWnd* control) {
        return control && !control->IsHidden() && x >= control->GetAbsPosX() &&
               x < control->GetAbsPosX() + control->GetWidth() && y >= control->GetAbsPosY() &&
               y < control->GetAbsPosY() + control->GetHeight();
    };
    for (CGUIHierarchyObject* object : GetChildren()) {
        const CGUIWnd* child = AsWnd(object);
        if (!child || child->IsHidden())
            continue;
        // The full-window layers hold the scene's own markers; only what lies on them counts.
        if (child == m_clippingArea || child == m_screenLabels || child == m_secondContainer) {
            for (CGUIHierarchyObject* inner : child->GetChildren()) {
                const CGUIWnd* marker = AsWnd(inner);
                // The arrows' own layer spans the whole area and would always count as hit, so its
                // children are tested in its place.
                if (marker == m_navArrows) {
                    for (CGUIHierarchyObject* arrow : marker->GetChildren())
                        if (over(AsWnd(arrow)))
                            return true;
                } else if (over(marker)) {
                    return true;
                }
            }
            continue;
        }
        if (over(child))
            return true;
    }
    return false;
}

void CTactGameWnd::UpdateCursor()
{
    CTactGame* game = GetGame();
    GUIWndManager* manager = GetManager();
    // Kind 1 is the default pointer. It is used over a control, under a modal window and without a
    // game; the game's own kind counts only over the bare scene.
    int kind = 1;
    if (!(manager && manager->GetModalWindow()) && !IsMouseOverControl())
        kind = game ? game->GetCursorKind() : 1;
    // The picture is set only when the kind changes. Show resets the remembered kind to force this
    // once.
    if (kind == m_cursorKind)
        return;
    m_cursorKind = kind;
    if (const char* name = TacticalCursorName(kind); name && manager)
        manager->SetCursor(name);
}

void CTactGameWnd::UpdateRadialInfos()
{
    CTactGame* game = GetGame();
    CTactUnitSeam* units = game ? game->GetUnitSeam() : nullptr;
    if (!m_radialTemplate || !m_clippingArea)
        return;
    // Counts the infos handed out and is not a unit's index. Units that are skipped use none, so
    // the infos in use always stand together at the front.
    size_t used = 0;
    if (units) {
        // The hovered unit's id, or -1 for none. The tests below ask for focused >= 0 as well, so
        // a unit whose id is negative is not taken for the hovered one.
        const int focused = game->IsUnitHovered() ? game->GetHoveredUnit() : -1;
        for (int index = 0; index < units->GetUnitCount(); ++index) {
            const int id = units->GetUnitId(index);
            // The hover is used up once its unit turns up in the list, even if that unit then
            // shows no info. It has to be reported again to stay in focus.
            if (focused >= 0 && id == focused)
                game->ClearHover();
            // A unit whose body the scene hides (an enemy nobody sees) shows nothing of itself.
            if (!units->IsPlaced(index) || units->IsModelHidden(index))
                continue;
            // The stock of infos grows only when more units are shown than before. It is not
            // reduced here; infos not needed now are hidden below and used again later.
            if (used == m_radialInfos.size()) {
                auto* clone = static_cast<CRadialInfo*>(m_radialTemplate->Clone());
                clone->SetGame(game);
                // The clipping area takes the clone as a child, while m_radialInfos only keeps a
                // pointer for reuse.
                m_clippingArea->AddChild(clone, true);
                m_radialInfos.push_back(clone);
            }
            m_radialInfos[used]->SetUnit(index, focused >= 0 && id == focused);
            ++used;
        }
    }
    for (size_t k = used; k < m_radialInfos.size(); ++k)
        ShowIf(m_radialInfos[k], false);
    if (m_navArrows)
        m_navArrows->Update();
}

void CTactGameWnd::UpdateSoldierPanels()
{
    CTactGame* game = GetGame();
    CTactUnitSeam* units = game ? game->GetUnitSeam() : nullptr;
    // A first pass compares the unit ids of all the slots with those of the last update. The faces
    // are then rebuilt at most once, however many slots changed.
    bool changed = false;
    for (int slot = 0; slot < SOLDIER_SLOTS; ++slot) {
        // The slot gives the unit's index on the unit side, and the id comes from that index. Ids
        // are what is compared, since the same index may stand for another unit later.
        const int index = units ? units->GetSlotUnit(slot) : -1;
        const int id = index >= 0 ? units->GetUnitId(index) : -1;
        if (id != m_slotUnitIds[size_t(slot)])
            changed = true;
        m_slotUnitIds[size_t(slot)] = id;
    }
    if (changed)
        ShowSquadFaces();
    // Null when the unit side is of another kind. The panels are then still shown and marked as
    // selected, but the details of the unit are not filled in.
    CUnitMng* unitMng = UnitManagerOf(units);
    for (int slot = 0; slot < SOLDIER_SLOTS; ++slot) {
        CGUIWnd* panel = m_soldierPanels[size_t(slot)];
        const int index = units ? units->GetSlotUnit(slot) : -1;
        SoldierSlot& record = m_slots[size_t(slot)];
        // Forgets the activity of the soldier who left, so the next one in this slot gets a fresh
        // icon even if the kind is the same.
        if (index < 0)
            record.activityKind = ACTIVITY_NONE;
        if (index < 0 || !units->IsPlaced(index)) {
            // An empty slot, or a soldier off the map, shows no panel and no ammunition.
            ShowIf(panel, false);
            for (CGUIProgressBar* bar : {record.ammoBar, record.ammoBarLeft, record.ammoBarRight})
                SetBar(bar, 0, false);
            continue;
        }
        ShowIf(panel, true);
        if (CTactUnit* unit = unitMng ? unitMng->GetSlotUnit(slot) : nullptr) {
            // The name is written only when the slot's unit differs from the remembered one.
            // ShowSquadFaces sets that to -1 to have it written again.
            if (record.name && record.unitId != unit->GetId())
                SetText(record.name, unit->GetName());
            record.unitId = unit->GetId();
            UpdateEffectIcons(slot, *unit);
            char text[32];
            std::snprintf(text, sizeof text, "%d", unit->visibility.CountSeenLivingUnits(2));
            SetText(record.enemyButton, Widen(text));
            std::snprintf(text, sizeof text, "%.1f", double(unit->GetSecondsUntilLastEntry()));
            SetText(record.plannedPanel, Widen(text));
            UpdateHealthAndTrainings(slot, *unit);
            ShowActivity(slot, unit->GetActivityStatus());
            // Shift shows the planned inventory, alt the current one; otherwise the unit's choice.
            const int modifier = ModifierArgument();
            const int which = modifier == 1 ? 1 : modifier == 2 ? 0 : (unit->UsesPlannedState(0) ? 1 : 0);
            // Hand 2 is the right one and hand 1 the left. Both are read from the same inventory
            // state, so the pair shown belongs together.
            const CItem* right = unit->GetHandItem(2, which, false);
            const CItem* left = unit->GetHandItem(1, which, false);
            UpdateFireMode(slot, right, left);
            UpdateHands(slot, right, left);
        } else {
            record.activityKind = ACTIVITY_NONE;
        }
        if (m_squadPanel) {
            // The marks are set anew on each update from the game's selection, so the panel needs
            // no notice when the selection changes.
            if (units->IsSelected(index))
                m_squadPanel->MarkSelected(slot);
            else
                m_squadPanel->MarkUnselected(slot);
        }
    }
}

// ---- Fade ----------------------------------------------------------------------------------------

void CTactGameWnd::ChangeFade(float value)
{
    m_fadeValue = value;
    SetModelAlpha(value, true, false);
}

void CTactGameWnd::SetModelViewsShown(bool shown)
{
    auto scene = [shown](CGUIWnd* control) {
        // A control that is null or not a scene panel fails the cast and is skipped, so missing
        // portraits and weapon views need no test of their own.
        if (auto* panel = dynamic_cast<CScenePanel*>(control)) {
            if (shown)
                panel->ShowScene();
            else
                panel->HideScene();
        }
    };
    for (int slot = 0; slot < SOLDIER_SLOTS; ++slot) {
        const SoldierSlot& record = m_slots[size_t(slot)];
        scene(m_squadPanel ? m_squadPanel->GetPortrait(slot) : nullptr);
        scene(record.weaponModel);
        scene(record.leftModel);
        scene(record.rightModel);
    }
    ShowIf(Control("ControlBG"), shown);
}

void CTactGameWnd::HideModelViews()
{
    SetModelViewsShown(false);
}

void CTactGameWnd::ShowModelViews()
{
    SetModelViewsShown(true);
}

// The window takes no input from here until EndFade enables it again. The model views go at once
// and not with the fade, and they return only at the end of a fade-in.
void CTactGameWnd::StartFadeOut(uint32_t duration)
{
    const uint32_t now = GetGUITime();
    m_fadingOut = true;
    m_fadingIn = false;
    m_fadeStart = now;
    m_fadeEnd = now + duration;
    if (CTactGame* game = GetGame())
        game->PauseAndCheckObjectives();
    Disable(true);
    HideModelViews();
}

void CTactGameWnd::StepFade()
{
    const uint32_t now = GetGUITime();
    float value = 1.0f;
    bool over = false;
    // Compared as differences of the wrapping 32-bit GUI time.
    const int32_t sinceStart = int32_t(now - m_fadeStart);
    // The differences survive the wrap of the clock: a start of 0xFFFFFF00 and a time of
    // 0x00000100 give 512, where a plain comparison would put the present before the start.
    const int32_t length = int32_t(m_fadeEnd - m_fadeStart);
    // A fade without length jumps straight to its final value and ends in the same step.
    if (length <= 0) {
        value = 1.0f;
        over = sinceStart >= 0;
    } else if (sinceStart < 0) {
        value = 0.0f;
    } else if (sinceStart < length) {
        // The share of the time that has passed: a fade from 1000 to 1500 has the value 0.4 at
        // 1200. A fade-out is turned round below and gives 0.6.
        value = float(sinceStart) / float(length);
    } else {
        value = 1.0f;
        over = true;
    }
    if (m_fadingOut)
        value = 1.0f - value;
    // The final value is applied before EndFade runs, so the window ends fully shown or fully
    // faded even if the last step came late.
    ChangeFade(value);
    if (over)
        EndFade();
}

void CTactGameWnd::EndFade()
{
    Enable();
    if (m_fadingIn)
        ShowModelViews();
    // Both flags are cleared before the notice goes out, so a fade started in answer to it is not
    // wiped out here.
    m_fadingIn = false;
    m_fadingOut = false;
    CTactGame* game = GetGame();
    // The cutscene performer gets the notice if there is one, running or not; the game itself
    // hears of it only when it has no performer.
    if (CCutscenePerformer* cutscenes = game ? game->GetCutscenePerformer() : nullptr)
        cutscenes->NotifyFadeDone();
    else if (game)
        game->NotifyFadeDone();
}

// ---- The interface -------------------------------------------------------------------------------

void CTactGameWnd::HideInterface()
{
    for (const char* name : INTERFACE_PARTS)
        ShowIf(Control(name), false);
    m_interfaceHidden = true;
}

void CTactGameWnd::ShowInterface()
{
    for (const char* name : INTERFACE_PARTS)
        ShowIf(Control(name), true);
    m_interfaceHidden = false;
}

void CTactGameWnd::ToggleInterface()
{
    if (m_interfaceHidden)
        ShowInterface();
    else
        HideInterface();
}

bool CTactGameWnd::IsDebugContainerShown() const
{
    const CGUIWnd* debug = Control("ContainerDebug");
    return debug && !debug->IsHidden();
}

void CTactGameWnd::ShowDebugContainer(bool show)
{
    ShowIf(Control("ContainerDebug"), show);
}

// ---- Mission flow --------------------------------------------------------------------------------

void CTactGameWnd::Post(int code)
{
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(code, this);
}

// Callers return directly afterwards, or test IsHidden, since the window has left the mission's
// display by then.
void CTactGameWnd::HideAndPost(int code)
{
    Hide();
    Post(code);
}

std::u16string CTactGameWnd::Translated(const char* key, const char* section) const
{
    olk::CLocString text(key);
    GUIScreen* desktop = GetDesktop();
    // Without a desktop, a language pack or an entry for the key, the key itself becomes the text.
    // A dialog therefore still shows something when a translation is missing.
    if (!desktop || !desktop->GetLocalizationPack() || !text.Translate(section, *desktop->GetLocalizationPack()))
        text.SetTextFromKey();
    return std::u16string(text.GetText().c_str());
}

// The flag chooses only the section in which the caption is looked up; the body must arrive ready
// to show. The result is a set of answer bits, to be tested with ANSWER_YES.
int CTactGameWnd::Dialog(int flags, const char* caption, const std::u16string& body, bool translate)
{
    // The keys this window does not translate itself are the message dialog's own texts.
    const std::u16string title = Translated(caption, translate ? "TactGameWnd" : MESSAGE_DIALOG_TEXTS);
    return ShowMessageDialog(flags, DIALOG_KIND, title.c_str(), body.c_str(), nullptr);
}

void CTactGameWnd::OnMissionEnd()
{
    CTactGame* game = GetGame();
    if (!game)
        return;
    // The end is taken once: the game pauses, clears its flag and records the mission's statistics.
    if (!m_resultRecorded && game->TakeMissionEnd())
        m_resultRecorded = true;
    // Cleared so that the update does not come back here and ask again in each frame, above all
    // when the player stays after a victory.
    game->SetEndOfMission(false);
    if (m_timeTabs[0])
        m_timeTabs[0]->Check(true);
    game->StopCameraCommands();
    if (IsVictory()) {
        SetAbortText("ID_BUTTON_FINISH");
        m_finishTextSet = true;
        const int answer = Dialog(DIALOG_YES_NO, "ID_CAPTION_MISSION_SUCCESSFUL",
                                  Translated("ID_BODY_TEXT_MISSION_SUCCESSFUL", MESSAGE_DIALOG_TEXTS), false);
        // Yes keeps the window open, so the player can go on after the victory. The button, now
        // labelled "finish", leaves later through OnAbortMission, which does not record a result
        // that was already recorded here.
        if (answer & ANSWER_YES)
            return;
    } else if (game->GetObjectives().ForcesState() == 3) {
        Dialog(DIALOG_CONFIRM, "ID_CAPTION_MISSION_FAILED",
               Translated("ID_BODY_TEXT_MISSION_FAILED_SQUAD_DEAD", MESSAGE_DIALOG_TEXTS), false);
    } else {
        // The key serves as the text only until the mission's objective record supplies its own
        // failure text.
        std::u16string body = Widen("ID_CAPTION_MISSION_FAILED");
        if (CObjectiveRecord* record = ObjectiveRecordOf(game))
            body = record->GetFailText().GetText().c_str();
        Dialog(DIALOG_CONFIRM, "ID_CAPTION_MISSION_FAILED", body, false);
    }
    HideAndPost(APP_MISSION_END);
}

void CTactGameWnd::OnNextArea(CGUIHierarchyObject*)
{
    CTactGame* game = GetGame();
    if (!game)
        return;
    // With nobody in the exit box the player only gets a message. The game is paused for it, and
    // neither the phase nor the units change.
    if (!game->AnyPlayerUnitInExitBox()) {
        game->PauseAndCheckObjectives();
        Dialog(DIALOG_CONFIRM, "ID_CAPTION_NEXTAREA", Translated("ID_BODY_TEXT_EMPTYAREA_NEXTAREA", "TactGameWnd"),
               true);
        return;
    }
    if (!game->HasNextArea())
        return;
    // After a victory there is no question and nobody is marked as out. Otherwise the player must
    // agree first, and a refusal leaves the phase as it was, though the game has been paused for
    // the question.
    if (IsVictory()) {
        game->AbortMission();
    } else {
        if (!AskToLeave(*game, "ID_CAPTION_NEXTAREA", "ID_BODY_TEXT_NEXTAREA", "ID_TEXT_NEXT_LOST_UNITS", false))
            return;
        game->GetObjectives().MarkPlayersOut();
    }
    // The preparation comes before the phase changes, and the window is hidden only after both
    // steps.
    game->PrepareNextArea();
    game->NextMissionPhase();
    HideAndPost(APP_NEXT_AREA);
}

bool CTactGameWnd::AskToLeave(CTactGame& game, const char* captionKey, const char* bodyKey, const char* lostKey,
                              bool useDeploymentArea)
{
    game.StopCameraCommands();
    game.PauseAndCheckObjectives();
    std::u16string body = Translated(bodyKey, "TactGameWnd");
    olk::CAString lost;
    // The list is added only when it names somebody. The flag goes through to ListLostUnits: true
    // when aborting the mission, false when moving on to the next area.
    if (game.GetObjectives().ListLostUnits(lost, useDeploymentArea) > 0)
        body += Translated(lostKey, "TactGameWnd") + Widen(lost.c_str());
    return (Dialog(DIALOG_YES_NO, captionKey, body, true) & ANSWER_YES) != 0;
}

void CTactGameWnd::OnAbortMission(CGUIHierarchyObject*)
{
    CTactGame* game = GetGame();
    if (!game)
        return;
    if (IsVictory()) {
        game->AbortMission();
    } else {
        if (!AskToLeave(*game, "ID_CAPTION_MISSION_ABORT", "ID_BODY_TEXT_MISSION_ABORT", "ID_TEXT_LOST_UNITS", true))
            return;
        // Runs only after the player has agreed, and before the abort. A won mission skips this
        // step, so there units outside the area are not counted as lost here.
        game->GetObjectives().LoseUnitsOutsideArea();
        game->AbortMission();
    }
    // The result is recorded once, however the mission ended.
    if (!m_resultRecorded) {
        // Skipped if OnMissionEnd has already recorded the result, as happens when the player
        // stayed on after a victory.
        game->GetObjectives().FinishStatistics();
        m_resultRecorded = true;
    }
    HideAndPost(APP_MISSION_END);
}

void CTactGameWnd::OnObjectives(CGUIHierarchyObject*)
{
    CTactGame* game = GetGame();
    std::u16string body;
    // Without a game or an objective record the dialog still opens, with an empty body.
    if (CObjectiveRecord* record = game ? ObjectiveRecordOf(game) : nullptr)
        body = record->GetObjectiveText().GetText().c_str();
    // While the list is up the game says so: the tutorial window keeps away from it.
    if (game)
        game->SetObjectiveListShown(true);
    // The dialog returns only with the player's answer, so the flag set before it covers just the
    // time the list is on the screen.
    Dialog(DIALOG_CONFIRM, "ID_CAPTION_OBJECTIVE", body, false);
    if (game)
        game->SetObjectiveListShown(false);
}
