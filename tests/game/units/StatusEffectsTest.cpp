// A unit's status effects: the container's ten-tick grouping and its table of effect ids, the keyed
// lists (replacing, counting down, fading blindness, burning, stabilisation icons), the single
// states (paralysis checks, poisoning, the unconscious and the stunned soldier), the effects held
// per casting unit (safety net, enemy bonus), and panic and confusion.

#include "game/strat/people/CCharacter.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/auras/CAuraManager.h"
#include "olk/Random.h"
#include "tests/game/units/UnitTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace unittest;

namespace {

// Returns the slot types in slot order, so a comparison with a vector checks which icons show and
// also their order.
std::vector<int> Types(const CAuraManagerGUI& icons)
{
    std::vector<int> out;
    for (int i = 0; i < icons.GetSlotCount(); ++i)
        out.push_back(icons.GetSlotType(i));
    return out;
}

// Narrows char16_t to char, which is enough for the digits, points and slashes of the tooltips
// compared here. A text without a buffer gives an empty string.
std::string Text(const olk::CLocString& text)
{
    std::string out;
    if (const char16_t* p = text.GetText().GetBuffer())
        for (; *p; ++p)
            out.push_back(char(*p));
    return out;
}

// One timed member of each tick group (0 to 8), each counting what its updates took off.
struct SGroupProbe
{
    // The durations are far longer than the number of ticks the test runs, so no member ends and
    // entry 0 of each list stays readable. The damage rates are 0 and the confusion's probability
    // is 1, which does not end it early.
    explicit SGroupProbe(CAuraManager& a) : auras(a)
    {
        auras.poisoned.Start(100000, 0.0f, 0.0f, 0.0f);
        auras.confused.Start(100000, 0.0f, 1.0f);
        auras.hitBonused.Add(1, 1.0f, false, 100000);
        auras.stealthBonused.Add(1, 1.0f, false, 100000);
        auras.panicked.Start(1.0f, false, 100000);
        auras.burning.Add(1, 0.0f, 0.0f, 0.0f, false, 100000);
        auras.stabilised.Add(1, false, 100000);
        auras.psiProtected.Add(1, 1.0f, false, 100000);
        auras.vividImaged.Add(1, false, 100000);
    }
    // The position in this array is the group number: poisoning is group 0, confusion 1, hit
    // bonuses 2, up to vivid images at 8. Reordering the values changes what TickedGroup()
    // returns.
    std::array<int, 9> Left() const
    {
        return {auras.poisoned.poisonTicksLeft,       auras.confused.confuseTicksLeft,
                auras.hitBonused.subauras[0].ticksLeft, auras.stealthBonused.subauras[0].ticksLeft,
                auras.panicked.panickeds[0].ticksLeft,  auras.burning.subauras[0].ticksLeft,
                auras.stabilised.subauras[0].ticksLeft, auras.psiProtected.subauras[0].ticksLeft,
                auras.vividImaged.subauras[0].ticksLeft};
    }
    // The group whose member counted down in the tick; -1 none.
    int TickedGroup()
    {
        // Finds the group by comparing the counts on both sides of one tick. The index of the
        // count that moved is the group, and a second one moving in the same tick fails the
        // expectation.
        const std::array<int, 9> before = Left();
        auras.Tick();
        const std::array<int, 9> after = Left();
        int group = -1;
        for (int g = 0; g < 9; ++g)
            if (after[size_t(g)] != before[size_t(g)]) {
                EXPECT_EQ(group, -1) << "one group per tick";
                group = g;
            }
        return group;
    }
    CAuraManager& auras;
};

}   // namespace

// --- the container ------------------------------------------------------------------------------

TEST(StatusEffectContainer, TicksRunOneGroupInTurnAndKeepThePhaseOfALoadedCounter)
{
    CAuraManager auras;
    SGroupProbe probe(auras);
    EXPECT_EQ(probe.TickedGroup(), 1) << "the first tick";
    // The counter goes up first and its last digit then picks the group: tick 10 runs group 0,
    // tick 13 group 3. Ticks 9 and 19 pick group 9, in which the probe has no member, hence -1.
    for (int tick = 2; tick <= 20; ++tick)
        EXPECT_EQ(probe.TickedGroup(), tick % 10 == 9 ? -1 : tick % 10) << tick;
    EXPECT_EQ(auras.tickCounter, 20);

    const struct
    {
        int32_t loaded;
        int group;
        int32_t after;
    } cases[] = {{19, 0, 20}, {2147483646, 7, 2147483647}, {2147483647, 0, 0}, {-5, -1, -4}, {-11, 0, -10}, {-15, -1, -14}};
    // The loaded counter is stepped and then taken modulo 10. 19 becomes 20 and runs group 0;
    // 2147483647 restarts at 0 instead of overflowing. Below zero the remainder keeps its sign: -5
    // becomes -4, which matches no group, while -11 becomes -10, whose remainder is 0, so group 0
    // runs.
    for (const auto& c : cases) {
        auras.tickCounter = c.loaded;
        EXPECT_EQ(probe.TickedGroup(), c.group) << c.loaded;
        EXPECT_EQ(auras.tickCounter, c.after) << c.loaded;
    }
}

