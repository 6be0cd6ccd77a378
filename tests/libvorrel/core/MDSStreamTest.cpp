/*
 * Checks the two writers, one for text and one for bytes, by comparing what they leave in memory
 * with exact expected output. The later tests then write one sample through the shared
 * MDSOutStream interface and read it back with the loader of the same form, so writer and loader
 * have to agree on token order, quoting and number format. The keyword table is shared by both
 * directions, since an id written by name must come back as the same id. The last test covers
 * CMDSStream, a thin wrapper around either a writer or a reader.
 */
#include "libvorrel/core/MDSStream.h"

#include "libvorrel/core/Loader.h"
#include "olk/Alloc.h"
#include "olk/CAString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

enum { kwItem = 1, kwName, kwEnd };

KeywordTable& Table()
{
    static KeywordTable table{{kwItem, "ITEM"}, {kwName, "NAME"}, {kwEnd, "END_OF_ITEM"}};
    return table;
}

std::string TextOf(MDSTextOutStream& stream)
{
    return std::string(stream.MemoryText(), stream.MemoryTextLength());
}

std::vector<uint8_t> BytesOf(MDSBinOutStream& stream)
{
    return std::vector<uint8_t>(stream.MemoryData(), stream.MemoryData() + stream.MemoryDataLength());
}

}   // namespace

TEST(MDSTextOutStream, IndentsWithTabsOfEightColumnsAndBlanks)
{
    struct Case { int indent; const char* lead; };
    // A tab stands for eight columns but is used only while more than eight remain. So 16 gives
    // one tab and eight blanks, while 17 gives two tabs (17, then 9 left) and one blank.
    const Case cases[] = {
        {0, ""}, {2, "  "}, {8, "        "}, {10, "\t  "}, {16, "\t        "}, {17, "\t\t "},
    };
    for (const Case& c : cases) {
        MDSTextOutStream stream(false);
        stream.SetKeywordTable(Table());
        stream.AddIndent(c.indent);
        stream.WriteKeyword(kwItem);
        stream.WriteInt(5);
        stream.NewLine();
        EXPECT_EQ(TextOf(stream), std::string(c.lead) + "ITEM 5\r\n") << c.indent;
    }
}

TEST(MDSTextOutStream, QuotesStringsAndPlainWords)
{
    struct Case { const char* text; bool word; const char* written; };
    // WriteString quotes whatever it gets and puts a backslash before quotes and backslashes; line
    // breaks pass through unchanged. WriteWord adds quotes only where the bare text would not read
    // back as one word: a blank, a tab, a quote, or a semicolon in first place. A semicolon
    // further in, as in a;b, needs none.
    const Case cases[] = {
        {"a\"b", false, "\"a\\\"b\""},
        {"", false, "\"\""},
        {"C:\\x", false, "\"C:\\\\x\""},
        {"line\r\nbreak", false, "\"line\r\nbreak\""},
        {"ab", true, "ab"},
        {"a;b", true, "a;b"},
        {"a b", true, "\"a b\""},
        {";x", true, "\";x\""},
        {"tab\there", true, "\"tab\there\""},
        {"q\"", true, "\"q\\\"\""},
    };
    for (const Case& c : cases) {
        MDSTextOutStream stream(false);
        if (c.word)
            stream.WriteWord(c.text);
        else
            stream.WriteString(c.text);
        EXPECT_EQ(TextOf(stream), c.written) << c.text;
    }
}

TEST(MDSTextOutStream, SeparatesTokensByOneBlank)
{
    MDSTextOutStream stream(false);
    stream.SetKeywordTable(Table());
    stream.WriteKeyword(kwItem);
    stream.WriteWord("");                 // only the separator
    stream.WriteInt(5);
    stream.NewLine();
    stream.WriteKeyword(99);              // not in the table: nothing at the start of a line
    stream.WriteInt(5);
    stream.NewLine();
    stream.WriteKeyword(kwItem);
    // In mid-line an unknown id leaves out its separator as well, so the 5 follows ITEM after a
    // single blank.
    stream.WriteKeyword(99);
    stream.WriteInt(5);
    stream.WriteBool(true);
    stream.WriteBool(false);
    // Only the low 16 bits are written: 70000 - 65536 = 4464.
    stream.WriteShort(70000);
    stream.NewLine();
    EXPECT_EQ(TextOf(stream), "ITEM  5\r\n5\r\nITEM 5 TRUE FALSE 4464\r\n");
}

TEST(MDSTextOutStream, WritesFloatsWithSevenDigitsInTheCLocale)
{
    MDSTextOutStream stream(false);
    // Seven significant digits, trailing zeros dropped, exponent form for large values. 123456789
    // is rounded to 1.234568e+08, so text does not keep every float exactly.
    const float values[] = {0.5f, 1.0f / 3.0f, 1e20f, -2.0f, 123456789.0f, 0.0f};
    stream.WriteFloats(values, 6);
    EXPECT_EQ(TextOf(stream), "0.5 0.3333333 1e+20 -2 1.234568e+08 0");
}

