#pragma once

// The tactical manager that owns every unit of a mission: the units in one list whose index is the
// unit id, the seven player squad slots, the player's selection and four stored groups, the 7 x 7
// relations between sides and the fourteen footprint shapes. Once per game step it runs every
// unit's next-step check and tick; the unit orders (move, wait, turn, stance, reload, attack, ...)
// are its operations too. It answers the path search's questions about units (IPathUnits) and
// gives the platform manager its shapes (IFootprintShapes). Record "UnitMng". Main thread.

#include "animation/velk/SFieldId.h"
#include "game/map/platforms/CPlatform.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/paths/IPathUnits.h"
#include "game/tact/core/CTactMngBase.h"
#include "game/units/manager/CSelection.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/UnitSquad.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBarracks;
class CDoorMng;
class CGroundInventory;
class CLogger;
class CMDSStream;
class CPathMng;
class CPlatformMng;
class CProjectileMng;
class CStratUnit;
class CTactEventOptions;
class CTactEquipment;
struct SPathRequest;

// A footprint shape with its record "CShape" ("SCircle" for the circles).
class CUnitShape : public CShape
{
public:
    CUnitShape() = default;
    explicit CUnitShape(const CShape& shape) : CShape(shape) {}
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// Record "SlotInfo2": a squad slot's marker colours.
struct SlotInfo2
{
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float activeColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// Who hears of every plan event of the real and the planned states (the animation planners do;
// so may a test). Not owned.
class IPlanEventListener
{
public:
    virtual ~IPlanEventListener() = default;
    virtual void OnPlanEvent(const CTactUnit& unit, int index, int phase, bool planned, int32_t tick) = 0;
};

// What the hover previews of group attacks ask of the combat code: where a shooter aims for a
// target (a field: its aim point on the field; a unit: the aim point on its body; a drone without
// a target: its own fire point), the chances of its shot written into the units' screen
// information, and its attack test from its position with the points of the trajectory. Not
// owned; without one the previews show no chances and no attack passes.
class IAttackPreview
{
public:
    virtual ~IAttackPreview() = default;
    virtual bool GetFieldAimPoint(const CTactUnit& shooter, const SFieldId& field, Vector3& out) = 0;
    virtual bool GetBodyAimPoint(const CTactUnit& shooter, const CTactUnit& target, Vector3& out) = 0;
    virtual bool GetFirePoint(const CTactUnit& shooter, Vector3& out) = 0;
    virtual void PreviewShotChances(CTactUnit& shooter, const Vector3& aimed, int targetUnitId, int append) = 0;
    virtual bool TestAttack(CTactUnit& shooter, const Vector3& aimed, int append, std::vector<Vector3>& trajectory) = 0;
    virtual void ShowTrajectory(CTactUnit& shooter, const std::vector<Vector3>& trajectory) = 0;
};

// The units' visibility as the manager drives it: each unit's visibility manager (installed by the
// visibility code; not owned). Without one nothing is seen or marked.
class IUnitVisibility
{
public:
    virtual ~IUnitVisibility() = default;
    virtual void UpdateCache(CTactUnit& unit) = 0;
    virtual void ResetTables(CTactUnit& unit) = 0;
    virtual void UpdateAllTables(CTactUnit& unit) = 0;
    virtual void UpdateMarker(CTactUnit& unit) = 0;
};

// The stance an attack needs under a fire mode's stance requirement (0 none, 1 to 8): a ranged
// weapon raises the weapon first; a posture change clears the movement.
void ApplyFireModeStance(SStance& stance, int requirement, bool ranged);

class CUnitMng : public CTactMngBase, public IPathUnits, public IFootprintShapes
{
public:
    static constexpr int SLOTS = 7;
    static constexpr int SIDES = 7;
    static constexpr int GROUPS = 4;

