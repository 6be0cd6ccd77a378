/*
 * Checks a string of 16-bit units: how it orders text, when it holds a buffer, how edits treat
 * positions outside the text, and how a move hands the buffer on. An empty string has a null
 * buffer, yet its text still reads as empty. The tests share no state.
 */
#include "olk/CWString.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

using namespace olk;

namespace {
std::u16string Text(const CWString& s)
{
    return s.c_str();
}
}

TEST(CWString, CompareByUnsignedUnits)
{
    struct Case { const char16_t* a; const char16_t* b; int result; };
    const Case cases[] = {
        {u"ab", u"abc", -1}, {u"b", u"abc", 1}, {u"abc", u"abc", 0}, {u"", u"", 0},
        {u"\xFFFF", u"a", 1},   // unsigned units
        {u"", u"a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.result);
        EXPECT_EQ(CWString(c.a).Compare(c.b), c.result);
    }
    // A null argument compares like empty text.
    EXPECT_EQ(CWString().Compare(nullptr), 0);
    EXPECT_TRUE(CWString(u"ab") < CWString(u"abc"));
    EXPECT_FALSE(CWString(u"abc") < CWString(u"abc"));
    EXPECT_TRUE(CWString(u"abc") == u"abc");
    EXPECT_TRUE(CWString() == CWString(u""));
}

TEST(CWString, BufferRulesMatchThe8BitString)
{
    CWString s(u"");
    EXPECT_EQ(s.GetBuffer(), nullptr);
    // The count limits what is taken from the source, so four units of "hello" leave "hell". The
    // appends below then give 4 + 1 + 4 = 9 units.
    s.Assign(u"hello", 4);
    EXPECT_EQ(Text(s), u"hell");
    s.Append(u'o');
    s.Append(u" you", 4);
    EXPECT_EQ(Text(s), u"hello you");
    EXPECT_EQ(s.GetLength(), 9);
    // A count that runs past the end erases just up to the end.
    s.Erase(5, 100);
    EXPECT_EQ(Text(s), u"hello");
    s.Quote();
    EXPECT_EQ(Text(s), u"\"hello\"");
    s.Fill(u'*', 2);
    EXPECT_EQ(Text(s), u"**");
}

TEST(CWString, InsertAndEraseCharClampThePosition)
{
    struct Case { const char16_t* in; int position; const char16_t* inserted; const char16_t* erased; };
    // The position is clamped to the range from 0 to the last index. On "abc" 99 becomes 2, so X
    // lands before the c rather than after it, and EraseChar removes the c. On empty text it
    // becomes 0, and erasing changes nothing.
    const Case cases[] = {
        {u"abc", 0, u"Xabc", u"bc"},
        {u"abc", 1, u"aXbc", u"ac"},
        {u"abc", -5, u"Xabc", u"bc"},
        {u"abc", 99, u"abXc", u"ab"},
        {u"", 3, u"X", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CWString s(c.in);
        s.InsertChar(u'X', c.position);
        EXPECT_EQ(Text(s), c.inserted);
        CWString t(c.in);
        t.EraseChar(c.position);
        EXPECT_EQ(Text(t), c.erased);
    }
}

TEST(CWString, MovesHandTheBufferOverAndLeaveTheSourceEmpty)
{
    static_assert(std::is_nothrow_move_constructible_v<CWString>);
    static_assert(std::is_nothrow_move_assignable_v<CWString>);
    CWString a(u"\u03A9x");
    // Kept so that the checks below can prove that both moves pass on this same buffer instead of
    // copying the units.
    const char16_t* buffer = a.GetBuffer();
    CWString b(std::move(a));
    EXPECT_EQ(b.GetBuffer(), buffer);
    EXPECT_EQ(Text(b), u"\u03A9x");
    EXPECT_EQ(a.GetBuffer(), nullptr);
    CWString c(u"old");
    c = std::move(b);
    EXPECT_EQ(c.GetBuffer(), buffer);
    EXPECT_EQ(Text(c), u"\u03A9x");
    EXPECT_EQ(b.GetBuffer(), nullptr);
    EXPECT_EQ(Text(b), u"");
}
