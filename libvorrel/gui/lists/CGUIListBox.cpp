/*
 * Stacks the children of a scroll panel along one direction and keeps scroll bar, selection and
 * item positions in agreement. UpdateLayout measures the shown items against the panel's clip size
 * and sets up the bar; UpdateScroll then turns the bar's position, 0 to 1, into pixel positions,
 * so after a change of items the two run in that order. An item activated in the panel arrives as
 * event 3, updates the selection and goes on to the parent. The lengths m_total and m_visible,
 * stored by UpdateLayout, also drive paging and EnsureVisible.
 */
#include "libvorrel/gui/lists/CGUIListBox.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/drawables/Canvas.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int EVENT_CHANGED = 3;

enum ListBoxKeyword { LK_HORIZONTAL = 1, LK_VERTICAL, LK_SCROLLBAR_HIDES_WHEN_NOT_NEEDED };

KeywordTable& ListBoxTable()
{
    static KeywordTable table = {{LK_HORIZONTAL, "HORIZONTAL"}, {LK_VERTICAL, "VERTICAL"},
                                 {LK_SCROLLBAR_HIDES_WHEN_NOT_NEEDED, "SCROLLBAR_HIDES_WHEN_NOT_NEEDED"}};
    return table;
}

// The id is looked up by its word in the shared child table, so no copy of the number has to be
// kept here; -1 means the table lacks the word.
int ScrollBarKeywordId()
{
    const KeywordTable& table = GUIChildKeywordTable();
    for (int i = 0; i < table.Count(); ++i)
        if (std::strcmp(table.Names()[i], "SCROLLBAR") == 0)
            return table.Ids()[i];
    return -1;
}

// Lengths are summed in 64 bits and brought back to int here, so a huge total stops at the limit
// instead of wrapping to a negative length.
int Saturate(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

}

CGUIListBox::CGUIListBox(CGUIWnd* parent) : CGUIControl(parent)
{
    SetMinSize(64, 64);
    BuildBindings();
    BuildPropertyTable();
}

// The parts are found among this object's own children, as the source's pointers lead into another
// tree. The source's selection is not carried over.
CGUIListBox::CGUIListBox(const CGUIListBox& source)
    : CGUIControl(source),
      m_orientation(source.m_orientation),
      m_hidesWhenNotNeeded(source.m_hidesWhenNotNeeded),
      m_autoLayout(source.m_autoLayout)
{
    SetMinSize(64, 64);
    CGUIHierarchyObject* bar = FindDirectChild("_ScrollBar");
    CGUIHierarchyObject* panel = FindDirectChild("_ScrollPanel");
    // IsDerivedFrom, as this class writes it, answers only for base names, so accepting the bar's
    // own class and derived ones takes both tests. The panel must be exactly CGUIScrollPanel.
    m_scrollBar = bar && (bar->IsClass("CGUIScrollBar") || bar->IsDerivedFrom("CGUIScrollBar"))
                      ? static_cast<CGUIScrollBar*>(bar) : nullptr;
    m_scrollPanel = panel && panel->IsClass("CGUIScrollPanel") ? static_cast<CGUIScrollPanel*>(panel) : nullptr;
    BuildBindings();
    BuildPropertyTable();
}

CGUIListBox::~CGUIListBox()
{
    FreeBindings();
    CGUIListBox::ClearPropertyTable();
}

const char* CGUIListBox::GetClassName() const
{
    return "CGUIListBox";
}

bool CGUIListBox::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIListBox") == 0;
}

bool CGUIListBox::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// ---- Property table and bindings -----------------------------------------------------------------

GUI_PROPERTY_LEVEL_ACCESSORS(CGUIListBox, CGUIControl)

