// The strategic world of the packed game data, read by the readers the globe uses: the country,
// territory and neighbour tables and the area, base and track shapes. The files are those the world
// generator writes; every area lies in one country; the neighbour table holds exactly the areas
// whose outlines share a border, each pair once; every outline closes on borders shared with its
// neighbours or on the map's edge; bases stand in their areas and tracks end in two neighbouring
// areas; the capitals the set-up of a new game looks for are there; every base type, environment,
// ground, slot and building type a country or another base table names resolves through the
// lookups of base set-up; a reference that breaks is told by its name; the default event camera is
// there and every event camera file reads.
#include "tools/worldgen/WorldMap.h"

#include "game/globe/bases/BaseConfigTables.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeoShapeTable.h"
#include "game/globe/world/GeoConfigTables.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/data/ShippedPackTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const COUNTRY = "Strategic/Configs/Geosphere/Country.txt";
const char* const TERRITORY = "Strategic/Configs/Geosphere/Territory.txt";
const char* const NEIGHBOURS = "Strategic/Configs/Geosphere/TerNeighbor.txt";
const char* const AREAS = "Strategic/Configs/Geosphere/Areas.txt";
const char* const BASES = "Strategic/Configs/Geosphere/Bases.txt";
const char* const TRACKS = "Strategic/Configs/Geosphere/Tracks.txt";

std::string Str(const olk::CAString& text)
{
    return text.c_str() ? text.c_str() : "";
}

// What the globe reads of the world, as its readers leave it.
struct WorldData
{
    CCountryTable countries;
    CGeoAreas areas;
    CTerNeighborTable neighbours;
    Shape2D areaShapes;
    Shape2D baseShapes;
    Shape2D trackShapes;
};

// The first area object that holds the point, by text id; empty when none does.
std::string AreaAt(const Shape2D& areas, float longitude, float latitude)
{
    const int count = static_cast<int>(areas.GetObjects().size());
    for (int i = 0; i < count; ++i)
        if (areas.ContainsPoint(i, longitude, latitude))
            return areas.GetObjects()[static_cast<size_t>(i)].textId;
    return "";
}

