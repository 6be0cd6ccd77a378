// The unit orders: each validates the unit, cuts its plan, appends the order's entries, closes the
// plan with an endless idle and returns 0 or a failure code. The tick carries the entries out.

#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/combat/ActionPrediction.h"
#include "game/units/combat/CTactEquipment.h"
#include "game/units/combat/ItemModes.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/math/CRandomGenerator.h"

#include <algorithm>
#include <cmath>

namespace {

// The attack order's own generator, seeded 1 at first use (replays depend on its draws).
CRandomGenerator& AttackRandom()
{
    static CRandomGenerator generator(1);
    return generator;
}

// The first item of the inventory that the firearm accepts, and the kind of slot it lies in.
CItem* FindAmmunition(CInventory& inv, const CItem& weapon, int& location)
{
    // Slots and their entries are searched in stored order and the first item the firearm accepts
    // wins, so the order of the inventory decides which ammunition is used. The location is
    // written only on a hit; on nullptr the caller's value stays as it was.
    for (CEquipSlot& slot : inv.slots) {
        if (slot.type == 3 || slot.type == 4)   // the hands hold weapons, not spare ammunition
            continue;
        for (InventoryItem& entry : slot.entries)
            if (entry.item && weapon.GetFirearm().Accepts(entry.item.get(), false)) {
                location = slot.type;
                return entry.item.get();
            }
    }
    return nullptr;
}

// The stance change to the plan's last stance with the movement cleared and the change applied.
template <class Change>
bool ChangeLastStance(CTactUnit& u, Change change, const CAttackParam* attack = nullptr)
{
    // Works on a copy of the last planned stance, so the plan must already hold an entry. Movement
    // is cleared before the change is applied, which means a change that sets movement itself
    // would still win.
    SStance t = u.GetLastEntry()->stance;
    t.move = 0;
    change(t);
    return u.PlanStanceChange(t, attack);
}

}   // namespace

// Requirement 0 leaves the stance alone, attack flag included. The codes 1, 2 and 8 force a
// posture, while 3, 4 and 7 replace just one posture and keep the others: with code 3 a stand of 0
// becomes 1, but 2 stays 2. Codes not listed keep the posture, though a ranged weapon still gets
// its attack flag.
void ApplyFireModeStance(SStance& stance, int requirement, bool ranged)
{
    if (requirement == 0)
        return;
    if (ranged)
        stance.attack = 1;
    int posture = stance.stand;
    switch (requirement) {
    case 1: posture = 0; break;
    case 2: posture = 2; break;
    case 3: posture = posture == 0 ? 1 : posture; break;
    case 4: posture = posture == 1 ? 0 : posture; break;
    case 7: posture = posture == 2 ? 1 : posture; break;
    case 8: posture = 1; break;
    default: break;
    }
    // Movement is cleared only when the posture really changes; a stance that already fits keeps
    // its move value.
    if (posture != stance.stand) {
        stance.stand = posture;
        stance.move = 0;
    }
}

// Puts the attack order's generator and the next-step generator back together. Resetting only one
// would leave the other's draws depending on the orders given before.
void CUnitMng::ResetOrderRandom()
{
    AttackRandom().SetState(1);
    ResetNextStepRandom();
}

// Gives nullptr both for an unknown id and for a unit that cannot act, so callers answer 1 for
// either case. Orders with a force option look the unit up themselves instead, because this test
// would turn the forced unit away.
CTactUnit* CUnitMng::ActingUnit(int unitId) const
{
    CTactUnit* u = GetUnit(unitId);
    return u && u->CanAct() ? u : nullptr;
}

// The common end of most orders. Pass idle as false when the plan already ends in an endless wait,
// as Hold and ReadyStance do. The player's plans are simulated again only for a placed player unit
// and not during a batch, so code that needs the planned state within a batch has to call the
// simulation itself. The preview comes last, after the entries and the simulation.
void CUnitMng::FinishOrder(CTactUnit& u, bool idle)
{
    if (idle)
        u.AppendIdle();
    if (!m_batch && u.IsPlacedPlayerUnit())
        SimulatePlayerPlans();
    u.UpdatePlanPreview();
}