TEST(MDSTextOutStream, WritesMatricesRowByRow)
{
    float m[16] = {};
    // Elements 12 to 14 come out as the 4th, 8th and 12th numbers, because the text form steps
    // through memory by four: 0, 4, 8, 12, then 1, 5, 9, 13. The binary form keeps memory order,
    // so the two forms differ by a transposition.
    m[12] = 7.0f;
    m[13] = 8.0f;
    m[14] = 9.0f;
    MDSTextOutStream text(false);
    text.WriteMatrix(m);
    EXPECT_EQ(TextOf(text), "0 0 0 7 0 0 0 8 0 0 0 9 0 0 0 0");

    MDSBinOutStream binary;
    binary.WriteMatrix(m);
    std::vector<uint8_t> bytes = BytesOf(binary);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(std::memcmp(bytes.data(), m, 64), 0);   // memory order, little-endian floats
}

TEST(MDSTextOutStream, WritesHeaderOnceDateAndComments)
{
    MDSTextOutStream stream(false);
    stream.WriteHeader("CFG_FILE");
    stream.WriteHeader("again");
    stream.WriteDate(5, 3, 2026, 9, 7, 3);
    stream.NewLine();
    // The indent is raised after NewLine and still applies to the comment, so it is taken when a
    // line's first token is written, not when the line before ends.
    stream.IncIndent();
    stream.WriteComment("note");
    stream.DecIndent();
    const uint8_t bytes[] = {0x0a, 0xff};
    stream.WriteHexBytes(bytes, 2);
    // The header and the comment end their own lines. Date parts are not padded with zeros, while
    // hex bytes have two lower-case digits each and no blanks between them.
    EXPECT_EQ(TextOf(stream), "#!TXT#CFG_FILE#\r\n\"5-3-2026 9:7:3\"\r\n  ;note\r\n0aff");
}

TEST(MDSTextOutStream, MemoryBufferGrowsAndCanBeKept)
{
    std::string chunk(70000, 'x');
    char* kept = nullptr;
    size_t length = 0;
    {
        // With true the buffer outlives the stream and passes to the caller, who must fetch the
        // pointer before the stream ends and give it back with olk::Release.
        MDSTextOutStream stream(true);
        stream.WriteWord(chunk.c_str());
        stream.WriteWord(chunk.c_str());
        kept = stream.MemoryText();
        length = stream.MemoryTextLength();
    }
    ASSERT_NE(kept, nullptr);
    // 70000 + 1 separator + 70000. The closing zero byte is there but is not counted.
    EXPECT_EQ(length, 140001u);
    EXPECT_EQ(kept[length], 0);
    EXPECT_EQ(kept[70000], ' ');
    olk::Release(kept);
}

TEST(MDSBinOutStream, WritesRawValues)
{
    MDSBinOutStream stream;
    stream.SetKeywordTable(Table());
    stream.WriteHeader("x");
    stream.WriteHeader("y");
    stream.WriteKeyword(kwItem);
    stream.WriteKeyword(99);
    stream.WriteInt(0x01020304);
    stream.WriteShort(-2);
    stream.WriteFloat(1.5f);
    stream.WriteBool(true);
    stream.WriteBool(false);
    stream.WriteString("s");
    stream.WriteWord("");
    stream.NewLine();
    stream.WriteComment("dropped");
    // Texts, keywords and the header end in a zero byte, so an empty word is a single zero.
    // Numbers are little-endian without a terminator (1.5f is 0x3FC00000), and bools are one
    // character. The second header, the unknown id, the new line and the comment add no bytes.
    const std::vector<uint8_t> expected = {
        '#', '!', 'B', 'I', 'N', '#', 'x', '#', 0,
        'I', 'T', 'E', 'M', 0,
        4, 3, 2, 1,
        0xFE, 0xFF,
        0x00, 0x00, 0xC0, 0x3F,
        '1', '0',
        's', 0,
        0};
    EXPECT_EQ(BytesOf(stream), expected);
}

TEST(MDSBinOutStream, WritesKeywordIdsInIdsMode)
{
    MDSBinOutStream stream;
    stream.SetKeywordTableIds(Table());
    stream.WriteKeyword(kwEnd);
    stream.WriteKeywordW(kwName);
    stream.WriteKeyword(99);
    // In this mode a keyword is two bytes, low byte first, and an unknown id still writes nothing.
    const std::vector<uint8_t> expected = {kwEnd, 0, kwName, 0};
    EXPECT_EQ(BytesOf(stream), expected);
}

