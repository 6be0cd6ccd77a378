// Objects in the scene's BSP trees and the scene's segment query: movable nodes registered in the
// tree that encloses them and removed again, static objects carved into the trees with their meshes
// stored as surfaces, the nearest hit over every tree, a particle that meets a wall, and the node
// factory's particle kinds.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <variant>
#include <vector>

namespace {

AABBox BoxAround(const Vector3& c, float half)
{
    AABBox box;
    box.max.Set(c.x + half, c.y + half, c.z + half);
    box.min.Set(c.x - half, c.y - half, c.z - half);
    return box;
}

// The nodes of the subtree whose surfaces hold a record of the object.
void FindRecords(BSPNode* node, SceneNode* object, std::vector<BSPNode*>& out)
{
    if (!node)
        return;
    for (const BSPSurface& s : node->surfaces)
        if (s.mesh == -1 && std::holds_alternative<SceneNode*>(s.owner) && std::get<SceneNode*>(s.owner) == object)
            out.push_back(node);
    FindRecords(node->children[0].get(), object, out);
    FindRecords(node->children[1].get(), object, out);
}

// The deepest node of the cube tree: the solid cell inside the six planes.
BSPNode* InnerCell(BSPTree& tree)
{
    BSPNode* node = tree.root.get();
    while (!node->IsLeaf())
        node = node->children[1].get();
    return node;
}

Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m = MATRIX4_IDENTITY;
    m.SetTranslation(Vector3(x, y, z));
    return m;
}

}  // namespace

TEST(USceneObjects, ParticleNodesAreRegisteredInTheEnclosingTreeAndLeaveIt)
{
    std::unique_ptr<BSPTree> tree = bsptest::CubeTree();
    UScene scene;
    scene.GrowBuckets(1);   // objects enter trees only in a scene with a face tree
    SceneNode* room = scene.GetSceneRoot()->AddChild(new SceneNode, nullptr);
    room->SetBSPTree(tree.get(), nullptr, false, 1);

    // Inside the inner cell: the record goes down to it, and the node is marked as held.
    auto* inside = new SceneParticleNode;
    inside->SetBoundingBox(BoxAround(Vector3(0, 0, 0), 5));
    room->AddChild(inside, nullptr);
    inside->SetBSPObject(true, false);
    EXPECT_TRUE(inside->HasFlag(SceneNode::FLAG_IN_BSP));
    std::vector<BSPNode*> holders;
    FindRecords(tree->root.get(), inside, holders);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0], InnerCell(*tree));

    // Outside the tree's box: the record stays at the root, whose box grows to hold it.
    auto* outside = new SceneParticleNode;
    outside->SetBoundingBox(BoxAround(Vector3(0, 0, 0), 5));
    Matrix4 far = Translation(500, 0, 0);
    room->AddChild(outside, &far);
    outside->SetBSPObject(true, false);
    holders.clear();
    FindRecords(tree->root.get(), outside, holders);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0], tree->root.get());
    EXPECT_FLOAT_EQ(tree->box.max.x, 505.0f);

    // Nodes that are not blended meshes or particle nodes are never registered.
    auto* plain = new SceneNode;
    plain->SetBoundingBox(BoxAround(Vector3(0, 0, 0), 5));
    room->AddChild(plain, nullptr);
    plain->SetBSPObject(true, false);
    EXPECT_FALSE(plain->HasFlag(SceneNode::FLAG_IN_BSP));

    // Detaching takes the records out again.
    delete inside->Detach();
    delete outside->Detach();
    holders.clear();
    FindRecords(tree->root.get(), inside, holders);
    FindRecords(tree->root.get(), outside, holders);
    EXPECT_TRUE(holders.empty());
    room->SetBSPTree(nullptr, nullptr, false, 0);
}

