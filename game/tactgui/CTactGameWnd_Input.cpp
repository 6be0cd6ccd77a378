// The tactical window's input: key and mouse events matched against the key map, and the window's
// controls bound to their commands.
#include "game/tactgui/CTactGameWnd.h"

#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/shell/saves/QuickSave.h"
#include "game/tact/core/CTactCommandDispatcher.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/story/Objectives.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/lists/CGUISelectBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"
#include "platform/PlatKeys.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The sub-controls of a soldier panel that answer a click themselves.
const char* const PANEL_OWN_CONTROLS[] = {"ButtonAliens", "ButtonFireMode", "ControlWeapon", "ControlWeaponLeft",
                                          "ControlWeaponRight"};

// A command with shift and alt forms: plain is pressed with neither key held, append with shift,
// replace with alt.
struct ModifierForms
{
    int plain, append, replace;
};

// The columns do not follow the numeric order of the codes, so no form can be computed from
// another: 83 has append 87 and replace 86, while 90 has 91 and 92. In the row of 84 the replace
// form is the plain code itself.
const ModifierForms MODIFIER_FORMS[] = {{83, 87, 86},    {84, 85, 84},    {90, 91, 92},
                                        {93, 94, 95},    {96, 97, 98},    {99, 100, 101},
                                        {111, 112, 113}, {114, 115, 116}, {117, 118, 119}};

// Tests a point in the same absolute coordinates as the mouse. The right and bottom edges are
// outside: a control at x 100 with width 50 covers 100 to 149. A null control contains nothing.
// Only the control's own hidden flag counts here, so a caller that cares about hidden parents must
// walk them itself.
bool IsInside(const CGUIWnd* control, int x, int y)
{
    return control && !control->IsHidden() && x >= control->GetAbsPosX() &&
           x < control->GetAbsPosX() + control->GetWidth() && y >= control->GetAbsPosY() &&
           y < control->GetAbsPosY() + control->GetHeight();
}

}   // namespace

