// The mission object's set-up of a mission's arrival: the tone-mapping parameters of the scene's
// high-dynamic-range pass, the landing capsule's facing, the entry area by the capsule, the landing
// points of the deployment screen (offered, hovered, chosen), and the squad's entry marker.

#include "game/tact/core/CTactGame.h"

#include "game/configdb/tables/MissionRecords.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactManagerSeam.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/LogOutput.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/game/ZUNUScene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr const char* DEPLOYMENT_AREA = "Deployment_area";
// The start of the open-side search: the smallest positive float, so any scored unit beats it.
constexpr float LOWEST_SCORE = 1.1754944e-38f;
// Far below the 0.0 that UpdateEntryMarkerForUnit gives a usable cell, so the two values can't be
// confused.
constexpr float CLOSED_CELL = -10000000000.0f;
// ScoreOpenDirection raises this to a power, so each further open field multiplies a line's worth
// by 1.7 instead of adding a fixed amount.
constexpr float OPEN_GROUND_BASE = 1.7f;

// The match is exact and case-sensitive. The name must not be null, because strcmp reads it at
// once.
bool NameIs(const char* name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (std::strcmp(name, n) == 0)
            return true;
    return false;
}

}   // namespace

// A listed template name wins over the time of day: "Moon" with dayTime 2 still gets (0.5, 0.5,
// 0.6, 0.15). Other names go by dayTime, and values other than 1 and 2 fall through to the last
// set.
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
    // The cast also yields null when there is no mission, and then HdrComposeParams keeps its
    // previous value.
    const auto* mission = dynamic_cast<const CMission*>(m_mission);
    if (!mission)
        return;
    const char* name = mission->GetTemplate() ? mission->GetTemplate()->name.c_str() : mission->templateName.c_str();
    HdrComposeParams = HdrParametersFor(name, mission->dayTime);
}

// Reduces eight directions to the four even ones by rounding odd values down, so 5 becomes 4.
// Direction 1 and anything outside 2 to 7, negatives included, become 0.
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

// Compares exactly, so only whole quarter turns are recognised: 90 gives 6, while 89.9 or 450
// gives 0. The turn runs against the direction numbers, which is why 90 maps to 6 and 270 to 2.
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

bool CTactGame::UsesLandingCapsule() const
{
    return !m_nextMissionPhase && m_mission && m_mission->HasDeployment();
}

