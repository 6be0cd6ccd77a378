// Records of the unit animation planners in a tactical save: "TactHumanoidAnimPlanner" (with its
// "AnimPlanInfo", "MoveSegment" of "SegPart"s and "FootStepQueue" of "FootStep"s) and
// "TactNonHumanoidAnimPlanner" (with its "AnimPosQueue" of "AnimPos"es). A step or pose names its
// folder and mask by name ("aT", "aMask"); its parameters are an "AnimParams" record whose body is
// one line of integers, the 32 bits of each parameter of the list in order, without a count. A
// load first resets the planner, reads into records of its own and takes them only when the whole
// planner record was read; values that index tables or feed times are brought into range, and the
// folders are found again by name. The queues hold no empty places: a saved "PTR" 0 entry is left
// out (reported).

#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"
#include "animation/velk/clips/CAnimParams.h"
#include "game/records/tact/TactRecordKeys.h"
#include "olk/LogFacility.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <variant>
#include <memory>
#include <vector>

using namespace reckey;

namespace {

float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

Vector3 Finite(const Vector3& v)
{
    return Vector3(Finite(v.x), Finite(v.y), Finite(v.z));
}

// An unsigned time saved as the signed value of its bits.
int Time(int flags, CMDSStream* stream, const char* key, uint32_t& value)
{
    int bits = static_cast<int>(value);
    RECORD_KEY(Int(flags, stream, key, bits));
    value = static_cast<uint32_t>(bits);
    return 0;
}


int Text(int flags, CMDSStream* stream, const char* key, std::string& value)
{
    olk::CAString text;
    text = value.c_str();
    RECORD_KEY(Str(flags, stream, key, text));
    if (flags & lsLoad)
        value = text.c_str() ? text.c_str() : "";
    return 0;
}

// A rotation as its four components x, y, z, w on one line; a saved one that is not a finite
// rotation of some length is none.
int Quat(int flags, CMDSStream* stream, const char* key, Quaternion& q)
{
    float xyzw[4] = {q.x, q.y, q.z, q.w};
    RECORD_KEY(LoadSaveVector4Field(flags, stream, key, xyzw));
    if (!(flags & lsLoad))
        return 0;
    const float n = xyzw[0] * xyzw[0] + xyzw[1] * xyzw[1] + xyzw[2] * xyzw[2] + xyzw[3] * xyzw[3];
    q = std::isfinite(n) && n > 1e-6f ? Quaternion(xyzw[0], xyzw[1], xyzw[2], xyzw[3]) : Quaternion(0, 0, 0, 1);
    return 0;
}

// A float parameter's cell (and the next-value cell of a separated one) that is not a finite
// number reads 0.
bool IsFloatCell(const std::vector<CAnimParam>& list, size_t i)
{
    if (i < list.size() && list[i].type == CAnimParam::TYPE_FLOAT)
        return true;
    return i > 0 && i - 1 < list.size() && list[i - 1].prevNextSeparated && list[i - 1].type == CAnimParam::TYPE_FLOAT;
}

// One line of integers, one per parameter of the list, no count and no tags; a load reads as many
// as the list has now and marks every parameter as set. The line must be followed by the record's
// end: a save made with another parameter list fails (-2, reported) instead of reading on.
int Params(int flags, CMDSStream* stream, const char* fieldName, int mask, CAnimParamValues& values)
{
    (void)mask;
    RECORD_KEY(Open(flags, stream, "AnimParams", fieldName));
    if (!(flags & lsLoad)) {
        MDSOutStream* writer = mdsrec::WriterOf(stream);
        if (!writer)
            return MDS_NO_DIRECTION;
        for (int i = 0; i < values.GetCount(); ++i)
            writer->WriteInt(values.GetRawInt(i));
        writer->NewLine();
        return Close(flags, stream, "AnimParams");
    }
    Loader* reader = mdsrec::ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    CAnimParamValues loaded;
    const std::vector<CAnimParam>& list = GetAnimParams();
    for (int i = 0; i < loaded.GetCount(); ++i) {
        int cell = 0;
        RECORD_KEY(mdsrec::ReadIntValue(stream, *reader, cell));
        if (IsFloatCell(list, size_t(i))) {
            float f;
            static_assert(sizeof f == sizeof cell);
            std::memcpy(&f, &cell, sizeof f);
            loaded.SetFloat(i, Finite(f), CAnimParamValues::FROM_DATA, false);
        } else {
            loaded.SetInt(i, cell, CAnimParamValues::FROM_DATA, false);
        }
    }
    if (const int result = Close(flags, stream, "AnimParams"); result != 0) {
        olk::CAssertReturnScope returning;
        OLK_REPORT("saved animation parameters: not %d values as the parameter list has\n", loaded.GetCount());
        return result;
    }
    values = loaded;
    return 0;
}

int Field(int flags, CMDSStream* stream, const char* key, int mask, SFieldId& field)
{
    return field.LoadSave(flags, stream, key, mask);
}

// One key of a step's or pose's record: its name and the member it holds. The member's type picks
// the form: FLT for a float, three floats for a position, a time for an unsigned, INT for a signed
// value or (as 0 or 1) a flag, four floats for a rotation, STR for a name.
template <class T>
struct MemberKey
{
    const char* key;
    std::variant<float T::*, Vector3 T::*, uint32_t T::*, int32_t T::*, bool T::*, Quaternion T::*, std::string T::*>
        member;
};

int Member(int flags, CMDSStream* stream, const char* key, float& value) { return Flt(flags, stream, key, value); }
int Member(int flags, CMDSStream* stream, const char* key, Vector3& value) { return Vec3(flags, stream, key, value); }
int Member(int flags, CMDSStream* stream, const char* key, uint32_t& value) { return Time(flags, stream, key, value); }
int Member(int flags, CMDSStream* stream, const char* key, int32_t& value) { return Int(flags, stream, key, value); }
int Member(int flags, CMDSStream* stream, const char* key, bool& value) { return Bool(flags, stream, key, value); }
int Member(int flags, CMDSStream* stream, const char* key, Quaternion& value) { return Quat(flags, stream, key, value); }
int Member(int flags, CMDSStream* stream, const char* key, std::string& value) { return Text(flags, stream, key, value); }

// The keys of the table in order; 0, or the first failing code.
template <class T, size_t N>
int Members(int flags, CMDSStream* stream, T& record, const MemberKey<T> (&table)[N])
{
    for (const MemberKey<T>& entry : table) {
        const int result =
            std::visit([&](auto member) { return Member(flags, stream, entry.key, record.*member); }, entry.member);
        if (result != 0)
            return result;
    }
    return 0;
}

// A foot step's keys around its parameters and its field.
const MemberKey<FootStep> STEP_KEYS_BEFORE_FIELD[] = {
    {"bRot", &FootStep::bRot}, {"pPos", &FootStep::pPos}, {"lift", &FootStep::lift}, {"pos", &FootStep::pos},
    {"time", &FootStep::time}, {"lng", &FootStep::lng},   {"rrS", &FootStep::rrS},   {"rrE", &FootStep::rrE},
    {"pDir", &FootStep::pDir}, {"nDir", &FootStep::nDir}, {"rPosIS", &FootStep::rPosIS}, {"tF", &FootStep::tF}};
const MemberKey<FootStep> STEP_KEYS_AFTER_FIELD[] = {
    {"uPos", &FootStep::uPos},
    {"proc", &FootStep::proc},       {"zCom", &FootStep::zCom},
    {"chn", &FootStep::chn},         {"ladderInfo", &FootStep::ladderInfo},
    {"lAnim", &FootStep::lAnim},     {"mS", &FootStep::mS},
    {"sS", &FootStep::sS},           {"mSty", &FootStep::mSty},
    {"uDir", &FootStep::uDir},       {"kUBA", &FootStep::kUBA},
    {"flags", &FootStep::flags},     {"rotB", &FootStep::rotB},
    {"rotUB", &FootStep::rotUB},     {"rotComp", &FootStep::rotComp},
    {"aMK", &FootStep::aMK},         {"matId", &FootStep::matId},
    {"soundPlayed", &FootStep::soundPlayed}, {"playSound", &FootStep::playSound}};

// A pose's keys around its parameters and its field.
const MemberKey<AnimPos> POSE_KEYS_BEFORE_FIELD[] = {
    {"aInv", &AnimPos::aInv}, {"aMK", &AnimPos::aMK}, {"time", &AnimPos::time}, {"lng", &AnimPos::lng}};
const MemberKey<AnimPos> POSE_KEYS_AFTER_FIELD[] = {
    {"uPos", &AnimPos::uPos},   {"proc", &AnimPos::proc},   {"com", &AnimPos::com},
    {"chn", &AnimPos::chn},     {"lad", &AnimPos::lad},     {"uDir", &AnimPos::uDir},
    {"rotB", &AnimPos::rotB},   {"aRot", &AnimPos::aRot},   {"aMask", &AnimPos::aMaskName},
    {"matId", &AnimPos::matId}, {"soundPlayed", &AnimPos::soundPlayed},
    {"playSound", &AnimPos::playSound}, {"soundFlag", &AnimPos::soundFlag}};

// One owned step or pose of a queue record.
struct StepRecord
{
    std::unique_ptr<FootStep> step = std::make_unique<FootStep>();

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
    {
        FootStep& s = *step;
        if (!(flags & lsLoad))
            PrepareForSave(s);
        RECORD_KEY(Open(flags, stream, "FootStep", fieldName));
        RECORD_KEY(Text(flags, stream, "aT", s.aTName));
        RECORD_KEY(Params(flags, stream, "params", mask, s.params));
        RECORD_KEY(Members(flags, stream, s, STEP_KEYS_BEFORE_FIELD));
        RECORD_KEY(Field(flags, stream, "field", mask, s.field));
        RECORD_KEY(Members(flags, stream, s, STEP_KEYS_AFTER_FIELD));
        RECORD_KEY(Close(flags, stream, "FootStep"));
        if (flags & lsLoad) {
            s.bRot = Finite(s.bRot), s.rrS = Finite(s.rrS), s.rrE = Finite(s.rrE);
            s.rPosIS = Finite(s.rPosIS), s.tF = Finite(s.tF), s.aMK = Finite(s.aMK);
            s.pPos = Finite(s.pPos), s.pos = Finite(s.pos), s.uPos = Finite(s.uPos), s.lift = Finite(s.lift);
            if (s.pDir < -1 || s.pDir > 7)
                s.pDir = -1;
            if (s.nDir < -1 || s.nDir > 7)
                s.nDir = -1;
        }
        return 0;
    }
};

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
        RECORD_KEY(Members(flags, stream, p, POSE_KEYS_BEFORE_FIELD));
        RECORD_KEY(Field(flags, stream, "field", mask, p.field));
        RECORD_KEY(Members(flags, stream, p, POSE_KEYS_AFTER_FIELD));
        RECORD_KEY(Close(flags, stream, "AnimPos"));
        if (flags & lsLoad) {
            p.aMK = Finite(p.aMK);
            p.uPos = Finite(p.uPos);
        }
        return 0;
    }
};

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
            if (part.direction < -1 || part.direction > 7)
                part.direction = -1;
        }
        return 0;
    }
};

