// The mission's ground material map, item effects and placed items over a loaded mission on a real
// Mesa context: the map built under the main scene answers the material drawn on a field and is
// emptied with the mission; a mine set down under a hostile soldier goes off at the tenth game tick
// and hurts him; the placed items go with the mission and come back from the game's record. Last,
// the map's debug view in the mission's drawing.

#include "game/configdb/tables/MissionRecords.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/map/grids/CGroundMaterialMap.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/combat/CPlacedItemManager.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/ProgramParameter.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "olk/Random.h"
#include "tests/game/map/GeneratedSceneFixture.h"
#include "tests/game/map/MapTestSupport.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/tact/MissionFixture.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* PHASE_FILE = "Fixture/Maps/yard/phase1.txt";
constexpr int SAVE = lsSave | lsOpen | lsClose;
constexpr int LOAD = lsLoad | lsOpen | lsClose;
constexpr int ADDON_POINT = 5;
constexpr int FUSE_DETECTION = 3;

// The yard: a 1000 x 1000 ground of 20 x 20 walkable fields with an entry area of four fields in
// its corner.
std::string PhaseText()
{
    return tacttest::YardPhaseText({"PROPERTY \"Entry_area\" CPT_INT 13 4 125 125 0 175 125 0 125 175 0 175 175 0"});
}

// An Equipment row whose one mode (or, without useMode, the item itself) has the effect figures.
struct SFigures
{
    int area = 3;
    int damage = 7;
    int effect = 1;
    float strength = 0.0f;
    float radius = 0.0f;
    int detection = 0;
    bool useMode = true;
};

Equipment Row(const char* name, const SFigures& f)
{
    Equipment row;
    row.name = name;
    row.shape = 0;
    auto influencer = std::make_shared<Influencer>();
    influencer->areaKind = f.area;
    influencer->damageKind = f.damage;
    influencer->effect = f.effect;
    influencer->strength = f.strength;
    influencer->radius = f.radius;
    influencer->pellets = 1;
    influencer->detectionKind = f.detection;
    SubMode mode;
    mode.index = f.useMode ? 1 : 0;
    mode.influencer = influencer;
    row.mode = std::make_shared<Modes>();
    row.mode->entries.push_back(mode);
    return row;
}

// A ground mesh of one square x0..x1, y0..y1 at z = 0 whose four vertices carry the weight pair
// (w0, w1) as their "koef" attribute.
std::unique_ptr<MeshBase> GroundSquare(float x0, float y0, float x1, float y1, float w0, float w1, int koefId)
{
    auto mesh = std::make_unique<MeshBase>();
    const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    const float positions[] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
    mesh->AppendVertices(4, positions, nullptr);
    MeshGenericAttrib koef;
    koef.id = koefId;
    koef.name = "koef";
    mesh->AddGenericAttrib(koef, false, nullptr);
    for (int v = 0; v < 4; ++v) {
        float* w = mesh->GetGenericAttribPtr(v, koefId);
        w[0] = w0;
        w[1] = w1;
    }
    PrimitiveGroup group;
    group.type = PT_QUADS;
    group.Resize(4);
    for (int i = 0; i < 4; ++i)
        group.SetIndex(i, uint32_t(i));
    mesh->ReserveGroups(1);
    mesh->SetGroupMove(group, 0);
    return mesh;
}

