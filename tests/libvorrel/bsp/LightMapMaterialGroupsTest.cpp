// Groups taken from meshes that carry their own lightmap coordinates and materials that already
// name lightmap textures: one group per primitive group, placed by the coordinates, and the
// profile's texture list made of the materials' lightmap textures.

#include "libvorrel/bsp/LightMapBase.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "tests/libvorrel/render/ModelMaterials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Runs CalculateFromMaterialLightmaps on quads whose second texture coordinates and lightmap
// textures are authored by hand, so that the expected rectangles can be worked out on paper. The
// helpers turn lists of corners into meshes, and the fixture makes the textures and materials and
// hands the meshes to a calculator. A placement test makes its textures first, then the materials
// that show them, then the mesh entries, and runs the pass last, because the pass draws on all
// three.
struct Corner
{
    float p[3];
    float uv[2];   // second texture coordinates
};

// A mesh of quads (four corners each), one primitive group per inner list; positions, first
// texture coordinates and, when withCoords is set, the second set. One reference is the caller's.
MeshBase* MakeMesh(MeshManager& manager, const std::vector<std::vector<Corner>>& groups, bool withCoords = true)
{
    MeshBase* mesh = manager.CreateMesh(0, 0);
    mesh->SetName("mesh");
    // The second coordinates must stay last in the vertex array below: without them the layout
    // counts five floats instead of seven, and the same array fits both.
    const int layout[VC_COUNT] = {3, 2, 0, 0, withCoords ? 2 : 0, 0, 0};
    mesh->SetVertexType(layout);
    uint32_t base = 0;
    mesh->ReserveGroups(int(groups.size()));
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<Corner>& corners = groups[g];
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.Resize(int(corners.size() / 4 * 6));
        for (size_t q = 0; q < corners.size(); q += 4) {
            for (size_t k = 0; k < 4; ++k) {
                const Corner& c = corners[q + k];
                const float v[7] = {c.p[0], c.p[1], c.p[2], 0.0f, 0.0f, c.uv[0], c.uv[1]};
                mesh->AddVertex(v);
            }
            // Two triangles share the diagonal from corner 0 to corner 2. q counts corners, so q /
            // 4 * 6 is the quad's first index slot: the second quad, q = 4, fills slots 6 to 11
            // with vertices base + 4 to base + 7.
            const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; ++k)
                group.SetIndex(int(q / 4 * 6) + k, base + uint32_t(q) + order[k]);
        }
        // Indices count from the start of the mesh, not of the group, so a second group after a
        // single quad begins at vertex 4.
        base += uint32_t(corners.size());
        mesh->SetGroupMove(group, int(g));
    }
    return mesh;
}

// A flat quad over x0..x1, y0..y1 at height z, its coordinates spanning u0..u1, v0..v1.
std::vector<Corner> Quad(float x0, float y0, float x1, float y1, float z, float u0, float v0, float u1, float v1)
{
    return {{{x0, y0, z}, {u0, v0}}, {{x1, y0, z}, {u1, v0}}, {{x1, y1, z}, {u1, v1}}, {{x0, y1, z}, {u0, v1}}};
}

class LightMapMaterialGroups : public testing::Test
{
protected:
    void SetUp() override
    {
        SceneResources resources;
        resources.materials = &materials.materials;
        resources.meshes = &meshes;
        SceneResources::Install(&resources);
        // The arguments after the first three are density 4, supersampling 1, a size limit of 128
        // and the CPU bake. The limit does not bound this pass: the first test expects groups 129
        // texels wide in a 256 wide texture.
        calc = std::make_unique<LightMapBase>(100.0f, 3, 1, 4, 1, 128, uint8_t(1));
    }
    void TearDown() override
    {
        // The calculator goes first, while the managers are still installed and the references in
        // held still keep the meshes alive.
        calc.reset();
        for (MeshBase*& mesh : held)
            meshes.ReleaseMesh(mesh, true);
        for (int id : ownMaterials)
            materials.materials.Release(id, false);
        SceneResources::Install(nullptr);
    }

    int MakeTexture(const char* name, int width, int height)
    {
        TextureCreateDesc desc;
        desc.name = name;
        desc.width = width;
        desc.height = height;
        desc.internalFormat = 0x8040;
        return materials.textures.CreateTexture(desc);
    }

