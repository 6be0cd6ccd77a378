// The plan entries that carry units and move equipment, run by the tick: being lifted and carried
// with both links set, being put down, the carrier's own pick-up and put-down, getting up with the
// equipment taken back, the equipment entry on the ground of footprint 0 and its reload, the
// transaction that brings an item into the hand, and the field that follows the body.

#include "game/items/CGroundInventory.h"
#include "game/items/SEquipTransaction.h"
#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace unittest;

namespace {

class UnitEntries : public UnitWorld
{
protected:
    void TearDown() override
    {
        // The units leave the map while the ground inventory is still bound. Only then is the
        // manager's pointer to this fixture's member cleared, before the member is destroyed.
        mng->UnplaceAllUnits();
        mng->SetGroundInventory(nullptr);
        UnitWorld::TearDown();
    }

    // Sets the flags of a finished fall directly, without letting the unit fall: it lies on the
    // ground and is able to stand up. The lifting and getting-up tests start from this state.
    void Lie(CTactUnit& u)
    {
        u.falling = true;
        u.fallInfo.isFallingOrLying = true;
        u.fallInfo.lying = true;
        u.fallInfo.canStandUp = true;
    }

    // The equipment entry with the transaction, closed by an idle, carried out by the tick.
    void RunEquip(CTactUnit& u, const SEquipTransaction& t)
    {
        u.PlanFromNow();
        ASSERT_TRUE(u.AppendEquip(t, false));
        ASSERT_TRUE(u.AppendIdle());
        // The entry lasts as long as the transaction says; two ticks more carry the unit past it
        // into the idle. When this returns, the items have been moved.
        Ticks(t.GetTime() + 2);
    }

    // Not bound to the manager by the fixture: a test that drops or takes items from the ground
    // calls SetGroundInventory() itself.
    CGroundInventory ground;
};

}   // namespace

TEST_F(UnitEntries, ACarriedUnitIsLinkedFromTheLiftOnAndUnlinkedWhenPutDown)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4));
    CTactUnit& bo = Soldier(PLAYER_SQUAD, u"Bo", F(6, 4));
    Lie(ada);
    // The unit to be carried comes first and the carrier second, and 0 means the order was
    // accepted. PutDownUnit() takes them in the same order.
    ASSERT_EQ(mng->PickUpUnit(ada.id, bo.id), 0);
    Ticks(20);
    ASSERT_NE(ada.GetCurrentEntry(), nullptr);
    EXPECT_EQ(ada.GetCurrentEntry()->action, PA_LIFTED);
    EXPECT_EQ(ada.carriedBy, bo.id) << "linked while being lifted";
    EXPECT_EQ(bo.carrying, ada.id);
    ada.carriedBy = bo.carrying = -1;   // the endless entry links them again at its start
    // By tick 90 the lift is over. The links were cleared by hand, so finding them again shows
    // that the carried entry sets them itself instead of relying on the lift.
    Ticks(70);
    ASSERT_NE(ada.GetCurrentEntry(), nullptr);
    EXPECT_EQ(ada.GetCurrentEntry()->action, PA_CARRIED);
    EXPECT_EQ(ada.carriedBy, bo.id);
    EXPECT_EQ(bo.carrying, ada.id);
    EXPECT_EQ(mng->PutDownUnit(ada.id, ada.id), 10) << "not carried by itself";
    // The links are cut in the middle of being put down: 20 ticks after the order they still hold,
    // and after 60 both sides are cleared.
    ASSERT_EQ(mng->PutDownUnit(ada.id, bo.id), 0);
    Ticks(20);
    EXPECT_EQ(ada.carriedBy, bo.id) << "before the middle of being put down";
    Ticks(40);
    EXPECT_EQ(ada.carriedBy, -1);
    EXPECT_EQ(bo.carrying, -1);
}

