// The tutorial mission played the way its story leads the player, in the running game on the shipped
// data: the landing's scene and the teleport pad's topic, the scene that follows the first walk, the
// map's topic, the next areas reached by walking to their marked exits, and the win.

#include "tests/game/tact/RunningMissionFixture.h"

#include "game/configdb/tables/TutorialList.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/shell/screens/CTutorialWnd.h"
#include "game/tact/story/CTactEvents.h"
#include "game/units/manager/CSelection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int TOPIC_MAP = 21;
constexpr const char* LANDING = "Landing on Reticulan Laputa";
constexpr const char* CONTROLS_LEARNT = "Basics of controlling the game completed";
constexpr const char* HEADQUARTERS = "Entering Reticulan Laputa HQ";

class TutorialStory : public tacttest::RunningMissionFixture
{
protected:
    CTutorialList* Topics() const
    {
        CGameRoot* root = shell.game->GetGameRoot();
        return root ? root->GetTutorialList() : nullptr;
    }
    CTutorialWnd* TopicWindow() const { return dynamic_cast<CTutorialWnd*>(shell.game->GetTutorialWnd()); }
    bool TopicShown(int topic) const
    {
        CTutorialWnd* window = TopicWindow();
        return window && !window->IsHidden() && window->GetTopic() == topic;
    }
    static bool Passed(CTactGame& game, const char* name)
    {
        const int index = game.GetTactEventList().FindByName(name);
        return index >= 0 && game.GetTactEventList().events[size_t(index)].isPassed;
    }
    // Whole application frames until `done` holds (at most `frames`); whether it held.
    bool PlayUntil(int frames, const std::function<bool()>& done)
    {
        for (int frame = 0; frame < frames; ++frame) {
            if (done())
                return true;
            shell.App().Idle();
        }
        return done();
    }
    // The topic on show closed with its cancel button, and the clock run again (the topic paused it).
    void CloseTopic(CTactGame& game)
    {
        CTutorialWnd* window = TopicWindow();
        ASSERT_NE(window, nullptr);
        window->HandleEvent("ButtonCancel", 5, window->FindChild("ButtonCancel"));
        EXPECT_TRUE(window->IsHidden());
        if (!game.IsClockRunning())
            game.TogglePause();
    }
    // The player's first placed soldier sent to a field of the named area he can stand on, other than
    // the one he stands on or is bound for (a walk it is); false when the map has no such field or no
    // walk there could be planned.
    bool SendToArea(CTactGame& game, const char* areaName)
    {
        CUnitMng* units = MissionUnits();
        auto* areas = dynamic_cast<CAreaMng*>(game.GetManager(TMS_AREA));
        if (!units || !areas)
            return false;
        CTactUnit* soldier = units->GetSlotUnit(FirstPlacedSlot(*units));
        const int area = areas->FindArea(areaName);
        std::vector<SFieldId> fields;
        if (!soldier || area < 0 || !areas->GetAreaFields(area, fields))
            return false;
        units->GetSelection().SetSingle(soldier->GetId());
        const SFieldId bound = soldier->GetLastPlannedField();
        for (const SFieldId& field : fields)
            if (!(field == bound) && soldier->CanStandAt(field, true)) {
                units->GetSelection().GroupMoveToField(field, 2);
                if (soldier->GetLastPlannedField() == field)
                    return true;
            }
        return false;
    }
    // Whether the mission stands in the given phase with its new area running.
    bool InPhase(CMission& mission, int phase) const
    {
        CTactGame* game = CTactGame::GetCurrent();
        return mission.missionPhase == phase && shell.game->GetState() == CGameApp::asTacticalGame && game &&
               game->IsSceneReady() && !game->IsEndOfMission() && !shell.game->GetTactGameWnd()->IsHidden();
    }
    // The soldier walked to the area's exit until the next phase runs, sent again whenever he stands
    // (a soldier who spots an enemy stops, as a story scene stops him): as a player would.
    bool WalkIntoPhase(CMission& mission, int phase, int frames)
    {
        for (int frame = 0; frame < frames; frame += 200) {
            if (mission.missionPhase < phase)
                if (CTactGame* game = CTactGame::GetCurrent(); game && !game->IsEndOfMission())
                    SendToArea(*game, "Exit_area");
            if (PlayUntil(200, [&] { return InPhase(mission, phase); }))
                return true;
        }
        return false;
    }
};

