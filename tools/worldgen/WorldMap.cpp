/*
 * Builds the globe of a strategy game and turns it, with fixed tables of buildings and research,
 * into the text files the game loads. MakeWorld draws jittered sites from a fixed seed, cuts the
 * map into the cells nearest each site, groups the cells into countries and joins them by tracks;
 * the random numbers come from that seed alone, so each run repeats the same sequence. The World
 * it returns links its parts by index (outlines to points, areas to countries, tracks to areas),
 * and the writers turn those indices into names, coordinates or ids. ShapeFile, Table and
 * StringResources each frame one file format and take callbacks for the rows. MakeWorldFiles calls
 * the writers on a finished World and collects their bytes under output paths. Ids come mostly
 * from positions in the tables, so the order of entries is part of the output.
 */
#include "tools/worldgen/WorldMap.h"

#include "tools/modelgen/SceneModels.h"
#include "tools/screengen/ScreenLayouts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <queue>
#include <set>

namespace worldgen {

namespace {

// ROWS times COLUMNS is the number of areas, 84. Area indices run row by row, so changing either
// number renumbers the areas and shifts the random draws for each site.
constexpr int ROWS = 7;
constexpr int COLUMNS = 12;
// Must equal the number of entries in COUNTRY_NAMES: fewer names would leave null pointers at the
// end of the table, more would not compile. It must also stay at or below the 84 areas, since each
// country needs a capital of its own.
constexpr int COUNTRY_COUNT = 33;
// The whole map follows from this number. Another seed moves the sites and with them the borders,
// climates, capitals, tracks and the numbers in the text ids.
constexpr uint64_t SEED = 0x7E55A21E2026ull;
// Straight tracks longer than this (map units) cross the sea.
constexpr double SEA_TRACK_LENGTH = 420.0;

// The countries in the order they are named: the home country first, then two of its neighbours.
struct CountryName
{
    // Shown in the English string file and also used as the first part of the areas' text ids, in
    // the files of both languages. Changing it therefore changes keys, not just a label.
    const char* english;
    // Only shown, in the German string file; no key is built from it.
    const char* german;
};
const CountryName COUNTRY_NAMES[COUNTRY_COUNT] = {
    {"Middle Europe", "Mitteleuropa"}, {"England", "England"}, {"France", "Frankreich"},
    {"Norrland", "Norrland"}, {"Ostmark", "Ostmark"}, {"Valdoria", "Valdorien"},
    {"Kessaria", "Kessarien"}, {"Tundrel", "Tundrel"}, {"Azurine", "Azurin"},
    {"Carmora", "Carmora"}, {"Dravenna", "Dravenna"}, {"Eskaland", "Eskaland"},
    {"Felmora", "Felmora"}, {"Gardeny", "Gardenien"}, {"Halvania", "Halvanien"},
    {"Iberra", "Iberra"}, {"Jorvala", "Jorvala"}, {"Korrin", "Korrin"},
    {"Lumeria", "Lumerien"}, {"Marsova", "Marsova"}, {"Nedrik", "Nedrik"},
    {"Orlanda", "Orlanda"}, {"Pellucia", "Pellucien"}, {"Quarsen", "Quarsen"},
    {"Rhodane", "Rhodane"}, {"Sarvik", "Sarvik"}, {"Tamberra", "Tamberra"},
    {"Ulmara", "Ulmara"}, {"Vestria", "Vestrien"}, {"Westhold", "Westhold"},
    {"Yarrow Coast", "Schafgarbenk\xC3\xBCste"}, {"Zenobar", "Zenobar"}, {"Amberlay", "Amberlay"},
};

// Directions from a capital, for the names of the other areas of its country.
const char* const DIRECTION_EN[8] = {"East", "North-East", "North", "North-West",
                                     "West", "South-West", "South", "South-East"};
// The literals are split after the umlaut because a hex escape takes in as many hex digits as
// follow: without the break, the d of "dwest" would be read as part of \xBC. The order must match
// DIRECTION_EN, as one index from Direction serves both.
const char* const DIRECTION_DE[8] = {"Ost", "Nordost", "Nord", "Nordwest",
                                     "West", "S\xC3\xBC" "dwest", "S\xC3\xBC" "d", "S\xC3\xBC" "dost"};

// A small generator with its own arithmetic, so that the map does not depend on how a standard
// library implements its distributions. The state is 64 bits wide and unsigned, so its sums and
// products wrap by definition.
class Random
{
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t Next()   // splitmix64
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number from 0 to n - 1; n must be positive, as zero would divide by zero. The remainder
    // favours low results very slightly, which does not matter for ranges as small as the 601 used
    // here.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

private:
    uint64_t m_state;
};

// The part of a convex polygon where a.x * x + a.y * y <= b.
std::vector<Point> Clip(const std::vector<Point>& polygon, Point a, double b)
{
    // Walks the edges p to q once and keeps the corners' order, so a clipped polygon winds the
    // same way as before. The neighbour search in MakeWorld depends on that. An empty polygon
    // gives an empty result, since the loop does not run.
    std::vector<Point> out;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& p = polygon[i];
        const Point& q = polygon[(i + 1) % n];
        // The sign tells the side of the line: negative inside, zero on it, positive outside. The
        // size is the distance times the length of a, which cancels out in the division for t
        // below.
        const double dp = a.x * p.x + a.y * p.y - b;
        const double dq = a.x * q.x + a.y * q.y - b;
        if (dp <= 0)
            out.push_back(p);
        // Both signs are tested strictly, so an edge that merely ends on the line adds no
        // crossing. That corner has already been kept by the test for dp <= 0 and would otherwise
        // appear twice.
        if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
            // The share of the way from p to q at which the line is met. With dp = -1 and dq = 3,
            // t is -1 / -4 = 0.25, a quarter of the way along. The signs differ here, so the
            // divisor cannot be zero.
            const double t = dp / (dp - dq);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    return out;
}

// Rounds to whole hundredths, halves away from zero: 0.125 becomes 13 and -0.125 becomes -13. The
// cast cuts toward zero, so the half has to be added with the sign of the value.
int64_t Hundredths(double v)
{
    const double scaled = v * 100.0;
    return static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

// Writes a value with two decimals, or none if it is whole: 12.5 gives "12.50", 420 gives "420".
// It prints integers only, so the decimal point does not follow the locale of the machine that
// runs the generator.
std::string Number(double v)
{
    const int64_t h = Hundredths(v);
    char text[48];
    // The sign is taken off here and printed on its own, because -0.25 has the whole part 0 and
    // would lose its minus. A value that rounds to zero, such as -0.004, has h = 0 and prints as
    // "0", not "-0".
    const int64_t whole = (h < 0 ? -h : h) / 100;
    const int64_t part = (h < 0 ? -h : h) % 100;
    if (part == 0)
        std::snprintf(text, sizeof text, "%s%lld", h < 0 ? "-" : "", static_cast<long long>(whole));
    else
        std::snprintf(text, sizeof text, "%s%lld.%02lld", h < 0 ? "-" : "", static_cast<long long>(whole),
                      static_cast<long long>(part));
    return text;
}

// Ten map units are one degree and y grows northward: y = 0 is -90, y = 900 the equator and y =
// 1800 is 90.
double Latitude(const Point& p) { return p.y / 10.0 - 90.0; }

// Climate goes by distance from the equator alone, the same in both hemispheres. A site at y =
// 1400 lies at 50 degrees and is Temperate. The limits are strict, so exactly 58 is still
// Temperate and exactly 34 still Desert. The names returned must be among those EnvironIndex
// knows.
const char* ClimateAt(const Point& site)
{
    const double lat = Latitude(site);
    const double a = lat < 0 ? -lat : lat;
    if (a > 58)
        return "Arctic";
    if (a > 34)
        return "Temperate";
    if (a > 14)
        return "Desert";
    return "Tropical";
}

// Hop distances over the neighbour graph from one area.
std::vector<int> Hops(const std::vector<std::vector<int>>& graph, int from)
{
    // The value -1 means not reached, and doubles as the visited mark. MakeWorld takes minima over
    // these distances, where -1 would count as nearer than a capital itself, so it relies on a
    // connected graph.
    std::vector<int> distance(graph.size(), -1);
    std::queue<int> queue;
    distance[static_cast<size_t>(from)] = 0;
    queue.push(from);
    while (!queue.empty()) {
        const int a = queue.front();
        queue.pop();
        for (int b : graph[static_cast<size_t>(a)])
            if (distance[static_cast<size_t>(b)] < 0) {
                // The queue hands out areas in order of distance, so the first time an area is
                // reached is by a shortest path and its distance is never revised.
                distance[static_cast<size_t>(b)] = distance[static_cast<size_t>(a)] + 1;
                queue.push(b);
            }
    }
    return distance;
}

}   // namespace

// Works in stages that each need the one before: sites, cells, neighbours, capitals, growth,
// names, tracks. Country numbers change meaning midway: up to the growth stage they follow the
// order in which capitals were picked, and from the naming stage on they are positions in
// world.countries.
World MakeWorld()
{
    World world;
    // The generator is used for the site jitter only. Later stages decide ties by area index, so
    // they repeat exactly for the same sites.
    Random random(SEED);

    // Sites: one per cell of a grid, jittered by up to 30% of the cell either way.
    std::vector<Point> sites;
    const double cellWidth = MAP_WIDTH / COLUMNS;
    const double cellHeight = MAP_HEIGHT / ROWS;
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column) {
            // Below(601) gives 0 to 600, so the shift is -0.3 to 0.3 of a cell. Sites in
            // neighbouring columns or rows stay at least 0.4 of a cell apart, so no two coincide.
            // The two draws stand in separate statements to fix their order; swapping them would
            // give another map.
            const double jx = (random.Below(601) - 300) / 1000.0;
            const double jy = (random.Below(601) - 300) / 1000.0;
            sites.push_back({(column + 0.5 + jx) * cellWidth, (row + 0.5 + jy) * cellHeight});
        }
    const int count = static_cast<int>(sites.size());

