/*
 * Holds the strategic globe's state and turns clock ticks, commands and clicks into changes of the
 * structure store, the resource pool and the selection. Construction reads the shapes and tables,
 * and BuildTerritoryTables must follow before shape objects can be matched to areas. Most changes
 * take the same path: check the selection or stock, change geoGameStruct, then rebuild the scene's
 * meshes, which is skipped while no scene exists. Pausing and message boxes go outward, through
 * the owning game and through request fields. Without an owning game the model still works, but
 * pauses, powers and missions drop out.
 */
#include "game/globe/geosphere/CGeosphere.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuilding.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeoScene.h"
#include "game/globe/world/CMyrmecolScene.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/CStratGame.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr const char* STRAT_CONFIGS = "Strategic/Configs/StratGame/";
constexpr const char* GEOSPHERE_CONFIGS = "Strategic/Configs/Geosphere/";

// Never returns null: a file that fails to load is reported and replaced by an empty shape, so
// callers can use the result unchecked. Only a loaded shape is mapped to globe coordinates.
std::unique_ptr<Shape2D> LoadShape(const char* fileName)
{
    auto shape = std::make_unique<Shape2D>();
    if (shape->LoadFromFile(fileName) != 0) {
        OLK_REPORT("Failed to load %s", fileName);
        return std::make_unique<Shape2D>();
    }
    shape->MapToGeo();
    return shape;
}

std::string ConfigFile(const char* name)
{
    return std::string(STRAT_CONFIGS) + name;
}

}   // namespace

CGeosphere::CGeosphere() = default;

CGeosphere::CGeosphere(CStratGame& owner) : game(&owner)
{
    m_areasShape = LoadShape(AREAS_SHAPE);
    // The bases and tracks shapes serve the structure build only (BuildTerritoryTables); read here
    // so that a missing one is reported with the others.
    m_basesShape = LoadShape(BASES_SHAPE);
    m_tracksShape = LoadShape(TRACKS_SHAPE);

    geoGameStruct.LoadBuildingTypes(ConfigFile("Building.txt").c_str());
    geoGameStruct.LoadGrounds(ConfigFile("Ground.txt").c_str());
    geoGameStruct.LoadSlots(ConfigFile("Slot.txt").c_str());
    geoGameStruct.LoadSlotsInBases(ConfigFile("Slot_In_Base.txt").c_str());
    geoGameStruct.LoadBaseTypes(ConfigFile("Base_Type.txt").c_str());
    geoGameStruct.LoadEnvirons(ConfigFile("Environ.txt").c_str());
    geoGameStruct.LoadBFS(ConfigFile("BFS.txt").c_str());
    geoGameStruct.LoadDefenceUps(ConfigFile("Defence_Up.txt").c_str());
    geoGameStruct.LoadDefencePosts(ConfigFile("Defence_Post.txt").c_str());
    geoGameStruct.LoadCameras(ConfigFile("Camera.txt").c_str());

    // Without the configuration database the constant is 0 and all three stocks start at 0.
    const float constant = g_GameConfigDB ? g_GameConfigDB->constantTable.GetValue("Starting resources") : 0.0f;
    // Two separate statements fix which draw goes to human and which to cyborg; inside one
    // argument list the order would be unspecified.
    const int r1 = CStratGame::Random(10);
    const int r2 = CStratGame::Random(10);
    DrawStartingResources(constant, r1, r2, resourcePool);
}

CGeosphere::~CGeosphere()
{
    // The scenes go first: the marks, the mission markers and base views point into them.
    myrmecolMarks.SetScene(nullptr);
    myrmecolScene.reset();
    scene.reset();
    // The marks must let go of the game interface here, because m_myrmecolGame is declared after
    // myrmecolMarks and is therefore destroyed before it.
    myrmecolMarks.SetGame(nullptr);
}

