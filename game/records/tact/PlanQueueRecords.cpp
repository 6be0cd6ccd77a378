// Records of a unit's plan: the queue ("TactUnit" under the unit's key "plan"), its entries
// ("CAtomicPlan") and the action parameters an entry owns: "CActionParam" (the base every parameter
// writes as "actionParam"), "CAttackParam", the door's "CUseDoorParam", the fall's (also written as
// "CUseDoorParam") and the equip transaction's (written as "CAttackParam"). The entry's action
// decides which parameter key follows "action", so each type name reads back under the key it was
// written with. Saved-game content only.
//
// A load checks what the plan stepping relies on: a negative begin index or size, or an action
// outside the known codes, fails the load (reported); a loaded length of 0 or less becomes 1.

#include "game/records/tact/TactRecordKeys.h"
#include "game/units/unit/AtomicPlan.h"
#include "olk/LogFacility.h"

using namespace reckey;

int CActionParam::LoadSaveBase(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CActionParam", fieldName, mask, [&] {
        int32_t last = PeekNextId();
        RECORD_KEY(Int(flags, stream, "lastId", last));
        if (flags & lsLoad)
            SetNextId(last);
        RECORD_KEY(Int(flags, stream, "id", id));
        // The counter stays above every parameter read, so that no new parameter takes the id
        // of one that came from the save.
        if ((flags & lsLoad) && id >= PeekNextId() && id < 0x7fffffff) {
            OLK_REPORT("saved action parameter %d at or above the id counter %d; the counter is raised\n", id,
                       PeekNextId());
            SetNextId(id + 1);
        }
        int32_t type = kind;
        RECORD_KEY(Int(flags, stream, "type", type));
        return 0;
    });
}

int CAttackParam::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAttackParam", fieldName, mask, [&] {
        RECORD_KEY(LoadSaveBase(flags, stream, "actionParam", mask));
        RECORD_KEY(Int(flags, stream, "toDo", toDo));
        RECORD_KEY(Int(flags, stream, "targetUnitId", targetUnitId));
        RECORD_KEY(targetField.LoadSave(flags, stream, "targetField", lsmState));
        RECORD_KEY(Vec3(flags, stream, "targetPoint", targetPoint));
        RECORD_KEY(Vec3(flags, stream, "dirPoint", dirPoint));
        if (flags & lsLoad)
            RECORD_KEY(LoadSimpleTypeField(flags, stream, "aimMode", &aimMode));
        else
            RECORD_KEY(SaveSimpleTypeField(flags, stream, "aimMode", &aimMode));
        RECORD_KEY(Bool(flags, stream, "registered", registered));
        RECORD_KEY(Bool(flags, stream, "hit", hit));
        RECORD_KEY(Int(flags, stream, "pelletCount", pelletCount));
        RECORD_KEY(Int(flags, stream, "round", round));
        RECORD_KEY(Int(flags, stream, "hitTargetUnitId", hitTargetUnitId));
        RECORD_KEY(Int(flags, stream, "matId", matId));
        RECORD_KEY(Bool(flags, stream, "twoWeaponsUsed", twoWeaponsUsed));
        RECORD_KEY(Bool(flags, stream, "criticalHit", criticalHit));
        RECORD_KEY(Int(flags, stream, "slowProjId", slowProjId));
        return 0;
    });
}

int CEquipParam::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAttackParam", fieldName, mask, [&] {
        RECORD_KEY(LoadSaveBase(flags, stream, "actionParam", mask));
        RECORD_KEY(transaction.LoadSave(flags, stream, "transaction", lsmState));
        RECORD_KEY(Bool(flags, stream, "isReload", reload));
        return 0;
    });
}

int CUseDoorParam::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CUseDoorParam", fieldName, mask, [&] {
        RECORD_KEY(LoadSaveBase(flags, stream, "actionParam", mask));
        RECORD_KEY(Bool(flags, stream, "open", open));
        RECORD_KEY(Int(flags, stream, "doorId", doorId));
        return 0;
    });
}

int CFallParam::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CUseDoorParam", fieldName, mask, [&] {
        RECORD_KEY(LoadSaveBase(flags, stream, "actionParam", mask));
        RECORD_KEY(Int(flags, stream, "hitBoneId", hitBoneId));
        RECORD_KEY(Vec3(flags, stream, "sourceOfImpulse", sourceOfImpulse));
        RECORD_KEY(Flt(flags, stream, "strengthOfImpulse", strengthOfImpulse));
        return 0;
    });
}