TEST(USceneObjects, WithoutAFaceTreeNothingIsRegistered)
{
    std::unique_ptr<BSPTree> tree = bsptest::CubeTree();
    UScene scene;
    SceneNode* room = scene.GetSceneRoot()->AddChild(new SceneNode, nullptr);
    room->SetBSPTree(tree.get(), nullptr, false, 1);
    auto* node = new SceneParticleNode;
    room->AddChild(node, nullptr);
    node->SetBSPObject(true, false);
    EXPECT_FALSE(node->HasFlag(SceneNode::FLAG_IN_BSP));
    std::vector<BSPNode*> holders;
    FindRecords(tree->root.get(), node, holders);
    EXPECT_TRUE(holders.empty());
    room->SetBSPTree(nullptr, nullptr, false, 0);
}

TEST(USceneQueries, SegmentsFindTheNearestSurfaceOverEveryTree)
{
    std::unique_ptr<BSPTree> near = bsptest::CubeTree();
    std::unique_ptr<BSPTree> far = bsptest::CubeTree();
    UScene scene;
    // Two cubes along the segment: the one at z 0 (top at 100) and one moved up to z 400 (bottom at 300).
    SceneNode* low = scene.GetSceneRoot()->AddChild(new SceneNode, nullptr);
    Matrix4 up = Translation(0, 0, 400);
    SceneNode* high = scene.GetSceneRoot()->AddChild(new SceneNode, &up);
    high->SetBSPTree(far.get(), nullptr, false, 1);
    low->SetBSPTree(near.get(), nullptr, false, 1);

    struct Case { Vector3 from; Vector3 to; bool hit; float z; };
    const Case cases[] = {
        {{0, 0, 200}, {0, 0, 0}, true, 100.0f},      // down onto the low cube's top
        {{0, 0, 200}, {0, 0, 600}, true, 300.0f},    // up into the high cube's bottom
        {{0, 0, 1000}, {0, 0, 0}, true, 500.0f},     // both on the way: the nearer stands
        {{300, 0, 200}, {300, 0, 0}, false, 0.0f},   // beside both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.z);
        Vector3 hit(-1, -1, -1);
        Vector3 normal(-1, -1, -1);
        EXPECT_EQ(scene.IntersectSegment(c.from, c.to, &hit, &normal), c.hit);
        if (c.hit) {
            EXPECT_NEAR(hit.z, c.z, 1e-3f);
            EXPECT_NEAR(std::fabs(normal.z), 1.0f, 1e-5f);
        } else {
            EXPECT_EQ(hit.x, -1.0f);   // a miss leaves the outputs alone
            EXPECT_EQ(normal.z, -1.0f);
        }
    }
    // A disabled node lets segments pass.
    low->Disable();
    Vector3 hit;
    Vector3 normal;
    EXPECT_FALSE(scene.IntersectSegment(Vector3(0, 0, 200), Vector3(0, 0, 0), &hit, &normal));
    low->SetBSPTree(nullptr, nullptr, false, 0);
    high->SetBSPTree(nullptr, nullptr, false, 0);
}

TEST(USceneQueries, AParticleWithSceneCollisionBouncesOffAWall)
{
    std::unique_ptr<BSPTree> tree = bsptest::CubeTree();
    UScene scene;
    SceneNode* wall = scene.GetSceneRoot()->AddChild(new SceneNode, nullptr);
    wall->SetBSPTree(tree.get(), nullptr, false, 1);

    ParticleBase system(nullptr);
    system.SetParticleCount(1);
    system.SetEndTime(100000);
    system.SetLifeSpread(100000, 0.0f);
    system.Reallocate();
    system.CreateParticle(0);
    system.SetActiveCount(1);
    system.SetPhysicsScene(&scene);
    system.SetContactCoefficient(1.0f);
    Particle& particle = system.EditParticle(0);
    particle.transform.SetTranslation(Vector3(150.0f, 0.0f, 0.0f));
    particle.velocity.Set(-1000.0f, 0.0f, 300.0f);

    // Without scene collision the particle passes into the wall.
    system.MoveParticleNow(0, 100);
    EXPECT_FLOAT_EQ(system.GetParticle(0).transform.m[12], 50.0f);

    // With it, the wall at x = 100 turns the velocity: 0.4 of each part, the normal part reversed.
    particle.transform.SetTranslation(Vector3(150.0f, 0.0f, 0.0f));
    particle.velocity.Set(-1000.0f, 0.0f, 300.0f);
    system.SetSceneCollision(true);
    system.MoveParticleNow(0, 100);
    const Particle& moved = system.GetParticle(0);
    EXPECT_NEAR(moved.velocity.x, 400.0f, 1e-3f);
    EXPECT_NEAR(moved.velocity.z, 120.0f, 1e-3f);
    EXPECT_NEAR(moved.transform.m[12], 190.0f, 1e-3f);
    EXPECT_NEAR(moved.transform.m[14], 12.0f, 1e-3f);
    EXPECT_FALSE(moved.contact);
    wall->SetBSPTree(nullptr, nullptr, false, 0);
}

