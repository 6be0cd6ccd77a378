/*
 * Builds and tears down the strategic game and holds the rules that span several of its parts:
 * game phases, body upkeep, production times, and the steps around a load. The constructor makes
 * the globe and the research first, then the logger and the scripts, and wires the parts together
 * with callbacks and plain pointers; the destructor cuts that wiring before it frees what it
 * points to. A phase change goes from the phase manager through ApplyGamePhase to the missions,
 * the strategic AI, the research and the globe. A load needs PrepareLoad before it and FinishLoad
 * after it.
 */
#include "game/strat/core/CStratGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/items/GameItemServices.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/globe/world/GeoGameStructItems.h"
#include "game/items/CInventory.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/strat/scripts/CAmbientScriptManager.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/core/GeosphereSeam.h"
#include "game/strat/core/StratServices.h"
#include "game/strat/missions/StrategicAIGlobe.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "olk/LogFacility.h"

#include <utility>

namespace {

// A static inside the function is built on first use, so a maker can be registered even while
// other static objects are still being initialised.
CStratGame::GeosphereFactory& GeosphereMaker()
{
    static CStratGame::GeosphereFactory maker;
    return maker;
}

CStratGame::GeosphereFactory& GeosphereFallback()
{
    static CStratGame::GeosphereFactory maker;
    return maker;
}

// Shared by the static Random and the constructor, either of which makes it when it is missing.
// The destructor of a strategic game drops it.
std::unique_ptr<CRandomGenerator> g_stratRandom;

}   // namespace

void CStratGame::SetGeosphereFactory(GeosphereFactory factory)
{
    GeosphereMaker() = std::move(factory);
}

void CStratGame::SetGeosphereFallback(GeosphereFactory factory)
{
    GeosphereFallback() = std::move(factory);
}

std::unique_ptr<CStratGameSeam> CStratGame::Create(CGameRoot& root)
{
    return std::make_unique<CStratGame>(&root);
}

