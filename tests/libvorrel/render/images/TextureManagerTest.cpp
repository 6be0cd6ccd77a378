/*
 * Checks a texture manager from file or descriptor through to what the GL holds, by reading
 * texels, level sizes and parameters back. The GL tests make small pictures with known pixels,
 * load or create them to get an index, and call UpdateTexture, which uploads what is pending and
 * leaves the texture bound; the read-backs rely on that binding. The tests of plain bookkeeping
 * (slots, GL names, rectangles, formats) pass a null extensions pointer to Init and make no GL
 * calls of their own. Cases that end the process, or need the driver set up differently, run in a
 * child process and are judged by its exit code.
 */
#include "libvorrel/render/images/TextureManager.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "libvorrel/core/GLExtensions.h"
#include "tests/libvorrel/render/ImageFixtures.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "olk/LogFacility.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace fixtures;

namespace {

// Reads whatever texture is bound to the target, so the caller must bind first. The size comes
// from the GL rather than from the manager, and the caller gets it through width and height; a 4x2
// level gives 4 * 2 * 4 = 32 bytes.
std::vector<uint8_t> ReadLevel(GLenum target, int level, int& width, int& height)
{
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    // Rows of four-byte texels already fit an alignment of 4, but under a larger one left set,
    // such as 8, rows of odd width would be padded and could run past this tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Texels of a bound texture's level as RGBA8, rows from the GL's row 0.
std::vector<uint8_t> ReadTexels(TextureManager& manager, int index, int level = 0)
{
    // Must come before the read: it uploads pending changes and binds the texture. The read uses
    // the 2D target, so cube maps go through ReadLevel with a face target instead.
    manager.UpdateTexture(index);
    int width = 0, height = 0;
    return ReadLevel(GL_TEXTURE_2D, level, width, height);
}

// Gives each test a fresh manager, a temporary directory and an archive made over it, so indices,
// reference counts and files don't carry over between tests.
class TextureManagerGL : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests may take the
        // context for granted.
        ASSERT_TRUE(m_glAvailable) << "no GL context";
        m_manager.Init(&gltest::Extensions(), 0);
        m_dir = TempDir();
        m_archive = std::make_unique<TestArchive>(m_dir);
    }

    // Resetting an empty pointer does nothing, so this also holds when SetUp stopped at its
    // assertion before the archive was made.
    void TearDown() override { m_archive.reset(); }

    // Gives the host path for an archive name. It fits the names MakeTga returns because those
    // files lie directly in m_dir.
    std::string Host(const std::string& name) const { return m_dir + "/" + name; }

    // A TGA file by convert from the test pattern, put into the archive; its name there.
    std::string MakeTga(const std::string& name, int width, int height, const std::string& options)
    {
        const std::string raw = WriteRgba(m_dir, name, width, height, Pattern(width, height));
        const std::string file = m_dir + "/" + name + ".tga";
        // Raw RGBA has no header, so size and depth are spelled out before the input name. The
        // check is an EXPECT because an ASSERT returns without a value and can't be used in a
        // function that returns a string.
        EXPECT_TRUE(Convert("-size " + std::to_string(width) + "x" + std::to_string(height) + " -depth 8 rgba:" + raw +
                            " " + options + " " + file));
        return m_archive->PutHostFile(file);
    }

    const bool m_glAvailable = gltest::Available();   // before the manager
    // The first flag, when true, turns rectangle updates into whole uploads; the last argument is
    // the texture scale, where 1 keeps files at full size and 2 halves them.
    TextureManager m_manager{false, false, 1};
    std::string m_dir;
    std::unique_ptr<TestArchive> m_archive;
};

} // namespace

// One picture kind with the load settings it needs. The name serves both as file name and as test
// name suffix, so it must be unique and hold just letters, digits and underscores.
struct TgaUploadCase
{
    const char* name;
    const char* options;
    // Matters for 8-bit files: 0 makes them alpha textures and 4 luminance textures.
    int eightBitMode;
    // Adds an option that stores the rows top first, which reverses the row order the comparison
    // expects.
    bool topLeft;
};

// googletest finds this by argument-dependent lookup and prints the case name in failures; without
// it the struct would be shown as raw bytes.
void PrintTo(const TgaUploadCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextureUploadFromTga : public TextureManagerGL, public testing::WithParamInterface<TgaUploadCase> {};

// Read-back texels equal convert's reading of the file, row 0 being the file's bottom row.
TEST_P(TextureUploadFromTga, TexelsMatchTheFile)
{
    const TgaUploadCase& c = GetParam();
    const std::string file = MakeTga(c.name, 8, 4, std::string(c.options) + (c.topLeft ? " -orient TopLeft" : ""));
    const std::vector<uint8_t> bytes = ReadFile(Host(file));
    const std::vector<uint8_t> decoded = DecodeRgba(Host(file));
    ASSERT_EQ(decoded.size(), 8u * 4u * 4u);
    // Loaded as static (keep mode 1) and without mipmaps, so the GL gets level 0 alone and the
    // manager has no reason to hold on to the pixels.
    const int index = m_manager.LoadTextureEx(file.c_str(), c.eightBitMode, false, false, 1, false, false, false);
    ASSERT_GE(index, 0);
    const std::vector<uint8_t> texels = ReadTexels(m_manager, index);
    ASSERT_EQ(texels.size(), decoded.size());
    // In a TGA header byte 16 is the bits per pixel and the low four bits of byte 17 count the
    // alpha bits. They are taken from the file because convert decides how it encodes the picture.
    const int depth = bytes[16];
    const bool alphaBits = (bytes[17] & 0x0F) != 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t* got = &texels[(y * 8 + x) * 4];
            // For a top-left file, GL row 0 is compared with decoded row 3, row 1 with row 2 and
            // so on; otherwise the rows pair up directly.
            const uint8_t* want = &decoded[((c.topLeft ? 3 - y : y) * 8 + x) * 4];
            SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
            if (depth == 8) {   // an alpha texture reads back as alpha, a luminance one as red
                EXPECT_EQ(got[c.eightBitMode == 4 ? 0 : 3], want[0]);
                continue;
            }
            // Widening five bits to eight can round differently in the driver and in convert, so
            // 16-bit files may differ by 1; deeper files must match exactly.
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(got[ch], want[ch], depth == 16 ? 1 : 0);
            // Without declared alpha bits the fourth channel has no counterpart in the file, so it
            // is left out of the comparison.
            if (alphaBits) {
                EXPECT_EQ(got[3], want[3]);
            }
        }
    // A static texture gives its pixels up once the GL holds them.
    EXPECT_EQ(m_manager.GetTextureImage(index)->GetPixels(), nullptr);
}

// Both row orders occur among the cases, and the four-channel kind runs with each, so a flip that
// goes wrong can be told from a format that goes wrong.
INSTANTIATE_TEST_SUITE_P(Kinds, TextureUploadFromTga, testing::Values(
    TgaUploadCase{"alpha", "-type Grayscale", 0, false},
    TgaUploadCase{"luminance", "-type Grayscale", 4, true},
    TgaUploadCase{"rgb5551", "-type TrueColorAlpha -depth 5", 0, false},
    TgaUploadCase{"rgb", "-type TrueColor", 0, true},
    TgaUploadCase{"rgba", "-type TrueColorAlpha", 0, false},
    TgaUploadCase{"rgba_top", "-type TrueColorAlpha", 0, true}),
    [](const testing::TestParamInfo<TgaUploadCase>& info) { return std::string(info.param.name); });

