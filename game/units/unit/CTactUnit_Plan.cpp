// The unit's plan: cutting it for new orders, its events, the next-step check, and the append
// operations with the stance planner that build it.

#include "game/unitanim/planners/CAnimPlanner.h"
#include "game/items/CGroundInventory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/map/areas/CDoorMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/units/combat/ActionPrediction.h"
#include "game/units/presentation/CPlanMarkers.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/story/CTactEventOptions.h"
#include "game/tact/core/TactUtils.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/math/CRandomGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The next-step check's own generator, seeded 1 at first use (replays depend on its draws).
CRandomGenerator& CheckRandom()
{
    // Every unit draws from this one generator, so the order in which units are checked is part of
    // the result.
    static CRandomGenerator generator(1);
    return generator;
}

// Read by AppendMoveStep when it builds an entry, so a change affects only steps planned
// afterwards.
int g_moveStyleSetting = 0;

}   // namespace

void SetMoveStyleSetting(int setting)
{
    g_moveStyleSetting = setting;
}

int GetMoveStyleSetting()
{
    return g_moveStyleSetting;
}

// Puts the shared generator into a known state, so that the same checks made in the same order
// draw the same numbers.
void ResetNextStepRandom()
{
    CheckRandom().SetState(1);
}

// --- access ------------------------------------------------------------------------------------

CAtomicPlan* CTactUnit::GetCurrentEntryOf(int which) const
{
    const UnitPredictData* d = GetPredictData(which);
    return d ? plan->At(d->planIndex) : nullptr;
}

// This is where the next appended entry starts: the last entry's target if it has one, otherwise
// the field it stays on, and an unset field for an empty plan.
SFieldId CTactUnit::GetLastPlannedField() const
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return SFieldId();
    return last->targetField.IsSet() ? last->targetField : last->field;
}

int CTactUnit::GetLastShape() const
{
    const CAtomicPlan* last = GetLastEntry();
    return last ? last->shapeId : currentData->shapeId;
}

void CTactUnit::ClearPlan()
{
    plan->Clear();
    if (planMarkers)
        planMarkers->RemoveAll();
    // Must follow the clearing, since the new starting index is read from the emptied queue.
    ForgetPlanIndices();
}

void CTactUnit::ForgetPlanIndices()
{
    // The queue keeps its begin index when it empties, so the next entries take the indices of the
    // ones that went: every index held into the old plan starts again from the front.
    currentData->planIndex = plan->Begin();
    lastNonchangedPlan = plan->Begin();
    if (animation)
        if (CAnimPlanner* planner = animation->GetPlanner())
            planner->ForgetPlanIndices();
}

// Returns the tick at which new entries can begin. An empty plan stays empty and t comes back
// unchanged.
int32_t CTactUnit::CutPlanAt(int32_t t)
{
    if (plan->Size() == 0)
        return t;
    plan->TruncateAfter(t);
    CAtomicPlan* e = plan->Back();
    // The append methods start at the end of the last entry. An endless entry left uncut would
    // push them out to TICK_INFINITE, so it has to end at t.
    e->SetEndTick(t);
    e->ClearAutoRepeat();
    lastNonchangedPlan = plan->Last();
    return e->GetEnd();
}

int32_t CTactUnit::PlanFromNow()
{
    return CutPlanAt(AddTicks(currentData->tick, 1));
}

// Chooses where new orders join the plan. Without queue they start at the next tick; with it they
// replace the last entry, such as a closing idle, instead of waiting behind it.
int32_t CTactUnit::PlanFrom(bool queue, bool skipTurns)
{
    if (!queue)
        return PlanFromNow();
    int i = plan->Last();
    const CAtomicPlan* last = plan->At(i);
    if (!last)
        return PlanFromNow();
    int32_t b = last->timeStart;
    // Take a move end at 120, a turn at 125 and an idle at 135. With skipTurns the cut goes back
    // from 135 over the turn to 125 and over the move end to 120, so the new orders continue the
    // movement. Without it only the entry directly before the last is looked at, here a turn, and
    // the cut stays at 135.
    if (skipTurns) {
        int k = i - 1;
        while (const CAtomicPlan* e = plan->At(k)) {
            if (e->action != PA_TURN)
                break;
            b = e->timeStart;
            --k;
        }
        if (const CAtomicPlan* e = plan->At(k); e && e->action == PA_MOVE_END)
            b = e->timeStart;
    } else if (const CAtomicPlan* e = plan->At(i - 1); e && e->action == PA_MOVE_END) {
        b = e->timeStart;
    }
    // When the last entry has already begun, its start lies in the past; the cut is then moved to
    // the next tick.
    b = std::max(b, AddTicks(currentData->tick, 1));
    return CutPlanAt(b);
}

void CTactUnit::UpdatePlanPreview()
{
    // The plan's markers are drawn again from the entry before the new ones.
    if (planMarkers)
        RebuildPlanMarkers();
    lastNonchangedPlan = plan->Last();
}

