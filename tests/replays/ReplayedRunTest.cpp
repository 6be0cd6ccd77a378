// Recorded runs of the program played back by the program itself with the option "replay": the
// recorded frames, their time steps and the player's input drive the real windows, timers and the
// generators seeded from the recorded master seed, with no person at the keys. Each run starts from
// an empty working folder (no profiles) as the recording did.
//
// new-game-to-globe.txt: the main menu, "New game", the profile name "Ann" typed over the offered one,
// "Play with the tutorial" unticked, OK; on the globe the clock at its fastest until the first "New
// research available" message, which Return answers.
//
// mission-lost.txt (recorded at 30 frames a second with the option enable_system_console): a new game
// (profile "Cyd", no tutorial), the research message's OK, the first mission's marker, "Launch" in
// its briefing, a landing point and "Land"; in the mission the clock at 3x while the enemies come
// and shoot two of the four soldiers dead; then the clock paused, the tactical console opened with
// the grave key, "kill_player_units" typed and entered and the console closed, and the clock run at
// 1x: the squad has fallen, the mission is lost ("OK"), the debriefing ("Mission failed", four
// casualties) and its "Done"; the lost war's message answered with OK, which leads back to the main
// menu (the recording's closing click on "Quit" is left out, so that the replay ends on the menu).
//
// mission-aborted.txt (recorded at 30 frames a second, which keeps its replay short): a new game as
// above (profile "Bob"); the clock at its fastest, the research message's OK, the clock at its
// fastest again until the first mission's marker shows by the flying base; the marker clicked,
// "Equip squad" in its briefing and "Start" in the team management; a landing point clicked in the
// deployment and "Land"; in the mission a soldier clicked and sent by a right click onto the grass,
// the time run at 1x while he walks; "Abort", "Yes"; the debriefing ("Mission failed") and its
// "Done"; the lost war's message answered with OK, which leads back to the main menu.
//
// tutorial-won.txt (recorded at 30 frames a second with the option enable_system_console): a new game
// (profile "Tia") with "Play with the tutorial" ticked; the landing's scene, its topic closed, the clock
// at 3x, Jonah Pell sent by right clicks to the marked exit, which leads to the hamlet; there, after
// its scene, the hamlet's raiders killed from the tactical console ("kill_nonplayer_units"), Jonah and
// Wren Adair, who joined there, sent to the exit, which leads to the last area with Anselm Roth; its
// raiders killed from the console as well, the mission accomplished: "No" to staying in the area, the
// debriefing ("Mission accomplished") and its "Done"; on the globe the tutorial's topic closed, the
// game menu's "Quit to menu" and its OK, which lead back to the main menu (the recording's closing
// click on "Quit" is left out, so that the replay ends on the menu).

#include "app/GameStart.h"

#include "game/shell/app/CGameApp.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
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
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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

// Ends the test process when a replayed run does not come back from the game in time: a frame that
// never returns (a loop or a modal dialog waiting for input the recording does not give) would
// otherwise hold the test, and CI, until the test's own time-out. The frame loop of PlayRecording
// stops at its time limit; the watchdog waits a grace time beyond it, then says which recording hung
// at which recorded tick and in which state of the game, and ends the process with a failure.
class ReplayWatchdog
{
public:
    static constexpr std::chrono::milliseconds GRACE{std::chrono::minutes(2)};

    ReplayWatchdog(const char* recording, std::chrono::steady_clock::time_point deadline,
                   std::chrono::milliseconds grace = GRACE)
        : m_recording(recording), m_thread([this, deadline, grace] { Watch(deadline + grace); })
    {
    }
    ~ReplayWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    ReplayWatchdog(const ReplayWatchdog&) = delete;
    ReplayWatchdog& operator=(const ReplayWatchdog&) = delete;

    // What the frame loop last saw: the recorded tick under way and the game's state.
    void Seen(int tick, int state)
    {
        m_tick = tick;
        m_state = state;
    }

private:
    void Watch(std::chrono::steady_clock::time_point end)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_until(lock, end, [this] { return m_done; }))
            return;
        std::fprintf(stderr,
                     "REPLAY HUNG: %s did not come back from the game within its time limit and the grace "
                     "after it (last seen at recorded tick %d, game state %d); the test process ends here\n",
                     m_recording, m_tick.load(), m_state.load());
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    const char* m_recording;
    std::atomic<int> m_tick{-1};
    std::atomic<int> m_state{-1};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;   // last: started once the members it reads are made
};