// A 16x8 picture with four further mipmaps has the levels 16x8, 8x4, 4x2, 2x1 and 1x1, which
// covers levels smaller than a 4x4 block as well as whole ones.
TEST_F(TextureManagerGL, DxtChainsUploadEveryLevel)
{
    // Without the extension the blocks are decoded and uploaded as RGBA, and the checks for
    // compressed storage below would have nothing to look at.
    ASSERT_TRUE(gltest::Extensions().Has(GLExtensions::EXT_texture_compression_s3tc));
    for (const char* compression : {"dxt1", "dxt5"}) {
        SCOPED_TRACE(compression);
        const std::string raw = WriteRgba(m_dir, compression, 16, 8, Pattern(16, 8));
        const std::string file = m_dir + "/" + compression + ".dds";
        ASSERT_TRUE(Convert("-size 16x8 -depth 8 rgba:" + raw + " -define dds:compression=" + compression +
                            " -define dds:mipmaps=4 " + file));
        const std::vector<uint8_t> bytes = ReadFile(file);
        const std::vector<uint8_t> decoded = DecodeRgba(file);
        // Both formats cover 4x4 texels per block: DXT1 in 8 bytes, DXT5 in 16.
        const int blockBytes = std::string(compression) == "dxt1" ? 8 : 16;

        const int index = m_manager.LoadTexture(m_archive->PutHostFile(file).c_str());
        ASSERT_GE(index, 0);
        // LoadTexture takes no keep mode; this pins down that it loads static textures.
        EXPECT_EQ(m_manager.GetKeepMode(index), 1);
        m_manager.UpdateTexture(index);
        // Every level holds exactly the file's blocks of that level.
        size_t offset = 128;
        // The offset starts at 128 because the file's 4-byte magic and 124-byte header come before
        // the blocks of level 0.
        for (int level = 0; level <= 4; ++level) {
            GLint compressedSize = 0, isCompressed = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED, &isCompressed);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &compressedSize);
            // Each side halves on its own and stops at 1, so level 4 is 1x1 although 8 >> 4 is 0.
            const int w = std::max(1, 16 >> level), h = std::max(1, 8 >> level);
            // Sides are rounded up to whole blocks. In DXT1 level 0 takes 4 * 2 * 8 = 64 bytes,
            // level 1 takes 2 * 1 * 8 = 16, and levels 2 to 4 take 8 each, one block however small
            // the level.
            const int size = ((w + 3) / 4) * ((h + 3) / 4) * blockBytes;
            // These two stop the test before the read below: asking for the compressed image of an
            // uncompressed level is a GL error, and a larger level would overrun the buffer.
            ASSERT_TRUE(isCompressed);
            ASSERT_EQ(compressedSize, size);
            std::vector<uint8_t> blocks(size);
            glGetCompressedTexImage(GL_TEXTURE_2D, level, blocks.data());
            EXPECT_EQ(0, std::memcmp(blocks.data(), bytes.data() + offset, size)) << "level " << level;
            offset += size;
        }
        // Level 0 decodes to what convert decodes, within the rounding of the colour interpolation.
        const std::vector<uint8_t> texels = gltest::DrawTexels(m_manager.GetGLName(index), 16, 8);
        ASSERT_EQ(texels.size(), decoded.size());
        for (size_t i = 0; i < texels.size(); ++i)
            ASSERT_NEAR(texels[i], decoded[i], 3) << "byte " << i;
        // GL error flags stay set until read, so this also catches an error raised by an earlier
        // call in the loop.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(TextureManagerGL, UncompressedDdsIsExact)
{
    const std::string raw = WriteRgba(m_dir, "u", 6, 4, Pattern(6, 4));
    const std::string file = m_dir + "/u.dds";
    // With alpha off and three bytes per pixel, a row of 6 takes 18 bytes, no multiple of 4, so a
    // wrong unpack alignment would shear the picture. Zero mipmaps leaves a single level, matching
    // the load without mipmaps below.
    ASSERT_TRUE(Convert("-size 6x4 -depth 8 rgba:" + raw + " -alpha off -define dds:compression=none -define dds:mipmaps=0 " + file));
    const std::vector<uint8_t> decoded = DecodeRgba(file);
    const int index = m_manager.LoadTextureEx(m_archive->PutHostFile(file).c_str(), 0, false, false, 1, false, false, false);
    ASSERT_GE(index, 0);
    EXPECT_EQ(ReadTexels(m_manager, index), decoded);
}

// Each uncompressed kind of DDS, made here with known pixels, reads back texel for texel.
TEST_F(TextureManagerGL, UncompressedDdsKindsReadBackExactly)
{
    struct Case
    {
        const char* name;
        // The masks stand in red, green, blue, alpha order and pick their bits out of a
        // little-endian pixel; a zero mask means the file has no such channel.
        uint32_t pfFlags, bits, masks[4];
        std::vector<uint8_t> pixels;     // 2x1, as in the file
        std::vector<uint8_t> expected;   // RGBA of both texels
    };
    // In rgb5a1 the bytes 0x00, 0xFC make 0xFC00, which is the alpha bit 0x8000 plus full red
    // 0x7C00, so the texel reads 255, 0, 0, 255. The next pair makes 0x001F: full blue with alpha
    // 0. Where the alpha mask is zero the GL supplies 255.
    const Case cases[] = {
        {"bgra32", 0x41, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, {10, 20, 30, 40, 50, 60, 70, 80},
         {30, 20, 10, 40, 70, 60, 50, 80}},
        {"bgr24", 0x40, 24, {0xFF0000, 0xFF00, 0xFF, 0}, {10, 20, 30, 40, 50, 60}, {30, 20, 10, 255, 60, 50, 40, 255}},
        {"rgb5a1", 0x41, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x00, 0xFC, 0x1F, 0x00},
         {255, 0, 0, 255, 0, 0, 255, 0}},
        {"rgba4", 0x41, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x0F, 0xF0, 0xF0, 0x0F},
         {0, 0, 255, 255, 255, 255, 0, 0}},
        // Read back as RGBA, luminance comes in red alone.
        {"luminance8", 0x20000, 8, {0xFF, 0, 0, 0}, {0x40, 0xC0}, {0x40, 0, 0, 255, 0xC0, 0, 0, 255}},
        {"alpha8", 0x2, 8, {0, 0, 0, 0xFF}, {0x40, 0xC0}, {0, 0, 0, 0x40, 0, 0, 0, 0xC0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new header each time keeps the masks and flags of one case out of the next; fields not
        // set here keep their defaults.
        DDSHeader header;
        header.width = 2;
        header.height = 1;
        header.pfFlags = c.pfFlags;
        // With no four-character code, the pixels are described by the flags, bit count and masks
        // alone.
        header.fourCC = nullptr;
        header.bits = c.bits;
        std::copy(c.masks, c.masks + 4, header.masks);
        const std::string name = std::string(c.name) + ".dds";
        // The entries aren't released between cases, so each needs its own name; a repeated one
        // could be answered with the earlier texture.
        m_archive->Put(name, MakeDDS(header, c.pixels));
        const int index = m_manager.LoadTextureEx(name.c_str(), 0, false, false, 1, false, false, false);
        ASSERT_GE(index, 0);
        EXPECT_EQ(ReadTexels(m_manager, index), c.expected);
    }
}

