/*
 * Runs the event script manager inside a real CStratGame built over a configuration pack of
 * generated record files, with a fake stage supplying time, events and spoken lines and recording
 * what the scripts cause. The fixture loads the configuration first, then creates the game and
 * attaches the stage to its event and ambient managers. Tests queue scripts with StartScript, then
 * drive them with Step, which runs every globe frame, and Update, which runs when a game minute
 * passes. Helper functions build the script files and turn the manager's state into text and back,
 * so the saved queue can be compared, edited or cut short.
 */
#include "game/strat/scripts/CEventScriptManager.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/scripts/CAmbientScriptManager.h"
#include "game/strat/core/CStratGame.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/ScriptTestSupport.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using scripttest::FakeStage;

namespace {

// The services of the tests with a modal window the test opens and closes.
class ModalServices : public strattest::TestServices
{
public:
    bool IsModalDialogOpen() const override { return modal; }
    // Tests flip this between frames. It starts false, so a script queued into an empty queue
    // starts at once unless the test opens the window first.
    bool modal = false;
};

// Holds plain pointers, which suits the string literals the tests pass; ScriptFile copies their
// characters into its text.
struct ScriptAction
{
    const char* keyword;
    std::vector<const char*> params;
};

// Writes one Script record: the outer vector holds threads, the inner ones the actions of a thread
// in playing order. Each ARRAY count is taken from the vector it describes, so count and elements
// can't disagree.
std::string ScriptFile(const char* name, const std::vector<std::vector<ScriptAction>>& threads)
{
    std::string text = std::string("Script RECORD\n  Name STR \"") + name + "\"\n  ListOfThreads ARRAY " +
                       std::to_string(threads.size()) + "\n";
    for (const auto& actions : threads) {
        text += "    Thread RECORD\n      ListOfAction ARRAY " + std::to_string(actions.size()) + "\n";
        for (const ScriptAction& action : actions) {
            text += std::string("        Action RECORD\n          Keyword STR \"") + action.keyword +
                    "\"\n          Params ARRAY " + std::to_string(action.params.size()) + "\n";
            for (const char* param : action.params)
                text += std::string("            STR \"") + param + "\"\n";
            text += "          END_OF_Params\n        END_OF_Action\n";
        }
        text += "      END_OF_ListOfAction\n    END_OF_Thread\n";
    }
    return strattest::CrLf(text + "  END_OF_ListOfThreads\nEND_OF_Script\n");
}

// Writes a list configuration that points at script files. It serves both list kinds, since only
// the record, list and element names differ. Ids count up from 1, while the tests address entries
// from 0, so the entry with id 1 is entry 0.
std::string ListFile(const char* record, const char* list, const char* element,
                     const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text = std::string(record) + " RECORD\n  " + list + " ARRAY " + std::to_string(entries.size()) + "\n";
    int id = 1;
    for (const auto& [eventName, path] : entries) {
        text += std::string("    ") + element + " RECORD\n      id INT " + std::to_string(id++) + "\n";
        // Ambient entries pass an empty event name and get no _event_name field at all, rather
        // than an empty one.
        if (!eventName.empty())
            text += "      _event_name STR \"" + eventName + "\"\n";
        text += "      script STR \"" + path + "\"\n    END_OF_" + element + "\n";
    }
    return strattest::CrLf(text + "  END_OF_" + list + "\nEND_OF_" + record + "\n");
}

// Saves in lsmState mode, which writes the run queue but not the configured scripts. A failed save
// is reported without ending the test, and whatever text was written is still returned.
std::string SaveState(CEventScriptManager& manager)
{
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    EXPECT_EQ(manager.LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmState), 0);
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

// Hands the load result back instead of checking it, because some tests expect 0 and the
// truncation test expects a failure. Strict reading is switched on before the load begins.
int LoadState(CEventScriptManager& manager, const std::string& text)
{
    TextLoader reader(text.data(), text.size());
    CMDSStream stream(&reader);
    stream.SetStrictReading(true);
    return manager.LoadSave(lsLoad | lsOpen | lsClose, &stream, "", lsmState);
}

// A strategic game over a configuration pack with three event scripts (the third one's file is
// missing) and two ambient scripts.
class ScriptGame : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pack.files["Tactical/Configs/Log/LogEventTypes.txt"] = strattest::LogEventTypesFile();
        m_pack.files["Strategic/Configs/StratGame/Event/EventScript.txt"] =
            ListFile("EventScript", "ListOfEventScript", "SubEventScript",
                     {{"Opening", "Scripts\\Opening.txt"}, {"Lower", "Scripts/Lower.txt"},
                      {"Discovery", "Scripts/Missing.txt"}});
        m_pack.files["Scripts/Opening.txt"] =
            ScriptFile("Opening scene", {{{"RAISE", {"begun"}}, {"SLEEP", {"1"}}, {"SLEEP", {"60"}}}});
        m_pack.files["Scripts/Lower.txt"] = ScriptFile("Lower scene", {{{"SLEEP", {"1"}}}});
        m_pack.files["Strategic/Configs/StratGame/Event/AmbientScript.txt"] =
            ListFile("AmbientScript", "ListOfAmbientScript", "SubAmbientScript",
                     {{"", "Scripts/Gulls.txt"}, {"", "Scripts/Seer.txt"}});
        m_pack.files["Scripts/Gulls.txt"] = ScriptFile("Gulls", {{{"RAISE", {"gulls"}}}});
        m_pack.files["Scripts/Seer.txt"] = ScriptFile("Seer", {{{"RAISE", {"seer"}}}});
        // Comes after the defaults so that an extra file with the same path replaces the default
        // one, and before the pack is opened and loaded.
        for (auto& [path, text] : extraFiles)
            m_pack.files[path] = text;
        m_pack.Open();
        CGameConfigDB::Create();
        // The database has to be loaded before the game is constructed, since the game's script
        // entries take their event indices from its event table.
        g_GameConfigDB->LoadAll();
        m_services.config = &m_config;
        game = std::make_unique<CStratGame>(nullptr);
        // The order matters: a position in this list is the event index the stage knows. It
        // matches the entry order in EventScript.txt, which is why tests can pass 0 or 1 to
        // StartScript and then look at ScriptOf(0) or ScriptOf(1).
        stage.events = {"Opening", "Lower", "Discovery"};
        game->eventScriptManager->SetStage(&stage);
        game->ambientScriptManager->SetStage(&stage);
    }
    void TearDown() override
    {
        // The game goes before the configuration database it was built over. Several tests also
        // call TearDown and SetUp themselves, so this pair has to be repeatable.
        game.reset();
        CGameConfigDB::Destroy();
    }

    // Looks the manager up on each call, because some tests replace the whole game halfway; a
    // reference kept across that would dangle.
    CEventScriptManager& Scripts() { return *game->eventScriptManager; }
    // Takes the position in the configured list, not an event index, and the run queue holds the
    // same kind of number.
    CEventScript& ScriptOf(int entry) { return Scripts().GetEntries()[size_t(entry)].eventScript; }
    // Steps the scripts frame by frame, 100 ms apart, and runs the minute update every frame.
    void RunFrames(int frames)
    {
        for (int k = 0; k < frames; ++k) {
            Scripts().Step();
            Scripts().Update();
            stage.now += 100;
        }
    }

    // Frames of the globe window while the clock stands still: no game minute passes, so only the
    // per-frame step runs.
    void RunFramesWithoutClock(int frames)
    {
        for (int k = 0; k < frames; ++k) {
            Scripts().Step();
            stage.now += 100;
        }
    }

    // Path and text of files that override or extend the pack. They take effect only at the next
    // SetUp, so a test fills this map and then rebuilds the fixture.
    std::map<std::string, std::string> extraFiles;
    configtest::ConfigPack m_pack;
    ModalServices m_services;
    ConfigFile m_config;
    // The managers keep a pointer to this stage. It is declared before the game, so it is
    // destroyed after it, and its recorded calls and lines survive a rebuild within a test.
    FakeStage stage;
    std::unique_ptr<CStratGame> game;
};

}   // namespace