// A full copy, so that the prediction can run ahead without touching the present state.
void CTactUnit::CopyPlannedData()
{
    plannedData = std::make_unique<UnitPredictData>(*currentData);
}

// Only player-controlled units keep a predicted state. For the others it is removed, and
// OnPlanEvent then works on currentData. During a batch or while loading the copy is made but no
// simulation is started.
void CTactUnit::RefreshPlannedData()
{
    if (IsPlayerControlled()) {
        CopyPlannedData();
        if (m_unitMng && !m_unitMng->IsBatch() && !m_unitMng->IsLoading())
            m_unitMng->SimulatePlayerPlans();
    } else {
        plannedData.reset();
    }
}

// --- events ------------------------------------------------------------------------------------

void CTactUnit::OpenDoorsOnEntries(int index)
{
    CDoorMng* doors = m_unitMng ? m_unitMng->GetDoors() : nullptr;
    const CPlatformMng* map = Platforms();
    if (!doors || !map)
        return;
    std::vector<int> list;
    // Looks at the entry that starts now and the one after it, so a door is already open one entry
    // ahead.
    for (int k = index; k <= index + 1; ++k) {
        const CAtomicPlan* e = plan->At(k);
        if (!e || !map->IsValidField(e->targetField))
            continue;
        // The list ends at the first closed door: opened, the footprint is asked again, so that
        // every closed door under it opens.
        for (int guard = doors->GetDoorCount(); guard >= 0; --guard) {
            // The guard allows one round more than there are doors, four for three doors, so a
            // door that stays in the list after opening cannot keep the loop going.
            if (!doors->CollectDoorsOnFootprint(e->targetField, e->shapeId, list) || !doors->Open(list.back()))
                break;
        }
    }
}

// Carries one phase of the current entry into the unit's state, then on to the action, the
// presentation, the listener and finally the removal of the finished entry. A planned event of a
// placed player unit writes to plannedData, so the present state stays as it is.
void CTactUnit::OnPlanEvent(int phase, bool planned)
{
    UnitPredictData& d = (planned && plannedData && IsPlacedPlayerUnit()) ? *plannedData : *currentData;
    const int index = d.planIndex;
    const CAtomicPlan* e = plan->At(index);
    if (!e)
        return;
    // The entry's values are copied only at its start. Changes that later phases make to d, such
    // as the new field after a move, are therefore not overwritten by the same entry.
    if (phase == 0) {
        d.action = e->action;
        d.stance = e->stance;
        d.field = e->field;
        d.shapeId = e->shapeId;
        d.targetField = e->targetField;
        if (!planned && IsAIControlled())
            OpenDoorsOnEntries(index);
    }
    OnEntryAction(*e, phase, planned, d);
    // The screen and the loudspeakers follow the present state (the event may have moved the plan).
    if (!planned)
        if (const CAtomicPlan* shown = plan->At(index))
            OnEntryPresentation(*shown, phase);
    if (IPlanEventListener* listener = m_unitMng ? m_unitMng->GetPlanEventListener() : nullptr)
        listener->OnPlanEvent(*this, index, phase, planned, AddTicks(d.tick, 1));
    // Only the real run uses up entries, since a prediction must leave them for it. The index test
    // keeps an event of an entry further back from removing the one at the front.
    if (phase == 3 && !planned && index == plan->Begin()) {
        // The finished step's markers go with it.
        if (planMarkers)
            planMarkers->RemoveUpTo(*plan);
        // The markers are removed first, because that call still reads the finished entry's plan.
        plan->PopFront();
    }
}

// Here d is the state chosen by OnPlanEvent, so a handler that writes to it works for the present
// and for the prediction alike. Handlers that take a number get 1 for the prediction and 0 for the
// present.
void CTactUnit::OnEntryAction(const CAtomicPlan& e, int phase, bool planned, UnitPredictData& d)
{
    switch (e.action) {
    case PA_EQUIP:
        OnEquip(e, phase, planned ? 1 : 0);
        break;
    case PA_RAISE_WEAPON:
    case PA_AIM:
    case PA_USE_BEGIN:
    case PA_USE:
    case PA_USE_END:
        OnAttackEntryEvent(d.planIndex, phase, planned);
        break;
    case PA_FIRE_MODE:
        if (phase == 0)
            OnFireModeChange(planned ? 1 : 0);
        break;
    case PA_DYING:
        if (phase == 0 && !planned && m_unitMng)
            m_unitMng->LogUnitEvent("UNIT_KILLED", {this});
        break;
    case PA_MOVE:
    case PA_STEP_TO:
        // The unit stands on its target once the step is done.
        if (phase == 3 && e.targetField.IsSet())
            d.field = e.targetField;
        break;
    case PA_USE_DOOR:
        if (const CUseDoorParam* p = e.GetParam<CUseDoorParam>(CActionParam::DOOR)) {
            CDoorMng* doors = m_unitMng ? m_unitMng->GetDoors() : nullptr;
            if (!doors || !doors->GetDoor(p->doorId))
                break;
            if (phase == 0) {
                // The unit turns to the door.
                const int dir = GetDirectionTo(GetModelPosition(), doors->GetDoorCentre(p->doorId), e.stance.dir);
                // The parameter e is const, so the entry is fetched again for writing; comparing
                // addresses makes sure that the plan still holds this very entry at the index.
                if (CAtomicPlan* entry = plan->At(d.planIndex); entry == &e)
                    entry->stance.dir = dir;
                // The old stance was already copied into d before this call, so correcting the
                // entry alone would leave the unit facing the old way.
                d.stance.dir = dir;
            } else if (phase == 2 && !planned) {
                // The door moves in phase 2 of the real run only, after the turn made in phase 0;
                // a prediction leaves doors as they are.
                if (p->open)
                    doors->Open(p->doorId);
                else
                    doors->Close(p->doorId);
                doors->PlayDoorSound(p->doorId, p->open);
            }
        }
        break;
    case PA_STAND_UP:
    case PA_LIFTED:
    case PA_CARRIED:
    case PA_PUT_DOWN:
    case PA_PICK_UP:
    case PA_PUT_DOWN_CARRIED:
        OnCarryEntryEvent(e, phase, planned);
        break;
    default:
        break;
    }
}

