/*
 * Turns injected device events into a shared key state and into window messages. Each Inject
 * function first updates the state it affects (key table, active window, pointer window, the
 * record's mouse position) and then posts, because the flags and key data in a message are read
 * back from that state. The key table has its own mutex, while the two window handles are atomics.
 * State changes even when the window is null; only the posting is skipped then.
 */
#include "platform/PlatInput.h"

#include "platform/PlatInternal.h"
#include "platform/PlatKeys.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace plat {
namespace detail {

namespace {

// As a signed 16-bit value this is negative, so a held key can be recognised by sign as well as by
// its bits.
constexpr int16_t KEY_DOWN_BITS = static_cast<int16_t>(0xFF80);
constexpr int16_t KEY_TOGGLE_BIT = 1;

// Not recursive: SetKeyDown and IsKeyDownNow lock it themselves, so neither may be called with it
// held.
std::mutex s_keyMutex;
std::array<int16_t, KEY_STATE_COUNT> s_keys{};
std::atomic<WindowHandle> s_activeWindow{nullptr};
std::atomic<WindowHandle> s_pointerWindow{nullptr};

bool InRange(int virtualKey) { return virtualKey > 0 && virtualKey < KEY_STATE_COUNT; }

} // namespace

void SetKeyDown(int virtualKey, bool down)
{
    if (!InRange(virtualKey))
        return;
    std::lock_guard<std::mutex> lock(s_keyMutex);
    int16_t& state = s_keys[virtualKey];
    bool wasDown = (state & KEY_DOWN_BITS) != 0;
    // The toggle flips only on the change from up to down, so keyboard repeats leave it alone.
    // From 0, a press gives 0xFF81, the release 1, the next press 0xFF80 and its release 0.
    if (down && !wasDown)
        state = static_cast<int16_t>(state ^ KEY_TOGGLE_BIT);
    state = static_cast<int16_t>(down ? (state | KEY_DOWN_BITS) : (state & KEY_TOGGLE_BIT));
}

bool IsKeyDownNow(int virtualKey)
{
    if (!InRange(virtualKey))
        return false;
    std::lock_guard<std::mutex> lock(s_keyMutex);
    return (s_keys[virtualKey] & KEY_DOWN_BITS) != 0;
}

void ReleaseAllKeys()
{
    std::lock_guard<std::mutex> lock(s_keyMutex);
    // Toggles survive, so a lock key keeps its setting when the focus goes.
    for (int16_t& state : s_keys)
        state = static_cast<int16_t>(state & KEY_TOGGLE_BIT);
}

void ResetKeyState()
{
    {
        std::lock_guard<std::mutex> lock(s_keyMutex);
        s_keys.fill(0);
    }
    s_activeWindow = nullptr;
    s_pointerWindow = nullptr;
}

} // namespace detail

int16_t GetKeyState(int virtualKey)
{
    if (!detail::InRange(virtualKey))
        return 0;
    std::lock_guard<std::mutex> lock(detail::s_keyMutex);
    return detail::s_keys[virtualKey];
}

WindowHandle GetActiveWindow()
{
    return detail::s_activeWindow.load();
}

bool IsPointerOverWindow(WindowHandle window)
{
    // Null stands for "over no window" in the stored handle, so a null argument must be refused
    // before the comparison or it would match.
    return window && detail::s_pointerWindow.load() == window;
}

