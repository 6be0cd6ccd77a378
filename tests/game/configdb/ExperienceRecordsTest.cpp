// The experience, skill and training tables: levels and amounts, skill weights, status effects
// with their auras, abilities and trainings with their texts, training levels.
#include "game/configdb/tables/ExperienceRecords.h"

#include "tests/game/configdb/ConfigTestSupport.h"
#include "tests/game/configdb/TableServices.h"

#include <gtest/gtest.h>

using namespace configtest;

namespace {

// These records start at zero, unlike the calibre record, whose id starts at -1. An id of 0 here
// may therefore just mean that nothing was read.
TEST(CExpLevelRecord, RowsWithoutDefaultsStartAtZero)
{
    EXPECT_EQ(CExpLevelRecord().level, 0);
    EXPECT_EQ(CExpLevelRecord().experience, 0);
    EXPECT_EQ(CExperienceRecord().id, 0);
    EXPECT_EQ(CSkillRecord().strength, 0.0f);
    EXPECT_EQ(CTrainLevelRecord().time, 0.0f);
    CExpLevelTable levels;
    ASSERT_EQ(LoadText(levels, Fixture("ExpLevel.txt")), 0);
    ASSERT_EQ(levels.Count(), 3);
    EXPECT_EQ(levels.Records()[2].level, 3);
    EXPECT_EQ(levels.Records()[2].experience, 400);
}

// The expected fractions are sums of powers of two, so they are held exactly as floats; 0.625, for
// instance, is 0.5 + 0.125.
TEST(CSkillRecord, ReadsTheSixWeights)
{
    CSkillTable table;
    ASSERT_EQ(LoadText(table, Fixture("Skill.txt")), 0);
    const CSkillRecord& medicine = table.Records()[1];
    EXPECT_STREQ(medicine.skill.c_str(), "Medicine");
    EXPECT_FLOAT_EQ(medicine.dexterity, 0.25f);
    EXPECT_FLOAT_EQ(medicine.willpower, 0.125f);
    EXPECT_FLOAT_EQ(medicine.intelligence, 0.625f);
    EXPECT_FLOAT_EQ(medicine.perception, 0.0f);
}

// An aura is requested only for a row whose file name is neither empty nor one of the no-aura
// files, compared without regard to case. Of the three rows only the first qualifies, so one
// particle is requested, and one is released when the table is destroyed.
TEST(CUnitStateRecord, LoadsAnAuraButNoneForTheNoAuraFilesInAnyCase)
{
    TableServices services;
    {
        CUnitStateTable table;
        ASSERT_EQ(LoadText(table, Fixture("UnitState.txt")), 0);
        ASSERT_EQ(table.Count(), 3);
        EXPECT_TRUE(table.Records()[0].auraParticle);
        EXPECT_FALSE(table.Records()[1].auraParticle);   // the no-shield file in capitals
        EXPECT_FALSE(table.Records()[2].auraParticle);   // empty
        EXPECT_EQ(services.particles, (std::vector<std::string>{"tactical/particles/aura/fire.pgrp"}));
        EXPECT_EQ(table.Records()[0].effect, 5);
    }
    EXPECT_EQ(services.releasedParticles, 1);

    CUnitStateTable unparsed;
    ASSERT_EQ(LoadText(unparsed, Fixture("UnitState.txt"), 3), 0);
    EXPECT_FALSE(unparsed.Records()[0].auraParticle);
    // The list still holds the entry from the first table, so a size of 1 shows that the load
    // under mask 3 requested nothing more.
    EXPECT_EQ(services.particles.size(), 1u);
}

// Keys follow the id and not the position: the ability at position 1 has id 7 and so uses
// "007::NAME". The table name in front keeps equal ids in the two tables apart.
TEST(CAbilityRecord, AbilityAndTrainingTextsUnderTheirIds)
{
    TableServices services;
    services.texts["Ability/007::NAME"] = "Sniper bonus";
    services.texts["Training/002::NAME"] = "Field medic";
    CAbilityTable abilities;
    ASSERT_EQ(LoadText(abilities, Fixture("Ability.txt")), 0);
    const CAbilityRecord& sniper = abilities.Records()[1];
    EXPECT_EQ(Narrow(sniper.nameText.GetText()), "Sniper bonus");
    // No tooltip or description was given to the services, yet both keys are set: a key does not
    // depend on its text being found.
    EXPECT_STREQ(sniper.tooltipText.GetKey().c_str(), "007::TOOLTIP");
    EXPECT_STREQ(sniper.descriptionText.GetKey().c_str(), "007::DESCRIPTION");
    EXPECT_STREQ(sniper.radialmName.c_str(), "aim");
    CTrainingTable trainings;
    ASSERT_EQ(LoadText(trainings, Fixture("Training.txt")), 0);
    EXPECT_EQ(Narrow(trainings.Records()[1].nameText.GetText()), "Field medic");

    // The loads above have already recorded lookups, so the list is emptied first; otherwise the
    // check below would see theirs.
    services.lookups.clear();
    CAbilityTable unparsed;
    ASSERT_EQ(LoadText(unparsed, Fixture("Ability.txt"), 3), 0);
    EXPECT_TRUE(services.lookups.empty());
    EXPECT_TRUE(unparsed.Records()[1].nameText.GetKey().IsEmpty());
}

// Levels are read with a fractional time but whole-number bonuses.
TEST(CTrainLevelRecord, ReadsTimeBonusesAndIcons)
{
    CTrainLevelTable table;
    ASSERT_EQ(LoadText(table, Fixture("Train_Level.txt")), 0);
    const CTrainLevelRecord& second = table.Records()[1];
    EXPECT_FLOAT_EQ(second.time, 3.0f);
    // The fixture gives the six bonuses the values 1 to 6 in this order, so two swapped fields
    // would fail the loop. With equal values a swap would go unnoticed.
    const int bonuses[] = {second.strength, second.agility, second.dexterity,
                           second.willpower, second.intelligence, second.perception};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(bonuses[k], k + 1);
    EXPECT_STREQ(second.smallicon.c_str(), "icons/sniper2_s.txt");
    // The grants table is loaded separately and keeps the ability as a name, not as a row
    // position.
    CTrainAbilTable grants;
    ASSERT_EQ(LoadText(grants, Fixture("Train_Abil.txt")), 0);
    EXPECT_EQ(grants.Records()[0].level, 2);
    EXPECT_STREQ(grants.Records()[1].abilName.c_str(), "Juggling");
}

}   // namespace
