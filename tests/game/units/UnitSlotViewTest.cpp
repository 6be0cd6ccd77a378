// The equipment window's view of one soldier in a real scene: the units of the other slots hide
// their models, the slot's own unit is shown, and its selection ring can be hidden. Units of side 4
// loaded from a save wear the actor "Mark" again and keep their wounds. The units' frame update
// waits while a cutscene runs.

#include "game/strat/people/CStratUnit.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/core/CTactGame.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/strat/UnitModelFiles.h"
#include "tests/game/units/SightTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

using namespace unittest;

namespace {

// Runs the unit manager's slot calls, the reattaching of loaded soldiers and the frame update
// against real scene nodes. SetUp adds a file world and a scene to the base fixture's map, manager
// and squads. Tests create units with Soldier, give them a model through Attach, then call the
// manager and read the result back with Hidden or from the soldier. Hidden needs an earlier
// Attach, since it asks about the soldier's node. The cutscene test builds its own game and unit
// manager and borrows only the fixture's map, paths, squads and soldier list.
class SlotView : public SightWorld
{
protected:
    void SetUp() override
    {
        SightWorld::SetUp();
        world = std::make_unique<SceneWorld>();
        // Runs after the SceneWorld exists because the files are written into it. A fatal failure
        // inside the helper only leaves the helper, so the wrapper is what stops SetUp here.
        ASSERT_NO_FATAL_FAILURE(soldiertest::WriteUnitModelFiles(*world, {"Tactical/Models/Units/ring.txt"}));
        scene = std::make_unique<CSceneObject>();
        scene->CreateScene();
    }
    void TearDown() override
    {
        // Soldiers must leave the scene while it still exists, so they are detached before the
        // reset. The base TearDown comes last because it destroys the manager and the soldiers
        // used here.
        mng->UnplaceAllUnits();
        for (auto& s : soldiers)
            s->DetachFromScene();
        scene.reset();
        world.reset();
        SightWorld::TearDown();
    }

    // Appearance and default equipment are set before the soldier enters the scene. A failed
    // assertion returns from this method only, and the calling test goes on.
    void Attach(CTactUnit& u)
    {
        CStratUnit* s = u.GetStratUnit();
        s->SetupAppearance();
        s->EquipDefault(false);
        s->AttachToScene(nullptr, scene.get(), 0);
        ASSERT_NE(s->node, nullptr);
    }

    bool Hidden(const CTactUnit& u) const { return scene->IsNodeHidden(u.GetStratUnit()->node); }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<CSceneObject> scene;
};

}   // namespace

TEST_F(SlotView, OnlyTheSlotsUnitStaysInView)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& bo = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2));
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(14, 4));
    // Without a field the soldier is created but never placed, though Attach still gives it a
    // model.
    CTactUnit& away = Soldier(PLAYER_SQUAD, u"Away");
    for (CTactUnit* u : {&ada, &bo, &foe, &away})
        Attach(*u);
    mng->AssignSquadSlot(0, ada.id);
    mng->AssignSquadSlot(1, bo.id);
    mng->AssignSquadSlot(2, away.id);
    // Shows that the model starts out visible, so the later hidden result comes from the slot
    // call.
    ASSERT_FALSE(Hidden(ada));

    mng->ShowOnlySlotUnit(1);
    EXPECT_TRUE(Hidden(ada));
    EXPECT_FALSE(Hidden(bo));
    EXPECT_TRUE(Hidden(foe)) << "a unit in no slot is another slot's too";
    EXPECT_FALSE(Hidden(away)) << "units off the map are left as they are";

    mng->ShowOnlySlotUnit(0);
    EXPECT_FALSE(Hidden(ada)) << "shown again with its model";
    EXPECT_TRUE(Hidden(bo));

    // A slot without a unit hides every placed unit and shows none; a slot outside 0..6 likewise.
    for (int slot : {5, 9, -1}) {
        // Slot 5 is valid but empty. Ada was shown just before, so the first pass has to hide her;
        // the passes for 9 and -1 check that nobody comes back.
        mng->ShowOnlySlotUnit(slot);
        for (const CTactUnit* u : {&ada, &bo, &foe})
            EXPECT_TRUE(Hidden(*u)) << slot;
    }
}

