#pragma once

// The one tactical mission object of the program. The game root creates it at start-up and keeps it
// for the whole run; `CTactGame::GetCurrent` names the live instance. It owns the fourteen
// managers (created through the factories their folders register, each may be missing: binding,
// stepping, reporting and deleting skip it), the main and minimap scenes, the mission's event
// logger and random state, the wall-hole records and the fixed-step game clock: the tactical window
// calls Update and UpdateFrame once per frame with the GUI time, and the clock runs the steps and
// ticks of the managers at 30 ticks per second (speeds slow, normal, fast; pause and resume).
// Failures come back as false or null; the saved state it reads back (the remembered speed, the
// hole records) is outside data and is checked, never trusted. Main thread only.

#include "animation/velk/SFieldId.h"
#include "game/map/grids/CCellGrid.h"
#include "game/shell/app/GameLayerSeams.h"
#include "game/strat/core/CLogger.h"
#include "game/tact/core/CDifficultyDamage.h"
#include "game/tact/scene/CSoundEffect.h"
#include "game/tact/core/CTactCommandDispatcher.h"
#include "game/tact/story/CTactEventOptions.h"
#include "game/tact/story/CTactEvents.h"
#include "game/tact/core/CTactMngBase.h"
#include "game/tact/core/TactDebugState.h"
#include "game/tact/story/TactStory.h"
#include "game/tact/story/Objectives.h"
#include "game/map/grids/CGroundMaterialMap.h"
#include "game/units/sight/CInfluenceAreaSolver.h"
#include "game/units/combat/CItemEffects.h"
#include "game/units/combat/CPlacedItemManager.h"
#include "game/units/sight/CUnitFogViewers.h"
#include "game/units/sight/CVisibilityManager.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/CAString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAnimationLink;
class CBarracks;
class CGameRoot;
class CNavGraphMng;
class CNodeInfo;
class CSceneGenerator;
class CSquad;
class CStratUnit;
class CSquadMng;
class ISquadVisibility;
class IUnitVisibility;
class CUnitMngSeam;
class PlatformCreator;
class CItem;
class CMDSStream;
class CCameraMng;
class CTactManagerSeam;
class CTactSceneInterfaceMng;
class CTactDebugSeam;
class CCutscenePerformer;
class CTactUnitSeam;
class CTactScene;
class CTactObjectivesWorld;
class CTactGameStatsWorld;
class CTactSceneGeneratorSeam;
class CTactUnit;
class CTutorialList;
class Matrix4;
class Vector4;
class BasicModelBase;
class SceneNode;

// A landing-capsule model entry of the deployment screen: the area and point it stands on (-1
// none) and its two model files.
struct CCapsuleModelEntry
{
    int32_t areaId = -1;
    int32_t pointIndex = -1;
    olk::CAString topModel;
    olk::CAString bottomModel;
};
using SCapsuleModelEntry = CCapsuleModelEntry;

// A wall hole cut so far, as the save game keeps it ("makedHoles").
struct SHoleRecord
{
    int32_t zero = 0;
    int32_t shape = 0;          // 0..3
    int32_t nodeId = -1;        // node-information id of the scene node cut
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t timeMs = 0;         // mission time of the cut
    int32_t unitId = -1;        // the unit that caused it; -1 none
};

// A text the mission shows over the tactical view: shown as it stands (no translation), at x, y in
// the window (a negative x or y counts from the right or bottom edge) with the given size.
struct STactScreenLabel
{
    std::string text;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool visible = false;
};

class CTactGame : public CTactMngBase, public CTactGameSeam
{
public:
    static constexpr float DEFAULT_TICK_RATE = 30.0f;
    static constexpr int INFINITE_TICK = 0xfffffff;
    static constexpr const char* WALL_PARTICLES = "Tactical/Particles/special fx_group/znicena zed.pgrp";
    static constexpr const char* WINDOW_PARTICLES = "Tactical/Particles/special fx_group/znicene okno.pgrp";
    static constexpr const char* EXPLOSION_SOUND = "share/sound/wavs/equip/explosions/fg101.wav";
    static constexpr int DEBUG_TEXT_COUNT = 6;
    static constexpr int CAPSULE_ENTRIES = 3;

    // A manager of one slot made for the game; the game owns it.
    using ManagerFactory = CTactMngBase* (*)(CTactGame& game);

    CTactGame();
    ~CTactGame() override;
    CTactGame(const CTactGame&) = delete;
    CTactGame& operator=(const CTactGame&) = delete;

    // The factory of the game root, and the factories of the managers (null: the slot stays empty).
    static std::unique_ptr<CTactGameSeam> Create(CGameRoot& root);
    static void SetManagerFactory(int slot, ManagerFactory factory);
    static ManagerFactory ManagerFactoryOf(int slot);   // null outside the slots or when none
    static CTactGame* GetCurrent();

    // --- clock --------------------------------------------------------------------------------
    void SetTickRate(float rate);
    void ResetClock(uint32_t now);
    void StartClock();
    void SetGameSpeed(int speed);
    void ResumeGame();
    void PauseAndCheckObjectives() override;
    void Update(uint32_t now) override;
    // The frame's upkeep; while the scene is ready it ends with the cursor update at the pointer.
    void UpdateFrame() override;
    // Where the pointer is (pixels from the window's top left) and the window's size; null: the
    // application's main window. False when there is no window.
    using PointerSource = bool (*)(int& x, int& y, int& width, int& height);
    static void SetPointerSource(PointerSource source);
    static bool ReadPointer(int& x, int& y, int& width, int& height);
    void RunSteps(uint32_t now);
    void Tick();
    int64_t GetGameTimeMs() const;
    // The milliseconds per tick the animation link works with (1000 / the default rate).
    float GetMsPerTick() const { return m_msPerTick; }

    int32_t GetGameTick() const { return m_gameTick; }
    float GetTickRate() const { return m_tickRate; }
    float GetDefaultTickRate() const { return m_defaultTickRate; }
    CAnimationLink* GetAnimationLink() const { return m_animationLink.get(); }
    int GetGameSpeed() const { return m_currentGameSpeed; }
    int GetGameSpeedBeforePause() const { return m_gameSpeedBeforePause; }
    int GetStepMs() const { return m_stepMs; }
    float GetTickRatio() const { return m_tickRatio; }
    bool IsClockRunning() const { return m_clockRunning; }
    bool IsSceneReady() const { return m_sceneReady; }
    uint32_t GetLastFrameTime() const { return m_lastFrameTime; }
    void SetSceneReady(bool ready) { m_sceneReady = ready; }

