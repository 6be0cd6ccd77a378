// A configuration table file from the global archive, as the database reads it (a patch archive can
// replace any table). The table is the one the file's first word names, else one chosen by the first
// byte, so every family of rows is reached; a table read whole is written again. Then the database's
// link steps run over it, the other tables empty.
#include "fuzz/FuzzSupport.h"
#include "game/configdb/items/EquipmentTables.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/EventRecords.h"
#include "game/configdb/tables/ExclamationRecords.h"
#include "game/configdb/tables/ExperienceRecords.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/configdb/items/SoundMaterial.h"
#include "game/configdb/tables/StrategicRecords.h"
#include "game/configdb/tables/UnitRecords.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"

#include <cstring>
#include <iterator>
#include <string>

// Each input is treated as one table file. Choose picks a row of FAMILIES, the bytes are put into
// the archive under that row's path, and the row's function reads them back from there. That
// function reads the file twice: once into a table of its own that is written out again, and once
// into a database that is then linked. The two readings share nothing but the archive file, so the
// outcome of the first has no effect on the second.
FUZZ_HARNESS_START()

namespace {

// Works for any table type that has LoadFile and LoadSave. The table is local, so neither its rows
// nor a failed read reach the caller.
template <class Table>
void ReadTable(const char* path)
{
    Table table;
    // Only a read that returns zero goes on to the writer, so a table left half filled is not
    // written from here.
    if (table.LoadFile(fuzzsupport::GlobalArchive(), path, 1) != 0)
        return;
    MDSTextOutStream out(false);
    // The stream keeps a pointer to the text writer, so the writer is declared first and outlives
    // it.
    CMDSStream stream(&out);
    // Saving uses the same flags and arguments as the seeds, so both go through the same writing
    // path of the table.
    table.LoadSave(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, "", 1);
}

// The table read alone and written again, then read into its place in a database whose other
// tables are empty, and linked.
template <class Table, Table CGameConfigDB::*member>
void LinkTable(const char* path)
{
    ReadTable<Table>(path);
    // The database is local to the call, so its rows do not carry over to the next input. The
    // result of the load below is ignored, and the link steps therefore also run over a table
    // whose reading stopped part way.
    CGameConfigDB database;
    (database.*member).LoadFile(fuzzsupport::GlobalArchive(), path, 1);
    // Linking has to follow the load, because it works on the rows present at that moment.
    database.RunLinkSteps();
    // These lookups run for every family, not just the exclamation ones. With Race loaded, for
    // example, they have to cope with exclamation tables that no file has filled.
    database.GetExclamationSound(0, 0, 0);
    database.GetEnemyExclamationSound(0, 0, 0);
}

// Ties together what a run needs for one table: the word that selects it, the place where its file
// must lie, and the function that reads it from there.
struct Family
{
    // Compared in full with the input's first word, so case and length both count.
    const char* name;
    // Used both to put the input into the archive and to read it back, so the two cannot drift
    // apart.
    const char* path;
    // Points to one LinkTable instance, which hides the table's type and lets all families share
    // one array.
    void (*read)(const char* path);
};

// The compiler checks that a row's table type fits its database member, but not that the name and
// path belong to them, so a new row needs care there. The order matters as well: the fallback in
// Choose takes the first byte modulo the number of rows, now 52, so adding, removing or moving a
// row changes which table many existing inputs reach.
const Family FAMILIES[] = {
    {CRaceRecord::TABLE_NAME, "Share/Configs/Units/Race.txt", LinkTable<CRaceTable, &CGameConfigDB::raceTable>},
    {CSubRaceRecord::TABLE_NAME, "Share/Configs/Units/SubRace.txt", LinkTable<CSubRaceTable, &CGameConfigDB::subRaceTable>},
    {CHeadRecord::TABLE_NAME, "Share/Configs/Units/Head.txt", LinkTable<CHeadTable, &CGameConfigDB::headTable>},
    {CArmRecord::TABLE_NAME, "Share/Configs/Units/Arm.txt", LinkTable<CArmTable, &CGameConfigDB::armTable>},
    {CLegRecord::TABLE_NAME, "Share/Configs/Units/Leg.txt", LinkTable<CLegTable, &CGameConfigDB::legTable>},
    {CActorRecord::TABLE_NAME, "Share/Configs/Units/Actor.txt", LinkTable<CActorTable, &CGameConfigDB::actorTable>},
    {CArmourSrRecord::TABLE_NAME, "Share/Configs/Units/Armour_sr.txt", LinkTable<CArmourSrTable, &CGameConfigDB::armourSrTable>},
    {CTroopNameRecord::TABLE_NAME, "Share/Configs/Units/TroopName.txt", LinkTable<CTroopNameTable, &CGameConfigDB::troopNameTable>},
    {CResourceRecord::TABLE_NAME, "Strategic/Configs/StratGame/Resource.txt", LinkTable<CResourceTable, &CGameConfigDB::resourceTable>},
    {CResearchItemRecord::TABLE_NAME, "Strategic/Configs/StratGame/Research/Research_Item.txt",
     LinkTable<CResearchItemTable, &CGameConfigDB::researchItemTable>},
    {CDiplomacyRecord::TABLE_NAME, "Strategic/Configs/StratGame/Diplomacy.txt", LinkTable<CDiplomacyTable, &CGameConfigDB::diplomacyTable>},
    {CConstantRecord::TABLE_NAME, "Share/Configs/Constant.txt", LinkTable<CConstantTable, &CGameConfigDB::constantTable>},
    {CDetTypeRecord::TABLE_NAME, "Share/Configs/Units/DetType.txt", LinkTable<CDetTypeTable, &CGameConfigDB::detTypeTable>},
    {CDetConstRecord::TABLE_NAME, "Share/Configs/Units/Det_Const.txt", LinkTable<CDetConstTable, &CGameConfigDB::detConstTable>},
    {CSoundMaterial::TABLE_NAME, "Tactical/Configs/Sound/soundmaterial.txt", LinkTable<CSoundMaterialTable, &CGameConfigDB::soundMaterialTable>},
    {CShapeRecord::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/Shape.txt", LinkTable<CShapeTable, &CGameConfigDB::shapeTable>},
    {CHardPointRecord::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/HardPoint.txt", LinkTable<CHardPointTable, &CGameConfigDB::hardPointTable>},
    {CModeRecord::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/Mode.txt", LinkTable<CModeTable, &CGameConfigDB::modeTable>},
    {CDmgTypeRecord::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/DmgType.txt", LinkTable<CDmgTypeTable, &CGameConfigDB::dmgTypeTable>},
    {CCaliberRecord::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/Caliber.txt", LinkTable<CCaliberTable, &CGameConfigDB::caliberTable>},
    {CMissionEnvirRecord::TABLE_NAME, "Strategic/Configs/StratGame/MissionEnvir.txt", LinkTable<CMissionEnvirTable, &CGameConfigDB::missionEnvirTable>},
    {CMissionTemplateRecord::TABLE_NAME, "Strategic/Configs/StratGame/MissionTemplate.txt", LinkTable<CMissionTemplateTable, &CGameConfigDB::missionTemplateTable>},
    {CMissionOriginRecord::TABLE_NAME, "Share/Configs/Missions/MissionOrigin.txt", LinkTable<CMissionOriginTable, &CGameConfigDB::missionOriginTable>},
    {CObjectiveRecord::TABLE_NAME, "Share/Configs/Missions/Objective.txt", LinkTable<CObjectiveTable, &CGameConfigDB::objectiveTable>},
    {COrigObjectRecord::TABLE_NAME, "Share/Configs/Missions/Orig_Object.txt", LinkTable<COrigObjectTable, &CGameConfigDB::origObjectTable>},
    {COtrsRecord::TABLE_NAME, "Share/Configs/Units/Otrs.txt", LinkTable<COtrsTable, &CGameConfigDB::otrsTable>},
    {CEventRecord::TABLE_NAME, "Strategic/Configs/StratGame/Event/Event.txt", LinkTable<CEventTable, &CGameConfigDB::eventTable>},
    {CEventWavRecord::TABLE_NAME, "Strategic/Configs/StratGame/Event/EventWav.txt", LinkTable<CEventWavTable, &CGameConfigDB::eventWavTable>},
    {CEventVideoRecord::TABLE_NAME, "Strategic/Configs/StratGame/Event/EventVideo.txt", LinkTable<CEventVideoTable, &CGameConfigDB::eventVideoTable>},
    {CResEventRecord::TABLE_NAME, "Strategic/Configs/StratGame/Event/Res_Event.txt", LinkTable<CResEventTable, &CGameConfigDB::resEventTable>},
    {CPhaseRecord::TABLE_NAME, "Strategic/Configs/StratGame/Phase.txt", LinkTable<CPhaseTable, &CGameConfigDB::phaseTable>},
    {CExpLevelRecord::TABLE_NAME, "Strategic/Configs/StratGame/Character/ExpLevel.txt", LinkTable<CExpLevelTable, &CGameConfigDB::expLevelTable>},
    {CExperienceRecord::TABLE_NAME, "Strategic/Configs/StratGame/Character/Experience.txt", LinkTable<CExperienceTable, &CGameConfigDB::experienceTable>},
    {CSkillRecord::TABLE_NAME, "Strategic/Configs/StratGame/Skill.txt", LinkTable<CSkillTable, &CGameConfigDB::skillTable>},
    {CUnitStateRecord::TABLE_NAME, "Share/Configs/Units/UnitState.txt", LinkTable<CUnitStateTable, &CGameConfigDB::unitStateTable>},
    {CAbilityRecord::TABLE_NAME, "Share/Configs/Units/Trainings/Ability.txt", LinkTable<CAbilityTable, &CGameConfigDB::abilityTable>},
    {CTrainAbilRecord::TABLE_NAME, "Share/Configs/Units/Trainings/Train_Abil.txt", LinkTable<CTrainAbilTable, &CGameConfigDB::trainAbilTable>},
    {CTrainingRecord::TABLE_NAME, "Share/Configs/Units/Trainings/Training.txt", LinkTable<CTrainingTable, &CGameConfigDB::trainingTable>},
    {CTrainLevelRecord::TABLE_NAME, "Share/Configs/Units/Trainings/Train_Level.txt", LinkTable<CTrainLevelTable, &CGameConfigDB::trainLevelTable>},
    {CUnitRecord::TABLE_NAME, "Share/Configs/Units/Unit.txt", LinkTable<CUnitTable, &CGameConfigDB::unitTable>},
    {CSquadRecord::TABLE_NAME, "Share/Configs/Units/Squad.txt", LinkTable<CSquadTable, &CGameConfigDB::squadTable>},
    {CSquadUnitRecord::TABLE_NAME, "Share/Configs/Units/Squad_Unit.txt", LinkTable<CSquadUnitTable, &CGameConfigDB::squadUnitTable>},
    {CUnitPhaseRecord::TABLE_NAME, "Share/Configs/Units/Unit_Phase.txt", LinkTable<CUnitPhaseTable, &CGameConfigDB::unitPhaseTable>},
    {CSituationRecord::TABLE_NAME, "Tactical/Configs/Exclamations/Situation.txt", LinkTable<CSituationTable, &CGameConfigDB::situationTable>},
    {CVoiceTypeRecord::TABLE_NAME, "Tactical/Configs/Exclamations/VoiceType.txt", LinkTable<CVoiceTypeTable, &CGameConfigDB::voiceTypeTable>},
    {CSoldierVoiceRecord::TABLE_NAME, "Tactical/Configs/Exclamations/SoldierVoice.txt", LinkTable<CSoldierVoiceTable, &CGameConfigDB::soldierVoiceTable>},
    {CSituationVoiceRecord::TABLE_NAME, "Tactical/Configs/Exclamations/Situation_Voice.txt", LinkTable<CSituationVoiceTable, &CGameConfigDB::situationVoiceTable>},
    {CEnemySituationRecord::TABLE_NAME, "Tactical/Configs/Exclamations/EnemySituation.txt", LinkTable<CEnemySituationTable, &CGameConfigDB::enemySituationTable>},
    {CEnSitSRaceRecord::TABLE_NAME, "Tactical/Configs/Exclamations/EnSit_SRace.txt", LinkTable<CEnSitSRaceTable, &CGameConfigDB::enSitSRaceTable>},
    {CEquipmentTable::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/Equipment.txt",
     LinkTable<CEquipmentTable, &CGameConfigDB::equipmentTable>},
    {CInventoryTable::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/Inventory.txt", LinkTable<CInventoryTable, &CGameConfigDB::inventoryTable>},
    {CTutorialList::TABLE_NAME, "Share/Configs/Tutorial/Tutorial.txt", LinkTable<CTutorialList, &CGameConfigDB::tutorialList>},
};

// Returns a reference into the static array, so it stays valid after the call. If two rows had the
// same name, the first would win.
const Family& Choose(const uint8_t* data, size_t size)
{
    // Counts the leading bytes above the space character, so "Race 1" gives 4. The bytes are
    // unsigned, so values from 128 up count as part of the word. An input that starts with a space
    // or a line break gives 0 and goes to the fallback.
    size_t word = 0;
    while (word < size && data[word] > ' ')
        ++word;
    // The length is compared first, so "Rac" and "Races" do not select Race, and memcmp then reads
    // just the counted bytes, which lie inside the input.
    for (const Family& family : FAMILIES)
        if (word == std::strlen(family.name) && std::memcmp(data, family.name, word) == 0)
            return family;
    // An unknown word that starts with A, byte 65, gives 65 % 52 = 13, the Det_Const row counting
    // from zero. Every row can be reached, as a byte has 256 values. Empty input takes row 0
    // without touching the data.
    return FAMILIES[size ? data[0] % std::size(FAMILIES) : 0];
}

}   // namespace

// Rows are filled in memory and written by the tables' own LoadSave, so the seeds follow the
// writer's layout without any text kept here.
static void WriteSeeds()
{
    // One small table of each family, as the writer lays it out.
    CRaceTable races;
    races.Records().resize(2);
    races.Records()[0].id = 1, races.Records()[0].name = "Humans";
    // Only the second race gets an icon, so the seed holds a row with that field set and one with
    // it left as constructed.
    races.Records()[1].id = 2, races.Records()[1].name = "Cyborgs", races.Records()[1].icon = "icons/cyborgs.mdl";
    CSoundMaterialTable materials;
    materials.Records().resize(1);
    materials.Records()[0].name = "Metal";
    // Two sounds with a file name only on the second put an entry left at its defaults ahead of a
    // filled one.
    materials.Records()[0].legsMetal.resize(2);
    materials.Records()[0].legsMetal[1].sound.fileName = "steps/metal2.wav";
    CDetConstTable detection;
    detection.Records().resize(1);
    detection.Records()[0].detection = "Heartbeat", detection.Records()[0].daytime = "Night";
    // Declared before the lambda, which captures it by reference and uses it in each call.
    olk::CVirtualFileSystem workingDirectory;
    // Generic because the tables have unrelated types. Both streams are local, so one seed's
    // writer is gone before the next begins.
    auto save = [&](auto& table, const char* name) {
        MDSTextOutStream text(name, &workingDirectory);
        CMDSStream stream(&text);
        table.LoadSave(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, "", 1);
    };
    CInventoryTable inventories;
    inventories.Records().resize(1);
    inventories.Records()[0].name = "Human", inventories.Records()[0].kind = 2;
    // A slot inside the row makes this seed cover a nested list as well as plain fields.
    inventories.Records()[0].slots.resize(1);
    inventories.Records()[0].slots[0].name = "Belt", inventories.Records()[0].slots[0].type = 5;
    // The file names only tell the seeds apart for a reader, since Choose looks at the content and
    // never at a name.
    save(inventories, "Inventory.txt");
    save(races, "Race.txt");
    save(materials, "soundmaterial.txt");
    save(detection, "Det_Const.txt");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Family& family = Choose(data, size);
    // The whole input is stored, including the word or byte that selected the family, because that
    // word is also part of the table's text. It must be in the archive before the read below,
    // which finds it by the same path.
    fuzzsupport::PutArchiveFile(family.path, data, size);
    family.read(family.path);
    return 0;
}
