// Drawing a drawable and its subtree: the opaque and blended passes over the combined arrays of the
// graphics roots, the canvas of objects without a skin, immediate captions, custom drawing and the
// scissor rectangles of clipping ancestors. Depth testing (GL_LEQUAL) and the GUI projection are the
// window manager's; every GL switch changed here is put back.
#include "libvorrel/gui/drawables/CGUIDrawable.h"

#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <GL/gl.h>

#include <algorithm>

// Children turned into graphics roots are collected by DrawOpaque and drawn by their own Render
// call after custom pass 0. The output of pass 0 therefore comes between this object's opaque
// arrays and theirs. Children added later are not converted here.
void CGUIDrawable::SetCustomDraw(int pass)
{
    m_hasCustomDraw = true;
    m_customDrawPass = pass;
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i); child && !child->m_graphicsRoot)
            child->SetGraphicsRoot(true);
}

void CGUIDrawable::SetImmediateCaption(bool on)
{
    if (on == m_immediateCaption)
        return;
    // The flag changes last because RemoveGeometry returns early for an immediate caption: set
    // beforehand, the batched quads would stay and the text would be drawn twice.
    if (on)
        RemoveGeometry(true, false, false);
    else
        MarkGeometryDirty(true, false);
    m_immediateCaption = on;
}

// Arrays are chosen by clip rectangle among other things, so the descendants have to leave their
// arrays and be placed anew. This object's own share stays, as its clip comes from its ancestors.
void CGUIDrawable::SetClippingEnabled(bool on)
{
    if (on == m_clippingEnabled)
        return;
    m_clippingEnabled = on;
    RemoveGeometry(false, true, false);
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i))
            child->MarkGeometryDirty(false, false);
}

void CGUIDrawable::SetNeverClip(bool on)
{
    if (on == m_neverClip)
        return;
    m_neverClip = on;
    // Without a clipping ancestor the flag changes no clip rectangle, and the geometry can stay
    // where it is.
    if (IsUnderClippingAncestor()) {
        RemoveGeometry(false, false, false);
        MarkGeometryDirty(false, false);
    }
}

// The object's own clipping flag plays no part. A dragged or moved object on the way up ends the
// search with false, even when a clipping object lies above it.
bool CGUIDrawable::IsUnderClippingAncestor() const
{
    for (const CGUIDrawable* object = this; !object->IsDraggedOrMoved();) {
        const CGUIDrawable* parent = object->GetDrawableParent();
        if (!parent)
            return false;
        if (parent->m_clippingEnabled)
            return true;
        object = parent;
    }
    return false;
}

void CGUIDrawable::ApplyScissor() const
{
    if (!m_clippingEnabled)
        return;
    int x = 0, y = 0, w = 0, h = 0;
    GetClipBox(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
}

// Takes the rectangle of the nearest clipping ancestor and does not intersect it with those
// further up. A never-clipped, dragged or moved object on the way leaves the scissor state
// untouched. Callers switch the scissor test off after drawing.
void CGUIDrawable::ApplyParentClip()
{
    if (IsRoot())
        return;
    for (const CGUIDrawable* object = this; !object->m_neverClip && !object->IsDraggedOrMoved();) {
        const CGUIDrawable* parent = object->GetDrawableParent();
        if (!parent)
            return;
        if (parent->m_clippingEnabled) {
            parent->ApplyScissor();
            return;
        }
        if (parent->IsRoot())
            return;
        object = parent;
    }
}

void CGUIDrawable::UpdateCanvas()
{
    if (IsHidden() || m_skin)
        return;
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>();
    // While a full rebuild is due, MarkGeometryDirty and RemoveGeometry return before they raise
    // m_canvasDirty. Testing m_rebuildAll as well catches changes made in that time.
    if (!m_canvasDirty && !GetGraphicsRoot()->m_rebuildAll)
        return;
    DrawDummy();
    m_canvasDirty = false;
}

// Draws opaque arrays, blended arrays, custom pass 0, the graphics roots that DrawOpaque
// collected, then custom pass 1. The real root draws the dragged object after all of this, so the
// loop over the graphics roots leaves it out.
void CGUIDrawable::Render()
{
    if (IsHidden())
        return;
    const bool root = IsRoot();
    if (root) {
        glPushMatrix();
        // TransformTree keeps a root's own position out of its vertices, so it is added here.
        glTranslatef(static_cast<float>(m_posX), static_cast<float>(m_posY), static_cast<float>(m_layer + m_zOffset));
    }
    m_renderedRoots.clear();
    DrawOpaque(m_renderedRoots);
    DrawBlended();
    CustomDrawPass(0, this);
    CGUIDrawable* dragged = AsDrawable(GetRootTarget() ? GetRootTarget()->GetDraggedObject() : nullptr);
    // A graphics root may rebuild the list of the object it renders: walk a copy.
    const std::vector<CGUIDrawable*> roots = m_renderedRoots;
    for (CGUIDrawable* graphicsRoot : roots)
        if (graphicsRoot != dragged)
            graphicsRoot->Render();
    CustomDrawPass(1, this);
    if (root && dragged) {
        dragged->Render();
        // CustomDrawPass skips the dragged object, so its custom drawing is called here, once its
        // arrays are drawn.
        if (dragged->m_hasCustomDraw)
            dragged->OnCustomDraw();
    }
    if (root)
        glPopMatrix();
}

void CGUIDrawable::CustomDrawPass(int pass, CGUIDrawable* rendered)
{
    (void)rendered;
    if (IsHidden())
        return;
    CGUICmdTarget* top = GetRootTarget();
    if (!IsRoot() && m_customDrawPass == pass && (!top || top->GetDraggedObject() != this))
        OnCustomDraw();
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i))
            child->CustomDrawPass(pass, rendered);
}

