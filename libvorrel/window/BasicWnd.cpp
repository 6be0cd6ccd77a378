/*
 * Makes or adopts a native window, switches the display mode for full-screen ones and turns window
 * messages into calls of handler methods. WindowProc asks the application which object belongs to
 * a handle, and HandleMessage picks the handler, so a window must be registered with the
 * application before its handlers see anything. The handlers keep position, mouse, button and
 * modifier state in members, which HandleMessage reads again to work out mouse movement. Create
 * must run before SwitchDisplay, since it chooses the game mode.
 */
#include "libvorrel/window/BasicWnd.h"

#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "platform/PlatKeys.h"
#include "platform/PlatWindow.h"

#include <string>

// The choice of constructor decides the mode: without a position the window is full screen. No
// native window exists until Create or Attach.
BasicWnd::BasicWnd(void* /*instance*/, int width, int height)
    : m_fullScreen(true), m_width(static_cast<int16_t>(width)), m_height(static_cast<int16_t>(height))
{
}

BasicWnd::BasicWnd(void* /*instance*/, int x, int y, int width, int height)
    : m_width(static_cast<int16_t>(width)), m_height(static_cast<int16_t>(height)),
      m_x(static_cast<int16_t>(x)), m_y(static_cast<int16_t>(y))
{
}

BasicWnd::~BasicWnd() = default;

int BasicWnd::Create(bool noCursor, bool borderless, bool caption, bool resizable)
{
    // The configured display mode; -1 picks the first mode of the window's size.
    BasicApp* app = GetApp();
    int videoMode = app ? app->ReadIntOption("system/video_mode", -1) : -1;
    plat::WindowDesc desc;
    desc.title = "^_^";
    desc.width = m_width;
    desc.height = m_height;
    desc.proc = WindowProc;
    if (m_fullScreen) {
        // Saved before the switch, as the fallback when the chosen mode number cannot be read.
        plat::EnumDisplaySettings(plat::ENUM_CURRENT_SETTINGS, m_desktopMode);
        int modeNumber = videoMode;
        if (videoMode == -1) {
            bool trueColor = app ? app->ReadBoolOption("system/true_color", true) : true;
            int bits = trueColor ? 32 : 16;
            // Stands if no listed mode has the window's size and depth: the current mode is then
            // used.
            modeNumber = plat::ENUM_CURRENT_SETTINGS;
            plat::DisplayMode mode;
            for (int i = 0; plat::EnumDisplaySettings(i, mode); ++i) {
                if (mode.width == m_width && mode.height == m_height && mode.bitsPerPixel == bits) {
                    modeNumber = i;
                    break;
                }
            }
        }
        m_gameMode = plat::DisplayMode{};
        if (!plat::EnumDisplaySettings(modeNumber, m_gameMode))
            m_gameMode = m_desktopMode;
        // The results are not checked: a mode that cannot be set leaves the desktop mode.
        plat::ChangeDisplaySettings(&m_gameMode, plat::CDS_TEST);
        plat::ChangeDisplaySettings(&m_gameMode, plat::CDS_FULLSCREEN);
        desc.fullScreen = true;
        desc.x = 0;
        desc.y = 0;
    } else {
        desc.x = m_x;
        desc.y = m_y;
        // Resizable wins over borderless, since resizing needs a frame: only a borderless window
        // that is not resizable goes without one.
        desc.border = !borderless || resizable;
        desc.resizable = resizable;
        m_resizable = resizable ? 1 : 0;
        (void)caption;   // every framed window of this system has its title bar
    }
    // Called last, so that a derived class can add to or override what is filled in above, as
    // BasicOglWnd does with its pixel format.
    DescribeWindow(desc);
    m_window = plat::CreateWindow(desc);
    if (m_window && noCursor)
        plat::ShowCursor(false);
    // The platform's positions are those of the client area already.
    m_clientOffsetX = 0;
    m_clientOffsetY = 0;
    return 0;
}

// Takes over the handle and, if it can be read, the position. The size members are not updated.
int BasicWnd::Attach(plat::WindowHandle window)
{
    m_window = window;
    int x = 0;
    int y = 0;
    if (plat::GetWindowPos(window, x, y)) {
        m_x = static_cast<int16_t>(x);
        m_y = static_cast<int16_t>(y);
    }
    m_clientOffsetX = 0;
    m_clientOffsetY = 0;
    return 0;
}

// Gives back the desktop's display mode; the native window is not destroyed here.
bool BasicWnd::Close()
{
    RestoreDisplay();
    return true;
}

int BasicWnd::ShowWithAccelerators(const char* tableName)
{
    m_accelerators = plat::LoadAccelerators(tableName);
    return BasicWnd::Show();
}

