/*
 * Checks how a failed assertion is reported: the location is set, the message is formatted behind
 * a version, file and line prefix, the record callback gets the text, and the process ends with
 * code 66. Tests of that ending use EXPECT_EXIT, which runs the block in a child process and
 * matches what it wrote to standard error. An open CAssertReturnScope makes the report return -1
 * instead, so those tests can collect records in a vector. The current facility is state of the
 * whole process, so each test must let its own go.
 */
#include "olk/LogFacility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace olk;

namespace {

struct Record
{
    uint32_t type;
    std::string text;
};

// The context is the pointer given to the facility's constructor. It must point to a vector of
// Record that outlives the facility, which is why the tests declare the vector first.
int KeepRecord(uint32_t type, const char* text, void* context)
{
    static_cast<std::vector<Record>*>(context)->push_back({type, text});
    return 0;
}

// Writes to standard error because that is the stream an exit test matches. The brackets show
// where the text starts and ends, its newline included.
int PrintRecord(uint32_t type, const char* text, void*)
{
    std::fprintf(stderr, "record %u [%s]", type, text);
    return 0;
}

} // namespace

TEST(LogFacility, ReportBeforeAFacilityExistsReturnsAndDoesNothing)
{
    // Holds only while no other test has left a facility alive in this process.
    ASSERT_EQ(LogFacility::GetCurrent(), nullptr);
    SetAssertLocation("a", 7);
    EXPECT_EQ(ReportAssertion("x=%d", 5), -1);
    EXPECT_STREQ(GetKeptReport(), "");
}

TEST(LogFacility, ReportWritesOneRecordAndEndsTheProcessWith66)
{
    EXPECT_EXIT(
        {
            LogFacility facility(nullptr, &PrintRecord, "2.5");
            SetAssertLocation("a", 7);
            ReportAssertion("x=%d", 5);
            std::fprintf(stderr, "went on");
        },
        testing::ExitedWithCode(66),
        "record 2 \\[ver: 2\\.5 file:a line:7 x=5\n\\]assert_fatal: ver: 2\\.5 file:a line:7 x=5\n\n");
}

// The report ends the process at once: what was written to a C stream is flushed, but no exit
// handler and no static destructor runs, since other threads may still use what they would tear
// down. A report from another thread ends the process the same way.
TEST(LogFacility, ReportEndsTheProcessWithoutExitHandlersAndFlushesTheStreams)
{
    for (const bool fromThread : {false, true}) {
        SCOPED_TRACE(fromThread);
        // Redirecting standard output and registering the exit handler touch just the child
        // process.
        EXPECT_EXIT(
            {
                LogFacility facility(nullptr, nullptr, "2.5");
                std::atexit([] { std::fputs("exit handler ran\n", stderr); });
                static struct Static
                {
                    // This text and the exit handler's both end in "ran\n", so one negative match
                    // covers the two.
                    ~Static() { std::fputs("static destructor ran\n", stderr); }
                } object;
                (void)object;
                // A line still in the buffer of standard output, which goes to standard error here.
                std::setvbuf(stdout, nullptr, _IOFBF, 4096);
                std::fflush(stderr);
                dup2(2, 1);
                std::fputs("buffered line\n", stdout);
                const auto report = [] {
                    // Set inside the lambda, so the location comes from the same thread that makes
                    // the report.
                    SetAssertLocation("a", 7);
                    ReportAssertion("ended");
                };
                if (fromThread)
                    std::thread(report).join();
                else
                    report();
            },
            testing::ExitedWithCode(66),
            testing::AllOf(testing::HasSubstr("assert_fatal: ver: 2.5 file:a line:7 ended\n"),
                           testing::HasSubstr("buffered line\n"), testing::Not(testing::HasSubstr("ran\n"))));
    }
}

TEST(LogFacility, KeepsTheFirst1023CharactersForTheExitBox)
{
    std::string message(2000, 'x');
    // The prefix "ver: 2.5 file:a line:7 " has 23 characters, so 1,000 of the message are kept.
    EXPECT_EXIT(
        {
            LogFacility facility(nullptr, nullptr, "2.5");
            SetAssertLocation("a", 7);
            ReportAssertion("%s", message.c_str());
        },
        testing::ExitedWithCode(66), "assert_fatal: ver: 2\\.5 file:a line:7 x{1000}\n");
}

