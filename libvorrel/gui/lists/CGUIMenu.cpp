/*
 * Lays out, opens, closes, draws, reads and writes a menu whose children are menu items, where an
 * item may hold a submenu that is again a menu. Arrange hides needless separators, sizes and
 * places the items, then goes down into the submenus. Opening ends in Show and closing in Hide,
 * either at once or through one delayed timer whose callback checks the pointer again; Show and
 * Hide keep the parent menu's m_openSubmenus in step. Commands climb through submenus to a main or
 * popup menu, which closes what is open. Reading fills the layout flags and m_itemDefaults, which
 * new items then receive.
 */
#include "libvorrel/gui/lists/CGUIMenu.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/lists/CGUIMenuItem.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Values run from 1 without gaps, and ReadProperty uses VERTICAL to FLAT_BUTTONS as indexes into
// an array of flags, so a keyword inserted or moved here must be matched there. The menu kinds
// MK_MAIN, MK_POPUP and MK_SUBMENU share the prefix but are not part of this enum.
enum MenuKeyword
{
    MK_VERTICAL = 1, MK_AUTO_BUTTON_POSITION, MK_AUTO_BUTTON_WIDTH, MK_AUTO_BUTTON_HEIGHT, MK_AUTO_TEXT_POSITION,
    MK_AUTO_MENU_HEIGHT, MK_AUTO_MENU_WIDTH, MK_AUTO_MENU_POSITION, MK_SHOW_SHORTCUT, MK_FLAT_BUTTONS,
    MK_BUTTONS_OVER_STATE, MK_BUTTONS_PRESS_STATE,
};

// Built on the first call and kept until the program ends, so that reading and writing share the
// same spelling of each keyword.
KeywordTable& MenuTable()
{
    static KeywordTable table = {
        {MK_VERTICAL, "VERTICAL"}, {MK_AUTO_BUTTON_POSITION, "AUTO_BUTTON_POSITION"},
        {MK_AUTO_BUTTON_WIDTH, "AUTO_BUTTON_WIDTH"}, {MK_AUTO_BUTTON_HEIGHT, "AUTO_BUTTON_HEIGHT"},
        {MK_AUTO_TEXT_POSITION, "AUTO_TEXT_POSITION"}, {MK_AUTO_MENU_HEIGHT, "AUTO_MENU_HEIGHT"},
        {MK_AUTO_MENU_WIDTH, "AUTO_MENU_WIDTH"}, {MK_AUTO_MENU_POSITION, "AUTO_MENU_POSITION"},
        {MK_SHOW_SHORTCUT, "SHOW_SHORTCUT"}, {MK_FLAT_BUTTONS, "FLAT_BUTTONS"},
        {MK_BUTTONS_OVER_STATE, "BUTTONS_OVER_STATE"}, {MK_BUTTONS_PRESS_STATE, "BUTTONS_PRESS_STATE"}};
    return table;
}

// A place worked out from sizes and positions, held within ±2^30 as the drawables' positions are.
int HeldPosition(int64_t position)
{
    // The limit fits an int, so clamping before the cast keeps the conversion from overflowing:
    // 3000000000 becomes 1073741824.
    constexpr int64_t limit = int64_t(1) << 30;
    return static_cast<int>(std::clamp(position, -limit, limit));
}

// The only child keyword of a menu's CONTROLS section.
KeywordTable& MenuChildTable()
{
    static KeywordTable table = {{1, "MENUITEM"}};
    return table;
}

const char* const POPUP_TIMER_NAME = "Submenu popup timer";

// A state word: 0 when the word is not one the field accepts.
int ReadStateWord(Loader& loader, bool pressState)
{
    const char* word = loader.ReadToken();
    // No token at all counts as a word that is not accepted.
    if (!word)
        return MIS_UNKNOWN;
    if (std::strcmp(word, "NONE") == 0)
        return MIS_NONE;
    if (std::strcmp(word, "SELECT") == 0)
        return MIS_SELECT;
    if (std::strcmp(word, "PRESS") == 0)
        return MIS_PRESS;
    // RAISE is accepted for the over state only; for the press state it falls through to
    // MIS_UNKNOWN.
    if (!pressState && std::strcmp(word, "RAISE") == 0)
        return MIS_RAISE;
    return MIS_UNKNOWN;
}