TEST(StatusEffectContainer, EffectIdsWithoutAMemberChangeNothing)
{
    CAuraManager auras;
    SAuraEffect values;
    values.strength = 2.0f;
    // 11 and 33 lie just outside the ids that have a member, 12 to 32; 13, 19 and 28 to 30 are
    // gaps inside that range. A new id with a member must be taken out of this list.
    for (int id : {-1, 0, 1, 11, 13, 19, 28, 29, 30, 33, 1000}) {
        EXPECT_FALSE(CAuraManager::HasEffectMember(id)) << id;
        EXPECT_FALSE(auras.ApplyEffect(id, 0, values)) << id;
        EXPECT_FALSE(auras.HasEffect(id, 0)) << id;
        EXPECT_FALSE(auras.RemoveEffect(id, 0)) << id;
        // 0 is also the answer for a member without entries, so this return value alone does not
        // tell whether an id has a member.
        EXPECT_EQ(auras.FirstFreeKey(id), 0) << id;
    }
    EXPECT_TRUE(auras.gui.slots.empty());

    // Each id with a member shows that member's status type.
    const struct
    {
        int id;
        int type;
    } members[] = {{12, 9},  {14, 10}, {16, 12}, {17, 13}, {18, 14}, {20, 15}, {21, 26}, {22, 17},
                   {23, 18}, {24, 19}, {25, 20}, {26, 21}, {27, 22}, {31, 28}, {32, 29}};
    // Each round removes its effect again. That keeps the last slot the one of the id under test
    // and lets the next round start from an empty icon list.
    for (const auto& m : members) {
        ASSERT_TRUE(auras.ApplyEffect(m.id, 7, values)) << m.id;
        EXPECT_TRUE(auras.HasEffect(m.id, 7)) << m.id;
        EXPECT_EQ(auras.gui.GetSlotType(auras.gui.GetSlotCount() - 1), m.type) << m.id;
        // Key 7 is taken, but the search starts from the bottom, so 0 is still free.
        EXPECT_EQ(auras.FirstFreeKey(m.id), 0) << m.id;
        EXPECT_TRUE(auras.RemoveEffect(m.id, 7)) << m.id;
        EXPECT_TRUE(auras.gui.slots.empty()) << m.id;
    }
    // Stabilisation holds its entry but shows nothing on a conscious unit.
    ASSERT_TRUE(auras.ApplyEffect(15, 3, values));
    // The entry exists although no icon does, so an empty icon list does not prove that no effect
    // is held. The icon, type 11, appears in the test with the unconscious soldier.
    EXPECT_TRUE(auras.stabilised.IsActive());
    EXPECT_TRUE(auras.gui.slots.empty());
}

// --- keyed lists --------------------------------------------------------------------------------

TEST(StatusEffectLists, AKeyHoldsOneEntryAndTheTooltipSumsTheKeys)
{
    CAuraManager auras;
    auras.hitBonused.Add(4, 1.2f, false, 100);
    // Adding under a held key replaces the entry. If it stacked, the sum further down would be 3.6
    // instead of 2.4.
    auras.hitBonused.Add(4, 1.2f, false, 300);
    ASSERT_EQ(auras.hitBonused.subauras.size(), 1u);
    EXPECT_EQ(auras.hitBonused.subauras[0].ticksLeft, 300) << "the new duration";
    auras.hitBonused.Add(5, 1.2f, false, 300);
    EXPECT_EQ(auras.hitBonused.subauras.size(), 2u);
    EXPECT_EQ(Text(auras.hitBonused.tooltip), "2.4");
    EXPECT_FLOAT_EQ(auras.hitBonused.Sum(), 2.4f);

    CAuraManager empty;
    // With no entries the sum is 0 and the product is 1, the neutral values, so a caller can add
    // or multiply them without checking for an empty list.
    EXPECT_EQ(empty.hitBonused.Sum(), 0.0f);
    EXPECT_EQ(empty.psiProtected.Product(), 1.0f);
    EXPECT_EQ(empty.hitBonused.FirstFreeKey(), 0);
    // Keys 0, 1 and 3 leave a gap at 2. The lowest unused key is wanted, not the one after the
    // highest.
    for (int key : {0, 1, 3})
        empty.hitBonused.Add(key, 1.0f, true, 0);
    EXPECT_EQ(empty.hitBonused.FirstFreeKey(), 2);
}

TEST(StatusEffectLists, DurationsCountTicksOrUpdatesByKind)
{
    CAuraManager auras;
    // Both get a duration of 15 and updates of ten ticks, but the hit bonus takes off the elapsed
    // ticks while the forced will takes off 1 per update. The same number therefore lasts 2
    // updates for one and 15 for the other.
    auras.hitBonused.Add(0, 1.0f, false, 15);
    auras.willForced.Add(0, false, 15);
    auras.hitBonused.Update(10);
    EXPECT_EQ(auras.hitBonused.subauras.at(0).ticksLeft, 5) << "ticks: 15 - 10";
    // 5 ticks are left and 10 pass, so the entry ends on going below zero; it need not land on 0
    // exactly.
    auras.hitBonused.Update(10);
    EXPECT_FALSE(auras.hitBonused.IsActive());
    // The loop makes 14 updates, which leaves 1 of the 15.
    for (int update = 1; update < 15; ++update)
        auras.willForced.Update(10);
    EXPECT_TRUE(auras.willForced.IsActive()) << "one per update: 14 updates";
    auras.willForced.Update(10);
    EXPECT_FALSE(auras.willForced.IsActive());
    EXPECT_TRUE(auras.gui.slots.empty());

    // Through the container: 15 updates of ten ticks are 150 ticks.
    CAuraManager ticked;
    ticked.willForced.Add(0, false, 15);
    int ticks = 0;
    // The bound of 1000 keeps an effect that fails to end from hanging the test; the count would
    // then miss 144.
    while (ticked.willForced.IsActive() && ticks < 1000) {
        ticked.Tick();
        ++ticks;
    }
    // The first update comes at tick 4, not 10, so the 15th comes at 4 + 14 * 10 = 144, six ticks
    // short of the full 150.
    EXPECT_EQ(ticks, 144) << "group 4 runs at ticks 4, 14, ... 144";
}

