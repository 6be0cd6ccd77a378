#pragma once

// One soldier, alien or creature on the tactical map. It wraps the soldier object of both layers
// (CStratUnit, not owned) and adds what exists only during a mission: its field, the queue of
// atomic plans it carries out tick by tick, its present and planned state, its squad and slot, and
// its companions (character, status effects, AI). The unit manager creates, owns, ticks and deletes
// the units; a unit's id is its index there. Record "TactUnit". Main thread.
//
// An order never changes a unit at once: it cuts the plan, appends entries and closes the plan with
// an endless idle; the tick carries them out. The planned state replays the same stepping on a copy
// without effects, to tell where a player unit will stand once its plan is done.

#include "animation/velk/SFieldId.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/auras/AuraCaster.h"
#include "game/units/sight/CVisibilityManager.h"
#include "game/units/combat/CombatTypes.h"
#include "game/units/unit/MindControler.h"
#include "game/units/unit/UnitData.h"
#include "game/units/auras/CAuraManager.h"
#include "game/units/ai/CUnitAI.h"
#include "game/units/manager/UnitSquad.h"
#include "game/units/unit/CTactCharacter.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInventory;
class CItem;
class CNodeInfoBuilding;
class IAnimSubject;
class CMDSStream;
class CPlatformMng;
class CSceneObject;
class SceneNode;
class CStratUnit;
class CTactGame;
class CTactUnitAnimation;
class CUnitMng;
class CPlanMarkers;
class CSelectionMarker;

// What items do to the units they reach (the item effects' share of an attack): the damage of a
// blast to a unit it catches and the hits of a shot or blow. Nothing happens by default.
class IUnitItemEffects
{
public:
    virtual ~IUnitItemEffects() = default;
    virtual void ApplyBlastToUnit(CTactUnit& user, CTactUnit& unit, const Vector3& centre, int hits)
    {
        (void)user, (void)unit, (void)centre, (void)hits;
    }
    virtual void ApplyHit(CTactUnit& user, const CItem& weapon, CTactUnit& unit, int hits, bool special, int hardpoint)
    {
        (void)user, (void)weapon, (void)unit, (void)hits, (void)special, (void)hardpoint;
    }
    // The impact of a shot that hit no unit, the use of an item with no point, the ground effect of
    // a blast, and an item placed on a field (the default lets it go).
    virtual void ExplodeAt(CTactUnit& user, const CItem& weapon, const Vector3& point)
    {
        (void)user, (void)weapon, (void)point;
    }
    virtual void ApplyAreaOfUse(CTactUnit& user, const CItem& weapon) { (void)user, (void)weapon; }
    virtual void CreateGroundEffect(CTactUnit& user, const CItem& item, const SFieldId& field)
    {
        (void)user, (void)item, (void)field;
    }
    virtual void PlaceItem(CTactUnit& user, std::unique_ptr<CItem> item, const SFieldId& field, int side, float factor)
    {
        (void)user, (void)item, (void)field, (void)side, (void)factor;
    }
    // What a round that landed at the point does: to a unit there (weighted by the effect's area
    // kind and the distance), to the point itself, to the field under it. The source may be gone.
    virtual void ApplyItemAtPoint(CTactUnit* source, const CItem& item, CTactUnit& target, const Vector3& point,
                                  bool critical, int hits)
    {
        (void)source, (void)item, (void)target, (void)point, (void)critical, (void)hits;
    }
    virtual void ApplyPointEffect(CTactUnit* source, const CItem& item, const Vector3& point)
    {
        (void)source, (void)item, (void)point;
    }
    virtual void ApplyFieldEffect(CTactUnit* source, const CItem& item, const SFieldId& field)
    {
        (void)source, (void)item, (void)field;
    }
};

// What the mission's statistics hear of the units, by unit id: a unit put out of action by another,
// a player's unit spotting an enemy, a shot that hit or missed its target, an unhurt unit wounded
// by another's shot. Nothing by default.
class IUnitStatistics
{
public:
    virtual ~IUnitStatistics() = default;
    virtual void Incapacitated(int sourceId, int targetId) { (void)sourceId, (void)targetId; }
    virtual void Spotted(int sourceId, int targetId) { (void)sourceId, (void)targetId; }
    virtual void Shot(int shooterId, int targetId, bool missed) { (void)shooterId, (void)targetId, (void)missed; }
    virtual void Wounded(int sourceId, int targetId) { (void)sourceId, (void)targetId; }
};

// The tactical debug console's move-style setting (0 default; 2, 3 and 4 pick the move styles 4, 6
// and 2 of new move steps).
void SetMoveStyleSetting(int setting);
// The milliseconds the voice's rate limit reads (null: the system's tick count).
void SetUnitVoiceClock(uint32_t (*clock)());
// The voice's draws, a number from 0 to bound - 1: the chance of speaking and the variant (null:
// the voices' own generator, which no rule of the game draws from).
void SetUnitVoiceDice(int (*dice)(int bound));
int GetMoveStyleSetting();
// The next-step check's generator starts again from seed 1.
void ResetNextStepRandom();