    // Cells, their corners shared through their rounded coordinates.
    std::map<std::pair<int64_t, int64_t>, int> pointIndex;
    world.areas.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each cell starts as the whole map, with its corners in anticlockwise order when y points
        // up, and is cut down by one other site after another. All cells share this winding.
        std::vector<Point> cell = {{0, 0}, {MAP_WIDTH, 0}, {MAP_WIDTH, MAP_HEIGHT}, {0, MAP_HEIGHT}};
        const Point& s = sites[static_cast<size_t>(i)];
        for (int j = 0; j < count && !cell.empty(); ++j) {
            if (j == i)
                continue;
            const Point& t = sites[static_cast<size_t>(j)];
            const Point a = {t.x - s.x, t.y - s.y};
            // Keeps the points at least as near to s as to t. Writing out both squared distances
            // and cancelling leaves a · p <= b, with b half the difference of the squared lengths.
            // For s = (0, 0) and t = (10, 0), a is (10, 0) and b is 50, which means x <= 5, the
            // line halfway between.
            const double b = (t.x * t.x + t.y * t.y - s.x * s.x - s.y * s.y) / 2.0;
            cell = Clip(cell, a, b);
        }
        Area& area = world.areas[static_cast<size_t>(i)];
        // The stored site is rounded to what Number can print, so later distances are measured
        // between the same coordinates that the files show. The cell and the climate still come
        // from the unrounded site.
        area.site = {static_cast<double>(Hundredths(s.x)) / 100.0, static_cast<double>(Hundredths(s.y)) / 100.0};
        area.climate = ClimateAt(s);
        for (const Point& p : cell) {
            // Cells that meet in a corner each compute it on their own, and floating-point results
            // may differ in the last digits. Whole hundredths as the key bring such copies
            // together under one index, which the edge matching below needs, since it compares
            // indices only.
            const std::pair<int64_t, int64_t> key = {Hundredths(p.x), Hundredths(p.y)};
            auto found = pointIndex.find(key);
            int index;
            if (found == pointIndex.end()) {
                index = static_cast<int>(world.points.size());
                pointIndex.emplace(key, index);
                world.points.push_back({static_cast<double>(key.first) / 100.0, static_cast<double>(key.second) / 100.0});
            } else {
                index = found->second;
            }
            // Two corners closer than the rounding can fall on the same point. Repeats are dropped
            // here, because an edge from a point to itself would have no length.
            if (area.outline.empty() || area.outline.back() != index)
                area.outline.push_back(index);
        }
        // The outline is closed implicitly, its last point joining its first, so the same repeat
        // can also sit across the ends and is removed there.
        while (area.outline.size() > 1 && area.outline.front() == area.outline.back())
            area.outline.pop_back();
    }

    // Neighbours: areas whose outlines share an edge (run in opposite directions).
    std::map<std::pair<int, int>, int> edgeOwner;
    // Records each outline edge under its direction. As the cells all wind the same way, a shared
    // border runs from u to v in one outline and from v to u in the other, so the two do not
    // overwrite each other.
    for (int i = 0; i < count; ++i) {
        const std::vector<int>& o = world.areas[static_cast<size_t>(i)].outline;
        for (size_t k = 0; k < o.size(); ++k)
            edgeOwner[{o[k], o[(k + 1) % o.size()]}] = i;
    }
    std::set<std::pair<int, int>> pairs;
    // Looks for each edge run backwards. Edges along the rim of the map have no such twin and
    // yield no neighbour; the left and right rims are not joined. A shared border is met from both
    // sides, and storing the lower index first lets the set keep just one pair.
    for (const auto& [edge, owner] : edgeOwner) {
        auto twin = edgeOwner.find({edge.second, edge.first});
        if (twin != edgeOwner.end() && twin->second != owner)
            pairs.insert({std::min(owner, twin->second), std::max(owner, twin->second)});
    }
    // The set hands the pairs over sorted by lower, then higher index. The tracks between
    // countries are chosen by this order.
    world.neighbours.assign(pairs.begin(), pairs.end());
    std::vector<std::vector<int>> graph(static_cast<size_t>(count));
    for (const auto& [a, b] : world.neighbours) {
        graph[static_cast<size_t>(a)].push_back(b);
        graph[static_cast<size_t>(b)].push_back(a);
    }

    // Capitals: the area nearest the home country's place, then each next one as far (in hops)
    // from those chosen as can be.
    int home = 0;
    // Larger than any squared distance on the map, so the first site always replaces it.
    double best = 1e300;
    for (int i = 0; i < count; ++i) {
        const Point& s = sites[static_cast<size_t>(i)];
        // Squared distances order the sites just as real ones would, so no root is needed. The
        // place aimed at, y = 1400, lies at latitude 50. On a tie the lower index stays.
        const double d = (s.x - 1900) * (s.x - 1900) + (s.y - 1400) * (s.y - 1400);
        if (d < best) {
            best = d;
            home = i;
        }
    }
    std::vector<int> capitals = {home};
    // Holds for each area the hops to the closest capital chosen so far, starting with the home
    // capital alone.
    std::vector<int> nearest = Hops(graph, home);
    // Each round picks the area farthest from the capitals so far and then lowers the distances
    // with the new one. Capitals have distance 0 and other areas at least 1, so no area is picked
    // twice while free ones are left. Among equals the lowest index wins, as the comparison is
    // strict.
    while (static_cast<int>(capitals.size()) < COUNTRY_COUNT) {
        int pick = -1;
        for (int i = 0; i < count; ++i)
            if (pick < 0 || nearest[static_cast<size_t>(i)] > nearest[static_cast<size_t>(pick)])
                pick = i;
        capitals.push_back(pick);
        const std::vector<int> d = Hops(graph, pick);
        for (int i = 0; i < count; ++i)
            nearest[static_cast<size_t>(i)] = std::min(nearest[static_cast<size_t>(i)], d[static_cast<size_t>(i)]);
    }

    // Growth: in turn each country takes the lowest free neighbour of its areas.
    std::vector<int> countryOf(static_cast<size_t>(count), -1);
    // Members are kept in the order they joined, with the capital at position 0. The naming and
    // the tracks below both rely on that order, so these lists must not be sorted.
    std::vector<std::vector<int>> members(COUNTRY_COUNT);
    for (int c = 0; c < COUNTRY_COUNT; ++c) {
        countryOf[static_cast<size_t>(capitals[static_cast<size_t>(c)])] = c;
        members[static_cast<size_t>(c)].push_back(capitals[static_cast<size_t>(c)]);
    }
    // Each country takes at most one area per round, so that sizes stay close instead of the first
    // country swallowing its surroundings. It ends with a round in which no country found a free
    // neighbour. On a connected map every area then has an owner, which the writers need, because
    // they use the area's country as an index.
    for (bool grew = true; grew;) {
        grew = false;
        for (int c = 0; c < COUNTRY_COUNT; ++c) {
            int take = -1;
            for (int a : members[static_cast<size_t>(c)])
                for (int b : graph[static_cast<size_t>(a)])
                    if (countryOf[static_cast<size_t>(b)] < 0 && (take < 0 || b < take))
                        take = b;
            if (take >= 0) {
                countryOf[static_cast<size_t>(take)] = c;
                members[static_cast<size_t>(c)].push_back(take);
                grew = true;
            }
        }
    }

    // Names: the home country, then two of its neighbours, then the rest in order.
    std::vector<int> order = {0};
    // Takes the first two countries, in order of picking, that border on country 0. They land at
    // positions 1 and 2 and so receive the second and third names of the table. If fewer than two
    // touched it, the loop below would fill the places.
    for (int c = 1; c < COUNTRY_COUNT && order.size() < 3; ++c) {
        bool touches = false;
        for (int a : members[static_cast<size_t>(c)])
            for (int b : graph[static_cast<size_t>(a)])
                touches = touches || countryOf[static_cast<size_t>(b)] == 0;
        if (touches)
            order.push_back(c);
    }
    for (int c = 1; c < COUNTRY_COUNT; ++c)
        if (std::find(order.begin(), order.end(), c) == order.end())
            order.push_back(c);
    world.countries.resize(COUNTRY_COUNT);
    for (int n = 0; n < COUNTRY_COUNT; ++n) {
        // Here n is the final number and position in the name table, c the number used while
        // growing. Members are looked up by c, but everything stored in the world must use n.
        const int c = order[static_cast<size_t>(n)];
        Country& country = world.countries[static_cast<size_t>(n)];
        country.name = COUNTRY_NAMES[n].english;
        country.germanName = COUNTRY_NAMES[n].german;
        country.areas = members[static_cast<size_t>(c)];
        // The front is the capital because growth put it in first; the string file names the other
        // areas by their direction from it.
        country.capital = country.areas.front();
        for (size_t k = 0; k < country.areas.size(); ++k) {
            Area& area = world.areas[static_cast<size_t>(country.areas[k])];
            area.country = n;
            // Numbers the areas in steps of ten in joining order: "England_0" is the capital,
            // "England_10" the next. The tables refer to areas by this text, so it has to be
            // unique, which the distinct country names ensure.
            area.textId = country.name + "_" + std::to_string(10 * k);
        }
    }

    // Tracks: each area to the one its country grew it from (its lowest neighbour already in the
    // country), and one between every two neighbouring countries (their lowest pair of areas).
    std::set<std::pair<int, int>> linkedCountries;
    for (const Country& country : world.countries)
        for (size_t k = 1; k < country.areas.size(); ++k) {
            // Starts from the second member, as the capital has nothing before it. A later member
            // was taken as a neighbour of an earlier one, so the search below finds a partner, and
            // the earliest to have joined wins. A country of k areas thus gets k - 1 tracks that
            // connect all of it without a loop.
            const int a = country.areas[k];
            for (size_t j = 0; j < k; ++j) {
                const int b = country.areas[j];
                if (std::find(graph[static_cast<size_t>(a)].begin(), graph[static_cast<size_t>(a)].end(), b) !=
                    graph[static_cast<size_t>(a)].end()) {
                    world.tracks.push_back({b, a, false});
                    break;
                }
            }
        }
    for (const auto& [a, b] : world.neighbours) {
        const int ca = world.areas[static_cast<size_t>(a)].country;
        const int cb = world.areas[static_cast<size_t>(b)].country;
        // The insertion fails if the two countries are linked already, so only the first of their
        // area pairs in sorted order gets a track. The country numbers are ordered first, because
        // the lower area may belong to either country.
        if (ca == cb || !linkedCountries.insert({std::min(ca, cb), std::max(ca, cb)}).second)
            continue;
        world.tracks.push_back({a, b, false});
    }
    for (Track& track : world.tracks) {
        const Point& p = world.areas[static_cast<size_t>(track.from)].site;
        const Point& q = world.areas[static_cast<size_t>(track.to)].site;
        // Compares squares to avoid the root: the limit is 420 * 420 = 176400. Sites 300 apart in
        // both x and y give 180000 and count as sea; exactly 420 apart is still land. The length
        // alone decides, and it must run after both groups of tracks are in the list.
        track.sea = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) > SEA_TRACK_LENGTH * SEA_TRACK_LENGTH;
    }
    return world;
}

