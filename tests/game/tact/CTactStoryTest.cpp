// Story and tutorial triggers of a running mission: the topics raised at a mission's start, the
// tutorial mission's events once each, the weapon tutorial, the events of a decided mission and the
// story events run through the cutscene performer once.

#include "game/configdb/tables/TutorialList.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/core/CTactGame.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/tact/TactTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The event list by name, the squad and unit answers the test sets, and the commands posted.
class StorySeam : public CTactStorySeam
{
public:
    // The returned position is the index that the passed record and the performer's entries are
    // keyed by, so the order of events matters: "Basics of combat" is 1. The name must not be
    // null, since comparing a std::string with a null pointer is undefined.
    int FindTactEvent(const char* name) const override
    {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == name)
                return int(i);
        return -1;
    }
    // Looks for the key and not for the stored bool, so an event becomes unpassed by clearing the
    // map, not by storing false.
    bool IsTactEventPassed(int index) const override { return passed.count(index) != 0; }
    void SetTactEventPassed(int index) override { passed[index] = true; }
    bool HasSquadManager() const override { return squads; }
    int CountCurrentSquadUnits() const override { return squadUnits; }
    // Answers for the pair 4 and 5 in this order alone; any other question gets false, whatever
    // the flag says.
    bool SquadsHoldCharacterKinds(int a, int b) const override { return a == 4 && b == 5 && cultistsAndWargots; }
    bool HasAreaNamed(const char* name) const override { return std::string(name) == area; }
    bool AnyPlayerUnitRunsPlan(int kind) const override { return kind == 6 && planKind6; }
    bool AnyPlayerUnitSeenByEnemy() const override { return seen; }
    bool AnyOtherUnitDead() const override { return enemyDead; }
    // Counts each ask, also when the answer is no, so that a test can tell how often the game
    // asked. The method is const, hence the mutable counter.
    bool CurrentSquadHasWeaponTutorialItem() const override
    {
        ++weaponAsks;
        return weapon;
    }
    void ChooseEntryMarker() override { ++entryChoices; }
    void PostCommand(int code) override { posted.push_back(code); }

    std::vector<std::string> events;
    std::map<int, bool> passed;
    bool squads = true;
    int squadUnits = 0;
    bool cultistsAndWargots = false;
    std::string area;
    bool planKind6 = false;
    bool seen = false;
    bool enemyDead = false;
    bool weapon = false;
    mutable int weaponAsks = 0;
    int entryChoices = 0;
    std::vector<int> posted;
};

class TactStory : public testing::Test
{
protected:
    // The run state is reset through the class and not through a game object, so it outlives a
    // single game and has to be cleared before one is made. The managers are bound after the
    // performer is in its place.
    void SetUp() override
    {
        CTactGame::ResetStoryRunState();
        // Topics 0 to 29, enough for the highest one expected here, 24.
        tutorials.Topics().resize(30);
        game = std::make_unique<CTactGame>();
        game->SetTutorialList(&tutorials);
        game->SetStorySeam(&story);
        game->SetMissionFacts(&facts);
        // The fixture keeps this plain pointer for looking into the queue and never deletes the
        // performer itself.
        performer = new CCutscenePerformer(game.get());
        game->SetManager(TMS_CUTSCENE, performer);
        game->BindManagers();
        story.events = {"Landing on Reticulan Laputa", "Basics of combat", "First landing on Earth",
                        "After first mission on Earth", "Cultists and Wargots together"};
        // The performer gets its entries in the order of story.events, so an index means the same
        // event in the seam and in the run queue.
        for (const std::string& name : story.events) {
            SubTactEventScript entry;
            entry._event_name = name.c_str();
            entry.runtime.ListOfThreads.resize(1);
            entry.runtime.ListOfThreads[0].ListOfAction.resize(1);   // type 0: passed over
            performer->AddEntry(std::move(entry));
        }
    }
    void TearDown() override
    {
        // The game goes before the reset, so that nothing of it can run on the cleared state. The
        // list, seam and facts it points to are still alive here.
        game.reset();
        CTactGame::ResetStoryRunState();
    }

