// The barracks in the 3D views of the equipment screens: soldiers built into a real scene (stand-in
// models made of the scene tests' fixture model), turned towards the display point, hidden and
// shown, the active one on the floor sign of his race, and everything let go when the game is
// suspended.
#include "game/strat/people/CBarracks.h"

#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/strat/UnitAnimationDoubles.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace soldiertest;
using namespace animtest;

namespace {

// Fixture with one scene, a barracks of six soldiers and fake animation. Tests rely on the fixed
// roles given in SetUp: 0 and 1 in the squad, 2, 3 and 4 in the crew with 3 shipped, 5 in neither,
// and 1 active.
class BarracksScene : public Soldiers
{
protected:
    void SetUp() override
    {
        Soldiers::SetUp();
        db().subRaceTable.Records()[size_t(SubRaceRow(1))].skeleton = "Tactical/Anims/human.txt";
        world = std::make_unique<SceneWorld>();
        const std::string model = FixtureText("twomesh.mdl");
        // Parents stand before their children in the list, because each call makes one folder.
        for (const char* folder : {"Tactical", "Tactical/Models", "Tactical/Models/Units", "Tactical/Models/Marks",
                                   "Tactical/Models/Heads", "Strategic", "Strategic/Models",
                                   "Strategic/Models/Equipment"})
            ASSERT_EQ(olk::g_vfs->MakeDir(folder, true), 0) << folder;
        // Each file holds the same model text, so the tests tell the signs apart by node name and
        // file name and not by shape.
        for (const char* file :
             {"Tactical/Models/Units/shadow1x1.txt", "Tactical/Models/Marks/question.txt",
              "Tactical/Models/Marks/warning.txt", "Tactical/Models/Units/body.txt",
              "Tactical/Models/Units/backpack.txt", "Tactical/Models/Heads/male.txt",
              "Strategic/Models/Equipment/humansign.txt", "Strategic/Models/Equipment/cyborgsign.txt",
              "Strategic/Models/Equipment/psisign.txt"})
            world->archive.Write(file, model);
        scene = MakeScene();
        // The database is set before the first AddUnit, which builds soldiers from its tables.
        barracks.SetConfigDB(g_GameConfigDB);

        // Soldiers 0 to 4 in the crew; 0 and 1 go into the squad, 3 is shipped (the crew filter
        // shows those on Earth), and 5 is another side's unit: in neither squad nor crew.
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(barracks.AddUnit(RACE_HUMAN, 1, 0), i);
        ASSERT_EQ(barracks.AddUnit(RACE_HUMAN, 1, 1), 5);
        // A new side-0 soldier starts in the crew. He is taken out there before he gets a squad
        // slot, so that he does not stand in both places; the slot number equals his id.
        for (int id : {0, 1}) {
            barracks.RemoveUnitFromSquad(id, false);
            ASSERT_TRUE(barracks.AddUnitToSquad(id, id, true, false));
        }
        Unit(3)->isShipped = true;
        // Soldier 0 became active when he was added first. Choosing 1 shows that the display
        // follows the active id and not the first slot.
        barracks.activeUnitId = 1;
    }
    // Nodes and animation subjects are let go while their scene still exists, then the soldiers,
    // the scenes and the scene world are removed, and the base fixture clears its tables last.
    void TearDown() override
    {
        barracks.ReleaseAllModels();
        barracks.DeleteAllUnits();
        scenes.clear();
        world.reset();
        Soldiers::TearDown();
    }

