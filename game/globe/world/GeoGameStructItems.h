#pragma once

// The globe structure store: the globe's dynamic lists (points, line segments) next to its
// configuration tables, which are read once from their files and answer lookups by index and by
// name. The globe model owns one. Table loads return the table reader's result (0, or the first
// failure code; records read before a failure stay). Main thread.

#include "game/globe/bases/BaseConfigTables.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/bases/GeoBasesSeam.h"
#include "game/globe/world/GeoConfigTables.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/globe/geosphere/GeoTrack.h"
#include "game/globe/geosphere/GeoTrackSegment.h"
#include "game/globe/geosphere/SubTerritory.h"

#include <memory>
#include <vector>

class Shape2D;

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
    int LoadBuildingTypes(const char* fileName);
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

    // --- building the structures ---------------------------------------------------------------
    // Builds the tracks, the areas' borders, neighbours and track lists, and the bases (capitals
    // active, every base laid out) from the three shape files, already mapped to longitude and
    // latitude, and the country, area and neighbour tables read before. Shape objects that name
    // nothing in the tables, and base objects without their two sub-objects, are skipped.
    void BuildStructures(const Shape2D& areaShapes, const Shape2D& trackShapes, const Shape2D& baseShapes);
    // A globe shape file from the global archive, mapped to longitude and latitude; null, reported
    // as "Failed to load %s", when the file cannot be read.
    static std::unique_ptr<Shape2D> LoadGlobeShape(const char* fileName);
    // The build of a new strategic game: the loading report, the tracks, the country, area and
    // neighbour tables ("Country.txt", "Territory.txt" and "TerNeighbor.txt" of the folder), the
    // areas and the bases as BuildStructures builds them; then the tracks and bases shapes are let
    // go. The areas shape stays with the caller, who picks areas with it. A missing shape builds
    // nothing of its own.
    void BuildGlobeStructures(const char* tableFolder, const Shape2D* areaShapes, std::unique_ptr<Shape2D>& trackShapes,
                              std::unique_ptr<Shape2D>& baseShapes);
    // The area of the first object of the areas shape that contains the position, or -1.
    int AreaAtPoint(const Shape2D& areaShapes, float longitude, float latitude) const;

    // --- the track network ---------------------------------------------------------------------
    int FindTrack(int areaA, int areaB) const;   // the first track joining them either way, or -1
    // The bases and building types the network asks (not owned; null: no area has a usable base
    // and laboratories cost nothing). The store's own bases list unless set otherwise.
    void SetBasesSeam(CGeoBasesSeam* bases) { m_bases = bases; }
    // Neither end holds an active base still being set up or built, a base that is not the
    // player's, or a blocked area; with needConnected, at least one end is connected.
    bool IsTrackUsable(int track, bool needConnected) const;
    bool CanBuildTrack(int areaA, int areaB) const;    // not built, attacked or damaged, usable
    bool CanRemoveTrack(int areaA, int areaB) const;   // working or not connected, usable
    bool CanWorkOnTracksOf(int area) const;
    // 1: no track or nothing to do; 0: work would start but is not affordable; 2: work started
    // (terminals, and ports at sea, placed in the end bases that need them); 3: removed.
    int BuildOrRemoveTrack(int areaA, int areaB, bool affordable);
    // One game minute of track work; a finished track makes its end bases operational (and
    // completes their ports at sea). True when any track finished.
    bool TracksMinuteUpdate();
    // Sweeps the network from the main area: what it reaches is connected, tracks it misses are
    // cut off, and the capital bases are connected or disconnected to match their areas.
    void UpdateConnectivity(int mainArea);
    void HighlightBuildableTracks(int area, bool on);
    // Down: working tracks show not connected; up: those become working again.
    void SetNetworkDown(bool down);
    bool IsNetworkDown() const { return m_networkDown; }
    void HighlightSeaTracks(int area, bool on);
    void DamageTracksOf(int area);
    // (human, cyborg, psionic) for the working tracks, or for the given number of them.
    void GetTrackUpkeep(int out[3]) const;
    static void GetTrackUpkeep(int workingTracks, int out[3]);
    void GetLaboratoryUpkeep(int out[3]) const;   // zeros while the network is down
    void ComputeUpkeep();                         // upkeep := tracks + laboratories
    // Hourly income of one resource kind (1 human, 2 cyborg, 3 psionic): the player's areas that
    // are connected, or whose capital area is, yield their permanent resource times the mining
    // factor of the capital's base.
    int ResourceIncome(int kind) const;
    // (human, cyborg, psionic) the player's areas of the base's country yield with this base's
    // mining factor, connected or not; zeros for a base without an area.
    void BaseIncome(int base, int out[3]) const;
    // The area itself when it is a capital, else the area named by its country's capital; -1
    // when there is none.
    int GetCapitalArea(int area) const;
    // The area's tracks (other end, track, sea), then its border neighbours (area, -1, false).
    void ListNeighbours(int area, std::vector<AreaNeighbour>& out) const;
    void BuildNeighbourLists();   // into every area's neighbour list, each area once
    // Neighbour hops from the main area into pmd; only lowers values, so unreachable areas keep
    // what they held.
    void ComputeDistances(int mainArea);
    void ComputeNetworkDamage(int area);

    // Record "GeoGameStructItems": the state of the areas, bases, building types, tracks, segments
    // and points, refreshed in place on load.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* stream = nullptr;   // transient
    CGeoTracksList geoTracksList;
    CGeoTrackSegmentsList geoTracksSegmentsList;
    CGeoPointsList geoPointsList;
    CGeoAreas geoAreasList;
    CCountryTable countries;
    CGeoAreaSegmentsList geoAreaSegmentsList;
    CBasesList basesList{this};
    std::vector<int> areaOfShapeObject;   // per object of the areas shape: its area, or -1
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
    CBuildingTypes buildingDataList;
    int upkeep[3] = {0, 0, 0};   // human, cyborg, psionic

private:
    bool m_loadAll = true;
    bool m_networkDown = false;
    CGeoBasesSeam* m_bases = nullptr;

    int BaseOf(int area) const;   // the area's base when the seam knows it, else -1
    void ConnectFrom(int area);
};
