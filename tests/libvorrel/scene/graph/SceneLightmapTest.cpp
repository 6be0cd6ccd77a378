// A room of a floor and a box lit by one shadowing point light: its model leaves handed to a lightmap
// calculator record by record, the lightmap baked on the CPU against the room's face tree, the
// rebuilt meshes taken back with lightmap materials, and the room drawn by Mesa into a 256 x 256
// framebuffer.

#define GL_GLEXT_PROTOTYPES   // framebuffer objects through the GL 3.0 functions, linked directly
#include "libvorrel/scene/graph/SceneNode.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneView.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr unsigned FLAG_FLIP_WINDING = 0x10;
constexpr unsigned FLAG_NO_LIGHTMAP = 0x20;

// A mesh of positions and normals: quads of four counter-clockwise corners with one normal each, as
// one triangle list.
MeshBase* MakeQuads(MeshManager& meshes, const std::vector<std::array<Vector3, 4>>& quads)
{
    MeshBase* mesh = meshes.CreateMesh(0, 0);
    const int layout[VC_COUNT] = {3, 0, 3, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    mesh->ReserveVertices(int(quads.size() * 4));
    PrimitiveGroup group;
    group.type = PT_LIST;
    group.Resize(int(quads.size() * 6));
    for (size_t q = 0; q < quads.size(); ++q) {
        const std::array<Vector3, 4>& c = quads[q];
        Vector3 e1(c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z);
        Vector3 e2(c[2].x - c[0].x, c[2].y - c[0].y, c[2].z - c[0].z);
        Vector3 n;
        e1.Cross(e2, n);
        n.Normalize();
        for (const Vector3& p : c) {
            const float vertex[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
            mesh->AddVertex(vertex);
        }
        const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k)
            group.SetIndex(int(q * 6) + k, uint32_t(q * 4) + order[k]);
    }
    mesh->ReserveGroups(1);
    mesh->SetGroupMove(group, 0);
    return mesh;
}

// The closed box a..b with outward faces.
MeshBase* MakeBox(MeshManager& meshes, const Vector3& a, const Vector3& b)
{
    return MakeQuads(meshes, {
        {Vector3(a.x, a.y, a.z), Vector3(b.x, a.y, a.z), Vector3(b.x, a.y, b.z), Vector3(a.x, a.y, b.z)},
        {Vector3(b.x, b.y, a.z), Vector3(a.x, b.y, a.z), Vector3(a.x, b.y, b.z), Vector3(b.x, b.y, b.z)},
        {Vector3(a.x, b.y, a.z), Vector3(a.x, a.y, a.z), Vector3(a.x, a.y, b.z), Vector3(a.x, b.y, b.z)},
        {Vector3(b.x, a.y, a.z), Vector3(b.x, b.y, a.z), Vector3(b.x, b.y, b.z), Vector3(b.x, a.y, b.z)},
        {Vector3(a.x, b.y, a.z), Vector3(b.x, b.y, a.z), Vector3(b.x, a.y, a.z), Vector3(a.x, a.y, a.z)},
        {Vector3(a.x, a.y, b.z), Vector3(b.x, a.y, b.z), Vector3(b.x, b.y, b.z), Vector3(a.x, b.y, b.z)},
    });
}

const FaceTreeKind KINDS[] = {{"floor_", 0, 0, 1}, {"box_", 0, 0, 2}};

class SceneLightmap : public testing::Test
{
protected:
    void SetUp() override
    {
        world = MakeContextWorld();
        // The lightmap effect without programs: its texture is drawn by the fixed pipeline.
        world->materials.programs.RegisterEffect("lightmap", nullptr);
        scene = std::make_unique<UScene>();
        camera = AddActiveCamera(*scene, SceneTarget::SIZE, Vector3(0, 0, 420), Vector3(0, 1, 0));
    }
    void TearDown() override
    {
        calc.reset();
        scene.reset();
        for (MeshBase*& mesh : meshes)
            world->meshes.ReleaseMesh(mesh, true);
        world.reset();
    }

    // A model node under the room with one leaf of mesh; the leaf is returned.
    SceneNode* AddLeaf(MeshBase* mesh, int material, const Matrix4* matrix = nullptr)
    {
        SceneNode* model = scene->CreateNodeOfType(SceneNode::TYPE_MODEL_NODE);
        room->AddChild(model, matrix);
        meshes.push_back(mesh);
        return scene->CreateLeaf(model, mesh, material, nullptr, -1);
    }

    // A floor slab 400 x 400 with its top at height 0, a box on it, and a third leaf kept out of lightmaps.
    void BuildRoom()
    {
        floorMaterial = world->MakeMaterial("floor_stone", 1, 1, 1, 1);
        boxMaterial = world->MakeMaterial("box_wood", 1, 1, 1, 1);
        room = scene->CreateNodeOfType(SceneNode::TYPE_NODE);
        scene->AddNode(room, nullptr);
        floor = AddLeaf(MakeBox(world->meshes, Vector3(-200, -200, -20), Vector3(200, 200, 0)), floorMaterial);
        Matrix4 move;
        move.MakeTranslation(40, 0, 0);   // the box's own space is centred on x
        // Lifted a little: faces that share the floor's plane would make the face tree ambiguous.
        box = AddLeaf(MakeBox(world->meshes, Vector3(-40, -40, 1), Vector3(40, 40, 81)), boxMaterial, &move);
        box->SetFlags(FLAG_FLIP_WINDING, false, false);
        ghost = AddLeaf(MakeBox(world->meshes, Vector3(-190, 150, 1), Vector3(-170, 170, 6)), boxMaterial);
        ghost->SetFlags(FLAG_NO_LIGHTMAP, true, false);
    }

    std::vector<uint8_t> Draw(SceneTarget& target)
    {
        target.Clear();
        glEnable(GL_TEXTURE_2D);   // as the game's windows set it up
        scene->RenderScene();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return target.Read();
    }

    int Brightness(const std::vector<uint8_t>& pixels, const Vector3& at)
    {
        float x = -1, y = -1, depth = 0;
        scene->ProjectPoint(at, &x, &y, &depth);
        EXPECT_TRUE(x >= 0 && x < SceneTarget::SIZE && y >= 0 && y < SceneTarget::SIZE);
        const std::array<int, 3> c = SceneTarget::At(pixels, int(x), int(y));
        return c[0] + c[1] + c[2];
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<UScene> scene;
    std::unique_ptr<LightMapBase> calc;
    SceneCamera* camera = nullptr;
    std::vector<MeshBase*> meshes;
    SceneNode* room = nullptr;
    SceneNode* floor = nullptr;
    SceneNode* box = nullptr;
    SceneNode* ghost = nullptr;
    int floorMaterial = -1;
    int boxMaterial = -1;
};

}  // namespace

TEST_F(SceneLightmap, LeavesGoToTheCalculatorAndComeBackRecordByRecord)
{
    BuildRoom();
    box->SetFlags(FLAG_FLIP_WINDING, true, false);
    calc = std::make_unique<LightMapBase>(100.0f, 3, 1, 4, 1, 128, uint8_t(1));
    calc->SelectProfile("day");
    room->AddLeavesToLightmap(calc.get(), true, 0);

    // The ghost has flag 0x20 and is left out; the others come in walk order.
    ASSERT_EQ(calc->meshes.size(), 2u);
    EXPECT_EQ(calc->shadowScene, scene.get());
    const SceneDummyModelLeaf* leaves[2] = {static_cast<SceneDummyModelLeaf*>(floor),
                                            static_cast<SceneDummyModelLeaf*>(box)};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const LightmapMeshEntry& entry = calc->meshes[size_t(i)];
        ASSERT_NE(entry.mesh, nullptr);
        EXPECT_NE(entry.mesh, leaves[i]->GetMesh());   // a private copy
        EXPECT_EQ(entry.mesh->GetVertexCount(), leaves[i]->GetMesh()->GetVertexCount());
        EXPECT_EQ(entry.nodeIndex, 0);                  // the only child of its model node
        EXPECT_EQ(entry.material, leaves[i]->GetMaterialId());
        EXPECT_EQ(entry.casterOnly, 0);
        EXPECT_EQ(entry.flipWinding, i == 1 ? 1 : 0);
        if (const Matrix4* worldMatrix = leaves[i]->GetWorldMatrix()) {
            ASSERT_NE(entry.transform, nullptr);
            EXPECT_TRUE(entry.transform->Equals(*worldMatrix, 0.0f));
        } else {
            EXPECT_EQ(entry.transform, nullptr);   // identity
        }
    }
    ASSERT_NE(calc->meshes[1].transform, nullptr);
    EXPECT_EQ((*calc->meshes[1].transform)[12], 40.0f);
    const int floorRefs = world->materials.GetRefCount(floorMaterial);

    calc->Calculate("room_0", 1, 1, 0, 0);
    MeshBase* rebuilt[2] = {calc->meshes[0].mesh, calc->meshes[1].mesh};
    int record = 0;
    room->ApplyLightmapMeshes(calc.get(), record, true, true);
    EXPECT_EQ(record, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(leaves[i]->GetMesh(), rebuilt[i]);
        EXPECT_EQ(calc->meshes[size_t(i)].mesh, nullptr);
        EXPECT_TRUE(leaves[i]->IsMeshReplaced());
        EXPECT_EQ(rebuilt[i]->GetGroupCount(), 1);   // merged into one triangle list
        EXPECT_TRUE(rebuilt[i]->HasVertexComponent(VC_TEX1, 2));
        // The leaf's material is the lightmap variant showing its texture.
        const int id = leaves[i]->GetMaterialId();
        EXPECT_NE(id, i == 0 ? floorMaterial : boxMaterial);
        Material material(&world->materials.textures);
        ASSERT_TRUE(world->materials.materials.GetMaterial(material, id));
        ASSERT_GE(material.lightmapStage, 0);
        const int texture = world->materials.materials.GetTextureIndex(id, material.lightmapStage);
        const int lightmap = calc->GetTextureId(i);
        ASSERT_GE(lightmap, 0);
        EXPECT_EQ(std::string(world->materials.textures.GetTextureName(texture)),
                  calc->lightmapImages[size_t(lightmap)].name);
    }
    EXPECT_FALSE(box->HasFlag(FLAG_FLIP_WINDING));
    EXPECT_FALSE(ghost->IsMeshReplaced());
    EXPECT_EQ(world->materials.GetRefCount(floorMaterial), floorRefs - 1);   // the leaf let it go

    // A second walk finds no meshes left but still counts the leaves.
    record = 0;
    room->ApplyLightmapMeshes(calc.get(), record, true, false);
    EXPECT_EQ(record, 2);
    calc->Finish(1);
    EXPECT_EQ(world->materials.GetRefCount(floorMaterial), floorRefs - 2);   // the calculator's too
}

