// The end of a mission played on a loaded map with real units: the objectives see the squad, the
// enemies and the areas of the mission through the game (an elimination won at the fourth check
// that finds no enemy, a Reach phase won at the first check that finds the squad in the exit area,
// a squad put out of action loses), the decided mission is taken once with its statistics, and the
// statistics of a small fight reach the soldiers' careers and the debriefing's texts.

#include "game/configdb/tables/ExperienceRecords.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/story/CTactObjectivesWorld.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "tests/game/map/GeneratedSceneFixture.h"
#include "tests/game/map/MapTestSupport.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/tact/TactSceneBoxes.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* PHASE_FILE = "Fixture/Maps/field/phase1.txt";
constexpr int ENEMY_SQUAD = 1;
constexpr int ENEMY_SIDE = 2;

// A 1000 x 1000 field of 20 x 20 walkable squares with the entry area of four squares in one
// corner and the exit area of one square near the other.
std::string PhaseText()
{
    return gentest::CrLf(
        {"CONFIG_VERSION 15", "COMPONENTS_CONFIG", "COMPONENTS",
         "COMPONENT NAME \"field\" XSIZE 1000 YSIZE 1000 ZSIZE 20 LEVELS 1",
         "MODELS MDL_VARIANT MODEL_ROT 0 MODEL_MIRROR 0 MODEL_PARTICLE FALSE",
         "MODEL \"Fixture/Models/field.txt\" PLTBSP_MDL \"Fixture/Models/field_pltbsp.txt\"",
         "END_OF_MDL_VARIANT END_OF_MODELS",
         "PROPERTIES PROPERTY \"ItemsArea\" CPT_FLOAT 4 0 0 360 0",
         "PROPERTY \"Entry_area\" CPT_INT 13 4 125 125 0 175 125 0 125 175 0 175 175 0",
         "PROPERTY \"ItemsArea\" CPT_FLOAT 4 0 0 360 0",
         "PROPERTY \"Exit_area\" CPT_INT 4 1 875 875 0 END_OF_PROPERTIES",
         "END_OF_COMPONENT END_OF_COMPONENTS",
         "TREES TREE \"field\" 0 0 0 LOGICAL_TYPE \"Main ground\" NODE NAME \"field\" END_OF_NODE",
         "END_OF_TREE END_OF_TREES END_OF_COMPONENTS_CONFIG",
         "CAMERA_LIMITS BBOX_FROM 0 0 -100 BBOX_TO 1000 1000 300 ZOOM_RANGE 1000 3000",
         "ANGLE_RANGE 20 70 END_OF_CAMERA_LIMITS"});
}