// Fills the table that HandleEvent searches from front to back. For the same event and control
// name the earlier entry wins, so the order of these lines matters once two entries can match the
// same event. The entries are appended, not replaced; FreeBindings empties the table.
void CTactGameWnd::BindControls()
{
    using W = CTactGameWnd;
    // The entry is made with a bare new and belongs to m_bindings from then on.
    auto bind = [this](void (W::*handler)(CGUIHierarchyObject*), int event, const char* control) {
        m_bindings.push_back(new CGUICmdBinding(this, handler, event, control));
    };
    bind(&W::OnDone, EV_CLICK, "ButtonDone");
    bind(&W::OnNextArea, EV_CLICK, "ButtonNextArea");
    bind(&W::OnSystemMenu, EV_CLICK, "ButtonSystemMenu");
    bind(&W::OnOptions, EV_CLICK, "ButtonOptions");
    bind(&W::OnEquipment, EV_CLICK, "ButtonEquipment");
    bind(&W::OnObjectives, EV_CLICK, "ButtonOjectives");
    bind(&W::OnWinTheGame, EV_CLICK, "ButtonWinTheGame");
    bind(&W::OnAbortMission, EV_CLICK, "ButtonAbortMission");
    bind(&W::OnQuickLoad, EV_CLICK, "ButtonQuickLoad");
    bind(&W::OnQuickSave, EV_CLICK, "ButtonQuickSave");
    bind(&W::OnFloorUp, EV_CLICK, "ButtonFloorUp");
    bind(&W::OnFloorDown, EV_CLICK, "ButtonFloorDown");
    bind(&W::OnFloorUp, EV_CLICK, "ButtonFloorTop");
    bind(&W::OnFloorDown, EV_CLICK, "ButtonFloorBottom");
    static const char* const PANELS[] = {"PanelSoldier1", "PanelSoldier2", "PanelSoldier3", "PanelSoldier4",
                                         "PanelSoldier5", "PanelSoldier6", "PanelSoldier7"};
    for (const char* panel : PANELS)
        bind(&W::OnSoldierClick, EV_CLICK, panel);
    for (const char* panel : PANELS)
        bind(&W::OnSoldierRightClick, EV_RIGHT_CLICK, panel);
    // The soldier panels each hold a button of this name, so one entry serves them all; the
    // handler tells the squad slot from the sender's parents.
    bind(&W::OnAliens, EV_CLICK, "ButtonAliens");
    bind(&W::OnFireMode, EV_CLICK, "ButtonFireMode");
    bind(&W::OnMove, EV_TOGGLED, "ButtonMove");
    bind(&W::OnUse, EV_TOGGLED, "ButtonUse");
    bind(&W::OnAttack, EV_TOGGLED, "ButtonAttack");
    bind(&W::OnReload, EV_CLICK, "ButtonReload");
    bind(&W::OnWatch, EV_CLICK, "ButtonWatch");
    bind(&W::OnWait, EV_CLICK, "ButtonWait");
    bind(&W::OnStandUp, EV_CLICK, "ButtonStandUp");
    bind(&W::OnKneelDown, EV_CLICK, "ButtonKneelDown");
    bind(&W::OnLieDown, EV_CLICK, "ButtonLieDown");
    bind(&W::OnStance, EV_SELECTED, "StanceMode");
    bind(&W::OnAim, EV_SELECTED, "RadiobuttonAim");
    bind(&W::OnLevels, EV_SELECTED, "PanelLevels");
    bind(&W::OnClearPlan, EV_CLICK, "ButtonClearPlan");
    bind(&W::OnClearLast, EV_CLICK, "ButtonClearLast");
    bind(&W::OnTimeFlow, EV_SELECTED, "RadiobuttonTimeFlow");
    // Ticking and unticking give the same command, so the handler need not read the state of the
    // box.
    bind(&W::OnMap, EV_UNCHECKED, "CheckboxMap");
    bind(&W::OnMap, EV_CHECKED, "CheckboxMap");
    bind(&W::OnLoSChecked, EV_CHECKED, "CheckboxLoS");
    bind(&W::OnLoSUnchecked, EV_UNCHECKED, "CheckboxLoS");
    bind(&W::OnViewMode, EV_SELECTED, "Selectbox");
    bind(&W::OnLeftPress, EV_LEFT_DOWN, "");
    bind(&W::OnResetCamera, EV_CLICK, "ButtonResetCamera");
    bind(&W::On2D, EV_TOGGLED, "Checkbox2D");
    bind(&W::OnLockCamera, EV_TOGGLED, "CheckboxLockCamera");
}

void CTactGameWnd::FreeBindings()
{
    // The entries go before the vector is cleared, since clearing a vector of raw pointers alone
    // would leak them.
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

// Only a live, enabled window answers through its table. An event that matches no entry, or
// arrives while the window is disabled, goes on to the base screen.
bool CTactGameWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    if (IsLive() && !IsDisabled())
        for (const CGUICmdBinding* binding : m_bindings)
            if (binding && binding->Matches(type, senderName)) {
                // The loop ends right after the handler, so at most one handler runs per event and
                // the table is not touched again once it has run.
                binding->Invoke(senderName, sender);
                return true;
            }
    return CTactGameScreen::HandleEvent(senderName, type, sender);
}

// ---- Commands ------------------------------------------------------------------------------------

void CTactGameWnd::Press(int code)
{
    // The mouse point is made relative to the window: a mouse at x 500 over a window at 100 gives
    // 400. Without a game the command is dropped, which lets the control handlers call this
    // unchecked.
    if (CTactGame* game = GetGame())
        game->ExecuteCommand(code, GetMouseX() - GetAbsPosX(), GetMouseY() - GetAbsPosY(), GetWidth(), GetHeight());
}

void CTactGameWnd::Release(int code)
{
    if (CTactGame* game = GetGame())
        game->ExecuteCommandRelease(code, GetMouseX() - GetAbsPosX(), GetMouseY() - GetAbsPosY(), GetWidth(),
                                    GetHeight());
}