TEST_F(UnitEntries, TheCarriersOwnEntriesPickUpAndPutDown)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4));
    CTactUnit& bo = Soldier(PLAYER_SQUAD, u"Bo", F(6, 4));
    Lie(ada);
    bo.PlanFromNow();
    // The entry is appended directly, without the manager's order. Its parameter names the unit to
    // pick up, and the carrier keeps the stance of his last entry.
    ASSERT_TRUE(bo.AppendEntry(PA_PICK_UP, 10, std::make_unique<CUnitLinkParam>(ada.id), bo.GetLastEntry()->stance));
    ASSERT_TRUE(bo.AppendIdle());
    Ticks(3);
    ASSERT_NE(ada.GetLastEntry(), nullptr);
    // The last entry is looked at, not the current one: Ada is still being lifted, and the endless
    // carried entry waits at the end of her plan.
    EXPECT_EQ(ada.GetLastEntry()->action, PA_CARRIED) << "the pick-up ordered the lift";
    Ticks(90);
    ASSERT_EQ(ada.carriedBy, bo.id);
    bo.PlanFromNow();
    // The entry lasts 20 ticks, so its middle is at 10. The checks after 3 and after 15 ticks fall
    // on either side of it and tell the start's work from the middle's.
    ASSERT_TRUE(
        bo.AppendEntry(PA_PUT_DOWN_CARRIED, 20, std::make_unique<CUnitLinkParam>(ada.id), bo.GetLastEntry()->stance));
    ASSERT_TRUE(bo.AppendIdle());
    Ticks(3);
    EXPECT_TRUE(ada.falling) << "the carried unit falls first";
    Ticks(12);
    ASSERT_NE(ada.GetLastEntry(), nullptr);
    // The whole queue is searched, since the put-down may be neither the current entry nor the
    // last.
    bool putDown = false;
    for (int i = ada.GetPlan().Begin(); i <= ada.GetPlan().Last(); ++i)
        putDown = putDown || ada.GetPlan().At(i)->action == PA_PUT_DOWN;
    EXPECT_TRUE(putDown) << "the middle ordered the put-down";
}

TEST_F(UnitEntries, GettingUpTakesTheEquipmentBackAndEndsTheFall)
{
    mng->SetGroundInventory(&ground);
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 6), 0, true);
    CInventory& inv = *ada.GetStratUnit()->GetInventory();
    // The tag is kept so that the check below can tell this very rifle from another one in the
    // hand.
    const int rifle = inv.GetRightHandItem()->tagId;
    Lie(ada);
    ASSERT_TRUE(ada.DropInventory());
    ASSERT_EQ(inv.GetRightHandItem(), nullptr);
    // The old plan is removed first, so that getting up starts at once.
    ada.ClearPlan();
    ada.PlanStandUpAt(ada.currentData->field, 0);
    // Three ticks only reach the start of getting up, where the equipment returns. The fall ends
    // with the entry, so the flag is checked again 95 ticks later.
    Ticks(3);
    ASSERT_NE(inv.GetRightHandItem(), nullptr) << "taken back at the start";
    EXPECT_EQ(inv.GetRightHandItem()->tagId, rifle);
    EXPECT_TRUE(ada.falling) << "until the end of getting up";
    Ticks(95);
    EXPECT_FALSE(ada.falling);
}

