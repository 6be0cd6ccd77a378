/*
 * Keeps a drawable's place, size, stacking depth, visibility and enabled state, and marks what has
 * to be rebuilt when one of them changes. Setters first compare with the stored value, so a call
 * that changes nothing costs nothing; otherwise they store it and mark matrices, indices or the
 * canvas stale, leaving the rebuilding to a later update. Positions are stored relative to the
 * parent, and absolute ones are summed up the parent chain on demand. Because a move also shifts
 * the descendants on screen, the position setters finish by refreshing the clip rectangles
 * throughout the subtree.
 */
#include "libvorrel/gui/drawables/CGUIDrawable.h"

#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "libvorrel/render/materials/MaterialSource.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <algorithm>
#include <cstring>
#include <cstdint>

namespace {

// The system colour that gives each interface colour its default.
constexpr int SYSTEM_COLOUR_OF[CGUIDrawable::COLOR_COUNT] = {
    SC_WINDOW, SC_HIGHLIGHT, SC_BTNFACE, SC_BTNSHADOW, SC_BTNHIGHLIGHT, SC_3DLIGHT, SC_3DDKSHADOW,
};

}

CGUIDrawable::CGUIDrawable(GUIScreen* desktop) : CGUICmdTarget(desktop)
{
    m_text = std::make_unique<CGUITextModel>(this);
    for (int i = 0; i < COLOR_COUNT; ++i) {
        // The colour is packed with red in the lowest byte: 0x00C8D0D4 splits into r = 0xD4, g =
        // 0xD0, b = 0xC8. The final false marks it as a default, not an explicitly given colour.
        const uint32_t value = GUISystemColour(SYSTEM_COLOUR_OF[i]);
        m_colors[i] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
                       static_cast<uint8_t>((value >> 16) & 0xFF), false};
    }
    GUISystemColourFloats(SC_WINDOW, m_clearColor);
    // Virtual, but during construction it runs this class's version; an override in a derived
    // class is not reached from here.
    BuildPropertyTable();
}

// The reference size is taken from the source's current width and height, not from its reference
// size. Batched geometry, the graphics-root flag, the modal count and the press and drag state are
// not copied: they keep their member defaults, so the copy starts with its geometry due for a full
// build.
CGUIDrawable::CGUIDrawable(const CGUIDrawable& source)
    : CGUICmdTarget(source),
      m_scaleType(source.m_scaleType),
      m_scale(source.m_scale),
      m_immediateCaption(source.m_immediateCaption),
      m_hasCustomDraw(source.m_hasCustomDraw),
      m_customDrawPass(source.m_customDrawPass),
      m_posX(source.m_posX),
      m_posY(source.m_posY),
      m_zOffset(source.m_zOffset),
      m_width(source.m_width),
      m_height(source.m_height),
      m_layer(source.m_layer),
      m_referenceWidth(source.m_width),
      m_referenceHeight(source.m_height),
      m_rotation(source.m_rotation),
      m_clipX(source.m_clipX),
      m_clipY(source.m_clipY),
      m_clipWidth(source.m_clipWidth),
      m_clipHeight(source.m_clipHeight),
      m_dragThreshold(source.m_dragThreshold),
      m_dummyStyle(source.m_dummyStyle),
      m_buttonFaceFill(source.m_buttonFaceFill),
      m_buttonOutline(source.m_buttonOutline),
      m_clearColorSet(source.m_clearColorSet),
      m_childrenShownWhenDisabled(source.m_childrenShownWhenDisabled),
      m_mouseOver(source.m_mouseOver),
      m_clippingEnabled(source.m_clippingEnabled),
      m_neverClip(source.m_neverClip),
      m_captionReset(source.m_captionReset)
{
    std::copy(std::begin(source.m_colors), std::end(source.m_colors), std::begin(m_colors));
    std::copy(std::begin(source.m_clearColor), std::end(source.m_clearColor), std::begin(m_clearColor));
    // The text block and the skin are copied with this object as their owner, so that they do not
    // point back at the source.
    m_text = std::make_unique<CGUITextModel>(*source.m_text, this);
    if (source.m_skin) {
        m_skin = std::make_unique<CGUIModel>(*source.m_skin, this);
        SizeFromSkin();
        m_textColorState = IsDisabled() ? TS_DISABLED : TS_DEFAULT;
    }
    // A canvas that waits for a redraw is not worth copying: the copy draws its own.
    if (source.m_canvas && !source.m_canvasDirty)
        m_canvas = std::make_unique<Canvas>(*source.m_canvas);
    BuildPropertyTable();
}

