// The calculator's mesh entries and its three preparation passes on small authored meshes: rebuilt
// meshes, records, face maps, lit flags, primitive groups and placeholder textures.

#include "libvorrel/bsp/LightMapBase.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "tests/libvorrel/render/ModelMaterials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Runs the calculator's preparation passes on floors and walls of a few quads and compares what
// they leave behind: the rebuilt meshes, the per-entry records, the face groups and the texture
// list. A test creates a calculator, adds meshes and, where needed, lights and a profile, and then
// calls a pass; the meshes are changed in place, so the pointers in held show the result. The
// fixture installs the material and mesh managers before any calculator exists and removes them
// after it is gone. References are counted by hand: the calculator gets its own for each mesh,
// beside the one the test keeps.
struct Corner
{
    float p[3];
    float uv[2];
};

// Quads of four corners (counter-clockwise seen from the side the normal points to), one flat normal
// each, as one triangle list per primitive group.
struct QuadList
{
    std::vector<std::vector<Corner>> groups;   // four corners per quad

    // The first quad opens a group whether or not newGroup is set. Returning the list itself lets
    // calls be chained.
    QuadList& Quad(const Corner& a, const Corner& b, const Corner& c, const Corner& d, bool newGroup = false)
    {
        if (groups.empty() || newGroup)
            groups.emplace_back();
        groups.back().insert(groups.back().end(), {a, b, c, d});
        return *this;
    }
};

// The cross product of the edges from corner 0 to corners 1 and 2, scaled to length one. Corner 3
// is not looked at, so the quad has to be flat, and the first three corners must not lie on one
// line, or the length is zero. For a floor of half size h the edges (2h, 0, 0) and (2h, 2h, 0)
// give (0, 0, 4h * h), which becomes (0, 0, 1).
void Normal(const Corner* q, float* n)
{
    const float e1[3] = {q[1].p[0] - q[0].p[0], q[1].p[1] - q[0].p[1], q[1].p[2] - q[0].p[2]};
    const float e2[3] = {q[2].p[0] - q[0].p[0], q[2].p[1] - q[0].p[1], q[2].p[2] - q[0].p[2]};
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k)
        n[k] /= length;
}

// A registered mesh: position, texture coordinates, normal, and lightmap coordinates (the corners'
// uv again) when withLightmapCoords is set. One reference is the caller's.
MeshBase* MakeMesh(MeshManager& manager, const QuadList& quads, const char* name = "mesh",
                   bool withLightmapCoords = false)
{
    MeshBase* mesh = manager.CreateMesh(0, 0);
    mesh->SetName(name);
    // Eight floats per vertex, or ten with the lightmap coordinates. The vertex array below has
    // room for ten either way, so the optional pair must stay at its end.
    const int layout[VC_COUNT] = {3, 2, 3, 0, withLightmapCoords ? 2 : 0, 0, 0};
    mesh->SetVertexType(layout);
    size_t total = 0;
    for (const auto& group : quads.groups)
        total += group.size();
    mesh->ReserveVertices(int(total));
    mesh->ReserveGroups(int(quads.groups.size()));
    uint32_t base = 0;
    for (size_t g = 0; g < quads.groups.size(); ++g) {
        const std::vector<Corner>& corners = quads.groups[g];
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.Resize(int(corners.size() / 4 * 6));
        for (size_t q = 0; q < corners.size(); q += 4) {
            float n[3];
            Normal(&corners[q], n);
            for (size_t k = 0; k < 4; ++k) {
                const Corner& c = corners[q + k];
                const float v[10] = {c.p[0], c.p[1], c.p[2], c.uv[0], c.uv[1], n[0], n[1], n[2], c.uv[0], c.uv[1]};
                mesh->AddVertex(v);
            }
            // Both triangles keep the turning sense of the four corners, so they face the way of
            // the normal computed above. For the second quad q is 4: slots 6 to 11 receive base +
            // 4, 5, 6, 4, 6, 7.
            const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; ++k)
                group.SetIndex(int(q / 4 * 6) + k, base + uint32_t(q) + order[k]);
        }
        // Vertices of all groups lie in one array, so the next group's indices start after the
        // corners already added.
        base += uint32_t(corners.size());
        mesh->SetGroupMove(group, int(g));
    }
    return mesh;
}

// A floor square of the given half size at height z, seen from above.
QuadList Floor(float half, float z = 0)
{
    return QuadList().Quad({{-half, -half, z}, {0, 0}}, {{half, -half, z}, {1, 0}}, {{half, half, z}, {1, 1}},
                           {{-half, half, z}, {0, 1}});
}

