// The equipment manager's transactions: taking items into the mouse bag, dropping them on a
// soldier with the ability, technology and armour rules, re-equipping from token inventories, and
// its record "Equipment".
#include "game/strat/economy/CEquipmentManager.h"

#include "game/configdb/items/GameItemServices.h"
#include "game/globe/world/SpaceShip.h"
#include "game/items/CInventory.h"
#include "game/items/CItemModifier.h"
#include "game/items/Equipment.h"
#include "game/items/SEquipTransaction.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/economy/CTokenInventory.h"
#include "libvorrel/core/MDSRecordContainers.h"
#include "libvorrel/core/MDSRecords.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using itemtest::Narrow;

namespace {

struct Message
{
    std::string body;
    std::string caption;
    int flags;
    int kind;
};

// The screens and the barracks as the manager sees them.
class TestHead : public IEquipmentHead
{
public:
    // One set serves all soldiers here: the unit is ignored, so an ability put in the set belongs
    // to everybody.
    bool HasAbility(const CStratUnit&, int ability) override { return abilities.count(ability) != 0; }
    // Looked up by record id, so marking one kind of item affects all items made from that row,
    // whatever their tags.
    bool IsTechnologyUsable(const CItem& item) override { return !unknownTech.count(item.GetRecordId()); }
    // Only counts the request and loads nothing, so these tests see when the manager asks for
    // ammunition without store counts moving.
    void LoadAmmoFromStore(CItem&) override { ++ammoLoads; }
    void RefreshTokenInventory(CStratUnit&, int implantKind) override { refreshes.push_back(implantKind); }
    std::vector<CStratUnit*> GetSoldiers() override { return soldiers; }
    bool IsSquadOrCrewMember(const CStratUnit& soldier) override { return !outsiders.count(soldier.id); }
    // The squad test relies on 3 being a state that keeps a soldier out of the re-equipping and on
    // 0 being fit.
    int GetHealthState(const CStratUnit& soldier) override { return wounded.count(soldier.id) ? 3 : 0; }
    void RebuildActiveSquad(const CTokenSquad&) override { ++rebuilds; }
    olk::CWString GetAbilityName(int ability) override
    {
        return ability == 3 ? olk::CWString(u"Sniper bonus") : olk::CWString(u"Other");
    }
    void ShowMessageDialog(const olk::CWString& body, const olk::CWString& caption, int flags, int kind) override
    {
        messages.push_back({Narrow(body), Narrow(caption), flags, kind});
    }

