/*
 * Fills the store's configuration tables and gives it its start state. Each load method hands its
 * own table member to one shared template, so a null name, the reading context and the result code
 * are treated alike for all of them. The loads share no state, and each returns the reader's code
 * unchanged, so the caller has to check it.
 */
#include "game/globe/world/GeoGameStructItems.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"

namespace {
// The table type is deduced from the member passed in, so a further table needs just a one-line
// method calling this.
template <class Table>
int LoadTable(Table& table, const char* fileName)
{
    olk::CAString name;
    name = fileName ? fileName : "";
    return LoadRecordFile(nullptr, name, table, lsmTemplate);
}
}   // namespace

GeoGameStructItems::GeoGameStructItems() : m_loadAll(AppServices::ReadBool("loadall", true))
{
    // The own list serves until SetBasesSeam replaces it. The pointer aims into this object, which
    // holds because the class cannot be copied.
    m_bases = &basesList;
}

GeoGameStructItems::~GeoGameStructItems() = default;

int GeoGameStructItems::LoadAreas(const char* fileName)
{
    return LoadTable(geoAreasList, fileName);
}

int GeoGameStructItems::LoadBuildingTypes(const char* fileName)
{
    return LoadTable(buildingDataList, fileName);
}

int GeoGameStructItems::LoadCameras(const char* fileName)
{
    return LoadTable(cameras, fileName);
}

int GeoGameStructItems::LoadCountries(const char* fileName)
{
    return LoadTable(countries, fileName);
}

int GeoGameStructItems::LoadEnvirons(const char* fileName)
{
    return LoadTable(environs, fileName);
}

int GeoGameStructItems::LoadTerNeighbors(const char* fileName)
{
    return LoadTable(terNeighbors, fileName);
}

int GeoGameStructItems::LoadBaseTypes(const char* fileName)
{
    return LoadTable(baseTypes, fileName);
}

int GeoGameStructItems::LoadBFS(const char* fileName)
{
    return LoadTable(buildingsForSlots, fileName);
}

int GeoGameStructItems::LoadDefencePosts(const char* fileName)
{
    return LoadTable(defencePosts, fileName);
}

int GeoGameStructItems::LoadDefenceUps(const char* fileName)
{
    return LoadTable(defenceUps, fileName);
}

int GeoGameStructItems::LoadGrounds(const char* fileName)
{
    return LoadTable(grounds, fileName);
}

int GeoGameStructItems::LoadSlots(const char* fileName)
{
    return LoadTable(slots, fileName);
}

int GeoGameStructItems::LoadSlotsInBases(const char* fileName)
{
    return LoadTable(slotsInBases, fileName);
}
