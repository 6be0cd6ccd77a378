/*
 * Holds a unit AI's task setters, its links to the squad and its preparation for saving; the
 * thinking itself is not done here. A setter wipes the squad task through Start and then fills in
 * what its type needs. The squad manager is reached through the unit's manager, or through the
 * remembered one when there is no unit, and it supplies the squad, the node graph and the random
 * draws. For a save PrepareSave turns pointers into ids, and after a load IdsToLinks turns them
 * back.
 */
#include "game/units/ai/CUnitAI.h"

#include "game/map/paths/CNavGraphMng.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/SquadAI.h"
#include "game/units/unit/CTactUnit.h"

// --- tasks ----------------------------------------------------------------------------------------

void SSquadUnitTask::Start(int newType)
{
    // Everything but squadOrder returns to its default, so targets of an earlier task cannot leak
    // into the new one. For the same reason a setter has to call Start before it writes its own
    // fields.
    const int32_t order = squadOrder;
    *this = SSquadUnitTask();
    squadOrder = order;
    type = newType;
}

void SSquadUnitTask::SetIdle()
{
    Start(SUT_NONE);
}

void SSquadUnitTask::SetGoToField(const SFieldId& field, int stance)
{
    Start(SUT_GO_TO_FIELD);
    targetField = field;
    moveStance = stance;
}

void SSquadUnitTask::SetGoToNode(CNavNode* node, int stance)
{
    Start(SUT_GO_TO_NODE);
    targetNode = node;
    moveStance = stance;
}

void SSquadUnitTask::SetGuardPassage(CPassage* passage, int stance, float ideal, bool away)
{
    Start(away ? SUT_GUARD_PASSAGE_AWAY : SUT_GUARD_PASSAGE);
    targetPassage = passage;
    // The node follows the side being guarded: the passage's far end when facing away, its near
    // end otherwise. A null passage leaves the node null too.
    targetNode = passage ? (away ? passage->to : passage->from) : nullptr;
    moveStance = stance;
    idealDist = ideal;
}

void SSquadUnitTask::SetHeal()
{
    Start(SUT_HEAL);
}

void SSquadUnitTask::SetFieldAtDistance(const SFieldId& field, CNavNode* node, int stance, float ideal)
{
    Start(SUT_FIELD_AT_DISTANCE);
    targetField = field;
    targetNode = node;
    moveStance = stance;
    idealDist = ideal;
}

void SSquadUnitTask::SetRandomNodeField(CNavNode* node, int stance)
{
    Start(SUT_RANDOM_NODE_FIELD);
    targetNode = node;
    moveStance = stance;
}

void SSquadUnitTask::SetRandomReachable()
{
    Start(SUT_RANDOM_REACHABLE);
}

void SSquadUnitTask::SetWithdraw()
{
    Start(SUT_WITHDRAW);
}

void SSquadUnitTask::SetFollow(CTactUnit* unit, int stance, float ideal)
{
    Start(SUT_FOLLOW);
    targetUnit = unit;
    moveStance = stance;
    idealDist = ideal;
}

void SSquadUnitTask::SetFight()
{
    Start(SUT_FIGHT);
}

void SSquadUnitTask::SetAttack()
{
    Start(SUT_ATTACK);
}

// --- the unit AI ----------------------------------------------------------------------------------

CUnitAI::CUnitAI(CTactUnit* unit) : m_unit(unit)
{
    if (unit) {
        unitId = unit->id;
        RefreshSquadLink();
    }
}

void CUnitAI::Reset()
{
    curWeaponDesc.Clear();
    consideredWeaponDesc.Clear();
    bestHealingItemDesc.Clear();
    combatAvailable = allowedCombatMove = healingAvailable = false;
    weaponChangeRecommended = weaponChanged = false;
    advanceNeed = 0.0f;
    bestEnemyForCurWeapon = bestEnemyForConsideredWeapon = myNearestEnemy = myBestHealTarget = nullptr;
    // The squad's order survives the reset, as it does in SSquadUnitTask::Start.
    const int32_t order = squadTask.squadOrder;
    squadTask = SSquadUnitTask();
    squadTask.squadOrder = order;
    unitTask = SUnitTask();
    thinkDelay = 0;
    planBusy = false;
    exclaimed.clear();
    wayRequests = 0;
    RefreshSquadLink();
}

void CUnitAI::AfterLoad()
{
    IdsToLinks();
}

CUnitMng* CUnitAI::Units() const
{
    return m_unit ? m_unit->GetUnitMng() : nullptr;
}

CSquadMng* CUnitAI::SquadMng() const
{
    CUnitMng* units = Units();
    // Without a unit there is no manager to ask, so the one remembered by RefreshSquadLink is
    // used.
    if (!units)
        return m_squads;
    const IUnitSquadSource* source = units->GetSquadSource();
    // The cast gives null when the source is some other kind of squad source, and callers then
    // behave as if there were no squads.
    return const_cast<CSquadMng*>(dynamic_cast<const CSquadMng*>(source));
}

CNavGraphMng* CUnitAI::Graph() const
{
    CSquadMng* squads = SquadMng();
    return squads ? squads->GetNavGraph() : nullptr;
}

