/*
 * Tests the events of the strategic game: how they are read from text tables, linked by name,
 * armed, counted down, fired, skipped, chained to followers and saved. The helpers build small
 * config tables as text, and the fixture loads them through the config database into a game
 * without a root. From there the tests either run the clock or call the event methods directly,
 * then read the flags, countdown and execution time of single events. State carries over inside a
 * test, so an event that runs twice is reset by hand between runs. The list and arming tests need
 * no game, while the tests on shipped data build a full game root over the data archive.
 */
#include "game/strat/core/CStratEvents.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/strat/missions/StrategicAI.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

// A record read from text, strictly for the state content as a save game is.
template <class Target>
int Load(Target& target, const std::string& bytes, int mask)
{
    // The reader works on the caller's bytes, which outlive this call. Strict reading is switched
    // on only for the state mask, so the same text can be judged differently as a config table and
    // as a save. The result of LoadSave is handed back unchecked, because some tests expect 0 and
    // others a negative code.
    TextLoader reader(bytes.data(), bytes.size());
    CMDSStream stream(&reader);
    stream.SetStrictReading(mask == lsmState);
    return target.LoadSave(lsLoad | lsOpen | lsClose, &stream, "", mask);
}

template <class Target>
std::string Save(Target& target, int mask)
{
    // Writes to memory instead of a file. The string is built from the pointer and the length
    // together, so two saves can be compared byte for byte. EXPECT is used because gtest's ASSERT
    // macros cannot stand in a function that returns a value.
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    EXPECT_EQ(target.LoadSave(lsSave | lsOpen | lsClose, &stream, "", mask), 0);
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

struct EventRow
{
    const char* name;
    const char* type;
};

// The Event table of the tests: one row per name, with its type.
std::string EventFile(const std::vector<EventRow>& rows)
{
    // The ARRAY count comes from the rows themselves, so the header agrees with the number of
    // records. The ids start at 1, but the game links by position from 0: the fifth row has id 5
    // and is found as nameEventId 4.
    std::string text = "Event RECORD\n  ListOfEvent ARRAY " + std::to_string(rows.size()) + "\n";
    int id = 1;
    for (const EventRow& row : rows) {
        std::string name;
        for (const char* c = row.name; *c; ++c) {
            // A quote or backslash inside the name gets a backslash before it. Otherwise the inner
            // quote of Event "Astronomical observation" would end the STR value early.
            if (*c == '"' || *c == '\\')
                name += '\\';
            name += *c;
        }
        text += "    SubEvent RECORD\n      id INT " + std::to_string(id++) + "\n      name STR \"" + name +
                "\"\n      area STR \"\"\n      type STR \"" + row.type +
                "\"\n      is_tutorial INT 0\n      is_research_item INT 0\n      context STR \"\"\n"
                "      phase INT 1\n    END_OF_SubEvent\n";
    }
    return strattest::CrLf(text + "  END_OF_ListOfEvent\nEND_OF_Event\n");
}

// One row of the StratEvent table as the tests write it. The members are plain text that is copied
// into the file, so a time such as "1.5" is parsed by the loader under test and not by the test.
struct StratEventLine
{
    const char* name;
    const char* trigger;
    const char* time;
    // Name of the event this one follows. "Impossible event" has no row in the Event table, so it
    // links to -1 and the event follows nothing.
    const char* predecessor;
    // The default name matches no technology of the fixture, so an event that leaves it out gets
    // tech1Index -1 and stays out of the technology lookups.
    const char* tech1 = "Unresearchable technology";
    const char* tech2 = "Unresearchable technology";
};

std::string Quoted(const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

// Both id and order are the position counted from 1, so the events stand in the file in the order
// of the vector. The predecessor goes into the field called "event".
std::string StratEventFile(const std::vector<StratEventLine>& events)
{
    std::string text = "StratEvent RECORD\n  ListOfStratEvent ARRAY " + std::to_string(events.size()) + "\n";
    int id = 1;
    for (const StratEventLine& event : events) {
        text += "    SubStratEvent RECORD\n      id INT " + std::to_string(id) + "\n      name STR " +
                Quoted(event.name) + "\n      order INT " + std::to_string(id) + "\n      time FLT " +
                event.time + "\n      trigger STR " + Quoted(event.trigger) + "\n      event STR " +
                Quoted(event.predecessor) + "\n      tech1 STR " + Quoted(event.tech1) + "\n      tech2 STR " +
                Quoted(event.tech2) + "\n    END_OF_SubStratEvent\n";
        ++id;
    }
    return strattest::CrLf(text + "  END_OF_ListOfStratEvent\nEND_OF_StratEvent\n");
}

// Each pair is the event's name first and the story mission's name second. The story name chooses
// the action when the event is executed, which is why later tests overwrite it.
std::string MissionListFile(const std::vector<std::pair<const char*, const char*>>& entries)
{
    std::string text = "MissionList RECORD\n  ListOfMissionList ARRAY " + std::to_string(entries.size()) + "\n";
    int id = 1;
    for (const auto& [event, name] : entries)
        text += "    SubMissionList RECORD\n      id INT " + std::to_string(id++) + "\n      _event_name STR " +
                Quoted(event) + "\n      name STR " + Quoted(name) + "\n    END_OF_SubMissionList\n";
    return strattest::CrLf(text + "  END_OF_ListOfMissionList\nEND_OF_MissionList\n");
}

// The order matters. The StratEvent table in SetUp lists the same names in the same order, so an
// event's index in the list equals its row here: Landing is 0, Harbour raid 7, Lens works 10. The
// tests compare with such numbers, so a new row belongs at the end of both tables.
const std::vector<EventRow> EVENT_ROWS = {
    {"Landing", "Mission"},
    {"Quiet week", "Mission"},
    {"Scout report", "Mission"},
    {"Old film", "FMV"},
    {"Event \"Astronomical observation\"", "Mission"},
    {"First \"normal\" mission appears", "Mission"},
    {"First cyborg contact", "Mission"},
    {"Harbour raid", "Mission"},
    {"Harbour aftermath", "Mission"},
    {"Harbour mourning", "Mission"},
    {"Lens works", "Mission"},
    {"Lens fails", "Mission"},
    {"Ship home", "Mission"},
    {"New age", "Phase"},
    {"Wargots land, fight with C&W", "Mission"},
};

// Gives each test a fresh game over the small tables. The order in SetUp is fixed: the files go
// into the pack, the pack is opened, the database loads them, and only then is the game built from
// it.
class StratEvents : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pack.files["Tactical/Configs/Log/LogEventTypes.txt"] = strattest::LogEventTypesFile();
        m_pack.files["Strategic/Configs/StratGame/Event/Event.txt"] = EventFile(EVENT_ROWS);
        m_pack.files["Strategic/Configs/StratGame/Event/StratEvent.txt"] = StratEventFile({
            {"Landing", "X_START", "0", "Impossible event"},
            {"Quiet week", "WAIT", "0", "Landing"},
            {"Scout report", "WAIT", "1.5", "Landing"},
            {"Old film", "X_START", "0", "Impossible event"},
            {"Event \"Astronomical observation\"", "X_NONE", "0", "Landing"},
            {"First \"normal\" mission appears", "X_FIRST_MISSION", "0", "Impossible event"},
            {"First cyborg contact", "X_FIRST_CYBORG", "0", "Impossible event"},
            {"Harbour raid", "X_NONE", "0", "Impossible event"},
            {"Harbour aftermath", "NOT_MISSION", "2", "Harbour raid"},
            {"Harbour mourning", "AFTER_MISSION", "0", "Harbour raid"},
            {"Lens works", "COND_TECH", "0", "Impossible event", "Lens grinding", "Optics"},
            {"Lens fails", "FAIL_TECH", "0", "Impossible event", "Lens grinding", "Optics"},
            {"Ship home", "X_NMS_RETURN", "0", "Impossible event"},
            {"New age", "X_NONE", "0", "Impossible event"},
            {"Wargots land, fight with C&W", "X_NONE", "0", "Impossible event"},
        });
        // Ties the event "New age" to the research "Optics", which the phase event test expects to
        // become available.
        m_pack.files["Strategic/Configs/StratGame/Event/Res_Event.txt"] = strattest::CrLf(
            "Res_Event RECORD\n  ListOfRes_Event ARRAY 1\n    SubRes_Event RECORD\n      _event_name STR \"New age\"\n"
            "      _research_name STR \"Optics\"\n    END_OF_SubRes_Event\n  END_OF_ListOfRes_Event\nEND_OF_Res_Event\n");
        // The first entry belongs to Harbour raid, and tests reach it as storyMissionList[0]. The
        // second names an event without a row, to show that such an entry is kept with eventId -1
        // and not dropped.
        m_pack.files["Strategic/Configs/StratGame/Event/MissionList.txt"] =
            MissionListFile({{"Harbour raid", "Harbour raid"}, {"Nowhere", "Ghost"}});
        m_pack.Open();
        CGameConfigDB::Create();
        g_GameConfigDB->LoadAll();
        m_services.config = &m_config;
        // The game gets no root, so there is nothing that could hold a current mission. The last
        // test relies on this.
        game = std::make_unique<CStratGame>(nullptr);
        // One technology and one research template for the technology events.
        CTechnology lens;
        lens.researchName = "Lens grinding";
        game->research->technologies.push_back(lens);
        CResearchTemplate optics;
        optics.name = "Optics";
        game->research->researchTemplates.push_back(optics);
        // Linking turns names into indices, so it has to run after the technology and the template
        // are added. "Lens grinding" is then found as technology 0 and "Optics" as template 0.
        game->LinkEventNames();
    }
    void TearDown() override
    {
        // The game is released before the database it was built from, the reverse of the order in
        // SetUp.
        game.reset();
        CGameConfigDB::Destroy();
    }

    // An unknown name fails the test but still yields the first event, because a reference has to
    // be returned. The reference points into the list and holds only while the list is not
    // resized.
    SubStratEvent& Event(const char* name)
    {
        const int index = game->stratEventList.FindByName(name);
        EXPECT_GE(index, 0) << name;
        return game->stratEventList[size_t(index < 0 ? 0 : index)];
    }
    // Position in stratEventList, or -1 for an unknown name. FireEvent, ChainEvents and
    // ExecuteEventAction take this index, while CollectFollowers and predecessorEventId use the
    // row in the Event table.
    int Index(const char* name) { return game->stratEventList.FindByName(name); }
    // Puts an event back to the state of one that was never armed or fired, with -1 for no
    // countdown and no execution time. Cases in a loop share the same events, so without this a
    // case would see the flags of the one before.
    static void Idle(SubStratEvent& event)
    {
        event.isPassed = event.isPrepared = event.isCountingDown = false;
        event.countDown = event.execGeoTime = -1;
    }

    // Runs the clock at the fastest step until n more minute updates have run.
    void RunMinutes(int n)
    {
        // The loop waits for the minute counter and not for the game time, because a tick can
        // overshoot a minute. After one minute update the counter stands 60 past the start and the
        // clock 72.
        game->SetGameSpeed(3);
        const int32_t due = game->lastGameSimShortTick + n * game->minuteInterval;
        while (game->lastGameSimShortTick < due)
            game->RunTicks(1);
    }

    configtest::ConfigPack m_pack;
    strattest::TestServices m_services;
    ConfigFile m_config;
    std::unique_ptr<CStratGame> game;
};

}   // namespace

