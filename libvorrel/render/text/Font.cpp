/*
 * Turns a font file into drawable text: FreeType reads the face through a stream over a
 * FontSource, each glyph becomes an 8-bit coverage record, and the records are packed into one
 * alpha texture with a quad per record. m_map ties the rest together: it takes a character code to
 * a record index, and 0 means the missing-character glyph in record 0. The working order is open
 * the font, add character ranges and kerning pairs, build the atlas, then draw. Measuring and
 * rendering into a plain image need only the records, not the GL objects. Reloading the glyphs
 * renumbers the records, so the atlas must be built again before the next draw.
 */
#include "libvorrel/render/text/Font.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// FreeType's read callback. A count of 0 is a seek and returns an error code, while any other
// count returns the number of bytes delivered, so 0 means success in the first case and failure in
// the second.
unsigned long ReadStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    auto* source = static_cast<FontSource*>(stream->descriptor.pointer);
    if (count == 0)   // a seek: 0 means success
        return offset <= source->Size() ? 0 : 1;
    // unsigned long is 64 bits wide on some platforms and FontSource takes 32-bit values. Without
    // this check the casts below would wrap and read from the wrong place.
    if (offset > UINT32_MAX || count > UINT32_MAX)
        return 0;
    return source->Read(static_cast<uint32_t>(offset), buffer, static_cast<uint32_t>(count));
}

void CloseStream(FT_Stream)
{
    // The font owns its source and frees it with the stream record.
}

// Smallest power of two that is not below value: 300 gives 512, 256 stays 256, and 0 or less gives
// 1. The cap at 1 << 30 keeps the shift from overflowing an int.
int NextPowerOfTwo(int value)
{
    int p = 1;
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}

} // namespace

// Defined here because the FreeType headers above make the record a complete type, which delete
// needs.
void Font::StreamDeleter::operator()(FT_StreamRec_* stream) const
{
    delete stream;
}

Font::Font() = default;

// The face goes first because it still reads through the stream. FreeGLObjects calls into the
// material and vertex array managers, so both must still exist when a font with a built atlas is
// destroyed.
Font::~Font()
{
    CloseFace();
    ClearGlyphs();
    FreeGLObjects();
}

// Reads the whole file into memory and closes the handle before FreeType sees it, so the face
// never depends on an open file. A file that cannot be opened is reported; an empty or unreadable
// one just returns false.
bool Font::Open(FT_LibraryRec_* library, const char* fileName)
{
    olk::CVirtualFileSystem* fs = olk::g_vfs;
    int handle = fs != nullptr && fileName != nullptr ? fs->Open(fileName, olk::VFS_READ) : -1;
    if (handle < 0) {
        OLK_REPORT("\"%s\": can't open font file", fileName != nullptr ? fileName : "");
        return false;
    }
    std::vector<uint8_t> bytes;
    int length = fs->Length(handle);
    if (length > 0) {
        bytes.resize(static_cast<size_t>(length));
        int got = fs->Read(handle, bytes.data(), length);
        // A short read keeps only the bytes that arrived, and a failed one leaves nothing, which
        // the empty check below turns into a failure.
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    fs->Close(handle);
    if (bytes.empty())
        return false;   // an empty or unreadable file is no font
    return OpenSource(library, std::make_unique<MemoryFontSource>(std::move(bytes)));
}

// Reads that cross the end are shortened: with 100 bytes held, offset 90 and count 20 deliver 10.
// At or past the end the result is 0.
uint32_t MemoryFontSource::Read(uint32_t offset, uint8_t* buffer, uint32_t count)
{
    if (offset >= m_bytes.size())
        return 0;
    uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(m_bytes.size() - offset));
    std::memcpy(buffer, m_bytes.data() + offset, n);
    return n;
}