    explicit CUnitMng(CTactGame* game);
    // For the record reader: no shapes; squad, relations and phase come from the save.
    CUnitMng();
    // Every unit is taken off the map first, then deleted.
    ~CUnitMng() override;
    CUnitMng(const CUnitMng&) = delete;
    CUnitMng& operator=(const CUnitMng&) = delete;

    // --- the map and the services this manager works with -------------------------------------
    // Without a game (tests, tools) the managers are given here; with one they come from its slots.
    void SetMap(CPlatformMng* platforms, CPathMng* paths);
    CPlatformMng* GetPlatforms() const;
    CPathMng* GetPaths() const;
    // The doors and teleports (without a game: given here; with one: the game's door manager).
    void SetDoors(CDoorMng* doors) { m_doors = doors; }
    CDoorMng* GetDoors() const;
    // Every field the footprint covers on the field lies in a teleport area; false without doors.
    bool IsTeleportFootprint(const SFieldId& field, int footprintClass) const;
    // The visibility code's and the combat code's answers (not owned).
    void SetVisibility(IUnitVisibility* visibility) { m_visibility = visibility; }
    IUnitVisibility* GetVisibility() const { return m_visibility; }
    void SetAttackPreview(IAttackPreview* preview) { m_attackPreview = preview; }
    IAttackPreview* GetAttackPreview() const { return m_attackPreview; }
    // With a game the ground is its ground manager's, which a load replaces: that one is answered.
    void SetGroundInventory(CGroundInventory* ground) { m_ground = ground; }
    CGroundInventory* GetGroundInventory() const;
    void SetLogger(CLogger* logger) { m_logger = logger; }
    CLogger* GetLogger() const;
    const CTactEventOptions& GetEventOptions() const;
    // The game's tick; without a game, the manager's own clock.
    int32_t GetGameTick() const;
    void SetStandaloneTick(int32_t tick) { m_standaloneTick = tick; }
    void SetPlanEventListener(IPlanEventListener* listener) { m_listener = listener; }
    IPlanEventListener* GetPlanEventListener() const { return m_listener; }
    // The squads the units refer to by index: the squad manager's when one is set (not owned),
    // else the manager's own list (tests, tools).
    std::vector<SUnitSquad>& GetSquads() { return m_squads; }
    void SetSquadSource(const IUnitSquadSource* source) { m_squadSource = source; }
    const IUnitSquadSource* GetSquadSource() const { return m_squadSource; }
    const SUnitSquad* GetSquadRecord(int index) const
    {
        if (m_squadSource)
            return m_squadSource->GetSquadRecord(index);
        return index >= 0 && index < int(m_squads.size()) ? &m_squads[size_t(index)] : nullptr;
    }
    bool IsLoading() const { return m_loading; }
    bool IsBatch() const { return m_batch; }
    void SetBatch(bool on) { m_batch = on; }

    // --- units ----------------------------------------------------------------------------------
    CTactUnit* GetUnit(int id) const
    {
        return id >= 0 && id < int(m_units.size()) ? m_units[size_t(id)].get() : nullptr;
    }
    CTactUnit* GetUnitUnchecked(int id) const { return id < 0 ? nullptr : m_units[size_t(id)].get(); }
    bool IsValidUnitId(int id) const { return id >= 0 && id < int(m_units.size()); }
    int GetUnitCount() const { return int(m_units.size()); }
    const std::vector<std::unique_ptr<CTactUnit>>& GetUnits() const { return m_units; }
    int UnitsBegin() const { return m_units.empty() ? -1 : 0; }
    CTactUnit* NextUnit(int& cursor) const;
    static int GetUnitId(const CTactUnit* unit) { return unit ? unit->id : -1; }
    CTactUnit* FindUnitByStratUnit(int stratUnitId) const;
    CTactUnit* CreateUnit(CStratUnit* stratUnit);
    void PlaceUnit(int id, const SFieldId& field, int dir);
    bool RelocateUnit(int id, const SFieldId& field);
    void UnplaceAllUnits();
    // After units were placed: the count is locked and every unit's visibility starts anew.
    void OnUnitsPlaced(int unitId);
    // After the units of a mission exist (new, loaded, or rebuilt by a cutscene), in passes over
    // all units: model positions, character statistics and visibility caches; visibility tables
    // reset; filled; markers.
    void AfterSetup();
    // Every unit's visibility tables are filled anew (units placed or taken off, stance changes).
    void UpdateAllVisibility();
    // Every unit's visibility marker is brought up to date (once per frame).
    void UpdateVisibilityEffects();

