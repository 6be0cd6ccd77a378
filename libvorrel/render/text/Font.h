#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StreamRec_;
struct FT_GlyphRec_;
class MaterialManager;
class VertexArrayManager;

// Where a font reads its file from: FreeType asks for pieces by offset while the face is open.
class FontSource
{
public:
    virtual ~FontSource() = default;
    virtual uint32_t Size() const = 0;
    // Copies up to count bytes from offset; the number copied (0 past the end or on an error).
    virtual uint32_t Read(uint32_t offset, uint8_t* buffer, uint32_t count) = 0;
};

// Font bytes held in memory. FreeType jumps around the file while it opens the face and loads
// glyphs; a compressed archive file would be unpacked again from its start for every jump
// backwards, so font files are read whole, once, in order, and served from here.
class MemoryFontSource : public FontSource
{
public:
    explicit MemoryFontSource(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    uint32_t Size() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t Read(uint32_t offset, uint8_t* buffer, uint32_t count) override;

private:
    std::vector<uint8_t> m_bytes;
};

// One rasterised glyph: its metrics, its grey bitmap and its place in the font's atlas.
struct FontGlyph
{
    int index = 0;             // position in the font's glyph array
    uint32_t ftIndex = 0;      // FreeType glyph index
    int boxWidth = 0;          // control box in whole pixels
    int boxHeight = 0;
    int advanceX = 0;          // 1/64 pixel
    int advanceY = 0;
    int left = 0;              // bitmap origin relative to the pen, pixels (top grows upwards)
    int top = 0;
    int width = 0;             // bitmap size in pixels
    int rows = 0;
    std::vector<uint8_t> pixels;   // width * rows grey values 0..255
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // atlas rectangle in pixels, all 0 until placed
    float uMin = 0, vMin = 0, uMax = 0, vMax = 0;
};

// A font face rasterised once into an 8-bit alpha atlas. Characters are UTF-16 code units mapped to
// glyph records; record 0 is the face's missing-character glyph, which every unmapped character uses.
// The face (and the file behind it) is needed only while glyphs are added; CloseFace frees it and
// the glyphs, the atlas and the kerning table stay usable. BuildAtlas makes the atlas a material of
// the font's material manager (its texture lives in that manager's texture manager) and the two quad
// buffers in the current vertex array manager; the destructor releases them and must run on that
// context, before those managers go.
class Font
{
public:
    static constexpr int MAP_SIZE = 65536;
    static constexpr int DEFAULT_SIZE = 10;

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens the file through the global file system: false when it cannot be opened (reported) or
    // is no usable face.
    bool Open(FT_LibraryRec_* library, const char* fileName);
    // Opens the face on the given bytes; false when FreeType refuses them or they have no
    // Unicode character map.
    bool OpenSource(FT_LibraryRec_* library, std::unique_ptr<FontSource> source);
    // Where the atlas material is registered; without one no atlas is built.
    void SetMaterialManager(MaterialManager* materials) { m_materials = materials; }
    MaterialManager* GetMaterialManager() const { return m_materials; }
    bool SetCharSize(int height, int width, bool keepGlyphs);
    void AddCharRange(int first, int last, bool refreshExisting);
    void RebuildGlyphs();
    // Lays out the atlas, registers it as the material "font material" whose texture is named
    // "font_texture_<atlasNumber>", and uploads the quads into the current vertex array manager;
    // false when the atlas is too large, there is no material manager or nothing could be uploaded.
    bool BuildAtlas(int atlasNumber);
    void CloseFace();
    bool HasFace() const { return m_face != nullptr; }

    void SetKerning(bool enable);
    void AddKerningPair(int left, int right);
    void SetAntialiasing(bool on, bool rebuild);
    void SetAutohint(bool on, bool rebuild);
    void SetVariantName(int variant, const char* name);   // 0 bold, 1 italic
    void ReserveGlyphs(int count);

    // Atlas layout without GL: the size (false when over maxTextureSize), the pixels, every glyph's
    // rectangle and texture coordinates, and the two quad arrays.
    bool LayoutAtlas(int maxTextureSize);
    // The atlas size for an estimated area: width and height are powers of two.
    static void ComputeAtlasSize(int area, int& width, int& height);

    // Queries; a character without a glyph of its own answers for the missing-character glyph.
    int GetLineHeight() const { return m_lineHeight; }
    int GetAscender() const { return m_ascender; }
    int GetCharHeightSetting() const { return m_charHeight; }
    int GetCharWidthSetting() const { return m_charWidth; }
    int GetCharAdvance(int c) const;   // left bearing + advance: the pen's step when drawing
    int GetCharWidth(int c) const;
    int GetCharHeight(int c) const;
    int GetCharLeft(int c) const;
    int GetCharTop(int c) const;
    void GetCharTexCoords(int c, float out[8]) const;
    int GetGlyphIndex(int c) const;    // the glyph record of the character
    int GetKerning(int left, int right, bool direct) const;
    bool IsKerningOn() const { return m_kerning; }
    bool IsAntialiasingOn() const { return m_antialiasing; }
    bool IsAutohintOn() const { return m_autohint; }
    bool HasVariant(int variant) const;
    const std::string& GetVariantName(int variant) const;

