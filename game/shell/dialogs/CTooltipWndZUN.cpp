/*
 * Sizes a framed tooltip to its text and places it by the mouse. The constructor gives the frame
 * pieces their resize modes and remembers the text control. SetCaption must come before
 * PlaceNearMouse, which measures the laid-out text, lets ComputeRect work out the rectangle and
 * passes the size change on to the pieces. Without a text control both calls do nothing.
 */
#include "game/shell/dialogs/CTooltipWndZUN.h"

#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/gui/windows/GUIWndManager.h"

#include <cstring>

namespace {

// The frame pieces and the modes they get; -1 leaves the mode of the definition.
struct PieceModes
{
    const char* name;
    int horizontal;
    int vertical;
};

constexpr int AS_DEFINED = -1;

// Pieces on the right move with the width and pieces at the bottom move with the height, while the
// edges between corners stretch along their length. This keeps the frame closed at different
// sizes.
const PieceModes PIECES[] = {
    {"Text", CGUIWnd::RT_RESIZE, CGUIWnd::RT_RESIZE},
    {"Top", CGUIWnd::RT_RESIZE, AS_DEFINED},
    {"TopRight", CGUIWnd::RT_MOVE, AS_DEFINED},
    {"Right", CGUIWnd::RT_MOVE, CGUIWnd::RT_RESIZE},
    {"BottomRight", CGUIWnd::RT_MOVE, CGUIWnd::RT_MOVE},
    {"Down", CGUIWnd::RT_RESIZE, CGUIWnd::RT_MOVE},
    {"BottomLeft", AS_DEFINED, CGUIWnd::RT_MOVE},
    {"Left", AS_DEFINED, CGUIWnd::RT_RESIZE},
};

} // namespace

CTooltipWndZUN::CTooltipWndZUN(const char* definitionFile, GUIScreen* desktop) : CGUIToolTip(definitionFile, desktop)
{
    SetAutoResize(true, false);
    for (const PieceModes& piece : PIECES) {
        CGUIWnd* child = AsWnd(FindDirectChild(piece.name));
        if (!child)
            continue;
        child->SetAutoResize(true, false);
        // SetResizeType takes both axes at once, so an axis marked AS_DEFINED is filled with the
        // child's current mode to keep it.
        child->SetResizeType(piece.horizontal == AS_DEFINED ? child->GetResizeTypeX() : piece.horizontal,
                             piece.vertical == AS_DEFINED ? child->GetResizeTypeY() : piece.vertical);
        if (std::strcmp(piece.name, "Text") == 0)
            m_textControl = child;
    }
    SetMinSize(MIN_WIDTH, MIN_HEIGHT);
    SetMaxSize(MAX_WIDTH, MAX_HEIGHT);
}

CTooltipWndZUN::~CTooltipWndZUN() = default;

const char* CTooltipWndZUN::GetClassName() const
{
    return "CTooltipWndZUN";
}

bool CTooltipWndZUN::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CTooltipWndZUN") == 0;
}

// The base calls are qualified because a plain IsClass would reach this class's override, which
// accepts only its own name and would miss the CGUIWnd one.
bool CTooltipWndZUN::IsDerivedFrom(const char* name) const
{
    if (name && std::strcmp(name, "CGUIToolTip") == 0)
        return true;
    return CGUIWnd::IsDerivedFrom(name) || CGUIWnd::IsClass(name);
}

void CTooltipWndZUN::SetCaption(const olk::CLocString& text, bool translate)
{
    if (!m_textControl)
        return;
    m_textControl->SetCaption(text, translate);
    // A text already laid out is rebuilt at once, so that the next PlaceNearMouse measures the new
    // caption rather than the old one.
    if (CGUITextModel* model = m_textControl->GetTextModel(); model && model->GetLaidOutModel())
        model->Rebuild();
}

// Pads the text equally on both sides, then puts the box above the mouse with its left edge at the
// mouse. Text of 100 by 20 at (8, 6) with margins 2 and 1 gives 120 by 34. With the mouse at x 750
// on a desktop 800 wide, the box would end at 870, so x becomes 680 - EDGE. With the mouse at y
// 20, the top would be -14 and is set to EDGE instead.
void CTooltipWndZUN::ComputeRect(int textWidth, int textHeight, int textX, int textY, int marginX, int marginY,
                                 int mouseX, int mouseY, int desktopWidth, int& x, int& y, int& width, int& height)
{
    width = textWidth + 2 * (textX + marginX);
    height = textHeight + 2 * (textY + marginY);
    x = mouseX;
    if (x + width > desktopWidth - EDGE)
        x = desktopWidth - EDGE - width;
    y = mouseY - height;
    if (y <= EDGE)
        y = EDGE;
}

void CTooltipWndZUN::PlaceNearMouse()
{
    if (!m_textControl)
        return;
    // The model may be null, in which case both margins count as 0 and only the control's own
    // offset pads the text.
    const CGUITextModel* model = m_textControl->GetTextModel();
    const int mouseX = GetManager() ? GetManager()->GetInputState().x : 0;
    const int mouseY = GetManager() ? GetManager()->GetInputState().y : 0;
    const int desktopWidth = GetDesktop() ? GetDesktop()->GetWidth() : 0;
    int x = 0, y = 0, width = 0, height = 0;
    ComputeRect(m_textControl->GetTextWidth(), m_textControl->GetTextHeight(), m_textControl->GetPosX(),
                m_textControl->GetPosY(), model ? model->GetMargin() : 0, model ? model->GetY() : 0, mouseX, mouseY,
                desktopWidth, x, y, width, height);
    SetPosX(x);
    SetPosY(y);
    // OnParentResized takes differences, not sizes: a tooltip 100 wide that needs 120 passes 20,
    // and one that already fits passes 0. They must be taken before that call, while GetWidth and
    // GetHeight still give the old size.
    int dw = width - GetWidth();
    int dh = height - GetHeight();
    OnParentResized(0, 0, dw, dh, true);
}
