/*
 * Tests the TGA writer, TgaImage, from its pixel buffer through the encoded bytes to a file on
 * disk. The file is then read back with a different class, TGAImage, the texture loader, whose
 * name differs only in case. Expected bytes are spelled out by hand, so that the writer is not
 * checked merely against itself.
 */
#include "libvorrel/render/TgaImage.h"

#include "libvorrel/render/images/TGAImage.h"
#include "tests/support/ScratchFolder.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

TEST(TgaImage, ScreenSizedImageHasTheExpectedDataAndFileSizes)
{
    TgaImage image(1024, 768, 24, 0, 0, 0);
    // 1024 x 768 x 3 bytes are 2,359,296; the 18-byte header brings the file to 2,359,314. Sizes
    // are stored low byte first, so 1024 (0x0400) appears as 0x00, 0x04.
    EXPECT_EQ(image.GetDataSize(), 2359296u);
    const std::vector<uint8_t> bytes = image.Encode();
    ASSERT_EQ(bytes.size(), 2359314u);
    // ID length, colour-map type, image type 2, empty colour map, origin 0, 1024 x 768, 24 bits, descriptor 0.
    const std::vector<uint8_t> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x04, 0x00, 0x03, 24, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18), header);
}

TEST(TgaImage, FillAndHeaderFollowTheDepth)
{
    struct Case { int bits; std::vector<uint8_t> firstPixels; };
    // The colour 10, 20, 30 is stored blue first. At 32 bits the fourth byte is 0, and at 8 bits
    // the pixels are 0 whatever the colour.
    const Case cases[] = {
        {8, {0, 0, 0}},
        {24, {30, 20, 10, 30, 20, 10}},
        {32, {30, 20, 10, 0, 30, 20, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        TgaImage image(3, 2, c.bits, 10, 20, 30);
        ASSERT_EQ(image.GetDataSize(), uint32_t(3 * 2 * c.bits / 8));
        const std::vector<uint8_t> bytes = image.Encode();
        // Rows are tight even where the texture layout pads them (3 pixels of 3 bytes).
        ASSERT_EQ(bytes.size(), 18u + image.GetDataSize());
        EXPECT_EQ(bytes[2], 2);
        EXPECT_EQ(bytes[16], c.bits);
        EXPECT_EQ(bytes[17], 0);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.begin() + 18 + int(c.firstPixels.size())),
                  c.firstPixels);
        // The buffer already has the file's layout, so Encode's output after the header must match
        // it byte for byte.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.end()),
                  std::vector<uint8_t>(image.GetData(), image.GetData() + image.GetDataSize()));
    }
}

TEST(TgaImage, UnsupportedShapesGiveAnEmptyImage)
{
    // A zero and a negative side, a width above the 65535 that the header's 16-bit field can hold,
    // and two depths other than 8, 24 and 32.
    const int shapes[][3] = {{0, 4, 24}, {4, -1, 24}, {70000, 1, 24}, {4, 4, 16}, {4, 4, 0}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << "x" << s[2]);
        TgaImage image(s[0], s[1], s[2], 1, 2, 3);
        EXPECT_EQ(image.GetDataSize(), 0u);
        EXPECT_TRUE(image.Encode().empty());
    }
}

TEST(TgaImage, WrittenFileReadsBackThroughTheTextureLoader)
{
    ScratchFolder folder;
    TgaImage image(4, 2, 24, 0, 0, 0);
    // Bottom row: blue, green, red, white; top row grey.
    const uint8_t bottom[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // A row is 4 x 3 = 12 bytes and the bottom row comes first, so the top row starts at byte 12.
    std::copy(std::begin(bottom), std::end(bottom), image.GetData());
    std::fill(image.GetData() + 12, image.GetData() + 24, uint8_t(128));
    ASSERT_EQ(image.WriteFile("Shot.tga"), 0);
    const std::vector<uint8_t> encoded = image.Encode();
    EXPECT_EQ(ReadHostFile("Shot.tga"), std::string(encoded.begin(), encoded.end()));

    TGAImage read;
    ASSERT_EQ(read.Load("Shot.tga", false, 0, false), 0);
    EXPECT_EQ(read.GetWidth(), 4);
    EXPECT_EQ(read.GetHeight(), 2);
    EXPECT_EQ(read.GetFormat(), GL_BGR);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(read.GetPixels()[i], bottom[i]) << i;
        // The second row is found by the loader's own row size, which need not equal the writer's
        // 12 bytes.
        EXPECT_EQ(read.GetPixels()[read.GetRowSize() + i], 128) << i;
    }
}

TEST(TgaImage, WriteFailuresAreReturned)
{
    ScratchFolder folder;
    TgaImage image(2, 2, 24, 1, 2, 3);
    EXPECT_EQ(image.WriteFile("missing/folder/x.tga"), -1);
    EXPECT_EQ(image.WriteFile(nullptr), -1);
    TgaImage empty(0, 0, 24, 1, 2, 3);
    // An image without data has its own code, -2, distinct from the -1 for a file that cannot be
    // opened.
    EXPECT_EQ(empty.WriteFile("empty.tga"), -2);
    EXPECT_EQ(image.WriteFile("back\\slash.tga"), -1);   // '\' separates folders: "back" does not exist
}
