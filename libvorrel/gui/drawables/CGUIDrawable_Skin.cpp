// The skin of a drawable (three slices along one axis) and its caption: loading slices, sizing the
// object from them, colour, alpha, scale and rotation, and setting and placing the caption text.
#include "libvorrel/gui/drawables/CGUIDrawable.h"

#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/drawables/GUIResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <algorithm>

// ---- skin -------------------------------------------------------------------------------------

bool CGUIDrawable::HasAnySlice() const
{
    // A skin object can exist with no model in it, for example after a file that did not load, so
    // the slices themselves are checked.
    if (!m_skin)
        return false;
    for (int slice = 0; slice < CGUIModel::SLICES; ++slice)
        if (m_skin->GetSliceModel(slice))
            return true;
    return false;
}

// Size of one slice in pixels: the largest mesh width and the largest mesh height, each taken on
// its own. Meshes of 10x4 and 6x8 give 10x8. An absent slice or an index outside 0 to 2 gives 0x0,
// so callers can add up results without checking.
void CGUIDrawable::GetSliceExtent(int slice, int& width, int& height) const
{
    width = height = 0;
    const BasicModelBase* model = m_skin ? m_skin->GetSliceModel(slice) : nullptr;
    if (!model)
        return;
    for (int i = 0; i < model->GetMeshCount(); ++i)
        if (const MeshBase* mesh = model->GetMesh(i)) {
            int w = 0, h = 0;
            mesh->GetPixelSize(w, h);
            width = std::max(width, w);
            height = std::max(height, h);
        }
}

// Common path of SetModel, SetModel1 and SetModel2. A null name counts as empty and unloads the
// slice; if no other slice has a model, ApplySkin then drops the whole skin.
void CGUIDrawable::SetSliceModel(int slice, const char* fileName)
{
    if (m_skin && m_skin->GetSliceName(slice) == (fileName ? fileName : ""))
        return;
    // Geometry built from the old slices goes before SetSliceModel below releases a model.
    if (m_skin)
        RemoveGeometry(false, false, true);
    else
        m_skin = std::make_unique<CGUIModel>(this);
    m_skin->SetSliceModel(slice, fileName ? fileName : "");
    ApplySkin();
}

void CGUIDrawable::SetModel(const char* fileName)
{
    SetSliceModel(0, fileName);
}

void CGUIDrawable::SetModel1(const char* fileName)
{
    SetSliceModel(1, fileName);
}

void CGUIDrawable::SetModel2(const char* fileName)
{
    SetSliceModel(2, fileName);
}

// Puts a ready model in slice 0 instead of a file name, so the test for no change compares
// pointers. A null model empties the slice, and ApplySkin then keeps the skin only if slice 1 or 2
// is loaded.
void CGUIDrawable::SetModelObject(BasicModelBase* model)
{
    if (m_skin && m_skin->GetSliceModel(0) == model)
        return;
    if (m_skin)
        RemoveGeometry(false, false, true);
    else
        m_skin = std::make_unique<CGUIModel>(this);
    m_skin->SetStartModel(model);
    ApplySkin();
}

// Runs after a slice has changed. With a model loaded, the object takes the skin's size and its
// geometry is marked for rebuilding. With none, the skin is deleted, so pointers or name
// references taken from it must not be kept across a slice change.
void CGUIDrawable::ApplySkin()
{
    if (!m_skin)
        return;
    if (HasAnySlice()) {
        SizeFromSkin();
        MarkGeometryDirty(false, true);
        SetRefreshFlag(false);
        return;
    }
    RemoveGeometry(false, false, true);
    m_skin.reset();
    SetRefreshFlag(true);
    MarkGeometryDirty(false, true);
    m_canvasDirty = true;   // the dummy look returns
}

void CGUIDrawable::SizeFromSkin()
{
    if (!m_skin)
        return;
    // A collapsible skin with no middle pieces vanishes altogether, caps included.
    if (m_skin->IsCollapsible() && m_skin->GetComponentCount() == 0) {
        SetWidth(0);
        SetHeight(0);
    } else {
        int width = 0, height = 0;
        GetSliceExtent(0, width, height);
        // Without a middle model the size is that of slice 0 alone; the end cap is counted only
        // together with a middle piece.
        if (m_skin->GetSliceModel(1)) {
            int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
            GetSliceExtent(1, w1, h1);
            GetSliceExtent(2, w2, h2);
            const int count = m_skin->GetComponentCount();
            const bool start = m_skin->GetSliceModel(0) != nullptr;
            // Along the axis the pieces add up, across it the largest wins. Up-down with a 20x10
            // start, a 24x8 middle, a 20x6 end and a count of 3 gives height 10 + 3 * 8 + 6 = 40
            // and width 24.
            if (m_skin->GetOrientation() == 0) {
                if (!start)
                    width += w1;
                height += count * h1 + h2;
                width = std::max({width, w1, w2});
            } else {
                if (!start)
                    height += h1;
                width += count * w1 + w2;
                height = std::max({height, h1, h2});
            }
        }
        SetWidth(width);
        SetHeight(height);
    }
    MarkMatrixDirty();
}

