/*
 * Keeps the table of windows and passes each change to the SDL or headless backend. Startup
 * installs the backend and notes the calling thread as the event thread; window calls then look up
 * a record by handle, change it and the native window under one lock, and send the resulting
 * messages after the lock is released. That order matters because a window procedure may call back
 * into these functions. Shutdown destroys the windows first and the backend last.
 */
#include "platform/PlatWindow.h"

#include "platform/PlatInternal.h"

#include <atomic>
#include <map>

namespace plat {
namespace detail {

namespace {

// The mutex guards the window table, the id counter and the backend's ownership.
struct State
{
    std::mutex mutex;
    std::map<uintptr_t, std::unique_ptr<WindowRecord>> windows;   // keyed by handle: creation order
    // Starts at 1 so that no handle is null. Ids only count up, so an old handle does not come to
    // mean a newer window.
    uintptr_t nextId = 1;
    std::unique_ptr<BackendImpl> backend;
    // The same backend as the owner above, readable without the lock; null means not started.
    std::atomic<BackendImpl*> current{nullptr};
    std::thread::id eventThread;
};

// Never destroyed: windows may still be looked up while the process exits.
State& GlobalState()
{
    static State* state = new State;
    return *state;
}

// One text per thread, so a failure on one thread does not replace the text another is about to
// read.
thread_local std::string t_lastError;

uintptr_t IdOf(WindowHandle window) { return reinterpret_cast<uintptr_t>(window); }

} // namespace

std::mutex& TableMutex() { return GlobalState().mutex; }

BackendImpl* CurrentBackend() { return GlobalState().current.load(); }

bool IsEventThread()
{
    State& state = GlobalState();
    // False for every thread while no backend is running.
    return state.current.load() && std::this_thread::get_id() == state.eventThread;
}

// Runs fn with the table locked, so the record cannot be removed meanwhile. The mutex is not
// recursive: fn must not call anything that takes it again, such as IsWindow, nor keep the
// reference after it returns.
bool WithRecord(WindowHandle window, const std::function<void(WindowRecord&)>& fn)
{
    State& state = GlobalState();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = state.windows.find(IdOf(window));
    if (it == state.windows.end())
        return false;
    fn(*it->second);
    return true;
}

std::vector<WindowHandle> AllWindows()
{
    // Returns a copy, so the caller can destroy windows while walking it; a handle in it may be
    // gone by the time it is used.
    State& state = GlobalState();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::vector<WindowHandle> handles;
    for (const auto& entry : state.windows)
        handles.push_back(entry.second->handle);
    return handles;
}

void SetLastErrorText(const std::string& text) { t_lastError = text; }

namespace {

// Native calls of SDL windows must come from the event thread.
bool MayTouchNative(WindowHandle window)
{
    BackendImpl* backend = CurrentBackend();
    if (!backend)
        return false;
    // The headless backend has no such limit and may be used from other threads.
    if (backend->Kind() == Backend::Sdl && !IsEventThread()) {
        SetLastErrorText("windows of the SDL backend are changed on the event thread only");
        return false;
    }
    return IsWindow(window);
}

} // namespace
} // namespace detail

using detail::GlobalState;
using detail::WindowRecord;

bool Startup(Backend backend)
{
    detail::State& state = GlobalState();
    if (state.current.load()) {
        detail::SetLastErrorText("the platform layer is already started");
        return false;
    }
    std::unique_ptr<detail::BackendImpl> impl =
        backend == Backend::Sdl ? detail::MakeSdlBackend() : detail::MakeHeadlessBackend();
    // A backend that could not be made leaves the state untouched, so Startup can be called again.
    if (!impl)
        return false;
    detail::ResetKeyState();
    detail::BackendImpl* raw = impl.get();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.eventThread = std::this_thread::get_id();
        state.backend = std::move(impl);
        // Stored last: a thread that sees the backend here also sees the event thread's id set
        // above.
        state.current.store(raw);
    }
    // A post from another thread must wake this thread while it waits for device events.
    if (backend == Backend::Sdl)
        detail::CurrentQueue().SetWakeHook([raw] { raw->Wake(); });
    return true;
}

void Shutdown()
{
    detail::State& state = GlobalState();
    if (!state.current.load())
        return;
    // GL contexts are deleted while the windows they were used with still exist.
    if (detail::IsEventThread())
        detail::DeleteAllGLContexts();
    // Goes through DestroyWindow so that each procedure gets its WM_DESTROY while the backend is
    // still there.
    for (WindowHandle window : detail::AllWindows())
        DestroyWindow(window);
    detail::CurrentQueue().SetWakeHook(nullptr);
    std::unique_ptr<detail::BackendImpl> backend;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Cleared before the backend is destroyed, so that later callers find none rather than a
        // dying one.
        state.current.store(nullptr);
        backend = std::move(state.backend);
        state.eventThread = std::thread::id();
    }
    // Destroyed outside the lock, so its clean-up can use the window table without locking up.
    backend.reset();
}

