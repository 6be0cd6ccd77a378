// The ground material map: the grid laid over a scene box, the material ids of ground texture
// names, the layers written from blended ground meshes, the gap filling and the lookups (one table),
// then the selection of the blended meshes from a real material manager and a whole build over an
// engine scene.

#include "game/map/grids/CGroundMaterialMap.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/ProgramParameter.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int KOEF = 7;   // the weight parameter's id in the meshes made here

// One ground square of a mesh: its corners and the weight pair of all four vertices.
struct SQuad
{
    float x0, y0, x1, y1;
    float w0, w1;
};

// A mesh of quads at z = 0 with a "koef" weight pair per vertex (none when weighted is false).
std::unique_ptr<MeshBase> GroundMesh(const std::vector<SQuad>& quads, bool weighted = true, int koefId = KOEF)
{
    auto mesh = std::make_unique<MeshBase>();
    const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    std::vector<float> positions;
    for (const SQuad& q : quads) {
        const float corners[4][2] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}};
        for (const auto& c : corners)
            positions.insert(positions.end(), {c[0], c[1], 0.0f});
    }
    const int vertices = int(quads.size()) * 4;
    mesh->AppendVertices(vertices, positions.data(), nullptr);
    if (weighted) {
        MeshGenericAttrib koef;
        koef.id = koefId;
        koef.name = "koef";
        mesh->AddGenericAttrib(koef, false, nullptr);
        for (int v = 0; v < vertices; ++v) {
            float* w = mesh->GetGenericAttribPtr(v, koefId);
            w[0] = quads[size_t(v / 4)].w0;
            w[1] = quads[size_t(v / 4)].w1;
        }
    }
    PrimitiveGroup group;
    group.type = PT_QUADS;
    group.Resize(vertices);
    for (int i = 0; i < vertices; ++i)
        group.SetIndex(i, uint32_t(i));
    mesh->ReserveGroups(1);
    mesh->SetGroupMove(group, 0);
    return mesh;
}

// A map of 4 x 4 fields over the box 0 .. 210 (origin 50), one field's square filled by a mesh of
// the material with the weights.
int FieldAfterFill(const char* material, float w0, float w1, bool gaps = false)
{
    CGroundMaterialMap map;
    EXPECT_TRUE(map.SetExtent(0, 0, 210, 210));
    // The square of field (1, 1): 100 .. 150, kept off the field's edges.
    auto mesh = GroundMesh({{105, 105, 145, 145, w0, w1}});
    EXPECT_TRUE(map.FillFromMeshes({{mesh.get(), material}}, KOEF));
    if (gaps)
        map.FillGaps();
    return map.GetField(1, 1);
}

// The ids a mesh of three squares writes, one square per layer, in fields (0, 0), (1, 0), (2, 0).
std::vector<int> LayersOf(const char* material)
{
    CGroundMaterialMap map;
    EXPECT_TRUE(map.SetExtent(0, 0, 210, 60));
    auto mesh = GroundMesh({{55, 55, 95, 95, 0.9f, 0.0f}, {105, 55, 145, 95, 0.0f, 0.9f},
                            {155, 55, 195, 95, 0.1f, 0.1f}});
    map.FillFromMeshes({{mesh.get(), material}}, KOEF);
    return {map.GetField(0, 0), map.GetField(1, 0), map.GetField(2, 0)};
}

struct SMapCase
{
    const char* what;
    std::function<int()> actual;
    int expected;
};

}   // namespace