TEST_F(SceneLightmap, BakedRoomShowsTheLightAndTheBoxShadow)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    BuildRoom();
    ASSERT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 2, 0));
    scene->BuildOptimizedMeshes(0, nullptr, 0, false);

    // The owner's order: ambient, first profile, meshes, preparation, lights, bake.
    calc = std::make_unique<LightMapBase>(100.0f, 3, 1, 8, 2, 256, uint8_t(1));
    const float ambient[3] = {0.15f, 0.15f, 0.15f};
    calc->SetAmbient(ambient);
    calc->SelectProfile("day");
    room->AddLeavesToLightmap(calc.get(), true, 0);
    calc->Calculate("room_0", 1, 1, 0, 0);
    ASSERT_FALSE(calc->shadowTrees.empty());
    ASSERT_NE(calc->occluderMeshes, nullptr);
    auto* light = new LightmapLight;
    light->kind = LightmapLight::KIND_OMNI;
    light->position[0] = -60;
    light->position[1] = 0;
    light->position[2] = 120;
    light->color[0] = light->color[1] = light->color[2] = 0.9f;
    light->fullRadius = 100;
    light->endRadius = 500;
    light->shadows = 1;
    calc->AddLight(light, 0);
    calc->BakeCpu();

    // The face tree was the shadow casters; the leaves draw themselves from here on.
    scene->ClearFaceTree();
    int record = 0;
    room->ApplyLightmapMeshes(calc.get(), record, true, true);
    calc->Finish(1);

    const std::vector<uint8_t> pixels = Draw(target);
    const int underLight = Brightness(pixels, Vector3(-60, 0, 0));
    const int farCorner = Brightness(pixels, Vector3(-180, -180, 0));
    const int shadowed = Brightness(pixels, Vector3(150, 0, 0));   // the box lies between it and the light
    const int beside = Brightness(pixels, Vector3(150, 150, 0));   // farther from the light, not behind the box
    EXPECT_GT(underLight, farCorner + 30);
    EXPECT_GT(beside, shadowed + 30);
    EXPECT_GT(shadowed, 0);   // the ambient light remains
    EXPECT_LT(shadowed, underLight);
}