// A chain of 24-bit levels: each level's rows are padded to 4 bytes in memory and read back as the
// file holds them.
TEST_F(TextureManagerGL, UncompressedDdsChainUploadsEveryLevel)
{
    const std::string raw = WriteRgba(m_dir, "chain", 8, 4, Pattern(8, 4));
    const std::string file = m_dir + "/chain.dds";
    // Three mipmaps below 8x4 give 4x2, 2x1 and 1x1. At three bytes per pixel the levels take 96,
    // 24, 6 and 3 bytes, and the last two have rows that aren't multiples of 4.
    ASSERT_TRUE(Convert("-size 8x4 -depth 8 rgba:" + raw +
                        " -alpha off -define dds:compression=none -define dds:mipmaps=3 " + file));
    const std::vector<uint8_t> bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 128u);
    // Byte 88 is the low byte of the bit count in the DDS header. The offsets below step by three
    // bytes per pixel, so any other format would compare the wrong bytes; the size check above
    // keeps this access in range.
    ASSERT_EQ(bytes[88], 24) << "convert wrote another pixel format";
    // Mipmaps are requested here, so that the levels stored in the file are uploaded too.
    const int index = m_manager.LoadTextureEx(m_archive->PutHostFile(file).c_str(), 0, false, false, 1, true, false, false);
    ASSERT_GE(index, 0);
    size_t offset = 128;
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const std::vector<uint8_t> texels = ReadTexels(m_manager, index, level);
        const int w = std::max(1, 8 >> level), h = std::max(1, 4 >> level);
        ASSERT_EQ(texels.size(), size_t(w) * h * 4);
        for (int i = 0; i < w * h; ++i) {
            // The file stores blue first and the GL returns red first, so channels 0 and 2 change
            // places.
            EXPECT_EQ(texels[i * 4 + 0], bytes[offset + i * 3 + 2]) << i;
            EXPECT_EQ(texels[i * 4 + 1], bytes[offset + i * 3 + 1]) << i;
            EXPECT_EQ(texels[i * 4 + 2], bytes[offset + i * 3 + 0]) << i;
        }
        // Levels follow each other in the file without row padding: the 2x1 level moves the offset
        // by 6 bytes, not 8.
        offset += size_t(w) * h * 3;
    }
    // 128 + 96 + 24 + 6 + 3 = 257 must be the whole file; otherwise the loop has missed levels or
    // misread their sizes.
    EXPECT_EQ(offset, bytes.size());
}

TEST_F(TextureManagerGL, CubeMapDdsUploadsSixFaces)
{
    DDSHeader header;
    header.width = header.height = 1;
    header.pfFlags = 0x41;
    header.fourCC = nullptr;
    header.bits = 32;
    header.masks[0] = 0xFF0000;
    header.masks[1] = 0xFF00;
    header.masks[2] = 0xFF;
    header.masks[3] = 0xFF000000u;
    header.caps = 0x1008;
    // In the DDS format this is the cube map bit 0x200 together with the six face bits 0xFC00.
    header.caps2 = 0xFE00;
    std::vector<uint8_t> faces;
    // Each face gets its own colour, so swapped faces show up. Face 2 is stored as blue 20, green
    // 40, red 60 and must read back as 60, 40, 20; the largest value, 5 * 30 = 150, still fits a
    // byte.
    for (uint8_t face = 0; face < 6; ++face)
        faces.insert(faces.end(), {uint8_t(face * 10), uint8_t(face * 20), uint8_t(face * 30), 255});
    m_archive->Put("sky.dds", MakeDDS(header, faces));
    const int index = m_manager.LoadTextureEx("sky.dds", 0, false, false, 1, false, true, false);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(m_manager.GetTextureImage(index)->IsCubeMap());
    m_manager.UpdateTexture(index);
    GLint bound = 0;
    // Shows that the update bound the texture to the cube map target; the face reads below depend
    // on it.
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), m_manager.GetGLName(index));
    for (int face = 0; face < 6; ++face) {
        int width = 0, height = 0;
        // The six face targets are consecutive enum values, in the same order in which a DDS file
        // stores its faces, so the face number can simply be added.
        const std::vector<uint8_t> texel = ReadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, width, height);
        const std::vector<uint8_t> expected = {uint8_t(face * 30), uint8_t(face * 20), uint8_t(face * 10), 255};
        EXPECT_EQ(texel, expected) << face;
    }
    // Unbinding must act on the target that the entry uses: afterwards the cube map binding is 0.
    m_manager.UnbindTexture(index);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(TextureManagerGL, SameFileIsSharedAndReleasedAtZero)
{
    const std::string file = MakeTga("shared", 4, 4, "-type TrueColorAlpha");
    const int a = m_manager.LoadTexture(file.c_str());
    ASSERT_GE(a, 0);
    std::string otherCase = file;
    otherCase.replace(otherCase.size() - 4, 4, ".TGA");   // names compare without regard to case
    const int b = m_manager.LoadTexture(otherCase.c_str());
    EXPECT_EQ(a, b);
    EXPECT_EQ(m_manager.GetEntry(a)->refCount, 2);

    // Each of the next three loads differs from the first in one setting: repeat, no mipmaps, or
    // keep mode 0. Such settings take part in finding an existing entry, so each gets its own and
    // four are in use, with the first counted twice by reference.
    const int repeated = m_manager.LoadTextureEx(file.c_str(), 0, true, false, 1, true, false, false);
    EXPECT_NE(repeated, a);
    const int unmipped = m_manager.LoadTextureEx(file.c_str(), 0, false, false, 1, false, false, false);
    EXPECT_NE(unmipped, a);
    EXPECT_NE(unmipped, repeated);
    const int mutableOne = m_manager.LoadTextureEx(file.c_str(), 0, false, false, 0, true, false, false);
    EXPECT_NE(mutableOne, a);
    EXPECT_EQ(m_manager.GetUsedCount(), 4);

    // A GL name counts as a texture for glIsTexture once it has been bound, so the update has to
    // come before the checks.
    m_manager.UpdateTexture(a);
    const GLuint name = m_manager.GetGLName(a);
    EXPECT_TRUE(glIsTexture(name));
    // Releasing returns 0 both when references remain and when the last one goes. The count falls
    // from 2 to 1 here, so the delete flag has no effect yet.
    EXPECT_EQ(m_manager.ReleaseTexture(a, true), 0);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(m_manager.GetEntry(a)->refCount, 1);
    // This takes the last reference: the GL texture and the entry go together, the name becomes
    // free, and one more release finds no entry and returns -1.
    EXPECT_EQ(m_manager.ReleaseTexture(a, true), 0);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(m_manager.GetEntry(a), nullptr);
    // IsGLNameInUse counts from zero, so GL name 1 is asked for as 0.
    EXPECT_FALSE(m_manager.IsGLNameInUse(static_cast<int>(name) - 1));
    EXPECT_EQ(m_manager.ReleaseTexture(a, true), -1);

    // Released without deleting, an entry waits for the purge.
    m_manager.UpdateTexture(repeated);
    const GLuint repeatedName = m_manager.GetGLName(repeated);
    // The count reaches zero here but the entry stays in the table, where a purge can find it.
    EXPECT_EQ(m_manager.ReleaseTexture(repeated, false), 0);
    EXPECT_NE(m_manager.GetEntry(repeated), nullptr);
    m_manager.PurgeUnused();
    EXPECT_EQ(m_manager.GetEntry(repeated), nullptr);
    EXPECT_FALSE(glIsTexture(repeatedName));
    // Four entries, less the one deleted on release and the one purged.
    EXPECT_EQ(m_manager.GetUsedCount(), 2);
}

