/*
 * Checks a unit's hit points, which are a maximum reduced by three layers of damage: 1 permanent,
 * 2 temporary, 3 stun. Adding damage settles the layers, and the state, hit points, status keys,
 * tooltip and healing times follow from them. Healing over hours is checked on the permanent layer
 * and books its hours with the owning character. The last tests cover the time texts and the check
 * that a translated format fits its arguments.
 */
#include "game/strat/people/CUnitHealth.h"

#include "game/strat/people/CCharacter.h"
#include "game/strat/people/UnitTexts.h"
#include "tests/game/strat/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using unittest::Text;

namespace {

CUnitHealth Damaged(int maximum, int permanent, int temporary, int stun)
{
    CUnitHealth health;
    health.SetMaxHitPoints(maximum);
    health.AddDamage(permanent, temporary, stun);
    return health;
}

}   // namespace

TEST(CUnitHealth, NewHealthIsFullAndConscious)
{
    CUnitHealth health;
    EXPECT_EQ(health.GetMaxHitPoints(), 1000);
    EXPECT_EQ(health.GetHitPoints(), 1000);
    EXPECT_EQ(health.GetState(), CUnitHealth::STATE_CONSCIOUS);
    EXPECT_EQ(health.GetHealthLevel(), 0);
}

TEST(CUnitHealth, LayersGiveStateAndCurrentHitPoints)
{
    // The states are written as numbers: 0 conscious, 1 stunned, 2 unconscious, 3 dead.
    struct Case { int maximum, permanent, temporary, stun; int state, perm, temp, stunOut, current; };
    // Temporary damage that doesn't fit turns into permanent damage. With 30 permanent and 80
    // temporary of 100, 10 are over: permanent becomes 40 and temporary fills the other 60. With
    // 60 and 80 the excess is 40, so permanent reaches 100 and the unit is dead.
    const Case cases[] = {
        {100, 0, 120, 0, 2, 20, 80, 0, 0},       // temporary beyond the maximum: unconscious
        {100, 30, 80, 0, 2, 40, 60, 0, 0},
        {100, 60, 80, 0, 3, 100, 0, 0, 0},       // the excess reaches the maximum: dead
        {100, 60, 80, 15, 3, 100, 0, 15, 0},     // dead by temporary damage keeps the stun
        {100, 10, 10, 90, 1, 10, 10, 90, 0},     // stunned
        {100, 10, 10, 80, 1, 10, 10, 80, 0},     // exactly zero left is stunned too
        {100, 10, 10, 20, 0, 10, 10, 20, 60},
        {100, 100, 0, 5, 3, 100, 0, 0, 0},       // permanent damage at the maximum
        {100, 250, 30, 5, 3, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maximum << " " << c.permanent << " " << c.temporary
                                        << " " << c.stun);
        CUnitHealth health = Damaged(c.maximum, c.permanent, c.temporary, c.stun);
        EXPECT_EQ(health.GetState(), c.state);
        EXPECT_EQ(health.GetDamage(1), c.perm);
        EXPECT_EQ(health.GetDamage(2), c.temp);
        EXPECT_EQ(health.GetDamage(3), c.stunOut);
        EXPECT_EQ(health.GetHitPoints(), c.current);
    }
}

TEST(CUnitHealth, HugeDamageSaturatesInsteadOfOverflowing)
{
    // A second INT_MAX on top of the first would overflow a signed int, so the sum has to stop at
    // the limit. The temporary excess raises the permanent layer to the maximum of 1000 and no
    // further.
    CUnitHealth health;
    health.AddDamage(0, INT_MAX, INT_MAX);
    health.AddDamage(0, INT_MAX, INT_MAX);
    EXPECT_EQ(health.GetState(), CUnitHealth::STATE_DEAD);
    EXPECT_EQ(health.GetDamage(1), 1000);

    // Stun isn't cut to the maximum of 1000, and even this much of it doesn't kill.
    CUnitHealth stunned;
    stunned.AddDamage(0, 0, INT_MAX);
    stunned.AddDamage(0, 0, INT_MAX);
    EXPECT_EQ(stunned.GetState(), CUnitHealth::STATE_STUNNED);
    EXPECT_EQ(stunned.GetDamage(3), INT_MAX);
}

