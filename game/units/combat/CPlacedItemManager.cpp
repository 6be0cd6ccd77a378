/*
 * Takes a placed item from the moment it is laid to its explosion. PlaceItem gives a type 0 item
 * its fuse and copies the fuse's figures into a record, so Tick and CheckTrigger work from the
 * record alone; the item itself is asked again for its model and its blast. A record holds its
 * scene node as a plain pointer and does not delete it, so Tick and RemoveAll call RemoveNode
 * before they drop a record. Type 1 and 2 records are only stored.
 */
#include "game/units/combat/CPlacedItemManager.h"

#include "game/items/CItem.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/combat/CItemEffects.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/Random.h"

using namespace itemeffects;

// Defined here because destroying or moving the unique_ptr may have to delete a CItem, which the
// header only declares.
SPlacedItem::SPlacedItem() = default;
SPlacedItem::~SPlacedItem() = default;
SPlacedItem::SPlacedItem(SPlacedItem&&) noexcept = default;
SPlacedItem& SPlacedItem::operator=(SPlacedItem&&) noexcept = default;

CPlacedItemManager::CPlacedItemManager() = default;

CPlacedItemManager::~CPlacedItemManager() = default;

int CPlacedItemManager::PlacedItemType(const CItem* item)
{
    if (!item || !item->HasModes())
        return 3;
    const CItemModeEntry* mode = item->GetModes().GetCurrentMode();
    const CItemWeapon* weapon = mode ? mode->GetWeapon() : nullptr;
    if (!weapon)
        return 3;
    if (weapon->GetDamageKind() != FUSE_DAMAGE_KIND)
        return 0;
    return weapon->IsAuto() ? 1 : 2;
}

// The pointer still belongs to the item's attachment list, so it is good only while that
// attachment stays in place. The first match in slot order wins.
CItem* CPlacedItemManager::FindFuse(const CItem* item)
{
    if (!item)
        return nullptr;
    for (const std::unique_ptr<CItem>& attached : item->GetAttachments().items) {
        if (!attached)
            continue;
        const CItemWeapon& stats = GetEffectStats(attached.get());
        if (stats.GetDamageKind() == FUSE_DAMAGE_KIND && stats.GetDetectionKind() != NO_DETECTION)
            return attached.get();
    }
    return nullptr;
}

void CPlacedItemManager::PlaceItem(const SFieldId& field, std::unique_ptr<CItem> item, int side, float factor)
{
    if (!item)
        return;
    SPlacedItem record;
    record.type = PlacedItemType(item.get());
    if (record.type < 0 || record.type > 2)
        return;   // the item is deleted: nothing of that kind lies on a field
    record.side = side;
    record.field = field;
    if (m_platforms)
        m_platforms->GetFieldPosition(field, record.position);
    record.item = std::move(item);
    if (record.type == 0) {
        CItem& mine = *record.item;
        if (!FindFuse(&mine)) {
            std::unique_ptr<CItem> fuse = CItem::CreateItemByName(FUSE_ITEM);
            CItemList& slots = mine.GetAttachments();
            // A slot must be empty and accept the fuse. ReplaceAt's result goes back into fuse, so
            // a null result ends the loop and the fuse is not offered to a second slot.
            for (int i = 0; fuse && i < slots.GetCount(); ++i)
                if (slots.IsEmptyAt(i) && slots.CanAttachAt(i, fuse.get()))
                    fuse = slots.ReplaceAt(i, std::move(fuse));
            // A fuse no slot took is dropped here.
        }
        // Looked up again because the fuse may have been attached just above. When there is still
        // none, the record is kept with zero range and no model.
        if (const CItem* fuse = FindFuse(&mine)) {
            const CItemWeapon& stats = GetEffectStats(fuse);
            record.range = stats.GetRadiusPercent(false);
            record.detection = stats.GetDetectionKind();
            record.flagrancyLight = stats.GetLight(false) * factor;
            record.flagrancyNoise = factor * stats.GetNoise(false);
            record.node = CreateModel(mine, record.position);
        }
    }
    placedItems.push_back(std::move(record));
}

