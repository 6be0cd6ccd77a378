/*
 * Builds a small world from text shapes and table rows, then checks what the structure build
 * derives from them: tracks split into segments, area borders, country membership, neighbour
 * indexes and bases tied to areas. MiniWorld fills the tables first, loads the three shapes and
 * then runs the build, so each test starts from a finished world. Areas, countries and bases are
 * referred to by their position in a list, which makes the order of the rows and of the shape
 * objects part of the expectations. The last test writes the same data to an archive and compares
 * a build from files with the one from memory.
 */
#include "game/globe/world/GeoGameStructItems.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "tests/game/globe/GlobeArchive.h"
#include "tests/game/globe/MiniBases.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace minibases;

namespace {
// A mini world on a 360 x 180 sheet, so that longitude = x - 180 and latitude = y - 90. Countries
// North (N1 with a lake, N2), South (S1, S2) and East (E1).
const char* const AREAS =
    "LIST_OF_2D_OBJECTS 5\r\n"
    "BOUNDING_BOX 0 0 360 180\r\n"
    "OBJECT \"n1\" TEXT_ID \"N1\" TYPE FILLED CLOSED\r\n"
    "  VERTICES 4 10 10 30 10 30 30 10 30 END_OF_VERTICES\r\n"
    "  HOLES 1 VERTICES 4 12 12 16 12 16 16 12 16 END_OF_VERTICES END_OF_HOLES\r\n"
    "END_OF_OBJECT\r\n"
    "OBJECT \"n2\" TEXT_ID \"N2\" TYPE FILLED CLOSED\r\n"
    "  VERTICES 4 30 10 50 10 50 30 30 30 END_OF_VERTICES\r\n"
    "END_OF_OBJECT\r\n"
    "OBJECT \"s1\" TEXT_ID \"S1\" TYPE FILLED CLOSED\r\n"
    "  VERTICES 4 10 40 30 40 30 60 10 60 END_OF_VERTICES\r\n"
    "END_OF_OBJECT\r\n"
    "OBJECT \"s2\" TEXT_ID \"S2\" TYPE FILLED CLOSED\r\n"
    "  VERTICES 4 60 40 80 40 80 60 60 60 END_OF_VERTICES\r\n"
    "END_OF_OBJECT\r\n"
    "OBJECT \"e1\" TEXT_ID \"E1\" TYPE FILLED CLOSED\r\n"
    "  VERTICES 4 100 10 120 10 120 30 100 30 END_OF_VERTICES\r\n"
    "END_OF_OBJECT\r\n"
    "END_OF_LIST_OF_2D_OBJECTS\r\n";

// N1-N2 and N1-S1 by land from one vertex, S1-S2 by sea (border colour 0.3), N2-E1 by land.
const char* const TRACKS =
    "LIST_OF_2D_OBJECTS 4\r\n"
    "BOUNDING_BOX 0 0 360 180\r\n"
    "OBJECT \"t0\" OPEN BORDER_COLOR 0.5 0 0\r\n"
    "  SUBOBJECTS 1 SUBOBJECT \"line\" VERTICES 2 22 22 40 20 END_OF_VERTICES END_OF_SUBOBJECT END_OF_SUBOBJECTS\r\n"
    "END_OF_OBJECT\r\n"
    "OBJECT \"t1\" OPEN BORDER_COLOR 0.5 0 0\r\n"
    "  SUBOBJECTS 1 SUBOBJECT \"line\" VERTICES 2 22 22 20 50 END_OF_VERTICES END_OF_SUBOBJECT END_OF_SUBOBJECTS\r\n"
    "END_OF_OBJECT\r\n"
    "OBJECT \"t2\" OPEN BORDER_COLOR 0.3 0.3 1\r\n"
    "  SUBOBJECTS 1 SUBOBJECT \"line\" VERTICES 3 20 50 45 45 70 50 END_OF_VERTICES END_OF_SUBOBJECT END_OF_SUBOBJECTS\r\n"
    "END_OF_OBJECT\r\n"
    "OBJECT \"t3\" OPEN BORDER_COLOR 0.5 0.5 0.5\r\n"
    "  SUBOBJECTS 1 SUBOBJECT \"line\" VERTICES 2 40 20 110 20 END_OF_VERTICES END_OF_SUBOBJECT END_OF_SUBOBJECTS\r\n"
    "END_OF_OBJECT\r\n"
    "END_OF_LIST_OF_2D_OBJECTS\r\n";

// Makes the text of one base object with two one-vertex sub-objects, the site at (x, y) and the
// mark one unit further on both axes. The id doubles as TEXT_ID, which the build compares with the
// areas' text ids. The fourth colour number, 0.4, is what a later test looks for in the base's
// colour.
std::string BaseObject(const char* id, float x, float y)
{
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    const std::string mark = std::to_string(x + 1) + " " + std::to_string(y + 1);
    return std::string("OBJECT \"") + id + "\" TEXT_ID \"" + id + "\" BACKGROUND_COLOR_CMYK 0.1 0.2 0.3 0.4\r\n"
           "  SUBOBJECTS 2\r\n"
           "    SUBOBJECT \"site\" VERTICES 1 " + at + " END_OF_VERTICES END_OF_SUBOBJECT\r\n"
           "    SUBOBJECT \"mark\" VERTICES 1 " + mark + " END_OF_VERTICES END_OF_SUBOBJECT\r\n"
           "  END_OF_SUBOBJECTS\r\n"
           "END_OF_OBJECT\r\n";
}

// The N1 base sits 0.005 degrees from the tracks' shared vertex; "Nowhere" names no area and
// "Lonely" has only one sub-object.
std::string Bases()
{
    // The header's count of six covers the five objects made by BaseObject and the hand-written
    // "Lonely". "N1" comes first and so becomes base 0, which the tests rely on.
    return "LIST_OF_2D_OBJECTS 6\r\nBOUNDING_BOX 0 0 360 180\r\n" + BaseObject("N1", 22.005f, 22) +
           BaseObject("N2", 40, 25) + BaseObject("S1", 25, 45) + BaseObject("E1", 110, 25) +
           BaseObject("Nowhere", 200, 100) +
           "OBJECT \"Lonely\" TEXT_ID \"S2\" SUBOBJECTS 1 SUBOBJECT \"site\" VERTICES 1 70 50 END_OF_VERTICES "
           "END_OF_SUBOBJECT END_OF_SUBOBJECTS END_OF_OBJECT\r\n"
           "END_OF_LIST_OF_2D_OBJECTS\r\n";
}

// Parses the text and turns sheet coordinates into degrees. It returns void because ASSERT_EQ
// needs that, and a failed load leaves this function before the mapping. The caller still runs on,
// so the failures that follow in a test may merely be results of the first one.
void LoadShape(Shape2D& shape, const std::string& text)
{
    TextLoader loader(text.c_str());
    ASSERT_EQ(shape.Load(loader), 0);
    shape.MapToGeo();
}

// The base fixture with its areas and countries replaced by this file's own. The three shapes stay
// as members after the build because the point-in-area lookups need the area shape again.
struct MiniWorld : MiniBases
{
    Shape2D areas, tracks, bases;

