#pragma once

// The globe structure store: the globe's dynamic lists (points, line segments) next to its
// configuration tables, which are read once from their files and answer lookups by index and by
// name. The globe model owns one. Table loads return the table reader's result (0, or the first
// failure code; records read before a failure stay). Main thread.

#include "game/globe/BaseConfigTables.h"
#include "game/globe/GeoConfigTables.h"
#include "game/globe/GeoPoint.h"
#include "game/globe/GeoTrack.h"
#include "game/globe/GeoTrackSegment.h"
#include "game/globe/SubTerritory.h"

#include <vector>

class GeoGameStructItems
{
public:
    GeoGameStructItems();   // reads the option "loadall" (true when missing)
    virtual ~GeoGameStructItems();
    GeoGameStructItems(const GeoGameStructItems&) = delete;
    GeoGameStructItems& operator=(const GeoGameStructItems&) = delete;

    // Each reads its table from the file in the global archive with the configuration context 1.
    int LoadAreas(const char* fileName);
    int LoadBaseTypes(const char* fileName);
    int LoadBFS(const char* fileName);
    int LoadCameras(const char* fileName);
    int LoadCountries(const char* fileName);
    int LoadDefencePosts(const char* fileName);
    int LoadDefenceUps(const char* fileName);
    int LoadEnvirons(const char* fileName);
    int LoadGrounds(const char* fileName);
    int LoadSlots(const char* fileName);
    int LoadSlotsInBases(const char* fileName);
    int LoadTerNeighbors(const char* fileName);

    bool LoadAllModels() const { return m_loadAll; }

    // --- the track network ---------------------------------------------------------------------
    int FindTrack(int areaA, int areaB) const;   // the first track joining them either way, or -1
    // Down: working tracks show not connected; up: those become working again.
    void SetNetworkDown(bool down);
    bool IsNetworkDown() const { return m_networkDown; }
    void HighlightSeaTracks(int area, bool on);
    void DamageTracksOf(int area);
    // (human, cyborg, psionic) for the working tracks, or for the given number of them.
    void GetTrackUpkeep(int out[3]) const;
    static void GetTrackUpkeep(int workingTracks, int out[3]);
    // The area's tracks (other end, track, sea), then its border neighbours (area, -1, false).
    void ListNeighbours(int area, std::vector<AreaNeighbour>& out) const;
    void BuildNeighbourLists();   // into every area's neighbour list, each area once
    // Neighbour hops from the main area into pmd; only lowers values, so unreachable areas keep
    // what they held.
    void ComputeDistances(int mainArea);
    void ComputeNetworkDamage(int area);

    CMDSStream* stream = nullptr;   // transient
    CGeoTracksList geoTracksList;
    CGeoTrackSegmentsList geoTracksSegmentsList;
    CGeoPointsList geoPointsList;
    CGeoAreas geoAreasList;
    CCountryTable countries;
    CGeoAreaSegmentsList geoAreaSegmentsList;
    CSlotInBaseTable slotsInBases;
    CBaseTypeTable baseTypes;
    CTerNeighborTable terNeighbors;
    CGroundTable grounds;
    CSlotTable slots;
    CGeoEnvironTable environs;
    CBFSTable buildingsForSlots;
    CDefenceUpTable defenceUps;
    CDefencePostTable defencePosts;
    CCameraTable cameras;

private:
    bool m_loadAll = true;
    bool m_networkDown = false;
};