namespace {

// Gathers the text of one file in memory. Line writes two spaces for each indent level and ends
// with a carriage return and line feed spelled out, so the output is the same on whatever platform
// the generator runs.
class Text
{
public:
    Text& operator<<(const std::string& s)
    {
        m_text += s;
        return *this;
    }
    void Line(int indent, const std::string& s)
    {
        m_text.append(static_cast<size_t>(indent) * 2, ' ');
        m_text += s;
        m_text += "\r\n";
    }
    // Copies the characters as they are, without a terminating zero or a byte-order mark. Texts
    // with umlauts go through Str and Utf16 instead.
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(m_text.begin(), m_text.end()); }
    const std::string& Str() const { return m_text; }

private:
    std::string m_text;
};

// Adds the quotes and escapes nothing, so the text handed in must not contain a double quote
// itself.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Pads the id to three digits: 7 gives "007::NAME". Larger ids simply grow longer.
std::string Key(int id)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d::NAME", id);
    return text;
}

// A colour of its own for each country, from a fixed list of hues.
void CountryColour(int country, double rgb[3])
{
    static const double PALETTE[9][3] = {{0.85, 0.35, 0.30}, {0.30, 0.60, 0.85}, {0.40, 0.75, 0.35},
                                         {0.90, 0.75, 0.30}, {0.65, 0.40, 0.80}, {0.30, 0.75, 0.70},
                                         {0.85, 0.55, 0.25}, {0.55, 0.65, 0.30}, {0.75, 0.45, 0.60}};
    // Nine hues repeat and each round of nine is darker: countries 0 to 8 have shade 1, 9 to 17
    // have 0.88, and the last ones, 27 to 32, have 0.64. Country 20 takes hue 2 at shade 0.76, so
    // its red is 0.40 * 0.76 = 0.304.
    const double* base = PALETTE[country % 9];
    const double shade = 1.0 - 0.12 * (country / 9);
    for (int i = 0; i < 3; ++i)
        rgb[i] = base[i] * shade;
}

// Joins n values with single spaces, each in the format of Number. Colours are therefore cut to
// two decimals, 0.304 being written as "0.30".
std::string Floats(const double* v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? " " : "") + Number(v[i]);
    return s;
}

void Vertices(Text& t, int indent, const std::vector<Point>& points)
{
    t.Line(indent, "VERTICES " + std::to_string(points.size()));
    for (const Point& p : points)
        t.Line(indent + 1, Number(p.x) + " " + Number(p.y));
    t.Line(indent, "END_OF_VERTICES");
}

// A shape file over the whole map of `count` objects, object(t, i) writing the head of the i-th
// (its lines up to the sub-object count) and subobjects(t, i) its sub-objects.
template <class Head, class Subobjects>
std::vector<uint8_t> ShapeFile(size_t count, Head object, Subobjects subobjects)
{
    // The counts and the closing lines are written here, while the callbacks fill in the rest. The
    // head callback must end with the SUBOBJECTS line, and the second callback must write exactly
    // as many sub-objects as that line announces.
    Text t;
    t.Line(0, "LIST_OF_2D_OBJECTS " + std::to_string(count));
    t.Line(1, "BOUNDING_BOX 0 0 " + Number(MAP_WIDTH) + " " + Number(MAP_HEIGHT));
    for (size_t i = 0; i < count; ++i) {
        object(t, i);
        subobjects(t, i);
        t.Line(2, "END_OF_SUBOBJECTS");
        t.Line(1, "END_OF_OBJECT");
    }
    t.Line(0, "END_OF_LIST_OF_2D_OBJECTS");
    return t.Bytes();
}

// One sub-object of a shape object: its name and its points.
void Subobject(Text& t, const std::string& name, const std::vector<Point>& points)
{
    t.Line(3, "SUBOBJECT " + Quoted(name));
    Vertices(t, 4, points);
    t.Line(3, "END_OF_SUBOBJECT");
}

// The lines of a shape object that every object of the map has: its name, its fill (FILLED and
// CLOSED or EMPTY and OPEN) and its absolute coordinates; the text id only where it has one.
void ObjectHead(Text& t, const std::string& name, const std::string& textId, bool filled)
{
    t.Line(1, "OBJECT " + Quoted(name));
    if (!textId.empty())
        t.Line(2, "TEXT_ID " + Quoted(textId));
    t.Line(2, filled ? "TYPE FILLED" : "TYPE EMPTY");
    t.Line(2, filled ? "CLOSED" : "OPEN");
    t.Line(2, "ABSOLUTE");
}

// Area i becomes object "Area" followed by i, counted from 0, whereas the Territory table counts
// its ids from 1. What ties the two files together is the text id.
std::vector<uint8_t> AreasFile(const World& w)
{
    return ShapeFile(
        w.areas.size(),
        [&w](Text& t, size_t i) {
            double rgb[3];
            CountryColour(w.areas[i].country, rgb);
            ObjectHead(t, "Area" + std::to_string(i), w.areas[i].textId, true);
            t.Line(2, "BORDER_COLOR 1 1 1");
            t.Line(2, "BACKGROUND_COLOR " + Floats(rgb, 3));
            t.Line(2, "SUBOBJECTS 1");
        },
        [&w](Text& t, size_t i) {
            // Turns the point indices into coordinates. The closing edge is left out, as the
            // object is marked CLOSED.
            std::vector<Point> outline;
            for (int p : w.areas[i].outline)
                outline.push_back(w.points[static_cast<size_t>(p)]);
            Subobject(t, "Outline", outline);
        });
}

std::vector<uint8_t> BasesFile(const World& w)
{
    return ShapeFile(
        w.areas.size(),
        [&w](Text& t, size_t i) {
            double rgb[3];
            CountryColour(w.areas[i].country, rgb);
            // Plain complements of red, green and blue with no black share: country 0, with 0.85
            // 0.35 0.30, becomes 0.15 0.65 0.70 0.
            const double cmyk[4] = {1 - rgb[0], 1 - rgb[1], 1 - rgb[2], 0};
            // Written as EMPTY and OPEN because the sub-objects are single points with no surface
            // to fill. The text id is the same as that of the area in the areas file.
            ObjectHead(t, "Base" + std::to_string(i), w.areas[i].textId, false);
            t.Line(2, "BORDER_COLOR " + Floats(rgb, 3));
            t.Line(2, "BACKGROUND_COLOR_CMYK " + Floats(cmyk, 4));
            t.Line(2, "SUBOBJECTS 2");
        },
        [&w](Text& t, size_t i) {
            const Point& site = w.areas[i].site;
            Subobject(t, "Position", {site});
            // The mark stands a little north of the site.
            Subobject(t, "Mark", {{site.x, site.y + 12}});
        });
}

// Draws each track as a straight line between two sites. Tracks carry no text id, so ObjectHead
// leaves that line out; the colour tells sea tracks from land tracks.
std::vector<uint8_t> TracksFile(const World& w)
{
    return ShapeFile(
        w.tracks.size(),
        [&w](Text& t, size_t i) {
            ObjectHead(t, "Track" + std::to_string(i), "", false);
            t.Line(2, w.tracks[i].sea ? "BORDER_COLOR 0.3 0.45 0.9" : "BORDER_COLOR 0.9 0.7 0.3");
            t.Line(2, "SUBOBJECTS 1");
        },
        [&w](Text& t, size_t i) {
            const Track& track = w.tracks[i];
            Subobject(t, "Line", {w.areas[static_cast<size_t>(track.from)].site, w.areas[static_cast<size_t>(track.to)].site});
        });
}

// The position in this list is written as the country's environ number and must agree with the ids
// EnvironFile writes, so the order has to stay the same as in ENVIRON_NAMES. A climate that is not
// in the list gives -1.
int EnvironIndex(const std::string& climate)
{
    static const char* const CLIMATES[4] = {"Temperate", "Desert", "Tropical", "Arctic"};
    for (int i = 0; i < 4; ++i)
        if (climate == CLIMATES[i])
            return i;
    return -1;
}

// The two base types: the outpost, and the outpost with a small port, which the countries at an end
// of a sea track name ("port_small" is the name the globe knows a port base type by).
const char* const BASE_TYPES[2] = {"Outpost", "port_small"};

// Whether an area of the country is an end of a sea track.
bool IsCoastal(const World& w, int country)
{
    // Goes by the sea flags and the areas' final country numbers, so it needs a finished World.
    // One sea track is enough, at either of its ends.
    for (const Track& track : w.tracks)
        if (track.sea && (w.areas[static_cast<size_t>(track.from)].country == country ||
                          w.areas[static_cast<size_t>(track.to)].country == country))
            return true;
    return false;
}

// A configuration table `name` of count rows, element(t, i) writing the fields of the i-th.
template <class Fn>
std::vector<uint8_t> Table(const std::string& name, size_t count, Fn element)
{
    // All record names derive from one: for "Country" the file opens with "Country RECORD" and
    // "ListOfCountry ARRAY 33", and each row is a "SubCountry RECORD". The callback writes the
    // fields at indent 3 and neither opens nor closes the row.
    Text t;
    t.Line(0, name + " RECORD");
    t.Line(1, "ListOf" + name + " ARRAY " + std::to_string(count));
    for (size_t i = 0; i < count; ++i) {
        t.Line(2, "Sub" + name + " RECORD");
        element(t, i);
        t.Line(2, "END_OF_Sub" + name);
    }
    t.Line(1, "END_OF_ListOf" + name);
    t.Line(0, "END_OF_" + name);
    return t.Bytes();
}