TEST(StratTriggerKind, KeywordsAreComparedExactly)
{
    struct Case { const char* keyword; int kind; };
    // The kinds run from 1 to 17 in this order. A different case, a trailing space, an empty
    // keyword and a null pointer all give 0, so nothing is trimmed or folded before the
    // comparison.
    const Case cases[] = {{"WAIT", 1},        {"NOT_MISSION", 2},     {"AFTER_MISSION", 3}, {"X_FIRST_MISSION", 4},
                          {"X_FIRST_CYBORG", 5}, {"X_FIRST_PSI", 6},  {"X_ATTACK_MISSION", 7}, {"X_NONE", 8},
                          {"TECH", 9},        {"COND_TECH", 10},      {"FAIL_TECH", 11},    {"X_NMS", 12},
                          {"NOT_TECH", 13},   {"X_START", 14},        {"SIZE", 15},         {"X_MYRMECOL", 16},
                          {"X_NMS_RETURN", 17}, {"wait", 0},          {"WAIT ", 0},         {"", 0},
                          {nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword ? c.keyword : "(null)");
        EXPECT_EQ(StratTriggerKindOf(c.keyword), c.kind);
    }
}

TEST_F(StratEvents, FilesAreReadAndLinkedWithQuotedNames)
{
    ASSERT_EQ(game->stratEventList.size(), 15u);
    const SubStratEvent& observation = Event("Event \"Astronomical observation\"");
    // Row 4 counted from 0, although the file gives this event id 5. Finding it also proves that
    // the escaped quotes came back as plain ones.
    EXPECT_EQ(observation.nameEventId, 4);
    EXPECT_EQ(observation.predecessorEventId, 0);
    EXPECT_EQ(observation.triggerKind, TRIGGER_X_NONE);
    EXPECT_EQ(Event("First \"normal\" mission appears").nameEventId, 5);
    EXPECT_EQ(Event("Landing").predecessorEventId, -1);   // "Impossible event"
    EXPECT_TRUE(Event("Landing").isPrepared);             // X_START is prepared when read
    EXPECT_FALSE(Event("Quiet week").isPrepared);
    EXPECT_EQ(Event("Lens works").tech1Index, 0);
    EXPECT_EQ(Event("Lens works").tech2Index, 0);
    EXPECT_EQ(Event("Quiet week").tech1Index, -1);
    EXPECT_FLOAT_EQ(Event("Scout report").time, 1.5f);
    ASSERT_EQ(game->storyMissionList.size(), 2u);
    EXPECT_EQ(game->storyMissionList[0].eventId, 7);
    EXPECT_EQ(game->storyMissionList[1].eventId, -1);   // no such Event row
    // Followers skip X_NONE events.
    EXPECT_EQ(game->stratEventList.CollectFollowers(0), (std::vector<int>{1, 2}));
    // Events 10 and 11 are Lens works and Lens fails, the two that name "Lens grinding" as tech1.
    // The argument is the index of the technology, not an event.
    EXPECT_EQ(game->stratEventList.CollectTechEvents(0), (std::vector<int>{10, 11}));
}

