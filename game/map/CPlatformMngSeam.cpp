// The map's share of the mission object's manager seam, answered by the platform manager.
#include "game/map/CPlatformMngSeam.h"

#include "game/map/CDoorMng.h"
#include "game/map/CPlatformMng.h"
#include "game/tact/CTactScene.h"

bool CPlatformMngSeam::GetFieldPosition(const SFieldId& field, Vector3& out) const
{
    // The cast selects the ground map's form, which reports failure; the manager's own form, used
    // in FieldAtPoint, returns the position directly.
    return m_platforms && static_cast<const IGroundMap*>(m_platforms)->GetFieldPosition(field, out);
}

bool CPlatformMngSeam::GetNeighbour(const SFieldId& field, int direction, SFieldId& out) const
{
    return m_platforms && m_platforms->GetNeighbourOrDetour(field, direction, out);
}

int CPlatformMngSeam::GetPlatformLadderSide(const SFieldId& field) const
{
    return m_platforms ? m_platforms->GetPlatformLadderSide(field) : 0;
}

bool CPlatformMngSeam::FieldAtPoint(const Vector3& point, SFieldId& field, int& quarter) const
{
    if (!m_platforms || !m_platforms->GetFieldAtPosition(point, field))
        return false;
    const Vector3 centre = m_platforms->GetFieldPosition(field);
    // Bit 0 stands for the +x half and bit 1 for +y, so a point at greater x and smaller y gives
    // 1. A point exactly on a centre line counts to the lower half.
    quarter = (point.x > centre.x ? 1 : 0) | (point.y > centre.y ? 2 : 0);
    return true;
}

void CPlatformMngSeam::RefreshFieldsUnder(const AABBox& box)
{
    if (!m_platforms)
        return;
    CTactScene* scene = m_platforms->GetMainScene();
    std::vector<int> changed;
    // Reopening comes first because it is handed the list of changed entries that RefreshFields
    // then works on.
    m_platforms->GetCreator().ReopenBox(scene ? scene->GetScene() : nullptr, box, nullptr, changed);
    m_platforms->RefreshFields(changed);
}

void CPlatformMngSeam::CollectFootprintFields(const SFieldId& field, int unitKind, std::vector<SFieldId>& out) const
{
    // Cleared before the check, so that without a platform manager the caller gets an empty list
    // and no leftovers.
    out.clear();
    if (m_platforms)
        m_platforms->CollectFootprintFields(field, unitKind, out, false);
}

bool CPlatformMngSeam::HasDoorAt(const SFieldId& field) const
{
    SDoorAtRecord record;
    return m_doors && m_doors->GetDoorAt(record, field);
}