TEST_F(TextureManagerGL, MipmapFilterWithoutMipmapsBecomesLinear)
{
    const std::string file = MakeTga("filter", 4, 4, "-type TrueColor");
    TextureSampler sampler;
    // Code 5 is a filter that needs mipmaps, while the load below asks for none. Sampling such a
    // texture through it would leave it incomplete in the GL, so the stored code becomes 1, plain
    // linear.
    sampler.minFilter = 5;
    const int index = m_manager.LoadFromFile(file.c_str(), 1, false, 0, sampler, false, false, false);
    ASSERT_GE(index, 0);
    EXPECT_EQ(m_manager.GetSampler(index)->minFilter, 1);
    // The entry was stored with filter 1, yet asking again with 5 must find it. That works when
    // the request is corrected before it is compared; compared as it came, it would add a second
    // entry.
    EXPECT_EQ(m_manager.LoadFromFile(file.c_str(), 1, false, 0, sampler, false, false, false), index);
    EXPECT_EQ(m_manager.GetEntry(index)->refCount, 2);
    m_manager.UpdateTexture(index);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
}

TEST_F(TextureManagerGL, SamplerReachesTheGL)
{
    const std::string file = MakeTga("sampler", 4, 4, "-type TrueColor");
    TextureSampler sampler;
    // These are the manager's own codes, not GL enums: 2 becomes nearest-mipmap-nearest, 0
    // nearest, wrap 1 repeat and wrap 7 clamp. Mipmaps are on in the load below, so the mipmap
    // filter is kept.
    sampler.minFilter = 2;
    sampler.magFilter = 0;
    sampler.wrapS = 1;
    sampler.wrapT = 7;
    sampler.anisotropy = 4;
    const int index = m_manager.LoadFromFile(file.c_str(), 1, true, 0, sampler, false, false, false);
    ASSERT_GE(index, 0);
    m_manager.UpdateTexture(index);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST_MIPMAP_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_CLAMP);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
    EXPECT_EQ(value, 4);
    // The levels come from the image's own box filter: level 2 of a 4x4 image is its 1x1 average.
    int width = 0, height = 0;
    const std::vector<uint8_t> level2 = ReadLevel(GL_TEXTURE_2D, 2, width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(level2.size(), 4u);
}

TEST_F(TextureManagerGL, UnknownExtensionsFail)
{
    const std::string file = MakeTga("plain", 4, 4, "-type TrueColor");
    // The same valid TGA bytes go in under other names, so the failures come from the extension or
    // the lack of one and not from the contents.
    m_archive->Put("plain.bmp", ReadFile(Host(file)));
    m_archive->Put("plain", ReadFile(Host(file)));
    EXPECT_EQ(m_manager.LoadTexture("plain.bmp"), -1);
    EXPECT_EQ(m_manager.LoadTexture("plain"), -1);
    EXPECT_EQ(m_manager.LoadTexture("missing.tga"), -1);
    EXPECT_EQ(m_manager.LoadTexture(nullptr), -1);
    // A failed load must not leave a used slot behind.
    EXPECT_EQ(m_manager.GetUsedCount(), 0);
}

TEST_F(TextureManagerGL, CraftedFilesFailCleanly)
{
    const std::string good = MakeTga("good", 4, 4, "-type TrueColor");
    std::vector<uint8_t> tga = ReadFile(Host(good));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::vector<uint8_t> hugeTga = tga;
    // Bytes 12 and 14 of a TGA header hold width and height. The file now claims 4096x4096 but
    // still has the data of a 4x4 picture.
    PutU16(hugeTga, 12, 4096);
    PutU16(hugeTga, 14, 4096);
    files.push_back({"huge.tga", hugeTga});
    files.push_back({"cut.tga", std::vector<uint8_t>(tga.begin(), tga.end() - 5)});
    DDSHeader dds;
    dds.width = dds.height = 16;
    files.push_back({"more_mips_than_data.dds", MakeDDS(dds, std::vector<uint8_t>(128))});
    DDSHeader pitch;
    pitch.pfFlags = 0x40;
    pitch.bits = 32;
    // This bit marks the pitch field as given. A row of 4 bytes then has room for a single 32-bit
    // pixel.
    pitch.flags |= 0x8;
    pitch.pitch = 4;
    files.push_back({"bad_pitch.dds", MakeDDS(pitch, std::vector<uint8_t>(64))});
    DDSHeader huge;
    // 900 million texels are claimed with 64 bytes of data behind them. At four bytes each that is
    // 3.6 billion bytes, more than a signed 32-bit size can hold.
    huge.width = huge.height = 30000;
    files.push_back({"huge.dds", MakeDDS(huge, std::vector<uint8_t>(64))});
    files.push_back({"cut.dds", MakeDDS(DDSHeader{}, std::vector<uint8_t>(3))});
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m_manager.LoadTexture(m_archive->Put(name, bytes).c_str()), -1);
    }
    EXPECT_EQ(m_manager.GetUsedCount(), 0);
}

TEST_F(TextureManagerGL, TextureScaleDropsTheLargestLevel)
{
    const std::string file = MakeTga("scaled", 256, 256, "-type TrueColor");
    // The scale is 2 here, so the test needs its own manager beside the fixture's. The 256x256
    // file then starts at 128x128, whose levels run from 0 to 7.
    TextureManager scaled(false, false, 2);
    scaled.Init(&gltest::Extensions(), 0);
    const int index = scaled.LoadTexture(file.c_str());
    ASSERT_GE(index, 0);
    const RawImageBase* image = scaled.GetTextureImage(index);
    EXPECT_EQ(image->GetWidth(), 128);
    EXPECT_EQ(image->GetMaxLevel(), 7);
    EXPECT_EQ(scaled.GetEntry(index)->width, 128);
    // The last argument asks for no scaling. As the scaled entry is still in the table and
    // otherwise equal, it is returned with its 128-texel image and gains a second reference.
    const int unscaled = scaled.LoadTextureEx(file.c_str(), 0, false, false, 1, true, false, true);
    ASSERT_GE(unscaled, 0);
    EXPECT_EQ(unscaled, index) << "no-scale does not take part in equality";
    // Two loads gave two references, so it takes two releases to remove the entry; only then does
    // the next load read the file again and honour the no-scale request.
    scaled.ReleaseTexture(index, true);
    scaled.ReleaseTexture(index, true);
    const int unscaledNew = scaled.LoadTextureEx(file.c_str(), 0, false, false, 1, true, false, true);
    EXPECT_EQ(scaled.GetTextureImage(unscaledNew)->GetWidth(), 256);
    scaled.UpdateTexture(unscaledNew);
    int width = 0, height = 0;
    // Called for the size alone; the texels it returns are dropped.
    ReadLevel(GL_TEXTURE_2D, 0, width, height);
    EXPECT_EQ(width, 256);
}