CGUIDrawable::~CGUIDrawable()
{
    m_knownKinds = 0;   // no longer any of the derived kinds
    // The text block and skin were created with a pointer to this object, so they go first, while
    // its other members still exist.
    m_text.reset();
    m_skin.reset();
    m_canvas.reset();
    ReleaseCombinedGeometry();
    // The table holds raw owning pointers; entries still in it would leak without this call.
    ClearPropertyTable();
}

const char* CGUIDrawable::GetClassName() const
{
    return "CGUIDrawable";
}

bool CGUIDrawable::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIDrawable") == 0;
}

bool CGUIDrawable::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUICmdTarget") == 0) || CGUICmdTarget::IsDerivedFrom(name);
}

// The kind test is what makes the static_cast valid. Null in gives null out, so callers can pass
// the result of a parent or child lookup straight in.
CGUIDrawable* CGUIDrawable::AsDrawable(CGUIHierarchyObject* object)
{
    if (!object || !object->IsOfKind(KIND_DRAWABLE, "CGUIDrawable"))
        return nullptr;
    return static_cast<CGUIDrawable*>(object);
}

// A parent that is not a drawable also gives null, so upward walks built on this end at the first
// such parent.
CGUIDrawable* CGUIDrawable::GetDrawableParent() const
{
    if (IsRoot())
        return nullptr;
    return AsDrawable(GetParent());
}

CGUIDrawable* CGUIDrawable::GetDrawableChild(int index) const
{
    return AsDrawable(GetChild(index));
}

int CGUIDrawable::GetWindowHeight() const
{
    return GetDesktop() ? GetDesktop()->GetHeight() : 0;
}

void CGUIDrawable::AddChild(CGUIHierarchyObject* child, bool refresh)
{
    if (CGUIDrawable* drawable = AsDrawable(child); drawable && m_hasCustomDraw && !drawable->m_graphicsRoot)
        drawable->SetGraphicsRoot(true);
    CGUICmdTarget::AddChild(child, refresh);
}

bool CGUIDrawable::InsertChild(int index, CGUIHierarchyObject* child, bool refresh)
{
    // Checked before the child is touched, so a refused index does not leave it turned into a
    // graphics root. An index equal to the child count is accepted: with 3 children, 0 to 3 are
    // valid.
    if (index < 0 || index > GetChildCount())
        return false;
    if (CGUIDrawable* drawable = AsDrawable(child); drawable && m_hasCustomDraw && !drawable->m_graphicsRoot)
        drawable->SetGraphicsRoot(true);
    return CGUICmdTarget::InsertChild(index, child, refresh);
}

void CGUIDrawable::RefreshLook()
{
    RefreshTextColors();
    InheritColors();
    CGUICmdTarget::RefreshLook();
}

void CGUIDrawable::SetRefreshFlag(bool on)
{
    m_refreshParts = on;
}

void CGUIDrawable::SetSpareFlag(bool on)
{
    m_spareFlag = on;
}

// ---- geometry ---------------------------------------------------------------------------------

namespace {

// Every object of the subtree that clips its children gets its arrays' clip rectangles again.
void UpdateClipRectsBelow(CGUIDrawable& object)
{
    // Descendants keep their relative positions when an ancestor moves, yet their place on screen
    // changes, so the walk goes on below objects that do not clip.
    if (object.IsClippingEnabled())
        object.UpdateClipRects();
    for (int i = 0; i < object.GetChildCount(); ++i)
        if (CGUIDrawable* child = CGUIDrawable::AsDrawable(object.GetChild(i)))
            UpdateClipRectsBelow(*child);
}

}

void CGUIDrawable::SetPosX(int x)
{
    if (x == m_posX)
        return;
    m_posX = x;
    if (!IsRootOrGraphicsRoot())
        MarkMatrixDirty();
    // Whether this object lies outside its parent's clip rectangle depends on its position, so
    // under a clipping parent a move can bring it into or take it out of the drawn indices.
    if (const CGUIDrawable* parent = GetDrawableParent(); parent && parent->m_clippingEnabled && !m_neverClip)
        MarkIndicesDirty(true);
    UpdateClipRectsBelow(*this);
}

void CGUIDrawable::SetPosY(int y)
{
    if (y == m_posY)
        return;
    m_posY = y;
    if (!IsRootOrGraphicsRoot())
        MarkMatrixDirty();
    if (const CGUIDrawable* parent = GetDrawableParent(); parent && parent->m_clippingEnabled && !m_neverClip)
        MarkIndicesDirty(true);
    UpdateClipRectsBelow(*this);
}