    MiniWorld()
    {
        // Emptied so that the rows added below start at index 0, whatever the base fixture had put
        // there.
        store.geoAreasList.clear();
        store.countries.records.clear();
        // Each pair is a country and its capital area, at country indexes 0, 1 and 2. The
        // capital's name decides later which bases are active.
        const char* countries[][2] = {{"North", "N1"}, {"South", "S1"}, {"East", "E1"}};
        for (const auto& c : countries) {
            SubCountry country;
            country.name = c[0];
            country.capitol = c[1];
            country._base_type_name = "port_small";
            country._environ_name = "Temperate";
            store.countries.records.push_back(country);
        }
        // The order sets the area indexes used throughout: N1 is 0, N2 is 1, S1 is 2, S2 is 3, E1
        // is 4 and Lost is 5. Lost has no object in the area shape, so it shows what an area
        // without an outline receives.
        const char* areaRows[][2] = {{"N1", "North"}, {"N2", "North"}, {"S1", "South"}, {"S2", "South"},
                                     {"E1", "East"}, {"Lost", "East"}};
        for (const auto& row : areaRows) {
            SubTerritory area;
            area.text_id = row[0];
            area._country_name = row[1];
            store.geoAreasList.push_back(area);
        }
        // The first pair names two known areas. The second names one that does not exist and
        // carries the preset index 77, so a failed lookup that overwrote the field would show.
        store.terNeighbors.records.resize(2);
        store.terNeighbors.records[0].ter1 = "N2";
        store.terNeighbors.records[0].ter2 = "S2";
        store.terNeighbors.records[1].ter1 = "N2";
        store.terNeighbors.records[1].ter2 = "Atlantis";
        store.terNeighbors.records[1].ter2_index = 77;
        LoadShape(areas, AREAS);
        LoadShape(tracks, TRACKS);
        LoadShape(bases, Bases());
        // Comes last because the build matches shape objects with the rows by name, and both have
        // to be in place by then.
        store.BuildStructures(areas, tracks, bases);
    }

