#pragma once

// The small world of the globe model tests and of the globe record harness: three areas of a shape
// file with their tracks, and a base configuration of one country with a terminal, a small port and
// three laboratory slots. Plain functions over a store, free of the test framework.

#include "game/globe/bases/BaseConfigTables.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/world/GeoConfigTables.h"
#include "game/globe/geosphere/GeoTrack.h"
#include "game/globe/geosphere/GeoTrackSegment.h"
#include "game/globe/geosphere/SubTerritory.h"

#include <string>
#include <utility>

namespace globetest {

// Three areas side by side on a 360 x 180 sheet (longitude = x - 180, latitude = y - 90): area 0
// from x 10 to 30, area 1 from 30 to 50, area 2 from 50 to 70, all between y 10 and 30. Land
// tracks 0-1 and 1-2 are not built. A base type with three building slots stands ready for a base in
// area 0.
inline const char* const AREAS =
    "LIST_OF_2D_OBJECTS 3\r\n"
    "BOUNDING_BOX 0 0 360 180\r\n"
    "OBJECT \"a0\" TEXT_ID \"A0\" TYPE FILLED CLOSED VERTICES 4 10 10 30 10 30 30 10 30 END_OF_VERTICES END_OF_OBJECT\r\n"
    "OBJECT \"a1\" TEXT_ID \"A1\" TYPE FILLED CLOSED VERTICES 4 30 10 50 10 50 30 30 30 END_OF_VERTICES END_OF_OBJECT\r\n"
    "OBJECT \"a2\" TEXT_ID \"A2\" TYPE FILLED CLOSED VERTICES 4 50 10 70 10 70 30 50 30 END_OF_VERTICES END_OF_OBJECT\r\n"
    "END_OF_LIST_OF_2D_OBJECTS\r\n";

inline float Lon(float x) { return x - 180; }
inline float Lat(float y) { return y - 90; }

// A land track, not built, between areas a and b over the points p and q.
inline void AddTrack(GeoGameStructItems& store, int a, int b, int p, int q)
{
    GeoTrack track;
    track.areaA = a;
    track.areaB = b;
    bool forward = false;
    track.segments.push_back(store.geoTracksSegmentsList.FindOrAddTrack(p, q, SEGMENT_LAND_TRACK, forward));
    const int index = int(store.geoTracksList.size());
    store.geoTracksList.push_back(track);
    store.geoTracksList.back().SetTrackState(TRACK_NOT_BUILT, index, store.geoTracksSegmentsList);
    store.geoAreasList[size_t(a)].AddTrack(index);
    store.geoAreasList[size_t(b)].AddTrack(index);
}

// The areas A0, A1 and A2, the player's, with a point each and the land tracks 0-1 and 1-2.
inline void AddThreeAreas(GeoGameStructItems& store)
{
    store.geoAreasList.resize(3);
    for (int a = 0; a < 3; ++a) {
        SubTerritory& area = store.geoAreasList[size_t(a)];
        area.text_id = ("A" + std::to_string(a)).c_str();
        area.areaeOwner = AREA_PLAYER;
        store.areaOfShapeObject.push_back(a);
    }
    for (int p = 0; p < 3; ++p)
        store.geoPointsList.AddUnique(float(p * 20 - 160), -70);
    AddTrack(store, 0, 1, 0, 1);
    AddTrack(store, 1, 2, 1, 2);
}

// The base tables of the bases tests' "Coast" country, written into the globe's own store: a base
// type with a terminal, a small port and three laboratory slots; building types Terminal, Port and
// Laboratory (a day's work, costing 10 human, 20 cyborg and 30 psionic).
inline CBase& AddCoastBase(GeoGameStructItems& store, int area)
{
    SubCountry country;
    country.name = "Coast";
    country._base_type_name = "port_small";
    country._environ_name = "Temperate";
    store.countries.records.push_back(country);
    store.geoAreasList[size_t(area)].countryIndex = int(store.countries.records.size()) - 1;
    SubEnviron environ;
    environ.name = "Temperate";
    environ._build_slot_name = "Plain";
    store.environs.records.push_back(environ);
    for (auto [name, kind] : {std::pair<const char*, int>{"Terminal", SLOT_TERMINAL}, {"Port_small", SLOT_PORT_SMALL},
                              {"Lab", SLOT_OTHER}}) {
        SubSlot slot;
        slot._slot_type_name = name;
        slot._build_slot_name = "Plain";
        slot.slot_kind = kind;
        store.slots.records.push_back(slot);
    }
    SubBase_Type baseType;
    baseType.name = "port_small";
    store.baseTypes.records.push_back(baseType);
    SubGround ground;
    ground._environ_name = "Temperate";
    ground._base_type_name = "port_small";
    store.grounds.records.push_back(ground);
    for (auto [slotType, text] : {std::pair<const char*, const char*>{"Terminal", "Gate"}, {"Lab", "North"},
                                  {"Port_small", "Quay"}, {"Lab", "East"}, {"Lab", "South"}}) {
        SubSlot_In_Base record;
        record._base_type_name = "port_small";
        record._slot_type_name = slotType;
        record.text = text;
        store.slotsInBases.records.push_back(record);
    }
    for (const char* name : {"Terminal", "Port", "Laboratory"}) {
        CBuildingType type;
        type.id = int(store.buildingDataList.size());
        type.name = name;
        type.type = std::string(name) == "Laboratory" ? "Laboratory" : "Transport";
        type.kind = CBuildingType::KindOf(type.type.c_str());
        type.time = 24;
        type.buildDays = 1.0f;
        type.cost_hum = 10;
        type.cost_cyb = 20;
        type.cost_psi = 30;
        store.buildingDataList.push_back(type);
        SubBFS bfs;
        bfs._building_name = name;
        bfs._slot_type_name = std::string(name) == "Port" ? "Port_small" : std::string(name) == "Terminal" ? "Terminal" : "Lab";
        store.buildingsForSlots.records.push_back(bfs);
    }
    const float colour[4] = {1, 0, 0, 1};
    const int index = store.basesList.AddBase(&store, "Coast_0", colour, area, area);
    CBase& base = *store.basesList.Get(index);
    base.areaIndex = area;
    base.inactive = 0;
    store.geoAreasList[size_t(area)].baseIndex = index;
    base.SetUpLayout();
    base.SetState(BASE_OPERATIONAL, false);
    return base;
}

}   // namespace globetest
