// The player's view of units in a real scene: a unit only heard shows the question mark in place of
// its model, one seen only in infra the warning mark in the normal view and its model in the infra
// view; the marks turn about the vertical axis, 40 below the unit's point.

#include "game/strat/people/CStratUnit.h"
#include "game/units/presentation/CUnitMarkers.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/strat/UnitModelFiles.h"
#include "tests/game/units/SightTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace unittest;

namespace {

class UnitMarkers : public SightWorld
{
protected:
    void SetUp() override
    {
        SightWorld::SetUp();
        world = std::make_unique<SceneWorld>();
        ASSERT_NO_FATAL_FAILURE(soldiertest::WriteUnitModelFiles(*world));
        scene = std::make_unique<CSceneObject>();
        scene->CreateScene();
        CVisibilityManager::SetMarkerView(&markers);
        SetActiveViewManager(&views);
    }
    void TearDown() override
    {
        CVisibilityManager::SetMarkerView(nullptr);
        SetActiveViewManager(nullptr);
        mng->UnplaceAllUnits();
        for (auto& s : soldiers)
            s->DetachFromScene();
        scene.reset();
        world.reset();
        SightWorld::TearDown();
    }

    void Attach(CTactUnit& u)
    {
        CStratUnit* s = u.GetStratUnit();
        s->SetupAppearance();
        s->EquipDefault(false);
        s->AttachToScene(nullptr, scene.get(), 0);
        ASSERT_NE(s->node, nullptr);
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<CSceneObject> scene;
    CStratUnitMarkers markers;
    CViewManager views;
};

}   // namespace

TEST(UnitMarkerMatrix, TurnedAboutTheVerticalAxisAndLowered)
{
    const Matrix4 m = CStratUnitMarkers::MarkerMatrix(Vector3(100, 200, 50), 1.5707963f);
    EXPECT_NEAR(m[12], 100.0f, 1e-4f);
    EXPECT_NEAR(m[13], 200.0f, 1e-4f);
    EXPECT_NEAR(m[14], 10.0f, 1e-4f);
    Vector3 x(1, 0, 0);
    m.RotateVector(x);
    EXPECT_NEAR(std::fabs(x.y), 1.0f, 1e-4f) << "a quarter turn takes x to the y axis";
    EXPECT_NEAR(x.z, 0.0f, 1e-4f);
}

TEST_F(UnitMarkers, HeardOnlyShowsTheQuestionMarkSeenInInfraTheWarningMark)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 12));
    Attach(tom);
    CStratUnit& strat = *tom.GetStratUnit();
    eve.GetCharacter().DetectionRecord(0).isAble = false;
    CUnitDetection& hearing = eve.GetCharacter().DetectionRecord(1);
    hearing.isAble = true;
    hearing.range = 5000.0f;
    Ready();
    mng->SetStandaloneTick(400);
    for (int i = 0; i < 20 && !tom.visibility.IsSeenBySquad(PLAYER_SQUAD, 1); ++i)
        tom.visibility.UpdateAllTables();
    ASSERT_TRUE(tom.visibility.IsSeenBySquad(PLAYER_SQUAD, 1));
    tom.visibility.markerRot = 0.75f;
    tom.visibility.UpdateMarker();
    EXPECT_EQ(tom.visibility.markerType, 0);
    EXPECT_FALSE(strat.questionMark.node->IsHidden());
    EXPECT_TRUE(strat.warningMark.node->IsHidden());
    EXPECT_TRUE(strat.IsBodyHidden());
    EXPECT_EQ(markers.GetGivenHints(), std::vector<int>{16});

    // Seen only in infra: the warning mark in the normal view, the model in the infra view.
    hearing.isAble = false;
    CUnitDetection& infra = eve.GetCharacter().DetectionRecord(2);
    infra.isAble = true;
    infra.range = 5000.0f;
    tom.visibility.Table(1) = SModeTable();
    tom.visibility.ResetTables();
    tom.visibility.UpdateAllTables();
    tom.visibility.UpdateMarker();
    EXPECT_EQ(tom.visibility.markerType, 1);
    EXPECT_FALSE(strat.warningMark.node->IsHidden());
    EXPECT_TRUE(strat.questionMark.node->IsHidden());
    views.SetInfraView();
    tom.visibility.UpdateMarker();
    EXPECT_EQ(tom.visibility.markerType, 2);
    EXPECT_FALSE(strat.IsBodyHidden());
    EXPECT_TRUE(strat.warningMark.node->IsHidden());
    // Above the level the player looks at, hidden altogether.
    markers.SetVisibleLevel(-1);
    tom.visibility.UpdateMarker();
    EXPECT_TRUE(strat.AreBodyAndMarksHidden());
}