// The count is the number of middle pieces, not a length; SetModelSizeClamped takes pixels.
// Returns the count it was given, or 0 without a skin.
int CGUIDrawable::SetModelSize(int count)
{
    if (!m_skin)
        return 0;
    m_skin->SetComponentCount(count);
    SizeFromSkin();
    MarkMatrixDirty();
    return count;
}

int CGUIDrawable::GetModelSize() const
{
    return m_skin ? m_skin->GetComponentCount() : 0;
}

namespace {

// The ends (slices 0 and 2) and the middle piece of a skin along its orientation axis.
void SkinAxis(const CGUIDrawable& object, int& ends, int& middle)
{
    // The object must have a skin, since GetSkin() is dereferenced here; both callers test m_skin
    // first.
    const bool leftRight = object.GetSkin()->GetOrientation() == 1;
    int w = 0, h = 0;
    object.GetSliceExtent(0, w, h);
    ends = leftRight ? w : h;
    // GetSliceExtent zeroes w and h first, so a missing end cap adds 0 and not the start cap's
    // size a second time.
    object.GetSliceExtent(2, w, h);
    ends += leftRight ? w : h;
    object.GetSliceExtent(1, w, h);
    middle = leftRight ? w : h;
}

int FittingCount(int length, int ends, int middle)
{
    // Whole middle pieces that fit between the ends, rounded down. With ends 20 and middle 16,
    // length 100 gives 80 / 16 = 5 and length 99 gives 4. The tests in front keep the count from
    // going negative and avoid a division by zero.
    return ends >= length || middle == 0 ? 0 : (length - ends) / middle;
}

}

// Fits the skin to a length in pixels along its own orientation. The axis argument matters only
// without a skin, where the length is set directly: 1 means width, other values height.
int CGUIDrawable::SetModelSizeClamped(int length, int axis)
{
    if (!m_skin) {
        if (axis == 1)
            SetWidth(length);
        else
            SetHeight(length);
        return length;
    }
    int ends = 0, middle = 0;
    SkinAxis(*this, ends, middle);
    const int count = FittingCount(length, ends, middle);
    m_skin->SetComponentCount(count);
    SizeFromSkin();
    MarkMatrixDirty();
    // Can be less than the length asked for, or more when the ends alone exceed it: ends of 20 for
    // a length of 10 return 20.
    return ends + count * middle;
}

// The same sum as SetModelSizeClamped, but the object is not changed, so a caller can learn the
// result beforehand. With ends 20 and middle 16, a length of 99 snaps to 20 + 4 * 16 = 84.
int CGUIDrawable::SnapModelLength(int length) const
{
    if (!m_skin)
        return length;
    int ends = 0, middle = 0;
    SkinAxis(*this, ends, middle);
    return ends + FittingCount(length, ends, middle) * middle;
}

// The result is a reference, so without a skin it has to refer to something that outlives the
// call, which is m_emptyName.
const olk::CAString& CGUIDrawable::GetModelName() const
{
    return m_skin ? m_skin->GetSliceName(0) : m_emptyName;
}

const olk::CAString& CGUIDrawable::GetModelName1() const
{
    return m_skin ? m_skin->GetSliceName(1) : m_emptyName;
}

const olk::CAString& CGUIDrawable::GetModelName2() const
{
    return m_skin ? m_skin->GetSliceName(2) : m_emptyName;
}

// Only stores the value: the size is not worked out again and no geometry is marked here. Without
// a skin the call has no effect, so a slice has to be set first.
void CGUIDrawable::SetModelOrientation(int orientation)
{
    if (m_skin)
        m_skin->SetOrientation(orientation);
}

int CGUIDrawable::GetModelOrientation() const
{
    // 1 (left-right) is also the orientation a new skin starts with.
    return m_skin ? m_skin->GetOrientation() : 1;
}

