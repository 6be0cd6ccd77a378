/*
 * Stores dropped items in piles, one per field, and shows them as models while a scene is set. A
 * drop finds or adds the field's pile, places the item there and then creates its model; a removal
 * goes the other way and deletes pile and model when they are no longer needed. The slots and
 * slotIndexToField are parallel lists, so each insertion or erasure has to touch both at the same
 * index, and the binary search in FindField relies on the fields staying sorted.
 */
#include "game/items/CGroundInventory.h"

#include "game/configdb/core/ConfigRandom.h"
#include "game/items/CItem.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "olk/LogFacility.h"

#include <algorithm>

namespace {

IGroundMap* s_groundMap = nullptr;

// Items on the ground lie a little above the field's centre, on their side.
constexpr float LIFT = 5.0f;
constexpr float TURN_DEGREES = 90.0f;

}   // namespace

void IGroundMap::Install(IGroundMap* map)
{
    s_groundMap = map;
}

IGroundMap* IGroundMap::Get()
{
    return s_groundMap;
}

CGroundInventory::CGroundInventory()
{
    kind = GROUND_KIND;
    name = GetContainerKindName(GROUND_KIND);
}

CGroundInventory::CGroundInventory(const CGroundInventory& source, const std::vector<SFieldId>& fields)
{
    name = source.name;
    kind = source.kind;
    // AddField sorts each pile into place, so the order of the listed fields does not matter.
    for (const SFieldId& field : fields) {
        const int from = source.FindField(field);
        if (from == -1)
            continue;
        const int to = AddField(field);
        slots[size_t(to)] = source.slots[size_t(from)];
    }
}

// The scene and the draw flag are not taken over. The node pointers are cleared because the models
// belong to the source's items; otherwise removing a copied item could delete the model of the
// original.
CGroundInventory::CGroundInventory(const CGroundInventory& other)
    : CInventory(other), slotIndexToField(other.slotIndexToField), tick(other.tick)
{
    // The copies show no models until a scene is set.
    for (CEquipSlot& pile : slots)
        for (InventoryItem& entry : pile.entries)
            if (entry.item)
                entry.item->groundNode = nullptr;
}

CGroundInventory::~CGroundInventory() = default;

// Creates no models for items already lying there; that is left to CreateAllModels. The draw flag
// set here is what RestoreAfterLoad tests later.
void CGroundInventory::SetScene(CSceneObject* newScene)
{
    m_scene = newScene;
    draw = true;
}

SFieldId CGroundInventory::GetField(int index) const
{
    return index >= 0 && size_t(index) < slotIndexToField.size() ? slotIndexToField[size_t(index)] : SFieldId();
}

int CGroundInventory::FindField(const SFieldId& field) const
{
    const auto at = std::lower_bound(slotIndexToField.begin(), slotIndexToField.end(), field);
    if (at == slotIndexToField.end() || *at != field)
        return -1;
    const int index = int(at - slotIndexToField.begin());
    return size_t(index) < slots.size() ? index : -1;
}

CItem* CGroundInventory::FindItem(int tagId)
{
    for (CEquipSlot& pile : slots)
        if (InventoryItem* entry = pile.EntryById(tagId))
            return entry->item.get();
    return nullptr;
}

InventoryItem* CGroundInventory::FindItemEntry(int tagId)
{
    for (CEquipSlot& pile : slots)
        if (InventoryItem* entry = pile.EntryById(tagId))
            return entry;
    OLK_REPORT("\"%s\": can't find item \"%d\" in inventory", GetContainerKindName(kind), tagId);
    return nullptr;
}

bool CGroundInventory::CanDropItem(const CItem* item, const SFieldId& field)
{
    const int index = FindField(field);
    if (index != -1) {
        int x = 0;
        int y = 0;
        slots[size_t(index)].PreparePlacement(item, x, y, false);
    }
    return true;
}

InventoryItem* CGroundInventory::GetFieldEntry(int index, const SFieldId& field)
{
    const int pile = FindField(field);
    return pile == -1 ? nullptr : slots[size_t(pile)].GetEntry(index);
}

int CGroundInventory::CountItemsOnField(const SFieldId& field) const
{
    const int pile = FindField(field);
    return pile == -1 ? 0 : int(slots[size_t(pile)].entries.size());
}

int CGroundInventory::AddField(const SFieldId& field)
{
    // With piles for fields A and C, a field B between them gets index 1 in both lists and C moves
    // to 2. Pile indices obtained earlier may therefore be out of date after this call.
    const auto at = std::upper_bound(slotIndexToField.begin(), slotIndexToField.end(), field);
    const size_t index = size_t(at - slotIndexToField.begin());
    slotIndexToField.insert(at, field);
    slots.insert(slots.begin() + std::ptrdiff_t(std::min(index, slots.size())), CEquipSlot(SLOT_GROUND));
    return int(index);
}

