// Soldiers: identity, the choice of model parts and voice, troop names, drones, equipment-derived
// values, the record "StratUnit" and the hooks around it.
#include "game/strat/people/CStratUnit.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/people/CCharacter.h"
#include "libvorrel/core/MDSRecordContainers.h"
#include "olk/Random.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace soldiertest;

namespace {

std::string Save(CStratUnit& unit)
{
    return mdstest::WriteText([&](CMDSStream* s) { unit.LoadSave(14, s, "unit", lsmState); });
}

int Load(CStratUnit& unit, const std::string& text)
{
    mdstest::Reading reading(text, true);
    return unit.LoadSave(13, &reading.stream, "unit", lsmState);
}

}   // namespace

TEST_F(Soldiers, ANewUnitHasACharacterButNoInventoryOrModel)
{
    CStratUnit unit(RACE_HUMAN, 1, 2);
    ASSERT_NE(unit.GetCharacter(), nullptr);
    EXPECT_EQ(unit.GetCharacter()->race, RACE_HUMAN);
    EXPECT_EQ(unit.GetCharacter()->subRace, 1);
    EXPECT_EQ(unit.GetCharacter()->originSide, 2);
    EXPECT_TRUE(unit.humanoid);   // sub-race kind 1 is humanoid in the fixture
    EXPECT_EQ(unit.GetInventory(), nullptr);
    EXPECT_EQ(unit.node, nullptr);
    EXPECT_EQ(unit.id, 0);
    EXPECT_EQ(unit.baseArmourSubraceVariant, -1);
    EXPECT_EQ(unit.voiceIndex, -1);

    unit.SetCost(1, 10);
    unit.SetCost(2, 20);
    unit.SetCost(3, 30);
    unit.SetCost(4, 40);   // ignored
    unit.SetCost(0, 50);   // ignored
    int human = 0, cyborg = 0, psionic = 0;
    unit.GetCosts(human, cyborg, psionic);
    EXPECT_EQ(human, 10);
    EXPECT_EQ(cyborg, 20);
    EXPECT_EQ(psionic, 30);
}

TEST_F(Soldiers, BodyKindFollowsRaceAndSubRace)
{
    struct Case { int race, subRace, kind; bool drone; };
    const Case cases[] = {{1, 1, 0, false}, {1, 2, 1, false}, {2, 6, 2, false}, {3, 4, 3, false},
                          {11, 28, 4, true}, {5, 17, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.race * 100 + c.subRace);
        CStratUnit unit(c.race, c.subRace, 0);
        EXPECT_EQ(unit.GetBodyKind(), c.kind);
        EXPECT_EQ(unit.IsDrone(), c.drone);
    }
}

TEST_F(Soldiers, NameIsCopiedIntoTheNick)
{
    CStratUnit unit;
    unit.SetName(olk::CLocString("Jack"));
    EXPECT_EQ(Narrow(unit.name), "Jack");
    EXPECT_EQ(Narrow(unit.nick), "Jack");
    EXPECT_STREQ(unit.nick.GetKey().c_str(), "Jack");
    olk::CLocString nick("J");
    nick.SetTextFromKey();
    unit.SetNick(nick);
    EXPECT_EQ(Narrow(unit.nick), "J");
    EXPECT_EQ(Narrow(unit.name), "Jack");
}

TEST_F(Soldiers, ModelPartsComeFromTheTablesOfTheSubRace)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.SetupAppearance();
    EXPECT_EQ(unit.baseArmourSubraceVariant, 0);
    EXPECT_EQ(unit.armourModelIndex, 0);
    EXPECT_STREQ(unit.headName.c_str(), "HeadMale");
    EXPECT_EQ(unit.GetHeadModelFile(), olk::CAString("Tactical/Models/Heads/male.txt"));
    EXPECT_EQ(unit.GetMimicHeadFile(), olk::CAString("Tactical/Models/Heads/male_face.txt"));
    EXPECT_TRUE(unit.armsName == "ArmsA" || unit.armsName == "ArmsB");
    EXPECT_STREQ(unit.legsName.c_str(), "LegsMale");
    EXPECT_STREQ(unit.soldierVoiceName.c_str(), "VoiceMale");
    EXPECT_EQ(unit.voiceIndex, 0);
}

