// Table files read into their holders and written back: every table family's fixture, the error
// codes of the file layout, comments, crafted files, and what a failed read leaves and logs.
#include "game/configdb/core/ConfigTable.h"

#include "game/configdb/items/EquipmentTables.h"
#include "game/configdb/tables/EventRecords.h"
#include "game/configdb/tables/ExclamationRecords.h"
#include "game/configdb/tables/ExperienceRecords.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/configdb/core/RecordForm.h"
#include "game/configdb/items/SoundMaterial.h"
#include "game/configdb/tables/StrategicRecords.h"
#include "game/configdb/tables/UnitRecords.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/game/configdb/ConfigTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace configtest;

namespace {

// One table family behind one interface, so that every fixture runs through the same tests.
struct AnyTable
{
    // The tables are owned through pointers to this base, so deleting one needs a virtual
    // destructor to reach the table inside TableOf.
    virtual ~AnyTable() = default;
    // Calls go through the base pointer, so the default mask of 1 given here is the one that
    // counts; the override declares none.
    virtual int Load(const std::string& bytes, int passMask = 1) = 0;
    virtual int LoadFile(olk::CVirtualFileSystem* fs, const char* path) = 0;
    virtual std::string Save() = 0;
    virtual int Count() const = 0;
};

template <class Table>
struct TableOf : AnyTable
{
    int Load(const std::string& bytes, int passMask) override { return LoadText(table, bytes, passMask); }
    int LoadFile(olk::CVirtualFileSystem* fs, const char* path) override { return table.LoadFile(fs, path, 1); }
    std::string Save() override { return SaveText(table); }
    int Count() const override { return table.Count(); }
    Table table;
};

// The maker returns a new, empty table at each call, so the tests and their cases share no rows.
// The row number must be changed together with the fixture file.
struct Family
{
    const char* file;
    int rows;
    std::function<std::unique_ptr<AnyTable>()> make;
};

// The table type is fixed inside the lambda, so Family itself is no template and families of
// different tables fit into one vector.
template <class Table>
Family Of(const char* file, int rows)
{
    return {file, rows, [] { return std::unique_ptr<AnyTable>(new TableOf<Table>()); }};
}

// The list is built at the first call and then shared. It holds the tables that have a fixture
// file; Equipment, Inventory and Tutorial have none and are missing here.
const std::vector<Family>& Families()
{
    static const std::vector<Family> families = {
        Of<CRaceTable>("Race.txt", 2),
        Of<CSubRaceTable>("SubRace.txt", 2),
        Of<CHeadTable>("Head.txt", 2),
        Of<CArmTable>("Arm.txt", 2),
        Of<CLegTable>("Leg.txt", 2),
        Of<CActorTable>("Actor.txt", 2),
        Of<CArmourSrTable>("Armour_sr.txt", 2),
        Of<CTroopNameTable>("TroopName.txt", 2),
        Of<CResourceTable>("Resource.txt", 2),
        Of<CResearchItemTable>("Research_Item.txt", 2),
        Of<CDiplomacyTable>("Diplomacy.txt", 3),
        Of<CConstantTable>("Constant.txt", 2),
        Of<CDetTypeTable>("DetType.txt", 2),
        Of<CDetConstTable>("Det_Const.txt", 3),
        Of<CSoundMaterialTable>("soundmaterial.txt", 2),
        Of<CShapeTable>("Shape.txt", 2),
        Of<CHardPointTable>("HardPoint.txt", 2),
        Of<CModeTable>("Mode.txt", 16),
        Of<CDmgTypeTable>("DmgType.txt", 3),
        Of<CCaliberTable>("Caliber.txt", 2),
        Of<CMissionEnvirTable>("MissionEnvir.txt", 2),
        Of<CMissionTemplateTable>("MissionTemplate.txt", 3),
        Of<CMissionOriginTable>("MissionOrigin.txt", 4),
        Of<CObjectiveTable>("Objective.txt", 3),
        Of<COrigObjectTable>("Orig_Object.txt", 2),
        Of<COtrsTable>("Otrs.txt", 2),
        Of<CEventTable>("Event.txt", 3),
        Of<CEventWavTable>("EventWav.txt", 2),
        Of<CEventVideoTable>("EventVideo.txt", 2),
        Of<CResEventTable>("Res_Event.txt", 2),
        Of<CPhaseTable>("Phase.txt", 3),
        Of<CExpLevelTable>("ExpLevel.txt", 3),
        Of<CExperienceTable>("Experience.txt", 2),
        Of<CSkillTable>("Skill.txt", 2),
        Of<CUnitStateTable>("UnitState.txt", 3),
        Of<CAbilityTable>("Ability.txt", 2),
        Of<CTrainAbilTable>("Train_Abil.txt", 2),
        Of<CTrainingTable>("Training.txt", 2),
        Of<CTrainLevelTable>("Train_Level.txt", 2),
        Of<CUnitTable>("Unit.txt", 2),
        Of<CSquadTable>("Squad.txt", 3),
        Of<CSquadUnitTable>("Squad_Unit.txt", 2),
        Of<CUnitPhaseTable>("Unit_Phase.txt", 2),
        Of<CSituationTable>("Situation.txt", 3),
        Of<CVoiceTypeTable>("VoiceType.txt", 2),
        Of<CSoldierVoiceTable>("SoldierVoice.txt", 2),
        Of<CSituationVoiceTable>("Situation_Voice.txt", 2),
        Of<CEnemySituationTable>("EnemySituation.txt", 3),
        Of<CEnSitSRaceTable>("EnSit_SRace.txt", 2),
    };
    return families;
}

// The name becomes part of the test's name, where googletest advises against underscores, and it
// must be unique in the suite. The extension is cut off and each underscore becomes a U, so
// "Armour_sr.txt" gives "ArmourUsr".
std::string FamilyName(const testing::TestParamInfo<Family>& info)
{
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (c == '_')
            c = 'U';
    return name;
}

// The text with the first occurrence of what replaced (from the given position).
std::string Replace(std::string text, const std::string& what, const std::string& with, size_t from = 0)
{
    // If the text is not found, the input comes back unchanged, without an error. A pattern that
    // no longer fits a fixture therefore shows up only as a wrong code or row count in the test
    // that uses it.
    const size_t at = text.find(what, from);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

class EveryTable : public testing::TestWithParam<Family>
{
};

// This goes through LoadFile and a file system, while the tests below hand the bytes straight to
// the table.
TEST_P(EveryTable, LoadFileReadsEveryRowOfItsFixture)
{
    olk::CVirtualFileSystem fs;
    auto table = GetParam().make();
    EXPECT_EQ(table->LoadFile(&fs, FixturePath(GetParam().file).c_str()), 0);
    EXPECT_EQ(table->Count(), GetParam().rows);
}

TEST_P(EveryTable, WritesBackItsFixtureByteForByteAndReadsItAgain)
{
    const std::string fixture = Fixture(GetParam().file);
    ASSERT_FALSE(fixture.empty());
    auto table = GetParam().make();
    ASSERT_EQ(table->Load(fixture), 0);
    const std::string written = table->Save();
    EXPECT_EQ(written, fixture);

    // A second, empty table reads what the first one wrote, so that no row can be left over from
    // the first load.
    auto again = GetParam().make();
    ASSERT_EQ(again->Load(written), 0);
    EXPECT_EQ(again->Count(), GetParam().rows);
    EXPECT_EQ(again->Save(), fixture);
}

// Malformed siblings of every fixture, one a code: what the table keeps is the rows before the
// failing one.
TEST_P(EveryTable, MalformedSiblingsFailWithTheirCode)
{
    const std::string fixture = Fixture(GetParam().file);
    // The names are taken from the fixture itself: "Race RECORD" gives the table "Race", the list
    // "ListOfRace" and the row key "SubRace RECORD".
    const std::string table = fixture.substr(0, fixture.find(' '));
    const std::string rowKey = "Sub" + table + " RECORD";
    // The line end and the four spaces are part of the search, so that only a line at row depth
    // matches. Replacing from this position on leaves the earlier rows intact, which is why those
    // cases expect one row less than the fixture has.
    const size_t lastRow = fixture.rfind("\r\n    " + rowKey);
    ASSERT_NE(lastRow, std::string::npos);
    struct Case
    {
        const char* what;
        std::string bytes;
        int code;
        int rows;
    };
    const int all = GetParam().rows;
    // Without a start position Replace hits the first match, which lies in the table line or the
    // list line. The tag case changes an INT and then a STR, so a last row that has just one of
    // the two is still damaged. With a wrong table closer the list has already been read, so all
    // rows stay although the load fails.
    const Case cases[] = {
        {"table name", "X" + fixture, -2, 0},
        {"RECORD", Replace(fixture, " RECORD", " RECORDS"), -3, 0},
        {"list name", Replace(fixture, "ListOf" + table, "ListOf" + table + "s"), -2, 0},
        {"ARRAY", Replace(fixture, " ARRAY ", " ARRAX "), -4, 0},
        // A row's tag, then a row's keyword, in the last row: the rows before it stay.
        {"tag in the last row", Replace(Replace(fixture, " INT ", " FLT ", lastRow), " STR ", " INT ", lastRow),
         -5, all - 1},
        {"row key", Replace(fixture, rowKey, "Sub" + table + "x RECORD", lastRow), -5, all - 1},
        {"table closer", fixture.substr(0, fixture.rfind("END_OF_")) + "END_OF_" + table + "x\r\n", -2, all},
        {"empty file", "", -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loaded = GetParam().make();
        EXPECT_EQ(loaded->Load(c.bytes), c.code);
        EXPECT_EQ(loaded->Count(), c.rows);
    }
}

// Every cut of the file at a line end fails (or, cut after the table's closer, reads it all),
// keeping no more rows than the whole file has.
TEST_P(EveryTable, TruncatedFilesFailWithoutReadingPastTheEnd)
{
    const std::string fixture = Fixture(GetParam().file);
    // The cut leaves out the line end it was found at, so each round gives a file that stops right
    // after the text of a line.
    for (size_t end = fixture.find("\r\n"); end != std::string::npos; end = fixture.find("\r\n", end + 1)) {
        const std::string cut = fixture.substr(0, end);
        auto table = GetParam().make();
        const int code = table->Load(cut);
        // The last cut lacks nothing but the final CR LF. The table's closer is still a whole
        // token, so this one loads without error; the earlier cuts lack at least the closer.
        if (end + 2 == fixture.size())
            EXPECT_EQ(code, 0);
        else
            EXPECT_LT(code, 0) << cut.size() << " bytes";
        EXPECT_LE(table->Count(), GetParam().rows);
    }
}

TEST_P(EveryTable, PassMaskWithoutConfigurationContentReadsNothing)
{
    auto table = GetParam().make();
    // Neither 0 nor 2 contains bit 1, the configuration bit. The load then reports success and not
    // an error, so a caller cannot tell from the code alone that nothing was read.
    for (int mask : {0, 2}) {
        EXPECT_EQ(table->Load(Fixture(GetParam().file), mask), 0);
        EXPECT_EQ(table->Count(), 0);
    }
}

// The suffix from FamilyName completes each test's name, such as
// Fixtures/EveryTable.MalformedSiblingsFailWithTheirCode/Race.
INSTANTIATE_TEST_SUITE_P(Fixtures, EveryTable, testing::ValuesIn(Families()), FamilyName);

// ---- the Race table in detail ---------------------------------------------------------------

const char* RACE_ROW_1 = "    SubRace RECORD\n"
                         "      id INT 1\n"
                         "      name STR \"Humans\"\n"
                         "      intelligent INT 1\n"
                         "      icon STR \"humans.mdl\"\n"
                         "    END_OF_SubRace\n";
// The row texts end their lines with LF alone, and RaceFile converts the whole file at the end.
// Replacements made on a row before that must search for "\n", not "\r\n".
const char* RACE_ROW_2 = "    SubRace RECORD\n"
                         "      id INT 2\n"
                         "      name STR \"Cyborgs\"\n"
                         "      intelligent INT 0\n"
                         "      icon STR \"cyborgs.mdl\"\n"
                         "    END_OF_SubRace\n";

// The count is passed as text and is not compared with the rows, so that a test can claim too
// many, too few, a negative number or a word. Head and tail can be replaced to damage the lines
// around the list.
std::string RaceFile(const std::string& count, const std::string& rows, const std::string& head = "Race RECORD\n",
                     const std::string& tail = "  END_OF_ListOfRace\nEND_OF_Race\n")
{
    return CrLf(head + "  ListOfRace ARRAY " + count + "\n" + rows + tail);
}

TEST(CConfigTable, ReadsTheRowsOfATwoRowRaceFile)
{
    CRaceTable table;
    ASSERT_EQ(LoadText(table, RaceFile("2", std::string(RACE_ROW_1) + RACE_ROW_2)), 0);
    ASSERT_EQ(table.Count(), 2);
    const CRaceRecord& humans = table.Records()[0];
    const CRaceRecord& cyborgs = table.Records()[1];
    EXPECT_EQ(humans.id, 1);
    EXPECT_STREQ(humans.name.c_str(), "Humans");
    EXPECT_EQ(humans.intelligent, 1);
    EXPECT_STREQ(humans.icon.c_str(), "humans.mdl");
    EXPECT_EQ(cyborgs.id, 2);
    EXPECT_STREQ(cyborgs.name.c_str(), "Cyborgs");
    EXPECT_EQ(cyborgs.intelligent, 0);
    EXPECT_STREQ(cyborgs.icon.c_str(), "cyborgs.mdl");
    // Once a load has ended, with or without success, the table must not hold on to the stream it
    // was reading.
    EXPECT_EQ(table.StreamInProgress(), nullptr);
}

TEST(CConfigTable, WritesTheRaceLayoutWithCrLfAndIndentation)
{
    CRaceTable table;
    ASSERT_EQ(LoadText(table, RaceFile("2", std::string(RACE_ROW_1) + RACE_ROW_2)), 0);
    // Starting at 1 shows that the 0 checked below was set by the save.
    int result = 1;
    const std::string written = SaveText(table, 1, MDS_SAVE | MDS_OPEN | MDS_CLOSE, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(written, RaceFile("2", std::string(RACE_ROW_1) + RACE_ROW_2));
    // These 53 characters are the table line (13 with its CR LF), the list line (22) and the start
    // of the first row (18), so the depths of 0, 2 and 4 spaces are all pinned down.
    EXPECT_EQ(written.substr(0, 53), "Race RECORD\r\n  ListOfRace ARRAY 2\r\n    SubRace RECORD");

    CRaceTable again;
    ASSERT_EQ(LoadText(again, written), 0);
    ASSERT_EQ(again.Count(), 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(again.Records()[k].id, table.Records()[k].id);
        EXPECT_STREQ(again.Records()[k].name.c_str(), table.Records()[k].name.c_str());
        EXPECT_EQ(again.Records()[k].intelligent, table.Records()[k].intelligent);
        EXPECT_STREQ(again.Records()[k].icon.c_str(), table.Records()[k].icon.c_str());
    }
}

TEST(CConfigTable, ErrorTableOfTheFileLayout)
{
    const std::string rows = std::string(RACE_ROW_1) + RACE_ROW_2;
    // The two fields change places by way of the marker "@@". Writing the icon text straight into
    // the first place would give two equal icon texts, and the second replacement would hit the
    // wrong one. The marker is filled in the case below, which then has icon before intelligent.
    const std::string swapped = Replace(Replace(RACE_ROW_2, "intelligent INT 0", "@@"), "icon STR \"cyborgs.mdl\"",
                                        "intelligent INT 0");
    struct Case
    {
        const char* what;
        std::string bytes;
        int code;
        int rows;
    };
    // A load fails at the first thing out of place and keeps the rows completed before it. With
    // count 5 and 2 rows, the third row meets the list's closer: -5, two rows kept. With count 1
    // and 2 rows, the second row stands where the closers should be: -2, one row kept. A misspelt
    // list closer still passes while a missing one does not, and whatever follows the table's
    // closer is left unread.
    const Case cases[] = {
        {"two rows", RaceFile("2", rows), 0, 2},
        {"count 0", RaceFile("0", ""), 0, 0},
        // The shared list reader refuses a negative count before reading any row.
        {"count -3 with rows following", RaceFile("-3", rows), -5, 0},
        {"count that is no number", RaceFile("two", rows), -2, 0},
        {"count 5 with 2 rows", RaceFile("5", rows), -5, 2},
        {"count 1 with 2 rows", RaceFile("1", rows), -2, 1},
        {"icon before intelligent", RaceFile("2", RACE_ROW_1 + Replace(swapped, "@@", "icon STR \"cyborgs.mdl\"")), -5, 1},
        {"name INT 3", RaceFile("1", Replace(RACE_ROW_1, "name STR \"Humans\"", "name INT 3")), -5, 0},
        {"no RECORD", RaceFile("2", rows, "Race\n"), -3, 0},
        {"field name before the table", RaceFile("2", rows, "races Race RECORD\n"), -2, 0},
        {"field name before a row", RaceFile("2", Replace(rows, "    SubRace RECORD", "    row SubRace RECORD")), -5, 0},
        {"misspelt list closer", RaceFile("2", rows, "Race RECORD\n", "  END_OF_ListOfRaces\nEND_OF_Race\n"), 0, 2},
        {"missing list closer", RaceFile("2", rows, "Race RECORD\n", "END_OF_Race\n"), -2, 2},
        {"a second table after the first", RaceFile("2", rows) + RaceFile("1", RACE_ROW_1), 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRaceTable table;
        EXPECT_EQ(LoadText(table, c.bytes), c.code);
        EXPECT_EQ(table.Count(), c.rows);
        EXPECT_EQ(table.StreamInProgress(), nullptr);
    }
}

TEST(CConfigTable, PassMaskTwoLeavesTableAndStreamUntouched)
{
    CRaceTable table;
    ASSERT_EQ(LoadText(table, RaceFile("1", RACE_ROW_1)), 0);
    const std::string other = RaceFile("1", RACE_ROW_2);
    // The reader is made here and not by LoadText, so that the test can ask it afterwards where it
    // stands.
    TextLoader reader(other.data(), other.size());
    CMDSStream stream(&reader);
    // Mask 2 lacks the configuration bit, so the call returns before it clears the rows or takes a
    // token. The row with id 1 from the first load must still be there.
    EXPECT_EQ(table.LoadSave(MDS_LOAD | MDS_OPEN | MDS_CLOSE, &stream, "", 2), 0);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Records()[0].id, 1);
    EXPECT_STREQ(reader.ReadToken(), "Race");   // nothing was read
}

// The framing flags alone do not say whether to read or write, so the call is refused and the
// table stays empty.
TEST(CConfigTable, FlagsWithoutLoadOrSaveGiveMinusOne)
{
    CRaceTable table;
    EXPECT_EQ(LoadText(table, RaceFile("1", RACE_ROW_1), 1, MDS_OPEN | MDS_CLOSE), -1);
    EXPECT_EQ(LoadText(table, RaceFile("1", RACE_ROW_1), 1, 0), -1);
    EXPECT_EQ(table.Count(), 0);
}

TEST(CConfigTable, ReadingTheSameFileTwiceKeepsOneCopyOfEachRow)
{
    CRaceTable table;
    const std::string file = RaceFile("2", std::string(RACE_ROW_1) + RACE_ROW_2);
    ASSERT_EQ(LoadText(table, file), 0);
    // The second file has one row only. A load that appended would leave three rows; the result of
    // one row, with id 2, shows that a load replaces what was there.
    ASSERT_EQ(LoadText(table, RaceFile("1", RACE_ROW_2)), 0);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Records()[0].id, 2);
}

// The flags reach the rows unchanged: without the framing bits neither the table nor its rows
// stand in record lines.
TEST(CConfigTable, FlagsPassUnchangedToTheRows)
{
    // The list's own lines remain, because they do not depend on the framing flags. Only the
    // record lines of the table and of the row are gone, and the fields stand one step below the
    // list.
    const std::string unframed = CrLf("ListOfRace ARRAY 1\n"
                                      "  id INT 1\n"
                                      "  name STR \"Humans\"\n"
                                      "  intelligent INT 1\n"
                                      "  icon STR \"humans.mdl\"\n"
                                      "END_OF_ListOfRace\n");
    CRaceTable table;
    ASSERT_EQ(LoadText(table, unframed, 1, MDS_LOAD), 0);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_STREQ(table.Records()[0].icon.c_str(), "humans.mdl");
    EXPECT_EQ(SaveText(table, 1, MDS_SAVE), unframed);

    CRaceTable framedRows;   // rows in record lines where none are expected
    // Without the framing flags a row starts directly with its first field, so the key "SubRace"
    // is met where "id" is expected.
    EXPECT_EQ(LoadText(framedRows, CrLf(std::string("ListOfRace ARRAY 1\n") + RACE_ROW_1 + "END_OF_ListOfRace\n"), 1,
                       MDS_LOAD),
              -5);
    EXPECT_EQ(framedRows.Count(), 0);
}

TEST(CConfigTable, ACommentEndsOnlyAtACarriageReturn)
{
    const std::string rows = std::string(RACE_ROW_1) + RACE_ROW_2;
    CRaceTable table;
    // "; note" ended by CR LF: skipped.
    EXPECT_EQ(LoadText(table, RaceFile("2", rows, "Race RECORD\n; note\n")), 0);
    EXPECT_EQ(table.Count(), 2);
    // Ended by LF alone: the comment runs on through the list line.
    const std::string lfOnly = "Race RECORD\r\n; note\n  ListOfRace ARRAY 2\r\n" + CrLf(rows) +
                               CrLf("  END_OF_ListOfRace\nEND_OF_Race\n");
    // The comment swallows "ListOfRace ARRAY 2" up to the CR at the end of that line. The next
    // token is the first row's key, which is not the list's name, hence -2 with no rows.
    CRaceTable swallowed;
    EXPECT_EQ(LoadText(swallowed, lfOnly), -2);
    EXPECT_EQ(swallowed.Count(), 0);
    // Between two tokens of a row.
    CRaceTable inRow;
    // RaceFile turns the LF behind the comment into CR LF, so the comment ends there and the name
    // field is read as usual.
    EXPECT_EQ(LoadText(inRow, RaceFile("1", Replace(RACE_ROW_1, "      id INT 1\n", "      id INT 1\n; x y z\n"))), 0);
    EXPECT_EQ(inRow.Count(), 1);
}

// A table whose rows are completed as a whole once its list was read without error.
struct CountedRow
{
    // CConfigTable takes the names it expects in the file from its row type, so these two must
    // agree with the text in the test below.
    static constexpr const char* TABLE_NAME = "Counted";
    static constexpr const char* LIST_NAME = "ListOfCounted";
    // The counters are static because the completion hook is static and sees no table object. They
    // keep their values between loads, so a test sets them to 0 before it counts.
    static inline int s_completions = 0;
    static inline int s_lastMask = 0;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
    {
        // The row itself honours the configuration bit: without it nothing is read and the result
        // is 0.
        if (!(passMask & 1))
            return 0;
        RecordForm form(flags, stream, "SubCounted", fieldName);
        form.Int("id", id);
        return form.Close();
    }
    // The hook gets all rows at once, since a position in the list is known only when the list is
    // complete. The position is derived and has no field in the file.
    static void OnTableLoaded(std::vector<CountedRow>& rows, int passMask)
    {
        ++s_completions;
        s_lastMask = passMask;
        for (size_t k = 0; k < rows.size(); ++k)
            rows[k].position = int(k);
    }

    int id = -1;
    int position = -1;
};

TEST(CConfigTable, CompletesTheTableOnlyAfterAListReadWithoutError)
{
    const std::string good = CrLf("Counted RECORD\n  ListOfCounted ARRAY 2\n"
                                  "    SubCounted RECORD\n      id INT 5\n    END_OF_SubCounted\n"
                                  "    SubCounted RECORD\n      id INT 6\n    END_OF_SubCounted\n"
                                  "  END_OF_ListOfCounted\nEND_OF_Counted\n");
    CConfigTable<CountedRow> table;
    CountedRow::s_completions = 0;
    // Mask 3 contains the configuration bit and one more, which shows that the hook gets the mask
    // as it was passed and not reduced to bit 1.
    ASSERT_EQ(LoadText(table, good, 3), 0);
    EXPECT_EQ(CountedRow::s_completions, 1);
    EXPECT_EQ(CountedRow::s_lastMask, 3);
    EXPECT_EQ(table.Records()[1].position, 1);
    // A failed row, or a failed closer after the list: only the list's success counts.
    EXPECT_EQ(LoadText(table, Replace(good, "id INT 6", "id STR 6")), -5);
    EXPECT_EQ(CountedRow::s_completions, 1);
    // The list is complete and only the table's closer is missing. The load fails with -2, yet the
    // hook has already run, so a completed table does not mean a successful load.
    EXPECT_EQ(LoadText(table, Replace(good, "END_OF_Counted\r\n", "")), -2);
    EXPECT_EQ(CountedRow::s_completions, 2);
    SaveText(table);
    EXPECT_EQ(CountedRow::s_completions, 2);   // not on writing
}

// ---- crafted files ---------------------------------------------------------------------------

TEST(CConfigTable, CraftedFilesFailWithTheirCodes)
{
    // 1 << 20 is 1048576 characters.
    const std::string huge(1 << 20, 'x');
    struct Case
    {
        const char* what;
        std::string bytes;
        int code;
    };
    // The counts lie at and beyond the limits of a 32-bit int. 2147483647 still fits, but only one
    // row follows, so it has to end with a code just as count 5 with 2 rows does. In the
    // unterminated case the text behind the name is taken into the string, so the next field is
    // missing. An overlong value in quotes is no error, while an overlong table name is simply a
    // wrong name.
    const Case cases[] = {
        {"count 2^31", RaceFile("2147483648", RACE_ROW_1), -5},
        {"count 2^31 - 1", RaceFile("2147483647", RACE_ROW_1), -5},
        {"count -2^31", RaceFile("-2147483648", RACE_ROW_1), -5},
        {"unterminated quote", CrLf("Race RECORD\n  ListOfRace ARRAY 1\n    SubRace RECORD\n      id INT 1\n"
                                    "      name STR \"Humans\n      intelligent INT 1\n"),
         -5},
        {"1 MB table name", huge + CrLf(" RECORD\n"), -2},
        {"1 MB string value", RaceFile("1", Replace(RACE_ROW_1, "Humans", huge)), 0},
        {"1 MB count", RaceFile(std::string(1 << 20, '9'), RACE_ROW_1), -5},
        {"zero bytes", std::string(64, '\0'), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRaceTable table;
        EXPECT_EQ(LoadText(table, c.bytes), c.code);
    }
}

TEST(CConfigTable, ALongStringIsCutToTheTokenSize)
{
    const std::string huge(1 << 20, 'x');
    CRaceTable table;
    ASSERT_EQ(LoadText(table, RaceFile("1", Replace(RACE_ROW_1, "Humans", huge))), 0);
    ASSERT_EQ(table.Count(), 1);
    // The last place of the token buffer is not available for text, so a value keeps at most
    // TOKEN_SIZE - 1 characters.
    EXPECT_EQ(table.Records()[0].name.GetLength(), Loader::TOKEN_SIZE - 1);
    // The cut-off rest of the string must still be consumed; otherwise it would be read in place
    // of the next field.
    EXPECT_EQ(table.Records()[0].intelligent, 1);
}

struct CollectedLog
{
    std::string text;
    // The facility calls a plain function and hands back the context pointer it was given, so the
    // context must be a CollectedLog here.
    static int Record(uint32_t, const char* line, void* context)
    {
        static_cast<CollectedLog*>(context)->text += line;
        return 0;
    }
};

TEST(CConfigTable, LoadFileLogsWhyATableWasNotReadAndKeepsItsRows)
{
    ScratchFolder folder;
    olk::CVirtualFileSystem fs;
    // The count claims three rows and two follow, so the load fails with -5 after both rows were
    // stored.
    WriteVfsFile(fs, "Race.txt", RaceFile("3", std::string(RACE_ROW_1) + RACE_ROW_2));
    CollectedLog log;
    // Declared after the log it writes to, so it is destroyed first and its context pointer stays
    // valid as long as it can be used.
    olk::LogFacility facility(&log, CollectedLog::Record, "test");
    CRaceTable table;
    EXPECT_EQ(table.LoadFile(&fs, "Race.txt", 1), -5);   // the program goes on
    EXPECT_EQ(table.Count(), 2);
    EXPECT_NE(log.text.find("Race.txt"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("record error -5"), std::string::npos) << log.text;
    EXPECT_EQ(table.StreamInProgress(), nullptr);

    // Emptied so that the check at the end sees only what the second, successful load logs, which
    // is nothing.
    log.text.clear();
    WriteVfsFile(fs, "Race.txt", RaceFile("2", std::string(RACE_ROW_1) + RACE_ROW_2));
    EXPECT_EQ(table.LoadFile(&fs, "Race.txt", 1), 0);
    EXPECT_EQ(log.text, "");
}

// Leaves the context alone, so it can be used with the null context passed below, where
// CollectedLog::Record could not.
int IgnoreRecord(uint32_t, const char*, void*)
{
    return 0;
}

TEST(CConfigTableDeathTest, AMissingTableFileEndsTheProgram)
{
    // The block runs in a child process, so the exit does not end the test program. The log
    // facility has to exist inside the block, because with it a missing file ends the program,
    // while the test below shows the same call without one returning -1.
    EXPECT_EXIT(
        {
            ScratchFolder folder;
            olk::CVirtualFileSystem fs;
            olk::LogFacility facility(nullptr, IgnoreRecord, "test");
            CRaceTable table;
            table.LoadFile(&fs, "Share/Configs/Units/Race.txt", 1);
        },
        testing::ExitedWithCode(olk::ASSERT_EXIT_CODE), "");
}

TEST(CConfigTable, AMissingTableFileWithoutLogFacilityGivesMinusOne)
{
    ScratchFolder folder;
    olk::CVirtualFileSystem fs;
    CRaceTable table;
    EXPECT_EQ(table.LoadFile(&fs, "Share/Configs/Units/Race.txt", 1), -1);
    EXPECT_EQ(table.Count(), 0);
}

}   // namespace
