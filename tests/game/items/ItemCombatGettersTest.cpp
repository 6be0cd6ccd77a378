// What combat asks of items: the ammunition holder and its load, the pair two hands may fire,
// the slot an item suits, the reach of throws and shots, whether a mode explodes and its radius.
#include "game/items/CInventory.h"
#include "game/items/CItem.h"

#include "tests/game/items/ItemTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace itemtest;

namespace {

// Gives each test a loaded table and items made from it. The table is a fixture member, so it
// outlives the items a test body holds as locals.
class ItemCombatGetters : public testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test looks up records in
    // a table that failed to load.
    void SetUp() override { ASSERT_EQ(table.loadResult, 0); }

    std::unique_ptr<CItem> Make(const char* name) { return table.Make(name); }

    EquipmentFixture table;
};

}   // namespace

TEST_F(ItemCombatGetters, TheHolderCountsTheLoadAndAcceptsItsCalibre)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    CItemAmmoCounter empty = rifle->GetLoadedHolder();
    EXPECT_EQ(empty.GetLoaded(), nullptr);
    EXPECT_EQ(empty.GetRounds(), 0);
    // The capacity of an empty holder is 1 and not 0, so code that divides rounds by capacity gets
    // 0 / 1 here.
    EXPECT_EQ(empty.GetCapacity(), 1) << "nothing loaded";
    std::unique_ptr<CItem> magazine = Make("Rifle magazine");
    EXPECT_TRUE(empty.Accepts(magazine.get(), true));
    EXPECT_FALSE(empty.Accepts(Make("Frag grenade").get(), false)) << "another calibre";
    EXPECT_FALSE(empty.Accepts(nullptr, false));

    // Read before the move below, after which the magazine pointer is null. More than one round is
    // required so that a capacity of 1, the value for nothing loaded, cannot pass for a full
    // magazine.
    const int full = magazine->GetAmmoState().GetFullRounds();
    ASSERT_GT(full, 1);
    EXPECT_EQ(rifle->Load(std::move(magazine)), nullptr);
    const CItemAmmoCounter loaded = rifle->GetLoadedHolder();
    ASSERT_NE(loaded.GetLoaded(), nullptr);
    EXPECT_EQ(loaded.GetRounds(), rifle->GetFirearm().GetRounds());
    EXPECT_EQ(loaded.GetCapacity(), rifle->GetFirearm().GetMaxRounds());
    // The round is taken from the weapon after the holder was obtained. The holder must show the
    // lower count, so it may not keep a copy of the numbers from the moment it was made.
    rifle->GetFirearm().TakeRounds(1);
    EXPECT_LT(loaded.GetRounds(), loaded.GetCapacity()) << "the holder reads the weapon as it is";

    // An item without a Firearm part holds nothing and accepts nothing.
    const CItemAmmoCounter none = Make("Medikit")->GetLoadedHolder();
    EXPECT_EQ(none.GetRounds(), 0);
    EXPECT_EQ(none.GetCapacity(), 1);
    EXPECT_FALSE(none.Accepts(Make("Rifle magazine").get(), false));
}

TEST_F(ItemCombatGetters, TheTypeNumberTellsItemsOfOneKind)
{
    // Two separate items of one record share the number, so it identifies the record and not the
    // single item. Items without a record give -1, so two of them would compare as equal.
    EXPECT_EQ(Make("Rifle magazine")->GetEquipmentInt404(), Make("Rifle magazine")->GetEquipmentInt404());
    EXPECT_NE(Make("Rifle magazine")->GetEquipmentInt404(), Make("AP magazine")->GetEquipmentInt404());
    EXPECT_EQ(CItem().GetEquipmentInt404(), -1) << "no record";
}

