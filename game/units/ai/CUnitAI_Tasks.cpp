// The unit AI's think step and its tasks: what the squad task becomes, and how a move, an attack
// and a heal are planned and waited for.

#include "game/units/ai/CUnitAI.h"

#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/SEquipTransaction.h"
#include "game/map/paths/CNavGraphMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/ai/UnitAIScores.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/SquadAI.h"
#include "game/units/unit/CTactUnit.h"

#include <algorithm>
#include <cmath>

namespace {

// A unit standing within this of the target field's centre stands on it.
constexpr float ON_FIELD = 40.0f;

float Distance(const Vector3& a, const Vector3& b)
{
    return a.Distance(b);
}

// The steps of the eight directions in x and y (0 towards -y, clockwise).
const int DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// DX and DY share one index: even directions run straight along an axis, odd ones are diagonals,
// and d and (d + 4) % 8 point opposite ways. NudgeField and the guard case in PlanTask rely on
// this order.
const int DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The direction 0 .. 7 nearest to a vector in the plane.
int FacingOf(const Vector3& v)
{
    // The largest projection wins, with z ignored. The comparison is strict, so a tie goes to the
    // lower direction and a zero vector yields 0.
    int best = 0;
    float most = -1.0e30f;
    for (int d = 0; d < 8; ++d) {
        // A diagonal step is 1.414 long, so its dot product is scaled back to unit length. For (3,
        // -1) direction 2 gives 3 and direction 1 gives 4 / 1.414 = 2.83, so 2 wins; unscaled, the
        // diagonal would take it with 4.
        const float dot = (v.x * float(DX[d]) + v.y * float(DY[d])) / (DX[d] && DY[d] ? 1.4142136f : 1.0f);
        if (dot > most) {
            most = dot;
            best = d;
        }
    }
    return best;
}

}   // namespace

// --- the tick -------------------------------------------------------------------------------------

bool CUnitAI::IsWaiting() const
{
    switch (unitTask.waitType) {
    case WAIT_ALWAYS: return true;
    case WAIT_TIME: return unitTask.waitTime > 0;
    case WAIT_PLAN: return planBusy;
    // The names tell what must hold for the wait to go on, not what ends it: this one ends as soon
    // as either the plan or the time runs out, while WAIT_PLAN_OR_TIME lasts until both have.
    case WAIT_PLAN_AND_TIME: return planBusy && unitTask.waitTime > 0;
    case WAIT_PLAN_OR_TIME: return planBusy || unitTask.waitTime > 0;
    default: return false;
    }
}

// One step of the unit: refresh planBusy, think when the delay has run out, then carry out the
// unit task if it is new or its wait is over. Thinking comes before executing, so a task planned
// in this tick can start in it.
void CUnitAI::Tick()
{
    if (!m_unit || !m_unit->IsPlaced() || !m_unit->CanAct())
        return;
    // A panicked or confused unit is the game's to drive until it takes orders again.
    if (!m_unit->CanTakeOrders())
        return;
    // IsWaiting reads this copy and does not ask the unit, so it must be refreshed before the wait
    // is tested below.
    planBusy = m_unit->IsPlanContinuing();
    if (thinkDelay > 0)
        --thinkDelay;
    if (thinkDelay <= 0) {
        // The next think step comes 10 to 19 ticks later; the random share keeps units from all
        // thinking on the same tick.
        thinkDelay = Random(10) + 10;
        Think();
    }
    // A new task starts at once, whatever its wait type says. Later calls of ExecuteTask for the
    // same task happen each time its wait ends, which is how moves and attacks are planned again
    // until they are done.
    if (unitTask.state.changed) {
        ExecuteTask();
    } else {
        // The count drops before the test, so a wait of 10 set in one tick lets the task run again
        // on the tenth tick after it.
        if (unitTask.waitTime > 0)
            --unitTask.waitTime;
        if (!IsWaiting())
            ExecuteTask();
    }
    if (const SquadAI* brain = GetSquadAI(); squadTask.type == SUT_ATTACK && brain && Random(100) <= 4)
        SayAtRandom(unitai::WinRatioSpeech(brain->WinRatio), 0.15f);
}

void CUnitAI::ResetUnitTask()
{
    unitTask = SUnitTask();
}

