#pragma once

// The mind of one tactical unit while it belongs to a computer-controlled squad. The squad AI
// gives it a squad-unit task (go to a node, guard a passage, follow a unit, fight, attack, heal,
// ...) and reads back its combat and healing findings; the unit AI turns the squad task into one
// concrete unit task at a time (idle, move, attack, heal), carries it out by planning its unit's
// atomic plans through the unit manager's orders, waits until the plan has run and thinks again
// every 10 to 19 ticks. Every draw comes from the squad manager's shared generator. Record
// "SquadAI" (the unit's "AI" slot). Main thread.

#include "animation/velk/SFieldId.h"

#include <cstdint>
#include <vector>

class CItem;
class CMDSStream;
class CNavGraphMng;
class CNavNode;
class CPassage;
class CSquadMng;
class CTactSquad;
class CTactUnit;
class CUnitMng;
class SquadAI;

// A weapon (or healing item) the AI has in mind: the slot kind of the item (4 the right hand,
// 6 the backpack, 39 none), the item's index within that slot, its mode and the aim mode.
struct SWeaponDesc
{
    static constexpr int NONE = 39;
    int locKind = NONE;
    int locIndex = -1;
    int modeIndex = -1;
    int aimMode = 0;

    bool IsSet() const { return locKind != NONE; }
    void Clear() { *this = SWeaponDesc(); }
    bool operator==(const SWeaponDesc& o) const
    {
        return locKind == o.locKind && locIndex == o.locIndex && modeIndex == o.modeIndex && aimMode == o.aimMode;
    }
};

// The bookkeeping of a task ("GT"): new, stopped (done), the limit of its time or failure count,
// the time or count so far and what is pending on it.
struct STaskState
{
    bool changed = true;
    bool finished = false;
    int32_t maxFailurePoints = 100;
    int32_t failurePoints = 0;
    int32_t hypFailurePoints = 0;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// Squad-unit task types.
enum SquadUnitTaskType
{
    SUT_NONE = 0,
    SUT_GO_TO_FIELD = 3,
    SUT_GO_TO_NODE = 4,
    SUT_GUARD_PASSAGE = 5,
    SUT_GUARD_PASSAGE_AWAY = 6,
    SUT_HEAL = 7,
    SUT_FIELD_AT_DISTANCE = 8,
    SUT_RANDOM_NODE_FIELD = 9,
    SUT_RANDOM_REACHABLE = 10,
    SUT_WITHDRAW = 11,
    SUT_FOLLOW = 12,
    SUT_FIGHT = 13,
    SUT_ATTACK = 14,
    SUT_LAST = 14
};

// What the squad asks of the unit. Each setter starts the bookkeeping afresh (new, limit 100).
struct SSquadUnitTask
{
    STaskState state;
    int32_t squadOrder = 0;
    int32_t type = SUT_NONE;
    SFieldId targetField;
    CNavNode* targetNode = nullptr;
    CPassage* targetPassage = nullptr;
    CTactUnit* targetUnit = nullptr;
    int32_t moveStance = 0;
    float idealDist = 0.0f;

    void SetIdle();
    void SetGoToField(const SFieldId& field, int stance);
    void SetGoToNode(CNavNode* node, int stance);
    // Guard the passage from its first node (5) or, facing away, from its second (6).
    void SetGuardPassage(CPassage* passage, int stance, float ideal, bool away);
    void SetHeal();
    void SetFieldAtDistance(const SFieldId& field, CNavNode* node, int stance, float ideal);
    void SetRandomNodeField(CNavNode* node, int stance);
    void SetRandomReachable();
    void SetWithdraw();
    void SetFollow(CTactUnit* unit, int stance, float ideal);
    void SetFight();
    void SetAttack();

private:
    void Start(int newType);
};

// Unit task types and wait types.
enum UnitTaskType
{
    UT_IDLE = 0,
    UT_MOVE = 1,
    UT_ATTACK = 2,
    UT_HEAL = 3
};
enum UnitWaitType
{
    WAIT_NONE = 0,
    WAIT_ALWAYS = 1,
    WAIT_TIME = 2,
    WAIT_PLAN = 3,
    WAIT_PLAN_AND_TIME = 4,
    WAIT_PLAN_OR_TIME = 5
};

// The concrete task the unit carries out.
struct SUnitTask
{
    STaskState state;
    bool fromSquad = false;
    int32_t type = UT_IDLE;
    SFieldId targetField;
    int32_t targetDirection = -1;
    CTactUnit* targetUnit = nullptr;
    int32_t moveStance = 0;
    int32_t waitType = WAIT_NONE;
    int32_t waitTime = 0;
};

class CUnitAI
{
public:
    // Bound to the unit (null for the record reader's empty slot).
    explicit CUnitAI(CTactUnit* unit = nullptr);
    CUnitAI(const CUnitAI&) = delete;
    CUnitAI& operator=(const CUnitAI&) = delete;