// Every fault of the world, each told by the name that leads nowhere or the area it concerns.
std::vector<std::string> WorldProblems(WorldData& w)
{
    std::vector<std::string> problems;
    auto fault = [&problems](const std::string& text) { problems.push_back(text); };

    // Areas: a unique text id each, in an existing country whose number they carry.
    std::set<std::string> textIds;
    for (const SubTerritory& area : w.areas) {
        const std::string id = Str(area.text_id);
        if (!textIds.insert(id).second)
            fault("area " + id + " twice");
        const int country = w.countries.FindByName(area._country_name.c_str());
        if (country < 0)
            fault("area " + id + ": no country " + Str(area._country_name));
        else if (w.countries.GetAt(country).id != area.country)
            fault("area " + id + ": country number " + std::to_string(area.country));
    }
    // Countries: a unique name each, a capital "<name>_0" of their own.
    std::set<std::string> names;
    for (const SubCountry& country : w.countries.records) {
        const std::string name = Str(country.name);
        if (!names.insert(name).second)
            fault("country " + name + " twice");
        const int capital = w.areas.FindByTextId(country.capitol.c_str());
        if (capital < 0)
            fault("country " + name + ": no capital area " + Str(country.capitol));
        else if (Str(w.areas[static_cast<size_t>(capital)]._country_name) != name)
            fault("country " + name + ": capital " + Str(country.capitol) + " lies in another country");
        if (Str(country.capitol) != name + "_0")
            fault("country " + name + ": capital " + Str(country.capitol) + " is not " + name + "_0");
    }

    // Neighbours: both names resolve, no area neighbours itself, every pair once.
    std::set<std::pair<int, int>> tablePairs;
    for (SubTerNeighbor& pair : w.neighbours.records) {
        pair.ter1_index = w.areas.FindByTextId(pair.ter1.c_str());
        pair.ter2_index = w.areas.FindByTextId(pair.ter2.c_str());
        if (pair.ter1_index < 0)
            fault("neighbour: no area " + Str(pair.ter1));
        if (pair.ter2_index < 0)
            fault("neighbour: no area " + Str(pair.ter2));
        if (pair.ter1_index < 0 || pair.ter2_index < 0)
            continue;
        if (pair.ter1_index == pair.ter2_index)
            fault("neighbour: " + Str(pair.ter1) + " with itself");
        const std::pair<int, int> key = {std::min(pair.ter1_index, pair.ter2_index),
                                         std::max(pair.ter1_index, pair.ter2_index)};
        if (!tablePairs.insert(key).second)
            fault("neighbour: " + Str(pair.ter1) + " and " + Str(pair.ter2) + " twice");
    }

    // Area outlines: one object per area; each outline closes; each edge runs back along exactly one
    // edge of another area, or lies on the map's edge. The areas whose edges meet are the table's
    // neighbours.
    const float* box = w.areaShapes.GetBoundingBox();
    auto onMapEdge = [box](float x1, float y1, float x2, float y2) {
        return (x1 == box[0] && x2 == box[0]) || (x1 == box[1] && x2 == box[1]) || (y1 == box[2] && y2 == box[2]) ||
               (y1 == box[3] && y2 == box[3]);
    };
    using Corner = std::pair<float, float>;
    std::map<std::pair<Corner, Corner>, std::vector<int>> edges;
    std::map<int, int> objectsOfArea;
    const std::vector<Shape2DObject>& areaObjects = w.areaShapes.GetObjects();
    for (const Shape2DObject& object : areaObjects) {
        const int area = w.areas.FindByTextId(object.textId.c_str());
        if (area < 0) {
            fault("area outline: no area " + object.textId);
            continue;
        }
        ++objectsOfArea[area];
        if (object.polygons.empty())
            fault("area outline " + object.textId + ": no outline");
        for (const Shape2DPolygon& polygon : object.polygons) {
            const int n = polygon.count;
            if (n < 3)
                fault("area outline " + object.textId + ": " + std::to_string(n) + " corners");
            for (int i = 0; i < n && n >= 3; ++i) {
                const int j = (i + 1) % n;
                const Corner a = {polygon.vertices[2 * i], polygon.vertices[2 * i + 1]};
                const Corner b = {polygon.vertices[2 * j], polygon.vertices[2 * j + 1]};
                if (a == b)
                    fault("area outline " + object.textId + ": a corner twice");
                else if (!onMapEdge(a.first, a.second, b.first, b.second))
                    edges[{a, b}].push_back(area);
            }
        }
    }
    for (int i = 0; i < static_cast<int>(w.areas.size()); ++i)
        if (objectsOfArea[i] != 1)
            fault("area " + Str(w.areas[static_cast<size_t>(i)].text_id) + ": " + std::to_string(objectsOfArea[i]) +
                  " outlines");
    std::set<std::pair<int, int>> borderPairs;
    for (const auto& [edge, owners] : edges) {
        const auto twin = edges.find({edge.second, edge.first});
        const std::string name = Str(w.areas[static_cast<size_t>(owners.front())].text_id);
        if (owners.size() != 1 || twin == edges.end() || twin->second.size() != 1) {
            fault("area outline " + name + ": a border no other area shares");
            continue;
        }
        const int other = twin->second.front();
        if (other == owners.front())
            fault("area outline " + name + ": a border with itself");
        else
            borderPairs.insert({std::min(owners.front(), other), std::max(owners.front(), other)});
    }
    for (const auto& [a, b] : borderPairs)
        if (!tablePairs.count({a, b}))
            fault("neighbour missing: " + Str(w.areas[static_cast<size_t>(a)].text_id) + " and " +
                  Str(w.areas[static_cast<size_t>(b)].text_id));
    for (const auto& [a, b] : tablePairs)
        if (!borderPairs.count({a, b}))
            fault("neighbours without a border: " + Str(w.areas[static_cast<size_t>(a)].text_id) + " and " +
                  Str(w.areas[static_cast<size_t>(b)].text_id));
    // Asked from either end, the table gives the same neighbours.
    for (int a = 0; a < static_cast<int>(w.areas.size()); ++a) {
        std::vector<int> around;
        SubTerritory::NeighbourAreasFromTable(w.neighbours, a, around);
        for (int b : around) {
            std::vector<int> back;
            SubTerritory::NeighbourAreasFromTable(w.neighbours, b, back);
            if (std::find(back.begin(), back.end(), a) == back.end())
                fault("neighbour one way: " + Str(w.areas[static_cast<size_t>(a)].text_id));
        }
    }

    // Positions are read in longitude and latitude, as the globe reads them.
    w.areaShapes.MapToGeo();
    w.baseShapes.MapToGeo();
    w.trackShapes.MapToGeo();

    // The globe shares a point between corners within 0.01 degrees of each other: distinct corners
    // lie farther apart.
    std::set<std::pair<float, float>> corners;
    for (const Shape2DObject& object : w.areaShapes.GetObjects())
        for (const Shape2DPolygon& polygon : object.polygons)
            for (int i = 0; i < polygon.count; ++i)
                corners.insert({polygon.vertices[2 * i], polygon.vertices[2 * i + 1]});
    const std::vector<std::pair<float, float>> cornerList(corners.begin(), corners.end());
    for (size_t i = 0; i < cornerList.size(); ++i)
        for (size_t j = i + 1; j < cornerList.size(); ++j)
            if (std::abs(cornerList[i].first - cornerList[j].first) <= 0.01f &&
                std::abs(cornerList[i].second - cornerList[j].second) <= 0.01f)
                fault("area outline corners " + std::to_string(cornerList[i].first) + " " +
                      std::to_string(cornerList[i].second) + " too close");

    // Bases: one per area, in it, with a position and a mark.
    std::map<std::string, int> basesOf;
    for (const Shape2DObject& object : w.baseShapes.GetObjects()) {
        ++basesOf[object.textId];
        if (w.areas.FindByTextId(object.textId.c_str()) < 0)
            fault("base: no area " + object.textId);
        if (object.polygons.size() < 2 || object.polygons[0].count < 1 || object.polygons[1].count < 1) {
            fault("base " + object.textId + ": no position and mark");
            continue;
        }
        const std::vector<float>& p = object.polygons[0].vertices;
        const std::string at = AreaAt(w.areaShapes, p[0], p[1]);
        if (at != object.textId)
            fault("base " + object.textId + " stands in " + (at.empty() ? "no area" : at));
    }
    for (const SubTerritory& area : w.areas)
        if (basesOf[Str(area.text_id)] != 1)
            fault("area " + Str(area.text_id) + ": " + std::to_string(basesOf[Str(area.text_id)]) + " bases");

    // Tracks: each from one area to a neighbouring one.
    std::vector<std::vector<int>> graph(w.areas.size());
    for (const auto& [a, b] : tablePairs) {
        graph[static_cast<size_t>(a)].push_back(b);
        graph[static_cast<size_t>(b)].push_back(a);
    }
    for (size_t t = 0; t < w.trackShapes.GetObjects().size(); ++t) {
        const Shape2DObject& object = w.trackShapes.GetObjects()[t];
        const std::string name = "track " + std::to_string(t);
        if (object.polygons.empty() || object.polygons[0].count < 2) {
            fault(name + ": no line");
            continue;
        }
        const Shape2DPolygon& line = object.polygons[0];
        const std::string from = AreaAt(w.areaShapes, line.vertices[0], line.vertices[1]);
        const std::string to = AreaAt(w.areaShapes, line.vertices[2 * line.count - 2], line.vertices[2 * line.count - 1]);
        const int a = w.areas.FindByTextId(from.c_str());
        const int b = w.areas.FindByTextId(to.c_str());
        if (a < 0 || b < 0)
            fault(name + ": an end in no area");
        else if (!tablePairs.count({std::min(a, b), std::max(a, b)}))
            fault(name + ": " + from + " and " + to + " are not neighbours");
    }
    return problems;
}

