/*
 * Runs a function on its own thread, first at once and then after each wait, until Stop sets
 * m_stop, wakes Loop and joins.
 */
#include "libvorrel/multimedia/SoundWorker.h"

#include "olk/LogFacility.h"
#include "platform/PlatThread.h"

#include <chrono>



SoundWorker::SoundWorker() = default;

SoundWorker::~SoundWorker()
{
    Stop();
}

bool SoundWorker::Start(std::function<void()> pass, unsigned periodMs, int priority)
{
    if (m_running)
        return false;
    m_pass = std::move(pass);
    m_periodMs = periodMs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
    }
    m_thread = std::make_unique<plat::Thread>();
    if (!m_thread->Start([this](plat::Thread&) { Loop(); }, priority)) {
        m_thread.reset();
        return false;
    }
    m_running = true;
    return true;
}

bool SoundWorker::Stop()
{
    if (!m_running || !m_thread)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // A failed join keeps m_thread and m_running, so Stop can be tried again.
    if (!m_thread->Join())
        return false;
    m_thread.reset();
    m_running = false;
    return true;
}

bool SoundWorker::IsRunning() const
{
    return m_running;
}

void SoundWorker::Loop()
{
    olk::CAssertReturnScope scope;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        // Released during the pass so that Stop can set the flag meanwhile.
        lock.unlock();
        m_pass();
        lock.lock();
        // The period counts from the end of a pass: 30 ms of work with a 100 ms period repeats
        // every 130 ms.
        m_wake.wait_for(lock, std::chrono::milliseconds(m_periodMs), [this] { return m_stop; });
    }
}


