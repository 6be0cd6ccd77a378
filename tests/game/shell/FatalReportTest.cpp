// A fatal report ends the running game the same way every time: the report on standard error (the
// program's log) and exit code 66, even while the engine's threads work. The game starts with its
// sound on OpenAL's null device, a new game's music plays (the watcher threads of sounds and music
// and the stream refill thread run), and the main thread raises a report.

#include "game/shell/app/CGameApp.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "olk/LogFacility.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

void RaiseWhileMusicPlays(int run)
{
    ShellTestApp shell;
    const bool started = shell.Start([](ConfigFile& config) {
        config.SetBool("nointro", true);
        config.SetBool("nosound", false);
    });
    if (!started) {
        std::fprintf(stderr, "no start: %s\n", shell.Failure().c_str());
        std::_Exit(3);
    }
    // A new game with the tutorial: the tactical game starts, and with it its music.
    shell.game->DispatchCommand(22, nullptr, 0);
    MusicEngine* music = shell.game->GetMusicEngine();
    const auto playing = [music] { return music && music->IsStarted() && music->GetCurrentTrack(); };
    for (int frame = 0; frame < 300 && !playing(); ++frame) {
        shell.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!playing()) {
        std::fprintf(stderr, "no music\n");
        std::_Exit(4);
    }
    // Each run lets the threads go on for another while before the report.
    std::this_thread::sleep_for(std::chrono::milliseconds(run * 13 % 70));
    OLK_REPORT("fatal report while music plays, run %d", run);
    std::_Exit(5);
}

} // namespace

TEST(FatalReport, EndsTheGameWith66EveryTimeWhileMusicPlays)
{
    for (int run = 0; run < 16; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EXIT(RaiseWhileMusicPlays(run), testing::ExitedWithCode(olk::ASSERT_EXIT_CODE),
                    "assert_fatal: ver: .* fatal report while music plays, run " + std::to_string(run) + "\n");
    }
    // The ended games left their scratch folders behind: nothing ran their destructors.
    const std::string prefix = std::string("scratch-FatalReport-") +
                               testing::UnitTest::GetInstance()->current_test_info()->name() + "-";
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            std::filesystem::remove_all(entry.path());
}
