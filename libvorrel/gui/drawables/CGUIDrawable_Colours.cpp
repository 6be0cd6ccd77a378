/*
 * Keeps the interface colours, clear colour and per-state caption colours of a drawable, and fills
 * the canvas that stands in for a missing skin. SetColor and SetClearColor raise m_canvasDirty
 * only when a value changes; UpdateCanvas then calls DrawDummy, which reads style, size and clear
 * colour afresh. RefreshState boils the disabled, mouse, active and checked flags down to one
 * text-colour state. SetTextColorState compares that state with the current one and decides
 * whether caption quads must be rebuilt or a new choice of indices is enough.
 */
#include "libvorrel/gui/drawables/CGUIDrawable.h"

#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/drawables/GUIColours.h"

namespace {

Canvas::Colour SystemColour(int index)
{
    float rgb[3];
    GUISystemColourFloats(index, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

}

void CGUIDrawable::SetColor(int index, uint8_t r, uint8_t g, uint8_t b)
{
    InterfaceColor& colour = m_colors[ClampColor(index)];
    if (colour.r == r && colour.g == g && colour.b == b)
        return;
    colour.r = r, colour.g = g, colour.b = b;
    m_canvasDirty = true;
}

// Maps bytes 0 to 255 onto 0.0 to 1.0, so 51 becomes 0.2 and 255 becomes exactly 1.0.
void CGUIDrawable::GetColor(int index, float& r, float& g, float& b) const
{
    const InterfaceColor& colour = m_colors[ClampColor(index)];
    r = colour.r / 255.0f;
    g = colour.g / 255.0f;
    b = colour.b / 255.0f;
}

// Looks one level up: a colour set on a grandparent arrives only if the parent has inherited it
// first. The set flag of a copied entry stays false, so the next call copies it again.
void CGUIDrawable::InheritColors()
{
    const CGUIDrawable* parent = GetDrawableParent();
    if (!parent)
        return;
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (!m_colors[i].set) {
            m_colors[i].r = parent->m_colors[i].r;
            m_colors[i].g = parent->m_colors[i].g;
            m_colors[i].b = parent->m_colors[i].b;
        }
}

void CGUIDrawable::SetClearColor(float r, float g, float b)
{
    if (m_clearColor[0] == r && m_clearColor[1] == g && m_clearColor[2] == b)
        return;
    m_clearColor[0] = r, m_clearColor[1] = g, m_clearColor[2] = b;
    m_canvasDirty = true;
}

void CGUIDrawable::SetDummyStyle(int style)
{
    m_dummyStyle = style;
    RefreshTextColors();
    InheritColors();
    // The qualified name runs the CGUICmdTarget version directly, past any override.
    CGUICmdTarget::RefreshLook();
}

void CGUIDrawable::RefreshTextColors()
{
    m_text->InheritFrom(nullptr);
}

void CGUIDrawable::RefreshState()
{
    const bool active = IsActive();
    const bool checked = IsCheckedLook();
    int state;
    // Disabled wins over mouse-over, which wins over plain active and checked. An inactive,
    // checked object under the mouse gets TS_CHECKED_FOCUSED.
    if (IsDisabled())
        state = TS_DISABLED;
    else if (m_mouseOver)
        state = active ? (checked ? TS_CHECKED_FOCUSED_ACTIVE : TS_FOCUSED_ACTIVE)
                       : (checked ? TS_CHECKED_FOCUSED : TS_FOCUSED);
    else
        state = active ? (checked ? TS_CHECKED_ACTIVE : TS_ACTIVE) : (checked ? TS_CHECKED : TS_DEFAULT);
    SetTextColorState(state);
}

void CGUIDrawable::SetTextColorState(int state)
{
    // RefreshState does not produce TS_CHECKED_DISABLED, so that state reaches a disabled object
    // only through another caller.
    if (IsDisabled() && state != TS_CHECKED_DISABLED)
        state = TS_DISABLED;
    if (state == m_textColorState)
        return;
    const CGUITextModel& text = *m_text;
    // The colour of a plain caption is part of the material of its quads (see AddCaptionQuads), so
    // a different colour or shading needs new quads. Hypertext takes no colour from the state.
    if (!text.GetText().GetText().IsEmpty() && !text.IsHypertext()) {
        const CGUITextModel::StateColour& now = text.GetStateColour(m_textColorState);
        const CGUITextModel::StateColour& next = text.GetStateColour(state);
        if (now.r != next.r || now.g != next.g || now.b != next.b ||
            text.IsShaded(m_textColorState) != text.IsShaded(state)) {
            m_textColorState = state;
            if (!m_immediateCaption) {
                // Remove first, then mark: RemoveGeometry drops a pending caption mark, so the
                // other order would cut the quads and forget to rebuild them.
                RemoveGeometry(true, false, false);
                MarkGeometryDirty(true, false);
            }
        }
    }
    m_textColorState = state;
    MarkIndicesDirty(false);   // the visible skin parts follow the state
    m_canvasDirty = true;
}

void CGUIDrawable::SetTextColor(int state, int r, int g, int b)
{
    m_text->SetStateColour(state, r, g, b);
    if (!m_text->GetText().GetText().IsEmpty() && !m_text->IsHypertext() && !m_immediateCaption) {
        RemoveGeometry(true, false, false);
        MarkGeometryDirty(true, false);
    }
}

void CGUIDrawable::GetStateTextColor(int state, int& r, int& g, int& b) const
{
    const CGUITextModel::StateColour& colour = m_text->GetStateColour(state);
    r = colour.r, g = colour.g, b = colour.b;
}

void CGUIDrawable::SetTextColorAll(int r, int g, int b)
{
    for (int state = 0; state < TEXT_STATES; ++state)
        m_text->SetStateColour(state, r, g, b);
}

void CGUIDrawable::DrawDummy()
{
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    Canvas& canvas = *m_canvas;
    canvas.Clear();
    if (m_dummyStyle == DS_NO_DUMMY)
        return;
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    const bool border = (m_dummyStyle & DS_BORDER) != 0;
    const bool caption = (m_dummyStyle & DS_CAPTION) != 0;
    const bool active = IsActive();
    const Canvas::Colour borderColour = SystemColour(active ? SC_ACTIVEBORDER : SC_INACTIVEBORDER);

    if (m_dummyStyle & DS_FULL) {
        canvas.SetColour(m_clearColor[0], m_clearColor[1], m_clearColor[2]);
        // With both border and caption, an object of 200 by 100 is filled from (5, 26) to (195,
        // 95), which leaves room for the parts drawn below.
        const float inset = border ? 5.0f : 0.0f;
        const float top = caption ? 26.0f : inset;
        canvas.AddQuad({inset, top, 0}, {inset, h - inset, 0}, {w - inset, h - inset, 0}, {w - inset, top, 0});
    }
    if (caption) {
        const Canvas::Colour left = SystemColour(active ? SC_ACTIVECAPTION : SC_INACTIVECAPTION);
        const Canvas::Colour right = SystemColour(active ? SC_GRADIENTACTIVECAPTION : SC_GRADIENTINACTIVECAPTION);
        canvas.AddGradientQuad({4, 4, 0}, left, {4, 24, 0}, left, {w - 4, 24, 0}, right, {w - 4, 4, 0}, right);
        canvas.SetColour(borderColour.r, borderColour.g, borderColour.b);
        canvas.AddLine({4, 24, 0}, {w - 5, 24, 0});
    }
    if (border) {
        canvas.AddFrame(4, w - 5, caption ? 25.0f : 4.0f, h - 5, 0, SystemColour(SC_BTNSHADOW),
                        SystemColour(SC_BTNHIGHLIGHT));
        canvas.SetColour(borderColour.r, borderColour.g, borderColour.b);
        // Four bars, two units thick, form a ring between 2 and 4 units inside the edge. They
        // overlap at the corners, which does not show because they share one colour.
        canvas.AddQuad({2, 2, 0}, {2, h - 2, 0}, {4, h - 2, 0}, {4, 2, 0});
        canvas.AddQuad({2, 2, 0}, {2, 4, 0}, {w - 2, 4, 0}, {w - 2, 2, 0});
        canvas.AddQuad({2, h - 4, 0}, {2, h - 2, 0}, {w - 2, h - 2, 0}, {w - 2, h - 4, 0});
        canvas.AddQuad({w - 4, 2, 0}, {w - 4, h - 2, 0}, {w - 2, h - 2, 0}, {w - 2, 2, 0});
        canvas.AddFrame(0, w - 1, 0, h - 1, 0, SystemColour(SC_3DLIGHT), SystemColour(SC_3DDKSHADOW));
        canvas.AddFrame(1, w - 2, 1, h - 2, 0, SystemColour(SC_BTNHIGHLIGHT), SystemColour(SC_BTNSHADOW));
    }
    canvas.Upload();
}