int CTactGame::GetCapsuleDirection() const
{
    // Reads the landing point that StoreDeploymentPoint wrote into the mission, so it must run
    // after that. The result 0 is both a real direction and the answer when there is no capsule,
    // mission or point angle.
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

// Finds the row of fields furthest along the direction and returns the middle one. Directions 0
// and 2 look for the largest y and x, 4 and 6 for the smallest y and x. Fields whose position
// can't be found are left out.
SFieldId CTactGame::PickEntryField(const std::vector<SFieldId>& fields, int direction) const
{
    if (fields.empty() || !m_seam)
        return SFieldId();
    const int d = RoundDirection(direction);
    // The coordinate the direction looks along, and the other one the edge fields are sorted by.
    auto along = [d](const Vector3& p) { return d == 0 || d == 4 ? p.y : p.x; };
    auto across = [d](const Vector3& p) { return d == 0 || d == 4 ? p.x : p.y; };
    const bool largest = d == 0 || d == 2;
    std::vector<std::pair<SFieldId, Vector3>> placed;
    for (const SFieldId& field : fields) {
        Vector3 at;
        if (m_seam->GetFieldPosition(field, at))
            placed.emplace_back(field, at);
    }
    if (placed.empty())
        return SFieldId();
    // Starting from a real position rather than a constant lets the same loop search for a largest
    // or a smallest value.
    float extreme = along(placed[0].second);
    for (const auto& [field, at] : placed)
        if (largest ? along(at) > extreme : along(at) < extreme)
            extreme = along(at);
    // Equal keys go after the ones already there.
    std::multimap<float, SFieldId> edge;
    // The tolerance keeps fields of one row together despite small float differences. The field
    // that set the extreme always matches itself, so the row has at least one entry.
    for (const auto& [field, at] : placed)
        if (std::fabs(along(at) - extreme) <= 0.001f)
            edge.emplace(across(at), field);
    // With an even count this takes the lower middle: four fields give index (4 - 1) / 2 = 1, the
    // second in sorted order.
    auto middle = edge.begin();
    std::advance(middle, long((edge.size() - 1) / 2));
    return middle->second;
}

// --- the deployment screen ------------------------------------------------------------------------

void CTactGame::ShowDeploymentAreas(CTactScene* scene)
{
    UScene* engine = scene ? scene->GetScene() : nullptr;
    if (!m_generator || !engine)
        return;
    CAreasMng& areas = m_generator->GetAreaSet();
    // Entry 0 of m_capsuleModels is the offered look, 1 the chosen point and 2 the hovered one.
    // The deployment methods share these entries, and a negative areaId means no point.
    const CCapsuleModelEntry& offered = m_capsuleModels[0];
    CCapsuleModelEntry& chosen = m_capsuleModels[1];
    for (int area = areas.FindAreaFrom(0, DEPLOYMENT_AREA); area >= 0;
         area = areas.FindAreaFrom(area + 1, DEPLOYMENT_AREA)) {
        areas.PlaceModels(area, engine, offered.bottomModel.c_str());
        // Until the player picks one, the first landing point is the chosen one.
        if (chosen.areaId < 0 && areas.GetPointCount(area) > 0) {
            chosen.areaId = area;
            chosen.pointIndex = 0;
        }
    }
    // Placed after the loop, because the loop gives every deployment area the offered model,
    // including the chosen point. A choice made before this call is kept and shown again.
    if (chosen.areaId >= 0)
        areas.PlaceModelAt(chosen.areaId, chosen.pointIndex, engine, chosen.bottomModel.c_str());
}

void CTactGame::HideDeploymentAreas(CTactScene* scene)
{
    if (!m_generator)
        return;
    CAreasMng& areas = m_generator->GetAreaSet();
    UScene* engine = scene ? scene->GetScene() : nullptr;
    for (int area = areas.FindAreaFrom(0, DEPLOYMENT_AREA); area >= 0;
         area = areas.FindAreaFrom(area + 1, DEPLOYMENT_AREA))
        areas.RemoveModels(area, engine);
}

void CTactGame::StoreDeploymentPoint()
{
    auto* mission = dynamic_cast<CMission*>(m_mission);
    if (!mission || !mission->HasDeployment())
        return;
    // GetCapsuleDirection later reads these two values from the mission. The models are removed
    // afterwards, but the chosen entry itself stays as it is.
    mission->deploymentAreaId = m_capsuleModels[1].areaId;
    mission->deploymentPointIndex = m_capsuleModels[1].pointIndex;
    HideDeploymentAreas(m_minimapScene.get());
}

bool CTactGame::PickDeploymentPoint(int x, int y, int width, int height, int& area, int& point) const
{
    CTactScene* minimap = m_minimapScene.get();
    if (!m_generator || !minimap || width <= 0 || height <= 0)
        return false;
    Vector3 start, end;
    // The pixel position is passed as a fraction of the view, so x 320 in a width of 640 becomes
    // 0.5. Both operands are cast first, since integer division would cut the fraction to 0.
    if (!minimap->GetPickSegment(float(x) / float(width), float(y) / float(height), start, end))
        return false;
    return m_generator->GetAreaSet().FindAreaHitBySegment(DEPLOYMENT_AREA, start, end, area, point);
}

void CTactGame::HoverDeployment(int x, int y, int width, int height)
{
    if (!m_mission || !m_mission->HasDeployment() || !m_generator)
        return;
    CAreasMng& areas = m_generator->GetAreaSet();
    UScene* engine = m_minimapScene ? m_minimapScene->GetScene() : nullptr;
    const CCapsuleModelEntry& offered = m_capsuleModels[0];
    const CCapsuleModelEntry& chosen = m_capsuleModels[1];
    CCapsuleModelEntry& hover = m_capsuleModels[2];
    int area = -1, point = -1;
    if (PickDeploymentPoint(x, y, width, height, area, point)) {
        // A point that is already hovered needs no new model, and the chosen point keeps its own
        // look instead of taking the hover model.
        if ((area == hover.areaId && point == hover.pointIndex) ||
            (area == chosen.areaId && point == chosen.pointIndex))
            return;
        // The point being left gets the offered model back before its indices are overwritten, or
        // it would keep the hover look.
        if (hover.areaId >= 0)
            areas.PlaceModelAt(hover.areaId, hover.pointIndex, engine, offered.bottomModel.c_str());
        hover.areaId = area;
        hover.pointIndex = point;
        areas.PlaceModelAt(area, point, engine, hover.bottomModel.c_str());
    } else if (hover.areaId >= 0) {
        areas.PlaceModelAt(hover.areaId, hover.pointIndex, engine, offered.bottomModel.c_str());
        hover.areaId = -1;
        hover.pointIndex = -1;
    }
}

void CTactGame::SetDeploymentPosition(int x, int y, int width, int height)
{
    (void)x, (void)y, (void)width, (void)height;
    if (!m_mission || !m_mission->HasDeployment())
        return;
    LogInfo("Capsula possition setting\n");
    CCapsuleModelEntry& chosen = m_capsuleModels[1];
    CCapsuleModelEntry& hover = m_capsuleModels[2];
    // The choice comes from the hover entry, not from the coordinates passed in, so
    // HoverDeployment must have found a point beforehand.
    if (hover.areaId < 0 || hover.pointIndex < 0 ||
        (hover.areaId == chosen.areaId && hover.pointIndex == chosen.pointIndex))
        return;
    CAreasMng* areas = m_generator ? &m_generator->GetAreaSet() : nullptr;
    UScene* engine = m_minimapScene ? m_minimapScene->GetScene() : nullptr;
    if (areas && chosen.areaId >= 0)
        areas->PlaceModelAt(chosen.areaId, chosen.pointIndex, engine, m_capsuleModels[0].bottomModel.c_str());
    chosen.areaId = hover.areaId;
    chosen.pointIndex = hover.pointIndex;
    // Without this reset, the next HoverDeployment away from the point would put the offered model
    // over the new choice.
    hover.areaId = -1;
    hover.pointIndex = -1;
    if (areas)
        areas->PlaceModelAt(chosen.areaId, chosen.pointIndex, engine, chosen.bottomModel.c_str());
}

// --- the entry marker -----------------------------------------------------------------------------

void CTactGame::PlaceEntryMarker(int areaGiven, int direction)
{
    // The sign of areaGiven only decides whether an area is used at all; the fields are read from
    // m_playerEntryAreaId. With no area, no fields or no valid pick, ChooseEntryMarker places the
    // marker by the squad instead.
    if (areaGiven < 0) {
        ChooseEntryMarker();
        return;
    }
    std::vector<SFieldId> fields;
    if (auto* areaMng = dynamic_cast<CAreaMng*>(m_managers[TMS_AREA]))
        areaMng->GetAreaFields(m_playerEntryAreaId, fields);
    if (fields.empty()) {
        ChooseEntryMarker();
        return;
    }
    const int d = RoundDirection(direction);
    const SFieldId field = PickEntryField(fields, d);
    auto* platforms = dynamic_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]);
    if (!platforms || !platforms->IsValidField(field))
        ChooseEntryMarker();
    else
        PlaceEntryMarkerAt(field, d);
}

