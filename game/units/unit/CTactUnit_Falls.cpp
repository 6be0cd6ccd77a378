// A falling body's field tracking, the last field where it could stand, getting up on a free field,
// when a lying unit drops its equipment, and the links of a carried unit.

#include "game/items/CGroundInventory.h"
#include "game/items/CInventory.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/scene/CAnimationLink.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"

#include <cmath>

// Follows where a falling or lying body is on the map and settles what that position allows:
// standing up, being lifted, dropping and regaining equipment. StartFallTracking resets fallInfo,
// TrackFall then moves the unit's field along with the body and remembers the last field where a
// standing footprint fits, and FindStandUpField begins from that memory when the unit is to rise.
// FieldBelow turns points into fields, and TakeFallField writes a new field to both currentData
// and the running plan entry. OnCarryEntryEvent connects stand-up and carry entries of the plan
// with the inventory restore, the carrier links and the unit manager.
int32_t CTactUnit::AnimNow() const
{
    const CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr;
    return int32_t(AnimNowMs(currentData->tick, game ? game->GetTickRatio() : 0.0f));
}

// Goes from the narrowest lookup to the widest and stops at the first hit, so a caller that passes
// the previous field keeps it while the body barely moves.
bool CTactUnit::FieldBelow(const Vector3& point, const SFieldId& hint, SFieldId& out) const
{
    // The hint holds while the point stays over it or a footprint's width around it.
    const CPlatformMng* hintMap = Platforms();
    if (hintMap && hintMap->IsValidField(hint)) {
        const Vector3 c = hintMap->GetFieldPosition(hint);
        // The height window is lopsided: for a field at z 100 the point may lie between 90 and
        // 500, so a body high above still belongs to it and a slight dip below does not lose it.
        if (std::fabs(point.x - c.x) <= 50.0f && std::fabs(point.y - c.y) <= 50.0f && point.z >= c.z - 10.0f &&
            point.z <= c.z + 400.0f) {
            out = hint;
            return true;
        }
    }
    if (const CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr)
        if (game->FieldBelowPoint(point, out))
            return true;
    // Without the scene: the first platform field at or below the point, within 400 units (in
    // steps of 10, finer than the height a field is found within).
    const CPlatformMng* map = Platforms();
    // From z 500 the probes go 500, 490 and so on down to 400 below, 41 in all; without a map the
    // loop does not run.
    for (int step = 0; map && step <= 40; ++step)
        if (map->GetFieldAtPosition(Vector3(point.x, point.y, point.z - 10.0f * float(step)), out))
            return true;
    return false;
}

// The standing footprint placed near the point, when it fits under the standing height; else the
// field itself.
SFieldId CTactUnit::StandingPlacement(const SFieldId& field, const Vector3& point) const
{
    const CPlatformMng* map = Platforms();
    SFieldId placed;
    // Eye height 0 is the standing one, so under a low ceiling the plain field is returned even
    // though a placement was found.
    if (map && map->FindPlacementNearPoint(defaultShapeId, field, point, placed) &&
        map->CanCoverField(placed, defaultShapeId, CeilingBit(tactCharacter.GetEyeHeight(0))))
        return placed;
    return field;
}

// Field and target get the same value, so the unit counts as resting there. The running entry is
// changed too, because OnPlanEvent copies the entry's fields into the state when an entry starts.
void CTactUnit::TakeFallField(const SFieldId& field)
{
    currentData->field = field;
    visibility.NoteChanged();
    currentData->targetField = field;
    if (CAtomicPlan* entry = placed ? GetCurrentEntry() : nullptr) {
        entry->field = field;
        entry->targetField = field;
    }
}

// With keepValid a field remembered from an earlier fall survives, but only if one was set.
void CTactUnit::StartFallTracking(bool keepValid)
{
    if (!keepValid || !fallInfo.lastValidField.IsSet())
        fallInfo.lastValidField = currentData->field;
    fallInfo.lastValidPos = placed ? grData->pos : Vector3(0.0f, 0.0f, 0.0f);
    fallInfo.invalidPosNum = 0;
    // Both points equal lastValidPos, so with a set field this returns through the small-movement
    // test and changes nothing; with an unset field it counts the first invalid position. The
    // position must therefore be assigned before this call.
    TrackFall(fallInfo.lastValidPos, fallInfo.lastValidPos);
    fallInfo.canStandUp = false;
    fallInfo.isFallingOrLying = true;
    fallInfo.fallStart = AnimNow();
}

