/*
 * Checks the record reader and writer by sending small structures through them and comparing the
 * exact text, the values read back and the result codes. SerializeInner and SerializeOuter
 * describe a record once and serve both directions: the flags choose loading or saving, and the
 * CMDSStream handed in wraps either an output stream or a loader. A round trip saves Sample() into
 * memory, opens a loader on that memory and compares the two structures with ExpectEqual. Reading
 * is strictly sequential, so fields must be read in the order they were written, and a failed read
 * leaves the tokens it examined consumed. The remaining tests call the single field functions on
 * handwritten token lists to pin the code of each kind of mismatch.
 */
#include "libvorrel/core/MDSRecords.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

using olk::CAString;

namespace {

// A record as a save routine would write it: open, fields, nested record, array, close.
struct Inner
{
    // The defaults differ from the values in Sample(), so a read that skipped a field would show
    // up in the comparison.
    int level = 0;
    bool active = false;
};

struct Outer
{
    int id = 0;
    CAString title;
    bool flag = false;
    Inner inner;
    std::vector<int> ids;
};

// The caller supplies the field name because the same class can sit under different keys ("home"
// on its own, "inner" inside Outer). The first non-zero result is returned at once, so the caller
// sees the code of the first mismatch and no later field is touched.
int SerializeInner(int flags, CMDSStream* stream, Inner& inner, const CAString& field)
{
    int result;
    if ((result = BeginRecord(flags, stream, "Inner", field)) != 0)
        return result;
    if ((result = SerializeIntField(flags, stream, "level", &inner.level)) != 0)
        return result;
    if ((result = SerializeBoolField(flags, stream, "active", &inner.active)) != 0)
        return result;
    // The closer is checked on loading too, so a record whose fields all matched can still fail
    // here with -2.
    return EndRecord(flags, stream, "Inner");
}

int SerializeOuter(int flags, CMDSStream* stream, Outer& outer)
{
    int result;
    // With an empty field name the head has no key word: it is "Outer RECORD", where a named
    // record gives "inner Inner RECORD".
    if ((result = BeginRecord(flags, stream, "Outer", CAString())) != 0)
        return result;
    if ((result = SerializeIntField(flags, stream, "id", &outer.id)) != 0)
        return result;
    if ((result = SerializeStringField(flags, stream, "title", &outer.title)) != 0)
        return result;
    if ((result = SerializeBoolField(flags, stream, "flag", &outer.flag)) != 0)
        return result;
    if ((result = SerializeInner(flags, stream, outer.inner, "inner")) != 0)
        return result;
    // Arrays are read and written by separate functions, so the direction is chosen here. Testing
    // MDS_LOAD first keeps the array on the loading side when both direction bits are set, in step
    // with the other fields. The final true drops elements beyond the stored count.
    result = (flags & MDS_LOAD) ? ReadIntArrayField(flags, stream, "ids", outer.ids, true)
                                : WriteIntArrayField(flags, stream, "ids", outer.ids);
    if (result != 0)
        return result;
    return EndRecord(flags, stream, "Outer");
}

Outer Sample()
{
    // No value here equals its default in Outer or Inner. The title mixes quotes and a backslash,
    // which the text form must escape, with spaces, a semicolon and a tab, which it keeps as they
    // are inside the quotes.
    Outer outer;
    outer.id = -17;
    outer.title = "a \"quoted\" \\ title; with\ttab";
    outer.flag = true;
    outer.inner.level = 3;
    outer.inner.active = true;
    outer.ids = {4, -5, 6};
    return outer;
}

void ExpectEqual(const Outer& a, const Outer& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_STREQ(a.title.c_str(), b.title.c_str());
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.inner.level, b.inner.level);
    EXPECT_EQ(a.inner.active, b.inner.active);
    EXPECT_EQ(a.ids, b.ids);
}

std::string TextOf(MDSTextOutStream& out)
{
    // The explicit length makes the comparison cover everything written, including any zero byte,
    // instead of stopping at the first one.
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

}   // namespace

