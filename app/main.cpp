// Program entry of the game. For now it opens the game's window, clears it to the background colour
// and runs the message loop until the window is closed or the private exit message arrives.

#include "platform/PlatGL.h"
#include "platform/PlatMessage.h"
#include "platform/PlatSystem.h"
#include "platform/PlatWindow.h"

#include <string>

namespace {

constexpr const char* TITLE = "ZUN: Tessarine v1.3";
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr unsigned COLOR_BUFFER_BIT = 0x4000;

using ViewportFn = void (*)(int, int, int, int);
using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);

ViewportFn s_viewport = nullptr;
ClearColorFn s_clearColor = nullptr;
ClearFn s_clear = nullptr;

void Paint(plat::WindowHandle window)
{
    if (!s_viewport || !s_clearColor || !s_clear)
        return;
    int width = 0;
    int height = 0;
    plat::GetClientSize(window, width, height);
    s_viewport(0, 0, width, height);
    s_clearColor(0.05f, 0.08f, 0.12f, 1.0f);
    s_clear(COLOR_BUFFER_BIT);
    plat::SwapBuffers(window);
}

plat::LResult MainWindowProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam)
{
    switch (message) {
    case plat::WM_CLOSE:
        // Closing the window ends the program the same way the game asks for it.
        plat::PostMessage(window, plat::WM_APP_EXIT, 0, 0);
        return 0;
    case plat::WM_PAINT:
    case plat::WM_SIZE:
        Paint(window);
        return 0;
    default:
        return plat::DefWindowProc(window, message, wParam, lParam);
    }
}

int Fail(const std::string& what)
{
    plat::MessageBox((what + ": " + plat::GetLastErrorText()).c_str(), TITLE, plat::MB_OK | plat::MB_ICONERROR);
    plat::Shutdown();
    return 1;
}

} // namespace

int main()
{
    if (!plat::Startup(plat::Backend::Sdl))
        return Fail("Can't open the display");

    plat::WindowDesc desc;
    desc.title = TITLE;
    desc.width = WIDTH;
    desc.height = HEIGHT;
    desc.openGL = true;
    desc.proc = MainWindowProc;
    plat::WindowHandle window = plat::CreateWindow(desc);
    if (!window)
        return Fail("Can't create the window");
    plat::GLContext context = plat::CreateGLContext(window);
    if (!context)
        return Fail("Can't create the OpenGL context");
    s_viewport = reinterpret_cast<ViewportFn>(plat::GetGLProcAddress("glViewport"));
    s_clearColor = reinterpret_cast<ClearColorFn>(plat::GetGLProcAddress("glClearColor"));
    s_clear = reinterpret_cast<ClearFn>(plat::GetGLProcAddress("glClear"));
    plat::ShowWindow(window, plat::SW_SHOW);
    Paint(window);

    int exitCode = 0;
    plat::Message msg;
    for (;;) {
        int result = plat::GetMessage(msg, nullptr, 0, 0);
        if (result <= 0 || msg.message == plat::WM_APP_EXIT) {
            exitCode = result < 0 ? 1 : static_cast<int>(msg.wParam);
            break;
        }
        plat::TranslateMessage(msg);
        plat::DispatchMessage(msg);
    }

    plat::DeleteGLContext(context);
    plat::Shutdown();
    return exitCode;
}
