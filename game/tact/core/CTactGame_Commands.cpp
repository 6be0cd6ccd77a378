// The mission object's commands, selection, pointer gestures, picking and mouse targeting, and the
// situation options.

#include "game/configdb/tables/TutorialList.h"
#include "game/strat/core/StratServices.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/core/CTactManagerSeam.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/scene/CTactSceneInterfaceMng.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/tact/core/TactUtils.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/scene/graph/SceneVector.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cmath>

using namespace scenevec;

namespace {

// Marks "no point" in each coordinate. ClassifyTarget compares all three with == to tell a miss
// from a real scene point, so the value has to be stored and copied unchanged, without any
// arithmetic on it.
constexpr float NO_HIT = -15000000.0f;
const Vector3 NO_HIT_POINT(NO_HIT, NO_HIT, NO_HIT);

// One part equal to -1 is enough to make the field invalid, so a field with a platform but no x or
// y is refused too.
bool IsValidField(const SFieldId& field)
{
    return field.pId != -1 && field.x != -1 && field.y != -1;
}

}   // namespace

// --- dispatch ---------------------------------------------------------------------------------

void CTactGame::ExecuteCommand(int id, int a, int b, int c, int d)
{
    m_dispatcher.OnCommand(id, a, b, c, d);
}

void CTactGame::ExecuteCommandRelease(int id, int a, int b, int c, int d)
{
    m_dispatcher.OnCommandRelease(id, a, b, c, d);
}

void CTactGame::ExecuteUnitCommand(int id, int slot, int a)
{
    // The panels have seven soldier slots: any other slot names nobody.
    const bool inSquad = slot >= 0 && slot < CTactUnitSeam::SQUAD_SLOTS;
    switch (id) {
    case 82: {
        if (!inSquad || !AnySquadSlotHoldsUnit())
            return;
        // Group 0 must be saved before SelectSlot, because that call replaces the selection that
        // the group is meant to keep.
        m_units->SaveSelectionGroup(0);
        SelectSlot(slot, false, false);
        // The lock is tested after the selection has changed, so a locked soldier ends up selected
        // but no equipment request is raised. An empty slot skips the test, and the request goes
        // through as long as some other slot holds a unit.
        const int unit = m_units->GetSlotUnit(slot);
        if (unit >= 0 && m_units->IsEquipmentLocked(m_units->GetUnitId(unit)))
            return;
        m_dispatcher.openEquipmentRequested = true;
        break;
    }
    // Uses neither the slot nor the units. The word is stored here and handed to PreviewAim on the
    // next UpdateCursor.
    case 102: m_modifierWord = a; break;
    case 103:
        if (inSquad && m_units)
            m_units->PlanSwapSlot(slot, a);
        break;
    case 104:
        if (inSquad && m_units)
            m_units->PlanItemModeSlot(slot, a);
        break;
    default: break;
    }
}

void CTactGame::ExecutePointerCommand(int id, int x, int y, int width, int height)
{
    switch (id) {
    case 89:
        if (m_dispatcher.dragPressed)
            DragMove(x, y, width, height);
        break;
    case 142:
        // PreviewFacing takes the pointer as fractions of the window, so x = 400 in a width of 800
        // becomes 0.5. The zero test keeps the division valid when the window has no size.
        if (width != 0 && height != 0)
            PreviewFacing(float(x) / float(width), float(y) / float(height));
        break;
    case 140: HoverDeployment(x, y, width, height); break;
    default: break;
    }
}

void CTactGame::StopCameraCommands()
{
    // The releases go out whether or not the commands were pressed, so one call ends whatever
    // camera movement is held, without tracking which one it was.
    for (int id = 2; id <= 11; ++id)
        ExecuteCommandRelease(id, 0, 0, 0, 0);
    ExecuteCommandRelease(12, 0, 0, 0, 0);
}

void CTactGame::TogglePause()
{
    // A stopped clock means the call resumes the game. Otherwise both mission end checks run
    // before the speed drops to 0. m_clockRunning is not written here, so the next toggle depends
    // on what ResumeGame and SetGameSpeed do with it.
    if (!m_clockRunning) {
        ResumeGame();
        return;
    }
    m_objectives.CheckMissionEnd(false);
    if (m_seam)
        m_seam->CheckMissionEnd(0);
    SetGameSpeed(0);
}

