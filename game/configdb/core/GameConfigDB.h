#pragma once

// The one configuration database of a running game: the 52 configuration tables read from their
// table files in the archives, completed as they are read and linked by name after the last one,
// the shared random state of the tables' random choices, and the exclamation sounds of soldiers
// and enemies. The game root creates it with Create and LoadAll and destroys it with Destroy;
// everyone else reaches it through g_GameConfigDB.
//
// A table file missing from the archives is the program's own fault: the stream reports it and
// the program ends (exit code 66). A malformed table is logged with its file, the record code and
// the token where reading stopped; it keeps the rows read before the fault and loading goes on.
// Main thread only.

#include "game/configdb/core/ConfigRandom.h"
#include "game/configdb/items/EquipmentTables.h"
#include "game/configdb/tables/EventRecords.h"
#include "game/configdb/tables/ExclamationRecords.h"
#include "game/configdb/tables/ExperienceRecords.h"
#include "game/configdb/items/ItemTables.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/configdb/items/SoundMaterial.h"
#include "game/configdb/tables/StrategicRecords.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/configdb/tables/UnitRecords.h"

#include "olk/CAString.h"

#include <cstdint>
#include <string>
#include <vector>

class CRandomGenerator;
namespace olk { class CVirtualFileSystem; }

class CGameConfigDB
{
public:
    // Destroys the database there is, then makes a new empty one in g_GameConfigDB; installs the
    // game's item services (GameItemServices.h) when no item services are installed.
    static void Create();
    // Destroys the database there is (nothing without one) and removes the services Create
    // installed.
    static void Destroy();

    CGameConfigDB() = default;
    CGameConfigDB(const CGameConfigDB&) = delete;
    CGameConfigDB& operator=(const CGameConfigDB&) = delete;
    ~CGameConfigDB();

    // Reads the 52 table files from the global archive with the configuration pass, then links
    // the tables and builds the exclamation sounds.
    void LoadAll();

    // The table files LoadAll read, in the order it read them (empty before LoadAll).
    const std::vector<std::string>& TableFiles() const { return m_tableFiles; }
    // The MD5 of those files as LoadAll found them, 32 lower-case hex digits (empty before
    // LoadAll): two games whose tables differ in any byte have different fingerprints.
    const olk::CAString& TablesFingerprint() const { return m_tablesFingerprint; }
    // The MD5, as hex digits, of the files of the file system in the order given: each path, its
    // length and its bytes (a file that does not open counts as a length of all ones and no bytes).
    static olk::CAString FingerprintFiles(olk::CVirtualFileSystem* fs, const std::vector<std::string>& files);

    // The random state the tables' random choices draw on (g_ConfigRandomState).
    static void CreateRandomState();
    static void DestroyRandomState();

    // The 24 steps below in their order; LoadAll runs them after the last file.
    void RunLinkSteps();
    // The link steps LoadAll runs after the last file, in this order: each turns the names a
    // row gives of rows of other tables into indices (-1 for a name no row has) or copies a code
    // of the named row (0 for a name no row has, except the situation codes, which then keep
    // their defaults).
    void LinkArms();
    void LinkLegs();
    void LinkSubRaces();
    void LinkHeads();
    void LinkActors();
    void LinkMissionEnvirs();
    void LinkEventWavs();
    void LinkEventVideos();
    void LinkSubRaceArmours();
    void LinkUnits();
    void LinkUnitPhasePhases();
    void LinkUnitPhaseUnits();
    void LinkSquadUnits();
    void LinkArmourSrs();
    void LinkOrigObjects();
    void LinkOtrs();
    void LinkSoldierVoices();
    void LinkSituationVoices();
    void LinkEnSitSRaces();
    void LinkEquipmentSoundMaterials();
    void LinkTroopNames();
    void NumberEquipment();
    // One sound per soldier voice, situation and variant from "Share/Sound/Wavs/Exclamation", and
    // one per sub-race, enemy situation and variant from "Share/Sound/Wavs/ExclamEnemy". A record
    // whose count is negative or above MAX_EXCLAMATION_VARIANTS is logged and left out.
    void BuildExclamationSounds();
    void BuildEnemyExclamationSounds();
    void ReleaseExclamationSounds();
    void ReleaseEnemyExclamationSounds();