    // A material of its own; with a texture index >= 0 its lightmap stage shows that texture.
    int MakeMaterial(const char* name, int lightmapTexture)
    {
        Material m(&materials.textures);
        m.name = name;
        m.blendMode = BM_NONE;
        int id = materials.materials.CreateMaterial(m, true);
        materials.materials.AddRef(id);
        ownMaterials.push_back(id);
        if (lightmapTexture >= 0) {
            // AddLightmap can answer with another id than it was given, so both ids get a
            // reference and an entry in ownMaterials.
            id = materials.materials.AddLightmap(id, lightmapTexture, 1);
            materials.materials.AddRef(id);
            ownMaterials.push_back(id);
        }
        return id;
    }

    // Keeps the caller's reference in held for TearDown and takes a second one for the calculator.
    // The node index passed on is the entry's own number.
    void Add(MeshBase* mesh, int material, const Matrix4* transform = nullptr, uint8_t casterOnly = 0)
    {
        meshes.AddRef(mesh);
        held.push_back(mesh);
        calc->AddMesh(mesh, "mesh", int(calc->meshes.size()), material, transform, casterOnly, 0);
    }

    int RefCount(int texture) { return materials.textures.GetEntry(texture)->refCount; }

    ModelMaterials materials;
    MeshManager meshes;
    std::vector<MeshBase*> held;
    std::vector<int> ownMaterials;
    std::unique_ptr<LightMapBase> calc;
};

}  // namespace

TEST_F(LightMapMaterialGroups, EveryPrimitiveGroupBecomesAPlacedGroup)
{
    const int wide = MakeTexture("Textures/hall_lm.tga", 256, 128);
    const int small = MakeTexture("Textures/yard_lm.tga", 64, 64);
    ASSERT_GE(wide, 0);
    ASSERT_GE(small, 0);
    const int hall = MakeMaterial("hall", wide);
    const int yard = MakeMaterial("yard", small);
    const int plain = MakeMaterial("plain", -1);
    // Counted once the materials exist, so that whatever references they hold do not blur the
    // single one the pass is expected to add.
    const int wideRefs = RefCount(wide), smallRefs = RefCount(small);

    Matrix4 move;
    move.MakeTranslation(10, 20, 30);
    // Entry 0: two primitive groups, moved.
    Add(MakeMesh(meshes, {Quad(-50, -50, 50, 50, 0, 0.0f, 0.0f, 0.5f, 0.25f),
                          Quad(0, 0, 40, 30, 10, 0.25f, 0.5f, 0.75f, 1.0f)}),
        hall, &move);
    Add(MakeMesh(meshes, {Quad(0, 0, 1, 1, 0, 0, 0, 1, 1)}), hall, nullptr, 1);   // 1: caster only
    Add(MakeMesh(meshes, {Quad(0, 0, 1, 1, 0, 0, 0, 1, 1)}), plain);              // 2: no lightmap stage, no groups
    Add(MakeMesh(meshes, {Quad(0, 0, 1, 1, 0, 0, 0, 1, 1)}, false), yard);        // 3: no coordinates
    Add(MakeMesh(meshes, {Quad(5, 5, 15, 25, 2, 0.5f, 0.5f, 1.0f, 1.0f)}), hall); // 4: shares the texture
    calc->CalculateFromMaterialLightmaps();

    EXPECT_EQ(calc->prepared, 1);
    EXPECT_EQ(calc->lightmapMeshCount, 4);
    EXPECT_EQ(calc->lightmapToMesh, (std::vector<int32_t>{0, 2, 3, 4}));
    // The caster-only entry 1 has no record and maps to -1, which shifts the later entries down by
    // one: entry 4 has record 3.
    EXPECT_EQ(calc->meshToLightmap, (std::vector<int32_t>{0, -1, 1, 2, 3}));
    ASSERT_EQ(calc->lightmapMeshes.size(), 4u);
    EXPECT_EQ(calc->meshInputs.size(), 5u);   // one (empty) working record per entry
    EXPECT_EQ(calc->lightmapMeshes[0].textureIndex, 0);
    EXPECT_EQ(calc->lightmapMeshes[1].textureIndex, -1);
    EXPECT_EQ(calc->lightmapMeshes[2].textureIndex, 1);   // a texture without coordinates still counts
    EXPECT_EQ(calc->lightmapMeshes[3].textureIndex, 0);
    ASSERT_FALSE(calc->profiles.empty());
    // Textures are listed in order of first use: entry 0 brings wide, entry 3 brings small, and
    // entry 4 finds wide already at index 0.
    EXPECT_EQ(calc->profiles[size_t(calc->currentProfile)].textureIds, (std::vector<int32_t>{wide, small}));
    EXPECT_EQ(calc->textureCount, 2);
    EXPECT_EQ(RefCount(wide), wideRefs + 1);   // one reference however many entries use it
    EXPECT_EQ(RefCount(small), smallRefs + 1);

    struct Expected
    {
        int mesh, faceSet, x, y, width, height;
        float boxMin[3], boxMax[3];
    };
    // Both edge texels count, hence the + 1 in each size. In the second row u 0.25 to 0.75 of 256
    // gives 64 to 192, so x is 64 and the width 129; v 0.5 to 1 of 128 gives 64 to 128, so the
    // height is 65. Its box is the quad's 0..40, 0..30 at height 10, moved by (10, 20, 30).
    const Expected expected[] = {
        {0, 0, 0, 0, 129, 33, {-40, -30, 30}, {60, 70, 30}},      // 0..0.5 of 256, 0..0.25 of 128
        {0, 1, 64, 64, 129, 65, {10, 20, 40}, {50, 50, 40}},      // 0.25..0.75, 0.5..1
        {4, 0, 128, 64, 129, 65, {5, 5, 2}, {15, 25, 2}},
    };
    ASSERT_EQ(calc->groups.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const LightmapGroup& group = *calc->groups[i];
        const Expected& e = expected[i];
        EXPECT_EQ(group.mesh, e.mesh);
        EXPECT_EQ(group.faceSet, e.faceSet);
        EXPECT_EQ(group.planar, 1);
        EXPECT_EQ(group.x, e.x);
        EXPECT_EQ(group.y, e.y);
        EXPECT_EQ(group.width, e.width);
        EXPECT_EQ(group.height, e.height);
        EXPECT_EQ(group.area, e.width * e.height);
        float diagonal = 0.0f;
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(group.boxMin[k], e.boxMin[k]);
            EXPECT_FLOAT_EQ(group.boxMax[k], e.boxMax[k]);
            diagonal += (e.boxMax[k] - e.boxMin[k]) * (e.boxMax[k] - e.boxMin[k]);
        }
        EXPECT_FLOAT_EQ(group.radius, std::sqrt(diagonal) / 2);
        // These groups carry a placement and a box but no face or vertex lists, unlike those made
        // by the passes that rebuild meshes.
        EXPECT_TRUE(group.faces.empty());
        EXPECT_TRUE(group.vertices.empty());
    }
    EXPECT_FLOAT_EQ(calc->groups[1]->minU, 0.25f);
    EXPECT_FLOAT_EQ(calc->groups[1]->minV, 0.5f);

    // A second pass starts from nothing: the groups are made again, not added.
    calc->CalculateFromMaterialLightmaps();
    EXPECT_EQ(calc->groups.size(), std::size(expected));
    EXPECT_EQ(calc->textureCount, 2);
}

