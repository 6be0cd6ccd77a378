#pragma once

// The pieces of a tactical unit's plan: the stance record, the action parameters, one atomic plan
// entry and the queue of entries addressed by absolute index. Ticks are game ticks; TICK_INFINITE
// (0xFFFFFFF) means "never" and every sum or difference with it stays infinite. Main thread.

#include "game/items/SEquipTransaction.h"
#include "animation/velk/SFieldId.h"
#include "game/tact/core/TactUtils.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <vector>
#include <memory>

class CMDSStream;
class CSlowProjectile;
class CTactUnit;

// The action codes of plan entries.
enum EPlanAction
{
    PA_UNDEFINED = 0,
    PA_NOT_PLACED = 1,
    PA_WAIT = 2,
    PA_IDLE = 3,
    PA_DYING = 4,
    PA_DEAD = 5,
    PA_MOVE = 6,
    PA_TURN = 7,
    PA_EQUIP = 8,
    PA_MOVE_END = 9,
    PA_STEP_TO = 10,
    PA_USE_DOOR = 11,
    PA_FALL = 12,
    PA_STAND_UP = 13,
    PA_STAND_TO_KNEEL = 14,
    PA_KNEEL_TO_STAND = 15,
    PA_KNEEL_TO_PRONE = 16,
    PA_PRONE_TO_KNEEL = 17,
    PA_RAISE_WEAPON = 18,
    PA_WEAPON_RESERVED = 19,
    PA_LOWER_WEAPON = 20,
    PA_AIM = 21,
    PA_USE_BEGIN = 22,
    PA_USE = 23,
    PA_USE_END = 24,
    PA_FIRE_MODE = 25,
    PA_LIFTED = 26,
    PA_PUT_DOWN = 27,
    PA_CARRIED = 28,
    PA_PICK_UP = 29,
    PA_PUT_DOWN_CARRIED = 30,
    PA_COUNT = 31
};

// The short debug name of an action ("U", "N", "W", ...); "u" for the codes from 26 on.
const char* PlanActionName(int action);

// The end of a span: AddTicks in a form the compiler can inline, since the plan stepping asks it
// several times per unit and tick. Infinite when either is infinite; the sum held at infinite.
inline int32_t PlanEnd(int32_t start, int32_t length)
{
    if (start >= TICK_INFINITE || length >= TICK_INFINITE)
        return TICK_INFINITE;
    const int64_t sum = int64_t(start) + length;
    return sum >= TICK_INFINITE ? TICK_INFINITE : int32_t(sum);
}

// A unit's posture: stand 0 standing, 1 kneeling, 2 prone; attack 0 lowered, 1 raised; move 0 not
// moving, 1..4 the movement mode of a step; dir 0..7 clockwise from +y, -1 none; moveStyle the
// animation variant of move steps. Record "SStance".
struct SStance
{
    int stand = 0;
    int attack = 0;
    int move = 0;
    int dir = -1;
    int moveStyle = 0;

    bool operator==(const SStance&) const = default;
    // Moving as the plan costs and the stance planner see it: mode 1 while not prone, or 2 or 3.
    bool IsMoving() const { return (move == 1 && stand != 2) || move == 2 || move == 3; }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// --- action parameters -------------------------------------------------------------------------

class CActionParam
{
public:
    enum Kind { ATTACK = 1, EQUIP = 2, DOOR = 3, FALL = 4, LINK = 5 };

    explicit CActionParam(int kind);
    CActionParam(const CActionParam& other);
    CActionParam& operator=(const CActionParam&) = delete;
    virtual ~CActionParam() = default;
    virtual std::unique_ptr<CActionParam> Clone() const = 0;
    // The object's own size, for the memory reports.
    virtual int GetMemorySize() const = 0;

