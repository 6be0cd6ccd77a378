/*
 * Joins a planner, which decides what to play, to the queues and skeleton that play it. Each
 * update runs the planner first and then poses the skeleton, so new requests show at once; units
 * add physics steps and a recovery around this. Placed requests are made in a chain: an animation
 * is chosen from a folder, wrapped in a request, positioned and handed to a queue, and whichever
 * stage fails deletes what it was given. The remaining methods cut queues, fit requests to target
 * points and read or adjust single joints of the current pose.
 */
#include "game/unitanim/subjects/CAnimSubject.h"

#include "game/unitanim/planners/CAnimPlanner.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/ragdoll/CPhysAnimController.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/clips/CStdAnimType.h"
#include "animation/velk/subject/CSubject.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"

#include <cctype>
#include <cmath>

namespace {

constexpr float HALF_TURN = 3.14159f;
constexpr float FULL_TURN = 6.28319f;
// Largest distance from zero allowed on an axis before the unit's update treats the body as thrown
// away by physics.
constexpr float RUNAWAY_LIMIT = 100000.0f;

// Non-finite coordinates count as runaway too; they need their own test because NaN fails both
// comparisons.
bool IsRunaway(const Vector3& p)
{
    for (float c : {p.x, p.y, p.z})
        if (!std::isfinite(c) || c < -RUNAWAY_LIMIT || c > RUNAWAY_LIMIT)
            return true;
    return false;
}

Vector3 Minus(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The work skeleton placed for a pose of the request's animation at the relative time.
void PoseWork(CAnimSkeleton& work, CAdvCustomAnimation& animation, const CAnimRequest& request, float t,
              bool atEnd, const Vector3& translation)
{
    // Sampling comes first, since it prepares the currentFrame that is applied below.
    animation.Sample(t, nullptr);
    // The work skeleton belongs to the skeleton type and is used for one request after another, so
    // the values left by the previous use have to be cleared.
    work.rootOffset = Vector3(0, 0, 0);
    work.heading = 0.0f;
    if (request.hasStartEndRotation)
        work.orientation = atEnd ? request.endRotation : request.startRotation;
    else
        work.SetAngle(request.rotation);
    if (animation.currentFrame)
        work.ApplyFrame(*animation.currentFrame);
    work.position = translation;
}

} // namespace

// Brings an angle into the range of half a turn either way; a non-finite one becomes 0. fmod keeps
// the sign, so one correction is enough: 4.0 becomes 4.0 - 6.28319 = -2.28319, and -10.0 first
// becomes -3.71681 and then 2.56638.
float FoldRadians(float r)
{
    if (!std::isfinite(r))
        return 0.0f;
    if (r > HALF_TURN || r < -HALF_TURN) {
        r = std::fmod(r, FULL_TURN);
        if (r > HALF_TURN)
            r -= FULL_TURN;
        else if (r < -HALF_TURN)
            r += FULL_TURN;
    }
    return r;
}

// Headings run the opposite way to the radians and start half a turn away. Heading 0 gives
// -3.14159; heading 90 gives -1.5708 - 3.14159 = -4.71239, which wraps to about 1.5708. There is
// only one wrap, enough for headings from 0 to 360.
float HeadingToRadians(float degrees)
{
    float r = degrees * -0.01745328f - HALF_TURN;
    if (r > HALF_TURN)
        r -= FULL_TURN;
    else if (r < -HALF_TURN)
        r += FULL_TURN;
    return r;
}

// Clears the parameters and selects the whole clip, from 0 with length 1. It leaves the folder and
// the times alone, so callers fill those in afterwards.
void InitAnimParamRecord(SAnimRequestDesc& desc)
{
    desc.params = CAnimParamValues();
    desc.relStart = 0.0f;
    desc.relLength = 1.0f;
    desc.rotation = 0.0f;
}

// ---- CAnimSubject

CAnimSubject::CAnimSubject(CAnimPlanner* planner)
{
    m_planner = planner;
    // The same planner seen as a physical one, or null if it is not; it has to change together
    // with m_planner.
    m_physPlanner = dynamic_cast<CPhysAnimPlanner*>(planner);
}

CAnimSubject::~CAnimSubject() = default;

// Leaves the output untouched when there is no pose, so a caller has to fill it beforehand, as
// GetRootMatrix does with the identity.
void CAnimSubject::GetWorldMatrix(Matrix4& out) const
{
    if (m_subject && m_subject->GetPose())
        out = m_subject->GetPose()->rootMatrix;
}

void CAnimSubject::GetRootPosition(Vector3& out) const
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (!pose || pose->GetBoneCount() == 0) {
        out = Vector3(0, 0, 0);
        return;
    }
    pose->GetBonePosition(0, out, false);
}

