/*
 * Runs the text and binary loaders over small in-memory inputs and checks what the reads return,
 * how far they move on and what they give at the end of the input. A loader holds its last token
 * in a buffer, and PushBack makes the next read take that token again, so many tests mix a read, a
 * push-back and a second read of another kind. Keyword reads look the token up in the table
 * installed last. The helpers build inputs, collect tokens, or step two loaders over the same
 * bytes to compare two ways of reading.
 */
#include "libvorrel/core/Loader.h"

#include "libvorrel/core/TextNumbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Every token up to the end of the input; "<end>" marks a -1 read that did not end the input.
std::vector<std::string> AllTokens(Loader& loader)
{
    std::vector<std::string> tokens;
    // A null token does not by itself mean the end, so Eof decides when to stop; the guard keeps a
    // loader that fails to move on from hanging the test.
    for (int guard = 0; guard < 1000 && !loader.Eof(); ++guard) {
        const char* token = loader.ReadToken();
        if (token)
            tokens.push_back(token);
        else if (!loader.Eof())
            tokens.push_back("<end>");
    }
    return tokens;
}

std::vector<std::string> TokensOf(const std::string& bytes)
{
    // The length is passed along because inputs may hold zero bytes, which a plain C string would
    // end at.
    TextLoader loader(bytes.data(), bytes.size());
    return AllTokens(loader);
}

// Widens each character to a two-byte little-endian unit, so 'A' becomes 41 00; the optional mark
// is FF FE in front.
std::vector<uint8_t> Utf16(const std::string& ascii, bool mark)
{
    std::vector<uint8_t> bytes;
    if (mark) {
        bytes.push_back(0xFF);
        bytes.push_back(0xFE);
    }
    for (char c : ascii) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
    return bytes;
}

struct TokenCase
{
    const char* name;
    std::string input;
    std::vector<std::string> tokens;
};

}   // namespace

