// The strategic AI's mission maker on a small world: six areas with base sites and three player
// areas without, every area a neighbour of every other; a mission template for every environment.

#include "game/strat/missions/StrategicAI.h"

#include "game/globe/geosphere/SubTerritory.h"
#include "game/strat/core/CStratGame.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/strat/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The tests here drive the strategic AI from the raising of missions through requests and story
// missions to outcomes and the filling of squads. MissionWorld stands in for the globe, bases,
// events and diplomacy: it answers queries from plain fields and writes each command down as a
// text line in calls. MissionMaking builds the areas, the game and the tables and attaches them to
// the AI before a test body runs; the later fixtures derive from it and add table rows or
// ready-made missions. A test then calls the AI through ai() and checks the mission, the slot of
// its area and the recorded calls. Random choices are checked by repetition or by tracing the
// draws.
enum Areas { PLAYER_CAPITAL, HUMAN_CAPITAL, MUTANT_SITE, CULTIST_SITE, CYBORG_SITE, PSIONIC_SITE, AREA_COUNT = 9 };

// The const methods are questions with fixed or field-driven answers, the others are commands that
// leave a line in calls. Changing the text of a line breaks the tests that compare it word for
// word.
class MissionWorld : public IStrategicAIWorld
{
public:
    // Base and point share one number, and SetUp gives base sites the number of their area, so
    // tests can compare geoPointId with an area constant.
    int BaseGeoPoint(int base) const override { return base; }
    bool PointLongitude(int point, float& longitude) const override
    {
        // Points outside the list, such as -1 or 17 with six longitudes, give false and leave the
        // output as it was. The day-mission test depends on that refusal.
        if (point < 0 || size_t(point) >= longitudes.size())
            return false;
        longitude = longitudes[size_t(point)];
        return true;
    }
    // A defence strength exists at base 0 alone, the player capital's. The other bases report 0
    // whatever a test sets.
    int BaseDefence(int base) const override { return base == 0 ? defence : 0; }
    void PlaceCandidateMarker(int origin, int point) override { calls.push_back("candidate " + std::to_string(origin) + " " + std::to_string(point)); }
    void ShowMissionMarker(CMission& mission) override { calls.push_back("marker " + std::to_string(mission.id)); }
    void PostNewMission(CMission& mission) override { calls.push_back("notify " + std::to_string(mission.id)); }
    void OnMissionCreated(CMission& mission) override { calls.push_back("created " + std::to_string(mission.id)); }
    // Names are matched exactly against the events a test has entered, and -1 stands for an event
    // that does not exist. That differs from an event that exists but has not passed.
    int FindEvent(const char* name) const override
    {
        const auto found = events.find(name);
        return found == events.end() ? -1 : found->second;
    }
    bool IsEventPassed(int event) const override { return passed.count(event) > 0; }
    // "Ghoul" is the one unit that cannot be built, which lets squad tests provoke a placeholder.
    // The name is turned into a std::string so that the text is compared and not the pointer.
    bool CanBuildUnit(const char* unitName, int) const override { return std::string(unitName) != "Ghoul"; }
    // The player's areas 0, 6, 7 and 8 all answer with capital 0; the remaining areas have none.
    int CapitalOf(int area) const override { return area == PLAYER_CAPITAL || area >= 6 ? PLAYER_CAPITAL : -1; }
    int GetRelationValue(int faction) const override { return faction == AREA_HUMAN ? relation : 0; }
    // The flag becomes 1 or 0 in the text, so switching on the relation of race 2 is recorded as
    // "relation 2 1".
    void SetDiplomacyRelation(int race, bool on) override { Log("relation", race, on); }
    void ChainEvents(int event, bool played, bool won) override { Log("chain " + std::to_string(event), played, won); }
    void QueueAreaLost(int area, bool throughMission) override { Log("lost", area, throughMission); }
    void DamageTracksOf(int area) override { Log("tracks", area, 0); }
    void DemolishAllBuildings(int base) override { Log("demolish", base, 0); }
    // std::to_string writes a float with six decimals, so half the militia of base 0 is recorded
    // as "militia 0.500000 0 0".
    void LoseMilitia(int base, float fraction) override { Log("militia " + std::to_string(fraction), base, 0); }
    // Faction 2 stands out with trend 1 while the rest have 4. The diplomacy test expects a change
    // line for faction 2 alone.
    int GetTrend(int faction) const override { return faction == 2 ? 1 : 4; }
    void ResetTrends() override { calls.push_back("reset"); }
    void LogDeathInCombat(int race, int count) override { Log("death", race, count); }
    void LogInCombat(int race) override { Log("combat", race, 0); }
    void LogAssault(int race, bool capital) override { Log("assault", race, capital); }
    void LogHelp(int race, bool won) override { Log("help", race, won); }
    void LogIgnore(int race, bool won) override { Log("ignore", race, won); }
    void LogDiplomacyChange(int faction, int trend) override { Log("change", faction, trend); }
    // The units are appended to what the caller already holds, and only for base 0.
    void CollectDefenders(int base, std::vector<DefendingUnits>& out) const override
    {
        if (base == 0)
            out.insert(out.end(), defenders.begin(), defenders.end());
    }
    void Log(const std::string& what, int a, int b) { calls.push_back(what + " " + std::to_string(a) + " " + std::to_string(b)); }

    // One longitude for each of the six base sites. At the default 0 the hour of the game clock is
    // also the local hour.
    std::vector<float> longitudes = std::vector<float>(6, 0.0f);
    std::vector<DefendingUnits> defenders;   // the militia of base 0
    int defence = 0;
    int relation = 0;   // faction 1's
    // Lines pile up in call order until a test clears them, so a test looks at the last line or
    // clears the list first when earlier steps may have written to it.
    std::vector<std::string> calls;
    std::map<std::string, int> events;
    std::set<int> passed;
};

// googletest builds a new fixture for each test, so mission ids start at 0 again and no table row,
// slot or call carries over.
class MissionMaking : public testing::Test
{
protected:
    void SetUp() override
    {
        // The order follows the Areas enum. The last three entries are the player areas without a
        // name, 6 to 8.
        const int owners[AREA_COUNT] = {AREA_PLAYER, AREA_HUMAN,  AREA_MUTANTS, AREA_CULTISTS, AREA_CYBORG,
                                        AREA_PSIONIC, AREA_PLAYER, AREA_PLAYER, AREA_PLAYER};
        areas.resize(AREA_COUNT);
        for (int a = 0; a < AREA_COUNT; ++a) {
            SubTerritory& area = areas[size_t(a)];
            area.areaeOwner = owners[a];
            // Areas 6 to 8 get base index -1. They can be owned and be neighbours, but a mission
            // asked for area 6 is expected to fail for want of a base site.
            area.baseIndex = a < 6 ? a : -1;
            area.climate = "Temperate";
            area.pmd = a;
            // Each area is linked to the eight others, so neighbourhood never keeps an attacker
            // away; only the owners of the areas do.
            for (int b = 0; b < AREA_COUNT; ++b)
                if (b != a)
                    area.AddNeighbour(b, -1, false);
        }
        // The two capital flags matter for the environment type: the tests expect type 3 at the
        // player's capital and type 4 at the faction's.
        areas[PLAYER_CAPITAL].capital = true;
        areas[HUMAN_CAPITAL].capital = true;
        game = std::make_unique<CStratGame>(nullptr);
        // Kept before a test can move the clock, since SetDays counts from it. Tests that write
        // the clock directly leave this base aside.
        start = game->time.time;
        // The AI gets pointers to fixture members, so tests that later change an area or the world
        // change what the AI sees.
        ai().AttachGlobe(&areas, &world);
        // The player controls one area in the AI's list, although areas 6 to 8 also carry the
        // player as owner. The raider test relies on this difference and later lists all four.
        ai().player.controlledAreas = {PLAYER_CAPITAL};
        // One template for every environment type, named after a "Plains" environment.
        for (int type = 1; type <= 8; ++type) {
            // The eight environments share one name and differ by type, so a mission of each type
            // from 1 to 8 can find the single template below.
            CMissionEnvirRecord environment;
            environment.name = "Plains";
            environment.envirType = type;
            database.db().missionEnvirTable.Records().push_back(environment);
        }
        CMissionTemplateRecord plains;
        // The template is tied to the environment by missionEnvirName and has the climate given to
        // the areas. As it is the only one, a test can foretell the chosen template, or clear the
        // table to make the choice fail.
        plains.name = "Plains1";
        plains.missionEnvirName = "Plains";
        plains.climate = "Temperate";
        plains.phases = 1;
        database.db().missionTemplateTable.Records().push_back(plains);
    }
    // The AI is a member of the game, so this is valid only once SetUp has created the game.
    StrategicAI& ai() { return game->strategicAI; }
    // Days after the clock the game started with.
    void SetDays(double days) { game->time.time = start + int32_t(days * 86400.0); }
    CMission* Mission(int id) { return game->missionManager.FindMission(id); }
    void AddObjective(int origin, int objective)
    {
        // With a single row for an origin the objective is certain whatever the draw gives, which
        // is how tests force one.
        COrigObjectRecord row;
        row.originCode = origin;
        row.objectiveCode = objective;
        database.db().origObjectTable.Records().push_back(row);
    }