// Ids are the position plus one, and TerritoryFile adds the same one when it names a country. The
// fields that start with an underscore repeat in words what a number beside them refers to.
std::vector<uint8_t> CountryFile(const World& w)
{
    return Table("Country", w.countries.size(), [&w](Text& t, size_t i) {
        const Country& c = w.countries[i];
        const std::string& climate = w.areas[static_cast<size_t>(c.capital)].climate;
        t.Line(3, "id INT " + std::to_string(i + 1));
        t.Line(3, "name STR " + Quoted(c.name));
        t.Line(3, "capitol STR " + Quoted(w.areas[static_cast<size_t>(c.capital)].textId));
        // The result is an index into BASE_TYPES and equally an id in the table BaseTypeFile
        // writes, where 1 is the type with the port.
        const int baseType = IsCoastal(w, static_cast<int>(i)) ? 1 : 0;
        t.Line(3, "base_type INT " + std::to_string(baseType));
        t.Line(3, "environ INT " + std::to_string(EnvironIndex(climate)));
        t.Line(3, "_base_type_name STR " + Quoted(BASE_TYPES[baseType]));
        t.Line(3, "_environ_name STR " + Quoted(climate));
        t.Line(3, "map STR \"\"");
    });
}

std::vector<uint8_t> TerritoryFile(const World& w)
{
    return Table("Territory", w.areas.size(), [&w](Text& t, size_t i) {
        const Area& a = w.areas[i];
        t.Line(3, "id INT " + std::to_string(i + 1));
        t.Line(3, "text_id STR " + Quoted(a.textId));
        // World numbers countries from 0 and the Country table from 1, so the shift here must
        // match the id in CountryFile.
        t.Line(3, "country INT " + std::to_string(a.country + 1));
        t.Line(3, "owner INT -1");
        t.Line(3, "climate STR " + Quoted(a.climate));
        t.Line(3, "_country_name STR " + Quoted(w.countries[static_cast<size_t>(a.country)].name));
        t.Line(3, "_owner_name STR \"\"");
    });
}

// Names the two areas by text id, not by number. Each pair stands once, lower index first, so a
// reader that needs both directions has to look at both columns.
std::vector<uint8_t> NeighbourFile(const World& w)
{
    return Table("TerNeighbor", w.neighbours.size(), [&w](Text& t, size_t i) {
        const auto& [a, b] = w.neighbours[i];
        t.Line(3, "ter1 STR " + Quoted(w.areas[static_cast<size_t>(a)].textId));
        t.Line(3, "ter2 STR " + Quoted(w.areas[static_cast<size_t>(b)].textId));
    });
}

// UTF-8 to UTF-16LE with a byte-order mark.
std::vector<uint8_t> Utf16(const std::string& s)
{
    // The file starts with the mark FF FE, which announces UTF-16 with the low byte first, and
    // each code below is written in that order.
    std::vector<uint8_t> out = {0xFF, 0xFE};
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned code = c;
        // The lead byte tells the length of the sequence, and the larger limit has to be tested
        // first because E0 also passes the test for C0. The bytes C3 BC give (3 << 6) | 0x3C =
        // 0xFC, the letter ü, written as FC 00. The input must be complete UTF-8 of at most three
        // bytes per character, as no surrogate pairs are formed.
        if (c >= 0xE0) {
            code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            i += 3;
        } else if (c >= 0xC0) {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            i += 2;
        } else {
            ++i;
        }
        out.push_back(static_cast<uint8_t>(code & 0xFF));
        out.push_back(static_cast<uint8_t>(code >> 8));
    }
    return out;
}

// A string file (UTF-16): the comment line, then the entries that fill hands to its add(id, text).
template <class Fn>
std::vector<uint8_t> StringResources(const std::string& comment, Fn fill)
{
    Text t;
    t.Line(0, comment);
    t.Line(0, "LIST_OF_STR_RES");
    // The caller's function receives another function that writes one entry. This lets it loop and
    // branch as it likes while the layout of an entry stays in one place.
    fill([&t](const std::string& id, const std::string& text) {
        t.Line(2, "STR_RES");
        t.Line(4, "ID " + Quoted(id));
        t.Line(4, "LOCALE " + Quoted(text));
        t.Line(2, "END_OF_STR_RES");
    });
    t.Line(0, "END_OF_LIST_OF_STR_RES");
    // Converted only at the end, since the text is built as UTF-8 and the length of a character
    // differs between the two encodings.
    return Utf16(t.Str());
}

// The direction from the capital's site to the area's site, one of eight.
int Direction(const Point& from, const Point& to)
{
    // The result counts anticlockwise from East in steps of 45 degrees, matching DIRECTION_EN and
    // DIRECTION_DE. An offset of (100, 30) is within 41.4 of the axis and gives 0, East; (100, 50)
    // is near neither axis and gives 1, North-East. Equal points give 0.
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    // tan(22.5 degrees) ~ 0.41421: within it the direction is a pure one.
    if (ay <= 0.41421 * ax)
        return dx >= 0 ? 0 : 4;
    if (ax <= 0.41421 * ay)
        return dy >= 0 ? 2 : 6;
    if (dx >= 0)
        return dy >= 0 ? 1 : 7;
    return dy >= 0 ? 3 : 5;
}

std::vector<uint8_t> StringFile(const World& w, bool german)
{
    return StringResources(german ? "; Namen der L\xC3\xA4nder und Gebiete des Globus." : "; Names of the globe's countries and areas.", [&](const auto& entry) {
        for (size_t i = 0; i < w.countries.size(); ++i) {
            const Country& c = w.countries[i];
            // The number is the id of the Country table, position plus one, as the game can only
            // pair text and row through it. The same holds for the territories below.
            entry("Country/" + Key(static_cast<int>(i + 1)), german ? c.germanName : c.name);
        }
        for (size_t i = 0; i < w.areas.size(); ++i) {
            const Area& a = w.areas[i];
            const Country& c = w.countries[static_cast<size_t>(a.country)];
            const std::string& name = german ? c.germanName : c.name;
            std::string text;
            // The capital is treated apart because it has no direction from itself; Direction
            // would call it East.
            if (static_cast<int>(i) == c.capital) {
                text = german ? "Hauptstadtgebiet " + name : name + " Capital";
            } else {
                const int d = Direction(w.areas[static_cast<size_t>(c.capital)].site, a.site);
                // Two areas in one direction are told apart by their number.
                int same = 0, before = 0;
                // Counts all areas of the country in this direction, the present one included, and
                // those with a lower index. If areas 12, 25 and 40 all lie north, area 25 gets
                // same = 3 and before = 1 and is called "North England 2". An area alone in its
                // direction gets no number.
                for (int other : c.areas)
                    if (other != c.capital && Direction(w.areas[static_cast<size_t>(c.capital)].site,
                                                        w.areas[static_cast<size_t>(other)].site) == d) {
                        ++same;
                        if (other < static_cast<int>(i))
                            ++before;
                    }
                // German joins direction and country with a hyphen, as in "Nord-Frankreich",
                // English with a space. Adding the number afterwards serves both.
                text = german ? std::string(DIRECTION_DE[d]) + "-" + name : std::string(DIRECTION_EN[d]) + " " + name;
                if (same > 1)
                    text += " " + std::to_string(before + 1);
            }
            entry("Territory/" + Key(static_cast<int>(i + 1)), text);
        }
    });
}

// The line kinds of the globe: the keyword, the profile's half width and height (at globe radius
// 100), its colour, and the mesh group (0 tracks and area borders, 1 territory borders). A kind
// without a profile is not drawn.
struct LineKind
{
    // Also the name of the kind's profile file, so it must be unique in the table and usable in a
    // path.
    const char* keyword;
    // A half width of 0 marks a kind as not drawn; the height is not consulted for that. Number
    // keeps two decimals, so finer steps than 0.01 would be lost in the file.
    double halfWidth, height;
    double rgb[3];
    int group;
};
// The order of the rows is the order of the lines in the shape info file. The sea kinds are lower
// than the land kinds, 0.08 against 0.12, and kinds of the same state may share a colour.
const LineKind LINE_KINDS[] = {
    {"TRACK_WORKING", 0.30, 0.12, {0.35, 0.85, 0.40}, 0},
    {"TRACK_UNDER_CONSTRUCTION", 0.30, 0.12, {0.95, 0.85, 0.30}, 0},
    {"TRACK_DAMAGED", 0.30, 0.12, {0.95, 0.55, 0.20}, 0},
    {"TRACK_UNDER_ATTACK", 0.30, 0.12, {0.95, 0.20, 0.15}, 0},
    {"TRACK_NOT_CONNECTED", 0.30, 0.12, {0.55, 0.55, 0.55}, 0},
    {"TRACK_TRANSPARENT", 0, 0, {0, 0, 0}, 0},
    {"SEA_TRACK_WORKING", 0.30, 0.08, {0.30, 0.70, 0.95}, 0},
    {"SEA_TRACK_UNDER_CONSTRUCTION", 0.30, 0.08, {0.70, 0.85, 0.95}, 0},
    {"SEA_TRACK_DAMAGED", 0.30, 0.08, {0.95, 0.55, 0.20}, 0},
    {"SEA_TRACK_UNDER_ATTACK", 0.30, 0.08, {0.95, 0.20, 0.15}, 0},
    {"SEA_TRACK_NOT_CONNECTED", 0.30, 0.08, {0.45, 0.50, 0.60}, 0},
    {"SEA_TRACK_TRANSPARENT", 0, 0, {0, 0, 0}, 0},
    {"TRACK_NOT_BUILT", 0.15, 0.05, {0.80, 0.80, 0.80}, 0},
    {"PLAYER_TERRITORY_BORDER", 0.22, 0.10, {0.30, 0.60, 1.00}, 1},
    {"CULTIST_TERRITORY_BORDER", 0.22, 0.10, {0.85, 0.25, 0.85}, 1},
    {"STARGHOST_TERRITORY_BORDER", 0.22, 0.10, {0.95, 0.95, 0.35}, 1},
    {"STARGHOST_REGION_BORDER", 0.12, 0.06, {0.75, 0.75, 0.30}, 1},
    {"PLAYER_REGION_BORDER", 0.12, 0.06, {0.30, 0.50, 0.85}, 1},
    {"CULTIST_REGION_BORDER", 0.12, 0.06, {0.70, 0.25, 0.70}, 1},
    {"AREA_BORDER", 0.08, 0.04, {0.90, 0.90, 0.90}, 0},
    {"REGION_BORDER", 0.14, 0.05, {1.00, 1.00, 1.00}, 0},
};

