/*
 * Runs a drop-down choice by wiring child parts together by name. The parts' events enter through
 * HandleEvent, which looks them up in the binding table; the handlers open or close the list, or
 * hand a row to SetSelected, which swaps the shown copy and tells the parent. Properties read from
 * a definition are only stored: RefreshLook turns the stored index into a shown row, and Layout
 * then places the parts. The text variant at the end differs only in the names it goes by.
 */
#include "libvorrel/gui/lists/CGUIComboBox.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "libvorrel/gui/text/CGUITextModel.h"

#include <algorithm>
#include <cstring>

namespace {

enum ComboKeyword { CB_LISTBOX_HEIGHT = 1, CB_BUTTON_WIDTH, CB_SELECTED_ITEMINDEX };

KeywordTable& ComboTable()
{
    static KeywordTable table = {
        {CB_LISTBOX_HEIGHT, "LISTBOX_HEIGHT"}, {CB_BUTTON_WIDTH, "BUTTON_WIDTH"},
        {CB_SELECTED_ITEMINDEX, "SELECTED_ITEMINDEX"}};
    return table;
}

// ReadChild compares against 1 and 2 as plain numbers, so these ids and that method must change
// together.
KeywordTable& ComboChildTable()
{
    static KeywordTable table = {{1, "LISTBOX"}, {2, "BUTTON"}};
    return table;
}

enum Notification { N_PRESSED = 4, N_CLICKED = 5, N_RELEASED_OUTSIDE = 6, N_DEACTIVATED = 17 };

}

CGUIComboBox::CGUIComboBox(CGUIWnd* parent) : CGUIControl(parent)
{
    // A virtual call in a constructor runs this class's version, so an override of BuildBindings
    // in a derived class is not reached from here.
    BuildBindings();
}

// The part pointers are looked up among this object's own children, because the source's pointers
// lead to parts owned by another tree.
CGUIComboBox::CGUIComboBox(const CGUIComboBox& source)
    : CGUIControl(source), m_listBoxHeight(source.m_listBoxHeight), m_buttonWidth(source.m_buttonWidth)
{
    if (CGUIHierarchyObject* list = FindDirectChild("_ListBox"); list && list->IsClass("CGUIListBox"))
        m_listBox = static_cast<CGUIListBox*>(list);
    if (CGUIHierarchyObject* button = FindDirectChild("_PopUpButton"); button && button->IsClass("CGUIButton"))
        m_button = static_cast<CGUIButton*>(button);
    m_selectedItem = CGUIControl::AsControl(FindDirectChild("_SelectedItem"));
    // SetSelected replaces the copied _SelectedItem with a new clone of this list's own row and
    // sets m_selectedIndex, which otherwise stays at -1. The widths it uses are already copied by
    // the initialiser list.
    if (m_listBox && source.m_selectedIndex >= 0 && source.m_selectedIndex < m_listBox->GetItemCount())
        SetSelected(source.m_selectedIndex, m_listBox->GetItem(source.m_selectedIndex));
    BuildBindings();
}

CGUIComboBox::~CGUIComboBox()
{
    FreeBindings();
}

const char* CGUIComboBox::GetClassName() const
{
    return "CGUIComboBox";
}

bool CGUIComboBox::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIComboBox") == 0;
}

// Answers for base class names only. The class's own name belongs to IsClass, so a test for "is or
// derives from" needs both.
bool CGUIComboBox::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// Each binding joins an event type and a sender name to a handler, so a part under another name
// would not reach the combo box.
void CGUIComboBox::BuildBindings()
{
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIComboBox::OnButtonPressed, N_PRESSED, "_PopUpButton"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIComboBox::OnButtonClicked, N_CLICKED, "_PopUpButton"));
    m_bindings.push_back(
        new CGUICmdBinding(this, &CGUIComboBox::OnButtonReleasedOutside, N_RELEASED_OUTSIDE, "_PopUpButton"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIComboBox::OnListChosen, EVENT_CHANGED, "_ListBox"));
    m_bindings.push_back(
        new CGUICmdBinding(this, &CGUIComboBox::OnSelectedItemClicked, N_CLICKED, "_SelectedItem"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIComboBox::OnListDeactivated, N_DEACTIVATED, "_ListBox"));
}

