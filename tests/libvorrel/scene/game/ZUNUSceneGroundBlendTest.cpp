// The fixed-function ground blend of the game scene: optimized meshes whose material blends ground
// layers get a combiner copy of it and white vertex colours carrying the blend weight in alpha, and
// Mesa draws them with that weight; other meshes stay as they were.

#define GL_GLEXT_PROTOTYPES
#include "libvorrel/scene/game/ZUNUScene.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneView.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/VertexAttribRequest.h"
#include "olk/CFatVirtualFileSystem.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Quads side by side over clip space, x from -1 to 1, each with its own blend weight; a "koef"
// attribute when koefId is not -1.
MeshBase* MakeStrip(const std::vector<float>& weights, int koefId)
{
    // Positions only: the mesh starts without colours, so a colour component found later must have
    // come from the ground blend.
    auto* mesh = new MeshBase;
    const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    const int quads = int(weights.size());
    std::vector<float> positions;
    // Each quad has four vertices of its own, so a weight stays constant over its quad and is not
    // interpolated into the neighbour. With two quads the first spans x from -1 to 0 and the
    // second from 0 to 1.
    for (int q = 0; q < quads; ++q) {
        const float x0 = -1.0f + 2.0f * float(q) / float(quads);
        const float x1 = -1.0f + 2.0f * float(q + 1) / float(quads);
        // Counter-clockwise from the bottom left, so the quads face the viewer and survive the
        // culling that SceneTarget::Clear turns on.
        const float corners[4][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, 1}};
        for (const auto& c : corners)
            positions.insert(positions.end(), {c[0], c[1], 0.0f});
    }
    mesh->AppendVertices(quads * 4, positions.data(), nullptr);
    if (koefId >= 0) {
        MeshGenericAttrib koef;
        koef.id = koefId;
        koef.name = "koef";
        mesh->AddGenericAttrib(koef, false, nullptr);
        // Dividing by 4 maps a vertex to its quad: vertices 0 to 3 take weights[0], 4 to 7 take
        // weights[1].
        for (int v = 0; v < quads * 4; ++v)
            mesh->GetGenericAttribPtr(v, koefId)[0] = weights[size_t(v / 4)];
    }
    PrimitiveGroup group;
    group.type = PT_QUADS;
    group.Resize(quads * 4);
    for (int i = 0; i < quads * 4; ++i)
        group.SetIndex(i, uint32_t(i));
    mesh->ReserveGroups(1);
    mesh->SetGroupMove(group, 0);
    return mesh;
}

