/*
 * Gives callers access to the units through plain indices and slots, passing each request on to
 * the unit manager, its selection or its map. With no manager set, commands do nothing and queries
 * return a fixed fallback such as false, 0 or -1. Most planning calls take no unit index: they act
 * on the manager's current selection, so what is selected beforehand decides who gets the order.
 * The level calls go to the node-information manager instead. CUnitNodeLinks, at the end, looks up
 * the same kind of units by id for that node manager.
 */
#include "game/units/manager/CUnitMngSeam.h"

#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/combat/CScannerWaves.h"
#include "game/strat/people/CStratUnit.h"
#include "game/unitanim/subjects/CAnimSubject.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"

#include <algorithm>

void CUnitMngSeam::RunPlanSteps()
{
    if (m_units)
        m_units->ClearPendingOrders();
}

// The rounds in flight move on, arm, trigger and explode.
void CUnitMngSeam::ProjectileTick()
{
    // The condition covers both a missing unit manager and a manager that has no projectile
    // manager.
    if (CProjectileMng* projectiles = m_units ? m_units->GetProjectileMng() : nullptr)
        projectiles->Tick();
}

void CUnitMngSeam::UnitTick()
{
    if (m_units)
        m_units->Tick();
}

void CUnitMngSeam::UpdateFrame(bool minimapShown)
{
    // Returning here also skips the scanner waves, although they are a singleton and are not
    // reached through the manager.
    if (!m_units)
        return;
    m_units->FrameUpdate(minimapShown);
    CScannerWaves::Instance().Update();
    // The rounds in flight are drawn between their last two ticks.
    if (CProjectileMng* projectiles = m_units->GetProjectileMng()) {
        const CTactGame* game = m_units->GetGame();
        // Without a game there is no tick ratio to read, so 0 is passed.
        projectiles->UpdateProjectileVisuals(game ? game->GetTickRatio() : 0.0f);
    }
}

void CUnitMngSeam::ReleaseUnits()
{
    if (m_units)
        m_units->UnplaceAllUnits();
}

void CUnitMngSeam::DrawProjectiles()
{
    if (CProjectileMng* projectiles = m_units ? m_units->GetProjectileMng() : nullptr)
        projectiles->DrawProjectilesDebug();
}

void CUnitMngSeam::DrawUnits()
{
    if (m_units)
        m_units->Render();
}

int CUnitMngSeam::GetUnitCount() const
{
    return m_units ? m_units->GetUnitCount() : 0;
}

// A unit's index and its id are the same number: a valid index comes back unchanged, anything else
// becomes -1. With 10 valid units, 3 gives 3 and 12 gives -1.
int CUnitMngSeam::GetUnitId(int index) const
{
    return m_units && m_units->IsValidUnitId(index) ? index : -1;
}

int CUnitMngSeam::GetUnitSlot(int index) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    return u ? u->GetSlot() : -1;
}

// The reverse of GetUnitSlot. CUnitMng::GetUnitId is called on the class, so it can be reached
// even when there is no manager to ask; it then receives a null unit.
int CUnitMngSeam::GetSlotUnit(int slot) const
{
    return CUnitMng::GetUnitId(m_units ? m_units->GetSlotUnit(slot) : nullptr);
}

// Needs no search, because the id is already the index; it has the same -1 result for an invalid
// id.
int CUnitMngSeam::FindUnitById(int id) const
{
    return GetUnitId(id);
}

bool CUnitMngSeam::IsPlaced(int index) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    return u && u->IsPlaced();
}

bool CUnitMngSeam::IsDead(int index) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    return u && u->dead;
}

// 0 is also the answer for a missing unit, so a caller that must tell the two apart has to check
// the index first.
int CUnitMngSeam::GetHealthState(int index) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    return u ? u->GetHealthState() : 0;
}

bool CUnitMngSeam::IsSeenByPlayer(int index) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    return u && u->visibility.IsSeenByPlayer(CVisibilityManager::ANY_MODE);
}