namespace {

// Every coloured mesh of the combined arrays gets a copy of its material with the colour changed.
template <class Change>
void RecolourArrays(GUICombinedGeometry& combined, MaterialManager& materials, Change change)
{
    for (GUICombinedArray& array : combined.arrays) {
        // Arrays without a material have no colour to change. If the lookup below fails, the array
        // keeps the material it has.
        if (array.material == 0)
            continue;
        Material copy(materials.GetTextureManager());
        if (!materials.GetMaterial(copy, array.material))
            continue;
        change(copy.colour);
        // The array is pointed at a new material and the old one is not edited, so anything else
        // that uses the old one keeps its colour.
        array.material = materials.CreateMaterial(copy, false);
    }
}

}

// rgb must point to three floats; alpha stays as it is. keepGeometry means that the built geometry
// need not be thrown away, and it is handed down to the children.
void CGUIDrawable::SetModelColor(const float* rgb, bool recursive, bool keepGeometry)
{
    MaterialManager* materials = GetDesktop() ? GetDesktop()->GetMaterialManager() : nullptr;
    // When a whole tree is coloured from its root, the combined arrays can be changed directly,
    // which saves removing and rebuilding them. This needs the desktop's material manager; without
    // one the geometry is rebuilt as usual.
    if (IsRootOrGraphicsRoot() && recursive && m_combined && materials) {
        RecolourArrays(*m_combined, *materials, [rgb](Vector4& colour) {
            colour = Vector4{rgb[0], rgb[1], rgb[2], colour.w};
        });
        keepGeometry = true;   // recoloured in place, captions included
    }
    if (m_skin) {
        const float* colour = m_skin->GetColour();
        if (colour[0] == rgb[0] && colour[1] == rgb[1] && colour[2] == rgb[2])
            keepGeometry = true;
        m_skin->SetColour(rgb[0], rgb[1], rgb[2], colour[3]);
    }
    if (!keepGeometry) {
        RemoveGeometry(false, false, true);
        MarkGeometryDirty(false, true);
    }
    if (recursive)
        for (int i = 0; i < GetChildCount(); ++i)
            if (CGUIDrawable* child = GetDrawableChild(i))
                child->SetModelColor(rgb, true, keepGeometry);
}

// Takes the same path as SetModelColor, but replaces the fourth colour component and leaves the
// other three.
void CGUIDrawable::SetModelAlpha(float alpha, bool recursive, bool keepGeometry)
{
    MaterialManager* materials = GetDesktop() ? GetDesktop()->GetMaterialManager() : nullptr;
    if (IsRootOrGraphicsRoot() && recursive && m_combined && materials) {
        RecolourArrays(*m_combined, *materials, [alpha](Vector4& colour) {
            colour = Vector4{colour.x, colour.y, colour.z, alpha};
        });
        keepGeometry = true;
    }
    if (m_skin) {
        const float* colour = m_skin->GetColour();
        if (colour[3] == alpha)
            keepGeometry = true;
        m_skin->SetColour(colour[0], colour[1], colour[2], alpha);
    }
    // The caption has an alpha of its own, so it is set even when there is no skin or the skin's
    // alpha already matches.
    m_text->SetAlpha(alpha);
    if (!keepGeometry) {
        RemoveGeometry(false, false, true);
        MarkGeometryDirty(false, true);
    }
    if (recursive)
        for (int i = 0; i < GetChildCount(); ++i)
            if (CGUIDrawable* child = GetDrawableChild(i))
                child->SetModelAlpha(alpha, true, keepGeometry);
}

// One mesh whose material has playing textures is enough. A model without a material source counts
// as still.
bool CGUIDrawable::IsSkinAnimating() const
{
    if (!m_skin)
        return false;
    for (int slice = 0; slice < CGUIModel::SLICES; ++slice)
        if (const BasicModelBase* model = m_skin->GetSliceModel(slice))
            if (MaterialSource* materials = model->GetMaterialSource())
                for (int i = 0; i < model->GetMeshCount(); ++i)
                    if (materials->AreTexturesPlaying(model->GetMeshMaterial(i)))
                        return true;
    return false;
}

void CGUIDrawable::SetScaleType(int type)
{
    if (type == m_scaleType)
        return;
    m_scaleType = type;
    MarkMatrixDirty();
}

// Both values are compared first, so changing the pair marks the matrix once, and setting the same
// pair again does not mark it.
void CGUIDrawable::SetScale(float scale, int type)
{
    bool changed = false;
    if (scale != m_scale) {
        m_scale = scale;
        changed = true;
    }
    if (type != m_scaleType) {
        m_scaleType = type;
        changed = true;
    }
    if (changed)
        MarkMatrixDirty();
}

// The unit is a hundred-thousandth, not a hundredth: 100000 gives a scale of 1.0 and 50000 gives
// 0.5.
void CGUIDrawable::SetScalePercent(int percent)
{
    const float scale = static_cast<float>(percent * 0.00001);
    if (scale == m_scale)
        return;
    m_scale = scale;
    MarkMatrixDirty();
}