std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The packed data as the global file system, read inside a returning report scope.
class ShippedWorld : public ShippedPackTest
{
protected:
    void SetUp() override
    {
        ShippedPackTest::SetUp();
        if (HasFatalFailure())
            return;
        Load(world);
    }

    void Load(WorldData& w)
    {
        countriesRead = LoadRecordFile(nullptr, COUNTRY, w.countries, lsmTemplate);
        areasRead = LoadRecordFile(nullptr, TERRITORY, w.areas, lsmTemplate);
        neighboursRead = LoadRecordFile(nullptr, NEIGHBOURS, w.neighbours, lsmTemplate);
        areaShapesRead = w.areaShapes.LoadFromFile(AREAS);
        baseShapesRead = w.baseShapes.LoadFromFile(BASES);
        trackShapesRead = w.trackShapes.LoadFromFile(TRACKS);
    }

    WorldData world;
    int countriesRead = -1, areasRead = -1, neighboursRead = -1;
    int areaShapesRead = -1, baseShapesRead = -1, trackShapesRead = -1;
};

TEST_F(ShippedWorld, EveryFileReadsWithNoReport)
{
    EXPECT_EQ(countriesRead, 0);
    EXPECT_EQ(areasRead, 0);
    EXPECT_EQ(neighboursRead, 0);
    EXPECT_EQ(areaShapesRead, 0);
    EXPECT_EQ(baseShapesRead, 0);
    EXPECT_EQ(trackShapesRead, 0);
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);

    const worldgen::World made = worldgen::MakeWorld();
    EXPECT_EQ(world.countries.size(), static_cast<int>(made.countries.size()));
    EXPECT_EQ(world.areas.size(), made.areas.size());
    EXPECT_EQ(world.neighbours.size(), static_cast<int>(made.neighbours.size()));
    EXPECT_EQ(world.areaShapes.GetObjects().size(), made.areas.size());
    EXPECT_EQ(world.baseShapes.GetObjects().size(), made.areas.size());
    EXPECT_EQ(world.trackShapes.GetObjects().size(), made.tracks.size());
    EXPECT_GE(world.areas.size(), 60u);
    EXPECT_GT(world.trackShapes.GetObjects().size(), 0u);
}

