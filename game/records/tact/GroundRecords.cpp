// Record "Ground": the items on the ground of a tactical map, game state only. The
// ground writes its slot set as an "Inventory" record, then the tick, the field of every pile and
// whether its items are shown. A load reads into a ground of its own and takes it over only when
// the whole record was read and every pile has its field.

#include "game/items/CGroundInventory.h"
#include "game/records/strat/RecordKeys.h"

#include <utility>

using namespace reckey;

int CGroundInventory::ReadRecord(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    recordStream = stream;
    struct Release
    {
        CMDSStream*& held;
        ~Release() { held = nullptr; }
    } release{recordStream};
    if (!(flags & lsLoad) && (flags & lsSave))
        NameFromKind();
    RECORD_KEY(Open(flags, stream, "Ground", fieldName));
    RECORD_KEY(CInventory::LoadSave(flags, stream, "inventory", mask));
    RECORD_KEY(Int(flags, stream, "tick", tick));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "slotIndexToField", slotIndexToField, mask, true));
    RECORD_KEY(Bool(flags, stream, "draw", draw));
    return Close(flags, stream, "Ground");
}

int CGroundInventory::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (!(flags & lsLoad))
        return ReadRecord(flags, stream, fieldName, mask);
    CGroundInventory read;
    if (int result = read.ReadRecord(flags, stream, fieldName, mask); result != 0)
        return result;
    // Every pile is a ground slot with a field of its own: the lookups by field rely on it.
    if (read.slots.size() != read.slotIndexToField.size())
        return MDS_ELEMENT_FAILED;
    for (const CEquipSlot& pile : read.slots)
        if (pile.type != SLOT_GROUND)
            return MDS_ELEMENT_FAILED;
    name = std::move(read.name);
    kind = read.kind;
    slots = std::move(read.slots);
    weight = read.weight;
    enabled = read.enabled;
    tick = read.tick;
    slotIndexToField = std::move(read.slotIndexToField);
    draw = read.draw;
    RestoreAfterLoad();
    return 0;
}
