#include "libvorrel/window/DiagnosticsOverlay.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/text/Font.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "tests/libvorrel/window/ShownDesktopWindow.h"
#include "tests/support/ScratchFolder.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DiagnosticsOverlayTest : public ShownDesktopWindow
{
protected:
    void SetUp() override
    {
        ShownDesktopWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_main->Show();
        m_overlay = m_main->GetDiagnosticsOverlay();
        ASSERT_NE(m_overlay, nullptr);
        ASSERT_GE(m_overlay->GetTexture(), 0);
        m_fonts = &m_main->GetTextPrinter()->GetFontManager();
        Use2DProjection();
    }

    // What the overlay's texture holds now.
    RawImageBase& Texels() { return *m_main->GetTextureManager()->GetTextureImage(m_overlay->GetTexture()); }
    uint8_t Texel(int x, int y) { return Texels().GetPixels()[y * Texels().GetRowSize() + x]; }
    // Columns [from, to) of rows [0, 64) that hold any ink.
    int InkIn(int from, int to)
    {
        int ink = 0;
        for (int y = 0; y < DiagnosticsOverlay::TEXTURE_HEIGHT; ++y)
            for (int x = from; x < to; ++x)
                ink += Texel(x, y) != 0;
        return ink;
    }
    // The width the default font's text takes in the texture, as the overlay records it.
    int DrawnWidth(const char16_t* text) { return m_fonts->GetFont(0)->RenderTextToImage(text, nullptr, 0, 0, 0, 0, 0); }

    // Red channel of the frame read back at (x, y) with y counted from the top.
    static std::vector<uint8_t> ReadFrame()
    {
        std::vector<uint8_t> pixels(size_t(WIDTH) * HEIGHT * 4);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static int Red(const std::vector<uint8_t>& frame, int x, int y)
    {
        return frame[(size_t(HEIGHT - 1 - y) * WIDTH + size_t(x)) * 4];
    }
    static void ClearGrey()
    {
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    DiagnosticsOverlay* m_overlay = nullptr;
    FontManager* m_fonts = nullptr;
};

} // namespace

TEST_F(DiagnosticsOverlayTest, FrameRateIsDrawnRightAlignedOverTheDarkBand)
{
    m_overlay->SetFrameRate(42.7f);
    m_overlay->ToggleFrameRate();
    ClearGrey();
    m_overlay->Render();

    const int width = DrawnWidth(u"FPS: 42");
    EXPECT_EQ(m_overlay->GetFrameRateWidth(), width);
    EXPECT_EQ(m_overlay->GetFrameRateX(), 1024 - width - 10);
    EXPECT_EQ(m_overlay->GetDrawnFrameRate(), 42.7f);
    EXPECT_GT(InkIn(m_overlay->GetFrameRateX(), 1024), 20);
    EXPECT_EQ(InkIn(0, m_overlay->GetFrameRateX()), 0);

    const std::vector<uint8_t> frame = ReadFrame();
    const int lineHeight = m_fonts->GetFontHeight(0);
    // The band from y 6 to 24 is the grey under 0.8 black; above and far below it the grey stays.
    EXPECT_NEAR(Red(frame, 100, 5), 128, 2);
    EXPECT_NEAR(Red(frame, 100, 7), 26, 2);
    EXPECT_NEAR(Red(frame, 100, 23), 26, 2);
    EXPECT_NEAR(Red(frame, 100, 24), 128, 2);
    EXPECT_NEAR(Red(frame, 100, 200), 128, 2);
    // White ink only where the text lies: right of its x, in the rows of the texture's first line.
    int lit = 0;
    int misplaced = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < WIDTH; ++x)
            if (Red(frame, x, y) > 200) {
                ++lit;
                if (x < m_overlay->GetFrameRateX() - 1 || x > WIDTH - 10 || y < 10 || y >= 10 + lineHeight)
                    ++misplaced;
            }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(misplaced, 0);
}

