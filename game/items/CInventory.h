#pragma once

// Inventories: a set of equipment slots, each with a grid of squares and the items placed on it.
// The configuration describes the shapes (kind, slots by type, the usable squares of each grid);
// the game state adds which squares are used, the items with their positions and three slot values.
// A slot owns its entries and an entry owns its item; copies are deep. Kinds and slot types travel
// as their names. Main thread.

#include "game/items/CItem.h"
#include "olk/CAString.h"

#include <memory>
#include <vector>

class CMDSStream;

// The names of inventory kinds (0 "Mouse" ... 12 "Undefined") and of slot types (0 "Store" ...
// 39 "Undefined").
extern const char* const ContainerKindNames[13];
extern const char* const SlotKindNames[40];
int FindContainerKind(const char* name);          // exact among 0..11; 12 when none
int FindSlotKind(const char* name);               // exact among 0..38; 39 when none
const char* GetContainerKindName(int kind);       // "Undefined" outside the table
const char* GetSlotName(int type);                // "Undefined" outside the table

// One square of a slot's grid. Record "square".
struct SSlotSquare
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool valid = false;   // part of the slot's shape
    int used = -1;        // what occupies the square; -1 free
};

// One row of a slot's grid. Record "row".
struct SSlotRow
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<SSlotSquare> squares;
};

// An item placed on a slot. Record "InventoryItem" (state content only).
class InventoryItem
{
public:
    InventoryItem() = default;
    InventoryItem(const InventoryItem& other);
    InventoryItem& operator=(const InventoryItem& other);
    InventoryItem(InventoryItem&&) noexcept = default;
    InventoryItem& operator=(InventoryItem&&) noexcept = default;
    ~InventoryItem() = default;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int posX = 0;
    int posY = 0;
    std::unique_ptr<CItem> item;
};

// One slot. Record "InventorySlot".
class CEquipSlot
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    olk::CAString name;   // the type's name as written
    int type = 39;        // "Undefined"
    std::vector<SSlotRow> grid;
    std::vector<InventoryItem> entries;
    int addX = -1;
    int addY = -1;
    int repTag = -1;
    bool loaded = true;
};

// Record "Inventory".
class CInventory
{
public:
    virtual ~CInventory() = default;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void NameFromKind();   // before a save

    int CountItemsInSlot(int slotType) const;   // 0 without such a slot
    CEquipSlot* FindSlot(int slotType);          // null without such a slot

    olk::CAString name;   // the kind's name as written
    int kind = 12;        // "Undefined"
    std::vector<CEquipSlot> slots;
    bool enabled = true;
};
