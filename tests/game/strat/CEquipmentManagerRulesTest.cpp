// The equipment manager's item-handling rules: the kind names and the id counter, who may use an
// item, what the research allows, the store traffic with the selections following, loading from
// the store, quick equip, the drone composition's slots, and data nested beyond reason.
#include "game/strat/economy/CEquipmentManager.h"

#include "game/globe/world/SpaceShip.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/CItemModifier.h"
#include "game/items/Equipment.h"
#include "game/items/SEquipTransaction.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CStratUnit.h"
#include "olk/LogFacility.h"
#include "tests/game/strat/SoldierTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Every report of the program while it lives.
class Reports
{
public:
    // The facility gets this object as its context, and the static Record casts it back to reach
    // texts. The address is registered at construction, so the object must stay where it was
    // built.
    Reports() : m_facility(this, &Reports::Record, "test") {}
    std::vector<std::string> texts;

private:
    // The facility is handed a plain function pointer, so this has to be static; the object
    // arrives through the context argument.
    static int Record(uint32_t, const char* text, void* context)
    {
        // A null text is kept as an empty string, because building a std::string from a null
        // pointer is undefined. The report still counts in texts.size().
        static_cast<Reports*>(context)->texts.emplace_back(text ? text : "");
        return 0;
    }
    // Declared after texts, so it is built after the vector and destroyed before it. A report that
    // comes in while the facility exists thus finds a living vector; swapping the two members
    // would break that.
    olk::LogFacility m_facility;
};

// Unlike a head with canned answers, this one sends the research and loading questions back to the
// manager, so the tests run the manager's real rules through the interface. Abilities are looked
// up by soldier id.
class RulesHead : public IEquipmentHead
{
public:
    bool HasAbility(const CStratUnit& soldier, int ability) override
    {
        // Indexing the map creates an empty set for a soldier without an entry, so an unknown
        // soldier simply has no abilities.
        return abilities[soldier.id].count(ability) != 0;
    }
    bool IsTechnologyUsable(const CItem& item) override
    {
        // Without a research set, everything counts as usable, so tests that are not about
        // research need no setup for it. With one, the manager's own static rule decides.
        return !research || CEquipmentManager::ResearchAllows(item, *research);
    }
    // The call goes straight back into the manager, so an item taken to the mouse bag really draws
    // its rounds from the store. It needs the manager pointer, which SetUp fills in.
    void LoadAmmoFromStore(CItem& item) override { manager->ReloadFromStore(item, nullptr); }
    bool IsGameSuspended() override { return suspended; }
    void RefreshTokenInventory(CStratUnit&, int implantKind) override { refreshes.push_back(implantKind); }
    std::vector<CStratUnit*> GetSoldiers() override { return {}; }
    bool IsSquadOrCrewMember(const CStratUnit&) override { return true; }
    int GetHealthState(const CStratUnit&) override { return 0; }
    void RebuildActiveSquad(const CTokenSquad&) override {}
    olk::CWString GetAbilityName(int) override { return olk::CWString(u"Drones"); }
    void ShowMessageDialog(const olk::CWString& body, const olk::CWString&, int, int) override
    {
        messages.push_back(itemtest::Narrow(body));
    }

    CEquipmentManager* manager = nullptr;
    // Not owned. Tests point it at a CResearch of their own, and null switches the research rule
    // off in IsTechnologyUsable.
    const CResearch* research = nullptr;
    bool suspended = false;
    std::map<int, std::set<int>> abilities;   // by soldier id
    std::vector<int> refreshes;
    std::vector<std::string> messages;
};

// The fixture's hard points with the drone body's module places after them: 5 "DronSlot2",
// 6 "DronSlot3".
class DroneServices : public soldiertest::StoreServices
{
public:
    const char* GetHardPointName(int index) override
    {
        if (index == 5)
            return "DronSlot2";
        if (index == 6)
            return "DronSlot3";
        // The remaining indices keep the names of the base fixture, so the weapon and chassis
        // points used by the other rows are unaffected.
        return StoreServices::GetHardPointName(index);
    }
};