TEST_F(ShippedWorld, TheWorldHoldsTogether)
{
    EXPECT_EQ(WorldProblems(world), std::vector<std::string>());
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

// The new game's set-up: the home area and the two named faction capitals, and exactly the 33
// capitals the deal hands out (home, the two named, two near ones and 28 more), so that none is
// left to nobody; two of them within four steps of home, and every area reachable from home.
TEST_F(ShippedWorld, TheSetUpOfANewGameFindsTheAreasItNames)
{
    for (const char* name : {"Middle Europe_0", "Middle Europe_20", "England_0", "France_0"})
        EXPECT_GE(world.areas.FindByTextId(name), 0) << name;
    for (const char* name : {"Middle Europe", "England", "France"}) {
        const int country = world.countries.FindByName(name);
        ASSERT_GE(country, 0) << name;
        EXPECT_EQ(Str(world.countries.GetAt(country).capitol), std::string(name) + "_0");
    }
    ASSERT_EQ(world.countries.size(), 33);

    const int home = world.areas.FindByTextId("Middle Europe_0");
    ASSERT_GE(home, 0);
    std::vector<std::vector<int>> graph(world.areas.size());
    for (const SubTerNeighbor& pair : world.neighbours.records) {
        const int a = world.areas.FindByTextId(pair.ter1.c_str());
        const int b = world.areas.FindByTextId(pair.ter2.c_str());
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        graph[static_cast<size_t>(a)].push_back(b);
        graph[static_cast<size_t>(b)].push_back(a);
    }
    std::vector<int> steps(world.areas.size(), -1);
    std::queue<int> queue;
    steps[static_cast<size_t>(home)] = 0;
    queue.push(home);
    while (!queue.empty()) {
        const int a = queue.front();
        queue.pop();
        for (int b : graph[static_cast<size_t>(a)])
            if (steps[static_cast<size_t>(b)] < 0) {
                steps[static_cast<size_t>(b)] = steps[static_cast<size_t>(a)] + 1;
                queue.push(b);
            }
    }
    for (size_t i = 0; i < world.areas.size(); ++i)
        EXPECT_GE(steps[i], 0) << Str(world.areas[i].text_id) << " cannot be reached from home";
    int dealt = 0, near = 0;
    for (const SubCountry& country : world.countries.records) {
        const std::string capitol = Str(country.capitol);
        if (capitol == "Middle Europe_0" || capitol == "England_0" || capitol == "France_0")
            continue;
        const int area = world.areas.FindByTextId(capitol.c_str());
        ASSERT_GE(area, 0) << capitol;
        ++dealt;
        if (steps[static_cast<size_t>(area)] >= 1 && steps[static_cast<size_t>(area)] <= 4)
            ++near;
    }
    EXPECT_EQ(dealt, 30);
    EXPECT_GE(near, 2);
}

// A fault in any file is told by the name or the area it concerns.
TEST_F(ShippedWorld, ABrokenReferenceIsToldByItsName)
{
    struct Case
    {
        const char* what;
        std::function<void(WorldData&)> breakIt;
        const char* told;
    };
    const std::vector<Case> cases = {
        {"area's country", [](WorldData& w) { w.areas[3]._country_name = "Atlantis"; }, "no country Atlantis"},
        {"country's capital", [](WorldData& w) { w.countries.GetAt(5).capitol = "Lemuria_0"; },
         "no capital area Lemuria_0"},
        {"neighbour's area", [](WorldData& w) { w.neighbours.GetAt(7).ter2 = "Mu_10"; }, "neighbour: no area Mu_10"},
        {"neighbour dropped", [](WorldData& w) { w.neighbours.records.erase(w.neighbours.records.begin()); },
         "neighbour missing: "},
        {"neighbour twice",
         [](WorldData& w) { w.neighbours.records.push_back(w.neighbours.records.front()); }, " twice"},
        {"area outline's area", [](WorldData& w) { w.areaShapes.GetObjects()[2].textId = "Hyperborea_0"; },
         "area outline: no area Hyperborea_0"},
        {"outline corner moved",
         [](WorldData& w) {
             // A corner inside the map moved: the borders at it are shared no more.
             for (Shape2DPolygon& polygon : w.areaShapes.GetObjects()[40].polygons)
                 for (int i = 0; i < polygon.count; ++i)
                     if (polygon.vertices[2 * i] > 1 && polygon.vertices[2 * i] < 3599 &&
                         polygon.vertices[2 * i + 1] > 1 && polygon.vertices[2 * i + 1] < 1799) {
                         polygon.vertices[2 * i] += 3;
                         return;
                     }
         },
         "a border no other area shares"},
        {"corners too close",
         [](WorldData& w) {
             // One corner moved to within 0.01 degrees (0.1 map units) of another.
             Shape2DPolygon& polygon = w.areaShapes.GetObjects()[40].polygons[0];
             polygon.vertices[0] = polygon.vertices[2] + 0.05f;
             polygon.vertices[1] = polygon.vertices[3];
         },
         "too close"},
        {"base's area", [](WorldData& w) { w.baseShapes.GetObjects()[4].textId = "Thule_0"; }, "base: no area Thule_0"},
        {"base moved away",
         [](WorldData& w) {
             Shape2DObject& base = w.baseShapes.GetObjects()[0];
             base.polygons[0].vertices = w.baseShapes.GetObjects()[30].polygons[0].vertices;
         },
         " stands in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldData broken;
        Load(broken);
        c.breakIt(broken);
        const std::vector<std::string> problems = WorldProblems(broken);
        ASSERT_FALSE(problems.empty());
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&c](const std::string& p) { return p.find(c.told) != std::string::npos; }))
            << testing::PrintToString(problems);
    }
}

// The line kinds: the globe scene's meshes need a profile for a working track, the player's
// territory border and an area border; tracks and area borders are built into group 0, territory
// borders into group 1; every profile is one closed outline.
TEST_F(ShippedWorld, EveryLineKindTheGlobeDrawsHasItsProfile)
{
    CGeoShapeTable table;
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, "Strategic/Configs/Geosphere/Shapes.txt"));
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(table.Load(*loader), 0);
    for (int kind : {0, 12, 13, 19})
        EXPECT_NE(table.GetShape(kind), nullptr) << kind;
    for (int kind : {5, 11, 21})
        EXPECT_EQ(table.GetShape(kind), nullptr) << kind;
    for (int kind = 0; kind < 21; ++kind) {
        EXPECT_EQ(table.GetGroup(kind), kind >= 13 && kind <= 18 ? 1 : 0) << kind;
        const Shape2D* shape = table.GetShape(kind);
        if (!shape)
            continue;
        ASSERT_EQ(shape->GetObjects().size(), 1u) << kind;
        const Shape2DObject& profile = shape->GetObjects()[0];
        EXPECT_FALSE(profile.open) << kind;
        ASSERT_EQ(profile.polygons.size(), 1u) << kind;
        EXPECT_GE(profile.polygons[0].count, 3) << kind;
        EXPECT_GT(shape->GetObjectWidth(0), 0.0f) << kind;
    }
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