TEST(MDSRecords, WritesTheRecordFraming)
{
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    Inner inner;
    inner.level = 3;
    // The nested test below gets the same framing from MDS_SAVE alone, so the open and close bits
    // are accepted here but BeginRecord and EndRecord do not depend on them.
    EXPECT_EQ(SerializeInner(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, inner, "home"), 0);
    EXPECT_EQ(TextOf(out),
              "home Inner RECORD\r\n"
              "  level INT 3\r\n"
              "  active BOOL FALSE\r\n"
              "END_OF_Inner\r\n");
}

TEST(MDSRecords, WritesNestedRecordsAndArrays)
{
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    Outer outer = Sample();
    EXPECT_EQ(SerializeOuter(MDS_SAVE, &stream, outer), 0);
    // Nesting adds two spaces per record, but array elements stay at the indent of their head. The
    // array's closer is a quoted string, while record closers are bare words. Changing any of this
    // changes the stored format.
    EXPECT_EQ(TextOf(out),
              "Outer RECORD\r\n"
              "  id INT -17\r\n"
              "  title STR \"a \\\"quoted\\\" \\\\ title; with\ttab\"\r\n"
              "  flag BOOL TRUE\r\n"
              "  inner Inner RECORD\r\n"
              "    level INT 3\r\n"
              "    active BOOL TRUE\r\n"
              "  END_OF_Inner\r\n"
              "  ids ARRAY 3\r\n"
              "  INT 4\r\n"
              "  INT -5\r\n"
              "  INT 6\r\n"
              "  \"END_OF_ids\"\r\n"
              "END_OF_Outer\r\n");
}

TEST(MDSRecords, TextRecordReadsBackEqual)
{
    MDSTextOutStream out(false);
    Outer written = Sample();
    {
        CMDSStream stream(&out);
        ASSERT_EQ(SerializeOuter(MDS_SAVE, &stream, written), 0);
    }
    TextLoader in(out.MemoryText());
    CMDSStream stream(&in);
    Outer read;
    // Four old elements against three stored ones: the result equals the sample only if the fourth
    // is removed.
    read.ids = {9, 9, 9, 9};
    EXPECT_EQ(SerializeOuter(MDS_LOAD | MDS_SAVE, &stream, read), 0);   // load wins
    ExpectEqual(read, written);
}

TEST(MDSRecords, BinaryRecordReadsBackEqual)
{
    MDSBinOutStream out;
    Outer written = Sample();
    {
        CMDSStream stream(&out);
        ASSERT_EQ(SerializeOuter(MDS_SAVE, &stream, written), 0);
    }
    BinLoader in(out.MemoryData(), out.MemoryDataLength());
    CMDSStream stream(&in);
    Outer read;
    EXPECT_EQ(SerializeOuter(MDS_LOAD, &stream, read), 0);
    ExpectEqual(read, written);
    // Equal values alone would not show leftover bytes; the end of input proves the reader
    // consumed just what the writer produced.
    EXPECT_TRUE(in.Eof());
}

TEST(MDSRecords, EachMismatchHasItsOwnCode)
{
    struct Case { const char* name; const char* text; int expected; };
    // A wrong name, whether of field, class or closer, gives -2, and a wrong keyword or type word
    // gives -3. Running out of input follows the same rule, since a missing token reads as empty:
    // with no text at all the field name fails (-2), while after "level" it is the type word that
    // fails (-3).
    const Case cases[] = {
        {"record read", "home Inner RECORD level INT 3 active BOOL FALSE END_OF_Inner", 0},
        {"wrong field name", "homeX Inner RECORD", -2},
        {"wrong class name", "home Other RECORD", -2},
        {"no RECORD keyword", "home Inner REC", -3},
        {"wrong field", "home Inner RECORD lvl INT 3", -2},
        {"wrong type", "home Inner RECORD level STR 3", -3},
        {"wrong closer", "home Inner RECORD level INT 3 active BOOL FALSE END_OF_Outer", -2},
        {"empty input", "", -2},
        {"truncated in the record", "home Inner RECORD level", -3},
    };
    // A fresh loader per case is needed because a failed read does not rewind.
    for (const Case& c : cases) {
        TextLoader in(c.text);
        CMDSStream stream(&in);
        Inner inner;
        EXPECT_EQ(SerializeInner(MDS_LOAD, &stream, inner, "home"), c.expected) << c.name;
    }
}

