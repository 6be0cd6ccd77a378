// Collision and platform assembly of a generated scene, and its node-information tree. The trees'
// scene nodes are made by hand at their places; the platform/BSP files are written by the test.

#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/rendering/Light.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/map/GeneratorTestSupport.h"
#include "tests/game/map/MapSceneFixture.h"
#include "tests/game/map/MapTestSupport.h"
#include "tests/libvorrel/bsp/BSPTestShapes.h"

#include <gtest/gtest.h>

using namespace gentest;

namespace {

// The floor starts at the model's own origin, so after assembly its start shows directly where the
// model was placed.
const char* const ONE_FLOOR = "LIST_OF_PLATFORMS 1\r\nPLATFORM\r\nWIDTH 2\r\nHEIGHT 2\r\nPASSABLE TRUE\r\n"
                              "PROJECT_INTO_AXIS 2\r\nSTART 0 0 0\r\nEND_OF_PLATFORM\r\nEND_OF_LIST_OF_PLATFORMS\r\n";

// A platform/BSP file: a solid box lo..hi of material type `kind`, its MATS block (of `mats`
// entries) and the platform list.
std::string PlatformFile(const Vector3& lo, const Vector3& hi, int kind, int mats = 1, const char* list = ONE_FLOOR)
{
    std::string text = gentest::SolidBoxTreeText(lo, hi);
    // The count is a parameter of its own so that a test can write a table that is well formed but
    // does not match the tree before it. The platform list follows as the last part of the file.
    text += "MATS " + std::to_string(mats);
    for (int i = 0; i < mats; ++i)
        text += " " + std::to_string(kind);
    text += " END_OF_MATS\r\n";
    return text + list;
}

// Sets up two components for the tests to combine: a block with a solid box and one platform, and
// a holder with two slots and no platform/BSP file. A tree made of holders and blocks therefore
// gets its collision and platforms from the blocks alone, unless a test gives the holder a file.
class AssemblyTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        Write("Models/block_pltbsp.txt", PlatformFile(Vector3(0, 0, -50), Vector3(100, 100, 0), 1));
        block = AddComponent(gen, "block", 0, 0);
        block->AddVariant("Models/block.txt", 0.0f, 0, false, true);
        block->SetVariantPlatformModel("Models/block_pltbsp.txt");
        holder = AddComponent(gen, "holder", 0, 2);
        holder->AddVariant("Models/holder.txt", 0.0f, 0, false, true);
        // Models are judged against this box when the merged tree is built, so without it the
        // tests would have no defined inside and outside.
        gen.cameraLimits.Extend(Vector3(1000, 1000, 100));
    }

    // A plain scene node for a tree node at a place, with the model's box in its own space.
    SceneNode* Place(CComponentNode& node, SceneNode* parent, const Vector3& at, const char* name = "")
    {
        Matrix4 m;
        m.MakeTranslation(at);
        // Without a parent the node hangs directly under the scene root, even when its tree node
        // has a parent in the component tree.
        SceneNode* sceneNode = scene.CreateModelNode(parent ? parent : scene.GetSceneRoot(), nullptr, &m, -1, false);
        sceneNode->SetName(name, false);
        AABBox box;
        // The same extent as the solid box in the block's file, so the bounding box and the
        // collision agree.
        box.min = Vector3(0, 0, -50);
        box.max = Vector3(100, 100, 0);
        sceneNode->SetBoundingBox(box);
        // This is the tie between the two trees: assembly walks the component nodes and finds
        // their places through this pointer.
        node.sceneNode = sceneNode;
        return sceneNode;
    }

    void Build(std::unique_ptr<PlatformCreator>& platforms, bool merge = true, bool minimap = false)
    {
        // World matrices have to be current before anything is collected or built, because the
        // models' trees and platforms are moved to their places in the world.
        scene.GetSceneRoot()->UpdateMatrices();
        std::vector<SceneNode*> separate;
        // The separate nodes are gathered first because BuildCollision needs the list.
        gen.CollectSeparateCollision(separate, minimap);
        BSPTreeWithEdges* tree = nullptr;
        BSPConversionEntry* table = nullptr;
        // Without merging, null goes in for both the tree and the table, and only the other
        // results are produced.
        gen.BuildCollision(&scene, &platforms, merge ? &tree : nullptr, merge ? &table : nullptr, &mergedCount,
                           separate, minimap);
    }

    CSceneGenerator gen;
    CComponent* block = nullptr;
    CComponent* holder = nullptr;
    UScene scene;
    int mergedCount = 0;
    maptest::ReportLog log;
};