    // The services and the database are declared before the game, so they exist when it is created
    // and are destroyed after it.
    strattest::TestServices services;
    unittest::Database database;
    std::unique_ptr<CStratGame> game;
    CGeoAreas areas;
    MissionWorld world;
    int32_t start = 0;
};

// The expected codes are 1 for day, 2 for night and 4 for twilight. Fifteen degrees make an hour,
// added to the clock hour and wrapped into 0 to 23. The rows pin the edges: hour 4 is still night,
// 5 and 7 are twilight, 8 and 18 day, 19 twilight and 22 night again.
TEST(MissionDayTime, LongitudeAndClockGiveDayNightOrTwilight)
{
    struct Case
    {
        float longitude;
        int32_t seconds;
        int expected;
    };
    const Case cases[] = {
        {-170.0f, 2 * 3600, 1},   // -11 + 2: wrapped to 15
        {-90.0f, 10800, 4},       // -6 + 3: wrapped to 21, twilight (kept negative it would be day)
        {0.0f, 0, 2},
        {0.0f, 4 * 3600 + 3599, 2},
        {0.0f, 5 * 3600, 4},
        {0.0f, 7 * 3600, 4},
        {0.0f, 8 * 3600, 1},
        {0.0f, 18 * 3600, 1},
        {0.0f, 19 * 3600, 4},
        {0.0f, 22 * 3600, 2},
        {90.0f, 20 * 3600, 2},           // 6 + 20 = 26: 2 in the next day
        {-179.0f, 3 * 86400, 1},         // whole days drop out: -11 gives 13
        {45.0f, 10 * 86400 + 3600, 2},       // 3 + 1
        {45.0f, 10 * 86400 + 2 * 3600, 4},   // 3 + 2
    };
    for (const Case& c : cases) {
        // Adds the longitude and seconds to a failure message, since the rows share one EXPECT
        // line.
        SCOPED_TRACE(testing::Message() << c.longitude << " " << c.seconds);
        EXPECT_EQ(StrategicAI::DayTimeAt(c.longitude, c.seconds), c.expected);
    }
}

TEST_F(MissionMaking, MissionsWithoutAGlobePointAreDayMissions)
{
    // Neither -1 nor 17 has a longitude in the world, so no local hour can be worked out and day
    // is the answer.
    EXPECT_EQ(ai().DayTime(-1), 1);
    EXPECT_EQ(ai().DayTime(17), 1);
    // A real point for contrast: -90 degrees are -6 hours, and 3 o'clock makes -3, wrapped to 21,
    // which is twilight.
    world.longitudes[2] = -90.0f;
    game->time.time = 10800;
    EXPECT_EQ(ai().DayTime(2), 4);
}

TEST_F(MissionMaking, AnAreaMissionIsSetUpRecordedAndAnnounced)
{
    // The area must be known to the player: a mission in an unknown mutant area stays without a
    // template, as a later test shows.
    ai().player.exploredAreas = {HUMAN_CAPITAL};
    // -170 degrees give -11 whole hours; with 2 o'clock that is -9, wrapped to 15, so the mission
    // is expected by day.
    world.longitudes[HUMAN_CAPITAL] = -170.0f;
    game->time.time = 2 * 3600;
    AddObjective(0, 3);
    // Origin 0 goes into slot 0 of the area here. The slot number comes back in territoryMission
    // and as the place where the area keeps the mission id.
    const int id = ai().CreateAreaMission(HUMAN_CAPITAL, 0, 0, false, true);
    ASSERT_EQ(id, 0);
    const CMission* mission = Mission(id);
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->geoPointId, HUMAN_CAPITAL);
    EXPECT_EQ(mission->locationId, HUMAN_CAPITAL);
    EXPECT_EQ(mission->dayTime, 1);
    EXPECT_EQ(mission->missionOrigin, 0);
    EXPECT_EQ(mission->territoryMission, 0);
    EXPECT_EQ(mission->lifeTime, CMission::NEW_LIFETIME);
    EXPECT_FALSE(mission->biggerCapsule);
    EXPECT_EQ(mission->briefingOption, 2);   // a capital is known
    EXPECT_EQ(mission->missionObjective, 3);
    EXPECT_EQ(mission->envirType, 4);        // a faction capital
    // ASSERT stops the test here on a null template, because the next line dereferences it.
    ASSERT_NE(mission->GetTemplate(), nullptr);
    EXPECT_STREQ(mission->GetTemplate()->name.c_str(), "Plains1");
    EXPECT_EQ(mission->powerBalance.race, AREA_HUMAN);
    EXPECT_FALSE(mission->powerBalance.isFriend);
    // Which foe appears is left to a draw. Unequal flags mean that exactly one of the two is set.
    EXPECT_NE(mission->powerBalance.isFoe1, mission->powerBalance.isFoe2);
    EXPECT_TRUE(mission->shown);
    EXPECT_EQ(mission->announceKind, 1);
    EXPECT_EQ(areas[HUMAN_CAPITAL].GetMissionSlot(0), id);
    // The order counts too: the world hears of the creation before the notification.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"created 0", "notify 0"}));

    // A player-area mission with the request flag shows its marker without notification.
    const int second = ai().CreateAreaMission(PLAYER_CAPITAL, 6, 1, true, false);
    ASSERT_EQ(second, 1);
    EXPECT_EQ(Mission(second)->announceKind, 2);
    EXPECT_EQ(Mission(second)->envirType, 3);
    EXPECT_EQ(Mission(second)->powerBalance.race, 1);   // the player's areas count as race 1
    EXPECT_EQ(Mission(second)->missionObjective, 10);   // known, a weak base: defend it
    EXPECT_EQ(areas[PLAYER_CAPITAL].GetMissionSlot(1), second);
    EXPECT_EQ(world.calls.back(), "marker 1");
}

TEST_F(MissionMaking, EmptyObjectiveListsAndMissingTemplates)
{
    // No objectives configured for the origin: objective 0 and no draw for it.
    ai().player.exploredAreas = {CYBORG_SITE};
    // TraceDraws appends two numbers for a draw, first its limit and then its result. Even
    // positions therefore hold limits, and the eight entries expected below are four draws.
    std::vector<int> draws;
    ai().TraceDraws(&draws);
    const int id = ai().CreateAreaMission(CYBORG_SITE, 0, 0, false, false);
    // Tracing is switched off before the checks, so that the later missions of this test add no
    // entries to the list.
    ai().TraceDraws(nullptr);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Mission(id)->missionObjective, 0);
    // Draws: the discarded random(3), the briefing option of an unknown non-capital, the
    // environment, then the power balance's foe draw of a mutant origin.
    ASSERT_EQ(draws.size(), 8u);
    EXPECT_EQ(draws[0], 3);
    EXPECT_EQ(draws[2], 2);
    EXPECT_EQ(draws[4], 1);       // the one environment of type 1 was collected
    EXPECT_EQ(draws[6], 10000);

    // No template for the environment: the making fails and nothing is kept.
    database.db().missionTemplateTable.Records().clear();
    // One mission was already made above, so the failed attempt is measured against this count and
    // not against zero.
    const int before = game->missionManager.GetMissionCount();
    EXPECT_EQ(ai().CreateAreaMission(CYBORG_SITE, 0, 1, false, false), -1);
    EXPECT_EQ(game->missionManager.GetMissionCount(), before);
    // The failed mission was meant for slot 1, as slot 0 still holds the first mission. An empty
    // slot 1 shows that nothing was registered.
    EXPECT_FALSE(areas[CYBORG_SITE].IsMissionSlotOccupied(1));
    // No base site: no mission.
    EXPECT_EQ(ai().CreateAreaMission(6, 4, 0, false, false), -1);
}

TEST_F(MissionMaking, AnUnexploredFactionAreaIsScoutedForItsMission)
{
    ai().player.unexploredAreas = {CYBORG_SITE};
    // The area starts as unexplored, and making the mission itself moves it to explored before the
    // mission is shown.
    const int id = ai().CreateAreaMission(CYBORG_SITE, 0, 0, false, true);
    ASSERT_GE(id, 0);
    EXPECT_EQ(ai().player.AreaState(CYBORG_SITE), AREA_EXPLORED);
    EXPECT_TRUE(Mission(id)->shown);

    // A mutant-area mission the player does not know stays hidden and unprepared.
    const int hidden = ai().CreateAreaMission(MUTANT_SITE, 16, 0, false, true);
    ASSERT_GE(hidden, 0);
    // The slot is taken even though the mission is hidden and has no template, so code that walks
    // the slots must expect a null template.
    EXPECT_FALSE(Mission(hidden)->shown);
    EXPECT_EQ(Mission(hidden)->GetTemplate(), nullptr);
    EXPECT_EQ(areas[MUTANT_SITE].GetMissionSlot(0), hidden);
}

