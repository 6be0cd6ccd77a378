/*
 * Carries out a cutscene's requests on the running mission: it finds or spawns the units that act,
 * puts them on fields, poses them, plays their speech and passes on music and pointer changes.
 * Units are looked up by id again at each call, so an id without a unit makes the call do nothing
 * or answer "none". Taking an actor clears its requests and lists its id; releasing drops the id
 * and takes the scene's planner off the body. Calls without a time argument use a clock fed by the
 * talk and animation calls.
 */
#include "game/tact/story/CGameCutsceneSeam.h"

#include "game/unitanim/planners/display/DisplayPlanners.h"
#include "game/unitanim/subjects/CAnimSubject.h"
#include "animation/velk/subject/CSubject.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/items/ItemServices.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/TactUtils.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "platform/PlatDisplay.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

// Bounds the search in PlaceOnCell, so that a map where the unit fits nowhere ends the loop.
constexpr int RANDOM_FIELD_DRAWS = 10000;
constexpr float MARK_PROBE_LENGTH = 10000.0f;
constexpr const char* MARK_ACTOR = "Mark";

// Any missing link from the application to the window manager gives null; the volume then reads as
// 0 and setting it does nothing.
MusicEngine* Music()
{
    BasicApp* app = GetApp();
    auto* desktop = app ? dynamic_cast<DesktopWnd*>(app->GetMainWnd()) : nullptr;
    GUIWndManager* manager = desktop ? desktop->GetGUIWndManager() : nullptr;
    return manager ? manager->GetMusicEngine() : nullptr;
}

CAnimSubject* BodyOf(const CStratUnit* soldier)
{
    return soldier ? dynamic_cast<CAnimSubject*>(soldier->animSubject.get()) : nullptr;
}

// Null also when the unit's current display planner is of another kind, so the callers must test
// the result even for a valid soldier.
CScriptedHumanoidPlanner* ScriptedOf(const CStratUnit* soldier)
{
    return soldier ? dynamic_cast<CScriptedHumanoidPlanner*>(soldier->displayPlanner.get()) : nullptr;
}

CHeadPlanner* HeadOf(const CStratUnit* soldier)
{
    return soldier ? dynamic_cast<CHeadPlanner*>(soldier->headPlanner.get()) : nullptr;
}

// Drops the height and scales to length 1: (3, 4, 9) gives (0.6, 0.8, 0). A zero or non-finite
// length gives the zero vector, which PlaceOnCell reads as "no direction".
Vector3 Flat(const Vector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f && std::isfinite(length) ? Vector3(v.x / length, v.y / length, 0.0f) : Vector3(0, 0, 0);
}

}   // namespace

CGameCutsceneSeam::CGameCutsceneSeam(CTactGame& game) : m_game(game) {}

CGameCutsceneSeam::~CGameCutsceneSeam()
{
    // A pointer hidden by a scene that never ended is shown again.
    if (m_pointerHidden)
        plat::ShowCursor(true);
}

CUnitMng* CGameCutsceneSeam::Units() const
{
    return dynamic_cast<CUnitMng*>(m_game.GetManager(TMS_UNIT));
}

CPlatformMng* CGameCutsceneSeam::Platforms() const
{
    return dynamic_cast<CPlatformMng*>(m_game.GetManager(TMS_PLATFORM));
}

// A negative id is answered here without asking the manager, so -1 can be passed on as "none".
CTactUnit* CGameCutsceneSeam::Unit(int id) const
{
    CUnitMng* units = Units();
    return units && id >= 0 ? units->GetUnit(id) : nullptr;
}

CStratUnit* CGameCutsceneSeam::Soldier(int id) const
{
    CTactUnit* unit = Unit(id);
    return unit ? unit->GetStratUnit() : nullptr;
}