    // The clock fields a save game holds (gameTick, gameSpeedBeforePause, currentGameSpeed,
    // tickRatio, randSeed), as its reader hands them over; AfterLoad follows.
    void RestoreClock(int32_t gameTick, int32_t speedBeforePause, int32_t currentSpeed, float tickRatio,
                      int32_t randSeed);

    // --- random -------------------------------------------------------------------------------
    // The mission's own decisions: 0 .. n - 1 from the mission's state (see CRandomGenerator).
    int DrawMissionRandom(int n);
    void RenewRandomSeed();

    // --- the saved game ---------------------------------------------------------------------------
    // The running mission as the record "TactGame" (pass mask 2): the managers, the event flags,
    // the holes, the random seed, the logger, the clock, the objectives, the area effects, the
    // views, the placed items, the title and the entry. A load runs on the scene the mission's
    // loading built; its failure leaves the managers read so far (the shell then ends the game).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask = -1) override;
    // The stream of the record being read or written; null outside it.
    CMDSStream* GetRecordStream() const { return m_recordStream; }
    CViewManager& GetViewManager() { return m_viewManager; }

    // --- managers and scenes ------------------------------------------------------------------
    using CTactMngBase::GetManager;
    // Takes a manager into its slot (the one there before is deleted); the caller binds.
    void SetManager(int slot, CTactMngBase* manager);
    void BindManagers();
    bool RecreateManagers();
    void AfterLoad();
    // The end of a mission (the layer is suspended): the per-mission managers are deleted; unless
    // the next phase of the same mission follows, also the unit, squad, scene-interface and camera
    // managers and both scenes (for a next phase the scenes only lose their main nodes).
    void ReleaseManagers();
    // The layer suspended at a mission's end: the squad taken off the map, the managers released,
    // the generator and the game's own unit seam dropped.
    void OnSuspend() override { ReleaseMission(); }
    void ReleaseMission();

    // --- mission loading -------------------------------------------------------------------------
    // Where the stages report their progress (percent, text key); null: the game root's loading
    // screen.
    using ProgressSink = void (*)(int percent, const char* key);
    static void SetProgressSink(ProgressSink sink);
    static void ReportLoadProgress(int percent, const char* key);
    // The shell's entry points: both stages; the deployment stage with the capsule models; the
    // scene stage after the deployment was confirmed.
    bool Load(CShellMission* mission, unsigned guiTime, bool fromSave) override;
    void PrepareDeployment(CShellMission* mission, int mode) override;
    void BuildMission(CShellMission* mission, unsigned guiTime, int flag) override;
    // The first stage: the generator made and configured from the mission's phase, its layout
    // drawn (or replayed from the phase's variant text), the minimap scene built (reports 20, 23,
    // 28). False when the minimap scene has no main node (logged).
    bool GenerateDeployment(CShellMission* mission, bool flag);
    // The second stage: the main scene, node information, platforms, the landing capsule, the
    // managers, passability, areas, doors, the face tree, the squad (reports 28, 44, 44, 49, 55,
    // 59, 67, 77, 84, 95). False without a generator or when the scene has no main node (logged).
    bool LoadScene(CShellMission* mission, CSquad* squad, CBarracks* barracks, uint32_t now, bool fromSavedGame);
    // The scene finished for play (lightmaps, area meshes) and the generator dropped; the shell's
    // resume after loading runs it.
    void FinishLoadedScene();
    // CreateManagers, then the map's and the unit side's managers that no factory made, and (when
    // none was installed) the game's own unit seam over them.
    void CreateMissionManagers(std::unique_ptr<PlatformCreator> platforms, uint32_t now);
    // The capsule's configuration set down at the mission's deployment point (the first
    // "Deployment_area" with points when that point does not exist); false when none was added.
    // A new mission without a deployment has no capsule; a saved game on a generated map has one
    // (at the point the saved mission holds, else at a point drawn in the first landing area).
    bool AddLandingCapsule(CNodeInfo* infoTree, PlatformCreator& platforms, bool fromSavedGame);
    // The area becomes the mission's deployment area with a point drawn from the mission's random.
    bool MakeDeploymentArea(int area);
    // The flat platforms wholly within 100,000 below the height are taken out with their links.
    static void RemoveLowPlatforms(PlatformCreator& platforms, float top);
    // The extra floor of the Laputa runway and village scenes (the name compared in lower case).
    void AddLaputaFloor();
    // The squad's soldiers made into tactical units in their slots (those the objectives exclude
    // left out), set down by the entry area, the first ready one selected.
    void SpawnPlayerSquad(CSquad* squad);
    // The tutorial mission's swap of soldiers (story origin 22 with its tutorial units): in phase 1
    // the soldier of slot 0 takes the character of `unit4` and `unit2` joins in slot 1, in phase 2
    // `unit3` joins in slot 2. The ids of the tactical units made or taken for them.
    std::vector<int> SwapTutorialUnits(CSquad* squad);
    // One soldier's character data given to another; false when either has none.
    static bool CopyCharacter(const CStratUnit& from, CStratUnit& to);
    // The units placed on the entry area's fields, then outward from them; facing the capsule's way.
    void PlaceSquadAtEntry(const std::vector<int>& unitIds);
    // The area manager's "Entry_area" of the component "capsule_inn", else its last "Entry_area";
    // -1 when none.
    int FindSquadEntryArea() const;
    // The navigation graph made anew from the map's node-information tree (squads keep their
    // places through it by node ids).
    void BuildNavGraph(CNodeInfo* root);
    // The squad manager given its services, the squad's soldiers as its player squad, the mission's
    // own squads made, and all spawned and placed (the soldiers already set down stay where they are).
    void SetUpSquads(CSquad* squad, const std::vector<int>& excluded);
    // The squad manager given the units, the navigation graph, the barracks, the mission, the
    // areas, what the squads see and where they start (for a new mission and after a load).
    void ConnectSquadServices();
    // After the record of a save was read: the units given their soldiers, the squads their
    // services and AI links, the units their buildings, then the game's own step after a load
    // (AfterLoad), and last the units attached to their soldiers.
    void FinishLoad();
    // Every squad thinks once (a game tick's squad step).
    void ThinkSquads();
    // The squad step of every fixed step: the squad manager's step (the unit side's, then every
    // squad thinks), then the controlled-unit step of every unit in the unit manager's list order.
    void RunSquadStep();
    // A panicked or confused unit (alive, placed, neither falling nor petrified) acts on its own
    // once it has nothing planned: it fires at the first unit that sees it, of any side, else it
    // runs up to two fields in directions drawn from the mission's random (a random field of the
    // map when it is hemmed in); with nothing planned even then it waits 60 ticks. Whether the
    // unit was such a unit.
    bool RunControlledUnitStep(CTactUnit& unit);
    // Whether the unit has anything but idling or waiting planned from its current entry on, in
    // entries that start no later than the tick.
    static bool HasPlanUntil(const CTactUnit& unit, int32_t tick);
    int GetPlayerEntryAreaId() const { return m_playerEntryAreaId; }
    CSceneGenerator* GetGenerator() const { return m_generator.get(); }
    // A generator with a layout to build exists (a fixed scene or trees).
    bool HasMap() const;
    // The deployment stage built a map for a mission with a deployment.
    bool IsDeploymentPrepared() const override;
    // The barracks of the strategic game; without one, the barracks given to the game itself (a
    // mission played without a strategic game).
    CBarracks* FindBarracks() const;
    void SetOwnBarracks(CBarracks* barracks) { m_ownBarracks = barracks; }
    // The play state of a new mission: the clock reset to now; unless a next phase of the same
    // mission follows, the clock started paused and the unit, scene-interface and squad managers
    // made; always the nine managers of a mission's map made anew; then all bound.
    void CreateManagers(uint32_t now);
    // The last step of loading: smart gamma when the option asks for it, lightmaps and area meshes
    // from the generator (none: skipped), the ground-blend fallback, the outdoor lights of the
    // mission's time of day from the map's light file (the scene's defaults without one) given to
    // every lit material and the light file's lights as scene nodes, the damage factors of the
    // difficulty; the scene is ready.
    void FinalizeScene(CTactSceneGeneratorSeam* generator);
    // The capsule entries of the deployment screen (only for a mission with a deployment).
    void SetupCapsuleModels();
    const CCapsuleModelEntry& GetCapsuleModel(int k) const { return m_capsuleModels[size_t(k)]; }
    CCapsuleModelEntry& CapsuleModel(int k) { return m_capsuleModels[size_t(k)]; }
    // The deployment screen left without starting: the chosen point is kept in the mission, the
    // minimap scene deleted.
    void CancelDeployment() override;
    // The mission being played (not owned; null when none is loaded).
    void SetMission(CShellMission* mission) { m_mission = mission; }
    CShellMission* GetMission() const { return m_mission; }
    void SetNextMissionPhase(bool on) { m_nextMissionPhase = on; }
    // The mission is over for the player (a won phase moves on to the next area).
    void SetEndOfMission(bool on) { m_endOfMission = on; }
    bool IsEndOfMission() const { return m_endOfMission; }
    Objectives& GetObjectives() { return m_objectives; }
    bool IsNextMissionPhase() const { return m_nextMissionPhase; }

