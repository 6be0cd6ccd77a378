// A configuration table file from the global archive, as the database reads it (a patch archive can
// replace any table). The table is the one the file's first word names, else one chosen by the first
// byte, so every family of rows is reached; a table read whole is written again.
#include "fuzz/FuzzSupport.h"
#include "game/configdb/EquipmentTables.h"
#include "game/configdb/EventRecords.h"
#include "game/configdb/ExclamationRecords.h"
#include "game/configdb/ExperienceRecords.h"
#include "game/configdb/MissionRecords.h"
#include "game/configdb/RaceRecords.h"
#include "game/configdb/SoundMaterial.h"
#include "game/configdb/StrategicRecords.h"
#include "game/configdb/UnitRecords.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"

#include <cstring>
#include <iterator>
#include <string>

FUZZ_HARNESS_START()

namespace {

template <class Table>
void ReadTable(const char* path)
{
    Table table;
    if (table.LoadFile(fuzzsupport::GlobalArchive(), path, 1) != 0)
        return;
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    table.LoadSave(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, "", 1);
}

struct Family
{
    const char* name;
    const char* path;
    void (*read)(const char* path);
};

const Family FAMILIES[] = {
    {CRaceRecord::TABLE_NAME, "Share/Configs/Units/Race.txt", ReadTable<CRaceTable>},
    {CSubRaceRecord::TABLE_NAME, "Share/Configs/Units/SubRace.txt", ReadTable<CSubRaceTable>},
    {CHeadRecord::TABLE_NAME, "Share/Configs/Units/Head.txt", ReadTable<CHeadTable>},
    {CArmRecord::TABLE_NAME, "Share/Configs/Units/Arm.txt", ReadTable<CArmTable>},
    {CLegRecord::TABLE_NAME, "Share/Configs/Units/Leg.txt", ReadTable<CLegTable>},
    {CActorRecord::TABLE_NAME, "Share/Configs/Units/Actor.txt", ReadTable<CActorTable>},
    {CArmourSrRecord::TABLE_NAME, "Share/Configs/Units/Armour_sr.txt", ReadTable<CArmourSrTable>},
    {CTroopNameRecord::TABLE_NAME, "Share/Configs/Units/TroopName.txt", ReadTable<CTroopNameTable>},
    {CResourceRecord::TABLE_NAME, "Strategic/Configs/StratGame/Resource.txt", ReadTable<CResourceTable>},
    {CResearchItemRecord::TABLE_NAME, "Strategic/Configs/StratGame/Research/Research_Item.txt",
     ReadTable<CResearchItemTable>},
    {CDiplomacyRecord::TABLE_NAME, "Strategic/Configs/StratGame/Diplomacy.txt", ReadTable<CDiplomacyTable>},
    {CConstantRecord::TABLE_NAME, "Share/Configs/Constant.txt", ReadTable<CConstantTable>},
    {CDetTypeRecord::TABLE_NAME, "Share/Configs/Units/DetType.txt", ReadTable<CDetTypeTable>},
    {CDetConstRecord::TABLE_NAME, "Share/Configs/Units/Det_Const.txt", ReadTable<CDetConstTable>},
    {CSoundMaterial::TABLE_NAME, "Tactical/Configs/Sound/soundmaterial.txt", ReadTable<CSoundMaterialTable>},
    {CShapeRecord::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/Shape.txt", ReadTable<CShapeTable>},
    {CHardPointRecord::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/HardPoint.txt", ReadTable<CHardPointTable>},
    {CModeRecord::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/Mode.txt", ReadTable<CModeTable>},
    {CDmgTypeRecord::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/DmgType.txt", ReadTable<CDmgTypeTable>},
    {CCaliberRecord::TABLE_NAME, "Strategic/Configs/StratGame/Equipment/Caliber.txt", ReadTable<CCaliberTable>},
    {CMissionEnvirRecord::TABLE_NAME, "Strategic/Configs/StratGame/MissionEnvir.txt", ReadTable<CMissionEnvirTable>},
    {CMissionTemplateRecord::TABLE_NAME, "Strategic/Configs/StratGame/MissionTemplate.txt", ReadTable<CMissionTemplateTable>},
    {CMissionOriginRecord::TABLE_NAME, "Share/Configs/Missions/MissionOrigin.txt", ReadTable<CMissionOriginTable>},
    {CObjectiveRecord::TABLE_NAME, "Share/Configs/Missions/Objective.txt", ReadTable<CObjectiveTable>},
    {COrigObjectRecord::TABLE_NAME, "Share/Configs/Missions/Orig_Object.txt", ReadTable<COrigObjectTable>},
    {COtrsRecord::TABLE_NAME, "Share/Configs/Units/Otrs.txt", ReadTable<COtrsTable>},
    {CEventRecord::TABLE_NAME, "Strategic/Configs/StratGame/Event/Event.txt", ReadTable<CEventTable>},
    {CEventWavRecord::TABLE_NAME, "Strategic/Configs/StratGame/Event/EventWav.txt", ReadTable<CEventWavTable>},
    {CEventVideoRecord::TABLE_NAME, "Strategic/Configs/StratGame/Event/EventVideo.txt", ReadTable<CEventVideoTable>},
    {CResEventRecord::TABLE_NAME, "Strategic/Configs/StratGame/Event/Res_Event.txt", ReadTable<CResEventTable>},
    {CPhaseRecord::TABLE_NAME, "Strategic/Configs/StratGame/Phase.txt", ReadTable<CPhaseTable>},
    {CExpLevelRecord::TABLE_NAME, "Strategic/Configs/StratGame/Character/ExpLevel.txt", ReadTable<CExpLevelTable>},
    {CExperienceRecord::TABLE_NAME, "Strategic/Configs/StratGame/Character/Experience.txt", ReadTable<CExperienceTable>},
    {CSkillRecord::TABLE_NAME, "Strategic/Configs/StratGame/Skill.txt", ReadTable<CSkillTable>},
    {CUnitStateRecord::TABLE_NAME, "Share/Configs/Units/UnitState.txt", ReadTable<CUnitStateTable>},
    {CAbilityRecord::TABLE_NAME, "Share/Configs/Units/Trainings/Ability.txt", ReadTable<CAbilityTable>},
    {CTrainAbilRecord::TABLE_NAME, "Share/Configs/Units/Trainings/Train_Abil.txt", ReadTable<CTrainAbilTable>},
    {CTrainingRecord::TABLE_NAME, "Share/Configs/Units/Trainings/Training.txt", ReadTable<CTrainingTable>},
    {CTrainLevelRecord::TABLE_NAME, "Share/Configs/Units/Trainings/Train_Level.txt", ReadTable<CTrainLevelTable>},
    {CUnitRecord::TABLE_NAME, "Share/Configs/Units/Unit.txt", ReadTable<CUnitTable>},
    {CSquadRecord::TABLE_NAME, "Share/Configs/Units/Squad.txt", ReadTable<CSquadTable>},
    {CSquadUnitRecord::TABLE_NAME, "Share/Configs/Units/Squad_Unit.txt", ReadTable<CSquadUnitTable>},
    {CUnitPhaseRecord::TABLE_NAME, "Share/Configs/Units/Unit_Phase.txt", ReadTable<CUnitPhaseTable>},
    {CSituationRecord::TABLE_NAME, "Tactical/Configs/Exclamations/Situation.txt", ReadTable<CSituationTable>},
    {CVoiceTypeRecord::TABLE_NAME, "Tactical/Configs/Exclamations/VoiceType.txt", ReadTable<CVoiceTypeTable>},
    {CSoldierVoiceRecord::TABLE_NAME, "Tactical/Configs/Exclamations/SoldierVoice.txt", ReadTable<CSoldierVoiceTable>},
    {CSituationVoiceRecord::TABLE_NAME, "Tactical/Configs/Exclamations/Situation_Voice.txt", ReadTable<CSituationVoiceTable>},
    {CEnemySituationRecord::TABLE_NAME, "Tactical/Configs/Exclamations/EnemySituation.txt", ReadTable<CEnemySituationTable>},
    {CEnSitSRaceRecord::TABLE_NAME, "Tactical/Configs/Exclamations/EnSit_SRace.txt", ReadTable<CEnSitSRaceTable>},
};

const Family& Choose(const uint8_t* data, size_t size)
{
    size_t word = 0;
    while (word < size && data[word] > ' ')
        ++word;
    for (const Family& family : FAMILIES)
        if (word == std::strlen(family.name) && std::memcmp(data, family.name, word) == 0)
            return family;
    return FAMILIES[size ? data[0] % std::size(FAMILIES) : 0];
}

}   // namespace

static void WriteSeeds()
{
    // One small table of each family, as the writer lays it out.
    CRaceTable races;
    races.Records().resize(2);
    races.Records()[0].id = 1, races.Records()[0].name = "Humans";
    races.Records()[1].id = 2, races.Records()[1].name = "Cyborgs", races.Records()[1].icon = "icons/cyborgs.mdl";
    CSoundMaterialTable materials;
    materials.Records().resize(1);
    materials.Records()[0].name = "Metal";
    materials.Records()[0].legsMetal.resize(2);
    materials.Records()[0].legsMetal[1].sound.fileName = "steps/metal2.wav";
    CDetConstTable detection;
    detection.Records().resize(1);
    detection.Records()[0].detection = "Heartbeat", detection.Records()[0].daytime = "Night";
    olk::CVirtualFileSystem workingDirectory;
    auto save = [&](auto& table, const char* name) {
        MDSTextOutStream text(name, &workingDirectory);
        CMDSStream stream(&text);
        table.LoadSave(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, "", 1);
    };
    save(races, "Race.txt");
    save(materials, "soundmaterial.txt");
    save(detection, "Det_Const.txt");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Family& family = Choose(data, size);
    fuzzsupport::PutArchiveFile(family.path, data, size);
    family.read(family.path);
    return 0;
}
