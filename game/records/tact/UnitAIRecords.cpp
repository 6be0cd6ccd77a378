// Record "SquadAI" of a unit's AI (the unit record's "AI" slot) with its two task blocks "GT". The
// unit, node and passage links are written as ids (-1 none) and read into the id members only; the
// links come back when the unit is attached again (CUnitAI::IdsToLinks). What a save cannot mean
// is put right after the load, logged: a negative think delay counts as 0 (the AI would never think
// again), task types outside their tables become idle, a direction outside -1..7 becomes -1.

#include "game/records/strat/RecordKeys.h"
#include "game/units/ai/CUnitAI.h"
#include "olk/LogFacility.h"

using namespace reckey;

namespace {

// Saves and loads a unit's AI as one long run of keys, followed on a load by a pass that repairs
// values out of range. The weapon and healing descriptions have no record of their own: each is
// four loose keys whose names the caller supplies. The squad's task and the unit's own task each
// nest a state block, with their other fields as plain keys around it. The repairs work on the
// members after the record is closed, and report through a shared helper.
int Desc(int flags, CMDSStream* stream, const char* kindKey, const char* indexKey, const char* modeKey,
         const char* aimKey, SWeaponDesc& desc)
{
    RECORD_KEY(Int(flags, stream, kindKey, desc.locKind));
    RECORD_KEY(Int(flags, stream, indexKey, desc.locIndex));
    RECORD_KEY(Int(flags, stream, modeKey, desc.modeIndex));
    return Int(flags, stream, aimKey, desc.aimMode);
}

// The scope object lives until this function returns, so it covers the one report and not the
// repair that follows it. The arguments go on unchanged and must fit the format.
template <class... Args>
void Note(const char* format, Args... args)
{
    olk::CAssertReturnScope scope;
    OLK_REPORT(format, args...);
}

// A description naming no slot kind of the inventory's table (0..38) names nothing.
void CheckDesc(SWeaponDesc& desc, int unitId, const char* name)
{
    // NONE itself is a valid, empty description and passes without a report. A kind of -1 or NONE
    // + 1 goes on to be cleared.
    if (desc.locKind == SWeaponDesc::NONE || (desc.locKind >= 0 && desc.locKind < SWeaponDesc::NONE))
        return;
    // Reported before Clear, while the saved kind is still there to print.
    Note("saved unit AI %d: %s names slot kind %d; none is taken\n", unitId, name, desc.locKind);
    desc.Clear();
}

}   // namespace

// Both tasks of a unit AI use this block under the same type name; only the field names
// SUT_Generic and UT_Generic tell them apart.
int STaskState::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "GT", fieldName, mask, [&] {
        RECORD_KEY(Bool(flags, stream, "Changed", changed));
        RECORD_KEY(Bool(flags, stream, "Finished", finished));
        RECORD_KEY(Int(flags, stream, "MaxFailurePoints", maxFailurePoints));
        RECORD_KEY(Int(flags, stream, "FailurePoints", failurePoints));
        return Int(flags, stream, "HypFailurePoints", hypFailurePoints);
    });
}

