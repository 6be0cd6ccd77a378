// The globe model's part of a save game, which a player can edit: the record "Geosphere" alone
// (selection, both cameras, the flying base, the resource pool, the areas, bases, building types,
// tracks, segments and points, the Myrmecol masks) read strictly into a real globe model laid over a
// small world of its own, inside the returning scope, as a load reads it; then written again when
// it loaded.
#include "fuzz/RecordFuzzSupport.h"
#include "game/globe/BaseConfigTables.h"
#include "game/globe/CBase.h"
#include "game/globe/CBuildingType.h"
#include "game/globe/CGeosphere.h"
#include "game/globe/GeoConfigTables.h"
#include "game/globe/GeoTrack.h"
#include "game/globe/GeoTrackSegment.h"
#include "game/globe/SubTerritory.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <memory>
#include <string>
#include <utility>

FUZZ_HARNESS_START()

namespace {

// Three areas in a row with a land track between each pair and a point at each; a country whose base
// type has a terminal, a small port and two laboratory slots; the building types Terminal, Port and
// Laboratory; one laid-out, operational base in area 0.
void BuildWorld(CGeosphere& globe)
{
    GeoGameStructItems& store = globe.geoGameStruct;
    store.geoAreasList.resize(3);
    for (int a = 0; a < 3; ++a) {
        SubTerritory& area = store.geoAreasList[size_t(a)];
        area.text_id = ("A" + std::to_string(a)).c_str();
        area.areaeOwner = AREA_PLAYER;
        store.areaOfShapeObject.push_back(a);
        store.geoPointsList.AddUnique(float(a * 20 - 160), -70);
    }
    for (int t = 0; t < 2; ++t) {
        GeoTrack track;
        track.areaA = t;
        track.areaB = t + 1;
        bool forward = false;
        track.segments.push_back(store.geoTracksSegmentsList.FindOrAddTrack(t, t + 1, SEGMENT_LAND_TRACK, forward));
        store.geoTracksList.push_back(track);
        store.geoTracksList.back().SetTrackState(TRACK_NOT_BUILT, t, store.geoTracksSegmentsList);
        store.geoAreasList[size_t(t)].AddTrack(t);
        store.geoAreasList[size_t(t + 1)].AddTrack(t);
    }

    SubCountry country;
    country.name = "Coast";
    country._base_type_name = "port_small";
    country._environ_name = "Temperate";
    store.countries.records.push_back(country);
    store.geoAreasList[0].countryIndex = 0;
    store.geoAreasList[0].capital = true;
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
                                  {"Port_small", "Quay"}, {"Lab", "East"}}) {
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
        store.buildingDataList.push_back(type);
        SubBFS bfs;
        bfs._building_name = name;
        bfs._slot_type_name = std::string(name) == "Port" ? "Port_small" : std::string(name) == "Terminal" ? "Terminal" : "Lab";
        store.buildingsForSlots.records.push_back(bfs);
    }
    const float colour[4] = {1, 0, 0, 1};
    const int index = store.basesList.AddBase(&store, "A0", colour, 0, 0);
    CBase& base = *store.basesList.Get(index);
    base.areaIndex = 0;
    base.inactive = 0;
    store.geoAreasList[0].baseIndex = index;
    base.SetUpLayout();
    base.SetState(BASE_OPERATIONAL, false);
}

std::string Save(CGeosphere& globe)
{
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    globe.LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmState);
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

} // namespace

static void WriteSeeds()
{
    // A fresh world, and one in play: a selection, a camera mid-move, resources, a track being
    // built, a laboratory under construction and Myrmecol marks.
    CGeosphere fresh;
    BuildWorld(fresh);
    fuzzsupport::WriteFile("fresh.txt", Save(fresh));

    CGeosphere played;
    BuildWorld(played);
    played.selectedAreaId = 1;
    played.focusedAreaId = 2;
    played.selectedBaseId = 0;
    played.geosphereController.GoTo(60, -20, 0);
    played.geosphereController.Update(300);
    played.resourcePool.human = 120;
    played.resourcePool.cyborg = 80;
    played.resourcePool.psionic = 45;
    GeoGameStructItems& store = played.geoGameStruct;
    store.geoTracksList[0].StartTrackWork(0, store.geoTracksSegmentsList);
    store.geoTracksList[0].Advance();
    CBase& base = *store.basesList.Get(0);
    base.selectedSlot = 0;
    base.PlaceBuilding(2);
    played.myrmecolA = 0x5;
    played.myrmecolR = 0x1;
    fuzzsupport::WriteFile("played.txt", Save(played));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    auto globe = std::make_unique<CGeosphere>();
    BuildWorld(*globe);
    TextLoader reader(reinterpret_cast<const char*>(data), size);
    CMDSStream stream(&reader);
    stream.SetStrictReading(true);
    if (globe->LoadSave(lsLoad | lsOpen | lsClose, &stream, "", lsmState) == 0)
        Save(*globe);
    return 0;
}