void CTactGameWnd::SlotCommand(int code, int slot, int modifier)
{
    // The code stays the same for all slots here, with slot and modifier passed as arguments,
    // unlike the commands of Press that have one code per slot. OnKeyDown passes slot -1 to name
    // no single panel.
    if (CTactGame* game = GetGame())
        game->ExecuteUnitCommand(code, slot, modifier);
}

int CTactGameWnd::CurrentModifiers() const
{
    const GUIWndManager* manager = GetManager();
    if (!manager)
        return 0;
    // The bits add up, so alt and shift held together give 1 + 4 = 5. The keys are read at the
    // moment of the call, not taken from the event.
    return (manager->IsKeyDown(plat::VK_MENU) ? MOD_ALT : 0) | (manager->IsKeyDown(plat::VK_CONTROL) ? MOD_CTRL : 0) |
           (manager->IsKeyDown(plat::VK_SHIFT) ? MOD_SHIFT : 0);
}

int CTactGameWnd::ModifierArgument() const
{
    const int modifiers = CurrentModifiers();
    // Shift wins when both are held, and ctrl alone gives 0. PostWithModifiers keeps the same
    // precedence.
    return (modifiers & MOD_SHIFT) ? 1 : (modifiers & MOD_ALT) ? 2 : 0;
}

void CTactGameWnd::PostWithModifiers(int plain, int append, int replace)
{
    const int modifiers = CurrentModifiers();
    Press((modifiers & MOD_SHIFT) ? append : (modifiers & MOD_ALT) ? replace : plain);
}

// Looks only in the plain column: 90 with alt held presses 92, while 91 passed in finds no row and
// returns false. True means that a command was pressed, even if it was the plain one, so the
// caller must not press the code again.
bool CTactGameWnd::PostModifierVariant(int code)
{
    for (const ModifierForms& forms : MODIFIER_FORMS)
        if (forms.plain == code) {
            PostWithModifiers(forms.plain, forms.append, forms.replace);
            return true;
        }
    return false;
}

int CTactGameWnd::BindingPositionOf(const CKeyBindings* bindings, int code)
{
    // Codes and positions are different numberings joined by the command name, so a code must not
    // be used as an index into the key map. A code without a name has no position.
    const char* name = TactCommandName(code);
    if (!name || !bindings)
        return -1;
    // The key map keeps named commands only, at positions of its own.
    for (int position = 0; position < bindings->GetCount(); ++position)
        if (bindings->GetBinding(position).name == name)
            return position;
    return -1;
}

// One key event can fire several commands, because the whole list is walked in its order and each
// code bound to the key is handled. Without a key map all input is ignored.
void CTactGameWnd::OnInput(int key, int modifiers, bool pressed)
{
    if (!m_keyBindings)
        return;
    for (int code : ListenedCommands()) {
        const int position = BindingPositionOf(code);
        if (position < 0)
            continue;   // no binding: matches nothing
        if (!pressed) {
            // Releases compare the key alone. If shift is let go before the key, a match on
            // modifiers would miss and the command would stay held.
            if (m_keyBindings->MatchKeyCode(position, key))
                Release(code);
            continue;
        }
        const bool exact = m_keyBindings->MatchKey(position, key, modifiers);
        // Quick load and quick save are carried out by the window instead of the game, and they
        // end the walk, so no further command bound to the same key fires after them.
        if (exact && (code == 0 || code == 1)) {
            if (code == 0)
                QuickLoad();
            else
                QuickSave();
            return;
        }
        // Matching against modifiers 0 lets a binding without modifiers fire while shift or alt is
        // held, the held key choosing the form. With code 90 bound to a plain key, shift and that
        // key press 91. The continue keeps the exact match below from pressing the code a second
        // time.
        if (m_keyBindings->MatchKey(position, key, 0) && PostModifierVariant(code))
            continue;
        // Codes without modifier forms need the exact modifiers of their binding.
        if (exact)
            Press(code);
    }
}

// The leading :: is needed: inside the class the plain name means this method, which would hide
// the free function. When the window manager is not the game application, nothing is saved.
void CTactGameWnd::QuickSave()
{
    // The quick save of a mission holds its tactical part, so that a quick load comes back into it.
    if (auto* app = dynamic_cast<CGameApp*>(GetManager()))
        ::QuickSave(this, app->GetSaveManager(), 1);
}