// The floor, and a wall along its back edge facing -y.
QuadList FloorAndWall()
{
    // The wall joins the floor's primitive group, because newGroup is left out. A pass that ends
    // with two groups has therefore split them by itself.
    QuadList quads = Floor(100);
    quads.Quad({{-100, 100, 0}, {0, 0}}, {{100, 100, 0}, {1, 0}}, {{100, 100, 100}, {1, 1}},
               {{-100, 100, 100}, {0, 1}});
    return quads;
}

// The caller passes the new light straight to AddLight and does not delete it. The inner cutoff is
// half of cutoff2, taken at 90 at most: 30 gives 15, while 120 and 180 both give 45. Full
// brightness reaches half as far as the light's end.
LightmapLight* MakeLight(int kind, const Vector3& at, const Vector3& direction, float end, float cutoff2 = 180.0f)
{
    auto* light = new LightmapLight;
    light->kind = kind;
    light->position[0] = at.x;
    light->position[1] = at.y;
    light->position[2] = at.z;
    light->direction[0] = direction.x;
    light->direction[1] = direction.y;
    light->direction[2] = direction.z;
    light->color[0] = light->color[1] = light->color[2] = 0.5f;
    light->fullRadius = end / 2;
    light->endRadius = end;
    light->cutoff = std::min(cutoff2, 90.0f) / 2;
    light->cutoff2 = cutoff2;
    return light;
}

// The layout puts the position first in the vertex. The result is in the mesh's own space, without
// the entry's transform.
Vector3 VertexPosition(const MeshBase& mesh, int v)
{
    const float* p = mesh.GetVertex(v);
    return Vector3(p[0], p[1], p[2]);
}

// Holds the managers, one plain material and the test's mesh references. The calculator is left to
// each test, since density, supersampling and size limit differ between them.
class LightMapPrepare : public testing::Test
{
protected:
    void SetUp() override
    {
        SceneResources resources;
        resources.materials = &materials.materials;
        resources.meshes = &meshes;
        SceneResources::Install(&resources);
        material = MakeMaterial("stone", BM_NONE);
    }
    void TearDown() override
    {
        // The calculator must be gone before the test's own references are given back and the
        // managers are uninstalled.
        calc.reset();
        for (MeshBase*& mesh : held)
            meshes.ReleaseMesh(mesh, true);
        SceneResources::Install(nullptr);
    }

    int MakeMaterial(const char* name, int blendMode)
    {
        Material m(&materials.textures);
        m.name = name;
        m.blendMode = blendMode;
        // The extra reference keeps the material alive when the calculator drops the one it took
        // for an entry.
        const int id = materials.materials.CreateMaterial(m, true);
        materials.materials.AddRef(id);
        return id;
    }

    std::unique_ptr<LightMapBase> NewCalculator(int density = 4, int supersample = 1, int maxSize = 128)
    {
        // The final argument selects the CPU bake, so these tests need no GL context.
        return std::make_unique<LightMapBase>(100.0f, 3, 1, density, supersample, maxSize, uint8_t(1));
    }

    // Hands the calculator its own reference to mesh; the test keeps one too.
    void Add(MeshBase* mesh, const Matrix4* transform = nullptr, int materialId = -2, uint8_t casterOnly = 0,
             uint8_t flip = 0)
    {
        meshes.AddRef(mesh);
        held.push_back(mesh);
        // A materialId of -2 stands for the fixture's stone material; 0 cannot play that part, as
        // the grouping test passes it as a real argument. The node index equals the entry's
        // number.
        calc->AddMesh(mesh, olk::CAString(mesh->GetName().c_str()), int(calc->meshes.size()),
                      materialId == -2 ? material : materialId, transform, casterOnly, flip);
    }

    ModelMaterials materials;
    MeshManager meshes;
    std::vector<MeshBase*> held;
    std::unique_ptr<LightMapBase> calc;
    int material = -1;
};

}  // namespace