TEST(StatusEffectLists, BlindnessFadesInAndIsCuredAtOnce)
{
    CAuraManager auras;
    // Until the first update the tooltip shows the full strength of 100. From then on the strength
    // is the elapsed share of the length: 10 of 450 ticks give 2.2, 20 give 4.4.
    auras.blinded.Add(0, 100.0f, false, 450);
    EXPECT_EQ(Text(auras.blinded.tooltip), "100.0");
    EXPECT_EQ(Types(auras.gui), std::vector<int>{4});
    // Cleared here because adding the effect also marks the icons changed; otherwise the check
    // after the update would prove nothing.
    auras.gui.ClearChanged();
    auras.blinded.Update(10);
    EXPECT_NEAR(auras.blinded.subauras[0].strength, 10.0f * 100.0f / 450.0f, 1e-4);
    EXPECT_EQ(Text(auras.blinded.tooltip), "2.2");
    EXPECT_TRUE(auras.gui.IsChanged()) << "every update of a timed blindness is a change";
    auras.blinded.Update(10);
    EXPECT_NEAR(auras.blinded.subauras[0].strength, 20.0f * 100.0f / 450.0f, 1e-4);

    // A loaded entry of no length takes its full strength instead of dividing by 0.
    auras.blinded.subauras[0].tickCount = 0;
    auras.blinded.subauras[0].ticksLeft = 50;
    // 50 ticks were left, so the entry outlives this update and its strength can still be read.
    auras.blinded.Update(10);
    EXPECT_EQ(auras.blinded.subauras[0].strength, 100.0f);

    // A second, infinite entry under another key shows that Cure() empties the whole list and does
    // not wait for timed entries or skip untimed ones.
    auras.blinded.Add(1, 5.0f, true, 0);
    auras.blinded.Cure();
    EXPECT_FALSE(auras.blinded.IsActive());
    EXPECT_TRUE(auras.gui.slots.empty());
}

// Cloaks, EMP shocks and heal bonuses count a key only while it is valid; timed heal bonuses stack.
TEST(StatusEffectLists, KeysCountOnlyWhileValidWhereTheRecordSaysSo)
{
    CAuraManager auras;
    // Timed heal bonuses go in without a key, so two of them stand side by side and Remove(0)
    // takes just the one added under key 0.
    auras.healBonused.AddTimed(1.5f, 2);
    auras.healBonused.AddTimed(2.0f, 40);
    auras.healBonused.Add(0, 1.1f);
    EXPECT_EQ(auras.healBonused.subauras.size(), 3u);
    EXPECT_TRUE(auras.healBonused.Remove(0));
    EXPECT_FALSE(auras.healBonused.Remove(0)) << "the timed entries hold no key";
    // The values multiply: 1.5 * 2.0 = 3.0, where a sum would show 3.5. The removed 1.1 no longer
    // counts.
    EXPECT_EQ(Text(auras.healBonused.tooltip), "3.0");
    auras.healBonused.Update(10);
    auras.healBonused.Update(10);
    EXPECT_EQ(auras.healBonused.subauras.size(), 1u) << "one per update: 2 ends at the second";
    auras.cloaked.Add(3, 2, 0.5f);
    auras.cloaked.Add(4, 2, 0.5f);
    auras.cloaked.Add(5, 1, 0.1f);
    // The second argument of Add() is what Product() selects by. The two entries of 2 give 0.5 *
    // 0.5 = 0.25, the entry of 1 is left out, and a value nobody holds gives the neutral 1.
    EXPECT_FLOAT_EQ(auras.cloaked.Product(2), 0.25f);
    EXPECT_FLOAT_EQ(auras.cloaked.Product(3), 1.0f);
    for (int i = 0; i < 100; ++i)
        auras.cloaked.Update(10);
    EXPECT_EQ(auras.cloaked.subauras.size(), 3u) << "cloaks last until removed";
}

// --- with soldiers ------------------------------------------------------------------------------

class StatusEffects : public UnitWorld
{
protected:
    // Takes the units off the map before the base class tears the world down. The null check
    // covers a test that has no unit manager at this point.
    void TearDown() override
    {
        if (mng)
            mng->UnplaceAllUnits();
        UnitWorld::TearDown();
    }
    // A reference into the strategic character's health, not a copy, so damage done by an effect
    // shows up in it at once.
    static CUnitHealth& Health(CTactUnit& u) { return u.GetStratUnit()->GetCharacter()->health; }
    // Temporary damage up to the maximum: unconscious.
    static void KnockOut(CTactUnit& u)
    {
        // Adds just what is missing, so that permanent and temporary damage together reach the
        // maximum: with 1000 points and 30 permanent damage that is 970. A failed assertion leaves
        // this helper but not the calling test.
        CUnitHealth& h = Health(u);
        h.AddDamage(0, h.GetMaxHitPoints() - h.GetDamage(CUnitHealth::PERMANENT) - h.GetDamage(CUnitHealth::TEMPORARY), 0);
        ASSERT_EQ(h.GetState(), CUnitHealth::STATE_UNCONSCIOUS);
    }
    // The table row ties training 1 at level 1 to the ability and goes in before the grant. The
    // closing check makes a grant without effect fail here instead of later, as a puzzling result
    // in the test.
    void GrantAbility(CTactUnit& u, int ability)
    {
        CTrainAbilRecord row;
        row.trainingKind = 1;
        row.level = 1;
        row.abilityKind = ability;
        db().trainAbilTable.Records().push_back(row);
        u.GetStratUnit()->GetCharacter()->trainings.GrantAbility(ability);
        ASSERT_TRUE(u.GetStratUnit()->GetCharacter()->trainings.HasAbility(ability));
    }
};

