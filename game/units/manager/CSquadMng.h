#pragma once

// The squads of a mission and their manager. Every tactical unit belongs to a squad; a squad's
// index in the manager's list is its identity (the unit's actSquad and origSquad). The manager
// holds the player's squad, one squad per further side for units that join during the mission,
// the squad of the mission's objective units and the AI squads it generates from the mission's AI
// squad lists. A squad spawns its units from unit definitions, places them on the map at the start
// and carries its squad AI. The unit manager asks the manager for a squad's side and control
// (CUnitMng::SetSquadSource). Records "CSquadMng", "CTactSquad", "SUnitDefinition". Main thread.

#include "game/tact/core/CTactMngBase.h"
#include "game/units/manager/UnitSquad.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "olk/CAString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAreaMng;
class CBarracks;
class CLogger;
class CMDSStream;
class CMission;
class CNavGraphMng;
class CNavNode;
class CSquadMng;
class CStratUnit;
class CTactUnit;
class CUnitMng;
class ISquadVisibility;
class SquadAI;
struct SFieldId;

// One unit a squad is to spawn.
struct SUnitDefinition
{
    enum Kind
    {
        KIND_UNIT_TYPE = 0,
        KIND_STRAT_UNIT = 1,
        KIND_TACT_UNIT = 2,
        KIND_RACE = 4
    };

    SUnitDefinition() = default;
    static SUnitDefinition OfUnitType(const char* typeName, int gamePhase, int aiType);
    static SUnitDefinition OfStratUnit(int stratUnitId, int slot);
    static SUnitDefinition OfTactUnit(int tactUnitId);
    static SUnitDefinition OfRace(int race, int subRace, int aiType);

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int kind = KIND_UNIT_TYPE;   // not saved
    int race = 0;
    int subRace = 0;
    olk::CAString inventoryFileName;
    olk::CAString unitName;
    int aiType = 0;
    int stratUnitId = -1;
    int slotId = -1;
    int tactUnitId = -1;
    olk::CAString unitTypeName;
    int gamePhase = 0;
};

// How a squad is placed at the start.
enum SquadPlacement
{
    SP_AROUND_ROOT = 0,
    SP_IN_NODE = 1,
    SP_AROUND_NODE = 2,
    SP_NONE = 3,
    SP_IN_BUILDING = 4,
    SP_IN_AREA = 5
};

class CTactSquad : public SUnitSquad
{
public:
    explicit CTactSquad(CSquadMng* manager = nullptr);
    ~CTactSquad();
    CTactSquad(const CTactSquad&) = delete;
    CTactSquad& operator=(const CTactSquad&) = delete;

    void SetSide(int newSide, bool civilian, bool cooperate);
    void SetControl(bool player, bool ai)
    {
        playerControlled = player;
        aiControlled = ai;
    }
    int AddDefinition(const SUnitDefinition& definition);

    // The unit's id, or -2 when its strategic unit cannot be had (the definition is then dropped,
    // so that unitIds and unitDefinitions keep matching position by position).
    int SpawnUnit(int definitionIndex);
    void SpawnAll();
    int SpawnLast();   // -1 without definitions

    CTactUnit* GetUnit(int i) const;
    int GetUnitId(int i) const { return i >= 0 && i < int(unitIds.size()) ? unitIds[size_t(i)] : -1; }
    int GetUnitCount() const { return int(unitIds.size()); }

    // Placement by kind, then PlaceRemaining.
    void Place();
    bool PlaceInNode(CNavNode* node, bool withSubNodes);
    bool PlaceAroundNode(CNavNode* node, bool withSubNodes);
    bool PlaceInBuilding();
    bool PlaceInArea(int area);
    void PlaceRemaining();

    // Three ammunition items come with a firearm: one loaded, two given. An unknown name gives
    // nothing.
    void AddItemToUnit(CTactUnit& unit, const char* itemName);