TEST(CGroundMaterialMap, BehavesAsTheTableSays)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<SMapCase> cases = {
        {"minimum x 0 puts the origin at 50",
         [] { CGroundMaterialMap m; m.SetExtent(0, 0, 500, 500); return int(m.GetOriginX()); }, 50},
        {"minimum x -10 puts the origin at -50",
         [] { CGroundMaterialMap m; m.SetExtent(-10, 0, 500, 500); return int(m.GetOriginX()); }, -50},
        {"minimum y -50 puts the origin at -100",
         [] { CGroundMaterialMap m; m.SetExtent(0, -50, 500, 500); return int(m.GetOriginY()); }, -100},
        {"fields from origin 50 to 500",
         [] { CGroundMaterialMap m; m.SetExtent(0, 0, 500, 500); return int(m.GetWidth()); }, 10},
        {"x = 10 below origin 50 still lies in column 0",
         [] {
             CGroundMaterialMap m;
             m.SetExtent(0, 0, 500, 500);
             m.SetField(0, 0, 2);
             return m.Lookup(10, 60);
         },
         2},
        {"grass_pisek_metal layer 0", [] { return LayersOf("grass_pisek_metal")[0]; }, 2},
        {"grass_pisek_metal layer 1", [] { return LayersOf("grass_pisek_metal")[1]; }, 3},
        {"grass_pisek_metal layer 2", [] { return LayersOf("grass_pisek_metal")[2]; }, 4},
        {"two name parts leave the field at 10", [] { return FieldAfterFill("grass_metal", 0.9f, 0); }, 10},
        {"w0 = 0.5 exactly is not layer 0", [] { return FieldAfterFill("grass_pisek_metal", 0.5f, 0); }, 4},
        {"w0 0.4, w1 0.6 is layer 1", [] { return FieldAfterFill("grass_pisek_metal", 0.4f, 0.6f); }, 3},
        {"w0 0.3, w1 0.3 is layer 2", [] { return FieldAfterFill("grass_pisek_metal", 0.3f, 0.3f); }, 4},
        {"CONCRETE", [] { return CGroundMaterialMap::MaterialIdFromName("CONCRETE"); }, 1},
        {"Rock", [] { return CGroundMaterialMap::MaterialIdFromName("Rock"); }, 1},
        {"the first word found decides", [] { return CGroundMaterialMap::MaterialIdFromName("metal_asfalt"); }, 1},
        {"forest", [] { return CGroundMaterialMap::MaterialIdFromName("DarkForest01"); }, 3},
        {"sterk", [] { return CGroundMaterialMap::MaterialIdFromName("sterk"); }, 6},
        {"biomass", [] { return CGroundMaterialMap::MaterialIdFromName("Biomass"); }, 7},
        {"none of the words", [] { return CGroundMaterialMap::MaterialIdFromName("water"); }, 10},
        {"width 1001 leaves the map empty",
         [] { CGroundMaterialMap m; return int(m.SetExtent(0, 0, 50080, 500)) + 2 * int(m.IsEmpty()); }, 2},
        {"an empty map answers 10",
         [] { CGroundMaterialMap m; m.SetExtent(0, 0, 500, 50080); return m.Lookup(100, 100); }, 10},
        {"width 1000 is kept",
         [] { CGroundMaterialMap m; m.SetExtent(0, 0, 50030, 60); return int(m.GetWidth()); }, 1000},
        {"a negative width counts as too large",
         [] { CGroundMaterialMap m; return int(m.SetExtent(0, 0, -500, 500)) + 2 * int(m.IsEmpty()); }, 2},
        {"a width that is not a number counts as too large",
         [nan] { CGroundMaterialMap m; return int(m.SetExtent(0, 0, nan, 500)) + 2 * int(m.IsEmpty()); }, 2},
        {"a gap between grass and metal becomes grass",
         [] {
             CGroundMaterialMap m;
             m.SetExtent(0, 0, 170, 60);
             m.SetField(0, 0, 2);
             m.SetField(2, 0, 4);
             m.FillGaps();
             return m.GetField(1, 0);
         },
         2},
        {"a diagonal neighbour alone fills",
         [] {
             CGroundMaterialMap m;
             m.SetExtent(0, 0, 120, 120);
             m.SetField(1, 1, 3);
             m.FillGaps();
             return m.GetField(0, 0);
         },
         3},
        {"values filled earlier in the pass count",
         [] {
             CGroundMaterialMap m;
             m.SetExtent(0, 0, 220, 60);
             m.SetField(0, 0, 7);
             m.FillGaps();
             return m.GetField(3, 0);
         },
         7},
        {"a field with no known neighbour stays 10",
         [] {
             CGroundMaterialMap m;
             m.SetExtent(0, 0, 220, 60);
             m.FillGaps();
             return m.GetField(2, 0);
         },
         10},
        {"one column past a row is the next row's first field",
         [] {
             CGroundMaterialMap m;
             m.SetExtent(0, 0, 170, 120);
             m.SetField(0, 1, 6);
             return m.Lookup(50 + 3 * 50 + 10, 60);
         },
         6},
        {"beyond the last field", [] { CGroundMaterialMap m; m.SetExtent(0, 0, 170, 120); return m.Lookup(1e6f, 1e6f); },
         10},
        {"a coordinate that is not a number",
         [nan] { CGroundMaterialMap m; m.SetExtent(0, 0, 170, 120); m.SetField(0, 0, 2); return m.Lookup(nan, 60); },
         10},
        {"a triangle's centre is written too",
         [] {
             CGroundMaterialMap m;
             m.SetExtent(0, 0, 210, 60);
             // One triangle whose corners lie in fields 0 and 2 and whose centre lies in field 1.
             auto mesh = GroundMesh({{55, 55, 195, 95, 0.9f, 0.0f}});
             mesh->GetGroup(0).type = PT_LIST;
             mesh->GetGroup(0).Resize(3);
             m.FillFromMeshes({{mesh.get(), "metal_x_y"}}, KOEF);
             return m.GetField(1, 0);
         },
         4},
        {"vertices without weights write nothing",
         [] {
             CGroundMaterialMap m;
             m.SetExtent(0, 0, 210, 210);
             auto mesh = GroundMesh({{105, 105, 145, 145, 0.9f, 0}}, false);
             return m.FillFromMeshes({{mesh.get(), "grass_a_b"}}, KOEF) ? m.GetField(1, 1) : -1;
         },
         10},
        {"no mesh: nothing used", [] { CGroundMaterialMap m; m.SetExtent(0, 0, 210, 210); return int(m.FillFromMeshes({}, KOEF)); },
         0},
    };
    for (const SMapCase& c : cases)
        EXPECT_EQ(c.actual(), c.expected) << c.what;
}

