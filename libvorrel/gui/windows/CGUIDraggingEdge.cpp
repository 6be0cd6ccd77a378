/*
 * Turns mouse drags on one side or corner of a parent window into a resize of that window, and
 * keeps the handle itself in place when the window changes size. A press restarts the parent's
 * resize state, then each drag event turns the pointer's movement into a size change and, for top
 * and left sides, a matching move. The parent's resize step in turn reaches OnParentResized here,
 * where the edge type decides whether the handle moves, stretches or stays. Edge type and box flag
 * are read from and written to definitions through a keyword table.
 */
#include "libvorrel/gui/windows/CGUIDraggingEdge.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <cstring>

namespace {

enum EdgeKeyword
{
    EK_TOP = 1, EK_BOX_EDGE, EK_BOTTOM, EK_LEFT, EK_RIGHT, EK_TOP_LEFT, EK_TOP_RIGHT, EK_BOTTOM_LEFT, EK_BOTTOM_RIGHT
};

// The id of DRAGGING_EDGE among the child keywords of a CONTROLS section.
constexpr int CHILD_DRAGGING_EDGE = 8;

// Built on the first call and shared by all edges for both reading and writing.
KeywordTable& EdgeTable()
{
    static KeywordTable table = {{EK_TOP, "TOP"},           {EK_BOX_EDGE, "BOX_EDGE"},
                                 {EK_BOTTOM, "BOTTOM"},     {EK_LEFT, "LEFT"},
                                 {EK_RIGHT, "RIGHT"},       {EK_TOP_LEFT, "TOP_LEFT"},
                                 {EK_TOP_RIGHT, "TOP_RIGHT"}, {EK_BOTTOM_LEFT, "BOTTOM_LEFT"},
                                 {EK_BOTTOM_RIGHT, "BOTTOM_RIGHT"}};
    return table;
}

// The keyword of each edge type, in type order.
constexpr int EDGE_KEYWORDS[] = {EK_TOP,      EK_BOTTOM,    EK_LEFT,        EK_RIGHT,
                                 EK_TOP_LEFT, EK_TOP_RIGHT, EK_BOTTOM_LEFT, EK_BOTTOM_RIGHT};

// A corner type satisfies one horizontal and one vertical test of these four, so dragging it
// changes both dimensions; a plain side satisfies one test and leaves the other dimension alone.
bool DragsLeft(int type)
{
    return type == CGUIDraggingEdge::EDGE_LEFT || type == CGUIDraggingEdge::EDGE_TOP_LEFT ||
           type == CGUIDraggingEdge::EDGE_BOTTOM_LEFT;
}

bool DragsRight(int type)
{
    return type == CGUIDraggingEdge::EDGE_RIGHT || type == CGUIDraggingEdge::EDGE_TOP_RIGHT ||
           type == CGUIDraggingEdge::EDGE_BOTTOM_RIGHT;
}

bool DragsTop(int type)
{
    return type == CGUIDraggingEdge::EDGE_TOP || type == CGUIDraggingEdge::EDGE_TOP_LEFT ||
           type == CGUIDraggingEdge::EDGE_TOP_RIGHT;
}

bool DragsBottom(int type)
{
    return type == CGUIDraggingEdge::EDGE_BOTTOM || type == CGUIDraggingEdge::EDGE_BOTTOM_LEFT ||
           type == CGUIDraggingEdge::EDGE_BOTTOM_RIGHT;
}

} // namespace

CGUIDraggingEdge::CGUIDraggingEdge(CGUIWnd* parent) : CGUIControl(parent)
{
    // The parent's resize step reaches only children that resize with it.
    SetAutoResize(true, false);
}

CGUIDraggingEdge::CGUIDraggingEdge(const CGUIDraggingEdge& source)
    : CGUIControl(source), m_edgeType(source.m_edgeType), m_boxEdge(source.m_boxEdge)
{
}

CGUIDraggingEdge::~CGUIDraggingEdge() = default;

const char* CGUIDraggingEdge::GetClassName() const
{
    return "CGUIDraggingEdge";
}

bool CGUIDraggingEdge::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIDraggingEdge") == 0;
}

bool CGUIDraggingEdge::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// Can be null, so callers test the result before using it.
CGUIWnd* CGUIDraggingEdge::ParentWindow() const
{
    return AsWnd(GetParent());
}

void CGUIDraggingEdge::OnLeftDownHook(int /*x*/, int /*y*/)
{
    // The parent's wanted size starts again from its current size.
    if (CGUIWnd* parent = ParentWindow()) {
        // The size changes go in by reference, so even a zero change needs variables.
        int dw = 0;
        int dh = 0;
        parent->OnParentResized(0, 0, dw, dh, true);
    }
}

