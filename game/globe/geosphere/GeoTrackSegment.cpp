/*
 * Keeps the reports of tracks and areas on each line segment and resolves them into the one line
 * kind that is drawn. ReportState stores a report under its reporter's id, then takes the lowest
 * kind for tracks or asks ResolveBorder for outlines, and marks the segment dirty on a change. The
 * list classes find or create segments by their end points and link those that meet, all by index,
 * so removing or reordering segments would break the references.
 */
#include "game/globe/geosphere/GeoTrackSegment.h"

#include <algorithm>

namespace {
// Territory border and region border of owners 1 (player), 2 (cultists) and 3 (starghosts).
constexpr int TERRITORY_BORDER[4] = {LINE_NONE, LINE_PLAYER_TERRITORY_BORDER, LINE_CULTIST_TERRITORY_BORDER,
                                     LINE_STARGHOST_TERRITORY_BORDER};
// A table is needed because the region kinds do not follow the owner numbers: owner 3 has kind 16,
// owner 1 has 17 and owner 2 has 18.
constexpr int REGION_BORDER[4] = {LINE_NONE, LINE_PLAYER_REGION_BORDER, LINE_CULTIST_REGION_BORDER,
                                  LINE_STARGHOST_REGION_BORDER};

bool IsTerritory(const StateStruct& entry)
{
    return entry.teritoryState == 3;
}

bool KnownOwner(int owner)
{
    return owner >= 0 && owner <= 3;
}

// The one entry that decides: its owner's territory or region border.
int OwnedEntryKind(const StateStruct& entry)
{
    // The owner indexes the tables directly, so callers must have checked that it lies in 0..3.
    return IsTerritory(entry) ? TERRITORY_BORDER[entry.teritoryOwner] : REGION_BORDER[entry.teritoryOwner];
}
}   // namespace

void GeoTrackSegment::SetType(int newType)
{
    type = newType;
    // Country border types keep the current kind. The dirty flag is not touched here.
    if (newType == SEGMENT_LAND_TRACK || newType == SEGMENT_SEA_TRACK)
        segmentState = LINE_TRACK_NOT_BUILT;
    else if (newType == SEGMENT_OUTLINE_UNMARKED || newType == SEGMENT_OUTLINE)
        segmentState = LINE_NONE;
}

void GeoTrackSegment::MarkByCountry(int country)
{
    // The first country to mark an outline makes it a country border; the same country marking it
    // again shows that both sides are its own. Marks 4 and 4 give a same-country line, marks 4 and
    // 7 leave a border. Other types are ignored.
    if (type == SEGMENT_OUTLINE_UNMARKED) {
        type = SEGMENT_COUNTRY_BORDER;
        markingCountry = country;
    } else if (type == SEGMENT_COUNTRY_BORDER && country == markingCountry) {
        type = SEGMENT_SAME_COUNTRY;
    }
}

bool GeoTrackSegment::IsNeighbourOf(const GeoTrackSegment& other) const
{
    // Counts how many of this segment's ends the other one has. (3, 5) and (5, 9) share one and
    // are neighbours; (3, 5) and (5, 3) share two and are the same line.
    const int shared = (pointA == other.pointA || pointA == other.pointB ? 1 : 0) +
                       (pointB == other.pointA || pointB == other.pointB ? 1 : 0);
    return shared == 1;
}

void GeoTrackSegment::ClearMesh()
{
    // Only the reference is dropped; the combined mesh itself is left alone.
    mesh = nullptr;
    first = 0;
    last = 0;
}