    void SetOwner(CTactUnit* unit) { m_unit = unit; }
    CTactUnit* GetOwner() const { return m_unit; }
    // A new mission or squad: findings, tasks and exclamations start again.
    void Reset();
    // After a load, when the unit is attached again: the squad links are refreshed and the saved
    // ids become links.
    void AfterLoad();

    // Re-reads the unit's squad and its AI; a change of squad drops the squad task's type.
    void RefreshSquadLink();
    // The squad the link names, looked up in the squad manager at every call: a squad the manager
    // has let go (a new mission, a load) is never reached through the link. Null: none.
    CTactSquad* GetSquad() const;

    // --- the squad AI's calls ---------------------------------------------------------------------
    void Tick();
    void UpdateDecisions();
    void CheckTaskProgress();

    // --- voice ------------------------------------------------------------------------------------
    // With the probability (a draw of 1 000 000) the unit speaks the exclamation.
    void SayAtRandom(int speech, float probability);
    // The squad's call-outs: recorded and spoken as SayAtRandom.
    void Exclaim(int situation, float probability) { SayAtRandom(situation, probability); }
    // Asked to step aside by a player's move (counted; the AI does not walk away yet).
    void MakeWay() { ++wayRequests; }

    // --- decisions and steps (public for the unit's tests) -----------------------------------------
    void Think();
    void PlanTask();
    void ExecuteTask();
    void DoMove();
    void DoAttack();
    void DoHeal();
    void DecideCombat();
    void DecideHealing();
    void ChooseConsideredWeapon();
    void Fight();
    void Withdraw();
    // The unit task starts as idle, new, limit 100.
    void ResetUnitTask();
    // Whether the current wait type still holds the unit back.
    bool IsWaiting() const;

    // Every other member of the squad stands at least the two footprint radii away in x or y.
    bool IsClearOfSquad(const SFieldId& field) const;
    // The item a description names in the unit's current inventory; null when it names none.
    CItem* GetItemByDesc(const SWeaponDesc& desc) const;
    // The unit's own speed-scaled step cost (1 without statistics).
    float MovementCost() const;

    // The ideal firing distance of an item's mode: a ranged item's accuracy x 100 (at most its range
    // - 1), a melee mode 90, a thrown item half its throwing range, anything else 500.
    static float GetIdealRange(const CItem& item, int mode);
    bool IsWeaponReady(const CItem& item, int mode) const;
    bool IsHealReady(const CItem& item, int mode) const;
    static bool IsMeleeMode(const CItem& item, int mode);
    // The first item of the right hand, the backpack or the belt with a mode of the effect: slot kind,
    // index in it, mode. False when none.
    bool FindHealItem(int effect, SWeaponDesc& out) const;
    // The healing items DecideHealing weighs, at most 10: the right hand's current mode when it
    // heals, then every healing mode of the backpack's items (the belt's are never weighed).
    std::vector<SWeaponDesc> HealCandidates() const;
    static bool CanStillHeal(const CTactUnit& healer, const CTactUnit& patient);

    // What an item use would bring, as the prediction answers: its code (0 feasible, 1 with a warning,
    // 2 and above refused), the outcome totals for the actor's side and the time it takes.
    struct SPrediction
    {
        int code = 2;
        float friendlyTotal = 0.0f;
        float hostileTotal = 0.0f;
        float timeCost = 0.0f;
        bool needsReload = false;
        float distance = 0.0f;
    };
    // An attack the AI weighed: its unit, the weapon, the field it would fire from and the target.
    struct SWeighedAttack
    {
        int unitId = -1;
        SWeaponDesc desc;
        SFieldId from;
        int targetId = -1;
    };
    // While a list is given, every attack the AI weighs is appended to it (a bench repeats the same
    // analyses in a plain loop); null: nothing is kept.
    static void SetWeighedAttacks(std::vector<SWeighedAttack>* list) { s_weighed = list; }