// The one source of the path, used both where the shape info file refers to a profile and where
// the profile is stored, so that the two cannot drift apart.
std::string LineProfilePath(const LineKind& kind)
{
    return std::string("Strategic/Configs/Geosphere/Lines/") + kind.keyword + ".txt";
}

// A profile: a closed rectangle across the line (x) and above the globe (y).
std::vector<uint8_t> LineProfileFile(const LineKind& kind)
{
    Text t;
    t.Line(0, "LIST_OF_2D_OBJECTS 1");
    // The box fits the profile exactly: for TRACK_WORKING it is "-0.30 0 0.30 0.12". The line is
    // centred on x = 0 and stands on the globe's surface at y = 0.
    t.Line(1, "BOUNDING_BOX " + Number(-kind.halfWidth) + " 0 " + Number(kind.halfWidth) + " " + Number(kind.height));
    t.Line(1, "OBJECT \"Profile\"");
    t.Line(2, "TYPE FILLED");
    t.Line(2, "CLOSED");
    t.Line(2, "ABSOLUTE");
    t.Line(2, "BORDER_COLOR " + Floats(kind.rgb, 3));
    t.Line(2, "BACKGROUND_COLOR " + Floats(kind.rgb, 3));
    // The vertices stand directly in the object here, without the sub-objects that ShapeFile
    // writes. The corners run anticlockwise and the last joins the first.
    Vertices(t, 2, {{-kind.halfWidth, 0}, {kind.halfWidth, 0}, {kind.halfWidth, kind.height}, {-kind.halfWidth, kind.height}});
    t.Line(1, "END_OF_OBJECT");
    t.Line(0, "END_OF_LIST_OF_2D_OBJECTS");
    return t.Bytes();
}

// Lists each line kind, those not drawn as well; they get an empty path in place of a profile. The
// test on the half width must be the same as in MakeWorldFiles, or a row would point to a file
// that is not written.
std::vector<uint8_t> ShapeInfoFile()
{
    Text t;
    t.Line(0, "SHAPE_INFO");
    for (const LineKind& kind : LINE_KINDS)
        t.Line(1, std::string(kind.keyword) + " " + Quoted(kind.halfWidth > 0 ? LineProfilePath(kind) : "") + " " +
                      std::to_string(kind.group));
    t.Line(0, "END_OF_SHAPE_INFO");
    return t.Bytes();
}

}   // namespace


// The base-side tables: two base types ("Outpost", and "port_small" for the countries at a sea
// track's end, with a port slot besides), the four environments of the climates with a build-slot
// variant each, the slot types of a base in every variant, the bases' slots, their grounds, the
// building types with the slot types they stand in, and the bases' defences. Model names stay
// empty until the base scene has models of its own: an empty name loads no model.
const char* const ENVIRON_NAMES[4] = {"Temperate", "Desert", "Tropical", "Arctic"};
// Build-slot variant i belongs to environment i of ENVIRON_NAMES, as EnvironFile writes the same
// number for both, so the two lists have to keep the same order.
const char* const BUILD_SLOT_NAMES[4] = {"Meadow", "Sand", "Jungle", "Ice"};
constexpr size_t SLOT_TYPES = 3;
// The position is the slot type's id: SlotTypeOf and SlotInBaseFile return or write 0, 1 and 2 in
// this meaning. Reordering the names means changing those numbers too.
const char* const SLOT_TYPE_NAMES[SLOT_TYPES] = {"Terminal", "Building", "Port_small"};

struct BuildingSpec
{
    // The key of the building type: SlotTypeOf, BuildingTechnology, BuildingId and the model and
    // icon names go by it. What the player reads are the separate English and German texts.
    const char* name;
    const char* type;
    int intrinsic;
    // In the order hum, cyb, psi, which BuildingFile attaches by position; the same goes for prod.
    int cost[3];
    int prod[3];
    int time;
    int unitMax, unitTime, unitStr;
    int addKnowledge, reqKnowledge;
    // Kept as text and copied into a FLT field unchanged, so "1.5" reaches the file as it stands
    // here.
    const char* mineHum;
    const char* english;
    const char* german;
    const char* englishText;
    const char* germanText;
};

// The position plus one is the building's id, from Terminal with 1 to Port with 8. A new type
// belongs at the end: inserted earlier it would shift the ids of those after it, in the tables and
// in the string keys alike.
const BuildingSpec BUILDINGS[] = {
    {"Terminal", "Transport", 0, {200, 0, 0}, {0, 0, 0}, 48, 0, 0, 0, 0, 0, "0", "Terminal", "Terminal",
     "The base's link to the track network.", "Die Verbindung der Basis zum Streckennetz."},
    {"Barracks", "Defense", 1, {150, 50, 0}, {0, 0, 0}, 72, 4, 3, 5, 0, 0, "0", "Barracks", "Kaserne",
     "Trains the militia that holds the base.", "Bildet die Miliz aus, die die Basis h\xC3\xA4lt."},
    {"Laboratory", "Laboratory", 1, {300, 100, 0}, {10, 5, 0}, 96, 0, 0, 0, 0, 0, "0", "Laboratory", "Labor",
     "Researches new technologies.", "Erforscht neue Technologien."},
    {"Workshop", "Factory", 1, {250, 150, 0}, {0, 0, 0}, 96, 0, 0, 0, 0, 0, "0", "Workshop", "Werkstatt",
     "Builds equipment.", "Baut Ausr\xC3\xBCstung."},
    {"Archive", "Knowledge", 0, {200, 0, 50}, {0, 0, 0}, 72, 0, 0, 0, 10, 0, "1", "Archive", "Archiv",
     "Gathers the knowledge of the base.", "Sammelt das Wissen der Basis."},
    {"Mine", "Knowledge", 0, {350, 100, 0}, {0, 0, 0}, 120, 0, 0, 0, 0, 10, "1.5", "Mine", "Mine",
     "Raises what the base's area yields.", "Steigert den Ertrag des Gebiets der Basis."},
    {"Watchtower", "Defense", 0, {120, 30, 0}, {0, 0, 0}, 48, 2, 2, 8, 0, 0, "0", "Watchtower", "Wachturm",
     "Guards the base from afar.", "Bewacht die Basis aus der Ferne."},
    {"Port", "Transport", 0, {150, 50, 0}, {0, 0, 0}, 72, 0, 0, 0, 0, 0, "0", "Port", "Hafen",
     "Where the base's sea tracks land.", "Hier legen die Seestrecken der Basis an."},
};

// The slot type a building type stands in: the terminal and the port in their own, the others in
// the building slots.
size_t SlotTypeOf(const char* building)
{
    // Copied into a string so that == compares the letters; on two char pointers it would compare
    // addresses. A new building type falls under 1, the ordinary building slots, unless it is
    // named here.
    const std::string name = building;
    return name == "Terminal" ? 0 : name == "Port" ? 2 : 1;
}

// A base's slots: the terminal first, then four building slots, then the port of a port base.
constexpr int BUILDING_SLOTS = 4;

// Ids count from 0 here, unlike those of countries and areas, because they are the indices
// EnvironIndex returns.
std::vector<uint8_t> EnvironFile()
{
    return Table("Environ", 4, [](Text& t, size_t i) {
        t.Line(3, "id INT " + std::to_string(i));
        t.Line(3, "name STR " + Quoted(ENVIRON_NAMES[i]));
        t.Line(3, "build_slot INT " + std::to_string(i));
        t.Line(3, "_build_slot_name STR " + Quoted(BUILD_SLOT_NAMES[i]));
    });
}

std::vector<uint8_t> BaseTypeFile()
{
    return Table("Base_Type", 2, [](Text& t, size_t i) {
        t.Line(3, "id INT " + std::to_string(i));
        t.Line(3, "name STR " + Quoted(BASE_TYPES[i]));
        // One terminal, four building slots, and i adds the port: 5 for the outpost, 6 for the
        // port base. SlotInBaseFile must write exactly as many rows for each type.
        t.Line(3, "n_slots INT " + std::to_string(1 + BUILDING_SLOTS + static_cast<int>(i)));
        t.Line(3, "fence_in_progress STR " + Quoted(modelgen::FenceModelName(BASE_TYPES[i], false)));
        t.Line(3, "fence_completed STR " + Quoted(modelgen::FenceModelName(BASE_TYPES[i], true)));
        t.Line(3, "railtrack STR " + Quoted(modelgen::RailtrackModelName(BASE_TYPES[i])));
    });
}

std::vector<uint8_t> SlotFile()
{
    // Every slot type in every build-slot variant, variant by variant.
    return Table("Slot", 4 * SLOT_TYPES, [](Text& t, size_t i) {
        // Splits the row number into its two parts: with three slot types, row 7 is variant 2 and
        // slot type 1, the "Building" slot in "Jungle". The 12 rows cover each combination once.
        const size_t variant = i / SLOT_TYPES, slotType = i % SLOT_TYPES;
        t.Line(3, "slot_type_id INT " + std::to_string(slotType));
        t.Line(3, "build_slot_id INT " + std::to_string(variant));
        // Each key is both the field name and the state for which a model name is asked. The dummy
        // goes to a function of its own, which takes the slot type alone.
        for (const char* key : {"empty", "in_progress", "dummy", "select", "ip_select", "full", "full_select"})
            t.Line(3, std::string(key) + " STR " +
                          Quoted(std::string(key) == "dummy" ? modelgen::SlotDummyModelName(SLOT_TYPE_NAMES[slotType])
                                                             : modelgen::SlotModelName(SLOT_TYPE_NAMES[slotType], key)));
        t.Line(3, "_slot_type_name STR " + Quoted(SLOT_TYPE_NAMES[slotType]));
        t.Line(3, "_build_slot_name STR " + Quoted(BUILD_SLOT_NAMES[variant]));
    });
}

