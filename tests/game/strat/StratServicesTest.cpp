// Small services of the strategic game: headings of scripted actors, console names, listings and
// the debug console's research and store helpers.

#include "game/strat/core/CStratGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/globe/world/SpaceShip.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/ConfigFile.h"
#include "olk/CAString.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// The first tests call static helpers of CStratGame with plain numbers and strings. The others run
// on the StratServicesGame fixture, which loads a config database and builds a real CStratGame on
// top of it. They edit database rows or members of the game directly, call a service and read the
// effect back from the barracks, the store, the research or the spaceship. Soldiers are looked up
// by id, and a new game hands out ids from 0, so several tests assert the id AddUnit returns
// before they rely on it.
TEST(StratServices, HeadingsOfDirections)
{
    struct Case { float x, y, heading; };
    // Headings start at 0 for negative y and grow towards positive x, so (1, 0) is 90. The last
    // two directions are slightly longer than 1: an arc cosine of such a value is not a number
    // unless it is clamped first, and they must still give 0 and 180.
    const Case cases[] = {{0, -1, 0}, {1, 0, 90}, {0, 1, 180}, {-1, 0, 270}, {0.70710678f, -0.70710678f, 45},
                          {-0.70710678f, 0.70710678f, 225}, {0, -1.0001f, 0}, {0, 1.0001f, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_NEAR(CStratGame::HeadingOfDirection(c.x, c.y), c.heading, 1e-3);
    }
    // The expected value lies just below pi/2, which is 1.5707963. The tolerance is narrow enough
    // that a more exact constant would fail here.
    EXPECT_NEAR(90.0f * CStratGame::DEGREES_TO_RADIANS, 1.5707952f, 1e-6);
}

TEST(StratServices, ActorsTurnOnlyForFiveDegreesOrMore)
{
    EXPECT_FALSE(CStratGame::IsTurnNeeded(90.0f, 94.9f));
    EXPECT_FALSE(CStratGame::IsTurnNeeded(94.9f, 90.0f));
    // The limit itself counts as a turn: 95 - 90 is 5, while the 4.9 degrees above are ignored in
    // both directions.
    EXPECT_TRUE(CStratGame::IsTurnNeeded(90.0f, 95.0f));
    EXPECT_TRUE(CStratGame::IsTurnNeeded(0.0f, 270.0f));
}

TEST(StratServices, HeadingDifferencesGoTheShortWayRound)
{
    struct Case { float current, target, difference; };
    // The result is signed, positive for a growing heading. From 0 to 181 the plain difference is
    // 181, which becomes 181 - 360 = -179. From 720 to 5 it is -715, so more than one full turn
    // has to be taken out to reach 5.
    const Case cases[] = {
        {0, 90, 90},       {90, 0, -90},       {359, 1, 2},        {1, 359, -2},     {350, 10, 20},
        {10, 350, -20},    {0, 180, 180},      {180, 0, 180},      {90, 270, 180},   {270, 90, 180},
        {0, 181, -179},    {181, 0, 179},      {0, 0, 0},          {270, 270, 0},    {0, 360, 0},
        {720, 5, 5},       {-10, 10, 20},      {10, -10, -20},     {359.5f, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " to " << c.target);
        const float difference = CStratGame::HeadingDifference(c.current, c.target);
        EXPECT_NEAR(difference, c.difference, 1e-3);
        // Only the upper bound is included, so opposite headings have a single answer: 180
        // whichever way they are asked.
        EXPECT_GT(difference, -180.0f);
        EXPECT_LE(difference, 180.0f);
    }
}

TEST(StratServices, ATurnAcrossNorthIsMeasuredTheShortWay)
{
    struct Case { float current, target; bool turns; };
    // Plain subtraction would fail these: 357.6 to 2.3 is 355.3 apart as numbers but only 4.7
    // degrees across north, below the limit, while 357 to 3 is 6 degrees and turns.
    const Case cases[] = {
        {359, 1, false},    {1, 359, false},    {357.6f, 2.3f, false}, {2.3f, 357.6f, false},
        {357, 3, true},     {3, 357, true},     {0, 355.1f, false},    {0, 354.9f, true},
        {355.1f, 0, false}, {354.9f, 0, true},  {0, 180, true},        {180, 180, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " to " << c.target);
        EXPECT_EQ(CStratGame::IsTurnNeeded(c.current, c.target), c.turns);
    }
}

TEST(StratServices, ConsoleNamesAndLetters)
{
    EXPECT_EQ(CStratGame::SideOfName("Friend"), 0);
    EXPECT_EQ(CStratGame::SideOfName("fRIEND"), 0);
    EXPECT_EQ(CStratGame::SideOfName("NEUTRAL"), 1);
    EXPECT_EQ(CStratGame::SideOfName("Enemy"), 2);
    // A null name is accepted and gets the same side as "Enemy".
    EXPECT_EQ(CStratGame::SideOfName(nullptr), 2);
    struct Case { const char* text; int dayTime; };
    // A whole word works as well as a single letter. Unknown, empty and null texts all fall back
    // to 1, the value of "d".
    for (const Case& c : {Case{"d", 1}, Case{"night", 2}, Case{"t", 4}, Case{"x", 1}, Case{"", 1}, Case{nullptr, 1}})
        EXPECT_EQ(CStratGame::DayTimeOfLetter(c.text), c.dayTime) << (c.text ? c.text : "(null)");
}

namespace {

// A game over a loaded config database, with the services and their config in place before the
// game is constructed. Tests may change database rows freely, since the database is created anew
// for each of them.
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
        // The game goes first, while the database whose rows its items were made from still
        // exists.
        game.reset();
        CGameConfigDB::Destroy();
    }
    // Adds a template and a technology tied to it both by name and by position. The tests read
    // templates by index, so the first one added is expected at 0.
    void AddTechnology(const char* name)
    {
        CResearchTemplate entry;
        entry.name = name;
        game->research->researchTemplates.push_back(entry);
        CTechnology technology;
        technology.researchName = name;
        // Taken after the push, so it is the index of the template just added.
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
    // An unknown name has to be harmless; the slot count changes only with the call after it.
    game->CompleteTechnology("No such technology");
    game->CompleteTechnology("Bigger capsula");
    EXPECT_EQ(game->GetSquad().slotCount, 7);
}

TEST_F(StratServicesGame, CompletingEverythingMakesEveryTemplateAvailable)
{
    AddTechnology("Lasers");
    // This template has no technology pointing at it, so completing the technologies alone would
    // leave it unavailable.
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
    // With view filter 2 the call must add nothing at all; only 1 lets the store be filled.
    game->storeViewFilter = 2;
    game->FillStore();
    EXPECT_TRUE(game->store.items.empty());
    game->storeViewFilter = 1;
    // The kind set here is the one the counts are read with below.
    game->store.countKind = 1;
    game->FillStore();
    ASSERT_FALSE(game->store.items.empty());
    int total = 0;
    for (const auto& item : game->store.items) {
        // Several rows may end up in one store item, so a single count is only required to be a
        // multiple of 500, such as 1000 for two rows. The total then shows that no row was
        // skipped.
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
    // Environment names are joined by a bare comma, in table order, with none before the first.
    for (const CMissionEnvirRecord& row : g_GameConfigDB->missionEnvirTable.Records())
        expected += (expected.empty() ? "" : ",") + std::string(row.name.c_str());
    EXPECT_EQ(std::string(environments.c_str()), expected);
    ASSERT_FALSE(expected.empty());

    auto& templates = g_GameConfigDB->missionTemplateTable.Records();
    ASSERT_FALSE(templates.empty());
    // The row is edited in the database itself, so that it is sure to be in use and to show a
    // known phase number.
    templates[0].use = 1;
    templates[0].phases = 2;
    const std::string environment = templates[0].missionEnvirName.c_str();
    olk::CAString text("start");
    game->ListMissionTemplates(environment.c_str(), text);
    // The listing appends to the text it is given, here as "start, name(2)". Only the beginning is
    // compared, because other templates of the same environment may follow.
    EXPECT_EQ(std::string(text.c_str()).rfind("start, " + std::string(templates[0].name.c_str()) + "(2)", 0), 0u)
        << text.c_str();
    templates[0].use = 0;
    olk::CAString unused;
    game->ListMissionTemplates(environment.c_str(), unused);
    // The bracket belongs to the search, so a template whose longer name merely starts the same
    // way is not mistaken for this one.
    EXPECT_EQ(std::string(unused.c_str()).find(std::string(templates[0].name.c_str()) + "("), std::string::npos);
}

TEST_F(StratServicesGame, ConsoleSoldiersTakeTheRaceAndSideOfTheirNames)
{
    const CRaceRecord& cyborgs = g_GameConfigDB->raceTable.Records()[size_t(g_GameConfigDB->raceTable.FindByName("Cyborgs"))];
    const CSubRaceRecord& drone =
        g_GameConfigDB->subRaceTable.Records()[size_t(g_GameConfigDB->subRaceTable.FindByName("Drone"))];
    // Race 1 is also the fallback for unknown names, so a real code of 1 could not show that the
    // name was found.
    ASSERT_NE(cyborgs.raceCode, 1);
    // The return value is the id of the last soldier made: -1 for none, 1 after ids 0 and 1.
    EXPECT_EQ(game->AddUnits(0, "Cyborgs", "Drone", "Friend"), -1);
    EXPECT_EQ(game->AddUnits(2, "Cyborgs", "Drone", "friend"), 1);
    for (int id : {0, 1}) {
        SCOPED_TRACE(id);
        const CStratUnit* soldier = game->barracks.GetUnit(id);
        ASSERT_NE(soldier, nullptr);
        EXPECT_EQ(soldier->GetCharacter()->race, cyborgs.raceCode);
        EXPECT_EQ(soldier->GetCharacter()->subRace, drone.subraceClass);
        EXPECT_EQ(soldier->GetCharacter()->originSide, 0);
        EXPECT_TRUE(game->barracks.IsCrewMember(id));
    }
    // An unknown name gives race and sub-race 1 for both; "Neutral" side 1.
    EXPECT_EQ(game->AddUnits(1, "Cyborgs", "Nobody", "NEUTRAL"), 2);
    const CCharacter& neutral = *game->barracks.GetUnit(2)->GetCharacter();
    EXPECT_EQ(neutral.race, 1);
    EXPECT_EQ(neutral.subRace, 1);
    EXPECT_EQ(neutral.originSide, 1);
    // Unlike the two soldiers of side 0 above, one of side 1 stays outside the crew, yet clearing
    // the barracks removes him too.
    EXPECT_FALSE(game->barracks.IsCrewMember(2));
    game->ClearBarracks();
    EXPECT_EQ(game->barracks.GetUnit(0), nullptr);
    EXPECT_EQ(game->barracks.GetUnit(2), nullptr);
}

TEST_F(StratServicesGame, SquadServicesReachTheSlotsSoldierAndClampTheSlot)
{
    ASSERT_EQ(game->barracks.AddUnit(1, 1, 0), 0);
    ASSERT_EQ(game->barracks.AddUnit(1, 1, 0), 1);
    // Slot 6 exists only once the squad has seven slots, so this must precede placing the soldier
    // there.
    game->SetActiveSquadCapacity(7);
    game->barracks.RemoveUnitFromSquad(1, false);
    ASSERT_TRUE(game->barracks.AddUnitToSquad(1, 6, true, false));
    CCharacter& last = *game->barracks.GetUnit(1)->GetCharacter();
    CCharacter& other = *game->barracks.GetUnit(0)->GetCharacter();
    // Both start from zero, so any experience found later comes from the calls below.
    last.experience = other.experience = 0;
    last.currentLevel = other.currentLevel = 1;
    // A slot past the end is clamped to the last one, so 40 reaches the soldier in slot 6.
    game->AddSquadExperience(40, 200);   // slot 6
    EXPECT_EQ(last.experience, 200);
    EXPECT_EQ(last.currentLevel, 2);     // the table's level from 150
    game->AddSquadExperience(0, 5);      // an empty slot
    game->AddSquadExperience(-3, 5);     // clamped to the empty slot 0
    EXPECT_EQ(other.experience, 0);
    game->ResetSquadLevels(6);
    EXPECT_EQ(last.currentLevel, 1);
    // A newly made character of the same kind supplies the starting experience, so the reset is
    // checked without fixing a number here.
    EXPECT_EQ(last.experience, CCharacter(1, 1, 0).experience);

    last.trainings.trainings.at(0).improving = true;
    last.trainings.trainings.at(0).level = 2;
    game->ResetSquadTrainings(6);
    EXPECT_FALSE(last.trainings.trainings.at(0).improving);
    EXPECT_EQ(last.trainings.trainings.at(0).level, 0);
}

TEST_F(StratServicesGame, AHiredSoldiersItemsAndWhatIsAttachedToThemBecomeKnown)
{
    std::vector<Equipment>& rows = g_GameConfigDB->equipmentTable.Records();
    ASSERT_GE(rows.size(), 3u);
    // Cleared beforehand, so a flag found set later was set by the hire.
    for (Equipment& row : rows)
        row.wasStored = false;
    ASSERT_EQ(game->barracks.AddUnit(1, 1, 0), 0);
    CStratUnit& soldier = *game->barracks.GetUnit(0);
    if (!soldier.inventory)
        soldier.inventory = std::make_unique<CInventory>();
    // Rebuilt from nothing, so that index 0 is an empty slot and index 1 the one that holds the
    // item.
    soldier.inventory->slots.clear();
    soldier.inventory->slots.emplace_back(1);
    soldier.inventory->slots.emplace_back(2);
    InventoryItem held;
    held.item = CItem::CreateItem(&rows[0]);
    ASSERT_NE(held.item, nullptr);
    // The second row is reachable only through the attachments of the first item. The third is
    // used nowhere and serves as the control.
    held.item->GetAttachments().items.push_back(CItem::CreateItem(&rows[1]));
    soldier.inventory->slots[1].entries.push_back(std::move(held));
    EXPECT_EQ(CStratGame::GetSlotEntryCount(&soldier.inventory->slots[0]), 0);
    EXPECT_EQ(CStratGame::GetSlotEntryCount(&soldier.inventory->slots[1]), 1);
    EXPECT_EQ(CStratGame::GetSlotEntryCount(nullptr), 0);

    game->AfterHire(0, 1);
    EXPECT_TRUE(rows[0].wasStored);
    EXPECT_TRUE(rows[1].wasStored);   // attached to the held item
    EXPECT_FALSE(rows[2].wasStored);
    // An id without a soldier must be tolerated.
    game->AfterHire(7, 1);            // no such soldier
}

TEST_F(StratServicesGame, ADeadSoldierIsOneInHealthStateThree)
{
    ASSERT_EQ(game->barracks.AddUnit(1, 1, 0), 0);
    CStratUnit& soldier = *game->barracks.GetUnit(0);
    EXPECT_FALSE(CStratGame::IsSoldierDead(&soldier));
    soldier.GetCharacter()->health.state = CUnitHealth::STATE_UNCONSCIOUS;
    EXPECT_FALSE(CStratGame::IsSoldierDead(&soldier));
    soldier.GetCharacter()->health.state = CUnitHealth::STATE_DEAD;
    EXPECT_TRUE(CStratGame::IsSoldierDead(&soldier));
    // Null answers false, so "not dead" does not prove that there is a soldier.
    EXPECT_FALSE(CStratGame::IsSoldierDead(nullptr));
}

TEST_F(StratServicesGame, ToggleAIFlagFlipsTheCandidateMarkers)
{
    EXPECT_FALSE(game->strategicAI.candidateMarkers);
    game->ToggleAIFlag();
    EXPECT_TRUE(game->strategicAI.candidateMarkers);
    game->ToggleAIFlag();
    EXPECT_FALSE(game->strategicAI.candidateMarkers);
}

TEST_F(StratServicesGame, ShippingEverythingLoadsTheSpaceship)
{
    std::vector<Equipment>& rows = g_GameConfigDB->equipmentTable.Records();
    ASSERT_FALSE(rows.empty());
    // The weight is set before any item is made from the row. 1500 pieces at 2.5 weigh 3750,
    // enough to leave a whole number after the factor of 0.001 used below.
    rows[0].weight = 2.5f;
    game->NewGameInit();
    game->store.AddItemFromRecord(&rows[0], 1500);
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(game->barracks.AddUnit(1, 1, 0), k);
    CStratUnit& soldier = *game->barracks.GetUnit(1);
    if (!soldier.inventory)
        soldier.inventory = std::make_unique<CInventory>();
    soldier.inventory->slots.emplace_back(1);
    InventoryItem held;
    held.item = CItem::CreateItem(&rows[0]);
    soldier.inventory->slots.back().entries.push_back(std::move(held));

    game->SetAllShipped(true);
    EXPECT_EQ(game->spaceShip.livingActual, 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(game->barracks.GetUnit(k)->isShipped);
    const double weight = double(game->barracks.GetShippedWeight()) + double(game->store.GetShippedWeight());
    ASSERT_GT(game->store.GetShippedWeight(), 0.0f);
    // The weights of soldiers and store are added first and cut to a whole number once; cutting
    // each part separately could lose a unit. A sum of 3750 gives 3.
    EXPECT_EQ(game->spaceShip.storeActual, int(weight * 0.001));

    // Writing the flag directly does not touch the ship's figures, so the load is recomputed by
    // hand. SetAllShipped needs no such call, as the checks after it show.
    game->barracks.GetUnit(2)->isShipped = false;
    game->RecomputeSpaceshipLoad();
    EXPECT_EQ(game->spaceShip.livingActual, 2);
    game->SetAllShipped(false);
    EXPECT_EQ(game->spaceShip.livingActual, 0);
    EXPECT_EQ(game->spaceShip.storeActual, 0);
    EXPECT_FLOAT_EQ(game->store.GetShippedWeight(), 0.0f);
}

TEST_F(StratServicesGame, ASoldierForAnUnknownPhaseIsNotMade)
{
    game->CreateSoldierForPhase("Soldier", "No such phase");
    // Null names are refused as quietly as an unknown phase, and neither call leaves a soldier in
    // the barracks.
    game->CreateSoldierForPhase(nullptr, nullptr);
    EXPECT_EQ(game->barracks.GetUnitCount(), 0);
}