TEST_F(ScriptGame, ConfigurationReadsEveryScriptWithItsEvent)
{
    std::vector<SubEventScript>& entries = Scripts().GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(std::string(entries[0].eventScript.Name.c_str()), "Opening scene");   // a '\' path
    EXPECT_EQ(entries[0].eventScript.ListOfThreads.size(), 1u);
    EXPECT_EQ(std::string(entries[1].eventScript.Name.c_str()), "Lower scene");
    // The missing file leaves an empty script, which stops at its first step.
    EXPECT_TRUE(entries[2].eventScript.ListOfThreads.empty());
    for (int k = 0; k < 3; ++k) {
        // Compares with a lookup in the configuration's own event table, so the check doesn't
        // depend on fixed index numbers.
        EXPECT_EQ(entries[size_t(k)].eventIndex, g_GameConfigDB->eventTable.FindByName(entries[size_t(k)]._event_name.c_str()));
        EXPECT_EQ(entries[size_t(k)].eventScript.game, game.get());
    }
    EXPECT_EQ(Scripts().FindByEventName("Lower"), 1);
    // Event names are matched with exact case, unlike the script names that StartScriptByName
    // accepts.
    EXPECT_EQ(Scripts().FindByEventName("lower"), -1);
    EXPECT_EQ(Scripts().FindByEventIndex(entries[2].eventIndex), 2);
    EXPECT_EQ(game->ambientScriptManager->GetEntries().size(), 2u);
    EXPECT_TRUE(game->ambientScriptManager->GetEntries()[0].ambientScript.ambient);
}