class CTactUnit : public ISoldierPlayer
{
public:
    static constexpr int SLOTS = 7;

    CTactUnit(CUnitMng* unitMng, int id, CStratUnit* stratUnit);
    // For the record reader: no soldier, the plan and data made empty.
    CTactUnit();
    // A unit still placed is a consistency failure ("!Placed()").
    ~CTactUnit() override;
    CTactUnit(const CTactUnit&) = delete;
    CTactUnit& operator=(const CTactUnit&) = delete;

    // --- binding ------------------------------------------------------------------------------
    void Bind(CUnitMng* unitMng);
    // After a load, first: the unit takes its soldier (found by its soldier id) and the soldier's
    // and the ground's inventories. Then, once every unit, squad and node is back, AttachStratUnit:
    // the unit's parts take the unit again, the animation subject read with the unit goes to the
    // soldier (a subject of another kind than the soldier's is dropped), the planner of the
    // soldier's kind is the one the body takes when it is shown, the innate auras are cast anew and
    // the AI and the plan find their units again.
    void LinkSoldier(CStratUnit* stratUnit);
    void AttachStratUnit(CStratUnit* stratUnit);
    // The soldier is being deleted first: the unit lets go of him and of his inventory.
    void ForgetSoldier() override;
    CUnitMng* GetUnitMng() const { return m_unitMng; }
    CStratUnit* GetStratUnit() const { return m_stratUnit; }
    int GetId() const { return id; }

    // --- placement ----------------------------------------------------------------------------
    bool Place(const SFieldId& field, int dir);
    void Unplace();
    void InitPlan();
    bool CanStandAt(const SFieldId& field, bool checkOthers) const;
    bool CanStandAtForEvent(const SFieldId& field) const;
    bool IsPlaced() const { return placed; }

    // --- tick ---------------------------------------------------------------------------------
    void Update();
    void UpdatePlannedState();

    // --- state queries ------------------------------------------------------------------------
    bool IsAlive() const;
    bool IsUnhurt() const;
    int GetHealthState() const;   // 0 without health data
    bool CanAct() const;
    bool CanTakeOrders() const;
    bool IsPlayerControlled() const;
    bool IsOrigSquadPlayerControlled() const;
    bool IsAIControlled() const;
    bool IsPlacedPlayerUnit() const { return IsPlayerControlled() && placed; }
    bool IsLying() const { return falling || fallInfo.isFallingOrLying; }
    const SUnitSquad* GetSquad() const;
    int GetSide() const;
    bool IsHostileToPlayer() const;
    bool HasRelation1ToPlayer() const;
    bool IsHostileTo(int side) const;
    bool HasRelation0To(int side) const;
    bool HasRelationToPlayer(int value) const;
    bool IsHostileToUnit(const CTactUnit& other) const { return IsHostileTo(other.GetSide()); }
    bool HasRelation0ToUnit(const CTactUnit& other) const { return HasRelation0To(other.GetSide()); }
    int GetSlot() const { return slot; }
    void SetSlot(int s) { slot = s; }
    bool HasStepLength() const;
    bool IsNearShape(int shape, const Vector3& position, float distance) const;
    std::u16string GetName() const;
    // 0 the present state; 1 the planned state of a placed player unit (else the present); null otherwise.
    UnitPredictData* GetPredictData(int which) const;
    // Hand 2 the right hand, any other the left; with resolve, the item that fires in the current mode.
    CItem* GetHandItem(int hand, int which, bool resolve) const;
    Vector3 GetFieldPosition() const;
    Vector3 GetWorldPosition() const;
    // The world position as the aura casters read it, every caster of every unit each tick: worked
    // out once per game tick, field and footprint, and kept until one of them changes.
    const Vector3& GetTickWorldPosition() const;
    // The same in the given game tick (a caller that knows it saves the lookup).
    const Vector3& GetTickWorldPosition(int32_t tick) const
    {
        const STickPosition& kept = m_tickPosition;
        if (kept.valid && kept.tick == tick && placed && kept.field == currentData->field &&
            kept.shape == currentData->shapeId)
            return kept.position;
        return KeepTickWorldPosition(tick);
    }
    Vector3 GetModelPosition() const;
    Vector3 GetPlannedWorldPosition() const;
    // Where a plan entry or a predicted state puts the unit: its field and footprint (the animation
    // planners place the body by them).
    Vector3 GetEntryWorldPosition(const CAtomicPlan& entry) const;
    Vector3 GetPredictWorldPosition(const UnitPredictData& state) const;
    Vector3 GetShapeOffset(int shape, const SFieldId& field) const;
    bool UsesPlannedState(int which) const { return which == 0 ? ordersPending : which == 1; }
    int GetCurrentStand() const;
    int GetCurrentMoveMode() const;
    int GetMemorySize() const;
    void SetChanceInfo(int slot, float chanceWithOcclusion, float chance, bool isTarget);
    void SetColors(const float color[4], const float activeColor[4]);
    CTactCharacter& GetCharacter() { return tactCharacter; }
    CAuraManager& GetAuras() { return auraManager; }
    CUnitAI* GetAI() const { return AI.get(); }
    // What the status effects ask of the unit's statistics (game/units/auras/AuraUnitLinks.cpp):
    // the armour against a damage type, the recomputation of all statistics and of the movement
    // speed, a skill value; and the alarm of the squad's AI.
    float GetArmourCoeff(int damageType) const;
    void RecomputeAll();
    void RecomputeSpeed();
    float GetSkillValue(int skill) const;
    void AlarmSquad();
    // The debug view's text: name, model position and direction, then the plan's first 21
    // entries (action, length, start -> end, head action, shapes, both stances, fields).
    std::string GetDebugInfo() const;
    // The player's soldier speaks the situation type (codes 1 to 37) in his voice: only while the
    // player's option for the type is on, the unit is alive, not petrified and takes orders, and
    // (skipWhileSpeaking) is not speaking already; with the probability; rate limited: not when
    // any unit voiced the situation less than 500 ms ago. The variant differs from the unit's last
    // one of the situation when it can. True when the unit spoke.
    bool PlayExclamation(int situation, float probability, bool skipWhileSpeaking, bool rateLimited);

