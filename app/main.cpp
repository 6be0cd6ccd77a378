// Program entry of the game: opens the data archives, starts the game (engine application, options,
// game application, main window), runs the main loop until the private exit message ends it with its
// exit code, and shuts everything down in reverse.

#include "app/GameStart.h"
#include "libvorrel/window/BasicApp.h"
#include "platform/PlatMessage.h"
#include "platform/PlatSystem.h"
#include "platform/PlatWindow.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // The start runs before the log facility exists: a missing archive is told on standard error.
    if (!InitVFS()) {
        std::fprintf(stderr, "tessarine: can't read the game data \"GameData.vfs\" in the working directory\n");
        return EXIT_NO_GAME_DATA;
    }
    if (!plat::Startup(plat::Backend::Sdl)) {
        std::string reason = "Can't open the display: " + plat::GetLastErrorText();
        plat::MessageBox(reason.c_str(), "ZUN: Tessarine v1.3", plat::MB_OK | plat::MB_ICONERROR);
        CloseVFS();
        return 1;
    }

    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    GameStart game;
    StartGame(commandLine.c_str(), game);
    const int exitCode = game.app->Run();
    StopGame(game);
    CloseVFS();
    plat::Shutdown();
    return exitCode;
}
