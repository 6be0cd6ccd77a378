// The humanoid subject's builders of stance changes, turns on the spot, lying down and getting up.

#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/SubjectMath.h"

#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/subject/CHumanoidSubject.h"

#include <cmath>

using namespace subjectmath;

// Builds two animations and joins them into one request, the basis of the stance shifts, turns and
// getting up. Without both animations there is no request, and the one already built is deleted.
// The caller still has to set rotation, placement and times.
CAnimRequest* CHumanoidAnimSubject::BuildPair(CAnimType* folderA, const CAnimParamValues& a, CAnimType* folderB,
                                              const CAnimParamValues& b, SSubAnimPlay playB, float weight)
{
    CAnimBase* animA = Build(folderA, a);
    CAnimBase* animB = animA ? Build(folderB, b) : nullptr;
    if (!animA || !animB) {
        delete animA;
        return nullptr;
    }
    SSubAnimPlay playA;
    // The weight argument replaces any weight the caller put into playB; its other fields, such as
    // the window start, are kept. playB is a copy, so the caller's record does not change.
    playA.weight = playB.weight = weight;
    return CreateBlendRequest(animA, animB, 2, playA, playB);
}

// Gives the upper body a rotation of its own on top of the request's. Without an upper body mask
// it does nothing and the request plays as it is. The request takes over the modifier, so
// discarding the request later needs no extra step for it.
void CHumanoidAnimSubject::AddUpperRotation(CAnimRequest& request, const Quaternion& from, const Quaternion& to,
                                            bool animate)
{
    if (!m_humanoid || !m_humanoid->upperBodyMask)
        return;
    auto modifier = std::make_unique<CRotAnimModifier>();
    modifier->startRotation = from;
    modifier->endRotation = to;
    modifier->animateRotation = animate;
    modifier->mask = m_humanoid->upperBodyMask;
    modifier->maskName = "UpperBodyMask";
    request.AddModifier(std::move(modifier));
}

// Shifts a standing unit while the foot of the other leg stays planted. The position is both input
// and output: it comes in as the place of the planted foot and goes out as the place where the
// moved foot ends, ready to be the planted foot of a next shift.
CAnimRequest* CHumanoidAnimSubject::AddPlantedShiftRequest(Vector3& position, int leg, float rotation, float height,
                                                           uint32_t start, uint32_t duration)
{
    CAnimType* folder = m_folders[STAND_CIV];
    if (!folder)
        return nullptr;
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues a, b;
    SetAnimParamInt(a, p.LEG, leg);
    SetAnimParamFloat(a, p.STEP_HEIGHT, height);
    SetAnimParamInt(b, p.LEG, OtherLeg(leg));
    SetAnimParamFloat(b, p.STEP_HEIGHT, -height);
    CAnimRequest* request = BuildPair(folder, a, folder, b, SSubAnimPlay());
    if (!request)
        return nullptr;
    request->rotation = rotation;
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    Vector3 other(0, 0, 0), own(0, 0, 0);
    // The order of these calls matters. Fitting the start sets the translation, and the two
    // measurements at the end of the animation use it to find where both feet would come down.
    if (!FitRequestStart(request, FootBone(OtherLeg(leg)), position) ||
        !GetRequestBonePosition(request, FootBone(OtherLeg(leg)), 1.0f, request->translation, other) ||
        !GetRequestBonePosition(request, FootBone(leg), 1.0f, request->translation, own))
        return Discard(request);
    // In x and y the lift takes back the drift of the planted foot. In z it brings the moved foot
    // to the wanted height: with position z 10, height 4 and the foot measured at 13, the lift is
    // 1 and the foot ends at 14.
    const Vector3 lift(position.x - other.x, position.y - other.y, position.z + height - own.z);
    request->SetLift(lift);
    request->liftWeightType = 1;
    // The measured end of the foot did not include the lift, so it is added here.
    position = Vector3(own.x + request->lift.x, own.y + request->lift.y, own.z + request->lift.z);
    return FinishAndQueue(request, start, duration, 0);
}

