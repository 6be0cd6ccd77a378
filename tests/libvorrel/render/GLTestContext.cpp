/*
 * Gives the render tests one shared window and OpenGL context, and helpers to draw in it and read
 * the result back. Available comes first: it makes the context or reuses it, makes it current and
 * resets its state. A test can then go from BeginFrame through its own drawing to ReadPixels and
 * PixelAt. The reset depends on one saved level that stays on each attribute stack from the moment
 * the context is made. After a release, the next call that needs the context makes a new one.
 */
#include "GLTestContext.h"

// Framebuffer objects, programs and buffers are unbound through the GL 3.0 functions, linked directly.
#define GL_GLEXT_PROTOTYPES
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/GLExtensions.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gltest {
namespace {

class Context
{
public:
    // False when no context can be made. Made anew when something shut the platform layer down.
    bool MakeCurrent()
    {
        // A platform shutdown or a destroyed window makes the stored handles stale, so both are
        // checked before reuse. After a failed Make the context is null, and the failure is
        // reported below.
        if (!m_context || !plat::IsStarted() || !plat::IsWindow(m_window))
            Make();
        if (m_context && plat::MakeCurrent(m_window, m_context))
            return true;
        std::fprintf(stderr, "no GL context for the test: %s\n", plat::GetLastErrorText().c_str());
        return false;
    }

    GLExtensions& Extensions() { return m_extensions; }
    plat::WindowHandle Window() const { return m_window; }

    // At the end of the test program: the driver's threads stop with the context, before the leak check
    // looks at every thread. The driver stays loaded.
    void Release()
    {
        // With the platform layer already down the handles are only cleared, since deleting goes
        // through that layer. The layer itself is shut down only if Make started it.
        if (m_context && plat::IsStarted()) {
            plat::DeleteGLContext(m_context);
            plat::DestroyWindow(m_window);
            if (m_startedHere)
                plat::Shutdown();
        }
        m_startedHere = false;
        m_context = nullptr;
        m_window = nullptr;
    }

private:
    void Make()
    {
        m_window = nullptr;
        m_context = nullptr;
        // Without a display SDL draws offscreen; the last argument 0 keeps a driver already chosen
        // in the environment.
        if (!std::getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!plat::IsStarted()) {
            // Whoever shut the platform layer down took it from us: it is ours again once started here.
            m_startedHere = false;
            // A virtual display now and then refuses a connection while many test programs start.
            for (int attempt = 0; attempt < 20 && !m_startedHere; ++attempt)
                m_startedHere = plat::Startup(plat::Backend::Sdl);
            if (!m_startedHere)
                return;
        }
        // A layer that was already started with another backend is left alone, and no context is
        // made.
        if (plat::GetBackend() != plat::Backend::Sdl)
            return;
        plat::WindowDesc desc;
        desc.title = "render tests";
        desc.width = WIDTH;
        desc.height = HEIGHT;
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
        m_window = window;
        m_context = context;
        m_extensions.Init();
        for (const char* name : GLExtensions::NAMES)
            m_extensions.HasExtension(name);
        // The state of a new context, kept one level down on the attribute stacks.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    }

    plat::WindowHandle m_window = nullptr;
    plat::GLContext m_context = nullptr;
    bool m_startedHere = false;
    GLExtensions m_extensions;
};

// Never destroyed (see the header).
Context& TheContext()
{
    static Context* context = new Context;
    return *context;
}

class Environment : public testing::Environment
{
public:
    void TearDown() override { TheContext().Release(); }
};

// The initializer registers the environment before main runs the tests; googletest owns it from
// then on.
[[maybe_unused]] testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new Environment);

// Back to the state of a new context: the attribute stacks hold it, the rest is set by hand.
void ResetState()
{
    // Levels a test left pushed are dropped first: at depth 3, two pops leave the one saved when
    // the context was made. That one is popped to restore it and pushed again at once, or the next
    // reset would find the stack empty.
    GLint depth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    for (; depth > 1; --depth)
        glPopAttrib();
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
    for (; depth > 1; --depth)
        glPopClientAttrib();
    glPopAttrib();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPopClientAttrib();
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);

    glRenderMode(GL_RENDER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    if (glext::glBindProgramARB)
        for (GLenum target : {GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB})
            glext::glBindProgramARB(target, 0);
    for (GLenum target : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER})
        glBindBuffer(target, 0);
    glBindVertexArray(0);

    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
    // Each unit has its own texture matrix. Counting down, from 7 to 0 with 8 units, leaves unit 0
    // active as in a new context.
    for (GLint unit = units - 1; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
    }
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
    // Several error flags can be set at once, so they are read until none is left; GLErrorCode
    // then doesn't report an error from before the reset.
    while (glGetError() != GL_NO_ERROR) {
    }
}

}

bool Available()
{
    if (!TheContext().MakeCurrent())
        return false;
    ResetState();
    return true;
}

void ReleasePlatform()
{
    TheContext().Release();
}

plat::GLContext MakeOwnContext()
{
    if (!TheContext().MakeCurrent())
        return nullptr;
    plat::GLContext context = plat::CreateGLContext(TheContext().Window());
    if (!context)
        TheContext().MakeCurrent();
    return context;
}

// The shared context is current again afterwards, but its state isn't reset.
void DeleteOwnContext(plat::GLContext context)
{
    plat::DeleteGLContext(context);
    TheContext().MakeCurrent();
}

const GLExtensions& Extensions()
{
    return TheContext().Extensions();
}

const char* ExtensionString()
{
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}

bool HasExtension(const char* name)
{
    const char* all = ExtensionString();
    const size_t length = std::strlen(name);
    // A hit counts only as a whole word: for GL_EXT_texture, the start of GL_EXT_texture3D is
    // passed over and the search goes on behind it. The name must not be empty, as its length is
    // the step.
    for (const char* at = all; at && (at = std::strstr(at, name)) != nullptr; at += length)
        if ((at == all || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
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

// Rows run bottom up as glReadPixels delivers them, so y = 0 is the lowest. Red is the top byte,
// which makes opaque red 0xFF0000FF; x and y must lie inside the frame, as nothing checks them.
uint32_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * WIDTH + x) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

unsigned GLErrorCode()
{
    return glGetError();
}

// Draws the texture onto a target of the given size and reads that back, so width and height must
// be the texture's own for each texel to land on one pixel. The viewport, the matrices and the
// texture's filters stay changed afterwards.
std::vector<uint8_t> DrawTexels(unsigned texture, int width, int height)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    GLuint target = 0, framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A new texture's default minifying filter needs mipmaps; nearest lets a single level be
    // sampled and keeps neighbouring texels from blending.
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
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDisable(GL_TEXTURE_2D);
    return rgba;
}

}
