/*
 * Turns what an AI squad perceives into tasks for its members. Think rebuilds the list of able
 * members, has their unit AI report progress, then lets UpdateAlert, CheckTask and DoRole run in
 * that order, because each reads what the one before it wrote. DoRole either runs the combat
 * decisions or steps the role's small state machine, whose state is the type of the shared squad
 * task. IssueOrders translates that task into member tasks, and CheckTask later folds their
 * results back into it. Around a save, pointers are exchanged for ids and looked up again
 * afterwards.
 */
#include "game/units/manager/SquadAI.h"

#include "game/map/paths/CNavGraphMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>

namespace {

// A note in the log that does not end the game: it tells of a save.
template <class... Args>
void Note(const char* format, Args... args)
{
    olk::CAssertReturnScope scope;
    OLK_REPORT(format, args...);
}

// Without an area there is no limit, so even a null node counts as inside. With an area, a null
// node is outside, and the area contains itself as well as the nodes below it.
bool IsInside(const CNavNode* node, const CNavNode* area)
{
    return !area || node == area || (node && node->IsBelow(area));
}

} // namespace

SquadAI::SquadAI(CTactSquad* squad) : m_squad(squad)
{
    BuildNodeInfos();
}

// The entries follow the order of the graph's node list, and ResolveAfterLoad relies on that order
// to match saved ticks to nodes. Rebuilding invalidates pointers that InfoOf has returned. Without
// a graph the list stays empty.
void SquadAI::BuildNodeInfos()
{
    NodeInfos.clear();
    CNavGraphMng* graph = m_squad && m_squad->GetManager() ? m_squad->GetManager()->GetNavGraph() : nullptr;
    if (!graph)
        return;
    for (CNavNode* node : graph->GetNodes())
        NodeInfos.emplace_back(node, m_squad);
}

int32_t SquadAI::Now() const
{
    return m_squad && m_squad->GetManager() ? m_squad->GetManager()->GetGameTick() : 0;
}

int SquadAI::Random(int n) const
{
    return m_squad && m_squad->GetManager() ? m_squad->GetManager()->Random(n) : 0;
}

// The result points into NodeInfos and may be null, so callers check it and use it at once instead
// of keeping it.
SNI* SquadAI::InfoOf(const CNavNode* node)
{
    if (!node)
        return nullptr;
    for (SNI& info : NodeInfos)
        if (info.node == node)
            return &info;
    return nullptr;
}

// --- roles ----------------------------------------------------------------------------------------

void SquadAI::SetRoleNone()
{
    // Like the other role setters, this changes the role and its target but leaves the task in
    // progress untouched.
    Role = SR_NONE;
    AssignedNode = nullptr;
    AssignedUnit = nullptr;
}

void SquadAI::SetRolePatrol(CNavNode* node)
{
    Role = SR_PATROL;
    AssignedNode = node;
    AssignedUnit = nullptr;
}

void SquadAI::SetRoleHold(CNavNode* node)
{
    Role = SR_HOLD;
    AssignedNode = node;
    AssignedUnit = nullptr;
}

void SquadAI::SetRoleRoam(CNavNode* node)
{
    Role = SR_ROAM;
    AssignedNode = node;
    AssignedUnit = nullptr;
}

void SquadAI::SetRoleFollow(CTactUnit* unit)
{
    Role = SR_FOLLOW;
    AssignedNode = nullptr;
    AssignedUnit = unit;
}

void SquadAI::RaiseAlert()
{
    // A squad already searching or fighting keeps its time stamp, so repeated alarms do not
    // prolong the search.
    if (AlertLevel == 2 || AlertLevel == 3)
        return;
    AlertLevel = 2;
    AlertLevelChangeTime = Now();
}

// The fresh task has its changed flag set, no failure points and no targets. Callers must
// therefore copy any old target they still need beforehand, and set the new ones between this call
// and IssueOrders.
void SquadAI::ResetTask(int type, int wait)
{
    task = SSquadTask();
    task.type = type;
    task.wait = wait;
}

// --- think ----------------------------------------------------------------------------------------

SSquadUnitTask& SquadAI::UnitTask(int unitId)
{
    CUnitMng* units = m_squad ? m_squad->GetUnits() : nullptr;
    CTactUnit* unit = units ? units->GetUnit(unitId) : nullptr;
    if (unit && unit->AI)
        return unit->AI->squadTask;
    // The scratch task is cleared on each such call, so whatever a caller writes to it is lost.
    // This lets callers use the result without a null check.
    m_scratchTask = SSquadUnitTask();
    return m_scratchTask;
}

