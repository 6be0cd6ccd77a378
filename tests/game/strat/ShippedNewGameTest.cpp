// A new game of the program on the shipped data, on the globe model the program registers: the
// globe reads its shapes and tables and builds its areas, bases and tracks; the strategic AI's
// set-up of the world deals every capital; a game month at the fastest speed runs through, raising
// missions, events and log entries, and its state saves, loads into a fresh game and saves the same
// bytes; and the log facility receives no report on the way.
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/configdb/core/GameConfigDB.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "game/globe/bases/CBase.h"
#include "game/items/CItem.h"
#include "game/items/CInventory.h"
#include "game/items/CItemModifier.h"
#include "game/strat/people/CStratUnit.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/globe/geosphere/GeoTrack.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/core/CStratGame.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t GAME_DAY = 24 * 3600;

// The whole strategic game as the save manager writes it: flags 14, no field name, the state content.
std::string SaveWhole(CStratGame& game)
{
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    EXPECT_EQ(game.LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmState), 0);
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

// A load as the save manager runs it: flags 13, strict reading.
int LoadWhole(CStratGame& game, const std::string& text)
{
    TextLoader reader(text.data(), text.size());
    CMDSStream stream(&reader);
    stream.SetStrictReading(true);
    return game.LoadSave(lsLoad | lsOpen | lsClose, &stream, "", lsmState);
}

// Empty when the texts are equal; else the lines around the first difference in each.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    if (a == b)
        return "";
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const size_t from = a.rfind('\n', at > 0 ? at - 1 : 0);
    const size_t begin = from == std::string::npos ? 0 : from + 1;
    return "at byte " + std::to_string(at) + ":\n" + a.substr(begin, at - begin + 160) + "\n---- versus ----\n" +
           b.substr(begin, at - begin + 160);
}

class ShippedNewGame : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(olk::LogFacility::GetCurrent(), nullptr);
        m_facility = std::make_unique<olk::LogFacility>(nullptr, CollectReport, "test");
        s_reports = &reports;
        m_services.config = &m_options;
        const std::string dataPath = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
        m_data = std::make_unique<olk::CFatVirtualFileSystem>(dataPath.c_str(), 65);
        ASSERT_TRUE(m_data->IsValid()) << dataPath;
        olk::g_vfs = m_data.get();
        CGameRoot::SetStratGameFactory(&CStratGame::Create);
        CStratGame::SetGeosphereFactory(&MakeGeosphere);
        // No renderer here: the game's skeleton types load their engine skeletons from the test's manager.
        CSkeletonType::SetEngineSkeletonManager(&m_skeletons);
        root = std::make_unique<CGameRoot>();
        game = dynamic_cast<CStratGame*>(root->GetStratGame());
        ASSERT_NE(game, nullptr);
        globe = dynamic_cast<CGeosphere*>(game->GetGeosphere());
        ASSERT_NE(globe, nullptr);
    }
    void TearDown() override
    {
        root.reset();
        CStratGame::SetGeosphereFactory(nullptr);
        CGameRoot::SetStratGameFactory(nullptr);
        CSkeletonType::SetEngineSkeletonManager(nullptr);
        olk::g_vfs = nullptr;
        s_reports = nullptr;
        m_facility.reset();
    }

    // The set-up the "First Human" story action runs, from the home capital.
    int StartWorld()
    {
        const int home = globe->geoGameStruct.geoAreasList.FindByTextId(CGeosphere::START_BASE);
        game->strategicAI.StartGame(home);
        return home;
    }

    // Runs the clock at speed 3 up to the given game time; the messages of events and missions
    // stop it, and the player starts it again each time. The number of starts it took.
    int RunTo(int32_t end)
    {
        int starts = 0;
        for (; starts < 2000 && game->time.time < end; ++starts) {
            game->SetGameSpeed(3);
            game->RunTicks(int((end - game->time.time + 35) / 36));
        }
        return starts;
    }

    olk::CAssertReturnScope scope;
    std::vector<std::string> reports;
    std::unique_ptr<CGameRoot> root;
    CStratGame* game = nullptr;
    CGeosphere* globe = nullptr;

