// The mission object's map services: walking the field grid toward a point, ground heights, the
// surface material under a point, and the wall holes with their records for save games.

#include "game/tact/core/CTactGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/items/SoundMaterial.h"
#include "game/items/CItem.h"
#include "game/tact/core/CTactManagerSeam.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/LogFacility.h"

#include <cmath>

namespace {

// Answers questions about the map by stepping over the field grid through m_seam and by casting
// segments into the scene. The walks go field by field from a known start and hand heights to
// points, while the picks turn a scene hit into a field. Surface hits become sound materials,
// which the impact sounds and the wall holes share. Cutting a hole changes the scene, refreshes
// the fields under it and adds a record to m_holes, from which the same holes are cut again later.
// Both walks stop after MAX_WALK rounds, so a target that cannot be reached cannot hold them
// forever.
constexpr int MAX_WALK = 100;
// The surface flag of a hit on terrain (the ground of the map).
constexpr int TERRAIN_FLAG = 0x800;

bool IsValid(const SFieldId& field)
{
    return field.pId != -1 && field.x != -1 && field.y != -1;
}

// The direction from a field's centre toward a point beyond half a field: 2 (+x), 6, 0 (+y), 4 in
// that order of tests, skipping the one given; -1 when the point lies over the field that way.
int DirectionToward(const Vector3& target, const Vector3& centre, float half, int skip = -1)
{
    // The x axis is tested first, even when the point is further off along y. With half 1, centre
    // (0, 0) and target (3, 9) the answer is 2, and with skip 2 it is 0.
    if (target.x > centre.x + half && skip != 2)
        return 2;
    if (target.x < centre.x - half && skip != 6)
        return 6;
    if (target.y > centre.y + half && skip != 0)
        return 0;
    if (target.y < centre.y - half && skip != 4)
        return 4;
    return -1;
}

bool OverField(const Vector3& point, const Vector3& centre, float half)
{
    // The edges count as inside, matching the strict comparisons of DirectionToward: a point
    // exactly half a field away is over the field and gives no direction.
    return point.x <= centre.x + half && point.x >= centre.x - half && point.y <= centre.y + half &&
           point.y >= centre.y - half;
}

}   // namespace

int CTactGame::GetSoundTypeFromFlags(int flags)
{
    static const int MASKS[][2] = {{0x4, 0},   {0x8, 1},   {0xC, 2},   {0x10, 4},  {0x14, 3},
                                   {0x18, 5},  {0x1C, 9},  {0x80, 4},  {0x100, 6}, {0x180, 8},
                                   {0x200, 8}, {0x280, 7}, {0x400, 2}};
    for (const auto& mask : MASKS)
        if (flags & mask[0])
            return mask[1];
    // Flags that share no bit with the table end here, for example 0, 0x20 or the terrain flag
    // 0x800 alone.
    return 16;
}

// Returns true when the walk ends in a field over which the target lies and whose centre is not
// above the target. On a false return after a valid start, out still holds the last field stepped
// to, and AssignGroundHeight relies on that.
bool CTactGame::WalkToPoint(const Vector3& target, const SFieldId& start, SFieldId& out) const
{
    if (!IsValid(start))
        return false;
    out = start;
    const float half = m_fieldSize * 0.5f;
    Vector3 centre(0.0f, 0.0f, 0.0f);
    if (!m_seam || !m_seam->GetFieldPosition(out, centre))
        return false;
    // The arrival test comes before each step, so a target 99 steps away is still accepted, while
    // one that needs 100 steps ends in false.
    for (int move = 0; move < MAX_WALK; ++move) {
        int direction = DirectionToward(target, centre, half);
        if (direction == -1)
            return centre.z <= target.z;
        SFieldId next;
        if (!m_seam->GetNeighbour(out, direction, next)) {
            // When the way is blocked, the walk tries the other axis, if the target is off to that
            // side too. It never steps away from the target, so an obstacle that needs a detour
            // ends the walk.
            direction = DirectionToward(target, centre, half, direction);
            if (direction == -1 || !m_seam->GetNeighbour(out, direction, next))
                return false;
        }
        out = next;
        if (!m_seam->GetFieldPosition(out, centre))
            return false;
    }
    return false;
}