// Takes ownership of the source and opens face 0 of it. A font opens once: with a face already
// present the call fails and the passed source is destroyed. The library is only borrowed and must
// outlive the font, since FreeType frees a library's remaining faces along with it.
bool Font::OpenSource(FT_LibraryRec_* library, std::unique_ptr<FontSource> source)
{
    if (library == nullptr || !source || m_face != nullptr)
        return false;
    m_library = library;
    m_map.assign(MAP_SIZE, 0);
    m_source = std::move(source);
    // The record is zeroed, so it has no memory base and FreeType has to go through the read
    // callback. Both the record and the source must stay alive as long as the face.
    m_stream.reset(new FT_StreamRec_{});
    m_stream->descriptor.pointer = m_source.get();
    m_stream->size = m_source->Size();
    m_stream->pos = 0;
    m_stream->read = ReadStream;
    m_stream->close = CloseStream;

    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = m_stream.get();
    FT_Face face = nullptr;
    if (FT_Open_Face(library, &args, 0, &face) != 0) {
        m_stream.reset();
        m_source.reset();
        return false;
    }
    m_face = face;
    // Characters are looked up by Unicode value everywhere below, so a face without a Unicode
    // charmap is refused.
    if (FT_Select_Charmap(m_face, FT_ENCODING_UNICODE) != 0) {
        CloseFace();
        return false;
    }
    SetCharSize(DEFAULT_SIZE, 0, false);
    // Setting the size normally creates record 0 already. If FreeType refused the size, the list
    // is still empty and the missing-character glyph is tried once more.
    if (m_glyphs.empty())
        AddGlyph(-1);
    return true;
}

// Sizes are in pixels: FreeType takes 26.6 fixed point, hence the factor 64, and a resolution of 0
// means 72 dpi, where a point is one pixel. A width of 0 means the same as the height. With
// keepGlyphs only the face changes size; existing records and the stored metrics stay as they
// were, and glyphs added later come out at the new size.
bool Font::SetCharSize(int height, int width, bool keepGlyphs)
{
    if (m_face == nullptr || height < 0 || width < 0 || height > 4096 || width > 4096)
        return false;
    if (FT_Set_Char_Size(m_face, width * 64, height * 64, 0, 0) != 0)
        return false;
    if (keepGlyphs)
        return true;
    m_charHeight = height;
    m_charWidth = width != 0 ? width : height;
    // Only this method resets the largest box. Without it a change to a smaller size would go on
    // sizing the atlas for the old, larger glyphs.
    m_maxBoxHeight = 0;
    m_maxBoxWidth = 0;
    RebuildGlyphs();
    m_ascender = static_cast<int>(m_face->size->metrics.ascender / 64);
    m_lineHeight = static_cast<int>(m_face->size->metrics.height / 64);
    return true;
}