class MissionItems : public tacttest::SceneFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        soldiers.SetUpTables();
        soldiers.AddItemRows();
        MakeWorld();
        CSceneGenerator::FreeRandomState();
        Write("Fixture/Models/ground.txt",
              scenetest::BoxModel("ground", Vector3(0, 0, -20), Vector3(1000, 1000, 0), .4f, .5f, .3f));
        Write("Fixture/Models/ground_pltbsp.txt",
              scenetest::PlatformFile(Vector3(0, 0, -20), Vector3(1000, 1000, 0), 20, 20, Vector3(25, 25, 0)));
        Write(PHASE_FILE, PhaseText());
        row.name = "Fixture";
        row.phases = 1;
        row.phaseList[0].templatePhase = PHASE_FILE;
        row.phaseList[0].deploy = 0;
        row.phaseList[0].active = true;
        mission.SetTemplate(&row);
        mission.missionOrigin = 12;
        game = std::make_unique<CTactGame>();
        olk::SRand(1);
    }
    void TearDown() override
    {
        if (game)
            game->ReleaseMission();
        SceneFixture::TearDown();
        CSceneGenerator::FreeRandomState();
        soldiers.TearDownTables();
    }
    static void Write(const char* path, const std::string& bytes) { tacttest::WriteFile(path, bytes); }

    // The mission loaded with one soldier of the squad and entered for play.
    void Load()
    {
        man = std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0);
        man->id = 40;
        man->GetCharacter()->size = 100.0f;
        man->GetCharacter()->height = 180.0f;
        ASSERT_TRUE(squad.SetUnit(man.get(), 0));
        game->GenerateDeployment(&mission, false);
        ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
        game->OnResume();
        ASSERT_TRUE(game->IsSceneReady());
    }
    CUnitMng* Units() const { return dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT)); }
    CTactUnit* Soldier() const { return Units() ? Units()->GetSlotUnit(0) : nullptr; }
    SFieldId SoldierField() const
    {
        SFieldId field;
        int shape = 0;
        Units()->GetStandingPlace(Soldier()->GetId(), field, shape);
        return field;
    }
    std::unique_ptr<CItem> Make(const char* name) { return CItem::CreateItemByName(name); }

    struct SoldierTables : soldiertest::Soldiers
    {
        void TestBody() override {}
        void SetUpTables()
        {
            SetUp();
            CSubRaceRecord& male = db().subRaceTable.Records()[size_t(SubRaceRow(1))];
            male.baseSpeed = 1.0f;
            male.ladder = 1;
            male.stair = 1;
        }
        void TearDownTables() { TearDown(); }
        // A mine of strength 30 (a fragment blast of radius 100) with an add-on slot, the movement
        // fuse that fits it (range 300, detection kind 3) and a trigger item.
        void AddItemRows()
        {
            table.rows.reserve(table.rows.size() + 8);
            SFigures mine;
            mine.strength = 30.0f;
            mine.radius = 1.0f;
            Equipment& mineRow = Add(Row("Test mine", mine));
            mineRow.receptacle = std::make_shared<Recepts>();
            mineRow.receptacle->receptPoints = {ADDON_POINT};
            SFigures fuse;
            fuse.area = 1;
            fuse.damage = 10;
            fuse.effect = 0;
            fuse.radius = 3.0f;
            fuse.detection = FUSE_DETECTION;
            fuse.useMode = false;
            Equipment& fuseRow = Add(Row(CPlacedItemManager::FUSE_ITEM, fuse));
            fuseRow.addon = std::make_shared<Addons>();
            fuseRow.addon->addonPoints = {ADDON_POINT};
            SFigures trigger = fuse;
            trigger.useMode = true;
            Add(Row("Hand trigger", trigger));
        }
        Equipment& Add(Equipment equipment)
        {
            equipment.tableIndex = int(table.rows.size());
            table.rows.push_back(equipment);
            return table.rows.back();
        }
    } soldiers;
    CMissionTemplateRecord row;
    CMission mission;
    CSquad squad;
    std::unique_ptr<CStratUnit> man;
};

}   // namespace