TEST(TextLoader, SplitsTokensByTheFileRules)
{
    // A semicolon starts a comment only where a token would start, and only CR, a zero byte or the
    // end of the input closes it. A zero right after a token is used up as its end, so "a\0b"
    // gives two tokens; a zero met where a token should start gives a null read, shown as "<end>".
    // A doubled backslash shrinks to one, but a backslash before an ordinary character makes the
    // whole token raw, and pairs already shrunk become two again.
    const TokenCase cases[] = {
        {"quotes group blanks", "a \"b c\" d", {"a", "b c", "d"}},
        {"quotes inside a token", "ab\"c d\"e f", {"abc de", "f"}},
        {"semicolon inside a token", "x;y", {"x;y"}},
        {"comment ends at CR", ";comment\r\nz", {"z"}},
        {"comment ended by LF alone swallows", ";comment\nz", {}},
        {"comment on the last line", "a ;rest", {"a"}},
        {"escaped quote", "\"a\\\"b\"", {"a\"b"}},
        {"windows path kept", "C:\\dir", {"C:\\dir"}},
        {"raw mode doubles earlier pair", "a\\\\b\\c", {"a\\\\b\\c"}},
        {"double backslash alone", "a\\\\b", {"a\\b"}},
        {"raw mode keeps escaped quote", "C:\\d\\\"x", {"C:\\d\\\"x"}},
        {"empty quoted token", "\"\" x", {"", "x"}},
        {"all whitespace kinds", " \t\r\n\v\fa\t\tb\r\n", {"a", "b"}},
        {"zero ends a token", std::string("a\0b", 3), {"a", "b"}},
        {"zero between blanks is one end", std::string("a \0 b", 5), {"a", "<end>", "b"}},
        {"zero ends a comment", std::string(";c\0z", 4), {"z"}},
        {"backslash at the end", "ab\\", {"ab\\"}},
        {"unterminated quote runs to the end", "\"a b", {"a b"}},
        {"quoted token goes on after its quote", "\"ab\"cd e", {"abcd", "e"}},
        {"semicolon after a quoted part", "\"a\";b", {"a;b"}},
        {"line break inside quotes", "\"a\r\nb\" c", {"a\r\nb", "c"}},
        {"quoted token at the end", "x \"ab\"", {"x", "ab"}},
        {"zero after a quoted token", std::string("\"ab\"\0c", 6), {"ab", "c"}},
        {"comment lines one after another", ";one\r\n  ;two\r\n\t;\rk", {"k"}},
        {"comment after a quoted token", "\"a b\" ;c\r\nd", {"a b", "d"}},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(TokensOf(c.input), c.tokens) << c.name;
}

TEST(TextLoader, ControlBytesAreTokenBytes)
{
    // Only the six listed characters are whitespace: other control bytes belong to tokens.
    std::string text = "a\x01" "b \x08\x0e\x1f \"q\x02 \x7f\" \x0b x\x19" "y";
    EXPECT_EQ(TokensOf(text),
              (std::vector<std::string>{"a\x01" "b", "\x08\x0e\x1f", "q\x02 \x7f", "x\x19" "y"}));
}

TEST(TextLoader, RunsOfEveryLengthEndTheInputOrATokenKind)
{
    // Each length from 1 to 40 is tried in front of the different things that can stop a run: a
    // blank, a quote, a backslash, CR and the end of the input.
    for (size_t n = 1; n <= 40; ++n) {
        SCOPED_TRACE(n);
        const std::string x(n, 'x');
        EXPECT_EQ(TokensOf("k " + x), (std::vector<std::string>{"k", x}));
        // A quote in mid-token joins on, so x"q" reads as xq, and the escaped backslash after the
        // fourth run leaves one behind.
        EXPECT_EQ(TokensOf(x + "\r\n" + x + "\t;c\r" + x + "\"q\" " + x + "\\\\ " + x + " "),
                  (std::vector<std::string>{x, x, x + "q", x + "\\", x}));
        EXPECT_EQ(TokensOf("\"" + x), (std::vector<std::string>{x}));
        EXPECT_EQ(TokensOf("a\\\\" + x), (std::vector<std::string>{"a\\" + x}));
        EXPECT_EQ(TokensOf("a ;" + x), (std::vector<std::string>{"a"}));
        EXPECT_EQ(TokensOf("\"" + x + "\" \"" + x + " " + x + "\"\r\n;" + x + "\r\n\"" + x + "\""),
                  (std::vector<std::string>{x, x + " " + x, x}));
        EXPECT_EQ(TokensOf(std::string(n, ' ') + "z" + std::string(n, '\t')),
                  (std::vector<std::string>{"z"}));
    }
}

TEST(TextLoader, QuotedEscapesAtEveryLength)
{
    // Escaped quotes and backslashes between quotes, at every length around the copy sizes; an
    // escape of another byte later in the token switches the whole token to raw mode.
    for (size_t n = 0; n <= 40; ++n) {
        SCOPED_TRACE(n);
        const std::string x(n, 'x');
        EXPECT_EQ(TokensOf("\"" + x + "\\\"y\\\\z\" end"),
                  (std::vector<std::string>{x + "\"y\\z", "end"}));
        EXPECT_EQ(TokensOf("\"\\\\" + x + "\\\"\""), (std::vector<std::string>{"\\" + x + "\""}));
        // The late \q turns the token raw: the pair before b is two backslashes again, while the
        // quote escaped earlier stays without its backslash. Where raw mode starts before the
        // escaped quote, as in C:\d\"x above, that backslash is kept.
        EXPECT_EQ(TokensOf("\"" + x + "\\\"a\\\\b\\qc\"\r\nnext"),
                  (std::vector<std::string>{x + "\"a\\\\b\\qc", "next"}));
        EXPECT_EQ(TokensOf("\"" + x + "\\\"q\"tail "), (std::vector<std::string>{x + "\"qtail"}));
        // A backslash as the very last byte has nothing to escape and stays in the token.
        EXPECT_EQ(TokensOf("\"" + x + "\\"), (std::vector<std::string>{x + "\\"}));
    }
}

TEST(TextLoader, CutsOverlongTokensAndGoesOn)
{
    std::string longWord(70000, 'x');
    std::string quoted = "\"" + std::string(70000, 'y') + "\"";
    // Raw mode doubling right at the limit must not write past the buffer either.
    std::string raw = std::string(65530, 'z') + "\\\\\\\\\\\\\\q";
    TextLoader loader((longWord + " " + quoted + " " + raw + " next").c_str());
    const char* token = loader.ReadToken();
    ASSERT_NE(token, nullptr);
    // One place is kept for the closing zero. The rest of an overlong token is consumed as well,
    // so the next read gives the following token and not the leftover letters.
    EXPECT_EQ(std::strlen(token), size_t(Loader::TOKEN_SIZE - 1));
    token = loader.ReadToken();
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::string(token), std::string(Loader::TOKEN_SIZE - 1, 'y'));
    token = loader.ReadToken();
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::strlen(token), size_t(Loader::TOKEN_SIZE - 1));
    EXPECT_STREQ(loader.ReadToken(), "next");
}

