// The tactical unit: construction, placement, the per-tick update and the state queries.

#include "game/units/unit/CTactUnit.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CGroundInventory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/UnitAnimation.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/presentation/CPlanMarkers.h"
#include "game/units/presentation/CSelectionMarker.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace {

// The smallest positive normal float. A new GrData holds it in all three coordinates, so its
// position is practically the origin and yet not equal to the exact zero vector that the position
// queries below return for a unit that is not placed.
constexpr float SMALLEST_NORMAL = 1.17549435e-38f;

}   // namespace

// --- predicted state, presentation data --------------------------------------------------------

UnitPredictData::UnitPredictData(const UnitPredictData& o)
    : owner(o.owner),
      field(o.field),
      targetField(o.targetField),
      stance(o.stance),
      planTick(o.planTick),
      tick(o.tick),
      planIndex(o.planIndex),
      action(o.action),
      shapeId(o.shapeId)
{
    // The inventory is copied in depth and the raw pointer aimed at the copy, so that changes to
    // this state leave the source's items alone. The owner stays shared. A null inventory or
    // ground creates no copy.
    if (o.inventory) {
        m_ownedInventory = std::make_unique<CInventory>(*o.inventory);
        inventory = m_ownedInventory.get();
    }
    if (o.ground) {
        m_ownedGround = std::make_unique<CGroundInventory>(*o.ground);
        ground = m_ownedGround.get();
    }
}

// Defined here because deleting through the unique_ptr members needs CInventory and
// CGroundInventory as complete types.
UnitPredictData::~UnitPredictData() = default;

// Clears only where and how the unit stands. Shape, ticks, plan index, action and inventories
// stay, so InitPlan and Unplace set those they need themselves after the call.
void UnitPredictData::ResetPlace()
{
    stance = SStance{};
    field = SFieldId();
    targetField = SFieldId();
}

void UnitPredictData::SetGround(CGroundInventory* groundInv, bool owned)
{
    // With owned set, this object takes over the pointer and deletes the ground it owned before;
    // the argument must therefore be a heap object that is not already held here, or reset would
    // delete it while it is still in use.
    if (owned) {
        m_ownedGround.reset(groundInv);
    } else if (m_ownedGround.get() != groundInv) {
        // A borrowed ground replaces an owned one, which is freed. Passing the very pointer that
        // is owned keeps the ownership, so that ground does not point at freed memory.
        m_ownedGround.reset();
    }
    ground = groundInv;
}

GrData::GrData() : pos(SMALLEST_NORMAL, SMALLEST_NORMAL, SMALLEST_NORMAL) {}

// --- construction ------------------------------------------------------------------------------

CTactUnit::CTactUnit()
{
    // This unit starts without manager, soldier or plan entry; Bind and LinkSoldier supply the
    // first two. The statistics are only bound to the unit, not computed, so values loaded later
    // are not preceded by a useless computation.
    plan = std::make_unique<CAtomicPlanQueue>();
    plan->owner = this;
    currentData = std::make_unique<UnitPredictData>(this, nullptr, nullptr);
    grData = std::make_unique<GrData>();
    AI = std::make_unique<CUnitAI>(this);
    tactCharacter.Bind(this);
    auraManager.SetOwner(this);
    mindControler.SetOwner(this);
    ResetExclamationVariants();
}

