#pragma once

// The objectives' view of a running mission: the units of the unit manager (with their soldiers'
// health, their models' positions and their items), the squads (the squad manager's when the game
// has one, else the unit manager's own list), the named areas of the area manager, the walkable
// fields of the platform manager, the ground items and the node information of the map. The game
// installs one when it is made; every answer looks the managers up anew, so a manager that is
// missing (between missions, or not built for this map) answers "none". Main thread.

#include "game/tact/story/Objectives.h"

class CAreaMng;
class CAreasMng;
class CGroundInventory;
class CItem;
class CNodeInfo;
class CPlatformMng;
class CSquadMng;
class CTactUnit;
class CUnitMng;

class CTactObjectivesWorld : public CObjectivesWorld
{
public:
    explicit CTactObjectivesWorld(CTactGame& game) : m_game(game) {}

    // The unit's name in UTF-8 (the soldier's shown name is UTF-16).
    static olk::CAString NameOf(const CTactUnit& unit);
    // Every item of the inventory's slots, with the items loaded into or attached to them (the
    // contained ones before the item that holds them).
    static std::vector<CItem*> SlotItems(const CTactUnit& unit);

    // --- units ----------------------------------------------------------------------------------
    bool UnitExists(int unitId) const override;
    int GetHealthState(int unitId) const override;
    bool IsDead(int unitId) const override;
    int GetHitPoints(int unitId) const override;
    bool GetPlacedPosition(int unitId, Vector3& out) const override;
    SceneNode* GetModelNode(int unitId) const override;
    bool IsSeenByLivingHostile(int unitId) const override;
    int GetStratId(int unitId) const override;
    int FindUnitByStratId(int stratId) const override;
    olk::CAString GetUnitName(int unitId) const override;
    std::vector<int> GetPlayerSquadUnits() const override;
    std::vector<int> GetHostileUnits() const override;
    std::vector<int> GetSquadObjectiveUnits() const override;
    int GetObjectiveUnit(int flag) override;
    void JoinPlayerSquad(int unitId) override;
    void ClearItemStates(int unitId) override;
    bool CarriesItemOfTemplate(int unitId, int templateId) const override;
    void LoseUnit(int unitId) override;
    void PlanMoveTo(int unitId, const SFieldId& field) override;
    void OrderSquadToFollow(int objectiveUnitId, int leaderId) override;
    int GetFirstReadySelected() const override;
    // The target of a Kill phase, made from the numbers 6 and 16 (the squad's own unit, no count of
    // its own), carrying the "Obelisk psi field". The tables number races by their name's code (1 to
    // 11, none is 16) and sub-races by their class: 6 is the race code of the Starghosts and 16 the
    // class of the Obelisk, the warden of the field.
    static constexpr int KILL_TARGET_RACE = 6;
    static constexpr int KILL_TARGET_SUB_RACE = 16;
    static constexpr const char* KILL_TARGET_ITEM = "Obelisk psi field";
    static constexpr int KILL_TARGET_SEARCH = 4000;   // fields looked at around the drawn one
    int SpawnKillTarget(const SFieldId& field) override;
    bool GetRandomPassableField(int footprintClass, uint32_t mask, SFieldId& out) override;
    bool GetFieldPosition(const SFieldId& field, Vector3& out) const override;

    // --- areas ----------------------------------------------------------------------------------
    int FindArea(int start, const char* name) const override;
    bool GetAreaFields(int area, std::vector<SFieldId>& out) const override;
    // The box of the area's squares: its middle and its full size.
    bool GetAreaBox(int area, Vector3& position, Vector3& size) const override;
    bool GetAreaComponentName(int area, olk::CAString& out) const override;
    void ShowArea(int area) override;
    int GetAreaPointCount(int area) const override;
    void KeepFirstAreaPoint(int area) override;
    bool GetPointAngle(int area, int point, float& out) const override;

    // --- destroy targets and the item to recover -------------------------------------------------
    std::vector<int> CollectDestroyTargets() override;
    int GetTargetKind(int target) const override;
    int GetTargetHitPoints(int target) const override;
    bool GetTargetBox(int target, Vector3& low, Vector3& high) const override;
    void SetTargetHitPoints(int target, int hitPoints) override;
    void SetTargetBox(int target, const Vector3& low, const Vector3& high) override;
    SceneNode* GetTargetNode(int target) const override;
    bool GetTargetPosition(int target, Vector3& out) const override;
    int PlaceItem(const char* name, const SFieldId& field) override;
    bool IsItemOnGround(const SFieldId& field, int templateId) const override;

    // --- the end --------------------------------------------------------------------------------
    void RunMissionEndStoryEvents() override;
    std::vector<Squad> GetSquads() const override;
    bool IsPlayerControlled(int unitId) const override;
    int GetSoldierKind(int unitId) const override;
    void KillUnit(int unitId) override;

private:
    CUnitMng* Units() const;
    CTactUnit* Unit(int unitId) const;
    CSquadMng* Squads() const;
    CAreaMng* AreaManager() const;
    // The area manager's set, else (while the scene is being built) the generator's.
    CAreasMng* AreaSet() const;
    CPlatformMng* Platforms() const;
    CGroundInventory* Ground() const;
    // The destroy target of an index; null when there is none or the map's node information is no
    // longer the one the targets were found in.
    CNodeInfo* Target(int target) const;

    CTactGame& m_game;
    const CNodeInfo* m_targetRoot = nullptr;
    std::vector<CNodeInfo*> m_targets;   // the node-information manager's
};