// Measures the text, not the control, since the layout derives button sizes from it. Null counts
// as 0.
int WidthOf(const CGUIDrawable* object)
{
    return object ? object->GetTextWidth() : 0;
}

int HeightOf(const CGUIDrawable* object)
{
    return object ? object->GetTextHeight() : 0;
}

}

// Starts with the system's menu colour as clear colour. ReadChild hands the colour on to the items
// and DrawDummy fills the background with it.
CGUIMenu::CGUIMenu(CGUIWnd* parent, int kind) : CGUIControl(parent), m_kind(kind)
{
    float rgb[3];
    GUISystemColourFloats(SC_MENU, rgb);
    SetClearColor(rgb[0], rgb[1], rgb[2]);
}

// m_popupTimer is not taken over: that timer calls back the source menu and is deleted by the
// source's destructor.
CGUIMenu::CGUIMenu(const CGUIMenu& source)
    : CGUIControl(source),
      m_kind(source.m_kind),
      m_openSubmenus(source.m_openSubmenus),
      m_vertical(source.m_vertical),
      m_autoButtonPosition(source.m_autoButtonPosition),
      m_autoButtonWidth(source.m_autoButtonWidth),
      m_autoButtonHeight(source.m_autoButtonHeight),
      m_autoTextPosition(source.m_autoTextPosition),
      m_autoMenuWidth(source.m_autoMenuWidth),
      m_autoMenuHeight(source.m_autoMenuHeight),
      m_autoMenuPosition(source.m_autoMenuPosition),
      m_pendingOpen(source.m_pendingOpen),
      m_itemDefaults(source.m_itemDefaults)
{
}

// A timer still running holds a pointer to this menu, so it has to be gone before the menu is.
CGUIMenu::~CGUIMenu()
{
    RemovePopupTimer();
}

const char* CGUIMenu::GetClassName() const
{
    return "CGUIMenu";
}

bool CGUIMenu::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIMenu") == 0;
}

bool CGUIMenu::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// Gives the words that ReadStateWord understands, for writing the definition back.
const char* CGUIMenu::StateName(int state)
{
    switch (state) {
    case MIS_NONE: return "NONE";
    case MIS_SELECT: return "SELECT";
    case MIS_PRESS: return "PRESS";
    case MIS_RAISE: return "RAISE";
    default: return "UNKNOWN";
    }
}

// Only stores the flags; they take effect at the next Arrange. Menu width comes before menu height
// here, while the keyword enum has them the other way round.
void CGUIMenu::SetAutoLayout(bool buttonPosition, bool buttonWidth, bool buttonHeight, bool textPosition,
                             bool menuWidth, bool menuHeight, bool menuPosition)
{
    m_autoButtonPosition = buttonPosition;
    m_autoButtonWidth = buttonWidth;
    m_autoButtonHeight = buttonHeight;
    m_autoTextPosition = textPosition;
    m_autoMenuWidth = menuWidth;
    m_autoMenuHeight = menuHeight;
    m_autoMenuPosition = menuPosition;
}

void CGUIMenu::CopyLayoutFlags(const CGUIMenu& other)
{
    SetAutoLayout(other.m_autoButtonPosition, other.m_autoButtonWidth, other.m_autoButtonHeight,
                  other.m_autoTextPosition, other.m_autoMenuWidth, other.m_autoMenuHeight, other.m_autoMenuPosition);
}

// Null for a menu that does not hang below an item. An object may be its own parent, which is
// ruled out before the class is tested.
CGUIMenuItem* CGUIMenu::GetParentItem() const
{
    CGUIHierarchyObject* parent = GetParent();
    if (!parent || parent == this || !parent->IsClass("CGUIMenuItem"))
        return nullptr;
    return static_cast<CGUIMenuItem*>(parent);
}

// The menu one level up, which contains the item this submenu belongs to; null when there is no
// such item.
CGUIMenu* CGUIMenu::GetParentMenu() const
{
    CGUIMenuItem* item = GetParentItem();
    return item ? item->GetMenu() : nullptr;
}