void CGUIListBox::BuildPropertyTable()
{
    // The property exists only in design mode. Its setter changes just the flag, and the bar
    // follows at the next UpdateLayout. The accessors capture this, so the destructor clears the
    // table.
    if (!IsGUIDesignMode(GetDesktop()))
        return;
    GUIPropertyTable(this, m_properties)
        .AddBool("ScrollbarAutoHides", [this](bool on) { m_hidesWhenNotNeeded = on; },
                 [this] { return m_hidesWhenNotNeeded; });
}

void CGUIListBox::BuildBindings()
{
    // These names tie the two parts to their handlers, so ReadChild and OnRefreshParts must give
    // the parts the same ones.
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIListBox::OnScrollBarMoved, EVENT_CHANGED, "_ScrollBar"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIListBox::OnItemActivated, EVENT_CHANGED, "_ScrollPanel"));
}

void CGUIListBox::FreeBindings()
{
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

bool CGUIListBox::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

void CGUIListBox::OnScrollBarMoved(CGUIHierarchyObject* sender)
{
    (void)sender;
    // Moving the bar changes no length, so the items are placed again without a new UpdateLayout.
    UpdateScroll();
}

void CGUIListBox::OnItemActivated(CGUIHierarchyObject* sender)
{
    // Must run before m_selected is overwritten, because the old item is found through that index.
    UpdateSelectionLook();
    m_selected = m_scrollPanel ? m_scrollPanel->GetActiveChildIndex() : -1;
    // The parent gets the list's name together with the sender object received here, so the name
    // and the pointer can stand for different objects.
    if (CGUICmdTarget* parent = FromObject(GetParent()); parent && parent != this)
        parent->HandleEvent(GetNameText(), EVENT_CHANGED, sender);
}

// ---- Items ---------------------------------------------------------------------------------------

CGUIControl* CGUIListBox::GetItem(int index) const
{
    return m_scrollPanel ? AsControl(m_scrollPanel->GetChild(index)) : nullptr;
}

int CGUIListBox::GetItemCount() const
{
    return m_scrollPanel ? m_scrollPanel->GetChildCount() : 0;
}

CGUIControl* CGUIListBox::AddItem(const char* templateName, const char* itemName, const olk::CLocString& caption,
                                  bool relayout, bool translate, int index)
{
    if (!m_scrollPanel)
        return nullptr;
    // New items are clones of a template held by the panel; if none is found, nothing is added and
    // the result is null.
    CGUIControl* pattern = m_scrollPanel->FindTemplate(templateName);
    if (!pattern)
        return nullptr;
    CGUIControl* item = pattern->Clone();
    item->SetName(itemName ? itemName : "");
    item->SetCaption(caption, translate);
    // An index within the list inserts at that place, and -1 or an index outside it appends. With
    // 3 items, 2 inserts and 3 appends.
    if (index != -1 && index >= 0 && index < GetItemCount())
        m_scrollPanel->InsertChild(index, item, true);
    else
        m_scrollPanel->AddChild(item, true);
    // Without relayout the new item enters m_total only at the next UpdateLayout, so a caller
    // adding many items can lay out once at the end.
    if (relayout) {
        UpdateLayout();
        UpdateScroll();
    }
    return item;
}

CGUIControl* CGUIListBox::AddItemWithCaption(const char* templateName, const char* itemName,
                                             const olk::CLocString& caption)
{
    return AddItem(templateName, itemName, caption, true, false, -1);
}

CGUIControl* CGUIListBox::AddTemplateItem(const char* templateName, bool relayout)
{
    return AddItem(templateName, templateName, olk::CLocString(), relayout, false, -1);
}

CGUIControl* CGUIListBox::AddNamedItem(const char* templateName, const char* itemName, bool relayout)
{
    return AddItem(templateName, itemName, olk::CLocString(), relayout, false, -1);
}

void CGUIListBox::RemoveItem(int index)
{
    CGUIControl* item = GetItem(index);
    if (!item)
        return;
    if (index == m_selected)
        m_selected = -1;
    // The item leaves the panel before it is deleted. Nothing is laid out here, so the gap stays
    // until UpdateLayout and UpdateScroll run.
    m_scrollPanel->RemoveChild(item);
    delete item;
}

void CGUIListBox::Clear()
{
    if (m_scrollPanel) {
        // The panel gives up its active item while the children still exist.
        m_scrollPanel->ForgetActiveItem();
        m_scrollPanel->RemoveAllChildren();
    }
    m_selected = -1;
    if (m_scrollBar) {
        m_scrollBar->SetPosition(0.0f);
        m_scrollBar->SetDragAnchor(0.0f);
    }
    UpdateLayout();
    UpdateScroll();
}

// ---- Selection -----------------------------------------------------------------------------------

int CGUIListBox::GetSelectedIndex()
{
    // The list may have become shorter since the index was stored, so an index past the end turns
    // into no selection.
    if (m_selected >= GetItemCount())
        m_selected = -1;
    return m_selected;
}

CGUIControl* CGUIListBox::GetSelectedItem()
{
    return GetItem(GetSelectedIndex());
}

// Works from two indices: m_selected, which still names the old item, and the panel's active
// child, which is the new one. If both name the same item it is cleared and then set, and so ends
// up selected.
void CGUIListBox::UpdateSelectionLook()
{
    if (CGUIControl* old = GetItem(m_selected))
        old->SetSelectedState(false);
    if (m_scrollPanel)
        if (CGUIControl* active = GetItem(m_scrollPanel->GetActiveChildIndex()))
            active->SetSelectedState(true);
}

void CGUIListBox::SelectItem(int index, bool notify)
{
    if (!m_scrollPanel)
        return;
    if (index == -1) {
        m_scrollPanel->Deactivate(notify);
    } else {
        CGUIControl* item = GetItem(index);
        if (!item)
            return;
        m_scrollPanel->SetActiveChild(item, notify);
    }
    // With notify on, the panel's event may already have led to OnItemActivated and stored the new
    // index. Running this once more then gives the same look.
    UpdateSelectionLook();
    m_selected = index;
}

void CGUIListBox::SelectItemObject(CGUIControl* item, bool notify)
{
    if (!item || !m_scrollPanel || item->GetParent() != m_scrollPanel)
        return;
    const std::vector<CGUIHierarchyObject*>& items = m_scrollPanel->GetChildren();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) {
            SelectItem(static_cast<int>(i), notify);
            return;
        }
}

