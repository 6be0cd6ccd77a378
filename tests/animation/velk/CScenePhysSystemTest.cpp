// The scene physics as the integrator drives it: the after-step hook, the activity of a body, the
// friction and step size each bone's contacts use, and a ragdoll meeting the edge of a step.

#include "animation/velk/ragdoll/CAnimPhysSystem.h"

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/velk/ragdoll/CCollisionFace.h"
#include "libvorrel/bsp/BSPTreeWithEdges.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/physics/PhysicsScene.h"
#include "tests/animation/physics/PhysFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Records the slot time at every after-step call.
class RecordingSystem : public CPhysSystem
{
public:
    void AfterBodyStep(CPhysBody& body) override { times[body.SlotIndex()].push_back(Slot(body.SlotIndex())->tNow); }
    std::vector<float> times[4];
};

std::unique_ptr<CPhysBody> Ragdoll()
{
    auto body = std::make_unique<CPhysBody>();
    const std::string text = physfix::Ragdoll15();
    TextLoader loader(text.data(), text.size());
    EXPECT_EQ(body->ReadBody(loader), 0);
    return body;
}

CPhysPose RootAt(const Vector3& position)
{
    CPhysPose pose;
    pose.Allocate(0, 1);
    pose.positions[0] = position;
    pose.time = 0.0f;
    return pose;
}

// The faces a ragdoll lands on, offered to the scene's face queries as its terrain: the ground at
// z 0, and a step 40 high over y 100..300 (its top and its riser). Each face is wound clockwise
// about the normal it faces the open space with.
class StepTerrain : public PhysicsTerrainBase
{
public:
    StepTerrain()
    {
        Face(Vector3(-300, -400, 0), Vector3(600, 0, 0), Vector3(0, 800, 0), Vector3(0, 0, 1));
        Face(Vector3(-150, 100, 40), Vector3(300, 0, 0), Vector3(0, 200, 0), Vector3(0, 0, 1));
        Face(Vector3(-150, 100, 0), Vector3(300, 0, 0), Vector3(0, 0, 40), Vector3(0, -1, 0));
    }
    bool Test(float, float) const override { return true; }
    void Collide(PhysicsQuery& query) override
    {
        for (size_t i = 0; i < polygons.size(); ++i) {
            CCollisionFace face(polygons[i], tree);
            const float s = face.GetNormal().Dot(query.center) + face.GetD();
            const Vector3 foot(query.center.x - face.GetNormal().x * s, query.center.y - face.GetNormal().y * s,
                               query.center.z - face.GetNormal().z * s);
            const float distance = face.ContainsPoint(foot) ? std::fabs(s) : std::hypot(s, face.DistanceToEdges(foot));
            if (query.IsWithinReach(distance))
                query.AddFaceContact(query.MakeFaceContact(polygons[i], tree), distance);
        }
    }
    bool IsOwnedByScene() const override { return false; }
    bool TestSecond(float, float) const override { return false; }
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override { return report; }

private:
    void Face(const Vector3& o, const Vector3& u, const Vector3& v, const Vector3& normal)
    {
        std::vector<Vector3> points = {o, Vector3(o.x + u.x, o.y + u.y, o.z + u.z),
                                       Vector3(o.x + u.x + v.x, o.y + u.y + v.y, o.z + u.z + v.z),
                                       Vector3(o.x + v.x, o.y + v.y, o.z + v.z)};
        Vector3 turn;
        u.Cross(v, turn);
        if (turn.Dot(normal) > 0.0f)
            std::reverse(points.begin(), points.end());
        BSPPolygon polygon;
        polygon.plane = uint32_t(tree.FindOrAddPlane(normal, -normal.Dot(o)));
        const int32_t first = int32_t(tree.points.size());
        for (const Vector3& p : points)
            tree.points.push_back(p);
        for (int32_t k = 0; k < 4; ++k)
            polygon.edges.push_back(uint32_t(tree.AddEdge(first + k, first + (k + 1) % 4)));
        polygons.push_back(polygon);
    }

    BSPTree tree;
    std::vector<BSPPolygon> polygons;
};

