/*
 * Pins down the buffer handling and text operations of CAString. Empty text is represented by a
 * null buffer, and many cases check the pointer as well as the text to tell reuse, transfer and
 * release apart. Copies get their own buffer, moves pass it on, and assignment reuses it when the
 * new text fits. Sources that lie inside the string's own buffer get separate cases, because
 * writing or freeing too early would destroy the text being read.
 */
#include "olk/CAString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace olk;

TEST(CAString, EmptyAndNullOwnNoBufferAndEqualTheEmptyText)
{
    CAString fromEmpty("");
    CAString fromNull(static_cast<const char*>(nullptr));
    CAString byDefault;
    for (const CAString* s : {&fromEmpty, &fromNull, &byDefault}) {
        EXPECT_EQ(s->GetBuffer(), nullptr);
        EXPECT_EQ(s->GetLength(), 0);
        EXPECT_TRUE(*s == "");
        // c_str() still yields a readable empty text, so callers that need a C string use it and
        // not GetBuffer(), which is null here.
        EXPECT_STREQ(s->c_str(), "");
    }
    EXPECT_TRUE(fromEmpty == fromNull);
    CAString s("abc");
    s = "";
    EXPECT_EQ(s.GetBuffer(), nullptr);
    // A count of 0 gives the empty state even though the source has characters.
    s.Assign("xyz", 0);
    EXPECT_EQ(s.GetBuffer(), nullptr);
}

TEST(CAString, CopiesAreExactAndIndependent)
{
    CAString a("hello");
    CAString b(a);
    CAString c;
    c = a;
    // Changing the source after both copies were made would show up in b or c if they shared its
    // buffer.
    a.Append("!");
    EXPECT_TRUE(a == "hello!");
    EXPECT_TRUE(b == "hello");
    EXPECT_TRUE(c == "hello");
    EXPECT_NE(b.GetBuffer(), c.GetBuffer());
    c = c;
    EXPECT_TRUE(c == "hello");
}

// Moves hand the buffer over instead of copying it (a vector of records grows by moving), and
// leave the source empty and usable; a move into itself keeps the text.
TEST(CAString, MovesHandTheBufferOverAndLeaveTheSourceEmpty)
{
    // std::vector moves its elements on growth only if the move constructor cannot throw;
    // otherwise it copies copyable types, and the pointer check at the end would fail.
    static_assert(std::is_nothrow_move_constructible_v<CAString>);
    static_assert(std::is_nothrow_move_assignable_v<CAString>);
    CAString a("hello");
    const char* buffer = a.GetBuffer();
    CAString b(std::move(a));
    EXPECT_EQ(b.GetBuffer(), buffer);
    EXPECT_TRUE(b == "hello");
    EXPECT_EQ(a.GetBuffer(), nullptr);
    EXPECT_TRUE(a == "");

    CAString c("old text");
    c = std::move(b);
    EXPECT_EQ(c.GetBuffer(), buffer);
    EXPECT_TRUE(c == "hello");
    EXPECT_EQ(b.GetBuffer(), nullptr);
    // A moved-from string can take a new text like any other.
    b = "reused";
    EXPECT_TRUE(b == "reused");

    CAString& self = c;
    // self names c, so source and target are one object; releasing the target's buffer first would
    // lose the text.
    c = std::move(self);
    EXPECT_TRUE(c == "hello");

    std::vector<CAString> list;
    list.emplace_back("first");
    const char* first = list[0].GetBuffer();
    // Forty more elements make the vector outgrow its storage. The CAString objects move to new
    // memory, but the characters of the first stay at the same address.
    for (int i = 0; i < 40; ++i)
        list.emplace_back("more");
    EXPECT_EQ(list[0].GetBuffer(), first);
    EXPECT_TRUE(list[0] == "first");
}

TEST(CAString, AssignOfTheOwnBufferTruncatesInPlace)
{
    CAString s("abcdef");
    const char* buffer = s.GetBuffer();
    // The source is the start of the own buffer, so shortening it is enough and the pointer stays
    // valid.
    s.Assign(s.GetBuffer(), 3);
    EXPECT_EQ(s.GetBuffer(), buffer);
    EXPECT_TRUE(s == "abc");
    // A tail of the own buffer is copied before the old buffer goes.
    CAString t("abcdef");
    // Offset 2 points at "cdef", of which 3 characters are kept.
    t.Assign(t.GetBuffer() + 2, 3);
    EXPECT_TRUE(t == "cde");
}

TEST(CAString, AssignOfATextThatFitsKeepsTheBuffer)
{
    CAString s("abcdef");
    const char* buffer = s.GetBuffer();
    s = "xyz";
    EXPECT_EQ(s.GetBuffer(), buffer);
    EXPECT_TRUE(s == "xyz");
    // The count decides whether the text fits, not the length of the source.
    s.Assign("uvwxyz", 3);
    EXPECT_EQ(s.GetBuffer(), buffer);
    EXPECT_TRUE(s == "uvw");
    s = CAString("abc");
    EXPECT_TRUE(s == "abc");
    s = "longer than before";
    EXPECT_TRUE(s == "longer than before");
    // A text inside the own buffer, overlapping where it goes.
    s = s.GetBuffer() + 7;
    // The source starts after the 7 characters of "longer ", and its 11 characters overlap the
    // place they are copied to.
    EXPECT_TRUE(s == "than before");
    s = "";
    EXPECT_EQ(s.GetBuffer(), nullptr);
}

