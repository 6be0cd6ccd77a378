#pragma once

// A track between two areas of the globe: its line over the globe's points and segments, the areas
// at its ends, its state and the construction work of building or repairing it. The network rules
// that change it live with the globe structure store. Main thread.

#include "game/globe/bases/CConstructable.h"

#include <vector>

class CGeoSegmentList;
class CMDSStream;

// Track states.
enum GeoTrackState
{
    TRACK_WORKING = 0,
    TRACK_NOT_BUILT = 1,
    TRACK_UNDER_ATTACK = 2,
    TRACK_UNDER_CONSTRUCTION = 3,
    TRACK_NOT_CONNECTED = 4,
    TRACK_DAMAGED = 5,
};

class GeoTrack : public CConstructable
{
public:
    // The operations that change the look tell the track's segments (of the list given) the line
    // kind they ask for, as reporter index.
    void SetTrackState(int state, int index, CGeoSegmentList& segments);
    void RemoveTrack(int index, CGeoSegmentList& segments);   // becomes damaged
    // Building from nothing takes 60 steps (180 at sea), a repair 30 (90 at sea); in any other
    // state the speed stays. The work restarts from 0 and the track is under construction.
    void StartTrackWork(int index, CGeoSegmentList& segments);
    // Under construction only: one step of work; true when it finished and the track works.
    bool TrackMinuteStep(int index, CGeoSegmentList& segments);
    // One step of the network sweep: false when already visited, else visited and true when the
    // sweep may pass (a held construction runs on, a not connected track works again).
    bool ReachTrack(int index, CGeoSegmentList& segments);
    // Working and attacked tracks become not connected; a construction is held.
    void CutOffTrack(int index, CGeoSegmentList& segments);
    // Working, attacked and not connected tracks become damaged; a construction is lost (not built).
    void DamageTrack(int index, CGeoSegmentList& segments);
    // On: the transparent line; off: the state's line again.
    void HighlightTrack(bool on, int index, CGeoSegmentList& segments);
    static int LineKindOfState(int state);   // the land line kind; 12 for an unknown state

    // Record "GeoTrack": the construction work and the state (state content only).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int startPoint = -1;   // globe points of the first and last vertex of the line
    int endPoint = -1;
    bool visited = false;
    bool sea = false;
    int trackState = TRACK_NOT_BUILT;
    int areaA = -1;
    int areaB = -1;
    std::vector<int> segments;   // in drawing order
};

// The track list; a track's index is its identity. Record "GeoTracksList" with "geoTracksList",
// refreshed by position from a save.
class CGeoTracksList : public std::vector<GeoTrack>
{
public:
    GeoTrack* Get(int index);   // null outside the list
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};
