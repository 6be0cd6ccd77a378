// What the player sees of an enemy it does not see plainly, on a real Mesa context: one only heard
// shows the sensed marker on its field in place of its model; one seen only in infra shows the seen
// marker in the normal view; the marker follows the unit. The marks and the body are flat squares
// of different sizes, so that a pixel tells which of them is drawn.

#include "tests/game/units/SightTestSupport.h"

#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/presentation/CUnitMarkers.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <string>

using namespace unittest;

namespace {

// A flat two-sided square of half size h in the ground plane at height z.
std::string Square(const char* name, float h, float z)
{
    const std::string a = std::to_string(-h), b = std::to_string(h), height = std::to_string(z);
    return std::string("#!TXT#MODEL#\nMODEL \"") + name +
           "\"\nEXPORT_VERSION 4\nMATERIAL_LIST\n  MATERIAL 0 \"paint\" TWO_SIDED END_OF_MATERIAL\n"
           "END_OF_MATERIAL_LIST\nMATERIAL_TABLE\n  MESH 0 USES 0\nEND_OF_MATERIAL_TABLE\n"
           "MESH \"square\"\nFIXED_VERTEX_ATTRIBS 1 3\nVERTS 4\n" +
           a + " " + a + " " + height + "\n" + b + " " + a + " " + height + "\n" + b + " " + b + " " + height + "\n" + a +
           " " + b + " " + height +
           "\nPRIMITIVE_GEOMETRY_GROUPS 1\nGROUP 0 TYPE_QUADS\nCOUNT 4\n0 1 2 3\nEND_OF_GROUP 0\n"
           "END_OF_MESH \"square\"\nEND_OF_MODEL\n";
}

constexpr float SENSED_HALF = 60.0f;   // the question mark
constexpr float SEEN_HALF = 20.0f;     // the warning mark
constexpr float BODY_HALF = 35.0f;

class UnitMarkerPicture : public SightWorld
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        SightWorld::SetUp();
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        for (const char* folder : {"Tactical", "Tactical/Models", "Tactical/Models/Units", "Tactical/Models/Marks",
                                   "Tactical/Models/Heads"})
            ASSERT_EQ(olk::g_vfs->MakeDir(folder, true), 0) << folder;
        world->archive.Write("Tactical/Models/Marks/question.txt", Square("question", SENSED_HALF, 0.0f));
        world->archive.Write("Tactical/Models/Marks/warning.txt", Square("warning", SEEN_HALF, 0.0f));
        world->archive.Write("Tactical/Models/Units/body.txt", Square("body", BODY_HALF, 0.0f));
        for (const char* file : {"Tactical/Models/Units/shadow1x1.txt", "Tactical/Models/Units/backpack.txt",
                                 "Tactical/Models/Heads/male.txt"})
            world->archive.Write(file, Square("none", 1.0f, -500.0f));
        game = std::make_unique<CTactGame>();
        game->SetManagerSeam(&seam);
        auto made = std::make_unique<CTactScene>();
        scene3d = made.get();
        scene3d->Init(game.get(), false);
        game->SetMainScene(std::move(made));
        CVisibilityManager::SetMarkerView(&markers);
        SetActiveViewManager(&views);
    }
    void TearDown() override
    {
        if (!mng) {
            return;
        }
        CVisibilityManager::SetMarkerView(nullptr);
        SetActiveViewManager(nullptr);
        mng->UnplaceAllUnits();
        for (auto& s : soldiers)
            s->DetachFromScene();
        game.reset();
        world.reset();
        SightWorld::TearDown();
    }

    void Attach(CTactUnit& u)
    {
        CStratUnit* s = u.GetStratUnit();
        s->SetupAppearance();
        s->EquipDefault(false);
        s->AttachToScene(nullptr, scene3d, 0);
        ASSERT_NE(s->node, nullptr);
    }

    std::unique_ptr<SceneWorld> world;
    tacttest::RecordingSeam seam;
    std::unique_ptr<CTactGame> game;
    CTactScene* scene3d = nullptr;
    CStratUnitMarkers markers;
    CViewManager views;
};

bool Drawn(const std::array<int, 3>& c)
{
    return c[0] + c[1] + c[2] > 60;
}

}   // namespace

TEST_F(UnitMarkerPicture, AHeardEnemyShowsTheSensedMarkerOnItsFieldOneSeenInInfraTheSeenMarker)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(8, 12));
    Attach(tom);
    if (HasFatalFailure())
        return;
    // The marker stands at the unit's model position (its shape's centre on the field).
    const Vector3 centre = tom.GetModelPosition();

    auto* camera = new SceneCamera;
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    camera->LookAt(Vector3(centre.x, centre.y - 10.0f, centre.z + 1000.0f), centre, Vector3(0, 1, 0));
    scene3d->AddActiveCamera(camera);
    UScene& engine = *scene3d->GetScene();
    const auto render = [&](const char* picture) {
        scene3d->UpdateSceneBox();
        target.Clear();
        scene3d->Render();
        std::vector<uint8_t> pixels = target.Read();
        EXPECT_FALSE(scenepicture::WritePng(pixels, picture).empty());
        return pixels;
    };
    // Whether something is drawn at the offset from the unit's field centre.
    const auto at = [&](const std::vector<uint8_t>& pixels, float dx) {
        float px = 0, py = 0, depth = 0;
        engine.ProjectPoint(Vector3(centre.x + dx, centre.y, centre.z), &px, &py, &depth);
        return Drawn(SceneTarget::At(pixels, int(px), int(py)));
    };

    // Only heard: the sensed marker's square, wider than the body and the seen marker.
    eve.GetCharacter().DetectionRecord(0).isAble = false;
    CUnitDetection& hearing = eve.GetCharacter().DetectionRecord(1);
    hearing.isAble = true;
    hearing.range = 5000.0f;
    Ready();
    mng->SetStandaloneTick(400);
    for (int i = 0; i < 20 && !tom.visibility.IsSeenBySquad(PLAYER_SQUAD, 1); ++i)
        tom.visibility.UpdateAllTables();
    ASSERT_TRUE(tom.visibility.IsSeenBySquad(PLAYER_SQUAD, 1));
    tom.visibility.UpdateMarker();
    ASSERT_EQ(tom.visibility.markerType, 0);
    std::vector<uint8_t> pixels = render("unit_marker_sensed.png");
    EXPECT_TRUE(at(pixels, 0.0f)) << "the marker on the field";
    EXPECT_TRUE(at(pixels, 0.8f * SENSED_HALF)) << "as wide as the sensed marker";
    EXPECT_FALSE(at(pixels, 1.3f * SENSED_HALF)) << "and no wider";

    // Seen only in infra: the narrower seen marker in the normal view.
    hearing.isAble = false;
    CUnitDetection& infra = eve.GetCharacter().DetectionRecord(2);
    infra.isAble = true;
    infra.range = 5000.0f;
    tom.visibility.Table(1) = SModeTable();
    tom.visibility.ResetTables();
    tom.visibility.UpdateAllTables();
    tom.visibility.UpdateMarker();
    ASSERT_EQ(tom.visibility.markerType, 1);
    pixels = render("unit_marker_seen.png");
    EXPECT_TRUE(at(pixels, 0.0f)) << "the seen marker on the field";
    EXPECT_FALSE(at(pixels, 0.5f * (SEEN_HALF + SENSED_HALF))) << "the sensed marker is gone";
}
