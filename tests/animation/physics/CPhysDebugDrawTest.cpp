// The capsule's debug drawing in a real Mesa context, seen from above.
#include "tests/animation/physics/PhysFixtures.h"
#include "tests/libvorrel/render/GLTestContext.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The picture as a PNG below the build folder, for a person to look at.
void WritePicture(const std::vector<uint8_t>& pixels, const char* name)
{
    std::error_code error;
    const std::filesystem::path folder(TESSARINE_PICTURE_DIR);
    std::filesystem::create_directories(folder, error);
    FIBITMAP* bitmap = FreeImage_Allocate(gltest::WIDTH, gltest::HEIGHT, 24);
    if (!bitmap)
        return;
    for (int y = 0; y < gltest::HEIGHT; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < gltest::WIDTH; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * gltest::WIDTH + size_t(x)) * 4];
            row[x * 3 + FI_RGBA_RED] = p[0];
            row[x * 3 + FI_RGBA_GREEN] = p[1];
            row[x * 3 + FI_RGBA_BLUE] = p[2];
        }
    }
    FreeImage_Save(FIF_PNG, bitmap, (folder / name).string().c_str(), PNG_DEFAULT);
    FreeImage_Unload(bitmap);
}

TEST(CPhysDebugDraw, CapsuleFromAbove)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    CPhysBody body;
    ASSERT_EQ(physfix::ReadTree(body, 7,
                                physfix::Root(physfix::Joint("SIX_DOF", physfix::CapsuleBone("0 0 0", "20 0 0", "5", "1")))),
              0);
    body.RootBone().UpdateTransforms();
    CPhysCapsuleBone& bone = *body.GetBone(0);
    bone.SetMotion(bone.worldTransform, SpatialVector(Vector3(0, 0, 0), Vector3(0, 0, 0)));

    gltest::BeginFrame();
    // 64 pixels over 32 cm: two pixels per centimetre, the world origin at pixel (32, 32).
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-16, 16, -16, 16, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    bone.DebugDraw(true, false, false);
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    EXPECT_EQ(gltest::GLErrorCode(), 0u);

    const uint32_t centre = gltest::PixelAt(pixels, 32, 32);
    EXPECT_NEAR(int(centre >> 24), 102, 1);          // 0.4
    EXPECT_EQ(int((centre >> 16) & 0xff), 0);
    EXPECT_NEAR(int((centre >> 8) & 0xff), 230, 1);  // 0.9
    EXPECT_EQ(gltest::PixelAt(pixels, 32, 32 + 12) >> 8, 0u);   // 6 cm off the axis: background
    EXPECT_EQ(gltest::PixelAt(pixels, 32, 32 - 12) >> 8, 0u);
    // The upper end's sphere is drawn in the darker colour.
    const uint32_t end = gltest::PixelAt(pixels, 32 + 2 * 13, 32);
    EXPECT_NEAR(int(end >> 24), 51, 1);
    WritePicture(pixels, "capsule_top.png");

    // With the axes and the tree lines over it.
    gltest::BeginFrame();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-16, 16, -16, 16, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    bone.DebugDraw(true, true, true);
    body.RootBone().DebugDraw(false, true, true);
    const std::vector<uint8_t> lines = gltest::ReadPixels();
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
    WritePicture(lines, "capsule_top_axes.png");
    // The positive x axis, 1.5 radii long, is drawn bright red past the capsule's end sphere.
    // The line lies on the border of pixel rows 31 and 32.
    const bool red = gltest::PixelAt(lines, 32 + 2 * 7, 31) >> 8 == 0xff0000u ||
                     gltest::PixelAt(lines, 32 + 2 * 7, 32) >> 8 == 0xff0000u;
    EXPECT_TRUE(red);
}

TEST(CPhysDebugDraw, RagdollAtRestFromTheSide)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    const std::string text = physfix::Ragdoll15();
    CPhysBody body;
    TextLoader loader(text.data(), text.size());
    ASSERT_EQ(body.ReadBody(loader), 0);
    CPhysSystem system;
    const int index = system.AddBody(&body);
    CPhysPose pose;
    pose.Allocate(0, 1);
    pose.positions[0] = Vector3(0, 0, 50);
    pose.time = 0.0f;
    system.StartFromPose(index, pose);
    for (float t = 16.0f; t <= 3000.0f; t += 16.0f)
        ASSERT_EQ(system.Advance(index, t), CPhysSystem::DONE);
    body.InvalidateTransforms();
    body.UpdateWorldTransforms();

    // Seen from -x: y to the right, z up, 64 pixels over 128 cm; the ground is the bottom quarter.
    gltest::BeginFrame();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-64, 64, -32, 96, -200, 200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-90.0f, 1, 0, 0);
    glRotatef(-90.0f, 0, 0, 1);
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < body.BoneCount(); ++i) {
        CPhysCapsuleBone& bone = *body.GetBone(i);
        bone.UpdateWorldEnds();
        bone.DebugDraw(true, false, false);
        lowest = std::min({lowest, bone.worldLowerEnd.z - bone.radius, bone.worldUpperEnd.z - bone.radius});
        highest = std::max({highest, bone.worldLowerEnd.z + bone.radius, bone.worldUpperEnd.z + bone.radius});
    }
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
    WritePicture(pixels, "ragdoll_rest_side.png");
    // Lying on the ground: nothing below -3 cm, nothing higher than a lying body.
    EXPECT_GT(lowest, -3.0f);
    EXPECT_LT(highest, 40.0f);
    int drawn = 0;
    for (int y = 0; y < gltest::HEIGHT; ++y)
        for (int x = 0; x < gltest::WIDTH; ++x)
            drawn += (gltest::PixelAt(pixels, x, y) >> 8) != 0 ? 1 : 0;
    EXPECT_GT(drawn, 20);
}

}   // namespace
