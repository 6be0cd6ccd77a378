/*
 * Saves, loads and times physics requests together with the blend, the key-frame states and the
 * position info they carry. A request's block nests the others: it can hold a blend block and a
 * goal state, which in turn holds a position info and a frame. Each Write has a Read that takes
 * the same keywords, returns 0 at the closing keyword and -1 at the first thing it doesn't accept,
 * leaving the fields read so far in place. A stream has one current keyword table, so every block
 * installs its own first, and an outer block must install its table again after a nested one.
 * External forces live in the physics system, and a request holds only a handle to one, which its
 * destructor gives back.
 */
#include "animation/velk/ragdoll/CPhysRequest.h"

#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/subject/CSubject.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix3.h"

#include <algorithm>
#include <cmath>

namespace {

// Ids need to be distinct only within one table, as the enums below all start at 1 again: 9 is
// SCALE in a position info and STATE1 in a blend. Reading or writing with the wrong table
// installed would therefore mix up keywords.
enum {
    P_PHYS_REQUEST = 1, P_END, P_TYPE, P_START_TIME, P_END_TIME, P_DIFF_TIME, P_SPLICE, P_FALL_AUTOSTOPPED,
    P_AUTOSTOP, P_AUTOSTOP_TIME, P_APPLICABLE_FORCES, P_SUBBODY_FIRST_ANIM_JOINT, P_FIX_ALL_BUT_FIRST_JOINT,
    P_LOCK_BODY_POSITION, P_UPDATE_BODY_POSITION, P_STAY_ON_PLATFORM, P_BLAST_ON, P_NEW_VELOCITY,
    P_BLEND_INFO, P_GOAL_STATE, P_EXTERNAL_FORCE
};

KeywordTable& RequestTable()
{
    // Built on the first call and kept until the program ends, so a stream can go on using the
    // reference after this function has returned. The other tables work the same way.
    static KeywordTable table{
        {P_PHYS_REQUEST, "PHYS_REQUEST"}, {P_END, "END_OF_PHYS_REQUEST"}, {P_TYPE, "TYPE"},
        {P_START_TIME, "START_TIME"}, {P_END_TIME, "END_TIME"}, {P_DIFF_TIME, "DIFF_TIME"},
        {P_SPLICE, "SPLICE_WITH_PREVIOUS_PHYS_REQUEST"}, {P_FALL_AUTOSTOPPED, "FALL_AUTOSTOPPED"},
        {P_AUTOSTOP, "AUTOSTOP"}, {P_AUTOSTOP_TIME, "AUTOSTOP_TIME"}, {P_APPLICABLE_FORCES, "APPLICABLE_FORCES"},
        {P_SUBBODY_FIRST_ANIM_JOINT, "SUBBODY_FIRST_ANIM_JOINT"},
        {P_FIX_ALL_BUT_FIRST_JOINT, "FIX_ALL_BUT_FIRST_JOINT"}, {P_LOCK_BODY_POSITION, "LOCK_BODY_POSITION"},
        {P_UPDATE_BODY_POSITION, "UPDATE_BODY_POSITION"}, {P_STAY_ON_PLATFORM, "STAY_ON_PLATFORM"},
        {P_BLAST_ON, "BLAST_ON"}, {P_NEW_VELOCITY, "NEW_VELOCITY"}, {P_BLEND_INFO, "BLEND_INFO"},
        {P_GOAL_STATE, "GOAL_STATE"}, {P_EXTERNAL_FORCE, "EXTERNAL_FORCE"}};
    return table;
}

enum { B_BLEND_INFO = 1, B_END, B_DT, B_BEGIN_TIME, B_END_TIME, B_BLEND_FUNCTION, B_HAS_FIRST_STATE, B_STATE0,
       B_STATE1 };

KeywordTable& BlendTable()
{
    static KeywordTable table{{B_BLEND_INFO, "BLEND_INFO"}, {B_END, "END_OF_BLEND_INFO"}, {B_DT, "DT"},
                              {B_BEGIN_TIME, "BEGIN_TIME"}, {B_END_TIME, "END_TIME"},
                              {B_BLEND_FUNCTION, "BLEND_FUNCTION"}, {B_HAS_FIRST_STATE, "HAS_FIRST_STATE"},
                              {B_STATE0, "STATE0"}, {B_STATE1, "STATE1"}};
    return table;
}

enum { S_OPEN = 1, S_END, S_POS, S_FRAME, S_TIME };

KeywordTable& StateTable()
{
    static KeywordTable table{{S_OPEN, "BEGIN_PHYS_ANIM_STATE_INFO"}, {S_END, "END_PHYS_ANIM_STATE_INFO"},
                              {S_POS, "POS"}, {S_FRAME, "FRAME"}, {S_TIME, "TIME"}};
    return table;
}

enum { I_OPEN = 1, I_END, I_SO_VEC, I_OF_VEC, I_OF_MAT, I_OF_QUAT, I_FO_QUAT, I_FRAME_ROT, I_SCALE };

KeywordTable& PosTable()
{
    static KeywordTable table{{I_OPEN, "BEGIN_PHYS_ANIM_POS_INFO"}, {I_END, "END_PHYS_ANIM_POS_INFO"},
                              {I_SO_VEC, "SO_VEC"}, {I_OF_VEC, "OF_VEC"}, {I_OF_MAT, "OF_MAT"},
                              {I_OF_QUAT, "OF_QUAT"}, {I_FO_QUAT, "FO_QUAT"}, {I_FRAME_ROT, "FRAME_ROT"},
                              {I_SCALE, "SCALE"}};
    return table;
}

// The order the nine matrix elements are stored in a save.
constexpr int MAT_ORDER[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};

Vector3 ReadVector(Loader* loader)
{
    float v[3];
    loader->ReadFloats(v, 3);
    return Vector3(v[0], v[1], v[2]);
}

void WriteVector(MDSOutStream* out, int keyword, const Vector3& v)
{
    const float xyz[3] = {v.x, v.y, v.z};
    out->WriteKeywordVector(keyword, xyz);
}

// Quaternions of the position info go w first.
Quaternion ReadWFirst(Loader* loader)
{
    // The file order w, x, y, z is turned into the constructor's x, y, z, w: the values 1 0 0 0
    // become Quaternion(0, 0, 0, 1), no rotation.
    float v[4];
    loader->ReadFloats(v, 4);
    return Quaternion(v[1], v[2], v[3], v[0]);
}

void WriteWFirst(MDSOutStream* out, int keyword, const Quaternion& q)
{
    const float v[4] = {q.w, q.x, q.y, q.z};
    out->WriteKeyword4Floats(keyword, v);
}

// Null while there is no animation system instance, so callers test the result before they use it.
CPhysSystem* Physics()
{
    return CAnimSystem::Instance ? CAnimSystem::Instance->GetPhysSystem() : nullptr;
}

} // namespace