TEST(TextureManager, InvalidatedRectanglesMergeIntoSeven)
{
    TextureManager manager(false, false, 1);
    manager.Init(nullptr, 0);
    TextureCreateDesc desc;
    desc.name = "mutable.rawImage";
    desc.width = desc.height = 64;
    desc.internalFormat = GL_RGBA8;
    desc.keepMode = 0;
    const int index = manager.CreateTexture(desc);
    ASSERT_GE(index, 0);

    // Seven rectangles are stored at most, so the first seven fill the list and the eighth forces
    // a merge. Rectangle (1, 1, 3, 3) ends at 4 in both directions, and its union with (0, 0, 2,
    // 2) is 4x4.
    const TextureRect added[] = {{0, 0, 2, 2}, {10, 0, 2, 2}, {20, 0, 2, 2}, {30, 0, 2, 2},
                                 {40, 0, 2, 2}, {50, 0, 2, 2}, {0, 40, 2, 2}, {1, 1, 3, 3}};
    for (const TextureRect& r : added)
        EXPECT_TRUE(manager.InvalidateRect(index, r.x, r.y, r.width, r.height));
    const TextureEntry* entry = manager.GetEntry(index);
    ASSERT_EQ(entry->rectCount, 7);
    // The eighth overlaps the first most tightly: they merge into (0, 0, 4, 4) in the first place.
    EXPECT_EQ(entry->rects[0].x, 0);
    EXPECT_EQ(entry->rects[0].width, 4);
    EXPECT_EQ(entry->rects[0].height, 4);
    // Merging may enlarge the stored area but must not lose any: a rectangle that lies inside none
    // of the stored ones would leave stale texels in the GL.
    for (const TextureRect& r : added) {
        bool covered = false;
        for (int i = 0; i < entry->rectCount; ++i) {
            const TextureRect& s = entry->rects[i];
            covered |= r.x >= s.x && r.y >= s.y && r.x + r.width <= s.x + s.width && r.y + r.height <= s.y + s.height;
        }
        EXPECT_TRUE(covered) << r.x << "," << r.y;
    }

    // A rectangle inside a stored one changes nothing.
    const std::vector<TextureRect> before(entry->rects, entry->rects + 7);
    // Column 41 lies within the stored (40, 0, 2, 2), which ends at 42.
    EXPECT_TRUE(manager.InvalidateRect(index, 41, 0, 1, 1));
    EXPECT_EQ(entry->rectCount, 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(entry->rects[i].x, before[i].x);

    // When the new rectangle belongs with an old pair's, two old ones merge and it takes the second place.
    TextureManager second(false, false, 1);
    second.Init(nullptr, 0);
    const int other = second.CreateTexture(desc);
    // The first two join into a 3x1 rectangle, while the smallest union open to the last one is
    // 39x1, with (2, 0, 1, 1). So the old pair merges in place 0, and the freed place 1 goes to
    // (40, 0, 1, 1).
    const TextureRect spread[] = {{0, 0, 1, 1}, {2, 0, 1, 1}, {20, 20, 1, 1}, {30, 30, 1, 1},
                                  {40, 40, 1, 1}, {50, 50, 1, 1}, {60, 60, 1, 1}, {40, 0, 1, 1}};
    for (const TextureRect& r : spread)
        second.InvalidateRect(other, r.x, r.y, r.width, r.height);
    const TextureEntry* merged = second.GetEntry(other);
    EXPECT_EQ(merged->rects[0].x, 0);
    EXPECT_EQ(merged->rects[0].width, 3);
    EXPECT_EQ(merged->rects[1].x, 40);
    EXPECT_EQ(merged->rectCount, 7);
}

TEST(TextureManager, StaticTexturesRefuseInvalidation)
{
    TextureManager manager(false, false, 1);
    manager.Init(nullptr, 0);
    TextureCreateDesc desc;
    desc.width = desc.height = 4;
    desc.internalFormat = GL_ALPHA8;
    desc.keepMode = 1;
    const int index = manager.CreateTexture(desc);
    ASSERT_GE(index, 0);
    EXPECT_EQ(manager.GetTextureImage(index)->GetPixels(), nullptr);
    // A static texture has no pixels in memory to upload from, so invalidating it is refused and
    // the entry stays unmarked.
    EXPECT_FALSE(manager.Invalidate(index));
    EXPECT_FALSE(manager.InvalidateRect(index, 0, 0, 1, 1));
    EXPECT_FALSE(manager.GetEntry(index)->updateWhole);
    // An index below the table and an empty slot are both answered with a failure value: false
    // here, null for the name and -1 for the keep mode.
    EXPECT_FALSE(manager.Invalidate(-1));
    EXPECT_FALSE(manager.Invalidate(5));
    EXPECT_EQ(manager.GetTextureName(5), nullptr);
    EXPECT_EQ(manager.GetKeepMode(5), -1);
    // A texture created without a name is given one made from a counter, so unnamed textures don't
    // match each other.
    EXPECT_STREQ(manager.GetTextureName(index), "*1");
    EXPECT_EQ(manager.GetEntry(index)->sourceKind, 2);
}

TEST(TextureManager, CompleteUpdateTurnsRectanglesIntoWholeUploads)
{
    // The first flag is on here: a rectangle marks the whole texture for upload and isn't stored,
    // hence a count of 0.
    TextureManager manager(true, false, 1);
    manager.Init(nullptr, 0);
    TextureCreateDesc desc;
    desc.width = desc.height = 8;
    desc.internalFormat = GL_RGBA8;
    desc.keepMode = 0;
    const int index = manager.CreateTexture(desc);
    EXPECT_TRUE(manager.InvalidateRect(index, 1, 1, 2, 2));
    EXPECT_TRUE(manager.GetEntry(index)->updateWhole);
    EXPECT_EQ(manager.GetEntry(index)->rectCount, 0);
}

TEST(TextureManager, GLNamesGoRoundRobin)
{
    TextureManager manager(false, false, 1);
    manager.Init(nullptr, 0);
    TextureCreateDesc desc;
    desc.width = desc.height = 1;
    desc.internalFormat = GL_ALPHA8;
    // The descriptor has no name, so each call makes a new entry instead of sharing the previous
    // one.
    const int a = manager.CreateTexture(desc);
    const int b = manager.CreateTexture(desc);
    EXPECT_EQ(manager.GetGLName(a), 1u);
    EXPECT_EQ(manager.GetGLName(b), 2u);
    // Frees slot 0 and GL name 1 together. The slot search starts from the beginning and finds 0
    // again, while the name search goes on from its cursor and hands out 3.
    manager.ReleaseTexture(a, true);
    const int c = manager.CreateTexture(desc);
    EXPECT_EQ(c, a) << "the first free slot";
    EXPECT_EQ(manager.GetGLName(c), 3u) << "a freed name waits for the cursor to come round";
}

TEST(TextureManager, FormatTable)
{
    // Byte order 0 means red first and 1 blue first. bytes is the size of a texel as the GL stores
    // it, but of a 4x4 block for compressed formats: 16 for DXT5, where the byte order makes no
    // difference to the format.
    struct Case { int internalFormat, byteOrder, format, type, components, bytes; bool packed; };
    const Case cases[] = {
        {GL_ALPHA8, 0, GL_ALPHA, GL_UNSIGNED_BYTE, 1, 1, false},
        {GL_LUMINANCE4_ALPHA4, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, 1, true},
        {GL_RGB8, 1, GL_BGR, GL_UNSIGNED_BYTE, 3, 3, false},
        {GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4, 2, true},
        {GL_RGBA4, 1, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 4, 2, true},
        {GL_RGB5_A1, 1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 4, 2, true},
        {GL_DEPTH_COMPONENT24, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, 1, 3, false},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, 16, false},
        {GL_LUMINANCE_FLOAT16_ATI, 0, GL_INTENSITY, GL_FLOAT, 1, 2, true},
        {GL_RGBA_FLOAT32_ATI, 0, GL_RGBA, GL_FLOAT, 4, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.internalFormat);
        TextureManager::FormatInfo info;
        ASSERT_TRUE(TextureManager::GetFormatInfo(c.internalFormat, c.byteOrder, info));
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.components, c.components);
        EXPECT_EQ(info.bytesPerPixel, c.bytes);
        EXPECT_EQ(info.packed, c.packed);
    }
    // For a format outside the table the call fails, and the format and component count read as
    // zero.
    TextureManager::FormatInfo none;
    EXPECT_FALSE(TextureManager::GetFormatInfo(GL_RGB10, 0, none));
    EXPECT_EQ(none.format, 0);
    EXPECT_EQ(none.components, 0);
}