// Moves failures up from the unit task to the squad task and plans a new unit task when there is
// none from the squad. A unit task still in force is left to run, however long it takes.
void CUnitAI::Think()
{
    if (unitTask.fromSquad) {
        if (unitTask.state.failurePoints >= unitTask.state.maxFailurePoints) {
            // The hypothetical points are charged once and cleared, but the unit task keeps its
            // own points, so each further think step adds another 100 until the squad task's limit
            // is reached and the unit task is dropped.
            squadTask.state.failurePoints += unitTask.state.hypFailurePoints + 100;
            unitTask.state.hypFailurePoints = 0;
        }
        // A changed squad task makes the old unit task pointless. The reset also clears fromSquad,
        // which lets the code below plan anew in the same step.
        if (squadTask.state.changed || squadTask.state.failurePoints >= squadTask.state.maxFailurePoints)
            ResetUnitTask();
        if (unitTask.fromSquad)
            return;
    }
    // A used-up squad task is not planned again. Clearing the changed flag after planning keeps
    // the next think step from throwing away the unit task just made.
    if (squadTask.state.failurePoints < squadTask.state.maxFailurePoints && squadTask.type != SUT_NONE) {
        PlanTask();
        squadTask.state.changed = false;
    }
}

// The reset comes first because it would wipe the fields set after it; SetIdle and SetAttackOn
// follow the same order. A direction of -1 means no turn at the end, since DoMove turns only for 0
// to 7.
void CUnitAI::SetMove(const SFieldId& field, int stance, int direction, int waitType)
{
    ResetUnitTask();
    unitTask.fromSquad = true;
    unitTask.type = UT_MOVE;
    unitTask.targetField = field;
    unitTask.moveStance = stance;
    unitTask.targetDirection = direction;
    unitTask.waitType = waitType;
}

void CUnitAI::SetIdle(int waitType, int waitTime)
{
    ResetUnitTask();
    unitTask.fromSquad = true;
    unitTask.waitType = waitType;
    unitTask.waitTime = waitTime;
}

void CUnitAI::SetAttackOn(CTactUnit* target, int waitType)
{
    ResetUnitTask();
    unitTask.fromSquad = true;
    unitTask.type = UT_ATTACK;
    unitTask.targetUnit = target;
    unitTask.waitType = waitType;
}

bool CUnitAI::PickFreeField(CNavNode* node, SFieldId& out) const
{
    CNavGraphMng* graph = Graph();
    return graph && node && m_unit &&
           graph->RandomFreeFieldInNavNode(node, m_unit->defaultShapeId, 0u, out, false, 30);
}

// Tests whether the unit could stand on the field without overlapping a squad mate now or after
// the mates' planned moves. Without a squad, a map or a valid field there is nothing to collide
// with and the answer is true.
bool CUnitAI::IsClearOfSquad(const SFieldId& field) const
{
    CUnitMng* units = Units();
    CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    const CTactSquad* squad = GetSquad();
    if (!squad || !map || !map->IsValidField(field))
        return true;
    const Vector3 p = map->GetFieldPosition(field);
    // Half of each unit's size is added up to the least gap. Two units of size 80 need 80 between
    // centres on at least one axis: 60 apart in both x and y is refused, 80 apart in x passes.
    const float mine = m_unit ? m_unit->GetCharacter().GetEffectiveSize() * 0.5f : 0.0f;
    for (int i = 0; i < squad->GetUnitCount(); ++i) {
        const CTactUnit* other = squad->GetUnit(i);
        if (!other || other == m_unit || !other->IsPlaced())
            continue;
        const float gap = mine + const_cast<CTactUnit*>(other)->GetCharacter().GetEffectiveSize() * 0.5f;
        // Where the mate stands, where its plan ends and where its own move is to end.
        SFieldId places[3] = {other->currentData->field, other->GetLastPlannedField(), SFieldId()};
        if (other->AI && other->AI->unitTask.type == UT_MOVE)
            places[2] = other->AI->unitTask.targetField;
        // All three places count, so two mates thinking one after the other do not choose the same
        // spot while the first is still walking.
        for (const SFieldId& f : places) {
            if (!map->IsValidField(f))
                continue;
            const Vector3 q = map->GetFieldPosition(f);
            if (std::fabs(p.x - q.x) < gap && std::fabs(p.y - q.y) < gap)
                return false;
        }
    }
    return true;
}

