/*
 * Keeps the indexes, visible floors, field counts and damage state of one mission's tree of scene
 * pieces. SetRoot takes the tree and Build derives the rest from it: the building list, the map
 * from scene node to record, platform links, field counts and boxes. Level changes walk the tree
 * and switch scene nodes on or off, and a unit's position can trigger them. Explosions and shots
 * find destructible records, lower their hit points and swap the shown model. Lookups through the
 * map and random draws rest on what Build computed, so they need it to run after the root or its
 * scene nodes change.
 */
#include "game/map/paths/CNodesInfoMng.h"

#include "game/map/areas/CDoorMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/CPlatformMngSeam.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cmath>

namespace {

// SetVisibleLevel ignores levels above this, and FindBuildingOfNode uses it to tell a real floor
// from its 1000 marker, so it must stay below 1000.
constexpr int MAX_LEVEL = 9;

// Visits a parent before its children, in child order. The visitor goes down by reference, so
// whatever it captures is shared by the whole walk; a null root visits nothing.
template <class Visit>
void PreOrder(CNodeInfo* node, Visit&& visit)
{
    if (!node)
        return;
    visit(node);
    for (auto& child : node->children)
        PreOrder(child.get(), visit);
}

Vector3 BoxCentre(const AABBox& box)
{
    return Vector3((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f);
}

// Measures to the nearest point of the box, per axis, and gives 0 for a point inside. With x from
// 10 to 20, a point at x = 4 has dx = 6 and one at x = 15 has dx = 0.
float DistanceToBox(const AABBox& box, const Vector3& p)
{
    const float dx = std::max({box.min.x - p.x, 0.0f, p.x - box.max.x});
    const float dy = std::max({box.min.y - p.y, 0.0f, p.y - box.max.y});
    const float dz = std::max({box.min.z - p.z, 0.0f, p.z - box.max.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The comparisons are inclusive, so boxes that merely touch count as meeting.
bool BoxesMeet(const AABBox& a, const AABBox& b)
{
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

} // namespace

// The units hook is not set here: until SetServices supplies it, UpdateForUnit answers -1 and
// AssignBuildingsToUnits does nothing.
CNodesInfoMng::CNodesInfoMng(CTactGame* game)
    : CTactMngBase(game)
{
    if (game) {
        m_scene = game->GetActiveScene();
        m_platforms = dynamic_cast<CPlatformMng*>(GetManager(TMS_PLATFORM));
        if (m_platforms)
            m_descriptions = &m_platforms->GetCreator();
    }
}

CNodesInfoMng::CNodesInfoMng() = default;

CNodesInfoMng::~CNodesInfoMng() = default;

void CNodesInfoMng::SetServices(CSceneObject* scene, CPlatformMng* platforms, PlatformCreator* descriptions,
                                INodeInfoUnits* units)
{
    // All four services are replaced together, so a null argument clears the earlier one.
    // Descriptions are the exception: when null they fall back to the creator of the given
    // platform manager.
    m_scene = scene;
    m_platforms = platforms;
    m_descriptions = descriptions ? descriptions : (platforms ? &platforms->GetCreator() : nullptr);
    m_units = units;
}

// --- the tree ----------------------------------------------------------------------------------------

std::unique_ptr<CNodeInfo> CNodesInfoMng::SetRoot(std::unique_ptr<CNodeInfo> root)
{
    std::unique_ptr<CNodeInfo> previous = std::move(m_root);
    m_root = std::move(root);
    // Both indexes hold raw pointers into the tree being handed back, so they are emptied at once
    // and stay empty until Build.
    m_registered.clear();
    m_buildings.clear();
    if (!m_root)
        return previous;
    // The count must be copied before the root's own is overwritten below. A root with count 3 and
    // children at level 0 with 2 levels and level 1 with 1 level leaves 3 here and 2 in the root.
    m_levelsCount = m_root->levelsCount;
    int most = 0;
    for (auto& child : m_root->children)
        most = std::max(most, child->level + child->levelsCount);
    m_root->levelsCount = most;
    return previous;
}

// Records without a scene node are skipped but their children are still entered. When two records
// name the same scene node, the later one in the walk replaces the earlier.
void CNodesInfoMng::Register(CNodeInfo* node)
{
    if (node->nodeId)
        m_registered[node->nodeId] = node;
    for (auto& child : node->children)
        Register(child.get());
}

// Rebuilds the derived data in dependency order and may be run again, since both indexes are
// cleared first.
void CNodesInfoMng::Build()
{
    m_buildings.clear();
    m_registered.clear();
    if (!m_root)
        return;
    // The building list has to be filled before SetActualMainLevel below, which writes the current
    // level into its entries.
    PreOrder(m_root.get(), [&](CNodeInfo* node) {
        if (node->kind == NIK_BUILDING)
            m_buildings.push_back(static_cast<CNodeInfoBuilding*>(node));
    });
    Register(m_root.get());
    std::vector<CNodeInfo*> destructs;
    CollectByKind(NIK_DESTRUCT, destructs);
    // Forcing applies the model matching the hit points even when the index has not changed, and
    // plays no destruction sound.
    for (CNodeInfo* node : destructs)
        UpdateDestructModel(static_cast<CNodeInfoDestruct*>(node), true);
    // Starts on the topmost level, which leaves the lower floors shown as well. With a count of 0
    // the argument is -1 and the call is refused.
    SetActualMainLevel(m_levelsCount - 1);
    LinkPlatforms();
    // Counting sums the platform lists, so it has to follow LinkPlatforms.
    CountFields(m_root.get());
    if (buildNavigation)
        buildNavigation(m_root.get());
    UpdateBoundingBoxes(m_root.get());
}

// A platform slot with no width or height counts as unused, and an index out of range is refused,
// so callers may pass stale indexes.
bool CNodesInfoMng::PlatformInUse(int index) const
{
    if (!m_descriptions || index < 0 || index >= m_descriptions->Count())
        return false;
    const SPlatformDef& def = m_descriptions->platforms[size_t(index)];
    return def.width > 0 && def.height > 0;
}

int CNodesInfoMng::PlatformFields(int index) const
{
    return PlatformInUse(index) ? m_descriptions->platforms[size_t(index)].FieldCount() : 0;
}

void CNodesInfoMng::LinkPlatforms()
{
    PreOrder(m_root.get(), [&](CNodeInfo* node) {
        // The old list goes first, even for a record that then gets no platforms, so repeated
        // calls don't add duplicates.
        node->platforms.clear();
        if (!m_descriptions || !node->nodeId)
            return;
        for (int i = 0; i < m_descriptions->Count(); ++i) {
            SPlatformDef& def = m_descriptions->platforms[size_t(i)];
            if (def.node == node->nodeId) {
                node->platforms.push_back(i);
                // The level is written into the shared description. If two records name the same
                // scene node, both list the platform and the one visited last sets its level.
                def.level = node->level;
            }
        }
    });
}

void CNodesInfoMng::CountFields(CNodeInfo* node)
{
    if (!node)
        return;
    node->ownFieldCount = 0;
    for (int p : node->platforms)
        node->ownFieldCount += PlatformFields(p);
    // The children's totals must be complete before they are added, hence the recursion first. Own
    // 12 with child totals 20 and 8 gives 40; DescendForField picks a branch by these shares.
    node->totalFieldCount = node->ownFieldCount;
    for (auto& child : node->children) {
        CountFields(child.get());
        node->totalFieldCount += child->totalFieldCount;
    }
}

void CNodesInfoMng::UpdateBoundingBoxes(CNodeInfo* node)
{
    if (!node)
        return;
    // A record without a scene node, or whose node has no valid box, keeps the box it had. The box
    // is the node's own in world space and is not widened to hold the child records.
    if (node->nodeId && SceneNode::IsBoxValid(node->nodeId->GetBoundingBox())) {
        AABBox box = node->nodeId->GetBoundingBox();
        if (const Matrix4* world = node->nodeId->GetWorldMatrix())
            box.Transform(*world);
        node->box = box;
    }
    for (auto& child : node->children)
        UpdateBoundingBoxes(child.get());
}

// --- levels ---------------------------------------------------------------------------------------------

void CNodesInfoMng::ShowModel(SceneNode* node, bool on)
{
    if (!node)
        return;
    // With a scene the switch goes through it; without one the node is changed directly.
    if (m_scene) {
        if (on)
            m_scene->EnableNode(node);
        else
            m_scene->DisableNode(node);
    } else if (on) {
        // Switching on also lifts the hidden state, while switching off below leaves that state
        // alone.
        node->Enable();
        node->Unhide();
    } else {
        node->Disable();
    }
}

void CNodesInfoMng::SetVisibleLevel(CNodeInfo* node, int level)
{
    if (!node || level < 0 || level > MAX_LEVEL)
        return;
    // The level is noted before the test below, so a building that is switched as a whole records
    // it too.
    if (node->kind == NIK_BUILDING)
        static_cast<CNodeInfoBuilding*>(node)->currentLevel = level;
    // A one-level piece is shown or hidden as a whole and its children are not visited; a piece
    // spanning more levels, or without a scene node, passes the level on. A floor at level 2 is
    // hidden for levels 0 and 1 and shown from 2 upwards.
    if (node->levelsCount == 1 && node->nodeId) {
        ShowModel(node->nodeId, level >= node->level);
        return;
    }
    for (auto& child : node->children)
        SetVisibleLevel(child.get(), level);
}

bool CNodesInfoMng::SetActualMainLevel(int level)
{
    if (level < 0 || level >= m_levelsCount)
        return false;
    SetVisibleLevel(m_root.get(), level);
    // The hook runs before the member changes, so it can be given the old level. It is also called
    // when both levels are equal.
    if (onLevelChanged)
        onLevelChanged(m_actualMainLevel, level);
    m_actualMainLevel = level;
    // The walk above stops at one-level pieces, so buildings below them are brought up to date
    // here.
    for (CNodeInfoBuilding* building : m_buildings)
        building->currentLevel = level;
    if (m_units)
        m_units->RefreshUnits();
    return true;
}

// Searches below the given record, never the record itself, and carries the innermost building met
// on the way down. The sought node must not be null, or it would match a record that has no scene
// node.
int CNodesInfoMng::FindBuildingOfNode(CNodeInfo* node, SceneNode* sought, CNodeInfoBuilding* building,
                                      CNodeInfoBuilding*& found)
{
    // The answer is the level of the record that names the scene node (-1 when none); 1000 once
    // a building's floors were set.
    for (auto& child : node->children) {
        CNodeInfoBuilding* inside = child->kind == NIK_BUILDING ? static_cast<CNodeInfoBuilding*>(child.get()) : building;
        int answer = -1;
        if (child->nodeId == sought)
            answer = child->level;
        else
            answer = FindBuildingOfNode(child.get(), sought, inside, found);
        // A nearer building has already set its floors, so the outer ones pass the marker up
        // untouched.
        if (answer == 1000)
            return answer;
        if (answer >= 0) {
            // Only the building's own step of the recursion acts. If a floor at level 1 names the
            // node, its answer 1 travels up to the building, which shows its floors up to 1,
            // stores itself in found and turns the answer into 1000.
            if (inside && inside == child.get() && answer <= MAX_LEVEL) {
                SetVisibleLevel(inside, answer);
                found = inside;
                return 1000;
            }
            return answer;
        }
    }
    return -1;
}

int CNodesInfoMng::UpdateForUnit(int unitId, bool raise)
{
    // Answers -1 without units or a tree, or when no record names the node under the unit; 1000
    // when a building's floors were set; otherwise the level of the record found.
    if (!m_units || !m_root)
        return -1;
    SceneNode* under = nullptr;
    int level = -1;
    const SFieldId field = m_units->GetField(unitId);
    if (m_platforms) {
        // The two queries fill both the level and the scene node under the field looked at.
        // Without platforms the level stays -1 and the node null, so the unit counts as being
        // outside.
        if (m_units->IsPlaced(unitId) && m_units->IsPlayerUnit(unitId))
            level = m_platforms->GetLevelAhead(field, m_units->GetDirection(unitId), 7, &under);
        else
            level = m_platforms->GetFootprintLevel(field, m_units->GetFootprintClass(unitId), &under);
    }
    CNodeInfoBuilding* found = nullptr;
    const int answer = under ? FindBuildingOfNode(m_root.get(), under, nullptr, found) : -1;
    // The old building is read before SetBuilding overwrites it. A unit that has left its building
    // gives that building back the main level, which must happen before the main level may change
    // below.
    CNodeInfoBuilding* before = m_units->GetBuilding(unitId);
    if (before && !found)
        SetVisibleLevel(before, m_actualMainLevel);
    // A level of -1 may get here through the first condition; SetActualMainLevel refuses it.
    if (m_root->logInfo == 2 || (raise && level > m_actualMainLevel))
        SetActualMainLevel(level);
    m_units->SetBuilding(unitId, found);
    // Only the number is taken over: the level hook is not called and other buildings keep their
    // floors.
    if (found && level >= 0)
        m_actualMainLevel = level;
    m_units->RefreshUnits();
    return answer;
}

void CNodesInfoMng::AssignBuildingsToUnits()
{
    if (!m_units || !m_platforms)
        return;
    for (int i = 0; i < m_units->GetUnitCount(); ++i) {
        const int id = m_units->GetUnitId(i);
        if (!m_units->IsPlaced(id))
            continue;
        SceneNode* under = nullptr;
        m_platforms->GetFootprintLevel(m_units->GetField(id), m_units->GetFootprintClass(id), &under);
        // Climbs from the record under the unit to the nearest building. The lookup uses the
        // registered map, so Build must have run. A unit with no building above it keeps the one
        // it had.
        for (CNodeInfo* node = GetNodeInfoOfSceneNode(under, false); node; node = node->parent)
            if (node->kind == NIK_BUILDING) {
                m_units->SetBuilding(id, static_cast<CNodeInfoBuilding*>(node));
                break;
            }
    }
}

namespace {

// Walks the tree itself instead of the registered map, so it works before Build. The first match
// in parent-first order wins, and the null test keeps records without a scene node from matching.
CNodeInfo* FindNodeOfSceneNode(CNodeInfo* node, const SceneNode* sought)
{
    if (!node || !sought)
        return nullptr;
    if (node->nodeId == sought)
        return node;
    for (auto& child : node->children)
        if (CNodeInfo* found = FindNodeOfSceneNode(child.get(), sought))
            return found;
    return nullptr;
}

}   // namespace

void CNodesInfoMng::FindUnitBuildings()
{
    auto* units = dynamic_cast<CUnitMng*>(GetManager(TMS_UNIT));
    const CPlatformMng* platforms = m_platforms ? m_platforms : dynamic_cast<CPlatformMng*>(GetManager(TMS_PLATFORM));
    if (!units)
        return;
    for (int i = 0; i < units->GetUnitCount(); ++i) {
        CTactUnit* unit = units->GetUnit(i);
        if (!unit || !unit->IsPlaced())
            continue;
        // Starts as null for each unit, so one standing outside loses an old pointer, unlike in
        // AssignBuildingsToUnits.
        CNodeInfoBuilding* building = nullptr;
        const CPlatform* platform = platforms && unit->currentData ? platforms->GetPlatform(unit->currentData->field.pId)
                                                                   : nullptr;
        const SceneNode* under = platform && platform->def ? platform->def->node : nullptr;
        for (CNodeInfo* node = FindNodeOfSceneNode(m_root.get(), under); node; node = node->parent)
            if (node->kind == NIK_BUILDING) {
                building = static_cast<CNodeInfoBuilding*>(node);
                break;
            }
        unit->SetBuildingNode(building);
    }
}

// --- lookups --------------------------------------------------------------------------------------------

CNodeInfo* CNodesInfoMng::GetNodeInfoOfSceneNode(SceneNode* node, bool searchBelow) const
{
    if (!node)
        return nullptr;
    if (auto it = m_registered.find(node); it != m_registered.end())
        return it->second;
    if (!searchBelow)
        return nullptr;
    // Goes down the scene graph, not the record tree: a group node without a record answers with
    // the first record found among its descendants.
    for (SceneNode* child : node->GetChildren())
        if (CNodeInfo* found = GetNodeInfoOfSceneNode(child, true))
            return found;
    return nullptr;
}

// The mask may combine kinds, so 2 | 4 collects buildings and inner parts together. The list is
// emptied first and comes back parent before child.
void CNodesInfoMng::CollectByKind(int mask, std::vector<CNodeInfo*>& list) const
{
    list.clear();
    PreOrder(m_root.get(), [&](CNodeInfo* node) {
        if (node->kind & mask)
            list.push_back(node);
    });
}

void CNodesInfoMng::FindNodesByName(const char* name, std::vector<CNodeInfo*>& list) const
{
    // Matches are appended and the list is not cleared, so a caller can gather several names in
    // one list.
    PreOrder(m_root.get(), [&](CNodeInfo* node) {
        if (node->name == name)
            list.push_back(node);
    });
}

// --- damage ---------------------------------------------------------------------------------------------

SceneNode* CNodesInfoMng::CurrentModel(const CNodeInfoDestruct& node)
{
    const int stages = int(node.stageModels.size());
    // An index equal to the number of stages stands for the destroyed model, as SelectModel stores
    // it. Other indexes out of range fall back to the first stage, or null when there are none.
    if (node.activeModel >= stages && node.destroyedModel)
        return node.destroyedModel;
    if (node.activeModel >= 0 && node.activeModel < stages)
        return node.stageModels[size_t(node.activeModel)];
    return stages > 0 ? node.stageModels.front() : nullptr;
}

SceneNode* CNodesInfoMng::SelectModel(CNodeInfoDestruct& node)
{
    const int stages = int(node.stageModels.size());
    if (node.isDestroyedNow && node.destroyedModel) {
        node.activeModel = stages;
        return node.destroyedModel;
    }
    node.activeModel = 0;
    if (stages == 0)
        return nullptr;
    if (stages == 1)
        return node.stageModels.front();
    // The first model covers the top fifth of the hit points and the rest is cut into equal steps.
    // With hpMax 100 and 3 stages the threshold is 80 and the step 40: hp 79 gives 3 - 1 - 1 = 1,
    // and hp 39 gives 3 - 0 - 1 = 2.
    const int threshold = static_cast<int>(node.hpMax * 0.8);
    if (node.hp > threshold)
        return node.stageModels.front();
    const int step = threshold / (stages - 1);
    // A threshold smaller than the number of steps rounds to 0, which would divide by zero below.
    if (step == 0)
        return node.stageModels.front();
    const int index = stages - node.hp / step - 1;
    // Exactly at the threshold the formula gives 0 (80 / 40 = 2, 3 - 2 - 1), and the first model
    // set above stays.
    if (index >= 1 && index <= stages - 1)
        node.activeModel = index;
    return node.stageModels[size_t(node.activeModel)];
}

void CNodesInfoMng::UpdateDestructModel(CNodeInfoDestruct* node, bool force)
{
    if (!node)
        return;
    // The shown model and its index must be read before SelectModel, which overwrites activeModel.
    SceneNode* current = CurrentModel(*node);
    const int before = node->activeModel;
    SceneNode* selected = SelectModel(*node);
    if (current == selected && !force)
        return;
    if (!force && onDestroySound) {
        Vector3 position(0.0f, 0.0f, 0.0f);
        if (selected && selected->GetWorldMatrix())
            position = Vector3((*selected->GetWorldMatrix())[12], (*selected->GetWorldMatrix())[13],
                               (*selected->GetWorldMatrix())[14]);
        const int stages = int(node->stageModels.size());
        // The sound is a big one when the index jumps by more than half the stages: with 4 stages,
        // from 0 to 3 is big and from 0 to 2 is not.
        onDestroySound(position, std::abs(node->activeModel - before) > stages / 2);
    }
    // Everything is switched off first and the selected model on last, because it is itself one of
    // these.
    for (SceneNode* model : node->stageModels)
        ShowModel(model, false);
    ShowModel(node->destroyedModel, false);
    ShowModel(selected, true);
    if (node->isDestroyedNow) {
        ShowModel(node->nodeId, false);
        if (onFieldsChanged) {
            // A hook that is set replaces the default refresh through the platform manager; the
            // two never both run.
            onFieldsChanged(node->box);
        } else if (m_platforms) {
            CPlatformMngSeam fields;
            fields.SetPlatforms(m_platforms);
            fields.RefreshFieldsUnder(node->box);
        }
        if (node->parent && node->parent->kind == NIK_DOOR) {
            if (onDoorDestroyed)
                onDoorDestroyed(node->nodeId);
            else if (auto* doors = dynamic_cast<CDoorMng*>(GetManager(TMS_DOOR)))
                doors->Toggle(doors->FindDoorByNode(node->nodeId));
        }
    }
}

void CNodesInfoMng::Explode(CNodeInfo* node, const AABBox& box, const Vector3& centre, int damage, float radius)
{
    // A box outside the blast ends the walk for the whole subtree, so a child is reached only when
    // the boxes of all its ancestors meet the blast too.
    if (!BoxesMeet(node->box, box))
        return;
    if (node->kind == NIK_DESTRUCT) {
        const float d = DistanceToBox(node->box, centre);
        if (radius > 0.0f && radius > d) {
            auto* destruct = static_cast<CNodeInfoDestruct*>(node);
            // Damage falls with the square root of the distance and is cut to a whole number. For
            // 80 damage and radius 400, a piece at distance 100 takes (1 - 0.5) * 80 = 40, and one
            // containing the centre takes the full 80.
            destruct->TakeDamage(static_cast<int>((1.0f - std::sqrt(d / radius)) * float(damage)));
            UpdateDestructModel(destruct, false);
        }
    }
    for (auto& child : node->children)
        Explode(child.get(), box, centre, damage, radius);
}

void CNodesInfoMng::ApplyExplosionAt(const Vector3& centre, int damage, float radius)
{
    if (!m_root)
        return;
    AABBox box;
    box.min = Vector3(centre.x - radius, centre.y - radius, centre.z - radius);
    box.max = Vector3(centre.x + radius, centre.y + radius, centre.z + radius);
    // Boxes are refreshed from the scene nodes first, so the test uses where the pieces are now.
    UpdateBoundingBoxes(m_root.get());
    Explode(m_root.get(), box, BoxCentre(box), damage, radius);
}

void CNodesInfoMng::Shoot(int unit, const Vector3& start, const Vector3& target, int damage)
{
    // The segment runs on past the target to three times the distance, so a shot can hit what lies
    // behind: from x = 0 to a target at 10 it ends at 30.
    const Vector3 end(target.x + 2.0f * (target.x - start.x), target.y + 2.0f * (target.y - start.y),
                      target.z + 2.0f * (target.z - start.z));
    ShootThrough(unit, start, end, damage);
}

void CNodesInfoMng::ShootThrough(int unit, const Vector3& startPoint, const Vector3& endPoint, int damage)
{
    Vector3 start = startPoint, end = endPoint;
    // A piece that keeps blocking at 0 hit points would be hit again from the same point: each
    // step starts just beyond the last hit, and the steps are bounded.
    for (int step = 0; step < MAX_SHOT_STEPS && castSegment; ++step) {
        SShotHit hit;
        if (!castSegment(start, end, hit))
            return;
        // The cast may return a scene node without a record of its own, so its descendants are
        // searched as well.
        CNodeInfo* piece = GetNodeInfoOfSceneNode(hit.node, true);
        if (!piece)
            return;
        if (piece->kind == NIK_GENERAL || piece->kind == NIK_BUILDING || piece->kind == NIK_INNER) {
            if (onHit)
                onHit(unit, hit, damage, piece);
            return;
        }
        // A door record stops the shot here without calling the hit hook.
        if (piece->kind != NIK_DESTRUCT)
            return;
        auto* destruct = static_cast<CNodeInfoDestruct*>(piece);
        // The hit points are read before the damage lowers them, since they are what the piece
        // absorbs from the shot.
        const int c = destruct->hp;
        destruct->TakeDamage(damage);
        UpdateDestructModel(destruct, false);
        // At least 1 point must be left to go on: 50 damage against 20 hit points continues with
        // 30, against 50 it ends here.
        if (damage - c < 1)
            return;
        damage -= c;
        Vector3 direction(hit.point.x - start.x, hit.point.y - start.y, hit.point.z - start.z);
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        // One unit along the flight, or nothing when the hit lies on the start point, where
        // dividing by the length would fail.
        const Vector3 nudge = length > 0.0f ? Vector3(direction.x / length, direction.y / length, direction.z / length)
                                            : Vector3(0.0f, 0.0f, 0.0f);
        // The next segment ends as far past the hit as this one travelled. From 0 with a hit at
        // 10, it runs from 11 to 20. The end is computed before start is overwritten.
        end = Vector3(hit.point.x + direction.x, hit.point.y + direction.y, hit.point.z + direction.z);
        start = Vector3(hit.point.x + nudge.x, hit.point.y + nudge.y, hit.point.z + nudge.z);
    }
}

// --- random fields ------------------------------------------------------------------------------------

bool CNodesInfoMng::GetRandomField(CNodeInfo* node, SFieldId& field, bool descend)
{
    int r = 0;
    node = DescendForField(m_random, node, descend, r);
    if (!node)
        return false;
    for (int p : node->platforms) {
        const int fields = PlatformFields(p);
        if (fields == 0)
            continue;
        // The index left by the descent picks a platform in proportion to its field count: with
        // counts 12 and 20, index 15 becomes 3, then -17, and the second platform is taken. Its
        // coordinates are then drawn afresh.
        r -= fields;
        if (r < 0) {
            const SPlatformDef& def = m_descriptions->platforms[size_t(p)];
            field.pId = p;
            field.x = DrawBelow(m_random, def.width);
            field.y = DrawBelow(m_random, def.height);
            return true;
        }
    }
    return false;
}

bool CNodesInfoMng::GetRandomFreeField(CNodeInfo* node, int footprintClass, uint32_t heightMask, SFieldId& field,
                                       bool descend, int tries)
{
    // Each try starts again from the same record, so with descend set the tries can land in
    // different branches.
    return DrawFreeField(m_platforms, footprintClass, heightMask, field, tries,
                         [&](SFieldId& out) { return GetRandomField(node, out, descend); });
}

int DrawBelow(CRandomGenerator& random, int n)
{
    // The argument has to be positive, since the cap is n - 1 and would be -1 for 0; the callers
    // here check their counts first.
    const int r = random.GetRandom(n);
    return r >= n ? n - 1 : r;
}

bool DrawFreeField(const CPlatformMng* platforms, int footprintClass, uint32_t heightMask, SFieldId& field, int tries,
                   const std::function<bool(SFieldId&)>& draw)
{
    bool drawn = false;
    for (int t = 0; t < tries; ++t) {
        // A failed draw still uses up a try, which keeps the loop bounded for a record without
        // fields.
        if (!draw(field))
            continue;
        drawn = true;
        // Without a platform manager there is nothing to test against, so the first drawn field is
        // taken.
        if (!platforms)
            break;
        const uint32_t word = platforms->GetClassWord(field, footprintClass);
        // With height mask 0x1, the word 0x101 is accepted, 0x100 fails for sharing no height bit
        // and 0x301 is refused by 0x200.
        if ((word & 0x100) && (word & heightMask) && !(word & 0x200))
            break;
    }
    return drawn;
}

void CNodesInfoMng::OnLoaded(UScene* scene)
{
    // Has to come before Build, which registers records and links platforms by their scene node
    // pointers.
    if (m_root && scene)
        ResolveNodeInfoNodes(scene, m_root.get());
}
