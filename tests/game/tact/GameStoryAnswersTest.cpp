// The story triggers of a mission without an installed seam: the game answers from its own event
// list and managers, so a story mission's start runs its event once.

#include "game/configdb/tables/TutorialList.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/core/CTactGame.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class GameStory : public testing::Test
{
protected:
    void SetUp() override
    {
        CTactGame::ResetStoryRunState();
        tutorials.Topics().resize(30);
        game = std::make_unique<CTactGame>();
        game->SetTutorialList(&tutorials);
        performer = new CCutscenePerformer(game.get());
        game->SetManager(TMS_CUTSCENE, performer);
        game->BindManagers();
        for (const char* name : {"Second mission on Earth", "First landing on Earth", "After first mission on Earth"}) {
            SubTactEvent event;
            event._event_name = name;
            game->GetTactEventList().events.push_back(event);
            SubTactEventScript entry;
            entry._event_name = name;
            entry.runtime.ListOfThreads.resize(1);
            entry.runtime.ListOfThreads[0].ListOfAction.resize(1);
            performer->AddEntry(std::move(entry));
        }
    }
    void TearDown() override
    {
        game.reset();
        CTactGame::ResetStoryRunState();
    }
    std::vector<std::string> Queued() const
    {
        std::vector<std::string> names;
        for (int index : performer->GetRunQueue())
            names.push_back(performer->GetEntry(index)->_event_name.c_str());
        return names;
    }

    strattest::TestServices services;
    CTutorialList tutorials;
    std::unique_ptr<CTactGame> game;
    CCutscenePerformer* performer = nullptr;
};

}   // namespace

TEST_F(GameStory, TheStartEventsRunOnceAndTheGamesListKeepsThemPassed)
{
    STactMissionFacts mission;
    mission.isStoryMission = true;
    mission.storyOrigin = 23;
    mission.phase = 0;
    mission.isSecondMission = true;
    game->SetMissionFacts(&mission);
    game->RunMissionStartChecks();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"First landing on Earth", "Second mission on Earth"}));
    const std::vector<SubTactEvent>& events = game->GetTactEventList().events;
    EXPECT_TRUE(events[0].isPassed);
    EXPECT_TRUE(events[1].isPassed);
    EXPECT_FALSE(events[2].isPassed);
    // Not a tutorial mission: topic 12 is raised; with no squad manager 14 is not.
    EXPECT_TRUE(tutorials.IsProcessed(12));
    EXPECT_FALSE(tutorials.IsProcessed(14));

    // A passed event does not run again, even when the checks run anew.
    for (int frame = 0; frame < 10 && !performer->GetRunQueue().empty(); ++frame) {
        performer->FinishAll();
        performer->Update(0);
    }
    ASSERT_TRUE(performer->GetRunQueue().empty());
    game->SetMissionStartEventChecked(false);
    game->RunMissionStartChecks();
    EXPECT_TRUE(performer->GetRunQueue().empty());

    // The won mission's end runs its event.
    mission.playerVictory = true;
    game->RunMissionEndStoryEvents();
    EXPECT_EQ(Queued(), std::vector<std::string>{"After first mission on Earth"});
    EXPECT_TRUE(events[2].isPassed);
}

TEST_F(GameStory, WithoutTheMissionsFactsNothingIsChecked)
{
    game->RunMissionStartChecks();
    EXPECT_FALSE(game->IsMissionStartEventChecked());
    game->RunMissionEndStoryEvents();
    EXPECT_TRUE(performer->GetRunQueue().empty());
    EXPECT_FALSE(tutorials.IsProcessed(12));
}
