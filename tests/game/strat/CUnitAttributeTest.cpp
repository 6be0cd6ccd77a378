/*
 * Checks how numbers become skill levels, factors and words, and how attributes and skills use
 * that. The free functions round, clamp and name a level. CUnitAttribute keeps a working level
 * beside a committed one, plus a bonus, while CUnitSkill derives its level from a float value and
 * a bonus. Levels run from 0 to 19999, but point distribution stops at 7, the last level with a
 * word of its own.
 */
#include "game/strat/people/CUnitAttribute.h"

#include "tests/game/strat/UnitTestSupport.h"

#include <gtest/gtest.h>

using unittest::Text;

namespace {

// Registers words for levels 0, 2, 3 and 7 only, so a test that reads another level's word has to
// add it first.
struct LevelWords : unittest::Services
{
    LevelWords()
    {
        texts["TeamManagementWnd/ID_LEVEL_AWFUL"] = u"awful";
        texts["TeamManagementWnd/ID_LEVEL_AVERAGE"] = u"average";
        texts["TeamManagementWnd/ID_LEVEL_GOOD"] = u"good";
        texts["TeamManagementWnd/ID_LEVEL_SUPER_HEROIC"] = u"super heroic";
        texts["TeamManagementWnd/ID_NONE"] = u"none";
        texts["TeamManagementWnd/ID_DODGE"] = u"dodge";
    }
};

}   // namespace

TEST(SkillValues, SkillFactorByKind)
{
    struct Case { float value; int kind; float factor; };
    // The factor is 1 at value 2. For kinds 1 and 2 the rows fit a fixed ratio per step: at value
    // 4, two steps up, 1.25 squared is 1.5625 and 1.5 squared is 2.25. Kinds 3 and -1 give 1 at
    // the values tried.
    const Case cases[] = {{2.0f, 0, 1.0f},  {2.0f, 1, 1.0f},      {2.0f, 2, 1.0f},   {4.0f, 2, 2.25f},
                          {4.0f, 1, 1.5625f}, {3.0f, 0, 1.125f},  {0.0f, 2, 1.0f / 2.25f},
                          {4.0f, 3, 1.0f},  {19999.0f, 3, 1.0f},  {7.0f, -1, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " kind " << c.kind);
        EXPECT_FLOAT_EQ(SkillFactor(c.value, c.kind), c.factor);
    }
}

TEST(SkillValues, LevelFromValueRoundsAndClamps)
{
    struct Case { float value; int level; };
    // Halves round up, so 6.5 gives 7. 19999.5 would round to 20000, past the last level, and
    // drops to 7 instead of staying at 19999. The 1e30 rows don't fit an int, so the range has to
    // be tested before the conversion.
    const Case cases[] = {{6.5f, 7},     {6.49f, 6},     {-0.6f, 0},  {-3.0f, 0},   {0.0f, 0},
                          {3.5f, 4},     {19999.4f, 19999}, {19999.5f, 7}, {20000.0f, 7},
                          {25000.0f, 7}, {1e30f, 7},     {-1e30f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SkillLevelFromValue(c.value), c.level);
    }
}

TEST(SkillValues, LevelTextNamesAndCountsAboveSeven)
{
    LevelWords words;
    struct Case { int index; const char16_t* text; };
    // Above 7 the text counts on from the last word: 19999 - 7 = 19992. 20000 and -1 are the
    // nearest indices outside the range.
    const Case cases[] = {{0, u"awful"},
                          {2, u"average"},
                          {7, u"super heroic"},
                          {8, u"super heroic + 1"},
                          {9, u"super heroic + 2"},
                          {19999, u"super heroic + 19992"},
                          {20000, u""},
                          {-1, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Text(FormatSkillLevelText(c.index)), c.text);
    }
}

TEST(SkillValues, LevelWordWithConversionsIsNotAFormat)
{
    // A pack whose level word holds "%s" is shown as it stands.
    LevelWords words;
    // Used as a format, this word would ask for arguments that are not there. It must be joined as
    // plain text, with 10 - 7 = 3 after it.
    words.texts["TeamManagementWnd/ID_LEVEL_SUPER_HEROIC"] = u"50%s %d";
    EXPECT_EQ(Text(FormatSkillLevelText(10)), u"50%s %d + 3");
}