// One walk serves all the points: it heads for the last open one in the array and also settles
// every other point whose field it crosses. It then goes on from where it stands, not from start,
// so the order of the points can change the heights they get.
void CTactGame::AssignGroundHeights(const SFieldId& start, Vector3* points, int count, bool snap) const
{
    if (!points || count <= 0)
        return;
    std::vector<bool> open(size_t(count), true);
    SFieldId walker = start;
    Vector3 centre(0.0f, 0.0f, 0.0f);
    const bool known = m_seam && IsValid(start) && m_seam->GetFieldPosition(walker, centre);
    const float half = m_fieldSize * 0.5f;
    // A point still open after MAX_WALK rounds keeps the z it came with, as do all points when the
    // start field is unknown. The snap below still applies to them.
    for (int round = 0; known && round < MAX_WALK; ++round) {
        int last = -1;
        int direction = -1;
        for (int i = 0; i < count; ++i) {
            if (!open[size_t(i)])
                continue;
            if (OverField(points[i], centre, half)) {
                points[i].z = centre.z;
                open[size_t(i)] = false;
            } else {
                last = i;
                direction = DirectionToward(points[i], centre, half);
            }
        }
        if (last == -1)
            break;
        SFieldId next;
        // Unlike WalkToPoint, this walk does not try the other axis, and it also stops before a
        // field for which a platform ladder side is reported.
        if (direction == -1 || !m_seam->GetNeighbour(walker, direction, next) ||
            m_seam->GetPlatformLadderSide(next) != 0) {
            // The walk cannot go on toward it: the point takes the height where the walk stands.
            points[last].z = centre.z;
            // Closing the point is what lets the next round choose another target; left open, it
            // would be chosen again until the rounds ran out.
            open[size_t(last)] = false;
            continue;
        }
        Vector3 nextCentre;
        if (!m_seam->GetFieldPosition(next, nextCentre)) {
            points[last].z = centre.z;
            open[size_t(last)] = false;
            continue;
        }
        walker = next;
        centre = nextCentre;
    }
    if (snap)
        for (int i = 0; i < count; ++i)
            SnapPointToScene(points[i]);
}

void CTactGame::AssignGroundHeight(const SFieldId& start, Vector3& point, bool snap) const
{
    // The height of the field where the walk toward the point stops.
    SFieldId reached;
    Vector3 centre;
    if (m_seam) {
        // The result is ignored on purpose: a walk that stopped short still leaves its last field
        // in reached, and that field's height is used.
        WalkToPoint(point, start, reached);
        if (IsValid(reached) && m_seam->GetFieldPosition(reached, centre))
            point.z = centre.z;
    }
    if (snap)
        SnapPointToScene(point);
}

void CTactGame::SnapPointToScene(Vector3& point) const
{
    CTactScene* scene = m_mainSceneObject.get();
    if (!scene)
        return;
    // The cast covers 50 units to each side, so a point at z 200 is tested from 250 down to 150.
    // Without a hit the point keeps its height, and x and y never change.
    const Vector3 above(point.x, point.y, point.z + 50.0f);
    const Vector3 below(point.x, point.y, point.z - 50.0f);
    Vector3 hit = point;
    int flags = -1;
    if (scene->IntersectSegmentNodes(above, below, &hit, &flags))
        point.z = hit.z;
}

bool CTactGame::FieldAlongSegment(const CTactScene& scene, const Vector3& start, const Vector3& end, SFieldId& field,
                                  int& quarter) const
{
    // Surfaces of material 128 let the pick through; a hit counts on plain or walkable (0x20) ones.
    static const std::vector<int> PICK_FILTER = {128};
    Vector3 hit = start;
    int flags = -1;
    if (!scene.QueryBSPNodes(start, end, &hit, &flags, PICK_FILTER, 0))
        return false;
    // Flags of 0 or any value with 0x20 pass: 0x820 is accepted, 0x800 alone is refused. A refused
    // surface ends the pick, and nothing behind it is tried.
    if (flags != 0 && !(flags & 0x20))
        return false;
    return m_seam && m_seam->FieldAtPoint(hit, field, quarter);
}

bool CTactGame::FieldUnderCursor(float u, float v, SFieldId& field, int& quarter) const
{
    // The cursor is cast into the active scene, whereas FieldBelowPoint uses the main scene
    // whichever one is active.
    CTactScene* scene = FindActiveScene();
    Vector3 start;
    Vector3 end;
    if (!scene || !scene->GetPickSegment(u, v, start, end))
        return false;
    return FieldAlongSegment(*scene, start, end, field, quarter);
}

bool CTactGame::PickField(float u, float v, SFieldId& field) const
{
    int quarter = 0;
    return FieldUnderCursor(u, v, field, quarter);
}

