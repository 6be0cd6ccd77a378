#include "libvorrel/render/text/TextPrinter.h"

#include "libvorrel/render/text/FontManager.h"
#include "tests/libvorrel/render/FontTestSource.h"
#include "tests/libvorrel/render/TextTestScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One 12-pixel font of the printable ASCII characters at index 1 (index 0 stands for the default
// font, which a table font never rebuilds); false when it cannot be made.
bool AddTestFont(TextPrinter& printer, int& font, int& lineHeight)
{
    FontManager& fonts = printer.GetFontManager();
    if (fonts.AddFontSource("default", "test.ttf", TestFontSource()) != 0)
        return false;
    font = fonts.AddFontSource("text", "test.ttf", TestFontSource());
    FontManager::FontSettings settings;
    settings.height = 12;
    settings.antialiasing = true;
    settings.ranges = {{32, 126}};
    fonts.SetUpFont(font, settings);
    lineHeight = printer.GetLineHeight(font);
    return font == 1 && lineHeight > 10;
}

// A printer with one 12-pixel font of the printable ASCII characters, without a GL context: the
// measuring questions need the glyphs only.
class TextPrinterMeasureTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(AddTestFont(*m_printer, m_font, m_lineHeight)); }

    std::unique_ptr<TextPrinter> m_printer = std::make_unique<TextPrinter>();
    int m_font = -1;
    int m_lineHeight = 0;
};

// The same on a 256 x 64 frame of a GL context.
class TextPrinterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.IsReady());
        ASSERT_TRUE(AddTestFont(*m_printer, m_font, m_lineHeight));
        ASSERT_GE(m_printer->GetFontManager().GetFont(m_font)->GetMaterialId(), 0);
    }
    void TearDown() override { m_printer.reset(); }   // on the context, before it goes

    // Pen steps plus kerning: how far the drawing moves.
    int DrawnWidth(const char16_t* text)
    {
        int height = 0;
        int top = 0;
        return m_printer->GetFontManager().GetFont(m_font)->MeasureForImage(text, height, top);
    }

    struct Box { int x0, y0, x1, y1; int lit; };
    Box LitBox(const std::vector<uint8_t>& red)
    {
        Box box{m_gl.Width(), m_gl.Height(), -1, -1, 0};
        for (int y = 0; y < m_gl.Height(); ++y)
            for (int x = 0; x < m_gl.Width(); ++x)
                if (red[size_t(y) * m_gl.Width() + x] != 0) {
                    box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y), box.lit + 1};
                }
        return box;
    }

    TextTestScreen m_gl{256, 64};
    std::unique_ptr<TextPrinter> m_printer = std::make_unique<TextPrinter>(m_gl.GetMaterialManager());
    int m_font = -1;
    int m_lineHeight = 0;
};

TEST_F(TextPrinterTest, HelloStaysInsideItsMeasuredBox)
{
    m_gl.Clear();
    m_printer->DrawTextW(m_font, 10, 20, 0, 1, 1, 1, 1, u"Hello");
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::vector<uint8_t> red = m_gl.ReadRed();
    Box box = LitBox(red);
    ASSERT_GT(box.lit, 30);
    int width = DrawnWidth(u"Hello");
    EXPECT_GE(box.x0, 10);
    EXPECT_LT(box.x1, 10 + width);
    EXPECT_GE(box.y0, 20);
    EXPECT_LT(box.y1, 20 + m_lineHeight);
    EXPECT_GT(box.x1 - box.x0, width / 2);   // the whole word, not one letter

    // The 8-bit path, the widened path and a formatted text draw the same pixels.
    m_gl.Clear();
    m_printer->DrawText8(m_font, 10, 20, 0, 1, 1, 1, 1, "Hello");
    EXPECT_EQ(m_gl.ReadRed(), red);
    m_gl.Clear();
    m_printer->DrawTextWidened(m_font, 10, 20, 0, 1, 1, 1, 1, "Hello");
    EXPECT_EQ(m_gl.ReadRed(), red);
    m_gl.Clear();
    m_printer->Printf(m_font, 10, 20, 0, 1, 1, 1, 1, "%s%c%c%s", "He", 'l', 'l', "o");
    EXPECT_EQ(m_gl.ReadRed(), red);

    // Colour and position are the caller's.
    m_gl.Clear();
    m_printer->DrawTextW(m_font, 100, 30, 0, 0, 1, 0, 1, u"Hello");   // green: no red at all
    EXPECT_EQ(LitBox(m_gl.ReadRed()).lit, 0);
    m_gl.Clear();
    m_printer->DrawTextW(m_font, 100, 30, 0, 1, 1, 1, 1, u"Hello");
    Box moved = LitBox(m_gl.ReadRed());
    EXPECT_EQ(moved.x0 - box.x0, 90);
    EXPECT_EQ(moved.y0 - box.y0, 10);
}

