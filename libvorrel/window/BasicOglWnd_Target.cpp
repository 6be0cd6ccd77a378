#include "libvorrel/window/BasicOglWnd.h"

#include <GL/gl.h>
#include <GL/glext.h>

// A pbuffer is a framebuffer object of its own context (platform layer). Render textures make the
// texture they sample that framebuffer's colour attachment, so that what the window draws is what
// they show, with no copy between the two. Framebuffer objects are not shared between contexts, so
// the attachment is made while the pbuffer's context is current.

bool BasicOglWnd::AttachColorTexture(unsigned texture)
{
    if (!m_pbuffer || !m_context || texture == 0 || !plat::HasGLLibrary())
        return false;
    m_colorTexture = texture;
    m_colorTexturePending = true;
    if (plat::GetCurrentGLContext() == m_context)
        ApplyColorTexture();
    return true;
}

void BasicOglWnd::ApplyColorTexture()
{
    m_colorTexturePending = false;
    auto attach = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(plat::GetGLProcAddress("glFramebufferTexture2D"));
    // A texture its owner deleted meanwhile is not attached: the window keeps drawing into its own image.
    if (!attach || !glIsTexture(m_colorTexture))
        return;
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0)
        return;
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colorTexture, 0);
}
