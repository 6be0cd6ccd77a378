/*
 * Gives a subject a head that turns towards a point, breathing, saved state for both, and requests
 * built from planned foot steps. PostProcess changes the current pose in place, using bone indices
 * that look and breathing share. For a step, positions become parameters in the body's frame, the
 * animation types build clips from them, and the result is posed on m_pose to measure the toes.
 * That measurement places the request and yields b.pPos, which the next transition reads as
 * a.pPos, so transitions have to be built in step order. Queue 0 owns a request once Add has
 * accepted it.
 */
#include "animation/velk/subject/CHumanoidSubject.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/skeleton/CHumanoidSkeletonType.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/subject/SubjectKeywords.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/PlanarGeometry.h"
#include "olk/Random.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace subjectkw;

namespace {

constexpr float DEG_PER_RAD = 57.295826f;
constexpr float RAD_PER_DEG = 0.01745328f;
// Look limits in radians: elevation runs from 60 to 135 degrees off the spine's x axis, direction
// up to 65 degrees to either side.
constexpr float MIN_ELEVATION = 1.0471967f;
constexpr float MAX_ELEVATION = 2.3561926f;
constexpr float MAX_DIRECTION = 1.1344631f;

// (x, y) turned by a: (x cos a + y sin a, y cos a - x sin a); z is kept.
Vector3 Turn(const Vector3& v, float a)
{
    // Positive angles turn from +y towards +x: (0, 1) by 90 degrees gives (1, 0). Callers pass a
    // negative heading to bring a map vector into the body's frame, where y is forward and x
    // sideways.
    const float c = std::cos(a), s = std::sin(a);
    return Vector3(v.x * c + v.y * s, v.y * c - v.x * s, v.z);
}

Vector3 Flat(const Vector3& a, const Vector3& b)   // (a - b) in x and y
{
    return Vector3(a.x - b.x, a.y - b.y, 0.0f);
}

float HeadingDeg(float x, float y)
{
    return HeadingAngle(x, y) * DEG_PER_RAD;
}

float Length(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vector3 Transform(const Matrix4& m, const Vector3& p)
{
    Vector3 out;
    m.TransformPoint(p, out);
    return out;
}

void SetParam(CAnimParamValues& p, int index, float value, bool next)
{
    // A negative index means the parameter has no slot, so the value is dropped.
    if (index >= 0)
        p.SetFloat(index, value, CAnimParamValues::RUN_TIME, next);
}

// Moves the bone's matrices, then its children's by 0.7 of that, theirs by 0.49, and so on.
void ShiftSubtree(CAnimBone& bone, const Vector3& d)
{
    Matrix4 shift;
    shift.MakeTranslation(d);
    bone.modelMatrix.PostMultiply(shift);
    bone.worldMatrix.PostMultiply(shift);
    const Vector3 less(d.x * 0.7f, d.y * 0.7f, d.z * 0.7f);
    for (int i = 0; i < bone.GetChildCount(); ++i)
        ShiftSubtree(*bone.GetChild(i), less);
}

} // namespace

// Widening to 64 bits before multiplying by 2000 keeps the product from overflowing; a draw of
// half the maximum gives an offset of 1000.
CHumanoidSubject::CHumanoidSubject(ModelManager* models) : CSubject(models)
{
    // Every subject breathes out of phase.
    breathOffset = static_cast<uint32_t>(static_cast<int64_t>(olk::Rand()) * 2000 / olk::RAND_MAX_VALUE);
}

// BindMasks caches queue pointers, so it has to follow the base class call that sets the queues
// up.
void CHumanoidSubject::InitQueues(int count)
{
    CSubject::InitQueues(count);
    BindMasks();
}

// Looks everything up anew, so it has to run again when the queues or the skeleton type change.
// Without a queue or a type the matching pointers become null.
void CHumanoidSubject::BindMasks()
{
    queue0 = GetQueueCount() > 0 ? GetQueue(0) : nullptr;
    queue1 = GetQueueCount() > 1 ? GetQueue(1) : nullptr;
    for (CAnimQueue* queue : {queue0, queue1})
        if (queue)
            queue->alwaysReturn = true;
    upperBodyMask = m_type ? m_type->FindMask("UpperBodyMask") : nullptr;
    rightHandGuardMask = m_type ? m_type->FindMask("UpperBodyRightHandGuardMask") : nullptr;
}

// The weight blends from the animated head (0) to the target (1); at 0 the target is not read. The
// head gets there over several updates, at the pace UpdateHeadLook allows.
void CHumanoidSubject::SetLookTarget(const Vector3& point, float weight)
{
    lookTarget = point;
    lookWeight = weight;
}

// The look angles are measured against the upper spine, so this comes before Breathe scales that
// bone and shifts what hangs from it.
void CHumanoidSubject::PostProcess(uint32_t t)
{
    UpdateHeadLook(t);
    Breathe(t);
}

// Keeps the three bone indices between updates and searches by name only when the skeleton type
// changed or an index no longer points at a bone of that name. A bone that was not found counts as
// unchanged, so it is not searched for again until the type changes.
void CHumanoidSubject::FindLookBones()
{
    const CAnimSkeleton& pose = *m_pose;
    auto still = [&pose](int index, const char* name) {
        return index < 0 || (index < pose.GetBoneCount() && pose.GetBone(index)->name == name);
    };
    if (m_boneType == m_type && still(m_head, "Bip01 Head") && still(m_spine2, "Bip01 Spine2") &&
        still(m_spine1, "Bip01 Spine1"))
        return;
    m_boneType = m_type;
    m_head = m_pose->FindBone("Bip01 Head");
    m_spine2 = m_pose->FindBone("Bip01 Spine2");
    m_spine1 = m_pose->FindBone("Bip01 Spine1");
}

// Describes the head's aim by two angles in the space of Bip01 Spine2: elevation is the angle from
// the x axis, direction the turn about it. A vector along y has elevation 90 and direction 0
// degrees. The wanted angles are blended, clamped and limited in speed, then the head is turned by
// their difference from the animated ones.
void CHumanoidSubject::UpdateHeadLook(uint32_t t)
{
    CAnimSkeleton& pose = *m_pose;
    FindLookBones();
    const int headIndex = m_head;
    const int spineIndex = m_spine2;
    if (headIndex < 0 || spineIndex < 0)
        return;
    CAnimBone& head = *pose.GetBone(headIndex);
    Matrix4 spineInverse;
    pose.GetBone(spineIndex)->worldMatrix.GetAffineInverse(spineInverse);
    const Vector3 o = Transform(spineInverse, Transform(head.worldMatrix, Vector3(0, 0, 0)));
    const Vector3 y = Transform(spineInverse, Transform(head.worldMatrix, Vector3(0, 1, 0)));
    const Vector3 v(y.x - o.x, y.y - o.y, y.z - o.z);
    const float length = Length(v);
    // A degenerate spine gives no direction: the animated head stays for this frame.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    restDirection = std::atan2(v.z, v.y);
    restElevation = std::acos(std::clamp(v.x / length, -1.0f, 1.0f));
    float e = restElevation;
    float d = restDirection;

    // The first update adopts the animated angles unclamped. Both differences below are then zero,
    // so the head does not jump, and later updates move on from here.
    if (firstInit) {
        lookElevation = e;
        lookDirection = d;
        firstInit = false;
    } else {
        if (lookWeight > 0.0f) {
            // The line of sight starts 14 units along the head's own x axis, not at the bone's
            // origin.
            const Vector3 n = Transform(spineInverse, Transform(head.worldMatrix, Vector3(14, 0, 0)));
            const Vector3 g = Transform(spineInverse, lookTarget);
            const Vector3 r(g.x - n.x, g.y - n.y, g.z - n.z);
            const float distance = Length(r);
            // A target on the head has no direction: the animated head stays for this frame.
            if (!(distance > 0.0f) || !std::isfinite(distance))
                return;
            const float a = lookWeight;
            // With weight 0.5, a target elevation of 2.0 and an animated one of 1.6 give 1.8.
            e = std::acos(std::clamp(r.x / distance, -1.0f, 1.0f)) * a + (1.0f - a) * restElevation;
            d = std::atan2(r.z, r.y) * a + (1.0f - a) * restDirection;
        }
        // Applies at weight 0 as well, so an animated head outside the limits is brought back to
        // them.
        e = std::clamp(e, MIN_ELEVATION, MAX_ELEVATION);
        d = std::clamp(d, -MAX_DIRECTION, MAX_DIRECTION);
        const uint32_t last = lastLookTime;
        // Time has not advanced, as when the same moment is posed twice: the last angles are used
        // again without another move.
        if (last >= t) {
            e = lookElevation;
            d = lookDirection;
        } else if (last != 0) {
            // The largest change per update, in radians. 40 ms at a lookSpeed of 0.005 allow 40 *
            // 0.005 * 0.2 = 0.04; a goal further off is approached by that much, a nearer one is
            // taken exactly.
            const float reach = static_cast<float>(t - last) * lookSpeed * 0.2f;
            if (std::fabs(e - lookElevation) > reach)
                e = lookElevation + (e > lookElevation ? reach : -reach);
            if (std::fabs(d - lookDirection) > reach)
                d = lookDirection + (d > lookDirection ? reach : -reach);
            lookDirection = d;
            lookElevation = e;
        }
    }
    lastLookTime = t;
    Matrix4 a;
    // Only the difference from the animated angles is applied, because the head's matrices already
    // contain the animated turn.
    a.MakeRotationDeg((d - restDirection) * DEG_PER_RAD, Vector3(1, 0, 0));
    Matrix4 b;
    b.MakeRotationDeg((e - restElevation) * DEG_PER_RAD, Vector3(0, 0, 1));
    Matrix4 f = a;
    f.PreMultiply(b);
    // Both matrices get the same factor so that the model and world poses keep agreeing.
    head.modelMatrix.PreMultiply(f);
    head.worldMatrix.PreMultiply(f);
}

// Scales the two upper spine bones by a sine of time and moves everything attached to the upper
// one along with it. Bone matrices are changed directly, so children do not follow by themselves.
void CHumanoidSubject::Breathe(uint32_t t)
{
    // A period of 0 has no phase: no breathing.
    if (!breathing || breathPeriod == 0)
        return;
    CAnimSkeleton& pose = *m_pose;
    FindLookBones();
    const int upper = m_spine2;
    const int lower = m_spine1;
    if (upper < 0 || lower < 0)
        return;
    // With a period of 4000 and t + breathOffset = 5000 the phase is 1000, a quarter turn, so s is
    // 1. A breathDepth of 0.02 then scales the upper bone by 1.02 and the lower by 1.01.
    const uint32_t phase = (t + breathOffset) % breathPeriod;
    const float s = std::sin(static_cast<float>(phase) / static_cast<float>(breathPeriod) * 6.28318f);
    const float c = s * breathDepth;
    CAnimBone& spine2 = *pose.GetBone(upper);
    CAnimBone& spine1 = *pose.GetBone(lower);
    Matrix4 scale;
    scale.MakeScale(1.0f + c);
    spine2.modelMatrix.PreMultiply(scale);
    spine2.worldMatrix.PreMultiply(scale);
    scale.MakeScale(1.0f + c / 2.0f);
    spine1.modelMatrix.PreMultiply(scale);
    spine1.worldMatrix.PreMultiply(scale);
    // The push is 0.6 * s along the upper bone's x axis, turned into world space by subtracting
    // two transformed points. It is taken after the scaling, so the scale is part of it.
    // ShiftSubtree lets it fade further down.
    const Vector3 p1 = Transform(spine2.worldMatrix, Vector3(0.6f * s, 0, 0));
    const Vector3 p0 = Transform(spine2.worldMatrix, Vector3(0, 0, 0));
    const Vector3 d(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    for (int i = 0; i < spine2.GetChildCount(); ++i)
        ShiftSubtree(*spine2.GetChild(i), d);
}

// ---- persistence

int CHumanoidSubject::ReadHumanoid(Loader* loader, bool full)
{
    // A read that fails part-way may have replaced some of the state already, so the subject is
    // reset before the error is returned.
    const int result = ReadSubjectBlock(loader, full, HUMANOID, END_OF_HUMANOID);
    if (result != 0)
        Reset(true);
    return result;
}

int CHumanoidSubject::WriteHumanoid(MDSOutStream* out)
{
    WriteSubjectBlock(out, HUMANOID, END_OF_HUMANOID);
    return 0;
}

// The base class writes its part first and ReadBody reads it first; the two have to keep the same
// order. The keyword table is switched only after the base part.
int CHumanoidSubject::WriteBody(MDSOutStream* out)
{
    const int result = CSubject::WriteBody(out);
    out->SetKeywordTable(HumanoidTable());
    out->WriteKeywordLine(HEAD);
    out->IncIndent();
    out->WriteKeywordInt(FIRST_INIT, firstInit ? 1 : 0);
    out->WriteKeywordFloat(ELEVATION, lookElevation);
    out->WriteKeywordFloat(DIRECTION, lookDirection);
    out->WriteKeywordInt(LAST_TIME, static_cast<int>(lastLookTime));
    out->WriteKeywordFloat(SPEED, lookSpeed);
    const float target[3] = {lookTarget.x, lookTarget.y, lookTarget.z};
    out->WriteKeywordVector(TARGET, target);
    out->WriteKeywordFloat(ALPHA, lookWeight);
    out->WriteKeywordFloat(REL_ACT_LOOK_ELEVATION, restElevation);
    out->WriteKeywordFloat(REL_ACT_LOOK_DIRECTION, restDirection);
    out->DecIndent();
    out->WriteKeywordLine(END_OF_HEAD);
    out->WriteKeywordInt(BREATHING, breathing ? 1 : 0);
    out->WriteKeywordLine(BREATH);
    out->IncIndent();
    // Offset and period are whole milliseconds saved as floats; ReadBody turns them back with
    // WholeMsFromFloat.
    out->WriteKeywordFloat(OFFSET, static_cast<float>(breathOffset));
    out->WriteKeywordFloat(PERIOD, static_cast<float>(breathPeriod));
    out->WriteKeywordFloat(DEEPNESS, breathDepth);
    out->DecIndent();
    out->WriteKeywordLine(END_OF_BREATH);
    return result;
}

// Takes the look and breath blocks in whatever order they come; a value that is absent keeps what
// it had. An unexpected keyword inside a block is an error, while one outside ends the body.
int CHumanoidSubject::ReadBody(Loader* loader)
{
    if (CSubject::ReadBody(loader) != 0)
        return -1;
    for (;;) {
        loader->SetKeywordTable(HumanoidTable());
        switch (loader->ReadKeyword()) {
        case HEAD:
            for (bool open = true; open;) {
                switch (loader->ReadKeyword()) {
                case FIRST_INIT: firstInit = loader->ReadInt() != 0; break;
                case ELEVATION: lookElevation = loader->ReadFloat(); break;
                case DIRECTION: lookDirection = loader->ReadFloat(); break;
                case LAST_TIME: lastLookTime = static_cast<uint32_t>(loader->ReadInt()); break;
                case SPEED: lookSpeed = loader->ReadFloat(); break;
                case TARGET: {
                    float v[3];
                    loader->ReadFloats(v, 3);
                    lookTarget = Vector3(v[0], v[1], v[2]);
                    break;
                }
                case ALPHA: lookWeight = loader->ReadFloat(); break;
                case REL_ACT_LOOK_ELEVATION: restElevation = loader->ReadFloat(); break;
                case REL_ACT_LOOK_DIRECTION: restDirection = loader->ReadFloat(); break;
                case END_OF_HEAD: open = false; break;
                default: return -1;
                }
            }
            break;
        case BREATHING: breathing = loader->ReadInt() != 0; break;
        case BREATH:
            for (bool open = true; open;) {
                switch (loader->ReadKeyword()) {
                case OFFSET: breathOffset = WholeMsFromFloat(loader->ReadFloat()); break;
                case PERIOD: breathPeriod = WholeMsFromFloat(loader->ReadFloat()); break;
                case DEEPNESS: breathDepth = loader->ReadFloat(); break;
                case END_OF_BREATH: open = false; break;
                default: return -1;
                }
            }
            break;
        default:
            // The keyword belongs to the enclosing block, so it is put back for the caller to
            // read.
            loader->PushBack();
            return 0;
        }
    }
}

// ---- foot steps

int CHumanoidSubject::GetLeg(const FootStep& step)
{
    // 2 stands for no leg chosen. Toe lookups and direction estimates treat it like leg 0, while
    // TurnCorrection matches neither leg and adds nothing.
    if (StepParam::LEG < 0 || step.params.GetFlag(StepParam::LEG) == 0)
        return 2;
    return step.params.GetInt(StepParam::LEG, false);
}

void CHumanoidSubject::SetLeg(FootStep& step, int value)
{
    if (StepParam::LEG >= 0)
        step.params.SetInt(StepParam::LEG, value, CAnimParamValues::RUN_TIME, false);
}

float CHumanoidSubject::Round45(float degrees)
{
    // Rounds to the nearest multiple of 45 and folds a full turn to 0: 350 becomes 360, then 0;
    // 100 becomes 90.
    float r = 45.0f * std::floor(degrees / 45.0f + 0.5f);
    while (r >= 360.0f)
        r -= 360.0f;
    return r;
}

// A step without an animation type, or whose type has no flags, is of no kind.
bool CHumanoidSubject::HasKind(const FootStep& step, int kind) const
{
    const SMotionFlags* flags = step.aT ? step.aT->GetFlags() : nullptr;
    return flags && flags->kinds[kind] != 0;
}

// Reads the toe from the current m_pose, so the pose has to be applied first. Fails when the
// skeleton type is not humanoid or the toe is outside the pose; legs other than 1 use toe 0.
bool CHumanoidSubject::ToePosition(int leg, Vector3& out)
{
    const auto* type = dynamic_cast<const CHumanoidSkeletonType*>(m_type);
    const int toe = type ? type->MovingToe(leg == 1 ? 1 : 0) : -1;
    if (toe < 0 || toe >= m_pose->GetBoneCount())
        return false;
    m_pose->GetBonePosition(toe, out, true);
    return true;
}

// Fetches both toes in one call. The result tells only whether the first was found; second tells
// whether other was filled in too.
bool CHumanoidSubject::ToePositions(int leg, Vector3& out, int otherLeg, Vector3& other, bool& second)
{
    second = false;
    const auto* type = dynamic_cast<const CHumanoidSkeletonType*>(m_type);
    const int toe = type ? type->MovingToe(leg == 1 ? 1 : 0) : -1;
    if (toe < 0 || toe >= m_pose->GetBoneCount())
        return false;
    const int otherToe = type->MovingToe(otherLeg == 1 ? 1 : 0);
    if (otherToe < 0 || otherToe >= m_pose->GetBoneCount()) {
        m_pose->GetBonePosition(toe, out, true);
        return true;
    }
    m_pose->GetBonePositions(toe, out, otherToe, other);
    second = true;
    return true;
}

// Measures from where a's foot stands to where b's lands, in b's frame. With b facing 90 degrees
// and landing 50 units along +x, the length is 50 and the width 0.
void CHumanoidSubject::SetStepParams(const FootStep& a, const FootStep& b, CAnimParamValues& p) const
{
    const Vector3 v = Turn(Flat(b.pos, a.pPos), -b.bRot);
    SetParam(p, StepParam::STEP_LENGTH, v.y, false);
    SetParam(p, StepParam::STEP_WIDTH, v.x, false);
    SetParam(p, StepParam::STEP_HEIGHT, b.pos.z - a.pos.z, false);
    if (StepParam::LEG >= 0)
        p.SetInt(StepParam::LEG, GetLeg(b), CAnimParamValues::RUN_TIME, false);
}

// Builds the request for a step that has only one neighbour: the foot that landed with a stands
// while b's moves. The subject's own pose serves as the measuring ground and is left changed.
CAnimRequest* CHumanoidSubject::CreateStepRequest(const FootStep& a, const FootStep& b)
{
    if (!m_type || !b.aT || GetQueueCount() == 0)
        return nullptr;
    // Tests that the standing toe exists before anything is allocated; the position itself is not
    // used.
    Vector3 probe;
    if (!ToePosition(GetLeg(a), probe))
        return nullptr;
    auto request = std::make_unique<CAnimRequest>();
    request->SetOwner(this);
    // The step's values in a scratch set that keeps its storage from call to call.
    static thread_local CAnimParamValues p;
    p.CopyFrom(b.params);
    SetStepParams(a, b, p);
    ScaleParams(p);
    CCustomAnimation* built = new CCustomAnimation(m_type->GetAnimCache(), 2);
    if (!b.aT->BuildCustomAnimation(p, built, false)) {
        delete built;
        return nullptr;
    }
    CAdvCustomAnimation& animation = *request->GetAnimation();
    animation.Clear();
    // On success the request's animation owns the clip; a refused clip is still ours to delete.
    if (animation.AddSubAnim(built, 0, 1, 0.0f, 1.0f, 1.0f, 1.0f, true, false, 0.0f, 1.0f) < 0) {
        delete built;
        return nullptr;
    }
    request->rotation = b.bRot;

    CAnimSkeleton& pose = *m_pose;
    // Clears what earlier posing left behind, so the toe measured below depends only on this clip
    // and the request's rotation.
    pose.rootOffset = Vector3(0, 0, 0);
    pose.heading = 0.0f;
    pose.SetAngle(request->rotation);
    animation.Sample(0.0f, nullptr);
    if (animation.currentFrame)
        pose.ApplyFrame(*animation.currentFrame);
    // Placed as the assembly will place it: at the request's translation, not the clip's root.
    pose.position = Vector3(0, 0, 0);
    Vector3 toe;
    ToePosition(GetLeg(a), toe);
    // With the pose at the origin, the gap between standing point and toe is the translation that
    // puts the toe there: pPos.x 100 and toe.x 12 give 88.
    request->translation = Vector3(a.pPos.x - toe.x, a.pPos.y - toe.y, a.pPos.z - toe.z);
    // A step's time is its end: time 1200 and lng 400 give a start of 800.
    request->start = b.time - b.lng;
    request->SetDuration(b.lng);
    request->blendToPrev = request->blendToNext = 0;
    if (!GetQueue(0)->Add(request.get(), false))
        return nullptr;
    return request.release();
}

// Describes the leg b has just stepped on by the vector from b back to a, in b's frame.
// BuildTransition uses it for the first key of a short step.
void CHumanoidSubject::SetOutgoingStepParams(const FootStep& a, const FootStep& b, CAnimParamValues& p,
                                             bool next) const
{
    const Vector3& origin = HasKind(b, MK_RUN) ? a.pos : a.pPos;
    Vector3 v = Turn(Flat(origin, b.pos), -b.bRot);
    float direction;
    // A planned direction wins. Otherwise it is estimated with the feet's 20-unit sideways spacing
    // taken out: a leg 1 step landing 50 ahead and 20 towards +x has v = (-20, -50), which leaves
    // (0, 50), straight ahead.
    if (b.pDir >= 0)
        direction = static_cast<float>(b.pDir) * 45.0f;
    else if (GetLeg(b) == 1)
        direction = Round45(HeadingDeg(-(v.x + 20.0f), -v.y));
    else
        direction = Round45(HeadingDeg(-(v.x - 20.0f), -v.y));
    SetParam(p, StepParam::STEP_DIRECTION, direction, false);
    // Turned once more so that y runs along the step direction; length and width are then relative
    // to the step, not to the facing.
    v = Turn(v, -direction * RAD_PER_DEG);
    SetParam(p, StepParam::STEP_LENGTH, v.y, next);
    SetParam(p, StepParam::STEP_WIDTH, v.x, next);
    SetParam(p, StepParam::STEP_HEIGHT, a.pos.z - b.pos.z, next);
}

// The counterpart for the second key: the vector from b to c, in c's frame. The spacing sign
// depends on b's leg because c's foot is on the other side; from leg 1, (-20, 60) becomes (0, 60),
// straight ahead.
void CHumanoidSubject::SetIncomingStepParams(const FootStep& c, const FootStep& b, CAnimParamValues& p,
                                             bool next) const
{
    Vector3 v = Turn(Flat(c.pos, b.pos), -c.bRot);
    float direction;
    if (c.nDir >= 0)
        direction = static_cast<float>(c.nDir) * 45.0f;
    else if (GetLeg(b) == 1)
        direction = Round45(HeadingDeg(v.x + 20.0f, v.y));
    else
        direction = Round45(HeadingDeg(v.x - 20.0f, v.y));
    SetParam(p, StepParam::STEP_DIRECTION, direction, false);
    v = Turn(v, -direction * RAD_PER_DEG);
    SetParam(p, StepParam::STEP_LENGTH, v.y, next);
    SetParam(p, StepParam::STEP_WIDTH, v.x, next);
    SetParam(p, StepParam::STEP_HEIGHT, c.pos.z - b.pos.z, next);
}

// Degrees to add before rounding to 45 when b's foot lies across the line from a to c. A heading
// of 10 plus 15 rounds to 45 instead of 0. q and s must still be in map axes, since they are
// compared with map headings.
float CHumanoidSubject::TurnCorrection(const FootStep& a, const FootStep& b, const FootStep& c, const Vector3& q,
                                       const Vector3& s) const
{
    const int lb = GetLeg(b), lc = GetLeg(c), la = GetLeg(a);
    const float dx = c.pos.x - a.pos.x, dy = c.pos.y - a.pos.y;
    // Positive when b lies to the left of the line from a to c: a (0, 0), c (0, 100) and b (-10,
    // 50) give 1000.
    const float side = (b.pos.x - a.pos.x) * -dy + (b.pos.y - a.pos.y) * dx;
    const Vector3 dirC(std::sin(c.bRot), std::cos(c.bRot), 0.0f);
    const Vector3 dirB(std::sin(b.bRot), std::cos(b.bRot), 0.0f);
    // True when c lies ahead of b by c's heading and a lies behind b by b's heading, so both moves
    // go forward.
    const bool turning = dirC.x * s.x + dirC.y * s.y > 0.0f && dirB.x * q.x + dirB.y * q.y < 0.0f;
    if (lb == 1 && lc == 0 && la == 0 && side > 0.0f && turning)
        return 15.0f;
    if (lb == 0 && lc == 1 && la == 1 && side < 0.0f && turning)
        return -15.0f;
    return 0.0f;
}

// Fills the parameters for one half of the transition over b: next false describes b's half by the
// vector to a, next true describes c's half by the vector to c.
void CHumanoidSubject::SetTransitionParams(const FootStep& a, const FootStep& b, const FootStep& c,
                                           CAnimParamValues& p, bool next) const
{
    const Vector3& origin = HasKind(b, MK_RUN) ? a.pos : a.pPos;
    Vector3 q = Flat(origin, b.pos);
    Vector3 s = Flat(c.pos, b.pos);
    if (g_animSwitches.stepTurnCorrection) {
        if (!next) {
            if (HasKind(b, MK_WALK)) {
                // The direction comes from where c lies as seen from b's facing. TurnCorrection
                // runs before q is turned because it needs the map vectors.
                const Vector3 seen = Turn(s, -b.bRot);
                const float n = c.pDir >= 0 ? static_cast<float>(c.pDir) * 45.0f
                                            : Round45(TurnCorrection(a, b, c, q, s) + HeadingDeg(seen.x, seen.y));
                q = Turn(q, -(b.bRot + n * RAD_PER_DEG));
                SetParam(p, StepParam::STEP_DIRECTION, n, false);
            } else {
                q = Turn(q, -b.bRot);
            }
        } else {
            if (HasKind(c, MK_WALK)) {
                const Vector3 seen = Turn(s, -c.bRot);
                const float n = c.nDir >= 0 ? static_cast<float>(c.nDir) * 45.0f
                                            : Round45(TurnCorrection(a, b, c, q, s) + HeadingDeg(seen.x, seen.y));
                s = Turn(s, -(c.bRot + n * RAD_PER_DEG));
                SetParam(p, StepParam::STEP_DIRECTION, n, false);
            } else {
                s = Turn(s, -c.bRot);
            }
        }
    } else {
        q = Turn(q, -b.bRot);
        s = Turn(s, -c.bRot);
        // s - q leads from a's foot to c's, so the sideways offset of b's foot cancels: q (-20,
        // -50) and s (-20, 50) give (0, 100), straight ahead.
        const float g = Round45(HeadingDeg(s.x - q.x, s.y - q.y));
        SetParam(p, StepParam::STEP_DIRECTION, g, next);
        q = Turn(q, -g * RAD_PER_DEG);
        s = Turn(s, -g * RAD_PER_DEG);
    }
    if (next) {
        SetParam(p, StepParam::STEP_LENGTH, s.y, true);
        SetParam(p, StepParam::STEP_WIDTH, s.x, true);
        SetParam(p, StepParam::STEP_HEIGHT, c.pos.z - b.pos.z, true);
    } else {
        SetParam(p, StepParam::STEP_LENGTH, q.y, false);
        SetParam(p, StepParam::STEP_WIDTH, q.x, false);
        SetParam(p, StepParam::STEP_HEIGHT, origin.z - b.pos.z, false);
    }
    // Both halves carry c's leg, the one that moves during this transition.
    if (StepParam::LEG >= 0)
        p.SetInt(StepParam::LEG, GetLeg(c), CAnimParamValues::RUN_TIME, false);
}

// Joins the end of b's animation to the start of c's while b's foot stands, then corrects the end
// so that c's foot lands on its planned point. Also writes b.pPos. On failure r may be partly
// filled, so the caller has to discard it.
bool CHumanoidSubject::BuildTransition(CAnimRequest& r, const FootStep& a, FootStep& b, const FootStep& c,
                                       float turnAngle, bool shortenSecond, bool shortenFirst)
{
    if (!m_type || !b.aT || !c.aT)
        return false;
    const bool stanceB = HasKind(b, MK_STANCE), stanceC = HasKind(c, MK_STANCE);
    // A shortened half keeps a quarter of its length: the first plays from 0 to 0.25, the second
    // from 0.75 to 1. Each depends on the other step being a stance.
    const float length1 = shortenFirst && stanceC ? 0.25f : 1.0f;
    const float start2 = shortenSecond && stanceB ? 0.75f : 0.0f;
    const float length2 = shortenSecond && stanceB ? 0.25f : 1.0f;

    // Copies of the steps' values in scratch sets that keep their storage from call to call.
    static thread_local CAnimParamValues p1, p2;
    p1.CopyFrom(b.params);
    p2.CopyFrom(c.params);
    if (stanceB || HasKind(b, MK_WALK) || HasKind(b, MK_RUN))
        SetTransitionParams(a, b, c, p1, false);
    if (stanceC || HasKind(c, MK_WALK) || HasKind(c, MK_RUN))
        SetTransitionParams(a, b, c, p2, true);
    ScaleParams(p1);
    ScaleParams(p2);

    CAnimCache* cache = m_type->GetAnimCache();
    std::unique_ptr<CCustomAnimation> first(new CCustomAnimation(cache, 2));
    std::unique_ptr<CCustomAnimation> second(new CCustomAnimation(cache, 2));
    CCustomAnimation* built = first.get();
    if (!b.aT->BuildCustomAnimation(p1, built, false))
        return false;
    built = second.get();
    if (!c.aT->BuildCustomAnimation(p2, built, true))
        return false;

    // The limit grows with how far the blend weights overshoot: an overflow of 0.5 at scale 1
    // gives 20 units, so a foot travelling 15 gets the two-key clip below, while no overflow gives
    // a limit of 0.
    const float h = std::max(first->WeightOverflow(), second->WeightOverflow());
    const Vector3 delta(c.pos.x - a.pPos.x, c.pos.y - a.pPos.y, c.pos.z - a.pPos.z);
    const float distance = Length(delta);
    const bool near = distance < 12.0f * m_scale && !stanceB && !stanceC;
    const float limit = h * m_scale * 40.0f;
    CAdvCustomAnimation& animation = *r.GetAnimation();

    if (distance < limit || (near && h > 0.3f)) {
        if (!stanceB) {
            // Read before the call below replaces the length. A positive value means a's foot is
            // ahead of b along the step; the last frame is then used, otherwise the first.
            const bool near1 = StepParam::STEP_LENGTH >= 0 && p1.GetFloat(StepParam::STEP_LENGTH, false) > 0.0f;
            SetOutgoingStepParams(a, b, p1, near1);
            ScaleParams(p1);
            built = first.get();
            if (!b.aT->BuildCustomAnimation(p1, built, near1))
                return false;
            first->Sample(near1 ? 1.0f : 0.0f, nullptr);
        } else {
            first->Sample(0.0f, nullptr);
        }
        if (!stanceC) {
            // The same choice for c: level with or ahead of b takes the last frame, behind takes
            // the first.
            const bool near2 = StepParam::STEP_LENGTH >= 0 && p2.GetFloat(StepParam::STEP_LENGTH, true) >= 0.0f;
            SetIncomingStepParams(c, b, p2, near2);
            ScaleParams(p2);
            built = second.get();
            if (!c.aT->BuildCustomAnimation(p2, built, near2))
                return false;
            second->Sample(near2 ? 1.0f : 0.0f, nullptr);
        } else {
            second->Sample(1.0f, nullptr);
        }
        auto* clip = new CAnimation(m_type->GetSkeleton());
        clip->SetName(DONT_PERSIST_NAME);
        clip->Reserve(2);
        clip->AddKeyFrame(*first->currentFrame, 0.0f);
        clip->AddKeyFrame(*second->currentFrame, 1.0f);
        // 10 units at scale 1 with a turn of 30 degrees give 25 + 30 + 50 = 105 ms. A negative sum
        // becomes 0, since converting it to unsigned would be undefined.
        const float ms = distance / m_scale * 2.5f + turnAngle * DEG_PER_RAD + 50.0f;
        clip->length = ms > 0.0f ? static_cast<uint32_t>(ms) : 0u;
        animation.Clear();
        if (animation.AddSubAnim(clip, 0, 1, 0.0f, 1.0f, 1.0f, 1.0f, true, false, 0.0f, 1.0f) < 0) {
            delete clip;
            return false;
        }
    } else {
        animation.Clear();
        // Each half is released only after it was accepted. If the second is refused, the first
        // already belongs to the animation.
        if (animation.AddSubAnim(first.get(), 0, 1, 0.0f, length1, 1.0f, 1.0f, true, false, 0.0f, 1.0f) < 0)
            return false;
        first.release();
        if (animation.AddSubAnim(second.get(), 0, 2, start2, length2, 1.0f, 1.0f, true, false, 0.0f, 1.0f) < 0)
            return false;
        second.release();
    }

    r.rotation = b.bRot;
    // The request starts at b's heading and the ramp brings in the turn between rrS and rrE of the
    // step.
    animation.SetRotationRamp(-turnAngle, c.rrS, c.rrE);
    r.mask = nullptr;
    r.translation = b.pos;

    // Poses the final frame, because the correction is about where c's foot ends up. The position
    // is set after ApplyFrame so that the request's translation is the one that counts.
    animation.Sample(1.0f, nullptr);
    CAnimSkeleton& pose = *m_pose;
    pose.SetAngle(r.rotation);
    if (animation.currentFrame)
        pose.ApplyFrame(*animation.currentFrame);
    pose.position = r.translation;
    Vector3 p;
    Vector3 standing;
    bool haveStanding = false;
    if (ToePositions(GetLeg(c), p, GetLeg(b), standing, haveStanding)) {
        // What is still missing at the end: a target x of 100 with the toe at 97 gives a lift of
        // 3.
        const Vector3 d(c.pos.x + c.lift.x - p.x, c.pos.y + c.lift.y - p.y, c.pos.z + c.lift.z - p.z);
        r.SetLift(d);
        if (haveStanding)
            b.pPos = Vector3(standing.x + d.x, standing.y + d.y, standing.z + d.z);
    }
    r.start = c.time - c.lng;
    r.SetDuration(c.lng);
    r.blendToPrev = r.blendToNext = 0;
    return true;
}

// The request is completely built, span included, before it is offered to the queue. Until Add
// accepts it the unique_ptr frees it on every return.
CAnimRequest* CHumanoidSubject::CreateTransitionRequest(const FootStep& a, FootStep& b, const FootStep& c,
                                                        float turnAngle, bool shortenSecond, bool shortenFirst)
{
    if (!a.aT || !b.aT || !c.aT || GetQueueCount() == 0)
        return nullptr;
    auto request = std::make_unique<CAnimRequest>();
    request->SetOwner(this);
    if (!BuildTransition(*request, a, b, c, turnAngle, shortenSecond, shortenFirst))
        return nullptr;
    if (!GetQueue(0)->Add(request.get(), false))
        return nullptr;
    return request.release();
}
