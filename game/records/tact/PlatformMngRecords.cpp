// Record "PlatformMng": the platform manager saves no member (game state only). The walkable map is
// built again from the scene when a mission is loaded, so a load reads the record and changes
// nothing.

#include "game/map/platforms/CPlatformMng.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

int CPlatformMng::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "PlatformMng", fieldName));
    return Close(flags, stream, "PlatformMng");
}
