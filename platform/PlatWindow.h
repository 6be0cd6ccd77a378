#pragma once

#include "platform/PlatMessage.h"

#include <cstdint>
#include <string>

// Windows of the platform layer and the backend behind them.
//
// Two backends exist. The SDL backend opens real windows (with an OpenGL context when asked) and turns
// the device's events into messages of the window's queue. The headless backend has no display at all:
// windows are records with a procedure, a size and a visibility, and input comes only from what a
// program posts or injects (PlatInput.h). Both produce the same messages for the same operations.
//
// The thread that calls Startup is the event thread: SDL windows are created, changed and destroyed
// there, and its GetMessage and PeekMessage turn pending device events into messages. Headless windows
// may be created on any thread; they belong to it.
namespace plat {

enum class Backend { Headless, Sdl };

// Starts the backend on the calling thread, with every key up. False when it cannot start (the SDL backend without a
// display); GetLastErrorText says why. Starting again while started fails.
bool Startup(Backend backend);
// Destroys every remaining window and stops the backend. Safe when not started.
void Shutdown();
bool IsStarted();
Backend GetBackend();
// The reason of the last failure of this layer on the calling thread ("" when none).
std::string GetLastErrorText();

// Bits per channel of an OpenGL window's framebuffer; samples above 1 ask for multisampling.
struct PixelFormat
{
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 0;
    int samples = 0;
    bool doubleBuffer = true;
};

constexpr int WINDOW_POS_CENTERED = 0x7FFF0000;

struct WindowDesc
{
    std::string title;                  // UTF-8
    int x = WINDOW_POS_CENTERED;        // screen position of the client area
    int y = WINDOW_POS_CENTERED;
    int width = 640;                    // client size in pixels
    int height = 480;
    bool fullScreen = false;
    bool border = true;                 // framed; a borderless window has no caption either
    bool resizable = false;
    bool openGL = false;                // contexts can be made for it (PlatGL.h)
    PixelFormat pixelFormat;            // with openGL
    // An off-screen drawing surface of width x height instead of a window (PlatGL.h): never shown,
    // its contexts draw into a framebuffer object whose colour image textures can take.
    bool pbuffer = false;
    bool floatColor = false;            // pbuffer colour in 32-bit floats
    bool largest = false;               // pbuffer: when the size is too big, the largest one possible
    WindowProc proc = nullptr;          // required
};

// Creates a hidden window, then sends it WM_CREATE (a procedure answering -1 cancels the creation).
// Null on failure (no backend, no procedure, not the event thread for SDL, or the system refused).
WindowHandle CreateWindow(const WindowDesc& desc);
// Sends WM_DESTROY, then destroys the window and drops its waiting messages. False for no window.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// Commands of ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
// Shows, hides, minimises or restores. Sends WM_SHOWWINDOW when the visibility changes and WM_SIZE
// with SIZE_MINIMIZED or SIZE_RESTORED when the minimised state changes. Returns whether the window
// was visible before (false for no window).
bool ShowWindow(WindowHandle window, int command);
bool IsWindowVisible(WindowHandle window);
bool IsWindowMinimized(WindowHandle window);

bool SetWindowText(WindowHandle window, const std::string& utf8);
std::string GetWindowText(WindowHandle window);     // "" for no window

// The icon the desktop shows for the window: width x height pixels of 4 bytes (red, green, blue,
// alpha), rows from the top. False for no window, no pixels, a side outside 1..MAX_ICON_SIDE or an
// icon the system refused.
constexpr int MAX_ICON_SIDE = 256;
bool SetWindowIcon(WindowHandle window, int width, int height, const uint8_t* rgba);

// Client size; SetWindowSize sends WM_SIZE (SIZE_RESTORED) when the size changes.
bool SetWindowSize(WindowHandle window, int width, int height);
bool GetClientSize(WindowHandle window, int& width, int& height);
// Screen position of the client area; SetWindowPos sends WM_MOVE when it changes.
bool SetWindowPos(WindowHandle window, int x, int y);
bool GetWindowPos(WindowHandle window, int& x, int& y);

// The window that has the keyboard focus; null while none of ours has it (another program's window
// is active). Follows InjectFocus (PlatInput.h), which the SDL backend calls for its focus events.
WindowHandle GetActiveWindow();
// Whether the pointer is over the window's client area: from a movement or button in the window until
// it leaves it (InjectMouseLeave) or moves in another one.
bool IsPointerOverWindow(WindowHandle window);

} // namespace plat