TEST(MDSRecords, ScalarFieldsCheckNameAndType)
{
    TextLoader in("level INT 3 level INT 3 level INT 3 \"\" INT 8");
    CMDSStream stream(&in);
    int value = 0;
    CAString text;
    EXPECT_EQ(ReadIntField(0, &stream, "level", &value), 0);
    EXPECT_EQ(value, 3);
    // The name matches and the type word INT does not, so both are consumed and only the 3 is left
    // for the ReadToken below to skip.
    EXPECT_EQ(ReadStringField(0, &stream, "level", &text), -3);
    in.ReadToken();
    // A name mismatch consumes the name alone, hence two skips afterwards, for INT and 3.
    EXPECT_EQ(ReadIntField(0, &stream, "lvl", &value), -2);
    in.ReadToken();
    in.ReadToken();
    EXPECT_EQ(ReadIntField(0, &stream, "", &value), -3);    // unnamed: the "" token is no INT
    // At the end every read reads an empty token.
    EXPECT_EQ(ReadIntField(0, &stream, "level", &value), -2);
    // The tokens INT 8 were still waiting after the unnamed read: the named read just above took
    // INT as its name, and this one takes 8 as its type word. From the next call on, the input is
    // used up.
    EXPECT_EQ(ReadIntField(0, &stream, CAString(), &value), -3);
    EXPECT_EQ(BeginRecord(MDS_LOAD, &stream, "Inner", CAString()), -2);
    EXPECT_EQ(EndRecord(MDS_LOAD, &stream, "Inner"), -2);
}

// Names are compared by their length and then by words: a name of every length up to past two
// words matches itself only, not a token one byte shorter or longer, nor one with any byte changed.
TEST(MDSRecords, NamesOfEveryLengthMatchOnlyThemselves)
{
    for (size_t length = 0; length <= 40; ++length) {
        std::string name;
        // The letters repeat after 26, so the name is all lower case and putting 'Z' at any
        // position is a real change.
        for (size_t i = 0; i < length; ++i)
            name += char('a' + i % 26);
        SCOPED_TRACE(name);
        const mdsrec::Name expected = mdsrec::NameOf(name.c_str());
        ASSERT_EQ(expected.length, length);
        EXPECT_TRUE(mdsrec::TokenIs(name, expected));
        EXPECT_FALSE(mdsrec::TokenIs(name + "x", expected));
        // The shortened view is still followed in memory by the missing last letter, so a
        // comparison that ran past the view's length would wrongly match.
        if (length > 0)
            EXPECT_FALSE(mdsrec::TokenIs(std::string_view(name).substr(0, length - 1), expected));
        for (size_t i = 0; i < length; ++i) {
            std::string changed = name;
            changed[i] = 'Z';
            EXPECT_FALSE(mdsrec::TokenIs(changed, expected)) << "changed at " << i;
        }
        // An empty name has no last byte to change, and back() on an empty string is undefined.
        if (length == 0)
            continue;
        // Through the field and record reads: the name itself, then one changed at its last byte,
        // then a closer changed in its "END_OF_" part.
        std::string other = name;
        other.back() = 'Z';
        // For the name "abc" this gives: abc INT 5 abZ INT 6 abc abc RECORD END_OF_abc END_OFabc
        // END-OF_abc. The second read stops at abZ, so the two skips remove INT 6 and leave
        // BeginRecord at the field name.
        std::string text = name + " INT 5 " + other + " INT 6 " + name + " " + name +
                           " RECORD END_OF_" + name + " END_OF" + name + " END-OF_" + name;
        TextLoader in(text.c_str());
        CMDSStream stream(&in);
        int value = 0;
        EXPECT_EQ(ReadIntField(0, &stream, name.c_str(), &value), 0);
        EXPECT_EQ(value, 5);
        EXPECT_EQ(ReadIntField(0, &stream, name.c_str(), &value), -2);
        in.ReadToken();
        in.ReadToken();
        EXPECT_EQ(BeginRecord(MDS_LOAD, &stream, name.c_str(), name.c_str()), 0);
        EXPECT_EQ(EndRecord(MDS_LOAD, &stream, name.c_str()), 0);
        // The first bad closer is one byte short, the second has the right length but one wrong
        // byte. Each failure consumes its token, so the repeated call meets the next one.
        EXPECT_EQ(EndRecord(MDS_LOAD, &stream, name.c_str()), -2);
        EXPECT_EQ(EndRecord(MDS_LOAD, &stream, name.c_str()), -2);
    }
}

