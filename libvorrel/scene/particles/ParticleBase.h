#pragma once

// One particle system: a fixed pool of particles emitted over a normalised system time (time / end
// time), each living for a number of milliseconds and changing colour and size over its own life
// along phase curves. A model of the ModelManager (kind 82), made, shared and released by the
// ParticleManager. It holds one reference on each model its particles are drawn as and on the
// material of each of its textures, and gives them back in Clear and the destructor. Lengths are
// scene units, times integer milliseconds. All randomness comes from olk::Rand. No operation fails
// except reading a definition or a state. Main thread only.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/particles/ParticleInterface.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class Loader;
class MaterialSource;
class MDSOutStream;
class MeshBase;
class SceneNode;
struct dxBody;
struct dxGeom;

// Times of the timed records are fractions of the system time (0..1); rates are change per unit.
struct ParticleAttractor
{
    float startTime = 0.0f;
    float endTime = 1.0f;
    Vector3 startPosition{0.0f, 0.0f, 0.0f};
    Vector3 positionRate{0.0f, 0.0f, 0.0f};
    float startIntensity = 0.0f;
    float intensityRate = 0.0f;
};

struct ParticleForce
{
    float startTime = 0.0f;
    float endTime = 1.0f;
    Vector3 startVector{0.0f, 0.0f, 0.0f};
    Vector3 vectorRate{0.0f, 0.0f, 0.0f};
};

// Start and end are fractions of the particle's life; the rates are per unit of life.
struct ParticleColorPhase
{
    float start = 0.0f;
    float end = 1.0f;
    float minStartColor[3] = {1.0f, 1.0f, 1.0f};
    float minColorRate[3] = {0.0f, 0.0f, 0.0f};
    float maxStartColor[3] = {1.0f, 1.0f, 1.0f};
    float maxColorRate[3] = {0.0f, 0.0f, 0.0f};
    float minStartAlpha = 1.0f;
    float minAlphaRate = 0.0f;
    float maxStartAlpha = 1.0f;
    float maxAlphaRate = 0.0f;
};

struct ParticleSizePhase
{
    float start = 0.0f;
    float end = 1.0f;
    float minStart = 1.0f;
    float minRate = 0.0f;
    float maxStart = 1.0f;
    float maxRate = 0.0f;
};

struct ParticlePlane
{
    Vector3 normal{0.0f, 0.0f, 0.0f};   // as given, not normalised
    float distance = 0.0f;
    float keptTangential = 1.0f;        // 1 - friction
    float resilience = 1.0f;
    float cutoffSquared = 0.0f;
};

struct ParticleSphere
{
    Vector3 centre{0.0f, 0.0f, 0.0f};
    float radiusSquared = 0.0f;
    float keptTangential = 1.0f;        // 1 - friction
    float resilience = 1.0f;
    float cutoffSquared = 0.0f;
};

struct ParticleActiveAttractor
{
    Vector3 position{0.0f, 0.0f, 0.0f};
    float intensity = 0.0f;
};

// A start distribution: the kind is the file's code plus one (1 = the fixed point p[0..2]).
struct ParticleDistribution
{
    int kind = 1;
    float p[9] = {};
};

struct Particle
{
    Vector3 velocity{0.0f, 0.0f, 0.0f};          // units per second
    Matrix4 transform = MATRIX4_IDENTITY;        // rotation of a model particle; elements 12..14 the position
    Vector3 angularVelocity{0.0f, 0.0f, 0.0f};   // radians per second
    float angle = 0.0f;                          // rotation of the quad, radians
    float angleSpeed = 0.0f;
    float inverseMass = 1.0f;
    int age = 0;                                 // ms since birth
    float size = 1.0f;                           // half the quad's side, or the model's scale
    float colorBlend = 0.0f;                     // 0..1 between the minimum and maximum colour curves
    float sizeBlend = 0.0f;
    Vector3 home{0.0f, 0.0f, 0.0f};              // birth position
    int life = 0;                                // alive while age <= life
    int modelNumber = 0;                         // index into the models or the textures
    bool contact = false;                        // at rest for good
    dxBody* body = nullptr;                      // physics body of shapes 1 to 3
    dxGeom* geometry = nullptr;
};

class ParticleBase : public ParticleInterface
{
public:
    static constexpr int MAX_SUB_STEP = 60;       // ms
    static constexpr int COLOR_FLOATS = 16;       // four corners of red, green, blue, alpha

    explicit ParticleBase(ModelManager* owner);
    ~ParticleBase() override;