    std::set<int> abilities;
    std::set<int> unknownTech;
    std::set<int> outsiders;
    std::set<int> wounded;
    std::vector<CStratUnit*> soldiers;
    int ammoLoads = 0;
    int rebuilds = 0;
    std::vector<int> refreshes;
    std::vector<Message> messages;
};

// Item services whose store is the test's.
class StoreServices : public itemtest::ItemServicesTable
{
public:
    // Takes the item over only when a store is linked. With false the pointer is untouched and the
    // item still belongs to the caller.
    bool ReturnToStore(std::unique_ptr<CItem>& item) override
    {
        if (!store)
            return false;
        store->AddReturnedItem(std::move(item));
        return true;
    }
    CStore* store = nullptr;
};

class EquipmentManager : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a table that did not load
        // is reported here and not as a string of odd failures later.
        ASSERT_EQ(table.loadResult, 0);
        CItem::ResetCreatedTags();
        services.equipment = &table.rows;
        services.store = &store;
        services.texts = table.services.texts;
        services.texts["ScrollDialogWnd/ID_BODY_TEXT_ABILITY_REQUIRED"] = "%s cannot use %s without %s.";
        services.texts["ScrollDialogWnd/ID_CAPTION_TEXT_ABILITY_REQUIRED"] = "Ability required";
        mdstest::Reading in(itemtest::Fixture("Strategic/Configs/StratGame/Equipment/Inventory.txt"));
        // Mode 13 reads and 14 writes. The inventory templates must be loaded before MakeSoldier
        // below, which copies the soldier's slots from them.
        ASSERT_EQ(LoadRecordArrayField(13, &in.stream, "ListOfInventory", templates, lsmTemplate, true), 0);
        store.countKind = 1;
        manager.head = &head;
        manager.store = &store;
        // The counter is static and survives from test to test; from 100, the first item taken
        // from the store gets 101.
        CEquipmentManager::SetItemIdCounter(100);
        soldier = MakeSoldier(1);
        manager.currentSoldier = soldier.get();
    }

    std::unique_ptr<CStratUnit> MakeSoldier(int id)
    {
        auto unit = std::make_unique<CStratUnit>();
        unit->SetId(id);
        // The ability message is built with this name, so the expected text in the tests depends
        // on it.
        unit->name.SetText(olk::CWString(u"Vera"));
        for (const CInventory& record : templates)
            if (record.name == "Human")
                unit->inventory = std::make_unique<CInventory>(record);
        return unit;
    }

    int Stock(const char* name, int n) { return store.AddItem(table.Make(name), n); }
    // Gives -1 when the store has no such entry and 0 when the entry is there but empty, so tests
    // can tell the two apart.
    int Count(int storeId)
    {
        int index = 0;
        const CStoreItem* entry = store.FindById(storeId, index);
        return entry ? entry->count : -1;
    }
    // Takes the store entry into the mouse bag and drops it on the current soldier's slot.
    bool Drop(int storeId, int target, int x = 0, int y = 0, bool quiet = false)
    {
        // Each call first clears the bag into the store and gives the new item a fresh tag. If
        // nothing could be taken, the result is the store id itself, and the transaction then
        // names an item that is not in the bag.
        const int tag = manager.TakeToMouseBag(storeId, 0, nullptr);
        SEquipTransaction t;
        t.simple.push_back({});
        t.simple[0].itemId = tag;
        t.simple[0].sourceLocation = SLOT_MOUSE_BAG;
        t.simple[0].targetLocation = target;
        t.simple[0].x = x;
        t.simple[0].y = y;
        t.dontShowMessage = quiet;
        return manager.ExecuteTransaction(t);
    }

    itemtest::EquipmentFixture table;
    StoreServices services;
    std::vector<CInventory> templates;
    CStore store;
    TestHead head;
    CEquipmentManager manager;
    std::unique_ptr<CStratUnit> soldier;
};

}   // namespace

TEST_F(EquipmentManager, StoreItemsComeIntoTheMouseBagWithANewTag)
{
    const int grenades = Stock("Frag grenade", 3);
    const int rifles = Stock("Assault rifle", 1);
    CItem* taken = nullptr;
    EXPECT_EQ(manager.TakeToMouseBag(grenades, 0, &taken), 101);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken, manager.GetMouseItem());
    EXPECT_EQ(taken->tagId, 101);
    // The grenade comes out with its round already set, so no request for ammunition follows, as
    // the untouched counter two lines below shows.
    EXPECT_EQ(taken->ammoState.rounds, 1);   // one grenade's worth
    EXPECT_EQ(Count(grenades), 2);
    EXPECT_EQ(head.ammoLoads, 0);

    // The bag's grenade goes back to the store when the rifle comes; the rifle gets its rounds.
    EXPECT_EQ(manager.TakeToMouseBag(rifles, 0, &taken), 102);
    EXPECT_EQ(taken->GetRecordId(), table.Row("Assault rifle").id);
    EXPECT_EQ(manager.GetMouse()->CountItemsInSlot(SLOT_MOUSE_BAG), 1);
    EXPECT_EQ(Count(grenades), 3);
    EXPECT_EQ(Count(rifles), 0);
    EXPECT_EQ(head.ammoLoads, 1);

    // An unknown store id, or an entry with nothing left, changes nothing.
    EXPECT_EQ(manager.TakeToMouseBag(999, 0, &taken), 999);
    // The pointer still held the rifle from the call before, so a failed take has to clear it;
    // otherwise the caller would believe that it got something.
    EXPECT_EQ(taken, nullptr);
    EXPECT_EQ(manager.TakeToMouseBag(rifles, 0, nullptr), rifles);
    // Two items were taken and two failed calls followed: 102 shows that a failure uses up no
    // number.
    EXPECT_EQ(CEquipmentManager::GetItemIdCounter(), 102);
    EXPECT_EQ(manager.GetMouseItem()->tagId, 102);
}

