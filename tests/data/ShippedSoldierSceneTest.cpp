// The soldiers of a new game on the shipped data shown in a scene: every soldier of the initial
// squad attaches to a scene with the models of the pack, each part loaded (body, head, blob shadow and
// both marks) and no report on the way.
#include "game/globe/geosphere/GeosphereFactory.h"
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
