// The globe model's 3D side: building the globe scene when the strategic layer resumes and dropping
// it when the layer is suspended, the area overlays and base marks in it, mission markers, the
// per-frame placement, and the mouse hover.

#include "game/globe/geosphere/CGeosphere.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBaseScene.h"
#include "game/globe/bases/CBuilding.h"
#include "game/globe/geosphere/CGeoScene.h"
#include "game/globe/world/CMyrmecolScene.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/shell/app/CGameApp.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/core/CStratGame.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"

#include <cstring>

namespace {

// Finds the game application through the main window and its GUI manager. If one link is missing
// or of another type, the step is silently not shown, so loading can run without a progress
// display.
void ReportProgress(int percent, const char* textKey)
{
    BasicApp* app = GetApp();
    auto* desktop = app ? dynamic_cast<DesktopWnd*>(app->GetMainWnd()) : nullptr;
    if (auto* gameApp = desktop ? dynamic_cast<CGameApp*>(desktop->GetGUIWndManager()) : nullptr)
        gameApp->ShowLoadingProgress(0, percent, textKey);
}

// Drops a building's pointers to its scene nodes without deleting the nodes. ClearSceneData calls
// it after the base's view has been destroyed, so the pointers must not be followed here. A null
// building is accepted, since a base may lack one.
void ForgetBuildingNodes(CBuilding* building)
{
    if (!building)
        return;
    building->slotNode = building->buildingNode = nullptr;
    building->slotDummyNode = building->buildingDummyNode = nullptr;
}

}   // namespace

// --- resume and suspend ------------------------------------------------------------------------------

void CGeosphere::OnResume()
{
    ReportProgress(51, "ID_LOAD_INITIALIZING_GEOSPHERE_SCENE");
    // A scene still there from an earlier resume goes first, with every pointer into it.
    if (scene) {
        // The scene is destroyed first and the pointers into it are cleared afterwards, the same
        // order as in OnSuspend.
        scene.reset();
        ClearSceneData();
    }
    if (myrmecolScene) {
        // The marks hold a plain pointer to the scene, so it is taken from them before the scene
        // is destroyed.
        SetMyrmecolScene(nullptr);
        myrmecolScene.reset();
    }
    if (game && game->myrmecolPhase) {
        // The Myrmecol phase shows the Myrmecol's body instead of the globe, and the marks in it.
        myrmecolController.SetMyrmecolMode();
        myrmecolScene = std::make_unique<CMyrmecolScene>();
        myrmecolScene->Init(myrmecolController);
        // The marks get the scene only once Init has built it, and the refresh that follows needs
        // it in place.
        SetMyrmecolScene(myrmecolScene.get());
        RefreshMyrmecolMarks();
        ReportProgress(98, "ID_LOAD_FINILIZING_GEOSPHERE_SCENE");
        // In this phase no globe scene is built and scene stays null, which is why the methods
        // below test it before use.
        return;
    }

    geosphereController.SetNormalMode();
    scene = std::make_unique<CGeoScene>();
    scene->Init(geosphereController, laputaController, geoGameStruct);
    // The elapsed time is kept by the globe and not by the scene, so a rebuilt scene carries on
    // from where the former one stopped.
    scene->SetTrackTime(sceneElapsed);
    // The range upgrade lives in the scene and is lost with it, so it is applied again from the
    // research state.
    if (game && game->GetResearch() && game->GetResearch()->IsEffectResearched(CResearch::EFFECT_GREATER_LAPUTA_RANGE))
        scene->UpgradeLaputa();

    ReportProgress(79, "ID_LOAD_CREATING_BASE_SCENE_NODES");
    CBasesList& bases = geoGameStruct.basesList;
    for (int b = 0; b < bases.Count(); ++b)
        if (CBase* base = bases.Get(b))
            base->ResetScene(bases.GetDefaultCamera());
    // The order matters: RefreshBaseMarks finds its entries only after this call has filled
    // m_baseMarks, and RebuildLineMeshes comes last because the areas' refresh reports the borders
    // it draws.
    CreateBaseMarks();
    for (int a = 0; a < int(geoGameStruct.geoAreasList.size()); ++a)
        RefreshArea(a);
    for (int b = 0; b < bases.Count(); ++b)
        RefreshBaseMarks(b);
    RebuildLineMeshes();

    ReportProgress(84, "ID_LOAD_CREATING_BASE_VIEW_SCENES");
    if (game)
        for (int m = 0; m < game->missionManager.GetMissionCount(); ++m)
            if (CMission* mission = game->missionManager.GetMission(m)) {
                // A marker from an earlier scene must not be handed to the new one. With the
                // pointer null, UpdateMissionMarker makes a marker only for a mission that is
                // shown. Missions of origin 32 get none here.
                mission->marker = nullptr;
                if (mission->missionOrigin != 32)
                    UpdateMissionMarker(mission->id);
            }
    ReportProgress(98, "ID_LOAD_FINILIZING_GEOSPHERE_SCENE");
}