// The step of the terrain as a solid box in a scene node's BSP edge tree: the box is the tree's one
// solid cell, and its top edge (y 100, z 40) is the convex edge the edge queries find.
struct StepScene
{
    StepScene()
    {
        delete scene.m_terrain;
        scene.m_terrain = &terrain;
        const Vector3 lo(-150, 100, 0), hi(150, 300, 40);
        tree.reset(scene.CreateBSPTree());
        std::vector<BSPBuildPolygon> polygons;
        auto face = [&](const Vector3& o, const Vector3& u, const Vector3& v, const Vector3& outward) {
            BSPBuildPolygon polygon;
            polygon.points = {o, Vector3(o.x + u.x, o.y + u.y, o.z + u.z),
                              Vector3(o.x + u.x + v.x, o.y + u.y + v.y, o.z + u.z + v.z),
                              Vector3(o.x + v.x, o.y + v.y, o.z + v.z)};
            const int32_t index = tree->FindOrAddPlane(outward, -outward.Dot(o));
            polygon.plane = uint32_t(index);
            if (tree->planes[size_t(index)].normal.Dot(outward) < 0.0f)
                polygon.plane |= BSP_PLANE_BACK;
            polygons.push_back(polygon);
        };
        const Vector3 size(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
        face(lo, Vector3(size.x, 0, 0), Vector3(0, size.y, 0), Vector3(0, 0, -1));
        face(Vector3(lo.x, lo.y, hi.z), Vector3(size.x, 0, 0), Vector3(0, size.y, 0), Vector3(0, 0, 1));
        face(lo, Vector3(size.x, 0, 0), Vector3(0, 0, size.z), Vector3(0, -1, 0));
        face(Vector3(lo.x, hi.y, lo.z), Vector3(size.x, 0, 0), Vector3(0, 0, size.z), Vector3(0, 1, 0));
        face(lo, Vector3(0, size.y, 0), Vector3(0, 0, size.z), Vector3(-1, 0, 0));
        face(Vector3(hi.x, lo.y, lo.z), Vector3(0, size.y, 0), Vector3(0, 0, size.z), Vector3(1, 0, 0));
        tree->BuildFromPolygons(polygons.data(), int(polygons.size()), 0);
        const Vector3 centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
        BSPNode* node = tree->root.get();
        while (node && !node->IsLeaf()) {
            const BSPPlane& plane = tree->planes[size_t(node->plane)];
            node = node->children[plane.normal.Dot(centre) + plane.d >= 0.0f ? 0 : 1].get();
        }
        if (node)
            node->type = 1;
        sceneNode.SetBSPTree(tree.get(), nullptr, true, 1);
        scene.GetBSPNodes().push_back(&sceneNode);
    }
    ~StepScene() { scene.GetBSPNodes().clear(); }

    // The scene with the test's terrain.
    struct Scene : PhysicsScene
    {
        using PhysicsScene::m_terrain;
    };
    StepTerrain terrain;
    Scene scene;
    SceneNode sceneNode;
    std::unique_ptr<BSPTree> tree;
};

// How far a point lies in the floor or the step (negative above them).
float DepthInFloor(const Vector3& p)
{
    const float step = p.y > 100.0f && p.z < 40.0f ? std::min(p.y - 100.0f, 40.0f - p.z) : -1e9f;
    return std::max(-p.z, step);
}

} // namespace

TEST(CPhysSystem, TheAfterStepHookFollowsEveryAcceptedStepOfSingleAndGroupedBodies)
{
    RecordingSystem system;
    auto a = Ragdoll(), b = Ragdoll();
    const int ia = system.AddBody(a.get());
    const int ib = system.AddBody(b.get());
    ASSERT_EQ(ia, 0);
    ASSERT_EQ(ib, 1);
    EXPECT_FALSE(system.IsBodyActive(ia));   // not started
    EXPECT_FALSE(system.IsBodyActive(7));
    system.StartFromPose(ia, RootAt(Vector3(0, 0, 100)));
    EXPECT_TRUE(system.IsBodyActive(ia));
    ASSERT_EQ(system.Advance(ia, 200.0f), CPhysSystem::DONE);
    const std::vector<float>& alone = system.times[ia];
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(std::is_sorted(alone.begin(), alone.end()));
    EXPECT_EQ(std::adjacent_find(alone.begin(), alone.end()), alone.end());   // once per step
    EXPECT_EQ(alone.back(), system.Slot(ia)->tNow);
    EXPECT_GT(alone.front(), 0.0f);
    EXPECT_GT(system.CurrentStep(), 0.0f);

    // Linked, both bodies are stepped together and both are told after each step.
    system.StartFromPose(ib, RootAt(Vector3(300, 0, 100)));
    ASSERT_EQ(system.LinkBodies(ia, ib), CPhysSystem::DONE);
    system.times[ia].clear();
    ASSERT_EQ(system.Advance(ia, 400.0f), CPhysSystem::DONE);
    // The second body first catches up with the group alone; then both are told at each group step.
    const std::vector<float>& first = system.times[ia];
    const std::vector<float>& second = system.times[ib];
    ASSERT_FALSE(first.empty());
    ASSERT_GE(second.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), second.end() - std::ptrdiff_t(first.size())));
    EXPECT_EQ(std::adjacent_find(first.begin(), first.end()), first.end());
    EXPECT_EQ(first.back(), system.Slot(ia)->tNow);
    EXPECT_GE(first.back(), 400.0f);
    system.Stop(ib);
    EXPECT_FALSE(system.IsBodyActive(ib));
    system.UnlinkBody(ib);
}

