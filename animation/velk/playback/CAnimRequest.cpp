/*
 * Saves and restores the timed entries of an animation queue as keyword blocks, and works out what
 * in them depends on relative time: the lift curve and the rotation modifiers. Nested blocks share
 * one stream and use different keyword tables, so a function sets its table again after a nested
 * part has run. A reader that meets a keyword it doesn't handle either pushes it back for its
 * caller or fails with -1. Masks of modifiers are read as names and turned into pointers
 * afterwards, once the skeleton type is at hand.
 */
#include "animation/velk/playback/CAnimRequest.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/subject/CSubject.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <algorithm>
#include <cmath>

namespace {

enum {
    R_REQUEST = 1, R_END, R_ADV_CUSTOM_ANIMATION, R_START_ROTATION, R_END_ROTATION, R_ROTATION,
    R_TRANSLATION, R_START_TIME, R_END_TIME, R_BLEND_TO_PREV, R_BLEND_TO_NEXT, R_LIFT, R_LIFT_WEIGHT_TYPE,
    R_LIFT_REL_START, R_LIFT_REL_END, R_USE_TRANSFORMATIONS, R_SKELETON_MASK, R_ROT_ANIM_MODIFIER
};

// Built on the first call and shared by CAnimRequest::Read and Write, so a number stands for the
// same word in both directions.
KeywordTable& RequestTable()
{
    static KeywordTable table{
        {R_REQUEST, "REQUEST"}, {R_END, "END_OF_REQUEST"}, {R_ADV_CUSTOM_ANIMATION, "ADV_CUSTOM_ANIMATION"},
        {R_START_ROTATION, "START_ROTATION"}, {R_END_ROTATION, "END_ROTATION"}, {R_ROTATION, "ROTATION"},
        {R_TRANSLATION, "TRANSLATION"}, {R_START_TIME, "START_TIME"}, {R_END_TIME, "END_TIME"},
        {R_BLEND_TO_PREV, "BLEND_TO_PREV"}, {R_BLEND_TO_NEXT, "BLEND_TO_NEXT"}, {R_LIFT, "LIFT"},
        {R_LIFT_WEIGHT_TYPE, "LIFT_WEIGHT_TYPE"}, {R_LIFT_REL_START, "LIFT_REL_START"},
        {R_LIFT_REL_END, "LIFT_REL_END"}, {R_USE_TRANSFORMATIONS, "USE_TRANSFORMATIONS"},
        {R_SKELETON_MASK, "SKELETON_MASK"}, {R_ROT_ANIM_MODIFIER, "ROT_ANIM_MODIFIER"}};
    return table;
}

enum { M_OPEN = 1, M_CLOSE };

KeywordTable& AnimModifierTable()
{
    static KeywordTable table{{M_OPEN, "ANIM_MODIFIER"}, {M_CLOSE, "END_OF_ANIM_MODIFIER"}};
    return table;
}

KeywordTable& RotModifierTable()
{
    static KeywordTable table{{M_OPEN, "ROT_ANIM_MODIFIER"}, {M_CLOSE, "END_OF_ROT_ANIM_MODIFIER"}};
    return table;
}

enum { C_REL_START = 1, C_REL_END, C_ANIMATE_ROTATION, C_START_ROTATION, C_END_ROTATION, C_MASK };

// Serves both the base modifier and the rotation modifier. The base reader therefore recognises
// the rotation keywords but has no case for them, and leaves them to the derived reader.
KeywordTable& ContentsTable()
{
    static KeywordTable table{{C_REL_START, "REL_START"}, {C_REL_END, "REL_END"},
                              {C_ANIMATE_ROTATION, "ANIMATE_ROTATION"}, {C_START_ROTATION, "START_ROTATION"},
                              {C_END_ROTATION, "END_ROTATION"}, {C_MASK, "MASK"}};
    return table;
}

void ReadQuaternion(Loader* loader, Quaternion& q)
{
    float v[4];
    loader->ReadFloats(v, 4);
    q = Quaternion(v[0], v[1], v[2], v[3]);
}

void WriteQuaternion(MDSOutStream* out, int keyword, const Quaternion& q)
{
    const float v[4] = {q.x, q.y, q.z, q.w};
    out->WriteKeyword4Floats(keyword, v);
}

} // namespace