void CTactGame::ResetPlayState()
{
    m_fieldSize = 50.0f;
    m_minimapShown = false;
    m_dispatcher.Reset();
    m_modifierWord = 0;
    m_radialMenuUnit = -1;
    // Mode 4 is the resting mouse mode, the one OnMouseAction also returns to after an action.
    m_mouseActionMode = 4;
    m_cursorKind = 1;
    m_sceneReady = false;
    m_clockRunning = false;
    m_fieldUnderCursor = SFieldId();
    m_unitUnderCursor = -1;
    // A fade a cutscene of the last mission asked for and no window took is not the new one's.
    m_fadeRequest = 0;
    ReadEventOptions();
    ResetDebugTexts();
}

CCameraMng* CTactGame::GetCameraMng() const
{
    // The result is null when the slot is empty or holds another type of manager, so callers test
    // it before use.
    return dynamic_cast<CCameraMng*>(m_managers[TMS_CAMERA]);
}

CTactSceneInterfaceMng* CTactGame::GetSceneInterfaceMng() const
{
    return dynamic_cast<CTactSceneInterfaceMng*>(m_managers[TMS_SCENE_INTERFACE]);
}

// --- selection --------------------------------------------------------------------------------

bool CTactGame::AnySquadSlotHoldsUnit() const
{
    // Returning false without units lets ExecuteUnitCommand and RequestEquipment use m_units
    // untested once this method has returned true.
    if (!m_units)
        return false;
    for (int slot = 0; slot < CTactUnitSeam::SQUAD_SLOTS; ++slot)
        if (m_units->GetSlotUnit(slot) >= 0)
            return true;
    return false;
}

void CTactGame::SetLevel(int level)
{
    // The two ends are treated differently: a negative level becomes 0, while one that is too high
    // is ignored. With three levels, -1 selects level 0, 2 is accepted and 3 leaves the level as
    // it was.
    if (level < 0)
        level = 0;
    if (m_units && m_units->GetLevelCount() > level)
        m_units->SetLevel(level);
}

void CTactGame::SelectSlot(int slot, bool additive, bool fromClick)
{
    // Cleared ahead of the slot test, so even a call with an invalid slot closes the radial menu.
    m_radialMenuUnit = -1;
    if (!m_units || slot < 0 || slot >= CTactUnitSeam::SQUAD_SLOTS)
        return;
    const int unit = m_units->GetSlotUnit(slot);
    // The radial menu belongs to a plain click on the soldier who is already the sole selection.
    // This has to be asked before m_units->SelectSlot below, which would make the answer true on
    // the first click as well.
    if (fromClick && !additive && unit >= 0 && m_units->GetSelectedCount() == 1 && m_units->IsSelected(unit)) {
        ConfigFile* options = IStratServices::Get().GetConfig();
        // The menu is off unless the option is set. What is stored is the unit's id, not the index
        // the other calls here work with.
        if (options && options->GetBool("tactical/show", "radial_menu", false))
            m_radialMenuUnit = m_units->GetUnitId(unit);
    }
    m_units->SelectSlot(slot, additive);
    if (!additive && unit >= 0 && m_units->GetHealthState(unit) == 0)
        m_units->Exclaim(unit, 1);
}

void CTactGame::SelectSlotAndFocus(int slot, bool fromClick)
{
    SelectSlot(slot, false, fromClick);
    CCameraMng* cameras = GetCameraMng();
    const int unit = m_units ? m_units->GetSlotUnit(slot) : -1;
    Vector3 position;
    // The unit must exist and have a position before the camera moves. The selection made above
    // stands even when this fails.
    if (cameras && unit >= 0 && m_units->GetUnitPosition(unit, position)) {
        // The shown level is raised to the unit in these two camera modes alone; in the others the
        // camera focuses without changing the level.
        if (cameras->GetMode() == CCameraMng::GAME || cameras->GetMode() == CCameraMng::TEST)
            m_units->RaiseLevelTo(unit);
        cameras->FocusOnUnit(&position);
    }
}

void CTactGame::SelectUnit(int slot)
{
    if (slot == -1 || !m_units)
        return;
    const int unit = m_units->GetSlotUnit(slot);
    // The first call selects the soldier, and a repeated call while he is the sole selection also
    // moves the camera to him. No click is reported, so the radial menu stays closed.
    if (unit >= 0 && m_units->GetSelectedCount() == 1 && m_units->IsSelected(unit))
        SelectSlotAndFocus(slot, false);
    else
        SelectSlot(slot, false, false);
}

