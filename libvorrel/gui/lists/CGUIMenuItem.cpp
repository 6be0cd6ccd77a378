/*
 * Implements one entry of a menu: its check state, keyboard shortcut, mouse reaction, drawing and
 * text definition. Mouse and shortcut input ends in a toggle or a click event sent to the parent,
 * and a left release in a pop-up or sub-menu can also send the command event the menu consumes.
 * Opening and closing of sub-menus is left to the owning menu, which the item finds through its
 * parent. State changes go through RefreshState, which gives the caption and the shortcut label
 * the same colour state. When a definition is read, the menu's defaults have to be in place before
 * the item's own block, so that the block can override them.
 */
#include "libvorrel/gui/lists/CGUIMenuItem.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "libvorrel/gui/windows/GUIHotkeys.h"
#include "olk/LogFacility.h"

#include <cstring>

namespace {

// Ids of the item's own properties. ReadProperty and WriteProperties share them through ItemTable,
// so a new property needs an id here, a row in the table and a line in both methods.
enum ItemKeyword
{
    IK_CHECKED = 1, IK_CANCHECK, IK_CANPRESS, IK_FLAT, IK_SEPARATOR, IK_OPTION, IK_GROUP, IK_SHORTCUT,
    IK_SHOWSHORTCUT, IK_ATTRIBS,
};

KeywordTable& ItemTable()
{
    // Built on first use and kept for the whole run. The ids mean something only while this table
    // is the one set on the loader or stream, which is why each user sets it just before reading
    // or writing keywords.
    static KeywordTable table = {
        {IK_CHECKED, "CHECKED"}, {IK_CANCHECK, "CANCHECK"}, {IK_CANPRESS, "CANPRESS"}, {IK_FLAT, "FLAT"},
        {IK_SEPARATOR, "SEPARATOR"}, {IK_OPTION, "OPTION"}, {IK_GROUP, "GROUP"}, {IK_SHORTCUT, "SHORTCUT"},
        {IK_SHOWSHORTCUT, "SHOWSHORTCUT"}, {IK_ATTRIBS, "ATTRIBS"}};
    return table;
}

KeywordTable& ItemHeaderTable()
{
    static KeywordTable table = {{1, "MENUITEM"}};
    return table;
}

// The one keyword an item's CONTROLS section adds to a window's.
KeywordTable& ItemChildTable()
{
    static KeywordTable table = {{1, "SUBMENU"}};
    return table;
}

// RefreshLook searches the direct children for this name before it creates a label, so an existing
// label is adopted and not doubled.
const char* const SHORTCUT_LABEL_NAME = "Shortcut";

}

CGUIMenuItem::CGUIMenuItem(CGUIWnd* parent) : CGUIButton(parent)
{
    float rgb[3];
    GUISystemColourFloats(SC_MENU, rgb);
    SetClearColor(rgb[0], rgb[1], rgb[2]);
}

// Takes over the settings but not the hotkey id. The destructor removes the hotkey whose id it
// holds, so a shared id would let one item remove the registration of the other.
CGUIMenuItem::CGUIMenuItem(const CGUIMenuItem& source)
    : CGUIButton(source),
      m_checked(source.m_checked),
      m_canCheck(source.m_canCheck),
      m_canPress(source.m_canPress),
      m_itemFlat(source.m_itemFlat),
      m_separator(source.m_separator),
      m_showShortcut(source.m_showShortcut),
      m_overState(source.m_overState),
      m_pressState(source.m_pressState),
      m_group(source.m_group),
      m_option(source.m_option),
      m_attribs(source.m_attribs)
{
}

CGUIMenuItem::~CGUIMenuItem()
{
    // A negative id means no hotkey is registered. The callback works on an item pointer, so a
    // registration must not outlast its item.
    if (m_hotkeyId >= 0)
        RemoveHotkey(m_hotkeyId);
}

