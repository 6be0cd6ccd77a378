// Records of inventories: "Inventory", "InventorySlot", "row", "square" and "InventoryItem". The
// lists that stand twice are read once for each content bit: the configuration rebuilds them, a
// save game reloads them in place.

#include "game/items/CInventory.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

// Passes an inventory to or from a stream as a nest: the inventory holds slots, a slot holds a
// grid of rows and a list of items, and a row holds squares. The mask goes down unchanged, and
// each level picks its keys by it. Kinds are stored as names, set from the kind before a save and
// turned back after a load.
int SSlotSquare::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "square", fieldName));
    RECORD_KEY(Bool(flags, stream, "valid", valid));
    if (mask & lsmState)
        RECORD_KEY(Int(flags, stream, "used", used));
    return Close(flags, stream, "square");
}

int SSlotRow::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "row", fieldName));
    // The squares are rebuilt on every load, even when the grid keeps its rows; that is why a
    // square passes "valid" under any mask.
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "ListOfSquares", squares, mask, true));
    return Close(flags, stream, "row");
}

int InventoryItem::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // Comes before the keys, so that item.get() below is taken after the reset.
    if (flags & lsLoad)
        ResetItem();
    RECORD_KEY(Open(flags, stream, "InventoryItem", fieldName));
    RECORD_KEY(Int(flags, stream, "posX", posX));
    RECORD_KEY(Int(flags, stream, "posY", posY));
    RECORD_KEY(LoadSaveFixedPointerField(flags, stream, "item", item.get(), mask));
    return Close(flags, stream, "InventoryItem");
}

int CEquipSlot::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // The name must be set before its key is written. If both direction flags are set, loading
    // wins and the name is left alone.
    if (!(flags & lsLoad) && (flags & lsSave))
        name = GetSlotName(type);
    RECORD_KEY(Open(flags, stream, "InventorySlot", fieldName));
    RECORD_KEY(Str(flags, stream, "name", name));
    if (mask & lsmTemplate)
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "grid", grid, mask, true));
    if (mask & lsmState) {
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "grid", grid, mask, false));
        // A slot holds the items of the stream it was loaded from, and no others.
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "items", entries, mask, true));
        RECORD_KEY(Int(flags, stream, "addX", addX));
        RECORD_KEY(Int(flags, stream, "addY", addY));
        RECORD_KEY(Int(flags, stream, "repTag", repTag));
    }
    // Needs the name read above; the weight is marked stale because the items may have changed.
    if (flags & lsLoad) {
        KindFromName();
        weightDirty = true;
    }
    return Close(flags, stream, "InventorySlot");
}

int CInventory::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(flags & lsLoad) && (flags & lsSave))
        NameFromKind();
    RECORD_KEY(Open(flags, stream, "Inventory", fieldName));
    RECORD_KEY(Str(flags, stream, "name", name));
    if (mask & lsmTemplate)
        RECORD_KEY(
            LoadSaveRecordArrayField(flags, stream, "ListOfInventorySlots", slots, mask, true));
    if (mask & lsmState)
        RECORD_KEY(
            LoadSaveRecordArrayField(flags, stream, "ListOfInventorySlots", slots, mask, false));
    // The kind itself is not in the stream, so a renamed container would no longer find its kind.
    if (flags & lsLoad)
        kind = FindContainerKind(name.c_str());
    return Close(flags, stream, "Inventory");
}
