// The globe structures built from the shape files when a strategic game is created: tracks from
// the tracks shape, area borders from the areas shape, track ends and bases matched to areas.

#include "game/globe/world/GeoGameStructItems.h"

#include "game/shell/app/CGameRoot.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "olk/LogFacility.h"

#include <cstddef>
#include <string>

namespace {
// The globe points of a vertex loop given as x, y pairs.
std::vector<int> LoopPoints(CGeoPointsList& points, const std::vector<float>& xy, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count && size_t(2 * i + 1) < xy.size(); ++i)
        out.push_back(points.AddUnique(xy[size_t(2 * i)], xy[size_t(2 * i + 1)]));
    return out;
}

void LinkEnds(CGeoSegmentList& segments, int a, int b)
{
    GeoTrackSegment* first = segments.Get(a);
    GeoTrackSegment* second = segments.Get(b);
    if (first && second && first->IsNeighbourOf(*second)) {
        segments.AddNeighbours(a, b);
        segments.AddNeighbours(b, a);
    }
}
}   // namespace

int GeoGameStructItems::AreaAtPoint(const Shape2D& areaShapes, float longitude, float latitude) const
{
    const int objects = static_cast<int>(areaShapes.GetObjects().size());
    for (int o = 0; o < objects && size_t(o) < areaOfShapeObject.size(); ++o)
        if (areaShapes.ContainsPoint(o, longitude, latitude))
            return areaOfShapeObject[size_t(o)];
    return -1;
}

std::unique_ptr<Shape2D> GeoGameStructItems::LoadGlobeShape(const char* fileName)
{
    auto shape = std::make_unique<Shape2D>();
    if (shape->LoadFromFile(fileName ? fileName : "") != 0) {
        OLK_REPORT("Failed to load %s", fileName ? fileName : "");
        return nullptr;
    }
    shape->MapToGeo();
    return shape;
}

void GeoGameStructItems::BuildGlobeStructures(const char* tableFolder, const Shape2D* areaShapes,
                                              std::unique_ptr<Shape2D>& trackShapes,
                                              std::unique_ptr<Shape2D>& baseShapes)
{
    CGameRoot::ReportProgress("ID_LOAD_BUILDING_GEOSPHERE_STRUCTURES", 37, 15);
    // The tracks come first and read no table, so the tables may as well be read before them.
    const std::string folder = tableFolder ? tableFolder : "";
    LoadCountries((folder + "Country.txt").c_str());
    LoadAreas((folder + "Territory.txt").c_str());
    LoadTerNeighbors((folder + "TerNeighbor.txt").c_str());
    const Shape2D none;
    BuildStructures(areaShapes ? *areaShapes : none, trackShapes ? *trackShapes : none,
                    baseShapes ? *baseShapes : none);
    trackShapes.reset();
    baseShapes.reset();
}