    // Once per tick; only AI-controlled squads think.
    void Think();

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void Bind(CSquadMng* manager, int newIndex);

    CSquadMng* GetManager() const { return m_manager; }
    CUnitMng* GetUnits() const;
    SquadAI& GetAI() { return *AI; }
    const SquadAI& GetAI() const { return *AI; }

    // Placement, not saved.
    int placementKind = SP_AROUND_ROOT;
    CNavNode* placementNode = nullptr;
    bool placementWithSubNodes = true;
    int placementArea = -1;

    int tutorialFor2ndPhase = 0;
    int index = -1;
    olk::CAString debugName;
    std::unique_ptr<SquadAI> AI;
    std::vector<SUnitDefinition> unitDefinitions;
    std::vector<int> unitIds;
    bool civilists = false;
    bool cooperating = true;

private:
    bool IsToPlace(const CTactUnit* unit) const;
    void UnplaceAll();
    uint32_t HeightMask(const CTactUnit& unit) const;
    bool FreeFieldFor(CNavNode* node, const CTactUnit& unit, bool withSubNodes, SFieldId& out) const;

    CSquadMng* m_manager = nullptr;
};

class CSquadMng : public CTactMngBase, public IUnitSquadSource
{
public:
    static constexpr int MAX_SIDE = 7;

    // With a game the unit manager, areas and mission come from it; without one (tests, tools)
    // they are given with SetServices.
    explicit CSquadMng(CTactGame* game);
    CSquadMng();
    ~CSquadMng() override;
    CSquadMng(const CSquadMng&) = delete;
    CSquadMng& operator=(const CSquadMng&) = delete;

    // --- services -------------------------------------------------------------------------------
    // The unit manager learns that this manager answers its squad questions.
    void SetUnits(CUnitMng* units);
    CUnitMng* GetUnits() const { return m_units; }
    void SetNavGraph(CNavGraphMng* graph) { m_graph = graph; }
    CNavGraphMng* GetNavGraph() const { return m_graph; }
    void SetBarracks(CBarracks* barracks) { m_barracks = barracks; }
    CBarracks* GetBarracks() const { return m_barracks; }
    void SetMission(const CMission* mission) { m_mission = mission; }
    const CMission* GetMission() const { return m_mission; }
    void SetAreas(CAreaMng* areas) { m_areas = areas; }
    CAreaMng* GetAreas() const { return m_areas; }
    void SetLogger(CLogger* logger) { m_logger = logger; }
    // The shared generator squads and squad AI draw from (not owned); without one the game's
    // mission generator, else the manager's own seeded with 1.
    void SetRandom(CRandomGenerator* random) { m_random = random; }
    int Random(int n);
    // Where the seen-by-squad and point-visibility answers come from (not owned; none: nothing
    // is seen).
    void SetVisibility(ISquadVisibility* visibility) { m_visibility = visibility; }
    ISquadVisibility* GetVisibility() const { return m_visibility; }
    // The mission's start areas (Objectives::GetStartAreaIndex with true and with false; -1 none),
    // whether the squad starts in the landing capsule, and the landing direction (-1 none).
    void SetStartAreas(int forPlayer, int forOthers)
    {
        m_startAreaPlayer = forPlayer;
        m_startAreaOthers = forOthers;
    }
    void SetCapsuleStart(bool on) { m_capsuleStart = on; }
    void SetLandingDirection(int direction) { m_landingDirection = direction; }
    int GetLandingDirection() const { return m_landingDirection; }
    // The named area the player's squad was placed in (-1 until then).
    int GetPlayerEntryAreaId() const { return playerEntryAreaId; }
    void SetPlayerEntryAreaId(int area) { playerEntryAreaId = area; }
    int32_t GetGameTick() const;

