/*
 * Saves and reloads the movable and buildable parts of the globe: points, border and track
 * segments, the flying base, tracks and slot buildings. Each test writes state with mask 2 and
 * loads it into an object prepared like a freshly configured one, because lists are matched by
 * position and fields that are not saved have to survive. The loaded object is usually saved again
 * and compared with the first text. Misspelt, cut or oversized texts have to return a negative
 * code, and the exact key spellings, odd ones included, are part of the format.
 */
#include "game/globe/bases/CBuilding.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/globe/geosphere/GeoTrack.h"
#include "game/globe/geosphere/GeoTrackSegment.h"
#include "game/globe/geosphere/LaputaController.h"

#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace rectest;

namespace {
// Works with any record that offers LoadSave, and fixes the mask at 2 so that only saved state is
// written.
template <class Record>
std::string SaveState(Record& record, const char* key)
{
    return WriteText([&](CMDSStream* s) { record.LoadSave(14, s, key, 2); });
}

template <class Record>
int LoadState(Record& record, const std::string& text, const char* key)
{
    Reading in(text, true);
    return record.LoadSave(13, &in.stream, key, 2);
}

// Two border segments as the configuration builds them, with their display states reported.
CGeoAreaSegmentsList BuiltSegments()
{
    CGeoAreaSegmentsList list;
    bool forward = false;
    // The order of these calls sets each segment's position, and saved states are matched by
    // position. A test that prepares a list for loading has to repeat the same calls in the same
    // order.
    list.FindOrAddOutline(0, 1, false, forward);
    list.FindOrAddOutline(1, 2, false, forward);
    list.AddNeighbours(0, 1);
    // The first segment gets reports from 3 and 4 and the second only from 4, so their state
    // vectors have different lengths and a mix-up between segments would show.
    list[0].ReportState(3, 19, 3, 1, true, false);
    list[0].ReportState(4, 19, 0, 0, false, false);
    list[1].ReportState(4, 20, 1, 2, true, false);
    return list;
}
}   // namespace

TEST(GlobeRecords, PointsSaveWithTheDoubleTLatitudeKey)
{
    CGeoPointsList points;
    // These values have exact binary forms, so the comparisons after the trip through text can ask
    // for equality.
    points.AddUnique(-35.5f, 12.25f);
    points.AddUnique(100, -80);
    const std::string text = SaveState(points, "geoPointsList");
    EXPECT_NE(text.find("lattitude FLT 12.25"), std::string::npos);
    EXPECT_NE(text.find("ListOfGeoPoints ARRAY 2"), std::string::npos);

    // A load refreshes by position and keeps points beyond the file's count.
    CGeoPointsList loaded;
    // Three distinct points are needed, since AddUnique is meant to give three entries. The file
    // holds two, which leaves the third to show what happens past its count.
    loaded.AddUnique(1, 1);
    loaded.AddUnique(2, 2);
    loaded.AddUnique(3, 3);
    ASSERT_EQ(LoadState(loaded, text, "geoPointsList"), 0);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].longitude, -35.5f);
    EXPECT_EQ(loaded[1].latitude, -80.0f);
    EXPECT_EQ(loaded[2].longitude, 3.0f);
    // Writing the source a second time gives the same text, so saving does not alter the points.
    EXPECT_EQ(SaveState(points, "geoPointsList"), text);

    // The single-t spelling is a mismatch.
    CGeoPointsList wrong;
    std::string misspelt = text;
    misspelt.replace(misspelt.find("lattitude"), 9, "latitude");
    // The bad key lies inside an element, so the failure arrives as the array's -5 and not as the
    // element's own -2.
    EXPECT_EQ(LoadState(wrong, misspelt, "geoPointsList"), -5);
}

