/*
 * Lays out, stores, shrinks and serialises pixel data in one contiguous buffer, described by a
 * table of levels whose offsets count from the buffer's start. RowBytes sets the row padding for
 * the allocation, the level table and the box filter alike, so a change there moves the offsets in
 * all of them. MakeChainTable turns the current sides into that table, BuildMipmaps fills the
 * levels behind the first, and ScaleDown cuts the front of the chain off. Reading parses into a
 * temporary image, which replaces the current one only after IsConsistent has passed it. Helpers
 * at the end filter pixels, classify matrices and draw boxes.
 */
#include "libvorrel/render/images/RawImageBase.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "olk/CFatVirtualFileSystem.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Offsets, row sizes and m_dataSize are 32-bit signed members, so totals are computed in 64 bits
// and held against this limit before they are narrowed.
constexpr int64_t MAX_DATA_BYTES = INT32_MAX;

// Next multiple of 4 for a count that is not negative: 5 gives 8, and 8 stays 8.
int64_t RoundUp4(int64_t bytes)
{
    return (bytes + 3) / 4 * 4;
}

// Reads one unsigned value in the machine's byte order. The memcpy avoids a misaligned load, since
// p may point anywhere in a row. Any size other than 1 or 2 is read as 4 bytes, so callers must
// rule out odd sizes first, as BoxFilterRegion does.
uint32_t ReadComponent(const uint8_t* p, int bytes)
{
    switch (bytes) {
    case 1:
        return p[0];
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Counterpart of ReadComponent with the same sizes and byte order; for 1 and 2 bytes the upper
// bits of the value are dropped.
void WriteComponent(uint8_t* p, int bytes, uint32_t value)
{
    switch (bytes) {
    case 1:
        p[0] = static_cast<uint8_t>(value);
        break;
    case 2: {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, 2);
        break;
    }
    default:
        std::memcpy(p, &value, 4);
        break;
    }
}

// Channel layout of a packed 16-bit pixel: shift and width of red, green, blue, alpha.
struct PackedLayout
{
    int shift[4];
    int bits[4];
};

// Shifts count from the lowest bit. In the first layout 0xF801 is full red with alpha set: bits 11
// to 15 hold 31 and bit 0 holds 1. In the second, alpha sits in bit 15 and full red with alpha is
// 0xFC00.
constexpr PackedLayout LAYOUT_5551 = {{11, 6, 1, 0}, {5, 5, 5, 1}};
constexpr PackedLayout LAYOUT_1555 = {{10, 5, 0, 15}, {5, 5, 5, 1}};

} // namespace

// A packed pixel counts as one component of its whole size. Five pixels of three 1-byte components
// take 15 bytes and pad to 16; three packed 16-bit pixels take 6 and pad to 8. Components of 4
// bytes or more are aligned already. A pixel size below one byte per component gives 0, which
// callers must handle.
int64_t RawImageBase::RowBytes(int64_t width, int bitsPerPixel, int components, bool packed)
{
    const int c = packed ? 1 : components;
    if (c <= 0 || width <= 0)
        return 0;
    const int b = bitsPerPixel / 8 / c;
    if (b <= 0)
        return 0;
    if (b >= 4)
        return width * c * b;
    // 1- and 2-byte components pad to 4 bytes; so do 3-byte ones, which the GL would read that way.
    return RoundUp4(width * c * b);
}

// A partly covered block counts as a whole one: 10x6 pixels at 8 bytes a block are 3 * 2 blocks,
// 48 bytes. Sides of 1 or 2 in the small levels therefore still take one full block.
int64_t RawImageBase::CompressedBytes(int64_t width, int64_t height, int blockSize)
{
    return ((width + 3) / 4) * ((height + 3) / 4) * blockSize;
}

// Counts the halvings of the longer side until it reaches 1. For 640x480 the side goes 640, 320,
// 160, 80, 40, 20, 10, 5, 2, 1, so the last level is 9 and the chain has 10 levels.
int RawImageBase::MaxLevelFor(int width, int height)
{
    int side = std::max(width, height);
    int level = 0;
    while (side > 1) {
        side >>= 1;
        ++level;
    }
    return level;
}

// Compares against the listed powers one by one, so 0, negative values and larger powers such as
// 8192 all answer false.
bool IsPowerOfTwoSide(int value)
{
    for (int side = 1; side <= 4096; side *= 2)
        if (value == side)
            return true;
    return false;
}

RawImageBase::RawImageBase()
    : m_type(GL_UNSIGNED_BYTE)
{
}

// The byte count is taken over only when the source has pixels, because the body sizes its
// allocation by it. A source without pixels gives a copy with the same layout and no buffer.
RawImageBase::RawImageBase(const RawImageBase& other)
    : m_bitsPerPixel(other.m_bitsPerPixel), m_components(other.m_components), m_packed(other.m_packed),
      m_compressed(other.m_compressed), m_blockSize(other.m_blockSize),
      m_internalFormat(other.m_internalFormat), m_width(other.m_width), m_height(other.m_height),
      m_depth(other.m_depth), m_rowSize(other.m_rowSize), m_format(other.m_format), m_type(other.m_type),
      m_dataSize(other.m_dataSize), m_pixelBytes(other.m_pixels ? other.m_pixelBytes : 0),
      m_mipmapped(other.m_mipmapped), m_maxLevel(other.m_maxLevel), m_levels(other.m_levels),
      m_cubeMap(other.m_cubeMap), m_volume(other.m_volume), m_name(other.m_name)
{
    if (other.m_pixels) {
        m_pixels.reset(new uint8_t[m_pixelBytes]);
        std::memcpy(m_pixels.get(), other.m_pixels.get(), m_pixelBytes);
    }
}

