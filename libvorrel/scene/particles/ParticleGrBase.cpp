/*
 * Runs several particle systems as one model by passing calls for time, placement, emission and
 * drawing on to the members. SystemOf filters the members first, so entries without a system or of
 * another kind are skipped. RunMembers compares the group's clock m_time with the start times to
 * decide who gets time and how much; Advance and Step move the clock on afterwards, and Reset sets
 * it back. The factory creates and copies systems and groups, and sets the particle manager before
 * members are added, because the destructor needs it to give them back.
 */
#include "libvorrel/scene/particles/ParticleGrBase.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/ParticleFactory.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/scene/particles/ParticleBase.h"

#include <algorithm>

namespace {
const float BOX_HALF_SIZE = 10.0f;
const uint32_t GROUP_REPORT_BYTES = 32;

// The box with both corners carried by the transform, sorted again per axis.
AABBox CarriedBox(const AABBox& box, const Matrix4* transform)
{
    if (!transform)
        return box;
    Vector3 a;
    Vector3 b;
    transform->TransformPoint(box.min, a);
    transform->TransformPoint(box.max, b);
    // A rotation or mirroring can swap the corners: half a turn about z carries x from -1 and 3 to
    // 1 and -3, so smaller and larger must be found again.
    AABBox out;
    out.min.Set(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    out.max.Set(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    return out;
}

void Widen(AABBox& box, const AABBox& by)
{
    box.max.Set(std::max(box.max.x, by.max.x), std::max(box.max.y, by.max.y), std::max(box.max.z, by.max.z));
    box.min.Set(std::min(box.min.x, by.min.x), std::min(box.min.y, by.min.y), std::min(box.min.z, by.min.z));
}

// The copy methods cast the source without a check, so the caller must pass a real ParticleBase to
// CopySystem and a real ParticleGrBase to CopyGroup.
class SceneParticleFactory final : public ParticleFactory
{
public:
    BasicModelBase* CreateSystem(ModelManager* models, ParticleManager* particles) override
    {
        auto* system = new ParticleBase(models);
        system->SetParticleManager(particles);
        return system;
    }

    BasicModelBase* CreateGroup(ModelManager* models, ParticleManager& particles) override
    {
        auto* group = new ParticleGrBase(models);
        group->SetParticleManager(&particles);
        return group;
    }

    BasicModelBase* CopySystem(const BasicModelBase& source, ModelManager* models, ParticleManager* particles) override
    {
        auto* system = new ParticleBase(models);
        system->SetParticleManager(particles);
        system->CopyDefinition(static_cast<const ParticleBase&>(source));
        return system;
    }

    BasicModelBase* CopyGroup(const BasicModelBase& source, ModelManager* models, ParticleManager& particles) override
    {
        auto* group = new ParticleGrBase(models);
        group->CopyFrom(static_cast<const ParticleGrBase&>(source), particles);
        return group;
    }
};
}

// The factory is built on the first call and shared from then on, so it must not be deleted by
// callers.
ParticleFactory& GetParticleFactory()
{
    static SceneParticleFactory factory;
    return factory;
}

ParticleGrBase::ParticleGrBase(ModelManager* owner) : ParticleInterface(owner, KIND_PARTICLE_GROUP)
{
    // This is a starting size, not an empty box: ComputeLifetimeBoundingBox can widen it but does
    // not shrink it.
    m_box.max.Set(BOX_HALF_SIZE, BOX_HALF_SIZE, BOX_HALF_SIZE);
    m_box.min.Set(-BOX_HALF_SIZE, -BOX_HALF_SIZE, -BOX_HALF_SIZE);
}

// Members go back to the manager instead of being deleted here, since a system may be shared with
// other users. The manager therefore has to outlive the group.
ParticleGrBase::~ParticleGrBase()
{
    for (ParticleMember& member : m_members)
        if (m_particleManager)
            m_particleManager->ReleaseParticle(member.system);
}

// The kind test is what makes the downcast valid. A further class derived from ParticleInterface
// with its own kind would be ignored by the group until it is added here.
ParticleInterface* ParticleGrBase::SystemOf(const ParticleMember& member)
{
    if (!member.system)
        return nullptr;
    const int kind = member.system->GetKind();
    if (kind != KIND_PARTICLE && kind != KIND_PARTICLE_GROUP)
        return nullptr;
    return static_cast<ParticleInterface*>(member.system);
}

int ParticleGrBase::GetTriangleCount() const
{
    int count = 0;
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member); system && !system->IsFinished())
            count += system->GetTriangleCount();
    return count;
}

