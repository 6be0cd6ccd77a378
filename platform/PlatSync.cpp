/*
 * Implements the lock with a std::recursive_mutex kept behind Impl, so the header needs no mutex
 * include.
 */
#include "platform/PlatSync.h"

#include <mutex>

namespace plat {

struct CriticalSection::Impl
{
    std::recursive_mutex mutex;
};

CriticalSection::CriticalSection() : m_impl(std::make_unique<Impl>()) {}
CriticalSection::~CriticalSection() = default;

void CriticalSection::Enter() { m_impl->mutex.lock(); }
bool CriticalSection::TryEnter() { return m_impl->mutex.try_lock(); }
// Must run on the thread that holds the lock.
void CriticalSection::Leave() { m_impl->mutex.unlock(); }

} // namespace plat