TEST(TextLoader, CopiesIntoCallerBuffersWithinTheirSize)
{
    TextLoader loader("abcdefgh KEY");
    // Filled with '#' and no zero, so the string compare below holds only if the read writes the
    // terminator itself: three characters and a zero fit in four bytes.
    char small[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(loader.ReadToken(small, sizeof small), small);
    EXPECT_STREQ(small, "abc");
    KeywordTable table{{7, "KEY"}};
    loader.SetKeywordTable(table);
    char word[16];
    // The cut-off "defgh" is gone, so this read starts at KEY. It returns the id and copies the
    // word as well.
    EXPECT_EQ(loader.ReadKeyword(word, sizeof word), 7);
    EXPECT_STREQ(word, "KEY");
}

TEST(TextLoader, ReadsTypedValues)
{
    TextLoader loader("12abc -7 abc 99999999999 -99999999999 70000 1.5e2 -0.25 x .5 +3");
    // Reading stops at the first character that cannot belong to the number, and the whole token
    // is consumed: "12abc" gives 12 and the next read starts at -7. A token without digits gives
    // 0.
    EXPECT_EQ(loader.ReadInt(), 12);
    EXPECT_EQ(loader.ReadInt(), -7);
    EXPECT_EQ(loader.ReadInt(), 0);
    // Ints stop at their limits when the text is out of range, but shorts wrap: 70000 keeps its
    // low 16 bits and becomes 4464.
    EXPECT_EQ(loader.ReadInt(), INT_MAX);
    EXPECT_EQ(loader.ReadInt(), INT_MIN);
    EXPECT_EQ(loader.ReadShort(), int16_t(70000 & 0xFFFF));
    EXPECT_FLOAT_EQ(loader.ReadFloat(), 150.0f);
    EXPECT_FLOAT_EQ(loader.ReadFloat(), -0.25f);
    EXPECT_FLOAT_EQ(loader.ReadFloat(), 0.0f);
    EXPECT_FLOAT_EQ(loader.ReadFloat(), 0.5f);
    EXPECT_FLOAT_EQ(loader.ReadFloat(), 3.0f);
    // The end of the input: 0 from every number read.
    EXPECT_EQ(loader.ReadInt(), 0);
    EXPECT_EQ(loader.ReadShort(), 0);
    EXPECT_FLOAT_EQ(loader.ReadFloat(), 0.0f);
    EXPECT_FALSE(loader.ReadBool());
}

TEST(TextLoader, NumbersReadAsTheGeneralConversionGivesThem)
{
    // Plain decimals take a short way: it must give the same bits as the general conversion.
    std::vector<std::string> texts = {
        "0", "-0", "+0", "007", "-007", "9", "999999999", "-999999999", "1000000000", "2147483647",
        "2147483648", "-2147483648", "-2147483649", "99999999999", "12abc", "-", "+", "--1", "+-1",
        "1-2", "0x10", "1.5", "-1.5", "0.0", "-0.0", "0.1", "0.2", "0.3", "-0.3", "1.", "-1.", ".5",
        "-.5", "1.5.5", "1..5", "0.25", "100.125", "123456789012345", "1234567890123456",
        "12345678.9012345", "1234567.89012345", "0.000000000000001", "0.00000000000001",
        "999999999999999", "9999999999999999", "9007199254740993", "16777217", "16777216.5",
        "0.30000000000000004", "2.5000000000000001", "3.4028235e38", "3.4028236e38", "1e-50",
        "1e39", "-1e39", "1E2", "0.1000000000000000055511151231257827", "0.5000000596046448",
        "0.50000006", "1.0000000596046447753906", "33554431.5", "inf", "nan", "1.5f", "٣"};
    // Random decimals of every length and point position, from a fixed seed.
    uint32_t seed = 20261213;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 4000; ++i) {
        int digits = 1 + int(next() % 18);
        std::string text = next() % 3 == 0 ? "-" : "";
        // The point may fall anywhere from 0 to digits, but it is written only between two digits.
        // With 3 digits, point 1 gives the form d.dd, while 0 and 3 give a whole number.
        int point = int(next() % unsigned(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0)
                text += '.';
            text += char('0' + next() % 10);
        }
        texts.push_back(text);
    }
    std::string all;
    for (const std::string& text : texts)
        all += text + " ";
    // Three loaders walk the same text, one for each number type. Every read must consume exactly
    // one token, or all later values of that loader would be compared with the wrong text.
    TextLoader ints(all.c_str());
    TextLoader shorts(all.c_str());
    TextLoader floats(all.c_str());
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        int expectedInt = textnum::TextToInt(text.c_str());
        EXPECT_EQ(ints.ReadInt(), expectedInt);
        EXPECT_EQ(shorts.ReadShort(), int16_t(uint16_t(expectedInt)));
        float expected = float(textnum::TextToDouble(text.c_str()));
        float actual = floats.ReadFloat();
        uint32_t expectedBits;
        uint32_t actualBits;
        // The bits are compared because float equality would accept 0.0 for -0.0 and would reject
        // a NaN that matches.
        std::memcpy(&expectedBits, &expected, 4);
        std::memcpy(&actualBits, &actual, 4);
        EXPECT_EQ(actualBits, expectedBits);
    }
}

