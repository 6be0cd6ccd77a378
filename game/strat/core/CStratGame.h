#pragma once

// The strategic game: the root of the strategic layer, created by the game root right after the
// configuration database and kept until the next new or loaded game. It keeps the strategic clock
// and its speed steps, owns the globe model, the research tree, the store and the event logger,
// and drives them every game minute and game hour while the globe window's timer hands it ticks.
// It never changes windows itself: it sets request fields that the globe window polls every frame,
// and runs message dialogs through the strategic services (StratServices.h). One process-wide
// random generator serves every random choice of the strategic layer. Main thread only.

#include "game/globe/world/SpaceShip.h"
#include "game/shell/app/GameLayerSeams.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/missions/CDiplomacy.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/core/CGamePhaseManager.h"
#include "game/strat/core/CGameTime.h"
#include "game/strat/missions/CMissionManager.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/core/CStratEvents.h"
#include "game/strat/core/GeosphereSeam.h"
#include "game/strat/economy/StratEquipmentRules.h"
#include "game/strat/core/StratGameDialogMessage.h"
#include "game/strat/missions/StrategicAI.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CAmbientScriptManager;
class CEquipSlot;
class CItem;
class CStratUnit;
class CEventScriptManager;
class CGameRoot;
class CGeosphereSeam;
class IAnimPlanner;
class CLogger;
class CRandomGenerator;
class StrategicAIGlobe;

class CStratGame : public CStratGameSeam, public IResearchOwner
{
public:
    // Makes the globe model of a new strategic game in place of the globe (CGeosphere) the game
    // makes itself: a test's globe. The fallback is one a test program installs once when it
    // starts, taken where no maker is registered.
    using GeosphereFactory = std::function<std::unique_ptr<CGeosphereSeam>(CStratGame&)>;
    static void SetGeosphereFactory(GeosphereFactory factory);
    static void SetGeosphereFallback(GeosphereFactory factory);
    // The strategic game the game root creates; register with CGameRoot::SetStratGameFactory.
    static std::unique_ptr<CStratGameSeam> Create(CGameRoot& root);

    explicit CStratGame(CGameRoot* root);
    ~CStratGame() override;

    void OnSuspend() override;
    void OnResume() override;

    // The shell's view.
    void SetUpNewGame() override { NewGameInit(); }
    bool IsMyrmecolPhase() const override { return myrmecolPhase; }
    void SetMyrmecolPhase(bool on) override { myrmecolPhase = on; }
    void EnterMyrmecolPhase() override;
    void PauseGame() override { PauseGameStep(); }

    void NewGameInit();
    // Draws from the strategic random generator: 0..n-1.
    static int Random(int n);
    // The unexplored area a random scouting starts in: the only entry without a draw, else the
    // entry a draw with the bound n picks, so that every entry can be picked; -1 for an empty list.
    static int PickScoutingArea(const std::vector<int>& unexplored);
    // Makes available every research template that the Research_Item table maps from the name.
    void UnlockResearchFor(const char* name) override;
    // Adds the amount of the record's item to the store (an amount of 0 gives the kind an entry).
    void AddItemToStore(const Equipment& record, int amount) override;
    int FindResearchTemplate(const char* name) const override;
    // The first technology whose research name is the text.
    int FindTechnology(const char* researchName) const override;
    bool IsModalDialogOpen() const;
    // A queued message waits for its dialog (or is on show): the globe is not free for the
    // tutorial window meanwhile.
    bool IsDialogPending() const override { return !dialogMessagesQueue.empty(); }
    // The globe's scenes start their clock at the GUI time.
    void SetStartTime(unsigned guiTime) override
    {
        if (geosphere)
            geosphere->SetStartTime(guiTime);
    }