// Human and cyborg each get 28 to 37 percent, cut to whole units, and psionic takes the remainder
// so that the three always add up to the truncated constant. With constant 150.8, r1 = 3 and r2 =
// 7: human is 0.31 x 150 = 46, cyborg 0.35 x 150 = 52, psionic 150 - 52 - 46 = 52.
void CGeosphere::DrawStartingResources(float constant, int r1, int r2, CResourcePool& pool)
{
    const int whole = int(constant);
    const float f = float(whole);
    pool.human = int((float(r1) * 0.01f + 0.28f) * f);
    pool.cyborg = int((float(r2) * 0.01f + 0.28f) * f);
    pool.psionic = whole - pool.cyborg - pool.human;
}

void CGeosphere::SetAreasShape(std::unique_ptr<Shape2D> shape)
{
    m_areasShape = std::move(shape);
}

void CGeosphere::BuildTerritoryTables()
{
    // The areas shape is only lent as a plain pointer, while the other two go as their owning
    // pointers so that the build can release them.
    geoGameStruct.BuildGlobeStructures(GEOSPHERE_CONFIGS, m_areasShape.get(), m_tracksShape, m_basesShape);
}

// --- game time -------------------------------------------------------------------------------------

int CGeosphere::MinuteUpdate()
{
    // The arrival flag is cleared once handled; left set, it would pause the game again every
    // minute.
    if (laputaController.arrived) {
        Pause();
        laputaController.arrived = false;
    }
    int finished = 0;
    for (int b = 0; b < geoGameStruct.basesList.Count(); ++b)
        if (CBase* base = geoGameStruct.basesList.Get(b))
            finished += base->MinuteTick() ? 1 : 0;
    // Tracks are advanced after the bases, and the costly network sweep and mesh rebuild run only
    // in a minute in which the store reports a change.
    if (geoGameStruct.TracksMinuteUpdate()) {
        // The finished track joins its areas to the network within this same minute.
        geoGameStruct.UpdateConnectivity(game ? game->strategicAI.mainAreaId : -1);
        RebuildTrackMesh();
        if (game)
            game->strategicAI.player.RefreshFrontierFromConnected();
    }
    return finished;
}

void CGeosphere::NewGameSetUp()
{
    // The resets come first, so that the jumps below set the final resting positions instead of
    // being wiped out.
    geosphereController.Reset();
    myrmecolController.Reset();
    laputaController.ResetToStart();
    myrmecolController.JumpTo(0.0f, -45.0f);
    const CBasesList& bases = geoGameStruct.basesList;
    const CBase* start = bases.Get(bases.FindByStringId(START_BASE));
    if (start == nullptr)
        return;
    if (const GeoPoint* point = geoGameStruct.geoPointsList.Get(start->positionPoint))
        geosphereController.JumpTo(point->longitude, point->latitude);
}

void CGeosphere::AttachClock(int clockBase)
{
    geosphereController.SetClockBase(clockBase);
    myrmecolController.SetClockBase(clockBase);
}

void CGeosphere::HourTickBases()
{
    for (int b = 0; b < geoGameStruct.basesList.Count(); ++b)
        if (CBase* base = geoGameStruct.basesList.Get(b))
            base->HourTick();
}

void CGeosphere::HourlyUpdate()
{
    // Bases are ticked before the income is summed, so the income is taken from their state after
    // this hour's tick.
    HourTickBases();
    resourcePool.human += geoGameStruct.ResourceIncome(KIND_HUMAN);
    resourcePool.cyborg += geoGameStruct.ResourceIncome(KIND_CYBORG);
    resourcePool.psionic += geoGameStruct.ResourceIncome(KIND_PSIONIC);
}

// --- body upkeep -----------------------------------------------------------------------------------

int32_t CGeosphere::GetUpkeep(int kind) const
{
    return kind >= 0 && kind < RESOURCE_KINDS ? geoGameStruct.upkeep[kind] : 0;
}