    // --- the plan (entries by absolute index) --------------------------------------------------
    CAtomicPlanQueue& GetPlan() { return *plan; }
    const CAtomicPlanQueue& GetPlan() const { return *plan; }
    CAtomicPlan* GetCurrentEntry() const { return plan->At(currentData->planIndex); }
    CAtomicPlan* GetCurrentEntryOf(int which) const;
    CAtomicPlan* GetLastEntry() const { return plan->Back(); }
    CAtomicPlan* GetNextEntry(int& index) const { return plan->At(++index); }
    CAtomicPlan* GetPreviousEntry(int& index) const { return plan->At(--index); }
    SFieldId GetLastPlannedField() const;
    int GetLastShape() const;
    // Empties the plan; the indices held into it (the current entry's, the last drawn one's, the
    // body's planner's) start again from the queue's begin index.
    void ClearPlan();
    void ForgetPlanIndices();
    int32_t CutPlanAt(int32_t tick);
    int32_t PlanFromNow();
    int32_t PlanFrom(bool queue, bool skipTurns);
    void UpdatePlanPreview();
    void CopyPlannedData();
    void RefreshPlannedData();
    void OnPlanEvent(int phase, bool planned);
    bool CheckNextStep(bool silent, int32_t tick);
    int GetActivityStatus() const;
    int GetEntryProgress() const;
    float GetSecondsUntilLastEntry() const;
    bool IsPlanContinuing() const;
    void RequestAttention(bool pause, bool moveCamera);

    // --- plan building (false or nothing appended when a precondition fails) -------------------
    bool AppendWait(int32_t ticks);
    bool AppendIdle();
    bool AppendMoveEnd();
    bool AppendStepTo(const SFieldId& target);
    bool AppendDoorUse(bool open, int doorId);
    bool AppendFireModeChange();
    bool AppendEquip(const SEquipTransaction& transaction, bool head);
    bool AppendKneel(int dir);
    bool AppendStand(int dir);
    bool AppendProne(int dir);
    bool AppendRiseFromProne(int dir);
    bool AppendRaiseWeapon(int dir, const CAttackParam* attack);
    bool AppendLowerWeapon(int dir);
    bool AppendTurn(int32_t ticks, int dir);
    bool AppendTurn30(int dir) { return AppendTurn(30, dir); }
    bool AppendMoveStep(int32_t ticks, const SFieldId& from, int dir, int mode, bool head);
    bool AppendDying(const SFieldId& field);
    bool AppendDead(const SFieldId& field);
    bool AppendEntry(int action, int32_t length, std::unique_ptr<CActionParam> param, const SStance& stance,
                     bool head = false);
    bool PlanStanceChange(const SStance& target, const CAttackParam* attack);
    // The posture new orders ask for: 1 kneeling for planning modes 1 and 3, 2 prone for 4, else 0.
    int PlanningPosture() const;
    bool PlanStanceForMode();
    bool PlanStanceForMove();
    void PlanStandUpAt(const SFieldId& field, int dir);
    void PlanFall(const Vector3& source, float strength);
    // The carry plans: lifted or put down by the carrier, linked to its id.
    void PlanLifted(int carrierId);
    void PlanPutDown(int carrierId, const SFieldId& field, int dir);

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // The steps after the record's keys: a placed unit's save writes its soldier's animation
    // subject as a HUMANOID (humanoid soldier) or SUBJECT block; its load reads the block into a
    // new subject of the unit's kind that the unit holds until AttachStratUnit. A unit without a
    // soldier's subject writes no block, and a load that finds none holds no subject.
    void WriteAnimationState();
    void ReadAnimationState();
    // The last voiced variant of every situation starts again from 0.
    void ResetExclamationVariants();

