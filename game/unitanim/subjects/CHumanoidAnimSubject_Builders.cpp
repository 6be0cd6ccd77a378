// The request builders of the humanoid animation subject: each kind of movement or stance change
// becomes one request with its folder, parameters, orientation and the bones pinned to world
// positions. Every builder adds nothing, and leaves nothing behind, when its folder, its steps or
// its choice is missing.

#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/SubjectMath.h"

#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "game/strat/people/CStratUnit.h"

#include <cmath>

using namespace subjectmath;

// Common tail of the builders that play without blends. It overwrites the times and sets both
// blends to zero, so a builder that needs a blend, as AddCarryBlendRequest does, has to set these
// fields and queue the request itself. A null request gives null, and a caller gets the pointer
// back only when the request was really queued, so it must not use its own copy after a null
// result.
CAnimRequest* CHumanoidAnimSubject::FinishAndQueue(CAnimRequest* request, uint32_t start, uint32_t duration, int queue)
{
    if (!request)
        return nullptr;
    request->start = start;
    request->SetDuration(duration);
    request->blendToPrev = request->blendToNext = 0;
    return QueueOrDiscard(queue, request) ? request : nullptr;
}

// Adds the weapon pose of the unit to values that a builder is still filling. The folder is only
// tested, not read. Without a folder or a unit the values stay as they were, and the request is
// then built without weapon values.
void CHumanoidAnimSubject::SetCarriedWeaponParams(CAnimParamValues& params, const CAnimType* folder) const
{
    if (!folder || !m_unit)
        return;
    const SubjectParams& p = SubjectParams::Get();
    SetAnimParamInt(params, p.WEAPON_TYPE, m_unit->GetWeaponPose());
    SetAnimParamInt(params, p.WEAPON_MODE, 0);
    SetAnimParamInt(params, p.ARMOR, 0);
}

// Plays an animation on the upper body only, by describing it and letting the humanoid build and
// queue it. The caller supplies both blends, which is why this path does not go through
// FinishAndQueue.
CAnimRequest* CHumanoidAnimSubject::AddUpperBodyRequest(CAnimType* folder, const CAnimParamValues& params,
                                                        uint32_t start, uint32_t duration, uint32_t blendIn,
                                                        uint32_t blendOut, bool inverted)
{
    if (!folder || !m_humanoid)
        return nullptr;
    // One scratch record for every call, its values copied in the storage it keeps; the fields
    // not set here keep a new record's values (the whole animation, no rotation).
    static thread_local SAnimRequestDesc desc;
    // The record outlives the call, so each field written here must be written on every call. A
    // field set only under a condition would carry its old value into the next request of the same
    // thread.
    desc.aT = folder;
    desc.params.CopyFrom(params);
    desc.startTime = start;
    desc.duration = duration;
    desc.mask = m_humanoid->upperBodyMask;
    desc.blendToPrev = blendIn;
    desc.blendToNext = blendOut;
    return m_humanoid->AddRequestFromDescription(1, desc, inverted, true);
}

// Adds a request for the upper body that has times and blends but no animation. The carry builders
// use it when there is no weapon pose to show. It keeps a record of its own because the one in
// AddUpperBodyRequest still holds the folder and mask of its last call.
CAnimRequest* CHumanoidAnimSubject::AddEmptyUpperRequest(uint32_t start, uint32_t duration, uint32_t blendIn,
                                                         uint32_t blendOut)
{
    if (!m_humanoid)
        return nullptr;
    // Without a folder the values are not read: one scratch record for every call, with a new
    // record's fields but the times and blends.
    static thread_local SAnimRequestDesc desc;
    desc.startTime = start;
    desc.duration = duration;
    desc.blendToPrev = blendIn;
    desc.blendToNext = blendOut;
    return m_humanoid->AddRequestFromDescription(1, desc, false, true);
}

