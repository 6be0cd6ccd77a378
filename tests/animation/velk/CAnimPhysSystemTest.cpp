#include "animation/velk/ragdoll/CAnimPhysSystem.h"

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysBone.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/scene/physics/PhysicsScene.h"
#include "tests/animation/physics/PhysFixtures.h"
#include "animation/velk/ragdoll/CCollisionFace.h"
#include "libvorrel/bsp/BSPTree.h"
#include "tests/libvorrel/render/GLTestContext.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A polygon of a small tree from the given points, on the plane (normal, d), as a cell behind it
// would see it when back is set.
struct PolygonTree
{
    PolygonTree(const std::vector<Vector3>& points, const Vector3& normal, float d, bool back)
    {
        const int plane = tree.FindOrAddPlane(normal, d);
        tree.points = points;
        polygon.plane = uint32_t(plane) | (back ? BSP_PLANE_BACK : 0u);
        const int n = int(points.size());
        for (int32_t i = 0; i < n; ++i)
            polygon.edges.push_back(uint32_t(tree.AddEdge(i, (i + 1) % n)));
    }
    BSPTree tree;
    BSPPolygon polygon;
};

// The floor z = 0 from -50 to 50, wound so that its normal points up (+z).
std::unique_ptr<PolygonTree> Floor()
{
    return std::make_unique<PolygonTree>(
        std::vector<Vector3>{{-50, -50, 0}, {-50, 50, 0}, {50, 50, 0}, {50, -50, 0}}, Vector3(0, 0, 1), 0.0f, false);
}

struct FakeUnit : IRagdollUnit
{
    float GetCharacterSize() const override { return size; }
    float GetHeight() const override { return height; }
    Vector3 GetPosition() const override { return position; }
    bool TrackRagdollPosition(const Vector3& p, const Vector3&) override
    {
        lastProbe = p;
        return accept;
    }
    CImpactMonitor* GetImpactMonitor() override { return &monitor; }
    Placement& GetPlacement() override { return placement; }

    float size = 40.0f, height = 180.0f;
    Vector3 position{0, 0, 0};
    Vector3 lastProbe{0, 0, 0};
    bool accept = true;
    CImpactMonitor monitor;
    Placement placement;
};

} // namespace

TEST(CCollisionFace, DropsNearPointsAndTurnsNonConvexWindings)
{
    // Wound counter-clockwise about +z with the normal +z: edge x normal points outwards, so the
    // plane is turned round.
    PolygonTree ccw({{0, 0, 0}, {10, 0, 0}, {10.5f, 0.2f, 0}, {10, 10, 0}, {0, 10, 0}, {0.3f, 0.3f, 0}},
                    Vector3(0, 0, 1), 0.0f, false);
    CCollisionFace face(ccw.polygon, ccw.tree);
    EXPECT_EQ(face.GetPointCount(), 4);   // (10.5, 0.2) near (10, 0); (0.3, 0.3) near the first
    EXPECT_EQ(face.GetNormal().z, -1.0f);
    EXPECT_TRUE(face.IsConvex());
    EXPECT_TRUE(face.ContainsPoint(Vector3(5, 5, 0)));
    auto floor = Floor();
    CCollisionFace up(floor->polygon, floor->tree);
    EXPECT_EQ(up.GetNormal().z, 1.0f);

    // Two points: no face at all, refused by the cache (it would hold every point).
    PolygonTree sliver({{0, 0, 0}, {10, 0, 0}, {10.2f, 0.5f, 0}}, Vector3(0, 0, 1), 0.0f, false);
    CCollisionCache cache(1, Vector3(0, 0, 0), 10.0f);
    EXPECT_FALSE(cache.AddFaceContact(cache.MakeFaceContact(sliver.polygon, sliver.tree), 1.0f));
    EXPECT_EQ(cache.GetCount(), 0);
}