// More than a test: it has the unit plan the stance for its mode, so it must come after PlanFrom
// has cut the plan. Callers turn false into code 3.
bool CUnitMng::StanceTest(CTactUnit& u)
{
    return u.PlanStanceForMode();
}

int CUnitMng::Wait(int unitId, int32_t ticks, bool queue)
{
    CTactUnit* u = ActingUnit(unitId);
    if (!u)
        return 1;
    u->PlanFrom(queue, false);
    const int result = StanceTest(*u) ? 0 : 3;
    // The wait is appended even when the stance could not be planned; code 3 then reports the
    // stance alone, not a missing wait.
    u->AppendWait(ticks);
    FinishOrder(*u);
    return result;
}

// Like Wait but without an end, which is why no closing idle is asked for. With force it also
// accepts a unit that cannot act at the moment.
int CUnitMng::Hold(int unitId, bool queue, bool force)
{
    CTactUnit* u = GetUnit(unitId);
    if (!u || (!u->CanAct() && !force))
        return 1;
    u->PlanFrom(queue, false);
    const int result = StanceTest(*u) ? 0 : 3;
    u->AppendWait(TICK_INFINITE);
    FinishOrder(*u, false);
    return result;
}

int CUnitMng::ReadyStance(int unitId, bool queue)
{
    CTactUnit* u = ActingUnit(unitId);
    if (!u)
        return 1;
    u->PlanFrom(queue, false);
    // Takes the unit's planning posture with the attack flag set, instead of the stance of its
    // mode. The endless wait below keeps it there until another order cuts the plan.
    const int result = ChangeLastStance(*u, [u](SStance& t) { t.stand = u->PlanningPosture(), t.attack = 1; }) ? 0 : 3;
    u->AppendWait(TICK_INFINITE);
    FinishOrder(*u, false);
    return result;
}

int CUnitMng::Turn(int unitId, int dir)
{
    CTactUnit* u = ActingUnit(unitId);
    if (!u)
        return 1;
    // A turn is queued behind the existing plan, with no choice for the caller, and changes
    // nothing but the direction and the movement of the last planned stance.
    u->PlanFrom(true, true);
    const int result = ChangeLastStance(*u, [dir](SStance& t) { t.dir = dir; }) ? 0 : 3;
    FinishOrder(*u);
    return result;
}

// Unlike Stop, which plans from now, this cuts where an action begins: it walks the plan backwards
// to the latest entry marked as an action's head and drops the plan from that entry's start.
int CUnitMng::StopAtSafePoint(int unitId)
{
    CTactUnit* u = ActingUnit(unitId);
    if (!u)
        return 1;
    CAtomicPlanQueue& plan = u->GetPlan();
    int32_t cut = -1;
    for (int i = plan.Last(); i >= plan.Begin(); --i)
        if (plan.At(i)->headAction) {
            cut = plan.At(i)->timeStart;
            break;
        }
    if (cut < 0)
        cut = plan.At(plan.Begin())->timeStart;
    // The cut never lies before the next tick, so what has already run stays in the plan. With the
    // head at tick 90 and the unit at tick 100 the cut is made at 101; with the head at 130 it is
    // made at 130.
    u->CutPlanAt(std::max(cut, AddTicks(u->currentData->tick, 1)));
    ChangeLastStance(*u, [](SStance& t) { t.attack = 0; });
    FinishOrder(*u);
    return 0;
}

int CUnitMng::Stop(int unitId, bool force)
{
    CTactUnit* u = GetUnit(unitId);
    if (!u)
        return 1;
    // Force lets a unit through that cannot act, but not one that is falling or not placed. The
    // falling flag is therefore tested here before it is cleared below.
    if (!u->CanAct() && !(force && !u->falling && u->placed))
        return 1;
    if (force)
        u->falling = false;
    // An aim in progress is shortened to end at the next tick, so that planning from now need not
    // wait for its full length. An aim begun at tick 100 and stopped at 120 gets length 21; the
    // lower bound of 1 keeps the entry from becoming empty.
    if (CAtomicPlan* e = u->GetCurrentEntry(); e && e->action == PA_AIM)
        e->timeLength = std::max(1, AddTicks(u->currentData->tick, 1) - e->timeStart);
    u->PlanFromNow();
    ChangeLastStance(*u, [](SStance& t) { t.attack = 0; });
    FinishOrder(*u);
    return 0;
}