// ---- position info

Vector3 CPhysAnimPosInfo::Apply(const Vector3& v) const
{
    // ofMat is stored column by column: elements 0 to 2 are the image of the x axis. With only x
    // set to 1, the result is (ofMat[0], ofMat[1], ofMat[2]).
    return Vector3(ofMat[0] * v.x + ofMat[3] * v.y + ofMat[6] * v.z, ofMat[1] * v.x + ofMat[4] * v.y + ofMat[7] * v.z,
                   ofMat[2] * v.x + ofMat[5] * v.y + ofMat[8] * v.z);
}

// Multiplies by the transpose, which undoes Apply only as long as ofMat is a pure rotation. Set
// divides the scale out of the matrix for that reason.
Vector3 CPhysAnimPosInfo::ApplyTransposed(const Vector3& v) const
{
    return Vector3(ofMat[0] * v.x + ofMat[1] * v.y + ofMat[2] * v.z, ofMat[3] * v.x + ofMat[4] * v.y + ofMat[5] * v.z,
                   ofMat[6] * v.x + ofMat[7] * v.y + ofMat[8] * v.z);
}

int CPhysAnimPosInfo::Write(MDSOutStream* out) const
{
    out->SetKeywordTable(PosTable());
    out->WriteKeywordLine(I_OPEN);
    out->IncIndent();
    WriteVector(out, I_SO_VEC, soVec);
    WriteVector(out, I_OF_VEC, ofVec);
    out->WriteKeywordLine(I_OF_MAT);
    out->IncIndent();
    for (int row = 0; row < 3; ++row) {
        // Stored by columns in memory, the matrix goes out by rows: row 1 writes elements 1, 4 and
        // 7. Read stores its nine values through the same MAT_ORDER, so a change of the order must
        // serve both and would misread existing saves.
        const float v[3] = {ofMat[MAT_ORDER[3 * row]], ofMat[MAT_ORDER[3 * row + 1]], ofMat[MAT_ORDER[3 * row + 2]]};
        out->Write3Floats(v);
    }
    out->DecIndent();
    WriteWFirst(out, I_OF_QUAT, ofQuat);
    WriteWFirst(out, I_FO_QUAT, foQuat);
    out->WriteKeywordFloat(I_FRAME_ROT, frameRot);
    out->WriteKeywordFloat(I_SCALE, scale);
    out->DecIndent();
    out->WriteKeywordLine(I_END);
    return 0;
}

