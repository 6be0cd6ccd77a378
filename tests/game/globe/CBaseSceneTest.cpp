// The base view over stand-in models of our own in a real Mesa context: a ground with the helper
// "helper-fence", a fence with the helpers "Slot_Rail" and "slot_a", a rail, slot and building
// models and a slot dummy. What the base sees: which nodes exist and where they hang, that a model
// is only replaced when it differs, the leaf colours of highlighted nodes, the lights and the
// camera, which stays the caller's.

#include "game/globe/bases/CBaseScene.h"

#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A one-quad model of the material with the helpers, each 10 units above the last.
std::string Model(const char* name, const char* material, const std::vector<const char*>& helpers,
                  bool dummy = false)
{
    std::string text = std::string("#!TXT#MODEL#\r\n") + (dummy ? "DUMMY_MODEL \"" : "MODEL \"") + name + "\"\r\n";
    if (!dummy)
        text += "EXPORT_VERSION 4\r\n";
    text += std::string("MATERIAL_LIST\r\n  MATERIAL 0 \"") + material +
            "\" END_OF_MATERIAL\r\nEND_OF_MATERIAL_LIST\r\nMATERIAL_TABLE\r\n  MESH 0 USES 0\r\n"
            "END_OF_MATERIAL_TABLE\r\n";
    int height = 10;
    for (const char* helper : helpers) {
        text += std::string("BASIC_HELPER \"") + helper + "\" TYPE 0 PIVOT 1 0 0 0 0 1 0 0 0 0 1 " +
                std::to_string(height) + " 0 0 0 1 END_OF_HELPER \"" + helper + "\"\r\n";
        height += 10;
    }
    text += "MESH \"quad\"\r\nFIXED_VERTEX_ATTRIBS 1 3\r\nVERTS 4\r\n-20 -20 0\r\n20 -20 0\r\n20 20 0\r\n-20 20 0\r\n"
            "PRIMITIVE_GEOMETRY_GROUPS 1\r\nGROUP 0 TYPE_QUADS\r\nCOUNT 4\r\n0 1 2 3\r\nEND_OF_GROUP 0\r\n"
            "END_OF_MESH \"quad\"\r\nEND_OF_MODEL\r\n";
    return text;
}

class BaseScene : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->materials.programs.RegisterEffect("defaultColor", nullptr);
        world->archive.Write("ground.mdl", Model("ground", "soil", {"helper-fence"}));
        world->archive.Write("ground2.mdl", Model("ground2", "sand", {"helper-fence"}));
        world->archive.Write("fence.mdl", Model("fence", "wire", {"Slot_Rail", "slot_a"}));
        world->archive.Write("rail.mdl", Model("rail", "steel", {}));
        world->archive.Write("slot_empty.mdl", Model("slot_empty", "slotgrey", {}));
        world->archive.Write("slot_full.mdl", Model("slot_full", "slotblue", {"building"}));
        world->archive.Write("house.mdl", Model("house", "brick", {}));
        world->archive.Write("slot.dmdl", Model("slotdummy", "pick", {}, true));
        world->archive.Write("other.dmdl", Model("otherdummy", "pick2", {}, true));
        camera = std::make_unique<SceneCamera>();
        Matrix4 view;
        view.SetIdentity();
        view.SetTranslation(1, 2, -300);
        camera->SetViewMatrix(&view);
        scene = std::make_unique<CBaseScene>();
        scene->Build(camera.get());
    }
    void TearDown() override
    {
        scene.reset();
        camera.reset();
        world.reset();
    }

    // The colours of the node's leaves.
    std::vector<std::vector<float>> Colours(SceneNode* node)
    {
        std::vector<std::vector<float>> colours;
        for (SceneNode* child : node->GetChildren()) {
            if (!child->IsModelLeaf())
                continue;
            std::vector<float> colour(4, 0.0f);
            world->materials.materials.GetColour(static_cast<SceneModelLeaf*>(child)->GetMaterialId(), colour.data());
            colours.push_back(colour);
        }
        return colours;
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<SceneCamera> camera;   // the bases list's in the game
    std::unique_ptr<CBaseScene> scene;
};

const std::vector<float> WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
const std::vector<float> TINT = {0.6f, 1.0f, 0.6f, 1.0f};

