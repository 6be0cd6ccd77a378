// The first mission of a new game on the shipped packs under the display, at each time of day: the
// loaded map is lit by the lights of that time, so the ground and the buildings around the squad
// show in the tactical window, by day and by night. The frames are kept as
// build/sanitize/pictures/running-light-*.png for a person to look at.

#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TimeOfDay
{
    int dayTime;        // the mission's: 1 day, 2 night, 4 twilight
    const char* name;
};

void PrintTo(const TimeOfDay& time, std::ostream* out)
{
    *out << time.name;
}

class RunningMissionLight : public tacttest::RunningMissionFixture, public testing::WithParamInterface<TimeOfDay>
{
};

TEST_P(RunningMissionLight, TheGroundAndTheBuildingsShowAtThisTimeOfDay)
{
    LaunchFirstMission(GetParam().dayTime);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(first->dayTime, GetParam().dayTime);
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->IsSceneReady());
    ASSERT_NE(game->GetOwnMainScene(), nullptr);

    // The scene's outdoor lights are those of the time of day: the sun by day, the moon by night.
    const LightSetup& lights = game->GetOwnMainScene()->GetScene()->GetLightSetup();
    EXPECT_EQ(lights.lightingOn, 1);
    const float brightness = lights.colorL0[0] + lights.colorL0[1] + lights.colorL0[2];
    if (GetParam().dayTime == 2) {
        EXPECT_LT(brightness, 1.5f);
        EXPECT_GT(lights.colorL0[2], lights.colorL0[0]) << "the night light is blue";
    } else if (GetParam().dayTime == 1) {
        EXPECT_GT(brightness, 2.0f);
    }
    EXPECT_GT(lights.ambientColor[0] + lights.ambientColor[1] + lights.ambientColor[2], 0.0f);

    Frames(3);
    const std::string name = std::string("running-light-") + GetParam().name;
    Picture(name, "light.tga");
    // The map fills part of the window: by day most of it is bright, by night the lamp's light and
    // the moonlit ground still show. A picture that drew nothing (or black) has no lit share at all.
    const double share =
        tacttest::LitShare(std::string(TESSARINE_PICTURE_DIR) + "/" + name + ".png", FIF_PNG, &tacttest::LitBySum);
    EXPECT_GT(share, GetParam().dayTime == 2 ? 0.03 : 0.15) << name;
}

INSTANTIATE_TEST_SUITE_P(TimesOfDay, RunningMissionLight,
                         testing::Values(TimeOfDay{1, "day"}, TimeOfDay{2, "night"}),
                         [](const testing::TestParamInfo<TimeOfDay>& info) { return std::string(info.param.name); });

}   // namespace
