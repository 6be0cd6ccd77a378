// The squad's return from a mission: re-equipping from the current token squad, dead soldiers and,
// after a defeat, those who could not walk out leaving the barracks with their items in the store.
#include "game/strat/core/CStratGame.h"

#include "game/globe/geosphere/CGeosphere.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/economy/CTokenInventory.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class SquadReturn : public soldiertest::Soldiers
{
protected:
    void SetUp() override
    {
        pack.files["Tactical/Configs/Log/LogEventTypes.txt"] = strattest::LogEventTypesFile();
        pack.Open();
        Soldiers::SetUp();
        game = std::make_unique<CStratGame>(nullptr);
        game->store.countKind = 1;
    }
    void TearDown() override
    {
        game.reset();
        Soldiers::TearDown();
    }

    CBarracks& barracks() { return game->barracks; }

    // n soldiers with a rifle each, in the squad slots 0..n-1, the current token squad remembering
    // the line-up and the equipment.
    void LineUp(int n)
    {
        for (int i = 0; i < n; ++i) {
            const int id = barracks().AddUnit(1, 1, 0);
            ASSERT_EQ(id, i);
            ASSERT_TRUE(barracks().GetUnit(id)->PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND));
            barracks().RemoveUnitFromSquad(id, false);
            ASSERT_TRUE(barracks().AddUnitToSquad(id, i, true, false));
        }
        barracks().GetCurrentTokenSquad()->StoreSquad(barracks().squad);
    }

    void SetState(int id, int state) { barracks().GetUnit(id)->GetCharacter()->health.state = state; }

    int StoredRifles()
    {
        const CStoreItem* entry = game->store.FindByTemplateName("Assault rifle");
        return entry ? entry->GetCount(1) : 0;
    }

    bool HasRifle(int id)
    {
        const CStratUnit* soldier = barracks().GetUnit(id);
        const CItem* item = soldier ? soldier->GetRightHandItem() : nullptr;
        return item && item->definitionName == "Assault rifle";
    }

    std::vector<int> SquadIds()
    {
        std::vector<int> ids;
        for (const CStratUnit* unit : barracks().squad.slots)
            ids.push_back(unit ? unit->id : -1);
        return ids;
    }

    // A mission that did not lapse and brings the squad home.
    std::unique_ptr<CMission> Mission(bool won)
    {
        auto mission = std::make_unique<CMission>();
        mission->lifeTime = 5;
        mission->playerVictory = won;
        return mission;
    }

    configtest::ConfigPack pack;
    strattest::TestServices strat;
    std::unique_ptr<CStratGame> game;
};

}   // namespace

TEST_F(SquadReturn, AWonMissionTakesTheDeadAndKeepsTheUnconscious)
{
    LineUp(3);
    SetState(1, CUnitHealth::STATE_DEAD);
    SetState(2, CUnitHealth::STATE_UNCONSCIOUS);
    CGeosphere globe;
    globe.game = game.get();
    auto mission = Mission(true);
    globe.OnMissionFinished(*mission, 1);

    // The dead soldier is gone, his rifle in the store; the others carry theirs as remembered.
    EXPECT_EQ(barracks().GetUnit(1), nullptr);
    EXPECT_EQ(StoredRifles(), 1);
    EXPECT_TRUE(HasRifle(0));
    ASSERT_NE(barracks().GetUnit(2), nullptr);
    EXPECT_TRUE(HasRifle(2));
    EXPECT_EQ(SquadIds()[0], 0);
    EXPECT_EQ(SquadIds()[1], -1);
    EXPECT_EQ(barracks().FindInCrew(1), -1);
    // No token squad remembers the dead soldier.
    for (const CTokenSquad& token : barracks().tokenSquads.squads) {
        EXPECT_FALSE(token.IsMember(1));
        EXPECT_EQ(token.tokenInventories.Find(1), nullptr);
    }
}