TEST(CUnitHealth, DamageLayerIsWhatTheLayerReallyTakes)
{
    const CUnitHealth health = Damaged(100, 50, 30, 40);
    // The layers are served in order from 100 points: 50 permanent, 30 temporary, then 20 of the
    // 40 stun, as no more is left. Layer 4 is what remains healthy, and the numbers 0 and 5 name
    // no layer and give 0.
    EXPECT_EQ(health.GetDamageLayer(1), 50);
    EXPECT_EQ(health.GetDamageLayer(2), 30);
    EXPECT_EQ(health.GetDamageLayer(3), 20);
    EXPECT_EQ(health.GetDamageLayer(4), 0);
    EXPECT_EQ(health.GetDamageLayer(0), 0);
    EXPECT_EQ(health.GetDamageLayer(5), 0);
    const CUnitHealth light = Damaged(100, 10, 20, 5);
    EXPECT_EQ(light.GetDamageLayer(4), 65);
}

TEST(CUnitHealth, HealthLevelUsesSinglePrecisionFactors)
{
    struct Case { int current; int level; const char* key; const char* shortKey; };
    // The rows sit on both sides of each limit. 90 and 70 still get the better level, while 50 and
    // 25 get the worse one. That fits a strict comparison with float factors: 0.9f and 0.7f lie a
    // little below their decimal values, 0.5f and 0.25f are exact.
    const Case cases[] = {{100, 0, "ID_HEALTHY", "ID_HEALTHY"},   {90, 1, "ID_STRATCHED", "ID_HEALTHY"},
                          {89, 2, "ID_INJURED", "ID_INJURED"},    {70, 2, "ID_INJURED", "ID_INJURED"},
                          {69, 3, "ID_WOUNDED", "ID_INJURED"},    {51, 3, "ID_WOUNDED", "ID_INJURED"},
                          {50, 4, "ID_HARMED", "ID_INJURED"},     {26, 4, "ID_HARMED", "ID_INJURED"},
                          {25, 5, "ID_MAULED", "ID_INJURED"},     {1, 5, "ID_MAULED", "ID_INJURED"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        const CUnitHealth health = Damaged(100, 100 - c.current, 0, 0);
        EXPECT_EQ(health.GetHealthLevel(), c.level);
        EXPECT_STREQ(health.GetStatusKey(), c.key);
        EXPECT_STREQ(health.GetShortStatusKey(), c.shortKey);
    }
    // The state goes before the level. The short key doesn't tell stunned from unconscious.
    EXPECT_STREQ(Damaged(100, 0, 0, 100).GetStatusKey(), "ID_STUNNED");
    EXPECT_STREQ(Damaged(100, 0, 0, 100).GetShortStatusKey(), "ID_UNCONSCIOUS");
    EXPECT_STREQ(Damaged(100, 0, 120, 0).GetStatusKey(), "ID_UNCONSCIOUS");
    EXPECT_STREQ(Damaged(100, 100, 0, 0).GetStatusKey(), "ID_DEAD");
    EXPECT_STREQ(Damaged(100, 100, 0, 0).GetShortStatusKey(), "ID_DEAD");
}

TEST(CUnitHealth, HealingRemovesSinglePrecisionPercentages)
{
    struct Case { int hours; float factor; int permanentLeft; };
    // An hour heals about 0.8 percent of the maximum, not of the damage, cut to a whole number.
    // Ten hours at factor 2 take 159 and leave 500 - 159 = 341. A hundred hours would take more
    // than the 500 there are, so the layer stops at 0.
    const Case cases[] = {{1, 1.0f, 493},   // 7 healed: the product is a little below 8
                          {10, 1.0f, 421},  // 79 healed
                          {1, 0.0f, 493},   // no factor counts as 1
                          {1, -2.0f, 493},
                          {10, 2.0f, 341},  // 159 healed
                          {100, 1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hours << "h x" << c.factor);
        CUnitHealth health = Damaged(1000, 500, 0, 0);
        health.Heal(c.hours, c.factor);
        EXPECT_EQ(health.GetDamage(1), c.permanentLeft);
        EXPECT_EQ(health.GetHitPoints(), 1000 - c.permanentLeft);
    }
}

TEST(CUnitHealth, HealingCountsTheOwnersHours)
{
    // The health has to belong to a character here, as the hours are booked in that character's
    // stats.
    CCharacter character;
    character.health.SetMaxHitPoints(1000);
    character.health.AddDamage(100, 0, 0);
    character.health.Heal(3, 1.0f);
    EXPECT_EQ(character.stats.hoursOfHealing, 3);
    character.health.HealAll();
    character.health.Heal(4, 1.0f);   // nothing to heal: no hours counted
    EXPECT_EQ(character.stats.hoursOfHealing, 3);
}

TEST(CUnitHealth, HoursToHeal)
{
    struct Case { int maximum, permanent; float factor; int hours; };
    // Hours are the damage divided by 0.8 percent of the maximum, rounded down: 100 / 8 = 12.5
    // gives 12, and 999 / 8 gives 124. Damage that needs less than an hour still takes 1, and no
    // damage takes 0.
    const Case cases[] = {{1000, 100, 3.0f, 4},  {1000, 100, 1.0f, 12}, {1000, 100, 0.0f, 12},
                          {1000, 0, 1.0f, 0},    {1000, 1, 10.0f, 1},   {100, 100, 1.0f, 125},
                          {1000, 999, 1.0f, 124}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maximum << " " << c.permanent << " x" << c.factor);
        EXPECT_EQ(Damaged(c.maximum, c.permanent, 0, 0).GetHoursToHeal(c.factor), c.hours);
    }
    // A permanent layer below zero, as a damaged save can hold, still takes one hour.
    CUnitHealth negative = Damaged(100, 0, 0, 0);
    negative.healthVec[CUnitHealth::PERMANENT] = -50;
    EXPECT_EQ(negative.GetHoursToHeal(1.0f), 1);
}

