// The scripted actors of the event scripts in a real scene: made from Actor rows into the scene the
// globe hands out, placed, turned and walked through the globe's named points by their planner (a
// recording stand-in for the animation layer), looking at the camera, and removed again; and the
// script stage that gives them out by handle. Time is the strategic services' clock, set by hand.

#include "game/strat/core/CStratGame.h"

#include "game/strat/people/CCharacter.h"
#include "game/strat/scripts/CEventScript.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/scripts/ScriptStage.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/strat/ScriptTestSupport.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/strat/UnitAnimationDoubles.h"
#include "tests/game/strat/UnitModelFiles.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace soldiertest;
using namespace animtest;

namespace {

// A globe with a scene, named points and a camera eye that the test sets.
class ActorGlobe : public CGeosphereSeam
{
public:
    CSceneObject* GetActorScene() override { return scene; }
    bool GetActorPoint(const char* name, Vector3& position, Vector3& direction) const override
    {
        const auto found = points.find(name ? name : "");
        if (!scene || found == points.end())
            return false;
        position = found->second.first;
        direction = found->second.second;
        return true;
    }
    bool GetActorCameraEye(Vector3& out) const override
    {
        if (!hasEye)
            return false;
        out = eye;
        return true;
    }

    CSceneObject* scene = nullptr;   // not owned
    std::map<std::string, std::pair<Vector3, Vector3>> points;
    bool hasEye = false;
    Vector3 eye{0.0f, 0.0f, 0.0f};
};

class StratActors : public SoldierScene
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SoldierScene::SetUp());
        // The actors' sub-race is animated on a skeleton of its own.
        db().subRaceTable.Records()[size_t(SubRaceRow(1))].skeleton = "Tactical/Anims/human.txt";
        db().actorTable.Records()[0].name = "Commander";
        db().actorTable.Records()[2].name = "Nobody";
        CStratGame::SetGeosphereFactory([this](CStratGame&) {
            auto made = std::make_unique<ActorGlobe>();
            globe = made.get();
            return made;
        });
        game = std::make_unique<CStratGame>(nullptr);
        CStratGame::SetGeosphereFactory(nullptr);
        ASSERT_NE(globe, nullptr);
        globe->scene = scene.get();
        globe->points["door"] = {Vector3(1, 2, 0), Vector3(0, -1, 0)};      // heading 0
        globe->points["desk"] = {Vector3(5, 6, 0), Vector3(1, 0, 0)};       // heading 90
        globe->points["window"] = {Vector3(-3, 4, 0), Vector3(-1, 0, 0)};   // heading 270
        clock.guiTime = 7000;
    }
    void TearDown() override
    {
        game.reset();
        SoldierScene::TearDown();
    }

    FakePlanner& PlannerOf(const CStratUnit& soldier)
    {
        static FakePlanner none(EAnimPlannerKind::Display, nullptr, nullptr);
        IAnimPlanner* planner = CStratGame::ActorPlanner(&soldier);
        if (!planner) {
            ADD_FAILURE() << "the actor has no planner";
            return none;
        }
        return *static_cast<FakePlanner*>(planner);
    }

    strattest::TestServices clock;
    ScopedAnimation animation;
    ActorGlobe* globe = nullptr;
    std::unique_ptr<CStratGame> game;
};

}   // namespace

TEST_F(StratActors, AnActorStandsInTheGlobeSceneWithItsFaceAndIsNotInTheBarracks)
{
    const int units = game->barracks.GetUnitCount();
    std::unique_ptr<CStratUnit> actor = game->CreateActor("Commander");
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(game->barracks.GetUnitCount(), units);
    EXPECT_EQ(actor->actorIndex, 0);
    EXPECT_EQ(actor->scene, scene.get());
    ASSERT_NE(actor->node, nullptr);
    EXPECT_NE(actor->body.node, nullptr);
    EXPECT_EQ(actor->modelMode, 1);
    ASSERT_NE(actor->animSubject, nullptr);
    // The planner that moves him is his subject's active one: the scripted display planner.
    FakePlanner& planner = PlannerOf(*actor);
    EXPECT_EQ(planner.kind, EAnimPlannerKind::Display);
    // Posed for the clock at once.
    auto* subject = static_cast<FakeSubject*>(actor->animSubject.get());
    ASSERT_FALSE(subject->advances.empty());
    EXPECT_EQ(subject->advances.back(), std::make_pair(7000, true));

    EXPECT_EQ(scene->GetScene()->FindNodeByName("Unit_0"), actor->node);
    game->DeleteActor(std::move(actor));
    EXPECT_EQ(scene->GetScene()->FindNodeByName("Unit_0"), nullptr);
}

