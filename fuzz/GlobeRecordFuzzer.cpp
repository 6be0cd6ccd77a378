// The globe's tables and records, and the missions, read from one input: the line-kind table (and
// the shape file one of its entries names), the country, neighbourhood, environment, camera and
// area tables, the base tables (slots, grounds, slots in bases, buildings for slots, base types,
// defences) and the building catalogue as configuration records, and the areas, tracks, points,
// segment lists, the flying base, a base's slot building, the globe camera, the resource pool, the
// bases list (bases laid out with a terminal, a port and slots over a small building catalogue),
// the building types with their queues (named technologies of a small research tree) and the
// mission list as a save game's state, strictly, inside the returning scope, as the program
// reads them.
#include "fuzz/RecordFuzzSupport.h"
#include "game/globe/bases/BaseConfigTables.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuilding.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeoShapeTable.h"
#include "game/globe/bases/CResourcePool.h"
#include "game/globe/world/GeoConfigTables.h"
#include "game/globe/world/GeoGameStructItems.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/globe/geosphere/GeoTrack.h"
#include "game/globe/geosphere/GeoTrackSegment.h"
#include "game/globe/geosphere/GeosphereController.h"
#include "game/globe/geosphere/LaputaController.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/items/Equipment.h"
#include "game/strat/missions/CMissionManager.h"
#include "game/strat/economy/CResearch.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>

FUZZ_HARNESS_START()

namespace {

struct ConfigTables
{
    CCountryTable countries;
    CTerNeighborTable neighbours;
    CGeoEnvironTable environs;
    CCameraTable cameras;
};

// A save game's globe lists under their keys.
struct SavedLists
{
    CGeoPointsList points;
    CGeoTracksList trackList;
    CGeoTrackSegmentsList tracks;
    CGeoAreaSegmentsList areas;
    CGeoAreas territories;
    LaputaController laputa;
    CBuilding building;
    GeosphereController camera;
    CResourcePool pool;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        if (int r = building.LoadSave(flags, stream, "terminal", mask); r != 0)
            return r;
        if (int r = laputa.LoadSave(flags, stream, "laputaController", mask); r != 0)
            return r;
        if (int r = territories.LoadSave(flags, stream, "geoAreasList", mask); r != 0)
            return r;
        if (int r = trackList.LoadSave(flags, stream, "geoTracksList", mask); r != 0)
            return r;
        if (int r = points.LoadSave(flags, stream, "geoPointsList", mask); r != 0)
            return r;
        if (int r = tracks.LoadSave(flags, stream, "geoTracksSegmentsList", mask); r != 0)
            return r;
        if (int r = areas.LoadSave(flags, stream, "geoAreaSegmentsList", mask); r != 0)
            return r;
        if (int r = camera.LoadSave(flags, stream, "geosphereController", mask); r != 0)
            return r;
        return pool.LoadSave(flags, stream, "resourcePool", mask);
    }
};

// A save game's bases list, read into bases the configuration laid out: base 0 with a terminal,
// a port and two slots, base 1 empty, over two building types.
struct SavedBases
{
    GeoGameStructItems store;
    SavedBases()
    {
        store.buildingDataList.resize(2);
        store.buildingDataList[1].kind = BUILDING_KIND_KNOWLEDGE;
        store.buildingDataList[1].add_knowledge = 2;
        const float colour[4] = {1, 1, 1, 1};
        store.basesList.AddBase(&store, "One", colour, 0, 0);
        store.basesList.AddBase(&store, "Two", colour, 1, 1);
        CBase& base = *store.basesList.Get(0);
        base.terminal = std::make_unique<CBuilding>();
        base.port = std::make_unique<CBuilding>();
        base.buildingSlots.push_back(std::make_unique<CBuilding>());
        base.buildingSlots.push_back(std::make_unique<CBuilding>());
    }
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return store.basesList.LoadSave(flags, stream, "basesList", mask);
    }
};

// A save game's building types: a laboratory and a factory whose queues name the technologies
// of a tree of two.
struct SavedTypes
{
    CTechnologyList technologies;
    CBuildingTypes types;
    SavedTypes()
    {
        technologies.resize(2);
        technologies[0].researchName = "Tech0";
        technologies[1].researchName = "Tech1";
        types.resize(2);
        types[0].kind = BUILDING_KIND_LABORATORY;
        types[1].kind = BUILDING_KIND_FACTORY;
        types.technologies = &technologies;
    }
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return types.LoadSave(flags, stream, "buildingDataList", mask);
    }
};

template <class Table>
void Load(olk::CVirtualFileSystem& fs, const olk::CAString& path, int mask)
{
    Table table;
    LoadRecordFile(&fs, path, table, mask);
}

} // namespace