TEST(CAString, AllocBufferGivesRoomOrNothing)
{
    CAString s("abc");
    // Room for 0 characters reports false and also drops the old text.
    EXPECT_FALSE(s.AllocBuffer(0));
    EXPECT_EQ(s.GetBuffer(), nullptr);
    ASSERT_TRUE(s.AllocBuffer(4));
    // memcpy adds no terminator, so the comparison relies on the length and the end that
    // AllocBuffer set up.
    std::memcpy(s.GetBuffer(), "wxyz", 4);
    EXPECT_TRUE(s == "wxyz");
}

TEST(CAString, AppendVariants)
{
    CAString s;
    s.Append("ab", 0);
    EXPECT_EQ(s.GetBuffer(), nullptr);
    // The count limits the source, so the two X characters are left out.
    s.Append("abXX", 2);
    s.Append('c');
    s.AppendChar('d');
    s.Append(CAString("ef"));
    s.Append(static_cast<const char*>(nullptr));
    EXPECT_TRUE(s == "abcdef");
    // The source is the string itself, whose buffer may be replaced while it grows; the text must
    // still be doubled exactly.
    s.Append(s);
    EXPECT_TRUE(s == "abcdefabcdef");
    CAString b;
    const unsigned char bytes[] = {'f', 'o', 'o', 'b'};
    b.Append("x=");
    // "foo" becomes Zm9v and the single "b" becomes Yg==, added behind the text already there.
    b.AppendBase64(bytes, 4);
    EXPECT_TRUE(b == "x=Zm9vYg==");
}

TEST(CAString, QuoteEscapesLineBreaksQuotesAndBackslashes)
{
    struct Case { const char* in; const char* out; };
    // Empty text stays empty and gets no quotes. A line break is kept as it is, with a backslash
    // put in front of it.
    const Case cases[] = {
        {"", ""},
        {"a\\b", "\"a\\\\b\""},
        {"\n", "\"\\\n\""},
        {"say \"hi\"\r", "\"say \\\"hi\\\"\\\r\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        CAString s(c.in);
        s.Quote();
        EXPECT_STREQ(s.c_str(), c.out);
    }
}

TEST(CAString, EraseCutsTheCountAndFreesWhenEmpty)
{
    struct Case { int position, count; const char* out; bool freed; };
    // Starting at 3 only 3 characters remain, so a count of 9 is cut to 3. Positions at the end
    // (6) or beyond it (7) change nothing, and erasing all 6 characters frees the buffer.
    const Case cases[] = {
        {3, 9, "abc", false}, {0, 6, "", true}, {6, 2, "abcdef", false}, {1, 2, "adef", false},
        {2, 0, "abcdef", false}, {7, 1, "abcdef", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << "," << c.count);
        CAString s("abcdef");
        s.Erase(c.position, c.count);
        EXPECT_STREQ(s.c_str(), c.out);
        EXPECT_EQ(s.GetBuffer() == nullptr, c.freed);
    }
}

TEST(CAString, MakeLowerFoldsOnlyAsciiLetters)
{
    // C4 80 is a capital letter in UTF-8, whose lower case would be C4 81; both bytes must stay.
    CAString s("AbC-Z9\xC4\x80");
    s.MakeLower();
    EXPECT_STREQ(s.c_str(), "abc-z9\xC4\x80");
    CAString empty;
    empty.MakeLower();
    EXPECT_EQ(empty.GetBuffer(), nullptr);
}

TEST(CAString, Comparisons)
{
    CAString abc("abc");
    EXPECT_TRUE(abc == "abc");
    EXPECT_FALSE(abc == "abcd");
    EXPECT_FALSE(abc == "ab");
    EXPECT_TRUE(abc == CAString("abc"));
    EXPECT_TRUE(abc.IsEqual("abc"));
    EXPECT_TRUE(abc.IsNotEqual("abd"));
    // Null equals an empty string but not one with text.
    EXPECT_FALSE(abc.IsEqual(nullptr));
    EXPECT_TRUE(CAString().IsEqual(nullptr));

    struct Case { const char* a; const char* b; int result; };
    // The first differing character outranks length, so "b" is above "abc"; length decides only
    // when one text starts with the other.
    const Case cases[] = {
        {"abc", "abc", 0}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"b", "abc", 1}, {"", "", 0},
        {"\x80", "a", -1},   // signed bytes: 0x80 is below 'a'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CAString(c.a).Compare(c.b), c.result);
    }

    EXPECT_TRUE(StringEqualsNoCase(CAString("Abc"), CAString("aBC")));
    EXPECT_FALSE(StringEqualsNoCase(CAString("abc"), CAString("abcd")));
    // '[' is 0x5B and '{' is 0x7B. They differ by 0x20 just like a letter's two cases, so folding
    // must be limited to letters.
    EXPECT_FALSE(CAString("a[").StringEqualsNoCase(CAString("a{")));
    EXPECT_TRUE(CAString().StringEqualsNoCase(CAString("")));
}

TEST(CAString, FillRepeatsACharacter)
{
    CAString s("x");
    s.Fill('-', 3);
    EXPECT_STREQ(s.c_str(), "---");
    s.Fill('-', 0);
    EXPECT_EQ(s.GetBuffer(), nullptr);
}
