/*
 * Feeds a subject's animation queues from the planned foot steps, and draws planned steps and
 * poses for debugging. EmitSteps runs the sound hook, drops old steps and picks EmitSingle,
 * EmitPair or EmitTriple by how many are left. Those complete a step's height and tilt on demand,
 * make room on queue 0 for the body and queue 1 for the upper body, add requests, and set proc so
 * that later calls pass the step over until chn is set again.
 */
#include "game/unitanim/planners/CAnimPlanner.h"

#include "game/unitanim/planners/PlannerUnit.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "game/unitanim/subjects/SubjectMath.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "game/strat/people/CStratUnit.h"

#include <GL/gl.h>

#include <cmath>

AnimDebugSwitches g_animDebug;

namespace {

constexpr float HALF_TURN = 3.14159f;
constexpr int MAX_DROPPED_STEPS = 1000000;

bool Pending(const FootStep& step)
{
    return !step.proc || step.chn;
}

} // namespace

using subjectmath::StartOf;

CAnimPlanner::CAnimPlanner(CAnimSubject* owner) : m_owner(owner), m_subject(owner ? owner->GetSubject() : nullptr) {}

void CAnimPlanner::SetOwner(CAnimSubject* owner)
{
    // Only the two base pointers change here; the casts made in the derived constructors, such as
    // m_humanoid and m_nonHumanoid, keep their old values.
    m_owner = owner;
    m_subject = owner ? owner->GetSubject() : nullptr;
}

// ---- CUnitAnimPlanner

CUnitAnimPlanner::CUnitAnimPlanner(CAnimSubject* owner) : CPhysAnimPlanner(owner)
{
    m_humanoid = dynamic_cast<CHumanoidAnimSubject*>(owner);
    m_humanoidSubject = m_humanoid ? m_humanoid->GetHumanoidSubject() : nullptr;
}

CUnitAnimPlanner::~CUnitAnimPlanner() = default;

void CUnitAnimPlanner::Reset()
{
    falling = false;
    steps.DeleteAll();
}

void CUnitAnimPlanner::ComputeStepHeight(FootStep& step)
{
    if (step.zCom)
        return;
    // Set before the early return, so a step met without ground snap or a unit counts as done and
    // keeps its planned height.
    step.zCom = true;
    if (!groundSnap || !m_unit)
        return;
    // The probe runs from 150 above the step to 300 below it. With z = 100 it spans 250 down to
    // -200, and ground hit at 90 puts the step at 95; without a hit the position stays.
    const Vector3 from(step.pos.x, step.pos.y, step.pos.z + 150.0f);
    const Vector3 to(step.pos.x, step.pos.y, step.pos.z - 300.0f);
    Vector3 hit;
    if (m_unit->IntersectScene(from, to, hit))
        step.pos = Vector3(hit.x, hit.y, hit.z + 5.0f);
}

void CUnitAnimPlanner::MarkProcessed(FootStep& step)
{
    step.proc = true;
    step.chn = false;
}

void CUnitAnimPlanner::EnsureHeight(FootStep& step)
{
    if (!step.zCom)
        ComputeStepHeight(step);
}

void CUnitAnimPlanner::EnsureTilt(FootStep& step)
{
    if (!step.rotComp)
        ComputeBodyTilt(step);
}

int CUnitAnimPlanner::CarriedWeaponClass() const
{
    const CStratUnit* unit = m_humanoid ? m_humanoid->GetUnit() : nullptr;
    return unit ? unit->GetWeaponPose() : 0;
}

void CUnitAnimPlanner::ClearQueue(int index)
{
    if (m_humanoidSubject && index < m_humanoidSubject->GetQueueCount())
        m_humanoidSubject->GetQueue(index)->Clear();
}

void CUnitAnimPlanner::EmitSteps(uint32_t time)
{
    if (steps.IsEmpty())
        return;
    // Stops at the first step still to come, which relies on the queue being in time order. That
    // step may sound up to 100 ms early: at 900 a step due at 1000 already plays. This loop does
    // not set soundPlayed, so an override of PlayStepSound has to, or the sound repeats.
    for (int i = 0; i < steps.Count(); ++i) {
        FootStep& step = *steps.At(i);
        if (time < step.time) {
            if (step.playSound && !step.soundPlayed && step.time - time <= 100)
                PlayStepSound(step);
            break;
        }
        if (step.playSound && !step.soundPlayed)
            PlayStepSound(step);
    }

    if (steps.Count() == 1) {
        FootStep& s = *steps.First();
        if (IsCrawlOrProneStep(s) && Pending(s) && time >= StartOf(s))
            EmitSingle(s);
        return;
    }
    if (steps.Count() == 2) {
        FootStep& a = *steps.At(0);
        FootStep& b = *steps.At(1);
        if (time < StartOf(b) || !Pending(b))
            return;
        if (IsCrawlOrProneStep(a) || IsCrawlOrProneStep(b))
            EmitTriple(nullptr, a, b);
        else
            EmitPair(a, b);
        return;
    }
    // Moves the window on while keeping at least three steps. With times 100, 200, 300, 400 at 350
    // the first is dropped and 400 becomes the third. The references below are taken afterwards
    // because this deletes steps.
    for (int guard = 0; guard < MAX_DROPPED_STEPS && steps.Count() > 3 && steps.At(2)->time < time; ++guard)
        steps.DeleteFirst();
    FootStep& a = *steps.At(0);
    FootStep& b = *steps.At(1);
    FootStep& c = *steps.At(2);
    // An unfinished crawl or prone step in second place has to go out before the third one; the
    // null first step selects the lying branch.
    if (IsCrawlOrProneStep(b) && time < b.time && Pending(b))
        EmitTriple(nullptr, a, b);
    bool ran = false;
    if (Pending(c)) {
        EmitTriple(&a, b, c);
        ran = true;
    }
    // Emitting c cuts queue 0 from c's start, so the fourth step is then emitted again even when
    // it was already processed.
    if (steps.Count() >= 4) {
        FootStep& s4 = *steps.At(3);
        if (Pending(s4) || ran)
            EmitTriple(steps.At(1), *steps.At(2), s4);
    }
}