TEST_F(Soldiers, AKindWithoutHeadsOfItsOwnBorrowsASubstitute)
{
    // Kind 33 (CivFemale) has heads but no Head row of its own: with an armour model it takes a
    // kind-2 head; without one it stays bare.
    CStratUnit dressed(RACE_HUMAN, 33, 0);
    dressed.SetupModelParts();
    ASSERT_NE(dressed.armourModelIndex, -1);
    EXPECT_STREQ(dressed.headName.c_str(), "HeadFemale");

    db().subRaceTable.Records()[size_t(SubRaceRow(33))].baseArmourIndex = -1;
    CStratUnit bare(RACE_HUMAN, 33, 0);
    bare.SetupModelParts();
    EXPECT_EQ(bare.armourModelIndex, -1);
    EXPECT_EQ(bare.headIndex, -1);
    EXPECT_TRUE(bare.headName.IsEmpty());
}

TEST_F(Soldiers, OnlyHumanSubRacesAndDronesHaveAVoice)
{
    CStratUnit seer(RACE_HUMAN, 5, 0);   // kind 5: no voice
    seer.soldierVoiceName = "VoiceMale";
    seer.ChooseVoice();
    EXPECT_EQ(seer.voiceIndex, -1);
    EXPECT_TRUE(seer.soldierVoiceName.IsEmpty());

    CStratUnit female(RACE_HUMAN, 2, 0);   // kind 2 has no voice row: none found
    female.ChooseVoice();
    EXPECT_EQ(female.voiceIndex, -1);
}

TEST_F(Soldiers, ResolvingKeepsSavedNamesThatStillExist)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.headName = "HeadMale";
    unit.armsName = "ArmsB";
    unit.legsName = "LegsGone";
    unit.soldierVoiceName = "VoiceUnknown";
    unit.ResolveModelParts();
    EXPECT_STREQ(unit.armsName.c_str(), "ArmsB");     // kept
    EXPECT_STREQ(unit.legsName.c_str(), "LegsMale");  // chosen afresh
    EXPECT_STREQ(unit.headName.c_str(), "HeadMale");
    EXPECT_STREQ(unit.soldierVoiceName.c_str(), "VoiceMale");   // a random one of the sub-race
    EXPECT_EQ(unit.baseArmourSubraceVariant, 0);                // -1 was chosen again
    EXPECT_EQ(unit.armourModelIndex, 0);
}

TEST_F(Soldiers, TroopNamesAreTranslatedByNumber)
{
    services.texts["Subrace/001::NAME"] = "Male";
    services.texts["TroopName/007::NAME"] = "Hawk";
    services.texts["TroopName/007::SIGN"] = "H";
    CStratUnit unit(RACE_HUMAN, 1, 0);

    unit.SetTroopName(-1, false);
    EXPECT_EQ(Narrow(unit.name), "Male");
    EXPECT_EQ(Narrow(unit.nick), "Male");

    unit.SetTroopName(0, false);   // the record "Hawk" with id 7
    EXPECT_EQ(Narrow(unit.name), "Hawk");
    EXPECT_STREQ(unit.name.GetKey().c_str(), "TroopHawk");
    EXPECT_EQ(Narrow(unit.nick), "H");

    unit.SetNick(olk::CLocString("X"));
    unit.SetTroopName(0, true);
    EXPECT_STREQ(unit.nick.GetKey().c_str(), "X");

    unit.SetTroopName(1, false);   // a record numbered -1 changes nothing
    EXPECT_STREQ(unit.name.GetKey().c_str(), "TroopHawk");
    unit.SetTroopName(50, false);  // no such row: nothing either
    EXPECT_STREQ(unit.name.GetKey().c_str(), "TroopHawk");
}

