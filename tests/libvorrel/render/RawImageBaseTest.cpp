/*
 * Pins down the byte layout of raw images: how long a row is, where mipmap levels lie in the one
 * pixel buffer, how the box filter rounds and which requests are refused. The filter tests call
 * the free functions on small hand-made buffers, while the image tests build their object with
 * Create or MakeRgba and compare its level records and bytes. The success values differ and are
 * easy to mix up when a check is changed: Create answers 0, the two box filter functions answer
 * false, and BuildMipmaps answers true.
 */
#include "libvorrel/render/RawImageBase.h"

#include "libvorrel/core/MemoryUsageReport.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// One RGBA8 image whose every byte is known: value = (x + 3y + 50c) & 0xFF.
RawImageBase MakeRgba(int width, int height, bool mipmapped)
{
    RawImageBase image;
    // EXPECT and not ASSERT, because ASSERT macros return without a value and this function
    // returns an image. The 0 after the component type is the fill byte for the whole buffer.
    EXPECT_EQ(image.Create(width, height, 4, 4, false, GL_UNSIGNED_BYTE, 0, GL_RGBA, GL_RGBA8, mipmapped, false, false), 0);
    // The loops write level 0 only. With mipmapped set the smaller levels exist too, but they keep
    // the fill byte until something filters into them.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                image.GetPixels()[y * image.GetRowSize() + x * 4 + c] = static_cast<uint8_t>((x + 3 * y + 50 * c) & 0xFF);
    return image;
}

} // namespace

// A row is the width times the bytes of a pixel, rounded up to a multiple of 4: three pixels of 16
// bits take 6 bytes and give 8, and one of 24 bits takes 3 and gives 4. Sixteen bits for four
// components is a packed pixel of 2 bytes. A width of 0 and a pixel of 4 bits both give 0.
TEST(RawImageBase, RowsFollowTheRowRule)
{
    struct Case { int width, bits, components; bool packed; int64_t bytes; };
    const Case cases[] = {
        {4, 24, 3, false, 12}, {2, 24, 3, false, 8}, {1, 24, 3, false, 4}, {3, 8, 1, false, 4},
        {5, 8, 1, false, 8}, {3, 16, 4, true, 8}, {4, 16, 4, true, 8}, {3, 32, 4, false, 12},
        {3, 16, 2, false, 8}, {1, 16, 1, false, 4}, {3, 128, 4, false, 48}, {3, 24, 1, false, 12},
        {0, 32, 4, false, 0}, {4, 4, 1, false, 0},
    };
    for (const Case& c : cases) {
        // Names the failing row of the table in the message, since the expectation below is the
        // same line for each case.
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.bits << "/" << c.components);
        EXPECT_EQ(RawImageBase::RowBytes(c.width, c.bits, c.components, c.packed), c.bytes);
    }
}

// The levels lie one after another in a single buffer. The sides halve separately and stop at 1,
// so 256x128 has levels 0 to 8, with 2x1 at level 7 and 1x1 at level 8.
TEST(RawImageBase, CreateBuildsTheChainAndFills)
{
    RawImageBase image;
    ASSERT_EQ(image.Create(256, 128, 3, 3, false, GL_UNSIGNED_BYTE, 0x5A, GL_RGB, GL_RGB8, true, false, false), 0);
    EXPECT_EQ(image.GetBitsPerPixel(), 24);
    EXPECT_EQ(image.GetMaxLevel(), 8);
    // Fatal on a wrong size, because the loop below indexes the list up to 8.
    ASSERT_EQ(image.GetLevels().size(), 9u);
    // Running sum of the level sizes before the current one; after the loop it must equal the size
    // of the whole buffer.
    int64_t offset = 0;
    for (int level = 0; level <= 8; ++level) {
        const RawImageBase::Level& record = image.GetLevels()[level];
        EXPECT_EQ(record.width, std::max(1, 256 >> level));
        EXPECT_EQ(record.height, std::max(1, 128 >> level));
        EXPECT_EQ(record.offset, offset);
        // The padding is worked out again for each level: the row of level 7 holds 6 bytes and
        // takes 8, that of level 8 holds 3 and takes 4.
        EXPECT_EQ(record.rowSize, RawImageBase::RowBytes(record.width, 24, 3, false));
        EXPECT_EQ(image.GetLevelWidth(level), record.width);
        EXPECT_EQ(image.GetLevelData(level), image.GetPixels() + offset);
        offset += int64_t(record.rowSize) * record.height;
    }
    EXPECT_EQ(image.GetDataSize(), offset);
    // One past the last level is answered with -1 and null rather than with a clamped level.
    EXPECT_EQ(image.GetLevelWidth(9), -1);
    EXPECT_EQ(image.GetLevelData(9), nullptr);
    for (int i = 0; i < image.GetDataSize(); ++i)
        ASSERT_EQ(image.GetPixels()[i], 0x5A);

    RawImageBase plain;
    // The last argument leaves the pixels unallocated while the sizes are still recorded: two RGB
    // pixels are 6 bytes, padded to 8, and two rows make 16.
    ASSERT_EQ(plain.Create(2, 2, 3, 3, false, GL_UNSIGNED_BYTE, 0, GL_RGB, GL_RGB8, false, false, true), 0);
    EXPECT_EQ(plain.GetRowSize(), 8);
    EXPECT_EQ(plain.GetDataSize(), 16);
    EXPECT_EQ(plain.GetPixels(), nullptr);
    EXPECT_EQ(plain.GetLevelWidth(0), 2);
    EXPECT_EQ(plain.GetLevelWidth(1), -1);

    EXPECT_EQ(plain.Create(0, 4, 4, 4, false, GL_UNSIGNED_BYTE, 0, GL_RGBA, GL_RGBA8, false, false, false), -1);
    // The image would need 65536 * 65536 * 4 = 2^34 bytes, more than a 32-bit int holds. With no
    // pixels requested, the refusal has to come from the size and not from a failed allocation.
    EXPECT_EQ(plain.Create(65536, 65536, 4, 4, false, GL_UNSIGNED_BYTE, 0, GL_RGBA, GL_RGBA8, false, false, true), -1);
}