// With the tutorial box ticked, the landing plays the warden's scene and the pad on the map raises the
// teleport topic, which the tutorial window shows once the scene has ended (the clock stopped); the
// first walk brings the scene of the controls learnt, and the map view its own topic.
TEST_F(TutorialStory, TheLandingShowsItsSceneAndTopicAndTheFirstWalkAndTheMapTheirs)
{
    EnterTutorial({}, true);
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    CTutorialList* topics = Topics();
    ASSERT_NE(topics, nullptr);
    ASSERT_TRUE(topics->IsEnabled()) << "the new game was begun with the tutorial";

    // The warden's scene plays first; the teleport topic waits in its queue until the scene has
    // ended, so that it does not cover the scene.
    CCutscenePerformer* performer = game->GetCutscenePerformer();
    ASSERT_NE(performer, nullptr);
    ASSERT_TRUE(PlayUntil(600, [&] { return performer->IsRunning(); })) << "the landing's scene did not start";
    EXPECT_TRUE(Passed(*game, LANDING));
    bool topicDuringScene = false;
    EXPECT_TRUE(PlayUntil(6000, [&] {
        topicDuringScene |= performer->IsRunning() && TopicWindow() && !TopicWindow()->IsHidden();
        return !performer->IsRunning();
    })) << "the landing's scene never ended";
    EXPECT_FALSE(topicDuringScene) << "a topic showed over the scene";
    EXPECT_EQ(topics->FindQueuedTopic(4), tacttest::TUTORIAL_TOPIC_TELEPORT) << "the topic waits for the scene";

    ASSERT_TRUE(PlayUntil(60, [&] { return TopicShown(tacttest::TUTORIAL_TOPIC_TELEPORT); }))
        << "the landing's topic did not follow the scene";
    EXPECT_TRUE(topics->IsProcessed(tacttest::TUTORIAL_TOPIC_TELEPORT));
    EXPECT_FALSE(game->IsClockRunning()) << "a topic on show stops the clock";
    ASSERT_FALSE(TopicWindow()->GetPages().empty()) << "the topic has its text";
    Picture("tutorial-landing-topic", "landing.tga");
    ASSERT_NO_FATAL_FAILURE(CloseTopic(*game));
    EXPECT_EQ(topics->FindQueuedTopic(4), -1) << "a closed topic leaves the queue";

    // The first walk: the scene of the controls learnt follows.
    EXPECT_FALSE(Passed(*game, CONTROLS_LEARNT));
    ASSERT_TRUE(SendToArea(*game, "Deployment_area"));
    EXPECT_TRUE(PlayUntil(600, [&] { return Passed(*game, CONTROLS_LEARNT); })) << "the walk brought no scene";

    // Once that scene has ended, the map view raises its topic, shown in the map's own screen group.
    EXPECT_TRUE(PlayUntil(6000, [&] { return !performer->IsRunning(); })) << "the scene of the walk never ended";
    EXPECT_FALSE(topics->IsProcessed(TOPIC_MAP));
    game->ToggleMinimap();
    EXPECT_TRUE(PlayUntil(60, [&] { return TopicShown(TOPIC_MAP); })) << "the map's topic did not show";
    Picture("tutorial-map-topic", "map.tga");
}

// The tutorial won as its topic and scenes lead: the marked exit of the landing reached, the hamlet
// of the second area entered with its scene and crossed to its exit, and the last area cleared; the
// mission ends in its debriefing as won.
TEST_F(TutorialStory, TheTutorialIsWonByWalkingItsAreasToTheirExits)
{
    EnterTutorial();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* mission = dynamic_cast<CMission*>(game->GetMission());
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->GetPhaseCount(), 3);
    if (!game->IsClockRunning())
        game->TogglePause();

    // The landing: the marked exit reached ends the area.
    ASSERT_TRUE(WalkIntoPhase(*mission, 1, 4000)) << "the exit of the landing did not lead on";
    EXPECT_TRUE(PlayUntil(300, [&] { return Passed(*game, HEADQUARTERS); })) << "the second area's scene";
    if (CTutorialWnd* window = TopicWindow(); window && !window->IsHidden())
        ASSERT_NO_FATAL_FAILURE(CloseTopic(*game));
    CCutscenePerformer* performer = game->GetCutscenePerformer();
    ASSERT_NE(performer, nullptr);
    EXPECT_TRUE(PlayUntil(6000, [&] { return !performer->IsRunning(); })) << "the second area's scene never ended";
    if (!game->IsClockRunning())
        game->TogglePause();

    // The hamlet crossed to its exit.
    ASSERT_TRUE(WalkIntoPhase(*mission, 2, 6000)) << "the exit of the hamlet did not lead on";
    if (!game->IsClockRunning())
        game->TogglePause();

    // The last area: with its raiders down (those the objectives count) the mission is won; the
    // tactical window asks whether the squad stays, and answered No it opens the debriefing.
    AnswerDialogs(false);
    CUnitMng* units = MissionUnits();
    ASSERT_NE(units, nullptr);
    for (int id : std::vector<int>(game->GetObjectives().enemyUnitsIds))
        units->Die(id);
    ASSERT_TRUE(PlayUntil(3000, [&] { return shell.game->GetState() == CGameApp::asDebriefing; }))
        << "the last area did not end the mission";
    EXPECT_TRUE(mission->playerVictory);
    Picture("tutorial-won", "won.tga");
}

}   // namespace