RawImageBase::~RawImageBase() = default;

// Sides, formats and m_dataSize keep their values, so a caller that goes on using the image has to
// set them anew.
void RawImageBase::ResetLayout()
{
    m_pixels.reset();
    m_pixelBytes = 0;
    m_levels.clear();
    m_maxLevel = 0;
}

// Lays the levels out face by face, each face with its complete chain. A 4x2 image of three 1-byte
// components gets rows of 12, 8 and 4 bytes, offsets 0, 24 and 32, and a total of 36. On -1 the
// old table is already gone and the new one is only partly filled, so the caller has to restore or
// clear it.
int64_t RawImageBase::MakeChainTable(int faces)
{
    m_maxLevel = MaxLevelFor(m_width, m_height);
    m_levels.assign(static_cast<size_t>(faces) * (m_maxLevel + 1), Level{});
    int64_t offset = 0;
    for (int face = 0; face < faces; ++face) {
        for (int level = 0; level <= m_maxLevel; ++level) {
            // The shorter side reaches 1 before the longer one and must stay there, since a
            // further shift would make it 0.
            const int w = std::max(1, m_width >> level);
            const int h = std::max(1, m_height >> level);
            // Level 0 keeps a row size that is already set, so pixels already stored with that
            // stride still match the table. Smaller levels follow the row rule.
            const int64_t row = level == 0 && m_rowSize > 0
                                    ? m_rowSize
                                    : RowBytes(w, m_bitsPerPixel, m_components, m_packed);
            Level& record = m_levels[face * (m_maxLevel + 1) + level];
            record.width = w;
            record.height = h;
            record.offset = static_cast<int32_t>(std::min(offset, MAX_DATA_BYTES));
            record.rowSize = static_cast<int32_t>(row);
            offset += row * h;
            // Tested after each level, so the running sum stops growing as soon as it passes the
            // limit.
            if (offset > MAX_DATA_BYTES)
                return -1;
        }
    }
    return offset;
}

// Size checks come before the first change, so a refused size leaves the image alone. Only a mip
// chain that outgrows the limit fails later, and by then the old pixels and table have been freed.
int RawImageBase::Create(int width, int height, int components, int bytesPerPixel, bool packed, int type,
                         uint8_t fill, int format, int internalFormat, bool mipmapped, bool leaveUnfilled,
                         bool noStorage)
{
    if (width <= 0 || height <= 0 || components <= 0 || bytesPerPixel <= 0)
        return -1;
    // RowBytes gives 0 when the pixel has fewer bytes than components, such as an unpacked 2-byte
    // pixel of three components. The row is then sized from the whole pixel: 5 pixels take 10
    // bytes and pad to 12.
    int64_t row = RowBytes(width, bytesPerPixel * 8, components, packed);
    if (row <= 0)
        row = RoundUp4(int64_t(width) * bytesPerPixel);
    if (row * height > MAX_DATA_BYTES)
        return -1;

    ResetLayout();
    m_bitsPerPixel = bytesPerPixel * 8;
    m_components = components;
    m_packed = packed;
    m_type = type;
    m_format = format;
    m_internalFormat = internalFormat;
    m_width = width;
    m_height = height;
    m_rowSize = static_cast<int32_t>(row);
    m_mipmapped = mipmapped;
    int64_t total = row * height;
    // The chain is laid out here but not filtered: the fill value goes over all levels alike, and
    // computing the smaller ones is left to BuildMipmaps.
    if (mipmapped) {
        total = MakeChainTable(1);
        if (total < 0) {
            ResetLayout();
            return -1;
        }
    }
    // Set even when no storage is wanted, so m_dataSize tells how large the data would be while
    // m_pixelBytes stays 0. With leaveUnfilled the buffer holds indeterminate bytes until the
    // caller writes them.
    m_dataSize = static_cast<int32_t>(total);
    if (!noStorage) {
        m_pixels.reset(new uint8_t[total]);
        m_pixelBytes = total;
        if (!leaveUnfilled)
            std::memset(m_pixels.get(), fill, total);
    }
    return 0;
}

bool RawImageBase::IsTopDown() const
{
    return false;
}

