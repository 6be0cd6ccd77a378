// The track network rules of the globe structure store.
#include "game/globe/world/GeoGameStructItems.h"

#include <cmath>
#include <cstdint>

// Both orders are compared because a track keeps its ends in the direction its line was drawn. The
// first match wins, so of two tracks joining the same pair only the earlier is found. An index of
// -1 can match a track with an end in no area; IsTrackUsable then refuses that track.
int GeoGameStructItems::FindTrack(int areaA, int areaB) const
{
    for (size_t i = 0; i < geoTracksList.size(); ++i) {
        const GeoTrack& t = geoTracksList[i];
        if ((t.areaA == areaA && t.areaB == areaB) || (t.areaA == areaB && t.areaB == areaA))
            return static_cast<int>(i);
    }
    return -1;
}

// Swaps two states and leaves tracks in other states alone. Coming up turns every not connected
// track into a working one, whatever had put it in that state. Area marks and bases stay as they
// are until UpdateConnectivity runs, which reads the flag set here.
void GeoGameStructItems::SetNetworkDown(bool down)
{
    m_networkDown = down;
    const int from = down ? TRACK_WORKING : TRACK_NOT_CONNECTED;
    const int to = down ? TRACK_NOT_CONNECTED : TRACK_WORKING;
    for (size_t i = 0; i < geoTracksList.size(); ++i)
        if (geoTracksList[i].trackState == from)
            geoTracksList[i].SetTrackState(to, static_cast<int>(i), geoTracksSegmentsList);
}

// Takes the area's sea tracks in whatever state they are; HighlightBuildableTracks handles the
// land tracks and does look at the state.
void GeoGameStructItems::HighlightSeaTracks(int area, bool on)
{
    const SubTerritory* a = geoAreasList.GetArea(area);
    if (!a)
        return;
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

// Counts by state at the time of the call, so right after SetNetworkDown(true) the count is 0 and
// so is the upkeep.
void GeoGameStructItems::GetTrackUpkeep(int out[3]) const
{
    int working = 0;
    for (const GeoTrack& t : geoTracksList)
        if (t.trackState == TRACK_WORKING)
            ++working;
    GetTrackUpkeep(working, out);
}

// The power is truncated first and the shares are taken from that whole number, each truncated
// again. One track: 8 to the power 1.1 is about 9.85, so x is 9 and the result is 9, 6, 5. Two
// tracks: about 21.1, giving 21, 15, 13, more than twice the first amount because the exponent is
// above 1.
void GeoGameStructItems::GetTrackUpkeep(int workingTracks, int out[3])
{
    // The exponent is the single-precision value of 1.1.
    const float x = std::trunc(std::pow(8.0f * float(workingTracks), 1.1f));
    out[0] = static_cast<int>(x);
    out[1] = static_cast<int>(0.75f * x);
    out[2] = static_cast<int>(x * 0.66f);
}

// The same area can appear twice, once through a track and once through a border. The result is
// emptied even when the area index is invalid, so entries of an earlier call never remain.
void GeoGameStructItems::ListNeighbours(int area, std::vector<AreaNeighbour>& out) const
{
    out.clear();
    const SubTerritory* a = geoAreasList.GetArea(area);
    if (!a)
        return;
    for (int t : a->tracks) {
        if (t < 0 || static_cast<size_t>(t) >= geoTracksList.size())
            continue;
        const GeoTrack& track = geoTracksList[static_cast<size_t>(t)];
        // The end that is not this area. It is -1 when the track's far end lies in no area, so
        // users of the list look the index up before relying on it.
        out.push_back({track.areaA == area ? track.areaB : track.areaA, t, track.sea});
    }
    std::vector<int> borders;
    SubTerritory::NeighbourAreasFromTable(terNeighbors, area, borders);
    for (int n : borders)
        out.push_back({n, -1, false});
}

// Needs the tracks, their end areas and the neighbour table's indices in place, so it belongs
// after BuildStructures. ComputeDistances and ComputeNetworkDamage walk the lists filled here and
// find nothing before that.
void GeoGameStructItems::BuildNeighbourLists()
{
    std::vector<AreaNeighbour> entries;
    for (size_t i = 0; i < geoAreasList.size(); ++i) {
        ListNeighbours(static_cast<int>(i), entries);
        for (const AreaNeighbour& n : entries)
            geoAreasList[i].AddNeighbour(n.area, n.track, n.sea);
    }
}

// An area is walked again whenever a shorter way to it turns up. Say main borders B and C, and B
// borders C: B gets 1, C gets 2 through B, then main's own entry lowers C to 1 and C is walked
// once more. Each push strictly lowers a distance, so cycles end. Distances from an earlier main
// area must be reset before the call, or smaller old values survive.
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
        const int n = geoAreasList[static_cast<size_t>(step.area)].neighbours[step.next++].area;
        SubTerritory* neighbour = geoAreasList.GetArea(n);
        // Compared unsigned: a negative distance never counts as smaller.
        if (!neighbour || static_cast<uint32_t>(step.distance) >= static_cast<uint32_t>(neighbour->pmd))
            continue;
        const int distance = step.distance;
        neighbour->pmd = distance;
        stack.push_back({n, 0, neighbour->neighbours.size(), distance + 1});   // step may move
    }
}