std::vector<uint8_t> SlotInBaseFile()
{
    // The outpost's slots, then the port base's: the same and the port.
    constexpr size_t OUTPOST = 1 + BUILDING_SLOTS;
    return Table("Slot_In_Base", 2 * OUTPOST + 1, [](Text& t, size_t row) {
        const size_t baseType = row < OUTPOST ? 0 : 1;
        // The position within the base, starting again at 0 for the second type. Of the 11 rows, 0
        // to 4 are the outpost and 5 to 10 the port base. Row 7 gives base type 1 and i = 2, so
        // "slot_02" and "Yard 2"; row 10 gives i = 5, a position the outpost does not have, which
        // is the port.
        const size_t i = row - baseType * OUTPOST;
        const size_t slotType = i == 0 ? 0 : i == OUTPOST ? 2 : 1;
        char helper[16];
        std::snprintf(helper, sizeof helper, "slot_%02d", static_cast<int>(i));
        t.Line(3, "base_type_id INT " + std::to_string(baseType));
        t.Line(3, "slot_type_id INT " + std::to_string(slotType));
        t.Line(3, "helper STR " + Quoted(helper));
        t.Line(3, "text STR " + Quoted(slotType == 0 ? "Terminal" : slotType == 2 ? "Port" : "Yard " + std::to_string(i)));
        t.Line(3, "_base_type_name STR " + Quoted(BASE_TYPES[baseType]));
        t.Line(3, "_slot_type_name STR " + Quoted(SLOT_TYPE_NAMES[slotType]));
    });
}

std::vector<uint8_t> GroundFile()
{
    // Each climate for each base type.
    return Table("Ground", 4 * 2, [](Text& t, size_t row) {
        // The climate changes fastest: row 6 is climate 2, Tropical, for base type 1. The model
        // names depend on the climate alone, so both base types stand on the same grounds.
        const size_t i = row % 4, baseType = row / 4;
        t.Line(3, "environ_id INT " + std::to_string(i));
        t.Line(3, "base_type_id INT " + std::to_string(baseType));
        t.Line(3, "model_empty STR " + Quoted(modelgen::GroundModelName(ENVIRON_NAMES[i], false)));
        t.Line(3, "model_ready STR " + Quoted(modelgen::GroundModelName(ENVIRON_NAMES[i], true)));
        t.Line(3, "_environ_name STR " + Quoted(ENVIRON_NAMES[i]));
        t.Line(3, "_base_type_name STR " + Quoted(BASE_TYPES[baseType]));
    });
}

// The research that makes a building type known (the encyclopaedia lists a type once its research
// is available): the base's own buildings come with the surveying the game starts with, the mine
// with deep mining, the port with track engineering; the terminal, a transport, is never listed.
namespace {

// The names returned must be spelled exactly as in RESEARCH, since the table refers to the
// research by name. A building type that is not singled out here comes with "Field surveying".
std::string BuildingTechnology(const std::string& building)
{
    if (building == "Terminal")
        return "";
    if (building == "Mine")
        return "Deep mining";
    if (building == "Port")
        return "Track engineering";
    return "Field surveying";
}

}   // namespace

std::vector<uint8_t> BuildingFile()
{
    return Table("Building", std::size(BUILDINGS), [](Text& t, size_t i) {
        const BuildingSpec& b = BUILDINGS[i];
        t.Line(3, "id INT " + std::to_string(i + 1));
        t.Line(3, "name STR " + Quoted(b.name));
        t.Line(3, "race INT 0");
        t.Line(3, "type STR " + Quoted(b.type));
        t.Line(3, "intrinsic INT " + std::to_string(b.intrinsic));
        t.Line(3, "_technology_name STR " + Quoted(BuildingTechnology(b.name)));
        t.Line(3, "_race_name STR \"\"");
        t.Line(3, "icon STR " + Quoted(screengen::BuildingIconFile(b.name)));
        t.Line(3, "thumbnail STR " + Quoted(screengen::BuildingThumbnailFile(b.name)));
        // Taken from the function that the header also offers to others, so the path written here
        // follows any change made there.
        t.Line(3, "geomodel STR " + Quoted(BuildingMarkModel(b.name)));
        // The order must match the positions in the cost and prod arrays of BuildingSpec; the
        // Barracks' cost of {150, 50, 0} becomes cost_hum 150, cost_cyb 50 and cost_psi 0.
        const char* const resources[3] = {"hum", "cyb", "psi"};
        for (int r = 0; r < 3; ++r)
            t.Line(3, std::string("cost_") + resources[r] + " INT " + std::to_string(b.cost[r]));
        for (int r = 0; r < 3; ++r)
            t.Line(3, std::string("prod_") + resources[r] + " INT " + std::to_string(b.prod[r]));
        t.Line(3, "time INT " + std::to_string(b.time));
        t.Line(3, "unit_max INT " + std::to_string(b.unitMax));
        t.Line(3, "unit_type INT 0");
        t.Line(3, "_unit_type_name STR \"\"");
        t.Line(3, "unit_time INT " + std::to_string(b.unitTime));
        t.Line(3, "unit_str INT " + std::to_string(b.unitStr));
        t.Line(3, "add_knowledge INT " + std::to_string(b.addKnowledge));
        t.Line(3, "req_knowledge INT " + std::to_string(b.reqKnowledge));
        t.Line(3, "pers_resist INT 0");
        t.Line(3, std::string("mine_hum FLT ") + b.mineHum);
        t.Line(3, "mine_cyb FLT 0");
        t.Line(3, "mine_psi FLT 0");
        t.Line(3, "sound STR \"\"");
        t.Line(3, "sound_unfinished STR \"\"");
    });
}

std::vector<uint8_t> BfsFile()
{
    // Each building type in the slot type it is placed in.
    return Table("BFS", std::size(BUILDINGS), [](Text& t, size_t i) {
        const size_t slotType = SlotTypeOf(BUILDINGS[i].name);
        t.Line(3, "building_id INT " + std::to_string(i));
        t.Line(3, "slot_type_id INT " + std::to_string(slotType));
        t.Line(3, "model STR " + Quoted(modelgen::BuildingModelName(BUILDINGS[i].name)));
        t.Line(3, "dummy_model STR \"\"");
        t.Line(3, "_building_name STR " + Quoted(BUILDINGS[i].name));
        t.Line(3, "_slot_type_name STR " + Quoted(SLOT_TYPE_NAMES[slotType]));
    });
}

// The two stages are numbered from 0 as ids but from 1 as levels, so the palisade has id 0 and
// level 1.
std::vector<uint8_t> DefenceUpFile()
{
    static const char* const NAMES[2] = {"Palisade", "Stone wall"};
    return Table("Defence_Up", 2, [](Text& t, size_t i) {
        t.Line(3, "id INT " + std::to_string(i));
        t.Line(3, "name STR " + Quoted(NAMES[i]));
        t.Line(3, "level INT " + std::to_string(i + 1));
        t.Line(3, "model STR \"\"");
    });
}

std::vector<uint8_t> DefencePostFile()
{
    return Table("Defence_Post", 2, [](Text& t, size_t i) {
        t.Line(3, "base_type INT " + std::to_string(i));
        t.Line(3, "defence INT 2");
        t.Line(3, "n_helpers INT 4");
        t.Line(3, "_base_type_name STR " + Quoted(BASE_TYPES[i]));
    });
}

// The names and descriptions of the building types, "%03d::NAME" and "%03d::DESCRIPTION" of the
// type's id in the package "Building".
std::vector<uint8_t> BuildingStringFile(bool german)
{
    return StringResources(german ? "; Namen der Geb\xC3\xA4udearten der Basen." : "; Names of the bases' building types.", [&](const auto& entry) {
        for (size_t i = 0; i < std::size(BUILDINGS); ++i) {
            char key[32];
            // The number must be the id BuildingFile writes, position plus one: the Barracks' keys
            // are "Building/002::NAME" and "Building/002::DESCRIPTION".
            std::snprintf(key, sizeof key, "Building/%03d::", static_cast<int>(i + 1));
            entry(std::string(key) + "NAME", german ? BUILDINGS[i].german : BUILDINGS[i].english);
            entry(std::string(key) + "DESCRIPTION", german ? BUILDINGS[i].germanText : BUILDINGS[i].englishText);
        }
    });
}

