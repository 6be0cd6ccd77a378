// The game root's creation links its two games: the strategic game's event names, the tactical game's
// strategic game and set-up, the Equipment records' buildings and research, the building types'
// technologies, and the strategic game's inventory. The games here record what the root asks of them; the configuration is a small pack.

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/items/Equipment.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/app/GameLayerSeams.h"
#include "game/strat/core/CStratGame.h"
#include "olk/LogFacility.h"
#include "tests/game/configdb/ConfigPack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;   // what the recording games were asked, in order

// A building catalogue of two types, the second with a display text of its own.
CBuildingTypes& TestBuildingTypes()
{
    static CBuildingTypes types;
    if (types.empty()) {
        types.resize(2);
        types[0].name = "Laboratory";
        types[0].displayName = olk::CLocString("Laboratory");
        types[0].displayName.SetTextFromKey();
        types[1].name = "Factory";
        types[1].displayName = olk::CLocString("Factory");
        types[1].displayName.SetText(olk::CWString(u"Works hall"));
    }
    return types;
}

class RecordingStrat : public CStratGameSeam
{
public:
    static std::unique_ptr<CStratGameSeam> Create(CGameRoot&) { return std::make_unique<RecordingStrat>(); }

    void LinkEventNames() override { g_calls.push_back("strat: link event names"); }
    CBuildingTypes* GetBuildingTypes() override
    {
        g_calls.push_back("strat: building types");
        return withBuildings ? &TestBuildingTypes() : nullptr;
    }
    int FindResearchTemplate(const char* name) const override
    {
        if (g_calls.empty() || g_calls.back() != "strat: research")
            g_calls.push_back("strat: research");
        (void)name;
        return -1;
    }
    void SetInventory(std::unique_ptr<CInventory> inventory) override
    {
        g_calls.push_back("strat: inventory");
        CStratGameSeam::SetInventory(std::move(inventory));
    }

    static bool withBuildings;
};
bool RecordingStrat::withBuildings = true;

class RecordingTact : public CTactGameSeam
{
public:
    static std::unique_ptr<CTactGameSeam> Create(CGameRoot&) { return std::make_unique<RecordingTact>(); }

    void SetStratGame(CStratGameSeam* game) override
    {
        g_calls.push_back(game ? "tact: strategic game" : "tact: no strategic game");
        CTactGameSeam::SetStratGame(game);
    }
    void SetUpAfterCreation() override { g_calls.push_back("tact: set up"); }
};

Equipment Row(int id, const char* name, const char* building)
{
    Equipment row;
    row.id = id;
    row.name = name;
    row.building = building;
    return row;
}

// The pack with three Equipment rows: one made in the factory, one in a building nobody has, one
// with no building.
struct RootFixture : testing::Test
{
    RootFixture()
    {
        CEquipmentTable table;
        table.Records().push_back(Row(1, "Laser Rifle", "Factory"));
        table.Records().push_back(Row(2, "Knife", "Smithy"));
        table.Records().push_back(Row(3, "Stone", ""));
        pack.files["Strategic/Configs/StratGame/Equipment/Equipment.txt"] = configtest::TableFile(table);
        g_calls.clear();
        RecordingStrat::withBuildings = true;
        CGameRoot::SetStratGameFactory(&RecordingStrat::Create);
        CGameRoot::SetTactGameFactory(&RecordingTact::Create);
    }
    ~RootFixture() override
    {
        CGameRoot::SetStratGameFactory(nullptr);
        CGameRoot::SetTactGameFactory(nullptr);
    }

    configtest::ConfigPack pack;
};

TEST_F(RootFixture, CreationLinksTheGamesInOrder)
{
    pack.Open();
    CGameRoot root;
    const std::vector<std::string> expected = {
        "strat: link event names", "tact: strategic game", "tact: set up", "strat: building types",
        "strat: research", "strat: building types", "strat: inventory",
    };
    EXPECT_EQ(g_calls, expected);
    ASSERT_NE(root.GetTactGame(), nullptr);
    EXPECT_EQ(root.GetTactGame()->GetStratGame(), root.GetStratGame());
}