void CTactGameWnd::QuickLoad()
{
    // The window hides and asks for the quick load from a mission (98 strategic, 99 tactical): the
    // running mission ends before the save is read.
    if (auto* app = dynamic_cast<CGameApp*>(GetManager()))
        ::QuickLoad(this, app->GetSaveManager());
}

// ---- Keys and mouse ------------------------------------------------------------------------------

int CTactGameWnd::OnKeyDown(int key, int repeat, int flags)
{
    (void)flags;
    // Only the low 16 bits hold the key code that the key map compares; OnKeyUp masks in the same
    // way.
    const int code = key & 0xFFFF;
    // Sent before the tests below, so it also goes out for Escape and for the repeats of a held
    // key.
    SlotCommand(102, -1, ModifierArgument());
    // Escape never reaches the key map, so it cannot be bound to a command. The window is disabled
    // before the menu is asked for, which stops HandleEvent from running its handlers meanwhile.
    if (code == KEY_ESCAPE) {
        Disable(true);
        Post(APP_SYSTEM_MENU);
        return 0;
    }
    // A key held down repeats; its commands were given once.
    if (repeat <= 1)
        OnInput(code, CurrentModifiers(), true);
    return 1;
}

int CTactGameWnd::OnKeyUp(int key)
{
    OnInput(key & 0xFFFF, CurrentModifiers(), false);
    return 1;
}

// Zooms the current camera of the active scene directly, without a tactical command or the key
// map. A missing game, scene, view or camera leaves the wheel without effect.
int CTactGameWnd::OnWheel(int steps)
{
    CTactGame* game = GetGame();
    CTactScene* scene = game ? game->FindActiveScene() : nullptr;
    UScene* view = scene ? scene->GetScene() : nullptr;
    if (SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr)
        camera->ZoomDistance(float(steps));
    return 0;
}

CGUIWnd* CTactGameWnd::SoldierPanelAt(int x, int y) const
{
    static const char* const PANELS[] = {"PanelSoldier1", "PanelSoldier2", "PanelSoldier3", "PanelSoldier4",
                                         "PanelSoldier5", "PanelSoldier6", "PanelSoldier7"};
    // With the interface hidden no panel can be hit, so presses there reach only the key map.
    if (m_interfaceHidden)
        return nullptr;
    for (const char* name : PANELS) {
        CGUIWnd* panel = Control(name);
        // A panel counts only if it and its parents up to this window are shown, because IsInside
        // does not notice a hidden container around it.
        bool shown = IsInside(panel, x, y);
        for (CGUIWnd* w = panel; shown && w && w != this; w = AsWnd(w->GetParent()))
            shown = !w->IsHidden();
        if (shown)
            return panel;
    }
    return nullptr;
}

void CTactGameWnd::OnLeftDownHook(int, int)
{
    // Remembered on the press and compared on the release. A press on the bare scene stores null,
    // so a release over a panel after it is no click.
    m_pressedPanel[0] = SoldierPanelAt(GetMouseX(), GetMouseY());
    OnInput(VK_LEFT_BUTTON, CurrentModifiers(), true);
}

void CTactGameWnd::OnLeftUpHook(int, int)
{
    // The remembered panel is cleared before the handler runs, so one press can give one click at
    // most.
    CGUIWnd* pressed = std::exchange(m_pressedPanel[0], nullptr);
    if (pressed && pressed == SoldierPanelAt(GetMouseX(), GetMouseY()))
        OnSoldierClick(pressed);
    // Sent even when the release was a panel's click, since the press went to the key map too and
    // its commands must be let go.
    OnInput(VK_LEFT_BUTTON, CurrentModifiers(), false);
}

void CTactGameWnd::OnRightDownHook(int, int)
{
    // The right button has its own entry, so overlapping presses of both buttons do not disturb
    // each other.
    m_pressedPanel[1] = SoldierPanelAt(GetMouseX(), GetMouseY());
    OnInput(VK_RIGHT_BUTTON, CurrentModifiers(), true);
}

