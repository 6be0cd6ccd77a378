#pragma once

// Token inventories: the remembered equipment of one soldier, for each slot kind of his slot set
// copies of the items it held with their positions. Token squads (saved squad line-ups) keep one
// per soldier, so that the equipment screens can re-equip the soldier from the store later.
//
// A token inventory owns the remembered items of all its slots. Token squads own their token
// inventories; they move but are not copied, so that no two squads share one. Lookups that find
// nothing answer -1, 0 or null; removing an entry that does not exist changes nothing.
// Main thread.

#include "game/items/CItem.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <memory>
#include <vector>

class CInventory;
class CMDSStream;
class CSquad;
class CStratUnit;

// One remembered item. Record "TokenItem".
class CTokenItem
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int posX = -1;
    int posY = -1;
    std::unique_ptr<CItem> item;
};

// The remembered contents of one slot kind. Record "TokenInventorySlot".
class CTokenInventorySlot
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    olk::CAString stringId;   // the slot kind's name
    int eLocation = 0;        // the slot kind
    std::vector<CTokenItem> items;
};

using TokenItem = CTokenItem;
using TokenInventorySlot = CTokenInventorySlot;

// The remembered inventory of one soldier. Record "TokenInventory".
class CTokenInventory
{
public:
    CTokenInventory() = default;
    ~CTokenInventory() { Clear(); }
    CTokenInventory(const CTokenInventory&) = delete;
    CTokenInventory& operator=(const CTokenInventory&) = delete;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    void Clear();   // every remembered item and every slot
    // Remembers copies of the slot set's items. A "Human" slot set's slots are remembered in
    // reverse order; within a slot, firearms come first.
    void FillFromInventory(CInventory& inventory);
    // Remembers a copy of the item as the one entry of the kind's slot (made when missing), at
    // (0, 0); an entry it held before is destroyed. Nothing without an item.
    void AddItem(int kind, const CItem* item);
    int FindSlot(int kind) const;   // -1 if none
    int CountItems(int kind) const;   // 0 without the slot
    CTokenInventorySlot* GetSlotAt(int index);   // null out of range
    CTokenItem* GetItemEntry(int index, int kind);   // null without the slot or the entry
    void RemoveItem(int index, int kind);   // nothing without the slot or the entry

    int unitId = -1;
    std::vector<CTokenInventorySlot> slots;
};

// The token inventories of a token squad, at most one per soldier. Record "TokenInventoryList".
class CTokenInventoryList
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CTokenInventory* Find(int unitId) const;   // null if none
    int FindIndex(int unitId) const;           // -1 if none

    std::vector<std::unique_ptr<CTokenInventory>> tokenInventoryList;   // null entries allowed
};

// A soldier as a token squad sees him: his id and his slot set (not owned).
struct STokenSquadUnit
{
    int unitId = -1;
    CInventory* slotSet = nullptr;
};

// A saved squad line-up: the soldier in each of seven places and how each was equipped.
// Record "TokenSquad".
class CTokenSquad
{
public:
    static constexpr int PLACE_COUNT = 7;

    CTokenSquad() : squadMembers(PLACE_COUNT, -1) {}

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // Replaces the soldier's token inventory with one filled from his slot set, at the end.
    void StoreUnitInventory(const STokenSquadUnit& unit);
    void StoreUnitInventory(const CStratUnit& soldier);
    // Remembers the item in the kind's slot of the soldier's token inventory (made when missing).
    void StoreUnitItem(int unitId, int kind, const CItem* item);
    void StoreUnitItem(const CStratUnit& soldier, int kind, const CItem* item);
    // The squad's line-up and a token inventory for each soldier; an empty place (no slot set)
    // becomes -1. Returns the number of places; an empty list leaves the members as they are.
    int StoreSquad(const std::vector<STokenSquadUnit>& units);
    // The same from a squad's slots: a soldier puts his id and gets a token inventory (empty when
    // he carries no inventory), an empty slot puts -1.
    int StoreSquad(const CSquad& squad);
    void SetMember(int unitId, int place);   // nothing for a place outside the list
    void SetMember(const CStratUnit& soldier, int place);
    void ClearMember(int place);
    // Every place of the soldier becomes -1; with deleteToken his token inventory goes too.
    // -1 when asked to delete a token inventory that does not exist, else 0.
    int RemoveMember(int unitId, bool deleteToken);
    void RemoveAllMembers(bool deleteTokens);
    bool IsMember(int unitId) const;

    olk::CLocString name;   // not saved
    std::vector<int> squadMembers;
    CTokenInventoryList tokenInventories;
};

// The barracks' token squads. Its record's type is "TokenInventorySlot", with the one key
// "tokenSquadList".
class CTokenSquadList
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<CTokenSquad> squads;
};