TEST(SkillValues, SkillTypeTextFallsBackToNone)
{
    LevelWords words;
    EXPECT_EQ(Text(GetSkillTypeText(5)), u"dodge");
    EXPECT_EQ(GetSkillTypeText(5).GetKey(), "ID_DODGE");
    for (int kind : {14, 15, -1, 99}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(Text(GetSkillTypeText(kind)), u"none");
    }
    EXPECT_EQ(GetSkillTypeText(13).GetKey(), "ID_MEDICAL");
}

TEST(CUnitAttribute, DistributionStaysBetweenLevelAndSeven)
{
    LevelWords words;
    CUnitAttribute attribute;
    EXPECT_EQ(Text(attribute.GetText()), u"awful");
    // SetDistLevel moves just the working level; CommitLevel makes 3 the floor that lowering can't
    // pass.
    attribute.SetDistLevel(3);
    attribute.CommitLevel();
    EXPECT_FALSE(attribute.LowerDistLevel());
    EXPECT_EQ(attribute.GetDistLevel(), 3);

    int raises = 0;
    while (attribute.RaiseDistLevel())
        ++raises;
    EXPECT_EQ(raises, 4);
    EXPECT_EQ(attribute.GetDistLevel(), 7);
    EXPECT_EQ(Text(attribute.GetText()), u"super heroic");
    EXPECT_EQ(attribute.GetLevel(), 3);   // not confirmed yet

    int lowers = 0;
    while (attribute.LowerDistLevel())
        ++lowers;
    EXPECT_EQ(lowers, 4);
    EXPECT_EQ(attribute.GetDistLevel(), 3);
    EXPECT_EQ(Text(attribute.GetText()), u"good");
}

TEST(CUnitAttribute, TotalsAreCapped)
{
    CUnitAttribute attribute;
    attribute.SetDistLevel(19990);
    attribute.SetBonus(50);
    // 19990 + 50 is cut to 19999, and without the bonus the level shows as it is. The committed
    // level is still 0, so its total is the bonus alone.
    EXPECT_EQ(attribute.GetTotal(true), 19999);
    EXPECT_EQ(attribute.GetTotal(false), 19990);
    EXPECT_EQ(attribute.GetCommittedTotal(), 50);
    attribute.CommitLevel();
    EXPECT_EQ(attribute.GetCommittedTotal(), 19999);

    attribute.AddToLevel(100);
    EXPECT_EQ(attribute.GetLevel(), 19999);
    attribute.AddToLevel(-30000);
    EXPECT_EQ(attribute.GetLevel(), 0);
}

TEST(CUnitAttribute, TextFollowsLevelAndBonus)
{
    LevelWords words;
    CUnitAttribute attribute;
    attribute.SetDistLevel(2);
    EXPECT_EQ(Text(attribute.GetText()), u"average");
    // 2 + 7 = 9 is two above the last word. After the reset, 0 + 7 is exactly 7.
    attribute.AddBonus(7);
    EXPECT_EQ(Text(attribute.GetText()), u"super heroic + 2");
    attribute.ResetDistLevel();   // back to the confirmed 0
    EXPECT_EQ(Text(attribute.GetText()), u"super heroic");
}

TEST(CUnitSkill, LevelFollowsValueAndBonus)
{
    LevelWords words;
    CUnitSkill skill;
    skill.SetValue(2.5f);
    skill.SetBonus(1);
    EXPECT_EQ(skill.GetLevel(), 4);
    // The bonus is added before clamping: -3 + 1 is below zero and gives 0, where clamping first
    // would give 1.
    skill.SetValue(-3.0f);
    EXPECT_EQ(skill.GetLevel(), 0);
    EXPECT_EQ(Text(skill.GetText()), u"awful");
    skill.SetValue(19999.0f);
    EXPECT_EQ(skill.GetLevel(), 7);   // 20000 with the bonus
    EXPECT_EQ(Text(skill.GetText()), u"super heroic");
    skill.SetValue(1.2f);
    skill.AddToValue(1);
    EXPECT_FLOAT_EQ(skill.GetValue(), 2.2f);
    EXPECT_EQ(skill.GetLevel(), 3);
}