TEST(TextureManager, CreatedTextureOfAnUnknownKindIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");   // the process may hold a GL context
    // With a log facility present, the report of an unknown extension ends the process with code
    // 66. The exit(0) is reached only if CreateTexture returns, and then the test fails.
    EXPECT_EXIT(
        {
            olk::LogFacility facility(nullptr, nullptr, "test");
            TextureManager manager(false, false, 1);
            manager.Init(nullptr, 0);
            TextureCreateDesc desc;
            desc.name = "picture.bmp";
            desc.width = desc.height = 4;
            desc.internalFormat = GL_RGBA8;
            manager.CreateTexture(desc);
            std::exit(0);
        },
        testing::ExitedWithCode(66), "");
    // Without a facility the report returns and the creation fails.
    TextureManager manager(false, false, 1);
    manager.Init(nullptr, 0);
    TextureCreateDesc desc;
    desc.name = "picture.bmp";
    desc.width = desc.height = 4;
    desc.internalFormat = GL_RGBA8;
    EXPECT_EQ(manager.CreateTexture(desc), -1);
    // The extension decides whether a name is accepted; no file called picture.dds is put
    // anywhere, so creation doesn't read one.
    desc.name = "picture.dds";
    EXPECT_GE(manager.CreateTexture(desc), 0);
}

TEST(TextureManager, TheTableHoldsAtMost4096Textures)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Adds unnamed 1x1 textures and returns the index of the last, which on a table without gaps
    // is the number of textures minus one.
    auto fill = [](TextureManager& manager, int count) {
        TextureCreateDesc desc;
        desc.width = desc.height = 1;
        desc.internalFormat = GL_ALPHA8;
        int last = -1;
        for (int i = 0; i < count; ++i)
            last = manager.CreateTexture(desc);
        return last;
    };
    TextureManager manager(false, false, 1);
    manager.Init(nullptr, 0);
    EXPECT_EQ(manager.GetSlotCount(), 1024);
    // The 1025th texture doesn't fit into the first 1024 slots, so the table grows and the texture
    // gets index 1024.
    EXPECT_EQ(fill(manager, 1025), 1024);
    EXPECT_EQ(manager.GetSlotCount(), 1536);
    // The remaining 3071 fill the table up to index 4095, its upper limit.
    EXPECT_EQ(fill(manager, 4096 - 1025), 4095);
    EXPECT_EQ(manager.GetSlotCount(), 4096);
    // An unreferenced entry is purged to make room.
    manager.ReleaseTexture(17, false);
    // Slot 17 was left without references, so its entry gives way and the new texture takes that
    // index.
    EXPECT_EQ(fill(manager, 1), 17);

    // All 4096 entries are referenced again, so nothing can be purged and one more texture ends
    // the process with code 66. In the threadsafe style the child runs this test from its start,
    // so its table is full here too.
    EXPECT_EXIT(
        {
            olk::LogFacility facility(nullptr, nullptr, "test");
            fill(manager, 1);
            std::exit(0);
        },
        testing::ExitedWithCode(66), "");
}

TEST_F(TextureManagerGL, MutableTexturesUploadTheirRectangles)
{
    TextureCreateDesc desc;
    desc.name = "canvas.rawImage";
    desc.width = 8;
    desc.height = 8;
    desc.fill = 0x10;
    desc.internalFormat = GL_RGBA8;
    desc.keepMode = 0;
    const int index = m_manager.CreateTexture(desc);
    ASSERT_GE(index, 0);
    RawImageBase* image = m_manager.GetTextureImage(index);
    std::vector<uint8_t> texels = ReadTexels(m_manager, index);
    EXPECT_EQ(texels, std::vector<uint8_t>(8 * 8 * 4, 0x10));
    ASSERT_NE(image->GetPixels(), nullptr) << "a mutable texture keeps its pixels";

    // Changes the pixels in memory alone; the GL keeps the old ones until an invalidation and an
    // update.
    std::memset(image->GetPixels(), 0x80, image->GetDataSize());
    // The whole image now differs from the GL's copy, so just the two texels at x 2 and 3 of row 3
    // turning 0x80 proves that the upload is limited to the rectangle.
    EXPECT_TRUE(m_manager.InvalidateRect(index, 2, 3, 2, 1));
    texels = ReadTexels(m_manager, index);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 4 && y == 3;
            EXPECT_EQ(texels[(y * 8 + x) * 4], inside ? 0x80 : 0x10) << x << "," << y;
        }
    EXPECT_TRUE(m_manager.Invalidate(index));
    EXPECT_EQ(ReadTexels(m_manager, index), std::vector<uint8_t>(8 * 8 * 4, 0x80));

    // A rectangle reaching beyond the image is cut to it.
    std::memset(image->GetPixels(), 0x33, image->GetDataSize());
    // The 100x100 request shrinks to the 2x2 corner from 6 to 7: texel (7, 7) changes, and (5, 5)
    // keeps the value of the previous upload.
    EXPECT_TRUE(m_manager.InvalidateRect(index, 6, 6, 100, 100));
    texels = ReadTexels(m_manager, index);
    EXPECT_EQ(texels[(7 * 8 + 7) * 4], 0x33);
    EXPECT_EQ(texels[(5 * 8 + 5) * 4], 0x80);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureManagerGL, MutableMipmappedRectanglesRecomputeTheirLevels)
{
    TextureCreateDesc desc;
    desc.name = "painted.rawImage";
    desc.width = 8;
    desc.height = 8;
    desc.internalFormat = GL_LUMINANCE8;
    desc.keepMode = 0;
    desc.mipmaps = true;
    const int index = m_manager.CreateTexture(desc);
    ASSERT_GE(index, 0);
    RawImageBase* image = m_manager.GetTextureImage(index);
    // Uploads all levels once, so that the next update has nothing but the painted rectangle to
    // send.
    m_manager.UpdateTexture(index);
    // Paint one texel of level 0: its 2x2 box below becomes (200 + 1) / 4 = 50, and so on down.
    image->GetPixels()[5 * image->GetRowSize() + 5] = 200;
    EXPECT_TRUE(m_manager.InvalidateRect(index, 5, 5, 1, 1));
    m_manager.UpdateTexture(index);
    int width = 0, height = 0;
    const std::vector<uint8_t> level1 = ReadLevel(GL_TEXTURE_2D, 1, width, height);
    ASSERT_EQ(width, 4);
    // Coordinates halve with each level: (5, 5) becomes (2, 2), then (1, 1), then (0, 0). The
    // values go 200, 50, 12, 3. Texel (1, 1) of level 1 covers columns and rows 2 to 3, outside
    // the painted spot, and stays 0.
    EXPECT_EQ(level1[(2 * 4 + 2) * 4], 50);
    EXPECT_EQ(level1[(1 * 4 + 1) * 4], 0);
    const std::vector<uint8_t> level2 = ReadLevel(GL_TEXTURE_2D, 2, width, height);
    EXPECT_EQ(level2[(1 * 2 + 1) * 4], (50 + 1) >> 2);
    const std::vector<uint8_t> level3 = ReadLevel(GL_TEXTURE_2D, 3, width, height);
    EXPECT_EQ(level3[0], (12 + 1) >> 2);
}