void GeoTrackSegment::ResolveBorder(int& kind, bool& newOrientation) const
{
    if (stateVector.empty()) {
        kind = LINE_NONE;
        newOrientation = false;
        return;
    }
    if (stateVector.size() == 1) {
        // An owner outside 0..3 has no border of its own: nothing is drawn for it.
        const StateStruct& e = stateVector[0];
        kind = (e.teritoryOwner >= 1 && e.teritoryOwner <= 3) ? OwnedEntryKind(e) : LINE_NONE;
        newOrientation = e.orientation;
        return;
    }
    // Two entries decide; more than two are resolved by the first two.
    const StateStruct& e1 = stateVector[0];
    // Entries stand in the order in which their reporters first reported, so the first two
    // reporters decide.
    const StateStruct& e2 = stateVector[1];
    const int o1 = e1.teritoryOwner, o2 = e2.teritoryOwner;
    const bool t1 = IsTerritory(e1), t2 = IsTerritory(e2);
    // Branches that set no orientation of their own keep the current one.
    newOrientation = orientation;
    if (o1 == o2) {
        if (o1 == 0 || !KnownOwner(o1)) {
            kind = LINE_NONE;
        } else if (t1 != t2) {
            // Between a territory and a mere region of one owner, the territory supplies both line
            // and direction.
            kind = TERRITORY_BORDER[o1];
            newOrientation = t1 ? e1.orientation : e2.orientation;
        } else {
            // Both sides are of the same rank here. One report of a region border is enough to
            // draw it; otherwise the line only separates areas.
            kind = (e1.state == LINE_REGION_BORDER || e2.state == LINE_REGION_BORDER) ? REGION_BORDER[o1]
                                                                                          : LINE_AREA_BORDER;
            // The higher territory state gives the direction, and a tie goes to the first entry.
            newOrientation = e1.teritoryState < e2.teritoryState ? e2.orientation : e1.orientation;
        }
        return;
    }
    if (!KnownOwner(o1) || !KnownOwner(o2)) {
        kind = LINE_AREA_BORDER;
        return;
    }
    if (o1 == 0 || o2 == 0) {
        // Against an unowned side the owned entry decides alone, as if it were the only report.
        const StateStruct& owned = o1 == 0 ? e2 : e1;
        kind = OwnedEntryKind(owned);
        newOrientation = owned.orientation;
        return;
    }
    if (o1 == 1) {   // (1, 2), (1, 3)
        // The player's territory is tested first and wins when both sides are territory. A rival's
        // line appears only where the rival has territory and the player does not.
        if (t1) {
            kind = LINE_PLAYER_TERRITORY_BORDER;
            newOrientation = e1.orientation;
        } else if (t2) {
            kind = TERRITORY_BORDER[o2];
            newOrientation = e2.orientation;
        } else {
            kind = LINE_PLAYER_REGION_BORDER;
            newOrientation = e2.orientation;
        }
        return;
    }
    if (o2 == 1) {   // (2, 1), (3, 1)
        if (t2) {
            kind = LINE_PLAYER_TERRITORY_BORDER;
            newOrientation = e2.orientation;
        } else if (t1) {
            kind = TERRITORY_BORDER[o1];
            newOrientation = e1.orientation;
        } else {
            kind = LINE_PLAYER_REGION_BORDER;
            newOrientation = e1.orientation;
        }
        return;
    }
    // (2, 3) and (3, 2): the starghosts' lines whichever side is territory.
    if (t2) {
        kind = LINE_STARGHOST_TERRITORY_BORDER;
        newOrientation = e2.orientation;
    } else if (t1) {
        kind = LINE_STARGHOST_TERRITORY_BORDER;
        newOrientation = e1.orientation;
    } else {
        kind = LINE_STARGHOST_REGION_BORDER;
        newOrientation = e1.orientation;
    }
}

