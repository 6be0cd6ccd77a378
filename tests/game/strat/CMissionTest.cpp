/*
 * Checks the rules of a single mission and of the manager that holds missions. A mission points to
 * a template row it does not own and takes its phases, deployment flags and variants from it,
 * while numeric origin codes decide visibility, faction and expiry. The manager numbers missions
 * as they are added, finds templates again by their saved names and counts lifetimes down once a
 * minute. It reports an expiry through CMissionExpiryHooks, where a recording version here notes
 * the order of the calls. The tests set fields directly and then query, so a template row must
 * stay alive as long as a mission uses it.
 */
#include "game/strat/missions/CMission.h"
#include "game/strat/missions/CMissionManager.h"

#include "game/configdb/tables/MissionRecords.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// A template of the phases with the deployment flags given.
CMissionTemplateRecord Template(const char* name, std::vector<int> deploy)
{
    // The rows of phaseList are indexed without a bounds check, so the caller must not pass more
    // flags than the list has rows. The tests pass at most three.
    CMissionTemplateRecord row;
    row.name = name;
    row.phases = int(deploy.size());
    for (size_t k = 0; k < deploy.size(); ++k) {
        // A phase is named after its template and position, such as "Raid_2", so a test can tell
        // which row an answer came from.
        row.phaseList[k].templatePhase = (std::string(name) + "_" + std::to_string(k)).c_str();
        row.phaseList[k].deploy = deploy[k];
    }
    return row;
}

// Records what the expiry asks of the strategic AI and the globe.
struct Hooks : CMissionExpiryHooks
{
    explicit Hooks(CMissionManager& m) : missions(m) {}
    // The index is the mission's position in the manager. missionDone is set here, not by the
    // manager, so a mission that expires without this call stays open and is reported again the
    // next minute.
    void OnMissionRemoved(int index) override
    {
        calls.push_back("removed " + std::to_string(index));
        missions.GetMission(index)->missionDone = true;
    }
    void OnMissionFinished(CMission& mission, int result) override
    {
        calls.push_back("finished " + std::to_string(mission.id) + " " + std::to_string(result));
    }
    CMissionManager& missions;
    std::vector<std::string> calls;
};
}   // namespace

// The defaults are not what SetMissionOrigin(32) would give: that call hides the mission and sets
// its lifetime to 600, while a new mission is visible and has -1.
TEST(CMission, NewMissionHasItsDefaults)
{
    CMission mission;
    EXPECT_EQ(mission.id, -1);
    EXPECT_EQ(mission.missionOrigin, 32);
    EXPECT_EQ(mission.missionStoryOrigin, 32);
    EXPECT_EQ(mission.territoryMission, 4);
    EXPECT_EQ(mission.lifeTime, -1);
    EXPECT_EQ(mission.dayTime, 1);
    EXPECT_TRUE(mission.isVisible);
    // There is one counter for each race from 0 to 11, and the list keeps that size.
    EXPECT_EQ(mission.playerUnitsRaces, std::vector<int>(12, 0));
    EXPECT_EQ(mission.tutorialMissionUnits, nullptr);
    EXPECT_EQ(mission.GetStoryOrigin(), 32);
}

TEST(CMission, WithoutTemplateThereAreNoPhasesAndNoDeployment)
{
    CMission mission;
    EXPECT_EQ(mission.GetPhaseCount(), 0);
    EXPECT_FALSE(mission.HasNextPhase());
    EXPECT_FALSE(mission.NeedsDeployment());
    EXPECT_FALSE(mission.HasDeployment());
    // Without a template a default row is returned, so a caller can read its fields without a null
    // check.
    EXPECT_TRUE(mission.GetPhaseInfo(0).templatePhase.IsEmpty());
    EXPECT_EQ(mission.GetPhaseInfo(0).deploy, 0);
    EXPECT_TRUE(mission.variants.empty());
    // PrepareSave copies the name of the template into templateName, the field RelinkTemplates
    // goes by. With no template the name stays empty.
    mission.PrepareSave();
    EXPECT_TRUE(mission.templateName.IsEmpty());
}