// Numbers the members by their place in the squad; these numbers decide who takes part in a task
// and in which order. The start node comes from the platform of the first unit, unless ActNode is
// already set.
void SquadAI::Initialise()
{
    Intialized = true;
    for (int i = 0; i < m_squad->GetUnitCount(); ++i)
        UnitTask(m_squad->GetUnitId(i)).squadOrder = i;
    ResetTask(STT_NONE, 0);
    CNavGraphMng* graph = m_squad->GetManager()->GetNavGraph();
    if (graph && !ActNode)
        if (CTactUnit* first = m_squad->GetUnit(0); first && first->currentData)
            ActNode = graph->NodeOfPlatform(first->currentData->field.pId);
}

void SquadAI::Think()
{
    if (!m_squad || !m_squad->GetManager())
        return;
    if (!Intialized)
        Initialise();
    // The list is rebuilt on each tick, so a unit that falls, is petrified, is controlled by
    // another or reaches health state 3 drops out of every decision below, and returns once the
    // condition ends.
    m_members.clear();
    for (int i = 0; i < m_squad->GetUnitCount(); ++i) {
        CTactUnit* unit = m_squad->GetUnit(i);
        if (unit && unit->IsPlaced() && unit->GetHealthState() != 3 && !unit->falling && !unit->petrified &&
            !unit->auraManager.controlled.IsActive())
            m_members.push_back(unit);
    }
    // With nobody able to act, the alert level, the task and its wait all stand still.
    if (m_members.empty())
        return;
    for (CTactUnit* unit : m_members)
        if (unit->AI) {
            // Progress is brought up to date here, before CheckTask reads it; the members' Tick
            // comes last, after DoRole may have given new orders.
            unit->AI->RefreshSquadLink();
            unit->AI->CheckTaskProgress();
        }
    UpdateAlert();
    CheckTask();
    DoRole();
    for (CTactUnit* unit : m_members)
        if (unit->AI)
            unit->AI->Tick();
}

// A unit stays noticed for a while after it drops out of sight: last seen at tick 1000, it still
// counts at tick 1150 but not at 1151. During the first 150 ticks of the game nothing is noticed.
bool SquadAI::IsNoticed(const CTactUnit& unit) const
{
    if (!unit.IsPlaced() || unit.GetHealthState() == 3 || Now() <= NOTICE_TICKS)
        return false;
    const ISquadVisibility* vis = m_squad->GetManager()->GetVisibility();
    if (!vis)
        return false;
    return vis->IsSeenBySquad(m_squad->index, unit.id) ||
           Now() - vis->LastSeenBySquad(m_squad->index, unit.id) <= NOTICE_TICKS;
}

void SquadAI::Perceive()
{
    CUnitMng* units = m_squad->GetUnits();
    if (!units)
        return;
    const bool hadEnemies = !m_enemies.empty();
    // The old list is kept so that an enemy noticed only now can be told from one already known.
    // If several are new, the last in the unit list becomes the spotted one.
    std::vector<CTactUnit*> before = m_enemies;
    m_enemies.clear();
    m_allies.clear();
    CTactUnit* spotted = nullptr;
    for (const auto& u : units->GetUnits()) {
        CTactUnit* unit = u.get();
        if (!unit || std::find(m_squad->unitIds.begin(), m_squad->unitIds.end(), unit->id) != m_squad->unitIds.end())
            continue;
        if (!IsNoticed(*unit))
            continue;
        const int relation = units->GetRelation(m_squad->side, unit->GetSide());
        if (relation == 2) {
            m_enemies.push_back(unit);
            if (std::find(before.begin(), before.end(), unit) == before.end())
                spotted = unit;
        } else if (relation == 0) {
            m_allies.push_back(unit);
        }
    }
    // A lone member has nobody to call out to. The enemy and ally lists are already complete here,
    // so leaving early affects only the speech.
    if (m_members.size() < 2)
        return;
    const ISquadVisibility* vis = m_squad->GetManager()->GetVisibility();
    if (spotted) {
        CTactUnit* caller = nullptr;
        int k = 0;
        for (CTactUnit* member : m_members) {
            (void)member;
            // A member sees the spotted enemy when the squad sees it (per-unit sight is the
            // visibility manager's).
            if (!vis || !vis->IsSeenBySquad(m_squad->index, spotted->id))
                continue;
            ++k;
            // Picks one caller evenly in a single pass: the k-th candidate replaces the earlier
            // choice with a chance of about 1/k. With three members the limits are 1000, 500 and
            // 333 out of 1000, which leaves each about a third.
            if (Random(1000) < 1000 / k)
                caller = member;
        }
        if (caller && caller->AI) {
            ++callOuts;
            // Perceive runs before UpdateAlert raises the level, so this is still the level from
            // before the sighting and tells a surprised squad from one already searching.
            if (AlertLevel == 0)
                caller->AI->Exclaim(5, 1.0f);
            else if (AlertLevel == 1)
                caller->AI->Exclaim(1, 0.7f);
            else
                caller->AI->Exclaim(2, 0.5f);
        }
        return;
    }
    CTactUnit* member = m_members[size_t(Random(int(m_members.size())))];
    if (!member->AI)
        return;
    // Enemies were known on the last tick and none are left now, so contact is lost. The other
    // branch is for a squad that has been searching for more than 30 ticks without finding anyone.
    if (hadEnemies && m_enemies.empty()) {
        ++callOuts;
        member->AI->Exclaim(4, 1.0f);
    } else if (!hadEnemies && m_enemies.empty() && AlertLevel == 2 && Now() - AlertLevelChangeTime > 30) {
        ++callOuts;
        member->AI->Exclaim(3, 0.01f);
    }
}

