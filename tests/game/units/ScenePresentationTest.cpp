// What the mission scene shows of shots and throws, on a real Mesa context: the after-shot marks
// (placed, kept for their time, the oldest dropped at 500) and the grenade's flight marker (its
// segments and impact marker, drawn where the path runs), and the unit's frame presentation
// (selection point, sinking when dying, the label's screen point, picking the body).

#include "tests/game/units/UnitTestSupport.h"

#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/combat/CAfterShotMng.h"
#include "game/units/combat/CSlowProjectile.h"
#include "game/units/presentation/CGrenadeFlyMarker.h"
#include "game/units/presentation/CPlanMarkers.h"
#include "game/units/presentation/CSelectionMarker.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/people/CStratUnit.h"
#include "game/configdb/core/GameConfigDB.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/multimedia/HWSourcesManager.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace unittest;

namespace {

// A flat quad x0..x1, y0..y1 at height z, of one material.
std::string QuadModel(const char* name, float x0, float x1, float y0, float y1, float z)
{
    const auto v = [](float x, float y, float z) {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    };
    return std::string("#!TXT#MODEL#\nMODEL \"") + name +
           "\"\nEXPORT_VERSION 4\nMATERIAL_LIST\n  MATERIAL 0 \"paint\" TWO_SIDED END_OF_MATERIAL\n"
           "END_OF_MATERIAL_LIST\nMATERIAL_TABLE\n  MESH 0 USES 0\nEND_OF_MATERIAL_TABLE\n"
           "MESH \"quad\"\nFIXED_VERTEX_ATTRIBS 1 3\nVERTS 4\n" +
           v(x0, y0, z) + v(x1, y0, z) + v(x1, y1, z) + v(x0, y1, z) +
           "PRIMITIVE_GEOMETRY_GROUPS 1\nGROUP 0 TYPE_QUADS\nCOUNT 4\n0 1 2 3\nEND_OF_GROUP 0\n"
           "END_OF_MESH \"quad\"\nEND_OF_MODEL\n";
}

class ScenePresentation : public UnitWorld
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        UnitWorld::SetUp();
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        ASSERT_EQ(olk::g_vfs->ForceDir("Tactical/Models/effects"), 0);
        ASSERT_EQ(olk::g_vfs->ForceDir("Tactical/Models/Interface/SceneInterface"), 0);
        world->archive.Write(CAfterShotMng::MODEL_FILE, QuadModel("mark", -5, 5, -5, 5, 0));
        // The segment spans 75 along x and 10 across; the impact marker is a square of 20.
        world->archive.Write(CGrenadeFlyMarker::SEGMENT_MODEL, QuadModel("segment", 0, 75, -5, 5, 0));
        world->archive.Write(CGrenadeFlyMarker::IMPACT_MODEL, QuadModel("impact", -10, 10, -10, 10, 0));
        game = std::make_unique<CTactGame>();
        game->SetManagerSeam(&seam);
        auto made = std::make_unique<CTactScene>();
        scene = made.get();
        scene->Init(game.get(), false);
        game->SetMainScene(std::move(made));
        game->ResetClock(0);
    }
    void TearDown() override
    {
        // The units go before the game a test may have bound them to: they leave its scene.
        mng.reset();
        game.reset();
        world.reset();
        UnitWorld::TearDown();
    }
    // The plan and selection marker models written, the units bound to the game, and Ada in slot 2 at
    // (3, 3) facing east with her markers made.
    CTactUnit& MarkedSoldier()
    {
        for (const char* file : CPlanMarkers::MODEL_FILES)
            world->archive.Write(file, QuadModel("marker", 0, 50, -5, 5, 0));
        world->archive.Write(CSelectionMarker::MODEL_FILE, QuadModel("ring", -25, 25, -25, 25, 0));
        mng->Bind(game.get());
        CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(3, 3), 0);
        ada.SetSlot(2);
        ada.UpdatePresentation();
        ada.RefreshMarkers();
        return ada;
    }
    // A camera straight above the point, in the main scene or the one given.
    void LookDownAt(const Vector3& centre, float height, CTactScene* in = nullptr)
    {
        CTactScene* target = in ? in : scene;
        auto* camera = new SceneCamera;
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        camera->LookAt(Vector3(centre.x, centre.y - 1.0f, centre.z + height), centre, Vector3(0, 1, 0));
        target->SetActiveCamera(target->AddActiveCamera(camera));
        target->UpdateSceneBox();
    }
    std::array<int, 3> PixelAt(const std::vector<uint8_t>& pixels, const Vector3& p, CTactScene* in = nullptr)
    {
        float px = 0, py = 0, depth = 0;
        (in ? in : scene)->GetScene()->ProjectPoint(p, &px, &py, &depth);
        return SceneTarget::At(pixels, int(px), int(py));
    }
    static bool Lit(const std::array<int, 3>& c) { return c[0] + c[1] + c[2] > 90; }

    std::unique_ptr<SceneWorld> world;
    tacttest::RecordingSeam seam;
    std::unique_ptr<CTactGame> game;
    CTactScene* scene = nullptr;
};

}   // namespace