// The mode must lie in 0 to MODES - 1; the range is tested before the call, so any other value
// answers false without reaching the visibility data.
bool CUnitMngSeam::IsSeenByPlayerIn(int index, int mode) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    return u && mode >= 0 && mode < CVisibilityManager::MODES && u->visibility.IsSeenByPlayer(mode);
}

bool CUnitMngSeam::IsHostileToPlayer(int index) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    // A non-null u implies a non-null m_units, so the manager needs no second test. Hostile means
    // that relation 2 holds between side 0 and the unit's side; IsHostile asks one unit about
    // another instead.
    return u && m_units->GetRelation(0, u->GetSide()) == 2;
}

// rgb must have room for three floats; it is left untouched when the result is false.
bool CUnitMngSeam::GetUnitColour(int index, float rgb[3]) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    if (!u)
        return false;
    for (int k = 0; k < 3; ++k)
        rgb[k] = u->color[k];
    return true;
}

namespace {

// Yields null for a null or unplaced unit, for one without a strat unit, and, through the
// dynamic_cast, for a missing subject or one of another type. The pointer is borrowed: the strat
// unit's animSubject keeps owning it.
const CUnitAnimSubject* SubjectOf(const CTactUnit* unit)
{
    const CStratUnit* soldier = unit && unit->IsPlaced() ? unit->GetStratUnit() : nullptr;
    return soldier ? dynamic_cast<const CUnitAnimSubject*>(soldier->animSubject.get()) : nullptr;
}

}   // namespace

// The foot point is where the unit's ground marker stands: its footprint place, carried along a
// move as the body walks. The body's pose is worked out only while the body is shown and in view,
// so the pose's own points stay where the body was last drawn (an enemy nobody sees, a soldier off
// screen); only the height of the head above the feet is taken from it.
bool CUnitMngSeam::GetHeadPosition(int index, Vector3& out) const
{
    const CTactUnit* unit = m_units ? m_units->GetUnit(index) : nullptr;
    const CUnitAnimSubject* subject = SubjectOf(unit);
    // A subject is only found for a non-null unit, so testing it first makes the grData access
    // valid.
    if (!subject || !unit->grData)
        return false;
    Vector3 head, foot;
    subject->GetHeadPosition(head);
    subject->GetFootPosition(foot);
    out = unit->grData->selectionPos;
    // Only the height difference is used, so the pose may lie elsewhere in the world: with
    // selectionPos.z 2.0, head.z 11.5 and foot.z 10.0 the result is 3.5. The clamp at 0 keeps the
    // head from ending up below the foot point.
    out.z += std::max(head.z - foot.z, 0.0f);
    return true;
}

// Needs no animation subject, so it can succeed for a placed unit for which GetHeadPosition fails.
bool CUnitMngSeam::GetFootPosition(int index, Vector3& out) const
{
    const CTactUnit* unit = m_units ? m_units->GetUnit(index) : nullptr;
    if (!unit || !unit->IsPlaced() || !unit->grData)
        return false;
    out = unit->grData->selectionPos;
    return true;
}

// Unlike SubjectOf, this does not require the unit to be placed; a unit without a strat unit
// counts as not hidden.
bool CUnitMngSeam::IsModelHidden(int index) const
{
    const CTactUnit* unit = m_units ? m_units->GetUnit(index) : nullptr;
    const CStratUnit* soldier = unit ? unit->GetStratUnit() : nullptr;
    return soldier && soldier->IsModelHidden();
}

bool CUnitMngSeam::RayHitsBounds(int index, const Vector3& start, const Vector3& direction) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    float distance = 0.0f;
    return u && u->IsPlaced() && u->HitTestBody(start, direction, distance);
}

// Same test as RayHitsBounds, but it keeps the distance. Compare the result with RAY_MISS to
// detect a miss, since a missing or unplaced unit returns that value too.
float CUnitMngSeam::RayHit(int index, const Vector3& start, const Vector3& direction) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    float distance = 0.0f;
    if (!u || !u->IsPlaced() || !u->HitTestBody(start, direction, distance))
        return RAY_MISS;
    return distance;
}

