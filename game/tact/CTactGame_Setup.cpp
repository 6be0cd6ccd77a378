// The mission object's set-up of a mission's arrival: the tone-mapping parameters of the scene's
// high-dynamic-range pass, the landing capsule's facing, the entry area by the capsule, and the field
// the squad's entry marker is laid on.

#include "game/tact/CTactGame.h"

#include "game/configdb/MissionRecords.h"
#include "game/strat/CMission.h"
#include "game/tact/CTactManagerSeam.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/game/ZUNUScene.h"

#include <cmath>
#include <cstring>
#include <map>

namespace {

bool NameIs(const char* name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (std::strcmp(name, n) == 0)
            return true;
    return false;
}

}   // namespace

// A listed template fixes the values whatever the time of day: Moon with dayTime 2 still gives
// 0.5, 0.5, 0.6, 0.15. Other names go by dayTime, where anything but 1 and 2 takes the last set.
Vector4 CTactGame::HdrParametersFor(const char* templateName, int dayTime)
{
    const char* name = templateName ? templateName : "";
    if (NameIs(name, {"Tutorial1"}))
        return Vector4(0.5f, 0.3f, 0.5f, 0.15f);
    if (NameIs(name, {"Tutorial2"}))
        return Vector4(0.6f, 0.3f, 0.75f, 0.2f);
    if (NameIs(name, {"Moon"}))
        return Vector4(0.5f, 0.5f, 0.6f, 0.15f);
    if (NameIs(name, {"OldMilitaryBase5", "OldMilitaryBase6", "OldMilitaryBase7"}))
        return Vector4(0.55f, 0.8f, 1.8f, 0.15f);
    if (NameIs(name, {"MyrmecolStart", "MyrmecolThread1", "MyrmecolThread2", "Myrmecol1", "Myrmecol2", "Myrmecol3",
                      "Myrmecol4", "Myrmecol5", "Myrmecol6", "Myrmecol7", "Myrmecol8"}))
        return Vector4(0.55f, 0.8f, 1.5f, 0.15f);
    if (dayTime == 1)
        return Vector4(0.55f, 0.8f, 1.2f, 0.15f);
    if (dayTime == 2)
        return Vector4(0.4f, 0.5f, 1.6f, 0.35f);
    return Vector4(0.45f, 0.6f, 1.4f, 0.25f);
}

void CTactGame::SetHdrParameters()
{
    const auto* mission = dynamic_cast<const CMission*>(m_mission);
    // Without a CMission the parameters keep their previous values.
    if (!mission)
        return;
    const char* name = mission->GetTemplate() ? mission->GetTemplate()->name.c_str() : mission->templateName.c_str();
    HdrComposeParams = HdrParametersFor(name, mission->dayTime);
}

// Rounds an odd direction down to the even one below it, so 5 gives 4 and 1 gives 0; values
// outside 0 to 7 also give 0.
int CTactGame::RoundDirection(int direction)
{
    switch (direction) {
    case 2:
    case 3: return 2;
    case 4:
    case 5: return 4;
    case 6:
    case 7: return 6;
    default: return 0;
    }
}

// Directions run against the angle in steps of 45 degrees: 90 gives (360 - 90) / 45 = 6. The
// comparison is exact and nothing is wrapped, so 89.9 or 450 gives 0.
int CTactGame::CapsuleDirectionOfAngle(float angle)
{
    if (angle == 90.0f || angle == -270.0f)
        return 6;
    if (angle == 180.0f || angle == -180.0f)
        return 4;
    if (angle == 270.0f || angle == -90.0f)
        return 2;
    return 0;
}

// The answer depends on when it is asked, as FinalizeScene clears m_nextMissionPhase.
bool CTactGame::UsesLandingCapsule() const
{
    return !m_nextMissionPhase && m_mission && m_mission->HasDeployment();
}

// 0 is a real direction as well as the fallback, so a caller cannot tell a missing capsule or
// point from an angle of 0.
int CTactGame::GetCapsuleDirection() const
{
    const auto* mission = dynamic_cast<const CMission*>(m_mission);
    if (!UsesLandingCapsule() || !mission)
        return 0;
    float angle = 0.0f;
    if (!m_objectives.World().GetPointAngle(mission->deploymentAreaId, mission->deploymentPointIndex, angle))
        return 0;
    return CapsuleDirectionOfAngle(angle);
}

int CTactGame::FindCapsuleEntryArea() const
{
    return m_objectives.FindEntryAreaWithComponent("capsule_inn");
}

// Picks the middle field of the edge that lies furthest in the given direction. Direction 3 rounds
// to 2, the largest x: of (5,1), (5,4), (5,2) and (3,0) the first three form the edge, sorted by y
// as 1, 2, 4, and (5,2) is returned.
SFieldId CTactGame::PickEntryField(const std::vector<SFieldId>& fields, int direction) const
{
    if (fields.empty() || !m_seam)
        return SFieldId();
    const int d = RoundDirection(direction);
    // The coordinate the direction looks along, and the other one the edge fields are sorted by.
    auto along = [d](const Vector3& p) { return d == 0 || d == 4 ? p.y : p.x; };
    auto across = [d](const Vector3& p) { return d == 0 || d == 4 ? p.x : p.y; };
    // Directions 0 and 2 look towards growing y and x, 4 and 6 towards falling y and x.
    const bool largest = d == 0 || d == 2;
    std::vector<std::pair<SFieldId, Vector3>> placed;
    for (const SFieldId& field : fields) {
        Vector3 at;
        if (m_seam->GetFieldPosition(field, at))
            placed.emplace_back(field, at);
    }
    // Fields without a position were left out above, so the list can be empty here although fields
    // was not; placed[0] below relies on this check.
    if (placed.empty())
        return SFieldId();
    float extreme = along(placed[0].second);
    for (const auto& [field, at] : placed)
        if (largest ? along(at) > extreme : along(at) < extreme)
            extreme = along(at);
    // Equal keys go after the ones already there.
    std::multimap<float, SFieldId> edge;
    for (const auto& [field, at] : placed)
        if (std::fabs(along(at) - extreme) <= 0.001f)
            edge.emplace(across(at), field);
    // The field that set the extreme is itself on the edge, so for finite coordinates size() - 1
    // does not wrap. An even count takes the lower middle: 4 fields give index 1.
    auto middle = edge.begin();
    std::advance(middle, long((edge.size() - 1) / 2));
    return middle->second;
}