TEST(LogFacility, SecondFacilityIsReportedWhileTheFirstStaysCurrent)
{
    // The report comes from the second constructor but carries the version "first", which shows
    // that the first facility handled it.
    EXPECT_EXIT(
        {
            LogFacility first(nullptr, &PrintRecord, "first");
            LogFacility second(nullptr, &PrintRecord, "second");
        },
        testing::ExitedWithCode(66), "record 2 \\[ver: first .*multiple instances of olk::LogFacility not allowed!");
}

TEST(LogFacility, ReturnScopeLogsTheReportAndReturns)
{
    std::vector<Record> records;
    {
        LogFacility facility(&records, &KeepRecord, "2.5");
        EXPECT_STREQ(facility.GetVersion(), "2.5");
        // Must be open before the first report, or that report would end the test process.
        CAssertReturnScope scope;
        {
            CAssertReturnScope nested;
            SetAssertLocation("a", 7);
            EXPECT_EQ(ReportAssertion("x=%d", 5), -1);
        }
        // Closing the nested scope leaves the outer one in force, so scopes may be nested.
        EXPECT_TRUE(CAssertReturnScope::IsOpen());
        // A second facility inside the scope is reported and does not become current.
        LogFacility second(nullptr, nullptr, "second");
        EXPECT_EQ(LogFacility::GetCurrent(), &facility);
    }
    EXPECT_FALSE(CAssertReturnScope::IsOpen());
    // The facility's destructor has cleared the current pointer, which lets a later test create
    // its own.
    EXPECT_EQ(LogFacility::GetCurrent(), nullptr);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, 2u);
    EXPECT_EQ(records[0].text, "ver: 2.5 file:a line:7 x=5\n");
    EXPECT_NE(records[1].text.find("multiple instances of olk::LogFacility not allowed!"), std::string::npos);
    // A report that returns does not fill the kept text.
    EXPECT_STREQ(GetKeptReport(), "");
}

TEST(LogFacility, ReportWithoutLocationPrintsLineMinusOne)
{
    std::vector<Record> records;
    LogFacility facility(&records, &KeepRecord, nullptr);
    CAssertReturnScope scope;
    // Neither a version nor a location was given, so both texts print as "(null)" and the line as
    // -1.
    EXPECT_EQ(ReportAssertion("m"), -1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "ver: (null) file:(null) line:-1 m\n");
}

TEST(LogFacility, OverlongReportIsCutToTheWorkingBuffer)
{
    std::vector<Record> records;
    LogFacility facility(&records, &KeepRecord, "v");
    CAssertReturnScope scope;
    std::string message(100000, 'y');
    SetAssertLocation("f", 1);
    ReportAssertion("%s", message.c_str());
    ASSERT_EQ(records.size(), 1u);
    // One byte of the buffer is left for the terminating zero. The closing newline survives the
    // cut; it is the message that gets shortened.
    EXPECT_EQ(records[0].text.size(), size_t(REPORT_BUFFER_SIZE - 1));
    EXPECT_EQ(records[0].text.back(), '\n');
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // without scanning the long text.
    EXPECT_EQ(records[0].text.rfind("ver: v file:f line:1 yyy", 0), 0u);
}

TEST(LogFacility, ReportMacroCarriesItsOwnFileAndLine)
{
    std::vector<Record> records;
    LogFacility facility(&records, &KeepRecord, "2.5");
    CAssertReturnScope scope;
    // The macro must stay on the very next line, or this number no longer matches the reported
    // one.
    const int line = __LINE__ + 1;
    EXPECT_EQ(OLK_REPORT("n=%d", 3), -1);
    ASSERT_EQ(records.size(), 1u);
    // The file appears without its folder.
    EXPECT_EQ(records[0].text, "ver: 2.5 file:LogFacilityTest.cpp line:" + std::to_string(line) + " n=3\n");
}