// Counts the connected neighbours lying farther from the main area than this one. With a distance
// of 1 and connected neighbours at 0, 1, 2 and 2 the result is 2. It reads both the marks and the
// distances, so UpdateConnectivity and ComputeDistances must have run before. An area that is not
// connected gets 0.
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

// A result of 0 or more also proves that m_bases is set, which is why callers use the seam without
// a null test once they hold such an index.
int GeoGameStructItems::BaseOf(int area) const
{
    const SubTerritory* a = geoAreasList.GetArea(area);
    if (!a || !m_bases || a->baseIndex < 0 || a->baseIndex >= m_bases->Count())
        return -1;
    return a->baseIndex;
}

bool GeoGameStructItems::IsTrackUsable(int track, bool needConnected) const
{
    if (track < 0 || static_cast<size_t>(track) >= geoTracksList.size())
        return false;
    const GeoTrack& t = geoTracksList[static_cast<size_t>(track)];
    bool anyConnected = false;
    for (int end : {t.areaA, t.areaB}) {
        const SubTerritory* a = geoAreasList.GetArea(end);
        if (!a)
            return false;   // a track whose end is no area leads nowhere
        const int base = BaseOf(end);
        if (base >= 0 && m_bases->IsActive(base) && (m_bases->GetState(base) == 0 || m_bases->GetState(base) == 1))
            return false;
        // Tests the area's own index rather than BaseOf, so the ownership rule holds even when no
        // seam is set. An area without a base passes whoever owns it.
        if (a->baseIndex >= 0 && a->areaeOwner != AREA_PLAYER)
            return false;
        if (a->areaState == 1)
            return false;
        // Only gathered here; returning early on the first connected end would skip the checks on
        // the other one.
        anyConnected = anyConnected || a->conectivityMark;
    }
    return !needConnected || anyConnected;
}

namespace {
// This group and the one in IsRemovable share no state, so a track can be built or removed but not
// both. A state in neither group makes BuildOrRemoveTrack return 1.
bool IsBuildable(int state)
{
    return state == TRACK_NOT_BUILT || state == TRACK_UNDER_ATTACK || state == TRACK_DAMAGED;
}

bool IsRemovable(int state)
{
    return state == TRACK_WORKING || state == TRACK_NOT_CONNECTED;
}
}   // namespace

bool GeoGameStructItems::CanBuildTrack(int areaA, int areaB) const
{
    const int t = FindTrack(areaA, areaB);
    return t >= 0 && IsBuildable(geoTracksList[static_cast<size_t>(t)].trackState) && IsTrackUsable(t, true);
}

// Asks for no connected end, unlike building, so a track cut off from the main area can still be
// removed.
bool GeoGameStructItems::CanRemoveTrack(int areaA, int areaB) const
{
    const int t = FindTrack(areaA, areaB);
    return t >= 0 && IsRemovable(geoTracksList[static_cast<size_t>(t)].trackState) && IsTrackUsable(t, false);
}

