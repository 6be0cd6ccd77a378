#pragma once

// A mission on a map of our own on a real Mesa context: the soldier tables, a 1000 x 1000 ground
// model of 20 x 20 walkable fields, the small landing capsule, a one-phase mission template naming
// the test's phase file, and the tactical game that loads it.

#include "game/configdb/tables/MissionRecords.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "tests/game/map/GeneratedSceneFixture.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/tact/TactSceneBoxes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tacttest {

// A one-level 1000 x 1000 yard on the fixture's ground model, with the given area properties
// (each an "Entry_area", "Deployment_area" or "Exit_area" property line), each after an items area.
inline std::string YardPhaseText(std::initializer_list<const char*> areas)
{
    std::string properties = "PROPERTIES\r\n";
    for (const char* area : areas)
        properties += std::string("PROPERTY \"ItemsArea\" CPT_FLOAT 4 0 0 360 0\r\n") + area + "\r\n";
    return gentest::CrLf({"CONFIG_VERSION 15", "COMPONENTS_CONFIG", "COMPONENTS",
                          "COMPONENT NAME \"yard\" XSIZE 1000 YSIZE 1000 ZSIZE 20 LEVELS 1",
                          "MODELS MDL_VARIANT MODEL_ROT 0 MODEL_MIRROR 0 MODEL_PARTICLE FALSE",
                          "MODEL \"Fixture/Models/ground.txt\" PLTBSP_MDL \"Fixture/Models/ground_pltbsp.txt\"",
                          "END_OF_MDL_VARIANT END_OF_MODELS"}) +
           properties +
           gentest::CrLf({"END_OF_PROPERTIES", "END_OF_COMPONENT END_OF_COMPONENTS",
                          "TREES TREE \"yard\" 0 0 0 LOGICAL_TYPE \"Main ground\" NODE NAME \"yard\" END_OF_NODE",
                          "END_OF_TREE END_OF_TREES END_OF_COMPONENTS_CONFIG",
                          "CAMERA_LIMITS BBOX_FROM 0 0 -100 BBOX_TO 1000 1000 300 ZOOM_RANGE 1000 3000",
                          "ANGLE_RANGE 20 70 END_OF_CAMERA_LIMITS"});
}

constexpr const char* CAPSULE_FILE = "Tactical/Scenes/Generator/Environments/reticul/capsule/capsule_small.cfg";

// The small capsule: a 100 x 100 deck of 2 x 2 fields, its inside the capsule's entry area.
inline std::string CapsuleText()
{
    return gentest::CrLf(
        {"CONFIG_VERSION 15", "COMPONENTS_CONFIG", "COMPONENTS",
         "COMPONENT NAME \"capsule_inn\" XSIZE 100 YSIZE 100 ZSIZE 100 LEVELS 1",
         "MODELS MDL_VARIANT MODEL_ROT 0 MODEL_MIRROR 0 MODEL_PARTICLE FALSE",
         "MODEL \"Fixture/Models/capsule.txt\" PLTBSP_MDL \"Fixture/Models/capsule_pltbsp.txt\"",
         "END_OF_MDL_VARIANT END_OF_MODELS",
         "PROPERTIES PROPERTY \"ItemsArea\" CPT_FLOAT 4 0 0 360 0",
         "PROPERTY \"Entry_area\" CPT_INT 13 4 25 25 10 75 25 10 25 75 10 75 75 10",
         "PROPERTY \"ItemsArea\" CPT_FLOAT 4 0 0 360 0",
         "PROPERTY \"Force_connect_area\" CPT_INT 7 0 125 25 10 125 75 10 END_OF_PROPERTIES",
         "END_OF_COMPONENT END_OF_COMPONENTS",
         "TREES TREE \"capsule\" 0 0 0 LOGICAL_TYPE \"None\" NODE NAME \"capsule_inn\" END_OF_NODE",
         "END_OF_TREE END_OF_TREES END_OF_COMPONENTS_CONFIG",
         "CAMERA_LIMITS BBOX_FROM -100 -100 -100 BBOX_TO 200 200 200 ZOOM_RANGE 1000 3000",
         "ANGLE_RANGE 20 70 END_OF_CAMERA_LIMITS"});
}

