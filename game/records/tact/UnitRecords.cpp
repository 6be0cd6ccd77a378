// Records of the tactical units: "UnitMng" with its slots, units, screen infos, squad slots,
// relations, shapes and selections; "TactUnit" with its plan queue (PlanQueueRecords.cpp), its
// animation planners ("humanoidAnimPlanner", "nonHumanoidAnimPlanner"), its attack infos, its
// statistics ("CTactCharacter", TactCharacterRecords.cpp) and its perception ("CVisibilityManager"),
// "UnitPredictData", "SStance", "GrData", "HitParameters", "SUnitInfo", "SUnitChanceInfo",
// "SFallInfo", "SlotInfo2", "CShape", "SCircle" and "CSelection". Saved-game content only. The
// squad slots, the relations, the seven chances and the saved selection groups are fixed-count
// arrays; squad slot 0's colours stand in a slot of their own. A load checks what the rest of the
// game relies on: a value that would index out of bounds or name no unit falls back to "none"
// (reported), a structure that cannot stand (an unknown action, a missing unit, a count other than
// the program's) fails the load.
//
// Keys of this program's own that keep state the game needs beyond the common ones: "carriedBy"
// and "carrying" of a unit, "linkParam" of the carry actions 26 to 30 and "lying" in "SFallInfo".

#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"
#include "game/items/CInventory.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/records/tact/TactRecordKeys.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "game/units/manager/CUnitMng.h"
#include "olk/LogFacility.h"

#include <algorithm>

using namespace reckey;