private:
    static int CollectReport(uint32_t, const char* text, void*)
    {
        if (s_reports)
            s_reports->push_back(text ? text : "");
        return 0;
    }
    static inline std::vector<std::string>* s_reports = nullptr;

    std::unique_ptr<olk::LogFacility> m_facility;
    strattest::TestServices m_services;
    ConfigFile m_options;
    SkeletonManager m_skeletons;
    std::unique_ptr<olk::CFatVirtualFileSystem> m_data;
};

// The registered globe builds the shipped world: every area of the territory table has its outline,
// every country its active capital base, the tracks their two ends; the starting pool adds up to the
// constant; the globe camera rests over the home capital after the new-game set-up.
TEST_F(ShippedNewGame, TheGlobeBuildsTheShippedWorld)
{
    const GeoGameStructItems& world = globe->geoGameStruct;
    ASSERT_GT(world.geoAreasList.size(), 0u);
    EXPECT_EQ(world.areaOfShapeObject.size(), world.geoAreasList.size());
    for (int32_t area : world.areaOfShapeObject)
        EXPECT_GE(area, 0);
    EXPECT_EQ(world.basesList.Count(), int(world.geoAreasList.size()));
    int capitals = 0;
    for (const SubTerritory& area : world.geoAreasList) {
        SCOPED_TRACE(area.text_id.c_str());
        EXPECT_GE(area.baseIndex, 0);
        if (area.capital) {
            ++capitals;
            const CBase* base = world.basesList.Get(area.baseIndex);
            ASSERT_NE(base, nullptr);
            EXPECT_TRUE(base->IsActive());
        }
    }
    EXPECT_EQ(capitals, int(world.countries.size()));
    ASSERT_GT(world.geoTracksList.size(), 0u);
    for (const GeoTrack& track : world.geoTracksList) {
        EXPECT_GE(track.areaA, 0);
        EXPECT_GE(track.areaB, 0);
    }
    EXPECT_GT(world.buildingDataList.size(), 0u);
    EXPECT_GT(world.cameras.size(), 0u);

    const CResourcePool& pool = globe->GetResourcePool();
    const int constant = int(g_GameConfigDB->constantTable.GetValue("Starting resources"));
    EXPECT_GT(constant, 0);
    EXPECT_EQ(pool.human + pool.cyborg + pool.psionic, constant);

    root->InitNewGame();
    const CBase* home = world.basesList.Get(world.basesList.FindByStringId(CGeosphere::START_BASE));
    ASSERT_NE(home, nullptr);
    const GeoPoint* point = world.geoPointsList.Get(home->positionPoint);
    ASSERT_NE(point, nullptr);
    EXPECT_FLOAT_EQ(globe->geosphereController.zrot, point->longitude);
    EXPECT_FLOAT_EQ(globe->geosphereController.xrot, point->latitude);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// A new game without the tutorial has its squad in the first game hour: the story's first human
// event fires in the first minutes of the running clock, sets the world up and puts the initial
// squad into the squad places, the first of them the active soldier.
TEST_F(ShippedNewGame, TheInitialSquadStandsInTheSquadInTheFirstGameHour)
{
    root->InitNewGame();
    EXPECT_EQ(game->barracks.GetSquadUnit(0), nullptr);
    RunTo(game->time.time + 3600);
    const int firstHuman = game->stratEventList.FindByName("First Human");
    ASSERT_GE(firstHuman, 0);
    EXPECT_TRUE(game->stratEventList[size_t(firstHuman)].isPassed);
    CStratUnit* first = game->barracks.GetSquadUnit(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(game->barracks.GetActiveUnit(), first);
    EXPECT_NE(game->barracks.GetSquadUnit(1), nullptr);
    // The squad comes armed: every firearm in a soldier's hand has its rounds loaded, so that the
    // first mission's enemies can be shot at without a reload the soldiers have no ammunition for.
    int firearms = 0;
    for (int slot = 0; slot < 7; ++slot)
        if (CStratUnit* soldier = game->barracks.GetSquadUnit(slot))
            for (CItem* item : {soldier->GetRightHandItem(), soldier->GetLeftHandItem()})
                if (item && item->IsFirearm()) {
                    ++firearms;
                    EXPECT_GT(item->GetFirearm().GetRounds(), 0) << "squad place " << slot;
                }
    EXPECT_GE(firearms, 1);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// A rifle of the first squad handed back to the store joins the store's rifles: it has the places
// its kind has (all empty), so the store takes it for one more of them.
TEST_F(ShippedNewGame, TheFirstSquadsRiflesJoinTheStoresRiflesWhenHandedBack)
{
    root->InitNewGame();
    RunTo(game->time.time + 3600);
    CStoreItem* rifles = game->store.FindByTemplateName("Vessel rifle");
    ASSERT_NE(rifles, nullptr);
    int handedBack = 0;
    for (int slot = 0; slot < 7; ++slot) {
        CStratUnit* soldier = game->barracks.GetSquadUnit(slot);
        CItem* rifle = soldier ? soldier->GetRightHandItem() : nullptr;
        if (!rifle || rifle->definitionName != "Vessel rifle")
            continue;
        SCOPED_TRACE(slot);
        const int before = rifles->GetCount(1);
        EXPECT_EQ(game->store.AddItem(std::make_unique<CItem>(*rifle), 1), rifles->storeItemId);
        EXPECT_EQ(rifles->GetCount(1), before + 1);
        ++handedBack;
    }
    EXPECT_GE(handedBack, 1);
}

// A new game's store holds a drone's hull, its chassis and a carbine; fitted together they make a
// drone in the barracks: a scout on tracks, its hull in the right hand and a copy of it worn.
TEST_F(ShippedNewGame, ADroneIsAssembledFromTheShippedParts)
{
    root->InitNewGame();
    std::unique_ptr<CItem> parts[3];
    const char* const names[3] = {"Scout drone", "Tracked chassis", "Sting carbine"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const CStoreItem* entry = game->store.FindByTemplateName(names[i]);
        ASSERT_NE(entry, nullptr);
        EXPECT_GE(entry->GetCount(1), 1);
        parts[i] = CItem::CreateItemByName(names[i]);
        ASSERT_NE(parts[i], nullptr);
    }
    std::unique_ptr<CItem> hull = std::move(parts[0]);
    CItemModifier frame;
    frame.Begin(hull.get(), 39, nullptr, nullptr);
    EXPECT_EQ(frame.Attach("DronChassis", std::move(parts[1])), nullptr);
    EXPECT_EQ(frame.Attach("DronSlot1", std::move(parts[2])), nullptr);
    ASSERT_EQ(frame.Close(false), hull.get());

    const int units = game->barracks.GetUnitCount();
    const int made = game->barracks.AddDrone(hull);
    ASSERT_EQ(made, units);
    EXPECT_EQ(hull, nullptr);
    CStratUnit* drone = game->barracks.GetUnit(made);
    ASSERT_NE(drone, nullptr);
    EXPECT_TRUE(drone->IsDrone());
    EXPECT_EQ(drone->GetDroneType(), 3);
    ASSERT_NE(drone->GetDroneBody(), nullptr);
    EXPECT_STREQ(drone->GetDroneBody()->definitionName.c_str(), "Scout drone");
    EXPECT_TRUE(drone->GetDroneBody()->HasDroneChassis());
    ASSERT_NE(drone->GetInventory(), nullptr);
    const CItem* worn = drone->GetInventory()->GetSlotItem(0, 7);
    ASSERT_NE(worn, nullptr);
    EXPECT_STREQ(worn->definitionName.c_str(), "Scout drone");
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// The world set-up of a new game hands every capital to one of the three factions: the home
// capital to the humans, "England_0" to the psionic and "France_0" to the cyborg faction.
TEST_F(ShippedNewGame, TheSetUpDealsEveryCapital)
{
    root->InitNewGame();
    const int home = StartWorld();
    const CGeoAreas& areas = globe->geoGameStruct.geoAreasList;
    ASSERT_GE(home, 0);
    EXPECT_EQ(areas[size_t(home)].areaeOwner, AREA_HUMAN);
    EXPECT_EQ(areas[size_t(areas.FindByTextId("England_0"))].areaeOwner, AREA_PSIONIC);
    EXPECT_EQ(areas[size_t(areas.FindByTextId("France_0"))].areaeOwner, AREA_CYBORG);
    int factions[4] = {0, 0, 0, 0};
    for (const SubTerritory& area : areas) {
        if (!area.capital)
            continue;
        SCOPED_TRACE(area.text_id.c_str());
        const int owner = area.areaeOwner;
        ASSERT_TRUE(owner == AREA_HUMAN || owner == AREA_CYBORG || owner == AREA_PSIONIC) << owner;
        ++factions[owner];
    }
    // The deal: 15 random capitals to the humans, 9 and the first near one to the cyborgs, 4 and the
    // second near one to the psionics, besides the three named.
    EXPECT_EQ(factions[AREA_HUMAN], 16);
    EXPECT_EQ(factions[AREA_CYBORG], 11);
    EXPECT_EQ(factions[AREA_PSIONIC], 6);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// The capital bases a sea track lands at take the "Port" building type in their port slot, and
// completing it makes the port ready; the bases of a country no sea track lands in have no port to
// place.
TEST_F(ShippedNewGame, EveryCapitalAtASeaTrackTakesAndCompletesItsPort)
{
    GeoGameStructItems& world = globe->geoGameStruct;
    const int portType = world.buildingDataList.FindByName("Port");
    ASSERT_GE(portType, 0);
    std::vector<bool> seaEnd(world.geoAreasList.size(), false);
    std::vector<bool> coastal(size_t(world.countries.size()), false);
    for (const GeoTrack& track : world.geoTracksList)
        for (int end : {track.areaA, track.areaB})
            if (track.sea && end >= 0) {
                seaEnd[size_t(end)] = true;
                coastal[size_t(world.geoAreasList[size_t(end)].countryIndex)] = true;
            }
    int ports = 0;
    for (int b = 0; b < world.basesList.Count(); ++b) {
        CBase* base = world.basesList.Get(b);
        ASSERT_NE(base, nullptr);
        if (!base->IsActive())
            continue;
        SCOPED_TRACE(base->stringId.c_str());
        const SubTerritory& area = world.geoAreasList[size_t(base->areaIndex)];
        const bool country = coastal[size_t(area.countryIndex)];
        EXPECT_EQ(base->port != nullptr, country);
        if (!seaEnd[size_t(base->areaIndex)]) {
            if (!country) {
                EXPECT_FALSE(base->PlacePort(portType));
            }
            continue;
        }
        ++ports;
        EXPECT_TRUE(base->PlacePort(portType));
        EXPECT_FALSE(base->portReady);
        base->CompletePort();
        EXPECT_TRUE(base->portReady);
    }
    EXPECT_GT(ports, 0);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// A game month at speed 3 with no other input: the clock gets there, the hourly updates run, and
// the log facility stays silent. On the way the strategic AI raises missions in the areas of the
// factions, hidden while the player has not explored them; the story's start event passes and the
// event after it starts its scene, which stops the clock once; and the log holds the two starts of
// the clock.
TEST_F(ShippedNewGame, AGameMonthAtSpeedThreeRunsWithoutAReport)
{
    // The globe builds its scene on resume: the scene's resource managers stand in for the game
    // window's, over the shipped pack.
    auto* pack = olk::g_vfs;
    SceneWorld sceneWorld;
    olk::g_vfs = pack;
    root->InitNewGame();
    StartWorld();
    root->ResumeStratGame();
    EXPECT_NE(globe->scene, nullptr);
    const int32_t start = game->time.time;
    const int32_t end = start + 30 * GAME_DAY;
    EXPECT_EQ(RunTo(end), 2);
    EXPECT_GE(game->time.time, end);
    EXPECT_GE(game->lastGameSimTick, end - 3600);
    // The scene waits for the globe window's fade; leaving the strategic layer stops it.
    CEventScriptManager& scripts = *game->eventScriptManager;
    EXPECT_TRUE(scripts.IsBusy());
    ASSERT_FALSE(scripts.GetRunQueue().empty());
    EXPECT_EQ(std::string(scripts.GetEntries()[size_t(scripts.GetRunQueue().front())]._event_name.c_str()),
              "First parley");
    root->SuspendStratGame();
    EXPECT_FALSE(scripts.IsBusy());
    EXPECT_TRUE(reports.empty()) << reports.front();

    // Missions: several, each once, in an area of a faction, of a faction-area origin; one of them
    // the story's First Human mission at the home area.
    const CGeoAreas& areas = globe->geoGameStruct.geoAreasList;
    EXPECT_GE(game->missionManager.GetMissionCount(), 10);
    std::set<int> ids;
    int storyMissions = 0;
    for (int i = 0; i < game->missionManager.GetMissionCount(); ++i) {
        const CMission* mission = game->missionManager.GetMission(i);
        ASSERT_NE(mission, nullptr);
        SCOPED_TRACE(mission->id);
        EXPECT_TRUE(ids.insert(mission->id).second);
        ASSERT_GE(mission->locationId, 0);
        ASSERT_LT(size_t(mission->locationId), areas.size());
        const int owner = areas[size_t(mission->locationId)].areaeOwner;
        EXPECT_TRUE(owner == AREA_HUMAN || owner == AREA_CYBORG || owner == AREA_PSIONIC || owner == AREA_MUTANTS)
            << owner;
        EXPECT_TRUE(mission->IsFactionAreaOrigin()) << mission->missionOrigin;
        if (mission->isStoryMission) {
            ++storyMissions;
            EXPECT_EQ(mission->missionStoryOrigin, 23);
            EXPECT_EQ(mission->locationId, game->FindHomeArea());
        }
    }
    EXPECT_EQ(storyMissions, 1);

    // Events: the start event passed within the first game hour; the one after it started its
    // scene (above) and passes only when the scene ends.
    const SubStratEvent* drill = game->stratEventList.GetAt(game->stratEventList.FindByName("Deploy drill"));
    ASSERT_NE(drill, nullptr);
    EXPECT_TRUE(drill->isPassed);
    EXPECT_GE(drill->execGeoTime, start);
    EXPECT_LT(drill->execGeoTime, start + 3600);
    const SubStratEvent* parley = game->stratEventList.GetAt(game->stratEventList.FindByName("First parley"));
    ASSERT_NE(parley, nullptr);
    EXPECT_FALSE(parley->isPassed);   // passed when its scene ends

    // The log: the clock started at speed 3 by the player, twice.
    ASSERT_NE(game->GetLogger(), nullptr);
    std::vector<std::string> logged;
    for (const auto& event : game->GetLogger()->events)
        logged.push_back(event->type ? event->type->name.c_str() : "(no type)");
    EXPECT_EQ(logged, (std::vector<std::string>{"GAME_SPEED_CHANGE", "GAME_SPEED_CHANGE"}));
}

// The state after the month as a save game holds it: the record "StratGame" loads into the fresh
// game of a new game root over the same packs and saves the same bytes again; the loaded game goes
// on running without a report.
TEST_F(ShippedNewGame, TheMonthsStateLoadsIntoAFreshGameAndSavesTheSameBytes)
{
    auto* pack = olk::g_vfs;
    SceneWorld sceneWorld;
    olk::g_vfs = pack;
    root->InitNewGame();
    StartWorld();
    root->ResumeStratGame();
    const int32_t end = game->time.time + 30 * GAME_DAY;
    RunTo(end);
    // Saved as the globe saves it, with the scene still waiting in the queue.
    ASSERT_TRUE(game->eventScriptManager->IsBusy());
    const std::string saved = SaveWhole(*game);
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved.find("First parley"), std::string::npos);
    const int missions = game->missionManager.GetMissionCount();
    const size_t logged = game->GetLogger()->events.size();
    root->SuspendStratGame();

    // The new root makes its own configuration database: the old root goes first.
    root.reset();
    root = std::make_unique<CGameRoot>();
    game = dynamic_cast<CStratGame*>(root->GetStratGame());
    ASSERT_NE(game, nullptr);
    globe = dynamic_cast<CGeosphere*>(game->GetGeosphere());
    ASSERT_NE(globe, nullptr);
    ASSERT_EQ(LoadWhole(*game, saved), 0);
    EXPECT_EQ(FirstDifference(SaveWhole(*game), saved), "");
    EXPECT_EQ(game->time.time, end);
    EXPECT_EQ(game->missionManager.GetMissionCount(), missions);
    EXPECT_EQ(game->GetLogger()->events.size(), logged);
    // The scene that was running starts again from its first action.
    EXPECT_FALSE(game->eventScriptManager->GetRunQueue().empty());

    // A day more of the loaded game.
    root->ResumeStratGame();
    RunTo(end + GAME_DAY);
    root->SuspendStratGame();
    EXPECT_GE(game->time.time, end + GAME_DAY);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

}   // namespace

// Every environment of the configuration has a usable template for the climate of every area (or
// one for "Indoor", which suits any climate), so a mission made anywhere on the globe finds its map.
TEST_F(ShippedNewGame, EveryEnvironmentHasATemplateForEveryAreasClimate)
{
    std::set<std::string> climates;
    for (const SubTerritory& area : globe->geoGameStruct.geoAreasList)
        climates.insert(area.climate.c_str());
    ASSERT_GT(climates.size(), 1u);
    const CMissionTemplateTable& templates = g_GameConfigDB->missionTemplateTable;
    ASSERT_GT(g_GameConfigDB->missionEnvirTable.Count(), 0);
    for (const auto& environment : g_GameConfigDB->missionEnvirTable.Records())
        for (const std::string& climate : climates) {
            SCOPED_TRACE(std::string(environment.name.c_str()) + " in " + climate);
            bool found = false;
            for (const CMissionTemplateRecord& row : templates.Records())
                found = found || (row.missionEnvirName == environment.name.c_str() && row.use == 1 &&
                                  (row.climate == climate.c_str() || row.climate == "Indoor"));
            EXPECT_TRUE(found);
        }
}

// The research tree of the strategic game finds each technology's laboratory among the globe's
// building types, so the research page can list it under its laboratory.
TEST_F(ShippedNewGame, EveryTechnologyFindsItsLaboratory)
{
    root->InitNewGame();
    const CBuildingTypes* types = globe->GetBuildingTypes();
    ASSERT_NE(types, nullptr);
    int withLaboratory = 0;
    for (const CTechnology& technology : game->GetResearch()->technologies) {
        if (types->FindByName(technology.buildingName.c_str()) < 0)
            continue;
        ++withLaboratory;
        EXPECT_GE(technology.buildingTypeIndex, 0) << technology.researchName.c_str();
    }
    EXPECT_GT(withLaboratory, 0);
}

// The way a new game without the tutorial gives the player his first capital: the story's first
// mission, made at the home capital in the first game hour, is won; its outcome makes the home base
// the player's main base, so that the player holds the home capital and "Middle Europe_20", the
// areas around them become known, a click on one of them selects it, and a mission can be asked for
// there.
TEST_F(ShippedNewGame, WinningTheFirstMissionGivesThePlayerTheHomeCapital)
{
    root->InitNewGame();
    RunTo(game->time.time + 3600);
    const int home = game->FindHomeArea();
    ASSERT_GE(home, 0);
    CMission* first = nullptr;
    for (int i = 0; i < game->missionManager.GetMissionCount() && !first; ++i)
        if (CMission* mission = game->missionManager.GetMission(i); mission && mission->isStoryMission)
            first = mission;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->missionStoryOrigin, 23);
    EXPECT_EQ(first->locationId, home);
    EXPECT_TRUE(first->shown);
    // Before it, the player holds nothing and knows no area: nothing on the globe can be selected.
    Player& player = game->strategicAI.player;
    EXPECT_FALSE(player.OwnsCapitalArea());
    CGeoAreas& areas = globe->geoGameStruct.geoAreasList;
    int selectable = 0;
    for (size_t a = 0; a < areas.size(); ++a)
        selectable += globe->CanSelectArea(int(a)) ? 1 : 0;
    EXPECT_EQ(selectable, 0);

    // Won in the tactical game and handed back through the globe, as the debriefing does.
    first->playerVictory = true;
    globe->OnMissionFinished(*first, 0);
    EXPECT_TRUE(player.OwnsCapitalArea());
    EXPECT_EQ(player.mainAreaId, home);
    EXPECT_EQ(areas[size_t(home)].areaeOwner, AREA_PLAYER);
    const int middle = areas.FindByTextId("Middle Europe_20");
    ASSERT_GE(middle, 0);
    EXPECT_EQ(areas[size_t(middle)].areaeOwner, AREA_PLAYER);
    const CBase* base = globe->geoGameStruct.basesList.Get(areas[size_t(home)].baseIndex);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->state, BASE_OPERATIONAL);

    // A neighbour of the home capital that another power holds: known now, and a click on its base's
    // point selects it; a mission can be asked for there.
    int neighbour = -1;
    for (const AreaNeighbour& next : areas[size_t(home)].neighbours)
        if (neighbour < 0 && next.area >= 0 && areas[size_t(next.area)].areaeOwner != AREA_PLAYER &&
            areas[size_t(next.area)].baseIndex >= 0)
            neighbour = next.area;
    ASSERT_GE(neighbour, 0);
    EXPECT_TRUE(globe->CanSelectArea(neighbour));
    const GeoPoint* point = globe->geoGameStruct.geoPointsList.Get(game->strategicAI.AreaGeoPoint(neighbour));
    ASSERT_NE(point, nullptr);
    EXPECT_FALSE(globe->Click(point->longitude, point->latitude));
    EXPECT_EQ(globe->selectedAreaId, neighbour);
    EXPECT_FALSE(globe->HasVisibleAreaMission(neighbour, true));
    EXPECT_GE(globe->RequestMissionForSelectedArea(), 0);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// The body upkeep on the shipped world: once the player holds the home capital and tracks from it
// work, the globe's hourly upkeep is that of its working tracks and laboratories, its income that of
// its areas; the hourly check takes the upkeep from the stocks, and a stock below its upkeep takes
// the network down (the tracks not connected, the upkeep 0) until a later check finds the stocks
// able to pay again, which brings the tracks back.
TEST_F(ShippedNewGame, TheHourlyUpkeepIsPaidFromTheStocksOrTakesTheNetworkDown)
{
    root->InitNewGame();
    RunTo(game->time.time + 3600);
    CMission* first = nullptr;
    for (int i = 0; i < game->missionManager.GetMissionCount() && !first; ++i)
        if (CMission* mission = game->missionManager.GetMission(i); mission && mission->isStoryMission)
            first = mission;
    ASSERT_NE(first, nullptr);
    first->playerVictory = true;
    globe->OnMissionFinished(*first, 0);
    const int home = game->strategicAI.player.mainAreaId;
    ASSERT_GE(home, 0);

    GeoGameStructItems& world = globe->geoGameStruct;
    CGeoAreas& areas = world.geoAreasList;
    for (int t : areas[size_t(home)].tracks)
        world.geoTracksList[size_t(t)].SetTrackState(TRACK_WORKING, t, world.geoTracksSegmentsList);
    world.UpdateConnectivity(home);
    std::vector<int> working;
    for (size_t t = 0; t < world.geoTracksList.size(); ++t)
        if (world.geoTracksList[t].trackState == TRACK_WORKING)
            working.push_back(int(t));
    ASSERT_FALSE(working.empty());

    globe->RecomputeUpkeep();
    int tracks[3];
    int laboratories[3];
    GeoGameStructItems::GetTrackUpkeep(int(working.size()), tracks);
    world.GetLaboratoryUpkeep(laboratories);
    int upkeep[3];
    for (int k = 0; k < 3; ++k) {
        upkeep[k] = tracks[k] + laboratories[k];
        EXPECT_EQ(globe->GetUpkeep(k), upkeep[k]) << k;
        EXPECT_EQ(globe->GetIncome(k), globe->ResourceIncome(k + 1)) << k;
    }
    EXPECT_GT(upkeep[0], 0);
    EXPECT_EQ(globe->GetUpkeep(3), 0);
    EXPECT_EQ(globe->GetIncome(-1), 0);

    // Paid: each stock loses its upkeep.
    for (int k = 0; k < 3; ++k)
        globe->SetStock(k, upkeep[k] + 1000);
    game->CheckBodyUpkeep();
    EXPECT_FALSE(globe->IsUpkeepFailure());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(globe->GetStock(k), 1000) << k;

    // Not paid: the human stock one short. Nothing is taken; the network goes down.
    game->SetGameSpeed(3);
    globe->SetStock(0, upkeep[0] - 1);
    game->CheckBodyUpkeep();
    EXPECT_TRUE(globe->IsUpkeepFailure());
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_EQ(globe->GetStock(0), upkeep[0] - 1);
    EXPECT_EQ(globe->GetStock(1), 1000);
    for (int t : working)
        EXPECT_EQ(world.geoTracksList[size_t(t)].trackState, TRACK_NOT_CONNECTED) << t;
    globe->RecomputeUpkeep();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(globe->GetUpkeep(k), 0) << k;

    // The next five checks are skipped; the sixth finds nothing to pay and brings the tracks back.
    for (int hour = 0; hour < 5; ++hour) {
        game->CheckBodyUpkeep();
        EXPECT_TRUE(globe->IsUpkeepFailure()) << hour;
    }
    game->CheckBodyUpkeep();
    EXPECT_FALSE(globe->IsUpkeepFailure());
    for (int t : working)
        EXPECT_EQ(world.geoTracksList[size_t(t)].trackState, TRACK_WORKING) << t;
    EXPECT_TRUE(areas[size_t(home)].conectivityMark);
    globe->RecomputeUpkeep();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(globe->GetUpkeep(k), upkeep[k]) << k;
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// After the first mission the player builds the two tracks from the home capital; they cost their
// upkeep every hour, and the starting stocks carry them through the first two game weeks without an
// upkeep failure.
TEST_F(ShippedNewGame, TheStartingStocksCarryTheHomeTracksThroughTheFirstWeeks)
{
    root->InitNewGame();
    RunTo(game->time.time + 3600);
    CMission* first = nullptr;
    for (int i = 0; i < game->missionManager.GetMissionCount() && !first; ++i)
        if (CMission* mission = game->missionManager.GetMission(i); mission && mission->isStoryMission)
            first = mission;
    ASSERT_NE(first, nullptr);
    first->playerVictory = true;
    globe->OnMissionFinished(*first, 0);
    const int home = game->strategicAI.player.mainAreaId;
    ASSERT_GE(home, 0);
    GeoGameStructItems& world = globe->geoGameStruct;
    const std::vector<int> tracks = world.geoAreasList[size_t(home)].tracks;
    ASSERT_FALSE(tracks.empty());
    for (int t : tracks)
        world.geoTracksList[size_t(t)].SetTrackState(TRACK_WORKING, t, world.geoTracksSegmentsList);
    world.UpdateConnectivity(home);
    globe->RecomputeUpkeep();
    int upkeep[3];
    GeoGameStructItems::GetTrackUpkeep(int(tracks.size()), upkeep);
    int32_t before[3];
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(globe->GetUpkeep(k), upkeep[k]) << k;
        before[k] = globe->GetStock(k);
    }

    const int32_t end = game->time.time + 14 * GAME_DAY;
    RunTo(end);
    EXPECT_GE(game->time.time, end);
    EXPECT_FALSE(globe->IsUpkeepFailure());
    EXPECT_EQ(game->upkeepFailureCountdown, 0);
    for (int t : tracks)
        EXPECT_EQ(world.geoTracksList[size_t(t)].trackState, TRACK_WORKING) << t;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(globe->GetStock(k), upkeep[k]);
        // Every hour of the two weeks took its upkeep (the home areas yield nothing yet).
        EXPECT_LE(globe->GetStock(k), before[k] - 14 * 24 * upkeep[k] + globe->GetIncome(k) * 14 * 24);
    }
}
