#pragma once

// The globe layer of the strategic game: the camera and flying-base controllers, the globe
// structure store, the areas shape used for picking, the player's resource pool, the selection and
// the track mode. The strategic game owns one and drives it every game minute and hour; the globe
// window talks to it through commands, clicks and the request fields below, which it polls. Main
// thread.

#include "game/globe/CResourcePool.h"
#include "game/globe/GeoGameStructItems.h"
#include "game/globe/GeosphereController.h"
#include "game/globe/LaputaController.h"
#include "game/strat/GeosphereSeam.h"
#include "olk/CAString.h"

#include <cstdint>
#include <memory>

class CGeoScene;
class CStratGame;
class Shape2D;

class CGeosphere : public CGeosphereSeam
{
public:
    // Resource kinds of the globe.
    enum { KIND_HUMAN = 1, KIND_CYBORG = 2, KIND_PSIONIC = 3 };

    static constexpr const char* AREAS_SHAPE = "Strategic/Configs/Geosphere/Areas.txt";
    static constexpr const char* BASES_SHAPE = "Strategic/Configs/Geosphere/Bases.txt";
    static constexpr const char* TRACKS_SHAPE = "Strategic/Configs/Geosphere/Tracks.txt";

    CGeosphere();   // empty: no game, pool and counters 0
    // Loads the shapes and the configuration tables and draws the starting resources.
    explicit CGeosphere(CStratGame& game);
    ~CGeosphere() override;

    // The starting pool for the constant R and the two draws r1, r2 (0..9): human and cyborg are
    // (r x 0.01 + 0.28) of trunc(R), psionic the rest.
    static void DrawStartingResources(float constant, int r1, int r2, CResourcePool& pool);

    // --- new game and clock ------------------------------------------------------------------------
    // Both camera controllers and the flying-base controller start over; the Myrmecol camera rests
    // at spin 0, tilt -45 and the globe camera over the base "Middle Europe_0" (where it rests at
    // spin 0, tilt 0 when the store has no such base or its point is unknown).
    static constexpr const char* START_BASE = "Middle Europe_0";
    void NewGameSetUp() override;
    // Both camera controllers take the clock time as the start of their moves.
    void AttachClock(int clockBase);

    // --- game time ---------------------------------------------------------------------------------
    void SetCurrentTime(int32_t time) override { currentTime = time; }
    // The number of bases that finished a building this minute.
    int MinuteUpdate() override;
    void HourlyUpdate() override;
    void HourTickBases();

    // The building types of the globe's configuration.
    CBuildingTypes* GetBuildingTypes() override { return &geoGameStruct.buildingDataList; }
    GeoGameStructItems* GetStructItems() override { return &geoGameStruct; }
    // The structure build, run by the strategic game right after construction: the territory
    // tables of the globe's folder, then the tracks, areas and bases from the shapes read at
    // construction. The bases and tracks shapes are let go; the areas shape stays for picking.
    void BuildTerritoryTables() override;

    // --- resources -----------------------------------------------------------------------------------
    CResourcePool& GetResourcePool() { return resourcePool; }
    void AddResource(int amount, int kind);   // kinds 1, 2, 3; others add nothing
    void AddResources(int cyborg, int human, int psionic);
    bool CanAfford(int human, int cyborg, int psionic) const;

    // --- selection and picking -----------------------------------------------------------------------
    int GetSelectedArea() const { return selectedAreaId; }
    int GetSelectedBase() const { return selectedBaseId; }
    bool IsAreaSelected() const { return selectedAreaId != -1; }
    bool IsBaseSelected() const { return selectedBaseId != -1; }
    int AreaAt(float longitude, float latitude) const;   // -1 outside every area
    // Visibility state 3, or an area the player's power knows.
    bool CanSelectArea(int area) const;
    // (state 0..3, owner kind, colour) from the three powers.
    int AreaVisibility(int area, int& ownerKind, float colour[4]) const;
    void SelectArea(int area, bool refresh);
    void SetFocusedArea(int area);

    // --- commands from the globe window -------------------------------------------------------------
    void Command(int code);
    void CommandReleased(int code);
    // A left click at a globe point: selects the areas there, or in track mode works on the track
    // to them. Missions are not picked here yet: false.
    bool Click(float longitude, float latitude);

    // --- bases, buildings and tracks -----------------------------------------------------------------
    bool BuildBuilding(const char* typeName);
    void DemolishSelectedBuilding();
    void ShowLowResourcesForTrack();
    void EnterTrackMode();
    void LeaveTrackMode();
    bool IsTrackMode() const { return trackMode; }
    bool CanWorkOnSelectedTracks() const;

    // The areas shape; the globe takes it (tests and the structure build hand it over).
    void SetAreasShape(std::unique_ptr<Shape2D> shape);
    const Shape2D* GetAreasShape() const { return m_areasShape.get(); }

    CStratGame* game = nullptr;   // the owner; null for an empty globe
    GeosphereController geosphereController;
    GeosphereController myrmecolController;
    LaputaController laputaController;
    GeoGameStructItems geoGameStruct;
    std::unique_ptr<CGeoScene> scene;   // while the strategic layer is shown
    int32_t focusedAreaId = -1;
    int32_t selectedAreaId = -1;
    int32_t selectedBaseId = -1;
    uint32_t myrmecolA = 0;
    uint32_t myrmecolR = 0;
    int32_t currentTime = -1;
    CResourcePool resourcePool;
    int32_t trackPrice[3] = {1, 0, 0};   // human, cyborg, psionic
    bool laputaPickMode = false;
    bool trackMode = false;

    // A message box the globe window is asked to show: its caption and text keys and the dialog
    // kind (0 the plain message box; 4 the dialog with the "ButtonConfirm" button and flags 0x400).
    bool messageBoxRequested = false;
    olk::CAString messageBoxCaption;
    olk::CAString messageBoxBody;
    int messageBoxKind = 0;

private:
    // Read at construction for the structure build, which releases them.
    std::unique_ptr<Shape2D> m_basesShape;
    std::unique_ptr<Shape2D> m_tracksShape;

    void RequestMessageBox(const char* caption, const char* body, int kind);
    void Pause();
    void Resume();
    void RebuildTrackMesh();

    std::unique_ptr<Shape2D> m_areasShape;
};