namespace {

// ---- the unit's animation planners

// One planner slot ("PTR" 1 with the planner's record, or 0). A save writes the body's planner in
// the slot of its kind. A load reads a filled slot into the body's planner of that kind, in place,
// or else into a new planner without a body, handed back in `read`; an empty slot changes nothing
// (the body keeps the planner it animates with).
template <class Planner>
int PlannerSlot(int flags, CMDSStream* stream, const char* key, int mask, CTactUnit& unit,
                std::unique_ptr<Planner>& read)
{
    Planner* held = unit.animation ? dynamic_cast<Planner*>(unit.animation->GetPlanner()) : nullptr;
    if (!(flags & lsLoad))
        return SavePointerField(flags, stream, key, held, mask);
    bool set = false;
    RECORD_KEY(mdsrec::ReadSlotHead(stream, set));
    if (!set)
        return 0;
    if (held)
        return held->LoadSave(flags, stream, key, mask);
    auto fresh = std::make_unique<Planner>(nullptr, nullptr);
    RECORD_KEY(fresh->LoadSave(flags, stream, key, mask));
    read = std::move(fresh);
    return 0;
}

// "humanoidAnimPlanner" and "nonHumanoidAnimPlanner". A unit that read a planner it had no body
// planner for takes it (the one of the unit's kind when both slots were filled); the planner gets
// the body's subject when the body is shown.
int PlannerRecords(int flags, CMDSStream* stream, int mask, CTactUnit& unit)
{
    std::unique_ptr<TactHumanoidAnimPlanner> human;
    std::unique_ptr<TactNonHumanoidAnimPlanner> creature;
    RECORD_KEY(PlannerSlot(flags, stream, "humanoidAnimPlanner", mask, unit, human));
    RECORD_KEY(PlannerSlot(flags, stream, "nonHumanoidAnimPlanner", mask, unit, creature));
    std::unique_ptr<CAnimPlanner> taken;
    if (human && (unit.isHumanoid || !creature))
        taken = std::move(human);
    else if (creature)
        taken = std::move(creature);
    if (taken) {
        if (!unit.animation)
            unit.animation = std::make_unique<CTactUnitAnimation>(unit);
        unit.animation->AdoptPlanner(std::move(taken));
    }
    return 0;
}

// An owned part of the unit in its slot: "PTR" 1 and its record, or 0. A load that finds the slot
// empty makes the part first; "PTR" 0 deletes it, and the unit, which cannot go without the part,
// gets a new one (reported).
template <class T>
int PartSlot(int flags, CMDSStream* stream, const char* key, std::unique_ptr<T>& part, int mask, int unitId)
{
    RECORD_KEY(LoadSavePointerField(flags, stream, key, part, mask));
    if ((flags & lsLoad) && !part) {
        OLK_REPORT("saved unit %d has no %s; it gets a new one\n", unitId, key);
        part = std::make_unique<T>();
    }
    return 0;
}

// A slot whose object the unit does not keep from a save: the unit's saved inventory is its own
// list. The unit writes the slot empty; one read filled is read whole and dropped.
template <class T>
int DroppedSlot(int flags, CMDSStream* stream, const char* key, int mask)
{
    std::unique_ptr<T> read;
    if (flags & lsLoad)
        return LoadPointerField(flags, stream, key, read, mask);
    return SavePointerField<T>(flags, stream, key, nullptr, mask);
}

// "plan": the unit's plan queue in its slot, read in place. A unit cannot go without a plan to run,
// so "PTR" 0 fails the unit (reported).
int PlanSlot(int flags, CMDSStream* stream, int mask, CTactUnit& unit)
{
    if (!(flags & lsLoad))
        return SavePointerField(flags, stream, "plan", unit.plan.get(), mask);
    bool set = false;
    RECORD_KEY(mdsrec::ReadSlotHead(stream, set));
    if (!set) {
        OLK_REPORT("saved unit has no plan\n");
        return MDS_ELEMENT_FAILED;
    }
    return unit.plan->LoadSave(flags, stream, "plan", mask);
}

// "buildingNodeInfo": the building the unit stands in, written with its subtree. The node belongs
// to the node tree, so a load never reads into it: a filled slot is read into a node of the unit's
// own, held until the tree's node takes its place after the load; "PTR" 0 leaves the unit outside.
int BuildingSlot(int flags, CMDSStream* stream, int mask, CTactUnit& unit)
{
    if (!(flags & lsLoad))
        return SavePointerField(flags, stream, "buildingNodeInfo", unit.buildingNodeInfo, mask);
    std::unique_ptr<CNodeInfoBuilding> read;
    RECORD_KEY(LoadPointerField(flags, stream, "buildingNodeInfo", read, mask));
    unit.buildingNodeInfo = read.get();
    unit.readBuildingNodeInfo = std::move(read);
    return 0;
}

struct SCircleRecord
{
    SCircle circle;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
    {
        return StateRecord(flags, stream, "SCircle", fieldName, mask, [&] {
            RECORD_KEY(Vec3(flags, stream, "dist_from_main", circle.dist_from_main));
            return Flt(flags, stream, "radius", circle.radius);
        });
    }
};

// The unit's AI, an owned slot reloaded in place. A save whose slot is empty leaves the unit with a
// fresh AI of its own (logged): a unit always has one to tick and to save.
int AISlot(int flags, CMDSStream* stream, int mask, CTactUnit& unit)
{
    if (!(flags & lsLoad))
        return SavePointerField(flags, stream, "AI", unit.AI.get(), mask);
    RECORD_KEY(LoadPointerField(flags, stream, "AI", unit.AI, mask, [&] { return std::make_unique<CUnitAI>(&unit); }));
    if (!unit.AI) {
        olk::CAssertReturnScope scope;
        OLK_REPORT("saved unit %d without its AI; it gets a new one\n", unit.id);
        unit.AI = std::make_unique<CUnitAI>(&unit);
    }
    unit.AI->SetOwner(&unit);
    return 0;
}

}   // namespace

int SStance::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "SStance", fieldName));
    RECORD_KEY(Int(flags, stream, "stand", stand));
    RECORD_KEY(Int(flags, stream, "attack", attack));
    RECORD_KEY(Int(flags, stream, "move", move));
    RECORD_KEY(Int(flags, stream, "dir", dir));
    RECORD_KEY(Int(flags, stream, "moveStyle", moveStyle));
    return Close(flags, stream, "SStance");
}

int UnitPredictData::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "UnitPredictData", fieldName));
    RECORD_KEY(field.LoadSave(flags, stream, "field", mask));
    RECORD_KEY(targetField.LoadSave(flags, stream, "targetField", mask));
    RECORD_KEY(stance.LoadSave(flags, stream, "stance", mask));
    RECORD_KEY(Int(flags, stream, "planTick", planTick));
    RECORD_KEY(Int(flags, stream, "tick", tick));
    RECORD_KEY(Int(flags, stream, "planIndex", planIndex));
    RECORD_KEY(Int(flags, stream, "action", action));
    RECORD_KEY(Int(flags, stream, "shapeId", shapeId));
    return Close(flags, stream, "UnitPredictData");
}