TEST_F(StratActors, NoActorWithoutTheSceneOrTheRow)
{
    EXPECT_EQ(game->CreateActor("Nobody at all"), nullptr);
    EXPECT_EQ(game->CreateActor(nullptr), nullptr);
    globe->scene = nullptr;
    EXPECT_EQ(game->CreateActor("Commander"), nullptr);
    // A null soldier is accepted everywhere.
    game->PlaceActor(nullptr, "door", false);
    EXPECT_FALSE(game->TurnActorTowards(nullptr, "desk"));
    game->WalkActor(nullptr, 1, "door", "");
    game->LookAtCamera(nullptr, 1.0f);
    game->DeleteActor(nullptr);
}

TEST_F(StratActors, PlacingUsesThePointsDirectionOrKeepsTheHeading)
{
    std::unique_ptr<CStratUnit> actor = game->CreateActor("Commander");
    ASSERT_NE(actor, nullptr);
    FakePlanner& planner = PlannerOf(*actor);
    planner.calls.clear();
    game->PlaceActor(actor.get(), "desk", false);
    EXPECT_EQ(planner.calls, (std::vector<std::string>{"place (5 6 0) (1 0 0)", "update 7000"}));

    // With the turn flag the direction is (0, -1, 0) turned by his heading: 90 faces +x, 270 -x.
    struct Case { float heading; const char* call; };
    const Case cases[] = {{0.0f, "place (-3 4 0) (0 -1 0)"}, {90.0f, "place (-3 4 0) (1 0 0)"},
                          {180.0f, "place (-3 4 0) (0 1 0)"}, {270.0f, "place (-3 4 0) (-1 0 0)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        planner.heading = c.heading;
        planner.calls.clear();
        game->PlaceActor(actor.get(), "window", true);
        ASSERT_EQ(planner.calls.size(), 2u);
        // Rounded: sin and cos of the turned axis leave tiny remainders.
        float x = 0, y = 0, z = 0;
        float px = 0, py = 0, pz = 0;
        ASSERT_EQ(std::sscanf(planner.calls[0].c_str(), "place (%f %f %f) (%f %f %f)", &px, &py, &pz, &x, &y, &z), 6);
        char rounded[160];
        std::snprintf(rounded, sizeof rounded, "place (%g %g %g) (%g %g %g)", px, py, pz, double(std::lround(x)),
                      double(std::lround(y)), double(std::lround(z)));
        EXPECT_STREQ(rounded, c.call);
        EXPECT_NEAR(CStratGame::HeadingOfDirection(x, y), c.heading, 0.01f);
    }
    // An unknown point leaves him as he is.
    planner.calls.clear();
    game->PlaceActor(actor.get(), "attic", false);
    EXPECT_TRUE(planner.calls.empty());
    game->DeleteActor(std::move(actor));
}

TEST_F(StratActors, TurningTowardsAPointNeedsFiveDegrees)
{
    std::unique_ptr<CStratUnit> actor = game->CreateActor("Commander");
    ASSERT_NE(actor, nullptr);
    FakePlanner& planner = PlannerOf(*actor);
    struct Case { float heading; const char* point; bool turns; };
    const Case cases[] = {{90.0f, "desk", false}, {85.1f, "desk", false}, {94.9f, "desk", false},
                          {95.1f, "desk", true}, {84.9f, "desk", true}, {0.0f, "window", true},
                          {270.0f, "window", false}, {10.0f, "door", true}, {4.9f, "door", false},
                          // Across north the short way: the door faces 0, so 355.1 is 4.9 off.
                          {359.0f, "door", false}, {355.1f, "door", false}, {354.9f, "door", true},
                          {180.0f, "door", true}, {2.0f, "window", true}, {274.9f, "window", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << " " << c.point);
        planner.heading = c.heading;
        planner.calls.clear();
        EXPECT_EQ(game->TurnActorTowards(actor.get(), c.point), c.turns);
        if (c.turns) {
            const auto& [position, direction] = globe->points[c.point];
            EXPECT_EQ(planner.calls, (std::vector<std::string>{"turn 7000 " + FakePlanner::Text(position) + " " +
                                                                FakePlanner::Text(direction) + " 1000"}));
        } else {
            EXPECT_TRUE(planner.calls.empty());
        }
    }
    EXPECT_FALSE(game->TurnActorTowards(actor.get(), "attic"));
    game->DeleteActor(std::move(actor));
}

TEST_F(StratActors, WalkingAndRunningGoToThePointAndOnToTheNext)
{
    std::unique_ptr<CStratUnit> actor = game->CreateActor("Commander");
    ASSERT_NE(actor, nullptr);
    FakePlanner& planner = PlannerOf(*actor);
    planner.calls.clear();
    game->WalkActor(actor.get(), 1, "door", "");
    game->WalkActor(actor.get(), 2, "desk", "window");
    game->WalkActor(actor.get(), 3, "window", "attic");   // any other mode walks; no such next point
    game->WalkActor(actor.get(), 2, "attic", "door");     // no such point: nothing
    EXPECT_EQ(planner.calls, (std::vector<std::string>{"walk 7000 (1 2 0) 1.5 -", "walk 7000 (5 6 0) 4 (-3 4 0)",
                                                        "walk 7000 (-3 4 0) 1.5 -"}));
    game->DeleteActor(std::move(actor));
}

TEST_F(StratActors, TheHeadFollowsTheCameraOnlyWithOne)
{
    std::unique_ptr<CStratUnit> actor = game->CreateActor("Commander");
    ASSERT_NE(actor, nullptr);
    ASSERT_TRUE(actor->humanoid);
    FakePlanner& planner = PlannerOf(*actor);
    planner.calls.clear();
    game->LookAtCamera(actor.get(), 0.25f);
    EXPECT_TRUE(planner.calls.empty());   // no camera
    globe->hasEye = true;
    globe->eye = Vector3(10, -20, 30);
    game->LookAtCamera(actor.get(), 0.25f);
    EXPECT_EQ(planner.calls, (std::vector<std::string>{"look (10 -20 30) 0.25"}));
    game->DeleteActor(std::move(actor));
}

// The stage hands the actors out as handles and drives their planner with its clock.
TEST_F(StratActors, TheStageGivesOutActorsAndAnimatesThem)
{
    const int nodesBefore = int(scene->GetScene()->GetSceneRoot()->GetChildren().size());
    {
        CScriptStage stage(game.get());
        EXPECT_EQ(stage.CreateActor("Nobody at all"), 0);
        const int first = stage.CreateActor("Commander");
        const int second = stage.CreateActor("Commander");
        ASSERT_NE(first, 0);
        ASSERT_NE(second, 0);
        EXPECT_NE(first, second);
        CStratUnit* actor = stage.GetActor(first);
        ASSERT_NE(actor, nullptr);
        FakePlanner& planner = PlannerOf(*actor);
        auto* subject = static_cast<FakeSubject*>(actor->animSubject.get());
        planner.calls.clear();

        clock.guiTime = 8000;
        stage.PlaceActor(first, "door", false);
        stage.WalkActor(first, 2, "desk", "");
        stage.PlayManipulation(first, 5000);
        stage.PlayIdleAnimation(first, 2);
        stage.PlayActionAnimation(first, 3);
        stage.PlayTalkGesture(first, 1200);
        planner.heading = 0.0f;
        stage.StartTalking(first, "desk");   // 90 degrees off: turns first
        stage.StopTalking(first);
        stage.StopActorAnimation(first);
        stage.UpdateActor(first);
        EXPECT_EQ(planner.calls,
                  (std::vector<std::string>{"place (1 2 0) (0 -1 0)", "update 8000", "walk 8000 (5 6 0) 4 -",
                                            "for 8000 5000", "idle 8000 2", "action 8000 3", "for 8000 1200",
                                            "turn 8000 (5 6 0) (1 0 0) 1000", "talk 8000", "end talk 8000",
                                            "stop 8000", "update 8000"}));
        // Animating while the subject says so at the clock.
        subject->animatingUntil = 9000;
        EXPECT_TRUE(stage.IsActorAnimating(first));
        EXPECT_FALSE(stage.IsActorIdle(first));
        clock.guiTime = 9000;
        EXPECT_FALSE(stage.IsActorAnimating(first));
        EXPECT_TRUE(stage.IsActorIdle(first));
        // Unknown handles do nothing.
        stage.PlaceActor(77, "door", false);
        EXPECT_FALSE(stage.IsActorAnimating(77));
        EXPECT_EQ(stage.GetActor(0), nullptr);

        stage.DeleteActor(first);
        EXPECT_EQ(stage.GetActor(first), nullptr);
        EXPECT_NE(stage.GetActor(second), nullptr);
        stage.DeleteActor(first);   // twice: nothing
    }
    // The stage's end removes the actor it still held.
    EXPECT_EQ(int(scene->GetScene()->GetSceneRoot()->GetChildren().size()), nodesBefore);
}

// A script on the application's stage: its actor is made, placed, walks on towards the run's point,
// runs, waits while the walk animates, handles an object, and is gone from the scene when its
// thread ends.
TEST_F(StratActors, AScriptMovesItsActorThroughTheScene)
{
    CScriptStage stage(game.get());
    CEventScript script = scripttest::MakeScript({{{"ACTOR", {"Commander"}},
                                                   {"PLACE", {"door"}},
                                                   {"WALK", {"desk"}},
                                                   {"RUN", {"window"}},
                                                   {"MANIPULATE", {"300"}}}});
    script.SetStage(&stage);
    script.Start();
    script.Step();   // ACTOR
    CStratUnit* actor = stage.GetActor(1);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(scene->GetScene()->FindNodeByName("Unit_0"), actor->node);
    FakePlanner& planner = PlannerOf(*actor);
    auto* subject = static_cast<FakeSubject*>(actor->animSubject.get());
    planner.calls.clear();

    clock.guiTime = 10000;
    script.Step();   // PLACE
    script.Step();   // WALK starts, looking on to the run's point
    subject->animatingUntil = 10500;
    script.Step();   // still walking
    EXPECT_EQ(planner.calls,
              (std::vector<std::string>{"place (1 2 0) (0 -1 0)", "update 10000", "walk 10000 (5 6 0) 1.5 (-3 4 0)",
                                        "update 10000"}));
    clock.guiTime = 10500;
    planner.calls.clear();
    script.Step();   // arrived: WALK done
    script.Step();   // RUN starts; the next action is no move
    clock.guiTime = 11000;
    script.Step();   // arrived
    script.Step();   // MANIPULATE starts
    EXPECT_EQ(planner.calls, (std::vector<std::string>{"update 10500", "walk 10500 (-3 4 0) 4 -", "update 11000",
                                                        "for 11000 300"}));
    script.Step();   // not animating: done, and the thread ends with its actor
    EXPECT_EQ(stage.GetActor(1), nullptr);
    EXPECT_EQ(scene->GetScene()->FindNodeByName("Unit_0"), nullptr);
    script.Step();
    EXPECT_FALSE(script.running);
}

namespace {

// The actors with a sound engine on OpenAL Soft's null device and the EventWav row "Greeting", whose
// line lasts two seconds, so that nothing ends while a test runs.
class StratActorVoices : public StratActors
{
protected:
    void SetUp() override
    {
        StratActors::SetUp();
        if (HasFatalFailure())
            return;
        world->archive.Write("voice.wav", MakeSineWav(1, 22050, 440.0, 2.0));
        engine.SetWatcherThread(false);
        ASSERT_TRUE(engine.Init(nullptr));
        engine.CreateEmitter(false);   // the engine's emitter 0 reads as none
        services.engine = &engine;
        table.services.engine = &engine;
        CEventWavRecord row;
        row.id = 12;
        row.name = "Greeting";
        row.file = "voice.wav";
        row.OnLoaded(1);
        db().eventWavTable.Records().push_back(row);
        ASSERT_NE(db().eventWavTable.Records().back().GetSound(), 0);
    }
    void TearDown() override
    {
        stage.reset();   // the actors release their emitters while the engine runs
        game.reset();
        db().eventWavTable.Records().clear();
        services.engine = nullptr;
        table.services.engine = nullptr;
        engine.Shutdown();
        StratActors::TearDown();
    }

    int Greeting() { return db().eventWavTable.Records().front().GetSound(); }

    NewSoundEngine engine;
    std::unique_ptr<CScriptStage> stage;
};

}   // namespace

// A line given to an actor plays on his own speech emitter; a line of no actor, or of a handle the
// stage never gave out, on the stage's emitter.
TEST_F(StratActorVoices, AnActorSpeaksOnHisOwnSpeechEmitter)
{
    stage = std::make_unique<CScriptStage>(game.get());
    const int first = stage->CreateActor("Commander");
    const int second = stage->CreateActor("Commander");
    CStratUnit* speaker = stage->GetActor(first);
    CStratUnit* listener = stage->GetActor(second);
    ASSERT_NE(speaker, nullptr);
    ASSERT_NE(listener, nullptr);
    const int sound = Greeting();

    stage->PlayVoice(first, sound);
    ASSERT_NE(speaker->speechEmitter, 0);
    EXPECT_TRUE(engine.IsEmitterPlaying(speaker->speechEmitter));
    EXPECT_TRUE(speaker->IsSoundPlaying());
    EXPECT_TRUE(stage->IsVoicePlaying(sound));
    EXPECT_EQ(listener->speechEmitter, 0);
    EXPECT_EQ(engine.GetPlayingCount(), 1);
    // The speech emitter: the speech group, the soldiers' distances, the speech volume, and the
    // line at the listener.
    const SoundEmitter* emitter = engine.GetEmitter(speaker->speechEmitter);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->groupMask, SOUND_GROUP_SPEECH);
    EXPECT_TRUE(emitter->relative);
    EXPECT_FLOAT_EQ(emitter->referenceDistance, 1000.0f);
    EXPECT_FLOAT_EQ(emitter->maxDistance, 9000.0f);
    stage->StopVoice(sound);
    EXPECT_FALSE(speaker->IsSoundPlaying());
    EXPECT_FALSE(stage->IsVoicePlaying(sound));

    // The other actor's line is his, not the first one's.
    stage->PlayVoice(second, sound);
    ASSERT_NE(listener->speechEmitter, 0);
    EXPECT_NE(listener->speechEmitter, speaker->speechEmitter);
    EXPECT_TRUE(listener->IsSoundPlaying());
    EXPECT_FALSE(speaker->IsSoundPlaying());
    stage->StopVoice(sound);

    for (int handle : {0, 77}) {
        SCOPED_TRACE(handle);
        stage->PlayVoice(handle, sound);
        EXPECT_TRUE(stage->IsVoicePlaying(sound));
        EXPECT_FALSE(speaker->IsSoundPlaying());
        EXPECT_FALSE(listener->IsSoundPlaying());
        stage->StopVoice(sound);
    }
    // No sound: nothing plays anywhere.
    stage->PlayVoice(first, 0);
    EXPECT_EQ(engine.GetPlayingCount(), 0);

    // An actor who goes takes his emitter with him.
    const int emitterId = speaker->speechEmitter;
    stage->DeleteActor(first);
    EXPECT_FALSE(engine.IsValidEmitter(emitterId));
}

