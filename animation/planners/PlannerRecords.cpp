// Records of the unit animation planners in a tactical save: "TactHumanoidAnimPlanner" (with its
// "AnimPlanInfo", "MoveSegment" of "SegPart"s and "FootStepQueue" of "FootStep"s) and
// "TactNonHumanoidAnimPlanner" (with its "AnimPosQueue" of "AnimPos"es). A step or pose names its
// folder and mask by name ("aT", "aMask"); its parameters are an "AnimParams" record with one value
// per parameter of the list. A load reads into records of its own and takes them only when the
// whole planner record was read, so a record that fails leaves the planner as it was; values that
// index tables or feed times are brought into range, and the folders are found again by name.

#include "animation/planners/TactHumanoidAnimPlanner.h"
#include "animation/planners/TactNonHumanoidAnimPlanner.h"
#include "animation/velk/CAnimParams.h"
#include "game/records/tact/TactRecordKeys.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <memory>
#include <vector>

using namespace reckey;

namespace {

// Turns NaN and both infinities into 0, because such a value would spread through later
// arithmetic; ordinary numbers pass unchanged.
float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Checks each component by itself, so (NaN, 2, 3) becomes (0, 2, 3) and the good components
// survive.
Vector3 Finite(const Vector3& v)
{
    return Vector3(Finite(v.x), Finite(v.y), Finite(v.z));
}

// An unsigned time saved as the signed value of its bits.
int Time(int flags, CMDSStream* stream, const char* key, uint32_t& value)
{
    // The casts keep the 32 bits, so times above 2147483647 survive the signed field: 4294967295
    // is written as -1 and read back as 4294967295.
    int bits = static_cast<int>(value);
    RECORD_KEY(Int(flags, stream, key, bits));
    value = static_cast<uint32_t>(bits);
    return 0;
}

int Byte(int flags, CMDSStream* stream, const char* key, bool& value)
{
    // The flag travels as the integer 0 or 1. On a load a nonzero number counts as true, so 5
    // reads as true.
    int bit = value ? 1 : 0;
    RECORD_KEY(Int(flags, stream, key, bit));
    value = bit != 0;
    return 0;
}

int Text(int flags, CMDSStream* stream, const char* key, std::string& value)
{
    // The stream helper works on the engine's string type, so the text passes through a local one;
    // a save leaves value untouched.
    olk::CAString text;
    text = value.c_str();
    RECORD_KEY(Str(flags, stream, key, text));
    // A null c_str must not be assigned to a std::string, so it is read as the empty name.
    if (flags & lsLoad)
        value = text.c_str() ? text.c_str() : "";
    return 0;
}

// A rotation as its four components; a saved one that is not a finite rotation is none.
int Quat(int flags, CMDSStream* stream, const char* key, Quaternion& q)
{
    // The order x, y, z, w is part of the saved form; the load below picks the components by these
    // positions.
    std::vector<float> xyzw = {q.x, q.y, q.z, q.w};
    RECORD_KEY(FloatArray(flags, stream, key, xyzw, true));
    if (!(flags & lsLoad))
        return 0;
    // The identity is set first, so the ways out below leave a usable rotation: an array of the
    // wrong length, a squared length near zero or a component that is not finite.
    q = Quaternion(0, 0, 0, 1);
    if (xyzw.size() != 4)
        return 0;
    const float n = xyzw[0] * xyzw[0] + xyzw[1] * xyzw[1] + xyzw[2] * xyzw[2] + xyzw[3] * xyzw[3];
    // One test of the squared length covers all four components, since a NaN or infinity in one of
    // them makes n not finite. The lower bound keeps the division below away from zero.
    if (std::isfinite(n) && n > 1e-6f) {
        // Scaling restores unit length: (0, 0, 0, 2) has n = 4 and s = 0.5, which gives (0, 0, 0,
        // 1).
        const float s = 1.0f / std::sqrt(n);
        q = Quaternion(xyzw[0] * s, xyzw[1] * s, xyzw[2] * s, xyzw[3] * s);
    }
    return 0;
}

// A float parameter's cell (and the next-value cell of a separated one) that is not a finite
// number reads 0.
bool IsFloatCell(const std::vector<CAnimParam>& list, size_t i)
{
    // The bound is tested because the caller limits its index by cell counts, not by the length of
    // the list.
    if (i < list.size() && list[i].type == CAnimParam::TYPE_FLOAT)
        return true;
    // A separated parameter keeps its next value in the cell after its own: with a separated float
    // at index 4, cells 4 and 5 both hold floats. Testing i > 0 first keeps i - 1 from wrapping
    // round.
    return i > 0 && i - 1 < list.size() && list[i - 1].prevNextSeparated && list[i - 1].type == CAnimParam::TYPE_FLOAT;
}

int Params(int flags, CMDSStream* stream, const char* fieldName, int mask, CAnimParamValues& values)
{
    (void)mask;
    // The two arrays run in parallel: entry i of each belongs to cell i. On a load they start
    // empty and are filled from the stream.
    std::vector<int> cells, sources;
    if (!(flags & lsLoad))
        for (int i = 0; i < values.GetCount(); ++i) {
            // Cells are written raw, so a float goes out as the integer with the same bits: 1.0 is
            // stored as 1065353216.
            cells.push_back(values.GetRawInt(i));
            sources.push_back(values.GetFlag(i));
        }
    RECORD_KEY(Open(flags, stream, "AnimParams", fieldName));
    RECORD_KEY(IntArray(flags, stream, "values", cells, true));
    RECORD_KEY(IntArray(flags, stream, "flags", sources, true));
    RECORD_KEY(Close(flags, stream, "AnimParams"));
    if (!(flags & lsLoad))
        return 0;
    // The load starts from fresh values, so cells that a shorter record lacks keep their defaults
    // instead of what the caller's values held.
    CAnimParamValues loaded;
    const std::vector<CAnimParam>& list = GetAnimParams();
    // Stops at the shorter of the two counts: surplus saved cells are ignored and never index past
    // the values.
    for (size_t i = 0; i < cells.size() && i < size_t(loaded.GetCount()); ++i) {
        // The flags array may be shorter than the cells; a missing entry counts as 0.
        const int32_t source = i < sources.size() ? sources[i] : 0;
        if (IsFloatCell(list, i)) {
            float f;
            static_assert(sizeof f == sizeof cells[i]);
            // Copying the bytes gives back the float behind the integer. A cast would convert the
            // number instead and turn the stored 1065353216 into a huge value rather than 1.0.
            std::memcpy(&f, &cells[i], sizeof f);
            loaded.SetFloat(int(i), Finite(f), source, false);
        } else {
            loaded.SetInt(int(i), cells[i], source, false);
        }
    }
    // Assigned after the whole record was read, so a failure on the way leaves the caller's values
    // as they were.
    values = loaded;
    return 0;
}

int Field(int flags, CMDSStream* stream, const char* key, int mask, SFieldId& field)
{
    // A field id saves itself; the wrapper only gives it the call form of the other helpers.
    return field.LoadSave(flags, stream, key, mask);
}

// One owned step or pose of a queue record.
struct StepRecord
{
    // Held by pointer so that Fill can hand the step to the queue without copying it. It is made
    // at once because LoadSave dereferences it untested; once Fill has moved it out, the record
    // must not be saved or loaded again.
    std::unique_ptr<FootStep> step = std::make_unique<FootStep>();

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
    {
        FootStep& s = *step;
        // The pointer means nothing in a save, so the folder's name is taken from it just before
        // the keys are written.
        if (!(flags & lsLoad))
            PrepareForSave(s);
        RECORD_KEY(Open(flags, stream, "FootStep", fieldName));
        RECORD_KEY(Text(flags, stream, "aT", s.aTName));
        RECORD_KEY(Params(flags, stream, "params", mask, s.params));
        RECORD_KEY(Flt(flags, stream, "bRot", s.bRot));
        RECORD_KEY(Vec3(flags, stream, "pPos", s.pPos));
        RECORD_KEY(Vec3(flags, stream, "pos", s.pos));
        RECORD_KEY(Vec3(flags, stream, "uPos", s.uPos));
        RECORD_KEY(Vec3(flags, stream, "lift", s.lift));
        RECORD_KEY(Time(flags, stream, "time", s.time));
        RECORD_KEY(Time(flags, stream, "lng", s.lng));
        RECORD_KEY(Flt(flags, stream, "rrS", s.rrS));
        RECORD_KEY(Flt(flags, stream, "rrE", s.rrE));
        RECORD_KEY(Int(flags, stream, "pDir", s.pDir));
        RECORD_KEY(Int(flags, stream, "nDir", s.nDir));
        RECORD_KEY(Flt(flags, stream, "rPosIS", s.rPosIS));
        RECORD_KEY(Flt(flags, stream, "tF", s.tF));
        RECORD_KEY(Field(flags, stream, "field", mask, s.field));
        RECORD_KEY(Byte(flags, stream, "proc", s.proc));
        RECORD_KEY(Byte(flags, stream, "zCom", s.zCom));
        RECORD_KEY(Byte(flags, stream, "chn", s.chn));
        RECORD_KEY(Int(flags, stream, "ladderInfo", s.ladderInfo));
        RECORD_KEY(Int(flags, stream, "lAnim", s.lAnim));
        RECORD_KEY(Int(flags, stream, "mS", s.mS));
        RECORD_KEY(Int(flags, stream, "sS", s.sS));
        RECORD_KEY(Int(flags, stream, "mSty", s.mSty));
        RECORD_KEY(Int(flags, stream, "uDir", s.uDir));
        RECORD_KEY(Byte(flags, stream, "kUBA", s.kUBA));
        RECORD_KEY(Int(flags, stream, "flags", s.flags));
        RECORD_KEY(Quat(flags, stream, "rotB", s.rotB));
        RECORD_KEY(Quat(flags, stream, "rotUB", s.rotUB));
        RECORD_KEY(Byte(flags, stream, "rotComp", s.rotComp));
        RECORD_KEY(Flt(flags, stream, "aMK", s.aMK));
        RECORD_KEY(Int(flags, stream, "matId", s.matId));
        RECORD_KEY(Byte(flags, stream, "soundPlayed", s.soundPlayed));
        RECORD_KEY(Byte(flags, stream, "playSound", s.playSound));
        RECORD_KEY(Close(flags, stream, "FootStep"));
        // Floats read directly are made finite here; the parameters and rotations were already
        // checked by Params and Quat. BindAfterLoad is what corrects uDir, ladderInfo and lAnim.
        if (flags & lsLoad) {
            s.bRot = Finite(s.bRot), s.rrS = Finite(s.rrS), s.rrE = Finite(s.rrE);
            s.rPosIS = Finite(s.rPosIS), s.tF = Finite(s.tF), s.aMK = Finite(s.aMK);
            s.pPos = Finite(s.pPos), s.pos = Finite(s.pos), s.uPos = Finite(s.uPos), s.lift = Finite(s.lift);
            // Directions run from 0 to 7, with -1 for none, so a saved 8 becomes none.
            if (s.pDir < -1 || s.pDir > 7)
                s.pDir = -1;
            if (s.nDir < -1 || s.nDir > 7)
                s.nDir = -1;
        }
        return 0;
    }
};

// Arranged like StepRecord, with the same ownership by pointer, but a pose has a mask name to save
// besides its folder name.
struct PoseRecord
{
    std::unique_ptr<AnimPos> pose = std::make_unique<AnimPos>();

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
    {
        AnimPos& p = *pose;
        if (!(flags & lsLoad))
            PrepareForSave(p);
        RECORD_KEY(Open(flags, stream, "AnimPos", fieldName));
        RECORD_KEY(Text(flags, stream, "aT", p.aTName));
        RECORD_KEY(Params(flags, stream, "params", mask, p.params));
        RECORD_KEY(Byte(flags, stream, "aInv", p.aInv));
        RECORD_KEY(Flt(flags, stream, "aMK", p.aMK));
        RECORD_KEY(Time(flags, stream, "time", p.time));
        RECORD_KEY(Time(flags, stream, "lng", p.lng));
        RECORD_KEY(Field(flags, stream, "field", mask, p.field));
        RECORD_KEY(Vec3(flags, stream, "uPos", p.uPos));
        RECORD_KEY(Byte(flags, stream, "proc", p.proc));
        RECORD_KEY(Byte(flags, stream, "com", p.com));
        RECORD_KEY(Byte(flags, stream, "chn", p.chn));
        RECORD_KEY(Int(flags, stream, "lad", p.lad));
        RECORD_KEY(Int(flags, stream, "uDir", p.uDir));
        RECORD_KEY(Quat(flags, stream, "rotB", p.rotB));
        RECORD_KEY(Quat(flags, stream, "aRot", p.aRot));
        RECORD_KEY(Text(flags, stream, "aMask", p.aMaskName));
        RECORD_KEY(Int(flags, stream, "matId", p.matId));
        RECORD_KEY(Byte(flags, stream, "soundPlayed", p.soundPlayed));
        RECORD_KEY(Byte(flags, stream, "playSound", p.playSound));
        RECORD_KEY(Int(flags, stream, "soundFlag", p.soundFlag));
        RECORD_KEY(Close(flags, stream, "AnimPos"));
        // Only these two values are read as plain floats; Params and Quat have dealt with the
        // rest. The ranges of lad and uDir are left to BindAfterLoad.
        if (flags & lsLoad) {
            p.aMK = Finite(p.aMK);
            p.uPos = Finite(p.uPos);
        }
        return 0;
    }
};

// Gives a part the LoadSave method that its record array needs. A part is copied in and out by
// value, so no pointer is held here.
struct PartRecord
{
    SegPart part;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
    {
        RECORD_KEY(Open(flags, stream, "SegPart", fieldName));
        RECORD_KEY(Field(flags, stream, "field", mask, part.field));
        RECORD_KEY(Vec3(flags, stream, "pos", part.position));
        RECORD_KEY(Time(flags, stream, "time", part.time));
        RECORD_KEY(Int(flags, stream, "dir", part.direction));
        RECORD_KEY(Int(flags, stream, "mS", part.movementKind));
        RECORD_KEY(Int(flags, stream, "pN", part.planIndex));
        RECORD_KEY(Int(flags, stream, "sId", part.shapeId));
        RECORD_KEY(Close(flags, stream, "SegPart"));
        if (flags & lsLoad) {
            part.position = Finite(part.position);
            // The same range as for a step: -1 to 7 stay, and a value such as 8 becomes -1.
            if (part.direction < -1 || part.direction > 7)
                part.direction = -1;
        }
        return 0;
    }
};

// The segment's saved values; the distances and times are computed again after a load.
int Segment(int flags, CMDSStream* stream, const char* fieldName, int mask, MoveSegment& segment)
{
    // On a save this is filled from the segment; on a load it starts empty and receives the saved
    // parts.
    std::vector<PartRecord> parts;
    if (!(flags & lsLoad))
        for (const SegPart& part : segment.parts)
            parts.push_back({part});
    // Keys are read into a copy, so the caller's segment changes only at the end, when the record
    // was read to its close.
    MoveSegment read = segment;
    RECORD_KEY(Open(flags, stream, "MoveSegment", fieldName));
    RECORD_KEY(Int(flags, stream, "startPlan", read.startPlan));
    RECORD_KEY(Int(flags, stream, "endPlan", read.endPlan));
    RECORD_KEY(Int(flags, stream, "direction", read.direction));
    RECORD_KEY(Int(flags, stream, "moveStyle", read.moveStyle));
    RECORD_KEY(Flt(flags, stream, "bodyRot", read.bodyRot));
    RECORD_KEY(Int(flags, stream, "ladderInfo", read.ladderInfo));
    RECORD_KEY(Bool(flags, stream, "isStairs", read.isStairs));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "segmentParts", parts, mask, true));
    RECORD_KEY(Close(flags, stream, "MoveSegment"));
    if (flags & lsLoad) {
        read.bodyRot = Finite(read.bodyRot);
        read.ladderInfo = ValidLadderKind(read.ladderInfo);
        if (read.direction < -1 || read.direction > 7)
            read.direction = -1;
        // The copy still carries the parts held before the load; without clearing, the loaded ones
        // would be added behind them.
        read.parts.clear();
        for (const PartRecord& part : parts)
            read.parts.push_back(part.part);
        // Must follow the parts, since the values it computes are not in the record and those in
        // the copy belong to the earlier segment.
        read.Recompute();
        segment = read;
    }
    return 0;
}