// Places a lying body between two steps, for crawling and for turning while prone. The root bone
// is pinned 20 above each step. The start and end rotations carry the whole turn, so the ramp is
// set to zero to avoid turning twice. On false the caller must discard the request.
bool CHumanoidAnimSubject::PlaceLyingBetween(CAnimRequest* request, const FootStep& a, const FootStep& b)
{
    request->hasStartEndRotation = true;
    request->startRotation = a.rotB;
    request->endRotation = b.rotB;
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    return FitRequestToTargets(request, 0, Raised(a.pos, 20.0f), 0, Raised(b.pos, 20.0f));
}

// Builds the pair for a turn on the spot. Both halves share leg and stance and differ only in
// height. The request is not placed yet: the callers pin the feet afterwards, which has to wait
// until the rotation and ramp are set here.
CAnimRequest* CHumanoidAnimSubject::BuildTurn(CAnimType* folder, int leg, int stance, float heightA, float heightB,
                                              float rotation, float angle)
{
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues pa, pb;
    SetAnimParamInt(pa, p.LEG, leg);
    SetAnimParamFloat(pa, p.STEP_HEIGHT, heightA);
    SetAnimParamInt(pa, p.STANCE, stance);
    SetAnimParamInt(pb, p.LEG, leg);
    SetAnimParamFloat(pb, p.STEP_HEIGHT, heightB);
    SetAnimParamInt(pb, p.STANCE, stance);
    CAnimRequest* request = BuildPair(folder, pa, folder, pb, SSubAnimPlay());
    if (!request)
        return nullptr;
    request->rotation = rotation;
    // The angle comes in degrees and the ramp takes radians, so 90 becomes about 1.57, spread over
    // the whole animation. The rotation next to it is already in radians.
    request->GetAnimation()->SetRotationRamp(angle * RAD_PER_DEG, 0.0f, 1.0f);
    return request;
}

// Turns a kneeling unit, with stance value 1 where the standing turn passes 0. The angle is used
// as given: it is not folded to the shorter way, and an angle of 0 still adds a request. A caller
// that wants the shorter turn must fold the angle first.
CAnimRequest* CHumanoidAnimSubject::AddKneelTurnRequest(CAnimType* folder, const FootStep& a, const FootStep& b,
                                                        float heightA, float heightB, float angle, uint32_t start,
                                                        uint32_t duration)
{
    if (!folder || !std::isfinite(angle))
        return nullptr;
    const int t = angle > 0.0f ? 0 : 1;
    CAnimRequest* request = BuildTurn(folder, t, 1, t == Leg(a) ? -heightA : heightA,
                                      t == Leg(b) ? -heightB : heightB, a.bRot, angle);
    if (!request)
        return nullptr;
    // The foot of step a is pinned at both ends, first to the place of a and then to that of b, so
    // one foot carries the whole turn.
    if (!FitRequestToTargets(request, FootBone(Leg(a)), a.pos, FootBone(Leg(a)), b.pos))
        return Discard(request);
    request->liftWeightType = 1;
    return FinishAndQueue(request, start, duration, 0);
}

// Turns a lying unit with a single animation. The angle only selects the side, so 30 and 150 give
// the same values; how far the body really turns follows from the rotations of the two steps in
// PlaceLyingBetween.
CAnimRequest* CHumanoidAnimSubject::AddProneTurnRequest(CAnimType* folder, const FootStep& a, const FootStep& b,
                                                        float angle, uint32_t start, uint32_t duration)
{
    if (!folder || !std::isfinite(angle))
        return nullptr;
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues values;
    SetAnimParamInt(values, p.LEG, angle > 0.0f ? 0 : 1);
    SetAnimParamFloat(values, p.STEP_HEIGHT, 0.0f);
    SetAnimParamInt(values, p.STANCE, 2);
    CAnimRequest* request = CreateRequest(Build(folder, values), false, 0.0f, 1.0f, 1.0f);
    if (!request)
        return nullptr;
    if (!PlaceLyingBetween(request, a, b))
        return Discard(request);
    request->liftWeightType = 1;
    return FinishAndQueue(request, start, duration, 0);
}

