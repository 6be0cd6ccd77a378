/*
 * Checks glyph loading, atlas packing, kerning, text measuring and drawing into a plain byte
 * image. The fixture opens one FreeType library per test and keeps the fonts made on it, while the
 * atlas size arithmetic is tested without a library or a face. A font is prepared in a fixed
 * order: open the source, set the size, then add a character range, which creates the glyphs. Many
 * expectations are computed from the font's own glyph records rather than written as pixel counts,
 * so they depend little on the exact shapes in the test face.
 */
#include "libvorrel/render/text/Font.h"

#include "tests/libvorrel/render/FontTestSource.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class FontTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&m_library), 0); }
    void TearDown() override
    {
        // The fonts go first: FT_Done_FreeType also destroys the faces opened on the library, so a
        // font released later would be left with a dead face.
        m_fonts.clear();
        FT_Done_FreeType(m_library);
    }

    Font& OpenFont(int height, int width, int first = 32, int last = 126)
    {
        // Held by pointer so that the returned reference stays valid when a later call makes the
        // vector grow.
        m_fonts.push_back(std::make_unique<Font>());
        Font& font = *m_fonts.back();
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
        // function must return a reference.
        EXPECT_TRUE(font.OpenSource(m_library, TestFontSource())) << TEST_FONT_FILE;
        EXPECT_TRUE(font.SetCharSize(height, width, false));
        font.AddCharRange(first, last, false);
        return font;
    }

    FT_Library m_library = nullptr;
    std::vector<std::unique_ptr<Font>> m_fonts;
};