// An index outside the pose gives the root position instead of failing, so a bone that was not
// found can be passed on directly.
void CAnimSubject::GetBonePosition(int bone, Vector3& out) const
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (!pose || bone < 0 || bone >= pose->GetBoneCount()) {
        GetRootPosition(out);
        return;
    }
    pose->GetBonePosition(bone, out, false);
}

void CAnimSubject::FindExtremeBone(Vector3& out, bool highest) const
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (!pose || pose->GetBoneCount() == 0) {
        out = Vector3(0, 0, 0);
        return;
    }
    // Only a strictly higher (lower) bone replaces the candidate: the first of equal bones wins.
    pose->GetBonePosition(0, out, false);
    for (int i = 1; i < pose->GetBoneCount(); ++i) {
        Vector3 p;
        pose->GetBonePosition(i, p, false);
        if (highest ? p.z > out.z : p.z < out.z)
            out = p;
    }
}

void CAnimSubject::GetHighestBonePosition(Vector3& out) const
{
    FindExtremeBone(out, true);
}

void CAnimSubject::GetLowestBonePosition(Vector3& out) const
{
    FindExtremeBone(out, false);
}

void CAnimSubject::Plan(uint32_t time)
{
    if (m_planner)
        m_planner->Plan(time);
}

void CAnimSubject::PoseAt(uint32_t time)
{
    if (m_subject)
        m_subject->Update(time, postProcessFlag, transitionFlag);
}

// A second call for the same time does nothing unless forced, so several callers may update the
// subject in one frame. Time 0 is never skipped, as it cannot be told from a subject that has not
// been updated.
void CAnimSubject::Update(uint32_t time, bool force)
{
    if (!force && time == lastUpdateTime && time != 0)
        return;
    lastUpdateTime = time;
    if (m_planner)
        m_planner->Update(time);
    PoseAt(time);
}

void CAnimSubject::Reset()
{
    if (m_subject) {
        m_subject->ResetQueues();
        m_subject->ResetTimes();
    }
    if (m_planner)
        m_planner->Reset();
}

void CAnimSubject::DebugDraw()
{
    if (g_animDebug.skeletons && m_subject)
        m_subject->DebugDrawSkeleton();
    if (g_animDebug.planners && m_planner)
        m_planner->DebugDraw();
}

// Switches planners in a fixed order: the old one is deactivated, the new one activated, and only
// then is the pointer changed, so GetPlanner still returns the old one during both calls. A silent
// switch leaves out both calls. A planner of a foreign class is treated as none.
void CAnimSubject::SetPlanner(IAnimPlanner* planner, bool silent)
{
    auto* next = dynamic_cast<CAnimPlanner*>(planner);
    if (next == m_planner)
        return;
    if (!silent) {
        if (m_planner)
            m_planner->Deactivate();
        if (next)
            next->Activate();
    }
    m_planner = next;
    m_physPlanner = dynamic_cast<CPhysAnimPlanner*>(next);
}

IAnimPlanner* CAnimSubject::GetPlanner() const
{
    return m_planner;
}

bool CAnimSubject::IsAnimating(uint32_t time, bool withPhysics) const
{
    if (!m_subject)
        return false;
    for (int i = 0; i < m_subject->GetQueueCount(); ++i)
        if (IsQueueBusy(time, i))
            return true;
    return withPhysics && IsPhysicsActive(time);
}

// A controller alone is not enough: there must be a physics request at this time and the body must
// still be active.
bool CAnimSubject::IsPhysicsActive(uint32_t time) const
{
    return m_subject && m_subject->HasPhysController() && m_subject->HasPhysicsRequestAt(time) &&
           m_subject->IsPhysBodyActive();
}

