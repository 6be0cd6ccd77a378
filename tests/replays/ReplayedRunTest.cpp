// Recorded runs of the program played back by the program itself with the option "replay": the
// recorded frames, their time steps and the player's input drive the real windows, timers and the
// generators seeded from the recorded master seed, with no person at the keys. Each run starts from
// an empty working folder (no profiles) as the recording did.
//
// new-game-to-globe.txt: the main menu, "New game", the profile name "Ann" typed over the offered one,
// "Play with the tutorial" unticked, OK; on the globe the clock at its fastest until the first "New
// research available" message, which Return answers.
//
// mission-aborted.txt (recorded at 30 frames a second, which keeps its replay short): a new game as
// above (profile "Bob"); the clock at its fastest, the research message's OK, the clock at its
// fastest again until the first mission's marker shows by the flying base; the marker clicked,
// "Equip squad" in its briefing and "Start" in the team management; a landing point clicked in the
// deployment and "Land"; in the mission a soldier clicked and sent by a right click onto the grass,
// the time run at 1x while he walks; "Abort", "Yes"; the debriefing ("Mission failed") and its
// "Done"; the lost war's message answered with OK, which leads back to the main menu.

#include "app/GameStart.h"

#include "game/shell/app/CGameApp.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "libvorrel/gui/cursors/GUIReplay.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatWindow.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

GUIWndManager* g_manager = nullptr;

// The player's OK on the message that ends a replay: its dialog runs a loop of its own, whose frames
// still advance the GUI timers.
void AnswerReplayFinished(CGUICmdTarget*, uint32_t)
{
    if (g_manager && !g_manager->IsReplaying())
        if (auto* dialog = dynamic_cast<CGUIDialogWnd*>(g_manager->GetModalWindow()))
            dialog->EndModal();
}

void CopyRunFile(const char* name)
{
    const std::filesystem::path target(name);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(std::filesystem::path(TESSARINE_RUN_DIR) / name, target,
                               std::filesystem::copy_options::overwrite_existing);
}

// The whole screen as a picture in the pictures folder, for a person to look at.
void Screenshot(const char* name)
{
    std::error_code ignored;
    std::filesystem::create_directories(TESSARINE_PICTURE_DIR, ignored);
    const std::string line = std::string("command -v import >/dev/null 2>&1 && import -window root '") +
                             TESSARINE_PICTURE_DIR + "/" + name + "' >/dev/null 2>&1";
    (void)std::system(line.c_str());
}

// The caption of a window's named child; empty without one.
std::u16string CaptionOf(CGUIWnd* window, const char* name)
{
    CGUIWnd* control = window ? CGUIWnd::AsWnd(window->FindChild(name)) : nullptr;
    return control ? std::u16string(control->GetCaption().GetText().c_str()) : std::u16string();
}

// A file's bytes; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of one part of a save archive; empty when the archive or the part is missing.
std::string SavePart(const std::filesystem::path& archivePath, const char* part)
{
    if (!std::filesystem::exists(archivePath))
        return {};
    olk::CFatVirtualFileSystem archive(archivePath.string().c_str(), olk::VFS_READ);
    if (!archive.IsValid())
        return {};
    const int handle = archive.Open(part, olk::VFS_READ);
    if (handle < 0)
        return {};
    std::string bytes;
    char buffer[4096];
    for (int count; (count = archive.Read(handle, buffer, int(sizeof(buffer)))) > 0;)
        bytes.append(buffer, size_t(count));
    archive.Close(handle);
    return bytes;
}

// What a replayed run left behind when its replay ended.
struct ReplayEnd
{
    bool finished = false;
    int state = -1;
    std::vector<int> states;   // the game's states in the order the run went through them
    std::string profileFolder;
    std::u16string debriefingTitle;   // the debriefing's title once it was shown a while
    int clock = -1;
    int speedStep = -1;
    std::string profileInfo;   // the profile's record file
    std::string autosaveGame;  // the strategic and game-root parts of the profile's automatic save
    std::map<std::string, std::string> profileFiles;   // every file of the profiles folder by its path
};