int32_t CGeosphere::GetIncome(int kind) const
{
    // Kinds here count from 0 but ResourceIncome counts from 1, hence the shift: kind 0 asks for
    // KIND_HUMAN (1), kind 2 for KIND_PSIONIC (3).
    return kind >= 0 && kind < RESOURCE_KINDS ? geoGameStruct.ResourceIncome(kind + 1) : 0;
}

void CGeosphere::SetUpkeepFailure(bool on)
{
    // An unchanged state returns early, which spares the network sweep and the mesh rebuild when
    // the caller repeats the same value.
    if (on == geoGameStruct.IsNetworkDown())
        return;
    geoGameStruct.SetNetworkDown(on);
    // Runs after the state is switched, so that the sweep works on the new state.
    geoGameStruct.UpdateConnectivity(game ? game->strategicAI.mainAreaId : -1);
    RebuildTrackMesh();
    if (game)
        game->strategicAI.player.RefreshFrontierFromConnected();
}

// --- resources -------------------------------------------------------------------------------------

void CGeosphere::AddResource(int amount, int kind)
{
    switch (kind) {
    case KIND_HUMAN: resourcePool.human += amount; break;
    case KIND_CYBORG: resourcePool.cyborg += amount; break;
    case KIND_PSIONIC: resourcePool.psionic += amount; break;
    default: break;
    }
}

// The order is cyborg, human, psionic, unlike CanAfford, which takes human first. All are plain
// ints, so swapped arguments compile without complaint.
void CGeosphere::AddResources(int cyborg, int human, int psionic)
{
    resourcePool.cyborg += cyborg;
    resourcePool.human += human;
    resourcePool.psionic += psionic;
}

// Each stock must cover its own price, and an exact match is enough; a surplus of one kind does
// not make up for another.
bool CGeosphere::CanAfford(int human, int cyborg, int psionic) const
{
    return resourcePool.human >= human && resourcePool.cyborg >= cyborg && resourcePool.psionic >= psionic;
}

// --- selection -------------------------------------------------------------------------------------

int CGeosphere::AreaAt(float longitude, float latitude) const
{
    return m_areasShape ? geoGameStruct.AreaAtPoint(*m_areasShape, longitude, latitude) : -1;
}

// Chooses which of the three powers speaks for the area. Starghosts win only when they control it;
// otherwise the higher of the player's and the cultists' states counts, and a tie goes to the
// player. With player 1, cultists 2 and starghosts 2, the result is state 2, owner kind 2 and the
// unowned colour.
int CGeosphere::AreaVisibility(int area, int& ownerKind, float colour[4]) const
{
    ownerKind = 0;
    std::fill(colour, colour + 4, 0.0f);
    if (!game)
        return 0;
    const StrategicAI& ai = game->strategicAI;
    float playerColour[4], cultistColour[4], ghostColour[4];
    const int player = ai.player.AreaStateWithColour(area, playerColour);
    const int cultists = ai.cultists.AreaStateWithColour(area, cultistColour);
    const int ghosts = ai.starghosts.AreaStateWithColour(area, ghostColour);
    const float unowned[4] = {1, 1, 1, 0};
    // Writes both outputs for the chosen power: its own colour only at full control, else white
    // with alpha 0, and its owner kind only from state 2 upwards, else 0.
    auto take = [&](int state, int kind, const float* own) {
        const float* source = state == AREA_CONTROLLED ? own : unowned;
        std::copy(source, source + 4, colour);
        ownerKind = state >= 2 ? kind : 0;
        return state;
    };
    if (ghosts == AREA_CONTROLLED)
        return take(ghosts, 3, ghostColour);
    if (player < cultists)
        return take(cultists, 2, cultistColour);
    return take(player, 1, playerColour);
}

bool CGeosphere::CanSelectArea(int area) const
{
    // The range check also protects SelectArea, which indexes the area list directly once this
    // method has agreed.
    if (area < 0 || area >= int(geoGameStruct.geoAreasList.size()))
        return false;
    int kind = 0;
    float colour[4];
    return AreaVisibility(area, kind, colour) == AREA_CONTROLLED ||
           (game && game->strategicAI.player.KnowsArea(area));
}