// Shifts a chosen field next to the nearest obstacle in one of the four straight directions,
// looking up to three steps out. With no obstacle that near, the field stays as it is.
void CUnitAI::NudgeField(CNavNode* node, SFieldId& field, int excluded) const
{
    CUnitMng* units = Units();
    CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    CNavGraphMng* graph = Graph();
    if (!map || !graph)
        return;
    for (int steps = 1; steps <= 3; ++steps) {
        std::vector<int> blocked;
        for (int dir : {0, 2, 4, 6}) {
            if (dir == excluded)
                continue;
            const SFieldId f{field.pId, field.x + DX[dir] * steps, field.y + DY[dir] * steps};
            // A field counts as an obstacle if the unit could not use it: invalid, in another
            // node, impassable, at a ladder or taken by a squad mate.
            const bool bad = !map->IsValidField(f) || graph->NodeOfPlatform(f.pId) != node ||
                             !map->IsPassable(f, m_unit->defaultShapeId, 0u) || map->GetLadderSide(f, 0) != 0 || !IsClearOfSquad(f);
            if (bad)
                blocked.push_back(dir);
        }
        if (blocked.empty())
            continue;
        // An obstacle one step away means the field already lies beside it, so nothing is moved.
        if (steps == 1)
            return;
        // Stops one step short of a random obstacle of this ring. With one at 3 steps in direction
        // 2 the field moves 2 in x; that spot was found usable on the previous ring, or the loop
        // would have ended there.
        const int dir = blocked[size_t(Random(int(blocked.size())))];
        const SFieldId moved{field.pId, field.x + DX[dir] * (steps - 1), field.y + DY[dir] * (steps - 1)};
        if (map->IsValidField(moved))
            field = moved;
        return;
    }
}