// A script without threads is still started and makes the manager busy. It ends by itself within
// two frames and passes its event exactly once, so a missing script file can't block the queue.
TEST_F(ScriptGame, EmptyScriptStopsAtOnceAndPassesItsEvent)
{
    const int event = Scripts().GetEntries()[2].eventIndex;
    Scripts().StartScript(event, -1);
    EXPECT_TRUE(Scripts().IsBusy());
    RunFrames(2);
    EXPECT_FALSE(Scripts().IsBusy());
    EXPECT_TRUE(Scripts().GetRunQueue().empty());
    EXPECT_EQ(stage.passOrder, std::vector<int>{event});
}

TEST_F(ScriptGame, RestartingARunningScriptChangesNothing)
{
    Scripts().StartScript(0, 5);
    RunFrames(4);
    ASSERT_TRUE(ScriptOf(0).running);
    const int32_t at = ScriptOf(0).ListOfThreads[0].currentAction;
    // The script must have moved past action 0, otherwise a wrongly restarted script would look
    // the same as an untouched one.
    ASSERT_GT(at, 0);
    // Asks for the running script again with another parameter. The request is dropped whole: no
    // second queue entry, no rewind, and the parameter stays 5 instead of becoming 9.
    Scripts().StartScript(0, 9);
    EXPECT_EQ(Scripts().GetRunQueue().size(), 1u);
    EXPECT_EQ(ScriptOf(0).ListOfThreads[0].currentAction, at);
    EXPECT_EQ(ScriptOf(0).parameter, 5);
}

// Pins down when the manager counts as busy with nothing running: a single waiting entry isn't
// enough, two waiting entries are. The open modal window is what keeps both from starting.
TEST_F(ScriptGame, TwoQueuedScriptsAreBusyBeforeTheFirstStarts)
{
    m_services.modal = true;
    Scripts().StartScript(0, -1);
    EXPECT_FALSE(ScriptOf(0).running);
    EXPECT_FALSE(Scripts().IsBusy());   // one entry, not running
    Scripts().StartScript(1, -1);
    EXPECT_TRUE(Scripts().IsBusy());
    EXPECT_FALSE(ScriptOf(0).running);
    EXPECT_FALSE(ScriptOf(1).running);
}

TEST_F(ScriptGame, ModalWindowHoldsQueuedScriptsUntilItCloses)
{
    m_services.modal = true;
    Scripts().StartScript(1, -1);
    // These frames include Update as well as Step, so neither of them may start the script behind
    // the window.
    RunFrames(5);
    EXPECT_FALSE(ScriptOf(1).running);
    EXPECT_EQ(Scripts().GetRunQueue().size(), 1u);
    m_services.modal = false;
    Scripts().Update();
    EXPECT_TRUE(ScriptOf(1).running);   // started, not dropped unplayed
}

// The clock stands still while a dialog is open and after every scene: a script queued behind a
// dialog starts in the first frame after it closes, and the next queued script follows a scene that
// ended, without a game minute passing.
TEST_F(ScriptGame, QueuedScriptsStartWhileTheClockStandsStill)
{
    game->gameSpeedStep = 0;
    m_services.modal = true;
    Scripts().StartScript(1, -1);
    RunFramesWithoutClock(5);
    EXPECT_FALSE(ScriptOf(1).running);
    m_services.modal = false;
    RunFramesWithoutClock(1);
    EXPECT_TRUE(ScriptOf(1).running);
    EXPECT_EQ(stage.scriptModeEntries, 1);

    Scripts().StartScript(0, -1);
    // Fifteen frames cover 1500 ms, enough for the 1000 ms sleep and the change of script. The
    // opening scene then sleeps for 61 seconds in total, so it is certain to be still running when
    // checked.
    RunFramesWithoutClock(15);   // the first one's one-second sleep is over
    EXPECT_FALSE(ScriptOf(1).running);
    EXPECT_TRUE(ScriptOf(0).running);
    EXPECT_EQ(Scripts().GetRunQueue(), std::vector<int32_t>{0});
    EXPECT_EQ(stage.passOrder, std::vector<int>{1});
}