bool CTactGame::FieldBelowPoint(const Vector3& point, SFieldId& field) const
{
    CTactScene* scene = m_mainSceneObject.get();
    int quarter = 0;
    return scene && FieldAlongSegment(*scene, point, Vector3(point.x, point.y, point.z - 10000.0f), field, quarter);
}

bool CTactGame::PickQuadUnderCursor(float u, float v, SFieldId& field, Vector3 corners[4]) const
{
    // Filled before the pick, so that a miss leaves known far-off values in the corners instead of
    // whatever the caller had there.
    for (int i = 0; i < 4; ++i)
        corners[i].Set(-15000000.0f, -15000000.0f, -15000000.0f);
    int quarter = 0;
    if (!FieldUnderCursor(u, v, field, quarter))
        return false;
    return QuadAroundField(field, quarter, corners);
}

// Needs a non-null m_seam, which a successful FieldUnderCursor has already proved. The corners
// come out as the field, its x neighbour, its y neighbour and the diagonal one, which is not an
// order around the quad. If a position fails midway, the corners before it are already written.
bool CTactGame::QuadAroundField(const SFieldId& field, int quarter, Vector3 corners[4]) const
{
    // Bit 0 of quarter picks +x over -x and bit 1 picks +y over -y. Quarter 3 therefore takes the
    // neighbours in directions 2 and 0, quarter 0 those in 6 and 4.
    const int xDirection = (quarter & 1) ? 2 : 6;
    const int yDirection = (quarter & 2) ? 0 : 4;
    SFieldId block[4] = {field, {}, {}, {}};
    if (!m_seam->GetNeighbour(field, xDirection, block[1]) || !m_seam->GetNeighbour(field, yDirection, block[2]) ||
        !m_seam->GetNeighbour(block[1], yDirection, block[3]))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!m_seam->GetFieldPosition(block[i], corners[i]))
            return false;
    return true;
}

bool CTactGame::GetSurfaceMaterial(const Vector3& point, const Vector3& direction, float length, int& out) const
{
    out = -1;
    CTactScene* scene = m_mainSceneObject.get();
    const float size = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A zero direction gives no segment to test.
    if (!scene || !(size > 0.0f) || !std::isfinite(size))
        return false;
    const Vector3 unit(direction.x / size, direction.y / size, direction.z / size);
    // The segment is centred on the point: a length of 50 reaches 25 units before it and 25
    // beyond.
    const float reach = length * 0.5f;
    const Vector3 a(point.x - unit.x * reach, point.y - unit.y * reach, point.z - unit.z * reach);
    const Vector3 b(point.x + unit.x * reach, point.y + unit.y * reach, point.z + unit.z * reach);
    Vector3 hit = a;
    int flags = -1;
    // The segment is tried in both directions before giving up, so a surface that is met from just
    // one side is still found.
    if (!scene->IntersectSegment(a, b, &hit, &flags) && !scene->IntersectSegment(b, a, &hit, &flags))
        return false;
    const int type = SurfaceSoundType(flags, hit);
    // True means that a surface was hit, not that a material was found: without the config
    // database out is -1, so callers must cope with a negative index.
    out = g_GameConfigDB ? g_GameConfigDB->soundMaterialTable.FindById(type) : -1;
    return true;
}

int CTactGame::SurfaceSoundType(int flags, const Vector3& hit) const
{
    // Terrain takes the material drawn on the ground where the map knows it; every other hit, and
    // terrain the map does not cover, the sound type of its surface flags.
    if ((flags & TERRAIN_FLAG) != 0) {
        const int ground = m_groundMaterialMap.Lookup(hit.x, hit.y);
        if (ground != CGroundMaterialMap::NO_MATERIAL)
            return ground;
    }
    return GetSoundTypeFromFlags(flags);
}

namespace {

// Playing only picks a free copy of the configured effect and an emitter; the row stays as read.
int PlayMaterialSound(const CSoundMaterial& material, int type, const Vector3& at)
{
    const CSoundEffect* sound = material.GetSound(type);
    const float position[3] = {at.x, at.y, at.z};
    return sound ? const_cast<CSoundEffect*>(sound)->PlayAt(position) : 0;
}

const CSoundMaterial* SoundMaterialAt(int index)
{
    return g_GameConfigDB ? g_GameConfigDB->soundMaterialTable.GetAt(index) : nullptr;
}

}   // namespace