// Turns the squad task into a unit task. Most cases draw random fields, drop the unusable ones and
// keep the best score, the lowest winning. A case that fails sets no unit task, so the next think
// step tries again until the failure points reach the limit.
void CUnitAI::PlanTask()
{
    CUnitMng* units = Units();
    CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    if (!m_unit || !map)
        return;
    // Books the squad task's hypothetical points together with the extra ones, then clears them so
    // that they are not counted twice.
    auto failed = [&](int extra) {
        squadTask.state.failurePoints += squadTask.state.hypFailurePoints + extra;
        squadTask.state.hypFailurePoints = 0;
    };
    auto centre = [&](const SFieldId& f) { return map->GetFieldPosition(f); };
    const int stance = squadTask.moveStance;
    // The node's size sets how many draws are made; without a node the count is 0 and the minimum
    // number of tries applies.
    const int nodeFields = squadTask.targetNode ? std::max(0, squadTask.targetNode->ownFieldCount) : 0;
    switch (squadTask.type) {
    case SUT_GO_TO_FIELD:
        if (squadTask.targetField.IsSet() && map->IsValidField(squadTask.targetField))
            SetMove(squadTask.targetField, stance, -1, WAIT_NONE);
        else
            failed(100);
        break;
    case SUT_GO_TO_NODE: {
        SFieldId field;
        if (PickFreeField(squadTask.targetNode, field))
            SetMove(field, stance, -1, WAIT_NONE);
        else
            failed(500);
        break;
    }
    case SUT_GUARD_PASSAGE:
    case SUT_GUARD_PASSAGE_AWAY: {
        CPassage* passage = squadTask.targetPassage;
        if (!passage) {
            failed(100);
            break;
        }
        Vector3 origin, direction;
        passage->GetGeometry(origin, direction);
        // The share of failure points used so far relaxes the least distance from the passage. For
        // a unit of size 80 it starts at 60 + 100 = 160 and is 80 at half the limit; the away
        // variant starts at 210. Without a limit the share is 1 and no least distance is asked.
        const float spent = squadTask.state.maxFailurePoints > 0
                                ? float(squadTask.state.failurePoints) / float(squadTask.state.maxFailurePoints)
                                : 1.0f;
        const float y = 1.5f * m_unit->GetCharacter().GetEffectiveSize() * 0.5f + 100.0f +
                        (squadTask.type == SUT_GUARD_PASSAGE_AWAY ? 50.0f : 0.0f);
        const float least = y * (1.0f - spent);
        const float ideal = squadTask.idealDist;
        // A budget and not a count: a scored field or a failed draw costs 1, a rejected field only
        // half. A node of 100 fields gives 20, enough for 40 rejections. Every path lowers the
        // budget, so the loop ends.
        float tries = float(std::max(5, int(2.0 * std::sqrt(double(nodeFields)))));
        bool found = false;
        float best = 0.0f;
        SFieldId winner;
        while (tries > 0.0f) {
            SFieldId field;
            if (!PickFreeField(squadTask.targetNode, field)) {
                tries -= 1.0f;
                continue;
            }
            const float d = Distance(centre(field), origin);
            if (d < least || !IsClearOfSquad(field)) {
                tries -= 0.5f;
                continue;
            }
            tries -= 1.0f;
            const float score = unitai::RatioScore(d, ideal);
            if (!found || score < best) {
                found = true;
                best = score;
                winner = field;
            }
        }
        if (!found) {
            failed(100);
            break;
        }
        // The node can be read without a test here, because a winner is found only if
        // PickFreeField accepted the node.
        const int kind = squadTask.targetNode->logicalType;
        if (kind == 9 || kind == 4) {
            const int facing = FacingOf(direction);
            // The excluded side is the passage direction, or its opposite for the away variant:
            // facing 1 gives (-3 + 8) % 8 = 5. NudgeField looks only at even directions, so a
            // diagonal facing excludes nothing.
            NudgeField(squadTask.targetNode, winner,
                       squadTask.type == SUT_GUARD_PASSAGE_AWAY ? ((facing - 4) % 8 + 8) % 8 : facing);
        }
        SetMove(winner, stance, -1, WAIT_NONE);
        break;
    }
    case SUT_HEAL:
        if (myBestHealTarget) {
            ResetUnitTask();
            unitTask.fromSquad = true;
            unitTask.type = UT_HEAL;
            unitTask.targetUnit = myBestHealTarget;
            unitTask.waitType = WAIT_PLAN;
            // An item that is not yet in the right hand must be equipped first. Clearing
            // weaponChanged makes ExecuteTask do that before the treatment.
            if (bestHealingItemDesc.IsSet() && bestHealingItemDesc.locKind != SLOT_RIGHT_HAND) {
                weaponChangeRecommended = true;
                weaponChanged = false;
            }
        } else {
            SetIdle(WAIT_ALWAYS, 0);
        }
        break;
    case SUT_FIELD_AT_DISTANCE: {
        if (!squadTask.targetField.IsSet() || !map->IsValidField(squadTask.targetField)) {
            failed(100);
            break;
        }
        const Vector3 target = centre(squadTask.targetField);
        const int tries = std::max(10, int(2.0 * std::sqrt(double(nodeFields))));
        bool found = false;
        float best = 0.0f;
        SFieldId winner;
        for (int i = 0; i < tries; ++i) {
            SFieldId field;
            if (!PickFreeField(squadTask.targetNode, field) || !IsClearOfSquad(field))
                continue;
            // With an ideal distance of 600, a field at 500 scores 0.17 and one at 750 scores
            // 0.25, so the first is kept.
            const float score = unitai::IdealDistanceScore(Distance(centre(field), target), squadTask.idealDist);
            if (!found || score < best) {
                found = true;
                best = score;
                winner = field;
            }
        }
        if (found)
            SetMove(winner, stance, -1, WAIT_NONE);
        else
            failed(100);
        break;
    }
    case SUT_RANDOM_NODE_FIELD: {
        const int tries = std::max(10, int(std::sqrt(double(nodeFields))));
        bool found = false;
        int best = 0, direction = -1;
        SFieldId winner;
        for (int i = 0; i < tries; ++i) {
            SFieldId field;
            if (!PickFreeField(squadTask.targetNode, field) || !IsClearOfSquad(field))
                continue;
            // The random score picks one of the usable draws by chance; the direction drawn with
            // it is the one the unit turns to after the move.
            const int score = Random(1000);
            const int dir = Random(8);
            if (!found || score < best) {
                found = true;
                best = score;
                winner = field;
                direction = dir;
            }
        }
        if (found)
            SetMove(winner, stance, direction, WAIT_NONE);
        else
            failed(100);
        break;
    }
    case SUT_RANDOM_REACHABLE: {
        std::vector<SFieldId> fields;
        // Having nowhere to go is not booked as a failure here. The move uses stance 3 in place of
        // the squad task's own.
        if (!ReachableFields(90, fields, nullptr) || fields.empty())
            SetIdle(WAIT_TIME, 10);
        else
            SetMove(fields[size_t(Random(int(fields.size())))], 3, -1, WAIT_NONE);
        break;
    }
    case SUT_WITHDRAW: Withdraw(); break;
    case SUT_FOLLOW: {
        CTactUnit* leader = squadTask.targetUnit;
        CPathMng* paths = units->GetPaths();
        if (!leader || !leader->IsPlaced() || !paths) {
            failed(100);
            break;
        }
        const Vector3 there = leader->GetFieldPosition();
        const Vector3 here = m_unit->GetFieldPosition();
        const float between = Distance(there, here);
        std::vector<SFieldId> around;
        // The radius is 100 wider than the ideal distance, so that fields on both sides of the
        // ideal are among the candidates.
        paths->GetFieldsInRadius(leader->currentData->field, 100.0f + squadTask.idealDist, nullptr, &around);
        bool found = false;
        float best = 0.0f;
        SFieldId winner;
        // Up to 250 draws with repetition bound the work however many fields the radius holds; one
        // field may be tested more than once.
        for (int i = 0; i < 250 && !around.empty(); ++i) {
            const SFieldId& field = around[size_t(Random(int(around.size())))];
            if (!m_unit->CanStandAt(field, true) || !IsClearOfSquad(field))
                continue;
            const Vector3 p = centre(field);
            // The score also weighs the unit's own walk. With an ideal of 300 and 400 between the
            // units, a field 300 from the leader scores 1.125 if it is 200 from the unit, but 2.53
            // if it is 700 away behind the leader.
            const float score =
                unitai::FollowScore(Distance(p, there), squadTask.idealDist, Distance(p, here), between);
            if (!found || score < best) {
                found = true;
                best = score;
                winner = field;
            }
        }
        if (found)
            SetMove(winner, stance, -1, WAIT_NONE);
        else
            failed(100);
        break;
    }
    case SUT_FIGHT: Fight(); break;
    case SUT_ATTACK: {
        // The target must suit the weapon that will be in hand when the attack starts, so a
        // recommended change selects the considered weapon's best enemy.
        CTactUnit* enemy = weaponChangeRecommended ? bestEnemyForConsideredWeapon : bestEnemyForCurWeapon;
        if (enemy)
            SetAttackOn(enemy, WAIT_PLAN);
        else
            SetIdle(WAIT_ALWAYS, 0);
        break;
    }
    default: break;
    }
}