TEST(GlobeRecords, SegmentsKeepTheirGeometryAndTakeSavedStatesByPosition)
{
    CGeoAreaSegmentsList saved = BuiltSegments();
    const std::string text = SaveState(saved, "geoAreaSegmentsList");
    // The type name has its letters swapped in the file format itself. Correcting it would make
    // existing texts unreadable.
    EXPECT_EQ(text.rfind("geoAreaSegmentsList GoeAreaSegmentsList RECORD", 0), 0u) << text;
    EXPECT_NE(text.find("teritoryOwner INT 1"), std::string::npos);

    // A fresh configuration: the same segments without states.
    CGeoAreaSegmentsList loaded;
    bool forward = false;
    loaded.FindOrAddOutline(0, 1, false, forward);
    loaded.FindOrAddOutline(1, 2, false, forward);
    loaded.AddNeighbours(0, 1);
    ASSERT_EQ(LoadState(loaded, text, "geoAreaSegmentsList"), 0);
    ASSERT_EQ(loaded.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i].segmentState, saved[i].segmentState);
        // The lengths have to agree before the loop below indexes both vectors with the same k.
        ASSERT_EQ(loaded[i].stateVector.size(), saved[i].stateVector.size());
        for (size_t k = 0; k < saved[i].stateVector.size(); ++k) {
            const StateStruct& a = loaded[i].stateVector[k];
            const StateStruct& b = saved[i].stateVector[k];
            EXPECT_EQ(a.id, b.id);
            EXPECT_EQ(a.state, b.state);
            EXPECT_EQ(a.orientation, b.orientation);
            EXPECT_EQ(a.teritoryOwner, b.teritoryOwner);
            EXPECT_EQ(a.teritoryState, b.teritoryState);
        }
        EXPECT_EQ(loaded[i].pointA, saved[i].pointA);   // geometry stays the configuration's
        EXPECT_EQ(loaded[i].neighbours, saved[i].neighbours);
    }
    EXPECT_EQ(loaded[0].segmentState, 13);
    // The second save also covers the order of the states and the fields not compared one by one.
    EXPECT_EQ(SaveState(loaded, "geoAreaSegmentsList"), text);
}

TEST(GlobeRecords, AnEmptySavedStateVectorEmptiesTheSegment)
{
    CGeoTrackSegmentsList tracks;
    bool forward = false;
    tracks.FindOrAddTrack(0, 1, SEGMENT_LAND_TRACK, forward);
    // Saved before any state is reported, so the text holds one segment with an empty state
    // vector.
    const std::string text = SaveState(tracks, "geoTracksSegmentsList");
    EXPECT_EQ(text.rfind("geoTracksSegmentsList GeoTrackSegmentsList RECORD", 0), 0u) << text;
    EXPECT_NE(text.find("geoTrackSegmentsList ARRAY 1"), std::string::npos);

    // Gives the segment a state that the text lacks. The load has to clear it, so the saved vector
    // replaces the present one and is not merged with it.
    tracks[0].ReportState(2, 0, 0, 0, true, true);
    ASSERT_EQ(LoadState(tracks, text, "geoTracksSegmentsList"), 0);
    EXPECT_TRUE(tracks[0].stateVector.empty());
    EXPECT_EQ(tracks[0].segmentState, LINE_TRACK_NOT_BUILT);

    // Each spelling is accepted only where it stands.
    std::string wrongType = text;
    // Both names have 20 characters, so only the type name changes and the word RECORD after it
    // stays.
    wrongType.replace(wrongType.find("GeoTrackSegmentsList RECORD"), 20, "GeoTracksSegmentList");
    EXPECT_LT(LoadState(tracks, wrongType, "geoTracksSegmentsList"), 0);
    CGeoAreaSegmentsList areas;
    // The area list is asked for the same key as in the text, so the refusal comes from what
    // follows the key.
    EXPECT_LT(LoadState(areas, text, "geoTracksSegmentsList"), 0);
}

