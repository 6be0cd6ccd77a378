// The spaceship's record "SpaceShip": its inventory of modules and the capacities. Game-state
// content only.

#include "game/globe/world/SpaceShip.h"
#include "game/items/CInventory.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

int SpaceShip::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // Runs before the opening key, while the ship still has its old contents, and is skipped when
    // the mask lacks the state bit.
    if (flags & lsLoad)
        BeforeLoad();
    RECORD_KEY(Open(flags, stream, "SpaceShip", fieldName));
    RECORD_KEY(LoadSavePointerField(flags, stream, "inventory", inventory, mask));
    RECORD_KEY(Int(flags, stream, "storeCapacity", storeCapacity));
    RECORD_KEY(Int(flags, stream, "storeActual", storeActual));
    RECORD_KEY(Int(flags, stream, "livingCapacity", livingCapacity));
    RECORD_KEY(Int(flags, stream, "livingActual", livingActual));
    RECORD_KEY(Int(flags, stream, "storeCapacityUnit", storeCapacityUnit));
    RECORD_KEY(Int(flags, stream, "livingCapacityUnit", livingCapacityUnit));
    // The module map has no key in the record and is rebuilt on each load. It has to follow the
    // inventory and the capacities, so that it does not work from the values held before the load.
    if (flags & lsLoad)
        RebuildModuleMap();
    return Close(flags, stream, "SpaceShip");
}
