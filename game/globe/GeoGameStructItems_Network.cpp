// The track network rules of the globe structure store.
#include "game/globe/GeoGameStructItems.h"

#include <cmath>
#include <cstdint>

// The pair is unordered: a track stored as areas 3 and 7 is found for (7, 3) too.
int GeoGameStructItems::FindTrack(int areaA, int areaB) const
{
    for (size_t i = 0; i < geoTracksList.size(); ++i) {
        const GeoTrack& t = geoTracksList[i];
        if ((t.areaA == areaA && t.areaB == areaB) || (t.areaA == areaB && t.areaB == areaA))
            return static_cast<int>(i);
    }
    return -1;
}

// Moves tracks between the two states only; a track in any other state is passed over in both
// directions.
void GeoGameStructItems::SetNetworkDown(bool down)
{
    m_networkDown = down;
    const int from = down ? TRACK_WORKING : TRACK_NOT_CONNECTED;
    const int to = down ? TRACK_NOT_CONNECTED : TRACK_WORKING;
    for (size_t i = 0; i < geoTracksList.size(); ++i)
        if (geoTracksList[i].trackState == from)
            geoTracksList[i].SetTrackState(to, static_cast<int>(i), geoTracksSegmentsList);
}

void GeoGameStructItems::HighlightSeaTracks(int area, bool on)
{
    const SubTerritory* a = geoAreasList.GetArea(area);
    if (!a)
        return;
    // The area holds indices into geoTracksList, and Get gives null for one outside it, so such an
    // entry is skipped.
    for (int t : a->tracks)
        if (GeoTrack* track = geoTracksList.Get(t); track && track->sea)
            track->HighlightTrack(on, t, geoTracksSegmentsList);
}

void GeoGameStructItems::DamageTracksOf(int area)
{
    const SubTerritory* a = geoAreasList.GetArea(area);
    if (!a)
        return;
    for (int t : a->tracks)
        if (GeoTrack* track = geoTracksList.Get(t))
            track->DamageTrack(t, geoTracksSegmentsList);
}

// Counts the working tracks and leaves the price to the static overload, so a forecast for another
// number follows the same formula.
void GeoGameStructItems::GetTrackUpkeep(int out[3]) const
{
    int working = 0;
    for (const GeoTrack& t : geoTracksList)
        if (t.trackState == TRACK_WORKING)
            ++working;
    GetTrackUpkeep(working, out);
}

// The cost grows faster than the number of tracks because the exponent is above 1. The other two
// shares are taken from the already truncated value: one track gives 8 to the power 1.1, about
// 9.85, cut to 9, then 6.75 and 5.94, so the result is (9, 6, 5).
void GeoGameStructItems::GetTrackUpkeep(int workingTracks, int out[3])
{
    // The exponent is the single-precision value of 1.1.
    const float x = std::trunc(std::pow(8.0f * float(workingTracks), 1.1f));
    out[0] = static_cast<int>(x);
    out[1] = static_cast<int>(0.75f * x);
    out[2] = static_cast<int>(x * 0.66f);
}

void GeoGameStructItems::ListNeighbours(int area, std::vector<AreaNeighbour>& out) const
{
    // Cleared before the area is checked, so an unknown area gives an empty list rather than the
    // previous one.
    out.clear();
    const SubTerritory* a = geoAreasList.GetArea(area);
    if (!a)
        return;
    for (int t : a->tracks) {
        if (t < 0 || static_cast<size_t>(t) >= geoTracksList.size())
            continue;
        const GeoTrack& track = geoTracksList[static_cast<size_t>(t)];
        // Gives the far end: a track stored as 3 and 7, listed for area 7, yields 3.
        out.push_back({track.areaA == area ? track.areaB : track.areaA, t, track.sea});
    }
    std::vector<int> borders;
    SubTerritory::NeighbourAreasFromTable(terNeighbors, area, borders);
    for (int n : borders)
        out.push_back({n, -1, false});
}

void GeoGameStructItems::BuildNeighbourLists()
{
    std::vector<AreaNeighbour> entries;
    for (size_t i = 0; i < geoAreasList.size(); ++i) {
        ListNeighbours(static_cast<int>(i), entries);
        for (const AreaNeighbour& n : entries)
            geoAreasList[i].AddNeighbour(n.area, n.track, n.sea);
    }
}

// Needs the neighbour lists built and the old distances reset high or negative, since a smaller
// leftover value blocks the walk. An area can be visited again when a shorter way turns up: with
// main area M listing A then B, and A also joined to B, B first gets 2 through A and later 1
// straight from M.
void GeoGameStructItems::ComputeDistances(int mainArea)
{
    SubTerritory* main = geoAreasList.GetArea(mainArea);
    if (!main)
        return;
    main->pmd = 0;
    // Depth first in the order of the neighbour lists, as a recursion would go; each step takes its
    // distance and list length when it begins.
    struct Step { int area; size_t next; size_t length; int distance; };
    std::vector<Step> stack{{mainArea, 0, main->neighbours.size(), 1}};
    while (!stack.empty()) {
        Step& step = stack.back();
        if (step.next >= step.length) {
            stack.pop_back();
            continue;
        }
        // The cursor moves on before anything is pushed, so this step resumes with its next
        // neighbour once the deeper ones are done.
        const int n = geoAreasList[static_cast<size_t>(step.area)].neighbours[step.next++].area;
        // A distance of -1 reads as 4294967295 in the unsigned comparison, so the first visit
        // replaces it.
        SubTerritory* neighbour = geoAreasList.GetArea(n);
        // Compared unsigned: a negative distance never counts as smaller.
        if (!neighbour || static_cast<uint32_t>(step.distance) >= static_cast<uint32_t>(neighbour->pmd))
            continue;
        const int distance = step.distance;
        neighbour->pmd = distance;
        stack.push_back({n, 0, neighbour->neighbours.size(), distance + 1});   // step may move
    }
}

// Counts marked neighbours lying farther from the main area, so the distances must be computed
// first. A marked area at distance 2 with marked neighbours at 1, 3 and 3 gets 2; an unmarked area
// gets 0.
void GeoGameStructItems::ComputeNetworkDamage(int area)
{
    SubTerritory* a = geoAreasList.GetArea(area);
    if (!a)
        return;
    int count = 0;
    if (a->conectivityMark) {
        for (const AreaNeighbour& n : a->neighbours) {
            const SubTerritory* other = geoAreasList.GetArea(n.area);
            if (other && other->conectivityMark && other->pmd > a->pmd)
                ++count;
        }
    }
    a->networkDamage = static_cast<float>(count);
}