int CUnitMng::Equip(int unitId, const SEquipTransaction& transaction, bool queue, bool head)
{
    CTactUnit* u = ActingUnit(unitId);
    if (!u)
        return 1;
    u->PlanFrom(queue, false);
    const bool stance = StanceTest(*u);
    // Unlike a wait, the transaction is planned only if the stance succeeds. On failure the plan
    // has still been cut and is closed with an idle.
    if (stance)
        u->AppendEquip(transaction, head);
    FinishOrder(*u);
    u->ordersPending = true;
    return stance ? 0 : 3;
}

int CUnitMng::CheckCompatibility(int unitId, bool queue)
{
    CTactUnit* u = ActingUnit(unitId);
    if (!u)
        return 1;
    // Plans a single tick of waiting without any stance change, then closes the plan as other
    // orders do.
    u->PlanFrom(queue, false);
    u->AppendWait(1);
    FinishOrder(*u);
    return 0;
}

int CUnitMng::UseDoor(int unitId, int door, bool queue)
{
    CTactUnit* u = ActingUnit(unitId);
    if (!u)
        return 1;
    u->PlanFrom(queue, false);
    // The door is used from where the plan leaves the unit: near it, but not standing in it.
    CDoorMng* doors = GetDoors();
    const SFieldId at = u->GetLastPlannedField();
    const int shape = u->GetLastShape();
    // Code 6 stands unless the door can be reached from the planned field. The plan was cut before
    // this check, so a refused door order still replaces the old plan when it is not queued.
    int result = 6;
    if (doors && doors->IsNearDoor(at, shape, door) && !doors->FootprintTouchesDoor(at, shape, door)) {
        result = StanceTest(*u) ? 0 : 3;
        // The wanted state is the opposite of the door's state at the time of the order, not at
        // the time the unit gets there.
        u->AppendDoorUse(!doors->IsOpen(door), door);
    }
    FinishOrder(*u);
    return result;
}

// Plans a walk as one entry per path step. Code 3 means the moving stance could not be planned
// though the path is still walked; 4 (no path) and 5 (nothing to walk) replace it. The path search
// starts at the end of the last entry, so the stance change has to be planned first.
int CUnitMng::MoveUnit(int unitId, const SPathRequest& request, bool queue)
{
    CTactUnit* u = GetUnit(unitId);
    if (!request.IsUsable() || !u || !u->CanAct() || !u->HasStepLength() || u->GetCharacter().GetSpeed() <= 0.0f)
        return 1;
    CPathMng* paths = GetPaths();
    if (!paths)
        return 1;
    u->PlanFrom(queue, false);
    int result = u->PlanStanceForMove() ? 0 : 3;
    const CAtomicPlan* last = u->GetLastEntry();
    const int mode = u->planingStanceMode;
    const uint32_t moveEnd = paths->GetMoveEndTime(unitId);
    std::vector<SPathStep> steps;
    if (!paths->FindPath(u->GetLastPlannedField(), request, uint32_t(last->GetEnd()), steps, unitId, mode)) {
        result = 4;
    } else if (steps.empty()) {
        result = 5;
    } else {
        bool first = true;
        for (const SPathStep& step : steps) {
            if (step.waitTime > 0) {
                // A wait longer than the move's ending is planned as that ending plus the rest: a
                // wait of 20 with an ending of 5 gives the ending and 15 ticks of waiting. A
                // shorter wait has no room for the ending, so the previous entry is stretched
                // instead.
                if (uint32_t(step.waitTime) > moveEnd) {
                    u->AppendMoveEnd();
                    u->AppendWait(int32_t(uint32_t(step.waitTime) - moveEnd));
                } else if (CAtomicPlan* back = u->GetLastEntry()) {
                    back->timeLength = AddTicks(back->timeLength, step.waitTime);
                }
            }
            u->AppendMoveStep(step.stepTime, step.from, step.dir, mode, first);
            first = false;
        }
        if (mode != 4)
            u->AppendMoveEnd();
    }
    FinishOrder(*u);
    if (result == 0)
        u->PlayExclamation(3, 0.5f, true, true);
    return result;
}