    // Phases.
    void ApplyGamePhase();
    void ForceGamePhase(const char* phaseName);
    void CheckBodyUpkeep();
    void ApplyProductionLevel();
    // Pauses the clock, shows the game-over message and sets gameOver, which stays set.
    void GameOver();
    // Around the load of a save game (mask exactly 2) or a configuration (mask 1). After a save
    // game the barracks mark their soldiers' troop names as used again; after any load the store
    // takes back what the research state forbids (ReturnUnusableItems).
    void PrepareLoad(int mask);
    void FinishLoad(int mask);
    // Every item that a soldier of the squad or the crew carries and whose technology the research
    // state does not allow (equipmentRules.IsTechnologyUsable) leaves its slot for the store, as
    // AddReturnedItem counts it. A drone keeps its equipment, which is its body.
    void ReturnUnusableItems();
    void RequestScreen(int code);
    void SetActiveSquadCapacity(int capacity) override { barracks.GetActiveSquad().slotCount = capacity; }
    // A finished technology leaves the queue of its laboratory type, so that the next one starts.
    void RemoveFromResearchQueue(int buildingTypeIndex, CTechnology& technology) override;
    CSquad& GetSquad() { return barracks.GetActiveSquad(); }
    CShellMission* FindMission(int id) override { return missionManager.FindMission(id); }
    // The end of the current mission: the globe applies its outcome with the result code.
    void FinishMission(int result) override;
    // The opening mission a new game started with the tutorial plays first.
    CShellMission* CreateMissionOfOrigin22() override;
    // The Myrmecol assault the player starts from the spaceship: the story mission of origin 25.
    CShellMission* CreateAssaultMission() override { return StartMyrmecolMission(); }
    // The end of a loading sequence that returns to the globe: the spaceship's return.
    void ReturnToGlobe() override { OnSpaceshipReturn(); }
    // The link steps after creation: story missions, strategic events and the Res_Event table.
    void LinkEventNames() override
    {
        LinkStoryMissions();
        LinkStratEvents();
        LinkResearchEvents();
    }
    // Every Res_Event row gets the Event-table row of its event name and the research template of
    // its research name, -1 when not found.
    void LinkResearchEvents();
    CBuildingTypes* GetBuildingTypes() override { return geosphere ? geosphere->GetBuildingTypes() : nullptr; }
    // The research tree asks through its const form: without it the tree would find no laboratories.
    const CBuildingTypes* GetBuildingTypes() const override { return geosphere ? geosphere->GetBuildingTypes() : nullptr; }
    int GetClockTime() const override { return time.time; }
    // Replaces the event-script manager by a new one read from its configuration file; the queue
    // and any running scene are dropped (quietly).
    void ReloadEventScripts();

    // Clock and speed.
    void RunTicks(int n);
    void Tick();
    void AdvanceTime();
    void OnMinuteTick();
    void OnHourTick();
    int PauseGameStep();   // the step found; the clock stops and remembers it
    int ResumeGame();      // the resulting step
    void SetGameSpeed(int step);
    int StashGameSpeed();
    void RestoreGameSpeed();
    void NotePauseState() { wasPausedBefore = gameSpeedStep == 0; }
    void FormatDate(olk::CLocString& out);
    void FormatMyrmecolCountdown(olk::CLocString& out);

    CGeosphereSeam* GetGeosphere() const { return geosphere.get(); }
    CResearch* GetResearch() const { return research.get(); }
    CLogger* GetLogger() const { return logger.get(); }

    CGameTime time;
    std::unique_ptr<CGeosphereSeam> geosphere;
    CMissionManager missionManager;
    CStore store;
    CBarracks barracks;
    CGamePhaseManager gamePhaseManager;
    CDiplomacy diplomacy;
    std::unique_ptr<CResearch> research;
    CGameRoot* gameRoot = nullptr;   // the owner
    StrategicAI strategicAI;

    int32_t gameSpeedStep = 0;
    int32_t stashedSpeedStep = 0;
    int32_t rememberedSpeedStep = 2;
    std::vector<int32_t> speedTable;   // game time per tick in units of 10 ms, by speed step
    int32_t msCarry = 0;
    int32_t lastGameSimTick = 0;
    int32_t hourInterval = 3600;
    int32_t lastGameSimShortTick = 0;
    int32_t minuteInterval = 60;

