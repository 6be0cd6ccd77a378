// What the SDL backend needs of X11 itself: a window destroyed by another client (a window manager
// or a tool closing it by force) must end the program in order, not through Xlib's fatal default
// error handler. Main (event) thread only.

#include "platform/PlatSdlX11.h"

#include <SDL_syswm.h>

#include <cstdio>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace plat::detail {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

XErrorHandler s_previousHandler = nullptr;
bool s_handlerInstalled = false;

// Requests on a window or drawable that another client destroyed fail until the program has seen the
// destruction and closed the window; those failures (and the GLX extension's on the same drawable)
// are told and passed over. Every other error goes to the handler that was there before.
int OnXError(Display* display, XErrorEvent* error)
{
    const bool drawableGone = error->error_code == BadWindow || error->error_code == BadDrawable ||
                              error->error_code >= FirstExtensionError;
    if (drawableGone) {
        std::fprintf(stderr, "X error %d on resource 0x%lx (request %d.%d) passed over\n", error->error_code,
                     static_cast<unsigned long>(error->resourceid), error->request_code, error->minor_code);
        return 0;
    }
    return s_previousHandler ? s_previousHandler(display, error) : 0;
}

bool X11WindowOf(SDL_Window* window, unsigned long& xWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    xWindow = info.info.x11.window;
    return true;
}

} // namespace

void WatchX11Window(SDL_Window* window)
{
    unsigned long xWindow = 0;
    if (!X11WindowOf(window, xWindow))
        return;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (!s_handlerInstalled) {
        s_previousHandler = XSetErrorHandler(OnXError);
        s_handlerInstalled = true;
    }
}

bool IsX11DestroyOf(const SDL_Event& event, SDL_Window* window)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& xEvent = event.syswm.msg->msg.x11.event;
    unsigned long xWindow = 0;
    return xEvent.type == DestroyNotify && X11WindowOf(window, xWindow) && xEvent.xdestroywindow.window == xWindow;
}

#else

void WatchX11Window(SDL_Window*) {}
bool IsX11DestroyOf(const SDL_Event&, SDL_Window*) { return false; }

#endif

} // namespace plat::detail