// What a replayed run left behind when its replay ended.
struct ReplayEnd
{
    bool finished = false;
    int tick = -1;    // the recorded tick the replay had reached when it ended or was cut
    int ticks = 0;    // the recording's ticks
    int state = -1;
    std::vector<int> states;   // the game's states in the order the run went through them
    std::string profileFolder;
    std::u16string debriefingTitle;   // the debriefing's title once it was shown a while
    std::u16string debriefingLosses;  // and its count of the squad's losses
    std::vector<std::string> squadNames;     // the troop names of the squad sent on the mission
    std::map<std::string, int> experienceBefore;   // their experience as they went in, by troop name
    std::map<std::string, int> experienceAfter;    // and in the barracks at the end
    int launchedMission = -1;           // the id of the mission played
    bool launchedMissionMarked = false;  // it is still listed at the end and shown or marked on the globe
    std::vector<std::string> soldierNames;   // the troop names of the barracks' soldiers at the end
    std::vector<std::string> usedNames;      // the troop names the barracks held as taken at the end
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

// Why a run did not finish: the frame loop's time limit cut it at a recorded tick.
std::string Unfinished(const ReplayEnd& end)
{
    return "the replay was cut at its time limit at recorded tick " + std::to_string(end.tick) + " of " +
           std::to_string(end.ticks) + " (game state " + std::to_string(end.state) + ")";
}

bool Visited(const ReplayEnd& end, int state)
{
    return std::find(end.states.begin(), end.states.end(), state) != end.states.end();
}

// The strategic game of a running game application; null while there is none.
CStratGame* StratGameOf(CGameApp& game)
{
    return dynamic_cast<CStratGame*>(game.GetStratGame());
}

std::string TroopName(const CStratUnit& soldier)
{
    return soldier.name.GetKey().c_str();
}

int ExperienceOf(const CStratUnit& soldier)
{
    const CCharacter* character = soldier.GetCharacter();
    return character ? character->experience : -1;
}

// Plays the recording in a fresh folder with the real program until the replay ends; the screen at
// the end goes to the pictures folder under the name given.
// A picture of the debriefing is taken a second after it opened when debriefingPicture is given.
// The options are those the recording was made with beyond the program's usual ones.
ReplayEnd PlayRecording(const char* recording, const char* picture, const char* debriefingPicture = nullptr,
                        std::chrono::minutes limitTime = std::chrono::minutes(3), const std::string& options = "")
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
    StartGame(("--option nointro=true --option fullscreen=false --option replay=run.txt " + options).c_str(), start);
    if (start.game) {
        GUIWndManager* manager = start.window->GetGUIWndManager();
        g_manager = manager;
        const auto limit = std::chrono::steady_clock::now() + limitTime;
        ReplayWatchdog watchdog(recording, limit);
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
            watchdog.Seen(manager->GetTickIndex(), state);
            if (end.states.empty() || end.states.back() != state)
                end.states.push_back(state);
            CStratGame* strat = StratGameOf(*start.game);
            // The squad as it went into the mission: read on its first frame in the tactical window.
            if (state == CGameApp::asTacticalGame && end.squadNames.empty() && strat) {
                CSquad& squad = strat->barracks.GetActiveSquad();
                for (int slot = 0; slot < squad.GetSlotCount(); ++slot)
                    if (const CStratUnit* soldier = squad.GetUnit(slot)) {
                        end.squadNames.push_back(TroopName(*soldier));
                        end.experienceBefore[TroopName(*soldier)] = ExperienceOf(*soldier);
                    }
                if (const CMission* mission = strat->GetCurrentMission())
                    end.launchedMission = mission->GetId();
            }
            if (strat) {
                end.soldierNames.clear();
                end.experienceAfter.clear();
                for (const std::unique_ptr<CStratUnit>& soldier : strat->barracks.unitList)
                    if (soldier) {
                        end.soldierNames.push_back(TroopName(*soldier));
                        end.experienceAfter[TroopName(*soldier)] = ExperienceOf(*soldier);
                    }
                const CMission* launched = strat->missionManager.FindMission(end.launchedMission);
                end.launchedMissionMarked = launched && (launched->shown || launched->marker);
                end.usedNames.clear();
                for (const olk::CAString& name : strat->barracks.usedTroopNames)
                    end.usedNames.push_back(name.c_str());
            }
            if (state == CGameApp::asDebriefing && debriefingFrom < 0)
                debriefingFrom = manager->GetGuiClock();
            if (state == CGameApp::asDebriefing && !debriefingRead && manager->GetGuiClock() >= debriefingFrom + 1000) {
                debriefingRead = true;
                if (debriefingPicture)
                    Screenshot(debriefingPicture);
                end.debriefingTitle = CaptionOf(start.game->GetDebriefingWnd(), "LabelCaption");
                end.debriefingLosses = CaptionOf(start.game->GetDebriefingWnd(), "LabelCasualtiesAmount");
            }
        }
        end.finished = !manager->IsReplaying();
        end.tick = manager->GetTickIndex();
        end.ticks = ticks;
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

// A run that never comes back from the game ends the test process with the recording's name and
// where it stood, instead of holding CI; a run that comes back in time is let go.
TEST(ReplayedRunDeathTest, AHungRunEndsTheProcessWithAMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ReplayWatchdog watchdog("stuck.txt", std::chrono::steady_clock::now(), std::chrono::milliseconds(50));
            watchdog.Seen(42, CGameApp::asTacticalGame);
            std::this_thread::sleep_for(std::chrono::seconds(20));
        },
        testing::ExitedWithCode(EXIT_FAILURE),
        "REPLAY HUNG: stuck.txt .*recorded tick 42, game state " + std::to_string(CGameApp::asTacticalGame));
    const auto started = std::chrono::steady_clock::now();
    {
        ReplayWatchdog watchdog("quick.txt", started + std::chrono::minutes(1), std::chrono::milliseconds(0));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// The run reaches the globe with the profile typed in the recording, the research message answered and
// the clock stopped where the recording stopped it; played twice, it ends the same.
TEST(ReplayedRun, ANewGameReachesTheGlobeTheSameWayTwice)
{
    const ReplayEnd first = PlayRecording("new-game-to-globe.txt", "replay-new-game-globe.png");
    ASSERT_TRUE(first.finished) << Unfinished(first);
    EXPECT_EQ(first.state, CGameApp::asGeosphere);
    EXPECT_EQ(first.profileFolder, "Ann");
    // The research message came after the first game hour and stopped the clock.
    EXPECT_GT(first.clock, 0);
    EXPECT_EQ(first.speedStep, 0);

    const ReplayEnd second = PlayRecording("new-game-to-globe.txt", "replay-new-game-globe-again.png");
    ASSERT_TRUE(second.finished) << Unfinished(second);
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
    ASSERT_TRUE(first.finished) << Unfinished(first);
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
    ASSERT_TRUE(second.finished) << Unfinished(second);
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

// The lost mission: the squad falls (two soldiers to the enemies' fire, the rest to the console), the
// debriefing tells the failure and the losses, and every fallen soldier has left the barracks and
// given his troop name back for the recruits to come. Played twice, it ends the same.
TEST(ReplayedRun, ALostFirstMissionGivesTheFallenSoldiersNamesBack)
{
    const ReplayEnd first = PlayRecording("mission-lost.txt", "replay-mission-lost-menu.png",
                                          "replay-mission-lost-debriefing.png", std::chrono::minutes(20),
                                          "--option enable_system_console=true");
    ASSERT_TRUE(first.finished) << Unfinished(first);
    for (int state : {CGameApp::asGeosphere, CGameApp::asBriefing, CGameApp::asDeployment, CGameApp::asTacticalGame,
                      CGameApp::asDebriefing})
        EXPECT_TRUE(Visited(first, state)) << "state " << state << " never reached";
    EXPECT_EQ(first.debriefingTitle, u"Mission failed");
    EXPECT_EQ(first.profileFolder, "Cyd");
    ASSERT_EQ(first.squadNames.size(), 4u);
    EXPECT_EQ(first.debriefingLosses, u"4");
    for (const std::string& name : first.squadNames) {
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(std::count(first.soldierNames.begin(), first.soldierNames.end(), name), 0)
            << name << " is still in the barracks";
        EXPECT_EQ(std::count(first.usedNames.begin(), first.usedNames.end(), name), 0)
            << name << " is still taken in the name table";
    }
    EXPECT_EQ(first.state, CGameApp::asMainMenu);

    const ReplayEnd second = PlayRecording("mission-lost.txt", "replay-mission-lost-menu-again.png", nullptr,
                                           std::chrono::minutes(20), "--option enable_system_console=true");
    ASSERT_TRUE(second.finished) << Unfinished(second);
    EXPECT_EQ(second.states, first.states);
    EXPECT_EQ(second.squadNames, first.squadNames);
    EXPECT_EQ(second.usedNames, first.usedNames);
    EXPECT_TRUE(second.autosaveGame == first.autosaveGame) << "the automatic saves differ";
    ExpectSameProfileFiles(first, second);
}

// The won mission: the squad shoots the first mission's enemies down, the debriefing tells the win, the
// soldiers come home with more experience than they went out with, the mission's marker has left the
// globe and the run ends on the globe. Played twice, it ends the same.
TEST(ReplayedRun, AWonFirstMissionBringsTheSquadHomeWithExperience)
{
    if (!std::filesystem::exists(std::filesystem::path(TESSARINE_REPLAY_DIR) / "mission-won.txt"))
        GTEST_SKIP() << "mission-won.txt has not been recorded yet";
    const ReplayEnd first = PlayRecording("mission-won.txt", "replay-mission-won-globe.png",
                                          "replay-mission-won-debriefing.png", std::chrono::minutes(20));
    ASSERT_TRUE(first.finished) << Unfinished(first);
    for (int state : {CGameApp::asGeosphere, CGameApp::asBriefing, CGameApp::asDeployment, CGameApp::asTacticalGame,
                      CGameApp::asDebriefing})
        EXPECT_TRUE(Visited(first, state)) << "state " << state << " never reached";
    EXPECT_EQ(first.debriefingTitle, u"Mission accomplished");
    EXPECT_EQ(first.state, CGameApp::asGeosphere);
    EXPECT_GE(first.launchedMission, 0);
    EXPECT_FALSE(first.launchedMissionMarked) << "the won mission still has its marker";
    ASSERT_FALSE(first.squadNames.empty());
    for (const std::string& name : first.squadNames) {
        const auto before = first.experienceBefore.find(name);
        const auto after = first.experienceAfter.find(name);
        ASSERT_NE(before, first.experienceBefore.end()) << name;
        ASSERT_NE(after, first.experienceAfter.end()) << name << " did not come home";
        EXPECT_GT(after->second, before->second) << name << " gained no experience";
    }

    const ReplayEnd second = PlayRecording("mission-won.txt", "replay-mission-won-globe-again.png", nullptr,
                                           std::chrono::minutes(20));
    ASSERT_TRUE(second.finished) << Unfinished(second);
    EXPECT_EQ(second.states, first.states);
    EXPECT_EQ(second.squadNames, first.squadNames);
    EXPECT_EQ(second.experienceAfter, first.experienceAfter);
    EXPECT_TRUE(second.autosaveGame == first.autosaveGame) << "the automatic saves differ";
    ExpectSameProfileFiles(first, second);
}

// The tutorial won: the mission's three areas crossed as its scenes and topics lead, its raiders down,
// the debriefing tells the win and the run goes on to the globe; the tutorial mission, won, is no
// longer marked there.
TEST(ReplayedRun, TheTutorialWonEndsInTheDebriefingAndTheGlobe)
{
    const ReplayEnd end = PlayRecording("tutorial-won.txt", "replay-tutorial-won-globe.png",
                                        "replay-tutorial-won-debriefing.png", std::chrono::minutes(20),
                                        "--option enable_system_console=true");
    ASSERT_TRUE(end.finished) << Unfinished(end);
    for (int state : {CGameApp::asTacticalGame, CGameApp::asDebriefing, CGameApp::asGeosphere})
        EXPECT_TRUE(Visited(end, state)) << "state " << state << " never reached";
    // The tutorial starts in its mission, before the globe is ever shown.
    const auto firstPlayed = std::find_if(end.states.begin(), end.states.end(), [](int state) {
        return state == CGameApp::asTacticalGame || state == CGameApp::asGeosphere;
    });
    ASSERT_NE(firstPlayed, end.states.end());
    EXPECT_EQ(*firstPlayed, CGameApp::asTacticalGame) << "the tutorial did not start in its mission";
    EXPECT_EQ(end.debriefingTitle, u"Mission accomplished");
    EXPECT_EQ(end.profileFolder, "Tia");
    EXPECT_EQ(end.state, CGameApp::asMainMenu);
    EXPECT_GE(end.launchedMission, 0);
    EXPECT_FALSE(end.launchedMissionMarked) << "the won tutorial mission is still marked";
}

} // namespace
