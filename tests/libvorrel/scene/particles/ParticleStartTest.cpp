/*
 * Checks how a particle system turns a distribution into a start value, for each stored kind from
 * 1 to 10 and for unknown ones. A derived class opens up the protected sampling, and small helpers
 * build a one-triangle mesh and predict the random numbers. The tests share the global olk
 * generator: they seed it, note the numbers it will give, seed it again and then sample, so the
 * expected vector can be worked out by hand. This fixes the order and number of draws as well as
 * the result, and a change to either makes tests fail. Where the exact value is not predicted,
 * limits such as a radius or the edge of the triangle are checked instead.
 */
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/Random.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// Gives the tests access to protected parts of ParticleBase: sampling, the cached path, and the
// generator model or node that surface samples are taken from.
class SamplingSystem : public ParticleBase
{
public:
    SamplingSystem() : ParticleBase(nullptr) {}

    // Fills the parameters from the front and leaves the rest at their initial values. The kind is
    // the stored one, one more than the code in a file, and the list must not be longer than the
    // parameter array; the path kind uses nine values.
    Vector3 Sample(int i, int kind, std::initializer_list<float> values)
    {
        ParticleDistribution d;
        d.kind = kind;
        int k = 0;
        for (float v : values)
            d.p[k++] = v;
        return SampleDistribution(i, d);
    }
    void UseGeneratorNode(UScene* scene, SceneNode* node)
    {
        SetPhysicsScene(scene);
        SetGeneratorNode(node);
    }
    // Points are stored flat as x, y and z, hence the division by 3.
    int PathPointCount() const { return static_cast<int>(m_pathPoints.size() / 3); }
    const std::vector<float>& PathParameters() const { return m_pathParameters; }
    void UseGeneratorModel(BasicModelBase* model) { m_generatorModel = model; }   // not released
    using ParticleBase::GaussianRandom;
    using ParticleBase::RandomPointOnMesh;
};

// A model that is nothing but its meshes, as the generator of surface samples.
class MeshListModel : public BasicModelBase
{
public:
    MeshListModel() : BasicModelBase(nullptr, KIND_DUMMY_MODEL) {}
    BasicModelBase* Clone(bool) const override { return nullptr; }
    int GetMeshCount() const override { return static_cast<int>(meshes.size()); }
    // Gives null for an index out of range, so a model without meshes can be asked for one.
    MeshBase* GetMesh(int i) const override { return i >= 0 && i < GetMeshCount() ? meshes[i] : nullptr; }
    // Borrowed pointers: the meshes belong to the test and have to outlive their use here.
    std::vector<MeshBase*> meshes;
};