TEST(CGroundMaterialMap, LaterMeshesOverwriteEarlierOnes)
{
    CGroundMaterialMap map;
    ASSERT_TRUE(map.SetExtent(0, 0, 210, 210));
    auto first = GroundMesh({{105, 105, 145, 145, 0.9f, 0}});
    auto second = GroundMesh({{105, 105, 145, 145, 0.9f, 0}});
    ASSERT_TRUE(map.FillFromMeshes({{first.get(), "grass_a_b"}, {second.get(), "metal_a_b"}}, KOEF));
    EXPECT_EQ(map.GetField(1, 1), 4);
    EXPECT_EQ(map.Lookup(120, 120), 4);
    map.Clear();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetWidth(), 0u);
    EXPECT_EQ(map.GetOriginX(), 0.0f);
    EXPECT_EQ(map.Lookup(120, 120), 10);
}

// The meshes are chosen by their materials in a real material manager: those that use the ground
// effect, enabled or not; then a whole build over a scene whose box a placed model gives.
class GroundMaterialScene : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        world = MakeContextWorld();
        ProgramManager& programs = world->materials.programs;
        programs.SetFileSystem(olk::g_vfs);
        world->archive.Write("effects.txt", "EFFECT_LIST\n EFFECT NAME \"ground_blend3_ga\" EFFECT_DESC_END\n"
                                            "EFFECT_LIST_END\nEFFECT_COMBINATIONS\n"
                                            " EFFECT_COMBINATION EFFECTS EFFECT \"ground_blend3_ga\" EFFECTS_END\n"
                                            "  SHADERS SHADERS_END\n EFFECT_COMBINATION_END\n"
                                            "EFFECT_COMBINATIONS_END\n");
        ASSERT_EQ(programs.LoadEffectList("effects.txt"), 0);
        koefId = programs.RegisterParameter("koef", PS_VERT_ATTRIB_GENERIC, PT_FLOAT, 1);
        ASSERT_GE(koefId, 0);
    }

    int Ground(const char* name, bool blended)
    {
        const int id = world->MakeMaterial(name, 1, 1, 1, 1, 0, false, true);
        if (blended) {
            Material material(&world->materials.textures);
            world->materials.materials.GetMaterial(material, id);
            material.AddEffectByName("ground_blend3_ga");
            material.name = name;
            const int blendedId = world->materials.materials.CreateMaterial(material, true);
            world->materials.materials.AddRef(blendedId);
            return blendedId;
        }
        return id;
    }

    // A mesh entry over the field square (column, row) of a map with origin 50.
    OptimizedMeshEntry Entry(int materialId, int column, int row, float w0, float w1)
    {
        return EntryAt(materialId, 55.0f + 50.0f * float(column), 55.0f + 50.0f * float(row), w0, w1);
    }
    // A mesh entry over the square of 40 from (x, y).
    OptimizedMeshEntry EntryAt(int materialId, float x, float y, float w0, float w1)
    {
        OptimizedMeshEntry entry;
        entry.mesh = GroundMesh({{x, y, x + 40, y + 40, w0, w1}}, true, koefId).release();
        entry.SetMaterial(materialId);
        return entry;
    }

    std::unique_ptr<SceneWorld> world;
    int koefId = -1;
};