TEST_F(StratEvents, XStartFiresAtTheFirstMinuteAndAWaitFollowerWithTimeZeroFiresWithIt)
{
    RunMinutes(1);
    const SubStratEvent& landing = Event("Landing");
    const SubStratEvent& quiet = Event("Quiet week");
    EXPECT_TRUE(landing.isPassed);
    EXPECT_EQ(landing.execGeoTime, game->time.time);   // the tick that crossed the first minute
    // The game starts at 8078400. The minute boundary lies 60 later, but the tick that crosses it
    // ends at 72, and that is the time recorded for the event.
    EXPECT_EQ(game->time.time, 8078400 + 72);
    EXPECT_TRUE(quiet.isPassed);
    EXPECT_EQ(quiet.execGeoTime, landing.execGeoTime);
    // The follower with 1.5 hours counts 90 minutes.
    const SubStratEvent& scout = Event("Scout report");
    EXPECT_TRUE(scout.isCountingDown);
    // 1.5 hours times 60 gives 90. The count is still full after the minute in which Landing
    // fired, so the minute that arms a follower is not taken off its delay.
    EXPECT_EQ(scout.countDown, 90);
    // 89 updates bring the count from 90 to 1, and the event must not fire yet. The next update
    // takes it to 0 and fires it in that same minute.
    RunMinutes(89);
    EXPECT_FALSE(scout.isPassed);
    EXPECT_EQ(scout.countDown, 1);
    RunMinutes(1);
    EXPECT_TRUE(scout.isPassed);
    EXPECT_EQ(scout.execGeoTime, game->time.time);
    // 1 + 89 + 1 = 91 minute updates of 60 each. The counter moves in whole minutes, so no
    // overshoot of single ticks builds up in it.
    EXPECT_EQ(game->lastGameSimShortTick, 8078400 + 91 * 60);
}

TEST_F(StratEvents, AnEventOfAnUnhandledTypeStaysPrepared)
{
    // Old film has type FMV and trigger X_START, so it is prepared from the start. Three minutes
    // give it several chances to fire, yet it is neither passed nor stamped with a time.
    RunMinutes(3);
    const SubStratEvent& film = Event("Old film");
    EXPECT_TRUE(film.isPrepared);
    EXPECT_FALSE(film.isPassed);
    EXPECT_EQ(film.execGeoTime, -1);
}

// The story mission passes (victory, true) at its end; a first-of-a-kind mission passes
// (true, victory). The named flags keep the two orders apart.
TEST_F(StratEvents, NotMissionAndAfterMissionFollowTheNamedFlags)
{
    struct Case
    {
        const char* what;
        // The two flags have types of their own, so swapping them in a call does not compile.
        MissionPlayed played;
        MissionWon won;
        bool aftermathCounting;   // NOT_MISSION
        bool aftermathPassed;
        bool mourningPassed;      // AFTER_MISSION, no delay
    };
    // Harbour aftermath waits 2 hours and needs a mission that was not played: the first case arms
    // it, and the other two skip it whatever the result. Harbour mourning needs a mission both
    // played and won, so only the second case passes it. In the third it is simply left alone,
    // neither armed nor skipped.
    const Case cases[] = {
        {"mission appears", MissionPlayed::No, MissionWon::Yes, true, false, false},
        {"story mission won", MissionPlayed::Yes, MissionWon::Yes, false, true, true},
        {"first-of-a-kind lost", MissionPlayed::Yes, MissionWon::No, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"Harbour aftermath", "Harbour mourning"})
            Idle(Event(name));
        game->ChainEvents(Index("Harbour raid"), c.played, c.won);
        EXPECT_EQ(Event("Harbour aftermath").isCountingDown, c.aftermathCounting);
        EXPECT_EQ(Event("Harbour aftermath").isPassed, c.aftermathPassed);
        EXPECT_EQ(Event("Harbour aftermath").execGeoTime, -1);   // skipped, never fired
        EXPECT_EQ(Event("Harbour mourning").isPassed, c.mourningPassed);
    }
}

