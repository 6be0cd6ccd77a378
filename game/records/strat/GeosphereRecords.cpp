// Records "GeosphereController", a globe camera's view, target, start of move, speeds and
// distances, and "Resources", the player's resource pool. In the controller the target angles and
// the angles at the start of the move share their keys, each name standing twice; a state load
// ends with the controller at rest on the loaded view.

#include "game/globe/CResourcePool.h"
#include "game/globe/GeosphereController.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

int GeosphereController::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "GeosphereController", fieldName));
    RECORD_KEY(Flt(flags, stream, "zoomFactor", zoomFactor));
    RECORD_KEY(Flt(flags, stream, "xrot", xrot));
    RECORD_KEY(Flt(flags, stream, "yrot", yrot));
    RECORD_KEY(Flt(flags, stream, "zrot", zrot));
    RECORD_KEY(Int(flags, stream, "desiredZoomStep", desiredZoomStep));
    RECORD_KEY(Flt(flags, stream, "oldZoomFactor", oldZoomFactor));
    RECORD_KEY(Flt(flags, stream, "desiredXRot", desiredXRot));
    RECORD_KEY(Flt(flags, stream, "desiredYRot", desiredYRot));
    RECORD_KEY(Flt(flags, stream, "desiredRot", desiredRot));
    RECORD_KEY(Flt(flags, stream, "desiredXRot", oldXRot));
    RECORD_KEY(Flt(flags, stream, "desiredYRot", oldYRot));
    RECORD_KEY(Flt(flags, stream, "desiredRot", oldRot));
    RECORD_KEY(Flt(flags, stream, "zoomFactorV0", zoomFactorV0));
    RECORD_KEY(Flt(flags, stream, "zoomFactorVMax", zoomFactorVMax));
    RECORD_KEY(Flt(flags, stream, "xrotV0", xrotV0));
    RECORD_KEY(Flt(flags, stream, "yrotV0", yrotV0));
    RECORD_KEY(Flt(flags, stream, "zrotV0", zrotV0));
    RECORD_KEY(Flt(flags, stream, "xrotMax", xrotMax));
    RECORD_KEY(Flt(flags, stream, "yrotMax", yrotMax));
    RECORD_KEY(Flt(flags, stream, "zrotMax", zrotMax));
    RECORD_KEY(Flt(flags, stream, "zoomFactorS", zoomFactorS));
    RECORD_KEY(Flt(flags, stream, "xrotS", xrotS));
    RECORD_KEY(Flt(flags, stream, "yrotS", yrotS));
    RECORD_KEY(Flt(flags, stream, "zrotS", zrotS));
    if (flags & lsLoad)
        ResetAfterLoad(mask);
    return Close(flags, stream, "GeosphereController");
}

int CResourcePool::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "Resources", fieldName));
    RECORD_KEY(Int(flags, stream, "human", human));
    RECORD_KEY(Int(flags, stream, "cyborg", cyborg));
    RECORD_KEY(Int(flags, stream, "psionic", psionic));
    return Close(flags, stream, "Resources");
}