    // --- squads ---------------------------------------------------------------------------------
    CTactSquad* AddSquad(const char* name);
    CTactSquad* GetSquad(int index) const
    {
        return index >= 0 && index < int(squadList.size()) ? squadList[size_t(index)].get() : nullptr;
    }
    int GetSquadCount() const { return int(squadList.size()); }
    // After a load, once units and nodes are back: every squad's AI turns its saved ids into links.
    void RelinkSquadAI();
    CTactSquad* GetPlayerSquad() const { return GetSquad(playerSquadIndex); }
    // The squad at the current index (the player's); null for an index outside the list.
    CTactSquad* GetCurrentSquad() const { return GetSquad(playerSquadIndex); }
    void UpdatePlayerSquadIndex();
    const SUnitSquad* GetSquadRecord(int index) const override { return GetSquad(index); }

    CTactSquad* GetOrCreateSideSquad(const CStratUnit& unit, bool forPlayer);
    void AddStratUnit(const CStratUnit& unit, int slot);
    void AddTactUnit(const CTactUnit& unit);
    // The side of the units a story scene brings into the mission (its actors).
    static constexpr int EVENT_SIDE = 4;
    // A unit made for a story scene joins the squad of the event side, steered by the AI with no
    // role of its own (the scene moves it), never by the player; the event side is no enemy of the
    // player's, so that an actor left on the map is neither fought nor counted among the enemies.
    // The squad is made with the first such unit. Returns the squad, null without a unit manager.
    CTactSquad* AddEventUnit(CTactUnit& unit);

    // Mission set-up: side relations, the objective-units squad and the AI squads.
    void CreateSquads();
    void CreateObjectiveUnits(const std::vector<struct SAISquadInfo>& list, int missionPhase, int missionObjective,
                              int gamePhase);
    void CreateAISquads(const std::vector<struct SAISquadInfo>& list, int missionPhase, int side, int gamePhase,
                        bool nodesAllowed, bool tutorial);
    // Spawns and places the squads from index first on: squads with a placement kind first, then the
    // others (placed around what the first ones took).
    void SpawnAndPlaceAll(size_t first = 0);
    // The squad moves on to a further area of the mission: the AI and objective squads of the area
    // left behind are emptied and their units taken off the map (they stay there), then the squads of
    // the new area are made as at the mission's start (CreateSquads), spawned and placed. The player's
    // squad and the story actors' squad are kept as they stand.
    void SetUpNextAreaSquads();
    void ThinkAll();

    CTactSquad* FindSquadOfUnit(int unitId) const;
    bool RemoveUnitFromItsSquad(int unitId);
    bool MoveUnitToPlayerSquad(int unitId);
    void ReleaseUnitFromPlayerSquad(int unitId);
    int ChooseEnemyUnit(bool smallOnly);
    void CollectTargetUnitIds(std::vector<int>& list) const;
    void SetFollowUnitForSide5(CTactUnit* unit);

    void FixUpAfterLoad();
    void DeleteAll();

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    int GetMemorySize() const override;

    std::vector<std::unique_ptr<CTactSquad>> squadList;
    int playerSquadIndex = -1;
    int playerEntryAreaId = -1;   // not saved: the game keeps it

private:
    void BindFromGame();
    // The save's repairs: ids naming no unit or held twice are dropped, a side outside 0..7
    // becomes 7, a player squad index naming no player squad is recomputed; each logged.
    void RepairAfterLoad();
    void Log(const char* text) const;

    CUnitMng* m_units = nullptr;
    CNavGraphMng* m_graph = nullptr;
    CBarracks* m_barracks = nullptr;
    const CMission* m_mission = nullptr;
    CAreaMng* m_areas = nullptr;
    CLogger* m_logger = nullptr;
    CRandomGenerator* m_random = nullptr;
    CRandomGenerator m_ownRandom{1};
    ISquadVisibility* m_visibility = nullptr;
    int m_startAreaPlayer = -1;
    int m_startAreaOthers = -1;
    bool m_capsuleStart = false;
    int m_landingDirection = -1;
};