TEST_F(StratEvents, NotMissionIsCancelledByAVictoryAndFiresAfterADefeat)
{
    for (bool victory : {true, false}) {
        SCOPED_TRACE(victory ? "victory" : "defeat");
        SubStratEvent& aftermath = Event("Harbour aftermath");
        // The second round uses the same event, which the first left passed. Reset, it can be
        // armed again.
        Idle(aftermath);
        // The story mission appears, then ends an hour later.
        game->ChainEvents(Index("Harbour raid"), MissionPlayed::No, MissionWon::Yes);
        game->SetGameSpeed(3);
        for (int minute = 0; minute < 60; ++minute)
            game->AdvanceEventCountdowns();
        // The delay of 2 hours starts as 120, and 60 steps leave 60.
        EXPECT_EQ(aftermath.countDown, 60);
        game->ChainEvents(Index("Harbour raid"), victory ? MissionPlayed::Yes : MissionPlayed::No, MissionWon::Yes);
        // 200 minutes are enough whether the count goes on from 60 or starts again at 120.
        // Counting down and firing are separate calls, so both are made for each minute.
        for (int minute = 0; minute < 200; ++minute) {
            game->AdvanceEventCountdowns();
            game->FirePreparedEvents();
        }
        EXPECT_TRUE(aftermath.isPassed);
        // A skipped event and a fired one are both passed. Only the execution time tells them
        // apart, since a skip leaves it at -1.
        EXPECT_EQ(aftermath.execGeoTime != -1, !victory);   // fired only after the defeat
    }
}

TEST_F(StratEvents, ConditionalAndFailingTechnologyEventsFireExactlyOne)
{
    for (bool available : {true, false}) {
        SCOPED_TRACE(available ? "template available" : "template not available");
        for (const char* name : {"Lens works", "Lens fails"})
            Idle(Event(name));
        // Both events wait for technology 0 and look at template 0. If the template is available
        // the COND_TECH event fires, otherwise the FAIL_TECH one. Neither has a delay, so the
        // result shows as soon as the call returns, and the other event stays unpassed.
        game->research->researchTemplates[0].isAvailable = available;
        game->OnTechnologyCompleted(0);
        EXPECT_EQ(Event("Lens works").isPassed, available);
        EXPECT_EQ(Event("Lens fails").isPassed, !available);
    }
}

TEST_F(StratEvents, FirstMissionsOfAKindFireTheirEventOnce)
{
    // Returns the position in the mission list, not the id. OnMissionCreated and GetMission are
    // called with this position.
    auto addMission = [this](int id) {
        auto mission = std::make_unique<CMission>();
        mission->id = id;
        game->missionManager.missionList.push_back(std::move(mission));
        return int(game->missionManager.missionList.size()) - 1;
    };
    const int first = addMission(1);
    // The second argument is the owner of the mission's area: 2 stands for the cyborgs here and 9
    // further down for the player.
    game->OnMissionCreated(first, 2);
    EXPECT_TRUE(Event("First cyborg contact").isPassed);
    EXPECT_EQ(game->wasFirstCyborgMission, 1);
    CMission* mission = game->missionManager.GetMission(first);
    EXPECT_TRUE(mission->isFirstCyborgMission);
    // The mission's eventId is an index into the strategic event list, not a row of the Event
    // table.
    EXPECT_EQ(mission->eventId, Index("First cyborg contact"));

    // A second cyborg mission looks for the same event again and finds it passed.
    const int second = addMission(2);
    game->OnMissionCreated(second, 2);
    EXPECT_EQ(game->missionManager.GetMission(second)->eventId, -1);

    // Once the first cyborg mission is closed, a cyborg area counts as a first normal mission.
    game->wasFirstCyborgMission = 2;
    // The flag has three states: 0 before any cyborg mission, 1 once the first is created and 2
    // once it is closed. With 2 set, the same owner now leads to the first normal mission and its
    // event.
    const int third = addMission(3);
    game->OnMissionCreated(third, 2);
    EXPECT_EQ(game->wasFirstNormalMission, 1);
    EXPECT_TRUE(game->missionManager.GetMission(third)->isSecondMission);
    EXPECT_TRUE(Event("First \"normal\" mission appears").isPassed);

    // The player's areas: no event of that kind, yet the flag is set.
    game->OnMissionCreated(addMission(4), 9);
    EXPECT_EQ(game->wasFirstAttackMission, 1);
    // Other owners and missing missions change nothing.
    game->OnMissionCreated(-1, 5);
    game->OnMissionCreated(77, 1);
}

TEST_F(StratEvents, AstronomicalObservationIsFoundByItsQuotedName)
{
    EXPECT_EQ(game->wasCultistsMentionWargots, 0);
    // Firing this event also sets a flag that belongs to its name alone. The name includes the
    // quotes, so it must match in full for the flag to change.
    game->FireEvent(Index("Event \"Astronomical observation\""), -1, false);
    EXPECT_EQ(game->wasCultistsMentionWargots, 1);
    EXPECT_TRUE(Event("Event \"Astronomical observation\"").isPassed);
}