int SHitParameters::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "HitParameters", fieldName));
    RECORD_KEY(Vec3(flags, stream, "force", force));
    RECORD_KEY(Int(flags, stream, "boneId", boneId));
    RECORD_KEY(Vec3(flags, stream, "point", point));
    RECORD_KEY(Int(flags, stream, "start", start));
    RECORD_KEY(Int(flags, stream, "stop", stop));
    return Close(flags, stream, "HitParameters");
}

int GrData::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "GrData", fieldName));
    RECORD_KEY(Bool(flags, stream, "interpolatePos", interpolatePos));
    RECORD_KEY(Vec3(flags, stream, "actionBeginPos", actionBeginPos));
    RECORD_KEY(Vec3(flags, stream, "actionMove", actionMove));
    RECORD_KEY(Vec3(flags, stream, "pos", pos));
    RECORD_KEY(Vec3(flags, stream, "selectionPos", selectionPos));
    RECORD_KEY(Flt(flags, stream, "directionAngle", directionAngle));
    RECORD_KEY(Int(flags, stream, "mmModelNodeId", mmModelNodeId));
    RECORD_KEY(Vec3(flags, stream, "drawFirePos1", drawFirePos1));
    RECORD_KEY(Vec3(flags, stream, "drawFirePos2", drawFirePos2));
    RECORD_KEY(Bool(flags, stream, "drawFire", drawFire));
    RECORD_KEY(hitParameters.LoadSave(flags, stream, "hitParameters", mask));
    return Close(flags, stream, "GrData");
}

int SUnitChanceInfo::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SUnitChanceInfo", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "chanceWithOcclusion", chanceWithOcclusion));
        RECORD_KEY(Int(flags, stream, "chance", chance));
        return Bool(flags, stream, "isTarget", isTarget);
    });
}

// The seven chance entries stand under the key "chance", each framed with it, loaded in place.
int SUnitInfo::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SUnitInfo", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "posx", posx));
        RECORD_KEY(Int(flags, stream, "posy", posy));
        RECORD_KEY(Flt(flags, stream, "posz", posz));
        RECORD_KEY(Bool(flags, stream, "visible", visible));
        RECORD_KEY(Int(flags, stream, "unitId", unitId));
        return LoadSaveFixedRecordArrayField(flags, stream, "chance", chance, mask, SLOTS);
    });
}

int SFallInfo::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "SFallInfo", fieldName));
    RECORD_KEY(lastValidField.LoadSave(flags, stream, "lastValidField", lsmState));
    RECORD_KEY(Vec3(flags, stream, "lastValidPos", lastValidPos));
    RECORD_KEY(Vec3(flags, stream, "lastTestingPoint", lastTestingPoint));
    RECORD_KEY(Int(flags, stream, "invalidPosNum", invalidPosNum));
    RECORD_KEY(Bool(flags, stream, "isFallingOrLying", isFallingOrLying));
    RECORD_KEY(Bool(flags, stream, "canStandUpAfterFall", canStandUp));
    RECORD_KEY(fieldAfterFall.LoadSave(flags, stream, "fieldAfterFall", lsmState));
    RECORD_KEY(Int(flags, stream, "dirAfterFall", dirAfterFall));
    RECORD_KEY(Int(flags, stream, "fallStart", fallStart));
    RECORD_KEY(Int(flags, stream, "firstInvalidPosTime", firstInvalidPosTime));
    RECORD_KEY(Bool(flags, stream, "lying", lying));
    if ((flags & lsLoad) && (dirAfterFall < 0 || dirAfterFall > 7)) {
        OLK_REPORT("saved fall direction %d\n", dirAfterFall);
        dirAfterFall = 0;
    }
    return Close(flags, stream, "SFallInfo");
}