int CGUIListBox::LengthOf(const CGUIControl* item) const
{
    // Lengths run along the scrolling direction: heights for orientation 0, which is vertical, and
    // widths for 1.
    return m_orientation == 0 ? item->GetHeight() : item->GetWidth();
}

bool CGUIListBox::IsShownItem(int index) const
{
    const CGUIControl* item = GetItem(index);
    return item && !item->IsHidden();
}

int CGUIListBox::FindPrevious() const
{
    // Nothing lies before a missing selection, whereas FindNext starts at item 0 in that case.
    if (m_selected < 0)
        return -1;
    for (int i = m_selected - 1; i >= 0; --i)
        if (IsShownItem(i))
            return i;
    return -1;
}

int CGUIListBox::FindNext() const
{
    for (int i = m_selected < 0 ? 0 : m_selected + 1; i < GetItemCount(); ++i)
        if (IsShownItem(i))
            return i;
    return -1;
}

int CGUIListBox::FindPageUp() const
{
    if (m_selected < 0)
        return -1;
    int64_t sum = 0;
    int last = -1;
    for (int i = m_selected - 1; i >= 0; --i) {
        if (!IsShownItem(i))
            continue;
        // Lengths are added until they fill the visible length. With 100 visible, rows of 30 and
        // row 9 selected, rows 8 to 5 make 120, so 5 is the target. If the rows run out first, the
        // farthest shown one is taken.
        sum += LengthOf(GetItem(i));
        last = i;
        if (sum >= m_visible)
            return i;
    }
    return last;
}

