/*
 * Builds a throwaway archive in three stages: WriteConfigFixture opens it, fills an in-memory
 * CGameConfigDB with the topic rows, and hands the database's tables one by one to
 * SaveFixtureTable, which prepares the folder and writes the file. The loading pictures follow
 * through the same open archive, with PictureModel supplying the same text for each. The checks
 * are GoogleTest assertions, so the functions that use them return void, and a fatal failure
 * leaves only the function it occurs in. A caller that must not go on with a partial archive has
 * to check for fatal failures itself.
 */
#pragma once

// The configuration tables of a game root for the shell's tests: a patch archive "modtables.vfs"
// holding every table file that the configuration database reads, each written by the database's
// own table with the configuration pass, empty but for a few tutorial topics, and the fourteen
// loading pictures, each a plain rectangle. Laid over the packed
// game data, it gives every test the same small database whatever the shipped tables hold.

#include "game/configdb/GameConfigDB.h"
#include "game/shell/CLoadingScreenWnd.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/CFatVirtualFileSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace shelltest {

// The tutorial topics of the fixture: their names give the screen groups 0, 0, 1, 4 and 6.
inline const char* const FIXTURE_TOPICS[] = {"Strat Main Welcome", "Strat Main Resources",
                                             "Strat Equip Team management", "Tact Main Orders", "Other"};

// Writes one table to its path inside the archive, creating the path's folder first. It is a
// template because each table has its own type, so a path paired with the wrong table still
// compiles. If the folder check fails, only this helper returns, and WriteConfigFixture carries on
// with the next table.
template <class Table>
void SaveFixtureTable(olk::CFatVirtualFileSystem& archive, const char* path, Table& table)
{
    // Cuts the path at its last slash: "Share/Configs/Units/Race.txt" becomes
    // "Share/Configs/Units". The path must contain a slash, since erase throws std::out_of_range
    // when rfind finds none.
    std::string folder(path);
    folder.erase(folder.rfind('/'));
    // Many tables share a folder, so this call must also return 0 for a folder that an earlier
    // table has already created.
    ASSERT_EQ(archive.ForceDir(folder.c_str()), 0) << folder;
    // A failed save is recorded with its path but stops nothing, so one run reports every table
    // that could not be written.
    EXPECT_EQ(SaveRecordFile(&archive, olk::CAString(path), table, lsmTemplate), 0) << path;
}

// A loading picture: one untextured rectangle of the screen's size, as a GUI skin model.
inline std::string PictureModel()
{
    // The four vertices are the corners of a 1024 by 768 area, and the six indices form two
    // triangles, 0 1 2 and 0 2 3, that share the diagonal from corner 0 to corner 2. The counts
    // after VERTS and COUNT must be kept in step with the lines that follow them.
    return "MODEL \"picture\"\r\nEXPORT_VERSION 5\r\nMATERIAL_LIST\r\nMATERIAL 0 \"flat\" TWO_SIDED "
           "END_OF_MATERIAL\r\nEND_OF_MATERIAL_LIST\r\nMATERIAL_TABLE\r\nMESH 0 USES 0\r\n"
           "END_OF_MATERIAL_TABLE\r\nMESH \"D_picture\"\r\nFIXED_VERTEX_ATTRIBS 2 3 2\r\nVERTS 4\r\n"
           "0 0 0 0 0\r\n0 768 0 0 1\r\n1024 768 0 1 1\r\n1024 0 0 1 0\r\nPRIMITIVE_GEOMETRY_GROUPS 1\r\n"
           "GROUP 0 TYPE_LIST\r\nCOUNT 6\r\n0 1 2 0 2 3\r\nEND_OF_GROUP 0\r\nEND_OF_MESH \"D_picture\"\r\n"
           "END_OF_MODEL\r\n";
}