// The later of the scene's noted time and the game's last frame. The signed difference keeps the
// order right when the counter wraps: 5 against 4294967291 differs by 10, so 5 is the later one.
uint32_t CGameCutsceneSeam::Now() const
{
    const uint32_t frame = m_game.GetLastFrameTime();
    return int32_t(m_lastNow - frame) > 0 ? m_lastNow : frame;
}

// The noted time moves forward only. A stored 0 counts as unset and takes the first time as it is:
// 3000000000 - 0 is negative as a signed number and would otherwise be refused.
void CGameCutsceneSeam::NoteTime(uint32_t now)
{
    if (int32_t(now - m_lastNow) > 0 || m_lastNow == 0)
        m_lastNow = now;
}

// The soldier's actorIndex is a row of the Actor table; the names are compared without regard to
// case. False without a soldier, a configuration or a record.
bool CGameCutsceneSeam::IsActorRecordNamed(const CTactUnit& unit, const char* name) const
{
    const CStratUnit* soldier = unit.GetStratUnit();
    const CActorRecord* record =
        soldier && g_GameConfigDB ? g_GameConfigDB->actorTable.GetAt(soldier->actorIndex) : nullptr;
    return record && strcasecmp(record->name.c_str(), name) == 0;
}

// --- actors ---------------------------------------------------------------------------------------

void CGameCutsceneSeam::TakeActor(CTactUnit& unit)
{
    // A unit without a soldier has no body to act with: it is left as it is and does not enter
    // m_actors.
    CStratUnit* soldier = unit.GetStratUnit();
    if (!soldier)
        return;
    // The body stands in the main scene (a unit made for the scene gets it here); the unit's own
    // planner is made with it and then handed over to the scripted one.
    if (CSceneObject* scene = m_game.GetMainScene()) {
        if (!unit.animation)
            unit.animation = std::make_unique<CTactUnitAnimation>(unit);
        unit.animation->ShowBody(scene);
    }
    // Both subjects have to exist before the resets and the change of planner below, which work on
    // them.
    if (!soldier->animSubject)
        soldier->CreateAnimSubject();
    if (!soldier->headSubject)
        soldier->CreateHeadSubject();
    if (soldier->animSubject)
        soldier->animSubject->RequestReset();
    if (soldier->headSubject)
        soldier->headSubject->RequestReset();
    // Must come after the first reset, so that requests of the unit's own planner are gone when
    // the display planner takes over.
    soldier->ApplyDisplayPlanner();
    // Cleared once more after the change, so that nothing requested during it stays on the body.
    if (soldier->animSubject)
        soldier->animSubject->RequestReset();
    // Looked up only now, because the planner in place before ApplyDisplayPlanner may be another
    // one.
    if (CScriptedHumanoidPlanner* scripted = ScriptedOf(soldier))
        scripted->groundSnap = true;
    soldier->SetModelMode(1);
    // An actor named twice in a script is taken twice but listed once.
    if (std::find(m_actors.begin(), m_actors.end(), unit.id) == m_actors.end())
        m_actors.push_back(unit.id);
}

// The name gives a row of the Actor table and the row gives the unit. One already in the mission
// is preferred, so a second copy is spawned only when none is found.
int CGameCutsceneSeam::FindOrCreateActor(const char* name)
{
    const int row = g_GameConfigDB && name ? g_GameConfigDB->actorTable.FindByName(name) : -1;
    if (row < 0)
        return -1;
    CTactUnit* unit = m_game.FindUnitByModelId(row);
    const bool made = unit == nullptr;
    if (!unit)
        unit = m_game.SpawnEventUnit(row);
    if (!unit)
        return -1;
    TakeActor(*unit);
    // Only a spawned unit has its nodes written from the subject here. This has to follow
    // TakeActor, which makes the subject when there is none.
    if (made) {
        if (CStratUnit* soldier = unit->GetStratUnit())
            soldier->UpdateNodeFromSubject(true);
    }
    return unit->id;
}