// The segment's saved values; the distances and times are computed again after a load.
int Segment(int flags, CMDSStream* stream, const char* fieldName, int mask, MoveSegment& segment)
{
    std::vector<PartRecord> parts;
    if (!(flags & lsLoad))
        for (const SegPart& part : segment.parts)
            parts.push_back({part});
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
        read.parts.clear();
        for (const PartRecord& part : parts)
            read.parts.push_back(part.part);
        read.Recompute();
        segment = read;
    }
    return 0;
}

// A queue's records as a pointer array: one "PTR" slot per record. A load reads the entries into
// new records; an entry read as "PTR" 0 is left out, reported.
template <class Element>
int RecordSlots(int flags, CMDSStream* stream, const char* key, std::vector<Element>& records, int mask)
{
    if (!(flags & lsLoad)) {
        MDSOutStream* writer = mdsrec::WriterOf(stream);
        if (!writer)
            return MDS_NO_DIRECTION;
        mdsrec::WriteContainerHead(*writer, key, "PARRAY", records.size());
        writer->IncIndent();
        for (Element& record : records) {
            mdsrec::WriteSlotHead(*writer, true);
            record.LoadSave(flags, stream, "", mask);
        }
        writer->DecIndent();
        mdsrec::WriteContainerCloser(*writer, key, false);
        return 0;
    }
    Loader* reader = mdsrec::ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    RECORD_KEY(mdsrec::ReadContainerHead(*reader, key, "PARRAY"));
    int count = 0;
    RECORD_KEY(mdsrec::ReadElementCount(stream, mdsrec::MIN_SLOT_BYTES, count));
    records.clear();
    int empty = 0;
    for (int k = 0; k < count; ++k) {
        bool set = false;
        if (mdsrec::ReadSlotHead(stream, set) != 0)
            return MDS_ELEMENT_FAILED;
        if (!set) {
            ++empty;
            continue;
        }
        Element record;
        if (record.LoadSave(flags, stream, "", mask) != 0)
            return MDS_ELEMENT_FAILED;
        records.push_back(std::move(record));
    }
    if (empty > 0) {
        olk::CAssertReturnScope returning;
        OLK_REPORT("saved %s: %d empty entries left out\n", key, empty);
    }
    return mdsrec::ReadContainerCloser(stream, key);
}