int CTactUnit::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    HeldStream held(recordStream, stream);
    RECORD_KEY(Open(flags, stream, "TactUnit", fieldName));
    RECORD_KEY(PlanSlot(flags, stream, mask, *this));
    RECORD_KEY(Int(flags, stream, "id", id));
    RECORD_KEY(Int(flags, stream, "stratId", stratId));
    RECORD_KEY(Int(flags, stream, "slot", slot));
    RECORD_KEY(PartSlot(flags, stream, "grData", grData, mask, id));
    RECORD_KEY(PartSlot(flags, stream, "currentData", currentData, mask, id));
    RECORD_KEY(Int(flags, stream, "lastUpdateTime", lastUpdateTime));
    RECORD_KEY(fallInfo.LoadSave(flags, stream, "fallInfo", mask));
    RECORD_KEY(Bool(flags, stream, "placed", placed));
    RECORD_KEY(Bool(flags, stream, "dead", dead));
    RECORD_KEY(Bool(flags, stream, "untouchable", untouchable));
    RECORD_KEY(Int(flags, stream, "newEnemy", newEnemy));
    RECORD_KEY(Int(flags, stream, "defaultShapeId", defaultShapeId));
    RECORD_KEY(Int(flags, stream, "planingStanceMode", planingStanceMode));
    RECORD_KEY(Int(flags, stream, "planingAimMode", planingAimMode));
    RECORD_KEY(Int(flags, stream, "actSquad", actSquad));
    RECORD_KEY(Int(flags, stream, "origSquad", origSquad));
    RECORD_KEY(LoadSaveVector4Field(flags, stream, "color", color));
    RECORD_KEY(LoadSaveVector4Field(flags, stream, "activeColor", activeColor));
    RECORD_KEY(Int(flags, stream, "find_idx", find_idx));
    RECORD_KEY(Int(flags, stream, "lastNonchangedPlan", lastNonchangedPlan));
    RECORD_KEY(Bool(flags, stream, "falling", falling));
    RECORD_KEY(Bool(flags, stream, "petrified", petrified));
    RECORD_KEY(Bool(flags, stream, "isEventUnit", isEventUnit));
    RECORD_KEY(Bool(flags, stream, "unPlaceRequested", unPlaceRequested));
    RECORD_KEY(BuildingSlot(flags, stream, mask, *this));
    RECORD_KEY(unitInfo.LoadSave(flags, stream, "unitInfo", mask));
    RECORD_KEY(Bool(flags, stream, "isUnderCursor", isUnderCursor));
    RECORD_KEY(DroppedSlot<CInventory>(flags, stream, "savedInventory", mask));
    RECORD_KEY(Bool(flags, stream, "isHumanoid", isHumanoid));
    RECORD_KEY(PlannerRecords(flags, stream, mask, *this));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "attackInfos", attackInfos, mask, true));
    RECORD_KEY(Int(flags, stream, "numValidAttackInfos", numValidAttackInfos));
    RECORD_KEY(Int(flags, stream, "maxAttackInfoNumber", maxAttackInfoNumber));
    RECORD_KEY(Int(flags, stream, "maxAttackInfoChanceOcclusion", maxAttackInfoChanceOcclusion));
    RECORD_KEY(Int(flags, stream, "maxAttackInfoChance", maxAttackInfoChance));
    RECORD_KEY(Bool(flags, stream, "attackInfosIsTarget", attackInfosIsTarget));
    RECORD_KEY(auraManager.LoadSave(flags, stream, "auraManager", mask));
    RECORD_KEY(auraCaster.LoadSave(flags, stream, "auraCaster", mask));
    RECORD_KEY(tactCharacter.LoadSave(flags, stream, "tactCharacter", mask));
    RECORD_KEY(visibility.LoadSave(flags, stream, "visibilityManager", mask));
    RECORD_KEY(mindControler.LoadSave(flags, stream, "mindControler", mask));
    RECORD_KEY(Int(flags, stream, "carriedBy", carriedBy));
    RECORD_KEY(Int(flags, stream, "carrying", carrying));
    RECORD_KEY(AISlot(flags, stream, mask, *this));
    // A placed unit's body follows its keys, inside its record.
    if (flags & lsLoad)
        ReadAnimationState();
    else if (flags & lsSave)
        WriteAnimationState();
    RECORD_KEY(Close(flags, stream, "TactUnit"));
    if (flags & lsLoad) {
        currentData->owner = this;
        if (!plan->IsValid(currentData->planIndex)) {
            OLK_REPORT("saved unit %d runs plan entry %d outside its plan\n", id, currentData->planIndex);
            currentData->planIndex = plan->Begin();
        }
        if (slot < -1 || slot > 6) {
            OLK_REPORT("saved unit %d in squad slot %d\n", id, slot);
            slot = -1;
        }
    }
    return 0;
}

