// Whole-scene operations over the BSP trees: recomputing every tree's cells, merging a second scene
// (its root, BSP nodes, trees, buckets and optimized meshes) and model decals cut from the trees.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/DummyModel.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m = MATRIX4_IDENTITY;
    m.SetTranslation(Vector3(x, y, z));
    return m;
}

// The solid leaf of a two-leaf tree, whose cell the rebuild recomputes.
BSPNode& SolidCell(BSPTree& tree)
{
    return *tree.root->children[1];
}

void MakeStale(BSPTree& tree)
{
    tree.root->ClearPolyhedra();
    tree.cellsStale = true;
}

bool Contains(const std::vector<SceneNode*>& list, const SceneNode* node)
{
    return std::find(list.begin(), list.end(), node) != list.end();
}

}  // namespace

TEST(USceneTrees, RebuildRecomputesTheCellsOfEveryTreeBelowTheSceneRoot)
{
    UScene scene;
    std::unique_ptr<BSPTree> top = bsptest::TwoLeafTree();
    std::unique_ptr<BSPTree> deep = bsptest::TwoLeafTree();
    std::unique_ptr<BSPTree> sky = bsptest::TwoLeafTree();
    SceneNode* a = scene.GetSceneRoot()->AddChild(new SceneNode, nullptr);
    SceneNode* b = a->AddChild(new SceneNode, nullptr)->AddChild(new SceneNode, nullptr);
    SceneNode* c = scene.GetSkyBoxRoot()->AddChild(new SceneNode, nullptr);
    a->SetBSPTree(top.get(), nullptr, false, 1);
    b->SetBSPTree(deep.get(), nullptr, false, 1);
    c->SetBSPTree(sky.get(), nullptr, false, 1);
    for (BSPTree* tree : {top.get(), deep.get(), sky.get()})
        MakeStale(*tree);

    scene.RebuildBSPTrees();

    for (BSPTree* tree : {top.get(), deep.get()}) {
        EXPECT_FALSE(tree->cellsStale);
        // The solid half-space cut by the box (with its margin) is a closed cell of six faces.
        EXPECT_EQ(SolidCell(*tree).polyhedron.size(), 6u);
    }
    // The sky-box tree is not part of the walk.
    EXPECT_TRUE(sky->cellsStale);
    EXPECT_TRUE(SolidCell(*sky).polyhedron.empty());

    for (SceneNode* node : {a, b, c})
        node->SetBSPTree(nullptr, nullptr, false, 0);
}

namespace {

// A floor (the two-leaf tree: solid below z = 0, its top face real over -10..10) in a scene with
// resources, and a template model whose only mesh is a 4 x 2 x 1 box.
class ModelDecals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        material = world.MakeMaterial("decal", 1, 0, 0, 1);
        templateModel = static_cast<DummyModel*>(world.models.Create(BasicModelBase::KIND_MODEL, false));
        templateModel->AddMesh(world.MakeBox(-2, -1, 0, 2, 1, 1), material);
    }
    void TearDown() override
    {
        scene.reset();
        world.models.ReleaseModel(templateModel, true);
        world.materials.materials.Release(material, false);
    }

    SceneNode* AddFloor(const Matrix4* place, BSPConversionEntry* table)
    {
        trees.push_back(bsptest::TwoLeafTree());
        SceneNode* floor = scene->GetSceneRoot()->AddChild(new SceneNode, place);
        floor->SetBSPTree(trees.back().get(), table, false, 1);
        return floor;
    }

    SceneWorld world;
    std::vector<std::unique_ptr<BSPTree>> trees;   // outlive the scene, whose nodes name them
    std::unique_ptr<UScene> scene = std::make_unique<UScene>();
    int material = -1;
    DummyModel* templateModel = nullptr;
};

const SceneDummyModelLeaf& OnlyLeaf(const SceneNode& node)
{
    EXPECT_EQ(node.GetChildren().size(), 1u);
    return *static_cast<const SceneDummyModelLeaf*>(node.GetChildren().at(0));
}

}  // namespace

