// How a subject hands its body to the ragdoll and back: the physics request factories the planners
// use, and the assembly of the pose while the physics queue holds a request.

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysSystem.h"
#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/ragdoll/CPhysAnimController.h"
#include "animation/velk/ragdoll/CPhysRequest.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/subject/CSubject.h"

#include <memory>

namespace {

// A blend that has fallen this many steps behind is not caught up in one frame.
constexpr int MAX_BLEND_STEPS = 1000;

} // namespace

// Ties a subject to its ragdoll controller and lets physics requests take over its pose. The
// request factories all go through NewPhysRequest, which puts a request into m_physQueue; the
// caller then fills in the remaining fields. PhysAssemble later finds the request for a time,
// prepares the controller once when that request begins, and steps the body into m_physFrame, from
// which the pose is set. Requests with a blend go through BlendPhysStates instead. Without a
// controller the factories return null, PhysAssemble returns false and the body state functions
// return -1.
void CSubject::CreateController()
{
    m_controller.reset();
    CPhysSystem* physics = CAnimSystem::Instance ? CAnimSystem::Instance->GetPhysSystem() : nullptr;
    // A subject whose skeleton type has no physics body, or that exists while there is no physics
    // system, simply stays without a controller; the other methods test for that.
    if (physics && m_type && m_type->GetPhysBody())
        m_controller = std::make_unique<CPhysAnimController>(this, physics);
}

void CSubject::DeleteController()
{
    m_controller.reset();
}

bool CSubject::IsPhysBodyActive() const
{
    return m_controller && m_controller->IsBodyActive();
}

int CSubject::ReadBodyState(Loader* loader)
{
    return m_controller ? m_controller->ReadBodyState(loader) : -1;
}

int CSubject::WriteBodyState(MDSOutStream* out)
{
    return m_controller ? m_controller->WriteBodyState(out) : -1;
}

// Common start of the request factories. It returns null when physics requests are switched off,
// when the controller or the physics queue is absent, or when the queue refuses the request, so
// each factory has to test the result before touching a field.
CPhysRequest* CSubject::NewPhysRequest(uint32_t start, uint32_t end, bool force, uint32_t diffTime)
{
    if (!g_animSwitches.physRequests || !m_controller || !m_physQueue)
        return nullptr;
    auto request = std::make_unique<CPhysRequest>(this);
    request->start = start;
    request->end = end;
    request->SetAutostop(true);
    request->diffTime = diffTime;
    request->stayOnPlatform = false;
    request->type = 1;
    // The queue decides while the request still has type 1 and the defaults above; what a factory
    // sets afterwards cannot influence that decision. A refused request is destroyed here by the
    // unique_ptr, while an accepted one is released and the returned pointer is not the caller's
    // to delete.
    if (!m_physQueue->Add(request.get(), force))
        return nullptr;
    return request.release();
}

CPhysRequest* CSubject::AddFallRequest(uint32_t start, uint32_t end, bool stayOnPlatform, bool splice,
                                       uint32_t diffTime)
{
    CPhysRequest* request = NewPhysRequest(start, end, true, diffTime);
    if (request) {
        request->stayOnPlatform = stayOnPlatform;
        request->splice = splice;
    }
    return request;
}

CPhysRequest* CSubject::AddRecoverRequest(uint32_t start, uint32_t end, uint32_t blendBegin, uint32_t blendEnd)
{
    CPhysRequest* request = NewPhysRequest(start, end, false, 10);
    if (request) {
        request->type = 11;
        request->SetAutostop(false);
        request->splice = true;
        // NO_TIME for either end of the blend falls back to the same end of the request, so
        // leaving out both blends over the whole span from start to end.
        request->SetBlend(blendBegin == NO_TIME ? start : blendBegin, blendEnd == NO_TIME ? end : blendEnd,
                          static_cast<int32_t>(g_animSwitches.blendStep), 0);
    }
    return request;
}

// Registers the impulse with the physics system and returns what AddImpulse gives, or -1 without a
// physics system. The force factories store that value in the request's externalForce.
int CSubject::AddExternalForce(const SForceArgs& force)
{
    CPhysSystem* physics = CAnimSystem::Instance ? CAnimSystem::Instance->GetPhysSystem() : nullptr;
    if (!physics)
        return -1;
    const float start = static_cast<float>(force.start);
    // The sum is formed in 64 bits because 32 would wrap: start 4294967000 with length 1000 gives
    // 4294968000 here, not 704, so the end stays after the start.
    const float end = static_cast<float>(static_cast<uint64_t>(force.start) + force.length);
    return physics->AddImpulse(force.vector, force.point, force.selector, start, end, force.value);
}