TEST_F(TextPrinterTest, LeavesTheGLStateAsFound)
{
    GLuint otherTexture = 0;
    glGenTextures(1, &otherTexture);
    for (int flags = 0; flags < 8; ++flags) {
        SCOPED_TRACE(flags);
        const GLenum caps[3] = {GL_TEXTURE_2D, GL_ALPHA_TEST, GL_BLEND};
        for (int i = 0; i < 3; ++i)
            (flags & (1 << i)) ? glEnable(caps[i]) : glDisable(caps[i]);
        glBindTexture(GL_TEXTURE_2D, otherTexture);
        glBlendFunc(GL_ONE, GL_ZERO);
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        m_printer->DrawTextW(m_font, 5, 5, 0, 1, 1, 1, 1, u"Hello");
        m_printer->DrawTextMultiline(m_font, 5, 5, 0, 1, 1, 1, 1, 100, u"a\r\nb", 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(glIsEnabled(caps[i]) == GL_TRUE, (flags & (1 << i)) != 0) << i;
        GLint texture = 0, src = 0, dst = 0, buffer = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
        EXPECT_EQ(GLuint(texture), otherTexture);
        EXPECT_EQ(src, GL_ONE);
        EXPECT_EQ(dst, GL_ZERO);
        EXPECT_EQ(buffer, 0);
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[1], 0.5f);
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glDeleteTextures(1, &otherTexture);
}

TEST_F(TextPrinterTest, MultilineDrawsOneLinePerLineFeed)
{
    m_gl.Clear();
    m_printer->DrawTextW(m_font, 0, 0, 0, 1, 1, 1, 1, u"ab");
    m_printer->DrawTextW(m_font, 0, float(m_lineHeight), 0, 1, 1, 1, 1, u"cd");
    std::vector<uint8_t> expected = m_gl.ReadRed();

    // The carriage return before the line feed is dropped, not drawn as a missing character.
    m_gl.Clear();
    m_printer->DrawTextMultiline(m_font, 0, 0, 0, 1, 1, 1, 1, 64, u"ab\r\ncd", 0);
    EXPECT_EQ(m_gl.ReadRed(), expected);

    // From a start index; stops before a line whose top passes the maximum height.
    m_gl.Clear();
    m_printer->DrawTextMultiline(m_font, 0, 0, 0, 1, 1, 1, 1, m_lineHeight - 1, u"xxab\ncd\nef", 2);
    std::vector<uint8_t> red = m_gl.ReadRed();
    Box box = LitBox(red);
    EXPECT_GT(box.lit, 0);
    EXPECT_LT(box.y1, m_lineHeight);

    // The last piece has no line feed and is drawn whatever the height.
    m_gl.Clear();
    m_printer->DrawTextMultiline(m_font, 0, 0, 0, 1, 1, 1, 1, 0, u"ab\ncd", 0);
    EXPECT_EQ(m_gl.ReadRed(), expected);

    m_gl.Clear();
    m_printer->DrawTextMultiline(m_font, 0, 0, 0, 1, 1, 1, 1, 64, u"ab", 2);
    EXPECT_EQ(LitBox(m_gl.ReadRed()).lit, 0);
}

TEST_F(TextPrinterMeasureTest, TextHeightCountsLines)
{
    struct Case { const char* text; int lines; };
    const Case cases[] = {{"", 0}, {"one", 1}, {"one\n", 1}, {"one\ntwo", 2}, {"\n\n", 2}, {"a\n\nb", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(m_printer->GetTextHeight(m_font, c.text), c.lines * m_lineHeight);
    }
    EXPECT_EQ(m_printer->GetTextHeight(m_font, nullptr), 0);
}

TEST_F(TextPrinterMeasureTest, MultilineTextIsMeasuredWhole)
{
    // The width of a text is that of all its characters: a line feed is no break for measuring and
    // counts as the missing-character glyph it would draw.
    const int lineFeed = m_printer->MeasureText(m_font, u"\n");
    EXPECT_EQ(lineFeed, m_printer->MeasureText(m_font, u"\x01"));
    EXPECT_GT(lineFeed, 0);
    EXPECT_EQ(m_printer->MeasureText(m_font, u"ab\ncd"),
              m_printer->MeasureText(m_font, u"ab") + lineFeed + m_printer->MeasureText(m_font, u"cd"));
    EXPECT_EQ(m_printer->MeasureText8(m_font, "ab\ncd"), m_printer->MeasureText(m_font, u"ab\ncd"));
    EXPECT_EQ(m_printer->MeasureRange(m_font, u"ab\ncd", 3, -1), m_printer->MeasureText(m_font, u"cd"));
    EXPECT_EQ(m_printer->GetTextHeight(m_font, "ab\ncd"), 2 * m_lineHeight);
}

TEST_F(TextPrinterMeasureTest, HitTestFindsTheNearestBoundary)
{
    const char16_t* text = u"Hello";
    int w1 = m_printer->MeasureRange(m_font, text, 0, 1);
    int w2 = m_printer->MeasureRange(m_font, text, 0, 2);
    int all = m_printer->MeasureText(m_font, text);
    struct Case { int x; int index; int movedTo; };
    const Case cases[] = {
        {-5, 0, 0}, {0, 0, 0}, {w1 / 2 - 1, 0, 0}, {(w1 + 1) / 2, 1, w1}, {w1, 1, w1},
        {w1 + 1, 1, w1}, {w2 - 1, 2, w2}, {all + 50, 5, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        int x = c.x;
        EXPECT_EQ(m_printer->HitTest(m_font, text, x), c.index);
        EXPECT_EQ(x, c.movedTo);
    }
    int x = 40;
    EXPECT_EQ(m_printer->HitTest(m_font, u"", x), 0);
}

TEST_F(TextPrinterMeasureTest, MeasuresAndNamesFonts)
{
    EXPECT_EQ(m_printer->MeasureText8(m_font, "Hello"), m_printer->MeasureText(m_font, u"Hello"));
    // Bytes of 128 and above widen to codes without glyphs: the missing-character glyph.
    EXPECT_EQ(m_printer->MeasureText8(m_font, "\xE9"), m_printer->MeasureText(m_font, u"\xFFE9"));
    EXPECT_EQ(m_printer->GetCharAdvance(m_font, u'H'), m_printer->GetFontManager().GetCharAdvance(m_font, u'H'));

    int other = m_printer->GetFontManager().AddFontSource("other", "test.ttf", TestFontSource());
    EXPECT_EQ(other, 2);
    std::string names = "fonts: ";
    m_printer->ListFontNames(names);
    EXPECT_EQ(names, "fonts: default text other");
    EXPECT_EQ(m_printer->FindFont("other"), 2);
    EXPECT_EQ(m_printer->FindFont("Other"), 0);
    EXPECT_STREQ(m_printer->GetFontName(2), "other");
}

TEST_F(TextPrinterTest, BadFontIndexDrawsAndMeasuresNothing)
{
    for (int font : {-1, 7}) {
        SCOPED_TRACE(font);
        m_gl.Clear();
        m_printer->DrawTextW(font, 10, 10, 0, 1, 1, 1, 1, u"Hello");
        m_printer->DrawText8(font, 10, 10, 0, 1, 1, 1, 1, "Hello");
        m_printer->Printf(font, 10, 10, 0, 1, 1, 1, 1, "%d", 5);
        EXPECT_EQ(LitBox(m_gl.ReadRed()).lit, 0);
        EXPECT_EQ(m_printer->GetLineHeight(font), 0);
        EXPECT_EQ(m_printer->MeasureText(font, u"Hello"), 0);
        EXPECT_STREQ(m_printer->GetFontName(font), "");
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