TEST_F(StatusEffects, BurningTakesItsDamageEveryUpdateAndShowsItPerSecond)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CUnitHealth& h = Health(u);
    // High enough that the 90 points dealt in this test leave the soldier on its feet.
    h.SetMaxHitPoints(1000);
    u.auraManager.burning.Add(3, 1.0f, 1.0f, 1.0f, false, 25);
    // The strengths are damage per tick and the tooltip is per second: 1.0 at 30 ticks a second
    // gives 30.0.
    EXPECT_EQ(Text(u.auraManager.burning.tooltip), "30.0 / 30.0 / 30.0");
    EXPECT_EQ(u.auraManager.gui.GetSlotText(0).GetLength(), u.auraManager.burning.tooltip.GetText().GetLength());
    // The third update has only 5 of the 25 ticks left but still deals damage for all ten, so the
    // total is 30 and not 25. Poisoning differs here: its last update is cut to the ticks left.
    for (int update = 1; update <= 3; ++update) {
        u.auraManager.burning.Update(10);
        EXPECT_EQ(h.GetDamage(CUnitHealth::PERMANENT), 10 * update) << update;
        EXPECT_EQ(h.GetDamage(CUnitHealth::TEMPORARY), 10 * update) << update;
        EXPECT_EQ(h.GetDamage(CUnitHealth::STUN), 10 * update) << update;
    }
    EXPECT_FALSE(u.auraManager.burning.IsActive()) << "25 ticks: gone after the third update";
    EXPECT_TRUE(u.auraManager.gui.slots.empty());
}

TEST_F(StatusEffects, ParalysisChecksFirstAtHalfItsLengthAndEndsByChanceOrTime)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CAuraManagerParalyzed& p = u.auraManager.paralyzed;
    // Probability 1 never ends early: the checks show where they come.
    p.Start(450, 5.0f, 1.0f);
    EXPECT_EQ(Types(u.auraManager.gui), std::vector<int>{8});
    // Collects the ticks left whenever the check level moves, which marks an update that made a
    // check.
    std::vector<int> checks;
    int level = p.paralyzeTickCheck;
    while (p.IsActive()) {
        p.Update(10);
        if (p.paralyzeTickCheck != level)
            checks.push_back(p.paralyzeTicksLeft);
        level = p.paralyzeTickCheck;
    }
    // Half of 450 is 225, and in steps of ten the count first falls to or below that at 220. Later
    // checks follow at about half of what was left, down to 0.
    EXPECT_EQ(checks, (std::vector<int>{220, 110, 50, 20, 10, 0}));
    EXPECT_TRUE(u.auraManager.gui.slots.empty());
    // A chance that never holds ends it at the first check, not before.
    p.Start(450, 5.0f, -1.0f);
    // 22 updates take 220 ticks and leave 230, still above the first check at 225. The next update
    // reaches 220 and draws; a probability of -1 lies below every draw, so the paralysis ends.
    for (int update = 0; update < 22; ++update)
        p.Update(10);
    EXPECT_TRUE(p.IsActive());
    p.Update(10);
    EXPECT_FALSE(p.IsActive());
    // A paralysis of 0.8 ends at its first check exactly when the draw is above 0.8.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        p.Start(450, 5.0f, 0.8f);
        for (int update = 0; update < 22; ++update)
            p.Update(10);
        // Seeding twice with the same value lets the test take the draw first and then have the
        // update meet the same one. This holds while the update's check uses the first number
        // after the seed; an extra draw before it would break the prediction.
        olk::SRand(seed);
        const bool ends = float(olk::Rand()) / 32768.0f > 0.8f;
        olk::SRand(seed);
        p.Update(10);
        EXPECT_EQ(p.IsActive(), !ends) << seed;
    }
}

