// What the player sees of a placed mine on a real Mesa context: the mine's model at twice its size
// on the field's projected position, inside a red disc of the fuse's radius x 0.01 (a marker of
// radius 50 scaled by 3 for a fuse radius of 300, under the mine's scale of 2: the trigger range).

#include "tests/game/units/UnitTestSupport.h"

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/combat/CItemEffects.h"
#include "game/units/combat/CPlacedItemManager.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/LogFacility.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace unittest;

namespace {

// A flat square of half size h in the ground plane at height z, of one material.
std::string SquareModel(const char* name, float h, float z)
{
    // Numbers are written with six decimals, such as 10.000000. The four corners follow each other
    // round the square, which the single quad 0 1 2 3 needs, and the material is two-sided, so the
    // square shows from above and below.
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

// A row whose effect is a mode of use (Mode-table index 1) or the item's own effect (index 0).
Equipment ModeRow(const char* name, int damage, int effect, float radius, int detection, int modeIndex)
{
    Equipment row;
    row.name = name;
    row.shape = 0;
    auto influencer = std::make_shared<Influencer>();
    influencer->areaKind = 3;
    influencer->damageKind = damage;
    influencer->effect = effect;
    // In hundreds of world units, as in the item table: the fuse's 3 becomes a trigger range of
    // 300.
    influencer->radius = radius;
    influencer->pellets = 1;
    influencer->detectionKind = detection;
    SubMode mode;
    mode.index = modeIndex;
    mode.influencer = influencer;
    row.mode = std::make_shared<Modes>();
    row.mode->entries.push_back(mode);
    return row;
}

class PlacedItemPicture : public UnitWorld
{
protected:
    void SetUp() override
    {
        // Skipping returns from here and the test body does not run. The scene objects are then
        // still null, which the resets in TearDown accept.
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        UnitWorld::SetUp();
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        // The mine is a square of half size 10 just above the disc, the marker a square of half
        // size 50.
        world->archive.Write("mine.mdl", SquareModel("mine", 10.0f, 1.0f));
        ASSERT_EQ(olk::g_vfs->ForceDir("Tactical/Models/Effects"), 0);
        world->archive.Write(CPlacedItemManager::MARKER_MODEL, SquareModel("marker", 50.0f, 0.0f));
        game = std::make_unique<CTactGame>();
        game->SetManagerSeam(&seam);
        auto made = std::make_unique<CTactScene>();
        // The plain pointer is taken before ownership moves to the game below; it is valid until
        // the game is reset.
        scene = made.get();
        scene->Init(game.get(), false);
        game->SetMainScene(std::move(made));

        // Room for the rows added below, so the table does not move between them and items made
        // later can rely on the rows' addresses.
        table.rows.reserve(table.rows.size() + 4);
        // Mode index 1 makes this a mode of use. Its radius of 1 is the blast's, not the trigger
        // range, which comes from the fuse.
        Equipment mine = ModeRow("Picture mine", 7, 1, 1.0f, 0, 1);
        mine.model = "mine.mdl";
        mine.receptacle = std::make_shared<Recepts>();
        // The same point number as in the fuse's add-on list, which is how the two fit together.
        mine.receptacle->receptPoints = {5};
        mine.tableIndex = int(table.rows.size());
        table.rows.push_back(mine);
        // Index 0 makes this the fuse's own effect. The radius of 3 and the detection kind of 3
        // decide how far and by what the mine is triggered.
        Equipment fuse = ModeRow(CPlacedItemManager::FUSE_ITEM, 10, 0, 3.0f, 3, 0);
        fuse.addon = std::make_shared<Addons>();
        fuse.addon->addonPoints = {5};
        fuse.tableIndex = int(table.rows.size());
        table.rows.push_back(fuse);
    }
    void TearDown() override
    {
        // Taken down from the user to the used: the placed items have nodes in the scene, the
        // scene belongs to the game, and the game draws with the scene world. The units and the
        // map go last, with the base.
        placed.reset();
        game.reset();
        world.reset();
        UnitWorld::TearDown();
    }

    std::unique_ptr<SceneWorld> world;
    tacttest::RecordingSeam seam;
    std::unique_ptr<CTactGame> game;
    CTactScene* scene = nullptr;
    CItemEffects effects;
    std::unique_ptr<CPlacedItemManager> placed = std::make_unique<CPlacedItemManager>();
};

bool IsRed(const std::array<int, 3>& c)
{
    // Red must lead both other channels by more than 60, so lighting may darken the disc without
    // failing the test: (160, 80, 80) is red and (100, 100, 100) is not.
    return c[0] > c[1] + 60 && c[0] > c[2] + 60;
}

bool IsGrey(const std::array<int, 3>& c)
{
    // The lower limit of 60 keeps a black background from passing as grey. As the channels may
    // differ by less than 30 only, no colour is both grey and red.
    return c[0] > 60 && std::abs(c[0] - c[1]) < 30 && std::abs(c[0] - c[2]) < 30;
}

}   // namespace

TEST_F(PlacedItemPicture, TheMineLiesOnItsFieldInsideTheRedDisc)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    placed->SetServices(mng.get(), map.get(), &effects);
    placed->SetScene(scene);
    placed->PlaceItem(F(8, 8), CItem::CreateItemByName("Picture mine"), 0, 1.0f);
    ASSERT_EQ(placed->GetPlacedItems().size(), 1u);
    // Refers into the manager's list, so it must not be used after the ticks below, which remove
    // the mine.
    const SPlacedItem& mine = placed->GetPlacedItems()[0];
    ASSERT_NE(mine.node, nullptr);
    // The range is the fuse's radius of 3 x 100; the mine's own radius would give 100.
    ASSERT_FLOAT_EQ(mine.range, 300.0f);
    const Vector3 centre = map->GetFieldPosition(F(8, 8));

