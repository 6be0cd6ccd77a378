#pragma once

#include <cstdint>

// The message model of the platform layer: windows are named by opaque handles, and everything that
// happens to a window reaches it as a message {window, message, wParam, lParam} through a queue.
//
// Every thread has its own queue, created on first use. A window belongs to the thread that created
// it: messages posted to the window go to that thread's queue, and only that thread takes them out
// and dispatches them to the window's procedure. Posting is allowed from any thread.
namespace plat {

struct WindowTag;
using WindowHandle = WindowTag*;   // null: no window; never dereferenced, only compared
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// The window procedure: called on the window's own thread for every dispatched or sent message.
using WindowProc = LResult (*)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

struct Message
{
    WindowHandle window = nullptr;   // null for a thread message such as WM_QUIT
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// Packing of two 16-bit values into one parameter (low word first), and unpacking.
constexpr uint32_t MakeLong(uint32_t low, uint32_t high) { return (low & 0xFFFFu) | ((high & 0xFFFFu) << 16); }
constexpr LParam MakeLParam(int low, int high) { return static_cast<LParam>(MakeLong(uint32_t(low), uint32_t(high))); }
constexpr WParam MakeWParam(int low, int high) { return static_cast<WParam>(MakeLong(uint32_t(low), uint32_t(high))); }
constexpr uint16_t LoWord(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFFu); }
constexpr uint16_t HiWord(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFFu); }
constexpr int16_t SignedLoWord(uintptr_t value) { return static_cast<int16_t>(LoWord(value)); }
constexpr int16_t SignedHiWord(uintptr_t value) { return static_cast<int16_t>(HiWord(value)); }

// Message numbers.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;            // lParam: client x, y (signed words)
constexpr uint32_t WM_SIZE = 0x0005;            // wParam: size type; lParam: client width, height
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;            // wParam: exit code
constexpr uint32_t WM_SHOWWINDOW = 0x0018;      // wParam: 1 shown, 0 hidden
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;     // wParam: 1 activated, 0 deactivated
constexpr uint32_t WM_NOTIFY = 0x004E;
constexpr uint32_t WM_KEYDOWN = 0x0100;         // wParam: virtual key; lParam: key data (below)
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;            // wParam: UTF-16 code unit; lParam: key data
constexpr uint32_t WM_DEADCHAR = 0x0103;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;      // a key pressed while Alt is held, or F10
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_SYSDEADCHAR = 0x0107;
constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;      // wParam: SC_ code
constexpr uint32_t WM_HSCROLL = 0x0114;
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;       // wParam: MK_ flags; lParam: client x, y (signed words)
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;      // wParam: MK_ flags low, signed delta high; lParam: screen x, y
constexpr uint32_t WM_APP = 0x8000;             // first private message: folded character input
constexpr uint32_t WM_APP_GUI_EVENT = 0x8001;   // handed to the GUI as an event
constexpr uint32_t WM_APP_EXIT = 0x8002;        // ends the message loop; wParam: exit code

// Key data in lParam of key and character messages.
constexpr LParam KEY_REPEAT_MASK = 0xFFFF;              // repeat count
constexpr int KEY_SCAN_CODE_SHIFT = 16;                 // bits 16-23: scan code
constexpr LParam KEY_EXTENDED = LParam(1) << 24;        // a key of the extended block
constexpr LParam KEY_ALT_DOWN = LParam(1) << 29;        // Alt was held
constexpr LParam KEY_WAS_DOWN = LParam(1) << 30;        // the key was already down (auto-repeat)
constexpr LParam KEY_RELEASED = LParam(1) << 31;        // set for key-up

// Size types of WM_SIZE.
constexpr WParam SIZE_RESTORED = 0;
constexpr WParam SIZE_MINIMIZED = 1;
constexpr WParam SIZE_MAXIMIZED = 2;
constexpr WParam SIZE_MAXSHOW = 3;
constexpr WParam SIZE_MAXHIDE = 4;

// Mouse button and modifier flags of mouse messages.
constexpr WParam MK_LBUTTON = 0x0001;
constexpr WParam MK_RBUTTON = 0x0002;
constexpr WParam MK_SHIFT = 0x0004;
constexpr WParam MK_CONTROL = 0x0008;
constexpr WParam MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;                        // one notch of the wheel

// System commands of WM_SYSCOMMAND.
constexpr WParam SC_CLOSE = 0xF060;
constexpr WParam SC_SCREENSAVE = 0xF140;
constexpr WParam SC_MONITORPOWER = 0xF170;

// What lParam of WM_NOTIFY points to.
struct NotifyHeader
{
    WindowHandle from = nullptr;
    uintptr_t idFrom = 0;
    uint32_t code = 0;
};

// Removal flags of PeekMessage.
constexpr unsigned PM_NOREMOVE = 0;
constexpr unsigned PM_REMOVE = 1;

// Appends a message to the queue of the window's thread. False when the window does not exist.
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Appends a message without window to the calling thread's queue.
void PostThreadMessage(uint32_t message, WParam wParam, LParam lParam);
// Asks the calling thread's loop to end: WM_QUIT with the exit code is returned once no other
// message is waiting.
void PostQuitMessage(int exitCode);

// Looks at the calling thread's queue without waiting. window: only messages of that window (null:
// every message, WM_QUIT included); first..last: only messages in that range (0, 0: all).
// True and msg filled when a message matched; with PM_REMOVE it is taken out of the queue.
bool PeekMessage(Message& msg, WindowHandle window, uint32_t first, uint32_t last, unsigned remove);
// Waits for a matching message and takes it out. 0 for WM_QUIT, -1 when window names no window,
// 1 otherwise.
int GetMessage(Message& msg, WindowHandle window, uint32_t first, uint32_t last);
// Character messages already come from the backend beside their key messages: nothing to do, false.
bool TranslateMessage(const Message& msg);
// Calls the procedure of the message's window; 0 when the window does not exist.
LResult DispatchMessage(const Message& msg);
// Calls the window's procedure at once, on the calling thread; 0 when the window does not exist.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// The default procedure: WM_CLOSE destroys the window, WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE;
// everything else answers 0.
LResult DefWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

} // namespace plat