TEST_F(LightMapPrepare, MeshesHoldTheirReferencesUntilReleased)
{
    calc = NewCalculator();
    MeshBase* mesh = MakeMesh(meshes, Floor(50));
    // Both counts are taken before anything is handed over, so they are also the values to come
    // back to after Finish.
    const int meshRefs = mesh->GetRefCount();
    const int materialRefs = materials.GetRefCount(material);
    Matrix4 move;
    move.MakeTranslation(10, 20, 30);
    // AddMesh takes over this reference and adds none for the mesh: the count ends at one more
    // than before, not two. For the material it adds a reference by itself.
    meshes.AddRef(mesh);
    calc->AddMesh(mesh, "floor", 3, material, &move, 0, 1);
    move.MakeTranslation(0, 0, 0);   // the calculator keeps its own copy
    ASSERT_EQ(calc->meshes.size(), 1u);
    const LightmapMeshEntry& entry = calc->meshes[0];
    EXPECT_EQ(std::string(entry.name.c_str()), "floor");
    EXPECT_EQ(entry.nodeIndex, 3);
    EXPECT_EQ(entry.flipWinding, 1);
    ASSERT_NE(entry.transform, nullptr);
    // Elements 12 to 14 hold the translation, so 14 is the z of 30, and the inverse has -10 at the
    // x in element 12.
    EXPECT_EQ((*entry.transform)[14], 30.0f);
    ASSERT_NE(entry.inverseTransform, nullptr);
    EXPECT_EQ((*entry.inverseTransform)[12], -10.0f);
    EXPECT_EQ(materials.GetRefCount(material), materialRefs + 1);
    EXPECT_EQ(mesh->GetRefCount(), meshRefs + 1);

    // No pass has run here, so the mark is set by hand to show that Finish clears it together with
    // the meshes and the light list.
    calc->prepared = 1;
    calc->AddLight(MakeLight(LightmapLight::KIND_OMNI, Vector3(0, 0, 10), Vector3(0, 0, 1), 100), 0);
    calc->Finish(1);
    EXPECT_TRUE(calc->meshes.empty());
    EXPECT_EQ(calc->prepared, 0);
    EXPECT_TRUE(calc->lightLists[0].empty());
    EXPECT_EQ(materials.GetRefCount(material), materialRefs);
    EXPECT_EQ(mesh->GetRefCount(), meshRefs);

    calc->prepared = 1;
    calc->ReleaseMeshes();   // nothing left: only the mark goes
    EXPECT_EQ(calc->prepared, 0);
    // This mesh was never put in held, so TearDown does not know of it and the test gives back its
    // reference itself.
    meshes.ReleaseMesh(mesh, true);
}