TEST_F(ScenePresentation, AMarkLivesItsTimeAndTheOldestGoesAtFiveHundred)
{
    CAfterShotMng marks(game.get());
    EXPECT_TRUE(marks.AreModelsLoaded());
    ASSERT_EQ(marks.GetModelCount(), 1);
    EXPECT_FALSE(marks.Spawn(1, 0, Vector3(0, 0, 0), Vector3(0, 0, 1), 1.0f, 1000)) << "no second model";
    EXPECT_TRUE(marks.GetEffects().empty());
    marks.SetEnabled(false);
    EXPECT_FALSE(marks.Spawn(0, 0, Vector3(0, 0, 0), Vector3(0, 0, 1), 1.0f, 1000));
    EXPECT_TRUE(marks.GetEffects().empty());
    marks.SetEnabled(true);

    // A mark of 120 s spawned at tick 0 (0 ms): kept at 119,966 ms, gone at the first tick from 120 s.
    game->RestoreClock(0, 0, 1, 0.0f, 1);
    ASSERT_TRUE(marks.Spawn(0, 7, Vector3(10, 20, 30), Vector3(0, 0, 1), 2.0f, 120000));
    ASSERT_EQ(marks.GetEffects().size(), 1u);
    SceneNode* node = marks.GetEffects()[0].node;
    ASSERT_NE(node, nullptr);
    const Matrix4* place = node->GetLocalMatrix();
    ASSERT_NE(place, nullptr);
    EXPECT_FLOAT_EQ((*place)[10], 2.0f) << "z along the direction, scaled by the size";
    EXPECT_FLOAT_EQ((*place)[12], 10.0f);
    EXPECT_FLOAT_EQ((*place)[14], 30.0f);
    EXPECT_EQ(marks.GetEffects()[0].tag, 7);
    game->RestoreClock(3599, 0, 1, 0.0f, 1);
    marks.Tick();
    EXPECT_EQ(marks.GetEffects().size(), 1u) << "119,966 ms";
    game->RestoreClock(3600, 0, 0, 0.0f, 1);
    marks.Tick();
    EXPECT_TRUE(marks.GetEffects().empty()) << "120,000 ms";

    // The time going back before a mark's start (a loaded game) drops it too.
    game->RestoreClock(300, 0, 1, 0.0f, 1);
    ASSERT_TRUE(marks.Spawn(0, 0, Vector3(0, 0, 0), Vector3(0, 0, 1), 1.0f, 120000));
    game->RestoreClock(299, 0, 1, 0.0f, 1);
    marks.Tick();
    EXPECT_TRUE(marks.GetEffects().empty());

    // 500 marks, the tenth the oldest: a new one drops it and no other.
    for (int i = 0; i < 500; ++i) {
        game->RestoreClock(i == 9 ? 1 : 10 + i, 0, 1, 0.0f, 1);
        ASSERT_TRUE(marks.Spawn(0, i, Vector3(float(i), 0, 0), Vector3(0, 0, 1), 1.0f, 120000));
    }
    ASSERT_EQ(marks.GetEffects().size(), 500u);
    game->RestoreClock(1000, 0, 1, 0.0f, 1);
    ASSERT_TRUE(marks.Spawn(0, 500, Vector3(0, 0, 0), Vector3(0, 0, 1), 1.0f, 120000));
    ASSERT_EQ(marks.GetEffects().size(), 500u);
    for (const CAfterShotMng::SEffect& e : marks.GetEffects())
        EXPECT_NE(e.tag, 9);
    EXPECT_EQ(marks.GetEffects().back().tag, 500);
    marks.RemoveAll();
    EXPECT_TRUE(marks.GetEffects().empty());
}

TEST_F(ScenePresentation, TheGameTicksTheMarksEveryTenthTick)
{
    CAfterShotMng* marks = new CAfterShotMng(game.get());
    game->SetManager(TMS_AFTER_SHOT_EFFECT, marks);
    game->BindManagers();
    ASSERT_TRUE(marks->Spawn(0, 0, Vector3(0, 0, 0), Vector3(1, 0, 0), 1.0f, 100));
    game->RestoreClock(9, 0, 1, 0.0f, 1);
    game->Tick();   // tick 9: not looked at
    EXPECT_EQ(marks->GetEffects().size(), 1u);
    game->Tick();   // tick 10: 333 ms, beyond the mark's 100
    EXPECT_TRUE(marks->GetEffects().empty());
}

TEST_F(ScenePresentation, TheFlightMarkerTurnsItsSegmentsOntoThePath)
{
    const struct
    {
        Vector3 d;
        float yaw, pitch;
    } table[] = {{Vector3(1, 0, 0), 0, 0},        {Vector3(1, 1, 0), 45, 0},     {Vector3(-1, 1, 0), 135, 0},
                 {Vector3(-1, -1, 0), 225, 0},    {Vector3(1, -1, 0), -45, 0},   {Vector3(0, 0, 5), 0, -90},
                 {Vector3(0, 0, -5), 0, 90},      {Vector3(3, 0, 3), 0, -45},    {Vector3(0, 0, 0), 0, 0}};
    for (const auto& row : table) {
        EXPECT_NEAR(CGrenadeFlyMarker::Yaw(row.d.x, row.d.y), row.yaw, 0.01f) << row.d.x << " " << row.d.y;
        EXPECT_NEAR(CGrenadeFlyMarker::Pitch(row.d.x, row.d.y, row.d.z), row.pitch, 0.01f) << row.d.z;
    }
    // The model's end (75, 0, 0) lands on the segment's end.
    const Vector3 from(10, 20, 30), to(-40, 80, 90);
    const Matrix4 m = CGrenadeFlyMarker::SegmentMatrix(from, to);
    Vector3 end(75, 0, 0);
    m.TransformPoint(end);
    EXPECT_NEAR(end.x, to.x, 0.01f);
    EXPECT_NEAR(end.y, to.y, 0.01f);
    EXPECT_NEAR(end.z, to.z, 0.01f);
}

TEST_F(ScenePresentation, TheFlightMarkerIsDrawnAlongThePathAndOnlyTheLastPathStays)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    auto marker = std::make_unique<CGrenadeFlyMarker>(game.get());
    marker->ShowPath({});
    EXPECT_TRUE(marker->GetNodes().empty());
    marker->ShowPath({Vector3(100, 100, 0)});
    ASSERT_EQ(marker->GetNodes().size(), 1u) << "one point: the impact marker alone";
    EXPECT_FLOAT_EQ((*marker->GetNodes()[0]->GetLocalMatrix())[14], 25.0f);

    marker->ShowPath({Vector3(0, 0, 0), Vector3(150, 0, 0), Vector3(300, 0, 0)});
    ASSERT_EQ(marker->GetNodes().size(), 3u);
    LookDownAt(Vector3(150, 0, 0), 900.0f);
    target.Clear();
    scene->Render();
    const std::vector<uint8_t> first = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(first, "grenade_path.png").empty());
    EXPECT_TRUE(Lit(PixelAt(first, Vector3(40, 0, 0))));
    EXPECT_TRUE(Lit(PixelAt(first, Vector3(220, 0, 0))));
    EXPECT_TRUE(Lit(PixelAt(first, Vector3(308, 8, 25)))) << "the impact marker round the end";
    EXPECT_FALSE(Lit(PixelAt(first, Vector3(150, 60, 0))));
    EXPECT_FALSE(Lit(PixelAt(first, Vector3(150, 100, 0))));

    // A second path: the first is gone.
    marker->ShowPath({Vector3(150, -100, 0), Vector3(150, 100, 0)});
    ASSERT_EQ(marker->GetNodes().size(), 2u);
    target.Clear();
    scene->Render();
    const std::vector<uint8_t> second = target.Read();
    EXPECT_FALSE(Lit(PixelAt(second, Vector3(40, 0, 0))));
    EXPECT_FALSE(Lit(PixelAt(second, Vector3(260, 0, 0))));
    EXPECT_TRUE(Lit(PixelAt(second, Vector3(150, 60, 0))));
    marker->Hide();
    EXPECT_TRUE(marker->GetNodes().empty());
    marker.reset();
}

