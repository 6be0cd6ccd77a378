/*
 * Exercises RawImageBase and the free functions around it: row sizes, mip chains, box filtering,
 * scaling, copying, the .rawImage text and binary forms, the classification of texture mappings,
 * and the wire box drawn through GL. Most pixel tests start from MakeRgba, whose bytes can be
 * computed from their position, so filtered results can be checked by arithmetic. The file tests
 * write an image, read it back and hand both to ExpectSameImage. The box test reads the drawn
 * lines back as numbers from the GL feedback buffer, so it needs a GL context but no picture to
 * compare with.
 */
#include "libvorrel/render/images/RawImageBase.h"

#include "tests/libvorrel/render/ImageFixtures.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "olk/CFatVirtualFileSystem.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// One RGBA8 image whose every byte is known: value = (x + 3y + 50c) & 0xFF.
RawImageBase MakeRgba(int width, int height, bool mipmapped)
{
    RawImageBase image;
    // EXPECT is used because gtest's ASSERT macros need a function that returns void. The zero
    // after the type is the fill byte: with a chain, the levels below the first keep it, since the
    // loop below writes level 0 only.
    EXPECT_EQ(image.Create(width, height, 4, 4, false, GL_UNSIGNED_BYTE, 0, GL_RGBA, GL_RGBA8, mipmapped, false, false), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                image.GetPixels()[y * image.GetRowSize() + x * 4 + c] = static_cast<uint8_t>((x + 3 * y + 50 * c) & 0xFF);
    return image;
}

} // namespace

TEST(RawImageBase, RowsFollowTheRowRule)
{
    struct Case { int width, bits, components; bool packed; int64_t bytes; };
    // The rule pads a row up to a multiple of 4 bytes: two 24-bit pixels take 6 bytes and become
    // 8, and three 24-bit pixels of one component take 9 and become 12. Rows that are already a
    // multiple, such as 3 x 32 bits, stay as they are. A zero width, or a component smaller than a
    // byte as in the last case, gives 0.
    const Case cases[] = {
        {4, 24, 3, false, 12}, {2, 24, 3, false, 8}, {1, 24, 3, false, 4}, {3, 8, 1, false, 4},
        {5, 8, 1, false, 8}, {3, 16, 4, true, 8}, {4, 16, 4, true, 8}, {3, 32, 4, false, 12},
        {3, 16, 2, false, 8}, {1, 16, 1, false, 4}, {3, 128, 4, false, 48}, {3, 24, 1, false, 12},
        {0, 32, 4, false, 0}, {4, 4, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.bits << "/" << c.components);
        EXPECT_EQ(RawImageBase::RowBytes(c.width, c.bits, c.components, c.packed), c.bytes);
    }
}

TEST(RawImageBase, CreateBuildsTheChainAndFills)
{
    RawImageBase image;
    ASSERT_EQ(image.Create(256, 128, 3, 3, false, GL_UNSIGNED_BYTE, 0x5A, GL_RGB, GL_RGB8, true, false, false), 0);
    EXPECT_EQ(image.GetBitsPerPixel(), 24);
    // Halving 256 down to 1 takes eight steps, so the levels run from 0 to 8. The height reaches 1
    // one step earlier and stays there.
    EXPECT_EQ(image.GetMaxLevel(), 8);
    ASSERT_EQ(image.GetLevels().size(), 9u);
    // The offset grows by padded rows, not by pixels. The 2x1 level, for example, has 6 bytes of
    // colour and takes 8.
    int64_t offset = 0;
    for (int level = 0; level <= 8; ++level) {
        const RawImageBase::Level& record = image.GetLevels()[level];
        EXPECT_EQ(record.width, std::max(1, 256 >> level));
        EXPECT_EQ(record.height, std::max(1, 128 >> level));
        EXPECT_EQ(record.offset, offset);
        EXPECT_EQ(record.rowSize, RawImageBase::RowBytes(record.width, 24, 3, false));
        EXPECT_EQ(image.GetLevelWidth(level), record.width);
        EXPECT_EQ(image.GetLevelData(level), image.GetPixels() + offset);
        offset += int64_t(record.rowSize) * record.height;
    }
    EXPECT_EQ(image.GetDataSize(), offset);
    // A level past the end is reported as -1 or null, so callers can probe for it.
    EXPECT_EQ(image.GetLevelWidth(9), -1);
    EXPECT_EQ(image.GetLevelData(9), nullptr);
    for (int i = 0; i < image.GetDataSize(); ++i)
        ASSERT_EQ(image.GetPixels()[i], 0x5A);

    RawImageBase plain;
    // The last argument asks for the layout without the pixels: sizes are set as usual, while
    // GetPixels stays null.
    ASSERT_EQ(plain.Create(2, 2, 3, 3, false, GL_UNSIGNED_BYTE, 0, GL_RGB, GL_RGB8, false, false, true), 0);
    EXPECT_EQ(plain.GetRowSize(), 8);
    EXPECT_EQ(plain.GetDataSize(), 16);
    EXPECT_EQ(plain.GetPixels(), nullptr);
    EXPECT_EQ(plain.GetLevelWidth(0), 2);
    EXPECT_EQ(plain.GetLevelWidth(1), -1);

    EXPECT_EQ(plain.Create(0, 4, 4, 4, false, GL_UNSIGNED_BYTE, 0, GL_RGBA, GL_RGBA8, false, false, false), -1);
    // 65536 x 65536 x 4 is 2^34 bytes, beyond a 32-bit size. It is refused even though no pixels
    // are asked for.
    EXPECT_EQ(plain.Create(65536, 65536, 4, 4, false, GL_UNSIGNED_BYTE, 0, GL_RGBA, GL_RGBA8, false, false, true), -1);
}

