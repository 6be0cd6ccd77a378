// The story triggers read the strategic mission being played when no facts were handed to the game:
// its story origin, phase and flags decide the start and end events, read anew on every check.

#include "game/configdb/tables/TutorialList.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/core/CTactGame.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class StoryFromMission : public testing::Test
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
        for (const char* name : {"First landing on Earth", "Landing on Reticulan Laputa",
                                 "Entering Reticulan Laputa HQ", "Saving and meeting Reticulans"}) {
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
        game->SetMission(nullptr);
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
    void FinishQueue()
    {
        for (int frame = 0; frame < 10 && !performer->GetRunQueue().empty(); ++frame) {
            performer->FinishAll();
            performer->Update(0);
        }
    }

    strattest::TestServices services;
    CTutorialList tutorials;
    std::unique_ptr<CTactGame> game;
    CCutscenePerformer* performer = nullptr;
};

}   // namespace

TEST_F(StoryFromMission, TheMissionBeingPlayedDecidesTheStartEvents)
{
    CMission mission;
    mission.isStoryMission = true;
    mission.missionStoryOrigin = 23;
    mission.missionPhase = 0;
    mission.missionObjective = 5;
    game->SetMission(&mission);
    game->RunMissionStartChecks();
    EXPECT_TRUE(game->IsMissionStartEventChecked());
    EXPECT_EQ(Queued(), std::vector<std::string>{"First landing on Earth"});
    EXPECT_TRUE(tutorials.IsProcessed(12));
    EXPECT_TRUE(tutorials.IsProcessed(24)) << "objective 5 raises its topic";

    // A restored mission (start checks marked done) raises and runs nothing again.
    FinishQueue();
    for (auto& event : game->GetTactEventList().events)
        event.isPassed = false;
    game->RunMissionStartChecks();
    EXPECT_TRUE(performer->GetRunQueue().empty());
}

TEST_F(StoryFromMission, TheTutorialMissionsPhaseIsReadAnewForEachStart)
{
    CMission mission;
    mission.isStoryMission = true;
    mission.missionStoryOrigin = 22;
    mission.missionPhase = 0;
    game->SetMission(&mission);
    game->RunMissionStartChecks();
    EXPECT_EQ(Queued(), std::vector<std::string>{"Landing on Reticulan Laputa"});
    for (int topic : {12, 14, 18, 20})
        EXPECT_FALSE(tutorials.IsProcessed(topic)) << topic;
    FinishQueue();

    // The next phase of the same mission: the managers made anew clear the start flag.
    mission.missionPhase = 1;
    game->SetMissionStartEventChecked(false);
    game->RunMissionStartChecks();
    EXPECT_EQ(Queued(), std::vector<std::string>{"Entering Reticulan Laputa HQ"});
}

TEST_F(StoryFromMission, FactsHandedToTheGameGoBeforeTheMission)
{
    CMission mission;
    mission.isStoryMission = true;
    mission.missionStoryOrigin = 23;
    game->SetMission(&mission);
    STactMissionFacts facts;   // not a story mission
    game->SetMissionFacts(&facts);
    game->RunMissionStartChecks();
    EXPECT_TRUE(performer->GetRunQueue().empty());
    game->SetMissionFacts(nullptr);

    // A decided story mission of origin 26 runs its end event from the mission's record.
    mission.missionOrigin = 26;
    game->RunMissionEndStoryEvents();
    EXPECT_EQ(Queued(), std::vector<std::string>{"Saving and meeting Reticulans"});
}
