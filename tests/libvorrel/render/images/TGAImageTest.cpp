/*
 * Loads TGA files made by the convert tool, compares every texel with convert's own decoding, and
 * checks the formats, padding, mipmaps, refusals and encoding of the image class. A typical test
 * writes a raw RGBA pattern to a temporary directory, converts it to TGA and puts the result in a
 * test archive. The name the archive returns is what Load takes, so the archive must exist before
 * Load is called. Files that convert would not produce are made by patching the header bytes of a
 * good one.
 */
#include "libvorrel/render/images/TGAImage.h"

#include "tests/libvorrel/render/ImageFixtures.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace fixtures;

namespace {

// One kind of TGA file for the parameterised test. The name serves as both file name and test name
// suffix, so it must be unique and hold only letters, digits and underscores, as gtest demands.
struct TgaCase
{
    const char* name;
    const char* options;   // convert options that choose the kind
    // Compared with header byte 16 of the file and with the depth the loaded image reports.
    int bits;
    // When set, convert is told to store the top row first, which shows as bit 5 of header byte
    // 17.
    bool topLeft;
};

// gtest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const TgaCase& c, std::ostream* out)
{
    *out << c.name;
}

// Texel (x, y) of a loaded image, y counted from the image's row 0, as RGBA.
void StoredRgba(const TGAImage& image, int x, int y, uint8_t out[4])
{
    // Rows are stepped by the stored row size, which includes padding. The multiplication comes
    // before the division: texel 3 at 24 bits starts at 3 * 24 / 8 = 9.
    const uint8_t* p = image.GetPixels() + y * image.GetRowSize() + x * image.GetBitsPerPixel() / 8;
    switch (image.GetBitsPerPixel()) {
    case 8:
        out[0] = out[1] = out[2] = p[0];
        out[3] = 255;
        break;
    case 16: {
        // The 16-bit texel is little-endian: one alpha bit on top, then five bits each of red,
        // green and blue.
        const int v = p[0] | p[1] << 8;
        // Scales 0..31 to 0..255, rounding to nearest through the added 15: 16 gives (4080 + 15) /
        // 31 = 132, and 31 gives exactly 255.
        auto expand = [](int five) { return static_cast<uint8_t>((five * 255 + 15) / 31); };
        out[0] = expand(v >> 10 & 31);
        out[1] = expand(v >> 5 & 31);
        out[2] = expand(v & 31);
        out[3] = v & 0x8000 ? 255 : 0;
        break;
    }
    default:
        // 24-bit and 32-bit texels are stored blue first. Without a fourth byte the alpha counts
        // as opaque.
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = image.GetBitsPerPixel() == 32 ? p[3] : 255;
        break;
    }
}

} // namespace

class TGAFromConvert : public testing::TestWithParam<TgaCase> {};

