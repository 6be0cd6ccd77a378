// The clipboard's text: conversions, the headless clipboard and the X clipboard through SDL.

#include "platform/PlatClipboard.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

namespace {

// "Жx", then U+1F600 as a surrogate pair.
const std::u16string MIXED = u"\u0416x\U0001F600";
// Three characters in four UTF-16 units and seven UTF-8 bytes. U+0416 splits into the bits 10000
// and 010110, which give D0 96.
const std::string MIXED_UTF8 = "\xD0\x96x\xF0\x9F\x98\x80";

TEST(PlatClipboard, ConvertsBothWaysWithSurrogatePairs)
{
    struct Case { std::u16string wide; std::string utf8; };
    // Covers the UTF-8 lengths from one to four bytes; U+10FFFF is the highest code point there
    // is.
    const Case cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {MIXED, MIXED_UTF8},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(plat::Utf16ToUtf8(c.wide), c.utf8);
        EXPECT_EQ(plat::Utf8ToUtf16(c.utf8), c.wide);
    }
}

TEST(PlatClipboard, MalformedInputBecomesReplacementCharacters)
{
    struct Case { std::string utf8; std::u16string wide; };
    // Each broken sequence gives one replacement character, not one for each byte: the four bytes
    // F4 90 80 80 become a single U+FFFD.
    const Case cases[] = {
        {"\x80", u"\uFFFD"},                    // a continuation byte alone
        {"a\xE2\x82", u"a\uFFFD"},              // cut short at the end
        {"\xC0\xAF", u"\uFFFD"},                // overlong slash
        {"\xED\xA0\x80", u"\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},        // past the last plane
        {"\xFFz", u"\uFFFDz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(plat::Utf8ToUtf16(c.utf8), c.wide);
    }
    // The high surrogate is followed by 'a', which is no low surrogate, so only the first unit is
    // replaced. The literal is split because "\xBDa" would read 'a' as another hex digit.
    EXPECT_EQ(plat::Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(plat::Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(PlatClipboard, WithoutBackendNothingMoves)
{
    // The test needs a state with no backend running, which is why the tests that start one also
    // shut it down.
    ASSERT_FALSE(plat::IsStarted());
    EXPECT_FALSE(plat::SetClipboardText(u"x"));
    EXPECT_EQ(plat::GetClipboardText(), u"");
}

TEST(PlatClipboard, HeadlessClipboardKeepsTheText)
{
    ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
    EXPECT_TRUE(plat::SetClipboardText(MIXED));
    EXPECT_EQ(plat::GetClipboardText(), MIXED);
    // An empty text is a valid value that replaces the former one.
    EXPECT_TRUE(plat::SetClipboardText(u""));
    EXPECT_EQ(plat::GetClipboardText(), u"");
    plat::Shutdown();
}

TEST(PlatClipboard, XSelectionRoundTripKeepsNonLatinAndNonBmpText)
{
    // Without a display the test is skipped, and returns before the Shutdown below.
    if (!plat::Startup(plat::Backend::Sdl))
        GTEST_SKIP() << "no display: " << plat::GetLastErrorText();
    EXPECT_TRUE(plat::SetClipboardText(MIXED));
    EXPECT_EQ(plat::GetClipboardText(), MIXED);
    // A second text shows that the read gives the current selection and not the first one.
    EXPECT_TRUE(plat::SetClipboardText(u"plain"));
    EXPECT_EQ(plat::GetClipboardText(), u"plain");
    plat::Shutdown();
}

} // namespace