TEST_F(LightMapPrepare, CalculateRebuildsEveryMeshGroupByGroup)
{
    calc = NewCalculator();
    calc->faceMapFlags = 3;
    Matrix4 move;
    move.MakeTranslation(300, 0, 0);
    Add(MakeMesh(meshes, FloorAndWall(), "room"));
    Add(MakeMesh(meshes, Floor(40), "rug"), &move);
    // Copied number by number, because the pass rebuilds this very mesh and its box with it.
    const float originalBox[2][3] = {{held[1]->GetBoxMin()[0], held[1]->GetBoxMin()[1], held[1]->GetBoxMin()[2]},
                                     {held[1]->GetBoxMax()[0], held[1]->GetBoxMax()[1], held[1]->GetBoxMax()[2]}};
    // The profile has to be chosen before the pass, as its name goes into the texture names:
    // room_0, day and number 0 make room_0-day_0.tga.
    calc->SelectProfile("day");
    calc->Calculate("room_0", 1, 1, 0, 0);

    ASSERT_EQ(calc->prepared, 1);
    EXPECT_EQ(calc->baseName, "room_0");
    EXPECT_EQ(calc->lightmapMeshCount, 2);
    EXPECT_EQ(calc->meshInputCount, 2);
    EXPECT_EQ(calc->lightmapToMesh, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(calc->meshToLightmap, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(std::vector<int32_t>(std::begin(calc->textureParams), std::end(calc->textureParams)),
              (std::vector<int32_t>{1, 1, 0, 0, 0, 1}));
    ASSERT_GE(calc->textureCount, 1);
    ASSERT_EQ(calc->profiles[0].textureIds.size(), size_t(calc->textureCount));
    EXPECT_EQ(calc->lightmapImages[size_t(calc->profiles[0].textureIds[0])].name, "room_0-day_0.tga");

    const int triangleCounts[2] = {4, 2};
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        MeshBase& mesh = *calc->meshes[size_t(m)].mesh;
        const LightmapMeshRecord& record = calc->lightmapMeshes[size_t(m)];
        int groupCount = 0, vertexCount = 0;
        // faceSet is the number of the primitive group a face group became, with three indices per
        // face. Vertices are not shared between face groups, so their lists add up to the mesh's
        // vertex count.
        for (const auto& group : calc->groups)
            if (group->mesh == m) {
                ++groupCount;
                vertexCount += int(group->vertices.size());
                EXPECT_EQ(mesh.GetGroup(group->faceSet).count, int(group->faces.size()) * 3);
            }
        EXPECT_EQ(groupCount, m == 0 ? 2 : 1);   // the floor and the wall face different axes
        EXPECT_EQ(mesh.GetGroupCount(), groupCount);
        EXPECT_EQ(mesh.GetVertexCount(), vertexCount);
        EXPECT_EQ(record.vertexCount, vertexCount);
        EXPECT_EQ(mesh.GetTriangleCount(), triangleCounts[m]);
        EXPECT_EQ(calc->meshes[size_t(m)].triangles.size(), size_t(triangleCounts[m]) * 3);
        EXPECT_GE(record.textureIndex, 0);
        ASSERT_TRUE(mesh.HasVertexComponent(VC_TEX1, 2));
        ASSERT_TRUE(mesh.HasVertexComponent(VC_TEX0, 2));
        ASSERT_EQ(record.texCoords.size(), size_t(vertexCount) * 2);
        // Offsets count floats from the start of a vertex. The coordinates are stored twice, in
        // the mesh and in the record, and both copies must agree.
        const int lightmapOffset = mesh.GetComponentOffset(VC_TEX1);
        for (int v = 0; v < vertexCount; ++v) {
            const float* lm = mesh.GetVertex(v) + lightmapOffset;
            EXPECT_EQ(lm[0], record.texCoords[size_t(v) * 2]);
            EXPECT_EQ(lm[1], record.texCoords[size_t(v) * 2 + 1]);
            EXPECT_TRUE(lm[0] >= 0.0f && lm[0] <= 1.0f && lm[1] >= 0.0f && lm[1] <= 1.0f);
            // Floor vertices keep their upward normal, wall vertices their normal towards -y.
            const float* n = mesh.GetVertex(v) + mesh.GetComponentOffset(VC_NORMAL);
            // Height alone cannot tell the two apart, since the wall's lower edge also lies at z =
            // 0; the normal decides.
            const bool floor = VertexPosition(mesh, v).z == 0.0f && n[2] > 0.5f;
            EXPECT_TRUE(floor || (n[1] < -0.99f)) << v;
        }
        // The face maps are each other's inverse.
        const std::vector<int32_t>& oldToNew = calc->oldToNewFace[size_t(m)];
        const std::vector<int32_t>& newToOld = calc->newToOldFace[size_t(m)];
        ASSERT_EQ(oldToNew.size(), size_t(triangleCounts[m]));
        for (size_t t = 0; t < oldToNew.size(); ++t) {
            ASSERT_GE(oldToNew[t], 0);
            EXPECT_EQ(newToOld[size_t(oldToNew[t])], int32_t(t));
        }
    }
    // The moved rug is rebuilt in its own space: its box is where it was.
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(held[1]->GetBoxMin()[k], originalBox[0][k]);
        EXPECT_FLOAT_EQ(held[1]->GetBoxMax()[k], originalBox[1][k]);
    }
    // The working arrays describe the rebuilt meshes in world space.
    const LightmapMeshInput& rug = calc->meshInputs[1];
    // The rug reaches from -40 to 40 in its own space and is moved by 300, so its smallest world x
    // is 260; the check at 259 leaves one unit for rounding.
    EXPECT_EQ(rug.vertexCount, held[1]->GetVertexCount());
    for (const Vector3& p : rug.positions)
        EXPECT_GE(p.x, 259.0f);
    for (const auto& group : calc->groups)
        for (const LightmapGroupVertex& record : group->vertices)
            EXPECT_LT(record.vertex, calc->meshInputs[size_t(group->mesh)].vertexCount);
}

TEST_F(LightMapPrepare, EntriesOutsideGroupingKeepARecordWithoutGroups)
{
    calc = NewCalculator();
    const int screen = MakeMaterial("glow", BM_SCREEN);
    const int blended = MakeMaterial("glass", BM_DEFAULT);
    Add(MakeMesh(meshes, Floor(50), "floor"));
    // This crate has the floor's material and is no caster, so it is the name that keeps it out of
    // the grouping.
    Add(MakeMesh(meshes, Floor(20, 10), "crate_NO_LIGHTMAP"));
    Add(MakeMesh(meshes, Floor(20, 20), "caster"), nullptr, -2, 1);
    Add(MakeMesh(meshes, Floor(20, 30), "glow"), nullptr, screen);
    Add(MakeMesh(meshes, Floor(20, 40), "glass"), nullptr, blended);
    Add(MakeMesh(meshes, Floor(20, 50), "plain"), nullptr, 0);
    // The second argument decides whether blended materials are grouped: 0 here leaves the glass
    // out, 1 further down lets it in.
    calc->Calculate("scene", 0, 1, 0, 0);

    // The caster alone has no record, so entries 3, 4 and 5 move to records 2, 3 and 4. The others
    // left out of the grouping still keep theirs.
    EXPECT_EQ(calc->meshToLightmap, (std::vector<int32_t>{0, 1, -1, 2, 3, 4}));
    EXPECT_EQ(calc->lightmapToMesh, (std::vector<int32_t>{0, 1, 3, 4, 5}));
    EXPECT_EQ(calc->lightmapMeshCount, 5);
    std::set<int32_t> grouped;
    for (const auto& group : calc->groups)
        grouped.insert(group->mesh);
    EXPECT_EQ(grouped, std::set<int32_t>{0});
    // Records 1 to 4 belong to the crate, the glow, the glass and the plain floor. With no texture
    // index they also hold no vertices and no coordinates.
    for (int r = 1; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(calc->lightmapMeshes[size_t(r)].textureIndex, -1);
        EXPECT_EQ(calc->lightmapMeshes[size_t(r)].vertexCount, 0);
        EXPECT_TRUE(calc->lightmapMeshes[size_t(r)].texCoords.empty());
    }
    for (size_t e = 1; e < held.size(); ++e)
        EXPECT_FALSE(held[e]->HasVertexComponent(VC_TEX1, 2)) << e;   // left as it was
    EXPECT_EQ(calc->meshInputs[1].material, -1);

    // Blended materials take part when asked to; screen blending never does.
    calc->Calculate("scene", 1, 1, 0, 0);
    grouped.clear();
    for (const auto& group : calc->groups)
        grouped.insert(group->mesh);
    // Entry 4 is the glass. The glow stays out for its screen blending, and entry 5, whose
    // material is 0, stays out as well.
    EXPECT_EQ(grouped, (std::set<int32_t>{0, 4}));
}

