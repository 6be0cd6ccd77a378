// A picture of the base view drawn in a real Mesa context and written as a PNG: a green ground, a
// grey yard (the fence model) on the ground's helper, an orange rail on the fence's "Slot_Rail",
// two slots along the fence (one empty, one filled) and a red-brown building in the filled slot,
// seen from above at a slant. Each part must appear where its place projects.

#include "game/globe/bases/CBaseScene.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/globe/GeoSceneModels.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "tools/modelgen/ModelText.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using scenepicture::ViewFrom;

namespace {

constexpr double PI = 3.14159265358979323846;

using geoscene::HelperDesc;
using geoscene::Mesh;
using geoscene::ModelDesc;

// A rectangle of half sizes hx, hy in the plane z = height, centred at (cx, cy), facing +z.
Mesh Rect(const char* name, double cx, double cy, double hx, double hy, double height, const float rgb[3])
{
    return modelgen::Plate(name, cx - hx, cy - hy, cx + hx, cy + hy, height, {rgb[0], rgb[1], rgb[2]});
}

ModelDesc RectModel(const char* name, double hx, double hy, double height, const float rgb[3],
                    std::vector<HelperDesc> helpers = {})
{
    return {name, {modelgen::PLAIN_MATERIAL}, {Rect("rect", 0, 0, hx, hy, height, rgb)}, std::move(helpers)};
}

constexpr float GROUND_RGB[3] = {0.3f, 0.6f, 0.2f};
constexpr float YARD_RGB[3] = {0.5f, 0.5f, 0.5f};
constexpr float RAIL_RGB[3] = {1.0f, 0.55f, 0.0f};
constexpr float SLOT_EMPTY_RGB[3] = {0.2f, 0.3f, 1.0f};
constexpr float SLOT_FULL_RGB[3] = {0.9f, 0.9f, 0.2f};
constexpr float HOUSE_RGB[3] = {0.8f, 0.25f, 0.15f};

// Helper places in the fence's own coordinates (the ground halves everything).
constexpr double FENCE_AT[3] = {0, 0, 1};
constexpr double RAIL_AT[3] = {0, -60, 1};
// The slot models reach 20 to each side, so slot A covers x -65 to -25 and slot B x 25 to 65, both
// y 5 to 45. That keeps them apart, clear of the rail at y -65 to -55 and inside the yard.
constexpr double SLOT_A[3] = {-45, 25, 1};
constexpr double SLOT_B[3] = {45, 25, 1};

void WriteBaseModels()
{
    geoscene::WriteModel("Strategic/Base/ground.txt",
                         RectModel("ground", 150, 150, 0, GROUND_RGB,
                                   {geoscene::Helper("helper-fence", FENCE_AT[0], FENCE_AT[1], FENCE_AT[2])}));
    geoscene::WriteModel("Strategic/Base/fence.txt",
                         RectModel("fence", 90, 80, 0, YARD_RGB,
                                   {geoscene::Helper("Slot_Rail", RAIL_AT[0], RAIL_AT[1], RAIL_AT[2]),
                                    geoscene::Helper("slot_a", SLOT_A[0], SLOT_A[1], SLOT_A[2]),
                                    geoscene::Helper("slot_b", SLOT_B[0], SLOT_B[1], SLOT_B[2])}));
    geoscene::WriteModel("Strategic/Base/rail.txt", RectModel("rail", 80, 5, 1, RAIL_RGB));
    geoscene::WriteModel("Strategic/Base/slot_empty.txt", RectModel("slot_empty", 20, 20, 1, SLOT_EMPTY_RGB));
    geoscene::WriteModel("Strategic/Base/slot_full.txt",
                         RectModel("slot_full", 20, 20, 1, SLOT_FULL_RGB, {geoscene::Helper("building", 0, 0, 2)}));
    geoscene::WriteModel("Strategic/Base/house.txt", RectModel("house", 12, 12, 8, HOUSE_RGB));
}

class BaseScenePicture : public testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp at once and the test body does not run, but TearDown still does;
        // it then resets pointers that are still null, which does nothing.
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        target = std::make_unique<SceneTarget>();
        ASSERT_TRUE(target->IsComplete());
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        ASSERT_EQ(geoscene::LoadEffects(world->materials.programs), 0);
        WriteBaseModels();
        camera = std::make_unique<SceneCamera>();
        // The matrix is a member because PixelOf projects with the same view the camera gets.
        // Changing one without the other would move the expected pixels away from the drawn ones.
        view = ViewFrom(0, -120, 160);
        camera->SetViewMatrix(&view);
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        camera->SetFovDirect(50.0f);
        camera->SetPerspective(true);
        scene = std::make_unique<CBaseScene>();
        scene->Build(camera.get());
    }
    void TearDown() override
    {
        scene.reset();
        camera.reset();
        world.reset();
        target.reset();
    }

    // The pixel (from the bottom left) of a point in fence coordinates: the ground halves it.
    std::array<int, 2> PixelOf(double x, double y, double z) const
    {
        // Fence coordinates are first moved by the fence helper and then shrunk with the ground
        // the fence hangs on: the building's point (45, 25, 11) becomes (22.5, 12.5, 6) in the
        // world.
        Vector4 eye;
        view.Transform(Vector4(float((FENCE_AT[0] + x) * 0.5), float((FENCE_AT[1] + y) * 0.5),
                               float((FENCE_AT[2] + z) * 0.5), 1.0f),
                       eye);
        // Degrees times PI / 360 is half the angle in radians, so 50 degrees give 1 / tan(25
        // degrees), about 2.14. One factor serves both axes because the picture is square.
        const double f = 1.0 / std::tan(camera->GetFov() * PI / 360.0);
        // In front of the camera eye.z is negative, so -eye.z is the depth. The quotient runs from
        // -1 to 1 across the picture and is mapped to 0 to SIZE. A plain cast would pull a point
        // just off the left edge to 0; floor keeps it at -1.
        return {int(std::floor((f * eye.x / -eye.z + 1) * 0.5 * SceneTarget::SIZE)),
                int(std::floor((f * eye.y / -eye.z + 1) * 0.5 * SceneTarget::SIZE))};
    }

    std::vector<uint8_t> Draw()
    {
        target->Clear();
        scene->GetScene()->RenderScene();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return target->Read();
    }

    std::unique_ptr<SceneTarget> target;
    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<SceneCamera> camera;   // the bases list's in the game
    std::unique_ptr<CBaseScene> scene;
    Matrix4 view;
};