    std::unique_ptr<CLogger> logger;
    int32_t requestedScreen = 0;
    bool screenChangePending = true;
    bool scriptScreenRequest = false;
    uint8_t scriptScreenCode = 0;
    olk::CLocString globeCaption;
    olk::CAString scriptScreenName;
    // A scene's CAMERA chose the view: the fade-ins of that scene show it, and the globe's default
    // view comes back only after the scene's next fade-out or its end. Not saved.
    bool scriptCameraHeld = false;
    int32_t centerPointRequest = -1;
    std::unique_ptr<CEventScriptManager> eventScriptManager;
    std::unique_ptr<CAmbientScriptManager> ambientScriptManager;
    bool myrmecolPhase = false;
    bool spaceshipConstructionWndEnabled = false;
    bool moonMissionEnabled = false;
    int32_t myrmecolArrivalTime = -1;
    int32_t wasFirstPsionicMission = 0;
    int32_t wasFirstCyborgMission = 0;
    int32_t wasFirstAttackMission = 0;
    int32_t wasFirstNormalMission = 0;
    int32_t wasFirstCultistMission = 0;
    int32_t wasCultistsMentionWargots = 0;
    bool scriptReturnRequest = false;
    int32_t aiUnitPhaseIndex = -1;
    int32_t aiUnitRace = 0;
    int32_t aiUnitSubRace = 0;
    bool gameOver = false;
    bool motherShipMissionsDone = false;
    int32_t upkeepFailureCountdown = 0;
    bool wasPausedBefore = true;
    int32_t storeViewFilter = 1;   // 1 what stays on Earth, 2 what is shipped
    // The strategic AI's bridge to the globe's structure store, while the globe has one.
    std::unique_ptr<StrategicAIGlobe> aiGlobe;

    // The story missions the events create: (area or -1, event index, story origin, announce) to
    // the new mission, null when none was made. Set by the strategic AI's owner; without it no
    // story mission is created.
    using StoryMissionMaker = std::function<CMission*(int area, int eventIndex, int origin, bool announce)>;
    // The area a story mission of the origin is placed in, -1 for none; without it, -1.
    using StoryAreaPicker = std::function<int(int origin)>;

    // Strategic events (CStratGame_Events.cpp). The configuration's story lists, read when the
    // game is built: absent files leave them empty.
    void LoadEventLists();
    void LinkStoryMissions();   // eventId of each story mission, -1 when unknown
    void LinkStratEvents();     // Event rows, technologies and research templates of each event
    void AdvanceEventCountdowns();
    void FirePreparedEvents();
    void FireEvent(int eventIndex, int missionIndex, bool force);
    void ChainEvents(int eventIndex, MissionPlayed played, MissionWon won);
    // A new mission (an index of the mission manager) in an area of the owner code (1 human,
    // 2 cyborg, 3 psionic, 9 the player's): the first of a kind fires its event.
    void OnMissionCreated(int missionIndex, int areaOwner);
    void OnTechnologyCompleted(int technology);
    void OnSpaceshipReturn();
    void ExecuteEventAction(int eventIndex);
    void PassEvent(int eventIndex);
    // The story missions made outside events (origins 22, 25 and 30), with no area, no event and
    // no announcement: the mission, or its index in the mission manager; null or -1 for none.
    CMission* StartOpeningMission();
    // The story's first mission: the world is set up around the home area, the mission is made
    // there, the globe turns to it and, unless the game began with the opening mission, the
    // initial squad takes the squad slots.
    void StartFirstHuman(int eventIndex);
    static constexpr const char* HOME_AREA = "Middle Europe_0";
    int FindHomeArea() const;   // -1 without a globe or without the area
    // The initial squad replaces every soldier there was: in order into the squad slots, the
    // first one active.
    void PlaceInitialSquad();
    CMission* StartMyrmecolMission();
    int StartMoonMission();
    // A technology was researched: its events are checked, and the player is told.
    void CheckResearchTriggers(int technologyIndex) override { OnTechnologyCompleted(technologyIndex); }
    void PostTechnologyReady(int technologyIndex) override;
    // A faction's laboratory discovered a technology: the diplomacy log hears of it.
    void LogTechDiscovered(int faction) override { diplomacy.LogTechDiscovered(faction); }
    // The flying base's research effects go to the globe.
    void ShowGreaterLaputaRange() override
    {
        if (geosphere)
            geosphere->ShowGreaterLaputaRange();
    }
    void SetLaputaSpeed(float speed) override
    {
        if (geosphere)
            geosphere->SetLaputaSpeed(speed);
    }
    // A hired candidate joined: a psionic (race 3) makes the psionic research templates available.
    void AfterHire(int soldierId, int race);

