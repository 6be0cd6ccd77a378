/*
 * Unpacks S3TC-compressed texture blocks into plain RGBA8 pixels on the CPU. DecodeS3TC walks the
 * 4 x 4 blocks row by row, decodes each into a small texel buffer and copies the part inside the
 * image to the output. The colour decoder fills all four channels, so for DXT3 and DXT5 the alpha
 * decoder must run after it and overwrite the alpha.
 */
#include "libvorrel/render/images/S3TCDecoder.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// The top bits are repeated in the freed low bits, so that full intensity becomes 255 and not 248;
// a red of 16 gives 128 | 4 = 132.
void Expand565(uint16_t c, int out[3])
{
    const int r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    out[0] = r << 3 | r >> 2;
    out[1] = g << 2 | g >> 4;
    out[2] = b << 3 | b >> 2;
}

// The colours of a colour block. DXT1 blocks whose first colour is not greater than the second use
// three colours and black for index 3 (transparent black with one-bit alpha, opaque black without);
// the colour blocks of DXT3 and DXT5 always use four colours.
void DecodeColourBlock(const uint8_t* block, bool dxt1, bool oneBitAlpha, uint8_t texels[16][4])
{
    const uint16_t c0 = static_cast<uint16_t>(block[0] | block[1] << 8);
    const uint16_t c1 = static_cast<uint16_t>(block[2] | block[3] << 8);
    int colours[4][4];
    Expand565(c0, colours[0]);
    Expand565(c1, colours[1]);
    colours[0][3] = colours[1][3] = 255;
    // The order of the endpoints selects the palette, so the raw 16-bit values are compared, not
    // the expanded colours.
    const bool fourColours = !dxt1 || c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        if (fourColours) {
            colours[2][ch] = (2 * colours[0][ch] + colours[1][ch]) / 3;
            colours[3][ch] = (colours[0][ch] + 2 * colours[1][ch]) / 3;
        } else {
            colours[2][ch] = (colours[0][ch] + colours[1][ch]) / 2;
            colours[3][ch] = 0;
        }
    }
    colours[2][3] = 255;
    colours[3][3] = fourColours || !oneBitAlpha ? 255 : 0;
    const uint32_t bits = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i)
        for (int ch = 0; ch < 4; ++ch)
            texels[i][ch] = static_cast<uint8_t>(colours[bits >> (2 * i) & 3][ch]);
}

void DecodeExplicitAlpha(const uint8_t* block, uint8_t texels[16][4])
{
    for (int i = 0; i < 16; ++i) {
        // Two texels share a byte, low nibble first; times 17 spreads 0..15 evenly over 0..255, so
        // 8 becomes 136.
        const int nibble = block[i / 2] >> (4 * (i & 1)) & 15;
        texels[i][3] = static_cast<uint8_t>(nibble * 17);
    }
}

void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t texels[16][4])
{
    int alpha[8];
    alpha[0] = block[0];
    alpha[1] = block[1];
    // A greater first value gives six steps between the ends: 255 and 0 make alpha[2] = 6 * 255 /
    // 7 = 218. Otherwise there are four steps, and indices 6 and 7 mean 0 and 255.
    if (alpha[0] > alpha[1]) {
        for (int i = 1; i < 7; ++i)
            alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1]) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1]) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // An index has 3 bits and can straddle two bytes, so the six bytes are joined into one number
    // first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        texels[i][3] = static_cast<uint8_t>(alpha[bits >> (3 * i) & 7]);
}

} // namespace

bool DecodeS3TC(int internalFormat, int width, int height, const uint8_t* src, uint8_t* rgba)
{
    int blockBytes;
    switch (internalFormat) {
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
        blockBytes = 8;
        break;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
        blockBytes = 16;
        break;
    default:
        return false;
    }
    // Sides are rounded up to whole blocks: a width of 5 takes 2 blocks, and the test on x and y
    // below drops the texels past the edge.
    const int blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx) {
            const uint8_t* block = src + (int64_t(by) * blocksWide + bx) * blockBytes;
            uint8_t texels[16][4];
            if (blockBytes == 8) {
                DecodeColourBlock(block, true, internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, texels);
            } else {
                // The first eight bytes of a 16-byte block hold the alpha, the last eight the
                // colours.
                DecodeColourBlock(block + 8, false, false, texels);
                if (internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT)
                    DecodeExplicitAlpha(block, texels);
                else
                    DecodeInterpolatedAlpha(block, texels);
            }
            for (int i = 0; i < 16; ++i) {
                const int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x < width && y < height)
                    for (int ch = 0; ch < 4; ++ch)
                        rgba[(int64_t(y) * width + x) * 4 + ch] = texels[i][ch];
            }
        }
    }
    return true;
}