// Reports the model's position, whereas GetFootPosition reports the ground marker's; out is
// written only on success.
bool CUnitMngSeam::GetUnitPosition(int index, Vector3& out) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    if (!u || !u->IsPlaced())
        return false;
    out = u->GetModelPosition();
    return true;
}

int CUnitMngSeam::NextSeenEnemy(int index, bool previous)
{
    CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    if (!u)
        return -1;
    CTactUnit* enemy = previous ? u->visibility.PrevSeenEnemy() : u->visibility.NextSeenEnemy();
    return enemy ? CUnitMng::GetUnitId(enemy) : -1;
}

void CUnitMngSeam::SetUnderCursor(int index, bool on)
{
    if (CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr)
        u->isUnderCursor = on;
}

void CUnitMngSeam::Exclaim(int index, int code)
{
    if (CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr)
        u->PlayExclamation(code, 1.0f, true, true);
}

bool CUnitMngSeam::IsSlotSelectable(int slot) const
{
    return m_units && m_units->IsSlotUnitPlaced(slot);
}

void CUnitMngSeam::SelectSlot(int slot, bool additive)
{
    if (m_units)
        m_units->SelectSlot(slot, additive);
}

int CUnitMngSeam::GetSelectedCount() const
{
    return m_units ? m_units->GetSelection().GetCount() : 0;
}

int CUnitMngSeam::GetFirstSelected() const
{
    return CUnitMng::GetUnitId(m_units ? m_units->GetSelection().GetFirstUnit() : nullptr);
}

bool CUnitMngSeam::IsSelected(int index) const
{
    return m_units && m_units->GetSelection().Contains(index);
}

void CUnitMngSeam::SaveSelectionGroup(int group)
{
    if (m_units)
        m_units->StoreSelectionGroup(group);
}

void CUnitMngSeam::RecallSelectionGroup(int group)
{
    if (m_units)
        m_units->RecallSelectionGroup(group);
}

// With no manager the answer is 2 here and 5 for the stance, not the 0 or -1 that other queries
// fall back to.
int CUnitMngSeam::GetPlanningAimMode() const
{
    return m_units ? m_units->GetSelection().GetCommonAimMode() : 2;
}

int CUnitMngSeam::GetPlanningStance() const
{
    return m_units ? m_units->GetSelection().GetCommonStanceMode() : 5;
}

void CUnitMngSeam::SetPlanningAimMode(int mode)
{
    if (m_units)
        m_units->GetSelection().SetAimMode(mode);
}

void CUnitMngSeam::SetPlanningStance(int stance)
{
    if (m_units)
        m_units->GetSelection().SetStanceMode(stance);
}

void CUnitMngSeam::PlanWait(int mode)
{
    if (m_units)
        m_units->GetSelection().GroupWait(mode);
}

void CUnitMngSeam::PlanSwap(int mode)
{
    if (!m_units)
        return;
    // The ids are copied first, so the loop does not depend on the selection's own list staying
    // unchanged while orders are given.
    for (int32_t id : std::vector<int32_t>(m_units->GetSelection().GetIds()))
        if (CTactUnit* u = m_units->GetUnit(id); u && u->CanTakeOrders())
            m_units->SwapHands(id, mode == 0 ? u->ordersPending : mode == 1);
}

void CUnitMngSeam::PlanReload(int mode)
{
    if (!m_units)
        return;
    for (int32_t id : std::vector<int32_t>(m_units->GetSelection().GetIds()))
        if (CTactUnit* u = m_units->GetUnit(id); u && u->CanTakeOrders())
            m_units->ReloadBothHands(id, mode == 0 ? u->ordersPending : mode == 1);
}