    // --- squad slots ----------------------------------------------------------------------------
    int GetSlotUnitId(int slot) const { return slot >= 0 && slot < SLOTS ? m_slots[slot] : -1; }
    CTactUnit* GetSlotUnit(int slot) const;
    bool IsSlotUnitPlaced(int slot) const;
    int CountSquadSlots() const;
    int GetFreeSquadSlot() const;
    void AssignSquadSlot(int slot, int unitId);
    SlotInfo2& GetSlotInfo(int slot) { return m_slotInfo[slot]; }

    // --- relations ------------------------------------------------------------------------------
    // 0 for a side outside 0..6.
    int GetRelation(int a, int b) const;
    // Nothing for a side outside 0..6.
    void SetRelation(int a, int b, int value);
    void MakeHostileToAll(int side);

    // --- shapes ---------------------------------------------------------------------------------
    const CShape* GetShape(int footprintClass) const override;
    int GetShapeCount() const override { return int(m_shapes.size()); }
    float ShapeDistance(int shapeA, const Vector3& positionA, int shapeB, const Vector3& positionB) const override;

    // --- other services -------------------------------------------------------------------------
    int GetMissionPhase() const { return m_missionPhase; }
    void SetMissionPhase(int n) { m_missionPhase = n; }
    bool IsUnitCountLocked() const { return m_unitCountLocked; }
    // Entry k of the exclamation times (situations, enemy situations): 0 and nothing written outside.
    int GetExclamationTime(int k) const;
    void SetExclamationTime(int k, int ms);
    int GetEnemyExclamationTime(int k) const;
    void SetEnemyExclamationTime(int k, int ms);
    void ToggleMarkers();
    bool GetMarkers() const { return m_markers; }
    // The mission's equipment state (the equipment window's copies and mouse bag, equip orders on
    // the real inventories, the research test); owned.
    CTactEquipment& GetEquipment() const { return *m_equipment; }
    // After a load: the equipment state takes the ground manager and this manager again; the units'
    // ground is the ground manager's.
    void BindItemRules();
    // Whether the game's cutscene performer is playing a sequence; false without a game.
    bool IsCutsceneRunning() const;
    // The equipment window's view of one soldier: every placed unit of another slot hides its
    // model and attached nodes; the slot's own unit (slot 0 to 6 holding one) is shown.
    void ShowOnlySlotUnit(int slot);
    // The selection ring of the slot's unit is hidden; nothing for an empty or invalid slot.
    void HideSlotSelectionMarker(int slot);
    // Every unit's aura caster runs its update once (after set-up; also its last pass).
    void UpdateAuraCasters();
    // The first placed player unit; the first of them unhurt; the first player unit unhurt and silent.
    CTactUnit* GetFirstPlayerSquadUnit() const;
    CTactUnit* GetFirstFitPlayerSquadUnit() const;
    CTactUnit* GetFirstSilentPlayerSquadUnit() const;
    // The debug text of the game's debug unit; empty without one.
    std::string GetDebugUnitText() const;
    int GetMemorySize() const override;
    std::string GetMemoryText(int indent) const override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    bool CanLinkUnits(int a, int b) const { return IsValidUnitId(a) && IsValidUnitId(b); }
    // Every unit summarises its attack infos; the projectile manager runs it at the end of its update.
    void UpdateAttackInfoSummaries();
    const std::vector<SUnitInfo>& GetUnitInfos() const { return m_unitInfoVec; }

