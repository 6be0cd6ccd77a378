#pragma once

// What the program and material tests share: a GL context with the shader entry points loaded,
// a texture made from RGBA bytes and a full-screen quad.

// The test draws into a framebuffer object through the GL 3.0 functions, linked directly.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/GLExtensions.h"

#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"

#include <cstdlib>
#include <string>
#include <vector>

// A hidden window of the platform layer with its GL context and extension record, as the game's
// GL window has them, drawing into a framebuffer object of the given size with y growing downwards
// from the top-left corner.
class ShaderGLContext
{
public:
    ShaderGLContext(int width = 8, int height = 8) : m_width(width), m_height(height)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);   // scripts/test picks x11 under Xvfb
        if (!plat::Startup(plat::Backend::Sdl))
            return;
        plat::WindowDesc desc;
        desc.width = width;
        desc.height = height;
        desc.openGL = true;
        desc.proc = [](plat::WindowHandle, uint32_t, plat::WParam, plat::LParam) -> plat::LResult { return 0; };
        m_window = plat::CreateWindow(desc);
        if (!m_window || !plat::CreateGLContext(m_window))
            return;
        m_extensions.Init();
        for (const char* name : GLExtensions::NAMES)
            m_extensions.HasExtension(name);
        glGenFramebuffers(1, &m_framebuffer);
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return;
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        m_ready = true;
    }

    ~ShaderGLContext()
    {
        if (m_framebuffer) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteRenderbuffers(1, &m_colour);
            glDeleteFramebuffers(1, &m_framebuffer);
        }
        plat::Shutdown();
    }

    ShaderGLContext(const ShaderGLContext&) = delete;
    ShaderGLContext& operator=(const ShaderGLContext&) = delete;

    bool IsReady() const { return m_ready; }
    const GLExtensions* Extensions() const { return &m_extensions; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    void Clear()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A texture of width x height RGBA texels, nearest filtering, clamped.
    static GLuint MakeTexture(int width, int height, const std::vector<uint8_t>& rgba)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return name;
    }

    // The whole viewport, texture coordinates (0, 0) at the top left to (1, 1), on sets 0 and 1.
    void DrawQuad(float red = 1, float green = 1, float blue = 1, float alpha = 1) const
    {
        const float w = float(Width());
        const float h = float(Height());
        glColor4f(red, green, blue, alpha);
        glBegin(GL_QUADS);
        glMultiTexCoord2f(GL_TEXTURE1, 0, 0);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glMultiTexCoord2f(GL_TEXTURE1, 1, 0);
        glTexCoord2f(1, 0);
        glVertex2f(w, 0);
        glMultiTexCoord2f(GL_TEXTURE1, 1, 1);
        glTexCoord2f(1, 1);
        glVertex2f(w, h);
        glMultiTexCoord2f(GL_TEXTURE1, 0, 1);
        glTexCoord2f(0, 1);
        glVertex2f(0, h);
        glEnd();
    }

    // The RGBA bytes of one pixel, row 0 at the top.
    std::vector<uint8_t> Pixel(int x, int y) const
    {
        std::vector<uint8_t> rgba(4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, Height() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

private:
    int m_width;
    int m_height;
    plat::WindowHandle m_window = nullptr;
    GLExtensions m_extensions;
    GLuint m_framebuffer = 0;
    GLuint m_colour = 0;
    bool m_ready = false;
};