// The shipped files are the generator's output (regenerate with "worldgen data"), and a second run
// gives the same bytes.
TEST(WorldGenerator, ShippedFilesEqualItsOutput)
{
    const std::vector<worldgen::WorldFile> files = worldgen::MakeWorldFiles();
    const std::string data = std::string(TESSARINE_SOURCE_DIR) + "/data/";
    std::set<std::string> made;
    for (const worldgen::WorldFile& file : files) {
        SCOPED_TRACE(file.path);
        made.insert(file.path);
        EXPECT_TRUE(ReadHostFile(data + file.path) == std::string(file.bytes.begin(), file.bytes.end()))
            << "differs from the generator's output";
    }
    // The globe's folder holds nothing else.
    const std::string folder = "Strategic/Configs/Geosphere";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data + folder))
        if (entry.is_regular_file()) {
            const std::string path = folder + "/" + std::filesystem::relative(entry.path(), data + folder).generic_string();
            EXPECT_EQ(made.count(path), 1u) << path << " is not made by the generator";
        }
    for (const char* name : {"Areas.txt", "Bases.txt", "Tracks.txt", "Country.txt", "Territory.txt", "TerNeighbor.txt",
                             "Shapes.txt"})
        EXPECT_EQ(made.count(folder + "/" + name), 1u) << name;
    // The base tables are the generator's too, so that their names follow the countries'.
    for (const char* name : {"Building.txt", "Ground.txt", "Slot.txt", "Slot_In_Base.txt", "Base_Type.txt",
                             "Environ.txt", "BFS.txt", "Defence_Up.txt", "Defence_Post.txt"})
        EXPECT_EQ(made.count(std::string("Strategic/Configs/StratGame/") + name), 1u) << name;
    // So is the research tree, whose texts go with it.
    for (const char* name : {"Research.txt", "Technology.txt", "Preq.txt", "TechDesc.txt"})
        EXPECT_EQ(made.count(std::string("Strategic/Configs/StratGame/Research/") + name), 1u) << name;
    const std::vector<worldgen::WorldFile> again = worldgen::MakeWorldFiles();
    ASSERT_EQ(again.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(again[i].bytes == files[i].bytes) << files[i].path;
}

// The keys with a non-empty text of each language of the packed localisation pack, by package;
// empty when the pack does not read (the failure is recorded).
std::vector<std::map<std::string, std::set<std::string>>> KeysByLanguage(std::vector<std::string>& languageNames)
{
    std::vector<std::map<std::string, std::set<std::string>>> result;
    olk::CAssertReturnScope scope;
    olk::CFatVirtualFileSystem pack(ShippedLocalizationPath().c_str(), olk::VFS_READ);
    EXPECT_TRUE(pack.IsValid());
    const std::vector<std::unique_ptr<LocalizationLanguage>> languages = ReadLanguages(pack);
    if (languages.empty())
        ADD_FAILURE() << "no language index";
    for (const auto& language : languages) {
        result.push_back(TextKeys(*language));
        languageNames.push_back(Str(language->name));
    }
    return result;
}

// The names of every country and area, in English and in German, in the packed localisation pack.
TEST(WorldGenerator, EveryCountryAndAreaIsNamedInBothLanguages)
{
    std::vector<std::string> languages;
    auto keysByLanguage = KeysByLanguage(languages);
    ASSERT_EQ(keysByLanguage.size(), 2u);
    const worldgen::World made = worldgen::MakeWorld();
    for (size_t l = 0; l < keysByLanguage.size(); ++l) {
        auto& keys = keysByLanguage[l];
        char key[32];
        for (size_t i = 1; i <= made.countries.size(); ++i) {
            std::snprintf(key, sizeof key, "%03d::NAME", static_cast<int>(i));
            EXPECT_EQ(keys["Country"].count(key), 1u) << languages[l] << " Country/" << key;
        }
        for (size_t i = 1; i <= made.areas.size(); ++i) {
            std::snprintf(key, sizeof key, "%03d::NAME", static_cast<int>(i));
            EXPECT_EQ(keys["Territory"].count(key), 1u) << languages[l] << " Territory/" << key;
        }
    }
}

}   // namespace