int CTactGame::PlayThrownImpactSound(const CItem* item, const Vector3& point, const Vector3& direction,
                                     int unitMaterialIndex)
{
    if (!item || !item->IsThrown())
        return 0;
    int index = unitMaterialIndex;
    // A material index of 0 or more from the caller wins, and the surface is not looked up at all.
    // A negative one asks for the surface within 25 units of the point along the direction.
    if (index < 0 && !GetSurfaceMaterial(point, direction, 50.0f, index))
        return 0;
    const CSoundMaterial* material = SoundMaterialAt(index);
    return material ? PlayMaterialSound(*material, item->GetThrown().GetThrowSoundType(), point) : 0;
}

// The part of hole making shared by MakeHole and RemakeHoles: it cuts and refreshes fields, but
// plays nothing and records nothing. A faces count of 0 means that no hole was made.
void CTactGame::CutHole(int shape, SceneNode* node, const Vector3& position, int& faces) const
{
    Matrix4 place = MATRIX4_IDENTITY;
    place.SetTranslation(position);
    CTactScene* scene = m_mainSceneObject.get();
    faces = scene ? scene->MakeHole(shape, node, &place, nullptr) : 0;
    if (faces == 0)
        return;
    if (m_seam) {
        AABBox box;
        SceneNode::MakeEmptyBox(box);
        // The hole's box is moved to where the cut was made, so the refresh covers the fields
        // there. The scene cannot be null here, because faces would then be 0.
        box.AddBox(scene->GetHoleBox(shape), &place);
        m_seam->RefreshFieldsUnder(box);
    }
}

bool CTactGame::MakeHole(int shape, SceneNode* node, const Vector3& position, int materialIndex, int unitId)
{
    // The unsigned cast turns a negative shape into a huge number, so one comparison keeps the
    // shape within 0 to 3.
    if (!node || unsigned(shape) > 3u)
        return false;
    int faces = 0;
    CutHole(shape, node, position, faces);
    if (faces == 0)
        return false;
    const CSoundMaterial* material = SoundMaterialAt(materialIndex);
    // The effects grow with the cut: up to 3 faces are silent, 4 to 29 play sound type 1, and 30
    // or more play type 0. Particles start at 11 faces, so a cut of 12 gives type 1 with
    // particles.
    if (faces > 3 && material)
        PlayMaterialSound(*material, faces < 30 ? 1 : 0, position);
    if (faces > 10) {
        BasicModelBase* group = material && material->materialKind == 9 ? m_windowParticles : m_wallParticles;
        // The node makes its own copy of the group.
        if (group && m_mainSceneObject)
            m_mainSceneObject->AddModelAt(nullptr, group, position);
    }
    int nodeId = -1;
    // A node without an info id is cut all the same but leaves no record, so RemakeHoles will not
    // bring that hole back.
    if (m_seam && m_seam->GetNodeInfoId(node, nodeId))
        m_holes.push_back({0, shape, nodeId, position.x, position.y, position.z, int32_t(GetGameTimeMs()), unitId});
    return true;
}

void CTactGame::RemakeHoles()
{
    for (const SHoleRecord& hole : m_holes) {
        SceneNode* node = m_seam ? m_seam->FindNodeByInfoId(hole.nodeId) : nullptr;
        if (hole.shape < 0 || hole.shape > 3 || !node) {
            // The records come from a save game: one that names no shape or no node is passed by.
            olk::CAssertReturnScope returning;
            OLK_REPORT("saved wall hole of shape %d on node %d cannot be cut again; skipped\n", hole.shape,
                       hole.nodeId);
            continue;
        }
        int faces = 0;
        // CutHole is used rather than MakeHole, which would replay sounds and particles and append
        // to m_holes while this loop is iterating over it.
        CutHole(hole.shape, node, Vector3(hole.x, hole.y, hole.z), faces);
    }
}

// --- cutscene actors and doors -------------------------------------------------------------------

bool CTactGame::IsUnitScripted(int unitId) const
{
    return m_managers[TMS_CUTSCENE] && m_seam && m_seam->IsUnitScripted(unitId);
}

bool CTactGame::IsFootprintOnDoors(const SFieldId& field, int unitKind) const
{
    if (!m_seam)
        return false;
    std::vector<SFieldId> fields;
    m_seam->CollectFootprintFields(field, unitKind, fields);
    // A footprint of no fields stands on no door.
    if (fields.empty())
        return false;
    // Every covered field must have a door: a footprint half on a door and half on plain floor
    // gives false.
    for (const SFieldId& covered : fields)
        if (!m_seam->HasDoorAt(covered))
            return false;
    return true;
}