// One triangle (0, 0, 0), (10, 0, 0), (0, 10, 0) in a group of the given primitive type.
void MakeTriangle(MeshBase& mesh, int type)
{
    // Only the first component is present, with three floats per vertex, which matches the three
    // values of each corner below.
    const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
    mesh.SetVertexType(layout);
    mesh.ReserveVertices(3);
    const float corners[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    for (const auto& c : corners)
        mesh.AddVertex(c);
    PrimitiveGroup group;
    group.type = type;
    group.Resize(3);
    for (int i = 0; i < 3; ++i)
        group.SetIndex(i, uint32_t(i));
    mesh.AllocGroups(1);
    // Index 0 is valid only after AllocGroups(1). The corners are used in order, so the triangle
    // has its right angle at the origin, and x + y stays within 10 on its surface.
    mesh.SetGroupCopy(group, 0);
}

// Maps a drawn value to the range the samplers work with: 0 gives 0 and 32767 gives exactly 1, so
// both ends can occur.
float Unit(int value)
{
    return static_cast<float>(value) / 32767.0f;
}

// The next n values of the generator from the seed, leaving it there.
std::vector<int> Draws(uint32_t seed, int n)
{
    olk::SRand(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(olk::Rand());
    // Seeding again makes the code under test receive the very numbers just noted.
    olk::SRand(seed);
    return out;
}

void ExpectVector(const Vector3& v, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

float Distance(const Vector3& a, const Vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

// The kinds 0, 11 and -3 lie outside the known range of 1 to 10. They get nine values other than
// 0, so a result of zero cannot come from the parameters.
TEST(ParticleStart, PointGivesItsParametersAndUnknownKindsGiveZeroWithoutDrawing)
{
    SamplingSystem system;
    for (int kind : {0, 1, 11, -3}) {
        SCOPED_TRACE(kind);
        const std::vector<int> draws = Draws(77, 1);
        const Vector3 v = system.Sample(0, kind, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        if (kind == 1)
            ExpectVector(v, 1, 2, 3);
        else
            ExpectVector(v, 0, 0, 0);
        // The next number is still the first after the seed, so sampling took none.
        EXPECT_EQ(olk::Rand(), draws[0]);
    }
}

TEST(ParticleStart, BoxSegmentAndParallelogramDrawInTheirOrder)
{
    SamplingSystem system;
    std::vector<int> d = Draws(5, 3);
    // Each axis has its own draw, x first, and runs between the two corners: for x from 1 to 11,
    // so a draw of 0.5 would give 6.
    ExpectVector(system.Sample(0, 2, {1, 2, 3, 11, 22, 33}), 1 + Unit(d[0]) * 10, 2 + Unit(d[1]) * 20,
                 3 + Unit(d[2]) * 30);
    d = Draws(6, 1);
    // One draw serves all three axes. The second triple is a direction and not an end point: x
    // stays at 1 although that triple has 0 there.
    ExpectVector(system.Sample(0, 3, {1, 1, 1, 0, 10, 0}), 1, 1 + Unit(d[0]) * 10, 1);
    d = Draws(7, 2);
    // A corner and two edges, each edge with its own weight: the first draw moves along x, the
    // second along z.
    ExpectVector(system.Sample(0, 4, {0, 0, 0, 10, 0, 0, 0, 0, 100}), Unit(d[0]) * 10, 0, Unit(d[1]) * 100);
}

TEST(ParticleStart, SphereWithEqualRadiiLiesOnTheShellAndDrawsNoRadius)
{
    SamplingSystem system;
    const Vector3 centre(1, 2, 3);
    for (uint32_t seed : {1u, 2u, 3u, 400u}) {
        // Three of the four numbers go into the direction; the fourth shows below that equal radii
        // take no draw for the radius.
        const std::vector<int> d = Draws(seed, 4);
        const Vector3 v = system.Sample(0, 5, {1, 2, 3, 5, 5});
        EXPECT_NEAR(Distance(v, centre), 5.0f, 1e-4f);
        EXPECT_EQ(olk::Rand(), d[3]);   // three direction values only
        // z is drawn first, x last.
        Vector3 direction(Unit(d[2]) - 0.5f, Unit(d[1]) - 0.5f, Unit(d[0]) - 0.5f);
        // The draws give components from -0.5 to 0.5. Bringing them to length 1 first is what puts
        // the point exactly on the radius of 5.
        direction.Normalize();
        ExpectVector(v, 1 + 5 * direction.x, 2 + 5 * direction.y, 3 + 5 * direction.z);
    }
    // With different radii the distance is chosen between them; the centre is the origin here, so
    // it can be measured from there.
    for (uint32_t seed : {9u, 10u}) {
        olk::SRand(seed);
        const float r = Distance(system.Sample(0, 5, {0, 0, 0, 2, 4}), Vector3(0, 0, 0));
        EXPECT_GE(r, 2.0f - 1e-4f);
        EXPECT_LE(r, 4.0f + 1e-4f);
    }
}

TEST(ParticleStart, CylinderKeepsItsRadiusAndConeNarrowsToTheApex)
{
    SamplingSystem system;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        olk::SRand(seed);
        // The values are the base point, the axis and two radii. The axis of 10 along z starts at
        // 3, hence the limits 3 and 13.
        const Vector3 c = system.Sample(0, 6, {1, 2, 3, 0, 0, 10, 2, 2});
        EXPECT_GE(c.z, 3.0f - 1e-4f);
        EXPECT_LE(c.z, 13.0f + 1e-4f);
        EXPECT_NEAR(std::hypot(c.x - 1, c.y - 2), 2.0f, 1e-4f);

        olk::SRand(seed);
        // The height along the axis is the first draw; it is read ahead, and seeding again lets
        // the cone use the same number.
        const float h = Unit(olk::Rand());
        olk::SRand(seed);
        const Vector3 k = system.Sample(0, 7, {1, 2, 3, 0, 0, 10, 2, 2});
        EXPECT_NEAR(k.z, 3.0f + 10.0f * h, 1e-4f);
        // The apex is at the start point and the full radius at the end of the axis: a height of
        // 0.5 gives z = 8 and a radius of 1.
        EXPECT_NEAR(std::hypot(k.x - 1, k.y - 2), 2.0f * h, 1e-4f);
    }
    // An axis along x takes the other helper vector and still keeps the radius.
    olk::SRand(3);
    const Vector3 x = system.Sample(0, 6, {0, 0, 0, 5, 0, 0, 1, 1});
    EXPECT_NEAR(std::hypot(x.y, x.z), 1.0f, 1e-4f);
}

TEST(ParticleStart, GaussianOfZeroDrawsNothingAndItsSpreadIsTheMeanAbsoluteDeviation)
{
    const std::vector<int> d = Draws(42, 1);
    EXPECT_EQ(SamplingSystem::GaussianRandom(0.0f), 0.0f);
    EXPECT_EQ(olk::Rand(), d[0]);

    olk::SRand(1234);
    double sum = 0.0;
    double absolute = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const float g = SamplingSystem::GaussianRandom(3.0f);
        sum += g;
        absolute += std::fabs(g);
    }
    // A mean absolute deviation of 3 means a standard deviation of about 3.76 for a normal
    // distribution. The mean of 20000 values then strays by about 0.027, well within the 0.1
    // allowed, and the fixed seed makes the run repeatable.
    EXPECT_NEAR(sum / n, 0.0, 0.1);
    EXPECT_NEAR(absolute / n, 3.0, 0.15);

    SamplingSystem system;
    olk::SRand(8);
    const Vector3 g = system.Sample(0, 8, {10, 20, 30, 0});
    // A spread of 0 leaves exactly the centre.
    ExpectVector(g, 10, 20, 30);
}

TEST(ParticleStart, PathPointCountFollowsLengthAndIsCapped)
{
    struct Case { float perHundred; float extra; int points; };
    // A length of 1000 with 1 per hundred gives 10, plus the two ends makes 12 points. With 100
    // per hundred the limit of 500 applies, and zero, negative or NaN densities leave just the two
    // ends.
    for (const Case& c : {Case{1, 0, 12}, Case{100, 0, 500}, Case{0, 0, 2}, Case{-5, 0, 2}, Case{NAN, 0, 2}}) {
        SCOPED_TRACE(c.perHundred);
        SamplingSystem system;
        system.SetParticleCount(3);
        system.Sample(0, 9, {0, 0, 0, 1000, 0, 0, c.perHundred, c.extra, 0});
        EXPECT_EQ(system.PathPointCount(), c.points);
    }
    // Random extra segments never go below the fixed ones.
    olk::SRand(3);
    SamplingSystem system;
    system.SetParticleCount(3);
    system.Sample(0, 9, {0, 0, 0, 1000, 0, 0, 1, 2, 0});
    EXPECT_GE(system.PathPointCount(), 12);
    // The extra density of 2 per hundred can add up to 20 points over this length: 12 + 20 = 32.
    EXPECT_LE(system.PathPointCount(), 32);
}

TEST(ParticleStart, ParticlesSpreadAlongTheSortedPathFromStartToEnd)
{
    olk::SRand(99);
    SamplingSystem system;
    system.SetParticleCount(5);
    // Particle i of n has its place at i / (n - 1) of the path, so of five particles number 0 sits
    // at the start and number 4 at the end, whatever the deviation does in between.
    ExpectVector(system.Sample(0, 9, {0, 0, 0, 1000, 0, 0, 1, 0, 0.1f}), 0, 0, 0);
    ExpectVector(system.Sample(4, 9, {0, 0, 0, 1000, 0, 0, 1, 0, 0.1f}), 1000, 0, 0, 1e-2f);
    const std::vector<float>& t = system.PathParameters();
    ASSERT_EQ(t.size(), 12u);
    EXPECT_EQ(t.front(), 0.0f);
    EXPECT_EQ(t.back(), 1.0f);
    // The parameters must not decrease, or the place of a particle could not be found between two
    // neighbouring points.
    for (size_t k = 1; k < t.size(); ++k)
        EXPECT_GE(t[k], t[k - 1]);
    // The path is built once: later samples of the same particle agree.
    const Vector3 middle = system.Sample(2, 9, {0, 0, 0, 1000, 0, 0, 1, 0, 0.1f});
    const Vector3 again = system.Sample(2, 9, {0, 0, 0, 1000, 0, 0, 1, 0, 0.1f});
    ExpectVector(again, middle.x, middle.y, middle.z);

    // Without deviation the path is the straight segment.
    SamplingSystem straight;
    straight.SetParticleCount(5);
    // Particle 1 of 5 is a quarter of the way along: 400 / 4 = 100.
    ExpectVector(straight.Sample(1, 9, {0, 0, 0, 0, 400, 0, 1, 0, 0}), 0, 100, 0, 1e-2f);

    // Reallocation drops the cache; a single particle has no place on the path.
    straight.SetParticleCount(1);
    // The cached path was built for the earlier settings and has to go when the particles are
    // allocated anew.
    straight.Reallocate();
    EXPECT_EQ(straight.PathPointCount(), 0);
    ExpectVector(straight.Sample(0, 9, {0, 0, 0, 0, 400, 0, 1, 0, 0}), 0, 0, 0);
}

TEST(ParticleStart, ModelSurfaceSamplesLieOnTrianglesOnly)
{
    MeshBase mesh;
    MakeTriangle(mesh, PT_LIST);
    for (uint32_t seed = 1; seed < 30; ++seed) {
        SCOPED_TRACE(seed);
        olk::SRand(seed);
        // The second argument is an offset added to the point, so it shows up unchanged in z on
        // this flat triangle.
        const Vector3 p = SamplingSystem::RandomPointOnMesh(&mesh, Vector3(0, 0, 5));
        EXPECT_GE(p.x, -1e-4f);
        EXPECT_GE(p.y, -1e-4f);
        EXPECT_LE(p.x + p.y, 10.0f + 1e-3f);
        EXPECT_FLOAT_EQ(p.z, 5.0f);
    }
    // Group, triangle, then the two weights, which fold back into the triangle.
    const std::vector<int> d = Draws(21, 4);
    float w1 = Unit(d[2]);
    float w2 = Unit(d[3]);
    // Two weights that add up to more than 1 would lie beyond the long edge. Taking each from 1
    // mirrors the point back: 0.8 and 0.7 become 0.2 and 0.3, the point (2, 3) before the offset.
    if (w1 + w2 > 1.0f) {
        w1 = 1.0f - w1;
        w2 = 1.0f - w2;
    }
    ExpectVector(SamplingSystem::RandomPointOnMesh(&mesh, Vector3(1, 2, 3)), 10 * w1 + 1, 10 * w2 + 2, 3);

    MeshBase strip;
    MakeTriangle(strip, PT_STRIP);
    // Only triangle lists are sampled. A strip, a null mesh and a mesh without groups all give
    // zero, without even the offset.
    ExpectVector(SamplingSystem::RandomPointOnMesh(&strip, Vector3(0, 0, 5)), 0, 0, 0);
    ExpectVector(SamplingSystem::RandomPointOnMesh(nullptr, Vector3(1, 1, 1)), 0, 0, 0);
    MeshBase empty;
    ExpectVector(SamplingSystem::RandomPointOnMesh(&empty, Vector3(1, 1, 1)), 0, 0, 0);
}

TEST(ParticleStart, ModelSurfaceUsesTheGeneratorModelsMeshes)
{
    SamplingSystem system;
    // Without a generator model or node the surface kind has nothing to sample.
    ExpectVector(system.Sample(0, 10, {1, 2, 3}), 0, 0, 0);

    MeshListModel model;
    system.UseGeneratorModel(&model);
    ExpectVector(system.Sample(0, 10, {1, 2, 3}), 0, 0, 0);   // no meshes

    MeshBase mesh;
    MakeTriangle(mesh, PT_LIST);
    // The system holds a pointer to the model, so the mesh added now is seen without setting the
    // model again.
    model.meshes = {&mesh};
    for (uint32_t seed = 1; seed < 10; ++seed) {
        olk::SRand(seed);
        const Vector3 p = system.Sample(0, 10, {0, 0, 7});
        EXPECT_GE(p.x, -1e-4f);
        EXPECT_GE(p.y, -1e-4f);
        EXPECT_LE(p.x + p.y, 10.0f + 1e-3f);
        EXPECT_FLOAT_EQ(p.z, 7.0f);
    }
    // The model is declared after the system and is destroyed before it, so the pointer is cleared
    // while the model still exists.
    system.UseGeneratorModel(nullptr);
}

TEST(ParticleStart, ModelSurfaceOfAGeneratorNodeUsesItsLeavesAndFollowsItsPlacement)
{
    SceneWorld world;
    UScene scene;
    MeshBase* mesh = world.meshes.CreateMesh(0, 0);
    ASSERT_NE(mesh, nullptr);
    MakeTriangle(*mesh, PT_LIST);

    SceneNode root;
    // The translation is in the last row, which makes the 50 element 14 of the matrix.
    const Matrix4 placement(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 50, 1);
    auto* model = static_cast<SceneDummyModelNode*>(root.AddChild(new SceneDummyModelNode, &placement));
    auto* leaf = new SceneDummyModelLeaf;
    leaf->SetMesh(mesh, &world.meshes);
    model->AddChild(leaf, nullptr);
    ASSERT_NE(model->GetWorldMatrix(), nullptr);

    SamplingSystem system;
    // Set after the leaf is attached and the node has its world matrix, as sampling uses both.
    system.UseGeneratorNode(&scene, model);
    for (uint32_t seed = 1; seed < 10; ++seed) {
        SCOPED_TRACE(seed);
        olk::SRand(seed);
        const Vector3 p = system.Sample(0, 10, {0, 0, 7});
        EXPECT_GE(p.x, -1e-4f);
        EXPECT_GE(p.y, -1e-4f);
        EXPECT_LE(p.x + p.y, 10.0f + 1e-3f);
        EXPECT_FLOAT_EQ(p.z, 7.0f);   // in the node's frame: the emitter matrix places it
    }
    ASSERT_NE(system.GetEmitterMatrix(), nullptr);
    // The node's move of 50 along z is passed on here and is not part of the samples, which stayed
    // at z = 7; adding it there as well would count it twice.
    EXPECT_EQ((*system.GetEmitterMatrix())[14], 50.0f);

    // A node without leaves gives nothing, but still hands over its placement.
    SceneNode bare;
    auto* empty = static_cast<SceneDummyModelNode*>(bare.AddChild(new SceneDummyModelNode, &placement));
    SamplingSystem other;
    other.UseGeneratorNode(&scene, empty);
    ExpectVector(other.Sample(0, 10, {1, 2, 3}), 0, 0, 0);
    EXPECT_NE(other.GetEmitterMatrix(), nullptr);
    // Both systems let go of the scene and the nodes while these still exist.
    system.UseGeneratorNode(nullptr, nullptr);
    other.UseGeneratorNode(nullptr, nullptr);
}