int CGUIListBox::FindPageDown() const
{
    int64_t sum = 0;
    int last = -1;
    // Without a selection the page is counted from item 0: rows of 30 with 100 visible lead to row
    // 3.
    for (int i = m_selected < 0 ? 0 : m_selected + 1; i < GetItemCount(); ++i) {
        if (!IsShownItem(i))
            continue;
        sum += LengthOf(GetItem(i));
        last = i;
        if (sum >= m_visible)
            return i;
    }
    return last;
}

CGUIControl* CGUIListBox::SelectTarget(int index, bool notify)
{
    // A search without a result arrives as -1 and relies on GetItem giving null for it. It must
    // not reach SelectItem, where -1 means deselect.
    CGUIControl* item = GetItem(index);
    if (!item)
        return nullptr;
    SelectItem(index, notify);
    EnsureVisible(item);
    return item;
}

CGUIControl* CGUIListBox::SelectNext(bool notify)
{
    // Called for its side effect: an index past the end is reset before the search starts from it.
    GetSelectedIndex();
    return SelectTarget(FindNext(), notify);
}

CGUIControl* CGUIListBox::SelectPrevious(bool notify)
{
    GetSelectedIndex();
    return SelectTarget(FindPrevious(), notify);
}

CGUIControl* CGUIListBox::SelectPageDown(bool notify)
{
    GetSelectedIndex();
    return SelectTarget(FindPageDown(), notify);
}

CGUIControl* CGUIListBox::SelectPageUp(bool notify)
{
    GetSelectedIndex();
    return SelectTarget(FindPageUp(), notify);
}

// ---- Layout and scrolling ------------------------------------------------------------------------

float CGUIListBox::GetScrollPosition() const
{
    return m_scrollBar ? m_scrollBar->GetPosition() : 0.0f;
}

void CGUIListBox::SetScroll(float position)
{
    if (m_scrollBar) {
        m_scrollBar->SetPosition(position);
        m_scrollBar->SetDragAnchor(position);
    }
    // The position is set first because UpdateLayout may put it back to 0 when everything fits;
    // UpdateScroll then reads the final value.
    UpdateLayout();
    UpdateScroll();
}

void CGUIListBox::ClearAndRefreshMouseOver()
{
    // Items can move under a mouse that stays still, so the old hover state is dropped and found
    // afresh.
    ClearMouseOverTree();
    RefreshMouseOver();
}

void CGUIListBox::UpdateLayout()
{
    if (!m_scrollBar || !m_scrollPanel)
        return;
    // The visible length is the panel's clip size, not its own size, so the clip rectangle has to
    // be set before this runs.
    m_visible = m_orientation == 0 ? m_scrollPanel->GetClipHeight() : m_scrollPanel->GetClipWidth();
    const int count = GetItemCount();
    int64_t total = 0;
    // Without automatic layout the total stays 0, and the list then counts as fitting.
    if (m_autoLayout)
        for (int i = 0; i < count; ++i)
            if (IsShownItem(i))
                total += LengthOf(GetItem(i));
    m_total = Saturate(total);
    const bool fits = m_total <= m_visible;
    m_scrollBar->SetNoScroll(fits);
    m_scrollBar->Show();
    // A bar hidden here also returns to 0, so that the items start at the beginning. The steps
    // below are not needed then, and hover is refreshed by the UpdateScroll that follows.
    if (m_hidesWhenNotNeeded && fits) {
        m_scrollBar->Hide();
        m_scrollBar->SetPosition(0.0f);
        return;
    }
    // The slider shows the visible share: 100 of 400 pixels give 0.25. An empty list gets 1, which
    // also avoids a division by zero.
    m_scrollBar->SetSliderLength(m_total == 0 ? 1.0f : static_cast<float>(m_visible) / static_cast<float>(m_total));
    if (m_visible >= m_total)
        m_scrollBar->SetPosition(0.0f);
    const bool scrolls = m_visible < m_total && m_total != 0;
    const float range = static_cast<float>(static_cast<int64_t>(m_total) - m_visible);
    // Steps are fractions of the scrollable range, total minus visible. For 20 items of 400 pixels
    // in all with 100 visible, a line is 20/300, about 0.067, and a page 100/300, about 0.33. The
    // scrolls test keeps the divisor above zero.
    m_scrollBar->SetLineStep(scrolls && count > 0 ? static_cast<float>(m_total) / static_cast<float>(count) / range
                                                  : 0.0f);
    m_scrollBar->SetPageStep(scrolls && count > 0 ? static_cast<float>(m_visible) / range : 0.0f);
    ClearAndRefreshMouseOver();
}

