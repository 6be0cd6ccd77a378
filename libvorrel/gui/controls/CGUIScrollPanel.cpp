/*
 * Hosts the items of a list box and stands between them and the list box. Notifications from items
 * arrive in HandleEvent, which turns an item's activation into the list box's change event and
 * forwards the rest. GetListBox finds the parent again at each use, so no pointer to it is stored
 * here and the methods cope with its absence. Removal is bracketed by the list box's update calls,
 * and a resize is passed to the items only along the list's cross direction.
 */
#include "libvorrel/gui/controls/CGUIScrollPanel.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/drawables/Canvas.h"

#include <cstring>
#include <vector>

namespace {

constexpr int EVENT_CHANGED = 3;

}

KeywordTable& GUIListBoxChildKeywordTable()
{
    // Built once, on the first call, by copying the ids and names of the common child table and
    // appending SCROLLPANEL. An entry added to the common table after that call does not appear
    // here.
    static KeywordTable table = [] {
        const KeywordTable& children = GUIChildKeywordTable();
        std::vector<KeywordTable::Entry> entries;
        for (int i = 0; i < children.Count(); ++i)
            entries.push_back({children.Ids()[i], children.Names()[i]});
        entries.push_back({GUI_SCROLLPANEL_KEYWORD, "SCROLLPANEL"});
        return KeywordTable(std::span<const KeywordTable::Entry>(entries));
    }();
    return table;
}

CGUIScrollPanel::CGUIScrollPanel(CGUIWnd* parent) : CGUIControlPanel(parent) {}

CGUIScrollPanel::CGUIScrollPanel(const CGUIScrollPanel& source) : CGUIControlPanel(source) {}

CGUIScrollPanel::~CGUIScrollPanel() = default;

const char* CGUIScrollPanel::GetClassName() const
{
    return "CGUIScrollPanel";
}

bool CGUIScrollPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIScrollPanel") == 0;
}

bool CGUIScrollPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControlPanel") == 0) || CGUIControlPanel::IsDerivedFrom(name);
}

// The static_cast is valid only after the class-name test. The exact class and a derived class are
// separate questions, so both are asked. A panel that is its own parent counts as having no list
// box.
CGUIListBox* CGUIScrollPanel::GetListBox() const
{
    CGUIHierarchyObject* parent = GetParent();
    if (!parent || parent == this)
        return nullptr;
    return parent->IsClass("CGUIListBox") || parent->IsDerivedFrom("CGUIListBox") ? static_cast<CGUIListBox*>(parent)
                                                                                   : nullptr;
}

CGUIHierarchyObject* CGUIScrollPanel::RemoveChild(CGUIHierarchyObject* child)
{
    // Looked up once before the removal, so that BeginUpdate and EndUpdate reach the same list box
    // and stay paired.
    CGUIListBox* listBox = GetListBox();
    if (listBox)
        listBox->BeginUpdate();
    // An index left pointing at a deleted item would keep a later item at that place from activating.
    if (child && child->GetParent() == this && child->GetIndex() == m_activeChild)
        m_activeChild = -1;
    // Runs after the active-item check, which still needs the child's parent and index from before
    // the removal.
    CGUIHierarchyObject* removed = CGUIControlPanel::RemoveChild(child);
    if (listBox)
        listBox->EndUpdate();
    return removed;
}

bool CGUIScrollPanel::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    if (!IsLive())
        return false;
    CGUIListBox* listBox = GetListBox();
    if (!listBox)
        return false;
    // The sender is dereferenced only after FromObject has yielded a live item. An activation
    // counts only from a direct child; one sent by something deeper inside an item is forwarded as
    // it is.
    const CGUICmdTarget* item = FromObject(sender);
    // The event carries the panel's name but the item as sender, so the list box can tell which
    // item was chosen. This is the only path that returns the list box's answer.
    if (item && item->IsLive() && sender->GetParent() == this && type == N_ACTIVATED)
        return listBox->HandleEvent(GetNameText(), EVENT_CHANGED, sender);
    // The list box's result is dropped here: the caller gets false even if the list box acted on
    // the notification.
    listBox->HandleEvent(senderName, type, sender);
    return false;
}

void CGUIScrollPanel::DrawDummy()
{
    Canvas* dummy = BeginDummyCanvas();
    if (!dummy)
        return;
    Canvas& canvas = *dummy;
    auto colour = [this](int index) { return CanvasColour(index); };
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    const Canvas::Colour fill = colour(CI_WINDOW);
    canvas.SetColour(fill.r, fill.g, fill.b);
    // The fill is inset by one pixel and the frame runs along the outside. At 100 by 20 the fill
    // spans 1 to 99 across and 1 to 19 down, while the frame spans 0 to 99 and 0 to 19.
    canvas.AddQuad({1, 1, 0}, {1, h - 1, 0}, {w - 1, h - 1, 0}, {w - 1, 1, 0});
    const Canvas::Colour frame = IsActive() ? Canvas::Colour{0.0f, 0.0f, 0.0f} : colour(CI_BTNSHADOW);
    canvas.AddFrame(0, w - 1, 0, h - 1, 0, frame, frame);
    canvas.Upload();
}

void CGUIScrollPanel::WriteHeader(MDSOutStream& stream)
{
    // The table must be set before the keyword is written, because SCROLLPANEL is appended only in
    // this extended table.
    stream.SetKeywordTable(GUIListBoxChildKeywordTable());
    stream.WriteKeyword(GUI_SCROLLPANEL_KEYWORD);
}

void CGUIScrollPanel::OnParentResized(int dx, int dy, int& dw, int& dh, bool restart)
{
    // The clip rectangle grows by the incoming deltas first, before ResizeBy receives dw and dh by
    // reference and could alter them.
    if (dw != 0 || dh != 0) {
        SetClipRect(m_clipX, m_clipY, m_clipWidth + dw, m_clipHeight + dh);
        UpdateClipRects();
    }
    // When the panel itself was resized, docking is the only follow-up; the stretching of items
    // below is for the other case.
    if (ResizeBy(dx, dy, dw, dh, restart)) {
        DockChildren(dx, dy, dw, dh);
        return;
    }
    const CGUIListBox* listBox = GetListBox();
    const bool acrossIsHeight = listBox && listBox->GetOrientation() == 1;
    auto stretch = [&](CGUIControl* item) {
        if (!item || !item->IsAutoResize())
            return;
        // Items change size only across the list. With dw = 30 and dh = 10, orientation 1 passes 0
        // and 10; any other orientation, or no list box, passes 30 and 0. The values are fresh
        // locals because the callee takes references, so one item's changes cannot leak into the
        // next.
        int iw = acrossIsHeight ? 0 : dw, ih = acrossIsHeight ? dh : 0;
        item->OnParentResized(0, 0, iw, ih, true);
    };
    for (CGUIHierarchyObject* object : GetChildren())
        stretch(AsControl(object));
    // Templates get the same stretch as the existing items, which keeps the two in step across the
    // list.
    for (CGUIControl* item : m_templates)
        stretch(item);
    DockChildren(dx, dy, dw, dh);
}

void CGUIScrollPanel::SetAutoResize(bool on, bool parts)
{
    // The base call covers the panel, then the setting is handed to the children whatever the
    // value of parts.
    CGUIControlPanel::SetAutoResize(on, parts);
    for (CGUIHierarchyObject* object : GetChildren())
        if (CGUIWnd* child = AsWnd(object))
            child->SetAutoResize(on, parts);
}

CGUIControl* CGUIScrollPanel::Clone()
{
    return new CGUIScrollPanel(*this);
}