int CPhysAnimPosInfo::Read(Loader* loader)
{
    loader->SetKeywordTable(PosTable());
    if (loader->ReadKeyword() != I_OPEN)
        return -1;
    // Fields may come in any order, a repeated one overwrites the earlier value, and one that is
    // absent keeps what the object held before the call.
    for (;;) {
        switch (loader->ReadKeyword()) {
        case I_SO_VEC: soVec = ReadVector(loader); break;
        case I_OF_VEC: ofVec = ReadVector(loader); break;
        case I_OF_MAT: {
            float v[9];
            loader->ReadFloats(v, 9);
            for (int i = 0; i < 9; ++i)
                ofMat[MAT_ORDER[i]] = v[i];
            break;
        }
        case I_OF_QUAT: ofQuat = ReadWFirst(loader); break;
        case I_FO_QUAT: foQuat = ReadWFirst(loader); break;
        case I_FRAME_ROT: frameRot = loader->ReadFloat(); break;
        case I_SCALE:
            scale = loader->ReadFloat();
            // Set accepts a zero scale by leaving out its division, but a loaded zero, infinite or
            // NaN scale fails the whole read, and with it the state that contains this block.
            if (!std::isfinite(scale) || scale == 0.0f) {
                VELK_LOG("BEGIN_PHYS_ANIM_POS_INFO: SCALE %g\n", static_cast<double>(scale));
                return -1;
            }
            break;
        case I_END:
            return 0;
        default:
            return -1;
        }
    }
}

// ---- physical-animation state

void CPhysAnimStateInfo::Set(const CFrame& newFrame, float scale, const Matrix4& r, int32_t newTime)
{
    time = newTime;
    frame.CopyFrom(newFrame);
    pos.scale = scale;
    // Takes the scale out of the 3x3 part so that a rotation remains: with scale 2, a column (2,
    // 0, 0) becomes (1, 0, 0). A zero scale leaves the matrix as it is instead of dividing by
    // zero.
    const float inv = scale != 0.0f ? 1.0f / scale : 1.0f;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            pos.ofMat[3 * c + row] = r.m[4 * c + row] * inv;
    Matrix3 m;
    for (int i = 0; i < 9; ++i)
        m.m[i] = pos.ofMat[i];
    pos.ofQuat.FromMatrix3(m);
    pos.ofQuat.Normalize();
    // The inverse rotation. Negating w alone gives the conjugate with all four signs flipped, and
    // a quaternion and its negative turn the same way: a quarter turn about z, (0, 0, 0.707,
    // 0.707), becomes (0, 0, 0.707, -0.707), the quarter turn back.
    pos.foQuat = Quaternion(pos.ofQuat.x, pos.ofQuat.y, pos.ofQuat.z, -pos.ofQuat.w);
    pos.frameRot = newFrame.heading;
    pos.ofVec = Vector3(r.m[12], r.m[13], r.m[14]);
    const Vector3 scaled(newFrame.rootTranslation.x * scale, newFrame.rootTranslation.y * scale,
                         newFrame.rootTranslation.z * scale);
    const Vector3 turned = pos.ApplyTransposed(scaled);
    // soVec is what remains of the scaled root translation, turned back by the transpose, once
    // ofVec is taken off. FrameRelativeTo relies on this relation.
    pos.soVec = Vector3(turned.x - pos.ofVec.x, turned.y - pos.ofVec.y, turned.z - pos.ofVec.z);
}

// Moves the frame from this state's position info to p: the root is turned back by the own matrix,
// soVec is exchanged for p's, and p's matrix turns the result. With scale 1 and no rotation, root
// x 5 and ofVec x 2 give soVec x 3; a p.soVec x of 10 then yields 5 - 3 + 10 = 12. The heading is
// simply taken from p.
void CPhysAnimStateInfo::FrameRelativeTo(const CPhysAnimPosInfo& p, CFrame& out) const
{
    out.CopyFrom(frame);
    out.heading = p.frameRot;
    const Vector3 own = pos.ApplyTransposed(frame.rootTranslation);
    const Vector3 v(own.x - pos.soVec.x + p.soVec.x, own.y - pos.soVec.y + p.soVec.y, own.z - pos.soVec.z + p.soVec.z);
    out.rootTranslation = p.Apply(v);
}

