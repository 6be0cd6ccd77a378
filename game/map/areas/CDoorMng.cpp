/*
 * Keeps the doors of a mission, each tying a set of map fields to a scene piece whose child 0 is
 * the open model and child 1 the closed one. BuildDoors makes them from the door nodes, while
 * OnLoaded reconnects loaded doors to those nodes. Changes of state go through Apply, which brings
 * the visible model in line with the open flag. Queries by field scan the doors' field lists, and
 * the footprint queries first ask the platform manager which fields a unit covers. Teleporting is
 * separate from the doors and moves a point between two paired areas: SetupTeleport fills the
 * record that Teleport then uses.
 */
#include "game/map/areas/CDoorMng.h"

#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/TactUtils.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"

#include <cmath>
#include <cstdio>

namespace {

// Null for a missing piece as well as for too few children, so callers need to test only the
// returned pointer.
SceneNode* ChildModel(const CNodeInfoDoor* piece, int i)
{
    return piece && piece->ChildCount() > i ? piece->GetChild(i)->nodeId : nullptr;
}

void Show(CSceneObject* scene, SceneNode* node, bool on)
{
    if (!node)
        return;
    // Without a scene object the node is switched directly.
    if (scene) {
        if (on)
            scene->EnableNode(node);
        else
            scene->DisableNode(node);
    } else if (on) {
        node->Enable();
        node->Unhide();
    } else {
        node->Disable();
    }
}

} // namespace

CDoorMng::CDoorMng(CTactGame* game)
    : CTactMngBase(game)
{
    m_openSound.SetFileName(OPEN_SOUND);
    m_openSound.Load();
    m_closeSound.SetFileName(CLOSE_SOUND);
    m_closeSound.Load();
    // Without a game the links stay null until SetServices or TakeGameLinks fills them. The casts
    // also give null when the manager is absent or of another type.
    if (game) {
        m_scene = game->GetActiveScene();
        m_nodes = dynamic_cast<CNodesInfoMng*>(GetManager(TMS_NODES_INFO));
        m_areas = dynamic_cast<CAreaMng*>(GetManager(TMS_AREA));
        m_platforms = dynamic_cast<CPlatformMng*>(GetManager(TMS_PLATFORM));
    }
}

CDoorMng::CDoorMng()
    : CDoorMng(nullptr)
{
}

CDoorMng::~CDoorMng() = default;

// Replaces all four links, null ones included. BuildDoors and OnLoaded look up a null node, area
// or platform manager again, but not a null scene. Doors that already exist keep the scene they
// were given.
void CDoorMng::SetServices(CSceneObject* scene, CNodesInfoMng* nodes, CAreaMng* areas, CPlatformMng* platforms)
{
    m_scene = scene;
    m_nodes = nodes;
    m_areas = areas;
    m_platforms = platforms;
}

void CDoorMng::CollectPieces(std::vector<CNodeInfoDoor*>& pieces) const
{
    pieces.clear();
    if (!m_nodes)
        return;
    std::vector<CNodeInfo*> list;
    m_nodes->CollectByKind(NIK_DOOR, list);
    // The cast is unchecked and relies on nodes of kind NIK_DOOR being CNodeInfoDoor objects.
    for (CNodeInfo* node : list)
        pieces.push_back(static_cast<CNodeInfoDoor*>(node));
}

// A mission makes its node, area and platform managers around this one, some after it: links that
// construction found no manager for are taken from the game's managers before the doors are built
// or relinked, else a mission would have no doors at all.
void CDoorMng::TakeGameLinks()
{
    if (!m_nodes)
        m_nodes = dynamic_cast<CNodesInfoMng*>(GetManager(TMS_NODES_INFO));
    if (!m_areas)
        m_areas = dynamic_cast<CAreaMng*>(GetManager(TMS_AREA));
    if (!m_platforms)
        m_platforms = dynamic_cast<CPlatformMng*>(GetManager(TMS_PLATFORM));
}

