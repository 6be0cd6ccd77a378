#pragma once

// What game code, the scene and the particle node call on a particle system (ParticleBase) and a
// particle group (ParticleGrBase) alike. Both are models of the ModelManager, made, shared and
// released by the ParticleManager; this class keeps the three settings they share. Every operation
// here has a default that does nothing (or answers false / null), so a class overrides only what it
// means. Times are integer milliseconds. Main thread only.

#include "libvorrel/render/model/BasicModelBase.h"

#include <vector>

class Loader;
class MDSOutStream;
class Matrix4;
class ParticleManager;
class UScene;

// A force offered by name to the systems that list the name among their external names.
struct ParticleNamedForce
{
    float vector[3] = {0.0f, 0.0f, 0.0f};
    float unused = 0.0f;
    char name[8] = {};   // up to 7 characters and a terminating zero
};

// An attractor offered by name, like ParticleNamedForce.
struct ParticleNamedAttractor
{
    float position[3] = {0.0f, 0.0f, 0.0f};
    float intensity = 0.0f;
    float unused = 0.0f;
    char name[8] = {};
};

// An object of the scene that offers named forces and attractors to particle systems.
class ParticleFieldSource
{
public:
    virtual const std::vector<ParticleNamedForce>& GetNamedForces() const = 0;
    virtual const std::vector<ParticleNamedAttractor>& GetNamedAttractors() const = 0;

protected:
    ParticleFieldSource() = default;
    ~ParticleFieldSource() = default;
};

class ParticleInterface : public BasicModelBase
{
public:
    ParticleInterface(ModelManager* owner, int kind) : BasicModelBase(owner, kind) {}

    using BasicModelBase::RecomputeBoundingBox;

    // The frame entry: runs the system for ms milliseconds.
    virtual void Advance(int ms);

    // With copy, a fresh unshared copy made by the particle manager (null without one); otherwise
    // this object with one more reference.
    virtual ParticleInterface* Duplicate(bool copy);
    virtual void StopEmission();
    virtual void ResumeEmission();
    virtual bool IsCycling() const;
    virtual bool IsRespawning() const;
    virtual void SetFieldSource(ParticleFieldSource* source);   // not owned
    virtual void SetPhysicsScene(UScene* scene);                // not owned
    // The matrices are copied; null clears (SetEmitterMatrix, SetWorldMatrix) or does nothing
    // (the Multiply forms, which multiply the matrix on the right of the stored one).
    virtual void SetEmitterMatrix(const Matrix4* m);
    virtual void SetWorldMatrix(const Matrix4* m);
    virtual void MultiplyWorldMatrix(const Matrix4* m);
    virtual void MultiplyEmitterMatrix(const Matrix4* m);
    virtual const Matrix4* GetWorldMatrix() const;             // null for none
    virtual const Matrix4* GetEmitterMatrix() const;           // null for none
    virtual bool IsFinite() const;
    virtual bool IsPhysical() const;
    // Runs the system ahead by its start time when it has not run yet.
    virtual void PreRun();
    virtual bool IsFinished() const;
    virtual void ComputeLifetimeBoundingBox();
    virtual void Hook();                                       // has no effect in any class
    virtual void Reset();
    virtual void Start();
    // One simulation step of ms; colours and sizes are brought up to date only when last is set.
    virtual void Step(int ms, bool last);
    virtual void SetDuration(int ms);                          // -1 = unlimited
    // True when the bounding box was recomputed from the particles.
    virtual bool RecomputeBoundingBox();
    // The number of particles brought up to date from their physics bodies.
    virtual int SyncFromPhysics();
    // Whether the scene should advance the system by the whole frame time instead of its capped
    // step; no class asks for it.
    virtual bool WantsFullFrameTime() const;
    // Adds the texture or material identifiers the system draws with that list lacks; the number
    // added.
    virtual int CollectMaterials(std::vector<int>& list);
    virtual int SaveState(MDSOutStream& out);                  // 0
    virtual int LoadState(Loader& loader);                     // 0, or -1 for a malformed record

    // The particle manager that copies and releases this object; not owned.
    void SetParticleManager(ParticleManager* particles) { m_particleManager = particles; }
    ParticleManager* GetParticleManager() const { return m_particleManager; }

    int GetMaximalStep() const { return m_maximalStep; }
    void SetMaximalStep(int ms) { m_maximalStep = ms; }
    bool IsEmitting() const { return m_emitting; }
    bool IsInlineDefinition() const { return m_inlineDefinition; }
    void SetInlineDefinition(bool inlineDefinition) { m_inlineDefinition = inlineDefinition; }

protected:
    int m_maximalStep = 0;           // a longer frame is cut to this; 0 or less = no cut
    bool m_emitting = true;          // emission and respawn happen only while set
    bool m_inlineDefinition = false; // no file of its own: a group file holds the whole definition
    ParticleManager* m_particleManager = nullptr;
};