    // --- the end of a mission --------------------------------------------------------------------
    // The mission goes on in a further area: it is not decided and its phase is not the last.
    bool HasNextMissionPhase() const;
    // At least one player unit stands in the objectives' detection box.
    bool AnyPlayerUnitInExitBox() const;
    // The player confirms the end: an undecided mission is lost, a decided one stays as decided.
    void ConfirmMissionEnd();
    // The player gives up the phase: the objectives close it (what the squad carries is kept).
    void AbortMission();
    // The mission is over for good and shown to the player so: the end flag is set, no cutscene
    // runs and no further area follows.
    bool IsMissionDecided() const override;
    // The window takes the decided end: the game paused, the end flag cleared and the mission's
    // statistics and casualties recorded. False (nothing done) while the mission is not decided.
    bool TakeMissionEnd() override;
    // The mission has a further area for the squad (the next-area test).
    bool HasNextArea() const { return HasNextMissionPhase(); }
    // Before the squad leaves for the next area: the end flag and the objectives' state of the
    // area left are cleared.
    void PrepareNextArea();
    // The mission moves on to its next phase: the phase number advances once and the game keeps
    // its units, squads and scenes for it (false when there is no further phase).
    bool NextMissionPhase();
    // A phase won with a further area and no cutscene running: the area is prepared and the next
    // phase begun, once. The loading that follows rebuilds the level around the kept units.
    bool TakeNextArea() override;

    // --- arrival of the squad ------------------------------------------------------------------
    // The four tone-mapping values of the scene's high-dynamic-range pass for a mission template
    // and day time, and the same set from the game's mission.
    static Vector4 HdrParametersFor(const char* templateName, int dayTime);
    void SetHdrParameters();
    // 2 and 3 give 2, 4 and 5 give 4, 6 and 7 give 6, anything else 0.
    static int RoundDirection(int direction);
    // The squad's facing from a capsule's angle in degrees: 90 and -270 give 6, 180 and -180 give
    // 4, 270 and -90 give 2, any other 0.
    static int CapsuleDirectionOfAngle(float angle);
    bool UsesLandingCapsule() const;
    int GetCapsuleDirection() const;
    // The squads of the mission and the navigation graph of its map (null before a map is loaded).
    CSquadMng* GetSquadMng() const;
    CNavGraphMng* GetNavGraph() const { return m_navGraph.get(); }
    // The named area a squad starts in: the player's (forPlayer) or that of the mission's own units.
    int FindStartArea(bool forPlayer) const;
    // The "Entry_area" whose component is "capsule_inn", else the last "Entry_area"; 0 when none.
    int FindCapsuleEntryArea() const;
    // The middle field of the list's edge the direction faces (the lower middle of an even count);
    // an invalid field for an empty list.
    SFieldId PickEntryField(const std::vector<SFieldId>& fields, int direction) const;