// Looks only at the last request, so a queue whose next request starts later already counts as
// busy. The end itself no longer does.
bool CAnimSubject::IsQueueBusy(uint32_t time, int queue) const
{
    if (!m_subject || queue < 0 || queue >= m_subject->GetQueueCount())
        return false;
    const CQueueRequest* last = m_subject->GetQueue(queue)->Last();
    return last && time < last->end;
}

// Ends the playing request at the time and drops the ones after it. With requests 0-100, 100-200
// and 300-400, a cut at 150 leaves 0-100 and 100-150. At time 0, or when nothing started before
// the time, the queue is emptied.
void CAnimSubject::CutQueueAt(uint32_t time, CAnimQueue* queue)
{
    if (!m_subject || !queue)
        return;
    if (time != 0) {
        // Only a request that really plays at the time is cut: an ended one is not lengthened.
        for (int i = 0; i < queue->Count(); ++i) {
            CQueueRequest* r = queue->Get(i);
            if (r->start <= time && time < r->end) {
                r->SetEnd(time);
                break;
            }
        }
        // Counts the requests that started strictly before the time, relying on the queue being in
        // order of start. One that starts exactly at the time is not counted and is dropped with
        // the later ones.
        int later = 0;
        while (later < queue->Count() && queue->Get(later)->start < time)
            ++later;
        if (later > 0) {
            if (later < queue->Count())
                queue->TruncateAfter(queue->Get(later - 1)->start);
            return;
        }
    }
    queue->Clear();
}

void CAnimSubject::CutQueueIndexAt(uint32_t time, int queue)
{
    if (m_subject && queue >= 0 && queue < m_subject->GetQueueCount())
        CutQueueAt(time, m_subject->GetQueue(queue));
}

void CAnimSubject::CutQueuesAt(uint32_t time)
{
    if (!m_subject)
        return;
    for (int i = 0; i < m_subject->GetQueueCount(); ++i)
        CutQueueAt(time, m_subject->GetQueue(i));
}

// Reads and clears in one go, so a second call returns false until something changes again. The
// loop must not stop at the first hit, or the flags of the remaining queues would stay set.
bool CAnimSubject::TakeChangedFlags()
{
    if (!m_subject)
        return false;
    bool any = false;
    for (int i = 0; i < m_subject->GetQueueCount(); ++i) {
        CAnimQueue* queue = m_subject->GetQueue(i);
        any = any || queue->changed;
        queue->changed = false;
    }
    if (CAnimQueue* physics = m_subject->GetPhysQueue()) {
        any = any || physics->changed;
        physics->changed = false;
    }
    return any;
}

// Takes over the animation in every case: it ends up inside the request, or it is deleted when the
// request cannot be made. Callers must not touch it after a null result.
CAnimRequest* CAnimSubject::CreateRequest(CAnimBase* animation, bool inverted, float relStart, float relLength,
                                          float speed, float weight)
{
    if (!animation)
        return nullptr;
    auto* request = new CAnimRequest();
    request->SetOwner(m_subject);
    CAdvCustomAnimation* own = request->GetAnimation();
    if (!own) {
        delete animation;
        delete request;
        return nullptr;
    }
    own->Clear();
    // A negative result means the animation was not taken in, so it still has to be deleted here.
    if (own->AddSubAnim(animation, 0, 1, relStart, relLength, speed, weight, true, inverted, 0.0f, 1.0f) < 0) {
        delete animation;
        delete request;
        return nullptr;
    }
    return request;
}

// Takes over both animations, of which one may be null, and puts them into a single request. The
// second is added with the given kind. If either cannot be added the whole request is given up.
CAnimRequest* CAnimSubject::CreateBlendRequest(CAnimBase* a, CAnimBase* b, int kindB, const SSubAnimPlay& playA,
                                               const SSubAnimPlay& playB)
{
    if (!a && !b)
        return nullptr;
    auto* request = new CAnimRequest();
    request->SetOwner(m_subject);
    CAdvCustomAnimation* own = request->GetAnimation();
    bool ok = own != nullptr;
    if (own)
        own->Clear();
    if (a) {
        if (ok && own->AddSubAnim(a, 0, 1, playA.relStart, playA.relLength, playA.speed, playA.weight, true, playA.inverted,
                                  playA.windowStart, playA.windowEnd) >= 0)
            a = nullptr;
        else
            ok = false;
    }
    if (b) {
        if (ok && own->AddSubAnim(b, 0, kindB, playB.relStart, playB.relLength, playB.speed, playB.weight, true,
                                  playB.inverted, playB.windowStart, playB.windowEnd) >= 0)
            b = nullptr;
        else
            ok = false;
    }
    // Frees only what was not handed over; an animation already taken in must not be deleted a
    // second time here.
    delete a;
    delete b;
    if (!ok) {
        delete request;
        return nullptr;
    }
    return request;
}

