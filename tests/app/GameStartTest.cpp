#include "app/GameStart.h"

#include "game/globe/geosphere/CGeosphere.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/core/CStratGame.h"
#include "game/tact/core/CTactGame.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatWindow.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

TEST(GameStart, CommandLineLogMasksTheRemotePassword)
{
    struct Case { const char* line; const char* logged; };
    const Case cases[] = {
        {"", "CmdLine: \n"},
        {"--option nointro=true", "CmdLine: --option nointro=true\n"},
        {"--option remoteaddr=ann:secret@lan.host:99/ZUN2", "CmdLine: --option remoteaddr=ann:*****@lan.host:99/ZUN2\n"},
        {"--options fullscreen=false remoteaddr=\"bo:p w@host\" nointro=t",
         "CmdLine: --options fullscreen=false remoteaddr=\"bo:*****@host\" nointro=t\n"},
        {"remoteaddr = u:x@h remoteaddr=v:yy@k", "CmdLine: remoteaddr = u:*****@h remoteaddr=v:*****@k\n"},
        {"--option remoteaddr=lan.host:4444/ZUN2", "CmdLine: --option remoteaddr=lan.host:4444/ZUN2\n"},   // no password
        {"--option remoteaddr=ann@host", "CmdLine: --option remoteaddr=ann@host\n"},
        {"remoteaddr", "CmdLine: remoteaddr\n"},
        {"remoteaddr=\"a:b@c", "CmdLine: remoteaddr=\"a:*****@c\n"},   // unclosed quote: to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FormatCommandLineLog(c.line), c.logged);
    }
}

void CopyRunFile(const char* name)
{
    const std::filesystem::path target(name);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(std::filesystem::path(TESSARINE_RUN_DIR) / name, target,
                               std::filesystem::copy_options::overwrite_existing);
}