CStratGame::CStratGame(CGameRoot* root)
{
    time.Clear();
    if (!g_stratRandom)
        g_stratRandom = std::make_unique<CRandomGenerator>(IStratServices::Get().NewRandomSeed());
    gameRoot = root;
    // Indexed by the speed step. Step 0 adds no game time, which is what makes it the paused step.
    speedTable = {0, 60, 1800, 3600};
    gameSpeedStep = 0;
    stashedSpeedStep = 0;
    rememberedSpeedStep = 2;
    msCarry = 0;
    hourInterval = 3600;
    minuteInterval = 60;

    // Three sources in order: the registered maker, the fallback, then the game's own globe. A
    // maker that returns null passes the choice on to the next source.
    geosphere = GeosphereMaker() ? GeosphereMaker()(*this) : nullptr;
    if (!geosphere && GeosphereFallback())
        geosphere = GeosphereFallback()(*this);
    if (!geosphere)
        geosphere = MakeGeosphere(*this);
    research = std::make_unique<CResearch>();
    research->owner = this;
    diplomacy.SetOwner(this);
    research->LoadConfiguration();
    LoadEventLists();

    time.SetDate(12, 0, 0, 4, 4, 2050);
    // Both marks start at the clock's own time, so that no minute or hour counts as already
    // elapsed when the game begins.
    lastGameSimTick = time.time;
    lastGameSimShortTick = time.time;
    geosphere->SetCurrentTime(time.time);

    logger = std::make_unique<CLogger>();
    logger->LoadEventTypesFile(CLogger::DEFAULT_TYPES_FILE);

    screenChangePending = true;
    requestedScreen = 0;
    centerPointRequest = -1;
    eventScriptManager = std::make_unique<CEventScriptManager>(this);
    ambientScriptManager = std::make_unique<CAmbientScriptManager>(this);
    {
        // The script lists may come from a patch archive: a list that cannot be read is logged
        // and the game goes on with what was read.
        olk::CAssertReturnScope returning;
        eventScriptManager->LoadRecordFile(nullptr, CEventScriptManager::CONFIG_FILE, lsmTemplate);
        ambientScriptManager->LoadRecordFile(nullptr, CAmbientScriptManager::CONFIG_FILE, lsmTemplate);
    }
    myrmecolArrivalTime = -1;
    aiUnitPhaseIndex = -1;
    wasPausedBefore = true;

    strategicAI.Init(this);
    // Story missions come from the strategic AI; the cultists' mission goes to one of their
    // capitals, the Reticulan ship's rescue to a base of another power (or a player's outpost) and
    // the first Starghost mission to one of the player's areas.
    storyMissionMaker = [this](int area, int eventIndex, int origin, bool announce) -> CMission* {
        // The strategic AI answers with an id, negative when it made no mission; the mission
        // manager turns the id into the mission itself, which it keeps.
        const int id = strategicAI.CreateStoryMissionAt(area, eventIndex, origin, announce);
        return id < 0 ? nullptr : missionManager.FindMission(id);
    };
    storyAreaPicker = [this](int origin) {
        switch (origin) {
        case 27: return strategicAI.PickCultistArea();
        case 26: return strategicAI.PickReticulanShipArea();
        case 7: return strategicAI.PickPlayerArea();
        default: return -1;
        }
    };
    geosphere->BuildTerritoryTables();
    // The bridge exists only when the globe has a structure store. The strategic AI gets plain
    // pointers to the area list and to the bridge and owns neither, so they must be detached
    // before either goes.
    if (GeoGameStructItems* items = geosphere->GetStructItems()) {
        aiGlobe = std::make_unique<StrategicAIGlobe>(strategicAI, *items);
        strategicAI.AttachGlobe(&items->geoAreasList, aiGlobe.get());
    }
    barracks.SetConfigDB(g_GameConfigDB);
    barracks.GetActiveSquad().slotCount = 5;
    if (g_GameConfigDB)
        missionManager.SetTemplateTable(&g_GameConfigDB->missionTemplateTable);
    // Items the soldiers' slots give up go to this game's store.
    CGameItemServices::SetStoreReturn(this, [this](std::unique_ptr<CItem>& item) {
        store.AddReturnedItem(std::move(item));
        return true;
    });
    // Saved research queues name the technologies of this game's tree.
    if (CBuildingTypes* types = geosphere->GetBuildingTypes())
        types->technologies = &research->technologies;
    CreateSaveParts();
    equipment.head = &equipmentRules;
}

CStratGame::~CStratGame()
{
    // The callback registered under this game captures it and reaches into its store, so it is
    // removed before anything else is torn down.
    CGameItemServices::RemoveStoreReturn(this);
    eventScriptManager.reset();
    ambientScriptManager.reset();
    // The strategic AI is a member and outlives this body, while the bridge and the globe are
    // freed in the next lines; detaching first keeps it from holding dangling pointers.
    strategicAI.AttachGlobe(nullptr, nullptr);
    aiGlobe.reset();
    // The globe goes before the research, because its building types were given a pointer to the
    // research's technology list.
    geosphere.reset();
    research.reset();
    logger.reset();
    g_stratRandom.reset();
}

void CStratGame::ReloadEventScripts()
{
    // The old manager is destroyed before the new one is made. Assigning alone would construct the
    // new one first, and for a moment two managers would serve the same game.
    eventScriptManager.reset();
    eventScriptManager = std::make_unique<CEventScriptManager>(this);
    olk::CAssertReturnScope returning;
    eventScriptManager->LoadRecordFile(nullptr, CEventScriptManager::CONFIG_FILE, lsmTemplate);
}

void CStratGame::RemoveFromResearchQueue(int buildingTypeIndex, CTechnology& technology)
{
    CBuildingTypes* types = GetBuildingTypes();
    CBuildingType* type = types ? types->GetAt(buildingTypeIndex) : nullptr;
    // Only a technology that the building type really has queued is removed there; an unknown type
    // or a technology outside its queue goes to the base class's handling.
    if (type && type->IsResearchQueued(&technology))
        type->RemoveResearch(&technology);
    else
        IResearchOwner::RemoveFromResearchQueue(buildingTypeIndex, technology);
}

