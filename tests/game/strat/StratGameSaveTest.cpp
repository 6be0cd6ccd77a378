// The whole strategic game as a save game holds it: the record "StratGame" written from a game on
// the shipped data and read into the fresh game of a new game root, as loading a save does.

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/SEquipTransaction.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The program's game root over the shipped data archive, with the strategic game registered.
class StratGameSave : public testing::Test
{
protected:
    void SetUp() override
    {
        m_services.config = &m_options;
        const std::string dataPath = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
        m_data = std::make_unique<olk::CFatVirtualFileSystem>(dataPath.c_str(), 65);
        ASSERT_TRUE(m_data->IsValid()) << dataPath;
        olk::g_vfs = m_data.get();
        CGameRoot::SetStratGameFactory(&CStratGame::Create);
    }
    void TearDown() override
    {
        m_root.reset();
        CGameRoot::SetStratGameFactory(nullptr);
        olk::g_vfs = nullptr;
    }

    // A new game root, replacing the last one: a fresh strategic game over a fresh configuration.
    CStratGame& FreshGame()
    {
        m_root.reset();
        m_root = std::make_unique<CGameRoot>();
        auto* game = dynamic_cast<CStratGame*>(m_root->GetStratGame());
        EXPECT_NE(game, nullptr);
        return *game;
    }

    CStratGame& NewGame()
    {
        CStratGame& game = FreshGame();
        m_root->InitNewGame();
        return game;
    }

    // Runs the clock at the fastest step until the time is reached; the messages of events stop
    // it, and the player starts it again each time.
    static void RunUntil(CStratGame& game, int32_t end)
    {
        for (int starts = 0; starts < 400 && game.time.time < end; ++starts) {
            game.SetGameSpeed(3);
            game.RunTicks((end - game.time.time + 35) / 36);
        }
    }

    strattest::TestServices m_services;
    ConfigFile m_options;
    std::unique_ptr<olk::CFatVirtualFileSystem> m_data;
    std::unique_ptr<CGameRoot> m_root;
};

// The save manager's calls: the flags 14 or 13, no field name, the state content.
std::string SaveWhole(CStratGame& game, int* code = nullptr)
{
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    const int result = game.LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmState);
    if (code)
        *code = result;
    else
        EXPECT_EQ(result, 0);
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

int LoadWhole(CStratGame& game, const std::string& text)
{
    olk::CAssertReturnScope returning;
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
    const size_t start = from == std::string::npos ? 0 : from + 1;
    return "at byte " + std::to_string(at) + ":\n" + a.substr(start, at - start + 120) + "\n---- versus ----\n" +
           b.substr(start, at - start + 120);
}

// The part of a saved "StratGame" under the key: from its line to the end of its record.
std::string Section(const std::string& text, const std::string& key, const std::string& type)
{
    const size_t from = text.find("\n  " + key + " " + type + " RECORD");
    const size_t to = text.find("\n  END_OF_" + type + "\r", from);
    return from == std::string::npos || to == std::string::npos ? std::string() : text.substr(from, to - from);
}

// The record names of everything the soldier carries, slot by slot, sorted.
std::vector<std::string> Carried(const CStratUnit& soldier)
{
    std::vector<std::string> names;
    if (const CInventory* inventory = soldier.inventory.get())
        for (const CEquipSlot& slot : inventory->slots)
            for (const InventoryItem& entry : slot.entries)
                if (entry.item && entry.item->GetRecord())
                    names.push_back(entry.item->GetRecord()->name.c_str());
    std::sort(names.begin(), names.end());
    return names;
}

// Puts the item into the first free place the soldier's slots offer; false when none takes it.
bool Carry(CStratUnit& soldier, std::unique_ptr<CItem> item)
{
    CInventory* inventory = soldier.inventory.get();
    int x = 0, y = 0, kind = 0;
    if (!inventory || !item || !inventory->FindSlotFor(item.get(), x, y, kind))
        return false;
    std::unique_ptr<CItem> displaced = inventory->PlaceItem(item, kind);
    return !item && !displaced;
}

