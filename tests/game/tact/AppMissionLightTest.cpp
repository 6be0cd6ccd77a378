// The program's own start (engine application, options, shader quality, registrations, main window)
// in-process on the packed data under the display, and the road a player takes from the main menu: a
// new game with the tutorial loads the opening mission on the hamlet map with its baked lightmaps.
// The tactical window must show the ground and the buildings lit, by day and by night. The frames
// are kept as build/sanitize/pictures/app-mission-*.png for a person to look at.

#include "app/GameStart.h"
#include "game/shell/app/CGameApp.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatWindow.h"
#include "tests/game/tact/RunningMissionFixture.h"
#include "tests/support/ScratchFolder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace {

struct Road
{
    const char* name;
    int dayTime;            // forced on the mission before its map is lit; 0 keeps its own
    const char* options;    // added to the command line
    double minimumLitShare; // of the window's pixels
    bool smartGamma = false; // the scene draws with the HDR look
};

void PrintTo(const Road& road, std::ostream* out)
{
    *out << road.name;
}

int g_forcedDayTime = 0;

// The loading's progress reports: the one of the minimap comes after the game has taken the mission
// and before anything is lit, which is where a test turns the mission's time of day.
void ForceDayTime(int percent, const char* key)
{
    (void)key;
    if (percent != 23 || g_forcedDayTime == 0)
        return;
    if (CTactGame* game = CTactGame::GetCurrent())
        if (auto* mission = dynamic_cast<CMission*>(game->GetMission()))
            mission->dayTime = g_forcedDayTime;
}

void CopyRunFile(const char* name)
{
    const std::filesystem::path target(name);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(std::filesystem::path(TESSARINE_RUN_DIR) / name, target,
                               std::filesystem::copy_options::overwrite_existing);
}

void KeepAsPng(const std::string& tga, const std::string& name)
{
    std::error_code error;
    std::filesystem::create_directories(TESSARINE_PICTURE_DIR, error);
    FIBITMAP* loaded = FreeImage_Load(FIF_TARGA, tga.c_str(), 0);
    if (!loaded)
        return;
    FIBITMAP* bitmap = FreeImage_ConvertTo24Bits(loaded);
    FreeImage_Unload(loaded);
    FreeImage_Save(FIF_PNG, bitmap, (std::string(TESSARINE_PICTURE_DIR) + "/" + name + ".png").c_str(), PNG_DEFAULT);
    FreeImage_Unload(bitmap);
}

class AppMissionLight : public testing::TestWithParam<Road>
{
protected:
    void SetUp() override
    {
        if (plat::IsStarted())
            plat::Shutdown();
        CopyRunFile("GameData.vfs");
        CopyRunFile("Localization/LocalizationPack.vfs");
        ASSERT_TRUE(InitVFS());
        if (!plat::Startup(plat::Backend::Sdl)) {
            CloseVFS();
            GTEST_SKIP() << "no display: " << plat::GetLastErrorText();
        }
        started = true;
        g_forcedDayTime = GetParam().dayTime;
        CTactGame::SetProgressSink(&ForceDayTime);
        const std::string line =
            std::string("--option nointro=true --option fullscreen=false --option nosound=true ") + GetParam().options;
        StartGame(line.c_str(), start);
    }
    void TearDown() override
    {
        CTactGame::SetProgressSink(nullptr);
        g_forcedDayTime = 0;
        if (!started)
            return;
        StopGame(start);
        CloseVFS();
        plat::Shutdown();
    }
    void Frames(int n)
    {
        for (int frame = 0; frame < n; ++frame)
            start.window->Update();
    }

    ScratchFolder folder;
    GameStart start;
    bool started = false;
};

TEST_P(AppMissionLight, TheTutorialMissionShowsItsMapLit)
{
    ASSERT_NE(start.game, nullptr);
    ASSERT_EQ(start.game->GetState(), CGameApp::asMainMenu);
    ProgramManager* programs = start.window->GetProgramManager();
    ASSERT_NE(programs, nullptr);
    EXPECT_EQ(programs->GetCurrentQuality(), "very_high");

    // The main menu's new game, then the profiles window's new game with the tutorial.
    ASSERT_TRUE(tacttest::EnterTutorialMission(*start.window, *start.game));
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->IsSceneReady());
    auto* mission = dynamic_cast<CMission*>(game->GetMission());
    ASSERT_NE(mission, nullptr);
    if (GetParam().dayTime != 0)
        EXPECT_EQ(mission->dayTime, GetParam().dayTime);
    // The mission's scene has its effect materials; the HDR look only with smart gamma.
    CTactScene* scene = game->GetOwnMainScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->IsEffectsEnabled());
    auto* engine = dynamic_cast<ZUNUScene*>(scene->GetScene());
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->AreFxMaterialsMade());
    EXPECT_EQ(engine->GetHdrEnabled(), GetParam().smartGamma ? 1 : 0);

    Frames(3);
    const std::string tga = "frame.tga";
    ASSERT_EQ(start.window->SaveScreenshot(tga.c_str()), 0);
    const std::string name = std::string("app-mission-") + GetParam().name;
    KeepAsPng(tga, name);
    const double share = tacttest::LitShare(tga, FIF_TARGA, &tacttest::LitByBrightest);
    EXPECT_GT(share, GetParam().minimumLitShare) << name;
}

INSTANTIATE_TEST_SUITE_P(Roads, AppMissionLight,
                         testing::Values(Road{"own-time", 0, "", 0.15}, Road{"day", 1, "", 0.15},
                                         Road{"night", 2, "", 0.05},
                                         Road{"no-lightmaps", 1, "--option no_lightmaps=true", 0.15},
                                         Road{"smart-gamma", 1, "--option system/smart_gamma=true", 0.15, true},
                                         Road{"smart-gamma-night", 2, "--option system/smart_gamma=true", 0.05, true}),
                         [](const testing::TestParamInfo<Road>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}   // namespace