// --- the next-step check -----------------------------------------------------------------------

bool CTactUnit::HandlePlanFailure(bool silent, int group, const char* event)
{
    // A silent caller learns only that the step failed: nothing is stopped, selected or logged.
    if (silent)
        return false;
    const CTactEventOptions& options = m_unitMng->GetEventOptions();
    m_unitMng->Stop(id, true);
    m_unitMng->Hold(id, false, false);
    const bool pause = options.Get(group, CTactEventOptions::PAUSE);
    // When the option asks for a pause, a unit that has a slot is also selected, so the player
    // sees which one stopped.
    if (pause && !m_unitMng->GetSelection().Contains(id) && slot >= 0)
        m_unitMng->SelectSlot(slot, false);
    m_unitMng->LogUnitEvent(event, {this});
    // True means that the failure was handled without a pause, so play can go on with the unit
    // stopped and holding.
    return !pause;
}

// Tells whether the unit may go on into its next entry. The tests depend on the next action: a
// move needs a free way, a pick-up needs a body that can be taken, an attack needs a valid
// prediction, and no further orders counts as a failure.
bool CTactUnit::CheckNextStep(bool silent, int32_t tick)
{
    // Drawn on each call before any return, so the number of draws does not depend on the branch
    // taken. Moving it into the branches that use it would shift the numbers of all later checks
    // and change replays.
    const int r = CheckRandom().GetRandom(100);
    // A tick of TICK_INFINITE or more stands for no given tick, and the next one is used.
    const int32_t t = tick >= TICK_INFINITE ? AddTicks(currentData->tick, 1) : tick;
    // A pending request is answered once: the unit is selected, the request cleared and the check
    // fails, so the following call runs the real tests.
    if (!silent && attention != 0) {
        if (m_unitMng && !m_unitMng->GetSelection().Contains(id) && slot >= 0)
            m_unitMng->SelectSlot(slot, false);
        attention = 0;
        return false;
    }
    const CAtomicPlan* running = GetCurrentEntry();
    // At tick 100 with no tick given, t is 101: an entry ending at 101 goes on to the tests, while
    // one ending at 105 passes here because its successor is not due yet.
    if (!running || running->GetEnd() != t)
        return true;
    int index = currentData->planIndex;
    const CAtomicPlan* next = GetNextEntry(index);
    const int action = next ? next->action : PA_UNDEFINED;
    if (action == PA_MOVE && placed) {
        // The other units that stand on the map (placed, alive, not lying) are asked only now: the
        // check runs for every unit every tick, and only a step about to start needs them.
        bool blocked = false;
        CPathMng* paths = m_unitMng ? m_unitMng->GetPaths() : nullptr;
        std::vector<int> others;
        if (paths)
            CollectOthersNear(next->targetField, next->shapeId, others);
        // The question covers exactly the time span of the step. Any wait at all counts as
        // blocked, since the step would start at once.
        if (paths && !others.empty())
            blocked = paths->MaxWait(others, next->shapeId, next->targetField, uint32_t(next->timeStart),
                                     uint32_t(next->timeLength)) != 0;
        // A player's unit does not walk into a closed door (the AI's units open theirs on the way).
        if (!blocked && !IsAIControlled())
            if (const CDoorMng* doors = m_unitMng ? m_unitMng->GetDoors() : nullptr) {
                std::vector<int> list;
                blocked = doors->CollectDoorsOnFootprint(next->targetField, next->shapeId, list);
            }
        if (blocked) {
            PlayExclamation(r > 50 ? 8 : 21, 0.5f, true, true);
            return HandlePlanFailure(silent, 6, "UNIT_OBSTACLE");
        }
        return true;
    }
    if (action == PA_PICK_UP) {
        const CUnitLinkParam* link = next->GetParam<CUnitLinkParam>(CActionParam::LINK);
        const CTactUnit* other = link && m_unitMng ? m_unitMng->GetUnit(link->unitId) : nullptr;
        bool ok = false;
        if (other) {
            const CAtomicPlan* last = other->GetLastEntry();
            const CUnitLinkParam* l = last ? last->GetParam<CUnitLinkParam>(CActionParam::LINK) : nullptr;
            // Two states allow the pick-up: the other unit lies uncarried and is able to stand up,
            // or its plan already ends in being lifted or carried by this same unit. The second
            // keeps a lift that has been arranged with this unit from being refused.
            ok = (other->fallInfo.lying && other->fallInfo.canStandUp && other->carriedBy == -1) ||
                 (last && (last->action == PA_LIFTED || last->action == PA_CARRIED) && l && l->unitId == id);
        }
        if (ok)
            return true;
        PlayExclamation(13, 0.5f, true, true);
        return HandlePlanFailure(silent, 4, "UNIT_NO_PLAN");
    }
    if (action == PA_USE) {
        if (!GetHandItem(2, 0, true)) {
            PlayExclamation(16, 0.5f, true, true);
            return HandlePlanFailure(silent, 5, "UNIT_CANNOT_ATTACK");
        }
        SActionQuery q;
        q.actor = this;
        SFieldId aimedField;
        Vector3 aimedPoint;
        if (const CAttackParam* a = next->GetAttackParam()) {
            if (a->toDo == 3 || a->toDo == 12)
                q.targetUnit = a->targetUnit;
            if (a->toDo == 1 && a->targetField.IsSet()) {
                aimedField = a->targetField;
                q.targetField = &aimedField;
            } else if (a->toDo == 2) {
                aimedPoint = a->targetPoint;
                q.targetPoint = &aimedPoint;
            }
            q.aimMode = a->aimMode == 1 ? 1 : 0;
            q.bodyPart = a->bodyPart;
        }
        SActionPrediction f;
        if (CItem* hand = GetHandItem(2, 0, false))
            PredictAction(*hand, q, f);
        const int status = int(f.code);
        const bool unitTarget = q.targetUnit != nullptr;
        // Status 9 fails only against a unit. With a field or a point as target it is let through,
        // so the attack goes ahead there.
        if (status != 0 && (unitTarget || status != 9)) {
            int ex = -1;
            // Reach is looked at before reloading, so a weapon with both problems gives the reach
            // call. With neither flag set the unit says nothing, yet the step still fails.
            if (status == 1)
                ex = f.beyondReach ? 20 : f.needsReload ? 18 : -1;
            else if (status == 2)
                ex = r < 51 ? 19 : 20;
            else if (status == 3)
                ex = 16;
            else if (status >= 4 && status <= 9)
                ex = 17;
            if (ex >= 0)
                PlayExclamation(ex, 0.5f, true, true);
            return HandlePlanFailure(silent, 5, "UNIT_CANNOT_ATTACK");
        }
        return true;
    }
    // An idle or missing successor means that the orders run out at this tick, which is reported
    // like a plan that could not be made.
    if (action == PA_IDLE || action == PA_UNDEFINED) {
        PlayExclamation(13, 0.5f, true, true);
        return HandlePlanFailure(silent, 4, "UNIT_NO_PLAN");
    }
    return true;
}

