// Record "GroundMng": the ground manager's items, its ground inventory as the optional owned object
// "ground" (a "Ground" record). A load creates the ground inventory when the manager has none.

#include "game/items/CGroundInventory.h"
#include "game/map/grids/CGroundMng.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

int CGroundMng::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    HeldStream held(recordStream, stream);
    RECORD_KEY(Open(flags, stream, "GroundMng", fieldName));
    RECORD_KEY(LoadSavePointerField(flags, stream, "ground", m_ground, mask));
    return Close(flags, stream, "GroundMng");
}