TEST(MDSBinOutStream, CutsLongHeaderText)
{
    MDSBinOutStream stream;
    std::string text(5000, 'h');
    stream.WriteHeader(text.c_str());
    // Six bytes of "#!BIN#", at most 1016 of text, then the closing # and the zero: 1024 in all.
    EXPECT_EQ(stream.MemoryDataLength(), 6u + 1016u + 2u);
}

// Everything written in one form reads back through the loader of that form.
namespace {

void WriteSample(MDSOutStream& out)
{
    out.SetKeywordTable(Table());
    out.WriteHeader("SAMPLE");
    out.WriteKeyword(kwItem);
    out.IncIndent();
    out.NewLine();
    out.WriteKeywordIntString(kwName, -42, "a \"quoted\" \\ name");
    out.WriteKeywordFloat(kwName, 0.1f);
    out.WriteKeywordBool(kwName, true);
    // Values whose seven-digit decimal form rounds back to the same float, so that ReadSample can
    // compare exactly in the text form too.
    const float xyz[3] = {1.25f, -3.5e-7f, 1e30f};
    out.WriteKeywordVector(kwName, xyz);
    out.WriteKeyword3Ints(kwName, 1, 2, 3);
    const int16_t shorts[2] = {-5, 300};
    out.WriteShorts(shorts, 2);
    out.WriteWord("plain");
    out.WriteWord(";tricky word");
    out.NewLine();
    out.DecIndent();
    out.WriteKeywordLine(kwEnd);
}

void ReadSample(Loader& in)
{
    // The caller must have read the header word already, since it differs between the forms. From
    // here on the calls have to follow WriteSample's order, because each read takes the next token
    // or bytes.
    in.SetKeywordTable(Table());
    EXPECT_EQ(in.ReadKeyword(), kwItem);
    EXPECT_EQ(in.ReadKeyword(), kwName);
    EXPECT_EQ(in.ReadInt(), -42);
    EXPECT_STREQ(in.ReadToken(), "a \"quoted\" \\ name");
    EXPECT_EQ(in.ReadKeyword(), kwName);
    EXPECT_EQ(in.ReadFloat(), 0.1f);
    EXPECT_EQ(in.ReadKeyword(), kwName);
    EXPECT_TRUE(in.ReadBool());
    EXPECT_EQ(in.ReadKeyword(), kwName);
    float xyz[3];
    in.ReadFloats(xyz, 3);
    EXPECT_EQ(xyz[0], 1.25f);
    EXPECT_EQ(xyz[1], -3.5e-7f);
    EXPECT_EQ(xyz[2], 1e30f);
    EXPECT_EQ(in.ReadKeyword(), kwName);
    int ints[3];
    in.ReadInts(ints, 3);
    EXPECT_EQ(ints[2], 3);
    int16_t shorts[2];
    in.ReadShorts(shorts, 2);
    EXPECT_EQ(shorts[0], -5);
    EXPECT_EQ(shorts[1], 300);
    EXPECT_STREQ(in.ReadToken(), "plain");
    EXPECT_STREQ(in.ReadToken(), ";tricky word");
    EXPECT_EQ(in.ReadKeyword(), kwEnd);
    // At the end of the input ReadKeyword gives -1, which is no id of the table.
    EXPECT_EQ(in.ReadKeyword(), -1);
    EXPECT_TRUE(in.Eof());
}

}   // namespace

TEST(MDSOutStream, TextFormReadsBackThroughTheTextLoader)
{
    MDSTextOutStream out(false);
    WriteSample(out);
    std::string text = TextOf(out);
    TextLoader in(text.data(), text.size());
    EXPECT_STREQ(in.ReadWord(), "#!TXT#SAMPLE#");
    ReadSample(in);
}

TEST(MDSOutStream, BinaryFormReadsBackThroughTheBinaryLoader)
{
    MDSBinOutStream out;
    WriteSample(out);
    std::vector<uint8_t> bytes = BytesOf(out);
    BinLoader in(bytes.data(), bytes.size());
    EXPECT_STREQ(in.ReadWord(), "#!BIN#SAMPLE#");
    ReadSample(in);
}

TEST(CMDSStream, WrapsAReaderOrAWriterWithoutOwningIt)
{
    MDSTextOutStream out(false);
    {
        CMDSStream stream(&out);
        EXPECT_TRUE(stream.IsWriting());
        EXPECT_EQ(stream.Writer(), &out);
        EXPECT_EQ(stream.Reader(), nullptr);
        stream.Writer()->WriteInt(12);
    }
    // No length is passed, so the loader relies on the zero behind the text. Reading out here also
    // shows that the wrapper above left the writer alive.
    TextLoader in(out.MemoryText());
    CMDSStream stream(&in);
    EXPECT_FALSE(stream.IsWriting());
    int value = 0;
    stream.ReadIntValue(value);
    EXPECT_EQ(value, 12);
}