// Holds one carry pose on the upper body for the length of a step. When there is nothing to carry
// or no folder for the pose, it still adds an empty request with the same times and blends, so the
// time span is covered either way.
CAnimRequest* CHumanoidAnimSubject::AddCarryStanceRequest(int leg, float height, int kneeling, int weaponKind,
                                                          uint32_t start, uint32_t duration, bool civilian,
                                                          uint32_t blendIn, uint32_t blendOut)
{
    // For race kind 7 weapon kind 1 counts as no weapon, so such a unit ends in the empty request
    // below. AddCarryBlendRequest applies the same rule, and the two have to agree or the pose
    // would change between a stance and a blend.
    if (weaponKind == 1 && RaceKind() == 7)
        weaponKind = 0;
    // Kneeling wins over civilian, and only the exact value 1 counts as kneeling. There is no
    // second choice here: a civilian without a CARRY_CIV folder gets the empty request, not the
    // CARRY_MIL pose.
    CAnimType* folder = m_folders[kneeling == 1 ? CARRY_KNEEL : civilian ? CARRY_CIV : CARRY_MIL];
    if (weaponKind == 0 || !folder)
        return AddEmptyUpperRequest(start, duration, blendIn, blendOut);
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues values;
    SetAnimParamInt(values, p.LEG, leg);
    SetAnimParamInt(values, p.WEAPON_TYPE, weaponKind);
    SetAnimParamFloat(values, p.STEP_HEIGHT, height);
    return AddUpperBodyRequest(folder, values, start, duration, blendIn, blendOut, false);
}

// Takes the carry stance from two steps in a row. The height is the rise from the previous step,
// so going from z 10 to z 14 gives 4 and stepping down gives a negative value. The civilian folder
// is never chosen on this path.
CAnimRequest* CHumanoidAnimSubject::AddCarryStanceForSteps(const FootStep& previous, const FootStep& step,
                                                           int weaponKind, uint32_t blendIn, uint32_t blendOut)
{
    return AddCarryStanceRequest(Leg(step), step.pos.z - previous.pos.z, step.sS, weaponKind, StartOf(step), step.lng,
                                 false, blendIn, blendOut);
}

// Moves the upper body from the carry pose of one step to that of the next. The folder chosen for
// each side decides the result: a blended pair, a single pose blended in, or an empty request.
CAnimRequest* CHumanoidAnimSubject::AddCarryBlendRequest(int legA, int legB, float heightA, float heightB,
                                                         int weaponKind, int kneeling, bool civilianA,
                                                         bool civilianB, uint32_t start, uint32_t duration,
                                                         bool force)
{
    if (!m_humanoid || !m_unit)
        return nullptr;
    if (weaponKind == 1 && RaceKind() == 7)
        weaponKind = 0;
    // With force set, weapon kind 0 still goes on to the folder choice. The CARRY_MIL folder is
    // needed in every case, even when both sides are civilian, because it is the fallback for each
    // side. The empty request fades in over half the time, as the pair at the end does.
    if ((!force && weaponKind == 0) || !m_folders[CARRY_MIL])
        return AddEmptyUpperRequest(start, duration, duration / 2, 0);
    // Picks the folder for one side. Kneeling applies to both sides alike. A civilian with weapon
    // kind 1 gets the WALK_CIV folder, which serves below as a mark that the upper body needs no
    // carry pose of its own. A civilian without a CARRY_CIV folder falls back to CARRY_MIL.
    auto choose = [&](bool civilian) -> CAnimType* {
        if (kneeling == 1)
            return m_folders[CARRY_KNEEL];
        if (civilian && m_folders[CARRY_CIV])
            return weaponKind == 1 ? m_folders[WALK_CIV] : m_folders[CARRY_CIV];
        return m_folders[CARRY_MIL];
    };
    CAnimType* first = choose(civilianA);
    CAnimType* second = choose(civilianB);
    if (!first || !second)
        return nullptr;
    CAnimType* civWalk = m_folders[WALK_CIV];
    const SubjectParams& p = SubjectParams::Get();
    // The null test on civWalk keeps a missing walk folder from matching anything.
    const bool firstWalk = civWalk && first == civWalk, secondWalk = civWalk && second == civWalk;
    // Both sides leave the arms to the walk, so nothing has to fade.
    if (firstWalk && secondWalk)
        return AddEmptyUpperRequest(start, duration, 0, 0);
    // Only the second side has a carry pose, so that pose alone is blended in. The walk mark
    // arises with weapon kind 1, and for that kind a standing side that is not the walk can only
    // be CARRY_MIL, hence the fixed folder below.
    if (firstWalk) {
        CAnimParamValues values;
        SetAnimParamInt(values, p.LEG, legB);
        SetAnimParamInt(values, p.WEAPON_TYPE, weaponKind);
        SetAnimParamFloat(values, p.STEP_HEIGHT, heightB);
        return AddUpperBodyRequest(m_folders[CARRY_MIL], values, start, duration, BlendInOf(duration), 0, false);
    }
    // The carry pose ends here. The empty request blends from the previous one over its whole
    // length, so the weapon pose fades out gradually until the walk has the arms.
    if (secondWalk)
        return AddEmptyUpperRequest(start, duration, duration, 0);
    CAnimParamValues a, b;
    // Both sides carry: the pair plays the first side's pose and then the second's, each with its
    // own step height.
    SetAnimParamInt(a, p.LEG, legA);
    SetAnimParamInt(a, p.WEAPON_TYPE, weaponKind);
    SetAnimParamFloat(a, p.STEP_HEIGHT, heightA);
    SetAnimParamInt(b, p.LEG, 1 - legB);
    SetAnimParamFloat(b, p.STEP_HEIGHT, heightB);
    CAnimRequest* request = BuildPair(first, a, second, b, SSubAnimPlay());
    if (!request)
        return nullptr;
    // The request acts on the masked upper body, so it gets no rotation and no lift of its own;
    // the lower body request places the figure.
    request->rotation = 0.0f;
    request->mask = m_upperMask2;
    request->SetLift(Vector3(0, 0, 0));
    request->start = start;
    request->SetDuration(duration);
    // Half the length goes to blending from the previous request, so a duration of 200 blends over
    // 100. FinishAndQueue would reset this to zero and is therefore not used.
    request->blendToPrev = duration / 2;
    request->blendToNext = 0;
    return QueueOrDiscard(1, request) ? request : nullptr;
}