TEST(CCollisionCache, KeepsTwentyFourAndAnswersInsideItsCompleteRadius)
{
    std::vector<std::unique_ptr<PolygonTree>> trees;
    CCollisionCache cache(1, Vector3(0, 0, 0), 1000.0f);
    for (int i = 0; i < 30; ++i) {
        trees.push_back(Floor());
        cache.AddFaceContact(cache.MakeFaceContact(trees.back()->polygon, trees.back()->tree), float(30 - i));
    }
    ASSERT_EQ(cache.GetCount(), 24);
    EXPECT_EQ(cache.GetDistance(0), 1.0f);
    EXPECT_EQ(cache.GetDistance(23), 24.0f);
    EXPECT_EQ(cache.completeRadius, 24.0f);
    // Inside the complete radius: answered from the list.
    EXPECT_EQ(cache.Query(Vector3(0, 0, 0), 5.5f, nullptr), 5);
    EXPECT_EQ(cache.Query(Vector3(10, 0, 0), 12.0f, nullptr), 22);
    EXPECT_EQ(cache.refills, 0);
    // Reaching past it: refilled around the query (an empty scene gives nothing).
    EXPECT_EQ(cache.Query(Vector3(0, 0, 0), 30.0f, nullptr), 0);
    EXPECT_EQ(cache.refills, 1);
    EXPECT_EQ(cache.radius, 60.0f);

    // Fewer than four entries: complete up to the radius the list was filled for, no further. A
    // query inside it is answered from the list; one reaching past it refills.
    CCollisionCache few(1, Vector3(0, 0, 0), 10.0f);
    auto floor = Floor();
    few.AddFaceContact(few.MakeFaceContact(floor->polygon, floor->tree), 2.0f);
    EXPECT_EQ(few.completeRadius, 10.0f);
    EXPECT_EQ(few.Query(Vector3(0, 0, 0), 8.0f, nullptr), 1);
    EXPECT_EQ(few.refills, 0);
    EXPECT_EQ(few.Query(Vector3(0, 0, 0), 500.0f, nullptr), 0);
    EXPECT_EQ(few.refills, 1);
}

TEST(CScenePhysSystem, AnEndOnTheFloorIsPushedOutWithoutFriction)
{
    CAnimPhysSystem system;
    system.SetCollisionScene(reinterpret_cast<PhysicsScene*>(&system));   // never queried below
    auto floor = Floor();
    // Each end's list is complete 50 around the origin: the queries below stay inside it.
    SBoneEndContact end;
    end.faces.center = Vector3(0, 0, 0);
    end.faces.radius = 50.0f;
    end.faces.AddFaceContact(end.faces.MakeFaceContact(floor->polygon, floor->tree), 0.0f);
    CPhysBone bone;
    const float k = 2.0f, c = 3.0f, r = 5.0f;
    // Depth -1: the centre 4 above the floor.
    EXPECT_TRUE(system.CollideEnd(bone, end, Vector3(0, 0, 4), r, Vector3(0, 0, 0), {k, c, 0.5f}, 8.0f));
    EXPECT_NEAR(bone.appliedWrench.bottom.x, 0.0f, 1e-6f);
    EXPECT_NEAR(bone.appliedWrench.bottom.y, 0.0f, 1e-6f);
    EXPECT_NEAR(bone.appliedWrench.bottom.z, k * 1.0f, 1e-6f);
    EXPECT_TRUE(end.currentSet);

    // Sliding along the floor: friction against the motion, capped at f / dt x 0.25.
    CPhysBone sliding;
    SBoneEndContact again;
    again.faces.radius = 50.0f;
    again.faces.AddFaceContact(again.faces.MakeFaceContact(floor->polygon, floor->tree), 0.0f);
    system.CollideEnd(sliding, again, Vector3(0, 0, 4), r, Vector3(10, 0, 0), {k, c, 0.4f}, 8.0f);
    EXPECT_NEAR(sliding.appliedWrench.bottom.x, -10.0f * std::min(2.0f / 10.0f, 0.4f / 8.0f * 0.25f), 1e-5f);

    // An end whose sweep starts behind the face does not collide.
    CPhysBone behind;
    SBoneEndContact below;
    below.faces.radius = 50.0f;
    below.faces.AddFaceContact(below.faces.MakeFaceContact(floor->polygon, floor->tree), 0.0f);
    below.previous = Vector3(0, 0, -3);
    below.previousSet = true;
    EXPECT_FALSE(system.CollideEnd(behind, below, Vector3(0, 0, 4), r, Vector3(0, 0, 0), {k, c, 0.5f}, 8.0f));
    EXPECT_EQ(behind.appliedWrench.bottom.z, 0.0f);
}