    // --- the deployment screen: the landing points offered on the minimap, the one under the
    // pointer and the chosen one (capsule entries 0, 2 and 1). Only for a mission with a deployment
    // and while the generator exists; otherwise nothing happens.
    // Entry 0's marker on every point of every "Deployment_area"; the first area with points gives
    // the chosen point (its point 0) while none is chosen.
    void ShowDeploymentAreas(CTactScene* scene);
    // The markers of every "Deployment_area" taken away.
    void HideDeploymentAreas(CTactScene* scene);
    // The chosen point becomes the mission's deployment point; the markers are taken away.
    void StoreDeploymentPoint();
    // Command 140 (pixels from the window's top left, the window's size): the landing point under
    // the pointer gets the hover marker, unless it is the chosen one; off every point the hover
    // marker goes back to the offered one.
    void HoverDeployment(int x, int y, int width, int height);
    // Command 139: the hovered point becomes the chosen one.
    void SetDeploymentPosition(int x, int y, int width, int height);
    // The "Deployment_area" point under a window point of the minimap scene.
    bool PickDeploymentPoint(int x, int y, int width, int height, int& area, int& point) const;

    // --- the entry marker: a 16 x 16 cell grid in front of the squad's entry field -------------
    static constexpr int ENTRY_MARKER_SIZE = 16;
    // The marker on the middle field of the entry area's edge the direction faces; without an area
    // or fields, on the squad's most open side.
    void PlaceEntryMarker(int areaGiven, int direction);
    // The grid laid in the direction with the field in the middle of its back edge; nothing for an
    // invalid field.
    void PlaceEntryMarkerAt(const SFieldId& field, int direction);
    // The marker on the open side of the player's placed units: the unit and direction (0, 2, 4, 6)
    // with the most open ground; nothing without a placed unit that has a planned field.
    void ChooseEntryMarker();
    // How open the ground is in direction d from the unit's planned field (seven lines on each side,
    // each up to 14 fields long, nearer lines weighing more); 1.1754944e-38 without a unit or field.
    float ScoreOpenDirection(const CTactUnit* unit, int d) const;
    // The cells the unit can stand on stay usable with value 0; every other one is closed.
    void UpdateEntryMarkerForUnit(const CTactUnit* unit);
    const CCellGrid& GetEntryMarker() const { return m_entryMarker; }
    CCellGrid& EntryMarker() { return m_entryMarker; }

    // --- events -------------------------------------------------------------------------------
    // The mission's tactical events and event scripts, read when the game was made.
    TactEvent& GetTactEventList() { return m_tactEventList; }
    // The manager seam (not owned; null: no manager work runs).
    void SetManagerSeam(CTactManagerSeam* seam) { m_seam = seam; }
    CTactManagerSeam* GetManagerSeam() const { return m_seam; }
    void SetTutorialList(CTutorialList* list) { m_tutorials = list; }
    CTutorialList* GetTutorialList() const { return m_tutorials; }

    CTactScene* GetOwnMainScene() const { return m_mainSceneObject.get(); }
    CTactScene* GetMinimapScene() const { return m_minimapScene.get(); }
    // The game takes the scenes.
    void SetMainScene(std::unique_ptr<CTactScene> scene);
    void SetMinimapScene(std::unique_ptr<CTactScene> scene);
    // The scene shown now; reports "No scene is active, cannot return active scene!" and returns
    // null when there is none.
    CTactScene* GetActiveScene() const;
    // The same without the report: null when there is none.
    CTactScene* FindActiveScene() const;
    bool ToggleMinimap();
    bool IsMinimapShown() const { return m_minimapShown; }
    // The map view is the minimap scene on show: the game application offers the map's tutorial
    // topics while it is.
    bool IsMapViewShown() const override { return m_minimapShown; }
    bool IsStorySceneRunning() const override;
    // The tactical window shows the mission's objective list (its objectives dialog); while it is
    // up the game application keeps the tutorial window away.
    void SetObjectiveListShown(bool shown) { m_objectiveListShown = shown; }
    bool IsObjectiveListShown() const override { return m_objectiveListShown; }

    // Entries of 32 bytes from the strategic layer: the first and second four words of entry j go
    // to the unit manager's side record j, for at most as many records as it has.
    void CopySideTable(const std::vector<std::array<int32_t, 8>>& entries);

    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    // The game's own size and the estimates of the platform, unit, ground, door, projectile and
    // path managers that exist; the dump is "TactGame: <estimate>" at the indent and the managers'
    // lines one deeper.
    int EstimateMemory() const;
    std::string DumpMemory(int indent) const;
    CLogger& GetLogger() { return m_logger; }
    const olk::CAString& GetDebugText(int line) const { return m_debugTexts[size_t(line)]; }
    void SetDebugTextVisible(int line, bool visible) { m_debugTextVisible[size_t(line)] = visible; }

    // --- map queries, picking helpers and wall holes ------------------------------------------
    float GetFieldSize() const { return m_fieldSize; }
    bool WalkToPoint(const Vector3& target, const SFieldId& start, SFieldId& out) const;
    void AssignGroundHeights(const SFieldId& start, Vector3* points, int count, bool snap) const;
    void AssignGroundHeight(const SFieldId& start, Vector3& point, bool snap) const;
    void SnapPointToScene(Vector3& point) const;
    // The field under a screen point (coordinates 0..1 of the window) in the active scene, and the
    // quarter of it that was hit; false when the pick meets no walkable surface or no field.
    bool FieldUnderCursor(float u, float v, SFieldId& field, int& quarter) const;
    bool PickField(float u, float v, SFieldId& field) const;
    // The field of the walkable surface below a point (up to 10,000 units down).
    bool FieldBelowPoint(const Vector3& point, SFieldId& field) const;
    // For units on 2 x 2 fields: the hit field and the centres of the block of four toward the
    // quarter hit (the field, its x neighbour, its y neighbour, their diagonal); false when a
    // neighbour is missing. Corners not found stay at -15,000,000.
    bool PickQuadUnderCursor(float u, float v, SFieldId& field, Vector3 corners[4]) const;
    // The sound-material index of the surface a segment of length through point meets; false (out
    // -1) when it meets none or the direction is zero.
    bool GetSurfaceMaterial(const Vector3& point, const Vector3& direction, float length, int& out) const;
    // The sound type of a hit with the surface flags at the point: on terrain (flag 0x800) the
    // ground material map's id when it knows one, else the type the flags give.
    int SurfaceSoundType(int flags, const Vector3& hit) const;
    // The impact of a thrown item at a point: the sound of the item's throw-sound kind on the sound
    // material of the unit hit (its index, -1 when no unit was hit) or else of the surface met
    // within 50 units along the direction. The sound handle played; 0 when nothing plays.
    int PlayThrownImpactSound(const CItem* item, const Vector3& point, const Vector3& direction,
                              int unitMaterialIndex);
    bool MakeHole(int shape, SceneNode* node, const Vector3& position, int materialIndex, int unitId);
    // Whether the unit (id) acts in a running cutscene; false without a cutscene performer.
    bool IsUnitScripted(int unitId) const;
    // Whether every field a unit of the kind covers at the field holds a door (false when it
    // covers none).
    bool IsFootprintOnDoors(const SFieldId& field, int unitKind) const;
    void RemakeHoles();
    const std::vector<SHoleRecord>& GetHoles() const { return m_holes; }
    // The hole records a save game gave (outside data: RemakeHoles checks them).
    void SetHoles(std::vector<SHoleRecord> holes) { m_holes = std::move(holes); }