// Loads and rasterises one character, appends its record and returns the record's index, or -1
// with nothing appended. A negative code asks for glyph 0 of the face, the missing-character
// glyph. The map is left alone; the callers enter the index there.
int Font::AddGlyph(int code)
{
    if (m_face == nullptr || m_glyphs.size() >= MAP_SIZE - 1)   // record indices must fit the map
        return -1;
    FT_UInt ftIndex = code < 0 ? 0 : FT_Get_Char_Index(m_face, static_cast<FT_ULong>(code));
    // A character the face lacks fails here instead of storing another copy of the missing glyph.
    // Its map entry stays 0 and so leads to record 0.
    if (code >= 0 && ftIndex == 0)
        return -1;
    if (FT_Load_Glyph(m_face, ftIndex, m_autohint ? FT_LOAD_FORCE_AUTOHINT : FT_LOAD_DEFAULT) != 0)
        return -1;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(m_face->glyph, &glyph) != 0)
        return -1;
    auto record = std::make_unique<FontGlyph>();
    record->ftIndex = ftIndex;
    // Advances stay in 26.6 fixed point; the users divide by 64, so 640 is 10 pixels.
    record->advanceX = static_cast<int>(m_face->glyph->advance.x);
    record->advanceY = static_cast<int>(m_face->glyph->advance.y);
    FT_BBox box{};
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
    record->boxWidth = static_cast<int>(box.xMax - box.xMin);
    record->boxHeight = static_cast<int>(box.yMax - box.yMin);
    // The last argument lets FreeType free the outline glyph once the bitmap has replaced it. On
    // failure nothing is replaced, so the original still has to be released.
    if (FT_Glyph_To_Bitmap(&glyph, m_antialiasing ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return -1;
    }
    auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
    bool grey = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (!grey && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        FT_Done_Glyph(glyph);
        return -1;
    }
    record->left = bitmapGlyph->left;
    record->top = bitmapGlyph->top;
    record->width = static_cast<int>(bitmap.width);
    record->rows = static_cast<int>(bitmap.rows);
    record->pixels.assign(static_cast<size_t>(record->width) * static_cast<size_t>(record->rows), 0);
    // The pitch is the byte distance between rows. It can differ from the width through padding,
    // and in mono bitmaps a byte holds 8 pixels: column 10 is tested in byte 1 with mask 0x20.
    int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    for (int row = 0; row < record->rows; ++row) {
        // A negative pitch stores the rows bottom-up.
        const unsigned char* src = bitmap.buffer + static_cast<size_t>(bitmap.pitch >= 0 ? row : record->rows - 1 - row) * pitch;
        uint8_t* dst = record->pixels.data() + static_cast<size_t>(row) * record->width;
        for (int col = 0; col < record->width; ++col)
            dst[col] = grey ? src[col] : ((src[col >> 3] & (0x80 >> (col & 7))) ? 0xFF : 0x00);
    }
    FT_Done_Glyph(glyph);

    record->index = static_cast<int>(m_glyphs.size());
    m_maxBoxWidth = std::max(m_maxBoxWidth, record->boxWidth);
    m_maxBoxHeight = std::max(m_maxBoxHeight, record->boxHeight);
    m_glyphs.push_back(std::move(record));
    return m_glyphs.back()->index;
}

void Font::ClearGlyphs()
{
    m_glyphs.clear();
}

// Estimates the texels needed by giving each glyph the largest box plus 2 texels of spacing each
// way, and adding a fifth for wasted row ends. A largest box of 10 by 14 and 100 glyphs give 12 *
// 16 * 100 * 6 / 5 = 23040. The sum is 64-bit and capped so that it cannot overflow the int.
void Font::UpdateAreaEstimate(int glyphCount)
{
    int64_t area = int64_t(m_maxBoxWidth + 2) * (m_maxBoxHeight + 2) * glyphCount * 6 / 5;
    m_atlasArea = static_cast<int>(std::min<int64_t>(area, INT32_MAX));
}

// Adds the characters first to last, both included. Without refreshExisting only unmapped codes
// are loaded; with it only mapped ones are, each getting a new record while the old one stays in
// the list unmapped. A range that leaves the map is rejected whole, not clipped.
void Font::AddCharRange(int first, int last, bool refreshExisting)
{
    if (m_face == nullptr || first < 0 || first >= MAP_SIZE || last >= MAP_SIZE || last < first)
        return;
    int added = 0;
    for (int code = first; code <= last; ++code) {
        uint16_t entry = m_map[static_cast<size_t>(code)];
        if (refreshExisting ? entry == 0 : entry != 0)
            continue;
        int index = AddGlyph(code);
        if (index >= 0) {
            m_map[static_cast<size_t>(code)] = static_cast<uint16_t>(index);
            ++added;
        }
    }
    UpdateAreaEstimate(refreshExisting ? 1 + added : GetGlyphCount());
}

