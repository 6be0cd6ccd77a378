// The mission's equipment state: editing copies of the squad's inventories and of the ground round
// each member, the moves recorded on them, the plan handed to the units on OK (and nothing on
// Cancel), and equip orders carried out on the real inventory and ground.

#include "game/items/CGroundInventory.h"
#include "game/items/SEquipTransaction.h"
#include "game/map/grids/CGroundMng.h"
#include "game/strat/economy/CResearch.h"
#include "game/units/combat/CTactEquipment.h"
#include "olk/LogFacility.h"
#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace unittest;

namespace {

// Who may use what by the soldier's trainings; the message dialogs are only counted.
class Head : public IEquipmentHead
{
public:
    // A soldier without a character has no abilities.
    bool HasAbility(const CStratUnit& soldier, int ability) override
    {
        const CCharacter* c = soldier.GetCharacter();
        return c && c->trainings.HasAbility(ability);
    }
    // Says yes for every item, so this head never bars one on grounds of technology.
    bool IsTechnologyUsable(const CItem&) override { return true; }
    void LoadAmmoFromStore(CItem&) override {}
    void RefreshTokenInventory(CStratUnit&, int) override {}
    std::vector<CStratUnit*> GetSoldiers() override { return {}; }
    bool IsSquadOrCrewMember(const CStratUnit&) override { return true; }
    int GetHealthState(const CStratUnit&) override { return 0; }
    void RebuildActiveSquad(const CTokenSquad&) override {}
    olk::CWString GetAbilityName(int) override { return olk::CWString(); }
    void ShowMessageDialog(const olk::CWString&, const olk::CWString&, int, int) override { ++dialogs; }

    // Counts the messages; a test sets it back to 0 before each step it measures.
    int dialogs = 0;
};

// Joins the ground, the unit manager and its CTactEquipment, and puts two armed squad members, Ada
// and Bo, on the map. A test calls BeginEditing, moves items on the copies through PickUp, Drop
// and DropMouseToGround, and ends with Commit or Revert. Real reads what the unit truly carries,
// Working and Gathered read the active member's copies, and Ticks lets the committed orders run.
class TactEquip : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        ground.SetInventory(std::make_unique<CGroundInventory>());
        ground.SetServices(mng.get(), map.get());
        // The manager and the equipment state must use the same ground inventory, or a finished
        // order would not show in the one the tests look at.
        mng->SetGroundInventory(ground.GetInventory());
        equipment().Bind(&ground, mng.get());
        equipment().head = &head;
        ada = &Soldier(PLAYER_SQUAD, u"Ada", F(5, 5), 0, true);
        bo = &Soldier(PLAYER_SQUAD, u"Bo", F(8, 5), 0, true);
        mng->AssignSquadSlot(0, ada->id);
        mng->AssignSquadSlot(1, bo->id);
        // The second argument adds to the selection instead of replacing it, so both units end up
        // selected. That pair is stored as group 0, which Revert selects again.
        mng->SelectSlot(1, false);
        mng->SelectSlot(0, true);
        mng->StoreSelectionGroup(0);
    }
    void TearDown() override
    {
        // The members' copies go first, while the units and the ground are still there.
        equipment().ResetMembers();
        equipment().head = nullptr;
        // The research object is a local of the test that set it and is gone by now, so the
        // pointer must not stay behind.
        equipment().SetResearch(nullptr);
        mng->UnplaceAllUnits();
        // The fixture owns the ground inventory, so the manager gives up its pointer before the
        // base class takes the world down.
        mng->SetGroundInventory(nullptr);
        UnitWorld::TearDown();
    }

    CTactEquipment& equipment() { return mng->GetEquipment(); }
    CInventory& Real(CTactUnit& u) { return *u.GetStratUnit()->GetInventory(); }
    // Needs an edit in progress with an active member, as the pointer is used unchecked.
    CInventory& Working() { return *equipment().GetActiveUnitInventory(); }
    CGroundInventory& Gathered() { return *equipment().GetActiveGround(); }
    // Gives -1 for an empty slot; tests that need a real item check for that value.
    int Tag(CInventory& inventory, int kind, int index = 0)
    {
        const CItem* item = inventory.GetSlotItem(index, kind);
        return item ? item->tagId : -1;
    }
    // A move of the mouse item into a slot of the active member at (x, y).
    bool Drop(int kind, int x = 0, int y = 0)
    {
        SEquipTransaction t;
        t.ResetSimple();
        // With an empty hand the id is -1, so the transaction names no item.
        t.simple[0].itemId = equipment().GetMouseItem() ? equipment().GetMouseItem()->tagId : -1;
        t.simple[0].sourceLocation = SLOT_MOUSE_BAG;
        t.simple[0].targetLocation = kind;
        t.simple[0].x = x;
        t.simple[0].y = y;
        return equipment().ExecuteTransaction(t);
    }
    int EquipEntries(const CTactUnit& u) const
    {
        int count = 0;
        // Last is inclusive. The comparison adds 1 for an equip entry and 0 for others.
        const CAtomicPlanQueue& plan = u.GetPlan();
        for (int i = plan.Begin(); i <= plan.Last(); ++i)
            count += plan.At(i)->action == PA_EQUIP;
        return count;
    }

    CGroundMng ground;
    Head head;
    CTactUnit* ada = nullptr;
    CTactUnit* bo = nullptr;
};

}   // namespace

