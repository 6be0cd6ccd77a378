// The strategic unit's two markers under their own names: the sensed marker and the seen marker
// stand in for the model, one at a time, each placed by its own matrix.

#include "game/strat/people/CStratUnit.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/strat/UnitModelFiles.h"
#include "tests/game/units/SightTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

using namespace unittest;

namespace {

// Gives the tests soldiers from SightWorld and a scene to attach them to. SetUp writes the unit
// model files through SceneWorld before it creates the scene, and each test then calls
// AttachToScene to get the unit's node and its two marker nodes. TearDown detaches the soldiers
// first and releases scene and files in the reverse order.
class StratUnitMarkers : public SightWorld
{
protected:
    void SetUp() override
    {
        SightWorld::SetUp();
        world = std::make_unique<SceneWorld>();
        // A fatal failure inside a helper ends only the helper; the macro makes SetUp return as
        // well, so no scene is created without the model files.
        ASSERT_NO_FATAL_FAILURE(soldiertest::WriteUnitModelFiles(*world));
        scene = std::make_unique<CSceneObject>();
        scene->CreateScene();
    }
    void TearDown() override
    {
        // The soldiers' nodes hang in the scene, so they must leave it while it still exists.
        for (auto& s : soldiers)
            s->DetachFromScene();
        scene.reset();
        world.reset();
        SightWorld::TearDown();
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<CSceneObject> scene;
};

}   // namespace

TEST_F(StratUnitMarkers, EachMarkerStandsInForTheModelAlone)
{
    CTactUnit& tom = Soldier(ENEMY_SQUAD, u"Tom", F(2, 12));
    CStratUnit& s = *tom.GetStratUnit();
    s.SetupAppearance();
    s.EquipDefault(false);
    s.AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(s.node, nullptr);
    ASSERT_NE(s.questionMark.node, nullptr);
    ASSERT_NE(s.warningMark.node, nullptr);
    EXPECT_FALSE(s.IsModelHidden());

    // Each row pairs a marker's show method and matrix setter with the node that must appear and
    // the node that must stay hidden.
    struct Case
    {
        const char* name;
        void (CStratUnit::*show)();
        void (CStratUnit::*place)(const Matrix4&);
        SceneNode* shown;
        SceneNode* other;
    } cases[] = {
        {"sensed", &CStratUnit::ShowSensedMarker, &CStratUnit::SetSensedMarkerMatrix, s.questionMark.node,
         s.warningMark.node},
        {"seen", &CStratUnit::ShowSeenMarker, &CStratUnit::SetSeenMarkerMatrix, s.warningMark.node,
         s.questionMark.node},
    };
    // Each row gets its own x, 10 for sensed and 20 for seen, which ties each setter to its own
    // node.
    float x = 10.0f;
    for (const Case& c : cases) {
        // Clears what the row before left shown, so that the seen row starts without the sensed
        // marker.
        s.HideNodes();
        (s.*c.show)();
        EXPECT_TRUE(s.IsModelHidden()) << c.name;
        // Showing a marker hides the model but leaves s.node visible, unlike HideModel in the next
        // test.
        EXPECT_FALSE(s.node->IsHidden()) << c.name;
        EXPECT_FALSE(c.shown->IsHidden()) << c.name;
        EXPECT_TRUE(c.other->IsHidden()) << c.name;
        Matrix4 m = MATRIX4_IDENTITY;
        m.SetTranslation(x, 20.0f, -40.0f);
        (s.*c.place)(m);
        ASSERT_NE(c.shown->GetLocalMatrix(), nullptr) << c.name;
        // Element 12 of the matrix holds the x translation.
        EXPECT_FLOAT_EQ((*c.shown->GetLocalMatrix())[12], x) << c.name;
        x += 10.0f;
    }
    // The model back: both markers go.
    s.Show();
    EXPECT_FALSE(s.IsModelHidden());
    EXPECT_TRUE(s.questionMark.node->IsHidden());
    EXPECT_TRUE(s.warningMark.node->IsHidden());
}

// The tactical unit hides its whole model with its markers, and shows the model again without
// either marker, whichever stood in for it before.
TEST_F(StratUnitMarkers, TheTacticalUnitShowsItsModelAgainWithoutTheMarkers)
{
    CTactUnit& tom = Soldier(ENEMY_SQUAD, u"Tom", F(2, 12));
    CStratUnit& s = *tom.GetStratUnit();
    s.SetupAppearance();
    s.EquipDefault(false);
    s.AttachToScene(nullptr, scene.get(), 0);
    ASSERT_NE(s.node, nullptr);
    for (void (CStratUnit::*marker)() : {&CStratUnit::ShowSensedMarker, &CStratUnit::ShowSeenMarker}) {
        (s.*marker)();
        // Here s.node goes too, along with the marker shown just before; ShowModel must bring back
        // the node alone.
        tom.HideModel();
        EXPECT_TRUE(s.node->IsHidden());
        EXPECT_TRUE(s.questionMark.node->IsHidden());
        EXPECT_TRUE(s.warningMark.node->IsHidden());
        tom.ShowModel();
        EXPECT_FALSE(s.node->IsHidden());
        EXPECT_FALSE(s.IsModelHidden());
        EXPECT_TRUE(s.questionMark.node->IsHidden());
        EXPECT_TRUE(s.warningMark.node->IsHidden());
    }
}
