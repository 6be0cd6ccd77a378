/*
 * Keeps an indexed list of fonts and answers questions about a font index by handing them to the
 * Font stored there. Init starts FreeType, makes the default font, reads the kerning list and then
 * the font table, whose FONT blocks go through ReadFontBlock, AddFont and SetUpFont. Index 0 is
 * both the default font and the fallback: a table font that cannot be opened, an unknown name and
 * a missing variant lead to it. Setting up a font builds its atlas, so the material manager and
 * the current vertex array manager must be ready before Init runs.
 */
#include "libvorrel/render/text/FontManager.h"

#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureManager.h"

#include "libvorrel/core/Loader.h"
#include "olk/LogFacility.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

FontManager::FontManager(MaterialManager* materials) : m_materials(materials) {}

FontManager::~FontManager()
{
    m_entries.clear();   // the fonts first: their faces belong to the library
    // Null when FreeType was never started or refused to start.
    if (m_library != nullptr)
        FT_Done_FreeType(m_library);
}

// Starts FreeType on first need, so fonts can be added without Init. A failed start leaves the
// pointer null, and the next call tries again.
bool FontManager::StartLibrary()
{
    if (m_library == nullptr && FT_Init_FreeType(&m_library) != 0)
        m_library = nullptr;
    return m_library != nullptr;
}

namespace {

// The numbers of the two enums overlap: 1 is FONT_TABLE here and END_OF_FONT below. A keyword
// number therefore means something only together with the table set in the loader when it was
// read.
enum TableKeyword { kwTable = 1, kwEndTable, kwFont };
enum FontKeyword {
    kwEndFont = 1, kwFile, kwKerning, kwAntialiasing, kwNoAutohint, kwCharRange, kwCharHeight, kwCharWidth,
    kwVariantBold, kwVariantItalic,
};

KeywordTable MakeTableKeywords()
{
    return KeywordTable({{kwTable, "FONT_TABLE"}, {kwEndTable, "END_OF_FONT_TABLE"}, {kwFont, "FONT"}});
}

} // namespace

// True only when the default font and the whole font table were loaded; a missing kerning list
// does not count as a failure.
bool FontManager::Init(const char* fontTableFile)
{
    if (m_initialised)
        return true;
    if (!StartLibrary()) {
        OLK_REPORT("can't initialize free type font library\n");
        return false;
    }
    // Lets SetUpFont build index 0. It is cleared on both ways out, or a table font falling back
    // to index 0 would build the default font again.
    m_buildingDefault = true;
    // The default font must be the first entry, because the fallbacks return 0. Failure is asked
    // for as -1 here, since the usual 0 would look like success.
    if (AddFont(DEFAULT_FONT_NAME, DEFAULT_FONT_FILE, true) != 0) {
        m_buildingDefault = false;
        OLK_REPORT("can't initialize default font from file \"%s\"\n", DEFAULT_FONT_FILE);
        return false;
    }
    FontSettings settings;
    settings.height = 11;
    settings.width = 11;
    settings.antialiasing = true;
    settings.noAutohint = true;
    settings.ranges = {{32, 1400}};
    SetUpFont(0, settings);
    m_buildingDefault = false;
    // Set before the table is read: the default font is usable from here on, whatever becomes of
    // the table.
    m_initialised = true;
    // Must come before the table, because SetKerning copies the pairs known at that moment into
    // the font; pairs added later do not reach fonts already set up.
    ReadKerningList();
    return LoadFontTableFile(fontTableFile);
}

// On failure no entry is made, and the result is -1 or, when failIsError is false, the index of
// the default font.
int FontManager::AddFont(const char* name, const char* fileName, bool failIsError)
{
    if (!StartLibrary())
        return failIsError ? -1 : 0;
    auto font = std::make_unique<Font>();
    if (!font->Open(m_library, fileName))
        return failIsError ? -1 : 0;
    return AddEntry(name, fileName, std::move(font));
}

// The face is opened on the given source; fileName is only stored as a label. A failure gives 0,
// the default font's index.
int FontManager::AddFontSource(const char* name, const char* fileName, std::unique_ptr<FontSource> source)
{
    if (!StartLibrary())
        return 0;
    auto font = std::make_unique<Font>();
    if (!font->OpenSource(m_library, std::move(source)))
        return 0;
    return AddEntry(name, fileName, std::move(font));
}

// The index is the count before the entry is appended, so the first font gets 0 and the third gets
// 2. Names are not checked for duplicates; FindFont answers with the earliest. The material
// manager is handed over here because BuildAtlas fails without one.
int FontManager::AddEntry(const char* name, const char* fileName, std::unique_ptr<Font> font)
{
    font->SetMaterialManager(m_materials);
    auto entry = std::make_unique<Entry>();
    entry->name = name != nullptr ? name : "";
    entry->fileName = fileName != nullptr ? fileName : "";
    entry->font = std::move(font);
    entry->index = GetFontCount();
    m_entries.push_back(std::move(entry));
    return m_entries.back()->index;
}