void CDoorMng::BuildDoors()
{
    TakeGameLinks();
    ClearDoors();
    std::vector<CNodeInfoDoor*> pieces;
    CollectPieces(pieces);
    for (CNodeInfoDoor* piece : pieces) {
        // One door is made per piece, in collection order, so a door's index equals its piece's
        // position; OnLoaded depends on this.
        auto door = std::make_unique<CDoor>();
        // A door left without fields cannot be found by field and has no distance to measure.
        if (m_areas)
            m_areas->GetAreaFields(piece->areaIndex, door->doorFieldsId);
        // Only the flag is set; the models are not switched here. Open on such a door finds it
        // already open and skips Apply, so ApplyAll is what brings the models in line.
        door->open = true;
        door->piece = piece;
        door->scene = m_scene;
        m_doors.push_back(std::move(door));
    }
}

void CDoorMng::OnLoaded()
{
    TakeGameLinks();
    std::vector<CNodeInfoDoor*> pieces;
    CollectPieces(pieces);
    // Loaded doors are matched to pieces by position alone, so the nodes must be collected in the
    // same order as when the doors were built.
    for (size_t i = 0; i < m_doors.size(); ++i) {
        CDoor& door = *m_doors[i];
        // A saved field outside the map would make the path search write outside its grids.
        if (m_platforms) {
            std::vector<SFieldId> kept;
            for (const SFieldId& field : door.doorFieldsId)
                if (m_platforms->IsValidField(field))
                    kept.push_back(field);
            door.doorFieldsId.swap(kept);
        }
        // Doors beyond the pieces keep no piece and show nothing.
        door.piece = i < pieces.size() ? pieces[i] : nullptr;
        // Has to be set before Apply, which shows and hides the models through the door's scene.
        door.scene = m_scene;
        if (door.piece)
            Apply(int(i));
    }
}

void CDoorMng::ApplyAll()
{
    for (int i = 0; i < GetDoorCount(); ++i)
        Apply(i);
}

void CDoorMng::Apply(int index)
{
    // Both children are read below, so a piece with fewer than two is left alone.
    CDoor* door = GetDoor(index);
    if (!door || !door->piece || door->piece->ChildCount() < 2)
        return;
    CNodeInfo* openPiece = door->piece->GetChild(0);
    CNodeInfo* closedPiece = door->piece->GetChild(1);
    if (openPiece->kind == NIK_DESTRUCT && closedPiece->kind == NIK_DESTRUCT) {
        auto* a = static_cast<CNodeInfoDestruct*>(openPiece);
        auto* b = static_cast<CNodeInfoDestruct*>(closedPiece);
        // The two models stand for one door, so the healthier one is damaged down to the other.
        // With 50 and 20 hit points the first takes 30. With 40 and 0 it takes 40, and the door is
        // also forced open because one side was at zero. Equal values skip all of this.
        if (a->hp != b->hp) {
            const bool zero = a->hp == 0 || b->hp == 0;
            CNodeInfoDestruct* more = a->hp > b->hp ? a : b;
            more->TakeDamage(more->hp - (a->hp > b->hp ? b->hp : a->hp));
            if (m_nodes)
                m_nodes->UpdateDestructModel(more, false);
            if (zero)
                door->open = true;
        }
    }
    // Evaluated after the damage step, which may have changed the open flag. The outgoing model is
    // switched off before the other is switched on, and a null node is ignored by Show.
    Show(door->scene, door->open ? closedPiece->nodeId : openPiece->nodeId, false);
    Show(door->scene, door->open ? openPiece->nodeId : closedPiece->nodeId, true);
}

bool CDoorMng::Open(int index)
{
    CDoor* door = GetDoor(index);
    if (!door)
        return false;
    // Opening an open door still returns true; false means only that the index has no door.
    if (!door->open) {
        door->open = true;
        Apply(index);
    }
    return true;
}

bool CDoorMng::Close(int index)
{
    CDoor* door = GetDoor(index);
    if (!door)
        return false;
    if (door->open) {
        door->open = false;
        // Apply can set the flag back to open when the hit points differ and one of them is 0. The
        // true returned below therefore means that the door exists, not that it ended up closed;
        // IsOpen tells the final state.
        Apply(index);
    }
    return true;
}

void CDoorMng::Toggle(int index)
{
    if (CDoor* door = GetDoor(index)) {
        door->open = !door->open;
        Apply(index);
    }
}

bool CDoorMng::IsOpen(int index) const
{
    const CDoor* door = GetDoor(index);
    // False for an invalid index too, so "not open" means closed only once the index is known to
    // be valid.
    return door && door->open;
}

