/*
 * Draws a panel's 3D scene inside the control's screen rectangle during the GUI's custom-draw
 * pass. Each update and each draw first moves the current camera's viewport to the control, then
 * drawing limits the output with the scissor box and renders. Exchange trades scenes between two
 * panels by pointer, so no scene is rebuilt.
 */
#include "game/equipgui/CScenePanel.h"

#include "game/stratgui/SceneStateGuard.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "platform/PlatGL.h"

#include <algorithm>
#include <cstring>

CScenePanel::CScenePanel(CGUIWnd* parent, int drawMode) : CGUIControl(parent)
{
    SetCustomDraw(drawMode);
}

CScenePanel::CScenePanel(const CScenePanel& source) : CGUIControl(source)
{
    // The scene object is absent from the initialiser list, so it is default-constructed and the
    // copy starts with a fresh scene.
    SetCustomDraw(source.GetCustomDrawPass());
}

CScenePanel::~CScenePanel() = default;

const char* CScenePanel::GetClassName() const
{
    return "CScenePanel";
}

bool CScenePanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CScenePanel") == 0;
}

bool CScenePanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CScenePanel::Clone()
{
    return new CScenePanel(*this);
}

int CScenePanel::ScreenHeight() const
{
    if (const GUIScreen* desktop = GetDesktop())
        return desktop->GetClientHeight();
    // Drawn outside a desktop (into a target of its own): the target's height.
    GLint viewport[4] = {0, 0, 0, 0};
    // Without GL the zeros stay, and the height returned is 0.
    if (plat::HasGLLibrary())
        glGetIntegerv(GL_VIEWPORT, viewport);
    return viewport[3];
}

void CScenePanel::UpdateViewport()
{
    UScene* scene = sceneObject.GetScene();
    SceneCamera* camera = scene ? scene->GetCurrentCamera() : nullptr;
    if (!camera)
        return;
    // GL counts y from the bottom, the GUI from the top: on a screen 600 high, a control at y 100
    // with height 200 gets a viewport starting at 300.
    camera->SetViewport(GetAbsoluteX(), ScreenHeight() - GetAbsoluteY() - GetHeight(), GetWidth(), GetHeight());
}

void CScenePanel::Draw()
{
    UScene* scene = sceneObject.GetScene();
    // Without a camera there is nothing to look through (an item shown as a flat picture).
    if (!scene || !scene->GetCurrentCamera() || !plat::HasGLLibrary() || IsHidden() || GetWidth() <= 0 ||
        GetHeight() <= 0)
        return;
    UpdateViewport();
    const int screenHeight = ScreenHeight();
    GLint viewport[4] = {0, 0, 0, 0};
    // Saved before rendering, because the scene is drawn with the camera's viewport, and put back
    // at the end for the rest of the interface.
    glGetIntegerv(GL_VIEWPORT, viewport);
    {
        SceneStateGuard guard;
        // The scene draws inside the control, cut to the clip box of a clipping ancestor.
        int x0 = GetAbsoluteX(), y0 = screenHeight - GetAbsoluteY() - GetHeight();
        int x1 = x0 + GetWidth(), y1 = y0 + GetHeight();
        // Switched off first, so that a scissor test found enabled after ApplyParentClip can only
        // come from that call.
        glDisable(GL_SCISSOR_TEST);
        ApplyParentClip();
        if (glIsEnabled(GL_SCISSOR_TEST)) {
            GLint box[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_SCISSOR_BOX, box);
            // Intersects the two boxes: a control spanning x 100 to 300 and a clip box at 150, 100
            // wide, leave 150 to 250. An empty result skips rendering.
            x0 = std::max(x0, box[0]), y0 = std::max(y0, box[1]);
            x1 = std::min(x1, box[0] + box[2]), y1 = std::min(y1, box[1] + box[3]);
        }
        if (x1 > x0 && y1 > y0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(x0, y0, x1 - x0, y1 - y0);
            // The interface's depth values must not hide the scene.
            glClear(GL_DEPTH_BUFFER_BIT);
            sceneObject.Render();
        }
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDisable(GL_SCISSOR_TEST);
}

void CScenePanel::Exchange(CScenePanel* other)
{
    if (!other || other == this)
        return;
    // This panel holds null for a moment, so neither scene ever has two owners.
    UScene* mine = sceneObject.ExchangeScene(nullptr);
    sceneObject.ExchangeScene(other->sceneObject.ExchangeScene(mine));
    // Both names are copied before either is set, since the first SetModel overwrites one of them.
    const olk::CAString myModel = GetModelName();
    const olk::CAString otherModel = other->GetModelName();
    SetModel(otherModel.c_str());
    other->SetModel(myModel.c_str());
    const olk::CLocString myText = GetCaption();
    SetCaption(other->GetCaption(), false);
    other->SetCaption(myText, false);
    const int myTag = GetTag();
    SetTag(other->GetTag());
    other->SetTag(myTag);
}
