// The strategic AI's world in the strategic game: the diplomacy it talks to, the barracks that
// build its trial soldiers and squads, and the militia of the globe's bases, all of them real.

#include "game/strat/missions/StrategicAIGlobe.h"

#include "game/globe/bases/CBase.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/globe/MiniBases.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using minibases::MiniBases;

class AIWorldOfTheGame : public soldiertest::Soldiers
{
protected:
    void SetUp() override
    {
        Soldiers::SetUp();
        game = std::make_unique<CStratGame>(nullptr);
        bridge = std::make_unique<StrategicAIGlobe>(ai(), bases.store);
        ai().AttachGlobe(&bases.store.geoAreasList, bridge.get());
        // Faction 1's name in the event log.
        CRaceRecord human;
        human.id = 1;
        human.name = "Humans";
        human.nameText.SetText(olk::CWString(u"Earthlings"));
        db().raceTable.Records().push_back(human);
    }
    void TearDown() override
    {
        ai().AttachGlobe(nullptr, nullptr);
        game.reset();
        Soldiers::TearDown();
    }
    StrategicAI& ai() { return game->strategicAI; }
    CBarracks& barracks() { return game->barracks; }

    // A squad file of soldiers of race 1 with one item each in the right hand (null: an empty
    // slot), written into the archive under the name.
    void WriteSquadFile(const char* name, const std::vector<const char*>& rightHands)
    {
        std::vector<std::unique_ptr<CStratUnit>> soldiers;
        CSquad file;
        for (size_t slot = 0; slot < rightHands.size(); ++slot) {
            if (!rightHands[slot])
                continue;
            auto soldier = std::make_unique<CStratUnit>(1, 1, 0);
            soldier->EquipDefault(false);
            soldier->PlaceItem(table.Make(rightHands[slot]), SLOT_RIGHT_HAND);
            file.SetUnit(soldier.get(), int(slot));
            soldiers.push_back(std::move(soldier));
        }
        file.ownUnits = true;
        pack.files[name] = mdstest::WriteText([&](CMDSStream* s) { file.LoadSave(14, s, "", lsmState); });
    }
    // A Unit row whose definition for phase code 2 is the file.
    void AddUnitDefinition(const char* unitName, const char* file)
    {
        CUnitRecord unit;
        unit.name = unitName;
        unit.raceCode = 1;
        db().unitTable.Records().push_back(unit);
        CUnitPhaseRecord phase;
        phase.unitIndex = db().unitTable.Count() - 1;
        phase.phaseCode = 2;
        phase.equipcfg = file;
        db().unitPhaseTable.Records().push_back(phase);
    }
    std::vector<std::string> LoggedTexts()
    {
        std::vector<std::string> texts;
        for (const auto& event : game->GetLogger()->events) {
            std::string text = event->type ? event->type->name.c_str() : "?";
            for (const LogParam& param : event->params)
                text += " " + itemtest::Narrow(param.stringValue);
            texts.push_back(text);
        }
        return texts;
    }

    strattest::TestServices stratServices;
    configtest::ConfigPack pack;
    MiniBases bases;
    std::unique_ptr<CStratGame> game;
    std::unique_ptr<StrategicAIGlobe> bridge;
};

TEST_F(AIWorldOfTheGame, TheDiplomacyHearsWhatTheAIDoes)
{
    // The cultists' start gives them a relation.
    ASSERT_FALSE(game->diplomacy.GetState(AREA_CULTISTS)->isRelation);
    ai().StartCultists(false);
    EXPECT_TRUE(game->diplomacy.GetState(AREA_CULTISTS)->isRelation);

    // Trust follows the real relation: none at all at -100.
    game->diplomacy.GetState(AREA_HUMAN)->relationValue = -100;
    EXPECT_EQ(bridge->GetRelationValue(AREA_HUMAN), -100);
    for (int k = 0; k < 50; ++k)
        ASSERT_FALSE(ai().FactionTrust(AREA_HUMAN));
    game->diplomacy.GetState(AREA_HUMAN)->relationValue = 100;
    int trusted = 0;
    for (int k = 0; k < 50; ++k)
        trusted += ai().FactionTrust(AREA_HUMAN) ? 1 : 0;
    EXPECT_GT(trusted, 30);
}

