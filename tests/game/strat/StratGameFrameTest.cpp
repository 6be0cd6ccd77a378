// The strategic game's frame step on its own script stage: scenes of strategic events step with
// the clock of the strategic services, the globe window's notices reach them, their end passes
// the event and fires its followers, and ambient scenes wait while a scene runs.

#include "game/strat/core/CStratGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/scripts/CAmbientScriptManager.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "libvorrel/core/ConfigFile.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Builds the text of one script with a single thread, whose actions stand in the order given. That
// order fixes the numbers the tests compare with currentAction: for "Landing", 0 is OUT_FADE, 1
// IN_FADE, 2 CAMERA and 3 SLEEP. Parameters are written as strings, numbers included.
std::string Script(const char* name, const std::vector<std::pair<const char*, std::vector<const char*>>>& actions)
{
    std::string text = std::string("Script RECORD\n  Name STR \"") + name +
                       "\"\n  ListOfThreads ARRAY 1\n    Thread RECORD\n      ListOfAction ARRAY " +
                       std::to_string(actions.size()) + "\n";
    for (const auto& [keyword, params] : actions) {
        // The array length comes from the vector itself, so the count and the elements written
        // below it agree; an action without parameters gets "ARRAY 0" and no elements.
        text += std::string("        Action RECORD\n          Keyword STR \"") + keyword + "\"\n          Params ARRAY " +
                std::to_string(params.size()) + "\n";
        for (const char* param : params)
            text += std::string("            STR \"") + param + "\"\n";
        text += "          END_OF_Params\n        END_OF_Action\n";
    }
    return strattest::CrLf(text + "      END_OF_ListOfAction\n    END_OF_Thread\n  END_OF_ListOfThreads\nEND_OF_Script\n");
}

// Rows get the ids 1, 2, 3 in the order given, and the remaining fields are the same for each. The
// names are what the story table and the script list refer to, so they must be spelled alike in
// all three.
std::string EventTable(const std::vector<std::pair<const char*, const char*>>& rows)
{
    std::string text = "Event RECORD\n  ListOfEvent ARRAY " + std::to_string(rows.size()) + "\n";
    int id = 1;
    for (const auto& [name, type] : rows)
        text += "    SubEvent RECORD\n      id INT " + std::to_string(id++) + "\n      name STR \"" + name +
                "\"\n      area STR \"\"\n      type STR \"" + type +
                "\"\n      is_tutorial INT 0\n      is_research_item INT 0\n      context STR \"\"\n"
                "      phase INT 1\n    END_OF_SubEvent\n";
    return strattest::CrLf(text + "  END_OF_ListOfEvent\nEND_OF_Event\n");
}

// One row of the story table that StratEvents writes.
struct StoryLine
{
    const char* name;
    // In this story X_START fires from the running clock, WAIT fires once the predecessor has
    // passed, and X_NONE leaves the firing to the test.
    const char* trigger;
    // Written to the field "event"; rows that follow nothing name "Impossible event" here.
    const char* predecessor;
};

// Writes the story table with the row's position as both id and order. The time of 0 gives
// followers no delay, which is why "Aftermath" is expected to have passed by the same check as the
// end of "Landing".
std::string StratEvents(const std::vector<StoryLine>& events)
{
    std::string text = "StratEvent RECORD\n  ListOfStratEvent ARRAY " + std::to_string(events.size()) + "\n";
    int id = 1;
    for (const StoryLine& event : events) {
        text += "    SubStratEvent RECORD\n      id INT " + std::to_string(id) + "\n      name STR \"" + event.name +
                "\"\n      order INT " + std::to_string(id) + "\n      time FLT 0\n      trigger STR \"" + event.trigger +
                "\"\n      event STR \"" + event.predecessor +
                "\"\n      tech1 STR \"Unresearchable technology\"\n      tech2 STR \"Unresearchable technology\"\n"
                "    END_OF_SubStratEvent\n";
        // Advanced at the end of the row because the row uses the number twice.
        ++id;
    }
    return strattest::CrLf(text + "  END_OF_ListOfStratEvent\nEND_OF_StratEvent\n");
}