    // --- commands, selection and mouse targeting ----------------------------------------------
    // Mouse commands carry the cursor in pixels from the window's top left and the window size.
    void ExecuteCommand(int id, int a, int b, int c, int d) override;
    void ExecuteCommandRelease(int id, int a, int b, int c, int d) override;
    void ExecuteUnitCommand(int id, int slot, int a);
    void ExecutePointerCommand(int id, int x, int y, int width, int height) override;
    void StopCameraCommands() override;
    // The drag-selection rectangle while a drag has gone past its threshold: its start and current
    // corners in window pixels counted from the top.
    bool GetSelectionRect(int& x1, int& y1, int& x2, int& y2) const override;
    int CommandIdOfBinding(const char* name) const override { return TactCommandIdByName(name); }
    void TogglePause();
    void ResetPlayState();
    // The unit side (not owned; null: commands needing units do nothing).
    void SetUnitSeam(CTactUnitSeam* seam) { m_units = seam; }
    CTactUnitSeam* GetUnitSeam() const { return m_units; }
    CCameraMng* GetCameraMng() const;
    CTactSceneInterfaceMng* GetSceneInterfaceMng() const;
    bool AnySquadSlotHoldsUnit() const;
    void SetLevel(int level);
    void SelectAll();
    void SelectSlot(int slot, bool additive, bool fromClick);
    void SelectSlotAndFocus(int slot, bool fromClick);
    void SelectUnit(int slot);
    void ClickSelect(float u, float v, bool additive);
    void LookAtSeenEnemy(int slot, bool previous);
    void RequestEquipment();
    void SetAttackAction();
    void SetMouseActionMode(int mode) { m_mouseActionMode = mode; }
    void DragStart(int x, int y, int width, int height);
    void DragMove(int x, int y, int width, int height);
    void DragEnd(int x, int y, int width, int height);
    void BeginFacingGesture(float u, float v);
    void PreviewFacing(float u, float v);
    void EndFacingGesture(float u, float v);
    bool PickOnPlane(float u, float v, float height, Vector3& out) const;
    bool PickScenePoint(float u, float v, Vector3& out) const;
    // The unit (index) under the point, the exact hit nearest, else the nearest near miss below
    // 900; -1 when none.
    int PickUnit(float u, float v, bool visibleOnly);
    void SetCursorKind(int what, int unit, const SFieldId& field);
    // What a click at the point would mean in the current mouse action mode (a target kind).
    int ClassifyTarget(float u, float v, int& unit, SFieldId& field, int& door, Vector3& scenePoint,
                       Vector3 corners[4]);
    void OnMouseAction(float u, float v, int planMode);
    void UpdateCursor(float u, float v, bool overInterface);
    void DebugReplaceUnit(float u, float v);
    // The situation options ("tactical/event") and the shadows flag, read again; also the
    // logger's and the tutorials' switches.
    void ReadEventOptions();
    // The event options read again; after a load, the loaded scene finished for play.
    void OnResume() override;
    void RereadEventOptions() override { ReadEventOptions(); }

    CTactCommandDispatcher& GetDispatcher() { return m_dispatcher; }
    const CTactEventOptions& GetEventOptions() const { return m_eventOptions; }
    CDifficultyDamage& GetDifficultyDamage() { return m_difficultyDamage; }

    // --- ground materials, item effects and placed items ----------------------------------------
    CGroundMaterialMap& GetGroundMaterialMap() { return m_groundMaterialMap; }
    const CGroundMaterialMap& GetGroundMaterialMap() const { return m_groundMaterialMap; }
    CItemEffects& GetItemEffects() { return m_itemEffects; }
    // The ground areas of fire, acid and smoke that blasts leave; they act on the units every tick.
    CInfluenceAreaSolver& GetInfluenceAreaSolver() { return m_influenceAreaSolver; }
    // Every area removed (units lose their effects while the unit manager still exists) and the
    // solver cut from the managers and the scene.
    void ReleaseInfluenceAreas();
    CPlacedItemManager& GetPlacedItemManager() { return m_placedItemManager; }
    // The item effects and the placed items given the managers and the main scene that exist now
    // (null for those that do not), and the item effects made the units' effects.
    void ConnectItemServices();
    // After the managers of a mission exist: the services connected and the ground material map
    // built from the main scene.
    void SetUpMissionItems();
    // The placed items as the game's record keeps them, under "placedItemManager".
    int LoadSavePlacedItems(int flags, CMDSStream* stream, int mask);

    int GetMouseActionMode() const { return m_mouseActionMode; }
    int GetCursorKind() const { return m_cursorKind; }
    int GetRadialMenuUnit() const { return m_radialMenuUnit; }
    int GetUnitUnderCursor() const { return m_unitUnderCursor; }
    int GetModifierWord() const { return m_modifierWord; }
    int GetDebugUnitId() const { return m_debugUnitId; }
    const SFieldId& GetFieldUnderCursor() const { return m_fieldUnderCursor; }
    const SFieldId& GetValidFieldUnderCursor() const { return m_validFieldUnderCursor; }
    void SetDebugKeepMode(bool keep) { m_debugKeepMode = keep; }
    bool IsOpenEquipmentRequested() const { return m_dispatcher.openEquipmentRequested; }
    void ClearOpenEquipmentRequest() { m_dispatcher.openEquipmentRequested = false; }
    bool IsTargetShown() const { return m_dispatcher.targetFlag; }

