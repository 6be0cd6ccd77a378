#pragma once

// A hidden SDL window with a compatibility GL context, its vertex array manager (made current), its
// texture, texture-animation and material managers and a framebuffer object of a given size, set up
// as the game sets up its 2D screen: y grows downwards from the top-left corner, blending with the
// window's default factors. Test-only: the game's own windows come from the platform layer.

#define GL_GLEXT_PROTOTYPES   // before the first GL header: the framebuffer calls are linked directly
#include <GL/gl.h>
#include <GL/glext.h>

#include "libvorrel/render/MaterialManager.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "libvorrel/render/TexAnimManager.h"
#include "libvorrel/render/TextureManager.h"
#include "libvorrel/render/VertexArrayManager.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class TextGLContext
{
public:
    TextGLContext(int width, int height) : m_width(width), m_height(height)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);   // scripts/test picks x11 under Xvfb
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        // One more reference to the GL driver for the process, so that destroying the window does
        // not unload it: its own allocations would then have no library left to name them.
        static const bool driverLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
        if (!driverLoaded)
            return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        m_window = SDL_CreateWindow("text test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (m_window == nullptr)
            return;
        m_context = SDL_GL_CreateContext(m_window);
        if (m_context == nullptr || SDL_GL_MakeCurrent(m_window, m_context) != 0)
            return;
        glGenFramebuffers(1, &m_framebuffer);
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return;
        gltest::LoadEntryPoints();
        m_arrays = std::make_unique<VertexArrayManager>();
        m_arrays->SetModeFromExtensionString(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), false);
        VertexArrayManager::SetCurrent(m_arrays.get());
        m_textures = std::make_unique<TextureManager>(false, false, 1);
        m_textures->Init(nullptr, 0);
        m_animations = std::make_unique<TexAnimManager>(m_textures.get());
        m_materials = std::make_unique<MaterialManager>(m_animations.get(), nullptr);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        m_ready = true;
    }

    ~TextGLContext()
    {
        // Users before what they use, while the context is current.
        m_materials.reset();
        m_animations.reset();
        m_textures.reset();
        m_arrays.reset();
        if (m_context != nullptr) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteRenderbuffers(1, &m_colour);
            glDeleteFramebuffers(1, &m_framebuffer);
            SDL_GL_DeleteContext(m_context);
        }
        if (m_window != nullptr)
            SDL_DestroyWindow(m_window);
        // SDL's video stays initialised for the process (see the constructor).
    }

    bool IsReady() const { return m_ready; }
    MaterialManager* GetMaterialManager() const { return m_materials.get(); }
    TextureManager* GetTextureManager() const { return m_textures.get(); }

    void Clear()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The red channel of every pixel, row 0 at the top.
    std::vector<uint8_t> ReadRed() const
    {
        std::vector<uint8_t> rgba(size_t(m_width) * m_height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint8_t> red(size_t(m_width) * m_height);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                red[size_t(y) * m_width + x] = rgba[(size_t(m_height - 1 - y) * m_width + x) * 4];
        return red;
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width;
    int m_height;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    GLuint m_framebuffer = 0;
    GLuint m_colour = 0;
    bool m_ready = false;
    std::unique_ptr<VertexArrayManager> m_arrays;   // the fonts' quad buffers
    std::unique_ptr<TextureManager> m_textures;
    std::unique_ptr<TexAnimManager> m_animations;
    std::unique_ptr<MaterialManager> m_materials;
};
