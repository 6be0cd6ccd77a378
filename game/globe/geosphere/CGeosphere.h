#pragma once

// The globe layer of the strategic game: the camera and flying-base controllers, the globe
// structure store, the areas shape used for picking, the player's resource pool, the selection and
// the track mode. The strategic game owns one and drives it every game minute and hour; the globe
// window talks to it through commands, clicks and the request fields below, which it polls. Main
// thread.

#include "game/globe/world/CMyrmecolMarks.h"
#include "game/globe/bases/CResourcePool.h"
#include "game/globe/world/GeoGameStructItems.h"
#include "game/globe/geosphere/GeosphereController.h"
#include "game/globe/geosphere/LaputaController.h"
#include "game/strat/core/GeosphereSeam.h"
#include "libvorrel/core/math/Matrix4.h"
#include "olk/CAString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGeoScene;
class CGeosphereMeshGeom;
class CMission;
class CMyrmecolScene;
class CStratGame;
class SceneNode;
class Shape2D;
class TextPrinter;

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

    // Record "Geosphere" (state content only): the selection, both cameras, the flying base, the
    // resource pool, the structure tables and the Myrmecol masks. Positions outside the lists
    // after a load select nothing.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask = -1) override;

    // --- game time ---------------------------------------------------------------------------------
    void SetCurrentTime(int32_t time) override { currentTime = time; }
    // The scenes' clock starts at the GUI time: the track wave of the globe scene begins again from
    // 0 and runs on with the scene's update steps.
    void SetStartTime(unsigned guiTime) override;
    // The milliseconds the globe's scenes have run since their start time.
    unsigned GetSceneTime() const { return sceneElapsed; }
    // The number of bases that finished a building this minute.
    int MinuteUpdate() override;
    void HourlyUpdate() override;
    void HourTickBases();

    // The building types of the globe's configuration.
    CBuildingTypes* GetBuildingTypes() override { return &geoGameStruct.buildingDataList; }
    GeoGameStructItems* GetStructItems() override { return &geoGameStruct; }
    // The stocks of the resource pool by kind (0 human, 1 cyborg, 2 psionic); other kinds hold nothing.
    int32_t GetStock(int kind) const override;
    void SetStock(int kind, int32_t amount) override;
    // Body upkeep by kind (0 human, 1 cyborg, 2 psionic; other kinds 0): the store's upkeep of the
    // working tracks and laboratories, recomputed on request, and the hourly income of the areas.
    void RecomputeUpkeep() override { geoGameStruct.ComputeUpkeep(); }
    int32_t GetUpkeep(int kind) const override;
    int32_t GetIncome(int kind) const override;
    // The upkeep-failure state is the network's down state: while it is on, no track works,
    // laboratories cost nothing and research stands still. A change sweeps the network again
    // (coming back up leaves the tracks that are not reached cut off) and redraws the tracks.
    void SetUpkeepFailure(bool on) override;
    bool IsUpkeepFailure() const override { return geoGameStruct.IsNetworkDown(); }
    // The structure build, run by the strategic game right after construction: the territory
    // tables of the globe's folder, then the tracks, areas and bases from the shapes read at
    // construction. The bases and tracks shapes are let go; the areas shape stays for picking.
    void BuildTerritoryTables() override;

    // --- resources -----------------------------------------------------------------------------------
    CResourcePool& GetResourcePool() { return resourcePool; }
    void AddResource(int amount, int kind);   // kinds 1, 2, 3; others add nothing
    void AddResources(int cyborg, int human, int psionic);
    bool CanAfford(int human, int cyborg, int psionic) const;
    // The hourly income of a resource kind (1, 2, 3) over every area, and one base's three incomes.
    int ResourceIncome(int kind) const { return geoGameStruct.ResourceIncome(kind); }
    void BaseIncome(int base, int out[3]) const { geoGameStruct.BaseIncome(base, out); }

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
    // Selects the base and its area; the camera glides there unless it is to stay.
    void SelectBase(int base, bool keepCamera);
    void JumpCameraToBase(int base);
    void MoveCameraToBase(int base, int time);
    void MoveCameraToPoint(const GeoPoint& point, int time);
    void ReleaseCameraKeys() { geosphereController.StopMotion(); }
    bool IsPlayerArea(int area) const;   // owner code 9
    bool SelectedAreaIsSiteWithoutBase() const;
    int SelectedAreaOwnerCode() const;   // 0 without a selection
    bool SelectedAreaStateIs1() const;
    // The connectivity of the selected base's area; false without one.
    bool SelectedBaseIsConnected() const;
    // The result of the selected base's SelectSlotByNode; 0 without a selected base.
    int SelectSlotInSelectedBase(SceneNode* node);

    // --- commands from the globe window -------------------------------------------------------------
    void Command(int code);
    // The same with the camera moves timed by now (the caller's milliseconds, the GUI clock of the
    // globe window, which runs while the game is paused).
    void Command(int code, int now);
    void CommandReleased(int code);
    // A left click at a globe point: selects the areas there and makes the first shown mission
    // whose point lies within 1 degree of it the current mission (true); in track mode works on the
    // track to the areas there (false).
    bool Click(float longitude, float latitude);
    // The globe point under the mouse ray (origin and end in the globe's own coordinates, which the
    // globe window derives from the scene's camera): false, outputs untouched, when the ray misses
    // the globe or has no length.
    bool PickGlobe(const float origin[3], const float end[3], float& longitude, float& latitude) const;
    // A mouse move: focuses the area under the ray and sets the track cursor in track mode.
    void Hover(const float origin[3], const float end[3]);
    // The cursor the globe window is asked to show: empty for none yet, else "Build track" or
    // "Debuild track".
    olk::CAString requestedCursor;

    // --- bases, buildings and tracks -----------------------------------------------------------------
    bool BuildBuilding(const char* typeName);
    void DemolishSelectedBuilding();
    void ShowLowResourcesForTrack();
    void EnterTrackMode();
    void LeaveTrackMode();
    bool IsTrackMode() const { return trackMode; }
    // The next globe click chooses the flying base's target; the game pauses meanwhile.
    void EnterFlyingBasePickMode();
    void LeaveFlyingBasePickMode() { laputaPickMode = false; }
    void FlyingBaseTick(int clockTime) { laputaController.Tick(clockTime); }
    void ShowGreaterLaputaRange() override;
    void SetLaputaSpeed(float speed) override { laputaController.speed = speed; }
    bool CanWorkOnSelectedTracks() const;
    // An area was taken or lost: its tracks damaged when asked, the network, its overlay, the line
    // meshes and its base's marks brought up to date.
    void AreaChanged(int area, bool damageTracks);
    // The area's borders and overlay leaf in the scene after its visibility, selection and focus.
    void RefreshArea(int area);

    // --- the 3D scene --------------------------------------------------------------------------------
    // Builds the globe scene with the base marks, area overlays, line meshes and mission markers or,
    // in the Myrmecol phase, the Myrmecol scene on the Myrmecol camera with the marks shown in it.
    void OnResume() override;
    // Drops the scene and every node pointer into it; the model itself stays.
    void OnSuspend() override;
    // The scene shown: the Myrmecol scene when myrmecol is set, else the globe scene; null while
    // that scene is not built. Its camera is the one the globe window looks and picks through.
    CGeosphereMeshGeom* GetActiveScene(bool myrmecol) const;
    // A mouse drag as a ray (origin and end in the active scene's coordinates, derived from its
    // camera): the active controller (the Myrmecol one in the Myrmecol phase) turns the picked
    // point of the globe or body to the front. A ray that misses changes nothing.
    void DragCamera(const float origin[3], const float end[3]);
    // Per frame in the Myrmecol phase: the body is turned by the Myrmecol controller for the
    // Myrmecol scene's first camera. Nothing without the scene.
    void UpdateMyrmecolBody();
    // Per frame, game time in seconds: the globe, sun, glow and flying-base matrices and the marker
    // matrices for the zoom.
    void FrameUpdate(int gameSeconds);
    // The globe scene's update by the step in milliseconds.
    void UpdateScene(int stepMs);
    // Whether the globe scene's current camera has played to its end; true without one, so that
    // nothing waits for a camera that is not there.
    bool IsCurrentCameraFinished() const;
    // The globe scene's camera preset of the Camera table by name, played from its start when
    // animated, else put at its end; an empty or unknown name selects "EventDefault". Nothing
    // without the scene or the preset's camera.
    void SelectCameraPreset(const char* name, bool animated);
    // The selected preset has played to its end (true without a scene or camera).
    bool IsCameraPresetDone() const { return IsCurrentCameraFinished(); }
    // The globe scene's wireframe, normals and bounding-box drawing, each flipped.
    void ToggleWireframe();
    void ToggleNormals();
    void ToggleBoundingBoxes();
    void CreateBaseMarks();
    void RefreshBaseMarks(int base);
    void UpdateBaseMarks();
    // The globe marks of a base while the scene is shown: the base (capital or permanent resource)
    // node and the temporary-resource mark node with the matrices they were placed with.
    struct BaseMarks
    {
        SceneNode* baseNode = nullptr;
        SceneNode* markNode = nullptr;
        Matrix4 baseMatrix = MATRIX4_IDENTITY;
        Matrix4 markMatrix = MATRIX4_IDENTITY;
    };
    const BaseMarks* GetBaseMarks(int base) const;   // null outside the bases or without a scene

    // --- missions ------------------------------------------------------------------------------------
    // Places, refreshes or removes the mission's marker in the scene.
    void UpdateMissionMarker(int missionId);
    void SetMissionOriginAndMarker(int missionId, int origin);
    // The first mission without globe point at the key becomes the current mission.
    bool SelectMissionAtSite(int locationId);
    bool HasVisibleAreaMission(int area, bool filter) const;
    void FlyToCurrentMission();
    // The Laputa flies towards the mission's globe point; nothing without one.
    void FlyToMission(const CMission& mission);
    int RequestMissionForSelectedArea();
    // The mission the player is about to play (the game root's); null without one.
    CMission* GetCurrentMission() const;
    void SetCurrentMission(CMission* mission);
    // A mission has ended (result 1 when the briefing resolved it, 0 otherwise): research, the
    // Myrmecol marks or the strategic AI's outcome, and the returning squad.
    void OnMissionFinished(CMission& mission, int result) override;

    // --- the Myrmecol phase (on the masks myrmecolA and myrmecolR) -------------------------------------
    void PrepareMyrmecolPhase() override;
    bool IsStepDone(int step);
    void SetStepDone(int step, bool on);
    bool AllOrgansDestroyed();   // false outside the Myrmecol phase
    void UpdateMyrmecolMarks(CMission& mission);
    void ResolveAllMarks();
    void RefreshMyrmecolMarks();
    int FindMarkAt(float x, float y);
    CMyrmecolMarks& GetMyrmecolMarks() { return myrmecolMarks; }
    // The Myrmecol scene the marks are shown in; not owned, null while none.
    void SetMyrmecolScene(IMyrmecolMarksScene* myrmecolScene);

    // --- debug operations ------------------------------------------------------------------------------
    // Sets the overlay flag and kind and gives every area its overlay value (and colour).
    void ShowOverlay(int kind);
    void CycleAreaOwner(int area);
    void CycleAreaOwnerAt(float longitude, float latitude);
    void CycleAllAreaOwners();
    void CompleteAllBuildingsEverywhere();
    void DamageAllTracks();
    void ReloadLaputaWays();
    void CycleSelectedBaseDefence();
    // The area debug display: debug_areas flips it; the labels are drawn while it is on.
    void ToggleOverlay();
    // Every area's borders and overlay leaf brought up to date in the scene, the line meshes rebuilt.
    void RefreshAllAreas();
    // Where an area's overlay label stands: the middle of the longitude and latitude box of its first
    // object in the areas shape; false for an area without one.
    bool AreaLabelPoint(int area, float& longitude, float& latitude) const;
    // That point on the globe's surface in the globe scene's world; false without a scene.
    bool AreaLabelPosition(int area, float position[3]) const;
    // After the globe scene is rendered: while the display is on, every area's overlay value as
    // "%.2f" in its overlay colour at the window position its label projects to, for the labels on
    // the side of the globe that faces the viewer (world y at most -20). Returns the labels drawn.
    static constexpr int OVERLAY_FONT = 7;
    static constexpr float OVERLAY_FRONT_Y = -20.0f;
    int DrawAreaOverlay(const TextPrinter& printer, int windowWidth, int windowHeight) const override;
    // Every base view flips between drawing its dummy models and its real ones.
    void SwitchDummyBaseScenes();
    // The strategic AI's markers: a mission candidate's marker (that of its origin) at a globe point,
    // and a mission's marker placed, refreshed or removed as UpdateMissionMarker does.
    void PlaceCandidateMarker(int origin, int point) override;
    void ShowMissionMarker(CMission& mission) override;
    void RefreshMissionMarker(CMission& mission) override;

    // The areas shape; the globe takes it (tests and the structure build hand it over).
    void SetAreasShape(std::unique_ptr<Shape2D> shape);
    const Shape2D* GetAreasShape() const { return m_areasShape.get(); }

    CStratGame* game = nullptr;   // the owner; null for an empty globe
    GeosphereController geosphereController;
    GeosphereController myrmecolController;
    LaputaController laputaController;
    GeoGameStructItems geoGameStruct;
    std::unique_ptr<CGeoScene> scene;   // while the strategic layer is shown
    // While the strategic layer is shown in the Myrmecol phase; declared after the globe scene so
    // that it goes first.
    std::unique_ptr<CMyrmecolScene> myrmecolScene;
    int32_t focusedAreaId = -1;
    int32_t selectedAreaId = -1;
    int32_t selectedBaseId = -1;
    uint32_t myrmecolA = 0;
    uint32_t myrmecolR = 0;
    int32_t currentTime = -1;
    unsigned sceneStartTime = 0;   // GUI time, ms
    unsigned sceneElapsed = 0;     // ms the scenes have run since sceneStartTime
    CResourcePool resourcePool;
    int32_t trackPrice[3] = {1, 0, 0};   // human, cyborg, psionic
    bool laputaPickMode = false;
    bool trackMode = false;
    bool myrmecolPrepared = false;
    bool overlayShown = false;
    int32_t overlayKind = 0;

    // A message box the globe window is asked to show: its caption and text keys and the dialog
    // kind (0 the plain message box; 4 the dialog with the "ButtonConfirm" button and flags 0x400).
    bool messageBoxRequested = false;
    olk::CAString messageBoxCaption;
    olk::CAString messageBoxBody;
    int messageBoxKind = 0;

    // The scripted actors (CGeosphere_Actors.cpp) stand in the globe scene while it is built; its
    // named points are the walkway helpers, and they look at its current camera.
    CSceneObject* GetActorScene() override;
    bool GetActorPoint(const char* name, Vector3& position, Vector3& direction) const override;
    bool GetActorCameraEye(Vector3& eye) const override;
    // The globe window's scene: GetActiveScene for the game's phase.
    CSceneObject* GetShownScene() const override;
    bool ShowGlobeVideo(const char* modelFile) override;
    bool IsGlobeVideoPlaying() const override;
    void RemoveGlobeVideo() override;