// Noticed enemies lift any level straight to 3. Once none are left, the level drops to 2 on the
// next update, and after more than 900 ticks there to 1, not to 0. Since noticing lingers for 150
// ticks, combat outlasts the last sighting by that time.
void SquadAI::UpdateAlert()
{
    Perceive();
    if (!m_enemies.empty()) {
        if (AlertLevel != 3) {
            AlertLevel = 3;
            AlertLevelChangeTime = Now();
            // A zero countdown makes CombatThink decide on this very tick instead of waiting out a
            // count left from an earlier fight.
            combatCountdown = 0;
            for (CTactUnit* m : m_members)
                if (m->AI)
                    m->AI->allowedCombatMove = false;
            ResetTask(STT_COMBAT, 0);
        }
        return;
    }
    if (AlertLevel == 2 && Now() - AlertLevelChangeTime > CALM_DOWN_TICKS) {
        AlertLevel = 1;
        AlertLevelChangeTime = Now();
    } else if (AlertLevel == 3) {
        AlertLevel = 2;
        AlertLevelChangeTime = Now();
        ResetTask(STT_NONE, 30);
    }
}

void SquadAI::CheckTask()
{
    // The node the squad is at is marked on each tick, so its visit score begins to grow only
    // after the squad has left.
    if (SNI* info = InfoOf(ActNode))
        info->MarkVisited();
    if (task.type == STT_NONE) {
        task.finished = true;
        return;
    }
    // Following and fighting have no end of their own; they stop when FollowStep or UpdateAlert
    // resets the task.
    if (task.type == STT_FOLLOW || task.type == STT_COMBAT)
        return;
    // Members whose order number is not below activeCount were given no part in the task and are
    // not waited for. If no member takes part, allDone stays true and the task counts as finished.
    bool allDone = true, anyFailed = false;
    for (CTactUnit* m : m_members) {
        const SSquadUnitTask& t = UnitTask(m->id);
        if (t.squadOrder >= activeCount)
            continue;
        // A finished flag counts only once the task's changed flag is cleared, so a freshly given
        // order is not mistaken for a completed one.
        if (!(t.state.finished && !t.state.changed))
            allDone = false;
        if (t.state.failurePoints >= t.state.maxFailurePoints)
            anyFailed = true;
    }
    // One member at its failure limit fails the whole squad task, unless all those taking part
    // have finished. Setting the points to the maximum is the signal the role steps test for.
    if (allDone)
        task.finished = true;
    else if (anyFailed)
        task.failurePoints = task.maxFailurePoints;
}

int SquadAI::SquadStance() const
{
    switch (AlertLevel) {
    case 0: return 2;
    case 3: return 3;
    default: return 4;
    }
}

// Chained with SquadStance, alert level 0 gives squad stance 2 and member stance 1, level 3 gives
// 3 and then 2, and levels 1 and 2 give 4 and then 3.
int SquadAI::MemberStance(int squadStance)
{
    switch (squadStance) {
    case 1: return 4;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
    }
}

void SquadAI::DoRole()
{
    // A changed task is handled once before its wait begins. If a role step sets a wait of 30 at
    // tick T, ticks T+1 to T+30 count it down and the step runs again at T+31.
    if (!task.changed && task.wait > 0) {
        --task.wait;
        return;
    }
    // Squads of sides 4 and 5 carry on with their role even when alarmed.
    if ((AlertLevel == 2 || AlertLevel == 3) && m_squad->side != 4 && m_squad->side != 5) {
        CombatThink();
    } else {
        // A step sets thinkAgain when it wants its follow-up state handled in the same tick, which
        // also skips the wait it has just set. The limit of eight passes keeps two states from
        // bouncing between each other forever.
        for (int guard = 0; guard < 8; ++guard) {
            thinkAgain = false;
            if (Role == SR_PATROL)
                PatrolStep();
            else if (Role == SR_ROAM)
                RoamStep();
            else if (Role == SR_FOLLOW)
                FollowStep();
            if (!thinkAgain)
                break;
        }
    }
    // The role has seen the task: from the next tick on its wait counts down.
    task.changed = false;
}