class MissionEnd : public tacttest::SceneFixture
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        soldiers.SetUp();
        MakeWorld();
        CSceneGenerator::FreeRandomState();
        tacttest::WriteFile("Fixture/Models/field.txt",
                            scenetest::BoxModel("field", Vector3(0, 0, -20), Vector3(1000, 1000, 0), .4f, .5f, .3f));
        tacttest::WriteFile("Fixture/Models/field_pltbsp.txt",
                            scenetest::PlatformFile(Vector3(0, 0, -20), Vector3(1000, 1000, 0), 20, 20,
                                                    Vector3(25, 25, 0)));
        tacttest::WriteFile(PHASE_FILE, PhaseText());
        row.name = "Fixture";
        row.phases = 1;
        row.phaseList[0].templatePhase = PHASE_FILE;
        row.phaseList[0].deploy = 0;
        row.phaseList[0].active = true;
        mission.SetTemplate(&row);
        mission.missionOrigin = 12;
        game = std::make_unique<CTactGame>();
    }
    void TearDown() override
    {
        if (game)
            game->ReleaseMission();
        SceneFixture::TearDown();
        CSceneGenerator::FreeRandomState();
        soldiers.TearDown();
    }

    CStratUnit* Soldier(int id)
    {
        men.push_back(std::make_unique<CStratUnit>(RACE_HUMAN, 1, 0));
        CStratUnit* man = men.back().get();
        man->id = id;
        man->GetCharacter()->size = 100.0f;
        man->GetCharacter()->height = 180.0f;
        man->GetCharacter()->health.SetMaxHitPoints(100);
        return man;
    }
    void Enlist(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(squad.SetUnit(Soldier(40 + i), i));
    }
    // The mission built from its map with the squad set down by its entry and enemies of the given
    // levels standing in a row in the middle of the field when the objectives are set up.
    void Load(int objective, std::vector<int> enemyLevels = {})
    {
        mission.missionObjective = objective;
        game->GenerateDeployment(&mission, false);
        ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
        if (!enemyLevels.empty()) {
            for (size_t k = 0; k < enemyLevels.size(); ++k)
                enemies.push_back(Enemy(70 + int(k), Vector3(500.0f + 100.0f * float(k), 500, 0), enemyLevels[k]));
            ASSERT_TRUE(Goals().Init(false));
        }
        game->OnResume();
    }
    CUnitMng* Units() const { return dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT)); }
    CPlatformMng* Platforms() const { return dynamic_cast<CPlatformMng*>(game->GetManager(TMS_PLATFORM)); }
    Objectives& Goals() { return game->GetObjectives(); }

    // An enemy soldier of side 2 (hostile to the player's side) standing at the point.
    CTactUnit* Enemy(int stratId, const Vector3& at, int level = 1)
    {
        CUnitMng* units = Units();
        while (int(units->GetSquads().size()) <= ENEMY_SQUAD)
            units->GetSquads().push_back(SUnitSquad{ENEMY_SIDE, false, true});
        units->SetRelation(0, ENEMY_SIDE, 2);
        units->SetRelation(ENEMY_SIDE, 0, 2);
        CStratUnit* man = Soldier(stratId);
        man->GetCharacter()->currentLevel = level;
        CTactUnit* unit = units->CreateUnit(man);
        unit->actSquad = unit->origSquad = ENEMY_SQUAD;
        // The mission's squads are the squad manager's: the enemy joins its squad of the side.
        if (CSquadMng* squads = game->GetSquadMng()) {
            CTactSquad* hostile = nullptr;
            for (auto& squad : squads->squadList)
                if (squad->side == ENEMY_SIDE)
                    hostile = squad.get();
            if (!hostile) {
                hostile = squads->AddSquad("Enemies");
                hostile->SetSide(ENEMY_SIDE, false, false);
            }
            hostile->AddDefinition(SUnitDefinition::OfTactUnit(unit->id));
            hostile->unitIds.push_back(unit->id);
            unit->actSquad = unit->origSquad = hostile->index;
        }
        SFieldId field;
        EXPECT_TRUE(Platforms()->GetFieldAtPosition(at, field));
        EXPECT_TRUE(unit->Place(field, 0));
        return unit;
    }
    // The unit moved onto the field at the point.
    void MoveTo(CTactUnit& unit, const Vector3& at)
    {
        SFieldId field;
        ASSERT_TRUE(Platforms()->GetFieldAtPosition(at, field));
        unit.Unplace();
        ASSERT_TRUE(unit.Place(field, 0));
    }
    static void Kill(CTactUnit& unit) { unit.GetStratUnit()->GetCharacter()->health.Kill(); }
    // Ticks of the game's clock, each running the objectives' tick.
    void Ticks(int n)
    {
        for (int k = 0; k < n; ++k)
            game->Tick();
    }

    struct SoldierTables : soldiertest::Soldiers
    {
        void TestBody() override {}
        using soldiertest::Soldiers::SetUp;
        using soldiertest::Soldiers::TearDown;
    } soldiers;
    CMissionTemplateRecord row;
    CMission mission;
    CSquad squad;
    std::vector<std::unique_ptr<CStratUnit>> men;
    std::vector<CTactUnit*> enemies;
};

}   // namespace