class MissionFixture : public SceneFixture
{
protected:
    // The world, the ground and capsule models and the phase text at phaseFile; the game reports
    // its loading progress to sink. The test's SetUp calls it once it has a GL context.
    void SetUpMission(const char* phaseFile, const std::string& phaseText, void (*sink)(int, const char*))
    {
        soldiers.SetUpTables();
        MakeWorld();
        CSceneGenerator::FreeRandomState();
        WriteFile("Fixture/Models/ground.txt",
                  scenetest::BoxModel("ground", Vector3(0, 0, -20), Vector3(1000, 1000, 0), .4f, .5f, .3f));
        WriteFile("Fixture/Models/ground_pltbsp.txt",
                  scenetest::PlatformFile(Vector3(0, 0, -20), Vector3(1000, 1000, 0), 20, 20, Vector3(25, 25, 0)));
        WriteFile("Fixture/Models/capsule.txt",
                  scenetest::BoxModel("capsule", Vector3(0, 0, 0), Vector3(100, 100, 10), .8f, .8f, .8f));
        WriteFile("Fixture/Models/capsule_pltbsp.txt",
                  scenetest::PlatformFile(Vector3(0, 0, 0), Vector3(100, 100, 10), 2, 2, Vector3(25, 25, 10)));
        WriteFile(phaseFile, phaseText);
        WriteFile(CAPSULE_FILE, CapsuleText());
        row.name = "Fixture";
        row.phases = 1;
        row.phaseList[0].templatePhase = phaseFile;
        row.phaseList[0].deploy = 0;
        row.phaseList[0].active = true;
        mission.SetTemplate(&row);
        mission.missionOrigin = 12;
        game = std::make_unique<CTactGame>();
        CTactGame::SetProgressSink(sink);
    }
    void TearDown() override
    {
        CTactGame::SetProgressSink(nullptr);
        if (game)
            game->ReleaseMission();
        SceneFixture::TearDown();
        CSceneGenerator::FreeRandomState();
        soldiers.TearDownTables();
    }
    static void Write(const char* path, const std::string& bytes) { WriteFile(path, bytes); }

    // Soldiers of the soldier fixture (ids from 40) in the first slots of the squad.
    void Enlist(int count)
    {
        for (int i = 0; i < count; ++i) {
            men.push_back(std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0));
            men.back()->id = 40 + i;
            men.back()->GetCharacter()->size = 100.0f;
            men.back()->GetCharacter()->height = 180.0f;
            ASSERT_TRUE(squad.SetUnit(men.back().get(), i));
        }
    }
    CUnitMng* Units() const { return dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT)); }
    CPlatformMng* Platforms() const { return dynamic_cast<CPlatformMng*>(game->GetManager(TMS_PLATFORM)); }

    // The soldier fixture's tables with the male sub-race walking at speed 1 and climbing ladders
    // and stairs.
    struct SoldierTables : soldiertest::Soldiers
    {
        void TestBody() override {}
        void SetUpTables()
        {
            SetUp();
            CSubRaceRecord& male = db().subRaceTable.Records()[size_t(SubRaceRow(1))];
            male.baseSpeed = 1.0f;
            male.ladder = 1;
            male.stair = 1;
        }
        void TearDownTables() { TearDown(); }
        // The item fixture's Equipment rows, which the item services look names up in.
        std::vector<Equipment>& EquipmentRows() { return table.rows; }
        // The sub-race of a Kill phase's target (the Obelisk, class 16, of the Starghosts, race 6),
        // a body that stands on one field.
        void AddTargetRace()
        {
            CSubRaceRecord& target = AddSubRace(16, 16, 6, "None");
            target.baseSpeed = 1.0f;
        }
    } soldiers;
    CMissionTemplateRecord row;
    CMission mission;
    CSquad squad;
    std::vector<std::unique_ptr<CStratUnit>> men;
};

} // namespace tacttest