void CGameCutsceneSeam::ReleaseActor(int id)
{
    // Done before the unit is looked up, so that the id leaves the list even when the unit no
    // longer exists.
    m_actors.erase(std::remove(m_actors.begin(), m_actors.end(), id), m_actors.end());
    CTactUnit* unit = Unit(id);
    CStratUnit* soldier = unit ? unit->GetStratUnit() : nullptr;
    if (!soldier)
        return;
    // The scene's requests run on the scene's clock: they go, and the unit's own planner takes the
    // body again on the mission's clock.
    if (soldier->animSubject) {
        // The planner is taken off before the reset; in the other order it could still add
        // requests after it.
        soldier->animSubject->SetPlanner(nullptr, false);
        soldier->animSubject->RequestReset();
    }
    if (soldier->headSubject)
        soldier->headSubject->RequestReset();
    soldier->SetModelMode(0);
    if (unit->animation && unit->animation->HasBody())
        unit->animation->Apply();
    // Mark does not plan on: his model is brought to the unit's own animation time and the
    // visibility of all units is worked out again. Every other actor resumes its own planning from
    // the present.
    if (IsActorRecordNamed(*unit, MARK_ACTOR)) {
        soldier->Update(int(unit->GetAnimTime()), true, false, true);
        if (CUnitMng* units = Units())
            units->UpdateAllVisibility();
    } else {
        unit->PlanFromNow();
    }
}

bool CGameCutsceneSeam::PlaceMark(int id)
{
    CTactUnit* unit = Unit(id);
    const auto* mission = dynamic_cast<const CMission*>(m_game.GetMission());
    // Only Mark, in a mission of story origin 22 and in phase 0 or 1, has places of his own. For
    // anything else false tells the caller that he was not placed.
    if (!unit || !mission || !IsActorRecordNamed(*unit, MARK_ACTOR) || mission->missionStoryOrigin != 22 ||
        (mission->missionPhase != 0 && mission->missionPhase != 1))
        return false;
    CPlatformMng* map = Platforms();
    if (!unit->IsPlaced()) {
        const bool first = mission->missionPhase == 0;
        const Vector3 point = first ? Vector3(9435.0f, 12691.0f, 5058.0f) : Vector3(5135.0f, 1241.0f, 2580.0f);
        const int direction = first ? 0 : 4;
        SFieldId below;
        SFieldId free;
        auto* paths = dynamic_cast<CPathMng*>(m_game.GetManager(TMS_PATH));
        // The fixed point is only a starting place: the field below it is found, then the nearest
        // one free for this unit. Failure of either leaves him unplaced.
        if (!map || !paths || !m_game.FieldBelowPoint(point, below) || !paths->FindNearestFreeField(id, below, free))
            return false;
        if (!unit->Place(free, direction))
            return false;
        // Posed where the field found really is, not at the fixed point, since the two may differ;
        // the shape offset is added as in PlaceOnCell.
        Vector3 at = map->GetFieldPosition(free);
        const Vector3 offset = unit->GetShapeOffset(unit->defaultShapeId, free);
        at = Vector3(at.x + offset.x, at.y + offset.y, at.z + offset.z);
        Vector3 facing;
        DirectionToVector8(facing, direction);
        PoseActor(id, at, facing, false, true);
        return true;
    }
    // A placed Mark faces the nearest squad mate he can see, else the most open of the eight ways.
    const Vector3 from = unit->GetModelPosition();
    const CTactScene* scene = m_game.GetOwnMainScene();
    CUnitMng* units = Units();
    Vector3 facing(0.0f, 0.0f, 0.0f);
    float nearest = 0.0f;
    const std::vector<std::unique_ptr<CTactUnit>> none;
    for (const auto& other : units ? units->GetUnits() : none) {
        if (!other || other.get() == unit || !other->IsAlive() || !other->IsPlacedPlayerUnit())
            continue;
        const Vector3 to = other->GetModelPosition();
        // A mate is skipped when something in the scene cuts the line to him. Without a scene
        // nothing can be tested and every mate counts as seen.
        if (scene && scene->IntersectSegmentNodes(from, to, nullptr, nullptr))
            continue;
        const Vector3 d(to.x - from.x, to.y - from.y, to.z - from.z);
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        // A facing without a horizontal part means nobody is chosen yet, so the first visible mate
        // is taken at any distance. After that only a nearer one replaces him: squared distances
        // 900, 400, 600 end with 400. Squares are enough for comparing.
        if (facing.x == 0.0f && facing.y == 0.0f ? true : distance < nearest) {
            nearest = distance;
            facing = d;
        }
    }
    // No mate in sight: level lines are tried in the eight directions. The first one that hits
    // nothing wins at once; when all are blocked, the one with the farthest hit wins.
    if (facing.x == 0.0f && facing.y == 0.0f && facing.z == 0.0f) {
        // Below any squared distance, so that even a hit at distance 0 gives a facing.
        float farthest = -1.0f;
        for (int k = 0; k < 8; ++k) {
            Vector3 way;
            DirectionToVector8(way, k);
            const Vector3 end(from.x + way.x * MARK_PROBE_LENGTH, from.y + way.y * MARK_PROBE_LENGTH, from.z);
            Vector3 hit;
            if (!scene || !scene->IntersectSegmentNodes(from, end, &hit, nullptr)) {
                facing = way;
                break;
            }
            const float distance = (hit.x - from.x) * (hit.x - from.x) + (hit.y - from.y) * (hit.y - from.y);
            if (distance > farthest) {
                farthest = distance;
                facing = way;
            }
        }
    }
    PoseActor(id, from, facing, false, true);
    return true;
}