const char* CGUIMenuItem::GetClassName() const
{
    return "CGUIMenuItem";
}

bool CGUIMenuItem::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIMenuItem") == 0;
}

bool CGUIMenuItem::IsDerivedFrom(const char* name) const
{
    // Tests the direct base by name and leaves the rest of the chain to it. The item's own class
    // name is not tested here; IsClass answers for that.
    return (name && std::strcmp(name, "CGUIButton") == 0) || CGUIButton::IsDerivedFrom(name);
}

// Overwrites all eight settings, so it belongs before the item's block is read; called later it
// would discard what the block set. Group, option, shortcut and attributes have no default and
// stay as they are.
void CGUIMenuItem::ApplyDefaults(const GUIMenuItemDefaults& defaults)
{
    m_checked = defaults.checked;
    m_canCheck = defaults.canCheck;
    m_canPress = defaults.canPress;
    m_itemFlat = defaults.flat;
    m_separator = defaults.separator;
    m_showShortcut = defaults.showShortcut;
    m_overState = defaults.overState;
    m_pressState = defaults.pressState;
}

bool CGUIMenuItem::HasCaption() const
{
    // Counts as captioned when either the localised string itself or the text it yields is not
    // empty. DrawDummy uses this to decide whether a separator line needs a gap.
    const olk::CLocString& caption = GetCaption();
    return !caption.IsEmpty() || !caption.GetText().IsEmpty();
}

// Gives null unless the parent is exactly a CGUIMenu. An item placed elsewhere is therefore
// neither in a main menu nor in a pop-up or sub-menu, and callers have to allow for both answers
// being false.
CGUIMenu* CGUIMenuItem::GetMenu() const
{
    CGUIHierarchyObject* parent = GetParent();
    if (!parent || parent == this || !parent->IsClass("CGUIMenu"))
        return nullptr;
    return static_cast<CGUIMenu*>(parent);
}

CGUIMenu* CGUIMenuItem::GetSubmenu()
{
    // The remembered index is only a hint: the child found there must still be a menu, otherwise
    // the loop searches again and stores the new position. This keeps the lookup correct when
    // children are added or removed.
    CGUIHierarchyObject* cached = GetChild(m_submenuIndex);
    if (cached && cached->IsClass("CGUIMenu"))
        return static_cast<CGUIMenu*>(cached);
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUIHierarchyObject* child = GetChild(i);
        if (child && child->IsClass("CGUIMenu")) {
            m_submenuIndex = i;
            return static_cast<CGUIMenu*>(child);
        }
    }
    return nullptr;
}

bool CGUIMenuItem::IsInMainMenu() const
{
    const CGUIMenu* menu = GetMenu();
    return menu && menu->GetKind() == CGUIMenu::MK_MAIN;
}

bool CGUIMenuItem::IsInPopupOrSubmenu() const
{
    const CGUIMenu* menu = GetMenu();
    return menu && (menu->GetKind() == CGUIMenu::MK_POPUP || menu->GetKind() == CGUIMenu::MK_SUBMENU);
}

// ---- Checking and shortcuts ----------------------------------------------------------------------

void CGUIMenuItem::SendClick()
{
    // The event goes to the parent only and carries this item's name and pointer. Without a
    // parent, or with the item as its own parent, nothing is sent.
    if (CGUIHierarchyObject* parent = GetParent(); parent && parent != this)
        if (CGUICmdTarget* target = FromObject(parent))
            target->HandleEvent(GetNameText(), EVENT_CLICK, this);
}

void CGUIMenuItem::SetChecked(bool checked, bool notify)
{
    // Setting the value it already has does nothing, so no click is sent even with notify. Check
    // and Uncheck do not make this test and notify each time they are asked to.
    if (checked == m_checked)
        return;
    checked ? Check(notify) : Uncheck(notify);
}

void CGUIMenuItem::Check(bool notify)
{
    m_checked = true;
    RefreshState();
    if (notify)
        SendClick();
}