// Serves both the event scripts and the ambient scripts, which differ in their record names and in
// the event name: an entry with an empty one is written without the _event_name field.
std::string ScriptList(const char* record, const char* list, const char* element,
                       const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text = std::string(record) + " RECORD\n  " + list + " ARRAY " + std::to_string(entries.size()) + "\n";
    int id = 1;
    for (const auto& [eventName, path] : entries) {
        text += std::string("    ") + element + " RECORD\n      id INT " + std::to_string(id++) + "\n";
        if (!eventName.empty())
            text += "      _event_name STR \"" + eventName + "\"\n";
        text += "      script STR \"" + path + "\"\n    END_OF_" + element + "\n";
    }
    return strattest::CrLf(text + "  END_OF_" + list + "\nEND_OF_" + record + "\n");
}

// A story of three events: "Landing" (a scene) at the start, "Aftermath" right after its scene,
// and "Broadcast" (a long scene) fired by hand; one ambient scene.
class StratFrame : public testing::Test
{
protected:
    // The files must be in the pack before it opens, and the configuration is loaded from it
    // before the game is built and its event names are linked.
    void SetUp() override
    {
        m_pack.files["Tactical/Configs/Log/LogEventTypes.txt"] = strattest::LogEventTypesFile();
        // "Aftermath" gets no entry in the script list below, so it can pass without a scene.
        m_pack.files["Strategic/Configs/StratGame/Event/Event.txt"] =
            EventTable({{"Landing", "Strat_video"}, {"Aftermath", "Mission"}, {"Broadcast", "Strat_video"}});
        m_pack.files["Strategic/Configs/StratGame/Event/StratEvent.txt"] =
            StratEvents({{"Landing", "X_START", "Impossible event"},
                         {"Aftermath", "WAIT", "Landing"},
                         {"Broadcast", "X_NONE", "Impossible event"}});
        m_pack.files["Strategic/Configs/StratGame/Event/EventScript.txt"] =
            ScriptList("EventScript", "ListOfEventScript", "SubEventScript",
                       {{"Landing", "Scripts/Landing.txt"}, {"Broadcast", "Scripts/Broadcast.txt"}});
        m_pack.files["Scripts/Landing.txt"] =
            Script("Landing scene", {{"OUT_FADE", {}}, {"IN_FADE", {}}, {"CAMERA", {"Harbour", "forward"}},
                                     {"SLEEP", {"2"}}});
        // The services' clock moves only when a test moves it, so this sleep lasts until the test
        // skips it.
        m_pack.files["Scripts/Broadcast.txt"] = Script("Broadcast scene", {{"SLEEP", {"600"}}});
        m_pack.files["Strategic/Configs/StratGame/Event/AmbientScript.txt"] =
            ScriptList("AmbientScript", "ListOfAmbientScript", "SubAmbientScript", {{"", "Scripts/Gulls.txt"}});
        m_pack.files["Scripts/Gulls.txt"] = Script("Gulls", {{"SLEEP", {"5"}}});
        m_pack.Open();
        CGameConfigDB::Create();
        g_GameConfigDB->LoadAll();
        m_services.config = &m_config;
        game = std::make_unique<CStratGame>(nullptr);
        game->LinkEventNames();
    }
    // Undoes SetUp in reverse: the game goes before the configuration it was built over.
    void TearDown() override
    {
        game.reset();
        CGameConfigDB::Destroy();
    }