TEST_F(BaseScene, BuildSetsTheBaseViewLightsAndShowsThroughTheCamera)
{
    UScene* view = scene->GetScene();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCurrentCamera(), camera.get());
    EXPECT_FLOAT_EQ(scene->GetCameraMatrix().m[12], 1.0f);
    EXPECT_FLOAT_EQ(scene->GetCameraMatrix().m[14], -300.0f);
    const LightSetup& lights = view->GetLightSetup();
    const float axis = 0.57f / std::sqrt(3 * 0.57f * 0.57f);
    const float expected[][4] = {{axis, axis, axis, 0}, {-axis, -axis, axis, 0}, {1.2f, 1.0f, 0.85f, 0.25f},
                                 {0.55f, 0.55f, 0.6f, 0.25f}, {0.4f, 0.4f, 0.4f, 1.0f}};
    const float* actual[] = {lights.dirL0, lights.dirL1, lights.colorL0, lights.colorL1, lights.ambientColor};
    for (int row = 0; row < 5; ++row)
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(actual[row][i], expected[row][i]) << row << " " << i;

    // The scene goes and the camera stays the caller's; a new build takes it again.
    EXPECT_EQ(scene->DestroyScene(), -1);
    EXPECT_EQ(scene->GetScene(), nullptr);
    scene->Build(camera.get());
    EXPECT_EQ(scene->GetScene()->GetCurrentCamera(), camera.get());
}

TEST_F(BaseScene, GroundFenceAndRailHangOnTheirHelpers)
{
    EXPECT_EQ(scene->GetGroundNode(), nullptr);
    scene->SetGround("ground.mdl");
    SceneNode* ground = scene->GetGroundNode();
    ASSERT_NE(ground, nullptr);
    EXPECT_STREQ(ground->GetName(), "BaseGroundNode");
    EXPECT_EQ(ground->GetParent(), scene->GetScene()->GetSceneRoot());
    EXPECT_FLOAT_EQ(ground->GetLocalMatrix()->m[0], 0.5f);
    EXPECT_FLOAT_EQ(ground->GetLocalMatrix()->m[10], 0.5f);
    EXPECT_EQ(Colours(ground), std::vector<std::vector<float>>{WHITE});

    // The same file twice keeps node and model; another file keeps the node only.
    const int leafMaterial = static_cast<SceneModelLeaf*>(ground->GetChildren().back())->GetMaterialId();
    scene->SetGround("ground.mdl");
    EXPECT_EQ(scene->GetGroundNode(), ground);
    EXPECT_STREQ(ground->GetFileName(), "ground.mdl");
    EXPECT_EQ(static_cast<SceneModelLeaf*>(ground->GetChildren().back())->GetMaterialId(), leafMaterial);
    scene->SetGround("ground2.mdl");
    EXPECT_EQ(scene->GetGroundNode(), ground);
    EXPECT_STREQ(ground->GetFileName(), "ground2.mdl");
    EXPECT_EQ(Colours(ground), std::vector<std::vector<float>>{WHITE});

    // A base type with an empty rail name has no rail node.
    scene->SetFence("fence.mdl", "");
    SceneNode* fence = scene->GetFenceNode();
    ASSERT_NE(fence, nullptr);
    EXPECT_STREQ(fence->GetName(), "BaseFenceNode");
    EXPECT_EQ(ground->FindByName("BaseFenceNode"), fence);
    EXPECT_NE(fence->GetParent(), scene->GetScene()->GetSceneRoot());
    EXPECT_EQ(scene->GetRailNode(), nullptr);
    EXPECT_EQ(scene->GetScene()->GetSceneRoot()->FindByName("RailNode"), nullptr);
    EXPECT_EQ(Colours(fence), std::vector<std::vector<float>>{WHITE});

    scene->SetFence("fence.mdl", "rail.mdl");
    EXPECT_EQ(scene->GetFenceNode(), fence);
    SceneNode* rail = scene->GetRailNode();
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(fence->FindByName("RailNode"), rail);
    EXPECT_STREQ(rail->GetFileName(), "rail.mdl");

    // Destroying the scene forgets the nodes: the next build makes them anew.
    scene->DestroyScene();
    EXPECT_EQ(scene->GetGroundNode(), nullptr);
    EXPECT_EQ(scene->GetFenceNode(), nullptr);
    EXPECT_EQ(scene->GetRailNode(), nullptr);
}