template <class Queue, class Element>
void Fill(Queue& queue, std::vector<Element>& records)
{
    // Emptying the queue first leaves nothing from before the load beside the loaded entries.
    queue.DeleteAll();
    for (Element& record : records) {
        // The choice has to be made at compile time: a plain if would not compile, because each
        // record type lacks the member named in the other branch.
        if constexpr (std::is_same_v<Element, StepRecord>)
            queue.Append(std::move(record.step));
        else
            queue.Append(std::move(record.pose));
    }
}

int SavedDirection(int direction)
{
    // A bad value becomes 0 here, while a bad nextDirection becomes -1: a saved 9 gives 0, and a
    // saved -1 stays.
    return direction >= -1 && direction <= 7 ? direction : 0;
}

} // namespace

// One sequence of keys serves both saving and loading, so a key added here changes both. Inner
// records must be closed before the outer one.
int TactHumanoidAnimPlanner::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    // Without the state bit the call returns 0 at once and touches neither the stream nor the
    // planner.
    if (!(mask & lsmState))
        return 0;
    // Read into copies; the planner takes them when the whole record was read.
    int stepsInSegment = numStepsInSegment, direction = nextDirection, style = nextMoveStyle, leg = currentLeg;
    bool fall = falling;
    AnimPlanInfo plan = info;
    MoveSegment seg = segment;
    std::vector<StepRecord> queued;
    if (!(flags & lsLoad))
        for (int i = 0; i < steps.Count(); ++i) {
            // The step is copied because PrepareForSave writes names into it; the planner's own
            // queue stays unchanged by a save.
            StepRecord record;
            *record.step = *steps.At(i);
            queued.push_back(std::move(record));
        }
    RECORD_KEY(Open(flags, stream, "TactHumanoidAnimPlanner", fieldName));
    RECORD_KEY(Int(flags, stream, "numStepsInSegment", stepsInSegment));
    RECORD_KEY(Int(flags, stream, "nextDirection", direction));
    RECORD_KEY(Int(flags, stream, "nextMoveStyle", style));
    RECORD_KEY(Int(flags, stream, "currentLeg", leg));
    RECORD_KEY(Bool(flags, stream, "falling", fall));
    RECORD_KEY(Open(flags, stream, "AnimPlanInfo", "animPlanInfo"));
    RECORD_KEY(Int(flags, stream, "lastPA", plan.lastPA));
    RECORD_KEY(Int(flags, stream, "movePTP", plan.movePTP));
    RECORD_KEY(Int(flags, stream, "lastPN", plan.lastPN));
    RECORD_KEY(Bool(flags, stream, "movePTS", plan.movePTS));
    RECORD_KEY(Bool(flags, stream, "movePFS", plan.movePFS));
    RECORD_KEY(Int(flags, stream, "lastDir", plan.lastDir));
    RECORD_KEY(Int(flags, stream, "lastMS", plan.lastMS));
    RECORD_KEY(Vec3(flags, stream, "lastFT", plan.lastFT));
    RECORD_KEY(Bool(flags, stream, "lastFTE", plan.lastFTE));
    RECORD_KEY(Int(flags, stream, "lastLI", plan.lastLI));
    RECORD_KEY(Close(flags, stream, "AnimPlanInfo"));
    // Fills the local seg, so a failure in the queue that follows still leaves the planner's
    // segment alone.
    RECORD_KEY(Segment(flags, stream, "moveSegment", mask, seg));
    RECORD_KEY(Open(flags, stream, "FootStepQueue", "footStepQueue"));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "footSteps", queued, mask, true));
    RECORD_KEY(Close(flags, stream, "FootStepQueue"));
    RECORD_KEY(Close(flags, stream, "TactHumanoidAnimPlanner"));
    // A save ends here; the steps below correct the values read and hand them to the planner.
    if (!(flags & lsLoad))
        return 0;
    // A count below zero is not usable, so -3 becomes 0.
    numStepsInSegment = stepsInSegment < 0 ? 0 : stepsInSegment;
    nextDirection = direction >= -1 && direction <= 7 ? direction : -1;
    nextMoveStyle = style >= 0 && style <= 7 ? style : 0;
    // Just two legs exist here, 0 and 1; another number, such as 2, falls back to 0.
    currentLeg = leg == 1 ? 1 : 0;
    falling = fall;
    plan.lastDir = SavedDirection(plan.lastDir);
    plan.lastFT = Finite(plan.lastFT);
    plan.lastLI = ValidLadderKind(plan.lastLI);
    // idlePhase has no key in the record, so plan still carries the phase copied from info before
    // the load.
    plan.idlePhase = 0;   // idling starts again
    info = plan;
    segment = seg;
    Fill(steps, queued);
    // Comes last, when the loaded segment and steps are in place in the planner.
    Bind(m_unit);
    return 0;
}