TEST_F(TactEquip, EditingCopiesEveryMemberAndCancelChangesNothingReal)
{
    // A copy keeps the ids of the items it was made from, so an id read here also finds the rifle
    // in the working inventory.
    const int rifle = Tag(Real(*ada), SLOT_RIGHT_HAND);
    ASSERT_EQ(mng->GetSelection().GetCount(), 2);
    // Which of the two comes first in the selection is not assumed; the checks follow whichever it
    // is.
    CTactUnit* first = mng->GetUnit(mng->GetSelection().GetIds().front());
    CTactUnit* second = first == ada ? bo : ada;
    equipment().BeginEditing();
    ASSERT_EQ(mng->GetSelection().GetCount(), 1) << "the selection is reduced to its first unit";
    EXPECT_EQ(mng->GetSelection().GetIds().front(), first->id);
    EXPECT_TRUE(first->selected);
    EXPECT_FALSE(second->selected);
    EXPECT_EQ(equipment().GetActiveUnit(), first->GetStratUnit());
    for (int slot : {0, 1}) {
        ASSERT_NE(equipment().GetMemberInventory(slot), nullptr);
        // The copy must be a different object from the soldier's own inventory, or edits would
        // reach the real items at once.
        EXPECT_NE(equipment().GetMemberInventory(slot), equipment().GetSlotSoldier(slot)->GetInventory());
        EXPECT_NE(equipment().GetMemberGround(slot), nullptr);
        EXPECT_FALSE(equipment().GetMember(slot)->fields.empty());
    }
    // Only slots 0 and 1 have a soldier.
    EXPECT_EQ(equipment().GetMemberInventory(2), nullptr);
    // The result is compared with the tactical unit's id, not with the squad slot.
    EXPECT_EQ(equipment().FindSlotOfStratUnit(ada->GetStratUnit()->id), ada->id);

    // Makes Ada the active member, whoever was left selected after the reduction.
    mng->SelectSlot(0, false);
    EXPECT_EQ(equipment().PickUp(rifle, SLOT_RIGHT_HAND), rifle);
    ASSERT_NE(equipment().GetMouseItem(), nullptr);
    EXPECT_EQ(equipment().GetItemAt(SLOT_MOUSE_BAG, -1), equipment().GetMouseItem());
    // The pick-up empties the hand in the copy alone; the real inventory still holds the rifle.
    EXPECT_EQ(Working().CountItemsInSlot(SLOT_RIGHT_HAND), 0);
    EXPECT_EQ(Real(*ada).CountItemsInSlot(SLOT_RIGHT_HAND), 1);

    equipment().Revert();
    EXPECT_FALSE(equipment().IsEditing());
    EXPECT_EQ(equipment().GetMouseItem(), nullptr) << "the copy in hand goes with the rest";
    EXPECT_EQ(Tag(Real(*ada), SLOT_RIGHT_HAND), rifle);
    EXPECT_EQ(EquipEntries(*ada), 0);
    EXPECT_EQ(mng->GetSelection().GetCount(), 2) << "selection group 0 is back";
    EXPECT_TRUE(ada->selected && bo->selected);
}

