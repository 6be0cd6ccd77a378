/*
 * Compares a happystring with zero-terminated texts and with another happystring, and checks the
 * outcome for a null text with and without a LogFacility.
 */
#include "olk/happystring"

#include "olk/LogFacility.h"

#include <gtest/gtest.h>

using namespace olk;

TEST(happystring, ComparesWithZeroTerminatedTexts)
{
    happystring name("share/a.txt");
    EXPECT_TRUE(name == "share/a.txt");
    EXPECT_FALSE(name == "share/a.tx");
    EXPECT_FALSE(name == "share/a.txt2");
    EXPECT_TRUE(happystring() == "");
    EXPECT_TRUE(name == happystring("share/a.txt"));
    // Before the log facility exists the report returns and a null text equals nothing.
    EXPECT_FALSE(happystring() == static_cast<const char*>(nullptr));
}

TEST(happystring, NullTextIsReported)
{
    // The facility is created inside the statement, so it exists only in the child process and
    // can't affect the other test.
    EXPECT_EXIT(
        {
            LogFacility facility(nullptr, nullptr, "v");
            happystring name("x");
            bool equal = name == static_cast<const char*>(nullptr);
            (void)equal;
        },
        testing::ExitedWithCode(66), "file:happystring\\.cpp line:[0-9]+ NULL pointer\n");
}