SceneNode* CPlacedItemManager::CreateModel(CItem& item, const Vector3& position)
{
    if (!m_scene)
        return nullptr;
    SceneNode* node = item.CreateModel(m_scene, nullptr, nullptr, false, -1, 0, false, 0);
    if (!node)
        return nullptr;
    Matrix4 place;
    place.MakeScale(MODEL_SCALE);
    place.SetTranslation(position);
    m_scene->SetNodeMatrix(node, &place);
    const CItem* fuse = FindFuse(&item);
    // The marker is scaled by a hundredth of the trigger radius: a fuse radius of 250 gives a disc
    // scale of 2.5.
    const float radius = fuse ? GetEffectStats(fuse).GetRadiusPercent(false) : 0.0f;
    Matrix4 disc;
    disc.MakeScale(radius * 0.01f);
    SceneNode* marker = m_scene->AddModelFromFiles(node, olk::CAString(""), olk::CAString(MARKER_MODEL),
                                                   olk::CAString(), nullptr, olk::CAString("MineRadius"), &disc, 0);
    if (marker && marker->GetType() == SceneNode::TYPE_MODEL_NODE)
        static_cast<SceneModelNode*>(marker)->SetLeavesDefaultColor(1.0f, 0.0f, 0.0f, 1.0f);
    return node;
}

// Records that already have a node are passed over, so a repeated call adds no second model.
void CPlacedItemManager::RecreateModels()
{
    for (SPlacedItem& record : placedItems)
        if (record.type == 0 && record.item && !record.node && FindFuse(record.item.get()))
            record.node = CreateModel(*record.item, record.position);
}

// The pointer is cleared even without a scene, which makes a second call harmless.
void CPlacedItemManager::RemoveNode(SPlacedItem& record)
{
    if (record.node && m_scene)
        m_scene->DeleteNode(record.node);
    record.node = nullptr;
}

void CPlacedItemManager::Tick()
{
    ++m_tickCounter;
    if (m_tickCounter % CHECK_EVERY != 0)
        return;
    for (size_t i = 0; i < placedItems.size();) {
        SPlacedItem& record = placedItems[i];
        // CheckTrigger has already exploded the mine when it returns true, so only the node and
        // the record are left to clear away. The node goes first, while the record still knows it.
        if (record.type == 0 && CheckTrigger(record)) {
            RemoveNode(record);
            placedItems.erase(placedItems.begin() + long(i));
            continue;   // the next record moved up into this place
        }
        ++i;
    }
}

// Units are tried in index order, and each hostile one in range gets its own roll until one
// succeeds. The record is a reference into placedItems, so the list must not change during the
// explosion.
bool CPlacedItemManager::CheckTrigger(SPlacedItem& record)
{
    if (!m_units)
        return false;
    for (int id = 0; id < m_units->GetUnitCount(); ++id) {
        CTactUnit* unit = m_units->GetUnit(id);
        if (!unit || !unit->IsPlaced() || !unit->IsAlive())
            continue;
        if (m_units->GetRelation(record.side, unit->GetSide()) != 2)
            continue;
        if (!(record.position.Distance(unit->GetWorldPosition()) <= record.range))
            continue;
        const float detectability = unit->GetCharacter().GetFlagrancy(record.detection);
        // The roll is 0 to 99 and must be below the percentage: a detectability of 0.3 gives 30,
        // which the rolls 0 to 29 satisfy. Zero does not set the mine off.
        if (100.0f * detectability > float(olk::Rand() % 100)) {
            Explode(record);
            return true;
        }
    }
    return false;
}

// Unlike the trigger check, the blast asks for no relation: living, placed units of any side
// within the record's range are hit. There is no user, so the effects get null for it.
void CPlacedItemManager::Explode(SPlacedItem& record)
{
    CItem* item = record.item.get();
    if (!item)
        return;
    if (m_effects)
        m_effects->CreateGroundEffect(nullptr, *item, record.field);
    if (m_game)
        m_game->ShowImpact(item, -1, record.position, false, false, nullptr, Vector3(0.0f, 0.0f, -1.0f));
    const int pellets = GetEffectStats(item).GetPellets();
    if (!m_units || !m_effects)
        return;
    for (int id = 0; id < m_units->GetUnitCount(); ++id) {
        CTactUnit* unit = m_units->GetUnit(id);
        if (!unit || !unit->IsPlaced() || !unit->IsAlive())
            continue;
        if (record.position.Distance(unit->GetWorldPosition()) <= record.range)
            m_effects->ApplyBlastToUnit(nullptr, *item, *unit, record.position, 0, pellets);
    }
}

// Nodes are deleted before the list is cleared, because afterwards nothing here would know them.
void CPlacedItemManager::RemoveAll()
{
    for (SPlacedItem& record : placedItems)
        RemoveNode(record);
    placedItems.clear();
}