    BasicModelBase* Clone(bool deep) const override { (void)deep; return nullptr; }
    int GetTriangleCount() const override;
    void ReportMemory(MemoryUsageReport& report) const override;

    void Advance(int ms) override;
    bool IsCycling() const override { return m_cycle; }
    bool IsRespawning() const override { return m_respawn; }
    void SetFieldSource(ParticleFieldSource* source) override { m_fieldSource = source; }
    void SetPhysicsScene(UScene* scene) override { m_physicsScene = scene; }
    void SetEmitterMatrix(const Matrix4* m) override;
    void SetWorldMatrix(const Matrix4* m) override;
    void MultiplyWorldMatrix(const Matrix4* m) override;
    void MultiplyEmitterMatrix(const Matrix4* m) override;
    const Matrix4* GetWorldMatrix() const override { return m_worldMatrix.get(); }
    const Matrix4* GetEmitterMatrix() const override { return m_emitterMatrix.get(); }
    bool IsFinite() const override;
    bool IsPhysical() const override { return m_shape != 0; }
    void PreRun() override;
    bool IsFinished() const override;
    void ComputeLifetimeBoundingBox() override;
    void Reset() override;
    void Start() override;
    void Step(int ms, bool last) override;
    void SetDuration(int ms) override { m_duration = ms; }
    using BasicModelBase::RecomputeBoundingBox;
    bool RecomputeBoundingBox() override;
    int SyncFromPhysics() override;
    int CollectMaterials(std::vector<int>& list) override;
    int Render(int flags, bool skipBlended) override;

    // The PARTICLE definition record: 0, or -1 (reported) for a malformed record, leaving what was
    // read so far. Save writes it back; Load of the result gives the same definition.
    int Load(Loader& loader) override;
    int Save(MDSOutStream& out) override;
    // The PARTICLE_CURRENT record of the running state. The physics bodies are left untouched.
    int SaveState(MDSOutStream& out) override;
    int LoadState(Loader& loader) override;
    // A distribution entry after its keyword: the file's code, p0 and the further floats of the code.
    static int ReadDistribution(Loader& loader, ParticleDistribution& distribution);
    static void WriteDistribution(MDSOutStream& out, int keyword, const ParticleDistribution& distribution);

    virtual bool CantSlowDown() const { return m_cantSlowDown && m_shape == 0; }

    // Frees everything and returns every field to its default.
    void Clear();
    // Time 0, no active particles, not started; the pool is made anew for the particle count.
    void Reallocate();
    // Fills this freshly made system with the other's definition (not its state, generator model,
    // maximal step or duration) and reallocates; models and materials gain a reference each.
    void CopyDefinition(const ParticleBase& other);
    // Births particle i: position, velocity, life, mass, colour, size from the definition.
    void CreateParticle(int i);
    // Every active particle's life moves with the life time, keeping its own deviation.
    void SetLifeTime(int ms);
    void ResetEmission(bool cycle);

    // A phase with one curve: maximum = minimum (both maxima null). Rates over a zero span are 0.
    void AddColorPhase(float start, float end, const Vector4& minStart, const Vector4& minEnd,
                       const Vector4* maxStart = nullptr, const Vector4* maxEnd = nullptr);
    void AddSizePhase(float start, float end, float minStart, float minEnd, const float* maxStart = nullptr,
                      const float* maxEnd = nullptr);

    // kind and p[0..8] of the start-position or start-velocity distribution.
    void GetStartPosition(int& kind, float p[9]) const;
    void SetStartPosition(int kind, const float p[9]);
    void GetStartVelocity(int& kind, float p[9]) const;
    void SetStartVelocity(int kind, const float p[9]);
    float GetTypicalStartSpeed() const;

    // Takes one more reference on the model (through the ModelManager) or on the material (through
    // the manager's material source) and keeps it until the system is cleared or destroyed.
    void AddModel(BasicModelBase* model);
    void AddMaterial(int materialId);
    // Material i becomes another one: a reference is taken on it and the old one's given back.
    void ReplaceMaterial(int i, int materialId);
    // Makes this a model system (dropping the quads' arrays and buffers) and appends the model
    // loaded (shared) from the file; a model that cannot be loaded is left out.
    void AddModel(const char* fileName);
    // Appends the shared particle material of the texture file (its blend mode from the blend type)
    // and makes the texture-coordinate array when there is none.
    void AddTexture(const char* fileName);