// --- carrying the task out ------------------------------------------------------------------------

bool CUnitAI::PlanPause(int ticks)
{
    CUnitMng* units = Units();
    return units && m_unit && units->Wait(m_unit->id, ticks, false) == 0;
}

// Runs at the start of a unit task and again each time its wait ends. A recommended weapon change
// goes first; the task's own step then plans something and sets the wait type that decides when
// this is called again.
void CUnitAI::ExecuteTask()
{
    CUnitMng* units = Units();
    if (!units || !m_unit)
        return;
    const bool wasNew = unitTask.state.changed;
    if (weaponChangeRecommended && !weaponChanged) {
        const SWeaponDesc desc = unitTask.type == UT_HEAL ? bestHealingItemDesc : consideredWeaponDesc;
        CItem* item = GetItemByDesc(desc);
        bool done = false;
        if (item) {
            if (item->HasModes() && desc.modeIndex >= 0 && desc.modeIndex < item->GetModes().GetCount())
                item->GetModes().SelectMode(desc.modeIndex);
            m_unit->planingAimMode = desc.aimMode;
            // With the item already in hand only its mode and aim mode had to be set, so the task
            // goes on in this same call.
            if (desc.locKind == SLOT_RIGHT_HAND) {
                done = true;
            } else {
                SEquipTransaction t;
                t.ResetSimple();
                t.simple[0].itemId = item->tagId;
                t.simple[0].sourceLocation = desc.locKind;
                t.simple[0].targetLocation = SLOT_RIGHT_HAND;
                t.endHandheld = item->IsTwoHanded() ? 2 : 1;
                done = units->Equip(m_unit->id, t, false, false) == 0;
                // The wait must cover the equipping plan, or the next tick would start the task
                // while the item is still being moved.
                if (done)
                    unitTask.waitType = WAIT_PLAN;
            }
        }
        if (done) {
            weaponChanged = true;
            // The task itself has not started yet. Once the equipping plan ends, Tick calls this
            // again; weaponChanged then skips this block and the attack or treatment is planned.
            if (desc.locKind != SLOT_RIGHT_HAND) {
                unitTask.state.changed = false;
                planBusy = m_unit->IsPlanContinuing();
                return;
            }
        } else {
            // The change is given up, and after 10 ticks the task is tried with what the unit
            // holds.
            weaponChangeRecommended = false;
            PlanPause(10);
            unitTask.waitTime = 10;
            unitTask.waitType = WAIT_TIME;
            unitTask.state.changed = false;
            return;
        }
    }
    switch (unitTask.type) {
    case UT_IDLE:
        units->StopAtSafePoint(m_unit->id);
        unitTask.waitType = WAIT_ALWAYS;
        break;
    case UT_MOVE: DoMove(); break;
    case UT_ATTACK: DoAttack(); break;
    case UT_HEAL: DoHeal(); break;
    default: break;
    }
    (void)wasNew;
    // Cleared only after the task's step, because DoAttack and DoHeal read the flag to tell a new
    // task from a repeated call. The plan state is read again since the step may have added a
    // plan.
    unitTask.state.changed = false;
    planBusy = m_unit->IsPlanContinuing();
}