TEST_F(StratEvents, APhaseEventAdvancesThePhasePassesAndMakesItsResearchAvailable)
{
    // The checks below use template 0 by position, so the test first makes sure that this is the
    // one named in the Res_Event row.
    ASSERT_EQ(game->research->researchTemplates[0].name, "Optics");
    EXPECT_FALSE(game->research->researchTemplates[0].isAvailable);
    // The phase is compared with its value before the event, so the test does not depend on the
    // phase a new game starts in.
    const int phaseBefore = game->gamePhaseManager.currentGamePhase;
    game->FireEvent(Index("New age"), -1, true);
    EXPECT_TRUE(Event("New age").isPassed);
    EXPECT_NE(Event("New age").execGeoTime, -1);
    EXPECT_EQ(game->gamePhaseManager.currentGamePhase, phaseBefore + 1);
    EXPECT_TRUE(game->research->researchTemplates[0].isAvailable);   // the Res_Event row of the event
}

TEST_F(StratEvents, TheSpaceshipsReturnFiresItsEventAndResumesTheClock)
{
    game->SetGameSpeed(2);
    game->PauseGameStep();
    game->OnSpaceshipReturn();
    EXPECT_TRUE(Event("Ship home").isPassed);
    // The pause must not lose the chosen speed: step 2 was set before it and is back after the
    // ship's return.
    EXPECT_EQ(game->gameSpeedStep, 2);
    // The Wargots' landing stops the Myrmecol countdown.
    game->myrmecolArrivalTime = 3600;
    game->FireEvent(Index("Wargots land, fight with C&W"), -1, false);
    EXPECT_EQ(game->myrmecolArrivalTime, -1);
}

TEST_F(StratEvents, AChainThatLeadsBackFiresEachEventOnce)
{
    // "Lens works" and "Lens fails" made followers of each other, both without delay.
    SubStratEvent& works = Event("Lens works");
    SubStratEvent& fails = Event("Lens fails");
    works.triggerKind = fails.triggerKind = TRIGGER_WAIT;
    // Predecessors are given as Event table rows, so nameEventId is used here and not the index in
    // the list.
    works.predecessorEventId = fails.nameEventId;
    fails.predecessorEventId = works.nameEventId;
    game->FireEvent(Index("Lens works"), -1, false);
    EXPECT_TRUE(works.isPassed);
    EXPECT_TRUE(fails.isPassed);
    // Works fires, chains to Fails, and Fails chains back to Works. Works is already passed by
    // then and must not be armed again, or the two events with no delay would set each other off
    // without end.
    EXPECT_FALSE(works.isPrepared);
    EXPECT_FALSE(works.isCountingDown);
}

TEST(CStratEventList, PassedEventsAreCountedOncePerRowAndTimeAndSortedByTime)
{
    CStratEventList list;
    list.resize(5);
    // Read as pairs with the times below: (3,200) twice counts once, (3,300) is the same row at
    // another time and counts again, and (7,-1) never fired and is left out. That leaves three,
    // sorted as 100, 200, 300.
    const int rows[] = {3, 3, 4, 3, 7};
    const int times[] = {200, 200, 100, 300, -1};
    for (size_t k = 0; k < 5; ++k) {
        list[k].nameEventId = rows[k];
        list[k].execGeoTime = times[k];
    }
    const auto passed = list.CollectPassedEvents();
    ASSERT_EQ(passed.size(), 3u);
    EXPECT_EQ(list.CountPassedEvents(), 3);
    EXPECT_EQ(passed[0].nameEventId, 4);
    EXPECT_EQ(passed[0].execGeoTime, 100);
    EXPECT_EQ(passed[1].execGeoTime, 200);
    EXPECT_EQ(passed[2].execGeoTime, 300);
    // A lookup by row gives the position in the list: row 4 is held by element 2. An unknown row
    // gives -1, and GetAt answers an index outside the list with a null pointer.
    EXPECT_EQ(list.FindByNameEventId(4), 2);
    EXPECT_EQ(list.FindByNameEventId(9), -1);
    EXPECT_EQ(list.GetAt(5), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
}

// An event of the trigger "X_NONE" never fires: it is no follower of its predecessor and no event
// of its technology.
TEST(CStratEventList, FollowersAndTechnologyEventsLeaveOutTheEventsThatNeverFire)
{
    CStratEventList list;
    list.resize(3);
    // Events 0 and 1 share technology 4 and all three share predecessor 7. Event 1 is missing from
    // both results only because of its trigger.
    const int kinds[] = {TRIGGER_TECH, TRIGGER_X_NONE, TRIGGER_WAIT};
    const int technologies[] = {4, 4, 5};
    for (size_t k = 0; k < 3; ++k) {
        list[k].triggerKind = kinds[k];
        list[k].tech1Index = technologies[k];
        list[k].predecessorEventId = 7;
    }
    EXPECT_EQ(list.CollectTechEvents(4), (std::vector<int>{0}));
    EXPECT_EQ(list.CollectTechEvents(5), (std::vector<int>{2}));
    EXPECT_EQ(list.CollectFollowers(7), (std::vector<int>{0, 2}));
    EXPECT_TRUE(list.CollectFollowers(8).empty());
}

// A skipped event is passed, neither counting down nor prepared, whatever it was before.
TEST(SubStratEventArm, ASkippedEventIsPassedAndNoLongerPrepared)
{
    // The two delays reach both armed states: 0 hours prepares the event at once and 2 hours start
    // a countdown. Skip has to clear either one.
    for (const float hours : {0.0f, 2.0f}) {
        SCOPED_TRACE(hours);
        SubStratEvent event;
        event.time = hours;
        event.Arm();
        ASSERT_TRUE(event.isPrepared || event.isCountingDown);
        event.Skip();
        EXPECT_FALSE(event.isPrepared);
        EXPECT_FALSE(event.isCountingDown);
        EXPECT_TRUE(event.isPassed);
    }
}

TEST(SubStratEventArm, DelaysAreTruncatedToWholeMinutesAndNonsenseIsClamped)
{
    struct Case { float hours; int countDown; bool prepared; };
    // Hours times 60, cut to whole minutes: 0.01 gives 0.6 and so 0, which prepares the event at
    // once, while 0.02 gives 1.2 and so 1. NaN counts as 0. Huge values are held at plus or minus
    // 2000000000, because converting a float outside the range of int is undefined in C++. Only a
    // count of exactly 0 is prepared.
    const Case cases[] = {{1.5f, 90, false}, {0.0f, 0, true}, {0.01f, 0, true}, {0.02f, 1, false},
                          {std::numeric_limits<float>::quiet_NaN(), 0, true}, {1.0e30f, 2000000000, false},
                          {-1.0e30f, -2000000000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours);
        SubStratEvent event;
        event.time = c.hours;
        event.Arm();
        EXPECT_EQ(event.countDown, c.countDown);
        EXPECT_EQ(event.isPrepared, c.prepared);
        EXPECT_EQ(event.isCountingDown, !c.prepared);
    }
}

TEST_F(StratEvents, StoryMissionsAreMadeThroughTheMaker)
{
    struct Made { int area; int event; int origin; bool announce; };
    std::vector<Made> made;
    // Records the request and makes no mission. The lambda refers to a local vector, so the maker
    // must not run after the test body ends. Returning null also shows that the event passes
    // without a mission.
    game->storyMissionMaker = [&made](int area, int event, int origin, bool announce) -> CMission* {
        made.push_back({area, event, origin, announce});
        return nullptr;
    };
    // Offers area 4 to origin 27 only, the origin asked for by "Cultist codes". Any other origin
    // gets -1, meaning no area.
    game->storyAreaPicker = [](int origin) { return origin == 27 ? 4 : -1; };
    // A story mission with an action of its own: only the named ones; others pass and chain.
    game->storyMissionList[0].name = "Cultist codes";
    game->ExecuteEventAction(Index("Harbour raid"));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].area, 4);
    EXPECT_EQ(made[0].event, Index("Harbour raid"));
    EXPECT_EQ(made[0].origin, 27);
    EXPECT_TRUE(made[0].announce);
    EXPECT_TRUE(Event("Harbour raid").isPassed);
    // The start of a story mission passes (not played, won): NOT_MISSION counts.
    EXPECT_TRUE(Event("Harbour aftermath").isCountingDown);
    EXPECT_FALSE(Event("Harbour mourning").isPassed);

    // Without an area for it, a mission that needs one is not made.
    game->storyMissionList[0].name = "First Starghost";
    // Clearing the flag lets the same event run a second time. This time the picker has no area,
    // so the list of requests stays at one while the event still passes.
    Event("Harbour raid").isPassed = false;
    game->ExecuteEventAction(Index("Harbour raid"));
    EXPECT_EQ(made.size(), 1u);
    EXPECT_TRUE(Event("Harbour raid").isPassed);
}