    // The class-wide counter every new parameter takes its id from (100 at start; a save keeps it
    // as "lastId").
    static int32_t NextId();
    static int32_t PeekNextId();
    static void SetNextId(int32_t id);
    // Record "CActionParam": "lastId", "id", "type".
    int LoadSaveBase(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t id = 0;
    int32_t kind = 0;
};

// The attack of a plan entry. toDo: 0 none, 1 a field (with its point), 2 a point, 3 and 12 a unit,
// 5 not set yet.
class CAttackParam : public CActionParam
{
public:
    CAttackParam() : CActionParam(ATTACK) {}
    // No target: toDo 0.
    explicit CAttackParam(CTactUnit* actor);
    // A unit (toDo 3) and the body part aimed at.
    CAttackParam(CTactUnit* actor, CTactUnit* target, int bodyPart);
    // A field and its point (toDo 1).
    CAttackParam(CTactUnit* actor, const SFieldId& field, const Vector3& point);
    // A point (toDo 2).
    CAttackParam(CTactUnit* actor, const Vector3& point);
    // A copy takes a fresh id and is never registered; it links the same prepared projectile but
    // leaves it to the original, which withdraws it when it goes (a projectile prepared for the
    // copy itself is the copy's).
    CAttackParam(const CAttackParam& other);
    ~CAttackParam() override;
    std::unique_ptr<CActionParam> Clone() const override { return std::make_unique<CAttackParam>(*this); }
    int GetMemorySize() const override { return int(sizeof(CAttackParam)); }
    // The target unit's id for the unit attacks (3 and 12) with a target; -1 otherwise.
    int GetTargetUnitId() const;
    // The prepared projectile is this parameter's own (not one it was copied with).
    bool OwnsProjectile() const { return slowProjId > 0 && slowProjId != m_inheritedProjId; }
    // The point of no place: the target and direction points of a parameter that has none.
    static Vector3 InvalidPoint() { return Vector3(-15000000.0f, -15000000.0f, -15000000.0f); }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t toDo = 5;
    CTactUnit* shooter = nullptr;   // the actor
    int32_t shooterId = -1;         // not saved: the owner of the plan is the actor
    CTactUnit* targetUnit = nullptr;
    int32_t targetUnitId = -1;
    SFieldId targetField;
    Vector3 targetPoint{-15000000.0f, -15000000.0f, -15000000.0f};
    Vector3 dirPoint{-15000000.0f, -15000000.0f, -15000000.0f};
    int32_t aimMode = 2;
    bool registered = false;
    CSlowProjectile* slowProj = nullptr;
    int32_t slowProjId = 0;
    int32_t bodyPart = 4;   // 0 head, 1 arm, 2 leg, 3 body, 4 none; not saved
    bool hit = false;
    CTactUnit* hitTargetUnit = nullptr;
    int32_t hitTargetUnitId = -1;
    int32_t pelletCount = 0;
    int32_t round = 0;
    int32_t matId = -1;   // the surface material where it landed
    bool twoWeaponsUsed = false;
    bool criticalHit = false;
    // Not saved: the attack kind the order gave, the area radius of its mode and where it landed.
    int32_t attackKind = 0;
    float areaRadius = 0.0f;
    Vector3 impactPoint{0.0f, 0.0f, 0.0f};

private:
    int32_t m_inheritedProjId = 0;
};

class CEquipParam : public CActionParam
{
public:
    CEquipParam() : CActionParam(EQUIP) {}
    explicit CEquipParam(const SEquipTransaction& t) : CActionParam(EQUIP), transaction(t), reload(t.reload) {}
    CEquipParam(const CEquipParam& other) = default;
    std::unique_ptr<CActionParam> Clone() const override { return std::make_unique<CEquipParam>(*this); }
    int GetMemorySize() const override { return int(sizeof(CEquipParam)); }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    SEquipTransaction transaction;
    bool reload = false;
};

class CUseDoorParam : public CActionParam
{
public:
    CUseDoorParam() : CActionParam(DOOR) {}
    CUseDoorParam(bool openDoor, int door) : CActionParam(DOOR), open(openDoor), doorId(door) {}
    CUseDoorParam(const CUseDoorParam& other) = default;
    std::unique_ptr<CActionParam> Clone() const override { return std::make_unique<CUseDoorParam>(*this); }
    int GetMemorySize() const override { return int(sizeof(CUseDoorParam)); }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool open = true;
    int32_t doorId = -1;
};

class CFallParam : public CActionParam
{
public:
    CFallParam() : CActionParam(FALL) {}
    CFallParam(const Vector3& source, float strength, int bone)
        : CActionParam(FALL), hitBoneId(bone), sourceOfImpulse(source), strengthOfImpulse(strength)
    {
    }
    CFallParam(const CFallParam& other) = default;
    std::unique_ptr<CActionParam> Clone() const override { return std::make_unique<CFallParam>(*this); }
    int GetMemorySize() const override { return int(sizeof(CFallParam)); }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t hitBoneId = -1;
    Vector3 sourceOfImpulse{0.0f, 0.0f, 0.0f};
    float strengthOfImpulse = 0.0f;
};

class CUnitLinkParam : public CActionParam
{
public:
    explicit CUnitLinkParam(int unit = -1) : CActionParam(LINK), unitId(unit) {}
    CUnitLinkParam(const CUnitLinkParam& other) = default;
    std::unique_ptr<CActionParam> Clone() const override { return std::make_unique<CUnitLinkParam>(*this); }
    int GetMemorySize() const override { return int(sizeof(CUnitLinkParam)); }

