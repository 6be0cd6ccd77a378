#pragma once

// The goals of a mission phase and the decision of the mission. When a phase is loaded the
// objective type of the strategic mission becomes concrete goals (objective units, a target area
// with its detection box, targets to destroy, an item to recover, a leader to protect) with
// spinning markers above them; once a second of game time the phase is checked, and the result goes
// into the mission (`playerVictory`, the phase), the game (`endOfMission`) and `missionEnd`.
//
// Units are named by their tactical ids. The units, squads, areas and items live in the unit and
// map folders: the objectives reach them through CObjectivesWorld, whose defaults answer "none"
// (no units, no areas); the game installs its own (CTactObjectivesWorld) over its managers. The
// markers are models of the game's main scene. Main thread.

#include "animation/velk/SFieldId.h"
#include "game/tact/story/TactStats.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/CAString.h"

#include <cstdint>
#include <vector>

class CMDSStream;
class CMission;
class CTactGame;
class SceneNode;

// What the objectives ask of the units, squads, areas and items of a mission.
class CObjectivesWorld
{
public:
    virtual ~CObjectivesWorld() = default;

    // --- units ----------------------------------------------------------------------------------
    virtual bool UnitExists(int unitId) const { (void)unitId; return false; }
    // 0, 1 able, 2 out of action, 3 dead.
    virtual int GetHealthState(int unitId) const { (void)unitId; return 3; }
    virtual bool IsDead(int unitId) const { (void)unitId; return true; }
    virtual int GetHitPoints(int unitId) const { (void)unitId; return 0; }
    // Active and placed, with its model's position.
    virtual bool GetPlacedPosition(int unitId, Vector3& out) const { (void)unitId, (void)out; return false; }
    // The unit's model node, for a marker above it; null when none.
    virtual SceneNode* GetModelNode(int unitId) const { (void)unitId; return nullptr; }
    // A living unit hostile to it sees the unit.
    virtual bool IsSeenByLivingHostile(int unitId) const { (void)unitId; return false; }
    virtual int GetStratId(int unitId) const { (void)unitId; return -1; }
    virtual int FindUnitByStratId(int stratId) const { (void)stratId; return -1; }
    virtual olk::CAString GetUnitName(int unitId) const { (void)unitId; return olk::CAString(); }
    // The units of the player's current squad; every unit of the squads hostile to side 0.
    virtual std::vector<int> GetPlayerSquadUnits() const { return {}; }
    virtual std::vector<int> GetHostileUnits() const { return {}; }
    // The squad manager's objective units, and its objective unit asked with a flag (-1: none).
    virtual std::vector<int> GetSquadObjectiveUnits() const { return {}; }
    virtual int GetObjectiveUnit(int flag) { (void)flag; return -1; }
    // The unit joins the player's squad.
    virtual void JoinPlayerSquad(int unitId) { (void)unitId; }
    // Every item the unit carries gets item state 0.
    virtual void ClearItemStates(int unitId) { (void)unitId; }
    virtual bool CarriesItemOfTemplate(int unitId, int templateId) const { (void)unitId, (void)templateId; return false; }
    // The unit is lost: damage of its maximum hit points, its items' state 0.
    virtual void LoseUnit(int unitId) { (void)unitId; }
    // The unit's plan is reset and a move to the field planned.
    virtual void PlanMoveTo(int unitId, const SFieldId& field) { (void)unitId, (void)field; }
    // The AI of the squad holding the objective unit gets an order of kind 4 on the leader.
    virtual void OrderSquadToFollow(int objectiveUnitId, int leaderId) { (void)objectiveUnitId, (void)leaderId; }
    // The first ready unit of the current selection; -1 when none.
    virtual int GetFirstReadySelected() const { return -1; }
    // The unit of definition template, race and count spawned on the field with the item; -1 when
    // it could not be made.
    virtual int SpawnKillTarget(const SFieldId& field) { (void)field; return -1; }
    // A random passable field for the footprint class and movement mask; false when none.
    virtual bool GetRandomPassableField(int footprintClass, uint32_t mask, SFieldId& out)
    {
        (void)footprintClass, (void)mask, (void)out;
        return false;
    }
    virtual bool GetFieldPosition(const SFieldId& field, Vector3& out) const { (void)field, (void)out; return false; }

