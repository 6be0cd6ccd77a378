#pragma once

// The log of a test suite that runs the game application: every report the log facility receives
// while the suite's tests run, so that a test can show that the log holds none, also of the reports
// the engine makes inside a returning scope (a resource it answers with its own fallback), which
// leave the game running and would otherwise go unseen.
//
// The suite's facility is made before the application's first start and lives until the suite ends,
// past each test's application: a report made outside a returning scope still ends the process as
// in the program, also while an application closes. The application makes a facility of its own at
// its start and reports that a second one is not allowed; the suite opens a returning scope around
// the start for that report and leaves it out of the log.

#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RunningReportLog
{
public:
    // Makes the suite's facility when none is current; false when another facility is current (the
    // reports would not come here).
    static bool Open()
    {
        if (s_facility)
            return olk::LogFacility::GetCurrent() == s_facility.get();
        if (olk::LogFacility::GetCurrent())
            return false;
        s_facility = std::make_unique<olk::LogFacility>(nullptr, &RunningReportLog::Record, "test");
        return true;
    }
    // For TearDownTestSuite: the facility goes.
    static void Close()
    {
        s_facility.reset();
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().clear();
    }
    // Runs the application's start with the report of its second facility left out of the log.
    static void Start(const std::function<void()>& start)
    {
        size_t before = 0;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            before = Lines().size();
        }
        {
            olk::CAssertReturnScope returning;
            start();
        }
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<std::string>& lines = Lines();
        for (size_t i = before; i < lines.size(); ++i)
            if (lines[i].find(SECOND_FACILITY) != std::string::npos) {
                lines.erase(lines.begin() + std::ptrdiff_t(i));
                break;
            }
    }
    // The reports so far, and they are forgotten.
    static std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<std::string> taken = std::move(Lines());
        Lines().clear();
        return taken;
    }
    // The reports as one text, one a line, for a failure message.
    static std::string Text(const std::vector<std::string>& reports)
    {
        std::string text;
        for (const std::string& report : reports)
            text += report;
        return text;
    }

private:
    static constexpr const char* SECOND_FACILITY = "multiple instances of olk::LogFacility not allowed!";

    static int Record(uint32_t, const char* text, void*)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().emplace_back(text ? text : "");
        return 0;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    static inline std::unique_ptr<olk::LogFacility> s_facility;
};