namespace {

const char* const STRAT = "Strategic/Configs/StratGame/";

// The base-side tables a base of the world is assembled from, as their readers leave them.
struct BaseData
{
    CBuildingTypes buildings;
    CGroundTable grounds;
    CSlotTable slots;
    CSlotInBaseTable slotsInBases;
    CBaseTypeTable baseTypes;
    CGeoEnvironTable environs;
    CBFSTable bfs;
    CDefenceUpTable defenceUps;
    CDefencePostTable defencePosts;
};

// Reads every base table from the mounted data; the results in file order.
std::vector<int> LoadBaseData(BaseData& b)
{
    auto path = [](const char* file) { return std::string(STRAT) + file; };
    return {
        LoadRecordFile(nullptr, path("Building.txt").c_str(), b.buildings, lsmTemplate),
        LoadRecordFile(nullptr, path("Ground.txt").c_str(), b.grounds, lsmTemplate),
        LoadRecordFile(nullptr, path("Slot.txt").c_str(), b.slots, lsmTemplate),
        LoadRecordFile(nullptr, path("Slot_In_Base.txt").c_str(), b.slotsInBases, lsmTemplate),
        LoadRecordFile(nullptr, path("Base_Type.txt").c_str(), b.baseTypes, lsmTemplate),
        LoadRecordFile(nullptr, path("Environ.txt").c_str(), b.environs, lsmTemplate),
        LoadRecordFile(nullptr, path("BFS.txt").c_str(), b.bfs, lsmTemplate),
        LoadRecordFile(nullptr, path("Defence_Up.txt").c_str(), b.defenceUps, lsmTemplate),
        LoadRecordFile(nullptr, path("Defence_Post.txt").c_str(), b.defencePosts, lsmTemplate),
    };
}

// Every name a country, base type, slot or building names that leads nowhere, told by the name;
// the lookups are the ones base set-up and building placement use.
std::vector<std::string> BaseProblems(const CCountryTable& countries, const BaseData& b)
{
    std::vector<std::string> problems;
    std::set<std::string> slotTypes;
    for (const SubSlot& slot : b.slots.records)
        slotTypes.insert(Str(slot._slot_type_name));
    for (const SubCountry& c : countries.records) {
        const std::string country = Str(c.name);
        const int baseType = b.baseTypes.FindByName(c._base_type_name.c_str());
        const int environ = b.environs.FindByName(c._environ_name.c_str());
        if (baseType < 0)
            problems.push_back(country + ": no base type " + Str(c._base_type_name));
        else if (b.baseTypes.records[static_cast<size_t>(baseType)].id != c.base_type)
            problems.push_back(country + ": base type number " + std::to_string(c.base_type) + " is not " +
                               Str(c._base_type_name) + "'s");
        if (environ < 0)
            problems.push_back(country + ": no environment " + Str(c._environ_name));
        else if (b.environs.records[static_cast<size_t>(environ)].id != c.environ)
            problems.push_back(country + ": environment number " + std::to_string(c.environ) + " is not " +
                               Str(c._environ_name) + "'s");
        if (b.grounds.FindByNames(c._environ_name.c_str(), c._base_type_name.c_str()) < 0)
            problems.push_back(country + ": no ground for " + Str(c._environ_name) + " and " +
                               Str(c._base_type_name));
        if (baseType < 0 || environ < 0)
            continue;
        // Every slot of the base type has its slot record in the environment's variant.
        const SubEnviron& env = b.environs.records[static_cast<size_t>(environ)];
        std::vector<int> slots;
        b.slotsInBases.ListForBaseType(c._base_type_name.c_str(), slots);
        for (int s : slots) {
            const SubSlot_In_Base& slot = b.slotsInBases.records[static_cast<size_t>(s)];
            if (b.slots.FindByNames(slot._slot_type_name.c_str(), env._build_slot_name.c_str()) < 0)
                problems.push_back(country + ": no slot " + Str(slot._slot_type_name) + " in " +
                                   Str(env._build_slot_name));
        }
    }
    for (const SubBase_Type& type : b.baseTypes.records) {
        std::vector<int> slots;
        b.slotsInBases.ListForBaseType(type.name.c_str(), slots);
        int terminals = 0;
        for (int s : slots)
            terminals += b.slotsInBases.records[static_cast<size_t>(s)]._slot_type_name == "Terminal" ? 1 : 0;
        if (static_cast<int>(slots.size()) != type.n_slots)
            problems.push_back("base type " + Str(type.name) + ": " + std::to_string(slots.size()) +
                               " slots, not " + std::to_string(type.n_slots));
        if (terminals != 1)
            problems.push_back("base type " + Str(type.name) + ": " + std::to_string(terminals) + " terminal slots");
    }
    for (const SubSlot_In_Base& slot : b.slotsInBases.records) {
        if (b.baseTypes.FindByName(slot._base_type_name.c_str()) < 0)
            problems.push_back("slot " + Str(slot.helper) + ": no base type " + Str(slot._base_type_name));
        if (!slotTypes.count(Str(slot._slot_type_name)))
            problems.push_back("slot " + Str(slot.helper) + ": no slot type " + Str(slot._slot_type_name));
    }
    for (const SubSlot& slot : b.slots.records) {
        bool variant = false;
        for (const SubEnviron& env : b.environs.records)
            variant = variant || env._build_slot_name == slot._build_slot_name;
        if (!variant)
            problems.push_back("slot type " + Str(slot._slot_type_name) + ": no environment has " +
                               Str(slot._build_slot_name));
    }
    for (const SubGround& ground : b.grounds.records) {
        if (b.environs.FindByName(ground._environ_name.c_str()) < 0)
            problems.push_back("ground: no environment " + Str(ground._environ_name));
        if (b.baseTypes.FindByName(ground._base_type_name.c_str()) < 0)
            problems.push_back("ground: no base type " + Str(ground._base_type_name));
    }
    for (const SubBFS& bfs : b.bfs.records) {
        const int building = b.buildings.FindByName(bfs._building_name.c_str());
        if (building < 0)
            problems.push_back("building in slot: no building type " + Str(bfs._building_name));
        else if (building != bfs.building_id)
            problems.push_back("building in slot: number " + std::to_string(bfs.building_id) + " is not " +
                               Str(bfs._building_name) + "'s");
        if (!slotTypes.count(Str(bfs._slot_type_name)))
            problems.push_back("building in slot: no slot type " + Str(bfs._slot_type_name));
    }
    // Every building type shows in the slot it is placed in: the terminal in the terminal slot, the
    // port in the small port's slot, the others in the base's building slots.
    for (const CBuildingType& type : b.buildings) {
        const char* slotType = type.name == "Terminal" ? "Terminal" : type.name == "Port" ? "Port_small" : "Building";
        if (b.bfs.FindByNames(type.name.c_str(), slotType) < 0)
            problems.push_back("building type " + Str(type.name) + ": not in slot type " + slotType);
    }
    for (const SubDefence_Post& post : b.defencePosts.records)
        if (b.baseTypes.FindByName(post._base_type_name.c_str()) < 0)
            problems.push_back("defence post: no base type " + Str(post._base_type_name));
    return problems;
}

}   // namespace