TEST(CScenePhysSystem, AFallingRagdollIsActiveUntilItLiesStill)
{
    StepScene step;
    CAnimPhysSystem system;
    system.SetCollisionScene(&step.scene);
    auto body = Ragdoll();
    const int index = system.AddBody(body.get());
    EXPECT_FALSE(system.IsBodyActive(index));
    EXPECT_FALSE(system.IsBodyActive(index + 1));
    system.StartFromPose(index, RootAt(Vector3(0, -150, 60)));
    ASSERT_EQ(system.Advance(index, 150.0f), CPhysSystem::DONE);
    EXPECT_TRUE(system.IsBodyActive(index));   // still falling
    bool rested = false;
    for (float t = 166.0f; t <= 4000.0f && !rested; t += 16.0f) {
        ASSERT_EQ(system.Advance(index, t), CPhysSystem::DONE) << t;
        rested = !system.IsBodyActive(index);
    }
    EXPECT_TRUE(rested);
    EXPECT_TRUE(system.Slot(index)->running);   // resting is not stopping
    EXPECT_FALSE(system.fallOut);
    system.RemoveBody(index);
}

TEST(CScenePhysSystem, EachBoneSlidesWithItsOwnFrictionCappedByTheStep)
{
    StepScene step;
    CAnimPhysSystem system;
    system.SetCollisionScene(&step.scene);
    auto body = Ragdoll();
    const int index = system.AddBody(body.get());
    CPhysCapsuleBone& bone = *body->GetBone(3);   // not the first bone: only its second end meets faces
    const float k = bone.collisionSpring.K();
    ASSERT_GT(k, 0.0f);
    const float frictions[] = {0.0f, 0.4f, 4.0f};
    for (float f : frictions) {
        SCOPED_TRACE(f);
        system.ResetBodyContacts(index);
        bone.collisionFriction = f;
        // The bone stands upright with its upper end 1 unit into the ground and slides along x.
        bone.worldLowerEnd = Vector3(0, -100, 60);
        bone.worldUpperEnd = Vector3(0, -100, bone.radius - 1.0f);
        bone.worldLowerEndVelocity = Vector3(0, 0, 0);
        bone.worldUpperEndVelocity = Vector3(10, 0, 0);
        bone.appliedWrench = SpatialVector();
        ASSERT_TRUE(system.ComputeBoneContact(*body, bone));
        // Pushed out by k x 1; friction against the slide, at most f / step x 0.25, never more than
        // |F| / |vt|.
        const float expected = -10.0f * std::min(k / 10.0f, f / system.CurrentStep() * 0.25f);
        EXPECT_NEAR(bone.appliedWrench.bottom.z, k, k * 1e-3f);
        EXPECT_NEAR(bone.appliedWrench.bottom.x, expected, std::fabs(expected) * 1e-3f + 1e-9f);
    }
    // A copy of the body keeps each bone's friction and margin.
    bone.collisionMargin = 2.5f;
    auto other = Ragdoll();
    CPhysCapsuleBone& copy = *other->GetBone(3);
    copy.CopyCollisionInfo(bone);
    EXPECT_EQ(copy.collisionFriction, 4.0f);
    EXPECT_EQ(copy.collisionMargin, 2.5f);
    system.RemoveBody(index);
}

