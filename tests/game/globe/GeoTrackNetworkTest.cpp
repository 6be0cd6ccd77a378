/*
 * Exercises the network of tracks between areas: the states of a track and the lines drawn for
 * them, building, repair and removal, the sweep that marks which areas are connected to the main
 * area, and the upkeep and income that follow. Network sets up areas and tracks alone;
 * PlayerNetwork adds bases and runs a first sweep. Connectivity is stored in the areas and changes
 * when UpdateConnectivity runs, so tests that alter a track state sweep again before they check
 * it. Base actions go through TestBases, which logs them so that their order can be compared.
 */
#include "game/globe/world/GeoGameStructItems.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
// Six areas: tracks 0-1 (land, two segments), 1-2 (sea), 2-3 (land); area 4 borders area 3, and
// area 5 touches nothing.
struct Network
{
    // Segments are numbered as they are added: track 0 owns segments 0 and 1, track 1 owns segment
    // 2 and track 2 owns segment 3. The numbers passed to Kind in the tests rest on this.
    GeoGameStructItems store;

    Network()
    {
        // Must come before AddTrack, which writes the track's index into the areas at both ends.
        store.geoAreasList.resize(6);
        bool forward = false;
        // Five points on the equator, 10 degrees apart. That is too far for any two to be merged,
        // so point p gets index p and the pairs below can name points directly.
        for (int p = 0; p < 5; ++p)
            store.geoPointsList.AddUnique(float(p * 10), 0);
        AddTrack(0, 1, false, {{0, 1}, {1, 2}});
        AddTrack(1, 2, true, {{2, 3}});
        AddTrack(2, 3, false, {{3, 4}});
        store.terNeighbors.records.resize(1);
        // The border pair is given by index, as the areas here have no names to look up.
        store.terNeighbors.records[0].ter1_index = 4;
        store.terNeighbors.records[0].ter2_index = 3;
        (void)forward;
    }

    // Adds a track from area a to area b along the given point pairs. Segments are found or added
    // in the shared list, with a type that matches land or sea, and both end areas learn the
    // track's index.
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
        // Taken before the push, when the size is still the position the new track will get.
        const int index = static_cast<int>(store.geoTracksList.size());
        store.geoTracksList.push_back(track);
        store.geoAreasList[size_t(a)].AddTrack(index);
        store.geoAreasList[size_t(b)].AddTrack(index);
    }

    GeoTrack& Track(int i) { return store.geoTracksList[size_t(i)]; }
    // The line a segment is drawn with, which is what the LINE_ constants are compared against.
    int Kind(int segment) { return store.geoTracksSegmentsList[size_t(segment)].segmentState; }
    // Goes through SetTrackState with the segment list, so that the lines follow the state;
    // writing trackState alone would leave them as they were.
    void SetState(int track, int state) { Track(track).SetTrackState(state, track, store.geoTracksSegmentsList); }
};
}   // namespace