TEST_F(MissionMaking, NoWaveWithinAThirdOfADay)
{
    areas[HUMAN_CAPITAL].mutantThreat = 1000.0f;
    ai().player.exploredAreas = {HUMAN_CAPITAL};
    // The mark is set at day 0 and the wait is measured from it.
    ai().lastMissionTimeBookmark = ai().AddBookmark();
    std::vector<int> draws;
    ai().TraceDraws(&draws);
    // 0.29 days are 25056 seconds, just short of the wait.
    SetDays(0.29);
    ai().MissionWave();
    // Counting missions alone would not do, since a wave may end without one. No draws at all
    // shows that the wave stopped before weighing candidates.
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(game->missionManager.GetMissionCount(), 0);
    // 0.31 days are 26784 seconds, so the limit lies between the two values. Whether a mission
    // comes of it is random and not checked.
    SetDays(0.31);
    ai().MissionWave();
    ai().TraceDraws(nullptr);
    EXPECT_FALSE(draws.empty());   // the candidates were weighed
}

// One candidate, the strongest: its v is the pressure, 0.2 here, so it is made with the chance
// 0.04 / 1.04.
TEST_F(MissionMaking, TheStrongestCandidateIsMadeWithThePressuresOdds)
{
    areas[HUMAN_CAPITAL].mutantThreat = 1000.0f;
    ai().player.exploredAreas = {HUMAN_CAPITAL};
    SetDays(10);
    // The factor is one day divided by 86400 seconds, which turns the clock into days, the unit of
    // the bookmarks.
    const float now = float(game->time.time) * 0.000011574074f;
    int made = 0;
    for (int k = 0; k < 10000; ++k) {
        // A mark 0.4 days old is past the minimum wait of the test before. It is set anew each
        // round because a mission that was made renews it, which would block the next waves.
        ai().timeBookmarks = {now - 0.4f};
        ai().bookmarkShift = 0;
        ai().lastMissionTimeBookmark = 0;
        const int before = game->missionManager.GetMissionCount();
        ai().MissionWave();
        // Missions stay in the manager, so the growth of the count is what this round made.
        made += game->missionManager.GetMissionCount() - before;
        // A mission that was made occupies slot 0. Without clearing it the area would be full for
        // the following rounds and the share would come out too low.
        areas[HUMAN_CAPITAL].ClearMissionSlot(0);
    }
    // The expected share is about 0.038. Over 10000 rounds its standard deviation is about 0.002,
    // so the margin of 0.01 leaves room for roughly five.
    EXPECT_NEAR(made / 10000.0, 0.04 / 1.04, 0.01);
}

TEST_F(MissionMaking, AVisibleWaveRenewsTheMarksOfItsSides)
{
    areas[HUMAN_CAPITAL].mutantThreat = 1000.0f;
    ai().player.exploredAreas = {HUMAN_CAPITAL};
    // The two marks get the indices 0 and 1, so a renewed mark is recognised by index 2 below.
    ai().lastMissionTimeBookmark = ai().AddBookmark();
    ai().lastCultistMissionTimeBookmark = ai().AddBookmark();
    // Ten days of pressure: the mutant candidate of the explored faction capital is all but sure.
    int made = -1;
    // The clock moves on a day for each failed try, which raises the pressure, and the loop ends
    // at the first mission so that only one renewal happens.
    for (int day = 10; day < 60 && made < 0; ++day) {
        SetDays(day);
        ai().MissionWave();
        if (game->missionManager.GetMissionCount() > 0)
            made = day;
    }
    ASSERT_GE(made, 0);
    const CMission* mission = Mission(0);
    EXPECT_EQ(mission->missionOrigin, 0);
    EXPECT_EQ(mission->locationId, HUMAN_CAPITAL);
    EXPECT_EQ(ai().lastMissionTimeBookmark, 2);   // the general mark renewed
    EXPECT_NEAR(ai().DaysSince(ai().lastMissionTimeBookmark), 0.0f, 1e-4);
    EXPECT_EQ(ai().lastCultistMissionTimeBookmark, 1);   // no cultist mission: kept
}

TEST_F(MissionMaking, AOneAreaPlayerNeverMeetsRaiders)
{
    ai().wargotsOn = true;
    ai().starghostsOn = true;
    ai().lastWargotMissionTimeBookmark = ai().AddBookmark();
    ai().lastStarghostMissionTimeBookmark = ai().AddBookmark();
    SetDays(5);
    // Several known areas offer targets, so an empty result comes from the size of the player's
    // realm and not from a lack of places.
    ai().player.exploredAreas = {HUMAN_CAPITAL, CYBORG_SITE, MUTANT_SITE, CULTIST_SITE};
    auto raiders = [&]() {
        int count = 0;
        // Candidates depend on draws, so a single round without raiders would prove little. Two
        // hundred rounds are summed instead.
        for (int round = 0; round < 200; ++round) {
            std::vector<MissionCandidate> candidates;
            ai().CollectCandidates(candidates);
            for (const MissionCandidate& c : candidates)
                count += c.origin == 2 || c.origin == 3 || c.origin == 6 || c.origin == 7 || c.origin == 15 || c.origin == 17;
        }
        return count;
    };
    EXPECT_EQ(raiders(), 0);
    // With four areas the player faces them.
    ai().player.controlledAreas = {PLAYER_CAPITAL, 6, 7, 8};
    // Only the list of controlled areas has changed since the zero count, which ties the raiders
    // to the number of the player's areas.
    EXPECT_GT(raiders(), 0);
}

TEST_F(MissionMaking, AnAreaWithOnlySlotTwoFreeGetsOnlyCultistCandidates)
{
    ai().cultistsOn = true;
    ai().wargotsOn = true;
    ai().lastWargotMissionTimeBookmark = ai().AddBookmark();
    ai().lastCultistMissionTimeBookmark = ai().AddBookmark();
    SetDays(20);
    areas[PLAYER_CAPITAL].mutantThreat = 1000.0f;
    // 99 is no real mission id. It merely marks slot 0 as occupied, and no mission has to exist
    // for that.
    areas[PLAYER_CAPITAL].SetMissionSlot(0, 99);
    int cultist = 0;
    for (int round = 0; round < 100; ++round) {
        std::vector<MissionCandidate> candidates;
        ai().CollectCandidates(candidates);
        for (const MissionCandidate& c : candidates) {
            // Candidates for other areas may turn up in the same list and say nothing about the
            // occupied slot.
            if (c.area != PLAYER_CAPITAL)
                continue;
            EXPECT_EQ(c.origin, 10);
            EXPECT_EQ(c.slot, 2);   // the free slot, not the occupied slot 0
            ++cultist;
        }
    }
    // About 96 hits are expected, so a bound of 80 lies far outside chance.
    EXPECT_GT(cultist, 80);   // 25 / 26 of the rounds
}

TEST_F(MissionMaking, CandidateMarkersFollowTheFlag)
{
    areas[HUMAN_CAPITAL].mutantThreat = 1000.0f;
    ai().player.exploredAreas = {HUMAN_CAPITAL};
    std::vector<MissionCandidate> candidates;
    // A single collection may come up empty by its draws, so it is repeated up to twenty times
    // until there is a candidate.
    for (int round = 0; round < 20 && candidates.empty(); ++round)
        ai().CollectCandidates(candidates);
    ASSERT_FALSE(candidates.empty());
    EXPECT_TRUE(world.calls.empty());
    ai().candidateMarkers = true;
    // Without this the loop condition would be false at once and nothing would be collected with
    // the flag on.
    candidates.clear();
    for (int round = 0; round < 20 && candidates.empty(); ++round)
        ai().CollectCandidates(candidates);
    ASSERT_FALSE(candidates.empty());
    // The text holds origin 0 and geosphere point 1, the human capital's, since points carry the
    // numbers of their bases.
    EXPECT_EQ(world.calls.front(), "candidate 0 1");
}

TEST_F(MissionMaking, OneReconnaissanceAtATime)
{
    ai().player.unexploredAreas = {HUMAN_CAPITAL, CYBORG_SITE};
    // Asking for an unexplored area gives a mission of origin 21, the reconnaissance, and sets the
    // flag that turns the second request away.
    const int id = ai().RequestAreaMission(HUMAN_CAPITAL);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Mission(id)->missionOrigin, 21);
    EXPECT_TRUE(Mission(id)->shown);
    EXPECT_TRUE(ai().isReckonMission);
    // FindScouting gives a position in the scouting list, so 0 means the first entry and -1 that
    // the area is not being scouted.
    EXPECT_EQ(ai().player.FindScouting(HUMAN_CAPITAL), 0);
    EXPECT_EQ(world.calls, std::vector<std::string>{"marker 0"});
    EXPECT_EQ(ai().RequestAreaMission(CYBORG_SITE), -1);
    EXPECT_EQ(ai().player.FindScouting(CYBORG_SITE), -1);   // no scouting began
    EXPECT_EQ(game->missionManager.GetMissionCount(), 1);
}