TEST_F(Soldiers, DefaultEquipmentIsTheInventoryOfTheSubRace)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.EquipDefault(false);
    ASSERT_NE(unit.GetInventory(), nullptr);
    EXPECT_EQ(unit.GetInventory()->kind, 2);
    EXPECT_TRUE(unit.GetInventory()->HasSlot(SLOT_BACKPACK));

    // Handing the inventory to another soldier first keeps it alive.
    CStratUnit other(RACE_HUMAN, 1, 0);
    other.SetInventory(std::unique_ptr<CInventory>(unit.GetInventory()));
    unit.EquipDefault(true);
    ASSERT_NE(unit.GetInventory(), nullptr);
    EXPECT_NE(unit.GetInventory(), other.GetInventory());
    EXPECT_EQ(other.GetInventory()->kind, 2);

    CStratUnit seer(RACE_HUMAN, 5, 0);   // equip_name names no inventory kind
    seer.EquipDefault(false);
    EXPECT_EQ(seer.GetInventory(), nullptr);
}

TEST_F(Soldiers, ItemsThatDoNotFitGoBackToTheStore)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.EquipDefault(false);
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    CItem* riflePtr = rifle.get();
    EXPECT_TRUE(unit.PlaceItem(std::move(rifle), SLOT_RIGHT_HAND));
    EXPECT_EQ(unit.GetRightHandItem(), riflePtr);
    EXPECT_TRUE(services.store.empty());

    // A pistol in the right hand pushes the rifle out: it lands in the store.
    std::unique_ptr<CItem> launcher = table.Make("Grenade launcher");
    CItem* launcherPtr = launcher.get();
    EXPECT_TRUE(unit.PlaceItem(std::move(launcher), SLOT_RIGHT_HAND));
    EXPECT_EQ(unit.GetRightHandItem(), launcherPtr);
    ASSERT_EQ(services.store.size(), 1u);
    EXPECT_EQ(services.store[0].get(), riflePtr);

    // Armour never fits the backpack.
    EXPECT_FALSE(unit.PlaceItem(table.Make("Heavy armour"), SLOT_BACKPACK));
    ASSERT_EQ(services.store.size(), 2u);
    EXPECT_STREQ(services.store[1]->definitionName.c_str(), "Heavy armour");

    // A unit without an inventory keeps nothing.
    CStratUnit bare(RACE_HUMAN, 5, 0);
    EXPECT_FALSE(bare.PlaceItem(table.Make("Medikit"), SLOT_BELT));
    EXPECT_EQ(services.store.size(), 3u);
}

TEST_F(Soldiers, ActorsTakeTheirSubRaceNameAndRightHandItem)
{
    services.texts["Actor/001::NAME"] = "Commander";
    CStratUnit unit;
    unit.MakeFromActor(0);
    EXPECT_EQ(unit.actorIndex, 0);
    EXPECT_EQ(std::u16string(unit.name.GetText().c_str()), u"Commander");   // shown over his head
    EXPECT_EQ(unit.GetCharacter()->subRace, 1);
    EXPECT_EQ(unit.GetCharacter()->originSide, 4);
    EXPECT_STREQ(unit.headName.c_str(), "HeadMale");
    EXPECT_STREQ(unit.armsName.c_str(), "ArmsA");   // the actor's own arms
    EXPECT_EQ(unit.baseArmourSubraceVariant, 0);    // the actor's variant
    ASSERT_NE(unit.GetInventory(), nullptr);
    ASSERT_NE(unit.GetRightHandItem(), nullptr);
    EXPECT_STREQ(unit.GetRightHandItem()->definitionName.c_str(), "Assault rifle");

    CStratUnit mutant;
    mutant.MakeFromActor(1);   // right hand "Dummy mutant long range": nothing is made
    EXPECT_EQ(mutant.GetRightHandItem(), nullptr);

    CStratUnit nobody;
    nobody.MakeFromActor(2);   // no sub-race: only the index changes
    EXPECT_EQ(nobody.actorIndex, 2);
    EXPECT_EQ(nobody.GetInventory(), nullptr);
}