void CTactGameWnd::OnRightUpHook(int, int)
{
    CGUIWnd* pressed = std::exchange(m_pressedPanel[1], nullptr);
    if (pressed && pressed == SoldierPanelAt(GetMouseX(), GetMouseY()))
        OnSoldierRightClick(pressed);
    OnInput(VK_RIGHT_BUTTON, CurrentModifiers(), false);
}
void CTactGameWnd::OnMiddleDownHook(int, int) { OnInput(VK_MIDDLE_BUTTON, CurrentModifiers(), true); }
void CTactGameWnd::OnMiddleUpHook(int, int) { OnInput(VK_MIDDLE_BUTTON, CurrentModifiers(), false); }

// Leaves the point unchanged when there is no clipping area. Both ends are allowed: with left 10
// and width 100, x ends up in 10 to 110.
void CTactGameWnd::ClampToClippingArea(int& x, int& y) const
{
    if (!m_clippingArea)
        return;
    const int left = m_clippingArea->GetAbsPosX() - GetPosX();
    const int top = m_clippingArea->GetAbsPosY() - GetPosY();
    // The max keeps the upper bound from falling below the lower one for a negative width;
    // std::clamp is undefined in that case.
    x = std::clamp(x, left, std::max(left, left + m_clippingArea->GetWidth()));
    y = std::clamp(y, top, std::max(top, top + m_clippingArea->GetHeight()));
}

void CTactGameWnd::OnMouseDelta(int dx, int dy)
{
    CTactGameScreen::OnMouseDelta(dx, dy);
    // A call without movement does not count, so a pointer at rest does not enable border
    // scrolling.
    if (dx != 0 || dy != 0)
        m_pointerMoved = true;
    CTactGame* game = GetGame();
    if (!game)
        return;
    int x = GetMouseX() - GetAbsPosX();
    int y = GetMouseY() - GetAbsPosY();
    // A drag takes precedence over a plain press. Its point is held inside the clipping area, so
    // dragging beyond the edge keeps reporting the edge, while the plain press below passes the
    // point as it is.
    if (game->GetDispatcher().dragPressed) {
        ClampToClippingArea(x, y);
        game->ExecutePointerCommand(89, x, y, GetWidth(), GetHeight());
    } else if (game->GetDispatcher().mousePressed) {
        game->ExecutePointerCommand(142, x, y, GetWidth(), GetHeight());
    }
}

// ---- Control handlers ----------------------------------------------------------------------------

void CTactGameWnd::OnDone(CGUIHierarchyObject*)
{
    if (CTactGame* game = GetGame())
        game->GetObjectives().CheckMissionEnd(true);
}

void CTactGameWnd::OnSystemMenu(CGUIHierarchyObject*)
{
    Disable(true);
    Post(APP_SYSTEM_MENU);
}

void CTactGameWnd::OnOptions(CGUIHierarchyObject*) { HideAndPost(APP_OPTIONS); }
// Goes through the game as a tactical command, unlike the buttons beside it that post an
// application command directly.
void CTactGameWnd::OnEquipment(CGUIHierarchyObject*) { Press(81); }
void CTactGameWnd::OnWinTheGame(CGUIHierarchyObject*) { HideAndPost(APP_WIN_GAME); }
void CTactGameWnd::OnQuickLoad(CGUIHierarchyObject*) { QuickLoad(); }
void CTactGameWnd::OnQuickSave(CGUIHierarchyObject*) { QuickSave(); }
void CTactGameWnd::OnFloorUp(CGUIHierarchyObject*) { Press(34); }
void CTactGameWnd::OnFloorDown(CGUIHierarchyObject*) { Press(33); }

int CTactGameWnd::SoldierSlotOf(CGUIHierarchyObject* sender) const
{
    // Climbs from the sender towards the window, so a button nested at any depth in a panel yields
    // its slot. A null sender, or one outside the panels, gives -1.
    for (CGUIHierarchyObject* object = sender; object && object != this; object = object->GetParent())
        for (int slot = 0; slot < SOLDIER_SLOTS; ++slot)
            if (m_soldierPanels[size_t(slot)] && object == m_soldierPanels[size_t(slot)])
                return slot;
    return -1;
}