void FontManager::ReadKerningList()
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, KERNING_LIST_FILE));
    if (!loader)
        return;
    KeywordTable table({{1, "KERNING_PAIRS"}, {2, "KPAIR"}, {3, "END_OF_KERNING_PAIRS"}});
    loader->SetKeywordTable(table);
    if (loader->ReadKeyword() != 1)
        return;
    // This number is read just to step past it; the loop below runs to the end word or the last
    // token, whatever it says.
    loader->ReadInt();
    // Words the list does not know are skipped; a list without its end keeps what it read.
    for (;;) {
        const char* token = loader->ReadToken();
        if (token == nullptr || std::strcmp(token, "END_OF_KERNING_PAIRS") == 0)
            return;
        if (std::strcmp(token, "KPAIR") != 0)
            continue;
        // Two statements fix the reading order; as arguments of one call the two reads could
        // happen in either order and swap the pair.
        int left = loader->ReadInt();
        int right = loader->ReadInt();
        AddKerningListPair(left, right);
    }
}

// Stops with false at the first thing it cannot accept, but fonts from earlier blocks stay in the
// list.
bool FontManager::LoadFontTableFile(const char* fileName)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return false;
    KeywordTable table = MakeTableKeywords();
    loader->SetKeywordTable(table);
    if (loader->ReadKeyword() != kwTable)
        return false;
    for (;;) {
        int keyword = loader->ReadKeyword();
        if (keyword == kwEndTable)
            return true;
        if (keyword != kwFont || !ReadFontBlock(*loader))
            return false;
        // ReadFontBlock leaves its own keywords in the loader. Without this line the next FONT or
        // END_OF_FONT_TABLE would be looked up among the words of a font block.
        loader->SetKeywordTable(table);
    }
}

// Collects one block into settings and creates the font only at END_OF_FONT, so the words may come
// in any order and a broken block adds nothing. A repeated size, file or variant replaces the
// earlier one, while ranges add up.
bool FontManager::ReadFontBlock(Loader& loader)
{
    KeywordTable table({{kwEndFont, "END_OF_FONT"}, {kwFile, "FILE"}, {kwKerning, "KERNING"},
                        {kwAntialiasing, "ANTIALIASING"}, {kwNoAutohint, "NO_AUTOHINT"},
                        {kwCharRange, "CHAR_RANGE"}, {kwCharHeight, "CHAR_HEIGHT"}, {kwCharWidth, "CHAR_WIDTH"},
                        {kwVariantBold, "VARIANT_BOLD"}, {kwVariantItalic, "VARIANT_ITALIC"}});
    loader.SetKeywordTable(table);
    const char* token = loader.ReadToken();
    if (token == nullptr)
        return false;
    // Copied because token is reused for the file and variant names below.
    std::string name = token;
    FontSettings settings;
    bool haveFile = false;
    for (;;) {
        int keyword = loader.ReadKeyword();
        switch (keyword) {
        case kwEndFont: {
            // One size is enough, since SetUpFont uses it for the other as well; with both 0 there
            // is nothing to go by.
            if (!haveFile || (settings.height == 0 && settings.width == 0))
                return false;
            // A font file that cannot be opened does not fail the block: the index becomes 0, and
            // looking up this name later also ends at the default font.
            int index = AddFont(name.c_str(), settings.file.c_str(), false);
            SetUpFont(index, settings);
            return true;
        }
        case kwFile:
            token = loader.ReadToken();
            if (token == nullptr)
                return false;
            settings.file = token;
            haveFile = true;
            break;
        case kwKerning:
            settings.kerning = true;
            break;
        case kwAntialiasing:
            settings.antialiasing = true;
            break;
        case kwNoAutohint:
            settings.noAutohint = true;
            break;
        case kwCharRange: {
            int first = loader.ReadInt();
            int last = loader.ReadInt();
            settings.ranges.emplace_back(first, last);
            break;
        }
        case kwCharHeight:
            settings.height = loader.ReadInt();
            break;
        case kwCharWidth:
            settings.width = loader.ReadInt();
            break;
        case kwVariantBold:
        case kwVariantItalic: {
            int variant = keyword == kwVariantBold ? 0 : 1;
            token = loader.ReadToken();
            if (token == nullptr)
                return false;
            settings.variants[variant] = token;
            break;
        }
        // Unlike the kerning list, an unexpected word here ends the reading of the whole table.
        default:
            return false;
        }
    }
}

