/*
 * Turns the unit manager's list into viewer ids for the fog grid, then answers the grid's
 * questions about one viewer at a time. Each call looks its id up again, so no unit pointer is
 * held between calls, and an id that finds no unit gives false or 0.
 */
#include "game/units/sight/CUnitFogViewers.h"

#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"

void CUnitFogViewers::CollectViewers(int viewMode, std::vector<int>& unitIds) const
{
    unitIds.clear();
    if (!m_units)
        return;
    for (const auto& unit : m_units->GetUnits()) {
        if (!unit || unit->dead || !unit->IsPlaced())
            continue;
        const bool own = unit->IsPlacedPlayerUnit();
        // Every mode but 0 counts as the enemy view.
        if (viewMode == 0 ? own : (!own && unit->visibility.IsSeenByPlayer(CVisibilityManager::ENEMY_LOS)))
            unitIds.push_back(unit->id);
    }
}

bool CUnitFogViewers::GetEyePosition(int unitId, Vector3& out) const
{
    const CTactUnit* unit = m_units ? m_units->GetUnit(unitId) : nullptr;
    if (!unit)
        return false;
    out = unit->GetWorldPosition();
    // Only the returned copy is raised; GetPointVisibility measures from the unit's own cached
    // position instead.
    out.z += EYE_HEIGHT;
    return true;
}

float CUnitFogViewers::GetPointVisibility(int unitId, const Vector3& point) const
{
    const CTactUnit* unit = m_units ? m_units->GetUnit(unitId) : nullptr;
    return unit ? unit->visibility.GetPointVisibility(point) : 0.0f;
}

bool CUnitFogViewers::IsCacheChanged(int unitId) const
{
    const CTactUnit* unit = m_units ? m_units->GetUnit(unitId) : nullptr;
    return unit && unit->visibility.IsCacheChanged();
}

void CUnitFogViewers::ClearCacheChanged(int unitId)
{
    if (CTactUnit* unit = m_units ? m_units->GetUnit(unitId) : nullptr)
        unit->visibility.ClearCacheChanged();
}
