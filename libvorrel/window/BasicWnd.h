#pragma once

#include "platform/PlatDisplay.h"
#include "platform/PlatMessage.h"

#include <cstdint>

class MemoryUsageReport;
namespace plat {
struct WindowDesc;
}

// The engine's window: one window procedure for all engine windows turns messages into calls of the
// virtual handlers below, and the window keeps the pointer, button and modifier state. The engine
// application (BasicApp) registers every window; the procedure finds the window of a message there.
// Full-screen windows change the display mode and give it back on close and on deactivation.
// Everything runs on the main thread.
class BasicWnd
{
public:
    static constexpr const char* CLASS_NAME = "wndclassSimplest";

    BasicWnd(void* instance, int width, int height);                 // full screen at 0, 0
    BasicWnd(void* instance, int x, int y, int width, int height);   // windowed
    virtual ~BasicWnd();
    BasicWnd(const BasicWnd&) = delete;
    BasicWnd& operator=(const BasicWnd&) = delete;

    virtual int Create(bool noCursor, bool borderless, bool caption, bool resizable);
    virtual int Attach(plat::WindowHandle window);
    virtual bool Close();
    virtual int ShowWithAccelerators(const char* tableName);
    virtual int Show();
    virtual int Hide();
    virtual void Update() {}
    virtual void Render() {}
    virtual void ReplayStep() {}
    virtual plat::LResult OnPaint(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
    virtual void OnMouseMove(int dx, int dy, plat::WParam keyFlags);
    virtual void OnLButtonUp(plat::WParam keyFlags);
    virtual void OnLButtonDown(plat::WParam keyFlags);
    virtual void OnMButtonUp(plat::WParam keyFlags);
    virtual void OnMButtonDown(plat::WParam keyFlags);
    virtual void OnRButtonUp(plat::WParam keyFlags);
    virtual void OnRButtonDown(plat::WParam keyFlags);
    virtual void OnMouseWheel(int notches, int keyFlags);
    // key: the virtual key in the low word (a folded character in the high word); flags: bit 0 the
    // key was down before (for the active window's folded input also bit 1: Alt was held).
    virtual void OnKeyDown(uint32_t key, plat::LParam lParam, int flags);
    virtual void OnMessage8001() {}
    virtual void OnKeyUp(uint32_t key);
    virtual void OnChar(uint32_t character, plat::LParam lParam);
    virtual int OnCommand(int notifyCode, int id, plat::LParam control);
    virtual int OnNotify(int notifyCode, uintptr_t senderId, plat::LParam sender);
    virtual void OnScroll(int bar, int scrollCode, int position);   // bar: 1 vertical, 2 horizontal
    virtual void OnSize(int width, int height, int sizeType);
    virtual void OnSetFocus();
    virtual bool OnMove(int x, int y);
    virtual void OnClose() {}
    virtual void ReportMemory(MemoryUsageReport& report) const;

    int RestoreDisplay();                  // DISP_CHANGE_ result; 0 for a windowed window
    bool SwitchDisplay(bool toDesktop);    // true on success or when windowed
    void SetTitle(const char16_t* title);
    plat::WindowHandle GetWindowHandle() const { return m_window; }
    bool IsResizable() const { return m_resizable != 0; }
    bool IsKeyDown(int virtualKey) const;
    void SetCursorPosition(int x, int y);  // client coordinates
    void RefreshModifiers();
    void SetSize(int width, int height);

    bool IsFullScreen() const { return m_fullScreen; }
    bool IsVisible() const { return m_visible != 0; }
    plat::AcceleratorTable GetAccelerators() const { return m_accelerators; }
    int GetMouseX() const { return m_mouseX; }
    int GetMouseY() const { return m_mouseY; }
    uint32_t GetButtons() const { return m_leftButton | m_rightButton | m_middleButton; }
    bool IsShiftDown() const { return m_shift != 0; }
    bool IsCtrlDown() const { return m_ctrl != 0; }
    bool IsAltDown() const { return m_alt != 0; }
    int GetClientLeft() const { return m_x; }   // the client area's position on the screen
    int GetClientTop() const { return m_y; }
    int GetClientWidth() const { return m_width; }
    int GetClientHeight() const { return m_height; }

    // The procedure of every engine window.
    static plat::LResult WindowProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam);

protected:
    // The platform window of Create: OpenGL windows add their pixel format (BasicOglWnd).
    virtual void DescribeWindow(plat::WindowDesc& desc) const { (void)desc; }
    static plat::LResult HandleMessage(BasicWnd* self, plat::WindowHandle window, uint32_t message,
                                       plat::WParam wParam, plat::LParam lParam);

    bool m_fullScreen = false;
    int32_t m_visible = 0;
    plat::WindowHandle m_window = nullptr;
    const char* m_className = CLASS_NAME;
    plat::AcceleratorTable m_accelerators = nullptr;
    int16_t m_mouseX = 0;
    int16_t m_mouseY = 0;
    uint32_t m_leftButton = 0;     // 0 up; MK_LBUTTON, MK_RBUTTON, MK_MBUTTON when down
    uint32_t m_rightButton = 0;
    uint32_t m_middleButton = 0;
    uint8_t m_alt = 0;
    uint8_t m_ctrl = 0;
    uint8_t m_shift = 0;
    int16_t m_width = 0;
    int16_t m_height = 0;
    int16_t m_x = 0;
    int16_t m_y = 0;
    int16_t m_clientOffsetX = 0;   // from the window's outer corner to its client area
    int16_t m_clientOffsetY = 0;
    plat::DisplayMode m_desktopMode;
    plat::DisplayMode m_gameMode;
    uint8_t m_resizable = 0;
};