TEST_F(EquipmentManager, TakingTheSelectionMovesItIntoTheBag)
{
    ASSERT_TRUE(Drop(Stock("Frag grenade", 1), SLOT_BELT));
    const int tag = soldier->GetInventory()->GetSlotItem(0, SLOT_BELT)->tagId;
    manager.lastPrimarySelection = {SLOT_BELT, tag, true};
    // The secondary selection names the same slot but another tag. It must stay put, which shows
    // that a selection follows its item and not the slot.
    manager.lastSecondarySelection = {SLOT_BELT, tag + 50, false};
    // The item already has a tag and keeps it on the way into the bag; a new number is for items
    // that leave the store.
    EXPECT_EQ(manager.TakeSelectedToMouseBag(tag, SLOT_BELT, nullptr), tag);
    EXPECT_EQ(manager.lastPrimarySelection.eLocation, SLOT_MOUSE_BAG);
    EXPECT_EQ(manager.lastPrimarySelection.tagInt, tag);
    EXPECT_EQ(manager.lastSecondarySelection.eLocation, SLOT_BELT);
    EXPECT_EQ(soldier->GetInventory()->CountItemsInSlot(SLOT_BELT), 0);
    ASSERT_NE(manager.GetMouseItem(), nullptr);
    EXPECT_EQ(manager.GetMouseItem()->tagId, tag);
    EXPECT_EQ(head.refreshes.back(), -1);   // the token inventory follows
}

TEST_F(EquipmentManager, MissingAbilityIsShownAndOnlyCarryingSlotsTakeTheItem)
{
    // The rifle needs "Sniper bonus" (3); the soldier has none.
    const int rifles = Stock("Assault rifle", 2);
    // The missing ability is reported, yet the move succeeds, because carrying something on the
    // belt is not using it.
    EXPECT_TRUE(Drop(rifles, SLOT_BELT));
    ASSERT_EQ(head.messages.size(), 1u);
    EXPECT_EQ(head.messages[0].body, "Vera cannot use Assault rifle without Sniper bonus.");
    EXPECT_EQ(head.messages[0].caption, "Ability required");
    EXPECT_EQ(head.messages[0].flags, 0x20400);
    EXPECT_EQ(head.messages[0].kind, 4);
    EXPECT_EQ(soldier->GetInventory()->CountItemsInSlot(SLOT_BELT), 1);
    EXPECT_EQ(manager.GetMouseItem(), nullptr);

    // Armour the soldier cannot use: the message, a refusal, and the armour back in the bag.
    table.Row("Heavy armour").abilityIndex = 3;
    const int armour = Stock("Heavy armour", 1);
    EXPECT_FALSE(Drop(armour, SLOT_ARMOR));
    EXPECT_EQ(head.messages.size(), 2u);
    EXPECT_EQ(soldier->GetInventory()->CountItemsInSlot(SLOT_ARMOR), 0);
    ASSERT_NE(manager.GetMouseItem(), nullptr);
    EXPECT_EQ(manager.GetMouseItem()->GetRecordId(), table.Row("Heavy armour").id);

    // Quiet transactions show nothing, whatever the outcome.
    EXPECT_TRUE(Drop(rifles, SLOT_BACKPACK, 0, 0, true));
    EXPECT_FALSE(Drop(armour, SLOT_ARMOR, 0, 0, true));
    EXPECT_EQ(head.messages.size(), 2u);
    EXPECT_EQ(Count(armour), 0);   // the refused armour went back to the bag, not lost
    EXPECT_NE(manager.GetMouseItem(), nullptr);
}

TEST_F(EquipmentManager, AbilityTextWithOtherConversionsIsShownAsItStands)
{
    // The message is filled in with three strings. A text with %d does not match that, and passing
    // a string for it to a printf-style call would be undefined, so it is shown unformatted, with
    // even the %% left as two characters.
    services.texts["ScrollDialogWnd/ID_BODY_TEXT_ABILITY_REQUIRED"] = "%d%% of %s";
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    manager.ShowAbilityRequired(*rifle);
    ASSERT_EQ(head.messages.size(), 1u);
    EXPECT_EQ(head.messages[0].body, "%d%% of %s");
    // Without a current soldier there is no name to put in the message, so nothing is shown.
    manager.currentSoldier = nullptr;
    manager.ShowAbilityRequired(*rifle);
    EXPECT_EQ(head.messages.size(), 1u);
}