void CGUIListBox::UpdateScroll()
{
    if (!m_scrollBar || !m_scrollPanel)
        return;
    // Position 0.25 with a total of 500 and 100 visible gives an offset of 100, so an item that
    // starts at 80 lands 20 pixels before the clip edge. Both lengths are those of the last
    // UpdateLayout.
    const int64_t offset = static_cast<int64_t>(m_scrollBar->GetPosition() *
                                                static_cast<float>(static_cast<int64_t>(m_total) - m_visible));
    if (m_autoLayout) {
        int64_t sum = 0;
        for (int i = 0; i < GetItemCount(); ++i) {
            if (!IsShownItem(i))
                continue;   // a hidden item keeps its place and takes no room
            CGUIControl* item = GetItem(i);
            if (m_orientation == 0) {
                item->SetPosY(Saturate(GetClipY() + sum - offset));
                sum += item->GetHeight();
            } else {
                item->SetPosX(Saturate(GetClipX() + sum - offset));
                sum += item->GetWidth();
            }
        }
    }
    ClearAndRefreshMouseOver();
}

void CGUIListBox::BeginUpdate()
{
    // Only the outermost call saves, so nested pairs keep the state from before the first change.
    if (m_updateDepth == 0) {
        m_savedTotal = m_total;
        m_savedPosition = GetScrollPosition();
    }
    ++m_updateDepth;
}

void CGUIListBox::EndUpdate()
{
    if (--m_updateDepth > 0)
        return;
    // A call without a matching BeginUpdate takes the depth to -1, and this brings it back to 0.
    m_updateDepth = 0;
    float position = 0.0f;
    // Keeps the pixel offset, not the fraction: a saved total of 300 with 100 visible at 0.5 is
    // 100 pixels, which against a total of 500 becomes 100/400, or 0.25. If the list shrank, the
    // clamp holds the result at 1.
    if (m_total > m_visible)
        position = Clamp01(static_cast<float>(static_cast<double>(static_cast<int64_t>(m_savedTotal) - m_visible) *
                                              m_savedPosition /
                                              static_cast<double>(static_cast<int64_t>(m_total) - m_visible)));
    if (m_scrollBar) {
        m_scrollBar->SetPosition(position);
        m_scrollBar->SetDragAnchor(position);
    }
    UpdateLayout();
    UpdateScroll();
}

bool CGUIListBox::EnsureVisible(CGUIControl* item)
{
    // With nothing to scroll the answer is true before the item is even checked. This also keeps
    // the range used as divisor below above zero.
    if (m_visible >= m_total)
        return true;
    if (!item || !m_scrollPanel || item->GetParent() != m_scrollPanel)
        return false;
    int64_t before = 0;
    bool found = false;
    for (int i = 0; i < GetItemCount(); ++i) {
        CGUIControl* current = GetItem(i);
        if (current == item) {
            found = true;
            break;
        }
        // Hidden items take no room in UpdateScroll, so they must not count here either.
        if (current && !current->IsHidden())
            before += LengthOf(current);
    }
    if (!found)
        return false;
    const float range = static_cast<float>(static_cast<int64_t>(m_total) - m_visible);
    const float top = GetScrollPosition() * range;
    const int64_t length = LengthOf(item);
    if (top <= static_cast<float>(before) && top + static_cast<float>(m_visible) > static_cast<float>(before + length))
        return true;
    // Scrolls only as far as needed. Take an item from 200 to 230, a total of 500 and 100 visible:
    // from offset 300 it goes to the top edge at 200/400, or 0.5; from offset 0 it goes to the
    // bottom edge at 130/400, or 0.325.
    const float position = top > static_cast<float>(before) ? static_cast<float>(before) / range
                                                            : static_cast<float>(before + length - m_visible) / range;
    SetScroll(Clamp01(position));
    return true;
}

