/*
 * Checks how fonts are read from a table, measured, kerned and turned into atlas materials. The
 * first fixture writes small archives, mounts them as the global file system and lets a
 * FontManager read tables from them without a GL context. A separate test loads the font table
 * from the packed game data. The last fixture adds fonts straight from a font source on a GL
 * screen and follows an atlas from its pixels to its texture and material, and on to its release.
 * Throughout, index 0 is the default font and also the answer for a name that is not found.
 */
#include "libvorrel/render/text/FontManager.h"

#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/libvorrel/render/FontTestSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A string carries the binary font so that it can sit in the same file list as the text files.
// Building it from a range keeps zero bytes, which a C string would cut off.
std::string FontBytes()
{
    std::vector<uint8_t> bytes = ReadTestFile(TEST_FONT_FILE);
    return std::string(bytes.begin(), bytes.end());
}

// The pairs are character codes: 65 86 is A V, 84 111 is T o and 86 65 is V A. Text after the
// semicolon must not be read as words.
const char* const KERNING_LIST = "KERNING_PAIRS 3\r\n KPAIR 65 86 ; A V\r\n KPAIR 84 111\r\n KPAIR 86 65\r\nEND_OF_KERNING_PAIRS\r\n";

// The fonts without a GL context: the tables, sizes and glyphs are all there, only no atlas is
// uploaded. The files live in an archive made for the test and set as the global file system.
class FontManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Naming the archive after the running test keeps tests apart, and removing a leftover
        // from an aborted run makes sure each one starts from an empty archive.
        m_archive = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".vfs";
        std::remove(m_archive.c_str());
    }
    void TearDown() override
    {
        // The global pointer doesn't own the file system, so it is cleared before the object goes.
        // The file is removed last, once nothing holds it open.
        olk::g_vfs = nullptr;
        m_fs.reset();
        std::remove(m_archive.c_str());
    }

    // Writes the files into a new archive and mounts it for reading. The list is taken by value
    // because the default font may be added to it. A failed ASSERT in here ends only this helper,
    // not the test that called it.
    void Mount(std::vector<std::pair<std::string, std::string>> files, bool withDefaultFont = true)
    {
        if (withDefaultFont)
            files.emplace_back("share/fonts/default.ttf", FontBytes());
        {
            // This writing instance lives in its own block, so it is closed before the same
            // archive is opened again below.
            olk::CFatVirtualFileSystem fs(m_archive.c_str(), 7);
            ASSERT_TRUE(fs.IsValid());
            // The parent directory comes first, and both must exist before any file under
            // share/fonts is opened.
            fs.MakeDir("share", true);
            fs.MakeDir("share/fonts", true);
            for (const auto& file : files) {
                int handle = fs.Open(file.first.c_str(), 23);
                ASSERT_GE(handle, 0) << file.first;
                ASSERT_EQ(fs.Write(handle, file.second.data(), int(file.second.size())), int(file.second.size()));
                fs.Close(handle);
            }
        }
        m_fs = std::make_unique<olk::CFatVirtualFileSystem>(m_archive.c_str(), 1);
        ASSERT_TRUE(m_fs->IsValid());
        olk::g_vfs = m_fs.get();
    }

    std::string m_archive;
    std::unique_ptr<olk::CFatVirtualFileSystem> m_fs;
};

