// A skinned model bound to a subject's renderable skeleton follows the assembled pose: drawn from
// above before and after a request that swings the right arm forward, its hand quad shows at the
// pixel the pose's hand bone projects to.

#include "animation/velk/subject/CSubject.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CSkin.h"
#include "libvorrel/render/mesh/MeshAnim.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/model/Model.h"
#include "tests/animation/velk/SubjectFixtures.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/render/ModelMaterials.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace velktest;

namespace {

constexpr float HALF_VIEW = 80.0f;   // world units from the centre to the edge of the view

// A green square of 12 units around the bone's origin, carried rigidly by "Bip01 R Hand".
std::string HandModel()
{
    std::string text = "\"hand\" MATERIAL_LIST MATERIAL 0 green TWO_SIDED END_OF_MATERIAL END_OF_MATERIAL_LIST "
                       "MATERIAL_TABLE MESH 0 USES 0 END_OF_MATERIAL_TABLE ANIMATED_MESH \"palm\" LINKINFO "
                       "LINK_TYPE NORMAL PARENT \"Bip01 R Hand\" PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 END_OF_PARENT "
                       "END_OF_LINKINFO FIXED_VERTEX_ATTRIBS 4 3 0 0 4 VERTS 4 ";
    for (const char* corner : {"-6 -6 0 ", "6 -6 0 ", "6 6 0 ", "-6 6 0 "})
        text += std::string(corner) + "0 1 0 1 ";
    return text + "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_QUADS COUNT 4 0 1 2 3 END_OF_GROUP 0 "
                  "END_OF_MESH \"palm\" END_OF_MODEL";
}

bool IsGreen(uint32_t rgba)
{
    return ((rgba >> 16) & 0xFF) > 200 && (rgba >> 24) < 64;
}

int ToPixel(float world)
{
    return static_cast<int>((world + HALF_VIEW) / (2.0f * HALF_VIEW) * gltest::WIDTH);
}

// With VELK_SUBJECT_SHOT naming a file prefix, the frame goes to <prefix><tag>.ppm for a look at it.
void SaveShot(const std::vector<uint8_t>& pixels, const char* tag)
{
    const char* prefix = std::getenv("VELK_SUBJECT_SHOT");
    if (!prefix)
        return;
    if (FILE* out = std::fopen((std::string(prefix) + tag + ".ppm").c_str(), "wb")) {
        std::fprintf(out, "P6 %d %d 255\n", gltest::WIDTH, gltest::HEIGHT);
        for (int y = gltest::HEIGHT - 1; y >= 0; --y)
            for (int x = 0; x < gltest::WIDTH; ++x)
                std::fwrite(&pixels[(size_t(y) * gltest::WIDTH + size_t(x)) * 4], 1, 3, out);
        std::fclose(out);
    }
}

} // namespace

TEST(SubjectDraw, TheSkinnedHandFollowsThePose)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    SubjectWorld w;
    ASSERT_NE(w.type, nullptr);
    w.world.data.Write("Tactical/Anims/ZUNWoman/swing",
                       ClipFile("swing", {{0.0f, 0, 0, 0, {{SPINE2, 0.0f}}}, {1.0f, 0, 0, 0, {{SPINE2, 1.5f}}}}));
    VertexArrayManager arrays;
    VertexArrayManager::SetCurrent(&arrays);
    arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
    MeshAnim::RegisterWithMeshManager();
    MeshManager meshes;
    ModelMaterials materials;
    std::unique_ptr<Model> owned;
    {
        CSubject subject;
        ASSERT_EQ(subject.SetSkeletonType("ZUNWoman/computed.txt", false), 0);
        subject.InitQueues(1);
        owned = std::make_unique<Model>(nullptr, &materials.materials, &meshes);
        Model* model = owned.get();
        model->SetName("hand.mdl");
        TextLoader loader(HandModel().c_str());
        ASSERT_EQ(model->Load(loader), 0);
        subject.GetSkin()->models.push_back(model);
        subject.GetSkin()->BindToSkeleton(subject.GetSkeletonResource());
        Queue(subject, 0, "swing", 1000, 1000);

        auto drawAt = [&](uint32_t t, const char* tag) {
            subject.Update(t, false, true);
            gltest::BeginFrame();
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-HALF_VIEW, HALF_VIEW, -HALF_VIEW, HALF_VIEW, -1000, 1000);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            model->Animate(0.0f);
            EXPECT_EQ(model->Render(0, true), 0);
            const std::vector<uint8_t> pixels = gltest::ReadPixels();
            SaveShot(pixels, tag);
            Vector3 hand;
            subject.GetPose()->GetBonePosition(R_HAND, hand, false);
            const int x = ToPixel(hand.x), y = ToPixel(hand.y);
            EXPECT_TRUE(IsGreen(gltest::PixelAt(pixels, x, y))) << tag << " at " << x << ", " << y;
            return std::make_pair(x, y);
        };
        const auto before = drawAt(1000, "before");
        const auto after = drawAt(1999, "after");
        // The hand swung from the side to the front (the library turns clockwise seen from above):
        // its old place is empty now.
        EXPECT_FALSE(IsGreen(gltest::PixelAt(gltest::ReadPixels(), before.first, before.second)));
        EXPECT_GT(std::abs(after.second - before.second), 8);
        EXPECT_GT(std::abs(after.first - before.first), 8);
        EXPECT_EQ(gltest::GLErrorCode(), 0u);
        subject.GetSkin()->ReleaseModels();   // the skin has no model manager: the test owns the model
    }
    owned.reset();
    VertexArrayManager::SetCurrent(nullptr);
}
