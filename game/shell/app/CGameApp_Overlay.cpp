#include "game/shell/app/CGameApp.h"

#include "libvorrel/gui/cursors/GUICursors.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>

namespace {

// Switches a capability off for the lifetime of the object and back on afterwards when it was on.
class CapabilityOff
{
public:
    explicit CapabilityOff(GLenum capability) : m_capability(capability), m_wasOn(glIsEnabled(capability))
    {
        glDisable(capability);
    }
    ~CapabilityOff()
    {
        if (m_wasOn)
            glEnable(m_capability);
    }
    CapabilityOff(const CapabilityOff&) = delete;
    CapabilityOff& operator=(const CapabilityOff&) = delete;

private:
    GLenum m_capability;
    bool m_wasOn;
};

} // namespace

void CGameApp::PostRender()
{
    if (!IsReplaying() || !plat::HasGLLibrary())
        return;
    // Only the texture set that a replay loads draws itself; the system set has no pictures to draw.
    auto* cursors = dynamic_cast<CCursorSet*>(GetCursorSet());
    GUIScreen* desktop = GetWindow();
    if (!cursors || !desktop)
        return;
    const int width = desktop->GetClientWidth();
    const int height = desktop->GetClientHeight();
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, 0.0, 4096.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    CapabilityOff scissor(GL_SCISSOR_TEST);
    CapabilityOff depth(GL_DEPTH_TEST);
    CapabilityOff lighting(GL_LIGHTING);
    // The cursor pictures carry their outline in the alpha channel: what lies outside it shows through.
    const bool blending = glIsEnabled(GL_BLEND);
    GLint source = GL_ONE, destination = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const InputState& input = GetInputState();
    cursors->DrawCursor(input.x, input.y);
    glBlendFunc(GLenum(source), GLenum(destination));
    if (!blending)
        glDisable(GL_BLEND);
}