void CStratGame::OnSuspend()
{
    eventScriptManager->Suspend();
    ambientScriptManager->StopAll();
    geosphere->Suspend();
    barracks.ReleaseAllModels();
}

void CStratGame::OnResume()
{
    if (geosphere)
        geosphere->Resume();
    if (logger)
        logger->RefreshEventTypeOptions();
    if (g_GameConfigDB) {
        CTutorialList& tutorials = g_GameConfigDB->tutorialList;
        // The option is read again first, since it may have changed while the globe was away.
        // Tutorial 0 is then triggered on each resume until it counts as processed.
        tutorials.ReadEnabledOption();
        if (tutorials.IsValidIndex(0) && !tutorials.IsProcessed(0))
            tutorials.Trigger(0);
    }
}

void CStratGame::NewGameInit()
{
    gameSpeedStep = 0;
    stashedSpeedStep = 0;
    rememberedSpeedStep = 2;
    geosphere->NewGameSetUp();
    barracks.clock = time.time;
    storeViewFilter = 1;
    store.countKind = 1;
    barracks.viewFilter = 1;
    ApplyProductionLevel();
}

int CStratGame::Random(int n)
{
    // Being static, this can be called before a strategic game exists or after one was destroyed,
    // so the generator is made on demand.
    if (!g_stratRandom)
        g_stratRandom = std::make_unique<CRandomGenerator>(IStratServices::Get().NewRandomSeed());
    return g_stratRandom->GetRandom(n);
}

int CStratGame::PickScoutingArea(const std::vector<int>& unexplored)
{
    if (unexplored.empty())
        return -1;
    if (unexplored.size() == 1)
        return unexplored[0];
    const int index = Random(int(unexplored.size()));
    // The draw is checked against the list, so a value outside it gives -1 instead of a read past
    // the end.
    return index >= 0 && size_t(index) < unexplored.size() ? unexplored[size_t(index)] : -1;
}

void CStratGame::LinkResearchEvents()
{
    if (!g_GameConfigDB)
        return;
    // Both indices are written anew for each row, so linking again replaces earlier results
    // instead of adding to them.
    for (CResEventRecord& row : g_GameConfigDB->resEventTable.Records()) {
        row.eventIndex = g_GameConfigDB->eventTable.FindByName(row.eventName.c_str());
        row.researchIndex = FindResearchTemplate(row.researchName.c_str());
    }
}

void CStratGame::UnlockResearchFor(const char* name)
{
    if (research)
        research->UnlockResearchFor(name);
}

void CStratGame::AddItemToStore(const Equipment& record, int amount)
{
    // The table's own row, which the store marks as stored.
    store.AddItemFromRecord(itemsvc::FindEquipment(record.name.c_str()), amount);
}

int CStratGame::FindResearchTemplate(const char* name) const
{
    return research ? research->researchTemplates.FindByName(name) : -1;
}

int CStratGame::FindTechnology(const char* researchName) const
{
    if (!research)
        return -1;
    const CTechnologyList& list = research->technologies;
    // A null name is compared as the empty text and would find the first technology without a
    // research name.
    for (size_t index = 0; index < list.size(); ++index)
        if (list[index].researchName == (researchName ? researchName : ""))
            return int(index);
    return -1;
}

bool CStratGame::IsModalDialogOpen() const
{
    return IStratServices::Get().IsModalDialogOpen();
}

void CStratGame::EnterMyrmecolPhase()
{
    gamePhaseManager.AdvanceGamePhase();
    geosphere->PrepareMyrmecolPhase();
    // Setting the flag here keeps a later ApplyGamePhase for phase 7 from preparing the globe a
    // second time.
    myrmecolPhase = true;
    spaceshipConstructionWndEnabled = false;
}

