// Particle nodes: taking an instance of a system or group, releasing it, copies; the smoke node's
// random directions and its mesh.

#include "libvorrel/scene/particles/SceneParticleNode.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/ParticleFactory.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// gtest builds a fresh fixture for each test, so definitions and counts in the manager start anew
// every time. Tests that build smoke use this fixture because its constructor puts the textures in
// the archive first.
class ParticleNodes : public ::testing::Test
{
protected:
    ParticleNodes()
    {
        // The smoke's two textures: one white texel each.
        const char tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8,
                            char(255), char(255), char(255), char(255)};
        // The members world and particles are already constructed when this body runs, although
        // they are declared below it. The folders are listed parent first, so each parent exists
        // when its child is made.
        olk::CVirtualFileSystem* fs = olk::g_vfs;
        for (const char* folder : {"Share", "Share/Textures", "Share/Textures/Particles"})
            fs->MakeDir(folder, true);
        // The length is passed because the array holds zero bytes. Built from the pointer alone,
        // the string would stop at the first zero, here at offset 0, and the file would be empty.
        world.archive.Write("Share/Textures/Particles/CurveSet01.tga", std::string(tga, sizeof(tga)));
        world.archive.Write("Share/Textures/Particles/PrtTest.dds", OneTexelDDS());
    }

    // An uncompressed 32-bit 1 x 1 DDS image.
    static std::string OneTexelDDS()
    {
        std::string bytes("DDS ", 4);
        // Writes the low byte first, as the format needs, whatever the byte order of the host:
        // 0x100f becomes 0f 10 00 00.
        auto u32 = [&bytes](uint32_t v) {
            for (int k = 0; k < 4; ++k)
                bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
        };
        u32(124);       // header size
        u32(0x100f);    // caps, height, width, pitch, pixel format
        u32(1);         // height
        u32(1);         // width
        u32(4);         // pitch
        u32(0);         // depth
        u32(0);         // mipmaps
        // Reserved words. The 31 words from the header size to the last loop make up the 124 bytes
        // stated there; with the 4 magic bytes and one texel the image has 132 bytes. Adding or
        // dropping a word would shift the texel.
        for (int k = 0; k < 11; ++k)
            u32(0);
        u32(32);        // pixel format size
        u32(0x41);      // RGB with alpha
        u32(0);         // no compression
        u32(32);        // bits
        u32(0x00ff0000);
        u32(0x0000ff00);
        u32(0x000000ff);
        u32(0xff000000);
        u32(0x1000);    // texture
        for (int k = 0; k < 4; ++k)
            u32(0);
        u32(0xffffffff);   // the texel
        return bytes;
    }

    // A shared definition of the manager with the given particle count.
    ParticleBase* Definition(const char* name, int count)
    {
        // The cast gives access to the setters of the concrete class. The system is filled in
        // completely before AddUnshared, and from then on it counts in GetUnsharedCount like the
        // instances that nodes take.
        auto* system = static_cast<ParticleBase*>(GetParticleFactory().CreateSystem(&world.models, &particles));
        system->SetName(name);
        system->SetParticleCount(count);
        system->SetEndTime(1000);
        system->Reallocate();
        AABBox box;
        box.max.Set(3.0f, 4.0f, 5.0f);
        box.min.Set(-3.0f, -4.0f, -5.0f);
        system->SetBoundingBox(box);
        particles.AddUnshared(system);
        return system;
    }

    // Must stay above the manager, which is given the address of world.models. Members are
    // destroyed in reverse order, so the manager goes while the models still exist.
    SceneWorld world;
    ParticleManager particles{&world.models, &GetParticleFactory()};
};