// Counts the group itself at a fixed size and leaves its members' memory out of the sum.
void ParticleGrBase::ReportMemory(MemoryUsageReport& report) const
{
    MemoryUsageReport base;
    BasicModelBase::ReportMemory(base);
    report.Merge(base);
    report.Add(GROUP_REPORT_BYTES, "ParticleGrBase");
}

// Must run before m_time is moved on. At time 100 with ms = 50, a member starting at 120 gets 30
// ms and one starting at 90 gets all 50. One starting at 150 waits for the next call, where it
// gets the full step.
template <class Call>
void ParticleGrBase::RunMembers(int ms, Call call)
{
    for (const ParticleMember& member : m_members) {
        ParticleInterface* system = SystemOf(member);
        if (!system || member.startTime >= m_time + ms || system->IsFinished())
            continue;
        call(system, m_time < member.startTime ? m_time + ms - member.startTime : ms);
    }
}

void ParticleGrBase::Advance(int ms)
{
    // Time above the limit is dropped, not saved for later: with a limit of 40, a call with 100
    // moves members and clock by 40. A limit of 0 or less switches the cut off.
    if (m_maximalStep > 0 && m_maximalStep < ms)
        ms = m_maximalStep;
    RunMembers(ms, [](ParticleInterface* system, int share) { system->Advance(share); });
    m_time += ms;
}

// Unlike Advance, this takes ms as given and does not apply the maximal step.
void ParticleGrBase::Step(int ms, bool last)
{
    RunMembers(ms, [last](ParticleInterface* system, int share) { system->Step(share, last); });
    m_time += ms;
}

void ParticleGrBase::StopEmission()
{
    // The base call records the state in the group's own flag; the loop then tells the members,
    // including finished ones and those not yet due.
    ParticleInterface::StopEmission();
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member))
            system->StopEmission();
}

void ParticleGrBase::ResumeEmission()
{
    ParticleInterface::ResumeEmission();
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member))
            system->ResumeEmission();
}

bool ParticleGrBase::IsCycling() const
{
    return std::any_of(m_members.begin(), m_members.end(), [](const ParticleMember& member) {
        const ParticleInterface* system = SystemOf(member);
        return system && system->IsCycling();
    });
}

bool ParticleGrBase::IsRespawning() const
{
    return std::any_of(m_members.begin(), m_members.end(), [](const ParticleMember& member) {
        const ParticleInterface* system = SystemOf(member);
        return system && system->IsRespawning();
    });
}

// One finite member is enough for true, whereas IsFinished needs all members to agree.
bool ParticleGrBase::IsFinite() const
{
    return std::any_of(m_members.begin(), m_members.end(), [](const ParticleMember& member) {
        const ParticleInterface* system = SystemOf(member);
        return system && system->IsFinite();
    });
}

bool ParticleGrBase::IsPhysical() const
{
    return std::any_of(m_members.begin(), m_members.end(), [](const ParticleMember& member) {
        const ParticleInterface* system = SystemOf(member);
        return system && system->IsPhysical();
    });
}

// Members that SystemOf rejects count as finished, so they cannot keep a group alive.
bool ParticleGrBase::IsFinished() const
{
    return std::all_of(m_members.begin(), m_members.end(), [](const ParticleMember& member) {
        const ParticleInterface* system = SystemOf(member);
        return !system || system->IsFinished();
    });
}

// The source is handed on but not stored by this method, so a member added later has to be given
// it separately.
void ParticleGrBase::SetFieldSource(ParticleFieldSource* source)
{
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member))
            system->SetFieldSource(source);
}

void ParticleGrBase::SetPhysicsScene(UScene* scene)
{
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member))
            system->SetPhysicsScene(scene);
}

void ParticleGrBase::PreRun()
{
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member))
            system->PreRun();
}

// Reaches all members at once, whatever their start time. The delay comes from RunMembers, which
// holds back their time until they are due.
void ParticleGrBase::Start()
{
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member))
            system->Start();
}

void ParticleGrBase::SetDuration(int ms)
{
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member))
            system->SetDuration(ms);
}

void ParticleGrBase::SetEmitterMatrix(const Matrix4* m)
{
    if (!m)
        return;
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member))
            system->SetEmitterMatrix(m);
}

void ParticleGrBase::MultiplyEmitterMatrix(const Matrix4* m)
{
    if (!m)
        return;
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member))
            system->MultiplyEmitterMatrix(m);
}

void ParticleGrBase::SetWorldMatrix(const Matrix4* m)
{
    // The group keeps its own copy, so for its sake the caller's matrix need not live on.
    if (m)
        m_worldMatrix = std::make_unique<Matrix4>(*m);
    else
        m_worldMatrix.reset();
    for (const ParticleMember& member : m_members) {
        ParticleInterface* system = SystemOf(member);
        if (!system)
            continue;
        if (!member.hasTransform || !member.transform) {
            system->SetWorldMatrix(m);
        } else if (m) {
            Matrix4 placed;
            member.transform->PreMultiply(*m, placed);
            system->SetWorldMatrix(&placed);
        }
    }
}