// m_visible is set after the call, so a WM_SHOWWINDOW handled during it still sees a change and
// updates the application's real-time state.
int BasicWnd::Show()
{
    plat::ShowWindow(m_window, plat::SW_SHOW);
    m_visible = 1;
    return 0;
}

int BasicWnd::Hide()
{
    plat::ShowWindow(m_window, plat::SW_HIDE);
    m_visible = 0;
    return 0;
}

plat::LResult BasicWnd::OnPaint(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam)
{
    return plat::DefWindowProc(window, message, wParam, lParam);
}

// HandleMessage passes the distance from the recorded position, so adding it gives the new one: at
// 100, an event at 130 arrives as 30. An override must keep m_mouseX and m_mouseY up to date, or
// later distances come out wrong.
void BasicWnd::OnMouseMove(int dx, int dy, plat::WParam keyFlags)
{
    m_mouseX = static_cast<int16_t>(m_mouseX + dx);
    m_mouseY = static_cast<int16_t>(m_mouseY + dy);
    m_leftButton = static_cast<uint32_t>(keyFlags & plat::MK_LBUTTON);
    m_rightButton = static_cast<uint32_t>(keyFlags & plat::MK_RBUTTON);
    m_middleButton = static_cast<uint32_t>(keyFlags & plat::MK_MBUTTON);
}

// The button members hold the MK_ flag rather than 1, matching what OnMouseMove stores.
void BasicWnd::OnLButtonUp(plat::WParam) { m_leftButton = 0; }
void BasicWnd::OnLButtonDown(plat::WParam) { m_leftButton = plat::MK_LBUTTON; }
void BasicWnd::OnMButtonUp(plat::WParam) { m_middleButton = 0; }
void BasicWnd::OnMButtonDown(plat::WParam) { m_middleButton = plat::MK_MBUTTON; }
void BasicWnd::OnRButtonUp(plat::WParam) { m_rightButton = 0; }
void BasicWnd::OnRButtonDown(plat::WParam) { m_rightButton = plat::MK_RBUTTON; }
void BasicWnd::OnMouseWheel(int, int) {}

void BasicWnd::OnKeyDown(uint32_t key, plat::LParam, int)
{
    switch (key & 0xFFFF) {
    case plat::VK_SHIFT: m_shift = 1; break;
    case plat::VK_CONTROL: m_ctrl = 1; break;
    case plat::VK_MENU: m_alt = 1; break;
    default: break;
    }
}

void BasicWnd::OnKeyUp(uint32_t key)
{
    switch (key & 0xFFFF) {
    case plat::VK_SHIFT: m_shift = 0; break;
    case plat::VK_CONTROL: m_ctrl = 0; break;
    case plat::VK_MENU: m_alt = 0; break;
    default: break;
    }
}

void BasicWnd::OnChar(uint32_t, plat::LParam) {}
int BasicWnd::OnCommand(int, int, plat::LParam) { return 0; }
int BasicWnd::OnNotify(int, uintptr_t, plat::LParam) { return 0; }
void BasicWnd::OnScroll(int, int, int) {}

void BasicWnd::OnSize(int width, int height, int)
{
    m_width = static_cast<int16_t>(width);
    m_height = static_cast<int16_t>(height);
}

// Releases that happened while another window had the focus were not seen here, so everything
// counts as up. RefreshModifiers can read the real modifier state.
void BasicWnd::OnSetFocus()
{
    m_alt = m_ctrl = m_shift = 0;
    m_leftButton = m_rightButton = m_middleButton = 0;
}

// Returning false lets HandleMessage pass WM_MOVE on to DefWindowProc.
bool BasicWnd::OnMove(int x, int y)
{
    m_x = static_cast<int16_t>(x - m_clientOffsetX);
    m_y = static_cast<int16_t>(y - m_clientOffsetY);
    return false;
}

void BasicWnd::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(sizeof(BasicWnd), "BasicWnd");
}

int BasicWnd::RestoreDisplay()
{
    if (!m_fullScreen)
        return plat::DISP_CHANGE_SUCCESSFUL;
    return plat::ChangeDisplaySettings(nullptr, 0);
}

// Needs the m_gameMode that Create chose. A window that is not full screen has nothing to switch
// and reports success.
bool BasicWnd::SwitchDisplay(bool toDesktop)
{
    if (!m_fullScreen)
        return true;
    return plat::ChangeDisplaySettings(toDesktop ? nullptr : &m_gameMode, plat::CDS_FULLSCREEN) ==
           plat::DISP_CHANGE_SUCCESSFUL;
}