    // --- areas ----------------------------------------------------------------------------------
    // The next area at or after start with the name; -1 when none.
    virtual int FindArea(int start, const char* name) const { (void)start, (void)name; return -1; }
    virtual bool GetAreaFields(int area, std::vector<SFieldId>& out) const { (void)area, (void)out; return false; }
    virtual bool GetAreaBox(int area, Vector3& position, Vector3& size) const
    {
        (void)area, (void)position, (void)size;
        return false;
    }
    virtual bool GetAreaComponentName(int area, olk::CAString& out) const { (void)area, (void)out; return false; }
    // The area shown in the main and minimap scene.
    virtual void ShowArea(int area) { (void)area; }
    // The generated area's point count, and its points cut down to the first.
    virtual int GetAreaPointCount(int area) const { (void)area; return 0; }
    virtual void KeepFirstAreaPoint(int area) { (void)area; }
    // The angle in degrees of a point of a generated area; false when there is no such point.
    virtual bool GetPointAngle(int area, int point, float& out) const { (void)area, (void)point, (void)out; return false; }

    // --- destroy targets and the item to recover -------------------------------------------------
    // The node-information records named "to_destroy" of kind 8 (indices the world keeps).
    virtual std::vector<int> CollectDestroyTargets() { return {}; }
    // The target's kind (8 while it is a destructible target) and hit points.
    virtual int GetTargetKind(int target) const { (void)target; return 0; }
    virtual int GetTargetHitPoints(int target) const { (void)target; return 0; }
    virtual bool GetTargetBox(int target, Vector3& low, Vector3& high) const
    {
        (void)target, (void)low, (void)high;
        return false;
    }
    virtual void SetTargetHitPoints(int target, int hitPoints) { (void)target, (void)hitPoints; }
    // Both boxes of the target record get the box.
    virtual void SetTargetBox(int target, const Vector3& low, const Vector3& high)
    {
        (void)target, (void)low, (void)high;
    }
    virtual SceneNode* GetTargetNode(int target) const { (void)target; return nullptr; }
    virtual bool GetTargetPosition(int target, Vector3& out) const { (void)target, (void)out; return false; }
    // The first particle node below the target's scene node is started.
    virtual void StartTargetParticle(int target) { (void)target; }
    // The node information of the target is refreshed (after a saved game was read).
    virtual void RefreshTarget(int target) { (void)target; }
    // The item of the name placed on the field; its template id, -1 when it could not be placed.
    virtual int PlaceItem(const char* name, const SFieldId& field) { (void)name, (void)field; return -1; }
    virtual bool IsItemOnGround(const SFieldId& field, int templateId) const { (void)field, (void)templateId; return false; }

    // --- the end --------------------------------------------------------------------------------
    // The story events of a mission's end.
    virtual void RunMissionEndStoryEvents() {}
    // The squads of the squad manager with their side's relation to the player's (0..2) and their
    // members, in the manager's order.
    struct Squad
    {
        int relation = 0;
        std::vector<int> members;
    };
    virtual std::vector<Squad> GetSquads() const { return {}; }
    virtual bool IsPlayerControlled(int unitId) const { (void)unitId; return false; }
    // The soldier kind of the unit (0..11); -1 when none.
    virtual int GetSoldierKind(int unitId) const { (void)unitId; return -1; }
    virtual void KillUnit(int unitId) { (void)unitId; }
};

class Objectives
{
public:
    static constexpr const char* MARKER_THIS = "Tactical/Models/Interface/this.txt";
    static constexpr const char* MARKER_HERE = "Tactical/Models/Interface/here.txt";
    static constexpr int CHECK_TICKS = 30;
    static constexpr int WIN_CONFIRMATIONS = 3;

    Objectives();
    Objectives(const Objectives&) = delete;
    Objectives& operator=(const Objectives&) = delete;

    void SetGame(CTactGame* game) { m_game = game; }
    void SetWorld(CObjectivesWorld* world) { m_world = world; }
    bool HasWorld() const { return m_world != nullptr; }
    CObjectivesWorld& World() const;

    void Reset();
    // The record "Objectives" of the save game (pass mask 2), with the statistics nested.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // The phase's goals from the game's mission; false without a mission or for an unknown type.
    bool Init(bool fromSavedGame);
    bool Setup(bool fromSavedGame);
    void Tick();
    // True when the check decided the phase or the mission.
    bool CheckMissionEnd(bool force);
    void DeclareDefeat();
    void AbortMission();
    void ConfirmEnd();
    // 0 fighting goes on, 1 the enemies are eliminated, 2 no objective unit is left, 3 the player's
    // units are eliminated.
    int ForcesState();