void CGeosphere::OnSuspend()
{
    // The Myrmecol scene goes whatever the phase says now, and a globe scene built before the
    // Myrmecol phase began goes as well: nothing may keep pointing into either.
    if (myrmecolScene || (game && game->myrmecolPhase)) {
        SetMyrmecolScene(nullptr);
        myrmecolScene.reset();
    }
    if (!scene)
        return;
    // The video is taken down while the scene that holds it still exists.
    scene->RemoveVideo();
    scene.reset();
    ClearSceneData();
}

// Run after the globe scene is destroyed. It only forgets pointers into that scene, apart from the
// base views, which it destroys; OnResume makes all of this again.
void CGeosphere::ClearSceneData()
{
    m_baseMarks.clear();
    // Every pointer into the destroyed scene goes: the line meshes of the segments, the mission
    // markers, the base views and their building nodes.
    for (GeoTrackSegment& segment : geoGameStruct.geoTracksSegmentsList)
        segment.ClearMesh();
    for (GeoTrackSegment& segment : geoGameStruct.geoAreaSegmentsList)
        segment.ClearMesh();
    if (game)
        for (int m = 0; m < game->missionManager.GetMissionCount(); ++m)
            if (CMission* mission = game->missionManager.GetMission(m))
                mission->marker = nullptr;
    CBasesList& bases = geoGameStruct.basesList;
    for (int b = 0; b < bases.Count(); ++b) {
        CBase* base = bases.Get(b);
        if (!base)
            continue;
        // The view goes before its building nodes are forgotten; terminal, port and slots may each
        // be empty.
        base->baseScene.reset();
        ForgetBuildingNodes(base->terminal.get());
        ForgetBuildingNodes(base->port.get());
        for (auto& building : base->buildingSlots)
            ForgetBuildingNodes(building.get());
    }
}

// --- areas -------------------------------------------------------------------------------------------

void CGeosphere::RefreshArea(int area)
{
    SubTerritory* record = geoGameStruct.geoAreasList.GetArea(area);
    if (!record)
        return;
    int ownerKind = 0;
    float colour[4];
    const int state = AreaVisibility(area, ownerKind, colour);
    // The borders are reported even when there is no scene, so the segments' state stays current.
    // The flag is true for visibility states 2 and 3 only.
    record->ReportBorders(geoGameStruct.geoAreaSegmentsList, state == 2 || state == 3, state, ownerKind);
    if (!scene)
        return;
    // The area's overlay leaf is the one of its shape object.
    int object = -1;
    // The table runs from shape object to area, so the area is searched for and the first object
    // that belongs to it is taken. An area with no object leaves -1, which is passed on as it is.
    for (size_t o = 0; o < geoGameStruct.areaOfShapeObject.size(); ++o)
        if (geoGameStruct.areaOfShapeObject[o] == area) {
            object = int(o);
            break;
        }
    bool focused = false, highlight = false;
    // In track mode the hovered area is not marked as focused; it is highlighted, and only if a
    // track can be built between it and the selected area. With area 4 selected and 7 under the
    // mouse, 7 lights up when CanBuildTrack(7, 4) holds. Without a selection nothing does.
    if (trackMode)
        highlight = area == focusedAreaId && area != selectedAreaId && selectedAreaId != -1 &&
                    geoGameStruct.CanBuildTrack(area, selectedAreaId);
    else
        focused = area == focusedAreaId;
    scene->HighlightArea(object, area == selectedAreaId, focused, highlight, state, colour[0], colour[1], colour[2],
                         colour[3]);
}