template <class Queue, class Element>
void Fill(Queue& queue, std::vector<Element>& records)
{
    queue.DeleteAll();
    for (Element& record : records) {
        if constexpr (std::is_same_v<Element, StepRecord>)
            queue.Append(std::move(record.step));
        else
            queue.Append(std::move(record.pose));
    }
}

int SavedDirection(int direction)
{
    return direction >= -1 && direction <= 7 ? direction : 0;
}

} // namespace

int TactHumanoidAnimPlanner::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (flags & lsLoad)
        Reset();
    // Read into copies; the planner takes them when the whole record was read.
    int stepsInSegment = numStepsInSegment, direction = nextDirection, style = nextMoveStyle, leg = currentLeg;
    bool fall = falling;
    AnimPlanInfo plan = info;
    MoveSegment seg = segment;
    std::vector<StepRecord> queued;
    if (!(flags & lsLoad))
        for (int i = 0; i < steps.Count(); ++i) {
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
    RECORD_KEY(Segment(flags, stream, "moveSegment", mask, seg));
    RECORD_KEY(Open(flags, stream, "FootStepQueue", "footStepQueue"));
    RECORD_KEY(RecordSlots(flags, stream, "footSteps", queued, mask));
    RECORD_KEY(Close(flags, stream, "FootStepQueue"));
    RECORD_KEY(Close(flags, stream, "TactHumanoidAnimPlanner"));
    if (!(flags & lsLoad))
        return 0;
    numStepsInSegment = stepsInSegment < 0 ? 0 : stepsInSegment;
    nextDirection = direction >= -1 && direction <= 7 ? direction : -1;
    nextMoveStyle = style >= 0 && style <= 7 ? style : 0;
    currentLeg = leg == 1 ? 1 : 0;
    falling = fall;
    plan.lastDir = SavedDirection(plan.lastDir);
    plan.lastFT = Finite(plan.lastFT);
    plan.lastLI = ValidLadderKind(plan.lastLI);
    plan.idlePhase = 0;   // idling starts again
    info = plan;
    segment = seg;
    Fill(steps, queued);
    Bind(m_unit);
    m_restored = true;
    return 0;
}