TEST(CScenePhysSystem, ASegmentAcrossTheStepEdgeIsPushedOffIt)
{
    StepScene step;
    CAnimPhysSystem system;
    system.SetCollisionScene(&step.scene);
    CCollisionCache edges(0, Vector3(0, 0, 0), 0.0f);
    const CScenePhysSystem::SContactInfo info{0.5f, 0.0f, 0.0f};
    // A capsule of radius 5 lying across the step's top edge (y 100, z 40), 3 units above it: the
    // convex edge pushes it up by (5 - 3) x k.
    CPhysBone bone;
    EXPECT_TRUE(system.CollideSegment(bone, edges, Vector3(0, 90, 43), Vector3(0, 110, 43), Vector3(0, 0, 0),
                                      Vector3(0, 0, 0), 5.0f, info, 8.0f));
    ASSERT_GT(edges.GetCount(), 0);
    EXPECT_NEAR(bone.appliedWrench.bottom.z, 2.0f * 0.5f, 1e-4f);
    EXPECT_NEAR(bone.appliedWrench.bottom.x, 0.0f, 1e-5f);
    EXPECT_NEAR(bone.appliedWrench.bottom.y, 0.0f, 1e-4f);

    // Along the edge, off its corner on the diagonal: pushed outwards along that diagonal.
    CPhysBone corner;
    const float s = 3.0f / std::sqrt(2.0f);
    EXPECT_TRUE(system.CollideSegment(corner, edges, Vector3(-10, 100 - s, 40 + s), Vector3(10, 100 - s, 40 + s),
                                      Vector3(0, 0, 0), Vector3(0, 0, 0), 5.0f, info, 8.0f));
    EXPECT_NEAR(corner.appliedWrench.bottom.y, -corner.appliedWrench.bottom.z, 1e-4f);
    EXPECT_NEAR(corner.appliedWrench.bottom.z, 2.0f * 0.5f / std::sqrt(2.0f), 1e-3f);

    // Out of reach: no contact. A margin makes the reach larger.
    CPhysBone far;
    EXPECT_FALSE(system.CollideSegment(far, edges, Vector3(0, 90, 46), Vector3(0, 110, 46), Vector3(0, 0, 0),
                                       Vector3(0, 0, 0), 5.0f, info, 8.0f));
    EXPECT_TRUE(system.CollideSegment(far, edges, Vector3(0, 90, 46), Vector3(0, 110, 46), Vector3(0, 0, 0),
                                      Vector3(0, 0, 0), 5.0f + 2.0f, info, 8.0f));
}

TEST(CScenePhysSystem, ARagdollDroppedOnTheStepEdgeStaysOutOfTheStepAndTheGround)
{
    StepScene step;
    CAnimPhysSystem system;
    system.SetCollisionScene(&step.scene);
    auto body = Ragdoll();
    const int index = system.AddBody(body.get());
    // Dropped lying along y with its pelvis over the edge: the legs over the low floor, the trunk
    // over the step.
    system.StartFromPose(index, RootAt(Vector3(0, 100, 80)));
    float deepest = -1e9f;
    int edgeEntries = 0;
    for (float t = 16.0f; t <= 2000.0f; t += 16.0f) {
        ASSERT_EQ(system.Advance(index, t), CPhysSystem::DONE) << t;
        body->InvalidateTransforms();
        body->UpdateWorldTransforms();
        for (int i = 0; i < body->BoneCount(); ++i) {
            CPhysCapsuleBone& bone = *body->GetBone(i);
            bone.UpdateWorldEnds();
            // The end spheres the scene collision keeps out: every bone's second, the first bone's first.
            deepest = std::max(deepest, DepthInFloor(bone.worldUpperEnd) / bone.radius);
            if (i == 0)
                deepest = std::max(deepest, DepthInFloor(bone.worldLowerEnd) / bone.radius);
            edgeEntries += system.GetContacts(&bone)->edges.GetCount();
        }
    }
    EXPECT_GT(edgeEntries, 0);   // the edge caches were filled from the step's edge tree
    // The penalty springs give on impact, but no end sphere's centre passes into the ground or the
    // step by more than its radius (falling through, it would go on).
    EXPECT_LT(deepest, 1.0f);
    const Vector3 root = body->GetBone(0)->worldTransform.r;
    EXPECT_GT(root.z, 0.0f);
    EXPECT_FALSE(system.fallOut);
    system.RemoveBody(index);
}
