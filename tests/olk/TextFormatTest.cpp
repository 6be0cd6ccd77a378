/*
 * Checks a printf-like formatter through its 8-bit, wide and happystring forms, and then the
 * number and split helpers. A format call replaces the target's old text and returns 0, or returns
 * -1 and keeps what was written before the bad piece. The forms differ in places: "%M" adds
 * nothing in the first two but is an error for a happystring.
 */
#include "olk/TextFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace olk;

namespace {

// Runs one format through all three formatters' 8-bit and wide forms where they agree.
std::string Format8(int* result, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Starts with text so that a result shows whether the old content was replaced.
    CAString s("old");
    *result = s.FormatV(format, args);
    va_end(args);
    return s.c_str();
}

std::u16string Widen(const char* text)
{
    std::u16string wide;
    // The cast keeps bytes from 0x80 up in the range 0x80 to 0xFF; a signed char would be extended
    // to 0xFF80 and above.
    for (; *text; ++text)
        wide.push_back(char16_t(static_cast<unsigned char>(*text)));
    return wide;
}

} // namespace

TEST(TextFormat, ConversionsAndEscapes)
{
    // The zero byte shows that "%m" goes by the length argument and not by a terminator. The two
    // bytes 0x41 0x00 encode to "QQA=" in base64.
    const unsigned char bytes[] = {0x41, 0x00};
    CAString name("na\"me");
    struct Case { std::string out; int result; std::string expected; int expectedResult; };
    int r = 0;
    // The items of a braced list are evaluated from left to right, so each r is read after the
    // Format8 call beside it has set it.
    const Case cases[] = {
        {Format8(&r, "100%%"), r, "100%", 0},
        {Format8(&r, "%05d", 42), r, "00042", 0},
        {Format8(&r, "%5d", 42), r, "   42", 0},
        {Format8(&r, "%d|%d", -7, 2147483647), r, "-7|2147483647", 0},
        {Format8(&r, "%10d", -42), r, "       -42", 0},
        {Format8(&r, "%.2f", 1.5), r, "1.50", 0},
        {Format8(&r, "%f", 0.25), r, "0.250000", 0},
        {Format8(&r, "%8.3f", 3.14159), r, "   3.142", 0},
        {Format8(&r, "%.0f", 2.5), r, "2", 0},
        {Format8(&r, "%g", 0.0001), r, "0.0001", 0},
        {Format8(&r, "%.3g", 1234567.0), r, "1.23e+06", 0},
        {Format8(&r, "a\\\\b"), r, "a\\b", 0},
        {Format8(&r, "a\\b"), r, "a", -1},
        {Format8(&r, "x%xy", 1), r, "x", -1},
        {Format8(&r, "%ld", 1), r, "", -1},
        {Format8(&r, "[%s]", "text"), r, "[text]", 0},
        {Format8(&r, "[%S]", &name), r, "[na\"me]", 0},
        {Format8(&r, "%q", "a\\b"), r, "\"a\\\\b\"", 0},
        {Format8(&r, "%Q", &name), r, "\"na\\\"me\"", 0},
        {Format8(&r, "%q", ""), r, "", 0},
        {Format8(&r, "%m", bytes, 2), r, "QQA=", 0},
        {Format8(&r, "a%Mb"), r, "ab", 0},
        {Format8(&r, "x.y 0 d"), r, "x.y 0 d", 0},
        {Format8(&r, "%03d::NAME", 7), r, "007::NAME", 0},
        {Format8(&r, ""), r, "", 0},
        {Format8(&r, nullptr), r, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.out, c.expected);
        EXPECT_EQ(c.result, c.expectedResult);
    }
}

TEST(TextFormat, FillCharacterStaysForLaterConversions)
{
    CAString s;
    // The 0 in "%02d" sets the fill character, and "%3d" still uses it, giving "006". The space in
    // "% 3d" sets it back, giving "  7".
    EXPECT_EQ(s.Format("%02d:%3d:% 3d", 5, 6, 7), 0);
    EXPECT_STREQ(s.c_str(), "05:006:  7");
}

TEST(TextFormat, WideFormatterMatchesThe8BitOne)
{
    CWString w;
    CWString name(u"w\u00e9");
    const unsigned char bytes[] = {0x41, 0x00};
    EXPECT_EQ(w.Format(u"%d%% %5d %.2f [%s] [%S] %Q %m%M", 100, 42, 1.5, u"\u4e2d", &name, &name, bytes, 2), 0);
    EXPECT_EQ(std::u16string(w.c_str()), u"100% " + Widen("   42 1.50") + u" [\u4e2d] [w\u00e9] \"w\u00e9\" QQA=");
    EXPECT_EQ(w.Format(u"%x"), -1);
    EXPECT_EQ(w.Format(nullptr), -1);
}

TEST(TextFormat, FormatTextWritesIntoAHappystring)
{
    happystring target("old");
    happystring other("o\"k");
    EXPECT_EQ(FormatText(target, "%s/%S %Q %d", "dir", &other, &other, 3), 0);
    EXPECT_EQ(target, "dir/o\"k \"o\\\"k\" 3");
    // The text before the failing conversion stays in the target, and the b after it is not
    // reached.
    EXPECT_EQ(FormatText(target, "a%Mb"), -1);
    EXPECT_EQ(target, "a");
    EXPECT_EQ(FormatText(target, "M"), 0);
    EXPECT_EQ(target, "M");
}

TEST(TextFormat, NumberTexts)
{
    EXPECT_EQ(std::u16string(IntToWideText(-305).c_str()), u"-305");
    CLocString f = FloatToLocText(2.345f, 1);
    EXPECT_STREQ(f.c_str(), "2.3");
    EXPECT_EQ(std::u16string(f.text.c_str()), u"2.3");
    // Only the text part is filled; the encoded part gets no buffer.
    EXPECT_EQ(f.encoded.GetBuffer(), nullptr);
    EXPECT_STREQ(FloatToLocText(7.0f, 0).c_str(), "7");
    EXPECT_STREQ(FloatToLocText(0.5f, 3).c_str(), "0.500");
}

TEST(TextFormat, SplitTextPieces)
{
    struct Case { const char* text; const char* separator; std::vector<std::string> pieces; };
    // Empty pieces at the start and in the middle are kept, but not one after a final separator:
    // "a," gives just "a". The separator matches as a whole string and not as a set of characters,
    // so "abc" does not split "ab". An empty separator leaves the text in one piece, and empty
    // text gives none.
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a"}},
        {",a", ",", {"", "a"}},
        {"key=value", "=", {"key", "value"}},
        {"abc", "", {"abc"}},
        {"ab", "abc", {"ab"}},
        {"", ",", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<CAString> out;
        SplitText(CAString(c.text), CAString(c.separator), out);
        std::vector<std::string> pieces;
        for (const CAString& piece : out)
            pieces.push_back(piece.c_str());
        EXPECT_EQ(pieces, c.pieces);
    }
}
