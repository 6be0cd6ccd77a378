// The tutorial mission played the way its story leads the player, in the running game on the shipped
// data: the landing's scene and the teleport pad's topic, the scene that follows the first walk, the
// map's topic, the next areas reached by walking to their marked exits, and the win.

#include "tests/game/tact/RunningMissionFixture.h"

#include "game/configdb/tables/TutorialList.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/shell/screens/CTutorialWnd.h"
#include "game/tact/story/CTactEvents.h"
#include "game/units/manager/CSelection.h"
#include "libvorrel/gui/windows/GUIFixedFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TOPIC_MAP = 21;
constexpr const char* LANDING = "Landing on Reticulan Laputa";
constexpr const char* CONTROLS_LEARNT = "Basics of controlling the game completed";
constexpr const char* HEADQUARTERS = "Entering Reticulan Laputa HQ";

class TutorialStory : public tacttest::RunningMissionFixture
{
protected:
    // Every frame lasts the same time however long the machine took to draw it: the walks, scenes
    // and waits below count frames, and a busy machine must play them as an idle one does (with the
    // real time, a slow frame ran at most four ticks and a walk took thousands of frames).
    static constexpr uint32_t FRAME_MS = 68;
    void SetUp() override
    {
        SetGuiFixedFrameTime(FRAME_MS);
        RunningMissionFixture::SetUp();
    }
    void TearDown() override
    {
        SetGuiFixedFrameTime(0);
        RunningMissionFixture::TearDown();
    }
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
    // Every placed, living soldier of the squad sent to a field of the named area he can stand on, each
    // to his own, other than the one he stands on or is bound for (a walk it is). An exit leads on
    // once the whole squad stands in its goal box, which reaches past the exit's few fields (two
    // soldiers do not fit on them): with `aroundGoal`, the fields around the area inside the
    // objectives' goal box are taken too. False when one of the soldiers has no such field or no walk
    // there could be planned.
    bool SendToArea(CTactGame& game, const char* areaName, bool aroundGoal = false)
    {
        CUnitMng* units = MissionUnits();
        auto* areas = dynamic_cast<CAreaMng*>(game.GetManager(TMS_AREA));
        if (!units || !areas)
            return false;
        const int area = areas->FindArea(areaName);
        std::vector<SFieldId> fields;
        if (area < 0 || !areas->GetAreaFields(area, fields) || fields.empty())
            return false;
        CPathMng* paths = units->GetPaths();
        const CPlatformMng* map = units->GetPlatforms();
        if (aroundGoal && paths && map) {
            const Objectives& goal = game.GetObjectives();
            std::vector<SFieldId> around;
            paths->GetFieldsInRadius(fields.front(), 300.0f, nullptr, &around);
            for (const SFieldId& field : around) {
                const Vector3 at = map->GetFieldPosition(field);
                if (at.x > goal.detectBBoxMinX && at.x < goal.detectBBoxMaxX && at.y > goal.detectBBoxMinY &&
                    at.y < goal.detectBBoxMaxY && at.z > goal.detectBBoxMinZ && at.z < goal.detectBBoxMaxZ &&
                    std::find(fields.begin(), fields.end(), field) == fields.end())
                    fields.push_back(field);
            }
        }
        std::vector<SFieldId> taken;
        bool all = true;
        for (int slot = 0; slot < CUnitMng::SLOTS; ++slot) {
            CTactUnit* soldier = units->GetSlotUnit(slot);
            if (!soldier || !soldier->IsPlaced() || !soldier->IsAlive())
                continue;
            units->GetSelection().SetSingle(soldier->GetId());
            const SFieldId bound = soldier->GetLastPlannedField();
            bool sent = false;
            for (const SFieldId& field : fields) {
                if (field == bound || std::find(taken.begin(), taken.end(), field) != taken.end() ||
                    !soldier->CanStandAt(field, true))
                    continue;
                units->GetSelection().GroupMoveToField(field, 2);
                if (soldier->GetLastPlannedField() == field) {
                    taken.push_back(field);
                    sent = true;
                    break;
                }
            }
            all = all && sent;
        }
        return all && !taken.empty();
    }
    // The area holds enemies, and every one of them stands alive on its map, hostile to the squad.
    static void ExpectRaidersStand(CUnitMng& units, const std::vector<int>& raiders, const char* area)
    {
        EXPECT_FALSE(raiders.empty()) << area << " holds no raiders";
        for (int id : raiders) {
            const CTactUnit* raider = units.GetUnit(id);
            ASSERT_NE(raider, nullptr) << area;
            EXPECT_TRUE(raider->IsPlaced() && raider->IsAlive() && raider->IsHostileToPlayer())
                << area << ": raider " << id;
        }
    }
    // The raiders brought down as the console's kill does: the soldier's hit points taken, then his
    // dying played (a unit still alive is refused its dying).
    static void KillRaiders(CUnitMng& units, const std::vector<int>& raiders)
    {
        for (int id : raiders)
            if (CTactUnit* raider = units.GetUnit(id)) {
                raider->KillUnit();
                EXPECT_FALSE(raider->IsAlive()) << "raider " << id;
                units.Die(id);
            }
    }
    // Every soldier in a squad slot is among the squad's units the objectives count.
    static void ExpectSquadCounted(CTactGame& game, const CUnitMng& units, const char* area)
    {
        const std::vector<int32_t>& counted = game.GetObjectives().playerUnitsIds;
        for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
            if (const int id = units.GetSlotUnitId(slot); id >= 0) {
                EXPECT_NE(std::find(counted.begin(), counted.end(), id), counted.end())
                    << area << ": the soldier in slot " << slot;
            }
    }
    // Whether the mission stands in the given phase with its new area running.
    bool InPhase(CMission& mission, int phase) const
    {
        CTactGame* game = CTactGame::GetCurrent();
        return mission.missionPhase == phase && shell.game->GetState() == CGameApp::asTacticalGame && game &&
               game->IsSceneReady() && !game->IsEndOfMission() && !shell.game->GetTactGameWnd()->IsHidden();
    }
    // The squad walked to the area's exit until the next phase runs, sent again every 200 frames (a
    // soldier who spots an enemy stops, as a story scene stops him): as a player would.
    bool WalkIntoPhase(CMission& mission, int phase, int frames)
    {
        for (int frame = 0; frame < frames; frame += 200) {
            if (mission.missionPhase < phase)
                if (CTactGame* game = CTactGame::GetCurrent(); game && !game->IsEndOfMission())
                    SendToArea(*game, "Exit_area", true);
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
    ASSERT_TRUE(WalkIntoPhase(*mission, 1, 1600)) << "the exit of the landing did not lead on (phase "
                                                  << mission->missionPhase << ", state " << int(shell.game->GetState())
                                                  << ")";
    EXPECT_TRUE(PlayUntil(300, [&] { return Passed(*game, HEADQUARTERS); })) << "the second area's scene";
    if (CTutorialWnd* window = TopicWindow(); window && !window->IsHidden())
        ASSERT_NO_FATAL_FAILURE(CloseTopic(*game));
    CCutscenePerformer* performer = game->GetCutscenePerformer();
    ASSERT_NE(performer, nullptr);
    EXPECT_TRUE(PlayUntil(6000, [&] { return !performer->IsRunning(); })) << "the second area's scene never ended";
    if (!game->IsClockRunning())
        game->TogglePause();

    // Raiders watch the hamlet: the enemies the objectives count are the area's own squads, standing
    // on its map. They are brought down before the walk, so that the walk to the exit is not a fight.
    CUnitMng* units = MissionUnits();
    ASSERT_NE(units, nullptr);
    const std::vector<int> hamletRaiders = game->GetObjectives().enemyUnitsIds;
    ASSERT_NO_FATAL_FAILURE(ExpectRaidersStand(*units, hamletRaiders, "the hamlet"));
    // The soldier who joins at the hamlet is one of the squad's: the objectives count him too, and
    // the exit leads on once he stands in it with the others.
    ASSERT_NO_FATAL_FAILURE(ExpectSquadCounted(*game, *units, "the hamlet"));
    KillRaiders(*units, hamletRaiders);

    // The hamlet crossed to its exit.
    ASSERT_TRUE(WalkIntoPhase(*mission, 2, 1600)) << "the exit of the hamlet did not lead on";
    if (!game->IsClockRunning())
        game->TogglePause();

    // The last area: with its raiders down (those the objectives count) the mission is won; the
    // tactical window asks whether the squad stays, and answered No it opens the debriefing.
    AnswerDialogs(false);
    // The raiders the last area holds are its own, on its map: none left over from the hamlet.
    const std::vector<int> raiders = game->GetObjectives().enemyUnitsIds;
    ASSERT_NO_FATAL_FAILURE(ExpectRaidersStand(*units, raiders, "the last area"));
    ASSERT_NO_FATAL_FAILURE(ExpectSquadCounted(*game, *units, "the last area"));
    KillRaiders(*units, raiders);
    ASSERT_TRUE(PlayUntil(3000, [&] { return shell.game->GetState() == CGameApp::asDebriefing; }))
        << "the last area did not end the mission";
    EXPECT_TRUE(mission->playerVictory);
    Picture("tutorial-won", "won.tga");
}

}   // namespace
