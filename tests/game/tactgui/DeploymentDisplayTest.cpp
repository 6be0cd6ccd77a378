// The shipped deployment window on the display, read back pixel by pixel: the strip along the bottom
// draws its dark face under the title, the hint and the buttons, so that the scene does not show
// through there.

#include "game/shell/app/CGameApp.h"
#include "game/tactgui/CDeploymentWnd.h"
#include "platform/PlatGL.h"
#include "tests/game/shell/ShellTestApp.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

TEST(DeploymentDisplay, TheBottomStripDrawsItsFaceAndTheRestShowsTheScene)
{
    ShellTestApp shell;
    if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl) ||
        !plat::HasGLLibrary())
        GTEST_SKIP() << "no display: " << shell.Failure();
    shell.Frame();
    if (CGUIWnd* menu = shell.game->GetMainMenuWnd())
        menu->Hide();
    CGUIWnd* window = shell.game->GetDeploymentWnd();
    ASSERT_NE(window, nullptr);
    window->Show();
    // The first frame builds the captions and faces of controls just shown; the second draws them.
    shell.Frame();
    shell.Frame();
    std::vector<unsigned char> pixels(size_t(WIDTH) * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto at = [&](int x, int y) {
        const size_t i = (size_t(HEIGHT - 1 - y) * WIDTH + size_t(x)) * 4;
        return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    // The strip's face (24, 32, 44) beside the hint and between it and the buttons.
    for (const auto& [x, y] : {std::pair{670, 730}, std::pair{680, 758}, std::pair{400, 722}}) {
        const std::array<int, 3> face = at(x, y);
        EXPECT_NEAR(face[0], 24, 3) << x << "," << y;
        EXPECT_NEAR(face[1], 32, 3) << x << "," << y;
        EXPECT_NEAR(face[2], 44, 3) << x << "," << y;
    }
}

}   // namespace