void CGUIMenuItem::Uncheck(bool notify)
{
    m_checked = false;
    RefreshState();
    if (notify)
        SendClick();
}

void CGUIMenuItem::Toggle(bool notify)
{
    // A negative group means an independent check mark that simply flips. Zero and above make the
    // item one of a radio group formed by siblings with the same number.
    if (m_group < 0) {
        m_checked ? Uncheck(notify) : Check(notify);
        return;
    }
    if (m_checked)
        return;   // a radio group keeps one item checked
    if (CGUIHierarchyObject* parent = GetParent(); parent && parent != this) {
        // The others are cleared before this item is checked. With notify, moving the mark from A
        // to B sends A's click first and B's second, and during A's click neither of the two is
        // checked.
        for (int i = 0; i < parent->GetChildCount(); ++i) {
            CGUIHierarchyObject* child = parent->GetChild(i);
            if (child == this || !child || !child->IsClass("CGUIMenuItem"))
                continue;
            auto* other = static_cast<CGUIMenuItem*>(child);
            if (other->m_group == m_group && other->m_checked)
                other->Uncheck(notify);
        }
    }
    Check(notify);
}

void CGUIMenuItem::RegisterShortcut()
{
    // A second registration of the same keys would make both fire neither: drop the older one.
    if (m_hotkeyId >= 0) {
        RemoveHotkey(m_hotkeyId);
        m_hotkeyId = -1;
    }
    // An empty shortcut, or one that cannot be parsed, leaves the item without a hotkey. The old
    // registration is already gone by then, so calling this again after a text change also works
    // as removal.
    if (m_shortcut.IsEmpty())
        return;
    int key = -1;
    int modifiers = 0;
    if (!ParseHotkeyText(m_shortcut.c_str(), key, modifiers))
        return;
    m_hotkeyId = AddHotkeyCode(key, modifiers, &OnShortcut, false);
}

void CGUIMenuItem::OnShortcut(CGUICmdTarget* target)
{
    // The cast holds because RegisterShortcut hands this callback out for menu items only.
    auto* item = static_cast<CGUIMenuItem*>(target);
    // Starts at the item itself and stops before the root: one disabled object on the way, such as
    // the menu or its window, silences the shortcut.
    for (CGUIHierarchyObject* walk = item; walk && !walk->IsRoot(); walk = walk->GetParent()) {
        const CGUICmdTarget* object = FromObject(walk);
        if (object && object->IsDisabled())
            return;
    }
    // A checkable item sends its click from within Toggle, so SendClick is only for the others.
    // For a radio item that is already checked the shortcut does nothing. No command event is sent
    // on this path.
    if (item->m_canCheck)
        item->Toggle(true);
    else
        item->SendClick();
}

// ---- Look and state ------------------------------------------------------------------------------

void CGUIMenuItem::RefreshLook()
{
    CGUIControl::RefreshLook();
    if (m_checked)
        RefreshState();
    // Separators cannot be chosen. This runs before the label is handled, so the comparison of the
    // disabled states below also brings a separator's label into line.
    if (m_separator)
        Disable();
    if (!m_shortcutLabel) {
        if (CGUIControl* found = CGUIControl::AsControl(FindDirectChild(SHORTCUT_LABEL_NAME))) {
            m_shortcutLabel = found;
        } else if (!m_shortcut.IsEmpty()) {
            // The label is created whenever there is a shortcut text, even if it will not be
            // shown, because Disable and Enable manage the hotkey only when a label exists.
            auto* label = new CGUIControl(this);
            label->MakeLabel();
            label->SetName(SHORTCUT_LABEL_NAME);
            label->SetPos(0, 0);
            m_shortcutLabel = label;
            AddChild(label, true);
        }
    }
    if (m_shortcutLabel) {
        const bool shown = m_showShortcut && !m_shortcut.IsEmpty();
        if (shown)
            m_shortcutLabel->Show();
        else
            m_shortcutLabel->Hide();
        // Calls the label only when its state differs from the item's, so repeated refreshes do
        // not disable or enable it again.
        if (IsDisabled() != m_shortcutLabel->IsDisabled())
            IsDisabled() ? m_shortcutLabel->Disable() : m_shortcutLabel->Enable();
        m_shortcutLabel->SetCaption(olk::CLocString(m_shortcut), true);
    }
    // Items of a main menu always get these two looks, whatever the defaults or the definition
    // gave: sunken when pressed, raised under the mouse.
    if (IsInMainMenu()) {
        m_pressState = MIS_PRESS;
        m_overState = MIS_RAISE;
    }
}