// A string field takes its token whole, as assigning the token's text would: the empty token
// leaves no buffer, a shorter text reuses the buffer, a longer one gets its own.
TEST(MDSRecords, StringFieldsTakeTheirTokenWhole)
{
    TextLoader in("s STR \"\" s STR \"long text here\" s STR short s STR \"a \\\"q\\\"\"");
    CMDSStream stream(&in);
    // Starting with text makes the null buffer checked below the result of reading the empty
    // token, not of a string that never had one.
    CAString text("before");
    EXPECT_EQ(ReadStringField(0, &stream, "s", &text), 0);
    EXPECT_EQ(text.GetBuffer(), nullptr);
    EXPECT_EQ(ReadStringField(0, &stream, "s", &text), 0);
    EXPECT_STREQ(text.c_str(), "long text here");
    EXPECT_EQ(ReadStringField(0, &stream, "s", &text), 0);
    EXPECT_STREQ(text.c_str(), "short");
    // The earlier text had 14 characters, so this catches a length left over from it when the
    // buffer is reused.
    EXPECT_EQ(text.GetLength(), 5);
    EXPECT_EQ(SerializeStringField(MDS_LOAD, &stream, "s", &text), 0);
    EXPECT_STREQ(text.c_str(), "a \"q\"");
    // No token is left, so the name check fails first and the string keeps its previous value.
    EXPECT_EQ(SerializeStringField(MDS_LOAD, &stream, "s", &text), -2);   // at the end
    EXPECT_STREQ(text.c_str(), "a \"q\"");
}