void CTactGame::SelectAll()
{
    if (!m_units)
        return;
    bool first = true;
    for (int slot = 0; slot < CTactUnitSeam::SQUAD_SLOTS; ++slot) {
        m_radialMenuUnit = -1;
        const int unit = m_units->GetSlotUnit(slot);
        // The first occupied slot replaces the old selection and every other slot is added to it.
        // With slot 0 empty and slots 1 and 2 filled, the additive flags are true, false, true.
        // With no occupied slot nothing is replaced.
        const bool replace = first && unit >= 0;
        m_units->SelectSlot(slot, !replace);
        if (replace) {
            first = false;
            // Tested for the replacing soldier alone, so selecting the whole squad brings at most
            // one exclamation.
            if (m_units->GetHealthState(unit) == 0)
                m_units->Exclaim(unit, 1);
        }
    }
}

void CTactGame::ClickSelect(float u, float v, bool additive)
{
    if (!m_units || m_units->GetUnitCount() == 0)
        return;
    const int unit = PickUnit(u, v, true);
    // A miss, a dead unit or a unit outside the squad slots leaves the current selection
    // untouched.
    if (unit < 0 || m_units->IsDead(unit))
        return;
    const int slot = m_units->GetUnitSlot(unit);
    if (slot < 0)
        return;
    // Passing fromClick as true lets the second click on a soldier do two things: SelectSlot may
    // open his radial menu, and the camera focuses on him.
    if (!additive && m_units->GetSelectedCount() == 1 && m_units->IsSelected(unit))
        SelectSlotAndFocus(slot, true);
    else
        SelectSlot(slot, additive, true);
}

void CTactGame::LookAtSeenEnemy(int slot, bool previous)
{
    CCameraMng* cameras = GetCameraMng();
    const int unit = m_units ? m_units->GetSlotUnit(slot) : -1;
    if (!cameras || unit < 0 || !m_units->IsPlaced(unit))
        return;
    // The previous flag sets the direction of the search. A negative result means there is no
    // enemy to show, and the camera then stays where it is.
    const int enemy = m_units->NextSeenEnemy(unit, previous);
    Vector3 from;
    Vector3 to;
    if (enemy < 0 || !m_units->GetUnitPosition(unit, from) || !m_units->GetUnitPosition(enemy, to))
        return;
    // The level follows the enemy being looked at, not the soldier who sees him.
    if (cameras->GetMode() == CCameraMng::GAME || cameras->GetMode() == CCameraMng::TEST)
        m_units->RaiseLevelTo(enemy);
    cameras->LookFromTo(&from, &to);
}

void CTactGame::RequestEquipment()
{
    if (!AnySquadSlotHoldsUnit())
        return;
    m_units->SaveSelectionGroup(0);
    // The lock can refuse the request only when exactly one unit is selected. Unlike command 82,
    // this path leaves the selection as it is.
    if (m_units->GetSelectedCount() == 1) {
        const int unit = m_units->GetFirstSelected();
        if (unit >= 0 && m_units->IsEquipmentLocked(m_units->GetUnitId(unit)))
            return;
    }
    m_dispatcher.openEquipmentRequested = true;
}

void CTactGame::SetAttackAction()
{
    // Attack mode 0 is a fallback: it is entered when no close attack could be queued or there are
    // no units. A queued attack leaves the mouse mode alone.
    if (!m_units || !m_units->QueueCloseAttack())
        m_mouseActionMode = 0;
}

// --- drag selection ---------------------------------------------------------------------------

void CTactGame::DragStart(int x, int y, int width, int height)
{
    if (width == 0 || height == 0)
        return;
    m_dispatcher.dragPressed = true;
    m_dispatcher.dragActive = false;
    // y is turned round to count from the bottom, the direction DragEnd needs to compare with
    // projected points. In a window 600 high, y = 100 is stored as 500.
    m_dispatcher.dragStart = m_dispatcher.dragCurrent = SPixelPoint{x, height - y};
    // Kept because GetSelectionRect is given no window size and needs the height to turn y back:
    // 600 - 500 gives 100 again.
    m_dispatcher.dragWindowHeight = height;
}

bool CTactGame::GetSelectionRect(int& x1, int& y1, int& x2, int& y2) const
{
    if (!m_dispatcher.dragActive)
        return false;
    // The drag keeps its points counted from the bottom; the window draws from the top.
    const int height = m_dispatcher.dragWindowHeight;
    // The corners come out in drag order, not sorted. After a drag to the left x1 is greater than
    // x2, so the caller must cope with either order.
    x1 = m_dispatcher.dragStart.x;
    y1 = height - m_dispatcher.dragStart.y;
    x2 = m_dispatcher.dragCurrent.x;
    y2 = height - m_dispatcher.dragCurrent.y;
    return true;
}