// A 2x2 box is (sum + 1) >> 2 and a pair is (a + b) >> 1. The sum 1 therefore gives 2 >> 2 = 0,
// the sum 3 gives 4 >> 2 = 1, and the pair 3 and 4 gives 7 >> 1 = 3 whether it lies in a row or in
// a column.
TEST(RawImageBase, BoxFilterAveragesWithRounding)
{
    auto filter8 = [](std::vector<uint8_t> src, int width, int height) {
        // One component per byte; rows padded to 4 bytes.
        const int srcRow = (width + 3) / 4 * 4;
        // The test lists its bytes without gaps but the filter reads padded rows, so a width of 2
        // is spread out to a row of 4.
        std::vector<uint8_t> padded(srcRow * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                padded[y * srcRow + x] = src[y * width + x];
        // Filled with a value none of the cases expects, so a filter that writes nothing is
        // noticed.
        std::vector<uint8_t> dst(16, 0xEE);
        EXPECT_FALSE(BoxFilterLevel(1, 1, false, width, height, padded.data(), dst.data(), false));
        return dst[0];
    };
    EXPECT_EQ(filter8({0, 0, 0, 1}, 2, 2), 0);
    EXPECT_EQ(filter8({1, 1, 1, 0}, 2, 2), 1);
    EXPECT_EQ(filter8({3, 4}, 1, 2), 3);
    EXPECT_EQ(filter8({3, 4}, 2, 1), 3);
    EXPECT_EQ(filter8({255, 255, 255, 254}, 2, 2), 255);

    // 32-bit components are summed without overflow.
    const uint32_t big[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE};
    // The sum is 4 * 0xFFFFFFFF - 1, and the added 1 makes it an exact multiple of 4. A 32-bit sum
    // would wrap and give a different result.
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

// Each channel of a packed pixel is averaged on its own, so no carry runs into its neighbour. The
// last argument tells the two layouts apart: false has the alpha in the top bit, true has it in
// the lowest.
TEST(RawImageBase, BoxFilterSplitsPackedChannels)
{
    auto pack1555 = [](int a, int r, int g, int b) { return uint16_t(a << 15 | r << 10 | g << 5 | b); };
    auto pack5551 = [](int r, int g, int b, int a) { return uint16_t(r << 11 | g << 6 | b << 1 | a); };
    // Two pixels wide, so the source row of 4 bytes needs no padding.
    const uint16_t src1555[4] = {pack1555(1, 31, 0, 4), pack1555(1, 30, 1, 4), pack1555(1, 0, 2, 5), pack1555(0, 1, 3, 5)};
    uint16_t out = 0;
    EXPECT_FALSE(BoxFilterLevel(2, 4, true, 2, 2, reinterpret_cast<const uint8_t*>(src1555), reinterpret_cast<uint8_t*>(&out), false));
    // The alpha bits 1, 1, 1, 0 give (3 + 1) >> 2 = 1, and the colours come to 15, 1 and 4.
    EXPECT_EQ(out, pack1555(1, (31 + 30 + 0 + 1 + 1) >> 2, (0 + 1 + 2 + 3 + 1) >> 2, (4 + 4 + 5 + 5 + 1) >> 2));

    const uint16_t src5551[4] = {pack5551(31, 0, 4, 1), pack5551(30, 1, 4, 0), pack5551(0, 2, 5, 0), pack5551(1, 3, 5, 0)};
    EXPECT_FALSE(BoxFilterLevel(2, 4, true, 2, 2, reinterpret_cast<const uint8_t*>(src5551), reinterpret_cast<uint8_t*>(&out), true));
    // Same colours as before, but a single alpha bit set gives (1 + 1) >> 2 = 0.
    EXPECT_EQ(out, pack5551(15, 1, 4, 0));
}

// True means refused. Most rows differ from a valid 2x2 request in one respect, so each reaches
// its own check.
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
        EXPECT_TRUE(BoxFilterRegion(c.bpp, c.components, c.packed, c.width, c.height, src, dst, c.y, c.x, c.rowLength, false));
    }
    // The counterpart that is accepted: even position, even size and an even row length.
    EXPECT_FALSE(BoxFilterRegion(1, 1, false, 2, 2, src, dst, 2, 2, 8, false));
}