TEST(TextLoader, NumberReadsLeaveTheTokenAsATokenReadWould)
{
    // After a number read the token buffer holds the token (push-back gives it again) and the
    // next read starts where it would after a token read: numbers beside comments, quotes,
    // escapes, other bytes and the end of the input.
    const std::string inputs[] = {
        "12 -7\t+3\r\n  ;c 5\r\n8 \"9\" 10\"11\" 12;x 13\\\\4 -0 0012345678 123456789",
        "1234567890 -1234567890 99999999999 7", "5", "-", " 42", "6\r", "7\x01 8",
        std::string("x 9\0 10", 7)};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        // Two loaders step through the same bytes: one reads plain tokens and says what is
        // expected, the other reads the same tokens as numbers.
        TextLoader numbers(input.data(), input.size());
        TextLoader tokens(input.data(), input.size());
        for (int guard = 0; guard < 40; ++guard) {
            const char* token = tokens.ReadToken();
            int value = numbers.ReadInt();
            if (!token) {
                EXPECT_EQ(value, 0);
                break;
            }
            EXPECT_EQ(value, textnum::TextToInt(token)) << token;
            EXPECT_STREQ(numbers.TokenBuffer(), token);
            // Pushed back twice, once for another number read and once for a token read: the token
            // must survive in the buffer whichever kind of read takes it up again.
            numbers.PushBack();
            EXPECT_EQ(numbers.ReadInt(), value);
            numbers.PushBack();
            EXPECT_STREQ(numbers.ReadToken(), token);
        }
        // Reading on at the end keeps giving null.
        EXPECT_EQ(numbers.ReadToken(), nullptr);
    }
}

TEST(TextLoader, ReadsBooleansByTheirFirstCharacter)
{
    // T, t and 1 mean true whatever follows, so "T1" is true; other words, "yes" among them, are
    // false, and so is the end of the input.
    TextLoader loader("TRUE true 1 FALSE yes 0 T1 f");
    const bool expected[] = {true, true, true, false, false, false, true, false};
    for (bool value : expected)
        EXPECT_EQ(loader.ReadBool(), value);
    EXPECT_FALSE(loader.ReadBool());
}

TEST(TextLoader, LooksUpKeywordsAndPushesBack)
{
    KeywordTable table{{1, "KEY"}, {2, "END_OF_KEY"}};
    TextLoader loader("KEY key \"\" other END_OF_KEY");
    loader.SetKeywordTable(table);
    EXPECT_EQ(loader.ReadKeyword(), 1);
    EXPECT_EQ(loader.ReadKeyword(), -1);            // case-sensitive
    EXPECT_EQ(loader.ReadKeyword(), -1);            // an empty quoted token
    EXPECT_EQ(loader.ReadKeyword(), -1);            // unknown: consumed ...
    loader.PushBack();
    loader.PushBack();                              // setting it twice changes nothing
    EXPECT_STREQ(loader.ReadToken(), "other");      // ... and brought back once
    EXPECT_EQ(loader.ReadKeyword(), 2);
    EXPECT_EQ(loader.ReadKeyword(), -1);            // the end
    // Only the exact match counts: "key" in lower case was looked up too but left KEY's count at
    // 1.
    EXPECT_EQ(table.UseCounts()[0], 1);
    EXPECT_EQ(table.UseCounts()[1], 1);
}

TEST(TextLoader, KeywordReadWithoutTableIsUnknown)
{
    TextLoader loader("KEY");
    // The word is consumed even though there is no table to find it in, which is why it can be
    // pushed back and read as a token.
    EXPECT_EQ(loader.ReadKeyword(), -1);
    loader.PushBack();
    EXPECT_STREQ(loader.ReadToken(), "KEY");
}

// A reader of a nested block installs its own table; the outer reader installs its table again.
namespace {

// The ids run 1 and 2 for the outer block and 10 to 12 for the inner one, so a keyword of one
// block cannot be taken for one of the other.
enum { kwOuter = 1, kwEndOfOuter, kwInner = 10, kwEndOfInner, kwValue };

// Reads INNER, any number of VALUE and int pairs, then END_OF_INNER. It leaves its own table
// installed on return, so the caller has to install its table again before its next keyword read.
int ReadInner(Loader& loader, int& value)
{
    // Static because the loader can still look words up in this table after the function has
    // returned, as the run without a reinstall does.
    static KeywordTable table{{kwInner, "INNER"}, {kwEndOfInner, "END_OF_INNER"}, {kwValue, "VALUE"}};
    loader.SetKeywordTable(table);
    if (loader.ReadKeyword() != kwInner)
        return -1;
    for (;;) {
        // An unknown word and the end of the input both read as -1 and leave the loop through the
        // last branch, so a block without its end keyword cannot loop forever.
        int keyword = loader.ReadKeyword();
        if (keyword == kwValue)
            value = loader.ReadInt();
        else if (keyword == kwEndOfInner)
            return 0;
        else
            return -1;
    }
}

int ReadOuter(Loader& loader, bool reinstall, int& value)
{
    static KeywordTable table{{kwOuter, "OUTER"}, {kwEndOfOuter, "END_OF_OUTER"}};
    loader.SetKeywordTable(table);
    if (loader.ReadKeyword() != kwOuter)
        return -1;
    if (ReadInner(loader, value) != 0)
        return -1;
    if (reinstall)
        loader.SetKeywordTable(table);
    return loader.ReadKeyword() == kwEndOfOuter ? 0 : -1;
}

}   // namespace