TEST_F(EquipmentManager, RefusalsKeepTheItemInTheBag)
{
    const int grenades = Stock("Frag grenade", 2);
    manager.currentSoldier = nullptr;
    // There is no soldier to drop on, so the move fails after the grenade has already left the
    // store. The bag is what keeps it from being lost.
    EXPECT_FALSE(Drop(grenades, SLOT_BELT));
    EXPECT_NE(manager.GetMouseItem(), nullptr);

    // Unknown technology: the handling message and a refusal (the research counts once the
    // spaceship is linked).
    SpaceShip ship;
    manager.SetSpaceship(&ship);
    manager.currentSoldier = soldier.get();
    // The set holds record ids, so this covers the grenade in the bag and those still in the
    // store.
    head.unknownTech.insert(table.Row("Frag grenade").id);
    services.texts["ScrollDialogWnd/ID_BODY_TEXT_HANDLING_REQUIRED"] = "Unknown technology";
    EXPECT_FALSE(Drop(grenades, SLOT_BELT));
    ASSERT_EQ(head.messages.size(), 1u);
    EXPECT_EQ(head.messages[0].body, "Unknown technology");
    EXPECT_EQ(soldier->GetInventory()->CountItemsInSlot(SLOT_BELT), 0);
    EXPECT_NE(manager.GetMouseItem(), nullptr);
    // Two grenades taken, one back in the store when the second came into the bag.
    EXPECT_EQ(Count(grenades), 1);
}

TEST_F(EquipmentManager, HeavyArmourSendsTheHelmetToTheStore)
{
    // The entry's id is kept because the helmet must come back to this same entry: its count goes
    // from 1 to 0 when worn and to 1 again when the armour goes on.
    const int helmets = Stock("Combat helmet", 1);
    ASSERT_TRUE(Drop(helmets, SLOT_HELMET));
    EXPECT_EQ(Count(helmets), 0);
    ASSERT_TRUE(Drop(Stock("Heavy armour", 1), SLOT_ARMOR));
    EXPECT_EQ(soldier->GetInventory()->CountItemsInSlot(SLOT_ARMOR), 1);
    EXPECT_EQ(soldier->GetInventory()->CountItemsInSlot(SLOT_HELMET), 0);
    EXPECT_EQ(Count(helmets), 1);
}

TEST_F(EquipmentManager, TransactionsWhileComposingGoToTheComposition)
{
    // The rifle's copy is composed; a long scope from the bag goes onto its visor point.
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    CItemModifier frame;
    frame.Begin(rifle.get(), SLOT_RIGHT_HAND, nullptr, nullptr);
    manager.modifier = &frame;
    manager.modifierActive = true;
    const int scope = manager.TakeToMouseBag(Stock("Long scope", 1), 0, nullptr);
    // The scope is selected while in the bag. Once attached it is in no slot that a selection can
    // name here, so the selection must end up empty.
    manager.SetPrimarySelection(SLOT_MOUSE_BAG, scope);
    SEquipTransaction t;
    t.simple.push_back({});
    t.simple[0].itemId = scope;
    t.simple[0].sourceLocation = SLOT_MOUSE_BAG;
    t.simple[0].targetLocation = CEquipmentManager::FindSlotKind("Visor");
    EXPECT_TRUE(manager.ExecuteTransaction(t));
    ASSERT_NE(frame.GetAttached("Visor"), nullptr);
    // Attaching keeps the item's tag, so what hangs on the weapon is the scope from the bag and
    // not a new one.
    EXPECT_EQ(frame.GetAttached("Visor")->tagId, scope);
    EXPECT_TRUE(manager.lastPrimarySelection.IsNone());
    EXPECT_EQ(manager.GetMouseItem(), nullptr);

    // Nothing in the bag, two entries or a quick equip: refused while composing.
    EXPECT_FALSE(manager.ExecuteTransaction(t));
    t.quickEquip = true;
    EXPECT_FALSE(manager.ExecuteTransaction(t));
    manager.modifierActive = false;
    // The manager lets go of the frame before it is closed, so it is not left pointing at a
    // composition that has ended.
    manager.modifier = nullptr;
    frame.Close(true);
}