TEST(GlobeRecords, CraftedSegmentListsFailWithoutHarm)
{
    // The bad counts stand at both levels, the list of segments and the states of one segment. The
    // last case has a letter where a number belongs.
    const std::string cases[] = {
        "geoAreaSegmentsList GoeAreaSegmentsList RECORD\r\n  geoAreaSegmentsList ARRAY -1\r\n",
        "geoAreaSegmentsList GoeAreaSegmentsList RECORD\r\n  geoAreaSegmentsList ARRAY 99999999\r\n",
        "geoAreaSegmentsList GoeAreaSegmentsList RECORD\r\n  geoAreaSegmentsList ARRAY 1\r\n"
        "    GeoTrackSegment RECORD\r\n      segmentState INT 4\r\n      stateVector ARRAY 70000000\r\n",
        "geoAreaSegmentsList GoeAreaSegmentsList RECORD\r\n  geoAreaSegmentsList ARRAY 1\r\n"
        "    GeoTrackSegment RECORD\r\n      segmentState INT x\r\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        CGeoAreaSegmentsList list;
        EXPECT_LT(LoadState(list, text, "geoAreaSegmentsList"), 0);
    }
}

TEST(GlobeRecords, FlyingBaseKeepsPositionsFlagAndTickCount)
{
    LaputaController laputa;
    laputa.gpPos = GeoPoint(-35.5f, 12.25f);
    // FlyTo supplies both the target and the flying flag that are checked after the load. The
    // current position and the tick count are assigned directly.
    laputa.FlyTo(GeoPoint(20, 30));
    laputa.lastTickCount = 4321;
    const std::string text = SaveState(laputa, "laputaController");
    EXPECT_NE(text.find("gpDesiredPos GeoPoint RECORD"), std::string::npos) << text;
    EXPECT_NE(text.find("isFlying BOOL"), std::string::npos) << text;

    LaputaController loaded;
    ASSERT_EQ(LoadState(loaded, text, "laputaController"), 0);
    EXPECT_EQ(loaded.gpPos.longitude, -35.5f);
    EXPECT_EQ(loaded.gpDesiredPos.latitude, 30.0f);
    EXPECT_TRUE(loaded.isFlying);
    EXPECT_EQ(loaded.lastTickCount, 4321);
    EXPECT_EQ(SaveState(loaded, "laputaController"), text);
}

TEST(GlobeRecords, TracksKeepTheirWorkAndStateByPosition)
{
    CGeoTracksList tracks;
    // Each track gets a different state and different flags, so a load that mixed up the positions
    // would be noticed.
    tracks.resize(2);
    tracks[0].trackState = TRACK_UNDER_CONSTRUCTION;
    tracks[0].progress = 1234;
    tracks[0].constructionSpeed = 777;
    tracks[0].inConstruction = true;
    tracks[1].trackState = TRACK_DAMAGED;
    tracks[1].onHold = true;
    const std::string text = SaveState(tracks, "geoTracksList");
    EXPECT_EQ(text.rfind("geoTracksList GeoTracksList RECORD", 0), 0u) << text;
    EXPECT_NE(text.find("geoTracksList ARRAY 2"), std::string::npos) << text;
    EXPECT_NE(text.find("constructable Constructable RECORD"), std::string::npos) << text;

    // The configuration's tracks: their points, areas and segments stay; a third keeps its state.
    CGeoTracksList loaded;
    // One track more than the save holds, with values in fields that the save does not carry. A
    // load that rebuilt the tracks instead of refreshing them would lose these.
    loaded.resize(3);
    loaded[0].startPoint = 4;
    loaded[0].areaB = 2;
    loaded[0].segments = {0, 1};
    loaded[0].sea = true;
    loaded[2].trackState = TRACK_WORKING;
    ASSERT_EQ(LoadState(loaded, text, "geoTracksList"), 0);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].trackState, TRACK_UNDER_CONSTRUCTION);
    EXPECT_EQ(loaded[0].progress, 1234);
    EXPECT_EQ(loaded[0].constructionSpeed, 777);
    EXPECT_TRUE(loaded[0].inConstruction);
    EXPECT_EQ(loaded[0].startPoint, 4);
    EXPECT_EQ(loaded[0].areaB, 2);
    EXPECT_EQ(loaded[0].segments, (std::vector<int>{0, 1}));
    EXPECT_TRUE(loaded[0].sea);
    EXPECT_EQ(loaded[1].trackState, TRACK_DAMAGED);
    EXPECT_TRUE(loaded[1].onHold);
    // Position 2 lies past the file's two tracks, so its state is left alone.
    EXPECT_EQ(loaded[2].trackState, TRACK_WORKING);

    // Tracks a save holds beyond the configuration come as new tracks with no line.
    CGeoTracksList fewer;
    fewer.resize(1);
    ASSERT_EQ(LoadState(fewer, text, "geoTracksList"), 0);
    // The list grows from 1 to the file's count of 2. The added track has only its saved state,
    // hence the start point of -1 and no segments.
    ASSERT_EQ(fewer.size(), 2u);
    EXPECT_EQ(fewer[1].startPoint, -1);
    EXPECT_TRUE(fewer[1].segments.empty());
    EXPECT_EQ(fewer.Get(2), nullptr);

    // A configuration pass has nothing to read or write.
    EXPECT_EQ(WriteText([&](CMDSStream* s) { tracks.LoadSave(14, s, "geoTracksList", 1); }), "");
}