    int GetEntryArea(bool forDeployment) const;
    std::vector<int> GetExcludedUnits() const { return playersOutStratUnitIds; }
    void MarkPlayersOut();
    int ListLostUnits(olk::CAString& text, bool useDeploymentArea) const;
    int CountPlayerUnitsInBox(std::vector<int>* list) const;
    void LoseUnitsOutsideArea();
    // At the end of the mission: the equipment and research collected, then the evaluation, both
    // with the mission's outcome.
    void FinishStatistics();
    // The dead by squad relation and soldier kind, and whether a soldier of kind 5 lives, handed to
    // the mission; a lost mission first kills the player's units that are not fit.
    void ReportCasualties();
    // Turns the markers by the time since the last call: 50 degrees a second, in whole degrees.
    void UpdateMarkers(uint32_t elapsedMs);
    // Deletes the markers' nodes from the main scene and empties the list.
    void RemoveMarkers();

    // --- what the game and the tests read -------------------------------------------------------
    bool IsInsideDetectionBox(const Vector3& point) const;
    // The first "Entry_area" with fields whose component has the name, else the last "Entry_area"
    // examined (at most 999); 0 when there is none.
    int FindEntryAreaWithComponent(const char* component) const;
    bool IsUnitInside(int unitId, const Vector3& low, const Vector3& high) const;
    const std::vector<SceneNode*>& GetMarkers() const { return markers; }

    CMission* mission = nullptr;
    int32_t missionObjective = 0;
    TactStats tactStats;
    std::vector<int32_t> destructedItemHPs;
    std::vector<int32_t> playersOutStratUnitIds;
    int32_t checkTicks = 0;
    bool missionEnd = false;
    int32_t winCounter = 0;
    std::vector<SceneNode*> markers;
    std::vector<int> destroyTargets;
    float detectBBoxMaxX, detectBBoxMaxY, detectBBoxMaxZ;
    float detectBBoxMinX, detectBBoxMinY, detectBBoxMinZ;
    std::vector<int32_t> objUnitsIds;
    std::vector<int32_t> playerUnitsIds;
    std::vector<int32_t> enemyUnitsIds;
    SFieldId itemField;
    bool itemRecovered = false;
    int32_t recoverItemTemplateId = -1;
    bool captured = false;
    int32_t leaderUnit = -1;
    bool rescued = false;

private:
    struct Forces
    {
        int fit = 0, wounded = 0, out = 0, hitPoints = 0;
    };
    int LoadSaveKeys(int flags, CMDSStream* stream, const char* fieldName, int mask);
    Forces Count(std::vector<int32_t>& units, bool removeDead) const;
    void EmptyDetectionBox();
    bool AreaBox(int area, float margin, Vector3& low, Vector3& high) const;
    void SetDetectionArea(int area);
    bool SetDetectionBoxFromDeployment();
    int SearchArea(const char* name) const;
    int CapsuleEntryArea() const;
    // The detection area of the first qualifying area of the name; without one the phase plays as
    // an elimination (false).
    bool SetGoalArea(const char* name);
    void AddMarker(SceneNode* parent, const Vector3& at, const char* file = MARKER_THIS);
    bool AllInsideDetectionBox(const std::vector<int32_t>& units) const;
    bool IsLastPhase() const;
    // The phase is done (not the last): the game moves on to the next area.
    void PhaseDone();
    // The victory rule; true when the win was granted.
    bool Victory(bool force);
    // The ending of the goal types that need no repeated confirmation: phase done, or the victory.
    bool EndByGoal(bool force, bool& decided);
    void ChooseLeader(bool fromSavedGame);
    bool CaptureCheck();
    bool RescueCheck();
    bool DestroyCheck();
    bool ItemOffGround();
    void SetupCapture(bool fromSavedGame);
    void SetupDestroy(bool fromSavedGame);
    void SetupRescue(bool fromSavedGame);
    void SetupRecover(const char* itemName);
    void SetupProtect(bool fromSavedGame);
    void SetupKill();
    void SetupReach();
    bool MissionDecided() const;
    void SetEndOfMission(bool on);

    CTactGame* m_game = nullptr;            // not owned
    CObjectivesWorld* m_world = nullptr;    // not owned
};