void CGeosphere::SelectArea(int area, bool refresh)
{
    if (!CanSelectArea(area))
        return;
    const int previous = selectedAreaId;
    // Stored before the refreshes below, because RefreshArea draws an area according to the
    // current selection; the previous area would otherwise still be drawn as selected.
    selectedAreaId = area;
    const int base = geoGameStruct.geoAreasList[size_t(area)].baseIndex;
    CBase* record = geoGameStruct.basesList.Get(base);
    // An area without a base, or with one that is not active, clears the base selection, so a base
    // chosen earlier does not linger.
    if (!record || !record->IsActive()) {
        selectedBaseId = -1;
    } else {
        record->Refresh();
        selectedBaseId = base;
    }
    // The old highlight is removed before the new one is set. Selecting the same area again
    // therefore ends with its tracks highlighted; the reverse order would switch them off.
    if (refresh && previous != -1) {
        geoGameStruct.HighlightSeaTracks(previous, false);
        RebuildTrackMesh();
        RefreshArea(previous);
    }
    geoGameStruct.HighlightSeaTracks(area, true);
    if (refresh) {
        RebuildTrackMesh();
        RefreshArea(area);
    }
}

void CGeosphere::SetFocusedArea(int area)
{
    if (area != focusedAreaId) {
        const int former = focusedAreaId;
        // Changed before the former area is refreshed, so that it is drawn without the focus.
        focusedAreaId = area;
        if (former != -1)
            RefreshArea(former);
        if (area != -1)
            RefreshArea(area);
    }
    // Runs even when the focus did not change, so each call costs a full rebuild of the tracks and
    // borders.
    RebuildLineMeshes();
}

void CGeosphere::SelectBase(int base, bool keepCamera)
{
    const CBase* record = geoGameStruct.basesList.Get(base);
    if (!record)
        return;
    // SelectArea can overwrite this: it sets the base again from the area's own record, or to -1
    // when that base is not active. If the area cannot be selected, this value stays and the
    // selected area is left as it was.
    selectedBaseId = base;
    SelectArea(record->areaIndex, true);
    if (!keepCamera)
        MoveCameraToBase(base, currentTime);
}

void CGeosphere::JumpCameraToBase(int base)
{
    const CBase* record = geoGameStruct.basesList.Get(base);
    // A missing base and a missing point both end as a null pointer here, and the camera then
    // stays where it is.
    if (const GeoPoint* point = record ? geoGameStruct.geoPointsList.Get(record->positionPoint) : nullptr)
        geosphereController.JumpTo(point->longitude, point->latitude);
}

void CGeosphere::MoveCameraToBase(int base, int time)
{
    const CBase* record = geoGameStruct.basesList.Get(base);
    if (const GeoPoint* point = record ? geoGameStruct.geoPointsList.Get(record->positionPoint) : nullptr)
        MoveCameraToPoint(*point, time);
}

void CGeosphere::MoveCameraToPoint(const GeoPoint& point, int time)
{
    geosphereController.GoTo(point.longitude, point.latitude, time);
}

// Reads the owner code stored in the area record, not the powers' states that AreaVisibility
// weighs.
bool CGeosphere::IsPlayerArea(int area) const
{
    const SubTerritory* record = geoGameStruct.geoAreasList.GetArea(area);
    return record && record->areaeOwner == AREA_PLAYER;
}

bool CGeosphere::SelectedAreaIsSiteWithoutBase() const
{
    const SubTerritory* record = geoGameStruct.geoAreasList.GetArea(selectedAreaId);
    return record && record->baseIndex == -1;
}

int CGeosphere::SelectedAreaOwnerCode() const
{
    const SubTerritory* record = geoGameStruct.geoAreasList.GetArea(selectedAreaId);
    return record ? record->areaeOwner : 0;
}