TEST_F(DiagnosticsOverlayTest, FrameRateIsRedrawnOnlyOnChangeAndTogglingOffClearsIt)
{
    m_overlay->SetFrameRate(42.0f);
    m_overlay->ToggleFrameRate();
    m_overlay->Render();
    const int x = m_overlay->GetFrameRateX();
    const int ink = InkIn(x, 1024);
    ASSERT_GT(ink, 0);

    // The same value leaves the texture alone: a mark put into the area survives.
    Texels().GetPixels()[1] = 0x5A;
    m_overlay->SetFrameRate(42.0f);
    m_overlay->Render();
    EXPECT_EQ(Texel(1, 0), 0x5A);
    Texels().GetPixels()[1] = 0;

    m_overlay->SetFrameRate(7.0f);
    m_overlay->Render();
    EXPECT_EQ(m_overlay->GetFrameRateWidth(), DrawnWidth(u"FPS: 7"));
    EXPECT_EQ(InkIn(0, m_overlay->GetFrameRateX()), 0);   // the wider old text is gone

    m_overlay->ToggleFrameRate();
    EXPECT_FALSE(m_overlay->IsFrameRateShown());
    ClearGrey();
    m_overlay->Render();
    EXPECT_EQ(InkIn(0, 1024), 0);
    EXPECT_EQ(m_overlay->GetDrawnFrameRate(), 0.0f);
    // Nothing shown: nothing drawn, not even the band.
    EXPECT_NEAR(Red(ReadFrame(), 100, 10), 128, 2);

    m_overlay->ToggleFrameRate();   // the value is drawn again although it did not change
    m_overlay->Render();
    EXPECT_EQ(m_overlay->GetDrawnFrameRate(), 7.0f);
    EXPECT_GT(InkIn(m_overlay->GetFrameRateX(), 1024), 0);
}

TEST_F(DiagnosticsOverlayTest, TitleCarriesThePatchNoteAndTheTagAndSecondTextIsCentred)
{
    ScratchFolder folder;   // the application's start reads config.cfg here
    ASSERT_EQ(m_app->Init(0, nullptr, 0, nullptr, 0, "Tessarine", "player"), 0);
    ConfigFile* config = m_app->GetConfig();
    ASSERT_NE(config, nullptr);
    struct Case { bool setKey; bool patched; const char16_t* drawn; };
    const Case cases[] = {
        {false, false, u"Tessarine (dbg)"},
        {true, false, u"Tessarine (dbg)"},
        {true, true, u"Tessarine (with data patch) (dbg)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setKey << c.patched);
        if (c.setKey)
            config->SetBool("ispatch", c.patched);
        m_main->SetDiagnosticsTitle(u"Tessarine");
        EXPECT_FALSE(m_overlay->ToggleTitle());
        m_overlay->Render();
        EXPECT_EQ(m_overlay->GetTitleX(), 10);
        EXPECT_EQ(m_overlay->GetTitleWidth(), DrawnWidth(c.drawn));
        EXPECT_GT(InkIn(10, 10 + m_overlay->GetTitleWidth()), 0);
        EXPECT_EQ(config->HasBool("ispatch"), c.setKey);   // reading does not create the key
        EXPECT_TRUE(m_overlay->ToggleTitle());
        m_overlay->Render();
        EXPECT_EQ(InkIn(0, 1024), 0);
    }

    m_overlay->SetSecondText(u"middle");
    m_overlay->ToggleSecond();
    m_overlay->Render();
    const int width = DrawnWidth(u"middle");
    EXPECT_EQ(m_overlay->GetSecondWidth(), width);
    EXPECT_EQ(m_overlay->GetSecondX(), 512 - width / 2);
    EXPECT_EQ(InkIn(0, 512 - width / 2 - 1), 0);
    EXPECT_GT(InkIn(512 - width / 2, 512 + width / 2 + 1), 0);
    m_overlay->ToggleSecond();
    m_overlay->Render();
    EXPECT_EQ(InkIn(0, 1024), 0);
}