TEST_F(MissionEnd, TheObjectivesSeeTheSquadAndTheExitAreaOfTheLoadedMap)
{
    Enlist(2);
    Load(MISSION_OBJECTIVE_REACH);
    CUnitMng* units = Units();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(Goals().missionObjective, MISSION_OBJECTIVE_REACH);
    EXPECT_EQ(Goals().playerUnitsIds, (std::vector<int32_t>{units->GetSlotUnitId(0), units->GetSlotUnitId(1)}));
    EXPECT_TRUE(Goals().enemyUnitsIds.empty());
    // The detection box lies round the exit square (875..925) widened to 200 and by the margin.
    EXPECT_FLOAT_EQ(Goals().detectBBoxMinX, 700.0f);
    EXPECT_FLOAT_EQ(Goals().detectBBoxMaxX, 1100.0f);
    EXPECT_FLOAT_EQ(Goals().detectBBoxMinY, 700.0f);
    EXPECT_FLOAT_EQ(Goals().detectBBoxMaxY, 1100.0f);
    EXPECT_EQ(Goals().CountPlayerUnitsInBox(nullptr), 0) << "the squad stands by the entry";
    // The lost-units text names the soldiers outside the box.
    olk::CAString text;
    EXPECT_EQ(Goals().ListLostUnits(text, false), 2);
    EXPECT_EQ(std::string(text.c_str()).rfind("<br><br>", 0), 0u);
}

TEST_F(MissionEnd, AnEliminationWithoutEnemiesIsWonAtTheFourthCheck)
{
    Enlist(2);
    Load(MISSION_OBJECTIVE_ELIM);
    ASSERT_TRUE(Goals().enemyUnitsIds.empty());
    Ticks(119);
    EXPECT_EQ(Goals().winCounter, 3) << "three checks found no enemy";
    EXPECT_FALSE(Goals().missionEnd);
    EXPECT_FALSE(game->IsMissionDecided());
    Ticks(1);   // the 120th tick: the fourth check
    EXPECT_TRUE(Goals().missionEnd);
    EXPECT_TRUE(mission.playerVictory);
    EXPECT_TRUE(game->IsEndOfMission());
    EXPECT_FALSE(game->HasNextMissionPhase());
    EXPECT_TRUE(game->IsMissionDecided());

    // The window takes the end once: the game paused, the statistics recorded.
    EXPECT_TRUE(game->TakeMissionEnd());
    EXPECT_FALSE(game->IsEndOfMission());
    EXPECT_EQ(game->GetGameSpeed(), 0);
    EXPECT_EQ(Goals().tactStats.missionSurvivedList.size(), 2u);
    EXPECT_FALSE(game->TakeMissionEnd());
}

TEST_F(MissionEnd, LivingEnemiesKeepTheEliminationGoingUntilTheyAreDead)
{
    Enlist(1);
    Load(MISSION_OBJECTIVE_ELIM, {1, 1});
    CTactUnit* a = enemies[0];
    CTactUnit* b = enemies[1];
    EXPECT_EQ(Goals().enemyUnitsIds, (std::vector<int32_t>{a->id, b->id}));
    Ticks(300);
    EXPECT_EQ(Goals().winCounter, 0) << "two able enemies: the fight goes on";
    EXPECT_FALSE(Goals().missionEnd);
    Kill(*a);
    Kill(*b);
    Ticks(119);
    EXPECT_FALSE(Goals().missionEnd);
    Ticks(1);
    EXPECT_TRUE(Goals().missionEnd);
    EXPECT_TRUE(mission.playerVictory);
    EXPECT_TRUE(Goals().enemyUnitsIds.empty()) << "the dead are taken off the list";
}