bool CGeosphere::SelectedAreaStateIs1() const
{
    if (selectedAreaId == -1)
        return false;
    int kind = 0;
    float colour[4];
    // The state is that of the power AreaVisibility picks, not necessarily the player's.
    return AreaVisibility(selectedAreaId, kind, colour) == 1;
}

bool CGeosphere::SelectedBaseIsConnected() const
{
    const CBase* base = geoGameStruct.basesList.Get(selectedBaseId);
    const SubTerritory* area = base ? geoGameStruct.geoAreasList.GetArea(base->areaIndex) : nullptr;
    return area && area->conectivityMark;
}

int CGeosphere::SelectSlotInSelectedBase(SceneNode* node)
{
    CBase* base = geoGameStruct.basesList.Get(selectedBaseId);
    return base ? base->SelectSlotByNode(node) : 0;
}

// --- commands --------------------------------------------------------------------------------------

void CGeosphere::Command(int code)
{
    Command(code, currentTime);
}

// Camera codes 16 to 21 go to the controller of the current phase and stay held until
// CommandReleased; the pause and speed codes act on the game and ignore now. Unlisted codes do
// nothing.
void CGeosphere::Command(int code, int now)
{
    GeosphereController& controller =
        game && game->myrmecolPhase ? myrmecolController : geosphereController;
    switch (code) {
    case 16: controller.Hold(GeosphereController::HELD_SPIN_MINUS, now); break;
    case 17: controller.Hold(GeosphereController::HELD_SPIN_PLUS, now); break;
    case 18: controller.Hold(GeosphereController::HELD_TILT_PLUS, now); break;
    case 19: controller.Hold(GeosphereController::HELD_TILT_MINUS, now); break;
    case 20: controller.Hold(GeosphereController::HELD_ZOOM_IN, now); break;
    case 21: controller.Hold(GeosphereController::HELD_ZOOM_OUT, now); break;
    case 22:
        // Toggles by the speed step: any step other than 0 means the game is running.
        if (game && game->gameSpeedStep != 0)
            Pause();
        else
            Resume();
        break;
    case 24: Pause(); break;
    case 25: Resume(); break;
    case 26: case 27: case 28:
        // Codes 26, 27 and 28 give speeds 1, 2 and 3.
        if (game)
            game->SetGameSpeed(code - 25);
        break;
    default:
        break;
    }
}

void CGeosphere::CommandReleased(int code)
{
    GeosphereController& controller =
        game && game->myrmecolPhase ? myrmecolController : geosphereController;
    // Indexed by code - 16, so the order must match cases 16 to 21 of Command; a mismatch would
    // release a different key from the one held.
    static const GeosphereController::HeldKey KEYS[] = {
        GeosphereController::HELD_SPIN_MINUS, GeosphereController::HELD_SPIN_PLUS,
        GeosphereController::HELD_TILT_PLUS,  GeosphereController::HELD_TILT_MINUS,
        GeosphereController::HELD_ZOOM_IN,    GeosphereController::HELD_ZOOM_OUT};
    if (code >= 16 && code <= 21)
        controller.held[KEYS[code - 16]] = false;
}