    // Looks for b in the neighbour list of a and not the other way round, so a test that wants a
    // link in both directions has to ask twice.
    bool Linked(int a, int b) const
    {
        const std::vector<int>& n = store.geoTracksSegmentsList[size_t(a)].neighbours;
        return std::find(n.begin(), n.end(), b) != n.end();
    }
};
}   // namespace

TEST(GeoStructureBuild, TracksWithTheirPointsSegmentsAndAreas)
{
    MiniWorld w;
    const CGeoTracksList& tracks = w.store.geoTracksList;
    ASSERT_EQ(tracks.size(), 4u);
    struct Case { bool sea; int segments, areaA, areaB; };
    // The areas are those in which the first and last vertex lie: t0 runs from (22, 22) in N1 to
    // (40, 20) in N2, giving 0 and 1. A line of n vertices gives n - 1 segments, so t2 with its
    // three vertices has two.
    const Case cases[] = {{false, 1, 0, 1}, {false, 1, 0, 2}, {true, 2, 2, 3}, {false, 1, 1, 4}};
    for (size_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(tracks[t].sea, cases[t].sea);
        // The shapes supply the route alone; a freshly built track starts as not built, by land or
        // by sea.
        EXPECT_EQ(tracks[t].trackState, TRACK_NOT_BUILT);
        ASSERT_EQ(int(tracks[t].segments.size()), cases[t].segments);
        EXPECT_EQ(tracks[t].areaA, cases[t].areaA);
        EXPECT_EQ(tracks[t].areaB, cases[t].areaB);
        for (int s : tracks[t].segments)
            EXPECT_EQ(w.store.geoTracksSegmentsList[size_t(s)].type, cases[t].sea ? SEGMENT_SEA_TRACK : SEGMENT_LAND_TRACK);
    }
    // One point where t0 and t1 start, and their end segments linked there.
    EXPECT_EQ(tracks[0].startPoint, tracks[1].startPoint);
    EXPECT_TRUE(w.Linked(tracks[0].segments[0], tracks[1].segments[0]));
    EXPECT_TRUE(w.Linked(tracks[1].segments[0], tracks[0].segments[0]));
    EXPECT_TRUE(w.Linked(tracks[2].segments[0], tracks[2].segments[1]));   // along the sea track
    EXPECT_TRUE(w.Linked(tracks[1].segments[0], tracks[2].segments[0]));   // t1 ends where t2 starts
    // These two have no vertex in common: t0 runs from (22, 22) to (40, 20), and t2 begins at (20,
    // 50).
    EXPECT_FALSE(w.Linked(tracks[0].segments[0], tracks[2].segments[0]));
    // The shared vertex (22, 22) on the sheet becomes longitude -158 and latitude -68.
    const GeoPoint& start = w.store.geoPointsList[size_t(tracks[0].startPoint)];
    EXPECT_NEAR(start.longitude, 22 - 180, 1e-3);
    EXPECT_NEAR(start.latitude, 22 - 90, 1e-3);

    // Every area lists the tracks that end in it, in track order.
    EXPECT_EQ(w.store.geoAreasList[0].tracks, (std::vector<int>{0, 1}));
    // Both ends count: t0 has its last vertex in N2 and t3 its first, so N2 lists both.
    EXPECT_EQ(w.store.geoAreasList[1].tracks, (std::vector<int>{0, 3}));
    EXPECT_EQ(w.store.geoAreasList[3].tracks, (std::vector<int>{2}));
    EXPECT_TRUE(w.store.geoAreasList[5].tracks.empty());
}