TEST(USceneNodes, TheFactoryMakesBothParticleKinds)
{
    UScene scene;
    std::unique_ptr<SceneNode> particle(scene.CreateNodeOfType(SceneNode::TYPE_PARTICLE));
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->GetType(), 32u);
    EXPECT_EQ(static_cast<SceneParticleNode*>(particle.get())->GetSystem(), nullptr);
    EXPECT_EQ(particle->GetParent(), nullptr);

    std::unique_ptr<SceneNode> smoke(scene.CreateNodeOfType(SceneNode::TYPE_PARTICLE_SYSTEM));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->GetType(), 128u);
    EXPECT_STREQ(smoke->GetName(), "prtSys");
    EXPECT_TRUE(smoke->HasFlag(SceneNode::FLAG_BSP_OBJECT));
    EXPECT_FALSE(smoke->HasFlag(SceneNode::FLAG_FRUSTUM_CULLED));
    EXPECT_EQ(static_cast<SceneSystemNode*>(smoke.get())->GetRandomState(), 1u);
    EXPECT_EQ(smoke->GetParent(), nullptr);
}

// Static objects carved into the trees: a cube of the object tree placed half into the scene's cube.
class CarvedObjects : public testing::Test
{
protected:
    void SetUp() override
    {
        material = world.MakeMaterial("crate", 1, 0, 0, 1);
        mesh = world.MakeBox(-100, -100, -100, 100, 100, 100);
        // Objects store triangle lists: each quad of the box becomes two triangles.
        PrimitiveGroup triangles;
        triangles.type = PT_LIST;
        triangles.Resize(36);
        int at = 0;
        for (uint32_t q = 0; q < 24; q += 4)
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
                triangles.SetIndex(at++, q + k);
        mesh->SetGroupMove(triangles, 0);
        object = scene->CreateLeaf(nullptr, mesh, material, nullptr, -1);
        object->Hide();
    }
    void TearDown() override
    {
        scene.reset();   // the rooms free their conversion tables; the trees are ours
        world.meshes.ReleaseMesh(mesh, true);
    }

    // A node of the scene holding a cube tree; kind 2 solids when kind2 is set.
    BSPTree* AddRoom(bool kind2, const Matrix4* place = nullptr)
    {
        trees.push_back(bsptest::CubeTree());
        SceneNode* room = scene->GetSceneRoot()->AddChild(new SceneNode, place);
        auto* table = new BSPConversionEntry[1];
        table[0].object = room;
        table[0].kind = kind2 ? 2 : 1;
        room->SetBSPTree(trees.back().get(), table, true, 1);
        return trees.back().get();
    }

    SceneWorld world;
    std::vector<std::unique_ptr<BSPTree>> trees;   // outlive the scene, whose nodes name them
    std::unique_ptr<UScene> scene = std::make_unique<UScene>();
    int material = -1;
    MeshBase* mesh = nullptr;
    SceneNode* object = nullptr;
};