// A registered maker comes first; where none is registered the root takes the fallback; with no
// maker at all the root reports it and goes on without that game (its links skip the missing game).
TEST_F(RootFixture, RegisteredMakersComeBeforeTheFallbacksAndNoMakerLeavesNoGame)
{
    pack.Open();
    class OtherTact : public CTactGameSeam
    {
    public:
        static std::unique_ptr<CTactGameSeam> Create(CGameRoot&) { return std::make_unique<OtherTact>(); }
    };
    const CGameRoot::GameMakers installed = CGameRoot::SetGameFallbacks({nullptr, &OtherTact::Create});
    {
        CGameRoot root;
        EXPECT_NE(dynamic_cast<RecordingTact*>(root.GetTactGame()), nullptr);
        CGameRoot::SetTactGameFactory(nullptr);
    }
    {
        CGameRoot root;
        EXPECT_NE(dynamic_cast<RecordingStrat*>(root.GetStratGame()), nullptr);
        EXPECT_NE(dynamic_cast<OtherTact*>(root.GetTactGame()), nullptr);
        EXPECT_EQ(root.GetTactGame()->GetStratGame(), root.GetStratGame());
        CGameRoot::SetStratGameFactory(nullptr);
    }
    {
        olk::CAssertReturnScope returning;
        CGameRoot root;
        EXPECT_EQ(root.GetStratGame(), nullptr);
        ASSERT_NE(root.GetTactGame(), nullptr);
        EXPECT_EQ(root.GetTactGame()->GetStratGame(), nullptr);
        root.InitNewGame();
        root.PrepareMissionIdForSave();
        EXPECT_EQ(root.GetMissionId(), -1);
    }
    CGameRoot::SetGameFallbacks(installed);
}

TEST_F(RootFixture, EquipmentGetsItsBuildingIndexAndName)
{
    pack.Open();
    CGameRoot root;
    ASSERT_NE(g_GameConfigDB, nullptr);
    const auto& rows = g_GameConfigDB->equipmentTable.Records();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].factoryIndex, 1);
    EXPECT_EQ(rows[0].extraText.GetKey(), "Factory");
    EXPECT_TRUE(rows[0].extraText.GetText() == u"Works hall");
    for (size_t k = 1; k < 3; ++k) {
        EXPECT_EQ(rows[k].factoryIndex, -1) << k;
        EXPECT_EQ(rows[k].extraText.GetKey(), "") << k;
        EXPECT_EQ(rows[k].extraText.GetText().GetLength(), 0) << k;
    }
}

// Without a globe that keeps building types no record has a building.
TEST_F(RootFixture, WithoutBuildingTypesNoRecordHasABuilding)
{
    RecordingStrat::withBuildings = false;
    pack.Open();
    CGameRoot root;
    ASSERT_NE(g_GameConfigDB, nullptr);
    for (const Equipment& row : g_GameConfigDB->equipmentTable.Records()) {
        EXPECT_EQ(row.factoryIndex, -1);
        EXPECT_EQ(row.extraText.GetText().GetLength(), 0);
    }
}

TEST_F(RootFixture, TheStrategicGameGetsTheInventoryOfKindZero)
{
    pack.Open();
    CGameRoot root;
    const CInventory* inventory = root.GetStratGame()->GetInventory();
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->name, "Mouse");
    EXPECT_EQ(inventory->kind, 0);
    // A copy: the configuration's template is not the game's.
    EXPECT_NE(inventory, g_GameConfigDB->inventoryTable.FindById(0));
}

TEST_F(RootFixture, NoInventoryOfKindZeroLeavesTheGameWithout)
{
    CInventoryTable table;
    CInventory human;
    human.name = "Human";
    human.kind = 1;
    table.Records().push_back(human);
    pack.files["Strategic/Configs/StratGame/Equipment/Inventory.txt"] = configtest::TableFile(table);
    pack.Open();
    CGameRoot root;
    EXPECT_EQ(root.GetStratGame()->GetInventory(), nullptr);
    EXPECT_EQ(g_calls.back(), "strat: inventory");
}