// Writes the archive into the working directory.
inline void WriteConfigFixture(const char* archiveName)
{
    olk::CFatVirtualFileSystem archive(archiveName, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE, 4096, 1024, 128);
    // Nothing below is worth trying without a usable archive, so this returns before the first
    // write.
    ASSERT_TRUE(archive.IsValid());
    CGameConfigDB db;
    // Ids start at 1 and follow the array order, so the five topics get 1 to 5 and "Other" is 5.
    // An id is therefore one more than the topic's index in FIXTURE_TOPICS.
    int id = 1;
    for (const char* name : FIXTURE_TOPICS) {
        SubTutorial topic;
        topic.id = id++;
        topic.name = name;
        // The situation is the same for each topic, so the rows differ only in id and name.
        topic.situation = "always";
        db.tutorialList.Topics().push_back(topic);
    }
    // From here on, each path must be the one under which the database looks up that same table;
    // the pairing is kept by hand.
    SaveFixtureTable(archive, "Share/Configs/Units/Race.txt", db.raceTable);
    SaveFixtureTable(archive, "Share/Configs/Units/SubRace.txt", db.subRaceTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Head.txt", db.headTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Arm.txt", db.armTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Leg.txt", db.legTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Actor.txt", db.actorTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Resource.txt", db.resourceTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Skill.txt", db.skillTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Equipment/Inventory.txt", db.inventoryTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/MissionEnvir.txt", db.missionEnvirTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/MissionTemplate.txt", db.missionTemplateTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Equipment/Shape.txt", db.shapeTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Equipment/HardPoint.txt", db.hardPointTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Equipment/Mode.txt", db.modeTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Armour_sr.txt", db.armourSrTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Event/Event.txt", db.eventTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Event/EventWav.txt", db.eventWavTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Event/EventVideo.txt", db.eventVideoTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Phase.txt", db.phaseTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Equipment/DmgType.txt", db.dmgTypeTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Equipment/Caliber.txt", db.caliberTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Equipment/Equipment.txt", db.equipmentTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Event/Res_Event.txt", db.resEventTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Character/ExpLevel.txt", db.expLevelTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Character/Experience.txt", db.experienceTable);
    SaveFixtureTable(archive, "Share/Configs/Units/UnitState.txt", db.unitStateTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Trainings/Ability.txt", db.abilityTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Trainings/Train_Abil.txt", db.trainAbilTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Trainings/Training.txt", db.trainingTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Trainings/Train_Level.txt", db.trainLevelTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Unit.txt", db.unitTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Squad.txt", db.squadTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Squad_Unit.txt", db.squadUnitTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Unit_Phase.txt", db.unitPhaseTable);
    SaveFixtureTable(archive, "Share/Configs/Missions/MissionOrigin.txt", db.missionOriginTable);
    SaveFixtureTable(archive, "Share/Configs/Missions/Objective.txt", db.objectiveTable);
    SaveFixtureTable(archive, "Share/Configs/Missions/Orig_Object.txt", db.origObjectTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Otrs.txt", db.otrsTable);
    SaveFixtureTable(archive, "Tactical/Configs/Exclamations/Situation.txt", db.situationTable);
    SaveFixtureTable(archive, "Tactical/Configs/Exclamations/VoiceType.txt", db.voiceTypeTable);
    SaveFixtureTable(archive, "Tactical/Configs/Exclamations/SoldierVoice.txt", db.soldierVoiceTable);
    SaveFixtureTable(archive, "Tactical/Configs/Exclamations/Situation_Voice.txt", db.situationVoiceTable);
    SaveFixtureTable(archive, "Tactical/Configs/Exclamations/EnemySituation.txt", db.enemySituationTable);
    SaveFixtureTable(archive, "Tactical/Configs/Exclamations/EnSit_SRace.txt", db.enSitSRaceTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Research/Research_Item.txt", db.researchItemTable);
    // This is the table filled by the loop above, so the topics have to be added before this save.
    SaveFixtureTable(archive, "Share/Configs/Tutorial/Tutorial.txt", db.tutorialList);
    SaveFixtureTable(archive, "Tactical/Configs/Sound/soundmaterial.txt", db.soundMaterialTable);
    SaveFixtureTable(archive, "Share/Configs/Units/TroopName.txt", db.troopNameTable);
    SaveFixtureTable(archive, "Strategic/Configs/StratGame/Diplomacy.txt", db.diplomacyTable);
    SaveFixtureTable(archive, "Share/Configs/Constant.txt", db.constantTable);
    SaveFixtureTable(archive, "Share/Configs/Units/DetType.txt", db.detTypeTable);
    SaveFixtureTable(archive, "Share/Configs/Units/Det_Const.txt", db.detConstTable);
    // The fourteen loading pictures.
    for (int index = 0; index < 14; ++index) {
        // The picture's path comes from CLoadingScreenWnd itself, so the fixture follows the names
        // the loading screen uses. As with the tables, the path needs a slash for the folder cut
        // below.
        olk::CAString file;
        CLoadingScreenWnd::GetPictureFile(index, file);
        std::string folder(file.c_str());
        folder.erase(folder.rfind('/'));
        // Unlike the same check in SaveFixtureTable, a failure here leaves WriteConfigFixture, so
        // the remaining pictures are not written.
        ASSERT_EQ(archive.ForceDir(folder.c_str()), 0) << folder;
        const std::string model = PictureModel();
        const int handle = archive.Open(file.c_str(), 22, false);
        // A negative handle means the file did not open; returning here keeps it from reaching
        // Write and Close.
        ASSERT_GE(handle, 0) << file.c_str();
        // Write must report the full byte count. A short write is recorded without returning, so
        // the handle is still closed below.
        EXPECT_EQ(archive.Write(handle, model.data(), int(model.size())), int(model.size()));
        archive.Close(handle);
    }
}

} // namespace shelltest