// A scene ends by itself, gives the window back, lets the ambient scenes run again and leaves the
// queue in the next frame; the clock stays stopped until the player starts it.
TEST_F(ScriptGame, AnEndedSceneLeavesTheQueueAndGivesTheWindowBack)
{
    game->gameSpeedStep = 3;
    Scripts().StartScript(1, -1);
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_TRUE(game->ambientScriptManager->IsStopped());
    RunFramesWithoutClock(15);
    EXPECT_FALSE(ScriptOf(1).running);
    EXPECT_EQ(stage.scriptModeExits, 1);
    EXPECT_FALSE(game->ambientScriptManager->IsStopped());
    EXPECT_TRUE(Scripts().GetRunQueue().empty());
    EXPECT_FALSE(Scripts().IsBusy());
    EXPECT_EQ(game->gameSpeedStep, 0);
    // The speed from before the scene is remembered while the clock is stopped: 3 became 0 when
    // the script started, and resuming returns 3.
    EXPECT_EQ(game->ResumeGame(), 3);
}

// Scripts play in the order they were queued, not in list order: entry 1 was queued first, so
// entry 0 waits until it ends. Only the finished script has passed its event by then.
TEST_F(ScriptGame, QueuedScriptsRunOneAfterAnother)
{
    Scripts().StartScript(1, -1);
    Scripts().StartScript(0, -1);
    EXPECT_TRUE(ScriptOf(1).running);
    EXPECT_FALSE(ScriptOf(0).running);
    RunFrames(15);   // the second's one-second sleep is over
    EXPECT_FALSE(ScriptOf(1).running);
    EXPECT_TRUE(ScriptOf(0).running);
    EXPECT_EQ(Scripts().GetRunQueue(), std::vector<int32_t>{0});
    EXPECT_EQ(stage.passOrder, std::vector<int>{1});
}

// The name searched for is the Name inside the script file, not the event name of its list entry.
// A script started this way carries event index -1, so its end passes no event even though its
// entry has one.
TEST_F(ScriptGame, StartByNameIgnoresCaseAndHasNoEvent)
{
    Scripts().StartScriptByName("LOWER scene");
    EXPECT_TRUE(ScriptOf(1).running);
    EXPECT_EQ(ScriptOf(1).eventIndex, -1);
    RunFrames(15);
    EXPECT_TRUE(stage.passOrder.empty());
    // An unknown name leaves the queue as it was, which is empty here because the first scene has
    // already ended.
    Scripts().StartScriptByName("No such scene");
    EXPECT_TRUE(Scripts().GetRunQueue().empty());
}

TEST_F(ScriptGame, SkipReachesEveryRunningScript)
{
    Scripts().StartScript(0, -1);
    // Started directly, past the queue, which normally runs one script at a time. This gives two
    // running scripts, so the test can show that skips and notices go to both and leave the idle
    // third one alone.
    ScriptOf(1).Start();
    Scripts().SkipRunningScripts();
    EXPECT_TRUE(ScriptOf(0).skip);
    EXPECT_TRUE(ScriptOf(1).skip);
    EXPECT_FALSE(ScriptOf(2).skip);
    Scripts().NotifyFadeDone();
    Scripts().NotifyCameraArrived();
    EXPECT_TRUE(ScriptOf(1).fadeDone);
    EXPECT_TRUE(ScriptOf(0).cameraArrived);
    EXPECT_FALSE(ScriptOf(2).fadeDone);
}

// Stopping this way ends the running script without passing its event, and it leaves both queue
// entries in place. The next Update removes the stopped front entry and starts the one behind it.
TEST_F(ScriptGame, StopAllIsQuietAndTheQueueMovesOnAtTheNextUpdate)
{
    Scripts().StartScript(0, 3);
    Scripts().StartScript(1, -1);
    Scripts().StopAll();
    EXPECT_FALSE(ScriptOf(0).running);
    EXPECT_TRUE(stage.passOrder.empty());
    // Accepts either outcome for the mission message: none at all, or a single one carrying the
    // script's parameter 3.
    EXPECT_TRUE(stage.missionMessages.empty() || stage.missionMessages == std::vector<int>{3});
    EXPECT_EQ(Scripts().GetRunQueue().size(), 2u);
    Scripts().Update();
    EXPECT_TRUE(ScriptOf(1).running);
}