TEST_F(Soldiers, LoadCategoryByRatioOfWeightToCapacity)
{
    struct Case { float weight; int category; };
    const Case cases[] = {{0.0f, 0},    {99.9f, 0},   {100.0f, 1}, {124.9f, 1}, {125.0f, 2},
                          {149.9f, 2},  {150.0f, 3},  {199.9f, 3}, {200.0f, 5}, {1000.0f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        EXPECT_EQ(CStratUnit::GetLoadCategory(c.weight, 100.0f), c.category);
    }
}

TEST_F(Soldiers, FitForDutyUpToAFifthOfPermanentDamage)
{
    struct Case { int permanent; bool fit; };
    const Case cases[] = {{0, true}, {199, true}, {200, true}, {201, false}, {900, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permanent);
        CStratUnit unit;
        unit.GetCharacter()->health.SetMaxHitPoints(1000);
        unit.GetCharacter()->health.AddDamage(c.permanent, 0, 0);
        EXPECT_EQ(unit.IsFitForDuty(), c.fit);
    }
}

TEST_F(Soldiers, DroneTypeFromTheBodyName)
{
    struct Case { const char* name; int type; };
    const Case cases[] = {{"fighter Scout", 2}, {"Defender fighter", 1}, {"scout", 3},
                          {"Fighter", 2}, {"Observer", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStratUnit drone(RACE_DRONE, 28, 0);
        drone.SetInventory(MakeDroneInventory());
        std::unique_ptr<CItem> body = table.Make("Scout drone");
        body->definitionName = c.name;
        drone.EquipDroneBody(std::move(body), true);
        EXPECT_EQ(drone.GetDroneType(), c.type);
    }
}

TEST_F(Soldiers, DroneBodyFillsTheRightHandAndACopyDressesIt)
{
    CStratUnit drone(RACE_DRONE, 28, 0);
    drone.SetInventory(MakeDroneInventory());
    std::unique_ptr<CItem> first = table.Make("Scout drone");
    first->name.SetText(olk::CWString(u"Scout Mk1"));
    CItem* firstPtr = first.get();
    drone.EquipDroneBody(std::move(first), true);
    EXPECT_EQ(drone.GetDroneBody(), firstPtr);
    CInventory* inventory = drone.GetInventory();
    ASSERT_EQ(inventory->CountItemsInSlot(SLOT_ARMOR), 1);
    EXPECT_NE(inventory->GetSlotItem(0, SLOT_ARMOR), firstPtr);
    EXPECT_STREQ(inventory->GetSlotItem(0, SLOT_ARMOR)->definitionName.c_str(), "Scout drone");

    drone.NameDroneFromBody();
    EXPECT_EQ(Narrow(drone.name), "Scout Mk1");
    EXPECT_EQ(Narrow(drone.nick), "Scout");

    // Without replace the previous body is a player's item: it goes to the store.
    drone.EquipDroneBody(table.Make("Scout drone"), false);
    ASSERT_EQ(services.store.size(), 1u);
    EXPECT_EQ(services.store[0].get(), firstPtr);
    EXPECT_EQ(inventory->CountItemsInSlot(SLOT_RIGHT_HAND), 1);
    EXPECT_EQ(inventory->CountItemsInSlot(SLOT_ARMOR), 1);

    // After a load the copy is made again from the body.
    inventory->DeleteItemsInSlot(SLOT_ARMOR);
    drone.SyncDroneBody();
    EXPECT_EQ(inventory->CountItemsInSlot(SLOT_ARMOR), 1);
    EXPECT_EQ(inventory->CountItemsInSlot(SLOT_RIGHT_HAND), 1);

    CStratUnit soldier;
    EXPECT_EQ(soldier.GetDroneBody(), nullptr);
    EXPECT_EQ(soldier.GetDroneType(), 0);
}

TEST_F(Soldiers, PoseClassesFollowTheHandItems)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    EXPECT_EQ(unit.GetHandsPose(0), 0);   // no inventory
    unit.EquipDefault(false);
    EXPECT_EQ(unit.GetWeaponPose(), 0);
    EXPECT_EQ(unit.GetHandsPose(0), 1);
    table.Row("Assault rifle").animKind = 4;
    unit.PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND);
    EXPECT_EQ(unit.GetWeaponPose(), 4);
    EXPECT_EQ(unit.GetHandsPose(0), 3);
    table.Row("Assault rifle").animKind = 5;
    EXPECT_EQ(unit.GetWeaponPose(), 5);
    EXPECT_EQ(unit.GetHandsPose(0), 5);
    table.Row("Assault rifle").animKind = 1;
    EXPECT_EQ(unit.GetWeaponPose(), 0);
    EXPECT_EQ(unit.GetHandsPose(0), 1);
}

