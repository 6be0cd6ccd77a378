// Records of items and the store: "Item" with its parts "ItemAmmo", "ItemFirearm",
// "ItemReceptacle" and "ItemModes", "StoreItem" and "Store". All are game-state content.

#include "game/items/CItem.h"
#include "game/records/strat/RecordKeys.h"
#include "game/strat/economy/CStore.h"
#include "libvorrel/core/MDSStream.h"

using namespace reckey;

// Passes items and the store that holds them to or from a stream. An item's record nests four
// parts for ammunition, firearm, attachments and modes; a store item adds its counts in front of a
// complete item record, and the store holds a list of these. Each method returns 0 at once without
// lsmState. Preparation runs before the record is opened for saving, and the follow-up steps run
// after the keys have been read.
int CItemAmmoState::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "ItemAmmo", fieldName));
    RECORD_KEY(Int(flags, stream, "rounds", rounds));
    RECORD_KEY(Int(flags, stream, "pieceCount", pieceCount));
    return Close(flags, stream, "ItemAmmo");
}

int CItemFirearm::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "ItemFirearm", fieldName));
    // The pointer itself is handed over, not the object behind it, so the helper can deal with a
    // firearm that has no ammunition loaded.
    RECORD_KEY(LoadSavePointerField(flags, stream, "loadedAmmo", loadedAmmo, mask));
    return Close(flags, stream, "ItemFirearm");
}

int CItemList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "ItemReceptacle", fieldName));
    // The list is rebuilt on load, so attachments held before do not remain beside those read.
    RECORD_KEY(LoadSavePointerArrayField(flags, stream, "items", items, mask, true));
    return Close(flags, stream, "ItemReceptacle");
}

int CItemModes::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "ItemModes", fieldName));
    RECORD_KEY(Int(flags, stream, "currentMode", currentMode));
    return Close(flags, stream, "ItemModes");
}

int CItem::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (!(flags & lsLoad) && (flags & lsSave))
        PrepareSave(mask);
    RECORD_KEY(Open(flags, stream, "Item", fieldName));
    RECORD_KEY(Str(flags, stream, "itemTemplateStringId", definitionName));
    RECORD_KEY(Str(flags, stream, "loadSaveMimeName", nameTextCopy));
    // A save game's name text that is not base64 of UTF-16 text is a damaged save.
    if ((flags & lsLoad) && stream->IsStrictReading() && !mdsrec::IsWideBase64(nameTextCopy.c_str()))
        return MDS_TYPE_MISMATCH;
    RECORD_KEY(Int(flags, stream, "storeItemId", storeItemId));
    RECORD_KEY(Int(flags, stream, "tagId", tagId));
    RECORD_KEY(Int(flags, stream, "width", width));
    RECORD_KEY(Int(flags, stream, "height", height));
    // The tooltip is stored by its key, not its text. The local copy carries the key both ways and
    // is assigned back only on load.
    olk::CAString tooltipKey = tooltip.GetKey();
    RECORD_KEY(SimpleStr(flags, stream, "toolTipString", tooltipKey));
    if (flags & lsLoad)
        tooltip = tooltipKey.c_str();
    // The parts get lsmState alone, whatever else the caller's mask holds; only AfterLoad below
    // sees the full mask.
    RECORD_KEY(ammoState.LoadSave(flags, stream, "itemAmmo", lsmState));
    RECORD_KEY(firearm.LoadSave(flags, stream, "itemFirearm", lsmState));
    RECORD_KEY(attachments.LoadSave(flags, stream, "itemReceptacle", lsmState));
    RECORD_KEY(modes.LoadSave(flags, stream, "itemModes", lsmState));
    // Comes after the four parts, so it works on a completely read item.
    if (flags & lsLoad)
        AfterLoad(mask);
    return Close(flags, stream, "Item");
}

int CStoreItem::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // On a save PrepareSave is called here and again by CItem::LoadSave below, so it must bear
    // running twice in a row.
    if (!(flags & lsLoad) && (flags & lsSave))
        PrepareSave(mask);
    RECORD_KEY(Open(flags, stream, "StoreItem", fieldName));
    RECORD_KEY(Int(flags, stream, "count", count));
    RECORD_KEY(Int(flags, stream, "shipped", shipped));
    RECORD_KEY(Bool(flags, stream, "wasStored", wasStored));
    // The qualified call writes the base part as a nested "Item" record; an unqualified one would
    // recurse into this method.
    RECORD_KEY(CItem::LoadSave(flags, stream, "Item", mask));
    return Close(flags, stream, "StoreItem");
}

int CStore::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // The old contents go before anything is read, so a load that fails later does not bring them
    // back.
    if (flags & lsLoad)
        Clear();
    RECORD_KEY(Open(flags, stream, "Store", fieldName));
    RECORD_KEY(Int(flags, stream, "lastUniqStoreItemId", lastUniqStoreItemId));
    RECORD_KEY(LoadSavePointerArrayField(flags, stream, "items", items, mask, true));
    // Waits until the whole item list has been read.
    if (flags & lsLoad)
        RefreshAfterLoad();
    return Close(flags, stream, "Store");
}
