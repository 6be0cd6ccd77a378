// Ragdoll collision with a generated room of 2,000 triangles: the end spheres of a 15-capsule
// ragdoll tested per integration step through their face caches, against the same face tests run
// over every face of the room. The caches refill from the scene only when a sphere leaves the
// radius they are complete for, so a step tests a handful of faces instead of the room.

#include "animation/physics/CPhysBone.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/ragdoll/CCollisionFace.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/scene/physics/PhysicsScene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int BONES = 15;
constexpr float RADIUS = 8.0f;

// A floor of 20 x 25 quads (1,000 triangles) and two walls of 10 x 25 quads (500 triangles each),
// 50 units to a quad, facing into the room.
struct Room
{
    Room()
    {
        auto quad = [this](const Vector3& o, const Vector3& u, const Vector3& v) {
            const Vector3 p[4] = {o, Vector3(o.x + u.x, o.y + u.y, o.z + u.z),
                                  Vector3(o.x + u.x + v.x, o.y + u.y + v.y, o.z + u.z + v.z),
                                  Vector3(o.x + v.x, o.y + v.y, o.z + v.z)};
            Triangle(p[0], p[3], p[2]);
            Triangle(p[0], p[2], p[1]);
        };
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 25; ++j)
                quad(Vector3(i * 50.0f, j * 50.0f, 0), Vector3(50, 0, 0), Vector3(0, 50, 0));
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 25; ++j) {
                quad(Vector3(0, j * 50.0f, i * 50.0f), Vector3(0, 50, 0), Vector3(0, 0, 50));
                quad(Vector3(1000, j * 50.0f, i * 50.0f), Vector3(0, 0, 50), Vector3(0, 50, 0));
            }
        for (const BSPPolygon& polygon : polygons)
            faces.push_back(std::make_unique<CCollisionFace>(polygon, tree));
    }
    // Wound clockwise about the normal the face should get.
    void Triangle(const Vector3& a, const Vector3& b, const Vector3& c)
    {
        const Vector3 ab(b.x - a.x, b.y - a.y, b.z - a.z), ac(c.x - a.x, c.y - a.y, c.z - a.z);
        Vector3 n;
        ac.Cross(ab, n);
        n.Normalize();
        const int plane = tree.FindOrAddPlane(n, -n.Dot(a));
        const int32_t first = int32_t(tree.points.size());
        tree.points.push_back(a);
        tree.points.push_back(b);
        tree.points.push_back(c);
        BSPPolygon polygon;
        polygon.plane = uint32_t(plane);
        for (int32_t i = 0; i < 3; ++i)
            polygon.edges.push_back(uint32_t(tree.AddEdge(first + i, first + (i + 1) % 3)));
        polygons.push_back(polygon);
    }
    float Distance(const CCollisionFace& face, const Vector3& p) const
    {
        const float s = face.GetNormal().Dot(p) + face.GetD();
        const Vector3 foot(p.x - face.GetNormal().x * s, p.y - face.GetNormal().y * s, p.z - face.GetNormal().z * s);
        if (face.ContainsPoint(foot))
            return std::fabs(s);
        const float e = face.DistanceToEdges(p);
        return e;
    }

    BSPTree tree;
    std::vector<BSPPolygon> polygons;
    std::vector<std::unique_ptr<CCollisionFace>> faces;
};

// The room as the scene's terrain: it offers every face within the query's reach.
class RoomTerrain : public PhysicsTerrainBase
{
public:
    explicit RoomTerrain(const Room& room) : m_room(room) {}
    bool Test(float, float) const override { return true; }
    void Collide(PhysicsQuery& query) override
    {
        for (size_t i = 0; i < m_room.polygons.size(); ++i) {
            const float distance = m_room.Distance(*m_room.faces[i], query.center);
            if (query.IsWithinReach(distance))
                query.AddFaceContact(query.MakeFaceContact(m_room.polygons[i], m_room.tree), distance);
        }
    }
    bool IsOwnedByScene() const override { return true; }
    bool TestSecond(float, float) const override { return false; }
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override { return report; }

private:
    const Room& m_room;
};

class RoomScene : public PhysicsScene
{
public:
    explicit RoomScene(const Room& room)
    {
        delete m_terrain;
        m_terrain = new RoomTerrain(room);
    }
};

const Room& TheRoom()
{
    static Room room;
    return room;
}

// End centres of the ragdoll lying on the floor, one unit into it, and moving along it.
Vector3 EndAt(int bone, int step)
{
    const float drift = 0.05f * float(step % 200);
    return Vector3(480.0f + 10.0f * float(bone % 5) + drift, 600.0f + 12.0f * float(bone / 5), RADIUS - 1.0f);
}

void BM_RagdollThroughCaches(benchmark::State& state)
{
    RoomScene scene(TheRoom());
    CAnimPhysSystem system;
    system.SetCollisionScene(&scene);
    std::vector<SBoneEndContact> ends(BONES);
    CPhysBone bone;
    int step = 0;
    int tested = 0;
    for (auto _ : state) {
        for (int b = 0; b < BONES; ++b) {
            ends[size_t(b)].RollOver();
            tested += system.CollideEnd(bone, ends[size_t(b)], EndAt(b, step), RADIUS, Vector3(1, 0, 0),
                                        {2.0f, 1.0f, 0.5f}, 8.0f);
        }
        ++step;
    }
    benchmark::DoNotOptimize(tested);
    int refills = 0;
    for (const SBoneEndContact& end : ends)
        refills += end.faces.refills;
    state.counters["refills"] = refills;
    state.counters["contacts"] = double(tested) / double(state.iterations() * BONES);
}
BENCHMARK(BM_RagdollThroughCaches);

void BM_RagdollOverEveryFace(benchmark::State& state)
{
    const Room& room = TheRoom();
    CPhysBone bone;
    int step = 0;
    int tested = 0;
    for (auto _ : state) {
        for (int b = 0; b < BONES; ++b) {
            const Vector3 c = EndAt(b, step);
            for (const auto& face : room.faces) {
                const Vector3& normal = face->GetNormal();
                const float s = normal.Dot(c) + face->GetD();
                if (s - RADIUS > 0.0f || s + RADIUS < 0.0f)
                    continue;
                if (!face->ContainsPoint(Vector3(c.x - normal.x * s, c.y - normal.y * s, c.z - normal.z * s)))
                    continue;
                bone.AddForceAtPoint(Vector3(normal.x * 2.0f, normal.y * 2.0f, normal.z * 2.0f), c);
                ++tested;
            }
        }
        ++step;
    }
    benchmark::DoNotOptimize(tested);
}
BENCHMARK(BM_RagdollOverEveryFace);

} // namespace