    auto* camera = new SceneCamera;
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    // Looks almost straight down with y as the upward direction, so offsets along the ground axes
    // stay easy to follow in the picture.
    camera->LookAt(Vector3(centre.x, centre.y - 10.0f, 1400.0f), centre, Vector3(0, 1, 0));
    scene->AddActiveCamera(camera);
    scene->UpdateSceneBox();
    target.Clear();
    scene->Render();
    const std::vector<uint8_t> pixels = target.Read();
    // Keeps the picture for a look by eye; the test itself only asks that a file was written.
    EXPECT_FALSE(scenepicture::WritePng(pixels, "placed_mine.png").empty());

    UScene& engine = *scene->GetScene();
    // Turns an offset on the ground into a pixel of the first picture. It always reads that
    // picture, so the check after the explosion has to project its point again and read the new
    // one.
    const auto at = [&](float dx, float dy) {
        float px = 0, py = 0, depth = 0;
        engine.ProjectPoint(Vector3(centre.x + dx, centre.y + dy, centre.z), &px, &py, &depth);
        return SceneTarget::At(pixels, int(px), int(py));
    };
    // The mine: half size 10 at twice its size covers 15 units from the centre, not 25.
    EXPECT_TRUE(IsGrey(at(0, 0))) << "the mine at the field's centre";
    EXPECT_TRUE(IsGrey(at(15, -15)));
    EXPECT_TRUE(IsRed(at(25, 0))) << "the disc round the mine";
    // The disc: 50 x 3 x 2 = 300, the trigger range (inside at 280, outside at 330), red.
    EXPECT_TRUE(IsRed(at(280, 0)));
    // The marker in this test is a square, so the points are taken along the axes, where its half
    // size equals the radius of a disc. A diagonal point would not measure the range.
    EXPECT_TRUE(IsRed(at(0, -280)));
    EXPECT_FALSE(IsRed(at(330, 0))) << "beyond the trigger radius";
    EXPECT_FALSE(IsRed(at(0, 330)));

    // When the mine goes off its model leaves the scene.
    CTactUnit& walker = Soldier(ENEMY_SQUAD, u"Walker", F(8, 10));
    // The kind 3 set here is the detection kind of the fuse. The walker is an enemy two fields
    // away, well within the range of 300.
    walker.GetCharacter().SetFlagrancy(3, 1.0f);
    for (int i = 0; i < 10; ++i)
        placed->Tick();
    EXPECT_TRUE(placed->GetPlacedItems().empty());
    // Cleared first, or the disc of the first picture could still be there and look like a node
    // that was never removed.
    target.Clear();
    scene->Render();
    const std::vector<uint8_t> after = target.Read();
    float px = 0, py = 0, depth = 0;
    // A point 200 to the side lies on the disc but outside the mine, so it shows that the marker
    // went together with the model.
    engine.ProjectPoint(Vector3(centre.x + 200, centre.y, centre.z), &px, &py, &depth);
    EXPECT_FALSE(IsRed(SceneTarget::At(after, int(px), int(py))));
}

TEST_F(PlacedItemPicture, ALoadedMineGetsItsModelBack)
{
    placed->SetServices(mng.get(), map.get(), &effects);
    placed->SetScene(scene);
    placed->PlaceItem(F(4, 4), CItem::CreateItemByName("Picture mine"), 0, 1.0f);
    // The second mine has another field and another third argument, so a load that mixed up the
    // two records would change the text compared at the end.
    placed->PlaceItem(F(12, 4), CItem::CreateItemByName("Picture mine"), 2, 1.0f);
    ASSERT_EQ(placed->GetPlacedItems().size(), 2u);
    constexpr int SAVE = lsSave | lsOpen | lsClose;
    constexpr int LOAD = lsLoad | lsOpen | lsClose;
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(placed->LoadSave(SAVE, s, "placedItemManager", lsmState), 0); });
    CPlacedItemManager copy;
    copy.SetServices(mng.get(), map.get(), &effects);
    // The scene is set before loading, because the load creates the nodes: no tick or placement
    // follows before they are checked.
    copy.SetScene(scene);
    {
        // The inner block ends this object right after the load, so the checks below run without
        // it.
        olk::CAssertReturnScope returning;
        mdstest::Reading in(text, true);
        ASSERT_EQ(copy.LoadSave(LOAD, &in.stream, "placedItemManager", lsmState), 0);
    }
    ASSERT_EQ(copy.GetPlacedItems().size(), 2u);
    for (const SPlacedItem& record : copy.GetPlacedItems()) {
        ASSERT_NE(record.node, nullptr);
        const Matrix4* place = record.node->GetLocalMatrix();
        ASSERT_NE(place, nullptr);
        // Element 0 is the scale along x and elements 12 and 13 are the shift, so the node has
        // both the mine's double size and its place.
        EXPECT_EQ((*place)[0], 2.0f);
        EXPECT_EQ((*place)[12], record.position.x);
        EXPECT_EQ((*place)[13], record.position.y);
    }
    // The copy must make a node of its own; a shared one would vanish from both managers when
    // either removed its mine.
    EXPECT_NE(copy.GetPlacedItems()[0].node, placed->GetPlacedItems()[0].node);
    EXPECT_EQ(mdstest::WriteText([&](CMDSStream* s) { copy.LoadSave(SAVE, s, "placedItemManager", lsmState); }),
              text);
    // Clears the copy's mines while the scene is still alive; the fixture takes the scene down
    // later.
    copy.RemoveAll();
}
