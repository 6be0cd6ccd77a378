/*
 * Holds the game's configuration tables behind one global pointer, with the tables' random state
 * behind a second one. The two have separate lifetimes: creating or destroying the database leaves
 * the random state alone, and the reverse. LoadAll fills the tables from text files of the global
 * file system, one file for each table, and needs that file system to be set beforehand.
 */
#include "game/configdb/GameConfigDB.h"

#include "game/configdb/RecordForm.h"
#include "libvorrel/multimedia/SoundHost.h"
#include "olk/CFatVirtualFileSystem.h"

// Null while no database exists; the item services test it before each equipment lookup.
CGameConfigDB* g_GameConfigDB = nullptr;
int32_t* g_ConfigRandomState = nullptr;

// Replaces an existing database. The global stays null until the constructor has finished, so code
// run from the constructor cannot reach the new object through it.
void CGameConfigDB::Create()
{
    Destroy();
    g_GameConfigDB = new CGameConfigDB;
}

// Can be called repeatedly, as deleting null does nothing. The pointer is cleared after the
// delete, so it still holds the old address while the tables are torn down. Row pointers handed
// out earlier, such as those from FindEquipment, end here.
void CGameConfigDB::Destroy()
{
    delete g_GameConfigDB;
    g_GameConfigDB = nullptr;
}

CGameConfigDB::~CGameConfigDB() = default;

// Calling it again starts a new sequence in a new object, so a copy of the old pointer must not be
// kept.
void CGameConfigDB::CreateRandomState()
{
    // Seeded from the window manager's replayable generator, so that replayed input repeats the
    // tables' random choices.
    ISoundHost* host = GetSoundHost();
    delete g_ConfigRandomState;
    // Without a sound host the seed is 0, which gives the same start in each run.
    g_ConfigRandomState = new int32_t(host ? int32_t(host->NewRandomSeed()) : 0);
}

void CGameConfigDB::DestroyRandomState()
{
    delete g_ConfigRandomState;
    g_ConfigRandomState = nullptr;
}

