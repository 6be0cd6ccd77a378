#include "libvorrel/window/DesktopWnd.h"

#include "libvorrel/window/DiagnosticsOverlay.h"
#include "libvorrel/window/FrameGrabber.h"
#include "tests/libvorrel/window/ShownDesktopWindow.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchFolder.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = ShownDesktopWindow::WIDTH;
constexpr int HEIGHT = ShownDesktopWindow::HEIGHT;

class DesktopWndScreenshot : public ShownDesktopWindow
{
protected:
    // Blue everywhere, an 8 x 8 red square at the bottom left and a green one at the top right.
    static void DrawKnownPixels()
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 8, 8);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(WIDTH - 8, HEIGHT - 8, 8, 8);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
};

struct Rgb
{
    int red, green, blue;
};

// Where the known pixels are, counted from the bottom left as the files store them.
struct Probe
{
    int x, y;
    Rgb colour;
};
const Probe PROBES[] = {
    {2, 2, {255, 0, 0}}, {WIDTH - 3, HEIGHT - 3, {0, 255, 0}}, {500, 400, {0, 0, 255}}, {12, 2, {0, 0, 255}}};

std::string FileKind(const std::string& bytes)
{
    if (bytes.size() > 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8 && uint8_t(bytes[2]) == 0xFF)
        return "JPEG";
    if (bytes.size() == 18 + size_t(WIDTH) * HEIGHT * 3 && bytes[2] == 2 && bytes[16] == 24)
        return "TGA";
    return "?";
}

void ExpectTgaPixels(const std::string& bytes)
{
    ASSERT_EQ(bytes.size(), 2359314u);
    EXPECT_EQ(uint8_t(bytes[12]) | uint8_t(bytes[13]) << 8, WIDTH);
    EXPECT_EQ(uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8, HEIGHT);
    for (const Probe& p : PROBES) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        const size_t at = 18 + (size_t(p.y) * WIDTH + size_t(p.x)) * 3;
        EXPECT_EQ(uint8_t(bytes[at]), p.colour.blue);
        EXPECT_EQ(uint8_t(bytes[at + 1]), p.colour.green);
        EXPECT_EQ(uint8_t(bytes[at + 2]), p.colour.red);
    }
}

void ExpectJpegPixels(const std::string& path)
{
    FIBITMAP* bitmap = FreeImage_Load(FIF_JPEG, path.c_str(), 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(int(FreeImage_GetWidth(bitmap)), WIDTH);
    EXPECT_EQ(int(FreeImage_GetHeight(bitmap)), HEIGHT);
    for (const Probe& p : PROBES) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        RGBQUAD colour{};
        ASSERT_TRUE(FreeImage_GetPixelColor(bitmap, unsigned(p.x), unsigned(p.y), &colour));
        // Lossy, but the flat areas keep their colour closely.
        EXPECT_NEAR(colour.rgbRed, p.colour.red, 40);
        EXPECT_NEAR(colour.rgbGreen, p.colour.green, 40);
        EXPECT_NEAR(colour.rgbBlue, p.colour.blue, 40);
    }
    FreeImage_Unload(bitmap);
}

} // namespace

TEST_F(DesktopWndScreenshot, NameDecidesBetweenJpegAndTga)
{
    ScratchFolder folder;
    DrawKnownPixels();
    struct Case { const char* name; const char* kind; };
    const Case cases[] = {{"a.tga", "TGA"}, {"SHOT.JPG", "JPEG"}, {"b.Jpg", "JPEG"},
                          {"cjpg", "JPEG"}, {"d.jpeg", "TGA"}, {"e.bmp", "TGA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_main->SaveScreenshot(c.name), 0);
        const std::string bytes = ReadHostFile(c.name);
        EXPECT_EQ(FileKind(bytes), c.kind);
        if (std::string(c.kind) == "TGA")
            ExpectTgaPixels(bytes);
        else
            ExpectJpegPixels(c.name);
    }
    const std::string identify = RunCommand("identify -format '%m %wx%h' SHOT.JPG 2>/dev/null");
    if (!identify.empty()) {
        EXPECT_EQ(identify, "JPEG 1024x768");
    }
}

TEST_F(DesktopWndScreenshot, TakenShotsAreNamedAfterTheTimeAndNeverOverwritten)
{
    ScratchFolder folder;
    DrawKnownPixels();
    ASSERT_EQ(m_main->TakeScreenshot(0), 0);   // makes the folder
    ASSERT_EQ(m_main->TakeScreenshot(1), 0);
    ASSERT_EQ(m_main->TakeScreenshot(1), 0);
    ASSERT_EQ(m_main->TakeScreenshot(7), 0);   // any kind but 1 is a JPEG

    const std::regex pattern(R"(sshot_(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)(_\d)?\.(jpg|tga))");
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("screenshots"))
        names.insert(entry.path().filename().string());
    ASSERT_EQ(names.size(), 4u);
    int jpegs = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(name, match, pattern));
        const std::string bytes = ReadHostFile("screenshots/" + name);
        if (match[3] == "tga") {
            ExpectTgaPixels(bytes);
        } else {
            EXPECT_EQ(FileKind(bytes), "JPEG");
            ++jpegs;
        }
        // A numbered name exists only beside the plain one of the same second.
        if (match[2].matched) {
            EXPECT_EQ(names.count("sshot_" + match[1].str() + "." + match[3].str()), 1u);
        }
    }
    EXPECT_EQ(jpegs, 2);
}

TEST_F(DesktopWndScreenshot, UnwritableShotIsLostWithAFailure)
{
    ScratchFolder folder;
    DrawKnownPixels();
    EXPECT_EQ(m_main->SaveScreenshot("missing/shot.jpg"), -1);
    EXPECT_EQ(m_main->SaveScreenshot("missing/shot.tga"), -1);
    EXPECT_EQ(m_main->SaveScreenshot(nullptr), -1);
    EXPECT_FALSE(std::filesystem::exists("missing"));
}

TEST_F(DesktopWndScreenshot, ShowingMakesTheOverlayAndGrabberAndTheTitleReachesTheOverlay)
{
    EXPECT_EQ(m_main->GetDiagnosticsOverlay(), nullptr);
    m_main->SetDiagnosticsTitle(u"early");   // nothing to give it to yet
    m_main->Show();
    DiagnosticsOverlay* overlay = m_main->GetDiagnosticsOverlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(m_main->GetFrameGrabber(), nullptr);
    EXPECT_EQ(m_main->GetFrameGrabber()->GetWindow(), m_main);
    EXPECT_FALSE(m_main->GetFrameGrabber()->IsActive());
    EXPECT_GE(overlay->GetTexture(), 0);
    EXPECT_FALSE(overlay->IsTitleShown());

    m_main->SetDiagnosticsTitle(u"Tessarine");
    overlay->ToggleTitle();
    Use2DProjection();
    overlay->Render();
    EXPECT_EQ(overlay->GetTitleX(), DiagnosticsOverlay::MARGIN);
    EXPECT_GT(overlay->GetTitleWidth(), 0);

    m_main->Close();
    EXPECT_EQ(m_main->GetDiagnosticsOverlay(), nullptr);
    EXPECT_EQ(m_main->GetFrameGrabber(), nullptr);
}
