#pragma once

#include <memory>

namespace plat {
class CriticalSection;
}

// The lock object of every object that a service thread shares with the main thread. The owner
// creates it, calls Init at once in its own constructor and Delete in its destructor. The section
// is re-entrant: the thread holding it may Enter again, and each Enter needs its Leave.
namespace olk {

// The lock interface; this base does nothing.
class CSyncObject
{
public:
    virtual ~CSyncObject() = default;
    virtual void Init() {}
    virtual void Delete() {}
    virtual void Enter() {}
    virtual void Leave() {}
};

class CCriticalSection : public CSyncObject
{
public:
    CCriticalSection();
    ~CCriticalSection() override;   // releases a section the owner forgot to Delete
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Init() override;
    void Delete() override;
    // Entering a section that is not initialised is a programming error and is reported; when
    // the report returns, Enter and Leave do nothing.
    void Enter() override;
    void Leave() override;

private:
    std::unique_ptr<plat::CriticalSection> m_section;
};

} // namespace olk