TEST(MDSRecords, NamesAsStringsOrAsTextsReadAndWriteAlike)
{
    // The same record through the CAString names and through the texts (null as the empty name).
    auto serialize = [](int flags, CMDSStream* stream, Outer& o, bool strings) {
        // Results are combined with OR, so zero means every call succeeded; a non-zero value is a
        // mixture and not a usable code.
        int result = 0;
        if (strings) {
            result |= BeginRecord(flags, stream, CAString("Outer"), CAString());
            result |= SerializeIntField(flags, stream, CAString("id"), &o.id);
            result |= SerializeStringField(flags, stream, CAString("title"), &o.title);
            result |= SerializeBoolField(flags, stream, CAString("flag"), &o.flag);
            result |= BeginRecord(flags, stream, CAString("Inner"), CAString("inner"));
            // The level goes without a name here, so its line is just "INT 3". Both branches must
            // list the same fields in the same order, or the texts compared below would differ.
            result |= (flags & MDS_LOAD) ? ReadIntField(flags, stream, CAString(), &o.inner.level)
                                         : WriteIntField(flags, stream, CAString(), &o.inner.level);
            result |= EndRecord(flags, stream, CAString("Inner"));
            result |= (flags & MDS_LOAD) ? ReadIntArrayField(flags, stream, CAString("ids"), o.ids, true)
                                         : WriteIntArrayField(flags, stream, CAString("ids"), o.ids);
            result |= EndRecord(flags, stream, CAString("Outer"));
        } else {
            result |= BeginRecord(flags, stream, "Outer", nullptr);
            result |= SerializeIntField(flags, stream, "id", &o.id);
            result |= SerializeStringField(flags, stream, "title", &o.title);
            result |= SerializeBoolField(flags, stream, "flag", &o.flag);
            result |= BeginRecord(flags, stream, "Inner", "inner");
            result |= (flags & MDS_LOAD) ? ReadIntField(flags, stream, nullptr, &o.inner.level)
                                         : WriteIntField(flags, stream, nullptr, &o.inner.level);
            result |= EndRecord(flags, stream, "Inner");
            result |= (flags & MDS_LOAD) ? ReadIntArrayField(flags, stream, "ids", o.ids, true)
                                         : WriteIntArrayField(flags, stream, "ids", o.ids);
            result |= EndRecord(flags, stream, "Outer");
        }
        return result;
    };
    Outer sample = Sample();
    std::string texts[2];
    for (int strings = 0; strings < 2; ++strings) {
        MDSTextOutStream out(false);
        CMDSStream stream(&out);
        ASSERT_EQ(serialize(MDS_SAVE, &stream, sample, strings != 0), 0);
        texts[strings] = TextOf(out);
    }
    EXPECT_EQ(texts[0], texts[1]);
    // Two equal texts could share the same error, so the unnamed field's line is also checked
    // literally.
    EXPECT_NE(texts[0].find("inner Inner RECORD\r\n    INT 3\r\n"), std::string::npos) << texts[0];
    for (int strings = 0; strings < 2; ++strings) {
        TextLoader in(texts[0].c_str());
        CMDSStream stream(&in);
        Outer read;
        ASSERT_EQ(serialize(MDS_LOAD, &stream, read, strings != 0), 0);
        // The lambda does not serialize active, so it is copied over to let ExpectEqual compare
        // the rest.
        read.inner.active = sample.inner.active;
        ExpectEqual(read, sample);
    }
    // A null name is the empty name when reading too: it matches only the empty token.
    TextLoader in("\"\" INT 5 x INT 6");
    CMDSStream stream(&in);
    int value = 0;
    // An unnamed read expects the type word first. It takes the empty token as that word and
    // fails; the next call then starts at INT 5 and succeeds.
    EXPECT_EQ(ReadIntField(0, &stream, nullptr, &value), -3);
    EXPECT_EQ(ReadIntField(0, &stream, nullptr, &value), 0);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(EndRecord(MDS_LOAD, &stream, nullptr), -2);
}

TEST(MDSRecords, FlagsWithoutDirectionGiveMinusOne)
{
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    int value = 1;
    bool flag = true;
    CAString text("t");
    // Neither direction bit is set. The values and names are otherwise valid, so the -1 can only
    // come from the flags, and the empty output below shows that nothing was written before
    // failing.
    const int flags = MDS_OPEN | MDS_CLOSE;
    EXPECT_EQ(BeginRecord(flags, &stream, "Base", "home"), -1);
    EXPECT_EQ(EndRecord(flags, &stream, "Base"), -1);
    EXPECT_EQ(SerializeIntField(flags, &stream, "a", &value), -1);
    EXPECT_EQ(SerializeBoolField(flags, &stream, "b", &flag), -1);
    EXPECT_EQ(SerializeStringField(flags, &stream, "c", &text), -1);
    EXPECT_EQ(out.MemoryTextLength(), 0u);
    // A stream without the needed direction fails the same way instead of crashing.
    EXPECT_EQ(SerializeIntField(MDS_LOAD, &stream, "a", &value), -1);
    EXPECT_EQ(BeginRecord(MDS_SAVE, nullptr, "Base", "home"), -1);
}

TEST(MDSRecords, IntArraysKeepOrReplaceTheTail)
{
    const char* text = "ids ARRAY 2 INT 4 INT 5 \"END_OF_ids\"";
    struct Case { std::vector<int> before; bool clear; std::vector<int> after; };
    // The two stored elements overwrite from the front, and an empty vector grows to hold them.
    // With clear off, the third 9 survives; with clear on, the vector is cut to two.
    const Case cases[] = {
        {{}, false, {4, 5}},
        {{9, 9, 9}, false, {4, 5, 9}},
        {{9, 9, 9}, true, {4, 5}},
    };
    for (const Case& c : cases) {
        TextLoader in(text);
        CMDSStream stream(&in);
        std::vector<int> values = c.before;
        EXPECT_EQ(ReadIntArrayField(0, &stream, "ids", values, c.clear), 0);
        EXPECT_EQ(values, c.after);
    }
}