// u runs from -2 to 3 and is held to 0..1, so the group spans all 32 texels plus the closing one,
// 33. The upper v is not a number; the test leaves the resulting height open but keeps it between
// 1 and 16 + 1.
TEST_F(LightMapMaterialGroups, CoordinatesOutsideTheTextureStayInside)
{
    const int texture = MakeTexture("Textures/odd_lm.tga", 32, 16);
    const int material = MakeMaterial("odd", texture);
    Add(MakeMesh(meshes, {Quad(0, 0, 1, 1, 0, -2.0f, -1.0f, 3.0f, NAN)}), material);
    calc->CalculateFromMaterialLightmaps();
    ASSERT_EQ(calc->groups.size(), 1u);
    const LightmapGroup& group = *calc->groups[0];
    EXPECT_EQ(group.x, 0);
    EXPECT_EQ(group.y, 0);
    EXPECT_EQ(group.width, 33);
    EXPECT_GE(group.height, 1);
    EXPECT_LE(group.height, 17);
}

TEST_F(LightMapMaterialGroups, NoMeshesLeaveTheCalculatorUnprepared)
{
    calc->CalculateFromMaterialLightmaps();
    EXPECT_EQ(calc->prepared, 0);
    // An entry without a mesh counts as an entry, yet it yields no record and must not mark the
    // calculator as prepared.
    calc->AddMesh(nullptr, "empty", 0, MakeMaterial("none", -1), nullptr, 0, 0);
    calc->CalculateFromMaterialLightmaps();
    EXPECT_EQ(calc->prepared, 0);
    EXPECT_TRUE(calc->groups.empty());
    EXPECT_TRUE(calc->lightmapMeshes.empty());
}