TEST(RawImageBase, BoxFilterAveragesWithRounding)
{
    // Filters a small one-component image to a single pixel and returns it. BoxFilterLevel returns
    // false when it has done the work, and true when it refuses.
    auto filter8 = [](std::vector<uint8_t> src, int width, int height) {
        // One component per byte; rows padded to 4 bytes.
        const int srcRow = (width + 3) / 4 * 4;
        std::vector<uint8_t> padded(srcRow * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                padded[y * srcRow + x] = src[y * width + x];
        // The non-zero start value shows up if the filter writes nothing.
        std::vector<uint8_t> dst(16, 0xEE);
        EXPECT_FALSE(BoxFilterLevel(1, 1, false, width, height, padded.data(), dst.data(), false));
        return dst[0];
    };
    // A box of four adds 1 before shifting by 2, so a sum of 1 gives 0 and a sum of 3 gives 1. A
    // pair, where one side is already 1, is shifted by 1 with nothing added: 3 and 4 give 3, not
    // 4.
    EXPECT_EQ(filter8({0, 0, 0, 1}, 2, 2), 0);
    EXPECT_EQ(filter8({1, 1, 1, 0}, 2, 2), 1);
    EXPECT_EQ(filter8({3, 4}, 1, 2), 3);
    EXPECT_EQ(filter8({3, 4}, 2, 1), 3);
    EXPECT_EQ(filter8({255, 255, 255, 254}, 2, 2), 255);

    // 32-bit components are summed without overflow.
    const uint32_t big[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE};
    // The sum here is 0x3FFFFFFFB, which needs 34 bits. A 32-bit sum would lose the top and give a
    // wrong average.
    uint32_t out = 0;
    EXPECT_FALSE(BoxFilterLevel(4, 1, false, 2, 2, reinterpret_cast<const uint8_t*>(big), reinterpret_cast<uint8_t*>(&out), false));
    EXPECT_EQ(out, 0xFFFFFFFFu);

    // 16-bit components, two of them.
    const uint16_t wide[8] = {1000, 7, 3000, 8, 5000, 9, 7001, 10};
    uint16_t pair[2] = {};
    EXPECT_FALSE(BoxFilterLevel(4, 2, false, 2, 2, reinterpret_cast<const uint8_t*>(wide), reinterpret_cast<uint8_t*>(pair), false));
    EXPECT_EQ(pair[0], 4000);
    EXPECT_EQ(pair[1], 8);   // (7 + 8 + 9 + 10 + 1) >> 2
}

TEST(RawImageBase, BoxFilterSplitsPackedChannels)
{
    // The two layouts differ in where alpha sits: the top bit in the first, the lowest bit in the
    // second. The last argument of BoxFilterLevel tells them apart.
    auto pack1555 = [](int a, int r, int g, int b) { return uint16_t(a << 15 | r << 10 | g << 5 | b); };
    auto pack5551 = [](int r, int g, int b, int a) { return uint16_t(r << 11 | g << 6 | b << 1 | a); };
    // Two pixels wide, so the source row of 4 bytes needs no padding.
    const uint16_t src1555[4] = {pack1555(1, 31, 0, 4), pack1555(1, 30, 1, 4), pack1555(1, 0, 2, 5), pack1555(0, 1, 3, 5)};
    uint16_t out = 0;
    EXPECT_FALSE(BoxFilterLevel(2, 4, true, 2, 2, reinterpret_cast<const uint8_t*>(src1555), reinterpret_cast<uint8_t*>(&out), false));
    // Channels have to be averaged one by one, or carries would run from one into the next. Red is
    // 63 >> 2 = 15, green 7 >> 2 = 1, blue 19 >> 2 = 4, and alpha, set in three of four pixels, is
    // 4 >> 2 = 1.
    EXPECT_EQ(out, pack1555(1, (31 + 30 + 0 + 1 + 1) >> 2, (0 + 1 + 2 + 3 + 1) >> 2, (4 + 4 + 5 + 5 + 1) >> 2));

    const uint16_t src5551[4] = {pack5551(31, 0, 4, 1), pack5551(30, 1, 4, 0), pack5551(0, 2, 5, 0), pack5551(1, 3, 5, 0)};
    EXPECT_FALSE(BoxFilterLevel(2, 4, true, 2, 2, reinterpret_cast<const uint8_t*>(src5551), reinterpret_cast<uint8_t*>(&out), true));
    // The colours are the same as above, but alpha is set in one pixel of four, and (1 + 1) >> 2
    // is 0.
    EXPECT_EQ(out, pack5551(15, 1, 4, 0));
}

TEST(RawImageBase, BoxFilterRefusesUnsupportedLayouts)
{
    uint8_t src[64] = {}, dst[64] = {};
    struct Case { int bpp, components; bool packed; int width, height, y, x, rowLength; };
    const Case cases[] = {
        {3, 1, false, 2, 2, 0, 0, 0},   // 3-byte components
        {1, 1, false, 3, 2, 0, 0, 0},   // odd width
        {1, 1, false, 1, 1, 0, 0, 0},   // both sides 1
        {1, 1, false, 2, 2, 0, 1, 4},   // odd x
        {1, 1, false, 2, 2, 1, 0, 4},   // odd y
        {1, 1, false, 2, 2, 0, 0, 3},   // odd row length
        {4, 4, true, 2, 2, 0, 0, 0},    // packed with 4 bytes
        {2, 5, false, 2, 2, 0, 0, 0},   // five components
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << "/" << c.components << " " << c.width << "x" << c.height);
        // True means refused. The caller has to look at it, because no filtered pixels can be
        // expected then.
        EXPECT_TRUE(BoxFilterRegion(c.bpp, c.components, c.packed, c.width, c.height, src, dst, c.y, c.x, c.rowLength, false));
    }
    // The accepted counterpart of the cases above: even offsets and an even row length let a
    // region inside a larger image be filtered.
    EXPECT_FALSE(BoxFilterRegion(1, 1, false, 2, 2, src, dst, 2, 2, 8, false));
}