// --- places ---------------------------------------------------------------------------------------

bool CGameCutsceneSeam::GetEntryGrid(int id, SCutsceneGrid& grid)
{
    CTactUnit* unit = Unit(id);
    if (!unit || !m_game.GetEntryMarker().IsBuilt())
        return false;
    // The marker is shared and fitted to one unit at a time, so it must be updated for this unit
    // before its cells are copied.
    m_game.UpdateEntryMarkerForUnit(unit);
    grid = SCutsceneGrid::FromCellGrid(m_game.GetEntryMarker());
    return std::any_of(grid.usable.begin(), grid.usable.end(), [](char usable) { return usable != 0; });
}

bool CGameCutsceneSeam::PlaceOnCell(int id, const SCutsceneGrid& grid, int row, int column)
{
    CTactUnit* unit = Unit(id);
    CPlatformMng* map = Platforms();
    if (!unit || !map)
        return false;
    // The field is read from the marker itself, while the grid gives only the anchor and the
    // direction. The marker must therefore still be as GetEntryGrid left it for this unit.
    const CCellGrid& cells = m_game.GetEntryMarker();
    SFieldId field;
    if (const SCellGridCell* cell = row >= 0 ? cells.GetCell(row, column) : nullptr)
        field = cell->field;
    // No cell scores: a random passable field the unit can stand on.
    for (int draw = 0; draw < RANDOM_FIELD_DRAWS && !(map->IsValidField(field) && unit->CanStandAt(field, true)); ++draw)
        if (!map->GetRandomPassableField(field, unit->defaultShapeId, 0))
            field = SFieldId();
    if (!map->IsValidField(field))
        return false;
    Vector3 point = map->GetFieldPosition(field);
    const Vector3 offset = unit->GetShapeOffset(unit->defaultShapeId, field);
    point = Vector3(point.x + offset.x, point.y + offset.y, point.z + offset.z);
    Vector3 direction(0.0f, 0.0f, 0.0f);
    const SCellGridCell* anchor = cells.GetCell(grid.anchorRow, grid.anchorColumn);
    if (anchor && map->IsValidField(anchor->field)) {
        const Vector3 centre = map->GetFieldPosition(anchor->field);
        direction = Flat(Vector3(centre.x - point.x, centre.y - point.y, 0.0f));
    }
    // Without a valid anchor, or standing right on it, the unit faces opposite to the grid's
    // direction: 2 gives (2 - 4) & 7 = 6, and 0 gives 4.
    if (direction.x == 0.0f && direction.y == 0.0f)
        DirectionToVector8(direction, (grid.direction - 4) & 7);
    // The angle is in degrees, 0 along -y and growing towards +x: (0, -1) gives 0 and (1, 0) gives
    // 90.
    const int index = AngleToDirection8(std::atan2(direction.x, -direction.y) * 57.295826f);
    // The unit must hold the field before it is posed; a refused place leaves the pose untouched.
    if (!unit->Place(field, index))
        return false;
    if (CCutscenePerformer* performer = m_game.GetCutscenePerformer())
        performer->SetActorPose(id, point, direction, true, true);
    else
        PoseActor(id, point, direction, true, true);
    return true;
}

