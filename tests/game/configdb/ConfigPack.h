#pragma once

// A small configuration pack made by a test: the 52 table files under their paths in a new archive
// that becomes the global file system, taken from the table fixtures beside the tests (the Equipment,
// Inventory and tutorial tables written here), any of them replaced by the test before it is
// written.

#include "game/configdb/core/ConfigTable.h"
#include "libvorrel/core/MDSRecords.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/configdb/ConfigTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <map>
#include <memory>
#include <string>

namespace configtest {

// The table files in the order the database reads them; fixture is null for the three tables
// whose files the pack writes itself.
struct PackTable
{
    const char* path;
    const char* fixture;
};

constexpr PackTable PACK_TABLES[52] = {
    {"Share/Configs/Units/Race.txt", "Race.txt"},
    {"Share/Configs/Units/SubRace.txt", "SubRace.txt"},
    {"Share/Configs/Units/Head.txt", "Head.txt"},
    {"Share/Configs/Units/Arm.txt", "Arm.txt"},
    {"Share/Configs/Units/Leg.txt", "Leg.txt"},
    {"Share/Configs/Units/Actor.txt", "Actor.txt"},
    {"Strategic/Configs/StratGame/Resource.txt", "Resource.txt"},
    {"Strategic/Configs/StratGame/Skill.txt", "Skill.txt"},
    {"Strategic/Configs/StratGame/Equipment/Inventory.txt", nullptr},
    {"Strategic/Configs/StratGame/MissionEnvir.txt", "MissionEnvir.txt"},
    {"Strategic/Configs/StratGame/MissionTemplate.txt", "MissionTemplate.txt"},
    {"Strategic/Configs/StratGame/Equipment/Shape.txt", "Shape.txt"},
    {"Strategic/Configs/StratGame/Equipment/HardPoint.txt", "HardPoint.txt"},
    {"Strategic/Configs/StratGame/Equipment/Mode.txt", "Mode.txt"},
    {"Share/Configs/Units/Armour_sr.txt", "Armour_sr.txt"},
    {"Strategic/Configs/StratGame/Event/Event.txt", "Event.txt"},
    {"Strategic/Configs/StratGame/Event/EventWav.txt", "EventWav.txt"},
    {"Strategic/Configs/StratGame/Event/EventVideo.txt", "EventVideo.txt"},
    {"Strategic/Configs/StratGame/Phase.txt", "Phase.txt"},
    {"Strategic/Configs/StratGame/Equipment/DmgType.txt", "DmgType.txt"},
    {"Strategic/Configs/StratGame/Equipment/Caliber.txt", "Caliber.txt"},
    {"Strategic/Configs/StratGame/Equipment/Equipment.txt", nullptr},
    {"Strategic/Configs/StratGame/Event/Res_Event.txt", "Res_Event.txt"},
    {"Strategic/Configs/StratGame/Character/ExpLevel.txt", "ExpLevel.txt"},
    {"Strategic/Configs/StratGame/Character/Experience.txt", "Experience.txt"},
    {"Share/Configs/Units/UnitState.txt", "UnitState.txt"},
    {"Share/Configs/Units/Trainings/Ability.txt", "Ability.txt"},
    {"Share/Configs/Units/Trainings/Train_Abil.txt", "Train_Abil.txt"},
    {"Share/Configs/Units/Trainings/Training.txt", "Training.txt"},
    {"Share/Configs/Units/Trainings/Train_Level.txt", "Train_Level.txt"},
    {"Share/Configs/Units/Unit.txt", "Unit.txt"},
    {"Share/Configs/Units/Squad.txt", "Squad.txt"},
    {"Share/Configs/Units/Squad_Unit.txt", "Squad_Unit.txt"},
    {"Share/Configs/Units/Unit_Phase.txt", "Unit_Phase.txt"},
    {"Share/Configs/Missions/MissionOrigin.txt", "MissionOrigin.txt"},
    {"Share/Configs/Missions/Objective.txt", "Objective.txt"},
    {"Share/Configs/Missions/Orig_Object.txt", "Orig_Object.txt"},
    {"Share/Configs/Units/Otrs.txt", "Otrs.txt"},
    {"Tactical/Configs/Exclamations/Situation.txt", "Situation.txt"},
    {"Tactical/Configs/Exclamations/VoiceType.txt", "VoiceType.txt"},
    {"Tactical/Configs/Exclamations/SoldierVoice.txt", "SoldierVoice.txt"},
    {"Tactical/Configs/Exclamations/Situation_Voice.txt", "Situation_Voice.txt"},
    {"Tactical/Configs/Exclamations/EnemySituation.txt", "EnemySituation.txt"},
    {"Tactical/Configs/Exclamations/EnSit_SRace.txt", "EnSit_SRace.txt"},
    {"Strategic/Configs/StratGame/Research/Research_Item.txt", "Research_Item.txt"},
    {"Share/Configs/Tutorial/Tutorial.txt", nullptr},
    {"Tactical/Configs/Sound/soundmaterial.txt", "soundmaterial.txt"},
    {"Share/Configs/Units/TroopName.txt", "TroopName.txt"},
    {"Strategic/Configs/StratGame/Diplomacy.txt", "Diplomacy.txt"},
    {"Share/Configs/Constant.txt", "Constant.txt"},
    {"Share/Configs/Units/DetType.txt", "DetType.txt"},
    {"Share/Configs/Units/Det_Const.txt", "Det_Const.txt"},
};

// The text of a table written by its holder, as a table file holds it.
template <class Table>
std::string TableFile(Table& table)
{
    return SaveText(table, 1, MDS_SAVE | MDS_OPEN | MDS_CLOSE);
}

// The files of a pack: path -> bytes.
class ConfigPackFiles
{
public:
    ConfigPackFiles();   // the fixtures and the pack's own three tables

    std::string& operator[](const std::string& path) { return files[path]; }
    void Remove(const std::string& path) { files.erase(path); }
    // Writes every file into a new archive (the name in the working directory).
    void WriteArchive(const char* archiveName) const;

    std::map<std::string, std::string> files;
};

// A scratch folder with the pack written as "GameData.vfs" and opened as the global file system.
class ConfigPack
{
public:
    ConfigPack() = default;
    ~ConfigPack();
    // Writes the archive and makes it g_vfs; with a patch mask, archives of that mask in the
    // folder are laid over it.
    void Open(const char* patchMask = nullptr);
    // Writes a further archive into the folder (a patch).
    void WriteArchive(const char* archiveName, const std::map<std::string, std::string>& files) const;

    ConfigPackFiles files;

private:
    ScratchFolder m_folder;
    std::unique_ptr<olk::CFatVirtualFileSystem> m_archive;
};

}   // namespace configtest