class EquipmentRules : public soldiertest::Soldiers
{
protected:
    void SetUp() override
    {
        // The base has to run first: the rows copied below and the texts copied into
        // dronesServices come from what it sets up.
        Soldiers::SetUp();
        // A drone body with a chassis and three module places, and modules for them.
        Equipment body = table.Row("Scout drone");
        body.name = "Test drone";
        body.id = 900;
        // Copying an Equipment copies its shared pointers, so body would still share the
        // receptacle of "Scout drone". A fresh object keeps the new points 3, 4, 5 and 6 out of
        // that row.
        body.receptacle = std::make_shared<Recepts>();
        body.receptacle->receptPoints = {3, 4, 5, 6};
        AddRow(body);
        Equipment module = table.Row("Jet chassis");
        // A new object for the same reason as the body's receptacle: writing through the copied
        // pointer would also change where "Jet chassis" fits.
        module.addon = std::make_shared<Addons>();
        module.addon->addonPoints = {4, 5, 6};
        module.name = "Twin module";
        module.id = 901;
        module.twoHanded = true;
        // AddRow takes its row by value, so the same variable can be renamed and added again. Both
        // modules fit points 4, 5 and 6 and differ in name, id and twoHanded, which is what the
        // placement test turns on.
        AddRow(module);
        module.name = "Single module";
        module.id = 902;
        module.twoHanded = false;
        AddRow(module);

        dronesServices.equipment = &table.rows;
        dronesServices.texts = services.texts;
        dronesServices.texts["ScrollDialogWnd/ID_BODY_TEXT_HANDLING_REQUIRED"] = "Handling required";

        CCaliberRecord caliber;
        caliber.id = 7;
        // The default ammunition is named by its position in the equipment table, not by the
        // record's id.
        caliber.defaultAmmo = table.Row("Rifle magazine").tableIndex;
        db().caliberTable.Records().push_back(caliber);

        store.countKind = 1;
        // The links are plain pointers to members of this fixture, and the head points back at the
        // manager. Nothing here is owned through them, so a test may set head or store to null to
        // try the manager without it.
        manager.head = &head;
        manager.store = &store;
        head.manager = &manager;
        // The counter is static and shared by every manager, so it keeps the value the previous
        // test left. Starting from 100 makes the first id handed out 101, whatever ran before.
        CEquipmentManager::SetItemIdCounter(100);
        soldier = MakeSoldier(1, RACE_HUMAN);
        manager.currentSoldier = soldier.get();
    }

    void AddRow(Equipment row)
    {
        // The index is taken before the push, so it equals the position the row is about to get:
        // with 40 rows present, the new one is number 40.
        row.tableIndex = int(table.rows.size());
        table.rows.push_back(row);
    }

    // The race goes into the unit, but the slots are a copy of the "Human" record for a drone as
    // well. If no record has that name, the unit is left without an inventory.
    std::unique_ptr<CStratUnit> MakeSoldier(int id, int race)
    {
        auto unit = std::make_unique<CStratUnit>(race, 1, 0);
        unit->SetId(id);
        for (const CInventory& record : db().inventoryTable.Records())
            if (record.name == "Human")
                unit->inventory = std::make_unique<CInventory>(record);
        return unit;
    }

    // Ammunition is given a full clip of rounds before it is stored, and n then counts rounds
    // rather than clips: 60 of "Rifle magazine" are two clips of 30. The result is the store
    // entry's id, not an item tag.
    int Stock(const char* name, int n)
    {
        std::unique_ptr<CItem> item = table.Make(name);
        if (item->IsAmmo())
            item->ammoState.rounds = item->GetRecord()->ammo->quantity;
        return store.AddItem(std::move(item), n);
    }
    // An id the store does not know counts as 0, the same as an entry with nothing left, so a 0
    // does not prove that the entry exists.
    int Count(int storeId) { return manager.GetStoreItemCount(storeId); }

    // Builds a transaction with a single entry and leaves its flags at their defaults. Source or
    // target 0 is the store, and target 39, the number for no slot, leaves the choice of place to
    // a quick equip.
    SEquipTransaction Move(int id, int source, int target)
    {
        SEquipTransaction t;
        t.simple.push_back({});
        t.simple[0].itemId = id;
        t.simple[0].sourceLocation = source;
        t.simple[0].targetLocation = target;
        return t;
    }

    DroneServices dronesServices;   // installed over the fixture's own
    CStore store;
    RulesHead head;
    CEquipmentManager manager;
    std::unique_ptr<CStratUnit> soldier;
};

}   // namespace

TEST(EquipmentKindNames, UnknownNamesAreNoKind)
{
    struct Case
    {
        const char* name;
        int slot;
        int container;
    };
    // Names must match whole and in case: "rightHand" and "MouseBag " with its trailing blank are
    // unknown. The two lists are separate, so "Mouse" is container 0 but no slot, while
    // "DronSlot2" is slot 21 but no container. Unknown names give 39 as a slot and 12 as a
    // container.
    const Case cases[] = {
        {"Store", 0, 12},        {"DronSlot2", 21, 12}, {"Cells1", 38, 12}, {"Undefined", 39, 12},
        {"MouseBag ", 39, 12},   {"rightHand", 39, 12}, {"Spaceship", 39, 11}, {"Mouse", 39, 0},
        {"OtherCompose", 39, 10}, {"", 39, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CEquipmentManager::FindSlotKind(c.name), c.slot);
        EXPECT_EQ(CEquipmentManager::FindContainerKind(c.name), c.container);
    }
    EXPECT_STREQ(CEquipmentManager::GetSlotName(22), "DronSlot3");
    EXPECT_STREQ(CEquipmentManager::GetContainerKindName(5), "Dron");
    // The loop passes both edges of the implant range, 8 and 13, and ends with 39, the value for
    // no slot, which must not count as an implant either.
    for (int kind = 0; kind < 40; ++kind)
        EXPECT_EQ(CEquipmentManager::IsImplantSlot(kind), kind >= 9 && kind <= 12) << kind;
}