    // --- drawing, debug operations and the windows' queries ------------------------------------
    // The active scene into the current viewport: the minimap scene alone while it is shown, else
    // the main scene, then the switched-on debug overlays (texturing off, on again at the end).
    void Render() override;
    CSceneObject* GetMainScene() const override;
    CSceneObject* GetSecondScene() const override;
    // A box of 25 units drawn with 10 segments at the field's position with half the size, the
    // same for every field the unit kind's footprint covers there.
    void DrawFieldBox(const SFieldId& field, int kind, const Vector3& size) const;
    void DrawUnitShapes() const;
    // The placed units drawn as posts while they have no bodies of their own (on by default).
    static constexpr float UNIT_FIGURE_HEIGHT = 180.0f;
    static constexpr float UNIT_FIGURE_HALF_WIDTH = 18.0f;
    void DrawUnitFigures() const;
    void SetUnitFiguresDrawn(bool on) { m_drawUnitFigures = on; }
    // The seam of the managers' debug drawings and the debug unit operations (not owned).
    void SetDebugSeam(CTactDebugSeam* seam) { m_debugSeam = seam; }
    CTactDebugSeam* GetDebugSeam() const { return m_debugSeam; }
    STactDebugState& GetDebugState() { return m_debug; }
    const STactDebugState& GetDebugState() const { return m_debug; }
    // Clears the debug state and the six debug text lines (line 0 shows the tick from the start).
    void ResetDebugTexts();
    void UpdateDebugTexts();
    // Flips the visible flag of lines 0 to 4; other lines are left.
    void ToggleDebugText(int line);
    bool IsDebugTextVisible(int line) const
    {
        return line >= 0 && line < DEBUG_TEXT_COUNT && m_debugTextVisible[size_t(line)];
    }
    void ToggleDebugOverlay(int overlay);
    bool IsDebugOverlayOn(int overlay) const
    {
        return overlay >= 0 && overlay < TDO_COUNT && m_debug.overlays[size_t(overlay)];
    }
    void SetDebugUnit(int unitId) { m_debugUnitId = unitId; }
    void SetDebugField(const SFieldId& field) { m_debug.field = field; }
    void SetDebugPath(std::vector<SFieldId> path) { m_debug.path = std::move(path); }
    // 0 -> 1 -> 2 -> 0; the new mode.
    int CycleHoleMode();
    void SetDebugEffectId(int id) { m_debug.effectId = id; }
    void TogglePushMode() { m_debug.pushMode = !m_debug.pushMode; }
    void MarkTick() { m_debug.tickMark = m_gameTick; }
    void SetDebugGlobalValues(int a, int b) { m_debug.globalValues = {a, b}; }
    // The main scene's debug drawing bits 1 (wire frame), 8 (normals) and 256 (mesh boxes).
    void ToggleSceneDebugBit(int bit);
    void HideMainScene(bool hide);
    void HideLevelsFrom(int level);
    void ShowLevelsUpTo(int level);
    void SetVisionMode(int mode);
    // The main scene's BSP tree or the scene itself written to the working directory's
    // "workdata/^work/bsptree.txt" or "workdata/^work/scene.txt"; false when nothing was written.
    bool DumpBSPTree() const;
    bool DumpScene() const;
    static constexpr const char* DUMP_FOLDER = "workdata/^work";
    static constexpr const char* BSP_DUMP_FILE = "workdata/^work/bsptree.txt";
    static constexpr const char* SCENE_DUMP_FILE = "workdata/^work/scene.txt";
    // Modes a + 5 or (a = 0 from a game camera mode) 0; ignored while the minimap is shown.
    void DebugCameraMode(int a);
    // A click the debug modes take before the normal mouse action; true when consumed.
    bool HandleDebugClick(float u, float v);

    int GetDebugUnit() const;   // the index of the debug unit in the unit list; -1 without it
    void DebugKillUnit();
    void DebugHurtUnit(int layer, int b, int c);
    void DebugAddItem(const char* name);
    void DebugEquipItem(const char* name, int unitId = -1);
    void DebugPushUnit(const Vector3& point, float strength);
    void DebugRandomPush();
    void DebugPushAll(const Vector3& point, float strength);
    bool DebugReloadAnimations(const char* file);
    void DebugKillSide(bool player);
    void DebugSetAllHealth(bool full);
    void DebugToggleUnitFlag();
    void DebugSetModelMode(int mode);
    void RemoveSlotUnitFromSquad(int slot);

    int GetVisibleLevel() const;
    int GetLevelCount() const;
    // The first living unit whose model acts the Actor record of the index; null when none does.
    CTactUnit* FindUnitByModelId(int id) const;
    // A unit made for the Actor record from the barracks, taken by the unit manager (and by the
    // squad manager when there is one); null without the managers, the barracks or the record.
    CTactUnit* SpawnEventUnit(int actor);
    // The side of a unit definition's side name: "laputa" 0, "friend" 1, "foe1" 2, "foe2" 3, else 2.
    static int SideOfName(const char* name);
    // A unit made for the definition (count 0 counts as 1) in the mission's current phase, taken by
    // the squad manager and placed on the definition's field; null at the first step that fails.
    CTactUnit* SpawnUnit(const STactSpawnDefinition& definition);
    // Fills the definition from names: the race's and the unit type's numbers from the configuration
    // tables (both 1 when either name is unknown), the side of the side name, the value, kind 3.
    static void DecodeUnitDefinition(STactSpawnDefinition& definition, const char* raceName, const char* unitTypeName,
                                     const char* sideName, int value);
    // The record the debug spawn click fills and spawns from.
    STactSpawnDefinition& GetDebugSpawnDefinition() { return m_debugSpawn; }
    // Effect setting 30 of the active scene.
    void SetEffectParameter(float value);
    // The unit manager's visibility part; null without a unit manager.
    IUnitVisibility* GetUnitVisibilityPart() const;
    // Draws the minimap scene when the mission has a deployment.
    void RenderMinimapForDeployment();
    // The report's pointer and value handed to the current selection.
    void ApplyUnitReport(int a);
    void EnterEquipmentView() { EnterEquipment(); }
    void LeaveEquipmentView() { LeaveEquipment(); }
    void SetUnitReport(void* pointer, int value, float a, float b, float c, float d);
    bool IsUnitReportFresh() const { return m_debug.report.fresh; }
    void ClearUnitReport() { m_debug.report.fresh = false; }
    // Kinds 0..3 give the first, fourth, third and second float; 0 for any other kind.
    float GetUnitReportValue(int kind) const;
    void EnterEquipment() override;
    void LeaveEquipment() override;

