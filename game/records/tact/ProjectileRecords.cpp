// Records of the attacks under way: "CProjectileMng" with its registrations ("CAttackReg" with
// "SAccuracyData") and its two lists of slow projectiles ("TSlowProjKeyVal" holding a
// "CSlowProjectile" with its "SlowProjData"), and a unit's attack infos ("CAttackInfo"). Saved-game content only. A load puts the projectile
// lists right (each key its projectile's id, ascending, no doubles) and raises the id counter above
// every loaded id, reporting what it changed; the links are made in FixUpAfterLoad.

#include "game/records/tact/TactRecordKeys.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/items/CItem.h"
#include "game/units/combat/CSlowProjectile.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>

using namespace reckey;

// The block has no switch of its own: the mask parameter is left unnamed and ignored, so the four
// values are written or read whenever the owning registration is. The order of the keys is the
// layout of the record, and saving and loading share it because the same calls run in both
// directions.
int SAccuracyData::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int)
{
    RECORD_KEY(Open(flags, stream, "SAccuracyData", fieldName));
    RECORD_KEY(Flt(flags, stream, "_A", _A));
    RECORD_KEY(Flt(flags, stream, "_k", _k));
    RECORD_KEY(Flt(flags, stream, "range", range));
    RECORD_KEY(Flt(flags, stream, "accuracy", accuracy));
    return Close(flags, stream, "SAccuracyData");
}

// Unlike the accuracy block, this record tests the mask before it opens anything. Without state
// content it returns success and leaves the stream where it was, so neither a header nor an end
// mark is written or expected.
int CAttackInfo::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    RECORD_KEY(Open(flags, stream, "CAttackInfo", fieldName));
    RECORD_KEY(Int(flags, stream, "fromAttackParamId", fromAttackParamId));
    RECORD_KEY(Int(flags, stream, "fromUnitId", fromUnitId));
    RECORD_KEY(Int(flags, stream, "fromTick", fromTick));
    RECORD_KEY(Bool(flags, stream, "show", show));
    RECORD_KEY(Int(flags, stream, "number", number));
    RECORD_KEY(Int(flags, stream, "numberForUnit", numberForUnit));
    RECORD_KEY(Int(flags, stream, "chanceToHit", chanceToHit));
    RECORD_KEY(Int(flags, stream, "chanceToHitWithOcclusion", chanceToHitWithOcclusion));
    RECORD_KEY(Bool(flags, stream, "target", target));
    return Close(flags, stream, "CAttackInfo");
}

// A registration either owns its attack parameter or points at one held by a plan entry, and
// fromAttackParamId tells which. With id 0 the parameter is nested here as a pointer slot; with an
// id such as 42 only the number is stored and no "attackParam" key follows.
int CAttackReg::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "CAttackReg", fieldName));
    RECORD_KEY(Int(flags, stream, "fromAttackParamId", fromAttackParamId));
    // The id has to be read before this test, because on a load the value from the stream decides
    // whether an "attackParam" slot comes next. Moving the key below the branch would make the
    // load choose by the old member value.
    if (fromAttackParamId == 0) {
        if (flags & lsLoad) {
            // The parameter is read into a local owner first and handed over only after the read
            // succeeded, so a failed read frees it here and leaves the registration's parameter
            // untouched.
            std::unique_ptr<CAttackParam> param;
            RECORD_KEY(LoadPointerField(flags, stream, "attackParam", param, mask));
            SetOwnedParam(std::move(param));
        } else {
            RECORD_KEY(SavePointerField(flags, stream, "attackParam", attackParam, mask));
        }
    } else if (flags & lsLoad) {
        SetBorrowedParam(nullptr);   // found in the shooter's plan after the load
    }
    RECORD_KEY(Int(flags, stream, "fromUnitId", fromUnitId));
    // The cast is part of the key's text, here and at "(int&)bodyPart". It belongs to the record
    // format, so tidying the spelling would change what saves contain.
    RECORD_KEY(Int(flags, stream, "(int&)shshooter", shshooter));
    RECORD_KEY(Int(flags, stream, "recoil", recoil));
    RECORD_KEY(Int(flags, stream, "roundCount", roundCount));
    RECORD_KEY(Bool(flags, stream, "explosion", explosion));
    RECORD_KEY(Bool(flags, stream, "melee", melee));
    RECORD_KEY(fromField.LoadSave(flags, stream, "fromField", mask));
    RECORD_KEY(Int(flags, stream, "(int&)bodyPart", bodyPart));
    RECORD_KEY(Vec3(flags, stream, "fromPos", fromPos));
    RECORD_KEY(Int(flags, stream, "fromTick", fromTick));
    RECORD_KEY(Int(flags, stream, "hand", hand));
    RECORD_KEY(accuracyData.LoadSave(flags, stream, "accuracyData", mask));
    RECORD_KEY(Int(flags, stream, "aimMode", aimMode));
    RECORD_KEY(Int(flags, stream, "fromSlowProjId", fromSlowProjId));
    return Close(flags, stream, "CAttackReg");
}