TEST_F(TactEquip, MovesThatCancelOutGiveNoOrderAndARealMoveReachesTheGround)
{
    mng->SelectSlot(0, false);
    const int rifle = Tag(Real(*ada), SLOT_RIGHT_HAND);
    equipment().BeginEditing();
    equipment().PickUp(rifle, SLOT_RIGHT_HAND);
    ASSERT_TRUE(equipment().DropMouseToGround());
    EXPECT_NE(Gathered().FindItem(rifle), nullptr);
    EXPECT_EQ(equipment().GetItemAt(SLOT_GROUND, rifle), Gathered().FindItem(rifle));
    EXPECT_EQ(equipment().PickUp(rifle, SLOT_GROUND), rifle);
    ASSERT_TRUE(Drop(SLOT_RIGHT_HAND));
    // Every move is recorded, even one that undoes another: up, down, up and down make four. Only
    // Commit works out what remains to be done.
    EXPECT_EQ(equipment().GetMember(0)->transactions.size(), 4u);
    equipment().Commit();
    EXPECT_EQ(EquipEntries(*ada), 0) << "the planner finds nothing to do";
    EXPECT_FALSE(equipment().IsEditing());

    equipment().BeginEditing();
    equipment().PickUp(rifle, SLOT_RIGHT_HAND);
    equipment().Commit();   // the item in hand goes onto the ground first
    // Only checked to be above zero, since one change may take several plan entries.
    EXPECT_GT(EquipEntries(*ada), 0);
    EXPECT_EQ(ground.GetInventory()->FindItem(rifle), nullptr) << "nothing real moves before the order runs";
    // Leaves the unit time to carry out the order; until then the plan is the only thing that has
    // changed.
    Ticks(200);
    EXPECT_EQ(Real(*ada).CountItemsInSlot(SLOT_RIGHT_HAND), 0);
    EXPECT_NE(ground.GetInventory()->FindItem(rifle), nullptr);
}

// A belt item put on the ground moves alone: after the order the ground holds it, and the rifle
// stays in the right hand.
TEST_F(TactEquip, ABeltItemPutOnTheGroundLeavesTheRifleInTheHand)
{
    mng->SelectSlot(0, false);
    const int rifle = Tag(Real(*ada), SLOT_RIGHT_HAND);
    const int spare = Tag(Real(*ada), SLOT_BELT);
    ASSERT_NE(rifle, -1);
    ASSERT_NE(spare, -1);
    equipment().BeginEditing();
    equipment().PickUp(spare, SLOT_BELT);
    ASSERT_TRUE(equipment().DropMouseToGround());
    equipment().Commit();
    Ticks(200);
    EXPECT_EQ(Tag(Real(*ada), SLOT_RIGHT_HAND), rifle);
    EXPECT_EQ(Real(*ada).CountItemsInSlot(SLOT_RIGHT_HAND), 1);
    EXPECT_NE(ground.GetInventory()->FindItem(spare), nullptr);
    EXPECT_EQ(ground.GetInventory()->FindItem(rifle), nullptr);
    // Looks for the id instead of counting, as the belt may hold other items.
    EXPECT_EQ(Real(*ada).EntryById(spare, SLOT_BELT), nullptr);
}

TEST_F(TactEquip, AMagazineDroppedOnTheRifleLoadsItAndWhatItDisplacesComesToHandWithANewId)
{
    mng->SelectSlot(0, false);
    equipment().BeginEditing();
    const int rifle = Tag(Working(), SLOT_RIGHT_HAND);
    const int spare = Tag(Working(), SLOT_BELT);
    CItem* loaded = Working().GetSlotItem(0, SLOT_RIGHT_HAND)->GetFirearm().loadedAmmo.get();
    ASSERT_NE(loaded, nullptr);
    // Leaves room in the loaded magazine; with a full one the spare would have nothing to add.
    loaded->GetAmmoState().rounds = 3;
    const int rounds = loaded->GetAmmoState().GetFullRounds();

    equipment().PickUp(spare, SLOT_BELT);
    // The right hand is occupied by the rifle, so ammunition dropped there is loaded into it
    // instead of being placed in the slot.
    ASSERT_TRUE(Drop(SLOT_RIGHT_HAND));
    EXPECT_EQ(Working().GetSlotItem(0, SLOT_RIGHT_HAND)->GetFirearm().GetRounds(), rounds) << "loaded up";
    const CItem* out = equipment().GetMouseItem();
    ASSERT_NE(out, nullptr) << "the rest of the magazine";
    // The remainder is a new item: the spare's id is not used again for it.
    EXPECT_NE(out->tagId, spare);
    const std::vector<SEquipTransaction>& recorded = equipment().GetMember(0)->transactions;
    ASSERT_EQ(recorded.size(), 3u);   // the pick-up, the reload and the pick-up of what it displaced
    EXPECT_TRUE(recorded[1].reload);
    EXPECT_EQ(recorded[1].reloadWeaponId, rifle);
    // The reload notes the id given to the displaced ammunition, so that the pick-up recorded next
    // can name the same item.
    EXPECT_EQ(recorded[1].reloadAmmoId, out->tagId);
    EXPECT_EQ(recorded[2].simple[0].itemId, out->tagId);
    EXPECT_EQ(recorded[2].simple[0].targetLocation, SLOT_MOUSE_BAG);
    // Moves are kept by id alone, so none of them points to an item in the editing copies.
    for (const SEquipTransaction& t : recorded)
        EXPECT_EQ(t.item, nullptr);
}

