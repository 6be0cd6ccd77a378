// Records of the equip transaction: "SEquipTransaction" and its moves
// "SEquipTransactionSimpleData". Game-state content only.

#include "game/items/SEquipTransaction.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

// One list of calls serves both directions: flags decides whether a call writes the member or
// reads into it, so the order of the calls is the record's layout. A transaction nests its moves
// as an array of these records, then adds its own switches and numbers.
int SEquipTransactionSimpleData::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // Without the state bit the stream is not touched, and the caller still gets 0, which counts
    // as success.
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "SEquipTransactionSimpleData", fieldName));
    RECORD_KEY(Int(flags, stream, "x", x));
    RECORD_KEY(Int(flags, stream, "y", y));
    RECORD_KEY(Int(flags, stream, "prevX", prevX));
    RECORD_KEY(Int(flags, stream, "prevY", prevY));
    RECORD_KEY(Int(flags, stream, "itemId", itemId));
    RECORD_KEY(Int(flags, stream, "sourceLocation", sourceLocation));
    RECORD_KEY(Int(flags, stream, "targetLocation", targetLocation));
    return Close(flags, stream, "SEquipTransactionSimpleData");
}

int SEquipTransaction::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "SEquipTransaction", fieldName));
    // The mask goes on unchanged; it holds lsmState by now, so a move's own test does not skip it.
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "simple", simple, mask, true));
    RECORD_KEY(Bool(flags, stream, "quickEquip", quickEquip));
    RECORD_KEY(Bool(flags, stream, "reload", reload));
    RECORD_KEY(Bool(flags, stream, "unload", unload));
    RECORD_KEY(Bool(flags, stream, "reEquipTokenUnits", reEquipTokenUnits));
    RECORD_KEY(Bool(flags, stream, "dontShowMessage", dontShowMessage));
    RECORD_KEY(Int(flags, stream, "reloadWeaponId", reloadWeaponId));
    RECORD_KEY(Int(flags, stream, "reloadAmmoId", reloadAmmoId));
    RECORD_KEY(Int(flags, stream, "unloadCount", unloadCount));
    RECORD_KEY(Int(flags, stream, "internal", internal));
    RECORD_KEY(Int(flags, stream, "startHandheld", startHandheld));
    RECORD_KEY(Int(flags, stream, "endHandheld", endHandheld));
    RECORD_KEY(Int(flags, stream, "time", time));
    // The result of closing is returned, so a failure at the record's end reaches the caller too.
    return Close(flags, stream, "SEquipTransaction");
}