TEST_F(MissionEnd, AReachPhaseIsWonAtTheFirstCheckThatFindsTheSquadInTheExitArea)
{
    Enlist(2);
    Load(MISSION_OBJECTIVE_REACH);
    CUnitMng* units = Units();
    Ticks(90);
    EXPECT_FALSE(Goals().missionEnd) << "the squad is still by the entry";
    MoveTo(*units->GetSlotUnit(0), Vector3(760, 760, 0));
    Ticks(30);
    EXPECT_FALSE(Goals().missionEnd) << "every soldier has to be there";
    MoveTo(*units->GetSlotUnit(1), Vector3(880, 880, 0));
    Ticks(29);
    EXPECT_FALSE(Goals().missionEnd);
    Ticks(1);
    EXPECT_TRUE(Goals().missionEnd);
    EXPECT_EQ(Goals().winCounter, 0) << "no repeated confirmation";
    EXPECT_TRUE(mission.playerVictory);
    EXPECT_TRUE(game->IsMissionDecided());
}

TEST_F(MissionEnd, AWonPhaseWithAFurtherAreaWaitsAndAForcedWinEndsTheMission)
{
    row.phases = 2;
    row.phaseList[1] = row.phaseList[0];
    mission.SetTemplate(&row);
    Enlist(1);
    Load(MISSION_OBJECTIVE_ELIM);
    EXPECT_EQ(Goals().missionObjective, MISSION_OBJECTIVE_REACH) << "a phase before the last is a Reach";
    MoveTo(*Units()->GetSlotUnit(0), Vector3(880, 880, 0));
    Ticks(30);
    EXPECT_TRUE(game->IsEndOfMission()) << "the phase is done";
    EXPECT_FALSE(Goals().missionEnd);
    EXPECT_TRUE(game->HasNextMissionPhase());
    EXPECT_FALSE(game->IsMissionDecided()) << "the next area is the player's choice";
    EXPECT_FALSE(game->TakeMissionEnd());

    // The debug win decides the whole mission.
    MoveTo(*Units()->GetSlotUnit(0), Vector3(150, 150, 0));
    EXPECT_TRUE(Goals().CheckMissionEnd(true));
    EXPECT_TRUE(Goals().missionEnd);
    EXPECT_TRUE(mission.playerVictory);
    EXPECT_FALSE(game->HasNextMissionPhase());
    EXPECT_TRUE(game->IsMissionDecided());
}

TEST_F(MissionEnd, ASquadOutOfActionLosesAndTheNotFitAreCountedAmongTheDead)
{
    Enlist(2);
    Load(MISSION_OBJECTIVE_ELIM, {1, 1});
    CUnitMng* units = Units();
    CTactUnit* first = units->GetSlotUnit(0);
    CTactUnit* second = units->GetSlotUnit(1);
    Kill(*first);
    // The second is knocked out: unconscious, alive.
    CUnitHealth& health = second->GetStratUnit()->GetCharacter()->health;
    health.AddDamage(0, health.GetMaxHitPoints(), 0);
    ASSERT_EQ(health.GetState(), CUnitHealth::STATE_UNCONSCIOUS);
    Ticks(30);
    EXPECT_TRUE(Goals().missionEnd);
    EXPECT_FALSE(mission.playerVictory);
    EXPECT_TRUE(game->IsMissionDecided());
    ASSERT_TRUE(game->TakeMissionEnd());
    // A lost mission kills the soldier who was not fit before the dead are counted: both are in
    // the player's row under their race; the living enemies are not counted.
    EXPECT_EQ(health.GetState(), CUnitHealth::STATE_DEAD);
    EXPECT_TRUE(second->dead);
    ASSERT_EQ(mission.sideTallies.size(), 3u);
    EXPECT_EQ(mission.sideTallies[0][size_t(RACE_HUMAN)], 2);
    EXPECT_TRUE(Goals().tactStats.missionSurvivedList.empty());
    EXPECT_EQ(Goals().tactStats.totalExperience, 0);
    EXPECT_STREQ(Goals().tactStats.GetLossesText().c_str(), "2");
    EXPECT_STREQ(Goals().tactStats.GetShotPercentageText().c_str(), "-");
}