int CUnitMng::MoveAndTeleport(int unitId, const SFieldId& field, bool queue)
{
    MoveUnit(unitId, SPathRequest::ForTarget(field), queue);
    // A unit already standing there (nothing to walk) or one that cannot take its moving stance
    // but walks all the same still steps through.
    CTactUnit* u = GetUnit(unitId);
    // The walk's result is not used; what counts is whether the plan ends on the field. The
    // teleport is queued, since a fresh order would cut the walk just planned.
    if (u && u->GetLastPlannedField() == field)
        return UseTeleport(unitId, true);
    return 4;
}

int CUnitMng::UseTeleport(int unitId, bool queue)
{
    CTactUnit* u = ActingUnit(unitId);
    if (!u)
        return 1;
    u->PlanFrom(queue, false);
    int result = 0;
    CDoorMng* doors = GetDoors();
    CPlatformMng* map = GetPlatforms();
    const SFieldId from = u->GetLastPlannedField();
    const int shape = u->defaultShapeId;
    SFieldId target;
    // Both ends must hold the unit's whole default footprint, not just its field. Failing at
    // either end gives code 4.
    if (!IsTeleportFootprint(from, shape)) {
        result = 4;
    } else {
        // The area's counterpart, at the same place relative to it as the unit's field.
        STeleportInfo info;
        info.point = map->GetFieldPosition(from);
        // The field stays invalid when the teleport has no other end.
        if (doors->SetupTeleport(info, from))
            doors->Teleport(info, target);
        if (!map->IsValidField(target) || !IsTeleportFootprint(target, shape))
            result = 4;
    }
    if (result == 0) {
        const CAtomicPlan* last = u->GetLastEntry();
        SStance upright = last->stance;
        upright.stand = 0, upright.attack = 0, upright.move = 0;
        // The unit steps through only after standing upright, so the target must be free from the
        // end of the plan plus the cost of that stance change.
        const int32_t arrival = AddTicks(last->GetEnd(), StanceChangeCost(last->stance, upright));
        // Whoever stands on the target from the arrival on (the unit stays there) blocks it.
        std::vector<int> others;
        for (const auto& o : m_units) {
            if (!o)
                break;
            if (o.get() != u && o->placed)
                others.push_back(o->id);
        }
        CPathMng* paths = GetPaths();
        if (paths && !others.empty() &&
            paths->MaxWait(others, shape, target, uint32_t(arrival), uint32_t(TICK_INFINITE)) != 0) {
            result = 2;
            // The others' AI is asked to clear the fields the unit would cover there.
            std::vector<SFieldId> covered, theirs;
            map->CollectFootprintFields(target, shape, covered, false);
            for (const int id : others) {
                CTactUnit* o = GetUnit(id);
                // Only units run by an AI and standing on a valid field can be asked. Their
                // current footprint is compared with the one wanted, although the blocking above
                // was judged over time.
                if (o->IsPlayerControlled() || !o->GetAI() || !map->IsValidField(o->currentData->field))
                    continue;
                theirs.clear();
                map->CollectFootprintFields(o->currentData->field, o->currentData->shapeId, theirs, false);
                const bool overlap = std::any_of(theirs.begin(), theirs.end(), [&covered](const SFieldId& f) {
                    return std::find(covered.begin(), covered.end(), f) != covered.end();
                });
                if (overlap)
                    o->GetAI()->MakeWay();
            }
        } else if (!u->PlanStanceChange(upright, nullptr)) {
            result = 3;
        } else {
            u->AppendStepTo(target);
        }
    }
    // Runs on success and on failure alike, and returns the unit from the upright stance of the
    // step to the stance of its mode.
    StanceTest(*u);
    FinishOrder(*u);
    return result;
}