// The steps build on each other: tracks are damaged before connectivity is worked out, so that the
// loss counts, and the area is refreshed before the line meshes are rebuilt from its borders.
// Without a main area (-1) there is nothing to measure connectivity from, and that step is
// skipped.
void CGeosphere::AreaChanged(int area, bool damageTracks)
{
    if (damageTracks)
        geoGameStruct.DamageTracksOf(area);
    if (game && game->strategicAI.mainAreaId != -1)
        geoGameStruct.UpdateConnectivity(game->strategicAI.mainAreaId);
    RefreshArea(area);
    RebuildLineMeshes();
    if (const SubTerritory* record = geoGameStruct.geoAreasList.GetArea(area))
        if (record->baseIndex != -1)
            RefreshBaseMarks(record->baseIndex);
}

// --- base marks --------------------------------------------------------------------------------------

const CGeosphere::BaseMarks* CGeosphere::GetBaseMarks(int base) const
{
    // The pointer leads into the vector, so it holds only until the marks are next cleared or
    // created.
    return base >= 0 && size_t(base) < m_baseMarks.size() ? &m_baseMarks[size_t(base)] : nullptr;
}

void CGeosphere::CreateBaseMarks()
{
    m_baseMarks.clear();
    if (!scene)
        return;
    CBasesList& bases = geoGameStruct.basesList;
    // One entry for each base, including those that get no mark, so a base's index is also the
    // index of its marks.
    m_baseMarks.resize(size_t(bases.Count()));
    SceneNode* parent = scene->GetNode(CGeoScene::SLOT_MARKS);
    for (int b = 0; b < bases.Count(); ++b) {
        const CBase* base = bases.Get(b);
        const SubTerritory* area = base ? geoGameStruct.geoAreasList.GetArea(base->areaIndex) : nullptr;
        if (!area)
            continue;
        BaseMarks& marks = m_baseMarks[size_t(b)];
        const GeoPoint* position = geoGameStruct.geoPointsList.Get(base->positionPoint);
        if (area->capital && position)
            marks.baseNode = scene->BaseMark(geoGameStruct, *base, position->longitude, position->latitude,
                                             marks.baseMatrix);
        const CResourceTable* resources = g_GameConfigDB ? &g_GameConfigDB->resourceTable : nullptr;
        if (area->HasResource(SubTerritory::PERMANENT) && position && resources) {
            // A kind the table does not know leaves the capital's mark, if there is one, in place.
            if (const CResourceRecord* record = resources->FindByKind(area->GetResourceType(SubTerritory::PERMANENT))) {
                // The deposit's marker stands where the capital's mark would.
                if (marks.baseNode)
                    scene->DeleteNode(marks.baseNode);
                // Overwrites the placement of the mark just deleted. baseNode and baseMatrix must
                // describe the same node, because FrameUpdate places the node by this matrix every
                // frame.
                scene->PlacementMatrix(marks.baseMatrix, 1.0f, position->longitude, position->latitude);
                marks.baseNode = scene->AddMarkerNode(parent, record->stratModel.c_str(), true, marks.baseMatrix);
            }
        }
        const GeoPoint* markPoint = geoGameStruct.geoPointsList.Get(base->markPoint);
        if (area->HasResource(SubTerritory::TEMPORARY) && markPoint && resources) {
            if (const CResourceRecord* record = resources->FindByKind(area->GetResourceType(SubTerritory::TEMPORARY))) {
                scene->PlacementMatrix(marks.markMatrix, 0.5f, markPoint->longitude, markPoint->latitude);
                marks.markNode = scene->AddMarkerNode(parent, record->stratModelTemp.c_str(), true, marks.markMatrix);
            }
        }
    }
}