TEST_F(AIWorldOfTheGame, AnIgnoredFactionMissionIsLoggedUnderTheFactionsName)
{
    // Ignoring faction 1's call for help costs 20 points, a big fall, whoever wins the area.
    db().diplomacyTable.Records().clear();
    for (int code : {3, 4}) {
        CDiplomacyRecord ignored;
        ignored.diplomacyCode = code;
        ignored.value = -20.0f;
        db().diplomacyTable.Records().push_back(ignored);
    }
    game->diplomacy.GetState(AREA_HUMAN)->relationValue = 10;
    bases.store.geoAreasList[1].areaeOwner = AREA_HUMAN;
    pack.files[CLogger::DEFAULT_TYPES_FILE] = strattest::CrLf(
        "LOG_EVENT_TYPES\n"
        "EVENT_TYPE\n NAME \"ROOT\"\n PARENT \"NULL\"\nEND_OF_EVENT_TYPE\n"
        "EVENT_TYPE\n NAME \"DIPLOMACY_RELATION_MUCH_MINUS\"\n PARENT \"ROOT\"\n MESSAGE \"##1\"\n"
        " PARAM \"STRING\"\nEND_OF_EVENT_TYPE\n"
        "END_OF_LOG_EVENT_TYPES\n");
    pack.Open();
    ASSERT_TRUE(game->GetLogger()->LoadEventTypesFile(CLogger::DEFAULT_TYPES_FILE));

    CMission mission;
    mission.SetMissionOrigin(0);
    mission.locationId = 1;
    mission.powerBalance.race = AREA_HUMAN;
    mission.lifeTime = 0;   // lapsed
    ai().OnMissionFinished(mission, false, true);

    EXPECT_EQ(game->diplomacy.GetRelationValue(AREA_HUMAN), -10);
    ASSERT_FALSE(game->diplomacy.GetState(AREA_HUMAN)->relationLog.empty());
    EXPECT_STREQ(game->diplomacy.GetState(AREA_HUMAN)->relationLog.back().c_str(), CDiplomacy::LOG_IGNORE);
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"DIPLOMACY_RELATION_MUCH_MINUS Earthlings"});

    // A faction without a Race record of its id is not logged.
    bridge->LogDiplomacyChange(AREA_CYBORG, 0);
    EXPECT_EQ(LoggedTexts().size(), 1u);
}

TEST_F(AIWorldOfTheGame, TrialSoldiersAreBuiltAndLeaveNothingBehind)
{
    WriteSquadFile("Share/Configs/Units/raider.txt", {"Assault rifle"});
    pack.Open();
    AddUnitDefinition("Raider", "share/configs/units/raider.txt");
    AddUnitDefinition("Ghost", "share/configs/units/none.txt");
    db().armourSrTable.Records()[0].armourName = "Heavy armour";

    EXPECT_TRUE(bridge->CanBuildUnit("Raider", 2));
    EXPECT_FALSE(bridge->CanBuildUnit("Raider", 3));   // no definition for that phase
    EXPECT_FALSE(bridge->CanBuildUnit("Ghost", 2));    // a definition file that is not there
    EXPECT_FALSE(bridge->CanBuildUnit("Nobody", 2));

    std::vector<std::string> items;
    ASSERT_TRUE(bridge->TrialSoldierItems("Raider", 2, items));
    // His items, then his base armour.
    EXPECT_EQ(items, (std::vector<std::string>{"Assault rifle", "Heavy armour"}));
    items.clear();
    EXPECT_FALSE(bridge->TrialSoldierItems("Ghost", 2, items));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(barracks().GetUnitCount(), 0);   // no trial soldier stays in the barracks
}

TEST_F(AIWorldOfTheGame, ADefendedMissionsLootGoesToTheStore)
{
    WriteSquadFile("Share/Configs/Units/raider.txt", {"Assault rifle"});
    pack.Open();
    AddUnitDefinition("Raider", "share/configs/units/raider.txt");
    // The player's capital, defended by a base of strength 6: one time in two.
    bases.store.geoAreasList[0].capital = true;
    CBase& base = bases.AddBase(0);
    base.defenceStrength = 6;
    int defended = 0;
    for (int k = 0; k < 20; ++k) {
        CMission mission;
        mission.SetMissionOrigin(4);
        mission.locationId = 0;
        mission.forceExpiry = true;
        mission.aiSquadsInfo.gamePhase = 2;
        mission.AddAISquadInfo("Raider", 2, 0, 1);
        mission.AddAISquadInfo("Raider", 2, 0, 2);
        mission.AddAISquadInfo("Nobody", 2, 0, 1);
        ai().OnMissionFinished(mission, false, false);
        if (mission.GetUnitTypeCountSize() == 0) {
            bases.store.geoAreasList[0].areaeOwner = AREA_PLAYER;
            continue;
        }
        ++defended;
        ASSERT_EQ(mission.GetUnitTypeCountSize(), 1);
        EXPECT_STREQ(mission.GetUnitTypeName(0), "Assault rifle");
        EXPECT_EQ(mission.GetUnitTypeCount(0), 2);   // one from each foe
    }
    EXPECT_GT(defended, 0);
    EXPECT_LT(defended, 20);
    EXPECT_EQ(barracks().GetUnitCount(), 0);
}