// Every file two runs left in the profiles folder (the profile's record, the saves whole with their
// real times) is the same byte for byte.
void ExpectSameProfileFiles(const ReplayEnd& first, const ReplayEnd& second)
{
    EXPECT_FALSE(first.profileFiles.empty());
    EXPECT_EQ(second.profileFiles.size(), first.profileFiles.size());
    for (const auto& [path, bytes] : first.profileFiles) {
        const auto other = second.profileFiles.find(path);
        if (other == second.profileFiles.end())
            ADD_FAILURE() << path << " is missing from the second run";
        else
            EXPECT_TRUE(other->second == bytes) << path << " differs";
    }
}

bool Visited(const ReplayEnd& end, int state)
{
    return std::find(end.states.begin(), end.states.end(), state) != end.states.end();
}

// Plays the recording in a fresh folder with the real program until the replay ends; the screen at
// the end goes to the pictures folder under the name given.
// A picture of the debriefing is taken a second after it opened when debriefingPicture is given.
ReplayEnd PlayRecording(const char* recording, const char* picture, const char* debriefingPicture = nullptr,
                        std::chrono::minutes limitTime = std::chrono::minutes(3))
{
    ReplayEnd end;
    std::string why;
    if (!privatedisplay::Use(&why)) {
        ADD_FAILURE() << "no X display: " << why;
        return end;
    }
    ScratchFolder folder;
    CopyRunFile("GameData.vfs");
    CopyRunFile("Localization/LocalizationPack.vfs");
    WriteHostFile("config.cfg", "STRUCT \"root\"\r\n"
                                "    KEY \"nosound\" BOOL TRUE\r\n"
                                "END_OF_STRUCT \"root\"\r\n");
    std::filesystem::copy_file(std::filesystem::path(TESSARINE_REPLAY_DIR) / recording, "run.txt");
    EXPECT_TRUE(InitVFS());
    if (!plat::Startup(plat::Backend::Sdl)) {
        ADD_FAILURE() << plat::GetLastErrorText();
        CloseVFS();
        return end;
    }
    GameStart start;
    StartGame("--option nointro=true --option fullscreen=false --option replay=run.txt", start);
    if (start.game) {
        GUIWndManager* manager = start.window->GetGUIWndManager();
        g_manager = manager;
        const auto limit = std::chrono::steady_clock::now() + limitTime;
        // The debriefing is read (and its picture taken) once it has been shown for a second of the
        // replayed clock, when its texts and pictures are in place.
        int64_t debriefingFrom = -1;
        bool debriefingRead = false;
        const int ticks = static_cast<int>(manager->GetRecord().ticks.size());
        int answer = -1;
        while (manager->IsReplaying() && std::chrono::steady_clock::now() < limit) {
            // Once the last recorded tick is under way, the frame after it ends the replay with its
            // message (in the same pass of the loop that moves past the last tick).
            if (answer < 0 && manager->GetTickIndex() >= ticks - 1)
                answer = manager->GetTimers().StartTimer(100, nullptr, &AnswerReplayFinished, "replay test", true);
            start.app->PumpMessage();
            const int state = start.game->GetState();
            if (end.states.empty() || end.states.back() != state)
                end.states.push_back(state);
            if (state == CGameApp::asDebriefing && debriefingFrom < 0)
                debriefingFrom = manager->GetGuiClock();
            if (state == CGameApp::asDebriefing && !debriefingRead && manager->GetGuiClock() >= debriefingFrom + 1000) {
                debriefingRead = true;
                if (debriefingPicture)
                    Screenshot(debriefingPicture);
                end.debriefingTitle = CaptionOf(start.game->GetDebriefingWnd(), "LabelCaption");
            }
        }
        end.finished = !manager->IsReplaying();
        manager->GetTimers().DeleteTimer(answer);
        g_manager = nullptr;
        end.state = start.game->GetState();
        if (SProfileInfo* profile = start.game->GetProfileManager()->GetCurrentProfile()) {
            end.profileFolder = profile->folderName.c_str();
            const std::filesystem::path folder = std::filesystem::path("Profiles") / end.profileFolder;
            end.profileInfo = FileBytes(folder / "profilenfo.txt");
            const std::filesystem::path autosave = folder / "Saves" / "autosave.vfs";
            end.autosaveGame = SavePart(autosave, "strat_game") + SavePart(autosave, "zun_game");
            std::error_code ignored;
            for (const auto& entry : std::filesystem::recursive_directory_iterator("Profiles", ignored))
                if (entry.is_regular_file())
                    end.profileFiles[entry.path().generic_string()] = FileBytes(entry.path());
        }
        if (auto* globe = dynamic_cast<CGeosphereWnd*>(start.game->GetGeosphereWnd()))
            if (CStratGame* strat = globe->GetStratGame()) {
                end.clock = strat->time.time;
                end.speedStep = strat->gameSpeedStep;
            }
        Screenshot(picture);
        StopGame(start);
    } else {
        ADD_FAILURE() << "the game did not start";
    }
    CloseVFS();
    plat::Shutdown();
    return end;
}