// The value climbs from 0 over 1 to 2. Asking for both in one call reaches 2 at once, while
// moveCamera alone does nothing to a unit still at 0. CheckNextStep sets it back to 0.
void CTactUnit::RequestAttention(bool pause, bool moveCamera)
{
    if (pause && attention == 0)
        attention = 1;
    if (moveCamera && attention == 1)
        attention = 2;
}

// Panic and confusion win over whatever the entry does, but only while there is an entry. The code
// 13 covers both an empty plan and the actions not listed.
int CTactUnit::GetActivityStatus() const
{
    const CAtomicPlan* e = GetCurrentEntry();
    if (!e)
        return 13;
    if (auraManager.panicked.IsActive() || auraManager.confused.IsActive())
        return 12;
    switch (e->action) {
    case PA_WAIT:
    case PA_STAND_TO_KNEEL:
    case PA_KNEEL_TO_STAND:
    case PA_KNEEL_TO_PRONE:
    case PA_PRONE_TO_KNEEL:
        return e->stance.attack ? 6 : 5;
    case PA_MOVE:
    case PA_MOVE_END:
    case PA_STEP_TO:
        // Move modes without a code of their own, 0 and 1 among them, share the value 9.
        return e->stance.move == 2 ? 8 : e->stance.move == 3 ? 10 : e->stance.move == 4 ? 11 : 9;
    case PA_TURN:
    case PA_LOWER_WEAPON:
        return 5;
    case PA_EQUIP:
        return 2;
    case PA_USE_DOOR:
        return 3;
    case PA_RAISE_WEAPON:
    case PA_USE:
        if (const CAttackParam* a = e->GetAttackParam())
            return (a->toDo == 1 || a->toDo == 2) ? 1 : 0;
        return e->action == PA_RAISE_WEAPON ? 6 : 0;
    default:
        return 13;
    }
}

