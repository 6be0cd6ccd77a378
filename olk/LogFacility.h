#pragma once

#include <cstdarg>
#include <cstdint>

// The one assertion path of the program and the log facility behind it.
//
// A caller reports a consistency failure with OLK_REPORT(format, ...), which stores its own source
// file and line (SetAssertLocation) and then reports the printf-style message (ReportAssertion); no
// other code calls that pair itself. While no LogFacility exists a report does
// nothing and returns -1, and the caller takes its fallback. Once the facility exists a report is the
// program's orderly stop: the line "ver: <version> file:<file> line:<line> <message>\n" goes to the
// facility's record callback as record type 2, its first 1,023 characters are kept for the
// "assert_fatal" box shown before the process exits, and the process ends with exit code 66 at once:
// C streams are flushed, but no static destructor or exit handler runs while other threads may
// still be working.
//
// Code that reads input from outside the shipped data (saves, profiles, option files, replays,
// remote data, the command line) or that meets a failure of the machine (no sound device) opens a
// CAssertReturnScope around that work: inside it a report still reaches the facility's callback,
// but then returns -1 so that the caller can fail the load and the game goes on.
namespace olk {

// Receives every report: type 2 for assertion records, the formatted text, the facility's context.
using LogRecordCallback = int (*)(uint32_t type, const char* text, void* context);

constexpr uint32_t LOG_RECORD_ASSERT = 2;
constexpr int ASSERT_EXIT_CODE = 66;
constexpr int KEPT_REPORT_SIZE = 1024;        // 1,023 characters and the terminator
constexpr int REPORT_BUFFER_SIZE = 65536;

class LogFacility
{
public:
    // Becomes the current facility; a second one while another is current is reported.
    LogFacility(void* context, LogRecordCallback callback, const char* version);
    ~LogFacility();
    LogFacility(const LogFacility&) = delete;
    LogFacility& operator=(const LogFacility&) = delete;

    const char* GetVersion() const { return m_version; }   // nullptr when none was given

    static LogFacility* GetCurrent();   // nullptr before start-up and after shut-down

private:
    friend void SetAssertLocation(const char* file, int line);
    friend int ReportAssertionV(const char* format, va_list args);

    void* m_context;
    LogRecordCallback m_callback;
    char* m_version = nullptr;
    const char* m_assertFile = nullptr;   // not owned: callers pass string literals
    int m_assertLine = -1;
};

// Stores the source of the next report in the current facility; nothing without one.
void SetAssertLocation(const char* file, int line);

// Returns -1 without a facility or inside a CAssertReturnScope; otherwise ends the process.
int ReportAssertion(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ReportAssertionV(const char* format, va_list args);

// While an object of this class lives on a thread, reports made on that thread are handed to the
// facility's callback and return -1 instead of ending the process. Scopes nest.
class CAssertReturnScope
{
public:
    CAssertReturnScope();
    ~CAssertReturnScope();
    CAssertReturnScope(const CAssertReturnScope&) = delete;
    CAssertReturnScope& operator=(const CAssertReturnScope&) = delete;

    static bool IsOpen();   // true when a scope lives on the calling thread
};

// Reports a failure at the calling line: the value is ReportAssertion's (-1 when the report returns).
#ifdef __FILE_NAME__
#define OLK_REPORT(...) (::olk::SetAssertLocation(__FILE_NAME__, __LINE__), ::olk::ReportAssertion(__VA_ARGS__))
#else
#define OLK_REPORT(...) (::olk::SetAssertLocation(__FILE__, __LINE__), ::olk::ReportAssertion(__VA_ARGS__))
#endif

// The text kept for the exit box by the last fatal report (empty when none).
const char* GetKeptReport();

} // namespace olk
