/*
 * Draws one row of a tree and turns presses on it into expanding or collapsing. The row keeps no
 * tree state: it reads depth, siblings and children from the item in its user data, and changes
 * the item through SetExpanded before asking the view to rebuild the rows. Drawing and hit testing
 * compute the expander box separately from the same depth and height, so a change to one must be
 * made in the other. The text row adds only its class identity and its own Clone.
 */
#include "libvorrel/gui/lists/CGUITreeControl.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/lists/CGUITreeItem.h"
#include "libvorrel/gui/lists/CGUITreeView.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "libvorrel/gui/objects/GUITimerTable.h"

#include <cstring>

CGUITreeControl::CGUITreeControl(CGUIWnd* parent) : CGUIControl(parent) {}

// The press time is not copied, so a press on the source cannot pair with the first press on the
// copy.
CGUITreeControl::CGUITreeControl(const CGUITreeControl& source) : CGUIControl(source), m_lastPressTime(0) {}

CGUITreeControl::~CGUITreeControl() = default;

const char* CGUITreeControl::GetClassName() const
{
    return "CGUITreeControl";
}

bool CGUITreeControl::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUITreeControl") == 0;
}

bool CGUITreeControl::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

bool CGUITreeControl::OnLeftDown(int mouseX, int mouseY)
{
    CGUITreeItem* item = GetItem();
    if (!item)
        return true;
    // The box is 8 units wide and moves 8 to the right per level. At depth 3 it starts at 2 * 8 +
    // 4 = 20 and ends at 28, both included; in a row of height 20 it spans 6 to 14 downwards.
    // DrawDummy draws it at the same place.
    const int x0 = GetAbsPosX() + (item->GetDepth() - 1) * 8 + 4;
    const int y0 = GetAbsPosY() + m_height / 2 - 4;
    const uint32_t now = ::GetGUITime();
    const bool inBox = x0 <= mouseX && mouseX <= x0 + 8 && y0 <= mouseY && mouseY <= y0 + 8;
    // The sum is made in 64 bits so that adding the interval cannot overflow. After a press at
    // 1000, one at 1499 counts as the second and one at 1500 does not.
    const bool secondPress = static_cast<int64_t>(now) < static_cast<int64_t>(m_lastPressTime) + DOUBLE_PRESS_MS;
    if (inBox || secondPress) {
        // A leaf has nothing to toggle, but its press still clears the time below.
        if (!item->GetChildren().empty()) {
            item->SetExpanded(!item->IsExpanded(), false);
            if (CGUITreeView* view = item->GetView())
                view->RebuildRows(item);
        }
        // Clearing the time makes a third quick press start a new pair instead of toggling again.
        m_lastPressTime = 0;
    } else {
        m_lastPressTime = static_cast<int32_t>(now);
    }
    return true;
}