// Null also for a child of another class, so loops over the children must test each result.
CGUIMenuItem* CGUIMenu::GetItem(int index) const
{
    CGUIHierarchyObject* child = GetChild(index);
    return child && child->IsClass("CGUIMenuItem") ? static_cast<CGUIMenuItem*>(child) : nullptr;
}

// ---- Layout --------------------------------------------------------------------------------------

void CGUIMenu::Arrange()
{
    // Comes before the layout because hidden items take no room in it.
    TidySeparators(false);
    if (m_vertical)
        LayoutVertical();
    else
        LayoutHorizontal();
    // CloseNow also deactivates the item above each open submenu, so the tree is closed before the
    // submenus are laid out anew.
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIMenuItem* item = GetItem(i))
            if (CGUIMenu* submenu = item->GetSubmenu())
                submenu->CloseNow();
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUIMenuItem* item = GetItem(i);
        if (!item)
            continue;
        // Has to follow this menu's own layout: a submenu places itself by the width or height its
        // parent item has just been given.
        if (CGUIMenu* submenu = item->GetSubmenu())
            submenu->Arrange();
        item->RegisterShortcut();
    }
}

// Hides separators without a caption that stand first, last or directly before another separator;
// those with a caption stay. Items already hidden are passed over. With A and B as plain items and
// - as a separator, the row - A - - B - keeps A, the second of the middle pair, and B. With
// recursive set, the submenus are tidied too.
void CGUIMenu::TidySeparators(bool recursive)
{
    // The latest separator whose fate is open: a plain item after it keeps it, while another
    // separator or the end of the list hides it unless it has a caption.
    CGUIMenuItem* pending = nullptr;
    bool atStart = true;
    auto hasCaption = [](const CGUIMenuItem* item) { return item->HasCaption(); };
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUIMenuItem* item = GetItem(i);
        if (!item || item->IsHidden())
            continue;
        if (item->IsSeparator()) {
            if (pending && !hasCaption(pending))
                pending->Hide();
            if (!atStart || hasCaption(item))
                pending = item;
            else
                item->Hide();
        } else {
            if (pending)
                pending->Show();
            pending = nullptr;
            atStart = false;
        }
    }
    // Nothing but hidden items followed this separator, so it would close the menu with an empty
    // line.
    if (pending && !hasCaption(pending))
        pending->Hide();
    if (!recursive)
        return;
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIMenuItem* item = GetItem(i))
            if (CGUIMenu* submenu = item->GetSubmenu())
                submenu->TidySeparators(true);
}

// Places the items side by side from a margin of 4. A text 40 wide and 13 high without a shortcut
// gives a button of 46 by 17 with the text at 3, 1; the next button starts at 50. If it is the
// only item, the menu becomes 54 by 25.
void CGUIMenu::LayoutHorizontal()
{
    CGUIMenuItem* previous = nullptr;
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUIMenuItem* item = GetItem(i);
        if (!item || item->IsHidden())
            continue;
        CGUIControl* label = item->GetShowShortcut() ? item->GetShortcutLabel() : nullptr;
        const int fh = HeightOf(item);
        if (m_autoButtonPosition) {
            item->SetPosX(previous ? previous->GetPosX() + previous->GetWidth() : 4);
            item->SetPosY(4);
        }
        if (m_autoButtonHeight)
            item->SetHeight(fh + 4);
        // With automatic width, w grows to cover text, a gap of 15 and shortcut, so the pair is
        // centred as one block. For text 40 and shortcut 30, w is 85 and the button 91; the text
        // starts at 3 and the shortcut at 58, 15 after the text ends.
        int w = WidthOf(item);
        if (m_autoButtonWidth) {
            if (label)
                w += WidthOf(label) + 15;
            item->SetWidth(w + 6);
        }
        if (m_autoTextPosition) {
            const int y = std::max((item->GetHeight() - fh) / 2 - 1, 0);
            item->SetTextPos(std::max((item->GetWidth() - w) / 2, 0), y);
            if (label)
                label->SetTextPos(item->GetWidth() - WidthOf(label) - 3, y);
        }
        previous = item;
    }
    // Without a shown item the menu keeps its size, whereas LayoutVertical sets the automatic
    // sizes to 0.
    if (!previous)
        return;
    if (m_autoMenuWidth)
        SetWidth(previous->GetPosX() + previous->GetWidth() + 4);
    if (m_autoMenuHeight)
        SetHeight(previous->GetPosY() + previous->GetHeight() + 4);
}