TEST_F(MissionItems, TheGroundMapAnswersTheMaterialDrawnOnAFieldOfTheMainScene)
{
    Load();
    CGroundMaterialMap& map = game->GetGroundMaterialMap();
    // Built with the mission, over a ground that draws no blended mesh: nothing known anywhere.
    EXPECT_EQ(map.GetOwner(), game.get());
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.Lookup(475, 475), CGroundMaterialMap::NO_MATERIAL);

    // A blended grass ground drawn on the field under (475, 475) of the main scene, and the map
    // built again as the debug command does: the mission bound it to the main scene.
    ProgramManager& programs = world->materials.programs;
    programs.SetFileSystem(olk::g_vfs);
    world->archive.Write("effects.txt", "EFFECT_LIST\n EFFECT NAME \"ground_blend3_ga\" EFFECT_DESC_END\n"
                                        "EFFECT_LIST_END\nEFFECT_COMBINATIONS\n"
                                        " EFFECT_COMBINATION EFFECTS EFFECT \"ground_blend3_ga\" EFFECTS_END\n"
                                        "  SHADERS SHADERS_END\n EFFECT_COMBINATION_END\n"
                                        "EFFECT_COMBINATIONS_END\n");
    ASSERT_EQ(programs.LoadEffectList("effects.txt"), 0);
    const int koefId = programs.RegisterParameter("koef", PS_VERT_ATTRIB_GENERIC, PT_FLOAT, 1);
    ASSERT_GE(koefId, 0);
    MaterialManager& materials = world->materials.materials;
    Material blended(&world->materials.textures);
    materials.GetMaterial(blended, world->MakeMaterial("grass_pisek_metal", 1, 1, 1, 1, 0, false, true));
    blended.AddEffectByName("ground_blend3_ga");
    blended.name = "grass_pisek_metal";
    const int grass = materials.CreateMaterial(blended, true);
    materials.AddRef(grass);
    std::vector<OptimizedMeshEntry> entries(1);
    entries[0].mesh = GroundSquare(455, 455, 495, 495, 0.9f, 0.0f, koefId).release();
    entries[0].SetMaterial(grass);
    auto* buckets = new std::vector<int>[size_t(grass + 1)];
    buckets[grass].push_back(0);
    UScene* engine = game->GetOwnMainScene()->GetScene();
    ASSERT_NE(engine, nullptr);
    engine->SetOptimizedData(&entries, buckets, grass + 1, nullptr, 0);
    map.Clear();
    map.Build();
    ASSERT_FALSE(map.IsEmpty());
    // The ground starts at 0: the map's first field starts one field further, at 50.
    EXPECT_EQ(map.GetOriginX(), 50.0f);
    EXPECT_EQ(map.GetOriginY(), 50.0f);
    EXPECT_EQ(map.Lookup(475, 475), 2);
    EXPECT_EQ(map.Lookup(-5000, -5000), CGroundMaterialMap::NO_MATERIAL);

    // A hit on terrain sounds the ground drawn there; off the map, and on any other surface, the
    // type of its surface flags (none of the flags' masks: 16).
    struct SCase
    {
        int flags;
        Vector3 at;
        int type;
    };
    for (const SCase& c : {SCase{0x800, Vector3(475, 475, 0), 2}, SCase{0x804, Vector3(475, 475, 0), 2},
                           SCase{0x800, Vector3(-5000, -5000, 0), 16}, SCase{0x804, Vector3(-5000, -5000, 0), 0},
                           SCase{0x4, Vector3(475, 475, 0), 0}, SCase{0x100, Vector3(475, 475, 0), 6}})
        EXPECT_EQ(game->SurfaceSoundType(c.flags, c.at), c.type) << std::hex << c.flags << " at " << c.at.x;

    // The mission released: the map is emptied.
    game->ReleaseMission();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.Lookup(475, 475), CGroundMaterialMap::NO_MATERIAL);
    EXPECT_EQ(game->SurfaceSoundType(0x800, Vector3(475, 475, 0)), 16);
}

TEST_F(MissionItems, AMineUnderAHostileSoldierGoesOffAtTheTenthTick)
{
    Load();
    CTactUnit* soldier = Soldier();
    ASSERT_NE(soldier, nullptr);
    ASSERT_TRUE(soldier->IsPlaced());
    // A mine of the foe's side 2 on the soldier's own field.
    Units()->SetRelation(soldier->GetSide(), 2, 2);
    soldier->GetCharacter().SetFlagrancy(FUSE_DETECTION, 1.0f);
    CPlacedItemManager& placed = game->GetPlacedItemManager();
    placed.PlaceItem(SoldierField(), Make("Test mine"), 2, 1.0f);
    ASSERT_EQ(placed.GetPlacedItems().size(), 1u);
    EXPECT_NE(CPlacedItemManager::FindFuse(placed.GetPlacedItems()[0].item.get()), nullptr);

    auto damage = [&] { return soldier->GetStratUnit()->GetCharacter()->health.GetDamageLayer(1); };
    for (int tick = 1; tick < CPlacedItemManager::CHECK_EVERY; ++tick)
        game->Tick();
    EXPECT_EQ(placed.GetPlacedItems().size(), 1u) << "no check before the tenth tick";
    EXPECT_EQ(damage(), 0);
    game->Tick();
    EXPECT_TRUE(placed.GetPlacedItems().empty());
    EXPECT_GT(damage(), 0) << "the blast hurts the soldier on the mine";

    // A mine of the soldier's own side stays where it lies.
    placed.PlaceItem(SoldierField(), Make("Test mine"), soldier->GetSide(), 1.0f);
    for (int tick = 0; tick < 3 * CPlacedItemManager::CHECK_EVERY; ++tick)
        game->Tick();
    EXPECT_EQ(placed.GetPlacedItems().size(), 1u);
}