// Reloads every mapped character with the current size, antialiasing and hinting. Record 0 must be
// made first because index 0 stands for the missing character. A code that drops to 0 here is
// skipped by later rebuilds too, until AddCharRange adds it again.
void Font::RebuildGlyphs()
{
    if (m_face == nullptr)
        return;
    ClearGlyphs();
    AddGlyph(-1);
    int added = 0;
    for (int code = 0; code < MAP_SIZE; ++code) {
        uint16_t& entry = m_map[static_cast<size_t>(code)];
        if (entry == 0)
            continue;
        // A character that no longer loads falls back to the missing-character glyph.
        int index = AddGlyph(code);
        entry = index > 0 ? static_cast<uint16_t>(index) : 0;
        added += index > 0 ? 1 : 0;
    }
    UpdateAreaEstimate(1 + added);
    // Kerning is in pixels and so depends on the size. Only the values change, which leaves the
    // table's search order intact.
    for (KerningEntry& pair : m_kerningTable)
        pair.value = static_cast<int8_t>(FaceKerning(pair.left, pair.right));
}

// Picks power-of-two sides whose product covers the area. For 23040 the root is 151, so the width
// is 256, and a height of 128 is enough because 128 * 256 = 32768. Rounding s + 1 for the height
// matters when s is itself a power of two: 65537 gives s = 256 and needs 256 by 512.
void Font::ComputeAtlasSize(int area, int& width, int& height)
{
    int s = static_cast<int>(std::floor(std::sqrt(static_cast<double>(std::max(area, 0)))));
    width = std::max(2, NextPowerOfTwo(s));
    int c = std::max(2, NextPowerOfTwo(s + 1));
    height = int64_t(c / 2) * width >= area ? c / 2 : c;
}

// Packs the glyphs left to right in rows and computes the quad of each record. It works in memory
// only, and when the atlas would exceed maxTextureSize it returns false before changing anything.
bool Font::LayoutAtlas(int maxTextureSize)
{
    int width = 0;
    int height = 0;
    ComputeAtlasSize(m_atlasArea, width, height);
    if (width > maxTextureSize || height > maxTextureSize)
        return false;
    m_atlasWidth = width;
    m_atlasHeight = height;
    m_atlasPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);

    std::vector<FontGlyph*> order;
    if (!m_glyphs.empty())
        order.push_back(m_glyphs[0].get());
    for (int code = 0; code < static_cast<int>(m_map.size()); ++code)
        if (m_map[static_cast<size_t>(code)] != 0)
            order.push_back(m_glyphs[m_map[static_cast<size_t>(code)]].get());
    // Records outside the order, such as those replaced by a refresh, keep this empty rectangle
    // and produce a quad without area.
    for (auto& glyph : m_glyphs)
        glyph->x0 = glyph->y0 = glyph->x1 = glyph->y1 = 0;

    int x = 0;
    int y = 0;
    int tallest = 0;
    for (FontGlyph* glyph : order) {
        // Rows are spaced by the tallest box met so far in the whole atlas, not just in the
        // current row, with 2 texels between cells.
        if (x + glyph->boxWidth >= width) {
            x = 0;
            y += tallest + 2;
        }
        // A glyph that does not fit keeps its empty rectangle and draws nothing, while its advance
        // still counts in the text.
        if (x + glyph->width < width && y + glyph->rows < height) {
            for (int row = 0; row < glyph->rows; ++row) {
                const uint8_t* src = glyph->pixels.data() + static_cast<size_t>(row) * glyph->width;
                uint8_t* dst = m_atlasPixels.data() + static_cast<size_t>(y + row) * width + x;
                for (int col = 0; col < glyph->width; ++col)
                    dst[col] |= src[col];
            }
            glyph->x0 = x;
            glyph->y0 = y;
            glyph->x1 = x + glyph->width;
            glyph->y1 = y + glyph->rows;
        }
        tallest = std::max(tallest, glyph->boxHeight);
        x += glyph->boxWidth + 2;
    }

    m_positions.assign(m_glyphs.size() * 8, 0.0f);
    m_texCoords.assign(m_glyphs.size() * 8, 0.0f);
    for (size_t i = 0; i < m_glyphs.size(); ++i) {
        FontGlyph& g = *m_glyphs[i];
        g.uMin = float(g.x0) / float(width);
        g.uMax = float(g.x1) / float(width);
        g.vMin = float(g.y0) / float(height);
        g.vMax = float(g.y1) / float(height);
        float w = float(g.x1 - g.x0);
        float h = float(g.y1 - g.y0);
        // Corners run top left, bottom left, bottom right, top right, in the same order for
        // positions and texture coordinates. Each record fills 8 floats at its own index, which is
        // what lets DrawGlyph address vertices 4 * index to 4 * index + 3.
        const float pos[8] = {0, 0, 0, h, w, h, w, 0};
        const float tex[8] = {g.uMin, g.vMin, g.uMin, g.vMax, g.uMax, g.vMax, g.uMax, g.vMin};
        std::copy(pos, pos + 8, m_positions.begin() + static_cast<ptrdiff_t>(i * 8));
        std::copy(tex, tex + 8, m_texCoords.begin() + static_cast<ptrdiff_t>(i * 8));
    }
    return true;
}

