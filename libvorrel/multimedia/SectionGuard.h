#pragma once

#include "olk/CCriticalSection.h"

// Holds a critical section for the life of a scope. Internal to multimedia/.
class SectionGuard
{
public:
    explicit SectionGuard(olk::CCriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~SectionGuard() { m_section.Leave(); }
    SectionGuard(const SectionGuard&) = delete;
    SectionGuard& operator=(const SectionGuard&) = delete;

private:
    olk::CCriticalSection& m_section;
};