// The order of the scene generator: construct, black ambient, first profile, the leaves, Calculate;
// per lighting set its profile, its lights, the bake, the texture files and ClearLights; then the
// leaves take their meshes back with the textures of the last profile, and Finish.
TEST_F(SceneLightmap, OwnerOrderBakesAndWritesEveryProfile)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "scene_lightmap_profiles";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    BuildRoom();
    calc = std::make_unique<LightMapBase>(100.0f, 3, 1, 4, 1, 128, uint8_t(1));
    const float black[3] = {0, 0, 0};
    calc->SetAmbient(black);
    calc->SelectProfile("day");
    room->AddLeavesToLightmap(calc.get(), true, 0);
    calc->Calculate("room_0", 1, 1, 0, 0);
    struct Set
    {
        const char* profile;
        float grey;
    };
    const Set sets[] = {{"day", 1.0f}, {"night", 0.2f}};
    for (const Set& set : sets) {
        if (std::strcmp(calc->profiles[size_t(calc->currentProfile)].name.c_str(), set.profile) != 0)
            calc->SelectProfile(set.profile);
        auto* light = new LightmapLight;
        light->position[2] = 150;
        light->color[0] = light->color[1] = light->color[2] = set.grey;
        light->fullRadius = 300;
        light->endRadius = 600;
        calc->AddLight(light, 0);
        calc->BakeCpu();
        EXPECT_EQ(calc->WriteTextures(), 0);
        calc->ClearLights(1);
    }
    int record = 0;
    room->ApplyLightmapMeshes(calc.get(), record, true, true);
    calc->Finish(1);

    const bool dayWritten = std::filesystem::exists("room_0-day_0.tga");
    const bool nightWritten = std::filesystem::exists("room_0-night_0.tga");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(dayWritten);
    EXPECT_TRUE(nightWritten);

    ASSERT_EQ(calc->profiles.size(), 2u);
    ASSERT_EQ(calc->profiles[1].textureIds.size(), calc->profiles[0].textureIds.size());
    const LightmapImage& day = calc->lightmapImages[size_t(calc->profiles[0].textureIds[0])];
    const LightmapImage& night = calc->lightmapImages[size_t(calc->profiles[1].textureIds[0])];
    EXPECT_EQ(std::tie(night.width, night.height), std::tie(day.width, day.height));
    EXPECT_GT(*std::max_element(day.pixels.begin(), day.pixels.end()),
              *std::max_element(night.pixels.begin(), night.pixels.end()));
    // The leaves show the last profile's texture.
    const int id = static_cast<SceneDummyModelLeaf*>(floor)->GetMaterialId();
    Material material(&world->materials.textures);
    ASSERT_TRUE(world->materials.materials.GetMaterial(material, id));
    const int texture = world->materials.materials.GetTextureIndex(id, material.lightmapStage);
    EXPECT_EQ(std::string(world->materials.textures.GetTextureName(texture)), night.name);
}