void GeoTrackSegment::ReportState(int id, int state, int teritoryState, int teritoryOwner, bool reportOrientation,
                                  bool trackMode)
{
    auto entry = std::find_if(stateVector.begin(), stateVector.end(),
                              [id](const StateStruct& e) { return e.id == id; });
    if (entry == stateVector.end()) {
        stateVector.push_back(StateStruct{});
        // The append may have moved the storage, so the iterator is taken afresh.
        entry = stateVector.end() - 1;
        entry->id = id;
    }
    entry->state = state;
    entry->orientation = reportOrientation;
    entry->teritoryOwner = teritoryOwner;
    entry->teritoryState = teritoryState;

    int kind = LINE_TRACK_NOT_BUILT;
    if (trackMode) {
        // The lowest kind wins on a shared segment: one working track (0) and one damaged track
        // (2) draw it as working. Starting from 12 limits the result to track kinds.
        for (const StateStruct& e : stateVector)
            kind = std::min(kind, e.state);
    } else {
        bool newOrientation = orientation;
        ResolveBorder(kind, newOrientation);
        if (newOrientation != orientation) {
            orientation = newOrientation;
            dirty = true;
        }
    }
    // Kinds 0 to 4 shift by 6 to their sea forms, so under attack (3) becomes 9. Transparent and
    // not built pass unchanged.
    if (type == SEGMENT_SEA_TRACK && kind >= LINE_TRACK_WORKING && kind <= LINE_TRACK_NOT_CONNECTED)
        kind += LINE_SEA_TRACK_WORKING;
    if (kind != segmentState) {
        segmentState = kind;
        // The flag is only ever raised here, so a later report without a change does not hide an
        // earlier one.
        dirty = true;
    }
}

int CGeoSegmentList::FindOrAdd(int a, int b, bool& runsAtoB)
{
    for (size_t i = 0; i < size(); ++i) {
        const GeoTrackSegment& s = (*this)[i];
        if (s.pointA == a && s.pointB == b) {
            runsAtoB = true;
            return static_cast<int>(i);
        }
        if (s.pointA == b && s.pointB == a) {
            runsAtoB = false;
            return static_cast<int>(i);
        }
    }
    // Appending can move the segments, so pointers from Get must not be kept across this call.
    emplace_back(a, b);
    runsAtoB = true;
    return static_cast<int>(size()) - 1;
}

int CGeoSegmentList::FindOrAddTrack(int a, int b, int trackType, bool& runsAtoB)
{
    // A found segment is retyped as well: its kind returns to not built until the next report,
    // while its stored reports stay.
    const int index = FindOrAdd(a, b, runsAtoB);
    (*this)[static_cast<size_t>(index)].SetType(trackType);
    return index;
}

int CGeoSegmentList::FindOrAddOutline(int a, int b, bool unmarked, bool& runsAtoB)
{
    // The size tells whether a segment was appended. A found one keeps its type, so country marks
    // already made survive.
    const size_t before = size();
    const int index = FindOrAdd(a, b, runsAtoB);
    if (size() != before)
        back().SetType(unmarked ? SEGMENT_OUTLINE_UNMARKED : SEGMENT_OUTLINE);
    return index;
}

void CGeoSegmentList::AddNeighbours(int index, int other)
{
    GeoTrackSegment* s = Get(index);
    GeoTrackSegment* o = Get(other);
    // Bad indices, a segment paired with itself and segments without exactly one common end are
    // passed over, so LinkAtPoint can hand in the whole list of a point, including the segment
    // itself.
    if (!s || !o || index == other || !s->IsNeighbourOf(*o))
        return;
    // Each direction is checked on its own, so a half-made link is completed without duplicates.
    if (std::find(s->neighbours.begin(), s->neighbours.end(), other) == s->neighbours.end())
        s->neighbours.push_back(other);
    if (std::find(o->neighbours.begin(), o->neighbours.end(), index) == o->neighbours.end())
        o->neighbours.push_back(index);
}

void CGeoSegmentList::LinkAtPoint(int index, const std::vector<int>& pointSegments)
{
    for (int other : pointSegments)
        AddNeighbours(index, other);
}

GeoTrackSegment* CGeoSegmentList::Get(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= size())
        return nullptr;
    return &(*this)[static_cast<size_t>(index)];
}