TEST_F(MissionMaking, RequestsByKnowledgeAndOwner)
{
    EXPECT_EQ(ai().RequestAreaMission(MUTANT_SITE), -1);      // unknown
    EXPECT_EQ(ai().RequestAreaMission(PLAYER_CAPITAL), -1);   // controlled
    EXPECT_EQ(ai().RequestAreaMission(-3), -1);

    // All of them become explored at once, so from here on the owner of the area and the events
    // decide the answer, not the player's knowledge.
    ai().player.exploredAreas = {CULTIST_SITE, MUTANT_SITE, HUMAN_CAPITAL, CYBORG_SITE, PSIONIC_SITE};
    const int cult = ai().RequestAreaMission(CULTIST_SITE);
    ASSERT_GE(cult, 0);
    EXPECT_EQ(Mission(cult)->missionOrigin, 19);
    EXPECT_EQ(Mission(cult)->announceKind, 2);
    EXPECT_EQ(areas[CULTIST_SITE].GetMissionSlot(0), cult);
    EXPECT_EQ(world.calls.back(), "notify " + std::to_string(cult));
    // A mission already on show in slot 0 blocks a second request, unlike the hidden one in the
    // next test.
    EXPECT_EQ(ai().RequestAreaMission(CULTIST_SITE), -1);   // shown already in slot 0
    const int mutants = ai().RequestAreaMission(MUTANT_SITE);
    ASSERT_GE(mutants, 0);
    EXPECT_EQ(Mission(mutants)->missionOrigin, 20);

    // Faction areas need their first-mission event; faction 2 falls back to the normal one.
    EXPECT_EQ(ai().RequestAreaMission(HUMAN_CAPITAL), -1);
    world.events["First \"normal\" mission appears"] = 5;
    // Event 5 exists by now, yet the psionic area is refused while the cyborg area gets its
    // mission from the same event.
    EXPECT_EQ(ai().RequestAreaMission(PSIONIC_SITE), -1);   // faction 3 looks at its own only
    const int cyborg = ai().RequestAreaMission(CYBORG_SITE);
    ASSERT_GE(cyborg, 0);
    EXPECT_EQ(Mission(cyborg)->missionOrigin, 0);   // the event has not passed
    world.passed.insert(5);
    game->wasFirstCyborgMission = 2;
    // Passed: a welcome (a draw above 500) gives origin 0, else an assault request (18).
    std::set<int> origins;
    // Thirty requests give both results of the draw ample chance to appear, and the set drops the
    // repeats.
    for (int k = 0; k < 30; ++k) {
        // The shown mission of the round before would otherwise make the next request return -1.
        areas[HUMAN_CAPITAL].ClearMissionSlot(0);
        const int id = ai().RequestAreaMission(HUMAN_CAPITAL);
        ASSERT_GE(id, 0);
        origins.insert(Mission(id)->missionOrigin);
    }
    EXPECT_EQ(origins, (std::set<int>{0, 18}));
}

TEST_F(MissionMaking, AHiddenMissionInSlotZeroMakesWayForTheRequest)
{
    ai().player.exploredAreas = {CULTIST_SITE};
    auto hidden = std::make_unique<CMission>();
    hidden->SetMissionOrigin(14);   // not shown on the globe
    // The manager takes over ownership through the move, so the mission is reached only by its id
    // from here on.
    const int old = game->missionManager.AddMission(std::move(hidden));
    areas[CULTIST_SITE].SetMissionSlot(0, old);
    const int id = ai().RequestAreaMission(CULTIST_SITE);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(Mission(old)->missionDone);
    EXPECT_EQ(areas[CULTIST_SITE].GetMissionSlot(0), id);

    // A visible mission of the right kind not yet shown is shown again with a fresh lifetime.
    auto waiting = std::make_unique<CMission>();
    waiting->SetMissionOrigin(1);
    // A leftover lifetime of 12 is given so that the check for NEW_LIFETIME shows it was really
    // set back.
    waiting->lifeTime = 12;
    const int again = game->missionManager.AddMission(std::move(waiting));
    areas[CULTIST_SITE].SetMissionSlot(0, again);
    // The id of the waiting mission comes back, so the request reuses it and makes no new one.
    EXPECT_EQ(ai().RequestAreaMission(CULTIST_SITE), again);
    EXPECT_TRUE(Mission(again)->shown);
    EXPECT_EQ(Mission(again)->lifeTime, CMission::NEW_LIFETIME);
}

TEST_F(MissionMaking, FirstFactionMissionsWhenAreasAreExplored)
{
    ai().player.exploredAreas = {CYBORG_SITE, PSIONIC_SITE, HUMAN_CAPITAL};
    ai().OnAreaExplored(HUMAN_CAPITAL);   // faction 1: nothing
    EXPECT_EQ(game->missionManager.GetMissionCount(), 0);
    ai().OnAreaExplored(CYBORG_SITE);
    ASSERT_EQ(game->missionManager.GetMissionCount(), 1);
    EXPECT_EQ(Mission(0)->missionOrigin, 0);
    // The value 1 means that the first mission is under way, so exploring the area must not start
    // another.
    game->wasFirstPsionicMission = 1;
    ai().OnAreaExplored(PSIONIC_SITE);   // its first mission runs already
    EXPECT_EQ(game->missionManager.GetMissionCount(), 1);

    // Marking at launch: a cyborg origin-0 mission while the first one is pending.
    game->wasFirstCyborgMission = 1;
    // Both first-mission states are 1 at this point, but the mission lies in the cyborg area, so
    // only the cyborg flag may be set.
    ai().MarkFirstMissions(*Mission(0));
    EXPECT_TRUE(Mission(0)->isFirstCyborgMission);
    EXPECT_FALSE(Mission(0)->isFirstPsionicMission);
}

// --- outcomes -------------------------------------------------------------------------------

class MissionOutcome : public MissionMaking
{
protected:
    // A mission of the origin in the area's slot 0, as the wave would leave it.
    CMission& Add(int origin, int area, bool victory)
    {
        // The mission is put together by hand instead of by CreateAreaMission, so there are no
        // draws, no template and no announcement to disturb an outcome test.
        auto mission = std::make_unique<CMission>();
        mission->SetMissionOrigin(origin);
        mission->locationId = area;
        // This must agree with the slot used below, because the outcome frees the slot that
        // belongs to the mission.
        mission->territoryMission = 0;
        mission->playerVictory = victory;
        // The player's areas count as race 1, as they do for missions the AI makes itself; other
        // areas give their owner.
        mission->powerBalance.race = areas[size_t(area)].areaeOwner == AREA_PLAYER ? 1 : areas[size_t(area)].areaeOwner;
        const int id = game->missionManager.AddMission(std::move(mission));
        areas[size_t(area)].SetMissionSlot(0, id);
        return *Mission(id);
    }
    // Both flags false stand for a mission played to its end. The first true means that the
    // briefing resolved it, the second that it was aborted.
    void Finish(CMission& mission, bool resolved, bool aborted) { ai().OnMissionFinished(mission, resolved, aborted); }
};