    // The building the unit stands in: the node tree's node, not owned (FindUnitBuildings of the
    // node information sets it). A node read with the unit from a save is held by the unit until
    // the tree's node takes its place.
    CNodeInfoBuilding* GetBuildingNode() const { return buildingNodeInfo; }
    void SetBuildingNode(CNodeInfoBuilding* node);
    CNodeInfoBuilding* buildingNodeInfo = nullptr;
    std::unique_ptr<CNodeInfoBuilding> readBuildingNodeInfo;
    // The animation subject read with the unit, until the soldier takes it.
    std::unique_ptr<IAnimSubject> heldSubject;

    // --- members (keys of the record where named so) -------------------------------------------
    CMDSStream* recordStream = nullptr;
    int32_t id = -1;
    int32_t stratId = -1;
    int32_t slot = -1;
    std::unique_ptr<GrData> grData;
    std::unique_ptr<UnitPredictData> currentData;
    std::unique_ptr<UnitPredictData> plannedData;
    int32_t lastUpdateTime = 0;
    SFallInfo fallInfo;
    bool isHumanoid = false;
    bool placed = false;
    bool dead = false;
    bool untouchable = false;
    int32_t defaultShapeId = 0;
    int32_t planingStanceMode = 2;
    int32_t planingAimMode = 0;
    bool ordersPending = false;
    int32_t actSquad = -1;
    int32_t origSquad = 0;
    std::unique_ptr<CUnitAI> AI;
    bool aiMark = false;
    uint8_t attention = 0;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float activeColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t find_idx = 0;
    int32_t lastNonchangedPlan = 0;
    bool falling = false;
    bool petrified = false;
    bool isEventUnit = false;
    bool unPlaceRequested = false;
    SUnitInfo unitInfo;
    bool isUnderCursor = false;
    int32_t numValidAttackInfos = 0;
    int32_t maxAttackInfoNumber = 0;
    int32_t maxAttackInfoChanceOcclusion = 0;
    int32_t maxAttackInfoChance = 0;
    bool attackInfosIsTarget = false;
    std::unique_ptr<CAtomicPlanQueue> plan;
    CAuraManager auraManager;
    AuraCaster auraCaster;
    CTactCharacter tactCharacter;
    MindControler mindControler;
    int32_t carriedBy = -1;
    int32_t carrying = -1;
    int32_t newEnemy = -1;
    int32_t lastHitTick = 0;
    bool selected = false;   // the selected look (ring) is on