// Can be called again on an image that already has a chain: level 0 is kept and the rest is
// computed anew. Without pixels just the table and m_dataSize are updated, and the call still
// succeeds.
bool RawImageBase::BuildMipmaps()
{
    if (m_compressed || m_cubeMap || m_volume || m_width <= 0 || m_height <= 0)
        return false;
    const int64_t level0Bytes = int64_t(m_rowSize) * m_height;
    // MakeChainTable overwrites the table in place, so the old one is set aside here and put back,
    // with its last level, if the chain gets too large.
    std::vector<Level> oldLevels;
    oldLevels.swap(m_levels);
    const int oldMax = m_maxLevel;
    const int64_t total = MakeChainTable(1);
    if (total < 0) {
        m_levels.swap(oldLevels);
        m_maxLevel = oldMax;
        return false;
    }
    m_dataSize = static_cast<int32_t>(total);
    if (!m_pixels)
        return true;

    // Level 0 stays where it is; the rest of the chain is computed behind it.
    std::unique_ptr<uint8_t[]> grown(new uint8_t[total]);
    // The old buffer may hold less than level 0 needs; the copy stops at its end and the gap is
    // zeroed, so the filter does not read indeterminate bytes.
    std::memcpy(grown.get(), m_pixels.get(), std::min(level0Bytes, m_pixelBytes));
    if (m_pixelBytes < level0Bytes)
        std::memset(grown.get() + m_pixelBytes, 0, level0Bytes - m_pixelBytes);
    std::memset(grown.get() + level0Bytes, 0, total - level0Bytes);
    m_pixels = std::move(grown);
    m_pixelBytes = total;

    const int bytesPerPixel = m_bitsPerPixel / 8;
    const bool layout5551 = m_type == GL_UNSIGNED_SHORT_5_5_5_1;
    // The order matters: each level is filtered from the one directly above it, which must be
    // finished by then.
    for (int level = 1; level <= m_maxLevel; ++level) {
        const Level& above = m_levels[level - 1];
        const Level& here = m_levels[level];
        BoxFilterRegion(bytesPerPixel, m_components, m_packed, above.width, above.height,
                        m_pixels.get() + above.offset, m_pixels.get() + here.offset, 0, 0, above.width,
                        layout5551);
    }
    return true;
}

// Works on the level table alone, by moving its start. A plain image first gets a temporary chain
// from BuildMipmaps and ends with just the chosen level; a mipmapped one keeps all levels from
// there down. A compressed image needs a stored chain, because its blocks cannot be filtered here.
void RawImageBase::ScaleDown(int factor)
{
    if (factor < 2 || m_cubeMap || m_volume)
        return;
    if (m_compressed && m_levels.empty())
        return;
    const bool wasMipmapped = m_mipmapped;
    if (!m_compressed && m_levels.empty() && !BuildMipmaps())
        return;
    if (m_levels.empty())
        return;

    // k becomes the number of halvings, with the factor rounded down to a power of two: 2 gives 1,
    // 5 gives 2 and 8 gives 3. It is capped at the last level, so a large factor ends there.
    int k = 0;
    while ((2 << k) <= factor)
        ++k;
    k = std::min(k, m_maxLevel);
    if (k == 0)
        return;

    // Everything before this offset is dropped, and the remaining records move down by it so that
    // the new first level starts at 0. For the 4x2 image with offsets 0, 24 and 32, one halving
    // cuts 24 bytes and leaves offsets 0 and 8.
    const int32_t cut = m_levels[k].offset;
    std::vector<Level> levels(m_levels.begin() + k, m_levels.begin() + m_maxLevel + 1);
    for (Level& level : levels)
        level.offset -= cut;
    m_width = levels[0].width;
    m_height = levels[0].height;
    if (!m_compressed)
        m_rowSize = levels[0].rowSize;
    m_maxLevel -= k;
    int32_t keep = m_dataSize - cut;
    // A single level ends where the next one begins, so the next offset is its size: 8 bytes in
    // that example, against 12 for the rest of the chain. The last level has no successor and
    // takes all that remains.
    if (!wasMipmapped) {
        if (levels.size() > 1)
            keep = levels[1].offset;
        levels.clear();
        m_maxLevel = 0;
    }
    m_levels = std::move(levels);
    m_dataSize = keep;

    if (m_pixels) {
        // The buffer starts zeroed because the old one may end before the kept range does; just
        // the bytes that exist are copied. The old buffer must live until then, so it is replaced
        // afterwards.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[std::max(keep, 1)]());
        const int64_t copy = std::min<int64_t>(keep, std::max<int64_t>(0, m_pixelBytes - cut));
        if (copy > 0)
            std::memcpy(buffer.get(), m_pixels.get() + cut, copy);
        m_pixels = std::move(buffer);
        m_pixelBytes = keep;
    }
}

// Layout, level table and m_dataSize stay, so the image still describes itself and Write records
// it with a data count of 0.
void RawImageBase::DropPixels()
{
    m_pixels.reset();
    m_pixelBytes = 0;
}

// Neither the level table nor m_dataSize is touched, so the buffer has to match the layout the
// image already has. A null buffer counts as 0 bytes whatever byteCount says.
void RawImageBase::SetPixels(std::unique_ptr<uint8_t[]> buffer, int64_t byteCount)
{
    m_pixels = std::move(buffer);
    m_pixelBytes = m_pixels ? byteCount : 0;
}