TEST(EquipmentItemIds, TheCounterHandsOutRunsAndRefusesToOverflow)
{
    // This test has no fixture to reset the static counter, so the old value is kept here and put
    // back at the end.
    const int before = CEquipmentManager::GetItemIdCounter();
    Reports reports;
    CEquipmentManager::SetItemIdCounter(10);
    // The result is the first id of the run, and the counter moves to the last one: from 10, three
    // ids are 11, 12 and 13.
    EXPECT_EQ(CEquipmentManager::NextItemId(3), 11);
    EXPECT_EQ(CEquipmentManager::GetItemIdCounter(), 13);
    EXPECT_TRUE(reports.texts.empty());

    CEquipmentManager::SetItemIdCounter(INT_MAX - 1);
    // Two more ids would need INT_MAX + 1, so the call gives -1 and leaves the counter alone. A
    // single id still fits afterwards, which shows that the refused request used nothing up.
    EXPECT_EQ(CEquipmentManager::NextItemId(2), -1);
    EXPECT_EQ(CEquipmentManager::GetItemIdCounter(), INT_MAX - 1);
    EXPECT_EQ(CEquipmentManager::NextItemId(1), INT_MAX);
    EXPECT_EQ(CEquipmentManager::NextItemId(1), -1);
    EXPECT_EQ(CEquipmentManager::GetItemIdCounter(), INT_MAX);
    // One report for each of the two refusals; the successful calls between them add none.
    ASSERT_EQ(reports.texts.size(), 2u);
    EXPECT_NE(reports.texts[1].find("item id counter 2147483647 has no room for 1 more ids"), std::string::npos)
        << reports.texts[1];
    CEquipmentManager::SetItemIdCounter(before);
}

TEST_F(EquipmentRules, AFullCounterRefusesTheMoveAndKeepsTheStore)
{
    Reports reports;
    const int knives = Stock("Browning knife", 2);
    CEquipmentManager::SetItemIdCounter(INT_MAX);
    CItem* taken = nullptr;
    // Getting the store id back instead of a new tag is how the bag reports that nothing was
    // moved. The id has to be secured before the knife leaves the store, or the count below would
    // drop.
    EXPECT_EQ(manager.TakeToMouseBag(knives, 0, &taken), knives);
    EXPECT_EQ(taken, nullptr);
    EXPECT_EQ(Count(knives), 2);
    SEquipTransaction t = Move(knives, 0, SLOT_BELT);
    t.quickEquip = true;
    EXPECT_FALSE(manager.ExecuteTransaction(t));
    EXPECT_EQ(Count(knives), 2);
    EXPECT_EQ(soldier->GetInventory()->CountItemsInSlot(SLOT_BELT), 0);
    // One report from the attempt through the mouse bag and one from the quick equip.
    EXPECT_EQ(reports.texts.size(), 2u);
    CEquipmentManager::SetItemIdCounter(100);
}

TEST_F(EquipmentRules, WhoMayUseAnItem)
{
    // The rifle needs "Drones" (39) and carries a scope that needs ability 3.
    table.Row("Assault rifle").abilityIndex = 39;
    table.Row("Long scope").abilityIndex = 3;
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    // ReplaceAt hands back what was in that place before, so null means that the place was empty
    // and nothing was displaced.
    ASSERT_EQ(rifle->attachments.ReplaceAt(1, table.Make("Long scope")), nullptr);
    std::unique_ptr<CItem> kit = table.Make("Medikit");   // "No training", nothing attached
    std::unique_ptr<CItem> scope = table.Make("Long scope");   // ability 3 alone
    std::unique_ptr<CStratUnit> drone = MakeSoldier(2, RACE_DRONE);

    struct Case
    {
        CStratUnit* who;
        std::set<int> has;
        bool rifle;
        bool scope;
    };
    // The rifle itself asks for 39 and its scope for 3. A drone passes on the rifle's 39 without
    // the scope being looked at, yet fails on the scope alone, since 3 is an ordinary ability. A
    // human fails on the scope with {39} and on the rifle with {3}.
    const Case cases[] = {
        {drone.get(), {}, true, false},        // a drone is done once "Drones" comes up
        {drone.get(), {3}, true, true},
        {soldier.get(), {}, false, false},
        {soldier.get(), {39}, false, false},   // a human needs both
        {soldier.get(), {3}, false, true},
        {soldier.get(), {3, 39}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "soldier " << c.who->id << " with " << c.has.size());
        // Assigning replaces the whole set, so abilities from an earlier case do not leak into the
        // next one for the same soldier.
        head.abilities[c.who->id] = c.has;
        EXPECT_EQ(manager.CanUnitUseItem(*c.who, *rifle), c.rifle);
        EXPECT_EQ(manager.CanUnitUseItem(*c.who, *scope), c.scope);
        EXPECT_TRUE(manager.CanUnitUseItem(*c.who, *kit));
        // Usability is 2 when the unit may not use the item, 1 when it may but the weapon has no
        // rounds, and 0 when nothing stands in the way. Being barred outranks being empty.
        EXPECT_EQ(manager.GetItemUsability(*rifle, c.who), c.rifle ? 1 : 2);   // the rifle is empty
        EXPECT_EQ(manager.GetItemUsability(*kit, c.who), 0);
    }
    // Without a unit no ability is asked for, so what remains is that the rifle is empty.
    EXPECT_EQ(manager.GetItemUsability(*rifle, nullptr), 1);
    manager.head = nullptr;   // no one to ask: only what needs nothing
    EXPECT_TRUE(manager.CanUnitUseItem(*soldier, *kit));
    // The soldier's abilities are still {3, 39} from the last case, but without a head they cannot
    // be asked for, and an item that needs one is refused.
    EXPECT_FALSE(manager.CanUnitUseItem(*soldier, *scope));
}