TEST_F(SlotView, TheSlotsSelectionRingCanBeHidden)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& bo = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2));
    for (CTactUnit* u : {&ada, &bo}) {
        Attach(*u);
        u->selectionMarkerNode =
            scene->AddModelFromFiles(nullptr, olk::CAString(""), olk::CAString("Tactical/Models/Units/ring.txt"),
                                     olk::CAString(""), nullptr, olk::CAString("ring"), nullptr, 0);
        ASSERT_NE(u->selectionMarkerNode, nullptr);
    }
    mng->AssignSquadSlot(3, bo.id);
    mng->HideSlotSelectionMarker(3);
    EXPECT_TRUE(scene->IsNodeHidden(bo.selectionMarkerNode));
    EXPECT_FALSE(scene->IsNodeHidden(ada.selectionMarkerNode));
    // Slot 0 is empty and 7 is the first number past the last slot. Ada is placed but sits in no
    // slot, so neither call may touch her ring.
    mng->HideSlotSelectionMarker(0);
    mng->HideSlotSelectionMarker(7);
    EXPECT_FALSE(scene->IsNodeHidden(ada.selectionMarkerNode)) << "empty and invalid slots do nothing";
}

TEST_F(SlotView, UnitsOfSideFourWearTheActorMarkAgainAfterALoad)
{
    // The base fixture has already added squads 0 and 1, so this one gets index 2, the number
    // passed to Soldier below. The 4 is its side.
    mng->GetSquads().push_back(SUnitSquad{4, false, true});
    CTactUnit& mark = Soldier(2, u"Mark", F(2, 2));
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 2));
    CStratUnit& s = *mark.GetStratUnit();
    s.GetCharacter()->health.AddDamage(0, 0, 30);
    const int stun = s.GetCharacter()->health.GetDamage(CUnitHealth::STUN);
    // With no stun, the later comparison would hold even for a fresh, unhurt character.
    ASSERT_GT(stun, 0);

    // Without an actor of that name nothing changes.
    mark.AttachStratUnit(&s);
    EXPECT_EQ(s.actorIndex, -1);

    CActorRecord actor;
    actor.name = "Mark";
    actor.id = 7;
    auto& actors = db().actorTable.Records();
    // The blank record puts Mark behind another row, so taking the first row would fail. The
    // expected index is the row's position, not the id 7.
    actors.push_back(CActorRecord{});
    actors.push_back(actor);
    mark.AttachStratUnit(&s);
    EXPECT_EQ(s.actorIndex, int(actors.size()) - 1);
    EXPECT_EQ(s.GetCharacter()->health.GetDamage(CUnitHealth::STUN), stun) << "the saved character stays";
    ada.AttachStratUnit(ada.GetStratUnit());
    EXPECT_EQ(ada.GetStratUnit()->actorIndex, -1) << "only side 4";
    actors.pop_back();
    actors.pop_back();
}

TEST_F(SlotView, TheFrameUpdateWaitsWhileACutsceneRuns)
{
    CCutsceneSeam actors;   // outlives the game, whose performer lets its actors go at the end
    CTactGame game;
    auto* performer = new CCutscenePerformer(&game);
    game.SetManager(TMS_CUTSCENE, performer);
    game.BindManagers();
    performer->SetSeam(&actors);
    // The fixture's own manager was built without a game, so it has no performer to ask about a
    // cutscene.
    CUnitMng units(&game);
    units.SetMap(map.get(), paths.get());
    units.GetSquads() = mng->GetSquads();
    // The fixture's list owns the soldier, so he outlives the local manager whose unit refers to
    // him.
    soldiers.push_back(std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0));
    CTactUnit* u = units.CreateUnit(soldiers.back().get());
    u->actSquad = PLAYER_SQUAD;
    ASSERT_TRUE(u->Place(F(3, 3), 0));
    // The scene has no camera: a frame that runs projects the label nowhere and hides it.
    u->unitInfo.visible = true;

    EXPECT_FALSE(units.IsCutsceneRunning());
    units.FrameUpdate(false);
    EXPECT_FALSE(u->unitInfo.visible) << "the frame ran the unit's label";
    EXPECT_TRUE(units.GetUnitInfos().empty());

    SubTactEventScript entry;
    entry._event_name = "scene";
    CCutsceneAction wait;
    wait.Keyword = "SYNC";
    wait.type = CCutsceneAction::TypeOfKeyword("SYNC");
    // Nothing in the test answers this wait, so the thread cannot finish and the cutscene is still
    // running at the frame update.
    wait.Params.emplace_back("never");
    CCutsceneThread thread;
    thread.ListOfAction.push_back(wait);
    entry.runtime.ListOfThreads.push_back(thread);
    performer->AddEntry(std::move(entry));
    performer->Run(0);
    ASSERT_TRUE(units.IsCutsceneRunning());
    // The first frame cleared the flag, so it is set again; it stays set only if the unit is
    // skipped.
    u->unitInfo.visible = true;
    units.FrameUpdate(false);
    EXPECT_TRUE(u->unitInfo.visible) << "no unit is updated meanwhile";
    EXPECT_TRUE(units.GetUnitInfos().empty()) << "nothing is rebuilt meanwhile";
    // TearDown unplaces only the fixture manager's units, so this manager takes its own off the
    // shared map.
    units.UnplaceAllUnits();
}