CTactUnit::CTactUnit(CUnitMng* unitMng, int unitId, CStratUnit* stratUnit)
    : id(unitId), m_unitMng(unitMng), m_stratUnit(stratUnit)
{
    unitInfo.unitId = unitId;
    // The state borrows the soldier's inventory and the manager's ground inventory; either is null
    // when its source is missing. It must exist before InitPlan, which writes the shape, tick and
    // action into it.
    currentData = std::make_unique<UnitPredictData>(this, stratUnit ? stratUnit->GetInventory() : nullptr,
                                                    unitMng ? unitMng->GetGroundInventory() : nullptr);
    plan = std::make_unique<CAtomicPlanQueue>();
    plan->owner = this;
    grData = std::make_unique<GrData>();
    if (stratUnit) {
        isHumanoid = stratUnit->humanoid;
        stratId = stratUnit->id;
        // The link runs both ways: the soldier points back at this unit until the destructor or
        // another unit changes it.
        stratUnit->tacticalUnit = this;
    }
    tactCharacter.Bind(this);
    auraManager.SetOwner(this);
    mindControler.SetOwner(this);
    // Must come before InitPlan, which copies defaultShapeId into the current state.
    ChooseDefaultShape();
    InitPlan();
    auraCaster.Init(this);
    AI = std::make_unique<CUnitAI>(this);
    // The last voice variant of every own and enemy situation, all 0 to begin with.
    ResetExclamationVariants();
    // The statistics last: they read the unit's plan, status effects and hands.
    tactCharacter.Init(this);
}

CTactUnit::~CTactUnit()
{
    // A unit should be taken off the map with Unplace before it is destroyed; one still placed is
    // reported, and destruction goes on.
    if (placed)
        OLK_REPORT("!Placed()");
    // Only the raw pointers are dropped. Copies that the state owns are held by its unique_ptr
    // members and go with it.
    if (currentData) {
        currentData->inventory = nullptr;
        currentData->ground = nullptr;
    }
    // The soldier may have been linked to another unit meanwhile, so its pointer is cleared only
    // while it still names this one.
    if (m_stratUnit && m_stratUnit->tacticalUnit == this)
        m_stratUnit->tacticalUnit = nullptr;
}

// Drops both pointers into the soldier without reading the soldier itself, so it works even when
// that object no longer exists. Afterwards GetHealthState gives 0 but IsAlive gives false.
void CTactUnit::ForgetSoldier()
{
    m_stratUnit = nullptr;
    if (currentData)
        currentData->inventory = nullptr;
}

void CTactUnit::ChooseDefaultShape()
{
    // The shape follows from the character's size: up to 120 gives 0, 4 or 5, up to 175 gives 1,
    // up to 299 gives 2 and anything above gives 3. A size of 150 gives 1 and 299.5 gives 3.
    // Without a character it stays 0.
    defaultShapeId = 0;
    const CCharacter* c = m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
    if (!c)
        return;
    const float s = c->GetSize();
    if (s <= 120.0f) {
        // The stairs test comes second and wins: a small character that can use ladders but not
        // stairs gets 5, one that can use stairs but not ladders gets 4, and one that can use both
        // gets 0.
        int shape = c->CanUseLadder() ? 0 : 4;
        if (!c->CanUseStairs())
            shape = 5;
        defaultShapeId = shape;
    } else if (s <= 175.0f) {
        defaultShapeId = 1;
    } else if (s <= 299.0f) {
        defaultShapeId = 2;
    } else {
        defaultShapeId = 3;
    }
}

void CTactUnit::Bind(CUnitMng* unitMng)
{
    // Call this before LinkSoldier, which needs the manager to find the unit's squad and the
    // ground inventory.
    m_unitMng = unitMng;
}

void CTactUnit::LinkSoldier(CStratUnit* stratUnit)
{
    // Also accepts null, which leaves the unit without soldier and inventory. Unlike ForgetSoldier
    // it does not clear the back pointer of a soldier linked earlier.
    m_stratUnit = stratUnit;
    if (stratUnit)
        stratUnit->tacticalUnit = this;
    // The units of side 4 wear the actor "Mark" again.
    const SUnitSquad* squad = GetSquad();
    if (stratUnit && squad && squad->side == 4 && g_GameConfigDB) {
        // The look comes from the actor again (a save does not keep the actor); the
        // character read from the save stays, so that the unit keeps its wounds and skills.
        const int actor = g_GameConfigDB->actorTable.FindByName("Mark");
        if (actor >= 0 && stratUnit->GetCharacter()) {
            stratUnit->actorIndex = actor;
            stratUnit->SetupModelParts();
        }
    }
    // The inventories are pointers into other objects, so they are taken afresh from the soldier
    // and the manager that are bound now.
    currentData->owner = this;
    currentData->inventory = stratUnit ? stratUnit->GetInventory() : nullptr;
    currentData->ground = m_unitMng ? m_unitMng->GetGroundInventory() : nullptr;
}

