// The unit-points debug view drawn on Mesa, seen from the side (x to the right, z up) with one world
// unit per pixel: a placed unit's model point, its upward red line at its world position and the
// yellow one at its field's centre.

#include "game/units/manager/CUnitMngSeam.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/units/UnitTestSupport.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdlib>

using namespace unittest;

namespace {

class UnitDraw : public UnitWorld
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        UnitWorld::SetUp();
        target = std::make_unique<SceneTarget>();
        ASSERT_TRUE(target->IsComplete());
    }

    // Side view: the target's lower left corner at world (x0, z0), grey ground.
    void SideView(float x0, float z0)
    {
        target->Clear();
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(x0, x0 + SceneTarget::SIZE, z0, z0 + SceneTarget::SIZE, -5000, 5000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);   // world z up the screen
        origin = {x0, z0};
    }
    std::array<int, 3> At(const std::vector<uint8_t>& pixels, float x, float z) const
    {
        const int px = int(x - origin[0]), py = int(z - origin[1]);
        const uint8_t* p = &pixels[(size_t(py) * SceneTarget::SIZE + size_t(px)) * 4];
        return {p[0], p[1], p[2]};
    }

    // Whether a pixel within one of (x, z) has the colour: one-pixel lines fall on either side.
    bool Near(const std::vector<uint8_t>& pixels, float x, float z, std::array<int, 3> colour) const
    {
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx)
                if (At(pixels, x + float(dx), z + float(dz)) == colour)
                    return true;
        return false;
    }

    std::unique_ptr<SceneTarget> target;
    std::array<float, 2> origin{};
};

}   // namespace

TEST_F(UnitDraw, PointsAndLinesStandAtTheModelAndWorldPositions)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    Soldier(PLAYER_SQUAD, u"Away");   // not placed: nothing drawn
    const Vector3 world = u.GetWorldPosition();
    const Vector3 field = u.GetFieldPosition();
    const Vector3 model = u.GetModelPosition();
    ASSERT_NE(world.x, field.x);
    SideView(world.x - 128.0f, -40.0f);
    mng->Render();   // the option is off: nothing
    EXPECT_TRUE(Near(target->Read(), world.x, world.z + 20, {128, 128, 128}));
    EXPECT_FALSE(Near(target->Read(), world.x, world.z + 20, {255, 0, 0}));
    mng->SetUnitPointsShown(true);
    CUnitMngSeam seam;   // the mission draws the units through its debug seam
    seam.SetUnits(mng.get());
    seam.DrawUnits();
    const std::vector<uint8_t> pixels = target->Read();
    scenepicture::WritePng(pixels, "units_unit_points.png");
    const std::array<int, 3> red{255, 0, 0}, yellow{255, 255, 0}, blue{0, 0, 255}, green{0, 255, 0};
    EXPECT_EQ(At(pixels, model.x + 2, model.z), red);   // the 7-pixel point at the model
    EXPECT_TRUE(Near(pixels, world.x, world.z + 20, red));   // the line up from the world position
    EXPECT_TRUE(Near(pixels, field.x, field.z + 20, yellow));
    EXPECT_FALSE(Near(pixels, field.x, field.z + 40, yellow));   // 30 long
    EXPECT_FALSE(Near(pixels, world.x + 60, world.z + 20, red));
    const float height = u.GetCharacter().GetCurrentEyeHeight();
    EXPECT_EQ(At(pixels, model.x, model.z + height), blue);
    EXPECT_EQ(At(pixels, model.x, model.z + 0.5f * height), green);
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}
