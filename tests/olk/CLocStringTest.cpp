/*
 * Exercises CLocString, a narrow key string that carries two more strings, the wide text and its
 * encoded form. The first tests check that copying, appending, clearing and moving treat the three
 * parts together, while assigning to one part leaves the others as they were. The later ones
 * convert between the parts, which takes an explicit call such as EncodeText or DecodeText, and
 * then edit, split and wrap the text.
 */
#include "olk/CLocString.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace olk;

namespace {

// Reads through c_str(), which yields an empty string even where GetBuffer() is null, as after
// EraseText(0, -1), so erased text compares equal to u"".
std::u16string Text(const CLocString& s)
{
    return s.text.c_str();
}

std::vector<std::u16string> Texts(const std::vector<CLocString>& list)
{
    std::vector<std::u16string> texts;
    for (const CLocString& s : list)
        texts.push_back(Text(s));
    return texts;
}

CLocString WithText(const char16_t* text)
{
    CLocString s;
    s.text = text;
    return s;
}

} // namespace

TEST(CLocString, PartsAreCopiedTogetherButChangedApart)
{
    CLocString a("ID_OK");
    EXPECT_EQ(a.text.GetBuffer(), nullptr);
    EXPECT_EQ(a.encoded.GetBuffer(), nullptr);
    a.text = u"OK";
    a.encoded = "TwBLAA==";
    CLocString b(a);
    CLocString c;
    c = a;
    for (const CLocString* s : {&b, &c}) {
        EXPECT_TRUE(*s == "ID_OK");
        EXPECT_EQ(Text(*s), u"OK");
        EXPECT_TRUE(s->encoded == "TwBLAA==");
    }
    a.text = u"changed";
    EXPECT_TRUE(a.encoded == "TwBLAA==");
    // The encoded parts are joined as they stand, not rebuilt from the joined text, so padding
    // ends up in the middle of the result.
    b.Append(c);
    EXPECT_TRUE(b == "ID_OKID_OK");
    EXPECT_EQ(Text(b), u"OKOK");
    EXPECT_TRUE(b.encoded == "TwBLAA==TwBLAA==");
    b.Clear();
    EXPECT_EQ(b.GetBuffer(), nullptr);
    EXPECT_EQ(b.text.GetBuffer(), nullptr);
    EXPECT_EQ(b.encoded.GetBuffer(), nullptr);
}

TEST(CLocString, MovesCarryAllThreeParts)
{
    // A growing std::vector copies its elements instead of moving them if the move constructor may
    // throw, and Split and WordWrap deliver their results in vectors of CLocString.
    static_assert(std::is_nothrow_move_constructible_v<CLocString>);
    static_assert(std::is_nothrow_move_assignable_v<CLocString>);
    CLocString a("ID_OK");
    a.text = u"OK";
    a.encoded = "TwBLAA==";
    // The addresses are noted before the moves, because finding them again in c proves that the
    // buffers were handed over and not copied.
    const char* key = a.GetBuffer();
    const char16_t* text = a.text.GetBuffer();
    CLocString b(std::move(a));
    CLocString c("ID_OTHER");
    c = std::move(b);
    EXPECT_EQ(c.GetBuffer(), key);
    EXPECT_EQ(c.text.GetBuffer(), text);
    EXPECT_TRUE(c == "ID_OK");
    EXPECT_EQ(Text(c), u"OK");
    EXPECT_TRUE(c.encoded == "TwBLAA==");
    // Reading a and b after the moves is intended: the class promises null buffers in a moved-from
    // object.
    for (const CLocString* s : {&a, &b}) {
        EXPECT_EQ(s->GetBuffer(), nullptr);
        EXPECT_EQ(s->text.GetBuffer(), nullptr);
        EXPECT_EQ(s->encoded.GetBuffer(), nullptr);
    }
}

TEST(CLocString, WideningSignExtendsAndNarrowingKeepsTheLowByte)
{
    // As a signed char 0xE9 is -23, so it widens to 0xFFE9 and not to 0x00E9.
    CLocString s("A\xE9");
    s.SetTextFromKey();
    EXPECT_EQ(Text(s), std::u16string({u'A', char16_t(0xFFE9)}));
    // Narrowing drops the high byte: 0x1263 becomes 0x63.
    s.text = std::u16string({u'B', char16_t(0x1263), char16_t(0x00FF)}).c_str();
    CAString narrow;
    s.GetTextAnsi(narrow);
    EXPECT_STREQ(narrow.c_str(), "B\x63\xFF");
}