// The order matters: the planner gets the new place, the model is updated to the same time, and
// only then are the nodes written from the subject. Without a scripted planner the unit is shown
// and updated but not moved.
void CGameCutsceneSeam::PoseActor(int id, const Vector3& point, const Vector3& direction, bool refreshNodes,
                                  bool updateAnimation)
{
    CStratUnit* soldier = Soldier(id);
    CScriptedHumanoidPlanner* scripted = ScriptedOf(soldier);
    if (!soldier)
        return;
    const uint32_t now = Now();
    if (scripted)
        scripted->PlaceAt(point, direction, now);
    // An actor is in the picture whether or not the squad sees him.
    if (CTactUnit* unit = Unit(id))
        unit->ShowModel();
    if (updateAnimation)
        soldier->Update(int(now), true, false, true);
    if (refreshNodes)
        soldier->UpdateNodeFromSubject(true);
}

bool CGameCutsceneSeam::GetActorView(int id, Vector3& position, Vector3& direction)
{
    const CAnimSubject* body = BodyOf(Soldier(id));
    if (!body)
        return false;
    // The body's place is on the ground under it: the camera is put at the actor's head, so that
    // the speaker's face and not his feet is in the picture.
    if (const auto* unitBody = dynamic_cast<const CUnitAnimSubject*>(body))
        unitBody->GetHeadPosition(position);
    else
        position = body->GetPosition();
    // With no subject or no requested angle the actor counts as turned by 0, which gives the
    // direction (0, 1, 0); 90 degrees would give (1, 0, 0).
    float angle = 0.0f;
    if (!body->GetSubject() || !body->GetSubject()->GetRequestAngle(Now(), angle))
        angle = 0.0f;
    // (0, 1, 0) turned by -angle about z.
    direction = Vector3(std::sin(angle), std::cos(angle), 0.0f);
    return true;
}

void CGameCutsceneSeam::ShowOnlyActorMarkers()
{
    CUnitMng* units = Units();
    if (!units)
        return;
    // All placed units are hidden first and the actors shown afterwards; the other way round the
    // actors' markers would vanish too.
    for (const auto& unit : units->GetUnits())
        if (unit && unit->IsPlaced())
            unit->RefreshMarkersShown(false);
    for (int id : m_actors)
        if (CTactUnit* unit = Unit(id))
            unit->RefreshMarkersShown(true);
}

void CGameCutsceneSeam::RefreshActorModel(int id)
{
    CStratUnit* soldier = Soldier(id);
    if (!soldier)
        return;
    // One time for body and head, so that the two stay in step.
    const int now = int(Now());
    soldier->Update(now, false, false, true);
    soldier->UpdateHeadAnimation(now, false);
}

void CGameCutsceneSeam::RefreshUnitVisibility()
{
    if (CUnitMng* units = Units())
        units->UpdateAllVisibility();
}

// --- speech ---------------------------------------------------------------------------------------

int CGameCutsceneSeam::PlaySpeech(int id, int sound)
{
    // The handle is the sound's own id, so the same number serves IsSoundPlaying and StopSound. It
    // is 0 when the line could not be played.
    CStratUnit* soldier = Soldier(id);
    return soldier && sound != 0 && soldier->PlayVoiceLine(sound) ? sound : 0;
}