TEST(RawImageBase, BuildMipmapsKeepsLevelZeroAndFiltersEachLevel)
{
    RawImageBase image = MakeRgba(4, 2, false);
    // Taken before the chain is built, so that level 0 can be compared with what it was.
    std::vector<uint8_t> level0(image.GetPixels(), image.GetPixels() + image.GetDataSize());
    ASSERT_TRUE(image.BuildMipmaps());
    // The flag stays false although the image now has levels, so code that wants to know about a
    // built chain has to look at the level records or GetMaxLevel.
    EXPECT_FALSE(image.IsMipmapped());
    EXPECT_EQ(image.GetMaxLevel(), 2);
    // 4x2, 2x1 and 1x1 pixels of 4 bytes, all without padding.
    ASSERT_EQ(image.GetDataSize(), 32 + 8 + 4);
    EXPECT_EQ(0, std::memcmp(image.GetPixels(), level0.data(), level0.size()));
    // Level 1 pixel (1, 0): the box of x 2..3, y 0..1.
    const uint8_t* level1 = image.GetPixels() + image.GetLevels()[1].offset;
    for (int c = 0; c < 4; ++c) {
        // The source values are x + 3y + 50c for the four pixels. For c = 0 the sum is 16, and 17
        // >> 2 is 4. The largest value is 156, so the pattern's & 0xFF never cuts in here.
        const int sum = (2 + 50 * c) + (3 + 50 * c) + (5 + 50 * c) + (6 + 50 * c);
        EXPECT_EQ(level1[4 + c], (sum + 1) >> 2);
    }
    // Level 2 (1x1) from level 1 (2x1): pairs.
    const uint8_t* level2 = image.GetPixels() + image.GetLevels()[2].offset;
    // With the height already 1, the filter takes two pixels and does not round: 2 and 4 give 3.
    EXPECT_EQ(level2[0], (level1[0] + level1[4]) >> 1);

    RawImageBase compressed;
    // An image that was never created has nothing to filter, and the call reports false.
    EXPECT_FALSE(compressed.BuildMipmaps());
}