// Applies the same two state and usability pairs as BuildOrRemoveTrack, so a change to the rules
// there must be repeated here. It stops at the first track that qualifies.
bool GeoGameStructItems::CanWorkOnTracksOf(int area) const
{
    const SubTerritory* a = geoAreasList.GetArea(area);
    if (!a || (a->baseIndex >= 0 && a->areaeOwner != AREA_PLAYER))
        return false;
    for (int t : a->tracks) {
        if (t < 0 || static_cast<size_t>(t) >= geoTracksList.size())
            continue;
        const int state = geoTracksList[static_cast<size_t>(t)].trackState;
        if ((IsBuildable(state) && IsTrackUsable(t, true)) || (IsRemovable(state) && IsTrackUsable(t, false)))
            return true;
    }
    return false;
}

int GeoGameStructItems::BuildOrRemoveTrack(int areaA, int areaB, bool affordable)
{
    const int t = FindTrack(areaA, areaB);
    if (t < 0)
        return 1;
    GeoTrack& track = geoTracksList[static_cast<size_t>(t)];
    if (IsBuildable(track.trackState) && IsTrackUsable(t, true)) {
        // Asked only once the work is known to be allowed, so 0 means that nothing but the cost
        // stands in the way.
        if (!affordable)
            return 0;
        track.StartTrackWork(t, geoTracksSegmentsList);
        // Without a seam both entries are -1, and the loops below pass over them without touching
        // m_bases.
        const int ends[2] = {BaseOf(track.areaA), BaseOf(track.areaB)};
        // Each pass serves the end bases that need it; an end skipped after a served one is
        // refreshed all the same.
        bool served = false;
        // With ends 3 and 7, if 3 is served and 7 needs nothing, both are refreshed; if only 7 is
        // served, 3 was passed before that and is not refreshed.
        for (int base : ends) {
            if (base < 0)
                continue;
            // The last test keeps a second track begun to the same base from placing another
            // terminal while the first is still under way.
            if (m_bases->IsActive(base) && !m_bases->IsOperational(base) && !m_bases->IsGettingTerminal(base)) {
                m_bases->PlaceTerminal(base);
                m_bases->Refresh(base);
                served = true;
            } else if (served) {
                m_bases->Refresh(base);
            }
        }
        // The flag starts afresh so that the port pass refreshes according to ports alone, not to
        // terminals placed above.
        if (track.sea) {
            served = false;
            for (int base : ends) {
                if (base < 0)
                    continue;
                if (m_bases->IsActive(base) && !m_bases->HasPort(base)) {
                    m_bases->PlacePort(base);
                    m_bases->Refresh(base);
                    served = true;
                } else if (served) {
                    m_bases->Refresh(base);
                }
            }
        }
        return 2;
    }
    if (IsRemovable(track.trackState) && IsTrackUsable(t, false)) {
        track.RemoveTrack(t, geoTracksSegmentsList);
        return 3;
    }
    return 1;
}

// Steps every track before returning, since stopping at the first finished one would cost the
// others a minute of work. Call it once per game minute.
bool GeoGameStructItems::TracksMinuteUpdate()
{
    bool anyFinished = false;
    for (size_t i = 0; i < geoTracksList.size(); ++i) {
        GeoTrack& track = geoTracksList[i];
        if (!track.TrackMinuteStep(static_cast<int>(i), geoTracksSegmentsList))
            continue;
        anyFinished = true;
        const int ends[2] = {BaseOf(track.areaA), BaseOf(track.areaB)};
        bool changed = false;
        for (int base : ends) {
            if (base < 0)
                continue;
            // The counterpart of the terminal placed when work began: the base starts to operate
            // when a track to it is finished. Inactive bases are left alone.
            if (m_bases->IsActive(base) && !m_bases->IsOperational(base)) {
                m_bases->MakeOperational(base);
                m_bases->Refresh(base);
                changed = true;
            } else if (changed) {
                m_bases->Refresh(base);
            }
        }
        if (track.sea) {
            changed = false;
            for (int base : ends) {
                if (base < 0)
                    continue;
                if (m_bases->IsActive(base) && !m_bases->IsPortReady(base)) {
                    m_bases->CompletePort(base);
                    m_bases->Refresh(base);
                    changed = true;
                } else if (changed) {
                    m_bases->Refresh(base);
                }
            }
        }
    }
    return anyFinished;
}