void CTactGame::DragMove(int x, int y, int width, int height)
{
    if (width == 0 || height == 0 || !m_dispatcher.dragPressed)
        return;
    const SPixelPoint point{x, height - y};
    // Once active, the drag stays active until DragEnd, even if the pointer comes back within the
    // threshold of its start.
    if (m_dispatcher.dragActive) {
        m_dispatcher.dragCurrent = point;
        return;
    }
    const SPixelPoint& start = m_dispatcher.dragStart;
    // The distance must exceed the threshold; one equal to it still counts as a click. Until then
    // dragCurrent keeps the start point.
    m_dispatcher.dragActive =
        PixelDistance(start.x, start.y, point.x, point.y) > CTactCommandDispatcher::DRAG_THRESHOLD;
    if (m_dispatcher.dragActive)
        m_dispatcher.dragCurrent = point;
}

void CTactGame::DragEnd(int x, int y, int width, int height)
{
    if (width == 0 || height == 0)
        return;
    if (m_dispatcher.dragActive) {
        m_dispatcher.dragCurrent = SPixelPoint{x, height - y};
        const SPixelPoint a = m_dispatcher.dragStart;
        const SPixelPoint b = m_dispatcher.dragCurrent;
        // Sorting makes the test independent of the drag direction. A drag from (300, 500) to
        // (100, 200) gives left 100, right 300, bottom 200 and top 500.
        const float left = float(std::min(a.x, b.x));
        const float right = float(std::max(a.x, b.x));
        const float bottom = float(std::min(a.y, b.y));
        const float top = float(std::max(a.y, b.y));
        CTactScene* scene = FindActiveScene();
        UScene* engine = scene ? scene->GetScene() : nullptr;
        if (m_units && engine && engine->GetCurrentCamera()) {
            auto inside = [&](const Vector3& point) {
                // These start values lie far outside any window rectangle, so a point for which no
                // projection is written counts as outside.
                float sx = -1.0e9f;
                float sy = -1.0e9f;
                float depth = 0.0f;
                engine->ProjectPoint(point, &sx, &sy, &depth);
                return sx >= left && sx <= right && sy >= bottom && sy <= top;
            };
            // The first soldier hit replaces the selection and later ones are added. A rectangle
            // that hits nobody keeps the old selection.
            bool additive = false;
            const int count = m_units->GetUnitCount();
            for (int unit = 0; unit < count; ++unit) {
                const int slot = m_units->GetUnitSlot(unit);
                if (slot < 0 || !m_units->IsSlotSelectable(slot))
                    continue;
                Vector3 point;
                // Either end of the body is enough: the foot is tried when the head has no
                // position or lies outside the rectangle.
                bool hit = m_units->GetHeadPosition(unit, point) && inside(point);
                if (!hit)
                    hit = m_units->GetFootPosition(unit, point) && inside(point);
                if (hit) {
                    SelectSlot(slot, additive, false);
                    additive = true;
                }
            }
        }
        m_dispatcher.dragActive = false;
    }
    m_dispatcher.dragPressed = false;
}

// --- facing gesture ---------------------------------------------------------------------------

void CTactGame::BeginFacingGesture(float u, float v)
{
    m_dispatcher.mousePressed = true;
    Vector3 point;
    // When the pick misses, the last known cursor point stays in place and becomes the press
    // point.
    if (PickScenePoint(u, v, point))
        m_dispatcher.cursorPoint = point;
    m_dispatcher.pressPoint = m_dispatcher.cursorPoint;
    m_dispatcher.facingDirection = -1;
}

namespace {

// The facing direction from the press point to the cursor point when their distance exceeds the
// threshold; -1 otherwise.
int FacingOf(const Vector3& press, const Vector3& cursor, float threshold)
{
    // Both callers pick on the plane at the press point's height, so the difference is level as
    // long as the cursor point came from such a pick.
    const Vector3 v = Sub(cursor, press);
    if (Length(v) <= threshold)
        return -1;
    // The swapped arguments put 0 degrees along -y and 90 along +x: a difference of (0, -60) gives
    // 0 and (60, 0) gives 90. The factor turns radians into degrees for AngleToDirection8.
    return AngleToDirection8(std::atan2(v.x, -v.y) * 57.295826f);
}

}   // namespace