namespace {

// The parameter slot of an entry ("PTR" 1 and the record, or "PTR" 0). A load reads into the held
// parameter when it is of the kind the action names, else into a new one; a save writes "PTR" 0
// for a parameter of another kind than the action names (it could not be read back).
template <class T>
int ParamSlot(int flags, CMDSStream* stream, const char* key, std::unique_ptr<CActionParam>& param, int kind, int mask)
{
    if (flags & lsLoad) {
        bool set = false;
        RECORD_KEY(mdsrec::ReadSlotHead(stream, set));
        if (!set) {
            param.reset();
            return 0;
        }
        if (!param || param->kind != kind)
            param = std::make_unique<T>();
        return static_cast<T*>(param.get())->LoadSave(flags, stream, key, mask);
    }
    if (!(flags & lsSave))
        return MDS_NO_DIRECTION;
    T* held = param && param->kind == kind ? static_cast<T*>(param.get()) : nullptr;
    return SavePointerField(flags, stream, key, held, mask);
}

}   // namespace

int CAtomicPlan::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CAtomicPlan", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "timeStart", timeStart));
        RECORD_KEY(Int(flags, stream, "timeLength", timeLength));
        RECORD_KEY(Int(flags, stream, "action", action));
        if ((flags & lsLoad) && (action < 0 || action >= PA_COUNT)) {
            OLK_REPORT("saved plan entry with the unknown action %d\n", action);
            return int(MDS_ELEMENT_FAILED);
        }
        if (action == PA_EQUIP)
            RECORD_KEY(ParamSlot<CEquipParam>(flags, stream, "equipParam", param, CActionParam::EQUIP, mask));
        else if (action == PA_USE_DOOR)
            RECORD_KEY(ParamSlot<CUseDoorParam>(flags, stream, "useDoorParam", param, CActionParam::DOOR, mask));
        else if (action == PA_FALL)
            RECORD_KEY(ParamSlot<CFallParam>(flags, stream, "fallParam", param, CActionParam::FALL, mask));
        else if (action >= PA_RAISE_WEAPON && action <= PA_USE_END)
            RECORD_KEY(ParamSlot<CAttackParam>(flags, stream, "attackParam", param, CActionParam::ATTACK, mask));
        else if ((flags & lsLoad) && action < PA_LIFTED)
            param.reset();   // the carry entries get their link back from the unit (ResolveUnitLinks)
        RECORD_KEY(stance.LoadSave(flags, stream, "stance", lsmState));
        RECORD_KEY(prevStance.LoadSave(flags, stream, "prevStance", lsmState));
        RECORD_KEY(Bool(flags, stream, "headAction", headAction));
        RECORD_KEY(Bool(flags, stream, "autoRepeat", autoRepeat));
        RECORD_KEY(field.LoadSave(flags, stream, "field", lsmState));
        RECORD_KEY(targetField.LoadSave(flags, stream, "targetField", lsmState));
        RECORD_KEY(Int(flags, stream, "shapeId", shapeId));
        RECORD_KEY(Int(flags, stream, "prevShapeId", prevShapeId));
        if ((flags & lsLoad) && timeLength <= 0)
            timeLength = 1;
        return 0;
    });
}

int CAtomicPlanQueue::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "TactUnit", fieldName));
    int32_t begin = m_begin;
    int32_t size = Size();
    RECORD_KEY(Int(flags, stream, "beginIndex", begin));
    RECORD_KEY(Int(flags, stream, "size", size));
    if (flags & lsLoad) {
        if (begin < 0 || size < 0 || size > 0x7fffffff - begin) {
            OLK_REPORT("saved plan with begin index %d and size %d\n", begin, size);
            return MDS_ELEMENT_FAILED;
        }
        // The entries are read in place one by one; a size beyond the input fails at the first
        // missing entry rather than making room for all of them first.
        Clear();
        m_begin = begin;
        m_head = 0;
        for (int32_t i = 0; i < size; ++i) {
            m_entries.emplace_back();
            if (const int result = m_entries.back().LoadSave(flags, stream, "atomicPlans[i]", lsmState); result != 0) {
                OLK_REPORT("saved plan ends at entry %d of %d\n", i, size);
                return result;
            }
        }
        Changed();
    } else if (flags & lsSave) {
        for (size_t k = m_head; k < m_entries.size(); ++k)
            RECORD_KEY(m_entries[k].LoadSave(flags, stream, "atomicPlans[i]", lsmState));
    } else {
        return MDS_NO_DIRECTION;
    }
    return Close(flags, stream, "TactUnit");
}