private:
    // Read at construction for the structure build, which releases them.
    std::unique_ptr<Shape2D> m_basesShape;
    std::unique_ptr<Shape2D> m_tracksShape;

    void RequestMessageBox(const char* caption, const char* body, int kind);
    void Pause();
    void Resume();
    void RebuildTrackMesh();
    void RebuildLineMeshes();
    int AreaOfObject(int object) const;
    void ClearSceneData();
    // Hands the plain masks to the marks before a Myrmecol operation and takes them back after it.
    void MarksIn();
    void MarksOut();

    // What the Myrmecol marks ask of the strategic game, answered through the owner.
    class MyrmecolGame : public IMyrmecolMarksGame
    {
    public:
        explicit MyrmecolGame(CGeosphere& globe) : m_globe(globe) {}
        void CreateMyrmecolMission(int locationId, int origin) override;
        void OnMyrmecolMissionWon(int locationId) override;
        CMission* won = nullptr;   // the mission being finished, while it is

    private:
        CGeosphere& m_globe;
    };

    std::unique_ptr<Shape2D> m_areasShape;
    CMyrmecolMarks myrmecolMarks;
    std::unique_ptr<MyrmecolGame> m_myrmecolGame;
    std::vector<BaseMarks> m_baseMarks;   // one per base while the scene is shown
};