// The area must be valid, as it is used as an index unchecked; the caller tests the first one and
// the loop tests each later one. Border neighbours are marked but not pushed. If a track joins 0
// and 2, and 2 borders 5, all three become connected, yet 5's own tracks are followed only if some
// passable track leads there.
void GeoGameStructItems::ConnectFrom(int area)
{
    // Depth first in track-list order, as a recursion would go; an area's step connects it and
    // its border neighbours, then follows each track the sweep may pass.
    struct Step { int area; size_t next; };
    std::vector<Step> stack{{area, 0}};
    std::vector<int> borders;
    bool entering = true;
    while (!stack.empty()) {
        Step& step = stack.back();
        SubTerritory& a = geoAreasList[static_cast<size_t>(step.area)];
        // True only just after a push, so coming back to an area after a branch has ended resumes
        // its track list without marking its neighbours again.
        if (entering) {
            a.SetConnected(true);
            SubTerritory::NeighbourAreasFromTable(terNeighbors, step.area, borders);
            for (int n : borders)
                if (SubTerritory* neighbour = geoAreasList.GetArea(n))
                    neighbour->SetConnected(true);
            entering = false;
        }
        if (step.next >= a.tracks.size()) {
            stack.pop_back();
            continue;
        }
        const int t = a.tracks[step.next++];
        GeoTrack* track = geoTracksList.Get(t);
        if (!track || !track->ReachTrack(t, geoTracksSegmentsList))
            continue;
        const int other = track->areaA == step.area ? track->areaB : track->areaA;
        if (!geoAreasList.GetArea(other))
            continue;
        stack.push_back({other, 0});   // step may move
        entering = true;
    }
}

// The order matters: all marks and visited flags are cleared, the sweep sets them anew, then
// tracks and bases are adjusted to the result. Adjusting earlier would act on the marks of the
// last sweep.
void GeoGameStructItems::UpdateConnectivity(int mainArea)
{
    std::vector<int> borders;
    for (size_t i = 0; i < geoAreasList.size(); ++i) {
        geoAreasList[i].SetConnected(false);
        SubTerritory::NeighbourAreasFromTable(terNeighbors, static_cast<int>(i), borders);
        for (int n : borders)
            if (SubTerritory* neighbour = geoAreasList.GetArea(n))
                neighbour->SetConnected(false);
    }
    SubTerritory* main = geoAreasList.GetArea(mainArea);
    // With the network up the sweep marks the main area itself, so this decides the outcome only
    // while the network is down, when a main area of the player's stays connected alone.
    if (main && main->areaeOwner == AREA_PLAYER)
        main->SetConnected(true);
    for (GeoTrack& track : geoTracksList)
        track.visited = false;
    if (main && !m_networkDown)
        ConnectFrom(mainArea);
    // While the network is down no sweep has run, so every track counts as missed and is cut off.
    for (size_t i = 0; i < geoTracksList.size(); ++i)
        if (!geoTracksList[i].visited)
            geoTracksList[i].CutOffTrack(static_cast<int>(i), geoTracksSegmentsList);
    for (size_t i = 0; i < geoAreasList.size(); ++i) {
        const SubTerritory& a = geoAreasList[i];
        const int base = BaseOf(static_cast<int>(i));
        // Only capital areas drive their bases; others keep whatever connection they had.
        if (!a.capital || base < 0)
            continue;
        if (a.conectivityMark)
            m_bases->Connect(base);
        else
            m_bases->Disconnect(base);
    }
}

void GeoGameStructItems::HighlightBuildableTracks(int area, bool on)
{
    const SubTerritory* a = geoAreasList.GetArea(area);
    if (!a)
        return;
    for (int t : a->tracks) {
        GeoTrack* track = geoTracksList.Get(t);
        if (track && !track->sea && IsBuildable(track->trackState) && IsTrackUsable(t, true))
            track->HighlightTrack(on, t, geoTracksSegmentsList);
    }
}

