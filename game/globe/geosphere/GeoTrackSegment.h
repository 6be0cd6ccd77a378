#pragma once

// Globe line segments: straight pieces of tracks and area borders between two points of the point
// list, each with the line kind it is drawn with. Tracks and areas report the kind they ask for;
// the segment resolves one kind from all reports. A segment refers to its points and its
// neighbours by index and to its share of a combined line mesh by an index range. Main thread.

#include <vector>

class CMDSStream;
class MeshBase;

// Line kinds: slots of the shape table. LINE_NONE is never drawn.
enum GeoLineKind
{
    LINE_TRACK_WORKING = 0,
    LINE_TRACK_UNDER_CONSTRUCTION = 1,
    LINE_TRACK_DAMAGED = 2,
    LINE_TRACK_UNDER_ATTACK = 3,
    LINE_TRACK_NOT_CONNECTED = 4,
    LINE_TRACK_TRANSPARENT = 5,
    LINE_SEA_TRACK_WORKING = 6,
    LINE_SEA_TRACK_TRANSPARENT = 11,
    LINE_TRACK_NOT_BUILT = 12,
    LINE_PLAYER_TERRITORY_BORDER = 13,
    LINE_CULTIST_TERRITORY_BORDER = 14,
    LINE_STARGHOST_TERRITORY_BORDER = 15,
    LINE_STARGHOST_REGION_BORDER = 16,
    LINE_PLAYER_REGION_BORDER = 17,
    LINE_CULTIST_REGION_BORDER = 18,
    LINE_AREA_BORDER = 19,
    LINE_REGION_BORDER = 20,
    LINE_NONE = 21,
    LINE_KIND_COUNT = 22,
};

// Segment types.
enum GeoSegmentType
{
    SEGMENT_LAND_TRACK = 0,
    SEGMENT_SEA_TRACK = 1,
    SEGMENT_OUTLINE_UNMARKED = 2,
    SEGMENT_SAME_COUNTRY = 3,
    SEGMENT_COUNTRY_BORDER = 4,
    SEGMENT_OUTLINE = 5,
};

// What one reporter (a track or an area) asks of a segment.
struct StateStruct
{
    int id = -1;             // the reporter
    int state = LINE_NONE;   // the line kind it asks for
    bool orientation = false;
    int teritoryOwner = 0;   // 0 none, 1 player, 2 cultists, 3 starghosts
    int teritoryState = 0;   // 3: territory of its owner; else a region under its influence

    // Record "StateStruct"; state content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

struct GeoTrackSegment
{
    GeoTrackSegment() = default;
    GeoTrackSegment(int a, int b) : pointA(a), pointB(b) {}

    void SetType(int newType);   // 0 and 1 draw "not built", 2 and 5 nothing
    void MarkByCountry(int country);
    bool IsNeighbourOf(const GeoTrackSegment& other) const;   // exactly one shared end point
    void ClearMesh();
    // A reporter's wish; trackMode resolves tracks, else borders. Marks the segment dirty when its
    // kind or (for borders) its orientation changes.
    void ReportState(int id, int state, int teritoryState, int teritoryOwner, bool reportOrientation,
                     bool trackMode);

    // Record "GeoTrackSegment"; state content only: "segmentState", "stateVector".
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int pointA = -1;
    int pointB = -1;
    bool orientation = true;   // runs A to B when set
    std::vector<StateStruct> stateVector;
    std::vector<int> neighbours;   // segments of the same list sharing exactly one end point
    int type = SEGMENT_LAND_TRACK;
    int segmentState = LINE_TRACK_NOT_BUILT;
    bool dirty = false;
    MeshBase* mesh = nullptr;   // the combined mesh it lies in; not owned
    int first = 0;              // its range [first, last) in that mesh's index list
    int last = 0;
    int markingCountry = -1;

private:
    void ResolveBorder(int& kind, bool& newOrientation) const;
};

// A list of segments (tracks or area borders); the index of a segment is its identity.
class CGeoSegmentList : public std::vector<GeoTrackSegment>
{
public:
    // The first segment joining a and b in either order, or a new one (a, b) of type 0 and kind 12;
    // runsAtoB tells whether it runs a to b.
    int FindOrAdd(int a, int b, bool& runsAtoB);
    // For tracks: as FindOrAdd, then the segment's type is set (0 land, 1 sea).
    int FindOrAddTrack(int a, int b, int trackType, bool& runsAtoB);
    // For area outlines: a new segment gets type 5 (2 when unmarked is set); a found one is left.
    int FindOrAddOutline(int a, int b, bool unmarked, bool& runsAtoB);
    // Links segment index with the given one (no duplicates), then every segment listed at
    // point that is a neighbour of it, both ways. pointSegments: segment indices meeting at that point.
    void AddNeighbours(int index, int other);
    void LinkAtPoint(int index, const std::vector<int>& pointSegments);
    GeoTrackSegment* Get(int index);   // null outside the list
};

class CGeoTrackSegmentsList : public CGeoSegmentList
{
public:
    // Record "GeoTrackSegmentsList" with the array "geoTrackSegmentsList".
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

class CGeoAreaSegmentsList : public CGeoSegmentList
{
public:
    // Record "GoeAreaSegmentsList" with the array "geoAreaSegmentsList".
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};
