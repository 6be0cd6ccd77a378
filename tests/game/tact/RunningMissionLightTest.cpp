// The first mission of a new game on the shipped packs under the display, at each time of day: the
// loaded map is lit by the lights of that time, so the ground and the buildings around the squad
// show in the tactical window, by day and by night. The frames are kept as
// build/sanitize/pictures/running-light-*.png for a person to look at.

#include "game/globe/CGeosphere.h"
#include "game/globe/SubTerritory.h"
#include "game/strat/CMission.h"
#include "game/strat/CStratGame.h"
#include "game/stratgui/CBriefingWnd.h"
#include "game/tact/CCameraMng.h"
#include "game/tact/CCutscenePerformer.h"
#include "game/tact/CTactGame.h"
#include "game/tact/CTactScene.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "platform/PlatWindow.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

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

class RunningMissionLight : public RunningGlobe, public testing::WithParamInterface<TimeOfDay>
{
protected:
    void SetUp() override
    {
        SetGameWindowMaker(GW_BRIEFING, &CBriefingWnd::Make);
        CGameRoot::SetTactGameFactory(&CTactGame::Create);
        CCameraMng::RegisterFactories();
        CCutscenePerformer::RegisterFactory();
        if (plat::IsStarted())
            plat::Shutdown();
        RunningGlobe::SetUp();
    }
    void TearDown() override
    {
        RunningGlobe::TearDown();
        for (int slot : {TMS_CAMERA, TMS_SCENE_INTERFACE, TMS_CUTSCENE})
            CTactGame::SetManagerFactory(slot, nullptr);
        CTactGame::ResetStoryRunState();
        CGameRoot::SetTactGameFactory(nullptr);
        SetGameWindowMaker(GW_BRIEFING, nullptr);
    }

    // The share of the picture's pixels inside the window's frame that are not near black.
    static double LitShare(const std::string& png)
    {
        FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, png.c_str(), 0);
        if (!bitmap)
            return 0.0;
        const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
        unsigned lit = 0, all = 0;
        for (unsigned y = 8; y + 8 < height; y += 4)
            for (unsigned x = 8; x + 8 < width; x += 4) {
                RGBQUAD pixel;
                if (!FreeImage_GetPixelColor(bitmap, x, y, &pixel))
                    continue;
                ++all;
                lit += pixel.rgbRed + pixel.rgbGreen + pixel.rgbBlue > 60;
            }
        FreeImage_Unload(bitmap);
        return all ? double(lit) / double(all) : 0.0;
    }
};

TEST_P(RunningMissionLight, TheGroundAndTheBuildingsShowAtThisTimeOfDay)
{
    ASSERT_TRUE(StartNewGame());
    auto* globeWindow = dynamic_cast<CGeosphereWnd*>(shell.game->GetGeosphereWnd());
    ASSERT_NE(globeWindow, nullptr);
    shell.game->GetTutorialWnd()->Hide();
    shell.game->GetGameRoot()->SetCanShowTutorial(false);
    CStratGame* strat = globeWindow->GetStratGame();
    ASSERT_NE(strat, nullptr);
    PlaySeconds(*globeWindow, 3 * 3600);
    globeWindow->HandleEvent("ButtonStop", 5, globeWindow->FindChild("ButtonStop"));
    Frames(3);
    CMission* first = nullptr;
    for (int m = 0; m < strat->missionManager.GetMissionCount() && !first; ++m)
        if (CMission* mission = strat->missionManager.GetMission(m); mission && mission->shown)
            first = mission;
    ASSERT_NE(first, nullptr);
    first->dayTime = GetParam().dayTime;
    const GeoPoint* point = globeWindow->GetGeosphere()->geoGameStruct.geoPointsList.Get(first->geoPointId);
    ASSERT_NE(point, nullptr);
    globeWindow->ClickGlobeAt(point->longitude, point->latitude, false);
    Frames(2);
    ASSERT_EQ(shell.game->GetState(), CGameApp::asBriefing);
    auto* briefing = dynamic_cast<CBriefingWnd*>(shell.game->GetBriefingWnd());
    ASSERT_NE(briefing, nullptr);
    CGUIWnd* launch = CGUIWnd::AsWnd(briefing->FindChild("ButtonLaunch"));
    ASSERT_NE(launch, nullptr);
    briefing->HandleEvent("ButtonLaunch", CBriefingWnd::EV_CLICKED, launch);
    for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asTacticalGame; ++frame)
        shell.Frame();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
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
    const double share = LitShare(std::string(TESSARINE_PICTURE_DIR) + "/" + name + ".png");
    EXPECT_GT(share, GetParam().dayTime == 2 ? 0.03 : 0.15) << name;
}

INSTANTIATE_TEST_SUITE_P(TimesOfDay, RunningMissionLight,
                         testing::Values(TimeOfDay{1, "day"}, TimeOfDay{2, "night"}),
                         [](const testing::TestParamInfo<TimeOfDay>& info) { return std::string(info.param.name); });

}   // namespace