void CGUIMenuItem::Disable(bool showChildren)
{
    // Asks for the old state, so the base call has to come last. The hotkey is given up only on
    // the change from enabled to disabled, and its id is reset so that the destructor does not
    // remove it a second time.
    if (!IsDisabled() && m_shortcutLabel) {
        m_shortcutLabel->Disable();
        if (m_hotkeyId >= 0) {
            RemoveHotkey(m_hotkeyId);
            m_hotkeyId = -1;
        }
    }
    CGUIDrawable::Disable(showChildren);
}

void CGUIMenuItem::Enable()
{
    // Mirror of Disable: only a real change from disabled to enabled registers the hotkey again,
    // and the test must precede the base call that changes the state.
    if (IsDisabled() && m_shortcutLabel) {
        m_shortcutLabel->Enable();
        RegisterShortcut();
    }
    CGUIDrawable::Enable();
}

int CGUIMenuItem::Deactivate(bool /*notify*/)
{
    // A press still in progress is ended first, so the item does not stay drawn as pressed. The
    // caller's notify value is ignored; the base always receives true.
    if (m_pressed)
        Release();
    SetSelectedState(false);
    return CGUICmdTarget::Deactivate(true);
}

void CGUIMenuItem::RefreshState()
{
    const bool active = IsActive();
    const bool look = IsCheckedLook();
    // Priority runs from disabled over pressed and checked to mouse-over, and the first match
    // wins. A checked, enabled, unpressed item under the mouse that is not active gets
    // TS_CHECKED_FOCUSED; disable it and it becomes TS_CHECKED_DISABLED, mouse or not.
    int state;
    if (IsDisabled())
        state = m_checked ? TS_CHECKED_DISABLED : TS_DISABLED;
    else if (m_pressed)
        state = m_checked ? TS_CHECKED_PRESSED : TS_PRESSED;
    else if (m_checked)
        state = m_mouseOver ? (active ? TS_CHECKED_FOCUSED_ACTIVE : TS_CHECKED_FOCUSED)
                            : (active ? TS_CHECKED_ACTIVE : TS_CHECKED);
    else if (m_mouseOver)
        state = active ? (look ? TS_CHECKED_FOCUSED_ACTIVE : TS_FOCUSED_ACTIVE)
                       : (look ? TS_CHECKED_FOCUSED : TS_FOCUSED);
    else
        state = active ? (look ? TS_CHECKED_ACTIVE : TS_ACTIVE) : (look ? TS_CHECKED : TS_DEFAULT);
    SetTextColorState(state);
    if (m_shortcutLabel)
        m_shortcutLabel->SetTextColorState(state);
}

// ---- Mouse ---------------------------------------------------------------------------------------