// Expects the task's targets, its stance and activeCount to be set already. Members with an order
// number of activeCount or above are skipped and keep the task they had.
void SquadAI::IssueOrders()
{
    const int n = activeCount;
    const int stance = MemberStance(task.stance);
    for (CTactUnit* m : m_members) {
        SSquadUnitTask& t = UnitTask(m->id);
        if (t.squadOrder >= n)
            continue;
        const int order = t.squadOrder;
        switch (task.type) {
        case STT_MOVE_UP:
            // The spacing runs opposite ways in the two passage tasks. With three members, orders
            // 0, 1 and 2 get 250, 150 and 50 when moving up, but 100, 300 and 500 when going
            // through.
            t.SetGuardPassage(task.targetPassage, stance, float((n - order - 1) * 100 + 50), false);
            break;
        case STT_GO_THROUGH:
            t.SetGuardPassage(task.targetPassage, stance, float(order * 200 + 100), true);
            break;
        case STT_GO_TO_FIELD:
            t.SetFieldAtDistance(task.targetField, task.targetNode, stance, 300.0f);
            break;
        case STT_GO_TO_NODE:
        case STT_GO_TO_NODE2:
            t.SetGoToNode(task.targetNode, stance);
            break;
        case STT_FOLLOW:
            t.SetFollow(task.targetUnit, stance, 300.0f);
            break;
        default:
            t.SetIdle();
            break;
        }
        t.state.maxFailurePoints = 500;
    }
    task.changed = false;
}

// --- patrol ---------------------------------------------------------------------------------------

int32_t SNI::Now() const
{
    return squad && squad->GetManager() ? squad->GetManager()->GetGameTick() : 0;
}

void SNI::MarkVisited()
{
    lastVisited = Now();
}

void SNI::MarkFailedToVisit()
{
    lastFailedToVisit = Now();
}