void CTactGame::PreviewFacing(float u, float v)
{
    Vector3 point;
    if (PickOnPlane(u, v, m_dispatcher.pressPoint.z, point))
        m_dispatcher.cursorPoint = point;
    // The preview needs more than 45 units of distance, while EndFacingGesture needs more than 30.
    // A release 40 units away therefore turns the units although no direction was previewed at
    // that distance.
    m_dispatcher.facingDirection = FacingOf(m_dispatcher.pressPoint, m_dispatcher.cursorPoint, 45.0f);
    if (m_units && m_units->GetUnitCount() > 0 && m_dispatcher.facingDirection >= 0)
        m_units->PreviewFacing(m_dispatcher.facingDirection);
}

void CTactGame::EndFacingGesture(float u, float v)
{
    // A release without a matching press is ignored, so stale press points cannot turn anyone.
    if (!m_dispatcher.mousePressed)
        return;
    Vector3 point;
    if (PickOnPlane(u, v, m_dispatcher.pressPoint.z, point))
        m_dispatcher.cursorPoint = point;
    m_dispatcher.facingDirection = FacingOf(m_dispatcher.pressPoint, m_dispatcher.cursorPoint, 30.0f);
    // Cleared whether or not a direction came out. SetCursorKind shows kind 12 for as long as this
    // flag is set.
    m_dispatcher.mousePressed = false;
    if (m_units && m_units->GetUnitCount() > 0 && m_dispatcher.facingDirection >= 0)
        m_units->FaceDirection(m_dispatcher.facingDirection);
}

// --- picking ----------------------------------------------------------------------------------

bool CTactGame::PickOnPlane(float u, float v, float height, Vector3& out) const
{
    const CTactScene* scene = FindActiveScene();
    Vector3 p0;
    Vector3 p1;
    if (!scene || !scene->GetPickSegment(u, v, p0, p1))
        return false;
    // A segment parallel to the plane never crosses it.
    if (p0.z == p1.z)
        return false;
    // The fraction of the way from p0 to p1 at which the height is reached. With z running from
    // 100 to -100 and a height of 50, f is 50 / 200 = 0.25, so x from 0 to 40 gives 10. It is not
    // limited to 0..1, so the point may lie beyond either end of the segment.
    const float f = (p0.z - height) / (p0.z - p1.z);
    out.Set(p0.x - f * (p0.x - p1.x), p0.y - f * (p0.y - p1.y), height);
    return true;
}

bool CTactGame::PickScenePoint(float u, float v, Vector3& out) const
{
    const CTactScene* scene = FindActiveScene();
    Vector3 p0;
    Vector3 p1;
    // On false the caller must not rely on out; BeginFacingGesture copies the point only after a
    // true result.
    if (!scene || !scene->GetPickSegment(u, v, p0, p1) || !scene->GetScene())
        return false;
    int flags = 0;
    return scene->GetScene()->IntersectSegmentObjects(p0, p1, &out, &flags) != nullptr;
}

int CTactGame::PickUnit(float u, float v, bool visibleOnly)
{
    const CTactScene* scene = FindActiveScene();
    Vector3 p0;
    Vector3 p1;
    if (!m_units || !scene || !scene->GetPickSegment(u, v, p0, p1))
        return PickUnitAlong(nullptr, nullptr, visibleOnly);
    return PickUnitAlong(&p0, &p1, visibleOnly);
}

int CTactGame::PickUnitAlong(const Vector3* start, const Vector3* end, bool visibleOnly)
{
    // Reset before any test, so a failed pick cannot leave the previous unit behind. The member
    // holds a unit id, whereas the method returns an index.
    m_unitUnderCursor = -1;
    if (!m_units || !start || !end)
        return -1;
    const Vector3 p0 = *start;
    // Scaled to length one, so the length of the pick segment does not affect the ray tests.
    const Vector3 direction = Unit(Sub(*end, p0));
    int best = -1;
    float bestExact = 0.0f;
    bool exactFound = false;
    // The limit for near misses: a negative result counts only while its size is below 900, and
    // each closer one lowers the limit.
    float bestNear = 900.0f;
    // The bounding volumes first, all units in one pass; the fine test only for those the ray meets.
    static std::vector<int> candidates;   // main thread; kept to spare an allocation per pick
    m_units->CollectRayCandidates(p0, direction, visibleOnly, candidates);
    for (const int unit : candidates) {
        const float hit = m_units->RayHit(unit, p0, direction);
        if (!std::isfinite(hit))
            continue;   // the fine test says the ray passes him
        // Zero or more is an exact hit and the smallest wins; a negative value is a near miss,
        // used only while no exact hit is known. For results -200, 1500, -50 the second unit is
        // chosen: it displaces the first, and the third no longer counts.
        if (hit >= 0.0f) {
            if (!exactFound || hit < bestExact) {
                exactFound = true;
                bestExact = hit;
                best = unit;
            }
        } else if (!exactFound && -hit < bestNear) {
            bestNear = -hit;
            best = unit;
        }
    }
    if (best < 0)
        return -1;
    m_units->SetUnderCursor(best, true);
    m_unitUnderCursor = m_units->GetUnitId(best);
    return best;
}