// Uses the unit of SetScalePercent, so 1.0 gives 100000; the cast drops any fraction.
int CGUIDrawable::GetScalePercent() const
{
    return static_cast<int>(m_scale * 100000.0);
}

void CGUIDrawable::SetRotation(float degrees)
{
    if (degrees == m_rotation)
        return;
    m_rotation = degrees;
    MarkMatrixDirty();
}

// ---- caption ----------------------------------------------------------------------------------

void CGUIDrawable::SetCaption(const olk::CLocString& text, bool translate)
{
    olk::CLocString copy = text;
    if (translate) {
        // Translation is given the top window's name, or an empty one if there is no such window.
        // Without a desktop or a localization pack the text is used as it came.
        const GUIScreen* desktop = GetDesktop();
        const CGUIHierarchyObject* top = GetTopWindow();
        if (desktop && desktop->GetLocalizationPack())
            copy.Translate(top ? top->GetNameText() : "", *desktop->GetLocalizationPack());
    }
    const olk::CLocString& current = m_text->GetText();
    // Key and text are both compared, because the same key can come with a different text.
    // RefreshCaption sets m_captionReset to get past this test.
    if (copy.GetKey() == current.GetKey() && copy.GetText() == current.GetText() && !m_captionReset)
        return;
    // Has to be read before SetText, because current refers to the text object's own string and
    // would then show the new caption.
    const bool hadText = !current.GetText().IsEmpty();
    m_text->SetText(copy);
    m_text->CaretToEnd();
    if (hadText) {
        RemoveGeometry(true, false, false);
        MarkGeometryDirty(true, false);
    } else {
        MarkGeometryDirty(true, false);
    }
}

const olk::CLocString& CGUIDrawable::GetCaption() const
{
    return m_text->GetText();
}

// Sets the present caption again so that its geometry is rebuilt although the text is the same. It
// is not translated again, and the flag is cleared afterwards so that later calls of SetCaption
// can return early once more.
void CGUIDrawable::RefreshCaption()
{
    m_captionReset = true;
    const olk::CLocString caption = GetCaption();
    SetCaption(caption, false);
    m_captionReset = false;
}

// Moves the caption and shifts its margin by the same horizontal distance: x going from 10 to 14
// turns a margin of 6 into 10. Only transforms are marked, not the caption's geometry.
void CGUIDrawable::SetTextPos(int x, int y)
{
    const int oldX = m_text->GetX();
    const int oldY = m_text->GetY();
    if (x == oldX && y == oldY)
        return;
    // Worked out while the old position and margin still hold, and written only after SetPosition.
    const int margin = m_text->GetMargin() + (x - oldX);
    m_text->SetPosition(x, y);
    m_text->SetMargin(margin);
    GetGraphicsRoot()->m_transformPending = true;
    m_matrixDirty = true;
}

void CGUIDrawable::SetTextX(int x)
{
    const int oldX = m_text->GetX();
    if (x == oldX)
        return;
    const int margin = m_text->GetMargin() + (x - oldX);
    m_text->SetPosition(x, m_text->GetY());
    m_text->SetMargin(margin);
    GetGraphicsRoot()->m_transformPending = true;
    m_matrixDirty = true;
}

// A vertical move must not change the margin, so it is read before SetPosition and written back
// afterwards, whatever that call does to it.
void CGUIDrawable::SetTextY(int y)
{
    if (y == m_text->GetY())
        return;
    const int margin = m_text->GetMargin();
    m_text->SetPosition(m_text->GetX(), y);
    m_text->SetMargin(margin);
    GetGraphicsRoot()->m_transformPending = true;
    m_matrixDirty = true;
}

int CGUIDrawable::GetTextX() const
{
    return m_text->GetX();
}

int CGUIDrawable::GetTextY() const
{
    return m_text->GetY();
}

void CGUIDrawable::SetFont(const char* name)
{
    m_text->SetFontByName(name);
}

// Falls back to font 0 when there is no printer or its font manager does not know the stored font.
// The stored index is not corrected.
int CGUIDrawable::GetValidFontIndex() const
{
    TextPrinter* printer = GetGUITextPrinter(this);
    const int font = m_text->GetFont();
    return printer && printer->GetFontManager().IsValidFont(font) ? font : 0;
}

// A null m_text is allowed here and gives 0.
int CGUIDrawable::GetTextWidth() const
{
    return m_text ? m_text->GetWidth() : 0;
}

int CGUIDrawable::GetTextHeight() const
{
    return m_text ? m_text->GetHeight() : 0;
}
