#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace plat {

// The framebuffer-object calls of the GL library, found by name through GetGLProcAddress when the
// object is made; without a GL library every pointer stays null. Off-screen windows, shadow maps and
// the lightmap bake draw into framebuffer objects through them.
struct FramebufferCalls
{
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;

    FramebufferCalls();
    bool Complete() const;   // every pointer found

    template <typename T>
    static void Load(T& pointer, const char* name)
    {
        pointer = reinterpret_cast<T>(LoadByName(name));
    }

private:
    static void* LoadByName(const char* name);
};

// Whether the current context's extension string names the extension as a whole word.
bool CurrentContextHasExtension(const char* name);

} // namespace plat