// The strategic game of the program links the Res_Event rows to the Event table and its research.
std::unique_ptr<CStratGameSeam> MakeGameWithResearch(CGameRoot& root)
{
    auto game = std::make_unique<CStratGame>(&root);
    game->GetResearch()->researchTemplates.resize(2);
    game->GetResearch()->researchTemplates[0].name = "Field radio";
    game->GetResearch()->researchTemplates[1].name = "Plasma cells";
    return game;
}

TEST(GameRootStratGame, ResearchEventsAreLinkedByName)
{
    configtest::ConfigPack pack;
    CResEventTable table;
    const char* const events[][2] = {{"Discovery", "Plasma cells"}, {"Opening", "Field radio"}, {"Nothing", "Nowhere"}};
    for (const auto& names : events) {
        CResEventRecord row;
        row.eventName = names[0];
        row.researchName = names[1];
        table.Records().push_back(row);
    }
    pack.files["Strategic/Configs/StratGame/Event/Res_Event.txt"] = configtest::TableFile(table);
    pack.Open();
    CGameRoot::SetStratGameFactory(&MakeGameWithResearch);
    {
        CGameRoot root;
        ASSERT_NE(g_GameConfigDB, nullptr);
        const auto& rows = g_GameConfigDB->resEventTable.Records();
        ASSERT_EQ(rows.size(), 3u);
        const CEventTable& eventTable = g_GameConfigDB->eventTable;
        EXPECT_EQ(rows[0].eventIndex, eventTable.FindByName("Discovery"));
        EXPECT_GE(rows[0].eventIndex, 0);
        EXPECT_EQ(rows[0].researchIndex, 1);
        EXPECT_EQ(rows[1].eventIndex, eventTable.FindByName("Opening"));
        EXPECT_GE(rows[1].eventIndex, 0);
        EXPECT_EQ(rows[1].researchIndex, 0);
        EXPECT_EQ(rows[2].eventIndex, -1);
        EXPECT_EQ(rows[2].researchIndex, -1);
    }
    CGameRoot::SetStratGameFactory(nullptr);
}

// The strategic game of the program with two technologies and a globe of four building types: two
// named after a technology (in the other order), one after a technology nobody has (with an index left
// over from before), one after none.
class GameWithTechnologies : public CStratGame
{
public:
    explicit GameWithTechnologies(CGameRoot& root) : CStratGame(&root)
    {
        CTechnologyList& technologies = GetResearch()->technologies;
        technologies.resize(2);
        technologies[0].researchName = "Field radio";
        technologies[1].researchName = "Plasma cells";
        const char* const names[][2] = {
            {"Laboratory", "Plasma cells"}, {"Factory", "Field radio"}, {"Smithy", "Bronze"}, {"Terminal", ""},
        };
        types.resize(4);
        for (size_t k = 0; k < types.size(); ++k) {
            types[k].name = names[k][0];
            types[k]._technology_name = names[k][1];
        }
        types[2].technologyIndex = 5;
    }
    static std::unique_ptr<CStratGameSeam> Create(CGameRoot& root)
    {
        return std::make_unique<GameWithTechnologies>(root);
    }
    CBuildingTypes* GetBuildingTypes() override { return &types; }

    CBuildingTypes types;
};

TEST(GameRootStratGame, BuildingTypesGetTheirTechnologyIndex)
{
    configtest::ConfigPack pack;
    pack.Open();
    CGameRoot::SetStratGameFactory(&GameWithTechnologies::Create);
    {
        CGameRoot root;
        auto* game = dynamic_cast<GameWithTechnologies*>(root.GetStratGame());
        ASSERT_NE(game, nullptr);
        const int expected[] = {1, 0, -1, -1};
        ASSERT_EQ(game->types.size(), 4u);
        for (size_t k = 0; k < game->types.size(); ++k)
            EXPECT_EQ(game->types[k].technologyIndex, expected[k]) << game->types[k].name.c_str();
        // The names stay as the configuration gave them.
        EXPECT_EQ(game->types[0]._technology_name, "Plasma cells");
    }
    CGameRoot::SetStratGameFactory(nullptr);
}

}   // namespace
