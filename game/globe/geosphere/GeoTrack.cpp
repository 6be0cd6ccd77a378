/*
 * Runs the life of a track: building, connection to the network, damage and highlight. State
 * changes go through SetTrackState, which stores the state and then reports the matching line kind
 * to each segment of the track. The segment list and the track's own index are passed in with each
 * call, because the index is the reporter id under which segments remember the track.
 */
#include "game/globe/geosphere/GeoTrack.h"

#include "game/globe/geosphere/GeoTrackSegment.h"

#include <cstddef>

int GeoTrack::LineKindOfState(int state)
{
    switch (state) {
    case TRACK_WORKING: return LINE_TRACK_WORKING;
    case TRACK_NOT_BUILT: return LINE_TRACK_NOT_BUILT;
    case TRACK_UNDER_ATTACK: return LINE_TRACK_UNDER_ATTACK;
    case TRACK_UNDER_CONSTRUCTION: return LINE_TRACK_UNDER_CONSTRUCTION;
    case TRACK_NOT_CONNECTED: return LINE_TRACK_NOT_CONNECTED;
    case TRACK_DAMAGED: return LINE_TRACK_DAMAGED;
    default: return LINE_TRACK_NOT_BUILT;
    }
}

namespace {
// Every segment of the track asks for the kind; a sea segment turns the first five into their sea
// forms itself.
void ReportKind(const GeoTrack& track, int kind, int index, CGeoSegmentList& segments)
{
    for (int s : track.segments)
        if (GeoTrackSegment* segment = segments.Get(s))
            segment->ReportState(index, kind, 0, 0, false, true);
}
}   // namespace

void GeoTrack::SetTrackState(int state, int index, CGeoSegmentList& segments)
{
    trackState = state;
    ReportKind(*this, LineKindOfState(state), index, segments);
}

void GeoTrack::RemoveTrack(int index, CGeoSegmentList& segments)
{
    SetTrackState(TRACK_DAMAGED, index, segments);
}

void GeoTrack::StartTrackWork(int index, CGeoSegmentList& segments)
{
    // The speed depends on the state the work starts from, so it is chosen before the state
    // changes below. A land track of cost 600 gets 10 a step when new and 20 when repaired.
    if (trackState == TRACK_NOT_BUILT)
        constructionSpeed = totalCost / (sea ? 180 : 60);
    else if (trackState == TRACK_DAMAGED)
        constructionSpeed = totalCost / (sea ? 90 : 30);
    Restart();
    SetTrackState(TRACK_UNDER_CONSTRUCTION, index, segments);
}

bool GeoTrack::TrackMinuteStep(int index, CGeoSegmentList& segments)
{
    if (trackState != TRACK_UNDER_CONSTRUCTION)
        return false;
    Advance();
    if (!IsComplete())
        return false;
    SetTrackState(TRACK_WORKING, index, segments);
    return true;
}

bool GeoTrack::ReachTrack(int index, CGeoSegmentList& segments)
{
    if (visited)
        return false;
    // The mark is set before the state is looked at, so a track that blocks the sweep is not tried
    // again either. It must be false again before the next sweep.
    visited = true;
    switch (trackState) {
    case TRACK_UNDER_CONSTRUCTION:
        Start();
        return true;
    case TRACK_NOT_CONNECTED:
        SetTrackState(TRACK_WORKING, index, segments);
        return true;
    case TRACK_WORKING:
    case TRACK_UNDER_ATTACK:
        return true;
    default:
        return false;
    }
}

void GeoTrack::CutOffTrack(int index, CGeoSegmentList& segments)
{
    if (trackState == TRACK_WORKING || trackState == TRACK_UNDER_ATTACK)
        SetTrackState(TRACK_NOT_CONNECTED, index, segments);
    else if (trackState == TRACK_UNDER_CONSTRUCTION)
        Hold();
}

void GeoTrack::DamageTrack(int index, CGeoSegmentList& segments)
{
    if (trackState == TRACK_WORKING || trackState == TRACK_UNDER_ATTACK || trackState == TRACK_NOT_CONNECTED)
        SetTrackState(TRACK_DAMAGED, index, segments);
    else if (trackState == TRACK_UNDER_CONSTRUCTION)
        SetTrackState(TRACK_NOT_BUILT, index, segments);
}

void GeoTrack::HighlightTrack(bool on, int index, CGeoSegmentList& segments)
{
    // The stored state is left alone, which lets switching off restore the line. The sea form is
    // chosen here because segments convert only kinds 0 to 4.
    if (on)
        ReportKind(*this, sea ? LINE_SEA_TRACK_TRANSPARENT : LINE_TRACK_TRANSPARENT, index, segments);
    else
        ReportKind(*this, LineKindOfState(trackState), index, segments);
}

GeoTrack* CGeoTracksList::Get(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= size())
        return nullptr;
    return &(*this)[static_cast<std::size_t>(index)];
}
