#include "platform/PlatGL.h"

#include "platform/PlatSdlNative.h"

#include <set>

// Context records: the handle is the record's address, checked against the live set before use.
struct plat::GLContextTag
{
    SDL_GLContext context = nullptr;
    WindowHandle window = nullptr;
};

namespace plat {

namespace {

std::set<GLContext> s_contexts;         // event thread only
GLContext s_current = nullptr;

bool IsContext(GLContext context) { return context && s_contexts.count(context) != 0; }

bool OnEventThreadWithGL()
{
    if (!detail::IsEventThread() || GetBackend() != Backend::Sdl) {
        detail::SetLastErrorText("OpenGL needs the SDL backend and its event thread");
        return false;
    }
    return true;
}

} // namespace

GLContext CreateGLContext(WindowHandle window, GLContext shareWith)
{
    if (!OnEventThreadWithGL())
        return nullptr;
    SDL_Window* sdlWindow = detail::SdlWindowOf(window);
    bool openGL = false;
    PixelFormat format;
    detail::WithRecord(window, [&](detail::WindowRecord& record) {
        openGL = record.desc.openGL;
        format = record.desc.pixelFormat;
    });
    if (!sdlWindow || !openGL) {
        detail::SetLastErrorText("not an OpenGL window");
        return nullptr;
    }
    GLContext previous = s_current;
    bool share = IsContext(shareWith);
    if (share)
        MakeCurrent(shareWith->window, shareWith);
    detail::ApplyPixelFormat(format);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share ? 1 : 0);
    SDL_GLContext made = SDL_GL_CreateContext(sdlWindow);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!made) {
        detail::SetLastErrorText(std::string("OpenGL context: ") + SDL_GetError());
        if (IsContext(previous))
            MakeCurrent(previous->window, previous);
        return nullptr;
    }
    auto context = new GLContextTag{made, window};
    s_contexts.insert(context);
    s_current = context;
    return context;
}

bool MakeCurrent(WindowHandle window, GLContext context)
{
    if (!OnEventThreadWithGL())
        return false;
    if (!context) {
        SDL_GL_MakeCurrent(detail::SdlWindowOf(window), nullptr);
        s_current = nullptr;
        return true;
    }
    SDL_Window* sdlWindow = detail::SdlWindowOf(window);
    if (!IsContext(context) || !sdlWindow) {
        detail::SetLastErrorText("no such context or window");
        return false;
    }
    if (SDL_GL_MakeCurrent(sdlWindow, context->context) != 0) {
        detail::SetLastErrorText(std::string("make current: ") + SDL_GetError());
        return false;
    }
    s_current = context;
    return true;
}

void DeleteGLContext(GLContext context)
{
    if (!IsContext(context) || !OnEventThreadWithGL())
        return;
    if (s_current == context) {
        SDL_GL_MakeCurrent(detail::SdlWindowOf(context->window), nullptr);
        s_current = nullptr;
    }
    SDL_GL_DeleteContext(context->context);
    s_contexts.erase(context);
    delete context;
}

GLContext GetCurrentGLContext()
{
    return s_current;
}

bool SwapBuffers(WindowHandle window)
{
    SDL_Window* sdlWindow = detail::SdlWindowOf(window);
    if (!sdlWindow || !OnEventThreadWithGL())
        return false;
    SDL_GL_SwapWindow(sdlWindow);
    return true;
}

namespace detail {

void DeleteAllGLContexts()
{
    while (!s_contexts.empty())
        DeleteGLContext(*s_contexts.begin());
}

} // namespace detail

void* GetGLProcAddress(const char* name)
{
    if (!name || GetBackend() != Backend::Sdl || !IsStarted())
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}

} // namespace plat
