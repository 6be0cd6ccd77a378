// The frame animates a soldier's body only while that is worth it: on the shipped data a soldier
// of the player's squad has a physical body and is animated every frame; moved to a squad the
// player neither controls nor sees, his body keeps its pose and clock until he is the player's again.
#include "game/unitanim/subjects/UnitAnimationLayer.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "tests/data/ShippedFloorUnits.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class UnitAnimateGate : public ShippedFloorUnits
{
protected:
    // Beside the player's squad, a squad the player neither controls nor sees.
    void SetUp() override
    {
        ShippedFloorUnits::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        mng->GetSquads().push_back(SUnitSquad{2, false, true});
    }
    void Frames(CTactUnit& unit, CSceneObject& scene, int from, int to)
    {
        for (int tick = from; tick <= to; ++tick) {
            mng->SetStandaloneTick(tick);
            unit.UpdateVisual(&scene);
        }
    }
};

}   // namespace

TEST_F(UnitAnimateGate, OnlyABodyThePlayerControlsOrSeesIsAnimated)
{
    root->InitNewGame();
    game->PlaceInitialSquad();
    CStratUnit* soldier = nullptr;
    for (int id = 0; id < game->barracks.GetUnitCount() && !soldier; ++id)
        soldier = game->barracks.GetUnit(id);
    ASSERT_NE(soldier, nullptr);
    CSceneObject scene;
    scene.CreateScene();
    CTactUnit* unit = mng->CreateUnit(soldier);
    unit->actSquad = unit->origSquad = 0;
    ASSERT_TRUE(unit->Place(SFieldId{0, 4, 4}, 0));
    EXPECT_FALSE(unit->ShouldAnimate()) << "no body yet";

    Frames(*unit, scene, 1, 5);
    ASSERT_TRUE(unit->HasBody());
    ASSERT_NE(PhysicalBodyOf(soldier), nullptr) << "the shipped soldier's body is physical";
    EXPECT_TRUE(unit->ShouldAnimate());
    EXPECT_EQ(uint32_t(unit->lastUpdateTime), unit->GetAnimTime()) << "animated up to the frame";
    const int32_t before = unit->lastUpdateTime;
    EXPECT_GT(before, 0);

    // In the enemy's squad, unseen: the frames leave the body's clock where it was. The sight tables
    // the body's first frame made while it was the player's own (seen by itself) are emptied: the
    // next frame makes them again for its new side.
    unit->actSquad = 1;
    for (auto& table : unit->visibility.modeTables)
        table = {};
    unit->visibility.enemyLoSTable = {};
    EXPECT_FALSE(unit->ShouldAnimate());
    Frames(*unit, scene, 6, 12);
    EXPECT_EQ(unit->lastUpdateTime, before);
    EXPECT_TRUE(unit->HasBody()) << "the body stays in the scene";

    // The player's again: the next frame animates it up to the present.
    unit->actSquad = 0;
    EXPECT_TRUE(unit->ShouldAnimate());
    Frames(*unit, scene, 13, 13);
    EXPECT_GT(unit->lastUpdateTime, before);
    EXPECT_EQ(uint32_t(unit->lastUpdateTime), unit->GetAnimTime());

    // Off the map nothing is animated.
    unit->Unplace();
    EXPECT_FALSE(unit->ShouldAnimate());
    mng->UnplaceAllUnits();
    EXPECT_EQ(AllReports(), "");
}