TEST_F(EquipmentRules, ResearchCountsOnceTheShipIsLinkedAndNoMissionRuns)
{
    CResearch research;
    CResearchTemplate plates;
    plates.name = "Plates";
    research.researchTemplates.push_back(plates);
    CTechnology technology;
    technology.researchName = "Plates";
    // The index points at the "Plates" template pushed above. With a total cost of 10 and no
    // progress yet, the technology counts as unfinished.
    technology.researchIndex = 0;
    technology.totalCost = 10;
    research.technologies.push_back(technology);
    table.Row("Heavy armour").useTechIndex = 0;
    head.research = &research;
    std::unique_ptr<CItem> plate = table.Make("Heavy armour");
    std::unique_ptr<CItem> kit = table.Make("Medikit");

    EXPECT_TRUE(manager.IsItemResearched(plate.get(), nullptr));   // no ship yet
    EXPECT_EQ(manager.GetItemUsability(*plate, soldier.get()), 0);
    SpaceShip ship;
    // Linking the ship is what switches the research rule on: the same armour passes just before
    // this line and fails just after it.
    manager.SetSpaceship(&ship);
    EXPECT_FALSE(manager.IsItemResearched(plate.get(), nullptr));
    EXPECT_FALSE(manager.IsItemResearched(plate.get(), &research));
    // Missing research gives 2 even without a unit, so it is checked apart from the abilities.
    EXPECT_EQ(manager.GetItemUsability(*plate, nullptr), 2);
    EXPECT_TRUE(manager.IsItemResearched(kit.get(), nullptr));
    // A null item counts as researched, so an empty place does not block anything.
    EXPECT_TRUE(manager.IsItemResearched(nullptr, nullptr));
    head.suspended = true;   // a mission runs
    EXPECT_TRUE(manager.IsItemResearched(plate.get(), nullptr));
    head.suspended = false;

    // A body is researched only with every part.
    std::unique_ptr<CItem> drone = table.Make("Test drone");
    EXPECT_TRUE(manager.IsItemResearched(drone.get(), nullptr));
    // Place 2 is the third of the body's four points. The armour is there merely as a part whose
    // technology is unfinished, which must bar the whole body.
    ASSERT_EQ(drone->attachments.ReplaceAt(2, table.Make("Heavy armour")), nullptr);
    EXPECT_FALSE(manager.IsItemResearched(drone.get(), nullptr));
    // Progress equal to the total cost, 10 of 10, is already enough.
    research.technologies.back().progress = 10;
    EXPECT_TRUE(manager.IsItemResearched(drone.get(), nullptr));
    EXPECT_EQ(manager.GetItemUsability(*plate, soldier.get()), 0);
}