bool IsStarted() { return GlobalState().current.load() != nullptr; }

Backend GetBackend()
{
    detail::BackendImpl* backend = detail::CurrentBackend();
    // Headless is also the answer before Startup; IsStarted tells the two cases apart.
    return backend ? backend->Kind() : Backend::Headless;
}

std::string GetLastErrorText() { return detail::t_lastError; }

// Builds the record, then the native window, then enters the table, and only then sends WM_CREATE.
// Until the entry is made no lookup finds the window, so a native failure can simply drop the
// record.
WindowHandle CreateWindow(const WindowDesc& desc)
{
    detail::BackendImpl* backend = detail::CurrentBackend();
    if (!backend) {
        detail::SetLastErrorText("the platform layer is not started");
        return nullptr;
    }
    if (!desc.proc || desc.width <= 0 || desc.height <= 0) {
        detail::SetLastErrorText("a window needs a procedure and a positive size");
        return nullptr;
    }
    if (backend->Kind() == Backend::Sdl && !detail::IsEventThread()) {
        detail::SetLastErrorText("windows of the SDL backend are made on the event thread only");
        return nullptr;
    }
    auto record = std::make_unique<WindowRecord>();
    record->desc = desc;
    record->proc = desc.proc;
    // The window belongs to the queue of the thread that creates it; sharing the ownership keeps
    // the queue alive as long as the record.
    record->queue = detail::CurrentQueueShared();
    detail::State& state = GlobalState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // The id is used up even if the native window then fails, which leaves a harmless gap.
        record->handle = reinterpret_cast<WindowHandle>(state.nextId++);
    }
    if (!backend->CreateNative(*record))
        return nullptr;
    WindowHandle window = record->handle;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Must come before WM_CREATE, so that the procedure can already use the handle, for
        // example to ask for its size.
        state.windows.emplace(detail::IdOf(window), std::move(record));
    }
    // Only -1 refuses. The window is then destroyed in the usual way, so its procedure also gets
    // WM_DESTROY.
    if (SendMessage(window, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(window);
        // Set after DestroyWindow, whose procedure calls could have replaced the text.
        detail::SetLastErrorText("the window procedure refused the window");
        return nullptr;
    }
    return window;
}

// Marks the record, sends WM_DESTROY, takes the record out of the table and only then destroys the
// native window. During WM_DESTROY the handle is still valid, so the procedure can read the title
// or size.
bool DestroyWindow(WindowHandle window)
{
    if (!detail::MayTouchNative(window))
        return false;
    bool alreadyDestroying = false;
    detail::WithRecord(window, [&](WindowRecord& record) {
        // Test and mark happen under one lock, so only the first of several calls goes on to send
        // WM_DESTROY.
        alreadyDestroying = record.destroying;
        record.destroying = true;
    });
    if (alreadyDestroying)
        return true;   // called again by the procedure while it handles WM_DESTROY
    SendMessage(window, WM_DESTROY, 0, 0);
    std::unique_ptr<WindowRecord> record;
    detail::State& state = GlobalState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        auto it = state.windows.find(detail::IdOf(window));
        if (it == state.windows.end())
            return true;
        // The record moves out of the table and lives until the function ends; lookups fail from
        // here on while the backend can still read it.
        record = std::move(it->second);
        state.windows.erase(it);
    }
    if (detail::BackendImpl* backend = detail::CurrentBackend())
        backend->DestroyNative(*record);
    // Messages still waiting for the window are dropped, so none is delivered to a handle that is
    // gone.
    record->queue->DropMessagesOf(window);
    return true;
}

bool IsWindow(WindowHandle window)
{
    // The empty function makes this a pure lookup. The answer can be out of date as soon as the
    // lock is released if another thread destroys the window.
    return detail::WithRecord(window, [](WindowRecord&) {});
}