TEST(TextLoader, NestedReadersReinstallTheirTables)
{
    const char* text = "OUTER\r\n  INNER\r\n    VALUE 42\r\n  END_OF_INNER\r\nEND_OF_OUTER\r\n";
    int value = 0;
    TextLoader good(text);
    EXPECT_EQ(ReadOuter(good, true, value), 0);
    EXPECT_EQ(value, 42);
    // Without the reinstall END_OF_OUTER is looked up in the inner table, which does not have it,
    // so the outer read fails although the text is the same.
    TextLoader forgetful(text);
    EXPECT_EQ(ReadOuter(forgetful, false, value), -1);
}

TEST(TextLoader, ReadsMatricesRowByRow)
{
    std::string text;
    for (int i = 1; i <= 16; ++i)
        text += std::to_string(i) + " ";
    TextLoader loader(text.c_str());
    float m[16];
    // The text lists the matrix row by row, but each row is spread over the array in steps of
    // four: the second number lands in m[4] and the fifth in m[1]. In general number k goes to m[4
    // * ((k - 1) % 4) + (k - 1) / 4].
    loader.ReadMatrix(m);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[1], 5.0f);
    EXPECT_EQ(m[2], 9.0f);
    EXPECT_EQ(m[3], 13.0f);
    EXPECT_EQ(m[4], 2.0f);
    EXPECT_EQ(m[15], 16.0f);
}

TEST(TextLoader, ReadsLatitudeAndLongitude)
{
    struct Case { const char* text; bool latitude; float expected; };
    // The number is followed by a direction word: west and south make it negative, east and north
    // leave it as it is. A missing or unknown word gives 0 instead of the bare number, and so does
    // a capital N.
    const Case cases[] = {
        {"12.5 w", false, -12.5f}, {"12.5 east", false, 12.5f}, {"12.5 x", false, 0.0f},
        {"40 n", true, 40.0f},     {"40 south", true, -40.0f},  {"40", true, 0.0f},
        {"40 N", true, 0.0f},
    };
    for (const Case& c : cases) {
        TextLoader loader(c.text);
        EXPECT_FLOAT_EQ(c.latitude ? loader.ReadLatitude() : loader.ReadLongitude(), c.expected)
            << c.text;
    }
    std::string longNumber(3000, '1');
    TextLoader loader((longNumber + " e").c_str());
    // Even when cut, the value is far beyond the float range, so only a lower bound is checked. A
    // result other than 0 also shows that the surplus digits were passed over and the "e" was
    // found.
    EXPECT_GT(loader.ReadLongitude(), 1e30f);   // cut to 1,023 digits, not written past
}

TEST(TextLoader, ReadsHexBytesAsRawCharacters)
{
    TextLoader loader("  \r\n0aFF10zz7 rest");
    uint8_t bytes[3] = {};
    // Leading blanks are skipped, then each byte takes two hex digits in either case with no
    // separator between them: 0a, FF, 10.
    EXPECT_EQ(loader.ReadBytes(bytes, 3), 3);
    EXPECT_EQ(bytes[0], 0x0a);
    EXPECT_EQ(bytes[1], 0xff);
    EXPECT_EQ(bytes[2], 0x10);
    loader.SkipBytes(1);                          // "zz" is no number but is consumed
    EXPECT_STREQ(loader.ReadToken(), "7");
    EXPECT_STREQ(loader.ReadToken(), "rest");
    // Filled with 9 so that the zeros checked below must have been written by the read. The return
    // value is still the count asked for, so it does not reveal that the input had run out.
    uint8_t past[2] = {9, 9};
    EXPECT_EQ(loader.ReadBytes(past, 2), 2);      // at the end: zeros
    EXPECT_EQ(past[0], 0);
    EXPECT_EQ(past[1], 0);
}

TEST(TextLoader, ReadsArraysOfNumbers)
{
    TextLoader loader("1 2 3 1.5 2.5 7 8 9 10 99");
    int ints[3];
    float floats[2];
    int16_t shorts[2];
    EXPECT_EQ(loader.ReadInts(ints, 3), 3);
    EXPECT_EQ(loader.ReadFloats(floats, 2), 2);
    EXPECT_EQ(loader.ReadShorts(shorts, 2), 2);
    // Passes over 9 and 10, so the next int is 99.
    loader.SkipInts(2);
    EXPECT_EQ(ints[2], 3);
    EXPECT_FLOAT_EQ(floats[1], 2.5f);
    EXPECT_EQ(shorts[1], 8);
    EXPECT_EQ(loader.ReadInt(), 99);
    // The end is reported as soon as the last token is consumed; no failed read is needed first.
    EXPECT_TRUE(loader.Eof());
    EXPECT_EQ(loader.Remaining(), 0);
}