// The order follows what glyphs depend on: hinting, antialiasing and size are set first, then the
// ranges are added, then the atlas is laid out from the finished glyphs, and the face is closed
// last.
void FontManager::SetUpFont(int index, const FontSettings& settings)
{
    Font* font = GetFont(index);
    if (font == nullptr)
        return;
    // A missing size copies the other: height 14 with width 0 gives 14 by 14.
    int height = settings.height != 0 ? settings.height : settings.width;
    int width = settings.width != 0 ? settings.width : settings.height;
    font->SetAntialiasing(settings.antialiasing, false);
    font->SetAutohint(!settings.noAutohint, false);
    SetKerning(index, settings.kerning);

    // The default font is built once; a table font that fell back to it does not rebuild it.
    bool build = index != 0 || m_buildingDefault;
    if (build)
        font->SetCharSize(height, width, false);
    // Only the names are stored. GetVariantFont looks them up when asked, so a variant may stand
    // later in the table than the font that names it.
    for (int v = 0; v < 2; ++v)
        if (!settings.variants[v].empty())
            font->SetVariantName(v, settings.variants[v].c_str());
    // Summed in 64 bits because the difference of two ints can overflow an int. The range 32 to
    // 1400 counts 1368, a reversed range counts 0, and the total is capped at one glyph per UTF-16
    // code unit.
    int64_t reserve = 0;
    for (const auto& range : settings.ranges)
        reserve += range.second > range.first ? int64_t(range.second) - range.first : 0;
    font->ReserveGlyphs(static_cast<int>(std::min<int64_t>(reserve, Font::MAP_SIZE)));
    if (!build)
        return;
    for (const auto& range : settings.ranges)
        font->AddCharRange(range.first, range.second, false);
    // Counted up before use and even when the build fails, so no two atlases get the same texture
    // name.
    ++m_atlasCount;
    font->BuildAtlas(m_atlasCount);
    font->CloseFace();
}

// The pair list is flat, left then right, hence the step of 2; testing i + 1 keeps the loop inside
// the list. Switching kerning off passes on the flag alone.
void FontManager::SetKerning(int font, bool enable)
{
    Font* f = GetFont(font);
    if (f == nullptr)
        return;
    f->SetKerning(enable);
    if (enable)
        for (size_t i = 0; i + 1 < m_kerningPairs.size(); i += 2)
            f->AddKerningPair(m_kerningPairs[i], m_kerningPairs[i + 1]);
}

// Codes are cut to 16 bits to fit UTF-16 code units: 65601 is stored as 65.
void FontManager::AddKerningListPair(int left, int right)
{
    m_kerningPairs.push_back(static_cast<uint16_t>(left));
    m_kerningPairs.push_back(static_cast<uint16_t>(right));
}

// The result 0 can mean the default font itself, a null name or an unknown one; compare
// GetFontName to tell them apart.
int FontManager::FindFont(const char* name) const
{
    if (name == nullptr)
        return 0;
    for (const auto& entry : m_entries)
        if (entry && entry->name == name)
            return entry->index;
    return 0;
}

// Falls back to the default font, not to the font asked about, when the variant is unnamed or its
// name is not in the list.
int FontManager::GetVariantFont(int font, int variant) const
{
    Font* f = GetFont(font);
    if (f == nullptr || !f->HasVariant(variant))
        return 0;
    return FindFont(f->GetVariantName(variant).c_str());
}

bool FontManager::IsValidFont(int font) const
{
    return GetFont(font) != nullptr;
}

const char* FontManager::GetFontName(int font) const
{
    if (font < 0 || font >= GetFontCount() || !m_entries[static_cast<size_t>(font)])
        return "";
    return m_entries[static_cast<size_t>(font)]->name.c_str();
}

// The one place where the methods below check an index. It gives null for a bad index instead of
// falling back to font 0, and the callers turn that into a neutral answer such as 0, -1 or null.
Font* FontManager::GetFont(int font) const
{
    if (font < 0 || font >= GetFontCount() || !m_entries[static_cast<size_t>(font)])
        return nullptr;
    return m_entries[static_cast<size_t>(font)]->font.get();
}

int FontManager::GetFontHeight(int font) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->GetLineHeight() : 0;
}

int FontManager::GetFontAscender(int font) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->GetAscender() : 0;
}

int FontManager::GetCharAdvance(int font, int c) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->GetCharAdvance(c) : 0;
}

int FontManager::GetCharWidth(int font, int c) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->GetCharWidth(c) : 0;
}

int FontManager::GetCharHeight(int font, int c) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->GetCharHeight(c) : 0;
}

int FontManager::GetCharLeft(int font, int c) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->GetCharLeft(c) : 0;
}