TEST_F(ScenePresentation, TheLabelPointIsTheProjectedTopOfTheUnitRaisedByThirty)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    mng->Bind(game.get());
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 6), 0);
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(6, 10), 0);
    ada.visibility.ResetTables();
    foe.visibility.ResetTables();
    ada.UpdatePresentation();
    foe.UpdatePresentation();
    const Vector3 pos = ada.grData->pos;
    // Without a model the top is the unit's height above its point.
    const Vector3 label(pos.x, pos.y, pos.z + ada.GetCharacter().GetCurrentEyeHeight() + 30.0f);
    world->archive.Write("Tactical/Models/effects/label.txt",
                         QuadModel("label", label.x - 4, label.x + 4, label.y - 4, label.y + 4, label.z));
    ASSERT_NE(scene->AddModelByName(nullptr, "Tactical/Models/effects/label.txt"), nullptr);
    LookDownAt(pos, 900.0f);

    // The label is placed by the camera of the frame drawn last.
    target.Clear();
    scene->Render();
    ASSERT_TRUE(ada.visibility.IsSeenByPlayer(8));
    ada.UpdateLabel(scene);
    ASSERT_TRUE(ada.unitInfo.visible);
    float x = 0, y = 0, depth = 0;
    scene->GetScene()->ProjectPoint(label, &x, &y, &depth);
    EXPECT_EQ(ada.unitInfo.posx, int32_t(x));
    EXPECT_EQ(ada.unitInfo.posy, int32_t(y));
    EXPECT_FLOAT_EQ(ada.unitInfo.posz, depth);
    EXPECT_GE(depth, 0.0f);
    EXPECT_LE(depth, 1.0f);
    // The square drawn at the label's world point covers the label's screen point, and nothing
    // is drawn beside it.
    target.Clear();
    scene->Render();
    const std::vector<uint8_t> pixels = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "unit_label.png").empty());
    EXPECT_TRUE(Lit(SceneTarget::At(pixels, ada.unitInfo.posx, ada.unitInfo.posy)));
    EXPECT_FALSE(Lit(SceneTarget::At(pixels, ada.unitInfo.posx + 30, ada.unitInfo.posy)));
    EXPECT_FALSE(Lit(SceneTarget::At(pixels, ada.unitInfo.posx, ada.unitInfo.posy + 30)));

    // An enemy the player does not see has no label.
    foe.unitInfo.visible = true;
    foe.UpdateLabel(scene);
    EXPECT_FALSE(foe.unitInfo.visible);
    mng->Bind(nullptr);
}

TEST_F(ScenePresentation, TheMinimapMarkersStandAtTheUnitsAndLeaveWithTheirRelease)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    // The minimap scene shows the map in the main scene's coordinates; the markers belong there.
    auto made = std::make_unique<CTactScene>();
    CTactScene* minimap = made.get();
    minimap->Init(game.get(), false);
    game->SetMinimapScene(std::move(made));
    world->archive.Write("Tactical/Models/Interface/SceneInterface/MinimapPlayerUnit.txt",
                         QuadModel("own", -8, 8, -8, 8, 0));
    // The enemy's marker is a bar across x: its ends tell it from the player's square.
    world->archive.Write("Tactical/Models/Interface/SceneInterface/MinimapEnemyUnit.txt",
                         QuadModel("foe", -30, 30, -3, 3, 0));
    mng->Bind(game.get());
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 6), 0);
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(12, 6), 0);
    for (CTactUnit* u : {&ada, &foe}) {
        u->UpdatePresentation();
        u->RefreshMarkers();
        u->PlaceMarkers(true);
        ASSERT_NE(u->grData->mmModelNode, nullptr);
    }
    EXPECT_TRUE(ada.selectionMarker && ada.planMarkers) << "a player's unit gets its selection and plan markers too";
    EXPECT_FALSE(foe.selectionMarker);
    const Vector3 own = ada.grData->selectionPos;
    const Vector3 enemy = foe.grData->selectionPos;
    const Vector3 middle(0.5f * (own.x + enemy.x), own.y, own.z);
    LookDownAt(middle, 1200.0f, minimap);
    target.Clear();
    minimap->Render();
    const std::vector<uint8_t> shown = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(shown, "unit_minimap_markers.png").empty());
    EXPECT_TRUE(Lit(PixelAt(shown, own, minimap)));
    EXPECT_FALSE(Lit(PixelAt(shown, Vector3(own.x + 20, own.y, own.z), minimap)));
    EXPECT_TRUE(Lit(PixelAt(shown, enemy, minimap)));
    EXPECT_TRUE(Lit(PixelAt(shown, Vector3(enemy.x + 20, enemy.y, enemy.z), minimap)));
    EXPECT_FALSE(Lit(PixelAt(shown, Vector3(enemy.x, enemy.y + 12, enemy.z), minimap)));
    EXPECT_FALSE(Lit(PixelAt(shown, middle, minimap)));

    // The main view, looking at the same place, shows no marker under the units.
    LookDownAt(middle, 1200.0f);
    target.Clear();
    scene->Render();
    const std::vector<uint8_t> main = target.Read();
    EXPECT_FALSE(Lit(PixelAt(main, own)));
    EXPECT_FALSE(Lit(PixelAt(main, enemy)));

    // The marker follows the unit's selection point.
    ada.grData->selectionPos = Vector3(own.x, own.y + 100, own.z);
    ada.PlaceMarkers(true);
    target.Clear();
    minimap->Render();
    const std::vector<uint8_t> moved = target.Read();
    EXPECT_FALSE(Lit(PixelAt(moved, own, minimap)));
    EXPECT_TRUE(Lit(PixelAt(moved, Vector3(own.x, own.y + 100, own.z), minimap)));

    ada.ReleaseMarkers();
    EXPECT_EQ(ada.grData->mmModelNode, nullptr);
    target.Clear();
    minimap->Render();
    const std::vector<uint8_t> released = target.Read();
    EXPECT_FALSE(Lit(PixelAt(released, Vector3(own.x, own.y + 100, own.z), minimap)));
    EXPECT_TRUE(Lit(PixelAt(released, enemy, minimap)));
    foe.ReleaseMarkers();
    mng->Bind(nullptr);
}