TEST_F(BaseScene, HighlightedNodesReadBackTintedAndClearToWhite)
{
    scene->SetGround("ground.mdl");
    scene->SetFence("fence.mdl", "rail.mdl");
    SceneNode* dummy = nullptr;
    SceneNode* slot = scene->SlotNode(nullptr, "slot_full.mdl", "slot.dmdl", "slot_a", true, &dummy);
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(dummy, nullptr);
    EXPECT_STREQ(slot->GetName(), "Building_Slot_Node");
    EXPECT_EQ(scene->GetFenceNode()->FindByName("Building_Slot_Node"), slot);
    EXPECT_TRUE(dummy->HasFlag(0x20));
    EXPECT_EQ(Colours(slot), std::vector<std::vector<float>>{TINT});

    SceneNode* house = scene->BuildingNode(slot, nullptr, "house.mdl", "building", true);
    ASSERT_NE(house, nullptr);
    EXPECT_STREQ(house->GetName(), "Building_Node");
    EXPECT_EQ(slot->FindByName("Building_Node"), house);
    EXPECT_EQ(Colours(house), std::vector<std::vector<float>>{TINT});
    EXPECT_EQ(scene->BuildingNode(slot, house, "house.mdl", "building", false), house);
    EXPECT_EQ(Colours(house), std::vector<std::vector<float>>{WHITE});
    EXPECT_EQ(scene->BuildingNode(slot, house, "house.mdl", "building", true), house);
    EXPECT_EQ(Colours(house), std::vector<std::vector<float>>{TINT});

    // An existing slot node changes its model and colour and never loads the dummy again.
    const int models = world->models.GetSharedCount();
    EXPECT_EQ(scene->SlotNode(slot, "slot_empty.mdl", "other.dmdl", "slot_a", false), slot);
    EXPECT_STREQ(slot->GetFileName(), "slot_empty.mdl");
    EXPECT_EQ(Colours(slot), std::vector<std::vector<float>>{WHITE});
    EXPECT_EQ(world->models.GetSharedCount(), models + 1);   // the slot model only
}

}   // namespace

#include "game/globe/bases/CBase.h"
#include "tests/game/globe/MiniBases.h"

namespace {

using namespace minibases;

// The mini configuration with models: ground, fence and rail of the base type "port_small", slot
// state models of the slot type "Lab" and a laboratory model.
class BaseView : public BaseScene
{
protected:
    void SetUp() override
    {
        BaseScene::SetUp();
        if (IsSkipped())
            return;
        scene.reset();
        world->archive.Write("lab_empty.mdl", Model("lab_empty", "labgrey", {}));
        world->archive.Write("lab_progress.mdl", Model("lab_progress", "labyellow", {}));
        world->archive.Write("lab_select.mdl", Model("lab_select", "labwhite", {}));
        world->archive.Write("lab_full.mdl", Model("lab_full", "labblue", {}));
        SubGround& ground = w.store.grounds.GetAt(0);
        ground.model_names[0] = "ground.mdl";
        ground.model_names[1] = "ground2.mdl";
        SubBase_Type& baseType = w.store.baseTypes.GetAt(0);
        baseType.fence_model_names[0] = "fence.mdl";
        baseType.fence_model_names[1] = "fence.mdl";
        baseType.railtrack = "rail.mdl";
        baseType.wall_rail = "";
        SubSlot& lab = w.store.slots.GetAt(2);
        const char* names[6] = {"lab_empty.mdl", "lab_progress.mdl", "lab_select.mdl", "lab_select.mdl",
                                "lab_full.mdl", "lab_full.mdl"};
        for (int i = 0; i < 6; ++i)
            lab.state_model_names[i] = names[i];
        w.store.buildingsForSlots.GetAt(2).model = "house.mdl";   // the laboratory in a "Lab" slot
        w.AddBase(0);
        w.AddBase(1);
    }
    void TearDown() override
    {
        w.store.basesList.bases.clear();
        BaseScene::TearDown();
    }