// Stacks the items in two passes: the first sets positions and heights and finds the widest
// content, the second gives the items their common width, which is not known earlier.
void CGUIMenu::LayoutVertical()
{
    int widest = 0;
    CGUIMenuItem* previous = nullptr;
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUIMenuItem* item = GetItem(i);
        if (!item || item->IsHidden())
            continue;
        CGUIControl* label = item->GetShowShortcut() ? item->GetShortcutLabel() : nullptr;
        const int fh = HeightOf(item);
        if (m_autoButtonPosition) {
            item->SetPosX(4);
            item->SetPosY(previous ? previous->GetPosY() + previous->GetHeight() : 4);
        }
        if (m_autoButtonHeight)
            item->SetHeight(fh + 4);
        if (m_autoButtonWidth && m_autoMenuWidth)
            widest = std::max(widest, WidthOf(item) + (label ? WidthOf(label) + 15 : 0));
        if (m_autoTextPosition)
            item->SetTextPos(23, std::max((item->GetHeight() - fh) / 2, 0));
        // Overrides the text height even when automatic height is off, and must come before the
        // next item is placed, since that one starts at this item's lower edge.
        if (item->IsSeparator() && !item->HasCaption())
            item->SetHeight(7);
        previous = item;
    }
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUIMenuItem* item = GetItem(i);
        if (!item || item->IsHidden())
            continue;
        // The 40 is made of 23 in front of the text and 17 behind the shortcut. Text 60 and
        // shortcut 30 give widest 105 and width 145: the text ends at 83 and the shortcut starts
        // at 98. With a fixed menu width, the items fill it except for a margin of 4 on either
        // side.
        if (m_autoButtonWidth)
            item->SetWidth(m_autoMenuWidth ? widest + 40 : GetWidth() - 8);
        CGUIControl* label = item->GetShowShortcut() ? item->GetShortcutLabel() : nullptr;
        if (label && m_autoTextPosition)
            label->SetTextPos(item->GetWidth() - WidthOf(label) - 17,
                              std::max((item->GetHeight() - HeightOf(label)) / 2 - 1, 0));
    }
    if (m_autoMenuWidth)
        SetWidth(previous ? previous->GetPosX() + previous->GetWidth() + 4 : 0);
    if (m_autoMenuHeight)
        SetHeight(previous ? previous->GetPosY() + previous->GetHeight() + 4 : 0);
    // Last, because keeping the menu on the screen depends on the width and height set just above.
    if (m_autoMenuPosition && m_kind == MK_SUBMENU)
        PlaceBelowParentItem();
}

// Despite the name, the submenu goes to the right of its item when the item stands in a vertical
// menu, and below it otherwise. The position is relative to the item.
void CGUIMenu::PlaceBelowParentItem()
{
    CGUIMenuItem* item = GetParentItem();
    if (!item)
        return;
    const CGUIMenu* itemMenu = item->GetMenu();
    if (itemMenu && itemMenu->IsVertical())
        SetPositionClamped(item->GetWidth(), 0, true);
    else
        SetPositionClamped(0, item->GetHeight(), true);
}