// Changes between standing and kneeling on one spot. The same animation serves both directions,
// with inverted set for the opposite one.
CAnimRequest* CHumanoidAnimSubject::AddKneelChangeRequest(const FootStep& step, float height, uint32_t start,
                                                          uint32_t duration, bool inverted)
{
    CAnimType* folder = m_folders[STAND_TO_KNEEL];
    if (!folder)
        return nullptr;
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues values;
    // The weapon values are added only for a unit that also has a kneeling folder.
    if (m_folders[KNEEL])
        SetCarriedWeaponParams(values, folder);
    SetAnimParamInt(values, p.LEG, OtherLeg(Leg(step)));
    SetAnimParamFloat(values, p.STEP_HEIGHT, height);
    CAnimRequest* request = CreateRequest(Build(folder, values), inverted, 0.0f, 1.0f, 1.0f);
    if (!request)
        return nullptr;
    request->rotation = step.bRot;
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    request->translation = Vector3(0, 0, 0);
    // The same foot is pinned to the same point at start and end, so it stays on the step while
    // the body goes down or up.
    if (!FitRequestToTargets(request, FootBone(Leg(step)), step.pos, FootBone(Leg(step)), step.pos))
        return Discard(request);
    request->liftWeightType = 1;
    return FinishAndQueue(request, start, duration, 0);
}

// Moves between kneeling and lying in either direction. Step a gives the planted foot, b the leg
// and the kneeling heading, and c the lying pose. Everything that depends on direction is swapped
// together: inversion, start and end rotation, upper body rotation and pinned points. Changing one
// of them alone would make the body jump at one end.
CAnimRequest* CHumanoidAnimSubject::AddKneelProneRequest(const FootStep& a, const FootStep& b, const FootStep& c,
                                                         float height, uint32_t start, uint32_t duration, bool toProne)
{
    CAnimType* folder = m_folders[KNEEL_TO_PRONE];
    if (!folder)
        return nullptr;
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues values;
    // Lying down takes the weapon only for a body that can kneel; getting up always does.
    if (!toProne || m_folders[KNEEL])
        SetCarriedWeaponParams(values, folder);
    SetAnimParamInt(values, p.LEG, Leg(b));
    SetAnimParamFloat(values, p.STEP_HEIGHT, height);
    CAnimRequest* request = CreateRequest(Build(folder, values), !toProne, 0.0f, 1.0f, 1.0f);
    if (!request)
        return nullptr;
    // Kneeling is upright, so its rotation is only a heading about the vertical axis, and the
    // upper body has no rotation of its own. Lying uses the full rotations of the step.
    const Quaternion kneeling = AboutZ(b.bRot);
    const Quaternion none(0, 0, 0, 1);
    request->hasStartEndRotation = true;
    request->startRotation = toProne ? kneeling : c.rotB;
    request->endRotation = toProne ? c.rotB : kneeling;
    AddUpperRotation(*request, toProne ? none : c.rotUB, toProne ? c.rotUB : none, true);
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    // Going down, the foot is pinned at the start and the root bone at the end; getting up, it is
    // the other way round. The height of 20 is the one used for the other lying poses.
    const bool ok = toProne ? FitRequestToTargets(request, FootBone(Leg(a)), a.pos, 0, Raised(c.pos, 20.0f))
                            : FitRequestToTargets(request, 0, Raised(c.pos, 20.0f), FootBone(Leg(a)), a.pos);
    if (!ok)
        return Discard(request);
    request->liftWeightType = 1;
    return FinishAndQueue(request, start, duration, 0);
}