TEST_F(AssemblyTest, ModelsInTheWidenedCameraBoxJoinTheMergedTree)
{
    struct Case
    {
        const char* name;
        Vector3 at;
        bool merged;
    };
    // A model at 5100 spans z 5050 to 5100 and still counts, although the limits end at 100. One
    // at 10200 spans 10150 to 10200 and does not. At x 5000 the model is out as well, so x is not
    // widened as far as z.
    const Case cases[] = {
        {"inside", {200, 200, 0}, true},
        {"outside", {5000, 200, 0}, false},
        {"5,000 above the box", {200, 200, 5100}, true},
        {"beyond the widened z range", {200, 200, 10200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSceneGenerator::FreeRandomState();
        UScene fresh;
        // The trees of the previous round point at nodes of a scene that has already been
        // destroyed, so they must go before the new scene is used. A new scene also starts without
        // a collision tree on its root.
        gen.trees.clear();
        auto root = MakeNode(block);
        Matrix4 m;
        m.MakeTranslation(c.at);
        // Built by hand because Place puts nodes into the fixture's scene, not into this round's
        // own.
        root->sceneNode = fresh.CreateModelNode(fresh.GetSceneRoot(), nullptr, &m, -1, false);
        AABBox box;
        box.min = Vector3(0, 0, -50);
        box.max = Vector3(100, 100, 0);
        root->sceneNode->SetBoundingBox(box);
        AddTree(gen, "t", std::move(root));
        fresh.GetSceneRoot()->UpdateMatrices();
        BSPTreeWithEdges* tree = nullptr;
        BSPConversionEntry* table = nullptr;
        int count = 0;
        std::unique_ptr<PlatformCreator> platforms;
        gen.BuildCollision(&fresh, &platforms, &tree, &table, &count, {}, false);
        EXPECT_EQ(tree != nullptr, c.merged);
        // The merged tree is handed back and also set on the scene root, where point queries find
        // it.
        EXPECT_EQ(fresh.GetSceneRoot()->GetBSPTree() != nullptr, c.merged);
        if (c.merged) {
            EXPECT_EQ(count, 1);
            // The material type written to the file comes through into the conversion table.
            EXPECT_EQ(table[0].kind, 1);
            // The centre of the solid box, which spans 0 to 100 in x and y and -50 to 0 in z
            // before it is moved. Points in the solid classify as 2; the second point lies 50
            // units to the left of it and gives 0.
            const Vector3 inside(c.at.x + 50, c.at.y + 50, c.at.z - 25);
            EXPECT_EQ(fresh.GetSceneRoot()->ClassifyPoint(inside), 2);
            EXPECT_EQ(fresh.GetSceneRoot()->ClassifyPoint(Vector3(c.at.x - 50, c.at.y, c.at.z - 25)), 0);
        }
        // Platforms come with the model whatever its collision.
        ASSERT_NE(platforms, nullptr);
        EXPECT_EQ(platforms->Count(), 1);
        // The list's start is 0, so after the move it equals the model's x, also for the models
        // left out of the tree.
        EXPECT_NEAR(platforms->Platform(0).start.x, c.at.x, 1e-3f);
    }
}

TEST_F(AssemblyTest, AStraddlingModelCountsWhenAVertexIsInside)
{
    SceneNode node;
    auto* model = new SceneModelNode;
    auto* leaf = new SceneModelLeaf;
    MeshBase mesh;
    // Three floats for the first component and none for the rest, which is why a vertex is given
    // as three numbers.
    const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
    mesh.SetVertexType(layout);
    mesh.ReserveVertices(2);
    // The limit in x is 1000: the vertex at 1500 is out and the one at 900 is in. The box from 900
    // to 1500 crosses the limit, so the box alone can't settle the answer.
    const float outside[3] = {1500, 0, 0};
    const float inside[3] = {900, 0, 0};
    mesh.AddVertex(outside);
    mesh.AddVertex(inside);
    leaf->SetMesh(&mesh, nullptr);
    node.AddChild(model, nullptr);
    model->AddChild(leaf, nullptr);
    node.UpdateMatrices();
    AABBox straddling;
    straddling.min = Vector3(900, 0, 0);
    straddling.max = Vector3(1500, 10, 10);
    EXPECT_TRUE(gen.IsInCameraLimits(&node, straddling));
    Matrix4 away;
    // Moves the vertices to 1700 and 1100, both past the limit. The box passed in stays the same,
    // so the changed answer comes from the vertices.
    away.MakeTranslation(200, 0, 0);
    model->SetLocalMatrix(&away);
    // The new local matrix takes effect only once the world matrices are computed again.
    node.UpdateMatrices();
    EXPECT_FALSE(gen.IsInCameraLimits(&node, straddling));
    // The mesh is declared after the node and so is destroyed before it. Detaching it here keeps
    // the leaf from holding a pointer to a dead mesh.
    leaf->SetMesh(nullptr, nullptr);
}

// A node named "level_3" gives level 3 to its own model's platforms and its subtree's; "level_"
// alone gives 0 to what lies below it (its own model keeps the level it came with).
TEST_F(AssemblyTest, LevelNodesSetTheLevelOfTheirSubtreesPlatforms)
{
    // The tree is holder (level_3) with a block in slot 0 and a second holder (level_) in slot 1,
    // which carries another block. The inner holder's level must win for its own block, or
    // platform 1 would get 3.
    auto root = MakeNode(holder);
    CComponentNode* a = AddCandidate(*root, 0, MakeNode(block));
    CComponentNode* b = AddCandidate(*root, 1, MakeNode(holder));
    CComponentNode* c = AddCandidate(*b, 0, MakeNode(block));
    SceneNode* level = Place(*root, nullptr, Vector3(0, 0, 0), "level_3");
    Place(*a, level, Vector3(0, 0, 0));
    SceneNode* zero = Place(*b, nullptr, Vector3(300, 0, 0), "level_");
    Place(*c, zero, Vector3(0, 0, 0));
    AddTree(gen, "t", std::move(root));
    std::unique_ptr<PlatformCreator> platforms;
    Build(platforms);
    ASSERT_NE(platforms, nullptr);
    ASSERT_EQ(platforms->Count(), 2);
    EXPECT_EQ(platforms->Platform(0).level, 3);
    EXPECT_EQ(platforms->Platform(1).level, 0);
    // The block itself stands at 0 below a node at 300, so the start shows that the parent's place
    // is included.
    EXPECT_NEAR(platforms->Platform(1).start.x, 300.0f, 1e-3f);
    // Two blocks were merged; the holders have no collision to add.
    EXPECT_EQ(mergedCount, 2);
}

TEST_F(AssemblyTest, TheMinimapPassDropsThePlatformLists)
{
    auto root = MakeNode(block);
    Place(*root, nullptr, Vector3(0, 0, 0));
    // Both passes are given the same scene node here, so the missing platforms come from the kind
    // of pass and not from a missing place.
    root->minimapNode = root->sceneNode;
    AddTree(gen, "t", std::move(root));
    std::unique_ptr<PlatformCreator> platforms;
    Build(platforms, false, true);
    EXPECT_EQ(platforms, nullptr);
}

TEST_F(AssemblyTest, ASeparateCollisionNodeGetsOneTreeOfItsChildren)
{
    auto root = MakeNode(holder);
    // Takes the whole subtree out of the merged tree and collects it on this node instead.
    root->ownCollision = true;
    CComponentNode* a = AddCandidate(*root, 0, MakeNode(block));
    CComponentNode* b = AddCandidate(*root, 1, MakeNode(block));
    SceneNode* own = Place(*root, nullptr, Vector3(0, 0, 0));
    Place(*a, own, Vector3(0, 0, 0));
    Place(*b, own, Vector3(300, 0, 0));
    AddTree(gen, "t", std::move(root));
    std::unique_ptr<PlatformCreator> platforms;
    Build(platforms);
    EXPECT_EQ(scene.GetSceneRoot()->GetBSPTree(), nullptr);   // nothing left for the merged tree
    ASSERT_NE(own->GetBSPTree(), nullptr);
    // The blocks fill x 0 to 100 and 300 to 400. Points at 350 and 50 are solid in the one tree
    // and the gap at 200 is free, so both children are in it at their own places.
    EXPECT_EQ(own->ClassifyPoint(Vector3(350, 50, -25)), 2);
    EXPECT_EQ(own->ClassifyPoint(Vector3(50, 50, -25)), 2);
    EXPECT_EQ(own->ClassifyPoint(Vector3(200, 50, -25)), 0);
}

// With "no_merge" every model keeps its own tree, placed in the world; a separate-collision node
// that has subcomponents ends without one (its children's trees stay with them).
TEST_F(AssemblyTest, NoMergeGivesEveryModelItsOwnTree)
{
    ConfigFile config;
    config.SetBool("no_merge", true);
    // The shared seed state now points at a local object. It has to be set back to null before the
    // test ends, which happens right after the build.
    m_seed.config = &config;
    auto root = MakeNode(holder);
    root->ownCollision = true;
    // Gives the holder collision of its own, so that its missing tree at the end is the result of
    // having a subcomponent and not of having nothing to load.
    holder->variants[0].pltbspPath = "Models/block_pltbsp.txt";
    CComponentNode* a = AddCandidate(*root, 0, MakeNode(block));
    SceneNode* own = Place(*root, nullptr, Vector3(0, 0, 0));
    SceneNode* child = Place(*a, own, Vector3(300, 0, 0));
    AddTree(gen, "t", std::move(root));
    std::unique_ptr<PlatformCreator> platforms;
    Build(platforms);
    m_seed.config = nullptr;
    EXPECT_EQ(scene.GetSceneRoot()->GetBSPTree(), nullptr);
    EXPECT_EQ(own->GetBSPTree(), nullptr);
    ASSERT_NE(child->GetBSPTree(), nullptr);
    EXPECT_EQ(child->ClassifyPoint(Vector3(350, 50, -25)), 2);
    // This point lies in the holder's own box, 0 to 100. The child's tree covers only 300 to 400,
    // so the parent's solid was not mixed into it.
    EXPECT_EQ(child->ClassifyPoint(Vector3(50, 50, -25)), 0);
    ASSERT_NE(platforms, nullptr);
    // Platforms are still gathered from both models, although their trees are kept apart.
    EXPECT_EQ(platforms->Count(), 2);
}

TEST_F(AssemblyTest, AMaterialTableThatDoesNotFitTheTreeGivesNoCollision)
{
    // Three material entries are declared and written, so the block reads without error, but they
    // do not match the tree of a single box.
    Write("Models/bad_pltbsp.txt", PlatformFile(Vector3(0, 0, -50), Vector3(100, 100, 0), 1, 3));
    block->variants[0].pltbspPath = "Models/bad_pltbsp.txt";
    auto root = MakeNode(block);
    Place(*root, nullptr, Vector3(0, 0, 0));
    AddTree(gen, "t", std::move(root));
    std::unique_ptr<PlatformCreator> platforms;
    Build(platforms);
    EXPECT_EQ(scene.GetSceneRoot()->GetBSPTree(), nullptr);
    // The fault costs the model its collision and leaves a report, while the rest of the assembly
    // goes on.
    EXPECT_TRUE(log.Mentions("gets no collision"));
    ASSERT_NE(platforms, nullptr);   // the platforms still come
}

// --- node information ---------------------------------------------------------------------------

class NodeInfoTest : public testing::Test
{
protected:
    SceneNode* Place(CComponentNode& node, SceneNode* parent, const Vector3& at, float degrees = 0.0f)
    {
        Matrix4 m;
        m.MakeTranslation(at);
        m.RotateDeg(degrees, Vector3(0, 0, 1));
        node.sceneNode = scene.CreateModelNode(parent ? parent : scene.GetSceneRoot(), nullptr, &m, -1, false);
        return node.sceneNode;
    }
    // The count must match the number of values, one here.
    SComponentProperty IntProperty(const char* name, int value)
    {
        SComponentProperty p;
        p.name = name;
        p.type = CPT_INT;
        p.count = 1;
        p.ints = {value};
        return p;
    }
    // Returns the record in a unique_ptr because the caller owns what CreateNodeInfo makes. The
    // matrices are updated first since positions are taken from the world.
    std::unique_ptr<CNodeInfo> Build(CComponentNode& root)
    {
        scene.GetSceneRoot()->UpdateMatrices();
        return std::unique_ptr<CNodeInfo>(gen.CreateNodeInfo(&scene, &root, nullptr, 0));
    }

    CSceneGenerator gen;
    UScene scene;
};

TEST_F(NodeInfoTest, APartTurnedHalfwayIsPlacedByItsSmallestCorner)
{
    struct Case
    {
        float degrees;
        Vector3 position;
    };
    // The part is 200 by 100 with its own corner at 1000, 500. Turned by 180 it extends back to
    // 1000 - 200 = 800 and 500 - 100 = 400. Turned by 90 its 100-unit side points toward -x, so x
    // becomes 900, and its long side toward +y, so y stays 500.
    const Case cases[] = {
        {180.0f, {800, 400, 0}}, {90.0f, {900, 500, 0}}, {0.0f, {1000, 500, 0}}, {270.0f, {1000, 300, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        CComponent* part = AddComponent(gen, "part", 1, 0);
        part->sizeX = 200;
        part->sizeY = 100;
        part->sizeZ = 50;
        auto node = MakeNode(part);
        Place(*node, nullptr, Vector3(1000, 500, 0), c.degrees);
        std::unique_ptr<CNodeInfo> info = Build(*node);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->kind, NIK_GENERAL);
        if (c.degrees == 270.0f) {
            // The axis-angle form turns 270 about +z into 90 about -z: placed as a quarter turn.
            EXPECT_NEAR(info->positionX, 900.0f, 1e-3f);
            EXPECT_NEAR(info->positionY, 500.0f, 1e-3f);
        } else {
            EXPECT_NEAR(info->positionX, c.position.x, 1e-3f);
            EXPECT_NEAR(info->positionY, c.position.y, 1e-3f);
        }
        // The sizes stay those of the component: a quarter turn does not swap x and y.
        EXPECT_EQ(info->sizeX, 200.0f);
        EXPECT_EQ(info->sizeY, 100.0f);
        EXPECT_EQ(info->sizeZ, 50.0f);
        EXPECT_STREQ(info->name.c_str(), "part");
    }
}

TEST_F(NodeInfoTest, SturdinessMakesADestructiblePartThatShowsItsFirstModel)
{
    CComponent* crate = AddComponent(gen, "crate", 1, 0);
    crate->sizeX = 200;
    crate->sizeY = 100;
    crate->sizeZ = 100;
    // Door_area is set too, but Sturdiness decides the kind: the record becomes a destructible
    // part.
    crate->properties = {IntProperty("Sturdiness", 2), IntProperty("Door_area", 1), IntProperty("Destruct", 1)};
    auto node = MakeNode(crate);
    SceneNode* holderNode = scene.CreateModelNode(scene.GetSceneRoot(), nullptr, nullptr, -1, false);
    // Must be created before the wreck holder is added, because the destroyed look is found as the
    // parent's second child and the part itself has to be the first.
    SceneNode* own = Place(*node, holderNode, Vector3(0, 0, 0));
    // The destroyed look: the second child of the parent, a model node holding it.
    auto* wreckHolder = new SceneModelNode;
    auto* wreck = new SceneModelNode;
    holderNode->AddChild(wreckHolder, nullptr);
    wreckHolder->AddChild(wreck, nullptr);
    std::vector<SceneModelNode*> stages;
    for (int i = 0; i < 3; ++i) {
        stages.push_back(new SceneModelNode);
        own->AddChild(stages.back(), nullptr);
    }
    std::unique_ptr<CNodeInfo> info = Build(*node);
    ASSERT_EQ(info->kind, NIK_DESTRUCT);
    auto& destruct = static_cast<CNodeInfoDestruct&>(*info);
    EXPECT_EQ(destruct.hpMax, 720);
    EXPECT_EQ(destruct.hp, 720);
    ASSERT_EQ(destruct.stageModels.size(), 3u);
    // The model inside the holder is taken, not the holder, and that is the node switched off
    // until it is needed.
    EXPECT_EQ(destruct.destroyedModel, wreck);
    EXPECT_TRUE(wreck->IsDisabled());
    // Of the three damage stages only the first is shown at the start. The other two and the wreck
    // are disabled, so the models don't appear on top of each other.
    EXPECT_FALSE(stages[0]->IsDisabled());
    EXPECT_TRUE(stages[1]->IsDisabled());
    EXPECT_TRUE(stages[2]->IsDisabled());
    EXPECT_FALSE(own->HasFlag(SceneNode::FLAG_OPTIMIZABLE));
}

TEST_F(NodeInfoTest, DoorsBuildingsInnerPartsAndLevels)
{
    // Becomes area 0 and the one after it area 1. The door below names both ids and must pick the
    // one whose use is Door_area.
    gen.GetAreaSet().areas.push_back(std::make_unique<CItemsArea>(olk::CAString("door"),
                                                                  olk::CAString("Door_area"), nullptr));
    gen.GetAreaSet().areas.push_back(std::make_unique<CItemsArea>(olk::CAString("door"),
                                                                  olk::CAString("Exit_area"), nullptr));
    CComponent* house = AddComponent(gen, "house", 1, 3);
    house->levels = 3;
    // Slot 1 starts at level 2, which is where the part in that slot gets its level from.
    house->slots[1].startlevel = 2;
    CComponent* door = AddComponent(gen, "door", 1, 1);
    door->properties = {IntProperty("Door_area", 1)};
    CComponent* wing = AddComponent(gen, "wing", 1, 0);
    wing->variants[0].lightsPath = "wing_lights.txt";
    // The path through the furniture folder is what the furniture check further down relies on.
    wing->variants[0].modelPath = "Models/furniture/chair.txt";

    auto root = MakeNode(house);
    root->building = true;
    root->logicalType = 6;
    CComponentNode* doorNode = AddCandidate(*root, 0, MakeNode(door));
    doorNode->areaIds = {0, 1};
    CComponentNode* leaf = AddCandidate(*doorNode, 0, MakeNode(wing));
    CComponentNode* upper = AddCandidate(*root, 1, MakeNode(wing));
    upper->inner = true;
    CComponentNode* noDoor = AddCandidate(*root, 2, MakeNode(door));
    noDoor->building = true;   // a door component without areas is general even when marked building
    // The matrices are updated later in Build, so the places may be set in any order as long as
    // parents exist before their children.
    Place(*root, nullptr, Vector3(0, 0, 0));
    Place(*doorNode, root->sceneNode, Vector3(0, 0, 0));
    SceneNode* leafNode = Place(*leaf, doorNode->sceneNode, Vector3(0, 0, 0));
    Place(*upper, root->sceneNode, Vector3(0, 0, 300));
    (void)noDoor;   // without a scene node and without areas: a general record at 0

    std::unique_ptr<CNodeInfo> info = Build(*root);
    ASSERT_EQ(info->kind, NIK_BUILDING);
    EXPECT_EQ(info->logInfo, 6);
    EXPECT_EQ(static_cast<CNodeInfoBuilding&>(*info).currentLevel, 0);
    ASSERT_EQ(info->ChildCount(), 3);
    CNodeInfo* doorInfo = info->GetChild(0);
    ASSERT_EQ(doorInfo->kind, NIK_DOOR);
    EXPECT_EQ(static_cast<CNodeInfoDoor*>(doorInfo)->areaIndex, 0);
    EXPECT_TRUE(leafNode->IsDisabled());   // a node under a door starts disabled
    // The record under the door also carries the furniture flag, taken from the model path of its
    // component.
    EXPECT_TRUE(doorInfo->GetChild(0)->furniture);
    CNodeInfo* upperInfo = info->GetChild(1);
    ASSERT_EQ(upperInfo->kind, NIK_INNER);
    EXPECT_EQ(upperInfo->level, 2);
    EXPECT_STREQ(static_cast<CNodeInfoInner*>(upperInfo)->pathToLightsConfigFile.c_str(), "wing_lights.txt");
    EXPECT_EQ(info->GetChild(2)->kind, NIK_GENERAL);   // a door component without areas
    EXPECT_EQ(info->GetChild(2)->positionX, 0.0f);
    EXPECT_EQ(info->levelsCount, 3);
    // Two records carry this name, one under the door and one directly below the building. The
    // deeper one is returned because the search finishes the first child's subtree before it turns
    // to the second. An unknown name gives null.
    EXPECT_EQ(FindNodeInfo(info.get(), "wing"), doorInfo->GetChild(0));
    EXPECT_EQ(FindNodeInfo(info.get(), "none"), nullptr);
}

TEST(CNodeInfo, AddChildRaisesLevelsAndShiftsLowerChildren)
{
    CNodeInfo root(nullptr, nullptr, 2, 1, Vector3(0, 0, 0), Vector3(0, 0, 0), false);
    auto* child = new CNodeInfo(nullptr, nullptr, 0, 4, Vector3(0, 0, 0), Vector3(0, 0, 0), false);
    auto* grandchild = new CNodeInfo(nullptr, nullptr, 1, 1, Vector3(0, 0, 0), Vector3(0, 0, 0), false);
    // The grandchild's level 1 is already above the child's 0, so it is not changed here.
    child->AddChild(grandchild);
    root.AddChild(child);
    EXPECT_EQ(child->parent, &root);
    EXPECT_EQ(root.levelsCount, 4);
    // The child came with level 0 below a root at 2, so it is raised by 2 and its subtree moves
    // along, taking the grandchild from 1 to 3. The root's level count grows from 1 to the child's
    // 4.
    EXPECT_EQ(child->level, 2);
    EXPECT_EQ(grandchild->level, 3);
    root.SetLevel(5);
    // Going from 2 to 5 shifts the subtree by 3, so 3 becomes 6 and the distances between levels
    // are kept.
    EXPECT_EQ(grandchild->level, 6);
    int cursor = 0;
    EXPECT_EQ(root.NextChild(cursor), child);
    // After the last child the cursor turns to -1, and a further call with it returns null instead
    // of starting over.
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(root.NextChild(cursor), nullptr);
}

} // namespace

namespace {

// Two floors side by side in y over ground boxes; a "Force_connect_area" of two squares one field
// apart along x on the first floor links each of its fields to the field 50 units along +y.
TEST(ForceConnectAreas, LinksTheAreasFieldsAQuarterTurnFromTheirRow)
{
    maptest::MapScene map;
    // The ground's top lies at 0, level with both floors. Their fields are centred at x 25 and 75,
    // in rows at y 25 and y 75.
    map.AddBox(Vector3(0, 0, -100), Vector3(100, 100, 0), 1);
    PlatformCreator platforms;
    platforms.platforms.push_back(maptest::Floor(2, 1, Vector3(25, 25, 0)));
    platforms.platforms.push_back(maptest::Floor(2, 1, Vector3(25, 75, 0)));
    // The platforms are put in by hand, so their bounds have to be computed here before places can
    // be looked up in them.
    for (SPlatformDef& p : platforms.platforms)
        p.UpdateBounds(platforms.fieldSize);
    CAreasMng set;
    set.areas.push_back(std::make_unique<CItemsArea>(olk::CAString("gap"), olk::CAString("Force_connect_area"), nullptr));
    set.areas[0]->SetSettings({0, 0, 360, 0});
    // After the leading 0 come x, y and z for each point, here 0 and 50 along x. Those squares
    // match the two fields of the first floor.
    set.areas[0]->SetPointsFromList({0, 0, 0, 0, 50, 0, 0});
    CSceneGenerator gen;
    EXPECT_TRUE(gen.ForceConnectAreas(set, platforms, &map.scene));
    const SPlatformDef& first = platforms.Platform(0);
    ASSERT_EQ(first.sideLinks[2].size(), 2u);
    // The area's row runs along x, so the links turn to +y, which is side 2. Fields 0 and 1 meet
    // the fields with the same numbers on the second floor, and the way back is stored on its side
    // 0.
    EXPECT_EQ(first.sideLinks[2][0], (SFieldLink{1, 0, 1}));
    EXPECT_EQ(first.sideLinks[2][1], (SFieldLink{1, 1, 1}));
    const SPlatformDef& second = platforms.Platform(1);
    ASSERT_EQ(second.sideLinks[0].size(), 2u);
    EXPECT_EQ(second.sideLinks[0][1], (SFieldLink{0, 1, 1}));

    // A square over nothing fails the pass, which still links what it can.
    set.areas[0]->SetPointsFromList({0, 0, 0, 0, 50, 0, 0, 500, 0, 0});
    // The third square at x 500 lies far past both floors, which end at 100.
    EXPECT_FALSE(gen.ForceConnectAreas(set, platforms, &map.scene));
}

// The areas of a tree: every definition of the node's component placed with its minimap node, then
// those of the chosen candidates; the node keeps the indices.
TEST(CreateAreas, FollowsTheChosenCandidatesAndRecordsTheIndices)
{
    CSceneGenerator gen;
    CComponent* top = AddComponent(gen, "top", 1, 1);
    CComponent* leaf = AddComponent(gen, "leaf", 1, 0);
    SComponentProperty definition;
    definition.name = "ItemsArea";
    definition.floats = {0, 0, 360, 0};
    SComponentProperty deploy;
    deploy.name = "Deployment_area";
    deploy.ints = {1, 0, 0, 0};
    SComponentProperty exit = deploy;
    exit.name = "Exit_area";
    // Each definition is followed by the property that names its use and gives its points, so four
    // properties make two areas. The order matters, since it pairs them up.
    top->properties = {definition, deploy, definition, exit};
    leaf->properties = {definition, exit};
    auto root = MakeNode(top);
    AddCandidate(*root, 0, MakeNode(leaf));
    CComponentNode* chosen = AddCandidate(*root, 0, MakeNode(leaf));
    // Picks the second candidate of slot 0. The first has the same component, so any area it added
    // would show in the count.
    root->slotChoice[0] = 1;
    UScene scene;
    Matrix4 m;
    m.MakeTranslation(500, 0, 0);
    chosen->minimapNode = scene.CreateModelNode(scene.GetSceneRoot(), nullptr, &m, -1, false);
    scene.GetSceneRoot()->UpdateMatrices();
    gen.CreateAreas(root.get(), gen.GetAreaSet(), &scene);
    // Two areas from the top component and one from the chosen candidate; the skipped one would
    // have made it four. The parent's areas come first, which gives the indices 0, 1 and 2.
    ASSERT_EQ(gen.GetAreaSet().Count(), 3);
    EXPECT_EQ(root->areaIds, (std::vector<int>{0, 1}));
    EXPECT_EQ(chosen->areaIds, std::vector<int>{2});
    EXPECT_TRUE(root->slotChildren[0][0]->areaIds.empty());
    Vector3 p;
    ASSERT_TRUE(gen.GetAreaSet().GetPoint(2, 0, p));
    // The point is at 0 in the leaf's own space and is moved by the 500 of its minimap node.
    EXPECT_EQ(p.x, 500.0f);
    EXPECT_STREQ(gen.GetAreaSet().GetUseName(1).c_str(), "Exit_area");
}

} // namespace

namespace {

// Writes the records through Light's own Save, so the test files follow the format of the class.
// The x positions are 10, 20 and so on, which lets a test tell the lights apart.
std::string LightRecords(int count)
{
    MDSTextOutStream out(false);
    for (int i = 0; i < count; ++i) {
        Light light;
        light.kind = Light::KIND_OMNI;
        light.position[0] = float(10 * (i + 1));
        light.intensity = 0.5f;
        EXPECT_EQ(light.Save(out), 0);
    }
    return out.MemoryText();
}

class LightFileTest : public ArchiveFixture
{
protected:
    std::vector<const SceneLightNode*> Lights(const SceneNode& node)
    {
        std::vector<const SceneLightNode*> lights;
        // The type is checked before the cast, so children of other kinds are passed over.
        for (const SceneNode* child : node.GetChildren())
            if (child->GetType() == SceneNode::TYPE_LIGHT)
                lights.push_back(static_cast<const SceneLightNode*>(child));
        return lights;
    }
    maptest::ReportLog log;
};

TEST_F(LightFileTest, LightRecordsBecomeLightNodesOfTheNode)
{
    Write("Lights/room_lights.txt", LightRecords(2));
    Write("Lights/one.txt", LightRecords(1));
    // A valid record comes before the unknown type, so the fault appears only after part of the
    // file was read.
    Write("Lights/bad.txt", LightRecords(1) + "LIGHT TYPE NOSUCH END_OF_LIGHT\r\n");
    SceneNode node;
    Matrix4 m;
    m.MakeTranslation(0, 0, 300);
    ASSERT_TRUE(LoadLightsIntoNode(&node, "Lights/room_lights.txt", &m, false));
    std::vector<const SceneLightNode*> lights = Lights(node);
    ASSERT_EQ(lights.size(), 2u);
    // The light keeps its position from the file. The matrix given to the call is stored on the
    // node instead, with 300 as its z translation.
    EXPECT_EQ(lights[1]->GetLight()->position[0], 20.0f);
    ASSERT_NE(lights[0]->GetLocalMatrix(), nullptr);
    EXPECT_EQ((*lights[0]->GetLocalMatrix())[14], 300.0f);

    ASSERT_TRUE(LoadLightsIntoNode(&node, "Lights/one.txt", nullptr, false));
    // Loading without replacing adds to the lights that are there, 2 + 1 = 3. With the last
    // argument true the earlier ones go first, which leaves 1.
    EXPECT_EQ(Lights(node).size(), 3u);
    ASSERT_TRUE(LoadLightsIntoNode(&node, "Lights/one.txt", nullptr, true));
    EXPECT_EQ(Lights(node).size(), 1u);

    EXPECT_FALSE(LoadLightsIntoNode(&node, "Lights/none.txt", nullptr, false));
    EXPECT_FALSE(LoadLightsIntoNode(&node, "Lights/bad.txt", nullptr, true));
    EXPECT_FALSE(log.Reports().empty());
}

// Particle variants get a node of their particle under the tree node's scene node, on the chosen
// path only.
TEST(CreateParticleNodes, FollowTheChosenCandidates)
{
    CSceneGenerator gen;
    CComponent* top = AddComponent(gen, "top", 1, 1);
    CComponent* smoke = AddComponent(gen, "smoke", 0, 0);
    smoke->AddVariant("Particles/smoke.txt", 0.0f, 0, true, true);
    auto root = MakeNode(top);
    CComponentNode* skipped = AddCandidate(*root, 0, MakeNode(smoke));
    CComponentNode* chosen = AddCandidate(*root, 0, MakeNode(smoke));
    root->slotChoice[0] = 1;
    UScene scene;
    root->sceneNode = scene.CreateModelNode(scene.GetSceneRoot(), nullptr, nullptr, -1, false);
    // The skipped candidate gets a scene node as well, so its lack of a particle child comes from
    // the choice and not from having no place to put it.
    skipped->sceneNode = scene.CreateModelNode(root->sceneNode, nullptr, nullptr, -1, false);
    chosen->sceneNode = scene.CreateModelNode(root->sceneNode, nullptr, nullptr, -1, false);
    AddTree(gen, "t", std::move(root));
    gen.CreateParticleNodes(&scene);
    EXPECT_EQ(chosen->sceneNode->GetChildren().size(), 1u);
    EXPECT_TRUE(chosen->sceneNode->GetChildren()[0]->HasFlag(SceneNode::FLAG_BSP_OBJECT));
    EXPECT_TRUE(skipped->sceneNode->GetChildren().empty());
}

TEST(CItemsAreaModels, ModelsStandAtEveryPointTurnedByTheirRotation)
{
    UScene scene;
    CItemsArea area(olk::CAString("c"), olk::CAString("Deployment_area"), nullptr);
    area.SetSettings({0, 0, 360, 1});
    // The rotations follow after all the points, one for each, in the same order.
    area.SetPointsFromList({0, 100, 0, 0, 300, 0, 0, 90, 0});   // two points, their rotations 90 and 0
    area.PlaceModels(&scene, nullptr);
    ASSERT_NE(area.modelGroup, nullptr);
    ASSERT_EQ(area.pointModels.size(), 2u);
    const Matrix4* first = area.pointModels[0]->GetLocalMatrix();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((*first)[12], 100.0f);
    // The points are at z 0, so the models stand 20 units above them.
    EXPECT_EQ((*first)[14], 20.0f);
    EXPECT_NEAR((*first)[0], 0.0f, 1e-6f);   // turned a quarter about +z
    EXPECT_NEAR((*first)[1], 1.0f, 1e-6f);
    const Matrix4* second = area.pointModels[1]->GetLocalMatrix();
    EXPECT_EQ((*second)[0], 1.0f);           // rotation 0: not turned

    // Placed again, the point has a new node (which may reuse the old one's memory: it is told by
    // the name the old one was given).
    area.pointModels[1]->SetName("replaced", false);
    // Replaces the one node and leaves the group at two children. The old node must be taken out,
    // or the count below would be three.
    area.PlaceModelAt(1, nullptr, nullptr);
    ASSERT_NE(area.pointModels[1], nullptr);
    EXPECT_STRNE(area.pointModels[1]->GetName(), "replaced");
    EXPECT_EQ(area.modelGroup->GetChildren().size(), 2u);
    // An index past the last point changes nothing and does not make the array longer.
    area.PlaceModelAt(5, nullptr, nullptr);
    EXPECT_EQ(area.pointModels.size(), 2u);
    area.RemoveModels();
    EXPECT_EQ(area.modelGroup, nullptr);
    EXPECT_TRUE(area.pointModels.empty());
}

TEST(CItemsAreaModels, TheNearestModelBoxHitBySegmentNamesItsPoint)
{
    CItemsArea area(olk::CAString("c"), olk::CAString("Exit_area"), nullptr);
    area.SetPointsFromList({0, 0, 0, 0, 100, 0, 0, 200, 0, 0});
    area.modelBox.min = Vector3(0, 0, 0);
    area.modelBox.max = Vector3(50, 50, 50);
    // The boxes cover x 0 to 50, 100 to 150 and 200 to 250. The segment crosses all three, so the
    // answer depends on its direction: the box nearest its start wins, point 0 from the left and
    // point 2 from the right.
    EXPECT_EQ(area.FindPointHitBySegment(Vector3(-100, 25, 40), Vector3(400, 25, 40)), 0);
    EXPECT_EQ(area.FindPointHitBySegment(Vector3(400, 25, 40), Vector3(-100, 25, 40)), 2);
    EXPECT_EQ(area.FindPointHitBySegment(Vector3(125, 25, 500), Vector3(125, 25, -500)), 1);
    // At x 75 the segment falls through the gap between the first two boxes.
    EXPECT_EQ(area.FindPointHitBySegment(Vector3(75, 25, 500), Vector3(75, 25, -500)), -1);
    CAreasMng set;
    set.areas.push_back(std::make_unique<CItemsArea>(olk::CAString("c"), olk::CAString("Exit_area"), nullptr));
    // The first area was given no rotations, so its rotArray should be empty. If it were not, this
    // area would get no points and the hit expected below would fail.
    set.areas[0]->SetPointsFromList(area.rotArray.empty() ? std::vector<int>{0, 200, 0, 0} : std::vector<int>{});
    set.areas[0]->modelBox = area.modelBox;
    int hitArea = -1, hitPoint = -1;
    EXPECT_TRUE(set.FindAreaHitBySegment("Exit_area", Vector3(225, 25, 500), Vector3(225, 25, -500), hitArea, hitPoint));
    EXPECT_EQ(hitArea, 0);
    EXPECT_EQ(hitPoint, 0);
    // The same segment with another use name finds nothing, so the search looks only at areas of
    // the use asked for.
    EXPECT_FALSE(set.FindAreaHitBySegment("Door_area", Vector3(225, 25, 500), Vector3(225, 25, -500), hitArea, hitPoint));
}

} // namespace