// Works in the same order as the humanoid planner: locals are read first, then checked, then
// stored. Its plan values are members of the planner itself, so each gets its own local.
int TactNonHumanoidAnimPlanner::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    int leg = currentLeg, action = lastPA, ptp = movePTP, pn = lastPN, direction = lastDir;
    bool fall = falling, targetSet = lastFTE;
    Vector3 target = lastFT;
    MoveSegment seg = segment;
    std::vector<PoseRecord> queued;
    if (!(flags & lsLoad))
        for (int i = 0; i < poses.Count(); ++i) {
            // A copy again, so that the names written for the save do not reach the live pose.
            PoseRecord record;
            *record.pose = *poses.At(i);
            queued.push_back(std::move(record));
        }
    RECORD_KEY(Open(flags, stream, "TactNonHumanoidAnimPlanner", fieldName));
    RECORD_KEY(Int(flags, stream, "currentLeg", leg));
    RECORD_KEY(Bool(flags, stream, "falling", fall));
    // Shares its record name with the humanoid planner's plan info but has fewer keys: movePTS,
    // movePFS, lastMS and lastLI are not in it.
    RECORD_KEY(Open(flags, stream, "AnimPlanInfo", "animPlanInfo"));
    RECORD_KEY(Int(flags, stream, "lastPA", action));
    RECORD_KEY(Int(flags, stream, "movePTP", ptp));
    RECORD_KEY(Int(flags, stream, "lastPN", pn));
    RECORD_KEY(Int(flags, stream, "lastDir", direction));
    RECORD_KEY(Vec3(flags, stream, "lastFT", target));
    RECORD_KEY(Bool(flags, stream, "lastFTE", targetSet));
    RECORD_KEY(Close(flags, stream, "AnimPlanInfo"));
    RECORD_KEY(Segment(flags, stream, "moveSegment", mask, seg));
    RECORD_KEY(Open(flags, stream, "AnimPosQueue", "animPosQueue"));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "animPoses", queued, mask, true));
    RECORD_KEY(Close(flags, stream, "AnimPosQueue"));
    RECORD_KEY(Close(flags, stream, "TactNonHumanoidAnimPlanner"));
    if (!(flags & lsLoad))
        return 0;
    // Nothing of the planner has changed up to this point. From here the values are stored, with a
    // leg other than 1 read as 0.
    currentLeg = leg == 1 ? 1 : 0;
    falling = fall;
    lastPA = action;
    movePTP = ptp;
    lastPN = pn;
    lastDir = SavedDirection(direction);
    lastFT = Finite(target);
    lastFTE = targetSet;
    segment = seg;
    // Replaces the old poses and takes ownership of the loaded ones, which leaves the records in
    // queued empty.
    Fill(poses, queued);
    Bind(m_unit);
    return 0;
}