void CTactUnit::SetBuildingNode(CNodeInfoBuilding* node)
{
    // readBuildingNodeInfo owns a node, while buildingNodeInfo merely points at one. The pointer
    // is replaced first and the owned node freed after, unless it is the same node, so
    // buildingNodeInfo does not keep pointing at a deleted one.
    buildingNodeInfo = node;
    if (node != readBuildingNodeInfo.get())
        readBuildingNodeInfo.reset();
}

void CTactUnit::ResetExclamationVariants()
{
    // The larger of the two tables sets the size, so one array can be indexed by a situation of
    // either kind: with 12 own and 9 enemy situations it holds 12 zeros. Without the config
    // database it is empty.
    const int situations = g_GameConfigDB ? std::max(g_GameConfigDB->situationTable.Count(),
                                                     g_GameConfigDB->enemySituationTable.Count())
                                          : 0;
    situationVariants.assign(size_t(situations), 0);
}

void CTactUnit::HideSelectionMarker()
{
    // The ring stands in the scene of the soldier's model; the game's scene when the model has none.
    CSceneObject* scene = m_stratUnit ? m_stratUnit->scene : nullptr;
    // The fallback scene serves selectionMarkerNode only; the marker object further down hides its
    // own node and needs no scene.
    if (!scene && m_unitMng && m_unitMng->GetGame())
        scene = m_unitMng->GetGame()->GetMainScene();
    if (scene && selectionMarkerNode)
        scene->HideNode(selectionMarkerNode);
    if (selectionMarker)
        if (SceneNode* node = selectionMarker->GetNode())
            node->Hide();
}

// --- helpers -----------------------------------------------------------------------------------

CPlatformMng* CTactUnit::Platforms() const
{
    return m_unitMng ? m_unitMng->GetPlatforms() : nullptr;
}

int32_t CTactUnit::GameTick() const
{
    return m_unitMng ? m_unitMng->GetGameTick() : 0;
}

uint32_t CTactUnit::CeilingBit(float height) const
{
    // Range class c becomes bit 12 + c: class 1 gives 1 << 13, or 0x2000, and class 3 gives
    // 0x8000. Class 0 or below gives no bit, so the passability test then gets no ceiling
    // condition from here.
    const int c = DistanceToRangeClass(height);
    return c > 0 ? 1u << (12 + c) : 0u;
}

bool CTactUnit::IsLadderField(const SFieldId& field, int shape) const
{
    // The field is validated before the map is asked for its ladder side; side 0 means no ladder
    // for this shape.
    const CPlatformMng* map = Platforms();
    return map && map->IsValidField(field) && map->GetLadderSide(field, shape) != 0;
}

void CTactUnit::CollectOthersNear(const SFieldId& field, int shape, std::vector<int>& out) const
{
    // Without a map or a valid field there is no position to search around, so the standing units
    // are taken instead. Both branches need the manager; IsOccupiedByOthers ensures it by
    // returning early when there are no paths.
    const CPlatformMng* map = Platforms();
    if (!map || !map->IsValidField(field)) {
        m_unitMng->GetStandingUnits(id, out);
        return;
    }
    m_unitMng->CollectUnitsNear(id, map->GetFieldPosition(field), shape, out);
}

bool CTactUnit::IsOccupiedByOthers(const SFieldId& field, int shape, int32_t start, int32_t duration) const
{
    CPathMng* paths = m_unitMng ? m_unitMng->GetPaths() : nullptr;
    if (!paths)
        return false;
    std::vector<int> others;
    CollectOthersNear(field, shape, others);
    if (others.empty())
        return false;
    // A wait other than 0 within the given ticks means that one of the collected units is in the
    // way. Without a path manager or without units nearby the field counts as free.
    return paths->MaxWait(others, shape, field, uint32_t(start), uint32_t(duration)) != 0;
}

// --- placement ---------------------------------------------------------------------------------