    // Lists the processed topics in rising number, not in the order they were raised, so
    // expectations have to be written in ascending order.
    std::vector<int> Raised() const
    {
        std::vector<int> topics;
        for (int t = 0; t < tutorials.Count(); ++t)
            if (tutorials.IsProcessed(t))
                topics.push_back(t);
        return topics;
    }
    // The events whose scripts were queued, by name, in order.
    std::vector<std::string> Queued() const
    {
        // Reads the performer's queue without running it. An event started twice would therefore
        // show up as two names.
        std::vector<std::string> names;
        for (int index : performer->GetRunQueue())
            names.push_back(performer->GetEntry(index)->_event_name.c_str());
        return names;
    }

    strattest::TestServices services;
    CTutorialList tutorials;
    StorySeam story;
    STactMissionFacts facts;
    std::unique_ptr<CTactGame> game;
    CCutscenePerformer* performer = nullptr;
};

}   // namespace

TEST_F(TactStory, TheStartChecksRunOnceAndNotForARestoredMission)
{
    facts.storyOrigin = 5;
    facts.objective = 5;
    story.squadUnits = 2;
    game->RunMissionStartChecks();
    EXPECT_TRUE(game->IsMissionStartEventChecked());
    EXPECT_EQ(Raised(), (std::vector<int>{12, 14, 24}));
    // Topic 12 processed: the next mission's start raises 18 too; a restored one nothing.
    CTutorialList later;
    // A fresh list in which topic 12 alone is processed, so topic 18 can only come from the second
    // run of the checks.
    later.Topics().resize(30);
    later.Trigger(12);
    game->SetTutorialList(&later);
    // The first run left the flag set; without clearing it the checks would count as done and 18
    // would never be raised.
    game->SetMissionStartEventChecked(false);
    game->RunMissionStartChecks();
    EXPECT_TRUE(later.IsProcessed(18));
    CTutorialList restored;
    restored.Topics().resize(30);
    game->SetTutorialList(&restored);
    game->RunMissionStartChecks();   // checked already, as a save game gives it
    for (int t = 0; t < 30; ++t)
        EXPECT_FALSE(restored.IsProcessed(t)) << t;
    // The two local lists die at the end of this test, before TearDown destroys the game, so the
    // game must not be left pointing at one of them.
    game->SetTutorialList(&tutorials);
}

TEST_F(TactStory, TheTutorialMissionNeverRaisesTheOrdinaryStartTopics)
{
    facts.storyOrigin = 22;
    facts.isStoryMission = true;
    facts.objective = 7;
    story.squadUnits = 4;
    story.area = "TPort_pointA_area";
    // Processed by hand, as it is the condition that brings topic 18 in the test above; 18 must
    // stay away here nevertheless.
    tutorials.Trigger(12);
    game->SetSceneReady(true);
    // 300 frames are enough for a check that works every hundredth call to come up, so the zero
    // weapon asks below mean something.
    for (int frame = 0; frame < 300; ++frame)
        game->RunSteps(uint32_t(frame));
    // The 12 is the one triggered above, so the mission itself raised just 22 and 23, and neither
    // 14, 18 nor 24.
    EXPECT_EQ(Raised(), (std::vector<int>{12, 22, 23}));
    // Its landing event ran once.
    EXPECT_TRUE(story.IsTactEventPassed(0));
    EXPECT_EQ(story.weaponAsks, 0);
}

