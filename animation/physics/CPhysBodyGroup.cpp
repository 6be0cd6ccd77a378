/*
 * Carries several bodies through one adaptive step in lockstep. Step saves the old states, then
 * alternates CombineStage, which builds a trial state from the derivatives gathered so far, with
 * EvaluateStage, which stores the derivatives found there, and ends with an error ratio for the
 * caller to judge. The members share stageStep and the table of pair cells, whose size follows the
 * member list. Stage work skips members whose slot is not running, while the time and step setters
 * write to every slot.
 */
#include "animation/physics/CPhysBodyGroup.h"

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysSystem.h"
#include "animation/physics/CashKarp.h"

#include <cmath>

CPhysGroupMember::CPhysGroupMember(CPhysBodySlot* slot_) : body(slot_->body), slot(slot_) {}

bool CPhysGroupMember::Allocate()
{
    // A body without state capacity fails here. After the first failed Resize the rest are
    // skipped, and allocated stays false, so the next Step tries again.
    const int n = body->StateCapacity();
    bool ok = n > 0;
    for (CPhysBodyStateVector& stage : stages)
        ok = ok && stage.Resize(n, false, true, true);
    ok = ok && combination.Resize(n, false, true, true);
    allocated = ok;
    return ok;
}

CPhysBodyGroup::CPhysBodyGroup(CPhysSystem* system) : m_system(system) {}

bool CPhysBodyGroup::AddMember(CPhysBodySlot* slot)
{
    if (!slot || !slot->body)
        return false;
    if (Contains(slot))
        return true;
    // The first member gives the group its step and times. Later members keep the values in their
    // own slots until a setter such as SetStep overwrites them.
    if (m_members.empty()) {
        stepSize = slot->h;
        stepStart = slot->tStart;
        currentTime = slot->tNow;
    }
    m_members.push_back(std::make_unique<CPhysGroupMember>(slot));
    return ResizePairMatrix(int(m_members.size()));
}

bool CPhysBodyGroup::RemoveMember(CPhysBodySlot* slot)
{
    for (size_t i = 0; i < m_members.size(); ++i)
        if (m_members[i]->slot == slot) {
            m_members.erase(m_members.begin() + long(i));
            // Erasing moves the later members down by one index, so cells marked under the old
            // indices no longer fit; resizing also clears them.
            ResizePairMatrix(int(m_members.size()));
            return true;
        }
    return false;
}

void CPhysBodyGroup::Clear()
{
    ResizePairMatrix(0);
    m_members.clear();
}

bool CPhysBodyGroup::Contains(const CPhysBodySlot* slot) const
{
    for (const auto& member : m_members)
        if (member->slot == slot)
            return true;
    return false;
}

int CPhysBodyGroup::IndexOf(const CPhysBody* body) const
{
    for (size_t i = 0; i < m_members.size(); ++i)
        if (m_members[i]->body == body)
            return int(i);
    return -1;
}

bool CPhysBodyGroup::ResizePairMatrix(int n)
{
    if (n < 0)
        return false;
    m_pairCount = n;
    m_pairs.assign(size_t(n) * size_t(n + 1) / 2, 0);
    return true;
}

int CPhysBodyGroup::PairCell(int a, int b)
{
    // The larger index picks the row of a packed triangle, so the order of the arguments does not
    // matter: (1, 2) and (2, 1) both give 1 + 2 * 3 / 2 = 4. Three members need 3 * 4 / 2 = 6
    // cells, diagonal included.
    const int lo = a < b ? a : b, hi = a < b ? b : a;
    return lo + hi * (hi + 1) / 2;
}

template <class F>
void CPhysBodyGroup::ForRunning(F f) const
{
    for (const auto& member : m_members)
        if (member->slot->running)
            f(*member);
}

void CPhysBodyGroup::SetStartTime(float t)
{
    for (const auto& member : m_members)
        member->slot->tStart = t;
    stepStart = t;
}

void CPhysBodyGroup::SetCurrentTime(float t)
{
    for (const auto& member : m_members)
        member->slot->tNow = t;
    currentTime = t;
}

void CPhysBodyGroup::SetStep(float h)
{
    for (const auto& member : m_members)
        member->slot->h = h;
    stepSize = h;
}

void CPhysBodyGroup::SetTimeAll(float t)
{
    // SetTime places the state between the old and the archived one; archiving the result makes t
    // the new end of that interval.
    ForRunning([t](CPhysGroupMember& m) {
        m.body->SetTime(t);
        m.body->Archive();
    });
    SetCurrentTime(t);
}

void CPhysBodyGroup::SaveOldAll()
{
    ForRunning([](CPhysGroupMember& m) { m.body->SaveOld(); });
}

void CPhysBodyGroup::ArchiveAll()
{
    ForRunning([](CPhysGroupMember& m) { m.body->Archive(); });
}

void CPhysBodyGroup::RestoreAll()
{
    ForRunning([](CPhysGroupMember& m) { m.body->RestoreArchive(); });
}

bool CPhysBodyGroup::AnyRunning() const
{
    bool any = false;
    ForRunning([&any](CPhysGroupMember&) { any = true; });
    return any;
}

