// The platform debug views drawn on Mesa: the corner colours of a platform's outline and the
// colours of the field sides by what lies beyond them.
#include "game/map/platforms/PlatformCreator.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/map/MapTestSupport.h"
#include "tests/game/map/MapTopView.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

using maptest::Floor;

namespace {

using PlatformDraw = maptest::MapTopView;

TEST_F(PlatformDraw, TheOutlineIsRedAtFieldZeroGreenAtTheEndOfRowZeroBlueAtTheLastField)
{
    PlatformCreator creator;
    creator.platforms.push_back(Floor(4, 3));
    View(-40, -40);
    glLineWidth(3.0f);
    creator.DrawPlatforms(0x7FFFFFFF);
    glLineWidth(1.0f);
    const std::vector<uint8_t> pixels = target->Read();
    scenepicture::WritePng(pixels, "map_platforms.png");
    // Just inside each corner of the outline (it lies 0.45 of a field beyond the corner centres).
    const auto red = At(pixels, -21.5f, -21.5f), green = At(pixels, 171.5f, -21.5f), blue = At(pixels, 171.5f, 121.5f);
    EXPECT_GT(red[0], 180);
    EXPECT_LT(red[1], 70);
    EXPECT_LT(red[2], 70);
    EXPECT_GT(green[1], 180);
    EXPECT_LT(green[0], 70);
    EXPECT_GT(blue[2], 180);
    EXPECT_LT(blue[0], 70);
    EXPECT_LT(blue[1], 70);
    EXPECT_EQ(At(pixels, 75, 50), (std::array<int, 3>{0, 0, 0}));   // nothing inside a plain floor
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}

TEST_F(PlatformDraw, FieldSidesShowWhatLiesBeyondThem)
{
    PlatformCreator creator;
    SPlatformDef floor = Floor(4, 3);
    floor.sideLinks[0] = {{1, 0, 0}, {-1, -1, 0}, {-1, -1, 0}, {-1, -1, 0}};
    creator.platforms.push_back(floor);
    creator.platforms.push_back(Floor(1, 1, Vector3(0, -50, 0)));
    View(-128, -128);
    uint8_t mask[2] = {1, 0};
    creator.DrawPassability(0x7FFFFFFF, mask);
    const std::vector<uint8_t> pixels = target->Read();
    scenepicture::WritePng(pixels, "map_passability.png");
    EXPECT_EQ(At(pixels, 12, 0), (std::array<int, 3>{0, 0, 153}));    // inside the platform
    EXPECT_EQ(At(pixels, 0, 12), (std::array<int, 3>{0, 0, 153}));
    EXPECT_EQ(At(pixels, 0, -12), (std::array<int, 3>{153, 0, 0}));   // a link that is no step
    EXPECT_EQ(At(pixels, -12, 0), (std::array<int, 3>{230, 0, 102})); // no link
    EXPECT_EQ(At(pixels, 0, -50), (std::array<int, 3>{0, 0, 0}));     // the masked platform is left out
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}

// A link is a line from its field to the target's field when the target's link leads back: side
// links pink (passable) or blue, diagonal ones a lighter pink or blue; a link that does not lead
// back is left out.
TEST_F(PlatformDraw, LinksThatLeadBackAreLinesColouredByKind)
{
    struct Case
    {
        const char* what;
        bool diagonal;
        uint8_t passable;
        bool mutual;
        std::array<int, 3> colour;   // at the middle of the line; black: no line
    };
    const Case cases[] = {
        {"a passable side link", false, 1, true, {255, 102, 204}},
        {"a side link that is no step", false, 0, true, {51, 102, 204}},
        {"a side link that does not lead back", false, 1, false, {0, 0, 0}},
        {"a passable diagonal link", true, 1, true, {255, 153, 204}},
        {"a diagonal link that is no step", true, 0, true, {51, 153, 204}},
        {"a diagonal link that does not lead back", true, 1, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        PlatformCreator creator;
        SPlatformDef a = Floor(1, 1);
        SPlatformDef b = Floor(1, 1, c.diagonal ? Vector3(150, 150, 0) : Vector3(150, 0, 0));
        const SFieldLink there{1, 0, c.passable}, back{c.mutual ? 0 : -1, c.mutual ? 0 : -1, c.passable};
        if (c.diagonal) {
            a.diagLinksB[1] = {there};
            b.diagLinksB[3] = {back};
        } else {
            a.sideLinks[1] = {there};
            b.sideLinks[3] = {back};
        }
        creator.platforms = {a, b};
        View(-50, -50);
        glLineWidth(3.0f);
        creator.DrawPlatforms(0x7FFFFFFF);
        glLineWidth(1.0f);
        const std::vector<uint8_t> pixels = target->Read();
        const float y = c.diagonal ? 75.0f : 0.0f;
        if (c.colour == std::array<int, 3>{0, 0, 0})
            EXPECT_EQ(At(pixels, 75, y), c.colour) << c.what;
        else
            EXPECT_TRUE(Near(pixels, 75, y, 2, c.colour)) << c.what;
    }
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}

}   // namespace
