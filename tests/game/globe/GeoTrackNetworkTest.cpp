#include "game/globe/GeoGameStructItems.h"

#include <gtest/gtest.h>

namespace {
// Six areas: tracks 0-1 (land, two segments), 1-2 (sea), 2-3 (land); area 4 borders area 3, and
// area 5 touches nothing.
struct Network
{
    GeoGameStructItems store;

    Network()
    {
        store.geoAreasList.resize(6);
        bool forward = false;
        for (int p = 0; p < 5; ++p)
            store.geoPointsList.AddUnique(float(p * 10), 0);
        AddTrack(0, 1, false, {{0, 1}, {1, 2}});
        AddTrack(1, 2, true, {{2, 3}});
        AddTrack(2, 3, false, {{3, 4}});
        store.terNeighbors.records.resize(1);
        store.terNeighbors.records[0].ter1_index = 4;
        store.terNeighbors.records[0].ter2_index = 3;
        (void)forward;
    }

    void AddTrack(int a, int b, bool sea, std::initializer_list<std::pair<int, int>> points)
    {
        GeoTrack track;
        track.areaA = a;
        track.areaB = b;
        track.sea = sea;
        for (const auto& [p, q] : points) {
            bool forward = false;
            track.segments.push_back(
                store.geoTracksSegmentsList.FindOrAddTrack(p, q, sea ? SEGMENT_SEA_TRACK : SEGMENT_LAND_TRACK, forward));
        }
        const int index = static_cast<int>(store.geoTracksList.size());
        store.geoTracksList.push_back(track);
        store.geoAreasList[size_t(a)].AddTrack(index);
        store.geoAreasList[size_t(b)].AddTrack(index);
    }

    GeoTrack& Track(int i) { return store.geoTracksList[size_t(i)]; }
    int Kind(int segment) { return store.geoTracksSegmentsList[size_t(segment)].segmentState; }
    void SetState(int track, int state) { Track(track).SetTrackState(state, track, store.geoTracksSegmentsList); }
};
}   // namespace

