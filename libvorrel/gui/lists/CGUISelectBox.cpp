/*
 * Builds a drop-down choice from two controls: a list panel that holds the items and a select box
 * that shows a copy of the current one as its button. Button notifications reach the select box
 * through bindings keyed by child name and type; an item's click is first turned by the list into
 * a change sent under the list's own name. Opening and closing are paired steps that move
 * visibility, capture and modal count together, and clipping is then set from that count. A new
 * choice deletes the old button and clones another, so the child names must match those in the
 * bindings.
 */
#include "libvorrel/gui/lists/CGUISelectBox.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/objects/GUIPropertyTable.h"

#include <cstring>

namespace {

enum SelectKeyword { SK_PUB_POSX = 1, SK_PUB_POSY = 2 };
enum SelectChildKeyword { SK_SBLIST = 1 };
// These values are compared with the type a child sends, so they must stay equal to the numbers
// the buttons use.
enum Notification { N_PRESSED = 4, N_CLICKED = 5, N_RELEASED_OUTSIDE = 6 };

// Reading and writing use this one table, so a keyword is saved under the same text it is loaded
// from.
KeywordTable& SelectTable()
{
    static KeywordTable table = {{SK_PUB_POSX, "PUB_POSX"}, {SK_PUB_POSY, "PUB_POSY"}};
    return table;
}

KeywordTable& SelectChildTable()
{
    static KeywordTable table = {{SK_SBLIST, "SBLIST"}};
    return table;
}

CGUIButton* AsButton(CGUIHierarchyObject* object)
{
    // IsClass matches the exact class only, so derived buttons need the second test. The cast
    // below relies on this check; null and other objects give null.
    if (!object || !(object->IsClass("CGUIButton") || object->IsDerivedFrom("CGUIButton")))
        return nullptr;
    return static_cast<CGUIButton*>(object);
}

}

// ---- Drop-down list ------------------------------------------------------------------------------

CGUISelectBoxList::CGUISelectBoxList(CGUIWnd* parent) : CGUIControlPanel(parent)
{
    MakeContainer();
}

CGUISelectBoxList::CGUISelectBoxList(const CGUISelectBoxList& source) : CGUIControlPanel(source) {}

bool CGUISelectBoxList::HandleEvent(const char* /*senderName*/, int type, CGUIHierarchyObject* sender)
{
    if (!IsLive() || type != N_CLICKED)
        return false;
    // The list passes its own name but keeps the clicked item as sender. The name and the new type
    // select the "_List" binding, and the sender lets OnListChosen find the item. An object that
    // is its own parent is not called, which would loop back here.
    CGUIHierarchyObject* parent = GetParent();
    CGUICmdTarget* owner = parent && parent != this ? FromObject(parent) : nullptr;
    return owner ? owner->HandleEvent(GetNameText(), CGUISelectBox::EVENT_CHANGED, sender) : false;
}

bool CGUISelectBoxList::Show()
{
    for (CGUIHierarchyObject* item : GetChildren())
        if (CGUIButton* button = AsButton(item))
            button->Release();
    // This calls the drawable's Show directly, so an override in a class between the two would not
    // run.
    return CGUIDrawable::Show();
}

void CGUISelectBoxList::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(SelectChildTable());
    stream.WriteKeyword(SK_SBLIST);
}

CGUIControl* CGUISelectBoxList::Clone()
{
    return new CGUISelectBoxList(*this);
}

// ---- Select box ----------------------------------------------------------------------------------

CGUISelectBox::CGUISelectBox(CGUIWnd* parent) : CGUIControl(parent)
{
    BuildBindings();
    CGUISelectBox::BuildPropertyTable();
}

CGUISelectBox::CGUISelectBox(const CGUISelectBox& source)
    : CGUIControl(source), m_popupX(source.m_popupX), m_popupY(source.m_popupY)
{
    // Copied pointers would name the source's children, so the copy looks up its own by name. The
    // class check guards the cast; without a matching child m_list stays null, which the other
    // methods allow for.
    CGUIHierarchyObject* list = FindDirectChild("_List");
    if (list && (list->IsClass("CGUIControlPanel") || list->IsDerivedFrom("CGUIControlPanel")))
        m_list = static_cast<CGUIControlPanel*>(list);
    m_popupButton = AsControl(FindDirectChild("_PopUpButton"));
    BuildBindings();
}