TEST_F(AIWorldOfTheGame, TheBaseMilitiaDefendsBesideThePlayer)
{
    CBase& base = bases.AddBase(0);
    base.MakeOperational(true);
    CBuilding& first = bases.Build(base, 0, minibases::BARRACKS, true);
    CBuilding& second = bases.Build(base, 1, minibases::BARRACKS, false);
    bases.Type(minibases::BARRACKS)._unit_type_name = "Militia";
    first.currentUnitsCount = 3;
    second.currentUnitsCount = 2;
    std::vector<IStrategicAIWorld::DefendingUnits> defenders;
    bridge->CollectDefenders(0, defenders);
    ASSERT_EQ(defenders.size(), 1u);
    EXPECT_EQ(defenders[0].unitName, "Militia");
    EXPECT_EQ(defenders[0].count, 5);   // complete or not, the barracks of one kind count together
    defenders.clear();
    bridge->CollectDefenders(7, defenders);
    EXPECT_TRUE(defenders.empty());

    // Losing militia and buildings reaches the base.
    bridge->LoseMilitia(0, 1.0f);
    EXPECT_EQ(first.currentUnitsCount + second.currentUnitsCount, 0);
    bridge->DemolishAllBuildings(0);
    EXPECT_FALSE(base.GetSlot(0)->IsOccupied());
    bridge->LoseMilitia(9, 1.0f);
    bridge->DemolishAllBuildings(-1);
}

TEST_F(AIWorldOfTheGame, TheTutorialSquadTakesTheActiveSquadsPlace)
{
    WriteSquadFile(CBarracks::TUTORIAL_SQUAD_FILE, {"Assault rifle", "Assault rifle", "Assault rifle"});
    pack.Open();
    // One soldier of the player's is in the squad before.
    const int veteran = barracks().AddUnit(1, 1, 0);
    barracks().RemoveUnitFromSquad(veteran, false);
    ASSERT_TRUE(barracks().AddUnitToSquad(veteran, 2, true, false));

    CMission mission;
    ai().PrepareTutorialSquad(mission);
    ASSERT_NE(mission.tutorialMissionUnits, nullptr);
    const STutorialMissionUnits& units = *mission.tutorialMissionUnits;
    // Ids: the veteran 0, the tutorial soldiers 1 to 3, the keeper of the first one's items 4.
    EXPECT_EQ(units.unit1, 1);
    EXPECT_EQ(units.unit2, 2);
    EXPECT_EQ(units.unit3, 3);
    EXPECT_EQ(units.unit4, 4);
    CSquad& squad = barracks().GetActiveSquad();
    EXPECT_EQ(squad.GetUnit(0), barracks().GetUnit(1));
    EXPECT_EQ(squad.GetUnit(2), nullptr);   // the veteran left the squad
    EXPECT_FALSE(barracks().GetUnit(veteran)->isInActiveSquad);
    EXPECT_EQ(barracks().activeUnitId, 1);

    // The keeper holds the first soldier's rifle; the first soldier starts with default equipment.
    CStratUnit* keeper = barracks().GetUnit(4);
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(keeper->GetRightHandItem(), nullptr);
    EXPECT_STREQ(keeper->GetRightHandItem()->GetRecord()->name.c_str(), "Assault rifle");
    CStratUnit* first = barracks().GetUnit(1);
    ASSERT_NE(first->GetInventory(), nullptr);
    EXPECT_NE(first->GetInventory(), keeper->GetInventory());
    EXPECT_EQ(first->GetRightHandItem(), nullptr);
}

TEST_F(AIWorldOfTheGame, ATutorialSquadWithoutItsFirstSoldierNeedsNoKeeper)
{
    WriteSquadFile(CBarracks::TUTORIAL_SQUAD_FILE, {nullptr, "Assault rifle"});
    pack.Open();
    CMission mission;
    ai().PrepareTutorialSquad(mission);
    ASSERT_NE(mission.tutorialMissionUnits, nullptr);
    EXPECT_EQ(mission.tutorialMissionUnits->unit1, -1);
    EXPECT_EQ(mission.tutorialMissionUnits->unit2, 0);
    EXPECT_EQ(mission.tutorialMissionUnits->unit3, -1);
    EXPECT_EQ(mission.tutorialMissionUnits->unit4, -1);
    EXPECT_EQ(barracks().GetUnitCount(), 1);

    // Without the file: a record of four nobodies.
    CMission bare;
    pack.files.Remove(CBarracks::TUTORIAL_SQUAD_FILE);
    pack.Open();
    ai().PrepareTutorialSquad(bare);
    ASSERT_NE(bare.tutorialMissionUnits, nullptr);
    EXPECT_EQ(bare.tutorialMissionUnits->unit1, -1);
    EXPECT_EQ(bare.tutorialMissionUnits->unit4, -1);
}