void CPhysBodyGroup::SetForceTime(int k)
{
    ForRunning([&](CPhysGroupMember& m) { m.slot->SetForceTime(m.slot->tStart + cashkarp::C[k] * stageStep, 0.0f); });
}

void CPhysBodyGroup::EvaluateStage(int k)
{
    std::fill(m_pairs.begin(), m_pairs.end(), 0);
    // Every member's world transforms and ends first, so that a contact sees both bodies in this
    // stage's state.
    ForRunning([](CPhysGroupMember& m) { m.body->RefreshMotion(); });
    ForRunning([k](CPhysGroupMember& m) {
        m.body->ComputeDerivatives();
        m.stages[k].CopyValues(0, m.stages[k].count, m.body->state, 0);
    });
}

void CPhysBodyGroup::CombineStage(int k)
{
    ForRunning([&](CPhysGroupMember& m) {
        const CPhysStateVector* sources[6];
        for (int i = 0; i < 6; ++i)
            sources[i] = &m.stages[i];
        m.combination.SetRange(m.body->ActiveStateBegin(), m.body->ActiveStateEnd());
        // Row k of A weighs the first k stages, and k = 6 uses all six for the final state. The
        // increment is applied to the old state, not to the previous trial.
        m.combination.SetWeightedSum(k < 6 ? k : 6, cashkarp::A[k], sources);
        m.body->ApplyStageIncrement(m.combination, stageStep);
        // ApplyStageIncrement has just set the time to the end of the full step, but stages 1 to 5
        // belong at the fraction C[k] of it.
        if (k <= 5)
            m.body->state.T = m.slot->tStart + cashkarp::C[k] * stageStep;
    });
}

float CPhysBodyGroup::EstimateError()
{
    m_system->limitingCoordinate = m_system->limitingVelocity = -1;
    float rq = 10000.0f, rv = 10000.0f;
    ForRunning([&](CPhysGroupMember& m) {
        const float* tolQ = m.body->PositionTolerances();
        const float* tolV = m.body->VelocityTolerances();
        for (int j = m.body->ActiveStateBegin(); j < m.body->ActiveStateEnd(); ++j) {
            float eq = 0.0f, ev = 0.0f;
            for (int i = 0; i < 6; ++i) {
                eq += cashkarp::E[i] * m.stages[i].V[j];
                ev += cashkarp::E[i] * m.stages[i].A[j];
            }
            // The ratio is tolerance over estimated error, so above 1 is within tolerance.
            // Tolerance 0.1, step 8 and a weighted sum of 0.025 give 0.1 / 0.2 = 0.5. A zero error
            // gives infinity, which never becomes the minimum.
            const float q = std::fabs(tolQ[j] / (stageStep * eq)), v = std::fabs(tolV[j] / (stageStep * ev));
            if (q < rq) {
                rq = q;
                m_system->limitingCoordinate = j;
            }
            if (v < rv) {
                rv = v;
                m_system->limitingVelocity = j;
            }
        }
    });
    // A tie counts as limited by velocities. That includes the case where nothing came below the
    // starting 10000 and both limiting indices are still -1.
    m_system->limitedByCoordinates = rq < rv;
    m_system->limitedByVelocities = !m_system->limitedByCoordinates;
    return std::min(rq, rv);
}

float CPhysBodyGroup::Step(float h)
{
    bool ok = true;
    // Allocation is tested before ok, so each running member gets its attempt even after another
    // has failed.
    ForRunning([&ok](CPhysGroupMember& m) { ok = (m.allocated || m.Allocate()) && ok; });
    if (!ok) {
        m_system->RaiseStepFailure();
        return -1.0f;
    }
    stageStep = h;
    SaveOldAll();
    SetForceTime(0);
    EvaluateStage(0);
    if (m_system->StepFailed())
        return -1.0f;
    // Runs once per step, after the derivatives at the starting state are known and before the
    // first trial state replaces it.
    ForRunning([this](CPhysGroupMember& m) { m_system->PreStep(*m.body); });
    for (int k = 1; k <= 5; ++k) {
        CombineStage(k);
        SetForceTime(k);
        EvaluateStage(k);
        // An early return leaves the trial state in the bodies; the state from before the step is
        // still in oldState.
        if (m_system->StepFailed())
            return -1.0f;
    }
    CombineStage(6);
    ForRunning([h](CPhysGroupMember& m) { m.body->state.T = m.slot->tStart + h; });
    lastRatio = EstimateError();
    return lastRatio;
}

void CPhysBodyGroup::AfterStep()
{
    ForRunning([this](CPhysGroupMember& m) { m_system->AfterBodyStep(*m.body); });
}

void CPhysBodyGroup::CollideBody(CPhysBody& body)
{
    // Pair cells are addressed by member index, so a body outside the group has none and is
    // ignored.
    const int a = IndexOf(&body);
    if (a < 0)
        return;
    for (int i = 0; i < int(m_members.size()); ++i) {
        if (i == a || !m_members[size_t(i)]->slot->running)
            continue;
        m_pairs[size_t(PairCell(a, i))] = 1;
        m_members[size_t(i)]->body->CollideWithBody(body);
    }
}