void CStratGame::ApplyGamePhase()
{
    missionManager.SetGamePhase(gamePhaseManager.currentGamePhase);
    const int number = gamePhaseManager.GetPhaseNumber();
    if (number == 4)
        strategicAI.StartCultists(false);
    // Both flags are computed from the phase number each time and not merely switched on, so phase
    // 6 opens the spaceship construction and any other phase closes it again.
    spaceshipConstructionWndEnabled = number == 6;
    moonMissionEnabled = number == 10;
    if (number == 5) {
        strategicAI.StartWargots();
        wasCultistsMentionWargots = 2;
        research->UnlockStoryResearch(CResearch::STORY_CULTIST_MENTION_WARGOTS);
    }
    if (number == 7 && !myrmecolPhase) {
        // The globe is prepared once: a second application of the phase finds it prepared.
        geosphere->PrepareMyrmecolPhase();
        myrmecolPhase = true;
    }
}

void CStratGame::ForceGamePhase(const char* phaseName)
{
    if (g_GameConfigDB) {
        // An unknown name leaves the current phase as it is, yet that phase is still applied again
        // below.
        const int row = g_GameConfigDB->phaseTable.FindByName(phaseName);
        if (row >= 0)
            gamePhaseManager.currentGamePhase = row;
    }
    ApplyGamePhase();
}

void CStratGame::ShowAlert(const char* captionKey, const char* bodyKey, const char* context, int flags)
{
    IStratServices& services = IStratServices::Get();
    olk::CWString caption;
    olk::CWString body;
    services.Translate(context, captionKey, caption);
    services.Translate(context, bodyKey, body);
    services.ShowMessageDialog(flags, 4, caption.c_str(), body.c_str());
}

void CStratGame::CheckBodyUpkeep()
{
    geosphere->RecomputeUpkeep();
    // After a failure the counter is 5, so the next five calls only count it down to 0 and the
    // sixth checks the stocks again. Until then nothing is paid and the failure state stays set.
    if (upkeepFailureCountdown > 0) {
        --upkeepFailureCountdown;
        return;
    }
    bool short_ = false;
    // All kinds are compared before any is paid: when one falls short, no stock is touched.
    for (int kind = 0; kind < CGeosphereSeam::RESOURCE_KINDS; ++kind)
        short_ = short_ || geosphere->GetStock(kind) < geosphere->GetUpkeep(kind);
    if (short_) {
        PauseGameStep();
        ShowAlert("ID_CAPTION_ALERT", "ID_BODY_UPKEEP_FAILURE", "ScrollDialogWnd", 0x400);
        geosphere->SetUpkeepFailure(true);
        upkeepFailureCountdown = 5;
        return;
    }
    geosphere->SetUpkeepFailure(false);
    bool warning = false;
    // Every stock covers its upkeep here, so what is left cannot be negative. The subtraction runs
    // in 64 bits to keep the intermediate value from overflowing.
    for (int kind = 0; kind < CGeosphereSeam::RESOURCE_KINDS; ++kind) {
        const int64_t left = int64_t(geosphere->GetStock(kind)) - geosphere->GetUpkeep(kind);
        geosphere->SetStock(kind, int32_t(left));
    }
    // This looks one payment ahead, from the stocks already reduced. With a stock of 100, an
    // upkeep of 60 and an income of 10, 40 are left and 50 would be there next time, less than 60,
    // so the player is warned.
    for (int kind = 0; kind < CGeosphereSeam::RESOURCE_KINDS; ++kind)
        warning = warning ||
                  int64_t(geosphere->GetStock(kind)) + geosphere->GetIncome(kind) < geosphere->GetUpkeep(kind);
    if (warning) {
        PauseGameStep();
        ShowAlert("ID_CAPTION_WARNING", "ID_BODY_UPKEEP_WARNING", "ScrollDialogWnd", 0x400);
    }
}

