// Equipment definitions: what a record derives after its template load, manufacture progress,
// the order of manufacture lists, category texts, mean protection and the item filter.
#include "game/items/Equipment.h"

#include "game/items/CItem.h"
#include "olk/CWString.h"
#include "tests/game/items/ItemTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace itemtest;

namespace {

// Each test gets its own freshly loaded table, because googletest builds a new fixture object per
// test. A test may therefore change a record without affecting the next one.
class EquipmentDefinitions : public testing::Test
{
protected:
    EquipmentFixture table;
};

TEST_F(EquipmentDefinitions, FixtureLoadsEveryRecord)
{
    // A failed load ends the test here, before the rows are indexed. The names of the first and
    // last rows then pin the table order, which the item filter test relies on through its table
    // index.
    ASSERT_EQ(table.loadResult, 0);
    EXPECT_EQ(table.rows.size(), 19u);
    EXPECT_STREQ(table.rows[0].name.c_str(), "Assault rifle");
    EXPECT_STREQ(table.rows[18].name.c_str(), "Training dummy");
}

// One record of the table and the values its load must have derived. The name is both the lookup
// key and the trace text of a failure.
struct DerivedCase
{
    const char* name;
    int animKind;
    bool hasSkeleton;
    bool usable;
    int category;
    int slotClass;
};

TEST_F(EquipmentDefinitions, TemplateLoadDerivesAnimationSkeletonUsabilityAndKinds)
{
    const DerivedCase cases[] = {
        // anim_type "" gives 6; "tactical/anims/no_skel.txt" means no skeleton.
        {"Assault rifle", 6, false, true, 14, 1},
        {"Heavy armour", 0, false, true, 7, 4},        // "noweapon"
        {"Combat helmet", 6, true, true, 7, 5},        // "One-handed" is no name: unchanged
        {"Frag grenade", 1, false, true, 13, 2},       // "one-handed"
        {"Neural implant", 6, false, false, 16, 13},   // use_tech "Unusable handling"
        {"Training dummy", 6, false, false, 19, 2},    // sortcode "None"
        {"Mutant claw", 6, false, true, 24, 1},
        {"NMS Stores", 6, false, true, 18, 17},
        {"Scout drone", 6, false, true, 4, 3},
    };
    for (const DerivedCase& c : cases) {
        // All records share the same five expectations, so the trace is what tells which record a
        // failure belongs to.
        SCOPED_TRACE(c.name);
        const Equipment& row = table.Row(c.name);
        EXPECT_EQ(row.animKind, c.animKind);
        EXPECT_EQ(row.hasSkeleton, c.hasSkeleton);
        EXPECT_EQ(row.usable, c.usable);
        EXPECT_EQ(row.category, c.category);
        EXPECT_EQ(row.slotClass, c.slotClass);
    }
    EXPECT_STREQ(table.Row("Assault rifle").rightHandHelper.c_str(), "parent_palm_right");
    EXPECT_STREQ(table.Row("Assault rifle").leftHandHelper.c_str(), "parent_palm_left");
    EXPECT_EQ(table.Row("Assault rifle").abilityIndex, 3);
    EXPECT_EQ(table.Row("Mutant claw").originKind, 5);
    EXPECT_EQ(Narrow(table.Row("Assault rifle").nameText.GetText()), "Assault rifle");
}

TEST_F(EquipmentDefinitions, CategoryTextKeyCoversCategoriesUpToWargotOnly)
{
    // The text starts as "kept" to make a call that writes nothing visible: for a category without
    // a text the function leaves its output as it was, neither clearing it nor setting a default.
    // A caller has to initialise the string itself.
    olk::CAString text = "kept";
    CategoryTextKey(table.Row("Mutant claw").category, text);   // 24 has no text
    EXPECT_STREQ(text.c_str(), "kept");
    // One value past the last category and one below zero: both must be ignored like 24, so the
    // text still holds its first value after three calls.
    CategoryTextKey(25, text);
    CategoryTextKey(-1, text);
    EXPECT_STREQ(text.c_str(), "kept");
    CategoryTextKey(14, text);
    EXPECT_STREQ(text.c_str(), "ID_FIREARM");
    CategoryTextKey(15, text);
    EXPECT_STREQ(text.c_str(), "ID_HUMAN_DRESS");
    CategoryTextKey(23, text);
    EXPECT_STREQ(text.c_str(), "ID_WARGOT");
}

TEST(EquipmentProduction, SetTimeAndDividerGiveCostSpeedAndRemainingDays)
{
    Equipment e;
    // A game minute is worth 504 units of progress and a day has 1,440 minutes, so 2.5 days cost
    // 2.5 * 1440 * 504 = 1,814,400. The remaining time runs the other way: 1,814,400 / 504 = 3,600
    // minutes, again 2.5 days.
    e.SetTime(2.5f);
    EXPECT_EQ(e.totalCost, 1814400);
    EXPECT_EQ(e.constructionSpeed, 504);
    EXPECT_FLOAT_EQ(e.currentTime, 2.5f);
    EXPECT_NEAR(e.GetRemainingDays(), 2.5f, 1e-5f);
    // The divider raises the speed and leaves the cost alone: 504 * 3 = 1,512 units a minute.
    e.SetTimeDivider(3.0f);
    EXPECT_EQ(e.constructionSpeed, 1512);
    EXPECT_NEAR(e.GetRemainingDays(), 1200.0f / 1440.0f, 1e-5f);   // 3,600 steps became 1,200
}

TEST(EquipmentProduction, AdvancesOnlyWhileRunningAndStopsAtTheTotal)
{
    Equipment e;
    e.totalCost = 1008;   // two game minutes
    // A reset leaves the product on hold, so the next advance must return false and add nothing.
    e.ResetProduction();
    EXPECT_TRUE(e.onHold);
    EXPECT_FALSE(e.AdvanceProduction());
    EXPECT_EQ(e.progress, 0);
    e.onHold = false;
    e.inConstruction = true;
    // The first step reaches 504 of 1,008 and returns false. The second reaches the total and
    // returns true. True thus marks the step that finishes the product, not the finished state, as
    // the later call shows by returning false.
    EXPECT_FALSE(e.AdvanceProduction());
    EXPECT_TRUE(e.AdvanceProduction());
    EXPECT_EQ(e.progress, e.totalCost);
    EXPECT_EQ(e.GetRemainingDays(), 0.0f);
    // Seven days is a value no calculation here would give. If it survives the call, a finished
    // product returns before its remaining time is written again.
    e.remainingDays = 7.0f;
    EXPECT_FALSE(e.AdvanceProduction());   // finished: nothing changes
    EXPECT_EQ(e.remainingDays, 7.0f);
}

TEST(EquipmentProduction, NoSpeedKeepsTheRemainingTimeInsteadOfDividingByZero)
{
    Equipment e;
    e.SetTime(1.0f);
    // The value has to be read while the speed is still above zero, since it is what the zero
    // speed must preserve.
    float before = e.GetRemainingDays();
    e.SetTimeDivider(0.0f);
    EXPECT_EQ(e.constructionSpeed, 0);
    EXPECT_EQ(e.GetRemainingDays(), before);
    // 1e30 days times 725,760 units a day is far outside the int range, and converting such a
    // float to int is undefined in C++. The cost must be limited before the conversion.
    e.SetTime(1e30f);   // a cost beyond the counter stays at its largest value
    EXPECT_EQ(e.totalCost, 2147483647);
}

// Builds an unfinished product, with progress 0 of 100, for the order tests. The remaining days
// are written directly instead of through SetTime, so each test chooses the exact key that gets
// compared.
Equipment Product(const char16_t* name, float days, bool queued = false)
{
    Equipment e;
    e.nameText.SetText(olk::CWString(name));
    e.totalCost = 100;
    e.progress = 0;
    e.remainingDays = days;
    e.queued = queued;
    return e;
}

TEST(EquipmentOrder, SortKindThreeComparesWholeHundredthsOfDaysThenNames)
{
    EquipmentOrder order(3);
    Equipment sooner = Product(u"Zulu", 1.004f);
    Equipment later = Product(u"Alpha", 1.01f);
    EXPECT_TRUE(order.Before(sooner, later));   // 100 < 101
    EXPECT_FALSE(order.Before(later, sooner));
    // Hundredths are cut off, not rounded: 1.009 days give 100, where rounding would give 101 and
    // put this product after the 1.004 one.
    Equipment tie = Product(u"Alpha", 1.009f);   // 100 as well: the names decide
    EXPECT_TRUE(order.Before(tie, sooner));
    EXPECT_FALSE(order.Before(sooner, tie));
    EXPECT_TRUE(order.NotAfter(tie, sooner));
    // Equal in both keys, hundredths and name. Before is strict and returns false for such a pair,
    // while NotAfter returns true, so the two differ only on full ties.
    Equipment same = Product(u"Zulu", 1.001f);
    EXPECT_FALSE(order.Before(same, sooner));
    EXPECT_TRUE(order.NotAfter(same, sooner));
}

TEST(EquipmentOrder, OtherKindsUseTheirKeyOrder)
{
    // The two products disagree on purpose: the first wins by name, the second by not being
    // queued. Each kind therefore shows which key it looks at.
    Equipment a = Product(u"Ab", 5.0f, true);
    Equipment b = Product(u"Abc", 1.0f, false);
    EXPECT_TRUE(EquipmentOrder(1).Before(a, b));    // a prefix comes first
    EXPECT_FALSE(EquipmentOrder(2).Before(a, b));   // queued comes after
    EXPECT_TRUE(EquipmentOrder(2).Before(b, a));
    // Same name and same queued flag as the first product, so under kind 0 only the days, 1.0
    // against 5.0, are left to decide. An unknown kind such as 7 puts nothing before anything.
    Equipment c = Product(u"Ab", 1.0f, true);
    EXPECT_TRUE(EquipmentOrder(0).Before(c, a));    // exact days decide last
    EXPECT_FALSE(EquipmentOrder(0).Before(a, a));
    EXPECT_FALSE(EquipmentOrder(7).Before(c, a));
}

TEST_F(EquipmentDefinitions, MeanProtectionAveragesTheTypesOfOneClass)
{
    const Armours& heavy = *table.Row("Heavy armour").armour;
    // The mean is 0.375, so the two types add up to 0.75. The sum is divided by the number of
    // types in the class, not by the number of all types.
    EXPECT_FLOAT_EQ(heavy.MeanProtection(1), 0.375f);   // types 0 and 1
    EXPECT_FLOAT_EQ(heavy.MeanProtection(2), 0.75f);
    EXPECT_FLOAT_EQ(heavy.MeanProtection(3), 1.0f);
}

TEST_F(EquipmentDefinitions, ItemFilterChecksOnlyWhatItIsAskedTo)
{
    std::unique_ptr<CItem> grenade = table.Make("Frag grenade");
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    CItem empty;
    ItemFilter filter;
    // With no check switched on, any item that has a record passes. An item without a record and a
    // null pointer fail even then.
    EXPECT_TRUE(filter.Matches(grenade.get()));
    EXPECT_FALSE(filter.Matches(&empty));
    EXPECT_FALSE(filter.Matches(nullptr));
    filter.checkThrown = true;
    filter.thrown = true;
    EXPECT_TRUE(filter.Matches(grenade.get()));
    EXPECT_FALSE(filter.Matches(rifle.get()));
    // The thrown check stays on, so from here both conditions must hold. Names are compared with
    // their letter case, which is why the lower-case spelling fails.
    filter.checkName = true;
    filter.name = "Frag grenade";
    EXPECT_TRUE(filter.Matches(grenade.get()));
    filter.name = "frag grenade";
    EXPECT_FALSE(filter.Matches(grenade.get()));
    ItemFilter byCategory;
    byCategory.checkCategory = true;
    byCategory.category = 14;
    byCategory.checkIndex = true;
    // Index 0 is the assault rifle's row. Index 1 then fails although category 14 still fits: one
    // failed check is enough to reject an item.
    byCategory.tableIndex = 0;
    EXPECT_TRUE(byCategory.Matches(rifle.get()));
    byCategory.tableIndex = 1;
    EXPECT_FALSE(byCategory.Matches(rifle.get()));
}

}   // namespace