bool CGameCutsceneSeam::IsSoundPlaying(int sound)
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    return engine && sound != 0 && engine->IsSoundPlaying(sound);
}

void CGameCutsceneSeam::StopSound(int sound)
{
    if (NewSoundEngine* engine = itemsvc::GetSoundEngine(); engine && sound != 0)
        engine->StopSound(sound);
}

int CGameCutsceneSeam::GetSoundLength(int sound)
{
    NewSoundEngine* engine = itemsvc::GetSoundEngine();
    const int length = engine && sound != 0 ? engine->GetSoundLength(sound) : 0;
    // A negative length becomes 0, which stands for "no length" and makes the subtitle's time
    // depend on its characters.
    return std::max(length, 0);
}

void CGameCutsceneSeam::BeginTalk(int id, uint32_t now, uint32_t duration)
{
    // Noted before anything else, so that poses and views asked for later do not fall behind the
    // time of the speech.
    NoteTime(now);
    CStratUnit* soldier = Soldier(id);
    if (!soldier)
        return;
    soldier->SetModelMode(1);
    // The duration goes to the scripted planner only; the head is given none and is stopped by
    // EndTalk.
    if (CHeadPlanner* head = HeadOf(soldier))
        head->Speak(now, 0, true, 0);
    if (CScriptedHumanoidPlanner* scripted = ScriptedOf(soldier))
        scripted->Talk(now, duration);
}

void CGameCutsceneSeam::EndTalk(int id, uint32_t now)
{
    NoteTime(now);
    CStratUnit* soldier = Soldier(id);
    // HeadOf and ScriptedOf accept a null soldier, so a unit that is gone needs no test of its own
    // here.
    if (CHeadPlanner* head = HeadOf(soldier))
        head->StopSpeech(now);
    if (CScriptedHumanoidPlanner* scripted = ScriptedOf(soldier))
        scripted->StopGestures();
}

bool CGameCutsceneSeam::IsAnimating(int id, uint32_t now)
{
    // Asking also moves the scene's clock forward, even when the unit has no body.
    NoteTime(now);
    const CAnimSubject* body = BodyOf(Soldier(id));
    return body && body->IsAnimating(now, true);
}

void CGameCutsceneSeam::SetLookWeight(int id, float weight)
{
    CScriptedHumanoidPlanner* scripted = ScriptedOf(Soldier(id));
    CCameraMng* cameras = m_game.GetCameraMng();
    SceneCamera* camera = cameras ? cameras->GetActiveCamera() : nullptr;
    if (!scripted || !camera)
        return;
    // The eye is read at the moment of the call, so following a moving camera takes repeated
    // calls. Without a planner or an active camera the look stays as it was.
    Vector3 eye;
    camera->GetEyePosition(eye);
    scripted->LookAt(eye, weight);
}

// Needs no camera, unlike SetLookWeight, so a look can be cleared when none is active.
void CGameCutsceneSeam::ResetLook(int id)
{
    if (CScriptedHumanoidPlanner* scripted = ScriptedOf(Soldier(id)))
        scripted->LookAt(Vector3(0.0f, 0.0f, 0.0f), 0.0f);
}

// --- music and pointer ----------------------------------------------------------------------------

float CGameCutsceneSeam::GetMusicVolume()
{
    MusicEngine* music = Music();
    return music ? music->GetVolume() : 0.0f;
}

void CGameCutsceneSeam::SetMusicVolume(float volume)
{
    if (MusicEngine* music = Music())
        music->SetVolume(volume);
}

void CGameCutsceneSeam::ShowPointer(bool shown)
{
    // The platform counts shows and hides: one hide per scene, one show after it.
    if (shown == !m_pointerHidden)
        return;
    plat::ShowCursor(shown);
    m_pointerHidden = !shown;
}
