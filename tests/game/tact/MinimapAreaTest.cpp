// The minimap's playable area: the scene's meshes get a colour per vertex, white inside the area
// (in x and y) and clear outside, drawn through a "defaultColor" variant of their material.

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/libvorrel/render/GLTestContext.h"

#include <gtest/gtest.h>

namespace {

class MinimapArea : public tacttest::SceneFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MakeWorld();
        MakeGame();
        MakeScene();
    }
    // A box mesh as one of the scene's optimized meshes (the scene gives it back at the end).
    OptimizedMeshEntry& AddMesh(const Vector3& a, const Vector3& b, int material)
    {
        OptimizedMeshEntry entry;
        entry.mesh = world->MakeBox(a.x, a.y, a.z, b.x, b.y, b.z);
        entry.SetMaterial(material);
        Engine().GetOptimizedMeshes().push_back(entry);
        return Engine().GetOptimizedMeshes().back();
    }
};

}   // namespace

TEST_F(MinimapArea, VerticesInsideTheAreaAreWhiteAndTheOthersClear)
{
    const int grey = world->MakeMaterial("grey", 0.5f, 0.5f, 0.5f, 1.0f);
    AddMesh(Vector3(0, 0, -20000), Vector3(100, 100, 50), grey);
    AddMesh(Vector3(200, 0, 0), Vector3(300, 100, 50), grey);
    AABBox area;
    area.min = Vector3(-10, -10, 0);
    area.max = Vector3(100, 150, 0);   // the height does not count
    scene->MarkMinimapArea(area);

    const std::vector<OptimizedMeshEntry>& meshes = Engine().GetOptimizedMeshes();
    ASSERT_EQ(meshes.size(), 2u);
    for (size_t m = 0; m < meshes.size(); ++m) {
        const MeshBase& mesh = *meshes[m].mesh;
        ASSERT_EQ(mesh.GetVertexTypeCount(VC_COLOUR), 4);
        EXPECT_EQ(mesh.GetVertexTypeCount(VC_NORMAL), 3);   // the other components are kept
        const int offset = mesh.GetComponentOffset(VC_COLOUR);
        for (int v = 0; v < mesh.GetVertexCount(); ++v) {
            const float* vertex = mesh.GetVertex(v);
            // Inside in x and y, and within the height band of -10000 .. 10000.
            const bool inside = vertex[0] <= 100.0f && vertex[2] >= -10000.0f;
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(vertex[offset + k], inside ? 1.0f : 0.0f) << m << " " << v;
        }
        EXPECT_EQ(mesh.GetBoxMax()[0], m == 0 ? 100.0f : 300.0f);
        // The variant needs the "defaultColor" effect of the program manager; without it the
        // material is left.
        MaterialManager* materials = &world->materials.materials;
        ProgramManager* programs = materials->GetProgramManager();
        if (programs && programs->GetEffectId("defaultColor") >= 0) {
            EXPECT_NE(meshes[m].materialId, grey);
            EXPECT_TRUE(materials->HasEffectByName(meshes[m].materialId, "defaultColor", false));
        } else {
            EXPECT_EQ(meshes[m].materialId, grey);
        }
    }
    // Both meshes share the one variant of their material.
    EXPECT_EQ(meshes[0].materialId, meshes[1].materialId);

    // Marking again keeps the variant and the layout.
    const int variant = meshes[0].materialId;
    scene->MarkMinimapArea(area);
    EXPECT_EQ(meshes[0].materialId, variant);
    EXPECT_EQ(meshes[0].mesh->GetVertexTypeCount(VC_COLOUR), 4);
}