TEST_F(FontManagerTest, InitBuildsTheDefaultFontAndReadsTheTable)
{
    // \"small\" names \"big\" as its bold variant before \"big\" has been read, and \"big\" names
    // an italic that is nowhere in the table. Both are legal and must not stop the reading.
    Mount({{"share/fonts/kpairs.txt", KERNING_LIST},
           {"table.txt", "FONT_TABLE\r\n"
                         "FONT \"small\" FILE \"share/fonts/default.ttf\" CHAR_WIDTH 24 CHAR_RANGE 32 126 KERNING\r\n"
                         "  VARIANT_BOLD \"big\" END_OF_FONT\r\n"
                         "FONT \"big\" FILE \"share/fonts/default.ttf\" CHAR_HEIGHT 20 CHAR_WIDTH 18 CHAR_RANGE 65 70\r\n"
                         "  CHAR_RANGE 97 99 NO_AUTOHINT ANTIALIASING VARIANT_ITALIC \"nowhere\" END_OF_FONT\r\n"
                         "END_OF_FONT_TABLE\r\n"}});
    FontManager fonts;
    ASSERT_TRUE(fonts.Init("table.txt"));
    // The default font is built before the table is read, so it takes index 0 and the two table
    // fonts follow as 1 and 2.
    ASSERT_EQ(fonts.GetFontCount(), 3);
    EXPECT_STREQ(fonts.GetFontName(0), "default");
    EXPECT_EQ(fonts.GetAtlasCount(), 3);

    Font* standard = fonts.GetFont(0);
    EXPECT_EQ(standard->GetCharHeightSetting(), 11);
    EXPECT_FALSE(standard->IsAutohintOn());
    EXPECT_TRUE(standard->IsAntialiasingOn());
    EXPECT_NE(standard->GetGlyphIndex(0x0416), 0);   // Cyrillic, inside 32..1400
    EXPECT_EQ(standard->GetGlyphIndex(1401), 0);
    // The glyphs stay usable although the font face has been let go after the build.
    EXPECT_FALSE(standard->HasFace());

    int small = fonts.FindFont("small");
    int big = fonts.FindFont("big");
    EXPECT_EQ(small, 1);
    EXPECT_EQ(big, 2);
    // Names are compared with case, and a miss falls back to the default font instead of giving an
    // error index.
    EXPECT_EQ(fonts.FindFont("Small"), 0);
    EXPECT_EQ(fonts.FindFont("unknown"), 0);
    EXPECT_EQ(fonts.GetFont(small)->GetCharHeightSetting(), 24);   // a missing height takes the width
    EXPECT_EQ(fonts.GetFont(small)->GetCharWidthSetting(), 24);
    EXPECT_EQ(fonts.GetFont(big)->GetCharHeightSetting(), 20);
    EXPECT_EQ(fonts.GetFont(big)->GetCharWidthSetting(), 18);
    EXPECT_FALSE(fonts.GetFont(small)->IsAntialiasingOn());
    EXPECT_TRUE(fonts.GetFont(small)->IsAutohintOn());
    EXPECT_FALSE(fonts.GetFont(big)->IsAutohintOn());
    // Six characters from 65 to 70, three from 97 to 99, and one glyph that is present without
    // being asked for.
    EXPECT_EQ(fonts.GetFont(big)->GetGlyphCount(), 1 + 6 + 3);

    EXPECT_EQ(fonts.GetVariantFont(small, 0), big);
    EXPECT_EQ(fonts.GetVariantFont(small, 1), 0);   // unnamed
    // The variant was named, so HasVariant says yes, but the name leads to no font and the lookup
    // falls back to 0. Callers that need to tell the two apart have to ask both.
    EXPECT_EQ(fonts.GetVariantFont(big, 1), 0);     // not in the table
    EXPECT_TRUE(fonts.HasVariant(big, 1));
    EXPECT_FALSE(fonts.HasVariant(7, 0));

    // The kerning list reaches the fonts with KERNING only.
    EXPECT_EQ(fonts.GetKerningList().size(), 6u);
    EXPECT_LT(fonts.GetKerning(small, 'A', 'V', false), 0);
    EXPECT_EQ(fonts.GetKerning(small, 'A', 'T', false), 0);   // not listed
    EXPECT_EQ(fonts.GetKerning(big, 'A', 'V', false), 0);

    // A second Init reads nothing, whatever table it names.
    EXPECT_TRUE(fonts.Init("no-such-table.txt"));
    EXPECT_EQ(fonts.GetFontCount(), 3);
}