CGUISelectBox::~CGUISelectBox()
{
    // A capture left pointing at a deleted select box would receive the next input.
    if (CGUICmdTarget* top = GetRootTarget(); top && top != this && top->GetCaptureHolder() == this)
        SetModal(false);
    // Opening raised the count and the normal closing steps do not run on destruction, so the
    // raise is taken back here.
    if (GetModalCount() > 0)
        ChangeModalCount(false);
    FreeBindings();
    CGUISelectBox::ClearPropertyTable();
}

const char* CGUISelectBox::GetClassName() const
{
    return "CGUISelectBox";
}

bool CGUISelectBox::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUISelectBox") == 0;
}

bool CGUISelectBox::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// ---- Property table ------------------------------------------------------------------------------

void CGUISelectBox::BuildPropertyTable()
{
    // Outside design mode no entries are made and m_ownProperties stays empty.
    if (!IsGUIDesignMode(GetDesktop()))
        return;
    GUIPropertyTable table(this, m_ownProperties);
    table.AddInt("PopUpButtonPosX", [this](int32_t value) { m_popupX = value; }, [this] { return m_popupX; });
    table.AddInt("PopUpButtonPosY", [this](int32_t value) { m_popupY = value; }, [this] { return m_popupY; });
}

GUI_PROPERTY_LEVEL_ACCESSORS_OF(CGUISelectBox, CGUIControl, m_ownProperties)

// ---- Bindings ------------------------------------------------------------------------------------

void CGUISelectBox::BuildBindings()
{
    // Each binding ties a child name and a notification type to a handler. A button made later is
    // served too, as long as it bears the name "_PopUpButton", so replacing the button needs no
    // new binding.
    m_bindings.push_back(new CGUICmdBinding(this, &CGUISelectBox::OnListChosen, EVENT_CHANGED, "_List"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUISelectBox::OnPopUpPressed, N_PRESSED, "_PopUpButton"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUISelectBox::OnPopUpClicked, N_CLICKED, "_PopUpButton"));
    m_bindings.push_back(
        new CGUICmdBinding(this, &CGUISelectBox::OnPopUpReleased, N_RELEASED_OUTSIDE, "_PopUpButton"));
}