TEST_F(EquipmentManager, TokenReequipTakesWhatTheStoreStillHas)
{
    // The soldier was remembered with a rifle and a grenade on the belt, and armour.
    CTokenInventory tokens;
    tokens.unitId = 1;
    tokens.slots.resize(2);
    tokens.slots[0].eLocation = SLOT_BELT;
    tokens.slots[0].items.resize(2);
    // The rifle comes first on purpose. The store has none, so it is removed from the list while
    // the slot is being worked through, and the grenade moves from index 1 to 0. Stepping on
    // without allowing for that would skip it.
    tokens.slots[0].items[0].item = table.Make("Assault rifle");
    tokens.slots[0].items[0].posX = tokens.slots[0].items[0].posY = 0;
    tokens.slots[0].items[1].item = table.Make("Frag grenade");
    // The grenade is remembered at the same corner as the rifle, which works out because the rifle
    // is not placed.
    tokens.slots[0].items[1].posX = 0;
    tokens.slots[0].items[1].posY = 0;
    tokens.slots[1].eLocation = SLOT_ARMOR;
    tokens.slots[1].items.resize(1);
    tokens.slots[1].items[0].item = table.Make("Heavy armour");
    tokens.slots[1].items[0].posX = tokens.slots[1].items[0].posY = 0;

    // He still holds a helmet; the store has grenades and armour but no rifle.
    ASSERT_TRUE(Drop(Stock("Combat helmet", 1), SLOT_HELMET));
    const int grenades = Stock("Frag grenade", 4);
    const int armour = Stock("Heavy armour", 1);
    CStratUnit* other = nullptr;
    // The re-equipping has to work on the soldier passed in and then restore what was current
    // before, even if that was nobody.
    manager.currentSoldier = other;
    manager.ApplyTokenInventory(soldier.get(), &tokens);
    EXPECT_EQ(manager.currentSoldier, other);

    CInventory& slots = *soldier->GetInventory();
    ASSERT_EQ(tokens.CountItems(SLOT_BELT), 1);   // the rifle, first of its slot, is forgotten
    EXPECT_EQ(tokens.GetItemEntry(0, SLOT_BELT)->item->GetRecordId(), table.Row("Frag grenade").id);
    EXPECT_EQ(slots.CountItemsInSlot(SLOT_BELT), 1);
    EXPECT_EQ(slots.CountItemsInSlot(SLOT_ARMOR), 1);
    // He is stripped before the remembered items are placed, so the helmet, which the tokens do
    // not mention, ends up in the store.
    EXPECT_EQ(slots.CountItemsInSlot(SLOT_HELMET), 0);
    EXPECT_EQ(Count(grenades), 3);
    EXPECT_EQ(Count(armour), 0);
    // Found by a newly made helmet, so the entry is matched by what the item is and not by a tag.
    EXPECT_EQ(store.FindMatching(*table.Make("Combat helmet"), false, true)->count, 1);
    EXPECT_EQ(manager.GetMouseItem(), nullptr);
}

TEST_F(EquipmentManager, SquadReequipSkipsTheWoundedAndEmptiesThoseWithoutTokens)
{
    std::unique_ptr<CStratUnit> second = MakeSoldier(2);
    std::unique_ptr<CStratUnit> wounded = MakeSoldier(3);
    head.soldiers = {soldier.get(), second.get(), wounded.get()};
    head.wounded.insert(3);
    ASSERT_TRUE(Drop(Stock("Frag grenade", 1), SLOT_BELT));
    // Drop dresses whoever is current, so the soldiers are switched between the calls: 1 gets the
    // grenade, 3 the helmet and 2 the armour.
    manager.currentSoldier = wounded.get();
    ASSERT_TRUE(Drop(Stock("Combat helmet", 1), SLOT_HELMET));
    manager.currentSoldier = second.get();
    ASSERT_TRUE(Drop(Stock("Heavy armour", 1), SLOT_ARMOR));

    CTokenSquad squad;   // remembers soldier 1 with armour only
    auto tokens = std::make_unique<CTokenInventory>();
    tokens->unitId = 1;
    tokens->slots.resize(1);
    tokens->slots[0].eLocation = SLOT_ARMOR;
    tokens->slots[0].items.resize(1);
    tokens->slots[0].items[0].item = table.Make("Heavy armour");
    squad.tokenInventories.tokenInventoryList.push_back(std::move(tokens));

    const int spare = Stock("Heavy armour", 1);
    manager.ReequipSquadFromTokens(squad);
    // The squad is worked through one soldier at a time, yet the player's current soldier must be
    // the same afterwards.
    EXPECT_EQ(manager.currentSoldier, second.get());
    EXPECT_EQ(head.rebuilds, 1);
    EXPECT_EQ(soldier->GetInventory()->CountItemsInSlot(SLOT_BELT), 0);
    EXPECT_EQ(soldier->GetInventory()->CountItemsInSlot(SLOT_ARMOR), 1);   // from the store
    EXPECT_EQ(second->GetInventory()->CountItemsInSlot(SLOT_ARMOR), 0);    // no tokens: emptied
    // One spare, plus the one taken off soldier 2, less the one given to soldier 1, leaves 1.
    EXPECT_EQ(Count(spare), 1);   // the second's armour took the spare's place
    EXPECT_EQ(wounded->GetInventory()->CountItemsInSlot(SLOT_HELMET), 1);  // left alone
}

