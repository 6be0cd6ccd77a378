// The strategic and detection rows: fields, the diplomacy codes and the detection codes, and the
// number texts read the same in every process locale.
#include "game/configdb/tables/StrategicRecords.h"
#include "game/configdb/tables/NameTables.h"

#include "game/items/DetectionSense.h"
#include "tests/game/configdb/ConfigTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace configtest;

namespace {

// Loads a fixture into a fresh table of the given type and names the file when that fails. The
// default pass mask 1 is the one under which rows derive their codes from the names they read; a
// mask of 3 reads the same fields without that step. The check is non-fatal because the function
// returns a value, so callers assert the row count before indexing.
template <class Table>
Table LoadFixture(const char* file, int passMask = 1)
{
    Table table;
    EXPECT_EQ(LoadText(table, Fixture(file), passMask), 0) << file;
    return table;
}

TEST(StrategicRecords, EachTableReadsItsFieldsInOrder)
{
    const CResourceTable resources = LoadFixture<CResourceTable>("Resource.txt");
    ASSERT_EQ(resources.Count(), 2);
    const CResourceRecord& crystal = resources.Records()[0];
    EXPECT_EQ(crystal.id, 1);
    EXPECT_STREQ(crystal.name.c_str(), "Crystal");
    EXPECT_STREQ(crystal.stratModel.c_str(), "strategic/models/crystal.mdl");
    EXPECT_STREQ(crystal.icon.c_str(), "strategic/models/crystal_icon.mdl");
    EXPECT_STREQ(crystal.stratModelTemp.c_str(), "strategic/models/crystal_t.mdl");
    EXPECT_STREQ(crystal.iconTemp.c_str(), "strategic/models/crystal_icon_t.mdl");

    const CResearchItemTable research = LoadFixture<CResearchItemTable>("Research_Item.txt");
    ASSERT_EQ(research.Count(), 2);
    EXPECT_STREQ(research.Records()[0].resItemName.c_str(), "Lasers");
    EXPECT_STREQ(research.Records()[0].equipItemName.c_str(), "Laser Rifle");
    // Loading this table fills in the names only; the index still has its unset value of -1.
    EXPECT_EQ(research.Records()[0].researchIndex, -1);

    const CConstantTable constants = LoadFixture<CConstantTable>("Constant.txt");
    ASSERT_EQ(constants.Count(), 2);
    EXPECT_EQ(constants.Records()[1].id, 2);
    EXPECT_STREQ(constants.Records()[1].name.c_str(), "heal_rate");
    EXPECT_FLOAT_EQ(constants.Records()[1].value, 0.3333333f);

    const CDetTypeTable types = LoadFixture<CDetTypeTable>("DetType.txt");
    ASSERT_EQ(types.Count(), 2);
    EXPECT_STREQ(types.Records()[1].name.c_str(), "psionic");

    const CDetConstTable constantsOfDetection = LoadFixture<CDetConstTable>("Det_Const.txt");
    ASSERT_EQ(constantsOfDetection.Count(), 3);
    const CDetConstRecord& day = constantsOfDetection.Records()[0];
    EXPECT_STREQ(day.dettypeName.c_str(), "human");
    // The detection type is matched against the race's by kind.
    EXPECT_EQ(day.detTypeKind, DETECTOR_HUMAN);
    EXPECT_EQ(constantsOfDetection.Records()[2].detTypeKind, DETECTOR_PSIONIC);
    // The distance and the six angles are seven different numbers, so two fields read in the wrong
    // order would show up here.
    EXPECT_EQ(day.basicDistance, 40);
    EXPECT_EQ(day.runAngleFull, 120);
    EXPECT_EQ(day.runAngleFalloff, 30);
    EXPECT_EQ(day.walkAngleFull, 90);
    EXPECT_EQ(day.walkAngleFalloff, 20);
    EXPECT_EQ(day.standAngleFull, 60);
    EXPECT_EQ(day.standAngleFalloff, 10);
}

TEST(CDiplomacyRecord, NamesGiveTheirCodesExactly)
{
    const CDiplomacyTable table = LoadFixture<CDiplomacyTable>("Diplomacy.txt");
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Records()[0].diplomacyCode, 20);   // "Soldier dismissed"
    // The lower-case name matches nothing, and 21 is what the row keeps when no code is derived,
    // as the pass mask test below also shows.
    EXPECT_EQ(table.Records()[1].diplomacyCode, 21);   // "soldier dismissed": none
    EXPECT_EQ(table.Records()[2].diplomacyCode, 1);    // "HR Accept Success"
    EXPECT_FLOAT_EQ(table.Records()[0].value, -2.5f);
    EXPECT_FLOAT_EQ(table.Records()[1].value, 0.125f);
}