// The pose classes by race and by what the hands hold: a left-hand item without a right-hand one
// gives the race's one-handed pose (a soldier: 2, or 1 in mode 2); a pair the soldier cannot fire
// together gives the plain pose 1; race 7 has one armed pose and race 5 none.
TEST_F(Soldiers, PoseClassesByRaceAndHands)
{
    table.Row("Assault rifle").animKind = 4;
    struct Case { const char* what; int race; const char* left; const char* right; int weapon, hands, handsMode2; };
    const Case cases[] = {
        {"soldier, empty hands", RACE_HUMAN, nullptr, nullptr, 0, 1, 1},
        {"soldier, left only", RACE_HUMAN, "Browning knife", nullptr, 0, 2, 1},
        {"soldier, a knife in each hand without dual wielding", RACE_HUMAN, "Browning knife", "Browning knife", 0, 1, 1},
        {"race 7, left only", 7, "Browning knife", nullptr, 0, 1, 1},
        {"race 7, rifle", 7, nullptr, "Assault rifle", 3, 3, 3},
        {"race 5, left only", 5, "Browning knife", nullptr, 0, 2, 2},
        {"race 5, rifle", 5, nullptr, "Assault rifle", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStratUnit unit(c.race, 1, 0);
        unit.SetInventory(MakeInventory({SLOT_LEFT_HAND, SLOT_RIGHT_HAND}, 2));
        if (c.left) {
            ASSERT_TRUE(unit.PlaceItem(table.Make(c.left), SLOT_LEFT_HAND));
        }
        if (c.right) {
            ASSERT_TRUE(unit.PlaceItem(table.Make(c.right), SLOT_RIGHT_HAND));
        }
        ASSERT_EQ(unit.GetLeftHandItem() != nullptr, c.left != nullptr);
        ASSERT_EQ(unit.GetRightHandItem() != nullptr, c.right != nullptr);
        EXPECT_EQ(unit.GetWeaponPose(), c.weapon);
        EXPECT_EQ(unit.GetHandsPose(0), c.hands);
        EXPECT_EQ(unit.GetHandsPose(2), c.handsMode2);
    }
}

// A drone's weapon and hands poses are both its weapon kind: 1 only while its body holds items,
// has modes and the current mode's item is a firearm with modes of its own; 0 otherwise, whatever
// the hands hold (a soldier with only a right-hand item would show hands pose 1).
TEST_F(Soldiers, DronePosesFollowTheWeaponOfTheBody)
{
    CStratUnit drone(RACE_DRONE, 28, 0);
    ASSERT_TRUE(drone.IsDrone());
    auto poses = [&drone] {
        return std::vector<int>{drone.GetWeaponPose(), drone.GetHandsPose(0), drone.GetHandsPose(2)};
    };
    const std::vector<int> none{0, 0, 0};
    EXPECT_EQ(poses(), none);   // no inventory
    drone.SetInventory(MakeDroneInventory());
    EXPECT_EQ(poses(), none);   // no body

    drone.EquipDroneBody(table.Make("Scout drone"), true);
    CItem* body = drone.GetDroneBody();
    ASSERT_NE(body, nullptr);
    ASSERT_FALSE(body->HasAttachedItems());
    EXPECT_EQ(poses(), none);   // no attachments

    body->attachments.ReplaceAt(1, table.Make("Jet chassis"));
    ASSERT_TRUE(body->HasAttachedItems());
    EXPECT_EQ(poses(), none);   // attachments without a weapon

    body->attachments.ReplaceAt(0, table.Make("Browning knife"));
    ASSERT_TRUE(body->HasModes());
    EXPECT_EQ(poses(), none);   // a weapon that is no firearm

    body->attachments.ReplaceAt(0, table.Make("Assault rifle"));
    ASSERT_TRUE(body->HasModes());
    EXPECT_EQ(poses(), (std::vector<int>{1, 1, 1}));
    body->GetModes().NextMode();   // each of the rifle's modes
    EXPECT_EQ(poses(), (std::vector<int>{1, 1, 1}));

    // The rifle's animation type does not count for a drone as it does for a soldier.
    table.Row("Assault rifle").animKind = 4;
    EXPECT_EQ(poses(), (std::vector<int>{1, 1, 1}));
    table.Row("Assault rifle").animKind = 0;

    body->attachments.DetachAt(0);
    EXPECT_EQ(poses(), none);
}

TEST_F(Soldiers, ArmourSoundMaterialOfTheWornOrTheOwnArmour)
{
    table.Row("Heavy armour").armour->soundMaterial = 6;
    CStratUnit unit(RACE_HUMAN, 1, 0);
    EXPECT_EQ(unit.GetArmourSoundMaterial(), 16);   // no inventory
    unit.SetupModelParts();
    unit.EquipDefault(false);
    EXPECT_EQ(unit.GetArmourSoundMaterial(), 6);    // the armour model's equipment
    table.Row("Combat helmet").armour->soundMaterial = 3;
    unit.armourModelIndex = -1;
    EXPECT_EQ(unit.GetArmourSoundMaterial(), -1);
    ASSERT_TRUE(unit.PlaceItem(table.Make("Heavy armour"), SLOT_ARMOR));
    EXPECT_EQ(unit.GetArmourSoundMaterial(), 6);
}

TEST_F(Soldiers, SaveLoadSaveKeepsTheBytes)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.SetupAppearance();
    unit.EquipDefault(false);
    unit.PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND);
    unit.SetId(3);
    unit.isShipped = true;
    unit.name = "TroopHawk";
    unit.nick.SetText(olk::CWString(u"Hawkeye"));
    unit.GetCharacter()->health.AddDamage(10, 20, 0);
    const std::string first = Save(unit);
    EXPECT_NE(first.find("nick STR \"SABhAHcAawBlAHkAZQA=\""), std::string::npos) << first;
    EXPECT_NE(first.find("name STR \"TroopHawk\""), std::string::npos);

    services.texts["TroopName/007::NAME"] = "Hawk";
    CStratUnit loaded;
    ASSERT_EQ(Load(loaded, first), 0);
    EXPECT_EQ(loaded.id, 3);
    EXPECT_TRUE(loaded.isShipped);
    EXPECT_EQ(Narrow(loaded.nick), "Hawkeye");   // the saved nick is kept
    EXPECT_EQ(Narrow(loaded.name), "Hawk");
    EXPECT_STREQ(loaded.name.GetKey().c_str(), "TroopHawk");
    EXPECT_EQ(loaded.GetCharacter()->health.GetDamageLayer(1), 10);
    ASSERT_NE(loaded.GetRightHandItem(), nullptr);
    EXPECT_STREQ(loaded.GetRightHandItem()->definitionName.c_str(), "Assault rifle");
    EXPECT_STREQ(loaded.headName.c_str(), unit.headName.c_str());
    EXPECT_EQ(Save(loaded), first);
}

