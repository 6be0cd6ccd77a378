/*
 * Checks that DDSImage turns DDS files into the expected pixels, formats and level layout, and
 * that it refuses files whose header and data disagree. The input is either written by convert
 * from a known pattern or built byte by byte with MakeDDS. Both kinds go into a TestArchive over a
 * temporary directory first, because Load finds a file by its name in the archive. The tests then
 * compare the getters with the file's own bytes, with a separate decode, or with values worked out
 * by hand. The second argument of Load decides whether the levels below the first are read as
 * well.
 */
#include "libvorrel/render/images/DDSImage.h"

#include "tests/libvorrel/render/ImageFixtures.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace fixtures;

namespace {

// Bytes of every level of a block-compressed chain in the file, from the DDS layout rules.
std::vector<int64_t> BlockLevelSizes(int width, int height, int levels, int blockBytes)
{
    // Blocks cover 4x4 pixels and are stored whole, so each side is held at 1 or more and then
    // rounded up to blocks. For 16x8 with 8-byte blocks the five levels take 64, 16, 8, 8 and 8
    // bytes: the last three are smaller than or as small as one block and still cost a full one.
    std::vector<int64_t> sizes;
    for (int level = 0; level < levels; ++level)
        sizes.push_back(int64_t((std::max(1, width >> level) + 3) / 4) * ((std::max(1, height >> level) + 3) / 4) * blockBytes);
    return sizes;
}

// Raw RGBA has no header, so convert must be told the size and depth on its command line. The
// result is a path on the host, which still has to pass through PutHostFile before Load can find
// it. A failed conversion is only recorded here, since gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::string MakeWithConvert(const std::string& dir, const std::string& name, int width, int height,
                            const std::string& options)
{
    const std::string raw = WriteRgba(dir, name, width, height, Pattern(width, height));
    const std::string file = dir + "/" + name + ".dds";
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    EXPECT_TRUE(Convert("-size " + size + " -depth 8 rgba:" + raw + " " + options + " " + file));
    return file;
}

} // namespace

TEST(DDSImage, ReadsBlockChainsFromConvert)
{
    const std::string dir = TempDir();
    TestArchive archive(dir);
    struct Case { const char* compression; int internalFormat, format, components, blockBytes; };
    const Case cases[] = {
        {"dxt1", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGB, 3, 8},
        {"dxt5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, 4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        // The mipmaps option counts the levels below the first, so 4 gives the five levels 16x8,
        // 8x4, 4x2, 2x1 and 1x1 that BlockLevelSizes is asked for.
        const std::string file = MakeWithConvert(dir, c.compression, 16, 8,
            std::string("-define dds:compression=") + c.compression + " -define dds:mipmaps=4");
        const std::vector<uint8_t> bytes = ReadFile(file);
        const std::vector<int64_t> sizes = BlockLevelSizes(16, 8, 5, c.blockBytes);

        DDSImage image;
        ASSERT_EQ(image.Load(archive.PutHostFile(file).c_str(), true, 0, false), 0);
        EXPECT_TRUE(image.IsCompressed());
        EXPECT_TRUE(image.IsMipmapped());
        EXPECT_EQ(image.GetInternalFormat(), c.internalFormat);
        EXPECT_EQ(image.GetFormat(), c.format);
        EXPECT_EQ(image.GetComponents(), c.components);
        EXPECT_EQ(image.GetBlockSize(), c.blockBytes);
        // A block holds 16 pixels, so 8 bytes make 4 bits per pixel and 16 bytes make 8.
        EXPECT_EQ(image.GetBitsPerPixel(), c.blockBytes * 8 / 16);
        EXPECT_EQ(image.GetMaxLevel(), 4);
        // Running sum of the level sizes: it must match both the offset in each record and the
        // place of the level in the file, because block levels are stored without padding.
        int64_t offset = 0;
        for (int level = 0; level <= 4; ++level) {
            const RawImageBase::Level* record = image.GetLevelRecord(0, level);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->width, std::max(1, 16 >> level));
            EXPECT_EQ(record->height, std::max(1, 8 >> level));
            EXPECT_EQ(record->offset, offset);
            // The pixel data of these files starts at byte 128, after the 4-byte magic and the
            // 124-byte header.
            EXPECT_EQ(0, std::memcmp(image.GetLevelData(level), bytes.data() + 128 + offset, sizes[level]));
            offset += sizes[level];
        }
        EXPECT_EQ(image.GetDataSize(), offset);
        // The chain must end exactly where the file ends, which also proves that the sizes
        // computed above are those convert wrote.
        EXPECT_EQ(128 + offset, static_cast<int64_t>(bytes.size()));

        DDSImage levelZero;
        // The same file loaded without its chain keeps just the first level, 64 bytes for dxt1 and
        // 128 for dxt5.
        ASSERT_EQ(levelZero.Load(archive.PutHostFile(file).c_str(), false, 0, false), 0);
        EXPECT_EQ(levelZero.GetDataSize(), sizes[0]);
        EXPECT_EQ(0, std::memcmp(levelZero.GetPixels(), bytes.data() + 128, sizes[0]));
    }
}

