// Program entry of the game: opens the data archive, creates the engine application (which reads
// "config.cfg" and the command line), reads the start-up options, creates the main window of the
// chosen size and runs the main loop until the private exit message ends it with its exit code. The
// game application, which will own the screens, is not there yet: the window shows its clear colour.

#include "app/StartOptions.h"
#include "libvorrel/window/BasicApp.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatSystem.h"
#include "platform/PlatWindow.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr const char* TITLE = "ZUN: Tessarine v1.3";
constexpr const char* DATA_ARCHIVE = "GameData.vfs";
constexpr int DATA_ARCHIVE_MODE = 65;   // read, without the digest check
constexpr const char* PATCH_MASK = "mod*.vfs";

// The data archive and its patches; false when it cannot be read.
bool InitVFS()
{
    olk::g_vfs = new olk::CFatVirtualFileSystem(DATA_ARCHIVE, DATA_ARCHIVE_MODE);
    if (!olk::g_vfs->IsValid())
        return false;
    olk::g_vfs->InitPatchManager(PATCH_MASK, false);
    return true;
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
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    auto app = std::make_unique<BasicApp>(nullptr, commandLine.c_str());
    std::string userName = plat::GetUserName();
    app->Init(0, nullptr, 0, nullptr, 0, TITLE, userName.c_str());

    StartOptions options = ReadStartOptions(*app, olk::g_vfs->HasPatches());
    CreateMainWindow(*app, options);

    int exitCode = app->Run();

    app.reset();   // closes the windows while the archive is still there
    delete olk::g_vfs;
    olk::g_vfs = nullptr;
    plat::Shutdown();
    return exitCode;
}