TEST(GeoStructureBuild, AreaBordersCountriesAndNeighbours)
{
    MiniWorld w;
    // Translates an object's position in the area shape into an area index. The objects and the
    // first five rows come in the same order here, so the numbers are equal.
    EXPECT_EQ(w.store.areaOfShapeObject, (std::vector<int>{0, 1, 2, 3, 4}));
    const SubTerritory& n1 = w.store.geoAreasList[0];
    const SubTerritory& n2 = w.store.geoAreasList[1];
    EXPECT_TRUE(n1.linkCheck);
    // Lost found no object in the area shape, so it stays unlinked.
    EXPECT_FALSE(w.store.geoAreasList[5].linkCheck);
    // The outline and the lake, each closed on itself.
    ASSERT_EQ(n1.borderSegments.size(), 8u);
    // Segments 0 to 3 are the outline and 4 to 7 the lake. The remainder makes the last edge of a
    // loop meet its first: for loop 1 and i = 3, segment 7 must be linked with segment 4.
    for (int loop = 0; loop < 2; ++loop)
        for (int i = 0; i < 4; ++i) {
            const int a = n1.borderSegments[size_t(loop * 4 + i)];
            const int b = n1.borderSegments[size_t(loop * 4 + (i + 1) % 4)];
            const std::vector<int>& n = w.store.geoAreaSegmentsList[size_t(a)].neighbours;
            EXPECT_NE(std::find(n.begin(), n.end(), b), n.end()) << loop << " " << i;
        }
    // N1 and N2 share their edge at x = 30: one segment, run opposite ways.
    ASSERT_EQ(n2.borderSegments.size(), 4u);
    // N1's outline runs up this edge from (30, 10) to (30, 30) as its second side, while N2's runs
    // down it as its fourth, hence positions 1 and 3. Without sharing, the edge would be two
    // segments and neither could tell that another area lies across it.
    EXPECT_EQ(n1.borderSegments[1], n2.borderSegments[3]);
    EXPECT_NE(n1.borderOrientations[1], n2.borderOrientations[3]);
    // Marked by their countries: the lake and N1's west edge border North, the edge N1 shares with
    // N2 lies inside North.
    const GeoTrackSegment& lake = w.store.geoAreaSegmentsList[size_t(n1.borderSegments[4])];
    // Nothing lies on the other side of the lake's edge, so it counts as a border of the country
    // around it, index 0 for North.
    EXPECT_EQ(lake.type, SEGMENT_COUNTRY_BORDER);
    EXPECT_EQ(lake.markingCountry, 0);
    // The lake's corners on the globe (the loader may have turned its direction).
    for (int s : {n1.borderSegments[4], n1.borderSegments[5], n1.borderSegments[6], n1.borderSegments[7]}) {
        // Reads the start point of each lake edge. A coordinate may be either 12 or 16 on the
        // sheet, so the check holds whichever way round the loop was stored.
        const GeoPoint& corner = w.store.geoPointsList[size_t(w.store.geoAreaSegmentsList[size_t(s)].pointA)];
        EXPECT_TRUE(std::abs(corner.longitude - (12 - 180)) < 1e-3f || std::abs(corner.longitude - (16 - 180)) < 1e-3f);
        EXPECT_TRUE(std::abs(corner.latitude - (12 - 90)) < 1e-3f || std::abs(corner.latitude - (16 - 90)) < 1e-3f);
    }
    // Position 3 is the side from (10, 30) back to (10, 10), which has no area to its west.
    EXPECT_EQ(w.store.geoAreaSegmentsList[size_t(n1.borderSegments[3])].type, SEGMENT_COUNTRY_BORDER);
    EXPECT_EQ(w.store.geoAreaSegmentsList[size_t(n1.borderSegments[1])].type, SEGMENT_SAME_COUNTRY);

    EXPECT_EQ(n1.countryIndex, 0);
    EXPECT_EQ(w.store.geoAreasList[4].countryIndex, 2);
    EXPECT_EQ(w.store.geoAreasList[5].countryIndex, 2);   // from its country name alone
    EXPECT_EQ(w.store.countries.records[0].areas, (std::vector<int>{0, 1}));
    // Lost has country index 2 as well, yet East's list holds E1 alone: an area without an outline
    // gets its country but does not join the country's list.
    EXPECT_EQ(w.store.countries.records[2].areas, (std::vector<int>{4}));
    // The names N2 and S2 are resolved to their rows, 1 and 3.
    EXPECT_EQ(w.store.terNeighbors.records[0].ter1_index, 1);
    EXPECT_EQ(w.store.terNeighbors.records[0].ter2_index, 3);
    EXPECT_EQ(w.store.terNeighbors.records[1].ter2_index, 77);   // no such area: kept

    // Point in area: the lake belongs to no area.
    EXPECT_EQ(w.store.AreaAtPoint(w.areas, 25 - 180, 25 - 90), 0);
    // (14, 14) is inside N1's outline but also inside its hole, and the hole wins.
    EXPECT_EQ(w.store.AreaAtPoint(w.areas, 14 - 180, 14 - 90), -1);
    EXPECT_EQ(w.store.AreaAtPoint(w.areas, 70 - 180, 50 - 90), 3);
    // Longitude 0 and latitude 0 are (180, 90) on the sheet, outside all five outlines.
    EXPECT_EQ(w.store.AreaAtPoint(w.areas, 0, 0), -1);
}

