// Records "CPlacedItemManager" and "SPlacedItem": the items units placed on fields, each with its
// owned item (the fuse attached to it), the placing side, the fuse's values, the field and its
// position, the item, field and position nested as saved-game content whatever the caller's mask.
// The scene nodes are not saved; a load makes the models again. A loaded entry without
// an item, of a type outside 0 .. 2, or with a negative range (or one that is not a number) is
// dropped and logged.

#include "game/items/CItem.h"
#include "game/items/SVec3Saveable.h"
#include "game/records/tact/TactRecordKeys.h"
#include "game/units/combat/CPlacedItemManager.h"
#include "olk/LogFacility.h"

#include <cmath>

using namespace reckey;

namespace {

template <class... Args>
void Note(const char* format, Args... args)
{
    olk::CAssertReturnScope scope;
    OLK_REPORT(format, args...);
}

}   // namespace

int SPlacedItem::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SPlacedItem", fieldName, mask, [&] {
        RECORD_KEY(LoadSavePointerField(flags, stream, "&item", item, lsmState));
        RECORD_KEY(Int(flags, stream, "(int&)type", type));
        RECORD_KEY(Int(flags, stream, "(int&)side", side));
        RECORD_KEY(Flt(flags, stream, "flagrancyLight", flagrancyLight));
        RECORD_KEY(Flt(flags, stream, "flagrancyNoise", flagrancyNoise));
        RECORD_KEY(field.LoadSave(flags, stream, "field", lsmState));
        SVec3Saveable point(position);
        RECORD_KEY(point.LoadSave(flags, stream, "position", lsmState));
        position = point;
        RECORD_KEY(Flt(flags, stream, "range", range));
        return Int(flags, stream, "(int&)detection", detection);
    });
}

int CPlacedItemManager::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (!(flags & lsLoad)) {
        RECORD_KEY(Open(flags, stream, "CPlacedItemManager", fieldName));
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "placedItems", placedItems, mask, true));
        return Close(flags, stream, "CPlacedItemManager");
    }
    // Read into a list of its own: the manager changes only once the whole record was read.
    std::vector<SPlacedItem> read;
    RECORD_KEY(Open(flags, stream, "CPlacedItemManager", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "placedItems", read, mask, true));
    RECORD_KEY(Close(flags, stream, "CPlacedItemManager"));
    for (size_t i = 0; i < read.size();) {
        const SPlacedItem& record = read[i];
        const char* fault = !record.item                         ? "has no item"
                            : record.type < 0 || record.type > 2 ? "is of an unknown type"
                            : !(record.range >= 0.0f)             ? "has a negative range"
                                                                  : nullptr;
        if (fault) {
            Note("Placed item %d %s and is dropped", int(i), fault);
            read.erase(read.begin() + long(i));
            continue;
        }
        read[i].node = nullptr;
        ++i;
    }
    RemoveAll();
    placedItems = std::move(read);
    RecreateModels();
    return 0;
}
