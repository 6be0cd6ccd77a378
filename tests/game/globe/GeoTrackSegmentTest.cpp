#include "game/globe/geosphere/GeoTrackSegment.h"

#include <gtest/gtest.h>

namespace {
struct Report
{
    int id, state, teritoryState, owner;
    bool orientation;
};

// A border segment (type 5) after the given reports.
GeoTrackSegment Border(std::initializer_list<Report> reports)
{
    GeoTrackSegment s(0, 1);
    s.SetType(SEGMENT_OUTLINE);
    for (const Report& r : reports)
        s.ReportState(r.id, r.state, r.teritoryState, r.owner, r.orientation, false);
    return s;
}
}   // namespace

TEST(GeoTrackSegment, TrackShowsTheSmallestKindAskedAndSeaKindsOnSeaSegments)
{
    GeoTrackSegment land(0, 1);
    land.SetType(SEGMENT_LAND_TRACK);
    EXPECT_EQ(land.segmentState, LINE_TRACK_NOT_BUILT);
    land.ReportState(4, LINE_TRACK_UNDER_CONSTRUCTION, 0, 0, false, true);
    EXPECT_EQ(land.segmentState, 1);
    EXPECT_TRUE(land.dirty);
    land.dirty = false;
    land.ReportState(7, LINE_TRACK_WORKING, 0, 0, false, true);
    EXPECT_EQ(land.segmentState, 0);
    EXPECT_TRUE(land.orientation);   // track reports leave the orientation
    EXPECT_EQ(land.stateVector.size(), 2u);

    // The working track is damaged: the other track's wish shows again.
    land.ReportState(7, LINE_TRACK_DAMAGED, 0, 0, false, true);
    EXPECT_EQ(land.segmentState, 1);
    EXPECT_EQ(land.stateVector.size(), 2u);   // updated in place

    GeoTrackSegment sea(0, 1);
    sea.SetType(SEGMENT_SEA_TRACK);
    sea.ReportState(4, LINE_TRACK_UNDER_CONSTRUCTION, 0, 0, false, true);
    sea.ReportState(7, LINE_TRACK_WORKING, 0, 0, false, true);
    EXPECT_EQ(sea.segmentState, LINE_SEA_TRACK_WORKING);
    sea.ReportState(7, LINE_TRACK_NOT_CONNECTED, 0, 0, false, true);
    sea.ReportState(4, LINE_TRACK_NOT_CONNECTED, 0, 0, false, true);
    EXPECT_EQ(sea.segmentState, 10);
    sea.ReportState(4, LINE_TRACK_TRANSPARENT, 0, 0, false, true);
    EXPECT_EQ(sea.segmentState, LINE_TRACK_NOT_CONNECTED + 6);   // the smaller one still
    sea.ReportState(7, LINE_TRACK_TRANSPARENT, 0, 0, false, true);
    EXPECT_EQ(sea.segmentState, LINE_TRACK_TRANSPARENT);   // 5 has no sea form here
}

TEST(GeoTrackSegment, OneBorderEntryFollowsItsOwner)
{
    struct Case { int owner, teritoryState, kind; };
    const Case cases[] = {
        {0, 3, 21}, {1, 3, 13}, {1, 0, 17}, {2, 3, 14}, {2, 1, 18}, {3, 3, 15}, {3, 2, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.owner << "/" << c.teritoryState);
        const GeoTrackSegment s = Border({{5, 19, c.teritoryState, c.owner, true}});
        EXPECT_EQ(s.segmentState, c.kind);
        EXPECT_TRUE(s.orientation);
    }
}

TEST(GeoTrackSegment, TwoBorderEntriesFollowThePairTable)
{
    // E1 has orientation true, E2 false, so the orientation names the deciding entry.
    struct Case { int o1, t1, s1, o2, t2, s2, kind; bool orientation; };
    const Case cases[] = {
        {0, 0, 19, 0, 0, 19, 21, true},   // both neutral: nothing (orientation kept from before)
        {7, 3, 19, 7, 3, 19, 21, true},   // the same unknown owner: nothing
        {1, 3, 19, 1, 0, 19, 13, true},   // one side territory
        {1, 0, 19, 1, 3, 19, 13, false},
        {2, 1, 19, 2, 1, 20, 18, true},   // a region border asked for, equal states: E1
        {3, 0, 19, 3, 1, 19, 19, false},  // plain area border, t1 < t2: E2
        {1, 3, 19, 1, 3, 19, 19, true},
        {0, 0, 19, 1, 3, 19, 13, false},  // the owned entry decides
        {0, 0, 19, 2, 0, 19, 18, false},
        {3, 3, 19, 0, 0, 19, 15, true},
        {3, 1, 19, 0, 3, 19, 16, true},
        {1, 3, 19, 2, 3, 19, 13, true},   // (1, x): player territory first
        {1, 0, 19, 2, 3, 19, 14, false},
        {1, 0, 19, 3, 3, 19, 15, false},
        {1, 0, 19, 3, 0, 19, 17, false},
        {2, 3, 19, 1, 3, 19, 13, false},  // (x, 1): player territory first
        {2, 3, 19, 1, 0, 19, 14, true},
        {3, 0, 19, 1, 0, 19, 17, true},
        {2, 3, 19, 3, 0, 19, 15, true},   // cultist territory against starghost region
        {2, 0, 19, 3, 3, 19, 15, false},
        {3, 0, 19, 2, 0, 19, 16, true},
        {3, 3, 19, 2, 3, 19, 15, false},
        {9, 3, 19, 1, 3, 19, 19, true},   // an unknown owner against another
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.o1 << "," << c.t1 << " / " << c.o2 << "," << c.t2);
        const GeoTrackSegment s = Border({{1, c.s1, c.t1, c.o1, true}, {2, c.s2, c.t2, c.o2, false}});
        EXPECT_EQ(s.segmentState, c.kind);
        EXPECT_EQ(s.orientation, c.orientation);
    }
}