TEST_F(ModelDecals, TheTemplateOverAFloorGivesAModelNodeUnderTheFloor)
{
    const Matrix4 place = Translation(100, 0, 0);
    SceneNode* floor = AddFloor(&place, nullptr);
    std::vector<SceneNode*> result;
    const Vector3 position(0, 0, 1);
    Vector3 direction(0, 0, -5);
    scene->AddModelDecal(result, templateModel, &position, &direction, 1.0f);

    EXPECT_FLOAT_EQ(direction.z, -1.0f);   // normalised in place
    ASSERT_EQ(result.size(), 1u);
    SceneNode* node = result[0];
    EXPECT_EQ(node->GetParent(), floor);
    EXPECT_EQ(node->GetType() & 0x14, 0x14u);   // a model node
    EXPECT_EQ(node->GetScene(), scene.get());
    EXPECT_EQ(node->GetHelperIndex(), -1);
    for (const SceneNode* n : {node, node->GetChildren().at(0)}) {
        EXPECT_TRUE(n->HasFlag(SceneNode::FLAG_DYNAMIC));
        EXPECT_TRUE(n->HasFlag(SceneNode::FLAG_DEPTH_LEQUAL));
    }
    // The inverse of the floor's world matrix cancels the floor's placement.
    ASSERT_NE(node->GetWorldMatrix(), nullptr);
    Vector3 origin(0, 0, 0);
    node->GetWorldMatrix()->TransformPoint(origin);
    EXPECT_NEAR(origin.x, 0.0f, 1e-4f);

    // The template's extents in x and y size the quad, laid on the face one direction vector up.
    const SceneDummyModelLeaf& leaf = OnlyLeaf(*node);
    EXPECT_EQ(leaf.GetMaterialId(), material);
    ASSERT_NE(leaf.GetMesh(), nullptr);
    const MeshBase& mesh = *leaf.GetMesh();
    ASSERT_EQ(mesh.GetVertexCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const float* v = mesh.GetVertex(i);
        EXPECT_FLOAT_EQ(std::abs(v[0]), 2.0f) << i;
        EXPECT_FLOAT_EQ(std::abs(v[1]), 1.0f) << i;
        EXPECT_FLOAT_EQ(v[2], 1.0f) << i;
    }
}

TEST_F(ModelDecals, TheObjectOfTheTablesRegionTakesTheDecalAndEveryTreeIsCut)
{
    auto* table = new BSPConversionEntry[1];
    SceneNode* first = AddFloor(nullptr, table);
    SceneNode* object = first->AddChild(new SceneNode, nullptr);
    table[0].object = object;
    SceneNode* second = AddFloor(nullptr, nullptr);
    // A third floor far below the decal's reach gets nothing.
    const Matrix4 low = Translation(0, 0, -100);
    trees.push_back(bsptest::TwoLeafTree());
    trees.back()->TransformAll(&low);
    SceneNode* far = scene->GetSceneRoot()->AddChild(new SceneNode, nullptr);
    far->SetBSPTree(trees.back().get(), nullptr, true, 1);

    std::vector<SceneNode*> result;
    result.push_back(nullptr);   // the new nodes are appended
    const Vector3 position(0, 0, 1);
    Vector3 direction(0, 0, -1);
    scene->AddModelDecal(result, templateModel, &position, &direction, 0.5f);

    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], nullptr);
    EXPECT_EQ(result[1]->GetParent(), object);
    EXPECT_EQ(result[2]->GetParent(), second);
    EXPECT_TRUE(far->GetChildren().empty());
    // Scaled by one half: a 2 x 1 quad.
    const float* v = OnlyLeaf(*result[1]).GetMesh()->GetVertex(0);
    EXPECT_FLOAT_EQ(std::abs(v[0]), 1.0f);
    EXPECT_FLOAT_EQ(std::abs(v[1]), 0.5f);
}

namespace {

// Two scenes over one world of resources; the second is merged into the first.
class SceneMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        material = world.MakeMaterial("merged", 0, 1, 0, 1);
    }
    void TearDown() override
    {
        first.reset();
        second.reset();
        world.materials.materials.Release(material, false);
    }

    // An optimized mesh (two points at z = -1 and z = 1, owned by the scene) of the material in bucket
    // material.
    void AddOptimizedMesh(UScene& scene)
    {
        scene.GrowBuckets(material + 1);
        OptimizedMeshEntry entry;
        entry.mesh = new MeshBase;
        const int layout[VC_COUNT] = {3, 0, 3, 0, 0, 0, 0};
        entry.mesh->SetVertexType(layout);
        const float points[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        entry.mesh->AppendVertices(2, points, nullptr);
        entry.SetMaterial(material);
        entry.drawLists.assign(size_t(scene.GetDrawListSlots()) * UScene::VIEW_COUNT, {});
        scene.GetBuckets()[material].push_back(int(scene.GetOptimizedMeshes().size()));
        scene.GetOptimizedMeshes().push_back(std::move(entry));
    }

    // A node of the scene with a tree the scene owns; one surface drawn from optimized mesh 0.
    SceneNode* AddTreeNode(UScene& scene)
    {
        BSPTree* tree = bsptest::TwoLeafTree().release();
        tree->root->children[1]->surfaces.emplace_back();
        tree->root->children[1]->surfaces.back().mesh = 0;
        scene.AdoptLoadedTree(tree);
        SceneNode* node = scene.GetSceneRoot()->AddChild(new SceneNode, nullptr);
        node->SetBSPTree(tree, nullptr, false, 1);
        return node;
    }

    SceneWorld world;
    int material = -1;
    std::unique_ptr<UScene> first = std::make_unique<UScene>();
    std::unique_ptr<UScene> second = std::make_unique<UScene>();
};

}  // namespace