TEST(GlobeRecords, SlotBuildingKeepsItsWorkTypeAndMilitia)
{
    CBuilding b;
    b.buildingDataId = 3;
    b.buildingForSlotId = 11;
    b.state = BUILDING_UNDER_CONSTRUCTION;
    b.type = BUILDING_SLOT_PORT;
    b.unitProdTicksCount = 17;
    b.currentUnitsCount = 2;
    b.SetBuildDays(2.5f);
    b.Restart();
    // Progress and build days are assigned after Restart, so the saved values are these whatever
    // Restart did to them.
    b.progress = 5040;
    b.buildDays = 2.5f;
    const std::string text = SaveState(b, "terminal");
    const char* keys[] = {"terminal Building RECORD", "constructable Constructable RECORD", "buildingDataId INT 3",
                          "buildingForSlotId INT 11", "state INT 1", "type INT 2", "unitProdTicksCount INT 17",
                          "currentUnitsCount INT 2"};
    // Each search begins at the previous hit, which checks the order of the keys as well as their
    // presence. The nested construction record comes ahead of the building's own fields.
    size_t at = 0;
    for (const char* key : keys) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << "\n" << text;
        at = found;
    }

    CBuilding loaded;
    loaded.slotIndex = 5;   // from the base layout, not the save
    loaded.unitMax = 4;
    ASSERT_EQ(LoadState(loaded, text, "terminal"), 0);
    EXPECT_EQ(loaded.buildingDataId, 3);
    EXPECT_EQ(loaded.buildingForSlotId, 11);
    EXPECT_TRUE(loaded.IsUnderConstruction());
    EXPECT_EQ(loaded.type, BUILDING_SLOT_PORT);
    EXPECT_EQ(loaded.unitProdTicksCount, 17);
    EXPECT_EQ(loaded.currentUnitsCount, 2);
    EXPECT_EQ(loaded.progress, 5040);
    // The total belongs to the build time of 2.5 days set on the saved building; the new building
    // was never given one.
    EXPECT_EQ(loaded.totalCost, 1814400);
    EXPECT_TRUE(loaded.inConstruction);
    EXPECT_EQ(loaded.slotIndex, 5);
    EXPECT_EQ(loaded.unitMax, 4);
    EXPECT_EQ(SaveState(loaded, "terminal"), text);

    // A key out of order fails the record; what came before it is kept.
    std::string swapped = text;
    const size_t state = swapped.find("state INT 1");
    // The replacement has the same length as the key, so nothing but the spelling of this one key
    // changes.
    swapped.replace(state, 5, "stat_");
    CBuilding partial;
    EXPECT_LT(LoadState(partial, swapped, "terminal"), 0);
    EXPECT_EQ(partial.buildingForSlotId, 11);
    // Reading stops at the bad key, so the state keeps its initial value while the slot id from
    // the line before is already set. A building whose load failed is a mixture and not an
    // untouched object.
    EXPECT_EQ(partial.state, BUILDING_EMPTY);

    // A configuration pass has nothing to read or write.
    EXPECT_EQ(WriteText([&](CMDSStream* s) { b.LoadSave(14, s, "terminal", 1); }), "");
}
