// The word tables of the configuration rows, the sound-type names and the fire-mode keys, and the
// codes rows take from them when they are read.
#include "game/configdb/tables/NameTables.h"

#include "game/configdb/items/EquipmentTables.h"
#include "game/configdb/tables/ExperienceRecords.h"
#include "game/configdb/tables/UnitRecords.h"
#include "olk/CAString.h"
#include "olk/CWString.h"
#include "tests/game/configdb/ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace configtest;

namespace {

// A word and the code expected for it. The lists also hold near misses, such as another letter
// case, with the code that an unknown word gives.
struct WordCase
{
    const char* word;
    int code;
};

// A code function with a default: every case, then the default for a word that differs only in
// case and for the empty word.
template <size_t N>
void ExpectCodes(int (*get)(const olk::CAString&), const WordCase (&cases)[N], int fallback)
{
    // The trace names the word in a failure message, since the comparison itself would only show
    // two numbers.
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(get(olk::CAString(c.word)), c.code);
    }
    // Checked for every table, so the lists need not repeat the empty word, and a table that
    // matched it by accident would be noticed.
    EXPECT_EQ(get(olk::CAString("")), fallback);
    EXPECT_EQ(get(olk::CAString("no such word")), fallback);
}

// A parse function that leaves the code alone for an unknown word.
template <size_t N>
void ExpectParsed(void (*parse)(const olk::CAString&, int&), const WordCase (&cases)[N])
{
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.word);
        // 77 is not a code of any word listed for these functions, so finding it again proves that
        // the function wrote nothing. It is set anew for each word, so the code of the previous
        // word cannot be mistaken for a result.
        int code = 77;
        parse(olk::CAString(c.word), code);
        EXPECT_EQ(code, c.code);
    }
}

// The whole word must match exactly: "humans" and "Humans " with a trailing space both give 0. The
// codes run from 1 to 11 with a gap at 10, between "Laputan" with 9 and "Drones" with 11.
TEST(NameTables, RaceWordsGiveTheirCodesAndNoneGivesTen)
{
    const WordCase cases[] = {{"Humans", 1},     {"Cyborgs", 2},    {"Psionics", 3}, {"Cultists", 4},
                              {"Wargots", 5},    {"Reticulans", 7}, {"Starghosts", 6}, {"Mutants", 8},
                              {"Drones", 11},    {"Laputan", 9},    {"humans", 0},   {"Humans ", 0}};
    ExpectCodes(GetRaceCode, cases, 0);
    for (const char* word : {"Humans", "Cyborgs", "Psionics", "Cultists", "Wargots", "Reticulans",
                             "Starghosts", "Mutants", "Drones", "Laputan"})
        EXPECT_NE(GetRaceCode(olk::CAString(word)), 10);
}