// Takes over the request: the queue keeps it, or it is deleted. After false the pointer is dead.
bool CAnimSubject::QueueOrDiscard(CAnimQueue* queue, CAnimRequest* request)
{
    if (!request)
        return false;
    if (!queue || !queue->Add(request, false)) {
        delete request;
        return false;
    }
    return true;
}

// A wrong index becomes a null queue, so the request is still deleted and not leaked.
bool CAnimSubject::QueueOrDiscard(int queue, CAnimRequest* request)
{
    CAnimQueue* q = m_subject && queue >= 0 && queue < m_subject->GetQueueCount() ? m_subject->GetQueue(queue)
                                                                                   : nullptr;
    return QueueOrDiscard(q, request);
}

// Poses the request's first frame at zero and shifts the request by what the bone lacks to its
// target. If the bone is at (10, 0, 5) and the target is (110, 50, 5), the translation is (100,
// 50, 0).
bool CAnimSubject::FitRequestStart(CAnimRequest* request, int bone, const Vector3& target)
{
    CSkeletonType* type = m_subject ? m_subject->GetSkeletonType() : nullptr;
    CAnimSkeleton* work = type ? type->GetWorkSkeleton() : nullptr;
    if (!request || !request->GetAnimation() || !work || bone < 0 || bone >= work->GetBoneCount())
        return false;
    PoseWork(*work, *request->GetAnimation(), *request, 0.0f, false, Vector3(0, 0, 0));
    Vector3 p;
    work->GetBonePosition(bone, p, true);
    request->translation = Minus(target, p);
    return true;
}

// Pins one bone at the start and another at the end. The start is fitted first, because the end
// pose is measured with the translation found there; the difference still left at the end becomes
// the lift.
bool CAnimSubject::FitRequestToTargets(CAnimRequest* request, int startBone, const Vector3& startTarget,
                                       int endBone, const Vector3& endTarget)
{
    CSkeletonType* type = m_subject ? m_subject->GetSkeletonType() : nullptr;
    CAnimSkeleton* work = type ? type->GetWorkSkeleton() : nullptr;
    // The start is fitted last in this condition, so an invalid end bone leaves the request
    // unchanged.
    if (!work || endBone < 0 || endBone >= work->GetBoneCount() || !FitRequestStart(request, startBone, startTarget))
        return false;
    PoseWork(*work, *request->GetAnimation(), *request, 1.0f, true, request->translation);
    Vector3 p;
    work->GetBonePosition(endBone, p, true);
    request->SetLift(Minus(endTarget, p));
    return true;
}

// Lets a caller delete a request and return null in one statement.
CAnimRequest* CAnimSubject::Discard(CAnimRequest* request)
{
    delete request;
    return nullptr;
}

// Uses the given translation instead of the request's own, so a place can be tried without
// changing the request. From relative time 1 on, the end rotation applies. The shared work
// skeleton is overwritten.
bool CAnimSubject::GetRequestBonePosition(CAnimRequest* request, int bone, float relativeTime,
                                          const Vector3& translation, Vector3& out)
{
    CSkeletonType* type = m_subject ? m_subject->GetSkeletonType() : nullptr;
    CAnimSkeleton* work = type ? type->GetWorkSkeleton() : nullptr;
    if (!request || !request->GetAnimation() || !work || bone < 0 || bone >= work->GetBoneCount())
        return false;
    PoseWork(*work, *request->GetAnimation(), *request, relativeTime, relativeTime >= 1.0f, translation);
    work->GetBonePosition(bone, out, true);
    return true;
}

