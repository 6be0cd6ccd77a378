#include "olk/LogFacility.h"

#include "platform/PlatSystem.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace olk {

namespace {

std::atomic<LogFacility*> s_current{nullptr};
char s_keptReport[KEPT_REPORT_SIZE];
thread_local int t_returnScopeDepth = 0;
// One working buffer per thread: a report may come from a service thread while the main thread
// writes one of its own inside a returning scope.
thread_local char t_reportBuffer[REPORT_BUFFER_SIZE];

void ShowKeptReport()
{
    plat::MessageBox(s_keptReport, "assert_fatal", plat::MB_OK | plat::MB_ICONERROR);
}

} // namespace

LogFacility::LogFacility(void* context, LogRecordCallback callback, const char* version)
    : m_context(context), m_callback(callback)
{
    LogFacility* expected = nullptr;
    if (!s_current.compare_exchange_strong(expected, this)) {
        OLK_REPORT("multiple instances of olk::LogFacility not allowed!");
    }
    s_keptReport[0] = '\0';
    if (version) {
        size_t size = std::strlen(version) + 1;
        m_version = new char[size];
        std::memcpy(m_version, version, size);
    }
}

LogFacility::~LogFacility()
{
    delete[] m_version;
    LogFacility* expected = this;
    s_current.compare_exchange_strong(expected, nullptr);
}

LogFacility* LogFacility::GetCurrent()
{
    return s_current.load();
}

void SetAssertLocation(const char* file, int line)
{
    if (LogFacility* facility = s_current.load()) {
        facility->m_assertFile = file;
        facility->m_assertLine = line;
    }
}

int ReportAssertion(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = ReportAssertionV(format, args);
    va_end(args);
    return result;
}

int ReportAssertionV(const char* format, va_list args)
{
    LogFacility* facility = s_current.load();
    if (!facility)
        return -1;

    char* text = t_reportBuffer;
    const char* version = facility->m_version ? facility->m_version : "(null)";
    const char* file = facility->m_assertFile ? facility->m_assertFile : "(null)";
    int used = std::snprintf(text, REPORT_BUFFER_SIZE, "ver: %s file:%s line:%i ", version, file,
                             facility->m_assertLine);
    if (used < 0)
        used = 0;
    if (used > REPORT_BUFFER_SIZE - 2)
        used = REPORT_BUFFER_SIZE - 2;
    // The message is cut so that the line feed and the terminator always fit.
    int room = REPORT_BUFFER_SIZE - 1 - used;
    int written = format ? std::vsnprintf(text + used, room, format, args) : 0;
    if (written < 0)
        written = 0;
    if (written > room - 1)
        written = room - 1;
    used += written;
    text[used] = '\n';
    text[used + 1] = '\0';

    if (facility->m_callback)
        facility->m_callback(LOG_RECORD_ASSERT, text, facility->m_context);
    if (t_returnScopeDepth > 0)
        return -1;

    // One report ends the process, whichever thread raised it: another thread's report waits here
    // for good, one raised while the box shows goes straight on to the end.
    static std::recursive_mutex s_ending;
    s_ending.lock();
    std::strncpy(s_keptReport, text, KEPT_REPORT_SIZE - 1);
    s_keptReport[KEPT_REPORT_SIZE - 1] = '\0';
    ShowKeptReport();
    // The report is out and every C stream flushed; the process then ends without running static
    // destructors or exit handlers, which would tear down objects that the engine's threads (sound
    // and music watchers, stream refills, the audio device) still use and could abort the process.
    std::fflush(nullptr);
    std::_Exit(ASSERT_EXIT_CODE);
}

CAssertReturnScope::CAssertReturnScope()
{
    ++t_returnScopeDepth;
}

CAssertReturnScope::~CAssertReturnScope()
{
    --t_returnScopeDepth;
}

bool CAssertReturnScope::IsOpen()
{
    return t_returnScopeDepth > 0;
}

const char* GetKeptReport()
{
    return s_keptReport;
}

} // namespace olk
