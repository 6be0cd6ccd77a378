// The start of the game in-process on the packed data with "nointro", up to the first drawn frame of
// the main menu: the CPU time of the start past the platform's start, beside the CPU time of a plain
// read of every archive file the start opened. Run in the build's run/ folder (the packed data).

#include "app/GameStart.h"
#include "game/shell/CGameApp.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatWindow.h"

#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The data archive, noting the name of every file opened through it.
class RecordingArchive : public olk::CFatVirtualFileSystem
{
public:
    using olk::CFatVirtualFileSystem::CFatVirtualFileSystem;
    int Open(const char* path, int mode, bool useHash = true) override
    {
        const int handle = olk::CFatVirtualFileSystem::Open(path, mode, useHash);
        if (handle >= 0 && path)
            opened.insert(path);
        return handle;
    }
    std::set<std::string> opened;
};

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

int main()
{
    if (chdir(TESSARINE_RUN_DIR) != 0) {
        std::fprintf(stderr, "startup_bench: no run folder %s\n", TESSARINE_RUN_DIR);
        return 1;
    }
    auto* archive = new RecordingArchive("GameData.vfs", 65);
    if (!archive->IsValid()) {
        std::fprintf(stderr, "startup_bench: no GameData.vfs in %s\n", TESSARINE_RUN_DIR);
        delete archive;
        return 1;
    }
    olk::g_vfs = archive;
    if (!plat::Startup(plat::Backend::Sdl)) {
        std::fprintf(stderr, "startup_bench: no display: %s\n", plat::GetLastErrorText().c_str());
        return 1;
    }
    const double start = CpuSeconds();
    GameStart game;
    StartGame("--option nointro=true --option fullscreen=false", game);
    const double windowShown = CpuSeconds();
    game.window->Update();   // the first frame of the main menu, drawn and swapped
    const double firstFrame = CpuSeconds();
    const bool atMainMenu = game.game->GetState() == CGameApp::asMainMenu;
    StopGame(game);

    // The same files read plainly, each whole, through the archive.
    const double readStart = CpuSeconds();
    size_t bytes = 0;
    std::vector<char> buffer(1 << 16);
    for (const std::string& name : archive->opened) {
        const int handle = archive->Open(name.c_str(), 1);
        if (handle < 0)
            continue;
        for (int got; (got = archive->Read(handle, buffer.data(), static_cast<int>(buffer.size()))) > 0;)
            bytes += static_cast<size_t>(got);
        archive->Close(handle);
    }
    const double readTime = CpuSeconds() - readStart;

    std::printf("start-up to the first main-menu frame: %.3f s CPU (window shown after %.3f s)%s\n",
                firstFrame - start, windowShown - start, atMainMenu ? "" : " -- not at the main menu");
    std::printf("plain read of the %zu files it opened (%zu bytes): %.4f s CPU; ratio %.1f\n",
                archive->opened.size(), bytes, readTime, readTime > 0 ? (firstFrame - start) / readTime : 0.0);
    CloseVFS();
    plat::Shutdown();
    return atMainMenu ? 0 : 1;
}
