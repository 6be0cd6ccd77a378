// The strategic screens of the shipped packs on the display: the game application makes each window
// from its definition, shows it alone and draws a frame; each frame differs from the bare screen,
// and the window's buttons are drawn where their definitions put them (a report about the data would
// end the test's process). The
// frames are kept under build/test/pictures/screen-*.png for a person to look at.

#include "game/shell/CGameApp.h"
#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "platform/PlatGL.h"
#include "tests/game/shell/ShellTestApp.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

struct Frame
{
    std::vector<unsigned char> pixels;

    void Read()
    {
        pixels.assign(size_t(WIDTH) * HEIGHT * 4, 0);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Pixels of the box (from the top left) that are not the clear colour (black).
    int Drawn(int x, int y, int w, int h) const
    {
        int count = 0;
        for (int row = std::max(y, 0); row < std::min(y + h, HEIGHT); ++row)
            for (int column = std::max(x, 0); column < std::min(x + w, WIDTH); ++column) {
                const size_t i = (size_t(HEIGHT - 1 - row) * WIDTH + size_t(column)) * 4;
                count += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0 ? 1 : 0;
            }
        return count;
    }
    void Save(const std::string& name) const
    {
        std::error_code error;
        std::filesystem::create_directories(TESSARINE_PICTURE_DIR, error);
        FIBITMAP* bitmap = FreeImage_Allocate(WIDTH, HEIGHT, 24);
        if (!bitmap)
            return;
        for (int y = 0; y < HEIGHT; ++y) {
            BYTE* line = FreeImage_GetScanLine(bitmap, y);
            for (int x = 0; x < WIDTH; ++x) {
                const size_t i = (size_t(y) * WIDTH + size_t(x)) * 4;
                line[x * 3 + FI_RGBA_RED] = pixels[i];
                line[x * 3 + FI_RGBA_GREEN] = pixels[i + 1];
                line[x * 3 + FI_RGBA_BLUE] = pixels[i + 2];
            }
        }
        FreeImage_Save(FIF_PNG, bitmap, (std::string(TESSARINE_PICTURE_DIR) + "/" + name + ".png").c_str(), PNG_DEFAULT);
        FreeImage_Unload(bitmap);
    }
};

struct Screen
{
    CGUIWnd* (*get)(CGameApp&);
    const char* picture;
    std::vector<const char*> buttons;   // drawn at their places
};

const Screen SCREENS[] = {
    {[](CGameApp& g) -> CGUIWnd* { return g.GetZunopediaWnd(); }, "zunopedia", {"ButtonReturn"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetSpaceshipConstructionWnd(); }, "spaceship", {"ButtonLoad", "ButtonUnload", "ButtonReturn", "ButtonMyrmecolAssault"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetAskMaterialWnd(); }, "ask-material", {"ButtonYes", "ButtonCancel"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetSendMaterialWnd(); }, "send-material", {"ButtonYes", "ButtonCancel"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetAskPeopleWnd(); }, "ask-people", {"ButtonOK", "ButtonCancel"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetMyrmecolWnd(); }, "myrmecol", {"ButtonSystemMenu", "ButtonZoomIn", "ButtonDestroyMyrmecol"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetBriefingWnd(); }, "briefing", {"ButtonLaunch", "ButtonCancel"}},
};

TEST(ShippedScreenPictures, EachStrategicScreenIsDrawnWithItsButtonsInPlace)
{
    ShellTestApp shell;
    if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl) ||
        !plat::HasGLLibrary())
        GTEST_SKIP() << "no display: " << shell.Failure();
    shell.game->CreateGameRoot();
    shell.game->GetMainMenuWnd()->Hide();
    for (const Screen& screen : SCREENS) {
        SCOPED_TRACE(screen.picture);
        CGUIWnd* window = screen.get(*shell.game);
        ASSERT_NE(window, nullptr);
        window->Show();
        window->Enable();
        shell.Frame();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        shell.Frame();
        Frame frame;
        frame.Read();
        frame.Save(std::string("screen-") + screen.picture);
        EXPECT_GT(frame.Drawn(0, 0, WIDTH, HEIGHT), WIDTH * HEIGHT / 50);
        for (const char* name : screen.buttons) {
            CGUIDrawable* button = CGUIDrawable::AsDrawable(window->FindChild(name));
            ASSERT_NE(button, nullptr) << name;
            const int x = button->GetAbsPosX(), y = button->GetAbsPosY(), w = button->GetWidth(), h = button->GetHeight();
            EXPECT_GT(frame.Drawn(x, y, w, h), w * h / 2) << name;
        }
        window->Hide();
    }
}

} // namespace
