// The map's share of the mission object's manager seam, answered by the platform manager.
#include "game/map/platforms/CPlatformMngSeam.h"

#include "game/map/areas/CDoorMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/scene/CTactScene.h"

bool CPlatformMngSeam::GetFieldPosition(const SFieldId& field, Vector3& out) const
{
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
    SFieldPair pair;
    int quadrant = 0;
    if (!m_platforms || !m_platforms->GetCreator().FieldAtPoint(point, pair, quadrant) ||
        !m_platforms->FieldFromIndex(pair.platform, pair.field, field))
        return false;
    // The structure numbers a floor field's quarters from the -x +y one (0, 1 along the upper row,
    // 2, 3 along the lower); the game counts bit 0 for the +x half and bit 1 for the +y half.
    quarter = quadrant ^ 2;
    return true;
}

void CPlatformMngSeam::RefreshFieldsUnder(const AABBox& box)
{
    if (!m_platforms)
        return;
    CTactScene* scene = m_platforms->GetMainScene();
    std::vector<int> changed;
    m_platforms->GetCreator().ReopenBox(scene ? scene->GetScene() : nullptr, box, nullptr, changed);
    m_platforms->RefreshFields(changed);
}

void CPlatformMngSeam::CollectFootprintFields(const SFieldId& field, int unitKind, std::vector<SFieldId>& out) const
{
    out.clear();
    if (m_platforms)
        m_platforms->CollectFootprintFields(field, unitKind, out, false);
}

bool CPlatformMngSeam::HasDoorAt(const SFieldId& field) const
{
    SDoorAtRecord record;
    return m_doors && m_doors->GetDoorAt(record, field);
}