CPhysRequest* CSubject::AddForceRequest(const SForceArgs& force, uint32_t start, uint32_t end, bool stayOnPlatform,
                                        bool strong, bool splice, uint32_t diffTime)
{
    CPhysRequest* request = NewPhysRequest(start, end, true, diffTime);
    if (!request)
        return nullptr;
    request->type = 5;
    request->applicableForces = strong ? 701 : 700;
    request->externalForce = AddExternalForce(force);
    request->stayOnPlatform = stayOnPlatform;
    request->splice = splice;
    return request;
}

CPhysRequest* CSubject::AddPartialForceRequest(const SForceArgs& force, int firstJoint, uint32_t start, uint32_t end)
{
    CPhysRequest* request = NewPhysRequest(start, end, false, 10);
    if (!request)
        return nullptr;
    request->type = 7;
    // The force counts as partial only for a joint above 0 that is not the animation bone of
    // physics bone 0; otherwise the request is set up for the whole body. The controller can be
    // used without a test because NewPhysRequest returns null when there is none.
    const bool partial = firstJoint > 0 && firstJoint != m_controller->PhysBoneToAnim(0);
    request->applicableForces = partial ? 573 : 701;
    request->stayOnPlatform = !partial;
    request->fixAllButFirstJoint = false;
    request->SetBlend(start, end, static_cast<int32_t>(g_animSwitches.blendStep), 0);
    request->subBodyFirstAnimJoint = firstJoint;
    request->externalForce = AddExternalForce(force);
    return request;
}

// Besides queueing the request this changes the subject's pose at once: the goal frame, position
// and angle are put into m_pose. A refused request leaves the pose untouched.
CPhysRequest* CSubject::AddPoseBlendRequest(const CFrame& frame, const Vector3& rootPosition, float rootAngle,
                                            uint32_t start, uint32_t end, uint32_t goalTime)
{
    CPhysRequest* request = NewPhysRequest(start, end, false, 10);
    if (!request)
        return nullptr;
    request->type = 9;
    request->applicableForces = 445;
    request->SetAutostop(false);
    request->SetBlend(start, goalTime, static_cast<int32_t>(g_animSwitches.blendStep), 0);
    m_pose->angle = rootAngle;
    m_pose->SetAngle(rootAngle);
    m_pose->ApplyFrame(frame);
    m_pose->position = rootPosition;
    // The goal below takes rootMatrix from the pose, so the pose must be updated after the new
    // angle, frame and position are in and before MakeGoal().Set reads it.
    m_pose->UpdatePose(true, true);
    request->MakeGoal().Set(frame, m_scale, m_pose->rootMatrix, static_cast<int32_t>(goalTime));
    request->splice = true;
    return request;
}