TEST_F(SquadReturn, ALostMissionLeavesEveryoneWhoIsNotConsciousBehind)
{
    LineUp(4);
    SetState(1, CUnitHealth::STATE_DEAD);
    SetState(2, CUnitHealth::STATE_UNCONSCIOUS);
    SetState(3, CUnitHealth::STATE_STUNNED);
    CGeosphere globe;
    globe.game = game.get();
    auto mission = Mission(false);
    globe.OnMissionFinished(*mission, 0);

    EXPECT_NE(barracks().GetUnit(0), nullptr);
    for (int id : {1, 2, 3})
        EXPECT_EQ(barracks().GetUnit(id), nullptr) << id;
    EXPECT_EQ(StoredRifles(), 3);
    EXPECT_TRUE(HasRifle(0));
    EXPECT_EQ(SquadIds(), (std::vector<int>{0, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(barracks().activeUnitId, 0);
}

TEST_F(SquadReturn, TheOpeningMissionAndALapsedMissionBringNobodyHome)
{
    LineUp(2);
    SetState(1, CUnitHealth::STATE_DEAD);
    CGeosphere globe;
    globe.game = game.get();
    auto opening = Mission(false);
    opening->isStoryMission = true;
    opening->missionStoryOrigin = 22;
    globe.OnMissionFinished(*opening, 0);
    auto lapsed = Mission(false);
    lapsed->lifeTime = 0;
    globe.OnMissionFinished(*lapsed, 0);
    EXPECT_NE(barracks().GetUnit(1), nullptr);
    EXPECT_EQ(StoredRifles(), 0);
}

TEST_F(SquadReturn, OnlyTheSlotsTheCapsuleTakesCanLeaveSoldiersBehind)
{
    // Six soldiers went out in a capsule of seven; then the capsule counts five slots.
    barracks().squad.slotCount = 7;
    LineUp(6);
    barracks().squad.slotCount = 5;
    SetState(4, CUnitHealth::STATE_UNCONSCIOUS);
    SetState(5, CUnitHealth::STATE_UNCONSCIOUS);
    game->RemoveLostSquadSoldiers();
    EXPECT_EQ(barracks().GetUnit(4), nullptr);
    EXPECT_NE(barracks().GetUnit(5), nullptr);
    EXPECT_EQ(StoredRifles(), 1);
}

TEST_F(SquadReturn, ADeadSoldierOutsideTheSquadAndTheCrewKeepsHisItemsWithHim)
{
    LineUp(2);
    // Soldier 1 is shipped while the crew shows what stays on Earth: no crew member, no squad
    // member.
    barracks().MoveToCrew(1);
    barracks().GetUnit(1)->isShipped = true;
    ASSERT_FALSE(barracks().IsCrewMember(1));
    SetState(1, CUnitHealth::STATE_DEAD);
    game->RemoveDeadSoldiers();
    EXPECT_EQ(barracks().GetUnit(1), nullptr);
    EXPECT_EQ(StoredRifles(), 0);
    EXPECT_NE(barracks().GetUnit(0), nullptr);
}

TEST_F(SquadReturn, ReequippingTakesTheRememberedItemsFromTheStore)
{
    LineUp(2);
    // Soldier 0 lost his rifle in the mission; the store has one like it. Soldier 1 has no token
    // inventory: his equipment goes to the store and he gets nothing.
    barracks().GetUnit(0)->GetInventory()->RemoveItemById(barracks().GetUnit(0)->GetRightHandItem()->tagId,
                                                          SLOT_RIGHT_HAND);
    game->store.AddItem(table.Make("Assault rifle"), 1);
    barracks().GetCurrentTokenSquad()->tokenInventories.tokenInventoryList.erase(
        barracks().GetCurrentTokenSquad()->tokenInventories.tokenInventoryList.begin() +
        barracks().GetCurrentTokenSquad()->tokenInventories.FindIndex(1));
    game->ReequipSquad();
    EXPECT_TRUE(HasRifle(0));
    EXPECT_FALSE(HasRifle(1));
    EXPECT_EQ(StoredRifles(), 1);
    EXPECT_EQ(SquadIds()[0], 0);
    EXPECT_EQ(SquadIds()[1], 1);
}

TEST_F(SquadReturn, AFirearmTakesAClipOfItsCalibresAmmunitionFromTheStore)
{
    CCaliberRecord caliber;
    caliber.id = 7;
    caliber.name = "Rifle";
    caliber.defaultAmmo = table.Row("Rifle magazine").tableIndex;
    db().caliberTable.Records().push_back(caliber);
    StratEquipmentRules& rules = game->equipmentRules;
    // Ammunition counted in rounds comes a clip at a time, even into a weapon that holds more.
    table.Row("Assault rifle").firearm->capacity = 40;

    // No ammunition in the store: nothing is loaded.
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    EXPECT_FALSE(rules.LoadFirearmFromStore(*rifle));
    EXPECT_EQ(rifle->GetLoadedItem(), nullptr);

    std::unique_ptr<CItem> magazine = table.Make("Rifle magazine");
    magazine->ammoState.rounds = 30;
    game->store.AddItem(std::move(magazine), 45);
    const CStoreItem* stored = game->store.FindByTemplateName("Rifle magazine");
    ASSERT_NE(stored, nullptr);
    // As after a load that reset the kinds: the kind's stored mark comes back when the store runs
    // out of it, so that the equipment screens still list it.
    table.Row("Rifle magazine").wasStored = false;
    rules.LoadAmmoFromStore(*rifle);
    ASSERT_NE(rifle->GetLoadedItem(), nullptr);
    EXPECT_EQ(rifle->GetLoadedItem()->ammoState.rounds, 30);
    EXPECT_EQ(stored->GetCount(1), 15);
    // The last rounds come as they are; then the store is empty and the weapon keeps its load.
    std::unique_ptr<CItem> second = table.Make("Assault rifle");
    EXPECT_TRUE(rules.LoadFirearmFromStore(*second));
    EXPECT_EQ(second->GetLoadedItem()->ammoState.rounds, 15);
    EXPECT_EQ(stored->GetCount(1), 0);
    EXPECT_TRUE(table.Row("Rifle magazine").wasStored);
    EXPECT_FALSE(rules.LoadFirearmFromStore(*second));
    EXPECT_EQ(second->GetLoadedItem()->ammoState.rounds, 15);
    // Something that is no firearm takes nothing.
    EXPECT_FALSE(rules.LoadFirearmFromStore(*table.Make("Medikit")));
}

TEST_F(SquadReturn, TheRulesSeeAbilitiesAndTheResearchOfAnItem)
{
    LineUp(1);
    StratEquipmentRules& rules = game->equipmentRules;
    CStratUnit& soldier = *barracks().GetUnit(0);
    EXPECT_EQ(rules.HasAbility(soldier, 1), soldier.GetCharacter()->trainings.HasAbility(1));

    // An item whose use technology is neither researched nor known may not be used; once its
    // research is known it may, unless that is the unresearchable one.
    CResearch& research = *game->GetResearch();
    CResearchTemplate known;
    known.name = "Rifles";
    research.researchTemplates.push_back(known);
    CTechnology technology;
    technology.researchName = "Rifles";
    technology.researchIndex = int(research.researchTemplates.size()) - 1;
    technology.totalCost = 10;
    research.technologies.push_back(technology);
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    const int saved = rifle->GetRecord()->useTechIndex;
    rifle->GetRecord()->useTechIndex = int(research.technologies.size()) - 1;
    EXPECT_FALSE(rules.IsTechnologyUsable(*rifle));
    // A body that holds parts is usable only when each part is.
    std::unique_ptr<CItem> drone = table.Make("Scout drone");
    EXPECT_TRUE(rules.IsTechnologyUsable(*drone));
    drone->attachments.ReplaceAt(1, table.Make("Jet chassis"));
    drone->attachments.ReplaceAt(0, table.Make("Assault rifle"));
    EXPECT_FALSE(rules.IsTechnologyUsable(*drone));
    research.researchTemplates.back().isAvailable = true;
    EXPECT_TRUE(rules.IsTechnologyUsable(*rifle));
    EXPECT_TRUE(rules.IsTechnologyUsable(*drone));
    research.technologies.back().researchName = "Unresearchable technology";
    EXPECT_FALSE(rules.IsTechnologyUsable(*rifle));
    research.technologies.back().progress = 10;   // researched all the same
    EXPECT_TRUE(rules.IsTechnologyUsable(*rifle));
    rifle->GetRecord()->useTechIndex = saved;
    EXPECT_TRUE(rules.IsTechnologyUsable(*table.Make("Medikit")));
}

TEST_F(SquadReturn, ADronesGunIsReloadedFromTheStoreAfterTheMission)
{
    CCaliberRecord caliber;
    caliber.id = 7;
    caliber.defaultAmmo = table.Row("Rifle magazine").tableIndex;
    db().caliberTable.Records().push_back(caliber);
    AddSubRace(27, 27, RACE_DRONE, "Dron");
    std::unique_ptr<CItem> body = table.Make("Scout drone");
    ASSERT_EQ(body->attachments.ReplaceAt(0, table.Make("Assault rifle")), nullptr);
    ASSERT_EQ(body->attachments.ReplaceAt(1, table.Make("Jet chassis")), nullptr);
    const int id = barracks().AddUnit(RACE_DRONE, 27, 0);
    ASSERT_EQ(id, 0);
    barracks().GetUnit(id)->SetInventory(MakeDroneInventory());
    barracks().GetUnit(id)->EquipDroneBody(std::move(body), true);
    barracks().RemoveUnitFromSquad(id, false);
    ASSERT_TRUE(barracks().AddUnitToSquad(id, 0, true, false));
    std::unique_ptr<CItem> magazine = table.Make("Rifle magazine");
    magazine->ammoState.rounds = 30;
    game->store.AddItem(std::move(magazine), 60);

    game->equipment.ReloadDrones();
    const CItem* droneBody = barracks().GetUnit(id)->GetDroneBody();
    ASSERT_NE(droneBody, nullptr);
    const CItem* gun = droneBody->GetAttachments().GetAt(0);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->GetLoadedItem(), nullptr);
    EXPECT_EQ(gun->GetLoadedItem()->ammoState.rounds, 30);
    EXPECT_EQ(game->store.FindByTemplateName("Rifle magazine")->GetCount(1), 30);

    // A drone that leaves the barracks dead keeps its body: nothing of it goes to the store.
    barracks().GetUnit(id)->GetCharacter()->health.state = CUnitHealth::STATE_DEAD;
    game->RemoveDeadSoldiers();
    EXPECT_EQ(barracks().GetUnit(id), nullptr);
    EXPECT_EQ(game->store.FindByTemplateName("Scout drone"), nullptr);
    EXPECT_EQ(game->store.FindByTemplateName("Rifle magazine")->GetCount(1), 30);
}

namespace {

// A technology of its own, neither researched nor known, becomes the record's use technology.
void Forbid(CStratGame& game, Equipment& record)
{
    CResearch& research = *game.GetResearch();
    CResearchTemplate unknown;
    unknown.name = "Unknown";
    research.researchTemplates.push_back(unknown);
    CTechnology technology;
    technology.researchName = "Unknown";
    technology.researchIndex = int(research.researchTemplates.size()) - 1;
    technology.totalCost = 10;
    research.technologies.push_back(technology);
    record.useTechIndex = int(research.technologies.size()) - 1;
}

}   // namespace

// After a load, what the research state forbids leaves the slots of the squad's and the crew's
// soldiers for the store: a forbidden two-handed rifle frees both hands and is one more in store,
// a forbidden magazine counts its rounds; what is allowed stays. A unit outside the squad and the
// crew keeps what he carries, and a drone keeps its body.
TEST_F(SquadReturn, ALoadTakesWhatTheResearchForbidsIntoTheStore)
{
    LineUp(2);
    barracks().MoveToCrew(1);
    ASSERT_TRUE(barracks().IsCrewMember(1));
    CStratUnit& squadSoldier = *barracks().GetUnit(0);
    CStratUnit& crewSoldier = *barracks().GetUnit(1);
    ASSERT_TRUE(squadSoldier.PlaceItem(table.Make("Medikit"), SLOT_BELT));
    std::unique_ptr<CItem> magazine = table.Make("Rifle magazine");
    magazine->ammoState.rounds = 27;
    ASSERT_TRUE(crewSoldier.PlaceItem(std::move(magazine), SLOT_BELT));
    // A unit of another side: in neither the squad nor the crew.
    const int outsiderId = barracks().AddUnit(1, 1, 1);
    ASSERT_TRUE(barracks().GetUnit(outsiderId)->PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND));
    ASSERT_FALSE(game->equipmentRules.IsSquadOrCrewMember(*barracks().GetUnit(outsiderId)));
    // A drone of the crew whose body carries a rifle.
    AddSubRace(27, 27, RACE_DRONE, "Dron");
    std::unique_ptr<CItem> body = table.Make("Scout drone");
    ASSERT_EQ(body->attachments.ReplaceAt(0, table.Make("Assault rifle")), nullptr);
    ASSERT_EQ(body->attachments.ReplaceAt(1, table.Make("Jet chassis")), nullptr);
    const int droneId = barracks().AddUnit(RACE_DRONE, 27, 0);
    CStratUnit& drone = *barracks().GetUnit(droneId);
    drone.SetInventory(MakeDroneInventory());
    drone.EquipDroneBody(std::move(body), true);
    ASSERT_TRUE(barracks().IsCrewMember(droneId));

    Forbid(*game, table.Row("Assault rifle"));
    Forbid(*game, table.Row("Rifle magazine"));
    ASSERT_FALSE(game->equipmentRules.IsTechnologyUsable(*squadSoldier.GetRightHandItem()));
    ASSERT_FALSE(squadSoldier.GetInventory()->SlotOfKind(SLOT_LEFT_HAND)->IsGridFree());

    game->FinishLoad(2);

    for (CStratUnit* soldier : {&squadSoldier, &crewSoldier}) {
        SCOPED_TRACE(soldier->id);
        EXPECT_EQ(soldier->GetRightHandItem(), nullptr);
        EXPECT_TRUE(soldier->GetInventory()->SlotOfKind(SLOT_RIGHT_HAND)->IsGridFree());
        EXPECT_TRUE(soldier->GetInventory()->SlotOfKind(SLOT_LEFT_HAND)->IsGridFree());
    }
    EXPECT_EQ(StoredRifles(), 2);
    const CStoreItem* magazines = game->store.FindByTemplateName("Rifle magazine");
    ASSERT_NE(magazines, nullptr);
    // The rifles were loaded by nobody, so every round in store is the magazine's.
    EXPECT_EQ(magazines->GetCount(1), 27);
    EXPECT_EQ(crewSoldier.GetInventory()->CountItemsInSlot(SLOT_BELT), 0);
    ASSERT_EQ(squadSoldier.GetInventory()->CountItemsInSlot(SLOT_BELT), 1);
    EXPECT_EQ(squadSoldier.GetInventory()->GetSlotItem(0, SLOT_BELT)->definitionName, "Medikit");
    EXPECT_TRUE(HasRifle(outsiderId));
    EXPECT_NE(drone.GetDroneBody(), nullptr);

    // Nothing forbidden is left: a second run changes nothing.
    game->FinishLoad(2);
    EXPECT_EQ(StoredRifles(), 2);
    EXPECT_EQ(magazines->GetCount(1), 27);
    EXPECT_TRUE(HasRifle(outsiderId));
}
