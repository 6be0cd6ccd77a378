// Record "CPathMng": the path manager saves no member. Its searches keep nothing a later tick needs,
// so a load reads the record and changes nothing.

#include "game/map/paths/CPathMng.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

int CPathMng::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "CPathMng", fieldName));
    return Close(flags, stream, "CPathMng");
}