void CGUIMenuItem::OnMouseOverChanged(int event)
{
    // The base goes first; m_mouseOver is read afterwards to tell entering from leaving.
    CGUIButton::OnMouseOverChanged(event);
    CGUIMenu* menu = GetMenu();
    if (!menu)
        return;
    const bool entered = m_mouseOver;
    CGUIMenu* submenu = GetSubmenu();
    if (IsInPopupOrSubmenu()) {
        // With a button held, the press follows the mouse: the item entered becomes pressed and
        // the one left is released, so the user can drag along the menu and let go on the wanted
        // entry.
        if (IsLeftButtonDown() || IsRightButtonDown()) {
            if (entered && !m_pressed)
                Press();
            else if (!entered && m_pressed)
                Release();
        } else if (entered) {
            // Opens this item's sub-menu after the delay and closes its siblings' menus. For an
            // item without one the argument is null, so all of them close.
            menu->SwitchSubmenus(submenu, true);
            SetSelectedState(false);
        } else if (submenu) {
            // If the mouse is still over the menu it has moved to another entry, and the sub-menu
            // may close. Otherwise, in a sub-menu, the mouse may have moved into the child menu,
            // so nothing is closed here.
            if (menu->IsMouseOver() || menu->GetKind() == CGUIMenu::MK_POPUP)
                submenu->CloseLater();
            else if (!submenu->IsHidden())
                SetSelectedState(true);   // stays highlighted while its sub-menu is open
        }
    } else if (entered && menu->GetOpenSubmenus() > 0) {
        // In a main menu, moving the mouse switches menus only once one is open, and then without
        // delay. Before that, a press is needed to open the first one.
        menu->SwitchSubmenus(submenu, false);
        Press();
    }
}

bool CGUIMenuItem::OnLeftDown(int /*x*/, int /*y*/)
{
    if (IsInPopupOrSubmenu()) {
        Press();
        return true;
    }
    CGUIMenu* submenu = GetSubmenu();
    CGUIMenu* menu = GetMenu();
    // The press is consumed even when there is nothing to open. Past this line both pointers are
    // valid: IsInMainMenu is true only when GetMenu finds a menu.
    if (!IsInMainMenu() || !submenu)
        return true;
    // A press on the bar works as a switch: any open sub-menu, not just this item's, makes it
    // close everything and deactivate the bar; with none open it opens this one.
    if (menu->GetOpenSubmenus() > 0) {
        menu->CloseAllSubmenus();
        Release();
        menu->Deactivate(true);
    } else {
        submenu->OpenNow();
        Press();
    }
    return true;
}

bool CGUIMenuItem::OnRightDown(int x, int y)
{
    return OnLeftDown(x, y);
}

bool CGUIMenuItem::OnLeftUp(int /*x*/, int /*y*/)
{
    // In a main menu the mark changes silently, since notify is false there. In the other menus
    // Toggle sends the click itself.
    if (m_canCheck)
        Toggle(!IsInMainMenu());
    if (IsInMainMenu())
        return true;
    Release();
    // Checkable items have already reported through Toggle, so this avoids a second click event.
    if (!m_canCheck)
        SendClick();
    // An entry that only leads to a sub-menu sends its click but no command, so the menus are not
    // told to close while the user is heading into it.
    if (GetSubmenu() && !m_canCheck)
        return true;
    // Comes last, after the release and the click, because the menu may hide itself in response. A
    // plain entry thus sends EVENT_CLICK and then EVENT_COMMAND; a checkable one sends the command
    // even if its radio mark did not move.
    if (CGUIHierarchyObject* parent = GetParent(); parent && parent != this)
        if (CGUICmdTarget* target = FromObject(parent))
            target->HandleEvent(GetNameText(), CGUIMenu::EVENT_COMMAND, this);
    return true;
}

// Same as a left release up to the click, but no command event follows, so this release does not
// ask the menu to close.
bool CGUIMenuItem::OnRightUp(int /*x*/, int /*y*/)
{
    if (m_canCheck)
        Toggle(!IsInMainMenu());
    if (IsInMainMenu())
        return true;
    Release();
    if (!m_canCheck)
        SendClick();
    return true;
}

// The item reports through its click gates, not as a button: no events 4 and 5, no click sound, no
// press tracking while dragged.
void CGUIMenuItem::OnLeftDownHook(int /*x*/, int /*y*/) {}

