// The whole database over a small pack written by the test: every table read from the archive in
// its order, the links between the tables, the exclamation sounds, what a broken or missing table
// does, a patch archive laid over the pack, and the life of the database and its random state.
#include "game/configdb/core/GameConfigDB.h"

#include "game/configdb/tables/NameTables.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/LogFacility.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/configdb/TableServices.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

using namespace configtest;

namespace {

// The number after the first "ARRAY" of a table file: the rows its list announces.
int AnnouncedRows(const std::string& file)
{
    // The offset 6 is the length of "ARRAY " with its space, so atoi starts at the first digit and
    // stops at the first character after the number: "ARRAY 16 ..." gives 16. A file without a
    // list gives -1, which a caller can tell from an announced count of 0.
    const size_t at = file.find("ARRAY ");
    return at == std::string::npos ? -1 : std::atoi(file.c_str() + at + 6);
}

// The log lines of the test's facility.
struct CollectedLog
{
    // Lines are appended one after another without a separator, so a search in this text can look
    // for a part of a message wherever it was logged.
    std::string text;
    // The facility calls this as a plain function, so the object to fill arrives as the context
    // pointer. That pointer must be the address of a CollectedLog, because the cast has no check,
    // and the object must live as long as the facility does.
    static int Record(uint32_t, const char* line, void* context)
    {
        static_cast<CollectedLog*>(context)->text += line;
        return 0;
    }
};

// A test changes pack.files first and calls Load after that, since the files are written to the
// archive when the pack is opened. Changes made to the map after Load do not reach the tables.
class GameConfigDBTest : public testing::Test
{
protected:
    // The body of a destructor runs before the members are destroyed, so the database goes while
    // the pack, the services and the sound host still exist. It also resets the global pointer,
    // which would otherwise carry one test's database into the next.
    ~GameConfigDBTest() override { CGameConfigDB::Destroy(); }

    // Writes the pack, then creates and loads the database on it.
    CGameConfigDB& Load(const char* patchMask = nullptr)
    {
        // The order matters: LoadAll reads from the archives this call opens, and it works on the
        // global object that Create makes. The mask selects the patch archives to lay over the
        // pack, and null means none.
        pack.Open(patchMask);
        CGameConfigDB::Create();
        g_GameConfigDB->LoadAll();
        return *g_GameConfigDB;
    }