    MiniBases w;
};

TEST_F(BaseView, InitBaseSceneShowsTheStateThroughTheDefaultCamera)
{
    CBasesList& list = w.store.basesList;
    ASSERT_NE(list.GetDefaultCamera(), nullptr);
    list.InitBaseScene(list.Count());   // outside the list: nothing
    CBase& base = *list.Get(0);
    EXPECT_EQ(base.baseScene, nullptr);
    list.InitBaseScene(0);
    ASSERT_NE(base.baseScene, nullptr);
    ASSERT_NE(base.baseScene->GetScene(), nullptr);
    EXPECT_EQ(base.baseScene->GetScene()->GetCurrentCamera(), list.GetDefaultCamera());
    SceneNode* ground = base.baseScene->GetGroundNode();
    ASSERT_NE(ground, nullptr);
    EXPECT_STREQ(ground->GetFileName(), "ground.mdl");   // an empty site
    // The scene's box takes in the ground: a 40 x 40 quad scaled by 0.5.
    const AABBox& box = base.baseScene->GetScene()->GetBoundingBox();
    EXPECT_FLOAT_EQ(box.min.x, -10.0f);
    EXPECT_FLOAT_EQ(box.max.y, 10.0f);
    EXPECT_EQ(base.baseScene->GetFenceNode(), nullptr);

    // Set up: the ready ground with the fence in progress and no rail; operational: the rail track.
    base.SetState(BASE_SETTING_UP, true);
    EXPECT_EQ(base.baseScene->GetGroundNode(), ground);
    EXPECT_STREQ(ground->GetFileName(), "ground2.mdl");
    ASSERT_NE(base.baseScene->GetFenceNode(), nullptr);
    EXPECT_EQ(base.baseScene->GetRailNode(), nullptr);
    base.MakeOperational(true);
    ASSERT_NE(base.baseScene->GetRailNode(), nullptr);
    EXPECT_STREQ(base.baseScene->GetRailNode()->GetFileName(), "rail.mdl");
    ASSERT_NE(base.GetSlot(0)->slotNode, nullptr);
    EXPECT_STREQ(base.GetSlot(0)->slotNode->GetFileName(), "lab_empty.mdl");
    EXPECT_EQ(base.GetSlot(0)->buildingNode, nullptr);

    // Two base views share the default camera; each takes it out of its scene when it goes.
    list.InitBaseScene(1);
    EXPECT_EQ(list.Get(1)->baseScene->GetScene()->GetCurrentCamera(), list.GetDefaultCamera());
    list.InitBaseScene(0);
    EXPECT_EQ(base.baseScene->GetScene()->GetCurrentCamera(), list.GetDefaultCamera());
    EXPECT_NE(base.GetSlot(0)->slotNode, nullptr);
}

TEST_F(BaseView, PickedSlotsAreSelectedAndTinted)
{
    CBasesList& list = w.store.basesList;
    CBase& base = *list.Get(0);
    base.MakeOperational(true);
    list.InitBaseScene(0);
    CBuilding& north = *base.GetSlot(0);
    CBuilding& east = *base.GetSlot(1);
    ASSERT_NE(north.slotNode, nullptr);

    EXPECT_EQ(base.SelectSlotByNode(north.slotNode), 2);   // empty
    EXPECT_EQ(base.selectedSlot, 0);
    EXPECT_TRUE(north.selected);
    EXPECT_STREQ(north.slotNode->GetFileName(), "lab_select.mdl");
    EXPECT_EQ(Colours(north.slotNode), std::vector<std::vector<float>>{TINT});

    // A laboratory placed in the selected slot stands in it as a building node.
    ASSERT_TRUE(base.PlaceBuilding(LABORATORY));
    ASSERT_NE(north.buildingNode, nullptr);
    EXPECT_STREQ(north.buildingNode->GetFileName(), "house.mdl");
    EXPECT_EQ(north.slotNode->FindByName("Building_Node"), north.buildingNode);
    EXPECT_EQ(Colours(north.buildingNode), std::vector<std::vector<float>>{TINT});
    EXPECT_EQ(base.SelectSlotByNode(north.buildingNode), 3);   // occupied, removable

    // Another pick moves the selection: the first slot clears to white.
    EXPECT_EQ(base.SelectSlotByNode(east.slotNode), 2);
    EXPECT_FALSE(north.selected);
    EXPECT_EQ(Colours(north.buildingNode), std::vector<std::vector<float>>{WHITE});
    EXPECT_STREQ(north.slotNode->GetFileName(), "lab_progress.mdl");

    // A pick of nothing clears the selection; a cut-off area selects nothing and changes nothing.
    EXPECT_EQ(base.SelectSlotByNode(nullptr), 0);
    EXPECT_EQ(base.selectedSlot, -1);
    EXPECT_EQ(Colours(east.slotNode), std::vector<std::vector<float>>{WHITE});
    w.store.geoAreasList[0].conectivityMark = false;
    EXPECT_EQ(base.SelectSlotByNode(east.slotNode), 0);
    EXPECT_EQ(base.selectedSlot, -1);
    w.store.geoAreasList[0].conectivityMark = true;

    // Demolishing the selected building takes its node away.
    EXPECT_EQ(base.SelectSlotByNode(north.slotNode), 3);
    EXPECT_EQ(base.DemolishSelectedBuilding(), BUILDING_UNDER_CONSTRUCTION);
    EXPECT_EQ(north.buildingNode, nullptr);
    EXPECT_EQ(north.slotNode->FindByName("Building_Node"), nullptr);

    // The hovered slot is picked again.
    SceneNode* node = nullptr;
    EXPECT_EQ(base.ReselectHovered(node), 0);
    EXPECT_EQ(node, nullptr);
    base.hoveredBuilding = &east;
    EXPECT_EQ(base.ReselectHovered(node), 2);
    EXPECT_EQ(node, east.slotNode);
    EXPECT_EQ(base.selectedSlot, 1);
}

}   // namespace