int StoreCount(const CStratGame& game, const std::string& recordName)
{
    const CStoreItem* entry = game.store.FindByTemplateName(recordName.c_str());
    return entry ? entry->GetCount(game.store.countKind) : 0;
}

std::vector<std::string> SortedUsedNames(const CStratGame& game)
{
    std::vector<std::string> names;
    for (const olk::CAString& name : game.barracks.usedTroopNames)
        names.push_back(name.c_str());
    std::sort(names.begin(), names.end());
    return names;
}

// Two recruits of the crew with troop names of the configuration and an inventory each.
void HireTwo(CStratGame& game)
{
    for (int i = 0; i < 2; ++i) {
        const int id = game.barracks.AddUnit(1, 1, 0);
        CStratUnit* recruit = game.barracks.GetUnit(id);
        ASSERT_NE(recruit, nullptr);
        game.barracks.AssignTroopName(*recruit, -1);
        if (!recruit->inventory)
            recruit->inventory = g_GameConfigDB->inventoryTable.CreateInventory(2);
        ASSERT_NE(recruit->inventory, nullptr);
    }
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

}   // namespace

TEST_F(StratGameSave, AFreshGameSavesItsClockFirstAndNoSpeedStep)
{
    CStratGame& game = NewGame();
    game.SetGameSpeed(2);
    const std::string saved = SaveWhole(game);
    EXPECT_TRUE(StartsWith(saved, "StratGame RECORD\r\n  lastGameSimShortTick INT 8078400\r\n"))
        << saved.substr(0, 80);
    EXPECT_EQ(saved.find("gameSpeedStep"), std::string::npos);
    // Every part of the strategic game under its key, in the record's order.
    size_t at = 0;
    for (const char* key : {"\n  lastGameSimTick INT", "\n  time TimeAndDate RECORD",
                            "\n  PTR 1\r\n  geosphere Geosphere RECORD", "\n  store Store RECORD",
                            "\n  spaceShip SpaceShip RECORD", "\n  PTR 1\r\n  research SubTechnology RECORD",
                            "\n  barracks Barracks RECORD", "\n  equipment Equipment RECORD",
                            "\n  diplomacy Diplomacy RECORD", "\n  stratEventList StratEvent RECORD",
                            "\n  PTR 1\r\n  eventScriptManager EventScript RECORD", "\n  myrmecolPhase BOOL FALSE",
                            "\n  spaceshipConstructionWndEnabled BOOL", "\n  moonMissionEnabled BOOL",
                            "\n  myrmecolArrivalTime ERROR_SIMPLE_TYPE -1", "\n  wasFirstPsionicMission INT 0",
                            "\n  wasCultistsMentionWargots INT 0", "\n  missionManager MissionManager RECORD",
                            "\n  gamePhaseManager GamePhaseManager RECORD", "\n  PTR 1\r\n  logger Logger RECORD",
                            "\n  strategicAI StrategicAI RECORD", "\n  dialogMessagesQueue ARRAY 0",
                            "\nEND_OF_StratGame"}) {
        const size_t found = saved.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }

    CStratGame& loaded = FreshGame();
    loaded.SetGameSpeed(1);
    ASSERT_EQ(LoadWhole(loaded, saved), 0);
    EXPECT_EQ(FirstDifference(SaveWhole(loaded), saved), "");
    // The speed step is not the save's: the game keeps its own.
    EXPECT_EQ(loaded.gameSpeedStep, 1);
    EXPECT_EQ(loaded.time.time, 8078400);
}