TEST_F(StatusEffects, PoisoningRatesAddUpAndALongerOneLengthensIt)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CUnitHealth& h = Health(u);
    // Keeps the soldier far from its limit, so that the damage figures depend on the poison alone.
    h.SetMaxHitPoints(100000);
    CAuraManagerPoisoned& p = u.auraManager.poisoned;
    p.Start(450, 100.0f, 100.0f, 100.0f);
    EXPECT_FLOAT_EQ(p.poisonPermDamage, 100.0f / 450.0f);
    // 100 points over 450 ticks are 0.222 a tick, and at 30 ticks a second 6.7.
    EXPECT_EQ(Text(p.tooltip), "6.7 / 6.7 / 6.7");
    // Three rates of 0.222 over 450 ticks come to about 300. The expected value repeats the float
    // steps and the cut to int, because rounding could otherwise put the result one lower.
    EXPECT_EQ(p.GetRemainingDamage(), int(3.0f * (100.0f / 450.0f) * 450.0f));
    // 25 updates take 250 of the 450 ticks and leave 200.
    for (int i = 0; i < 25; ++i)
        p.Update(10);
    ASSERT_EQ(p.GetTicksLeft(), 200);
    // 300 points over 300 ticks add 1.0 to the permanent rate. The new length is longer than the
    // 200 left, so the count rises to 300, and the total becomes the 100 ticks gained, not the
    // full length.
    p.Start(300, 300.0f, 0.0f, 0.0f);
    EXPECT_EQ(p.GetTicksLeft(), 300);
    EXPECT_EQ(p.GetTicksTotal(), 100);
    EXPECT_FLOAT_EQ(p.poisonPermDamage, 100.0f / 450.0f + 1.0f);
    // Brings the count back to 200, so that the next poisoning of 100 ticks is the shorter one. It
    // adds another 1.0 to the rate and leaves both the count and the total alone.
    for (int i = 0; i < 10; ++i)
        p.Update(10);
    p.Start(100, 100.0f, 0.0f, 0.0f);
    EXPECT_EQ(p.GetTicksLeft(), 200) << "a shorter one only adds its rates";
    EXPECT_EQ(p.GetTicksTotal(), 100);
    EXPECT_FLOAT_EQ(p.poisonPermDamage, 100.0f / 450.0f + 2.0f);

    // The last update deals only what is left; then the icon goes.
    p.poisonTicksLeft = 4;
    const int before = h.GetDamage(CUnitHealth::PERMANENT);
    p.Update(10);
    EXPECT_FALSE(p.IsActive());
    // The count stops at 0 and does not go on to -6, though ten ticks passed with 4 left.
    EXPECT_EQ(p.GetTicksLeft(), 0);
    // 4 ticks of about 2.22 (a full update would be 22), with the fraction carried before.
    EXPECT_GE(h.GetDamage(CUnitHealth::PERMANENT) - before, 8);
    EXPECT_LE(h.GetDamage(CUnitHealth::PERMANENT) - before, 9);
    EXPECT_TRUE(u.auraManager.gui.slots.empty());

    // A poisoning of no ticks counts as one: its whole amount at once, no division by zero.
    p.Start(0, 30.0f, 0.0f, 0.0f);
    EXPECT_EQ(p.GetTicksLeft(), 1);
    const int perm = h.GetDamage(CUnitHealth::PERMANENT);
    // 30 points over one tick are a rate of 30. Ten ticks pass, but just one is left, so 30 points
    // are dealt and not 300.
    p.Update(10);
    EXPECT_EQ(h.GetDamage(CUnitHealth::PERMANENT) - perm, 30);
}

TEST_F(StatusEffects, AnUnconsciousSoldierBleedsUntilStabilisedAndFallsUnlessItMovesWhenRed)
{
    struct Case
    {
        bool moveWhenRed;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.moveWhenRed);
        // Clears the soldier of the round before off the map, so that field (2, 2) is free again.
        mng->UnplaceAllUnits();
        CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
        if (c.moveWhenRed)
            GrantAbility(u, CAuraManagerIncapacitated::ABILITY_MOVE_WHEN_RED);
        CUnitHealth& h = Health(u);
        h.SetMaxHitPoints(1000);
        CAuraManager& a = u.auraManager;
        // On a conscious soldier the update changes nothing; the effect is switched on by the
        // health state and not by a call to start it.
        a.incapacitated.Update(10);
        EXPECT_FALSE(a.incapacitated.IsActive());
        KnockOut(u);
        for (int update = 0; update < 3; ++update) {
            // The same 2 points go through a copy of the health, so the expectation follows
            // whatever AddDamage() makes of them and not a fixed sum.
            CUnitHealth expected = h;
            expected.AddDamage(2, 0, 0);
            a.incapacitated.Update(10);
            EXPECT_EQ(h.GetDamage(CUnitHealth::PERMANENT), expected.GetDamage(CUnitHealth::PERMANENT)) << update;
        }
        EXPECT_TRUE(a.incapacitated.IsActive());
        EXPECT_EQ(Types(a.gui), std::vector<int>{1});
        // 2 points per update of ten ticks, at three updates a second, are 6.0.
        EXPECT_EQ(Text(a.incapacitated.tooltip), "6.0");
        // The ability to move when red spares the soldier the fall but not the bleeding: the
        // damage, icon and tooltip checks above are the same in both rounds.
        EXPECT_EQ(u.falling, !c.moveWhenRed) << "knocked down";

        a.stabilised.Add(0, false, 10);
        // Type 11 takes the place of type 1 while a stabilisation is held. Two icons side by side
        // would mean that the swap had failed.
        EXPECT_EQ(Types(a.gui), std::vector<int>{11});
        const int perm = h.GetDamage(CUnitHealth::PERMANENT);
        a.incapacitated.Update(10);
        EXPECT_EQ(h.GetDamage(CUnitHealth::PERMANENT), perm) << "a stabilised soldier does not bleed";
        a.stabilised.Update(10);
        EXPECT_FALSE(a.stabilised.IsActive());
        EXPECT_EQ(Types(a.gui), std::vector<int>{1}) << "the last stabilisation ran out";
        // The second way to lose a stabilisation: an infinite one taken away by its key. As with
        // the one that ran out, the unconscious icon must return without an update of the
        // incapacitated member.
        a.stabilised.Add(2, true, 0);
        a.stabilised.Remove(2);
        EXPECT_EQ(Types(a.gui), std::vector<int>{1}) << "removed";

        // Without the temporary damage just the few points of bleeding remain, far below 1000, so
        // the soldier wakes.
        h.HealDamage(CUnitHealth::TEMPORARY);
        ASSERT_NE(h.GetState(), CUnitHealth::STATE_UNCONSCIOUS);
        // The effect notices the recovery at its next update; healing alone does not remove the
        // icon.
        a.incapacitated.Update(10);
        EXPECT_FALSE(a.incapacitated.IsActive());
        EXPECT_TRUE(a.gui.slots.empty());
        u.falling = false;
    }
}

