// Program entry of the game: opens the data archive, creates the engine application and the main
// window, and runs the main loop until the private exit message ends it with its exit code. The game
// application, which will own the screens, is not there yet: the window shows its clear colour.

#include "libvorrel/core/BasicApp.h"
#include "libvorrel/core/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatSystem.h"
#include "platform/PlatThread.h"
#include "platform/PlatWindow.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr const char* TITLE = "ZUN: Tessarine v1.3";
constexpr const char16_t* WIDE_TITLE = u"ZUN: Tessarine v1.3";
constexpr const char* DATA_ARCHIVE = "GameData.vfs";
constexpr int DATA_ARCHIVE_MODE = 65;   // read, without the digest check
constexpr const char* PATCH_MASK = "mod*.vfs";
constexpr const char* LOCALIZATION_PACK = "Localization/LocalizationPack.vfs";

// The data archive and its patches; false when it cannot be read.
bool InitVFS()
{
    olk::g_vfs = new olk::CFatVirtualFileSystem(DATA_ARCHIVE, DATA_ARCHIVE_MODE);
    if (!olk::g_vfs->IsValid())
        return false;
    olk::g_vfs->InitPatchManager(PATCH_MASK, false);
    return true;
}

// The client size for the value of "resolution": 1152, 1280 and 1600 wide, anything else 1024 x 768.
void PickResolution(int value, int& width, int& height)
{
    switch (value) {
    case 1152: width = 1152; height = 864; break;
    case 1280: width = 1280; height = 960; break;
    case 1600: width = 1600; height = 1200; break;
    default: width = 1024; height = 768; break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The start-up runs before the log facility exists: a failure is told on standard error.
    if (!InitVFS()) {
        std::fprintf(stderr, "tessarine: can't read the game data \"%s\" in the working directory\n", DATA_ARCHIVE);
        delete olk::g_vfs;
        olk::g_vfs = nullptr;
        return 1;
    }
    if (!plat::Startup(plat::Backend::Sdl)) {
        std::string reason = "Can't open the display: " + plat::GetLastErrorText();
        plat::MessageBox(reason.c_str(), TITLE, plat::MB_OK | plat::MB_ICONERROR);
        delete olk::g_vfs;
        return 1;
    }

    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    auto app = new BasicApp(nullptr, commandLine.c_str());
    std::string userName = plat::GetUserName();
    app->Init(0, nullptr, 0, nullptr, 0, TITLE, userName.c_str());

    if (app->ReadBoolOption("low_priority", false))
        plat::SetPriorityClass(plat::BELOW_NORMAL_PRIORITY_CLASS);

    int width = 1024;
    int height = 768;
    PickResolution(app->ReadIntOption("resolution", 1024), width, height);
    MainDesktopWnd* window = app->ReadBoolOption("fullscreen", true)
        ? new MainDesktopWnd(nullptr, LOCALIZATION_PACK, app->GetInstance(), width, height)
        : new MainDesktopWnd(nullptr, LOCALIZATION_PACK, app->GetInstance(), 0, 0, width, height);
    window->CreateWindowed(100.0f, 0, 0, 24, 0, true, false, true, false);
    window->SetTitle(WIDE_TITLE);
    window->SetClearColor(0.05f, 0.08f, 0.12f);
    app->AddWindow(window);
    app->SetMainWnd(window);
    app->SetActiveWnd(window);
    window->Show();

    int exitCode = app->Run();

    delete app;
    delete olk::g_vfs;
    olk::g_vfs = nullptr;
    plat::Shutdown();
    return exitCode;
}