int CUnitAI::Random(int n) const
{
    // Returns before any draw, so an empty range does not advance the shared generator.
    if (n <= 0)
        return 0;
    CSquadMng* squads = SquadMng();
    return squads ? squads->Random(n) : 0;
}

int32_t CUnitAI::Now() const
{
    CUnitMng* units = Units();
    return units ? units->GetGameTick() : 0;
}

CTactSquad* CUnitAI::GetSquad() const
{
    CSquadMng* squads = m_squadIndex >= 0 ? SquadMng() : nullptr;
    return squads ? squads->GetSquad(m_squadIndex) : nullptr;
}

SquadAI* CUnitAI::GetSquadAI() const
{
    CTactSquad* squad = GetSquad();
    return squad ? squad->AI.get() : nullptr;
}

void CUnitAI::RefreshSquadLink()
{
    CSquadMng* squads = SquadMng();
    const CTactSquad* squad = squads && m_unit ? squads->GetSquad(m_unit->actSquad) : nullptr;
    const int index = squad ? m_unit->actSquad : -1;
    // Remembered only while a unit is there to ask; without one, squads already came from
    // m_squads.
    if (m_unit)
        m_squads = squads;
    // Only leaving a known squad drops the task. Going from no link (-1) to a squad keeps its
    // type, and the targets are left in place in either case.
    if (m_squadIndex >= 0 && index != m_squadIndex)
        squadTask.type = SUT_NONE;
    m_squadIndex = index;
}

void CUnitAI::SayAtRandom(int speech, float probability)
{
    // Recorded before the draw, so the list also holds exclamations that were never spoken.
    exclaimed.push_back({speech, probability});
    // With probability 0.25 the draws 0 to 249999 speak and the rest stay silent; 0 never speaks.
    // Without a squad manager Random answers 0, so any probability of at least one in a million
    // speaks.
    if (Random(1000000) >= int(probability * 1000000.0f))
        return;
    if (m_unit)
        m_unit->PlayExclamation(speech, 1.0f, true, true);
}

// --- saving ---------------------------------------------------------------------------------------

void CUnitAI::PrepareSave()
{
    auto unitOf = [](const CTactUnit* u) { return u ? u->id : -1; };
    if (m_unit)
        unitId = m_unit->id;
    bestEnemyForCurWeaponId = unitOf(bestEnemyForCurWeapon);
    bestEnemyForConsideredWeaponId = unitOf(bestEnemyForConsideredWeapon);
    myNearestEnemyId = unitOf(myNearestEnemy);
    myBestHealTargetId = unitOf(myBestHealTarget);
    squadTargetUnitId = unitOf(squadTask.targetUnit);
    unitTargetUnitId = unitOf(unitTask.targetUnit);
    // Nodes and passages are saved as positions in the graph's lists. They stay -1 when there is
    // no graph or the target is not in it.
    squadTargetNodeId = -1;
    squadTargetPassageId = -1;
    if (const CNavGraphMng* graph = Graph()) {
        const auto& nodes = graph->GetNodes();
        const auto& passages = graph->GetPassages();
        for (size_t i = 0; i < nodes.size(); ++i)
            if (squadTask.targetNode && nodes[i] == squadTask.targetNode)
                squadTargetNodeId = int32_t(i);
        for (size_t i = 0; i < passages.size(); ++i)
            if (squadTask.targetPassage && passages[i] == squadTask.targetPassage)
                squadTargetPassageId = int32_t(i);
    }
}

void CUnitAI::IdsToLinks()
{
    RefreshSquadLink();
    CUnitMng* units = Units();
    // Ids are looked up at once, so the units they name must already be in the manager; -1, or
    // having no manager, gives null.
    auto unitOf = [&](int32_t id) -> CTactUnit* { return units && id >= 0 ? units->GetUnit(id) : nullptr; };
    bestEnemyForCurWeapon = unitOf(bestEnemyForCurWeaponId);
    bestEnemyForConsideredWeapon = unitOf(bestEnemyForConsideredWeaponId);
    myNearestEnemy = unitOf(myNearestEnemyId);
    myBestHealTarget = unitOf(myBestHealTargetId);
    squadTask.targetUnit = unitOf(squadTargetUnitId);
    unitTask.targetUnit = unitOf(unitTargetUnitId);
    squadTask.targetNode = nullptr;
    squadTask.targetPassage = nullptr;
    if (const CNavGraphMng* graph = Graph()) {
        const auto& nodes = graph->GetNodes();
        const auto& passages = graph->GetPassages();
        // The index finds the same node only if the graph lists its nodes in the order they had at
        // saving. One past the end leaves the link null.
        if (squadTargetNodeId >= 0 && size_t(squadTargetNodeId) < nodes.size())
            squadTask.targetNode = nodes[size_t(squadTargetNodeId)];
        if (squadTargetPassageId >= 0 && size_t(squadTargetPassageId) < passages.size())
            squadTask.targetPassage = passages[size_t(squadTargetPassageId)];
    }
    if (m_unit)
        unitId = m_unit->id;
}
