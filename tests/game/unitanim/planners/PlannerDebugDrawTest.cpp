// The planners' debug view in a real Mesa context: each planned foot step is a flat arrow at its
// place, green for leg 0, blue for leg 1, red for a stair step of leg 1, pointing along the step's
// heading. TESSARINE_SHOT_DIR, when set, receives the frame as "footsteps.ppm" to look at.

#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "libvorrel/core/math/Vector3.h"
#include "tests/game/unitanim/planners/PlannerFixtures.h"
#include "tests/libvorrel/render/GLTestContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace plantest;
using namespace subjtest;
using H = CHumanoidAnimSubject;

namespace {

// Writes the RGBA frame, top row first, as a binary PPM.
void SaveFrame(const std::vector<uint8_t>& pixels, const char* name)
{
    const char* dir = std::getenv("TESSARINE_SHOT_DIR");
    if (!dir)
        return;
    const std::string path = std::string(dir) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", gltest::WIDTH, gltest::HEIGHT);
    for (int y = gltest::HEIGHT - 1; y >= 0; --y)
        for (int x = 0; x < gltest::WIDTH; ++x)
            std::fwrite(&pixels[static_cast<size_t>((y * gltest::WIDTH + x) * 4)], 1, 3, file);
    std::fclose(file);
}

TEST(PlannerDebugDraw, StepsShowAsColouredArrowsWhereTheyAre)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    SubjectsWorld world;
    UnitWorld units;
    auto unit = units.MakeUnit(1, 1);
    H human(unit.get(), nullptr);
    StepPlanner planner(&human);
    human.SetPlanner(&planner, true);
    CAnimType* walk = human.GetFolder(H::WALK_MIL);
    // World units are pixels: one step of each kind in a row, all heading +y (plan heading 0
    // turns to a request rotation of -pi, which points along -y: use 180 for +y).
    const float up = HeadingToRadians(180.0f);
    auto leg0 = MakeStep(0, Vector3(12, 24, 0), 100, 100, walk);
    auto leg1 = MakeStep(1, Vector3(32, 24, 0), 200, 100, walk);
    auto stair = MakeStep(1, Vector3(52, 24, 0), 300, 100, walk);
    stair->flags = 1;
    for (auto* s : {leg0.get(), leg1.get(), stair.get()})
        s->bRot = up;
    planner.steps.Append(std::move(leg0));
    planner.steps.Append(std::move(leg1));
    planner.steps.Append(std::move(stair));

    gltest::BeginFrame();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, gltest::WIDTH, 0, gltest::HEIGHT, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);   // the view switches texturing off and restores it
    human.DebugDraw();         // switch off: nothing
    std::vector<uint8_t> pixels = gltest::ReadPixels();
    EXPECT_EQ(gltest::PixelAt(pixels, 12, 24) >> 8, 0u);
    g_animDebug.planners = true;
    human.DebugDraw();
    g_animDebug.planners = false;
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    pixels = gltest::ReadPixels();
    SaveFrame(pixels, "footsteps.ppm");
    EXPECT_EQ(gltest::PixelAt(pixels, 12, 24) >> 8, 0x00ff00u);
    EXPECT_EQ(gltest::PixelAt(pixels, 32, 24) >> 8, 0x0000ffu);
    EXPECT_EQ(gltest::PixelAt(pixels, 52, 24) >> 8, 0xff0000u);
    // The arrow heads point up: filled 14 above each step, empty 14 below the body.
    EXPECT_EQ(gltest::PixelAt(pixels, 12, 38) >> 8, 0x00ff00u);
    EXPECT_EQ(gltest::PixelAt(pixels, 12, 10) >> 8, 0u);
    EXPECT_EQ(gltest::PixelAt(pixels, 22, 24) >> 8, 0u);   // between two steps
    human.SetPlanner(nullptr, true);
}

class PosePlanner : public CUnitAnimPosPlanner
{
public:
    using CUnitAnimPosPlanner::CUnitAnimPosPlanner;
    void Plan(uint32_t) override {}
    void Update(uint32_t) override {}
    void Deactivate() override {}
    void Activate() override {}
};

TEST(PlannerDebugDraw, PosesShowAsArrowsAlongTheirDirection)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    SubjectsWorld world;
    UnitWorld units;
    auto unit = units.MakeUnit(4, 13);
    CNonHumanoidAnimSubject creature(unit.get(), nullptr);
    PosePlanner planner(&creature);
    EXPECT_EQ(planner.GetNonHumanoidOwner(), &creature);
    creature.SetPlanner(&planner, true);
    auto walking = std::make_unique<AnimPos>();
    walking->uPos = Vector3(20, 32, 0);
    walking->uDir = 2;   // +x: the arrow head lies to the right
    auto ladder = std::make_unique<AnimPos>();
    ladder->uPos = Vector3(48, 32, 0);
    ladder->lad = 3;
    SetAnimParamInt(ladder->params, SubjectParams::Get().LEG, 0);
    planner.poses.Append(std::move(walking));
    planner.poses.Append(std::move(ladder));

    gltest::BeginFrame();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, gltest::WIDTH, 0, gltest::HEIGHT, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    g_animDebug.planners = true;
    creature.DebugDraw();
    g_animDebug.planners = false;
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    SaveFrame(pixels, "poses.ppm");
    EXPECT_EQ(gltest::PixelAt(pixels, 20, 32) >> 8, 0x0000ffu);   // no LEG: another leg's colour
    EXPECT_EQ(gltest::PixelAt(pixels, 34, 32) >> 8, 0x0000ffu);   // the head, 14 along +x
    EXPECT_EQ(gltest::PixelAt(pixels, 20, 46) >> 8, 0u);
    EXPECT_EQ(gltest::PixelAt(pixels, 48, 32) >> 8, 0xffff00u);   // a ladder pose of leg 0

    // A reset forgets every pose.
    planner.falling = true;
    creature.Reset();
    EXPECT_EQ(planner.poses.Count(), 0);
    EXPECT_FALSE(planner.falling);
    creature.SetPlanner(nullptr, true);
}

} // namespace