// SAY of a script on the application's stage: the line sounds from the speaking actor, keeps the
// script waiting while it plays, and a skip silences it.
TEST_F(StratActorVoices, ASaidLineSoundsFromTheSpeakingActor)
{
    stage = std::make_unique<CScriptStage>(game.get());
    CEventScript script =
        scripttest::MakeScript({{{"ACTOR", {"Commander"}}, {"SAY", {"Greeting"}}, {"SLEEP", {"60"}}}});
    script.SetStage(stage.get());
    script.Start();
    script.Step();   // ACTOR
    CStratUnit* actor = stage->GetActor(1);
    ASSERT_NE(actor, nullptr);
    script.Step();   // SAY starts
    const CScriptAction& say = script.ListOfThreads[0].ListOfAction[1];
    ASSERT_EQ(say.voice, Greeting());
    EXPECT_NEAR(double(say.duration), 2000.0, 2.0);
    ASSERT_NE(actor->speechEmitter, 0);
    EXPECT_TRUE(engine.IsEmitterPlaying(actor->speechEmitter));
    EXPECT_EQ(engine.GetPlayingCount(), 1);   // on his emitter alone

    clock.guiTime += 500;
    script.Step();
    EXPECT_EQ(script.ListOfThreads[0].currentAction, 1);   // still speaking
    script.skip = true;
    script.Step();
    EXPECT_FALSE(engine.IsEmitterPlaying(actor->speechEmitter));
    EXPECT_FALSE(engine.IsSoundPlaying(say.voice));
    script.Stop(true);
}
