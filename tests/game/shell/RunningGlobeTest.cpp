// A new game on the shipped packs, started in the running game application under the display as
// the program starts it ("nointro"): once the globe window is up, its frame shows the globe scene
// drawn through the scene's own camera, not the window's plain background. The frame is kept as
// build/test/pictures/running-globe.png for a person to look at.

#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/app/GameLayerSeams.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/core/CStratGame.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A screenshot of the main window read back as RGB rows from the top.
struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<std::array<int, 3>> pixels;

    // Reads the screenshot file and writes it as a PNG at pngPath (when not empty).
    bool Read(const std::string& file, const std::string& pngPath)
    {
        FIBITMAP* loaded = FreeImage_Load(FIF_TARGA, file.c_str(), 0);
        if (!loaded)
            return false;
        FIBITMAP* bitmap = FreeImage_ConvertTo24Bits(loaded);
        FreeImage_Unload(loaded);
        if (!bitmap)
            return false;
        width = int(FreeImage_GetWidth(bitmap));
        height = int(FreeImage_GetHeight(bitmap));
        pixels.assign(size_t(width) * size_t(height), {0, 0, 0});
        for (int y = 0; y < height; ++y) {
            // FreeImage keeps its rows from the bottom.
            const BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = {row[x * 3 + FI_RGBA_RED], row[x * 3 + FI_RGBA_GREEN],
                                                                 row[x * 3 + FI_RGBA_BLUE]};
        }
        const bool saved = pngPath.empty() || FreeImage_Save(FIF_PNG, bitmap, pngPath.c_str(), PNG_DEFAULT) != 0;
        FreeImage_Unload(bitmap);
        return saved;
    }
    const std::array<int, 3>& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

bool Near(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 8)
            return false;
    return true;
}

// The running game on the display with the program's strategic game and globe.
class RunningGlobe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGameRoot::SetStratGameFactory(&CStratGame::Create);
        CStratGame::SetGeosphereFactory(&MakeGeosphere);
        if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl))
            GTEST_SKIP() << shell.Failure();
    }
    void TearDown() override
    {
        CStratGame::SetGeosphereFactory(nullptr);
        CGameRoot::SetStratGameFactory(nullptr);
    }

    // The main menu's new game (11) opens the profiles window, whose new game (18) runs the
    // loading; then the globe window comes up.
    bool StartNewGame()
    {
        shell.window->PostCommand(11, nullptr);
        shell.Frame();
        if (shell.game->GetState() != CGameApp::asNewGame)
            return false;
        shell.window->PostCommand(18, nullptr);
        for (int frame = 0; frame < 10 && shell.game->GetState() != CGameApp::asGeosphere; ++frame)
            shell.Frame();
        return shell.game->GetState() == CGameApp::asGeosphere;
    }

    Frame Shoot(const char* name, const std::string& png)
    {
        Frame frame;
        shell.Frame();
        shell.Frame();
        EXPECT_EQ(shell.window->SaveScreenshot(name), 0);
        EXPECT_TRUE(frame.Read(name, png)) << name;
        return frame;
    }

    ShellTestApp shell;
};

} // namespace

TEST_F(RunningGlobe, TheNewGamesGlobeWindowShowsTheGlobe)
{
    ASSERT_TRUE(StartNewGame());
    CGlobeScreen* window = shell.game->GetGeosphereWnd();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsHidden());
    ASSERT_NE(window->GetGame(), nullptr);
    CSceneObject* scene = window->GetGame()->GetActiveScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->GetScene(), nullptr);
    ASSERT_NE(scene->GetScene()->GetCurrentCamera(), nullptr);
    // The player closes the globe's tutorial that opens over the new game.
    shell.game->GetTutorialWnd()->Hide();
    shell.game->GetGameRoot()->SetCanShowTutorial(false);

    std::error_code error;
    std::filesystem::create_directories(TESSARINE_PICTURE_DIR, error);
    const std::string png = std::string(TESSARINE_PICTURE_DIR) + "/running-globe.png";
    const Frame shown = Shoot("globe.tga", png);
    ASSERT_GT(shown.width, 0);
    ASSERT_GT(shown.height, 0);

    // The middle of the frame: the lit globe, neither the window's background colour nor one flat
    // colour.
    const std::array<int, 3> background = {24, 32, 44};
    int lit = 0, plain = 0, total = 0;
    std::array<int, 3> lowest = {255, 255, 255}, highest = {0, 0, 0};
    for (int y = shown.height / 2 - 40; y < shown.height / 2 + 40; ++y)
        for (int x = shown.width / 2 - 40; x < shown.width / 2 + 40; ++x) {
            const std::array<int, 3>& c = shown.At(x, y);
            lit += c[0] + c[1] + c[2] > 60;
            plain += Near(c, background);
            ++total;
            for (int i = 0; i < 3; ++i) {
                lowest[i] = std::min(lowest[i], c[i]);
                highest[i] = std::max(highest[i], c[i]);
            }
        }
    EXPECT_GT(lit, total * 3 / 4);
    EXPECT_LT(plain, total / 10);
    EXPECT_GT((highest[0] - lowest[0]) + (highest[1] - lowest[1]) + (highest[2] - lowest[2]), 60);

    // Without the game the window draws no scene: the same middle is then not the globe.
    window->ClearGame();
    const Frame bare = Shoot("bare.tga", std::string());
    int same = 0;
    for (int y = shown.height / 2 - 40; y < shown.height / 2 + 40; ++y)
        for (int x = shown.width / 2 - 40; x < shown.width / 2 + 40; ++x)
            same += Near(bare.At(x, y), shown.At(x, y));
    EXPECT_LT(same, total / 2);
}