TEST_F(StratEvents, TheReticulanShipAndTheFirstStarghostFindTheirAreas)
{
    // Five areas: 0 a mutant base, 1 a player's base, 2 a player's capital with base, 3 a
    // player's area without base, 4 a cultists' base.
    CGeoAreas areas;
    // Owner and base are set separately, and a baseIndex of -1 means no base. Area 3 is there to
    // tell the two story missions apart: the Starghosts may pick it, the Reticulan ship may not.
    areas.resize(5);
    const int owners[] = {AREA_MUTANTS, AREA_PLAYER, AREA_PLAYER, AREA_PLAYER, AREA_CULTISTS};
    const int bases[] = {0, 1, 2, -1, 3};
    for (size_t a = 0; a < 5; ++a) {
        areas[a].areaeOwner = owners[a];
        areas[a].baseIndex = bases[a];
    }
    areas[2].capital = true;
    IStrategicAIWorld world;
    game->strategicAI.AttachGlobe(&areas, &world);
    struct Made { int area; int event; int origin; bool announce; };
    std::vector<Made> made;
    game->storyMissionMaker = [&made](int area, int event, int origin, bool announce) -> CMission* {
        made.push_back({area, event, origin, announce});
        return nullptr;
    };
    const int raid = Index("Harbour raid");
    // Runs one story through the same event by renaming its mission entry and clearing the passed
    // flag. The event has to pass on each run, whether or not a mission was asked for.
    auto run = [&](const char* story) {
        game->storyMissionList[0].name = story;
        Event("Harbour raid").isPassed = false;
        game->ExecuteEventAction(raid);
        EXPECT_TRUE(Event("Harbour raid").isPassed);
    };

    // The mutants' base is the only base of another power: always there, announced.
    run("Saving Reticulan ship");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].area, 0);
    EXPECT_EQ(made[0].event, raid);
    EXPECT_EQ(made[0].origin, 26);
    EXPECT_TRUE(made[0].announce);
    // Without it: the player's base that is not a capital.
    areas[0].areaeOwner = AREA_STARGHOSTS;
    // Of the player's areas only 1 is left: 2 is a capital and 3 has no base. The cultists' base
    // in area 4 is not taken as a substitute.
    run("Saving Reticulan ship");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1].area, 1);
    // Neither: no mission, the event is passed all the same.
    areas[1].capital = true;
    run("Saving Reticulan ship");
    EXPECT_EQ(made.size(), 2u);

    // The first Starghost: any of the player's areas, base or not.
    std::vector<int> seen;
    // The area is drawn at random, so the test collects the different results of 60 runs. With an
    // even choice among three areas, the chance of never seeing one of them is below one in a
    // billion.
    for (int k = 0; k < 60; ++k) {
        run("First Starghost");
        // The origin also proves that the last request comes from this run, since the earlier ones
        // carry origin 26.
        ASSERT_EQ(made.back().origin, 7);
        EXPECT_TRUE(made.back().announce);
        if (std::find(seen.begin(), seen.end(), made.back().area) == seen.end())
            seen.push_back(made.back().area);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // No player area: no mission.
    for (SubTerritory& area : areas)
        area.areaeOwner = AREA_CULTISTS;
    const size_t before = made.size();
    run("First Starghost");
    EXPECT_EQ(made.size(), before);
    // The areas and the world are locals and end before the game does, so the game has to let go
    // of its pointers here.
    game->strategicAI.AttachGlobe(nullptr, nullptr);
}