void CGUIDrawable::SetPos(int x, int y)
{
    if (x == m_posX && y == m_posY)
        return;
    m_posX = x;
    m_posY = y;
    // Only the true root is exempt here, whereas SetPosX and SetPosY also skip graphics roots.
    if (!IsRoot())
        MarkMatrixDirty();
    if (const CGUIDrawable* parent = GetDrawableParent(); parent && parent->m_clippingEnabled && !m_neverClip)
        MarkIndicesDirty(true);
    UpdateClipRectsBelow(*this);
}

void CGUIDrawable::MoveBy(int dx, int dy, int dz)
{
    if (dx == 0 && dy == 0 && dz == 0)
        return;
    m_posX += dx;
    m_posY += dy;
    m_zOffset += dz;
    if (!IsRoot())
        MarkMatrixDirty();
    if (const CGUIDrawable* parent = GetDrawableParent(); parent && parent->m_clippingEnabled && !m_neverClip)
        MarkIndicesDirty(true);
    UpdateClipRectsBelow(*this);
}

void CGUIDrawable::SetRect(int x, int y, int w, int h)
{
    // Going through the single setters keeps their change tests and side effects, such as passing
    // the new width to the text block.
    SetPosX(x);
    SetPosY(y);
    SetWidth(w);
    SetHeight(h);
}

int CGUIDrawable::SetWidth(int w)
{
    if (w != m_width) {
        m_width = w;
        m_canvasDirty = true;
        // The text block aligns its lines inside its owner's width; a caption that is not left-aligned
        // moves with it when the matrices are next brought up to date.
        m_text->SetOwnerWidth(w);
        if (m_text->GetAlignment() != 0 && !IsRootOrGraphicsRoot())
            MarkMatrixDirty();
    }
    return m_width;
}

// Unlike SetWidth this marks no matrix, because the text block is told only the width.
int CGUIDrawable::SetHeight(int h)
{
    if (h != m_height) {
        m_height = h;
        m_canvasDirty = true;
    }
    return m_height;
}

void CGUIDrawable::CenterAtMouse()
{
    int mouseX = 0;
    int mouseY = 0;
    GetMousePosition(mouseX, mouseY);
    // Absolute minus relative position is the parent's absolute position, which turns mouse
    // coordinates into parent coordinates. With the mouse at 500, width 100, position 30 and
    // absolute position 230, the parent is at 200 and the new x is 500 - 50 - 200 = 250, so the
    // object spans 450 to 550 on screen.
    SetPos(mouseX - m_width / 2 - (GetAbsPosX() - m_posX), mouseY - m_height / 2 - (GetAbsPosY() - m_posY));
}

void CGUIDrawable::SetLayer(int layer)
{
    if (layer == m_layer)
        return;
    m_layer = layer;
    if (!IsRootOrGraphicsRoot())
        MarkMatrixDirty();
}

void CGUIDrawable::SetZOffset(int z)
{
    if (z == m_zOffset)
        return;
    m_zOffset = z;
    if (!IsRootOrGraphicsRoot())
        MarkMatrixDirty();
}

namespace {
// Positions come from definition files; a chain of huge offsets must not overflow. Sums stay within
// ±2^30, far off any screen, so a difference of two of them still fits an int.
int ClampedSum(int a, int b)
{
    constexpr int64_t limit = int64_t(1) << 30;
    // Widening a first makes the addition exact before it is limited: 1,000,000,000 +
    // 1,000,000,000 becomes 1,073,741,824 instead of overflowing.
    return int(std::clamp<int64_t>(int64_t(a) + b, -limit, limit));
}
} // namespace

// Recomputed up the parent chain at each call, so there is no cached value to invalidate when an
// ancestor moves. The limit applies at each level.
int CGUIDrawable::GetAbsPosX() const
{
    const CGUIDrawable* parent = GetDrawableParent();
    return ClampedSum(m_posX, parent ? parent->GetAbsPosX() : 0);
}

int CGUIDrawable::GetAbsPosY() const
{
    const CGUIDrawable* parent = GetDrawableParent();
    return ClampedSum(m_posY, parent ? parent->GetAbsPosY() : 0);
}

// Sums z offsets only; layers count in GetGraphicsDepth.
int CGUIDrawable::GetAbsZ() const
{
    const CGUIDrawable* parent = GetDrawableParent();
    return ClampedSum(m_zOffset, parent ? parent->GetAbsZ() : 0);
}

// Depth is relative to the nearest graphics root, which itself counts as 0. Below one, a child
// with layer 2 and z offset 1 has depth 3, and its own child with layer 1 and z offset 0 has depth
// 4.
int CGUIDrawable::GetGraphicsDepth() const
{
    const CGUIDrawable* parent = GetDrawableParent();
    if (!parent || m_graphicsRoot)
        return 0;
    return parent->GetGraphicsDepth() + m_layer + m_zOffset;
}