TEST(DDSImage, ChainSizeOfA256By128Dxt5)
{
    const std::string dir = TempDir();
    TestArchive archive(dir);
    const std::string file = MakeWithConvert(dir, "big", 256, 128, "-define dds:compression=dxt5 -define dds:mipmaps=8");
    DDSImage image;
    ASSERT_EQ(image.Load(archive.PutHostFile(file).c_str(), true, 0, false), 0);
    EXPECT_EQ(image.GetMaxLevel(), 8);
    // The nine levels take 32768 + 8192 + 2048 + 512 + 128 + 32 + 16 + 16 + 16 bytes. The last
    // three show the one-block minimum.
    EXPECT_EQ(image.GetDataSize(), 43728);
}

TEST(DDSImage, ReadsUncompressedColourFromConvert)
{
    const std::string dir = TempDir();
    TestArchive archive(dir);
    struct Case { const char* options; int bits, internalFormat, format, components; };
    const Case cases[] = {
        {"-define dds:compression=none", 32, GL_RGBA8, GL_BGRA, 4},
        {"-alpha off -define dds:compression=none", 24, GL_RGB8, GL_BGR, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // 6 pixels wide: 24-bit rows of 18 bytes are padded to 20 in memory.
        const std::string file = MakeWithConvert(dir, "u" + std::to_string(n++), 6, 4, std::string(c.options) + " -define dds:mipmaps=0");
        const std::vector<uint8_t> decoded = DecodeRgba(file);
        // Must hold before the loops below index into decoded.
        ASSERT_EQ(decoded.size(), 6u * 4u * 4u);
        DDSImage image;
        ASSERT_EQ(image.Load(archive.PutHostFile(file).c_str(), false, 0, false), 0);
        EXPECT_FALSE(image.IsCompressed());
        EXPECT_EQ(image.GetBitsPerPixel(), c.bits);
        EXPECT_EQ(image.GetInternalFormat(), c.internalFormat);
        EXPECT_EQ(image.GetFormat(), c.format);
        EXPECT_EQ(image.GetComponents(), c.components);
        EXPECT_EQ(image.GetRowSize(), RawImageBase::RowBytes(6, c.bits, c.components, false));
        // DDS rows run from the top, as convert reads them; the loader keeps that order.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // The product comes before the division, so x = 5 at 24 bits gives byte 15. Rows
                // are stepped by GetRowSize, not by 6 pixels, because of the padding.
                const uint8_t* p = image.GetPixels() + y * image.GetRowSize() + x * c.bits / 8;
                const uint8_t* want = &decoded[(y * 6 + x) * 4];
                // The image holds blue first while the decoded reference holds red first, so bytes
                // 0 and 2 change places in the comparison.
                EXPECT_EQ(p[2], want[0]);
                EXPECT_EQ(p[1], want[1]);
                EXPECT_EQ(p[0], want[2]);
                if (c.bits == 32) {
                    EXPECT_EQ(p[3], want[3]);
                }
            }
    }
}

