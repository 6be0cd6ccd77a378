#include "game/units/presentation/CUnitMarkers.h"

#include "game/strat/people/CStratUnit.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/scene/graph/SceneNode.h"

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
    m.SetTranslation(point.x, point.y, point.z - 40.0f);
    return m;
}

void CStratUnitMarkers::ShowMarker(CTactUnit& unit, int type, bool modelShown, float rotation)
{
    CStratUnit* strat = unit.GetStratUnit();
    if (!strat)
        return;
    if (type != 0 && type != 1) {
        if (modelShown)
            strat->Show();
        else
            strat->HideNodes();
        return;
    }
    // The marker hangs under the unit's node: its matrix is given in that node's space, so the
    // world placement is brought through the parent's inverse (else it lands at twice the position).
    const Matrix4 world = MarkerMatrix(unit.GetModelPosition(), rotation);
    Matrix4 local = world;
    const SceneNode* mark = type == 0 ? strat->questionMark.node : strat->warningMark.node;
    if (const SceneNode* parent = mark ? mark->GetParent() : nullptr)
        if (const Matrix4* inverse = parent->GetInverseWorldMatrix())
            world.PostMultiply(*inverse, local);
    if (type == 0) {
        strat->SetSensedMarkerMatrix(local);
        strat->ShowSensedMarker();
    } else {
        strat->SetSeenMarkerMatrix(local);
        strat->ShowSeenMarker();
    }
}