namespace {

constexpr const char* SHADOW_FILE = "Tactical/Models/Units/shadow1x1.TXT";

int Brightness(const std::array<int, 3>& c)
{
    return c[0] + c[1] + c[2];
}

}   // namespace

// The planner's two hooks take the blob shadow off the screen and bring it back under the unit;
// the frame leaves a suspended shadow off.
TEST_F(ScenePresentation, TheShadowGoesOffWhileSuspendedAndComesBackUnderTheUnit)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    ASSERT_EQ(olk::g_vfs->ForceDir("Tactical/Models/Units"), 0);
    world->archive.Write(SHADOW_FILE, QuadModel("blob", -20, 20, -20, 20, 0));
    mng->Bind(game.get());
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 6), 0, true);
    ada.UpdatePresentation();
    CStratUnit* soldier = ada.GetStratUnit();
    soldier->AttachToScene(nullptr, scene, 0);
    ASSERT_NE(soldier->shadow.node, nullptr);
    EXPECT_TRUE(soldier->shadow.node->IsDisabled()) << "the shadow starts off";
    const Vector3 at = map->GetFieldPosition(F(6, 6));
    LookDownAt(at, 900.0f);

    CTactUnitPlannerSeam seam(ada);
    seam.ResumeShadow();
    EXPECT_FALSE(ada.shadowSuspended);
    EXPECT_FALSE(soldier->shadow.node->IsDisabled());
    target.Clear();
    scene->Render();
    const std::vector<uint8_t> shown = target.Read();
    EXPECT_TRUE(Lit(PixelAt(shown, at))) << "the shadow lies under the unit";
    EXPECT_FALSE(Lit(PixelAt(shown, Vector3(at.x + 150, at.y, at.z))));

    seam.SuspendShadow();
    EXPECT_TRUE(ada.shadowSuspended);
    EXPECT_TRUE(soldier->shadow.node->IsDisabled());
    ada.UpdateVisual(scene);
    EXPECT_TRUE(soldier->shadow.node->IsDisabled()) << "the frame keeps a suspended shadow off";
    target.Clear();
    scene->Render();
    EXPECT_FALSE(Lit(PixelAt(target.Read(), at)));

    // With the game's option off the shadow stays off even when resumed.
    ada.ResumeShadow();
    EXPECT_FALSE(soldier->shadow.node->IsDisabled());
    ada.GetStratUnit()->SetShadowEnabled(false);
    ada.SuspendShadow();
    ada.ResumeShadow();
    EXPECT_FALSE(ada.shadowSuspended);
    ada.Unplace();
    ada.SuspendShadow();
    ada.ResumeShadow();
    EXPECT_TRUE(soldier->shadow.node->IsDisabled()) << "a unit off the map shows no shadow";
    soldier->RemoveFromScene();
    mng->Bind(nullptr);
}

// The shipped blob shadow darkens the ground under the unit without blacking it out, and reaches
// a little less than half a field per footprint field from the unit's point.
TEST_F(ScenePresentation, TheBlobShadowIsATranslucentDiscOfTheFootprintsSize)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    std::ifstream file(std::string(TESSARINE_DATA_DIR) + "/" + SHADOW_FILE, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(olk::g_vfs->ForceDir("Tactical/Models/Units"), 0);
    world->archive.Write(SHADOW_FILE, bytes);
    mng->Bind(game.get());
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 6), 0, true);
    ada.UpdatePresentation();
    CStratUnit* soldier = ada.GetStratUnit();
    soldier->AttachToScene(nullptr, scene, 0);
    ASSERT_NE(soldier->shadow.node, nullptr);
    const Vector3 at = map->GetFieldPosition(F(6, 6));
    world->archive.Write("Tactical/Models/effects/ground.txt",
                         QuadModel("ground", at.x - 200, at.x + 200, at.y - 200, at.y + 200, at.z));
    ASSERT_NE(scene->AddModelByName(nullptr, "Tactical/Models/effects/ground.txt"), nullptr);
    LookDownAt(at, 900.0f);
    target.Clear();
    scene->Render();
    const int ground = Brightness(PixelAt(target.Read(), at));
    ASSERT_GT(ground, 90) << "the ground is lit";

    ada.ResumeShadow();
    ASSERT_FALSE(soldier->shadow.node->IsDisabled());
    target.Clear();
    scene->Render();
    const std::vector<uint8_t> pixels = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(pixels, "unit_blob_shadow.png").empty());
    const CShape* shape = mng->GetShape(ada.defaultShapeId);
    ASSERT_NE(shape, nullptr);
    const float reach = 24.0f * float(std::max(1, shape->width));
    const int centre = Brightness(PixelAt(pixels, at));
    EXPECT_LT(centre, ground * 7 / 10) << "darker under the unit";
    EXPECT_GT(centre, ground / 4) << "but the ground still shows through";
    const int halfway = Brightness(PixelAt(pixels, Vector3(at.x + 0.5f * reach, at.y, at.z)));
    EXPECT_LT(halfway, ground);
    EXPECT_GE(halfway, centre) << "fading outwards";
    EXPECT_EQ(Brightness(PixelAt(pixels, Vector3(at.x + reach + 12.0f, at.y, at.z))), ground) << "outside the disc";
    EXPECT_EQ(Brightness(PixelAt(pixels, Vector3(at.x, at.y + reach + 12.0f, at.z))), ground);
    soldier->RemoveFromScene();
    mng->Bind(nullptr);
}