// --- cursor kind and targeting ----------------------------------------------------------------

void CTactGame::SetCursorKind(int what, int unit, const SFieldId& field)
{
    (void)unit;
    m_cursorKind = 1;
    // A facing gesture in progress overrides whatever lies under the pointer.
    if (m_dispatcher.mousePressed) {
        m_cursorKind = 12;
        return;
    }
    // Without units the aim mode is taken as 2, which gives kind 20 for a point or field and 18
    // for a unit.
    const int aim = m_units ? m_units->GetPlanningAimMode() : 2;
    switch (what) {
    case 1: case 2: m_cursorKind = aim == 0 ? 28 : aim == 1 ? 26 : 20; break;
    case 3: case 4: m_cursorKind = aim == 0 ? 24 : aim == 1 ? 22 : 18; break;
    case 6:
        // ClassifyTarget tests passability with 0x4000 and this line with 0x10000, so a target
        // classed as a move can still show kind 3 here.
        if (!m_units || !m_units->IsPassable(field, 0, 0x10000)) {
            m_cursorKind = 3;
        } else if (m_units->GetLadderSide(field) != 0) {
            m_cursorKind = 16;
        } else {
            switch (m_units->GetPlanningStance()) {
            case 2: m_cursorKind = 4; break;
            case 3: m_cursorKind = 6; break;
            case 4: m_cursorKind = 8; break;
            default: m_cursorKind = 10; break;
            }
        }
        break;
    case 9: m_cursorKind = 32; break;
    case 12: m_cursorKind = 30; break;
    default: break;
    }
}