// The run reaches the globe with the profile typed in the recording, the research message answered and
// the clock stopped where the recording stopped it; played twice, it ends the same.
TEST(ReplayedRun, ANewGameReachesTheGlobeTheSameWayTwice)
{
    const ReplayEnd first = PlayRecording("new-game-to-globe.txt", "replay-new-game-globe.png");
    ASSERT_TRUE(first.finished) << "the replay did not end";
    EXPECT_EQ(first.state, CGameApp::asGeosphere);
    EXPECT_EQ(first.profileFolder, "Ann");
    // The research message came after the first game hour and stopped the clock.
    EXPECT_GT(first.clock, 0);
    EXPECT_EQ(first.speedStep, 0);

    const ReplayEnd second = PlayRecording("new-game-to-globe.txt", "replay-new-game-globe-again.png");
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.state, first.state);
    EXPECT_EQ(second.profileFolder, first.profileFolder);
    EXPECT_EQ(second.clock, first.clock);
    EXPECT_EQ(second.speedStep, first.speedStep);
    ExpectSameProfileFiles(first, second);
}

// The mission road: a new game's first mission launched from its team management, landed, a soldier
// sent across the grass, the mission aborted; the debriefing tells the failure, the lost war's message
// and the main menu. Played twice, the run leaves the same automatic save and profile, byte for byte.
TEST(ReplayedRun, AnAbortedFirstMissionEndsTheWarTheSameWayTwice)
{
    const ReplayEnd first = PlayRecording("mission-aborted.txt", "replay-mission-aborted-menu.png",
                                          "replay-mission-aborted-debriefing.png", std::chrono::minutes(15));
    ASSERT_TRUE(first.finished) << "the replay did not end";
    for (int state : {CGameApp::asGeosphere, CGameApp::asBriefing, CGameApp::asPreMissionEquip,
                      CGameApp::asDeployment, CGameApp::asTacticalGame, CGameApp::asDebriefing})
        EXPECT_TRUE(Visited(first, state)) << "state " << state << " never reached";
    EXPECT_EQ(first.debriefingTitle, u"Mission failed");
    EXPECT_EQ(first.state, CGameApp::asMainMenu);
    EXPECT_EQ(first.profileFolder, "Bob");
    // The launch saved the game automatically.
    EXPECT_FALSE(first.autosaveGame.empty());
    EXPECT_NE(first.profileInfo.find("SYSTEM_TIME"), std::string::npos);

    const ReplayEnd second = PlayRecording("mission-aborted.txt", "replay-mission-aborted-menu-again.png", nullptr,
                                           std::chrono::minutes(15));
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.states, first.states);
    EXPECT_EQ(second.debriefingTitle, first.debriefingTitle);
    EXPECT_EQ(second.state, first.state);
    EXPECT_TRUE(second.autosaveGame == first.autosaveGame) << "the automatic saves differ";
    ExpectSameProfileFiles(first, second);
    // The profile's creation time comes from the replayed calendar.
    const auto created = [](const std::string& info) {
        const size_t at = info.find("SYSTEM_TIME");
        return at == std::string::npos ? std::string() : info.substr(at, info.find('\n', at) - at);
    };
    EXPECT_EQ(created(second.profileInfo), created(first.profileInfo));
}

} // namespace