// Handles one of three modes, in this order: choosing the flying base's target, plain selection,
// or track work. A pending target choice takes the click even in track mode and ends with it.
bool CGeosphere::Click(float longitude, float latitude)
{
    if (laputaPickMode) {
        laputaController.FlyTo(GeoPoint(longitude, latitude));
        laputaPickMode = false;
        Resume();
        return false;
    }
    const Shape2D* shape = m_areasShape.get();
    const int objects = shape ? int(shape->GetObjects().size()) : 0;
    auto areaOf = [&](int object) { return AreaOfObject(object); };
    if (!trackMode) {
        // Every object under the point is tried, so where several overlap the last selectable one
        // stays selected. An object without an area gives -1, which SelectArea ignores.
        for (int o = 0; o < objects; ++o)
            if (shape->ContainsPoint(o, longitude, latitude))
                SelectArea(areaOf(o), true);
        // A shown mission whose marker stands within a degree of the click is picked.
        const int count = game ? game->missionManager.GetMissionCount() : 0;
        for (int m = 0; m < count; ++m) {
            CMission* mission = game->missionManager.GetMission(m);
            const GeoPoint* point = mission ? geoGameStruct.geoPointsList.Get(mission->geoPointId) : nullptr;
            if (point && mission->shown && point->CoarseEquals(GeoPoint(longitude, latitude))) {
                SetCurrentMission(mission);
                return true;
            }
        }
        return false;
    }
    // A track needs a starting area, which is the current selection; the clicked area is its other
    // end.
    if (selectedAreaId == -1)
        return false;
    for (int o = 0; o < objects; ++o) {
        if (!shape->ContainsPoint(o, longitude, latitude))
            continue;
        const bool affordable = CanAfford(trackPrice[0], trackPrice[1], trackPrice[2]);
        // Affordability is passed in rather than tested first, because the same call also handles
        // work that costs nothing. Results 0 and 1 leave track mode on and go to the next object;
        // any other result ends the mode, and only 2 is charged.
        const int result = geoGameStruct.BuildOrRemoveTrack(selectedAreaId, areaOf(o), affordable);
        if (result == 0) {
            ShowLowResourcesForTrack();
            continue;
        }
        if (result == 1)
            continue;
        // Comes before the mesh rebuild so that the highlight of buildable tracks is gone from the
        // new mesh.
        LeaveTrackMode();
        RebuildTrackMesh();
        if (result == 2) {
            resourcePool.human -= trackPrice[0];
            resourcePool.cyborg -= trackPrice[1];
            resourcePool.psionic -= trackPrice[2];
        }
        // A game that was already paused before track mode stays paused.
        if (game && !game->wasPausedBefore)
            Resume();
        // One click completes at most one piece of track work, even where objects overlap.
        break;
    }
    return false;
}

// --- bases, buildings and tracks -----------------------------------------------------------------

bool CGeosphere::BuildBuilding(const char* typeName)
{
    CBase* base = geoGameStruct.basesList.Get(selectedBaseId);
    const int typeIndex = typeName ? geoGameStruct.buildingDataList.FindByName(typeName) : -1;
    const CBuildingType* type = geoGameStruct.buildingDataList.GetAt(typeIndex);
    if (!base || !type)
        return false;
    if (base->knowledge < type->req_knowledge) {
        Pause();
        RequestMessageBox("ID_CAPTION_LOW_KNOWLEDGE", "ID_BODY_LOW_KNOWLEDGE_BUILDING_CONSTRUCTION", 4);
        return false;
    }
    if (!CanAfford(type->cost_hum, type->cost_cyb, type->cost_psi)) {
        Pause();
        RequestMessageBox("ID_CAPTION_LOW_RESOURCES", "ID_BODY_LOW_RESOURCES_BUILDING_CONSTRUCTION", 0);
        return false;
    }
    // The name "Terminal" is matched exactly and takes its own placing routine; all other types
    // share PlaceBuilding.
    const bool placed = std::string(typeName) == "Terminal" ? base->PlaceTerminal(typeIndex, true)
                                                            : base->PlaceBuilding(typeIndex);
    // Payment follows placement, so a building that could not be placed costs nothing.
    if (!placed)
        return false;
    resourcePool.human -= type->cost_hum;
    resourcePool.cyborg -= type->cost_cyb;
    resourcePool.psionic -= type->cost_psi;
    return true;
}

void CGeosphere::DemolishSelectedBuilding()
{
    CBase* base = geoGameStruct.basesList.Get(selectedBaseId);
    if (!base)
        return;
    // The type is fetched before the demolition, since the selection it is read from may not
    // survive it.
    const CBuildingType* type = geoGameStruct.buildingDataList.GetAt(base->GetSelectedBuildingType());
    // Only a building still under construction is refunded; any other result returns nothing to
    // the pool.
    if (base->DemolishSelectedBuilding() == BUILDING_UNDER_CONSTRUCTION && type) {
        // Work not finished is given back in full.
        resourcePool.human += type->cost_hum;
        resourcePool.cyborg += type->cost_cyb;
        resourcePool.psionic += type->cost_psi;
    }
}