TEST_F(ScriptGame, ScriptsPauseTheClockAndHoldTheAmbientScenes)
{
    game->gameSpeedStep = 2;
    Scripts().StartScript(1, -1);
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_TRUE(game->ambientScriptManager->IsStopped());
    EXPECT_EQ(stage.scriptModeEntries, 1);
    game->gameSpeedStep = 3;   // the player resumes during the scene
    RunFrames(15);
    EXPECT_FALSE(game->ambientScriptManager->IsStopped());
    // The end of a scene stops the clock even if the player restarted it meanwhile, so the 3 set
    // above doesn't survive.
    EXPECT_EQ(game->gameSpeedStep, 0);   // paused again after the scene
    EXPECT_EQ(stage.scriptModeExits, 1);
}

TEST_F(ScriptGame, FadeInRequestIsTakenOnce)
{
    extraFiles["Scripts/Lower.txt"] = ScriptFile("Lower scene", {{{"IN_FADE", {}}}});
    // The fixture's SetUp ran before this body with the default file, so the configuration and the
    // game have to be rebuilt for the replacement to be read.
    TearDown();
    SetUp();
    Scripts().StartScript(1, -1);
    // Starting the script runs none of its actions yet; the request appears only after a Step.
    EXPECT_FALSE(Scripts().TakeFadeInRequest());
    Scripts().Step();
    EXPECT_FALSE(ScriptOf(1).fadeInRequest);   // taken over by the manager
    // Taking the request also clears it, so a second call in the same frame gets false and the
    // fade can't be played twice.
    EXPECT_TRUE(Scripts().TakeFadeInRequest());
    EXPECT_FALSE(Scripts().TakeFadeInRequest());
}

// Walks a scene through actions that wait for the game's answer. Each wait gets a notice followed
// by two steps: the first lets the waiting action finish, the second runs the next one. The
// direction parameter ignores case; forward gives code 1 and back gives code 0.
TEST_F(ScriptGame, CameraAndFadeRequestsReachTheGame)
{
    extraFiles["Scripts/Lower.txt"] =
        ScriptFile("Lower scene", {{{"OUT_FADE", {}}, {"CAMERA", {"Harbour", "FORWARD"}}, {"CAMERA", {"Hall", "back"}}}});
    TearDown();
    SetUp();
    Scripts().StartScript(1, -1);
    Scripts().Step();
    EXPECT_EQ(game->requestedScreen, 8);
    Scripts().NotifyFadeDone();
    Scripts().Step();
    Scripts().Step();
    EXPECT_TRUE(game->scriptScreenRequest);
    EXPECT_EQ(std::string(game->scriptScreenName.c_str()), "Harbour");
    EXPECT_EQ(game->scriptScreenCode, 1);
    Scripts().NotifyCameraArrived();
    Scripts().Step();
    Scripts().Step();
    EXPECT_EQ(std::string(game->scriptScreenName.c_str()), "Hall");
    EXPECT_EQ(game->scriptScreenCode, 0);
    Scripts().NotifyCameraArrived();
    Scripts().Step();
    Scripts().Step();   // no thread runs: the scene left the screen faded out
    EXPECT_FALSE(ScriptOf(1).running);
    EXPECT_TRUE(game->scriptReturnRequest);
}