TEST_F(EquipmentRules, AReturnedSelectionStaysOnItsStoreEntry)
{
    const int magazines = Stock("Rifle magazine", 60);
    const int rifles = Stock("Assault rifle", 1);
    int count = -1;
    // A count of -1 asks for the usual amount, and the variable comes back with what was really
    // taken: one clip, 30 of the 60 rounds.
    std::unique_ptr<CItem> clip = manager.TakeFromStore(magazines, count);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(count, 30);   // one clip
    EXPECT_EQ(clip->ammoState.rounds, 30);
    EXPECT_EQ(Count(magazines), 30);
    // The selection refers to an item by its tag, so the clip gets a known one before it is
    // selected.
    clip->tagId = 555;
    manager.SetPrimarySelection(SLOT_BELT, 555);
    // The pointer is passed by reference and is given up when the store takes the item. The tag
    // means nothing once the clip is merged into its entry, so the selection is rewritten to the
    // entry's id.
    EXPECT_EQ(manager.ReturnToStore(clip), magazines);
    EXPECT_EQ(manager.GetPrimaryKind(), 1);   // AmmoStore
    EXPECT_EQ(manager.lastPrimarySelection.tagInt, magazines);
    EXPECT_TRUE(manager.lastPrimarySelection.current);
    EXPECT_EQ(Count(magazines), 60);
    EXPECT_EQ(manager.GetPrimaryItem(), store.FindByTemplateName("Rifle magazine"));

    // A loaded rifle as the secondary selection: its clip goes back first, then the rifle.
    count = -1;
    std::unique_ptr<CItem> rifle = manager.TakeFromStore(rifles, count);
    // The -1 names no particular store entry, so the rifle gets ammunition that fits it.
    ASSERT_TRUE(manager.LoadAmmoFromStore(*rifle, -1));
    EXPECT_EQ(Count(magazines), 30);
    rifle->tagId = 556;
    manager.SetSecondarySelection(SLOT_RIGHT_HAND, 556);
    EXPECT_EQ(manager.ReturnToStore(rifle), rifles);
    EXPECT_EQ(manager.GetSecondaryKind(), 0);
    EXPECT_EQ(manager.lastSecondarySelection.tagInt, rifles);
    // The current mark has moved from the primary to the secondary selection, because that is the
    // one that followed the returned item.
    EXPECT_FALSE(manager.lastPrimarySelection.current);
    EXPECT_EQ(Count(magazines), 60);
    EXPECT_EQ(Count(rifles), 1);
    EXPECT_EQ(manager.GetStoreItemCount(12345), 0);

    // Without a store the rifle and its load stay with the caller.
    rifle = table.Make("Assault rifle");
    count = -1;
    std::unique_ptr<CItem> spare = manager.TakeFromStore(magazines, count);
    EXPECT_EQ(rifle->Load(std::move(spare)), nullptr);
    manager.store = nullptr;
    // With nowhere to put the clip it must stay in the rifle; unloading first would lose 30
    // rounds.
    manager.ReturnLoadedAmmo(*rifle);
    EXPECT_EQ(manager.ReturnToStore(rifle), -1);
    // On failure the caller keeps ownership, so the pointer must still hold the rifle.
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->firearm.GetRounds(), 30);
}

