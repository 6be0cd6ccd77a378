/*
 * Shows log records and log types as trees and lets a pop-up menu edit the options of one type.
 * RegisterHandlers ties sender names and event numbers to methods, and HandleEvent dispatches
 * through that table, so the names in the layout drive the flow. A right click leads through
 * OpenTypeMenuForItem to OpenTypeMenu, which stores m_selectedType; the menu handlers then write
 * into that type's options. Changes of show mode and force flag also set m_dirty, which OnUpdate
 * answers by running RefreshItem over the log tree. The part pointers are null until RefreshLook
 * has run, and the handlers skip a missing part.
 */
#include "libvorrel/gui/dialogs/CGUITreeLog.h"

#include "libvorrel/core/LogTypes.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/lists/CGUIMenu.h"
#include "libvorrel/gui/lists/CGUIMenuItem.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/lists/CGUITreeControl.h"
#include "libvorrel/gui/lists/CGUITreeItem.h"
#include "libvorrel/gui/lists/CGUITreeView.h"
#include "olk/CAString.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int EVENT_SELECTED = 3;
constexpr int EVENT_CLICK = 5;
constexpr int DIALOG_INPUT = 1;
// A bit, not a whole result: the dialog's answer is tested with & against it.
constexpr int RESULT_CONFIRM = 2;

// Both tests are needed where a class answers IsClass for its own name and IsDerivedFrom for its
// bases, as CGUITreeLog does. A child of the right name but the wrong class gives null and is then
// treated as missing.
CGUITextTreeView* AsTextTree(CGUIHierarchyObject* object)
{
    if (!object || !(object->IsClass("CGUITextTreeView") || object->IsDerivedFrom("CGUITextTreeView")))
        return nullptr;
    return static_cast<CGUITextTreeView*>(object);
}

CGUIMenu* AsMenu(CGUIHierarchyObject* object)
{
    if (!object || !(object->IsClass("CGUIMenu") || object->IsDerivedFrom("CGUIMenu")))
        return nullptr;
    return static_cast<CGUIMenu*>(object);
}

CGUIMenuItem* AsMenuItem(CGUIHierarchyObject* object)
{
    if (!object || !(object->IsClass("CGUIMenuItem") || object->IsDerivedFrom("CGUIMenuItem")))
        return nullptr;
    return static_cast<CGUIMenuItem*>(object);
}

// The items of one sub-menu ("TypeShow", "TypeLog", "TypeExpand") checked after a mode; the Parent
// item is hidden for the root, which has no parent to follow.
void MirrorMode(CGUIMenu& menu, const char* prefix, uint8_t mode, bool isRoot)
{
    // The position in this array is the mode's value, so the order has to follow the MODE_
    // constants: No 0, Yes 1, Parent 2. With prefix "TypeShow" and mode 1, "TypeShowYes" is
    // checked and the other two are unchecked.
    static const char* const suffixes[] = {"No", "Yes", "Parent"};
    for (int value = 0; value < 3; ++value) {
        const std::string name = std::string(prefix) + suffixes[value];
        CGUIMenuItem* item = AsMenuItem(menu.FindChild(name.c_str()));
        if (!item)
            continue;
        // Without notification, because this only mirrors the mode: a reported change would run
        // the mode handlers, and while the show items are set m_selectedType may still be the type
        // of the previous menu.
        item->SetChecked(mode == value, false);
        if (value == LogTypeOptions::MODE_PARENT)
            item->SetHidden(isRoot);
    }
}

}   // namespace

CGUITreeLog::CGUITreeLog(CGUIWnd* parent) : CGUIControl(parent)
{
    // The qualified name makes plain that this class's version runs; a virtual call from a
    // constructor would not reach an override in a derived class either.
    CGUITreeLog::RegisterHandlers();
    SetPasses(true, m_canvasPass, m_postPass);
}