void CGUIMenuItem::OnLeftUpHook(int /*x*/, int /*y*/) {}

void CGUIMenuItem::OnRightDownHook(int x, int y)
{
    OnLeftButtonDown(x, y);
}

void CGUIMenuItem::OnLeftDrag(int /*x*/, int /*y*/, bool /*inside*/) {}

// ---- Drawing -------------------------------------------------------------------------------------

void CGUIMenuItem::DrawDummy()
{
    // The canvas is created at the first drawing and reused. Each call clears it and rebuilds the
    // whole picture, and every way out uploads it, so the no-dummy style ends up with an empty
    // canvas.
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    Canvas& canvas = *m_canvas;
    canvas.Clear();
    if (m_dummyStyle == DS_NO_DUMMY) {
        canvas.Upload();
        return;
    }
    const float w = static_cast<float>(m_width), hh = static_cast<float>(m_height);
    // Integer division comes before the conversion, so the middle lies on a whole pixel: a height
    // of 21 gives 10, not 10.5.
    const float h = static_cast<float>(m_height / 2);
    auto colour = [this](int index) { return CanvasColour(index); };
    auto setColour = [&canvas](const Canvas::Colour& c) { canvas.SetColour(c.r, c.g, c.b); };
    const bool enabled = !IsDisabled();
    const bool hot = m_mouseOver || IsCheckedLook();
    // The highlight background needs an enabled item whose look for the current situation is
    // MIS_SELECT. All other cases use the clear colour, which the constructor sets to the system
    // menu colour.
    if (enabled && ((hot && m_overState == MIS_SELECT) || (m_pressed && m_pressState == MIS_SELECT)))
        setColour(colour(CI_HIGHLIGHT));
    else
        canvas.SetColour(m_clearColor[0], m_clearColor[1], m_clearColor[2]);
    canvas.AddQuad({0, 0, 0}, {0, hh, 0}, {w, hh, 0}, {w, 0, 0});

    const CGUIMenu* menu = GetMenu();
    if (m_separator) {
        if (menu && menu->IsVertical()) {
            // The line leaves a gap around a caption. At width 100 with text from x 40 and 20
            // wide, stop is 35 and restart 64, giving pieces from 3 to 35 and from 64 to 96. A
            // piece with no length left is skipped below.
            float stop = w - 4, restart = -1;
            if (HasCaption()) {
                const float textX = static_cast<float>(GetTextX());
                stop = textX - 5;
                restart = textX + static_cast<float>(GetTextWidth()) + 4;
            }
            // A shadow line with a highlight line one pixel below it gives the engraved look. The
            // vertical variant further down does the same side by side.
            for (int line = 0; line < 2; ++line) {
                setColour(colour(line == 0 ? CI_BTNSHADOW : CI_BTNHIGHLIGHT));
                const float y = h + static_cast<float>(line);
                if (!HasCaption())
                    canvas.AddLine({3, y, 0}, {w - 4, y, 0});
                else {
                    if (stop > 3)
                        canvas.AddLine({3, y, 0}, {stop, y, 0});
                    if (restart < w - 4)
                        canvas.AddLine({restart, y, 0}, {w - 4, y, 0});
                }
            }
        } else {
            // Separators in a horizontal menu, or outside any menu, stand upright in the middle:
            // at width 9 and height 20 the lines are at x 3 and 4, from y 2 to 17.
            const float x = static_cast<float>(m_width / 2);
            setColour(colour(CI_BTNSHADOW));
            canvas.AddLine({x - 1, 2, 0}, {x - 1, hh - 3, 0});
            setColour(colour(CI_BTNHIGHLIGHT));
            canvas.AddLine({x, 2, 0}, {x, hh - 3, 0});
        }
        canvas.Upload();
        return;
    }

    // Raised is the starting point. A flat item loses its frame unless it is enabled, hot and set
    // to MIS_RAISE, and a pressed item without MIS_PRESS has none either. So a flat main menu
    // entry is bare at rest, raised under the mouse and sunken while pressed.
    bool sunken = false, raised = true;
    if ((m_pressed && m_pressState == MIS_PRESS) || (enabled && hot && m_overState == MIS_PRESS))
        sunken = true, raised = false;
    else if (m_pressed || (m_itemFlat && !(enabled && hot && m_overState == MIS_RAISE)))
        raised = false;
    if (sunken)
        canvas.AddFrame(0, w - 1, 0, hh - 1, 0, colour(CI_BTNSHADOW), colour(CI_BTNHIGHLIGHT));
    else if (raised)
        canvas.AddFrame(0, w - 1, 0, hh - 1, 0, colour(CI_BTNHIGHLIGHT), colour(CI_BTNSHADOW));

    CGUITextModel* text = GetTextModel();
    // Colours come from the text, so marks match the caption. The shade colour needs a text model;
    // without one the state's text colour is used. Components from 0 to 255 are scaled to the
    // canvas range of 0 to 1.
    auto markColour = [&](int state, bool shade) {
        if (shade && text) {
            const int* s = text->GetShadeColour();
            canvas.SetColour(s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f);
            return;
        }
        int r = 0, g = 0, b = 0;
        GetStateTextColor(state, r, g, b);
        canvas.SetColour(r / 255.0f, g / 255.0f, b / 255.0f);
    };
    if (m_canCheck) {
        // The box is 13 pixels each way around the middle: for a height of 20, h is 10 and it
        // spans y 3 to 16. It is drawn for unchecked items too, so the user sees that the entry
        // can be checked.
        canvas.AddFrame(4, 17, h - 7, h + 6, 0, colour(CI_BTNSHADOW), colour(CI_BTNHIGHLIGHT));
        if (m_checked) {
            const int state = !enabled ? TS_DISABLED
                              : m_overState == MIS_SELECT ? (hot ? TS_CHECKED_FOCUSED : TS_CHECKED)
                                                          : TS_DEFAULT;
            // The shade goes down first so that the mark itself covers it where they overlap.
            if (text && text->IsShaded(state)) {
                markColour(state, true);
                canvas.AddLine({10, h + 3, 0}, {15, h - 2, 0});
            }
            markColour(state, false);
            canvas.AddLine({7, h, 0}, {9, h + 2, 0});
            canvas.AddLine({7, h + 1, 0}, {9, h + 3, 0});
            canvas.AddLine({9, h + 2, 0}, {14, h - 2, 0});
            canvas.AddLine({9, h + 3, 0}, {14, h - 3, 0});
        }
    }
    // The arrow on the right edge appears only in pop-up and sub-menus. Its shade is the same
    // triangle moved one pixel right and down, drawn first.
    if (GetSubmenu() && IsInPopupOrSubmenu()) {
        const int state = !enabled ? TS_DISABLED : (m_overState == MIS_SELECT && hot) ? TS_CHECKED_FOCUSED : TS_DEFAULT;
        if (text && text->IsShaded(state)) {
            markColour(state, true);
            canvas.AddTriangle({w - 9, h - 4, 0}, {w - 9, h + 6, 0}, {w - 4, h + 1, 0});
        }
        markColour(state, false);
        canvas.AddTriangle({w - 10, h - 5, 0}, {w - 10, h + 5, 0}, {w - 5, h, 0});
    }
    canvas.Upload();
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUIMenuItem::ReadChild(Loader& loader)
{
    loader.SetKeywordTable(ItemChildTable());
    if (loader.ReadKeyword() != 1) {
        // Any other keyword is put back, so that the button's reader finds it again and can use
        // its own table.
        loader.PushBack();
        return CGUIButton::ReadChild(loader);
    }
    // Only reported: reading goes on and the sub-menu is still added. GetSubmenu searches all
    // children, so it is found at a later position as well.
    if (GetChildCount() > 0)
        OLK_REPORT("SUBMENU must be first control in MENUITEM\n");
    auto* submenu = new CGUIMenu(this, CGUIMenu::MK_SUBMENU);
    // The sub-menu inherits direction, layout flags and item defaults from the owning menu. This
    // must happen before ReadDefinition, so that its own block can override them and its items
    // start from the right defaults.
    if (const CGUIMenu* menu = GetMenu()) {
        submenu->SetVertical(menu->IsVertical());
        submenu->CopyLayoutFlags(*menu);
        submenu->ItemDefaults() = menu->GetItemDefaults();
    }
    if (submenu->ReadDefinition(loader) == -1) {
        // The sub-menu joins the tree only after a successful read, so on failure it is still this
        // method's to delete.
        delete submenu;
        return -1;
    }
    // Set again after reading, so that the kind is MK_SUBMENU whatever the definition left there.
    submenu->SetKind(CGUIMenu::MK_SUBMENU);
    AddChild(submenu, true);
    return 1;
}

// Returns 1 when a property was read, 0 when the keyword is not one of the item's, and -1 when a
// text is missing; that last case also marks the whole block as failed.
int CGUIMenuItem::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(ItemTable());
    const int keyword = loader.ReadKeyword();
    switch (keyword) {
    case IK_CHECKED: m_checked = loader.ReadBool(); return 1;
    case IK_CANCHECK: m_canCheck = loader.ReadBool(); return 1;
    case IK_CANPRESS: m_canPress = loader.ReadBool(); return 1;
    case IK_FLAT: m_itemFlat = loader.ReadBool(); return 1;
    case IK_SEPARATOR: m_separator = loader.ReadBool(); return 1;
    case IK_SHOWSHORTCUT: m_showShortcut = loader.ReadBool(); return 1;
    case IK_GROUP: m_group = loader.ReadInt(); return 1;
    case IK_OPTION:
    case IK_SHORTCUT:
    case IK_ATTRIBS: {
        const char* text = loader.ReadToken();
        if (!text) {
            OLK_REPORT("%s: a text is missing in \"%s\"\n", loader.FileName() ? loader.FileName() : "",
                       GetNameText());
            m_blockFailed = true;
            return -1;
        }
        (keyword == IK_OPTION ? m_option : keyword == IK_SHORTCUT ? m_shortcut : m_attribs) = text;
        return 1;
    }
    default:
        return 0;
    }
}