// Derives both sides of the carry blend from three steps in a row. Each side gets its own rise:
// heights 0, 3 and 5 give 3 for the first side and 2 for the second. Whether the unit kneels is
// read from the middle step alone.
CAnimRequest* CHumanoidAnimSubject::AddCarryForSteps(const FootStep& a, const FootStep& b, const FootStep& c,
                                                     int weaponKind, bool useCTime, uint32_t start, uint32_t duration,
                                                     bool force)
{
    // The times of the last step replace the start and duration passed in, which are then ignored.
    if (useCTime) {
        start = StartOf(c);
        duration = c.lng;
    }
    return AddCarryBlendRequest(Leg(b), Leg(c), b.pos.z - a.pos.z, c.pos.z - b.pos.z, weaponKind, b.sS, b.mS == 1,
                                c.mS == 1, start, duration, force);
}

// Puts an animation at a given position without pinning a bone to it. The position becomes the
// translation as it stands, so the caller must already have allowed for the offset of the body
// within the animation.
CAnimRequest* CHumanoidAnimSubject::AddPlacedAnimation(CAnimType* folder, const CAnimParamValues& params,
                                                       uint32_t start, uint32_t duration, const Vector3& position,
                                                       float rotation, bool inverted)
{
    CAnimRequest* request = CreateRequest(Build(folder, params), inverted, 0.0f, 1.0f, 1.0f);
    if (!request)
        return nullptr;
    request->rotation = rotation;
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 1.0f);
    request->translation = position;
    request->SetLift(Vector3(0, 0, 0));
    return FinishAndQueue(request, start, duration, 0);
}

// Plays one animation in which the same foot is at one place at the start and at another at the
// end. The fit works out the placement from these two points, so the rotation has to be set before
// it.
CAnimRequest* CHumanoidAnimSubject::AddFootFittedRequest(CAnimType* folder, int leg, const Vector3& from,
                                                         const Vector3& to, const CAnimParamValues& params,
                                                         float rotation, uint32_t start, uint32_t duration,
                                                         bool inverted)
{
    CAnimRequest* request = CreateRequest(Build(folder, params), inverted, 0.0f, 1.0f, 1.0f);
    if (!request)
        return nullptr;
    request->rotation = rotation;
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    if (!FitRequestToTargets(request, FootBone(leg), from, FootBone(leg), to))
        return Discard(request);
    return FinishAndQueue(request, start, duration, 0);
}

