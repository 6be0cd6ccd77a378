/*
 * Holds the tree of scene pieces, with variants for buildings, inner parts, destructible pieces
 * and doors. A parent owns its children and each child points back without owning, which AddChild
 * sets up. Position and size are the source and the box is derived from them. A piece made empty
 * through CreateOfKind has neither box nor links until its data is filled in and OnLoaded is
 * called.
 */
#include "game/map/paths/CNodeInfo.h"

#include <algorithm>
#include <cstdint>

// Only the pointer to the parent is stored; the parent does not list or own the piece until
// AddChild is called.
CNodeInfo::CNodeInfo(CNodeInfo* parentInfo, SceneNode* node, int nodeLevel, int levels, const Vector3& position,
                     const Vector3& size, bool isFurniture)
    : nodeId(node), sizeX(size.x), sizeY(size.y), sizeZ(size.z), positionX(position.x), positionY(position.y),
      positionZ(position.z), level(nodeLevel), levelsCount(levels), furniture(isFurniture), parent(parentInfo)
{
    SetBoxFromPlacement();
}

CNodeInfo::CNodeInfo(int nodeKind)
    : kind(nodeKind)
{
}

CNodeInfo::~CNodeInfo() = default;

void CNodeInfo::SetBoxFromPlacement()
{
    box.min = Vector3(positionX, positionY, positionZ);
    box.max = Vector3(positionX + sizeX, positionY + sizeY, positionZ + sizeZ);
}

void CNodeInfo::AddChild(CNodeInfo* child)
{
    if (!child)
        return;
    child->parent = this;
    // Takes ownership, so the child must come from new and have no other owner; adding it twice
    // would delete it twice.
    children.emplace_back(child);
    // Passes the larger level count up to the root, not just to this piece.
    for (CNodeInfo* ancestor = this; ancestor; ancestor = ancestor->parent)
        if (ancestor->levelsCount < child->levelsCount)
            ancestor->levelsCount = child->levelsCount;
    // A child may not lie below its parent's level. Under a parent at 2, a child at 0 with its own
    // child at 1 moves to 2 and 3.
    if (child->level < level)
        child->ShiftLevel(level - child->level);
}

void CNodeInfo::ShiftLevel(int delta)
{
    level += delta;
    for (auto& child : children)
        child->ShiftLevel(delta);
}

CNodeInfo* CNodeInfo::NextChild(int& cursor) const
{
    // Start with cursor 0. With three children it goes 1, 2, -1, so it is already -1 when the last
    // child is returned.
    if (cursor < 0 || cursor >= ChildCount()) {
        cursor = -1;
        return nullptr;
    }
    CNodeInfo* child = children[size_t(cursor)].get();
    ++cursor;
    if (cursor >= ChildCount())
        cursor = -1;
    return child;
}

CNodeInfoBuilding::CNodeInfoBuilding(CNodeInfo* parentInfo, SceneNode* node, int nodeLevel, int levels,
                                     const Vector3& position, const Vector3& size, bool isFurniture)
    : CNodeInfo(parentInfo, node, nodeLevel, levels, position, size, isFurniture), currentLevel(nodeLevel)
{
    kind = NIK_BUILDING;
}

CNodeInfoBuilding::CNodeInfoBuilding()
    : CNodeInfo(NIK_BUILDING)
{
}

CNodeInfoInner::CNodeInfoInner(CNodeInfo* parentInfo, SceneNode* node, int nodeLevel, int levels,
                               const Vector3& position, const Vector3& size, bool isFurniture,
                               const olk::CAString& lightsConfig)
    : CNodeInfo(parentInfo, node, nodeLevel, levels, position, size, isFurniture), pathToLightsConfigFile(lightsConfig)
{
    kind = NIK_INNER;
}

CNodeInfoInner::CNodeInfoInner()
    : CNodeInfo(NIK_INNER)
{
}

CNodeInfoDestruct::CNodeInfoDestruct(CNodeInfo* parentInfo, SceneNode* node, int nodeLevel, int levels,
                                     const Vector3& position, const Vector3& size, bool isFurniture, int sturdy,
                                     const std::vector<SceneNode*>& models, bool hasDestroyed)
    : CNodeInfo(parentInfo, node, nodeLevel, levels, position, size, isFurniture), sturdiness(sturdy),
      stageModels(models)
{
    kind = NIK_DESTRUCT;
    // The destroyed model comes last in the list and is taken out, so that stageModels keeps just
    // the stages.
    if (hasDestroyed && !stageModels.empty()) {
        destroyedModel = stageModels.back();
        stageModels.pop_back();
    }
    const float bx = box.max.x - box.min.x, by = box.max.y - box.min.y, bz = box.max.z - box.min.z;
    // Large or very sturdy pieces would overflow an int: the product is taken in double and held
    // to the int range.
    const double s = static_cast<double>(sturdiness);
    // Relies on the box set by the base constructor. A size of 200, 100, 300 with sturdiness 2
    // gives 3 * 2 * 4 * 15 * 4 = 1440 points.
    const double points = (1.0 + double(bx) / 100.0) * (1.0 + double(by) / 100.0) * (1.0 + double(bz) / 100.0) *
                          15.0 * s * s;
    const double clamped = std::clamp(points, 0.0, double(INT32_MAX));
    hpMax = hp = static_cast<int>(static_cast<int64_t>(clamped));
}

CNodeInfoDestruct::CNodeInfoDestruct()
    : CNodeInfo(NIK_DESTRUCT)
{
}

CNodeInfoDoor::CNodeInfoDoor(CNodeInfo* parentInfo, SceneNode* node, int nodeLevel, const Vector3& position,
                             const Vector3& size, int area)
    : CNodeInfo(parentInfo, node, nodeLevel, 1, position, size, false), areaIndex(area)
{
    kind = NIK_DOOR;
}

CNodeInfoDoor::CNodeInfoDoor()
    : CNodeInfo(NIK_DOOR)
{
}

int CNodeInfoDestruct::TakeDamage(int amount)
{
    if (isDestroyedNow)
        return 0;
    // A hit equal to the remaining points already empties them.
    if (hp > amount) {
        hp -= amount;
        return hp;
    }
    hp = 0;
    // Without a destroyed model the piece stays at 0 points but is not marked destroyed.
    if (destroyedModel)
        isDestroyedNow = true;
    return 0;
}

void CNodeInfo::OnLoaded()
{
    // Repairs the direct children only, so each piece needs its own call.
    for (auto& child : children)
        child->parent = this;
    SetBoxFromPlacement();
}

CNodeInfo* CNodeInfo::CreateOfKind(int kind)
{
    // The caller owns the result; an unknown kind gives null.
    switch (kind) {
    case NIK_GENERAL: return new CNodeInfo(NIK_GENERAL);
    case NIK_BUILDING: return new CNodeInfoBuilding();
    case NIK_INNER: return new CNodeInfoInner();
    case NIK_DESTRUCT: return new CNodeInfoDestruct();
    case NIK_DOOR: return new CNodeInfoDoor();
    default: return nullptr;
    }
}