    // Width of the characters from..to-1 (to < from: up to the end; from < 0: from 0): the pen's
    // steps (left bearing + advance, as drawn) plus the kerning between neighbours inside the
    // range, so that a measured text is as wide as the same text drawn.
    int MeasureTextRange(const char16_t* text, int from, int to) const;
    // Width, tallest glyph box and largest top of a text as it is written into an image.
    int MeasureForImage(const char16_t* text, int& height, int& maxTop) const;
    // Writes the text's glyphs into an 8-bit alpha image (replacing the pixels they cover), starting
    // at x = offset (alignment 0), centred (1) or right-aligned less offset (2); text width + 1.
    // rowBytes 0 means rows of imageWidth bytes.
    int RenderTextToImage(const char16_t* text, uint8_t* image, int imageWidth, int imageHeight,
                          int alignment, int offset, int rowBytes = 0) const;

    // Drawing, with the font's atlas and buffers bound by the caller (TextPrinter): one quad per
    // character from the current modelview position; the result is the pen's total step.
    int DrawText8(const char* text) const;
    int DrawTextW(const char16_t* text) const;

    int GetGlyphCount() const { return static_cast<int>(m_glyphs.size()); }
    const FontGlyph& GetGlyph(int index) const { return *m_glyphs[static_cast<size_t>(index)]; }
    int GetAtlasArea() const { return m_atlasArea; }
    int GetAtlasWidth() const { return m_atlasWidth; }
    int GetAtlasHeight() const { return m_atlasHeight; }
    const std::vector<uint8_t>& GetAtlasPixels() const { return m_atlasPixels; }
    int GetMaxBoxWidth() const { return m_maxBoxWidth; }
    int GetMaxBoxHeight() const { return m_maxBoxHeight; }
    const std::vector<float>& GetPositions() const { return m_positions; }
    const std::vector<float>& GetTexCoords() const { return m_texCoords; }
    int GetMaterialId() const { return m_materialId; }   // the atlas material (one reference), -1 for none
    // Memory ids of the two quad buffers in the font's vertex array manager, -1 before BuildAtlas.
    int GetPositionBuffer() const { return m_positionBuffer; }
    int GetTexCoordBuffer() const { return m_texCoordBuffer; }
    VertexArrayManager* GetVertexArrays() const { return m_arrays; }

private:
    struct KerningEntry
    {
        uint16_t left;
        uint16_t right;
        int8_t value;
    };
    struct StreamDeleter { void operator()(FT_StreamRec_* stream) const; };

    int AddGlyph(int code);   // new record index, or -1 when the character is refused
    void ClearGlyphs();
    void UpdateAreaEstimate(int glyphCount);
    const FontGlyph& GlyphOf(int c) const;
    void DrawGlyph(const FontGlyph& glyph) const;
    int FaceKerning(int left, int right) const;   // FreeType's distance in whole pixels
    void FreeGLObjects();

    FT_LibraryRec_* m_library = nullptr;
    std::unique_ptr<FontSource> m_source;
    std::unique_ptr<FT_StreamRec_, StreamDeleter> m_stream;   // reads m_source for FreeType
    FT_FaceRec_* m_face = nullptr;
    std::vector<uint16_t> m_map;   // MAP_SIZE entries once opened; 0 = the missing-character glyph
    int m_atlasArea = 0;
    int m_atlasWidth = 0;
    int m_atlasHeight = 0;
    std::vector<uint8_t> m_atlasPixels;
    int m_charHeight = DEFAULT_SIZE;
    int m_charWidth = DEFAULT_SIZE;
    int m_lineHeight = 0;
    int m_ascender = 0;
    int m_maxBoxHeight = 0;
    int m_maxBoxWidth = 0;
    std::vector<float> m_positions;   // 8 floats per glyph: 4 corners * (x, y)
    std::vector<float> m_texCoords;
    std::vector<std::unique_ptr<FontGlyph>> m_glyphs;
    std::vector<KerningEntry> m_kerningTable;   // sorted by (left, right)
    std::string m_variantNames[2];
    bool m_kerning = false;
    bool m_antialiasing = true;
    bool m_autohint = true;
    MaterialManager* m_materials = nullptr;   // not owned
    int m_materialId = -1;
    VertexArrayManager* m_arrays = nullptr;   // not owned: where the two buffers live
    int m_positionBuffer = -1;
    int m_texCoordBuffer = -1;
};
