/*
 * Turns the requests waiting in a subject's queues into one posed skeleton at a given animation
 * time. Update first drops old requests and detects a change of base request, then Assemble lets
 * Gather choose one request per queue and Layer mix them into the pose, after which the matrices
 * are rebuilt, faded and post-processed. Gather and Layer share m_slots, whose plain pointers hold
 * only while the queues stay unchanged, so each Layer needs a Gather for the same time just before
 * it. A skeleton type must be bound and the queues created before there is anything to assemble.
 */
#include "animation/velk/subject/CSubject.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CAnimType.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/ragdoll/CPhysAnimController.h"
#include "animation/velk/ragdoll/CPhysRequest.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/skeleton/CSkin.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/render/model/BasicBone.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/SkeletonManager.h"

#include <algorithm>
#include <cmath>

// Read afresh at each assembly. Switching smoothing off in the middle of a fade ends that fade at
// once, because both the capture and the fade test it.
AnimSwitches g_animSwitches;

namespace {

// A physics request gives null here, so the callers treat it like an absent animation request
// instead of casting it to the wrong class.
CAnimRequest* AsAnim(CQueueRequest* request)
{
    return request && !request->IsPhysical() ? static_cast<CAnimRequest*>(request) : nullptr;
}

// The bone moves toward (q, t) by weight w; a frame without translations leaves the offset.
void MoveToward(CAnimBone& bone, const Quaternion& q, const Vector3* t, float w)
{
    // Zero weight leaves the bone bit for bit as it was. Otherwise the bone's own rotation is both
    // the start and the destination of the blend, so successive overlays build on each other's
    // result.
    if (w == 0.0f)
        return;
    BlendRotation(bone.orientation, q, w, bone.orientation);
    if (t)
        LerpInPlace(bone.offset, *t, w);
}

// The index is the joint's position in the frame, not the bone index. The pointer refers into the
// frame and must not outlive its next sampling.
const Vector3* TranslationOf(const CFrame& frame, int i)
{
    return frame.HasTranslations() ? &frame.JointTranslation(i) : nullptr;
}

// Detects a failed inversion: a single infinite or NaN element is enough to reject the matrix.
bool IsFinite(const Matrix4& m)
{
    for (float v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

CSubject::CSubject(ModelManager* models)
    : m_pose(std::make_unique<CAnimSkeleton>()), m_transitionPose(std::make_unique<CAnimSkeleton>()),
      m_skin(std::make_unique<CSkin>(this, models)), m_physFrame(std::make_unique<CFrame>()),
      m_scratchFrame(std::make_unique<CFrame>()), m_partnerFrame(std::make_unique<CFrame>())
{
    // The physics frame only borrows the pose. BindSkeletonType copies new bones into the same
    // object, so this pointer stays good for the subject's life.
    m_physFrame->skeleton = m_pose.get();
}

CSubject::~CSubject()
{
    // Within the destructor the virtual ResetQueues called by Reset resolves to this class's
    // version, not to an override. The resource is unbound next, while the pose its bones point
    // into still exists.
    Reset(true);
    ReleaseResource();
    m_skin.reset();
}

void CSubject::ReleaseResource()
{
    if (!m_resource)
        return;
    // The resource's bones point into the pose: unbind them before it goes back.
    for (int i = 0; i < m_resource->GetBoneCount(); ++i)
        if (BasicBone* bone = m_resource->GetBone(i))
            bone->SetOverride(nullptr);
    SkeletonManager* manager = m_resource->GetManager();
    // A skeleton that has no manager, or that its manager does not take back, is deleted here
    // instead.
    if (!manager || !manager->ReleaseSkeleton(m_resource))
        delete m_resource;
    m_resource = nullptr;
}

// ---- skeleton type

int CSubject::SetSkeletonType(const char* name, bool modelSpace)
{
    if (!CAnimSystem::Instance) {
        VELK_LOG("CSubject::SetSkeletonType: subject has an uninitialized animSystem\n");
        return -1;
    }
    // The name is stored before the lookup, so it remains the requested one even when binding
    // fails.
    m_typeName = name ? name : "";
    CSkeletonType* type = CAnimSystem::Instance->GetSkeletonTypeManager()->GetSkeletonType(m_typeName.c_str(), true);
    return BindSkeletonType(type, modelSpace);
}

// Returns -1 with no type bound when the type or its skeleton is null. A failed copy of the engine
// skeleton also gives -1, but by then the new type and both poses are in place and no controller
// has been created.
int CSubject::BindSkeletonType(CSkeletonType* type, bool modelSpace)
{
    if (m_type && CAnimSystem::Instance)
        CAnimSystem::Instance->GetSkeletonTypeManager()->Release(m_type);
    m_type = nullptr;
    // The controller goes before the pose is overwritten and is created again only at the very
    // end, once pose, resource and skin are all bound.
    DeleteController();
    if (!type || !type->GetSkeleton())
        return -1;
    m_type = type;
    // Both poses copy the same skeleton, so equal indices mean the same bone; CaptureTransition
    // pairs them that way. The scale is written after the copies, so the subject's own value
    // stands whatever the type's skeleton holds.
    m_pose->CopyFrom(*type->GetSkeleton());
    m_transitionPose->CopyFrom(*type->GetSkeleton());
    m_pose->scale = m_scale;
    m_transitionPose->scale = m_scale;
    // One matrix per bone; identity means no jump to fade.
    m_diffMats.assign(static_cast<size_t>(m_pose->GetBoneCount()), MATRIX4_IDENTITY);
    m_physFrame->skeleton = m_pose.get();

    ReleaseResource();
    SkeletonManager* manager = CSkeletonType::GetEngineSkeletonManager();
    BasicSkeleton* shared = type->GetEngineSkeleton();
    // The type's engine skeleton was read from the same file: a copy of its bones is what a new
    // read gives, without opening and parsing the file for every subject.
    m_resource = manager && shared ? manager->CopySkeleton(*shared) : nullptr;
    if (!m_resource)
        return -1;
    const int count = std::min(m_pose->GetBoneCount(), m_resource->GetBoneCount());
    for (int i = 0; i < count; ++i)
        if (BasicBone* bone = m_resource->GetBone(i)) {
            CAnimBone* animBone = m_pose->GetBone(i);
            // The renderable bone gets the address of the pose matrix, so every later assembly
            // shows without copying. The flag decides whether it follows the matrix in model or in
            // world space.
            bone->SetOverride(modelSpace ? &animBone->modelMatrix : &animBone->worldMatrix);
        }
    m_skin->BindToSkeleton(m_resource);
    CreateController();
    return 0;
}

void CSubject::SetScale(float scale)
{
    // The inverse is kept for ScaleParams, and both poses take the scale so that a captured
    // transition compares poses of equal size.
    m_scale = scale;
    m_invScale = 1.0f / scale;
    m_pose->scale = scale;
    m_transitionPose->scale = scale;
    if (m_controller)
        m_controller->SetScale(scale);
}

// ---- queues

void CSubject::InitQueues(int count)
{
    // A negative count acts as 0. Replacing the queues destroys the requests they own.
    count = std::max(count, 0);
    m_queues.clear();
    for (int i = 0; i < count; ++i) {
        m_queues.push_back(std::make_unique<CAnimQueue>());
        m_queues.back()->SetOwner(this);
    }
    // One slot per queue is enough, since Gather adds at most one for each; that is what keeps its
    // writes inside the vector.
    m_slots.assign(static_cast<size_t>(count), Slot());
    m_slotCount = 0;
    m_physQueue = std::make_unique<CAnimQueue>();
    m_physQueue->SetOwner(this);
    ResetQueues();
}

void CSubject::ResetQueues()
{
    for (auto& queue : m_queues)
        queue->Clear();
    if (m_controller)
        m_controller->Deactivate();
    if (m_physQueue)
        m_physQueue->Clear();
}

CAnimRequest* CSubject::AddRequestFromDescription(int queue, const SAnimRequestDesc& desc, bool inverted,
                                                  bool useTransformations)
{
    if (queue < 0 || queue >= GetQueueCount())
        return nullptr;
    // The local pointer owns the request until the queue accepts it, so every early return below
    // also frees it.
    auto request = std::make_unique<CAnimRequest>();
    request->SetOwner(this);
    CAdvCustomAnimation* animation = request->GetAnimation();
    animation->Clear();
    // A description without an animation type still gives a valid request: its animation stays
    // empty and only the timing, mask and placement are set.
    if (desc.aT) {
        if (!m_type)
            return nullptr;
        // The scaled copy in a scratch set that keeps its storage from call to call.
        static thread_local CAnimParamValues params;
        // The description is const and ScaleParams changes values in place, hence the copy.
        params.CopyFrom(desc.params);
        ScaleParams(params);
        CCustomAnimation* built = new CCustomAnimation(m_type->GetAnimCache(), 2);
        if (!desc.aT->BuildCustomAnimation(params, built, false) || !built) {
            delete built;
            return nullptr;
        }
        // Once added, the built animation belongs to the request; only a refused one is deleted
        // here.
        if (animation->AddSubAnim(built, 0, 1, desc.relStart, desc.relLength, 1.0f, 1.0f, true, inverted, 0.0f,
                                  1.0f) < 0) {
            delete built;
            return nullptr;
        }
    }
    request->start = desc.startTime;
    request->SetDuration(desc.duration);
    request->mask = desc.mask;
    request->blendToNext = desc.blendToNext;
    request->blendToPrev = desc.blendToPrev;
    request->rotation = desc.rotation;
    // With useTransformations set, Layer takes the root position from this value plus the lift, so
    // the subject stands at the origin until a translation is filled in.
    request->translation = Vector3(0, 0, 0);
    request->useTransformations = useTransformations;
    if (!m_queues[static_cast<size_t>(queue)]->Add(request.get(), false))
        return nullptr;
    // The queue owns the request from here on; the returned pointer is only borrowed.
    return request.release();
}

void CSubject::ScaleParams(CAnimParamValues& values) const
{
    // Converts lengths to the size of the unscaled skeleton: at scale 2 the factor is 0.5.
    values.Scale(m_invScale);
}

// ---- assembly

void CSubject::Update(uint32_t t, bool postProcess, bool transition)
{
    // Must run first: it sets baseSwitchTime for the next call and compares t with
    // lastAssemblyTime, which therefore still has to hold the previous time and is updated last.
    AdvanceQueues(t);
    Assemble(t, 0, baseSwitchTime, postProcess, true, transition);
    lastAssemblyTime = t;
}

void CSubject::AdvanceQueues(uint32_t t)
{
    baseSwitchTime = 0;
    if (m_queues.empty())
        return;
    CAnimQueue& base = *m_queues[0];
    const uint32_t k = earliestKeptTime;
    // If time has jumped back behind the kept time, 0 is passed, so the cut never lies after t.
    base.DropBefore(k <= t ? k : 0u);
    const int i = base.IndexAt(t);
    // A switch is reported when t and the previous assembly fall into different base requests. If
    // the last assembly was in request 0 and t is in request 1, which starts at 1000, the switch
    // time is 1000. A lastAssemblyTime of 0 means there is nothing to compare with.
    if (lastAssemblyTime != 0 && i >= 0 && i != base.IndexAt(lastAssemblyTime))
        baseSwitchTime = base.Get(i)->start;
    // Takes effect at the next call's drop. The request before the switch has to survive for now,
    // because CaptureTransition samples it once more.
    if (baseSwitchTime != 0)
        earliestKeptTime = TimeBefore(baseSwitchTime, timeSpan);
    for (size_t q = 1; q < m_queues.size(); ++q)
        m_queues[q]->DropOlderThan(t, timeSpan);
    if (m_physQueue)
        m_physQueue->DropBefore(t);
}

void CSubject::RecomputePose(CAnimSkeleton& pose)
{
    // Needed after each Layer: capture and fade work on the bones' world matrices, while Layer
    // writes rotations and offsets.
    pose.UpdatePose(true, true);
}

void CSubject::Assemble(uint32_t t, int special, uint32_t switchTime, bool postProcess, bool usePhysics,
                        bool transition)
{
    // Capturing comes first because it uses m_pose and the slots as working space; the Gather
    // below refills the slots for t, and Layer then overwrites the pose.
    if (transition && g_animSwitches.smoothing && switchTime != 0 && special != NO_QUEUE && t >= switchTime)
        CaptureTransition(switchTime, special);
    Gather(t, NO_QUEUE);
    if (usePhysics && m_controller && HasPhysicsRequestAt(t)) {
        // While a physics request covers t, this branch returns even if the ragdoll step fails,
        // leaving the pose as it was. No transition fade is applied, and post-processing runs only
        // for a request that has a blend.
        if (PhysAssemble(t)) {
            RecomputePose(*m_pose);
            CPhysRequest* current = static_cast<CPhysRequest*>(m_physQueue->GetCurrent());
            if (postProcess && current && current->hasBlend)
                PostProcess(t);
        }
        return;
    }
    // A failed layering keeps the previous bones and matrices; fading or post-processing them again
    // would apply the same change twice.
    if (!Layer(*m_pose, t))
        return;
    RecomputePose(*m_pose);
    // The fade edits matrices, so it has to follow their rebuilding, and post-processing comes
    // last to act on the faded result.
    if (g_animSwitches.smoothing && transition)
        ApplyTransition(t);
    if (postProcess)
        PostProcess(t);
}

// Fills the slots for time t. For the queue named by special the request before the current one is
// taken, which shows the pose as it would have been without the switch; NO_QUEUE takes the current
// request everywhere.
void CSubject::Gather(uint32_t t, int special)
{
    m_slotCount = 0;
    if (m_queues.empty())
        return;
    // Slot 0 is reserved for the base even when it finds no request; Layer then sees the null and
    // refuses.
    Slot& base = m_slots[0];
    base = Slot();
    const CAnimQueue& queue0 = *m_queues[0];
    const int i = queue0.IndexAt(t);
    // With special 0, index 3 gives request 2, while index 0 has no predecessor and gives request
    // 0 itself.
    if (special == 0)
        base.request = i < 0 ? nullptr : AsAnim(queue0.Get(i == 0 ? 0 : i - 1));
    else
        base.request = i < 0 ? nullptr : AsAnim(queue0.Get(i));
    m_slotCount = 1;

    for (size_t q = 1; q < m_queues.size(); ++q) {
        const CAnimQueue& queue = *m_queues[q];
        const int e = queue.IndexAt(t);
        if (e < 0)
            continue;
        const int at = static_cast<int>(q) == special ? e - 1 : e;
        if (at < 0)
            continue;
        CAnimRequest* r = AsAnim(queue.Get(at));
        if (!r)
            continue;
        Slot slot;
        slot.request = r;
        const int64_t sinceStart = TimeDiff(t, r->start);
        const int64_t toEnd = TimeDiff(r->end, t);
        // A predecessor taken through special may already have ended at t; it then gets no blend
        // and keeps its full mask weight.
        if (sinceStart >= 0 && toEnd >= 0) {
            bool blending = false;
            int64_t x = 0;
            int64_t span = 0;
            // Blending in wins over blending out when a short request has both windows open at
            // once.
            if (r->blendToPrev > 0 && sinceStart <= r->blendToPrev) {
                CAnimRequest* partner = AsAnim(queue.Prev(at));
                if (partner && partner->mask) {
                    // The previous neighbour is frozen at its last frame, and further down the
                    // next one at its first. The sampled frame stays in the partner's animation
                    // until Layer reads it.
                    partner->GetAnimation()->Sample(1.0f, nullptr);
                    slot.partner = partner;
                } else if (!r->mask) {
                    // With neither a mask of its own nor a masked partner, the request has no
                    // bones to act on.
                    continue;
                }
                blending = true;
                x = sinceStart;
                span = r->blendToPrev;
            } else if (r->blendToNext > 0 && toEnd <= r->blendToNext) {
                CAnimRequest* partner = AsAnim(queue.Next(at));
                if (partner && partner->mask) {
                    partner->GetAnimation()->Sample(0.0f, nullptr);
                    slot.partner = partner;
                } else if (!r->mask) {
                    continue;
                }
                blending = true;
                x = toEnd;
                span = r->blendToNext;
            }
            if (blending) {
                // The weight is the partner's share, 1 at the boundary between the requests and 0
                // at the far end of the window. With a blendToPrev of 200, 50 ms after the start
                // gives 1 - 0.25 = 0.75. The span cannot be 0, since both branches require a
                // positive one.
                slot.weight = 1.0f - static_cast<float>(static_cast<double>(x) / static_cast<double>(span));
                slot.blend = true;
            }
        }
        if (r->mask || slot.partner)
            m_slots[static_cast<size_t>(m_slotCount++)] = slot;
    }
}

// Returns false before touching the pose when there is no base request. Otherwise the base goes in
// first and the overlays follow in queue order, each working on the result of those before it.
bool CSubject::Layer(CAnimSkeleton& pose, uint32_t t)
{
    if (m_slotCount == 0 || !m_slots[0].request)
        return false;
    CAnimRequest& base = *m_slots[0].request;
    CAdvCustomAnimation* baseAnimation = base.GetAnimation();
    baseAnimation->Sample(base.RelativeTime(t), nullptr);
    if (baseAnimation->currentFrame)
        pose.ApplyFrame(*baseAnimation->currentFrame);

    const int boneCount = pose.GetBoneCount();
    for (int s = 1; s < m_slotCount; ++s) {
        const Slot& slot = m_slots[static_cast<size_t>(s)];
        CAnimRequest& r = *slot.request;
        const CSkeletonMask* mask = r.mask;
        const CFrame* own = nullptr;
        if (mask) {
            r.GetAnimation()->Sample(r.RelativeTime(t), nullptr);
            own = r.GetAnimation()->currentFrame;
        }
        const CAnimRequest* partner = slot.partner;
        const CFrame* other = partner ? partner->GetAnimation()->currentFrame : nullptr;
        const CSkeletonMask* otherMask = partner ? partner->mask : nullptr;
        const float w = slot.weight;

        // An unmasked overlay stands for a return to the layers below: only its masked partner is
        // applied, and it fades as the weight falls.
        if (slot.blend && partner && otherMask && !mask) {
            if (!other)
                continue;
            for (int j = 0; j < other->GetJointCount(); ++j) {
                const int b = other->Joint(j).jointIndex;
                if (b < 0 || b >= boneCount)
                    continue;
                const float a = otherMask->GetWeight(b) * w;
                MoveToward(*pose.GetBone(b), other->Joint(j).rotation, TranslationOf(*other, j), a);
            }
            continue;
        }
        if (!own || !mask)
            continue;
        for (int j = 0; j < own->GetJointCount(); ++j) {
            const int b = own->Joint(j).jointIndex;
            // Joints without a matching pose bone or mask entry are skipped.
            if (b < 0 || b >= boneCount || b >= mask->GetCount())
                continue;
            CAnimBone& bone = *pose.GetBone(b);
            const float m = mask->GetWeight(b);
            const Quaternion& qr = own->Joint(j).rotation;
            const Vector3* tr = TranslationOf(*own, j);
            if (!slot.blend) {
                if (m > 0.0f) {
                    // Full weight replaces the rotation outright, so nothing of the lower layers
                    // is left in it.
                    if (m == 1.0f) {
                        bone.orientation = qr;
                        if (tr)
                            bone.offset = *tr;
                    } else {
                        MoveToward(bone, qr, tr, m);
                    }
                }
                continue;
            }
            if (partner && otherMask && other) {
                const int c = other->GetJointCount() > 0 ? other->FindJoint(b) : -1;
                if (c >= 0 && m > 0.0f) {
                    const float n = otherMask->GetWeight(b);
                    Quaternion target;
                    BlendRotation(qr, other->Joint(c).rotation, w, target);
                    // Here both overlays drive the bone. They are first mixed with each other, and
                    // the mix is then laid over the base by a mask weight that slides from m to n:
                    // m = 1, n = 0.5, w = 0.5 gives 0.75. With both masks at 1 the base never
                    // shows through in mid-blend.
                    const float a = m - w * (m - n);
                    BlendRotation(bone.orientation, target, a, bone.orientation);
                    const Vector3* tp = TranslationOf(*other, c);
                    if (tr && tp) {
                        Vector3 mixed;
                        Lerp(mixed, *tr, *tp, w);
                        LerpInPlace(bone.offset, mixed, a);
                    }
                } else if (c >= 0) {
                    MoveToward(bone, other->Joint(c).rotation, TranslationOf(*other, c), otherMask->GetWeight(b) * w);
                } else if (m > 0.0f) {
                    // The partner's frame lacks this bone, so the overlay fades against the layers
                    // below instead.
                    MoveToward(bone, qr, tr, m * (1.0f - w));
                }
                continue;
            }
            // No usable partner: the overlay fades in from, or out to, the layers below.
            const float a = (1.0f - w) * m;
            if (a > 0.0f)
                MoveToward(bone, qr, tr, a);
        }
    }

    // Clamped so that lift, root rotation and modifiers stay within the request's range even when
    // t lies outside it.
    const float c = base.ClampedRelativeTime(t);
    if (base.useTransformations) {
        const Vector3 lift = base.LiftVector(c);
        pose.position = Vector3(base.translation.x + lift.x, base.translation.y + lift.y, base.translation.z + lift.z);
        if (base.hasStartEndRotation)
            BlendRotation(base.startRotation, base.endRotation, c, pose.orientation);
        else
            pose.SetAngle(base.rotation);
    }
    for (const auto& modifier : base.GetModifiers())
        modifier->Apply(pose, c);
    // This hook runs for each successful layering, including the two made by CaptureTransition,
    // and before the matrices are rebuilt.
    OnAssembled(t);
    return true;
}

void CSubject::CaptureTransition(uint32_t s, int special)
{
    // Cleared first and set again only on the last line, so any early return leaves the fade
    // switched off.
    transitionStart = 0;
    // Both poses are taken at the switch time itself: the old request goes into the transition
    // pose, the new one into m_pose.
    Gather(s, special);
    if (!Layer(*m_transitionPose, s))
        return;
    Gather(s, NO_QUEUE);
    if (!Layer(*m_pose, s))
        return;
    RecomputePose(*m_transitionPose);
    RecomputePose(*m_pose);
    const int count = std::min({m_pose->GetBoneCount(), m_transitionPose->GetBoneCount(),
                                static_cast<int>(m_diffMats.size())});
    // Collected aside, so a matrix rejected halfway leaves the stored set whole.
    std::vector<Matrix4> captured(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Matrix4 inverse;
        m_pose->GetBone(i)->worldMatrix.GetInverse(inverse);
        Matrix4 diff = m_transitionPose->GetBone(i)->worldMatrix;
        // This forms inverse(new) * old. ApplyTransition multiplies it after the new world matrix,
        // which gives back the old one at the start of the fade.
        diff.PreMultiply(inverse);
        // A singular pose (a scale of 0) has no inverse: nothing is captured.
        if (!IsFinite(diff))
            return;
        captured[static_cast<size_t>(i)] = diff;
    }
    std::copy(captured.begin(), captured.end(), m_diffMats.begin());
    const CQueueRequest* request = m_queues.empty() ? nullptr : m_queues[0]->At(s);
    const int64_t d = request ? TimeDiff(request->end, request->start) : 0;
    // The fade lasts a share of the new request's duration up to a cap. With the defaults, 600 ms
    // gives 150, while 1000 ms would give 250 and is cut to 200.
    const double length = std::min(static_cast<double>(g_animSwitches.diffLengthFactor) * static_cast<double>(d),
                                   static_cast<double>(g_animSwitches.maxDiffLength));
    transitionLength = length > 0.0 ? static_cast<uint32_t>(length) : 0u;
    transitionStart = s;
}

void CSubject::ApplyTransition(uint32_t t)
{
    const uint32_t s = transitionStart;
    // A length of 0 also returns here, which protects the division below.
    if (s == 0 || t < s || t - s >= transitionLength)
        return;
    // Runs from 0 to just under 1. With start 1000 and length 200, time 1050 gives 0.25, so three
    // quarters of the captured difference remain.
    const float x = static_cast<float>(t - s) / static_cast<float>(transitionLength);
    // The fade acts in world space; the model matrices take the same change seen through the root.
    Matrix4 rootInverse;
    m_pose->rootMatrix.GetInverse(rootInverse);
    const bool rootInvertible = IsFinite(rootInverse);
    const int count = std::min(m_pose->GetBoneCount(), static_cast<int>(m_diffMats.size()));
    for (int i = 0; i < count; ++i) {
        Matrix4 f;
        for (int k = 0; k < 16; ++k)
            f.m[k] = (1.0f - x) * m_diffMats[static_cast<size_t>(i)].m[k] + x * MATRIX4_IDENTITY.m[k];
        CAnimBone* bone = m_pose->GetBone(i);
        bone->worldMatrix.PostMultiply(f);
        if (rootInvertible) {
            // Model space is the world matrix with the root taken out again, so both matrices
            // describe the same faded bone.
            bone->modelMatrix = bone->worldMatrix;
            bone->modelMatrix.PostMultiply(rootInverse);
        } else {
            bone->modelMatrix.PostMultiply(f);
        }
    }
}

// Builds the pose again for the time of the last assembly, for use after the queues or state have
// changed. A running fade continues, since its start is not cleared, and the result is 0 in every
// case.
int CSubject::Reassemble()
{
    if (m_physQueue)
        m_physQueue->SetCurrent(nullptr);
    if (m_queues.empty() || m_pose->GetBoneCount() == 0)
        return 0;
    const uint32_t t = lastAssemblyTime;
    AdvanceQueues(t);
    if (g_animSwitches.smoothing && baseSwitchTime != 0 && t >= baseSwitchTime)
        CaptureTransition(baseSwitchTime, 0);
    Gather(t, NO_QUEUE);
    if (!m_controller || !HasPhysicsRequestAt(t)) {
        if (Layer(*m_pose, t)) {
            RecomputePose(*m_pose);
            if (g_animSwitches.smoothing)
                ApplyTransition(t);
            PostProcess(t);
        }
    } else if (PhysAssemble(t)) {
        RecomputePose(*m_pose);
        CPhysRequest* current = static_cast<CPhysRequest*>(m_physQueue->GetCurrent());
        if (current && current->hasBlend)
            PostProcess(t);
    }
    return 0;
}

void CSubject::SampleAnimState(uint32_t t, CPhysAnimStateInfo& state)
{
    // Samples the pure animation even while a physics request is active, without post-processing
    // or a new capture, though a running fade still counts. It overwrites m_pose but leaves
    // lastAssemblyTime and the queues alone.
    Assemble(t, NO_QUEUE, 0, false, false, true);
    m_scratchFrame->SetFromPose(*m_pose, true);
    state.Set(*m_scratchFrame, m_scale, m_pose->rootMatrix, static_cast<int32_t>(t));
}

bool CSubject::GetRequestAngle(uint32_t t, float& angle) const
{
    CAnimRequest* r = m_queues.empty() ? nullptr : AsAnim(m_queues[0]->At(t));
    if (!r)
        return false;
    // The ramp at the current point of the request is taken off its rotation. Without a base
    // animation request the function returns false and leaves the angle unwritten.
    angle = r->rotation - r->GetAnimation()->RotationRamp(r->ClampedRelativeTime(t));
    return true;
}

bool CSubject::GetRequestRootRotation(uint32_t t, Quaternion& out) const
{
    CAnimRequest* r = m_queues.empty() ? nullptr : AsAnim(m_queues[0]->At(t));
    if (!r)
        return false;
    const float c = r->ClampedRelativeTime(t);
    // A start and end rotation take precedence over the single angle, which otherwise turns about
    // the z axis.
    if (r->hasStartEndRotation)
        BlendRotation(r->startRotation, r->endRotation, c, out);
    else
        out.FromAxisAngle(Vector3(0, 0, 1), r->rotation - r->GetAnimation()->RotationRamp(c));
    return true;
}

void CSubject::ResetTimes()
{
    // Zero means no earlier assembly, so the next Update reports no base switch, and a zero
    // transitionStart stops a running fade.
    lastAssemblyTime = 0;
    earliestKeptTime = 0;
    transitionStart = 0;
}

void CSubject::DebugDrawSkeleton() const
{
    m_pose->DrawBones(0.0f, 0.0f, 0.0f);
}

bool CSubject::HasPhysicsRequestAt(uint32_t t) const
{
    return m_physQueue && m_physQueue->At(t) != nullptr;
}

void CSubject::Reset(bool full)
{
    m_skin->ReleaseModels();
    ResetQueues();
    // The slots hold plain pointers into these queues and are emptied with them. InitQueues has to
    // run again before requests can be added.
    m_queues.clear();
    m_slots.clear();
    m_slotCount = 0;
    m_physQueue.reset();
    lastAssemblyTime = 0;
    earliestKeptTime = 0;
    transitionStart = 0;
    if (full) {
        // The type manager is reached through the animation system, so once that is gone the
        // pointer is simply dropped. A reset that is not full keeps type and controller.
        if (m_type && CAnimSystem::Instance)
            CAnimSystem::Instance->GetSkeletonTypeManager()->Release(m_type);
        m_type = nullptr;
        DeleteController();
        m_diffMats.clear();
    }
}
