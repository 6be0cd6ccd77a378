// A unit's equipment: the rounds in its hands, where ammunition for its weapon is found, firing
// with both hands and the fire-mode change.

#include "game/items/CGroundInventory.h"
#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

using namespace unittest;

namespace {

// Checks how a unit answers questions about the weapon in its hands and how items move between
// hands, slots and the ground. The tests place soldiers through the shared world fixture, with or
// without equipment, then alter the firearm or the inventory directly and query the unit again.
// State therefore builds up within a test: the ammunition search, for example, is run on a full,
// then a partly used, then an empty weapon. Where a ground inventory is used, it has to be
// registered with the unit manager before items are dropped.
class UnitEquipment : public UnitWorld
{
protected:
    // Passes the same 2 and 0 as the round queries below, so both look at the same weapon. The
    // result can be null, so tests check it before going on.
    CItem* Rifle(CTactUnit& u) { return u.GetHandItem(2, 0, false); }
};

}   // namespace

TEST_F(UnitEquipment, RoundsAndCapacityOfTheHands)
{
    CTactUnit& armed = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 0, true);
    CTactUnit& bare = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2), 0, false);
    ASSERT_NE(Rifle(armed), nullptr);
    EXPECT_GT(armed.GetHandRounds(2, 0), 0);
    EXPECT_EQ(armed.GetHandRoundCapacity(2, 0), Rifle(armed)->GetFirearm().GetMaxRounds());
    EXPECT_EQ(bare.GetHandRounds(2, 0), 0);
    // An empty hand reports a capacity of 1, not 0, so rounds over capacity stays defined as 0/1.
    EXPECT_EQ(bare.GetHandRoundCapacity(2, 0), 1);
    EXPECT_EQ(armed.GetHandRounds(2, 7), 0) << "no such state";
    // Unloaded: no load, capacity 1, rounds 0.
    std::unique_ptr<CItem> magazine = Rifle(armed)->GetFirearm().TakeLoaded();
    // Taking the magazine out hands its ownership to the test, so it outlives the checks on the
    // unloaded rifle.
    ASSERT_NE(magazine, nullptr);
    EXPECT_EQ(armed.GetHandRounds(2, 0), 0);
    EXPECT_EQ(armed.GetHandRoundCapacity(2, 0), 1);
}

TEST_F(UnitEquipment, AmmunitionIsFoundByTheLoadOfTheWeapon)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 0, true);
    CItem* rifle = Rifle(ada);
    ASSERT_NE(rifle, nullptr);
    CInventory& inv = *ada.currentData->inventory;
    int slot = -1;
    EXPECT_EQ(CTactUnit::FindAmmunition(*rifle, inv, slot), nullptr) << "a full magazine wants nothing";

    // Partly used: only magazines of the same type, the belt first.
    ASSERT_GT(rifle->GetFirearm().TakeRounds(1), 0);
    const CItem* found = CTactUnit::FindAmmunition(*rifle, inv, slot);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(slot, 5);
    // Compared while the magazine is still loaded, because the next step takes it out.
    EXPECT_EQ(found->GetRecord(), rifle->GetFirearm().loadedAmmo->GetRecord());

    // Empty: the first accepted item, belt before backpack.
    rifle->GetFirearm().TakeLoaded();
    found = CTactUnit::FindAmmunition(*rifle, inv, slot);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(slot, 5);
    // The search returns a pointer to an item the inventory owns, so the earlier result must not
    // be used after this deletion; it is assigned anew below.
    inv.DeleteItemsInSlot(5);
    inv.DeleteItemsInSlot(6);
    EXPECT_TRUE(soldiers.back()->PlaceItem(table.Make("Rifle magazine"), SLOT_BACKPACK));
    // With slot 5 empty the search moves on to slot 6, where the new magazine was put.
    found = CTactUnit::FindAmmunition(*rifle, inv, slot);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(slot, 6);
    EXPECT_TRUE(rifle->GetFirearm().Accepts(found, false));
    inv.DeleteItemsInSlot(6);
    EXPECT_EQ(CTactUnit::FindAmmunition(*rifle, inv, slot), nullptr);
}