    ConfigPack pack;
    TableServices services;
    // The second argument starts the generator from which Create draws the seed of the random
    // state. A fixed number makes every run of these tests draw the same seeds.
    TestSoundHost host{nullptr, 1234};
};

// Row counts of every holder, in load order.
const std::vector<std::function<int(const CGameConfigDB&)>>& RowCounts()
{
    using DB = CGameConfigDB;
    // Position k here must belong to the same table as PACK_TABLES[k], because the only user pairs
    // the two lists by index. A holder added to the database needs its entry at the matching place
    // in both. The lambdas capture nothing and take the database as an argument, so the one static
    // list serves whichever database is loaded.
    static const std::vector<std::function<int(const DB&)>> counts = {
        [](const DB& db) { return db.raceTable.Count(); },
        [](const DB& db) { return db.subRaceTable.Count(); },
        [](const DB& db) { return db.headTable.Count(); },
        [](const DB& db) { return db.armTable.Count(); },
        [](const DB& db) { return db.legTable.Count(); },
        [](const DB& db) { return db.actorTable.Count(); },
        [](const DB& db) { return db.resourceTable.Count(); },
        [](const DB& db) { return db.skillTable.Count(); },
        [](const DB& db) { return db.inventoryTable.Count(); },
        [](const DB& db) { return db.missionEnvirTable.Count(); },
        [](const DB& db) { return db.missionTemplateTable.Count(); },
        [](const DB& db) { return db.shapeTable.Count(); },
        [](const DB& db) { return db.hardPointTable.Count(); },
        [](const DB& db) { return db.modeTable.Count(); },
        [](const DB& db) { return db.armourSrTable.Count(); },
        [](const DB& db) { return db.eventTable.Count(); },
        [](const DB& db) { return db.eventWavTable.Count(); },
        [](const DB& db) { return db.eventVideoTable.Count(); },
        [](const DB& db) { return db.phaseTable.Count(); },
        [](const DB& db) { return db.dmgTypeTable.Count(); },
        [](const DB& db) { return db.caliberTable.Count(); },
        [](const DB& db) { return db.equipmentTable.Count(); },
        [](const DB& db) { return db.resEventTable.Count(); },
        [](const DB& db) { return db.expLevelTable.Count(); },
        [](const DB& db) { return db.experienceTable.Count(); },
        [](const DB& db) { return db.unitStateTable.Count(); },
        [](const DB& db) { return db.abilityTable.Count(); },
        [](const DB& db) { return db.trainAbilTable.Count(); },
        [](const DB& db) { return db.trainingTable.Count(); },
        [](const DB& db) { return db.trainLevelTable.Count(); },
        [](const DB& db) { return db.unitTable.Count(); },
        [](const DB& db) { return db.squadTable.Count(); },
        [](const DB& db) { return db.squadUnitTable.Count(); },
        [](const DB& db) { return db.unitPhaseTable.Count(); },
        [](const DB& db) { return db.missionOriginTable.Count(); },
        [](const DB& db) { return db.objectiveTable.Count(); },
        [](const DB& db) { return db.origObjectTable.Count(); },
        [](const DB& db) { return db.otrsTable.Count(); },
        [](const DB& db) { return db.situationTable.Count(); },
        [](const DB& db) { return db.voiceTypeTable.Count(); },
        [](const DB& db) { return db.soldierVoiceTable.Count(); },
        [](const DB& db) { return db.situationVoiceTable.Count(); },
        [](const DB& db) { return db.enemySituationTable.Count(); },
        [](const DB& db) { return db.enSitSRaceTable.Count(); },
        [](const DB& db) { return db.researchItemTable.Count(); },
        [](const DB& db) { return db.tutorialList.Count(); },
        [](const DB& db) { return db.soundMaterialTable.Count(); },
        [](const DB& db) { return db.troopNameTable.Count(); },
        [](const DB& db) { return db.diplomacyTable.Count(); },
        [](const DB& db) { return db.constantTable.Count(); },
        [](const DB& db) { return db.detTypeTable.Count(); },
        [](const DB& db) { return db.detConstTable.Count(); },
    };
    return counts;
}

// Compares each holder with the text it was read from and not with fixed numbers, so rows can be
// added to a pack file without touching the loop. The named rows checked after it also pin the
// order of the records.
TEST_F(GameConfigDBTest, EveryTableHoldsTheRowsItsFileAnnounces)
{
    const CGameConfigDB& db = Load();
    // The loop indexes RowCounts() with positions of PACK_TABLES, so a difference in length has to
    // stop the test here. An expectation that went on could read past the end of the shorter list.
    ASSERT_EQ(RowCounts().size(), std::size(PACK_TABLES));
    for (size_t k = 0; k < std::size(PACK_TABLES); ++k) {
        SCOPED_TRACE(PACK_TABLES[k].path);
        const int announced = AnnouncedRows(pack.files[PACK_TABLES[k].path]);
        // Without this, a file announcing 0 rows and a holder that read nothing would agree with
        // each other and pass. It also catches the -1 of a file without a list.
        EXPECT_GT(announced, 0);
        EXPECT_EQ(RowCounts()[k](db), announced);
    }
    EXPECT_STREQ(db.raceTable.Records()[0].name.c_str(), "Humans");
    EXPECT_STREQ(db.equipmentTable.Records()[2].name.c_str(), "Plate");
    EXPECT_STREQ(db.tutorialList.Topics()[1].name.c_str(), "Tact Deploy hints");
    EXPECT_EQ(db.inventoryTable.Records()[2].kind, 7);   // "Ground"
    // Completion ran as the rows were read.
    EXPECT_EQ(db.raceTable.Records()[1].raceCode, 2);    // "Cyborgs"
    EXPECT_EQ(db.situationTable.Records()[2].ownIndex, 2);
}

// The links come in two kinds. An index is a position in another table and is -1 when the name is
// not found there, while a code is a value belonging to the named row and falls back to a default
// such as 0. Some links also depend on earlier ones, as the classes copied through the sub-race
// table do.
TEST_F(GameConfigDBTest, NamesBecomeIndicesAndCodesOfTheNamedRows)
{
    const CGameConfigDB& db = Load();
    // SubRace: the race's code, not its index.
    const std::vector<CSubRaceRecord>& subraces = db.subRaceTable.Records();
    EXPECT_EQ(subraces[0].raceCode, 1);   // "Humans"
    EXPECT_EQ(subraces[1].raceCode, 2);   // "Cyborgs"
    EXPECT_EQ(subraces[0].baseArmourIndex, 3);   // "Skin"
    // Actor: indices in Head, Equipment, SubRace, Arm and Leg; -1 for a name no row has.
    const CActorRecord& guard = db.actorTable.Records()[0];
    EXPECT_EQ(guard.headIndex, 1);
    EXPECT_EQ(guard.bodyIndex, 1);          // "Vest"
    EXPECT_EQ(guard.rightHandIndex, 0);     // the first of two "Rifle" rows
    EXPECT_EQ(guard.subraceIndex, 0);
    EXPECT_EQ(guard.armIndex, 0);
    EXPECT_EQ(guard.legIndex, 0);
    const CActorRecord& scout = db.actorTable.Records()[1];
    EXPECT_EQ(scout.headIndex, -1);         // ""
    EXPECT_EQ(scout.rightHandIndex, -1);
    EXPECT_EQ(scout.bodyIndex, 2);
    EXPECT_EQ(scout.subraceIndex, 1);
    EXPECT_EQ(scout.armIndex, 1);
    // Classes copied through the sub-race table: "Soldier" is class 3, "Drone" no class.
    EXPECT_EQ(db.headTable.Records()[0].subraceClass, 3);
    EXPECT_EQ(db.armTable.Records()[0].subraceClass, 3);
    EXPECT_EQ(db.armTable.Records()[1].subraceClass, 0);
    EXPECT_EQ(db.legTable.Records()[0].subraceClass, 3);
    EXPECT_EQ(db.troopNameTable.Records()[0].subraceClass, 3);
    // A unit of a sub-race no row has takes the first sub-race's class and race code.
    for (const CUnitRecord& unit : db.unitTable.Records()) {
        // The fallback shows in the numbers: 3 and 1 are the class and race code of sub-race row
        // 0. An unmatched sub-race name on a unit therefore does not leave a -1 or a 0 behind,
        // unlike the actor links above.
        EXPECT_EQ(unit.subraceClass, 3) << unit.name.c_str();
        EXPECT_EQ(unit.raceCode, 1) << unit.name.c_str();
    }
    // Equipment: own positions, the armour's sound material by its exact name.
    const std::vector<Equipment>& equipment = db.equipmentTable.Records();
    for (size_t k = 0; k < equipment.size(); ++k)
        EXPECT_EQ(equipment[k].tableIndex, int(k));
    // The records are dereferenced on the next lines, so a missing armour part must end the test
    // and not merely count as a failure.
    ASSERT_TRUE(equipment[1].armour && equipment[2].armour);
    // The two armours differ only in the case of the first letter of their material. "Metal" finds
    // row 0 and takes its kind 4, "metal" finds nothing and stays at -1, so the comparison is
    // case-sensitive.
    EXPECT_EQ(equipment[1].armour->soundMaterial, 0);   // "Metal"
    EXPECT_EQ(equipment[1].armour->soundMaterialKind, 4);
    EXPECT_EQ(equipment[2].armour->soundMaterial, -1);  // "metal"
    // Event sounds, videos, looks of armours.
    EXPECT_EQ(db.eventWavTable.Records()[0].eventIndex, 0);
    EXPECT_EQ(db.eventWavTable.Records()[1].eventIndex, 1);
    EXPECT_EQ(db.eventWavTable.Records()[0].speakerIndex, -1);   // "Commander"
    EXPECT_EQ(db.armourSrTable.Records()[1].armourIndex, 2);
    EXPECT_EQ(db.armourSrTable.Records()[1].subraceIndex, 1);
    // Squads and units.
    EXPECT_EQ(db.squadUnitTable.Records()[0].squadIndex, 2);
    EXPECT_EQ(db.squadUnitTable.Records()[0].unitIndex, 1);
    EXPECT_EQ(db.squadUnitTable.Records()[1].squadIndex, 1);
    EXPECT_EQ(db.squadUnitTable.Records()[1].unitIndex, 0);
    EXPECT_EQ(db.unitPhaseTable.Records()[0].unitIndex, 1);
    EXPECT_EQ(db.unitPhaseTable.Records()[0].phaseCode, 0);   // no phase "Wargot": 0
    // Missions.
    const CMissionEnvirRecord& ruins = db.missionEnvirTable.Records()[0];
    EXPECT_EQ(ruins.raceCode, 1);
    EXPECT_EQ(ruins.resourceKind, 0);   // no resource "Metal"
    EXPECT_EQ(ruins.envirType, 9);      // "City" is no environment type
    EXPECT_EQ(db.origObjectTable.Records()[0].originCode, 22);   // "Tutorial"
    EXPECT_EQ(db.origObjectTable.Records()[0].objectiveCode, 10);   // "Base"
    EXPECT_EQ(db.origObjectTable.Records()[1].originCode, 0);
    EXPECT_EQ(db.origObjectTable.Records()[1].objectiveCode, 8);   // "Aid"
    const COtrsRecord& tutorial = db.otrsTable.Records()[0];
    EXPECT_EQ(tutorial.originCode, 22);
    EXPECT_EQ(tutorial.envirType, 9);
    EXPECT_EQ(tutorial.raceCode, 1);
    // "No squad" is a real row, at index 0, and yet it means that there is no squad. Code that
    // wants to know whether a squad takes part has to ask the flag, because the index alone would
    // point at row 0.
    EXPECT_EQ(tutorial.friendSquadIndex, 0);   // "No squad"
    EXPECT_FALSE(tutorial.hasFriendSquad);
    // Here the index is -1, and the flag is false again. Both ways of having no squad, the "No
    // squad" row and a name that is not found, end in the same flag.
    EXPECT_EQ(tutorial.foe1SquadIndex, -1);
    EXPECT_FALSE(tutorial.hasFoe1Squad);
    EXPECT_EQ(db.otrsTable.Records()[1].raceCode, 0);   // no race "Mutants"
    // Exclamations: the situation's code only when the situation is found.
    const std::vector<CSituationVoiceRecord>& voices = db.situationVoiceTable.Records();
    EXPECT_EQ(voices[0].situationIndex, 0);
    EXPECT_EQ(voices[0].situationCode, 1);
    EXPECT_EQ(voices[0].voiceTypeIndex, 0);
    EXPECT_EQ(voices[1].situationIndex, 1);
    EXPECT_EQ(voices[1].situationCode, 37);
    EXPECT_EQ(db.soldierVoiceTable.Records()[0].voiceTypeIndex, 0);
    EXPECT_EQ(db.soldierVoiceTable.Records()[1].voiceTypeIndex, 1);
    EXPECT_EQ(db.soldierVoiceTable.Records()[0].subraceIndex, -1);
    EXPECT_EQ(db.enSitSRaceTable.Records()[0].enemySituationIndex, 0);
    EXPECT_EQ(db.enSitSRaceTable.Records()[0].enemySituationCode, 1);
    EXPECT_EQ(db.enSitSRaceTable.Records()[0].subraceIndex, -1);
}

// The code fields keep what the record was created with when the lookup fails, so 38 and 18 are
// the defaults of the two record types. The index says whether the situation was found; the code
// on its own does not.
TEST_F(GameConfigDBTest, UnknownSituationsKeepTheirDefaultCodes)
{
    const std::string voices = Fixture("Situation_Voice.txt");
    std::string changed = voices;
    // 17 is the length of "Selection/Generic", and only the first occurrence is replaced, which is
    // the one in row 0. Should the fixture lose that text, find returns npos and replace throws,
    // so the test cannot quietly run on an unchanged file.
    changed.replace(changed.find("Selection/Generic"), 17, "Nothing/Known");
    pack.files["Tactical/Configs/Exclamations/Situation_Voice.txt"] = changed;
    std::string ensit = Fixture("EnSit_SRace.txt");
    // "Spotted player" has 14 characters, as has its replacement, so the rest of the row stays
    // where it was.
    ensit.replace(ensit.find("Spotted player"), 14, "Spotted nobody");
    pack.files["Tactical/Configs/Exclamations/EnSit_SRace.txt"] = ensit;
    const CGameConfigDB& db = Load();
    EXPECT_EQ(db.situationVoiceTable.Records()[0].situationIndex, -1);
    EXPECT_EQ(db.situationVoiceTable.Records()[0].situationCode, 38);
    EXPECT_EQ(db.enSitSRaceTable.Records()[0].enemySituationIndex, -1);
    EXPECT_EQ(db.enSitSRaceTable.Records()[0].enemySituationCode, 18);
}

// ---- exclamation sounds ----------------------------------------------------------------------

// Exclamation tables authored for the sound tests: situations "Sel" and "Hit", voice types "Calm"
// and "Rough", voices V1 and V2 (Calm) and V3 (Rough); enemy situations "Spot"/"MSpot" and
// "Die"/"MDie"; sub-races of exclam_id 7 and 12 (the second a mutant).
void WriteExclamationTables(ConfigPackFiles& files, int selCount, int hitCount)
{
    // The tables are filled as records and turned into file text by TableFile, so the loader
    // parses them like any other file of the pack. The caller must do this before Load. Row order
    // is part of the contract: "Sel" becomes situation 0 and "Hit" situation 1, and the lookups in
    // the tests use these positions.
    CSituationTable situations;
    const char* const situationRows[][2] = {{"Selection/Generic", "Sel"}, {"New situation/Hit", "Hit"}};
    for (const auto& row : situationRows) {
        CSituationRecord record;
        record.name = row[0];
        record.sign = row[1];
        situations.Records().push_back(record);
    }
    files["Tactical/Configs/Exclamations/Situation.txt"] = TableFile(situations);

    CVoiceTypeTable types;
    for (const char* name : {"Calm", "Rough"}) {
        CVoiceTypeRecord record;
        record.name = name;
        types.Records().push_back(record);
    }
    files["Tactical/Configs/Exclamations/VoiceType.txt"] = TableFile(types);

    CSoldierVoiceTable voices;
    // The two "Calm" voices are rows 0 and 2 with the "Rough" one between them. A sound therefore
    // has to be stored under the voice's row in this table and not under its place among the
    // voices of its type.
    const char* const voiceRows[][3] = {{"Voice one", "V1", "Calm"}, {"Voice three", "V3", "Rough"}, {"Voice two", "V2", "Calm"}};
    for (const auto& row : voiceRows) {
        CSoldierVoiceRecord record;
        record.name = row[0];
        record.sign = row[1];
        record.voicetypeName = row[2];
        voices.Records().push_back(record);
    }
    files["Tactical/Configs/Exclamations/SoldierVoice.txt"] = TableFile(voices);

    CSituationVoiceTable situationVoices;
    // The third row names a situation that is not in the table. It makes no sounds, but its count
    // of 2 still takes part in finding the largest variant count, which shows as soon as the other
    // two counts are unusable.
    const struct
    {
        const char* situation;
        const char* type;
        int count;
    } situationVoiceRows[] = {{"Selection/Generic", "Calm", selCount}, {"New situation/Hit", "Rough", hitCount},
                              {"Nothing/Known", "Calm", 2}};
    for (const auto& row : situationVoiceRows) {
        CSituationVoiceRecord record;
        record.situationName = row.situation;
        record.voicetypeName = row.type;
        record.count = row.count;
        situationVoices.Records().push_back(record);
    }
    files["Tactical/Configs/Exclamations/Situation_Voice.txt"] = TableFile(situationVoices);

    CEnemySituationTable enemySituations;
    const char* const enemyRows[][3] = {{"Spotted player", "Spot", "MSpot"}, {"Dying", "Die", "MDie"}};
    for (const auto& row : enemyRows) {
        CEnemySituationRecord record;
        record.name = row[0];
        record.sign = row[1];
        record.signmutant = row[2];
        enemySituations.Records().push_back(record);
    }
    files["Tactical/Configs/Exclamations/EnemySituation.txt"] = TableFile(enemySituations);

    CSubRaceTable subraces;
    // The id appears in the file name with two digits, 7 as "E07" and 12 as "E12". The mutant flag
    // chooses between the two signs of an enemy situation: "Spot" for the soldier, "MDie" for the
    // mutant.
    const struct
    {
        const char* name;
        int exclamId;
        int mutant;
    } subraceRows[] = {{"Soldier", 7, 0}, {"Mutant", 12, 1}};
    for (const auto& row : subraceRows) {
        CSubRaceRecord record;
        record.name = row.name;
        record.raceName = "Humans";
        record.exclamId = row.exclamId;
        record.signmutant = row.mutant;
        subraces.Records().push_back(record);
    }
    files["Share/Configs/Units/SubRace.txt"] = TableFile(subraces);

    CEnSitSRaceTable enSit;
    // The last row has a sub-race that does not exist. It yields no file names, yet its 4 is the
    // largest count and so sets the number of variants reserved for every enemy sound.
    const struct
    {
        const char* situation;
        const char* subrace;
        int count;
    } enSitRows[] = {{"Spotted player", "Soldier", 1}, {"Dying", "Mutant", 2}, {"Dying", "Nobody", 4}};
    for (const auto& row : enSitRows) {
        CEnSitSRaceRecord record;
        record.ensitName = row.situation;
        record.subraceName = row.subrace;
        record.count = row.count;
        enSit.Records().push_back(record);
    }
    files["Tactical/Configs/Exclamations/EnSit_SRace.txt"] = TableFile(enSit);
}

// The exclamation files the sound tests make, in the order they are made.
std::vector<std::string> ExclamationFiles(const std::vector<std::string>& sounds)
{
    // "/Exclam" is the common start of both folders, "/Exclamation/" and "/ExclamEnemy/". Sounds
    // from elsewhere, such as those of the events, are dropped, and the order of making is kept.
    std::vector<std::string> files;
    for (const std::string& sound : sounds) {
        if (sound.find("/Exclam") != std::string::npos)
            files.push_back(sound);
    }
    return files;
}

// The expected order shows how the names arise: the rows of the situation-voice table come first,
// within a row the voices of its type in table order, and within a voice the variants from 0. Row
// 0 with "Calm" and 3 variants gives three files for V1 and three for V2; row 1 with "Rough" and 1
// variant gives one for V3.
TEST_F(GameConfigDBTest, ExclamationSoundsAreNamedAfterVoiceSituationAndVariant)
{
    WriteExclamationTables(pack.files, 3, 1);
    const CGameConfigDB& db = Load();
    const std::string soldier = "Share/Sound/Wavs/Exclamation/";
    const std::string enemy = "Share/Sound/Wavs/ExclamEnemy/";
    EXPECT_EQ(ExclamationFiles(services.sounds),
              (std::vector<std::string>{soldier + "V1_Sel_0.wav", soldier + "V1_Sel_1.wav", soldier + "V1_Sel_2.wav",
                                        soldier + "V2_Sel_0.wav", soldier + "V2_Sel_1.wav", soldier + "V2_Sel_2.wav",
                                        soldier + "V3_Hit_0.wav", enemy + "E07_Spot_0.wav", enemy + "E12_MDie_0.wav",
                                        enemy + "E12_MDie_1.wav"}));
    // Three voices, two situations, three variants; two sub-races, two enemy situations and four
    // variants, the largest count, also of the row whose sub-race is unknown.
    EXPECT_EQ(db.exclamationVariants, 3);
    // 3 voices * 2 situations * 3 variants = 18 places, though only 7 player sounds are named. The
    // enemy side has 2 sub-races * 2 situations * 4 variants = 16 places for 3 names. The tables
    // have a place for each combination, filled or not.
    EXPECT_EQ(db.exclamationCount, 18);
    EXPECT_EQ(db.enemyExclamationVariants, 4);
    EXPECT_EQ(db.enemyExclamationCount, 16);
}

// Uses a real engine, so that handles are non-zero and can be checked for life. The engine is
// local and dies before the fixture does, which is why the database is destroyed inside the test,
// the services are detached from the engine, and only then the engine is shut down.
TEST_F(GameConfigDBTest, ExclamationLookupsFindTheHandleOfEachVariantAndDestroyReleasesEachOnce)
{
    WavFormat format;
    format.dataBytes = 441;
    NewSoundEngine engine;
    engine.SetWatcherThread(false);
    ASSERT_TRUE(engine.Init(nullptr));
    // Must be set before Load, because the handles are made while the tables are loaded. Without
    // an engine the services make none and each lookup would give 0.
    services.engine = &engine;
    // Only these five sounds exist as files. The other names are still asked for during the load
    // but get no handle, which gives the lookups below both hits and misses.
    for (const char* file : {"Share/Sound/Wavs/Exclamation/V1_Sel_2.wav", "Share/Sound/Wavs/Exclamation/V2_Sel_1.wav",
                             "Share/Sound/Wavs/Exclamation/V3_Hit_0.wav", "Share/Sound/Wavs/ExclamEnemy/E12_MDie_1.wav",
                             "opening.wav"})
        pack.files[file] = MakeWav(format);
    WriteExclamationTables(pack.files, 3, 1);
    CGameConfigDB& db = Load();
    // Voices in table order: V1, V3, V2.
    const int first = db.GetExclamationSound(0, 0, 2);   // V1, "Sel", variant 2
    const int sel = db.GetExclamationSound(2, 0, 1);     // V2, "Sel", variant 1
    const int hit = db.GetExclamationSound(1, 1, 0);     // V3, "Hit", variant 0
    const int die = db.GetEnemyExclamationSound(1, 1, 1);
    const int eventSound = db.eventWavTable.Records()[0].GetSound();
    const std::vector<int> handles = {first, sel, hit, die, eventSound};
    for (int handle : handles) {
        EXPECT_NE(handle, 0);
        EXPECT_TRUE(engine.IsValidSound(handle));
    }
    // Variants without a file have no sound, and a coordinate outside its range none either,
    // even where its position would fall on another voice's sound.
    EXPECT_EQ(db.GetExclamationSound(2, 0, 0), 0);
    // Each coordinate has to be checked on its own, not just the resulting position. Counting by
    // voice, then situation, then variant, (0, 1, -1) would be 0 * 6 + 1 * 3 - 1 = 2, the place of
    // V1's "Sel" variant 2, which does have a sound.
    EXPECT_EQ(db.GetExclamationSound(0, 1, -1), 0);
    EXPECT_EQ(db.GetExclamationSound(0, 0, -1), 0);
    EXPECT_EQ(db.GetExclamationSound(3, 0, 0), 0);
    EXPECT_EQ(db.GetExclamationSound(-1, 0, 0), 0);
    EXPECT_EQ(db.GetExclamationSound(0, 2, 0), 0);
    EXPECT_EQ(db.GetEnemyExclamationSound(1, 1, 2), 0);
    EXPECT_EQ(db.GetEnemyExclamationSound(2, 0, 0), 0);
    // Variant 4 is the first one outside the range, since the largest count is 4 and variants run
    // from 0 to 3. Variant 2 of the same sound, two lines up, is inside the range but has no file.
    EXPECT_EQ(db.GetEnemyExclamationSound(1, 1, 4), 0);
    EXPECT_EQ(db.GetEnemyExclamationSound(1, 2, -1), 0);

    // Sets the counter back so that it holds the releases of Destroy alone. The total must equal
    // the number of handles made: more would mean a handle released twice or a release of 0, fewer
    // a handle left behind.
    services.releasedSounds = 0;
    CGameConfigDB::Destroy();
    EXPECT_EQ(services.releasedSounds, int(handles.size()));
    for (int handle : handles)
        EXPECT_FALSE(engine.IsValidSound(handle));
    // The services outlive the local engine, so the pointer is cleared before the engine goes.
    // Otherwise the fixture would keep the address of a destroyed object.
    services.engine = nullptr;
    engine.Shutdown();
}

// An empty list leaves no row to take a largest count from, so both the variant count and the
// number of places are 0. Variant 0 is then already out of range, for voices that exist as well as
// for -1.
TEST_F(GameConfigDBTest, WithoutSituationVoicesEveryLookupHasNoSound)
{
    CSituationVoiceTable empty;
    pack.files["Tactical/Configs/Exclamations/Situation_Voice.txt"] = TableFile(empty);
    const CGameConfigDB& db = Load();
    EXPECT_EQ(db.situationVoiceTable.Count(), 0);
    EXPECT_EQ(db.exclamationCount, 0);
    EXPECT_EQ(db.exclamationVariants, 0);
    for (int voice = -1; voice < 3; ++voice)
        EXPECT_EQ(db.GetExclamationSound(voice, 0, 0), 0);
}

// Both unusable counts sit in rows with a known situation and voice type, so the only thing that
// keeps their sounds from being made is the count itself. A count that were accepted as it stands
// would enter the size of the sound table, 3 * 2 * 1000000 places in this case.
TEST_F(GameConfigDBTest, NegativeAndAbsurdVariantCountsAreLoggedAndLeftOut)
{
    CollectedLog log;
    // Has to exist before Load, since the messages are logged during the load. The log is declared
    // first and so is destroyed last, which keeps the context pointer valid for the whole life of
    // the facility.
    olk::LogFacility facility(&log, CollectedLog::Record, "test");
    WriteExclamationTables(pack.files, -2, 1000000);
    const CGameConfigDB& db = Load();
    EXPECT_EQ(db.exclamationVariants, 2);   // the row of the unknown situation
    EXPECT_EQ(db.exclamationCount, 3 * 2 * 2);
    // The only exclamations left are the enemy ones. The third row has a usable count of 2, but
    // without a known situation there is no sign to build a name from.
    for (const std::string& file : ExclamationFiles(services.sounds))
        EXPECT_NE(file.find("/ExclamEnemy/"), std::string::npos) << file;
    EXPECT_NE(log.text.find("Situation_Voice: row 0 has the variant count -2"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("Situation_Voice: row 1 has the variant count 1000000"), std::string::npos) << log.text;
}

// ---- failures --------------------------------------------------------------------------------

TEST_F(GameConfigDBTest, ATableWithABadRowIsLoggedAndTheLoadGoesOn)
{
    CollectedLog log;
    olk::LogFacility facility(&log, CollectedLog::Record, "test");
    std::string race = Fixture("Race.txt");
    // The 18 characters of name STR "Cyborgs" give way to a field of another type, so the second
    // row fails in the middle while the first one is intact.
    race.replace(race.find("name STR \"Cyborgs\""), 18, "name INT 2");
    pack.files["Share/Configs/Units/Race.txt"] = race;
    const CGameConfigDB& db = Load();
    ASSERT_EQ(db.raceTable.Count(), 1);   // the row before the bad one
    EXPECT_STREQ(db.raceTable.Records()[0].name.c_str(), "Humans");
    EXPECT_EQ(db.subRaceTable.Count(), 2);    // the next table
    // Det_Const is the last table in load order. Its full row count shows that the load ran to its
    // end and did not stop shortly after the bad file.
    EXPECT_EQ(db.detConstTable.Count(), AnnouncedRows(pack.files["Share/Configs/Units/Det_Const.txt"]));
    // A lost row has effects in other tables: the sub-race still names "Cyborgs", finds no such
    // race and gets code 0 where a whole file gives 2.
    EXPECT_EQ(db.subRaceTable.Records()[1].raceCode, 0);   // no row "Cyborgs" any more
    EXPECT_NE(log.text.find("Share/Configs/Units/Race.txt"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("record error -5"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("at token \"INT\""), std::string::npos) << log.text;
}

// An empty list is a valid file, unlike a missing one, which ends the program. Links into the
// empty table take their fallback, and links between other tables are still made, as the head
// index 1 of the first actor shows.
TEST_F(GameConfigDBTest, AFileWithAnEmptyListGivesAnEmptyTableAndTheStepsStillRun)
{
    CRaceTable empty;
    pack.files["Share/Configs/Units/Race.txt"] = TableFile(empty);
    const CGameConfigDB& db = Load();
    EXPECT_EQ(db.raceTable.Count(), 0);
    EXPECT_EQ(db.subRaceTable.Records()[0].raceCode, 0);
    EXPECT_EQ(db.actorTable.Records()[0].headIndex, 1);
}

// With no first sub-race to fall back on, the copied values are those of a default record, 0 for
// class and race code. The actor keeps -1, since it stores an index and not a copy. No sub-races
// also means 0 places for enemy sounds, whatever the variant counts are.
TEST_F(GameConfigDBTest, WithoutSubRacesCopiedClassesAndCodesAreThoseOfADefaultRow)
{
    CSubRaceTable empty;
    pack.files["Share/Configs/Units/SubRace.txt"] = TableFile(empty);
    const CGameConfigDB& db = Load();
    EXPECT_EQ(db.subRaceTable.Count(), 0);
    EXPECT_EQ(db.armTable.Records()[0].subraceClass, 0);
    EXPECT_EQ(db.headTable.Records()[0].subraceClass, 0);
    EXPECT_EQ(db.troopNameTable.Records()[0].subraceClass, 0);
    EXPECT_EQ(db.unitTable.Records()[0].raceCode, 0);
    EXPECT_EQ(db.actorTable.Records()[0].subraceIndex, -1);
    EXPECT_EQ(db.enemyExclamationCount, 0);
}

// Writes to stderr because a death test compares its pattern with what the ended child process
// wrote there. Text collected in a string would be lost together with that process.
int PrintRecord(uint32_t, const char* line, void*)
{
    std::fputs(line, stderr);
    return 0;
}

// Opening, creating and loading all happen inside the statement, which runs in a child process, so
// the parent is left without a database or an open pack to clean up. The expected text is a
// regular expression, in which the dot of "Tutorial.txt" matches any character.
TEST(GameConfigDBDeathTest, AMissingTableFileEndsTheProgramNamingThePath)
{
    EXPECT_EXIT(
        {
            ConfigPack pack;
            pack.files.Remove("Share/Configs/Tutorial/Tutorial.txt");
            pack.Open();
            olk::LogFacility facility(nullptr, PrintRecord, "test");
            CGameConfigDB::Create();
            g_GameConfigDB->LoadAll();
        },
        testing::ExitedWithCode(olk::ASSERT_EXIT_CODE),
        "CMDSStream error: Can't open \"Share/Configs/Tutorial/Tutorial.txt\"");
}

// The patch file replaces the whole table and is not merged with it row by row: the pack's
// "Humans" does not survive beside the single row of the patch. The name "mod1.vfs" matters, since
// it has to match the mask given to Load.
TEST_F(GameConfigDBTest, APatchArchiveReplacesATable)
{
    CRaceTable races;
    CRaceRecord cyborgs;
    cyborgs.name = "Cyborgs";
    races.Records().push_back(cyborgs);
    pack.WriteArchive("mod1.vfs", {{"Share/Configs/Units/Race.txt", TableFile(races)}});
    const CGameConfigDB& db = Load("mod*.vfs");
    ASSERT_EQ(db.raceTable.Count(), 1);
    EXPECT_EQ(db.subRaceTable.Records()[0].raceCode, 0);   // "Humans" is gone
    // "Cyborgs" is now row 0 of the race table and still has code 2. The code follows from the
    // race's name and not from its position, so a patch may reorder the rows.
    EXPECT_EQ(db.subRaceTable.Records()[1].raceCode, 2);   // "Cyborgs"
    EXPECT_EQ(db.subRaceTable.Count(), 2);                  // other tables from the pack
}

// ---- the database's life ---------------------------------------------------------------------

TEST(CGameConfigDB, CreateMakesAnEmptyDatabaseWithItsRandomStateAndDestroyClearsBoth)
{
    // No pack is opened here, because Create and Destroy read no files; only LoadAll does. The
    // host is needed for its generator, which starts at 99.
    TestSoundHost host(nullptr, 99);
    CGameConfigDB::Destroy();   // nothing without a database
    EXPECT_EQ(g_GameConfigDB, nullptr);
    EXPECT_EQ(g_ConfigRandomState, nullptr);
    // The state is seeded from the window manager's generator, one draw per database.
    uint32_t master = 99;
    // Repeats the generator's step beside the real one, so each call stands for one draw and must
    // be made once per Create. From 99 the first step gives 99 * 214013 + 2531011 = 23718298,
    // whose upper part is 361; the second draw gives 23235. The arithmetic is unsigned because it
    // has to wrap at 32 bits.
    auto nextSeed = [&master] {
        master = master * 214013u + 2531011u;
        return int32_t((master >> 16) & 0x7FFF);
    };
    CGameConfigDB::Create();
    ASSERT_NE(g_GameConfigDB, nullptr);
    ASSERT_NE(g_ConfigRandomState, nullptr);
    EXPECT_EQ(g_ConfigRandomState->GetState(), nextSeed());
    EXPECT_EQ(g_GameConfigDB->raceTable.Count(), 0);
    EXPECT_EQ(g_GameConfigDB->tutorialList.Count(), 0);
    EXPECT_EQ(g_GameConfigDB->exclamationCount, 0);
    EXPECT_TRUE(g_GameConfigDB->exclamationSounds.empty());
    EXPECT_EQ(g_GameConfigDB->enemyExclamationVariants, 0);

    // Moves the first state on from its seed. The second Create must then show the next seed of
    // the generator, so neither a state carried over nor one reset to the old seed would pass.
    g_ConfigRandomState->GetRandom(10);
    CGameConfigDB::Create();   // the old database goes first
    ASSERT_NE(g_ConfigRandomState, nullptr);
    EXPECT_EQ(g_ConfigRandomState->GetState(), nextSeed());
    CGameConfigDB::Destroy();
    EXPECT_EQ(g_GameConfigDB, nullptr);
    EXPECT_EQ(g_ConfigRandomState, nullptr);
}

TEST_F(GameConfigDBTest, CreatingAgainReleasesTheOldExclamationSounds)
{
    WriteExclamationTables(pack.files, 3, 1);
    Load();
    EXPECT_EQ(services.releasedSounds, 0);
    // 7 player sounds and 3 enemy sounds, as in the naming test. The check makes sure that the old
    // database had something to replace, since otherwise the zero counts below would say nothing.
    const size_t made = ExclamationFiles(services.sounds).size();
    ASSERT_EQ(made, 10u);
    // Without an engine no handle is made, so none is released; the counts go with the database.
    CGameConfigDB::Create();
    EXPECT_EQ(g_GameConfigDB->exclamationCount, 0);
    EXPECT_EQ(g_GameConfigDB->enemyExclamationCount, 0);
}

TEST_F(GameConfigDBTest, LoadingBuildsTheFireModeKeysFromTheModeTable)
{
    // The keys are global and outlive a database, so an earlier test may have left correct values
    // in them. With -1 everywhere, a right key can only come from this load.
    std::fill(std::begin(FireModeKeys), std::end(FireModeKeys), -1);
    CGameConfigDB& db = Load();
    // The pack's Mode rows are the fire-mode words in order, then "Single" again: each key names
    // the first row of its word.
    ASSERT_EQ(db.modeTable.Count(), 16);
    for (int fireMode = 0; fireMode < FIRE_MODE_KEY_COUNT; ++fireMode)
        EXPECT_EQ(FireModeKeys[fireMode], fireMode) << fireMode;
    EXPECT_EQ(FindKeyInTable15(10), 10);
    // Row 15 is the second "Single". The answer is 1 and not 15, so a repeated word leads back to
    // the key of its first row.
    EXPECT_EQ(FindKeyInTable15(15), 1);
}

// The first and third names differ only in the case of one letter. The number needs the exact name
// and is 0 otherwise, while the group is 0 for both. The empty name belongs to no screen and gets
// the group reserved for that.
TEST_F(GameConfigDBTest, LoadingNumbersAndGroupsTheTutorialTopics)
{
    CTutorialList list;
    struct Case
    {
        const char* name;
        int number;
        int group;
    };
    const Case cases[] = {{"Strat Main Tracks", 2, 0},
                          {"Tact Deploy hints", 0, 3},
                          {"Strat Main tracks", 0, 0},
                          {"", 0, SubTutorial::SCREEN_GROUP_NONE}};
    for (const Case& c : cases) {
        SubTutorial topic;
        topic.id = int(list.Topics().size());
        topic.name = c.name;
        list.Topics().push_back(topic);
    }
    // The list is written with the open and close flags, so the text is a complete file and can
    // take the place of the pack's own.
    pack.files["Share/Configs/Tutorial/Tutorial.txt"] = SaveText(list, 1, MDS_SAVE | MDS_OPEN | MDS_CLOSE);
    CGameConfigDB& db = Load();
    ASSERT_EQ(db.tutorialList.Count(), 4);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(cases[k].name);
        const SubTutorial& topic = db.tutorialList.GetTopic(k);
        EXPECT_EQ(topic.topicNumber, cases[k].number);
        EXPECT_EQ(topic.screenGroup, cases[k].group);
    }
    // Without an application there is no "system/tutorial" option: tutorials are off.
    EXPECT_FALSE(db.tutorialList.IsEnabled());
}

// The tip is put together when it is asked for, from the texts and the ability rows present at
// that moment. That is why a row added after Load appears in it.
TEST_F(GameConfigDBTest, ATrainingTipNamesTheTrainingTheLevelAndEachAbilityOfIt)
{
    services.texts["Training/001::NAME"] = "Sniper";
    services.texts["TeamManagementWnd/ID_TIP_TRAIN_02"] = "Second level";
    services.texts["Ability/001::NAME"] = "None";
    services.texts["Ability/001::TOOLTIP"] = "Nothing";
    services.texts["Ability/007::NAME"] = "Sniper bonus";
    services.texts["Ability/007::TOOLTIP"] = "Aims better";
    CGameConfigDB& db = Load();
    // The pack's Sniper level 2 gives "Sniper bonus" (kind 3); a second ability follows it.
    CTrainAbilRecord second;
    second.trainingKind = TRAINING_SNIPER;
    second.level = 2;
    second.abilityKind = ABILITY_NO_TRAINING;
    db.trainAbilTable.Records().push_back(second);
    struct Case
    {
        int level;
        const char* text;
    };
    // Level 3 has no text among the services, so its key shows in its place. Level 7 takes the
    // text of level 1, which means that a level outside the known ones does not lead to a key such
    // as ID_TIP_TRAIN_07.
    const Case cases[] = {
        {2, "Sniper Second level<BR><BR>Sniper bonus<BR>Aims better<BR><BR>None<BR>Nothing"},
        {3, "Sniper ID_TIP_TRAIN_03<BR><BR>"},   // no abilities: the tip ends with the breaks
        {7, "Sniper ID_TIP_TRAIN_01<BR><BR>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const olk::CLocString tip = db.trainLevelTable.BuildTrainingTip(TRAINING_SNIPER, c.level);
        // The assembled text is an argument of a "%s" format and not a key of its own. Whoever
        // needs the words must call GetText, since GetKey gives the same "%s" for each of these
        // tips.
        EXPECT_STREQ(tip.GetKey().c_str(), "%s");
        EXPECT_EQ(Narrow(tip.GetText()), c.text);
    }
    // No name is found for this training, so the tip begins with the space that would have
    // followed it.
    EXPECT_EQ(Narrow(db.trainLevelTable.BuildTrainingTip(TRAINING_PSIONIC, 2).GetText()), " Second level<BR><BR>");
}

// CollectEntries appends to the vector it is given and does not clear it, so a caller can gather
// from several sources. The entries point at the table's own records, so they hold only as long as
// the record vector is neither resized nor destroyed.
TEST_F(GameConfigDBTest, EquipmentEntriesCarryEachRecordItsBuildingAndTheValue)
{
    CGameConfigDB& db = Load();
    std::vector<Equipment>& rows = db.equipmentTable.Records();
    ASSERT_EQ(rows.size(), 5u);
    // Loaded rows have no building, which is -1. Two are set by hand, one of them to 0, because 0
    // is a valid building and must not be taken for none.
    rows[1].factoryIndex = 4;
    rows[3].factoryIndex = 0;
    std::vector<CEquipmentEntry> entries(1);
    entries[0].value = 99;
    db.equipmentTable.CollectEntries(entries, 7);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].value, 99);   // what was there stays
    EXPECT_EQ(entries[0].equipment, nullptr);
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(entries[k + 1].equipment, &rows[k]);
        EXPECT_EQ(entries[k + 1].buildingIndex, rows[k].factoryIndex);
        EXPECT_EQ(entries[k + 1].value, 7);
    }
    EXPECT_EQ(entries[2].buildingIndex, 4);
    EXPECT_EQ(entries[1].buildingIndex, -1);
    CEquipmentTable empty;
    empty.CollectEntries(entries, 1);
    EXPECT_EQ(entries.size(), 6u);
}

// ---- the Equipment and Inventory holders -------------------------------------------------------

TEST_F(GameConfigDBTest, EquipmentIsFoundByItsExactName)
{
    CGameConfigDB& db = Load();
    CEquipmentTable& equipment = db.equipmentTable;
    struct Case
    {
        const char* name;
        int index;
    };
    const Case cases[] = {{"Rifle", 0}, {"Plate", 2}, {"plate", -1}, {"Skin", 3}, {"", -1}, {nullptr, -1}, {"Rifle ", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(equipment.FindByName(c.name), c.index);
    }
    EXPECT_EQ(&equipment.GetAt(3), &equipment.Records()[3]);
    // An empty name finds the first row without one, a null name too.
    equipment.Records()[4].name = "";
    EXPECT_EQ(equipment.FindByName(""), 4);
    EXPECT_EQ(equipment.FindByName(nullptr), 4);
}

// The id looked up is the kind of the inventory and not its row: kind 2 is row 1 and kind 7 is row
// 2. FindById gives a pointer into the table, while CreateInventory gives a new object owned by
// the caller, or null when no template has that kind.
TEST_F(GameConfigDBTest, InventoriesAreCopiedFromTheFirstTemplateOfTheirKind)
{
    CGameConfigDB& db = Load();
    const CInventoryTable& inventories = db.inventoryTable;
    ASSERT_NE(inventories.FindById(2), nullptr);                 // "Human"
    EXPECT_EQ(inventories.FindById(2), &inventories.Records()[1]);
    EXPECT_EQ(inventories.FindById(3), nullptr);
    std::unique_ptr<CInventory> made = inventories.CreateInventory(7);   // "Ground"
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made.get(), &inventories.Records()[2]);
    EXPECT_STREQ(made->name.c_str(), "Ground");
    EXPECT_EQ(made->kind, 7);
    ASSERT_EQ(made->slots.size(), 1u);
    EXPECT_EQ(made->slots[0].type, 6);   // "Backpack"
    ASSERT_EQ(made->slots[0].grid.size(), 2u);
    // One valid and one invalid square are checked, so a copy that only rebuilt the grid with
    // uniform squares would not pass.
    EXPECT_TRUE(made->slots[0].grid[0].squares[1].valid);
    EXPECT_FALSE(made->slots[0].grid[0].squares[0].valid);
    // The copy does not depend on the table.
    made->slots.clear();
    EXPECT_EQ(inventories.Records()[2].slots.size(), 1u);
    EXPECT_EQ(inventories.CreateInventory(11), nullptr);
    EXPECT_EQ(inventories.CreateInventory(-1), nullptr);
}

}   // namespace
