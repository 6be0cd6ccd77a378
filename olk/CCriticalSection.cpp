#include "olk/CCriticalSection.h"

#include "olk/LogFacility.h"
#include "platform/PlatSync.h"

namespace olk {

CCriticalSection::CCriticalSection() = default;
CCriticalSection::~CCriticalSection() = default;

void CCriticalSection::Init()
{
    if (!m_section)
        m_section = std::make_unique<plat::CriticalSection>();
}

void CCriticalSection::Delete()
{
    m_section.reset();
}

void CCriticalSection::Enter()
{
    if (!m_section) {
        OLK_REPORT("CCriticalSection::Enter before Init\n");
        return;
    }
    m_section->Enter();
}

void CCriticalSection::Leave()
{
    if (!m_section) {
        OLK_REPORT("CCriticalSection::Leave before Init\n");
        return;
    }
    m_section->Leave();
}

} // namespace olk