TEST(CUnitHealth, MaximumIsAtLeastOne)
{
    CUnitHealth health;
    health.SetMaxHitPoints(0);
    EXPECT_EQ(health.GetMaxHitPoints(), 1);
    health.SetMaxHitPoints(-50);
    EXPECT_EQ(health.GetMaxHitPoints(), 1);
    EXPECT_EQ(health.GetHitPoints(), 1);
}

TEST(CUnitHealth, HealingAndReducingLayers)
{
    CUnitHealth health = Damaged(100, 10, 20, 30);
    EXPECT_TRUE(health.ReduceDamage(2, 5));
    EXPECT_EQ(health.GetDamage(2), 15);
    // More is asked for than the 30 the layer holds, so the call returns false, yet the layer is
    // emptied.
    EXPECT_FALSE(health.ReduceDamage(3, 31));
    EXPECT_EQ(health.GetDamage(3), 0);
    EXPECT_TRUE(health.ReduceDamage(4, 5));
    EXPECT_TRUE(health.HealDamage(1));
    EXPECT_FALSE(health.HealDamage(0));
    // Permanent was healed and stun emptied, so the 15 temporary are the only loss. The call on
    // layer 4 changed no points.
    EXPECT_EQ(health.GetHitPoints(), 85);
    health.Kill();
    EXPECT_EQ(health.GetState(), CUnitHealth::STATE_DEAD);
    // Called on a dead unit, this brings back full points and a conscious state along with the new
    // maximum.
    health.MakeInvulnerable();
    EXPECT_EQ(health.GetMaxHitPoints(), 10000000);
    EXPECT_EQ(health.GetHitPoints(), 10000000);
    EXPECT_EQ(health.GetState(), CUnitHealth::STATE_CONSCIOUS);
}

TEST(CUnitHealth, FractionalDamageKeepsTheRemainder)
{
    CUnitHealth health;
    health.AddFractionalDamage(0.75f, 1.5f, 0.25f);
    EXPECT_EQ(health.GetDamage(1), 0);
    EXPECT_EQ(health.GetDamage(2), 1);
    // Permanent has 0.75 + 0.75 = 1.5: one point lands and 0.5 waits. Temporary kept 0.5 of its
    // 1.5, and 0.5 more makes the second point. Stun is at 0.75 and lands nothing yet.
    health.AddFractionalDamage(0.75f, 0.5f, 0.5f);
    EXPECT_EQ(health.GetDamage(1), 1);
    EXPECT_EQ(health.GetDamage(2), 2);
    EXPECT_EQ(health.GetDamage(3), 0);
    EXPECT_FLOAT_EQ(health.cachedHitPerm, 0.5f);
    EXPECT_FLOAT_EQ(health.cachedHitStun, 0.75f);
}