// Faces of a cube map and slices of a volume share one numbering, and a flat image has face 0
// alone. With a last level of 6, face 2 and level 3 give record 3 + 2 * 7 = 17. The final test
// covers a table that holds fewer records than the flags promise.
const RawImageBase::Level* RawImageBase::GetLevelRecord(int face, int level) const
{
    if (m_levels.empty() || level < 0 || level > m_maxLevel || face < 0)
        return nullptr;
    const int faces = m_cubeMap ? 6 : (m_volume ? m_depth : 1);
    if (face >= faces)
        return nullptr;
    const size_t index = static_cast<size_t>(level) + static_cast<size_t>(face) * (m_maxLevel + 1);
    return index < m_levels.size() ? &m_levels[index] : nullptr;
}

// Depends on the mipmapped flag as well as the table: after BuildMipmaps alone, levels above 0
// still answer -1 until SetMipmapped(true). The records read are those of the first face.
int RawImageBase::GetLevelWidth(int level) const
{
    if (m_mipmapped && !m_levels.empty() && level >= 0 && level <= m_maxLevel)
        return m_levels[level].width;
    return level == 0 ? m_width : -1;
}

int RawImageBase::GetLevelHeight(int level) const
{
    if (m_mipmapped && !m_levels.empty() && level >= 0 && level <= m_maxLevel)
        return m_levels[level].height;
    return level == 0 ? m_height : -1;
}

uint8_t* RawImageBase::GetLevelData(int level) const
{
    return GetFaceLevelData(0, level);
}

// Goes by the table and ignores the mipmapped flag, unlike GetLevelWidth. Without a table the
// buffer is one level of one face. The pointer goes into the image's own buffer and dies when the
// pixels are replaced or dropped.
uint8_t* RawImageBase::GetFaceLevelData(int face, int level) const
{
    if (!m_pixels)
        return nullptr;
    if (m_levels.empty())
        return face == 0 && level == 0 ? m_pixels.get() : nullptr;
    const Level* record = GetLevelRecord(face, level);
    if (!record || record->offset < 0 || record->offset >= m_pixelBytes)
        return nullptr;
    return m_pixels.get() + record->offset;
}

// sizeof covers the object alone, so the heap memory of pixels and level records is added as a
// second entry.
void RawImageBase::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(sizeof(RawImageBase), "RawImageBase");
    report.Add(static_cast<uint32_t>(m_pixelBytes + m_levels.size() * sizeof(Level)), "RawImageAlloc");
}

namespace {

// Each id pairs with its word in RawImageKeywords. Ids must not be negative, since NextKeyword
// takes a negative result for a word it does not know and uses -1 for the end.
enum RawImageKeyword
{
    KW_RAW_IMAGE = 1,
    KW_BITS_PER_PIXEL,
    KW_COMPONENTS,
    KW_PACKED,
    KW_COMPRESSED,
    KW_BLOCK_SIZE,
    KW_TEX_INTERNAL_FORMAT,
    KW_WIDTH,
    KW_HEIGHT,
    KW_ALGN_BYTE_WIDTH,
    KW_TEX_FORMAT,
    KW_TEX_TYPE,
    KW_MIPMAPPED,
    KW_MAX_LEVEL,
    KW_MIPMAPS,
    KW_MM_LEVEL,
    KW_MM_WIDTH,
    KW_MM_HEIGHT,
    KW_MM_OFFSET,
    KW_MM_ALGN_BYTE_WIDTH,
    KW_MM_LEVEL_END,
    KW_MIPMAPS_END,
    KW_IMG_DATA,
    KW_IMG_DATA_END,
    KW_RAW_IMAGE_END,
};

// One table, built on first use and shared by Read and Write, so both directions agree on the ids.
KeywordTable& RawImageKeywords()
{
    static KeywordTable table{
        {KW_RAW_IMAGE, "RAW_IMAGE"}, {KW_BITS_PER_PIXEL, "BITS_PER_PIXEL"}, {KW_COMPONENTS, "COMPONENTS"},
        {KW_PACKED, "PACKED"}, {KW_COMPRESSED, "COMPRESSED"}, {KW_BLOCK_SIZE, "BLOCK_SIZE"},
        {KW_TEX_INTERNAL_FORMAT, "TEX_INTERNAL_FORMAT"}, {KW_WIDTH, "WIDTH"}, {KW_HEIGHT, "HEIGHT"},
        {KW_ALGN_BYTE_WIDTH, "ALGN_BYTE_WIDTH"}, {KW_TEX_FORMAT, "TEX_FORMAT"}, {KW_TEX_TYPE, "TEX_TYPE"},
        {KW_MIPMAPPED, "MIPMAPPED"}, {KW_MAX_LEVEL, "MAX_LEVEL"}, {KW_MIPMAPS, "MIPMAPS"}, {KW_MM_LEVEL, "MM_LEVEL"},
        {KW_MM_WIDTH, "MM_WIDTH"}, {KW_MM_HEIGHT, "MM_HEIGHT"}, {KW_MM_OFFSET, "MM_OFFSET"},
        {KW_MM_ALGN_BYTE_WIDTH, "MM_ALGN_BYTE_WIDTH"}, {KW_MM_LEVEL_END, "MM_LEVEL_END"},
        {KW_MIPMAPS_END, "MIPMAPS_END"}, {KW_IMG_DATA, "IMG_DATA"}, {KW_IMG_DATA_END, "IMG_DATA_END"},
        {KW_RAW_IMAGE_END, "RAW_IMAGE_END"},
    };
    return table;
}

// These bounds limit what Read accepts. The level bound is needed on its own, because the table is
// allocated from the stated last level before the sides have been checked.
constexpr int MAX_SIDE = 32768;
constexpr int MAX_LEVELS = 32;

// A keyword, skipping words the table does not hold; -1 only at the end of the input.
int NextKeyword(Loader* loader)
{
    for (;;) {
        const int id = loader->ReadKeyword();
        if (id >= 0)
            return id;
        // An unknown word and the end of the input both come back negative; Eof tells them apart,
        // and without it the loop would not end on a truncated file.
        if (loader->Eof())
            return -1;
    }
}

} // namespace