TEST_F(UnitEntries, TheEquipmentEntryTakesFromTheGroundUnderFootprintZero)
{
    mng->SetGroundInventory(&ground);
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 6), 0, true);
    ASSERT_NE(ada.currentData->inventory, nullptr);
    std::unique_ptr<CItem> magazine = table.Make("Rifle magazine");
    // The tag is read before the drop, because DropItem() takes the pointer by reference and the
    // item belongs to the ground afterwards.
    const int tag = magazine->tagId;
    ground.DropItem(magazine, F(6, 6), false);
    ASSERT_NE(ground.FindItem(tag), nullptr);
    std::unique_ptr<CItem> far = table.Make("Rifle magazine");
    const int farTag = far->tagId;
    // Three fields away from the unit in both x and y, so not within its footprint.
    ground.DropItem(far, F(9, 9), false);
    SEquipTransaction t;
    t.ResetSimple();
    t.simple[0].itemId = tag;
    t.simple[0].sourceLocation = SLOT_GROUND;
    t.simple[0].targetLocation = SLOT_BACKPACK;
    // A copy that differs in the item alone, so only the place of the magazine can explain the
    // different outcome.
    SEquipTransaction tooFar = t;
    tooFar.simple[0].itemId = farTag;
    RunEquip(ada, t);
    EXPECT_EQ(ground.FindItem(tag), nullptr);
    EXPECT_TRUE(ada.currentData->inventory->HasItem(tag, SLOT_BACKPACK));
    // RunEquip() expects the entry to be accepted here too: the distance does not stop the
    // planning, the entry simply moves nothing when it runs.
    RunEquip(ada, tooFar);
    EXPECT_NE(ground.FindItem(farTag), nullptr) << "not under the unit";
    EXPECT_FALSE(ada.currentData->inventory->HasItem(farTag, SLOT_BACKPACK));
}

TEST_F(UnitEntries, AReloadFillsTheHandsWeaponAndKeepsWhatIsLeft)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 6), 0, true);
    CInventory& inv = *ada.currentData->inventory;
    CItem* rifle = inv.GetRightHandItem();
    ASSERT_NE(rifle, nullptr);
    // Makes room in the weapon; with a full load the final check would prove nothing.
    rifle->GetFirearm().TakeRounds(5);
    ASSERT_LT(ada.GetHandRounds(2, 0), ada.GetHandRoundCapacity(2, 0));
    // The loaded clip leaves the belt and the partly used one takes its place, so the number of
    // items has to stay the same.
    const int onBelt = inv.CountItemsInSlot(SLOT_BELT);
    ASSERT_GT(onBelt, 0);
    ASSERT_EQ(mng->Reload(ada.id, false, 2), 0);
    bool planned = false;
    for (int i = ada.GetPlan().Begin(); i <= ada.GetPlan().Last(); ++i)
        planned = planned || ada.GetPlan().At(i)->action == PA_EQUIP;
    ASSERT_TRUE(planned);
    Ticks(150);
    ASSERT_NE(rifle->GetFirearm().loadedAmmo, nullptr);
    EXPECT_EQ(ada.GetHandRounds(2, 0), ada.GetHandRoundCapacity(2, 0)) << "a full load";
    EXPECT_EQ(inv.CountItemsInSlot(SLOT_BELT), onBelt) << "what was left of the magazine stays on the belt";
}

TEST_F(UnitEntries, AnEquipOrderRenamesWhatTheLoadDisplacesAndPutsItWhereTheNewClipLay)
{
    mng->SetGroundInventory(&ground);
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 6), 0, true);
    CInventory& inv = *ada.currentData->inventory;
    CItem* rifle = inv.GetRightHandItem();
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rifle->GetFirearm().loadedAmmo, nullptr);
    rifle->GetFirearm().TakeRounds(5);
    ASSERT_GT(inv.CountItemsInSlot(SLOT_BELT), 0);
    const int newClip = inv.GetSlotItem(0, SLOT_BELT)->tagId;
    // An id that is not expected on any other item, so finding it afterwards shows that the
    // displaced clip was renamed.
    constexpr int RENAMED = 424242;
    SEquipTransaction t;
    t.ResetSimple();
    t.simple[0].itemId = newClip;
    t.simple[0].sourceLocation = SLOT_BELT;
    t.simple[0].targetLocation = SLOT_RIGHT_HAND;
    // The target is the hand that already holds the rifle. With this flag the clip is loaded into
    // the weapon instead of taking its place in the hand.
    t.reload = true;
    t.reloadAmmoId = RENAMED;
    RunEquip(ada, t);
    EXPECT_EQ(ada.GetHandRounds(2, 0), ada.GetHandRoundCapacity(2, 0)) << "a full load";
    EXPECT_TRUE(inv.HasItem(RENAMED, SLOT_BELT)) << "what the load left, under the order's id, where the clip lay";
    EXPECT_FALSE(inv.HasItem(newClip, SLOT_BELT));
    EXPECT_EQ(ground.FindItem(RENAMED), nullptr);
}