TEST_F(LightMapPrepare, LitFlagsFollowTheLights)
{
    // One floor and at most one light; kind 0 means that no light is added.
    struct Case
    {
        const char* what;
        int kind;
        Vector3 at, direction;
        float end, cutoff2;
        uint8_t flip;
        bool lit;
    };
    // The floor reaches from -50 to 50 and faces up. The omni beside it is 70 across and 10 above
    // the nearest edge, about 70.7 away and within its reach of 100. A flipped floor turns its
    // back to the light above. A spot pointing away is ruled out at a cutoff2 of 30 but no longer
    // at 120. Parallel lights are judged by direction alone, so a reach of 0 does not matter.
    const Case cases[] = {
        {"no light", 0, {}, {}, 0, 0, 0, false},
        {"omni above", LightmapLight::KIND_OMNI, {0, 0, 50}, {0, 0, 1}, 100, 180, 0, true},
        {"omni above, flipped floor", LightmapLight::KIND_OMNI, {0, 0, 50}, {0, 0, 1}, 100, 180, 1, false},
        {"omni below", LightmapLight::KIND_OMNI, {0, 0, -50}, {0, 0, 1}, 100, 180, 0, false},
        {"omni out of reach", LightmapLight::KIND_OMNI, {0, 0, 500}, {0, 0, 1}, 100, 180, 0, false},
        {"omni beside, in reach", LightmapLight::KIND_OMNI, {120, 0, 10}, {0, 0, 1}, 100, 180, 0, true},
        {"narrow spot away", LightmapLight::KIND_SPOT, {0, 0, 50}, {0, 0, 1}, 100, 30, 0, false},
        {"narrow spot down", LightmapLight::KIND_SPOT, {0, 0, 50}, {0, 0, -1}, 100, 30, 0, true},
        {"wide spot away", LightmapLight::KIND_SPOT, {0, 0, 50}, {0, 0, 1}, 100, 120, 0, true},
        {"parallel down", LightmapLight::KIND_PARALLEL, {0, 0, 0}, {0, 0, -1}, 0, 180, 0, true},
        {"parallel up", LightmapLight::KIND_PARALLEL, {0, 0, 0}, {0, 0, 1}, 0, 180, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh calculator per case keeps an earlier case's light and mesh out of the result.
        // The meshes in held pile up until TearDown.
        calc = NewCalculator();
        Add(MakeMesh(meshes, Floor(50)), nullptr, -2, 0, c.flip);
        if (c.kind)
            calc->AddLight(MakeLight(c.kind, c.at, c.direction, c.end, c.cutoff2), 0);
        // The third argument is 0, so the grouping depends on the lit flags. Tests that pass 1
        // there get their flat groups without adding a light.
        calc->Calculate("lit", 1, 0, 0, 0);
        const LightmapMeshInput& input = calc->meshInputs[0];
        // One flag per triangle; the floor's two triangles must agree in every case.
        ASSERT_EQ(input.lit.size(), 2u);
        EXPECT_EQ(input.lit[0], c.lit ? 1 : 0);
        EXPECT_EQ(input.lit[1], c.lit ? 1 : 0);
        // Unlit triangles share one group of a single texel.
        ASSERT_EQ(calc->groups.size(), 1u);
        EXPECT_EQ(calc->groups[0]->planar, c.lit ? 1 : 0);
        if (!c.lit) {
            EXPECT_EQ(calc->groups[0]->area, 0);
            EXPECT_EQ(calc->groups[0]->width, 1);
        }
    }
}

// With 1 as its last argument, Calculate groups the faces and rebuilds the mesh, and the
// calculator counts as prepared, but no texture is made and the vertices gain no lightmap
// coordinates. Floor and wall need four vertices each, eight in all.
TEST_F(LightMapPrepare, GroupsOnlyRebuildsWithoutCoordinatesOrTextures)
{
    calc = NewCalculator();
    Add(MakeMesh(meshes, FloorAndWall()));
    calc->Calculate("shape", 1, 1, 0, 1);
    EXPECT_EQ(calc->prepared, 1);
    EXPECT_EQ(calc->textureCount, 0);
    EXPECT_TRUE(calc->lightmapImages.empty());
    EXPECT_EQ(calc->lightmapMeshes[0].textureIndex, -1);
    EXPECT_EQ(calc->groups.size(), 2u);
    EXPECT_EQ(held[0]->GetGroupCount(), 2);
    EXPECT_EQ(held[0]->GetVertexCount(), 8);
    EXPECT_FALSE(held[0]->HasVertexComponent(VC_TEX1, 2));
}

TEST_F(LightMapPrepare, CalculatedMeshesBakeBrighterNearTheLight)
{
    calc = NewCalculator(8, 2, 64);
    Add(MakeMesh(meshes, Floor(100)));
    const float ambient[3] = {0.1f, 0.1f, 0.1f};
    calc->SetAmbient(ambient);
    // The light has to be there before Calculate, which here groups by the lit flags.
    calc->AddLight(MakeLight(LightmapLight::KIND_OMNI, Vector3(-90, -90, 30), Vector3(0, 0, 1), 250), 0);
    calc->Calculate("bake", 1, 0, 1, 0);
    // The fourth argument is 1 in this test, and the name pattern then includes the texture's
    // size, which the shorter names in other tests lack.
    EXPECT_EQ(calc->nameFormat, "%s-%dx%d-%s_%d.tga");
    ASSERT_EQ(calc->textureCount, 1);
    EXPECT_EQ(calc->lightmapImages[0].name.rfind("bake-", 0), 0u);
    calc->BakeCpu();

    // The texel under each corner of the rebuilt floor, by its lightmap coordinates.
    const MeshBase& mesh = *calc->meshes[0].mesh;
    const LightmapImage& image = calc->lightmapImages[size_t(calc->GetTextureId(0))];
    // Finds the first vertex at the corner's x and y and gives the baked value there, or -1 if
    // there is none. Comparing floats exactly works because the mesh has no transform and the
    // rebuild keeps its positions.
    auto texelAt = [&](const Vector3& corner) {
        for (int v = 0; v < mesh.GetVertexCount(); ++v) {
            const Vector3 p = VertexPosition(mesh, v);
            if (p.x != corner.x || p.y != corner.y)
                continue;
            const float* uv = mesh.GetVertex(v) + mesh.GetComponentOffset(VC_TEX1);
            // A coordinate of exactly 1 would give a column one past the last, so it is held to
            // width - 1; rows are treated alike.
            const int x = std::clamp(int(uv[0] * image.width), 0, image.width - 1);
            const int y = std::clamp(int(uv[1] * image.height), 0, image.height - 1);
            return int(image.pixels[size_t(y) * size_t(image.width) + size_t(x)]);
        }
        return -1;
    };
    // The light is about 33 from the near corner, 193 from the side corner and 270 from the far
    // one. With an end radius of 250 the side corner is still reached, while the far one is left
    // with the ambient light.
    const int near = texelAt(Vector3(-100, -100, 0));
    const int far = texelAt(Vector3(100, 100, 0));
    const int side = texelAt(Vector3(100, -100, 0));
    EXPECT_GT(near, side);
    EXPECT_GT(side, far);   // the far corner is beyond the light's reach
}

TEST_F(LightMapPrepare, PrimitiveGroupsBecomeFaceGroups)
{
    calc = NewCalculator();
    QuadList quads = Floor(100);
    // These corners run the other way round than in FloorAndWall, so the wall faces +y as
    // authored. The final true puts it in a primitive group of its own.
    quads.Quad({{-100, 100, 0}, {0, 0}}, {{-100, 100, 100}, {0, 1}}, {{100, 100, 100}, {1, 1}},
               {{100, 100, 0}, {1, 0}}, true);
    MeshBase* mesh = MakeMesh(meshes, quads);
    // Read before the pass, because the entry is added with flip set and the pass swaps the first
    // and third index of a triangle in the mesh itself.
    const uint32_t firstBefore = mesh->GetGroup(1).GetIndex(0);
    const uint32_t thirdBefore = mesh->GetGroup(1).GetIndex(2);
    Add(mesh, nullptr, -2, 0, 1);
    calc->CalculateFromPrimitiveGroups("prims", 1);

    EXPECT_EQ(calc->prepared, 1);
    ASSERT_EQ(calc->groups.size(), 2u);
    std::set<int> sets;
    for (const auto& group : calc->groups) {
        sets.insert(group->faceSet);
        EXPECT_EQ(group->planar, 1);
        // Each quad has four vertices but six indices, and this pass records the indices, so a
        // corner shared by both triangles appears twice.
        EXPECT_EQ(group->vertices.size(), 6u);   // one record per index
        EXPECT_GT(group->radius, 0.0f);
    }
    EXPECT_EQ(sets, (std::set<int>{0, 1}));
    // The winding is turned in the mesh's own indices.
    EXPECT_EQ(mesh->GetGroup(1).GetIndex(0), thirdBefore);
    EXPECT_EQ(mesh->GetGroup(1).GetIndex(2), firstBefore);
    ASSERT_TRUE(mesh->HasVertexComponent(VC_TEX1, 2));
    EXPECT_EQ(mesh->GetVertexCount(), 8);   // the vertices stay
    std::set<std::pair<float, float>> coords;
    for (int v = 0; v < mesh->GetVertexCount(); ++v) {
        const float* uv = mesh->GetVertex(v) + mesh->GetComponentOffset(VC_TEX1);
        // The bounds are strict: no corner may lie on the very border of the texture.
        EXPECT_TRUE(uv[0] > 0.0f && uv[0] < 1.0f && uv[1] > 0.0f && uv[1] < 1.0f) << v;
        coords.insert({uv[0], uv[1]});
    }
    EXPECT_EQ(coords.size(), 8u);   // the two groups lie apart in the texture
    // The coordinates go into the mesh alone here; the record's own copy stays empty, unlike after
    // Calculate.
    EXPECT_TRUE(calc->lightmapMeshes[0].texCoords.empty());
    EXPECT_GE(calc->lightmapMeshes[0].textureIndex, 0);
}

TEST_F(LightMapPrepare, PlaceholderTexturesSizeTheLightmaps)
{
    calc = NewCalculator();
    TextureCreateDesc desc;
    desc.width = desc.height = 4;
    desc.internalFormat = 0x8040;
    // The size comes from the name, not from the 4 by 4 texture behind it. A name without a size,
    // such as the plain one below, leads to 1024 by 1024, and the calculator's limit of 128 does
    // not apply.
    desc.name = "Textures/dummy-512x256.tga";
    const int wide = materials.textures.CreateTexture(desc);
    desc.name = "Textures/plain.tga";
    const int plain = materials.textures.CreateTexture(desc);
    ASSERT_GE(wide, 0);
    ASSERT_GE(plain, 0);
    const int wideMaterial = materials.materials.AddLightmap(material, wide, 1);
    const int plainMaterial = materials.materials.AddLightmap(MakeMaterial("other", BM_NONE), plain, 1);
    // The version with a lightmap stage must be a material of its own, or the shared stone
    // material would show the placeholder too.
    ASSERT_NE(wideMaterial, material);
    materials.materials.AddRef(wideMaterial);
    materials.materials.AddRef(plainMaterial);

    // A quarter turn about z: x goes to y.
    const Matrix4 turn(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    QuadList quads = Floor(50);
    quads.Quad({{-50, 60, 0}, {0.25f, 0.5f}}, {{50, 60, 0}, {0.75f, 0.5f}}, {{50, 90, 0}, {0.75f, 0.75f}},
               {{-50, 90, 0}, {0.25f, 0.75f}}, true);
    Add(MakeMesh(meshes, quads, "turned", true), &turn, wideMaterial);
    Add(MakeMesh(meshes, Floor(10), "upright", true), nullptr, plainMaterial);
    Add(MakeMesh(meshes, Floor(10), "again", true), nullptr, wideMaterial);
    calc->SelectProfile("night");
    calc->CalculateFromDummyTextures("hall");

    EXPECT_EQ(calc->prepared, 1);
    ASSERT_EQ(calc->textureCount, 2);
    const std::vector<int32_t>& ids = calc->profiles[0].textureIds;
    ASSERT_EQ(ids.size(), 2u);
    const LightmapImage& first = calc->lightmapImages[size_t(ids[0])];
    const LightmapImage& second = calc->lightmapImages[size_t(ids[1])];
    // The name says 512x256, and the texture is expected 256 wide and 512 high, the two numbers in
    // the other order.
    EXPECT_EQ(std::tie(first.width, first.height), std::make_tuple(256, 512));
    EXPECT_EQ(std::tie(second.width, second.height), std::make_tuple(1024, 1024));
    EXPECT_EQ(first.name, "hall-night_0.tga");
    EXPECT_EQ(second.name, "hall-night_1.tga");
    EXPECT_EQ(calc->lightmapMeshes[0].textureIndex, 0);
    EXPECT_EQ(calc->lightmapMeshes[1].textureIndex, 1);
    EXPECT_EQ(calc->lightmapMeshes[2].textureIndex, 0);   // the placeholder's texture is shared

    // The entries' materials show the lightmap textures in their lightmap stages.
    for (int e = 0; e < 3; ++e) {
        SCOPED_TRACE(e);
        // The id is read from the entry after the pass, since its material must now show the new
        // lightmap texture instead of the placeholder.
        const int id = calc->meshes[size_t(e)].material;
        Material m(&materials.textures);
        ASSERT_TRUE(materials.materials.GetMaterial(m, id));
        ASSERT_GE(m.lightmapStage, 0);
        const char* name = materials.textures.GetTextureName(materials.materials.GetTextureIndex(id, m.lightmapStage));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::string(name), e == 1 ? second.name : first.name);
    }

    // Coordinates under the quarter turn: swapped, then u mirrored.
    const MeshBase& turned = *held[0];
    // Vertex 4 opens the second quad with (0.25, 0.5). Swapping gives (0.5, 0.25), and mirroring u
    // turns 0.5 into 1 - 0.5, the same value. The mirroring therefore shows in the group's
    // position below: without it u would run from 0.5 to 0.75 and x would be 128, not 64.
    const float* uv = turned.GetVertex(4) + turned.GetComponentOffset(VC_TEX1);
    EXPECT_FLOAT_EQ(uv[0], 0.5f);
    EXPECT_FLOAT_EQ(uv[1], 0.25f);
    const float* untouched = held[1]->GetVertex(2) + held[1]->GetComponentOffset(VC_TEX1);
    EXPECT_FLOAT_EQ(untouched[0], 1.0f);

    // One group per primitive group, placed by the coordinates.
    ASSERT_EQ(calc->groups.size(), 4u);
    // Groups follow the entries and, within one, its primitive groups: two for the turned mesh and
    // one for each of the others. Index 1 is thus the turned mesh's second quad.
    const LightmapGroup& inner = *calc->groups[1];
    EXPECT_EQ(inner.mesh, 0);
    EXPECT_EQ(inner.faceSet, 1);
    EXPECT_EQ(inner.x, 64);           // u from 0.25 to 0.5 of 256
    EXPECT_EQ(inner.y, 128);          // v from 0.25 to 0.75 of 512
    EXPECT_EQ(inner.width, 128 - 64 + 1);
    EXPECT_EQ(inner.height, 384 - 128 + 1);
    // Gives back the two references taken by hand at the start of the test.
    materials.materials.Release(wideMaterial, false);
    materials.materials.Release(plainMaterial, false);
}

// With nothing to work on, a pass has to return before it stores the base name or sets the
// prepared mark. A single entry with a null mesh counts as nothing as well.
TEST_F(LightMapPrepare, PassesWithoutMeshesChangeNothing)
{
    calc = NewCalculator();
    calc->Calculate("none", 1, 1, 0, 0);
    calc->CalculateFromPrimitiveGroups("none", 1);
    calc->CalculateFromDummyTextures("none");
    EXPECT_EQ(calc->prepared, 0);
    EXPECT_TRUE(calc->baseName.empty());
    calc->AddMesh(nullptr, "empty", 0, material, nullptr, 0, 0);
    calc->Calculate("none", 1, 1, 0, 0);
    EXPECT_EQ(calc->prepared, 0);
    EXPECT_TRUE(calc->lightmapMeshes.empty());
}

TEST_F(LightMapPrepare, ReportsItsOwnMemory)
{
    calc = NewCalculator();
    Add(MakeMesh(meshes, Floor(50)));
    // The pass fills the record's coordinates, so that there is allocated memory to report.
    calc->Calculate("memory", 1, 1, 0, 0);
    MemoryUsageReport report;
    calc->ReportMemory(report);
    const MemoryUsageReport::Entry* own = report.Find("LightMapBase");
    const MemoryUsageReport::Entry* alloc = report.Find("LightMapAlloc");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(alloc, nullptr);
    EXPECT_EQ(own->bytes, uint32_t(sizeof(LightMapBase)));
    // A lower bound, as the figure may cover other arrays besides the coordinates. The object
    // itself is reported apart, with exactly its own size.
    EXPECT_GE(alloc->bytes, uint32_t(calc->lightmapMeshes[0].texCoords.size() * sizeof(float)));
}