WParam GetMouseKeyFlags()
{
    // Each query takes the lock separately, so the flags are not one snapshot if another thread
    // changes keys meanwhile.
    WParam flags = 0;
    if (detail::IsKeyDownNow(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (detail::IsKeyDownNow(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (detail::IsKeyDownNow(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (detail::IsKeyDownNow(VK_SHIFT))
        flags |= MK_SHIFT;
    if (detail::IsKeyDownNow(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

namespace {

void Post(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    if (window)
        PostMessage(window, message, wParam, lParam);
}

// The generic code of a side-specific modifier.
int GenericOf(int side)
{
    switch (side) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return 0;
    }
}

} // namespace

void InjectKey(WindowHandle window, int virtualKey, bool down, bool repeat, int side, int scanCode,
               bool extended)
{
    if (!detail::InRange(virtualKey))
        return;
    // A side that does not belong to the key, such as VK_LSHIFT with VK_CONTROL, is dropped and
    // the key handled as a plain one.
    if (side && GenericOf(side) != virtualKey)
        side = 0;
    // Must be read before the state changes below, or every press would look like a repeat.
    bool wasDown = repeat || detail::IsKeyDownNow(side ? side : virtualKey);
    if (side) {
        detail::SetKeyDown(side, down);
        int left = side == VK_LSHIFT || side == VK_RSHIFT ? VK_LSHIFT
                 : side == VK_LCONTROL || side == VK_RCONTROL ? VK_LCONTROL : VK_LMENU;
        // The right-hand code is the left-hand one plus 1. The generic key stays down while either
        // side is held: releasing left Shift with right Shift still down leaves VK_SHIFT down.
        detail::SetKeyDown(virtualKey, detail::IsKeyDownNow(left) || detail::IsKeyDownNow(left + 1));
    } else {
        detail::SetKeyDown(virtualKey, down);
    }

    // Read after the update, so Alt's own press carries the Alt flag and its final release does
    // not. The test for VK_MENU below keeps that release a system message all the same.
    bool alt = detail::IsKeyDownNow(VK_MENU);
    bool ctrl = detail::IsKeyDownNow(VK_CONTROL);
    bool system = virtualKey == VK_MENU || virtualKey == VK_F1 + 9 || (alt && !ctrl);
    LParam keyData = 1 | (LParam(scanCode & 0xFF) << KEY_SCAN_CODE_SHIFT);
    if (extended)
        keyData |= KEY_EXTENDED;
    if (alt)
        keyData |= KEY_ALT_DOWN;
    if (!down)
        keyData |= KEY_WAS_DOWN | KEY_RELEASED;
    else if (wasDown)
        keyData |= KEY_WAS_DOWN;

    uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Post(window, message, static_cast<WParam>(virtualKey), keyData);

    // Keys that type a control character without producing text.
    if (down && !system && !ctrl) {
        // For these keys the virtual key code equals the character code, so it is posted
        // unchanged.
        switch (virtualKey) {
        case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE:
            Post(window, WM_CHAR, static_cast<WParam>(virtualKey), keyData);
            break;
        default:
            break;
        }
    }
}

void InjectText(WindowHandle window, const std::string& utf8)
{
    LParam keyData = 1;
    if (detail::IsKeyDownNow(VK_MENU))
        keyData |= KEY_ALT_DOWN;
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        uint32_t code = 0;
        size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            length = 4;
        } else {
            ++i;   // a stray continuation byte: skipped
            continue;
        }
        if (i + length > utf8.size())
            break;   // cut sequence at the end
        bool valid = true;
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC.
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        // Only one byte is skipped, so a good character after a broken lead byte is kept: C3 41
        // still yields "A".
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            ++i;
            continue;
        }
        i += length;
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits 0x3D
            // give 0xD83D and lower bits 0x200 give 0xDE00.
            code -= 0x10000;
            Post(window, WM_CHAR, 0xD800 + (code >> 10), keyData);
            Post(window, WM_CHAR, 0xDC00 + (code & 0x3FF), keyData);
        } else {
            Post(window, WM_CHAR, code, keyData);
        }
    }
}

void InjectMouseMove(WindowHandle window, int x, int y)
{
    detail::s_pointerWindow = window;
    // The table lock is held inside the lambda, so the message is posted only after it returns.
    detail::WithRecord(window, [&](detail::WindowRecord& record) {
        record.mouseX = x;
        record.mouseY = y;
        detail::SetCursorScreenPos(record.desc.x + x, record.desc.y + y);
    });
    Post(window, WM_MOUSEMOVE, GetMouseKeyFlags(), MakeLParam(x, y));
}

void InjectMouseButton(WindowHandle window, int button, bool down, int x, int y)
{
    uint32_t message = 0;
    switch (button) {
    case VK_LBUTTON: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case VK_RBUTTON: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case VK_MBUTTON: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    // Comes before the flags are computed: a button's down message includes its own flag, its up
    // message does not.
    detail::SetKeyDown(button, down);
    detail::s_pointerWindow = window;
    detail::WithRecord(window, [&](detail::WindowRecord& record) {
        record.mouseX = x;
        record.mouseY = y;
        detail::SetCursorScreenPos(record.desc.x + x, record.desc.y + y);
    });
    Post(window, message, GetMouseKeyFlags(), MakeLParam(x, y));
}

void InjectWheel(WindowHandle window, int notches)
{
    if (notches == 0)
        return;
    // The delta travels in a signed 16-bit half: 273 notches give 32760 and fit, 274 are cut to
    // 32767.
    int delta = std::clamp(notches * WHEEL_DELTA, -32768, 32767);
    int screenX = 0;
    int screenY = 0;
    detail::WithRecord(window, [&](detail::WindowRecord& record) {
        // Unlike the move and button messages, the wheel message carries screen coordinates, built
        // from the last recorded pointer position. Without a record they stay 0, 0.
        screenX = record.desc.x + record.mouseX;
        screenY = record.desc.y + record.mouseY;
    });
    Post(window, WM_MOUSEWHEEL, MakeWParam(static_cast<int>(GetMouseKeyFlags()), delta),
         MakeLParam(screenX, screenY));
}

void InjectMouseLeave(WindowHandle window)
{
    WindowHandle expected = window;
    // Clears the handle only if it still names this window, so a leave arriving after the pointer
    // entered another window does not erase the newer one. The exchange may overwrite its first
    // argument, hence the local copy.
    detail::s_pointerWindow.compare_exchange_strong(expected, nullptr);
}

void InjectFocus(WindowHandle window, bool gained)
{
    if (gained) {
        detail::s_activeWindow = window;
        Post(window, WM_ACTIVATEAPP, 1, 0);
        Post(window, WM_SETFOCUS, 0, 0);
        return;
    }
    WindowHandle expected = window;
    // If another window has already become active, it stays so. The keys are released in either
    // case, before the messages are posted.
    detail::s_activeWindow.compare_exchange_strong(expected, nullptr);
    detail::ReleaseAllKeys();
    Post(window, WM_KILLFOCUS, 0, 0);
    Post(window, WM_ACTIVATEAPP, 0, 0);
}

} // namespace plat