void CPhysAnimStateInfo::CopyFrom(const CPhysAnimStateInfo& other)
{
    pos = other.pos;
    frame.CopyFrom(other.frame);
    time = other.time;
}

int CPhysAnimStateInfo::Write(MDSOutStream* out) const
{
    out->SetKeywordTable(StateTable());
    out->WriteKeywordLine(S_OPEN);
    out->IncIndent();
    out->WriteKeywordLine(S_POS);
    out->IncIndent();
    pos.Write(out);
    out->DecIndent();
    out->SetKeywordTable(StateTable());
    out->WriteKeywordLine(S_FRAME);
    out->IncIndent();
    frame.Write(out);
    out->DecIndent();
    out->SetKeywordTable(StateTable());
    out->WriteKeywordInt(S_TIME, time);
    out->DecIndent();
    out->WriteKeywordLine(S_END);
    return 0;
}

int CPhysAnimStateInfo::Read(Loader* loader)
{
    loader->SetKeywordTable(StateTable());
    if (loader->ReadKeyword() != S_OPEN)
        return -1;
    for (;;) {
        // Installed again on each pass, because pos.Read leaves the position info's table in the
        // loader and the next keyword belongs to this block.
        loader->SetKeywordTable(StateTable());
        switch (loader->ReadKeyword()) {
        case S_POS:
            if (pos.Read(loader) != 0)
                return -1;
            break;
        case S_FRAME:
            if (frame.Read(loader) != 0)
                return -1;
            break;
        case S_TIME: time = loader->ReadInt(); break;
        case S_END: return 0;
        default: return -1;
        }
    }
}

// ---- blend info

float CBlendInfo::Weight(uint32_t t) const
{
    const double span = static_cast<double>(endTime) - static_cast<double>(beginTime);
    // Without a usable span the weight is 0, even for function 1, since the return comes before
    // the reversal.
    if (span == 0.0 || !std::isfinite(span))
        return 0.0f;
    // Worked in double and clamped last, so times outside the span give exactly 0 or 1. For a span
    // of 1000 to 1200, t = 1050 gives 0.25, or 0.75 with function 1, which runs from 1 down to 0.
    double b = (static_cast<double>(t) - static_cast<double>(beginTime)) / span;
    if (blendFunction == 1)
        b = 1.0 - b;
    return static_cast<float>(std::clamp(b, 0.0, 1.0));
}

// Keeps the last two states, the older in state0 and the newer in state1. The first push fills
// only state1 and leaves state0 untouched; from the second on, state1 must move down before it is
// overwritten.
void CBlendInfo::PushState(const CPhysAnimStateInfo& state)
{
    if (hasFirstState)
        state0.CopyFrom(state1);
    state1.CopyFrom(state);
    hasFirstState = true;
}

// Only the step, the two times and the function are saved. The pushed states stay out of the
// block.
int CBlendInfo::Write(MDSOutStream* out) const
{
    out->SetKeywordTable(BlendTable());
    out->WriteKeywordLine(B_BLEND_INFO);
    out->IncIndent();
    out->WriteKeywordInt(B_DT, step);
    out->WriteKeywordFloat(B_BEGIN_TIME, beginTime);
    out->WriteKeywordFloat(B_END_TIME, endTime);
    out->WriteKeywordInt(B_BLEND_FUNCTION, blendFunction);
    out->DecIndent();
    out->WriteKeywordLine(B_END);
    return 0;
}

int CBlendInfo::Read(Loader* loader)
{
    loader->SetKeywordTable(BlendTable());
    if (loader->ReadKeyword() != B_BLEND_INFO)
        return -1;
    for (;;) {
        switch (loader->ReadKeyword()) {
        case B_DT: step = loader->ReadInt(); break;
        case B_BEGIN_TIME: beginTime = loader->ReadFloat(); break;
        case B_END_TIME: endTime = loader->ReadFloat(); break;
        case B_BLEND_FUNCTION: blendFunction = loader->ReadInt(); break;
        case B_END: return 0;
        default: return -1;
        }
    }
}

// ---- physics requests

CPhysRequest::CPhysRequest(CSubject* owner)
{
    m_owner = owner;
    m_controller = owner ? owner->GetPhysController() : nullptr;
}

CPhysRequest::~CPhysRequest()
{
    // The handle belongs to this request; a negative one means it has no force.
    if (externalForce >= 0)
        if (CPhysSystem* physics = Physics())
            physics->RemoveForce(externalForce);
}