    // --- combat (CTactUnit_Combat.cpp) --------------------------------------------------------
    // The outcome of one shot: the unit hit (the first along the unit list with a hit), the number
    // of rounds that hit it, the special-hit flag and where the shot lands.
    struct SShotResult
    {
        bool hit = false;
        int hitUnitId = -1;
        int hits = 0;
        bool special = false;
        Vector3 impact{0.0f, 0.0f, 0.0f};
    };
    // The direction 0..7 from one point to another, turned from dir; dir when they coincide.
    static int GetDirectionTo(const Vector3& from, const Vector3& to, int dir);
    // The shot, combat and miss draws start again from the seed (tests and replays).
    static void SeedCombatRandom(int32_t seed);
    bool GetAttackTargetPosition(const CAttackParam& param, Vector3& out) const;
    // The entry at the index and those up to the next item-use end face the target.
    void Aim(int entryIndex);
    Vector3 GetFirePoint() const;
    SShotResult ResolveShot(CAttackParam& param, const SAccuracyData& ammunition, int recoil, int roundCount,
                            int round, int shootingSkill, bool burst);
    Vector3 MissOffsetOnUnit(float chance, const CTactUnit& target) const;
    // The chance (0 ... 1) of the hand weapon's shot at the target, aimed at the body part (4: none).
    float GetHitChanceAgainst(const CTactUnit& target, int which, int aimMode, int bodyPart = 4);
    // The order-failure code of attacking the target (0: the four chances are shown, into shown).
    int ShowChancesAgainst(CTactUnit& target, int which, float shown[4] = nullptr);
    void NotifyDamaged(CTactUnit* source);
    // A hit from the attacker: the attacker is seen by this unit and an AI squad is alerted.
    void RememberAttacker(CTactUnit* attacker);
    void LogDeath() const;
    // A blast around the unit (an item it sets off on itself): the user dies, every other unit the
    // explosion catches takes the blast round by round; a unit hurt by more than a fifth of its
    // hit points is knocked down, the harder the nearer (2.0 at the centre, 0.2 at the effective
    // radius and beyond).
    struct SBlastHit
    {
        int unitId = -1;
        int hits = 0;
        float force = 0.0f;   // 0: not knocked down
    };
    // The item (the explosive; may be null) leaves its ground effect under the centre and is shown
    // exploding there.
    std::vector<SBlastHit> Blast(const SAccuracyData& explosion, float effectiveRadius, int roundCount,
                                 bool knocksDown, const CItem* item = nullptr);
    static float BlastKnockForce(float distance, float effectiveRadius);
    // What a blast does to the units it catches (the item effects); none: nothing. Not owned.
    static void SetItemEffects(IUnitItemEffects* effects);
    static IUnitItemEffects* GetItemEffects();
    // Where the units report what the mission's statistics count (not owned; null: nowhere).
    static void SetStatistics(IUnitStatistics* statistics);
    static IUnitStatistics* GetStatistics();
    // The attack entries (aim 21, item-use begin 22, use 23, end 24), each with a copy of the attack
    // and facing dir: the aim takes the right-hand weapon's aim time and needs that weapon and a
    // field other than a ladder; the use takes the fire mode's use time (45 when either gives none)
    // and prepares the slow projectile of a thrown item or a projectile weapon.
    bool AppendAim(int dir, const CAttackParam& attack);
    bool AppendUseBegin(int dir, const CAttackParam& attack);
    bool AppendUse(int dir, const CAttackParam& attack);
    bool AppendUseEnd(int dir, const CAttackParam& attack);
    // The item-use entry at the index carries out its attack with the item in the hand (2 right,
    // 1 left) at the plan event (thrown items at the middle, 2; all others at the first tick, 1):
    // a round is taken; a blow hits a target within reach; a shot is resolved, or its projectile
    // launched; a thrown item leaves the hand and flies, and the next of its kind is equipped when
    // nothing else is planned; a device scans or casts its status effect; a blast goes off around
    // the user. The planned state only takes the round or the thrown item.
    void ExecuteAttack(CItem* item, int hand, int event, int entryIndex, bool planned);
    // A shot of the weapon in the hand: the right hand resolves it and keeps the outcome in the
    // parameter, the left hand (both hands firing) takes that outcome; the unit hit takes the hits,
    // else the impact effects run where the shot landed.
    void ResolveShotWith(CAttackParam& param, CItem& weapon, int hand);
    // The five summaries of the attack infos: how many show chances, the largest count and chances,
    // whether any names the unit as its target.
    void SummariseAttackInfos();
    // The entry's prepared projectile takes flight (through its registration when it has one); the
    // parameter keeps its blast radius and no longer refers to it.
    void LaunchReservedProjectile(CAttackParam& param, const CItem* item);
    // The attack parameter goes: its registration is withdrawn.
    void ReleaseAttackRegistration(int paramId);
    // Body hardpoints by race and sub-race (else the default hardpoint, a console setting, 5) and
    // their world position; the hit reaction's force (0.6).
    static void SetDefaultHardpoint(int hardpoint);
    static int GetDefaultHardpoint();
    static void SetHitForce(float force);
    static float GetHitForce();
    int GetBodyHardpoint(int mode) const;
    Vector3 GetHardpointPosition(int mode) const;
    // The target of the attack entry at the index: a field's centre, the point, or the target's
    // hardpoint (only when it has a body).
    bool GetAttackTargetPoint(int entryIndex, Vector3& out) const;
    // Where the item in the hand aims at a unit or a field; (-15000000, ...) without an item.
    Vector3 GetAimPointOnUnit(const CTactUnit& target, int which, int hand, int mode) const;
    Vector3 GetAimPointOnField(const SFieldId& field, int which, int hand) const;
    // Whether the item reaches the point: a blow within 360, a throw over an arc, a shot on a free
    // line, bullets on a line of sight, each within the item's range (2000 when it names none);
    // CanAttackFrom asks it for the right-hand item from the state's position raised to the eyes.
    bool IsTargetInReach(const Vector3& from, const Vector3& to, const CItem* item, int which) const;
    bool CanAttackFrom(const Vector3& point, int which) const;
    // The spread of a shot at a point: across and up, each up to the distance / 10 x (1 - chance).
    Vector3 MissOffsetAtPoint(float chance, const Vector3& point) const;
    // Damage of a placed living unit (three layers); KillUnit adds what hit points are left;
    // MarkDead marks the unit dead for the statistics and the map.
    void AddDamage(int layer1, int layer2, int layer3);
    void KillUnit();
    void MarkDead();
    // The unit is hit: a player unit's voice and attention, the body's hit impulse from the source.
    void OnHit(float force, int32_t time, const Vector3& source, int hardpoint);
    // The attack entries' plan events (raise 18, aim 21, use begin 22, use 23, use end 24).
    void OnAttackEntryEvent(int entryIndex, int phase, bool planned);
    // A gun fire mode whose plan ends after the use end: the same attack is ordered again.
    bool RepeatAttack(int entryIndex);