TEST_F(UnitEntries, AnEquipOrderBetweenUnknownSlotKindsMovesNothing)
{
    mng->SetGroundInventory(&ground);
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 6), 0, true);
    CInventory& inv = *ada.currentData->inventory;
    const int rifle = inv.GetRightHandItem()->tagId;
    SEquipTransaction t;
    t.ResetSimple();
    t.simple[0].itemId = rifle;
    t.simple[0].sourceLocation = SLOT_RIGHT_HAND;
    t.simple[0].targetLocation = 57;   // a crafted save's
    // The order is accepted and its time runs, but the rifle must neither leave the hand nor end
    // up on the ground.
    RunEquip(ada, t);
    ASSERT_NE(inv.GetRightHandItem(), nullptr);
    EXPECT_EQ(inv.GetRightHandItem()->tagId, rifle);
    EXPECT_EQ(ground.FindItem(rifle), nullptr);
}

TEST_F(UnitEntries, ATransactionBringsAnItemIntoTheHand)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(6, 6), 0, true);
    CInventory& inv = *ada.currentData->inventory;
    const int rifle = inv.GetRightHandItem()->tagId;
    int grenade = -1;
    // The loop does not stop at the first thrown item, so the last one in the backpack is used;
    // any would do.
    for (int i = 0; i < inv.CountItemsInSlot(SLOT_BACKPACK); ++i)
        if (inv.GetSlotItem(i, SLOT_BACKPACK)->IsThrown())
            grenade = inv.GetSlotItem(i, SLOT_BACKPACK)->tagId;
    ASSERT_NE(grenade, -1);
    SEquipTransaction t;
    EXPECT_FALSE(ada.PrepareEquipTransaction(t, rifle, false)) << "already in the hand";
    EXPECT_FALSE(ada.PrepareEquipTransaction(t, 987654, false)) << "no such item";
    ASSERT_TRUE(ada.PrepareEquipTransaction(t, grenade, false));
    // The order of the two moves matters: the rifle has to leave the hand before the grenade can
    // take its place.
    ASSERT_EQ(t.simple.size(), 2u);
    EXPECT_EQ(t.simple[0].itemId, rifle);
    EXPECT_EQ(t.simple[1].itemId, grenade);
    EXPECT_EQ(t.simple[1].targetLocation, SLOT_RIGHT_HAND);
    RunEquip(ada, t);
    ASSERT_NE(inv.GetRightHandItem(), nullptr);
    EXPECT_EQ(inv.GetRightHandItem()->tagId, grenade);
    EXPECT_TRUE(inv.HasItem(rifle, SLOT_BACKPACK)) << "the rifle went where the grenade was";
}

TEST_F(UnitEntries, TheFieldFollowsTheBody)
{
    CTactUnit& ada = Soldier(PLAYER_SQUAD, u"Ada", F(4, 4));
    // With the body still on its field the call must change nothing; this is the case to compare
    // the next one with.
    ada.SyncFieldToModel();
    EXPECT_EQ(ada.currentData->field, F(4, 4)) << "the body stands where the unit does";
    const Vector3 there = map->GetFieldPosition(F(4, 8));
    // Only the body is moved, four fields along y, while the unit's data still says (4, 4).
    ada.grData->pos = there;
    ada.SyncFieldToModel();
    EXPECT_NE(ada.currentData->field, F(4, 4));
    EXPECT_LE(std::abs(ada.currentData->field.y - 8), 1) << "a standing footprint near the body";
    EXPECT_EQ(ada.currentData->targetField, ada.currentData->field);
    ASSERT_NE(ada.GetCurrentEntry(), nullptr);
    // The current entry has to move along with the unit's data, or the plan would still place the
    // unit on the old field.
    EXPECT_EQ(ada.GetCurrentEntry()->field, ada.currentData->field);
    EXPECT_FALSE(ada.PlayLandingSound(there)) << "no game to ask for the surface";
}