TEST(TextLoader, ReadsUtf16WithTheUnicodeSwitch)
{
    std::vector<uint8_t> bytes = Utf16("KEY 1 \"a b\" ;note\r\nLAST", true);
    TextLoader loader(bytes.data(), bytes.size());
    loader.SetUnicode(true);
    // Steps over the two-byte mark so that the first word starts at the K of KEY.
    EXPECT_EQ(loader.SkipTwoBytes(), 2);
    KeywordTable table{{5, "KEY"}};
    loader.SetKeywordTable(table);
    EXPECT_EQ(loader.ReadKeywordW(), 5);
    EXPECT_STREQ(loader.ReadWord(), "1");
    // Gives the last word again without reading on: the next token is still "a b".
    EXPECT_STREQ(loader.LastWord(), "1");
    const char16_t* wide = loader.ReadTokenW();
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"a b");
    // The comment before LAST is skipped in wide text as well, up to its CR.
    EXPECT_STREQ(loader.ReadTokenNarrow(), "LAST");
    EXPECT_EQ(loader.ReadTokenW(), nullptr);
}

TEST(TextLoader, NarrowsWideUnitsToTheirLowByte)
{
    std::vector<uint8_t> bytes = {0x41, 0x01, 0x42, 0x00};   // U+0141 'B'
    TextLoader loader(bytes.data(), bytes.size());
    loader.SetUnicode(true);
    EXPECT_STREQ(loader.ReadWord(), "AB");
}

TEST(TextLoader, PushBackKeepsTheWidthOfTheLastToken)
{
    // There is no mark and no SetUnicode call here: ReadTokenW takes two-byte units whatever the
    // switch says.
    std::vector<uint8_t> bytes = Utf16("one two", false);
    TextLoader loader(bytes.data(), bytes.size());
    EXPECT_EQ(std::u16string(loader.ReadTokenW()), u"one");
    loader.PushBack();
    EXPECT_EQ(std::u16string(loader.ReadTokenW()), u"one");
    EXPECT_EQ(std::u16string(loader.ReadTokenW()), u"two");
}

// ---- binary --------------------------------------------------------------------------------

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(uint8_t(v));
    return bytes;
}

// With terminate false the word has no zero behind it, which lets a test end the data in the
// middle of a word.
void Append(std::vector<uint8_t>& bytes, const std::string& text, bool terminate = true)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    if (terminate)
        bytes.push_back(0);
}

// The token view reads what the token read reads: the same bytes, its length, a zero byte after
// it, and the empty view where the token read gives nullptr (the end, and empty binary words).
void ExpectViewsMatchTokens(Loader& tokens, Loader& views)
{
    for (int guard = 0; guard < 1000; ++guard) {
        // On rounds 3, 8, 13 and so on both loaders push back first, so a repeated token is
        // compared as well as fresh ones.
        const bool pushBack = guard % 5 == 3;
        if (pushBack) {
            tokens.PushBack();
            views.PushBack();
        }
        const char* token = tokens.ReadToken();
        std::string_view view = views.ReadTokenView();
        SCOPED_TRACE(guard);
        ASSERT_NE(view.data(), nullptr);
        // This looks one place past the view, which is valid only because the token in the buffer
        // is followed by a zero.
        EXPECT_EQ(view.data()[view.size()], 0);
        EXPECT_EQ(view, token ? std::string_view(token) : std::string_view());
        // The view points into the loader's own token buffer and is not a copy.
        EXPECT_EQ(view.data(), views.TokenBuffer());
        // A null token alone is not enough to stop: an empty binary word gives null with input
        // still left, and after a push-back the null may only repeat the round before.
        if (!token && !pushBack && tokens.Eof())
            break;
    }
    EXPECT_TRUE(views.Eof());
}

}   // namespace