namespace {

// The research tree: the templates (technologies, events and finds), the technologies the
// laboratories and workshops work off, the prerequisites between them and the descriptions whose
// texts the research screens show. The names the game looks for by itself (the story events, the
// effects such as "Bigger capsula") are among them; every prerequisite names a template here.
struct ResearchSpec
{
    // Written out here, not derived from the position as in most other tables, so rows may be
    // moved without changing ids. It must be unique and is the number that prerequisites refer to.
    int id;
    // The key other tables use for this template, compared letter by letter; it is not shown to
    // the player.
    const char* name;
    const char* type;   // "Technology", "Event" or "Item"
    int start;          // 1: known from the start
    // An event or item with 0 gets no entry in the string files, which is why "Open war" can do
    // without names.
    int visible;
    const char* english;   // the name of an event or item; empty for a technology
    const char* german;
};

// Unusual spellings such as "Reconcillation" are keys that recur in TECHNOLOGIES, PREREQUISITES
// and UNRESEARCHABLE_UNTIL, and have to change in all of them or in none. The text shown for that
// technology is spelled differently, which has no effect on the lookup.
const ResearchSpec RESEARCH[] = {
    {1, "Field surveying", "Technology", 1, 1, "", ""},
    {2, "Track engineering", "Technology", 1, 1, "", ""},
    {3, "Vessel bore", "Technology", 0, 1, "", ""},
    {4, "Plate forging", "Technology", 0, 1, "", ""},
    {5, "Pulse optics", "Technology", 0, 1, "", ""},
    {6, "Bigger capsula", "Technology", 0, 1, "", ""},
    {7, "Greater Laputa range", "Technology", 0, 1, "", ""},
    {8, "Greater Laputa speed", "Technology", 0, 1, "", ""},
    {9, "Reconcillation", "Technology", 0, 1, "", ""},
    {10, "Psionic shielding", "Technology", 0, 1, "", ""},
    {11, "Cyber anatomy", "Technology", 0, 1, "", ""},
    {12, "Codebreaking", "Technology", 0, 1, "", ""},
    {13, "Deep mining", "Technology", 0, 1, "", ""},
    {14, "Stellar tracking", "Technology", 0, 1, "", ""},
    {15, "Field medicine", "Technology", 0, 1, "", ""},
    {16, "Composite armour", "Technology", 0, 1, "", ""},
    {17, "Signal relays", "Technology", 0, 1, "", ""},
    {18, "Wargot linguistics", "Technology", 0, 1, "", ""},
    {19, "Cultist mission", "Event", 0, 1, "A cultist mission", "Ein Einsatz der Kultisten"},
    {20, "Cultist Codes", "Event", 0, 1, "The cultists' codes", "Die Codes der Kultisten"},
    {21, "Cultist mention Wargots", "Event", 0, 1, "Cultists speak of Wargots", "Kultisten sprechen von Wargots"},
    {22, "Live Wargot", "Event", 0, 1, "A live Wargot", "Ein lebender Wargot"},
    {23, "Starghosts appearance", "Event", 0, 1, "The Starghosts appear", "Die Sternengeister erscheinen"},
    {24, "Laputa contact", "Event", 0, 1, "Contact with the Laputa", "Kontakt mit der Laputa"},
    {25, "Open war", "Event", 0, 0, "", ""},
    {26, "Psionic equipment", "Item", 0, 1, "Psionic equipment", "Psionische Ausr\xC3\xBCstung"},
    {27, "Psi item", "Item", 0, 1, "A psi relic", "Ein Psi-Relikt"},
    {28, "Wargot carapace", "Item", 0, 1, "Wargot carapace", "Wargot-Panzer"},
    {29, "Cipher disc", "Item", 0, 1, "A cipher disc", "Eine Chiffrierscheibe"},
    {30, "Starghost shard", "Item", 0, 1, "A Starghost shard", "Ein Sternengeist-Splitter"},
};

// A technology: the template it makes known, its purpose, the building type that researches it,
// its time in days and its texts.
struct TechnologySpec
{
    // Must equal the name of a template of type "Technology" in RESEARCH. The english field often
    // reads the same, but it is only the text shown.
    const char* name;
    const char* purpose;   // "sci", "use", "mfg" or "plan"
    const char* building;  // a building type of BUILDINGS
    int days;
    const char* english;
    const char* german;
    const char* englishText;
    const char* germanText;
};

// The position decides two ids, 101 plus i for the technology and 201 plus i for its description:
// "Pulse optics" at position 4 has 105 and 205. Some literals are split after an umlaut or ß
// because a following letter such as b or e would be read as part of the hex escape.
const TechnologySpec TECHNOLOGIES[] = {
    {"Field surveying", "sci", "Laboratory", 2, "Field surveying", "Feldvermessung",
     "Maps the land around the bases.", "Vermisst das Land um die Basen."},
    {"Track engineering", "plan", "Workshop", 3, "Track engineering", "Streckenbau",
     "Plans tracks between the areas.", "Plant Strecken zwischen den Gebieten."},
    {"Vessel bore", "mfg", "Workshop", 4, "Vessel bore", "Gef\xC3\xA4\xC3\x9F" "bohrung",
     "Bores the barrels of the vessel rifle.", "Bohrt die L\xC3\xA4ufe des Gef\xC3\xA4\xC3\x9F" "gewehrs."},
    {"Plate forging", "mfg", "Workshop", 5, "Plate forging", "Plattenschmieden",
     "Forges the bastion plate.", "Schmiedet die Bastionsplatte."},
    {"Pulse optics", "sci", "Laboratory", 6, "Pulse optics", "Pulsoptik",
     "Lenses for the pulse scanner.", "Linsen f\xC3\xBCr den Pulsscanner."},
    {"Bigger capsula", "plan", "Workshop", 8, "Bigger capsula", "Gr\xC3\xB6\xC3\x9F" "ere Kapsel",
     "A capsule that carries a larger squad.", "Eine Kapsel, die einen gr\xC3\xB6\xC3\x9F" "eren Trupp tr\xC3\xA4gt."},
    {"Greater Laputa range", "sci", "Laboratory", 9, "Greater Laputa range", "Gr\xC3\xB6\xC3\x9F" "ere Reichweite der Laputa",
     "The Laputa reaches further.", "Die Laputa reicht weiter."},
    {"Greater Laputa speed", "use", "Laboratory", 7, "Greater Laputa speed", "H\xC3\xB6here Geschwindigkeit der Laputa",
     "The Laputa flies faster.", "Die Laputa fliegt schneller."},
    {"Reconcillation", "use", "Laboratory", 12, "Reconciliation", "Vers\xC3\xB6hnung",
     "Peace with the cultists.", "Frieden mit den Kultisten."},
    {"Psionic shielding", "sci", "Laboratory", 10, "Psionic shielding", "Psionische Abschirmung",
     "Shields the mind from psionic attack.", "Schirmt den Geist gegen psionische Angriffe ab."},
    {"Cyber anatomy", "sci", "Laboratory", 6, "Cyber anatomy", "Kyber-Anatomie",
     "How a Wargot's body is built.", "Wie der K\xC3\xB6rper eines Wargots gebaut ist."},
    {"Codebreaking", "sci", "Laboratory", 5, "Codebreaking", "Codeknacken",
     "Reads the cultists' messages.", "Liest die Nachrichten der Kultisten."},
    {"Deep mining", "plan", "Workshop", 6, "Deep mining", "Tiefbergbau",
     "Mines that dig deeper.", "Bergwerke, die tiefer graben."},
    {"Stellar tracking", "sci", "Laboratory", 8, "Stellar tracking", "Sternverfolgung",
     "Follows the Starghosts across the sky.", "Verfolgt die Sternengeister am Himmel."},
    {"Field medicine", "use", "Laboratory", 3, "Field medicine", "Feldmedizin",
     "Wounded soldiers heal sooner.", "Verwundete Soldaten heilen schneller."},
    {"Composite armour", "mfg", "Workshop", 7, "Composite armour", "Verbundpanzerung",
     "Armour of layered plates.", "Panzerung aus geschichteten Platten."},
    {"Signal relays", "plan", "Workshop", 4, "Signal relays", "Signalrelais",
     "Relays that carry orders along the tracks.", "Relais, die Befehle entlang der Strecken tragen."},
    {"Wargot linguistics", "sci", "Laboratory", 7, "Wargot linguistics", "Wargot-Sprachkunde",
     "The Wargots' speech, word by word.", "Die Sprache der Wargots, Wort f\xC3\xBCr Wort."},
};

// The prerequisites: the technology's template, the prerequisite's template and its kind.
struct PrerequisiteSpec
{
    // Looked up in TECHNOLOGIES, whereas the prerequisite is looked up in RESEARCH. So only a
    // technology can have prerequisites, but an event or an item can be one.
    const char* technology;
    const char* prerequisite;
    const char* type;   // "Req", "Vis", "Neg" or "Hlp"
};

// A technology may have several rows, each with a kind of its own, and the order carries no id.
// "Field surveying", "Track engineering" and "Field medicine" have no row.
const PrerequisiteSpec PREREQUISITES[] = {
    {"Vessel bore", "Field surveying", "Req"},
    {"Plate forging", "Field surveying", "Req"},
    {"Pulse optics", "Vessel bore", "Req"},
    {"Pulse optics", "Field surveying", "Hlp"},
    {"Bigger capsula", "Plate forging", "Req"},
    {"Bigger capsula", "Track engineering", "Vis"},
    {"Greater Laputa range", "Laputa contact", "Req"},
    {"Greater Laputa speed", "Greater Laputa range", "Req"},
    {"Greater Laputa speed", "Pulse optics", "Hlp"},
    {"Reconcillation", "Cultist Codes", "Req"},
    {"Reconcillation", "Open war", "Neg"},
    {"Psionic shielding", "Psionic equipment", "Req"},
    {"Psionic shielding", "Psi item", "Vis"},
    {"Cyber anatomy", "Live Wargot", "Req"},
    {"Cyber anatomy", "Wargot carapace", "Hlp"},
    {"Codebreaking", "Cultist mission", "Req"},
    {"Codebreaking", "Cipher disc", "Hlp"},
    {"Deep mining", "Track engineering", "Req"},
    {"Deep mining", "Plate forging", "Hlp"},
    {"Stellar tracking", "Starghosts appearance", "Req"},
    {"Stellar tracking", "Pulse optics", "Vis"},
    {"Stellar tracking", "Starghost shard", "Hlp"},
    {"Composite armour", "Plate forging", "Req"},
    {"Composite armour", "Cyber anatomy", "Hlp"},
    {"Signal relays", "Codebreaking", "Req"},
    {"Signal relays", "Track engineering", "Hlp"},
    {"Wargot linguistics", "Cultist mention Wargots", "Req"},
    {"Wargot linguistics", "Open war", "Neg"},
};

// Returns a reference into the constant table, which stays valid for the whole run. An unknown
// name gives the first entry, so a misspelt prerequisite would be written as id 1 without any
// error.
const ResearchSpec& ResearchNamed(const std::string& name)
{
    for (const ResearchSpec& r : RESEARCH)
        if (name == r.name)
            return r;
    return RESEARCH[0];
}

// Counts like BuildingFile, position plus one: "Laboratory" is 3 and "Workshop" 4. An unknown name
// gives 0, which no building has.
int BuildingId(const std::string& name)
{
    for (size_t i = 0; i < std::size(BUILDINGS); ++i)
        if (name == BUILDINGS[i].name)
            return static_cast<int>(i + 1);
    return 0;
}

// Technologies count from 101, descriptions from 201 (the normal one of each technology in its
// order), then the descriptions shown while a technology cannot be researched.
constexpr int FIRST_TECHNOLOGY_ID = 101;
// Leaves room for 100 technologies from 101 on before the two ranges of numbers would meet; 18 are
// in use.
constexpr int FIRST_DESCRIPTION_ID = 201;
// Reconciliation stays unresearchable in its texts until the cultists' codes are known.
const char* const UNRESEARCHABLE_UNTIL[][2] = {{"Reconcillation", "Cultist Codes"},
                                               {"Greater Laputa range", "Laputa contact"}};

std::vector<uint8_t> ResearchFile()
{
    return Table("Research", std::size(RESEARCH), [](Text& t, size_t i) {
        const ResearchSpec& r = RESEARCH[i];
        t.Line(3, "id INT " + std::to_string(r.id));
        t.Line(3, "name STR " + Quoted(r.name));
        t.Line(3, "type STR " + Quoted(r.type));
        t.Line(3, "start INT " + std::to_string(r.start));
        t.Line(3, "visible INT " + std::to_string(r.visible));
        t.Line(3, "remark STR \"\"");
    });
}

std::vector<uint8_t> TechnologyFile()
{
    return Table("Technology", std::size(TECHNOLOGIES), [](Text& t, size_t i) {
        const TechnologySpec& s = TECHNOLOGIES[i];
        t.Line(3, "id INT " + std::to_string(FIRST_TECHNOLOGY_ID + static_cast<int>(i)));
        t.Line(3, "purpose STR " + Quoted(s.purpose));
        t.Line(3, "building INT " + std::to_string(BuildingId(s.building)));
        // The days are whole numbers but go into a FLT field, written without a decimal point.
        t.Line(3, "time FLT " + std::to_string(s.days));
        t.Line(3, "voiceover INT 0");
        t.Line(3, "_building_name STR " + Quoted(s.building));
        t.Line(3, "_research_name STR " + Quoted(s.name));
    });
}

// The id comes from the position, just as TechnologyFile writes it, so the two have to be changed
// together. An unknown name gives 0.
int TechnologyId(const std::string& name)
{
    for (size_t i = 0; i < std::size(TECHNOLOGIES); ++i)
        if (name == TECHNOLOGIES[i].name)
            return FIRST_TECHNOLOGY_ID + static_cast<int>(i);
    return 0;
}

std::vector<uint8_t> PreqFile()
{
    return Table("Preq", std::size(PREREQUISITES), [](Text& t, size_t i) {
        const PrerequisiteSpec& p = PREREQUISITES[i];
        // The two columns use different numberings: the technology's own id from 101 up, but the
        // template's id for the prerequisite. "Pulse optics" needing "Vessel bore" becomes 105 and
        // 3.
        t.Line(3, "technology INT " + std::to_string(TechnologyId(p.technology)));
        t.Line(3, "prerequisite INT " + std::to_string(ResearchNamed(p.prerequisite).id));
        t.Line(3, "type STR " + Quoted(p.type));
        t.Line(3, "_technology_name STR " + Quoted(p.technology));
        t.Line(3, "_prerequisite_name STR " + Quoted(p.prerequisite));
    });
}

// One description of each technology, shown once the start template "Field surveying" (or the
// template it waits for) is known; and for the technologies in UNRESEARCHABLE_UNTIL a second one
// shown until then.
std::vector<uint8_t> TechDescFile()
{
    const size_t extra = std::size(UNRESEARCHABLE_UNTIL);
    return Table("TechDesc", std::size(TECHNOLOGIES) + extra, [](Text& t, size_t i) {
        const size_t count = std::size(TECHNOLOGIES);
        std::string technology, condition;
        // Rows 0 to 17 are the normal descriptions in the order of TECHNOLOGIES, rows 18 and 19
        // the second ones. A technology that waits for an event has its condition replaced:
        // "Reconcillation" in row 8 gets "Cultist Codes" instead of the start template.
        if (i < count) {
            technology = TECHNOLOGIES[i].name;
            condition = "Field surveying";
            for (const auto& pair : UNRESEARCHABLE_UNTIL)
                if (technology == pair[0])
                    condition = pair[1];
        } else {
            technology = UNRESEARCHABLE_UNTIL[i - count][0];
            condition = "Unresearchable technology";
        }
        // ResearchStringFile counts the same rows and forms its keys from the same sum, so both
        // loops must keep the same order and length. The second descriptions get 219 and 220.
        t.Line(3, "id INT " + std::to_string(FIRST_DESCRIPTION_ID + static_cast<int>(i)));
        t.Line(3, "_technology_name STR " + Quoted(technology));
        t.Line(3, "_cond_tech_name STR " + Quoted(condition));
        t.Line(3, "_head_name STR " + Quoted(technology));
    });
}

// The texts of the research tree: the name of each visible event or item template
// ("%03d::NAME" of its id in the package "Item"), and the name, prerequisite, completion and
// visibility texts of each technology description (package "TechDesc").
std::vector<uint8_t> ResearchStringFile(bool german)
{
    return StringResources(german ? "; Texte des Forschungsbaums." : "; Texts of the research tree.", [&](const auto& entry) {
        char key[40];
        for (const ResearchSpec& r : RESEARCH)
            if (std::string(r.type) != "Technology" && r.visible != 0) {
                // Uses the template's own id: "Cipher disc" has the key "Item/029::NAME".
                // Technologies are passed over, as their texts come with their descriptions below.
                std::snprintf(key, sizeof key, "Item/%03d::NAME", r.id);
                entry(key, german ? r.german : r.english);
            }
        const size_t count = std::size(TECHNOLOGIES);
        for (size_t i = 0; i < count + std::size(UNRESEARCHABLE_UNTIL); ++i) {
            const std::string technology = i < count ? TECHNOLOGIES[i].name : UNRESEARCHABLE_UNTIL[i - count][0];
            // The second descriptions store only a name, so their texts are found by searching for
            // it. The pointer starts at the first technology, so it is valid even if no name
            // matches.
            const TechnologySpec* s = &TECHNOLOGIES[0];
            for (const TechnologySpec& each : TECHNOLOGIES)
                if (technology == each.name)
                    s = &each;
            // True for a normal description, false for one shown while the technology is out of
            // reach. The latter has a note added to its name and a general sentence in place of
            // the technology's own text.
            const bool open = i < count;
            const std::string name = german ? s->german : s->english;
            std::snprintf(key, sizeof key, "TechDesc/%03d::", FIRST_DESCRIPTION_ID + static_cast<int>(i));
            // Copied out of the buffer so that the four endings can be appended to the same
            // beginning.
            const std::string k = key;
            entry(k + "NAME", open ? name : name + (german ? " (unerforschbar)" : " (unresearchable)"));
            entry(k + "PREREQUISITE", german ? "Voraussetzungen f\xC3\xBCr " + name : "Prerequisites of " + name);
            entry(k + "COMPLETE", open ? (german ? s->germanText : s->englishText)
                                       : (german ? "Noch fehlt das Wissen dazu." : "The knowledge for it is still missing."));
            entry(k + "VISIBLE", german ? name + " kann erforscht werden." : name + " can be researched.");
        }
    });
}

}   // namespace