// The mipmap, 8-bit and row-order arguments have no effect here, as the file states its own
// layout. The name is set last because Read keeps the old one, so a failed load changes nothing.
int RawImageBase::Load(const char* fileName, bool, int, bool)
{
    std::unique_ptr<Loader> loader(OpenLoader(olk::g_vfs, fileName));
    if (!loader)
        return -1;
    if (Read(loader.get()) != 0)
        return -1;
    m_name = fileName;
    return 0;
}

int RawImageBase::Save(const char* fileName)
{
    const char* name = fileName ? fileName : m_name.c_str();
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(olk::g_vfs, name, true, false));
    if (!out || !out->IsOpen())
        return -1;
    return Write(out.get());
}

// Emits the fields in an order Read depends on: MAX_LEVEL has to come before MIPMAPS, since the
// reader sizes its table from it. Cube map, volume and depth have no keyword and are not recorded.
int RawImageBase::Write(MDSOutStream* out)
{
    if (!out)
        return -1;
    out->SetKeywordTable(RawImageKeywords());
    out->WriteHeader("");
    auto line = [out](int keyword, int value) {
        out->WriteKeyword(keyword);
        out->WriteInt(value);
        out->NewLine();
    };
    auto flag = [out](int keyword, bool value) {
        out->WriteKeyword(keyword);
        out->WriteBool(value);
        out->NewLine();
    };
    out->WriteKeyword(KW_RAW_IMAGE);
    out->NewLine();
    out->IncIndent();
    line(KW_BITS_PER_PIXEL, m_bitsPerPixel);
    line(KW_COMPONENTS, m_components);
    flag(KW_PACKED, m_packed);
    flag(KW_COMPRESSED, m_compressed);
    line(KW_BLOCK_SIZE, m_blockSize);
    line(KW_TEX_INTERNAL_FORMAT, m_internalFormat);
    line(KW_WIDTH, m_width);
    line(KW_HEIGHT, m_height);
    line(KW_ALGN_BYTE_WIDTH, m_rowSize);
    line(KW_TEX_FORMAT, m_format);
    line(KW_TEX_TYPE, m_type);
    flag(KW_MIPMAPPED, m_mipmapped);
    line(KW_MAX_LEVEL, m_maxLevel);
    if (m_mipmapped) {
        out->WriteKeyword(KW_MIPMAPS);
        out->NewLine();
        out->IncIndent();
        for (int level = 0; level <= m_maxLevel && level < static_cast<int>(m_levels.size()); ++level) {
            const Level& record = m_levels[level];
            line(KW_MM_LEVEL, level);
            out->IncIndent();
            line(KW_MM_WIDTH, record.width);
            line(KW_MM_HEIGHT, record.height);
            line(KW_MM_OFFSET, record.offset);
            line(KW_MM_ALGN_BYTE_WIDTH, record.rowSize);
            out->DecIndent();
            // The level number is repeated after the end keyword; Read consumes it there, so both
            // sides must change together.
            line(KW_MM_LEVEL_END, level);
        }
        out->DecIndent();
        out->WriteKeyword(KW_MIPMAPS_END);
        out->NewLine();
    }
    // The smaller of the two sizes is written, so the output never runs past the buffer. The count
    // is written even when it is 0, which Read takes as an image without pixels.
    const int bytes = m_pixels ? static_cast<int>(std::min<int64_t>(m_dataSize, m_pixelBytes)) : 0;
    line(KW_IMG_DATA, bytes);
    if (bytes > 0) {
        out->WriteHexBytes(m_pixels.get(), bytes);
        out->NewLine();
    }
    out->WriteKeyword(KW_IMG_DATA_END);
    out->NewLine();
    out->DecIndent();
    out->WriteKeyword(KW_RAW_IMAGE_END);
    out->NewLine();
    return 0;
}