void BlendRotation(const Quaternion& a, const Quaternion& b, float t, Quaternion& out)
{
    if (g_animSwitches.fastQuatInterpolation) {
        QuatInterpolate(a, b, t, out);
    } else {
        // The result passes through a local here, so out may be the same object as a or b, as when
        // Apply blends a bone's orientation in place.
        Quaternion r;
        r.Slerp(a, b, t);
        out = r;
    }
}

float CQueueRequest::RelativeTime(uint32_t t) const
{
    // The difference is signed and 64 bits wide, so a time before the start gives a negative
    // result. With start 1000 and end 3000, t = 1500 gives 0.25 and t = 500 gives -0.25.
    const int64_t span = TimeDiff(end, start);
    if (span == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(TimeDiff(t, start)) / static_cast<double>(span));
}

float CQueueRequest::ClampedRelativeTime(uint32_t t) const
{
    return std::clamp(RelativeTime(t), 0.0f, 1.0f);
}

// ---- modifiers

int CAnimModifier::WriteContents(MDSOutStream* out)
{
    out->SetKeywordTable(ContentsTable());
    out->WriteKeywordFloat(C_REL_START, relStart);
    out->WriteKeywordFloat(C_REL_END, relEnd);
    return 0;
}

// Takes the two span limits in either order, a repeated one overwriting the earlier value. The
// first other word goes back to the stream, where ReadModifierBlock or the derived reader picks it
// up with its own table.
int CAnimModifier::ReadContents(Loader* loader)
{
    for (;;) {
        loader->SetKeywordTable(ContentsTable());
        switch (loader->ReadKeyword()) {
        case C_REL_START: relStart = loader->ReadFloat(); break;
        case C_REL_END: relEnd = loader->ReadFloat(); break;
        default:
            loader->PushBack();
            return 0;
        }
    }
}

namespace {

int WriteModifierBlock(CAnimModifier& modifier, MDSOutStream* out, KeywordTable& table)
{
    out->SetKeywordTable(table);
    out->WriteKeywordLine(M_OPEN);
    out->IncIndent();
    const int result = modifier.WriteContents(out);
    out->DecIndent();
    // WriteContents leaves ContentsTable set, in which M_CLOSE, the number 2, means REL_END.
    // Without this line the block would end with the wrong word.
    out->SetKeywordTable(table);
    out->WriteKeywordLine(M_CLOSE);
    // The closing keyword is already out at this point, so a failure in the contents is reported
    // but still leaves a closed block.
    return result == 0 ? 0 : -1;
}

// The table holds only the opening and closing keywords: each opening reads the contents again.
int ReadModifierBlock(CAnimModifier& modifier, Loader* loader, KeywordTable& table)
{
    for (;;) {
        // Set on every pass because ReadContents changes the table before it returns.
        loader->SetKeywordTable(table);
        switch (loader->ReadKeyword()) {
        case M_OPEN:
            if (modifier.ReadContents(loader) != 0)
                return -1;
            break;
        case M_CLOSE:
            return 0;
        // This is also where a word ends up that ReadContents pushed back and that is neither the
        // opening nor the closing keyword.
        default:
            return -1;
        }
    }
}

} // namespace

int CAnimModifier::Write(MDSOutStream* out)
{
    return WriteModifierBlock(*this, out, AnimModifierTable());
}

int CAnimModifier::Read(Loader* loader)
{
    return ReadModifierBlock(*this, loader, AnimModifierTable());
}

// Turns the bones of the finished pose by one rotation, and does nothing outside [relStart,
// relEnd]. The rotation is startRotation, or a blend towards endRotation when animated. With a
// span of 0.25 to 0.75, c = 0.5 gives d = 0.5, halfway between the two.
void CRotAnimModifier::Apply(CAnimSkeleton& pose, float c)
{
    if (c < relStart || c > relEnd)
        return;
    // A span of no length lets only c == relStart through. The division would then be 0 / 0, so
    // the start rotation is used.
    const float d = relEnd == relStart ? 0.0f : (c - relStart) / (relEnd - relStart);
    Quaternion q = startRotation;
    if (animateRotation)
        BlendRotation(startRotation, endRotation, d, q);
    const int count = pose.GetBoneCount();
    for (int b = 0; b < count; ++b) {
        CAnimBone* bone = pose.GetBone(b);
        if (!mask) {
            bone->orientation.Multiply(q);
            continue;
        }
        // Mask weights are looked up by bone index, so the mask has to number its bones as the
        // pose does.
        const float m = mask->GetWeight(b);
        // Weights this close to zero count as none, which saves the two quaternion operations for
        // bones outside the mask.
        if (std::fabs(m) < 0.01f)
            continue;
        // The full turn is made on a copy because the blend needs the unturned orientation too: a
        // weight of 0.5 ends halfway between them.
        Quaternion turned = bone->orientation;
        turned.Multiply(q);
        BlendRotation(bone->orientation, turned, m, bone->orientation);
    }
}