    // Services (CStratGame_Services.cpp). The heading in degrees of a direction in the globe
    // scene's plane: (0, -1) 0, (1, 0) 90, (0, 1) 180, (-1, 0) 270.
    static float HeadingOfDirection(float x, float y);
    static constexpr float DEGREES_TO_RADIANS = 0.01745328f;
    // The signed turn in degrees from the current heading to the target heading the short way
    // round, in (-180, 180]: positive clockwise (towards growing headings).
    static float HeadingDifference(float currentHeading, float targetHeading);
    // A scripted actor turns only for a difference of 5 degrees or more, measured the short way.
    static bool IsTurnNeeded(float currentHeading, float targetHeading);
    // The side of a console side name: 0 "Friend", 1 "Neutral" (letter case ignored), else 2.
    static int SideOfName(const char* sideName);
    // The day time of a time-of-day text: 1 "d", 2 "n", 4 "t"; 1 for any other first letter.
    static int DayTimeOfLetter(const char* text);
    // Debug console: the named technology completed (or all of them, with every template made
    // available), then the effects of the known research applied; nothing for an unknown name.
    void CompleteTechnology(const char* technologyName);
    void CompleteAllTechnologies();
    void ApplyResearchEffects();
    void MakeTemplateAvailable(const char* templateName);
    // 500 of every Equipment row into the store, while the store shows what stays on Earth.
    void FillStore();
    void AIDebugNoOp() {}
    // Every mission candidate of the next waves shown on the globe, or no longer.
    void ToggleAIFlag() { strategicAI.candidateMarkers = !strategicAI.candidateMarkers; }
    // The equipment manager's switch for the other sides' soldiers (equip_all); its new value.
    bool ToggleEquipmentRulesFlag() { return equipment.showNonPlayerUnits = !equipment.showNonPlayerUnits; }
    // The MissionEnvir names separated by ",".
    void ListMissionEnvironments(olk::CAString& text) const;
    // Appends "name(phases)" of every used template of the environment, separated by ", ".
    void ListMissionTemplates(const char* environmentName, olk::CAString& text) const;
    // Debug missions (CStratGame_Missions.cpp): the strategic AI makes the mission, which becomes
    // the game root's current mission with a lifetime of one minute. The mission id, or -1.
    int CreateTableMission(int row, const char* environmentName, const char* phaseName);
    // The objective by its name as the console gives it ("Elim", "Capture", ...; others 0).
    int CreateTemplateMission(const char* templateName, int phase, const char* objectiveName);
    // Objective 0; the day time from the letter as DayTimeOfLetter reads it.
    int CreateTemplateMissionWithDayTime(const char* templateName, int phase, const char* dayTimeText);

    // Soldiers and items. Every item of the soldier's inventory, and what is attached to it depth
    // first, unlocks its research and marks its Equipment row as stored once.
    void RegisterItemKnown(const CItem* item);
    static bool IsSoldierDead(const CStratUnit* soldier);   // health state 3; false for null
    // The spaceship's crew is the shipped soldiers, its load a thousandth of what they and the
    // shipped store items weigh (truncated); nothing without a spaceship.
    void RecomputeSpaceshipLoad();
    // Every store item and every soldier gets the shipped flag; then the load is recomputed.
    void SetAllShipped(bool flag);
    static int GetSlotEntryCount(const CEquipSlot* slot);   // 0 for null
    // Debug console on the squad slot (clamped to 0..6); nothing for an empty slot.
    void AddSquadExperience(int slot, int n);
    void AdvanceSquadTraining(int slot, const char* trainingName);
    void ResetSquadLevels(int slot);
    void ResetSquadTrainings(int slot);
    void ClearBarracks() { barracks.DeleteAllUnits(); }
    // count soldiers of the named race and sub-race (both 1 when either name is unknown) for the
    // side of the name; the last one's id, -1 for a count of 0.
    int AddUnits(int count, const char* raceName, const char* subRaceName, const char* sideName);
    // A soldier from the unit's definition for the named phase; nothing for an unknown phase.
    void CreateSoldierForPhase(const char* unitName, const char* phaseName);
    int RequestAreaMission(int area) { return strategicAI.RequestAreaMission(area); }