// ---- Look, parts and input -----------------------------------------------------------------------

void CGUIListBox::RefreshLook()
{
    CGUIControl::RefreshLook();
    if (!m_scrollBar || !m_scrollPanel)
        return;
    // Carries out the auto-resize that SetAutoResize only noted during reading, now that both
    // parts exist.
    if (m_pendingAutoResize)
        SetAutoResize(true, true);
    UpdateLayout();
    UpdateScroll();
}

void CGUIListBox::OnRefreshParts()
{
    if (!m_scrollPanel) {
        auto* panel = new CGUIScrollPanel(this);
        panel->SetName("_ScrollPanel");
        m_scrollPanel = panel;
        panel->RefreshLook();
        AddChild(panel, true);
    }
    if (!m_scrollBar) {
        auto* bar = new CGUIScrollBar(this);
        bar->SetOrientation(CGUIScrollBar::HORIZONTAL);
        bar->SetName("_ScrollBar");
        m_scrollBar = bar;
        bar->RefreshLook();
        AddChild(bar, true);
    }
}

int CGUIListBox::OnWheelOver(int steps)
{
    if (m_scrollBar) {
        if (steps > 0)
            m_scrollBar->OnLineBack(m_scrollBar);
        else if (static_cast<int16_t>(steps) < 0)
            m_scrollBar->OnLineForward(m_scrollBar);
    }
    return 0;
}

