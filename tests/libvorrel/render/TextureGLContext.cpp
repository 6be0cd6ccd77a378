/*
 * Keeps one hidden window with a GL context for the whole test process and draws textures into
 * memory through it. Get is the way in: it checks that the window still exists, has Make build a
 * new pair if not, and makes the context current before handing the object out. HasExtension and
 * DrawTexels act on whichever context is current, so call Get first.
 */
#include "TextureGLContext.h"

#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

TextureGLContext& TextureGLContext::Get()
{
    // Never destroyed: the driver stays loaded to the end, so that what it keeps until exit can be
    // told apart from our own leaks.
    static TextureGLContext* context = new TextureGLContext;
    // Other tests of the process may shut the platform layer down, and our window with it.
    if (!context->m_context || !plat::IsStarted() || !plat::IsWindow(static_cast<plat::WindowHandle>(context->m_window)))
        context->Make();
    if (context->m_context)
        plat::MakeCurrent(static_cast<plat::WindowHandle>(context->m_window), static_cast<plat::GLContext>(context->m_context));
    // After a failed Make the context is null, so IsValid tells the caller to skip, and the next
    // Get tries again.
    return *context;
}

TextureGLContext::TextureGLContext() = default;

void TextureGLContext::Make()
{
    // The old handles are dropped, not destroyed: Get comes here when there is no context, or when
    // the platform layer is down or no longer knows the window. Clearing them first leaves the
    // object invalid on an early return.
    m_window = nullptr;
    m_context = nullptr;
    // SDL reads this variable when its video starts, so it must be set before Startup. The 0 keeps
    // a driver already chosen in the environment.
    if (!std::getenv("DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!plat::IsStarted() && !plat::Startup(plat::Backend::Sdl))
        return;
    plat::WindowDesc desc;
    desc.title = "textures";
    desc.width = desc.height = 64;
    desc.openGL = true;
    desc.proc = plat::DefWindowProc;
    plat::WindowHandle window = plat::CreateWindow(desc);
    if (!window)
        return;
    plat::GLContext context = plat::CreateGLContext(window);
    if (!context) {
        plat::DestroyWindow(window);
        return;
    }
    // Stored only once both exist, so a non-null context implies a window.
    m_window = window;
    m_context = context;
    m_extensions.Init();
    for (const char* name : {"GL_ARB_texture_compression", "GL_EXT_texture_compression_s3tc", "GL_EXT_texture3D"})
        m_extensions.HasExtension(name);
}

TextureGLContext::~TextureGLContext() = default;

bool TextureGLContext::HasExtension(const char* name) const
{
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const size_t length = std::strlen(name);
    // Matches whole names only: "GL_EXT_texture" must not be found inside "GL_EXT_texture3D". A
    // null extension string, as without a current context, skips the loop and gives false.
    for (const char* at = all; at && (at = std::strstr(at, name)) != nullptr; at += length)
        if ((at == all || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

std::vector<uint8_t> TextureGLContext::DrawTexels(unsigned texture, int width, int height)
{
    auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSEXTPROC>(plat::GetGLProcAddress("glGenFramebuffersEXT"));
    auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFEREXTPROC>(plat::GetGLProcAddress("glBindFramebufferEXT"));
    auto attach = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DEXTPROC>(plat::GetGLProcAddress("glFramebufferTexture2DEXT"));
    auto deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSEXTPROC>(plat::GetGLProcAddress("glDeleteFramebuffersEXT"));
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    // Tested before any GL object is made, so this return has nothing to release.
    if (!genFramebuffers || !bindFramebuffer || !attach || !deleteFramebuffers)
        return {};

    GLuint target = 0, framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer);
    attach(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The unit square fills the viewport. When width and height equal the texture's, pixel centres
    // fall on texel centres: in a width of 4, pixel 1 samples at 1.5 / 4 = 0.375, the middle of
    // texel 1.
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps, and a texture without them would count as
    // incomplete. Both filters stay set on the caller's texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(0, 1);
    glEnd();
    // Rows must be tight to fit rgba: an alignment of 8 would pad a 3-pixel row from 12 bytes to
    // 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    deleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDisable(GL_TEXTURE_2D);
    return rgba;
}