int CRotAnimModifier::WriteContents(MDSOutStream* out)
{
    CAnimModifier::WriteContents(out);
    out->SetKeywordTable(ContentsTable());
    out->WriteKeywordBool(C_ANIMATE_ROTATION, animateRotation);
    WriteQuaternion(out, C_START_ROTATION, startRotation);
    // Left out for a fixed rotation. A reader then keeps the endRotation it already has, which
    // Apply doesn't use while animateRotation is false.
    if (animateRotation)
        WriteQuaternion(out, C_END_ROTATION, endRotation);
    out->WriteKeyword(C_MASK);
    // The name comes from the bound mask, not from maskName. An unbound modifier is written as
    // NULL, which BindMask takes as no mask.
    out->WriteString(mask ? mask->name.c_str() : "NULL");
    out->NewLine();
    return 0;
}

// The base reader consumes span limits at the head of the contents. They are accepted again in
// this loop, so they may also stand between or after the rotation keywords. Only the mask's name
// is stored; the mask pointer stays as it was until BindMask runs.
int CRotAnimModifier::ReadContents(Loader* loader)
{
    CAnimModifier::ReadContents(loader);
    for (;;) {
        loader->SetKeywordTable(ContentsTable());
        switch (loader->ReadKeyword()) {
        case C_REL_START: relStart = loader->ReadFloat(); break;
        case C_REL_END: relEnd = loader->ReadFloat(); break;
        case C_ANIMATE_ROTATION: animateRotation = loader->ReadBool(); break;
        case C_START_ROTATION: ReadQuaternion(loader, startRotation); break;
        case C_END_ROTATION: ReadQuaternion(loader, endRotation); break;
        case C_MASK: {
            const char* text = loader->ReadToken();
            if (!text)
                return -1;
            maskName = text;
            break;
        }
        default:
            loader->PushBack();
            return 0;
        }
    }
}

// Differs from the base only in the table. WriteContents is virtual, so the shared block writer
// reaches the rotation fields through the base reference.
int CRotAnimModifier::Write(MDSOutStream* out)
{
    return WriteModifierBlock(*this, out, RotModifierTable());
}

int CRotAnimModifier::Read(Loader* loader)
{
    return ReadModifierBlock(*this, loader, RotModifierTable());
}

// Has to run after Read, which fills maskName. The name is kept, so the modifier can be bound
// again to another type.
void CRotAnimModifier::BindMask(const CSkeletonType* type)
{
    if (!type || maskName.empty() || maskName == "NULL" || maskName == "null") {
        mask = nullptr;
        return;
    }
    mask = type->FindMask(maskName.c_str());
}

// ---- animation requests

CAnimRequest::CAnimRequest() = default;

// The mask pointer may refer to the owned mask, so it is cleared before that mask is freed.
CAnimRequest::~CAnimRequest()
{
    ClearModifiers();
    m_animation.reset();
    mask = nullptr;
    m_ownedMask.reset();
}

// Replaces an existing animation, along with the length and clips it held. Call it before
// SetDuration or Read: SetDuration passes the length on only when there is an animation.
void CAnimRequest::SetOwner(CSubject* owner)
{
    m_owner = owner;
    CSkeletonType* type = owner ? owner->GetSkeletonType() : nullptr;
    m_animation.emplace(type ? type->GetAnimCache() : nullptr, 2);
    m_animation->SetSkeleton(type ? type->GetSkeleton() : nullptr);
}

void CAnimRequest::SetDuration(uint32_t duration)
{
    // The end is derived from start, so start must be set first.
    end = start + duration;
    if (m_animation)
        m_animation->length = duration;
}

