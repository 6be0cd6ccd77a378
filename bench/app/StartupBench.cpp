// The start of the game in-process on the packed data with "nointro", up to the first drawn frame of
// the main menu: the CPU time of the start past the platform's start, beside the CPU time of a plain
// read of every archive file the start opened. Run in the build's run/ folder (the packed data).
//
// The first OpenGL context of a process loads and sets up the driver, which is not the game's work:
// it is made once on a window of its own and reported apart, before the start, so that the start's
// own context is a warm one. Times are the process's CPU (every thread, also the audio mixer's) and
// the main thread's alone.

#include "app/GameStart.h"
#include "game/shell/app/CGameApp.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatGL.h"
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

double ClockSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double CpuSeconds()
{
    return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

double ThreadSeconds()
{
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

plat::LResult IgnoringProc(plat::WindowHandle, uint32_t, plat::WParam, plat::LParam)
{
    return 0;
}

// The process's first OpenGL context, made current on a hidden window of its own and deleted again.
bool MakeFirstGLContext()
{
    plat::WindowDesc desc;
    desc.title = "startup_bench";
    desc.openGL = true;
    desc.proc = IgnoringProc;
    plat::WindowHandle window = plat::CreateWindow(desc);
    if (!window)
        return false;
    plat::GLContext context = plat::CreateGLContext(window);
    plat::DeleteGLContext(context);
    plat::DestroyWindow(window);
    return context != nullptr;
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
    const double contextStart = CpuSeconds();
    if (!MakeFirstGLContext()) {
        std::fprintf(stderr, "startup_bench: no OpenGL context: %s\n", plat::GetLastErrorText().c_str());
        return 1;
    }
    const double contextTime = CpuSeconds() - contextStart;

    const double start = CpuSeconds();
    const double threadStart = ThreadSeconds();
    GameStart game;
    StartGame("--option nointro=true --option fullscreen=false", game);
    const double windowShown = CpuSeconds();
    game.window->Update();   // the first frame of the main menu, drawn and swapped
    const double firstFrame = CpuSeconds();
    const double threadTime = ThreadSeconds() - threadStart;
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

    std::printf("first OpenGL context of the process: %.3f s CPU\n", contextTime);
    std::printf("start-up past it to the first main-menu frame: %.3f s CPU, %.3f s on the main thread "
                "(window shown after %.3f s)%s\n",
                firstFrame - start, threadTime, windowShown - start,
                atMainMenu ? "" : " -- not at the main menu");
    std::printf("plain read of the %zu files it opened (%zu bytes): %.4f s CPU; ratio %.1f (main thread %.1f)\n",
                archive->opened.size(), bytes, readTime, readTime > 0 ? (firstFrame - start) / readTime : 0.0,
                readTime > 0 ? threadTime / readTime : 0.0);
    CloseVFS();
    plat::Shutdown();
    return atMainMenu ? 0 : 1;
}