void CUnitAnimPlanner::EmitSingle(FootStep& s)
{
    EnsureHeight(s);
    MarkProcessed(s);
    ClearQueue(0);
    EnsureTilt(s);
    if (m_humanoid)
        m_humanoid->AddProneStanceRequest(s);
    if (!s.kUBA)
        ClearQueue(1);
}

void CUnitAnimPlanner::EmitPair(FootStep& a, FootStep& b)
{
    EnsureHeight(a);
    EnsureHeight(b);
    // Marked before the humanoid test, so without a humanoid the pair is not tried again on each
    // call.
    MarkProcessed(a);
    MarkProcessed(b);
    if (!m_humanoid || !m_humanoidSubject)
        return;
    // Here the second step becomes a kneel stance added from a. The height passed is relative to
    // a: ground at 120 and a at 100 give 20.
    if (b.sS == 1) {
        const float h = GroundHeightAhead(b);
        ClearQueue(0);
        m_humanoid->AddKneelStanceRequest(a, h - a.pos.z, StartOf(b), 0);
        if (!b.kUBA) {
            ClearQueue(1);
            if (b.ladderInfo == 0)
                m_humanoid->AddCarryStanceRequest(CHumanoidSubject::GetLeg(b), h - a.pos.z, 1, CarriedWeaponClass(),
                                                  StartOf(b), 0, false, 0, 0);
        }
        return;
    }
    ClearQueue(0);
    m_humanoidSubject->CreateStepRequest(a, b);
    if (!b.kUBA) {
        ClearQueue(1);
        if (b.ladderInfo == 0)
            m_humanoid->AddCarryStanceForSteps(a, b, CarriedWeaponClass(), 0, 0);
    }
}

// Adds the move from b to c, with a as the step before it, and marks c alone. Queue 1 ends in one
// of three ways: cut and given a carry request, left as it is for some kUBA steps, or cleared,
// which is the only case that returns true.
bool CUnitAnimPlanner::EmitTriple(FootStep* a, FootStep& b, FootStep& c)
{
    if (!m_humanoid || !m_humanoidSubject)
        return false;
    if (a)
        EnsureHeight(*a);
    EnsureHeight(b);
    EnsureHeight(c);
    // The third step starts no earlier than the second one's time.
    if (TimeDiff(c.time, c.lng) < static_cast<int64_t>(b.time))
        c.lng = c.time >= b.time ? c.time - b.time : 0;
    // Read after lng is corrected: with b at 1000 and c at 1400 lasting 600, lng becomes 400 and c
    // starts at 1000 instead of 800.
    const uint32_t start = StartOf(c);
    m_humanoid->CutQueueIndexAt(start, 0);
    // Near a half turn, rounding could give either sign, so within 0.001 of it the leg decides:
    // leg 0 turns negative, another leg positive.
    float turn = FoldRadians(c.bRot - b.bRot);
    if (std::fabs(turn) > 3.14059f && std::fabs(turn) < 3.14259f)
        turn = CHumanoidSubject::GetLeg(c) != 0 ? HALF_TURN : -HALF_TURN;
    // A null a always counts as lying, so the other branch can dereference a.
    const bool lying = !a || IsCrawlOrProneStep(*a) || IsCrawlOrProneStep(b) || IsCrawlOrProneStep(c);
    if (lying) {
        EnsureTilt(b);
        EnsureTilt(c);
        m_humanoid->AddCrawlStepRequest(b, c);
        if (c.kUBA) {
            MarkProcessed(c);
            return false;
        }
    } else {
        if (c.lAnim == 1)
            m_humanoid->AddLadderApproachRequest(a, &b, &c);
        else if (c.lAnim == 2)
            m_humanoid->AddLadderStanceRequest(a, &b, &c);
        else
            m_humanoidSubject->CreateTransitionRequest(*a, b, c, turn, false, true);
        if (!c.kUBA && c.ladderInfo == 0) {
            m_humanoid->CutQueueIndexAt(start, 1);
            m_humanoid->AddCarryForSteps(*a, b, c, CarriedWeaponClass(), true, 0, 0, false);
            MarkProcessed(c);
            return false;
        }
        if (c.kUBA && a->ladderInfo == 0 && b.ladderInfo == 0 && c.ladderInfo == 0) {
            MarkProcessed(c);
            return false;
        }
    }
    ClearQueue(1);
    MarkProcessed(c);
    return true;
}