TEST_F(UnitEquipment, BothHandsNeedTheTraining)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 0, true);
    // Holding a rifle is not enough: an armed soldier is refused as well.
    EXPECT_FALSE(ada.CanUseBothHands(0));
    CTactUnit& bo = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2));
    EXPECT_FALSE(bo.CanUseBothHands(0)) << "no items";
    EXPECT_FALSE(bo.CanUseBothHands(5)) << "no such state";
}

TEST_F(UnitEquipment, TheFireModeChangeCyclesThroughTheModes)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 0, true);
    CItem* rifle = Rifle(ada);
    ASSERT_NE(rifle, nullptr);
    const int count = rifle->GetModes().GetCount();
    ASSERT_GT(count, 0);
    std::vector<int> seen;
    // The mode is noted before each change, and one extra pass shows the wrap. With three modes
    // the list reads 0, 1, 2, 0. The checks also need the rifle to start in mode 0.
    for (int i = 0; i < count + 1; ++i) {
        seen.push_back(rifle->GetModes().currentMode);
        ada.OnFireModeChange(0);
    }
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(seen[size_t(i)], i);
    EXPECT_EQ(seen.back(), 0) << "wraps to the first";
    // Nothing in either hand: nothing changes, nothing breaks.
    CTactUnit& bo = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2));
    bo.OnFireModeChange(0);
}

TEST_F(UnitEquipment, ReequippingWaitsForAnEmptyRightHand)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2), 0, true);
    CInventory& inv = *ada.currentData->inventory;
    std::unique_ptr<CItem> grenade = table.Make("Frag grenade");
    // The grenade is lent by reference, so the test still owns it and can offer it to the second
    // soldier.
    EXPECT_FALSE(ada.ReequipSimilarWeapon(*grenade, inv)) << "the right hand holds the rifle";
    CTactUnit& bo = Soldier(PLAYER_SQUAD, u"Bo", F(6, 2));
    CInventory* boInv = bo.currentData->inventory;
    if (boInv) {
        EXPECT_FALSE(bo.ReequipSimilarWeapon(*grenade, *boInv)) << "nothing of its kind";
    }
}

TEST_F(UnitEquipment, PickedUpAndDroppedItemsStayWithTheUnitOrUnderIt)
{
    CGroundInventory ground;
    // The manager keeps using this local object, so the pointer is cleared before the test ends.
    mng->SetGroundInventory(&ground);
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(5, 5), 0, true);
    std::vector<SFieldId> mine;
    // A unit can cover several fields, so a dropped item may lie on any field of its footprint,
    // not just on its own field.
    map->CollectFootprintFields(ada.currentData->field, ada.currentData->shapeId, mine, false);
    ASSERT_FALSE(mine.empty());
    const auto onMyFields = [&] {
        int count = 0;
        for (const SFieldId& f : mine)
            count += ground.CountItemsOnField(f);
        return count;
    };

    // A second rifle finds a place on the unit or, failing that, under it; nothing is lost.
    std::unique_ptr<CItem> other = table.Make("Assault rifle");
    // The tag is noted first because the pointer is empty after the move; it is then the only way
    // to find the rifle again.
    const int otherTag = other->tagId;
    EXPECT_TRUE(ada.PickUpItem(std::move(other)));
    CInventory& inv = *ada.GetStratUnit()->GetInventory();
    const bool carried = inv.AnyItemMatches([&](const CItem& i) { return i.tagId == otherTag; });
    EXPECT_TRUE(carried || ground.FindItem(otherTag) != nullptr);
    // The ground started empty, so the count is 0 if the rifle was carried and 1 if it fell.
    EXPECT_EQ(onMyFields(), carried ? 0 : 1);

    // Dropped: onto one of the unit's own fields.
    std::unique_ptr<CItem> magazine = table.Make("Rifle magazine");
    const int magTag = magazine->tagId;
    // Counted afresh, since the second rifle may already be lying here.
    const int before = onMyFields();
    EXPECT_TRUE(ada.DropItemToGround(std::move(magazine)));
    EXPECT_NE(ground.FindItem(magTag), nullptr);
    EXPECT_EQ(onMyFields(), before + 1);
    EXPECT_FALSE(ada.DropItemToGround(nullptr));
    // Without a ground the item cannot stay.
    mng->SetGroundInventory(nullptr);
    EXPECT_FALSE(ada.DropItemToGround(table.Make("Rifle magazine")));
    mng->UnplaceAllUnits();
}