// Turns a window point into the action kind that OnMouseAction carries out and UpdateCursor
// displays. The tests at the end run in order of priority and the first match wins, so moving one
// changes what a click does. The outputs are reset first and thus hold defined values on every
// return, and 13 means there is nothing to act on.
int CTactGame::ClassifyTarget(float u, float v, int& unit, SFieldId& field, int& door, Vector3& scenePoint,
                              Vector3 corners[4])
{
    scenePoint = NO_HIT_POINT;
    unit = -1;
    field = SFieldId();
    door = -1;
    for (int k = 0; k < 4; ++k)
        corners[k] = NO_HIT_POINT;
    if (m_dispatcher.freeRotateHeld)
        return 13;
    const int mode = m_mouseActionMode;
    // One pick segment for every question about the point: the unit under it, the walkable field,
    // the scene point and the door.
    const CTactScene* scene = FindActiveScene();
    Vector3 p0;
    Vector3 p1;
    const bool picked = scene && scene->GetPickSegment(u, v, p0, p1);
    // Without a segment this passes nulls, which clears the unit under the cursor.
    unit = PickUnitAlong(picked ? &p0 : nullptr, picked ? &p1 : nullptr, true);
    // The field under the point: it answers both for the block of four around it and for the door
    // standing on it.
    int quarter = 0;
    const bool onPlatform = picked && FieldAlongSegment(*scene, p0, p1, field, quarter);
    if (onPlatform)
        QuadAroundField(field, quarter, corners);
    const SFieldId platformField = field;
    const bool validField = IsValidField(field);
    const bool passable = validField && m_units && m_units->IsPassable(field, 0, 0x4000);
    // The scene's first object along the segment gives the scene point and, in the main scene, the
    // door's node.
    SceneNode* sceneNode = nullptr;
    if (picked && scene->GetScene()) {
        int flags = 0;
        sceneNode = scene->GetScene()->IntersectSegmentObjects(p0, p1, &scenePoint, &flags);
    }
    // The intersection call gets scenePoint directly, so the marker is put back after a miss in
    // case the call wrote to it.
    if (!sceneNode)
        scenePoint = NO_HIT_POINT;
    if (m_units) {
        const CTactScene* main = m_mainSceneObject.get();
        // Doors are looked up by nodes of the main scene. If that is the active scene, the node
        // already found serves; otherwise a second segment is taken from the main scene. It
        // overwrites p0 and p1, so the unit, field and scene point must be settled before this.
        if (main == scene && picked) {
            if (sceneNode)
                door = m_units->GetDoorOfNode(sceneNode);
        } else if (main && main->GetPickSegment(u, v, p0, p1)) {
            Vector3 hit;
            int index = -1;
            if (SceneNode* node = main->IntersectSegmentNodes(p0, p1, &hit, &index))
                door = m_units->GetDoorOfNode(node);
        }
        // The field is the fallback when no node under the pointer belongs to a door.
        if (door == -1 && onPlatform)
            door = m_units->GetDoorOnField(platformField);
    }
    // Modes 5 and 3 are answered before any combat test, so in them a unit or field is not taken
    // as an attack target.
    if (unit >= 0 && mode == 5)
        return 11;
    if (validField && mode == 3)
        return 10;
    // The first selected unit stands for the whole selection: his hand item and his hostility to
    // the target decide the kind.
    const int first = m_units ? m_units->GetFirstSelected() : -1;
    if (unit >= 0 && first >= 0) {
        const bool enemy = m_units->IsHostile(unit, first) && !m_units->IsDead(unit);
        if (m_units->IsPlayerControlled(first)) {
            const bool close = m_units->HandItemIsClose(first);
            const bool useOnUnit = !close && m_units->HandItemUsableOnUnits(first);
            // Mode 0 attacks whoever is pointed at, while mode 4 requires a living hostile unit.
            const bool attackMode = mode == 0 || (mode == 4 && enemy);
            if (close && attackMode && m_units->CanSpecialCloseAttack(first, unit))
                return 4;
            // An item usable on units blocks the plain attack. In mode 4 such an item pointed at a
            // living enemy gives neither 3 nor 12, and the tests for doors and ground below
            // decide.
            if (attackMode && !useOnUnit && unit != first)
                return 3;
            if ((useOnUnit && mode == 0) || (mode == 4 && !enemy && useOnUnit))
                return 12;
        }
    }
    if (validField && mode == 0)
        return 1;
    // Reached in mode 0 when there is no valid field, so a field is preferred to a bare scene
    // point as the target.
    if (mode == 0 && !(scenePoint.x == NO_HIT && scenePoint.y == NO_HIT && scenePoint.z == NO_HIT))
        return 2;
    // In mode 4 a door comes before ground actions and moves, so pointing at a door on a passable
    // field uses the door.
    if (door != -1 && mode == 4)
        return 9;
    if (validField && mode == 4 && IsFootprintOnDoors(field, 0))
        return 8;
    if (passable && (mode == 1 || mode == 4))
        return 6;
    return 13;
}

void CTactGame::OnMouseAction(float u, float v, int planMode)
{
    if (!m_units || m_units->GetUnitCount() == 0)
        return;
    int unit = -1;
    SFieldId field;
    int door = -1;
    Vector3 point;
    Vector3 corners[4];
    const int kind = ClassifyTarget(u, v, unit, field, door, point, corners);
    // The attack and use calls take the unit's id; ResetPlan in case 11 is given the index.
    const int unitId = unit >= 0 ? m_units->GetUnitId(unit) : -1;
    switch (kind) {
    case 1: m_units->AttackField(field, planMode); break;
    case 2: m_units->AttackPoint(point, planMode); break;
    case 3:
    case 12: m_units->ActOnUnit(unitId, planMode); break;
    case 4: m_units->SpecialCloseAttack(unitId, planMode); break;
    case 6: m_units->MoveTo(field, planMode); break;
    case 8: m_units->ActOnGround(field, planMode); break;
    case 9: m_units->UseDoor(door, field, planMode); break;
    case 10:
        // The debug spawn record is placed on the field and its unit made.
        m_debugSpawn.field = field;
        if (!SpawnUnit(m_debugSpawn))
            m_units->SpawnDebugUnit(field);
        // Leaving here skips the mode reset, so mode 3 stays on and the next click on a field
        // spawns again.
        if (m_debugKeepMode)
            return;
        break;
    case 11: m_units->ResetPlan(unit); break;
    default: break;
    }
    // Special modes last for one click, even one that found nothing to act on.
    m_mouseActionMode = 4;
}