TEST_F(TextureManagerGL, ReadBackMakesAStaticTextureMutable)
{
    const std::string file = MakeTga("readback", 4, 4, "-type TrueColorAlpha");
    const int index = m_manager.LoadTextureEx(file.c_str(), 0, false, false, 1, true, false, false);
    ASSERT_GE(index, 0);
    const std::vector<uint8_t> texels = ReadTexels(m_manager, index);
    EXPECT_EQ(m_manager.GetTextureImage(index)->GetPixels(), nullptr);
    // Fetches the picture from the GL into memory again; since the pixels are then held, the
    // texture counts as mutable from here on.
    ASSERT_TRUE(m_manager.ReadBack(index));
    EXPECT_EQ(m_manager.GetKeepMode(index), 0);
    RawImageBase* image = m_manager.GetTextureImage(index);
    ASSERT_NE(image->GetPixels(), nullptr);
    EXPECT_EQ(image->GetMaxLevel(), 2);
    // The image comes back blue first, so its bytes 0 and 2 are compared with channels 2 and 0 of
    // the RGBA read. Rows of 4 * 4 bytes need no padding, so the 16 texels can be walked in one
    // run.
    for (int i = 0; i < 16; ++i) {
        const uint8_t* bgra = image->GetPixels() + i * 4;
        EXPECT_EQ(bgra[2], texels[i * 4]);
        EXPECT_EQ(bgra[0], texels[i * 4 + 2]);
    }
    EXPECT_FALSE(m_manager.ReadBack(index)) << "mutable now";
}

TEST_F(TextureManagerGL, RecreateAllRereadsStaticFileTextures)
{
    const std::string file = MakeTga("recreate", 4, 4, "-type TrueColor");
    const int fromFile = m_manager.LoadTextureEx(file.c_str(), 0, false, false, 1, false, false, false);
    // A static texture without a file can't be read again, so it has to survive RecreateAll
    // untouched; it is the counterpart to the file texture.
    TextureCreateDesc desc;
    desc.width = desc.height = 4;
    desc.internalFormat = GL_RGBA8;
    const int created = m_manager.CreateTexture(desc);
    m_manager.UpdateTexture(fromFile);
    m_manager.UpdateTexture(created);
    const GLuint fileName = m_manager.GetGLName(fromFile);
    const GLuint createdName = m_manager.GetGLName(created);

    // The file changes on disk: a red picture now.
    ASSERT_TRUE(Convert("-size 4x4 xc:red -type TrueColor " + Host(file)));
    // Put in again under the same name, so that the reload finds the new picture.
    m_archive->PutHostFile(Host(file));
    m_manager.RecreateAll();
    EXPECT_TRUE(m_manager.GetEntry(fromFile)->creationPending);
    EXPECT_FALSE(glIsTexture(fileName));
    EXPECT_TRUE(m_manager.IsGLNameInUse(static_cast<int>(fileName) - 1)) << "the name stays reserved";
    EXPECT_FALSE(m_manager.GetEntry(created)->creationPending);
    EXPECT_TRUE(glIsTexture(createdName));

    // The pending creation is carried out by this update, which reads the file and uploads it
    // under the reserved GL name. Whoever stored that name can go on using it.
    const std::vector<uint8_t> texels = ReadTexels(m_manager, fromFile);
    EXPECT_EQ(m_manager.GetGLName(fromFile), fileName);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(texels[i * 4], 255);
        EXPECT_EQ(texels[i * 4 + 1], 0);
    }
}

TEST_F(TextureManagerGL, RefreshTexturesAppliesANewScale)
{
    const std::string file = MakeTga("refresh", 8, 8, "-type TrueColor");
    const int index = m_manager.LoadTexture(file.c_str());
    m_manager.UpdateTexture(index);
    // The new scale reaches textures already loaded when RefreshTextures runs: the 8x8 entry
    // becomes 4x4.
    m_manager.SetTextureScale(2);
    m_manager.RefreshTextures();
    // Mode 2 lies between the other two: the reloaded pixels are held until the next update
    // uploads them, after which the texture is static again and gives them up.
    EXPECT_EQ(m_manager.GetKeepMode(index), 2);
    EXPECT_EQ(m_manager.GetEntry(index)->width, 4);
    const GLuint name = m_manager.GetGLName(index);
    m_manager.UpdateTexture(index);
    EXPECT_EQ(m_manager.GetKeepMode(index), 1);
    EXPECT_EQ(m_manager.GetTextureImage(index)->GetPixels(), nullptr);
    EXPECT_EQ(m_manager.GetGLName(index), name);
    int width = 0, height = 0;
    // Binds by the name taken before the update, which shows that the same GL object now holds the
    // smaller picture.
    glBindTexture(GL_TEXTURE_2D, name);
    ReadLevel(GL_TEXTURE_2D, 0, width, height);
    EXPECT_EQ(width, 4);
}

TEST_F(TextureManagerGL, NamesTakenOutsideTheManagerAreLeftAlone)
{
    // GL code beside the manager made texture 1, which the manager's first entry would be given.
    const GLuint foreign = 1;
    // If name 1 were already a texture, the upload below would overwrite it and the test would
    // prove nothing.
    ASSERT_FALSE(glIsTexture(foreign));
    glBindTexture(GL_TEXTURE_2D, foreign);
    const uint8_t blue[4] = {0, 0, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);

    TextureCreateDesc desc;
    desc.width = desc.height = 1;
    desc.internalFormat = GL_RGBA8;
    desc.keepMode = 0;
    // Must differ from the foreign texel: if the manager wrote to texture 1, its blue would read
    // 200 instead of 255.
    desc.fill = 200;
    const int index = m_manager.CreateTexture(desc);
    m_manager.UpdateTexture(index);
    // Compared after the update, so the check holds whether the clash is noticed at creation or at
    // upload.
    EXPECT_NE(m_manager.GetGLName(index), foreign);
    glBindTexture(GL_TEXTURE_2D, foreign);
    uint8_t texel[4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[2], 255);
    // The manager doesn't own this texture, so the test deletes it.
    glDeleteTextures(1, &foreign);
}

TEST_F(TextureManagerGL, MemoryReportCountsImagesAndTheTable)
{
    const std::string file = MakeTga("memory", 4, 4, "-type TrueColorAlpha");
    // Keep mode 0 makes the pixels stay in memory after loading; they are the 4 * 4 * 4 = 64 bytes
    // counted below.
    const int index = m_manager.LoadTextureEx(file.c_str(), 0, false, false, 0, false, false, false);
    ASSERT_GE(index, 0);
    MemoryUsageReport report;
    m_manager.ReportMemory(report);
    ASSERT_EQ(report.GetEntries().size(), 3u);
    EXPECT_EQ(report.GetEntries()[0].name, "RawImageBase");
    EXPECT_EQ(report.Find("RawImageAlloc")->bytes, 64u);
    EXPECT_EQ(report.GetEntries()[2].name, "TextureManager");
    // Expects the manager itself, its initial table of 1024 entries and the one stored name with
    // its terminating zero.
    EXPECT_EQ(report.Find("TextureManager")->bytes,
              sizeof(TextureManager) + 1024 * sizeof(TextureEntry) + file.size() + 1);
}

