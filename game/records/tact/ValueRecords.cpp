// Records "SFieldId" and "SVec3Saveable": the two small values that many tactical records nest
// under their own keys, a field of the map and a point of the scene. Game state only; neither
// resolves anything after a load (a platform that no longer exists is the map code's to find).

#include "animation/velk/SFieldId.h"
#include "game/items/SVec3Saveable.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

int SFieldId::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SFieldId", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "pId", pId));
        RECORD_KEY(Int(flags, stream, "x", x));
        return Int(flags, stream, "y", y);
    });
}

int SVec3Saveable::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SVec3Saveable", fieldName, mask, [&] {
        RECORD_KEY(Flt(flags, stream, "x", x));
        RECORD_KEY(Flt(flags, stream, "y", y));
        return Flt(flags, stream, "z", z);
    });
}