TEST_F(CarvedObjects, TheObjectIsCarvedOutOfTheSolidAndItsMeshesStored)
{
    BSPTree* target = AddRoom(true);
    std::unique_ptr<BSPTree> objectTree = bsptest::CubeTree();
    const Matrix4 place = Translation(150, 0, 0);
    Vector3 centre;
    BSPObjectInsertion request;
    request.object = object;
    request.tree = objectTree.get();
    request.owner = object;
    request.transform = &place;
    request.centre = &centre;
    const int stored = scene->InsertBSPObject(request);

    EXPECT_GT(stored, 0);
    EXPECT_EQ(target->PointType(target->root.get(), Vector3(75, 0, 0), nullptr), 0);    // carved out
    EXPECT_EQ(target->PointType(target->root.get(), Vector3(0, 0, 0), nullptr), 1);     // kept
    EXPECT_EQ(target->PointType(target->root.get(), Vector3(-75, 0, 0), nullptr), 1);
    EXPECT_FLOAT_EQ(target->box.max.x, 250.0f);    // grown by the placed object's box
    EXPECT_EQ(target->leafTypeCount, 2);
    EXPECT_NE(centre.x, FLT_MAX);

    // The object's triangles live in an optimized mesh of its material, drawn for its owner.
    ASSERT_NE(scene->GetBuckets(), nullptr);
    ASSERT_GT(scene->GetBucketCount(), material);
    ASSERT_EQ(scene->GetBuckets()[material].size(), 1u);
    const OptimizedMeshEntry& entry = scene->GetOptimizedMeshes()[size_t(scene->GetBuckets()[material][0])];
    EXPECT_EQ(entry.materialId, material);
    EXPECT_EQ(entry.owner, object);
    EXPECT_EQ(entry.flags & OptimizedMeshEntry::FLAG_CHANGED, 0);
    EXPECT_FALSE(entry.drawLists.empty());
    EXPECT_EQ(BSPTree::CountTriangles(target->root.get()), stored);
}

TEST_F(CarvedObjects, OnlyTreesWithKindTwoSolidsThatMeetTheObjectAreCarved)
{
    BSPTree* first = AddRoom(true);
    BSPTree* plain = AddRoom(false);
    const Matrix4 away = Translation(0, 1000, 0);
    BSPTree* distant = AddRoom(true, &away);
    const Matrix4 beside = Translation(200, 0, 0);
    BSPTree* second = AddRoom(true, &beside);
    // The trees are kept in world space: the last one is moved by hand.
    second->TransformAll(&beside);
    distant->TransformAll(&away);

    std::unique_ptr<BSPTree> objectTree = bsptest::CubeTree();
    const Matrix4 place = Translation(150, 0, 0);
    BSPObjectInsertion request;
    request.object = object;
    request.tree = objectTree.get();
    request.owner = object;
    request.transform = &place;
    EXPECT_GT(scene->InsertBSPObject(request), 0);

    // Both neighbours lose the part the object fills; the others keep their solids.
    EXPECT_EQ(first->PointType(first->root.get(), Vector3(75, 0, 0), nullptr), 0);
    EXPECT_EQ(second->PointType(second->root.get(), Vector3(125, 0, 0), nullptr), 0);
    EXPECT_EQ(second->PointType(second->root.get(), Vector3(275, 0, 0), nullptr), 1);
    EXPECT_EQ(plain->PointType(plain->root.get(), Vector3(75, 0, 0), nullptr), 1);
    EXPECT_EQ(distant->PointType(distant->root.get(), Vector3(75, 1000, 0), nullptr), 1);
    EXPECT_EQ(plain->leafTypeCount, 1);
    EXPECT_EQ(first->leafTypeCount, 2);
    EXPECT_EQ(second->leafTypeCount, 2);
}

TEST_F(CarvedObjects, AnObjectThatMeetsNoTreeStoresNothing)
{
    AddRoom(true);
    std::unique_ptr<BSPTree> objectTree = bsptest::CubeTree();
    const Matrix4 place = Translation(5000, 0, 0);
    Vector3 centre(1, 2, 3);
    BSPObjectInsertion request;
    request.object = object;
    request.tree = objectTree.get();
    request.owner = object;
    request.transform = &place;
    request.centre = &centre;
    EXPECT_EQ(scene->InsertBSPObject(request), 0);
    EXPECT_EQ(centre.x, FLT_MAX);
    EXPECT_TRUE(scene->GetOptimizedMeshes().empty());
}