// Only the configuration content carries the speed step; without either bit the record is empty.
TEST_F(StratGameSave, TheSpeedStepIsConfigurationContentAlone)
{
    CStratGame& game = NewGame();
    game.SetGameSpeed(3);
    for (const int mask : {0, lsmTemplate}) {
        SCOPED_TRACE(mask);
        MDSTextOutStream writer(false);
        CMDSStream stream(&writer);
        ASSERT_EQ(game.LoadSave(lsSave | lsOpen | lsClose, &stream, "", mask), 0);
        const std::string text(writer.MemoryText(), writer.MemoryTextLength());
        EXPECT_EQ(text, mask ? "StratGame RECORD\r\n  gameSpeedStep INT 3\r\nEND_OF_StratGame\r\n"
                             : "StratGame RECORD\r\nEND_OF_StratGame\r\n");
    }
}

// A month of play changes every part; what is saved loads into a fresh game and saves the same bytes.
TEST_F(StratGameSave, APlayedGameSavesLoadsAndSavesTheSameBytes)
{
    CStratGame& game = NewGame();
    m_root->ResumeStratGame();
    const std::string atStart = SaveWhole(game);
    ASSERT_NE(g_GameConfigDB, nullptr);
    ASSERT_FALSE(g_GameConfigDB->equipmentTable.Records().empty());
    const Equipment& record = g_GameConfigDB->equipmentTable.Records().front();
    game.AddItemToStore(record, 7);
    ASSERT_NE(game.GetResearch(), nullptr);
    ASSERT_FALSE(game.GetResearch()->technologies.empty());
    // A technology not yet researched is completed, and research of a template becomes possible.
    CTechnologyList& technologies = game.GetResearch()->technologies;
    int open = 0;
    while (open < int(technologies.size()) && technologies.GetAt(open).progress >= technologies.GetAt(open).totalCost)
        ++open;
    ASSERT_LT(open, int(technologies.size()));
    game.CompleteTechnology(technologies.GetAt(open).researchName.c_str());
    const int soldiers = game.barracks.GetUnitCount();
    // A new soldier with a troop name of the configuration.
    CStratUnit* recruit = game.barracks.CreateUnit(1, 1, 0);
    ASSERT_NE(recruit, nullptr);
    game.barracks.AssignTroopName(*recruit, -1);
    recruit->inventory = g_GameConfigDB->inventoryTable.CreateInventory(2);
    ASSERT_NE(recruit->inventory, nullptr);
    ASSERT_FALSE(recruit->nameText.IsEmpty() && recruit->name.GetKey().IsEmpty());
    game.diplomacy.ChangeRelation(1, 7.9f);
    game.LogEvent("NEW_MISSION", u"\u03A9x");

    RunUntil(game, game.time.time + 30 * 86400);
    EXPECT_GE(game.time.time, 8078400 + 30 * 86400);
    game.PauseGameStep();
    // A message still waiting to be shown.
    game.QueueDialogMessage(0x400, "ID_CAPTION", olk::CLocString("ID_BODY"), 3, "healing_completed", "pause", 5, 2);

    const std::string saved = SaveWhole(game);
    const std::pair<const char*, const char*> parts[] = {
        {"store", "Store"},         {"research", "SubTechnology"},     {"barracks", "Barracks"},
        {"diplomacy", "Diplomacy"}, {"stratEventList", "StratEvent"}, {"logger", "Logger"},
    };
    for (const auto& [key, type] : parts) {
        SCOPED_TRACE(key);
        const std::string before = Section(atStart, key, type);
        ASSERT_FALSE(before.empty());
        EXPECT_TRUE(Section(saved, key, type) != before) << "unchanged";
    }
    const size_t storeAmount = game.store.items.size();
    const size_t logged = game.GetLogger()->events.size();
    // The story placed its initial squad meanwhile: every soldier there is now comes back.
    const int soldiersSaved = game.barracks.GetUnitCount();
    EXPECT_GE(soldiersSaved, soldiers + 1);
    const int32_t clock = game.time.time;

    CStratGame& loaded = FreshGame();
    ASSERT_EQ(LoadWhole(loaded, saved), 0);
    EXPECT_EQ(FirstDifference(SaveWhole(loaded), saved), "");
    EXPECT_EQ(loaded.time.time, clock);
    EXPECT_EQ(loaded.barracks.GetUnitCount(), soldiersSaved);
    EXPECT_EQ(loaded.store.items.size(), storeAmount);
    ASSERT_NE(loaded.GetLogger(), nullptr);
    EXPECT_EQ(loaded.GetLogger()->events.size(), logged);
    EXPECT_FALSE(loaded.dialogMessagesQueue.empty());
}