TEST_F(EquipmentRules, SelectionsFollowAMove)
{
    // Entry: item 7 from the mouse bag (2) to the belt (5).
    struct Case
    {
        const char* what;
        SEquipSelection primary, secondary;
        int displaced;   // -1 none
        SEquipSelection wantPrimary, wantSecondary;
    };
    // A selection is written as location and tag, and {39, -1} selects nothing. When the secondary
    // item pushes out number 8, the primary goes to 8 in the bag. The secondary follows item 7 if
    // the primary was number 8 itself, but is cleared if the primary was something else.
    const Case cases[] = {
        {"primary follows", {2, 7}, {5, 9}, -1, {5, 7}, {5, 9}},
        {"primary takes the displaced", {2, 7}, {39, -1}, 8, {2, 8}, {39, -1}},
        {"secondary follows", {5, 9}, {2, 7}, -1, {5, 9}, {5, 7}},
        {"secondary displaced the primary", {5, 8}, {2, 7}, 8, {2, 8}, {5, 7}},
        {"secondary displaced another", {5, 9}, {2, 7}, 8, {2, 8}, {39, -1}},
        {"neither", {5, 9}, {3, 4}, 8, {5, 9}, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.lastPrimarySelection = c.primary;
        manager.lastSecondarySelection = c.secondary;
        std::unique_ptr<CItem> displaced = c.displaced < 0 ? nullptr : table.Make("Medikit");
        // The tag is what the selections are matched by, so the kind of the displaced item does
        // not matter.
        if (displaced)
            displaced->tagId = c.displaced;
        manager.UpdateSelectionsAfterMove(Move(7, 2, 5), displaced.get());
        EXPECT_EQ(manager.lastPrimarySelection.eLocation, c.wantPrimary.eLocation);
        EXPECT_EQ(manager.lastPrimarySelection.tagInt, c.wantPrimary.tagInt);
        EXPECT_EQ(manager.lastSecondarySelection.eLocation, c.wantSecondary.eLocation);
        EXPECT_EQ(manager.lastSecondarySelection.tagInt, c.wantSecondary.tagInt);
    }
}

TEST_F(EquipmentRules, QuickEquipPlacesLoadsAndReturns)
{
    const int rifles = Stock("Assault rifle", 4);
    const int magazines = Stock("Rifle magazine", 12 * 30);
    const int implants = Stock("Neural implant", 1);
    head.abilities[1] = {3};   // the rifle's

    // A double-clicked rifle goes to the right hand with one clip from the store.
    SEquipTransaction t = Move(rifles, 0, 39);
    // Target 39 together with quickEquip lets the manager pick the slot. It writes the result into
    // the transaction, so afterwards t holds the new tag 101 and the right hand instead of the
    // store id and 39.
    t.quickEquip = true;
    ASSERT_TRUE(manager.ExecuteTransaction(t));
    const CItem* rifle = soldier->GetInventory()->GetRightHandItem();
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->definitionName, "Assault rifle");
    EXPECT_EQ(rifle->tagId, 101);
    EXPECT_EQ(t.simple[0].itemId, 101);
    EXPECT_EQ(t.simple[0].targetLocation, SLOT_RIGHT_HAND);
    EXPECT_EQ(rifle->firearm.GetRounds(), 30);
    EXPECT_EQ(Count(rifles), 3);
    // The rifle drew one clip of 30, which takes the 360 rounds down to 330.
    EXPECT_EQ(Count(magazines), 11 * 30);
    EXPECT_EQ(head.refreshes, std::vector<int>{-1});

    // Double-clicked on the soldier, it goes back with its clip.
    manager.SetPrimarySelection(SLOT_RIGHT_HAND, 101);
    SEquipTransaction back = Move(101, SLOT_RIGHT_HAND, 39);
    back.quickEquip = true;
    ASSERT_TRUE(manager.ExecuteTransaction(back));
    // On the way back the transaction is rewritten the other way round: the target becomes the
    // store and the item id becomes that of the store entry.
    EXPECT_EQ(back.simple[0].targetLocation, 0);
    EXPECT_EQ(back.simple[0].itemId, rifles);
    EXPECT_EQ(soldier->GetInventory()->GetRightHandItem(), nullptr);
    EXPECT_EQ(Count(rifles), 4);
    EXPECT_EQ(Count(magazines), 12 * 30);
    EXPECT_EQ(manager.GetPrimaryKind(), 0);
    EXPECT_EQ(manager.lastPrimarySelection.tagInt, rifles);

    // An implant finds no place on a human; a soldier without room takes no rifle. Silently.
    SEquipTransaction implant = Move(implants, 0, 39);
    implant.quickEquip = true;
    EXPECT_FALSE(manager.ExecuteTransaction(implant));
    EXPECT_EQ(Count(implants), 1);
    std::unique_ptr<CStratUnit> crowded = MakeSoldier(3, RACE_HUMAN);
    // This inventory has nothing but an armour slot, so a rifle finds no place in it.
    crowded->inventory = MakeInventory({SLOT_ARMOR}, 2);
    manager.currentSoldier = crowded.get();
    SEquipTransaction full = Move(rifles, 0, 39);
    full.quickEquip = true;
    EXPECT_FALSE(manager.ExecuteTransaction(full));
    EXPECT_EQ(Count(rifles), 4);
    EXPECT_EQ(Count(magazines), 12 * 30);
    EXPECT_TRUE(head.messages.empty());
    // A failed quick equip puts the item back in the store and leaves the bag empty, whereas a
    // refused drop from the bag leaves the item there.
    EXPECT_EQ(manager.GetMouseItem(), nullptr);

    // The soldier may not use it: back in the store too.
    manager.currentSoldier = soldier.get();
    head.abilities[1].clear();
    EXPECT_FALSE(manager.ExecuteTransaction(full));
    EXPECT_EQ(Count(rifles), 4);
    EXPECT_EQ(soldier->GetInventory()->GetRightHandItem(), nullptr);
    EXPECT_TRUE(head.messages.empty());
}

