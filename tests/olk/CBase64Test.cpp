/*
 * Checks Base64 encoding and decoding with known vectors, with limits on the output room and
 * against the command line tool. The two helpers size the buffers and turn the returned count into
 * a string. Decoding yields whole groups of three bytes, zeros for padding included, so a caller
 * must know the real length and cut the result.
 */
#include "olk/CBase64.h"

#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace olk;

namespace {

std::string Encode(const std::string& in)
{
    // Four characters per full group plus four for a partial one: 4 bytes give 4 + 4 = 8, exactly
    // "Zm9vYg==". The result length comes from n, not from a terminator.
    std::vector<char> out(in.size() / 3 * 4 + 4);
    int n = CBase64().Encode(reinterpret_cast<const unsigned char*>(in.data()), out.data(), int(in.size()),
                             int(out.size()));
    return std::string(out.data(), size_t(n));
}

std::string Decode(const std::string& in, int room = -1)
{
    // The 3 extra bytes leave space for a short last group and avoid an empty buffer. The default
    // room of -1 sets no limit.
    std::vector<unsigned char> out(in.size() + 3);
    int n = CBase64().Decode(in.data(), out.data(), int(in.size()), room);
    return std::string(out.begin(), out.begin() + n);
}

} // namespace

TEST(CBase64, EncodesTheRfc4648Vectors)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Encode(c.in), c.out);
    }
}

TEST(CBase64, DecodeWritesThreeBytesPerGroupPaddingIncluded)
{
    struct Case { const char* in; std::string out; };
    // In "/w==", '/' is 63 and 'w' is 48, so the first byte is 63 * 4 + 48 / 16 = 255; the other
    // two come from the padding.
    const Case cases[] = {
        {"", ""},
        {"Zm9vYmFy", "foobar"},
        {"/w==", std::string("\xFF\x00\x00", 3)},
        {"Zg==", std::string("f\0\0", 3)},
        {"Zm9vYg", std::string("foob\0\0", 6)},   // a short last group counts as padded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Decode(c.in), c.out);
    }
    // The limit may fall inside a group: one byte of the second group is still written.
    EXPECT_EQ(Decode("Zm9vYmFy", 4), "foob");
    EXPECT_EQ(Decode("Zm9vYmFy", 0), "");
    EXPECT_EQ(Decode("!!!!"), std::string(3, '\0'));   // outside the alphabet: zeros
}

TEST(CBase64, EncodeStopsAtTheRoom)
{
    const unsigned char bytes[] = {'f', 'o', 'o', 'b', 'a', 'r'};
    char out[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    // Six bytes would need 8 characters. With room for 5 the output stops within the second group,
    // and the remaining marks show that nothing is written behind it.
    EXPECT_EQ(CBase64().Encode(bytes, out, 6, 5), 5);
    EXPECT_EQ(std::string(out, 8), "Zm9vY###");
}

TEST(CBase64, MatchesTheBase64ToolOnRandomData)
{
    std::mt19937 random(1234);
    // 3001 is 3 * 1000 + 1, so the last group holds one byte and ends in two padding characters.
    std::string data(3001, '\0');
    for (char& c : data)
        c = char(random() & 0xFF);
    std::string path = "olk_base64_random.bin";   // in the test folder of this build
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
    // -w0 turns off the tool's line breaks, which Encode does not produce.
    std::string tool = RunCommand("base64 -w0 '" + path + "'");
    std::remove(path.c_str());
    if (tool.empty())
        GTEST_SKIP() << "base64 tool not available";
    std::string ours = Encode(data);
    EXPECT_EQ(ours, tool);
    // Decoding gives 3003 bytes; the two zeros from the padding are cut before comparing.
    EXPECT_EQ(Decode(ours).substr(0, data.size()), data);
}
