#include "game/units/unit/AtomicPlan.h"

#include "game/units/unit/CTactUnit.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/manager/CUnitMng.h"

#include <algorithm>

namespace {

int32_t g_nextParamId = 100;

}   // namespace

const char* PlanActionName(int action)
{
    static constexpr const char* NAMES[26] = {"U",  "N",  "W",  "DW",  "D",  "DD", "M",  "R",   "E",
                                              "ME", "T",  "UD", "F",   "SU", "SK", "KS", "KP",  "PK",
                                              "FT", "FW", "FU", "AIM", "IUB", "IU", "IUE", "CM"};
    return action >= 0 && action < 26 ? NAMES[action] : "u";
}

CActionParam::CActionParam(int k) : id(NextId()), kind(k) {}

CActionParam::CActionParam(const CActionParam& other) : id(NextId()), kind(other.kind) {}

int32_t CActionParam::NextId()
{
    return g_nextParamId++;
}

int32_t CActionParam::PeekNextId()
{
    return g_nextParamId;
}

void CActionParam::SetNextId(int32_t id)
{
    g_nextParamId = id;
}

CAttackParam::CAttackParam(CTactUnit* actor) : CActionParam(ATTACK), toDo(0), shooter(actor) {}

CAttackParam::CAttackParam(CTactUnit* actor, CTactUnit* target, int part)
    : CActionParam(ATTACK), toDo(3), shooter(actor), targetUnit(target), bodyPart(part)
{
    targetUnitId = target ? target->GetId() : -1;
}

CAttackParam::CAttackParam(CTactUnit* actor, const SFieldId& field, const Vector3& point)
    : CActionParam(ATTACK), toDo(1), shooter(actor), targetField(field), targetPoint(point)
{
}

CAttackParam::CAttackParam(CTactUnit* actor, const Vector3& point)
    : CActionParam(ATTACK), toDo(2), shooter(actor), targetPoint(point)
{
}

int CAttackParam::GetTargetUnitId() const
{
    return (toDo == 3 || toDo == 12) && targetUnit ? targetUnitId : -1;
}

// --- entries -----------------------------------------------------------------------------------

CAtomicPlan::CAtomicPlan(int a, int32_t start, int32_t length, std::unique_ptr<CActionParam> p,
                         const SStance& prev, const SStance& st, const SFieldId& f, const SFieldId& target,
                         int prevShape, int shape, bool repeat, bool head)
    : timeStart(start),
      timeLength(length == 0 ? 1 : length),
      action(a),
      param(std::move(p)),
      stance(st),
      prevStance(prev),
      headAction(head),
      autoRepeat(repeat),
      field(f),
      targetField(target),
      shapeId(shape),
      prevShapeId(prevShape)
{
}

CAtomicPlan::CAtomicPlan(const CAtomicPlan& o)
    : timeStart(o.timeStart),
      timeLength(o.timeLength),
      action(o.action),
      param(o.param ? o.param->Clone() : nullptr),
      stance(o.stance),
      prevStance(o.prevStance),
      headAction(o.headAction),
      autoRepeat(o.autoRepeat),
      field(o.field),
      targetField(o.targetField),
      shapeId(o.shapeId),
      prevShapeId(o.prevShapeId)
{
}

CAtomicPlan& CAtomicPlan::operator=(const CAtomicPlan& o)
{
    if (this != &o) {
        CAtomicPlan copy(o);
        *this = std::move(copy);
    }
    return *this;
}

void CAtomicPlan::SetEndTick(int32_t tick)
{
    switch (action) {
    case PA_NOT_PLACED:
    case PA_WAIT:
    case PA_IDLE:
    case PA_DEAD:
    case PA_FALL:
        if (tick >= TICK_INFINITE || timeStart >= TICK_INFINITE)
            timeLength = TICK_INFINITE;
        else
            timeLength = int32_t(std::max<int64_t>(0, int64_t(tick) - timeStart));
        break;
    default:
        break;
    }
}

void CAtomicPlan::Release()
{
    param.reset();
    timeStart = -1;
    timeLength = -1;
    action = PA_UNDEFINED;
    const int style = stance.moveStyle;
    stance = SStance{};
    stance.moveStyle = style;
    prevStance = SStance{};
    prevStance.moveStyle = style;
    headAction = true;
    autoRepeat = false;
    field = SFieldId();
    targetField = SFieldId();
    shapeId = 0;
    prevShapeId = 0;
}

// --- the queue ---------------------------------------------------------------------------------

void CAtomicPlanQueue::PushBack(CAtomicPlan entry)
{
    if (m_head > 0 && m_head * 2 >= m_entries.size()) {
        m_entries.erase(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(m_head));
        m_head = 0;
    }
    m_entries.push_back(std::move(entry));
    Changed();
}

void CAtomicPlanQueue::TruncateAfter(int32_t tick)
{
    if (Size() < 2)
        return;
    const int keep = FindIndexByTime(tick);
    const size_t kept = m_head + size_t(keep - m_begin + 1);
    while (m_entries.size() > kept) {
        m_entries.back().Release();
        m_entries.pop_back();
    }
    Changed();
}