void CGUIComboBox::FreeBindings()
{
    // The entries come from new, so they are freed before the clear, which alone would drop only
    // the pointers.
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

bool CGUIComboBox::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

bool CGUIComboBox::IsListOpen() const
{
    return m_listBox && !m_listBox->IsHidden();
}

int CGUIComboBox::EffectiveButtonWidth() const
{
    // With a height of 20, a stored width of 0 gives a square button of 20 pixels, while 16 is
    // used as it is.
    return m_buttonWidth > 0 ? m_buttonWidth : m_height;
}

// ---- Choice --------------------------------------------------------------------------------------

void CGUIComboBox::SetSelected(int index, CGUIControl* row)
{
    // The old copy leaves the tree before it is deleted, and the member is nulled because no new
    // copy follows when row is null.
    if (m_selectedItem) {
        RemoveChild(m_selectedItem);
        delete m_selectedItem;
        m_selectedItem = nullptr;
    }
    // This has to precede the reset to -1, since m_selectedIndex still names the row of the
    // earlier choice.
    if (m_listBox)
        if (CGUIControl* old = m_listBox->GetItem(m_selectedIndex))
            old->Deactivate(true);
    m_selectedIndex = -1;
    if (row) {
        m_selectedIndex = index;
        // The copy gets the space left of the button: width 120 and button 16 give 104. The lower
        // limit of 0 covers a control narrower than its button.
        const int width = std::max(m_width - EffectiveButtonWidth(), 0);
        CGUIControl* copy = row->Clone();
        copy->SetName("_SelectedItem");
        copy->SetPos(0, 0);
        copy->SetWidth(width);
        copy->SetClipRect(0, 0, width, m_height);
        copy->SetClippingEnabled(true);
        copy->SetSelectedState(false);
        AddChild(copy, true);
        m_selectedItem = copy;
    }
    // Sent with or without a row, and also when RefreshLook or Layout make the choice, so the
    // parent can get event 3 without any user action.
    if (CGUIHierarchyObject* parent = GetParent(); parent && parent != this)
        if (CGUICmdTarget* target = FromObject(parent))
            target->HandleEvent(GetNameText(), EVENT_CHANGED, this);
}

void CGUIComboBox::OpenList()
{
    // Returning while the list is shown keeps a repeated call from raising the modal count a
    // second time.
    if (!m_listBox || !m_listBox->IsHidden())
        return;
    m_listBox->Show();
    SetModal(true);
    m_listBox->ChangeModalCount(true);
}

void CGUIComboBox::CloseList()
{
    if (!m_listBox || m_listBox->IsHidden())
        return;
    m_listBox->Hide();
    SetModal(false);
    // The count is lowered only while it is above zero, so closing cannot take it below.
    if (m_listBox->GetModalCount() > 0)
        m_listBox->ChangeModalCount(false);
}

void CGUIComboBox::OnButtonPressed(CGUIHierarchyObject* /*sender*/)
{
    IsListOpen() ? CloseList() : OpenList();
}

void CGUIComboBox::OnSelectedItemClicked(CGUIHierarchyObject* sender)
{
    OnButtonPressed(sender);
}

void CGUIComboBox::OnButtonClicked(CGUIHierarchyObject* /*sender*/)
{
    if (CGUICmdTarget* active = GetTargetChild(GetActiveChildIndex())) {
        active->Deactivate(true);
        if (m_button)
            m_button->Release();
    }
    if (m_listBox)
        m_listBox->Activate(true);
}

void CGUIComboBox::OnButtonReleasedOutside(CGUIHierarchyObject* /*sender*/)
{
    CloseList();
}

void CGUIComboBox::OnListDeactivated(CGUIHierarchyObject* /*sender*/) {}

void CGUIComboBox::OnListChosen(CGUIHierarchyObject* /*sender*/)
{
    // The list closes first, so the parent's handler for event 3 already finds it closed.
    CloseList();
    if (m_listBox)
        SetSelected(m_listBox->GetSelectedIndex(), m_listBox->GetSelectedItem());
}

void CGUIComboBox::OnPressOutside()
{
    CloseList();
}

void CGUIComboBox::OnLeftUpHook(int x, int y)
{
    if (!IsListOpen())
        return;
    const int left = m_listBox->GetAbsPosX(), top = m_listBox->GetAbsPosY();
    // The bounds are half open: a list at x 10 with width 100 takes 10 to 109.
    if (x < left || x >= left + m_listBox->GetWidth() || y < top || y >= top + m_listBox->GetHeight())
        return;
    // A release on the visible scroll bar leaves the list open, so that scrolling does not count
    // as choosing a row.
    CGUIScrollBar* bar = m_listBox->GetScrollBar();
    if (bar && !bar->IsHidden() && bar->HitTest(x, y, true))
        return;
    if (CGUIControl* row = m_listBox->GetSelectedItem())
        SetSelected(m_listBox->GetSelectedIndex(), row);
    CloseList();
}

bool CGUIComboBox::HitTest(int x, int y, bool withModalChildren)
{
    // While the list is open it alone decides the hit; the combo box's own rectangle is not
    // tested.
    if (IsListOpen())
        return m_listBox->HitTest(x, y, withModalChildren);
    return CGUIControl::HitTest(x, y, withModalChildren);
}

// ---- Look and layout -----------------------------------------------------------------------------

void CGUIComboBox::OnRefreshParts()
{
    if (!m_listBox) {
        m_listBox = new CGUIListBox(this);
        m_listBox->SetName("_ListBox");
        AddChild(m_listBox, true);
    }
    if (!m_button) {
        m_button = new CGUIButton(this);
        m_button->SetName("_PopUpButton");
        AddChild(m_button, true);
    }
}

void CGUIComboBox::RefreshLook()
{
    CGUIControl::RefreshLook();
    // Choosing the same index again clones the row anew, so the shown copy follows the row's
    // current look. An index read from a definition gets its copy here, and one outside the list
    // is dropped without an event.
    if (m_listBox && m_selectedIndex >= 0 && m_selectedIndex < m_listBox->GetItemCount()) {
        SetSelected(m_selectedIndex, m_listBox->GetItem(m_selectedIndex));
    } else {
        if (m_selectedItem) {
            RemoveChild(m_selectedItem);
            delete m_selectedItem;
            m_selectedItem = nullptr;
        }
        m_selectedIndex = -1;
    }
    if (m_listBox)
        m_listBox->Hide();
    if (m_refreshParts)
        Layout();
}

void CGUIComboBox::Layout()
{
    if (!m_listBox)
        return;
    const int b = EffectiveButtonWidth();
    if (!m_selectedItem && m_listBox->GetItemCount() > 0)
        SetSelected(0, m_listBox->GetItem(0));
    if (m_button) {
        m_button->SetRect(m_width - b, 0, b, m_height);
        m_button->SetCaption(olk::CLocString("v"), false);
        if (CGUITextModel* text = m_button->GetTextModel())
            text->SetCentred();
        m_button->SetTextY(2);
    }
    // The rows are measured first, because the height of the list depends on their total length.
    m_listBox->UpdateLayout();
    m_listBox->Hide();
    m_listBox->SetPos(0, m_height);
    m_listBox->SetWidth(m_width);
    const int total = m_listBox->GetTotalLength();
    // LISTBOX_HEIGHT is a limit, not a fixed size: 100 against rows of 160 gives a list of 100
    // with a bar, against rows of 60 a list of 60 without one, and 0 sets no limit.
    const bool scrolls = m_listBoxHeight > 0 && m_listBoxHeight < total;
    const int height = scrolls ? m_listBoxHeight : total;
    const int barWidth = scrolls ? b : 0;
    m_listBox->SetHeight(height);
    const int listWidth = m_listBox->GetWidth();
    if (CGUIScrollPanel* panel = m_listBox->GetItemContainer()) {
        panel->SetRect(0, 0, std::max(listWidth - barWidth, 0), height);
        panel->SetClipRect(0, 0, std::max(listWidth - barWidth, 0), height);
        panel->SetClippingEnabled(true);
    }
    if (CGUIScrollBar* bar = m_listBox->GetScrollBar()) {
        // Hiding must follow the UpdateLayout above, which shows the bar unless the list hides it
        // when not needed.
        if (!scrolls) {
            bar->Hide();
        } else {
            bar->Show();
            bar->SetRect(listWidth - b, 0, b, height);
            bar->ChangeModalCount(true);
            // The end buttons are squares of side b: height 100 and b 16 leave 68 for the slider,
            // from y 16 to 83, and the second button starts at 84.
            const int area = std::max(height - 2 * b, 0);
            if (CGUIControl* button = bar->GetScrollButton0())
                button->SetRect(0, 0, b, b);
            if (CGUIControl* button = bar->GetScrollButton1())
                button->SetRect(0, height - b, b, b);
            if (CGUIControl* slider = bar->GetSlider())
                slider->SetRect(0, b, b, area);
            bar->SetScrollAreaLength(area);
            if (CGUIControl* page = bar->GetPageButton0()) {
                page->SetRect(0, b, b, 0);
                page->Hide();
            }
            if (CGUIControl* page = bar->GetPageButton1()) {
                page->SetRect(0, b + area, b, 0);
                page->Hide();
            }
            // Measured again because the panel's clip rectangle has changed since the first call,
            // and the slider length and the steps depend on it.
            m_listBox->UpdateLayout();
        }
    }
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUIComboBox::ReadChild(Loader& loader)
{
    loader.SetKeywordTable(ComboChildTable());
    const int keyword = loader.ReadKeyword();
    if (keyword == 1) {
        auto* list = new CGUIListBox(this);
        // A part that fails to read has not joined the tree yet, so it is still deleted here.
        if (list->ReadDefinition(loader) == -1) {
            delete list;
            return -1;
        }
        AddChild(list, true);
        list->Hide();
        m_listBox = list;
        return 1;
    }
    if (keyword == 2) {
        auto* button = new CGUIButton(this);
        if (button->ReadDefinition(loader) == -1) {
            delete button;
            return -1;
        }
        AddChild(button, true);
        // Any button joins the tree, but only one with this name becomes the arrow button; without
        // it OnRefreshParts makes one.
        if (button->GetName() == "_PopUpButton") {
            m_button = button;
            button->SetNotifyReleaseOnLeave(false);
        }
        return 1;
    }
    return 0;
}

int CGUIComboBox::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(ComboTable());
    switch (loader.ReadKeyword()) {
    case CB_LISTBOX_HEIGHT: m_listBoxHeight = loader.ReadInt(); return 1;
    case CB_BUTTON_WIDTH: m_buttonWidth = loader.ReadInt(); return 1;
    // Only stored, since the rows may not exist yet; RefreshLook checks the range.
    case CB_SELECTED_ITEMINDEX: m_selectedIndex = loader.ReadInt(); return 1;
    default: return 0;
    }
}

void CGUIComboBox::WriteHeader(MDSOutStream& stream)
{
    WriteGUIChildKeyword(stream, "COMBOBOX");
}

void CGUIComboBox::WriteProperties(MDSOutStream& stream)
{
    stream.SetKeywordTable(ComboTable());
    stream.WriteKeywordInt(CB_LISTBOX_HEIGHT, m_listBoxHeight);
    // The stored width is written, not the effective one, so a 0 that stands for the control's
    // height is kept when the definition is read again.
    stream.WriteKeywordInt(CB_BUTTON_WIDTH, m_buttonWidth);
    stream.WriteKeywordInt(CB_SELECTED_ITEMINDEX, m_selectedIndex);
    CGUIControl::WriteProperties(stream);
}

CGUIControl* CGUIComboBox::Clone()
{
    return new CGUIComboBox(*this);
}

// ---- Text combo box ------------------------------------------------------------------------------

CGUITextComboBox::CGUITextComboBox(CGUIWnd* parent) : CGUIComboBox(parent) {}

const char* CGUITextComboBox::GetClassName() const
{
    return "CGUITextComboBox";
}

bool CGUITextComboBox::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUITextComboBox") == 0;
}

// A test for a combo box by IsClass alone misses this class; this method answers for that name.
bool CGUITextComboBox::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIComboBox") == 0) || CGUIComboBox::IsDerivedFrom(name);
}

void CGUITextComboBox::WriteHeader(MDSOutStream& stream)
{
    WriteGUIChildKeyword(stream, "TEXT_COMBOBOX");
}