// The mask's cells follow the circles; a load makes the buffer of width x height cells from the
// two values just read, after checking that the input left can hold that many.
int CUnitShape::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    std::vector<SCircleRecord> list;
    for (const SCircle& c : circles)
        list.push_back(SCircleRecord{c});
    RECORD_KEY(Open(flags, stream, "CShape", fieldName));
    RECORD_KEY(Int(flags, stream, "width", width));
    RECORD_KEY(Int(flags, stream, "height", height));
    RECORD_KEY(Int(flags, stream, "mainX", mainX));
    RECORD_KEY(Int(flags, stream, "mainY", mainY));
    RECORD_KEY(Int(flags, stream, "opMainX", opMainX));
    RECORD_KEY(Int(flags, stream, "opMainY", opMainY));
    RECORD_KEY(Bool(flags, stream, "simple", simple));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "circles", list, mask, true));
    if (flags & lsLoad) {
        const int64_t cells = int64_t(width) * int64_t(height);
        Loader* reader = mdsrec::ReaderOf(stream);
        // Each cell takes at least two bytes of text ("0 ").
        if (width < 0 || height < 0 || !reader || cells > int64_t(mdsrec::InputLeft(*reader)) / 2) {
            OLK_REPORT("saved footprint shape of %d x %d cells is larger than its record\n", width, height);
            return MDS_ELEMENT_FAILED;
        }
        this->mask.assign(size_t(cells), 0);
    }
    RECORD_KEY(LoadSaveFixedIntArrayField(flags, stream, "mask", this->mask.data(), mask,
                                          int(this->mask.size())));
    RECORD_KEY(Close(flags, stream, "CShape"));
    if (flags & lsLoad) {
        circles.clear();
        for (const SCircleRecord& c : list)
            circles.push_back(c.circle);
        const bool inside = IsUsable() && mainX >= 0 && mainX < width && mainY >= 0 && mainY < height &&
                            opMainX >= 0 && opMainX < width && opMainY >= 0 && opMainY < height;
        if (!inside) {
            OLK_REPORT("saved footprint shape of %d x %d cells does not hold its grid\n", width, height);
            return MDS_ELEMENT_FAILED;
        }
    }
    return 0;
}

int SlotInfo2::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "SlotInfo2", fieldName, mask, [&] {
        RECORD_KEY(LoadSaveVector4Field(flags, stream, "color", color));
        return LoadSaveVector4Field(flags, stream, "activeColor", activeColor);
    });
}

int CSelection::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    HeldStream held(recordStream, stream);
    std::vector<int> ids(unitsIds.begin(), unitsIds.end());
    RECORD_KEY(Open(flags, stream, "CSelection", fieldName));
    RECORD_KEY(IntArray(flags, stream, "unitsIds", ids, true));
    RECORD_KEY(Close(flags, stream, "CSelection"));
    if (flags & lsLoad)
        unitsIds.assign(ids.begin(), ids.end());
    return 0;
}

// "slotInfo" is a slot over squad slot 0's colours alone: always written set, read in place, and
// a slot read as empty changes nothing. Slots 1 to 6 keep their colours.
int CUnitMng::LoadSaveKeys(int flags, CMDSStream* stream, int mask)
{
    RECORD_KEY(LoadSaveFixedPointerField(flags, stream, "slotInfo", &m_slotInfo[0], mask));
    RECORD_KEY(Int(flags, stream, "missionPhase", m_missionPhase));
    RECORD_KEY(LoadSavePointerArrayField(flags, stream, "units", m_units, mask, true));
    if (flags & lsLoad)
        for (size_t i = 0; i < m_units.size(); ++i)
            if (!m_units[i]) {
                OLK_REPORT("saved unit list has no unit at %d\n", int(i));
                return MDS_ELEMENT_FAILED;
            }
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "unitInfoVec", m_unitInfoVec, mask, true));
    RECORD_KEY(LoadSaveFixedIntArrayField(flags, stream, "squad", m_slots, mask, SLOTS));
    RECORD_KEY(LoadSaveFixedIntArrayField(flags, stream, "relations", &m_relations[0][0], mask, SIDES * SIDES));
    RECORD_KEY(Bool(flags, stream, "unitCountLocked", m_unitCountLocked));
    RECORD_KEY(LoadSavePointerArrayField(flags, stream, "shapes", m_shapes, mask, true));
    RECORD_KEY(m_selection.LoadSave(flags, stream, "playerSelection", mask));
    return LoadSaveFixedRecordArrayField(flags, stream, "savedPlayerSelection", m_saved, mask, GROUPS);
}

