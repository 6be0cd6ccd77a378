/*
 * Keeps one message queue per thread and carries messages from posters to window procedures. A
 * post finds the queue through the window's record, appends under the queue's mutex and raises a
 * generation counter. The taking side pumps the backend first when it runs on the event thread,
 * then picks the oldest message that passes its filter, and GetMessage sleeps between rounds until
 * the counter or a device event moves. Sending skips the queue and calls the procedure directly.
 */
#include "platform/PlatMessage.h"

#include "platform/PlatInternal.h"
#include "platform/PlatWindow.h"

#include <map>

namespace plat {
namespace detail {

namespace {

// A null window or a 0, 0 range switches that part of the filter off. With 0x0100 to 0x0107,
// WM_KEYDOWN (0x0100) passes and WM_MOUSEMOVE (0x0200) does not.
bool Passes(const Message& msg, WindowHandle window, uint32_t first, uint32_t last)
{
    if (window && msg.window != window)
        return false;
    if ((first != 0 || last != 0) && (msg.message < first || msg.message > last))
        return false;
    return true;
}

} // namespace

void MessageQueue::Post(const Message& msg)
{
    // The hook is copied under the lock but called after it is released, so a hook that touches
    // this queue cannot deadlock. The owner's own posts skip it: a thread that is posting is not
    // asleep in its wait.
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(msg);
        // Raised under the same lock as the append, so a reader of the counter never sees a new
        // message without a new number.
        ++m_generation;
        if (std::this_thread::get_id() != m_owner)
            wake = m_wake;
    }
    m_posted.notify_all();
    if (wake)
        wake();
}

// Quit is a flag, not a queue entry, which lets Take hold it back behind waiting messages. A
// second call before it is taken replaces the exit code.
void MessageQueue::PostQuit(int exitCode)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quitPending = true;
        m_quitCode = exitCode;
        ++m_generation;
    }
    m_posted.notify_all();
}

// Scans from the oldest message; those that fail the filter stay in their place and order.
bool MessageQueue::Take(Message& msg, WindowHandle window, uint32_t first, uint32_t last, bool remove)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
        if (!Passes(*it, window, first, last))
            continue;
        msg = *it;
        if (remove)
            m_messages.erase(it);
        return true;
    }
    Message quit;
    quit.message = WM_QUIT;
    quit.wParam = static_cast<WParam>(m_quitCode);
    // Quit is offered only after the scan found nothing, without a window filter, and if WM_QUIT
    // (0x0012) lies in the range. Looking without removing leaves it pending.
    if (m_quitPending && !window && Passes(quit, nullptr, first, last)) {
        msg = quit;
        if (remove)
            m_quitPending = false;
        return true;
    }
    return false;
}

void MessageQueue::DropMessagesOf(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_messages, [window](const Message& msg) { return msg.window == window; });
}

uint64_t MessageQueue::Generation()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

// Returns at once if anything was posted since the caller read seenGeneration; the predicate also
// absorbs spurious wake-ups.
void MessageQueue::WaitForPost(uint64_t seenGeneration)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_posted.wait(lock, [&] { return m_generation != seenGeneration; });
}

void MessageQueue::SetWakeHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake = std::move(hook);
}

std::shared_ptr<MessageQueue> CurrentQueueShared()
{
    // Shared ownership lets a holder of a copy, such as a window record, still post after the
    // owning thread has ended.
    thread_local std::shared_ptr<MessageQueue> queue =
        std::make_shared<MessageQueue>(std::this_thread::get_id());
    return queue;
}

MessageQueue& CurrentQueue()
{
    return *CurrentQueueShared();
}

} // namespace detail

bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    // Holding a copy of the pointer keeps the queue alive while the post and its wake hook run
    // outside the record callback.
    std::shared_ptr<detail::MessageQueue> queue;
    if (!detail::WithRecord(window, [&](detail::WindowRecord& record) { queue = record.queue; }))
        return false;
    queue->Post(Message{window, message, wParam, lParam});
    return true;
}

void PostThreadMessage(uint32_t message, WParam wParam, LParam lParam)
{
    detail::CurrentQueue().Post(Message{nullptr, message, wParam, lParam});
}

void PostQuitMessage(int exitCode)
{
    detail::CurrentQueue().PostQuit(exitCode);
}

bool PeekMessage(Message& msg, WindowHandle window, uint32_t first, uint32_t last, unsigned remove)
{
    if (detail::IsEventThread())
        detail::CurrentBackend()->Pump();
    return detail::CurrentQueue().Take(msg, window, first, last, (remove & PM_REMOVE) != 0);
}

int GetMessage(Message& msg, WindowHandle window, uint32_t first, uint32_t last)
{
    if (window && !IsWindow(window))
        return -1;
    detail::MessageQueue& queue = detail::CurrentQueue();
    for (;;) {
        // Read before pumping and taking: a post that arrives after Take came up empty changes the
        // number, so WaitForPost does not sleep through it.
        uint64_t generation = queue.Generation();
        // Only the event thread of a backend with a device waits for device events; every other
        // thread waits for posts.
        bool eventThread = detail::IsEventThread();
        bool device = eventThread && detail::CurrentBackend()->Kind() == Backend::Sdl;
        if (eventThread)
            detail::CurrentBackend()->Pump();
        if (queue.Take(msg, window, first, last, true))
            return msg.message == WM_QUIT ? 0 : 1;
        // The window may have been destroyed since the last check; waiting on would be for
        // messages that cannot come.
        if (window && !IsWindow(window))
            return -1;
        // Device events do not raise the generation, so this branch sleeps in the backend instead.
        // After at most 100 ms the loop pumps and looks again.
        if (device)
            detail::CurrentBackend()->WaitForEvent(100);
        else
            queue.WaitForPost(generation);
    }
}

bool TranslateMessage(const Message& /*msg*/)
{
    return false;
}

LResult DispatchMessage(const Message& msg)
{
    if (!msg.window)
        return 0;
    return SendMessage(msg.window, msg.message, msg.wParam, msg.lParam);
}

LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    // The procedure is called after WithRecord has returned, so it is free to send further
    // messages or destroy its own window, as DefWindowProc does on WM_CLOSE.
    WindowProc proc = nullptr;
    if (!detail::WithRecord(window, [&](detail::WindowRecord& record) { proc = record.proc; }))
        return 0;
    return proc(window, message, wParam, lParam);
}

LResult DefWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam /*lParam*/)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // Sent rather than destroyed here, so the window's own procedure sees WM_CLOSE first and
        // can decline it.
        if (wParam == SC_CLOSE)
            SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

} // namespace plat