TEST_F(FontManagerTest, TableFaultsKeepTheFontsReadBefore)
{
    const std::string good = "FONT \"a\" FILE \"share/fonts/default.ttf\" CHAR_HEIGHT 9 CHAR_RANGE 48 57 END_OF_FONT\r\n";
    struct Case { const char* name; std::string table; bool result; int fonts; };
    // The counts include the default font: 1 means no table font survived, 2 means \"a\" was kept.
    // A fault in the wording ends the reading with false, while a font file that can't be opened
    // is only passed over and the fonts after it are still read.
    const Case cases[] = {
        {"no table keyword", "FONTS " + good, false, 1},
        {"block without file", "FONT_TABLE " + good + "FONT \"b\" CHAR_HEIGHT 9 END_OF_FONT END_OF_FONT_TABLE", false, 2},
        {"block without size", "FONT_TABLE " + good + "FONT \"b\" FILE \"x\" END_OF_FONT END_OF_FONT_TABLE", false, 2},
        {"unknown block word", "FONT_TABLE " + good + "FONT \"b\" BOLD END_OF_FONT END_OF_FONT_TABLE", false, 2},
        {"unknown table word", "FONT_TABLE " + good + "FONTS END_OF_FONT_TABLE", false, 2},
        {"table ends early", "FONT_TABLE " + good, false, 2},
        {"font file that is no font",
         "FONT_TABLE FONT \"junk\" FILE \"table.txt\" CHAR_HEIGHT 9 END_OF_FONT " + good + "END_OF_FONT_TABLE", true, 2},
        {"empty table", "FONT_TABLE END_OF_FONT_TABLE", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mount({{"table.txt", c.table}});
        FontManager fonts;
        EXPECT_EQ(fonts.Init("table.txt"), c.result);
        EXPECT_EQ(fonts.GetFontCount(), c.fonts);
        EXPECT_EQ(fonts.FindFont("junk"), 0);   // a font that cannot be opened is not added
        if (c.fonts > 1) {
            // In the case with the junk font \"a\" is second in the table, yet it gets index 1,
            // because a skipped font uses up no index.
            EXPECT_EQ(fonts.FindFont("a"), 1);
        }
        // Every case mounts an archive under the same name, so the old one is unmounted and
        // deleted before the next round, in the same order as in TearDown.
        olk::g_vfs = nullptr;
        m_fs.reset();
        std::remove(m_archive.c_str());
    }
}

TEST_F(FontManagerTest, KerningListIsOptional)
{
    struct Case { const char* name; const char* list; size_t pairs; };
    // The expected size counts numbers, not pairs. In the third case NOTE is skipped and KPAIR 1 2
    // comes after the end word, so two pairs remain and give 4. A list without an end word keeps
    // what was read.
    const Case cases[] = {
        {"missing", nullptr, 0},
        {"wrong first word", "PAIRS 1 KPAIR 65 86 END_OF_KERNING_PAIRS", 0},
        {"other words skipped", "KERNING_PAIRS 2 KPAIR 65 86 NOTE KPAIR 84 111 END_OF_KERNING_PAIRS KPAIR 1 2", 4},
        {"no end", "KERNING_PAIRS 1 KPAIR 65 86", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> files{{"table.txt", "FONT_TABLE END_OF_FONT_TABLE"}};
        // A null list stands for a file that is not created at all; Init must succeed without it.
        if (c.list != nullptr)
            files.emplace_back("share/fonts/kpairs.txt", c.list);
        Mount(files);
        FontManager fonts;
        EXPECT_TRUE(fonts.Init("table.txt"));
        EXPECT_EQ(fonts.GetKerningList().size(), c.pairs);
        olk::g_vfs = nullptr;
        m_fs.reset();
        std::remove(m_archive.c_str());
    }
}

TEST_F(FontManagerTest, MissingDefaultFontIsFatal)
{
    Mount({{"table.txt", "FONT_TABLE END_OF_FONT_TABLE"}}, false);
    // The statement runs in a child process, so the log facility made inside it never exists in
    // this one. That is what lets the lines below check the case without a facility.
    EXPECT_EXIT(
        {
            olk::LogFacility facility(nullptr, [](uint32_t, const char*, void*) { return 0; }, "test");
            FontManager fonts;
            fonts.Init("table.txt");
        },
        testing::ExitedWithCode(66), "");
    // Before the log facility exists the report returns and Init fails.
    FontManager fonts;
    EXPECT_FALSE(fonts.Init("table.txt"));
    EXPECT_EQ(fonts.GetFontCount(), 0);
}

TEST_F(FontManagerTest, BadIndicesAnswerNothing)
{
    // Init is never called, so the manager is empty and even index 0, normally the default font,
    // is out of range.
    FontManager fonts;
    // Filled with ones so that the zero expected below can only come from the call itself.
    float coords[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    for (int font : {-1, 0, 3}) {
        SCOPED_TRACE(font);
        EXPECT_FALSE(fonts.IsValidFont(font));
        EXPECT_EQ(fonts.GetFontHeight(font), 0);
        EXPECT_EQ(fonts.GetFontAscender(font), 0);
        EXPECT_EQ(fonts.GetCharAdvance(font, 'A'), 0);
        EXPECT_EQ(fonts.GetCharWidth(font, 'A'), 0);
        EXPECT_EQ(fonts.GetGlyphIndex(font, 'A'), 0);
        EXPECT_EQ(fonts.MeasureTextRange(font, u"abc", 0, -1), 0);
        EXPECT_EQ(fonts.DrawTextW(font, u"abc"), 0);
        EXPECT_EQ(fonts.GetPositions(font), nullptr);
        EXPECT_STREQ(fonts.GetFontName(font), "");
        fonts.GetCharTexCoords(font, 'A', coords);
        EXPECT_EQ(coords[0], 0.0f);
        // The setters return nothing to check; they only have to leave a bad index alone without
        // crashing.
        fonts.SetKerning(font, true);
        fonts.SetUpFont(font, FontManager::FontSettings());
    }
}

} // namespace

namespace {

// The fonts of the data the build packs into GameData.vfs.
TEST(ShippedFontTable, LoadsEveryFont)
{
    std::string path = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
    olk::CFatVirtualFileSystem data(path.c_str(), 65);
    ASSERT_TRUE(data.IsValid()) << path;
    olk::g_vfs = &data;
    {
        FontManager fonts;
        EXPECT_TRUE(fonts.Init("share/configs/fonts/fonttable.txt"));
        // In table order, since the index of a font is its place in the table after the default
        // one. \"default\" and \"DEFAULT\" are two fonts, which works because names are compared
        // with case.
        const char* const names[] = {"default", "small",   "small_bold", "normal",      "normal_bold", "big",
                                     "title",   "DEFAULT", "QUILLAND_8", "QUILLAND_10", "EDITOR"};
        const int minHeights[] = {10, 10, 10, 10, 10, 10, 10, 10, 7, 9, 11};   // one below CHAR_HEIGHT
        // The loop below indexes both arrays up to 10, so a wrong count has to end the test here.
        ASSERT_EQ(fonts.GetFontCount(), 11);
        for (int i = 0; i < 11; ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_STREQ(fonts.GetFontName(i), names[i]);
            // The printable ASCII characters 32 to 126 alone are 95, so each font must hold at
            // least one glyph more.
            EXPECT_GT(fonts.GetFont(i)->GetGlyphCount(), 95);
            EXPECT_GT(fonts.GetFontHeight(i), minHeights[i]);
        }
        EXPECT_EQ(fonts.GetVariantFont(fonts.FindFont("normal"), 0), fonts.FindFont("normal_bold"));
        EXPECT_EQ(fonts.GetVariantFont(fonts.FindFont("big"), 0), fonts.FindFont("title"));
        // The kerning list is sorted, as the fonts' halving search needs.
        const std::vector<uint16_t>& pairs = fonts.GetKerningList();
        ASSERT_GT(pairs.size(), 20u);
        for (size_t i = 2; i + 1 < pairs.size(); i += 2)
            EXPECT_TRUE(pairs[i - 2] < pairs[i] || (pairs[i - 2] == pairs[i] && pairs[i - 1] < pairs[i + 1])) << i;
        EXPECT_LT(fonts.GetKerning(fonts.FindFont("title"), 'A', 'V', false), 0);
    }
    olk::g_vfs = nullptr;
}

} // namespace

#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureManager.h"
#include "tests/libvorrel/render/TextTestScreen.h"

namespace {

// Fonts on a GL context with its material and texture managers: atlases become materials.
class FontMaterialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.IsReady());
        // The first font added gets index 0, the place of the default font, so the font under test
        // becomes 1 and can't be confused with the fallback.
        ASSERT_EQ(m_fonts->AddFontSource("default", "test.ttf", TestFontSource()), 0);
        m_font = m_fonts->AddFontSource("text", "test.ttf", TestFontSource());
        ASSERT_EQ(m_font, 1);
        FontManager::FontSettings settings;
        settings.height = 16;
        settings.antialiasing = true;
        settings.ranges = {{32, 126}};
        // Height, smoothing and ranges take effect here; this call gives the font the atlas and
        // material that the tests look at.
        m_fonts->SetUpFont(m_font, settings);
    }
    void TearDown() override { m_fonts.reset(); }   // on the context, before its managers

    TextureManager& Textures() { return *m_gl.GetTextureManager(); }
    // A null colour asks for the font's own material, whose first texture is the atlas.
    int AtlasTexture(int font) { return m_gl.GetMaterialManager()->GetTextureIndex(m_fonts->GetFontMaterial(font, nullptr), 0); }

    TextTestScreen m_gl{64, 64};
    // Built from the material manager of the screen, so it has to be declared after it.
    std::unique_ptr<FontManager> m_fonts = std::make_unique<FontManager>(m_gl.GetMaterialManager());
    int m_font = -1;
};