TEST_F(StatusEffects, AStunIsLoggedOncePerStun)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CUnitHealth& h = Health(u);
    h.SetMaxHitPoints(100);
    // Counts the log entries over the whole test, so the expected number grows by one with each
    // stun.
    const auto stuns = [&] {
        int n = 0;
        for (const std::string& type : LoggedTypes())
            n += type == "UNIT_WAS_INCAPACITATED";
        return n;
    };
    for (int stun = 1; stun <= 2; ++stun) {
        // 200 points of stun against a maximum of 100 stun the soldier whatever else it carries.
        h.AddDamage(0, 0, 200);
        ASSERT_EQ(h.GetState(), CUnitHealth::STATE_STUNNED);
        // Three updates of one stun must leave one entry: it is logged as the stun begins, not
        // while it lasts.
        for (int update = 0; update < 3; ++update)
            u.auraManager.stunned.Update(10);
        EXPECT_EQ(stuns(), stun);
        EXPECT_EQ(Types(u.auraManager.gui), std::vector<int>{3});
        EXPECT_TRUE(u.falling);
        h.HealDamage(CUnitHealth::STUN);
        // This update sees the recovery and ends the effect. It has to come before the next stun,
        // which could otherwise pass for the same one and go unlogged.
        u.auraManager.stunned.Update(10);
        EXPECT_FALSE(u.auraManager.stunned.IsActive());
        EXPECT_TRUE(u.auraManager.gui.slots.empty());
        // Reset by hand, so that the second round's check proves a new fall and not the old one.
        u.falling = false;
    }
}

TEST_F(StatusEffects, ASafetyNetPullsAnUnconsciousUnitToEachCasterOnce)
{
    CTactUnit& ann = Soldier(PLAYER_SQUAD, u"Ann", F(2, 2));
    CTactUnit& ben = Soldier(PLAYER_SQUAD, u"Ben", F(14, 2));
    CTactUnit& tim = Soldier(PLAYER_SQUAD, u"Tim", F(8, 8));
    // Created without a field, so it is a known unit that stands nowhere on the map.
    CTactUnit& gone = Soldier(PLAYER_SQUAD, u"Gone");
    CAuraManager& a = tim.auraManager;
    // The casters are served in the order they were added. The one off the map goes first on
    // purpose, to show that it does not block those behind it.
    a.safetyNetted.Add(gone.id);
    a.safetyNetted.Add(ann.id);
    a.safetyNetted.Add(ben.id);
    a.safetyNetted.Add(ann.id);
    a.safetyNetted.Add(tim.id);
    // Five calls leave three entries: the second one for Ann and the unit's own id are refused.
    ASSERT_EQ(a.safetyNetted.safetyNets.size(), 3u) << "once per caster, never its own";

    a.safetyNetted.Update(10);
    EXPECT_EQ(tim.currentData->field, F(8, 8)) << "a conscious unit stays";
    KnockOut(tim);
    // Runs before the net's update, so the unit is already marked incapacitated when the net looks
    // at it.
    a.incapacitated.Update(10);
    const auto distance = [](const CTactUnit& x, const CTactUnit& y) {
        return x.GetWorldPosition().Distance(y.GetWorldPosition());
    };
    a.safetyNetted.Update(10);
    EXPECT_LT(distance(tim, ann), 150.0f) << "next to the first caster on the map";
    EXPECT_FALSE(a.safetyNetted.safetyNets[0].used) << "a caster off the map is passed over";
    // One update makes at most one pull, and a used caster is not tried again, so the second
    // update goes on to Ben.
    a.safetyNetted.Update(10);
    EXPECT_LT(distance(tim, ben), 150.0f) << "then next to the second";
    const SFieldId at = tim.currentData->field;
    // Ann and Ben are used and the third caster is still off the map, so the unconscious unit
    // stays where it is.
    a.safetyNetted.Update(10);
    EXPECT_EQ(tim.currentData->field, at) << "both used";
}

TEST_F(StatusEffects, TheBestEnemyBonusCasterIsTheFirstOfTheHighest)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& one = Soldier(PLAYER_SQUAD, u"One", F(4, 2));
    CTactUnit& two = Soldier(PLAYER_SQUAD, u"Two", F(6, 2));
    EXPECT_EQ(u.auraManager.enemyBonused.GetBestCaster(), nullptr);
    SetSkill(one, 12, 40);
    SetSkill(two, 12, 40);
    // The id is stored without a check and counts among the three entries below; it is skipped
    // when the best caster is looked up.
    u.auraManager.enemyBonused.Add(999);   // unknown: passed over
    u.auraManager.enemyBonused.Add(one.id);
    u.auraManager.enemyBonused.Add(two.id);
    // The unit's own id is refused, which is why four calls leave three entries.
    u.auraManager.enemyBonused.Add(u.id);
    EXPECT_EQ(u.auraManager.enemyBonused.enemyBonuses.size(), 3u);
    // Both have 40, and the tie goes to the one added first. A later caster must be strictly
    // better to win, as 41 is below.
    EXPECT_EQ(u.auraManager.enemyBonused.GetBestCaster(), &one);
    SetSkill(two, 12, 41);
    EXPECT_EQ(u.auraManager.enemyBonused.GetBestCaster(), &two);
}

// --- panic and confusion ------------------------------------------------------------------------