// At tick 5000, a node visited at 2000 scores 3000. A failure at 4000 makes it 2 * 1000 = 2000,
// and a step at 4400 then averages that with 600 to 1300. One friendly squad there or on its way
// leaves 325, which spreads squads over the map.
int SNI::GetScore() const
{
    const int64_t t = Now();
    int64_t score = lastFailedToVisit > lastVisited ? 2 * (t - lastFailedToVisit) : t - lastVisited;
    if (lastSteppedOn > lastVisited)
        score = (score + t - lastSteppedOn) / 2;
    if (const CSquadMng* squads = squad ? squad->GetManager() : nullptr)
        for (int i = 0; i < squads->GetSquadCount(); ++i) {
            const CTactSquad* other = squads->GetSquad(i);
            if (!other || other == squad || other->side != squad->side || !other->AI)
                continue;
            if (other->AI->ActNode == node || other->AI->task.targetNode == node)
                score /= 4;
        }
    return int(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
}

bool SquadAI::ChooseNextNode()
{
    NodeToGo = nullptr;
    nodePath.clear();
    activeCount = int(m_members.size());
    CNavGraphMng* graph = m_squad->GetManager()->GetNavGraph();
    if (!graph || !ActNode)
        return false;
    // Passages are followed from either end, and several passages to the same node list it once,
    // so that extra connections do not give it extra draws. Nodes outside the assigned area are
    // left out.
    auto neighbours = [&](CNavNode* node) {
        std::vector<CNavNode*> list;
        for (CPassage* p : graph->GetPassages()) {
            CNavNode* other = p->from == node ? p->to : p->to == node ? p->from : nullptr;
            if (other && IsInside(other, AssignedNode) && std::find(list.begin(), list.end(), other) == list.end())
                list.push_back(other);
        }
        return list;
    };
    int64_t best = 0;
    for (CNavNode* node : neighbours(ActNode)) {
        // A node the list does not know scores as one never visited.
        const SNI* info = InfoOf(node);
        // The random weight runs from 5 to 10, so a node can beat one with up to twice its score:
        // 1000 gives 5000 to 10000, 1800 gives 9000 to 18000. This keeps patrol routes from being
        // fixed.
        const int64_t score = int64_t(info ? info->GetScore() : SNI(node, m_squad).GetScore()) * (5 + Random(6));
        if (!NodeToGo || score > best) {
            best = score;
            NodeToGo = node;
        }
    }
    if (!NodeToGo)
        return false;
    const std::vector<CNavNode*> further = neighbours(NodeToGo);
    // The chosen node is a dead end that leads only back here, so part of the squad may stay
    // behind. Between 20 and 79 percent are held back, rounded down: of ten members three to eight
    // go, and at least one always does.
    if (further.size() == 1 && further[0] == ActNode) {
        const int n = int(m_members.size());
        activeCount = n - n * (20 + Random(60)) / 100;
    }
    return true;
}

void SquadAI::GoTowardsNode()
{
    CNavGraphMng* graph = m_squad->GetManager()->GetNavGraph();
    // A queued path takes precedence over the chosen node. When no passage leads to the target,
    // the function returns without changing the task, so a patrol tries again later.
    CNavNode* target = !nodePath.empty() ? nodePath.front() : NodeToGo;
    if (!graph || !target)
        return;
    // The passages leave from this node's side; the other node's serve when it has none.
    std::vector<CPassage*> ways;
    for (CPassage* p : graph->GetPassages())
        if (p->from == ActNode && p->to == target)
            ways.push_back(p);
    if (ways.empty())
        for (CPassage* p : graph->GetPassages())
            if (p->to == ActNode && p->from == target)
                ways.push_back(p);
    if (ways.empty())
        return;
    CPassage* passage = ways[size_t(Random(int(ways.size())))];
    int type = STT_MOVE_UP;
    // The squad would go back through the passage it came by and already stands next to it, so the
    // moving-up stage is skipped. Reversing the order numbers, 0, 1, 2 into 2, 1, 0, lets the last
    // member through lead the way back.
    if (passage == ActPassage) {
        const int n = int(m_members.size());
        for (CTactUnit* m : m_members) {
            SSquadUnitTask& t = UnitTask(m->id);
            t.squadOrder = n - t.squadOrder - 1;
        }
        type = STT_GO_THROUGH;
    }
    ResetTask(type, 0);
    task.stance = SquadStance();
    task.targetPassage = passage;
    task.targetNode = target;
    IssueOrders();
}

// Reads the targets from the task, so it has to run before ResetTask clears them.
void SquadAI::Arrive()
{
    ActNode = task.targetNode;
    ActPassage = task.targetPassage;
    if (!nodePath.empty() && nodePath.front() == task.targetNode)
        nodePath.erase(nodePath.begin());
}

// One leg of a patrol goes from STT_NONE, where a node and passage are chosen, through
// STT_MOVE_UP, where members gather at the passage, to STT_GO_THROUGH and back to STT_NONE.
void SquadAI::PatrolStep()
{
    if (!ActNode) {
        CNavGraphMng* graph = m_squad->GetManager()->GetNavGraph();
        if (CTactUnit* first = m_squad->GetUnit(0); graph && first && first->currentData)
            ActNode = graph->NodeOfPlatform(first->currentData->field.pId);
        if (!ActNode)
            return;
    }
    const bool failed = task.failurePoints >= task.maxFailurePoints;
    switch (task.type) {
    case STT_NONE:
        if (ChooseNextNode())
            GoTowardsNode();
        else
            ResetTask(STT_NONE, 30);
        break;
    case STT_MOVE_UP:
        if (task.finished) {
            // The targets and stance are copied out because ResetTask wipes them, and the second
            // stage must use the same passage as the first.
            CPassage* passage = task.targetPassage;
            CNavNode* node = task.targetNode;
            const int stance = task.stance;
            ResetTask(STT_GO_THROUGH, 0);
            task.targetPassage = passage;
            task.targetNode = node;
            task.stance = stance;
            IssueOrders();
        } else if (failed) {
            // The failure mark lowers this node's score, so the new choice made at once through
            // thinkAgain tends towards another node.
            if (SNI* info = InfoOf(task.targetNode))
                info->MarkFailedToVisit();
            ResetTask(STT_NONE, 30);
            thinkAgain = true;
        }
        break;
    case STT_GO_THROUGH:
        if (task.finished) {
            Arrive();
            ResetTask(STT_NONE, 0);
        } else if (failed) {
            if (SNI* info = InfoOf(task.targetNode))
                info->MarkFailedToVisit();
            // Even after a failure the squad is taken to be at the target node, and the next
            // choice starts from there.
            Arrive();
            ResetTask(STT_NONE, 0);
            thinkAgain = true;
        }
        break;
    default: break;
    }
}

// --- roam and follow ------------------------------------------------------------------------------

bool SquadAI::ChooseRoamField(SFieldId& out)
{
    CNavGraphMng* graph = m_squad->GetManager()->GetNavGraph();
    CNavNode* area = AssignedNode;
    if (!graph || !area)
        return false;
    // Larger areas get more samples: 400 fields give 2 * 20 = 40, while 100 fields would give 20
    // and are raised to 25. A draw that yields no field still uses up an attempt.
    const int attempts = std::max(25, int(std::floor(2.0 * std::sqrt(double(area->ownFieldCount)))));
    float nearDistance = float(area->ownBounds[3] + area->ownBounds[4]) * 50.0f / 2.0f * 8.333333f / 50.0f;
    // Keeping the near limit below 2000 stops the near and far penalties from overlapping.
    if (nearDistance >= 2000.0f)
        nearDistance = 1900.0f;
    const float half = nearDistance / 2.0f;
    float best = 0.0f;
    bool found = false;
    for (int a = 0; a < attempts; ++a) {
        SFieldId field;
        if (!graph->RandomFieldInNavNode(area, field, false))
            continue;
        const Vector3 p = graph->FieldCentre(field);
        float sum = 0.0f;
        for (CTactUnit* m : m_members) {
            const float d = m->GetWorldPosition().Distance(p);
            if (d < nearDistance) {
                // The penalty for being too close is 0 at the near distance, 1 at half of it and 4
                // right at the member. A near distance of zero never gets here, so the division is
                // sound.
                const float q = (nearDistance - d) / (nearDistance - half);
                sum += q * q;
            } else if (d > 2000.0f) {
                // Beyond 2000 the penalty grows with the square of the excess: 1 at 4000, 4 at
                // 6000. Fields between the two limits cost nothing, so the search favours places
                // neither beside the members nor far from them.
                const float q = (d - 2000.0f) * 0.0005f;
                sum += q * q;
            }
        }
        // In these two tutorial phases, fields more than 1000 from a fixed point cost extra, for
        // example 0.25 at 2000. The extra stays below 1, so it nudges the choice rather than
        // forcing it.
        if (m_squad->tutorialFor2ndPhase == 1 || m_squad->tutorialFor2ndPhase == 2) {
            const float tx = 5250.0f, ty = m_squad->tutorialFor2ndPhase == 1 ? 2750.0f : 5750.0f;
            const float u = std::hypot(p.x - tx, p.y - ty);
            if (u > 1000.0f)
                sum += ((u - 1000.0f) / u) * ((u - 1000.0f) / u);
        }
        if (!found || sum < best) {
            best = sum;
            out = field;
            found = true;
        }
    }
    return found;
}

void SquadAI::RoamStep()
{
    if (!ActNode)
        ActNode = AssignedNode;
    if (!ActNode)
        return;
    activeCount = int(m_members.size());
    const bool failed = task.failurePoints >= task.maxFailurePoints;
    switch (task.type) {
    case STT_NONE: {
        SFieldId field;
        if (!ChooseRoamField(field))
            return;
        ResetTask(STT_GO_TO_FIELD, 0);
        task.stance = SquadStance();
        task.targetField = field;
        task.targetNode = AssignedNode;
        IssueOrders();
        break;
    }
    case STT_GO_TO_FIELD:
        if (task.finished || failed) {
            // Adding two draws gives a pause of 30 to 208 ticks in which middling lengths are more
            // common than extremes.
            ResetTask(STT_WAIT, Random(90) + Random(90) + 30);
            task.changed = false;
        }
        break;
    case STT_WAIT:
        // DoRole does not call this step while the wait is running, so the pause is over whenever
        // this is reached. The wait of 30 then matters only if no field can be found straight
        // away.
        if (task.finished || failed || task.wait <= 0) {
            ResetTask(STT_NONE, 30);
            thinkAgain = true;
        }
        break;
    default: break;
    }
}

void SquadAI::FollowStep()
{
    // Without an assigned unit the squad follows the first unit of the player's squad, and keeps
    // that unit from then on.
    if (!AssignedUnit)
        if (CTactSquad* player = m_squad->GetManager()->GetPlayerSquad(); player && player->GetUnitCount() > 0)
            AssignedUnit = player->GetUnit(0);
    if (!AssignedUnit)
        return;
    activeCount = int(m_members.size());
    if (!ActNode)
        ActNode = AssignedNode;
    if (task.type == STT_NONE) {
        ResetTask(STT_FOLLOW, 0);
        task.stance = SquadStance();
        task.targetUnit = AssignedUnit;
        IssueOrders();
    } else if (task.type == STT_FOLLOW && task.stance != SquadStance()) {
        // The stance is fixed when the orders are given, so a changed alert level needs a new
        // follow task, which thinkAgain issues in the same tick.
        ResetTask(STT_NONE, 30);
        thinkAgain = true;
    }
}

// --- combat ---------------------------------------------------------------------------------------

float SquadAI::ClassFactor(int unitClass)
{
    switch (unitClass) {
    case 2: return 1.25f;
    case 3:
    case 11: return 0.75f;
    case 5: return 2.5f;
    case 6: return 5.0f;
    case 7: return 0.5f;
    case 10: return 0.25f;
    default: return 1.0f;
    }
}

float SquadAI::Strength(const CTactUnit& unit) const
{
    const CStratUnit* strat = unit.GetStratUnit();
    const CCharacter* c = strat ? strat->GetCharacter() : nullptr;
    if (!c)
        return 0.0f;
    const int maximum = c->health.GetMaxHitPoints();
    // The share of hit points left, weighted by class: 30 of 60 points in class 5 make 0.5 * 2.5 =
    // 1.25. A unit without a character or a maximum adds nothing.
    float s = maximum > 0 ? float(c->health.GetHitPoints()) / float(maximum) : 0.0f;
    s *= ClassFactor(c->subRace);
    if (unit.AI && unit.AI->aiType == 11)
        s *= 2.0f;
    return s;
}

void SquadAI::ComputeWinRatio()
{
    float own = 0.0f, allies = 0.0f, enemies = 0.0f;
    for (CTactUnit* u : m_members)
        own += Strength(*u);
    for (CTactUnit* u : m_allies)
        allies += Strength(*u);
    for (CTactUnit* u : m_enemies)
        enemies += Strength(*u);
    // Allies count for three quarters. The added halves prevent a division by zero when no enemy
    // is known: own 3, allies 2 and enemies 4 give 5 / 4.5, about 1.1, while own 3 alone gives 7.
    WinRatio = (own + 0.75f * allies + 0.5f) / (enemies + 0.5f);
}

void SquadAI::CombatThink()
{
    --combatCountdown;
    // Members with nothing left to do hurry the next decision. With four of them the count falls
    // by 21 per tick, so 60 runs out in three ticks.
    for (CTactUnit* m : m_members) {
        const SSquadUnitTask& t = UnitTask(m->id);
        if (t.state.finished || t.state.failurePoints >= t.state.maxFailurePoints)
            combatCountdown -= 5;
    }
    if (combatCountdown > 0)
        return;
    combatCountdown = 60 + Random(60);
    ComputeWinRatio();
    if (AlertLevel == 3) {
        // Once begun, a retreat is renewed in each round until the alert level leaves 3. Starting
        // one needs a ratio below 0.5 and a draw: at 0.2 the limit is 40, a chance of 60 in 100,
        // and at 0.4 it is 80, a chance of 20.
        if (Retreating)
            Retreat(false);
        else if (WinRatio < 0.5f && 200.0f * WinRatio <= float(Random(100)))
            Retreat(true);
    } else {
        Retreating = false;
    }
    if (!Retreating)
        CombatOrders();
}

void SquadAI::Retreat(bool first)
{
    Retreating = true;
    for (CTactUnit* m : m_members) {
        UnitTask(m->id).SetWithdraw();
    }
    // Only squads of two or more speak.
    if (m_members.size() < 2)
        return;
    CTactUnit* caller = m_members[size_t(Random(int(m_members.size())))];
    if (caller->AI) {
        ++callOuts;
        // The value 1.0 is for the first retreat ever called out; later retreats and renewals use
        // 0.33.
        caller->AI->Exclaim(9, first && !retreatCalled ? 1.0f : 0.33f);
    }
    retreatCalled = true;
}

bool SquadAI::MayAdvance(float value, int rank, int count)
{
    if (value < 0.0f)
        return false;
    // A single candidate is handled apart because the formula below would divide by zero. For four
    // candidates the thresholds are 0.05, 0.35, 0.65 and 0.95, so each further member needs a
    // stronger urge to advance.
    if (count < 2)
        return value >= 0.95f;
    return value >= float(rank) / float(count - 1) * 0.9f + 0.05f;
}

void SquadAI::CombatOrders()
{
    struct Candidate
    {
        CTactUnit* unit;
        float value;
    };
    std::vector<Candidate> candidates;
    for (CTactUnit* m : m_members) {
        if (!m->AI)
            continue;
        CUnitAI& ai = *m->AI;
        // The decisions are refreshed first because the availability flags and the advance need
        // are read right after.
        ai.UpdateDecisions();
        if (ai.combatAvailable) {
            candidates.push_back({m, ai.advanceNeed});
            continue;
        }
        // Without a weapon to use: heal, take cover from the enemies, or hold.
        SSquadUnitTask& t = ai.squadTask;
        const int type = ai.healingAvailable ? SUT_HEAL : !m_enemies.empty() ? SUT_WITHDRAW : SUT_NONE;
        const bool over = t.state.finished || t.state.failurePoints >= t.state.maxFailurePoints;
        // A task of the right type that is still running is left alone, so that the member is not
        // made to start over in each round.
        if (type == t.type && !over)
            continue;
        if (type == SUT_HEAL)
            t.SetHeal();
        else if (type == SUT_WITHDRAW)
            t.SetWithdraw();
        else if (t.type != SUT_NONE)
            t.SetIdle();
    }
    // Members with a negative value go last, the rest from highest to lowest, since MayAdvance
    // takes the position as the rank. The stable sort keeps equal members in squad order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        const bool an = a.value < 0.0f, bn = b.value < 0.0f;
        if (an != bn)
            return !an;
        return a.value > b.value;
    });
    const int k = int(candidates.size());
    for (int j = 0; j < k; ++j) {
        CUnitAI& ai = *candidates[size_t(j)].unit->AI;
        // With sorted values 0.9, 0.7 and 0.6 the thresholds are 0.05, 0.5 and 0.95, so the first
        // two advance and the third attacks without leave to move up.
        const bool advance = MayAdvance(candidates[size_t(j)].value, j, k);
        ai.allowedCombatMove = advance;
        SSquadUnitTask& t = ai.squadTask;
        const int type = advance ? SUT_FIGHT : SUT_ATTACK;
        // A task carried out or given up is given again: the unit fights on.
        if (t.type != type || t.state.finished || t.state.failurePoints >= t.state.maxFailurePoints) {
            if (advance)
                t.SetFight();
            else
                t.SetAttack();
        }
    }
    if (m_members.size() >= 2 && k > 0) {
        CTactUnit* caller = candidates[size_t(Random(k))].unit;
        if (!caller->AI)
            return;
        ++callOuts;
        const int32_t since = Now() - AlertLevelChangeTime;
        // Early in combat the call fades with time, from 1.0 at the start to 0.75 after 60 ticks.
        // After 240 ticks the call depends on how the fight is going.
        if (AlertLevel == 3 && since < 240)
            caller->AI->Exclaim(6, 1.0f - float(since) / 240.0f);
        else if (WinRatio < 0.4f)
            caller->AI->Exclaim(13, 0.5f);
        else if (WinRatio < 0.9f)
            caller->AI->Exclaim(12, 0.5f);
        else if (WinRatio < 1.4f)
            caller->AI->Exclaim(7, 0.5f);
        else
            caller->AI->Exclaim(10, 0.5f);
    }
}