void CTactUnit::InitPlan()
{
    // Leaves one endless entry for a unit that is not on the map. The old plan goes first and the
    // index is read after the push, so that planIndex names the new entry.
    ClearPlan();
    plan->PushBack(CAtomicPlan(PA_NOT_PLACED, GameTick(), TICK_INFINITE, nullptr, SStance{}, SStance{}, SFieldId(),
                               SFieldId(), currentData->shapeId, currentData->shapeId, false, true));
    currentData->ResetPlace();
    currentData->planIndex = plan->Begin();
    currentData->tick = GameTick();
    currentData->action = PA_NOT_PLACED;
    currentData->shapeId = defaultShapeId;
    // Only player units get planned data, and not during a load.
    if (IsPlayerControlled() && m_unitMng && !m_unitMng->IsLoading())
        RefreshPlannedData();
}

bool CTactUnit::CanStandAt(const SFieldId& field, bool checkOthers) const
{
    const CPlatformMng* map = Platforms();
    if (!map || !map->IsValidField(field))
        return false;
    // The current eye height takes part in the test, so the answer can change with the unit's
    // posture for the same field and shape.
    if (!map->IsPassable(field, currentData->shapeId, CeilingBit(tactCharacter.GetCurrentEyeHeight())))
        return false;
    // The window starts at the unit's current tick and has no end, since the unit may stay on the
    // field indefinitely.
    if (checkOthers && IsOccupiedByOthers(field, currentData->shapeId, currentData->tick, TICK_INFINITE))
        return false;
    return true;
}

bool CTactUnit::CanStandAtForEvent(const SFieldId& field) const
{
    const CPlatformMng* map = Platforms();
    if (!map || !map->IsValidField(field) ||
        !map->IsPassable(field, currentData->shapeId, CeilingBit(tactCharacter.GetCurrentEyeHeight())))
        return false;
    // The manager needs no test here: a map was found above, and Platforms gets it from the
    // manager.
    CPathMng* paths = m_unitMng->GetPaths();
    if (!paths)
        return true;
    // Unlike CanStandAt, only other placed event units can block the field; ordinary units on it
    // are ignored.
    std::vector<int> others;
    for (const auto& u : m_unitMng->GetUnits())
        if (u && u.get() != this && u->placed && u->isEventUnit)
            others.push_back(u->id);
    return others.empty() ||
           paths->MaxWait(others, currentData->shapeId, field, uint32_t(currentData->tick), TICK_INFINITE) == 0;
}

bool CTactUnit::Place(const SFieldId& field, int dir)
{
    // A refusal comes before anything is changed, so the old plan and place survive a failed call.
    if (!CanStandAt(field, true))
        return false;
    ClearPlan();
    const SStance stance{0, 0, 0, dir, 0};
    // The wait lasts a single tick from the current one; AppendIdle below continues the plan after
    // it. Start and end are the same field, stance and shape, so nothing moves.
    plan->PushBack(CAtomicPlan(PA_WAIT, currentData->tick, 1, nullptr, stance, stance, field, field,
                               currentData->shapeId, currentData->shapeId, false, true));
    currentData->field = field;
    currentData->targetField = field;
    ForgetFieldPlace();
    currentData->stance = stance;
    currentData->planIndex = plan->Begin();
    currentData->action = PA_WAIT;
    // Must be set before GetWorldPosition is called below, which returns zero for a unit that is
    // not placed; the field must be set by then too.
    placed = true;
    visibility.NoteChanged();
    falling = false;
    fallInfo.isFallingOrLying = false;
    grData->pos = GetWorldPosition();
    AppendIdle();
    // Visibility for all units is recomputed only once the unit count is locked, so units placed
    // before that do not each trigger it.
    if (m_unitMng && m_unitMng->IsUnitCountLocked())
        m_unitMng->UpdateAllVisibility();
    if (IsPlayerControlled() && !m_unitMng->IsLoading())
        RefreshPlannedData();
    return true;
}