TEST_F(SceneMerge, TheSecondRootMovesUnderTheParentWithTheMatrixApplied)
{
    AddOptimizedMesh(*first);
    SceneNode* ownTree = AddTreeNode(*first);
    SceneNode* parent = first->GetSceneRoot()->AddChild(new SceneNode, nullptr);
    first->SetColorModifierCount(3);

    AddOptimizedMesh(*second);
    SceneNode* moved = AddTreeNode(*second);
    moved->SetName("moved", false);
    SceneNode* otherRoot = second->GetSceneRoot();

    const Matrix4 shift = Translation(0, 0, 50);
    EXPECT_EQ(first->MergeScene(parent, second.get(), &shift), otherRoot);

    // The root is a child of the parent, bound to this scene; the other scene has none left.
    EXPECT_EQ(otherRoot->GetParent(), parent);
    EXPECT_EQ(moved->GetScene(), first.get());
    EXPECT_EQ(second->GetSceneRoot(), nullptr);
    EXPECT_EQ(first->FindNodeByName("moved"), moved);

    // Buckets and meshes follow this scene's with their indices moved on by its mesh count.
    ASSERT_EQ(first->GetOptimizedMeshes().size(), 2u);
    EXPECT_EQ(first->GetBuckets()[material], (std::vector<int>{0, 1}));
    EXPECT_FALSE(second->HasFaceTree());
    EXPECT_TRUE(second->GetOptimizedMeshes().empty());
    const OptimizedMeshEntry& entry = first->GetOptimizedMeshes()[1];
    EXPECT_EQ(entry.materialId, material);
    EXPECT_EQ(entry.drawLists.size(), size_t(3 * UScene::VIEW_COUNT));   // this scene's slots
    float lowest = 1e9f;
    for (int i = 0; i < entry.mesh->GetVertexCount(); ++i)
        lowest = std::min(lowest, entry.mesh->GetVertex(i)[2]);
    EXPECT_FLOAT_EQ(lowest, 49.0f);
    EXPECT_EQ(first->GetBucketOrder(), std::vector<int>{material});

    // The moved tree: its surfaces name the moved mesh, it lies in world space, shifted.
    BSPTree* tree = moved->GetBSPTree();
    EXPECT_EQ(tree->root->children[1]->surfaces[0].mesh, 1);
    EXPECT_TRUE(moved->IsWorldSpaceTree());
    EXPECT_FLOAT_EQ(tree->box.max.z, 60.0f);
    EXPECT_EQ(tree->PointType(tree->root.get(), Vector3(0, 0, 45), nullptr), 1);
    EXPECT_EQ(ownTree->GetBSPTree()->root->children[1]->surfaces[0].mesh, 0);
    EXPECT_FALSE(ownTree->IsWorldSpaceTree());

    const std::vector<SceneNode*>& nodes = first->GetBSPNodes();
    EXPECT_EQ(nodes.size(), 2u);
    EXPECT_TRUE(Contains(nodes, ownTree) && Contains(nodes, moved));
    EXPECT_TRUE(second->GetBSPNodes().empty());

    // The emptied scene goes; what moved, trees included, stays usable.
    second.reset();
    EXPECT_EQ(tree->PointType(tree->root.get(), Vector3(0, 0, 45), nullptr), 1);
}

TEST_F(SceneMerge, AnEmptySceneTakesOverBucketsAndMeshesUnchanged)
{
    AddOptimizedMesh(*second);
    AddOptimizedMesh(*second);
    SceneNode* moved = AddTreeNode(*second);
    const MeshBase* mesh = second->GetOptimizedMeshes()[1].mesh;

    ASSERT_FALSE(first->HasFaceTree());
    SceneNode* root = first->MergeScene(nullptr, second.get(), nullptr);

    EXPECT_EQ(root->GetParent(), first->GetSceneRoot());
    ASSERT_TRUE(first->HasFaceTree());
    EXPECT_EQ(first->GetBucketCount(), material + 1);
    EXPECT_EQ(first->GetBuckets()[material], (std::vector<int>{0, 1}));
    ASSERT_EQ(first->GetOptimizedMeshes().size(), 2u);
    EXPECT_EQ(first->GetOptimizedMeshes()[1].mesh, mesh);
    // Without a matrix the tree stays as it was, in its node's space.
    EXPECT_EQ(moved->GetBSPTree()->root->children[1]->surfaces[0].mesh, 0);
    EXPECT_FALSE(moved->IsWorldSpaceTree());
    EXPECT_FLOAT_EQ(moved->GetBSPTree()->box.max.z, 10.0f);
    EXPECT_EQ(first->GetBSPNodes(), std::vector<SceneNode*>{moved});
}

TEST_F(SceneMerge, AScenelessMergeChangesNothing)
{
    SceneNode* root = second->GetSceneRoot();
    EXPECT_EQ(first->MergeScene(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(first->MergeScene(nullptr, first.get(), nullptr), nullptr);
    EXPECT_EQ(second->GetSceneRoot(), root);
    EXPECT_EQ(root->GetParent(), nullptr);
}