// A part's particle files are loaded unless empty or the "not in use" placeholder, whatever the
// placeholder's letter case: a ranged part's flight and trail groups, an influencer's use, aim and
// impact groups.
TEST(EquipmentParticles, ThePlaceholderInAnyLetterCaseLoadsNoGroup)
{
    const char* const placeholders[] = {"tactical/particles/na-use.pgrp", "TACTICAL/Particles/NA-USE.PGRP",
                                        "Tactical/Particles/Na-Use.pgrp", ""};
    for (const char* placeholder : placeholders) {
        SCOPED_TRACE(placeholder);
        // Created anew in each round and before the parts are resolved, so the list of requested
        // files starts empty and holds only this round's requests.
        itemtest::ItemServicesTable services;
        Ranged ranged;
        ranged.flightParticleFile = placeholder;
        ranged.trailParticleFile = "tactical/particles/trail.pgrp";
        ranged.ResolveAfterLoad(1);
        Influencer influencer;
        influencer.useParticleFile = placeholder;
        influencer.aimParticleFile = placeholder;
        influencer.impactParticleFile = "tactical/particles/na-use.pgrp.old";   // not the placeholder
        influencer.ResolveAfterLoad(1);
        // The whole list is compared, so an extra request fails as well as a missing one. The
        // ".old" path must be loaded: a longer name that merely begins with the placeholder is a
        // real file.
        EXPECT_EQ(services.particlesAsked,
                  (std::vector<std::string>{"tactical/particles/trail.pgrp", "tactical/particles/na-use.pgrp.old"}));
    }
    // Real groups are all asked for, in the order of the part's fields.
    itemtest::ItemServicesTable services;
    Influencer influencer;
    influencer.useParticleFile = "u.pgrp";
    influencer.aimParticleFile = "a.pgrp";
    influencer.impactParticleFile = "i.pgrp";
    influencer.ResolveAfterLoad(1);
    EXPECT_EQ(services.particlesAsked, (std::vector<std::string>{"u.pgrp", "a.pgrp", "i.pgrp"}));
    EXPECT_FALSE(IsParticleInUse(olk::CAString()));
    // The full path counts, not just the file name: the same name in another folder is a file in
    // use.
    EXPECT_TRUE(IsParticleInUse(olk::CAString("x/na-use.pgrp")));
}