TEST_F(FontMaterialTest, AtlasIsAnAlphaTextureOfTheEstimatedSizeInTheFontMaterial)
{
    Font* font = m_fonts->GetFont(m_font);
    int width = 0;
    int height = 0;
    // Recomputes the size from the glyph area, so the test follows the estimate instead of fixing
    // numbers that would change with the font.
    Font::ComputeAtlasSize(font->GetAtlasArea(), width, height);
    EXPECT_EQ(font->GetAtlasWidth(), width);
    EXPECT_EQ(font->GetAtlasHeight(), height);

    const int material = font->GetMaterialId();
    ASSERT_GE(material, 0);
    const MaterialEntry* entry = m_gl.GetMaterialManager()->FindEntry(material);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "font material");
    EXPECT_EQ(entry->refCount, 1);
    EXPECT_EQ(entry->blendMode, BM_DEFAULT);
    EXPECT_EQ(m_gl.GetMaterialManager()->GetTextureCount(material), 1);

    const int texture = AtlasTexture(m_font);
    const TextureEntry* atlas = Textures().GetEntry(texture);
    ASSERT_NE(atlas, nullptr);
    // Atlas names are numbered as they are made. This font was set up last, so its number equals
    // the count.
    EXPECT_EQ(atlas->name, "font_texture_" + std::to_string(m_fonts->GetAtlasCount()));
    EXPECT_EQ(atlas->width, width);
    EXPECT_EQ(atlas->height, height);
    // The texture holds the laid-out glyphs until its first upload.
    RawImageBase* image = Textures().GetTextureImage(texture);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->GetPixels(), nullptr);
    EXPECT_EQ(image->GetInternalFormat(), GL_ALPHA8);
    const std::vector<uint8_t>& pixels = font->GetAtlasPixels();
    // Rows without padding are what allows the comparison below to run over the whole image in one
    // stretch; with padding it would drift after the first row.
    ASSERT_EQ(image->GetRowSize(), width);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image->GetPixels()));
}