TEST(RawImageBase, ScaleDownDropsTheLargestLevels)
{
    RawImageBase mipmapped = MakeRgba(512, 512, true);
    ASSERT_EQ(mipmapped.GetMaxLevel(), 9);
    // A copy, not a reference, because ScaleDown replaces the level records it comes from.
    const RawImageBase::Level level2 = mipmapped.GetLevels()[2];
    std::vector<uint8_t> expected(mipmapped.GetPixels() + level2.offset, mipmapped.GetPixels() + mipmapped.GetDataSize());
    // A factor of 4 is two halvings, so levels 0 and 1 go and 512 becomes 128. The remaining eight
    // levels keep their bytes, but their offsets start from 0 again.
    mipmapped.ScaleDown(4);
    EXPECT_EQ(mipmapped.GetWidth(), 128);
    EXPECT_EQ(mipmapped.GetHeight(), 128);
    EXPECT_EQ(mipmapped.GetMaxLevel(), 7);
    EXPECT_EQ(mipmapped.GetRowSize(), 512);
    EXPECT_EQ(mipmapped.GetLevels().size(), 8u);
    EXPECT_EQ(mipmapped.GetLevels()[0].offset, 0);
    ASSERT_EQ(mipmapped.GetDataSize(), static_cast<int>(expected.size()));
    EXPECT_EQ(0, std::memcmp(mipmapped.GetPixels(), expected.data(), expected.size()));

    RawImageBase plain = MakeRgba(512, 512, false);
    RawImageBase reference = MakeRgba(512, 512, false);
    // Without a stored chain, scaling has to filter the pixels itself. The result must be the same
    // as level 2 of a chain built from the same image.
    reference.BuildMipmaps();
    plain.ScaleDown(4);
    EXPECT_EQ(plain.GetWidth(), 128);
    EXPECT_FALSE(plain.IsMipmapped());
    // The levels used on the way down are not kept: the plain image is plain again afterwards.
    EXPECT_TRUE(plain.GetLevels().empty());
    EXPECT_EQ(plain.GetMaxLevel(), 0);
    ASSERT_EQ(plain.GetDataSize(), 128 * 128 * 4);
    EXPECT_EQ(0, std::memcmp(plain.GetPixels(), reference.GetPixels() + reference.GetLevels()[2].offset, plain.GetDataSize()));

    RawImageBase small = MakeRgba(2, 2, true);
    small.ScaleDown(1024);   // the factor is held to the chain
    // A 2x2 image has a single level below the first, so the factor of 1024 ends at 1x1.
    EXPECT_EQ(small.GetWidth(), 1);
    EXPECT_EQ(small.GetMaxLevel(), 0);
    // A factor of 1 changes nothing.
    small.ScaleDown(1);
    EXPECT_EQ(small.GetWidth(), 1);
}

TEST(RawImageBase, CopyIsDeepAndMemoryIsReported)
{
    RawImageBase image = MakeRgba(8, 8, true);
    image.SetName("a.rawImage");
    RawImageBase copy(image);
    ASSERT_NE(copy.GetPixels(), image.GetPixels());
    EXPECT_EQ(0, std::memcmp(copy.GetPixels(), image.GetPixels(), image.GetDataSize()));
    EXPECT_EQ(copy.GetLevels().size(), image.GetLevels().size());
    EXPECT_STREQ(copy.GetName(), "a.rawImage");
    // Flipping a byte in the source after copying shows that the copy does not share its pixels,
    // beyond having a different address.
    image.GetPixels()[0] ^= 0xFF;
    EXPECT_NE(copy.GetPixels()[0], image.GetPixels()[0]);

    MemoryUsageReport report;
    copy.ReportMemory(report);
    ASSERT_NE(report.Find("RawImageAlloc"), nullptr);
    // The reported allocation covers the pixels and the level records: for 8x8 with a chain, 256 +
    // 64 + 16 + 4 bytes plus four records.
    EXPECT_EQ(report.Find("RawImageAlloc")->bytes, copy.GetDataSize() + copy.GetLevels().size() * sizeof(RawImageBase::Level));
    EXPECT_EQ(report.Find("RawImageBase")->count, 1u);

    copy.DropPixels();
    EXPECT_EQ(copy.GetPixels(), nullptr);
    // Without pixels the level lookup must give null, not an offset added to a null pointer, while
    // the dimensions stay readable.
    EXPECT_EQ(copy.GetLevelData(0), nullptr);
    EXPECT_EQ(copy.GetWidth(), 8);
}