// Reached from the binding table and from OnLeftUpHook. The sender must be the panel itself, as
// its buttons are searched for among its children.
void CTactGameWnd::OnSoldierClick(CGUIHierarchyObject* sender)
{
    const int slot = SoldierSlotOf(sender);
    CGUIWnd* panel = AsWnd(sender);
    if (slot < 0 || !panel)
        return;
    // The panel's own buttons answer their clicks themselves.
    for (const char* name : PANEL_OWN_CONTROLS)
        if (IsInside(AsWnd(panel->FindChild(name)), GetMouseX(), GetMouseY()))
            return;
    // One code per slot, in slot order: 46 to 52 plain and 53 to 59 with shift. Slot 2 gives 48 or
    // 55.
    Press(((CurrentModifiers() & MOD_SHIFT) ? 53 : 46) + slot);
}

void CTactGameWnd::OnSoldierRightClick(CGUIHierarchyObject* sender)
{
    const int slot = SoldierSlotOf(sender);
    if (slot >= 0)
        SlotCommand(82, slot, ModifierArgument());
}

void CTactGameWnd::OnAliens(CGUIHierarchyObject* sender)
{
    const int slot = SoldierSlotOf(sender);
    // Slot -1 would otherwise press 66 or 73, and 73 is the plain code of slot 6.
    if (slot < 0 || slot >= SOLDIER_SLOTS) {
        olk::CAssertReturnScope scope;
        OLK_REPORT("%i: invalid squad slot index\n", slot);
        return;
    }
    // Slots 0 to 6 give 67 to 73, or 74 to 80 with shift.
    Press(((CurrentModifiers() & MOD_SHIFT) ? 74 : 67) + slot);
}

void CTactGameWnd::OnFireMode(CGUIHierarchyObject* sender)
{
    const int slot = SoldierSlotOf(sender);
    if (slot >= 0)
        SlotCommand(104, slot, ModifierArgument());
}

void CTactGameWnd::OnMove(CGUIHierarchyObject* sender)
{
    const CGUICheckBox* button = CGUICheckBox::AsCheckBox(sender);
    // Unticking presses 110, as the attack box does too. A sender that is not a check box counts
    // as unticked.
    Press(button && button->IsChecked() ? 108 : 110);
}

void CTactGameWnd::OnUse(CGUIHierarchyObject*)
{
    // The box is unticked at once, so it works as a push button and does not stay down like the
    // move and attack boxes.
    if (m_buttonUse)
        m_buttonUse->SetChecked(false, false);
    PostWithModifiers(96, 97, 98);
}

void CTactGameWnd::OnAttack(CGUIHierarchyObject* sender)
{
    const CGUICheckBox* button = CGUICheckBox::AsCheckBox(sender);
    Press(button && button->IsChecked() ? 107 : 110);
}

// The codes of these orders repeat rows of MODIFIER_FORMS, which serves the keyboard. Change both
// together, or button and key will differ.
void CTactGameWnd::OnReload(CGUIHierarchyObject*) { PostWithModifiers(99, 100, 101); }
void CTactGameWnd::OnWatch(CGUIHierarchyObject*) { PostWithModifiers(90, 91, 92); }
void CTactGameWnd::OnWait(CGUIHierarchyObject*) { PostWithModifiers(93, 94, 95); }
void CTactGameWnd::OnStandUp(CGUIHierarchyObject*) { PostWithModifiers(111, 112, 113); }
void CTactGameWnd::OnKneelDown(CGUIHierarchyObject*) { PostWithModifiers(114, 115, 116); }
void CTactGameWnd::OnLieDown(CGUIHierarchyObject*) { PostWithModifiers(117, 118, 119); }