TEST_F(FontMaterialTest, ColouredMaterialsAreSharedCopiesOfTheFontMaterial)
{
    const int own = m_fonts->GetFont(m_font)->GetMaterialId();
    const float white[4] = {1, 1, 1, 1};
    const float red[4] = {1, 0, 0, 1};
    // Opaque white would not change the text, so no copy is made and the font's own material comes
    // back.
    EXPECT_EQ(m_fonts->GetFontMaterial(m_font, white), own);
    const int coloured = m_fonts->GetFontMaterial(m_font, red);
    ASSERT_GE(coloured, 0);
    EXPECT_NE(coloured, own);
    // Asking for the same colour again must find the existing copy and not make another.
    EXPECT_EQ(m_fonts->GetFontMaterial(m_font, red), coloured);
    float colour[4] = {};
    m_gl.GetMaterialManager()->GetColour(coloured, colour);
    EXPECT_EQ(std::vector<float>(colour, colour + 4), std::vector<float>(red, red + 4));
    // Same atlas texture, one more reference to it.
    EXPECT_EQ(m_gl.GetMaterialManager()->GetTextureIndex(coloured, 0), AtlasTexture(m_font));
    // Two fonts exist, 0 and 1, so 2 is the first index past the end.
    for (int bad : {-1, 2, 100})
        EXPECT_EQ(m_fonts->GetFontMaterial(bad, red), -1) << bad;
}