TEST_F(StratEvents, SavedStateLoadsByPositionOverTheConfiguredEvents)
{
    // One minute gives a useful mix to save: Landing passed, Scout report counting down from 90
    // and Old film still prepared.
    RunMinutes(1);
    const std::string saved = Save(game->stratEventList, lsmState);
    EXPECT_EQ(saved.rfind("StratEvent RECORD", 0), 0u) << saved;
    EXPECT_NE(saved.find("stratEventList ARRAY 15"), std::string::npos);
    EXPECT_EQ(saved.find("name"), std::string::npos);   // the file keys stay out of a save

    // As many events as saved, fewer and more. A list of 3 grows to the 15 saved ones, and a list
    // of 17 keeps its last two as they were.
    struct Case { size_t configured; size_t expected; };
    for (const Case c : {Case{15, 15}, Case{3, 15}, Case{17, 17}}) {
        SCOPED_TRACE(c.configured);
        CStratEventList list;
        list.resize(c.configured);
        // The last configured event is marked. With 15 events its countdown is overwritten by the
        // save but its name stays, and with 17 both survive.
        list[c.configured - 1].name = "configured";
        list[c.configured - 1].countDown = 33;
        ASSERT_EQ(Load(list, saved, lsmState), 0);
        ASSERT_EQ(list.size(), c.expected);
        EXPECT_TRUE(list[0].isPassed);
        EXPECT_EQ(list[0].execGeoTime, 8078472);
        EXPECT_TRUE(list[2].isCountingDown);
        EXPECT_EQ(list[2].countDown, 90);
        EXPECT_TRUE(list[3].isPrepared);
        if (c.configured == 17) {
            EXPECT_EQ(list.back().countDown, 33);   // beyond the saved ones: as configured
        }
        if (c.configured >= 15) {
            EXPECT_EQ(list[c.configured - 1].name, "configured");   // names are not in the save
        }
    }
    // Loaded into fresh events and saved again: the same bytes.
    CStratEventList again;
    ASSERT_EQ(Load(again, saved, lsmState), 0);
    EXPECT_EQ(Save(again, lsmState), saved);
    // The mission list holds nothing for a save game.
    CMissionList missions;
    // The text is no valid record, yet loading succeeds: with the state mask the mission list does
    // not read the stream at all.
    EXPECT_EQ(Load(missions, "garbage", lsmState), 0);
    EXPECT_TRUE(missions.empty());
}

TEST_F(StratEvents, BrokenFilesFailWithACode)
{
    const std::string good = StratEventFile({{"A", "WAIT", "1", "B"}});
    // Four kinds of damage: a text cut in half, a count far beyond the records that follow, a
    // negative count and a record of another name. Each has to end in a negative code, both as a
    // config table and as a save.
    const std::string events[] = {
        good.substr(0, good.size() / 2),
        strattest::CrLf("StratEvent RECORD\n  ListOfStratEvent ARRAY 99999999\n"),
        strattest::CrLf("StratEvent RECORD\n  ListOfStratEvent ARRAY -1\n"),
        strattest::CrLf("Nonsense RECORD\n"),
    };
    olk::CAssertReturnScope scope;
    for (const std::string& text : events) {
        SCOPED_TRACE(text.substr(0, 40));
        CStratEventList list;
        EXPECT_LT(Load(list, text, lsmTemplate), 0);
        EXPECT_LT(Load(list, text, lsmState), 0);
    }
    CMissionList missions;
    EXPECT_LT(Load(missions, strattest::CrLf("MissionList RECORD\n  ListOfMissionList ARRAY 2\n"), lsmTemplate), 0);
}

// The shipped story: the opening event passes at the first minute, its follower starts its script
// an hour and a half later and waits for it.
TEST(StratEventsOnShippedData, TheOpeningEventsRun)
{
    strattest::TestServices services;
    ConfigFile options;
    services.config = &options;
    const std::string dataPath = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
    olk::CFatVirtualFileSystem data(dataPath.c_str(), 65);
    ASSERT_TRUE(data.IsValid()) << dataPath;
    // The file system and the factory have to be in place before the root is created. The inner
    // block ends the root first, so both are still there while it is destroyed.
    olk::g_vfs = &data;
    CGameRoot::SetStratGameFactory(&CStratGame::Create);
    {
        CGameRoot root;
        auto* game = dynamic_cast<CStratGame*>(root.GetStratGame());
        ASSERT_NE(game, nullptr);
        root.InitNewGame();
        root.ResumeStratGame();
        const CStratEventList& events = game->stratEventList;
        ASSERT_EQ(events.size(), 8u);
        for (const SubStratEvent& event : events) {
            SCOPED_TRACE(event.name.c_str());
            // With the shipped tables no event may be left without its Event row, and no trigger
            // keyword may be unknown.
            EXPECT_GE(event.nameEventId, 0);
            EXPECT_NE(event.triggerKind, TRIGGER_UNKNOWN);
        }
        EXPECT_GE(events.FindByName("Event \"Astronomical observation\""), 0);
        EXPECT_GE(events.FindByName("First \"normal\" mission appears"), 0);
        EXPECT_GE(events.FindByName("First Human"), 0);
        game->SetGameSpeed(3);
        game->RunTicks(300);
        const SubStratEvent* drill = events.GetAt(events.FindByName("Deploy drill"));
        const SubStratEvent* parley = events.GetAt(events.FindByName("First parley"));
        ASSERT_TRUE(drill && parley);
        EXPECT_TRUE(drill->isPassed);
        // Neither prepared nor passed is the state in between: the event has been taken up but
        // waits for the end of its script.
        EXPECT_FALSE(parley->isPrepared);   // its script runs
        EXPECT_FALSE(parley->isPassed);
        root.SuspendStratGame();
    }
    CGameRoot::SetStratGameFactory(nullptr);
    olk::g_vfs = nullptr;
}