void CTactGameWnd::OnStance(CGUIHierarchyObject* sender)
{
    const auto* group = dynamic_cast<CGUIRadioButton*>(sender);
    // Uses the handlers of the single stance buttons, so shift and alt work here as well. A sender
    // of another type gives -1 and does nothing.
    switch (group ? group->GetSelectedIndex() : -1) {
    case 0: OnStandUp(sender); break;
    case 1: OnKneelDown(sender); break;
    case 2: OnLieDown(sender); break;
    default: break;
    }
}

void CTactGameWnd::OnAim(CGUIHierarchyObject* sender)
{
    const auto* group = dynamic_cast<CGUIRadioButton*>(sender);
    switch (group ? group->GetSelectedIndex() : -1) {
    case 0: Press(120); break;
    case 1: Press(121); break;
    default: break;
    }
}

void CTactGameWnd::OnLevels(CGUIHierarchyObject* sender)
{
    const auto* group = dynamic_cast<CGUIRadioButton*>(sender);
    const int item = group ? group->GetSelectedIndex() : -1;
    // The items run opposite to the codes: item 0 presses 38 and item 3 presses 35. The range
    // check keeps an empty selection (-1) from pressing 39.
    if (item >= 0 && item <= 3)
        Press(38 - item);
}

void CTactGameWnd::OnClearPlan(CGUIHierarchyObject*) { Press(105); }
void CTactGameWnd::OnClearLast(CGUIHierarchyObject*) { Press(106); }

// Ignores the sender and takes the first ticked tab of the four; with none ticked nothing changes.
void CTactGameWnd::OnTimeFlow(CGUIHierarchyObject*)
{
    CTactGame* game = GetGame();
    for (int tab = 0; tab < 4; ++tab) {
        const CGUICheckBox* box = m_timeTabs[size_t(tab)];
        if (!box || !box->IsChecked())
            continue;
        // A command is pressed only if the game does not already run at the tab's speed, so a tab
        // that merely matches the game sends nothing. Tab 0 presses 31 and tabs 1 to 3 press 122
        // to 124.
        const int speed = game ? game->GetGameSpeed() : -1;
        if (tab == 0 && speed != 0)
            Press(31);
        else if (tab > 0 && speed != tab)
            Press(121 + tab);
        // Recorded even when no command was needed or no game is bound.
        m_timeFlowIndex = tab;
        return;
    }
}

void CTactGameWnd::OnMap(CGUIHierarchyObject*) { Press(127); }
void CTactGameWnd::OnLoSChecked(CGUIHierarchyObject*) { Press(134); }
void CTactGameWnd::OnLoSUnchecked(CGUIHierarchyObject*) { Press(133); }

void CTactGameWnd::OnViewMode(CGUIHierarchyObject*)
{
    const CGUIControl* item = m_selectbox ? m_selectbox->GetSelectedItem() : nullptr;
    if (!item)
        return;
    // The view is chosen by the name of the selected item, not its position, so items may be
    // reordered; an unlisted name presses nothing. The normal view shares code 133 with unticking
    // the line-of-sight box.
    static const std::pair<const char*, int> CODES[] = {{"ButtonViewNormal", 133},
                                                       {"ButtonViewEnemyLoS", 135},
                                                       {"ButtonViewInfra", 136},
                                                       {"ButtonViewNight", 138},
                                                       {"ButtonViewPsi", 137}};
    for (const auto& [name, code] : CODES)
        if (item->GetName() == name) {
            Press(code);
            return;
        }
}

void CTactGameWnd::OnResetCamera(CGUIHierarchyObject*) { Press(128); }

void CTactGameWnd::On2D(CGUIHierarchyObject* sender)
{
    const CGUICheckBox* box = CGUICheckBox::AsCheckBox(sender);
    // Ticked and unticked have separate codes, so the command states the wanted mode rather than
    // flipping the current one.
    Press(box && box->IsChecked() ? 129 : 130);
}

void CTactGameWnd::OnLockCamera(CGUIHierarchyObject* sender)
{
    const CGUICheckBox* box = CGUICheckBox::AsCheckBox(sender);
    Press(box && box->IsChecked() ? 131 : 132);
}