void MakePatch(const char* name)
{
    olk::CFatVirtualFileSystem patch(name, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
    patch.ForceDir("share/configs");
    const char text[] = "patched";
    const int handle = patch.Open("share/configs/patch.txt", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE |
                                                                 olk::VFS_TRUNCATE);
    patch.Write(handle, text, static_cast<int>(std::strlen(text)));
    patch.Close(handle);
}

// The whole start in a game folder: config.cfg names a language and an assertion filter, a patch
// archive lies beside the data. After the start the language is "system", the filter holds both
// words, "ispatch" is true, the remote address was never read and the main menu is up.
TEST(GameStart, StartsOnTheDataWithPatchAndConfiguration)
{
    ScratchFolder folder;
    CopyRunFile("GameData.vfs");
    CopyRunFile("Localization/LocalizationPack.vfs");
    MakePatch("mod1.vfs");
    WriteHostFile("config.cfg", "STRUCT \"root\"\r\n"
                                "    KEY \"language\" STRING \"english\"\r\n"
                                "    KEY \"assert_filter\" STRING \"a b\"\r\n"
                                "    KEY \"nosound\" BOOL TRUE\r\n"
                                "END_OF_STRUCT \"root\"\r\n");
    ASSERT_TRUE(InitVFS());
    EXPECT_TRUE(olk::g_vfs->HasPatches());
    ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
    GameStart start;
    StartGame("--option nointro=true --option fullscreen=false --option resolution=800", start);
    ConfigFile& config = *start.app->GetConfig();
    EXPECT_STREQ(config.GetString("language"), "system");
    EXPECT_EQ(start.app->GetAssertFilters(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(config.GetBool("ispatch"));
    EXPECT_FALSE(config.HasString("remoteaddr"));
    EXPECT_FALSE(start.options.fullscreen);
    EXPECT_EQ(start.options.width, 1024);
    EXPECT_EQ(start.options.height, 768);
    ASSERT_NE(start.game, nullptr);
    EXPECT_EQ(start.window->GetGUIWndManager(), start.game);
    EXPECT_EQ(start.app->GetMainWnd(), start.window);
    EXPECT_EQ(start.game->GetState(), CGameApp::asMainMenu);
    EXPECT_NE(start.game->GetProfileManager(), nullptr);
    StopGame(start);
    EXPECT_EQ(start.app, nullptr);
    CloseVFS();
    EXPECT_EQ(olk::g_vfs, nullptr);
    plat::Shutdown();
}

// A first start, without "config.cfg": the option list fills in its defaults before the start reads
// the shader option, and the quality handed to the program manager is the highest, "very_high".
TEST(GameStart, AFirstStartPicksTheHighestShaderQuality)
{
    ScratchFolder folder;
    CopyRunFile("GameData.vfs");
    CopyRunFile("Localization/LocalizationPack.vfs");
    ASSERT_FALSE(std::filesystem::exists("config.cfg"));
    ASSERT_TRUE(InitVFS());
    ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
    GameStart start;
    StartGame("--option nointro=true --option fullscreen=false", start);
    ConfigFile& config = *start.app->GetConfig();
    EXPECT_TRUE(config.HasInt("system/shaders"));
    EXPECT_EQ(config.GetInt("system/shaders"), 0);
    EXPECT_EQ(start.options.shaderQuality, 0);
    EXPECT_STREQ(ProgramManager::GetQualityName(start.options.shaderQuality), "very_high");
    if (ProgramManager* programs = start.window->GetProgramManager())
        EXPECT_EQ(programs->GetCurrentQuality(), "very_high");
    StopGame(start);
    CloseVFS();
    plat::Shutdown();
}

// The game root the program makes holds the strategic and the tactical game, and the strategic game
// runs on the globe model, which it makes itself.
TEST(GameStart, TheStrategicGameRunsOnTheGlobeModel)
{
    ScratchFolder folder;
    CopyRunFile("GameData.vfs");
    CopyRunFile("Localization/LocalizationPack.vfs");
    ASSERT_TRUE(InitVFS());
    ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
    GameStart start;
    StartGame("--option nointro=true --option fullscreen=false", start);
    ASSERT_NE(start.game, nullptr);
    start.game->CreateGameRoot();
    CGameRoot* root = start.game->GetGameRoot();
    auto* stratGame = root ? dynamic_cast<CStratGame*>(root->GetStratGame()) : nullptr;
    EXPECT_NE(stratGame, nullptr);
    EXPECT_NE(root ? dynamic_cast<CTactGame*>(root->GetTactGame()) : nullptr, nullptr);
    if (stratGame) {
        auto* globe = dynamic_cast<CGeosphere*>(stratGame->GetGeosphere());
        ASSERT_NE(globe, nullptr);
        EXPECT_EQ(globe->game, stratGame);
        EXPECT_EQ(stratGame->GetGeosphere()->GetStructItems(), &globe->geoGameStruct);
        EXPECT_GT(globe->geoGameStruct.geoAreasList.size(), 0u);
    }
    StopGame(start);
    CloseVFS();
    plat::Shutdown();
}

TEST(GameStart, WithoutTheDataArchiveThereIsNoFileSystem)
{
    ScratchFolder folder;
    EXPECT_FALSE(InitVFS());
    EXPECT_EQ(olk::g_vfs, nullptr);
}

// The program itself in an empty folder: exit code 66 and a line on standard error naming the archive.
TEST(GameStart, ProgramWithoutGameDataExitsWith66)
{
    ScratchFolder folder;
    const std::string command = std::string("\"") + TESSARINE_EXE + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe))
        output += buffer;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 66);
    EXPECT_NE(output.find("\"GameData.vfs\""), std::string::npos) << output;
}

// The window tour on the real program: each shell window and dialog kind is announced in order, the
// program quits by itself with 0 and nothing was reported on standard error.
TEST(GameStart, ProgramShowsEveryWindowAndQuits)
{
    ScratchFolder folder;
    CopyRunFile("GameData.vfs");
    CopyRunFile("Localization/LocalizationPack.vfs");
    const std::string command = std::string("\"") + TESSARINE_EXE +
                                "\" --option nointro=true --option fullscreen=false --option showwindows=true"
                                " 2>stderr.txt";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe))
        output += buffer;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output, "showing main menu\n"
                      "showing profiles\n"
                      "showing system menu\n"
                      "showing load save\n"
                      "showing cinematics\n"
                      "showing loading screen\n"
                      "showing options\n"
                      "showing tutorial\n"
                      "showing dialog 0\n"
                      "showing dialog 1\n"
                      "showing dialog 2\n"
                      "showing dialog 3\n"
                      "showing dialog 4\n"
                      "showing dialog 5\n");
    // A report carries the version and source place ("ver: ... file:... line:...").
    std::ifstream errors("stderr.txt");
    const std::string errorText((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    EXPECT_EQ(errorText.find("ver:"), std::string::npos) << errorText;
    EXPECT_EQ(errorText.find("line:"), std::string::npos) << errorText;
}

} // namespace