void CPhysRequest::SetAutostop(bool on)
{
    autostop = on;
    // Counted from start, so start has to be set before this call: a start of 5000 gives 6000.
    // Later changes of start don't move the autostop time.
    autostopTime = on ? start + 1000u : NO_TIME;
}

void CPhysRequest::SetBlend(uint32_t begin, uint32_t endTime, int32_t step, int32_t function)
{
    if (!m_blend)
        m_blend = std::make_unique<CBlendInfo>();
    m_blend->beginTime = static_cast<float>(begin);
    m_blend->endTime = static_cast<float>(endTime);
    m_blend->step = step;
    m_blend->blendFunction = function;
    hasBlend = true;
}

// A goal state decides the time alone. Otherwise the next sample lies 100 after t, or at the
// blend's end if that comes sooner: for t = 1000, a blend ending at 1040 gives 1040 and one ending
// at 1500 gives 1100.
uint32_t CPhysRequest::NextSampleTime(uint32_t t) const
{
    if (m_goal)
        return static_cast<uint32_t>(m_goal->time);
    // Added in 64 bits so that a t near the top of the 32-bit range can't wrap to a small time;
    // the return caps the sum at NO_TIME.
    const uint64_t ahead = static_cast<uint64_t>(t) + 100u;
    if (m_blend) {
        const double blendEnd = m_blend->endTime;
        // A negative or NaN end fails these comparisons and is ignored, which keeps it away from
        // the cast to unsigned.
        if (blendEnd >= 0.0 && blendEnd < static_cast<double>(ahead))
            return static_cast<uint32_t>(blendEnd);
    }
    return static_cast<uint32_t>(std::min<uint64_t>(ahead, NO_TIME));
}

CPhysAnimStateInfo& CPhysRequest::MakeGoal()
{
    if (!m_goal)
        m_goal = std::make_unique<CPhysAnimStateInfo>();
    return *m_goal;
}

// Puts back the defaults that Write relies on when it leaves out a flag that is false. start, end,
// the blend, the goal and the external force aren't touched, so a block without them keeps what
// the request already had.
void CPhysRequest::ResetReadFields()
{
    type = 0;
    diffTime = 0;
    applicableForces = DEFAULT_FORCES;
    subBodyFirstAnimJoint = 0;
    autostopTime = NO_TIME;
    fixAllButFirstJoint = lockBodyPosition = splice = updateBodyPosition = blastOn = stayOnPlatform = false;
    newVelocity = Vector3(0, 0, 0);
    fallAutostopped = autostop = false;
}

int CPhysRequest::Write(MDSOutStream* out, bool isCurrent)
{
    out->SetKeywordTable(RequestTable());
    out->WriteKeywordLine(P_PHYS_REQUEST);
    out->IncIndent();
    out->WriteKeywordInt(P_TYPE, type);
    // Times pass through a signed int and are cast back in Read, so large values survive:
    // 4294967295 is written as -1 and read as 4294967295.
    out->WriteKeywordInt(P_START_TIME, static_cast<int>(start));
    out->WriteKeywordInt(P_END_TIME, static_cast<int>(end));
    out->WriteKeywordInt(P_DIFF_TIME, static_cast<int>(diffTime));
    // The current request goes out spliced: a loaded game continues its simulation.
    if (splice || isCurrent)
        out->WriteKeywordBool(P_SPLICE, true);
    // Taken from the body's present state, not from the fallAutostopped member: the current
    // request gets the flag if its subject has a controller but the body is no longer active.
    if (isCurrent && m_owner && m_owner->HasPhysController() && !m_owner->IsPhysBodyActive())
        out->WriteKeywordBool(P_FALL_AUTOSTOPPED, true);
    out->WriteKeywordBool(P_AUTOSTOP, autostop);
    out->WriteKeywordInt(P_AUTOSTOP_TIME, static_cast<int>(autostopTime));
    out->WriteKeywordInt(P_APPLICABLE_FORCES, applicableForces);
    out->WriteKeywordInt(P_SUBBODY_FIRST_ANIM_JOINT, subBodyFirstAnimJoint);
    if (fixAllButFirstJoint)
        out->WriteKeywordBool(P_FIX_ALL_BUT_FIRST_JOINT, true);
    if (lockBodyPosition)
        out->WriteKeywordBool(P_LOCK_BODY_POSITION, true);
    if (updateBodyPosition)
        out->WriteKeywordBool(P_UPDATE_BODY_POSITION, true);
    if (stayOnPlatform)
        out->WriteKeywordBool(P_STAY_ON_PLATFORM, true);
    if (blastOn) {
        out->WriteKeywordBool(P_BLAST_ON, true);
        WriteVector(out, P_NEW_VELOCITY, newVelocity);
    }
    // The blend needs no keyword line from the request, as its own opening BLEND_INFO serves as
    // one. The goal state opens with a different keyword and so gets GOAL_STATE in front.
    if (m_blend)
        m_blend->Write(out);
    if (m_goal) {
        out->SetKeywordTable(RequestTable());
        out->WriteKeywordLine(P_GOAL_STATE);
        m_goal->Write(out);
    }
    CPhysSystem* physics = Physics();
    if (externalForce >= 0 && physics) {
        // A trial write into a separate stream shows whether the force can be written at all.
        // Without it, a failure would leave an EXTERNAL_FORCE line with no force behind it, which
        // Read couldn't take.
        MDSTextOutStream probe(false);
        if (physics->WriteForce(externalForce, probe) == 0) {
            out->SetKeywordTable(RequestTable());
            out->WriteKeywordLine(P_EXTERNAL_FORCE);
            physics->WriteForce(externalForce, *out);
        }
    }
    out->SetKeywordTable(RequestTable());
    out->DecIndent();
    out->WriteKeywordLine(P_END);
    return 0;
}