TEST_F(Soldiers, AnEmptyNickIsSavedEmpty)
{
    CStratUnit unit;
    unit.nick.SetText(olk::CWString(u"Old"));
    Save(unit);
    unit.nick.SetText(olk::CWString());
    const std::string text = Save(unit);
    EXPECT_NE(text.find("nick STR \"\""), std::string::npos) << text;

    // A soldier saved without a name comes back without one, and saves as he was.
    services.texts["Subrace/001::NAME"] = "Male";
    CStratUnit unnamed;
    ASSERT_EQ(Load(unnamed, text), 0);
    EXPECT_STREQ(unnamed.name.GetKey().c_str(), "");
    EXPECT_EQ(Narrow(unnamed.name), "");
    EXPECT_EQ(Narrow(unnamed.nick), "");
    EXPECT_NE(Save(unnamed).find("name STR \"\"\r\n  nick STR \"\"\r\n"), std::string::npos);

    // A name that is no troop name gives the sub-race's name to both.
    unit.name = "NoSuchTroop";
    CStratUnit loaded;
    ASSERT_EQ(Load(loaded, Save(unit)), 0);
    EXPECT_EQ(Narrow(loaded.name), "Male");
    EXPECT_EQ(Narrow(loaded.nick), "Male");
}

// A story actor is saved under his Actor record's name and comes back with the actor's shown name,
// not his sub-race's, with the nick he was saved with; saved without a nick, he takes the name as
// nick too.
TEST_F(Soldiers, AStoryActorKeepsHisNameThroughASaveAndALoad)
{
    services.texts["Actor/001::NAME"] = "Commander";
    services.texts["Subrace/001::NAME"] = "Male";
    db().actorTable.Records()[0].name = "Harbour commander";
    CStratUnit unit;
    unit.MakeFromActor(0);
    EXPECT_STREQ(unit.name.GetKey().c_str(), "Harbour commander");
    const std::string text = Save(unit);
    EXPECT_NE(text.find("name STR \"Harbour commander\""), std::string::npos) << text;

    CStratUnit loaded;
    ASSERT_EQ(Load(loaded, text), 0);
    EXPECT_EQ(Narrow(loaded.name), "Commander");
    EXPECT_STREQ(loaded.name.GetKey().c_str(), "Harbour commander");
    EXPECT_EQ(Narrow(loaded.nick), "Commander");
    EXPECT_EQ(Save(loaded), text);

    unit.nick.SetText(olk::CWString(u"Chief"));
    CStratUnit nicknamed;
    ASSERT_EQ(Load(nicknamed, Save(unit)), 0);
    EXPECT_EQ(Narrow(nicknamed.name), "Commander");
    EXPECT_EQ(Narrow(nicknamed.nick), "Chief");

    unit.nick.SetText(olk::CWString());
    CStratUnit unnicked;
    ASSERT_EQ(Load(unnicked, Save(unit)), 0);
    EXPECT_EQ(Narrow(unnicked.name), "Commander");
    EXPECT_EQ(Narrow(unnicked.nick), "Commander");
}

