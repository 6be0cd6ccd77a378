// The equipment manager's record "Equipment" and the selections' record "EquipSelection".
// Game-state content only.

#include "game/items/CInventory.h"
#include "game/items/ItemServices.h"
#include "game/records/strat/RecordKeys.h"
#include "game/strat/economy/CEquipmentManager.h"

using namespace reckey;

int SEquipSelection::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "EquipSelection", fieldName));
    RECORD_KEY(Int(flags, stream, "eLocation", eLocation));
    RECORD_KEY(Int(flags, stream, "tagInt", tagInt));
    return Close(flags, stream, "EquipSelection");
}

int CEquipmentManager::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // What the mouse held belongs to the game being left: kept, it would sit beside the loaded
    // game's own items.
    if ((flags & lsLoad) && mouse)
        mouse->DeleteAllItems();
    RECORD_KEY(Open(flags, stream, "Equipment", fieldName));
    int32_t counter = itemsvc::GetItemIdCounter();
    RECORD_KEY(Int(flags, stream, "itemIdCounter", counter));
    if (flags & lsLoad)
        itemsvc::SetItemIdCounter(counter);
    RECORD_KEY(lastPrimarySelection.LoadSave(flags, stream, "lastPrimarySelection", mask));
    RECORD_KEY(lastSecondarySelection.LoadSave(flags, stream, "lastSecondarySelection", mask));
    RECORD_KEY(LoadSaveFixedPointerField(flags, stream, "mouse", mouse.get(), mask));
    return Close(flags, stream, "Equipment");
}
