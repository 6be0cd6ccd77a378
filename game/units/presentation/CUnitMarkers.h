#pragma once

// How the player's view shows the units that perception hands it: a unit seen plainly shows its
// model (hidden above the level the player looks at); a unit seen in another view shows the
// warning mark and a unit only sensed the question mark in place of its model, turning about the
// vertical axis and lowered by 40 below the model's point. The tutorial hints are given once each.
// Main thread.

#include "game/units/sight/CVisibilityManager.h"
#include "libvorrel/core/math/Matrix4.h"

#include <vector>

class CStratUnitMarkers : public IUnitMarkerView
{
public:
    void SetVisibleLevel(int level) { m_level = level; }
    int GetVisibleLevel() const override { return m_level; }
    void SetShowingAllUnits(bool on) { m_allUnits = on; }
    bool IsShowingAllUnits() const override { return m_allUnits; }
    void TriggerHint(int hint) override;
    const std::vector<int>& GetGivenHints() const { return m_hints; }
    void ShowMarker(CTactUnit& unit, int type, bool modelShown, float rotation) override;
    // The mark's placement: turned by the angle about +z, at the point lowered by 40.
    static Matrix4 MarkerMatrix(const Vector3& point, float rotation);

private:
    int m_level = 9;
    bool m_allUnits = false;
    std::vector<int> m_hints;
};