TEST(CMission, PhasesFollowTheTemplate)
{
    const CMissionTemplateRecord row = Template("Raid", {1, 0, 1});
    CMission mission;
    // Five variants go in first to show that SetTemplate fits the list to the template, here
    // cutting it to three.
    mission.variants.resize(5);
    mission.SetTemplate(&row);
    EXPECT_EQ(mission.GetPhaseCount(), 3);
    ASSERT_EQ(mission.variants.size(), 3u);
    EXPECT_STREQ(mission.variants[2].variant.c_str(), "*");
    EXPECT_TRUE(mission.variants[2].useVariant);
    mission.PrepareSave();
    EXPECT_STREQ(mission.templateName.c_str(), "Raid");

    struct Case { int phase; bool next; bool deploy; const char* name; };
    // A next phase exists while phase + 1 is below the count, so phase 2 of 3 has none. The
    // deployment answers are the flags 1, 0, 1 given to the template.
    const Case cases[] = {{0, true, true, "Raid_0"}, {1, true, false, "Raid_1"}, {2, false, true, "Raid_2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        mission.missionPhase = c.phase;
        EXPECT_EQ(mission.HasNextPhase(), c.next);
        EXPECT_EQ(mission.NeedsDeployment(), c.deploy);
        EXPECT_STREQ(mission.GetPhaseInfo(c.phase).templatePhase.c_str(), c.name);
    }
    // Origins in a player area and the objective "Protect" never deploy.
    mission.missionPhase = 0;
    for (int origin : {4, 5, 6, 7}) {
        mission.missionOrigin = origin;
        EXPECT_FALSE(mission.NeedsDeployment()) << origin;
    }
    // 8 is the first origin past the player areas 4 to 7, so the flag of phase 0 counts again.
    mission.missionOrigin = 8;
    EXPECT_TRUE(mission.NeedsDeployment());
    mission.missionObjective = MISSION_OBJECTIVE_PROTECT;
    EXPECT_FALSE(mission.NeedsDeployment());

    // A phase from outside the template gets the default row.
    mission.missionObjective = 0;
    // 3 is one past the last of three phases. All three values must be caught before the row list
    // is indexed.
    for (int phase : {-1, 3, 1000000}) {
        mission.missionPhase = phase;
        EXPECT_TRUE(mission.GetPhaseInfo(phase).templatePhase.IsEmpty()) << phase;
        EXPECT_FALSE(mission.NeedsDeployment()) << phase;
    }
    // A template that claims more phases than it has rows has only those rows.
    CMissionTemplateRecord lying = Template("Lying", {1, 1, 1});
    lying.phases = 9;
    mission.SetTemplate(&lying);
    EXPECT_EQ(mission.GetPhaseCount(), 3);
    // Taking the template away also empties the variants. RelinkTemplates differs for a mission
    // saved without a template name: that one keeps its variants.
    mission.SetTemplate(nullptr);
    EXPECT_TRUE(mission.variants.empty());
}

// The objective each phase is played with, which the briefing names: (phases, stored objective,
// story origin, phase) to the objective.
TEST(CMission, EachPhaseHasTheObjectiveItIsPlayedWith)
{
    const struct
    {
        int phases, objective, storyOrigin, phase, expected;
    } cases[] = {
        {1, 0, -1, 0, 0},    // one phase: as stored
        {1, 6, -1, 0, 6},
        {2, 0, -1, 0, 12},   // Eliminate before the last phase: reach the exit first
        {2, 0, -1, 1, 0},
        {2, 6, -1, 0, 6},    // another objective is kept before the last phase
        {2, 6, -1, 1, 0},    // and the last phase is always Eliminate
        {3, 12, -1, 1, 12},  // the Reach stored by the first phase holds in the second
        {3, 0, 22, 0, 12},   // the tutorial: the walk, the fight on the way out, the clearing
        {3, 0, 22, 1, 12},
        {3, 0, 22, 2, 0},
        {1, 0, 26, 0, 12},   // a Reticulan crash site
        {3, 0, 30, 0, 12},   // the Moon
        {3, 0, 30, 1, 4},
        {3, 0, 30, 2, 12},
    };
    for (const auto& c : cases) {
        // Only the number of phases matters here, so the deployment flags are all 0.
        std::vector<int> deploy(size_t(c.phases), 0);
        const CMissionTemplateRecord row = Template("Phases", deploy);
        CMission mission;
        mission.SetTemplate(&row);
        mission.missionObjective = c.objective;
        mission.missionStoryOrigin = c.storyOrigin;
        // The answer depends on the argument, since missionPhase is not set. With two phases and a
        // stored 6, phase 0 gives 6 and phase 1, the last, gives 0. Some story origins come before
        // this rule: with 30 the last of three phases gives 12, not 0.
        EXPECT_EQ(mission.PhaseObjective(c.phase), c.expected)
            << c.phases << " phases, objective " << c.objective << ", story " << c.storyOrigin << ", phase " << c.phase;
    }
}

TEST(CMission, OriginDecidesVisibilityLifetimeAndClasses)
{
    CMission mission;
    for (int origin = 0; origin <= 32; ++origin) {
        SCOPED_TRACE(origin);
        // The lifetime is set to 3 on each round so that the 600 below proves that
        // SetMissionOrigin resets it. Code that wants another lifetime must set it after the
        // origin.
        mission.lifeTime = 3;
        mission.SetMissionOrigin(origin);
        const bool visible = origin <= 9 || (origin >= 18 && origin <= 21) || origin == 26 || origin == 27;
        EXPECT_EQ(mission.isVisible, visible);
        EXPECT_EQ(mission.lifeTime, 600);
        // The classes overlap: origin 5 is both a player area and a cultist origin, and 19 is both
        // requested and cultist.
        EXPECT_EQ(mission.IsFactionAreaOrigin(), origin <= 3);
        EXPECT_EQ(mission.IsPlayerAreaOrigin(), origin >= 4 && origin <= 7);
        EXPECT_EQ(mission.IsFurtherPlayerAreaOrigin(), origin == 8 || origin == 9);
        EXPECT_EQ(mission.IsRequestedOrigin(), origin >= 18 && origin <= 20);
        EXPECT_EQ(mission.IsCultistOrigin(), origin == 1 || origin == 5 || origin == 9 || origin == 19);
        EXPECT_EQ(mission.IsMutantOrigin(), origin == 0 || origin == 4 || origin == 8 || origin == 20);
        EXPECT_EQ(mission.IsLaputaStoryOrigin(), origin == 24 || origin == 28);
        EXPECT_EQ(mission.IsNeverExpiringOrigin(), origin == 25 || origin == 31);
    }
}

TEST(CMission, FactionFollowsTheOriginOrTheStory)
{
    struct Case { int origin; int faction; };
    // The area origins repeat in fours: 0 to 3 give 8, 4, 5 and 6, and so do 4 to 7. An origin
    // without a faction of its own, such as 12, 32 or -1, gives 9.
    const Case cases[] = {{0, 8}, {4, 8}, {8, 8}, {14, 8}, {1, 4}, {5, 4}, {9, 4}, {10, 4}, {11, 4}, {16, 4},
                          {2, 5}, {6, 5}, {3, 6}, {7, 6}, {15, 6}, {17, 6}, {12, 9}, {18, 9}, {32, 9}, {-1, 9}};
    CMission mission;
    for (const Case& c : cases) {
        mission.missionOrigin = c.origin;
        EXPECT_EQ(mission.GetFaction(), c.faction) << c.origin;
    }
    // A story mission goes by its story origin and ignores missionOrigin, where 0 would give 8.
    // Story origins have their own mapping: 3 gives 9 here, although an ordinary origin 3 gives 6.
    mission.isStoryMission = true;
    mission.missionOrigin = 0;
    mission.missionStoryOrigin = 7;
    EXPECT_EQ(mission.GetFaction(), 6);
    mission.missionStoryOrigin = 3;
    EXPECT_EQ(mission.GetFaction(), 9);
}

TEST(CMission, SquadsCountsAndRaces)
{
    CMission mission;
    // The last argument picks the list: 0 is the friends and 3 the special squads. The values 4
    // and -1 match no list, so those squads are dropped.
    mission.AddAISquadInfo("Mutant", 2, 1, 0);
    mission.AddAISquadInfo("Cultist", 3, 0, 3);
    mission.AddAISquadInfo("Nobody", 1, 0, 4);
    mission.AddAISquadInfo("Nobody", 1, 0, -1);
    ASSERT_EQ(mission.aiSquadsInfo.friendSquad.size(), 1u);
    EXPECT_STREQ(mission.aiSquadsInfo.friendSquad[0].unitTypeStringId.c_str(), "Mutant");
    EXPECT_EQ(mission.aiSquadsInfo.friendSquad[0].aiType, 2);
    EXPECT_EQ(mission.aiSquadsInfo.friendSquad[0].missionPhase, 1);
    EXPECT_EQ(mission.aiSquadsInfo.specialSquad.size(), 1u);
    EXPECT_TRUE(mission.aiSquadsInfo.foe1Squad.empty());
    EXPECT_TRUE(mission.aiSquadsInfo.foe2Squad.empty());

    // Counts for one name add up, 2 + 3 = 5 for "Rifle", and keep the place of the first entry.
    // Zero and negative amounts make no entry, so "Grenade" does not appear and the size is 2.
    mission.AddUnitTypeCount("Rifle", 2);
    mission.AddUnitTypeCount("Medkit", 1);
    mission.AddUnitTypeCount("Rifle", 3);
    mission.AddUnitTypeCount("Grenade", 0);
    mission.AddUnitTypeCount("Grenade", -4);
    ASSERT_EQ(mission.GetUnitTypeCountSize(), 2);
    EXPECT_STREQ(mission.GetUnitTypeName(0), "Rifle");
    EXPECT_EQ(mission.GetUnitTypeCount(0), 5);
    EXPECT_EQ(mission.GetUnitTypeCount(1), 1);
    // An index outside the list gives 0 as count and an empty string as name, not a null pointer.
    EXPECT_EQ(mission.GetUnitTypeCount(2), 0);
    EXPECT_STREQ(mission.GetUnitTypeName(-1), "");

    mission.CountRace(3);
    mission.CountRace(3);
    // Races 12 and -1 lie outside the twelve counters. They are ignored and must not make the list
    // grow.
    mission.CountRace(12);
    mission.CountRace(-1);
    EXPECT_EQ(mission.GetRaceCount(3), 2);
    EXPECT_EQ(mission.GetRaceCount(12), 0);
    EXPECT_EQ(mission.GetRaceCount(-1), 0);
    EXPECT_EQ(mission.playerUnitsRaces.size(), 12u);
}

TEST(CMissionManager, AddsAndFindsByIdPosition)
{
    CMissionManager manager;
    // The manager takes ownership, and AddMission returns the position, which also becomes the id.
    EXPECT_EQ(manager.AddMission(std::make_unique<CMission>()), 0);
    EXPECT_EQ(manager.AddMission(std::make_unique<CMission>()), 1);
    EXPECT_EQ(manager.GetMission(1)->id, 1);
    // It starts at -7, a value no search gives, so that a write by FindMission can be seen.
    int position = -7;
    EXPECT_EQ(manager.FindMission(1, &position), manager.GetMission(1));
    EXPECT_EQ(position, 1);
    EXPECT_EQ(manager.FindMission(5, &position), nullptr);
    // After a failed search the position is the number of missions, one past the last, so it must
    // not be used as an index without looking at the result.
    EXPECT_EQ(position, 2);
    EXPECT_EQ(manager.FindMission(-1), nullptr);
    // Ids are positions at the time of adding, so a renumbered mission is found by its id.
    manager.GetMission(0)->id = 9;
    EXPECT_EQ(manager.FindMission(9), manager.GetMission(0));
    EXPECT_EQ(manager.GetMission(2), nullptr);
}

TEST(CMissionManager, RelinkingFindsUsableTemplatesByName)
{
    CMissionTemplateTable table;
    // The missions will point at these rows, so all of them are added before RelinkTemplates runs.
    table.Records().push_back(Template("Raid", {1, 0}));
    table.Records().push_back(Template("Old", {1}));
    // "Old" can still be found by name, but a use of 0 rules it out.
    table.Records().back().use = 0;
    CMissionManager manager;
    manager.SetTemplateTable(&table);
    const char* const names[] = {"Raid", "Old", "Gone", ""};
    for (const char* name : names) {
        auto mission = std::make_unique<CMission>();
        mission->templateName = name;
        mission->variants.resize(4);
        manager.AddMission(std::move(mission));
    }
    // This object has to live through both RelinkTemplates calls, which meet bad names and a bad
    // phase, and the test must go on after each.
    olk::CAssertReturnScope returning;
    manager.RelinkTemplates();
    EXPECT_EQ(manager.GetMission(0)->GetTemplate(), &table.Records()[0]);
    // "Raid" has two phases, so the four variants read for the mission are cut to two.
    EXPECT_EQ(manager.GetMission(0)->variants.size(), 2u);
    // A template no longer usable or configured: no template and no variants.
    for (int k : {1, 2}) {
        EXPECT_EQ(manager.GetMission(k)->GetTemplate(), nullptr) << k;
        EXPECT_TRUE(manager.GetMission(k)->variants.empty()) << k;
    }
    // Without a name the variants read stay.
    EXPECT_EQ(manager.GetMission(3)->variants.size(), 4u);

    // A saved phase beyond the template is reported and answered by the default row.
    manager.GetMission(0)->missionPhase = 7;
    manager.RelinkTemplates();
    EXPECT_EQ(manager.GetMission(0)->GetTemplate(), &table.Records()[0]);
    EXPECT_EQ(manager.GetMission(0)->GetPhaseInfo(7).deploy, 0);
    EXPECT_FALSE(manager.GetMission(0)->NeedsDeployment());
}

TEST(CMissionManager, MinuteExpiryCountsDownAndExpires)
{
    CMissionManager manager;
    auto add = [&](int origin, int life, bool story, bool shown) {
        auto mission = std::make_unique<CMission>();
        // The origin comes first because SetMissionOrigin sets the lifetime to 600, which the next
        // line then replaces.
        mission->SetMissionOrigin(origin);
        mission->lifeTime = life;
        mission->isStoryMission = story;
        mission->shown = shown;
        // Victory starts as true so that a test can see the expiry take it away.
        mission->playerVictory = true;
        return manager.GetMission(manager.AddMission(std::move(mission)));
    };
    CMission* counting = add(0, 2, false, true);
    CMission* story = add(0, 0, true, false);
    CMission* myrmecol = add(25, 0, false, false);
    CMission* rescue = add(21, 1, false, true);
    CMission* unseen = add(3, 0, false, false);
    Hooks hooks(manager);

    // A lifetime above 0 only counts down, and a mission expires in a minute that finds it at 0.
    // So rescue goes from 1 to 0 without a report, while unseen, already at 0, is removed and then
    // finished. The story mission and the one with origin 25 stay untouched at 0.
    manager.MinuteUpdate(hooks);
    EXPECT_EQ(counting->lifeTime, 1);
    EXPECT_EQ(story->lifeTime, 0);
    EXPECT_EQ(myrmecol->lifeTime, 0);
    EXPECT_EQ(rescue->lifeTime, 0);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"removed 4", "finished 4 0"}));
    EXPECT_FALSE(unseen->playerVictory);
    EXPECT_TRUE(unseen->missionDone);

    hooks.calls.clear();
    // Now rescue is found at 0 and expires, while counting goes from 1 to 0 and waits for the next
    // minute.
    manager.MinuteUpdate(hooks);
    // The origin-21 mission keeps its victory; a shown one is not removed by the AI.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"finished 3 0"}));
    EXPECT_TRUE(rescue->playerVictory);
    EXPECT_EQ(counting->lifeTime, 0);

    // A story mission never runs out, but a forced expiry takes it at the next minute.
    story->forceExpiry = true;
    myrmecol->forceExpiry = true;
    hooks.calls.clear();
    manager.MinuteUpdate(hooks);
    // The reports follow the positions. Missions 0 and 3 were shown, so they finish without a
    // removal, and 3 is reported a second time because nothing has set its missionDone. Mission 2
    // is missing although its expiry was forced: origin 25 is exempt from that too.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"finished 0 0", "removed 1", "finished 1 0", "finished 3 0"}));
    EXPECT_FALSE(story->playerVictory);
    EXPECT_TRUE(story->missionDone);
    EXPECT_FALSE(myrmecol->missionDone);
}
