#include "libvorrel/gui/text/CGUITextModel.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/objects/CGUIHierarchyObject.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/window/RenderManagers.h"
#include "tests/libvorrel/render/FontTestSource.h"
#include "tests/libvorrel/render/TextTestScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <string>
#include <vector>

namespace {

constexpr int SCREEN_W = 1024;
constexpr int SCREEN_H = 768;

// A desktop window with the managers and the text printer of a shown one, never created or shown: its
// GUI objects build and draw on the test screen's context.
class ManagersDesktop : public MainDesktopWnd
{
public:
    ManagersDesktop() : MainDesktopWnd(nullptr, "", nullptr, 0, 0, SCREEN_W, SCREEN_H)
    {
        CreateManagers(false, false, 1, 1.0f);
        GetTextureManager()->Init(nullptr, 0);
        m_ownedManagers->textPrinter = std::make_unique<TextPrinter>(GetMaterialManager());
        m_textPrinter = m_ownedManagers->textPrinter.get();
    }
    ~ManagersDesktop() override
    {
        m_textPrinter = nullptr;
        m_manager.reset();
        ReleaseManagers();   // on the screen's context, which outlives this window
    }
};

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The box of the pixels of one colour, y from the top; x0 > x1 when there is none.
struct Box
{
    int x0 = SCREEN_W, y0 = SCREEN_H, x1 = -1, y1 = -1;
    int count = 0;
};

}

// Sharp glyphs (no antialiasing) leave only the runs' own colours on black, so each colour's pixels can
// be found by value and compared with where the layout should have put the glyph.
TEST(CGUITextModel, DrawnHypertextShowsEachRunsColourWhereItsGlyphsAre)
{
    TextTestScreen screen(SCREEN_W, SCREEN_H);
    if (!screen.IsReady())
        GTEST_SKIP() << "no GL context";
    ManagersDesktop desktop;
    TextPrinter& printer = *desktop.GetTextPrinter();
    FontManager& fonts = printer.GetFontManager();
    ASSERT_EQ(fonts.AddFontSource("default", "test.ttf", TestFontSource()), 0);
    const int font = fonts.AddFontSource("QUILLAND_10", "test.ttf", TestFontSource());
    ASSERT_EQ(font, 1);
    FontManager::FontSettings settings;
    settings.height = 20;
    settings.ranges = {{32, 126}};
    fonts.SetUpFont(font, settings);
    const int lineHeight = printer.GetLineHeight(font);
    ASSERT_GT(lineHeight, 15);

    CGUIHierarchyObject owner(&desktop);
    CGUITextModel block(&owner);
    const char* definition = "\"k\" POSX 40 POSY 30 HYPERTEXT WIDTH 400 FONT \"QUILLAND_10\" END_OF_TEXT";
    TextLoader loader(definition, std::char_traits<char>::length(definition));
    ASSERT_EQ(block.ReadDefinition(loader), 0);
    const char16_t* markup = u"<COLOR #FF0000>H</COLOR><BR>"
                             u"<CENTRE><COLOR #00FF00>H</COLOR></CENTRE>"
                             u"<TABLE WIDTH=300><TR><TD WIDTH=100><COLOR #0000FF>H</COLOR></TD>"
                             u"<TD><COLOR #FFFF00>H</COLOR></TD><TD><COLOR #FF8000>H</COLOR></TD></TR></TABLE>";
    olk::CLocString shown("k");
    shown.SetText(olk::CWString(markup));
    block.SetText(shown);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, SCREEN_W, SCREEN_H, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    screen.Clear();
    block.Draw(0, 0.0f);
    ASSERT_NE(block.GetLaidOutModel(), nullptr);
    EXPECT_EQ(block.GetX(), 40);
    EXPECT_EQ(block.GetY(), 30);

    const Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 128, 0}};
    Box boxes[5];
    int stray = 0;
    std::vector<uint8_t> rgba(size_t(SCREEN_W) * SCREEN_H * 4);
    glReadPixels(0, 0, SCREEN_W, SCREEN_H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int row = 0; row < SCREEN_H; ++row)
        for (int x = 0; x < SCREEN_W; ++x) {
            const uint8_t* p = &rgba[(size_t(row) * SCREEN_W + x) * 4];
            const Rgb c{p[0], p[1], p[2]};
            if (c == Rgb{0, 0, 0})
                continue;
            const int y = SCREEN_H - 1 - row;   // the framebuffer's rows run from the bottom
            const auto found = std::find(std::begin(colours), std::end(colours), c);
            if (found == std::end(colours)) {
                ++stray;
                continue;
            }
            Box& box = boxes[found - std::begin(colours)];
            box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y), box.count + 1};
        }
    EXPECT_EQ(stray, 0);   // sharp glyphs over black: nothing but the five colours

    // Where an "H" drawn with its pen at (x, y) has its bitmap: the bearings of the font.
    const int left = fonts.GetCharLeft(font, u'H');
    const int top = fonts.GetFontAscender(font) - fonts.GetCharTop(font, u'H');
    const int width = fonts.GetCharWidth(font, u'H');
    const int height = fonts.GetCharHeight(font, u'H');
    const int advance = printer.MeasureText(font, u"H");
    auto expectGlyphAt = [&](int index, int penX, int penY) {
        SCOPED_TRACE(index);
        const Box& box = boxes[index];
        ASSERT_GT(box.count, 0);
        // The bitmap may have empty edge columns or rows: the lit box lies inside it and fills most of it.
        EXPECT_GE(box.x0, 40 + penX + left);
        EXPECT_LE(box.x1, 40 + penX + left + width - 1);
        EXPECT_GE(box.y0, 30 + penY + top);
        EXPECT_LE(box.y1, 30 + penY + top + height - 1);
        EXPECT_GE(box.x1 - box.x0 + 1, width - 2);
        EXPECT_GE(box.y1 - box.y0 + 1, height - 2);
    };
    expectGlyphAt(0, 0, 0);   // first line, at the left

    // The centred run: on a line of its own below the first, its advance centred in the block's 400
    // pixels (the centring counts the glyph's left bearing into its width, so allow a pixel or two).
    const int centredX = boxes[1].x0 - 40 - left;
    const int centredY = boxes[1].y0 - 30 - top;
    EXPECT_GT(centredY, 0);
    EXPECT_EQ(centredY % lineHeight, 0);
    EXPECT_LE(std::abs(2 * centredX + advance - 400), 4) << centredX;
    expectGlyphAt(1, centredX, centredY);

    // The table's row, below the centred line: columns of 100 pixels at 0, 100 and 200.
    const int rowY = boxes[2].y0 - 30 - top;
    EXPECT_GE(rowY, centredY + lineHeight);
    for (int cell = 0; cell < 3; ++cell)
        expectGlyphAt(2 + cell, 100 * cell, rowY);
}