int SSlowProjData::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // The block carries its owner's type name.
    return StateRecord(flags, stream, "CSlowProjectile", fieldName, mask, [&] {
        RECORD_KEY(Flt(flags, stream, "minRange", minRange));
        RECORD_KEY(Flt(flags, stream, "maxRange", maxRange));
        RECORD_KEY(Int(flags, stream, "triggerCountDown", triggerCountDown));
        // An integer here, while the projectile's own "lifeTime" is a float. The two equal keys do
        // not clash, since this one lies inside the nested record.
        RECORD_KEY(Int(flags, stream, "lifeTime", lifeTime));
        return 0;
    });
}

int CSlowProjectile::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "CSlowProjectile", fieldName, mask, [&] {
        // The counter is shared by all projectiles, yet each record carries a copy. On a load
        // every record read overwrites it, so the last one wins until RepairKeyList raises it over
        // the ids that were kept.
        RECORD_KEY(Int(flags, stream, "lastId", lastId));
        RECORD_KEY(Int(flags, stream, "id", id));
        RECORD_KEY(Int(flags, stream, "flightType", flightType));
        RECORD_KEY(Int(flags, stream, "triggerType", triggerType));
        RECORD_KEY(LoadSavePointerField(flags, stream, "weaponItem", weaponItem, mask));
        RECORD_KEY(slowProjData.LoadSave(flags, stream, "slowProjData", mask));
        RECORD_KEY(Bool(flags, stream, "exploded", exploded));
        RECORD_KEY(Bool(flags, stream, "expired", expired));
        RECORD_KEY(Bool(flags, stream, "armed", armed));
        RECORD_KEY(Bool(flags, stream, "launched", launched));
        RECORD_KEY(Bool(flags, stream, "triggered", triggered));
        RECORD_KEY(Int(flags, stream, "fromUnitId", fromUnitId));
        RECORD_KEY(Int(flags, stream, "toUnitId", toUnitId));
        RECORD_KEY(Vec3(flags, stream, "fromPos", fromPos));
        RECORD_KEY(Vec3(flags, stream, "lastActPos", lastActPos));
        RECORD_KEY(Vec3(flags, stream, "actPos", actPos));
        RECORD_KEY(Vec3(flags, stream, "toPos", toPos));
        RECORD_KEY(Vec3(flags, stream, "deviation", deviation));
        RECORD_KEY(Vec3(flags, stream, "actToPos", actToPos));
        RECORD_KEY(Vec3(flags, stream, "decalAxis", decalAxis));
        RECORD_KEY(Vec3(flags, stream, "drawPos", drawPos));
        RECORD_KEY(Int(flags, stream, "launchTick", launchTick));
        RECORD_KEY(Flt(flags, stream, "flightTime", flightTime));
        RECORD_KEY(Flt(flags, stream, "lifeTime", lifeTime));
        RECORD_KEY(Flt(flags, stream, "time", time));
        RECORD_KEY(Int(flags, stream, "tickTime", tickTime));
        RECORD_KEY(Flt(flags, stream, "launchElevation", launchElevation));
        RECORD_KEY(Flt(flags, stream, "launchVelocity", launchVelocity));
        RECORD_KEY(Vec3(flags, stream, "distanceVec", distanceVec));
        RECORD_KEY(Bool(flags, stream, "registered", registered));
        return 0;
    });
}

// RepairKeyList drops a loaded projectile that fails this test. Infinities are refused as well as
// values that are not numbers, and the flight and trigger codes must each be one of the two known
// ones, since the stream can supply any integer.
bool CSlowProjectile::IsSound() const
{
    // The list is kept by hand: a vector member added to the record is checked only if it is added
    // here too.
    const Vector3* points[] = {&fromPos, &lastActPos, &actPos, &toPos, &deviation, &actToPos, &decalAxis, &drawPos,
                               &distanceVec};
    for (const Vector3* p : points)
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
            return false;
    return (flightType == FLIGHT_STRAIGHT || flightType == FLIGHT_BALLISTIC) &&
           (triggerType == TRIGGER_LIFETIME || triggerType == TRIGGER_ARMED) && std::isfinite(flightTime) &&
           std::isfinite(lifeTime) && std::isfinite(time) && std::isfinite(launchElevation) &&
           std::isfinite(launchVelocity);
}

