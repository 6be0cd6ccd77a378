// Models and the material manager: a colour or an effect given to a model reaches the material of
// every mesh through shared material variants.

#include "tests/libvorrel/render/GLTestScreen.h"
#include "tests/libvorrel/render/MaterialTestTextures.h"
#include "tests/libvorrel/render/ResourceArchive.h"

#include "libvorrel/render/model/DummyModel.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/Model.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/materials/SimpleMaterialList.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "olk/CFatVirtualFileSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// The managers a GL window gives its models, with the game's shader effects.
class ModelMaterialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.IsReady());
        const std::vector<uint8_t> white(16, 255);
        m_archive.Write("hull.tga", TestTga(2, 2, white));
        m_archive.Write("glass.tga", TestTga(2, 2, white));
        m_textures.Init(m_gl.Extensions(), 1);
        Material::SetDefaultManagers(&m_textures, &m_animations, &m_programs);
        m_programs.SetFileSystem(&m_gameData);
        m_programs.SetEnabledKinds(m_gl.Extensions(), true, true, true, true);
        ASSERT_EQ(m_programs.LoadQuality("very_high", nullptr), 0);
        VertexArrayManager::SetCurrent(&m_arrays);
    }

    void TearDown() override
    {
        VertexArrayManager::SetCurrent(nullptr);
        Material::SetDefaultManagers(nullptr, nullptr, nullptr);
    }

    // A textured material (effects need a texture to work on) named after its texture file.
    int Create(const char* name, float r, float g, float b)
    {
        Material material(&m_textures);
        material.name = name;
        material.AddTextureStage((std::string(name) + ".tga").c_str(), 0, true, false, false);
        material.colour = Vector4(r, g, b, 1.0f);
        return m_materials.CreateMaterial(material, false);
    }

    // A model of three meshes: two share the red "hull", the third is the blue "glass".
    std::unique_ptr<Model> MakeModel(int hull, int glass)
    {
        auto model = std::make_unique<Model>(nullptr, &m_materials, &m_meshes);
        model->AddMesh(m_meshes.CreateMesh(0, 0), hull);
        model->AddMesh(m_meshes.CreateMesh(0, 0), hull);
        model->AddMesh(m_meshes.CreateMesh(0, 0), glass);
        return model;
    }

    const float* Colour(int id) { return m_materials.GetColourPtr(id); }

    GLTestScreen m_gl;
    ResourceArchive m_archive;
    olk::CFatVirtualFileSystem m_gameData{TESSARINE_GAME_DATA, olk::VFS_READ | olk::VFS_NO_CHECK};
    TextureManager m_textures{false, false, 1};
    TexAnimManager m_animations{&m_textures};
    ProgramManager m_programs;
    MaterialManager m_materials{&m_animations, &m_programs};
    VertexArrayManager m_arrays;
    MeshManager m_meshes;
};
}

TEST_F(ModelMaterialTest, SetColourGivesEveryMeshAMaterialOfThatColour)
{
    const int hull = Create("hull", 1, 0, 0);
    const int glass = Create("glass", 0, 0, 1);
    std::unique_ptr<Model> model = MakeModel(hull, glass);
    EXPECT_EQ(m_materials.FindEntry(hull)->refCount, 2);

    model->SetColour(0, 0, 1, 1);
    const int blueHull = model->GetMeshMaterial(0);
    EXPECT_NE(blueHull, hull);
    EXPECT_EQ(model->GetMeshMaterial(1), blueHull);   // the variant is shared, not made twice
    EXPECT_EQ(model->GetMeshMaterial(2), glass);      // already of that colour
    EXPECT_EQ(Colour(blueHull)[0], 0.0f);
    EXPECT_EQ(Colour(blueHull)[2], 1.0f);
    EXPECT_EQ(m_materials.FindEntry(blueHull)->name, "hull");
    EXPECT_EQ(m_materials.FindEntry(blueHull)->refCount, 2);
    EXPECT_FALSE(m_materials.IsValid(hull));   // went with its last reference
    EXPECT_EQ(m_materials.FindEntry(glass)->refCount, 1);

    // A colour the model already has changes nothing.
    model->SetColour(0, 0, 1, 1);
    EXPECT_EQ(model->GetMeshMaterial(0), blueHull);
    // Translucent glass: a new alpha is a new colour too.
    model->SetColour(0, 0, 1, 0.5f);
    EXPECT_EQ(Colour(model->GetMeshMaterial(2))[3], 0.5f);
    EXPECT_FALSE(m_materials.IsValid(glass));
}

TEST_F(ModelMaterialTest, AddEffectToMaterialsEnablesTheEffectOnEveryMaterial)
{
    const int tint = m_programs.GetEffectId("tint");
    ASSERT_GE(tint, 0);
    const int hull = Create("hull", 1, 0, 0);
    const int glass = Create("glass", 0, 0, 1);
    std::unique_ptr<Model> model = MakeModel(hull, glass);
    model->AddEffectToMaterials(tint);
    for (int i = 0; i < model->GetMeshCount(); ++i) {
        SCOPED_TRACE(i);
        const int id = model->GetMeshMaterial(i);
        EXPECT_TRUE(m_materials.HasEffect(id, tint, true));
        EXPECT_NE(id, hull);
        EXPECT_NE(id, glass);
    }
    EXPECT_EQ(model->GetMeshMaterial(0), model->GetMeshMaterial(1));
    EXPECT_EQ(m_materials.FindEntry(model->GetMeshMaterial(0))->name, "hull");
    EXPECT_EQ(Colour(model->GetMeshMaterial(2))[2], 1.0f);   // the rest of the material stays
    EXPECT_FALSE(m_materials.IsValid(hull));
    EXPECT_FALSE(m_materials.IsValid(glass));

    // The variants give back their references with the model.
    const int tinted = model->GetMeshMaterial(0);
    model.reset();
    m_materials.PurgeUnused();
    EXPECT_FALSE(m_materials.IsValid(tinted));
}

TEST_F(ModelMaterialTest, MaterialsOfTheSimpleListStayAsTheyAre)
{
    SimpleMaterialList list;
    const int plain = list.AddMaterial("plain", nullptr);
    DummyModel model(nullptr, &list, &m_meshes);
    model.AddMesh(m_meshes.CreateMesh(0, 0), plain);
    model.AddEffectToMaterials(m_programs.GetEffectId("tint"));
    EXPECT_EQ(model.GetMeshMaterial(0), plain);
    ASSERT_NE(list.GetMaterial(plain), nullptr);
    EXPECT_EQ(list.GetMaterial(plain)->refCount, 1);
}