void CTactGame::PlaceEntryMarkerAt(const SFieldId& field, int direction)
{
    auto* platforms = dynamic_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]);
    if (!platforms || !platforms->IsValidField(field))
        return;
    const int d = RoundDirection(direction);
    // The field lies on the grid's edge behind the direction, in the middle of that edge.
    int i = 0, j = 0;
    // The cell numbers are literals that don't follow ENTRY_MARKER_SIZE, so a change of size must
    // be matched here.
    switch (d) {
    case 0: i = 8, j = 0; break;
    case 2: i = 0, j = 8; break;
    case 4: i = 8, j = 15; break;
    case 6: i = 15, j = 8; break;
    default: break;
    }
    m_entryMarker.Build(*platforms, ENTRY_MARKER_SIZE, ENTRY_MARKER_SIZE, i, j, field);
    m_entryMarker.direction = d;
}

// Rates how open the ground is from the unit's last planned field towards d. It makes one pass to
// each side, starting both on the unit's own line, and walks up to seven parallel lines per pass.
// A line adds 1.7 to the power 2n + k, where n falls from 7 to 1 away from the unit and k counts
// the steps forward.
float CTactGame::ScoreOpenDirection(const CTactUnit* unit, int d) const
{
    auto* platforms = dynamic_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]);
    if (!unit || !platforms)
        return LOWEST_SCORE;
    const SFieldId start = unit->GetLastPlannedField();
    if (!platforms->IsValidField(start))
        return LOWEST_SCORE;
    // The open ground adds less than 9 million in total, so a unit neither dead nor petrified,
    // starting at 100 million, outranks any petrified or dead one whatever its surroundings.
    float score = unit->dead ? 0.0f : unit->petrified ? 1000000.0f : 100000000.0f;
    for (const int e : {(d + 6) % 8, (d + 2) % 8}) {
        SFieldId line = start;
        for (int n = 7; n >= 1; --n) {
            SFieldId field = line;
            int k = 0;
            SFieldId next;
            // The test is on the field being left, so a step onto a blocked field still counts
            // before the walk ends. A line whose first field is blocked has k = 0, one blocked
            // directly ahead k = 1.
            while (k < 14 && unit->CanStandAt(field, false) && platforms->GetNeighbourField(field, d, next)) {
                field = next;
                ++k;
            }
            score += std::pow(OPEN_GROUND_BASE, float(2 * n + k));
            // Where the map ends sideways, the remaining lines of that side add nothing. The
            // sideways step doesn't ask whether the unit can stand there.
            if (n == 1 || !platforms->GetNeighbourField(line, e, next))
                break;
            line = next;
        }
    }
    return score;
}