// x and y are relative to the drawable parent. Clamping looks at the right and lower screen edges,
// and only for a vertical menu with a desktop; otherwise the position is taken as given.
void CGUIMenu::SetPositionClamped(int x, int y, bool clamp)
{
    const CGUIDrawable* parent = GetDrawableParent();
    const GUIScreen* desktop = GetDesktop();
    if (clamp && m_vertical && desktop) {
        // Sizes and positions come from definition files: the sums are made in 64 bits.
        const int64_t px = parent ? parent->GetAbsPosX() : 0;
        const int64_t py = parent ? parent->GetAbsPosY() : 0;
        const int64_t width = GetWidth(), height = GetHeight();
        const int64_t clientWidth = desktop->GetWidth();
        const int64_t clientHeight = desktop->GetHeight();
        // A submenu too far right flips to the left side of its item: on a screen 800 wide, with
        // the item at 700 and a menu 150 wide, x becomes -150 and the menu covers 550 to 700. A
        // menu without a parent item is moved back until its right edge meets the screen's.
        if (x + px + width > clientWidth)
            x = HeldPosition(GetParentItem() ? -width : clientWidth - width - px);
        // Moves the menu up until its lower edge meets the screen's: height 200 at 500 on a screen
        // 600 high gives y -100, so the menu starts at 400.
        if (y + py + height > clientHeight)
            y = HeldPosition(clientHeight - height - py);
    }
    SetPosX(x);
    SetPosY(y);
}

// ---- Opening and closing -------------------------------------------------------------------------

void CGUIMenu::OpenNow()
{
    if (!IsHidden())
        return;
    Show();
    PropagateToRoot(true);
}

// Unlike a plain Hide, this also deactivates the parent item. Hide closes the submenus through
// this method, so a whole open branch is closed level by level.
void CGUIMenu::CloseNow()
{
    if (IsHidden())
        return;
    Hide();
    if (CGUIMenuItem* item = GetParentItem())
        item->Deactivate(true);
}

// A stored id is not enough: the timer must still be in the manager's table.
bool CGUIMenu::HasPopupTimer() const
{
    GUIWndManager* manager = GetManager();
    return m_popupTimer >= 0 && manager && manager->GetTimers().FindTimer(m_popupTimer);
}

void CGUIMenu::RemovePopupTimer()
{
    if (HasPopupTimer())
        GetManager()->GetTimers().DeleteTimer(m_popupTimer);
    // Needs the old id, so it comes before the reset to -1.
    ForgetTimerId(m_popupTimer);
    m_popupTimer = -1;
}

void CGUIMenu::StartPopupTimer(bool open)
{
    // Only the newest request may fire: an older timer would otherwise outlive its menu.
    RemovePopupTimer();
    // One flag is enough because a menu has at most one popup timer. Without a manager no timer
    // starts and the request is dropped.
    m_pendingOpen = open;
    GUIWndManager* manager = GetManager();
    if (!manager)
        return;
    m_popupTimer = manager->GetTimers().StartTimer(POPUP_DELAY_MS, this, &OnPopupTimer, POPUP_TIMER_NAME, false);
    if (m_popupTimer >= 0)
        m_timerIds.push_back(m_popupTimer);
}

// On a menu already shown, this cancels a pending close, as when the pointer comes back before the
// delay is over. CloseLater does the reverse.
void CGUIMenu::OpenLater()
{
    if (IsHidden())
        StartPopupTimer(true);
    else
        RemovePopupTimer();
}

void CGUIMenu::CloseLater()
{
    if (!IsHidden())
        StartPopupTimer(false);
    else
        RemovePopupTimer();
}

// The pointer may have moved during the delay, so the request is checked again: opening needs the
// pointer on the parent item, closing needs it on neither the menu nor that item. A menu without a
// parent item is therefore never opened by the timer.
void CGUIMenu::OnPopupTimer(CGUICmdTarget* owner, uint32_t /*periods*/)
{
    auto* menu = static_cast<CGUIMenu*>(owner);
    // The expiring one-shot timer is deleted by the table after this call.
    menu->ForgetTimerId(menu->m_popupTimer);
    menu->m_popupTimer = -1;
    CGUIMenuItem* item = menu->GetParentItem();
    const bool overItem = item && item->IsMouseOver();
    if (menu->m_pendingOpen) {
        if (menu->IsHidden() && overItem)
            menu->OpenNow();
    } else if (!menu->IsHidden() && !menu->m_mouseOver && !overItem) {
        menu->CloseNow();
    }
}