int CUnitMng::MoveForTime(int unitId, int32_t ticks)
{
    CTactUnit* u = GetUnit(unitId);
    SPathRequest request;
    request.noTarget = 1;
    request.radius = 350.0f;
    // The limit is a point in time, not a duration: at tick 500 with 100 ticks it is 600. A
    // missing unit counts from 0 here and is then refused by MoveUnit.
    request.maxCost = uint32_t(AddTicks(u ? u->currentData->tick : 0, ticks));
    return MoveUnit(unitId, request, false);
}

int CUnitMng::Reload(int unitId, bool queue, int hand)
{
    CTactUnit* u = ActingUnit(unitId);
    if (!u)
        return 1;
    // A queued reload looks at the planned state, a fresh one at the current state. Field, weapon
    // and inventory must all come from the same one, or ammunition could be chosen that is not
    // there when the order runs.
    UnitPredictData* d = u->GetPredictData(queue ? 1 : 0);
    CPlatformMng* map = GetPlatforms();
    if (map && map->IsValidField(d->field) && map->GetLadderSide(d->field, d->shapeId) != 0)
        return 1;
    CItem* weapon = u->GetHandItem(hand, queue ? 1 : 0, true);
    if (!weapon || !weapon->IsFirearm() || !d->inventory)
        return 7;
    int location = 39;
    CItem* ammo = FindAmmunition(*d->inventory, *weapon, location);
    if (!ammo)
        return 7;
    u->PlanFrom(queue, false);
    SEquipTransaction t;
    t.ResetSimple();
    t.simple[0].itemId = ammo->tagId;
    t.simple[0].sourceLocation = location;
    t.simple[0].targetLocation = hand == 1 ? 3 : 4;
    t.reload = true;
    // The weapon's own reload time applies unless it is below the common minimum. Ammunition from
    // slot kind 5 takes three quarters of that, rounded down: 30 ticks become 22.
    t.time = std::max(weapon->GetFirearm().GetReloadTicks(), SEquipTransaction::RELOAD_TIME);
    if (location == 5)
        t.time = int(std::floor(float(t.time) * 0.75f));
    const bool stance = StanceTest(*u);
    if (stance)
        u->AppendEquip(t, true);
    FinishOrder(*u);
    return stance ? 0 : 3;
}

int CUnitMng::ReloadBothHands(int unitId, bool queue)
{
    CTactUnit* u = GetUnit(unitId);
    const CCharacter* c = u && u->GetStratUnit() ? u->GetStratUnit()->GetCharacter() : nullptr;
    // The right hand's reload waits behind the left hand's: issued fresh, it would cut the plan
    // and drop the left hand's.
    if (c && c->trainings.HasAbility(21) && Reload(unitId, queue, 1) == 0)
        queue = true;
    // The result is the right hand's alone; a failed left hand reload neither stops this one nor
    // shows in the code.
    return Reload(unitId, queue, 2);
}

int CUnitMng::SwapHands(int unitId, bool queue)
{
    CTactUnit* u = ActingUnit(unitId);
    if (!u)
        return 1;
    if (u->GetStratUnit() && u->GetStratUnit()->IsDrone())
        return 12;
    u->PlanFrom(queue, false);
    int result = StanceTest(*u) ? 0 : 3;
    // Both hands are read from the planned state after the plan is cut, so a queued swap exchanges
    // what the unit will hold by then.
    CItem* left = u->GetHandItem(1, 1, false);
    CItem* right = u->GetHandItem(2, 1, false);
    if (right && right->IsTwoHanded())
        result = 12;
    SEquipTransaction t;
    t.reEquipTokenUnits = true;
    t.internal = 3;
    t.startHandheld = 1;
    t.endHandheld = 1;
    t.time = 13;
    auto add = [&t](const CItem* item, int from, int to) {
        if (!item)
            return;
        SEquipTransactionSimpleData e;
        e.itemId = item->tagId;
        e.sourceLocation = from;
        e.targetLocation = to;
        t.simple.push_back(e);
    };
    // Both items go to location 28 before either goes to its new hand, so neither arrives in a
    // hand that is still full. With item A in the left hand and B in the right: A 3 to 28, B 4 to
    // 28, A 28 to 4, B 28 to 3. An empty hand adds no moves.
    add(left, 3, 28);
    add(right, 4, 28);
    add(left, 28, 4);
    add(right, 28, 3);
    if (result == 0 && (left || right))
        u->AppendEquip(t, true);
    FinishOrder(*u);
    return result;
}