void CGUIMenuItem::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(ItemHeaderTable());
    stream.WriteKeyword(1);
}

void CGUIMenuItem::WriteProperties(MDSOutStream& stream)
{
    stream.SetKeywordTable(ItemTable());
    stream.WriteKeywordBool(IK_CHECKED, m_checked);
    stream.WriteKeywordBool(IK_CANCHECK, m_canCheck);
    stream.WriteKeywordBool(IK_CANPRESS, m_canPress);
    stream.WriteKeywordBool(IK_FLAT, m_itemFlat);
    stream.WriteKeywordBool(IK_SEPARATOR, m_separator);
    stream.WriteKeywordBool(IK_SHOWSHORTCUT, m_showShortcut);
    // A negative group is the state of having none, so it is left out. Option and attributes are
    // likewise written only when set, while the shortcut is written even when empty.
    if (m_group >= 0)
        stream.WriteKeywordInt(IK_GROUP, m_group);
    if (!m_option.IsEmpty())
        stream.WriteKeywordString(IK_OPTION, m_option);
    if (!m_attribs.IsEmpty())
        stream.WriteKeywordString(IK_ATTRIBS, m_attribs);
    stream.WriteKeywordString(IK_SHORTCUT, m_shortcut);
    CGUIButton::WriteProperties(stream);
}

CGUIControl* CGUIMenuItem::Clone()
{
    return new CGUIMenuItem(*this);
}