CGUITreeLog::CGUITreeLog(const CGUITreeLog& source) : CGUIControl(source)
{
    // Each binding holds the object it calls, so the copy builds its own table instead of taking
    // over entries that point at the source. It also starts with no selected type and with nothing
    // to refresh.
    CGUITreeLog::RegisterHandlers();
    SetPasses(true, m_canvasPass, m_postPass);
}

CGUITreeLog::~CGUITreeLog()
{
    CGUITreeLog::FreeHandlers();
    // The source keeps one back reference. If another viewer has been attached to it since, that
    // reference is no longer ours and has to stay.
    if (m_logSource && m_logSource->TreeControl() == this)
        m_logSource->SetTreeControl(nullptr);
}

const char* CGUITreeLog::GetClassName() const
{
    return "CGUITreeLog";
}

bool CGUITreeLog::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUITreeLog") == 0;
}

bool CGUITreeLog::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// ---- Bindings ------------------------------------------------------------------------------------

void CGUITreeLog::RegisterHandlers()
{
    // The table owns the entries created here until FreeHandlers releases them. The sender string
    // must match the control's name in the layout, or the event finds no handler.
    auto bind = [this](void (CGUITreeLog::*handler)(CGUIHierarchyObject*), int type, const char* sender) {
        m_bindings.push_back(new CGUICmdBinding(this, handler, type, sender));
    };
    bind(&CGUITreeLog::HidePopupMenu, EVENT_SELECTED, "LogTree");
    // The press selects the row and the release opens the menu, so the row is already selected
    // when its menu appears. "LogItem" and "TypeItem" are names of rows, shared by all rows of
    // that kind.
    bind(&CGUITreeLog::OpenTypeMenuForItem, N_RIGHT_UP, "LogItem");
    bind(&CGUITreeLog::OpenTypeMenuForItem, N_RIGHT_UP, "TypeItem");
    bind(&CGUITreeLog::SelectPressedRow, N_RIGHT_DOWN, "LogItem");
    bind(&CGUITreeLog::SelectPressedRow, N_RIGHT_DOWN, "TypeItem");
    bind(&CGUITreeLog::ClearLogTree, EVENT_CLICK, "ClearLog");
    bind(&CGUITreeLog::OnShowMode, EVENT_CLICK, "TypeShowNo");
    bind(&CGUITreeLog::OnShowMode, EVENT_CLICK, "TypeShowYes");
    bind(&CGUITreeLog::OnShowMode, EVENT_CLICK, "TypeShowParent");
    bind(&CGUITreeLog::OnShowForce, EVENT_CLICK, "TypeShowForce");
    bind(&CGUITreeLog::OnLogMode, EVENT_CLICK, "TypeLogNo");
    bind(&CGUITreeLog::OnLogMode, EVENT_CLICK, "TypeLogYes");
    bind(&CGUITreeLog::OnLogMode, EVENT_CLICK, "TypeLogParent");
    bind(&CGUITreeLog::OnExpandMode, EVENT_CLICK, "TypeExpandNo");
    bind(&CGUITreeLog::OnExpandMode, EVENT_CLICK, "TypeExpandYes");
    bind(&CGUITreeLog::OnExpandMode, EVENT_CLICK, "TypeExpandParent");
    bind(&CGUITreeLog::OnPriority, EVENT_CLICK, "TypePriority");
    bind(&CGUITreeLog::OnTextColour, EVENT_CLICK, "TypeTextColor");
    bind(&CGUITreeLog::OnBackColour, EVENT_CLICK, "TypeBgColor");
}

void CGUITreeLog::FreeHandlers()
{
    FreeNamedEntries(m_bindings);
    // Emptied after freeing, so that a second call finds no dangling entries.
    m_bindings.clear();
}

bool CGUITreeLog::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

void CGUITreeLog::HidePopupMenu(CGUIHierarchyObject* /*sender*/)
{
    if (m_popupMenu)
        m_popupMenu->Hide();
}