// The view a scene's CAMERA chose is the scene's until its next fade-out: its fade-ins show it, the
// fade-in after that fade-out brings the globe's default view back, and so does the scene's end.
TEST_F(ScriptGame, ASceneCameraHoldsUntilTheNextFadeOut)
{
    extraFiles["Scripts/Lower.txt"] = ScriptFile(
        "Lower scene", {{{"OUT_FADE", {}}, {"CAMERA", {"Harbour", "forward"}}, {"IN_FADE", {}}, {"OUT_FADE", {}},
                         {"IN_FADE", {}}, {"CAMERA", {"Hall", "forward"}}, {"SLEEP", {"9"}}}});
    TearDown();
    SetUp();
    Scripts().StartScript(1, -1);
    Scripts().Step();
    // A fade-out alone doesn't claim the view; the hold begins with the CAMERA action.
    EXPECT_FALSE(game->scriptCameraHeld);
    Scripts().NotifyFadeDone();
    Scripts().Step();
    Scripts().Step();
    EXPECT_TRUE(game->scriptScreenRequest);
    EXPECT_TRUE(game->scriptCameraHeld);
    Scripts().NotifyCameraArrived();
    Scripts().Step();
    Scripts().Step();   // the fade-in
    EXPECT_TRUE(Scripts().TakeFadeInRequest());
    EXPECT_TRUE(game->scriptCameraHeld);
    Scripts().NotifyFadeDone();
    Scripts().Step();
    Scripts().Step();   // the second fade-out
    EXPECT_EQ(game->requestedScreen, 8);
    EXPECT_FALSE(game->scriptCameraHeld);
    Scripts().NotifyFadeDone();
    Scripts().Step();
    Scripts().Step();   // the second fade-in, with nothing held
    EXPECT_FALSE(game->scriptCameraHeld);
    Scripts().NotifyFadeDone();
    Scripts().Step();
    Scripts().Step();   // another camera, and the scene stopped while it holds
    EXPECT_TRUE(game->scriptCameraHeld);
    // Stopping from outside must release the view just as a scene's natural end does, or the globe
    // would keep the camera of a scene that is gone.
    Scripts().StopAll();
    EXPECT_FALSE(game->scriptCameraHeld);
}

TEST_F(ScriptGame, LinesShowTheirSubtitleOnTheGlobe)
{
    extraFiles["Scripts/Lower.txt"] = ScriptFile("Lower scene", {{{"TALK", {"Warning"}}, {"TALK", {"Answer"}}}});
    TearDown();
    SetUp();
    // Lines are looked up by the parameter of TALK. They can be set after the rebuild because the
    // stage is asked when the action runs, in Step.
    stage.lines["Warning"] = {u"Beware", 0};
    stage.lines["Answer"] = {u"We hear", 0};
    Scripts().StartScript(1, -1);
    Scripts().Step();
    EXPECT_TRUE(game->globeCaption.GetText() == u"Beware");
    // The globe window shows the caption when its key changes: every line has a key of its own.
    const olk::CAString first = game->globeCaption.GetKey();
    EXPECT_FALSE(first.IsEmpty());
    // "Beware" has 6 characters, and at 55 ms for each the line lasts 330 ms; the extra
    // millisecond carries the clock just past its end.
    stage.now += 6 * 55 + 1;
    Scripts().Step();
    EXPECT_TRUE(game->globeCaption.GetText().IsEmpty());
    EXPECT_TRUE(game->globeCaption.GetKey().IsEmpty());
    // The line's end and the next line's start take separate steps, so the caption is empty for
    // one step in between.
    Scripts().Step();
    EXPECT_TRUE(game->globeCaption.GetText() == u"We hear");
    EXPECT_FALSE(game->globeCaption.GetKey().IsEmpty());
    EXPECT_FALSE(game->globeCaption.GetKey() == first);
}

TEST_F(ScriptGame, NamedEventsHaveTheirConsequences)
{
    // Swaps the names behind event indices 0 and 1 while the scripts keep those indices. The
    // consequences therefore follow the name the stage gives for an index, not the name in the
    // script list.
    stage.events = {"Event \"Astronomical observation\"", "After the Wargot mother ship missions", "Discovery"};
    Scripts().StartScript(Scripts().GetEntries()[2].eventIndex, -1);
    RunFrames(2);
    EXPECT_EQ(game->myrmecolArrivalTime, -1);
    Scripts().StartScript(Scripts().GetEntries()[0].eventIndex, -1);
    // Stop(false) ends the script as a finished scene would, with its event passed and its
    // consequences applied, so the test needn't wait out the sleeps.
    ScriptOf(0).Stop(false);
    EXPECT_EQ(game->myrmecolArrivalTime, 1209600);
    EXPECT_FALSE(game->motherShipMissionsDone);
    // Clears the ended script from the queue; otherwise the next one would be queued behind it
    // instead of starting at once.
    Scripts().Update();
    Scripts().StartScript(Scripts().GetEntries()[1].eventIndex, 4);
    ScriptOf(1).Stop(false);
    EXPECT_TRUE(game->motherShipMissionsDone);
    // Only the script started with mission 4 reports to a mission; those started with -1 send
    // nothing.
    EXPECT_EQ(stage.missionMessages, std::vector<int>{4});

    stage.events[2] = "Starghost grab territory";
    Scripts().Update();
    EXPECT_FALSE(game->strategicAI.starghostsOn);
    Scripts().StartScript(Scripts().GetEntries()[2].eventIndex, -1);
    RunFrames(2);
    EXPECT_TRUE(game->strategicAI.starghostsOn);
    // Four scripts ended in this test: events 2, 0 and 1, then 2 again under its new name.
    EXPECT_EQ(stage.passOrder.size(), 4u);
}