int TactNonHumanoidAnimPlanner::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (flags & lsLoad)
        Reset();
    int leg = currentLeg, action = lastPA, ptp = movePTP, pn = lastPN, direction = lastDir;
    bool fall = falling, targetSet = lastFTE;
    Vector3 target = lastFT;
    MoveSegment seg = segment;
    std::vector<PoseRecord> queued;
    if (!(flags & lsLoad))
        for (int i = 0; i < poses.Count(); ++i) {
            PoseRecord record;
            *record.pose = *poses.At(i);
            queued.push_back(std::move(record));
        }
    RECORD_KEY(Open(flags, stream, "TactNonHumanoidAnimPlanner", fieldName));
    RECORD_KEY(Int(flags, stream, "currentLeg", leg));
    RECORD_KEY(Bool(flags, stream, "falling", fall));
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
    RECORD_KEY(RecordSlots(flags, stream, "animPoses", queued, mask));
    RECORD_KEY(Close(flags, stream, "AnimPosQueue"));
    RECORD_KEY(Close(flags, stream, "TactNonHumanoidAnimPlanner"));
    if (!(flags & lsLoad))
        return 0;
    currentLeg = leg == 1 ? 1 : 0;
    falling = fall;
    lastPA = action;
    movePTP = ptp;
    lastPN = pn;
    lastDir = SavedDirection(direction);
    lastFT = Finite(target);
    lastFTE = targetSet;
    segment = seg;
    Fill(poses, queued);
    Bind(m_unit);
    m_restored = true;
    return 0;
}