// Can only shorten the request. A time at or past the end is ignored, and one before the start is
// raised to it, leaving an empty span. The animation keeps its length and gets the fraction to
// play instead: with 1000 to 3000, SetEnd(2500) stores 0.75.
void CAnimRequest::SetEnd(uint32_t t)
{
    if (t >= end)
        return;
    if (t < start)
        t = start;
    if (m_animation) {
        // Measured before end is overwritten below, since the fraction refers to the span as it
        // was.
        const int64_t span = TimeDiff(end, start);
        m_animation->endFraction =
            span == 0 ? 0.0f : static_cast<float>(static_cast<double>(TimeDiff(t, start)) / static_cast<double>(span));
    }
    end = t;
}

// The switch is tested when the lift is set, not when LiftVector evaluates it, so turning it later
// leaves a stored lift unchanged.
void CAnimRequest::SetLift(const Vector3& vector)
{
    lift = g_animSwitches.lifting ? vector : Vector3(0, 0, 0);
}

// Ramps from 0 at liftStart to 1 at liftEnd and then shapes the ramp by liftWeightType. With
// limits 0.2 and 0.6, c = 0.3 gives w = 0.25, and the cosine curve makes about 0.146 of it.
float CAnimRequest::LiftWeight(float c) const
{
    float w;
    if (c < liftStart)
        w = 0.0f;
    else if (c > liftEnd)
        w = 1.0f;
    else if (liftEnd == liftStart)
        w = 0.0f;   // a step at the end of an empty span
    else
        w = (c - liftStart) / (liftEnd - liftStart);
    constexpr float pi = 3.14159f;
    const float curve = (1.0f - std::cos(pi * w)) / 2.0f;
    // Type 1 eases both halves, type 2 only the first and type 3 only the second. Ramp and curve
    // are both 0.5 at w = 0.5, so the mixed types join without a jump.
    switch (liftWeightType) {
    case 1: return curve;
    case 2: return w < 0.5f ? curve : w;
    case 3: return w < 0.5f ? w : curve;
    default: return w;
    }
}

Vector3 CAnimRequest::LiftVector(float c) const
{
    const float w = LiftWeight(c);
    // A downward lift lags behind the sideways part and catches up at the end: w = 0.25 gives
    // 0.125 of z, while w = 1 gives the whole.
    const float z = lift.z >= 0.0f ? lift.z * w : lift.z * std::pow(w, 1.5f);
    return Vector3(lift.x * w, lift.y * w, z);
}

void CAnimRequest::ClearModifiers()
{
    m_modifiers.clear();
}

// Null is dropped here because Write dereferences the entries without a test.
void CAnimRequest::AddModifier(std::unique_ptr<CRotAnimModifier> modifier)
{
    if (modifier)
        m_modifiers.push_back(std::move(modifier));
}

// Passing null clears both pointers. An earlier owned mask is freed by the move, so mask is set
// again at once.
void CAnimRequest::SetOwnedMask(std::unique_ptr<CSkeletonMask> ownMask)
{
    m_ownedMask = std::move(ownMask);
    mask = m_ownedMask.get();
}

// A failing part sets the result to -1 but doesn't stop the writing, so the closing keyword still
// follows.
int CAnimRequest::Write(MDSOutStream* out, bool)
{
    out->SetKeywordTable(RequestTable());
    out->WriteKeywordLine(R_REQUEST);
    out->IncIndent();
    int result = 0;
    if (m_animation && m_animation->Write(out) != 0)
        result = -1;
    out->SetKeywordTable(RequestTable());
    // Only one form is written, because the keyword itself restores the flag: Read clears
    // hasStartEndRotation on ROTATION and sets it on either of the pair.
    if (hasStartEndRotation) {
        WriteQuaternion(out, R_START_ROTATION, startRotation);
        WriteQuaternion(out, R_END_ROTATION, endRotation);
    } else {
        out->WriteKeywordFloat(R_ROTATION, rotation);
    }
    const float t[3] = {translation.x, translation.y, translation.z};
    out->WriteKeywordVector(R_TRANSLATION, t);
    // Times go out as signed numbers. NO_TIME becomes -1, and the cast in Read turns that back
    // into NO_TIME.
    out->WriteKeywordInt(R_START_TIME, static_cast<int>(start));
    out->WriteKeywordInt(R_END_TIME, static_cast<int>(end));
    out->WriteKeywordFloat(R_BLEND_TO_PREV, static_cast<float>(blendToPrev));
    out->WriteKeywordFloat(R_BLEND_TO_NEXT, static_cast<float>(blendToNext));
    const float l[3] = {lift.x, lift.y, lift.z};
    out->WriteKeywordVector(R_LIFT, l);
    out->WriteKeywordInt(R_LIFT_WEIGHT_TYPE, liftWeightType);
    out->WriteKeywordFloat(R_LIFT_REL_START, liftStart);
    out->WriteKeywordFloat(R_LIFT_REL_END, liftEnd);
    out->WriteKeywordBool(R_USE_TRANSFORMATIONS, useTransformations);
    if (mask && mask->Write(out) != 0)
        result = -1;
    for (const auto& modifier : m_modifiers)
        if (modifier->Write(out) != 0)
            result = -1;
    out->DecIndent();
    out->SetKeywordTable(RequestTable());
    out->WriteKeywordLine(R_END);
    return result;
}