TEST_F(MissionOutcome, ALostFactionMissionGivesTheAreaToTheAttacker)
{
    struct Case
    {
        int origin, owner;
    };
    // Cultists take it themselves; Wargots (and Starghosts while they are not on) leave mutants.
    const Case cases[] = {{1, AREA_CULTISTS}, {2, AREA_MUTANTS}, {3, AREA_MUTANTS}, {0, AREA_MUTANTS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        // The case before gave the area away, so the faction has to own it again for the next loss
        // to mean anything.
        areas[HUMAN_CAPITAL].areaeOwner = AREA_HUMAN;
        ai().cultists.controlledAreas.clear();
        CMission& mission = Add(c.origin, HUMAN_CAPITAL, false);
        Finish(mission, false, false);
        EXPECT_EQ(areas[HUMAN_CAPITAL].areaeOwner, c.owner);
        EXPECT_TRUE(mission.missionDone);
        EXPECT_FALSE(mission.shown);
        EXPECT_FALSE(areas[HUMAN_CAPITAL].IsMissionSlotOccupied(0));
    }
    EXPECT_EQ(ai().cultists.controlledAreas.size(), 0u);   // the last case took it from them
}

TEST_F(MissionOutcome, AWonFirstFactionMissionGivesTheAreaToThePlayer)
{
    // The game's state 1 and the flag on the mission belong together: the win counts as the
    // faction's first, and the state moves on to 2.
    game->wasFirstCyborgMission = 1;
    CMission& mission = Add(0, CYBORG_SITE, true);
    mission.isFirstCyborgMission = true;
    Finish(mission, false, false);
    EXPECT_EQ(areas[CYBORG_SITE].areaeOwner, AREA_PLAYER);
    EXPECT_EQ(game->wasFirstCyborgMission, 2);
    EXPECT_EQ(world.calls.front(), "relation 2 1");
    EXPECT_EQ(areas[CYBORG_SITE].mutantThreat, 0.0f);

    // Without the first-mission flag the faction's trust decides: a relation of -100 never.
    world.relation = -100;
    // A threat above zero is needed for the check at the end, which expects the victory to clear
    // it even though the area keeps its owner.
    areas[HUMAN_CAPITAL].mutantThreat = 5.0f;
    CMission& other = Add(0, HUMAN_CAPITAL, true);
    // The outcome is applied directly and many times. If trust were an even toss, twenty refusals
    // in a row would come about once in a million.
    for (int k = 0; k < 20; ++k)
        ai().ApplyOutcome(other, /*played=*/true, /*held=*/false);
    EXPECT_EQ(areas[HUMAN_CAPITAL].areaeOwner, AREA_HUMAN) << "with relation 0 this would be a coin toss";
    EXPECT_EQ(areas[HUMAN_CAPITAL].mutantThreat, 0.0f);   // the mutants were driven off
}

TEST_F(MissionOutcome, FactionTrustFollowsTheRelation)
{
    const int relations[] = {-100, 0, 100};
    // The lowest relation never wins trust, a neutral one does half the time, and the best still
    // fails one time in nine.
    const double expected[] = {0.0, 0.5, 8.0 / 9.0};
    for (int k = 0; k < 3; ++k) {
        world.relation = relations[k];
        int yes = 0;
        for (int n = 0; n < 10000; ++n)
            yes += ai().FactionTrust(AREA_HUMAN) ? 1 : 0;
        // With 10000 tries the standard deviation is at most 0.005, so a margin of 0.02 allows
        // four of them.
        EXPECT_NEAR(yes / 10000.0, expected[k], 0.02) << relations[k];
    }
    // The world reports relation 0 for the cultists as well, which for a faction would be an even
    // chance. They are expected to be refused regardless.
    EXPECT_FALSE(ai().FactionTrust(AREA_CULTISTS));
}

TEST_F(MissionOutcome, TheDiplomacyLogsAPlayedFactionMission)
{
    CMission& mission = Add(0, HUMAN_CAPITAL, true);
    // The tally of 1 comes out as "death 3 1" and the tally of 2 as "death 1 2". The zeros leave
    // no line.
    mission.sideTallies = {{0, 2, 0, 1}};
    mission.CountRace(2);
    world.calls.clear();
    Finish(mission, false, false);
    const std::vector<std::string> expected = {"reset", "death 3 1", "death 1 2", "combat 2 0", "help 1 1", "change 2 1"};
    std::vector<std::string> diplomacy;
    // With relation 0 it is a toss whether the area passes to the player, and so whether relation
    // lines appear. They are filtered out by their prefix to keep the comparison exact.
    for (const std::string& call : world.calls)
        if (call.rfind("relation", 0) != 0)
            diplomacy.push_back(call);
    EXPECT_EQ(diplomacy, expected);

    // Resolved by the briefing: no combat lines; lost: help with won false.
    CMission& resolved = Add(0, HUMAN_CAPITAL, false);
    resolved.sideTallies = {{0, 2, 0, 1}};
    world.calls.clear();
    // The win above may have given the area to the player. It goes back to the faction so that
    // this outcome is again one of a faction area.
    areas[HUMAN_CAPITAL].areaeOwner = AREA_HUMAN;
    Finish(resolved, true, false);
    // The tallies are set here too, yet no death or combat line may appear, because nobody fought.
    // The whole list is compared without a filter, as a loss brings no relation line.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"reset", "help 1 0", "change 2 1"}));
}

TEST_F(MissionOutcome, ADefenceOfStrengthThreeHoldsOneTimeInNine)
{
    world.defence = 3;
    int held = 0;
    int militia = 0;
    for (int k = 0; k < 10000; ++k) {
        areas[PLAYER_CAPITAL].mutantThreat = 150.0f;   // a held defence clears it
        CMission& mission = Add(4, PLAYER_CAPITAL, false);
        // An expired mission has its defence decided by a draw, so it can be held although
        // playerVictory is false.
        mission.forceExpiry = true;
        world.calls.clear();
        Finish(mission, false, false);
        if (areas[PLAYER_CAPITAL].areaeOwner == AREA_PLAYER) {
            ++held;
        } else {
            // Each round must begin with the player as owner, or the next mission would not be a
            // defence at all.
            ai().SetAreaOwner(PLAYER_CAPITAL, AREA_PLAYER);
        }
        for (const std::string& call : world.calls)
            militia += call == "militia 0.500000 0 0" ? 1 : 0;
    }
    // 0.125 / 1.125 is one ninth, about 0.111. The margin of 0.02 is more than six standard
    // deviations for 10000 rounds.
    EXPECT_NEAR(held / 10000.0, 0.125 / 1.125, 0.02);
    // This is exact and not a matter of chance: a militia loss is recorded once for a lost defence
    // and not at all for a held one.
    EXPECT_EQ(militia, 10000 - held);   // every lost defence cost half the militia (1.5 / 3)

    // No defence strength: never defended, without a draw.
    world.defence = 0;
    CMission& mission = Add(4, PLAYER_CAPITAL, false);
    mission.forceExpiry = true;
    // The list stays empty only if the loss was settled before a random number was asked for,
    // which the owner alone could not show.
    std::vector<int> draws;
    ai().TraceDraws(&draws);
    Finish(mission, false, false);
    ai().TraceDraws(nullptr);
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(areas[PLAYER_CAPITAL].areaeOwner, AREA_MUTANTS);
}

TEST_F(MissionOutcome, AnIgnoredPlayerAreaMissionWithoutAttackersIsHeld)
{
    ai().starghostsOn = true;
    // Repeated because a wrong rule might lose the area only now and then. The ASSERT ends the
    // test at the first loss and names its round.
    for (int k = 0; k < 200; ++k) {
        CMission& mission = Add(7, PLAYER_CAPITAL, false);   // no Starghost neighbours
        mission.lifeTime = 0;
        Finish(mission, false, true);
        ASSERT_EQ(areas[PLAYER_CAPITAL].areaeOwner, AREA_PLAYER) << k;
        EXPECT_FALSE(mission.missionDone);                         // let lapse, not done
        EXPECT_TRUE(areas[PLAYER_CAPITAL].IsMissionSlotOccupied(0));   // its slot stays
        // The lapsed mission keeps its slot, so it is freed by hand before the next round adds
        // another.
        areas[PLAYER_CAPITAL].ClearMissionSlot(0);
    }
}

TEST_F(MissionOutcome, AWargotAttackOnAConnectedAreaHitsItsBaseAndTracks)
{
    // The mark makes the area count as connected. The player then keeps it and pays with the
    // buildings and tracks; without the mark, below, the area itself is lost.
    areas[PLAYER_CAPITAL].conectivityMark = true;
    CMission& mission = Add(6, PLAYER_CAPITAL, false);
    Finish(mission, false, false);
    EXPECT_EQ(areas[PLAYER_CAPITAL].areaeOwner, AREA_PLAYER);
    // Searches the whole list, because only the presence of a call matters here and not its place.
    const auto has = [&](const std::string& call) {
        return std::find(world.calls.begin(), world.calls.end(), call) != world.calls.end();
    };
    EXPECT_TRUE(has("demolish 0 0"));
    EXPECT_TRUE(has("tracks 0 0"));
    EXPECT_FALSE(has("lost 0 1"));   // played: no announcement

    areas[PLAYER_CAPITAL].conectivityMark = false;
    CMission& second = Add(6, PLAYER_CAPITAL, false);
    second.lifeTime = 1;
    // Applied as not played, which is what brings the "lost" announcement that the played attack
    // above must not have.
    ai().ApplyOutcome(second, /*played=*/false, /*held=*/false);
    EXPECT_EQ(areas[PLAYER_CAPITAL].areaeOwner, AREA_MUTANTS);
    EXPECT_TRUE(has("lost 0 1"));
}

TEST_F(MissionOutcome, AReconnaissanceEndsInScoutingAndANewRequest)
{
    // The event only has to exist for the request that follows the scouting. It has not passed, so
    // the new mission has origin 0.
    world.events["First mission in Cyborg territory appears"] = 1;
    ai().player.unexploredAreas = {CYBORG_SITE};
    const int recon = ai().RequestAreaMission(CYBORG_SITE);
    ASSERT_GE(recon, 0);
    CMission& mission = *Mission(recon);
    mission.playerVictory = true;
    // The win has a chain of effects: the area becomes explored, the reconnaissance flag falls,
    // and a new request for the same area adds the second mission.
    Finish(mission, false, false);
    EXPECT_EQ(ai().player.AreaState(CYBORG_SITE), AREA_EXPLORED);
    EXPECT_FALSE(ai().isReckonMission);
    ASSERT_EQ(game->missionManager.GetMissionCount(), 2);
    EXPECT_EQ(Mission(1)->missionOrigin, 0);   // the request on an explored faction area
    EXPECT_EQ(Mission(1)->locationId, CYBORG_SITE);

    // The next reconnaissance may start.
    ai().player.unexploredAreas = {PSIONIC_SITE};
    // Works only because the flag was reset when the first reconnaissance finished; while it is
    // set, such a request gives -1.
    EXPECT_GE(ai().RequestAreaMission(PSIONIC_SITE), 0);
}

TEST_F(MissionOutcome, StoryMissionsEndTheGameOrHandOverMiddleEurope)
{
    // Story outcomes go by missionStoryOrigin: losing 23 ends the game, whereas losing 27 below
    // puts the mission on offer again.
    CMission& lost = Add(23, HUMAN_CAPITAL, false);
    lost.isStoryMission = true;
    lost.missionStoryOrigin = 23;
    lost.eventId = 4;
    Finish(lost, false, false);
    EXPECT_TRUE(game->gameOver);
    EXPECT_EQ(world.calls.front(), "chain 4 0 1");   // played := the victory, won always

    CMission& village = Add(27, CULTIST_SITE, false);
    village.isStoryMission = true;
    village.missionStoryOrigin = 27;
    Finish(village, false, false);
    EXPECT_TRUE(village.shown);   // offered again
    EXPECT_FALSE(village.missionDone);
}

TEST_F(MissionOutcome, AMissionRemovedUnshownFreesItsSlot)
{
    CMission& mission = Add(14, CULTIST_SITE, false);
    // Removal takes an id and not a mission, so it has to find the mission, mark it done and free
    // its slot by itself.
    ai().OnMissionRemoved(mission.id);
    EXPECT_TRUE(mission.missionDone);
    EXPECT_FALSE(areas[CULTIST_SITE].IsMissionSlotOccupied(0));
    ai().OnMissionRemoved(77);   // not a mission
}

// --- story, Myrmecol and squads ---------------------------------------------------------------

class StoryMissions : public MissionMaking
{
protected:
    void AddTemplate(const char* name, const char* environment, const char* climate)
    {
        // The environment is stored as a name only. The tests use names such as "Factory" that
        // have no row in the environment table and still expect the template to be found.
        CMissionTemplateRecord row;
        row.name = name;
        row.missionEnvirName = environment;
        row.climate = climate;
        row.phases = 1;
        database.db().missionTemplateTable.Records().push_back(row);
    }
};

TEST_F(StoryMissions, TheFirstMissionIsAFactoryFightInTheArea)
{
    AddTemplate("Factory Temperate", "Factory", "Temperate");
    ai().player.exploredAreas = {HUMAN_CAPITAL};
    // The arguments are the area, the event id and the story origin, followed by a flag. Event and
    // story origin come back in eventId and missionStoryOrigin.
    const int id = ai().CreateStoryMissionAt(HUMAN_CAPITAL, 12, 23, true);
    ASSERT_GE(id, 0);
    const CMission* mission = Mission(id);
    EXPECT_TRUE(mission->isStoryMission);
    EXPECT_EQ(mission->missionStoryOrigin, 23);
    // The story origin 23 is kept apart from the mission origin, which is 0 here as for an
    // ordinary faction-area mission.
    EXPECT_EQ(mission->missionOrigin, 0);
    EXPECT_EQ(mission->eventId, 12);
    EXPECT_EQ(mission->geoPointId, HUMAN_CAPITAL);
    EXPECT_EQ(mission->envirType, 4);
    ASSERT_NE(mission->GetTemplate(), nullptr);
    EXPECT_STREQ(mission->GetTemplate()->name.c_str(), "Factory Temperate");
    EXPECT_EQ(mission->powerBalance.race, AREA_HUMAN);
    EXPECT_EQ(mission->briefingOption, 2);
    EXPECT_EQ(mission->missionObjective, 0);
    EXPECT_TRUE(mission->shown);
    EXPECT_EQ(world.calls.back(), "notify " + std::to_string(id));
    EXPECT_FALSE(areas[HUMAN_CAPITAL].IsMissionSlotOccupied(0));   // story missions take no slot
}

TEST_F(StoryMissions, TutorialsNeedTheirTemplates)
{
    // No template of the "Tutorial" environment exists yet. The call must fail without leaving a
    // mission behind or setting the tutorial flag.
    EXPECT_EQ(ai().CreateStoryMission(-1, -1, 3, 22, false), -1);
    EXPECT_EQ(game->missionManager.GetMissionCount(), 0);
    EXPECT_FALSE(ai().wasTutorialMission);
    AddTemplate("Tutorial1", "Tutorial", "");
    const int id = ai().CreateStoryMission(-1, -1, 3, 22, false);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(ai().wasTutorialMission);
    EXPECT_FALSE(Mission(id)->shown);
    EXPECT_EQ(Mission(id)->envirType, 6);
    EXPECT_EQ(Mission(id)->briefingOption, 1);
    // The tutorial is made without a geosphere point, so it is a day mission whatever the clock
    // says.
    EXPECT_EQ(Mission(id)->dayTime, 1);
    EXPECT_EQ(Mission(id)->aiSquadsInfo.gamePhase, 2);
    EXPECT_TRUE(world.calls.empty());   // not visible: no marker
}

TEST_F(StoryMissions, TheStarghostEventMissionIsAnAttackOnThePlayer)
{
    ai().player.controlledAreas = {PLAYER_CAPITAL};
    const int id = ai().CreateStoryMissionAt(PLAYER_CAPITAL, 5, 7, false);
    ASSERT_GE(id, 0);
    const CMission* mission = Mission(id);
    // Story origin 7 becomes mission origin 6, yet the faction is expected to be the Starghosts,
    // so the mission origin alone does not tell who attacks.
    EXPECT_EQ(mission->missionOrigin, 6);
    EXPECT_EQ(mission->announceKind, 3);
    // The mission is shown although the last argument was false, unlike the tutorial, which stays
    // hidden with the same value.
    EXPECT_TRUE(mission->shown);
    EXPECT_EQ(mission->envirType, 3);   // a player capital
    EXPECT_EQ(mission->powerBalance.race, 1);
    EXPECT_TRUE(mission->powerBalance.isFoe1);
    EXPECT_FALSE(mission->powerBalance.isFoe2);
    EXPECT_EQ(mission->GetFaction(), AREA_STARGHOSTS);
    EXPECT_EQ(world.calls.back(), "marker " + std::to_string(id));
}

TEST_F(StoryMissions, MyrmecolMissions)
{
    AddTemplate("Myrmecol thread A", "Myrmecol thread", "");
    AddTemplate("Myrmecol A", "Myrmecol", "");
    // True asks for the thread mission, origin 31, and false for origin 25. The negative location
    // is stored as it is and names no area of the world.
    const int thread = ai().CreateMyrmecolMission(-109, true);
    ASSERT_GE(thread, 0);
    EXPECT_EQ(Mission(thread)->missionOrigin, 31);
    EXPECT_EQ(Mission(thread)->locationId, -109);
    EXPECT_EQ(Mission(thread)->missionObjective, 4);
    EXPECT_EQ(Mission(thread)->briefingOption, 1);
    EXPECT_FALSE(Mission(thread)->powerBalance.isFoe2);
    EXPECT_FALSE(Mission(thread)->shown);
    std::set<int> briefings;
    // The briefing is drawn, so sixty missions are made to see both values. The locations run from
    // -100 to -106 and start over.
    for (int k = 0; k < 60; ++k) {
        const int id = ai().CreateMyrmecolMission(-100 - k % 7, false);
        ASSERT_GE(id, 0);
        const CMission* mission = Mission(id);
        EXPECT_EQ(mission->missionOrigin, 25);
        // The second foe and briefing 2 always go together; a change to one draw must keep them in
        // step.
        EXPECT_EQ(mission->powerBalance.isFoe2, mission->briefingOption == 2);
        briefings.insert(mission->briefingOption);
    }
    EXPECT_EQ(briefings, (std::set<int>{1, 2}));
    database.db().missionTemplateTable.Records().clear();
    EXPECT_EQ(ai().CreateMyrmecolMission(-100, false), -1);
}

TEST_F(StoryMissions, SquadsComeFromTheTableAndPlaceholdersStandInForUnbuildableUnits)
{
    // The rows get the indices 0 and 1 in this order, and the squad rows below refer to them by
    // those numbers.
    for (const char* name : {"Cultist", "Ghoul"}) {
        CUnitRecord unit;
        unit.name = name;
        unit.aiType = 3;
        unit.phase = 1;
        database.db().unitTable.Records().push_back(unit);
    }
    CSquadRecord squad;
    squad.name = "Cult cell";
    // Equal bounds fix the squad at two members, and with a minimum of one for each unit it must
    // be one Cultist and one Ghoul.
    squad.memberMin = 2;
    squad.memberMax = 2;
    database.db().squadTable.Records().push_back(squad);
    for (int unit = 0; unit < 2; ++unit) {
        CSquadUnitRecord row;
        row.squadIndex = 0;
        row.unitIndex = unit;
        row.min = 1;
        database.db().squadUnitTable.Records().push_back(row);
    }
    COtrsRecord otrs;
    // Origin, environment type and race are the key by which the mission finds its row: origin 1
    // at a faction capital, type 4, in the human faction's area.
    otrs.originCode = 1;
    otrs.envirType = 4;
    otrs.raceCode = AREA_HUMAN;
    otrs.hasFoe1Squad = true;
    otrs.foe1SquadIndex = 0;
    otrs.hasFoe2Squad = true;   // not asked for: the cultists come alone here
    otrs.foe2SquadIndex = 0;
    database.db().otrsTable.Records().push_back(otrs);

    ai().player.exploredAreas = {HUMAN_CAPITAL};
    const int id = ai().CreateAreaMission(HUMAN_CAPITAL, 1, 0, false, false);
    ASSERT_GE(id, 0);
    const SAISquadsInfo& squads = Mission(id)->aiSquadsInfo;
    ASSERT_EQ(squads.foe1Squad.size(), 2u);
    EXPECT_STREQ(squads.foe1Squad[0].unitTypeStringId.c_str(), "Cultist");
    EXPECT_EQ(squads.foe1Squad[0].aiType, 3);
    EXPECT_EQ(squads.foe1Squad[0].missionPhase, 1);
    EXPECT_STREQ(squads.foe1Squad[1].unitTypeStringId.c_str(), "Placeholder");
    // The unit's own AI type is 3, but a placeholder from a table squad gets 2. Special units and
    // militia keep their type instead, as later tests show.
    EXPECT_EQ(squads.foe1Squad[1].aiType, 2);
    EXPECT_TRUE(squads.foe2Squad.empty());
    EXPECT_TRUE(squads.friendSquad.empty());
}

// The squad lists of a mission as "name/AI type/phase" entries.
std::vector<std::string> Entries(const std::vector<SAISquadInfo>& squad)
{
    std::vector<std::string> out;
    for (const SAISquadInfo& entry : squad)
        out.push_back(std::string(entry.unitTypeStringId.c_str()) + "/" + std::to_string(entry.aiType) + "/" +
                      std::to_string(entry.missionPhase));
    return out;
}

// Special units are told apart by AI type: 16 is expected in rescue missions and 13 in protection
// missions, in both cases only for the mission's race.
class SpecialSquads : public StoryMissions
{
protected:
    void AddUnit(const char* name, int aiType, int race, int phase)
    {
        CUnitRecord unit;
        unit.name = name;
        unit.aiType = aiType;
        unit.raceCode = race;
        unit.phase = phase;
        database.db().unitTable.Records().push_back(unit);
    }
    // A faction-area mission in the area whose only objective is the given one.
    CMission* MissionWithObjective(int area, int objective)
    {
        // Older rows for origin 0 would make the objective a matter of chance, so only the given
        // one is left.
        database.db().origObjectTable.Records().clear();
        AddObjective(0, objective);
        // The helper is called in loops, and the mission from the call before still holds the
        // slot.
        areas[size_t(area)].ClearMissionSlot(0);
        ai().player.exploredAreas = {area};
        const int id = ai().CreateAreaMission(area, 0, 0, false, false);
        return id < 0 ? nullptr : Mission(id);
    }
};

TEST_F(SpecialSquads, ARescueBringsTheRacesLegendaryUnit)
{
    // Placed ahead of the right unit on purpose: a search that ignored the race would pick this
    // one.
    AddUnit("Elder", 16, AREA_CYBORG, 2);         // another race's
    AddUnit("Envoy", 16, AREA_HUMAN, 3);
    AddUnit("Second envoy", 16, AREA_HUMAN, 1);   // only the first one counts
    CMission* mission = MissionWithObjective(HUMAN_CAPITAL, MISSION_OBJECTIVE_RESCUE);
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->missionObjective, MISSION_OBJECTIVE_RESCUE);
    EXPECT_EQ(mission->powerBalance.ssSquad, 2);
    EXPECT_EQ(Entries(mission->aiSquadsInfo.specialSquad), std::vector<std::string>{"Envoy/16/3"});
}