    // Settings that game code changes directly; it follows them with SetLifeTime and Reallocate.
    int GetParticleCount() const { return m_particleCount; }
    void SetParticleCount(int count) { m_particleCount = count; }
    int GetEndTime() const { return m_endTime; }
    void SetEndTime(int ms) { m_endTime = ms; }
    void SetCycle(bool cycle) { m_cycle = cycle; }
    void SetRespawn(bool respawn) { m_respawn = respawn; }
    SceneNode* GetGeneratorNode() const { return m_generatorNode; }
    void SetGeneratorNode(SceneNode* node) { m_generatorNode = node; }   // not owned

    void SetCreationSpan(float start, float end) { m_startCreation = start; m_endCreation = end; }
    void SetStartTime(int ms, int delta) { m_startTime = ms; m_startTimeDelta = delta; }
    void SetLifeSpread(int lifeTime, float sigma) { m_lifeTime = lifeTime; m_lifeSigma = sigma; }
    void SetMass(float mass, float sigma) { m_mass = mass; m_massSigma = sigma; }
    void SetBlendType(int type) { m_blendType = type; }
    void SetClip(int mode) { m_clip = mode; }
    void SetShape(int shape) { m_shape = shape; }
    void SetAlwaysRecomputeBox(bool always) { m_alwaysRecomputeBox = always; }
    void SetBillboard(float angle, float sigma) { m_billboardAngle = angle; m_billboardSigma = sigma; }
    void SetTextured(bool textured) { m_textured = textured; }
    void AddAttractor(const ParticleAttractor& attractor) { m_attractors.push_back(attractor); }
    void AddForce(const ParticleForce& force) { m_forces.push_back(force); }

    int GetTime() const { return m_time; }
    int GetDuration() const { return m_duration; }
    int GetLifeTime() const { return m_lifeTime; }
    int GetActiveCount() const { return m_activeCount; }
    int GetAllocatedCount() const { return static_cast<int>(m_particles.size()); }
    bool IsStarted() const { return m_started; }
    bool IsTextured() const { return m_textured; }
    bool AreColorsChanged() const { return m_colorsChanged; }
    bool IsColorVarying() const { return m_colorVaries; }
    bool IsColorRandom() const { return m_colorRandom; }
    bool IsSizeVarying() const { return m_sizeVaries; }
    bool IsSizeRandom() const { return m_sizeRandom; }
    int GetClippedCount() const { return m_clippedCount; }
    const Vector3& GetStepForce() const { return m_stepForce; }
    const std::vector<ParticleActiveAttractor>& GetActiveAttractors() const { return m_activeAttractors; }
    // Particle i (below the allocated count) and its corner colours (four times red, green, blue, alpha).
    const Particle& GetParticle(int i) const { return m_particles[i]; }
    const float* GetParticleColor(int i) const { return &m_colors[i * COLOR_FLOATS]; }
    int GetModelCount() const { return static_cast<int>(m_models.size()); }
    BasicModelBase* GetModel(int i) const { return m_models[i]; }
    int GetMaterialCount() const { return static_cast<int>(m_materialIds.size()); }
    int GetMaterialId(int i) const { return m_materialIds[i]; }
    const std::vector<ParticleAttractor>& GetAttractors() const { return m_attractors; }
    const std::vector<ParticleForce>& GetForces() const { return m_forces; }
    const std::vector<ParticleColorPhase>& GetColorPhases() const { return m_colorPhases; }
    const std::vector<ParticleSizePhase>& GetSizePhases() const { return m_sizePhases; }
    const std::vector<ParticlePlane>& GetPlanes() const { return m_planes; }
    const std::vector<ParticleSphere>& GetSpheres() const { return m_spheres; }
    void AddPlane(const ParticlePlane& plane) { m_planes.push_back(plane); }
    void AddSphere(const ParticleSphere& sphere) { m_spheres.push_back(sphere); }
    int GetExternalNameCount() const { return static_cast<int>(m_externalNames.size()); }
    const char* GetExternalName(int i) const { return m_externalNames[i].data(); }
    bool HasSceneCollision() const { return m_sceneCollision; }
    void SetSceneCollision(bool on) { m_sceneCollision = on; }
    bool HasGravity() const { return m_gravity; }
    void SetGravity(bool on) { m_gravity = on; }
    int GetShape() const { return m_shape; }
    int GetClip() const { return m_clip; }
    int GetBlendType() const { return m_blendType; }
    float GetContactCoefficient() const { return m_contactCoefficient; }
    void SetContactCoefficient(float c) { m_contactCoefficient = c; }
    void SetMotion(float homeIntensity, float damping, float angularDamping, float drift)
    {
        m_homeIntensity = homeIntensity;
        m_damping = damping;
        m_angularDamping = angularDamping;
        m_drift = drift;
    }
    bool IsAlwaysRecomputingBox() const { return m_alwaysRecomputeBox; }
    const ParticleDistribution& GetStartAngularVelocity() const { return m_startAngularVelocity; }
    BasicModelBase* GetGeneratorModel() const { return m_generatorModel; }
    // Particle i, for callers that place particles by hand (tests, tools).
    Particle& EditParticle(int i) { return m_particles[i]; }
    void SetActiveCount(int count) { m_activeCount = count; }
    // Runs MoveParticle on particle i.
    void MoveParticleNow(int i, int ms) { MoveParticle(i, ms); }
    // The drawing arrays of the quads (4 corners a particle).
    const std::vector<float>& GetVertexArray() const { return m_vertices; }
    const std::vector<float>& GetTexCoordArray() const { return m_texCoords; }
    const std::vector<unsigned>& GetIndexArray() const { return m_indices; }

protected:
    // Moves particle i by ms with forces and contacts; the default leaves it where it is.
    virtual void MoveParticle(int i, int ms);
    // True when a step may move its particles with MoveQuads instead of one MoveParticle call
    // each: the system's own integrator (a plain ParticleBase, so MoveParticle and IntersectScene
    // are not replaced), shape 0, quads, no random drift, no scene collision and no clipping.
    bool CanMoveQuadsTogether() const;
    // Moves every active particle i whose ms[i] is not 0 by ms[i], with the same arithmetic, in the
    // same order, as MoveParticle; the step's constants are read once. Only when
    // CanMoveQuadsTogether answers true.
    void MoveQuads(const int* ms);
    // One sample of a start distribution for particle i; a kind outside 1 to 10 gives (0, 0, 0).
    virtual Vector3 SampleDistribution(int i, const ParticleDistribution& distribution);
    // Makes the physics body of particle i (shapes 1 to 3) / destroys it, clearing the handles.
    virtual void CreateParticlePhysics(int i);
    virtual void ReleaseParticlePhysics(int i);
    // Adds the named forces and attractors of the field source to this step.
    virtual void AddNamedFields();
    // The scene's segment query in world coordinates: true on a hit, with the hit point and the
    // surface normal. The system's own answer is that nothing is hit.
    virtual bool IntersectScene(const Vector3& from, const Vector3& to, Vector3& point, Vector3& normal);
    // The inverse of the world matrix, recomputed only after the world matrix changed; null without one.
    const Matrix4* InverseWorldMatrix() const;
    // (Re)makes the drawing arrays and buffers of the quads for the particle count.
    virtual void CreateBuffers();

