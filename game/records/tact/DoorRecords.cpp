// Records "DoorMng" and "Door": the doors' fields and states. The door pieces and the scene are
// not saved; the manager links them again after loading (CDoorMng::OnLoaded).

#include "game/map/areas/CDoorMng.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

int CDoor::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    HeldStream held(stream, in);
    RECORD_KEY(Open(flags, in, "Door", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, in, "doorFieldsId", doorFieldsId, mask, true));
    RECORD_KEY(Bool(flags, in, "open", open));
    return Close(flags, in, "Door");
}

int CDoorMng::LoadSave(int flags, CMDSStream* in, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    HeldStream held(stream, in);
    if (flags & lsLoad)
        ClearDoors();
    RECORD_KEY(reckey::Open(flags, in, "DoorMng", fieldName));
    RECORD_KEY(LoadSavePointerArrayField(flags, in, "Doors", m_doors, mask, true));
    return reckey::Close(flags, in, "DoorMng");
}