// Draws the object and its descendants down to the next graphics roots, which are appended to
// roots for Render to draw later. Objects that are neither root nor graphics root have their
// triangles in the arrays of their graphics root, so ownArrays does nothing for them.
void CGUIDrawable::DrawOpaque(std::vector<CGUIDrawable*>& roots)
{
    if (IsHidden())
        return;
    const bool root = IsRoot();
    const bool graphicsRoot = m_graphicsRoot && !root;
    if (graphicsRoot) {
        glPushMatrix();
        // The absolute position already contains the ancestors' offsets. Without the identity they
        // would count twice.
        glLoadIdentity();
        glTranslatef(static_cast<float>(GetAbsPosX()), static_cast<float>(GetAbsPosY()),
                     static_cast<float>(GetAbsZ()));
    }
    auto ownArrays = [&]() {
        if (!root && !m_graphicsRoot)
            return;
        if (!root)
            ApplyParentClip();
        DrawArrays(0);
        if (!root)
            glDisable(GL_SCISSOR_TEST);
    };
    bool children = true;
    if (m_skin) {
        ownArrays();
    } else if (!IsClippedAway()) {
        ownArrays();
        if (m_canvas) {
            ApplyParentClip();
            glPushMatrix();
            // Canvas coordinates are relative to the object. m_drawMatrix, filled by
            // TransformTree, takes them into the space of the graphics root, so the transform has
            // to run before drawing.
            glMultMatrixf(m_drawMatrix);
            m_canvas->Draw();
            glPopMatrix();
            glDisable(GL_SCISSOR_TEST);
        }
    } else {
        ownArrays();
        children = false;
    }
    // BuildIndices applies the same test, so batched triangles and canvases of children disappear
    // together when their parent is disabled.
    if (children && (!IsDisabled() || m_childrenShownWhenDisabled))
        for (int i = 0; i < GetChildCount(); ++i)
            if (CGUIDrawable* child = GetDrawableChild(i)) {
                if (child->m_graphicsRoot)
                    roots.push_back(child);
                else
                    child->DrawOpaque(roots);
            }
    if (graphicsRoot)
        glPopMatrix();
}

void CGUIDrawable::DrawBlended()
{
    if (IsHidden())
        return;
    const bool root = IsRoot();
    const bool graphicsRoot = m_graphicsRoot && !root;
    if (root || m_graphicsRoot) {
        if (!root) {
            glPushMatrix();
            glLoadIdentity();
            glTranslatef(static_cast<float>(GetAbsPosX()), static_cast<float>(GetAbsPosY()),
                         static_cast<float>(GetAbsZ()));
            ApplyParentClip();
        }
        DrawArrays(1);
        if (!root)
            glDisable(GL_SCISSOR_TEST);
    }
    if (m_immediateCaption) {
        if (IsClippedAway()) {
            // This early return has to undo the push made above, or the matrix stack would stay
            // one level too deep.
            if (graphicsRoot)
                glPopMatrix();
            return;
        }
        ApplyParentClip();
        glPushMatrix();
        glMultMatrixf(m_drawMatrix);
        // Immediate text is drawn from the model with the current state, so a change of colour
        // needs no new quads.
        if (!m_text->GetText().GetText().IsEmpty())
            m_text->Draw(m_textColorState, 1.0f);
        glPopMatrix();
        glDisable(GL_SCISSOR_TEST);
    }
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i); child && child->m_graphicsRoot)
            child->DrawBlended();
    if (graphicsRoot)
        glPopMatrix();
}