TEST(TextLoader, TokenViewsReadWhatTokenReadsRead)
{
    // Longer than the token buffer, so both kinds of read have to cut it at the same place.
    const std::string cut(Loader::TOKEN_SIZE + 40, 'x');
    const std::string inputs[] = {
        "",
        "   ",
        "one two\tthree \"quoted text\" \"esc \\\" \\\\ q\" raw\\n \"\" ; note\r\nlast",
        std::string("zero\0byte after", 16),
        "-12 0.25 1e5 TRUE tail",
        "word ; comment that runs to the end",
        std::string(40, 'a') + " " + std::string(31, 'b') + " \"" + std::string(33, 'c') + "\"",
        cut + " after",
        "end\\",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 60));
        TextLoader tokens(input.data(), input.size());
        TextLoader views(input.data(), input.size());
        ExpectViewsMatchTokens(tokens, views);
    }
    // Typed reads between: the view after a number read and a push-back is that number's token.
    TextLoader loader("7 -2.5 next");
    EXPECT_EQ(loader.ReadInt(), 7);
    loader.PushBack();
    EXPECT_EQ(loader.ReadTokenView(), "7");
    EXPECT_FLOAT_EQ(loader.ReadFloat(), -2.5f);
    loader.PushBack();
    EXPECT_EQ(loader.ReadTokenView(), "-2.5");
    EXPECT_EQ(loader.ReadTokenView(), "next");
    EXPECT_EQ(loader.ReadTokenView(), "");
    // What is pushed back here is the failed read at the end, so the view is empty again and
    // "next" does not return.
    loader.PushBack();
    EXPECT_EQ(loader.ReadTokenView(), "");
}

TEST(BinLoader, TokenViewsReadWhatTokenReadsRead)
{
    std::vector<uint8_t> bytes;
    Append(bytes, "KEY");
    // An empty word in the middle gives a null token while data remains, so the comparison has to
    // go on past it.
    Append(bytes, "");
    Append(bytes, "a b");
    Append(bytes, std::string(70, 'w'));
    Append(bytes, "tail", false);
    BinLoader tokens(bytes.data(), bytes.size());
    BinLoader views(bytes.data(), bytes.size());
    ExpectViewsMatchTokens(tokens, views);
}

TEST(BinLoader, ReadsWordsAndTokens)
{
    std::vector<uint8_t> bytes;
    Append(bytes, "KEY");
    Append(bytes, "");
    Append(bytes, "a b");
    // The last word has no closing zero; the end of the data ends it.
    Append(bytes, "tail", false);
    BinLoader loader(bytes.data(), bytes.size());
    EXPECT_STREQ(loader.ReadWord(), "KEY");
    EXPECT_STREQ(loader.ReadWord(), "");         // an empty word is valid ...
    loader.PushBack();
    EXPECT_EQ(loader.ReadToken(), nullptr);       // ... an empty token is none
    EXPECT_STREQ(loader.ReadToken(), "a b");
    EXPECT_STREQ(loader.ReadToken(), "tail");
    EXPECT_EQ(loader.ReadToken(), nullptr);
    EXPECT_EQ(loader.ReadWord(), nullptr);
    EXPECT_EQ(loader.ReadTokenNarrow(), nullptr);
    EXPECT_FLOAT_EQ(loader.ReadLatitude(), 0.0f);
}

TEST(BinLoader, ReadsLittleEndianNumbers)
{
    // The lowest byte comes first: FE FF is 0xFFFE, or -2 as a short, and 00 00 C0 3F is
    // 0x3FC00000, the float 1.5.
    std::vector<uint8_t> bytes = Bytes({0x78, 0x56, 0x34, 0x12,   // int
                                        0xFE, 0xFF,               // short -2
                                        0x00, 0x00, 0xC0, 0x3F,   // float 1.5
                                        '1', '0', 'x',            // bools
                                        0x01, 0x02, 0x03});       // 3 bytes: too few for an int
    BinLoader loader(bytes.data(), bytes.size());
    EXPECT_EQ(loader.ReadInt(), 0x12345678);
    EXPECT_EQ(loader.ReadShort(), -2);
    EXPECT_EQ(loader.ReadFloat(), 1.5f);
    EXPECT_TRUE(loader.ReadBool());
    EXPECT_FALSE(loader.ReadBool());
    // A binary bool is a single byte, and 'x' counts as true here, unlike a word such as "yes" in
    // text.
    EXPECT_TRUE(loader.ReadBool());
    EXPECT_EQ(loader.Remaining(), 3);
    // Three bytes cannot fill an int: the read gives 0 and uses them up, so the bool after it
    // meets the end and is false.
    EXPECT_EQ(loader.ReadInt(), 0);
    EXPECT_FALSE(loader.ReadBool());
    EXPECT_TRUE(loader.Eof());
}