// Converts UTF-16 to UTF-8 for the platform. U+00E9 becomes C3 A9, U+20AC becomes E2 82 AC. A null
// title gives an empty text.
void BasicWnd::SetTitle(const char16_t* title)
{
    std::string utf8;
    for (const char16_t* at = title; at && *at; ++at) {
        uint32_t code = *at;
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. At the end
        // of the text at[1] is the terminator, which fails the range test.
        if (code >= 0xD800 && code <= 0xDBFF && at[1] >= 0xDC00 && at[1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (at[1] - 0xDC00);
            ++at;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;   // a lone half of a pair
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    plat::SetWindowText(m_window, utf8);
}

// The mask leaves out bit 0, the toggle: a held key's 0xFF80 gives 0x80, while a Caps Lock that is
// merely on gives 0.
bool BasicWnd::IsKeyDown(int virtualKey) const
{
    return (plat::GetKeyState(virtualKey) & 0xFE) != 0;
}

void BasicWnd::SetCursorPosition(int x, int y)
{
    plat::SetCursorPos(x + m_x + m_clientOffsetX, y + m_y + m_clientOffsetY);
}

// Asks the keyboard instead of relying on key messages. The cast makes 0xFF80 count as 65408; as a
// signed 16-bit value it would be -128 and fail the comparison.
void BasicWnd::RefreshModifiers()
{
    // A key that is down reads 0xFF80 (and bit 0 for its toggle), an up key 0 or 1.
    m_shift = static_cast<uint16_t>(plat::GetKeyState(plat::VK_SHIFT)) > 1 ? 1 : 0;
    m_ctrl = static_cast<uint16_t>(plat::GetKeyState(plat::VK_CONTROL)) > 1 ? 1 : 0;
    m_alt = static_cast<uint16_t>(plat::GetKeyState(plat::VK_MENU)) > 1 ? 1 : 0;
}

// Sets the members itself, because WM_SIZE reaches OnSize only for resizable windows.
void BasicWnd::SetSize(int width, int height)
{
    m_width = static_cast<int16_t>(width);
    m_height = static_cast<int16_t>(height);
    plat::SetWindowSize(m_window, width, height);
}

plat::LResult BasicWnd::WindowProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam)
{
    BasicApp* app = GetApp();
    BasicWnd* self = app ? app->FindWindow(window) : nullptr;
    if (!self) {
        // A window that is being created, before the program registers it.
        switch (message) {
        case plat::WM_CREATE:
        case plat::WM_SIZE:
        case plat::WM_SETFOCUS:
            return 0;
        // These two go on with a null self, which their cases in HandleMessage do not use; any
        // message added here must keep to that. A window already removed from the application also
        // ends up here when it is destroyed.
        case plat::WM_DESTROY:
        case plat::WM_SYSCOMMAND:
            return HandleMessage(nullptr, window, message, wParam, lParam);
        default:
            return plat::DefWindowProc(window, message, wParam, lParam);
        }
    }
    return HandleMessage(self, window, message, wParam, lParam);
}

// Called from WindowProc, self is null only for WM_DESTROY and WM_SYSCOMMAND. The other cases use
// app unchecked where they need it, because self was found through it.
plat::LResult BasicWnd::HandleMessage(BasicWnd* self, plat::WindowHandle window, uint32_t message,
                                      plat::WParam wParam, plat::LParam lParam)
{
    BasicApp* app = GetApp();
    BasicWnd* active = app ? app->GetActiveWnd() : nullptr;
    // Read as signed, since coordinates can be negative: a low word of 0xFFF6 means -10.
    auto x = [lParam] { return int(plat::SignedLoWord(static_cast<uintptr_t>(lParam))); };
    auto y = [lParam] { return int(plat::SignedHiWord(static_cast<uintptr_t>(lParam))); };
    switch (message) {
    case plat::WM_CREATE:
        return 0;
    case plat::WM_DESTROY:
        if (app && app->GetWindowCount() == 0)
            plat::PostQuitMessage(0);
        return 0;
    case plat::WM_MOVE:
        return self->OnMove(x(), y()) ? 0 : plat::DefWindowProc(window, message, wParam, lParam);
    case plat::WM_SIZE:
        app->SetRealTime(wParam != plat::SIZE_MINIMIZED && wParam != plat::SIZE_MAXHIDE);
        if (self->IsResizable())
            self->OnSize(plat::LoWord(static_cast<uintptr_t>(lParam)), plat::HiWord(static_cast<uintptr_t>(lParam)),
                         static_cast<int>(wParam));
        return 0;
    case plat::WM_SETFOCUS:
        self->OnSetFocus();
        return 0;
    case plat::WM_PAINT:
        self->OnPaint(window, message, wParam, lParam);
        return 0;
    case plat::WM_CLOSE:
        // Closing the main or the active window ends the message loop. Any other is told first and
        // then removed; self is not touched after RemoveWindow.
        if (self == app->GetMainWnd() || self == active) {
            plat::PostQuitMessage(0);
        } else {
            self->OnClose();
            app->RemoveWindow(self);
            app->UpdateRealTime();
        }
        return 0;
    case plat::WM_SHOWWINDOW: {
        int32_t visible = wParam == 1 ? 1 : 0;
        // Acts only on a change. Showing a window turns real time on at once, while hiding one
        // leaves the application to work it out anew.
        if (visible != self->m_visible) {
            self->m_visible = visible;
            if (visible)
                app->SetRealTime(true);
            else
                app->UpdateRealTime();
        }
        return 0;
    }
    case plat::WM_ACTIVATEAPP:
        // On return the game mode is set before the window is restored; on leaving, the window is
        // minimized before the desktop mode comes back.
        if (self->m_fullScreen && active) {
            if (wParam) {
                active->SwitchDisplay(false);
                plat::ShowWindow(active->GetWindowHandle(), plat::SW_RESTORE);
            } else {
                plat::ShowWindow(active->GetWindowHandle(), plat::SW_MINIMIZE);
                active->SwitchDisplay(true);
            }
        }
        return plat::DefWindowProc(window, message, wParam, lParam);
    case plat::WM_NOTIFY: {
        const auto* header = reinterpret_cast<const plat::NotifyHeader*>(lParam);
        if (header)
            self->OnNotify(static_cast<int>(header->code), header->idFrom, reinterpret_cast<plat::LParam>(header->from));
        return 0;
    }
    case plat::WM_KEYDOWN:
    case plat::WM_SYSKEYDOWN:
        // Bit 30 of lParam is 1 when the key was already down, as in auto-repeat. The system-key
        // variants go on to DefWindowProc as well, so its own handling of them is kept.
        self->OnKeyDown(static_cast<uint32_t>(wParam), lParam, int((lParam >> 30) & 1));
        return message == plat::WM_KEYDOWN ? 0 : plat::DefWindowProc(window, message, wParam, lParam);
    case plat::WM_KEYUP:
    case plat::WM_SYSKEYUP:
        self->OnKeyUp(static_cast<uint32_t>(wParam));
        return message == plat::WM_KEYUP ? 0 : plat::DefWindowProc(window, message, wParam, lParam);
    case plat::WM_CHAR:
    case plat::WM_SYSCHAR:
        self->OnChar(static_cast<uint32_t>(wParam), lParam);
        return message == plat::WM_CHAR ? 0 : plat::DefWindowProc(window, message, wParam, lParam);
    case plat::WM_COMMAND:
        self->OnCommand(plat::HiWord(wParam), plat::LoWord(wParam), lParam);
        return 0;
    case plat::WM_SYSCOMMAND: {
        // The system uses the low four bits itself, so they are masked off: 0xF142 compares as
        // 0xF140. Returning 0 withholds screen saver and monitor power requests from
        // DefWindowProc.
        plat::WParam command = wParam & 0xFFF0;
        if (command == plat::SC_SCREENSAVE || command == plat::SC_MONITORPOWER)
            return 0;
        return plat::DefWindowProc(window, message, wParam, lParam);
    }
    case plat::WM_HSCROLL:
    case plat::WM_VSCROLL:
        self->OnScroll(message == plat::WM_HSCROLL ? 2 : 1, plat::LoWord(wParam), plat::HiWord(wParam));
        return 0;
    case plat::WM_MOUSEMOVE:
        self->OnMouseMove(x() - self->m_mouseX, y() - self->m_mouseY, wParam);
        return 0;
    case plat::WM_LBUTTONDOWN: self->OnLButtonDown(wParam); return 0;
    case plat::WM_LBUTTONUP: self->OnLButtonUp(wParam); return 0;
    case plat::WM_RBUTTONDOWN: self->OnRButtonDown(wParam); return 0;
    case plat::WM_RBUTTONUP: self->OnRButtonUp(wParam); return 0;
    case plat::WM_MBUTTONDOWN: self->OnMButtonDown(wParam); return 0;
    case plat::WM_MBUTTONUP: self->OnMButtonUp(wParam); return 0;
    // A turn of less than one notch gives 0 and is not carried over.
    case plat::WM_MOUSEWHEEL:
        // Whole notches, rounded toward zero.
        self->OnMouseWheel(plat::SignedHiWord(wParam) / plat::WHEEL_DELTA, plat::LoWord(wParam));
        return 0;
    case plat::WM_APP: {
        // For the active window, bits 29 and 30 become bits 0 and 1: 0x40000000 gives 2 and
        // 0x60000000 gives 3. Other windows get bit 30 alone, so both values give 1.
        int flags = self == active ? int(((lParam >> 29) & 1) | (((lParam >> 30) & 1) << 1))
                                   : int((lParam >> 30) & 1);
        self->OnKeyDown(static_cast<uint32_t>(wParam), lParam, flags);
        return 0;
    }
    case plat::WM_APP_GUI_EVENT:
        self->OnMessage8001();
        return 0;
    default:
        return plat::DefWindowProc(window, message, wParam, lParam);
    }
}