// Each table has its own default, and it is often the code of a real word too: 1 is both "No
// training" and the answer for an unknown ability. A caller cannot tell the two apart from the
// code alone.
TEST(NameTables, DefaultedTablesAnswerTheirDefaultForUnknownWords)
{
    const WordCase envir[] = {{"Resource", 1}, {"Track", 2}, {"Base", 3},   {"HVillage", 4},
                              {"CVillage", 5}, {"Special", 6}, {"Nature", 7}, {"Test", 8}, {"base", 9}};
    ExpectCodes(GetEnvirType, envir, 9);
    // "Sniper" gives 10 only because 10 is the default, which is also the code of "SNIPER".
    // "Psionic" shows the difference: it gives 10 as well, not the 12 of "PSIONIC".
    const WordCase training[] = {{"FIELD MEDIC", 1}, {"PHYSICIAN", 2}, {"LEADER", 3},   {"SCOUT", 4},
                                 {"COMMANDO", 5},    {"AMBUSHER", 6},  {"BERSERKER", 7}, {"ROUGHNECK", 8},
                                 {"SOLDIER", 9},     {"SNIPER", 10},   {"CYBORG", 11},  {"PSIONIC", 12},
                                 {"Sniper", 10},     {"Psionic", 10}};
    ExpectCodes(GetTrainingKind, training, 10);
    // Spaces and punctuation count: "Enemy - fog" is 13, while "Enemy-fog" falls to the default 1.
    const WordCase ability[] = {{"No training", 1},     {"Sniper equipment", 2}, {"Enemy - fog", 13},
                                {"Calculate Hit Probability", 14}, {"No Critical wound effect", 23},
                                {"Stand-up equipment", 37}, {"Implants lvl 3", 45}, {"Psi equip lvl 1", 46},
                                {"Anatomy", 53},        {"Dron bonus", 54},      {"Enemy-fog", 1}};
    ExpectCodes(GetAbilityKind, ability, 1);
    // The words are matched in the spelling given here, "Controled" and "Interferred" included. A
    // row with another spelling would get the default 1.
    const WordCase state[] = {{"Incapacitated", 1}, {"Burning", 2},      {"Controled", 7},
                              {"EMPshocked", 12},   {"Interferred", 15}, {"Controling", 24},
                              {"Enemybonused", 29}, {"burning", 1}};
    ExpectCodes(GetUnitStateKind, state, 1);
    // "None" is a word of its own with code 10 and differs from the default 16, which "metal" in
    // lower case gets.
    const WordCase material[] = {{"Brick", 0}, {"Metal", 4},         {"None", 10},
                                 {"Body", 11}, {"EnergyShield", 15}, {"metal", 16}};
    ExpectCodes(GetMaterialKind, material, 16);
    const WordCase detector[] = {{"human", 1}, {"psionic", 2}, {"dwarf", 3}, {"starghost", 4}, {"bat", 5}, {"Bat", 1}};
    ExpectCodes(GetDetectionKind, detector, 1);
}

// These functions write through a reference and leave it alone for an unknown word, the empty one
// included. The caller must therefore give the code a value before the call, and that value is
// what remains.
TEST(NameTables, UnchangedTablesKeepTheCodeForUnknownWords)
{
    const WordCase subrace[] = {{"Male", 1},     {"Militia", 36}, {"Kelvor", 19}, {"Tracked", 31},
                                {"CivMale", 32}, {"male", 77},    {"", 77}};
    ExpectParsed(ParseSubraceClass, subrace);
    const WordCase resource[] = {{"None", 0}, {"Human", 1}, {"Cyber", 2}, {"Psi", 3}, {"psi", 77}};
    ExpectParsed(ParseResourceKind, resource);
    const WordCase ai[] = {{"Civilian", 1}, {"Hostage", 13}, {"Recruit", 14}, {"Static", 15},
                           {"Legendary", 16}, {"Stalker", 77}};
    ExpectParsed(ParseAIType, ai);
    const WordCase skill[] = {{"Long range", 0}, {"Rifles", 1}, {"Psi power", 11}, {"Medical", 13},
                              {"Medicine", 77}};
    ExpectParsed(ParseSkillCategory, skill);
}

// The bounds 1 and 12 are the codes of "FIELD MEDIC" and "PSIONIC". 0, the kind of a row read
// without derivation, is not valid.
TEST(NameTables, TrainingKindsOneToTwelveAreValid)
{
    EXPECT_FALSE(IsValidTrainingKind(0));
    EXPECT_TRUE(IsValidTrainingKind(1));
    EXPECT_TRUE(IsValidTrainingKind(12));
    EXPECT_FALSE(IsValidTrainingKind(13));
    EXPECT_FALSE(IsValidTrainingKind(-1));
}

// Letter case is ignored, but the length is not: a trailing space or a missing last letter gives
// 15. That is also the position of "Last" in the list, so naming it gives the same answer as an
// unknown name.
TEST(NameTables, SoundTypeNamesIgnoreAsciiCaseAndNeverMatchLast)
{
    const WordCase cases[] = {{"Destroy_Big", 0}, {"legs_metal", 3}, {"LEGS_METAL", 3}, {"Legs_Metal", 3},
                              {"body_metal", 13}, {"None", 14},      {"Last", 15},      {"last", 15},
                              {"", 15},           {"Legs_Metal ", 15}, {"Legs_Meta", 15}};
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(GetSoundTypeFromName(c.word), c.code);
    }
    EXPECT_EQ(GetSoundTypeFromName(nullptr), 15);
    // The position in the list is the sound type, so entries cannot be reordered without changing
    // the codes tested above.
    EXPECT_STREQ(SoundTypeNames[0], "Destroy_Big");
    EXPECT_STREQ(SoundTypeNames[14], "None");
    EXPECT_STREQ(SoundTypeNames[15], "Last");
}

