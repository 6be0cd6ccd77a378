// Small services of the strategic game: headings of scripted actors, console names, listings and
// the debug console's research and store helpers.

#include "game/strat/CStratGame.h"

#include "game/configdb/GameConfigDB.h"
#include "libvorrel/core/ConfigFile.h"
#include "olk/CAString.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(StratServices, HeadingsOfDirections)
{
    struct Case { float x, y, heading; };
    const Case cases[] = {{0, -1, 0}, {1, 0, 90}, {0, 1, 180}, {-1, 0, 270}, {0.70710678f, -0.70710678f, 45},
                          {-0.70710678f, 0.70710678f, 225}, {0, -1.0001f, 0}, {0, 1.0001f, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_NEAR(CStratGame::HeadingOfDirection(c.x, c.y), c.heading, 1e-3);
    }
    EXPECT_NEAR(90.0f * CStratGame::DEGREES_TO_RADIANS, 1.5707952f, 1e-6);
}

TEST(StratServices, ActorsTurnOnlyForFiveDegreesOrMore)
{
    EXPECT_FALSE(CStratGame::IsTurnNeeded(90.0f, 94.9f));
    EXPECT_FALSE(CStratGame::IsTurnNeeded(94.9f, 90.0f));
    EXPECT_TRUE(CStratGame::IsTurnNeeded(90.0f, 95.0f));
    EXPECT_TRUE(CStratGame::IsTurnNeeded(0.0f, 270.0f));
}

TEST(StratServices, ConsoleNamesAndLetters)
{
    EXPECT_EQ(CStratGame::SideOfName("Friend"), 0);
    EXPECT_EQ(CStratGame::SideOfName("fRIEND"), 0);
    EXPECT_EQ(CStratGame::SideOfName("NEUTRAL"), 1);
    EXPECT_EQ(CStratGame::SideOfName("Enemy"), 2);
    EXPECT_EQ(CStratGame::SideOfName(nullptr), 2);
    struct Case { const char* text; int dayTime; };
    for (const Case& c : {Case{"d", 1}, Case{"night", 2}, Case{"t", 4}, Case{"x", 1}, Case{"", 1}, Case{nullptr, 1}})
        EXPECT_EQ(CStratGame::DayTimeOfLetter(c.text), c.dayTime) << (c.text ? c.text : "(null)");
}

namespace {

class StratServicesGame : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pack.files["Tactical/Configs/Log/LogEventTypes.txt"] = strattest::LogEventTypesFile();
        m_pack.Open();
        CGameConfigDB::Create();
        g_GameConfigDB->LoadAll();
        m_services.config = &m_config;
        game = std::make_unique<CStratGame>(nullptr);
    }
    void TearDown() override
    {
        game.reset();
        CGameConfigDB::Destroy();
    }
    void AddTechnology(const char* name)
    {
        CResearchTemplate entry;
        entry.name = name;
        game->research->researchTemplates.push_back(entry);
        CTechnology technology;
        technology.researchName = name;
        technology.researchIndex = int(game->research->researchTemplates.size()) - 1;
        technology.owner = game->research.get();
        game->research->technologies.push_back(technology);
    }

    configtest::ConfigPack m_pack;
    strattest::TestServices m_services;
    ConfigFile m_config;
    std::unique_ptr<CStratGame> game;
};

}   // namespace

TEST_F(StratServicesGame, CompletingBiggerCapsulaGivesTheSquadSevenSlots)
{
    AddTechnology("Lasers");
    AddTechnology("Bigger capsula");
    EXPECT_EQ(game->GetSquad().slotCount, 5);
    game->CompleteTechnology("Lasers");
    EXPECT_TRUE(game->research->researchTemplates[0].isAvailable);
    EXPECT_EQ(game->GetSquad().slotCount, 5);
    game->CompleteTechnology("No such technology");
    game->CompleteTechnology("Bigger capsula");
    EXPECT_EQ(game->GetSquad().slotCount, 7);
}

TEST_F(StratServicesGame, CompletingEverythingMakesEveryTemplateAvailable)
{
    AddTechnology("Lasers");
    CResearchTemplate loose;
    loose.name = "Loose";
    game->research->researchTemplates.push_back(loose);
    game->CompleteAllTechnologies();
    for (const CResearchTemplate& entry : game->research->researchTemplates)
        EXPECT_TRUE(entry.isAvailable) << entry.name.c_str();
}

TEST_F(StratServicesGame, MakeTemplateAvailableByName)
{
    AddTechnology("Optics");
    game->MakeTemplateAvailable("Nothing");
    EXPECT_FALSE(game->research->researchTemplates[0].isAvailable);
    game->MakeTemplateAvailable("Optics");
    EXPECT_TRUE(game->research->researchTemplates[0].isAvailable);
}

TEST_F(StratServicesGame, FillStoreAddsFiveHundredOfEveryRowOnlyOnEarth)
{
    const size_t rows = g_GameConfigDB->equipmentTable.Records().size();
    ASSERT_GT(rows, 0u);
    game->storeViewFilter = 2;
    game->FillStore();
    EXPECT_TRUE(game->store.items.empty());
    game->storeViewFilter = 1;
    game->store.countKind = 1;
    game->FillStore();
    ASSERT_FALSE(game->store.items.empty());
    int total = 0;
    for (const auto& item : game->store.items) {
        EXPECT_EQ(item->GetCount(1) % 500, 0);
        total += item->GetCount(1);
    }
    EXPECT_EQ(total, int(rows) * 500);
}

TEST_F(StratServicesGame, ListingsOfEnvironmentsAndTemplates)
{
    olk::CAString environments;
    game->ListMissionEnvironments(environments);
    std::string expected;
    for (const CMissionEnvirRecord& row : g_GameConfigDB->missionEnvirTable.Records())
        expected += (expected.empty() ? "" : ",") + std::string(row.name.c_str());
    EXPECT_EQ(std::string(environments.c_str()), expected);
    ASSERT_FALSE(expected.empty());

    auto& templates = g_GameConfigDB->missionTemplateTable.Records();
    ASSERT_FALSE(templates.empty());
    templates[0].use = 1;
    templates[0].phases = 2;
    const std::string environment = templates[0].missionEnvirName.c_str();
    olk::CAString text("start");
    game->ListMissionTemplates(environment.c_str(), text);
    EXPECT_EQ(std::string(text.c_str()).rfind("start, " + std::string(templates[0].name.c_str()) + "(2)", 0), 0u)
        << text.c_str();
    templates[0].use = 0;
    olk::CAString unused;
    game->ListMissionTemplates(environment.c_str(), unused);
    EXPECT_EQ(std::string(unused.c_str()).find(std::string(templates[0].name.c_str()) + "("), std::string::npos);
}
