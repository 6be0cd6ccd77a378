// The base view of the player's first base in a new game on the shipped data, built the way the
// base screen builds it (the bases list's default camera, the base's own state, slots and buildings
// with the models the base tables name) and drawn in a Mesa context into
// pictures/shipped-base-game-site.png and pictures/shipped-base-game.png.
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBaseScene.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/core/CStratGame.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/data/ShippedPackGame.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "tools/modelgen/SceneModels.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class ShippedBaseView : public ShippedPackGame
{
protected:
    ShippedBaseView() : ShippedPackGame(true, true, true) {}
    void SetUp() override
    {
        ShippedPackGame::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_NE(globe, nullptr);
    }
};

}   // namespace

// A new game's first base is an empty site: its view is the empty ground alone. Given its terminal
// and made operational, with two buildings placed and completed and a third being built, it shows the ready ground, the
// fence with the rail track, the terminal and a node per slot.
TEST_F(ShippedBaseView, TheFirstBaseOfANewGameFromItsEmptySiteToItsFirstBuildings)
{
    // The new game and its world set-up from the home capital, as the story's first action runs it.
    root->InitNewGame();
    game->strategicAI.StartGame(globe->geoGameStruct.geoAreasList.FindByTextId(CGeosphere::START_BASE));
    GeoGameStructItems& items = globe->geoGameStruct;
    CBasesList& bases = items.basesList;
    const int home = bases.FindByStringId(CGeosphere::START_BASE);
    CBase* base = bases.Get(home);
    ASSERT_NE(base, nullptr);
    const SubGround* ground = items.grounds.Find(base->groundIndex);
    ASSERT_NE(ground, nullptr);
    if (ground->GetModelName(0).IsEmpty())
        GTEST_SKIP() << "the shipped ground table names no ground model";

    bases.InitBaseScene(home);
    ASSERT_NE(base->baseScene, nullptr);
    UScene* scene = base->baseScene->GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(base->state, BASE_EMPTY);
    EXPECT_NE(base->baseScene->GetGroundNode(), nullptr);
    EXPECT_EQ(base->baseScene->GetFenceNode(), nullptr);

    // Through the bases list's camera, on the whole target.
    SceneCamera* camera = scene->GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    camera->SetFov(float(modelgen::BASE_FOV));
    auto draw = [&](const char* name) {
        target->Clear();
        scene->RenderScene();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::vector<uint8_t> pixels = target->Read();
        EXPECT_FALSE(scenepicture::WritePng(pixels, name).empty());
        EXPECT_GT(scenepicture::CountDiffering(pixels, {0, 0, 0}), SceneTarget::SIZE * SceneTarget::SIZE / 2) << name;
        return pixels;
    };
    const std::vector<uint8_t> site = draw("shipped-base-game-site.png");

    ASSERT_TRUE(base->PlaceTerminal(items.buildingDataList.FindByName("Terminal"), false));
    base->MakeOperational(true);
    const char* const placed[] = {"Barracks", "Laboratory", "Workshop"};
    for (int slot = 0; slot < 3; ++slot) {
        base->selectedSlot = slot;
        EXPECT_TRUE(base->PlaceBuilding(items.buildingDataList.FindByName(placed[slot]))) << placed[slot];
        if (slot == 1)
            base->CompleteAllBuildings();
    }
    base->selectedSlot = -1;
    base->Refresh();
    EXPECT_NE(base->baseScene->GetFenceNode(), nullptr);
    EXPECT_NE(base->baseScene->GetRailNode(), nullptr);
    EXPECT_NE(scene->FindNodeByName("Building_Slot_Node"), nullptr);
    EXPECT_NE(scene->FindNodeByName("Building_Node"), nullptr);
    const std::vector<uint8_t> built = draw("shipped-base-game.png");
    int changed = 0;
    for (int y = 0; y < SceneTarget::SIZE; ++y)
        for (int x = 0; x < SceneTarget::SIZE; ++x)
            changed += SceneTarget::At(built, x, y) != SceneTarget::At(site, x, y) ? 1 : 0;
    EXPECT_GT(changed, SceneTarget::SIZE * SceneTarget::SIZE / 8);

    EXPECT_EQ(AllReports(), "");
}
