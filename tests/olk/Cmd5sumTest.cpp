/*
 * Checks an MD5 class against known digests, against itself with the input cut into pieces, and
 * against the md5sum tool. Bytes go in through Update, Final writes sixteen digest bytes, and Hex
 * turns them into lower-case text that can be compared. A new object is ready at once, but after
 * Final it needs Init before it can give a standard digest again. The last test creates the object
 * through its class record and works through the base pointer.
 */
#include "olk/Cmd5sum.h"

#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace olk;

namespace {

std::string Hex(const unsigned char digest[16])
{
    // The high half of a byte comes first, so 0xd4 becomes "d4". The bytes must be unsigned,
    // because a negative value shifted right would give an index outside the table.
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < 16; ++i) {
        hex.push_back(DIGITS[digest[i] >> 4]);
        hex.push_back(DIGITS[digest[i] & 15]);
    }
    return hex;
}

std::string Md5(const std::string& bytes)
{
    Cmd5sum md5;
    md5.Update(bytes.data(), bytes.size());
    unsigned char digest[16];
    md5.Final(digest);
    return Hex(digest);
}

} // namespace

TEST(Cmd5sum, MatchesTheRfc1321TestSuite)
{
    struct Case { const char* in; const char* digest; };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Md5(c.in), c.digest);
    }
}

TEST(Cmd5sum, PiecesOfAnySizeGiveTheDigestOfTheWhole)
{
    std::string text(1000, '\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char(i * 7 + 3);
    const std::string whole = Md5(text);
    // MD5 works in blocks of 64 bytes, so 63, 64 and 65 fall just under, on and just over a block.
    // The last piece is cut to what is left: 999 is followed by a piece of one byte.
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 999u}) {
        SCOPED_TRACE(piece);
        Cmd5sum md5;
        for (size_t at = 0; at < text.size(); at += piece)
            md5.Update(text.data() + at, std::min(piece, text.size() - at));
        unsigned char digest[16];
        md5.Final(digest);
        EXPECT_EQ(Hex(digest), whole);
    }
}

TEST(Cmd5sum, FinalClearsTheStateUntilInit)
{
    Cmd5sum md5;
    unsigned char digest[16];
    md5.Update("abc", 3);
    md5.Final(digest);
    // Without Init the next digest starts from all-zero words, not from the standard start values.
    md5.Final(digest);
    const std::string fromZero = Hex(digest);
    EXPECT_NE(fromZero, "d41d8cd98f00b204e9800998ecf8427e");
    // Final leaves the zero words behind again, so repeating it gives the same digest.
    md5.Final(digest);
    EXPECT_EQ(Hex(digest), fromZero);
    md5.Init();
    md5.Final(digest);
    EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Cmd5sum, MatchesMd5sumOnAMegabyteFile)
{
    // The fixed seed gives the same bytes on each run.
    std::mt19937 random(42);
    std::string data(1 << 20, '\0');
    for (char& c : data)
        c = char(random() & 0xFF);
    std::string path = "olk_md5_megabyte.bin";   // in the test folder of this build
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
    std::string tool = RunCommand("md5sum '" + path + "'");
    // Removed before the output is judged, so that a skipped test leaves no file behind either.
    std::remove(path.c_str());
    // A digest takes 32 hex digits, so shorter output cannot hold one.
    if (tool.size() < 32)
        GTEST_SKIP() << "md5sum not available";
    EXPECT_EQ(Md5(data), tool.substr(0, 32));
}

TEST(Cmd5sum, IsARegisteredCreatableClass)
{
    CObject* object = Cmd5sum::classInfo.create();
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetClassName(), "Cmd5sum");
    EXPECT_EQ(object->GetClassInfo()->parent, &CObject::classInfo);
    EXPECT_EQ(object->GetClassSize(), int(sizeof(Cmd5sum)));
    unsigned char digest[16];
    // The factory returns a CObject pointer, so the cast is needed to reach Final. With no Update
    // before it, the result is the digest of empty input.
    static_cast<Cmd5sum*>(object)->Final(digest);
    EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
    delete object;
}