TEST(RawImageBase, PowerOfTwoSides)
{
    // 4096 is the largest side accepted. 8192 is a power of two as well, yet it is refused below.
    for (int side = 1; side <= 4096; side *= 2)
        EXPECT_TRUE(IsPowerOfTwoSide(side));
    for (int side : {0, -2, 3, 6, 300, 8192})
        EXPECT_FALSE(IsPowerOfTwoSide(side));
}

namespace {

// Compares layout, formats, levels and pixel bytes, but not the names, which follow the file an
// image was loaded from. A failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectSameImage(const RawImageBase& a, const RawImageBase& b)
{
    EXPECT_EQ(a.GetBitsPerPixel(), b.GetBitsPerPixel());
    EXPECT_EQ(a.GetComponents(), b.GetComponents());
    EXPECT_EQ(a.IsPacked(), b.IsPacked());
    EXPECT_EQ(a.IsCompressed(), b.IsCompressed());
    EXPECT_EQ(a.GetBlockSize(), b.GetBlockSize());
    EXPECT_EQ(a.GetInternalFormat(), b.GetInternalFormat());
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetHeight(), b.GetHeight());
    EXPECT_EQ(a.GetRowSize(), b.GetRowSize());
    EXPECT_EQ(a.GetFormat(), b.GetFormat());
    EXPECT_EQ(a.GetType(), b.GetType());
    EXPECT_EQ(a.GetDataSize(), b.GetDataSize());
    EXPECT_EQ(a.IsMipmapped(), b.IsMipmapped());
    EXPECT_EQ(a.GetMaxLevel(), b.GetMaxLevel());
    // Guards the indexing of b's levels in the loop.
    ASSERT_EQ(a.GetLevels().size(), b.GetLevels().size());
    for (size_t i = 0; i < a.GetLevels().size(); ++i) {
        EXPECT_EQ(a.GetLevels()[i].width, b.GetLevels()[i].width);
        EXPECT_EQ(a.GetLevels()[i].height, b.GetLevels()[i].height);
        EXPECT_EQ(a.GetLevels()[i].offset, b.GetLevels()[i].offset);
        EXPECT_EQ(a.GetLevels()[i].rowSize, b.GetLevels()[i].rowSize);
    }
    // Either both images have pixels or neither has, so the comparison below never reads from
    // null.
    ASSERT_EQ(a.GetPixels() != nullptr, b.GetPixels() != nullptr);
    if (a.GetPixels()) {
        EXPECT_EQ(0, std::memcmp(a.GetPixels(), b.GetPixels(), a.GetDataSize()));
    }
}

} // namespace