// Returns whether the window was visible before, not whether the call worked; false also stands
// for a bad handle. For example, SW_RESTORE on a hidden, minimized window sends WM_SHOWWINDOW with
// 1, then WM_SIZE with SIZE_RESTORED, and returns false.
bool ShowWindow(WindowHandle window, int command)
{
    if (!detail::MayTouchNative(window))
        return false;
    bool wasVisible = false;
    bool visibleChanged = false;
    bool minimizedChanged = false;
    bool nowMinimized = false;
    int width = 0;
    int height = 0;
    detail::WithRecord(window, [&](WindowRecord& record) {
        wasVisible = record.visible;
        bool wasMinimized = record.minimized;
        switch (command) {
        case SW_HIDE:
            record.visible = false;
            break;
        case SW_MINIMIZE:
            // A minimized window still counts as visible; only SW_HIDE clears that.
            record.visible = true;
            record.minimized = true;
            break;
        case SW_RESTORE:
            record.visible = true;
            record.minimized = false;
            record.maximized = false;
            break;
        // Other commands only make the window visible and leave the minimized and maximized flags
        // to the backend.
        default:
            record.visible = true;
            break;
        }
        detail::CurrentBackend()->ShowNative(record, command);
        // Compared after ShowNative, so changes the backend makes to the record are counted too.
        visibleChanged = record.visible != wasVisible;
        minimizedChanged = record.minimized != wasMinimized;
        nowMinimized = record.minimized;
        width = record.desc.width;
        height = record.desc.height;
    });
    // Sent outside WithRecord: the procedure may call functions that take the lock. The values
    // were copied out for this.
    if (visibleChanged)
        SendMessage(window, WM_SHOWWINDOW, wasVisible ? 0 : 1, 0);
    if (minimizedChanged) {
        if (nowMinimized)
            SendMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
        else
            SendMessage(window, WM_SIZE, SIZE_RESTORED, MakeLParam(width, height));
    }
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window)
{
    bool visible = false;
    detail::WithRecord(window, [&](WindowRecord& record) { visible = record.visible; });
    return visible;
}

bool IsWindowMinimized(WindowHandle window)
{
    bool minimized = false;
    detail::WithRecord(window, [&](WindowRecord& record) { minimized = record.minimized; });
    return minimized;
}

bool SetWindowText(WindowHandle window, const std::string& utf8)
{
    if (!detail::MayTouchNative(window))
        return false;
    // The title is stored in the record before the backend is called, as the backend reads it from
    // there.
    return detail::WithRecord(window, [&](WindowRecord& record) {
        record.desc.title = utf8;
        detail::CurrentBackend()->SetTitleNative(record);
    });
}

bool SetWindowIcon(WindowHandle window, int width, int height, const uint8_t* rgba)
{
    // The arguments are checked before the window, so a bad icon never reaches the backend. Each
    // side may be 1 to MAX_ICON_SIDE.
    if (!rgba || width < 1 || height < 1 || width > MAX_ICON_SIDE || height > MAX_ICON_SIDE
        || !detail::MayTouchNative(window))
        return false;
    bool set = false;
    detail::WithRecord(window, [&](WindowRecord& record) {
        set = detail::CurrentBackend()->SetIconNative(record, width, height, rgba);
    });
    return set;
}

std::string GetWindowText(WindowHandle window)
{
    std::string title;
    detail::WithRecord(window, [&](WindowRecord& record) { title = record.desc.title; });
    return title;
}

bool SetWindowSize(WindowHandle window, int width, int height)
{
    if (width <= 0 || height <= 0 || !detail::MayTouchNative(window))
        return false;
    bool changed = false;
    detail::WithRecord(window, [&](WindowRecord& record) {
        // Compared before the record is overwritten. The backend is called in either case, but
        // setting 640 by 480 twice sends only one WM_SIZE.
        changed = record.desc.width != width || record.desc.height != height;
        record.desc.width = width;
        record.desc.height = height;
        detail::CurrentBackend()->SetSizeNative(record);
    });
    if (changed)
        SendMessage(window, WM_SIZE, SIZE_RESTORED, MakeLParam(width, height));
    return true;
}

bool GetClientSize(WindowHandle window, int& width, int& height)
{
    // For an unknown window the outputs are left as they were, so the result must be checked
    // first.
    return detail::WithRecord(window, [&](WindowRecord& record) {
        width = record.desc.width;
        height = record.desc.height;
    });
}

bool SetWindowPos(WindowHandle window, int x, int y)
{
    if (!detail::MayTouchNative(window))
        return false;
    bool changed = false;
    detail::WithRecord(window, [&](WindowRecord& record) {
        // Negative positions are accepted, as a desktop may extend left of or above its origin.
        // WM_MOVE is sent only when the stored position changes.
        changed = record.desc.x != x || record.desc.y != y;
        record.desc.x = x;
        record.desc.y = y;
        detail::CurrentBackend()->SetPosNative(record);
    });
    if (changed)
        SendMessage(window, WM_MOVE, 0, MakeLParam(x, y));
    return true;
}

bool GetWindowPos(WindowHandle window, int& x, int& y)
{
    // Gives the recorded position without asking the backend, so it may be called from any thread;
    // x and y stay untouched on failure.
    return detail::WithRecord(window, [&](WindowRecord& record) {
        x = record.desc.x;
        y = record.desc.y;
    });
}

} // namespace plat