TEST(CDiplomacyRecord, EveryEventNameHasItsCode)
{
    // The position gives the code, counted from 1: "HR Accept Success" at index 0 expects 1 and
    // "Soldier dismissed" at index 19 expects 20. The last name differs from the one before it
    // only by its trailing space and expects 21. Reordering the names breaks the test.
    const char* names[] = {"HR Accept Success",   "HR Accept Failure",        "HR Expire Success",
                           "HR Expire Failure",   "Assault Capitol",          "Assault Resource",
                           "Assault Other no propa", "Assault Other with propa", "Mat given own",
                           "Mat given other",     "Mat taken own",            "Mat taken other",
                           "Faction in combat",   "Faction dying",            "Other up no propa",
                           "Other up with propa", "Tech discovered",          "Building completed",
                           "Spontaneous offer",   "Soldier dismissed",        "Soldier dismissed "};
    for (int k = 0; k < 21; ++k) {
        SCOPED_TRACE(names[k]);
        // A new row for each name keeps the code of the previous turn from showing through.
        CDiplomacyRecord row;
        row.name = names[k];
        // The derivation runs in OnLoaded, so calling it by hand with pass 1 tests the names
        // without building a table text.
        row.OnLoaded(1);
        EXPECT_EQ(row.diplomacyCode, k + 1);
    }
}

TEST(CDiplomacyRecord, PassMaskThreeReadsFieldsButDerivesNoCode)
{
    const CDiplomacyTable table = LoadFixture<CDiplomacyTable>("Diplomacy.txt", 3);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_STREQ(table.Records()[0].name.c_str(), "Soldier dismissed");
    // The same row gets 20 under pass mask 1. Here the name has been read but the code is still
    // the starting value.
    EXPECT_EQ(table.Records()[0].diplomacyCode, 21);
}

TEST(CDetConstRecord, SenseAndDaytimeCodesFromTheirNames)
{
    const CDetConstTable table = LoadFixture<CDetConstTable>("Det_Const.txt");
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Records()[0].detectionCode, DETECTION_HEARTBEAT);   // "Heartbeat"
    EXPECT_EQ(table.Records()[0].daytimeCode, DAYTIME_DAY);
    // Names are matched with case, and a failed match leaves the 0 of a fresh row.
    EXPECT_EQ(table.Records()[1].detectionCode, 0);                     // "heartbeat": unchanged
    EXPECT_EQ(table.Records()[1].daytimeCode, DAYTIME_NIGHT);
    EXPECT_EQ(table.Records()[2].detectionCode, DETECTION_PSI);
    EXPECT_EQ(table.Records()[2].daytimeCode, DAYTIME_UNSET);           // "Dusk"
}

TEST(CDetConstRecord, AnUnknownDaytimeKeepsThePreviousCode)
{
    const std::string fixture = Fixture("Det_Const.txt");
    // One record is cut out of the fixture to be loaded on its own. The cut stops just before the
    // closing keyword, which is then put back with its line end.
    const size_t start = fixture.find("    SubDet_Const RECORD");
    const size_t end = fixture.find("END_OF_SubDet_Const", start);
    std::string row = fixture.substr(start, end - start) + "END_OF_SubDet_Const\r\n";
    // The 5 covers the three letters of Day and both quotes; the replacement may be longer because
    // the row is a separate string.
    row.replace(row.find("\"Day\""), 5, "\"Noon\"");
    CDetConstRecord record;
    // Both codes are set to something other than a fresh row's values before loading. The unknown
    // "Noon" must leave the night code standing, while the known "Heartbeat" must overwrite the
    // sound code, so the load neither resets the codes nor skips them.
    record.daytimeCode = DAYTIME_NIGHT;
    record.detectionCode = DETECTION_SOUND;
    ASSERT_EQ(LoadText(record, row), 0);
    EXPECT_EQ(record.daytimeCode, DAYTIME_NIGHT);
    EXPECT_EQ(record.detectionCode, DETECTION_HEARTBEAT);
}