void CUnitAnimPlanner::AddCarryRequest(CAnimType* folder, int weaponClass, int posture, int leg, float stepHeight,
                                       uint32_t start, uint32_t duration)
{
    if (!m_humanoid)
        return;
    // Done for every posture, so a call without a folder still cuts the queue and adds nothing.
    m_humanoid->CutQueueIndexAt(start, 1);
    if (posture == 2) {
        m_humanoid->AddEmptyUpperRequest(start, duration, duration, 0);
        return;
    }
    if (!folder)
        return;
    const SubjectParams& p = SubjectParams::Get();
    CAnimParamValues values;
    SetAnimParamInt(values, p.WEAPON_TYPE, weaponClass);
    SetAnimParamFloat(values, p.STEP_HEIGHT, stepHeight);
    SetAnimParamInt(values, p.LEG, leg);
    SetAnimParamInt(values, p.STANCE, posture);
    m_humanoid->AddUpperBodyRequest(folder, values, start, duration, subjectmath::BlendInOf(duration), 0, false);
}

// ---- debug view

namespace {

// A flat arrow at the position in the plane z = 3, pointing along the heading of a request
// rotation (radians, (sin h, cos h)).
void DrawMarker(const Vector3& at, float heading, float r, float g, float b)
{
    // The arrow is modelled pointing along +y and turned by the negative heading: heading 0 points
    // to +y, a quarter turn to +x.
    const float c = std::cos(-heading), s = std::sin(-heading);
    auto vertex = [&](float x, float y) { glVertex3f(at.x + x * c - y * s, at.y + x * s + y * c, 3.0f); };
    glColor3f(r, g, b);
    glBegin(GL_TRIANGLES);
    vertex(-5.0f, -8.5f), vertex(5.0f, -8.5f), vertex(5.0f, 8.5f);
    vertex(-5.0f, -8.5f), vertex(5.0f, 8.5f), vertex(-5.0f, 8.5f);
    vertex(-8.5f, 8.5f), vertex(8.5f, 8.5f), vertex(0.0f, 17.0f);
    glEnd();
}

// The colour of a marker: ladder steps yellow, stair steps red, others blue; leg 0 in its own shade
// (a step without LEG counts as another leg).
void DrawStepMarker(const Vector3& at, float heading, int leg, bool ladder, bool stair)
{
    if (ladder)
        leg != 0 ? DrawMarker(at, heading, 1.0f, 1.0f, 0.7f) : DrawMarker(at, heading, 1.0f, 1.0f, 0.0f);
    else if (stair)
        leg != 0 ? DrawMarker(at, heading, 1.0f, 0.0f, 0.0f) : DrawMarker(at, heading, 1.0f, 0.5f, 0.5f);
    else
        leg != 0 ? DrawMarker(at, heading, 0.0f, 0.0f, 1.0f) : DrawMarker(at, heading, 0.0f, 1.0f, 0.0f);
}

// Texturing and lighting off while the markers are drawn.
struct FlatDrawing
{
    // The attribute stack brings both switches back when the object leaves scope; the current
    // colour is not in GL_ENABLE_BIT and stays at the last marker's.
    FlatDrawing()
    {
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
    }
    ~FlatDrawing() { glPopAttrib(); }
};

} // namespace

void CUnitAnimPlanner::DebugDraw()
{
    FlatDrawing flat;
    for (int i = 0; i < steps.Count(); ++i) {
        const FootStep& step = *steps.At(i);
        DrawStepMarker(step.pos, step.bRot, CHumanoidSubject::GetLeg(step), step.ladderInfo != 0, (step.flags & 1) != 0);
    }
}

// ---- CUnitAnimPosPlanner

CUnitAnimPosPlanner::CUnitAnimPosPlanner(CAnimSubject* owner) : CPhysAnimPlanner(owner)
{
    m_nonHumanoid = dynamic_cast<CNonHumanoidAnimSubject*>(owner);
}

CUnitAnimPosPlanner::~CUnitAnimPosPlanner() = default;

void CUnitAnimPosPlanner::Reset()
{
    falling = false;
    poses.DeleteAll();
}

void CUnitAnimPosPlanner::DebugDraw()
{
    FlatDrawing flat;
    const int legParam = SubjectParams::Get().LEG;
    for (int i = 0; i < poses.Count(); ++i) {
        const AnimPos& pose = *poses.At(i);
        const float heading = pose.uDir >= 0 ? HeadingToRadians(DirectionToAngle(pose.uDir)) : 0.0f;
        // 2 stands for no leg: a negative index is ruled out first, and an unset parameter is not
        // read.
        const int leg = legParam >= 0 && pose.params.GetFlag(legParam) != 0 ? pose.params.GetInt(legParam, false) : 2;
        DrawStepMarker(pose.uPos, heading, leg, pose.lad != 0, false);
    }
}
