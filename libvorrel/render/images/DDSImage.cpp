/*
 * Reads a DirectDraw Surface file into the pixel block and level records of a raw image. Load
 * checks the header, has ChoosePixelFormat translate it into OpenGL formats, lays out the levels
 * of all faces or slices, and compares the size needed with what the file still holds before it
 * allocates and reads. The object's own fields are set only after the last read, so a failed load
 * leaves the previous image untouched.
 */
#include "libvorrel/render/images/DDSImage.h"

#include "libvorrel/render/images/ImageFile.h"
#include "olk/ByteIO.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

namespace {

// Length without the four magic bytes; the header offsets below count from behind them.
constexpr int HEADER_SIZE = 124;
constexpr int MAX_SIDE = 32768;
// Level offsets and the data size are stored as int32_t, so a larger image could not be addressed.
constexpr int64_t MAX_DATA_BYTES = INT32_MAX;

constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDSD_DEPTH = 0x800000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
// The general cube map bit together with the six face bits; a file that lacks one of the faces is
// not read as a cube map.
constexpr uint32_t DDSCAPS2_CUBEMAP_ALL = 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

// For block compression, blockSize is the byte count of a 4 x 4 block and bitsPerPixel the
// average; uncompressed formats leave blockSize at 0. The packed flag marks pixels whose
// components share one 16-bit word.
struct PixelFormat
{
    int internalFormat = 0;
    int format = 0;
    int type = GL_UNSIGNED_BYTE;
    int components = 0;
    int bitsPerPixel = 0;
    bool packed = false;
    bool compressed = false;
    int blockSize = 0;
};

// Takes the flags at 76, the four-character code at 80, the bit count at 84 and the masks from 88
// on, and returns false for a layout it has no OpenGL format for. The colour flag is tested first,
// so colour files that also carry the alpha flag end up in that branch.
bool ChoosePixelFormat(const uint8_t* header, PixelFormat& pf)
{
    const uint32_t flags = olk::LoadU32LE(header + 76);
    const uint32_t bits = olk::LoadU32LE(header + 84);
    const uint32_t red = olk::LoadU32LE(header + 88), green = olk::LoadU32LE(header + 92), blue = olk::LoadU32LE(header + 96), alpha = olk::LoadU32LE(header + 100);
    if (flags & DDPF_RGB) {
        pf.bitsPerPixel = static_cast<int>(bits);
        // Masks decide only between the 16-bit layouts: 1-5-5-5 and 4-4-4-4 are taken, others such
        // as 5-6-5 refused. Pixels of 24 and 32 bits are accepted by depth alone, as BGR and BGRA.
        if (bits == 16 && red == 0x7C00 && green == 0x03E0 && blue == 0x001F && alpha == 0x8000) {
            pf = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 4, 16, true};
        } else if (bits == 16 && red == 0x0F00 && green == 0x00F0 && blue == 0x000F && alpha == 0xF000) {
            pf = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 4, 16, true};
        } else if (bits == 24) {
            pf = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3, 24, false};
        } else if (bits == 32) {
            pf = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, 32, false};
        } else {
            return false;
        }
        return true;
    }
    if (flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA | DDPF_LUMINANCE)) {
        if (bits != 8)
            return false;
        if (alpha == 0xFF)
            pf = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, 1, 8, false};
        else if (red == 0xFF)
            pf = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, 8, false};
        else
            return false;
        return true;
    }
    // Anything else is taken for block compression, whatever the FourCC flag says.
    const char* fourCC = reinterpret_cast<const char*>(header + 80);
    if (std::memcmp(fourCC, "DXT1", 4) == 0)
        pf = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGB, GL_UNSIGNED_BYTE, 3, 0, false, true, 8};
    else if (std::memcmp(fourCC, "DXT3", 4) == 0)
        pf = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0, false, true, 16};
    else if (std::memcmp(fourCC, "DXT5", 4) == 0)
        pf = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0, false, true, 16};
    else
        return false;
    // A block covers 16 pixels, so 8 bytes make 4 bits per pixel and 16 bytes make 8.
    pf.bitsPerPixel = pf.blockSize * 8 / 16;
    return true;
}

} // namespace