// Only shows or hides nodes that already exist; it neither creates nor moves them. A base without
// an entry in m_baseMarks or without an area is left alone.
void CGeosphere::RefreshBaseMarks(int base)
{
    const CBase* record = geoGameStruct.basesList.Get(base);
    BaseMarks* marks = base >= 0 && size_t(base) < m_baseMarks.size() ? &m_baseMarks[size_t(base)] : nullptr;
    const SubTerritory* area = record ? geoGameStruct.geoAreasList.GetArea(record->areaIndex) : nullptr;
    if (!scene || !marks || !area)
        return;
    if (area->capital || area->HasResource(SubTerritory::PERMANENT))
        scene->ShowNode(marks->baseNode, record->shown);
    // When the temporary resource is gone the node is hidden but kept. While the resource lasts,
    // the node is switched on for a base that is shown, and left as it is for one that is not.
    if (marks->markNode) {
        if (!area->HasResource(SubTerritory::TEMPORARY))
            scene->ShowNode(marks->markNode, false);
        else if (record->shown)
            scene->ShowNode(marks->markNode, true);
    }
}

void CGeosphere::UpdateBaseMarks()
{
    CBasesList& bases = geoGameStruct.basesList;
    for (int b = 0; b < bases.Count(); ++b) {
        CBase* base = bases.Get(b);
        // TakeMarkRefresh is asked before the scene is tested, so it is called even with no scene.
        // CreateBaseMarks makes the marks afresh on the next resume.
        if (!base || !base->TakeMarkRefresh() || !scene || size_t(b) >= m_baseMarks.size())
            continue;
        const GeoPoint* position = geoGameStruct.geoPointsList.Get(base->positionPoint);
        if (!position)
            continue;
        BaseMarks& marks = m_baseMarks[size_t(b)];
        // The node that comes back replaces the stored one and may be a different node, so the old
        // pointer must not be used after the call.
        marks.baseNode = scene->RefreshBaseMark(marks.baseNode, geoGameStruct, *base, position->longitude,
                                                position->latitude, marks.baseMatrix);
        if (base->shown)
            scene->ShowNode(marks.baseNode, true);
    }
}

// --- missions ----------------------------------------------------------------------------------------

void CGeosphere::UpdateMissionMarker(int missionId)
{
    CMission* mission = game ? game->missionManager.FindMission(missionId) : nullptr;
    if (!mission)
        return;
    const GeoPoint* point = geoGameStruct.geoPointsList.Get(mission->geoPointId);
    // With no scene, a marker pointer can lead nowhere and is cleared. With neither a marker nor a
    // wish to show one, there is nothing to add or remove.
    if (!scene || !(mission->marker || mission->shown)) {
        mission->marker = nullptr;
        return;
    }
    // A mission with no globe point has no place on the globe: a marker it had goes.
    const bool show = mission->shown && point;
    Matrix4 placement = MATRIX4_IDENTITY;
    if (point)
        scene->PlacementMatrix(placement, 1.0f, point->longitude, point->latitude);
    // Zeros and the identity matrix stand in for a missing point; show is false then, so they do
    // not place a marker.
    mission->marker = scene->ShowOrRemoveMissionMarker(mission->marker, point ? point->longitude : 0.0f,
                                                       point ? point->latitude : 0.0f, placement,
                                                       mission->missionOrigin, show);
    // Kept for FrameUpdate, which places the marker from this copy every frame.
    if (mission->marker)
        std::memcpy(mission->markerPlacement, placement.m, sizeof mission->markerPlacement);
}

void CGeosphere::SetMissionOriginAndMarker(int missionId, int origin)
{
    CMission* mission = game ? game->missionManager.FindMission(missionId) : nullptr;
    if (!mission)
        return;
    // The origin has to be set first, because the marker is made from the mission's origin.
    mission->SetMissionOrigin(origin);
    UpdateMissionMarker(missionId);
}