TEST(RawImageBase, RawImageFilesRoundTripInTextAndBinary)
{
    const std::string dir = fixtures::TempDir();
    fixtures::TestArchive archive(dir);
    RawImageBase image = MakeRgba(4, 2, true);
    image.BuildMipmaps();

    // Text: written by hand through a text stream, read back by the keyword loader.
    {
        // The inner scope destroys the stream before the archive is asked for the file.
        std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(olk::g_vfs, "text.rawImage", false, false));
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(image.Write(out.get()), 0);
    }
    const std::vector<uint8_t> text = archive.Get("text.rawImage");
    ASSERT_GT(text.size(), 6u);
    EXPECT_EQ(std::string(text.begin(), text.begin() + 6), "#!TXT#");
    RawImageBase fromText;
    // The chain is not asked for, yet the levels come back: a .rawImage is restored as it was
    // stored, unlike a DDS file, where this argument drops them.
    ASSERT_EQ(fromText.Load("text.rawImage", false, 0, false), 0);
    ExpectSameImage(image, fromText);
    EXPECT_STREQ(fromText.GetName(), "text.rawImage");

    // Binary: Save makes the binary form; saving what was read gives the same bytes again.
    ASSERT_EQ(image.Save("binary.rawImage"), 0);
    const std::vector<uint8_t> binary = archive.Get("binary.rawImage");
    EXPECT_EQ(std::string(binary.begin(), binary.begin() + 5), "#!BIN");
    RawImageBase fromBinary;
    ASSERT_EQ(fromBinary.Load("binary.rawImage", false, 0, false), 0);
    ExpectSameImage(image, fromBinary);
    ASSERT_EQ(fromBinary.Save("again.rawImage"), 0);
    // Equal bytes show that reading loses nothing that writing depends on.
    EXPECT_EQ(archive.Get("again.rawImage"), binary);

    // A plain image without a chain, and one without pixels.
    RawImageBase plain = MakeRgba(3, 3, false);
    ASSERT_EQ(plain.Save("plain.rawImage"), 0);
    RawImageBase plainBack;
    // The other way round, asking for a chain does not add one to an image stored without it.
    ASSERT_EQ(plainBack.Load("plain.rawImage", true, 0, false), 0);
    ExpectSameImage(plain, plainBack);
    plain.DropPixels();
    ASSERT_EQ(plain.Save("empty.rawImage"), 0);
    // Loads over an image that already holds pixels: they must be gone afterwards, since the file
    // has none, while the size is still read.
    ASSERT_EQ(plainBack.Load("empty.rawImage", false, 0, false), 0);
    EXPECT_EQ(plainBack.GetPixels(), nullptr);
    EXPECT_EQ(plainBack.GetWidth(), 3);
}

TEST(RawImageBase, RawImageTextReadsInAnyOrderAndSkipsUnknownWords)
{
    // The unknown word is followed by a number, so skipping must cope with both. IMG_DATA counts
    // bytes and not digits: 4 bytes are eight hex digits, one row of two pixels with two bytes of
    // padding.
    const char* text =
        "RAW_IMAGE\r\n"
        "  WIDTH 2 HEIGHT 1 COMPONENTS 1 BITS_PER_PIXEL 8 COMMENT_WORD 17\r\n"
        "  TEX_FORMAT 6406 TEX_INTERNAL_FORMAT 32828 TEX_TYPE 5121 ALGN_BYTE_WIDTH 4\r\n"
        "  PACKED FALSE COMPRESSED FALSE BLOCK_SIZE 0 MIPMAPPED FALSE MAX_LEVEL 0\r\n"
        "  IMG_DATA 4\r\n"
        "  0aff0000\r\n"
        "  IMG_DATA_END\r\n"
        "RAW_IMAGE_END\r\n";
    TextLoader loader(text);
    RawImageBase image;
    ASSERT_EQ(image.Read(&loader), 0);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetInternalFormat(), GL_ALPHA8);
    ASSERT_NE(image.GetPixels(), nullptr);
    // The hex pairs are read in file order, the first pair into the first byte.
    EXPECT_EQ(image.GetPixels()[0], 0x0a);
    EXPECT_EQ(image.GetPixels()[1], 0xff);
}

