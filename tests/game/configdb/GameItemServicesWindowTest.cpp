// The game's item services on the game's own window (a real Mesa context under Xvfb, the packed
// game data of the build): texts from the window's localisation pack, models from its model
// manager, the options "loadall" and "options/multimedia/fx_volume" from the configuration.
#include "game/configdb/items/GameItemServices.h"

#include "libvorrel/render/model/BasicModelBase.h"
#include "olk/CLocString.h"
#include "tests/game/configdb/TableServices.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

using configtest::Narrow;

namespace {

TEST(CGameItemServicesWindow, TextsModelsAndTheLoadAllOptionOfTheGameWindow)
{
    ShellTestApp app;
    const auto configure = [](ConfigFile& config) {
        config.SetBool("loadall", false);
        config.GetFloat("options/multimedia/fx_volume", 0.25f);   // created with this value
    };
    if (!app.Start(configure, plat::Backend::Sdl))
        GTEST_SKIP() << app.Failure();
    CGameItemServices services;
    olk::CLocString title("ID_TITLE");
    services.Translate(title, "App");
    EXPECT_EQ(Narrow(title.GetText()), "ZUN: Tessarine v1.3");
    olk::CLocString unknown("999::NAME");
    services.Translate(unknown, "Race");
    EXPECT_EQ(Narrow(unknown.GetText()), "999::NAME");
    EXPECT_FALSE(services.LoadAllResources());
    EXPECT_FLOAT_EQ(services.GetFxVolume(), 0.25f);

    BasicModelBase* model = services.LoadModel("Share/Models/SceneObject/marker.mdl");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(services.LoadModel("Share/Models/SceneObject/marker.mdl"), model);   // shared by name
    services.ReleaseModel(model);
    services.ReleaseModel(model);
    EXPECT_EQ(services.LoadModel("Share/Models/SceneObject/none.mdl"), nullptr);
    EXPECT_EQ(services.LoadModel(""), nullptr);
    EXPECT_EQ(services.LoadParticle("Tactical/Particles/none.pgrp"), nullptr);
}

}   // namespace