TEST(StatusEffectPanic, PanicsEndOneByOneAndTheIconWithTheLast)
{
    CAuraManager auras;
    // Panics have no key, so three calls make three entries that share one icon, type 16.
    auras.panicked.Start(100.0f, false, 300);
    auras.panicked.Start(100.0f, false, 100);
    auras.panicked.Start(100.0f, true, 0);
    EXPECT_EQ(Types(auras.gui), std::vector<int>{16});
    for (int i = 0; i < 10; ++i)
        auras.panicked.Tick(10);
    EXPECT_EQ(auras.panicked.panickeds.size(), 2u);
    EXPECT_EQ(Types(auras.gui), std::vector<int>{16});
    for (int i = 0; i < 20; ++i)
        auras.panicked.Tick(10);
    EXPECT_EQ(auras.panicked.panickeds.size(), 1u) << "the infinite one stays";
    // Ends the infinite panic too, which no number of ticks would.
    auras.panicked.Clear();
    EXPECT_FALSE(auras.panicked.IsActive());
    EXPECT_TRUE(auras.gui.slots.empty());

    // Panics of 300 and 100: after 100 ticks the longer one still shows the icon, 200 later it goes.
    auras.panicked.Start(100.0f, false, 300);
    auras.panicked.Start(100.0f, false, 100);
    for (int i = 0; i < 10; ++i)
        auras.panicked.Tick(10);
    EXPECT_EQ(auras.panicked.panickeds.size(), 1u);
    EXPECT_EQ(Types(auras.gui), std::vector<int>{16});
    // 10 and 19 ticks of ten make 290 of 300, so the icon must hold until the very next one.
    for (int i = 0; i < 19; ++i)
        auras.panicked.Tick(10);
    EXPECT_EQ(Types(auras.gui), std::vector<int>{16}) << "290 ticks";
    auras.panicked.Tick(10);
    EXPECT_FALSE(auras.panicked.IsActive());
    EXPECT_TRUE(auras.gui.slots.empty());
}

TEST(StatusEffectConfusion, ChecksComeAtHalvedLevelsAndItEndsAtZero)
{
    CAuraManager auras;
    CAuraManagerConfused& c = auras.confused;
    c.Start(1, 3.7f, 1.0f);
    // The strength of 3.7 is cut to a whole number, not rounded.
    EXPECT_EQ(Text(c.tooltip), "3");
    c.Tick(10);
    EXPECT_FALSE(c.IsActive()) << "a 1-tick confusion ends on its first tick";

    c.Start(450, 1.0f, 1.0f);
    std::vector<int> checks;
    int level = c.confuseTickCheck;
    int ticks = 0;
    while (c.IsActive()) {
        c.Tick(10);
        ticks += 10;
        // The second condition records the end at 0 even if the check level did not move in that
        // tick.
        if (c.confuseTickCheck != level || (c.confuseTicksLeft <= level && c.confuseTicksLeft == 0))
            checks.push_back(c.confuseTicksLeft);
        level = c.confuseTickCheck;
    }
    // The same rhythm as paralysis: from 450 the first check level is 225, first reached at 220. A
    // probability of 1 lets it run through to 0.
    EXPECT_EQ(checks, (std::vector<int>{220, 110, 50, 20, 10, 0}));
    EXPECT_EQ(ticks, 450);
    EXPECT_TRUE(auras.gui.slots.empty());

    c.Start(50, 1.0f, 1.0f);
    // The count may pass zero in one step: 50 left and 100 elapsed end it.
    c.Tick(100);
    EXPECT_FALSE(c.IsActive()) << "more elapsed than left";
}

// --- records ------------------------------------------------------------------------------------

namespace {

// Open and close are set together with the direction, so one call handles a whole record from
// start to end.
constexpr int SAVE = lsSave | lsOpen | lsClose;
constexpr int LOAD = lsLoad | lsOpen | lsClose;

// An entry in every member.
void FillEveryMember(CAuraManager& a)
{
    // Not a multiple of ten, so a lost counter would run the groups out of step after loading and
    // show up in the comparison.
    a.tickCounter = 17;
    a.blinded.Add(0, 100.0f, false, 450);
    a.burning.Add(10000, 1.0f, 0.5f, 0.25f, false, 200);
    a.cloaked.Add(1, 2, 0.5f);
    a.confused.Start(300, 4.0f, 1.0f);
    // Set field by field, with the ticks left equal to the total of 40 and the check level at half
    // of it.
    a.controlled.controlled = true;
    a.controlled.controlledTicksLeft = a.controlled.controlledTicksTotal = 40;
    a.controlled.controlledTickCheck = 20;
    a.controlled.controlledProbability = 1.0f;
    a.controlling.controlling = true;
    a.controlling.controllingTargetId = 3;
    a.dmgBonused.Add(3, 1.5f, false, 300);
    a.empShocked.Add(0, 1.0f);
    a.healBonused.AddTimed(1.25f, 30);
    a.hitBonused.Add(0, 1.2f, false, 40);
    // Stays off, but the member still has to appear in the record.
    a.incapacitated.incapacitated = false;
    a.interferred.Add(2, 1.0f, true, 0);
    a.panicked.Start(100.0f, false, 300);
    a.paralyzed.Start(450, 2.0f, 1.0f);
    a.poisoned.Start(450, 100.0f, 100.0f, 100.0f);
    a.psiProtected.Add(0, 0.5f, false, 70);
    a.quickened.Add(0, 1.5f, false, 20);
    a.safetyNetted.Add(4);
    a.skillBonused.Add(0, 3, 5.0f, false, 6, true, 2);
    a.stabilised.Add(0, false, 100);
    a.stealthBonused.Add(0, 0.75f, true, 0);
    a.stunned.stunned = false;
    a.syphoned.syphoned = true;
    a.syphoned.syphonStrength = 0.5f;
    a.willForced.Add(0, false, 15);
    a.leadershipped.Add(5, 1.0f, false, 8);
    a.enemyBonused.Add(6);
    a.vividImaged.Add(0, false, 12);
}

std::string Save(CAuraManager& a)
{
    return mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(a.LoadSave(SAVE, s, "auraManager", lsmState), 0); });
}