void CTactGame::ChooseEntryMarker()
{
    auto* unitMng = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    auto* platforms = dynamic_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]);
    if (!unitMng || !platforms)
        return;
    float best = LOWEST_SCORE;
    const CTactUnit* winner = nullptr;
    int direction = 0;
    for (int slot = 0; slot < CUnitMng::SLOTS; ++slot) {
        const CTactUnit* unit = unitMng->GetSlotUnit(slot);
        if (!unit || !unit->IsPlaced())
            continue;
        for (int d = 0; d < 8; d += 2) {
            const float score = ScoreOpenDirection(unit, d);
            // The strict comparison keeps the lower slot, then the lower direction, on a tie. It
            // also means a returned LOWEST_SCORE can't win.
            if (score > best) {
                best = score;
                winner = unit;
                direction = d;
            }
        }
    }
    if (!winner)
        return;
    const SFieldId start = winner->GetLastPlannedField();
    SFieldId marker = start;
    SFieldId first;
    // Each step is taken only if the neighbour exists, so at the map's edge the marker stays on
    // the last field reached, possibly the unit's own.
    if (platforms->GetNeighbourField(start, direction, first)) {
        marker = first;
        SFieldId second;
        // Across the map's x axis the marker keeps one more field of distance.
        if ((direction == 2 || direction == 4) && platforms->GetNeighbourField(first, direction, second))
            marker = second;
    }
    PlaceEntryMarkerAt(marker, direction);
}

// Only narrows the marker: a cell closed for one unit stays closed on later calls, so successive
// units leave the cells all of them can stand on. A null unit closes every cell.
void CTactGame::UpdateEntryMarkerForUnit(const CTactUnit* unit)
{
    auto* platforms = dynamic_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]);
    for (SCellGridCell& cell : m_entryMarker.Cells()) {
        if (cell.usable && platforms && platforms->IsValidField(cell.field)) {
            cell.usable = unit && unit->CanStandAt(cell.field, true);
            cell.value = cell.usable ? 0.0f : CLOSED_CELL;
        } else {
            cell.usable = false;
            cell.value = CLOSED_CELL;
        }
    }
}
