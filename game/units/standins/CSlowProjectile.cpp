/*
 * Flies a projectile in a straight line to a target point fixed by Init, so a target that moves
 * afterwards is not followed. Init fills in the shooter and both end points, Launch arms the
 * flight, and each Update moves it one step until it is marked exploded. Units are kept both as
 * ids and as pointers, and ReattachAfterLoad rebuilds the pointers from the ids.
 */
#include "game/units/standins/CSlowProjectile.h"

#include "game/items/CItem.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"

int32_t CSlowProjectile::lastId = 100;

CSlowProjectile::CSlowProjectile() = default;

CSlowProjectile::CSlowProjectile(int flight, int trigger) : id(++lastId), flightType(flight), triggerType(trigger)
{
}

CSlowProjectile::~CSlowProjectile()
{
    if (registered && m_manager)
        m_manager->UnregisterSlowProjectileAttack(id);
}

void CSlowProjectile::Init(const CAtomicPlan& plan, const SSlowProjData& data, const CItem* weapon)
{
    (void)weapon;
    const CAttackParam* param = plan.GetAttackParam();
    if (!param)
        return;
    slowProjData = data;
    shooter = param->shooter;
    shooterId = shooter ? shooter->id : param->shooterId;
    if (shooter)
        startPos = CProjectileMng::AimPointOnUnit(*shooter);
    targetUnitId = param->GetTargetUnitId();
    target = param->targetUnit;
    // An explicit point wins over a target unit; the field is read only when there is no unit.
    if (param->toDo == 2) {
        targetPos = param->targetPoint;
    } else if (target) {
        targetPos = target->GetWorldPosition();
    } else if (param->toDo == 1 && shooter && shooter->GetUnitMng() && shooter->GetUnitMng()->GetPlatforms()) {
        const CPlatformMng* map = shooter->GetUnitMng()->GetPlatforms();
        if (map->IsValidField(param->targetField))
            targetPos = map->GetFieldPosition(param->targetField);
    }
    position = startPos;
}

void CSlowProjectile::Launch(int32_t tick)
{
    launchTick = tick;
    // The start is taken again because the shooter may have moved since Init; without a shooter
    // the earlier start stands.
    if (shooter)
        startPos = CProjectileMng::AimPointOnUnit(*shooter);
    position = startPos;
    launched = true;
}

void CSlowProjectile::ReattachAfterLoad(CUnitMng* units)
{
    shooter = units ? units->GetUnit(shooterId) : nullptr;
    target = units && targetUnitId >= 0 ? units->GetUnit(targetUnitId) : nullptr;
}

void CSlowProjectile::Update(int32_t tick)
{
    (void)tick;
    if (!launched || exploded || expired)
        return;
    Vector3 rest;
    targetPos.Sub(rest, position);
    const float left = rest.Length();
    // From 60 units away two steps leave 10, and the third lands exactly; this also keeps a zero
    // distance out of the division below.
    if (left <= SPEED) {
        position = targetPos;
        exploded = true;
        return;
    }
    rest.Scale(SPEED / left);
    position.AddAssign(rest);
}