    // --- per step and per tick ------------------------------------------------------------------
    void ClearPendingOrders();
    bool CheckPlayerUnitsNextStep(bool flag);
    void Tick();
    void FrameUpdate(bool flag);
    // Inside the scene's render pass: the unit points when their debug option is on (the units'
    // markers are nodes of the scene).
    void Render() const;
    void SetUnitPointsShown(bool on) { m_unitPoints = on; }
    bool AreUnitPointsShown() const { return m_unitPoints; }
    // The unit-points debug drawing of every placed unit (immediate-mode GL).
    void DrawUnitPoints() const;
    void SimulatePlayerPlans();
    // After a load: every unit takes the barracks' soldier of its strategic id again
    // (RelinkUnits); once the rest of the mission is back, every unit is attached to that soldier
    // (CTactUnit::AttachStratUnit) and the player's plans are stepped through again (AttachUnits).
    void RelinkUnits(const CBarracks& barracks);
    void AttachUnits();

    // --- selection ------------------------------------------------------------------------------
    CSelection& GetSelection() { return m_selection; }
    CSelection& GetSavedSelection(int group) { return m_saved[group]; }
    void SelectSlot(int slot, bool add);
    bool SelectFirstReadySlot();
    void StoreSelectionGroup(int group);
    void RecallSelectionGroup(int group);

    // --- orders (codes: 0 planned, 1 cannot be planned, 2 cannot stand there, 3 no stance,
    //     4 unreachable, 5 nothing to do, 6 out of range, 7 no item or ammunition, 8 empty and not
    //     reloadable, 9 invalid id, 10 cannot do that, 11 no skill, 12 nonsense) -----------------
    int Wait(int unitId, int32_t ticks, bool queue);
    int Hold(int unitId, bool queue, bool force);
    int ReadyStance(int unitId, bool queue);
    int Turn(int unitId, int dir);
    int StopAtSafePoint(int unitId);
    int Stop(int unitId, bool force);
    int Equip(int unitId, const SEquipTransaction& transaction, bool queue, bool head);
    // A one-tick wait in which the unit's equipment is checked against its stance.
    int CheckCompatibility(int unitId, bool queue);
    int UseDoor(int unitId, int door, bool queue);
    int MoveUnit(int unitId, const SPathRequest& request, bool queue);
    int MoveAndTeleport(int unitId, const SFieldId& field, bool queue);
    int UseTeleport(int unitId, bool queue);
    int MoveForTime(int unitId, int32_t ticks);
    int Reload(int unitId, bool queue, int hand);
    int ReloadBothHands(int unitId, bool queue);
    int SwapHands(int unitId, bool queue);
    // A unit target is aimed at the body part (0 head, 1 arm, 2 leg, 3 body, 4 none).
    int Attack(int unitId, bool queue, int targetUnitId, const SFieldId& field, const Vector3* point, int kind,
               bool silent, int bodyPart = 4);
    int AttackUnit(int unitId, int targetId, bool queue, bool silent)
    {
        return Attack(unitId, queue, targetId, SFieldId(), nullptr, 4, silent);
    }
    int AttackUnitAtBodyPart(int unitId, int targetId, int bodyPart, bool queue, bool silent)
    {
        return Attack(unitId, queue, targetId, SFieldId(), nullptr, 4, silent, bodyPart);
    }
    int AttackUnitWithKind(int unitId, int targetId, int kind, bool queue, bool silent)
    {
        return Attack(unitId, queue, targetId, SFieldId(), nullptr, kind, silent);
    }
    int AttackField(int unitId, const SFieldId& field, bool queue, bool silent)
    {
        return Attack(unitId, queue, -1, field, nullptr, 4, silent);
    }
    int AttackPoint(int unitId, const Vector3& point, bool queue, bool silent)
    {
        return Attack(unitId, queue, -1, SFieldId(), &point, 4, silent);
    }
    int AttackOwnField(int unitId, bool queue, bool silent);
    int KnockDown(int unitId, const Vector3& impulse, float strength, bool force);
    int StandUp(int unitId, const SFieldId& field);
    int Die(int unitId);
    int PickUpUnit(int unitId, int carrierId);
    int PutDownUnit(int unitId, int carrierId);
    // The order generators' draws start again from seed 1 (tests and replays from the start).
    static void ResetOrderRandom();