TEST_F(GroundMaterialScene, OnlyMeshesOfTheGroundEffectAreUsed)
{
    MaterialManager& materials = world->materials.materials;
    const int grass = Ground("grass_pisek_metal", true);
    const int off = Ground("metal_grass_grass", true);
    materials.SetEffectEnabledByName(off, "ground_blend3_ga", false);
    const int plain = Ground("metal_metal_metal", false);
    std::vector<OptimizedMeshEntry> entries;
    entries.push_back(Entry(grass, 0, 0, 0.9f, 0));
    entries.push_back(Entry(off, 1, 0, 0.9f, 0));
    entries.push_back(Entry(plain, 2, 0, 0.9f, 0));
    entries.push_back(OptimizedMeshEntry());   // no mesh

    int koef = -1;
    const std::vector<CGroundMaterialMap::SGroundMesh> used =
        CGroundMaterialMap::CollectGroundMeshes(entries, materials, world->materials.programs, koef);
    EXPECT_EQ(koef, koefId);
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0].materialName, "grass_pisek_metal");
    EXPECT_EQ(used[1].materialName, "metal_grass_grass");

    CGroundMaterialMap map;
    ASSERT_TRUE(map.SetExtent(0, 0, 210, 60));
    ASSERT_TRUE(map.FillFromMeshes(used, koef));
    EXPECT_EQ(map.GetField(0, 0), 2);
    EXPECT_EQ(map.GetField(1, 0), 4);
    EXPECT_EQ(map.GetField(2, 0), 10);   // the plain mesh is not ground
    map.FillGaps();
    EXPECT_EQ(map.GetField(2, 0), 4);

    // An unknown weight parameter uses no mesh at all.
    ProgramManager empty;
    EXPECT_TRUE(CGroundMaterialMap::CollectGroundMeshes(entries, materials, empty, koef).empty());
    EXPECT_EQ(koef, -1);
    for (OptimizedMeshEntry& e : entries)
        e.Destroy();
}

TEST_F(GroundMaterialScene, BuildsOverAnEngineSceneAndEndsEmptyWithoutGround)
{
    UScene scene;
    BasicModelBase* model = world->models.Load("twomesh.mdl", true);
    ASSERT_NE(model, nullptr);
    // The fixture's quad stands 40 x 40 in the x-z plane about its origin: turned into the ground
    // plane and scaled by 5 it covers -100 .. 100 along x and y.
    Matrix4 place;
    place.MakeRotationDeg(90.0f, Vector3(1, 0, 0));
    place.Scale(5.0f);
    ASSERT_NE(scene.CreateModelNode(nullptr, model, &place, -1, false), nullptr);
    world->models.ReleaseModel(model, false);

    CGroundMaterialMap map;
    // Without a blended mesh the map ends empty.
    EXPECT_FALSE(map.BuildFromScene(scene, &world->materials.materials, &world->materials.programs));
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.Lookup(0, 0), 10);

    // The box the scene has now gives the origin; the grass lies on the map's first field: the one
    // pass of the gap filling carries it forward over every other field.
    const AABBox& box = scene.GetBoundingBox();
    ASSERT_LT(box.min.x, 0.0f);
    ASSERT_LT(box.min.y, 0.0f);
    const float originX = 50.0f * std::trunc(box.min.x * 0.02f - 1.0f);
    const float originY = 50.0f * std::trunc(box.min.y * 0.02f - 1.0f);
    const int grass = Ground("grass_pisek_metal", true);
    std::vector<OptimizedMeshEntry> entries;
    entries.push_back(EntryAt(grass, originX + 5.0f, originY + 5.0f, 0.9f, 0));
    auto* buckets = new std::vector<int>[size_t(grass + 1)];
    buckets[grass].push_back(0);
    scene.SetOptimizedData(&entries, buckets, grass + 1, nullptr, 0);
    ASSERT_TRUE(map.BuildFromScene(scene, &world->materials.materials, &world->materials.programs));
    EXPECT_EQ(map.GetOriginX(), originX);
    EXPECT_EQ(map.GetOriginY(), originY);
    EXPECT_EQ(map.GetWidth(), unsigned(std::trunc((box.max.x - map.GetOriginX()) * 0.02f + 1.0f)));
    ASSERT_FALSE(map.IsEmpty());
    for (unsigned row = 0; row < map.GetHeight(); ++row)
        for (unsigned column = 0; column < map.GetWidth(); ++column)
            EXPECT_EQ(map.GetField(column, row), 2) << column << ", " << row;
}

TEST(CGroundMaterialMap, BuildWithoutAnOwnerKeepsTheMap)
{
    CGroundMaterialMap map;
    ASSERT_TRUE(map.SetExtent(0, 0, 170, 60));
    map.SetField(1, 0, 2);
    map.Build();
    EXPECT_EQ(map.GetField(1, 0), 2);
    map.SetOwner(nullptr);
    map.Build();
    EXPECT_EQ(map.GetField(1, 0), 2);
}