TEST_F(ParticleNodes, TakesAnUnsharedInstanceOfASystemAndGivesItBack)
{
    ParticleBase* definition = Definition("fire.prt", 7);
    // Read after the definition was added, so it includes that one, and a later rise comes from
    // instances or further definitions.
    const int before = particles.GetUnsharedCount();
    {
        SceneParticleNode node(&particles);
        EXPECT_EQ(node.GetType(), SceneNode::TYPE_PARTICLE);
        // The flag and the mask get the opposite of what SetSource should leave behind, so the
        // checks below prove that it changed them.
        node.SetFlags(SceneNode::FLAG_OPAQUE, true, false);
        node.SetRecullMask(0);
        node.SetSource(definition);
        ASSERT_NE(node.GetSystem(), nullptr);
        EXPECT_NE(node.GetSystem(), definition);
        EXPECT_EQ(static_cast<ParticleBase*>(node.GetSystem())->GetParticleCount(), 7);
        EXPECT_EQ(particles.GetUnsharedCount(), before + 1);
        EXPECT_STREQ(node.GetInterName(), "fire.prt");
        EXPECT_FLOAT_EQ(node.GetBoundingBox().max.y, 4.0f);
        EXPECT_FALSE(node.HasFlag(SceneNode::FLAG_OPAQUE));
        EXPECT_TRUE(node.HasFlag(SceneNode::FLAG_BSP_OBJECT));
        EXPECT_EQ(node.GetRecullMask(), SceneNode::ALL_VIEWS);

        // A second definition replaces the first instance.
        node.SetSource(Definition("smoke.prt", 3));
        EXPECT_EQ(static_cast<ParticleBase*>(node.GetSystem())->GetParticleCount(), 3);
        // One more for the second definition and one for the instance the node holds. Had the
        // first instance not been released, this would be before + 3.
        EXPECT_EQ(particles.GetUnsharedCount(), before + 2);
    }
    // The node's destructor gave its instance back; what remains above the old count is the second
    // definition.
    EXPECT_EQ(particles.GetUnsharedCount(), before + 1);
}

TEST_F(ParticleNodes, IgnoresSourcesThatAreNoParticleKind)
{
    SceneParticleNode node(&particles);
    node.SetSource(Definition("fire.prt", 2));
    // The address is kept to show that neither a plain model nor null makes the node drop or
    // replace its instance.
    ParticleInterface* held = node.GetSystem();
    BasicModelBase* model = world.models.Create(BasicModelBase::KIND_MODEL, false);
    ASSERT_NE(model, nullptr);
    node.SetSource(model);
    node.SetSource(nullptr);
    EXPECT_EQ(node.GetSystem(), held);
}

TEST_F(ParticleNodes, GroupsAreTakenLikeSystems)
{
    auto* group = static_cast<ParticleGrBase*>(GetParticleFactory().CreateGroup(&world.models, particles));
    particles.AddUnshared(group);
    SceneParticleNode node(&particles);
    node.SetSource(group);
    ASSERT_NE(node.GetSystem(), nullptr);
    EXPECT_EQ(node.GetSystem()->GetKind(), BasicModelBase::KIND_PARTICLE_GROUP);
}

TEST_F(ParticleNodes, MatrixUpdateHandsTheWorldMatrixToTheSystem)
{
    SceneParticleNode node(&particles);
    node.SetSource(Definition("fire.prt", 1));
    Matrix4 m;
    m.MakeTranslation(10.0f, 20.0f, 30.0f);
    node.SetLocalMatrix(&m);
    // SetLocalMatrix alone is not relied on to reach the system; the update passes it on. The node
    // has no parent, so its world matrix equals the local one, with the Y translation in element
    // 13.
    node.UpdateMatrices();
    const Matrix4* world = node.GetSystem()->GetWorldMatrix();
    ASSERT_NE(world, nullptr);
    EXPECT_FLOAT_EQ(world->m[13], 20.0f);
}