TEST_F(TactStory, BasicsOfCombatRunsOnceOverManyFrames)
{
    facts.storyOrigin = 22;
    facts.isStoryMission = true;
    facts.phase = 1;
    story.seen = true;
    // Marks the start checks as done, so the tutorial checks are looked at alone.
    game->SetMissionStartEventChecked(true);
    int runs = 0;
    for (int call = 0; call < 500; ++call) {
        const size_t before = performer->GetRunQueue().size();
        game->RunTutorialMissionChecks();
        // Compares the queue length around each call, so runs is the number of calls that started
        // something.
        runs += performer->GetRunQueue().size() > before ? 1 : 0;
    }
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(story.IsTactEventPassed(1));
    EXPECT_EQ(story.entryChoices, 1);
    // Another phase or a mission that is no tutorial: nothing.
    story.passed.clear();
    // The passed record was just emptied, so a mark on event 1 after these calls could only come
    // from phase 0.
    facts.phase = 0;
    for (int call = 0; call < 100; ++call)
        game->RunTutorialMissionChecks();
    EXPECT_FALSE(story.IsTactEventPassed(1));
}

TEST_F(TactStory, StoryEventsRunOnceAndUnknownNamesAreIgnored)
{
    game->TriggerStoryEvent("First landing on Earth");
    game->TriggerStoryEvent("First landing on Earth");
    game->TriggerStoryEvent("No such event");
    game->TriggerStoryEvent(nullptr);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"First landing on Earth"}));
    // Without a performer nothing runs and nothing is marked.
    game->SetManager(TMS_CUTSCENE, nullptr);
    // The name is a known one and not yet passed, so the missing performer is what holds it back.
    // Queued() was read earlier because it needs the performer.
    game->TriggerStoryEvent("Basics of combat");
    EXPECT_FALSE(story.IsTactEventPassed(1));
}

TEST_F(TactStory, ADecidedStoryMissionRunsItsEndEventsAndPostsItsCommand)
{
    facts.isStoryMission = true;
    // With origin 23 a victory queues an event and posts no command; with origin 30 below it is
    // command 77 that is posted.
    facts.storyOrigin = 23;
    facts.playerVictory = true;
    game->RunMissionEndStoryEvents();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"After first mission on Earth"}));
    EXPECT_EQ(story.entryChoices, 1);
    EXPECT_TRUE(story.posted.empty());
    facts.storyOrigin = 30;
    game->RunMissionEndStoryEvents();
    EXPECT_EQ(story.posted, (std::vector<int>{77}));
    facts.isStoryMission = false;
    game->RunMissionEndStoryEvents();
    EXPECT_EQ(story.posted.size(), 1u);
    game->SetMissionFacts(nullptr);
    // The story flag is set again so that only the missing facts can explain why no second command
    // is posted.
    facts.isStoryMission = true;
    game->RunMissionEndStoryEvents();
    EXPECT_EQ(story.posted.size(), 1u);
}

TEST_F(TactStory, TheWeaponTutorialAsksEveryHundredthCallUntilItRaises)
{
    facts.storyOrigin = 5;
    game->SetMissionStartEventChecked(true);
    for (int call = 0; call < 250; ++call)
        game->RunWeaponTutorialCheck();
    EXPECT_EQ(story.weaponAsks, 3);   // calls 0, 100 and 200
    EXPECT_FALSE(tutorials.IsProcessed(20));
    // The item is there from now on, but calls 250 to 299 hold no multiple of 100, so the topic
    // must still wait.
    story.weapon = true;
    for (int call = 0; call < 50; ++call)
        game->RunWeaponTutorialCheck();   // the counter is at 250: the next ask is at 300
    EXPECT_FALSE(tutorials.IsProcessed(20));
    // The first of these is call 300, the one that asks and finds the item.
    for (int call = 0; call < 50; ++call)
        game->RunWeaponTutorialCheck();
    EXPECT_TRUE(tutorials.IsProcessed(20));
    // Without a squad manager the counter stands still.
    story.squads = false;
    const int asks = story.weaponAsks;
    for (int call = 0; call < 300; ++call)
        game->RunWeaponTutorialCheck();
    EXPECT_EQ(story.weaponAsks, asks);
}

TEST_F(TactStory, CultistsAndWargotsTogetherStartTheirEvent)
{
    // The squad unit count stays 0 and no area is named, so the two character kinds are the
    // condition under test.
    facts.storyOrigin = 5;
    story.cultistsAndWargots = true;
    game->RunMissionStartChecks();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"Cultists and Wargots together"}));
}