int CUnitMng::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (flags & lsLoad) {
        m_unitCountLocked = false;
        UnplaceAllUnits();
        m_loading = true;
    }
    RECORD_KEY(Open(flags, stream, "UnitMng", fieldName));
    const int result = LoadSaveKeys(flags, stream, mask);
    if (flags & lsLoad) {
        m_loading = false;
        if (result != 0) {
            OLK_REPORT("saved unit manager does not read (%d): a count, a key or a unit is not as this game has it\n",
                       result);
            // A half-read list must not leave placed units behind for the destructor.
            for (auto& u : m_units)
                if (u)
                    u->placed = false;
            return result;
        }
    } else if (result != 0) {
        return result;
    }
    RECORD_KEY(Close(flags, stream, "UnitMng"));
    if (flags & lsLoad)
        AfterLoad();
    return 0;
}

void CUnitMng::AfterLoad()
{
    InvalidatePlanBoxes();
    for (int s = 0; s < SLOTS; ++s)
        if (m_slots[s] != -1 && !IsValidUnitId(m_slots[s])) {
            OLK_REPORT("saved squad slot %d names no unit (%d)\n", s, m_slots[s]);
            m_slots[s] = -1;
        }
    for (size_t i = 0; i < m_units.size(); ++i) {
        CTactUnit& u = *m_units[i];
        u.Bind(this);
        if (u.id != int(i)) {
            OLK_REPORT("saved unit %d stands at %d in the list\n", u.id, int(i));
            u.id = int(i);
        }
        if (u.carriedBy != -1 && !IsValidUnitId(u.carriedBy)) {
            OLK_REPORT("saved unit %d carried by no unit (%d)\n", u.id, u.carriedBy);
            u.carriedBy = -1;
        }
        if (u.carrying != -1 && !IsValidUnitId(u.carrying)) {
            OLK_REPORT("saved unit %d carrying no unit (%d)\n", u.id, u.carrying);
            u.carrying = -1;
        }
        u.GetPlan().owner = &u;
        u.GetPlan().ResolveUnitLinks();
        u.visibility.FitTablesAfterLoad();
        const size_t infos = u.attackInfos.size();
        std::erase_if(u.attackInfos, [this](const CAttackInfo& i) { return !IsValidUnitId(i.fromUnitId); });
        if (u.attackInfos.size() != infos)
            OLK_REPORT("saved unit %d aimed at by unknown units\n", u.id);
    }
    // A carry link holds only when both units name each other.
    for (const auto& unit : m_units) {
        CTactUnit& u = *unit;
        if (u.carriedBy != -1 && m_units[size_t(u.carriedBy)]->carrying != u.id) {
            OLK_REPORT("saved unit %d carried by %d, which does not carry it\n", u.id, u.carriedBy);
            m_units[size_t(u.carriedBy)]->carrying = -1;
            u.carriedBy = -1;
        }
        if (u.carrying != -1 && m_units[size_t(u.carrying)]->carriedBy != u.id) {
            OLK_REPORT("saved unit %d carrying %d, which is not carried by it\n", u.id, u.carrying);
            m_units[size_t(u.carrying)]->carriedBy = -1;
            u.carrying = -1;
        }
    }
    m_selection.SetOwner(this);
    if (m_selection.Normalise())
        OLK_REPORT("saved selection held unknown or repeated units\n");
    for (CSelection& s : m_saved) {
        s.SetOwner(this);
        if (s.Normalise())
            OLK_REPORT("saved selection group held unknown or repeated units\n");
    }
    BindItemRules();
}
