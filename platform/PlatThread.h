#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// Threads of the platform layer. A thread ends by returning from its body; the owner asks it to end
// with RequestStop (the body polls StopRequested) and waits with Join. Nothing is ever killed.
namespace plat {

// Priorities as the engine names them. They are hints: the system may keep the normal priority.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Process priority classes, applied as a hint (the nice value of the process).
constexpr unsigned IDLE_PRIORITY_CLASS = 0x40;
constexpr unsigned BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
constexpr unsigned NORMAL_PRIORITY_CLASS = 0x20;
constexpr unsigned ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;
constexpr unsigned HIGH_PRIORITY_CLASS = 0x80;
constexpr unsigned REALTIME_PRIORITY_CLASS = 0x100;
// False for an unknown class or when the system keeps the old priority.
bool SetPriorityClass(unsigned priorityClass);

uint32_t GetCurrentThreadId();   // non-zero, unique among the threads of the process

class Thread
{
public:
    using Body = std::function<void(Thread& self)>;

    Thread();
    ~Thread();   // requests a stop and joins
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body on a new thread. False when this thread is running or not joined yet, or when the
    // system cannot make a thread.
    bool Start(Body body, int priority = THREAD_PRIORITY_NORMAL);
    // Applies a priority hint to the running thread; false when the system kept the old one.
    bool SetPriority(int priority);
    int GetPriority() const;

    void RequestStop();          // any thread
    bool StopRequested() const;  // the body polls it
    // Waits until the body has returned. False when nothing was started or on the thread itself.
    bool Join();
    bool IsRunning() const;      // started and the body has not returned yet
    uint32_t GetId() const;      // GetCurrentThreadId of the thread; 0 before it runs

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace plat