TEST(ParseDetectionSense, ExactNamesGiveTheirCodes)
{
    struct Case
    {
        const char* text;
        int code;
    };
    // -7 lies outside the codes 1 to 9 and marks an output left untouched. The match is exact:
    // other case or a trailing space fails. "<blank>" is a name with a code of its own, while the
    // empty text has none.
    const Case cases[] = {{"Visibility", 1}, {"Heartbeat", 2}, {"Movement", 3}, {"Infra", 4},   {"Psi", 5},
                          {"EMP", 6},        {"Sound", 7},     {"Stealth", 8},  {"<blank>", 9}, {"heartbeat", -7},
                          {"", -7},          {"Psi ", -7},     {"emp", -7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        olk::CAString text;
        text = c.text;
        // Set anew for each case, so that a name without a match cannot pass on the code of the
        // case before it.
        int code = -7;
        ParseDetectionSense(text, code);
        EXPECT_EQ(code, c.code);
    }
}

// A locale whose decimal point is a comma: an installed German one, else one of our own compiled
// with localedef into the test's folder. Empty when neither can be had.
std::string CommaLocale()
{
    // setlocale returns null for a locale that isn't installed. On success the process is already
    // switched when the name is returned, so the caller has to switch it back.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_NUMERIC, name))
            return name;
    // The path is absolute because localedef takes an output name with a slash as a path to write
    // to, and because LOCPATH is set to the same folder below.
    const std::string folder = std::filesystem::current_path().string();
    {
        // The inner block closes the stream, so the definition is fully on disk before localedef
        // reads it.
        std::ofstream definition("comma.def");
        definition << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n";
    }
    // Categories other than the numbers are missing on purpose: -c writes the locale all the same.
    const std::string command = "localedef -c -i comma.def -f UTF-8 '" + folder + "/xx_XX.UTF-8' >/dev/null 2>&1";
    // -1 means only that no child process could be started. A missing or failing localedef gives
    // another status and is noticed below, when setlocale cannot find the locale.
    if (std::system(command.c_str()) == -1)
        return "";
    // The C library looks for locales in this folder only once LOCPATH names it, so this comes
    // before setlocale. On success the variable stays set and the caller clears it.
    setenv("LOCPATH", folder.c_str(), 1);
    if (std::setlocale(LC_NUMERIC, "xx_XX.UTF-8"))
        return "xx_XX.UTF-8";
    unsetenv("LOCPATH");
    return "";
}

// Numbers of table files are C-locale texts whatever the process locale says: a locale with a
// decimal comma must not read "0.5" as 0 nor write 0.5 as "0,5".
TEST(StrategicRecords, NumbersIgnoreTheProcessLocale)
{
    // Declared before the call to CommaLocale, which writes its definition and the compiled locale
    // under the current folder.
    ScratchFolder folder;
    const std::string locale = CommaLocale();
    if (locale.empty())
        GTEST_SKIP() << "no locale with a decimal comma can be had";
    // Shows that the comma locale is really in force: atof stops at the point and gives 0.
    // Otherwise the checks below would pass without testing anything.
    ASSERT_EQ(std::atof("0.5"), 0.0) << locale;   // the C library now reads numbers the other way
    CConstantTable table;
    const std::string fixture = Fixture("Constant.txt");
    // Loading and saving both run under the comma locale, and their results are only stored. The
    // checks wait until the locale is back.
    const int result = LoadText(table, fixture);
    const std::string written = SaveText(table);
    // Restored before the assertions, because a fatal one leaves the test at once and later tests
    // would then run with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    ASSERT_EQ(result, 0);
    EXPECT_FLOAT_EQ(table.Records()[1].value, 0.3333333f);
    // The saved text must equal the fixture character for character, so a number written with a
    // comma fails here even if the loaded value was right.
    EXPECT_EQ(written, fixture);
}

}   // namespace