    // An unknown name fails the test but still yields the first row, so that the reference
    // returned is valid and the remaining checks can run.
    const SubStratEvent& Event(const char* name)
    {
        const int index = game->stratEventList.FindByName(name);
        EXPECT_GE(index, 0) << name;
        return game->stratEventList[size_t(index < 0 ? 0 : index)];
    }
    // Takes an event with an entry in EventScript.txt, "Landing" or "Broadcast" here, as the index
    // found is used directly.
    CEventScript& Scene(const char* eventName)
    {
        CEventScriptManager& scripts = *game->eventScriptManager;
        return scripts.GetEntries()[size_t(scripts.FindByEventName(eventName))].eventScript;
    }
    int Action(const char* eventName) { return Scene(eventName).ListOfThreads[0].currentAction; }
    void RunFirstMinute()
    {
        game->SetGameSpeed(3);
        const int32_t due = game->lastGameSimShortTick + game->minuteInterval;
        // A starting scene sets the speed step to 0, which ends the loop before the minute is
        // full; without that condition it would go on asking a stopped game for ticks.
        while (game->lastGameSimShortTick < due && game->gameSpeedStep != 0)
            game->RunTicks(1);
    }
    // Frames at a fixed clock; whether any of them asked for a fade-in.
    int Frames(int n)
    {
        // The result is the number of frames that asked, so a test can tell one request from a
        // repeated one.
        int fadeIns = 0;
        for (int k = 0; k < n; ++k)
            fadeIns += game->FrameUpdate() ? 1 : 0;
        return fadeIns;
    }

    configtest::ConfigPack m_pack;
    strattest::TestServices m_services;
    ConfigFile m_config;
    std::unique_ptr<CStratGame> game;
};

}   // namespace

TEST_F(StratFrame, ASceneFollowsTheGlobesNoticesAndItsEndFiresTheFollowers)
{
    RunFirstMinute();
    // The start event's scene runs: no longer prepared, not yet passed, the clock stopped and the
    // globe window in script mode.
    ASSERT_TRUE(Scene("Landing").running);
    EXPECT_FALSE(Event("Landing").isPrepared);
    EXPECT_FALSE(Event("Landing").isPassed);
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_TRUE(game->globeScriptMode);

    // The fade-out waits for the window's fade.
    EXPECT_EQ(Frames(3), 0);
    EXPECT_EQ(Action("Landing"), 0);
    EXPECT_EQ(game->requestedScreen, 8);
    game->OnGlobeFadeDone();
    Frames(1);
    EXPECT_EQ(Action("Landing"), 1);
    // The fade-in is asked of the window once.
    EXPECT_EQ(Frames(1), 1);
    EXPECT_EQ(Frames(3), 0);
    game->OnGlobeFadeDone();
    // One frame finishes an action and the next starts the following one, so two are needed before
    // the camera request can be seen.
    Frames(2);
    // The camera move waits for the window's camera.
    EXPECT_EQ(Action("Landing"), 2);
    EXPECT_TRUE(game->scriptScreenRequest);
    EXPECT_EQ(std::string(game->scriptScreenName.c_str()), "Harbour");
    Frames(5);
    EXPECT_EQ(Action("Landing"), 2);
    game->OnGlobeCameraArrived();
    // The second of these frames starts the sleep, so its 2000 milliseconds count from the present
    // guiTime: at 1999 the scene still runs, and 1 more ends it.
    Frames(2);
    ASSERT_EQ(Action("Landing"), 3);
    // The last action sleeps two seconds of the services' clock.
    m_services.guiTime += 1999;
    Frames(3);
    EXPECT_TRUE(Scene("Landing").running);
    EXPECT_FALSE(Event("Aftermath").isPassed);
    m_services.guiTime += 1;
    Frames(2);
    EXPECT_FALSE(Scene("Landing").running);
    EXPECT_TRUE(Event("Landing").isPassed);
    EXPECT_EQ(Event("Landing").execGeoTime, game->time.time);
    // The follower with no delay fired with it.
    EXPECT_TRUE(Event("Aftermath").isPassed);
    EXPECT_FALSE(game->globeScriptMode);
    EXPECT_EQ(game->gameSpeedStep, 0);   // the player resumes the clock
}