// --- saving ---------------------------------------------------------------------------------------

void SquadAI::PrepareSave()
{
    // An id of -1 stands for no target, which lets ResolveAfterLoad tell an empty field from an id
    // it cannot find.
    auto nodeId = [](const CNavNode* n) { return n ? n->id : -1; };
    auto passageId = [](const CPassage* p) { return p ? p->id : -1; };
    m_savedActNode = nodeId(ActNode);
    m_savedActPassage = passageId(ActPassage);
    m_savedAssignedNode = nodeId(AssignedNode);
    m_savedAssignedUnit = AssignedUnit ? AssignedUnit->id : -1;
    m_savedNodeToGo = nodeId(NodeToGo);
    m_savedTargetNode = nodeId(task.targetNode);
    m_savedTargetPassage = passageId(task.targetPassage);
    m_savedTargetUnit = task.targetUnit ? task.targetUnit->id : -1;
}

void SquadAI::ResolveAfterLoad()
{
    CSquadMng* manager = m_squad ? m_squad->GetManager() : nullptr;
    CNavGraphMng* graph = manager ? manager->GetNavGraph() : nullptr;
    CUnitMng* units = manager ? manager->GetUnits() : nullptr;
    auto node = [&](int id) -> CNavNode* {
        if (!graph)
            return nullptr;
        for (CNavNode* n : graph->GetNodes())
            if (n->id == id)
                return n;
        return nullptr;
    };
    // Passages are taken by position in the graph's list, so a passage's id must equal its index
    // there. Nodes, in contrast, are searched by id.
    auto passage = [&](int id) -> CPassage* {
        if (!graph || id < 0 || id >= int(graph->GetPassages().size()))
            return nullptr;
        return graph->GetPassages()[size_t(id)];
    };
    auto unit = [&](int id) { return units ? units->GetUnit(id) : nullptr; };
    // A saved id that names no node, passage or unit of this mission (a damaged save) gives none.
    const char* name = m_squad ? m_squad->debugName.c_str() : "";
    auto named = [&](const char* key, int id, auto* found) {
        if (id != -1 && !found)
            Note("Squad \"%s\": saved %s %d names nothing of the mission; none is kept", name, key, id);
        return found;
    };
    ActNode = named("ActNode", m_savedActNode, node(m_savedActNode));
    ActPassage = named("ActPassage", m_savedActPassage, passage(m_savedActPassage));
    AssignedNode = named("AssignedNode", m_savedAssignedNode, node(m_savedAssignedNode));
    AssignedUnit = named("AssignedUnit", m_savedAssignedUnit, unit(m_savedAssignedUnit));
    NodeToGo = named("NodeToGo", m_savedNodeToGo, node(m_savedNodeToGo));
    task.targetNode = named("ST_TargetNode", m_savedTargetNode, node(m_savedTargetNode));
    task.targetPassage = named("ST_TargetPassage", m_savedTargetPassage, passage(m_savedTargetPassage));
    task.targetUnit = named("ST_TargetUnit", m_savedTargetUnit, unit(m_savedTargetUnit));
    // The visit entries belong to the graph's nodes by position; a saved list of another length
    // is rebuilt with the entries that fit.
    std::vector<SNI> saved = NodeInfos;
    BuildNodeInfos();
    if (saved.size() != NodeInfos.size())
        Note("Squad \"%s\": %d saved node visits for %d nodes; the list is made anew", m_squad->debugName.c_str(),
             int(saved.size()), int(NodeInfos.size()));
    // Stops at the shorter list: of 12 saved entries for 10 nodes the last two are dropped, and
    // with 8 saved the last two nodes keep their starting ticks.
    for (size_t i = 0; i < NodeInfos.size() && i < saved.size(); ++i) {
        NodeInfos[i].lastVisited = saved[i].lastVisited;
        NodeInfos[i].lastFailedToVisit = saved[i].lastFailedToVisit;
        NodeInfos[i].lastSteppedOn = saved[i].lastSteppedOn;
    }
}