void CGUITreeLog::OpenTypeMenuForItem(CGUIHierarchyObject* sender)
{
    if (!sender || !sender->IsClass("CGUITextTreeControl"))
        return;
    CGUITreeItem* item = static_cast<CGUITextTreeControl*>(sender)->GetItem();
    if (!item || !item->GetData())
        return;
    // The item's user data is untyped, and the row's name alone decides how it is cast: "LogItem"
    // means a LogRecord, every other name a LogType. A new kind of row with other data needs its
    // own case here.
    const bool isRecord = std::strcmp(static_cast<CGUITextTreeControl*>(sender)->GetNameText(), "LogItem") == 0;
    LogType* type = isRecord ? static_cast<LogRecord*>(item->GetData())->type
                             : static_cast<LogType*>(item->GetData());
    // A record may have no type, and then no menu opens.
    if (type)
        OpenTypeMenu(type);
}

void CGUITreeLog::SelectPressedRow(CGUIHierarchyObject* sender)
{
    CGUIControl* row = CGUIControl::AsControl(sender);
    if (!row)
        return;
    // Rows are direct children of their tree's item container, so comparing the parent tells which
    // of the two trees the row belongs to.
    for (CGUITextTreeView* tree : {m_logTree, m_typeTree})
        if (tree && tree->GetItemContainer() && row->GetParent() == tree->GetItemContainer()) {
            tree->SelectItemObject(row, true);
            return;
        }
}

void CGUITreeLog::ClearLogTree(CGUIHierarchyObject* /*sender*/)
{
    if (m_logTree)
        m_logTree->Clear();
}

void CGUITreeLog::SetModeFromItem(CGUIHierarchyObject* sender, uint8_t& mode)
{
    const char* name = sender ? sender->GetNameText() : "";
    // The search is case-sensitive and covers the whole name, prefix included, so a menu item
    // whose prefix held "No" would always select that mode. A null sender gives an empty name and
    // leaves the mode as it was.
    if (std::strstr(name, "No"))
        mode = LogTypeOptions::MODE_NO;
    else if (std::strstr(name, "Yes"))
        mode = LogTypeOptions::MODE_YES;
    else if (std::strstr(name, "Parent"))
        mode = LogTypeOptions::MODE_PARENT;
}

void CGUITreeLog::OnShowMode(CGUIHierarchyObject* sender)
{
    // Null until OpenTypeMenu has run once. It is not reset when the menu closes, so the type has
    // to outlive its use here.
    if (!m_selectedType)
        return;
    SetModeFromItem(sender, m_selectedType->options.showMode);
    m_dirty = true;
}

void CGUITreeLog::OnShowForce(CGUIHierarchyObject* sender)
{
    CGUIMenuItem* item = AsMenuItem(sender);
    if (!m_selectedType || !item)
        return;
    // Copies the item's state instead of flipping the flag, so it gives the right value both for a
    // user's click and for the notified SetChecked in OpenTypeMenu.
    m_selectedType->options.force = item->IsChecked();
    m_dirty = true;
}

// Unlike the show mode, this sets no dirty flag, so the rows already in the log tree are not
// refreshed for it.
void CGUITreeLog::OnLogMode(CGUIHierarchyObject* sender)
{
    if (m_selectedType)
        SetModeFromItem(sender, m_selectedType->options.logMode);
}

void CGUITreeLog::OnExpandMode(CGUIHierarchyObject* sender)
{
    if (m_selectedType)
        SetModeFromItem(sender, m_selectedType->options.expandMode);
}

void CGUITreeLog::OnPriority(CGUIHierarchyObject* /*sender*/)
{
    EditPriority();
}

void CGUITreeLog::OnTextColour(CGUIHierarchyObject* /*sender*/)
{
    if (m_selectedType)
        EditColour(m_selectedType->options.textColour);
}

void CGUITreeLog::OnBackColour(CGUIHierarchyObject* /*sender*/)
{
    if (m_selectedType)
        EditColour(m_selectedType->options.backColour);
}

// ---- Log source and types ------------------------------------------------------------------------

void CGUITreeLog::AttachLogSource(LogTypes* source)
{
    // The old source is released first, so attaching the same source again still ends with its
    // back reference set.
    if (m_logSource)
        m_logSource->SetTreeControl(nullptr);
    m_logSource = source;
    if (m_logSource)
        m_logSource->SetTreeControl(this);
}