TEST(StratEventsOnShippedData, FirstHumanPlacesTheInitialSquadUnlessTheOpeningMissionCameFirst)
{
    strattest::TestServices services;
    ConfigFile options;
    services.config = &options;
    const std::string dataPath = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
    olk::CFatVirtualFileSystem data(dataPath.c_str(), 65);
    ASSERT_TRUE(data.IsValid()) << dataPath;
    olk::g_vfs = &data;
    CGameRoot::SetStratGameFactory(&CStratGame::Create);
    {
        CGameRoot root;
        auto* game = dynamic_cast<CStratGame*>(root.GetStratGame());
        ASSERT_NE(game, nullptr);
        root.InitNewGame();
        // A story mission "First Human" for the first event that is not a start event.
        int index = 0;
        // Start events are prepared as soon as they are read, so the test borrows the first event
        // of another kind. The check after the loop guards against a list that holds only start
        // events.
        while (size_t(index) < game->stratEventList.size() && game->stratEventList[size_t(index)].triggerKind == TRIGGER_X_START)
            ++index;
        ASSERT_LT(size_t(index), game->stratEventList.size());
        SubMissionList story;
        story.name = "First Human";
        story.eventId = game->stratEventList[size_t(index)].nameEventId;
        game->storyMissionList.push_back(story);
        std::vector<int> origins;
        // Records the origins asked for. The list has to stay empty, since without a home area the
        // maker is not called at all.
        game->storyMissionMaker = [&origins](int, int, int origin, bool) -> CMission* {
            origins.push_back(origin);
            return nullptr;
        };

        // A game that began with the opening mission keeps its soldiers.
        game->strategicAI.wasTutorialMission = true;
        // One soldier is already there. After the first run he is still the only one and the squad
        // has no unit in slot 0, so the event passed without touching the barracks.
        ASSERT_EQ(game->barracks.AddUnit(1, 1, 0), 0);
        game->ExecuteEventAction(index);
        EXPECT_TRUE(game->stratEventList[size_t(index)].isPassed);
        EXPECT_EQ(game->barracks.GetUnitCount(), 1);
        EXPECT_EQ(game->GetSquad().GetUnit(0), nullptr);

        game->stratEventList[size_t(index)].isPassed = false;
        game->strategicAI.wasTutorialMission = false;
        game->ExecuteEventAction(index);
        EXPECT_TRUE(game->stratEventList[size_t(index)].isPassed);
        // The initial squad replaces every soldier there was, in order into the slots.
        ASSERT_EQ(game->barracks.GetUnitCount(), 4);
        // The ids start again at 0 and match the slots, so the earlier soldier is gone and not
        // merely joined by four others.
        for (int slot = 0; slot < 4; ++slot) {
            SCOPED_TRACE(slot);
            const CStratUnit* unit = game->GetSquad().GetUnit(slot);
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->id, slot);
            EXPECT_TRUE(unit->isInActiveSquad);
            EXPECT_FALSE(game->barracks.IsCrewMember(slot));
        }
        EXPECT_EQ(game->GetSquad().GetUnit(4), nullptr);
        EXPECT_EQ(game->barracks.activeUnitId, 0);
        // Without a globe there is no home area: no mission, the camera stays.
        EXPECT_EQ(game->FindHomeArea(), -1);
        EXPECT_TRUE(origins.empty());
        EXPECT_EQ(game->centerPointRequest, -1);

        // The moon mission is played at once: it becomes the root's mission and the globe
        // window is asked for the briefing.
        auto moon = std::make_unique<CMission>();
        // The plain pointer is taken before the mission moves into the manager, which owns it from
        // then on. The maker below hands out this same mission, so StartMoonMission can return the
        // id it got on being added.
        CMission* moonMission = moon.get();
        const int moonId = game->missionManager.AddMission(std::move(moon));
        game->storyMissionMaker = [&](int area, int event, int origin, bool announce) -> CMission* {
            EXPECT_EQ(area, -1);
            EXPECT_EQ(event, -1);
            EXPECT_EQ(origin, 30);
            EXPECT_FALSE(announce);
            return moonMission;
        };
        EXPECT_FALSE(game->briefingRequest);
        EXPECT_EQ(game->StartMoonMission(), moonId);
        EXPECT_EQ(root.GetMission(), moonMission);
        EXPECT_EQ(game->GetCurrentMission(), moonMission);
        EXPECT_TRUE(game->briefingRequest);
        // The root lets go of the mission before the block ends, because the mission belongs to
        // the game's manager and is destroyed with it.
        root.SetMission(nullptr);
    }
    CGameRoot::SetStratGameFactory(nullptr);
    olk::g_vfs = nullptr;
}

TEST_F(StratEvents, AnAttackOnTheFlyingBaseIsPlayedAtOnce)
{
    CMission attack;
    std::vector<int> origins;
    // An attack on the flying base has no area on the globe, so the maker gets -1, and the mission
    // is not announced. Only origin 24 yields a mission, a local one the manager does not own.
    game->storyMissionMaker = [&](int area, int, int origin, bool announce) -> CMission* {
        EXPECT_EQ(area, -1);
        EXPECT_FALSE(announce);
        origins.push_back(origin);
        return origin == 24 ? &attack : nullptr;
    };
    // Rebels whose mission could not be made ask for nothing.
    game->storyMissionList[0].name = "Rebels attack Laputa";
    game->ExecuteEventAction(Index("Harbour raid"));
    EXPECT_FALSE(game->briefingRequest);
    Event("Harbour raid").isPassed = false;
    game->storyMissionList[0].name = "Attack on Laputa";
    game->ExecuteEventAction(Index("Harbour raid"));
    // Both stories reached the maker, 28 for the rebels and 24 for the attack. Only the second got
    // a mission, and only then is the briefing asked for.
    EXPECT_EQ(origins, (std::vector<int>{28, 24}));
    EXPECT_TRUE(game->briefingRequest);
    EXPECT_TRUE(Event("Harbour raid").isPassed);
    EXPECT_EQ(game->GetCurrentMission(), nullptr);   // no game root to hold it
}