// A percentage for equipping, aiming and using: an entry that starts at 200 with a length of 40
// gives 25 at tick 210.
int CTactUnit::GetEntryProgress() const
{
    const CAtomicPlan* e = GetCurrentEntry();
    // Endless entries have no meaningful share, and a length of zero would divide by zero.
    if (!e || e->GetEnd() >= TICK_INFINITE || e->timeLength <= 0)
        return 0;
    if (e->action != PA_EQUIP && e->action != PA_AIM && e->action != PA_USE)
        return 0;
    return int(100.0f * float(currentData->tick - e->timeStart) / float(e->timeLength));
}

// Uses 30 ticks to the second: with the last entry starting at 250 and the present tick at 100 the
// result is 5.0. An entry that has already begun gives 0, one that never starts gives infinity.
float CTactUnit::GetSecondsUntilLastEntry() const
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return 0.0f;
    if (last->timeStart >= TICK_INFINITE)
        return std::numeric_limits<float>::infinity();
    const int32_t d = last->timeStart - currentData->tick;
    return d > 0 ? float(d) / 30.0f : 0.0f;
}

// Asks whether stepping one more tick still carries something out. For a placed player unit the
// question is put to the prediction where there is one.
bool CTactUnit::IsPlanContinuing() const
{
    const UnitPredictData& d = (IsPlacedPlayerUnit() && plannedData) ? *plannedData : *currentData;
    const CAtomicPlan* e = plan->At(d.planIndex);
    if (!e)
        return false;
    const int32_t end = e->GetEnd();
    const int32_t next = AddTicks(d.tick, 1);
    // An endless entry counts only for the tick in which it starts; after that, further steps
    // bring nothing new.
    if (end >= TICK_INFINITE)
        return e->timeStart == next;
    // A tick already past the entry's end (a save may hold one) never meets it again by stepping:
    // the entry is over and nothing more is carried out.
    if (next > end)
        return false;
    // On the last tick of an entry the answer lies with its successor: an idle or nothing at all
    // ends the plan here.
    if (end == next) {
        const CAtomicPlan* n = plan->At(d.planIndex + 1);
        return n && n->action != PA_IDLE && n->action != PA_UNDEFINED;
    }
    return true;
}

// --- appending ---------------------------------------------------------------------------------

bool CTactUnit::AppendEntry(int action, int32_t length, std::unique_ptr<CActionParam> param, const SStance& stance,
                            bool head)
{
    // Each new entry takes its start, stance, field and shape from the last one, so an empty plan
    // gives nothing to build on. Methods that begin a fresh plan, such as PlanFall, therefore push
    // a one-tick wait themselves.
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    const SFieldId f = GetLastPlannedField();
    // The same field serves as start and target, and the shape stays, so entries made here leave
    // the unit in place.
    plan->PushBack(CAtomicPlan(action, last->GetEnd(), length, std::move(param), last->stance, stance, f, f,
                               last->shapeId, last->shapeId, false, head));
    return true;
}

bool CTactUnit::AppendWait(int32_t ticks)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    SStance s = last->stance;
    s.move = 0;
    return AppendEntry(PA_WAIT, ticks, nullptr, s);
}

// The entry never ends, so anything appended behind it would start at infinity. New orders have to
// cut the plan first, which CutPlanAt does.
bool CTactUnit::AppendIdle()
{
    const CAtomicPlan* last = GetLastEntry();
    return last && AppendEntry(PA_IDLE, TICK_INFINITE, nullptr, last->stance);
}

bool CTactUnit::AppendMoveEnd()
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    SStance s = last->stance;
    s.move = 0;
    const float speed = tactCharacter.GetSpeed();
    // Rounds 144 divided by the speed to whole ticks: speed 10 gives 14.4 and so 14 ticks. A speed
    // of zero gives 1, and the lower limit below covers speeds so high that the result rounds to
    // 0.
    const int32_t length = speed > 0.0f ? int32_t(std::floor(144.0f / speed + 0.5f)) : 1;
    return AppendEntry(PA_MOVE_END, std::max(1, length), nullptr, s);
}

bool CTactUnit::AppendStepTo(const SFieldId& target)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    SStance s = last->stance;
    s.move = 0;
    AppendEntry(PA_STEP_TO, 12, nullptr, s);
    // AppendEntry has set the target to the starting field, so it is replaced afterwards. In phase
    // 3 of the step OnEntryAction makes this target the unit's field.
    plan->Back()->targetField = target;
    return true;
}

bool CTactUnit::AppendDoorUse(bool open, int doorId)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    SStance s = last->stance;
    s.move = 0;
    return AppendEntry(PA_USE_DOOR, 30, std::make_unique<CUseDoorParam>(open, doorId), s);
}