TEST(DDSImage, UncompressedChainIsPaddedPerLevel)
{
    // A 24-bit 2x2 chain written by hand: level rows of 6 and 3 bytes in the file, 8 and 4 in memory.
    DDSHeader h;
    // The payload is 12 bytes for the 2x2 level and 3 for the 1x1 level, with nothing between rows
    // or levels.
    h.width = 2;
    h.height = 2;
    h.pfFlags = 0x40;
    h.bits = 24;
    std::vector<uint8_t> payload = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::string dir = TempDir();
    TestArchive archive(dir);
    archive.Put("chain.dds", MakeDDS(h, payload));
    DDSImage image;
    ASSERT_EQ(image.Load("chain.dds", true, 0, false), 0);
    ASSERT_EQ(image.GetDataSize(), 8 * 2 + 4);
    // The loader has to widen each row on its own: two zero bytes after each 6-byte row, one after
    // the 3-byte row. Copying the payload in one piece would shift the second row by two bytes.
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0, 13, 14, 15, 0};
    EXPECT_EQ(std::vector<uint8_t>(image.GetPixels(), image.GetPixels() + 20), expected);
    EXPECT_EQ(image.GetLevelRecord(0, 1)->rowSize, 4);
}

TEST(DDSImage, EightBitFormatsFollowTheMasks)
{
    const std::string dir = TempDir();
    TestArchive archive(dir);
    struct Case { uint32_t pfFlags; uint32_t red, alpha; int internalFormat; };
    // Where both masks are set, as in the last case, the alpha format wins.
    const Case cases[] = {
        {0x20000, 0xFF, 0, GL_LUMINANCE8},
        {0x2, 0, 0xFF, GL_ALPHA8},
        {0x1, 0xFF, 0xFF, GL_ALPHA8},
    };
    for (const Case& c : cases) {
        DDSHeader h;
        h.pfFlags = c.pfFlags;
        h.bits = 8;
        h.masks[0] = c.red;
        h.masks[3] = c.alpha;
        archive.Put("l.dds", MakeDDS(h, std::vector<uint8_t>(16, 7)));
        DDSImage image;
        ASSERT_EQ(image.Load("l.dds", false, 0, false), 0);
        EXPECT_EQ(image.GetInternalFormat(), c.internalFormat);
        EXPECT_EQ(image.GetComponents(), 1);
        EXPECT_EQ(image.GetRowSize(), 4);
    }
}

TEST(DDSImage, PackedSixteenBitFormats)
{
    const std::string dir = TempDir();
    TestArchive archive(dir);
    struct Case { uint32_t masks[4]; int internalFormat, type; };
    // The masks are in the order red, green, blue, alpha. Blue sits in the lowest bits, which is
    // what GL_BGRA with a _REV type describes: the first component is the least significant.
    const Case cases[] = {
        {{0x7C00, 0x03E0, 0x001F, 0x8000}, GL_RGB5_A1, GL_UNSIGNED_SHORT_1_5_5_5_REV},
        {{0x0F00, 0x00F0, 0x000F, 0xF000}, GL_RGBA4, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    };
    for (const Case& c : cases) {
        DDSHeader h;
        h.pfFlags = 0x41;
        h.bits = 16;
        std::copy(c.masks, c.masks + 4, h.masks);
        // 32 bytes are 4x4 pixels of 2 bytes, so a row is 8 bytes and needs no padding.
        archive.Put("p.dds", MakeDDS(h, std::vector<uint8_t>(32, 1)));
        DDSImage image;
        ASSERT_EQ(image.Load("p.dds", false, 0, false), 0);
        EXPECT_EQ(image.GetInternalFormat(), c.internalFormat);
        EXPECT_EQ(image.GetType(), c.type);
        EXPECT_EQ(image.GetFormat(), GL_BGRA);
        EXPECT_TRUE(image.IsPacked());
        EXPECT_EQ(image.GetRowSize(), 8);
    }
}

TEST(DDSImage, CubeMapsReadSixFaces)
{
    // Six 4x4 DXT1 faces, each with its 2x2 and 1x1 levels, as the format stores them.
    DDSHeader h;
    h.flags |= 0x20000;
    h.mipCount = 3;
    h.caps = 0x1008 | 0x400000;
    h.caps2 = 0xFE00;
    // All three levels fit in one 8-byte block. Each block is filled with face * 16 + level, so a
    // block read from the wrong place shows up: face 5, level 2 holds 82.
    std::vector<uint8_t> payload;
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 3; ++level)
            payload.insert(payload.end(), 8, static_cast<uint8_t>(face * 16 + level));
    const std::string dir = TempDir();
    TestArchive archive(dir);
    archive.Put("cube.dds", MakeDDS(h, payload));

    DDSImage chain;
    ASSERT_EQ(chain.Load("cube.dds", true, 0, false), 0);
    EXPECT_TRUE(chain.IsCubeMap());
    EXPECT_EQ(chain.GetDataSize(), 6 * 3 * 8);
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 3; ++level)
            EXPECT_EQ(chain.GetFaceLevelData(face, level)[0], face * 16 + level);
    // Faces count from 0 to 5, and one past the last gives null instead of an address beyond the
    // data.
    EXPECT_EQ(chain.GetFaceLevelData(6, 0), nullptr);

    // Without the chain each face still starts at its own data.
    DDSImage faces;
    // In the file a face begins 24 bytes after the one before it, although only 8 bytes of each
    // are kept. The loader must therefore step over the unread levels using the header's mip
    // count.
    ASSERT_EQ(faces.Load("cube.dds", false, 0, false), 0);
    EXPECT_EQ(faces.GetDataSize(), 6 * 8);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(faces.GetFaceLevelData(face, 0)[0], face * 16);

    // Five faces are read as a plain image.
    h.caps2 = 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000;
    // The payload is unchanged and still holds six faces, so the result depends on the caps alone:
    // one face, one level, 8 bytes.
    archive.Put("five.dds", MakeDDS(h, payload));
    DDSImage five;
    ASSERT_EQ(five.Load("five.dds", false, 0, false), 0);
    EXPECT_FALSE(five.IsCubeMap());
    EXPECT_EQ(five.GetDataSize(), 8);
}