static void WriteSeeds()
{
    ConfigTables config;
    config.countries.records.resize(2);
    config.countries.records[0].id = 7;
    config.countries.records[0].name = "Norland";
    config.countries.records[1].capitol = "SUD_01";
    fuzzsupport::SaveRecord("country.txt", config.countries, lsmTemplate);
    config.neighbours.records.resize(1);
    config.neighbours.records[0].ter1 = "A";
    fuzzsupport::SaveRecord("terneighbor.txt", config.neighbours, lsmTemplate);
    config.environs.records.resize(1);
    fuzzsupport::SaveRecord("environ.txt", config.environs, lsmTemplate);
    config.cameras.records.resize(1);
    config.cameras.records[0].name = "EventDefault";
    fuzzsupport::SaveRecord("camera.txt", config.cameras, lsmTemplate);
    CGeoAreas territories;
    territories.resize(2);
    territories[0].text_id = "NOR_01";
    fuzzsupport::SaveRecord("territory.txt", territories, lsmTemplate);
    CSlotTable slots;
    slots.records.resize(1);
    slots.records[0].state_model_names[3] = "slot.txt";
    fuzzsupport::SaveRecord("slot.txt", slots, lsmTemplate);
    CBaseTypeTable baseTypes;
    baseTypes.records.resize(1);
    fuzzsupport::SaveRecord("base_type.txt", baseTypes, lsmTemplate);
    CBuildingTypes buildingTypes;
    buildingTypes.resize(2);
    buildingTypes[0].name = "Barracks";
    buildingTypes[1].type = "Laboratory";
    fuzzsupport::SaveRecord("building.txt", buildingTypes, lsmTemplate);

    SavedLists lists;
    lists.points.AddUnique(10, 20);
    lists.points.AddUnique(-35.5f, 12.25f);
    bool forward = false;
    lists.tracks.FindOrAddTrack(0, 1, SEGMENT_SEA_TRACK, forward);
    lists.tracks[0].ReportState(0, 1, 0, 0, true, true);
    lists.areas.FindOrAddOutline(0, 1, false, forward);
    lists.areas[0].ReportState(3, 19, 3, 1, true, false);
    lists.territories.resize(2);
    lists.territories[1].SetResource(SubTerritory::TEMPORARY, 2, 40);
    lists.laputa.FlyTo(GeoPoint(20, 30));
    lists.trackList.resize(2);
    lists.trackList[1].trackState = TRACK_UNDER_CONSTRUCTION;
    lists.building.buildingDataId = 2;
    lists.building.currentUnitsCount = 3;
    lists.camera.GoTo(60, -20, 0);
    lists.camera.ZoomIn(4, 0);
    lists.camera.Update(300);
    lists.pool.human = 1200;
    lists.pool.cyborg = -35;
    fuzzsupport::SaveRecord("saved.txt", lists, lsmState);

    CMissionManager missions;
    auto mission = std::make_unique<CMission>();
    mission->SetMissionOrigin(5);
    mission->variants.resize(2);
    mission->AddAISquadInfo("Mutant", 4, 1, 1);
    mission->tutorialMissionUnits = std::make_unique<STutorialMissionUnits>();
    missions.AddMission(std::move(mission));
    missions.missionList.push_back(nullptr);
    missions.AddMission(std::make_unique<CMission>());
    fuzzsupport::SaveRecord("missions.txt", missions, lsmState);

    SavedBases bases;
    CBase& base = *bases.store.basesList.Get(0);
    base.state = 3;
    base.defenceUpgrades.push_back({0, "", 1, 2});
    base.buildingSlots[1]->buildingDataId = 1;
    base.buildingSlots[1]->state = 2;
    base.terminal->type = 1;
    base.port->type = 2;
    fuzzsupport::SaveRecord("bases.txt", bases, lsmState);

    SavedTypes types;
    types.types[0].EnqueueResearch(&types.technologies[1]);
    types.types[0].EnqueueResearch(&types.technologies[0]);
    Equipment item;
    item.name = "Rifle";
    types.types[1].EnqueueManufacture(&item);
    types.types[1].SetManufactureCount(0, 4);
    fuzzsupport::SaveRecord("types.txt", types, lsmState);
    types.types[1].ClearManufacture();

    fuzzsupport::WriteFile("shapes.txt", "SHAPE_INFO\r\nTRACK_WORKING \"input.txt\" 0\r\nAREA_BORDER \"\" 1\r\n"
                                         "END_OF_SHAPE_INFO\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    // The shape entries name "input.txt" in the archive, so the same bytes are also read as a shape.
    fuzzsupport::PutArchiveFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    // Each opening of the input costs a loader's buffers, so every reader takes the content it
    // reads in the game: the tables their configuration, the areas both, the save's lists state
    // (the areas among them).
    Load<CCountryTable>(workingDirectory, path, lsmTemplate);
    Load<CTerNeighborTable>(workingDirectory, path, lsmTemplate);
    Load<CGeoEnvironTable>(workingDirectory, path, lsmTemplate);
    Load<CCameraTable>(workingDirectory, path, lsmTemplate);
    Load<CSlotTable>(workingDirectory, path, lsmTemplate);
    Load<CGroundTable>(workingDirectory, path, lsmTemplate);
    Load<CSlotInBaseTable>(workingDirectory, path, lsmTemplate);
    Load<CBFSTable>(workingDirectory, path, lsmTemplate);
    Load<CBaseTypeTable>(workingDirectory, path, lsmTemplate);
    Load<CDefenceUpTable>(workingDirectory, path, lsmTemplate);
    Load<CDefencePostTable>(workingDirectory, path, lsmTemplate);
    Load<CBuildingTypes>(workingDirectory, path, lsmTemplate);
    Load<CGeoAreas>(workingDirectory, path, lsmTemplate);
    Load<CGeoAreas>(workingDirectory, path, lsmTemplate | lsmState);
    Load<SavedLists>(workingDirectory, path, lsmState);
    Load<CMissionManager>(workingDirectory, path, lsmState);
    Load<SavedBases>(workingDirectory, path, lsmState);
    Load<SavedTypes>(workingDirectory, path, lsmState);
    {
        CGeoShapeTable shapes;
        TextLoader loader(data, size);
        shapes.Load(loader);
    }
    CGeoShapeTable fromArchive("input.txt");
    return 0;
}