// Pass 0 draws the opaque arrays and pass 1 the blended ones, both in m_drawOrder. An entry of
// that list indexes m_combined->arrays, m_arrays and m_arrayStates alike, so the three have to
// stay in step.
void CGUIDrawable::DrawArrays(int pass)
{
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    if (!m_combined || !arrays)
        return;
    const bool texturing = glIsEnabled(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_2D);
    // Blended triangles are still tested against depth but do not write it, so they cannot hide
    // blended arrays drawn after them.
    if (pass == 1)
        glDepthMask(GL_FALSE);
    for (int index : m_drawOrder) {
        if (index < 0 || index >= m_combined->Count() || index >= static_cast<int>(m_arrays.size()) ||
            index >= static_cast<int>(m_arrayStates.size()))
            continue;
        const GUIArrayDescriptor& descriptor = m_arrays[static_cast<size_t>(index)];
        const bool opaqueKey = descriptor.depthKey == GUICombinedGeometry::OPAQUE_KEY;
        // Stopping here relies on m_drawOrder having the opaque keys in front.
        if (pass == 0 && !opaqueKey)
            break;
        if (pass == 1 && opaqueKey)
            continue;
        const GUIArrayState& state = m_arrayStates[static_cast<size_t>(index)];
        const GUICombinedArray& array = m_combined->arrays[static_cast<size_t>(index)];
        // An array has no indices to draw when BuildIndices found nothing visible in it for the
        // current states.
        if (state.indexCount == 0 || state.indexBufferId == -1 || array.vertexBufferId == -1)
            continue;
        if (IsMaterialBlended(array.material) != (pass == 1))
            continue;
        // FindArray puts contributions together only if their clip rectangles match, so one
        // scissor rectangle serves the whole array.
        if (descriptor.clip) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(descriptor.clipX, descriptor.clipY, descriptor.clipWidth, descriptor.clipHeight);
        }
        MaterialSource* materials = GetMaterialSourceOf(array.material);
        int vertexFlags = 0;
        int unitMap[MaterialSource::UNIT_COUNT];
        std::vector<VertexAttribRequest> requests;
        if (materials)
            materials->BeginMaterial(array.material, 0, vertexFlags, unitMap, requests);
        // Stride and offsets are in bytes, four for each float.
        constexpr int stride = GUICombinedArray::FLOATS_PER_VERTEX * 4;
        arrays->BindVertexBuffer(array.vertexBufferId);
        arrays->SetArrayPointer(GL_TEXTURE_COORD_ARRAY, 2, GL_FLOAT, stride, array.vertexBufferId,
                                GUICombinedArray::TEXCOORD_OFFSET * 4, 0);
        arrays->SetArrayPointer(GL_VERTEX_ARRAY, 3, GL_FLOAT, stride, array.vertexBufferId, 0, 0);
        arrays->DrawElements(GL_TRIANGLES, state.indexCount, state.indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                             state.indexBufferId, 0);
        if (materials)
            materials->EndMaterial(array.material, 0);
        if (descriptor.clip)
            glDisable(GL_SCISSOR_TEST);
    }
    arrays->DisableArray(GL_TEXTURE_COORD_ARRAY, 0);
    if (pass == 1)
        glDepthMask(GL_TRUE);
    if (!texturing)
        glDisable(GL_TEXTURE_2D);
}

// Overwrites the depth values under the object's rectangle with the depth of z -4096 and leaves
// the colours alone. GL_ALWAYS is needed because an ordinary comparison could reject the new
// value. OpenGL writes depth only while the depth test is enabled, so the caller needs it on.
void CGUIDrawable::ClearDepthRect()
{
    const float x = static_cast<float>(GetAbsPosX());
    const float y = static_cast<float>(GetAbsPosY());
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    glPushMatrix();
    glLoadIdentity();
    GLint depthFunc = GL_LEQUAL;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glDepthFunc(GL_ALWAYS);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glBegin(GL_QUADS);
    glVertex3f(x, y, -4096.0f);
    glVertex3f(x, y + h, -4096.0f);
    glVertex3f(x + w, y + h, -4096.0f);
    glVertex3f(x + w, y, -4096.0f);
    glEnd();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(static_cast<GLenum>(depthFunc));
    glPopMatrix();
}

// Counterpart of ClearDepthRect: writes the depth of the object's own plane, z 0 after the
// translation to its absolute position, again without touching colour.
void CGUIDrawable::RestoreDepthRect()
{
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(static_cast<float>(GetAbsPosX()), static_cast<float>(GetAbsPosY()), static_cast<float>(GetAbsZ()));
    GLint depthFunc = GL_LEQUAL;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glDepthFunc(GL_ALWAYS);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glBegin(GL_QUADS);
    glVertex3f(0, 0, 0);
    glVertex3f(0, h, 0);
    glVertex3f(w, h, 0);
    glVertex3f(w, 0, 0);
    glEnd();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(static_cast<GLenum>(depthFunc));
    glPopMatrix();
}