// The hand slot shows its weapon under the soldier's body; the weapon's fire point ("point-f") is
// read from that model, so the flashes and tracers start at the muzzle rather than at the feet.
TEST_F(ScenePresentation, TheFirePointIsTheMuzzleHelperOfTheWeaponShownInTheHand)
{
    mng->Bind(game.get());
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 6), 0, true);
    CItem* rifle = ada.GetHandItem(2, 0, false);
    ASSERT_NE(rifle, nullptr);
    auto* record = const_cast<Equipment*>(rifle->GetRecord());
    ASSERT_NE(record, nullptr);
    const olk::CAString kept = record->model;
    record->model = "Tactical/Models/effects/rifle.txt";
    std::string model = QuadModel("rifle", 0, 60, -3, 3, 0);
    model.insert(model.find("MESH \"quad\""),
                 "BASIC_HELPER \"point-f\" TYPE 0 PIVOT 1 0 0 60 0 1 0 0 0 0 1 4 0 0 0 1 END_OF_HELPER \"point-f\"\n");
    world->archive.Write("Tactical/Models/effects/rifle.txt", model);
    CStratUnit* soldier = ada.GetStratUnit();
    soldier->AttachToScene(nullptr, scene, 0);
    CEquipSlot* hand = soldier->inventory->SlotOfKind(SLOT_RIGHT_HAND);
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(hand->node, nullptr) << "the rifle is shown in the hand";
    EXPECT_EQ(rifle->modelNode, nullptr) << "the item itself keeps no node";
    // The scene's own helper query on the hand's node gives the muzzle (60 along the barrel, 4 up).
    Vector3 muzzle;
    ASSERT_TRUE(scene->GetHelperPosition(hand->node, "point-f", muzzle));
    const Vector3 fire = ada.GetHandFirePoint(2);
    EXPECT_NEAR(fire.x, muzzle.x, 0.01f);
    EXPECT_NEAR(fire.y, muzzle.y, 0.01f);
    EXPECT_NEAR(fire.z, muzzle.z, 0.01f);
    const Vector3 left = ada.GetHandFirePoint(1);
    const Vector3 body = ada.GetModelPosition();
    EXPECT_GT(fire.Distance(body), 1.0f) << "the muzzle is not the body's point";
    EXPECT_TRUE(left.x == body.x && left.y == body.y && left.z == body.z) << "an empty hand fires from the body";
    soldier->RemoveFromScene();
    record->model = kept;
    mng->Bind(nullptr);
}

// The animation planner's footsteps: it asks the mission for the surface material under the foot
// and has the unit play its step sound of that material, on OpenAL Soft's null device.
TEST_F(ScenePresentation, ThePlannersFootstepsSoundTheMaterialUnderTheFoot)
{
    // A stone floor of the collision list, 20 deep, its top at 0, over the fields 0..15.
    const int stone = world->MakeMaterial("floor_stone", 0.2f, 0.3f, 0.9f, 1);
    UScene& engineScene = *scene->GetScene();
    SceneNode* room = engineScene.CreateNodeOfType(SceneNode::TYPE_NODE);
    engineScene.AddNode(room, nullptr);
    std::vector<MeshBase*> meshes;
    tacttest::AddBox(engineScene, *world, meshes, room, Vector3(-100, -100, -20), Vector3(900, 900, 0), stone);
    ASSERT_TRUE(engineScene.BuildFaceTree(room, 0, tacttest::ROOM_KINDS, 2, 0));
    seam.nodes = {room};

    // Every sound type finds its own row: the row of the floor's type gets two step variants.
    tacttest::WriteFile("step0.wav", MakeSineWav(1, 22050, 440.0, 2.0));
    tacttest::WriteFile("step1.wav", MakeSineWav(1, 22050, 660.0, 2.0));
    NewSoundEngine engine;
    engine.SetWatcherThread(false);
    ASSERT_TRUE(engine.Init(nullptr));
    engine.CreateEmitter(false);   // the engine's emitter 0 reads as none
    services.engine = &engine;
    CGameConfigDB& d = db();
    for (int kind = 0; kind < 32; ++kind) {
        CSoundMaterial row;
        row.materialKind = kind;
        d.soundMaterialTable.Records().push_back(row);
    }
    CSubRaceRecord& male = d.subRaceTable.Records()[size_t(SubRaceRow(1))];
    male.stepSoundType = 2;   // "Legs_soft"

    mng->Bind(game.get());
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4), 0);
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(8, 4), 0);
    CTactUnitPlannerSeam planner(ada);
    const Vector3 foot = map->GetFieldPosition(F(4, 4));
    const int material = planner.GetSurfaceMaterial(foot, Vector3(0, 0, -1), 100.0f);
    int expected = -1;
    ASSERT_TRUE(game->GetSurfaceMaterial(foot, Vector3(0, 0, -1), 100.0f, expected));
    ASSERT_GE(material, 0) << "the floor's material is found";
    EXPECT_EQ(material, expected);
    EXPECT_EQ(planner.GetSurfaceMaterial(Vector3(5000, 5000, 0), Vector3(0, 0, -1), 100.0f), -1)
        << "nothing under the probe";
    EXPECT_EQ(planner.GetSurfaceMaterial(foot, Vector3(0, 0, 0), 100.0f), -1) << "no direction";

    CSoundMaterial& row = d.soundMaterialTable.Records()[size_t(material)];
    row.legsSoft.resize(2);
    row.legsSoft[0].sound.fileName = "step0.wav";
    row.legsSoft[1].sound.fileName = "step1.wav";

    // The player's soldier walking: the variant the planner names plays.
    ada.GetCurrentEntry()->stance.move = 1;
    planner.PlayStepSound(material, 1);
    ASSERT_NE(row.legsSoft[1].sound.GetSound(), 0);
    EXPECT_TRUE(engine.IsSoundPlaying(row.legsSoft[1].sound.GetSound()));
    EXPECT_EQ(row.legsSoft[0].sound.GetSound(), 0) << "the other variant is never loaded";
    engine.StopAllSounds(false);

    // The step's source sounds at the movement mode's volume (on top of the effects emitter's).
    const auto playingGain = [&engine] {
        const HWSourcesManager* pool = engine.GetSourcePool();
        float gain = -1.0f;
        int playing = 0;
        for (int i = 1; pool && i < pool->GetSourceCount(); ++i)
            if (const HWSource* source = pool->GetSource(i); source && source->inUse && source->valid) {
                alGetSourcef(source->name, AL_GAIN, &gain);
                ++playing;
            }
        return playing == 1 ? gain : -2.0f;
    };
    const struct
    {
        int move;
        float volume;   // before the emitter's own
    } steps[] = {{0, 0.4f}, {1, 0.7f}, {2, 1.0f}, {3, 0.5f}};
    for (const auto& step : steps) {
        ada.GetCurrentEntry()->stance.move = step.move;
        planner.PlayStepSound(material, 1);
        const SoundEmitter* fx = engine.GetEmitter(ada.GetStratUnit()->fxEmitter);
        ASSERT_NE(fx, nullptr);
        EXPECT_NEAR(playingGain(), fx->volume * step.volume, 1e-5f) << step.move;
        engine.StopAllSounds(false);
    }

    // Crawling is silent; so is a unit the player neither controls nor sees.
    ada.GetCurrentEntry()->stance.move = 4;
    planner.PlayStepSound(material, 1);
    EXPECT_EQ(engine.GetPlayingCount(), 0);
    ada.GetCurrentEntry()->stance.move = 0;
    CTactUnitPlannerSeam enemy(foe);
    enemy.PlayStepSound(material, 1);
    EXPECT_EQ(engine.GetPlayingCount(), 0);
    // Without a material there is nothing to play.
    planner.PlayStepSound(-1, 1);
    EXPECT_EQ(engine.GetPlayingCount(), 0);
    planner.PlayStepSound(material, 0);
    EXPECT_EQ(engine.GetPlayingCount(), 1) << "the first variant";

    mng->Bind(nullptr);
    seam.nodes.clear();
    ada.GetStratUnit()->ReleaseEmitters();
    d.soundMaterialTable.Records().clear();   // the sounds go while the engine runs
    services.engine = nullptr;
    engine.Shutdown();
    for (MeshBase*& mesh : meshes)
        world->meshes.ReleaseMesh(mesh, true);
}

