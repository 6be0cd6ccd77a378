#include "GLTestContext.h"

#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/GLExtensions.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace gltest {
namespace {

class Environment : public testing::Environment
{
public:
    void SetUp() override {}
    void TearDown() override
    {
        if (m_context)
            SDL_GL_DeleteContext(m_context);
        if (m_window)
            SDL_DestroyWindow(m_window);
        // SDL's video stays initialised for the process: unloading the GL driver would leave its
        // own allocations without a library to name them in the leak report.
        m_context = nullptr;
        m_window = nullptr;
    }

    bool Make()
    {
        if (m_context)
            return true;
        if (m_failed)
            return false;
        m_failed = true;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        m_window = SDL_CreateWindow("render tests", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!m_window)
            return false;
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context)
            return false;
        SDL_GL_MakeCurrent(m_window, m_context);
        LoadEntryPoints();
        m_failed = false;
        return true;
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_failed = false;
};

Environment* s_environment = static_cast<Environment*>(testing::AddGlobalTestEnvironment(new Environment));
}

bool Available()
{
    return s_environment->Make();
}

const char* ExtensionString()
{
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}

void BeginFrame()
{
    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
}

std::vector<uint8_t> ReadPixels()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

uint32_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * WIDTH + x) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

unsigned GLErrorCode()
{
    return glGetError();
}

void LoadEntryPoints()
{
    const char* extensions = ExtensionString();
    if (!extensions)
        return;
    const std::string list = std::string(" ") + extensions + " ";
    auto reported = [&list](GLExtensions::Extension extension) {
        return list.find(std::string(" ") + GLExtensions::NAMES[extension] + " ") != std::string::npos;
    };
#define GL_ENTRY(extension, type, name) \
    if (reported(GLExtensions::extension)) \
        glext::name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));
#include "libvorrel/core/GLEntryPointList.inc"
#undef GL_ENTRY
}

}