TEST_F(BaseScenePicture, GroundFenceRailSlotsAndBuildingAppearWhereTheyStand)
{
    // An empty scene draws nothing but the background.
    const std::vector<uint8_t> empty = Draw();
    // With black shown to be the bare background, a pixel that differs in the later picture can be
    // put down to the models.
    EXPECT_EQ(scenepicture::CountDiffering(empty, {0, 0, 0}), 0);

    scene->SetGround("Strategic/Base/ground.txt");
    // The order follows the tree: the ground carries the helper for the fence, the fence those for
    // the rail and the slots, and the filled slot the one for the building.
    scene->SetFence("Strategic/Base/fence.txt", "Strategic/Base/rail.txt");
    ASSERT_NE(scene->GetRailNode(), nullptr);
    SceneNode* emptySlot = scene->SlotNode(nullptr, "Strategic/Base/slot_empty.txt", "", "slot_a", false);
    SceneNode* fullSlot = scene->SlotNode(nullptr, "Strategic/Base/slot_full.txt", "", "slot_b", false);
    ASSERT_NE(emptySlot, nullptr);
    ASSERT_NE(fullSlot, nullptr);
    ASSERT_NE(scene->BuildingNode(fullSlot, nullptr, "Strategic/Base/house.txt", "building", false), nullptr);

    const std::vector<uint8_t> pixels = Draw();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "base_scene.png").empty());
    EXPECT_GT(scenepicture::CountDiffering(pixels, {0, 0, 0}), SceneTarget::SIZE * SceneTarget::SIZE / 8);

    // Searches the 5 by 5 pixels around the point, so that a pixel or two of rounding does not
    // fail the test. Places outside the picture are skipped before At is asked for them.
    auto near = [&](std::array<int, 2> at, auto match) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = at[0] + dx, y = at[1] + dy;
                if (x >= 0 && y >= 0 && x < SceneTarget::SIZE && y < SceneTarget::SIZE &&
                    match(SceneTarget::At(pixels, x, y)))
                    return true;
            }
        return false;
    };
    auto like = [](const float rgb[3]) {
        return [rgb](std::array<int, 3> c) {
            // Lit or not, the strongest channel of the colour stays the strongest, and a channel
            // near zero stays low.
            int strongest = 0;
            // On a tie the lower channel wins: the filled slot's 0.9, 0.9, 0.2 gives red, and the
            // margin of 4 below lets green come out slightly higher.
            for (int i = 1; i < 3; ++i)
                if (rgb[i] > rgb[strongest])
                    strongest = i;
            for (int i = 0; i < 3; ++i) {
                if (c[i] > c[strongest] + 4)
                    return false;
                if (rgb[i] < 0.05f && c[i] > 40)
                    return false;
            }
            // Black gets through the comparisons above, so this limit is what rejects the bare
            // background.
            return c[strongest] > 40;
        };
    };

    struct Expected { const char* what; double x, y, z; const float* rgb; };
    // The points are chosen where their part is uncovered. The ground's -120 lies beyond the yard,
    // and the filled slot's 17 falls in the rim between the house's half size 12 and the slot's
    // 20. Heights add up helper and plate: the building's 10 is 2 plus 8.
    const Expected parts[] = {
        {"ground", -120, -120, 0, GROUND_RGB},
        {"rail", RAIL_AT[0], RAIL_AT[1], RAIL_AT[2] + 1, RAIL_RGB},
        {"empty slot", SLOT_A[0], SLOT_A[1] + 12, SLOT_A[2] + 1, SLOT_EMPTY_RGB},
        {"building", SLOT_B[0], SLOT_B[1], SLOT_B[2] + 10, HOUSE_RGB},
        {"filled slot", SLOT_B[0] + 17, SLOT_B[1] - 17, SLOT_B[2] + 1, SLOT_FULL_RGB},
    };
    for (const Expected& part : parts) {
        const std::array<int, 2> at = PixelOf(part.x, part.y, part.z);
        // Clamping serves the failure message alone. The check below gets the unclamped pixel, so
        // a part projected well off the picture fails.
        const std::array<int, 3> seen = SceneTarget::At(pixels, std::clamp(at[0], 0, SceneTarget::SIZE - 1),
                                                        std::clamp(at[1], 0, SceneTarget::SIZE - 1));
        EXPECT_TRUE(near(at, like(part.rgb)))
            << part.what << " at " << at[0] << " " << at[1] << " is " << seen[0] << " " << seen[1] << " " << seen[2];
    }
}

}   // namespace