TEST(FontAtlas, SizeFromArea)
{
    struct Case { int area; int width; int height; };
    const Case cases[] = {
        {20160, 256, 128},   // 141 -> 256 wide; 128 * 256 covers the area
        {0, 2, 1},
        {1, 2, 1},
        {4, 2, 2},           // s = 2: width 2, c = 4, 2 * 2 >= 4
        {5, 2, 4},           // 2 * 2 < 5
        {65536, 256, 256},   // s = 256: c = 512, and 256 * 256 covers it
        {65537, 256, 512},
    };
    // Areas 0 and 1 still give 2 x 1, so neither side becomes zero, which matters because texture
    // coordinates divide by them. 65536 and 65537 sit on either side of a step: 256 * 256 just
    // covers the first, and one unit more doubles the height but not the width.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        int width = 0;
        int height = 0;
        Font::ComputeAtlasSize(c.area, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(FontTest, RefusesBytesThatAreNoFont)
{
    Font font;
    std::vector<uint8_t> junk(1000, 0x5A);
    EXPECT_FALSE(font.OpenSource(m_library, std::make_unique<MemoryFontSource>(junk)));
    EXPECT_FALSE(font.HasFace());
    EXPECT_EQ(font.GetGlyphCount(), 0);
    // Adding a range and measuring must both be harmless after a failed open, when there is not
    // even a missing-character glyph.
    font.AddCharRange(32, 126, false);
    EXPECT_EQ(font.GetGlyphCount(), 0);
    EXPECT_EQ(font.MeasureTextRange(u"abc", 0, -1), 0);
}

TEST_F(FontTest, SizeMetricsAndWidthDefault)
{
    Font& font = OpenFont(12, 0);
    EXPECT_EQ(font.GetCharHeightSetting(), 12);
    EXPECT_EQ(font.GetCharWidthSetting(), 12);   // a missing width takes the height
    EXPECT_GT(font.GetLineHeight(), 12);
    EXPECT_GT(font.GetAscender(), 8);
    EXPECT_LT(font.GetAscender(), font.GetLineHeight());
}

TEST_F(FontTest, RangeMapsCharactersAndEstimatesArea)
{
    Font& font = OpenFont(16, 16, 32, 126);
    // Glyph 0 is the missing-character glyph and the range adds 126 - 32 + 1 = 95. Characters
    // follow in code order from index 1, so 'A' (65) lands on 34.
    EXPECT_EQ(font.GetGlyphCount(), 1 + 95);
    EXPECT_EQ(font.GetGlyphIndex(u'A'), 1 + ('A' - 32));
    // A character outside every range uses the missing-character glyph.
    EXPECT_EQ(font.GetGlyphIndex(0x4E00), 0);
    // advanceX is in 1/64 pixel, hence the division; this advance also includes the left bearing.
    EXPECT_EQ(font.GetCharAdvance(0x4E00), font.GetGlyph(0).left + font.GetGlyph(0).advanceX / 64);
    int w = font.GetMaxBoxWidth();
    int h = font.GetMaxBoxHeight();
    // Each glyph counts as the largest box plus 2 pixels each way, with a fifth added on top. The
    // order matters in integers: 6 / 5 taken first would be 1 and lose the extra fifth.
    EXPECT_EQ(font.GetAtlasArea(), (w + 2) * (h + 2) * font.GetGlyphCount() * 6 / 5);

    // Adding a range again adds nothing; refreshing replaces the glyphs of mapped characters only.
    font.AddCharRange(65, 70, false);
    EXPECT_EQ(font.GetGlyphCount(), 96);
    font.AddCharRange(65, 70, true);
    // The six new glyphs are appended as 96 to 101 and the replaced ones keep their slots, so
    // indices taken earlier still exist but 'A' now maps to 96. The area starts afresh and counts
    // 7 glyphs, not 102.
    EXPECT_EQ(font.GetGlyphCount(), 102);
    EXPECT_EQ(font.GetGlyphIndex(u'A'), 96);
    EXPECT_EQ(font.GetAtlasArea(), (w + 2) * (h + 2) * 7 * 6 / 5);

    // Bad ranges change nothing.
    const int bad[][2] = {{65536, 65540}, {100, 99}, {0, 65536}, {-5, 10}};
    // A range with one bad end is refused whole: {0, 65536} is not cut to 65535, nor {-5, 10}
    // raised to 0.
    for (const auto& range : bad) {
        font.AddCharRange(range[0], range[1], false);
        EXPECT_EQ(font.GetGlyphCount(), 102);
    }
}

TEST_F(FontTest, AtlasHoldsEveryGlyphWithoutOverlap)
{
    Font& font = OpenFont(14, 14, 32, 255);
    ASSERT_TRUE(font.LayoutAtlas(4096));
    int width = font.GetAtlasWidth();
    int height = font.GetAtlasHeight();
    int expectedWidth = 0;
    int expectedHeight = 0;
    Font::ComputeAtlasSize(font.GetAtlasArea(), expectedWidth, expectedHeight);
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(height, expectedHeight);
    const std::vector<uint8_t>& atlas = font.GetAtlasPixels();
    for (int i = 0; i < font.GetGlyphCount(); ++i) {
        const FontGlyph& g = font.GetGlyph(i);
        SCOPED_TRACE(i);
        if (g.width == 0 || g.rows == 0)
            continue;   // blanks have no bitmap
        ASSERT_EQ(g.x1 - g.x0, g.width);
        ASSERT_EQ(g.y1 - g.y0, g.rows);
        // x1 and y1 are exclusive ends, so a strict comparison means at least one column and one
        // row stay free at the far edges.
        EXPECT_LT(g.x1, width);
        EXPECT_LT(g.y1, height);
        for (int j = 0; j < i; ++j) {
            const FontGlyph& o = font.GetGlyph(j);
            // Since the ends are exclusive, boxes that merely touch count as apart. Comparing with
            // earlier glyphs only covers each pair once.
            bool apart = g.x1 <= o.x0 || o.x1 <= g.x0 || g.y1 <= o.y0 || o.y1 <= g.y0;
            ASSERT_TRUE(apart || o.x1 == o.x0) << "overlaps glyph " << j;
        }
        for (int row = 0; row < g.rows; ++row)
            for (int col = 0; col < g.width; ++col)
                ASSERT_EQ(atlas[size_t(g.y0 + row) * width + g.x0 + col], g.pixels[size_t(row) * g.width + col]);
        EXPECT_FLOAT_EQ(g.uMin, float(g.x0) / width);
        EXPECT_FLOAT_EQ(g.vMax, float(g.y1) / height);
    }
    // The quads: corners (0,0) (0,h) (w,h) (w,0) with the matching texture corners.
    const FontGlyph& a = font.GetGlyph(font.GetGlyphIndex(u'A'));
    // Each glyph owns eight floats, four x, y corners, so its block starts at index * 8.
    const float* pos = &font.GetPositions()[size_t(a.index) * 8];
    const float expected[8] = {0, 0, 0, float(a.rows), float(a.width), float(a.rows), float(a.width), 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(pos[k], expected[k]);
    float tex[8];
    font.GetCharTexCoords(u'A', tex);
    EXPECT_TRUE(std::equal(tex, tex + 8, &font.GetTexCoords()[size_t(a.index) * 8]));
    // Element 3 is the v of the second corner, (0,h), and so the bottom of the glyph.
    EXPECT_FLOAT_EQ(tex[3], a.vMax);

    EXPECT_FALSE(font.LayoutAtlas(64));   // larger than the largest texture
}

TEST_F(FontTest, MonochromeGlyphsAreFullOrEmpty)
{
    Font& font = OpenFont(12, 12, 65, 90);
    font.SetAntialiasing(false, true);
    ASSERT_GT(font.GetGlyphCount(), 1);
    // Guards against a false pass: bitmaps that were all empty would satisfy the loop too.
    bool anySet = false;
    for (int i = 0; i < font.GetGlyphCount(); ++i)
        for (uint8_t p : font.GetGlyph(i).pixels) {
            ASSERT_TRUE(p == 0 || p == 0xFF);
            anySet |= p == 0xFF;
        }
    EXPECT_TRUE(anySet);
}

TEST_F(FontTest, KerningTableIsSearchedInOrder)
{
    Font& font = OpenFont(24, 24);
    // With true the value comes straight from the face, even while kerning is off; with false it
    // comes from the table of added pairs.
    int direct = font.GetKerning(u'A', u'V', true);
    EXPECT_LT(direct, 0);   // the face kerns A and V together
    EXPECT_EQ(font.GetKerning(u'A', u'V', false), 0);   // kerning is off

    font.AddKerningPair(u'A', u'V');   // ignored while kerning is off
    font.SetKerning(true);
    EXPECT_EQ(font.GetKerning(u'A', u'V', false), 0);
    // Added out of order: still found.
    const char16_t pairs[][2] = {{u'V', u'A'}, {u'T', u'o'}, {u'A', u'V'}, {u'A', u'T'}, {u'L', u'T'}};
    for (const auto& p : pairs)
        font.AddKerningPair(p[0], p[1]);
    for (const auto& p : pairs)
        EXPECT_EQ(font.GetKerning(p[0], p[1], false), font.GetKerning(p[0], p[1], true));
    EXPECT_EQ(font.GetKerning(u'A', u'V', false), direct);
    // A pair that was not added gives 0, and so do codes outside the 16-bit range.
    EXPECT_EQ(font.GetKerning(u'V', u'V', false), 0);
    EXPECT_EQ(font.GetKerning(-1, 70000, false), 0);

    // Measuring adds the kerning between neighbours.
    int a = font.MeasureTextRange(u"A", 0, -1);
    int v = font.MeasureTextRange(u"V", 0, -1);
    EXPECT_EQ(font.MeasureTextRange(u"AV", 0, -1), a + v + direct);

    font.SetKerning(false);
    EXPECT_EQ(font.GetKerning(u'A', u'V', false), 0);
    font.SetKerning(true);
    EXPECT_EQ(font.GetKerning(u'A', u'V', false), 0);   // switching off emptied the table
}

TEST_F(FontTest, MeasureTextRangeBounds)
{
    Font& font = OpenFont(12, 12);
    const char16_t* text = u"Hello";
    int step[5];
    // Each advance is cut to whole pixels before summing; dividing the total instead could come
    // out larger.
    for (int i = 0; i < 5; ++i)
        step[i] = font.GetGlyph(font.GetGlyphIndex(text[i])).advanceX / 64;
    int whole = step[0] + step[1] + step[2] + step[3] + step[4];
    struct Case { int from; int to; int width; };
    const Case cases[] = {
        {0, -1, whole}, {0, 5, whole}, {0, 99, whole}, {-3, 2, step[0] + step[1]},
        {1, 3, step[1] + step[2]}, {2, 2, 0}, {4, 1, step[4]},
    };
    // A negative start counts from 0 and an end past the text stops at its length. An end before
    // the start means the rest of the text, so {4, 1} measures only the final 'o', while {2, 2} is
    // empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        EXPECT_EQ(font.MeasureTextRange(text, c.from, c.to), c.width);
    }
    EXPECT_EQ(font.MeasureTextRange(u"", 0, -1), 0);
    EXPECT_EQ(font.MeasureTextRange(nullptr, 0, -1), 0);
}

TEST_F(FontTest, RendersTextIntoAnImage)
{
    Font& font = OpenFont(12, 12);
    std::vector<uint8_t> image(64 * 16, 0x11);
    int height = 0;
    int top = 0;
    int width = font.MeasureForImage(u"Hi", height, top);
    EXPECT_EQ(font.RenderTextToImage(u"Hi", image.data(), 64, 16, 0, 2), width + 1);
    // The H starts at its left bearing after the offset and is drawn from its top.
    const FontGlyph& h = font.GetGlyph(font.GetGlyphIndex(u'H'));
    int x = std::max(0, 2 + h.left);
    // top is the baseline's distance from the image top and h.top the glyph's height above that
    // baseline, so their difference is the first row of the H.
    int y = top - h.top;
    for (int row = 0; row < h.rows; ++row)
        for (int col = 0; col < h.width; ++col)
            ASSERT_EQ(image[size_t(y + row) * 64 + x + col], h.pixels[size_t(row) * h.width + col]);
    EXPECT_EQ(image[63], 0x11);   // right of the text nothing changed

    // A text wider than the image is cut at its edge.
    std::vector<uint8_t> small(4 * 4, 0);
    // The returned width is that of the whole text, not of the part that fitted.
    EXPECT_EQ(font.RenderTextToImage(u"WWWW", small.data(), 4, 4, 2, 0),
              font.MeasureForImage(u"WWWW", height, top) + 1);
}

} // namespace