    // The fixture keeps ownership, and the returned pointer is good until TearDown. Each scene has
    // its own heap object, so adding a second one does not move the first.
    CSceneObject* MakeScene()
    {
        scenes.push_back(std::make_unique<CSceneObject>());
        scenes.back()->CreateScene();
        return scenes.back().get();
    }
    CStratUnit* Unit(int id) { return barracks.GetUnit(id); }
    // False can mean shown or not built at all, so a test that needs the soldier to be visible
    // also checks that his node exists.
    static bool Hidden(const CStratUnit* unit) { return unit->node && unit->node->IsHidden(); }
    // The cast is unchecked and holds because these tests put FakePlanner objects in place of real
    // ones. A soldier without a planner gives null, which callers assert against first.
    static FakePlanner* Primary(const CStratUnit* unit) { return static_cast<FakePlanner*>(unit->primaryPlanner.get()); }
    // Elements 12 to 14 of the local matrix are the translation, and the point is the same one the
    // planners get as their target. A failed ASSERT leaves this helper but not the calling test.
    static void ExpectAtDisplayPoint(const CModelObject& part)
    {
        ASSERT_NE(part.node, nullptr);
        const Matrix4* local = part.node->GetLocalMatrix();
        ASSERT_NE(local, nullptr);
        EXPECT_FLOAT_EQ(local->m[12], 10.0f);
        EXPECT_FLOAT_EQ(local->m[13], 35.0f);
        EXPECT_FLOAT_EQ(local->m[14], -33.0f);
    }

    // Members are destroyed in reverse order, so the barracks goes before the scenes and the
    // world, and the fake animation is the last to go.
    ScopedAnimation animation;
    std::unique_ptr<SceneWorld> world;
    std::vector<std::unique_ptr<CSceneObject>> scenes;
    CSceneObject* scene = nullptr;
    CBarracks barracks;
};

}   // namespace

TEST_F(BarracksScene, TheSquadAndTheCrewAreBuiltInHiddenAndTheActiveSoldierStandsOnHisSign)
{
    barracks.ShowUnitsInScene(scene);

    // These are the two squad members and the two crew members who are not shipped. All four are
    // built, aimed at the display point and hidden, except the active soldier 1.
    for (int id : {0, 1, 2, 4}) {
        SCOPED_TRACE(id);
        const CStratUnit* unit = Unit(id);
        EXPECT_EQ(unit->scene, scene);
        ASSERT_NE(unit->node, nullptr);
        ASSERT_NE(unit->animSubject, nullptr);
        ASSERT_NE(Primary(unit), nullptr);
        // The planner must be the one the animation subject uses, or the target checked below
        // would turn nobody.
        EXPECT_EQ(unit->animSubject->GetPlanner(), unit->primaryPlanner.get());
        EXPECT_TRUE(Primary(unit)->hasTarget);
        EXPECT_FLOAT_EQ(Primary(unit)->target.x, 10.0f);
        EXPECT_FLOAT_EQ(Primary(unit)->target.y, 35.0f);
        EXPECT_FLOAT_EQ(Primary(unit)->target.z, -33.0f);
        EXPECT_EQ(Hidden(unit), id != 1);
    }
    EXPECT_FALSE(Unit(1)->node->IsHidden());
    EXPECT_FALSE(Unit(1)->body.node->IsHidden());
    // The shipped crew member and the other side's unit are not shown here.
    for (int id : {3, 5}) {
        EXPECT_EQ(Unit(id)->node, nullptr) << id;
        EXPECT_EQ(Unit(id)->animSubject, nullptr) << id;
    }

    ASSERT_NE(barracks.humanSign.node, nullptr);
    EXPECT_STREQ(barracks.humanSign.node->GetName(), "Human floor node");
    EXPECT_STREQ(barracks.humanSign.node->GetFileName(), "Strategic/Models/Equipment/humansign.txt");
    EXPECT_FALSE(barracks.humanSign.node->IsHidden());
    EXPECT_EQ(barracks.humanSign.scene, scene);
    ExpectAtDisplayPoint(barracks.humanSign);
    // Only the sign for the active soldier's race is built; the others wait until they are needed.
    EXPECT_EQ(barracks.cyborgSign.node, nullptr);
    EXPECT_EQ(barracks.psionicSign.node, nullptr);
}

TEST_F(BarracksScene, WithoutAnActiveSoldierNobodyIsShown)
{
    barracks.activeUnitId = -1;
    barracks.ShowUnitsInScene(scene);
    for (int id : {0, 1, 2, 4})
        EXPECT_TRUE(Hidden(Unit(id))) << id;
    EXPECT_EQ(barracks.humanSign.node, nullptr);

    barracks.ShowUnitsInScene(nullptr);   // no scene: nothing
    // With a scene but still no active soldier, the call must neither reveal anyone nor build a
    // sign.
    barracks.ShowActiveUnitInScene(scene);
    for (int id : {0, 1, 2, 4})
        EXPECT_TRUE(Hidden(Unit(id))) << id;
    EXPECT_EQ(barracks.humanSign.node, nullptr);
}