TEST_F(Soldiers, AnUnknownSavedLegModelIsChosenAfresh)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.SetupAppearance();
    unit.armsName = "ArmsB";
    unit.legsName = "LegsGone";
    CStratUnit loaded;
    ASSERT_EQ(Load(loaded, Save(unit)), 0);
    EXPECT_STREQ(loaded.armsName.c_str(), "ArmsB");
    EXPECT_STREQ(loaded.legsName.c_str(), "LegsMale");
}

TEST_F(Soldiers, ABrokenRecordFailsWithoutTouchingTheNames)
{
    CStratUnit unit;
    unit.SetupAppearance();
    std::string text = Save(unit);
    const size_t at = text.find("isShipped BOOL");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 14, "isShipped INT");
    CStratUnit loaded;
    loaded.headName = "Before";
    EXPECT_NE(Load(loaded, text), 0);
    EXPECT_STREQ(loaded.headName.c_str(), "Before");
    const std::string truncated = Save(unit).substr(0, 200);
    CStratUnit cut;
    EXPECT_NE(Load(cut, truncated), 0);
}

TEST_F(Soldiers, TheInventoryIsWrittenAsAWholeRecordFile)
{
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.EquipDefault(false);
    unit.PlaceItem(table.Make("Medikit"), SLOT_BELT);
    ScratchFolder folder;
    ASSERT_EQ(CStratUnit::SaveInventoryToFile(*unit.GetInventory(), "inventory.txt"), 0);
    const std::string text = ReadFileText("inventory.txt");
    EXPECT_EQ(text.rfind("Inventory RECORD", 0), 0u) << text;
    EXPECT_NE(text.find("Medikit"), std::string::npos);
}