    int32_t unitId = -1;
};

// --- one entry ---------------------------------------------------------------------------------

// Record "CAtomicPlan".
class CAtomicPlan
{
public:
    CAtomicPlan() = default;
    // A length of 0 becomes 1.
    CAtomicPlan(int action, int32_t start, int32_t length, std::unique_ptr<CActionParam> param,
                const SStance& prevStance, const SStance& stance, const SFieldId& field, const SFieldId& targetField,
                int prevShape, int shape, bool autoRepeat, bool headAction);
    CAtomicPlan(const CAtomicPlan& other);
    CAtomicPlan& operator=(const CAtomicPlan& other);
    CAtomicPlan(CAtomicPlan&&) noexcept = default;
    CAtomicPlan& operator=(CAtomicPlan&&) noexcept = default;
    ~CAtomicPlan() = default;

    int32_t GetEnd() const { return PlanEnd(timeStart, timeLength); }
    // Actions 1, 2, 3, 5 and 12: the length becomes max(0, tick - start), infinite for an infinite
    // tick; the others keep theirs.
    void SetEndTick(int32_t tick);
    void SetPrevDir(int dir) { prevStance.dir = dir; }
    void ClearAutoRepeat() { autoRepeat = false; }
    // Deletes the parameter and resets the entry.
    void Release();
    int GetMemorySize() const { return 120 + (param ? param->GetMemorySize() : 0); }
    CAttackParam* GetAttackParam() const
    {
        return param && param->kind == CActionParam::ATTACK ? static_cast<CAttackParam*>(param.get()) : nullptr;
    }
    template <class T>
    T* GetParam(int k) const
    {
        return param && param->kind == k ? static_cast<T*>(param.get()) : nullptr;
    }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t timeStart = -1;
    int32_t timeLength = -1;
    int32_t action = PA_UNDEFINED;
    std::unique_ptr<CActionParam> param;
    SStance stance;
    SStance prevStance;
    bool headAction = true;
    bool autoRepeat = false;
    SFieldId field;
    SFieldId targetField;
    int32_t shapeId = 0;
    int32_t prevShapeId = 0;
};

// --- the queue ---------------------------------------------------------------------------------

// The unit's plan: entries beginIndex .. beginIndex + size - 1 by absolute index; the running entry
// is the front. Record "TactUnit" holding "beginIndex", "size" and the entries.
class CAtomicPlanQueue
{
public:
    int32_t Begin() const { return m_begin; }
    int32_t Size() const { return int32_t(m_entries.size() - m_head); }
    int32_t Last() const { return m_begin + Size() - 1; }
    bool IsValid(int index) const { return index >= m_begin && index <= Last(); }
    // Null outside the queue. A pointer stays valid until the next PushBack.
    CAtomicPlan* At(int index) { return IsValid(index) ? &m_entries[m_head + size_t(index - m_begin)] : nullptr; }
    const CAtomicPlan* At(int index) const
    {
        return IsValid(index) ? &m_entries[m_head + size_t(index - m_begin)] : nullptr;
    }
    CAtomicPlan* Back() { return Size() > 0 ? &m_entries.back() : nullptr; }
    const CAtomicPlan* Back() const { return Size() > 0 ? &m_entries.back() : nullptr; }

    // Adding, cutting, clearing and reading entries tell the owner's manager that the plan's fields
    // changed and mark the owner's plan markers for building again (the front going does neither).
    void PushBack(CAtomicPlan entry);
    // Entries after the one holding the tick go (the last first); nothing with fewer than 2 entries.
    void TruncateAfter(int32_t tick);
    // Empties the queue. beginIndex stays: the next entry takes the index the first one had, so
    // whoever holds an absolute index of this plan starts again from Begin().
    void Clear();
    // The front entry goes, beginIndex + 1.
    void PopFront();
    // The absolute index of the last entry starting before the tick (starts compared unsigned, so
    // an unset start of -1 is never before anything); the first entry when none does; -1 when empty.
    int FindIndexByTime(int32_t tick) const;
    // The absolute index of the entry running at the tick, -1 when none (the path search's lookup).
    int FindPlanAt(int32_t tick) const;
    // After a load: attack parameters get their actor and unit pointers back from the ids (an id
    // naming no unit becomes -1).
    void ResolveUnitLinks();
    // After a load, from the projectile manager: attack parameters get their prepared projectile
    // back from its id; an id the manager does not know is cleared.
    void ResolveAttackRegistrations();
    int GetMemorySize() const;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CTactUnit* owner = nullptr;

private:
    // The owner's manager and plan markers hear of the change.
    void Changed();

    // The entries from m_head on are the queue; the finished ones before it are dropped in one go
    // when they are at least half of the storage (the front goes every few ticks, the back grows).
    int32_t m_begin = 0;
    size_t m_head = 0;
    std::vector<CAtomicPlan> m_entries;
};

// Plan costs in ticks, for the orders' estimates.
int TurnCost(int from, int to);
int StanceChangeCost(const SStance& from, const SStance& to);