int FontManager::GetCharTop(int font, int c) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->GetCharTop(c) : 0;
}

// For a bad index all eight floats are still written, as zeros, so the caller never reads an unset
// array.
void FontManager::GetCharTexCoords(int font, int c, float out[8]) const
{
    Font* f = GetFont(font);
    if (f != nullptr)
        f->GetCharTexCoords(c, out);
    else
        std::memset(out, 0, 8 * sizeof(float));
}

int FontManager::GetGlyphIndex(int font, int c) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->GetGlyphIndex(c) : 0;
}

int FontManager::GetKerning(int font, int left, int right, bool direct) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->GetKerning(left, right, direct) : 0;
}

bool FontManager::HasVariant(int font, int variant) const
{
    Font* f = GetFont(font);
    return f != nullptr && f->HasVariant(variant);
}

int FontManager::DrawText8(int font, const char* text) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->DrawText8(text) : 0;
}

int FontManager::DrawTextW(int font, const char16_t* text) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->DrawTextW(text) : 0;
}

int FontManager::MeasureTextRange(int font, const char16_t* text, int from, int to) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->MeasureTextRange(text, from, to) : 0;
}

// Uses -1 for a bad index, the same value a font without a built atlas gives, so callers need one
// test for both.
int FontManager::GetPositionBuffer(int font) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->GetPositionBuffer() : -1;
}

int FontManager::GetTexCoordBuffer(int font) const
{
    Font* f = GetFont(font);
    return f != nullptr ? f->GetTexCoordBuffer() : -1;
}

// Points at the font's own array, so it must not be used after the manager is destroyed.
const std::vector<float>* FontManager::GetPositions(int font) const
{
    Font* f = GetFont(font);
    return f != nullptr ? &f->GetPositions() : nullptr;
}

const std::vector<float>* FontManager::GetTexCoords(int font) const
{
    Font* f = GetFont(font);
    return f != nullptr ? &f->GetTexCoords() : nullptr;
}

// White, or no colour, gives the atlas material itself. Other colours get a material copied from
// it with only the colour replaced, so the atlas texture carries over. The comparison with 1 is
// exact: an alpha of 0.99 already takes the second path.
int FontManager::GetFontMaterial(int font, const float* rgba) const
{
    Font* f = GetFont(font);
    if (f == nullptr)
        return -1;
    const int own = f->GetMaterialId();
    if (rgba == nullptr || (rgba[0] == 1.0f && rgba[1] == 1.0f && rgba[2] == 1.0f && rgba[3] == 1.0f) ||
        own < 0 || m_materials == nullptr)
        return own;
    Material material(m_materials->GetTextureManager());
    if (!m_materials->GetMaterial(material, own))
        return own;
    material.colour = Vector4{rgba[0], rgba[1], rgba[2], rgba[3]};
    const int id = m_materials->CreateMaterial(material, false);
    const auto& held = m_heldColourMaterials;
    // CreateMaterial can hand back an id seen before; checking the list first means one reference
    // is taken here per id, however often a colour is asked for.
    if (id >= 0 && std::find(held.begin(), held.end(), id) == held.end()) {
        m_materials->AddRef(id);
        m_heldColourMaterials.push_back(id);
    }
    return id;
}

// Draws into the pixels the texture manager holds for the texture. The image must be uncompressed
// with 8 bits per pixel, as the glyphs are plain grey bytes; anything else returns 0 and leaves it
// untouched.
int FontManager::RenderTextToTexture(int font, const char16_t* text, int texture, int alignment, int offset) const
{
    Font* f = GetFont(font);
    TextureManager* textures = m_materials != nullptr ? m_materials->GetTextureManager() : nullptr;
    RawImageBase* image = textures != nullptr && texture >= 0 ? textures->GetTextureImage(texture) : nullptr;
    if (f == nullptr || text == nullptr || image == nullptr || image->GetPixels() == nullptr ||
        image->GetBitsPerPixel() != 8 || image->IsCompressed())
        return 0;
    const int64_t rowBytes = image->GetRowSize();
    // One pixel is one byte, so a row must hold at least the width, and may be padded: 100 pixels
    // in rows of 128 bytes with height 20 need 2560 bytes. The 64-bit product cannot overflow as
    // an int product could.
    if (rowBytes < image->GetWidth() || rowBytes * image->GetHeight() > image->GetPixelBytes())
        return 0;
    const int result = f->RenderTextToImage(text, image->GetPixels(), image->GetWidth(), image->GetHeight(), alignment,
                                            offset, int(rowBytes));
    // Has to follow the drawing, since it reports that the pixels have changed.
    textures->Invalidate(texture);
    return result;
}
