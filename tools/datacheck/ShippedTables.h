#pragma once

// The 52 configuration tables of the game data read together, each with the reader the game uses
// for it, and the name references between them checked. A table row that names another row by a
// text ("_race_name", "_squad_name", an armour's "sound_material" ...) must name one that exists;
// each name that leads nowhere is told as one line that names the table, the row, the field and the
// text. The exclamation sound files that the tables compose, and the event sound files they name,
// must be in the data too.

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
#include "game/items/CInventory.h"
#include "game/items/Equipment.h"
#include "olk/CAString.h"

#include <string>
#include <vector>

namespace olk { class CVirtualFileSystem; }

namespace datacheck {

struct ShippedTables
{
    CRaceTable race;
    CSubRaceTable subRace;
    CHeadTable head;
    CArmTable arm;
    CLegTable leg;
    CActorTable actor;
    CResourceTable resource;
    CSkillTable skill;
    CInventoryTable inventory;
    CMissionEnvirTable missionEnvir;
    CMissionTemplateTable missionTemplate;
    CShapeTable shape;
    CHardPointTable hardPoint;
    CModeTable mode;
    CArmourSrTable armourSr;
    CEventTable event;
    CEventWavTable eventWav;
    CEventVideoTable eventVideo;
    CPhaseTable phase;
    CDmgTypeTable dmgType;
    CCaliberTable caliber;
    CEquipmentTable equipment;
    CResEventTable resEvent;
    CExpLevelTable expLevel;
    CExperienceTable experience;
    CUnitStateTable unitState;
    CAbilityTable ability;
    CTrainAbilTable trainAbil;
    CTrainingTable training;
    CTrainLevelTable trainLevel;
    CUnitTable unit;
    CSquadTable squad;
    CSquadUnitTable squadUnit;
    CUnitPhaseTable unitPhase;
    CMissionOriginTable missionOrigin;
    CObjectiveTable objective;
    COrigObjectTable origObject;
    COtrsTable otrs;
    CSituationTable situation;
    CVoiceTypeTable voiceType;
    CSoldierVoiceTable soldierVoice;
    CSituationVoiceTable situationVoice;
    CEnemySituationTable enemySituation;
    CEnSitSRaceTable enSitSRace;
    CResearchItemTable researchItem;
    CTutorialList tutorial;
    CSoundMaterialTable soundMaterial;
    CTroopNameTable troopName;
    CDiplomacyTable diplomacy;
    CConstantTable constant;
    CDetTypeTable detType;
    CDetConstTable detConst;
};

// The three tables whose rows are not configuration-table rows, each read from one file as the
// database reads it (0, or the record code of the failure; -1 when the file is missing).

// The table files in the order the configuration database loads them.
const std::vector<std::string>& TableFiles();

// Reads every table file from the file system (null: the global archive) with pass mask 1. One
// line per table that failed: "path: record error N".
std::vector<std::string> LoadShippedTables(olk::CVirtualFileSystem* fs, ShippedTables& tables);

// The exclamation sound files that the tables compose, as the database names them when it builds its
// sound tables: "Share/Sound/Wavs/Exclamation/<voice>_<situation>_<variant>.wav" for every soldier
// voice of each situation voice's type, "Share/Sound/Wavs/ExclamEnemy/E<nn>_<sign>_<variant>.wav" for
// every enemy situation of a sub-race. Rows whose references lead nowhere compose nothing.
std::vector<std::string> ExclamationFiles(const ShippedTables& tables);

// Every reference that names no row, and every composed or named sound file that the file system
// lacks (null: no file is looked for), one line each. Besides: every squad an Otrs row names for a
// mission (but the empty one) must hold units, none of a race without animations in a mission
// (race 9); each of them, each hostage and legendary unit and the unit the game builds for one that
// cannot be built ("Fanatic_assault") must have a Unit_Phase row in every phase, and every
// Unit_Phase row must name a unit definition (with a file system: one that reads, of the unit's
// sub-race). Every Phase row names a campaign phase, and the phases "Laputa" and "Cultist", in
// which the game builds units by number, are there.
std::vector<std::string> DanglingReferences(const ShippedTables& tables, olk::CVirtualFileSystem* fs);

// A unit definition, the squad file a Unit_Phase row names, read as the game reads it: an owning
// squad of soldiers, at least one, each with an inventory whose items all name Equipment rows and,
// when a sub-race is given, each of that sub-race (its race code and class). Empty when it reads;
// otherwise the reason.
std::string CheckUnitDefinition(const ShippedTables& tables, olk::CVirtualFileSystem* fs, const std::string& path,
                                const CSubRaceRecord* subRace);

// A localised text that the tables' rows look up: the section (package) and the key.
struct TextKey
{
    std::string section;
    std::string key;
};

// The texts the rows of the tables use, as their records and the screens built on them look them
// up: "%03d::NAME" and its kin of each row's id in the section of its table, the briefing of each
// origin and objective pair, the tutorial text of every topic; then the fixed keys that the game's
// code asks of the sections "TeamManagementWnd" and "LOADING_MESSAGES".
std::vector<TextKey> LocalisedKeys(const ShippedTables& tables);

} // namespace datacheck