    // --- IPathUnits -----------------------------------------------------------------------------
    bool HasUnit(int unitId) const override { return GetUnit(unitId) != nullptr; }
    float GetSpeed(int unitId) const override;
    int GetPlannedShape(int unitId) const override;
    float GetStanceHeight(int unitId, int stance) const override;
    bool IsAIControlled(int unitId) const override;
    void GetStandingUnits(int unitId, std::vector<int>& out) const override;
    bool IsSameSquad(int unitId, int other) const override;
    bool HasRelation0(int unitId, int other) const override;
    bool IsNearShape(int unitId, int shape, const Vector3& position, float distance) const override;
    int FindPlanAt(int unitId, uint32_t tick) const override;
    bool GetPlanEntry(int unitId, int index, SPlanSpan& out) const override;
    void GetStandingPlace(int unitId, SFieldId& field, int& shape) const override;
    bool CanStandAt(int unitId, const SFieldId& field) const override;
    Vector3 GetFootprintOffset(int unitId) const override;
    // The standing units (as GetStandingUnits) but the one given whose plans may bring a footprint
    // near one of the shape's circles at the point: a unit none of whose planned or present
    // footprint circles comes that close cannot touch the footprint there. In id order.
    void CollectUnitsNear(int unitId, const Vector3& point, int shape, std::vector<int>& out) const;
    // The unit's plan changed: the box round its fields is made anew when next asked.
    void MarkPlanChanged(int unitId)
    {
        if (unitId >= 0 && unitId < int(m_planBoxes.size()) && !m_planBoxes[size_t(unitId)].stale) {
            m_planBoxes[size_t(unitId)].stale = true;
            m_staleBoxes.push_back(unitId);
        }
    }

    // Every unit's plan box is worked out anew when next asked (after a load).
    void InvalidatePlanBoxes();

    // The game's debug unit, whose search the path manager's debug view shows.
    int GetSelectedUnit() const override;

    // --- log events -----------------------------------------------------------------------------
    // The event with the names as text parameters, at the game's time; false when not logged.
    bool LogUnitEvent(const char* type, std::initializer_list<const CTactUnit*> units) const;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // --- hit chances ----------------------------------------------------------------------------
    // One shot or blow: every reachable unit's chances into results (ascending by unit id); the
    // target's chance, chance with occlusion and third probability are returned (0 without one).
    SHitChance ComputeHitChances(int shooterId, const Vector3& fromPos, int targetUnitId, const Vector3& targetPos,
                                 float targetSize, const SAccuracyData& accuracyData, int shootingSkill,
                                 int bodyPart, int aimMode, float recoilFactor, bool burst, bool includeUnseen,
                                 std::vector<SHitChance>& results) const;
    // One explosion at the centre.
    void ComputeExplosionChances(const Vector3& centre, const SAccuracyData& accuracyData,
                                 std::vector<SHitChance>& results) const;
    // The shooter's chances written into the on-screen entries of its squad slot.
    void PreviewShotChances(int shooterId, const Vector3& aimedPoint, int targetUnitId, bool queueing);
    static float ShotSkillLevel(const CTactUnit* shooter, int shootingSkill, int bodyPart, int aimMode, bool burst);
    static bool BlastLineFree(const Vector3& centre, const Vector3& point);
    // The projectile manager that evaluates attacks (the game's, or the one given without a game).
    void SetProjectileMng(CProjectileMng* projectiles) { m_projectiles = projectiles; }
    CProjectileMng* GetProjectileMng() const;

private:
    friend class CSelection;
    void BuildShapes();
    // The frame's end: the endless idle, the re-simulation, the preview.
    void FinishOrder(CTactUnit& unit, bool idle = true);
    // The stance test: the last stance with the posture of the planning mode, attack and move off.
    bool StanceTest(CTactUnit& unit);
    CTactUnit* ActingUnit(int unitId) const;
    // One visibility operation for every unit (none without visibility).
    void VisibilityPass(void (IUnitVisibility::*pass)(CTactUnit&)) const;
    void AfterLoad();
    int LoadSaveKeys(int flags, CMDSStream* stream, int mask);