void CGUISelectBox::FreeBindings()
{
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

bool CGUISelectBox::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

bool CGUISelectBox::IsListOpen() const
{
    return m_list && !m_list->IsHidden();
}

void CGUISelectBox::UpdateNeverClip()
{
    // The modal count decides, not the list's visibility, so callers must change the count before
    // they call this. With a count of 1 the button, the selected item and the list's items escape
    // clipping; at 0 they are clipped again.
    const bool open = GetModalCount() > 0;
    if (m_popupButton)
        m_popupButton->SetNeverClip(open);
    if (m_selected)
        m_selected->SetNeverClip(open);
    if (m_list)
        for (CGUIHierarchyObject* item : m_list->GetChildren())
            if (CGUIDrawable* drawable = AsDrawable(item))
                drawable->SetNeverClip(open);
}

void CGUISelectBox::OnPopUpPressed(CGUIHierarchyObject* /*sender*/)
{
    // Opening an open list again would raise the modal count a second time, and one close would
    // then leave it raised for good.
    if (!m_list || !m_list->IsHidden())
        return;
    // CloseOpenList undoes these steps one for one, so a step added here needs its counterpart
    // there. UpdateNeverClip comes last because it reads the count raised just before.
    m_list->Show();
    SetModal(true);
    ChangeModalCount(true);
    UpdateNeverClip();
}

void CGUISelectBox::OnPopUpClicked(CGUIHierarchyObject* /*sender*/)
{
    // The child that was active gives up that role before the list takes it. The button is
    // released in the same step, so it does not stay pressed beside the open list.
    if (CGUICmdTarget* active = GetTargetChild(GetActiveChildIndex())) {
        active->Deactivate(true);
        if (CGUIButton* button = AsButton(m_popupButton))
            button->Release();
    }
    if (!m_list)
        return;
    // The index is stored before Activate, so the select box already names the list as its active
    // child while the list is being activated.
    m_activeChild = m_list->GetIndex();
    m_list->Activate(true);
}

void CGUISelectBox::CloseOpenList()
{
    // A close that finds the list already hidden (a press outside with no list open) leaves the
    // modal counts alone: lowering them again would drive them below zero up to the root.
    if (!IsListOpen())
        return;
    // Once the list is hidden, IsListOpen is false, so a second close returns early and the count
    // drops just once per opening.
    m_list->Hide();
    SetModal(false);
    ChangeModalCount(false);
    UpdateNeverClip();
}

void CGUISelectBox::OnPopUpReleased(CGUIHierarchyObject* /*sender*/)
{
    CloseOpenList();
}

void CGUISelectBox::OnPressOutside()
{
    CloseOpenList();
}

void CGUISelectBox::OnListChosen(CGUIHierarchyObject* sender)
{
    if (!m_list)
        return;
    // The click may come from a control inside an item: the item is the list's child above it.
    CGUIHierarchyObject* item = sender;
    // The climb stops at the list's direct child. A sender outside the list ends in null, and the
    // test for an object that is its own parent keeps the loop from running forever at the top of
    // the tree.
    while (item && item->GetParent() != m_list) {
        CGUIHierarchyObject* parent = item->GetParent();
        item = parent == item ? nullptr : parent;
    }
    CGUIControl* chosen = AsControl(item);
    if (!chosen)
        return;
    // The old button goes first, since both bear the same name and m_popupButton can hold one
    // pointer only.
    DeletePopUpButton();
    MakePopUpButton(chosen, false);
    m_selected = chosen;
    CloseOpenList();
    // CloseOpenList skips its own update when the list was already hidden, so the new button gets
    // its clipping state here in that case too.
    UpdateNeverClip();
    // The parent is told last, so its handler finds the new selection in place and the list
    // closed.
    Notify(EVENT_CHANGED);
}

bool CGUISelectBox::HitTest(int x, int y, bool withModalChildren)
{
    // An open list lies outside the select box's own area, so only the list's area counts as a hit
    // until it closes.
    if (IsListOpen())
        return m_list->HitTest(x, y, withModalChildren);
    return CGUIControl::HitTest(x, y, withModalChildren);
}

// ---- Items ---------------------------------------------------------------------------------------

CGUIControl* CGUISelectBox::MakePopUpButton(CGUIControl* item, bool keepReleaseOnLeave)
{
    // The item stays in the list and a clone becomes the button, so the button can be deleted
    // without touching the item.
    CGUIControl* copy = item->Clone();
    copy->SetName("_PopUpButton");
    copy->SetPos(m_popupX, m_popupY);
    // OnListChosen passes false and turns the notification off in the copy; Select passes true and
    // leaves the setting as it was cloned.
    if (!keepReleaseOnLeave)
        if (CGUIButton* button = AsButton(copy))
            button->SetNotifyReleaseOnLeave(false);
    AddChild(copy, true);
    m_popupButton = copy;
    return copy;
}

void CGUISelectBox::DeletePopUpButton()
{
    if (!m_popupButton)
        return;
    // The active index must not go on naming a child that is about to be removed.
    if (m_activeChild == m_popupButton->GetIndex())
        m_activeChild = -1;
    // The button is taken out of the children before it is deleted, so the tree keeps no pointer
    // to freed memory.
    RemoveChild(m_popupButton);
    delete m_popupButton;
    m_popupButton = nullptr;
}

void CGUISelectBox::Clear()
{
    if (m_list) {
        // The list's active index would otherwise name a deleted item.
        m_list->DeactivateActiveChild();
        m_list->RemoveAllChildren();
    }
    DeletePopUpButton();
    // The selection pointed at an item just removed or at a template, so it is dropped with the
    // button.
    m_selected = nullptr;
}

CGUIControl* CGUISelectBox::AddItem(const char* templateName, bool arrange)
{
    CGUIControl* pattern = m_list ? m_list->FindTemplate(templateName) : nullptr;
    if (!pattern)
        return nullptr;
    CGUIControl* item = pattern->Clone();
    m_list->AddChild(item, true);
    // The list may be open while items are added, so a new item takes the clipping state that the
    // others already have.
    item->SetNeverClip(GetModalCount() > 0);
    Select(item);
    if (arrange)
        Arrange();
    return item;
}

void CGUISelectBox::Select(CGUIControl* item)
{
    if (!item)
        return;
    DeletePopUpButton();
    // Nothing is sent from here, so a program can set the choice without its own change handler
    // being called.
    MakePopUpButton(item, true);
    m_selected = item;
    Arrange();
}

void CGUISelectBox::SelectByIndex(int index)
{
    if (m_list)
        Select(AsControl(m_list->GetChild(index)));
}

void CGUISelectBox::Arrange()
{
    if (m_list)
        m_list->StackVertically();
}

void CGUISelectBox::RefreshLook()
{
    if (!m_list)
        return;
    // A second refresh replaces the pop-up button instead of leaving the first one behind.
    DeletePopUpButton();
    m_selected = nullptr;
    // The first template stands in as the choice until an item is selected, so m_selected then
    // names a template and not a child of the list. With no children or no template the box has
    // neither button nor selection.
    if (m_list->GetChildCount() > 0 && m_list->GetTemplate(0)) {
        CGUIControl* copy = m_list->CloneTemplate(0);
        copy->SetName("_PopUpButton");
        copy->SetPos(m_popupX, m_popupY);
        if (CGUIButton* button = AsButton(copy))
            button->SetNotifyReleaseOnLeave(false);
        AddChild(copy, true);
        m_popupButton = copy;
        m_selected = m_list->GetTemplate(0);
    }
    Arrange();
    CGUIControl::RefreshLook();
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUISelectBox::ReadChild(Loader& loader)
{
    loader.SetKeywordTable(SelectChildTable());
    if (loader.ReadKeyword() != SK_SBLIST)
        return 0;
    auto* list = new CGUISelectBoxList(this);
    // A list that failed to read has not been added to the children yet, so it must be deleted
    // here. The result is -1 for a failed read, 0 for another keyword and 1 for a list taken over.
    if (list->ReadDefinition(loader) == -1) {
        delete list;
        return -1;
    }
    // The name is what the bindings and the copy constructor look for, and hiding the list makes
    // the box start closed.
    list->SetName("_List");
    AddChild(list, true);
    list->Hide();
    m_list = list;
    return 1;
}

int CGUISelectBox::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(SelectTable());
    switch (loader.ReadKeyword()) {
    case SK_PUB_POSX: m_popupX = loader.ReadInt(); return 1;
    case SK_PUB_POSY: m_popupY = loader.ReadInt(); return 1;
    default: return 0;
    }
}

void CGUISelectBox::WriteHeader(MDSOutStream& stream)
{
    WriteGUIChildKeyword(stream, "SELECTBOX");
}

void CGUISelectBox::WriteProperties(MDSOutStream& stream)
{
    // The own keywords are written while this table is set; the base class writes its part
    // afterwards.
    stream.SetKeywordTable(SelectTable());
    stream.WriteKeywordInt(SK_PUB_POSX, m_popupX);
    stream.WriteKeywordInt(SK_PUB_POSY, m_popupY);
    CGUIControl::WriteProperties(stream);
}

void CGUISelectBox::WriteChildren(MDSOutStream& stream)
{
    // The pop-up button is left out because RefreshLook makes it again from the first template.
    if (m_list)
        m_list->WriteDefinition(stream);
}

CGUIControl* CGUISelectBox::Clone()
{
    return new CGUISelectBox(*this);
}
