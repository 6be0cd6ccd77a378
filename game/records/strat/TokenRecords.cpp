// Records of the token squads: the list (whose record type is "TokenInventorySlot", like the slot
// record), "TokenSquad", "TokenInventoryList", "TokenInventory", "TokenInventorySlot" and
// "TokenItem". All are game-state content.

#include "game/records/strat/RecordKeys.h"
#include "game/strat/economy/CTokenInventory.h"
#include "libvorrel/core/MDSStream.h"

using namespace reckey;

// The grid position is stored in the entry itself, while the item is held by pointer and so goes
// through the pointer field, after the position.
int CTokenItem::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "TokenItem", fieldName));
    RECORD_KEY(Int(flags, stream, "posX", posX));
    RECORD_KEY(Int(flags, stream, "posY", posY));
    RECORD_KEY(LoadSavePointerField(flags, stream, "item", item, mask));
    return Close(flags, stream, "TokenItem");
}

// The slot is recorded by its text id and by eLocation as a bare number, so existing saves depend
// on that numbering staying the same.
int CTokenInventorySlot::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "TokenInventorySlot", fieldName));
    RECORD_KEY(Str(flags, stream, "stringId", stringId));
    RECORD_KEY(Int(flags, stream, "eLocation", eLocation));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "items", items, mask, true));
    return Close(flags, stream, "TokenInventorySlot");
}

// The inventory names its unit by number and holds no pointer to it, so it can be read whether or
// not that unit has been loaded yet.
int CTokenInventory::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "TokenInventory", fieldName));
    RECORD_KEY(Int(flags, stream, "unitId", unitId));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "slots", slots, mask, true));
    return Close(flags, stream, "TokenInventory");
}

// The elements are pointers, hence the pointer array field, where slots and items use record
// arrays.
int CTokenInventoryList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "TokenInventoryList", fieldName));
    RECORD_KEY(LoadSavePointerArrayField(flags, stream, "tokenInventoryList", tokenInventoryList, mask, true));
    return Close(flags, stream, "TokenInventoryList");
}

// Members are stored as bare numbers; their inventories follow as one nested record. The full
// nesting runs from squad to inventory list, inventory, slot, token item and item.
int CTokenSquad::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "TokenSquad", fieldName));
    RECORD_KEY(IntArray(flags, stream, "squadMembers", squadMembers, true));
    RECORD_KEY(tokenInventories.LoadSave(flags, stream, "tokenInventories", mask));
    return Close(flags, stream, "TokenSquad");
}

// This is the outermost record of the token squads. The type name passed to Open and Close must be
// the same here, as in the other records.
int CTokenSquadList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // The list's record type is the slot record's name; its one key tells them apart.
    RECORD_KEY(Open(flags, stream, "TokenInventorySlot", fieldName));
    // The last argument is false here and true for the other arrays of these records, so the calls
    // are not interchangeable.
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "tokenSquadList", squads, mask, false));
    return Close(flags, stream, "TokenInventorySlot");
}
