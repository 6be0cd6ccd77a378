// The software cursor that the game application draws over the frame while recorded input replays.

#include "game/shell/app/CGameApp.h"

#include "libvorrel/gui/cursors/GUICursors.h"
#include "platform/PlatGL.h"
#include "tests/game/shell/ShellTestApp.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

// Lit pixels of the back buffer, counted inside and outside a rectangle (desktop pixels, y down).
struct LitCount
{
    int inside = 0;
    int outside = 0;
};

LitCount CountLit(int left, int top, int width, int height)
{
    std::vector<unsigned char> pixels(size_t(WIDTH) * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    LitCount count;
    for (int row = 0; row < HEIGHT; ++row)
        for (int x = 0; x < WIDTH; ++x) {
            const unsigned char* p = &pixels[(size_t(row) * WIDTH + x) * 4];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                continue;
            const int y = HEIGHT - 1 - row;   // GL rows count from the bottom
            const bool in = x >= left && x < left + width && y >= top && y < top + height;
            ++(in ? count.inside : count.outside);
        }
    return count;
}

void ClearBlack()
{
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

class CGameAppOverlay : public testing::Test
{
protected:
    // Starts the game on the display; with a replay whose one frame puts the pointer at (x, y).
    bool Start(bool replay, int x, int y)
    {
        if (replay) {
            std::ofstream file("overlay_replay.txt", std::ios::binary);
            file << "GUI_SLIDESHOW_RECORD\r\nRANDSEED 0\r\nTICK 16 " << x << " " << y
                 << "\r\nEND_OF_TICK\r\nEND_OF_GUI_SLIDESHOW_RECORD\r\n";
        }
        const bool started = m_shell.Start([replay](ConfigFile& config) {
            config.SetBool("nointro", true);
            if (replay)
                config.SetString("replay", "overlay_replay.txt");
        }, plat::Backend::Sdl);
        if (!started || !plat::HasGLLibrary())
            return false;
        if (replay)
            m_shell.game->PlayNextReplayStep();
        return true;
    }

    ScratchFolder m_folder;
    ShellTestApp m_shell;
};

TEST_F(CGameAppOverlay, ReplayDrawsTheTextureCursorAtTheReplayedPointer)
{
    if (!Start(true, 300, 200))
        GTEST_SKIP() << "no display: " << m_shell.Failure();
    CGameApp& game = *m_shell.game;
    ASSERT_TRUE(game.IsReplaying());
    ASSERT_EQ(game.GetInputState().x, 300);
    ASSERT_EQ(game.GetInputState().y, 200);
    auto* cursors = dynamic_cast<CCursorSet*>(game.GetCursorSet());
    ASSERT_NE(cursors, nullptr);
    ASSERT_GT(cursors->GetTextureCursorCount(), 0);

    // The overlay switches scissor, depth test and lighting off to draw and restores each as it was:
    // a scissor box far from the pointer would hide the cursor if it stayed on.
    ClearBlack();
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 8);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    game.PostRender();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    glDisable(GL_SCISSOR_TEST);
    LitCount lit = CountLit(300, 200, 64, 64);
    EXPECT_GT(lit.inside, 20);   // the arrow's picture, with its top-left corner at the pointer
    EXPECT_EQ(lit.outside, 0);

    // Around the arrow its picture is transparent: on a white screen most of its 32 x 32 square stays
    // white, and the blending it switched on is off again.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    game.PostRender();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    std::vector<unsigned char> pixels(32 * 32 * 4);
    glReadPixels(300, HEIGHT - 200 - 32, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int white = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        white += pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255;
    EXPECT_GT(white, 32 * 32 / 2);
}

TEST_F(CGameAppOverlay, WithoutReplayNothingIsDrawn)
{
    if (!Start(false, 0, 0))
        GTEST_SKIP() << "no display: " << m_shell.Failure();
    CGameApp& game = *m_shell.game;
    ASSERT_FALSE(game.IsReplaying());
    ClearBlack();
    game.PostRender();
    LitCount lit = CountLit(0, 0, WIDTH, HEIGHT);
    EXPECT_EQ(lit.inside, 0);
}

} // namespace