void CGUIListBox::DrawDummy()
{
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    Canvas& canvas = *m_canvas;
    canvas.Clear();
    if (IsContainerType() || IsLabelType() || m_dummyStyle == DS_NO_DUMMY) {
        // Uploaded even when nothing is drawn, so that the emptied canvas replaces an earlier
        // drawing.
        canvas.Upload();
        return;
    }
    const InterfaceColor& c = m_colors[CI_WINDOW];
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    canvas.SetColour(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
    canvas.AddQuad({0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0});
    if (IsActive()) {
        const Canvas::Colour black{0.0f, 0.0f, 0.0f};
        // Frame lines cover both end pixels, so a side of 64 runs from 0 to 63, while the filled
        // quad takes the full size.
        canvas.AddFrame(0, w - 1, 0, h - 1, 0.5f, black, black);
    }
    canvas.Upload();
}

// ---- Resizing ------------------------------------------------------------------------------------

void CGUIListBox::OnParentResized(int dx, int dy, int& dw, int& dh, bool restart)
{
    if (ResizeBy(dx, dy, dw, dh, restart))
        return;
    // The deltas are taken by value because OnParentResized receives dw and dh by reference; what
    // one part does to them must not reach the next.
    auto follow = [restart](CGUIWnd* part, int pdx, int pdy, int pdw, int pdh) {
        if (part && part->IsAutoResize())
            part->OnParentResized(pdx, pdy, pdw, pdh, restart);
    };
    CGUIWnd* panel = m_scrollPanel;
    CGUIWnd* bar = m_scrollBar;
    if (m_orientation == 0) {
        follow(panel, 0, 0, dw, dh);
        follow(bar, dw, 0, 0, dh);   // moves with the right edge and grows in height
    } else {
        follow(panel, 0, 0, dw, dh);
        // The horizontal case mirrors the one above: the bar moves with the bottom edge and grows
        // in width.
        follow(bar, 0, dh, dw, 0);
    }
    UpdateLayout();
    UpdateScroll();
}

void CGUIListBox::SetAutoResize(bool on, bool parts)
{
    // While a definition is being read the parts may not exist yet, so the request is only
    // remembered.
    if (m_readingDefinition) {
        m_pendingAutoResize = on;
        return;
    }
    CGUIControl::SetAutoResize(on, parts);
    if (!parts)
        return;
    if (m_scrollPanel)
        m_scrollPanel->SetAutoResize(on, parts);
    if (m_scrollBar)
        m_scrollBar->SetAutoResize(on, parts);
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUIListBox::ReadDefinition(Loader& loader)
{
    m_readingDefinition = true;
    m_pendingAutoResize = false;
    const int result = CGUIControl::ReadDefinition(loader);
    // Cleared before the result is returned, so a failed read also ends the deferral in
    // SetAutoResize.
    m_readingDefinition = false;
    return result;
}

int CGUIListBox::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(ListBoxTable());
    switch (loader.ReadKeyword()) {
    case LK_HORIZONTAL:
        m_orientation = 1;
        return 1;
    case LK_VERTICAL:
        m_orientation = 0;
        return 1;
    case LK_SCROLLBAR_HIDES_WHEN_NOT_NEEDED:
        m_hidesWhenNotNeeded = true;
        return 1;
    default:
        return 0;
    }
}

int CGUIListBox::ReadChild(Loader& loader)
{
    loader.SetKeywordTable(GUIListBoxChildKeywordTable());
    const int keyword = loader.ReadKeyword();
    CGUIControl* part = nullptr;
    const char* name = nullptr;
    if (keyword == GUI_SCROLLPANEL_KEYWORD) {
        part = new CGUIScrollPanel(this);
        name = "_ScrollPanel";
    } else if (keyword == ScrollBarKeywordId()) {
        part = new CGUIScrollBar(this);
        name = "_ScrollBar";
    } else {
        // The keyword goes back to the loader so that the base class can read it again with its
        // own table.
        loader.PushBack();
        return CGUIControl::ReadChild(loader);
    }
    // A failed part has not joined the tree and is deleted here; the part already in use stays.
    if (part->ReadDefinition(loader) == -1) {
        delete part;
        return -1;
    }
    part->SetName(name);
    // A second block of the same part replaces the first.
    CGUIControl* old = nullptr;
    if (keyword == GUI_SCROLLPANEL_KEYWORD) {
        old = m_scrollPanel;
        m_scrollPanel = static_cast<CGUIScrollPanel*>(part);
    } else {
        old = m_scrollBar;
        m_scrollBar = static_cast<CGUIScrollBar*>(part);
    }
    // The member already points to the new part, so it does not refer to the old one while that is
    // removed and deleted.
    if (old) {
        RemoveChild(old);
        delete old;
    }
    AddChild(part, true);
    return 1;
}

void CGUIListBox::WriteHeader(MDSOutStream& stream)
{
    WriteGUIChildKeyword(stream, "LISTBOX");
}

void CGUIListBox::WriteProperties(MDSOutStream& stream)
{
    stream.SetKeywordTable(ListBoxTable());
    stream.WriteKeyword(m_orientation == 1 ? LK_HORIZONTAL : LK_VERTICAL);
    if (m_hidesWhenNotNeeded) {
        stream.NewLine();
        stream.WriteKeyword(LK_SCROLLBAR_HIDES_WHEN_NOT_NEEDED);
    }
    stream.NewLine();
    CGUIControl::WriteProperties(stream);
}

void CGUIListBox::MemoryReport(MemoryUsageReport& report)
{
    CGUIControl::MemoryReport(report);
    // Counts only the bytes this class adds to CGUIControl, whose share is left to the base call.
    report.Add(static_cast<uint32_t>(sizeof(CGUIListBox) - sizeof(CGUIControl)), "GUIListBox");
}

CGUIControl* CGUIListBox::Clone()
{
    return new CGUIListBox(*this);
}