// Every selected unit that takes orders drops its plan and stops; its next plain order replaces
// instead of appending.
void CUnitMngSeam::CancelPlans()
{
    if (!m_units)
        return;
    m_units->SetBatch(true);
    for (int32_t id : std::vector<int32_t>(m_units->GetSelection().GetIds()))
        if (CTactUnit* u = m_units->GetUnit(id); u && u->CanTakeOrders()) {
            m_units->Stop(id, false);
            // From here on, mode 0 in PlanSwap and PlanReload passes false for this unit, until
            // the flag is set again.
            u->ordersPending = false;
        }
    // Runs once after the loop, so the simulation sees all the stops together.
    m_units->SimulatePlayerPlans();
}

// The last order of every selected unit goes: its plan is cut where that order began.
void CUnitMngSeam::CancelLastPlan()
{
    if (m_units)
        m_units->GetSelection().GroupStopAtSafePoint();
}

void CUnitMngSeam::FaceDirection(int direction)
{
    if (m_units)
        m_units->GetSelection().GroupTurn(direction);
}

void CUnitMngSeam::AttackField(const SFieldId& field, int mode)
{
    if (m_units)
        m_units->GetSelection().GroupAttackField(field, mode);
}

void CUnitMngSeam::AttackPoint(const Vector3& point, int mode)
{
    if (m_units)
        m_units->GetSelection().GroupAttackPoint(point, mode);
}

void CUnitMngSeam::ActOnUnit(int unitId, int mode)
{
    if (m_units)
        m_units->GetSelection().GroupAttackUnit(unitId, mode);
}

void CUnitMngSeam::MoveTo(const SFieldId& field, int mode)
{
    if (m_units)
        m_units->GetSelection().GroupMoveToField(field, mode);
}

bool CUnitMngSeam::SelectionHoldsModeKind7() const
{
    return m_units && m_units->GetSelection().AnyDroneHoldsModeKind(7);
}

void CUnitMngSeam::UseDoor(int door, const SFieldId& field, int mode)
{
    if (m_units)
        m_units->GetSelection().GroupUseDoor(field, door, mode);
}

// Both units must exist; the question is put to the first about the second.
bool CUnitMngSeam::IsHostile(int index, int other) const
{
    const CTactUnit* a = m_units ? m_units->GetUnit(index) : nullptr;
    const CTactUnit* b = m_units ? m_units->GetUnit(other) : nullptr;
    return a && b && a->IsHostileToUnit(*b);
}

bool CUnitMngSeam::IsPlayerControlled(int index) const
{
    const CTactUnit* u = m_units ? m_units->GetUnit(index) : nullptr;
    return u && u->IsPlayerControlled();
}

bool CUnitMngSeam::IsPassable(const SFieldId& field, int footprint, int mask) const
{
    const CPlatformMng* map = m_units ? m_units->GetPlatforms() : nullptr;
    // The field is validated before the passability lookup, and the order of the tests guarantees
    // that. The cast keeps the mask's bits: -1 becomes a mask with every bit set.
    return map && map->IsValidField(field) && map->IsPassable(field, footprint, uint32_t(mask));
}

int CUnitMngSeam::GetLadderSide(const SFieldId& field) const
{
    const CPlatformMng* map = m_units ? m_units->GetPlatforms() : nullptr;
    return map ? map->GetPlatformLadderSide(field) : 0;
}

bool CUnitMngSeam::GetFootprintWorldPoint(const SFieldId& field, Vector3& out) const
{
    const CPlatformMng* map = m_units ? m_units->GetPlatforms() : nullptr;
    if (!map || !map->IsValidField(field))
        return false;
    out = map->GetFootprintWorldPoint(field, 0);
    return true;
}

int CUnitMngSeam::GetLevelCount() const
{
    return m_nodes ? m_nodes->GetLevelsCount() : 0;
}

int CUnitMngSeam::GetLevel() const
{
    return m_nodes ? m_nodes->GetActualMainLevel() : 0;
}

void CUnitMngSeam::SetLevel(int level)
{
    if (m_nodes)
        m_nodes->SetActualMainLevel(level);
}