// Adds the children of type depth first and not type itself: for a root holding A, which holds B,
// A goes under parentItem and B under A. The items keep plain pointers to the types, so the types
// must outlive them. Both type and m_typeTree must be non-null; when an item cannot be added, its
// whole subtree is left out.
void CGUITreeLog::BuildTypeItems(LogType* type, CGUITreeItem* parentItem)
{
    for (int i = 0; i < type->GetChildCount(); ++i) {
        LogType* child = type->GetChild(i);
        CGUITreeItem* item = m_typeTree->AddTextItem("TypeItem", parentItem, child->GetName().c_str(), child,
                                                     false, true, nullptr, nullptr);
        if (item)
            BuildTypeItems(child, item);
    }
}

void CGUITreeLog::OpenTypeMenu(LogType* type)
{
    if (!m_popupMenu || !type)
        return;
    const bool isRoot = type->GetParent() == nullptr;
    MirrorMode(*m_popupMenu, "TypeShow", type->options.showMode, isRoot);
    // With notification, so that the item's binding stores the same flag and marks the view dirty;
    // the type is selected first so that the binding reaches it.
    m_selectedType = type;
    if (CGUIMenuItem* force = AsMenuItem(m_popupMenu->FindChild("TypeShowForce")))
        force->SetChecked(type->options.force, true);
    MirrorMode(*m_popupMenu, "TypeLog", type->options.logMode, isRoot);
    MirrorMode(*m_popupMenu, "TypeExpand", type->options.expandMode, isRoot);
    int mouseX = 0, mouseY = 0;
    GetMousePosition(mouseX, mouseY);
    // The pointer's absolute position is turned into one relative to this control, the menu's
    // parent: a pointer at x 500 over a viewer at x 420 gives 80.
    m_popupMenu->SetPositionClamped(mouseX - GetAbsoluteX(), mouseY - GetAbsoluteY(), true);
    m_popupMenu->Show();
    m_selectedType = type;
}

bool CGUITreeLog::EditPriority()
{
    if (!m_selectedType)
        return false;
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(m_selectedType->options.priority));
    olk::CAString answer(text);
    const int result = ShowMessageDialog(0, DIALOG_INPUT, u"Input", u"Type the priority of log type", &answer);
    // The dialog writes into answer. A cancelled dialog or an empty answer ends without a message
    // and keeps the old priority.
    if (!(result & RESULT_CONFIRM) || answer.c_str()[0] == '\0')
        return false;
    int value = 0;
    // A leading number is enough: "12abc" is read as 12, while "abc" brings up the error.
    if (std::sscanf(answer.c_str(), "%d", &value) != 1) {
        ShowMessage(u"Error", u"Bad integer value! Priority was not set.", nullptr);
        return false;
    }
    m_selectedType->options.priority = value;
    return true;
}

bool CGUITreeLog::EditColour(float* colour)
{
    if (!colour)
        return false;
    char text[128];
    std::snprintf(text, sizeof text, "%f %f %f", static_cast<double>(colour[0]), static_cast<double>(colour[1]),
                  static_cast<double>(colour[2]));
    olk::CAString answer(text);
    const int result = ShowMessageDialog(0, DIALOG_INPUT, u"Input", u"Type the new color", &answer);
    if (!(result & RESULT_CONFIRM) || answer.c_str()[0] == '\0')
        return false;
    // Parsed into a local array first, so that an answer with too few numbers, such as "0.5 1",
    // leaves the stored colour whole instead of half replaced. There is no range check; a negative
    // first component is stored too and has its own meaning in RefreshItem.
    float values[3] = {};
    if (std::sscanf(answer.c_str(), "%f %f %f", &values[0], &values[1], &values[2]) != 3) {
        ShowMessage(u"Error", u"Bad float value! Option was not set.", nullptr);
        return false;
    }
    std::memcpy(colour, values, sizeof values);
    return true;
}