// Header fields may come in any order, and a repeated one overwrites the earlier value. Keywords
// that do not belong at the outer level are passed over, and their values are skipped as unknown
// words.
int RawImageBase::Read(Loader* loader)
{
    if (!loader)
        return -1;
    loader->SetKeywordTable(RawImageKeywords());
    if (loader->ReadKeyword() != KW_RAW_IMAGE)
        return -1;

    // Everything is read into a new image and checked before this one changes.
    RawImageBase read;
    // -1 marks MAX_LEVEL as not seen yet, which lets the MIPMAPS case refuse a table of unknown
    // size. The type is cleared because the constructor presets it, and a file without TEX_TYPE
    // should not pick that up.
    read.m_maxLevel = -1;
    read.m_type = 0;
    bool sawData = false;
    for (;;) {
        const int keyword = NextKeyword(loader);
        switch (keyword) {
        case -1:
            return -1;
        case KW_BITS_PER_PIXEL: read.m_bitsPerPixel = loader->ReadInt(); break;
        case KW_COMPONENTS: read.m_components = loader->ReadInt(); break;
        case KW_PACKED: read.m_packed = loader->ReadBool(); break;
        case KW_COMPRESSED: read.m_compressed = loader->ReadBool(); break;
        case KW_BLOCK_SIZE: read.m_blockSize = static_cast<uint8_t>(loader->ReadInt()); break;
        case KW_TEX_INTERNAL_FORMAT: read.m_internalFormat = loader->ReadInt(); break;
        case KW_WIDTH: read.m_width = loader->ReadInt(); break;
        case KW_HEIGHT: read.m_height = loader->ReadInt(); break;
        case KW_ALGN_BYTE_WIDTH: read.m_rowSize = loader->ReadInt(); break;
        case KW_TEX_FORMAT: read.m_format = loader->ReadInt(); break;
        case KW_TEX_TYPE: read.m_type = loader->ReadInt(); break;
        case KW_MIPMAPPED: read.m_mipmapped = loader->ReadBool(); break;
        case KW_MAX_LEVEL: read.m_maxLevel = loader->ReadInt(); break;
        case KW_MIPMAPS: {
            if (read.m_maxLevel < 0 || read.m_maxLevel >= MAX_LEVELS)
                return -1;
            read.m_levels.assign(read.m_maxLevel + 1, Level{});
            // Levels may come in any order, as each block names its own index. A level the file
            // leaves out keeps a zero record, which IsConsistent then rejects for its zero width.
            for (int inner = NextKeyword(loader); inner != KW_MIPMAPS_END; inner = NextKeyword(loader)) {
                if (inner == -1)
                    return -1;
                if (inner != KW_MM_LEVEL)
                    continue;
                const int level = loader->ReadInt();
                if (level < 0 || level > read.m_maxLevel)
                    return -1;
                Level& record = read.m_levels[level];
                for (int field = NextKeyword(loader); field != KW_MM_LEVEL_END; field = NextKeyword(loader)) {
                    switch (field) {
                    case -1: return -1;
                    case KW_MM_WIDTH: record.width = loader->ReadInt(); break;
                    case KW_MM_HEIGHT: record.height = loader->ReadInt(); break;
                    case KW_MM_OFFSET: record.offset = loader->ReadInt(); break;
                    case KW_MM_ALGN_BYTE_WIDTH: record.rowSize = loader->ReadInt(); break;
                    default: break;
                    }
                }
                // Takes the level number that Write puts after MM_LEVEL_END; its value is not
                // compared.
                loader->ReadInt();
            }
            break;
        }
        case KW_IMG_DATA: {
            const int bytes = loader->ReadInt();
            // The count comes from the file, so it is held against the remaining input before
            // anything is allocated for it.
            if (bytes < 0 || bytes > loader->Remaining())
                return -1;
            read.m_pixels.reset(new uint8_t[std::max(bytes, 1)]());
            read.m_pixelBytes = bytes;
            read.m_dataSize = bytes;
            if (bytes > 0 && loader->ReadBytes(read.m_pixels.get(), bytes) != bytes)
                return -1;
            // No data means no buffer: a null m_pixels is what the rest of the class tests for
            // missing pixels.
            if (bytes == 0) {
                read.m_pixels.reset();
                read.m_pixelBytes = 0;
            }
            sawData = true;
            loader->ReadKeyword();   // IMG_DATA_END
            break;
        }
        case KW_RAW_IMAGE_END:
            // A file without MAX_LEVEL describes a single level, so the marker becomes 0 before
            // the check.
            if (read.m_maxLevel < 0)
                read.m_maxLevel = 0;
            if (!sawData || !read.IsConsistent())
                return -1;
            // Adopt also copies the name, and the temporary has none, so this image's name is
            // handed over first to survive.
            read.m_name = m_name;
            Adopt(read);
            return 0;
        default:
            break;
        }
    }
}