// Returns an animation that the caller owns, or null. The folder may fill the container it is
// given or put another object in its place, so two pointers track what has to be deleted.
CAnimBase* CAnimSubject::ChooseAnimation(CAnimType* type, const CAnimParamValues& values, int capacity)
{
    CSkeletonType* skeletonType = m_subject ? m_subject->GetSkeletonType() : nullptr;
    if (!type || !skeletonType)
        return nullptr;
    CCustomAnimation* built = new CAdvCustomAnimation(skeletonType->GetAnimCache(), capacity);
    CCustomAnimation* chosen = built;
    // A failed build may still have replaced the pointer; comparing the two avoids deleting the
    // same object twice.
    if (!type->BuildCustomAnimation(values, chosen, false) || !chosen) {
        if (chosen != built)
            delete chosen;
        delete built;
        return nullptr;
    }
    // The folder supplied its own object, so the prepared container is not needed.
    if (chosen != built)
        delete built;
    return chosen;
}

// Gives the request its time, rotations and path, then hands it to queue 0. The translation is the
// starting place and the lift is the way from there to the end: from (0, 0, 0) to (80, 0, 0) the
// lift is (80, 0, 0). Null means the queue refused it and the request is already deleted.
CAnimRequest* CAnimSubject::PlaceAndQueue(CAnimRequest* request, const SPlacedRequestArgs& args,
                                          int32_t liftWeightType)
{
    request->mask = nullptr;
    request->start = args.start;
    request->SetDuration(args.duration);
    // Placed requests are not blended with their neighbours, so the end of one should match the
    // start of the next.
    request->blendToPrev = request->blendToNext = 0;
    request->hasStartEndRotation = true;
    request->startRotation = args.startRotation;
    request->endRotation = args.endRotation;
    // Optional extra turn over the whole length of the request, limited to the bones of the mask.
    if (args.modifierMask) {
        auto modifier = std::make_unique<CRotAnimModifier>();
        modifier->relStart = 0.0f;
        modifier->relEnd = 1.0f;
        modifier->startRotation = args.modifierStart;
        modifier->endRotation = args.modifierEnd;
        modifier->mask = args.modifierMask;
        modifier->maskName = args.modifierMask->name;
        modifier->animateRotation = true;
        request->AddModifier(std::move(modifier));
    }
    request->translation = args.from;
    request->SetLift(Minus(args.to, args.from));
    request->liftWeightType = liftWeightType;
    return QueueOrDiscard(0, request) ? request : nullptr;
}

CAnimRequest* CAnimSubject::AddPlacedRequest(const SPlacedRequestArgs& args)
{
    if (!m_subject || !m_subject->GetSkeletonType() || !args.type || !args.params || m_subject->GetQueueCount() == 0)
        return nullptr;
    CAnimBase* chosen = ChooseAnimation(args.type, *args.params, 2);
    if (!chosen)
        return nullptr;
    CAnimRequest* request = CreateRequest(chosen, args.inverted, 0.0f, 1.0f, 1.0f, args.weight);
    // Nothing to free here: CreateRequest has already deleted the chosen animation.
    if (!request)
        return nullptr;
    // Passes the request's own liftWeightType back in, so it keeps its default; only blended
    // requests set it from the arguments.
    return PlaceAndQueue(request, args, request->liftWeightType);
}

CAnimRequest* CAnimSubject::AddPlacedBlendRequest(const SPlacedBlendArgs& args)
{
    if (!m_subject || !m_subject->GetSkeletonType() || !args.type || !args.typeB || !args.params || !args.paramsB ||
        m_subject->GetQueueCount() == 0)
        return nullptr;
    CAnimBase* a = ChooseAnimation(args.type, *args.params, 2);
    // The second animation is chosen only after the first was found, so on failure the first is
    // the only one that can need deleting.
    CAnimBase* b = a ? ChooseAnimation(args.typeB, *args.paramsB, 2) : nullptr;
    if (!a || !b) {
        delete a;
        return nullptr;
    }
    SSubAnimPlay play;
    play.weight = args.weight;
    CAnimRequest* request = CreateBlendRequest(a, b, 2, play, play);
    if (!request)
        return nullptr;
    return PlaceAndQueue(request, args, args.liftWeightType);
}

