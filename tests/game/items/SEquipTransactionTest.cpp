/*
 * Checks what an equip transaction costs, which slots it is held to involve, and what resetting or
 * copying it does to its list of moves. Slot number 39 stands for "no slot" throughout: a fresh
 * transaction has it as its internal slot and a reset move has it at both ends. That lets the slot
 * query tell an internal operation from an ordinary move.
 */
#include "game/items/SEquipTransaction.h"

#include <gtest/gtest.h>

namespace {

TEST(SEquipTransaction, CostsTheDefaultsUnlessTimed)
{
    SEquipTransaction transaction;
    EXPECT_EQ(transaction.GetTime(), 27);
    transaction.reload = true;
    EXPECT_EQ(transaction.GetTime(), 42);
    // A positive time replaces either default, so the reload cost of 42 no longer applies.
    transaction.time = 13;
    EXPECT_EQ(transaction.GetTime(), 13);
    transaction.reload = false;
    // A negative time counts as untimed; with reload cleared the cost falls back to 27, not 42.
    transaction.time = -5;
    EXPECT_EQ(transaction.GetTime(), 27);
}

TEST(SEquipTransaction, StartsWithTheDefaults)
{
    SEquipTransaction transaction;
    EXPECT_TRUE(transaction.simple.empty());
    // The list starts empty but with room for one move already reserved.
    EXPECT_GE(transaction.simple.capacity(), 1u);
    EXPECT_EQ(transaction.item, nullptr);
    EXPECT_FALSE(transaction.quickEquip);
    EXPECT_FALSE(transaction.reload);
    EXPECT_FALSE(transaction.unload);
    EXPECT_TRUE(transaction.reEquipTokenUnits);
    EXPECT_FALSE(transaction.dontShowMessage);
    EXPECT_EQ(transaction.reloadWeaponId, -1);
    EXPECT_EQ(transaction.reloadAmmoId, -1);
    EXPECT_EQ(transaction.unloadCount, 0);
    EXPECT_EQ(transaction.internal, 39);
    EXPECT_EQ(transaction.startHandheld, -1);
    EXPECT_EQ(transaction.endHandheld, -1);
    // An unset hand state reads as one-handed.
    EXPECT_EQ(transaction.GetStartHandheld(), 1);
    EXPECT_EQ(transaction.GetEndHandheld(), 1);
    transaction.startHandheld = 0;
    transaction.endHandheld = 2;
    EXPECT_EQ(transaction.GetStartHandheld(), 0);
    EXPECT_EQ(transaction.GetEndHandheld(), 2);
}

TEST(SEquipTransaction, ResetSimpleLeavesOneDefaultMove)
{
    SEquipTransaction transaction;
    // Three moves with the first one altered: the reset has to blank the survivor as well as
    // shrink the list, since resize(1) alone would keep item 7.
    transaction.simple.resize(3);
    transaction.simple[0].itemId = 7;
    transaction.ResetSimple();
    ASSERT_EQ(transaction.simple.size(), 1u);
    EXPECT_EQ(transaction.simple[0].itemId, -1);
    EXPECT_EQ(transaction.simple[0].sourceLocation, 39);
    EXPECT_EQ(transaction.simple[0].targetLocation, 39);
    EXPECT_EQ(transaction.simple[0].x, 0);
    EXPECT_EQ(transaction.simple[0].prevY, 0);
    transaction.Reserve(8);
    EXPECT_GE(transaction.simple.capacity(), 8u);
    EXPECT_EQ(transaction.simple.size(), 1u);
}

TEST(SEquipTransaction, InvolvesTheInternalSlotOrASourceSlot)
{
    struct Case { const char* what; int internal, source, target, kind; bool involved; };
    const Case cases[] = {
        {"a movement out of the belt", 39, 5, 3, 5, true},
        {"a movement into the belt", 39, 3, 5, 5, false},
        {"an internal belt reload", 5, 28, 28, 5, true},
        {"an internal belt reload asked for the ground", 5, 28, 28, 28, false},
    };
    // With internal at 39 the move's source decides and its target never counts. With internal at
    // 5 only that slot counts, so asking for 28 fails although the move names 28 twice.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SEquipTransaction transaction;
        transaction.internal = c.internal;
        transaction.ResetSimple();
        transaction.simple[0].sourceLocation = c.source;
        transaction.simple[0].targetLocation = c.target;
        EXPECT_EQ(transaction.InvolvesSlot(c.kind), c.involved);
    }
    // Internal is 39 here too, yet asking for 39 is false: an unset slot matches nothing when
    // there is no move.
    SEquipTransaction empty;
    EXPECT_FALSE(empty.InvolvesSlot(39));
}

TEST(SEquipTransaction, CopiesEveryField)
{
    SEquipTransaction transaction;
    transaction.ResetSimple();
    transaction.simple[0].itemId = 12;
    transaction.unload = true;
    transaction.unloadCount = 3;
    transaction.time = 9;
    SEquipTransaction copy(transaction);
    ASSERT_EQ(copy.simple.size(), 1u);
    EXPECT_EQ(copy.simple[0].itemId, 12);
    EXPECT_TRUE(copy.unload);
    EXPECT_EQ(copy.unloadCount, 3);
    EXPECT_EQ(copy.GetTime(), 9);
    // The copy owns its moves: changing them leaves the original's alone.
    copy.simple[0].itemId = 99;
    copy.simple.push_back(SEquipTransactionSimpleData());
    ASSERT_EQ(transaction.simple.size(), 1u);
    EXPECT_EQ(transaction.simple[0].itemId, 12);
}

}   // namespace