TEST_F(ParticleNodes, CloneHoldsItsOwnInstanceAndReportsIt)
{
    SceneParticleNode node(&particles);
    node.SetSource(Definition("fire.prt", 5));
    // The clone belongs to the caller. It is declared after the node and inside the fixture's
    // lifetime, so it can still return its instance to the manager when it is destroyed.
    std::unique_ptr<SceneNode> copy(node.Clone());
    auto* particleCopy = static_cast<SceneParticleNode*>(copy.get());
    ASSERT_NE(particleCopy->GetSystem(), nullptr);
    EXPECT_NE(particleCopy->GetSystem(), node.GetSystem());
    EXPECT_EQ(static_cast<ParticleBase*>(particleCopy->GetSystem())->GetParticleCount(), 5);

    MemoryUsageReport report;
    node.ReportMemory(report);
    ASSERT_NE(report.Find("SceneParticleNode"), nullptr);
    // The node's own entry covers just one pointer; the system it holds is reported under its own
    // class name.
    EXPECT_EQ(report.Find("SceneParticleNode")->bytes, sizeof(void*));
    EXPECT_NE(report.Find("ParticleBase"), nullptr);
}

TEST_F(ParticleNodes, SourceFileWithoutADefinitionFails)
{
    SceneParticleNode node(&particles);
    EXPECT_EQ(node.SetSourceFile("no/such/file.prt"), -1);
    // A node built without a manager has nowhere to look up a file, so it fails with the same -1
    // as an unknown name.
    SceneParticleNode orphan;
    EXPECT_EQ(orphan.SetSourceFile("fire.prt"), -1);
    EXPECT_EQ(node.GetSystem(), nullptr);
}

TEST(SmokeNode, ConstructionSetsItsKindNameAndFlags)
{
    SceneSystemNode node;
    EXPECT_EQ(node.GetType(), SceneNode::TYPE_PARTICLE_SYSTEM);
    EXPECT_STREQ(node.GetName(), "prtSys");
    EXPECT_TRUE(node.HasFlag(SceneNode::FLAG_BSP_OBJECT));
    EXPECT_FALSE(node.HasFlag(SceneNode::FLAG_FRUSTUM_CULLED));
    EXPECT_FALSE(node.HasFlag(SceneNode::FLAG_MATERIAL_OVERRIDE));
    // The starting state 1 is what the expected draws in the next test are computed from.
    EXPECT_EQ(node.GetRandomState(), 1u);
    EXPECT_EQ(node.GetMeshLeaf(), nullptr);
}

TEST(SmokeNode, RandomDrawsFollowTheLinearCongruence)
{
    SceneSystemNode node;
    // s = 1 * 214013 + 2531011 = 2745024; (s >> 16) & 32767 = 41.
    EXPECT_EQ(node.RandomDraw(), 41);
    EXPECT_EQ(node.GetRandomState(), 2745024u);
    // The next state wraps around 32 bits.
    const uint32_t next = 2745024u * 214013u + 2531011u;
    // The state becomes 3357800067, which is negative as a signed number. Its high word is 51235,
    // and the mask removes bit 15 along with the sign bits of the shift, leaving 18467.
    EXPECT_EQ(node.RandomDraw(), static_cast<int>((static_cast<int32_t>(next) >> 16) & 32767));
}

TEST(SmokeNode, RandomDirectionsAreUnitVectorsSpreadOverTheSphere)
{
    SceneSystemNode node;
    double sum[3] = {0, 0, 0};
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        float x, y, z;
        node.RandomDirection(x, y, z);
        EXPECT_NEAR(x * x + y * y + z * z, 1.0f, 1e-4f);
        sum[0] += x;
        sum[1] += y;
        sum[2] += z;
    }
    // For even directions each mean has a standard error near sqrt(1/3/4000) = 0.009, so 0.05
    // leaves wide room. The fixed starting state makes the result the same on every run.
    for (double s : sum)
        EXPECT_LT(std::fabs(s / n), 0.05);
}

