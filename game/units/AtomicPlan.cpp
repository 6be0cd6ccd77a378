#include "game/units/AtomicPlan.h"

#include "game/units/CTactUnit.h"
#include "game/units/CUnitMng.h"

#include <algorithm>

namespace {

int32_t g_nextParamId = 0;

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

void CActionParam::SetNextId(int32_t id)
{
    g_nextParamId = id;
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

void CAtomicPlan::ShortenTo(int32_t tick)
{
    switch (action) {
    case PA_NOT_PLACED:
    case PA_WAIT:
    case PA_IDLE:
    case PA_DEAD:
    case PA_FALL:
        if (tick >= TICK_INFINITE)
            timeLength = TICK_INFINITE;
        else if (timeStart >= TICK_INFINITE)
            timeLength = TICK_INFINITE;
        else
            timeLength = std::max(0, tick - timeStart);
        break;
    default:
        break;
    }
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

void CAtomicPlanQueue::CutAfter(int index)
{
    if (Size() < 2 || !IsValid(index))
        return;
    m_entries.resize(m_head + size_t(index - m_begin + 1));
    Changed();
}

void CAtomicPlanQueue::Clear()
{
    m_begin += Size();
    m_entries.clear();
    m_head = 0;
    Changed();
}

void CAtomicPlanQueue::Changed()
{
    if (owner && owner->GetUnitMng())
        owner->GetUnitMng()->MarkPlanChanged(owner->GetId());
}

void CAtomicPlanQueue::PopFront()
{
    if (Size() == 0)
        return;
    m_entries[m_head].param.reset();
    ++m_head;
    ++m_begin;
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

void CAtomicPlanQueue::FixUpAfterLoad()
{
    CUnitMng* mng = owner ? owner->GetUnitMng() : nullptr;
    for (size_t k = m_head; k < m_entries.size(); ++k) {
        CAttackParam* a = m_entries[k].GetAttackParam();
        if (!a)
            continue;
        a->shooter = owner;
        a->targetUnit = mng ? mng->GetUnit(a->targetUnitId) : nullptr;
        if (!a->targetUnit)
            a->targetUnitId = -1;
        a->hitTargetUnit = mng ? mng->GetUnit(a->hitTargetUnitId) : nullptr;
        if (!a->hitTargetUnit)
            a->hitTargetUnitId = -1;
    }
}

int CAtomicPlanQueue::GetMemorySize() const
{
    return 32 + int(size_t(Size()) * sizeof(CAtomicPlan));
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
