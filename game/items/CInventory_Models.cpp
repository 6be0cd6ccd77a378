// The models of held items on a unit's model: each slot shows its first item under a node of the
// unit (the body), the slot set picks the slots its kind shows.

#include "game/items/CInventory.h"

#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"

namespace {

constexpr const char* WARGOTH_HELPER = "parent_wargoth";

}   // namespace

// Shows the slot's first item under parent, or the default model when the slot is empty. A missing
// scene, a drone body or a negative subRaceIndex ends the call early and leaves the node shown so
// far as it is.
void CEquipSlot::AttachModel(SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex,
                            const char* defaultModelName, BasicSkeleton* animatedModel)
{
    if (!inScene)
        return;
    nodeFlags = 2;
    CItem* item = entries.empty() ? nullptr : entries.front().item.get();
    if (!item) {
        // Null and "" both mean that there is no default, so the old node is removed.
        // AttachHandModels relies on this: a hand that has been emptied loses its model instead of
        // keeping the last one.
        if (defaultModelName && *defaultModelName)
            AddNode(parent, olk::CAString(defaultModelName), nullptr, nullptr, inScene, animatedModel);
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
    BasicSkeleton* itemModel = nullptr;
    // An item with a skeleton of its own brings its own animated model in place of the unit's.
    // CreateAnimSubject returns at once when the subject exists, so attaching again reuses it; if
    // none can be made, the unit's model stays in use.
    if (record && record->hasSkeleton) {
        item->CreateAnimSubject();
        if (item->animSubject && (itemModel = item->animSubject->GetAnimatedModel()))
            animatedModel = itemModel;
    }
    // The helper stays empty for slots other than the hands and for items without a record.
    olk::CAString helper;
    if (record && type == SLOT_RIGHT_HAND)
        helper = record->rightHandHelper;
    else if (record && type == SLOT_LEFT_HAND)
        helper = record->leftHandHelper;
    // For these firearms the body's special node wins over the record's hand helper. The search
    // under parent comes last in the test: a body without that node keeps the helper chosen above.
    if (record && item->IsFirearm() && record->origin == "wargotish" && subRaceId != 8 && subRaceId != 10 &&
        IsHandSlot() && parent && parent->FindByName(WARGOTH_HELPER))
        helper = WARGOTH_HELPER;
    ShowItem(item, inScene, parent, helper.c_str(), 0, subRaceIndex, 1, animatedModel);
    // Only a model with its own skeleton is rewound to time 0; one driven by the unit's skeleton
    // is left at its current time.
    if (itemModel && node)
        inScene->SetNodeAnimTime(node, 0);
}

// Has an effect only once the item has an animation subject, which AttachModel requests for
// records with a skeleton.
void CEquipSlot::UpdateItemModel()
{
    CItem* item = entries.empty() ? nullptr : entries.front().item.get();
    if (item && item->animSubject)
        item->animSubject->UpdateModel();
}

void CInventory::AttachSlotModel(int slotKind, SceneNode* parent, CSceneObject* inScene, int subRaceId,
                                 int subRaceIndex, const char* defaultModelName, BasicSkeleton* animatedModel)
{
    if (CEquipSlot* slot = SlotOfKind(slotKind))
        slot->AttachModel(parent, inScene, subRaceId, subRaceIndex, defaultModelName, animatedModel);
}

void CInventory::AttachHandModels(SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex,
                                  BasicSkeleton* animatedModel)
{
    AttachSlotModel(SLOT_RIGHT_HAND, parent, inScene, subRaceId, subRaceIndex, "", animatedModel);
    AttachSlotModel(SLOT_LEFT_HAND, parent, inScene, subRaceId, subRaceIndex, "", animatedModel);
}

// Kinds other than 2, 3 and 4 return before the hands are attached, so for them nothing is shown
// at all.
void CInventory::AttachModels(SceneNode* parent, CSceneObject* inScene, int subRaceId, int subRaceIndex,
                              BasicSkeleton* animatedModel)
{
    // -1 marks an unused place; kinds 2 and 3 fill one place, kind 4 fills all three.
    int shown[3] = {-1, -1, -1};
    switch (kind) {
    case 2: shown[0] = SLOT_HELMET; break;                                                   // Human
    case 3: shown[0] = SLOT_EYES; break;                                                     // Cyborg
    case 4: shown[0] = SLOT_CIRCLET; shown[1] = SLOT_COLLAR; shown[2] = SLOT_VAMBRACES; break;   // Psionic
    default: return;
    }
    AttachHandModels(parent, inScene, subRaceId, subRaceIndex, animatedModel);
    for (int slotKind : shown)
        if (slotKind != -1)
            AttachSlotModel(slotKind, parent, inScene, subRaceId, subRaceIndex, nullptr, animatedModel);
}

// The caller's default model stands in while the slot holds no implant.
void CInventory::AttachUpperLimbsModel(SceneNode* parent, CSceneObject* inScene, int subRaceId,
                                       int subRaceIndex, const char* defaultModelName, BasicSkeleton* animatedModel)
{
    AttachSlotModel(SLOT_UPPER_LIMBS, parent, inScene, subRaceId, subRaceIndex, defaultModelName, animatedModel);
}

void CInventory::AttachLowerLimbsModel(SceneNode* parent, CSceneObject* inScene, int subRaceId,
                                       int subRaceIndex, const char* defaultModelName, BasicSkeleton* animatedModel)
{
    AttachSlotModel(SLOT_LOWER_LIMBS, parent, inScene, subRaceId, subRaceIndex, defaultModelName, animatedModel);
}

void CInventory::UpdateHandModels()
{
    if (CEquipSlot* right = SlotOfKind(SLOT_RIGHT_HAND))
        right->UpdateItemModel();
    if (CEquipSlot* left = SlotOfKind(SLOT_LEFT_HAND))
        left->UpdateItemModel();
}

// The slots keep nodes of their own, so the base call alone would leave theirs remembered.
void CInventory::ForgetNode()
{
    CModelObject::ForgetNode();
    for (CEquipSlot& slot : slots)
        slot.ForgetNode();
}
