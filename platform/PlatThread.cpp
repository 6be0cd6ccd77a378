/*
 * Runs a caller's body on a std::thread and keeps its stop flag, state, ids and priority in
 * atomics that other threads can read. Start prepares that state before it makes the thread;
 * RequestStop only sets a flag, and Join waits for the body to return. A Thread can be started
 * again after a Join. Priorities are turned into Linux nice values.
 */
#include "platform/PlatThread.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

namespace {

// Starts at 1, so that 0 can mean a thread that has not run yet.
std::atomic<uint32_t> s_nextThreadId{1};

// Linux gives each thread a nice value of its own: the priority hint maps onto it.
bool ApplyNice(pid_t tid, int priority)
{
    // A higher priority means a lower nice value: 2 gives -4, while 15 gives -30, which the next
    // line limits to -20.
    int nice = -std::clamp(priority, -15, 15) * 2;
    nice = std::clamp(nice, -20, 19);
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
}

} // namespace

bool SetPriorityClass(unsigned priorityClass)
{
    int nice = 0;
    switch (priorityClass) {
    case IDLE_PRIORITY_CLASS: nice = 19; break;
    case BELOW_NORMAL_PRIORITY_CLASS: nice = 10; break;
    // Values below the present nice normally need a privilege; without it setpriority fails and
    // the caller gets false.
    case NORMAL_PRIORITY_CLASS: nice = 0; break;
    case ABOVE_NORMAL_PRIORITY_CLASS: nice = -5; break;
    case HIGH_PRIORITY_CLASS: nice = -10; break;
    case REALTIME_PRIORITY_CLASS: nice = -20; break;
    default: return false;
    }
    return setpriority(PRIO_PROCESS, 0, nice) == 0;
}

uint32_t GetCurrentThreadId()
{
    // The number is drawn at a thread's first call and kept for its life. It is not the kernel's
    // thread id.
    thread_local uint32_t id = s_nextThreadId.fetch_add(1);
    return id;
}

struct Thread::Impl
{
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::atomic<uint32_t> id{0};
    std::atomic<pid_t> tid{0};
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
    // Held by Start and Join, so that two callers cannot change the std::thread at once.
    std::mutex startMutex;
};

Thread::Thread() : m_impl(std::make_unique<Impl>()) {}

Thread::~Thread()
{
    // The stop must be asked for before joining. The destructor blocks until the body returns, so
    // a body that never polls StopRequested can hold it up for good.
    RequestStop();
    Join();
}

bool Thread::Start(Body body, int priority)
{
    std::lock_guard<std::mutex> lock(m_impl->startMutex);
    // A thread whose body has returned stays joinable, so Join must come before the next Start.
    if (m_impl->thread.joinable() || !body)
        return false;
    m_impl->stop = false;
    // Set before the thread exists: a very short body could otherwise finish first and have its
    // false overwritten by true.
    m_impl->running = true;
    m_impl->priority = priority;
    m_impl->id = 0;
    try {
        m_impl->thread = std::thread([this, body = std::move(body), priority] {
            // setpriority needs the kernel's id, which only the new thread can ask for.
            m_impl->tid = static_cast<pid_t>(syscall(SYS_gettid));
            m_impl->id = GetCurrentThreadId();
            if (priority != THREAD_PRIORITY_NORMAL)
                ApplyNice(m_impl->tid, priority);
            body(*this);
            m_impl->running = false;
        });
    } catch (const std::system_error&) {
        m_impl->running = false;
        return false;
    }
    return true;
}

bool Thread::SetPriority(int priority)
{
    // The id is still 0 between a first Start and the new thread's first step, and the change is
    // then refused.
    pid_t tid = m_impl->tid;
    if (!IsRunning() || tid == 0)
        return false;
    if (!ApplyNice(tid, priority))
        return false;
    m_impl->priority = priority;
    return true;
}

int Thread::GetPriority() const { return m_impl->priority; }

void Thread::RequestStop() { m_impl->stop = true; }

bool Thread::StopRequested() const { return m_impl->stop; }

bool Thread::Join()
{
    std::lock_guard<std::mutex> lock(m_impl->startMutex);
    if (!m_impl->thread.joinable() || m_impl->thread.get_id() == std::this_thread::get_id())
        return false;
    m_impl->thread.join();
    return true;
}

bool Thread::IsRunning() const { return m_impl->running; }

uint32_t Thread::GetId() const { return m_impl->id; }

} // namespace plat
