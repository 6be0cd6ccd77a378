#pragma once

// The platform manager's answers to the mission object's field questions: the part of the manager
// seam that belongs to the map. A mission's seam forwards these calls here (or derives from this
// class); every answer comes from the one platform manager, nothing is worked out twice. The
// manager is not owned; without one every call answers "none". Main thread.

#include "game/tact/core/CTactManagerSeam.h"

class CDoorMng;
class CPlatformMng;

class CPlatformMngSeam : public CTactManagerSeam
{
public:
    void SetPlatforms(CPlatformMng* platforms) { m_platforms = platforms; }
    CPlatformMng* GetPlatforms() const { return m_platforms; }
    // The door manager the door questions go to (not owned; none: no field has a door).
    void SetDoors(CDoorMng* doors) { m_doors = doors; }

    bool GetFieldPosition(const SFieldId& field, Vector3& out) const override;
    // The step, or for an even direction the detour round a missing neighbour.
    bool GetNeighbour(const SFieldId& field, int direction, SFieldId& out) const override;
    int GetPlatformLadderSide(const SFieldId& field) const override;
    // The field at the point and its quarter by the world x and y halves of the field.
    bool FieldAtPoint(const Vector3& point, SFieldId& field, int& quarter) const override;
    // Reopens the fields and links under the box and refreshes the class words of the platforms
    // that changed.
    void RefreshFieldsUnder(const AABBox& box) override;
    // The fields a unit of the kind covers at the field, the field itself first.
    void CollectFootprintFields(const SFieldId& field, int unitKind, std::vector<SFieldId>& out) const override;
    bool HasDoorAt(const SFieldId& field) const override;

private:
    CPlatformMng* m_platforms = nullptr;
    CDoorMng* m_doors = nullptr;
};