int CDoorMng::FindDoorByField(const SFieldId& field) const
{
    // When doors share a field, the one with the lowest index is returned.
    for (int i = 0; i < GetDoorCount(); ++i)
        for (const SFieldId& f : m_doors[size_t(i)]->doorFieldsId)
            if (f == field)
                return i;
    return -1;
}

bool CDoorMng::GetDoorAt(SDoorAtRecord& record, const SFieldId& field) const
{
    record.door = FindDoorByField(field);
    return record.door >= 0;
}

int CDoorMng::FindDoorByNode(SceneNode* node) const
{
    for (int i = 0; i < GetDoorCount(); ++i) {
        const CDoor& door = *m_doors[size_t(i)];
        // Only the model that matches the current state is compared, so the hidden one never
        // identifies the door. The null test keeps a null node from matching a door whose model is
        // missing.
        if (node && ChildModel(door.piece, door.open ? 0 : 1) == node)
            return i;
    }
    return -1;
}

bool CDoorMng::GetDoorFields(int index, std::vector<SFieldId>& list) const
{
    const CDoor* door = GetDoor(index);
    if (!door)
        return false;
    // Replaces the caller's list; with an invalid index the list is left as it was.
    list = door->doorFieldsId;
    return true;
}

Vector3 CDoorMng::FieldCentre(const SFieldId& field) const
{
    return m_platforms ? m_platforms->GetFieldPosition(field) : Vector3(0.0f, 0.0f, 0.0f);
}

Vector3 CDoorMng::GetDoorCentre(int index) const
{
    const CDoor* door = GetDoor(index);
    // The empty case has to leave here, because the sum is divided by the number of fields. The
    // origin returned is therefore also the answer for "no centre".
    if (!door || door->doorFieldsId.empty())
        return Vector3(0.0f, 0.0f, 0.0f);
    Vector3 sum(0.0f, 0.0f, 0.0f);
    for (const SFieldId& field : door->doorFieldsId) {
        const Vector3 c = FieldCentre(field);
        sum = Vector3(sum.x + c.x, sum.y + c.y, sum.z + c.z);
    }
    const float n = float(door->doorFieldsId.size());
    return Vector3(sum.x / n, sum.y / n, sum.z / n);
}