TEST_F(ScriptGame, SavedRunningScriptRestartsFromItsFirstAction)
{
    Scripts().StartScript(0, 7);
    // Twenty frames cover 2000 ms. That finishes RAISE and the one-second sleep, so the script
    // stands in its third action, index 2, when it is saved.
    RunFrames(20);
    ASSERT_TRUE(ScriptOf(0).running);
    ASSERT_EQ(ScriptOf(0).ListOfThreads[0].currentAction, 2);
    Scripts().StartScript(1, -1);
    const std::string saved = SaveState(Scripts());
    // The save refers to scripts and events by event name rather than by index, so the indices are
    // looked up again on loading.
    EXPECT_NE(saved.find("stringId STR \"Opening\""), std::string::npos);
    EXPECT_NE(saved.find("eventStringId STR \"Opening\""), std::string::npos);
    EXPECT_NE(saved.find("missionId INT 7"), std::string::npos);
    EXPECT_EQ(saved.find("ListOfEventScript"), std::string::npos);   // configuration stays out

    // A fresh game loads the queue.
    game.reset();
    game = std::make_unique<CStratGame>(nullptr);
    game->eventScriptManager->SetStage(&stage);
    ASSERT_EQ(LoadState(Scripts(), saved), 0);
    // The running script comes back twice at the front. The next Update removes one copy and
    // starts the other from its first action, which leaves the queue as it was when saved.
    EXPECT_EQ(Scripts().GetRunQueue(), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_TRUE(Scripts().IsBusy());
    EXPECT_EQ(ScriptOf(0).parameter, 7);
    EXPECT_EQ(ScriptOf(0).eventIndex, 0);
    Scripts().Update();
    EXPECT_TRUE(ScriptOf(0).running);
    EXPECT_EQ(ScriptOf(0).ListOfThreads[0].currentAction, 0);   // from its first action
    EXPECT_EQ(Scripts().GetRunQueue(), (std::vector<int32_t>{0, 1}));
    // The text matches although the script stood at action 2 then and at 0 now, so the position
    // inside a script is no part of the save.
    EXPECT_EQ(SaveState(Scripts()), saved);
}

// Saved again before the next minute, a loaded queue holds the script to restart once: loaded
// from that save, the script runs once more, not twice.
TEST_F(ScriptGame, ALoadedQueueSavedBeforeItsRestartKeepsTheScriptOnce)
{
    Scripts().StartScript(0, 7);
    RunFrames(20);
    ASSERT_TRUE(ScriptOf(0).running);
    Scripts().StartScript(1, -1);
    const std::string saved = SaveState(Scripts());

    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        game.reset();
        game = std::make_unique<CStratGame>(nullptr);
        game->eventScriptManager->SetStage(&stage);
        ASSERT_EQ(LoadState(Scripts(), saved), 0);
        EXPECT_EQ(Scripts().GetRunQueue(), (std::vector<int32_t>{0, 0, 1}));
        // The queue has three entries in memory but is written as two. Writing the doubled front
        // entry as it stands would add a further copy with each save and load.
        EXPECT_EQ(SaveState(Scripts()), saved);
    }
    Scripts().Update();
    EXPECT_EQ(Scripts().GetRunQueue(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(SaveState(Scripts()), saved);
}

TEST_F(ScriptGame, LoadedQueueSkipsUnknownNamesAndPassedEvents)
{
    // Three cases in one queue: a script name that isn't configured, a script whose event has
    // already passed, and a known script with an unknown event. The first is skipped, while the
    // other two are queued as entries 1 and 0, the last without an event.
    const std::string text = strattest::CrLf(
        "EventScript RECORD\n  runQueue ARRAY 3\n"
        "    LoadSaveEventScript RECORD\n      stringId STR \"Gone\"\n      eventStringId STR \"\"\n"
        "      missionId INT -1\n    END_OF_LoadSaveEventScript\n"
        "    LoadSaveEventScript RECORD\n      stringId STR \"Lower\"\n      eventStringId STR \"Lower\"\n"
        "      missionId INT -1\n    END_OF_LoadSaveEventScript\n"
        "    LoadSaveEventScript RECORD\n      stringId STR \"Opening\"\n      eventStringId STR \"Nowhere\"\n"
        "      missionId INT 2\n    END_OF_LoadSaveEventScript\n"
        "  END_OF_runQueue\nEND_OF_EventScript\n");
    stage.passedEvents.insert(1);   // "Lower" has been passed
    ASSERT_EQ(LoadState(Scripts(), text), 0);
    EXPECT_EQ(Scripts().GetRunQueue(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(ScriptOf(0).eventIndex, -1);
    Scripts().Update();   // the passed front script leaves the queue; the next one starts
    EXPECT_FALSE(ScriptOf(1).running);
    EXPECT_TRUE(ScriptOf(0).running);

    const std::string empty = strattest::CrLf("EventScript RECORD\n  runQueue ARRAY 0\n  END_OF_runQueue\nEND_OF_EventScript\n");
    // Loading replaces the queue of a manager in use: the opening scene is running here, and after
    // an empty queue is loaded nothing is left of it.
    ASSERT_EQ(LoadState(Scripts(), empty), 0);
    EXPECT_TRUE(Scripts().GetRunQueue().empty());
    EXPECT_FALSE(Scripts().IsBusy());
}

TEST_F(ScriptGame, TruncatedSavedQueueFails)
{
    Scripts().StartScript(0, 7);
    const std::string saved = SaveState(Scripts());
    // Tries cuts 17 characters apart, starting at 10. The bound keeps at least six characters
    // missing, so a text that lacks nothing but its last line end is never tried. Each failed load
    // is followed by another into the same manager.
    for (size_t cut = 10; cut + 5 < saved.size(); cut += 17) {
        SCOPED_TRACE(cut);
        olk::CAssertReturnScope returning;
        EXPECT_NE(LoadState(Scripts(), saved.substr(0, cut)), 0);
    }
}

TEST_F(ScriptGame, ShippedScriptListsLoadAndUseEveryKeyword)
{
    // The lists and script files of the game's own archive.
    const std::string dataPath = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
    olk::CFatVirtualFileSystem archive(dataPath.c_str(), 65);
    ASSERT_TRUE(archive.IsValid()) << dataPath;
    // These managers have no game behind them; the test only loads and inspects their lists and
    // never steps a script.
    CEventScriptManager events(nullptr);
    events.SetStage(&stage);
    ASSERT_EQ(events.LoadRecordFile(&archive, CEventScriptManager::CONFIG_FILE, lsmTemplate), 0);
    CAmbientScriptManager ambient(nullptr);
    ambient.SetStage(&stage);
    ASSERT_EQ(ambient.LoadRecordFile(&archive, CAmbientScriptManager::CONFIG_FILE, lsmTemplate), 0);
    ASSERT_FALSE(events.GetEntries().empty());
    ASSERT_FALSE(ambient.GetEntries().empty());
    std::set<int> types;
    // Gathers the action types of one script and serves both lists. Unknown keywords fail here
    // with the keyword as the message, since the count at the end couldn't tell which one was
    // wrong.
    auto collect = [&types](const CEventScript& script) {
        EXPECT_FALSE(script.ListOfThreads.empty()) << script.Name.c_str();
        for (const CScriptThread& thread : script.ListOfThreads)
            for (const CScriptAction& action : thread.ListOfAction) {
                EXPECT_NE(action.type, SCRIPT_UNKNOWN) << action.Keyword.c_str();
                types.insert(action.type);
            }
    };
    for (SubEventScript& entry : events.GetEntries())
        collect(entry.eventScript);
    for (SubAmbientScript& entry : ambient.GetEntries())
        collect(entry.ambientScript);
    // Counts distinct types over both lists together, so a keyword used only by ambient scenes
    // counts as well.
    EXPECT_EQ(types.size(), 18u);
}

TEST_F(ScriptGame, ReloadReplacesTheManagerAndDropsItsQueue)
{
    Scripts().StartScript(0, -1);
    ASSERT_TRUE(Scripts().IsBusy());
    // Reloads while a scene is running. The scripts are read again from the configuration, but the
    // queue isn't carried over, and the hold the scene had on the ambient scripts must be released
    // too, or they would stay stopped with no scene left to end.
    game->ReloadEventScripts();
    EXPECT_FALSE(Scripts().IsBusy());
    EXPECT_TRUE(Scripts().GetRunQueue().empty());
    ASSERT_EQ(Scripts().GetEntries().size(), 3u);
    EXPECT_EQ(std::string(ScriptOf(0).Name.c_str()), "Opening scene");
    EXPECT_FALSE(game->ambientScriptManager->IsStopped());   // the dropped scene let ambient scenes go
}
