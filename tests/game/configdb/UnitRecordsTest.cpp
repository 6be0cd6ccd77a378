// The unit and squad tables: unit types, squads and the empty squad, the units of a squad and the
// equipment of a unit in a phase.
#include "game/configdb/tables/UnitRecords.h"

#include "tests/game/configdb/ConfigTestSupport.h"

#include <gtest/gtest.h>

using namespace configtest;

namespace {

// The two rows differ only in one letter's case, "No squad" and "No Squad", so a comparison that
// ignores case would mark both and fail on the second.
TEST(CSquadRecord, OnlyTheExactNameNoSquadMarksTheEmptySquad)
{
    CSquadTable table;
    ASSERT_EQ(LoadText(table, Fixture("Squad.txt")), 0);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_TRUE(table.Records()[0].isNoSquad);    // "No squad"
    EXPECT_FALSE(table.Records()[1].isNoSquad);   // "No Squad"
    EXPECT_FALSE(table.Records()[2].isNoSquad);
    EXPECT_EQ(table.Records()[2].memberMin, 3);
    EXPECT_EQ(table.Records()[2].memberMax, 8);
    EXPECT_FLOAT_EQ(table.Records()[2].phaseBoost, 1.25f);

    // With 3 as the last argument the same file still loads with result 0, but the row marked
    // above stays unmarked: the mark depends on how the table is loaded, not on the name alone.
    CSquadTable unparsed;
    ASSERT_EQ(LoadText(unparsed, Fixture("Squad.txt"), 3), 0);
    EXPECT_FALSE(unparsed.Records()[0].isNoSquad);

    // The mark is never taken back.
    CSquadRecord row;
    // Set by hand before loading a row with another name, "Patrol", so a load that wrote false for
    // names that do not match would show here.
    row.isNoSquad = true;
    ASSERT_EQ(LoadText(row, CrLf("SubSquad RECORD\n  id INT 9\n  name STR \"Patrol\"\n  member_min INT 1\n"
                                 "  member_max INT 2\n  phase_boost FLT 0\nEND_OF_SubSquad\n")),
              0);
    EXPECT_TRUE(row.isNoSquad);
}

// The subrace and AI type arrive as names only; their codes stay 0 after a load, which shows that
// reading this table alone resolves no names.
TEST(CUnitRecord, ReadsItsFieldsAndStartsUnlinked)
{
    CUnitTable table;
    ASSERT_EQ(LoadText(table, Fixture("Unit.txt")), 0);
    ASSERT_EQ(table.Count(), 2);
    const CUnitRecord& grunt = table.Records()[1];
    EXPECT_EQ(grunt.strength, 7);
    EXPECT_EQ(grunt.diplomacycoef, 3);
    EXPECT_EQ(grunt.phase, 2);
    EXPECT_EQ(grunt.costboostperphase, 10);
    EXPECT_STREQ(grunt.subraceName.c_str(), "Wargot");
    EXPECT_STREQ(grunt.aitypeName.c_str(), "Stalker");
    EXPECT_EQ(grunt.aiType, 0);
    EXPECT_EQ(grunt.raceCode, 0);
    EXPECT_EQ(grunt.subraceClass, 0);
}

// Unlinked indices read -1 while the unlinked phaseCode reads 0, so a check for a missing link
// must use the value that belongs to its field.
TEST(CSquadUnitRecord, SquadUnitsAndUnitPhasesKeepTheirNamesUnlinked)
{
    CSquadUnitTable units;
    ASSERT_EQ(LoadText(units, Fixture("Squad_Unit.txt")), 0);
    ASSERT_EQ(units.Count(), 2);
    EXPECT_EQ(units.Records()[0].prob, 70);
    EXPECT_EQ(units.Records()[0].min, 2);
    EXPECT_EQ(units.Records()[0].squadIndex, -1);
    EXPECT_EQ(units.Records()[0].unitIndex, -1);
    CUnitPhaseTable phases;
    ASSERT_EQ(LoadText(phases, Fixture("Unit_Phase.txt")), 0);
    ASSERT_EQ(phases.Count(), 2);
    EXPECT_STREQ(phases.Records()[1].phaseName.c_str(), "Moon");
    EXPECT_STREQ(phases.Records()[1].equipcfg.c_str(), "wargot_heavy");
    EXPECT_EQ(phases.Records()[1].phaseCode, 0);
    EXPECT_EQ(phases.Records()[1].unitIndex, -1);
}

}   // namespace