TEST_F(AIWorldOfTheGame, AWonOpeningMissionBringsTheInitialSquad)
{
    WriteSquadFile(CBarracks::INITIAL_SQUAD_FILE, {"Assault rifle", nullptr, "Assault rifle", "Assault rifle"});
    WriteSquadFile(CBarracks::TUTORIAL_SQUAD_FILE, {"Assault rifle", "Assault rifle", "Assault rifle"});
    pack.Open();
    CMission mission;
    mission.isStoryMission = true;
    mission.missionStoryOrigin = 22;
    mission.SetMissionOrigin(22);
    ai().PrepareTutorialSquad(mission);
    mission.playerVictory = true;
    ai().OnMissionFinished(mission, false, false);

    // The tutorial soldiers are gone; the initial squad stands in the slots of its file.
    CSquad& squad = barracks().GetActiveSquad();
    std::vector<int> ids;
    for (int slot = 0; slot < squad.GetSlotCount(); ++slot)
        ids.push_back(squad.GetUnit(slot) ? squad.GetUnit(slot)->id : -1);
    EXPECT_EQ(ids, (std::vector<int>{0, -1, 1, 2, -1}));
    EXPECT_EQ(barracks().GetUnitCount(), 3);
    EXPECT_EQ(barracks().activeUnitId, 0);
    EXPECT_TRUE(barracks().crew.empty());
}

TEST_F(AIWorldOfTheGame, ARequestMeetsTheStorysEventsAndIsAnnounced)
{
    SubStratEvent first;
    first.name = "First \"normal\" mission appears";
    game->stratEventList.push_back(first);
    EXPECT_EQ(bridge->FindEvent("First \"normal\" mission appears"), 0);
    EXPECT_EQ(bridge->FindEvent("Second mission"), -1);
    EXPECT_EQ(bridge->FindEvent(nullptr), -1);
    EXPECT_FALSE(bridge->IsEventPassed(0));
    EXPECT_FALSE(bridge->IsEventPassed(3));
    CMissionTemplateRecord fallback;
    fallback.name = "Factory hall";
    fallback.missionEnvirName = "Factory1";
    fallback.phases = 1;
    db().missionTemplateTable.Records().push_back(fallback);

    // An explored area of faction 1 with a base: the player's request makes the first mission
    // there, which the strategic game marks as its first normal mission and announces.
    SubTerritory& area = bases.store.geoAreasList[1];
    area.areaeOwner = AREA_HUMAN;
    bases.AddBase(1);
    ai().player.exploredAreas = {1};
    const int id = ai().RequestAreaMission(1);
    ASSERT_GE(id, 0);
    CMission* mission = game->missionManager.FindMission(id);
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->missionOrigin, 0);
    EXPECT_TRUE(mission->isSecondMission);
    EXPECT_EQ(game->wasFirstNormalMission, 1);
    EXPECT_EQ(mission->announceKind, 2);
    ASSERT_FALSE(stratServices.dialogs.empty());   // a request's mission is shown at once

    game->stratEventList[0].isPassed = true;
    EXPECT_TRUE(bridge->IsEventPassed(0));
}

TEST_F(AIWorldOfTheGame, ALostAreaIsAnnouncedAtItsBase)
{
    bases.AddBase(0);
    const size_t before = game->dialogMessagesQueue.size();
    bridge->QueueAreaLost(2, true);   // no base there: nothing to show
    EXPECT_EQ(game->dialogMessagesQueue.size(), before);
    bridge->QueueAreaLost(0, true);
    ASSERT_EQ(game->dialogMessagesQueue.size(), before + 1);
    EXPECT_EQ(game->dialogMessagesQueue.back().geoPoint, bases.store.basesList.Get(0)->positionPoint);
    EXPECT_STREQ(game->dialogMessagesQueue.back().body.c_str(), "ID_BODY_TEXT_AREA_LOST_MISSION");
}

TEST_F(AIWorldOfTheGame, TheCandidateMarkersAreADebugToggle)
{
    EXPECT_FALSE(ai().candidateMarkers);
    game->ToggleAIFlag();
    EXPECT_TRUE(ai().candidateMarkers);
    game->ToggleAIFlag();
    EXPECT_FALSE(ai().candidateMarkers);
}

}   // namespace