TEST(BinLoader, ReadsKeywordsByNameOrId)
{
    // The second entry has id -1, the same value that a failed lookup returns, so only its use
    // count can tell a hit from a miss.
    KeywordTable table{{3, "ITEM"}, {-1, "MINUS"}};
    std::vector<uint8_t> named;
    Append(named, "ITEM");
    Append(named, "OTHER");
    BinLoader byName(named.data(), named.size());
    byName.SetKeywordTable(table);
    EXPECT_EQ(byName.ReadKeyword(), 3);
    EXPECT_EQ(byName.ReadKeyword(), -1);
    EXPECT_EQ(byName.ReadKeywordW(), -1);        // not in ids mode: nothing is read
    EXPECT_EQ(byName.ReadKeyword(), -1);

    // In ids mode each keyword is a two-byte little-endian id: 3, 0xFFFF, 9 and then a lone byte
    // that is too short for one.
    std::vector<uint8_t> ids = Bytes({3, 0, 0xFF, 0xFF, 9, 0, 3});
    BinLoader byId(ids.data(), ids.size());
    byId.SetKeywordTableIds(table);
    EXPECT_EQ(byId.ReadKeyword(), 3);
    // The pushed-back id is looked up again by the next read and counted again.
    byId.PushBack();
    EXPECT_EQ(byId.ReadKeywordW(), 3);
    EXPECT_EQ(byId.ReadKeyword(), -1);           // id 0xFFFF sign-extends to the table's -1
    EXPECT_EQ(table.UseCounts()[1], 1);
    EXPECT_EQ(byId.ReadKeyword(), -1);           // 9 is unknown
    EXPECT_EQ(byId.ReadKeyword(), -1);           // one byte left: the end
    EXPECT_EQ(table.UseCounts()[0], 3);   // once by name, twice by id
}

TEST(BinLoader, ReadsRawBlocksAndReportsShortMatrices)
{
    std::vector<uint8_t> bytes;
    // One matrix is 16 floats of 4 bytes, or 64 bytes, so the second read finds only 10. It
    // returns -1 and uses up what was left.
    for (int i = 0; i < 64 + 10; ++i)
        bytes.push_back(uint8_t(i));
    BinLoader loader(bytes.data(), bytes.size());
    float matrices[32];
    EXPECT_EQ(loader.ReadMatrices(matrices, 1), 0);
    EXPECT_EQ(loader.ReadMatrices(matrices, 1), -1);   // only 10 bytes were left
    EXPECT_TRUE(loader.Eof());

    // Holds "hi", its closing zero unit and one more zero unit, which is an empty wide word.
    std::vector<uint8_t> wide = Bytes({'h', 0, 'i', 0, 0, 0, 0, 0});
    BinLoader wideLoader(wide.data(), wide.size());
    EXPECT_EQ(std::u16string(wideLoader.ReadTokenW()), u"hi");
    EXPECT_EQ(wideLoader.ReadTokenW(), nullptr);       // an empty wide token is none
    EXPECT_EQ(wideLoader.ReadTokenW(), nullptr);       // the end
}

TEST(BinLoader, SkipsBytesAndInts)
{
    std::vector<uint8_t> bytes = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0, 0, 0});
    BinLoader loader(bytes.data(), bytes.size());
    loader.SkipBytes(1);
    // Each int is 4 bytes, so one byte and two ints pass over 1 to 9 and leave AA 00 00 00 for the
    // next read.
    loader.SkipInts(2);
    EXPECT_EQ(loader.ReadInt(), 0xAA);
    loader.SkipInts(1000000);   // far past the end: nothing breaks
    EXPECT_TRUE(loader.Eof());
}

// Token buffers go back to a per-thread pool when a loader is deleted and are handed to the next
// one: a loader opened while others are alive keeps its own token, and a loader that takes a used
// buffer starts with an empty token whatever the last owner left there.
TEST(TextLoader, ReusedTokenBuffersStartEmptyAndNestedLoadersKeepTheirTokens)
{
    const std::string outer = "outer_token";
    TextLoader first(outer.data(), outer.size());
    ASSERT_STREQ(first.ReadToken(), "outer_token");
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<TextLoader>> nested;
        for (int i = 0; i < 12; ++i) {   // more than the pool keeps
            // Each loader gets its own letter in a 300-character second token, so a buffer shared
            // by two loaders would show up as the wrong letter.
            const std::string text = "nested" + std::to_string(i) + " " + std::string(300, char('a' + i));
            nested.push_back(std::make_unique<TextLoader>(text.data(), text.size()));
            EXPECT_STREQ(nested.back()->TokenBuffer(), "");
            ASSERT_STREQ(nested.back()->ReadToken(), ("nested" + std::to_string(i)).c_str());
        }
        // Read only after all twelve loaders are open, so that each one must still be working in a
        // buffer of its own.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(nested[i]->ReadTokenView(), std::string(300, char('a' + i)));
        // Deleting the loaders hands back buffers that still hold their long tokens; the loader
        // opened next must not show any of that text.
        nested.clear();
        const std::string wide("w\0i\0d\0e\0", 8);
        TextLoader reused(wide.data(), wide.size());
        EXPECT_STREQ(reused.TokenBuffer(), "");
        reused.SetUnicode(true);
        char16_t out[8] = {};
        EXPECT_NE(reused.ReadTokenW(out, 8), nullptr);
        EXPECT_EQ(std::u16string(out), u"wide");
    }
    // The first loader has used up its input, so its token can only come from its own buffer,
    // untouched by all the loaders opened and deleted since.
    first.PushBack();
    EXPECT_STREQ(first.ReadToken(), "outer_token");
}
