/*
 * Keeps a list of hints without repeats and shows a unit's state on its CStratUnit. The type picks
 * the question mark, the warning mark or, for other values, the model itself; both marks take a
 * matrix built from the unit's model position.
 */
#include "game/units/CUnitMarkers.h"

#include "game/strat/CStratUnit.h"
#include "game/units/CTactUnit.h"

#include <algorithm>

void CStratUnitMarkers::TriggerHint(int hint)
{
    if (std::find(m_hints.begin(), m_hints.end(), hint) == m_hints.end())
        m_hints.push_back(hint);
}

Matrix4 CStratUnitMarkers::MarkerMatrix(const Vector3& point, float rotation)
{
    Matrix4 m;
    m.MakeRotation(rotation, Vector3(0.0f, 0.0f, 1.0f));
    // The mark sits 40 units below the point in z: a point at z 100 gives 60.
    m.SetTranslation(point.x, point.y, point.z - 40.0f);
    return m;
}

void CStratUnitMarkers::ShowMarker(CTactUnit& unit, int type, bool modelShown, float rotation)
{
    CStratUnit* strat = unit.GetStratUnit();
    if (!strat)
        return;
    switch (type) {
    case 0:
        strat->SetQuestionMarkMatrix(MarkerMatrix(unit.GetModelPosition(), rotation));
        strat->ShowQuestionMark();
        break;
    case 1:
        strat->SetWarningMarkMatrix(MarkerMatrix(unit.GetModelPosition(), rotation));
        strat->ShowWarningMark();
        break;
    default:
        if (modelShown)
            strat->Show();
        else
            strat->HideNodes();
        break;
    }
}