TEST(GeoStructureBuild, BasesMatchAreasAndOnlyCapitalsAreActive)
{
    MiniWorld w;
    CBasesList& list = w.store.basesList;
    ASSERT_EQ(list.Count(), 5);   // the object with one sub-object is skipped
    const char* ids[] = {"N1", "N2", "S1", "E1", "Nowhere"};
    const int areas[] = {0, 1, 2, 4, -1};
    // A base is active when its area is the capital named by its country. N1, S1 and E1 are; N2
    // has an area but is no capital, and Nowhere has no area at all.
    const bool active[] = {true, false, true, true, false};
    for (int b = 0; b < 5; ++b) {
        SCOPED_TRACE(ids[b]);
        const CBase& base = *list.Get(b);
        EXPECT_EQ(std::string(base.stringId.c_str()), ids[b]);
        EXPECT_EQ(base.areaIndex, areas[b]);
        EXPECT_EQ(base.IsActive(), active[b]);
        if (areas[b] >= 0) {
            // The link runs both ways: the base holds its area's index and the area holds the
            // base's. Only bases with an area are laid out, so Nowhere has no terminal.
            EXPECT_EQ(w.store.geoAreasList[size_t(areas[b])].baseIndex, b);
            EXPECT_EQ(w.store.geoAreasList[size_t(areas[b])].capital, active[b]);
            EXPECT_TRUE(base.terminal);   // laid out
            EXPECT_EQ(base.GetSlotCount(), 3);
        } else {
            EXPECT_FALSE(base.terminal);
        }
        EXPECT_FLOAT_EQ(base.colour[3], 0.4f);
    }
    // S2 was named just by "Lonely", and since that object was skipped the area is left without a
    // base.
    EXPECT_EQ(w.store.geoAreasList[3].baseIndex, -1);
    // Within 0.01 degrees of the tracks' shared vertex: the same globe point.
    EXPECT_EQ(list.Get(0)->positionPoint, w.store.geoTracksList[0].startPoint);
    // The mark is a whole degree away from the site on both axes, far beyond the distance at which
    // points are shared.
    EXPECT_NE(list.Get(0)->markPoint, list.Get(0)->positionPoint);
}

