#pragma once

#include "libvorrel/render/text/Font.h"

#include <memory>
#include <utility>
#include <string>
#include <vector>

// The table of fonts that all screen text uses, addressed by index; index 0 is always the built-in
// default font. Fonts are rasterised when they are added (FontManager::Init reads the font table)
// and live until the manager is destroyed, which must happen on the GL context they were built on.
// Queries with an index outside the table answer 0 (or nothing). The text printer owns the manager.
// Atlases are materials of the window's material manager, given at construction (none: the fonts
// get their glyphs and sizes but no atlas).
class Loader;
class MaterialManager;

class FontManager
{
public:
    static constexpr const char* DEFAULT_FONT_NAME = "default";
    static constexpr const char* DEFAULT_FONT_FILE = "share/fonts/default.ttf";
    static constexpr const char* KERNING_LIST_FILE = "share/fonts/kpairs.txt";

    // What a FONT block of the font table asks for.
    struct FontSettings
    {
        std::string file;
        int height = 0;                // 0: not given
        int width = 0;
        bool kerning = false;
        bool antialiasing = false;
        bool noAutohint = false;
        std::vector<std::pair<int, int>> ranges;   // CHAR_RANGE first last
        std::string variants[2];       // bold, italic
    };

    explicit FontManager(MaterialManager* materials = nullptr);
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // Starts FreeType, builds the default font (index 0), reads the kerning list and then the font
    // table; the table's result. A second call reads nothing and answers true. A failure of
    // FreeType or of the default font is reported.
    bool Init(const char* fontTableFile);
    // A new entry with the font opened on the file (through the global file system): its index;
    // when the font cannot be opened -1 with failIsError, else 0 (the default font).
    int AddFont(const char* name, const char* fileName, bool failIsError);
    // Reads FONT blocks and adds their fonts; false at the first fault (the fonts added stay).
    bool LoadFontTableFile(const char* fileName);
    bool IsInitialised() const { return m_initialised; }
    const std::vector<uint16_t>& GetKerningList() const { return m_kerningPairs; }

    // Adds a font on the caller's bytes under a name: the new index, or 0 (the default font) when
    // the bytes are no usable face.
    int AddFontSource(const char* name, const char* fileName, std::unique_ptr<FontSource> source);
    // Sizes, ranges, kerning and atlas of the font at index as a FONT block sets them up; index 0
    // keeps its size, ranges and atlas unless the default font itself is being built.
    void SetUpFont(int index, const FontSettings& settings);
    void SetKerning(int font, bool enable);   // on: every pair of the kerning list is added
    void AddKerningListPair(int left, int right);

    int FindFont(const char* name) const;     // exact, case-sensitive; 0 when not found
    int GetVariantFont(int font, int variant) const;   // 0 when unnamed or not found
    bool IsValidFont(int font) const;
    int GetFontCount() const { return static_cast<int>(m_entries.size()); }
    const char* GetFontName(int font) const;   // "" for a bad index
    Font* GetFont(int font) const;             // nullptr for a bad index or an empty entry
    int GetAtlasCount() const { return m_atlasCount; }
    MaterialManager* GetMaterialManager() const { return m_materials; }
    // The font's atlas material for the colour rgba (four floats): the font's own for white, else a
    // coloured copy registered with the material manager (an equal one is reused); -1 for a bad index.
    // The manager keeps a reference on every copy it hands out, so that a user that takes and gives
    // back its own reference (a text model that is rebuilt) never deletes a copy that the batched
    // captions of other controls draw with.
    int GetFontMaterial(int font, const float* rgba) const;

    int GetFontHeight(int font) const;
    int GetFontAscender(int font) const;
    int GetCharAdvance(int font, int c) const;
    int GetCharWidth(int font, int c) const;
    int GetCharHeight(int font, int c) const;
    int GetCharLeft(int font, int c) const;
    int GetCharTop(int font, int c) const;
    void GetCharTexCoords(int font, int c, float out[8]) const;
    int GetGlyphIndex(int font, int c) const;
    int GetKerning(int font, int left, int right, bool direct) const;
    bool HasVariant(int font, int variant) const;
    int DrawText8(int font, const char* text) const;
    int DrawTextW(int font, const char16_t* text) const;
    int MeasureTextRange(int font, const char16_t* text, int from, int to) const;
    // Writes the text's glyphs into the 8-bit image of a texture of the material manager's texture
    // manager (alignment 0 left at offset, 1 centred, 2 right less offset) and marks the texture for
    // upload: the text width + 1, or 0 for a bad font, a texture without an 8-bit image or no text.
    int RenderTextToTexture(int font, const char16_t* text, int texture, int alignment, int offset) const;
    int GetPositionBuffer(int font) const;   // vertex array memory ids, -1 for none
    int GetTexCoordBuffer(int font) const;
    const std::vector<float>* GetPositions(int font) const;
    const std::vector<float>* GetTexCoords(int font) const;

private:
    struct Entry
    {
        int index = 0;
        std::string name;
        std::string fileName;
        std::unique_ptr<Font> font;
    };

    bool StartLibrary();
    int AddEntry(const char* name, const char* fileName, std::unique_ptr<Font> font);
    void ReadKerningList();
    bool ReadFontBlock(Loader& loader);

    MaterialManager* m_materials = nullptr;   // not owned
    FT_LibraryRec_* m_library = nullptr;
    bool m_initialised = false;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<uint16_t> m_kerningPairs;   // left, right, left, right ...
    mutable std::vector<int> m_heldColourMaterials;   // the coloured copies this manager holds a reference on
    bool m_buildingDefault = false;
    int m_atlasCount = 0;
};