void CTactUnit::Unplace()
{
    if (!placed)
        return;
    // The body is released while the unit still has its plan and field; both are gone a few lines
    // later.
    ReleaseBody();
    ClearPlan();
    // The entry is built before ResetPlace, so it keeps the last stance although the current state
    // returns to the default one.
    plan->PushBack(CAtomicPlan(PA_NOT_PLACED, currentData->tick, TICK_INFINITE, nullptr, currentData->stance,
                               currentData->stance, SFieldId(), SFieldId(), currentData->shapeId,
                               currentData->shapeId, false, true));
    currentData->ResetPlace();
    ForgetFieldPlace();
    currentData->planIndex = plan->Begin();
    currentData->action = PA_NOT_PLACED;
    placed = false;
    visibility.NoteChanged();
    if (m_unitMng && m_unitMng->IsUnitCountLocked())
        m_unitMng->UpdateAllVisibility();
}

// --- tick --------------------------------------------------------------------------------------

void CTactUnit::StepPlan(UnitPredictData& d, bool planned)
{
    // The events are raised for the tick about to begin, and d.tick moves on only after them, so a
    // handler that reads it sees the previous tick. For an entry starting at 100 with length 10,
    // event 0 comes at tick 100, 1 at 101, 2 at 105 and 3 at 110.
    const int32_t t = PlanEnd(d.tick, 1);
    if (t < TICK_INFINITE) {
        const CAtomicPlan* e = plan->At(d.planIndex);
        if (e && t == e->GetEnd()) {
            // Event 3 is raised while planIndex still names the entry that ends; event 0 follows
            // once it names the next.
            OnPlanEvent(3, planned);
            ++d.planIndex;
            e = plan->At(d.planIndex);
            if (e)
                OnPlanEvent(0, planned);
            e = plan->At(d.planIndex);   // an event may have changed the plan
        }
        if (e) {
            // Start and length are copied because the handler of event 1 may change the plan and
            // leave the entry pointer stale before the test for event 2.
            const int32_t start = e->timeStart;
            const int32_t length = e->timeLength;
            // An entry of length 1 ends one tick after its start, so its event 1 comes at the
            // start itself. Half its length is 0 in whole numbers, so event 2 falls on that tick
            // as well.
            if (t == PlanEnd(start, 1) || (t == start && length == 1))
                OnPlanEvent(1, planned);
            if (length < TICK_INFINITE && t == PlanEnd(start, length / 2))
                OnPlanEvent(2, planned);
        }
    }
    d.tick = t;
    d.planTick = PlanEnd(d.planTick, 1);
}

void CTactUnit::Update()
{
    StepPlan(*currentData, false);
    // The unit was marked dead but its health is no longer in state 3. Its actions are stopped and
    // it counts as falling, which keeps CanAct false until that flag is cleared.
    if (dead && GetHealthState() != 3) {
        dead = false;
        if (m_unitMng)
            m_unitMng->Stop(id, false);
        falling = true;
    }
    auraManager.Tick();
    auraCaster.Update();
    tactCharacter.Update();
    visibility.Tick();
    // Follows the aura tick, so that the result rests on the effects as they stand in this tick.
    UpdatePetrified();
    // Stun damage wears off once every 30 ticks, for living units only.
    if (currentData->tick < TICK_INFINITE && currentData->tick % 30 == 0 && IsAlive() && m_stratUnit) {
        CCharacter* c = m_stratUnit->GetCharacter();
        if (c && c->health.GetDamage(CUnitHealth::STUN) > 0) {
            const int v = c->GetStunRecovery();
            // Rounded down: a recovery of 5 with a factor of 1.5 gives 7.5 and heals 7, while 3
            // with 0.3 gives 0.9 and heals nothing.
            const int amount = int(std::floor(float(v) * c->GetSkillFactor(11, 1)));
            if (amount > 0)
                c->health.ReduceDamage(CUnitHealth::STUN, amount);
        }
    }
}

void CTactUnit::UpdatePlannedState()
{
    // Steps the planned copy when a placed player unit has one, otherwise the current state. The
    // events carry the planned flag in both cases.
    UnitPredictData* d = (IsPlacedPlayerUnit() && plannedData) ? plannedData.get() : currentData.get();
    StepPlan(*d, true);
}