// Sizes, formats and the level table agree with each other and with the pixel data.
bool RawImageBase::IsConsistent() const
{
    // The upper bound also keeps the later products of row size and height well inside 64 bits.
    if (m_width < 1 || m_height < 1 || m_width > MAX_SIDE || m_height > MAX_SIDE)
        return false;
    if (m_components < 1 || m_components > 4 || m_bitsPerPixel <= 0)
        return false;
    // Compressed data comes in blocks of 8 or 16 bytes; other pixels must fill whole bytes, since
    // row sizes are computed in bytes.
    if (m_compressed ? (m_blockSize != 8 && m_blockSize != 16) : m_bitsPerPixel % 8 != 0)
        return false;
    if (m_maxLevel < 0 || m_maxLevel >= MAX_LEVELS || m_dataSize < 0)
        return false;
    // Tests one level: sides in range, rows at least as long as the row rule asks, and the last
    // byte inside the buffer. Without pixels there is nothing to overrun, so the layout alone is
    // judged. The end is computed in 64 bits because offset and row size may each be near the
    // 32-bit limit.
    auto levelFits = [this](int width, int height, int offset, int rowSize) {
        if (width < 1 || height < 1 || offset < 0 || width > MAX_SIDE || height > MAX_SIDE)
            return false;
        const int64_t bytes = m_compressed ? CompressedBytes(width, height, m_blockSize)
                                           : int64_t(rowSize) * height;
        if (!m_compressed && rowSize < RowBytes(width, m_bitsPerPixel, m_components, m_packed))
            return false;
        return !m_pixels || int64_t(offset) + bytes <= m_pixelBytes;
    };
    // The image's own sides are checked as a level at offset 0, whether or not a table follows.
    if (!levelFits(m_width, m_height, 0, m_rowSize))
        return false;
    if (m_mipmapped) {
        if (static_cast<int>(m_levels.size()) != m_maxLevel + 1)
            return false;
        for (const Level& record : m_levels)
            if (!levelFits(record.width, record.height, record.offset, record.rowSize))
                return false;
    } else if (!m_levels.empty()) {
        return false;
    }
    return true;
}

// Moves pixels and table out of the other image, which is meant to be discarded afterwards. Depth,
// cube map and volume are reset instead of copied, because the keyword format carries none of
// them.
void RawImageBase::Adopt(RawImageBase& other)
{
    m_bitsPerPixel = other.m_bitsPerPixel;
    m_components = other.m_components;
    m_packed = other.m_packed;
    m_compressed = other.m_compressed;
    m_blockSize = other.m_blockSize;
    m_internalFormat = other.m_internalFormat;
    m_width = other.m_width;
    m_height = other.m_height;
    m_depth = 1;
    m_rowSize = other.m_rowSize;
    m_format = other.m_format;
    m_type = other.m_type;
    m_dataSize = other.m_dataSize;
    m_pixels = std::move(other.m_pixels);
    m_pixelBytes = other.m_pixelBytes;
    m_mipmapped = other.m_mipmapped;
    m_maxLevel = other.m_maxLevel;
    m_levels = std::move(other.m_levels);
    m_cubeMap = false;
    m_volume = false;
    m_name = other.m_name;
}

// All layout checks run before the first write. src and dst point to the start of their whole
// levels, not of the region, so x and y are applied to both, halved for the destination.
bool BoxFilterRegion(int bytesPerPixel, int components, bool packed, int width, int height,
                     const uint8_t* src, uint8_t* dst, int y, int x, int srcRowLength, bool layout5551)
{
    const int componentBytes = packed ? bytesPerPixel : (components > 0 ? bytesPerPixel / components : 0);
    if (components < 1 || components > 4)
        return true;
    // Packed pixels are supported as 16 bits with four channels; otherwise components must be 1, 2
    // or 4 bytes, the sizes ReadComponent can handle.
    if (packed ? (bytesPerPixel != 2 || components != 4)
               : (componentBytes != 1 && componentBytes != 2 && componentBytes != 4))
        return true;
    if (!packed && componentBytes * components != bytesPerPixel)
        return true;
    // A 1x1 region has nothing left to halve, and an odd width above 1 would leave a column
    // without a partner.
    if (width <= 0 || height <= 0 || (width != 1 && width % 2) || (width == 1 && height == 1))
        return true;
    // Even origins keep the 2x2 boxes on the destination's pixel grid: source column 6 starts
    // destination column 3.
    if (x < 0 || y < 0 || x % 2 || y % 2)
        return true;
    if (srcRowLength == 0)
        srcRowLength = width;
    if (srcRowLength < 0 || (srcRowLength != 1 && srcRowLength % 2))
        return true;

    // Strides come from the full level widths, because the region may be only part of a row.
    const int dstRowLength = std::max(1, srcRowLength / 2);
    const int64_t srcRow = RawImageBase::RowBytes(srcRowLength, bytesPerPixel * 8, components, packed);
    const int64_t dstRow = RawImageBase::RowBytes(dstRowLength, bytesPerPixel * 8, components, packed);
    const int dstWidth = width == 1 ? 1 : width / 2;
    const int dstHeight = height == 1 ? 1 : height / 2;
    // A side of 1 has no neighbour in that direction, so its step is 0 and pairs are averaged
    // along the other side: 8x1 becomes 4x1, each pixel from two side by side.
    const int stepX = width == 1 ? 0 : 1;
    const int stepY = height == 1 ? 0 : 1;
    const bool fourSamples = stepX && stepY;

    for (int dy = 0; dy < dstHeight; ++dy) {
        const int sy = y + 2 * dy;
        const uint8_t* row0 = src + sy * srcRow;
        const uint8_t* row1 = src + (sy + stepY) * srcRow;
        uint8_t* out = dst + (y / 2 + dy) * dstRow;
        for (int dx = 0; dx < dstWidth; ++dx) {
            const int sx = x + 2 * dx;
            // Two samples side by side or one above the other when a side is 1, else the 2x2 box.
            const uint8_t* a = row0 + sx * bytesPerPixel;
            const uint8_t* b = stepX ? a + bytesPerPixel : row1 + sx * bytesPerPixel;
            const uint8_t* c = fourSamples ? row1 + sx * bytesPerPixel : nullptr;
            const uint8_t* d = fourSamples ? c + bytesPerPixel : nullptr;
            uint8_t* o = out + (x / 2 + dx) * bytesPerPixel;
            if (packed) {
                const PackedLayout& layout = layout5551 ? LAYOUT_5551 : LAYOUT_1555;
                const uint32_t pa = ReadComponent(a, 2), pb = ReadComponent(b, 2);
                const uint32_t pc = fourSamples ? ReadComponent(c, 2) : 0;
                const uint32_t pd = fourSamples ? ReadComponent(d, 2) : 0;
                uint32_t result = 0;
                // Each channel is cut out and averaged by itself, so a carry cannot spill into its
                // neighbour. With four samples, 1-bit alpha ends up set when at least three are
                // set: (3 + 1) >> 2 is 1, but (2 + 1) >> 2 is 0. A pair needs both.
                for (int ch = 0; ch < 4; ++ch) {
                    const uint32_t mask = (1u << layout.bits[ch]) - 1;
                    const int s = layout.shift[ch];
                    uint32_t v;
                    if (fourSamples)
                        v = (((pa >> s) & mask) + ((pb >> s) & mask) + ((pc >> s) & mask) + ((pd >> s) & mask) + 1) >> 2;
                    else
                        v = (((pa >> s) & mask) + ((pb >> s) & mask)) >> 1;
                    result |= (v & mask) << s;
                }
                WriteComponent(o, 2, result);
                continue;
            }
            for (int ch = 0; ch < components; ++ch) {
                const int at = ch * componentBytes;
                // The sum is held in 64 bits, since four 32-bit values can exceed 32. Adding 1
                // before the shift rounds three quarters up and a half down: 10, 11, 11, 11 give
                // 11, while 10, 10, 11, 11 give 10. Pairs round down.
                uint64_t v;
                if (fourSamples)
                    v = (uint64_t(ReadComponent(a + at, componentBytes)) + ReadComponent(b + at, componentBytes) +
                         ReadComponent(c + at, componentBytes) + ReadComponent(d + at, componentBytes) + 1) >> 2;
                else
                    v = (uint64_t(ReadComponent(a + at, componentBytes)) + ReadComponent(b + at, componentBytes)) >> 1;
                WriteComponent(o + at, componentBytes, static_cast<uint32_t>(v));
            }
        }
    }
    return false;
}