void CUnitAI::DoMove()
{
    CUnitMng* units = Units();
    if (unitTask.state.finished) {
        units->StopAtSafePoint(m_unit->id);
        unitTask.waitType = WAIT_ALWAYS;
        return;
    }
    // A stance of 0 or less keeps the one the unit already plans with.
    m_unit->planingStanceMode = unitTask.moveStance > 0 ? unitTask.moveStance : m_unit->planingStanceMode;
    SPathRequest request = SPathRequest::ForTarget(unitTask.targetField);
    // The same 40 is the arrival limit in CheckTaskProgress, so a path that stops within the
    // radius also counts as arrived there.
    request.radius = ON_FIELD;
    const int result = units->MoveUnit(m_unit->id, request, false);
    if (result == 0) {
        // The turn is planned after the walk, so the unit faces the wanted way on arrival.
        if (unitTask.targetDirection >= 0 && unitTask.targetDirection <= 7)
            units->Turn(m_unit->id, unitTask.targetDirection);
        unitTask.waitType = WAIT_PLAN;
    } else if (result == 5) {
        unitTask.state.finished = true;
        units->StopAtSafePoint(m_unit->id);
        unitTask.waitType = WAIT_ALWAYS;
    } else {
        // These points stay hypothetical until the unit task uses up its own limit. After three
        // failed plans Think then charges the squad task 150 + 100 = 250.
        unitTask.state.hypFailurePoints += 50;
        PlanPause(30);
        unitTask.waitType = WAIT_PLAN;
    }
}

void CUnitAI::DoAttack()
{
    // When the 15 ticks of a walk's wait run out before the walk does, Tick calls this again;
    // returning here keeps a second plan from being laid over the running one. A new task passes
    // even while an old plan runs.
    if (planBusy && !unitTask.state.changed)
        return;
    CUnitMng* units = Units();
    CTactUnit* target = unitTask.targetUnit;
    int pause = 10;
    // A missing target gets a result that is neither 0 nor 6 and so ends in the pause below.
    const int result = target ? units->AttackUnit(m_unit->id, target->id, false, true) : 1;
    // Result 6 is answered by walking towards the target's field; the attack is planned again
    // after that. If the walk fails too, the pause is 15 ticks instead of 10.
    if (result == 6 && target) {
        SPathRequest request = SPathRequest::ForTarget(target->currentData->field);
        if (units->MoveUnit(m_unit->id, request, false) == 0) {
            unitTask.waitTime = 15;
            unitTask.waitType = WAIT_PLAN_AND_TIME;
            return;
        }
        pause = 15;
    } else if (result == 0 && m_unit->IsPlanContinuing()) {
        unitTask.waitType = WAIT_PLAN;
        return;
    }
    PlanPause(pause);
    unitTask.waitTime = pause;
    unitTask.waitType = WAIT_TIME;
}

