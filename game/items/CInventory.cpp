#include "game/items/CInventory.h"

#include <cstring>

const char* const ContainerKindNames[13] = {
    "Mouse", "Item", "Human", "Cyborg", "Psionic", "Dron", "Weapon", "Ground", "HeavyArmour",
    "LightArmour", "OtherCompose", "Spaceship", "Undefined"};

const char* const SlotKindNames[40] = {
    "Store", "AmmoStore", "MouseBag", "LeftHand", "RightHand", "Belt", "Backpack", "Armor",
    "Helmet", "Eyes", "Skelet", "UpperLimbs", "LowerLimbs", "Vambraces", "Suit", "Circlet",
    "Collar", "Muzzle", "Visor", "Underbarrel", "DronSlot1", "DronSlot2", "DronSlot3",
    "DronChassis", "Enhancer", "Head", "Fuse", "Chipset", "Ground", "Ammo", "Add-on", "Add-on1",
    "Add-on2", "Engine0", "Engine1", "Control0", "Control1", "Cells0", "Cells1", "Undefined"};

int FindContainerKind(const char* name)
{
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(name ? name : "", ContainerKindNames[i]) == 0)
            return i;
    return 12;
}

int FindSlotKind(const char* name)
{
    for (int i = 0; i < 39; ++i)
        if (std::strcmp(name ? name : "", SlotKindNames[i]) == 0)
            return i;
    return 39;
}

const char* GetContainerKindName(int kind)
{
    return kind >= 0 && kind < 13 ? ContainerKindNames[kind] : ContainerKindNames[12];
}

const char* GetSlotName(int type)
{
    return type >= 0 && type < 40 ? SlotKindNames[type] : SlotKindNames[39];
}

InventoryItem::InventoryItem(const InventoryItem& other)
    : posX(other.posX), posY(other.posY),
      item(other.item ? std::make_unique<CItem>(*other.item) : nullptr)
{
}

InventoryItem& InventoryItem::operator=(const InventoryItem& other)
{
    if (this != &other) {
        posX = other.posX;
        posY = other.posY;
        item = other.item ? std::make_unique<CItem>(*other.item) : nullptr;
    }
    return *this;
}

void CInventory::NameFromKind()
{
    name = GetContainerKindName(kind);
}

int CInventory::CountItemsInSlot(int slotType) const
{
    for (const CEquipSlot& slot : slots)
        if (slot.type == slotType)
            return int(slot.entries.size());
    return 0;
}

CEquipSlot* CInventory::FindSlot(int slotType)
{
    for (CEquipSlot& slot : slots)
        if (slot.type == slotType)
            return &slot;
    return nullptr;
}