// Without GL_EXT_texture_compression_s3tc the blocks are decoded here and uploaded as RGBA. The
// driver hides the extension only when told before its first context, so this runs in a child process
// and answers with its exit code.
[[noreturn]] void CheckS3TCFallback(const std::string& dir)
{
    // Has to be set before Available, which may create the process's first context.
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_EXT_texture_compression_s3tc", 1);
    TestArchive archive(dir);
    // Checks both the manager's view of the extensions and the driver's own list. If either still
    // shows S3TC, the fallback wouldn't be tested, so the child gives up with code 2. Each later
    // step has a code of its own, which tells where it failed.
    if (!gltest::Available() || gltest::Extensions().Has(GLExtensions::EXT_texture_compression_s3tc) ||
        gltest::HasExtension("GL_EXT_texture_compression_s3tc"))
        std::exit(2);
    TextureManager manager(false, false, 1);
    manager.Init(&gltest::Extensions(), 0);
    for (const char* compression : {"dxt1", "dxt5"}) {
        const std::string file = dir + "/" + compression + ".dds";
        const std::vector<uint8_t> decoded = DecodeRgba(file);
        const int index = manager.LoadTexture(archive.PutHostFile(file).c_str());
        if (index < 0 || decoded.size() != 8 * 8 * 4)
            std::exit(3);
        const std::vector<uint8_t> texels = ReadTexels(manager, index);
        if (texels.size() != decoded.size())
            std::exit(4);
        for (size_t i = 0; i < texels.size(); ++i)
            if (std::abs(texels[i] - decoded[i]) > 3)
                std::exit(5);
        // Level 3 of an 8x8 texture is 1x1, so a width of 1 shows that the decoded chain reaches
        // its last level. ReadTexels has left the texture bound.
        int width = 0, height = 0;
        ReadLevel(GL_TEXTURE_2D, 3, width, height);
        if (width != 1 || glGetError() != GL_NO_ERROR)
            std::exit(6);
    }
    std::exit(0);
}

TEST(TextureManager, DecodesBlocksWhenTheDriverLacksS3TC)
{
    // This style starts the test program anew instead of just forking, so the child holds no GL
    // context from earlier tests and the driver setting can take effect.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string dir = TempDir();
    const std::string raw = WriteRgba(dir, "fallback", 8, 8, Pattern(8, 8));
    for (const char* compression : {"dxt1", "dxt5"})
        ASSERT_TRUE(Convert("-size 8x8 -depth 8 rgba:" + raw + " -define dds:compression=" + compression +
                            " -define dds:mipmaps=3 " + dir + "/" + compression + ".dds"));
    EXPECT_EXIT(CheckS3TCFallback(dir), testing::ExitedWithCode(0), "");
}

TEST_F(TextureManagerGL, RawImageFilesBecomeTextures)
{
    RawImageBase image;
    ASSERT_EQ(image.Create(2, 2, 3, 3, false, GL_UNSIGNED_BYTE, 0, GL_RGB, GL_RGB8, false, false, false), 0);
    // A row of two RGB texels takes 6 bytes and is padded to 8, hence the two zeros after each
    // pair. They must not show up in the read-back.
    const uint8_t rgb[16] = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0};
    std::copy(rgb, rgb + 16, image.GetPixels());
    ASSERT_EQ(image.Save("picture.rawImage"), 0);
    const int index = m_manager.LoadTextureEx("picture.rawImage", 0, false, false, 1, false, false, false);
    ASSERT_GE(index, 0);
    const std::vector<uint8_t> texels = ReadTexels(m_manager, index);
    const std::vector<uint8_t> expected = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    EXPECT_EQ(texels, expected);
}

TEST_F(TextureManagerGL, TheEighthRectangleMergedIntoTheLastKeptPlaceIsUploaded)
{
    TextureCreateDesc desc;
    desc.name = "eight.rawImage";
    desc.width = desc.height = 64;
    desc.fill = 0x10;
    desc.internalFormat = GL_RGBA8;
    desc.keepMode = 0;
    const int index = m_manager.CreateTexture(desc);
    ASSERT_GE(index, 0);
    RawImageBase* image = m_manager.GetTextureImage(index);
    // Sends the initial 0x10 fill, so that any 0x80 read later must come from the rectangles; the
    // texels returned are dropped.
    ReadTexels(m_manager, index);
    std::memset(image->GetPixels(), 0x80, image->GetDataSize());

    // Seven far apart, then an eighth beside the seventh: those two are the closest pair, so they
    // merge into the seventh place, the last one kept.
    const TextureRect added[] = {{0, 0, 2, 2},   {20, 0, 2, 2},  {40, 0, 2, 2}, {0, 20, 2, 2},
                                 {20, 20, 2, 2}, {40, 20, 2, 2}, {0, 50, 2, 2}, {2, 50, 2, 2}};
    for (const TextureRect& r : added)
        ASSERT_TRUE(m_manager.InvalidateRect(index, r.x, r.y, r.width, r.height));
    const TextureEntry* entry = m_manager.GetEntry(index);
    ASSERT_EQ(entry->rectCount, TextureEntry::KEPT_RECTS);
    // (0, 50, 2, 2) and (2, 50, 2, 2) touch and join into a rectangle of width 4. An upload loop
    // that stops one place early would miss just this one.
    EXPECT_EQ(entry->rects[TextureEntry::KEPT_RECTS - 1].width, 4);

    const std::vector<uint8_t> texels = ReadTexels(m_manager, index);
    for (const TextureRect& r : added)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                EXPECT_EQ(texels[size_t(y * 64 + x) * 4], 0x80) << x << "," << y;
    EXPECT_EQ(texels[size_t(10 * 64 + 10) * 4], 0x10);   // outside every rectangle
}

TEST(TextureManager, ANamedTextureInTheFirstSlotIsShared)
{
    TextureManager manager(false, false, 1);
    manager.Init(nullptr, 0);
    TextureCreateDesc desc;
    desc.name = "first.rawImage";
    desc.width = desc.height = 4;
    desc.internalFormat = GL_RGBA8;
    const int first = manager.CreateTexture(desc);
    // Index 0 is a valid result. A name lookup that took 0 for "not found" would create a second
    // entry here instead of raising the count.
    ASSERT_EQ(first, 0);
    EXPECT_EQ(manager.CreateTexture(desc), first);
    EXPECT_EQ(manager.GetEntry(first)->refCount, 2);
    desc.name = "FIRST.rawImage";   // names compare without regard to case
    EXPECT_EQ(manager.CreateTexture(desc), first);
    EXPECT_EQ(manager.GetEntry(first)->refCount, 3);
    desc.name = "second.rawImage";
    // Runs the same sharing check in slot 1, so the first slot and a later one are held to the
    // same rule.
    const int second = manager.CreateTexture(desc);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(manager.CreateTexture(desc), second);
    EXPECT_EQ(manager.GetEntry(second)->refCount, 2);
}