void ParticleGrBase::MultiplyWorldMatrix(const Matrix4* m)
{
    if (!m)
        return;
    // With no matrix so far the group counts as unmoved, and the product is m itself.
    if (m_worldMatrix)
        m_worldMatrix->PreMultiply(*m);
    else
        m_worldMatrix = std::make_unique<Matrix4>(*m);
    // Members with a placement get the same factor as the others, because SetWorldMatrix has
    // already worked the placement into their world matrix.
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member))
            system->MultiplyWorldMatrix(m);
}

// Looks at the front member alone: if that one is not a particle model the result is null, even
// when later ones are.
const Matrix4* ParticleGrBase::GetEmitterMatrix() const
{
    if (m_members.empty())
        return nullptr;
    const ParticleInterface* first = SystemOf(m_members.front());
    return first ? first->GetWorldMatrix() : nullptr;
}

// A member must compute its box before it is read. If that box spans -5 to 5 in x and its
// placement moves it by 20, it becomes 15 to 25 and the group's initial range grows to -10 to 25.
void ParticleGrBase::ComputeLifetimeBoundingBox()
{
    for (const ParticleMember& member : m_members) {
        ParticleInterface* system = SystemOf(member);
        if (!system)
            continue;
        system->ComputeLifetimeBoundingBox();
        Widen(m_box, CarriedBox(system->GetBoundingBox(), member.hasTransform ? member.transform.get() : nullptr));
    }
}

void ParticleGrBase::Reset()
{
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member))
            system->Reset();
    // Start times count from this clock, so setting it to 0 makes late members wait again.
    m_time = 0;
}

bool ParticleGrBase::RecomputeBoundingBox()
{
    bool any = false;
    // The call stands before the || so that it still runs once an earlier member has returned
    // true; the other way round, later members would keep old boxes. The group's own m_box is not
    // touched.
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member); system && !system->IsFinished())
            any = system->RecomputeBoundingBox() || any;
    return any;
}

int ParticleGrBase::SyncFromPhysics()
{
    int count = 0;
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member); system && !system->IsFinished())
            count += system->SyncFromPhysics();
    return count;
}

int ParticleGrBase::CollectMaterials(std::vector<int>& list)
{
    int count = 0;
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member); system && !system->IsFinished())
            count += system->CollectMaterials(list);
    return count;
}

// The members' return values are dropped, so the 0 says nothing about what was drawn.
int ParticleGrBase::Render(int flags, bool skipBlended)
{
    for (const ParticleMember& member : m_members)
        if (ParticleInterface* system = SystemOf(member); system && !system->IsFinished())
            system->Render(flags, skipBlended);
    return 0;
}

// The transform is copied but the system is held by pointer. The group's world matrix is not
// applied here, so a member added later is placed by the next SetWorldMatrix.
void ParticleGrBase::AddMember(BasicModelBase* system, const Matrix4* transform, int startTime)
{
    ParticleMember member;
    member.system = system;
    if (transform) {
        member.transform = std::make_unique<Matrix4>(*transform);
        member.hasTransform = true;
    }
    member.startTime = startTime;
    // The move is required because the member owns its transform through a unique_ptr and cannot
    // be copied.
    m_members.push_back(std::move(member));
}

// Adds to the members already present and does not clear them first. The manager is set before the
// loop so that the new members can be released.
void ParticleGrBase::CopyFrom(const ParticleGrBase& other, ParticleManager& particles)
{
    m_particleManager = &particles;
    for (const ParticleMember& source : other.m_members) {
        // Only particle systems are copied: a group's copy is made of systems.
        if (!source.system || source.system->GetKind() != KIND_PARTICLE)
            continue;
        auto* system = new ParticleBase(m_manager);
        system->SetParticleManager(&particles);
        system->SetName(source.system->GetName());
        system->CopyDefinition(*static_cast<const ParticleBase*>(source.system));
        particles.AddUnshared(system);
        // Places the copy as if the group had no world matrix of its own, since the source group's
        // matrix is not taken over.
        if (source.hasTransform && source.transform)
            system->SetWorldMatrix(source.transform.get());
        AddMember(system, source.hasTransform ? source.transform.get() : nullptr, source.startTime);
    }
    // The start times were copied unchanged, so they need the source's clock to stay due at the
    // same moments.
    m_time = other.m_time;
    m_box = other.m_box;
}
