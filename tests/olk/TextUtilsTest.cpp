/*
 * Pins the exact results of the text helpers: number formatting, ASCII case folding, comparison,
 * and the zero-terminated copy and search functions. Number formatting, text folding and
 * comparison run over tables of cases, where SCOPED_TRACE names the entry that failed. The tests
 * keep their data in locals and need no setup or order.
 */
#include "olk/TextUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace olk;

TEST(TextUtils, NumberTexts)
{
    struct Case { int value, radix; const char* out; };
    // INT_MIN has no positive int counterpart, so a conversion that negates the value in int would
    // overflow. Radix 1 gives the decimal text, and 35 in radix 36 needs the last digit, Z.
    const Case cases[] = {{-255, 16, "-FF"}, {0, 10, "0"}, {INT_MIN, 10, "-2147483648"}, {35, 36, "Z"},
                          {5, 2, "101"}, {123, 1, "123"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_STREQ(IntToText(c.value, c.radix), c.out);
    }
    EXPECT_STREQ(UIntToText(4294967295u, 10), "4294967295");
    EXPECT_STREQ(UIntToText(255, 16), "FF");
    EXPECT_STREQ(FloatToText(1.0 / 3.0, 7), "0.3333333");
    EXPECT_STREQ(FloatToText(1e20, 7), "1e+20");
}

TEST(TextUtils, AsciiToLowerFoldsOnlyAToZ)
{
    EXPECT_EQ(AsciiToLower('A'), 'a');
    EXPECT_EQ(AsciiToLower('Z'), 'z');
    // '[' and '@' are the direct neighbours of 'Z' and 'A' in ASCII, so a range check that is off
    // by one fails here.
    EXPECT_EQ(AsciiToLower('['), '[');
    EXPECT_EQ(AsciiToLower('@'), '@');
    EXPECT_EQ(AsciiToLower(char(0xC4)), char(0xC4));
    // The low byte of this value is 'A'; folding after a cut to one byte would change it.
    EXPECT_EQ(AsciiToLower(0x100 + 'A'), 0x100 + 'A');
}

TEST(TextUtils, ToLowerFoldsWholeTexts)
{
    const char* cases[][2] = {{"", ""}, {"Data/Share/UI.TGA", "data/share/ui.tga"}, {"\xC4@[Z]", "\xC4@[z]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        std::string text = c[0];
        ToLower(text);
        EXPECT_EQ(text, c[1]);
        char buffer[32];
        StrCpy(buffer, c[0]);
        ToLower(buffer);
        EXPECT_STREQ(buffer, c[1]);
    }
    std::string withZero("A\0B", 3);
    ToLower(withZero);
    EXPECT_EQ(withZero, std::string("a\0b", 3));   // the whole string, not up to the first zero
    ToLower(static_cast<char*>(nullptr));
}

TEST(TextUtils, StrICmpIgnoresOnlyTheCaseOfAToZ)
{
    struct Case { const char* a; const char* b; int result; };
    // '_' (0x5F) sorts below "A" because 'A' is compared as 'a' (0x61); folding to upper case
    // would compare with 0x41 and give 1.
    const Case cases[] = {{"x.DDS", "x.dds", 0}, {".TGA", ".tgb", -1}, {"abc", "AB", 1},   {"", "", 0},
                          {"[", "a", -1},        {"_", "A", -1},       {"\xC4", "\xE4", -1}, {"a", "", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(StrICmp(c.a, c.b), c.result);
        EXPECT_EQ(StrICmp(c.b, c.a), -c.result);
    }
}

TEST(TextUtils, ZeroTerminatedTextHelpers)
{
    char buffer[16] = "ab";
    char* end = StrCat(buffer, "cd");
    EXPECT_STREQ(buffer, "abcd");
    // The result points one past the terminator: four characters and the zero make 5.
    EXPECT_EQ(end, buffer + 5);
    EXPECT_EQ(StrLen(buffer), 4u);

    char padded[5] = {'x', 'x', 'x', 'x', 'x'};
    StrNCpy(padded, "ab", 5);
    EXPECT_EQ(std::string(padded, 5), std::string("ab\0\0\0", 5));

    const char* text = "a/b/c";
    EXPECT_EQ(StrChr(text, '/'), text + 1);
    EXPECT_EQ(StrRChr(text, '/'), text + 3);
    EXPECT_EQ(StrChr(text, '\0'), text + 5);
    EXPECT_EQ(StrRChr(text, '\0'), text + 5);
    EXPECT_EQ(StrChr(text, 'x'), nullptr);

    EXPECT_EQ(StrCmp("abc", "abd"), -1);
    EXPECT_EQ(StrCmp("abc", "abc"), 0);
    EXPECT_EQ(StrCmp("\x80", "a"), 1);   // unsigned bytes
    EXPECT_EQ(StrCmp("ab", "abc"), -1);

    char copy[8];
    EXPECT_EQ(StrCpy(copy, "xyz"), copy);
    EXPECT_STREQ(copy, "xyz");
    EXPECT_EQ(MemCpy(copy, "12", 2), copy);
    // MemCpy adds no terminator, so the old 'z' and its zero remain.
    EXPECT_STREQ(copy, "12z");
}