TEST_F(EquipmentRules, HeavyArmourSendsTheHelmetBackToTheStore)
{
    // An armour of another name that fits the same slot: the helmet stays with it.
    Equipment light = table.Row("Heavy armour");
    // The copy keeps the other values of the heavy armour row, so the different outcome for the
    // helmet follows from the name and id alone.
    light.name = "Padded armour";
    light.id = 903;
    AddRow(light);
    struct Case
    {
        const char* armour;
        bool helmetKept;
    };
    const Case cases[] = {{"Heavy armour", false}, {"Padded armour", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.armour);
        // The loop variable refers into the array, so the subtraction gives the case's index and
        // the wearers get ids 10 and 11.
        std::unique_ptr<CStratUnit> wearer = MakeSoldier(int(&c - cases) + 10, RACE_HUMAN);
        manager.currentSoldier = wearer.get();
        std::unique_ptr<CItem> helmet = table.Make("Combat helmet");
        helmet->tagId = 700;
        ASSERT_TRUE(wearer->PlaceItem(std::move(helmet), SLOT_HELMET));
        manager.SetSecondarySelection(SLOT_HELMET, 700);
        const int armours = Stock(c.armour, 1);

        SEquipTransaction t = Move(armours, 0, 39);
        t.quickEquip = true;
        ASSERT_TRUE(manager.ExecuteTransaction(t));
        CInventory& slots = *wearer->GetInventory();
        ASSERT_EQ(slots.CountItemsInSlot(SLOT_ARMOR), 1);
        EXPECT_EQ(Count(armours), 0);
        const CStoreItem* returned = store.FindByTemplateName("Combat helmet");
        // The store may have no entry for the helmet or one with a count of 0, and -1 marks the
        // first. The check for the kept helmet accepts both.
        const int helmets = returned ? returned->storeItemId : -1;
        if (c.helmetKept) {
            EXPECT_EQ(slots.CountItemsInSlot(SLOT_HELMET), 1);
            EXPECT_EQ(helmets < 0 ? 0 : Count(helmets), 0);
            EXPECT_EQ(manager.GetSecondaryKind(), SLOT_HELMET);
        } else {
            // Back in the store, and the selection with it onto its store entry.
            EXPECT_EQ(slots.CountItemsInSlot(SLOT_HELMET), 0);
            ASSERT_NE(helmets, -1);
            EXPECT_EQ(Count(helmets), 1);
            EXPECT_EQ(manager.GetSecondaryKind(), 0);
            EXPECT_EQ(manager.lastSecondarySelection.tagInt, helmets);
            // Out again for the next case.
            int one = 1;
            // The count is passed by reference and written to, so it needs a variable of its own.
            EXPECT_NE(manager.TakeFromStore(helmets, one), nullptr);
        }
        EXPECT_TRUE(head.messages.empty());
        manager.SetPrimarySelection(39, -1);
        manager.SetSecondarySelection(39, -1);
    }
    // Each wearer is destroyed with its case, so the manager's plain pointer is set back to the
    // soldier the fixture owns.
    manager.currentSoldier = soldier.get();
}

TEST_F(EquipmentRules, TheSelectedAmmunitionLoadsAndALoadNeedsACount)
{
    const int magazines = Stock("Rifle magazine", 60);
    const int grenades = Stock("Frag grenade", 3);
    std::unique_ptr<CItem> armour = table.Make("Heavy armour");
    EXPECT_FALSE(manager.LoadAmmoFromStore(*armour, magazines));   // no firearm

    // Grenades selected: the rifle cannot take them and gets a clip of its own calibre.
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    manager.SetPrimarySelection(1, grenades);
    // The selected entry is a preference, not a condition: grenades do not fit, so the manager
    // looks further and takes 30 rounds from the magazines.
    EXPECT_TRUE(manager.ReloadFromStore(*rifle, nullptr));
    EXPECT_EQ(rifle->firearm.GetRounds(), 30);
    EXPECT_EQ(Count(magazines), 30);
    EXPECT_EQ(Count(grenades), 3);
    manager.SetPrimarySelection(1, magazines);
    std::unique_ptr<CItem> second = table.Make("Assault rifle");
    EXPECT_TRUE(manager.ReloadFromStore(*second, nullptr));
    EXPECT_EQ(second->firearm.GetRounds(), 30);
    EXPECT_EQ(Count(magazines), 0);
    std::unique_ptr<CItem> third = table.Make("Assault rifle");
    // Handing in a loaded rifle as the second argument does not help: its 30 rounds are not taken
    // for the third one.
    EXPECT_FALSE(manager.ReloadFromStore(*third, rifle.get()));   // the store is out of it
    EXPECT_EQ(third->firearm.GetRounds(), 0);
    // The store keeps an entry whose count is 0. With false it is passed over, with true it is
    // found all the same.
    EXPECT_EQ(manager.FindStoreAmmoFor(*third, false), nullptr);
    EXPECT_EQ(manager.FindStoreAmmoFor(*third, true), store.FindByTemplateName("Rifle magazine"));
}