// Returns false when no physical request covers t, there is no controller, or the blend gives up;
// true means the request was handled, even if the step produced no new frame.
bool CSubject::PhysAssemble(uint32_t t)
{
    CQueueRequest* found = m_physQueue ? m_physQueue->At(t) : nullptr;
    if (!found || !found->IsPhysical() || !m_controller)
        return false;
    CPhysRequest& r = *static_cast<CPhysRequest*>(found);
    CPhysAnimController& controller = *m_controller;
    // Setup runs only when the request differs from the queue's current one; SetCurrent at the end
    // of the block keeps it from being repeated on later calls.
    if (&r != m_physQueue->GetCurrent()) {
        // A physics request begins: the body is prepared for it.
        controller.Deactivate();
        controller.SetLevel(6);
        controller.Configure(r);
        if (r.splice) {
            controller.ResetTime(t, false);
            if (r.fallAutostopped)
                controller.Deactivate();
            // The stepped frame is paired with the sampled position and used both as the blend's
            // first state and as the controller's goal, so the blend begins from the body's own
            // pose.
            if (CBlendInfo* blend = r.GetBlend()) {
                CPhysAnimStateInfo sampled;
                SampleAnimState(t, sampled);
                controller.StepTo(*m_physFrame, t, sampled.pos);
                CPhysAnimStateInfo state;
                state.pos = sampled.pos;
                state.frame.CopyFrom(*m_physFrame);
                state.time = static_cast<int32_t>(t);
                blend->PushState(state);
                controller.SetGoalStateFromAnim(state);
            }
        } else {
            // The earlier sample gives the controller a state before the start one: with start
            // 1000 and diffTime 10 it is asked for at 10 before 1000. With diffTime 0 only the
            // start state is set.
            if (r.diffTime != 0) {
                CPhysAnimStateInfo before;
                SampleAnimState(TimeBefore(r.start, r.diffTime), before);
                controller.SetStartStateFromAnim(before);
            }
            CPhysAnimStateInfo start;
            SampleAnimState(r.start, start);
            controller.SetCurrentStateFromAnim(start);
            if (CBlendInfo* blend = r.GetBlend()) {
                blend->PushState(start);
                controller.SetGoalStateFromAnim(start);
            }
        }
        controller.ApplyBlast(r);
        m_physQueue->SetCurrent(&r);
    }
    const int debugLevel = g_animSwitches.debugLevelOverride;
    // A negative override means none. Since a beginning request sets level 6, a different override
    // is applied again for each new request.
    if (debugLevel >= 0 && debugLevel != controller.GetLevel()) {
        controller.SetLevel(debugLevel);
        if (g_animSwitches.subBodies) {
            controller.Configure(r);
            if (CPhysBody* sub = controller.GetSubBody())
                sub->CopyStatesFromSuperset(*controller.GetMainBody());
            else
                controller.Deactivate();
            controller.ResetTime(t, false);
            controller.ApplyBlast(r);
        }
    }
    if (r.hasBlend && r.GetBlend())
        return BlendPhysStates(r, t);

    CPhysAnimStateInfo sampled;
    SampleAnimState(t, sampled);
    if (r.updateBodyPosition)
        controller.PushStateFromAnim(sampled);
    const int result = controller.StepTo(*m_physFrame, t, sampled.pos);
    // Only these two results put the stepped frame into the pose. TOO_EARLY leaves both pose and
    // controller as they are, and any other result deactivates the body.
    if (result == CPhysSystem::DONE || result == CPhysSystem::STOPPED_BEFORE)
        m_pose->ApplyFrame(*m_physFrame);
    else if (result != CPhysSystem::TOO_EARLY)
        controller.Deactivate();
    return true;
}

// Advances the blend in fixed steps until it reaches t, then interpolates between its two stored
// states.
bool CSubject::BlendPhysStates(CPhysRequest& r, uint32_t t)
{
    CBlendInfo& blend = *r.GetBlend();
    CPhysAnimStateInfo now;
    SampleAnimState(t, now);
    const CPhysAnimPosInfo p = now.pos;
    const int32_t step = blend.step;
    // The loop below advances by step, so zero or a negative value would never bring it to t.
    if (step <= 0)
        return false;
    // A negative State1Time means no stored state; counting then starts at t and the loop does
    // nothing. With step 20, a newer state at 100 and t 130, the loop handles 120 and 140, ending
    // past t so that t lies between two states.
    int64_t c = blend.State1Time() >= 0 ? blend.State1Time() : static_cast<int64_t>(t);
    for (int n = 0; c < static_cast<int64_t>(t) && n < MAX_BLEND_STEPS; ++n) {
        c += step;
        const uint32_t sampleTime = static_cast<uint32_t>(c);
        CPhysAnimStateInfo target, sample;
        SampleAnimState(r.NextSampleTime(sampleTime), target);
        SampleAnimState(sampleTime, sample);
        if (m_controller->BlendStep(blend.Weight(sampleTime), target, sample) != 0)
            return false;
        blend.PushState(sample);
    }
    const int32_t c0 = blend.State0Time();
    // Without an older state, or with both at the same time, there is nothing to interpolate and
    // the division below would be by zero, so the newer state is used alone.
    if (c0 < 0 || c0 == c) {
        blend.state1.FrameRelativeTo(p, *m_physFrame);
    } else {
        CFrame from, to;
        blend.state0.FrameRelativeTo(p, from);
        blend.state1.FrameRelativeTo(p, to);
        // With states at 120 and 140, t 130 gives 10 / 20 = 0.5, halfway between them.
        const float f = static_cast<float>(static_cast<double>(TimeDiff(t, static_cast<uint32_t>(c0))) /
                                           static_cast<double>(c - c0));
        m_physFrame->Interpolate(from, to, f);
    }
    // The blended frame is applied after this call so that it overrides what the animation
    // assembly leaves in the pose.
    Assemble(t, NO_QUEUE, 0, false, false, true);
    m_pose->ApplyFrame(*m_physFrame);
    return true;
}