void CTactUnit::UpdatePetrified()
{
    const int s = GetHealthState();
    // The trainings are asked only in the one state where they matter: this runs every tick.
    const auto noAbility40 = [this] {
        const CCharacter* c = m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
        return !c || !c->trainings.HasAbility(40);
    };
    // Health state 1 petrifies unless the willForced effect is active, state 2 unless the
    // character has ability 40, and state 3 regardless. Paralysis and confusion do so in any
    // state. The result is stored, so CanAct sees changes from the next call on.
    petrified = (s == 1 && !auraManager.willForced.IsActive()) || (s == 2 && noAbility40()) ||
                auraManager.paralyzed.IsActive() || auraManager.confused.IsActive() || s == 3;
}

// --- state queries -----------------------------------------------------------------------------

int CTactUnit::GetHealthState() const
{
    const CCharacter* c = m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
    // 0 is also the state of an unhurt character, so a unit without one passes IsUnhurt.
    return c ? c->health.GetState() : 0;
}

bool CTactUnit::IsAlive() const
{
    const CCharacter* c = m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
    // Without a character the unit is not alive, although its health state reads 0; test for death
    // with this rather than by comparing the state.
    return c && c->health.GetState() != 3;
}

bool CTactUnit::IsUnhurt() const
{
    return GetHealthState() == 0;
}

bool CTactUnit::CanAct() const
{
    // A carriedBy of -1 means that no unit carries this one. The effects that take away control
    // are not tested here but in CanTakeOrders, so a caller who needs both must ask both.
    return placed && IsAlive() && !falling && !petrified && carriedBy == -1;
}

bool CTactUnit::CanTakeOrders() const
{
    return !auraManager.panicked.IsActive() && !auraManager.controlled.IsActive() &&
           !auraManager.confused.IsActive();
}

const SUnitSquad* CTactUnit::GetSquad() const
{
    // The squad the unit acts in now, which can differ from origSquad; the control and side
    // queries below depend on this one. Null without a manager.
    return m_unitMng ? m_unitMng->GetSquadRecord(actSquad) : nullptr;
}

bool CTactUnit::IsPlayerControlled() const
{
    const SUnitSquad* s = GetSquad();
    return s && s->playerControlled;
}

bool CTactUnit::IsOrigSquadPlayerControlled() const
{
    const SUnitSquad* s = m_unitMng ? m_unitMng->GetSquadRecord(origSquad) : nullptr;
    return s && s->playerControlled;
}

bool CTactUnit::IsAIControlled() const
{
    const SUnitSquad* s = GetSquad();
    return s && s->aiControlled;
}

int CTactUnit::GetSide() const
{
    const SUnitSquad* s = GetSquad();
    // A unit without a squad counts as side 6, and the relation queries then look up that side.
    return s ? s->side : 6;
}

bool CTactUnit::IsHostileToPlayer() const
{
    return HasRelationToPlayer(2);
}

bool CTactUnit::HasRelation1ToPlayer() const
{
    return HasRelationToPlayer(1);
}

bool CTactUnit::IsHostileTo(int side) const
{
    // The relation is read from this unit's side towards the other; 2 means hostile. Without a
    // manager the unit is hostile to no one.
    return m_unitMng && m_unitMng->GetRelation(GetSide(), side) == 2;
}

bool CTactUnit::HasRelation0To(int side) const
{
    return m_unitMng && m_unitMng->GetRelation(GetSide(), side) == 0;
}

bool CTactUnit::HasRelationToPlayer(int value) const
{
    // Side 0 is the player's.
    return m_unitMng && m_unitMng->GetRelation(GetSide(), 0) == value;
}

bool CTactUnit::HasStepLength() const
{
    const CCharacter* c = m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
    return c && c->normalStepLength > 0.0f;
}

bool CTactUnit::IsNearShape(int shape, const Vector3& position, float distance) const
{
    if (!m_unitMng)
        return false;
    // Strictly less: a shape exactly at the distance is not near. A unit that is not placed is
    // measured from the origin, because GetFieldPosition gives zero for it.
    return m_unitMng->ShapeDistance(currentData->shapeId, GetFieldPosition(), shape, position) < distance;
}