    // --- equipment (CTactUnit_Equipment.cpp) --------------------------------------------------
    // Of the item that fires in the hand: its loaded rounds (0 without) and their capacity (1 without).
    int GetHandRounds(int hand, int which) const;
    int GetHandRoundCapacity(int hand, int which) const;
    // Ammunition for the weapon's current mode in a slot kind; FindAmmunition tries the belt, the
    // backpack and the right hand and names the slot kind it found it in.
    static const CItem* FindAmmunitionIn(int slotKind, CInventory& inventory, const CItem& weapon);
    static const CItem* FindAmmunition(const CItem& weapon, CInventory& inventory, int& slotKind);
    bool CanUseBothHands(int which) const;
    // The right hand's next fire mode (a left-hand twin follows), else the left hand's.
    void OnFireModeChange(int which);
    // After a thrown item left the empty right hand: the next of its kind is equipped behind the plan.
    bool ReequipSimilarWeapon(const CItem& item, CInventory& inventory);
    // Onto a field of the unit's present footprint, drawn at random among those whose pile takes it;
    // false (the item destroyed) when none does.
    bool DropItemToGround(std::unique_ptr<CItem> item);
    // Into the slot that suits the item (ammunition into the backpack); what it displaces, and the
    // item itself when it fits nowhere, goes to the ground under the unit. False when it was
    // destroyed because the ground refused it too.
    bool PickUpItem(std::unique_ptr<CItem> item);
    // The equipment entry's start: its transaction carried out on the state's inventory and the
    // ground under footprint 0 at the entry's field (moves, and a reload into the hand's weapon).
    void OnEquip(const CAtomicPlan& entry, int phase, int which);
    // A transaction that brings the item into the right hand (false when none can).
    bool PrepareEquipTransaction(SEquipTransaction& out, int itemId, bool usePlanned) const;

    // --- falls, lying and carrying (CTactUnit_Falls.cpp) --------------------------------------
    // The animation layer follows a falling body: the unit's field keeps up with it and the last
    // field where it could stand is remembered.
    void StartFallTracking(bool keepValid);
    bool TrackFall(const Vector3& testPoint, const Vector3& bodyPoint);
    // Where the unit gets up: by its last valid field, the nearest free field when that is taken.
    bool FindStandUpField(SFieldId& out) const;
    bool CanGetUp() const;
    bool CanBePickedUp() const;
    // Whether the lying (or just killed) unit leaves its equipment on the ground; never a drone.
    bool NeedsInventoryDrop(bool inventorySaved) const;
    // The carry links of a carried unit and its carrier (set while carried, cleared when put down).
    void LinkCarried(int carrierId, bool carried);
    // A lying unit leaves what it carries (hands, belt, backpack) on the fields of its footprint and
    // remembers it; getting up it takes back what is still there. False when nothing was dropped.
    bool DropInventory();
    void RestoreInventory();
    struct SSavedItem
    {
        int tagId = 0;
        int kind = 0;
        int x = 0;
        int y = 0;
    };
    std::vector<SSavedItem> savedInventory;   // not saved yet: a load finds it empty
    bool hasSavedInventory = false;
    // Every frame: a unit that has come to rest after its fall (lying, no longer falling, alive)
    // stops lying.
    void StopLying();
    // The unit's field follows its body's position.
    void SyncFieldToModel();
    // A lying body touched the ground: the body-impact sound of the surface there (false: none).
    bool PlayLandingSound(const Vector3& contact);
    // The plan events of standing up (13) and of the carry entries (26 to 30).
    void OnCarryEntryEvent(const CAtomicPlan& entry, int phase, bool planned);

    // --- the body on the screen (CTactUnit_Anim.cpp) -----------------------------------------
    // Once per frame for a placed unit: the soldier's animated body is built into the scene the
    // first time (when its sub-race names a skeleton type), its planner takes the current plan
    // each new tick and the body is posed at the animation time. Nothing without a scene.
    void UpdateVisual(CSceneObject* scene);
    // Whether the unit stands in the scene as an animated body (else it is drawn as a figure).
    bool HasBody() const;
    // The body leaves the scene and gives up its planner (the unit leaves the map).
    void ReleaseBody();
    // The animation clock: the game tick with its fraction in animation milliseconds.
    uint32_t GetAnimTime() const;
    std::unique_ptr<CTactUnitAnimation> animation;