int CUnitMng::Attack(int unitId, bool queue, int targetUnitId, const SFieldId& field, const Vector3* point, int kind,
                     bool silent, int bodyPart)
{
    // Drawn before any check, so each call uses exactly one draw even when the order is refused.
    // Moving it below a return would shift the draws of later attacks.
    const int d = AttackRandom().GetRandom(100);
    CTactUnit* u = GetUnit(unitId);
    if (!u || !u->CanAct())
        return 1;
    CItem* weapon = u->GetHandItem(2, queue ? 1 : 0, true);
    if (!weapon)
        return 7;
    const UnitPredictData* pd = u->GetPredictData(queue ? 1 : 0);
    CPlatformMng* map = GetPlatforms();
    if (map && map->IsValidField(pd->field) && map->GetLadderSide(pd->field, pd->shapeId) != 0)
        return 1;
    const SUnitSquad* squad = u->GetSquad();
    if (!(squad && squad->aiControlled) && !CanUnitUseItem(u->GetStratUnit(), *weapon))
        return 11;
    if (u->IsPlacedPlayerUnit() && !GetEquipment().IsItemResearched(weapon))
        return 12;
    CTactUnit* target = GetUnit(targetUnitId);
    // Close combat: a target more than 180 away is walked up to first (ending off its footprint).
    if (map && target && weapon->HasModes() && IsCloseCombatMode(*weapon)) {
        // Measured between planned positions at each call, so the same test serves before and
        // after the walk is planned.
        auto gap = [&] {
            return map->GetFootprintDistance(u->GetLastPlannedField(), u->GetLastShape(), target->GetLastPlannedField(),
                                             target->GetLastShape());
        };
        if (gap() > 180.0f) {
            SPathRequest request = SPathRequest::ForTarget(target->GetLastPlannedField());
            map->CollectFootprintFields(target->GetLastPlannedField(), target->GetLastShape(), request.excluded, false);
            map->ExpandFieldsByFootprint(request.excluded, u->defaultShapeId);
            MoveUnit(unitId, request, true);
            // Called directly because FinishOrder leaves the simulation out during a batch, and
            // the weapon is read from the planned state next.
            SimulatePlayerPlans();
            if (gap() > 180.0f)
                return 4;
            weapon = u->GetHandItem(2, 1, true);
            if (!weapon)
                return 10;
            queue = true;
        }
    }
    // What the prediction says of the order, from where the unit stands when it comes to it.
    SActionQuery q;
    q.actor = u;
    q.targetUnit = target;
    q.planned = queue ? 1 : 0;
    q.bodyPart = bodyPart >= 0 && bodyPart <= 4 ? bodyPart : 4;
    q.aimMode = u->planingAimMode == 1 ? 1 : 0;
    // A unit without a planned state (not the player's) acts from where its queued plan ends.
    const SFieldId planEnd = u->GetLastPlannedField();
    if (queue && !u->IsPlacedPlayerUnit())
        q.actorField = &planEnd;
    const SFieldId aimedField = field;
    // A set field goes before a target unit, and a unit before a point. The attack parameter
    // further down keeps the same precedence, so the prediction judges the attack that is planned.
    if (field.IsSet())
        q.targetField = &aimedField;
    else if (!target && point)
        q.targetPoint = point;
    SActionPrediction f;
    if (CItem* hand = u->GetHandItem(2, queue ? 1 : 0, false))
        PredictAction(*hand, q, f);
    const int status = int(f.code);
    // Reloads before the attack; false (exclamation with the probability) when that fails.
    const auto reload = [&](float probability) {
        // On success the weapon is fetched again from the planned state and the attack becomes
        // queued, since a fresh plan would cut the reload off.
        if (ReloadBothHands(unitId, queue) != 0) {
            u->PlayExclamation(d <= 50 ? 11 : 10, probability, true, true);
            return false;
        }
        SimulatePlayerPlans();
        weapon = u->GetHandItem(2, 1, true);
        queue = true;
        return true;
    };
    // An empty weapon is reloaded first: without a round in it the prediction finds nothing the
    // shot would do (9), which says only that the weapon is empty, not that the order is nonsense.
    if ((status == 1 || status == 9) && f.needsReload) {
        if (!reload(0.7f))
            return 8;
    } else if (status == 1 && f.beyondReach) {
        u->PlayExclamation(9, 0.7f, true, true);
        return 6;
    } else if (status == 2) {
        u->PlayExclamation(d <= 50 ? 7 : 9, 0.7f, true, true);
        return 6;
    } else if (status == 3 || status == 5) {
        u->PlayExclamation(5, 0.7f, true, true);
        return status == 3 ? 1 : 7;
    } else if (status == 7) {
        u->PlayExclamation(5, 0.5f, true, true);
        return 11;
    } else if (status == 9 && !field.IsSet() && !point) {
        u->PlayExclamation(5, 0.6f, true, true);
        return 12;
    } else if (status == 9) {
        // A field or point attack may go ahead although the prediction found no effect. Readiness
        // 1 reloads first, 2 refuses the order, and other values go on to the shot.
        const int readiness = GetFireReadiness(*weapon, -1);
        if (readiness == 1 && !reload(0.5f))
            return 8;
        if (readiness == 2) {
            u->PlayExclamation(5, 0.5f, true, true);
            return 10;
        }
    } else if (status != 0) {
        u->PlayExclamation(5, 0.5f, true, true);
        return 10;
    }
    if (!weapon)
        return 10;
    // By now queue is also true when a walk or a reload was planned above, which keeps those
    // entries in front of the attack.
    u->PlanFrom(queue, false);
    std::unique_ptr<CAttackParam> param;
    if (field.IsSet()) {
        param = std::make_unique<CAttackParam>(
            u, field, map && map->IsValidField(field) ? map->GetFieldPosition(field) : CAttackParam::InvalidPoint());
    } else if (target) {
        // An attack on a unit is of the second variant (12) or else the plain one (3): the order's
        // default kind 4 names no target of its own, and shots, registrations and aiming know a
        // unit target only as 3 or 12.
        param = std::make_unique<CAttackParam>(u, target, bodyPart >= 0 && bodyPart <= 4 ? bodyPart : 4);
        if (kind == 12)
            param->toDo = 12;
    } else if (point) {
        param = std::make_unique<CAttackParam>(u, *point);
    } else {
        param = std::make_unique<CAttackParam>(u);
    }
    param->shooterId = u->id;
    param->aimMode = u->planingAimMode;
    ChangeLastStance(
        *u,
        [u, weapon](SStance& t) {
            t.stand = u->PlanningPosture();
            if (weapon->HasModes())
                ApplyFireModeStance(t, GetModeStanceRequirement(*weapon), weapon->IsRanged());
        },
        param.get());
    // The unit's own attack entries: each fire step prepares its slow projectile and, for the
    // player's units, registers the attack so that the screens show its chances.
    const int dir = u->GetLastEntry()->stance.dir;
    // The direction is read after the stance change, and the entries follow a fixed order: aim,
    // begin, one use per round numbered from 0, end. A count of 3 plans rounds 0, 1 and 2.
    u->AppendAim(dir, *param);
    u->AppendUseBegin(dir, *param);
    // A negative count is one round; none plans no fire step.
    const int perAttack = GetRoundsPerAttack(*weapon);
    const int rounds = perAttack < 0 ? 1 : perAttack;
    for (int n = 0; n < rounds; ++n) {
        param->round = n;
        u->AppendUse(dir, *param);
    }
    u->AppendUseEnd(dir, *param);
    // The weapon belongs to the planned inventory, which FinishOrder rebuilds: read it before.
    const int exclamation = IsGunFireMode(*weapon) ? 4 : 2;
    FinishOrder(*u);
    if (!silent)
        u->PlayExclamation(exclamation, 0.5f, true, true);
    return 0;
}