TEST_F(TactEquip, UnloadingPutsNewItemsOnTheGroundCopy)
{
    mng->SelectSlot(0, false);
    equipment().BeginEditing();
    const int rifle = Tag(Working(), SLOT_RIGHT_HAND);
    // The last argument is the number to unload, and zero counts as failure.
    EXPECT_FALSE(equipment().Unload(rifle, SLOT_RIGHT_HAND, -1, 0));
    // Read right before the unloading that succeeds: the next item created gets this number plus
    // one, which is how the ground copy is searched for it.
    const int counter = CEquipmentManager::GetItemIdCounter();
    ASSERT_TRUE(equipment().Unload(rifle, SLOT_RIGHT_HAND, -1, 1));
    EXPECT_NE(Gathered().FindItem(counter + 1), nullptr);
    EXPECT_EQ(Working().GetSlotItem(0, SLOT_RIGHT_HAND)->GetFirearm().loadedAmmo, nullptr);
    EXPECT_FALSE(equipment().Unload(rifle, SLOT_RIGHT_HAND, -1, 1)) << "nothing left to unload";

    olk::CAssertReturnScope returning;
    // Bo's rifle exists but is not in Ada's working inventory, so even an unlimited count unloads
    // nothing.
    EXPECT_FALSE(equipment().Unload(Tag(Real(*bo), SLOT_RIGHT_HAND), SLOT_RIGHT_HAND, -1, INT_MAX));
}

TEST_F(TactEquip, AnUnresearchedItemMayBeCarriedButNotWorn)
{
    mng->SelectSlot(0, false);
    std::unique_ptr<CItem> plate = table.Make("Heavy armour");
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    // The ids are read before DropItem is given the pointers, since the items then belong to the
    // ground.
    const int plateTag = plate->tagId, rifleTag = rifle->tagId;
    // Both items lie on Ada's field before BeginEditing, so that they are in the ground copy
    // gathered for her.
    ground.GetInventory()->DropItem(plate, F(5, 5), false);
    ground.GetInventory()->DropItem(rifle, F(5, 5), false);
    CResearch research;
    research.researchTemplates.resize(1);
    research.technologies.resize(1);
    // A cost of 100 with no progress entered leaves the technology unresearched; both rows are
    // pointed at it below.
    research.technologies[0].totalCost = 100;
    research.technologies[0].researchIndex = 0;
    research.technologies[0].researchName = "Plate forging";
    // Kept so that the table rows can be put back at the end.
    const int techBefore[2] = {table.Row("Heavy armour").useTechIndex, table.Row("Assault rifle").useTechIndex};
    table.Row("Heavy armour").useTechIndex = 0;
    table.Row("Assault rifle").useTechIndex = 0;
    equipment().SetResearch(&research);

    struct Case
    {
        int tag;
        int slot;
        bool taken;
    };
    equipment().BeginEditing();
    // The same missing technology has two outcomes: the armour slot refuses the plate, while the
    // backpack takes the rifle. The message appears once in either case.
    for (const Case c : {Case{plateTag, SLOT_ARMOR, false}, Case{rifleTag, SLOT_BACKPACK, true}}) {
        head.dialogs = 0;
        ASSERT_EQ(equipment().PickUp(c.tag, SLOT_GROUND), c.tag);
        ASSERT_NE(equipment().GetMouseItem(), nullptr);
        EXPECT_EQ(Drop(c.slot), c.taken) << c.slot;
        EXPECT_EQ(Working().HasItem(c.tag, c.slot), c.taken) << c.slot;
        EXPECT_EQ(head.dialogs, 1) << "the handling-required message";
        if (!c.taken) {
            EXPECT_EQ(equipment().GetMouseItem()->tagId, c.tag) << "a refused item stays in hand";
            // The hand has to be emptied, or the next row could not pick up its own item.
            EXPECT_TRUE(equipment().DropMouseToGround());
        }
    }
    table.Row("Heavy armour").useTechIndex = techBefore[0];
    table.Row("Assault rifle").useTechIndex = techBefore[1];
}