void CGUIDraggingEdge::OnLeftDrag(int x, int y, bool /*inside*/)
{
    CGUIWnd* parent = ParentWindow();
    const int dx = x - m_pressX;
    const int dy = y - m_pressY;
    // Moving the press point makes each event count only the distance since the last one: a press
    // at x 100 dragged to 103 and then 105 gives dx 3, then 2.
    m_pressX = x;
    m_pressY = y;
    if (!parent)
        return;
    // Moving a left or top side towards negative coordinates enlarges the parent, hence the sign
    // change: dx -10 on a left edge gives dw 10.
    int dw = DragsLeft(m_edgeType) ? -dx : DragsRight(m_edgeType) ? dx : 0;
    int dh = DragsTop(m_edgeType) ? -dy : DragsBottom(m_edgeType) ? dy : 0;
    // A dragged top or left side moves the parent by the size change its limits let through, so that
    // the opposite side stays where it is; at a limit nothing moves.
    int allowedW = dw;
    int allowedH = dh;
    parent->ClampResizeDelta(allowedW, allowedH);
    const int moveX = DragsLeft(m_edgeType) ? -allowedW : 0;
    const int moveY = DragsTop(m_edgeType) ? -allowedH : 0;
    // The move uses the clamped change but the size change is passed on in full. If 10 more pixels
    // are asked for on the left and the limits allow 4, moveX is -4 while dw is still 10.
    parent->OnParentResized(moveX, moveY, dw, dh, false);
}

void CGUIDraggingEdge::OnParentResized(int /*dx*/, int /*dy*/, int& dw, int& dh, bool restart)
{
    const CGUIWnd* parent = ParentWindow();
    const int parentWidth = parent ? parent->GetWidth() : 0;
    const int parentHeight = parent ? parent->GetHeight() : 0;
    // Stands in for the dimension a plain side must not stretch in, so a top or bottom edge
    // follows only the parent's width and a left or right edge only its height.
    int zero = 0;
    switch (m_edgeType) {
    case EDGE_TOP:
        // A box edge keeps its size and is centred along its side: in a parent 200 wide, a handle
        // 20 wide goes to x 100 - 10 = 90. Without the flag the edge stretches with the side
        // instead.
        if (m_boxEdge)
            SetPosX(parentWidth / 2 - GetWidth() / 2);
        else
            CGUIWnd::OnParentResized(0, 0, dw, zero, restart);
        break;
    case EDGE_BOTTOM:
        if (m_boxEdge) {
            MoveBy(0, dh, 0);
            SetPosX(parentWidth / 2 - GetWidth() / 2);
        } else {
            CGUIWnd::OnParentResized(0, dh, dw, zero, restart);
        }
        break;
    case EDGE_LEFT:
        if (m_boxEdge)
            SetPosY(parentHeight / 2 - GetHeight() / 2);
        else
            CGUIWnd::OnParentResized(0, 0, zero, dh, restart);
        break;
    case EDGE_RIGHT:
        if (m_boxEdge) {
            MoveBy(dw, 0, 0);
            SetPosY(parentHeight / 2 - GetHeight() / 2);
        } else {
            CGUIWnd::OnParentResized(dw, 0, zero, dh, restart);
        }
        break;
    case EDGE_TOP_RIGHT:
        MoveBy(dw, 0, 0);
        break;
    case EDGE_BOTTOM_LEFT:
        MoveBy(0, dh, 0);
        break;
    case EDGE_BOTTOM_RIGHT:
        MoveBy(dw, dh, 0);
        break;
    default:   // top-left: the corner stays where the parent's origin is
        break;
    }
}

// Returns 1 when the keyword was one of the edge's own and 0 otherwise, with both fields
// unchanged. A later type keyword replaces an earlier one, while BOX_EDGE combines with whichever
// type is set.
int CGUIDraggingEdge::ReadProperty(Loader& loader)
{
    loader.SetKeywordTable(EdgeTable());
    switch (loader.ReadKeyword()) {
    case EK_TOP: m_edgeType = EDGE_TOP; return 1;
    case EK_BOX_EDGE: m_boxEdge = true; return 1;
    case EK_BOTTOM: m_edgeType = EDGE_BOTTOM; return 1;
    case EK_LEFT: m_edgeType = EDGE_LEFT; return 1;
    case EK_RIGHT: m_edgeType = EDGE_RIGHT; return 1;
    case EK_TOP_LEFT: m_edgeType = EDGE_TOP_LEFT; return 1;
    case EK_TOP_RIGHT: m_edgeType = EDGE_TOP_RIGHT; return 1;
    case EK_BOTTOM_LEFT: m_edgeType = EDGE_BOTTOM_LEFT; return 1;
    case EK_BOTTOM_RIGHT: m_edgeType = EDGE_BOTTOM_RIGHT; return 1;
    default: return 0;
    }
}

void CGUIDraggingEdge::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(GUIChildKeywordTable());
    stream.WriteKeyword(CHILD_DRAGGING_EDGE);
}

void CGUIDraggingEdge::WriteProperties(MDSOutStream& stream)
{
    // Keyword ids have meaning only within the current table: 8 is BOTTOM_LEFT here but
    // DRAGGING_EDGE in the child table that WriteHeader selects.
    stream.SetKeywordTable(EdgeTable());
    if (m_boxEdge) {
        stream.WriteKeyword(EK_BOX_EDGE);
        stream.NewLine();
    }
    // The type indexes EDGE_KEYWORDS because BOX_EDGE sits among the type ids, so no fixed offset
    // would convert one to the other. A type outside the array writes no keyword.
    if (m_edgeType >= 0 && m_edgeType < static_cast<int>(std::size(EDGE_KEYWORDS))) {
        stream.WriteKeyword(EDGE_KEYWORDS[m_edgeType]);
        stream.NewLine();
    }
    CGUIControl::WriteProperties(stream);
}

CGUIControl* CGUIDraggingEdge::Clone()
{
    return new CGUIDraggingEdge(*this);
}