void CGeosphere::ShowLowResourcesForTrack()
{
    Pause();
    RequestMessageBox("ID_CAPTION_LOW_RESOURCES", "ID_BODY_LOW_RESOURCES_TRACK_CONSTRUCTION", 0);
}

void CGeosphere::EnterTrackMode()
{
    if (game) {
        // The pause state is noted before pausing; in the other order the mode's own pause would
        // be noted, and Click could not tell whether to resume.
        game->NotePauseState();
        game->PauseGameStep();
    }
    trackMode = true;
    // Without a selected area the mode is still on, but nothing is highlighted and clicks have no
    // effect.
    if (selectedAreaId != -1) {
        geoGameStruct.HighlightBuildableTracks(selectedAreaId, true);
        RebuildTrackMesh();
    }
}

void CGeosphere::EnterFlyingBasePickMode()
{
    Pause();
    laputaPickMode = true;
}

// Clears the highlight but does not resume the game; Click does that itself after successful track
// work.
void CGeosphere::LeaveTrackMode()
{
    trackMode = false;
    if (selectedAreaId != -1) {
        geoGameStruct.HighlightBuildableTracks(selectedAreaId, false);
        RebuildTrackMesh();
    }
}

bool CGeosphere::CanWorkOnSelectedTracks() const
{
    if (selectedAreaId == -1)
        return false;
    int kind = 0;
    float colour[4];
    // State 1 is ruled out before the store is asked whether the area's tracks can be worked on.
    return AreaVisibility(selectedAreaId, kind, colour) != 1 && geoGameStruct.CanWorkOnTracksOf(selectedAreaId);
}

// --- helpers ---------------------------------------------------------------------------------------

void CGeosphere::RequestMessageBox(const char* caption, const char* body, int kind)
{
    messageBoxRequested = true;
    messageBoxCaption = caption;
    messageBoxBody = body;
    messageBoxKind = kind;
}

void CGeosphere::Pause()
{
    if (game)
        game->PauseGameStep();
}

void CGeosphere::Resume()
{
    if (game)
        game->ResumeGame();
}

void CGeosphere::RebuildTrackMesh()
{
    if (scene)
        scene->RebuildTracks(geoGameStruct);
}

// Tracks and borders together, for focus changes; changes to tracks alone use the cheaper
// RebuildTrackMesh.
void CGeosphere::RebuildLineMeshes()
{
    if (!scene)
        return;
    scene->RebuildTracks(geoGameStruct);
    scene->RebuildBorders(geoGameStruct);
}

// Translates an object index of the areas shape into an area index through the store's table.
// While that table is empty every object gives -1, so clicks select no area.
int CGeosphere::AreaOfObject(int object) const
{
    return object >= 0 && size_t(object) < geoGameStruct.areaOfShapeObject.size()
               ? geoGameStruct.areaOfShapeObject[size_t(object)]
               : -1;
}

// Kinds count from 0 here but from 1 in AddResource: kind 1 is cyborg in this method and human in
// that one.
int32_t CGeosphere::GetStock(int kind) const
{
    switch (kind) {
    case 0: return resourcePool.human;
    case 1: return resourcePool.cyborg;
    case 2: return resourcePool.psionic;
    default: return 0;
    }
}

// Replaces the stock instead of adding to it, with the same kinds from 0 as GetStock; the amount
// is stored without a range check.
void CGeosphere::SetStock(int kind, int32_t amount)
{
    switch (kind) {
    case 0: resourcePool.human = amount; break;
    case 1: resourcePool.cyborg = amount; break;
    case 2: resourcePool.psionic = amount; break;
    default: break;
    }
}