TEST(NameTables, FireModeIconFilesCoverOneToTwelve)
{
    const std::string folder = "Share/Models/Interface/Opt/ShareIcons/Icons/";
    // Stops the test on a null pointer, because comparing one with a std::string below would be
    // undefined behaviour.
    ASSERT_NE(GetFireModeIconFile(1), nullptr);
    // The std::string on the right makes this a comparison of the characters and not of two
    // addresses.
    EXPECT_EQ(GetFireModeIconFile(1), folder + "ControlAttackSingle.txt");
    EXPECT_EQ(GetFireModeIconFile(8), folder + "ControlAttackScan.txt");
    EXPECT_EQ(GetFireModeIconFile(12), folder + "ControlAttackFling.txt");
    // 13 and 14 are fire modes with a key in the Mode table, but they have no icon file, so
    // callers have to expect null for them.
    for (int fireMode : {-1, 0, 13, 14, 15, 1000})
        EXPECT_EQ(GetFireModeIconFile(fireMode), nullptr) << fireMode;
}

// A Mode table whose rows carry the given names, in order.
CModeTable ModeTable(std::initializer_list<const char*> names)
{
    // The rows are made in memory and not read from a text, so only the name is set and a row's
    // index is its position in the list.
    CModeTable table;
    for (const char* name : names) {
        CModeRecord row;
        row.name = name;
        table.Records().push_back(row);
    }
    return table;
}

// Two numberings meet here: the fire mode, which is the position in the fixed list of words, and
// the index of the row with that name in the Mode table. FireModeKeys leads from the first to the
// second, FindKeyInTable15 back again.
TEST(CModeTable, FireModeKeysFollowTheModeTableAndMissingWordsGiveTheEmptyText)
{
    // "burst" is missing; "single" stands second.
    CModeTable modes = ModeTable({"none", "single", "throw", "place", "heal", "stab", "activate", "scan",
                                  "cloak", "auto", "underbarrel", "fling", "alien_distant", "alien_close"});
    modes.Records()[1].tooltipText.SetText(olk::CWString(u"One shot"));
    modes.Records()[1].captionText.SetText(olk::CWString(u"Single"));
    modes.BuildFireModeKeys();
    // With "burst", fire mode 2, left out, its entry is -1 and each later word sits one row lower
    // than its mode: "throw" is mode 3 in row 2, "alien_close" mode 14 in row 13.
    EXPECT_EQ(FireModeKeys[0], 0);
    EXPECT_EQ(FireModeKeys[1], 1);
    EXPECT_EQ(FireModeKeys[2], -1);
    EXPECT_EQ(FireModeKeys[3], 2);
    EXPECT_EQ(FireModeKeys[14], 13);

    EXPECT_EQ(FindKeyInTable15(0), 0);
    EXPECT_EQ(FindKeyInTable15(2), 3);
    EXPECT_EQ(FindKeyInTable15(13), 14);
    // A row that no key names gives 1, the mode of "single", and not an error value.
    EXPECT_EQ(FindKeyInTable15(999), 1);
    EXPECT_EQ(FindKeyInTable15(-1), 1);   // the missing word's entry matches no index

    EXPECT_TRUE(modes.GetFireModeTooltip(1).GetText() == olk::CWString(u"One shot"));
    EXPECT_TRUE(modes.GetFireModeCaption(1).GetText() == olk::CWString(u"Single"));
    // Mode 2 has the key -1, which must not be used as a row index. The answer is an empty text,
    // as it is for modes outside the 15 entries below.
    EXPECT_TRUE(modes.GetFireModeTooltip(2).GetText().IsEmpty());
    EXPECT_TRUE(modes.GetFireModeCaption(2).GetText().IsEmpty());
    EXPECT_TRUE(modes.GetFireModeCaption(15).GetText().IsEmpty());
    EXPECT_TRUE(modes.GetFireModeCaption(-1).GetText().IsEmpty());

    // Building again from another table replaces every entry.
    ModeTable({"single"}).BuildFireModeKeys();
    // The keys belong to no single table: those built from modes are gone now, although modes
    // still exists. They are plain indices, so the end of the temporary table does not invalidate
    // them.
    EXPECT_EQ(FireModeKeys[0], -1);
    EXPECT_EQ(FireModeKeys[1], 0);
    EXPECT_EQ(FindKeyInTable15(0), 1);
}

