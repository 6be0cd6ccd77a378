// Records "GeosphereController", a globe camera's view, target, start of move, speeds and
// distances, and "Resources", the player's resource pool. In the controller the target angles and
// the angles at the start of the move share their keys, each name standing twice; a state load
// ends with the controller at rest on the loaded view. "Geosphere", the globe model's state, and
// "GeoGameStructItems", the state of its structure tables, refresh objects built from the
// configuration, position by position.

#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/bases/CResourcePool.h"
#include "game/globe/world/GeoGameStructItems.h"
#include "game/globe/geosphere/GeosphereController.h"
#include "game/records/strat/RecordKeys.h"
#include "olk/LogFacility.h"

using namespace reckey;

// Carries the globe's camera, resource counts, structure lists and selection between memory and a
// keyed stream, with one routine for both directions, chosen by flags. Each method returns 0 and
// leaves the stream alone unless the mask has lsmState; otherwise it opens its named record,
// passes its members key by key and closes the record under the same name. CGeosphere ties the
// rest together: its record nests the controllers, the pool and the structure lists and hands its
// pass mask down to them. The order of calls is the file format, and the saved selection can be
// checked only once the lists are through.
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
    // From here the three keys repeat, but the values go to the old angles. Only the position
    // tells the two groups apart, so swapping them would exchange target and start without any key
    // mismatch to show it.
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
    // Runs only once every key has been read; a key that fails returns earlier and leaves the
    // controller without this reset.
    if (flags & lsLoad)
        ResetAfterLoad(mask);
    return Close(flags, stream, "GeosphereController");
}

int CResourcePool::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // "Resources" is the record's own name; the name of the field holding it comes from the
    // caller, which passes "resourcePool".
    RECORD_KEY(Open(flags, stream, "Resources", fieldName));
    RECORD_KEY(Int(flags, stream, "human", human));
    RECORD_KEY(Int(flags, stream, "cyborg", cyborg));
    RECORD_KEY(Int(flags, stream, "psionic", psionic));
    return Close(flags, stream, "Resources");
}

int GeoGameStructItems::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "GeoGameStructItems", fieldName));
    // This record has no values of its own, only nested lists. Each list's key must meet its own
    // data, so a new list changes the format for files already written.
    RECORD_KEY(geoAreasList.LoadSave(flags, stream, "geoAreasList", mask));
    RECORD_KEY(basesList.LoadSave(flags, stream, "basesList", mask));
    RECORD_KEY(buildingDataList.LoadSave(flags, stream, "buildingDataList", mask));
    // The track list stands twice under one key; both passes refresh the same tracks.
    RECORD_KEY(geoTracksList.LoadSave(flags, stream, "geoTracksList", mask));
    // Needed to keep the key order: without it the next key, "geoTracksSegmentsList", would meet
    // the second track list of an existing file.
    RECORD_KEY(geoTracksList.LoadSave(flags, stream, "geoTracksList", mask));
    RECORD_KEY(geoTracksSegmentsList.LoadSave(flags, stream, "geoTracksSegmentsList", mask));
    RECORD_KEY(geoAreaSegmentsList.LoadSave(flags, stream, "geoAreaSegmentsList", mask));
    RECORD_KEY(geoPointsList.LoadSave(flags, stream, "geoPointsList", mask));
    return Close(flags, stream, "GeoGameStructItems");
}

int CGeosphere::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    if (!(passMask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "Geosphere", fieldName));
    RECORD_KEY(Int(flags, stream, "selectedAreaId", selectedAreaId));
    RECORD_KEY(Int(flags, stream, "focusedAreaId", focusedAreaId));
    RECORD_KEY(Int(flags, stream, "selectedBaseId", selectedBaseId));
    RECORD_KEY(geosphereController.LoadSave(flags, stream, "geosphereController", passMask));
    RECORD_KEY(myrmecolController.LoadSave(flags, stream, "myrmecolController", passMask));
    RECORD_KEY(laputaController.LoadSave(flags, stream, "laputaController", passMask));
    RECORD_KEY(resourcePool.LoadSave(flags, stream, "resourcePool", passMask));
    RECORD_KEY(geoGameStruct.LoadSave(flags, stream, "geoGameStruct", passMask));
    // The two values travel as signed integers and are cast back on load. The bits survive the
    // trip: 4294967295 is written as -1, and uint32_t(-1) gives 4294967295 again.
    int a = int(myrmecolA), r = int(myrmecolR);
    RECORD_KEY(Int(flags, stream, "myrmecolA", a));
    RECORD_KEY(Int(flags, stream, "myrmecolR", r));
    if (flags & lsLoad) {
        myrmecolA = uint32_t(a);
        myrmecolR = uint32_t(r);
        // The positions come from the file: one outside the lists selects nothing.
        const int areas = int(geoGameStruct.geoAreasList.size());
        const int bases = geoGameStruct.basesList.Count();
        // -1 means no area and passes unreported. With 10 areas, -1 to 9 are kept, while 10 or -2
        // becomes -1. The count is cast to int above so that -1 is compared as a signed number.
        for (int32_t* position : {&selectedAreaId, &focusedAreaId})
            if (*position < -1 || *position >= areas) {
                // The report comes before the assignment, so the log shows the rejected position
                // and not -1.
                OLK_REPORT("Geosphere: area position %d is outside the %d areas; none is taken\n", *position, areas);
                *position = -1;
            }
        // The base position is held against its own list; with no bases, -1 is the one value that
        // passes.
        if (selectedBaseId < -1 || selectedBaseId >= bases) {
            OLK_REPORT("Geosphere: base position %d is outside the %d bases; none is taken\n", selectedBaseId, bases);
            selectedBaseId = -1;
        }
    }
    // A position out of range does not fail the load: it has been corrected by now, and the result
    // is that of closing the record.
    return Close(flags, stream, "Geosphere");
}