namespace {

// The translation of a marker node's local matrix.
Vector3 NodePlace(const SceneNode* node)
{
    const Matrix4* m = node ? node->GetLocalMatrix() : nullptr;
    return m ? Vector3((*m)[12], (*m)[13], (*m)[14]) : Vector3(-1e9f, -1e9f, -1e9f);
}

}   // namespace

// The marker transform: points lift by 26 minus the colour index; segments turn onto their step and
// stretch to its length (a model spans 50); arrows turn without stretching; a climb stands upright;
// on a ladder the markers turn to the ladder's side.
TEST(PlanMarkerTransform, TurnsAndStretchesOntoTheStep)
{
    const Vector3 p(100, 200, 10);
    const auto apply = [](const Matrix4& m, const Vector3& v) {
        Vector3 out;
        m.TransformPoint(v, out);
        return out;
    };
    const auto near = [](const Vector3& a, const Vector3& b, const char* what) {
        EXPECT_NEAR(a.x, b.x, 0.01f) << what;
        EXPECT_NEAR(a.y, b.y, 0.01f) << what;
        EXPECT_NEAR(a.z, b.z, 0.01f) << what;
    };
    const struct
    {
        Vector3 q;
        int type, side, colour;
        Vector3 end;   // where the model's (50, 0, 0) lands
        const char* what;
    } rows[] = {
        {Vector3(150, 200, 10), 0, 0, 2, Vector3(150, 200, 34), "a point: lifted by 26 - 2 only"},
        {Vector3(150, 200, 10), 1, 0, -1, Vector3(150, 200, 37), "east"},
        {Vector3(100, 300, 10), 1, 0, 0, Vector3(100, 300, 36), "north, two fields long"},
        {Vector3(50, 150, 10), 1, 0, 0, Vector3(50, 150, 36), "south-west"},
        {Vector3(150, 150, 10), 2, 0, 0, Vector3(150, 150, 36), "south-east"},
        {Vector3(50, 250, 10), 1, 0, 0, Vector3(50, 250, 36), "north-west"},
        {Vector3(100, 200, 60), 4, 0, 0, Vector3(100, 200, 86), "a climb stands upright"},
        {Vector3(100, 199.2929f, 10), 6, 0, 0, Vector3(100, 150, 36), "an arrow keeps its length"},
        {Vector3(100, 200, 10), 5, 2, 0, Vector3(100, 250, 36), "a ladder point of side 2"},
        {Vector3(100, 200, 10), 5, 1, 0, Vector3(100, 150, 36), "side 1"},
        {Vector3(100, 200, 10), 5, 3, 0, Vector3(150, 200, 36), "side 3: not turned"},
        {Vector3(100, 200, 60), 4, 4, 0, Vector3(50, 200, 36), "a climb on side 4"},
    };
    for (const auto& row : rows) {
        const Matrix4 m = CPlanMarkers::MarkerTransform(p, row.q, row.type, row.side, row.colour);
        near(apply(m, Vector3(0, 0, 0)), Vector3(p.x, p.y, p.z + 26.0f - float(row.colour)), row.what);
        near(apply(m, Vector3(50, 0, 0)), row.end, row.what);
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(std::isfinite(m[k])) << row.what;
    }
    // A step of no length (and rounding past 1 in the arc cosine) stays finite.
    const Matrix4 still = CPlanMarkers::MarkerTransform(p, p, 1, 0, 0);
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(std::isfinite(still[k]));
}