void CTactGame::UpdateCursor(float u, float v, bool overInterface)
{
    int kind = 13;
    int unit = -1;
    SFieldId field;
    int door = -1;
    Vector3 scenePoint = NO_HIT_POINT;
    Vector3 corners[4] = {NO_HIT_POINT, NO_HIT_POINT, NO_HIT_POINT, NO_HIT_POINT};
    // Over the interface the defaults stay: kind 13, no unit and no picked field, so the scene
    // cursor is hidden.
    if (!overInterface)
        kind = ClassifyTarget(u, v, unit, field, door, scenePoint, corners);
    const int unitId = unit >= 0 && m_units ? m_units->GetUnitId(unit) : -1;
    m_fieldUnderCursor = field;
    SetCursorKind(kind, unitId, field);
    if (m_units)
        m_units->ResetInfluenceDisplay();
    // Kinds 1 to 4 and 12 set the flag outright; for the others it depends on what the selection
    // holds.
    m_dispatcher.targetFlag = (kind >= 1 && kind <= 4) || kind == 12
                                  ? true
                                  : m_units && m_units->SelectionHoldsModeKind7();
    Vector3 cursorPoint = NO_HIT_POINT;
    Vector3 footprint;
    const bool haveFootprint = m_units && IsValidField(field) && m_units->GetFootprintWorldPoint(field, footprint);
    switch (kind) {
    case 1: case 6: case 8: case 10:
        if (haveFootprint)
            cursorPoint = Add(footprint, Vector3(0, 0, 25.0f));
        break;
    case 2: cursorPoint = scenePoint; break;
    case 3: case 4: case 11: case 12:
        // A unit index of 0 or more can come only from a pick made with m_units present, so the
        // pointer needs no test here. The marker is restored if the position call fails.
        if (unit >= 0 && m_units->GetUnitPosition(unit, cursorPoint))
            cursorPoint.z += 25.0f;
        else
            cursorPoint = NO_HIT_POINT;
        break;
    default: break;
    }
    CTactSceneInterfaceMng* cursor = GetSceneInterfaceMng();
    if (cursor) {
        switch (kind) {
        case 1: case 2: case 3: case 4: case 12:
            // Cursor 2 shows that the selection can act on the target and 1 that it cannot. Moves
            // use 0 for a passable field and 1 for a blocked one.
            cursor->SelectCursor(m_units && m_units->CanSelectionActOn(kind, unitId) ? 2 : 1);
            break;
        case 8: case 10: case 11: cursor->SelectCursor(2); break;
        case 6:
            cursor->PlaceCursor(corners, cursorPoint);
            cursor->SelectCursor(m_units && m_units->IsPassable(field, 0, 0x10000) ? 0 : 1);
            break;
        default: break;
        }
    }
    if (m_units)
        m_units->PreviewAim(kind, m_modifierWord);
    if (cursor) {
        if (kind == 9 || kind == 13) {
            cursor->HideCursor();
            cursor->SetCursorPosition(cursorPoint);
        } else if (kind != 6) {
            // Kind 6 skips this step because PlaceCursor has already set its cursor from the four
            // corners and the point.
            cursor->SetCursorPosition(cursorPoint);
            cursor->ShowCursor();
        } else {
            cursor->ShowCursor();
        }
    }
    // The unit pointed at is the hovered one, whose radial info the window focuses (its body-part
    // buttons then show); the window clears the flag once it met the unit.
    if (unitId >= 0)
        SetHoveredUnit(unitId);
    // The debug unit is the one pointed at, else the first selected, else -1 for none.
    if (unitId >= 0)
        m_debugUnitId = unitId;
    else if (m_units && m_units->GetFirstSelected() >= 0)
        m_debugUnitId = m_units->GetUnitId(m_units->GetFirstSelected());
    else
        m_debugUnitId = -1;
    // Unlike m_fieldUnderCursor, which takes the field as it was found, this one is replaced by a
    // default field when any part is -1.
    m_validFieldUnderCursor = IsValidField(field) ? field : SFieldId();
}

void CTactGame::DebugReplaceUnit(float u, float v)
{
    if (!m_units || m_units->GetFirstSelected() < 0)
        return;
    SFieldId field;
    Vector3 corners[4];
    // The corners are required by the call but not used. An invalid field leaves the unit where it
    // is.
    if (PickQuadUnderCursor(u, v, field, corners) && IsValidField(field))
        m_units->MoveFirstSelectedTo(field);
}

// --- situation options ------------------------------------------------------------------------

void CTactGame::ReadEventOptions()
{
    // Without a configuration the event options keep their present values, while the logger and
    // the tutorials are still refreshed.
    if (ConfigFile* options = IStratServices::Get().GetConfig())
        m_eventOptions.Read(*options);
    m_logger.RefreshEventTypeOptions();
    if (m_tutorials)
        m_tutorials->ReadEnabledOption();
}