TEST(GeoTrackNetwork, TrackStatesShowTheirLinesOnLandAndSea)
{
    Network n;
    struct Case { int state, land, sea; };
    // A sea line is the land line plus 6, as in 3 and 9, except for state 1, where both show 12.
    // The cases run on one network, so each state must fully replace the lines of the one before.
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
    // Highlighting changes the lines and leaves trackState alone, which is why the right line can
    // be restored afterwards without the caller remembering it.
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
    // Cutting off turns states 0, 2 and 4 into 4 and leaves 1, 3 and 5 as they are. Damage gives
    // 5, but states 1 and 3 end as 1: a track that was not finished has nothing to repair and
    // falls back to not built.
    const Case cases[] = {{0, 4, 5}, {1, 1, 1}, {2, 4, 5}, {3, 3, 1}, {4, 4, 5}, {5, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // A new network per row, so that a hold or progress left by one case cannot reach the
        // next.
        Network n;
        n.SetState(0, c.state);
        n.Track(0).progress = 5000;
        // SetState does not start work as a build order does, so the construction fields are
        // filled in by hand.
        n.Track(0).inConstruction = c.state == TRACK_UNDER_CONSTRUCTION;
        n.Track(0).CutOffTrack(0, n.store.geoTracksSegmentsList);
        EXPECT_EQ(n.Track(0).trackState, c.cutOff);
        EXPECT_EQ(n.Kind(0), GeoTrack::LineKindOfState(c.cutOff));
        if (c.state == TRACK_UNDER_CONSTRUCTION) {
            EXPECT_TRUE(n.Track(0).onHold);   // held, keeping its progress
            EXPECT_FALSE(n.Track(0).inConstruction);
            EXPECT_EQ(n.Track(0).progress, 5000);
        }
        // Puts the row's state back, since the damage column also starts from it and not from the
        // result of the cut.
        n.SetState(0, c.state);
        n.Track(0).DamageTrack(0, n.store.geoTracksSegmentsList);
        EXPECT_EQ(n.Track(0).trackState, c.damaged);
    }
    Network n;
    n.SetState(2, TRACK_WORKING);
    n.Track(2).RemoveTrack(2, n.store.geoTracksSegmentsList);
    // A removed track is left damaged and not unbuilt, so ordering it again counts as a repair,
    // which takes half the time.
    EXPECT_EQ(n.Track(2).trackState, TRACK_DAMAGED);
    EXPECT_EQ(n.Kind(3), LINE_TRACK_DAMAGED);

    // Every track of an area at once.
    n.SetState(0, TRACK_WORKING);
    n.SetState(1, TRACK_NOT_CONNECTED);
    // Area 1 is the end of track 0 and the start of track 1, so both are hit, whichever end it is.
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
    // Areas 0 and 2 are joined by way of area 1, but just a direct track counts.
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
    // Construction is not affected by the network going down; only the working tracks change.
    EXPECT_EQ(n.Track(2).trackState, TRACK_UNDER_CONSTRUCTION);
    // Filled with -1 so that a zero afterwards proves the call wrote it.
    int upkeep[3] = {-1, -1, -1};
    n.store.GetTrackUpkeep(upkeep);
    EXPECT_EQ(upkeep[0], 0);   // no working track left to pay for

    n.store.SetNetworkDown(false);
    EXPECT_FALSE(n.store.IsNetworkDown());
    // Bringing the network back restores the working state by itself, without a sweep in between.
    EXPECT_EQ(n.Track(0).trackState, TRACK_WORKING);
    EXPECT_EQ(n.Track(1).trackState, TRACK_WORKING);
    EXPECT_EQ(n.Kind(2), LINE_SEA_TRACK_WORKING);
    n.store.GetTrackUpkeep(upkeep);
    EXPECT_EQ(upkeep[0], 21);   // two working tracks: trunc(16^1.1)
}

TEST(GeoTrackNetwork, TrackUpkeepGrowsFasterThanTheTracks)
{
    struct Case { int tracks, human, cyborg, psionic; };
    // The first column is 8 per track, raised to the power 1.1 and cut to a whole number: ten
    // tracks give 80^1.1 = 123.99, so 123. The other two fit 0.75 and 0.66 of that whole number,
    // again cut: 92.25 gives 92 and 81.18 gives 81.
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
    // The same vector is passed again and still holds two entries, so the call replaces the former
    // contents. Area 1 has track 0 by land and track 1 by sea, in that order.
    n.store.ListNeighbours(1, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[1].sea);
    n.store.ListNeighbours(77, list);
    EXPECT_TRUE(list.empty());

    n.store.BuildNeighbourLists();
    n.store.BuildNeighbourLists();   // no entry twice
    EXPECT_EQ(n.store.geoAreasList[3].neighbours.size(), 2u);
    // The border pair was stored as (4, 3), and both areas see each other through it.
    EXPECT_EQ(n.store.geoAreasList[4].GetNeighbour(0), 3);
    EXPECT_TRUE(n.store.geoAreasList[5].neighbours.empty());

    // Only lowers: an area already nearer stops the walk there.
    n.store.geoAreasList[2].pmd = 0;
    // The walk starts at area 1 with 0 and gives area 0 the value 1. Area 2 already has 0, which
    // is less than the 1 it would get, so the walk goes no further and areas 3 and 4 keep 10000.
    n.store.ComputeDistances(1);
    const int expected[] = {1, 0, 0, 10000, 10000, 10000};
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(n.store.geoAreasList[size_t(a)].pmd, expected[a]) << a;
    // A negative value compares unsigned, as a distance larger than any.
    n.store.geoAreasList[2].pmd = -4;
    n.store.ComputeDistances(1);
    // Area 2 now accepts 1, so the walk passes on: area 3 gets 2 over its track and area 4 gets 3
    // over the border. Area 5 has no neighbour and is not reached.
    const int reached[] = {1, 0, 1, 2, 3, 10000};
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(n.store.geoAreasList[size_t(a)].pmd, reached[a]) << a;
    n.store.ComputeDistances(42);   // no such area: nothing

    for (int a : {1, 2, 3})
        n.store.geoAreasList[size_t(a)].conectivityMark = true;
    // Uses the distances left by the walk above, 1 for area 2 and 2 for area 3, together with the
    // connectivity marks just set by hand.
    n.store.ComputeNetworkDamage(2);
    EXPECT_EQ(n.store.geoAreasList[2].networkDamage, 1.0f);   // area 3 lies further out
    n.store.ComputeNetworkDamage(4);
    EXPECT_EQ(n.store.geoAreasList[4].networkDamage, 0.0f);   // not connected
    n.store.geoAreasList[4].conectivityMark = true;
    // Area 4, at distance 3, is now connected and lies beyond area 3, so area 3 gets the value
    // that area 2 had before.
    n.store.ComputeNetworkDamage(3);
    EXPECT_EQ(n.store.geoAreasList[3].networkDamage, 1.0f);
}

namespace {
// Bases as the network sees them, one per area of the fixture; records what the network asks.
struct TestBases : CGeoBasesSeam
{
    // By default a base is active and operational, which is state 3, and belongs to no area. The
    // tests use state 1 for a base being set up and 2 for one waiting for its track.
    struct Base { bool active = true; int area = -1; float mining = 1.0f; int state = 3; bool terminal = false; bool port = false; bool portReady = false; };
    std::vector<Base> bases = std::vector<Base>(6);
    std::vector<std::string> calls;
    int labUpkeep[3] = {7, 5, 3};

    int Count() const override { return static_cast<int>(bases.size()); }
    bool IsActive(int b) const override { return bases[size_t(b)].active; }
    int GetArea(int b) const override { return bases[size_t(b)].area; }
    float GetMiningFactor(int b) const override { return bases[size_t(b)].mining; }
    int GetState(int b) const override { return bases[size_t(b)].state; }
    bool IsOperational(int b) const override { return bases[size_t(b)].state == 3; }
    bool IsGettingTerminal(int b) const override { return bases[size_t(b)].terminal; }
    bool HasPort(int b) const override { return bases[size_t(b)].port; }
    bool IsPortReady(int b) const override { return bases[size_t(b)].portReady; }
    void PlaceTerminal(int b) override { bases[size_t(b)].terminal = true; Log("terminal", b); }
    void PlacePort(int b) override { bases[size_t(b)].port = true; Log("port", b); }
    void MakeOperational(int b) override { bases[size_t(b)].state = 3; Log("operational", b); }
    void CompletePort(int b) override { bases[size_t(b)].portReady = true; Log("port ready", b); }
    void Refresh(int b) override { Log("refresh", b); }
    void Connect(int b) override { Log("connect", b); }
    void Disconnect(int b) override { Log("disconnect", b); }
    // The parameter is really a pointer, so the caller has to supply room for three numbers.
    void GetLaboratoryUpkeep(int out[3]) const override
    {
        for (int i = 0; i < 3; ++i)
            out[i] = labUpkeep[i];
    }
    void Log(const char* what, int b) { calls.push_back(std::string(what) + " " + std::to_string(b)); }
};

// The six areas of Network all the player's, each with an operational capital base; area 0 is the
// main area.
struct PlayerNetwork : Network
{
    TestBases bases;

    PlayerNetwork()
    {
        for (int a = 0; a < 6; ++a) {
            SubTerritory& area = store.geoAreasList[size_t(a)];
            area.areaeOwner = AREA_PLAYER;
            area.baseIndex = a;
            area.capital = true;
            bases.bases[size_t(a)].area = a;
        }
        // The areas are filled in before this, because the sweep on the next line reads their
        // owners and tells their bases to connect or disconnect.
        store.SetBasesSeam(&bases);
        store.UpdateConnectivity(0);
    }

    bool Connected(int area) { return store.geoAreasList[size_t(area)].conectivityMark; }
    // Stops at the first minute in which a track is finished, leaving the rest of the count
    // unused. A result of count + 1 means that nothing was finished: Minutes(50) gives 51 after 50
    // idle or unfinished minutes.
    int Minutes(int count)   // minute updates until the first that finishes a track, or count
    {
        for (int m = 1; m <= count; ++m)
            if (store.TracksMinuteUpdate())
                return m;
        return count + 1;
    }
};
}   // namespace

TEST(GeoTrackNetwork, BuildingATrackConnectsTheFarArea)
{
    PlayerNetwork n;
    EXPECT_TRUE(n.Connected(0));
    EXPECT_FALSE(n.Connected(1));
    // The results used in these tests are 0 when the order cannot be paid, 1 when there is nothing
    // to do, 2 when building or repair has begun and 3 when a track was removed.
    EXPECT_EQ(n.store.BuildOrRemoveTrack(0, 2, true), 1);   // no track between them
    EXPECT_EQ(n.store.BuildOrRemoveTrack(2, 3, true), 1);   // neither end connected
    EXPECT_EQ(n.store.BuildOrRemoveTrack(1, 0, false), 0);  // cannot pay: nothing changes
    EXPECT_EQ(n.Track(0).trackState, TRACK_NOT_BUILT);

    // Drops the entries logged by the sweep in the constructor, so that the check below sees those
    // of the build order alone.
    n.bases.calls.clear();
    EXPECT_TRUE(n.store.CanBuildTrack(0, 1));
    // The areas are given far end first, and the order is still accepted: one connected end
    // suffices, whichever is named first.
    EXPECT_EQ(n.store.BuildOrRemoveTrack(1, 0, true), 2);
    EXPECT_EQ(n.Track(0).trackState, TRACK_UNDER_CONSTRUCTION);
    EXPECT_EQ(n.Kind(0), LINE_TRACK_UNDER_CONSTRUCTION);
    EXPECT_TRUE(n.bases.calls.empty());   // both bases operational: no terminal
    EXPECT_FALSE(n.store.CanBuildTrack(0, 1));
    EXPECT_EQ(n.store.BuildOrRemoveTrack(0, 1, true), 1);   // under construction: nothing to do

    // A new land track takes 60 minutes, and the minute that completes it is counted.
    EXPECT_EQ(n.Minutes(100), 60);
    EXPECT_EQ(n.Track(0).trackState, TRACK_WORKING);
    EXPECT_EQ(n.Kind(1), LINE_TRACK_WORKING);
    EXPECT_FALSE(n.Connected(1));   // until the next sweep
    n.bases.calls.clear();
    n.store.UpdateConnectivity(0);
    EXPECT_TRUE(n.Connected(1));
    EXPECT_FALSE(n.Connected(2));   // behind a track not built
    // The sweep reports to the bases in area order and tells each one its condition, even where
    // nothing changed, as for areas 2 to 5.
    const std::vector<std::string> expected = {"connect 0", "connect 1", "disconnect 2", "disconnect 3",
                                               "disconnect 4", "disconnect 5"};
    EXPECT_EQ(n.bases.calls, expected);
}

TEST(GeoTrackNetwork, SweepConnectsBorderNeighboursAndWorksNotConnectedTracks)
{
    PlayerNetwork n;
    // Three states that let the sweep pass: working, not connected and under attack. Passing turns
    // the middle one back into working but leaves an attack as it is.
    n.SetState(0, TRACK_WORKING);
    n.SetState(1, TRACK_NOT_CONNECTED);
    n.SetState(2, TRACK_UNDER_ATTACK);
    n.store.UpdateConnectivity(0);
    for (int a = 0; a < 5; ++a)
        EXPECT_TRUE(n.Connected(a)) << a;   // area 4 through its border with area 3
    EXPECT_FALSE(n.Connected(5));
    EXPECT_EQ(n.Track(1).trackState, TRACK_WORKING);
    EXPECT_EQ(n.Track(2).trackState, TRACK_UNDER_ATTACK);

    // A damaged track stops the sweep; the tracks behind it are cut off.
    n.SetState(1, TRACK_DAMAGED);
    // A value other than zero, so that the reset of an area that loses its connection can be seen.
    n.store.geoAreasList[3].pmc = 5;
    n.store.UpdateConnectivity(0);
    EXPECT_TRUE(n.Connected(1));
    EXPECT_FALSE(n.Connected(2));
    EXPECT_EQ(n.store.geoAreasList[3].pmc, 0);
    EXPECT_EQ(n.Track(2).trackState, TRACK_NOT_CONNECTED);
    EXPECT_EQ(n.Kind(3), LINE_TRACK_NOT_CONNECTED);

    // With the network down, a main area that is not the player's connects nothing.
    n.store.geoAreasList[0].areaeOwner = AREA_CULTISTS;
    n.store.SetNetworkDown(true);
    n.store.UpdateConnectivity(0);
    for (int a = 0; a < 6; ++a)
        EXPECT_FALSE(n.Connected(a)) << a;
    n.store.UpdateConnectivity(-1);   // no such area: everything disconnected, no crash
}

TEST(GeoTrackNetwork, RemovalAndRepair)
{
    PlayerNetwork n;
    n.SetState(0, TRACK_WORKING);
    n.store.UpdateConnectivity(0);
    EXPECT_TRUE(n.store.CanRemoveTrack(0, 1));
    // The last argument says whether the order can be paid. Here it is false and the removal still
    // goes through.
    EXPECT_EQ(n.store.BuildOrRemoveTrack(0, 1, false), 3);   // removal costs nothing
    EXPECT_EQ(n.Track(0).trackState, TRACK_DAMAGED);
    EXPECT_EQ(n.Kind(0), LINE_TRACK_DAMAGED);
    EXPECT_EQ(n.store.BuildOrRemoveTrack(0, 1, true), 2);   // repair
    // Repair takes half as long as building: 30 minutes against 60 on land.
    EXPECT_EQ(n.Minutes(100), 30);
    EXPECT_EQ(n.Track(0).trackState, TRACK_WORKING);
}

TEST(GeoTrackNetwork, SeaTracksTakeLongerAndGetPorts)
{
    struct Case { int from, minutes; };
    // By sea both times are three times those on land: 180 minutes to build and 90 to repair.
    const Case cases[] = {{TRACK_NOT_BUILT, 180}, {TRACK_DAMAGED, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        PlayerNetwork n;
        n.SetState(0, TRACK_WORKING);
        n.SetState(1, c.from);
        // Connects area 1 over track 0. Without this sweep neither end of the sea track would be
        // connected and the order would be refused.
        n.store.UpdateConnectivity(0);
        n.bases.bases[1].port = true;   // area 1 has its port; area 2 gets one
        n.bases.calls.clear();
        EXPECT_EQ(n.store.BuildOrRemoveTrack(1, 2, true), 2);
        const std::vector<std::string> placed = {"port 2", "refresh 2"};
        EXPECT_EQ(n.bases.calls, placed);
        // Marks the older port as finished, so that completing the track has just area 2's port
        // left to complete.
        n.bases.bases[1].portReady = true;
        n.bases.calls.clear();
        EXPECT_EQ(n.Minutes(1000), c.minutes);
        const std::vector<std::string> completed = {"port ready 2", "refresh 2"};
        EXPECT_EQ(n.bases.calls, completed);
    }
}

TEST(GeoTrackNetwork, BaseBeingSetUpBlocksItsTracksUntilItWaits)
{
    PlayerNetwork n;
    // A base in state 1 blocks the tracks that end in its area, even when no connection is asked
    // for.
    n.bases.bases[1].state = 1;
    EXPECT_FALSE(n.store.IsTrackUsable(0, false));
    EXPECT_FALSE(n.store.CanBuildTrack(0, 1));
    EXPECT_EQ(n.store.BuildOrRemoveTrack(0, 1, true), 1);
    n.bases.bases[1].active = false;   // an inactive base does not block
    EXPECT_TRUE(n.store.IsTrackUsable(0, true));
    n.bases.bases[1].active = true;

    // In state 2 the base waits for a track. The order places a terminal there, and the track's
    // completion makes the base operational.
    n.bases.bases[1].state = 2;
    n.bases.calls.clear();
    EXPECT_EQ(n.store.BuildOrRemoveTrack(0, 1, true), 2);
    const std::vector<std::string> placed = {"terminal 1", "refresh 1"};
    EXPECT_EQ(n.bases.calls, placed);
    n.bases.calls.clear();
    EXPECT_EQ(n.Minutes(100), 60);
    const std::vector<std::string> finished = {"operational 1", "refresh 1"};
    EXPECT_EQ(n.bases.calls, finished);
    EXPECT_EQ(n.bases.bases[1].state, 3);

    // The far end waiting and the near one being served first: the near end is refreshed too.
    n.bases.bases[0].state = 2;
    n.bases.bases[1].state = 2;
    n.bases.bases[1].terminal = true;   // already getting one
    n.bases.bases[0].terminal = false;
    // Track 0 was finished above, so it is damaged to make another order possible.
    n.SetState(0, TRACK_DAMAGED);
    n.bases.calls.clear();
    EXPECT_EQ(n.store.BuildOrRemoveTrack(0, 1, true), 2);
    // Base 1 already has its terminal on the way and is only refreshed, while base 0 is given one
    // first.
    const std::vector<std::string> served = {"terminal 0", "refresh 0", "refresh 1"};
    EXPECT_EQ(n.bases.calls, served);
}

TEST(GeoTrackNetwork, TrackUsability)
{
    struct Case { const char* name; int area; int owner; int areaState; int baseIndex; bool connectedNeeded, usable; };
    // Ownership matters where the area has a base: the second row fails although no connection is
    // needed, and the third passes with no base. An index beyond the list of bases is treated as
    // no base, so the last row passes too.
    const Case cases[] = {
        {"player areas", 1, AREA_PLAYER, 0, 1, true, true},
        {"a base not the player's", 1, AREA_CULTISTS, 0, 1, false, false},
        {"no base, not the player's", 1, AREA_CULTISTS, 0, -1, true, true},
        {"blocked area", 1, AREA_PLAYER, 1, 1, false, false},
        {"base index past the list", 1, AREA_PLAYER, 0, 99, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerNetwork n;
        SubTerritory& area = n.store.geoAreasList[size_t(c.area)];
        area.areaeOwner = c.owner;
        area.areaState = c.areaState;
        area.baseIndex = c.baseIndex;
        EXPECT_EQ(n.store.IsTrackUsable(0, c.connectedNeeded), c.usable);
    }
    PlayerNetwork n;
    // Track 2 joins areas 2 and 3, which the first sweep left unconnected; the same track passes
    // once that demand is dropped.
    EXPECT_FALSE(n.store.IsTrackUsable(2, true));   // neither end connected
    EXPECT_TRUE(n.store.IsTrackUsable(2, false));
    EXPECT_FALSE(n.store.IsTrackUsable(-1, false));
    // There are three tracks, so 3 is the first index past the end.
    EXPECT_FALSE(n.store.IsTrackUsable(3, false));
    n.Track(2).areaB = 40;   // an end outside the areas leads nowhere
    EXPECT_FALSE(n.store.IsTrackUsable(2, false));
    EXPECT_FALSE(n.store.CanWorkOnTracksOf(3));
    EXPECT_EQ(n.store.BuildOrRemoveTrack(2, 40, true), 1);
}

TEST(GeoTrackNetwork, WorkOnTracksOfAnAreaAndItsHighlight)
{
    PlayerNetwork n;
    // The areas count as workable when at least one of their tracks can be built or removed.
    EXPECT_TRUE(n.store.CanWorkOnTracksOf(1));    // track 0 buildable from connected area 0
    EXPECT_FALSE(n.store.CanWorkOnTracksOf(3));   // its tracks reach no connected end
    EXPECT_TRUE(n.store.CanWorkOnTracksOf(0));
    EXPECT_FALSE(n.store.CanWorkOnTracksOf(5));   // no tracks
    EXPECT_FALSE(n.store.CanWorkOnTracksOf(77));
    n.SetState(2, TRACK_WORKING);
    EXPECT_TRUE(n.store.CanWorkOnTracksOf(3));    // removable without a connected end
    // The track still works, but its end now has a base belonging to someone else, which rules out
    // removal as well.
    n.store.geoAreasList[3].areaeOwner = AREA_MUTANTS;
    EXPECT_FALSE(n.store.CanWorkOnTracksOf(3));   // another's base

    // Only buildable land tracks light up.
    n.SetState(0, TRACK_WORKING);
    n.SetState(1, TRACK_NOT_BUILT);
    // Refreshes the connectivity marks, which decide whether a track can be built at all.
    n.store.UpdateConnectivity(0);
    n.store.HighlightBuildableTracks(1, true);
    // A working track is not buildable, so its line stays.
    EXPECT_EQ(n.Kind(0), LINE_TRACK_WORKING);
    EXPECT_EQ(n.Kind(2), 12);   // the sea track not built keeps its line
    n.SetState(0, TRACK_DAMAGED);
    // Damage makes the track open to repair and so buildable. The marks from the last sweep are
    // still in place, which is why no new one is needed.
    n.store.HighlightBuildableTracks(1, true);
    EXPECT_EQ(n.Kind(0), LINE_TRACK_TRANSPARENT);
    n.store.HighlightBuildableTracks(1, false);
    EXPECT_EQ(n.Kind(0), LINE_TRACK_DAMAGED);
}

TEST(GeoTrackNetwork, HeldConstructionKeepsItsProgress)
{
    PlayerNetwork n;
    n.SetState(0, TRACK_WORKING);
    n.store.UpdateConnectivity(0);
    ASSERT_EQ(n.store.BuildOrRemoveTrack(1, 2, true), 2);   // sea: 180 minutes
    // All 50 minutes pass without a finished track.
    EXPECT_EQ(n.Minutes(50), 51);
    const int progress = n.Track(1).progress;
    // 50 of 180 minutes are 27.7 percent, cut to 27.
    EXPECT_EQ(n.Track(1).GetPercent(), 27);

    n.SetState(0, TRACK_DAMAGED);   // the way to the main area is lost
    // The sweep no longer reaches area 1, so it cuts off track 1. A track under construction is
    // then held and not turned into a track that is not connected.
    n.store.UpdateConnectivity(0);
    EXPECT_EQ(n.Track(1).trackState, TRACK_UNDER_CONSTRUCTION);
    EXPECT_TRUE(n.Track(1).onHold);
    EXPECT_EQ(n.Minutes(500), 501);   // held: no progress
    EXPECT_EQ(n.Track(1).progress, progress);

    n.SetState(0, TRACK_WORKING);
    n.store.UpdateConnectivity(0);
    // Reaching the area again lifts the hold without a new order.
    EXPECT_FALSE(n.Track(1).onHold);
    // 180 less the 50 minutes done before the hold leaves 130.
    EXPECT_EQ(n.Minutes(200), 130);   // the rest of the 180 minutes
    EXPECT_EQ(n.Track(1).trackState, TRACK_WORKING);
}

TEST(GeoTrackNetwork, NetworkDownConnectsOnlyTheMainAreaAndFreesTheLaboratories)
{
    PlayerNetwork n;
    for (int t = 0; t < 3; ++t)
        n.SetState(t, TRACK_WORKING);
    n.store.UpdateConnectivity(0);
    n.store.ComputeUpkeep();
    // Three tracks give 24^1.1 = 32.98, cut to 32, and the 7 comes from labUpkeep. The other two
    // sums are formed in the same way.
    EXPECT_EQ(n.store.upkeep[0], 32 + 7);   // trunc(24^1.1) for three tracks, and the laboratories
    EXPECT_EQ(n.store.upkeep[1], 24 + 5);
    EXPECT_EQ(n.store.upkeep[2], 21 + 3);

    n.store.SetNetworkDown(true);
    // The main area stays connected because it is the player's. The working tracks are shown as
    // not connected, and the sweep does not pass over them while the network is down.
    n.store.UpdateConnectivity(0);
    EXPECT_TRUE(n.Connected(0));
    for (int a = 1; a < 6; ++a)
        EXPECT_FALSE(n.Connected(a)) << a;
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(n.Track(t).trackState, TRACK_NOT_CONNECTED) << t;
    int laboratories[3] = {-1, -1, -1};
    n.store.GetLaboratoryUpkeep(laboratories);
    EXPECT_EQ(laboratories[0], 0);
    EXPECT_EQ(laboratories[2], 0);
    // Neither tracks nor laboratories cost anything now, so the stored total falls to zero.
    n.store.ComputeUpkeep();
    EXPECT_EQ(n.store.upkeep[0], 0);

    n.store.SetNetworkDown(false);
    n.store.UpdateConnectivity(0);
    EXPECT_TRUE(n.Connected(3));
    // Without bases to ask, the laboratory figures are zero even though the network is up again.
    n.store.SetBasesSeam(nullptr);   // no building types: no laboratory upkeep
    n.store.GetLaboratoryUpkeep(laboratories);
    EXPECT_EQ(laboratories[0], 0);
}

TEST(GeoTrackNetwork, CapitalAreaOfAnArea)
{
    Network n;
    n.store.countries.records.resize(2);
    // The capital is found in two steps, from the area's country index to the country's capital
    // name and from there to the area with that text id.
    n.store.countries.records[0].capitol = "cap";
    n.store.countries.records[1].capitol = "nowhere";
    n.store.geoAreasList[2].text_id = "cap";
    n.store.geoAreasList[3].countryIndex = 0;
    n.store.geoAreasList[4].countryIndex = 1;   // its country names no area
    n.store.geoAreasList[5].countryIndex = 9;   // no such country
    // An area marked as a capital is its own answer.
    n.store.geoAreasList[1].capital = true;
    EXPECT_EQ(n.store.GetCapitalArea(1), 1);
    EXPECT_EQ(n.store.GetCapitalArea(3), 2);
    EXPECT_EQ(n.store.GetCapitalArea(4), -1);
    EXPECT_EQ(n.store.GetCapitalArea(5), -1);
    EXPECT_EQ(n.store.GetCapitalArea(-3), -1);
}

TEST(GeoTrackNetwork, ResourceIncomeOfConnectedAreasAndOfABase)
{
    // Country 0: capital area 0 (the main area) with areas 4 and 5 in it; country 1: capital
    // area 3 with area 2 in it. Areas 2, 4 and 5 are not capitals.
    PlayerNetwork n;
    n.store.countries.records.resize(2);
    n.store.countries.records[0].capitol = "A0";
    n.store.countries.records[1].capitol = "A3";
    // The country index of areas 0 to 5 in turn.
    const int country[] = {0, 0, 1, 1, 0, 0};
    for (int a = 0; a < 6; ++a) {
        SubTerritory& area = n.store.geoAreasList[size_t(a)];
        // The ids A0 to A5 have to agree with the capital names given above, or the lookup of the
        // capital finds nothing.
        area.text_id = ("A" + std::to_string(a)).c_str();
        area.countryIndex = country[a];
        area.capital = a == 0 || a == 3;
        // Areas that are not capitals have no base of their own and use the mining factor of their
        // capital's base.
        area.baseIndex = area.capital ? a : -1;
    }
    n.store.UpdateConnectivity(0);
    ASSERT_TRUE(n.Connected(0));
    ASSERT_FALSE(n.Connected(5));
    n.bases.bases[0].mining = 1.5f;
    n.bases.bases[3].mining = 2.0f;
    struct Deposit { int area, type, yield; };
    // Resource types run from 1 to 3, and type t is stored at position t - 1 of the income array.
    const Deposit deposits[] = {{0, 1, 3}, {5, 1, 5}, {4, 2, 7}, {2, 1, 100}, {3, 3, 9}};
    for (const Deposit& d : deposits) {
        SubTerritory& area = n.store.geoAreasList[size_t(d.area)];
        // The amount of 10 is the same everywhere; the expected incomes are worked out from the
        // yields.
        area.SetResource(SubTerritory::PERMANENT, d.type, 10);
        area.resourceYield = d.yield;
    }
    // Area 5 counts through its connected capital; country 1 is not connected.
    EXPECT_EQ(n.store.ResourceIncome(1), 4 + 7);   // trunc(3 x 1.5), then trunc(4 + 5 x 1.5)
    // Area 4 yields 7, times the capital's factor 1.5 is 10.5, cut to 10.
    EXPECT_EQ(n.store.ResourceIncome(2), 10);
    EXPECT_EQ(n.store.ResourceIncome(3), 0);
    n.store.geoAreasList[5].areaeOwner = AREA_CULTISTS;   // no longer the player's
    // Area 5 drops out with its owner, leaving area 0's 4.5 cut to 4.
    EXPECT_EQ(n.store.ResourceIncome(1), 4);

    // A base's income ignores connectivity.
    int income[3] = {-1, -1, -1};
    // Base 3 serves country 1 with factor 2: area 2 gives 100 x 2 = 200 of type 1, and area 3
    // gives 9 x 2 = 18 of type 3.
    n.store.BaseIncome(3, income);
    EXPECT_EQ(income[0], 200);
    EXPECT_EQ(income[1], 0);
    EXPECT_EQ(income[2], 18);
    // Country 0 at factor 1.5 gives 4 of type 1 and 10 of type 2. Area 5 is still another owner's
    // and adds nothing.
    n.store.BaseIncome(0, income);
    EXPECT_EQ(income[0], 4);
    EXPECT_EQ(income[1], 10);
    n.bases.bases[1].area = -1;
    // The array still holds the 4 and 10 of the call before, so the zeros show that it is cleared
    // even without an area or a base.
    n.store.BaseIncome(1, income);   // no area
    EXPECT_EQ(income[0], 0);
    n.store.BaseIncome(17, income);   // no such base
    EXPECT_EQ(income[1], 0);

    // Values from a saved game beyond the int range stop at its end.
    n.store.geoAreasList[2].resourceYield = INT32_MAX;
    // The yield is already the largest int, and factor 2 doubles it, so the sum has to be limited
    // before it is stored as an int.
    n.store.BaseIncome(3, income);
    EXPECT_EQ(income[0], INT32_MAX);
}