    // --- the equipment window's view of one soldier -------------------------------------------
    // The node of the unit's selection ring in the scene (made by the unit's presentation; not
    // owned, null when there is none). HideSelectionMarker hides it.
    SceneNode* selectionMarkerNode = nullptr;
    void HideSelectionMarker();
    // --- presentation (CTactUnit_Presentation.cpp) --------------------------------------------
    // The frame's positions: a move step runs the selection point (and a non-humanoid's model)
    // from its field to the next, a dying unit sinks 50 below its field over its entry and a dead
    // one stays there; otherwise the model stands at the field's centre, the selection point at
    // the footprint's. The facing follows the stance.
    void UpdatePresentation();
    // The label point (model top + 30) projected by the scene's active camera into unitInfo; not
    // visible unless the player sees the unit.
    void UpdateLabel(CSceneObject* scene);
    void HideModel();
    void ShowModel();
    // The ray from o along v meets one of the body's vertical cylinders (one per circle of the
    // footprint in use, the unit's present height); d is the distance from o to the model point.
    bool HitTestBody(const Vector3& o, const Vector3& v, float& d) const;
    // Immediate-mode lines through the last valid fall point (green) and the last tested one (red).
    void DrawFallDebug() const;
    // An enemy's call the player hears: only for a unit the player sees and does not control.
    bool PlayEnemyExclamation(int situation, float probability, bool skipWhileSpeaking, bool rateLimited);
    // The footstep's volume by the running entry's movement mode (-1: silent).
    float GetFootstepVolume() const;
    // A footstep the animation planner places on the surface material, for a unit the player
    // controls or sees, at the volume of the movement mode (none when silent); sample picks the
    // material's variant.
    void PlayFootstep(int material, int sample);
    // The markers: the minimap marker (the player's or the enemy's model), the selection marker
    // in the slot's colour and the plan's markers; refreshed by who controls the unit, released
    // with it. All of them are nodes of the game's scene.
    bool CreateMinimapMarker(bool player);
    bool CreateSelectionMarker(bool recreate);
    void CreatePlanPreview();
    void RefreshMarkers();
    void RefreshMarkersShown(bool show);
    void ReleaseMarkers();
    void SetSelected(bool on);
    // The frame's marker places: the minimap marker (with showMarkers) and the selection marker;
    // the plan's markers are built again when the plan changed.
    void PlaceMarkers(bool showMarkers);
    // A new animation planner of the body's kind is made the body's and applied.
    void CreateAnimPlanner();
    // The ground's sound under the running entry's footprint (an item taken from or put on it).
    void PlayGroundSound();
    // --- firing display, the body's ray test, the turn preview and the shadow -------------------
    // What the screen and the loudspeakers show of a plan event of the present state: the aim's
    // weapon effects, the shots' flashes, tracers and sounds, the impact's sound, the model
    // re-attached after an equipment change (with the ground's sound) or a drone's mode change.
    void OnEntryPresentation(const CAtomicPlan& entry, int phase);
    // The soldier's models are built again in the scene they stand in (items changed hands).
    void AttachModel();
    // The aim effect of each hand's weapon at its fire point ("point-f").
    void AttachWeaponModels();
    // The flash, tracer and fire sound of the hand's weapon (2 right, 1 left).
    void ShowFiring(int hand);
    // The shot line of the right hand from its fire point to where the shot ends.
    void PrepareShotLine();
    // The hit's sound from the sound material of what was hit.
    void PlayImpactSound();
    // The world point of the hand item's "point-f" helper; the model point without one.
    Vector3 GetHandFirePoint(int hand) const;
    // Where the running attack's shot ended (false without a running attack).
    bool GetShotImpactPoint(Vector3& out) const;
    // Shows where the unit stands when its last entry turns to dir (the plan's final facing arrow);
    // -1 hides the preview.
    void PreviewTurn(int dir);
    // The ray against the body's physical capsules: 1 hit (point and distance), -1 miss, 0 no body.
    int RaycastBody(const Vector3& o, const Vector3& v, Vector3& point, float& d) const;
    // The four corners the blob shadow lies on (invalid corners at -15,000,000); the count valid.
    int GetShadowSupport(Vector3 points[4]) const;
    void PlaceShadow();
    // The corners of a field's block as the shadow last took them, kept for the target field (0)
    // and the present one (1): worked out again only when the field or the map differs.
    struct SShadowBlock
    {
        SFieldId field;
        const CPlatformMng* map = nullptr;
        Vector3 corners[4];
    };
    mutable SShadowBlock shadowBlocks[2];
    std::vector<SceneNode*> firingNodes;   // aim effects, flashes and tracers of the running attack
    bool turnPreviewShown = false;
    Vector3 turnPreviewPos{0.0f, 0.0f, 0.0f};
    float turnPreviewAngle = 0.0f;