void CUnitMngSeam::RaiseLevelTo(int index)
{
    // The unit is looked up first because GetUnitId turns an invalid index into -1, which should
    // not be passed on as a unit.
    if (m_nodes && m_units && m_units->GetUnit(index))
        m_nodes->UpdateForUnit(GetUnitId(index), true);
}

// The chance, in whole percent, that the first selected unit hits body part group 0 to 3 of the
// target. The result is 0 when either unit is missing, when both are the same unit, or when the
// group is out of range.
int CUnitMngSeam::GetBodyPartChance(int targetId, int group) const
{
    CTactUnit* shooter = m_units ? m_units->GetSelection().GetFirstUnit() : nullptr;
    const CTactUnit* target = m_units ? m_units->GetUnit(targetId) : nullptr;
    if (!shooter || !target || shooter == target || group < 0 || group > 3)
        return 0;
    const float chance = shooter->GetHitChanceAgainst(*target, 0, shooter->planingAimMode, group);
    // Written as a negated comparison so that a NaN also returns 0 instead of reaching the
    // conversion to int, which is undefined for it.
    if (!(chance > 0.0f))
        return 0;
    // The cap comes first, then the fraction is cut off: 0.876 gives 87, 1.2 gives 100, and 0.004
    // gives 0 although the chance is not nil.
    return int(std::min(100.0f, chance * 100.0f));
}

// The order goes to the whole selection, while GetBodyPartChance speaks only for its first unit.
// An unknown target or a group outside 0 to 3 is ignored.
void CUnitMngSeam::AttackAtBodyPart(int targetId, int group)
{
    if (m_units && m_units->GetUnit(targetId) && group >= 0 && group <= 3)
        m_units->GetSelection().GroupAttackUnitAtBodyPart(targetId, 0, group);
}

// ---- the units as the node-information manager asks for them ------------------------------------

CTactUnit* CUnitNodeLinks::Unit(int id) const
{
    // The single lookup behind the methods below: a missing manager and an unknown id both end as
    // null, so they need just one test.
    return m_units ? m_units->GetUnit(id) : nullptr;
}

int CUnitNodeLinks::GetUnitCount() const
{
    return m_units ? m_units->GetUnitCount() : 0;
}

int CUnitNodeLinks::GetUnitId(int index) const
{
    return CUnitMng::GetUnitId(Unit(index));
}

bool CUnitNodeLinks::IsPlaced(int id) const
{
    const CTactUnit* unit = Unit(id);
    return unit && unit->IsPlaced();
}

bool CUnitNodeLinks::IsPlayerUnit(int id) const
{
    const CTactUnit* unit = Unit(id);
    return unit && unit->IsPlayerControlled();
}

// A default-constructed SFieldId stands for a missing unit or one without currentData.
SFieldId CUnitNodeLinks::GetField(int id) const
{
    const CTactUnit* unit = Unit(id);
    return unit && unit->currentData ? unit->currentData->field : SFieldId{};
}

int CUnitNodeLinks::GetFootprintClass(int id) const
{
    const CTactUnit* unit = Unit(id);
    return unit && unit->currentData ? unit->currentData->shapeId : 0;
}

// Missing data gives -1 here, but 0 in GetFootprintClass.
int CUnitNodeLinks::GetDirection(int id) const
{
    const CTactUnit* unit = Unit(id);
    return unit && unit->currentData ? unit->currentData->stance.dir : -1;
}

CNodeInfoBuilding* CUnitNodeLinks::GetBuilding(int id) const
{
    const CTactUnit* unit = Unit(id);
    return unit ? unit->GetBuildingNode() : nullptr;
}

void CUnitNodeLinks::SetBuilding(int id, CNodeInfoBuilding* building)
{
    if (CTactUnit* unit = Unit(id))
        unit->SetBuildingNode(building);
}

void CUnitNodeLinks::RefreshUnits()
{
    // The units above the level now shown are hidden from the player, those below shown again.
    for (int i = 0; i < GetUnitCount(); ++i)
        if (CTactUnit* unit = Unit(i); unit && unit->IsPlaced())
            unit->visibility.UpdateMarker();
}
