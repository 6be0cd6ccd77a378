#include "libvorrel/render/images/S3TCDecoder.h"

#include "tests/libvorrel/render/GLTestContext.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int SIDE = 16;   // 4 x 4 blocks
constexpr int BLOCKS = (SIDE / 4) * (SIDE / 4);

// A fixed-seed generator, so that every run checks the same blocks.
struct Lcg
{
    uint32_t state = 12345;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// A colour block: the two 565 colours as given and 16 two-bit indexes that use all four codes.
void ColourBlock(uint8_t* at, uint16_t c0, uint16_t c1, uint32_t indexes)
{
    PutU16(at, c0);
    PutU16(at + 2, c1);
    for (int i = 0; i < 4; ++i)
        at[4 + i] = static_cast<uint8_t>(indexes >> (8 * i));
}

// Blocks in both colour orders and with equal colours, so that each DXT1 block mode appears.
std::vector<uint8_t> ColourBlocks(Lcg& random)
{
    std::vector<uint8_t> blocks(size_t(BLOCKS) * 8);
    const uint32_t allCodes = 0xE4E4E4E4u;   // 0,1,2,3 in every row
    for (int b = 0; b < BLOCKS; ++b) {
        uint16_t a = static_cast<uint16_t>(random.Next());
        uint16_t c = static_cast<uint16_t>(random.Next());
        if (a == c)
            c ^= 0x0841;
        const uint16_t high = a > c ? a : c, low = a > c ? c : a;
        uint32_t indexes = b % 2 == 0 ? allCodes : random.Next() << 8 ^ random.Next();
        switch (b % 4) {
        case 0: ColourBlock(&blocks[size_t(b) * 8], high, low, indexes); break;   // four colours
        case 1: ColourBlock(&blocks[size_t(b) * 8], low, high, indexes); break;   // three colours and black
        case 2: ColourBlock(&blocks[size_t(b) * 8], low, low, indexes); break;    // equal: three-colour mode
        default: ColourBlock(&blocks[size_t(b) * 8], 0xFFFF, 0x0000, indexes); break;
        }
    }
    // Extremes of the 565 range in the three-colour mode.
    ColourBlock(&blocks[0], 0x0000, 0xFFFF, allCodes);
    ColourBlock(&blocks[8], 0xF800, 0x07FF, allCodes);
    return blocks;
}

// DXT3 or DXT5 blocks: an alpha half, then a colour block (given in both orders).
std::vector<uint8_t> AlphaBlocks(Lcg& random, bool interpolated)
{
    std::vector<uint8_t> colours = ColourBlocks(random);
    std::vector<uint8_t> blocks(size_t(BLOCKS) * 16);
    for (int b = 0; b < BLOCKS; ++b) {
        uint8_t* block = &blocks[size_t(b) * 16];
        for (int i = 0; i < 8; ++i)
            block[i] = static_cast<uint8_t>(random.Next());
        if (interpolated && b % 2 == 1 && block[0] > block[1])
            std::swap(block[0], block[1]);   // the six-value mode with 0 and 255
        if (interpolated && b == 2)
            block[0] = block[1] = 77;
        for (int i = 0; i < 8; ++i)
            block[8 + i] = colours[size_t(b) * 8 + i];
    }
    return blocks;
}

// What the GL makes of the blocks: uploaded as compressed level 0 and read back as RGBA8.
std::vector<uint8_t> GLDecode(GLenum format, const std::vector<uint8_t>& blocks)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, SIDE, SIDE, 0, static_cast<GLsizei>(blocks.size()),
                           blocks.data());
    std::vector<uint8_t> rgba(size_t(SIDE) * SIDE * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    return rgba;
}

TEST(S3TCDecoder, DecodesAsTheGLDoes)
{
    ASSERT_TRUE(gltest::Available()) << "no GL context";
    if (!gltest::HasExtension("GL_EXT_texture_compression_s3tc"))
        GTEST_SKIP() << "the driver decodes no S3TC";
    struct Case { const char* name; GLenum format; bool alphaHalf; bool interpolated; };
    const Case cases[] = {
        {"RGB DXT1", GL_COMPRESSED_RGB_S3TC_DXT1_EXT, false, false},
        {"RGBA DXT1", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, false, false},
        {"DXT3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, true, false},
        {"DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lcg random;
        std::vector<uint8_t> blocks = c.alphaHalf ? AlphaBlocks(random, c.interpolated) : ColourBlocks(random);
        std::vector<uint8_t> expected = GLDecode(c.format, blocks);
        ASSERT_EQ(gltest::GLErrorCode(), unsigned(GL_NO_ERROR));
        std::vector<uint8_t> decoded(expected.size(), 0xCD);
        ASSERT_TRUE(DecodeS3TC(static_cast<int>(c.format), SIDE, SIDE, blocks.data(), decoded.data()));
        // Interpolated values are fractions (a third, a half, a seventh of the way); decoders round
        // them differently (Mesa gives 84 and 169 for a third and two thirds of 255). A wrong block
        // mode is off by far more than one step.
        int mismatches = 0;
        for (size_t i = 0; i < decoded.size() && mismatches < 8; ++i) {
            if (std::abs(int(decoded[i]) - int(expected[i])) > 1) {
                ++mismatches;
                ADD_FAILURE() << "texel " << i / 4 % SIDE << "," << i / 4 / SIDE << " channel " << i % 4 << ": "
                              << int(decoded[i]) << ", the GL gives " << int(expected[i]);
            }
        }
    }
}

TEST(S3TCDecoder, ThreeColourModeOfOpaqueDXT1)
{
    // Colour 0 = pure blue (0x001F) is not greater than colour 1 = pure red (0xF800): three colours.
    uint8_t block[8];
    ColourBlock(block, 0x001F, 0xF800, 0xE4E4E4E4u);
    struct Case { GLenum format; uint8_t blackAlpha; };
    for (const Case c : {Case{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 255}, Case{GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0}}) {
        SCOPED_TRACE(c.format);
        uint8_t rgba[4 * 4 * 4];
        ASSERT_TRUE(DecodeS3TC(static_cast<int>(c.format), 4, 4, block, rgba));
        const uint8_t expected[4][4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, c.blackAlpha}};
        for (int x = 0; x < 4; ++x)
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(rgba[x * 4 + ch], expected[x][ch]) << "code " << x << " channel " << ch;
    }
}

TEST(S3TCDecoder, RefusesOtherFormatsAndClipsPartialBlocks)
{
    uint8_t block[8];
    ColourBlock(block, 0xFFFF, 0x0000, 0);
    uint8_t rgba[3 * 2 * 4 + 4];
    rgba[sizeof(rgba) - 1] = 0x5A;
    EXPECT_FALSE(DecodeS3TC(GL_RGBA8, 3, 2, block, rgba));
    ASSERT_TRUE(DecodeS3TC(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3, 2, block, rgba));
    for (int i = 0; i < 3 * 2 * 4; ++i)
        EXPECT_EQ(rgba[i], 255) << i;
    EXPECT_EQ(rgba[sizeof(rgba) - 1], 0x5A);   // nothing written past the 3 x 2 texels
}

} // namespace