std::string BuildingMarkModel(const std::string& buildingType)
{
    // The building type's key becomes the file name unchanged, capital letters included: "Mine"
    // gives a path ending in "buildings/Mine.txt".
    return "Strategic/Models/Geosphere/buildings/" + buildingType + ".txt";
}

// Returned in table order, so the name at position i belongs to the building with id i + 1.
std::vector<std::string> BuildingTypeNames()
{
    std::vector<std::string> names;
    for (const BuildingSpec& b : BUILDINGS)
        names.push_back(b.name);
    return names;
}

// Needs a World that has been through all stages of MakeWorld. The building, slot and research
// tables do not depend on it and come out the same for any world; the languages differ by a flag
// on the same function, so both string files have the same keys.
std::vector<WorldFile> MakeWorldFiles(const World& world)
{
    std::vector<WorldFile> files = {
        {"Strategic/Configs/Geosphere/Areas.txt", AreasFile(world)},
        {"Strategic/Configs/Geosphere/Bases.txt", BasesFile(world)},
        {"Strategic/Configs/Geosphere/Tracks.txt", TracksFile(world)},
        {"Strategic/Configs/Geosphere/Country.txt", CountryFile(world)},
        {"Strategic/Configs/Geosphere/Territory.txt", TerritoryFile(world)},
        {"Strategic/Configs/Geosphere/TerNeighbor.txt", NeighbourFile(world)},
        {"Localization/English/globe.str", StringFile(world, false)},
        {"Localization/Deutsch/globe.str", StringFile(world, true)},
        {"Strategic/Configs/Geosphere/Shapes.txt", ShapeInfoFile()},
        {"Strategic/Configs/StratGame/Building.txt", BuildingFile()},
        {"Strategic/Configs/StratGame/Ground.txt", GroundFile()},
        {"Strategic/Configs/StratGame/Slot.txt", SlotFile()},
        {"Strategic/Configs/StratGame/Slot_In_Base.txt", SlotInBaseFile()},
        {"Strategic/Configs/StratGame/Base_Type.txt", BaseTypeFile()},
        {"Strategic/Configs/StratGame/Environ.txt", EnvironFile()},
        {"Strategic/Configs/StratGame/BFS.txt", BfsFile()},
        {"Strategic/Configs/StratGame/Defence_Up.txt", DefenceUpFile()},
        {"Strategic/Configs/StratGame/Defence_Post.txt", DefencePostFile()},
        {"Localization/English/bases.str", BuildingStringFile(false)},
        {"Localization/Deutsch/bases.str", BuildingStringFile(true)},
        {"Strategic/Configs/StratGame/Research/Research.txt", ResearchFile()},
        {"Strategic/Configs/StratGame/Research/Technology.txt", TechnologyFile()},
        {"Strategic/Configs/StratGame/Research/Preq.txt", PreqFile()},
        {"Strategic/Configs/StratGame/Research/TechDesc.txt", TechDescFile()},
        {"Localization/English/research.str", ResearchStringFile(false)},
        {"Localization/Deutsch/research.str", ResearchStringFile(true)},
    };
    // Only kinds with a width have a profile; the shape info file leaves the path empty for the
    // others by the same test.
    for (const LineKind& kind : LINE_KINDS)
        if (kind.halfWidth > 0)
            files.push_back({LineProfilePath(kind), LineProfileFile(kind)});
    // The files are moved, not copied, because the list they come from is not needed after the
    // loop.
    for (WorldFile& file : MakeGlobeModelFiles(world))
        files.push_back(std::move(file));
    return files;
}

std::vector<WorldFile> MakeWorldFiles()
{
    // Builds the world anew on each call. The seed is fixed, so it equals one that the caller made
    // with MakeWorld, and results from both ways fit together.
    return MakeWorldFiles(MakeWorld());
}

}   // namespace worldgen
