#pragma once

// The two node kinds that put particle effects into a scene.
//
// SceneParticleNode (type 32) holds one instance of a particle system or group, made by the
// ParticleManager from a definition and released to it when the node lets it go. The scene's
// matrix update hands the node's world matrix to the instance. The node is never opaque: it is
// always drawn with the transparent objects.
//
// SceneSystemNode (type 128, named "prtSys") is a self-contained smoke: one mesh of 50 camera-facing
// quads with random start points, velocities and times, drawn by the shader effect "prtSmoke1".
// Its random numbers come from its own state (1 at construction), so two smokes built alike are
// identical. A copy or a reloaded record of it is a plain node. Main thread only.

#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/graph/SceneNode.h"

#include <cstdint>

class ParticleInterface;
class ParticleManager;
class SceneModelLeaf;

class SceneParticleNode : public SceneNode
{
public:
    // particles makes and releases the instances; without one the node uses the manager of the
    // definition it is given (SetSource) and cannot load files (SetSourceFile gives -1).
    explicit SceneParticleNode(ParticleManager* particles = nullptr);
    ~SceneParticleNode() override;

    // The base copy; the copy holds its own instance made from this node's instance (null without).
    SceneNode* Clone() const override;
    // Loads the definition (shared) through the particle manager, takes an instance of it and
    // releases the loaded reference; -1 when the file gives no definition.
    int SetSourceFile(const char* name) override;
    // Takes an instance of a particle system or group (kind flags 0x02 or 0x10); anything else is
    // ignored and the node keeps its instance.
    void SetSource(BasicModelBase* source) override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    // The PARTICLE_NODE record: the system's file name (when it has one) and the NODE record. A file
    // that gives no system leaves the node without one; a name that leaves the archive's folders
    // gives -1.
    int Save(MDSOutStream& out, SceneNodeSaveArgs& args) override;
    int Load(Loader& loader, SceneNodeLoadArgs& args) override;

    // The held instance (one particle-manager reference), or null.
    ParticleInterface* GetSystem() const { return m_system; }
    ParticleManager* GetParticleManager() const { return m_particles; }
    void SetParticleManager(ParticleManager* particles) { m_particles = particles; }

protected:
    SceneParticleNode(const SceneParticleNode& other);
    void OnWorldMatrixChanged() override;

private:
    void ReleaseSystem();

    ParticleInterface* m_system = nullptr;   // one reference in m_particles
    ParticleManager* m_particles = nullptr;  // not owned
};

// What the smoke is built from: its position; the other two values are set by callers (10 and 3)
// and not read.
struct SmokeDescription
{
    Vector3 position{0.0f, 0.0f, 0.0f};
    float second = 10.0f;
    float third = 3.0f;
};

class SceneSystemNode : public SceneNode
{
public:
    static constexpr int SMOKE_QUADS = 50;
    static constexpr int SMOKE_VERTICES = 4 * SMOKE_QUADS;
    static constexpr int SMOKE_INDICES = 6 * SMOKE_QUADS;

    SceneSystemNode();
    ~SceneSystemNode() override;

    // Builds the smoke mesh around the description's position under a new model leaf (made by the
    // node's scene, or directly without one) with the shared "prtSmoke1" material.
    void BuildSmoke(const SmokeDescription& description);
    // A direction uniformly spread over the unit sphere, drawn from the node's random state.
    void RandomDirection(float& x, float& y, float& z);
    // One draw 0..32767 from the node's random state.
    int RandomDraw();

    SceneModelLeaf* GetMeshLeaf() const { return m_meshLeaf; }
    uint32_t GetRandomState() const { return m_random; }

private:
    uint32_t m_random = 1;
    SceneModelLeaf* m_meshLeaf = nullptr;    // a child of this node
};