// A soldier told to walk four fields east and turn south: a walk segment on each of the first three
// steps, the plan-end model on the fourth, a facing arrow and a waypoint for the turn, a waypoint
// for the plan's end and the final facing arrow, each at its field's footprint point lifted by the
// colour; the finished steps' markers go with them, and a new plan replaces the old markers.
TEST_F(ScenePresentation, APlansMarkersStandOnItsStepsAndGoWithThem)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    CTactUnit& ada = MarkedSoldier();
    ASSERT_TRUE(ada.planMarkers && ada.selectionMarker);
    ASSERT_TRUE(ada.planMarkers->HasModels());
    ASSERT_NE(ada.selectionMarker->GetNode(), nullptr);
    EXPECT_EQ(ada.selectionMarker->GetState(), 0);

    ada.PlanFromNow();
    const int first = ada.GetPlan().Last() + 1;
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(ada.AppendMoveStep(12, F(3 + k, 3), 2, 1, k == 0));
    ASSERT_TRUE(ada.AppendMoveEnd());
    ASSERT_TRUE(ada.AppendTurn(30, 4));
    ASSERT_TRUE(ada.AppendIdle());
    ada.PlaceMarkers(false);
    ASSERT_FALSE(ada.planMarkersStale);

    const int lift = 26 - 2;
    const auto at = [&](int x) {
        Vector3 p = map->GetFootprintWorldPoint(F(x, 3), ada.GetLastEntry()->shapeId);
        p.z += float(lift);
        return p;
    };
    struct Expected
    {
        int index;
        int model;
        int x;
    };
    const int last = ada.GetPlan().Last();
    ASSERT_EQ(ada.GetPlan().At(last)->action, PA_IDLE);
    ASSERT_EQ(ada.GetPlan().At(last - 1)->action, PA_TURN);
    ASSERT_EQ(ada.GetPlan().At(last - 2)->action, PA_MOVE_END);
    const std::vector<Expected> expected = {
        {last, CPlanMarkers::FINAL_FACING, 7}, {last, CPlanMarkers::WAYPOINT, 7},
        {last - 1, CPlanMarkers::FACING, 7},   {last - 1, CPlanMarkers::WAYPOINT, 7},
        {first + 3, CPlanMarkers::END, 6},     {first + 2, CPlanMarkers::WALK, 5},
        {first + 1, CPlanMarkers::WALK, 4},    {first, CPlanMarkers::WALK, 3},
    };
    const std::vector<CPlanMarkers::SMarker>& markers = ada.planMarkers->GetMarkers();
    // The entries before the order (the cut plan's last one) may carry markers of their own.
    ASSERT_GE(markers.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(markers[k].index, expected[k].index);
        EXPECT_EQ(markers[k].model, expected[k].model);
        const Vector3 place = NodePlace(markers[k].node);
        const Vector3 want = at(expected[k].x);
        EXPECT_NEAR(place.x, want.x, 0.01f);
        EXPECT_NEAR(place.y, want.y, 0.01f);
        EXPECT_NEAR(place.z, want.z, 0.01f);
        EXPECT_FALSE(markers[k].node->IsHidden());
    }
    // The arrows point south (the turn's direction): the model's x axis turned onto -y.
    for (size_t k : {size_t(0), size_t(2)}) {
        const Matrix4& m = *markers[k].node->GetLocalMatrix();
        EXPECT_NEAR(m[0], 0.0f, 0.001f);
        EXPECT_NEAR(m[1], -1.0f, 0.001f);
    }
    // A walk segment runs east over one field.
    EXPECT_NEAR((*markers[5].node->GetLocalMatrix())[0], 1.0f, 0.001f);

    // The scene shows them: a segment's middle is lit, a field beside the path is not.
    LookDownAt(at(5), 800.0f);
    target.Clear();
    scene->Render();
    const std::vector<uint8_t> shown = target.Read();
    EXPECT_FALSE(scenepicture::WritePng(shown, "unit_plan_markers.png").empty());
    const Vector3 middle = at(4);
    EXPECT_TRUE(Lit(PixelAt(shown, Vector3(middle.x + 25, middle.y, middle.z))));
    EXPECT_FALSE(Lit(PixelAt(shown, Vector3(middle.x + 25, middle.y + 100, middle.z))));

    // The selection marker: selected, highlighted and shown; states 2 to 4 hide it.
    ada.selected = true;
    ada.PlaceMarkers(false);
    EXPECT_EQ(ada.selectionMarker->GetState(), 1);
    EXPECT_FALSE(ada.selectionMarker->GetNode()->IsHidden());
    for (int state : {2, 3, 4}) {
        ada.selectionMarker->SetState(1);
        ada.selectionMarker->SetState(state);
        EXPECT_EQ(ada.selectionMarker->GetState(), state);
        EXPECT_TRUE(ada.selectionMarker->GetNode()->IsHidden()) << state;
    }
    ada.selectionMarker->SetState(9);
    EXPECT_EQ(ada.selectionMarker->GetState(), 4) << "an unknown state hides and is not kept";
    ada.selectionMarker->SetState(1);
    EXPECT_FALSE(ada.selectionMarker->GetNode()->IsHidden());

    // Walking: the finished steps' markers go with them.
    const int32_t start = ada.GetPlan().At(first)->timeStart;
    for (int32_t t = 0; t <= start + 24; ++t) {
        mng->SetStandaloneTick(t);
        ada.Update();
    }
    ASSERT_GE(ada.GetPlan().Begin(), first + 2);
    for (const CPlanMarkers::SMarker& m : ada.planMarkers->GetMarkers())
        EXPECT_GT(m.index, ada.GetPlan().Begin() - 1) << "a marker of a finished step";
    EXPECT_EQ(ada.planMarkers->GetMarkers().back().index, first + 2);

    // A new order cuts the plan: the markers beyond the cut go, the new steps get theirs.
    ada.PlanFromNow();
    ASSERT_TRUE(ada.AppendIdle());
    ada.PlaceMarkers(false);
    for (const CPlanMarkers::SMarker& m : ada.planMarkers->GetMarkers())
        EXPECT_LE(m.index, ada.GetPlan().Last());
    EXPECT_EQ(ada.planMarkers->GetMarkers().front().model, CPlanMarkers::FINAL_FACING);
    EXPECT_EQ(ada.planMarkers->GetMarkers().front().index, ada.GetPlan().Last());

    // Cleared, the plan loses every marker; released, the unit loses its markers.
    ada.ClearPlan();
    EXPECT_TRUE(ada.planMarkers->GetMarkers().empty());
    ada.ReleaseMarkers();
    EXPECT_FALSE(ada.planMarkers);
    EXPECT_FALSE(ada.selectionMarker);
    ada.Unplace();
    mng->Bind(nullptr);
}