// --- frame and mouse ---------------------------------------------------------------------------------

void CGeosphere::FrameUpdate(int gameSeconds)
{
    if (!scene || !scene->GetScene())
        return;
    // The globe keeps its place in the room while an event camera flies: it is turned for the
    // scene's first camera, whichever camera is current.
    Matrix4 camera;
    scene->GetFirstCameraMatrix(camera);

    Matrix4 globe;
    // The globe and the glow below are both computed from this one camera matrix, which keeps them
    // aligned.
    geosphereController.GetGlobeMatrix(globe, camera);
    scene->SetGlobeMatrix(globe);

    Matrix4 sun;
    GeosphereController::GetSunMatrix(sun, gameSeconds);
    // The light's direction is the x axis turned by the sun's matrix for this moment of game time.
    Vector3 light(1, 0, 0);
    sun.RotateVector(light);
    scene->SetLightDirection(light.x, light.y, light.z, 1.0f);

    Matrix4 glow;
    geosphereController.GetGlowMatrix(glow, camera);
    scene->SetGlowMatrix(glow);

    Matrix4 position, target;
    laputaController.GetPositionMatrix(position);
    laputaController.GetTargetMatrix(target);
    scene->SetLaputaMatrices(position);
    scene->SetTargetMatrix(target);

    // Markers are set anew every frame from their stored placement and the current zoom. The
    // stored matrices are not written back, so zooming does not build up from frame to frame.
    const float zoom = geosphereController.zoomFactor;
    for (const BaseMarks& marks : m_baseMarks) {
        if (marks.baseNode)
            scene->SetMarkerMatrix(marks.baseNode, zoom, marks.baseMatrix);
        if (marks.markNode)
            scene->SetMarkerMatrix(marks.markNode, zoom, marks.markMatrix);
    }
    if (game)
        for (int m = 0; m < game->missionManager.GetMissionCount(); ++m) {
            CMission* mission = game->missionManager.GetMission(m);
            if (!mission || !mission->marker)
                continue;
            Matrix4 placement;
            // The mission holds the placement as plain floats, so it is copied back into a matrix
            // before use.
            std::memcpy(placement.m, mission->markerPlacement, sizeof mission->markerPlacement);
            scene->SetMarkerMatrix(mission->marker, zoom, placement);
        }
}

void CGeosphere::UpdateMyrmecolBody()
{
    if (!myrmecolScene || !myrmecolScene->GetScene())
        return;
    Matrix4 camera;
    myrmecolScene->GetFirstCameraMatrix(camera);
    Matrix4 body;
    myrmecolController.GetGlobeMatrix(body, camera);
    myrmecolScene->SetBodyMatrix(body);
}

// Either scene may be missing, so the result can be null. The scene stays owned by the globe.
CGeosphereMeshGeom* CGeosphere::GetActiveScene(bool myrmecol) const
{
    if (myrmecol)
        return myrmecolScene.get();
    return scene.get();
}

CSceneObject* CGeosphere::GetShownScene() const
{
    return GetActiveScene(game && game->myrmecolPhase);
}

void CGeosphere::DragCamera(const float origin[3], const float end[3])
{
    const bool myrmecol = game && game->myrmecolPhase;
    GeosphereController& controller = myrmecol ? myrmecolController : geosphereController;
    // Controller and radius are chosen by the same flag: the drag must be worked out on the sphere
    // that is on screen.
    const float radius = myrmecol ? CMyrmecolScene::RADIUS : CGeoScene::GLOBE_RADIUS;
    controller.LookAt(origin[0], origin[1], origin[2], end[0], end[1], end[2], currentTime, radius);
}

// Tests against the globe's radius only, so it does not serve for the Myrmecol's body.
bool CGeosphere::PickGlobe(const float origin[3], const float end[3], float& longitude, float& latitude) const
{
    return GeosphereController::Pick(longitude, latitude, origin, end, CGeoScene::GLOBE_RADIUS);
}