    // The one place the AI asks what using the described item from the field on the target brings.
    SPrediction Predict(const SWeaponDesc& desc, const SFieldId& from, CTactUnit& target, bool heal) const;

    // --- saving -----------------------------------------------------------------------------------
    // Links become ids (unknown: -1).
    void PrepareSave();
    // Ids become links: units through the unit manager, nodes and passages by their index in the
    // node tree's lists (none for an id outside them).
    void IdsToLinks();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // --- state (keys of the record where named so) -------------------------------------------------
    CMDSStream* recordStream = nullptr;
    int32_t unitId = -1;
    int32_t aiType = 0;
    int32_t thinkDelay = 0;
    SWeaponDesc curWeaponDesc;
    SWeaponDesc consideredWeaponDesc;
    SWeaponDesc bestHealingItemDesc;
    bool combatAvailable = false;
    float advanceNeed = 0.0f;
    bool allowedCombatMove = false;
    CTactUnit* bestEnemyForCurWeapon = nullptr;
    CTactUnit* bestEnemyForConsideredWeapon = nullptr;
    CTactUnit* myNearestEnemy = nullptr;
    bool healingAvailable = false;
    CTactUnit* myBestHealTarget = nullptr;
    bool weaponChangeRecommended = false;
    bool weaponChanged = false;
    SSquadUnitTask squadTask;
    SUnitTask unitTask;
    bool planBusy = false;

    // The ids that stand for the links in a save.
    int32_t bestEnemyForCurWeaponId = -1;
    int32_t bestEnemyForConsideredWeaponId = -1;
    int32_t myNearestEnemyId = -1;
    int32_t myBestHealTargetId = -1;
    int32_t squadTargetNodeId = -1;
    int32_t squadTargetPassageId = -1;
    int32_t squadTargetUnitId = -1;
    int32_t unitTargetUnitId = -1;

    struct SExclamation
    {
        int situation;
        float probability;
    };
    std::vector<SExclamation> exclaimed;   // every exclamation asked for (not saved)
    int wayRequests = 0;

private:
    CUnitMng* Units() const;
    CSquadMng* SquadMng() const;
    CNavGraphMng* Graph() const;
    int Random(int n) const;
    int32_t Now() const;
    std::vector<CTactUnit*> KnownEnemies() const;
    SFieldId HeadingField() const;
    // The fields the unit reaches within the ticks beyond the end of its plan; false when the search fails.
    bool ReachableFields(uint32_t ticks, std::vector<SFieldId>& out, std::vector<uint32_t>* costs) const;
    void SetMove(const SFieldId& field, int stance, int direction, int waitType);
    void SetIdle(int waitType, int waitTime);
    void SetAttackOn(CTactUnit* target, int waitType);
    bool PlanPause(int ticks);
    bool PickFreeField(CNavNode* node, SFieldId& out) const;
    void NudgeField(CNavNode* node, SFieldId& field, int excluded) const;
    float ScoreAttackFrom(const SWeaponDesc& desc, const SFieldId& from, CTactUnit& target, int inHand,
                          float pathTime, bool& usable) const;
    float AdvanceNeedOf(const SWeaponDesc& desc, CTactUnit* best, float distance) const;
    bool InInfluenceArea(const SFieldId& field) const;

    // That squad's AI; null without one.
    SquadAI* GetSquadAI() const;

    static inline std::vector<SWeighedAttack>* s_weighed = nullptr;

    CTactUnit* m_unit = nullptr;
    // The squad's index in the squad manager's list (its identity); -1 none.
    int m_squadIndex = -1;
    // The squad manager the link was last refreshed from, for an AI that has no unit to ask (a
    // record being written). The game lets its squad manager go after its units and their AI.
    CSquadMng* m_squads = nullptr;
};