// Lays out the atlas and creates the texture, material and vertex buffers, so it needs a current
// GL context. An atlas that is too large leaves the previous GL objects in place; later failures
// come after those have been freed. Whatever was created before such a failure is still held and
// goes with the next FreeGLObjects.
bool Font::BuildAtlas(int atlasNumber)
{
    // Rasterising takes long: the frame that follows must not count it as game time.
    if (AppServices* app = AppServices::Get())
        app->UpdateFrameTime();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize <= 0 || !LayoutAtlas(maxSize))
        return false;
    FreeGLObjects();
    if (m_materials == nullptr)
        return false;

    char name[32];
    // The prefix has 13 characters and an int at most 11, so the name fits the buffer.
    std::snprintf(name, sizeof(name), "font_texture_%d", atlasNumber);
    auto image = std::make_unique<RawImageBase>();
    if (image->Create(m_atlasWidth, m_atlasHeight, 1, 1, false, GL_UNSIGNED_BYTE, 0, GL_ALPHA, GL_ALPHA8, false,
                      false, false) != 0 || image->GetPixels() == nullptr)
        return false;
    image->SetName(name);
    const int64_t rowBytes = image->GetRowSize();
    // Copied row by row because the image's row size need not equal the atlas width.
    for (int row = 0; row < m_atlasHeight; ++row)
        std::memcpy(image->GetPixels() + row * rowBytes, m_atlasPixels.data() + size_t(row) * size_t(m_atlasWidth),
                    size_t(m_atlasWidth));

    Material material(m_materials->GetTextureManager());
    material.name = "font material";
    const int stage = material.AddTextureStage(name, 3, false, false, true);
    TextureDesc& desc = material.Stage(stage);
    desc.image = std::move(image);
    desc.sampler.minFilter = 0;   // glyph texels land on whole pixels
    desc.sampler.magFilter = 0;
    material.blendMode = BM_DEFAULT;
    m_materialId = m_materials->CreateMaterial(material, false);
    if (m_materialId < 0)
        return false;
    // This reference is the one FreeGLObjects releases.
    m_materials->AddRef(m_materialId);

    // Remembered so that the buffers are later freed by the manager that made them, even if
    // another one is current by then.
    m_arrays = VertexArrayManager::GetCurrent();
    if (m_arrays == nullptr)
        return false;
    int bytes = static_cast<int>(m_positions.size() * sizeof(float));
    m_positionBuffer = m_arrays->CreateBuffer(bytes, m_positions.data(), VertexArrayManager::USAGE_STATIC_DRAW);
    m_texCoordBuffer = m_arrays->CreateBuffer(bytes, m_texCoords.data(), VertexArrayManager::USAGE_STATIC_DRAW);
    return m_positionBuffer >= 0 && m_texCoordBuffer >= 0 && m_materials->GetTextureCount(m_materialId) == 1;
}