// Hands the result back instead of checking it, because some callers expect a failure.
int Load(CAuraManager& a, const std::string& text)
{
    mdstest::Reading in(text, true);
    return a.LoadSave(LOAD, &in.stream, "auraManager", lsmState);
}

}   // namespace

TEST(StatusEffectRecords, EveryMemberSavesLoadsAndSavesAlikeAndTicksOnAlike)
{
    CAuraManager saved;
    FillEveryMember(saved);
    const std::string text = Save(saved);
    size_t at = 0;
    // The search goes on from the last hit, so this list checks the order of the members as well
    // as their presence. The blanks around the name keep it from matching inside a longer one.
    for (const char* key : {"tickCounter", "gui", "blinded", "burning", "cloaked", "confused", "controlled",
                            "controlling", "dmgBonused", "empShocked", "healBonused", "hitBonused", "incapacitated",
                            "interferred", "panicked", "paralyzed", "poisoned", "psiProtected", "quickened",
                            "safetyNetted", "skillBonused", "stabilised", "stealthBonused", "stunned", "syphoned",
                            "willForced", "leadershipped", "enemyBonused", "vividImaged"}) {
        const size_t next = text.find(std::string(" ") + key + " ", at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next + 1;
    }
    for (const char* key : {"(int&)skill", "subauras", "panickeds", "damageBonuses", "safetyNets", "leaderships",
                            "enemyBonuses", "SVividImage", "confuseTickCheck", "poisonTicksTotal", "maxStrength"})
        EXPECT_NE(text.find(key), std::string::npos) << key;

    CAuraManager loaded;
    ASSERT_EQ(Load(loaded, text), 0);
    // Saving the loaded copy must give the same text, which covers the saved fields without
    // comparing them one by one.
    EXPECT_EQ(Save(loaded), text);
    EXPECT_EQ(Text(loaded.burning.tooltip), Text(saved.burning.tooltip)) << "tooltips are built anew";
    EXPECT_EQ(Types(loaded.gui), Types(saved.gui));
    // 100 ticks give each of the ten groups ten turns. Some durations, such as the 20 of the
    // quickening, end on the way, so endings are compared too.
    for (int tick = 0; tick < 100; ++tick) {
        saved.Tick();
        loaded.Tick();
    }
    EXPECT_EQ(Save(loaded), Save(saved));
    EXPECT_EQ(loaded.tickCounter, 117);

    // A record cut short fails the load.
    for (size_t cut : {size_t(10), text.size() / 3, text.size() - 5}) {
        CAuraManager broken;
        olk::CAssertReturnScope scope;
        EXPECT_NE(Load(broken, text.substr(0, cut)), 0) << cut;
    }
}

TEST(StatusEffectRecords, LoadedValuesTheEffectsCannotRunOnFallBack)
{
    CAuraManager saved;
    saved.hitBonused.Add(4, 1.0f, false, 40);
    // Pushed straight into the list, because Add() would replace the entry. The different strength
    // shows which of the two survives the load.
    saved.hitBonused.subauras.push_back(saved.hitBonused.subauras[0]);
    saved.hitBonused.subauras.back().strength = 9.0f;
    saved.healBonused.AddTimed(1.5f, 3);
    saved.healBonused.AddTimed(1.5f, 3);
    saved.blinded.Add(0, 60.0f, false, 100);
    saved.tickCounter = 2147483647;
    const std::string text = Save(saved);

    CAuraManager loaded;
    {
        olk::CAssertReturnScope scope;
        ASSERT_EQ(Load(loaded, text), 0);
    }
    ASSERT_EQ(loaded.hitBonused.subauras.size(), 1u) << "a key held twice keeps its first entry";
    EXPECT_EQ(loaded.hitBonused.subauras[0].strength, 1.0f);
    EXPECT_EQ(loaded.healBonused.subauras.size(), 2u) << "entries without a key stack";

    // A counter at its end goes on at 0; a length of 0 and a count below 0 end or hold without a
    // division by zero.
    loaded.blinded.subauras[0].tickCount = 0;
    // Set to 0, so that the 60 expected at the end can only come from an update.
    loaded.blinded.subauras[0].strength = 0.0f;
    loaded.hitBonused.subauras[0].ticksLeft = -5;
    loaded.Tick();
    EXPECT_EQ(loaded.tickCounter, 0);
    EXPECT_TRUE(loaded.hitBonused.IsActive()) << "group 0 ran; hit bonuses run in group 2";
    // The counter stands at 0, and two more ticks bring it to 2, the group of the hit bonuses.
    loaded.Tick();
    loaded.Tick();
    EXPECT_FALSE(loaded.hitBonused.IsActive()) << "a negative count ends at the next update";
    // Takes the counter on to 10, so that by now each of the groups 0 to 9 has had its turn, the
    // one with blindness among them.
    for (int tick = 0; tick < 8; ++tick)
        loaded.Tick();
    EXPECT_EQ(loaded.blinded.subauras.at(0).strength, 60.0f) << "its full strength";
}