TEST(MDSRecords, LongArraysReadBackOrFailWhole)
{
    std::vector<int> written;
    // The values run from -300 to 1221 without repeating, so a lost or swapped element cannot go
    // unnoticed.
    for (int i = 0; i < 40; ++i)
        written.push_back(i * i - 300);
    MDSTextOutStream out(false);
    {
        CMDSStream stream(&out);
        ASSERT_EQ(WriteIntArrayField(0, &stream, "ids", written), 0);
    }
    const std::string text = TextOf(out);
    {
        TextLoader in(text.c_str());
        CMDSStream stream(&in);
        // Ten elements more than are stored: the last ten must still be 1 afterwards.
        std::vector<int> values(50, 1);
        EXPECT_EQ(ReadIntArrayField(0, &stream, "ids", values, false), 0);
        std::vector<int> expected = written;
        expected.resize(50, 1);
        EXPECT_EQ(values, expected);
    }
    // The 31st element is damaged: nothing of the first thirty reaches the vector.
    std::string damaged = text;
    size_t at = 0;
    // Searching from at + 1 steps past the previous match, so after 31 rounds the position is that
    // of the 31st element's type word. The replacement has the same length and leaves the rest of
    // the text in place.
    for (int i = 0; i < 31; ++i)
        at = damaged.find("INT", at + 1);
    damaged.replace(at, 3, "STR");
    TextLoader in(damaged.c_str());
    CMDSStream stream(&in);
    std::vector<int> values = {7, 7};
    // Even with clear on, the old contents may go only once the whole array has been read.
    EXPECT_EQ(ReadIntArrayField(0, &stream, "ids", values, true), -5);
    EXPECT_EQ(values, (std::vector<int>{7, 7}));
}

TEST(MDSRecords, BadArraysFailWithoutChangingTheVector)
{
    struct Case { const char* name; std::string text; int expected; };
    // Arrays have their own codes: -4 for a missing ARRAY word and -5 for anything wrong with the
    // count or the elements. The count of 2000000000 has two elements behind it and must end like
    // any truncated array; at four bytes each it would otherwise mean about 8 GB. For the negative
    // count, -5 is the result code and matches the count only by coincidence.
    const Case cases[] = {
        {"other name", "idx ARRAY 1 INT 1 x", -2},
        {"no ARRAY", "ids LIST 1 INT 1 x", -4},
        {"bad element", "ids ARRAY 2 INT 1 STR 2 x", -5},
        {"truncated", "ids ARRAY 3 INT 1 INT", -5},
        {"absurd count", "ids ARRAY 2000000000 INT 1 INT 2", -5},
        {"negative count", "ids ARRAY -5 INT 1", -5},
    };
    for (const Case& c : cases) {
        TextLoader in(c.text.c_str());
        CMDSStream stream(&in);
        std::vector<int> values = {7, 7};
        EXPECT_EQ(ReadIntArrayField(0, &stream, "ids", values, true), c.expected) << c.name;
        EXPECT_EQ(values, (std::vector<int>{7, 7})) << c.name;
    }
}

TEST(MDSRecords, TruncatedBinaryRecordsFailAtEveryCut)
{
    MDSBinOutStream out;
    Outer written = Sample();
    {
        CMDSStream stream(&out);
        ASSERT_EQ(SerializeOuter(MDS_SAVE, &stream, written), 0);
    }
    const uint8_t* data = out.MemoryData();
    size_t size = out.MemoryDataLength();
    // Only the last word's terminator may go missing: the end of the input ends that word too.
    for (size_t cut = 0; cut + 1 < size; ++cut) {
        // Each loader views a prefix of the same buffer, which belongs to out, so out has to stay
        // alive and unwritten during the loop.
        BinLoader in(data, cut);
        CMDSStream stream(&in);
        Outer read;
        // Only failure is required, because the code depends on which read meets the end of the
        // input.
        EXPECT_NE(SerializeOuter(MDS_LOAD, &stream, read), 0) << cut;
    }
}
