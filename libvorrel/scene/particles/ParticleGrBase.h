#pragma once

// A particle group as a model of the ModelManager (kind 146): member particle systems, each with an
// optional placement inside the group, answering the same interface as one system. Members hold one
// reference of the particle manager and are given back to it when the group is destroyed. Main
// thread only.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/particles/ParticleInterface.h"

#include <memory>
#include <vector>

class ParticleFactory;

struct ParticleMember
{
    BasicModelBase* system = nullptr;   // a particle system or group, one particle-manager reference
    std::unique_ptr<Matrix4> transform;
    bool hasTransform = false;
    int startTime = 0;                  // group time in ms at which the member starts
};

class ParticleGrBase : public ParticleInterface
{
public:
    explicit ParticleGrBase(ModelManager* owner);
    ~ParticleGrBase() override;

    BasicModelBase* Clone(bool deep) const override { (void)deep; return nullptr; }
    int GetTriangleCount() const override;
    void ReportMemory(MemoryUsageReport& report) const override;

    // Members start when the group time passes their start time; the first frame of a member is cut
    // to the part after its start. Advance first cuts ms to the group's maximal step.
    void Advance(int ms) override;
    void Step(int ms, bool last) override;
    void StopEmission() override;
    void ResumeEmission() override;
    bool IsCycling() const override;
    bool IsRespawning() const override;
    void SetFieldSource(ParticleFieldSource* source) override;
    void SetPhysicsScene(UScene* scene) override;
    void SetEmitterMatrix(const Matrix4* m) override;
    // A member with its own transform T receives T x m (nothing for a null m); the others receive m.
    void SetWorldMatrix(const Matrix4* m) override;
    void MultiplyWorldMatrix(const Matrix4* m) override;
    void MultiplyEmitterMatrix(const Matrix4* m) override;
    const Matrix4* GetWorldMatrix() const override { return m_worldMatrix.get(); }
    // The first member's world matrix: members are placed by their world matrices.
    const Matrix4* GetEmitterMatrix() const override;
    bool IsFinite() const override;
    bool IsPhysical() const override;
    void PreRun() override;
    bool IsFinished() const override;   // every member finished; an empty group is finished
    void ComputeLifetimeBoundingBox() override;
    void Reset() override;
    void Start() override;
    void SetDuration(int ms) override;
    using BasicModelBase::RecomputeBoundingBox;
    bool RecomputeBoundingBox() override;
    int SyncFromPhysics() override;
    int CollectMaterials(std::vector<int>& list) override;
    int Render(int flags, bool skipBlended) override;

    // The PARTICLEGR record: members named by file (shared instances of the particle manager) or
    // given inline (unshared). 0, or -1 (reported); members read before an error stay.
    int Load(Loader& loader) override;
    int Save(MDSOutStream& out) override;
    // The PARTICLEGR_CURRENT record: the group time and each member's state in member order.
    int SaveState(MDSOutStream& out) override;
    int LoadState(Loader& loader) override;

    // For every particle-system member of the other group, a new system named like it, filled with
    // its definition and registered unshared in particles, with a copy of its placement; then the
    // box. particles also receives the members when this group is destroyed.
    void CopyFrom(const ParticleGrBase& other, ParticleManager& particles);

    // Appends a member whose reference passes to the group.
    void AddMember(BasicModelBase* system, const Matrix4* transform, int startTime);
    int GetMemberCount() const { return static_cast<int>(m_members.size()); }
    const ParticleMember& GetMember(int i) const { return m_members[i]; }
    // The system of member i; null outside 0 .. member count - 1.
    BasicModelBase* GetMemberSystem(int i) const
    {
        return i >= 0 && i < GetMemberCount() ? m_members[size_t(i)].system : nullptr;
    }
    int GetTime() const { return m_time; }

private:
    int ReadMember(Loader& loader);
    // The member's system as a particle system or group; null when it is neither.
    static ParticleInterface* SystemOf(const ParticleMember& member);
    // Every member whose start time lies before time + ms and that is not finished gets its share.
    template <class Call>
    void RunMembers(int ms, Call call);

    std::unique_ptr<Matrix4> m_worldMatrix;
    std::vector<ParticleMember> m_members;
    int m_time = 0;                     // ms since the last Reset
};

// The factory through which the particle manager makes ParticleBase systems and ParticleGrBase groups.
ParticleFactory& GetParticleFactory();