TEST_F(MissionItems, ThePlacedItemsGoWithTheMissionAndComeBackFromTheGamesRecord)
{
    Load();
    CPlacedItemManager& placed = game->GetPlacedItemManager();
    placed.PlaceItem(SFieldId{0, 12, 3}, Make("Test mine"), 2, 2.0f);
    placed.PlaceItem(SFieldId{0, 4, 9}, Make("Hand trigger"), 0, 1.0f);
    ASSERT_EQ(placed.GetPlacedItems().size(), 2u);
    const Vector3 minePosition = placed.GetPlacedItems()[0].position;
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(game->LoadSavePlacedItems(SAVE, s, lsmState), 0); });
    EXPECT_NE(text.find("placedItemManager"), std::string::npos);
    EXPECT_NE(text.find("CPlacedItemManager"), std::string::npos);

    game->ReleaseMission();
    EXPECT_TRUE(placed.GetPlacedItems().empty());

    // A save is read into the managers made again.
    ASSERT_TRUE(game->RecreateManagers());
    {
        olk::CAssertReturnScope returning;
        mdstest::Reading in(text, true);
        ASSERT_EQ(game->LoadSavePlacedItems(LOAD, &in.stream, lsmState), 0);
    }
    ASSERT_EQ(placed.GetPlacedItems().size(), 2u);
    const SPlacedItem& mine = placed.GetPlacedItems()[0];
    EXPECT_EQ(mine.field, (SFieldId{0, 12, 3}));
    EXPECT_EQ(mine.side, 2);
    EXPECT_EQ(mine.type, 0);
    EXPECT_FLOAT_EQ(mine.range, 300.0f);
    EXPECT_EQ(mine.position.x, minePosition.x);
    EXPECT_EQ(mine.position.y, minePosition.y);
    EXPECT_NE(CPlacedItemManager::FindFuse(mine.item.get()), nullptr);
    EXPECT_EQ(placed.GetPlacedItems()[1].type, 2);
    const std::string again =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(game->LoadSavePlacedItems(SAVE, s, lsmState), 0); });
    EXPECT_EQ(again, text);
}

namespace {

// A floor under a camera looking down on it, the game's scene ready to draw; no debug seam.
class GroundMaterialView : public tacttest::SceneFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MakeWorld();
        MakeGame();
        MakeScene();
        const int floorMaterial = world->MakeMaterial("floor_stone", 0.2f, 0.3f, 0.9f, 1);
        SceneNode* room = Engine().CreateNodeOfType(SceneNode::TYPE_NODE);
        Engine().AddNode(room, nullptr);
        AddBox(room, Vector3(-400, -400, -20), Vector3(600, 600, 0), floorMaterial);
        scene->UpdateSceneBox();
        auto* camera = new SceneCamera;
        camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        camera->LookAt(Vector3(125, -200, 1200), Vector3(125, 125, 0), Vector3(0, 0, 1));
        scene->AddActiveCamera(camera);
        game->SetSceneReady(true);
    }

    std::array<int, 3> ColourAt(SceneTarget& target, const Vector3& point)
    {
        target.Clear();
        game->Render();
        const std::vector<uint8_t> picture = target.Read();
        float x = 0, y = 0, depth = 0;
        Engine().ProjectPoint(point, &x, &y, &depth);
        return SceneTarget::At(picture, int(x), int(y));
    }
};

}   // namespace

TEST_F(GroundMaterialView, TheOverlayDrawsEachFieldInTheColourOfItsMaterial)
{
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    // Four by four fields from 50; field (1, 1) grass, field (2, 1) metal, the others unknown.
    CGroundMaterialMap& map = game->GetGroundMaterialMap();
    map.SetOwner(game.get());
    ASSERT_TRUE(map.SetExtent(0, 0, 210, 210));
    map.SetField(1, 1, 2);
    map.SetField(2, 1, 4);
    const Vector3 grass(125, 125, map.debugHeight);
    const Vector3 metal(175, 125, map.debugHeight);
    const Vector3 unknown(125, 175, map.debugHeight);
    const std::array<int, 3> floor = ColourAt(target, grass);
    EXPECT_NE(floor, (std::array<int, 3>{0, 255, 0})) << "the overlay is off";

    game->ToggleDebugOverlay(TDO_GROUND_MATERIALS);
    EXPECT_EQ(ColourAt(target, grass), (std::array<int, 3>{0, 255, 0}));
    const std::array<int, 3> grey = ColourAt(target, metal);
    EXPECT_NEAR(grey[0], 191, 2);
    EXPECT_NEAR(grey[1], 191, 2);
    EXPECT_NEAR(grey[2], 191, 2);
    EXPECT_EQ(ColourAt(target, unknown), (std::array<int, 3>{255, 0, 0}));

    // An emptied map draws nothing.
    map.Clear();
    EXPECT_EQ(ColourAt(target, grass), floor);
}