void CGroundInventory::RemovePile(int index)
{
    if (index < 0 || size_t(index) >= slots.size() || size_t(index) >= slotIndexToField.size())
        return;
    // Both lists lose the same index to stay paired, and every later pile moves down by one, so
    // the caller must look its indices up again.
    slots.erase(slots.begin() + index);
    slotIndexToField.erase(slotIndexToField.begin() + index);
}

std::unique_ptr<CItem> CGroundInventory::RemoveItemFromPile(int tagId, int index)
{
    if (index < 0 || size_t(index) >= slots.size())
        return nullptr;
    std::unique_ptr<CItem> item = slots[size_t(index)].RemoveById(tagId);
    if (!item)
        return nullptr;
    if (slots[size_t(index)].entries.empty())
        RemovePile(index);
    // The item leaves the ground but lives on with the caller, so its node is deleted from the
    // scene and the pointer cleared; it would otherwise point to a deleted node.
    if (m_scene && item->groundNode) {
        m_scene->DeleteNode(item->groundNode);
        item->groundNode = nullptr;
    }
    return item;
}

std::unique_ptr<CItem> CGroundInventory::RemoveItem(int tagId)
{
    for (size_t index = 0; index < slots.size(); ++index)
        if (slots[index].HasItem(tagId))
            return RemoveItemFromPile(tagId, int(index));
    return nullptr;
}

std::unique_ptr<CItem> CGroundInventory::DropItem(std::unique_ptr<CItem>& item, const SFieldId& field, bool showModel)
{
    if (!item)
        return nullptr;
    int index = FindField(field);
    if (index == -1)
        index = AddField(field);
    // Taken only after AddField, whose insertion can move the slots in memory and would leave an
    // earlier reference dangling.
    CEquipSlot& pile = slots[size_t(index)];
    int x = 0;
    int y = 0;
    pile.PreparePlacement(item.get(), x, y, false);
    // The plain pointer is kept because a successful placement empties the caller's pointer. The
    // test for an empty item below then tells that the pile took it, and only in that case is a
    // model made.
    CItem* dropped = item.get();
    std::unique_ptr<CItem> displaced = pile.CommitPlacement(item);
    if (showModel && !item)
        CreateItemModel(dropped, field);
    return displaced;
}

std::unique_ptr<CItem> CGroundInventory::DropItemOnRandomField(std::unique_ptr<CItem>& item,
                                                               const std::vector<SFieldId>& fields, bool showModel)
{
    if (fields.empty())
        return nullptr;
    int pick = ConfigRandom(int(fields.size()));
    // Keeps the pick inside the list; three fields allow 0 to 2. The empty list has returned
    // above, since it would give a range with no valid index.
    pick = std::clamp(pick, 0, int(fields.size()) - 1);
    return DropItem(item, fields[size_t(pick)], showModel);
}

void CGroundInventory::CreateItemModel(CItem* item, const SFieldId& field)
{
    IGroundMap* map = IGroundMap::Get();
    if (!m_scene || !item || !map)
        return;
    Vector3 world;
    if (!map->GetFieldPosition(field, world))
        return;
    SceneNode* platform = map->GetPlatformNode(field.pId);
    SceneNode* node = item->CreateModel(m_scene, platform, "", false, -1, 0, false, 0);
    if (!node)
        return;
    item->groundNode = node;
    // The node hangs under the platform: the field's world point is brought into its frame.
    Matrix4 toPlatform;
    map->GetPlatformTransform(field.pId).GetAffineInverse(toPlatform);
    Vector3 local;
    toPlatform.TransformPoint(world, local);
    Matrix4 matrix;
    // The lift is applied along the platform's own z axis. For an unrotated platform at (100, 0,
    // 0), a field at (110, 20, 0) becomes (10, 20, 0), and the item is placed at (10, 20, 5).
    matrix.MakeTranslation(local.x, local.y, local.z + LIFT);
    matrix.RotateDeg(TURN_DEGREES, Vector3(0.0f, 1.0f, 0.0f));
    // The turn is drawn in whole degrees from 0 to 359, so items do not all lie the same way. The
    // draw is reached only once a node exists, so without a scene no random number is used here.
    matrix.RotateDeg(float(ConfigRandom(360)), Vector3(1.0f, 0.0f, 0.0f));
    m_scene->SetNodeMatrix(node, &matrix);
}

void CGroundInventory::CreateAllModels()
{
    if (!m_scene)
        return;
    for (size_t index = 0; index < slots.size() && index < slotIndexToField.size(); ++index)
        for (InventoryItem& entry : slots[index].entries)
            if (entry.item)
                CreateItemModel(entry.item.get(), slotIndexToField[index]);
}

void CGroundInventory::RestoreAfterLoad()
{
    if (!draw)
        return;
    IGroundMap* map = IGroundMap::Get();
    // Without a map the scene becomes null, and CreateAllModels then returns without creating
    // anything.
    m_scene = map ? map->GetTacticalScene() : nullptr;
    CreateAllModels();
}