TEST_F(SpecialSquads, ProtectionBringsThreeToFiveHostages)
{
    AddUnit("Trader", 13, AREA_HUMAN, 1);
    std::set<size_t> sizes;
    for (int k = 0; k < 40; ++k) {
        std::vector<int> draws;
        ai().TraceDraws(&draws);
        CMission* mission = MissionWithObjective(HUMAN_CAPITAL, MISSION_OBJECTIVE_PROTECT);
        ai().TraceDraws(nullptr);
        ASSERT_NE(mission, nullptr);
        ASSERT_EQ(mission->missionObjective, MISSION_OBJECTIVE_PROTECT);
        EXPECT_EQ(mission->powerBalance.ssSquad, 1);
        const std::vector<SAISquadInfo>& special = mission->aiSquadsInfo.specialSquad;
        // The last draw of the making is the number of hostages beyond three.
        ASSERT_GE(draws.size(), 2u);
        // The last pair in the trace is the hostage draw: its limit 3 gives 0, 1 or 2, so a result
        // of 2 makes five hostages.
        EXPECT_EQ(draws[draws.size() - 2], 3);
        EXPECT_EQ(special.size(), size_t(3 + draws.back()));
        for (const SAISquadInfo& entry : special)
            EXPECT_EQ(Entries({entry}), std::vector<std::string>{"Trader/13/1"});
        sizes.insert(special.size());
    }
    // Forty rounds miss one of the three sizes with a chance of less than one in a million.
    EXPECT_EQ(sizes, (std::set<size_t>{3, 4, 5}));
}