// Resets every handle after releasing it, so it can be called again, or before anything was built,
// without freeing twice.
void Font::FreeGLObjects()
{
    if (m_materials != nullptr && m_materialId >= 0)
        m_materials->Release(m_materialId, true);
    if (m_arrays != nullptr) {
        if (m_positionBuffer >= 0)
            m_arrays->FreeBuffer(m_positionBuffer);
        if (m_texCoordBuffer >= 0)
            m_arrays->FreeBuffer(m_texCoordBuffer);
    }
    m_materialId = -1;
    m_arrays = nullptr;
    m_positionBuffer = m_texCoordBuffer = -1;
}

// FT_Done_Face still uses the stream and its close callback, so the stream record and then the
// source may go only after it.
void Font::CloseFace()
{
    if (m_face != nullptr)
        FT_Done_Face(m_face);
    m_face = nullptr;
    m_stream.reset();
    m_source.reset();
}

// Turning kerning off discards the pairs; turning it on again starts with an empty table.
void Font::SetKerning(bool enable)
{
    m_kerning = enable;
    if (!enable)
        m_kerningTable.clear();
}

// Asks the face for the kerning at its current size. The result is in 26.6 fixed point, so a delta
// of -128 means -2 pixels.
int Font::FaceKerning(int left, int right) const
{
    if (m_face == nullptr || left < 0 || right < 0 || left >= MAP_SIZE || right >= MAP_SIZE)
        return 0;
    // FreeType kerns glyphs, not characters.
    FT_UInt l = FT_Get_Char_Index(m_face, static_cast<FT_ULong>(left));
    FT_UInt r = FT_Get_Char_Index(m_face, static_cast<FT_ULong>(right));
    FT_Vector delta{};
    if (FT_Get_Kerning(m_face, l, r, FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    return static_cast<int>(delta.x / 64);
}

// Ignored while kerning is off, so SetKerning must come first. The value is clamped to fit the
// 8-bit field, and a pair added twice is stored twice.
void Font::AddKerningPair(int left, int right)
{
    if (!m_kerning || m_face == nullptr || left < 0 || right < 0 || left >= MAP_SIZE || right >= MAP_SIZE)
        return;
    int value = std::clamp(FaceKerning(left, right), -128, 127);
    KerningEntry entry{static_cast<uint16_t>(left), static_cast<uint16_t>(right), static_cast<int8_t>(value)};
    // Kept in (left, right) order for the binary search, even when the list is not.
    auto at = std::upper_bound(m_kerningTable.begin(), m_kerningTable.end(), entry,
                               [](const KerningEntry& a, const KerningEntry& b) {
                                   return a.left != b.left ? a.left < b.left : a.right < b.right;
                               });
    m_kerningTable.insert(at, entry);
}

// With direct the face is asked even when kerning is off. Otherwise only pairs added beforehand
// count, and an unlisted pair gives 0. With (65,86), (65,87) and (84,111) stored, a search for
// (84,111) tries entry 1, moves up because 65 < 84, and finds entry 2.
int Font::GetKerning(int left, int right, bool direct) const
{
    if (direct)
        return FaceKerning(left, right);
    if (!m_kerning || left < 0 || right < 0 || left >= MAP_SIZE || right >= MAP_SIZE)
        return 0;
    size_t lo = 0;
    size_t hi = m_kerningTable.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        const KerningEntry& e = m_kerningTable[mid];
        if (e.left == left && e.right == right)
            return e.value;
        if (e.left < left || (e.left == left && e.right < right))
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

// Without rebuild the existing records keep their old rasterisation and only glyphs loaded later
// use the new setting. SetAutohint works the same way.
void Font::SetAntialiasing(bool on, bool rebuild)
{
    m_antialiasing = on;
    if (rebuild)
        RebuildGlyphs();
}

void Font::SetAutohint(bool on, bool rebuild)
{
    m_autohint = on;
    if (rebuild)
        RebuildGlyphs();
}

void Font::SetVariantName(int variant, const char* name)
{
    if (variant == 0 || variant == 1)
        m_variantNames[variant] = name != nullptr ? name : "";
}

// Reserves capacity only; no records are made.
void Font::ReserveGlyphs(int count)
{
    if (count > 0)
        m_glyphs.reserve(m_glyphs.size() + static_cast<size_t>(std::min(count, MAP_SIZE)));
}

bool Font::HasVariant(int variant) const
{
    return (variant == 0 || variant == 1) && !m_variantNames[variant].empty();
}

const std::string& Font::GetVariantName(int variant) const
{
    // A static string, so the returned reference stays valid for a bad variant number too.
    static const std::string none;
    return (variant == 0 || variant == 1) ? m_variantNames[variant] : none;
}

int Font::GetGlyphIndex(int c) const
{
    if (c < 0 || c >= static_cast<int>(m_map.size()))
        return 0;
    return m_map[static_cast<size_t>(c)];
}

// Never fails: an unmapped character gives record 0, and a font without glyphs gives a blank
// static record. The reference into the list lasts until the glyphs are cleared or rebuilt.
const FontGlyph& Font::GlyphOf(int c) const
{
    static const FontGlyph none;
    if (m_glyphs.empty())
        return none;
    size_t index = static_cast<size_t>(GetGlyphIndex(c));
    return index < m_glyphs.size() ? *m_glyphs[index] : *m_glyphs[0];
}

// The left bearing is added to the advance because DrawGlyph moves the pen by both: a left of 1
// and an advance of 640 give 11 pixels.
int Font::GetCharAdvance(int c) const
{
    const FontGlyph& g = GlyphOf(c);
    return g.left + g.advanceX / 64;
}

int Font::GetCharWidth(int c) const { return GlyphOf(c).boxWidth; }
int Font::GetCharHeight(int c) const { return GlyphOf(c).boxHeight; }
int Font::GetCharLeft(int c) const { return GlyphOf(c).left; }
int Font::GetCharTop(int c) const { return GlyphOf(c).top; }

void Font::GetCharTexCoords(int c, float out[8]) const
{
    const FontGlyph& g = GlyphOf(c);
    const float tex[8] = {g.uMin, g.vMin, g.uMin, g.vMax, g.uMax, g.vMax, g.uMax, g.vMin};
    std::copy(tex, tex + 8, out);
}

// Measures the characters from up to but not including to. A to that is below from or past the end
// means the end of the text, so 0 and -1 measure everything. Kerning counts only between
// characters that are both inside the range.
int Font::MeasureTextRange(const char16_t* text, int from, int to) const
{
    if (text == nullptr)
        return 0;
    int length = 0;
    while (text[length] != 0)
        ++length;
    if (from < 0)
        from = 0;
    if (to < from || to > length)
        to = length;
    int width = 0;
    for (int i = from; i < to; ++i) {
        width += GetCharAdvance(text[i]);
        if (i > from)
            width += GetKerning(text[i - 1], text[i], false);
    }
    return width;
}

// Also finds maxTop, the greatest height above the baseline, which RenderTextToImage uses as the
// baseline's row.
int Font::MeasureForImage(const char16_t* text, int& height, int& maxTop) const
{
    height = 0;
    maxTop = 0;
    int width = 0;
    for (int i = 0; text != nullptr && text[i] != 0; ++i) {
        const FontGlyph& g = GlyphOf(text[i]);
        width += g.left + g.advanceX / 64;
        if (i > 0)
            width += GetKerning(text[i - 1], text[i], false);
        height = std::max(height, g.boxHeight);
        maxTop = std::max(maxTop, g.top);
    }
    return width;
}

// Writes the coverage into an 8-bit image and returns the measured width plus 1. With a null image
// it only measures. Pixels are overwritten, not blended, zeros included, and the image is not
// cleared first. A rowBytes of 0 or less means rows without padding.
int Font::RenderTextToImage(const char16_t* text, uint8_t* image, int imageWidth, int imageHeight,
                            int alignment, int offset, int rowBytes) const
{
    if (rowBytes <= 0)
        rowBytes = imageWidth;
    int height = 0;
    int maxTop = 0;
    int width = MeasureForImage(text, height, maxTop);
    if (image == nullptr || imageWidth <= 0 || imageHeight <= 0)
        return width + 1;
    // For an image 100 wide and text 40 wide, centring starts at 50 - 20 = 30, and right alignment
    // with an offset of 5 starts at 55. Centring ignores the offset.
    int x = alignment == 1 ? imageWidth / 2 - width / 2 : alignment == 2 ? imageWidth - width - offset : offset;
    for (int i = 0; text != nullptr && text[i] != 0; ++i) {
        const FontGlyph& g = GlyphOf(text[i]);
        x = std::max(0, x + g.left);
        // Lines the glyphs up on a common baseline: with maxTop 12, a glyph whose top is 9 starts
        // at row 3.
        int y = maxTop - g.top;
        // Only the part of the glyph that lies inside the image is written.
        for (int row = 0; row < g.rows; ++row) {
            int iy = y + row;
            if (iy < 0 || iy >= imageHeight)
                continue;
            for (int col = 0; col < g.width; ++col) {
                int ix = x + col;
                if (ix >= 0 && ix < imageWidth)
                    image[static_cast<size_t>(iy) * rowBytes + ix] = g.pixels[static_cast<size_t>(row) * g.width + col];
            }
        }
        x += g.advanceX / 64;
    }
    return width + 1;
}

// Draws with whatever vertex arrays are enabled, so the font's position and texture coordinate
// buffers must be set up beforehand. The indices come from client memory, so no element array
// buffer may be bound. The net move is left plus advance, as the vertical shift by top is undone,
// and it stays in the current matrix.
void Font::DrawGlyph(const FontGlyph& g) const
{
    const GLuint indices[4] = {GLuint(4 * g.index), GLuint(4 * g.index + 1), GLuint(4 * g.index + 2),
                               GLuint(4 * g.index + 3)};
    glTranslatef(float(g.left), float(-g.top), 0.0f);
    glDrawElements(GL_QUADS, 4, GL_UNSIGNED_INT, indices);
    glTranslatef(float(g.advanceX / 64), float(g.advanceY / 64 + g.top), 0.0f);
}

// Returns the total horizontal pen movement, which also remains in the current matrix. Callers
// that need the old position must save the matrix.
int Font::DrawText8(const char* text) const
{
    if (text == nullptr || m_glyphs.empty())
        return 0;
    int total = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; bytes[i] != 0; ++i) {
        // Bytes 128 and above are drawn by their unsigned value and never kerned.
        if (i > 0 && bytes[i - 1] < 128 && bytes[i] < 128) {
            int kerning = GetKerning(bytes[i - 1], bytes[i], false);
            if (kerning != 0)
                glTranslatef(float(kerning), 0.0f, 0.0f);
            total += kerning;
        }
        const FontGlyph& g = GlyphOf(bytes[i]);
        DrawGlyph(g);
        total += g.left + g.advanceX / 64;
    }
    return total;
}

// Looks up each UTF-16 unit on its own and kerns every adjacent pair. The total equals
// MeasureTextRange over the whole text.
int Font::DrawTextW(const char16_t* text) const
{
    if (text == nullptr || m_glyphs.empty())
        return 0;
    int total = 0;
    for (int i = 0; text[i] != 0; ++i) {
        if (i > 0) {
            int kerning = GetKerning(text[i - 1], text[i], false);
            if (kerning != 0)
                glTranslatef(float(kerning), 0.0f, 0.0f);
            total += kerning;
        }
        const FontGlyph& g = GlyphOf(text[i]);
        DrawGlyph(g);
        total += g.left + g.advanceX / 64;
    }
    return total;
}