// A climb between two rungs of the ladder, as the planner gives it (the climbing stance, its shape
// facing the ladder): the step keeps its x and y and changes only its height, and shows the
// ladder-walk model in place of a walk segment; the wait on the rung shows the ladder's waypoint.
TEST_F(ScenePresentation, AClimbShowsTheLadderWalkModel)
{
    CTactUnit& ada = MarkedSoldier();
    ASSERT_TRUE(ada.planMarkers && ada.planMarkers->HasModels());
    const SFieldId upper = F(1, 1, 1), lower = F(1, 0, 1);
    const int shape = 6;   // climbing, facing the ladder
    const Vector3 p = map->GetFootprintWorldPoint(upper, shape), q = map->GetFootprintWorldPoint(lower, shape);
    ASSERT_EQ(p.x, q.x);
    ASSERT_EQ(p.y, q.y);
    ASSERT_NE(p.z, q.z);
    SStance climbing;
    climbing.stand = 2;
    CAtomicPlanQueue plan;
    plan.PushBack(CAtomicPlan(PA_MOVE, 10, 20, nullptr, climbing, climbing, upper, lower, shape, shape, false, true));
    plan.PushBack(CAtomicPlan(PA_WAIT, 30, 10, nullptr, climbing, climbing, lower, lower, shape, shape, false, false));
    ada.planMarkers->Build(plan, plan.Begin(), ada.GetColorIndex());
    std::vector<std::pair<int, int>> shown;
    for (const CPlanMarkers::SMarker& m : ada.planMarkers->GetMarkers())
        if (m.index >= plan.Begin())
            shown.push_back({m.index, m.model});
    const std::vector<std::pair<int, int>> expected = {{plan.Last(), CPlanMarkers::FINAL_FACING},
                                                       {plan.Last(), CPlanMarkers::LADDER_WAIT},
                                                       {plan.Begin(), CPlanMarkers::LADDER_WALK}};
    EXPECT_EQ(shown, expected);
    ada.ReleaseMarkers();
    ada.Unplace();
    mng->Bind(nullptr);
}

TEST_F(ScenePresentation, TheSelectedUnitsPlannedThrowShowsItsArcUntilTheGrenadeLeavesTheHand)
{
    CTactUnit& ada = MarkedSoldier();
    ASSERT_TRUE(ada.planMarkers);

    // A grenade prepared for a throw 300 units east from 150 above the ground onto it.
    CSlowProjectile grenade(CSlowProjectile::FLIGHT_BALLISTIC, CSlowProjectile::TRIGGER_LIFETIME);
    const Vector3 from(100.0f, 100.0f, 150.0f), to(400.0f, 100.0f, 0.0f);
    const CSlowProjectile::STrajectory arc = CSlowProjectile::FindArcTrajectory(from, to, 2000.0f, true);
    ASSERT_EQ(arc.result, CSlowProjectile::REACH_OK);
    grenade.fromPos = from;
    grenade.distanceVec = Vector3(to.x - from.x, to.y - from.y, to.z - from.z);
    grenade.launchElevation = arc.elevation;
    grenade.launchVelocity = arc.velocity;
    grenade.flightTime = 300.0f / (arc.velocity * std::cos(arc.elevation));
    ada.PlanFromNow();
    auto throwing = std::make_unique<CAttackParam>();
    throwing->toDo = 2;
    throwing->targetPoint = to;
    throwing->slowProj = &grenade;   // the test's own: no id, so the entry never gives it back
    ASSERT_TRUE(ada.AppendEntry(PA_USE, 30, std::move(throwing), ada.GetLastEntry()->stance));
    ASSERT_TRUE(ada.AppendIdle());

    // Not selected: no path.
    ada.PlaceMarkers(false);
    EXPECT_EQ(ada.planMarkers->GetThrowPathId(), -1);

    // Selected: a segment from every point of the arc to the next and the impact marker at its end.
    ada.selected = true;
    ada.PlaceMarkers(false);
    EXPECT_EQ(ada.planMarkers->GetThrowPathId(), grenade.id);
    const std::vector<Vector3> path = grenade.FlightPath();
    ASSERT_GE(path.size(), 3u);
    EXPECT_NEAR(path.back().x, to.x, 0.5f);
    EXPECT_NEAR(path.back().z, to.z, 0.5f);
    ASSERT_NE(ada.planMarkers->GetThrowPath(), nullptr);
    const std::vector<SceneNode*>& nodes = ada.planMarkers->GetThrowPath()->GetNodes();
    ASSERT_EQ(nodes.size(), path.size());
    // The middle segment starts above the straight line from the hand to the landing point.
    const size_t mid = path.size() / 2;
    const Vector3 start = NodePlace(nodes[mid]);
    const float along = (start.x - from.x) / (to.x - from.x);
    EXPECT_GT(start.z, from.z + (to.z - from.z) * along + 20.0f);
    EXPECT_FLOAT_EQ((*nodes.back()->GetLocalMatrix())[14], path.back().z + CGrenadeFlyMarker::IMPACT_LIFT);

    // The grenade leaves the hand: the path goes.
    grenade.launched = true;
    ada.PlaceMarkers(false);
    EXPECT_EQ(ada.planMarkers->GetThrowPathId(), -1);
    EXPECT_TRUE(ada.planMarkers->GetThrowPath()->GetNodes().empty());
    ada.PlanFromNow();
    ada.ReleaseMarkers();
}