// The two points have separate jobs: bodyPoint moves the unit's current field, testPoint decides
// whether the stand-up place advances. A body sliding under a low ceiling thus changes its field
// while lastValidField stays behind.
bool CTactUnit::TrackFall(const Vector3& testPoint, const Vector3& bodyPoint)
{
    const auto invalid = [this] {
        // Only the first miss is timed, so the time marks where the bad stretch began. A later
        // good sample does not reset the count here.
        if (fallInfo.invalidPosNum == 0)
            fallInfo.firstInvalidPosTime = AnimNow();
        ++fallInfo.invalidPosNum;
        return false;
    };
    if (!fallInfo.lastValidField.IsSet())
        return invalid();
    const Vector3& last = fallInfo.lastValidPos;
    // The distance is measured from the last valid position, not from the last sample, so slow
    // drift still adds up to a new lookup.
    if (std::fabs(bodyPoint.x - last.x) < 1.0f && std::fabs(bodyPoint.y - last.y) < 1.0f &&
        std::fabs(bodyPoint.z - last.z) < 1.0f)
        return true;
    SFieldId f;
    // Probing from 40 units above the body finds the floor even when the body has sunk slightly
    // into it.
    if (FieldBelow(Vector3(bodyPoint.x, bodyPoint.y, bodyPoint.z + 40.0f), currentData->field, f))
        TakeFallField(StandingPlacement(f, bodyPoint));
    SFieldId g;
    const CPlatformMng* map = Platforms();
    if (FieldBelow(Vector3(testPoint.x, testPoint.y, testPoint.z + 40.0f), fallInfo.lastValidField, g) && map &&
        map->CanCoverField(g, defaultShapeId, CeilingBit(tactCharacter.GetEyeHeight(0)))) {
        fallInfo.lastValidField = g;
        fallInfo.lastValidPos = bodyPoint;
        fallInfo.lastTestingPoint = testPoint;
        return true;
    }
    return invalid();
}

// Tries a placement near the last valid position, then the nearest free field around it. On false,
// out is either the current field (nothing valid remembered) or left untouched, so the caller must
// check the result.
bool CTactUnit::FindStandUpField(SFieldId& out) const
{
    if (!fallInfo.lastValidField.IsSet()) {
        out = currentData->field;
        return false;
    }
    const CPlatformMng* map = Platforms();
    const Vector3& p = fallInfo.lastValidPos;
    SFieldId below = fallInfo.lastValidField;
    FieldBelow(Vector3(p.x, p.y, p.z + 30.0f), fallInfo.lastValidField, below);
    SFieldId placedField;
    if (!map || !map->FindPlacementNearPoint(defaultShapeId, below, p, placedField))
        return false;
    if (CanStandAt(placedField, true)) {
        out = placedField;
        return true;
    }
    CPathMng* paths = m_unitMng ? m_unitMng->GetPaths() : nullptr;
    SFieldId free;
    if (paths && paths->FindNearestFreeField(id, placedField, free)) {
        out = free;
        return true;
    }
    return false;
}

bool CTactUnit::CanGetUp() const
{
    return placed && IsAlive() && falling && fallInfo.canStandUp && !petrified && IsLying() && carriedBy == -1;
}

// Asks for neither life nor the falling flag, unlike CanGetUp, so a dead body can be picked up as
// well.
bool CTactUnit::CanBePickedUp() const
{
    return placed && fallInfo.canStandUp && IsLying() && carriedBy == -1 && carrying == -1;
}

// Two separate cases lead to a drop: a fallen unit that lies uncarried, or health state 3 while
// not yet dead. The inventorySaved flag keeps a second drop from replacing the list saved by the
// first.
bool CTactUnit::NeedsInventoryDrop(bool inventorySaved) const
{
    if (!placed || inventorySaved || (m_stratUnit && m_stratUnit->IsDrone()))
        return false;
    return (falling && fallInfo.canStandUp && IsLying() && carriedBy == -1) || (GetHealthState() == 3 && !dead);
}

void CTactUnit::LinkCarried(int carrierId, bool carried)
{
    CTactUnit* carrier = m_unitMng ? m_unitMng->GetUnit(carrierId) : nullptr;
    if (carried) {
        if (!carrier)
            return;
        carriedBy = carrierId;
        carrier->carrying = id;
        return;
    }
    // The carrier's side is cleared only while it still names this unit, so a carrier that has
    // since taken another one keeps that link.
    if (carrier && carrier->carrying == id)
        carrier->carrying = -1;
    carriedBy = -1;
}

void CTactUnit::StopLying()
{
    if (fallInfo.isFallingOrLying && !falling && IsAlive() && !dead) {
        fallInfo.isFallingOrLying = false;
        fallInfo.canStandUp = false;
    }
}