// The first shape object under the mouse decides the focused area and ends the search. A ray that
// misses the globe, or meets it where no object lies, falls through to the end, where the focus is
// taken away.
void CGeosphere::Hover(const float origin[3], const float end[3])
{
    float longitude = 0, latitude = 0;
    if (PickGlobe(origin, end, longitude, latitude)) {
        const Shape2D* shape = m_areasShape.get();
        const int objects = shape ? int(shape->GetObjects().size()) : 0;
        for (int o = 0; o < objects; ++o) {
            if (!shape->ContainsPoint(o, longitude, latitude))
                continue;
            const int area = AreaOfObject(o);
            SetFocusedArea(area);
            // The cursor offers removal when a track between the two areas can be removed, and
            // building otherwise.
            if (trackMode && selectedAreaId != -1)
                requestedCursor = geoGameStruct.CanRemoveTrack(selectedAreaId, area) ? "Debuild track" : "Build track";
            return;
        }
    }
    if (trackMode)
        requestedCursor = "Build track";
    const int former = focusedAreaId;
    // Cleared before the refresh, because RefreshArea compares against focusedAreaId. Were 7 still
    // stored while area 7 is refreshed, it would be drawn as focused again.
    focusedAreaId = -1;
    if (former != -1)
        RefreshArea(former);
    RebuildLineMeshes();
}

// --- scene pass-throughs -----------------------------------------------------------------------------

void CGeosphere::ShowGreaterLaputaRange()
{
    if (scene)
        scene->UpgradeLaputa();
}

// Starts the scene's time from zero and passes that on at once, so the tracks do not wait for the
// next UpdateScene.
void CGeosphere::SetStartTime(unsigned guiTime)
{
    sceneStartTime = guiTime;
    sceneElapsed = 0;
    if (scene)
        scene->SetTrackTime(sceneElapsed);
}

void CGeosphere::UpdateScene(int stepMs)
{
    // A step back (a window's clock set anew) does not turn the scenes' time back.
    if (stepMs > 0)
        sceneElapsed += unsigned(stepMs);
    if (scene) {
        // The scene gets the step as it came, while the total above counts forward steps only:
        // steps of 40, -10 and 20 leave 60 more.
        scene->Update(stepMs, 1.0f);
        scene->SetTrackTime(sceneElapsed);
    }
}

bool CGeosphere::IsCurrentCameraFinished() const
{
    const SceneCamera* camera = scene && scene->GetScene() ? scene->GetScene()->GetCurrentCamera() : nullptr;
    // A missing scene or camera counts as finished, so a caller waiting for the end of a flight is
    // not held up by a camera that is not there.
    return !camera || camera->IsAnimationAtEnd();
}

void CGeosphere::SelectCameraPreset(const char* name, bool animated)
{
    if (!scene)
        return;
    const CCameraTable& cameras = geoGameStruct.cameras;
    int preset = name && name[0] ? cameras.FindByName(name) : -1;
    // A null, empty or unknown name falls back to the default event camera. If that gives no
    // record either, or one without a scene camera, the current camera stays.
    if (preset < 0)
        preset = cameras.FindDefaultEvent();
    const SubCamera* record = cameras.Find(preset);
    if (!record || record->scene_camera_id < 0)
        return;
    // Played forwards from its start when animated; otherwise it stands at once at its end.
    scene->SelectCamera(record->scene_camera_id, true, animated);
    // The camera is looked up by the id just selected, and only after the selection, so that the
    // stop applies to the animation that selection set up.
    if (!animated)
        if (SceneCamera* camera = scene->GetScene() ? scene->GetScene()->GetCamera(record->scene_camera_id) : nullptr)
            camera->StopAtEnd();
}

void CGeosphere::ToggleWireframe()
{
    if (scene)
        scene->ToggleWireframe();
}

void CGeosphere::ToggleNormals()
{
    if (scene)
        scene->ToggleNormals();
}

void CGeosphere::ToggleBoundingBoxes()
{
    if (scene)
        scene->ToggleMeshBoxes();
}