TEST_F(MissionEnd, TheStatisticsOfASmallFightReachTheSoldiersAndTheDebriefing)
{
    Enlist(2);
    Load(MISSION_OBJECTIVE_ELIM, {3, 2});
    CGameConfigDB config;
    for (int id : {1, 2, 3}) {
        CExperienceRecord experience;
        experience.id = id;
        experience.experience = id == 2 ? 100 : 0;
        config.experienceTable.Records().push_back(experience);
    }
    TactStats& stats = Goals().tactStats;
    stats.SetConfig(&config);
    CUnitMng* units = Units();
    CTactUnit* ann = units->GetSlotUnit(0);
    CTactUnit* bob = units->GetSlotUnit(1);
    CTactUnit* foe = enemies[0];
    CTactUnit* other = enemies[1];
    // Ann hits the first enemy twice, Bob misses the second once and hits it; both die.
    stats.RegisterShot(ann->id, foe->id, false);
    stats.RegisterShot(ann->id, foe->id, false);
    stats.RegisterShot(bob->id, other->id, true);
    stats.RegisterShot(bob->id, other->id, false);
    stats.RegisterShot(foe->id, bob->id, false);   // the enemy's shot hits Bob
    CUnitHealth& bobHealth = bob->GetStratUnit()->GetCharacter()->health;
    bobHealth.AddDamage(30, 0, 0);
    Kill(*foe);
    stats.RegisterIncapacitation(ann->id, foe->id);
    Kill(*other);
    stats.RegisterIncapacitation(bob->id, other->id);
    stats.RegisterIncapacitation(ann->id, other->id);   // already out: not listed again

    Ticks(120);
    ASSERT_TRUE(Goals().missionEnd);
    ASSERT_TRUE(game->TakeMissionEnd());
    // The careers: hits, misses and kills of each soldier (the enemy's shot is counted for it).
    const CUnitStats& annStats = ann->GetStratUnit()->GetCharacter()->stats;
    const CUnitStats& bobStats = bob->GetStratUnit()->GetCharacter()->stats;
    EXPECT_EQ(annStats.hitCount, 2);
    EXPECT_EQ(annStats.missCount, 0);
    EXPECT_EQ(annStats.enemyKillCount, 1);
    EXPECT_EQ(bobStats.hitCount, 1);
    EXPECT_EQ(bobStats.missCount, 1);
    EXPECT_EQ(bobStats.enemyKillCount, 1);
    EXPECT_EQ(bobStats.injuryCount, 30) << "the damage Bob took in the mission";
    // Experience: the dead enemies' levels (3 + 2) x 100 shared by the two fit soldiers.
    EXPECT_EQ(stats.totalExperience, 250);
    EXPECT_EQ(stats.missionSurvivedList.size(), 2u);
    EXPECT_STREQ(stats.GetEnemiesOutText().c_str(), "2");
    EXPECT_STREQ(stats.GetLossesText().c_str(), "0");
    EXPECT_STREQ(stats.GetExperienceText().c_str(), "2");
    EXPECT_STREQ(stats.GetShotsText().c_str(), "4");
    EXPECT_STREQ(stats.GetShotPercentageText().c_str(), "75%");
    EXPECT_STREQ(stats.GetBestShotText().c_str(), CTactObjectivesWorld::NameOf(*ann).c_str());
    EXPECT_STREQ(stats.GetMostWoundedText().c_str(), CTactObjectivesWorld::NameOf(*bob).c_str());
    EXPECT_STREQ(stats.GetInjuriesText().c_str(), "30");
    // The dead enemies' career counters are untouched by the player's.
    EXPECT_EQ(foe->GetStratUnit()->GetCharacter()->stats.hitCount, 1);
}

