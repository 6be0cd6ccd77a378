#pragma once

#include <memory>

// Re-entrant lock of the platform layer: the thread holding it may enter again; each Enter needs a Leave.
namespace plat {

class CriticalSection
{
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    bool TryEnter();   // false when another thread holds it
    void Leave();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace plat