TEST_F(BarracksScene, SelectingAnotherSoldierHidesTheOneShownBefore)
{
    barracks.ShowUnitsInScene(scene);
    SceneNode* sign = barracks.humanSign.node;
    barracks.activeUnitId = 2;
    barracks.ShowActiveUnitInScene(scene);
    EXPECT_TRUE(Hidden(Unit(1)));
    EXPECT_FALSE(Hidden(Unit(2)));
    // Comparing the pointers shows that a sign already built in this scene is reused and not built
    // a second time.
    EXPECT_EQ(barracks.humanSign.node, sign);   // the same sign, shown again
    EXPECT_FALSE(sign->IsHidden());

    // A soldier outside the squad and the crew is built in when he becomes the active one.
    barracks.activeUnitId = 5;
    barracks.ShowActiveUnitInScene(scene);
    ASSERT_NE(Unit(5)->node, nullptr);
    EXPECT_EQ(Unit(5)->scene, scene);
    EXPECT_FALSE(Hidden(Unit(5)));
    EXPECT_TRUE(Hidden(Unit(2)));
    ASSERT_NE(Primary(Unit(5)), nullptr);
    EXPECT_TRUE(Primary(Unit(5))->hasTarget);
}

TEST_F(BarracksScene, EachRaceHasItsSign)
{
    struct Case
    {
        int race;
        // A pointer to member lets one loop check three different fields: barracks.*c.sign picks
        // the sign of the current case.
        CModelObject CBarracks::*sign;
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {RACE_HUMAN, &CBarracks::humanSign, "Human floor node", "Strategic/Models/Equipment/humansign.txt"},
        {RACE_CYBORG, &CBarracks::cyborgSign, "Cyborg floor node", "Strategic/Models/Equipment/cyborgsign.txt"},
        {RACE_PSIONIC, &CBarracks::psionicSign, "Psionic floor node", "Strategic/Models/Equipment/psisign.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The race alone decides the sign, so one soldier serves for all three cases. He has not
        // been built into the scene, which ShowFloorSign does not require.
        Unit(0)->character->race = c.race;
        barracks.ShowFloorSign(scene, Unit(0));
        const CModelObject& sign = barracks.*c.sign;
        ASSERT_NE(sign.node, nullptr);
        EXPECT_STREQ(sign.node->GetName(), c.name);
        EXPECT_STREQ(sign.node->GetFileName(), c.file);
        // The sign hangs directly under the scene root and not under the soldier, so it can stay
        // when the soldier changes.
        EXPECT_EQ(sign.node->GetParent(), scene->GetScene()->GetSceneRoot());
        EXPECT_FALSE(sign.node->IsHidden());
        ExpectAtDisplayPoint(sign);
    }

    // A drone has no sign; neither has a missing soldier or a missing scene.
    barracks.HideUnitsInScene(scene);
    Unit(0)->character->race = RACE_DRONE;
    barracks.ShowFloorSign(scene, Unit(0));
    barracks.ShowFloorSign(scene, nullptr);
    // The race goes back to human so that the missing scene is the only reason left for showing
    // nothing.
    Unit(0)->character->race = RACE_HUMAN;
    barracks.ShowFloorSign(nullptr, Unit(0));
    for (const Case& c : cases)
        EXPECT_TRUE((barracks.*c.sign).node->IsHidden()) << c.name;
}

TEST_F(BarracksScene, HidingTouchesOnlyThatScene)
{
    barracks.ShowUnitsInScene(scene);
    CSceneObject* other = MakeScene();
    // The other scene holds none of the soldiers, so hiding there must leave the active one and
    // his sign visible.
    barracks.HideUnitsInScene(other);
    EXPECT_FALSE(Hidden(Unit(1)));
    EXPECT_FALSE(barracks.humanSign.node->IsHidden());

    barracks.HideUnitsInScene(scene);
    for (int id : {0, 1, 2, 4})
        EXPECT_TRUE(Hidden(Unit(id))) << id;
    EXPECT_TRUE(barracks.humanSign.node->IsHidden());
}

TEST_F(BarracksScene, TheReserveIsBuiltInHidden)
{
    // The reserve is whoever stands in neither squad nor crew, here soldier 5 alone. Shipped
    // soldier 3 still counts as crew even though the filter leaves him out of view.
    barracks.PlaceReserveUnitsInScene(scene);
    ASSERT_NE(Unit(5)->node, nullptr);
    EXPECT_EQ(Unit(5)->scene, scene);
    EXPECT_TRUE(Unit(5)->node->IsHidden());
    ASSERT_NE(Primary(Unit(5)), nullptr);
    EXPECT_TRUE(Primary(Unit(5))->hasTarget);
    // The squad and the crew, the shipped member too, are not the reserve.
    for (int id : {0, 1, 2, 3, 4})
        EXPECT_EQ(Unit(id)->node, nullptr) << id;
    EXPECT_EQ(barracks.humanSign.node, nullptr);
}

TEST_F(BarracksScene, AnotherScreensSceneTakesTheSoldiersAndTheSignOver)
{
    barracks.ShowUnitsInScene(scene);
    SceneNode* oldNode = Unit(1)->node;
    SceneNode* oldSign = barracks.humanSign.node;
    // The number of children is taken before the move, so that the removal of the soldiers' nodes
    // from the first scene can be seen afterwards.
    const size_t firstSceneChildren = scene->GetScene()->GetSceneRoot()->GetChildren().size();

    CSceneObject* other = MakeScene();
    // A soldier has one node and belongs to one scene, so showing him elsewhere builds him anew
    // there. The barracks also has one sign per race and points it at the new scene.
    barracks.ShowUnitsInScene(other);
    EXPECT_EQ(Unit(1)->scene, other);
    ASSERT_NE(Unit(1)->node, nullptr);
    EXPECT_NE(Unit(1)->node, oldNode);
    EXPECT_FALSE(Hidden(Unit(1)));
    EXPECT_EQ(barracks.humanSign.scene, other);
    ASSERT_NE(barracks.humanSign.node, nullptr);
    EXPECT_NE(barracks.humanSign.node, oldSign);
    ExpectAtDisplayPoint(barracks.humanSign);
    // The soldiers' old nodes were deleted in the first scene; its sign stays with that scene.
    EXPECT_LT(scene->GetScene()->GetSceneRoot()->GetChildren().size(), firstSceneChildren);
    // The old sign may still be read because the first scene goes on holding it; the barracks
    // merely stopped pointing to it.
    EXPECT_EQ(oldSign->GetParent(), scene->GetScene()->GetSceneRoot());
}

TEST_F(BarracksScene, SuspendingLetsGoOfEveryNodeAndSubject)
{
    barracks.ShowUnitsInScene(scene);
    barracks.PlaceReserveUnitsInScene(scene);
    // Four soldiers from the squad and crew and one from the reserve give at least five subjects.
    // The count is taken before the release for the comparison below.
    const int subjects = int(animation.animation.subjects.size());
    ASSERT_GE(subjects, 5);

    barracks.ReleaseAllModels();
    // The loop covers soldier 3 too, who was never built in, so the release has to cope with
    // soldiers without a model.
    for (int id = 0; id < barracks.GetUnitCount(); ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Unit(id)->node, nullptr);
        EXPECT_EQ(Unit(id)->body.node, nullptr);
        EXPECT_EQ(Unit(id)->scene, nullptr);
        EXPECT_EQ(Unit(id)->animSubject, nullptr);
        EXPECT_EQ(Unit(id)->primaryPlanner, nullptr);
    }
    // The two numbers agree when each subject was deleted once: a leaked one makes the log
    // smaller, a double deletion larger.
    EXPECT_EQ(animation.animation.log.subjectsDeleted, subjects);
    EXPECT_EQ(barracks.humanSign.node, nullptr);

    // The scene went on holding the nodes; the next showing builds everything anew.
    barracks.ShowUnitsInScene(scene);
    EXPECT_EQ(Unit(1)->scene, scene);
    EXPECT_FALSE(Hidden(Unit(1)));
    ASSERT_NE(barracks.humanSign.node, nullptr);
    EXPECT_FALSE(barracks.humanSign.node->IsHidden());
}