TEST(GeoStructureBuild, TheGamesBuildReadsItsTablesAndLetsTheTrackAndBaseShapesGo)
{
    // Serves twice: its tables are written out as the input files, and its built structures are
    // the expected result.
    MiniWorld reference;
    GlobeArchive archive;
    // The final slash is needed because file names are appended to this string directly.
    const std::string folder = "Strategic/Configs/Geosphere/";
    archive.Write(folder + "Country.txt",
                  mdstest::WriteText([&](CMDSStream* s) { reference.store.countries.LoadSave(14, s, "", 1); }));
    archive.Write(folder + "Territory.txt",
                  mdstest::WriteText([&](CMDSStream* s) { reference.store.geoAreasList.LoadSave(14, s, "", 1); }));
    archive.Write(folder + "TerNeighbor.txt",
                  mdstest::WriteText([&](CMDSStream* s) { reference.store.terNeighbors.LoadSave(14, s, "", 1); }));
    archive.Write(folder + "Areas.txt", AREAS);
    archive.Write(folder + "Tracks.txt", TRACKS);
    archive.Write(folder + "Bases.txt", Bases());

    // A file that does not exist gives a null pointer, which the build accepts in place of a
    // shape.
    EXPECT_EQ(GeoGameStructItems::LoadGlobeShape((folder + "Nothing.txt").c_str()), nullptr);
    std::unique_ptr<Shape2D> areas = GeoGameStructItems::LoadGlobeShape((folder + "Areas.txt").c_str());
    std::unique_ptr<Shape2D> tracks = GeoGameStructItems::LoadGlobeShape((folder + "Tracks.txt").c_str());
    std::unique_ptr<Shape2D> bases = GeoGameStructItems::LoadGlobeShape((folder + "Bases.txt").c_str());
    // Stops the test here if a shape failed to load, since the lines below dereference them.
    ASSERT_TRUE(areas && tracks && bases);
    // Mapped to longitude and latitude: x - 180, y - 90 on this sheet.
    EXPECT_FLOAT_EQ(tracks->GetObjects()[0].polygons[0].vertices[0], 22.0f - 180.0f);

    MiniBases game;
    game.store.geoAreasList.clear();
    game.store.countries.records.clear();
    // The area shape goes in as a plain pointer and stays with the caller. The other two owners
    // are passed themselves, so the build can release the shapes once their contents have been
    // copied into the lists.
    game.store.BuildGlobeStructures(folder.c_str(), areas.get(), tracks, bases);
    EXPECT_EQ(tracks, nullptr);
    EXPECT_EQ(bases, nullptr);
    ASSERT_NE(areas, nullptr);   // kept for picking
    EXPECT_EQ(game.store.AreaAtPoint(*areas, 20 - 180, 20 - 90), 0);

    // The same world as the one built from tables in memory.
    const GeoGameStructItems& a = reference.store;
    const GeoGameStructItems& b = game.store;
    EXPECT_EQ(b.countries.size(), 3);
    // An assertion and not an expectation, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(b.geoAreasList.size(), a.geoAreasList.size());
    for (size_t i = 0; i < a.geoAreasList.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.geoAreasList[i].countryIndex, a.geoAreasList[i].countryIndex);
        EXPECT_EQ(b.geoAreasList[i].baseIndex, a.geoAreasList[i].baseIndex);
    }
    // Sizes suffice for these lists: points or segments that failed to be shared would make one of
    // them longer.
    EXPECT_EQ(b.geoTracksList.size(), a.geoTracksList.size());
    EXPECT_EQ(b.geoPointsList.size(), a.geoPointsList.size());
    EXPECT_EQ(b.geoAreaSegmentsList.size(), a.geoAreaSegmentsList.size());
    ASSERT_EQ(b.terNeighbors.size(), 2);
    EXPECT_EQ(b.terNeighbors.records[0].ter2_index, a.terNeighbors.records[0].ter2_index);
    ASSERT_EQ(b.basesList.Count(), a.basesList.Count());
    for (int i = 0; i < a.basesList.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.basesList.Get(i)->areaIndex, a.basesList.Get(i)->areaIndex);
        EXPECT_EQ(b.basesList.Get(i)->IsActive(), a.basesList.Get(i)->IsActive());
    }

    // Without shapes the tables are read and nothing is built.
    MiniBases bare;
    bare.store.geoAreasList.clear();
    // Named empty owners, because the build takes the track and base shapes by reference to their
    // owners.
    std::unique_ptr<Shape2D> noTracks, noBases;
    bare.store.BuildGlobeStructures(folder.c_str(), nullptr, noTracks, noBases);
    EXPECT_EQ(bare.store.geoAreasList.size(), a.geoAreasList.size());
    EXPECT_TRUE(bare.store.geoTracksList.empty());
}