bool CTactUnit::DropInventory()
{
    CInventory* inventory = m_stratUnit ? m_stratUnit->GetInventory() : nullptr;
    CGroundInventory* ground = m_unitMng ? m_unitMng->GetGroundInventory() : nullptr;
    const CPlatformMng* map = Platforms();
    if (!NeedsInventoryDrop(hasSavedInventory) || !inventory || !ground || !map)
        return false;
    std::vector<SFieldId> fields;
    map->CollectFootprintFields(currentData->field, currentData->shapeId, fields, false);
    // Nothing has been marked as saved yet, so a later call can try again.
    if (fields.empty())
        return false;
    // What the unit carries (hands, belt, backpack) goes; what it wears stays on its body.
    savedInventory.clear();
    // The slot kinds are walked as a number range, so this depends on their order in the enum.
    for (int kind = SLOT_LEFT_HAND; kind <= SLOT_BACKPACK; ++kind)
        while (InventoryItem* entry = inventory->GetSlotItems(kind)) {
            // The record is filled before the item is taken out, since the entry may not outlive
            // that.
            const SSavedItem saved{entry->item ? entry->item->tagId : 0, kind, entry->posX, entry->posY};
            std::unique_ptr<CItem> item = inventory->TakeFirstItem(kind);
            if (!item)
                break;
            ground->DropItemOnRandomField(item, fields, true);
            if (item)
                break;   // the ground took nothing: leave the rest where it is
            savedInventory.push_back(saved);
        }
    hasSavedInventory = true;
    return true;
}

// Each item goes back to its old place, else to another place that fits, else to the ground.
void CTactUnit::RestoreInventory()
{
    CInventory* inventory = m_stratUnit ? m_stratUnit->GetInventory() : nullptr;
    CGroundInventory* ground = m_unitMng ? m_unitMng->GetGroundInventory() : nullptr;
    if (!hasSavedInventory || !inventory || !ground)
        return;
    for (const SSavedItem& saved : savedInventory) {
        std::unique_ptr<CItem> item = ground->RemoveItem(saved.tagId);
        if (!item)
            continue;   // someone took it meanwhile
        if (!inventory->PlaceAt(item, saved.x, saved.y, saved.kind)) {
            int kind = saved.kind, x = 0, y = 0;
            if (inventory->CanPlaceItem(item.get(), x, y, kind, true))
                inventory->PlaceItem(item, kind);
        }
        // A pointer that is still set means that neither placement took the item.
        if (item)
            DropItemToGround(std::move(item));
    }
    savedInventory.clear();
    hasSavedInventory = false;
    if (m_unitMng)
        m_unitMng->SimulatePlayerPlans();
}

// Updates the field alone; the stand-up memory in fallInfo stays as it is, unlike in TrackFall.
void CTactUnit::SyncFieldToModel()
{
    const CPlatformMng* map = Platforms();
    if (!map || !map->IsValidField(currentData->field) || !grData)
        return;
    // The body's position (the model follows the animated body while it lies or falls).
    const Vector3 body = GetModelPosition();
    SFieldId f;
    if (!FieldBelow(Vector3(body.x, body.y, body.z + 30.0f), currentData->field, f))
        return;
    TakeFallField(StandingPlacement(f, body));
}

bool CTactUnit::PlayLandingSound(const Vector3& contact)
{
    const CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr;
    if (!game || !m_stratUnit)
        return false;
    int material = -1;
    if (!game->GetSurfaceMaterial(contact, Vector3(0.0f, 0.0f, -1.0f), 100.0f, material) || material < 0)
        return false;
    m_stratUnit->PlayBodySound(material, -1);
    return true;
}

// Planned events are ignored, since links and items belong to the real state and not to a
// prediction.
void CTactUnit::OnCarryEntryEvent(const CAtomicPlan& entry, int phase, bool planned)
{
    if (planned || !m_unitMng)
        return;
    const CUnitLinkParam* link = entry.GetParam<CUnitLinkParam>(CActionParam::LINK);
    const int other = link ? link->unitId : -1;
    switch (entry.action) {
    case PA_STAND_UP:
        if (phase == 0)
            RestoreInventory();
        else if (phase == 3)
            falling = false;
        break;
    case PA_PICK_UP:
        if (phase == 0 && other >= 0)
            m_unitMng->PickUpUnit(other, id);
        break;
    case PA_PUT_DOWN_CARRIED:
        if (phase == 0 && other >= 0) {
            if (CTactUnit* carried = m_unitMng->GetUnit(other))
                m_unitMng->KnockDown(other, carried->GetModelPosition(), 0.0f, true);
        } else if (phase == 2 && other >= 0) {
            m_unitMng->PutDownUnit(other, id);
        }
        break;
    case PA_LIFTED:
    case PA_CARRIED:
        // Being carried never ends, so its middle never comes: the links are set at its start, and
        // already at the start of the lift, so that a unit in the carrier's arms is not knocked
        // down or picked up by another meanwhile.
        if (phase == 0 && other >= 0)
            LinkCarried(other, true);
        break;
    case PA_PUT_DOWN:
        // The carrier is taken from carriedBy rather than from the entry's parameter, and the id
        // is passed by value, so clearing the member inside is harmless.
        if (phase == 2)
            LinkCarried(carriedBy, false);
        break;
    default:
        break;
    }
}