namespace {

std::string TickText(int32_t tick)
{
    // Compared as unsigned, since the literal does not fit a signed 32-bit value. As a tick it is
    // negative, so the later tests would print it as a plain number.
    if (uint32_t(tick) == 0xEEEEEEEEu)
        return "bad";
    if (tick == -1)
        return "undef";
    if (tick >= TICK_INFINITE)
        return "max";
    return std::to_string(tick);
}

const char* DirectionName(int dir)
{
    static constexpr const char* NAMES[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    return dir == -1 ? "ND" : dir >= 0 && dir < 8 ? NAMES[dir] : "UnkDir";
}

void AppendStance(std::string& text, const SStance& s)
{
    char line[96];
    std::snprintf(line, sizeof line, "\nd:%s m:%d s:%d a:%d ms:%d", DirectionName(s.dir), s.move, s.stand, s.attack,
                  s.moveStyle);
    text += line;
}

std::string FieldText(const SFieldId& f)
{
    char text[48];
    std::snprintf(text, sizeof text, "%d:%d,%d", f.pId, f.x, f.y);
    return text;
}

}   // namespace

std::string CTactUnit::GetDebugInfo() const
{
    std::string text;
    if (m_stratUnit) {
        olk::CAString name;
        m_stratUnit->name.GetTextAnsi(name);
        text = name.c_str();
    }
    char line[160];
    // The position and angle are those of the presentation data, which can differ from the field
    // position during a movement.
    std::snprintf(line, sizeof line, "\nx:%g\ny:%g\nz:%g\ndir:%g\nrot:%g", double(grData->pos.x),
                  double(grData->pos.y), double(grData->pos.z), double(grData->directionAngle), 0.0);
    text += line;
    // At most 21 entries are listed, as both ends count: a plan from 5 to 40 shows 5 to 25.
    const int last = std::min(plan->Last(), plan->Begin() + 20);
    for (int i = plan->Begin(); i <= last; ++i) {
        const CAtomicPlan& e = *plan->At(i);
        text += "\na:" + std::string(PlanActionName(e.action)) + " t:" + TickText(e.timeLength) + " " +
                TickText(e.timeStart) + "->" + TickText(AddTicks(e.timeStart, e.timeLength));
        std::snprintf(line, sizeof line, " (%d) sp:%d->sp:%d", int(e.headAction), e.prevShapeId, e.shapeId);
        text += line;
        AppendStance(text, e.prevStance);
        AppendStance(text, e.stance);
        text += "\n" + FieldText(e.field) + " -> " + FieldText(e.targetField);
    }
    return text;
}

std::u16string CTactUnit::GetName() const
{
    if (!m_stratUnit)
        return {};
    const olk::CWString& text = m_stratUnit->name.GetText();
    return std::u16string(text.c_str());
}

UnitPredictData* CTactUnit::GetPredictData(int which) const
{
    if (which == 0)
        return currentData.get();
    // Asking for the planned state falls back to the current one when the unit is not placed, not
    // the player's or has no planned copy. Any value but 0 and 1 gives null.
    if (which == 1)
        return (placed && IsPlayerControlled() && plannedData) ? plannedData.get() : currentData.get();
    return nullptr;
}

CItem* CTactUnit::GetHandItem(int hand, int which, bool resolve) const
{
    (void)resolve;
    const UnitPredictData* d = GetPredictData(which);
    if (!d || !d->inventory)
        return nullptr;
    // Hand 2 is the right hand; every other value gives the left.
    return hand == 2 ? d->inventory->GetRightHandItem() : d->inventory->GetLeftHandItem();
}

Vector3 CTactUnit::GetShapeOffset(int shape, const SFieldId& field) const
{
    const CPlatformMng* map = Platforms();
    // An unset field and a negative shape stand for the unit's current ones.
    const SFieldId f = field.IsSet() ? field : currentData->field;
    const int s = shape >= 0 ? shape : currentData->shapeId;
    const CShape* sh = m_unitMng ? m_unitMng->GetShape(s) : nullptr;
    if (!sh)
        return Vector3(0.0f, 0.0f, 0.0f);
    // The ladder side shifts the centre of the shape; off the map it is 0, as for a field without
    // a ladder.
    const int ladder = map && map->IsValidField(f) ? map->GetLadderSide(f, s) : 0;
    return sh->GetCenterOffset(ladder);
}

Vector3 CTactUnit::GetFieldPosition() const
{
    const CPlatformMng* map = Platforms();
    if (!placed || !map || !map->IsValidField(currentData->field))
        return Vector3(0.0f, 0.0f, 0.0f);
    return map->GetFieldPosition(currentData->field);
}

Vector3 CTactUnit::GetWorldPosition() const
{
    if (!placed)
        return Vector3(0.0f, 0.0f, 0.0f);
    // The field's position plus the shape's centre offset. It jumps from field to field with the
    // current state, whereas GetModelPosition returns the stored presentation position.
    Vector3 p = GetFieldPosition();
    p.AddAssign(GetShapeOffset(currentData->shapeId, currentData->field));
    return p;
}

Vector3 CTactUnit::GetModelPosition() const
{
    return placed ? grData->pos : Vector3(0.0f, 0.0f, 0.0f);
}

namespace {

// The centre of a footprint of the shape on the field; zero off the map.
Vector3 FootprintPosition(const CTactUnit& unit, const CPlatformMng* map, const SFieldId& f, int shape)
{
    if (!map || !map->IsValidField(f))
        return Vector3(0.0f, 0.0f, 0.0f);
    Vector3 p = map->GetFieldPosition(f);
    p.AddAssign(unit.GetShapeOffset(shape, f));
    return p;
}

}   // namespace

Vector3 CTactUnit::GetEntryWorldPosition(const CAtomicPlan& e) const
{
    // The target field is preferred, so a movement entry gives the place where it ends; an entry
    // without a target gives its own field.
    return FootprintPosition(*this, Platforms(), e.targetField.IsSet() ? e.targetField : e.field, e.shapeId);
}

Vector3 CTactUnit::GetPredictWorldPosition(const UnitPredictData& d) const
{
    return FootprintPosition(*this, Platforms(), d.field, d.shapeId);
}

Vector3 CTactUnit::GetPlannedWorldPosition() const
{
    // The last entry of the plan decides, so this is where the unit will be once all of it is
    // carried out.
    const CAtomicPlan* last = GetLastEntry();
    return last ? GetEntryWorldPosition(*last) : Vector3(0.0f, 0.0f, 0.0f);
}

int CTactUnit::GetCurrentStand() const
{
    // Read from the plan entry being carried out, not from currentData->stance; 0 without an
    // entry.
    const CAtomicPlan* e = GetCurrentEntry();
    return e ? e->stance.stand : 0;
}

int CTactUnit::GetCurrentMoveMode() const
{
    const CAtomicPlan* e = GetCurrentEntry();
    return e ? e->stance.move : 0;
}

int CTactUnit::GetMemorySize() const
{
    // A fixed figure plus the plan's own size; the other objects the unit owns are not measured.
    return 2940 + plan->GetMemorySize();
}

void CTactUnit::SetChanceInfo(int s, float withOcclusion, float chance, bool isTarget)
{
    if (s < 0 || s >= SUnitInfo::SLOTS)
        return;
    // Fractions become whole percentages, rounded to the nearest: 0.456 gives 45.6, plus 0.5 is
    // 46.1, stored as 46. Slots outside the array are ignored.
    unitInfo.chance[s].chanceWithOcclusion = int(std::floor(100.0f * withOcclusion + 0.5f));
    unitInfo.chance[s].chance = int(std::floor(100.0f * chance + 0.5f));
    unitInfo.chance[s].isTarget = isTarget;
}

void CTactUnit::SetColors(const float c[4], const float active[4])
{
    // Both arguments must point at four floats: the size in the parameter list is not enforced by
    // the language.
    std::copy(c, c + 4, color);
    std::copy(active, active + 4, activeColor);
}