TEST(CUnitHealth, TooltipUsesOnlyAMatchingTranslation)
{
    unittest::Services services;
    services.texts["TactGameWnd/ID_TOOLTIP_HEALTHBAR"] = u"HP %d/%d P%d T%d S%d";
    CUnitHealth health = Damaged(100, 10, 20, 5);
    EXPECT_EQ(Text(health.GetTooltip()), u"HP 65/100 P10 T20 S5");
    EXPECT_EQ(health.GetTooltip().GetKey(), "ID_TOOLTIP_HEALTHBAR");
    EXPECT_TRUE(health.cachedInfoValid);

    // A pack asking for texts where numbers go, or for fewer or more values, is not used.
    for (const char16_t* bad : {u"HP %s/%d %d %d %d", u"HP %d", u"%d %d %d %d %d %d", u"%n %d %d %d %d"}) {
        services.texts["TactGameWnd/ID_TOOLTIP_HEALTHBAR"] = bad;
        // The damage has to drop the cached tooltip, or the text made with the earlier format
        // would come back. 11 permanent, 20 temporary and 5 stun leave 64 points.
        health.AddDamage(1, 0, 0);
        EXPECT_EQ(Text(health.GetTooltip()).substr(0, 8), u"64 / 100") << std::string(bad, bad + 2);
        // Clears all 11 permanent points, and the next line puts 10 back, so each round starts
        // from 65 points.
        health.HealDamage(1);
        health.AddDamage(10, 0, 0);
    }
}

TEST(CUnitHealth, HealTimeText)
{
    unittest::Services services;
    services.texts["TeamManagementWnd/ID_DISABILITY_TIME"] = u"%d day(s) %d hour(s)";
    // At a quarter of the rate 2 points heal in an hour, so 100 take 50 hours, which is 2 days and
    // 2 hours.
    EXPECT_EQ(Text(Damaged(1000, 100, 0, 0).GetHealTimeText(0.25f)), u"2 day(s) 2 hour(s)");
    EXPECT_EQ(Text(Damaged(1000, 0, 0, 0).GetHealTimeText(1.0f)), u"0 day(s) 0 hour(s)");
}

TEST(UnitTexts, FormatConversionsMatch)
{
    struct Case { const char16_t* format; const char* expected; bool match; };
    // The expected string names one conversion letter per argument, in order. %% takes no
    // argument, %i counts as d, and flags, width and precision are allowed. A star is refused, as
    // it would take an argument of its own, and so are the length l, which changes the argument's
    // type, and an unfinished % at the end.
    const Case cases[] = {{u"%d days %d hours", "dd", true},   {u"%i d %02d h", "dd", true},
                          {u"100%% %d %d", "dd", true},        {u"%d", "dd", false},
                          {u"%d %d %d", "dd", false},          {u"%s %d", "dd", false},
                          {u"%*d %d", "dd", false},            {u"%ld %d", "dd", false},
                          {u"%d %d %", "dd", false},           {u"no numbers", "", true},
                          {u"%S + %d", "Sd", true},            {u"%d + %S", "Sd", false},
                          {u"%-d %+d", "dd", true},            {u"% d %#d", "dd", true},
                          {u"%-5.2d %d", "dd", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)));
        EXPECT_EQ(FormatConversionsMatch(c.format, c.expected), c.match);
    }
    EXPECT_FALSE(FormatConversionsMatch(nullptr, "d"));
}

TEST(UnitTexts, DisabilityAndShortTime)
{
    unittest::Services services;
    services.texts["TeamManagementWnd/ID_DISABILITY_TIME"] = u"%d d, %d h";
    services.texts["TeamManagementWnd/ID_TIME_SHORT"] = u"%dd%dh";
    EXPECT_EQ(Text(FormatDisabilityTime(30)), u"1 d, 6 h");
    EXPECT_EQ(Text(FormatShortTime(49)), u"2d1h");
    // This format fits neither in count nor in type, so the built-in form is used instead.
    services.texts["TeamManagementWnd/ID_DISABILITY_TIME"] = u"%s days";
    EXPECT_EQ(Text(FormatDisabilityTime(30)), u"1d 6h");
}