bool CTactUnit::AppendFireModeChange()
{
    const CAtomicPlan* last = GetLastEntry();
    return last && AppendEntry(PA_FIRE_MODE, 1, nullptr, last->stance);
}

bool CTactUnit::AppendEquip(const SEquipTransaction& t, bool head)
{
    const CAtomicPlan* last = GetLastEntry();
    return last && AppendEntry(PA_EQUIP, t.GetTime(), std::make_unique<CEquipParam>(t), last->stance, head);
}

bool CTactUnit::AppendKneel(int dir)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last || IsLadderField(GetLastPlannedField(), last->shapeId))
        return false;
    SStance s = last->stance;
    // The stand value is 0 for standing, 1 for kneeling and 2 for prone; the same number is the
    // index for GetEyeHeight.
    s.stand = 1;
    s.dir = dir;
    return AppendEntry(PA_STAND_TO_KNEEL, 30, nullptr, s);
}

bool CTactUnit::AppendStand(int dir)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    SStance s = last->stance;
    s.stand = 0;
    s.dir = dir;
    return AppendEntry(PA_KNEEL_TO_STAND, 30, nullptr, s);
}

// Going prone moves the unit one field in the direction it faces and changes its footprint, so
// unlike kneeling it needs free room and can be refused.
bool CTactUnit::AppendProne(int dir)
{
    const CAtomicPlan* last = GetLastEntry();
    const CPlatformMng* map = Platforms();
    if (!last || !map || dir < 0 || dir > 7)
        return false;
    const SFieldId from = GetLastPlannedField();
    if (IsLadderField(from, last->shapeId))
        return false;
    SFieldId n;
    if (!map->GetNeighbourField(from, dir, n))
        return false;
    // The prone footprint has one shape for each of the eight directions, 6 to 13; direction 3
    // uses shape 9.
    const int shape = 6 + dir;
    if (!map->IsPassable(n, shape, CeilingBit(tactCharacter.GetEyeHeight(2))))
        return false;
    // The target must be free of other units from the planned end on, for the same 60 ticks that
    // the entry lasts.
    if (IsOccupiedByOthers(n, shape, last->GetEnd(), 60))
        return false;
    SStance s = last->stance;
    s.stand = 2;
    s.dir = dir;
    // Pushed directly, since AppendEntry would keep the old field and shape.
    plan->PushBack(CAtomicPlan(PA_KNEEL_TO_PRONE, last->GetEnd(), 60, nullptr, last->stance, s, from, n,
                               last->shapeId, shape, false, false));
    return true;
}

// The counterpart of AppendProne: the unit rises one field behind the direction it faces and gets
// its default footprint back.
bool CTactUnit::AppendRiseFromProne(int dir)
{
    const CAtomicPlan* last = GetLastEntry();
    const CPlatformMng* map = Platforms();
    if (!last || !map || dir < 0 || dir > 7)
        return false;
    // The opposite of eight directions. For direction 1, 1 - 4 is -3, and since the C++ remainder
    // keeps the sign, 8 is added to reach 5; direction 6 gives 2.
    const int b = ((dir - 4) % 8 + 8) % 8;
    const SFieldId from = GetLastPlannedField();
    SFieldId n;
    if (!map->GetNeighbourField(from, b, n))
        return false;
    if (!map->IsPassable(n, 6 + b, CeilingBit(tactCharacter.GetEyeHeight(1))))
        return false;
    if (IsOccupiedByOthers(n, defaultShapeId, last->GetEnd(), 60))
        return false;
    SStance s = last->stance;
    s.stand = 1;
    s.dir = dir;
    plan->PushBack(CAtomicPlan(PA_PRONE_TO_KNEEL, last->GetEnd(), 60, nullptr, last->stance, s, from, n,
                               last->shapeId, defaultShapeId, false, false));
    return true;
}

bool CTactUnit::AppendRaiseWeapon(int dir, const CAttackParam* attack)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last || IsLadderField(GetLastPlannedField(), last->shapeId))
        return false;
    SStance s = last->stance;
    s.attack = 1;
    s.dir = dir;
    // The entry owns its parameter, so the caller's attack is cloned. Without one a default attack
    // is stored, so readers of the entry still find a parameter.
    return AppendEntry(PA_RAISE_WEAPON, 15,
                       attack ? attack->Clone() : std::unique_ptr<CActionParam>(std::make_unique<CAttackParam>()), s);
}

bool CTactUnit::AppendLowerWeapon(int dir)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last || IsLadderField(GetLastPlannedField(), last->shapeId))
        return false;
    std::unique_ptr<CActionParam> param;
    // Lowering keeps the attack of the raise or use directly before it; after any other entry a
    // default one is stored.
    if ((last->action == PA_RAISE_WEAPON || last->action == PA_USE) && last->GetAttackParam())
        param = last->GetAttackParam()->Clone();
    else
        param = std::make_unique<CAttackParam>();
    SStance s = last->stance;
    s.attack = 0;
    s.dir = dir;
    return AppendEntry(PA_LOWER_WEAPON, 15, std::move(param), s);
}

