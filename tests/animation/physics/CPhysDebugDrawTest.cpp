// The capsule's debug drawing in a real Mesa context, seen from above.
#include "tests/animation/physics/PhysFixtures.h"
#include "tests/libvorrel/render/GLTestContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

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
}

}   // namespace