// Length of a folder's child by index. 0 stands for a wrong index, a child of another class or one
// without an animation, so callers that divide by it must check first.
uint32_t CAnimSubject::GetAnimationLength(const CAnimType* type, int index) const
{
    if (!type || index < 0 || index >= type->GetChildCount())
        return 0;
    auto* entry = dynamic_cast<CStdAnimInfo*>(type->GetChild(index));
    CAnimBase* animation = entry ? entry->PeekAnimation() : nullptr;
    return animation ? animation->length : 0;
}

// ---- the soldiers' view

BasicSkeleton* CAnimSubject::GetAnimatedModel()
{
    return m_subject ? m_subject->GetSkeletonResource() : nullptr;
}

Matrix4 CAnimSubject::GetRootMatrix() const
{
    Matrix4 m = MATRIX4_IDENTITY;
    GetWorldMatrix(m);
    return m;
}

Vector3 CAnimSubject::GetPosition() const
{
    Vector3 p;
    GetRootPosition(p);
    return p;
}

Vector3 CAnimSubject::GetSpeechPosition() const
{
    return GetPosition();
}

int CAnimSubject::FindJoint(const char* name) const
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    return pose && name ? pose->FindBone(name) : -1;
}

bool CAnimSubject::GetJointWorldMatrix(int joint, Matrix4& out) const
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (!pose || joint < 0 || joint >= pose->GetBoneCount())
        return false;
    out = pose->GetBone(joint)->worldMatrix;
    return true;
}

// Sets the world matrix and derives the model matrix from it through the inverse of the root
// matrix, so that the two agree. If the root matrix cannot be inverted, the model matrix keeps its
// old value. Child bones do not follow until RecomputeJointsBelow is called.
void CAnimSubject::SetJointWorldMatrix(int joint, const Matrix4& matrix)
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (!pose || joint < 0 || joint >= pose->GetBoneCount())
        return;
    CAnimBone& bone = *pose->GetBone(joint);
    bone.worldMatrix = matrix;
    Matrix4 inverse;
    if (pose->rootMatrix.GetAffineInverse(inverse) == 0) {
        bone.modelMatrix = matrix;
        bone.modelMatrix.PostMultiply(inverse);
    }
}

// Rebuilds a bone's matrices from its parent's current world matrix. A bone without a parent is
// left as it is.
void CAnimSubject::RecomputeJoint(int joint)
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (!pose || joint < 0 || joint >= pose->GetBoneCount())
        return;
    CAnimBone& bone = *pose->GetBone(joint);
    CAnimBone* parent = bone.GetParent();
    if (!parent)
        return;
    // The bone keeps its turn and offset against its parent, whose world matrix may have been set.
    Matrix4 parentTurn, parentInverse, own;
    // The orientations still describe the pose as it was animated, even after the parent's world
    // matrix was set by hand. Taking the parent's turn out of the bone's own leaves the turn
    // between them; with equal orientations that is no turn at all, and only the offset remains.
    QuaternionToMatrix(parent->orientation, parentTurn);
    if (parentTurn.GetAffineInverse(parentInverse) != 0)
        return;
    QuaternionToMatrix(bone.orientation, own);
    Matrix4 local = own;
    local.PostMultiply(parentInverse);
    local.SetTranslation(bone.offset);
    bone.worldMatrix = local;
    bone.worldMatrix.PostMultiply(parent->worldMatrix);
    Matrix4 inverse;
    if (pose->rootMatrix.GetAffineInverse(inverse) == 0) {
        bone.modelMatrix = bone.worldMatrix;
        bone.modelMatrix.PostMultiply(inverse);
    }
}

// Recomputes the descendants of the joint but not the joint itself, whose matrix has normally just
// been set.
void CAnimSubject::RecomputeJointsBelow(int joint)
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (!pose || joint < 0 || joint >= pose->GetBoneCount())
        return;
    const CAnimBone* top = pose->GetBone(joint);
    // Bones come after their parents in the pose: one pass in bone order reaches every descendant.
    for (int i = joint + 1; i < pose->GetBoneCount(); ++i)
        for (const CAnimBone* b = pose->GetBone(i)->GetParent(); b; b = b->GetParent())
            if (b == top) {
                RecomputeJoint(i);
                break;
            }
}

// ---- CUnitAnimSubject