TEST(CCollisionFace, OneUnitOfToleranceAtTheEdges)
{
    auto floor = Floor();
    CCollisionFace face(floor->polygon, floor->tree);
    EXPECT_TRUE(face.ContainsPoint(Vector3(50.5f, 0, 0)));
    EXPECT_FALSE(face.ContainsPoint(Vector3(51.5f, 0, 0)));
}

TEST(CImpactMonitor, CooldownAndStrongestRecord)
{
    CImpactMonitor monitor;
    monitor.cooldown = 500;
    monitor.RegisterJoint(-1, 1.0f);   // a physics bone without an animation bone
    monitor.RegisterJoint(3, 1.0f);
    monitor.RegisterJoint(1, 0.0f);    // default threshold 0.00098 x 75
    monitor.RegisterJoint(3, 9.0f);    // already registered: unchanged
    monitor.StoreBoneState(3, {}, {}, Vector3(0.05f, 0, 0), 1000);
    monitor.StoreBoneState(1, {}, {}, Vector3(0.06f, 0, 0), 1000);   // below its threshold 0.0735
    monitor.StoreBoneState(7, {}, {}, Vector3(1, 0, 0), 1000);       // not registered
    EXPECT_TRUE(monitor.changed);
    const SImpactRecord* impact = monitor.TakeStrongestImpact(1000);
    ASSERT_NE(impact, nullptr);
    EXPECT_EQ(impact->jointIndex, 3);
    EXPECT_EQ(monitor.lastImpactTime, 1000);
    EXPECT_EQ(monitor.TakeStrongestImpact(1499), nullptr);
    EXPECT_NE(monitor.TakeStrongestImpact(1500), nullptr);
    monitor.Reset();
    EXPECT_EQ(monitor.TakeStrongestImpact(5000), nullptr);
    EXPECT_FALSE(monitor.changed);
}

TEST(CAnimPhysSystem, PlacementFollowsTheUnitAndStopsLongRagdolls)
{
    CAnimPhysSystem system;
    CPhysBody body;
    const int index = system.AddBody(&body);
    ASSERT_GE(index, 0);
    CPhysBodySlot* slot = system.Slot(index);
    FakeUnit unit;
    Vector3 corrected(0, 0, 0);
    EXPECT_TRUE(system.CheckRootPosition(Vector3(10, 0, 0), index, nullptr, corrected));   // no unit

    system.currentUnit = &unit;
    slot->running = true;
    slot->tNow = 0.0f;
    EXPECT_TRUE(system.CheckRootPosition(Vector3(10, 0, 5), index, nullptr, corrected));
    EXPECT_NEAR(unit.lastProbe.x, 10.0f + 90.0f, 1e-4f);   // half the larger of size and height ahead

    // Refused: the unit's position comes back, the probe shortens, and after 5 s the body stops.
    unit.accept = false;
    unit.position = Vector3(1, 2, 3);
    slot->tNow = 1000.0f;
    EXPECT_FALSE(system.CheckRootPosition(Vector3(10, 2, 0), index, nullptr, corrected));
    EXPECT_EQ(corrected.y, 2.0f);
    EXPECT_TRUE(slot->running);
    slot->tNow = 5000.0f;
    system.CheckRootPosition(Vector3(10, 2, 0), index, nullptr, corrected);
    EXPECT_NEAR(unit.lastProbe.x, 10.0f + 90.0f * 0.7f, 1e-3f);
    EXPECT_TRUE(slot->running);
    slot->tNow = 7000.0f;
    system.CheckRootPosition(Vector3(10, 2, 0), index, nullptr, corrected);
    EXPECT_FALSE(slot->running);

    // Every ragdoll stops 10 s after it started.
    FakeUnit willing;
    system.currentUnit = &willing;
    slot->running = true;
    slot->tNow = 20000.0f;
    EXPECT_TRUE(system.CheckRootPosition(Vector3(10, 0, 0), index, nullptr, corrected));
    EXPECT_TRUE(slot->running);
    slot->tNow = 30001.0f;
    system.CheckRootPosition(Vector3(10, 0, 0), index, nullptr, corrected);
    EXPECT_FALSE(slot->running);
    system.RemoveBody(index);
}