    // The window's fade request (0 none, 1 fade in, 2 fade out), cleared when taken; the subtitle
    // shown while showTitles is set.
    int GetFadeRequest() const { return m_fadeRequest; }
    void SetFadeRequest(int request) { m_fadeRequest = request; }
    int TakeFadeRequest() override
    {
        const int request = m_fadeRequest;
        m_fadeRequest = 0;
        return request;
    }
    const char16_t* GetShownTitle() const override;
    void SetTitle(const std::u16string& text);
    void HideTitle() { m_showTitles = false; }

    // The mission's screen labels, which the tactical window shows in their order.
    std::vector<STactScreenLabel>& GetScreenLabels() { return m_screenLabels; }
    const std::vector<STactScreenLabel>& GetScreenLabels() const { return m_screenLabels; }
    // The unit the pointer rests on for the window's radial infos (its id; -1 none), kept until the
    // window has met it.
    bool IsUnitHovered() const { return m_hoverShown; }
    int GetHoveredUnit() const { return m_hoveredUnit; }
    void SetHoveredUnit(int id)
    {
        m_hoverShown = id >= 0;
        m_hoveredUnit = id;
    }
    void ClearHover() { m_hoverShown = false; }
    // The unit the body-part buttons aim at: the one whose radial info is focused (its id; -1 none).
    void SetBodyPartTarget(int id) { m_bodyPartTarget = id; }
    // The body-part target, else the hovered unit, else the first selected one; -1 when none.
    int GetTargetUnit() const;
    // The hit chance in percent of the first selected unit at the body-part group (0 head, 1
    // hands, 2 legs, 3 body) of the target unit; 0 without one.
    int GetBodyPartChance(int group) const;
    // Every selected unit that takes orders attacks the target unit at the body-part group.
    void OrderAttackAtBodyPart(int group);
    // The radial infos show the squad's chances to hit; the window shows debug information.
    bool showSquadChances = false;
    bool showDebugInformation = false;

    // --- impacts and wall holes -----------------------------------------------------------------
    // What an impact uses of the item that hit (the loaded item of a firearm that has one).
    struct SImpactFigures
    {
        bool present = false;          // there is an item
        bool weapon = false;           // it has a usable mode or a fire mode
        int modeKind = -1;             // the current mode's kind (7 explosive); -1 without a usable mode
        int hitType = -1;              // the mode's hit type (1 cuts walls); -1 without a usable mode
        int markArea = -1;             // the mode's target area (2, 3, 4 leave big marks); -1 without a usable mode
        int ownEffect = 0;             // the item shows its own effect: 1 as ammunition, 2 self-powered
        float power = 0.0f;            // the improved strength of the item's weapon
        BasicModelBase* impactModel = nullptr;   // the record's; not owned
        CItem* item = nullptr;         // the item whose emitter plays the explosion; not owned
    };
    static SImpactFigures DescribeImpactItem(const CItem* item);
    // The item's impact at the hit point: its impact model, the explosion sound of an explosive
    // mode, a hole cut into the wall hit and an after-shot mark on the surface. Shooter: a unit id,
    // -1 none. A zero direction probes straight down.
    void ShowImpact(const CItem* item, int shooterId, const Vector3& hitPoint, bool cutHole, bool leaveMark,
                    SceneNode* node, const Vector3& direction);
    void ShowImpact(const SImpactFigures& figures, int shooterId, const Vector3& hitPoint, bool cutHole,
                    bool leaveMark, SceneNode* node, const Vector3& direction);
    // Whether the hit cuts a hole (and cuts it): a computer shooter's hits only after a first draw
    // of 10 or less; none within 500 ms of the last hole, nor within 2000 ms for its shooter; hit
    // type 1 from a power of 500 on (shapes 0..3 at 500, 700, 900, 2000); then a draw below
    // 100 - 2 x the holes cut (at least 20).
    bool DecideWallHole(const CItem* item, int shooterId, SceneNode* node, const Vector3& hitPoint, int materialIndex);
    bool DecideWallHole(const SImpactFigures& figures, int shooterId, SceneNode* node, const Vector3& hitPoint,
                        int materialIndex);
    static constexpr int MARK_LIFETIME_MS = 120000;
    // The sound type of a hit's surface flags (the first of the flag masks with a bit set; 16 when
    // none is).
    static int GetSoundTypeFromFlags(int flags);