void CAtomicPlanQueue::Clear()
{
    if (Size() < 1)
        return;
    for (size_t k = m_entries.size(); k-- > m_head;)
        m_entries[k].Release();
    m_entries.clear();
    m_head = 0;
    Changed();
}

void CAtomicPlanQueue::Changed()
{
    if (owner)
        owner->planMarkersStale = true;
    if (owner && owner->GetUnitMng())
        owner->GetUnitMng()->MarkPlanChanged(owner->GetId());
}

void CAtomicPlanQueue::PopFront()
{
    if (Size() == 0)
        return;
    m_entries[m_head].Release();
    ++m_head;
    ++m_begin;
}

int CAtomicPlanQueue::FindIndexByTime(int32_t tick) const
{
    if (Size() == 0)
        return -1;
    int found = m_begin;
    for (size_t k = m_head; k < m_entries.size(); ++k)
        if (uint32_t(m_entries[k].timeStart) < uint32_t(tick))
            found = m_begin + int(k - m_head);
    return found;
}

int CAtomicPlanQueue::FindPlanAt(int32_t tick) const
{
    // Entries follow each other in time: the candidates are those that start at the tick or before,
    // and the answer is the first of them still running at the tick. It lies near the front (the
    // running entry is the front), so the entries are walked from there.
    const auto first = m_entries.begin() + std::ptrdiff_t(m_head);
    for (auto k = first; k != m_entries.end() && k->timeStart <= tick; ++k) {
        const int32_t end = k->GetEnd();
        if (tick < end || end >= TICK_INFINITE)
            return m_begin + int(k - first);
    }
    return -1;
}

void CAtomicPlanQueue::ResolveUnitLinks()
{
    CUnitMng* mng = owner ? owner->GetUnitMng() : nullptr;
    for (size_t k = m_head; k < m_entries.size(); ++k) {
        CAtomicPlan& e = m_entries[k];
        // A save keeps no link of the carry entries: the unit's own carry state names the other.
        if (e.action >= PA_LIFTED && e.action < PA_COUNT && !e.param && owner) {
            const int other = e.action == PA_PICK_UP || e.action == PA_PUT_DOWN_CARRIED ? owner->carrying
                                                                                          : owner->carriedBy;
            e.param = std::make_unique<CUnitLinkParam>(other);
        }
        CAttackParam* a = e.GetAttackParam();
        if (!a)
            continue;
        a->shooter = owner;
        a->shooterId = owner ? owner->GetId() : -1;
        a->targetUnit = mng && a->targetUnitId >= 0 ? mng->GetUnit(a->targetUnitId) : nullptr;
        if (!a->targetUnit)
            a->targetUnitId = -1;
        a->hitTargetUnit = mng && a->hitTargetUnitId >= 0 ? mng->GetUnit(a->hitTargetUnitId) : nullptr;
        if (!a->hitTargetUnit)
            a->hitTargetUnitId = -1;
    }
}

void CAtomicPlanQueue::ResolveAttackRegistrations()
{
    CUnitMng* mng = owner ? owner->GetUnitMng() : nullptr;
    CProjectileMng* projectiles = mng ? mng->GetProjectileMng() : nullptr;
    for (size_t k = m_head; k < m_entries.size(); ++k) {
        CAttackParam* a = m_entries[k].GetAttackParam();
        if (!a || a->slowProjId == 0)
            continue;
        a->slowProj = projectiles ? projectiles->FindPrepared(a->slowProjId) : nullptr;
        if (!a->slowProj && projectiles)
            a->slowProj = projectiles->FindLaunched(a->slowProjId);
        if (!a->slowProj)
            a->slowProjId = 0;
    }
}

int CAtomicPlanQueue::GetMemorySize() const
{
    int size = 32;
    for (size_t k = m_head; k < m_entries.size(); ++k)
        size += m_entries[k].GetMemorySize();
    return size;
}

// --- costs -------------------------------------------------------------------------------------

int TurnCost(int from, int to)
{
    int c = to - from;
    if (c > 4)
        c -= 8;
    if (c < -4)
        c += 8;
    if (c == 0)
        return 0;
    return (c >= -2 && c <= 2) ? 30 : 60;
}

int StanceChangeCost(const SStance& from, const SStance& to)
{
    SStance s = from;
    int cost = 0;
    if (s.IsMoving() && !to.IsMoving())
        cost += 12;
    if (s.attack && !to.attack) {
        cost += 15;
        s.attack = 0;
    }
    if (s.stand == 0 && s.dir != to.dir)
        cost += TurnCost(s.dir, to.dir), s.dir = to.dir;
    if (s.stand != to.stand) {
        if (s.stand == 0)
            cost += 30, s.stand = 1;
        else if (s.stand == 2)
            cost += 60, s.stand = 1;
    }
    if ((s.stand == 1 || s.stand == 2) && s.dir != to.dir)
        cost += TurnCost(s.dir, to.dir), s.dir = to.dir;
    if (s.stand != to.stand)
        cost += to.stand == 2 ? 60 : 30;
    if (to.attack && !s.attack)
        cost += 15;
    return cost;
}