// A lost fight: only the squad's own shots are counted and rated, the enemy's at the squad are not;
// the most injured is the wounded soldier who came through, never the fallen one, whose wounds are
// the worst; every soldier's damage in the mission is among the injuries.
TEST_F(MissionEnd, ALostFightCountsTheSquadsShotsAndNamesTheWoundedSurvivor)
{
    Enlist(3);
    Load(MISSION_OBJECTIVE_ELIM, {1});
    TactStats& stats = Goals().tactStats;
    CUnitMng* units = Units();
    CTactUnit* ann = units->GetSlotUnit(0);
    CTactUnit* bob = units->GetSlotUnit(1);
    CTactUnit* cyd = units->GetSlotUnit(2);
    CTactUnit* foe = enemies[0];
    stats.RegisterShot(ann->id, foe->id, false);
    stats.RegisterShot(ann->id, foe->id, true);
    stats.RegisterShot(ann->id, foe->id, true);
    for (CTactUnit* target : {bob, cyd, cyd})
        stats.RegisterShot(foe->id, target->id, false);
    bob->GetStratUnit()->GetCharacter()->health.AddDamage(40, 0, 0);
    ann->GetStratUnit()->GetCharacter()->health.AddDamage(10, 0, 0);
    Kill(*cyd);
    ASSERT_EQ(bob->GetHealthState(), 0) << "Bob is wounded, not out of action";

    game->ConfirmMissionEnd();
    ASSERT_FALSE(mission.playerVictory);
    ASSERT_TRUE(game->TakeMissionEnd());
    EXPECT_STREQ(stats.GetShotsText().c_str(), "3");
    EXPECT_STREQ(stats.GetShotPercentageText().c_str(), "33%");
    EXPECT_STREQ(stats.GetBestShotText().c_str(), CTactObjectivesWorld::NameOf(*ann).c_str());
    EXPECT_STREQ(stats.GetMostWoundedText().c_str(), CTactObjectivesWorld::NameOf(*bob).c_str());
    EXPECT_STREQ(stats.GetLossesText().c_str(), "1");
    EXPECT_EQ(bob->GetStratUnit()->GetCharacter()->stats.injuryCount, 40);
    EXPECT_EQ(ann->GetStratUnit()->GetCharacter()->stats.injuryCount, 10);
    EXPECT_GE(std::atoi(stats.GetInjuriesText().c_str()), 50) << "the fallen soldier's damage adds to the survivors'";
}

TEST_F(MissionEnd, TheDebugWinDecidesAnEliminationAtOnce)
{
    Enlist(1);
    Load(MISSION_OBJECTIVE_ELIM);
    // No enemy is left, but the three confirmations are not waited for.
    EXPECT_TRUE(Goals().CheckMissionEnd(true));
    EXPECT_EQ(Goals().winCounter, 0);
    EXPECT_TRUE(Goals().missionEnd);
    EXPECT_TRUE(mission.playerVictory);
    EXPECT_TRUE(game->IsMissionDecided());
}

TEST_F(MissionEnd, AnEndConfirmedBeforeTheDecisionIsLost)
{
    Enlist(1);
    Load(MISSION_OBJECTIVE_ELIM, {1, 1});
    EXPECT_FALSE(game->IsMissionDecided());
    game->ConfirmMissionEnd();
    EXPECT_TRUE(Goals().missionEnd);
    EXPECT_FALSE(mission.playerVictory);
    EXPECT_TRUE(game->IsMissionDecided());
    // Confirmed again it stays lost.
    game->ConfirmMissionEnd();
    EXPECT_FALSE(mission.playerVictory);
}

TEST_F(MissionEnd, AnAbortClosesThePhaseWithoutAnEndForTheWindow)
{
    row.phases = 2;
    row.phaseList[1] = row.phaseList[0];
    mission.SetTemplate(&row);
    mission.dayTime = 3;
    Enlist(1);
    Load(MISSION_OBJECTIVE_ELIM, {1, 1});
    ASSERT_TRUE(game->HasNextMissionPhase());
    game->AbortMission();
    EXPECT_TRUE(Goals().missionEnd);
    EXPECT_EQ(mission.missionPhase, 1);
    EXPECT_EQ(mission.dayTime, 1);
    EXPECT_FALSE(game->IsEndOfMission());
    EXPECT_FALSE(game->HasNextMissionPhase());
    EXPECT_FALSE(game->TakeMissionEnd()) << "the window that aborted ends the mission itself";
    // A second abort changes nothing.
    game->AbortMission();
    EXPECT_EQ(mission.missionPhase, 1);
}