// Rows take their codes when read with the pass mask 1, and keep their defaults otherwise.
TEST(NameTables, RowsTakeTheirCodesWhenRead)
{
    // The two names are turned into codes by GetTrainingKind and GetAbilityKind: "PSIONIC" gives
    // 12, and "Psi equip lvl 2" gives 47, one above level 1.
    CTrainAbilRecord trainAbil;
    const std::string trainAbilText = CrLf("SubTrain_Abil RECORD\n  _train_name STR \"PSIONIC\"\n  level INT 2\n"
                                           "  _abil_name STR \"Psi equip lvl 2\"\nEND_OF_SubTrain_Abil\n");
    ASSERT_EQ(LoadText(trainAbil, trainAbilText), 0);
    EXPECT_EQ(trainAbil.trainingKind, 12);
    EXPECT_EQ(trainAbil.abilityKind, 47);
    CTrainAbilRecord unread;
    ASSERT_EQ(LoadText(unread, trainAbilText, 3), 0);
    // 0 is neither a code of the training words nor their default 10, so it shows that no lookup
    // took place.
    EXPECT_EQ(unread.trainingKind, 0);
    EXPECT_EQ(unread.abilityKind, 0);

    CTrainLevelRecord trainLevel;
    ASSERT_EQ(LoadText(trainLevel, CrLf("SubTrain_Level RECORD\n  _train_name STR \"Juggler\"\n  level INT 1\n"
                                        "  time FLT 2\n  strength INT 0\n  agility INT 0\n  dexterity INT 0\n"
                                        "  willpower INT 0\n  intelligence INT 0\n  perception INT 0\n"
                                        "  icon STR \"\"\n  smallicon STR \"\"\nEND_OF_SubTrain_Level\n")),
              0);
    EXPECT_EQ(trainLevel.trainingKind, 10);   // an unknown training reads as SNIPER

    CSkillRecord skill;
    // An unknown skill would keep the category, so it starts at 5: the 10 found afterwards can
    // only come from "Observation" having been recognised.
    skill.skillCategory = 5;
    ASSERT_EQ(LoadText(skill, CrLf("SubSkill RECORD\n  id INT 1\n  skill STR \"Observation\"\n  strength FLT 0\n"
                                   "  agility FLT 0\n  dexterity FLT 0\n  willpower FLT 0\n  intelligence FLT 0\n"
                                   "  perception FLT 1\nEND_OF_SubSkill\n")),
              0);
    EXPECT_EQ(skill.skillCategory, 10);

    // The unit rows show the other behaviour: "Stalker" leaves aiType as a new row has it, 0,
    // where a table with a default would have written one.
    CUnitTable units;
    ASSERT_EQ(LoadText(units, Fixture("Unit.txt")), 0);
    EXPECT_EQ(units.Records()[0].aiType, 13);   // "Hostage"
    EXPECT_EQ(units.Records()[1].aiType, 0);    // "Stalker" is no AI type

    CAbilityTable abilities;
    ASSERT_EQ(LoadText(abilities, Fixture("Ability.txt")), 0);
    EXPECT_EQ(abilities.Records()[0].abilityKind, 1);   // "No training"
    EXPECT_EQ(abilities.Records()[1].abilityKind, 3);   // "Sniper bonus"

    CTrainingTable trainings;
    ASSERT_EQ(LoadText(trainings, Fixture("Training.txt")), 0);
    EXPECT_EQ(trainings.Records()[0].trainingKind, 10);   // "Sniper", not "SNIPER": the default

    // Here an unknown name does get a code, the default 1, which "Incapacitated" has too.
    CUnitStateTable states;
    ASSERT_EQ(LoadText(states, Fixture("UnitState.txt")), 0);
    EXPECT_EQ(states.Records()[0].unitStateKind, 2);   // "Burning"
    EXPECT_EQ(states.Records()[1].unitStateKind, 1);   // "Shielded" is unknown
}

}   // namespace