// Shifts the stance with two moves from the same folder, first with the other leg and then with
// the given one. The second height is the opposite of the first: from z 0 to z 4 they are 4 and
// -4. The given leg's foot is pinned to the start point, the other foot to the end point.
CAnimRequest* CHumanoidAnimSubject::AddStanceShiftRequest(int leg, const Vector3& from, const Vector3& to,
                                                          float rotation, uint32_t start, uint32_t duration)
{
    CAnimType* folder = m_folders[IDLE_STANCE_MIL];
    if (!folder)
        return nullptr;
    const SubjectParams& p = SubjectParams::Get();
    const float dz = to.z - from.z;
    CAnimParamValues a, b;
    SetAnimParamInt(a, p.LEG, OtherLeg(leg));
    SetAnimParamFloat(a, p.STEP_HEIGHT, dz);
    SetAnimParamInt(b, p.LEG, leg);
    SetAnimParamFloat(b, p.STEP_HEIGHT, -dz);
    CAnimRequest* request = BuildPair(folder, a, folder, b, SSubAnimPlay());
    if (!request)
        return nullptr;
    request->rotation = rotation;
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    if (!FitRequestToTargets(request, FootBone(leg), from, FootBone(OtherLeg(leg)), to))
        return Discard(request);
    request->liftWeightType = 1;
    return FinishAndQueue(request, start, duration, 0);
}

// Turns a standing unit on the spot from step b to step d. Steps a and c only supply the heights
// from which the two rises are measured.
CAnimRequest* CHumanoidAnimSubject::AddTurnStepRequest(CAnimType* folder, const FootStep& a, const FootStep& b,
                                                       const FootStep& c, const FootStep& d, float angle,
                                                       uint32_t start, uint32_t duration)
{
    if (!std::isfinite(angle))
        return nullptr;
    // A turn is the shorter way round: 270 degrees is -90.
    angle = std::fmod(angle, 360.0f);
    // The remainder lies between -360 and 360 and keeps its sign, so one correction is enough. The
    // result is above -180 and at most 180, which makes -180 come out as 180.
    if (angle > 180.0f)
        angle -= 360.0f;
    else if (angle <= -180.0f)
        angle += 360.0f;
    // Full turns end here as well: 720 leaves a remainder of 0 and adds no request.
    if (angle == 0.0f || !folder)
        return nullptr;
    // The sign of the angle picks the leg value of the turn animation: 0 for positive, 1 for
    // negative. Folding has to come first, since 270 turns the other way as -90.
    const int t = angle > 0.0f ? 0 : 1;
    const float hA = b.pos.z - a.pPos.z, hB = d.pos.z - c.pos.z;
    // Each rise is measured for the foot of its step. Where the turn animation leads with the
    // other leg, the same difference in height is passed with its sign reversed.
    CAnimRequest* request = BuildTurn(folder, t, 0, t == Leg(b) ? hA : -hA, t == Leg(d) ? hB : -hB, b.bRot, angle);
    if (!request)
        return nullptr;
    if (!FitRequestToTargets(request, FootBone(Leg(b)), b.pos, FootBone(Leg(d)), d.pos))
        return Discard(request);
    request->liftWeightType = 1;
    return FinishAndQueue(request, start, duration, 0);
}

// Holds a kneeling pose with the foot of the step exactly on the step's position. Only one point
// is pinned, so the placement is computed here directly and no lift is needed.
CAnimRequest* CHumanoidAnimSubject::AddKneelStanceRequest(const FootStep& step, float height, uint32_t start,
                                                          uint32_t duration)
{
    CAnimType* folder = m_folders[KNEEL];
    // The position of a bone is measured below, which needs a skeleton type with a work skeleton,
    // so both are checked before anything is built.
    CSkeletonType* type = m_humanoid ? m_humanoid->GetSkeletonType() : nullptr;
    if (!folder || !type || !type->GetWorkSkeleton())
        return nullptr;
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues values;
    SetAnimParamInt(values, p.LEG, OtherLeg(Leg(step)));
    SetAnimParamFloat(values, p.STEP_HEIGHT, height);
    CAnimRequest* request = CreateRequest(Build(folder, values), false, 0.0f, 1.0f, 1.0f);
    if (!request)
        return nullptr;
    request->rotation = step.bRot;
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    Vector3 foot(0, 0, 0);
    // Measures where the foot would be at the start with no translation at all. The rotation must
    // already be set, because it moves the foot.
    if (!GetRequestBonePosition(request, FootBone(Leg(step)), 0.0f, Vector3(0, 0, 0), foot))
        return Discard(request);
    // The translation is what is left between the step and the measured foot: a step at x 100 and
    // a foot at x 3 give 97.
    request->translation = Vector3(step.pos.x - foot.x, step.pos.y - foot.y, step.pos.z - foot.z);
    request->SetLift(Vector3(0, 0, 0));
    return FinishAndQueue(request, start, duration, 0);
}

