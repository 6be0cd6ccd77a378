/*
 * Runs the regular expression class through a table of patterns, flags and texts, then through its
 * failure paths. Compile replaces the held pattern and Match answers for it; after Free or a
 * failed Compile the object matches nothing.
 */
#include "platform/PlatRegex.h"

#include <gtest/gtest.h>

using plat::Regex;

TEST(PlatRegex, MatchesAsTheFlagsSay)
{
    // Compile flags change how the pattern is read, match flags how the ends of the text count:
    // "^save" finds "save1.sav", but not once RX_NOTBOL says the text does not begin a line.
    const struct
    {
        const char* pattern;
        int compileFlags;
        const char* text;
        int matchFlags;
        bool matches;
    } cases[] = {
        {".*\\.tga$", Regex::RX_NOSUB, "stone.tga", 0, true},
        {".*\\.tga$", Regex::RX_NOSUB, "stone.tga.bak", 0, false},
        {".*\\.tga$", Regex::RX_NOSUB, "STONE.TGA", 0, false},
        {".*\\.tga$", Regex::RX_NOSUB | Regex::RX_ICASE, "STONE.TGA", 0, true},
        {"^save", 0, "save1.sav", 0, true},
        {"^save", 0, "save1.sav", Regex::RX_NOTBOL, false},
        {"sav$", 0, "save1.sav", Regex::RX_NOTEOL, false},
        {"a+b", 0, "aab", 0, false},   // '+' is an ordinary character in the basic syntax
        {"a+b", 0, "a+b", 0, true},
        {"a+b", Regex::RX_EXTENDED, "aab", 0, true},
        {"^b", Regex::RX_NEWLINE, "a\nb", 0, true},
        {"^b", 0, "a\nb", 0, false},
        {"", 0, "anything", 0, true},
    };
    for (const auto& c : cases) {
        // A new object for each row, so no pattern carries over.
        Regex regex;
        ASSERT_TRUE(regex.Compile(c.pattern, c.compileFlags)) << c.pattern;
        EXPECT_EQ(regex.Match(c.text, c.matchFlags), c.matches) << c.pattern << " on " << c.text;
    }
}

TEST(PlatRegex, FailuresAreReturnedAndLeaveNothingCompiled)
{
    Regex regex;
    EXPECT_FALSE(regex.IsCompiled());
    EXPECT_FALSE(regex.Match("text"));
    ASSERT_TRUE(regex.Compile("x", 0));
    // A null text is no match even while a pattern is held.
    EXPECT_FALSE(regex.Match(nullptr));
    // A failed compile drops the pattern held before.
    EXPECT_FALSE(regex.Compile("[unclosed", 0));
    EXPECT_FALSE(regex.IsCompiled());
    EXPECT_FALSE(regex.Match("x"));
    EXPECT_FALSE(regex.Compile("(", Regex::RX_EXTENDED));
    EXPECT_FALSE(regex.Compile(nullptr, 0));
    // Compiling again and freeing twice are both fine.
    ASSERT_TRUE(regex.Compile("x", 0));
    ASSERT_TRUE(regex.Compile("y", 0));
    EXPECT_TRUE(regex.Match("y"));
    // The second Compile replaced "x" rather than adding to it.
    EXPECT_FALSE(regex.Match("x"));
    regex.Free();
    regex.Free();
    EXPECT_FALSE(regex.Match("y"));
}
