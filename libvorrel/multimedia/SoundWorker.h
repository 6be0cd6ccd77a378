#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace plat { class Thread; }

// The periodic worker thread of the sound engine, the stream managers and the music engine. The
// body runs once per period inside an assertion-return scope (a report in a worker never stops the
// program); between two passes the thread waits on a condition variable, so Stop wakes it at once,
// and it ends only between passes, never while the owner's lock is held by the body.


class SoundWorker
{
public:
    SoundWorker();
    ~SoundWorker();   // stops the thread
    SoundWorker(const SoundWorker&) = delete;
    SoundWorker& operator=(const SoundWorker&) = delete;

    // False when the thread is already running or cannot be made.
    bool Start(std::function<void()> pass, unsigned periodMs, int priority);
    // Asks the thread to end and joins it; false when it was not running or is the calling thread.
    bool Stop();
    bool IsRunning() const;

private:
    void Loop();

    std::unique_ptr<plat::Thread> m_thread;
    std::function<void()> m_pass;
    unsigned m_periodMs = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_running = false;
};