// ---- Look and update -----------------------------------------------------------------------------

void CGUITreeLog::RefreshLook()
{
    CGUIControl::RefreshLook();
    m_logTree = AsTextTree(FindDirectChild("LogTree"));
    m_typeTree = AsTextTree(FindDirectChild("TypeTree"));
    m_popupMenu = AsMenu(FindDirectChild("PopupMenu"));
    // The log tree is emptied as a tree: its items would otherwise keep rows that the list deleted.
    if (m_logTree)
        m_logTree->Clear();
    if (m_typeTree)
        m_typeTree->CGUIListBox::Clear();
    if (m_popupMenu) {
        m_popupMenu->Hide();
        m_popupMenu->ChangeModalCount(true);
        m_popupMenu->Arrange();
    }
    if (!m_typeTree)
        return;
    // Emptied before it is filled, so that a repeated RefreshLook does not list the types twice.
    m_typeTree->Clear();
    // The types come from the global instance, not from the attached m_logSource. The list is a
    // snapshot: a type added later appears after the next RefreshLook.
    LogTypes* types = LogTypes::Instance();
    if (types && m_typeTree->GetRoot())
        BuildTypeItems(&types->Root(), m_typeTree->GetRoot());
}

int CGUITreeLog::Deactivate(bool notify)
{
    // Calls CGUICmdTarget's version by name, which passes over any override in the classes
    // between. Its result is what the caller gets; hiding the menu does not affect it.
    const int result = CGUICmdTarget::Deactivate(notify);
    if (m_popupMenu)
        m_popupMenu->Hide();
    return result;
}

bool CGUITreeLog::Show()
{
    return CGUIDrawable::Show();
}

void CGUITreeLog::OnUpdate()
{
    if (!m_dirty)
        return;
    // Cleared before the work, so that a change flagged during the refresh is picked up by the
    // next pass. Several changes between two passes cost one refresh.
    m_dirty = false;
    if (!m_logTree)
        return;
    RefreshItem(m_logTree->GetRoot(), true);
    m_logTree->ResetScroll();
}

void CGUITreeLog::RefreshItem(CGUITreeItem* item, bool recursive)
{
    if (!item)
        return;
    // An item without a record, or whose record has no type, keeps its look, but its children are
    // still visited below; this lets the walk start at the tree's root.
    if (const auto* record = static_cast<const LogRecord*>(item->GetData()); record && record->type) {
        auto* textItem = static_cast<CGUITextTreeItem*>(item);
        const LogTypeOptions& options = record->type->options;
        // A negative first component means that the type sets no colour of its own, and the row
        // keeps the one it has. The other two components are not looked at.
        if (options.textColour[0] >= 0.0f)
            textItem->SetTextColour(options.textColour);
        if (options.backColour[0] >= 0.0f)
            textItem->SetBackColour(options.backColour);
        textItem->SetText(record->text.c_str());
        item->SetShown(record->type->IsShown(), options.force);
    }
    if (recursive)
        for (CGUITreeItem* child : item->GetChildren())
            RefreshItem(child, true);
}

// ---- Writing, resizing, cloning ------------------------------------------------------------------

void CGUITreeLog::WriteHeader(MDSOutStream& stream)
{
    WriteGUIChildKeyword(stream, "TREE_LOG");
}

void CGUITreeLog::OnParentResized(int dx, int dy, int& dw, int& dh, bool restart)
{
    CGUIWnd::OnParentResized(dx, dy, dw, dh, restart);
}

void CGUITreeLog::SetAutoResize(bool on, bool trees)
{
    CGUIWnd::SetAutoResize(on, trees);
    if (m_logTree)
        m_logTree->SetAutoResize(on, trees);
    if (m_typeTree)
        m_typeTree->SetAutoResize(on, trees);
}

CGUIControl* CGUITreeLog::Clone()
{
    // The clone's part pointers are null until its own RefreshLook finds them; the caller receives
    // the new object.
    return new CGUITreeLog(*this);
}
