// The exclamation tables: situation codes, the one identifier under two keywords, and the rows'
// own positions.
#include "game/configdb/tables/ExclamationRecords.h"

#include "tests/game/configdb/ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace configtest;

namespace {

// The two identifiers differ on purpose, 5 and 7, so a test can tell which keyword won. CrLf adds
// the carriage returns before the text is loaded.
const char* SITUATION_VOICE_ROW = "SubSituation_Voice RECORD\n"
                                  "  id INT 5\n"
                                  "  localization_id INT 7\n"
                                  "  count INT 2\n"
                                  "  _situation_name STR \"Combat/Scream\"\n"
                                  "  _voicetype_name STR \"Calm\"\n"
                                  "END_OF_SubSituation_Voice\n";

// Both keywords fill the same field, and the later one overwrites the earlier: id is first 5, then
// 7. Saving writes that one value under both, so a row whose two numbers differ does not come back
// unchanged.
TEST(CSituationVoiceRecord, TheLocalizationIdIsKeptAndWrittenUnderBothKeywords)
{
    CSituationVoiceRecord row;
    ASSERT_EQ(LoadText(row, CrLf(SITUATION_VOICE_ROW)), 0);
    EXPECT_EQ(row.id, 7);
    EXPECT_EQ(row.count, 2);
    std::string expected = CrLf(SITUATION_VOICE_ROW);
    // Only the first number changes in the expected text. The rest must match byte for byte,
    // including order, indentation and line ends.
    expected.replace(expected.find("id INT 5"), 8, "id INT 7");
    EXPECT_EQ(SaveText(row), expected);
    EXPECT_EQ(row.situationCode, SITUATION_NONE);
    EXPECT_EQ(row.situationIndex, -1);
}

// Here the count stands between the two identifiers, unlike in the voice row, and the later
// keyword still wins: 3 is replaced by 9. The saved text must keep this order.
TEST(CEnSitSRaceRecord, TheLocalizationIdAfterTheCountIsKept)
{
    CEnSitSRaceRecord row;
    ASSERT_EQ(LoadText(row, CrLf("SubEnSit_SRace RECORD\n  id INT 3\n  count INT 4\n  localization_id INT 9\n"
                                 "  _ensit_name STR \"Dying\"\n  _subrace_name STR \"Wargot\"\n"
                                 "END_OF_SubEnSit_SRace\n")),
              0);
    EXPECT_EQ(row.id, 9);
    EXPECT_EQ(row.count, 4);
    const std::string written = SaveText(row);
    EXPECT_NE(written.find("  id INT 9\r\n  count INT 4\r\n  localization_id INT 9\r\n"), std::string::npos) << written;
    EXPECT_EQ(row.enemySituationCode, ENEMY_SITUATION_NONE);
}

// A name that matches no known situation gives the NONE code without failing the load. ownIndex is
// simply the row's position in the table, counted from 0.
TEST(CSituationRecord, CodesAreComparedExactlyAndEveryRowKnowsItsPosition)
{
    CSituationTable table;
    ASSERT_EQ(LoadText(table, Fixture("Situation.txt")), 0);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Records()[0].situationCode, 1);
    EXPECT_EQ(table.Records()[1].situationCode, 37);
    EXPECT_EQ(table.Records()[2].situationCode, SITUATION_NONE);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(table.Records()[k].ownIndex, k);

    CEnemySituationTable enemies;
    ASSERT_EQ(LoadText(enemies, Fixture("EnemySituation.txt")), 0);
    EXPECT_EQ(enemies.Records()[0].enemySituationCode, 1);
    EXPECT_EQ(enemies.Records()[1].enemySituationCode, 17);
    EXPECT_EQ(enemies.Records()[2].enemySituationCode, ENEMY_SITUATION_NONE);   // "Support"
    EXPECT_STREQ(enemies.Records()[1].signmutant.c_str(), "mdy");
    EXPECT_EQ(enemies.Records()[2].ownIndex, 2);

    // Mask 3 skips the codes but not the positions: row 0 stays at SITUATION_NONE, while row 2
    // still has ownIndex 2.
    CSituationTable unparsed;
    ASSERT_EQ(LoadText(unparsed, Fixture("Situation.txt"), 3), 0);
    EXPECT_EQ(unparsed.Records()[0].situationCode, SITUATION_NONE);
    EXPECT_EQ(unparsed.Records()[2].ownIndex, 2);
}

TEST(CSoldierVoiceRecord, PositionsAreSetOnlyAfterAListReadWithoutError)
{
    CSoldierVoiceTable table;
    ASSERT_EQ(LoadText(table, Fixture("SoldierVoice.txt")), 0);
    EXPECT_EQ(table.Records()[1].ownIndex, 1);
    // Loading this table alone does not connect a row to its voice type, so the index keeps -1.
    EXPECT_EQ(table.Records()[1].voiceTypeIndex, -1);
    std::string broken = Fixture("SoldierVoice.txt");
    // Changing the type word in the last "name STR" makes that field fail, so the load stops with
    // -5 after one good row.
    broken.replace(broken.rfind("name STR"), 8, "name INT");
    CSoldierVoiceTable failed;
    EXPECT_EQ(LoadText(failed, broken), -5);
    ASSERT_EQ(failed.Count(), 1);
    // The good row stays in the table but has no position, because numbering waits until the whole
    // list has been read. Callers must check the result before relying on ownIndex.
    EXPECT_EQ(failed.Records()[0].ownIndex, -1);
    CVoiceTypeTable types;
    ASSERT_EQ(LoadText(types, Fixture("VoiceType.txt")), 0);
    EXPECT_EQ(types.Records()[1].ownIndex, 1);
}

}   // namespace