float CDoorMng::DistanceToDoor(const SFieldId& field, int footprintClass, int index) const
{
    const CDoor* door = GetDoor(index);
    if (!door || !m_platforms)
        return 10000.0f;
    std::vector<SFieldId> footprint;
    m_platforms->CollectFootprintFields(field, footprintClass, footprint, false);
    // The starting value is also the upper limit of the result, so a door without fields, an empty
    // footprint and a very distant door all give 10000.
    float best = 10000.0f;
    for (const SFieldId& f : footprint) {
        const Vector3 a = FieldCentre(f);
        // Measures between field centres in three dimensions, so a height difference counts, and
        // the nearest pair decides.
        for (const SFieldId& d : door->doorFieldsId) {
            const Vector3 b = FieldCentre(d);
            const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            best = std::min(best, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
    return best;
}

bool CDoorMng::IsNearDoor(const SFieldId& field, int footprintClass, int index) const
{
    return DistanceToDoor(field, footprintClass, index) < NEAR_DISTANCE;
}

bool CDoorMng::FootprintTouchesDoor(const SFieldId& field, int footprintClass, int index) const
{
    const CDoor* door = GetDoor(index);
    if (!door || !m_platforms)
        return false;
    std::vector<SFieldId> footprint;
    m_platforms->CollectFootprintFields(field, footprintClass, footprint, false);
    // Needs a field common to both sets; a footprint merely next to the door does not count.
    for (const SFieldId& f : footprint)
        for (const SFieldId& d : door->doorFieldsId)
            if (f == d)
                return true;
    return false;
}

bool CDoorMng::CollectDoorsOnFootprint(const SFieldId& field, int footprintClass, std::vector<int>& list) const
{
    list.clear();
    std::vector<SFieldId> footprint;
    if (m_platforms)
        m_platforms->CollectFootprintFields(field, footprintClass, footprint, false);
    // Stops at the first closed door, so the list may cover only part of the footprint. If the
    // fields belong to doors 2, 2, 5 and 7 and door 5 is closed, the list is 2, 5 and the result
    // true. A field without a door enters -1 once, so readers of the list must expect it.
    for (const SFieldId& f : footprint) {
        const int door = FindDoorByField(f);
        if (std::find(list.begin(), list.end(), door) == list.end())
            list.push_back(door);
        if (door >= 0 && !IsOpen(door))
            return true;
    }
    return false;
}

void CDoorMng::BlockClosedDoors(int footprintClass) const
{
    if (m_platforms)
        m_platforms->BlockClosedDoors(*this, footprintClass);
}

// Open, Close and Toggle make no sound themselves, so the caller plays it. `opening` selects both
// the sound and the model it comes from, whatever the door's flag says.
void CDoorMng::PlayDoorSound(int index, bool opening)
{
    const CDoor* door = GetDoor(index);
    if (!door)
        return;
    SceneNode* model = ChildModel(door->piece, opening ? 0 : 1);
    float position[3] = {0.0f, 0.0f, 0.0f};
    // Elements 12 to 14 of the world matrix are the translation. Without a model or a matrix the
    // sound is placed at the origin.
    if (model && model->GetWorldMatrix())
        for (int k = 0; k < 3; ++k)
            position[k] = (*model->GetWorldMatrix())[12 + k];
    (opening ? m_openSound : m_closeSound).Play(1.0f, true, position);
}

bool CDoorMng::SetupTeleport(STeleportInfo& info, const SFieldId& field)
{
    const Vector3 centre = FieldCentre(field);
    // Set before any exit, so a failed setup does not leave the area of an earlier one in the
    // record.
    info.sourceArea = -1;
    if (!m_areas)
        return false;
    // Point A is tried first, so a spot lying in both kinds of area counts as A and leads to B.
    int area = m_areas->FindAreaAt("TPort_pointA_area", centre, true);
    if (area >= 0) {
        info.sourceUseName = "TPort_pointA_area";
        info.targetUseName = "TPort_pointB_area";
    } else {
        area = m_areas->FindAreaAt("TPort_pointB_area", centre, true);
        if (area < 0)
            return false;
        info.sourceUseName = "TPort_pointB_area";
        info.targetUseName = "TPort_pointA_area";
    }
    info.sourceArea = area;
    // Teleport searches for the partner area by this component name, which keeps pairs of
    // different components apart.
    m_areas->GetComponentName(area, info.componentName);
    return true;
}

bool CDoorMng::Teleport(STeleportInfo& info, SFieldId& field)
{
    if (info.sourceArea < -1 || !m_areas)
        return false;
    Vector3 local;
    // `info.point` must be filled in by the caller, since SetupTeleport does not set it. A source
    // area of -1 passes the test above and is refused here as an invalid index.
    if (!m_areas->ToAreaLocal(info.sourceArea, info.point, local))
        return false;
    const int target = m_areas->FindComponentArea(info.targetUseName.c_str(), info.componentName.c_str());
    // Without a partner area the answer is true with `field` unchanged.
    if (target < 0)
        return true;
    Vector3 world;
    // Reading the local position in the target's frame keeps the place within the area: a point
    // off the centre of the source arrives equally displaced in the target.
    if (!m_areas->FromAreaLocal(target, local, world))
        return false;
    return m_areas->GetFieldAtAreaPoint(target, world, field, true);
}

void CDoorMng::DrawDebug() const
{
    static const float COLOUR[3] = {0.495f, 0.495f, 0.0f};
    for (const auto& door : m_doors)
        for (const SFieldId& field : door->doorFieldsId)
            DrawDebugCylinder(FieldCentre(field), 25.0f, 10.0f, COLOUR, 9, true);
}

std::string CDoorMng::GetMemoryReport(int indent) const
{
    char line[96];
    // The width argument pads the empty string, so an indent of 4 puts four spaces before
    // "DoorMng:". Output longer than the buffer is cut off.
    std::snprintf(line, sizeof line, "%*sDoorMng: %d\n", indent, "", GetMemorySize());
    return line;
}

MemoryUsageReport& CDoorMng::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(uint32_t(GetMemorySize()), "DoorMng");
    return report;
}
