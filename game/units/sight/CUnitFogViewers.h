#pragma once

// The units whose sight shades the line-of-sight views: in the player's view the player's placed
// units, in the enemy view the other placed units the player sees in the enemy line-of-sight table.
// Answers the grid from the unit manager it is given (not owned); without one it names no viewer.

#include "game/map/grids/CCellFogGrid.h"

class CUnitMng;

class CUnitFogViewers : public ICellFogViewers
{
public:
    // Height of the eye above the unit's position, for the cell the sight starts from.
    static constexpr float EYE_HEIGHT = 150.0f;

    void SetUnits(CUnitMng* units) { m_units = units; }
    CUnitMng* GetUnits() const { return m_units; }

    void CollectViewers(int viewMode, std::vector<int>& unitIds) const override;
    bool GetEyePosition(int unitId, Vector3& out) const override;
    float GetPointVisibility(int unitId, const Vector3& point) const override;
    bool IsCacheChanged(int unitId) const override;
    void ClearCacheChanged(int unitId) override;

private:
    CUnitMng* m_units = nullptr;
};