bool CTactUnit::AppendTurn(int32_t ticks, int dir)
{
    const CAtomicPlan* last = GetLastEntry();
    const CPlatformMng* map = Platforms();
    if (!last || !map)
        return false;
    SFieldId f = GetLastPlannedField();
    int shape = last->shapeId;
    // Field and shape go in as planned and may come out changed, so the room is tested with the
    // results. The entry's starting field is for that reason read from the plan again below.
    if (!map->GetPivotField(last->stance.stand, last->stance.dir, dir, f, shape))
        return false;
    if (!map->IsPassable(f, shape, CeilingBit(tactCharacter.GetEyeHeight(last->stance.stand))))
        return false;
    SStance s = last->stance;
    s.dir = dir;
    plan->PushBack(CAtomicPlan(PA_TURN, last->GetEnd(), ticks, nullptr, last->stance, s, GetLastPlannedField(), f,
                               last->shapeId, shape, false, false));
    return true;
}

// The target is not tested for obstacles here; CheckNextStep looks for other units and closed
// doors when the step is about to start.
bool CTactUnit::AppendMoveStep(int32_t ticks, const SFieldId& from, int dir, int mode, bool head)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    SFieldId target;
    if (const CPlatformMng* map = Platforms())
        map->GetNeighbourField(from, dir, target);
    // A prone unit takes the footprint of the direction it moves in, shape 8 for direction 2;
    // otherwise the default footprint is used.
    const int shape = last->stance.stand == 2 ? 6 + dir : defaultShapeId;
    SStance s = last->stance;
    s.move = mode;
    s.dir = dir;
    const int setting = g_moveStyleSetting;
    s.moveStyle = setting == 2 ? 4 : setting == 3 ? 6 : setting == 4 ? 2 : 0;
    plan->PushBack(CAtomicPlan(PA_MOVE, last->GetEnd(), ticks, nullptr, last->stance, s, from, target, last->shapeId,
                               shape, false, head));
    return true;
}

// The field comes from the caller and not from the plan's end, while stance and shape stay as last
// planned.
bool CTactUnit::AppendDying(const SFieldId& field)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    plan->PushBack(CAtomicPlan(PA_DYING, last->GetEnd(), 30, nullptr, last->stance, last->stance, field, field,
                               last->shapeId, last->shapeId, false, false));
    return true;
}

bool CTactUnit::AppendDead(const SFieldId& field)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    // Being dead has no end, so this has to be the last entry of the plan.
    plan->PushBack(CAtomicPlan(PA_DEAD, last->GetEnd(), TICK_INFINITE, nullptr, last->stance, last->stance, field,
                               field, last->shapeId, last->shapeId, false, false));
    return true;
}

// --- the stance planner ------------------------------------------------------------------------

bool CTactUnit::PlanStanceChange(const SStance& target, const CAttackParam* attack)
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    // This copy follows the stance that the plan will have reached, so each appended entry has to
    // be mirrored in it. When a later step is refused, the entries appended before it stay in the
    // plan, and the caller has to reckon with that on false.
    SStance l = last->stance;
    if (l.IsMoving() && !target.IsMoving()) {
        if (!AppendMoveEnd())
            return false;
        l.move = 0;
    }
    // The weapon is also lowered when only the posture changes; the last step then raises it again
    // if the target asks for it.
    if (l.attack && (l.attack != target.attack || l.stand != target.stand)) {
        if (!AppendLowerWeapon(l.dir))
            return false;
        l.attack = 0;
    }
    // A standing unit turns before it goes down; one that kneels or lies turns further below, once
    // it is kneeling.
    if (l.stand == 0 && l.dir != target.dir) {
        if (!AppendTurn30(target.dir))
            return false;
        l.dir = target.dir;
    }
    bool staysStanding = l.stand == 0 && target.stand == 0;
    // Kneeling is the halfway posture. From prone with the weapon up to standing with it up in
    // another direction, the entries are lower, rise to kneeling, turn, stand, raise. If kneeling
    // was the goal, it is reached here and the block after the turn is skipped.
    if (l.stand != target.stand) {
        if (l.stand == 0) {
            if (!AppendKneel(l.dir))
                return false;
            l.stand = 1;
        } else if (l.stand == 2) {
            if (!AppendRiseFromProne(l.dir))
                return false;
            l.stand = 1;
        }
    }
    if (!staysStanding && l.dir != target.dir) {
        if (!AppendTurn30(target.dir))
            return false;
        l.dir = target.dir;
    }
    if (l.stand != target.stand) {
        if (target.stand == 2) {
            if (!AppendProne(l.dir))
                return false;
        } else if (target.stand == 0) {
            if (!AppendStand(l.dir))
                return false;
        }
        l.stand = target.stand;
    }
    if (target.attack && !l.attack) {
        if (!AppendRaiseWeapon(target.dir, attack))
            return false;
    }
    return true;
}