void GeoGameStructItems::GetLaboratoryUpkeep(int out[3]) const
{
    // Set first so that the caller gets defined values when the seam is not asked.
    out[0] = out[1] = out[2] = 0;
    if (!m_networkDown && m_bases)
        m_bases->GetLaboratoryUpkeep(out);
}

// Stores a snapshot. Later changes to tracks, laboratories or the network state show in the totals
// only after another call.
void GeoGameStructItems::ComputeUpkeep()
{
    int tracks[3];
    int laboratories[3];
    GetTrackUpkeep(tracks);
    GetLaboratoryUpkeep(laboratories);
    for (int i = 0; i < 3; ++i)
        upkeep[i] = tracks[i] + laboratories[i];
}

int GeoGameStructItems::GetCapitalArea(int area) const
{
    const SubTerritory* a = geoAreasList.GetArea(area);
    if (!a)
        return -1;
    if (a->capital)
        return area;
    const SubCountry* country = countries.Find(a->countryIndex);
    if (!country)
        return -1;
    // Found by name, so the result can be an area without a base; ResourceIncome tests for that
    // separately.
    return geoAreasList.FindByTextId(country->capitol.GetBuffer());
}

namespace {
// Truncates toward zero; values a saved game can push past the int range stop at its ends.
int TruncToInt(float value)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, lands here too
    // and gives 0. The lower bound itself also enters and correctly gives INT32_MIN.
    if (!(value > -2147483648.0f))
        return value != value ? 0 : INT32_MIN;
    // Compared with 2 to the power 31 because a float cannot hold INT32_MAX exactly. Converting a
    // float outside the int range is undefined, so both ends are caught before the cast.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int>(value);
}
}   // namespace

int GeoGameStructItems::ResourceIncome(int kind) const
{
    int sum = 0;
    for (size_t i = 0; i < geoAreasList.size(); ++i) {
        const SubTerritory& a = geoAreasList[i];
        if (a.areaeOwner != AREA_PLAYER)
            continue;
        const int capital = GetCapitalArea(static_cast<int>(i));
        const SubTerritory* c = geoAreasList.GetArea(capital);
        // Either mark is enough: an area cut off on its own still yields while its capital is
        // connected.
        if (!a.conectivityMark && !(c && c->conectivityMark))
            continue;
        if (!a.HasResource(SubTerritory::PERMANENT) || a.GetResourceType(SubTerritory::PERMANENT) != kind)
            continue;
        // A capital without a base has no mining to give the yield.
        const int base = BaseOf(capital);
        if (base < 0)
            continue;
        // Truncated after each area, not once at the end. Yields of 5 and 5 with a factor of 0.5
        // give 2, then 4.5 cut to 4, where a single truncation would give 5.
        sum = TruncToInt(float(sum) + float(a.resourceYield) * m_bases->GetMiningFactor(base));
    }
    return sum;
}

void GeoGameStructItems::BaseIncome(int base, int out[3]) const
{
    out[0] = out[1] = out[2] = 0;
    if (!m_bases || base < 0 || base >= m_bases->Count())
        return;
    const SubTerritory* home = geoAreasList.GetArea(m_bases->GetArea(base));
    if (!home)
        return;
    // One factor, this base's, applies to every area of the country, whereas ResourceIncome looks
    // up the base of each area's capital.
    const float factor = m_bases->GetMiningFactor(base);
    for (const SubTerritory& a : geoAreasList) {
        if (a.areaeOwner != AREA_PLAYER || !a.HasResource(SubTerritory::PERMANENT) || a.countryIndex != home->countryIndex)
            continue;
        const int kind = a.GetResourceType(SubTerritory::PERMANENT);
        // The kind selects the output slot, so anything outside 1 to 3 would write past the array.
        if (kind < 1 || kind > 3)
            continue;
        // Truncated per area as in ResourceIncome: yields 10 and 7 of kind 2 with a factor of 0.5
        // leave 5, then 8, in out[1].
        out[kind - 1] = TruncToInt(float(out[kind - 1]) + float(a.resourceYield) * factor);
    }
}