    // The sound of a soldier voice (SoldierVoice index), situation (Situation index) and variant,
    // and of a sub-race (SubRace index), enemy situation (EnemySituation index) and variant; 0
    // when a coordinate is outside its range or the variant has no sound.
    int GetExclamationSound(int voice, int situation, int variant) const;
    int GetEnemyExclamationSound(int subrace, int enemySituation, int variant) const;

    static constexpr int MAX_EXCLAMATION_VARIANTS = 1000;

    CInventoryTable inventoryTable;
    CDmgTypeTable dmgTypeTable;
    CCaliberTable caliberTable;
    CMissionTemplateTable missionTemplateTable;
    CShapeTable shapeTable;
    CHardPointTable hardPointTable;
    CModeTable modeTable;
    CEquipmentTable equipmentTable;
    CSkillTable skillTable;
    CRaceTable raceTable;
    CSubRaceTable subRaceTable;
    CHeadTable headTable;
    CArmTable armTable;
    CLegTable legTable;
    CActorTable actorTable;
    CMissionEnvirTable missionEnvirTable;
    CEventTable eventTable;
    CEventWavTable eventWavTable;
    CEventVideoTable eventVideoTable;
    CResEventTable resEventTable;
    CExpLevelTable expLevelTable;
    CExperienceTable experienceTable;
    CUnitStateTable unitStateTable;
    CAbilityTable abilityTable;
    CTrainAbilTable trainAbilTable;
    CTrainingTable trainingTable;
    CTrainLevelTable trainLevelTable;
    CUnitTable unitTable;
    CSquadTable squadTable;
    CSquadUnitTable squadUnitTable;
    CUnitPhaseTable unitPhaseTable;
    CResourceTable resourceTable;
    CPhaseTable phaseTable;
    CArmourSrTable armourSrTable;
    CMissionOriginTable missionOriginTable;
    CObjectiveTable objectiveTable;
    COrigObjectTable origObjectTable;
    COtrsTable otrsTable;
    CSituationTable situationTable;
    CVoiceTypeTable voiceTypeTable;
    CSoldierVoiceTable soldierVoiceTable;
    CSituationVoiceTable situationVoiceTable;
    CEnemySituationTable enemySituationTable;
    CEnSitSRaceTable enSitSRaceTable;
    CResearchItemTable researchItemTable;
    CTutorialList tutorialList;
    CSoundMaterialTable soundMaterialTable;
    CTroopNameTable troopNameTable;
    CDiplomacyTable diplomacyTable;
    CConstantTable constantTable;
    CDetTypeTable detTypeTable;
    CDetConstTable detConstTable;

private:
    // Creates the random state with the database and destroys it before the tables.
    struct RandomSource
    {
        RandomSource() { CreateRandomState(); }
        ~RandomSource() { DestroyRandomState(); }
        RandomSource(const RandomSource&) = delete;
        RandomSource& operator=(const RandomSource&) = delete;
    };
    RandomSource m_randomSource;
    std::vector<std::string> m_tableFiles;
    olk::CAString m_tablesFingerprint;

public:
    // Sound handles (0: none) by soldier voice, situation and variant, and by sub-race, enemy
    // situation and variant.
    std::vector<int32_t> exclamationSounds;
    int64_t exclamationCount = 0;
    int exclamationVariants = 0;
    std::vector<int32_t> enemyExclamationSounds;
    int64_t enemyExclamationCount = 0;
    int enemyExclamationVariants = 0;
};

// The database, or null; set by CGameConfigDB::Create, cleared by CGameConfigDB::Destroy.
extern CGameConfigDB* g_GameConfigDB;