// Holds the lying pose of a single step for the step's own time. Start and end rotation are equal,
// so the body does not turn while it lies.
CAnimRequest* CHumanoidAnimSubject::AddProneStanceRequest(const FootStep& step)
{
    CAnimType* folder = m_folders[PRONE];
    if (!folder || !m_humanoid)
        return nullptr;
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues values;
    SetAnimParamInt(values, p.LEG, Leg(step));
    CAnimRequest* request = CreateRequest(Build(folder, values), false, 0.0f, 1.0f, 1.0f);
    if (!request)
        return nullptr;
    request->hasStartEndRotation = true;
    request->startRotation = request->endRotation = step.rotB;
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    // The upper body has its own fixed rotation. It is skipped without a mask, as there would be
    // no bones to limit it to.
    if (m_humanoid->upperBodyMask) {
        auto modifier = std::make_unique<CRotAnimModifier>();
        modifier->startRotation = modifier->endRotation = step.rotUB;
        modifier->animateRotation = false;
        modifier->mask = m_humanoid->upperBodyMask;
        modifier->maskName = "UpperBodyMask";
        request->AddModifier(std::move(modifier));
    }
    Vector3 root(0, 0, 0);
    if (!GetRequestBonePosition(request, 0, 1.0f, Vector3(0, 0, 0), root))
        return Discard(request);
    // The root bone is placed 20 above the step. PlaceLyingBetween uses the same height, and the
    // two must stay equal, or the body would jump when lying still changes to crawling or turning.
    const Vector3 target = Raised(step.pos, 20.0f);
    request->translation = Vector3(target.x - root.x, target.y - root.y, target.z - root.z);
    request->SetLift(Vector3(0, 0, 0));
    return FinishAndQueue(request, StartOf(step), step.lng, 0);
}

// Moves a lying unit from one step to the next. The upper body turns along with the movement, and
// PlaceLyingBetween pins the root bone at both ends.
CAnimRequest* CHumanoidAnimSubject::AddCrawlStepRequest(const FootStep& a, const FootStep& b)
{
    CAnimType* folder = m_folders[CRAWL];
    if (!folder || !m_humanoid)
        return nullptr;
    const SubjectParams& p = SubjectParams::Get();
    const Vector3 from = Raised(a.pos, 20.0f), to = Raised(b.pos, 20.0f);
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    CAnimParamValues values;
    SetAnimParamInt(values, p.LEG, Leg(b));
    SetAnimParamFloat(values, p.STEP_HEIGHT, b.pos.z - a.pos.z);
    // The length is measured in space, not only along the ground. Both points are raised by the
    // same amount, so that cancels out: a move of 30 in x and 40 in y gives 50.
    SetAnimParamFloat(values, p.STEP_LENGTH, std::sqrt(dx * dx + dy * dy + dz * dz));
    SetAnimParamFloat(values, p.STEP_DIRECTION, 0.0f);
    CAnimRequest* request = CreateRequest(Build(folder, values), false, 0.0f, 1.0f, 1.0f);
    if (!request)
        return nullptr;
    AddUpperRotation(*request, a.rotUB, b.rotUB, true);
    if (!PlaceLyingBetween(request, a, b))
        return Discard(request);
    return FinishAndQueue(request, StartOf(b), b.lng, 0);
}

// Builds the move onto or off a ladder between steps a and c, with the foot of each pinned to its
// step. All three steps must exist, though the values of b are not read, and a last step without
// length adds nothing.
CAnimRequest* CHumanoidAnimSubject::AddLadderRequest(const FootStep* a, const FootStep* b, const FootStep* c,
                                                     bool stance)
{
    if (!a || !b || !c || c->lng == 0)
        return nullptr;
    const bool up = c->pos.z > a->pos.z;
    // An approach that goes up uses LADDER_FROM_DOWN and one that goes down LADDER_FROM_UP. For a
    // stance the choice is the other way round, so a stance on the way up takes LADDER_FROM_UP.
    // Equal heights count as going down.
    CAnimType* folder = m_folders[up != stance ? LADDER_FROM_DOWN : LADDER_FROM_UP];
    if (!folder)
        return nullptr;
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues values;
    // The stance takes its leg from the first step, the approach from the last.
    SetAnimParamInt(values, p.LEG, stance ? Leg(*a) : Leg(*c));
    SetAnimParamInt(values, p.LADDER_DIRECTION, up ? 0 : 1);
    CAnimRequest* request = CreateRequest(Build(folder, values), false, 0.0f, 1.0f, 1.0f, c->aMK);
    if (!request)
        return nullptr;
    request->rotation = c->bRot;
    request->GetAnimation()->SetRotationRamp(0.0f, 0.0f, 0.0f);
    request->translation = Vector3(0, 0, 0);
    if (!FitRequestToTargets(request, FootBone(Leg(*a)), a->pos, FootBone(Leg(*c)), c->pos))
        return Discard(request);
    request->liftWeightType = 1;
    return FinishAndQueue(request, StartOf(*c), c->lng, 0);
}