void CStratGame::ApplyProductionLevel()
{
    if (!g_GameConfigDB)
        return;
    static const char* const CONSTANTS[] = {"Newbie Production", "Soldier Production", "Veteran Production",
                                            "Superhero Production"};
    const int difficulty = IStratServices::Get().GetDifficulty();
    // The difficulty is the index into the constant names, so it is checked first; a value outside
    // 0 to 3 leaves the times unscaled with a factor of 1.
    const float factor =
        difficulty >= 0 && difficulty <= 3 ? g_GameConfigDB->constantTable.GetValue(CONSTANTS[difficulty]) : 1.0f;
    for (Equipment& row : g_GameConfigDB->equipmentTable.Records())
        row.SetTime(row.time * factor);
}

void CStratGame::GameOver()
{
    PauseGameStep();
    ShowAlert("ID_CAPTION_TEXT_GAME_OVER", "ID_BODY_TEXT_GAME_OVER", "ScrollDialogWnd", 0x8400);
    gameOver = true;
}

void CStratGame::PrepareLoad(int mask)
{
    // Only the exact mask of a save game resets anything; a configuration load leaves the
    // production rows and the queue marks alone.
    if (mask != 2)
        return;
    // The rows are reset before the load because FinishLoad applies the production factor of the
    // difficulty to them again.
    if (g_GameConfigDB)
        for (Equipment& row : g_GameConfigDB->equipmentTable.Records())
            row.ResetProduction();
    // The laboratories' queues of the save game mark their technologies again after the load.
    if (research)
        for (CTechnology& technology : research->technologies)
            technology.ClearQueuedMark();
}

void CStratGame::FinishLoad(int mask)
{
    // These steps work on what the save game brought: the clock for the barracks, the templates of
    // the missions and the troop names in use. They would be pointless before the keys were read.
    if (mask == 2) {
        barracks.clock = time.time;
        missionManager.RelinkTemplates();
        barracks.RetakeTroopNames();
    }
    // The view follows the loaded phase: 2, what is shipped, in the Myrmecol phase and otherwise
    // 1, as NewGameInit sets it for a new game.
    storeViewFilter = myrmecolPhase ? 2 : 1;
    store.countKind = storeViewFilter;
    barracks.viewFilter = myrmecolPhase ? 2 : 1;
    ApplyProductionLevel();
    // A countdown left from the game played before would delay the first upkeep check of the
    // loaded one by up to five calls.
    upkeepFailureCountdown = 0;
    // This comes last, when the research, the barracks and the store's count kind all stand as the
    // loaded game needs them.
    ReturnUnusableItems();
}

void CStratGame::ReturnUnusableItems()
{
    for (CStratUnit* soldier : equipmentRules.GetSoldiers()) {
        CInventory* inventory = soldier->GetInventory();
        // Drones are passed over because their equipment is their body, and soldiers outside the
        // squad and the crew are not touched either.
        if (!inventory || soldier->IsDrone() || !equipmentRules.IsSquadOrCrewMember(*soldier))
            continue;
        for (CEquipSlot& slot : inventory->slots) {
            size_t index = 0;
            // The index advances only past an entry that stays. With A, B and C where B is
            // unusable, B leaves index 1, C moves into its place and is examined next; advancing
            // after a removal would skip C. Entries without an item are stepped over.
            while (index < slot.entries.size()) {
                const CItem* item = slot.entries[index].item.get();
                if (!item || equipmentRules.IsTechnologyUsable(*item)) {
                    ++index;
                    continue;
                }
                // A two-handed weapon marks the left hand's squares too: they are free with it gone.
                if (slot.type == SLOT_RIGHT_HAND && item->IsTwoHanded())
                    if (CEquipSlot* left = inventory->SlotOfKind(SLOT_LEFT_HAND))
                        left->ClearMarks();
                // Ammunition counts its rounds, so that a clip handed in keeps every round.
                store.AddReturnedItem(slot.RemoveAt(int(index)));
            }
        }
    }
}

void CStratGame::RequestScreen(int code)
{
    // The code is stored whatever its value, but only 0 to 8 touch the pending flag: 0 to 7 raise
    // it and 8 clears it. With -1 or 9 the flag keeps its earlier state.
    requestedScreen = code;
    if (code >= 0 && code <= 8)
        screenChangePending = code < 8;
}