int DDSImage::Load(const char* fileName, bool mipmapped, int, bool)
{
    ImageFile file;
    if (!file.Open(fileName))
        return -1;
    char magic[4];
    uint8_t header[HEADER_SIZE];
    if (!file.ReadExact(magic, 4) || std::memcmp(magic, "DDS ", 4) != 0 || !file.ReadExact(header, HEADER_SIZE))
        return -1;

    PixelFormat pf;
    if (!ChoosePixelFormat(header, pf))
        return -1;
    const uint32_t flags = olk::LoadU32LE(header + 4);
    const uint32_t height = olk::LoadU32LE(header + 8);
    const uint32_t width = olk::LoadU32LE(header + 12);
    const uint32_t pitch = olk::LoadU32LE(header + 16);
    const uint32_t headerDepth = olk::LoadU32LE(header + 20);
    const uint32_t mipCount = olk::LoadU32LE(header + 24);
    const uint32_t caps = olk::LoadU32LE(header + 104);
    const uint32_t caps2 = olk::LoadU32LE(header + 108);
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE)
        return -1;

    // The cube map test comes first and excludes a volume, so faces and slices are never both
    // above 1 and their product below counts one or the other.
    const bool cubeMap = (caps & DDSCAPS_COMPLEX) && (caps2 & DDSCAPS2_CUBEMAP_ALL) == DDSCAPS2_CUBEMAP_ALL;
    const bool volume = !cubeMap && (flags & DDSD_DEPTH) && headerDepth != 0 && (caps2 & DDSCAPS2_VOLUME);
    if (volume && headerDepth > MAX_SIDE)
        return -1;
    const int depth = volume ? static_cast<int>(headerDepth) : 1;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // The file's own level count is not consulted here; a file that ends before the last level
    // wanted fails the size check further down.
    const int maxLevel = mipmapped ? MaxLevelFor(w, h) : 0;
    const int levelCount = maxLevel + 1;
    const int faces = cubeMap ? 6 : 1;
    const int slices = volume ? depth : 1;

    // Rows in memory are padded to 4 bytes for the upload; rows in the file are not, except that
    // level 0 may declare a pitch of its own.
    const int64_t fileRow0 = int64_t(w) * pf.bitsPerPixel / 8;
    int64_t fileStride0 = fileRow0;
    if (!pf.compressed && (flags & DDSD_PITCH)) {
        // A pitch below the row length would make the gap skipped after each row negative. With 3
        // pixels of 24 bits the row is 9 bytes, and a pitch of 12 leaves a gap of 3.
        if (pitch < fileRow0)
            return -1;
        fileStride0 = pitch;
    }

    // Records are indexed level + unit * levelCount (a unit is a face or a slice). Memory follows the
    // file's order: a cube map keeps each face's levels together, a volume each level's slices.
    const int units = faces * slices;
    std::vector<Level> levels(static_cast<size_t>(units) * levelCount);
    std::vector<int> order;
    // With 2 levels, a cube map gives the order 0, 1, 2 up to 11, and a volume of 3 slices gives
    // 0, 2, 4, 1, 3, 5.
    for (int outer = 0; outer < (volume ? levelCount : units); ++outer)
        for (int inner = 0; inner < (volume ? units : levelCount); ++inner)
            order.push_back(volume ? outer + inner * levelCount : inner + outer * levelCount);

    int64_t total = 0;
    int64_t fileBytes = 0;
    if (!(pf.compressed && volume)) {   // a compressed volume gets no data
        for (int index : order) {
            const int level = index % levelCount;
            // Sides halve per level but stop at 1: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
            const int lw = std::max(1, w >> level), lh = std::max(1, h >> level);
            Level& record = levels[index];
            // The offset is the sum of all records placed before this one. The limit test at the
            // end of each pass keeps it within int32_t.
            record = {lw, lh, static_cast<int32_t>(total), 0};
            if (pf.compressed) {
                total += CompressedBytes(lw, lh, pf.blockSize);
                fileBytes = total;
            } else {
                record.rowSize = static_cast<int32_t>(RowBytes(lw, pf.bitsPerPixel, pf.components, pf.packed));
                total += int64_t(record.rowSize) * lh;
                fileBytes += (level == 0 ? fileStride0 : int64_t(lw) * pf.bitsPerPixel / 8) * lh;
            }
            if (total > MAX_DATA_BYTES || fileBytes > MAX_DATA_BYTES)
                return -1;
        }
    }
    // Levels stored beyond those asked for lie between the faces of a cube map in the file.
    int64_t skipAfterFace = 0;
    if (cubeMap && (flags & DDSD_MIPMAPCOUNT)) {
        // The declared count is held between 1 and the longest chain the sides allow. For a 4 x 4
        // cube map of 32 bits with 3 levels, of which only the first is wanted, the skip is 16 + 4
        // = 20 bytes.
        const int fileLevels = static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(mipCount, 1), MaxLevelFor(w, h) + 1));
        for (int level = levelCount; level < fileLevels; ++level) {
            const int lw = std::max(1, w >> level), lh = std::max(1, h >> level);
            skipAfterFace += pf.compressed ? CompressedBytes(lw, lh, pf.blockSize) : int64_t(lw) * pf.bitsPerPixel / 8 * lh;
        }
        // Nothing is skipped behind the last face, so its unused levels need not be present.
        fileBytes += skipAfterFace * (faces - 1);
    }
    // Checked before the allocation, so a header that promises more than the file holds costs no
    // memory.
    if (fileBytes > file.Remaining())
        return -1;

    std::unique_ptr<uint8_t[]> pixels;
    if (total > 0) {
        // Zeroed, so that the padding bytes at the row ends, which no read fills, are defined.
        pixels.reset(new uint8_t[total]());
        for (size_t i = 0; i < order.size(); ++i) {
            const int index = order[i];
            const int level = index % levelCount;
            // Level 0 with an index above 0 is the start of a later face, where the previous
            // face's unused levels still lie ahead.
            if (cubeMap && level == 0 && index > 0 && !file.Skip(skipAfterFace))
                return -1;
            const Level& record = levels[index];
            uint8_t* out = pixels.get() + record.offset;
            if (pf.compressed) {
                if (!file.ReadExact(out, CompressedBytes(record.width, record.height, pf.blockSize)))
                    return -1;
                continue;
            }
            const int64_t fileRow = int64_t(record.width) * pf.bitsPerPixel / 8;
            const int64_t gap = (level == 0 ? fileStride0 : fileRow) - fileRow;
            for (int y = 0; y < record.height; ++y)
                if (!file.ReadExact(out + int64_t(y) * record.rowSize, fileRow) || !file.Skip(gap))
                    return -1;
        }
    }

    ResetLayout();
    m_bitsPerPixel = pf.bitsPerPixel;
    m_components = pf.components;
    m_packed = pf.packed;
    m_compressed = pf.compressed;
    m_blockSize = static_cast<uint8_t>(pf.blockSize);
    m_internalFormat = pf.internalFormat;
    m_format = pf.format;
    m_type = pf.type;
    m_width = w;
    m_height = h;
    m_depth = depth;
    m_rowSize = pf.compressed ? 0 : static_cast<int32_t>(RowBytes(w, pf.bitsPerPixel, pf.components, pf.packed));
    m_dataSize = static_cast<int32_t>(total);
    m_pixels = std::move(pixels);
    m_pixelBytes = m_pixels ? total : 0;
    m_mipmapped = mipmapped;
    m_maxLevel = maxLevel;
    // A compressed volume loads successfully but without pixels, so its blank records are dropped
    // as well.
    m_levels = pf.compressed && volume ? std::vector<Level>() : std::move(levels);
    m_cubeMap = cubeMap;
    m_volume = volume;
    m_name = fileName;
    return 0;
}

int DDSImage::Save(const char*)
{
    return -1;
}

int DDSImage::Write(MDSOutStream*)
{
    return -1;
}