// The loader's rows and texels agree with convert's own reading of the same file, with row 0 at the
// bottom as the GL wants it.
TEST_P(TGAFromConvert, LoadsWhatConvertReads)
{
    const TgaCase& c = GetParam();
    const std::string dir = TempDir();
    TestArchive archive(dir);
    const int width = 8, height = 4;
    const std::string raw = WriteRgba(dir, "in", width, height, Pattern(width, height));
    const std::string file = dir + "/" + c.name + ".tga";
    ASSERT_TRUE(Convert("-size 8x4 -depth 8 rgba:" + raw + " " + c.options + (c.topLeft ? " -orient TopLeft " : " ") + file));
    const std::vector<uint8_t> bytes = ReadFile(file);
    ASSERT_GE(bytes.size(), 18u);
    // These checks guard the test itself: if convert picked another depth or row order than the
    // case names, the comparison below would exercise a different loader path.
    ASSERT_EQ(bytes[16], c.bits) << "convert made another depth";
    ASSERT_EQ((bytes[17] & 0x20) != 0, c.topLeft);
    const std::vector<uint8_t> decoded = DecodeRgba(file);
    ASSERT_EQ(decoded.size(), size_t(width * height * 4));

    const std::string name = archive.PutHostFile(file);
    // Each file is loaded in both row orders, so a bottom-first and a top-first file each go
    // through one load that keeps the rows and one that reverses them.
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down asked" : "bottom-up");
        TGAImage image;
        ASSERT_EQ(image.Load(name.c_str(), false, 4, topDown), 0);
        EXPECT_EQ(image.GetWidth(), width);
        EXPECT_EQ(image.GetHeight(), height);
        EXPECT_EQ(image.GetBitsPerPixel(), c.bits);
        EXPECT_EQ(image.IsTopDown(), topDown);
        EXPECT_STREQ(image.GetName(), name.c_str());
        EXPECT_EQ(image.GetRowSize(), RawImageBase::RowBytes(width, c.bits, image.GetComponents(), image.IsPacked()));
        // The low four bits of the descriptor give the number of alpha bits. When they are zero,
        // the file promises no alpha and only the three colour channels are compared.
        const bool alphaBits = (bytes[17] & 0x0F) != 0;
        // convert keeps the file's row order; the file's first row is the bottom unless bit 5 is set.
        const bool reversed = c.topLeft != topDown;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // With a top-first file and a bottom-up load, stored row 0 is matched with decoded
                // row 3 of 4, row 1 with row 2, and so on.
                const int fileRow = reversed ? height - 1 - y : y;
                uint8_t texel[4];
                StoredRgba(image, x, y, texel);
                const uint8_t* want = &decoded[(fileRow * width + x) * 4];
                // Only 16-bit texels get a tolerance, because widening five bits to eight may
                // round differently in convert than in StoredRgba. The other depths must match
                // exactly.
                for (int ch = 0; ch < (alphaBits ? 4 : 3); ++ch)
                    ASSERT_NEAR(texel[ch], want[ch], c.bits == 16 ? 1 : 0) << "x " << x << " y " << y << " ch " << ch;
            }
    }
}

// Covers each of the four depths once or twice. The lambda names the tests after the cases, where
// gtest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Kinds, TGAFromConvert, testing::Values(
    TgaCase{"grey_bottom", "-type Grayscale", 8, false},
    TgaCase{"grey_top", "-type Grayscale", 8, true},
    TgaCase{"rgb555_bottom", "-type TrueColor -depth 5", 16, false},
    TgaCase{"rgba5551_top", "-type TrueColorAlpha -depth 5", 16, true},
    TgaCase{"rgb_bottom", "-type TrueColor", 24, false},
    TgaCase{"rgb_top", "-type TrueColor", 24, true},
    TgaCase{"rgba_bottom", "-type TrueColorAlpha", 32, false},
    TgaCase{"rgba_top", "-type TrueColorAlpha", 32, true}),
    [](const testing::TestParamInfo<TgaCase>& info) { return std::string(info.param.name); });