TEST(CLocString, EncodedPartIsBase64OfUtf16LittleEndian)
{
    CLocString s;
    // The letter A is the two bytes 41 00, which make three base64 digits and one padding sign.
    s.text = u"A";
    s.EncodeText();
    EXPECT_STREQ(s.encoded.c_str(), "QQA=");
    s.text.Clear();
    s.DecodeText();
    EXPECT_EQ(Text(s), u"A");

    CLocString round;
    round.text = std::u16string({u'h', char16_t(0x00E9), char16_t(0x4E2D), char16_t(0xFFFF)}).c_str();
    round.EncodeText();
    CLocString back;
    back.encoded = round.encoded;
    back.DecodeText();
    EXPECT_EQ(Text(back), Text(round));

    // Empty sources leave the other part alone.
    CLocString keep;
    keep.encoded = "kept";
    keep.EncodeText();
    EXPECT_STREQ(keep.encoded.c_str(), "kept");
    keep.text = u"stays";
    keep.encoded.Clear();
    keep.DecodeText();
    EXPECT_EQ(Text(keep), u"stays");
}

TEST(CLocString, TextEditing)
{
    struct Case { int position, count; const char16_t* out; };
    // A negative position counts as 0, so -3 with count 1 removes the a. A count of -1 or one past
    // the end removes the rest, and position 3, just behind the last character, removes nothing.
    const Case erase[] = {{0, -1, u""}, {-3, 1, u"bc"}, {1, 99, u"a"}, {3, 1, u"abc"}, {1, 1, u"ac"}};
    for (const Case& c : erase) {
        SCOPED_TRACE(testing::Message() << c.position << "," << c.count);
        CLocString s = WithText(u"abc");
        s.EraseText(c.position, c.count);
        EXPECT_EQ(Text(s), c.out);
    }
    CLocString s = WithText(u"abc");
    s.EraseText(0, -1);
    EXPECT_EQ(s.text.GetBuffer(), nullptr);

    s = WithText(u"abc");
    // Unlike EraseText, EraseChar pulls a position past the end back to the last character, here
    // the c.
    s.EraseChar(99);
    EXPECT_EQ(Text(s), u"ab");
    s.InsertChar(u'X', 1);
    s.AppendChar(u'!');
    EXPECT_EQ(Text(s), u"aXb!");
    CLocString empty;
    empty.EraseChar(0);
    EXPECT_EQ(empty.text.GetBuffer(), nullptr);
    empty.InsertChar(u'c', 5);
    EXPECT_EQ(Text(empty), u"c");
}

TEST(CLocString, SplitAtASeparator)
{
    struct Case { const char16_t* text; const char16_t* separator; std::vector<std::u16string> pieces; };
    // An empty piece in front of a separator is kept, but an empty remainder after the last one is
    // dropped. So "a,,b" gives three pieces, "a," gives one, and a lone comma gives one empty
    // piece.
    const Case cases[] = {
        {u"a,,b", u",", {u"a", u"", u"b"}},
        {u"a,", u",", {u"a"}},
        {u",a", u",", {u"", u"a"}},
        {u"a--b--", u"--", {u"a", u"b"}},
        {u"abc", u"", {u"abc"}},
        {u"ab", u"abc", {u"ab"}},
        {u"", u",", {}},
        {u",", u",", {u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::u16string(c.text).size()));
        std::vector<CLocString> out;
        WithText(c.text).Split(CWString(c.separator), out);
        EXPECT_EQ(Texts(out), c.pieces);
    }
    // The whole object, key and encoded part included, for a separator longer than the text.
    CLocString whole("KEY");
    whole.text = u"abc";
    whole.encoded = "E";
    std::vector<CLocString> out;
    whole.Split(CWString(u";;;;"), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0] == "KEY");
    EXPECT_TRUE(out[0].encoded == "E");
}

TEST(CLocString, WordWrapPacksWordsAndPadsToTheLineMultiple)
{
    std::vector<CLocString> out;
    // The first line runs to seven characters with a width of 6. The space at the break opens the
    // next line, and the newline string closes the last one.
    WithText(u"aaa bbb ccc").WordWrap(out, CWString(u"\n"), CWString(u" "), 6, 1);
    EXPECT_EQ(Texts(out), (std::vector<std::u16string>{u"aaa bbb", u" ccc\n"}));

    out.clear();
    // Two lines are filled up to a multiple of three with one line holding the padding string.
    WithText(u"aaa bbb ccc").WordWrap(out, CWString(u"\n"), CWString(u" "), 6, 3);
    EXPECT_EQ(Texts(out), (std::vector<std::u16string>{u"aaa bbb", u" ccc\n", u" "}));

    out.clear();
    // Here a dot is the newline string, and it stays at the end of the piece it closes.
    WithText(u"one..two").WordWrap(out, CWString(u"."), CWString(u" "), 80, 2);
    EXPECT_EQ(Texts(out), (std::vector<std::u16string>{u"one.", u" ", u"two.", u" "}));

    out.clear();
    // A word longer than the width is not cut; it gets a line of its own.
    WithText(u"averyveryverylongword x").WordWrap(out, CWString(u"\n"), CWString(u" "), 4, 1);
    EXPECT_EQ(Texts(out), (std::vector<std::u16string>{u"averyveryverylongword", u" x\n"}));

    out.clear();
    CLocString().WordWrap(out, CWString(u"\n"), CWString(u" "), 4, 1);
    EXPECT_TRUE(out.empty());
}