TEST(DDSImage, VolumesKeepEachLevelsSlicesTogether)
{
    DDSHeader h;
    h.flags |= 0x800000;
    h.depth = 3;
    h.width = 2;
    h.height = 1;
    h.pfFlags = 0x41;
    h.bits = 32;
    h.caps2 = 0x200000;
    std::vector<uint8_t> payload;
    // A slice is 2x1 pixels of 4 bytes, filled with its number plus one.
    for (int slice = 0; slice < 3; ++slice)
        payload.insert(payload.end(), 8, static_cast<uint8_t>(slice + 1));
    const std::string dir = TempDir();
    TestArchive archive(dir);
    archive.Put("vol.dds", MakeDDS(h, payload));
    DDSImage image;
    ASSERT_EQ(image.Load("vol.dds", false, 0, false), 0);
    EXPECT_TRUE(image.IsVolume());
    EXPECT_EQ(image.GetDepth(), 3);
    EXPECT_EQ(image.GetDataSize(), 24);
    // For a volume the first argument of GetFaceLevelData picks the slice.
    for (int slice = 0; slice < 3; ++slice)
        EXPECT_EQ(image.GetFaceLevelData(slice, 0)[0], slice + 1);
}

// Files that lie about themselves fail cleanly, before anything of their size is allocated.
TEST(DDSImage, CraftedFilesFail)
{
    const std::string dir = TempDir();
    TestArchive archive(dir);
    struct Case { const char* name; std::vector<uint8_t> bytes; bool mipmapped; };
    std::vector<Case> cases;
    // The header is taken by value and turned into bytes at once, so a caller can change the same
    // header and add it again, as badPitch and cube do below.
    auto add = [&](const char* name, DDSHeader h, std::vector<uint8_t> payload, bool mipmapped = false) {
        cases.push_back({name, MakeDDS(h, payload), mipmapped});
    };
    DDSHeader dxt1;
    // Eight bytes hold the 4x4 level, but the chain was asked for and its 2x2 and 1x1 levels need
    // a block each, 24 bytes in all.
    add("missing levels", dxt1, std::vector<uint8_t>(8), true);
    DDSHeader huge;
    huge.width = huge.height = 0x40000;
    add("huge sides", huge, std::vector<uint8_t>(64));
    DDSHeader almostHuge;
    // 8192 x 8192 blocks of 8 bytes are 536870912 bytes. That still fits a 32-bit size, so it has
    // to be refused by comparing it with the 64 bytes present.
    almostHuge.width = almostHuge.height = 32768;
    add("huge data", almostHuge, std::vector<uint8_t>(64));
    DDSHeader wide;
    // Rounding this width up to blocks in 32-bit unsigned arithmetic would wrap: 0xFFFFFFFF + 3 is
    // 2, which divides to zero blocks.
    wide.width = 0xFFFFFFFF;
    add("width 2^32-1", wide, std::vector<uint8_t>(64));
    DDSHeader zero;
    zero.width = 0;
    add("zero width", zero, std::vector<uint8_t>(8));
    add("truncated blocks", dxt1, std::vector<uint8_t>(7));
    DDSHeader rgb565;
    rgb565.pfFlags = 0x40;
    rgb565.bits = 16;
    rgb565.masks[0] = 0xF800;
    rgb565.masks[1] = 0x07E0;
    rgb565.masks[2] = 0x001F;
    // The 32 bytes are enough for 4x4 pixels of 2 bytes, so it is the layout that is refused, not
    // the length.
    add("rgb 5-6-5", rgb565, std::vector<uint8_t>(32));
    DDSHeader badPitch;
    badPitch.pfFlags = 0x40;
    badPitch.bits = 32;
    badPitch.flags |= 0x8;
    badPitch.pitch = 8;   // less than 4 pixels of 4 bytes
    add("short pitch", badPitch, std::vector<uint8_t>(64));
    // Four rows of this pitch come to 8589934588 bytes, more than 32 bits can hold.
    badPitch.pitch = 0x7FFFFFFF;
    add("long pitch", badPitch, std::vector<uint8_t>(64));
    DDSHeader bigVolume;
    bigVolume.flags |= 0x800000;
    bigVolume.depth = 0xFFFFFFFF;
    bigVolume.pfFlags = 0x40;
    bigVolume.bits = 32;
    bigVolume.caps2 = 0x200000;
    // The 64 bytes are exactly one 4x4 slice of 4-byte pixels, so the first slice alone would look
    // valid.
    add("deep volume", bigVolume, std::vector<uint8_t>(64));
    DDSHeader cube;
    cube.caps = 0x1008;
    cube.caps2 = 0xFE00;
    // Six faces of one 8-byte block need 48 bytes, and 44 end in the middle of the last.
    add("five and a half faces", cube, std::vector<uint8_t>(44));
    cube.flags |= 0x20000;
    // The payload is now complete for one level per face, and the chain is not asked for. The
    // count still matters, because it sets the distance from one face to the next.
    cube.mipCount = 0xFFFFFFFF;
    add("cube with a lying mip count", cube, std::vector<uint8_t>(6 * 8));
    DDSHeader fourCC;
    fourCC.fourCC = "ATI2";
    add("unknown FourCC", fourCC, std::vector<uint8_t>(16));
    DDSHeader luminance16;
    luminance16.pfFlags = 0x20000;
    luminance16.bits = 16;
    add("16-bit luminance", luminance16, std::vector<uint8_t>(32));
    DDSHeader uncompressedShort;
    uncompressedShort.pfFlags = 0x40;
    uncompressedShort.bits = 24;
    // Four file rows of 12 bytes need 48, so a single byte is missing.
    add("short rows", uncompressedShort, std::vector<uint8_t>(47));
    std::vector<uint8_t> badMagic = MakeDDS(dxt1, std::vector<uint8_t>(8));
    badMagic[3] = 'X';
    cases.push_back({"bad magic", badMagic, false});
    cases.push_back({"short header", std::vector<uint8_t>(badMagic.begin(), badMagic.begin() + 60), false});
    cases.push_back({"empty", {}, false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        archive.Put("crafted.dds", c.bytes);
        DDSImage image;
        EXPECT_EQ(image.Load("crafted.dds", c.mipmapped, 0, false), -1);
        // A failed load must leave a new image in its empty state, with no pixels and no size
        // taken from the refused header.
        EXPECT_EQ(image.GetPixels(), nullptr);
        EXPECT_EQ(image.GetWidth(), 0);
    }
    DDSImage missing;
    EXPECT_EQ(missing.Load("nothing_here.dds", false, 0, false), -1);
    EXPECT_EQ(missing.Save(nullptr), -1);
}