TEST_F(ItemCombatGetters, ADualWieldPairIsTwoLikeItemsReadyToFire)
{
    std::unique_ptr<CItem> a = Make("Assault rifle");
    std::unique_ptr<CItem> b = Make("Assault rifle");
    // Both weapons are loaded first because readiness to fire is part of the condition. Otherwise
    // the refusals further down could have the wrong cause.
    a->Load(Make("Rifle magazine"));
    b->Load(Make("Rifle magazine"));
    EXPECT_TRUE(a->HasSameModeKinds(b.get()));
    EXPECT_TRUE(CItem::IsDualWieldPair(a.get(), b.get()));
    EXPECT_TRUE(CItem::IsDualWieldPair(b.get(), a.get()));
    EXPECT_FALSE(CItem::IsDualWieldPair(a.get(), nullptr));
    // The same pointer twice satisfies every comparison of type and modes, so this case needs a
    // check of its own.
    EXPECT_FALSE(CItem::IsDualWieldPair(a.get(), a.get())) << "one item is no pair";
    std::unique_ptr<CItem> launcher = Make("Grenade launcher");
    EXPECT_FALSE(CItem::IsDualWieldPair(a.get(), launcher.get())) << "not of one type";
    b->GetFirearm().TakeLoaded();
    EXPECT_FALSE(CItem::IsDualWieldPair(a.get(), b.get())) << "one of them cannot fire";
}

TEST_F(ItemCombatGetters, TheSlotThatSuitsAnItem)
{
    // Weapons go to the right hand whether they shoot or stab, and worn items to their own slot. A
    // magazine and a medikit suit no slot, and neither does a null item.
    struct Case
    {
        const char* item;
        int slot;
    } cases[] = {{"Assault rifle", SLOT_RIGHT_HAND},
                 {"Browning knife", SLOT_RIGHT_HAND},
                 {"Heavy armour", SLOT_ARMOR},
                 {"Combat helmet", SLOT_HELMET},
                 {"Rifle magazine", SLOT_UNDEFINED},
                 {"Medikit", SLOT_UNDEFINED}};
    for (const Case& c : cases)
        EXPECT_EQ(CInventory::GetSlotTypeForItem(Make(c.item).get()), c.slot) << c.item;
    EXPECT_EQ(CInventory::GetSlotTypeForItem(nullptr), SLOT_UNDEFINED);
}

TEST_F(ItemCombatGetters, ReachExplosionsAndRadius)
{
    // Distances are hundredths of the record's unit: a range of 40 reads as 4,000 and a radius of
    // 4 as 400. A part the item lacks gives 0 and not an error.
    struct Case
    {
        const char* item;
        bool explodes;
        float throwRange;   // of the Thrown part
        float range;        // of the Ranged part
        float radius;       // of the current mode, improved
    } cases[] = {{"Assault rifle", false, 0.0f, 4000.0f, 0.0f},
                 {"Frag grenade", true, 1200.0f, 0.0f, 400.0f},
                 {"Grenade launcher", true, 0.0f, 3000.0f, 0.0f},
                 {"Twin launcher", true, 0.0f, 3000.0f, 0.0f},
                 {"Browning knife", false, 0.0f, 0.0f, 100.0f}};
    for (const Case& c : cases) {
        std::unique_ptr<CItem> item = Make(c.item);
        // The launchers are empty here. They still count as exploding, while their radius is 0
        // because it comes from the grenade once one is loaded.
        EXPECT_EQ(ModeExplodes(*item), c.explodes) << c.item;
        EXPECT_FLOAT_EQ(GetThrowRange(item->GetThrown()), c.throwRange) << c.item;
        EXPECT_FLOAT_EQ(item->GetRanged().GetRange(), c.range) << c.item;
        // The recoil is also read through the CItemRecoilStats type, and must be the same figure
        // as the ranged part itself gives.
        const CItemRecoilStats& recoil = item->GetRanged();
        EXPECT_FLOAT_EQ(recoil.GetRecoil(false), item->GetRanged().GetRecoil(false)) << c.item;
        EXPECT_FLOAT_EQ(item->GetWeapon().GetImprovedPercentStat(false), c.radius) << c.item;
    }
}
