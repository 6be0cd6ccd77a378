// The soldiers of a new game on the shipped data shown in a scene: every soldier of the initial
// squad attaches to a scene with the models of the pack, each part loaded (body, head, blob shadow and
// both marks) and no report on the way.
#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/items/CItem.h"
#include "game/items/CItemModifier.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/data/ShippedPackGame.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class ShippedSoldierScene : public ShippedPackGame
{
protected:
    ShippedSoldierScene() : ShippedPackGame(false, true) {}
};

// A node holds its model when the model loaded: a leaf itself or a node with the model's leaves.
bool HoldsModel(const SceneNode* node)
{
    return node && (node->IsModelLeaf() || !node->GetChildren().empty());
}

}   // namespace

TEST_F(ShippedSoldierScene, EverySoldierOfANewGameAttachesToASceneWithAllItsModels)
{
    root->InitNewGame();
    game->PlaceInitialSquad();   // what the new game's story does at its start
    ASSERT_TRUE(reports.empty()) << reports.front();
    CSceneObject scene;
    scene.CreateScene();
    int soldiers = 0;
    for (int id = 0; id < game->barracks.GetUnitCount(); ++id) {
        CStratUnit* unit = game->barracks.GetUnit(id);
        if (!unit)
            continue;
        SCOPED_TRACE("soldier " + std::to_string(id));
        ++soldiers;
        unit->AttachToScene(nullptr, &scene, 0);
        ASSERT_NE(unit->node, nullptr);
        EXPECT_TRUE(HoldsModel(unit->body.node)) << "body";
        if (unit->separateHead) {
            EXPECT_TRUE(HoldsModel(unit->head.node)) << "head";
        }
        EXPECT_TRUE(HoldsModel(unit->shadow.node)) << "shadow";
        EXPECT_TRUE(HoldsModel(unit->questionMark.node)) << "question mark";
        EXPECT_TRUE(HoldsModel(unit->warningMark.node)) << "warning mark";
        unit->DetachFromScene();
    }
    EXPECT_GT(soldiers, 0);
    EXPECT_EQ(AllReports(), "");
}

// A drone fitted from the new game's store (its hull, the tracked chassis and the carbine) stands
// in a mission's scene with a body of its own: the tracked hull on the drone's skeleton, its gun on
// the hull's mount, and the shadow under it.
TEST_F(ShippedSoldierScene, ADroneFromTheStoreAttachesWithItsBodyAndGun)
{
    root->InitNewGame();
    std::unique_ptr<CItem> hull = CItem::CreateItemByName("Scout drone");
    ASSERT_NE(hull, nullptr);
    CItemModifier frame;
    frame.Begin(hull.get(), 39, nullptr, nullptr);
    ASSERT_EQ(frame.Attach("DronChassis", CItem::CreateItemByName("Tracked chassis")), nullptr);
    ASSERT_EQ(frame.Attach("DronSlot1", CItem::CreateItemByName("Sting carbine")), nullptr);
    ASSERT_EQ(frame.Close(false), hull.get());
    CStratUnit* drone = game->barracks.GetUnit(game->barracks.AddDrone(hull));
    ASSERT_NE(drone, nullptr);
    ASSERT_TRUE(drone->IsDrone());

    CSceneObject scene;
    scene.CreateScene();
    drone->AttachToScene(nullptr, &scene, 0);
    ASSERT_NE(drone->node, nullptr);
    ASSERT_TRUE(HoldsModel(drone->body.node)) << "body";
    EXPECT_STREQ(drone->body.node->GetName(), "Body");
    EXPECT_TRUE(HoldsModel(drone->droneGun.node)) << "gun";
    EXPECT_TRUE(HoldsModel(drone->shadow.node)) << "shadow";
    drone->DetachFromScene();
    EXPECT_EQ(AllReports(), "");
}