// The whole-level case: the region starts at the origin and spans the full row. It returns true
// for failure, as BoxFilterRegion does.
bool BoxFilterLevel(int bytesPerPixel, int components, bool packed, int width, int height,
                    const uint8_t* src, uint8_t* dst, bool layout5551)
{
    return BoxFilterRegion(bytesPerPixel, components, packed, width, height, src, dst, 0, 0, width, layout5551);
}

// Tests the half turn first, because its two -1 elements would otherwise read as a mirror in both
// directions. A matrix that fits no case, such as a 45 degree turn, answers 0 without mirrors.
int ClassifyQuarterTurn(const Matrix4& matrix, bool& mirrorU, bool& mirrorV)
{
    auto is = [](float value, float wanted) { return std::fabs(value - wanted) < 0.00001f; };
    mirrorU = false;
    mirrorV = false;
    if (is(matrix[0], -1.0f) && is(matrix[5], -1.0f))
        return 2;
    if (is(matrix[0], 0.0f)) {
        // In a pure quarter turn elements 1 and 4 have opposite signs; equal signs mean a mirror
        // on top, reported in mirrorU alone.
        const int turn = is(matrix[1], 1.0f) ? 1 : 3;
        mirrorU = is(matrix[4], turn == 1 ? 1.0f : -1.0f);
        return turn;
    }
    mirrorU = is(matrix[0], -1.0f);
    mirrorV = is(matrix[5], -1.0f);
    return 0;
}

// Draws the two faces across x as loops of four edges, then the four edges that join them, 12 in
// all. It needs a current GL context and leaves the current colour changed.
void DrawBoxWire(const AABBox& box, float red, float green, float blue)
{
    const Vector3& lo = box.min;
    const Vector3& hi = box.max;
    glColor3f(red, green, blue);
    for (float x : {lo.x, hi.x}) {
        glBegin(GL_LINE_LOOP);
        glVertex3f(x, lo.y, lo.z);
        glVertex3f(x, hi.y, lo.z);
        glVertex3f(x, hi.y, hi.z);
        glVertex3f(x, lo.y, hi.z);
        glEnd();
    }
    glBegin(GL_LINES);
    glVertex3f(lo.x, lo.y, lo.z);
    glVertex3f(hi.x, lo.y, lo.z);
    glVertex3f(lo.x, hi.y, lo.z);
    glVertex3f(hi.x, hi.y, lo.z);
    glVertex3f(lo.x, hi.y, hi.z);
    glVertex3f(hi.x, hi.y, hi.z);
    glVertex3f(lo.x, lo.y, hi.z);
    glVertex3f(hi.x, lo.y, hi.z);
    glEnd();
}

void DrawBoxWireWhite(const AABBox& box)
{
    DrawBoxWire(box, 1.0f, 1.0f, 1.0f);
}