CUnitAnimSubject::CUnitAnimSubject(CStratUnit* unit, CAnimPlanner* planner) : CAnimSubject(planner), m_unit(unit) {}

CUnitAnimSubject::~CUnitAnimSubject() = default;

// The unit's version of the update, with physics around the pose: while falling, the step runs
// before posing and the rest after it.
void CUnitAnimSubject::Update(uint32_t time, bool force)
{
    if (!force && time == lastUpdateTime && time != 0)
        return;
    lastUpdateTime = time;
    CPhysAnimPlanner* physical = m_physPlanner;
    if (m_planner) {
        m_planner->Update(time);
        // The falling flag is read after the planner's update, so a fall that begins in this
        // update gets its first step at once.
        if (physical && physical->falling)
            physical->PhysicsStep(time);
    }
    if (!m_subject)
        return;
    PoseAt(time);
    if (physical && physical->falling && !IsBusy(time))
        physical->PhysicsRest(time);
    if (m_subject->HasPhysController() && m_subject->GetPhysQueue()) {
        Vector3 root;
        GetRootPosition(root);
        // When the root has left the allowed range, the planner recovers and the body is posed
        // again for the same time, so the runaway pose is not the one that remains.
        if (IsRunaway(root)) {
            if (m_planner)
                m_planner->Recover();
            PoseAt(time);
        }
    }
}

// The old monitor is dropped first, so a body without a pose, unit or physics controller ends up
// with none. It has to be called again when the skeleton changes, because joints are registered by
// index.
void CUnitAnimSubject::RebuildImpactMonitor()
{
    m_impactMonitor.reset();
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (!pose || !m_unit || !m_subject->HasPhysController())
        return;
    m_impactMonitor = std::make_unique<CImpactMonitor>();
    m_impactMonitor->cooldown = 1000;
    m_impactMonitor->lastImpactTime = 0;
    m_impactMonitor->changed = false;
    const int kind = UnitSubraceKind(m_unit);
    // Two subrace kinds get a much larger scale than the rest, and it is the same for all joints
    // of a body.
    const float scale = kind == 10 ? 2000.0f : kind == 18 ? 10000.0f : 100.0f;
    for (int i = 0; i < pose->GetBoneCount(); ++i)
        m_impactMonitor->RegisterJoint(i, scale);
}

void CUnitAnimSubject::GetReferenceMatrix(Matrix4& out) const
{
    CAnimSkeleton* pose = m_subject ? m_subject->GetPose() : nullptr;
    if (pose && pose->GetBoneCount() > 0)
        out = pose->GetBone(0)->modelMatrix;
}

Vector3 CUnitAnimSubject::GetSpeechPosition() const
{
    Vector3 p;
    GetHeadPosition(p);
    return p;
}

// ---- unit values

int UnitRaceKind(const CStratUnit* unit)
{
    return unit && unit->character ? unit->character->race : 0;
}

int UnitSubraceKind(const CStratUnit* unit)
{
    return unit && unit->character ? unit->character->subRace : 0;
}

float UnitNormalStepLength(const CStratUnit* unit)
{
    // A unit without a character gets a step length of 75 rather than 0, so the value can be used
    // as a divisor.
    return unit && unit->character ? unit->character->normalStepLength : 75.0f;
}

// Strips the fixed folder prefix, ignoring case and accepting either slash: "Tactical\Anims\Wolf"
// gives "Wolf". The rest keeps its case. On a mismatch, or when nothing follows the prefix, it
// returns false with an empty name.
bool SkeletonTypeNameFromPath(const char* path, std::string& name)
{
    static const char PREFIX[] = "tactical/anims/";
    constexpr size_t PREFIX_LENGTH = sizeof(PREFIX) - 1;
    name.clear();
    if (!path)
        return false;
    size_t i = 0;
    for (; i < PREFIX_LENGTH; ++i) {
        const char c = path[i];
        // Stops at the end of a path shorter than the prefix, before anything beyond its
        // terminator is read.
        if (c == '\0')
            return false;
        const char want = PREFIX[i];
        const bool same = want == '/' ? (c == '/' || c == '\\')
                                      : std::tolower(static_cast<unsigned char>(c)) == want;
        if (!same)
            return false;
    }
    name = path + PREFIX_LENGTH;
    return !name.empty();
}