TEST(CAnimPhysSystem, BoneMotionReachesTheImpactMonitorAndFallingOutIsFlagged)
{
    CAnimPhysSystem system;
    FakeUnit unit;
    unit.monitor.RegisterJoint(2, 1.0f);
    system.OnBoneUpdate(0, 2, {}, {}, Vector3(0, 0, 1), 1234.9f);   // without a unit: nothing
    EXPECT_EQ(unit.monitor.TakeStrongestImpact(5000), nullptr);
    system.currentUnit = &unit;
    system.OnBoneUpdate(0, 2, {}, {}, Vector3(0, 0, 1), 1234.9f);
    const SImpactRecord* impact = unit.monitor.TakeStrongestImpact(5000);
    ASSERT_NE(impact, nullptr);
    EXPECT_EQ(impact->time, 1234);
    system.OnBoneUpdate(0, 2, {}, {}, Vector3(0, 0, 1), 1.0e12f);   // saturates
    EXPECT_EQ(unit.monitor.TakeStrongestImpact(2147483520)->time, 2147483520);

    CPhysBody body;
    const int index = system.AddBody(&body);
    body.RootBone().worldTransform.r = Vector3(0, 0, -10001.0f);
    EXPECT_FALSE(system.fallOut);
    system.AfterBodyStep(body);
    EXPECT_TRUE(system.fallOut);
    EXPECT_EQ(system.RemoveBody(index + 5), CPhysSystem::BAD_FIRST_JOINT);
    EXPECT_EQ(system.RemoveBody(index), CPhysSystem::DONE);
}

TEST(CScenePhysSystem, DrawsTheDebugSegmentsInGreenAndEmptiesALongList)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    CAnimPhysSystem system;
    system.DrawCollisionDebug();   // no collider: nothing, no fault
    system.SetCollisionScene(reinterpret_cast<PhysicsScene*>(&system));
    auto& segments = system.GetCollider()->debugSegments;
    // Across the screen at y = 0.5 (row 48) and up at x = -0.5 (column 16) from y = -0.8 to 0.2.
    segments.push_back({Vector3(-0.8f, 0.5f, 0.0f), Vector3(1.6f, 0.0f, 0.0f)});
    segments.push_back({Vector3(-0.5f + 1.0f / 64.0f, -0.8f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)});
    gltest::BeginFrame();
    glEnable(GL_LIGHTING);
    system.DrawCollisionDebug();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));   // restored
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_LIGHTING);
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    auto isGreen = [&](int x, int y) {
        for (int row = y - 1; row <= y + 1; ++row) {
            const uint32_t rgba = gltest::PixelAt(pixels, x, row);
            const int r = int(rgba >> 24), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
            if (std::abs(r - 77) <= 2 && g == 255 && std::abs(b - 102) <= 2)
                return true;
        }
        return false;
    };
    auto isBlack = [&](int x, int y) { return (gltest::PixelAt(pixels, x, y) >> 8) == 0; };
    EXPECT_TRUE(isGreen(32, 48));
    EXPECT_TRUE(isGreen(10, 48));
    EXPECT_TRUE(isGreen(16, 20));
    EXPECT_TRUE(isBlack(48, 20));
    EXPECT_TRUE(isBlack(32, 60));
    EXPECT_EQ(segments.size(), 2u);   // a short list stays

    segments.assign(CScenePhysSystem::MAX_DEBUG_SEGMENTS, {Vector3(0, 0, 0), Vector3(0.1f, 0, 0)});
    system.DrawCollisionDebug();
    EXPECT_EQ(segments.size(), 120u);
    segments.push_back({Vector3(0, 0, 0), Vector3(0.1f, 0, 0)});
    system.DrawCollisionDebug();
    EXPECT_TRUE(segments.empty());
}