int CUnitMng::AttackOwnField(int unitId, bool queue, bool silent)
{
    CTactUnit* u = GetUnit(unitId);
    if (!u)
        return 1;
    // No target unit is named (-1); the unit's own field is the target, taken from the planned
    // state when the order is queued.
    return Attack(unitId, queue, -1, u->GetPredictData(queue ? 1 : 0)->field, nullptr, 4, silent);
}

int CUnitMng::KnockDown(int unitId, const Vector3& impulse, float strength, bool force)
{
    CTactUnit* u = GetUnit(unitId);
    if (!u)
        return 9;
    if (u->carriedBy != -1)
        return 0;
    const CCharacter* c = u->GetStratUnit() ? u->GetStratUnit()->GetCharacter() : nullptr;
    // A unit with ability 41 and health state 0 stays on its feet unless forced. That counts as
    // success, as it does for a carried unit, so 0 does not prove that the unit fell.
    if (!force && c && c->trainings.HasAbility(41) && c->health.GetState() == 0)
        return 0;
    u->falling = true;
    u->fallInfo.canStandUp = false;
    u->ClearPlan();
    u->PlanFall(impulse, strength);
    return 0;
}

int CUnitMng::StandUp(int unitId, const SFieldId& field)
{
    CTactUnit* u = GetUnit(unitId);
    if (!u)
        return 9;
    if (!u->placed || !u->IsAlive() || u->carriedBy != -1)
        return 1;
    u->fallInfo.lying = false;
    u->fallInfo.isFallingOrLying = false;
    u->falling = false;
    u->ClearPlan();
    u->planingStanceMode = 2;
    // The fall flags are cleared and the old plan dropped before this is planned. A negative
    // direction is replaced by 0, and the endless wait closes the plan without FinishOrder.
    u->PlanStandUpAt(field, std::max(0, u->currentData->stance.dir));
    u->AppendWait(TICK_INFINITE);
    return 0;
}

