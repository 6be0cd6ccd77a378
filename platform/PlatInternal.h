#pragma once

// Shared inside the platform layer only: window records, the message queues and the backend interface.

#include "platform/PlatDisplay.h"
#include "platform/PlatWindow.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat::detail {

// The queue of one thread. Any thread posts; only the owner takes messages out.
class MessageQueue
{
public:
    explicit MessageQueue(std::thread::id owner) : m_owner(owner) {}

    void Post(const Message& msg);
    void PostQuit(int exitCode);
    // First waiting message that passes the filter (WM_QUIT last, and only without a window filter).
    bool Take(Message& msg, WindowHandle window, uint32_t first, uint32_t last, bool remove);
    void DropMessagesOf(WindowHandle window);
    // Waits until something is posted after the generation seen (see Generation).
    void WaitForPost(uint64_t seenGeneration);
    uint64_t Generation();
    // Called after a post from another thread, so that a thread waiting for device events wakes up.
    void SetWakeHook(std::function<void()> hook);
    std::thread::id Owner() const { return m_owner; }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<Message> m_messages;
    bool m_quitPending = false;
    int m_quitCode = 0;
    uint64_t m_generation = 0;
    std::function<void()> m_wake;
    const std::thread::id m_owner;
};

// The calling thread's queue, created on first use.
MessageQueue& CurrentQueue();
std::shared_ptr<MessageQueue> CurrentQueueShared();

struct NativeWindow;   // backend data of a window

struct WindowRecord
{
    WindowHandle handle = nullptr;
    WindowProc proc = nullptr;
    std::shared_ptr<MessageQueue> queue;
    WindowDesc desc;            // as created; title, position and size follow the changes below
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool destroying = false;    // WM_DESTROY has been sent
    int mouseX = 0;             // last pointer position in client coordinates
    int mouseY = 0;
    NativeWindow* native = nullptr;
};

// The backend behind the windows. All calls come from the event thread (SDL) or the window's thread.
class BackendImpl
{
public:
    virtual ~BackendImpl() = default;
    virtual Backend Kind() const = 0;
    virtual bool CreateNative(WindowRecord& record) = 0;
    virtual void DestroyNative(WindowRecord& record) = 0;
    virtual void ShowNative(WindowRecord& record, int command) = 0;
    virtual void SetTitleNative(WindowRecord& record) = 0;
    virtual bool SetIconNative(WindowRecord& record, int width, int height, const uint8_t* rgba) = 0;
    virtual void SetSizeNative(WindowRecord& record) = 0;
    virtual void SetPosNative(WindowRecord& record) = 0;
    // Turns waiting device events into messages (event thread only).
    virtual void Pump() = 0;
    // Waits until a device event or a wake-up arrives, or about timeoutMs passed (event thread only).
    virtual void WaitForEvent(int timeoutMs) = 0;
    virtual void Wake() = 0;
    // The screen (PlatDisplay.h).
    virtual bool EnumMode(int modeNumber, DisplayMode& mode) = 0;
    virtual void ApplyFullScreenMode(const DisplayMode* mode) = 0;   // null: the desktop mode
    virtual bool GetGamma(WindowRecord& record, uint16_t* ramp) = 0;
    virtual bool SetGamma(WindowRecord& record, const uint16_t* ramp) = 0;
    virtual bool WarpCursor(int x, int y) = 0;
    virtual void ShowCursorNative(bool show) = 0;
};

std::unique_ptr<BackendImpl> MakeHeadlessBackend();
std::unique_ptr<BackendImpl> MakeSdlBackend();   // null when SDL video cannot start

// The layer's global state. Records live in a table under one lock; the lock is never held while a
// window procedure runs.
std::mutex& TableMutex();
BackendImpl* CurrentBackend();          // null when not started
bool IsEventThread();
// Runs fn on the record of the window under the table lock; false when there is no such window.
bool WithRecord(WindowHandle window, const std::function<void(WindowRecord&)>& fn);
// Every window handle of the table, in creation order.
std::vector<WindowHandle> AllWindows();

void SetLastErrorText(const std::string& text);
void DeleteAllGLContexts();   // at shutdown, event thread

// Input bookkeeping (PlatInput.cpp).
void SetKeyDown(int virtualKey, bool down);
bool IsKeyDownNow(int virtualKey);
void ReleaseAllKeys();
void ResetKeyState();         // every key up, no toggles, no active window, the pointer over none: a new start
void SetCursorScreenPos(int x, int y);

} // namespace plat::detail