// Gives each test a world in the shared GL context, one ground effect without shaders, the id of
// the weight attribute and an empty game scene.
class GroundBlend : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        world = MakeContextWorld();
        // One black opaque texel: the blend shows the vertex colour's share alone.
        const char black[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8, 0, 0, 0, char(255)};
        world->archive.Write("black.tga", std::string(black, sizeof(black)));
        // The effect as a list without programs gives it: drawn by the fixed-function pipeline.
        ProgramManager& programs = world->materials.programs;
        // The file system is set before the effect list is loaded, because the list is written to
        // the world's archive, which is the global file system at this point.
        programs.SetFileSystem(olk::g_vfs);
        world->archive.Write("effects.txt", "EFFECT_LIST\n EFFECT NAME \"ground_blend3_ga\" EFFECT_DESC_END\n"
                                            "EFFECT_LIST_END\nEFFECT_COMBINATIONS\n"
                                            " EFFECT_COMBINATION EFFECTS EFFECT \"ground_blend3_ga\" EFFECTS_END\n"
                                            "  SHADERS SHADERS_END\n EFFECT_COMBINATION_END\n"
                                            "EFFECT_COMBINATIONS_END\n");
        ASSERT_EQ(programs.LoadEffectList("effects.txt"), 0);
        groundEffect = programs.GetEffectId("ground_blend3_ga");
        ASSERT_GE(groundEffect, 0);
        // One float per vertex, matching the single value MakeStrip writes. The id is kept because
        // the mesh attribute has to be added under it.
        koefId = programs.RegisterParameter("koef", PS_VERT_ATTRIB_GENERIC, PT_FLOAT, 1);
        scene = std::make_unique<ZUNUScene>();
    }
    // GoogleTest also calls this after a skipped SetUp, when both pointers are still null and the
    // resets do nothing. Otherwise the scene goes before the managers it uses.
    void TearDown() override
    {
        scene.reset();
        world.reset();
    }

    // Both kinds of material share the black texture and differ only in the effect. The added
    // reference belongs to the test, and the count is checked against it at the end.
    int MakeGround(const char* name, bool blended)
    {
        Material material(&world->materials.textures);
        material.name = name;
        material.AddTextureStage("black.tga", 0, true, false, false);
        if (blended)
            material.AddEffectByName("ground_blend3_ga");
        const int id = world->materials.materials.CreateMaterial(material, true);
        world->materials.materials.AddRef(id);
        return id;
    }

    // Draws one entry into a target that lives only for this call; the pixels are copied out
    // before the target is destroyed.
    std::vector<uint8_t> Draw(const OptimizedMeshEntry& entry)
    {
        SceneTarget target;
        EXPECT_TRUE(target.IsComplete());
        target.Clear();
        glEnable(GL_TEXTURE_2D);   // as the game's windows leave it
        // Identity matrices make the strip's positions clip coordinates, so it fills the whole
        // target.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        MaterialManager& materials = world->materials.materials;
        // The map starts with no unit assigned. It goes through BeginMaterial together with the
        // attribute requests and then on to DrawArrays, so the material must begin before the mesh
        // is drawn and end after it.
        int unitMap[MeshBase::UNIT_COUNT];
        std::fill(unitMap, unitMap + MeshBase::UNIT_COUNT, -1);
        std::vector<VertexAttribRequest> requests;
        int vertexFlags = materials.GetFlags(entry.materialId) | 3;
        materials.BeginMaterial(entry.materialId, 0, vertexFlags, unitMap, requests);
        entry.mesh->DrawArrays(-1, vertexFlags, unitMap, nullptr, &requests);
        materials.EndMaterial(entry.materialId, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return target.Read();
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<ZUNUScene> scene;
    int groundEffect = -1;
    int koefId = -1;
};

TEST_F(GroundBlend, BlendedMeshesTakeACombinerCopyAndTheirWeightsAsVertexAlpha)
{
    MaterialManager& materials = world->materials.materials;
    const int ground = MakeGround("ground", true);
    const int stone = MakeGround("stone", false);
    const int off = MakeGround("groundOff", true);
    // This material has the effect but switched off, which must count the same as not having it.
    materials.SetEffectEnabledByName(off, "ground_blend3_ga", false);
    ASSERT_TRUE(materials.HasEffect(ground, groundEffect, true));

    const int ids[3] = {ground, stone, off};
    // The buckets are indexed by material id, so the array needs the highest id plus one slots,
    // not one per material.
    const int count = std::max({ground, stone, off}) + 1;
    std::vector<OptimizedMeshEntry> entries(3);
    auto* buckets = new std::vector<int>[size_t(count)];
    for (int i = 0; i < 3; ++i) {
        entries[size_t(i)].mesh = MakeStrip({0.25f, 0.75f}, koefId);
        entries[size_t(i)].SetMaterial(ids[i]);
        // Each bucket lists the positions of the meshes with that material, so mesh 0 starts in
        // the ground bucket and has to move when its material changes.
        buckets[ids[i]].push_back(i);
    }
    scene->SetOptimizedData(&entries, buckets, count, nullptr, 0);
    std::vector<OptimizedMeshEntry>& meshes = scene->GetOptimizedMeshes();
    // The buffers hold the layout without colours: the blend has to upload its vertices again.
    for (OptimizedMeshEntry& entry : meshes)
        entry.mesh->UploadBuffers();

    scene->ApplyGroundBlend();

    const int blended = meshes[0].materialId;
    ASSERT_NE(blended, ground);
    EXPECT_EQ(meshes[1].materialId, stone);
    EXPECT_EQ(meshes[2].materialId, off);
    EXPECT_EQ(materials.GetFlags(blended) & 3, 3);
    EXPECT_TRUE(materials.HasEffect(blended, groundEffect, true));
    // GetMaterial fills a material of the test's own, so the combiner can be inspected apart from
    // the manager's entry.
    Material copy(&world->materials.textures);
    ASSERT_TRUE(materials.GetMaterial(copy, blended));
    ASSERT_EQ(copy.stageCount, 1);
    const TextureDesc& stage = copy.Stage(0);
    EXPECT_EQ(stage.envMode, int(TextureDesc::COMBINE));
    ASSERT_NE(stage.combiner, nullptr);
    EXPECT_EQ(stage.combiner->combineRgb, GL_INTERPOLATE);
    // GL_INTERPOLATE weighs the first two sources by the third: previous x alpha + texture x (1 -
    // alpha), where previous is the vertex colour on the first unit. A higher weight lowers the
    // alpha and so shows more of the texture.
    const int sources[3] = {GL_PREVIOUS, GL_TEXTURE, GL_PREVIOUS};
    const int operands[3] = {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(stage.combiner->sourceRgb[k], sources[k]);
        EXPECT_EQ(stage.combiner->operandRgb[k], operands[k]);
    }
    // Mesh 0 has left the ground bucket for that of the copy. The copy was made after the buckets
    // were sized, so its id may lie past the original count, and the scene's array has to cover
    // it.
    EXPECT_EQ(scene->GetBuckets()[blended], std::vector<int>{0});
    EXPECT_TRUE(scene->GetBuckets()[ground].empty());

    // Colours (1, 1, 1, 1 - koef); the meshes left alone have none.
    MeshBase* mesh = meshes[0].mesh;
    ASSERT_EQ(mesh->GetVertexTypeCount(VC_COLOUR), 4);
    const int colour = mesh->GetComponentOffset(VC_COLOUR);
    for (int v = 0; v < mesh->GetVertexCount(); ++v) {
        SCOPED_TRACE(v);
        const float* rgba = mesh->GetVertex(v) + colour;
        EXPECT_FLOAT_EQ(rgba[0], 1.0f);
        EXPECT_FLOAT_EQ(rgba[2], 1.0f);
        // The first quad's weight of 0.25 gives alpha 0.75, the second quad's 0.75 gives 0.25.
        EXPECT_FLOAT_EQ(rgba[3], v < 4 ? 0.75f : 0.25f);
    }
    EXPECT_EQ(meshes[1].mesh->GetVertexTypeCount(VC_COLOUR), 0);
    EXPECT_EQ(meshes[2].mesh->GetVertexTypeCount(VC_COLOUR), 0);

    // Drawn: white x alpha + black texel x (1 - alpha), so each half shows 1 - koef.
    const std::vector<uint8_t> pixels = Draw(meshes[0]);
    // Column 64 lies in the left quad and 192 in the right one. White at alpha 0.75 gives 0.75 x
    // 255 = 191.25, and at 0.25 it gives 63.75, read as 64; the tolerance of 2 allows for
    // rounding.
    for (int y : {20, 128, 230}) {
        EXPECT_NEAR(SceneTarget::At(pixels, 64, y)[0], 191, 2);
        EXPECT_NEAR(SceneTarget::At(pixels, 64, y)[1], 191, 2);
        EXPECT_NEAR(SceneTarget::At(pixels, 192, y)[2], 64, 2);
    }
    // A material without the blend draws its black texture alone.
    EXPECT_EQ(SceneTarget::At(Draw(meshes[1]), 64, 128)[0], 0);

    // Once more: the equal shared copy is found and nothing moves.
    scene->ApplyGroundBlend();
    EXPECT_EQ(meshes[0].materialId, blended);
    EXPECT_EQ(mesh->GetVertexTypeCount(VC_COLOUR), 4);
    scene->ClearOptimizedData(true);
    // With the optimized data gone, only the reference taken in MakeGround is left.
    EXPECT_EQ(world->materials.GetRefCount(ground), 1);
}

// Covers the two inputs that lack something: a scene without optimized data, and a mesh without
// the weight attribute.
TEST_F(GroundBlend, MissingWeightsGiveOpaqueWhite)
{
    scene->ApplyGroundBlend();   // no face tree: nothing to do
    EXPECT_FALSE(scene->HasFaceTree());

    const int ground = MakeGround("ground", true);
    std::vector<OptimizedMeshEntry> entries(1);
    entries[0].mesh = MakeStrip({0.5f}, -1);   // no weights: alpha 1
    entries[0].SetMaterial(ground);
    // One slot more than the id, so that the ground material's own index is the last valid one.
    auto* buckets = new std::vector<int>[size_t(ground) + 1];
    buckets[ground] = {0};
    scene->SetOptimizedData(&entries, buckets, ground + 1, nullptr, 0);
    scene->ApplyGroundBlend();
    MeshBase* mesh = scene->GetOptimizedMeshes()[0].mesh;
    ASSERT_EQ(mesh->GetVertexTypeCount(VC_COLOUR), 4);
    // Without a weight the alpha is 1, so the vertex white covers the texture completely.
    EXPECT_FLOAT_EQ((mesh->GetVertex(0) + mesh->GetComponentOffset(VC_COLOUR))[3], 1.0f);
    scene->ClearOptimizedData(true);
}

}