TEST_F(TactEquip, BadTransactionsFailWithAReport)
{
    mng->SelectSlot(0, false);
    equipment().BeginEditing();
    std::vector<SFieldId> fields{F(5, 5)};
    struct Case
    {
        int item;
        int from;
        int to;
    };
    const int rifle = Tag(Real(*ada), SLOT_RIGHT_HAND);
    // In order: an unknown source slot, an unknown target slot, and an id that exists neither on
    // the belt nor on the ground.
    for (const Case c : {Case{rifle, 57, SLOT_GROUND}, Case{rifle, SLOT_RIGHT_HAND, -3}, Case{4242, SLOT_BELT, SLOT_GROUND},
                         Case{4242, SLOT_GROUND, SLOT_BACKPACK}}) {
        SEquipTransaction t;
        t.ResetSimple();
        // The last three values are the item id, the source and the target.
        t.simple[0] = {0, 0, 0, 0, c.item, c.from, c.to};
        olk::CAssertReturnScope returning;
        EXPECT_FALSE(equipment().ApplyToReal(t, Real(*ada), *ground.GetInventory(), fields)) << c.from << " " << c.to;
        // The quick-equip form takes the other route, through a member's copy, and has to fail for
        // the same inputs.
        SEquipTransaction quick = t;
        quick.quickEquip = true;
        EXPECT_FALSE(equipment().ApplyToMember(quick, 0)) << c.from << " " << c.to;
    }
    EXPECT_EQ(Tag(Real(*ada), SLOT_RIGHT_HAND), rifle);
    // A failed move must not be recorded, or Commit would later plan it.
    EXPECT_TRUE(equipment().GetMember(0)->transactions.empty());
}

TEST_F(TactEquip, OrdersOnTheRealInventoryMoveItemsToTheGroundAndBack)
{
    CInventory& real = Real(*ada);
    const int rifle = Tag(real, SLOT_RIGHT_HAND);
    std::vector<SFieldId> fields{F(5, 5)};
    struct Case
    {
        int from;
        int to;
    };
    // The order of the rows matters: the second picks up the rifle that the first put down.
    for (const Case c : {Case{SLOT_RIGHT_HAND, SLOT_GROUND}, Case{SLOT_GROUND, SLOT_RIGHT_HAND}}) {
        SEquipTransaction t;
        t.ResetSimple();
        t.simple[0] = {0, 0, 0, 0, rifle, c.from, c.to};
        ASSERT_TRUE(equipment().ApplyToReal(t, real, *ground.GetInventory(), fields)) << c.to;
        // Together the two checks put the rifle in exactly one place after each move, neither lost
        // nor doubled.
        EXPECT_EQ(ground.GetInventory()->FindItem(rifle) != nullptr, c.to == SLOT_GROUND);
        EXPECT_EQ(Tag(real, SLOT_RIGHT_HAND) == rifle, c.to == SLOT_RIGHT_HAND);
    }

    // What a unit carries goes down and comes back to its places.
    std::unique_ptr<CInventory> snapshot;
    auto carried = [&real] {
        return real.CountItemsInSlot(SLOT_BELT) + real.CountItemsInSlot(SLOT_BACKPACK) +
               real.CountItemsInSlot(SLOT_RIGHT_HAND);
    };
    const int before = carried();
    // Fills the snapshot with where each item was; TakeBackCarriedItems reads it to restore the
    // places and then clears it.
    equipment().DropCarriedItems(real, *ground.GetInventory(), snapshot, fields);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(carried(), 0);
    // At least as many, because the field may hold other items too.
    EXPECT_GE(ground.GetInventory()->CountItemsOnField(F(5, 5)), before);
    equipment().TakeBackCarriedItems(real, *ground.GetInventory(), snapshot, fields);
    EXPECT_EQ(snapshot, nullptr);
    // The count alone would not notice a rifle put back into the wrong slot.
    EXPECT_EQ(Tag(real, SLOT_RIGHT_HAND), rifle);
    EXPECT_EQ(carried(), before);
}