TEST_F(SpecialSquads, UnbuildableSpecialUnitsArePlaceholdersOfTheirKind)
{
    // The world's barracks cannot build a "Ghoul".
    AddUnit("Ghoul", 16, AREA_CYBORG, 4);
    CMission* mission = MissionWithObjective(CYBORG_SITE, MISSION_OBJECTIVE_RESCUE);
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->powerBalance.race, AREA_CYBORG);
    // The placeholder keeps AI type 16, so it still plays the part of the unit to rescue, but its
    // phase is 0 and not the unit's 4.
    EXPECT_EQ(Entries(mission->aiSquadsInfo.specialSquad), std::vector<std::string>{"Placeholder/16/0"});
}

TEST_F(SpecialSquads, WithoutASpecialUnitNothingIsAddedAndNothingDrawn)
{
    AddUnit("Trader", 13, AREA_CYBORG, 1);   // not of the mission's race
    AddUnit("Farmer", 1, AREA_HUMAN, 1);
    for (int objective : {MISSION_OBJECTIVE_RESCUE, MISSION_OBJECTIVE_PROTECT, MISSION_OBJECTIVE_ELIM}) {
        SCOPED_TRACE(objective);
        std::vector<int> draws;
        ai().TraceDraws(&draws);
        CMission* mission = MissionWithObjective(HUMAN_CAPITAL, objective);
        ai().TraceDraws(nullptr);
        ASSERT_NE(mission, nullptr);
        EXPECT_TRUE(mission->aiSquadsInfo.specialSquad.empty());
        ASSERT_GE(draws.size(), 2u);
        // A hostage draw would come last and leave its limit 3 in the last place but one. Its
        // absence shows that the unit is looked for before the number is drawn.
        EXPECT_NE(draws[draws.size() - 2], 3) << "no hostage count was drawn";
    }
}

// The share is rounded to the nearest whole: 5 / 3 = 1.67 gives 2, 2 / 3 = 0.67 gives 1 and 1 / 3
// = 0.33 gives 0.
TEST_F(SpecialSquads, ABaseDefenceGetsAThirdOfTheMilitiaAsFriends)
{
    AddUnit("Militia", 3, AREA_HUMAN, 2);
    // Cannot be built in this world, so its share of the militia has to arrive as a placeholder of
    // AI type 12.
    AddUnit("Ghoul", 12, AREA_HUMAN, 1);
    // Per kind of unit: 5 give 2 squads, 2 give 1, 1 gives none; an unknown unit gives nothing.
    world.defenders = {{"Militia", 5}, {"Ghoul", 2}, {"Militia", 1}, {"Nobody", 9}};
    world.defence = 3;   // enough for a defence objective
    // A friend list in the table for the mission, which the base's militia replaces.
    CSquadRecord squad;
    squad.name = "Helpers";
    squad.memberMin = 1;
    squad.memberMax = 1;
    database.db().squadTable.Records().push_back(squad);
    CSquadUnitRecord member;
    member.squadIndex = 0;
    member.unitIndex = 0;
    member.min = 1;
    database.db().squadUnitTable.Records().push_back(member);
    COtrsRecord otrs;
    // The key fits a mission of origin 4 at the player's capital: environment type 3, and race 1
    // for the player's areas.
    otrs.originCode = 4;
    otrs.envirType = 3;
    otrs.raceCode = 1;
    otrs.hasFriendSquad = true;
    otrs.friendSquadIndex = 0;
    database.db().otrsTable.Records().push_back(otrs);

    // A player capital's mission has objective 8 or 10 by a draw: make missions until one defends.
    CMission* defence = nullptr;
    CMission* base = nullptr;
    // Stops as soon as both kinds have been seen. Forty tries are the limit, and the ASSERTs below
    // report a kind that never came up.
    for (int k = 0; k < 40 && !(defence && base); ++k) {
        areas[PLAYER_CAPITAL].ClearMissionSlot(0);
        const int id = ai().CreateAreaMission(PLAYER_CAPITAL, 4, 0, false, false);
        ASSERT_GE(id, 0);
        CMission* made = Mission(id);
        (made->missionObjective == MISSION_OBJECTIVE_AID ? defence : base) = made;
    }
    ASSERT_NE(defence, nullptr);
    EXPECT_TRUE(defence->powerBalance.isFriend);
    // The table's single helper is gone and three militia entries stand in its place, so the
    // militia replaces the list and does not add to it.
    EXPECT_EQ(Entries(defence->aiSquadsInfo.friendSquad),
              (std::vector<std::string>{"Militia/3/2", "Militia/3/2", "Placeholder/12/0"}));
    // Defending the base itself, with friends from the table.
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->missionObjective, MISSION_OBJECTIVE_BASE);
    EXPECT_TRUE(base->powerBalance.isFriend);
    // For this objective the same militia is left out and the one helper from the table remains.
    EXPECT_EQ(Entries(base->aiSquadsInfo.friendSquad), std::vector<std::string>{"Militia/3/2"});
}