TEST(GeoTrackSegment, BorderChangesOfKindOrOrientationMarkItDirty)
{
    GeoTrackSegment s = Border({{1, 19, 3, 1, true}});
    EXPECT_TRUE(s.dirty);
    s.dirty = false;
    s.ReportState(1, 19, 3, 1, true, false);   // the same again
    EXPECT_FALSE(s.dirty);
    s.ReportState(1, 19, 3, 1, false, false);  // only the side changes
    EXPECT_TRUE(s.dirty);
    EXPECT_FALSE(s.orientation);
    EXPECT_EQ(s.segmentState, 13);
}

TEST(GeoTrackSegment, TypesAndCountryMarks)
{
    GeoTrackSegment s(0, 1);
    s.segmentState = 3;
    s.SetType(SEGMENT_SAME_COUNTRY);
    EXPECT_EQ(s.segmentState, 3);   // types 3 and 4 leave the kind
    s.SetType(SEGMENT_OUTLINE_UNMARKED);
    EXPECT_EQ(s.segmentState, LINE_NONE);

    s.MarkByCountry(4);
    EXPECT_EQ(s.type, SEGMENT_COUNTRY_BORDER);
    EXPECT_EQ(s.markingCountry, 4);
    s.MarkByCountry(2);   // another country: stays a country border
    EXPECT_EQ(s.type, SEGMENT_COUNTRY_BORDER);
    s.MarkByCountry(4);   // the same country from the other side
    EXPECT_EQ(s.type, SEGMENT_SAME_COUNTRY);
    s.MarkByCountry(4);
    EXPECT_EQ(s.type, SEGMENT_SAME_COUNTRY);

    GeoTrackSegment outline(0, 1);
    outline.SetType(SEGMENT_OUTLINE);
    outline.MarkByCountry(1);
    EXPECT_EQ(outline.type, SEGMENT_OUTLINE);
    EXPECT_EQ(outline.markingCountry, -1);
}

TEST(CGeoSegmentList, FindOrAddMatchesEitherDirection)
{
    CGeoSegmentList list;
    bool forward = false;
    EXPECT_EQ(list.FindOrAddTrack(3, 5, SEGMENT_SEA_TRACK, forward), 0);
    EXPECT_TRUE(forward);
    EXPECT_EQ(list[0].type, SEGMENT_SEA_TRACK);
    EXPECT_EQ(list[0].segmentState, LINE_TRACK_NOT_BUILT);
    EXPECT_EQ(list.FindOrAdd(5, 3, forward), 0);
    EXPECT_FALSE(forward);
    EXPECT_EQ(list.FindOrAdd(5, 6, forward), 1);
    EXPECT_TRUE(forward);
    EXPECT_EQ(list[1].type, SEGMENT_LAND_TRACK);

    // Outlines: a new segment gets type 5 or 2; a found one is left as it is.
    EXPECT_EQ(list.FindOrAddOutline(7, 8, true, forward), 2);
    EXPECT_EQ(list[2].type, SEGMENT_OUTLINE_UNMARKED);
    EXPECT_EQ(list[2].segmentState, LINE_NONE);
    EXPECT_EQ(list.FindOrAddOutline(8, 9, false, forward), 3);
    EXPECT_EQ(list[3].type, SEGMENT_OUTLINE);
    EXPECT_EQ(list.FindOrAddOutline(3, 5, false, forward), 0);
    EXPECT_EQ(list[0].type, SEGMENT_SEA_TRACK);
    EXPECT_EQ(list.size(), 4u);
}

TEST(CGeoSegmentList, NeighboursShareExactlyOneEndPoint)
{
    CGeoSegmentList list;
    bool forward = false;
    list.FindOrAdd(0, 1, forward);   // 0
    list.FindOrAdd(1, 2, forward);   // 1
    list.FindOrAdd(2, 0, forward);   // 2
    list.FindOrAdd(5, 6, forward);   // 3: apart
    list.emplace_back(1, 0);         // 4: the same ends as 0
    list.LinkAtPoint(0, {1, 2, 3, 4});
    list.AddNeighbours(0, 1);        // no duplicates
    EXPECT_EQ(list[0].neighbours, (std::vector<int>{1, 2}));
    EXPECT_EQ(list[1].neighbours, (std::vector<int>{0}));
    EXPECT_EQ(list[2].neighbours, (std::vector<int>{0}));
    EXPECT_TRUE(list[3].neighbours.empty());
    EXPECT_TRUE(list[4].neighbours.empty());
    list.AddNeighbours(0, 99);       // outside the list: nothing
    EXPECT_EQ(list[0].neighbours.size(), 2u);
}