void GeoGameStructItems::BuildStructures(const Shape2D& areaShapes, const Shape2D& trackShapes,
                                         const Shape2D& baseShapes)
{
    // Tracks: one per object, its line the object's first sub-object.
    for (const Shape2DObject& object : trackShapes.GetObjects()) {
        GeoTrack track;
        track.trackState = TRACK_NOT_BUILT;
        track.sea = object.borderColour[0] < 0.5f;
        if (!object.polygons.empty()) {
            const Shape2DPolygon& line = object.polygons.front();
            const std::vector<int> points = LoopPoints(geoPointsList, line.vertices, line.count);
            for (size_t i = 1; i < points.size(); ++i) {
                bool forward = false;
                const int segment = geoTracksSegmentsList.FindOrAddTrack(
                    points[i - 1], points[i], track.sea ? SEGMENT_SEA_TRACK : SEGMENT_LAND_TRACK, forward);
                if (!track.segments.empty())
                    geoTracksSegmentsList.AddNeighbours(track.segments.back(), segment);
                track.segments.push_back(segment);
            }
            if (!points.empty()) {
                track.startPoint = points.front();
                track.endPoint = points.back();
            }
        }
        geoTracksList.push_back(track);
    }
    // Tracks drawn from one vertex meet there: their end segments are linked.
    for (const GeoTrack& a : geoTracksList) {
        if (a.segments.empty())
            continue;
        for (const GeoTrack& b : geoTracksList) {
            if (b.segments.empty())
                continue;
            for (int ea : {a.segments.front(), a.segments.back()})
                for (int eb : {b.segments.front(), b.segments.back()})
                    LinkEnds(geoTracksSegmentsList, ea, eb);
        }
    }

    // Areas: the borders of each object's loops, outlines and holes, each closed on itself.
    areaOfShapeObject.clear();
    for (const Shape2DObject& object : areaShapes.GetObjects()) {
        const int areaIndex = geoAreasList.FindByTextId(object.textId.c_str());
        areaOfShapeObject.push_back(areaIndex);
        SubTerritory* area = geoAreasList.GetArea(areaIndex);
        if (!area)
            continue;
        area->linkCheck = true;
        const int country = countries.FindByName(area->_country_name.c_str());
        auto addLoop = [&](const std::vector<float>& xy, int count) {
            const std::vector<int> points = LoopPoints(geoPointsList, xy, count);
            if (points.size() < 2)
                return;
            std::vector<int> loop;
            for (size_t i = 0; i < points.size(); ++i) {
                bool forward = false;
                // Unmarked, so that the countries marking them next tell borders within a country
                // from borders between countries.
                const int segment = geoAreaSegmentsList.FindOrAddOutline(
                    points[i], points[(i + 1) % points.size()], true, forward);
                area->AddBorderSegment(segment, forward);
                loop.push_back(segment);
            }
            for (size_t i = 0; i < loop.size(); ++i)
                geoAreaSegmentsList.AddNeighbours(loop[i], loop[(i + 1) % loop.size()]);
        };
        for (const Shape2DPolygon& polygon : object.polygons) {
            addLoop(polygon.vertices, polygon.count);
            for (const Shape2DHole& hole : polygon.holes)
                addLoop(hole.vertices, hole.count);
            for (const Shape2DHole& hole : polygon.joinedHoles)
                addLoop(hole.vertices, hole.count);
        }
        area->countryIndex = country;
        countries.AddArea(country, areaIndex);
    }
    for (const SubTerritory& area : geoAreasList)
        area.MarkBorders(geoAreaSegmentsList);

    // Neighbourhoods by area index; a name no area has keeps what the record held.
    for (SubTerNeighbor& record : terNeighbors.records) {
        if (int a = geoAreasList.FindByTextId(record.ter1.c_str()); a >= 0)
            record.ter1_index = a;
        if (int b = geoAreasList.FindByTextId(record.ter2.c_str()); b >= 0)
            record.ter2_index = b;
    }

    // Track ends lie in the areas whose objects contain them.
    for (GeoTrack& track : geoTracksList) {
        const GeoPoint* start = geoPointsList.Get(track.startPoint);
        const GeoPoint* end = geoPointsList.Get(track.endPoint);
        track.areaA = start ? AreaAtPoint(areaShapes, start->longitude, start->latitude) : -1;
        track.areaB = end ? AreaAtPoint(areaShapes, end->longitude, end->latitude) : -1;
    }
    for (size_t a = 0; a < geoAreasList.size(); ++a)
        for (size_t t = 0; t < geoTracksList.size(); ++t)
            if (geoTracksList[t].areaA == int(a) || geoTracksList[t].areaB == int(a))
                geoAreasList[a].AddTrack(static_cast<int>(t));
    for (SubTerritory& area : geoAreasList)
        area.countryIndex = countries.FindByName(area._country_name.c_str());

    // Bases: a site and a mark point per object.
    for (const Shape2DObject& object : baseShapes.GetObjects()) {
        if (object.polygons.size() < 2 || object.polygons[0].count < 1 || object.polygons[1].count < 1)
            continue;
        const int position = geoPointsList.AddUnique(object.polygons[0].vertices[0], object.polygons[0].vertices[1]);
        const int mark = geoPointsList.AddUnique(object.polygons[1].vertices[0], object.polygons[1].vertices[1]);
        basesList.AddBase(this, object.textId.c_str(), object.backgroundCmyk, position, mark);
    }
    for (int b = 0; b < basesList.Count(); ++b) {
        CBase* base = basesList.Get(b);
        for (size_t a = 0; a < geoAreasList.size(); ++a) {
            if (geoAreasList[a].text_id == base->stringId.c_str()) {
                base->areaIndex = static_cast<int>(a);
                geoAreasList[a].baseIndex = b;
            }
        }
    }
    // The capital base of each country takes part in the game; the others stay inactive.
    for (int b = 0; b < basesList.Count(); ++b) {
        CBase* base = basesList.Get(b);
        SubTerritory* area = geoAreasList.GetArea(base->areaIndex);
        const SubCountry* country = area ? countries.Find(area->countryIndex) : nullptr;
        if (country && country->capitol == base->stringId.c_str()) {
            base->inactive = 0;
            area->capital = true;
        }
    }
    for (int b = 0; b < basesList.Count(); ++b)
        basesList.Get(b)->SetUpLayout();
}
