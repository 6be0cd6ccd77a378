#include "animation/velk/skeleton/CAnimSkeleton.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "tests/animation/velk/VelkTestSupport.h"
#include "tests/libvorrel/render/GLTestContext.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool IsWhite(uint32_t rgba)
{
    return (rgba >> 8) == 0xFFFFFF;
}

bool IsRed(uint32_t rgba)
{
    return (rgba >> 24) == 0xFF && ((rgba >> 16) & 0xFF) < 64 && ((rgba >> 8) & 0xFF) < 64;
}

bool IsBlack(uint32_t rgba)
{
    return (rgba >> 8) == 0;
}

// Any pixel of the rows around y (counted from the bottom) in column x that passes the test.
template <class Test>
bool NearRow(const std::vector<uint8_t>& pixels, int x, int y, Test test)
{
    for (int row = y - 1; row <= y + 1; ++row)
        if (test(gltest::PixelAt(pixels, x, row)))
            return true;
    return false;
}

// With VELK_DRAW_SHOT naming a file, the frame is written there as a binary PPM for a look at it.
void SaveShot(const std::vector<uint8_t>& pixels)
{
    const char* path = std::getenv("VELK_DRAW_SHOT");
    if (!path)
        return;
    if (FILE* out = std::fopen(path, "wb")) {
        std::fprintf(out, "P6 %d %d 255\n", gltest::WIDTH, gltest::HEIGHT);
        for (int y = gltest::HEIGHT - 1; y >= 0; --y)
            for (int x = 0; x < gltest::WIDTH; ++x)
                std::fwrite(&pixels[(size_t(y) * gltest::WIDTH + size_t(x)) * 4], 1, 3, out);
        std::fclose(out);
    }
}

} // namespace

TEST(CAnimSkeletonDraw, DrawsBonesWhereTheyProjectAndNoAxisForAnIdentityBone)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    // Three bones up the screen from y = -0.6 in steps of 0.4, half a pixel right of the centre line.
    auto skeleton = velktest::SkeletonFromJoints(velktest::ChainJoints(3, 0.4f));
    skeleton->position.Set(1.0f / 64.0f, -0.6f, 0.0f);
    // The tip turns about x: its rotation axis runs to the right of it.
    const float half = 0.4f;
    skeleton->GetBone(2)->orientation = Quaternion(std::sin(half), 0, 0, std::cos(half));
    skeleton->UpdatePose(true, true);

    gltest::BeginFrame();
    glEnable(GL_TEXTURE_2D);
    skeleton->DrawBones(1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));   // restored
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    SaveShot(pixels);

    // Rows of the bones: y = -0.6, -0.2, 0.2 lie at 12.8, 25.6 and 38.4 pixels from the bottom.
    for (int row : {16, 20, 24, 29, 33, 36})
        EXPECT_TRUE(NearRow(pixels, 32, row, IsWhite)) << "bone line at row " << row;
    EXPECT_TRUE(IsBlack(gltest::PixelAt(pixels, 32, 50)));   // above the tip
    EXPECT_TRUE(IsBlack(gltest::PixelAt(pixels, 32, 5)));    // below the root
    // The tip's rotation axis, in red; the two identity bones draw none.
    EXPECT_TRUE(NearRow(pixels, 50, 38, IsRed));
    EXPECT_TRUE(NearRow(pixels, 50, 13, IsBlack) && !NearRow(pixels, 50, 13, IsRed));
    EXPECT_FALSE(NearRow(pixels, 50, 25, IsRed));
    for (int x = 34; x < 64; ++x) {
        EXPECT_FALSE(IsRed(gltest::PixelAt(pixels, x, 12))) << x;
        EXPECT_FALSE(IsRed(gltest::PixelAt(pixels, x, 13))) << x;
        EXPECT_FALSE(IsRed(gltest::PixelAt(pixels, x, 25))) << x;
        EXPECT_FALSE(IsRed(gltest::PixelAt(pixels, x, 26))) << x;
    }
}