    // Notifications (CStratGame_Notifications.cpp).
    void QueueDialogMessage(int flags, const char* captionKey, const olk::CLocString& body, int geoPoint,
                            const char* messageName, const char* flagName, int type, int param);
    // Shows (or drops, by the setting "pause" of its kind) the queued message: false out of range
    // or while a modal dialog is open, when it stays queued.
    bool ShowDialogMessage(int index);
    void ShowMissionMessageNow(int missionId);
    // Runs the scroll dialog and acts on the pressed button; whether do-not-show-again was ticked.
    bool RunNotificationDialog(int flags, const char* captionKey, const olk::CLocString& body, int geoPoint);
    // The bool key of the settings of a kind of message ("strategic/event/<name>"); true when
    // missing. SetEventOption changes an existing key only.
    bool GetEventOption(const char* messageName, const char* key);
    void SetEventOption(const char* messageName, const char* key, bool value);
    void LogEvent(const char* typeName, const std::u16string& text);
    void LogEvent2(const char* typeName, const std::u16string& first, const std::u16string& second);
    // changeKind 0 little plus, 1 little minus, 2 much plus, 3 much minus.
    void LogDiplomacyChange(const std::u16string& text, int changeKind);
    // The body of a notification: the translation of the key in the scroll dialog's package. With
    // an argument (hypertext, escaped by the caller), the translation is used as a format only
    // when its only conversion is one "%s"; otherwise the key and the argument stand side by side.
    static olk::CLocString FormatNotificationBody(const char* bodyKey, const std::u16string* argument);
    // '<' and '\' escaped, so that a name cannot open a hypertext tag.
    static std::u16string EscapeHypertext(const std::u16string& text);
    // A hypertext table of two columns, "<BR>" ending the second column of every row but the last.
    static std::u16string BuildTextTable(const std::vector<std::pair<std::u16string, std::u16string>>& rows);
    // Rows of (nick, training name); nothing for none.
    void AnnounceCompletedTrainings(const std::vector<std::pair<std::u16string, std::u16string>>& rows);
    void AnnounceHealingCompleted(const std::u16string& nick);   // nothing in the Myrmecol phase
    void AnnounceReadyTechnologies();
    void AnnounceResearchCompleted(const std::u16string& technologyName);
    void AnnounceManufactureCompleted(const std::u16string& itemName);
    // The lost base's globe point; nothing for -1 (no base or no point).
    void AnnounceAreaLost(int baseGeoPoint, bool throughMission);
    void AnnounceNewMission(const CMission& mission);
    struct FinishedBuilding
    {
        std::u16string name;
        int faction = 0;   // the race's faction value; 0 tells the diplomacy nothing
    };
    struct FinishedBuildings
    {
        std::u16string baseName;
        std::vector<FinishedBuilding> buildings;
    };
    void AnnounceBuildingsFinished(const std::vector<FinishedBuildings>& bases);

    // The barracks' hourly passes: the trainings in progress advance by the hours and those that
    // completed are announced in one message; the soldiers whose healing completed are announced
    // one message each (nothing at all in the Myrmecol phase).
    void AnnounceTrainings(int hours);
    void AnnounceHealing(int hours);
    // A faction's relation trend (0 to 3; 4 for no change logs nothing) under the display name of
    // the faction's Race row; the strategic AI's diplomacy step calls it.
    void LogFactionRelationChange(int faction, int trend);

    // Every frame of the globe window (CStratGame_Frame.cpp): the running event script steps and
    // the ambient scenes run. True once after an event script asked for a fade-in: the window
    // then fades in.
    bool FrameUpdate();
    // The globe window's notices to the running event scripts: its fade, or its camera move, has
    // finished; the Esc key or its skip command.
    void OnGlobeFadeDone();
    void OnGlobeCameraArrived();
    void SkipRunningScripts();
    // The strategic event of a configuration Event row (the first in list order): whether it has
    // passed (false without one), and passing it with its followers chained as at the end of its
    // scene (not played, won).
    bool IsEventOfRowPassed(int eventRow) const;
    void PassEventOfRow(int eventRow);
    // The game root's mission about to be played; null without a game root or a mission.
    CMission* GetCurrentMission() const;
    void SetCurrentMission(CMission* mission);
    // A mission that must be played at once: it becomes the current mission and the globe window
    // is asked to disable itself and open the briefing.
    void RequestBriefing(CMission* mission);

    CMissionList storyMissionList;
    CStratEventList stratEventList;
    StoryMissionMaker storyMissionMaker;
    StoryAreaPicker storyAreaPicker;
    std::vector<StratGameDialogMessage> dialogMessagesQueue;
    bool glossaryRequest = false;   // the glossary button: the globe window opens the glossary
    bool globeScriptMode = false;   // a scene plays: the globe window stays disabled
    // The globe window disables itself, opens the current mission's briefing and clears this.
    bool briefingRequest = false;
    // The globe window hides itself, has the Myrmecol destruction video played and clears this.
    bool destructionVideoRequest = false;