namespace {

// Makes the first mode of a fixture row an equipment bonus of the given kind and strength.
void MakeBonusMode(Equipment& row, int attributeKind, float strength)
{
    ASSERT_TRUE(row.mode);
    ASSERT_FALSE(row.mode->entries.empty());
    Influencer& influencer = *row.mode->entries[0].influencer;
    influencer.effect = 12;
    influencer.attributeKind = attributeKind;
    influencer.strength = strength;
}

}   // namespace

TEST_F(Soldiers, EquipmentBonusesByTheKindOfTheItemsMode)
{
    using Bonus = std::pair<int, int>;
    using List = std::vector<Bonus>;
    struct Case { int kind; List attributes; List skills; };
    const Case cases[] = {
        {1, {}, {{6, 3}}},  {2, {}, {{0, 3}}},  {11, {}, {{0, 3}}}, {3, {}, {{8, 3}}},
        {4, {{2, 3}}, {}},  {5, {{0, 3}}, {}},  {6, {}, {{2, 3}}},  {7, {}, {{1, 3}}},
        {8, {}, {{3, 3}}},  {10, {{1, 3}}, {}}, {12, {}, {{10, 3}}}, {13, {{4, 3}}, {}},
        {14, {{3, 3}}, {}}, {15, {}, {{11, 3}}}, {9, {}, {}},        {16, {}, {}},
        {0, {}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MakeBonusMode(table.Row("Assault rifle"), c.kind, 3.9f);   // the integer part counts
        CStratUnit unit(RACE_HUMAN, 1, 0);
        unit.EquipDefault(false);
        ASSERT_TRUE(unit.PlaceItem(table.Make("Assault rifle"), SLOT_RIGHT_HAND));
        unit.GetCharacter()->AddSkillBonus(5, 40);   // stale: cleared first
        unit.GetCharacter()->AddAttributeBonus(5, 40);
        unit.RecomputeEquipmentBonuses();
        EXPECT_EQ(unit.GetCharacter()->attributeBonuses, c.attributes);
        EXPECT_EQ(unit.GetCharacter()->skillBonuses, c.skills);
    }
}

TEST_F(Soldiers, EquipmentBonusesReachIntoAttachedItemsAndRaiseTheValues)
{
    // A mode of use ("single"): the scope's own effect alone is no mode.
    table.Row("Long scope").mode->entries[0].index = 1;
    MakeBonusMode(table.Row("Long scope"), 5, 2.5f);   // strength, attribute 0
    CStratUnit unit(RACE_HUMAN, 1, 0);
    unit.EquipDefault(false);
    CCharacter& character = *unit.GetCharacter();
    const int before = character.GetAttribute(0).GetTotal(true);

    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    rifle->attachments.ReplaceAt(1, table.Make("Long scope"));
    ASSERT_TRUE(unit.PlaceItem(std::move(rifle), SLOT_RIGHT_HAND));
    unit.RecomputeEquipmentBonuses();
    EXPECT_EQ(character.attributeBonuses, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(character.GetAttribute(0).GetBonus(), 2);
    EXPECT_EQ(character.GetAttribute(0).GetTotal(true), before + 2);

    // Taking the rifle off takes the bonus with it.
    unit.GetInventory()->DeleteItemsInSlot(SLOT_RIGHT_HAND);
    unit.RecomputeEquipmentBonuses();
    EXPECT_TRUE(character.attributeBonuses.empty());
    EXPECT_EQ(character.GetAttribute(0).GetTotal(true), before);

    // Without an inventory the lists are only cleared.
    unit.SetInventory(nullptr);
    character.AddSkillBonus(1, 4);
    unit.RecomputeEquipmentBonuses();
    EXPECT_TRUE(character.skillBonuses.empty());
}