CAnimRequest* CHumanoidAnimSubject::AddLadderApproachRequest(const FootStep* a, const FootStep* b, const FootStep* c)
{
    return AddLadderRequest(a, b, c, false);
}

CAnimRequest* CHumanoidAnimSubject::AddLadderStanceRequest(const FootStep* a, const FootStep* b, const FootStep* c)
{
    return AddLadderRequest(a, b, c, true);
}

// Gets a lying unit up while it turns. The root bone is pinned to the lying place at the start and
// the foot of s2 to its step at the end. Unlike AddStandUpStepRequest, it turns with a rotation
// ramp and not with a start and end rotation.
CAnimRequest* CHumanoidAnimSubject::AddStandUpTurnRequest(int typeValue, const Vector3& from, float rotation,
                                                          const FootStep& s2, const FootStep& s, uint32_t start,
                                                          uint32_t duration, float weight)
{
    CAnimRequest* request = BuildStandUpPair(typeValue, s2, s, weight);
    if (!request)
        return nullptr;
    request->rotation = FoldRadians(rotation);
    // The ramp covers the difference between the two headings, folded to avoid extra full turns,
    // within the first half of the animation. With 1.5 and 0.5 radians it is 1.0.
    request->GetAnimation()->SetRotationRamp(FoldRadians(rotation - s2.bRot), 0.0f, 0.5f);
    request->translation = Vector3(0, 0, 0);
    if (!FitRequestToTargets(request, 0, from, FootBone(Leg(s2)), s2.pos))
        return Discard(request);
    // The lift is confined to the same first half as the turn.
    request->liftStart = 0.0f;
    request->liftEnd = 0.5f;
    return FinishAndQueue(request, start, duration, 0);
}

// Makes a single animation from two moves of opposite legs and heights. The caller gets a bare
// animation, not a request, and owns it. Null means that nothing was left allocated.
CAnimBase* CHumanoidAnimSubject::CreateTwoLegAnimation(CAnimType* folder, int leg, float height, float w)
{
    CSkeletonType* type = m_humanoid ? m_humanoid->GetSkeletonType() : nullptr;
    if (!folder || !type)
        return nullptr;
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues a, b;
    SetAnimParamInt(a, p.LEG, OtherLeg(leg));
    SetAnimParamFloat(a, p.STEP_HEIGHT, height);
    SetAnimParamInt(b, p.LEG, leg);
    SetAnimParamFloat(b, p.STEP_HEIGHT, -height);
    CAnimBase* animA = Build(folder, a);
    // The second animation is built only after the first succeeded, so on failure the first is the
    // only one that can need deleting.
    CAnimBase* animB = animA ? Build(folder, b) : nullptr;
    if (!animA || !animB) {
        delete animA;
        return nullptr;
    }
    auto* both = new CCustomAnimation(type->GetAnimCache(), 2);
    // The two weights add up to 1: a w of 0.25 gives the first move 0.75 and the second 0.25.
    // Until an animation has been added it belongs to this method, so a failure here deletes both
    // as well as the container.
    if (both->AddSubAnim(animA, 0, 0, 0.0f, 1.0f, 1.0f, 1.0f - w, true, false, 0.0f, 1.0f) < 0) {
        delete animA;
        delete animB;
        delete both;
        return nullptr;
    }
    // The first animation now belongs to the container and goes with it; deleting it here too
    // would free it twice.
    if (both->AddSubAnim(animB, 0, 0, 0.0f, 1.0f, 1.0f, w, true, false, 0.0f, 1.0f) < 0) {
        delete animB;
        delete both;
        return nullptr;
    }
    return both;
}
