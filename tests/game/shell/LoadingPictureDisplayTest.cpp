// The shipped loading window on the display: the picture it is given shows on the screen, and its
// bar grows with the progress.

#include "game/shell/app/CGameApp.h"
#include "game/shell/screens/CLoadingScreenWnd.h"
#include "olk/CAString.h"
#include "platform/PlatGL.h"
#include "tests/game/shell/ShellTestApp.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

// The back buffer as RGBA, rows from the bottom.
std::vector<unsigned char> ReadScreen()
{
    std::vector<unsigned char> pixels(size_t(WIDTH) * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Each of the fourteen shipped pictures, set on the shipped loading window, covers the screen: a
// picture whose mesh names no text-colour state would leave the window black but for its bar.
TEST(LoadingPictureDisplay, ShippedWindowDrawsEachPicture)
{
    ShellTestApp shell;
    if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl) ||
        !plat::HasGLLibrary())
        GTEST_SKIP() << "no display: " << shell.Failure();
    CGameApp& game = *shell.game;
    game.GetMainMenuWnd()->Hide();
    CLoadingScreenWnd* loading = game.GetLoadingScreenWnd();
    for (int index = 0; index < CLoadingScreenWnd::PICTURE_COUNT; ++index) {
        SCOPED_TRACE(index + 1);
        olk::CAString picture;
        CLoadingScreenWnd::GetPictureFile(index, picture);
        loading->SetModel(picture.c_str());
        loading->Show();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        shell.Frame();
        std::vector<unsigned char> pixels = ReadScreen();
        // Drawn: neither the cleared black nor the face colour (24 32 44) of the bare window.
        int drawn = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
            const bool black = r < 4 && g < 4 && b < 4;
            const bool face = std::abs(r - 24) < 4 && std::abs(g - 32) < 4 && std::abs(b - 44) < 4;
            if (!black && !face)
                ++drawn;
        }
        EXPECT_GT(drawn, WIDTH * HEIGHT * 9 / 10);
    }
}

// The shipped bar grows from its left end with the reported percentage: its pieces are white on the
// bar's dark face, 600 pixels at 100 %.
TEST(LoadingPictureDisplay, ShippedBarGrowsWithTheProgress)
{
    ShellTestApp shell;
    if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl) ||
        !plat::HasGLLibrary())
        GTEST_SKIP() << "no display: " << shell.Failure();
    CGameApp& game = *shell.game;
    game.GetMainMenuWnd()->Hide();
    CLoadingScreenWnd* loading = game.GetLoadingScreenWnd();
    olk::CAString picture;
    CLoadingScreenWnd::GetPictureFile(0, picture);
    loading->SetModel(picture.c_str());
    loading->Show();
    ASSERT_NE(loading->GetProgressBar(), nullptr);
    const struct
    {
        int percent;
        int lowest;
        int highest;
    } cases[] = {{0, 0, 0}, {10, 54, 66}, {50, 294, 306}, {100, 594, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        loading->SetProgress(c.percent, "ID_LOAD_LOADING_ALL_DONE");
        shell.Frame();
        std::vector<unsigned char> pixels = ReadScreen();
        // The middle row of the bar (y 700 to 711 from the top), from its left end at x 212.
        const int row = HEIGHT - 1 - 706;
        int white = 0;
        int first = -1;
        for (int x = 0; x < WIDTH; ++x) {
            const unsigned char* p = &pixels[(size_t(row) * WIDTH + x) * 4];
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                ++white;
                if (first < 0)
                    first = x;
            }
        }
        EXPECT_GE(white, c.lowest);
        EXPECT_LE(white, c.highest);
        if (white > 0)
            EXPECT_EQ(first, 212);
    }
}

} // namespace