    // --- cutscenes, story and tutorial triggers -------------------------------------------------
    CCutscenePerformer* GetCutscenePerformer() const;
    void NotifyFadeDone() override;
    // The strategic mission's facts while a mission is played (not owned; null: none).
    void SetMissionFacts(const STactMissionFacts* facts) { m_missionFacts = facts; }
    const STactMissionFacts* GetMissionFacts() const { return m_missionFacts; }
    // The seam the triggers ask (not owned); none: the game's own answers from its managers.
    void SetStorySeam(CTactStorySeam* seam) { m_storySeam = seam; }
    // The living units of the relation to the player that see the unit.
    int CountLivingObservers(const CTactUnit& unit, int relation) const;
    bool IsMissionStartEventChecked() const { return m_missionStartEventChecked; }
    void SetMissionStartEventChecked(bool checked) { m_missionStartEventChecked = checked; }
    // Runs the scripts of a named event once (its passed flag set); nothing for an unknown name or
    // without a cutscene performer.
    void TriggerStoryEvent(const char* name);
    void RunMissionStartChecks();
    void RunTutorialMissionChecks();
    void RunWeaponTutorialCheck();
    void RunMissionEndStoryEvents();
    // The frame part of the fixed-step loop: the start checks, the tutorial mission's checks, the
    // cutscenes' frame and the weapon tutorial.
    void RunStoryChecks(uint32_t now);
    // The cutscene entries' event names as Event-table indices (the event list's own are resolved
    // with the list).
    void ResolveEventScriptIds();
    // Every event of the mission's event list given its index in the configuration's Event table
    // (-1 when absent).
    void ResolveTactEventIds();
    // The game root's set-up once both game layers exist: the names resolved.
    void SetUpAfterCreation() override
    {
        ResolveTactEventIds();
        ResolveEventScriptIds();
    }
    // The tutorial events' indices and the checks' call counters live for the program run; a new
    // run starts them afresh.
    static void ResetStoryRunState();

private:
    // The walkable field the segment meets first in the scene; false when none.
    bool FieldAlongSegment(const CTactScene& scene, const Vector3& start, const Vector3& end, SFieldId& field,
                           int& quarter) const;
    // The block of four fields toward the quarter hit and their centres, as PickQuadUnderCursor
    // gives them for a field already found.
    bool QuadAroundField(const SFieldId& field, int quarter, Vector3 corners[4]) const;
    // PickUnit along a pick segment already taken (none: no unit, and no unit's flag is touched).
    int PickUnitAlong(const Vector3* start, const Vector3* end, bool visibleOnly);
    bool StepOnce(uint32_t now, int32_t& d, bool& stopped);
    // Tutorial topic n raised when it is not processed yet.
    void RaiseTopic(int topic);
    // The facts a test gave, else those of the mission being played (null without either); the
    // seam installed, else the game's own.
    const STactMissionFacts* CurrentFacts();
    CTactStorySeam* StorySeam();
    void SetAnimTickRate();
    void CutHole(int shape, SceneNode* node, const Vector3& position, int& faces) const;
    // The units stop using this game's item effects (when they are the ones installed).
    void ReleaseItemEffects();

    std::unique_ptr<CTactScene> m_mainSceneObject;
    std::unique_ptr<CTactScene> m_minimapScene;
    CTactManagerSeam* m_seam = nullptr;
    CTutorialList* m_tutorials = nullptr;
    CLogger m_logger;

    bool m_minimapShown = false;
    bool m_objectiveListShown = false;
    bool m_sceneReady = false;
    bool m_clockRunning = false;

    int32_t m_gameTick = -1;
    float m_tickRate = 0.0f;
    int32_t m_gameSpeedBeforePause = 0;
    int32_t m_currentGameSpeed = 0;
    int32_t m_stepMs = 0;
    uint32_t m_stepClock = 0;
    float m_defaultTickRate = 0.0f;
    uint32_t m_lastFrameTime = 0;
    float m_tickRatio = 0.1f;
    int32_t m_randSeed = 0;
    float m_msPerTick = 0.0f;

    float m_fieldSize = 50.0f;
    std::array<olk::CAString, DEBUG_TEXT_COUNT> m_debugTexts;
    std::array<bool, DEBUG_TEXT_COUNT> m_debugTextVisible{};
    std::vector<SHoleRecord> m_holes;
    BasicModelBase* m_wallParticles = nullptr;     // the particle manager's; given back at the end
    BasicModelBase* m_windowParticles = nullptr;
    CSoundEffect m_explosionSound;
    std::unique_ptr<int32_t> m_missionRandom;
    std::unique_ptr<CAnimationLink> m_animationLink;
    CShellMission* m_mission = nullptr;
    bool m_nextMissionPhase = false;
    bool m_endOfMission = false;
    std::array<CCapsuleModelEntry, CAPSULE_ENTRIES> m_capsuleModels;
    CCellGrid m_entryMarker;
    uint32_t m_markerClock = 0;   // the frame time of the last marker update
    Objectives m_objectives;
    // What the objectives and the statistics see of the mission; installed when the game is made.
    std::unique_ptr<CTactObjectivesWorld> m_objectivesWorld;
    std::unique_ptr<CTactGameStatsWorld> m_statsWorld;
    TactEvent m_tactEventList;

    // commands, selection and mouse targeting
    CTactCommandDispatcher m_dispatcher{*this};
    CTactUnitSeam* m_units = nullptr;
    CTactEventOptions m_eventOptions;
    CDifficultyDamage m_difficultyDamage;
    int32_t m_mouseActionMode = 4;
    STactSpawnDefinition m_debugSpawn;
    int32_t m_cursorKind = 1;
    int32_t m_radialMenuUnit = -1;   // unit id
    int32_t m_unitUnderCursor = -1;
    int32_t m_modifierWord = 0;
    int32_t m_debugUnitId = -1;
    bool m_debugKeepMode = false;
    SFieldId m_fieldUnderCursor;
    SFieldId m_validFieldUnderCursor;

    // drawing and debug
    CTactDebugSeam* m_debugSeam = nullptr;
    STactDebugState m_debug;
    int32_t m_fadeRequest = 0;
    std::u16string m_eventTitles;
    bool m_showTitles = false;
    std::vector<STactScreenLabel> m_screenLabels;
    bool m_hoverShown = false;
    int32_t m_hoveredUnit = -1;
    int32_t m_bodyPartTarget = -1;

    // story and tutorial triggers
    const STactMissionFacts* m_missionFacts = nullptr;
    CTactStorySeam* m_storySeam = nullptr;
    std::unique_ptr<CTactStorySeam> m_ownStorySeam;
    STactMissionFacts m_ownFacts;
    bool m_missionStartEventChecked = false;

    // mission loading
    std::unique_ptr<CSceneGenerator> m_generator;
    std::unique_ptr<CUnitMngSeam> m_ownSeam;
    CBarracks* m_ownBarracks = nullptr;
    int32_t m_playerEntryAreaId = -1;
    bool m_drawUnitFigures = true;

    CMDSStream* m_recordStream = nullptr;
    CViewManager m_viewManager;

    // the ground's materials, what items do and the items placed on the map
    CGroundMaterialMap m_groundMaterialMap;
    CItemEffects m_itemEffects;
    // The areas' particles and sounds in the main scene; made with the item services.
    std::unique_ptr<CInfluenceAreaSceneVisuals> m_influenceVisuals;
    CInfluenceAreaSolver m_influenceAreaSolver;
    CPlacedItemManager m_placedItemManager;
    CUnitFogViewers m_fogViewers;   // the units the line-of-sight views are shaded by
    // squads: the navigation graph of the loaded map and what the squads see
    std::shared_ptr<CNavGraphMng> m_navGraph;
    std::shared_ptr<ISquadVisibility> m_squadVisibility;
};
