#include "libvorrel/window/DesktopWnd.h"

#include "libvorrel/window/DiagnosticsOverlay.h"
#include "libvorrel/window/FrameGrabber.h"
#include "platform/PlatDisplay.h"
#include "platform/PlatMessage.h"
#include "platform/PlatWindow.h"
#include "tests/libvorrel/window/ShownDesktopWindow.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchFolder.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = ShownDesktopWindow::WIDTH;
constexpr int HEIGHT = ShownDesktopWindow::HEIGHT;

// Blue everywhere, an 8 x 8 red square at the bottom left and a green one at the top right.
void DrawKnownPixels()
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

class DesktopWndScreenshot : public ShownDesktopWindow
{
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

namespace {

// Set in the process that the test below starts on its own screen: "windowed" or "fullscreen".
constexpr const char* LARGER_SCREEN_KIND = "TESSARINE_LARGER_SCREEN_KIND";
constexpr int LARGER_WIDTH = 1280;
constexpr int LARGER_HEIGHT = 1024;

// The half that runs on the larger screen: a 1024 x 768 main window of the given kind draws a GUI
// frame and known pixels, and its size, viewport and screenshots must all be its own.
void ShootOnTheLargerScreen(bool fullScreen)
{
    ASSERT_TRUE(plat::Startup(plat::Backend::Sdl)) << plat::GetLastErrorText();
    plat::DisplayMode screen;
    ASSERT_TRUE(plat::EnumDisplaySettings(plat::ENUM_CURRENT_SETTINGS, screen));
    ASSERT_EQ(screen.width, LARGER_WIDTH);
    ASSERT_EQ(screen.height, LARGER_HEIGHT);
    const std::string path = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
    auto data = std::make_unique<olk::CFatVirtualFileSystem>(path.c_str(), 65);
    ASSERT_TRUE(data->IsValid()) << path;
    olk::g_vfs = data.get();
    {
        auto app = std::make_unique<BasicApp>(nullptr, "");
        MainDesktopWnd* main =
            fullScreen ? new MainDesktopWnd(nullptr, "Localization/LocalizationPack.vfs", nullptr, WIDTH, HEIGHT)
                       : new MainDesktopWnd(nullptr, "Localization/LocalizationPack.vfs", nullptr, 0, 0, WIDTH,
                                            HEIGHT);
        main->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        app->AddWindow(main);
        app->SetMainWnd(main);
        app->SetActiveWnd(main);
        main->Show();
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE))
            plat::DispatchMessage(msg);

        int width = 0;
        int height = 0;
        ASSERT_TRUE(plat::GetClientSize(main->GetWindowHandle(), width, height));
        EXPECT_EQ(width, WIDTH);
        EXPECT_EQ(height, HEIGHT);
        EXPECT_EQ(main->GetClientWidth(), WIDTH);
        EXPECT_EQ(main->GetClientHeight(), HEIGHT);

        main->Update();   // one GUI frame: its viewport is the client area
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], WIDTH);
        EXPECT_EQ(viewport[3], HEIGHT);

        ScratchFolder folder;
        DrawKnownPixels();
        ASSERT_EQ(main->SaveScreenshot("shot.jpg"), 0);
        ASSERT_EQ(main->SaveScreenshot("shot.tga"), 0);
        ExpectJpegPixels("shot.jpg");
        ExpectTgaPixels(ReadHostFile("shot.tga"));
    }
    olk::g_vfs = nullptr;
    plat::Shutdown();
}

} // namespace

// The suite's screen has the window's size, so this test starts a larger virtual screen of its own
// and runs itself there in a second process, once for each kind of window. A full-screen window on a
// screen without a mode of its size stays at its own size in the screen's corner.
TEST(DesktopWndOnALargerScreen, KeepsItsOwnSizeInTheViewportAndTheScreenshots)
{
    if (const char* kind = std::getenv(LARGER_SCREEN_KIND)) {
        ShootOnTheLargerScreen(std::string(kind) == "fullscreen");
        return;
    }
    if (RunCommand("command -v Xvfb").empty())
        GTEST_SKIP() << "no Xvfb to make a larger screen with";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    for (const char* kind : {"windowed", "fullscreen"}) {
        SCOPED_TRACE(kind);
        // The server picks a free display number and tells it through descriptor 3 once it is ready.
        const std::string script =
            "tmp=$(mktemp -d); mkfifo \"$tmp/fd\"; "
            "Xvfb -displayfd 3 -screen 0 " + std::to_string(LARGER_WIDTH) + "x" + std::to_string(LARGER_HEIGHT) +
            "x24 -nolisten tcp 3>\"$tmp/fd\" 2>\"$tmp/log\" & x=$!; "
            "read -r d <\"$tmp/fd\"; "
            "if [ -n \"$d\" ]; then DISPLAY=\":$d\" " + LARGER_SCREEN_KIND + "=" + kind + " '" + self +
            "' --gtest_filter=" + filter + " 2>&1; echo \"exit=$?\"; "
            "else echo 'no larger screen:'; cat \"$tmp/log\"; fi; "
            "kill $x 2>/dev/null; wait $x 2>/dev/null; rm -rf \"$tmp\"";
        const std::string output = RunCommand(script);
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        EXPECT_NE(output.find("exit=0"), std::string::npos) << output;
    }
}