namespace {

// Mode 14 writes the record. With lsmState it carries the counter, the two selections and the
// mouse bag.
std::string SaveText(CEquipmentManager& manager)
{
    return mdstest::WriteText([&](CMDSStream* s) { manager.LoadSave(14, s, "equipment", lsmState); });
}

}   // namespace

TEST_F(EquipmentManager, RecordRoundTripAndTheTagCounter)
{
    ASSERT_TRUE(Drop(Stock("Frag grenade", 2), SLOT_BELT));
    manager.TakeToMouseBag(Stock("Combat helmet", 1), 0, nullptr);
    manager.lastPrimarySelection = {SLOT_BELT, 101, true};
    manager.lastSecondarySelection = {SLOT_MOUSE_BAG, 102, false};
    // Set to a number that differs from the tags 101 and 102 in use, so the text shows the counter
    // itself and not the highest tag.
    CEquipmentManager::SetItemIdCounter(41);
    const std::string text = SaveText(manager);
    // A search from the back limited to position 0 tests whether the text starts with these lines,
    // so the counter must be the record's first field.
    EXPECT_EQ(text.rfind("equipment Equipment RECORD\r\n  itemIdCounter INT 41\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("mouse Inventory RECORD"), std::string::npos);

    CEquipmentManager back;
    back.store = &store;
    // The counter is shared with the manager that wrote the record, so it is moved away first;
    // otherwise 42 would come out below even if nothing had been read.
    CEquipmentManager::SetItemIdCounter(7);
    mdstest::Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "equipment", lsmState), 0);
    EXPECT_EQ(CEquipmentManager::NextItemId(), 42);
    EXPECT_EQ(back.lastPrimarySelection.eLocation, SLOT_BELT);
    EXPECT_EQ(back.lastPrimarySelection.tagInt, 101);
    // It was set before saving and is not part of the record, so a loaded selection comes back
    // unmarked.
    EXPECT_FALSE(back.lastPrimarySelection.current);
    EXPECT_EQ(back.lastSecondarySelection.tagInt, 102);
    ASSERT_NE(back.GetMouseItem(), nullptr);
    EXPECT_EQ(back.GetMouse()->CountItemsInSlot(SLOT_MOUSE_BAG), 1);
    // Asking for the next id above moved the counter to 42. It has to be 41 again for the two
    // texts to be equal.
    CEquipmentManager::SetItemIdCounter(41);
    EXPECT_EQ(SaveText(back), text);

    // Loading the same record again does not add a second item to the bag.
    mdstest::Reading again(text, true);
    ASSERT_EQ(back.LoadSave(13, &again.stream, "equipment", lsmState), 0);
    EXPECT_EQ(back.GetMouse()->CountItemsInSlot(SLOT_MOUSE_BAG), 1);
}

TEST_F(EquipmentManager, LoadWithoutAMouseEmptiesTheBag)
{
    CEquipmentManager empty;
    // A manager with no bag is written as a null pointer, which is the form the load below has to
    // cope with.
    empty.mouse.reset();
    const std::string text = SaveText(empty);
    EXPECT_NE(text.find("  PTR 0\r\n"), std::string::npos) << text;

    manager.TakeToMouseBag(Stock("Frag grenade", 1), 0, nullptr);
    ASSERT_NE(manager.GetMouseItem(), nullptr);
    mdstest::Reading in(text, true);
    // The bag held a grenade, and loading must clear it, since the record describes the complete
    // state.
    ASSERT_EQ(manager.LoadSave(13, &in.stream, "equipment", lsmState), 0);
    EXPECT_EQ(manager.GetMouseItem(), nullptr);
    ASSERT_NE(manager.GetMouse(), nullptr);   // the bag object stays
}