TEST_F(ShippedWorld, EveryBaseTableReadsAndEveryNameResolves)
{
    BaseData bases;
    EXPECT_EQ(LoadBaseData(bases), std::vector<int>(9, 0));
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
    EXPECT_GT(bases.buildings.size(), 0u);
    EXPECT_GT(bases.bfs.size(), 0);
    EXPECT_GT(bases.defenceUps.size(), 0);
    EXPECT_GT(bases.defencePosts.size(), 0);
    EXPECT_EQ(BaseProblems(world.countries, bases), std::vector<std::string>());
    // The building catalogue has the types track work and the base screens place by name.
    EXPECT_GE(bases.buildings.FindByName("Terminal"), 0);
    EXPECT_GE(bases.buildings.FindByName("Port"), 0);
    for (const char* kind : {"Factory", "Laboratory", "Knowledge", "Defense", "Transport"})
        EXPECT_TRUE(std::any_of(bases.buildings.begin(), bases.buildings.end(),
                                [kind](const CBuildingType& t) { return t.type == kind; }))
            << kind;
}

namespace {

// The countries a sea track lands in, by name, each once.
std::set<std::string> CountriesAtSeaTracks(const WorldData& w)
{
    std::set<std::string> countries;
    for (const Shape2DObject& object : w.trackShapes.GetObjects()) {
        if (object.borderColour[0] >= 0.5f || object.polygons.empty() || object.polygons[0].count < 2)
            continue;
        const Shape2DPolygon& line = object.polygons[0];
        for (const int v : {0, line.count - 1}) {
            const int area = w.areas.FindByTextId(AreaAt(w.areaShapes, line.vertices[2 * v], line.vertices[2 * v + 1]).c_str());
            if (area >= 0)
                countries.insert(Str(w.areas[static_cast<size_t>(area)]._country_name));
        }
    }
    return countries;
}

}   // namespace

// A sea track's work places a port in the bases at its ends: every country a sea track lands in
// names a port base type, whose slots hold one port slot with its record in the country's
// environment; the other countries keep the outpost without one.
TEST_F(ShippedWorld, EveryCountryASeaTrackLandsInBuildsAPort)
{
    BaseData bases;
    ASSERT_EQ(LoadBaseData(bases), std::vector<int>(9, 0));
    const std::set<std::string> coastal = CountriesAtSeaTracks(world);
    EXPECT_FALSE(coastal.empty());
    std::vector<std::string> problems;
    for (const SubCountry& c : world.countries.records) {
        const std::string country = Str(c.name);
        const int baseType = bases.baseTypes.FindByName(c._base_type_name.c_str());
        const int environ = bases.environs.FindByName(c._environ_name.c_str());
        if (baseType < 0 || environ < 0) {
            problems.push_back(country + ": no base type or environment");
            continue;
        }
        const bool port = bases.baseTypes.records[static_cast<size_t>(baseType)].IsPort();
        if (port != (coastal.count(country) > 0))
            problems.push_back(country + (port ? ": a port base without a sea track" : ": a sea track without a port base"));
        std::vector<int> slots;
        bases.slotsInBases.ListForBaseType(c._base_type_name.c_str(), slots);
        int portSlots = 0;
        for (int s : slots) {
            const SubSlot_In_Base& slot = bases.slotsInBases.records[static_cast<size_t>(s)];
            const int record = bases.slots.FindByNames(
                slot._slot_type_name.c_str(), bases.environs.records[static_cast<size_t>(environ)]._build_slot_name.c_str());
            if (record >= 0 && (bases.slots.records[static_cast<size_t>(record)].slot_kind == SLOT_PORT_SMALL ||
                                bases.slots.records[static_cast<size_t>(record)].slot_kind == SLOT_PORT_LARGE))
                ++portSlots;
        }
        if (portSlots != (port ? 1 : 0))
            problems.push_back(country + ": " + std::to_string(portSlots) + " port slots");
    }
    EXPECT_EQ(problems, std::vector<std::string>());
}