    // The planners' two shadow hooks: the blob shadow goes off (a body thrown about by physics
    // casts none that lies still under it) and comes back; the frame leaves it off meanwhile.
    void SuspendShadow();
    void ResumeShadow();
    bool shadowSuspended = false;
    // Whether the body is animated this frame: placed, with a physical body, and the player's own,
    // standing on a ladder field or seen by the player.
    bool ShouldAnimate() const;
    // The animation subject stands at GrData.pos (the unit manager's last step of set-up).
    void SetSubjectToGrPos();
    // The present field's centre and the present footprint's offset on it, kept on the unit for
    // the frame and worked out again only when the field, the footprint or the map differs from
    // those they were taken for; placing and leaving the map drop them.
    struct SFieldPlace
    {
        Vector3 centre{0.0f, 0.0f, 0.0f};
        Vector3 offset{0.0f, 0.0f, 0.0f};
        SFieldId field;
        int32_t shape = -1;
        const CPlatformMng* map = nullptr;
        bool valid = false;   // the field lies on the map
    };
    const SFieldPlace& GetPresentFieldPlace() { return GetPresentFieldPlace(Platforms()); }
    const SFieldPlace& GetPresentFieldPlace(const CPlatformMng* map);   // the unit's own map
    void ForgetFieldPlace()
    {
        fieldPlace.map = nullptr;
        shadowBlocks[0].map = shadowBlocks[1].map = nullptr;
    }
    SFieldPlace fieldPlace;

    std::unique_ptr<CSelectionMarker> selectionMarker;
    std::unique_ptr<CPlanMarkers> planMarkers;
    // The plan changed since its markers were last built (set by the queue).
    bool planMarkersStale = true;
    // The colour of the unit's markers: its squad slot (0..6), -1 for a unit without one.
    int GetColorIndex() const { return slot >= 0 && slot < 7 ? slot : -1; }
    // The plan's markers are built again from the last index drawn (or kept when the plan was
    // cut), and that index moves to the plan's last entry.
    void RebuildPlanMarkers();
    int32_t presentationMoveStart = -1;    // the move step the presentation was set up for
    bool markersMade = false;              // the markers were made for the scene shown
    // The last variant voiced per situation index (own and enemy situations share it), one zero
    // entry per row of the larger of the two situation tables.
    std::vector<int16_t> situationVariants;

    // --- perception and attacks on the unit --------------------------------------------------
    CVisibilityManager visibility{this};
    std::vector<CAttackInfo> attackInfos;   // one element per attacker, kept by the projectile manager

private:
    // The position GetTickWorldPosition keeps, with the tick, field and footprint it was worked out for.
    struct STickPosition
    {
        bool valid = false;
        int32_t tick = 0;
        SFieldId field;
        int shape = -1;
        Vector3 position{0.0f, 0.0f, 0.0f};
    };
    mutable STickPosition m_tickPosition;
    const Vector3& KeepTickWorldPosition(int32_t tick) const;

    CPlatformMng* Platforms() const;
    int32_t GameTick() const;
    bool IsLadderField(const SFieldId& field, int shape) const;
    uint32_t CeilingBit(float height) const;
    bool IsOccupiedByOthers(const SFieldId& field, int shape, int32_t start, int32_t duration) const;
    // The other standing units that may reach a footprint on the field.
    void CollectOthersNear(const SFieldId& field, int shape, std::vector<int>& out) const;
    void ChooseDefaultShape();
    void StepPlan(UnitPredictData& d, bool planned);
    void UpdatePetrified();
    bool HandlePlanFailure(bool silent, int optionGroup, const char* event);
    void OnEntryAction(const CAtomicPlan& entry, int phase, bool planned, UnitPredictData& d);
    // The closed doors under the target footprints of the entry at the index and the next one open.
    void OpenDoorsOnEntries(int index);
    int StepAppendShape(int dir) const;

    CUnitMng* m_unitMng = nullptr;
    CStratUnit* m_stratUnit = nullptr;

    // The falls' helpers: the animation clock, the field below a point, the standing placement.
    int32_t AnimNow() const;
    bool FieldBelow(const Vector3& point, const SFieldId& hint, SFieldId& out) const;
    SFieldId StandingPlacement(const SFieldId& field, const Vector3& point) const;
    void TakeFallField(const SFieldId& field);
    bool AppendAttackEntry(int action, int32_t length, int dir, const CAttackParam& attack);
    // The voicing shared by the own and the enemy exclamations, for a row of the situation
    // table the caller has looked up: the rate limit on the manager's time of that row, a variant
    // other than the last, the time and variant kept, the sound played with the lips moving. The
    // own and the enemy calls keep their times in two tables of the manager and their samples in
    // two lists of the soldier.
    bool Exclaim(int index, bool rateLimited, int (CUnitMng::*lastTime)(int) const, void (CUnitMng::*setTime)(int, int),
                 int (CStratUnit::*sampleCount)(int) const, int (CStratUnit::*play)(int, int));
};