// A coloured copy stays while its users come and go: one that takes a reference and gives it back
// (a text model rebuilt with another page) leaves the copy to the others that draw with it.
TEST_F(FontMaterialTest, AColouredCopyOutlivesAUserThatReleasesIt)
{
    MaterialManager& materials = *m_gl.GetMaterialManager();
    const float black[4] = {0, 0, 0, 1};
    const int coloured = m_fonts->GetFontMaterial(m_font, black);
    ASSERT_GE(coloured, 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Asking again must not add a reference. If each request did, the count would reach 4
        // after three rounds instead of staying at 1.
        EXPECT_EQ(m_fonts->GetFontMaterial(m_font, black), coloured);
        materials.AddRef(coloured);
        materials.Release(coloured, true);
        const MaterialEntry* entry = materials.FindEntry(coloured);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->refCount, 1);   // the font manager's own, taken once
    }
}

TEST_F(FontMaterialTest, TextIsWrittenIntoATexturesImage)
{
    TextureCreateDesc desc;
    desc.name = "label";
    desc.width = 128;
    desc.height = 32;
    desc.internalFormat = GL_ALPHA8;
    desc.keepMode = 0;   // mutable: the image stays for later writes
    const int texture = Textures().CreateTexture(desc);
    ASSERT_GE(texture, 0);
    RawImageBase* image = Textures().GetTextureImage(texture);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->GetPixels(), nullptr);

    // The same text is drawn into a plain buffer at the same position to serve as the reference.
    // All 4096 bytes are compared, so texels outside the text must still be zero in the texture.
    std::vector<uint8_t> expected(128 * 32, 0);
    const int width = m_fonts->GetFont(m_font)->RenderTextToImage(u"Hi!", expected.data(), 128, 32, 1, 0);
    EXPECT_EQ(m_fonts->RenderTextToTexture(m_font, u"Hi!", texture, 1, 0), width);
    EXPECT_GT(width, 10);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image->GetPixels()));
    // Two blank images would also compare equal, so at least one byte must have been written.
    EXPECT_NE(std::count(expected.begin(), expected.end(), 0), 128 * 32);
    EXPECT_EQ(Textures().UpdateTexture(texture), 0);   // uploaded on the next bind
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Only 8-bit images are written; bad fonts, textures and texts answer 0.
    desc.name = "colour label";
    desc.internalFormat = GL_RGBA8;
    const int rgba = Textures().CreateTexture(desc);
    ASSERT_GE(rgba, 0);
    EXPECT_EQ(m_fonts->RenderTextToTexture(m_font, u"Hi!", rgba, 0, 0), 0);
    EXPECT_EQ(m_fonts->RenderTextToTexture(7, u"Hi!", texture, 0, 0), 0);
    EXPECT_EQ(m_fonts->RenderTextToTexture(m_font, u"Hi!", -1, 0, 0), 0);
    EXPECT_EQ(m_fonts->RenderTextToTexture(m_font, u"Hi!", 4000, 0, 0), 0);
    EXPECT_EQ(m_fonts->RenderTextToTexture(m_font, nullptr, texture, 0, 0), 0);
}

TEST_F(FontMaterialTest, DestroyingTheFontsReleasesTheirAtlases)
{
    // Texture and material ids are fetched first, since they can't be asked for once the fonts are
    // gone. TearDown resets the pointer again, which does nothing on an empty one.
    const int texture = AtlasTexture(m_font);
    ASSERT_NE(Textures().GetEntry(texture), nullptr);
    const int material = m_fonts->GetFont(m_font)->GetMaterialId();
    m_fonts.reset();
    EXPECT_EQ(m_gl.GetMaterialManager()->FindEntry(material), nullptr);
    // Nothing references the atlas texture any more: the next purge deletes it.
    const TextureEntry* atlas = Textures().GetEntry(texture);
    // The entry may be gone already or may wait unreferenced for the purge; both are accepted, and
    // after the purge it must be gone.
    if (atlas != nullptr) {
        EXPECT_EQ(atlas->refCount, 0);
    }
    Textures().PurgeUnused();
    EXPECT_EQ(Textures().GetEntry(texture), nullptr);
}

} // namespace