int CUnitMng::Die(int unitId)
{
    CTactUnit* u = GetUnit(unitId);
    // Accepts just a placed unit that is no longer alive but not yet marked dead, so the dying
    // entries are not planned again for a unit already marked.
    if (!u || !u->placed || u->IsAlive() || u->dead)
        return 1;
    u->PlanFromNow();
    const SFieldId f = u->GetLastPlannedField();
    u->AppendDying(f);
    u->AppendDead(f);
    u->MarkDead();
    return 0;
}

int CUnitMng::PickUpUnit(int unitId, int carrierId)
{
    CTactUnit* u = GetUnit(unitId);
    CTactUnit* carrier = GetUnit(carrierId);
    if (!u || !carrier)
        return 9;
    // The unit must be lying, able to stand up, not carried and not carrying. KnockDown clears
    // canStandUp, so a unit just knocked down is refused until that flag is set again.
    if (!u->fallInfo.lying || !u->fallInfo.canStandUp || !u->placed || u->carriedBy != -1 || u->carrying != -1)
        return 10;
    u->fallInfo.lying = false;
    u->ClearPlan();
    u->PlanLifted(carrierId);
    return 0;
}

int CUnitMng::PutDownUnit(int unitId, int carrierId)
{
    CTactUnit* u = GetUnit(unitId);
    CTactUnit* carrier = GetUnit(carrierId);
    if (!u || !carrier)
        return 9;
    if (u->carriedBy != carrierId)
        return 10;
    const CAtomicPlan* last = carrier->GetLastEntry();
    u->ClearPlan();
    // The unit is laid down where the carrier's plan ends, facing as the carrier does in its last
    // entry, or in direction 0 when the carrier has none. Only the unit's own plan is replaced.
    u->PlanPutDown(carrierId, carrier->GetLastPlannedField(), last ? last->stance.dir : 0);
    return 0;
}