TEST(RawImageBase, BrokenRawImagesFailAndLeaveTheImageAlone)
{
    // A sound beginning shared by most cases, so that each one fails for the reason it names. It
    // describes 2x2 pixels of one byte, which means rows of 4 bytes and 8 bytes of pixels.
    const std::string head = "RAW_IMAGE WIDTH 2 HEIGHT 2 COMPONENTS 1 BITS_PER_PIXEL 8 TEX_FORMAT 6406 "
                             "TEX_INTERNAL_FORMAT 32828 TEX_TYPE 5121 ";
    struct Case { const char* what; std::string text; };
    // The counts are checked against what is there before they are used: a level needs MAX_LEVEL
    // ahead of it, and data cannot be longer than the text. In the last case level 1 starts at
    // byte 8 and needs 4 bytes, but the pixels end at 8.
    const Case cases[] = {
        {"no opening keyword", "WIDTH 2 RAW_IMAGE RAW_IMAGE_END"},
        {"cut before the end", head + "ALGN_BYTE_WIDTH 4 MIPMAPPED FALSE IMG_DATA 8 0000000000000000 IMG_DATA_END"},
        {"levels before their count", head + "MIPMAPS MM_LEVEL 0 MM_LEVEL_END 0 MIPMAPS_END RAW_IMAGE_END"},
        {"level beyond the count", head + "MAX_LEVEL 1 MIPMAPS MM_LEVEL 2 MM_LEVEL_END 2 MIPMAPS_END RAW_IMAGE_END"},
        {"huge level count", head + "MAX_LEVEL 2000000000 MIPMAPS MIPMAPS_END RAW_IMAGE_END"},
        {"more data than the file", head + "ALGN_BYTE_WIDTH 4 IMG_DATA 2000000000 00 IMG_DATA_END RAW_IMAGE_END"},
        {"negative data", head + "ALGN_BYTE_WIDTH 4 IMG_DATA -5 IMG_DATA_END RAW_IMAGE_END"},
        {"rows shorter than the width", head + "ALGN_BYTE_WIDTH 1 IMG_DATA 8 0000000000000000 IMG_DATA_END RAW_IMAGE_END"},
        {"pixels shorter than the rows", head + "ALGN_BYTE_WIDTH 4 IMG_DATA 4 00000000 IMG_DATA_END RAW_IMAGE_END"},
        {"no pixel block", head + "ALGN_BYTE_WIDTH 4 RAW_IMAGE_END"},
        {"zero width", "RAW_IMAGE WIDTH 0 HEIGHT 2 COMPONENTS 1 BITS_PER_PIXEL 8 ALGN_BYTE_WIDTH 4 IMG_DATA 0 IMG_DATA_END RAW_IMAGE_END"},
        {"level past the pixels", head + "ALGN_BYTE_WIDTH 4 MIPMAPPED TRUE MAX_LEVEL 1 MIPMAPS MM_LEVEL 0 MM_WIDTH 2 MM_HEIGHT 2 "
                                         "MM_OFFSET 0 MM_ALGN_BYTE_WIDTH 4 MM_LEVEL_END 0 MM_LEVEL 1 MM_WIDTH 1 MM_HEIGHT 1 "
                                         "MM_OFFSET 8 MM_ALGN_BYTE_WIDTH 4 MM_LEVEL_END 1 MIPMAPS_END IMG_DATA 8 "
                                         "0000000000000000 IMG_DATA_END RAW_IMAGE_END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The image starts out valid, so a Read that stores fields before it has checked the whole
        // text is noticed.
        RawImageBase image = MakeRgba(2, 2, false);
        TextLoader loader(c.text.c_str());
        EXPECT_EQ(image.Read(&loader), -1);
        EXPECT_EQ(image.GetWidth(), 2);
        // The telling check: most of the broken texts also have a width of 2, but they name a
        // different internal format.
        EXPECT_EQ(image.GetInternalFormat(), GL_RGBA8);
        EXPECT_NE(image.GetPixels(), nullptr);
    }
    RawImageBase missing;
    EXPECT_EQ(missing.Load("nothing.rawImage", false, 0, false), -1);
}

TEST(RawImageBase, QuarterTurnsAndMirrorsOfAMapping)
{
    struct Case { float m0, m1, m4, m5; int turn; bool mirrorU, mirrorV; };
    // Turns count quarters from 0 to 3. Two negative axes are a half turn with no mirror, not two
    // mirrors, and a mirrored quarter turn is reported through mirrorU. A mapping scaled by a half
    // gives the same answer as the identity.
    const Case cases[] = {
        {1, 0, 0, 1, 0, false, false},
        {-1, 0, 0, 1, 0, true, false},
        {1, 0, 0, -1, 0, false, true},
        {-1, 0, 0, -1, 2, false, false},
        {0, 1, -1, 0, 1, false, false},
        {0, 1, 1, 0, 1, true, false},
        {0, -1, 1, 0, 3, false, false},
        {0, -1, -1, 0, 3, true, false},
        {0.000001f, 1.000001f, -0.999999f, 0, 1, false, false},   // within the tolerance
        {0.5f, 0, 0, 0.5f, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m0 << " " << c.m1 << " " << c.m4 << " " << c.m5);
        // The last row moves the mapping by 7, 8, 9, which must not affect the result.
        Matrix4 m(c.m0, c.m1, 0, 0, c.m4, c.m5, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1);
        // Both start as true, so a false has to be written by the call itself.
        bool mirrorU = true, mirrorV = true;
        EXPECT_EQ(ClassifyQuarterTurn(m, mirrorU, mirrorV), c.turn);
        EXPECT_EQ(mirrorU, c.mirrorU);
        EXPECT_EQ(mirrorV, c.mirrorV);
    }
}

TEST(RawImageBase, BoxWireDrawsTheTwelveEdgesInItsColour)
{
    ASSERT_TRUE(gltest::Available());
    // With identity matrices and a 64x64 viewport, a coordinate v lands at (v + 1) * 32 in the
    // window, so -0.5 becomes 16.
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    AABBox box;
    // The extents differ between the axes, so a swapped axis cannot pass unnoticed.
    box.min = Vector3(-0.5f, -0.25f, -0.75f);
    box.max = Vector3(0.5f, 0.25f, 0.5f);

    // The GL hands back every line it would draw, in window coordinates with its colour.
    auto capture = [&](bool white) {
        std::vector<GLfloat> feedback(1024);
        // GL needs the buffer before it enters feedback mode. Twelve lines of 15 values take 180
        // of the 1024.
        glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D_COLOR, feedback.data());
        glRenderMode(GL_FEEDBACK);
        if (white)
            DrawBoxWireWhite(box);
        else
            DrawBoxWire(box, 1.0f, 0.5f, 0.0f);
        // Going back to GL_RENDER returns how many values were written, or a negative number if
        // the buffer was too small. Holding it at 0 turns that into an empty list, which fails the
        // line count below.
        feedback.resize(std::max(0, glRenderMode(GL_RENDER)));
        return feedback;
    };
    // Undoes the viewport: 16 / 32 - 1 is -0.5 again. Depth runs from 0 to 1 by default, so its
    // half is 0.5.
    auto toBox = [](float window, float half) { return window / half - 1.0f; };
    for (bool white : {false, true}) {
        SCOPED_TRACE(white ? "white" : "orange");
        const std::vector<GLfloat> feedback = capture(white);
        // A line: token, then two vertices of x, y, z and four colour values.
        std::vector<std::array<float, 6>> lines;
        // One token and two vertices of seven values each make 15.
        for (size_t i = 0; i + 15 <= feedback.size(); i += 15) {
            const GLfloat token = feedback[i];
            ASSERT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) << token;
            for (size_t v : {i + 1, i + 8}) {
                // Red is 1 in both colours, so only green and blue tell them apart.
                EXPECT_FLOAT_EQ(feedback[v + 3], 1.0f);
                EXPECT_FLOAT_EQ(feedback[v + 4], white ? 1.0f : 0.5f);
                EXPECT_FLOAT_EQ(feedback[v + 5], white ? 1.0f : 0.0f);
            }
            lines.push_back({toBox(feedback[i + 1], 32), toBox(feedback[i + 2], 32), toBox(feedback[i + 3], 0.5f),
                             toBox(feedback[i + 8], 32), toBox(feedback[i + 9], 32), toBox(feedback[i + 10], 0.5f)});
        }
        ASSERT_EQ(lines.size(), 12u);
        // Every edge joins two corners that differ in one coordinate, and each edge comes once.
        std::vector<std::pair<int, int>> edges;
        // Numbers the corners 0 to 7, one bit for each axis. A coordinate on neither side counts
        // as -8, which the other two axes, adding at most 6, cannot bring back to 0, so the checks
        // below catch it.
        auto corner = [&](float x, float y, float z) {
            auto bit = [](float value, float lo, float hi) {
                return std::fabs(value - lo) < 0.01f ? 0 : (std::fabs(value - hi) < 0.01f ? 1 : -8);
            };
            return bit(x, box.min.x, box.max.x) + 2 * bit(y, box.min.y, box.max.y) + 4 * bit(z, box.min.z, box.max.z);
        };
        for (const auto& l : lines) {
            const int a = corner(l[0], l[1], l[2]), b = corner(l[3], l[4], l[5]);
            ASSERT_GE(a, 0);
            ASSERT_GE(b, 0);
            // Corners on one edge differ in exactly one bit: 1, 2 or 4. A diagonal would give 3,
            // 5, 6 or 7, and a line of no length 0.
            const int differ = a ^ b;
            EXPECT_TRUE(differ == 1 || differ == 2 || differ == 4) << a << " " << b;
            // The smaller corner goes first, so an edge drawn in the other direction counts as the
            // same edge.
            edges.emplace_back(std::min(a, b), std::max(a, b));
        }
        std::sort(edges.begin(), edges.end());
        // unique finds only neighbours that are equal, hence the sort. Twelve different edges are
        // all that a box has, so none can be missing.
        EXPECT_EQ(std::unique(edges.begin(), edges.end()), edges.end());
    }
}