int CAnimRequest::Read(Loader* loader)
{
    loader->SetKeywordTable(RequestTable());
    if (loader->ReadKeyword() != R_REQUEST)
        return -1;
    // Lift, mask and modifiers are emptied first, so none of them survive from before the call.
    // Other fields keep their old value when their keyword is absent.
    lift = Vector3(0, 0, 0);
    mask = nullptr;
    m_ownedMask.reset();
    ClearModifiers();
    CSkeletonType* type = m_owner ? m_owner->GetSkeletonType() : nullptr;
    for (;;) {
        loader->SetKeywordTable(RequestTable());
        switch (loader->ReadKeyword()) {
        case R_END:
            // The order is checked at the closing keyword because the two times may come in either
            // order. Equal times pass as an empty request.
            if (start != NO_TIME && end != NO_TIME && end < start) {
                VELK_LOG("REQUEST: END_TIME %u lies before START_TIME %u\n", end, start);
                return -1;
            }
            return 0;
        case R_ADV_CUSTOM_ANIMATION:
            // Without an earlier SetOwner call there is no animation to read into, so one is made
            // here, even for a null owner.
            if (!m_animation)
                SetOwner(m_owner);
            if (m_animation->Read(loader) != 0)
                return -1;
            break;
        case R_ROTATION:
            rotation = loader->ReadFloat();
            hasStartEndRotation = false;
            break;
        case R_START_ROTATION:
            ReadQuaternion(loader, startRotation);
            hasStartEndRotation = true;
            break;
        case R_END_ROTATION:
            ReadQuaternion(loader, endRotation);
            hasStartEndRotation = true;
            break;
        case R_TRANSLATION: {
            float v[3];
            loader->ReadFloats(v, 3);
            translation = Vector3(v[0], v[1], v[2]);
            break;
        }
        case R_START_TIME: start = static_cast<uint32_t>(loader->ReadInt()); break;
        case R_END_TIME: end = static_cast<uint32_t>(loader->ReadInt()); break;
        case R_SKELETON_MASK: {
            auto own = std::make_unique<CSkeletonMask>(type ? type->GetSkeleton() : nullptr);
            // The mask reads its block from the opening keyword on, so that word must be back in
            // the stream. The mask is handed over only after a successful read; on failure the
            // local pointer frees it.
            loader->PushBack();
            if (own->Read(loader) != 0)
                return -1;
            SetOwnedMask(std::move(own));
            break;
        }
        case R_BLEND_TO_PREV: blendToPrev = WholeMsFromFloat(loader->ReadFloat()); break;
        case R_BLEND_TO_NEXT: blendToNext = WholeMsFromFloat(loader->ReadFloat()); break;
        case R_LIFT: {
            float v[3];
            loader->ReadFloats(v, 3);
            lift = Vector3(v[0], v[1], v[2]);
            break;
        }
        case R_LIFT_WEIGHT_TYPE: liftWeightType = loader->ReadInt(); break;
        case R_LIFT_REL_START: liftStart = loader->ReadFloat(); break;
        case R_LIFT_REL_END: liftEnd = loader->ReadFloat(); break;
        case R_USE_TRANSFORMATIONS: useTransformations = loader->ReadBool(); break;
        case R_ROT_ANIM_MODIFIER: {
            loader->PushBack();
            auto modifier = std::make_unique<CRotAnimModifier>();
            if (modifier->Read(loader) != 0)
                return -1;
            // Bound here because the modifier has only a name and the request knows the skeleton
            // type. Without a type the modifier stays unmasked.
            modifier->BindMask(type);
            m_modifiers.push_back(std::move(modifier));
            break;
        }
        default:
            return -1;
        }
    }
}