TEST_F(StratFrame, TheSkipEndsTheSceneAndPassesItsEvent)
{
    const int broadcast = game->stratEventList.FindByName("Broadcast");
    game->FireEvent(broadcast, -1, false);
    ASSERT_TRUE(Scene("Broadcast").running);
    // With the clock left alone the sleep cannot run out, so the end seen below comes from the
    // skip.
    Frames(10);
    EXPECT_TRUE(Scene("Broadcast").running);
    EXPECT_TRUE(game->eventScriptManager->IsBusy());
    game->SkipRunningScripts();
    Frames(2);
    EXPECT_FALSE(Scene("Broadcast").running);
    EXPECT_TRUE(Event("Broadcast").isPassed);
    EXPECT_FALSE(game->globeScriptMode);
}

TEST_F(StratFrame, NoAmbientSceneStartsWhileAnEventSceneRuns)
{
    CAmbientScriptManager& ambient = *game->ambientScriptManager;
    game->FireEvent(game->stratEventList.FindByName("Broadcast"), -1, false);
    ASSERT_TRUE(Scene("Broadcast").running);
    // 3 chances in 10000 a frame would start several in 20000 frames.
    for (int frame = 0; frame < 20000; ++frame) {
        game->FrameUpdate();
        ASSERT_TRUE(ambient.GetRunQueue().empty()) << frame;
    }
    game->SkipRunningScripts();
    Frames(2);
    ASSERT_FALSE(Scene("Broadcast").running);
    // The story's "Landing", fired meanwhile, waited behind it and plays next; the globe window's
    // notices and skips bring it to its end.
    game->FrameUpdate();
    ASSERT_TRUE(Scene("Landing").running);
    // The loop does not track which action is waiting, so it sends both notices and a skip in
    // every round; the limit of 100 turns a stuck scene into a failed check instead of a hang.
    for (int frame = 0; frame < 100 && Scene("Landing").running; ++frame) {
        ASSERT_TRUE(ambient.GetRunQueue().empty()) << frame;
        game->OnGlobeFadeDone();
        game->OnGlobeCameraArrived();
        game->SkipRunningScripts();
        game->FrameUpdate();
    }
    ASSERT_FALSE(Scene("Landing").running);
    // A scene leaves the clock stopped, so it is started again; the step 2 is also the value that
    // must survive the ambient scene's start.
    game->SetGameSpeed(2);
    int startedAt = -1;
    // Stops at the first start, while the scene is still in the queue; startedAt stays -1 if none
    // came.
    for (int frame = 0; frame < 20000 && startedAt < 0; ++frame) {
        game->FrameUpdate();
        if (!ambient.GetRunQueue().empty())
            startedAt = frame;
    }
    ASSERT_GE(startedAt, 0);
    EXPECT_TRUE(ambient.GetEntries()[0].ambientScript.running);
    // An ambient scene neither pauses the clock nor disables the globe window.
    EXPECT_EQ(game->gameSpeedStep, 2);
    EXPECT_FALSE(game->globeScriptMode);
}

TEST_F(StratFrame, TheStageAnswersForTheEventOfARow)
{
    // The stage is asked by row of the configuration's event table, not by index in the game's
    // stratEventList.
    const int landingRow = g_GameConfigDB->eventTable.FindByName("Landing");
    ASSERT_GE(landingRow, 0);
    EXPECT_FALSE(game->IsEventOfRowPassed(landingRow));
    // A row of -1, which stands for no event, must be answered with false.
    EXPECT_FALSE(game->IsEventOfRowPassed(-1));
    game->PassEventOfRow(-1);   // nothing to pass
    // Passing by row plays no scene, yet it must fire the followers as a scene's end does:
    // "Aftermath" passes too, while "Broadcast", which does not follow "Landing", stays open.
    game->PassEventOfRow(landingRow);
    EXPECT_TRUE(game->IsEventOfRowPassed(landingRow));
    EXPECT_TRUE(Event("Aftermath").isPassed);
    EXPECT_FALSE(Event("Broadcast").isPassed);
}