int CGUIDrawable::GetSubtreeDepth() const
{
    const int own = IsRoot() ? 0 : m_layer + m_zOffset;
    // Starting from the object's own depth means children with negative depths cannot lower the
    // result: with own depth 2 and child subtrees of 3 and -1, the answer is 5.
    int deepest = own;
    for (int i = 0; i < GetChildCount(); ++i)
        if (const CGUIDrawable* child = GetDrawableChild(i))
            deepest = std::max(deepest, own + child->GetSubtreeDepth());
    return deepest;
}

// Never null: an object that is itself a graphics root returns itself.
CGUIDrawable* CGUIDrawable::GetGraphicsRoot()
{
    CGUIDrawable* object = this;
    while (!object->m_graphicsRoot) {
        CGUIDrawable* parent = object->GetDrawableParent();
        if (!parent)
            return object;   // the root, or the top of a detached subtree
        object = parent;
    }
    return object;
}

// ---- visibility, enabling, modal count -------------------------------------------------------------

void CGUIDrawable::StartSkinEffects(bool start)
{
    // Starting stops at a hidden object together with its subtree, so showing a parent does not
    // resume the textures of a child that is hidden itself. Stopping has no such test and reaches
    // hidden children too.
    if (start && IsHidden())
        return;
    if (m_skin)
        for (int slice = 0; slice < CGUIModel::SLICES; ++slice)
            if (BasicModelBase* model = m_skin->GetSliceModel(slice))
                if (MaterialSource* materials = model->GetMaterialSource())
                    for (int i = 0; i < model->GetMeshCount(); ++i) {
                        // The call is made per mesh, so a material shared by several meshes
                        // receives it repeatedly.
                        const int material = model->GetMeshMaterial(i);
                        if (start)
                            materials->ResumeTextures(material);
                        else
                            materials->StopTextures(material);
                    }
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i))
            child->StartSkinEffects(start);
}

void CGUIDrawable::Hide()
{
    if (IsHidden())
        return;
    ClearMouseOverTree();
    StartSkinEffects(false);
    CGUICmdTarget::Hide();
    MarkIndicesDirty(true);
}

bool CGUIDrawable::Show()
{
    if (!IsHidden())
        return false;
    if (IsDebug())
        return CGUICmdTarget::Show();   // stays hidden
    // The base call has to come before StartSkinEffects, which returns at once while the object
    // still counts as hidden.
    const bool result = CGUICmdTarget::Show();
    StartSkinEffects(true);
    RefreshMouseOver();
    MarkIndicesDirty(true);
    return result;
}

void CGUIDrawable::SetHidden(bool hide)
{
    if (hide)
        Hide();
    else
        Show();
}

void CGUIDrawable::Disable(bool showChildren)
{
    // An object that is already disabled keeps its earlier showChildren choice; to change it, call
    // Enable first.
    if (IsDisabled())
        return;
    m_childrenShownWhenDisabled = showChildren;
    CGUICmdTarget::Disable(false);
    MarkIndicesDirty(true);
    RefreshState();
}

void CGUIDrawable::Enable()
{
    if (!IsDisabled())
        return;
    CGUICmdTarget::Enable();
    MarkIndicesDirty(true);
    RefreshState();
}

void CGUIDrawable::SetDisabled(bool disable, bool showChildren)
{
    if (disable)
        Disable(showChildren);
    else
        Enable();
}

// Calls must come in matching pairs with the object under the same ancestors. If it is moved to
// another parent in between, the old chain keeps the extra count and the new one loses one it
// never received.
void CGUIDrawable::ChangeModalCount(bool increment)
{
    for (CGUIDrawable* object = this; object; object = object->GetDrawableParent())
        object->m_modalCount += increment ? 1 : -1;
}

bool CGUIDrawable::IsClippedAway() const
{
    const CGUIDrawable* parent = GetDrawableParent();
    if (IsDraggedOrMoved() || !parent || !parent->m_clippingEnabled || m_neverClip)
        return false;
    // Position and clip rectangle are both in the parent's coordinates, so no absolute positions
    // are needed; only the direct parent is tested. The comparisons are strict, so touching an
    // edge does not count as outside: with clip x 10 and clip width 100, an object at x 110 is
    // kept and one at 111 is clipped away.
    return m_posX + m_width < parent->m_clipX || m_posX > parent->m_clipX + parent->m_clipWidth ||
           m_posY + m_height < parent->m_clipY || m_posY > parent->m_clipY + parent->m_clipHeight;
}