int CTactUnit::PlanningPosture() const
{
    return (planingStanceMode == 1 || planingStanceMode == 3) ? 1 : planingStanceMode == 4 ? 2 : 0;
}

// Movement and attack are cleared as well, so a moving unit first gets a move end and a raised
// weapon is lowered before the posture changes.
bool CTactUnit::PlanStanceForMode()
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    SStance t = last->stance;
    t.stand = PlanningPosture();
    t.attack = 0;
    t.move = 0;
    return PlanStanceChange(t, nullptr);
}

// Modes 1 and 3 kneel at rest but walk upright, so only mode 4 keeps the unit down. The move value
// is left alone, so a unit that is already moving does not get a move end in between.
bool CTactUnit::PlanStanceForMove()
{
    const CAtomicPlan* last = GetLastEntry();
    if (!last)
        return false;
    SStance t = last->stance;
    t.stand = planingStanceMode == 4 ? 2 : 0;
    t.attack = 0;
    return PlanStanceChange(t, nullptr);
}

// Expects an emptied plan, because the index is set to the front and must meet the wait pushed
// here. The one-tick wait serves as the running entry, so the stand-up starts on the next tick
// with its own start event.
void CTactUnit::PlanStandUpAt(const SFieldId& field, int dir)
{
    const SStance s{0, 0, 0, dir, currentData->stance.moveStyle};
    plan->PushBack(CAtomicPlan(PA_WAIT, currentData->tick, 1, nullptr, s, s, field, field, defaultShapeId,
                               defaultShapeId, false, true));
    // The wait counts as already running, so its stance, field and action are written to the state
    // directly.
    currentData->stance = s;
    currentData->field = field;
    currentData->targetField = field;
    visibility.NoteChanged();
    currentData->planIndex = plan->Begin();
    currentData->action = PA_WAIT;
    plan->PushBack(CAtomicPlan(PA_STAND_UP, AddTicks(currentData->tick, 1), 90, nullptr, s, s, field, field,
                               defaultShapeId, defaultShapeId, false, false));
}

// Needs an emptied plan like PlanStandUpAt. The unit keeps its field and direction, but the
// default shape and a stance reset to zero replace whatever posture it had.
void CTactUnit::PlanFall(const Vector3& source, float strength)
{
    const SStance s{0, 0, 0, currentData->stance.dir, currentData->stance.moveStyle};
    const SFieldId field = currentData->field;
    plan->PushBack(CAtomicPlan(PA_WAIT, currentData->tick, 1, nullptr, s, s, field, field, defaultShapeId,
                               defaultShapeId, false, true));
    currentData->stance = s;
    currentData->planIndex = plan->Begin();
    currentData->action = PA_WAIT;
    // A fall has no planned length, so it lasts until the plan is cut or replaced.
    plan->PushBack(CAtomicPlan(PA_FALL, AddTicks(currentData->tick, 1), TICK_INFINITE,
                               std::make_unique<CFallParam>(source, strength, 5), s, s, field, field, defaultShapeId,
                               defaultShapeId, false, true));
}

// Stance, field and shape stay as they are, since the unit is lifted in the posture it lies in.
// The plan must be empty beforehand.
void CTactUnit::PlanLifted(int carrierId)
{
    const SStance s = currentData->stance;
    const SFieldId field = currentData->field;
    plan->PushBack(CAtomicPlan(PA_WAIT, currentData->tick, 1, nullptr, s, s, field, field, currentData->shapeId,
                               currentData->shapeId, false, true));
    currentData->planIndex = plan->Begin();
    currentData->action = PA_WAIT;
    // At tick 100 the wait covers 100 to 101 and the lift 101 to 175; the carrying that follows is
    // endless. Both entries name the carrier, which CheckNextStep compares with the unit about to
    // pick this one up.
    AppendEntry(PA_LIFTED, 74, std::make_unique<CUnitLinkParam>(carrierId), s);
    AppendEntry(PA_CARRIED, TICK_INFINITE, std::make_unique<CUnitLinkParam>(carrierId), s);
}

// The new field and direction live only in the entries at first; the state takes them over when
// the put-down entry starts.
void CTactUnit::PlanPutDown(int carrierId, const SFieldId& field, int dir)
{
    SStance s = currentData->stance;
    s.dir = dir;
    plan->PushBack(CAtomicPlan(PA_WAIT, currentData->tick, 1, nullptr, s, s, field, field, currentData->shapeId,
                               currentData->shapeId, false, true));
    currentData->planIndex = plan->Begin();
    currentData->action = PA_WAIT;
    // The link to the carrier still holds during the first part of this entry; OnCarryEntryEvent
    // releases it in phase 2.
    AppendEntry(PA_PUT_DOWN, 74, std::make_unique<CUnitLinkParam>(carrierId), s);
}