void CUnitAI::DoHeal()
{
    if (planBusy && !unitTask.state.changed)
        return;
    CUnitMng* units = Units();
    CTactUnit* patient = unitTask.targetUnit;
    if (patient && units->AttackUnit(m_unit->id, patient->id, false, true) == 0 && m_unit->IsPlanContinuing()) {
        unitTask.waitType = WAIT_PLAN;
        return;
    }
    // If the treatment could not be planned and the patient is more than 125 away, the unit walks
    // closer. The time of 15 ticks holds either way: with a path it limits the wait for the walk,
    // without one it delays the next attempt.
    if (patient && Distance(m_unit->GetWorldPosition(), patient->GetWorldPosition()) > 125.0f) {
        SPathRequest request = SPathRequest::ForTarget(patient->currentData->field);
        unitTask.waitTime = 15;
        unitTask.waitType = units->MoveUnit(m_unit->id, request, false) == 0 ? WAIT_PLAN_AND_TIME : WAIT_TIME;
        return;
    }
    PlanPause(10);
    unitTask.waitTime = 10;
    unitTask.waitType = WAIT_TIME;
}

// Judges the unit task, adds its failure points and derives from it whether the squad task is
// finished. Think acts on the points later.
void CUnitAI::CheckTaskProgress()
{
    if (!m_unit)
        return;
    planBusy = m_unit->IsPlanContinuing();
    bool done = false;
    switch (unitTask.type) {
    case UT_IDLE: done = true; break;
    case UT_MOVE: {
        CUnitMng* units = Units();
        CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
        done = m_unit->currentData->field == unitTask.targetField ||
               (map && map->IsValidField(unitTask.targetField) &&
                Distance(m_unit->GetFieldPosition(), map->GetFieldPosition(unitTask.targetField)) <= ON_FIELD);
        // Ten points for each call that finds the unit short of its field with no plan running; a
        // walk under way costs nothing.
        if (!done && !planBusy)
            unitTask.state.failurePoints += 10;
        break;
    }
    case UT_ATTACK:
    case UT_HEAL:
        // The counter grows only on a tick on which no plan runs and the unit does not act either:
        // an attack or a treatment that could not be planned, or a walk that found no path. Both
        // are rows of plans (shot after shot; the kit to hand, the walk, the kit's use) and the
        // tick between two of them, when one has ended and the unit plans the next, is no failure;
        // counting it would use the task up after its first plan and have the next think step drop
        // the attack after one shot or the treatment half way.
        done = unitTask.type == UT_ATTACK ? !unitTask.targetUnit || !unitTask.targetUnit->IsAlive()
                                          : !unitTask.targetUnit || !CanStillHeal(*m_unit, *unitTask.targetUnit);
        if (!done && !planBusy && !unitTask.state.changed && IsWaiting())
            unitTask.state.failurePoints += 100;
        break;
    default: break;
    }
    const int type = squadTask.type;
    // The range test depends on the order of the task constants: one inserted between these two
    // would be finished by this rule as well.
    if ((type >= SUT_GO_TO_FIELD && type <= SUT_RANDOM_NODE_FIELD) || type == SUT_FIGHT)
        squadTask.state.finished = unitTask.fromSquad && done;
    else if (type == SUT_NONE)
        squadTask.state.finished = true;
    else if (type == SUT_FOLLOW) {
        // Following has no end, so its failures are wiped at the limit; otherwise Think would stop
        // planning for this unit.
        if (squadTask.state.failurePoints >= squadTask.state.maxFailurePoints)
            squadTask.state.failurePoints = 0;
        if (CTactUnit* leader = squadTask.targetUnit) {
            const float d = Distance(leader->GetWorldPosition(), m_unit->GetWorldPosition());
            const float ideal = squadTask.idealDist;
            // Dropping the unit task makes the next think step choose a new field. With an ideal
            // of 300 this happens below 150 and above 600; in between the unit keeps its place, so
            // small moves of the leader do not set it walking.
            if (d > 2.0f * ideal || d < 0.5f * ideal)
                ResetUnitTask();
        }
    }
}