int CUnitAI::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // Without the state bit nothing is opened or written, and the call still counts as a success.
    if (!(mask & lsmState))
        return 0;
    // A local object, so its hold on recordStream ends on every way out, including an early return
    // on a failed key.
    HeldStream held(recordStream, stream);
    // Comes before the first key because the keys write the id members as they stand. If both
    // direction flags are set, the load wins and this is skipped.
    if (!(flags & lsLoad) && (flags & lsSave))
        PrepareSave();
    // A squad's AI opens a record of this same type name with different keys, so the name alone
    // does not tell which of the two a record holds.
    RECORD_KEY(Open(flags, stream, "SquadAI", fieldName));
    RECORD_KEY(Int(flags, stream, "UnitId", unitId));
    RECORD_KEY(Int(flags, stream, "AIType", aiType));
    RECORD_KEY(Int(flags, stream, "ThinkDelay", thinkDelay));
    // The key texts, casts included, are plain strings of the save format. Renaming a member must
    // not change them.
    RECORD_KEY(Desc(flags, stream, "CurWeaponDesc", "curWeaponDesc.locIndex", "curWeaponDesc.modeIndex",
                    "(int&)curWeaponDesc.aimMode", curWeaponDesc));
    RECORD_KEY(Desc(flags, stream, "ConsideredWeaponDesc", "consideredWeaponDesc.locIndex",
                    "consideredWeaponDesc.modeIndex", "(int&)consideredWeaponDesc.aimMode", consideredWeaponDesc));
    RECORD_KEY(Desc(flags, stream, "BestHealingItemDesc", "bestHealingItemDesc.locIndex",
                    "bestHealingItemDesc.modeIndex", "(int&)bestHealingItemDesc.aimMode", bestHealingItemDesc));
    RECORD_KEY(Bool(flags, stream, "CD_CombatAvailable", combatAvailable));
    RECORD_KEY(Flt(flags, stream, "CD_AdvanceNeed", advanceNeed));
    RECORD_KEY(Bool(flags, stream, "CD_AllowedCombatMove", allowedCombatMove));
    RECORD_KEY(Int(flags, stream, "CD_BestEnemyForCurWeapon", bestEnemyForCurWeaponId));
    RECORD_KEY(Int(flags, stream, "CD_BestEnemyForConsideredWeapon", bestEnemyForConsideredWeaponId));
    RECORD_KEY(Int(flags, stream, "CD_MyNearestEnemy", myNearestEnemyId));
    RECORD_KEY(Bool(flags, stream, "CD_HealingAvailable", healingAvailable));
    RECORD_KEY(Int(flags, stream, "CD_MyBestHealTarget", myBestHealTargetId));
    RECORD_KEY(Bool(flags, stream, "CD_WeaponChangeRecommended", weaponChangeRecommended));
    RECORD_KEY(Bool(flags, stream, "CD_WeaponChanged", weaponChanged));
    RECORD_KEY(squadTask.state.LoadSave(flags, stream, "SUT_Generic", mask));
    RECORD_KEY(Int(flags, stream, "SUT_SquadOrder", squadTask.squadOrder));
    RECORD_KEY(Int(flags, stream, "SUT_Type", squadTask.type));
    RECORD_KEY(squadTask.targetField.LoadSave(flags, stream, "SUT_TargetField", mask));
    // The ids go to members beside the task, not into squadTask, whereas the target field above is
    // read straight into it.
    RECORD_KEY(Int(flags, stream, "SUT_TargetNode", squadTargetNodeId));
    RECORD_KEY(Int(flags, stream, "SUT_TargetPassage", squadTargetPassageId));
    RECORD_KEY(Int(flags, stream, "SUT_TargetUnit", squadTargetUnitId));
    RECORD_KEY(Int(flags, stream, "SUT_MoveStance", squadTask.moveStance));
    RECORD_KEY(Flt(flags, stream, "SUT_IdealDist", squadTask.idealDist));
    RECORD_KEY(unitTask.state.LoadSave(flags, stream, "UT_Generic", mask));
    RECORD_KEY(Bool(flags, stream, "UT_FromSquad", unitTask.fromSquad));
    RECORD_KEY(Int(flags, stream, "UT_Type", unitTask.type));
    RECORD_KEY(unitTask.targetField.LoadSave(flags, stream, "UT_TargetField", mask));
    RECORD_KEY(Int(flags, stream, "UT_TargetDirection", unitTask.targetDirection));
    RECORD_KEY(Int(flags, stream, "UT_TargetUnit", unitTargetUnitId));
    RECORD_KEY(Int(flags, stream, "UT_MoveStance", unitTask.moveStance));
    RECORD_KEY(Int(flags, stream, "UT_WaitType", unitTask.waitType));
    RECORD_KEY(Int(flags, stream, "UT_WaitTime", unitTask.waitTime));
    RECORD_KEY(Close(flags, stream, "SquadAI"));
    // Reached only when every key and the closer were read. A save never gets these corrections
    // and writes the values as they are.
    if (flags & lsLoad) {
        if (thinkDelay < 0) {
            // In each repair the report precedes the assignment, so the log shows the saved value.
            // The unit id is the one just read.
            Note("saved unit AI %d: think delay %d counts as 0\n", unitId, thinkDelay);
            thinkDelay = 0;
        }
        if (squadTask.type < SUT_NONE || squadTask.type > SUT_LAST) {
            Note("saved unit AI %d: squad task type %d is none\n", unitId, squadTask.type);
            squadTask.type = SUT_NONE;
        }
        // Both ends are included. A task type added after UT_HEAL needs this bound moved, or a
        // load turns it into idle.
        if (unitTask.type < UT_IDLE || unitTask.type > UT_HEAL) {
            Note("saved unit AI %d: unit task type %d is idle\n", unitId, unitTask.type);
            unitTask.type = UT_IDLE;
        }
        // So 7 and -1 are kept, while 8 becomes -1.
        if (unitTask.targetDirection < -1 || unitTask.targetDirection > 7) {
            Note("saved unit AI %d: direction %d is none\n", unitId, unitTask.targetDirection);
            unitTask.targetDirection = -1;
        }
        // The one repair here that is made without a report.
        if (unitTask.waitTime < 0)
            unitTask.waitTime = 0;
        CheckDesc(curWeaponDesc, unitId, "the current weapon");
        CheckDesc(consideredWeaponDesc, unitId, "the considered weapon");
        CheckDesc(bestHealingItemDesc, unitId, "the healing item");
    }
    return 0;
}