TEST_F(EquipmentManager, BadRecordsFailWithTheirCodes)
{
    const std::string good = SaveText(manager);
    struct Case
    {
        const char* from;
        const char* to;
        int result;
    };
    // The first two cases spoil a field's type and its value, and both count as a type mismatch.
    // The third renames a field, which has a code of its own. The -1 is found because nothing is
    // selected in this manager.
    const Case cases[] = {
        {"itemIdCounter INT", "itemIdCounter STR", MDS_TYPE_MISMATCH},
        {"tagInt INT -1", "tagInt INT x", MDS_TYPE_MISMATCH},
        {"lastSecondarySelection", "lastOtherSelection", MDS_NAME_MISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::string text = good;
        const size_t at = text.find(c.from);
        // Stops the case if the record no longer contains the text; replacing at npos would throw.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.from).size(), c.to);
        // A fresh manager for each case, so that what a failed load has already filled in does not
        // reach the next one.
        CEquipmentManager back;
        mdstest::Reading in(text, true);
        EXPECT_EQ(back.LoadSave(13, &in.stream, "equipment", lsmState), c.result);
    }
    // Template content reads and writes nothing.
    int result = -9;
    const std::string text = mdstest::WriteText(
        [&](CMDSStream* s) { result = manager.LoadSave(14, s, "equipment", lsmTemplate); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, "");
}

TEST_F(EquipmentManager, TokenItemTheSoldierCannotTakeGoesBackToTheStore)
{
    table.Row("Heavy armour").abilityIndex = 3;   // he lacks it
    CTokenInventory tokens;
    tokens.slots.resize(1);
    tokens.slots[0].eLocation = SLOT_ARMOR;
    tokens.slots[0].items.resize(1);
    tokens.slots[0].items[0].item = table.Make("Heavy armour");
    const int armour = Stock("Heavy armour", 1);
    // The store gives up its armour, the armour slot refuses it and it goes back, so the count
    // runs from 1 to 0 to 1. Unlike after a refused drop by hand, the bag must be empty at the
    // end.
    manager.ApplyTokenInventory(soldier.get(), &tokens);
    EXPECT_EQ(soldier->GetInventory()->CountItemsInSlot(SLOT_ARMOR), 0);
    EXPECT_EQ(manager.GetMouseItem(), nullptr);
    EXPECT_EQ(Count(armour), 1);
    EXPECT_EQ(tokens.CountItems(SLOT_ARMOR), 1);   // still remembered
    // The placing is not done quietly, so the missing ability is shown once.
    EXPECT_EQ(head.messages.size(), 1u);
}

TEST_F(EquipmentManager, ALoadedTagCounterNumbersTheNextItemsOfTheRunningGame)
{
    // The record of a game whose last tag was 41, read while the running game's services hand
    // out the tags: the items the soldiers' slots stamp next are 42 and on.
    CEquipmentManager saved;
    saved.mouse.reset();
    CEquipmentManager::SetItemIdCounter(41);
    const std::string text = SaveText(saved);
    // The running game stands at 3, so the grenade dropped next gets 4. That keeps it clearly
    // apart from the numbers that follow the loaded 41.
    CEquipmentManager::SetItemIdCounter(3);

    ASSERT_TRUE(Drop(Stock("Frag grenade", 1), SLOT_BELT));
    CGameItemServices running;
    // The item services are a global setting. The running game's take over here, so that
    // restamping draws its tags from the counter just loaded and not from the test table's
    // services.
    SetItemServices(&running);
    mdstest::Reading in(text, true);
    ASSERT_EQ(manager.LoadSave(13, &in.stream, "equipment", lsmState), 0);
    CInventory& slots = *soldier->GetInventory();
    // Gives the items in the slots new tags. The grenade is the one item there, so it gets 42 and
    // the next free number is 43.
    slots.RestampAll();
    const CItem* placed = slots.GetSlotItem(0, SLOT_BELT);
    // Put back before the checks below, because a failing ASSERT leaves the function and the
    // global pointer would then outlive the local services.
    SetItemServices(&services);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->tagId, 42);
    EXPECT_EQ(CEquipmentManager::NextItemId(), 43);
}

TEST(ItemIdCounter, NumbersFollowTheLastOneHandedOutAndWrapRound)
{
    // No fixture resets the counter for this test, so it restores the value it found.
    const int before = CEquipmentManager::GetItemIdCounter();
    CGameItemServices running;
    CEquipmentManager::SetItemIdCounter(41);
    // The services, the free function and the manager draw from one counter, so numbers taken
    // through one are not given out again by another.
    EXPECT_EQ(running.NextItemId(), 42);
    EXPECT_EQ(itemsvc::TakeItemIds(3), 43);   // three numbers: 43, 44, 45
    EXPECT_EQ(CEquipmentManager::GetItemIdCounter(), 45);
    EXPECT_EQ(CEquipmentManager::NextItemId(), 46);
    // A save may hold any counter; the step past the largest number stays defined.
    CEquipmentManager::SetItemIdCounter(2147483647);
    // The step through the services goes round to the smallest int. That value is written as a
    // subtraction because 2147483648 does not fit an int, so it cannot be written directly with a
    // minus sign.
    EXPECT_EQ(running.NextItemId(), -2147483647 - 1);
    CEquipmentManager::SetItemIdCounter(before);
}

TEST_F(EquipmentManager, AModuleTakenFromTheShipsCellsLandsInTheMouseBag)
{
    SpaceShip ship;
    ship.inventory = std::make_unique<CInventory>();
    ship.inventory->kind = SpaceShip::INVENTORY_KIND;
    for (int kind : {33, 34, 35, 36, 37, 38})
        ship.inventory->slots.emplace_back(kind);
    InventoryItem entry;
    entry.item = table.Make("Frag grenade");
    entry.item->tagId = 77;
    // Noted before the entry is moved into the slot, so the test can show later that the same
    // object arrives in the bag and not a copy.
    CItem* module = entry.item.get();
    ship.inventory->SlotOfKind(SpaceShip::SLOT_CELLS0)->entries.push_back(std::move(entry));

    // Without a linked ship nothing moves.
    CItem* out = nullptr;
    EXPECT_EQ(manager.TakeToMouseBag(77, SpaceShip::SLOT_CELLS0, &out), 77);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ship.inventory->CountItemsInSlot(SpaceShip::SLOT_CELLS0), 1);

    // With the ship linked the cells can be searched, but just the slot that was named: asking in
    // SLOT_CELLS1 finds nothing, although 77 lies in SLOT_CELLS0.
    manager.spaceShip = &ship;
    EXPECT_EQ(manager.TakeToMouseBag(77, SpaceShip::SLOT_CELLS1, &out), 77);   // not in that slot
    EXPECT_EQ(out, nullptr);
    // A module from the cells keeps its tag 77; the bag does not renumber it as it does goods from
    // the store.
    EXPECT_EQ(manager.TakeToMouseBag(77, SpaceShip::SLOT_CELLS0, &out), 77);
    EXPECT_EQ(out, module);
    EXPECT_EQ(manager.GetMouseItem(), module);
    EXPECT_EQ(ship.inventory->CountItemsInSlot(SpaceShip::SLOT_CELLS0), 0);
    EXPECT_TRUE(head.refreshes.empty());   // no soldier's equipment changed
}

TEST_F(EquipmentManager, APanelKeepsItsManagerWindowAndData)
{
    SEquipPanelContext panel;
    EXPECT_EQ(panel.manager, nullptr);
    EXPECT_EQ(panel.window, nullptr);
    EXPECT_EQ(panel.data, nullptr);
    // The panel stores the pointers as they are given. A null window is accepted, and the soldier
    // serves merely as an address to compare.
    panel.SetPanelContext(&manager, nullptr, soldier.get());
    EXPECT_EQ(panel.manager, &manager);
    EXPECT_EQ(panel.window, nullptr);
    EXPECT_EQ(panel.data, soldier.get());
    panel.SetPanelContext(nullptr, nullptr, nullptr);   // unbound again
    EXPECT_EQ(panel.manager, nullptr);
    EXPECT_EQ(panel.data, nullptr);
}