    // Record "StratGame" (StratGameRecords.cpp): the whole strategic state under the state content,
    // the speed step alone under the configuration content. A load runs PrepareLoad first and
    // FinishLoad only when every key was read; 0 or the first failing key's code.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask = -1) override;
    // Makes the spaceship and links the equipment manager to this game's store, barracks and ship.
    void CreateSaveParts();
    // The spaceship's modules (record "SpaceShip") and the equipment manager (record
    // "Equipment"), which works on this game's store, barracks and spaceship.
    SpaceShip spaceShip;
    CEquipmentManager equipment;

    // Debug console (CStratGame_Services.cpp): the active soldier's inventory as a whole
    // "Inventory" record file, written as named (the console checks the name first) inside the
    // returning report scope. The record's code; -1 without an active soldier with an inventory,
    // without a name or when the file cannot be written.
    int SaveActiveInventory(const char* fileName);
    // AI-unit editing: the squad of a Unit_Phase row is edited in the barracks with a full store.
    // The squad file is written through the writer when one is given (the console checks the name
    // there), else by the barracks inside the returning report scope. Start: false (nothing
    // changed) when the unit or its phase row is unknown.
    using SquadFileWriter = std::function<void(const char* file)>;
    bool StartAIUnitEditing(const char* unitName, const char* phaseName);
    void AddAIUnit();
    void SaveAIUnitEditing(const char* unitName, const char* phaseName, const SquadFileWriter& writer = {});
    void StopAIUnitEditing(const SquadFileWriter& writer = {});
    // The Unit_Phase row of a unit and phase (-1 none) and the squad file it names (null none).
    static int FindUnitPhaseRow(const char* unitName, const char* phaseName);
    static const char* SquadFileOfRow(int phaseRow);
    // Scripted actors (CStratGame_Actors.cpp) on the globe scene, whose named points are looked up
    // through the globe. CreateActor: a soldier made from the Actor row of that name, standing in
    // the globe scene with its animated face; it is not put into the barracks and the caller owns
    // it; null without the globe scene or such a row. The others accept a null soldier and then,
    // or for a point the scene does not have, do nothing (TurnActorTowards answers false).
    std::unique_ptr<CStratUnit> CreateActor(const char* actorName);
    void DeleteActor(std::unique_ptr<CStratUnit> soldier);
    // At the point with its direction; turn: with the soldier's own heading instead.
    void PlaceActor(CStratUnit* soldier, const char* pointName, bool turn);
    // Turns over a second to the point's position and direction; false (nothing done) when its
    // direction is less than 5 degrees off the soldier's heading.
    bool TurnActorTowards(CStratUnit* soldier, const char* pointName);
    // Mode 2 runs (speed 4.0), any other walks (1.5); the next point (empty: none) is where the
    // soldier goes on to.
    void WalkActor(CStratUnit* soldier, int mode, const char* pointName, const char* nextPointName);
    // A humanoid soldier with a model turns his head to the globe scene's camera with the weight.
    void LookAtCamera(CStratUnit* soldier, float value);
    // The planner that moves the soldier: the active one of his subject; null without.
    static IAnimPlanner* ActorPlanner(const CStratUnit* soldier);
    // The squad after a mission (CStratGame_Squad.cpp). The current token squad re-equips the
    // squad and the crew from the store, and rebuilds the squad's line-up.
    void ReequipSquad();
    // Every dead soldier leaves the barracks; one in the squad or the crew gives his items back to
    // the store first.
    void RemoveDeadSoldiers();
    // After a mission that was not won: every soldier of the squad's slots in use who is not
    // conscious stays behind; his items go back to the store (a drone keeps its body).
    void RemoveLostSquadSoldiers();
    // Everything the soldier carries goes to the store; nothing for a drone.
    void ReturnUnitItems(CStratUnit& soldier);
    // The item-handling rules the equipment manager works with.
    StratEquipmentRules equipmentRules{*this};

    // The globe's shown scene and its area overlay, for the strategic home window.
    CSceneObject* GetActiveScene() const override { return geosphere ? geosphere->GetShownScene() : nullptr; }
    int DrawAreaOverlay(const TextPrinter& printer, int windowWidth, int windowHeight) const override
    {
        return geosphere ? geosphere->DrawAreaOverlay(printer, windowWidth, windowHeight) : 0;
    }

private:
    void WriteAIUnitSquad(const SquadFileWriter& writer);
    void ShowAlert(const char* captionKey, const char* bodyKey, const char* context, int flags);
};