void CGUITreeControl::DrawDummy()
{
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    Canvas& canvas = *m_canvas;
    canvas.Clear();
    // An empty canvas is still uploaded, so an earlier drawing does not stay on screen.
    if (m_dummyStyle == DS_NO_DUMMY) {
        canvas.Upload();
        return;
    }
    auto colour = [this](int index) { return CanvasColour(index); };
    auto setColour = [&canvas](const Canvas::Colour& c) { canvas.SetColour(c.r, c.g, c.b); };
    const bool selected = IsCheckedLook();
    const float W = static_cast<float>(m_width), H = static_cast<float>(m_height);
    setColour(colour(selected ? CI_HIGHLIGHT : CI_WINDOW));
    canvas.AddQuad({0, 0, 0}, {0, H, 0}, {W, H, 0}, {W, 0, 0});
    const CGUITreeItem* item = GetItem();
    // A row without an item shows its background only.
    if (!item) {
        canvas.Upload();
        return;
    }
    constexpr float Z = 0.7f;
    // Integer division matches the one in OnLeftDown: a height of 21 gives 10 in both, which keeps
    // the drawn box on the pressed one.
    const float h = static_cast<float>(m_height / 2);
    const float g = static_cast<float>((item->GetDepth() - 1) * 8);
    auto line = [&canvas](float x1, float y1, float x2, float y2) { canvas.AddLine({x1, y1, Z}, {x2, y2, Z}); };
    setColour(colour(selected ? CI_BTNHIGHLIGHT : CI_BTNSHADOW));
    // An ancestor with a later shown sibling needs its vertical line carried through this row. An
    // ancestor at depth 2 gives x = 8 + 8 = 16, the middle of its own box. The loop stops before
    // the root, which has no parent and no line.
    for (const CGUITreeItem* a = item->GetParent(); a && a->GetParent(); a = a->GetParent())
        if (a->HasShownNextSibling()) {
            const float x = static_cast<float>((a->GetDepth() - 1) * 8 + 8);
            line(x, 0, x, H - 1);
        }
    if (!item->GetChildren().empty()) {
        line(g + 4, h - 4, g + 12, h - 4);
        line(g + 12, h - 4, g + 12, h + 4);
        line(g + 12, h + 4, g + 4, h + 4);
        line(g + 4, h + 4, g + 4, h - 4);
        line(g + 13, h, g + 16, h);
        // This line runs down at g + 16, where the children, one level deeper, draw their own
        // vertical line.
        if (item->IsExpanded())
            line(g + 16, h, g + 16, H - 1);
        // The first item at depth 1 has neither a previous sibling nor a parent line to meet, so
        // nothing is drawn above its box.
        if (item->GetPrevSibling() || item->GetDepth() > 1)
            line(g + 8, 0, g + 8, h - 5);
        if (item->HasShownNextSibling())
            line(g + 8, h + 5, g + 8, H - 1);
        float rgb[3];
        GUISystemColourFloats(selected ? SC_HIGHLIGHTTEXT : SC_WINDOWTEXT, rgb);
        canvas.SetColour(rgb[0], rgb[1], rgb[2]);
        line(g + 6, h, g + 10, h);
        // The horizontal stroke alone is a minus for an expanded item; the upright added here
        // makes it a plus.
        if (!item->IsExpanded())
            line(g + 8, h - 2, g + 8, h + 2);
    } else {
        // For a leaf the line runs to the bottom when a shown sibling follows and ends at the
        // middle when it is the last one.
        line(g + 8, 0, g + 8, item->HasShownNextSibling() ? H - 1 : h);
        line(g + 9, h, g + 16, h);
    }
    canvas.Upload();
}

void CGUITreeControl::WriteHeader(MDSOutStream& stream)
{
    // The text row does not override this method, so it is written under the same keyword.
    static KeywordTable table = {{1, "TREE_CONTROL"}};
    stream.SetKeywordTable(table);
    stream.WriteKeyword(1);
}

CGUIControl* CGUITreeControl::Clone()
{
    return new CGUITreeControl(*this);
}

// ---- Text rows -----------------------------------------------------------------------------------

CGUITextTreeControl::CGUITextTreeControl(CGUIWnd* parent) : CGUITreeControl(parent) {}

CGUITextTreeControl::CGUITextTreeControl(const CGUITextTreeControl& source) : CGUITreeControl(source) {}

CGUITextTreeControl::~CGUITextTreeControl() = default;

const char* CGUITextTreeControl::GetClassName() const
{
    return "CGUITextTreeControl";
}

bool CGUITextTreeControl::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUITextTreeControl") == 0;
}

bool CGUITextTreeControl::IsDerivedFrom(const char* name) const
{
    // Naming the direct base here lets a text row pass the class test that guards casts to
    // CGUITreeControl.
    return (name && std::strcmp(name, "CGUITreeControl") == 0) || CGUITreeControl::IsDerivedFrom(name);
}

CGUIControl* CGUITextTreeControl::Clone()
{
    return new CGUITextTreeControl(*this);
}
