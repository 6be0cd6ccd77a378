/*
 * Answers calls about display modes, gamma and the pointer by checking the backend, and mostly the
 * thread, before passing the work on. The pointer position and the show count are atomics kept
 * here; GetCursorPos reads the stored position without asking the backend. The accelerator calls
 * find and translate nothing.
 */
#include "platform/PlatDisplay.h"

#include "platform/PlatInternal.h"

#include <atomic>

namespace plat {

namespace detail {

namespace {
std::atomic<int> s_cursorX{0};
std::atomic<int> s_cursorY{0};
std::atomic<int> s_cursorCount{0};
} // namespace

void SetCursorScreenPos(int x, int y)
{
    s_cursorX = x;
    s_cursorY = y;
}

} // namespace detail

bool EnumDisplaySettings(int modeNumber, DisplayMode& mode)
{
    detail::BackendImpl* backend = detail::CurrentBackend();
    // The bound is -1, so the current mode and numbers from 0 up pass; anything lower fails
    // without reaching the backend.
    return backend && modeNumber >= ENUM_CURRENT_SETTINGS && backend->EnumMode(modeNumber, mode);
}

int ChangeDisplaySettings(const DisplayMode* mode, unsigned flags)
{
    detail::BackendImpl* backend = detail::CurrentBackend();
    if (!backend || !detail::IsEventThread())
        return DISP_CHANGE_FAILED;
    // Walks the backend's list until a match or its end. A refresh rate of 0 on either side fits
    // any rate: a request for 0 Hz accepts a listed 60 Hz. Null skips the search, since it asks
    // for the desktop mode.
    if (mode) {
        bool listed = false;
        DisplayMode candidate;
        for (int i = 0; !listed && backend->EnumMode(i, candidate); ++i)
            listed = candidate.width == mode->width && candidate.height == mode->height &&
                     candidate.bitsPerPixel == mode->bitsPerPixel &&
                     (mode->refreshRate == 0 || candidate.refreshRate == 0 ||
                      candidate.refreshRate == mode->refreshRate);
        if (!listed)
            return DISP_CHANGE_BADMODE;
    }
    // With CDS_TEST the answer comes from the list alone and the screen is left as it is.
    if (!(flags & CDS_TEST))
        backend->ApplyFullScreenMode(mode);
    return DISP_CHANGE_SUCCESSFUL;
}

bool GetDeviceGammaRamp(WindowHandle window, uint16_t* ramp)
{
    detail::BackendImpl* backend = detail::CurrentBackend();
    if (!backend || !ramp || !detail::IsEventThread())
        return false;
    bool ok = false;
    detail::WithRecord(window, [&](detail::WindowRecord& record) { ok = backend->GetGamma(record, ramp); });
    return ok;
}

bool SetDeviceGammaRamp(WindowHandle window, const uint16_t* ramp)
{
    detail::BackendImpl* backend = detail::CurrentBackend();
    if (!backend || !ramp || !detail::IsEventThread())
        return false;
    bool ok = false;
    detail::WithRecord(window, [&](detail::WindowRecord& record) { ok = backend->SetGamma(record, ramp); });
    return ok;
}

bool GetCursorPos(int& x, int& y)
{
    x = detail::s_cursorX;
    y = detail::s_cursorY;
    return true;
}

bool SetCursorPos(int x, int y)
{
    detail::BackendImpl* backend = detail::CurrentBackend();
    if (!backend || !detail::IsEventThread())
        return false;
    if (!backend->WarpCursor(x, y))
        return false;
    // Stored only after the warp succeeded, so that GetCursorPos gives the new position straight
    // away.
    detail::SetCursorScreenPos(x, y);
    return true;
}

int ShowCursor(bool show)
{
    // The count starts at 0, which is visible: two hides give -2, and it takes two shows to bring
    // the cursor back. The count moves on any thread; the native cursor is touched only on the
    // event thread.
    int count = show ? ++detail::s_cursorCount : --detail::s_cursorCount;
    if (detail::BackendImpl* backend = detail::CurrentBackend(); backend && detail::IsEventThread())
        backend->ShowCursorNative(count >= 0);
    return count;
}

AcceleratorTable LoadAccelerators(const char* /*name*/)
{
    return nullptr;
}

bool TranslateAccelerator(WindowHandle /*window*/, AcceleratorTable /*table*/, const Message& /*msg*/)
{
    return false;   // no table can exist
}

} // namespace plat