// A log event keeps its text parameter through a save, whatever characters it holds.
TEST_F(StratGameSave, ALogParameterOutsideLatinRoundTrips)
{
    CStratGame& game = NewGame();
    game.LogEvent("NEW_MISSION", u"\u03A9x");
    const std::string saved = SaveWhole(game);
    EXPECT_NE(saved.find("paramValue RECORD"), std::string::npos);

    CStratGame& loaded = FreshGame();
    ASSERT_EQ(LoadWhole(loaded, saved), 0);
    ASSERT_NE(loaded.GetLogger(), nullptr);
    ASSERT_FALSE(loaded.GetLogger()->events.empty());
    const CLogEvent& event = *loaded.GetLogger()->events.back();
    ASSERT_EQ(event.params.size(), 1u);
    EXPECT_EQ(std::u16string(event.params[0].stringValue.c_str()), u"\u03A9x");
    EXPECT_NE(event.type, nullptr);
    EXPECT_EQ(FirstDifference(SaveWhole(loaded), saved), "");
}

// An event whose type the game no longer has stays in the log, uncoloured; the types come from the
// game's own file whatever name the save holds.
TEST_F(StratGameSave, ALogEventOfARemovedTypeLoadsWithoutColour)
{
    CStratGame& game = NewGame();
    game.LogEvent("NEW_MISSION", u"gone");
    std::string saved = SaveWhole(game);
    for (const std::string from : {"typeName STR \"NEW_MISSION\"", "eventTypesFileName STR \""}) {
        const size_t at = saved.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        saved.replace(at, from.size(),
                      from.front() == 't' ? "typeName STR \"REMOVED_TYPE\"" : "eventTypesFileName STR \"No/Such/");
    }

    CStratGame& loaded = FreshGame();
    ASSERT_EQ(LoadWhole(loaded, saved), 0);
    CLogger* logger = loaded.GetLogger();
    ASSERT_NE(logger, nullptr);
    ASSERT_NE(logger->GetRootType(), nullptr);
    EXPECT_NE(logger->GetRootType()->FindType("NEW_MISSION"), nullptr);
    ASSERT_FALSE(logger->events.empty());
    const CLogEvent& event = *logger->events.back();
    EXPECT_EQ(event.type, nullptr);
    EXPECT_EQ(event.color[0], -1.0f);
    EXPECT_EQ(event.color[1], -1.0f);
    EXPECT_EQ(event.color[2], -1.0f);
}

// A save cut short inside the store fails with a negative code and the post-load step never runs.
TEST_F(StratGameSave, ASaveCutInsideTheStoreFails)
{
    CStratGame& game = NewGame();
    game.AddItemToStore(g_GameConfigDB->equipmentTable.Records().front(), 3);
    const std::string saved = SaveWhole(game);
    const size_t store = saved.find("\n  store Store RECORD");
    ASSERT_NE(store, std::string::npos);
    for (const size_t cut : {size_t(20), size_t(60), size_t(200)}) {
        SCOPED_TRACE(cut);
        CStratGame& loaded = FreshGame();
        EXPECT_LT(LoadWhole(loaded, saved.substr(0, store + cut)), 0);
    }
}