// --- test missions ------------------------------------------------------------------------------

class TestMissions : public SpecialSquads
{
protected:
    void SetUp() override
    {
        // Must run first, as it creates the game and the base tables; the rows below are added
        // after the "Plains" ones.
        SpecialSquads::SetUp();
        CMissionEnvirRecord hills;
        hills.name = "Cyber hills";
        hills.envirType = 4;
        // A resource kind other than 0 sets these hills apart from "Plains", which a table mission
        // is expected to refuse.
        hills.resourceKind = 2;
        hills.raceCode = AREA_HUMAN;
        database.db().missionEnvirTable.Records().push_back(hills);
        CMissionTemplateRecord row;
        row.name = "Hills A";
        row.missionEnvirName = "Cyber hills";
        row.climate = "Desert";   // a test mission has no area: the climate is not asked
        // Two phases make 0 and 1 valid starting phases and 2 the first one outside.
        row.phases = 2;
        database.db().missionTemplateTable.Records().push_back(row);
        for (const char* name : {"Early", "Late"}) {
            CPhaseRecord phase;
            phase.name = name;
            // The phase numbers 3 and 5 differ from the row indices 0 and 1, so a mix-up of index
            // and number shows. The literal becomes a std::string so that texts are compared, not
            // pointers.
            phase.phaseCode = name == std::string("Late") ? 5 : 3;
            database.db().phaseTable.Records().push_back(phase);
        }
        AddUnit("Cultist", 3, AREA_HUMAN, 1);
        CSquadRecord squad;
        squad.name = "Cult cell";
        squad.memberMin = 2;
        squad.memberMax = 2;
        database.db().squadTable.Records().push_back(squad);
        CSquadUnitRecord member;
        member.squadIndex = 0;
        member.unitIndex = 0;
        // A minimum of two fills the whole squad with Cultists, so its content does not depend on
        // a draw.
        member.min = 2;
        database.db().squadUnitTable.Records().push_back(member);
        // The blank row moves the useful one to index 1, which lets a test ask for a row that
        // exists but fits no environment.
        COtrsRecord unused;   // row 0
        database.db().otrsTable.Records().push_back(unused);
        COtrsRecord otrs;     // row 1
        otrs.originCode = 1;
        otrs.envirType = 4;
        otrs.raceCode = AREA_HUMAN;
        otrs.hasFoe1Squad = true;
        otrs.foe1SquadIndex = 0;
        otrs.hasFoe2Squad = false;
        database.db().otrsTable.Records().push_back(otrs);
    }
};

TEST_F(TestMissions, ATableMissionFollowsItsRow)
{
    // The row number supplies origin, race and squads, the first name the environment, and the
    // second the game phase.
    const int id = ai().CreateTableMission(1, "Cyber hills", "Late");
    ASSERT_GE(id, 0);
    const CMission* mission = Mission(id);
    EXPECT_EQ(mission->missionOrigin, 1);
    EXPECT_EQ(mission->envirType, 4);
    ASSERT_NE(mission->GetTemplate(), nullptr);
    EXPECT_STREQ(mission->GetTemplate()->name.c_str(), "Hills A");
    EXPECT_EQ(mission->missionObjective, 0);   // a story objective: none from the table
    EXPECT_EQ(mission->briefingOption, 2);
    const SPowerBalance& balance = mission->powerBalance;
    EXPECT_EQ(balance.race, AREA_HUMAN);
    EXPECT_TRUE(balance.isFoe1);
    EXPECT_FALSE(balance.isFoe2);
    EXPECT_FALSE(balance.isFriend);
    EXPECT_EQ(mission->aiSquadsInfo.gamePhase, 5);   // the named phase's number
    EXPECT_EQ(Entries(mission->aiSquadsInfo.foe1Squad), (std::vector<std::string>{"Cultist/3/1", "Cultist/3/1"}));
    EXPECT_TRUE(world.calls.empty());   // a test mission is neither announced nor marked

    // An unknown phase name leaves the squads without a game phase.
    const int other = ai().CreateTableMission(1, "Cyber hills", "Never");
    ASSERT_GE(other, 0);
    // An unknown phase name is no reason to refuse the mission; it is made and only its phase
    // number is -1.
    EXPECT_EQ(Mission(other)->aiSquadsInfo.gamePhase, -1);
}

TEST_F(TestMissions, ATableMissionNeedsItsRowEnvironmentAndTemplate)
{
    struct Case
    {
        int row;
        const char* environment;
    };
    // The table has rows 0 and 1, so -1 and 2 lie just outside on either side. The other cases
    // have a valid row and fail on the environment: unknown, null or not fitting.
    const Case cases[] = {{-1, "Cyber hills"}, {2, "Cyber hills"}, {1, "Nowhere"}, {1, nullptr},
                          {1, "Plains"},   // known, but of resource kind 0: no environment for the row
                          {0, "Cyber hills"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(ai().CreateTableMission(c.row, c.environment, "Early"), -1);
    }
    // Checked once after all cases, so a mission left behind by one of them would show here.
    EXPECT_EQ(game->missionManager.GetMissionCount(), 0);
}

TEST_F(TestMissions, ATemplateMissionStartsAtTheGivenPhase)
{
    AddUnit("Trader", 13, AREA_HUMAN, 1);
    // The arguments are the template's name, the starting phase and the objective. Origin 1 and
    // race 1 are not passed in but are expected as fixed values.
    const int id = ai().CreateTemplateMission("Hills A", 1, MISSION_OBJECTIVE_PROTECT);
    ASSERT_GE(id, 0);
    const CMission* mission = Mission(id);
    EXPECT_EQ(mission->missionOrigin, 1);
    EXPECT_EQ(mission->missionObjective, MISSION_OBJECTIVE_PROTECT);
    EXPECT_EQ(mission->missionPhase, 1);
    EXPECT_EQ(mission->envirType, 4);
    EXPECT_EQ(mission->powerBalance.race, 1);
    EXPECT_TRUE(mission->powerBalance.isFoe1);
    EXPECT_FALSE(mission->powerBalance.isFoe2);
    EXPECT_FALSE(mission->powerBalance.isFriend);
    ASSERT_NE(mission->GetTemplate(), nullptr);
    EXPECT_STREQ(mission->GetTemplate()->name.c_str(), "Hills A");
    // The squads of origin 1 in a capital environment of faction 1, and the hostages to protect.
    EXPECT_EQ(Entries(mission->aiSquadsInfo.foe1Squad), (std::vector<std::string>{"Cultist/3/1", "Cultist/3/1"}));
    // Three is the least number of hostages. The exact number is drawn, so only the lower bound is
    // checked.
    EXPECT_GE(mission->aiSquadsInfo.specialSquad.size(), 3u);

    // A phase outside the template's, or a template it lacks: no mission is left behind.
    for (int phase : {2, -1})
        EXPECT_EQ(ai().CreateTemplateMission("Hills A", phase, 0), -1) << phase;
    EXPECT_EQ(ai().CreateTemplateMission("Hills B", 0, 0), -1);
    EXPECT_EQ(ai().CreateTemplateMission(nullptr, 0, 0), -1);
    // The one mission is the successful one from the start of the test; the four refusals added
    // none.
    EXPECT_EQ(game->missionManager.GetMissionCount(), 1);
}

TEST_F(TestMissions, SquadsTakeTheNumberOfTheGamesPhase)
{
    // The manager holds the row index, whereas squads must carry the number stored in that row:
    // index 1 leads to 5.
    game->gamePhaseManager.currentGamePhase = 1;   // the row "Late", phase number 5
    ai().player.exploredAreas = {HUMAN_CAPITAL};
    const int id = ai().CreateAreaMission(HUMAN_CAPITAL, 0, 0, false, false);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Mission(id)->aiSquadsInfo.gamePhase, 5);
    game->gamePhaseManager.currentGamePhase = 7;   // no such row
    const int other = ai().CreateTemplateMission("Hills A", 0, 0);
    ASSERT_GE(other, 0);
    // An index without a row gives 0, while an unknown phase name in a table mission gives -1. The
    // two fallbacks must not be confused.
    EXPECT_EQ(Mission(other)->aiSquadsInfo.gamePhase, 0);
}

}   // namespace