    SlotInfo2 m_slotInfo[SLOTS];
    int32_t m_missionPhase = 0;
    std::vector<std::unique_ptr<CTactUnit>> m_units;
    std::vector<SUnitInfo> m_unitInfoVec;
    int32_t m_slots[SLOTS] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t m_relations[SIDES][SIDES] = {};
    bool m_unitCountLocked = false;
    bool m_batch = false;
    bool m_markers = true;
    bool m_unitPoints = false;
    std::vector<std::unique_ptr<CUnitShape>> m_shapes;
    std::unique_ptr<CTactEquipment> m_equipment;
    std::vector<int32_t> m_exclamationTimes;
    std::vector<int32_t> m_enemyExclamationTimes;
    CSelection m_selection;
    CSelection m_saved[GROUPS];

    // Per unit: the box round the circle centres of its plan's footprints (on the entries' fields
    // and target fields) and of its present one, and the largest of their radii; kept in one array
    // for the scans of the checks.
    struct SPlanBox
    {
        Vector3 min{0.0f, 0.0f, 0.0f}, max{0.0f, 0.0f, 0.0f};
        float reach = 0.0f;   // the largest circle radius
        bool empty = true;
        bool stale = true;
    };
    void RefreshPlanBox(size_t index) const;
    mutable std::vector<SPlanBox> m_planBoxes;
    // The units whose boxes went stale since the last scan (each once).
    mutable std::vector<int32_t> m_staleBoxes;

    // The plan boxes (widened by their reach) sorted into square cells of the ground plane, so that
    // a scan looks only at the units whose boxes share a cell with the footprint asked about. The
    // cells cover the boxes' extent; units without a box (no valid field) or with one too wide are
    // in `unbounded`. Brought up to date before each scan: the stale units are taken out of their
    // cells and put back by their new boxes, and the cells are laid out anew when a box leaves them.
    struct SUnitGrid
    {
        struct SCells
        {
            int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;   // no cell when x1 < x0
            bool unbounded = false;
        };
        int32_t originX = 0, originY = 0, width = 0, height = 0;
        std::vector<std::vector<int32_t>> cells;   // row-major, width x height
        std::vector<int32_t> unbounded;
        std::vector<SCells> registered;   // per unit
        std::vector<uint32_t> seen;       // per unit: the scan that last listed it
        uint32_t scan = 0;
        size_t firstMissing = SIZE_MAX;   // the first null unit, which ends every walk
    };
    void RefreshUnitGrid() const;
    void LayOutUnitGrid() const;
    void UnregisterFromGrid(size_t index) const;
    // False when the box reaches outside the present cells (nothing registered then).
    bool RegisterInGrid(size_t index) const;
    mutable SUnitGrid m_grid;
    mutable std::vector<int32_t> m_gridCandidates;

    std::vector<SUnitSquad> m_squads;
    const IUnitSquadSource* m_squadSource = nullptr;
    CPlatformMng* m_platforms = nullptr;
    CPathMng* m_paths = nullptr;
    CGroundInventory* m_ground = nullptr;
    CDoorMng* m_doors = nullptr;
    CLogger* m_logger = nullptr;
    IPlanEventListener* m_listener = nullptr;
    IAttackPreview* m_attackPreview = nullptr;
    IUnitVisibility* m_visibility = nullptr;
    int32_t m_standaloneTick = 0;
    bool m_loading = false;
    CProjectileMng* m_projectiles = nullptr;
};