TEST(GeoTrackNetwork, TrackStatesShowTheirLinesOnLandAndSea)
{
    Network n;
    struct Case { int state, land, sea; };
    const Case cases[] = {{0, 0, 6}, {1, 12, 12}, {2, 3, 9}, {3, 1, 7}, {4, 4, 10}, {5, 2, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        n.SetState(0, c.state);
        n.SetState(1, c.state);
        EXPECT_EQ(n.Track(0).trackState, c.state);
        EXPECT_EQ(n.Kind(0), c.land);
        EXPECT_EQ(n.Kind(1), c.land);
        EXPECT_EQ(n.Kind(2), c.sea);
    }
    // Highlighted: transparent until the highlight goes, then the state again.
    n.SetState(0, TRACK_DAMAGED);
    n.SetState(1, TRACK_WORKING);
    n.Track(0).HighlightTrack(true, 0, n.store.geoTracksSegmentsList);
    EXPECT_EQ(n.Kind(0), LINE_TRACK_TRANSPARENT);
    n.store.HighlightSeaTracks(1, true);
    EXPECT_EQ(n.Kind(2), LINE_SEA_TRACK_TRANSPARENT);
    n.store.HighlightSeaTracks(1, false);
    EXPECT_EQ(n.Kind(2), LINE_SEA_TRACK_WORKING);
    n.Track(0).HighlightTrack(false, 0, n.store.geoTracksSegmentsList);
    EXPECT_EQ(n.Kind(1), LINE_TRACK_DAMAGED);
}

TEST(GeoTrackNetwork, CutOffDamageAndRemoval)
{
    struct Case { int state, cutOff, damaged; };
    const Case cases[] = {{0, 4, 5}, {1, 1, 1}, {2, 4, 5}, {3, 3, 1}, {4, 4, 5}, {5, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Network n;
        n.SetState(0, c.state);
        n.Track(0).progress = 5000;
        n.Track(0).inConstruction = c.state == TRACK_UNDER_CONSTRUCTION;
        n.Track(0).CutOffTrack(0, n.store.geoTracksSegmentsList);
        EXPECT_EQ(n.Track(0).trackState, c.cutOff);
        EXPECT_EQ(n.Kind(0), GeoTrack::LineKindOfState(c.cutOff));
        if (c.state == TRACK_UNDER_CONSTRUCTION) {
            EXPECT_TRUE(n.Track(0).onHold);   // held, keeping its progress
            EXPECT_FALSE(n.Track(0).inConstruction);
            EXPECT_EQ(n.Track(0).progress, 5000);
        }
        n.SetState(0, c.state);
        n.Track(0).DamageTrack(0, n.store.geoTracksSegmentsList);
        EXPECT_EQ(n.Track(0).trackState, c.damaged);
    }
    Network n;
    n.SetState(2, TRACK_WORKING);
    n.Track(2).RemoveTrack(2, n.store.geoTracksSegmentsList);
    EXPECT_EQ(n.Track(2).trackState, TRACK_DAMAGED);
    EXPECT_EQ(n.Kind(3), LINE_TRACK_DAMAGED);

    // Every track of an area at once.
    n.SetState(0, TRACK_WORKING);
    n.SetState(1, TRACK_NOT_CONNECTED);
    n.store.DamageTracksOf(1);
    EXPECT_EQ(n.Track(0).trackState, TRACK_DAMAGED);
    EXPECT_EQ(n.Track(1).trackState, TRACK_DAMAGED);
    n.store.DamageTracksOf(99);   // no such area: nothing
}

TEST(GeoTrackNetwork, FindTrackEitherWay)
{
    Network n;
    EXPECT_EQ(n.store.FindTrack(1, 2), 1);
    EXPECT_EQ(n.store.FindTrack(2, 1), 1);
    EXPECT_EQ(n.store.FindTrack(3, 2), 2);
    EXPECT_EQ(n.store.FindTrack(0, 2), -1);
    EXPECT_EQ(n.store.FindTrack(-1, -1), -1);
}

TEST(GeoTrackNetwork, NetworkDownShowsWorkingTracksNotConnected)
{
    Network n;
    n.SetState(0, TRACK_WORKING);
    n.SetState(1, TRACK_WORKING);
    n.SetState(2, TRACK_UNDER_CONSTRUCTION);
    n.store.SetNetworkDown(true);
    EXPECT_TRUE(n.store.IsNetworkDown());
    EXPECT_EQ(n.Track(0).trackState, TRACK_NOT_CONNECTED);
    EXPECT_EQ(n.Kind(2), 10);   // sea, not connected
    EXPECT_EQ(n.Track(2).trackState, TRACK_UNDER_CONSTRUCTION);
    int upkeep[3] = {-1, -1, -1};
    n.store.GetTrackUpkeep(upkeep);
    EXPECT_EQ(upkeep[0], 0);   // no working track left to pay for

    n.store.SetNetworkDown(false);
    EXPECT_FALSE(n.store.IsNetworkDown());
    EXPECT_EQ(n.Track(0).trackState, TRACK_WORKING);
    EXPECT_EQ(n.Track(1).trackState, TRACK_WORKING);
    EXPECT_EQ(n.Kind(2), LINE_SEA_TRACK_WORKING);
    n.store.GetTrackUpkeep(upkeep);
    EXPECT_EQ(upkeep[0], 21);   // two working tracks: trunc(16^1.1)
}

TEST(GeoTrackNetwork, TrackUpkeepGrowsFasterThanTheTracks)
{
    struct Case { int tracks, human, cyborg, psionic; };
    const Case cases[] = {{0, 0, 0, 0}, {1, 9, 6, 5}, {10, 123, 92, 81}, {11, 137, 102, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks);
        int upkeep[3] = {};
        GeoGameStructItems::GetTrackUpkeep(c.tracks, upkeep);
        EXPECT_EQ(upkeep[0], c.human);
        EXPECT_EQ(upkeep[1], c.cyborg);
        EXPECT_EQ(upkeep[2], c.psionic);
    }
}

TEST(GeoTrackNetwork, NeighboursDistancesAndDamage)
{
    Network n;
    std::vector<AreaNeighbour> list;
    n.store.ListNeighbours(3, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].area, 2);   // the track first
    EXPECT_EQ(list[0].track, 2);
    EXPECT_EQ(list[1].area, 4);   // then the border neighbour
    EXPECT_EQ(list[1].track, -1);
    n.store.ListNeighbours(1, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[1].sea);
    n.store.ListNeighbours(77, list);
    EXPECT_TRUE(list.empty());

    n.store.BuildNeighbourLists();
    n.store.BuildNeighbourLists();   // no entry twice
    EXPECT_EQ(n.store.geoAreasList[3].neighbours.size(), 2u);
    EXPECT_EQ(n.store.geoAreasList[4].GetNeighbour(0), 3);
    EXPECT_TRUE(n.store.geoAreasList[5].neighbours.empty());

    // Only lowers: an area already nearer stops the walk there.
    n.store.geoAreasList[2].pmd = 0;
    n.store.ComputeDistances(1);
    const int expected[] = {1, 0, 0, 10000, 10000, 10000};
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(n.store.geoAreasList[size_t(a)].pmd, expected[a]) << a;
    // A negative value compares unsigned, as a distance larger than any.
    n.store.geoAreasList[2].pmd = -4;
    n.store.ComputeDistances(1);
    const int reached[] = {1, 0, 1, 2, 3, 10000};
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(n.store.geoAreasList[size_t(a)].pmd, reached[a]) << a;
    n.store.ComputeDistances(42);   // no such area: nothing

    for (int a : {1, 2, 3})
        n.store.geoAreasList[size_t(a)].conectivityMark = true;
    n.store.ComputeNetworkDamage(2);
    EXPECT_EQ(n.store.geoAreasList[2].networkDamage, 1.0f);   // area 3 lies further out
    n.store.ComputeNetworkDamage(4);
    EXPECT_EQ(n.store.geoAreasList[4].networkDamage, 0.0f);   // not connected
    n.store.geoAreasList[4].conectivityMark = true;
    n.store.ComputeNetworkDamage(3);
    EXPECT_EQ(n.store.geoAreasList[3].networkDamage, 1.0f);
}
