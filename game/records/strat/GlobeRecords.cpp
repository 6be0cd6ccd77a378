// Records of the globe's points, tracks and line segments: "GeoPoint", "GeoPointsList", "GeoTrack",
// "GeoTracksList", "Building" (a base's slot building), "StateStruct", "GeoTrackSegment", "GeoTrackSegmentsList", "GoeAreaSegmentsList"
// and the flying base's "LaputaController". All hold game state only; lists are refreshed by
// position, since the configuration built them before a save is read.

#include "game/globe/bases/CBuilding.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/globe/geosphere/GeoTrack.h"
#include "game/globe/geosphere/GeoTrackSegment.h"
#include "game/globe/geosphere/LaputaController.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

// Passes the globe's points, tracks, segments, slot buildings and the flying base's movement to or
// from a stream. Each method does nothing and returns 0 without lsmState in the mask; otherwise it
// opens a record, passes its members in a fixed order and closes it. The list classes are
// themselves the arrays: they hand *this to the array helper, which calls for the elements' own
// records. Those lists keep the elements they have, while a segment's vector of states is rebuilt
// from the stream.
int GeoPoint::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "GeoPoint", fieldName));
    RECORD_KEY(Flt(flags, stream, "longitude", longitude));
    // The key is spelled differently from the member. Files are matched on the key, so changing it
    // would stop existing files from loading.
    RECORD_KEY(Flt(flags, stream, "lattitude", latitude));
    return Close(flags, stream, "GeoPoint");
}

int CGeoPointsList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "GeoPointsList", fieldName));
    // The false keeps the points already in the list and refreshes them in place, so anything that
    // refers to a point by position still finds the same one.
    RECORD_KEY(LoadSaveRecordArrayField<GeoPoint>(flags, stream, "ListOfGeoPoints", *this, mask, false));
    return Close(flags, stream, "GeoPointsList");
}

int CBuilding::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "Building", fieldName));
    // The base class part goes first, as a nested record. The qualified name is required: a plain
    // LoadSave call would enter this method again without end.
    RECORD_KEY(CConstructable::LoadSave(flags, stream, "constructable", mask));
    RECORD_KEY(Int(flags, stream, "buildingDataId", buildingDataId));
    RECORD_KEY(Int(flags, stream, "buildingForSlotId", buildingForSlotId));
    RECORD_KEY(Int(flags, stream, "state", state));
    RECORD_KEY(Int(flags, stream, "type", type));
    RECORD_KEY(Int(flags, stream, "unitProdTicksCount", unitProdTicksCount));
    RECORD_KEY(Int(flags, stream, "currentUnitsCount", currentUnitsCount));
    return Close(flags, stream, "Building");
}

int GeoTrack::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "GeoTrack", fieldName));
    // A track shares this base part with CBuilding, so a change to the record of CConstructable
    // alters the format of both.
    RECORD_KEY(CConstructable::LoadSave(flags, stream, "constructable", mask));
    RECORD_KEY(Int(flags, stream, "trackState", trackState));
    return Close(flags, stream, "GeoTrack");
}

int CGeoTracksList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "GeoTracksList", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField<GeoTrack>(flags, stream, "geoTracksList", *this, mask, false));
    return Close(flags, stream, "GeoTracksList");
}

int StateStruct::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // The values pass as they are, with no check of the id or states against other tables.
    RECORD_KEY(Open(flags, stream, "StateStruct", fieldName));
    RECORD_KEY(Int(flags, stream, "id", id));
    RECORD_KEY(Int(flags, stream, "state", state));
    RECORD_KEY(Bool(flags, stream, "orientation", orientation));
    RECORD_KEY(Int(flags, stream, "teritoryOwner", teritoryOwner));
    RECORD_KEY(Int(flags, stream, "teritoryState", teritoryState));
    return Close(flags, stream, "StateStruct");
}

int GeoTrackSegment::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "GeoTrackSegment", fieldName));
    RECORD_KEY(Int(flags, stream, "segmentState", segmentState));
    // Unlike the lists in this group, the vector is rebuilt on load, so its length comes from the
    // stream: a segment holding 2 states that reads 3 ends with 3.
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "stateVector", stateVector, mask, true));
    return Close(flags, stream, "GeoTrackSegment");
}

int CGeoTrackSegmentsList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "GeoTrackSegmentsList", fieldName));
    // The element type is named because the helper is given the list object itself and not a plain
    // member vector.
    RECORD_KEY(LoadSaveRecordArrayField<GeoTrackSegment>(flags, stream, "geoTrackSegmentsList", *this, mask, false));
    return Close(flags, stream, "GeoTrackSegmentsList");
}

int CGeoAreaSegmentsList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    // The record name is part of the format and must be the same in Open and Close, spelling
    // included.
    RECORD_KEY(Open(flags, stream, "GoeAreaSegmentsList", fieldName));
    // The elements are the same GeoTrackSegment records as in the track segments list, so a new
    // key there changes both lists.
    RECORD_KEY(LoadSaveRecordArrayField<GeoTrackSegment>(flags, stream, "geoAreaSegmentsList", *this, mask, false));
    return Close(flags, stream, "GoeAreaSegmentsList");
}

int LaputaController::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "LaputaController", fieldName));
    // Current and desired position are both kept, so a flight saved on its way still has its
    // target after a load.
    RECORD_KEY(gpPos.LoadSave(flags, stream, "gpPos", mask));
    RECORD_KEY(gpDesiredPos.LoadSave(flags, stream, "gpDesiredPos", mask));
    RECORD_KEY(Bool(flags, stream, "isFlying", isFlying));
    // Passed by address through the general helper, unlike the flag above. No step follows on
    // load: the controller goes on from exactly these values.
    RECORD_KEY(LoadSaveSimpleTypeField(flags, stream, "lastTickCount", &lastTickCount));
    return Close(flags, stream, "LaputaController");
}