int CPhysRequest::Read(Loader* loader)
{
    loader->SetKeywordTable(RequestTable());
    if (loader->ReadKeyword() != P_PHYS_REQUEST)
        return -1;
    ResetReadFields();
    for (;;) {
        loader->SetKeywordTable(RequestTable());
        switch (loader->ReadKeyword()) {
        case P_TYPE: type = loader->ReadInt(); break;
        case P_START_TIME: start = static_cast<uint32_t>(loader->ReadInt()); break;
        case P_END_TIME: end = static_cast<uint32_t>(loader->ReadInt()); break;
        case P_DIFF_TIME: diffTime = static_cast<uint32_t>(loader->ReadInt()); break;
        case P_SPLICE: splice = loader->ReadBool(); break;
        case P_FALL_AUTOSTOPPED: fallAutostopped = loader->ReadBool(); break;
        case P_AUTOSTOP: autostop = loader->ReadBool(); break;
        case P_AUTOSTOP_TIME: autostopTime = static_cast<uint32_t>(loader->ReadInt()); break;
        case P_APPLICABLE_FORCES: applicableForces = loader->ReadInt(); break;
        case P_SUBBODY_FIRST_ANIM_JOINT: subBodyFirstAnimJoint = loader->ReadInt(); break;
        case P_FIX_ALL_BUT_FIRST_JOINT: fixAllButFirstJoint = loader->ReadBool(); break;
        case P_LOCK_BODY_POSITION: lockBodyPosition = loader->ReadBool(); break;
        case P_UPDATE_BODY_POSITION: updateBodyPosition = loader->ReadBool(); break;
        case P_STAY_ON_PLATFORM: stayOnPlatform = loader->ReadBool(); break;
        case P_BLAST_ON: blastOn = loader->ReadBool(); break;
        case P_NEW_VELOCITY: newVelocity = ReadVector(loader); break;
        case P_EXTERNAL_FORCE:
            if (CPhysSystem* physics = Physics()) {
                // The new force is created before the old one is removed, so a failed load returns
                // with the request's previous force and handle intact.
                const int force = physics->ApplyForce(*loader);
                if (force < 0)
                    return -1;
                if (externalForce >= 0)
                    physics->RemoveForce(externalForce);
                externalForce = force;
            }
            break;
        case P_BLEND_INFO:
            if (!m_blend)
                m_blend = std::make_unique<CBlendInfo>();
            hasBlend = true;
            // The keyword just consumed is also the blend block's first line, and CBlendInfo::Read
            // fails unless it finds it there.
            loader->PushBack();
            if (m_blend->Read(loader) != 0)
                return -1;
            break;
        case P_GOAL_STATE:
            if (MakeGoal().Read(loader) != 0)
                return -1;
            break;
        case P_END:
            // The times can be compared only here, as their lines may come in either order.
            // NO_TIME on either side skips the test, and an end equal to start is accepted.
            if (start != NO_TIME && end != NO_TIME && end < start) {
                VELK_LOG("PHYS_REQUEST: END_TIME %u lies before START_TIME %u\n", end, start);
                return -1;
            }
            return 0;
        default:
            return -1;
        }
    }
}