CAnimRequest* CHumanoidAnimSubject::AddKneelToProneRequest(const FootStep& a, const FootStep& b, const FootStep& c,
                                                           float height, uint32_t start, uint32_t duration)
{
    return AddKneelProneRequest(a, b, c, height, start, duration, true);
}

// The steps come in the same roles as for lying down: c is still the lying step, although the
// movement now begins there.
CAnimRequest* CHumanoidAnimSubject::AddProneToKneelRequest(const FootStep& a, const FootStep& b, const FootStep& c,
                                                           float height, uint32_t start, uint32_t duration)
{
    return AddKneelProneRequest(a, b, c, height, start, duration, false);
}

// Lays a standing unit down by playing an animation from the STAND_UP folder inverted. The foot of
// a is pinned at the start and the root bone at the end. Step b must exist, but its values are not
// read.
CAnimRequest* CHumanoidAnimSubject::AddLieDownRequest(const FootStep* a, const FootStep* b, const FootStep* c,
                                                      uint32_t start, uint32_t duration)
{
    CAnimType* folder = m_folders[STAND_UP];
    if (!folder || !a || !b || !c)
        return nullptr;
    // The step's own values, as planned.
    CAnimRequest* request = CreateRequest(ChooseAnimation(folder, c->params, 2), true, 0.0f, 1.0f, 1.0f);
    if (!request)
        return nullptr;
    request->hasStartEndRotation = true;
    request->startRotation = AboutZ(a->bRot);
    request->endRotation = c->rotB;
    request->rotation = a->bRot;
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    // The root bone ends 30 above the point, not 20 as in the crawling poses.
    // AddStandUpStepRequest starts from the same point and height, so lying down and getting up
    // meet without a jump.
    if (!FitRequestToTargets(request, FootBone(Leg(*a)), a->pos, 0, Raised(c->uPos, 30.0f)))
        return Discard(request);
    return FinishAndQueue(request, start, duration, 0);
}

// Joins an animation of getting up with a first step, for both ways of standing up. The second
// folder comes from folderStep, while its leg and rise come from legStep: from z 10 to z 12 the
// rise is 2. Rotation and placement are left to the caller.
CAnimRequest* CHumanoidAnimSubject::BuildStandUpPair(int typeValue, const FootStep& folderStep,
                                                     const FootStep& legStep, float weight)
{
    CAnimType* standUp = m_folders[STAND_UP];
    if (!standUp || !folderStep.aT)
        return nullptr;
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues a, b;
    SetAnimParamInt(a, p.TYPE, typeValue);
    SetAnimParamInt(b, p.LEG, Leg(legStep));
    SetAnimParamFloat(b, p.STEP_HEIGHT, legStep.pos.z - folderStep.pos.z);
    SSubAnimPlay playB;
    // Only the second animation gets a window that starts at 0.4; the first keeps the default
    // values set in BuildPair.
    playB.windowStart = 0.4f;
    return BuildPair(standUp, a, folderStep.aT, b, playB, weight);
}

// Gets a lying unit up into a step. The body goes from the full lying rotation of c to its upright
// heading, while the pinned point changes from the root bone to the foot of r. The rotation ramp
// stays at zero because the start and end rotations already do the turning.
CAnimRequest* CHumanoidAnimSubject::AddStandUpStepRequest(int typeValue, const FootStep& c, const FootStep& r,
                                                          const FootStep& p, uint32_t start, uint32_t duration,
                                                          float weight)
{
    CAnimRequest* request = BuildStandUpPair(typeValue, r, p, weight);
    if (!request)
        return nullptr;
    request->hasStartEndRotation = true;
    request->startRotation = c.rotB;
    request->endRotation = AboutZ(c.bRot);
    request->rotation = c.bRot;
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    request->translation = Vector3(0, 0, 0);
    if (!FitRequestToTargets(request, 0, Raised(c.uPos, 30.0f), FootBone(Leg(r)), r.pos))
        return Discard(request);
    request->liftWeightType = 1;
    return FinishAndQueue(request, start, duration, 0);
}
