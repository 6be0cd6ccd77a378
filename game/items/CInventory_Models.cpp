// The models of held items on a unit's model: each slot shows its first item under a node of the
// unit (the body), the slot set picks the slots its kind shows.

#include "game/items/CInventory.h"

#include "game/items/Equipment.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"

namespace {

constexpr const char* WARGOTH_HELPER = "parent_wargoth";

}   // namespace

void CEquipSlot::AttachModel(SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex,
                            const char* defaultModelName)
{
    if (!inScene)
        return;
    nodeFlags = 2;
    CItem* item = entries.empty() ? nullptr : entries.front().item.get();
    if (!item) {
        if (defaultModelName && *defaultModelName)
            AddNode(parent, olk::CAString(defaultModelName), nullptr, nullptr, inScene);
        else
            RemoveNode(inScene);
        modelKey = 0;
        return;
    }
    if (item->IsDroneBody())
        return;
    if (subRaceIndex < 0)
        return;
    const Equipment* record = item->GetRecord();
    olk::CAString helper;
    if (record && type == SLOT_RIGHT_HAND)
        helper = record->rightHandHelper;
    else if (record && type == SLOT_LEFT_HAND)
        helper = record->leftHandHelper;
    if (record && item->IsFirearm() && record->origin == "wargotish" && subRaceId != 8 && subRaceId != 10 &&
        IsHandSlot() && parent && parent->FindByName(WARGOTH_HELPER))
        helper = WARGOTH_HELPER;
    ShowItem(item, inScene, parent, helper.c_str(), 0, subRaceIndex, 1);
}

void CInventory::AttachSlotModel(int slotKind, SceneNode* parent, CSceneObject* inScene, int subRaceId,
                                 int subRaceIndex, const char* defaultModelName)
{
    if (CEquipSlot* slot = SlotOfKind(slotKind))
        slot->AttachModel(parent, inScene, subRaceId, subRaceIndex, defaultModelName);
}

void CInventory::AttachHandModels(SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex)
{
    AttachSlotModel(SLOT_RIGHT_HAND, parent, inScene, subRaceId, subRaceIndex, "");
    AttachSlotModel(SLOT_LEFT_HAND, parent, inScene, subRaceId, subRaceIndex, "");
}

void CInventory::AttachModels(SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex)
{
    int shown[3] = {-1, -1, -1};
    switch (kind) {
    case 2: shown[0] = SLOT_HELMET; break;                                                   // Human
    case 3: shown[0] = SLOT_EYES; break;                                                     // Cyborg
    case 4: shown[0] = SLOT_CIRCLET; shown[1] = SLOT_COLLAR; shown[2] = SLOT_VAMBRACES; break;   // Psionic
    default: return;
    }
    AttachHandModels(parent, inScene, subRaceId, subRaceIndex);
    for (int slotKind : shown)
        if (slotKind != -1)
            AttachSlotModel(slotKind, parent, inScene, subRaceId, subRaceIndex, nullptr);
}

void CInventory::AttachUpperLimbsModel(SceneNode* parent, CSceneObject* inScene, int subRaceId,
                                       int subRaceIndex, const char* defaultModelName)
{
    AttachSlotModel(SLOT_UPPER_LIMBS, parent, inScene, subRaceId, subRaceIndex, defaultModelName);
}

void CInventory::AttachLowerLimbsModel(SceneNode* parent, CSceneObject* inScene, int subRaceId,
                                       int subRaceIndex, const char* defaultModelName)
{
    AttachSlotModel(SLOT_LOWER_LIMBS, parent, inScene, subRaceId, subRaceIndex, defaultModelName);
}

void CInventory::ForgetNode()
{
    CModelObject::ForgetNode();
    for (CEquipSlot& slot : slots)
        slot.ForgetNode();
}