    // A Gaussian sample whose mean absolute deviation is about s; 0 (and no draw) for s = 0.
    static float GaussianRandom(float s);
    // A uniformly spread point on a random triangle of a random triangle-list group, plus the
    // offset, carried by the mesh's link when it has exactly one; (0, 0, 0) for a null mesh or a
    // group that is not a triangle list.
    static Vector3 RandomPointOnMesh(MeshBase* mesh, const Vector3& offset);
    // The colour as drawn: for textured systems, blend type 1 premultiplies by alpha and blend type
    // 2 by 1 - alpha, both with alpha 1.
    void ApplyBlendType(float rgba[4]) const;
    void SetParticleColor(int i, const float rgba[4]);
    // The colour of a particle that is dead or hidden: transparent, white for blend type 2.
    void SetHiddenColor(int i);

private:
    int ReadAttractor(Loader& loader);
    int ReadForce(Loader& loader);
    int ReadColorPhase(Loader& loader);
    int ReadSizePhase(Loader& loader);
    int ReadPlane(Loader& loader);
    int ReadSphere(Loader& loader);
    int ReadParticleState(Loader& loader, int i, float inverseDefinitionMass);
    static std::string TextureFileOf(MaterialSource* materials, int id);
    // The quads' buffers of the vertex-array manager are given back; the arrays are kept.
    void ReleaseDrawingBuffers();
    void CreateTexCoords();
    // The corners of every active particle's quad facing the viewer, for the modelview matrix m.
    void BuildQuads(const float m[16]);
    void FreeParticles();
    // The path cache (shared by the three distributions) and a sample along it at i / (count - 1).
    void BuildPath(const ParticleDistribution& distribution);
    Vector3 SamplePath(int i, const ParticleDistribution& distribution);
    Vector3 SampleModelSurface(const Vector3& offset);
    void AllocateParticles();
    void SplitIntoSteps(int ms);
    void Emit(float o);
    void UpdateActiveFields(float o);
    bool AllActiveDead() const;
    // The curve values of particle i at life fraction t (false when no phase encloses t).
    bool EvaluateColor(float t, float blend, float rgba[4]) const;
    bool EvaluateSize(float t, float blend, float& size) const;
    void UpdateCurves(int i, const float* sharedColor, const float* sharedSize);
    void GrowBoxByParticles(AABBox& box) const;
    void ReleaseResources();

protected:
    std::vector<ParticleAttractor> m_attractors;
    std::vector<ParticleForce> m_forces;
    std::vector<ParticleColorPhase> m_colorPhases;
    std::vector<ParticleSizePhase> m_sizePhases;
    std::vector<ParticlePlane> m_planes;
    std::vector<ParticleSphere> m_spheres;
    bool m_colorRandom = false;
    bool m_sizeRandom = false;
    bool m_colorVaries = false;
    bool m_sizeVaries = false;
    std::vector<std::array<char, 8>> m_externalNames;   // 7 characters and a terminating zero
    std::vector<float> m_pathPoints;                    // 3 floats a point; empty until first built
    std::vector<float> m_pathParameters;
    ParticleDistribution m_startPosition;
    ParticleDistribution m_startVelocity;
    ParticleDistribution m_startAngularVelocity;
    float m_homeIntensity = 0.0f;
    float m_damping = 0.0f;
    float m_angularDamping = 0.0f;
    float m_drift = 0.0f;
    float m_billboardAngle = 0.0f;                      // radians per second
    float m_billboardSigma = 0.0f;
    int m_clip = 0;                                     // 0 none, 1 wrap, 2 hide outside the scene box
    int m_clippedCount = 0;
    float m_startCreation = 0.0f;
    float m_endCreation = 0.0f;
    int m_particleCount = 0;
    int m_shape = 0;                                    // 0 own integrator, 1 sphere, 2 box, 3 capsule
    Vector3 m_boxSize{1.0f, 1.0f, 1.0f};
    float m_radius = 1.0f;
    float m_length = 1.0f;
    int m_time = 0;
    int m_endTime = 0;
    int m_startTime = 0;
    int m_duration = -1;                                // -1 = unlimited
    int m_startTimeDelta = 0;
    int m_lifeTime = 0;
    float m_lifeSigma = 0.0f;
    float m_mass = 1.0f;
    float m_massSigma = 0.0f;
    Vector3 m_stepForce{0.0f, 0.0f, 0.0f};
    std::vector<ParticleActiveAttractor> m_activeAttractors;
    std::unique_ptr<Matrix4> m_worldMatrix;
    mutable std::unique_ptr<Matrix4> m_inverseWorldMatrix;
    mutable bool m_inverseStale = false;
    std::unique_ptr<Matrix4> m_emitterMatrix;
    std::unique_ptr<Matrix4> m_previousEmitterMatrix;
    bool m_alwaysRecomputeBox = false;
    bool m_sceneCollision = false;
    bool m_respawn = false;
    bool m_cycle = false;
    bool m_started = false;
    float m_contactCoefficient = 1.0f;
    int m_activeCount = 0;
    std::vector<Particle> m_particles;                  // the pool; its size is the allocated count
    std::vector<int> m_moveMs;                          // ms each particle moves by in this step
    bool m_textured = true;                             // quads; false for model particles
    int m_blendType = 0;                                // 0 alpha, 1 screen, 2 multiply
    ParticleFieldSource* m_fieldSource = nullptr;       // not owned
    std::vector<float> m_texCoords;                     // 4 x 2 floats a particle
    std::vector<float> m_colors;                        // COLOR_FLOATS a particle
    std::vector<float> m_vertices;                      // 4 x 3 floats a particle
    std::vector<unsigned> m_indices;                    // 4 a particle
    int m_vertexBuffer = -1;
    int m_texCoordBuffer = -1;
    int m_colorBuffer = -1;
    int m_indexBuffer = -1;
    bool m_colorsChanged = true;                        // the colour buffer must be uploaded
    bool m_cantSlowDown = false;
    bool m_gravity = false;
    std::vector<BasicModelBase*> m_models;              // one ModelManager reference each; an entry may be null
    std::vector<int> m_materialIds;                     // one material reference each
    UScene* m_physicsScene = nullptr;                   // not owned
    SceneNode* m_generatorNode = nullptr;               // not owned
    BasicModelBase* m_generatorModel = nullptr;
    bool m_ownsGeneratorModel = false;                  // the generator model holds a reference
};