// The id is stored twice, as the key and inside the projectile, so the two can disagree after a
// load. RepairKeyList settles that in favour of the projectile's id.
int TSlowProjKeyVal::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "TSlowProjKeyVal", fieldName));
    RECORD_KEY(Int(flags, stream, "key", key));
    RECORD_KEY(LoadSavePointerField(flags, stream, "val", val, mask));
    return Close(flags, stream, "TSlowProjKeyVal");
}

// Works in two passes: the first drops unusable entries and corrects keys, the second removes
// doubles from the sorted rest. Keys 7, 3, 7 become 3, 7, and the counter ends at 8 or higher.
void CProjectileMng::RepairKeyList(std::vector<TSlowProjKeyVal>& list, const char* name)
{
    std::vector<TSlowProjKeyVal> kept;
    for (TSlowProjKeyVal& e : list) {
        if (!e.val) {
            OLK_REPORT("saved %s entry %d without a projectile\n", name, e.key);
            continue;
        }
        if (!e.val->IsSound()) {
            OLK_REPORT("saved %s %d has a flight %d, a trigger %d or a position that is no number: dropped\n", name,
                       e.key, e.val->flightType, e.val->triggerType);
            e.val->registered = false;
            continue;
        }
        // Keys are corrected before the sort, because both the order and the search for doubles go
        // by the key.
        if (e.key != e.val->id) {
            OLK_REPORT("saved %s key %d for projectile %d\n", name, e.key, e.val->id);
            e.key = e.val->id;
        }
        kept.push_back(std::move(e));
    }
    // Sorting brings equal keys side by side, so comparing with the last kept entry is enough to
    // find doubles. Being stable, it lets the entry that stood first in the save win.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const TSlowProjKeyVal& a, const TSlowProjKeyVal& b) { return a.key < b.key; });
    list.clear();
    for (TSlowProjKeyVal& e : kept) {
        if (!list.empty() && list.back().key == e.key) {
            OLK_REPORT("saved %s holds projectile %d twice\n", name, e.key);
            e.val->registered = false;   // the kept one answers for the registration
            continue;
        }
        // The counter is only ever raised: with lastId 12 and a kept id 15 it becomes 16, while a
        // kept id 5 leaves it at 12.
        CSlowProjectile::lastId = std::max(CSlowProjectile::lastId, e.key + 1);
        list.push_back(std::move(e));
    }
}

// A load fills the manager's own lists in place, then repairs them, and links them last. The
// launched list is repaired before the prepared one is compared with it, so that the comparison
// uses corrected keys.
int CProjectileMng::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    RECORD_KEY(Open(flags, stream, "CProjectileMng", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "attackRegs", attackRegs, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "caredSlowProjectiles", caredSlowProjectiles, mask, true));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "preparedSlowProjectiles", preparedSlowProjectiles, mask, true));
    RECORD_KEY(Int(flags, stream, "slowProjTick", slowProjTick));
    if (flags & lsLoad) {
        RepairKeyList(caredSlowProjectiles, "launched projectile");
        RepairKeyList(preparedSlowProjectiles, "prepared projectile");
        // A projectile on both lists is kept where it flies.
        for (auto it = preparedSlowProjectiles.begin(); it != preparedSlowProjectiles.end();)
            if (FindLaunched(it->key)) {
                OLK_REPORT("saved projectile %d both prepared and launched\n", it->key);
                it->val->registered = false;
                // Erasing returns the entry that follows, so the iterator advances only in the
                // other branch. The remaining entries stay in ascending order.
                it = preparedSlowProjectiles.erase(it);
            } else {
                ++it;
            }
        // Registrations are ordered by shooter and, within one shooter, by tick: (2, 50), (1, 90),
        // (2, 40) becomes (1, 90), (2, 40), (2, 50). The check comes first so that a disorder is
        // reported.
        const bool sorted = std::is_sorted(attackRegs.begin(), attackRegs.end(), [](const CAttackReg& a, const CAttackReg& b) {
            return a.fromUnitId != b.fromUnitId ? a.fromUnitId < b.fromUnitId : a.fromTick < b.fromTick;
        });
        if (!sorted) {
            OLK_REPORT("saved attack registrations out of order\n");
            // The comparison must stay the same as in the check above. Registrations with equal
            // unit and tick keep their saved order.
            std::stable_sort(attackRegs.begin(), attackRegs.end(), [](const CAttackReg& a, const CAttackReg& b) {
                return a.fromUnitId != b.fromUnitId ? a.fromUnitId < b.fromUnitId : a.fromTick < b.fromTick;
            });
        }
        // The lists are whole: the projectiles and registrations take their units, plans and
        // models again.
        FixUpAfterLoad();
    }
    return Close(flags, stream, "CProjectileMng");
}