// Opens the submenu given as keep and closes those of the other items, so that siblings are not
// open together. Null for keep closes them all.
void CGUIMenu::SwitchSubmenus(CGUIMenu* keep, bool delayed)
{
    for (int i = 0; i < GetChildCount(); ++i) {
        CGUIMenuItem* item = GetItem(i);
        CGUIMenu* submenu = item ? item->GetSubmenu() : nullptr;
        if (!submenu)
            continue;
        if (submenu == keep)
            delayed ? submenu->OpenLater() : submenu->OpenNow();
        else
            delayed ? submenu->CloseLater() : submenu->CloseNow();
    }
}

void CGUIMenu::CloseAllSubmenus()
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIMenuItem* item = GetItem(i))
            if (CGUIMenu* submenu = item->GetSubmenu())
                submenu->CloseNow();
}

bool CGUIMenu::Show()
{
    // Returning early for a shown menu keeps the parent's count and the modal count from being
    // raised twice; Hide has the matching test.
    if (!IsHidden())
        return false;
    if (CGUIMenu* parentMenu = GetParentMenu())
        ++parentMenu->m_openSubmenus;
    const bool result = CGUIControl::Show();
    if (m_kind == MK_POPUP)
        SetModal(true);
    // Placed again at each opening, as the parent item may have moved since the last Arrange.
    if (m_kind == MK_SUBMENU && m_autoMenuPosition)
        PlaceBelowParentItem();
    ChangeModalCount(true);
    return result;
}

void CGUIMenu::Hide()
{
    if (IsHidden())
        return;
    if (CGUIMenu* parentMenu = GetParentMenu())
        parentMenu->m_openSubmenus = std::max(parentMenu->m_openSubmenus - 1, 0);
    // Before the menu itself is hidden, its open submenus close, and each lowers this menu's
    // m_openSubmenus in its own Hide.
    CloseAllSubmenus();
    CGUIControl::Hide();
    if (m_kind == MK_POPUP)
        SetModal(false);
    // Undoes the ChangeModalCount(true) made in Show, but not when the count is already 0.
    if (GetModalCount() > 0)
        ChangeModalCount(false);
}

void CGUIMenu::OnPressOutside()
{
    Hide();
}

// A submenu passes every event to its parent, so a command climbs until it reaches a menu of
// another kind. That menu closes its submenus, a popup hides itself too, and the command goes no
// further. Other events are passed up from any menu; the result is false when there is no parent
// to take them.
bool CGUIMenu::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    if (m_kind == MK_SUBMENU || type != EVENT_COMMAND) {
        CGUIHierarchyObject* parent = GetParent();
        // Testing for a parent that is the menu itself prevents endless recursion.
        if (CGUICmdTarget* target = parent && parent != this ? FromObject(parent) : nullptr)
            return target->HandleEvent(senderName, type, sender);
        return false;
    }
    CloseAllSubmenus();
    ClearMouseOverTree();
    Deactivate(true);
    if (m_kind == MK_POPUP)
        Hide();
    return true;
}

// ---- Drawing -------------------------------------------------------------------------------------