TEST_F(EquipmentRules, ADroneBodysModulePlaces)
{
    std::unique_ptr<CItem> body = table.Make("Test drone");
    CItemModifier frame;
    frame.Begin(body.get(), 4, nullptr, nullptr);
    manager.modifier = &frame;
    // While this is set, transactions go to the frame instead of to the current soldier's slots.
    manager.modifierActive = true;
    manager.compositionOwner = nullptr;
    const int twins = Stock("Twin module", 2);
    const int singles = Stock("Single module", 2);
    auto drop = [&](int storeId, const char* place) {
        const int id = manager.TakeToMouseBag(storeId, 0, nullptr);
        SEquipTransaction t = Move(id, SLOT_MOUSE_BAG, CEquipmentManager::FindSlotKind(place));
        t.dontShowMessage = true;
        const bool done = manager.ExecuteTransaction(t);
        // Whatever is in the bag now, a refused module or one pushed out by the new one, goes back
        // to the store. Without this step the counts checked below would miss it.
        manager.ReturnMouseItem();
        return done;
    };
    auto held = [&](const char* place) {
        const CItem* item = frame.GetAttached(place);
        return item ? item->definitionName : olk::CAString("-");
    };

    EXPECT_FALSE(drop(twins, "DronSlot1"));   // two-handed: never the first place
    EXPECT_EQ(held("DronSlot1"), "-");
    EXPECT_TRUE(drop(singles, "DronSlot3"));
    // One of two single modules was in the third place. The twin needs places two and three, so it
    // pushes that one out, and the count of singles goes from 1 back to 2.
    EXPECT_TRUE(drop(twins, "DronSlot3"));    // lands in the second place, the third is cleared
    EXPECT_EQ(held("DronSlot2"), "Twin module");
    EXPECT_EQ(held("DronSlot3"), "-");
    EXPECT_EQ(Count(singles), 2);             // the displaced module went back through the bag
    EXPECT_FALSE(drop(singles, "DronSlot3")); // the twin takes both places
    EXPECT_TRUE(drop(singles, "DronSlot1"));
    EXPECT_EQ(held("DronSlot1"), "Single module");
    EXPECT_EQ(Count(twins), 1);
    // While composing, a drone slot is answered from the frame, so the same object must come back.
    EXPECT_EQ(manager.GetItemAt(CEquipmentManager::FindSlotKind("DronSlot2"), -1), frame.GetAttached("DronSlot2"));

    // Not researched: the handling message, unless the transaction is quiet.
    SpaceShip ship;
    manager.SetSpaceship(&ship);
    CResearch research;
    // An empty template is enough: it gives research index 0 something to refer to, and a cost of
    // 1 with no progress leaves the technology unfinished.
    research.researchTemplates.emplace_back();
    CTechnology technology;
    technology.researchIndex = 0;
    technology.totalCost = 1;
    research.technologies.push_back(technology);
    table.Row("Single module").useTechIndex = 0;
    head.research = &research;
    const int id = manager.TakeToMouseBag(singles, 0, nullptr);
    SEquipTransaction t = Move(id, SLOT_MOUSE_BAG, CEquipmentManager::FindSlotKind("DronSlot3"));
    EXPECT_FALSE(manager.ExecuteTransaction(t));
    EXPECT_EQ(head.messages, std::vector<std::string>{"Handling required"});
    ASSERT_NE(manager.GetMouseItem(), nullptr);
    // The refused module stays in the bag under the id it got on the way in, so the player can
    // still drop it elsewhere.
    EXPECT_EQ(manager.GetMouseItem()->tagId, id);
    // The frame is a local of this test, so the manager must let go of it before it is destroyed.
    manager.modifierActive = false;
    manager.modifier = nullptr;
}

TEST_F(EquipmentRules, DeeplyNestedItemsAreStoppedAndReported)
{
    // A crafted save's item: a hundred bodies one inside the other, a rifle at the bottom.
    table.Row("Assault rifle").abilityIndex = 3;
    head.abilities[1] = {3};
    Stock("Rifle magazine", 90);
    std::unique_ptr<CItem> nest = table.Make("Assault rifle");
    for (int i = 0; i < 100; ++i) {
        std::unique_ptr<CItem> outer = table.Make("Test drone");
        // The nest is built from the inside out: the previous bundle goes into place 1 of a new
        // body, which then becomes the bundle. The rifle ends up below a hundred bodies.
        ASSERT_EQ(outer->attachments.ReplaceAt(1, std::move(nest)), nullptr);
        nest = std::move(outer);
    }
    SpaceShip ship;
    // Without a linked ship the research check would pass at once and its walk down the nest would
    // not be tried.
    manager.SetSpaceship(&ship);
    CResearch research;
    head.research = &research;

    Reports reports;
    EXPECT_FALSE(manager.CanUnitUseItem(*soldier, *nest));
    EXPECT_FALSE(manager.IsItemResearched(nest.get(), nullptr));
    EXPECT_FALSE(manager.ReloadFromStore(*nest, nullptr));
    EXPECT_EQ(manager.GetItemUsability(*nest, soldier.get()), 2);
    // The rifle at the bottom was not reached, so no rounds may have left the store.
    EXPECT_EQ(Count(store.FindByTemplateName("Rifle magazine")->storeItemId), 90);
    ASSERT_GE(reports.texts.size(), 3u);
    EXPECT_NE(reports.texts[0].find("nested deeper than 16 levels; not usable"), std::string::npos)
        << reports.texts[0];

    // Sixteen levels are still walked.
    std::unique_ptr<CItem> shallow = table.Make("Assault rifle");
    // Fifteen bodies and the rifle make exactly 16 levels, the deepest nest that is still
    // accepted. The reload further down succeeds only if the walk gets to the rifle.
    for (int i = 0; i < 15; ++i) {
        std::unique_ptr<CItem> outer = table.Make("Test drone");
        outer->attachments.ReplaceAt(1, std::move(shallow));
        shallow = std::move(outer);
    }
    const size_t before = reports.texts.size();
    EXPECT_TRUE(manager.CanUnitUseItem(*soldier, *shallow));
    EXPECT_TRUE(manager.ReloadFromStore(*shallow, nullptr));
    EXPECT_EQ(reports.texts.size(), before);
}