TEST_F(ParticleNodes, SmokeMeshHas200VerticesAnd300IndicesWithRisingStartTimes)
{
    SceneSystemNode node;
    SmokeDescription description;
    description.position.Set(100.0f, 200.0f, 300.0f);
    node.BuildSmoke(description);
    SceneModelLeaf* leaf = node.GetMeshLeaf();
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(node.GetChildren().size(), 1u);
    EXPECT_EQ(node.GetChildren()[0], leaf);
    MeshBase* mesh = leaf->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "particleMesh");
    EXPECT_EQ(mesh->GetVertexCount(), SceneSystemNode::SMOKE_VERTICES);
    ASSERT_EQ(mesh->GetGroupCount(), 1);
    const PrimitiveGroup& group = mesh->GetGroup(0);
    EXPECT_EQ(group.count, SceneSystemNode::SMOKE_INDICES);
    EXPECT_EQ(group.indexSize, 2);
    EXPECT_EQ(group.GetIndex(0), 0u);
    EXPECT_EQ(group.GetIndex(1), 2u);
    EXPECT_EQ(group.GetIndex(2), 3u);
    EXPECT_EQ(group.GetIndex(5), 1u);
    // The indices of a quad start from its first vertex and end with vertex 1. The last of the 50
    // quads starts at 4 * 49 = 196, so index 299 is 197.
    EXPECT_EQ(group.GetIndex(299), 197u);
    EXPECT_EQ(mesh->GetFloatsPerVertex(), 10);
    // The box reaches 1000 from the smoke's position along the axes checked: 100 + 1000 here and
    // 300 - 1000 below. It is far larger than the start offsets, which stay within 10.
    EXPECT_FLOAT_EQ(mesh->GetBoxMax()[0], 1100.0f);
    EXPECT_FLOAT_EQ(mesh->GetBoxMin()[2], -700.0f);
    EXPECT_TRUE(leaf->HasFlag(SceneNode::FLAG_BSP_OBJECT));
    EXPECT_FALSE(leaf->HasFlag(SceneNode::FLAG_FRUSTUM_CULLED));
    EXPECT_NE(leaf->GetMaterialId(), -1);

    for (int q = 0; q < SceneSystemNode::SMOKE_QUADS; ++q) {
        // Floats 0 to 2 are the position, 3 and 4 the corner, 8 the start time and 9 the lifetime.
        // The first vertex stands for its quad here.
        const float* v = mesh->GetVertex(4 * q);
        const Vector3 offset(v[0] - 100.0f, v[1] - 200.0f, v[2] - 300.0f);
        EXPECT_LE(offset.Length(), 10.001f);
        EXPECT_NEAR(v[8], 0.02f * q, 0.0161f);        // start time
        EXPECT_GE(v[9], 7.0f);                         // lifetime
        EXPECT_LE(v[9], 12.0f);
        for (int k = 0; k < 4; ++k) {
            const float* corner = mesh->GetVertex(4 * q + k);
            // Bit 0 of k picks the side in X and bit 1 the side in Y, so corner 2 is (-0.5, 0.5).
            // The four corners must share a start time, or the quad would tear.
            EXPECT_FLOAT_EQ(corner[3], (k & 1) ? 0.5f : -0.5f);
            EXPECT_FLOAT_EQ(corner[4], k >= 2 ? 0.5f : -0.5f);
            EXPECT_FLOAT_EQ(corner[8], v[8]);
        }
    }
}

TEST_F(ParticleNodes, TwoSmokesAreIdenticalAndShareOneMaterial)
{
    SceneSystemNode a;
    SceneSystemNode b;
    SmokeDescription description;
    a.BuildSmoke(description);
    b.BuildSmoke(description);
    MeshBase* ma = a.GetMeshLeaf()->GetMesh();
    MeshBase* mb = b.GetMeshLeaf()->GetMesh();
    ASSERT_EQ(ma->GetVertexCount(), mb->GetVertexCount());
    // Exact equality holds because both nodes start from the same random state and draw in the
    // same order. The index printed on failure counts floats: with 10 per vertex, 58 is the start
    // time of vertex 5.
    for (int i = 0; i < ma->GetVertexCount() * ma->GetFloatsPerVertex(); ++i)
        ASSERT_EQ(ma->GetVertexData()[i], mb->GetVertexData()[i]) << i;
    EXPECT_EQ(a.GetMeshLeaf()->GetMaterialId(), b.GetMeshLeaf()->GetMaterialId());
}

}