TEST_F(ShippedWorld, ABrokenBaseReferenceIsToldByItsName)
{
    struct Case
    {
        const char* what;
        std::function<void(CCountryTable&, BaseData&)> breakIt;
        const char* told;
    };
    const std::vector<Case> cases = {
        {"country's base type", [](CCountryTable& c, BaseData&) { c.GetAt(2)._base_type_name = "Citadel"; },
         "no base type Citadel"},
        {"country's environment", [](CCountryTable& c, BaseData&) { c.GetAt(4)._environ_name = "Swamp"; },
         "no environment Swamp"},
        {"country's environment number", [](CCountryTable& c, BaseData&) { c.GetAt(0).environ = 17; },
         "environment number 17"},
        {"ground dropped", [](CCountryTable&, BaseData& b) { b.grounds.records.pop_back(); }, "no ground for "},
        {"environment's build slot", [](CCountryTable&, BaseData& b) { b.environs.GetAt(1)._build_slot_name = "Moss"; },
         " in Moss"},
        {"slot's slot type", [](CCountryTable&, BaseData& b) { b.slotsInBases.GetAt(2)._slot_type_name = "Hangar"; },
         "no slot type Hangar"},
        {"slot's base type", [](CCountryTable&, BaseData& b) { b.slotsInBases.GetAt(1)._base_type_name = "Keep"; },
         "no base type Keep"},
        {"slot count", [](CCountryTable&, BaseData& b) { b.baseTypes.GetAt(0).n_slots += 1; }, " slots, not "},
        {"building in slot", [](CCountryTable&, BaseData& b) { b.bfs.GetAt(3)._building_name = "Forge"; },
         "no building type Forge"},
        {"building type without slot", [](CCountryTable&, BaseData& b) { b.bfs.records.pop_back(); },
         "building type Port: not in slot type Port_small"},
        {"building type without building slot",
         [](CCountryTable&, BaseData& b) { b.bfs.records.erase(b.bfs.records.begin() + 1); },
         ": not in slot type Building"},
        {"defence post's base type",
         [](CCountryTable&, BaseData& b) { b.defencePosts.GetAt(0)._base_type_name = "Fort"; }, "no base type Fort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BaseData broken;
        LoadBaseData(broken);
        CCountryTable countries;
        ASSERT_EQ(LoadRecordFile(nullptr, COUNTRY, countries, lsmTemplate), 0);
        c.breakIt(countries, broken);
        const std::vector<std::string> problems = BaseProblems(countries, broken);
        ASSERT_FALSE(problems.empty());
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&c](const std::string& p) { return p.find(c.told) != std::string::npos; }))
            << testing::PrintToString(problems);
    }
}

// The name and description of every building type, in English and in German: the keys of the
// type's id in the package "Building".
TEST_F(ShippedWorld, EveryBuildingTypeIsNamedInBothLanguages)
{
    BaseData bases;
    ASSERT_EQ(LoadBaseData(bases)[0], 0);
    std::vector<std::string> languages;
    const auto keys = KeysByLanguage(languages);
    ASSERT_EQ(keys.size(), 2u);
    for (size_t l = 0; l < keys.size(); ++l) {
        const auto found = keys[l].find("Building");
        ASSERT_NE(found, keys[l].end()) << languages[l];
        for (const CBuildingType& type : bases.buildings) {
            char key[32];
            for (const char* part : {"NAME", "DESCRIPTION"}) {
                std::snprintf(key, sizeof key, "%03d::%s", type.id, part);
                EXPECT_EQ(found->second.count(key), 1u) << languages[l] << " Building/" << key << " " << Str(type.name);
            }
        }
    }
}

namespace {

// The event cameras of the globe: the default one the strategic events fall back to is there, and
// every camera's file reads into a camera that looks at the globe (radius 100) from outside it.
TEST_F(ShippedWorld, TheEventCamerasHoldTheDefaultAndTheirFilesRead)
{
    CCameraTable cameras;
    ASSERT_EQ(LoadRecordFile(nullptr, "Strategic/Configs/StratGame/Camera.txt", cameras, lsmTemplate), 0);
    ASSERT_GE(cameras.FindDefaultEvent(), 0);
    EXPECT_TRUE(cameras.GetAt(cameras.FindDefaultEvent()).is_default_event);
    for (const SubCamera& record : cameras.records) {
        SCOPED_TRACE(Str(record.name));
        SceneCamera camera;
        ASSERT_EQ(camera.LoadFromFile(record.path.c_str()), 0) << Str(record.path);
        ASSERT_NE(camera.GetViewMatrix(), nullptr);
        Vector3 eye(0, 0, 0);
        camera.GetEyePosition(eye);
        EXPECT_GT(std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z), 100.0f);
        EXPECT_GE(camera.GetKeyCount(), 2);   // a path to play forward and back
    }
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

}   // namespace