// No result is taken from the single loads and none is returned, so a caller has to look at the
// tables themselves to learn what was read.
void CGameConfigDB::LoadAll()
{
    olk::CVirtualFileSystem* fs = olk::g_vfs;
    // The record classes read their fields only if this bit is in the mask; without it their
    // LoadSave returns success and leaves the row as it was.
    const int pass = CONFIG_CONTENT;
    raceTable.LoadFile(fs, "Share/Configs/Units/Race.txt", pass);
    subRaceTable.LoadFile(fs, "Share/Configs/Units/SubRace.txt", pass);
    headTable.LoadFile(fs, "Share/Configs/Units/Head.txt", pass);
    armTable.LoadFile(fs, "Share/Configs/Units/Arm.txt", pass);
    legTable.LoadFile(fs, "Share/Configs/Units/Leg.txt", pass);
    actorTable.LoadFile(fs, "Share/Configs/Units/Actor.txt", pass);
    resourceTable.LoadFile(fs, "Strategic/Configs/StratGame/Resource.txt", pass);
    skillTable.LoadFile(fs, "Strategic/Configs/StratGame/Skill.txt", pass);
    inventoryTable.LoadFile(fs, "Strategic/Configs/StratGame/Equipment/Inventory.txt", pass);
    missionEnvirTable.LoadFile(fs, "Strategic/Configs/StratGame/MissionEnvir.txt", pass);
    missionTemplateTable.LoadFile(fs, "Strategic/Configs/StratGame/MissionTemplate.txt", pass);
    shapeTable.LoadFile(fs, "Strategic/Configs/StratGame/Equipment/Shape.txt", pass);
    hardPointTable.LoadFile(fs, "Strategic/Configs/StratGame/Equipment/HardPoint.txt", pass);
    modeTable.LoadFile(fs, "Strategic/Configs/StratGame/Equipment/Mode.txt", pass);
    armourSrTable.LoadFile(fs, "Share/Configs/Units/Armour_sr.txt", pass);
    eventTable.LoadFile(fs, "Strategic/Configs/StratGame/Event/Event.txt", pass);
    eventWavTable.LoadFile(fs, "Strategic/Configs/StratGame/Event/EventWav.txt", pass);
    eventVideoTable.LoadFile(fs, "Strategic/Configs/StratGame/Event/EventVideo.txt", pass);
    phaseTable.LoadFile(fs, "Strategic/Configs/StratGame/Phase.txt", pass);
    dmgTypeTable.LoadFile(fs, "Strategic/Configs/StratGame/Equipment/DmgType.txt", pass);
    caliberTable.LoadFile(fs, "Strategic/Configs/StratGame/Equipment/Caliber.txt", pass);
    // The item services answer FindEquipment and EquipmentAt from this table, the latter by row
    // position. Code that runs for a table loaded earlier cannot count on these rows.
    equipmentTable.LoadFile(fs, "Strategic/Configs/StratGame/Equipment/Equipment.txt", pass);
    resEventTable.LoadFile(fs, "Strategic/Configs/StratGame/Event/Res_Event.txt", pass);
    expLevelTable.LoadFile(fs, "Strategic/Configs/StratGame/Character/ExpLevel.txt", pass);
    experienceTable.LoadFile(fs, "Strategic/Configs/StratGame/Character/Experience.txt", pass);
    // Rows here, in Ability and in Training have an OnLoaded step besides their fields: it makes
    // the aura's particle group for a unit state and the texts for the other two.
    unitStateTable.LoadFile(fs, "Share/Configs/Units/UnitState.txt", pass);
    abilityTable.LoadFile(fs, "Share/Configs/Units/Trainings/Ability.txt", pass);
    // Read before Training itself: its rows keep the training and ability as names, with kinds
    // derived from those names, and hold no row positions of the other tables.
    trainAbilTable.LoadFile(fs, "Share/Configs/Units/Trainings/Train_Abil.txt", pass);
    trainingTable.LoadFile(fs, "Share/Configs/Units/Trainings/Training.txt", pass);
    trainLevelTable.LoadFile(fs, "Share/Configs/Units/Trainings/Train_Level.txt", pass);
    unitTable.LoadFile(fs, "Share/Configs/Units/Unit.txt", pass);
    squadTable.LoadFile(fs, "Share/Configs/Units/Squad.txt", pass);
    squadUnitTable.LoadFile(fs, "Share/Configs/Units/Squad_Unit.txt", pass);
    unitPhaseTable.LoadFile(fs, "Share/Configs/Units/Unit_Phase.txt", pass);
    missionOriginTable.LoadFile(fs, "Share/Configs/Missions/MissionOrigin.txt", pass);
    objectiveTable.LoadFile(fs, "Share/Configs/Missions/Objective.txt", pass);
    origObjectTable.LoadFile(fs, "Share/Configs/Missions/Orig_Object.txt", pass);
    otrsTable.LoadFile(fs, "Share/Configs/Units/Otrs.txt", pass);
    situationTable.LoadFile(fs, "Tactical/Configs/Exclamations/Situation.txt", pass);
    voiceTypeTable.LoadFile(fs, "Tactical/Configs/Exclamations/VoiceType.txt", pass);
    soldierVoiceTable.LoadFile(fs, "Tactical/Configs/Exclamations/SoldierVoice.txt", pass);
    situationVoiceTable.LoadFile(fs, "Tactical/Configs/Exclamations/Situation_Voice.txt", pass);
    enemySituationTable.LoadFile(fs, "Tactical/Configs/Exclamations/EnemySituation.txt", pass);
    enSitSRaceTable.LoadFile(fs, "Tactical/Configs/Exclamations/EnSit_SRace.txt", pass);
    researchItemTable.LoadFile(fs, "Strategic/Configs/StratGame/Research/Research_Item.txt", pass);
    // Loaded like the tables around it, with the same mask, though the member is called a list.
    tutorialList.LoadFile(fs, "Share/Configs/Tutorial/Tutorial.txt", pass);
    soundMaterialTable.LoadFile(fs, "Tactical/Configs/Sound/soundmaterial.txt", pass);
    troopNameTable.LoadFile(fs, "Share/Configs/Units/TroopName.txt", pass);
    diplomacyTable.LoadFile(fs, "Strategic/Configs/StratGame/Diplomacy.txt", pass);
    constantTable.LoadFile(fs, "Share/Configs/Constant.txt", pass);
    detTypeTable.LoadFile(fs, "Share/Configs/Units/DetType.txt", pass);
    detConstTable.LoadFile(fs, "Share/Configs/Units/Det_Const.txt", pass);
}