namespace {

// A floor at z = 20 of 10 x 10 squares of 40 units around the origin, offered to the scene's face
// queries as its terrain.
class FloorTerrain : public PhysicsTerrainBase
{
public:
    FloorTerrain()
    {
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                const float x = -200.0f + 40.0f * float(i), y = -200.0f + 40.0f * float(j);
                squares.push_back(std::make_unique<PolygonTree>(
                    std::vector<Vector3>{{x, y, 20}, {x, y + 40, 20}, {x + 40, y + 40, 20}, {x + 40, y, 20}},
                    Vector3(0, 0, 1), -20.0f, false));
            }
    }
    bool Test(float, float) const override { return true; }
    void Collide(PhysicsQuery& query) override
    {
        ++queries;
        for (const auto& square : squares) {
            CCollisionFace face(square->polygon, square->tree);
            const float s = std::fabs(face.GetNormal().Dot(query.center) + face.GetD());
            const Vector3 foot(query.center.x, query.center.y, 20.0f);
            const float distance = face.ContainsPoint(foot) ? s : std::hypot(s, face.DistanceToEdges(foot));
            if (query.IsWithinReach(distance))
                query.AddFaceContact(query.MakeFaceContact(square->polygon, square->tree), distance);
        }
    }
    bool IsOwnedByScene() const override { return false; }
    bool TestSecond(float, float) const override { return false; }
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override { return report; }

    std::vector<std::unique_ptr<PolygonTree>> squares;
    int queries = 0;
};

class FloorScene : public PhysicsScene
{
public:
    explicit FloorScene(FloorTerrain& terrain)
    {
        delete m_terrain;
        m_terrain = &terrain;
    }
};

} // namespace

TEST(CAnimPhysSystem, ARagdollComesToRestOnTheSceneFloor)
{
    const std::string text = physfix::Ragdoll15();
    CPhysBody body;
    TextLoader loader(text.data(), text.size());
    ASSERT_EQ(body.ReadBody(loader), 0);
    ASSERT_EQ(body.BoneCount(), 15);
    FloorTerrain terrain;
    FloorScene scene(terrain);
    CAnimPhysSystem system;
    system.SetCollisionScene(&scene);
    const int index = system.AddBody(&body);
    for (int i = 0; i < body.BoneCount(); ++i)
        ASSERT_NE(system.GetContacts(body.GetBone(i)), nullptr) << i;
    FakeUnit unit;
    system.currentUnit = &unit;
    CPhysPose pose;
    pose.Allocate(0, 1);
    pose.positions[0] = Vector3(0, 0, 70);
    pose.time = 0.0f;
    system.StartFromPose(index, pose);
    for (float t = 16.0f; t <= 3000.0f; t += 16.0f)
        ASSERT_EQ(system.Advance(index, t), CPhysSystem::DONE) << t;
    body.InvalidateTransforms();
    body.UpdateWorldTransforms();
    float lowest = 1e9f;
    for (int i = 0; i < body.BoneCount(); ++i) {
        CPhysCapsuleBone& bone = *body.GetBone(i);
        bone.UpdateWorldEnds();
        lowest = std::min({lowest, bone.worldLowerEnd.z - bone.radius, bone.worldUpperEnd.z - bone.radius});
    }
    // On the scene's floor at 20, not on the physics system's own ground at 0.
    EXPECT_GT(lowest, 20.0f - 3.0f);
    EXPECT_LT(lowest, 20.0f + 3.0f);
    EXPECT_GT(terrain.queries, 0);
    // A restart empties the caches.
    system.StartFromPose(index, pose);
    EXPECT_EQ(system.GetContacts(body.GetBone(0))->ends[1].faces.GetCount(), 0);
    system.currentUnit = nullptr;
    EXPECT_EQ(system.RemoveBody(index), CPhysSystem::DONE);
    EXPECT_EQ(system.GetContacts(body.GetBone(0)), nullptr);
}