void CGUIMenu::DrawDummy()
{
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    Canvas& canvas = *m_canvas;
    canvas.Clear();
    // The cleared canvas is uploaded even when nothing is to be drawn, so that no earlier
    // background stays.
    if (m_dummyStyle == DS_NO_DUMMY) {
        canvas.Upload();
        return;
    }
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    auto colour = [this](int index) { return CanvasColour(index); };
    canvas.SetColour(m_clearColor[0], m_clearColor[1], m_clearColor[2]);
    // Inset by 1 to leave room for the frame: a menu of 100 by 50 is filled from 1 to 99 and from
    // 1 to 49.
    canvas.AddQuad({1, 1, 0}, {1, h - 1, 0}, {w - 1, h - 1, 0}, {w - 1, 1, 0});
    canvas.AddFrame(0, w - 1, 0, h - 1, 0, colour(CI_BTNHIGHLIGHT), colour(CI_BTNSHADOW));
    canvas.Upload();
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUIMenu::ReadChild(Loader& loader)
{
    loader.SetKeywordTable(MenuChildTable());
    if (loader.ReadKeyword() != 1)
        return 0;
    auto* item = new CGUIMenuItem(this);
    // Defaults go in before the item reads its own definition, which can then override them. They
    // are copied as they stand now, so menu properties read later do not reach this item.
    item->ApplyDefaults(m_itemDefaults);
    item->SetClearColor(m_clearColor[0], m_clearColor[1], m_clearColor[2]);
    if (item->ReadDefinition(loader) == -1) {
        // The item joins the children only after a successful read; until then it is deleted here.
        delete item;
        return -1;
    }
    AddChild(item, true);
    return 1;
}

int CGUIMenu::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(MenuTable());
    const int keyword = loader.ReadKeyword();
    // In the order of the enum, since the keyword less MK_VERTICAL is the index:
    // MK_AUTO_MENU_HEIGHT is 6 and picks entry 5, m_autoMenuHeight.
    bool* flags[] = {&m_vertical, &m_autoButtonPosition, &m_autoButtonWidth, &m_autoButtonHeight,
                     &m_autoTextPosition, &m_autoMenuHeight, &m_autoMenuWidth, &m_autoMenuPosition,
                     &m_itemDefaults.showShortcut, &m_itemDefaults.flat};
    if (keyword >= MK_VERTICAL && keyword <= MK_FLAT_BUTTONS) {
        *flags[keyword - MK_VERTICAL] = loader.ReadBool();
        return 1;
    }
    if (keyword == MK_BUTTONS_OVER_STATE || keyword == MK_BUTTONS_PRESS_STATE) {
        const bool press = keyword == MK_BUTTONS_PRESS_STATE;
        const int state = ReadStateWord(loader, press);
        (press ? m_itemDefaults.pressState : m_itemDefaults.overState) = state;
        // A word the field does not accept leaves 0; the properties reader goes on past it.
        return state == MIS_UNKNOWN ? -1 : 1;
    }
    // Not one of the menu's own keywords.
    return 0;
}

void CGUIMenu::WriteHeader(MDSOutStream& stream)
{
    if (m_kind == MK_MAIN) {
        WriteGUIChildKeyword(stream, "MAINMENU");
    } else if (m_kind == MK_POPUP) {
        WriteGUIChildKeyword(stream, "POPUPMENU");
    } else if (m_kind == MK_SUBMENU) {
        // SUBMENU has a table of its own, while the other two kinds are written as ordinary GUI
        // children.
        static KeywordTable table = {{1, "SUBMENU"}};
        stream.SetKeywordTable(table);
        stream.WriteKeyword(1);
    }
}

void CGUIMenu::WriteProperties(MDSOutStream& stream)
{
    stream.SetKeywordTable(MenuTable());
    // Each value is paired with its keyword, so unlike the array in ReadProperty the order here is
    // free.
    const struct { int id; bool value; } flags[] = {
        {MK_VERTICAL, m_vertical}, {MK_AUTO_BUTTON_POSITION, m_autoButtonPosition},
        {MK_AUTO_BUTTON_WIDTH, m_autoButtonWidth}, {MK_AUTO_BUTTON_HEIGHT, m_autoButtonHeight},
        {MK_AUTO_TEXT_POSITION, m_autoTextPosition}, {MK_AUTO_MENU_WIDTH, m_autoMenuWidth},
        {MK_AUTO_MENU_HEIGHT, m_autoMenuHeight}, {MK_AUTO_MENU_POSITION, m_autoMenuPosition},
        {MK_SHOW_SHORTCUT, m_itemDefaults.showShortcut}, {MK_FLAT_BUTTONS, m_itemDefaults.flat}};
    for (const auto& flag : flags)
        stream.WriteKeywordBool(flag.id, flag.value);
    stream.WriteKeyword(MK_BUTTONS_OVER_STATE);
    stream.WriteWord(StateName(m_itemDefaults.overState));
    stream.NewLine();
    stream.WriteKeyword(MK_BUTTONS_PRESS_STATE);
    stream.WriteWord(StateName(m_itemDefaults.pressState));
    stream.NewLine();
    CGUIControl::WriteProperties(stream);
}

CGUIControl* CGUIMenu::Clone()
{
    return new CGUIMenu(*this);
}