TEST(RawImageBase, BuildMipmapsKeepsLevelZeroAndFiltersEachLevel)
{
    RawImageBase image = MakeRgba(4, 2, false);
    std::vector<uint8_t> level0(image.GetPixels(), image.GetPixels() + image.GetDataSize());
    ASSERT_TRUE(image.BuildMipmaps());
    // Building the chain does not turn the image into one created as mipmapped.
    EXPECT_FALSE(image.IsMipmapped());
    EXPECT_EQ(image.GetMaxLevel(), 2);
    ASSERT_EQ(image.GetDataSize(), 32 + 8 + 4);
    EXPECT_EQ(0, std::memcmp(image.GetPixels(), level0.data(), level0.size()));
    // Level 1 pixel (1, 0): the box of x 2..3, y 0..1.
    const uint8_t* level1 = image.GetPixels() + image.GetLevels()[1].offset;
    // The four values are 2, 3, 5 and 6 plus 50c, so the result is (16 + 200c + 1) >> 2 = 4 + 50c.
    // The largest value is 156, hence the wrap at 256 in MakeRgba plays no part here.
    for (int c = 0; c < 4; ++c) {
        const int sum = (2 + 50 * c) + (3 + 50 * c) + (5 + 50 * c) + (6 + 50 * c);
        EXPECT_EQ(level1[4 + c], (sum + 1) >> 2);
    }
    // Level 2 (1x1) from level 1 (2x1): pairs.
    const uint8_t* level2 = image.GetPixels() + image.GetLevels()[2].offset;
    // Level 1 holds 2 and 4 here, which gives 3.
    EXPECT_EQ(level2[0], (level1[0] + level1[4]) >> 1);

    RawImageBase compressed;
    // Create was never called on this image, so there is no level 0 to filter from.
    EXPECT_FALSE(compressed.BuildMipmaps());
}

TEST(RawImageBase, ScaleDownDropsTheLargestLevels)
{
    RawImageBase mipmapped = MakeRgba(512, 512, true);
    ASSERT_EQ(mipmapped.GetMaxLevel(), 9);
    // Copied by value, because ScaleDown replaces the records and the old offset is needed for the
    // comparison.
    const RawImageBase::Level level2 = mipmapped.GetLevels()[2];
    std::vector<uint8_t> expected(mipmapped.GetPixels() + level2.offset, mipmapped.GetPixels() + mipmapped.GetDataSize());
    // A factor of 4 halves twice, so two levels go: 512 becomes 128, and the last level moves from
    // 9 to 7. What remains is moved to the front, with offsets starting at 0 again.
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
    // Without a stored chain the pixels have to be filtered. The result must match level 2 of a
    // chain built from the same pixels, though the image itself is left without levels.
    RawImageBase reference = MakeRgba(512, 512, false);
    reference.BuildMipmaps();
    plain.ScaleDown(4);
    EXPECT_EQ(plain.GetWidth(), 128);
    EXPECT_FALSE(plain.IsMipmapped());
    EXPECT_TRUE(plain.GetLevels().empty());
    EXPECT_EQ(plain.GetMaxLevel(), 0);
    ASSERT_EQ(plain.GetDataSize(), 128 * 128 * 4);
    EXPECT_EQ(0, std::memcmp(plain.GetPixels(), reference.GetPixels() + reference.GetLevels()[2].offset, plain.GetDataSize()));

    RawImageBase small = MakeRgba(2, 2, true);
    small.ScaleDown(1024);   // the factor is held to the chain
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
    // Flipping all bits is certain to change the byte, so a shared buffer would show up as equal
    // values.
    image.GetPixels()[0] ^= 0xFF;
    EXPECT_NE(copy.GetPixels()[0], image.GetPixels()[0]);

    MemoryUsageReport report;
    copy.ReportMemory(report);
    ASSERT_NE(report.Find("RawImageAlloc"), nullptr);
    // The level records are counted along with the pixels.
    EXPECT_EQ(report.Find("RawImageAlloc")->bytes, copy.GetDataSize() + copy.GetLevels().size() * sizeof(RawImageBase::Level));
    EXPECT_EQ(report.Find("RawImageBase")->count, 1u);

    // Only the pixels go; the dimensions stay readable, and level lookups give null.
    copy.DropPixels();
    EXPECT_EQ(copy.GetPixels(), nullptr);
    EXPECT_EQ(copy.GetLevelData(0), nullptr);
    EXPECT_EQ(copy.GetWidth(), 8);
}

TEST(RawImageBase, PowerOfTwoSides)
{
    for (int side = 1; side <= 4096; side *= 2)
        EXPECT_TRUE(IsPowerOfTwoSide(side));
    // 8192 is a power of two but lies above the largest accepted side, 4096.
    for (int side : {0, -2, 3, 6, 300, 8192})
        EXPECT_FALSE(IsPowerOfTwoSide(side));
}