TEST(TGAImage, FormatsFollowThePixelDepth)
{
    const std::string dir = TempDir();
    TestArchive archive(dir);
    const std::string raw = WriteRgba(dir, "in", 4, 4, Pattern(4, 4));
    // The eight-bit mode decides what a one-byte texel means: in the table below, the same
    // greyscale options give an alpha texture with 0 and a luminance texture with 4. The 16-bit
    // case counts as packed with four components, since one short holds all the channels.
    struct Case { const char* options; int eightBitMode; int internalFormat, format, type, components; bool packed; };
    const Case cases[] = {
        {"-type Grayscale", 0, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, 1, false},
        {"-type Grayscale", 4, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, false},
        {"-type TrueColor -depth 5", 0, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 4, true},
        {"-type TrueColor", 0, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3, false},
        {"-type TrueColorAlpha", 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The running number keeps the files apart, since two cases share the same options and
        // could not be told apart by them.
        const std::string file = dir + "/f" + std::to_string(n++) + ".tga";
        ASSERT_TRUE(Convert("-size 4x4 -depth 8 rgba:" + raw + " " + c.options + " " + file));
        TGAImage image;
        ASSERT_EQ(image.Load(archive.PutHostFile(file).c_str(), false, c.eightBitMode, false), 0);
        EXPECT_EQ(image.GetInternalFormat(), c.internalFormat);
        EXPECT_EQ(image.GetFormat(), c.format);
        EXPECT_EQ(image.GetType(), c.type);
        EXPECT_EQ(image.GetComponents(), c.components);
        EXPECT_EQ(image.IsPacked(), c.packed);
        EXPECT_FALSE(image.IsMipmapped());
        // Without mipmaps the data is just the four rows, padding included.
        EXPECT_EQ(image.GetDataSize(), image.GetRowSize() * 4);
    }
}

TEST(TGAImage, RowsArePaddedToFourBytes)
{
    const std::string dir = TempDir();
    TestArchive archive(dir);
    // At 24 bits a row of 4 texels takes 12 bytes and needs no padding, while a row of 2 takes 6
    // and is padded to 8.
    for (int side : {4, 2}) {
        const std::string raw = WriteRgba(dir, "in" + std::to_string(side), side, side, Pattern(side, side, true));
        const std::string file = dir + "/p" + std::to_string(side) + ".tga";
        ASSERT_TRUE(Convert("-size " + std::to_string(side) + "x" + std::to_string(side) + " -depth 8 rgba:" + raw + " -type TrueColor " + file));
        TGAImage image;
        ASSERT_EQ(image.Load(archive.PutHostFile(file).c_str(), false, 0, false), 0);
        EXPECT_EQ(image.GetRowSize(), side == 4 ? 12 : 8);
        if (side == 2)
            for (int y = 0; y < 2; ++y) {
                // Bytes 6 and 7 of each row are the padding, which must be zero rather than left
                // over from the file or memory.
                EXPECT_EQ(image.GetPixels()[y * 8 + 6], 0);
                EXPECT_EQ(image.GetPixels()[y * 8 + 7], 0);
            }
    }
}

TEST(TGAImage, MipmapsAreBuiltOnRequest)
{
    const std::string dir = TempDir();
    TestArchive archive(dir);
    const std::string raw = WriteRgba(dir, "in", 8, 4, Pattern(8, 4));
    const std::string file = dir + "/m.tga";
    ASSERT_TRUE(Convert("-size 8x4 -depth 8 rgba:" + raw + " -type TrueColorAlpha " + file));
    TGAImage image;
    ASSERT_EQ(image.Load(archive.PutHostFile(file).c_str(), true, 0, false), 0);
    EXPECT_TRUE(image.IsMipmapped());
    // 8x4 halves to 4x2, 2x1 and 1x1, so the last level is 3. At four bytes a texel the levels
    // take 128 + 32 + 8 + 4 = 172 bytes.
    EXPECT_EQ(image.GetMaxLevel(), 3);
    EXPECT_EQ(image.GetDataSize(), 8 * 4 * 4 + 4 * 2 * 4 + 2 * 1 * 4 + 4);
    const uint8_t* level0 = image.GetPixels();
    const uint8_t* level1 = image.GetLevelData(1);
    // The first texel of level 1 averages a 2x2 square of level 0, whose rows are 32 bytes apart.
    // Adding 1 before the shift rounds three quarters up but a half down: a sum of 11 gives 3, a
    // sum of 10 gives 2.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(level1[c], (level0[c] + level0[4 + c] + level0[32 + c] + level0[36 + c] + 1) >> 2);
}

TEST(TGAImage, RejectsWhatItCannotRead)
{
    const std::string dir = TempDir();
    TestArchive archive(dir);
    // 300 is not a power of two; the other three files keep a 4x4 size, so their size cannot be
    // the cause of a refusal.
    ASSERT_TRUE(Convert("-size 300x256 xc:red -type TrueColor " + dir + "/npot.tga"));
    ASSERT_TRUE(Convert("-size 4x4 xc:red -type Palette " + dir + "/palette.tga"));
    ASSERT_TRUE(Convert("-size 4x4 xc:red -type TrueColor -compress RLE " + dir + "/rle.tga"));
    ASSERT_TRUE(Convert("-size 4x4 xc:red -type TrueColor " + dir + "/good.tga"));
    for (const char* host : {"npot.tga", "palette.tga", "rle.tga"})
        archive.PutHostFile(dir + "/" + host);
    const std::vector<uint8_t> good = ReadFile(dir + "/good.tga");
    // The 18-byte header and 4 * 4 * 3 bytes of texels fill the file, with no trailer. The
    // truncated file below relies on this: dropping the last byte must remove texel data.
    ASSERT_EQ(good.size(), 18u + 48u);

    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    archive.Put("truncated.tga", truncated);
    archive.Put("header_only.tga", std::vector<uint8_t>(good.begin(), good.begin() + 10));
    std::vector<uint8_t> huge = good;
    // Width and height sit at bytes 12 and 14. The header now claims 4096 * 4096 * 3 bytes while
    // only 48 follow.
    PutU16(huge, 12, 4096);
    PutU16(huge, 14, 4096);
    archive.Put("huge.tga", huge);
    std::vector<uint8_t> depth15 = good;
    depth15[16] = 15;
    archive.Put("depth15.tga", depth15);
    std::vector<uint8_t> longId = good;
    longId[0] = 255;   // an image ID longer than the file
    archive.Put("longid.tga", longId);
    std::vector<uint8_t> zero = good;
    PutU16(zero, 12, 0);
    archive.Put("zero.tga", zero);

    // The name "missing" was never put in the archive, so it checks the path where the file cannot
    // be opened.
    for (const char* name : {"npot", "palette", "rle", "truncated", "header_only", "huge", "depth15", "longid", "zero", "missing"}) {
        SCOPED_TRACE(name);
        TGAImage image;
        EXPECT_EQ(image.Load((std::string(name) + ".tga").c_str(), true, 0, false), -1);
        // A failed load must leave the image empty, whichever stage it failed at.
        EXPECT_EQ(image.GetPixels(), nullptr);
        EXPECT_EQ(image.GetWidth(), 0);
    }
}

TEST(TGAImage, EncodesWhatItLoads)
{
    const std::string dir = TempDir();
    TestArchive archive(dir);
    const std::string raw = WriteRgba(dir, "in", 4, 2, Pattern(4, 2));
    const std::string file = dir + "/e.tga";
    ASSERT_TRUE(Convert("-size 4x2 -depth 8 rgba:" + raw + " -type TrueColorAlpha " + file));
    TGAImage image;
    ASSERT_EQ(image.Load(archive.PutHostFile(file).c_str(), false, 0, false), 0);
    // The encoded bytes must equal the file exactly, header included, not just decode to the same
    // texels.
    EXPECT_EQ(image.EncodeFile(), ReadFile(file));

    // A created 24-bit RGB image goes out with red and blue swapped, rows without padding.
    TGAImage created;
    ASSERT_EQ(created.Create(2, 1, 3, 3, false, GL_UNSIGNED_BYTE, 0, GL_RGB, GL_RGB8, false, false, false), 0);
    EXPECT_EQ(created.GetHeader().imageType, 2);
    // Zero means no alpha bits and a bottom-first row order.
    EXPECT_EQ(created.GetHeader().descriptor, 0);
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    std::copy(rgb, rgb + 6, created.GetPixels());
    const std::vector<uint8_t> bytes = created.EncodeFile();
    ASSERT_EQ(bytes.size(), 18u + 6u);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[12], 2);
    EXPECT_EQ(bytes[14], 1);
    EXPECT_EQ(bytes[16], 24);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.end()), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    WriteFile(dir + "/created.tga", bytes);
    // Decoding with convert checks the encoder independently of the loader: the colours come back
    // in RGB order with alpha filled in as 255.
    EXPECT_EQ(DecodeRgba(dir + "/created.tga"), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));

    TGAImage grey;
    ASSERT_EQ(grey.Create(4, 4, 1, 1, false, GL_UNSIGNED_BYTE, 7, GL_ALPHA, GL_ALPHA8, false, false, false), 0);
    // In the header, image type 3 is uncompressed greyscale and type 2, seen above, is
    // uncompressed true colour.
    EXPECT_EQ(grey.GetHeader().imageType, 3);
    TGAImage rgba;
    ASSERT_EQ(rgba.Create(4, 4, 4, 4, false, GL_UNSIGNED_BYTE, 7, GL_BGRA, GL_RGBA8, false, false, false), 0);
    // The descriptor's low bits now announce eight alpha bits.
    EXPECT_EQ(rgba.GetHeader().descriptor, 8);
}