// Records of another name, a wrong type and a missing "PTR" fail with their codes.
TEST_F(StratGameSave, BrokenRecordsFailWithTheirCodes)
{
    CStratGame& game = NewGame();
    const std::string saved = SaveWhole(game);
    struct Case
    {
        const char* what;
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {"root name", "StratGame RECORD", "TactGame RECORD"},
        {"clock tag", "lastGameSimShortTick INT", "lastGameSimShortTick STR"},
        {"globe slot", "PTR 1\r\n  geosphere", "PTX 1\r\n  geosphere"},
        {"key", "myrmecolPhase BOOL", "myrmecolPhaze BOOL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string broken = saved;
        const size_t at = broken.find(c.from);
        ASSERT_NE(at, std::string::npos);
        broken.replace(at, c.from.size(), c.to);
        CStratGame& loaded = FreshGame();
        EXPECT_LT(LoadWhole(loaded, broken), 0);
    }
}

// A save holds the soldiers' troop names but not the list of names in use: the load marks every
// name a soldier bears as used again, so that no recruit of the loaded game is given one of them.
TEST_F(StratGameSave, ALoadedGameHoldsItsSoldiersTroopNamesAsUsed)
{
    CStratGame& game = NewGame();
    HireTwo(game);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> borne;
    for (const std::unique_ptr<CStratUnit>& unit : game.barracks.unitList)
        if (unit && g_GameConfigDB->troopNameTable.FindByName(unit->name.c_str()) >= 0)
            borne.push_back(unit->name.c_str());
    std::sort(borne.begin(), borne.end());
    ASSERT_EQ(borne.size(), 2u);
    const std::string saved = SaveWhole(game);

    CStratGame& loaded = FreshGame();
    ASSERT_EQ(LoadWhole(loaded, saved), 0);
    EXPECT_EQ(SortedUsedNames(loaded), borne);
    EXPECT_EQ(FirstDifference(SaveWhole(loaded), saved), "");
    // A loaded soldier who dies gives his name back.
    CStratUnit* first = nullptr;
    for (const std::unique_ptr<CStratUnit>& unit : loaded.barracks.unitList)
        if (unit && g_GameConfigDB->troopNameTable.FindByName(unit->name.c_str()) >= 0) {
            first = unit.get();
            break;
        }
    ASSERT_NE(first, nullptr);
    const std::string name = first->name.c_str();
    loaded.barracks.DeleteUnit(first->id);
    std::vector<std::string> left = borne;
    left.erase(std::find(left.begin(), left.end(), name));
    EXPECT_EQ(SortedUsedNames(loaded), left);
}

// What the research state does not allow goes back to the store when a save is loaded, from the
// soldiers of the squad and the crew: an item whose technology is not known yet, carried by a
// soldier of the crew, is in the store after the load, one more of its kind, and the rest of his
// equipment stays. A unit outside the squad and the crew keeps what he carries.
TEST_F(StratGameSave, ALoadReturnsWhatTheResearchForbidsToTheStore)
{
    CStratGame& game = NewGame();
    m_root->ResumeStratGame();
    HireTwo(game);
    ASSERT_FALSE(HasFatalFailure());
    CStratUnit* soldier = nullptr;
    for (const std::unique_ptr<CStratUnit>& unit : game.barracks.unitList)
        if (unit && unit->inventory && !unit->IsDrone() && game.equipmentRules.IsSquadOrCrewMember(*unit)) {
            soldier = unit.get();
            break;
        }
    ASSERT_NE(soldier, nullptr);
    // The new game's soldiers carry only what they may use.
    for (const std::unique_ptr<CStratUnit>& unit : game.barracks.unitList)
        if (unit && unit->inventory)
            for (const CEquipSlot& slot : unit->inventory->slots)
                for (const InventoryItem& entry : slot.entries)
                    if (entry.item)
                        EXPECT_TRUE(game.equipmentRules.IsTechnologyUsable(*entry.item))
                            << entry.item->GetRecord()->name.c_str();
    const std::vector<std::string> allowed = Carried(*soldier);

    // An outsider: a unit of another side, in neither the squad nor the crew.
    CStratUnit* outsider = game.barracks.CreateUnit(1, 1, 1);
    ASSERT_NE(outsider, nullptr);
    ASSERT_FALSE(game.equipmentRules.IsSquadOrCrewMember(*outsider));
    outsider->inventory = g_GameConfigDB->inventoryTable.CreateInventory(2);
    ASSERT_NE(outsider->inventory, nullptr);

    // By name: the next game root brings a configuration of its own.
    std::string forbidden;
    for (Equipment& record : g_GameConfigDB->equipmentTable.Records()) {
        std::unique_ptr<CItem> probe = CItem::CreateItem(&record);
        if (!probe || probe->IsAmmo() || game.equipmentRules.IsTechnologyUsable(*probe))
            continue;
        if (!Carry(*soldier, std::move(probe)))
            continue;
        ASSERT_TRUE(Carry(*outsider, CItem::CreateItem(&record))) << record.name.c_str();
        forbidden = record.name.c_str();
        break;
    }
    ASSERT_FALSE(forbidden.empty()) << "no item of the shipped data is forbidden at the start";
    ASSERT_NE(Carried(*soldier), allowed);
    const int inStore = StoreCount(game, forbidden);
    const std::vector<std::string> outsiderCarries = Carried(*outsider);
    const int soldierId = soldier->id;
    const int outsiderId = outsider->id;
    const std::string saved = SaveWhole(game);

    CStratGame& loaded = FreshGame();
    ASSERT_EQ(LoadWhole(loaded, saved), 0);
    const CStratUnit* back = loaded.barracks.GetUnit(soldierId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Carried(*back), allowed);
    EXPECT_EQ(StoreCount(loaded, forbidden), inStore + 1);
    ASSERT_NE(loaded.barracks.GetUnit(outsiderId), nullptr);
    EXPECT_EQ(Carried(*loaded.barracks.GetUnit(outsiderId)), outsiderCarries);
    // Saved again, the soldier's record no longer holds it and the store does.
    const std::string again = SaveWhole(loaded);
    CStratGame& reloaded = FreshGame();
    ASSERT_EQ(LoadWhole(reloaded, again), 0);
    EXPECT_EQ(FirstDifference(SaveWhole(reloaded), again), "");
    EXPECT_EQ(StoreCount(reloaded, forbidden), inStore + 1);
}

// A save game loaded into a running game in which research was queued since: the load first takes
// every technology out of the queues, and only what the save game's laboratories hold is queued
// again. The research tree and the laboratories are the same objects before and after.
TEST_F(StratGameSave, ALoadIntoAGameWithQueuedResearchKeepsOnlyTheSavedQueue)
{
    // The program's globe model, whose building types hold the laboratories' queues.
    CStratGame::SetGeosphereFactory(&MakeGeosphere);
    struct Restore { ~Restore() { CStratGame::SetGeosphereFactory(nullptr); } } restore;
    CStratGame& game = NewGame();
    CResearch* research = game.GetResearch();
    CBuildingTypes* types = game.GetBuildingTypes();
    ASSERT_NE(research, nullptr);
    ASSERT_NE(types, nullptr);
    auto lab = std::find_if(types->begin(), types->end(),
                            [](const CBuildingType& type) { return type.kind == BUILDING_KIND_LABORATORY; });
    ASSERT_NE(lab, types->end());
    ASSERT_GE(research->technologies.size(), 2u);
    for (const CTechnology& technology : research->technologies)
        ASSERT_FALSE(technology.queued);
    const std::string nothingQueued = SaveWhole(game);

    CTechnology& first = research->technologies[0];
    CTechnology& second = research->technologies[1];
    ASSERT_TRUE(lab->EnqueueResearch(&first));
    const std::string firstQueued = SaveWhole(game);
    ASSERT_TRUE(lab->EnqueueResearch(&second));
    ASSERT_EQ(lab->researchQueue.size(), 2u);

    EXPECT_EQ(LoadWhole(game, nothingQueued), 0);
    EXPECT_TRUE(lab->researchQueue.empty());
    EXPECT_FALSE(first.queued);
    EXPECT_FALSE(second.queued);
    // Queued again in the running game, and the game with the first technology queued loaded.
    ASSERT_TRUE(lab->EnqueueResearch(&second));
    EXPECT_EQ(LoadWhole(game, firstQueued), 0);
    ASSERT_EQ(lab->researchQueue.size(), 1u);
    EXPECT_EQ(lab->researchQueue[0], &first);
    EXPECT_TRUE(first.queued);
    EXPECT_FALSE(second.queued);
    // What the player sees: the second technology can be queued again.
    EXPECT_TRUE(lab->EnqueueResearch(&second));
}

// The equipment screens' state goes with the game: a rifle quick-equipped from the shipped store
// with a clip of its ammunition, the token squad that remembers it, an item carried in the mouse
// bag and both selections come back, and the loaded game saves the same bytes.
TEST_F(StratGameSave, MovedEquipmentTheMouseBagAndTheSelectionsRoundTrip)
{
    CStratGame& game = NewGame();
    m_root->ResumeStratGame();
    HireTwo(game);
    ASSERT_FALSE(HasFatalFailure());
    CStratUnit* recruit = game.barracks.unitList.back().get();
    ASSERT_NE(recruit, nullptr);
    CEquipmentManager& equipment = game.equipment;
    equipment.currentSoldier = recruit;

    CStoreItem* rifles = game.store.FindByTemplateName("Vessel rifle");
    ASSERT_NE(rifles, nullptr);
    const int riflesBefore = rifles->GetCount(game.store.countKind);
    std::unique_ptr<CItem> probe = std::make_unique<CItem>(static_cast<const CItem&>(*rifles));
    const CStoreItem* clips = equipment.FindStoreAmmoFor(*probe, false);
    ASSERT_NE(clips, nullptr);
    const int roundsBefore = clips->GetCount(game.store.countKind);
    SEquipTransaction quick;
    quick.quickEquip = true;
    quick.simple.push_back({});
    quick.simple[0].itemId = rifles->storeItemId;
    quick.simple[0].sourceLocation = 0;
    ASSERT_TRUE(equipment.ExecuteTransaction(quick));
    const CItem* held = recruit->inventory->GetRightHandItem();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->definitionName, "Vessel rifle");
    EXPECT_GT(held->firearm.GetRounds(), 0);
    EXPECT_EQ(rifles->GetCount(game.store.countKind), riflesBefore - 1);
    EXPECT_EQ(clips->GetCount(game.store.countKind), roundsBefore - held->firearm.GetRounds());

    const CStoreItem* grenades = game.store.FindByTemplateName("Shard grenade");
    ASSERT_NE(grenades, nullptr);
    const int carried = equipment.TakeSelectedToMouseBag(grenades->storeItemId, 1, nullptr);
    ASSERT_NE(equipment.GetMouseItem(), nullptr);
    equipment.SetPrimarySelection(SLOT_RIGHT_HAND, held->tagId);
    equipment.SetSecondarySelection(SLOT_MOUSE_BAG, carried);
    const int recruitId = recruit->id;
    const std::string saved = SaveWhole(game);

    CStratGame& loaded = FreshGame();
    ASSERT_EQ(LoadWhole(loaded, saved), 0);
    EXPECT_EQ(FirstDifference(SaveWhole(loaded), saved), "");
    ASSERT_NE(loaded.equipment.GetMouseItem(), nullptr);
    EXPECT_EQ(loaded.equipment.GetMouseItem()->tagId, carried);
    EXPECT_EQ(loaded.equipment.GetPrimaryKind(), SLOT_RIGHT_HAND);
    EXPECT_EQ(loaded.equipment.GetSecondaryKind(), SLOT_MOUSE_BAG);
    const CStratUnit* back = loaded.barracks.GetUnit(recruitId);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->inventory->GetRightHandItem(), nullptr);
    EXPECT_EQ(back->inventory->GetRightHandItem()->definitionName, "Vessel rifle");
}
