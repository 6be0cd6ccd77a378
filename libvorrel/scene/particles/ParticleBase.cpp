/*
 * Runs a particle system: it holds the definition (phases, fields, distributions, models,
 * materials) and a pool of particles simulated from it. Reset rebuilds the pool, starts it and
 * runs it ahead; after that Advance cuts the elapsed time into calls of Step. A step moves the
 * clock, emits particles, refreshes the active forces and attractors, then ages, recolours,
 * resizes and moves the particles. The first m_activeCount entries of m_particles are those born
 * so far, dead ones included, and m_colors runs parallel to the pool. Models and materials are
 * held by reference counts, taken when added and given back in ReleaseResources.
 */
#include "libvorrel/scene/particles/ParticleBase.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/materials/MaterialSource.h"
#include "libvorrel/render/model/ModelManager.h"
#include "olk/Random.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {
const float BOX_HALF_SIZE = 10.0f;
const float UNIT_RANDOM = 1.0f / 32767.0f;

float UniformRandom()
{
    return static_cast<float>(olk::Rand()) * UNIT_RANDOM;
}

// (end - start) / span, or 0 for an empty span so that no infinity reaches a curve.
float Rate(float startValue, float endValue, float span)
{
    return span != 0.0f ? (endValue - startValue) / span : 0.0f;
}

// A time in milliseconds computed in floating point, held to the range of an int (NaN gives 0): a
// file's sigma or start delta can be far larger than any time the system keeps.
int SaturateToInt(double ms)
{
    // Every comparison with NaN is false, so the negated test catches NaN along with values at or
    // below INT_MIN. Both limits are exact in a double, which a float could not offer for INT_MAX.
    if (!(ms > static_cast<double>(INT_MIN)))
        return ms != ms ? 0 : INT_MIN;
    if (ms >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(ms);
}

// Open at the start and closed at the end, so of two adjoining spans 0 to 0.5 and 0.5 to 1, only
// the first holds 0.5. A time of exactly 0 is outside a span that starts at 0, which is why
// CreateParticle sets the birth colour and size itself.
bool Encloses(float start, float end, float t)
{
    return start < t && t <= end;
}
}

ParticleBase::ParticleBase(ModelManager* owner) : ParticleInterface(owner, KIND_PARTICLE)
{
    // Must come first, because Clear also writes the flags assigned below. It does not touch
    // m_box, so the starting cube of 10 units each way has to be set here.
    Clear();
    m_box.max.Set(BOX_HALF_SIZE, BOX_HALF_SIZE, BOX_HALF_SIZE);
    m_box.min.Set(-BOX_HALF_SIZE, -BOX_HALF_SIZE, -BOX_HALF_SIZE);
    m_textured = true;
    m_emitting = true;
    m_colorsChanged = true;
    m_cantSlowDown = false;
}

ParticleBase::~ParticleBase()
{
    ReleaseResources();
}

void ParticleBase::ReleaseResources()
{
    // The particles go first, while the system's other resources are still held. The lists are
    // emptied afterwards, so a second call, such as the destructor's after Clear, gives no
    // reference back twice.
    FreeParticles();
    MaterialSource* materials = m_manager ? m_manager->GetMaterialManager() : nullptr;
    if (materials)
        for (int id : m_materialIds)
            materials->Release(id, false);
    m_materialIds.clear();
    if (m_manager) {
        for (BasicModelBase* model : m_models)
            if (model)
                m_manager->ReleaseModel(model, false);
        // The generator model goes back to the manager only if this system owns it; otherwise the
        // pointer is just dropped.
        if (m_ownsGeneratorModel && m_generatorModel)
            m_manager->ReleaseModel(m_generatorModel, false);
    }
    m_models.clear();
    m_generatorModel = nullptr;
    m_ownsGeneratorModel = false;
}

// Leaves m_activeCount alone. A caller that keeps using the object must set it to 0, as Clear and
// Reallocate do, because the loops over active particles index the pool without a size check.
void ParticleBase::FreeParticles()
{
    for (int i = 0; i < static_cast<int>(m_particles.size()); ++i)
        ReleaseParticlePhysics(i);
    m_particles.clear();
    m_colors.clear();
    ReleaseDrawingBuffers();   // the blocks go back to the vertex-array manager
}

void ParticleBase::AllocateParticles()
{
    // A negative count from a definition gives an empty pool instead of a huge unsigned size.
    const int count = std::max(m_particleCount, 0);
    m_particles.assign(count, Particle());
    m_colors.assign(static_cast<size_t>(count) * COLOR_FLOATS, 1.0f);
}

void ParticleBase::Clear()
{
    ReleaseResources();
    m_texCoords.clear();
    m_vertices.clear();
    m_indices.clear();
    // The handles are overwritten only after ReleaseResources has used them to release the drawing
    // buffers.
    m_vertexBuffer = m_texCoordBuffer = m_colorBuffer = m_indexBuffer = -1;
    m_pathPoints.clear();
    m_pathParameters.clear();
    m_attractors.clear();
    m_forces.clear();
    m_colorPhases.clear();
    m_sizePhases.clear();
    m_planes.clear();
    m_spheres.clear();
    m_externalNames.clear();
    m_activeAttractors.clear();

    m_maximalStep = 0;
    m_emitting = true;
    m_inlineDefinition = false;
    m_colorRandom = m_sizeRandom = m_colorVaries = m_sizeVaries = false;
    m_startPosition = m_startVelocity = m_startAngularVelocity = ParticleDistribution();
    m_homeIntensity = m_damping = m_angularDamping = m_drift = 0.0f;
    m_billboardAngle = m_billboardSigma = 0.0f;
    m_clip = m_clippedCount = 0;
    m_startCreation = m_endCreation = 0.0f;
    m_particleCount = 0;
    m_shape = 0;
    m_boxSize.Set(1.0f, 1.0f, 1.0f);
    m_radius = m_length = 1.0f;
    m_time = m_endTime = m_startTime = m_startTimeDelta = m_lifeTime = 0;
    // -1 stands for no limit on cycling. Step counts down other values, and 0 means the cycling
    // time has run out.
    m_duration = -1;
    m_lifeSigma = 0.0f;
    m_mass = 1.0f;
    m_massSigma = 0.0f;
    m_stepForce.Set(0.0f, 0.0f, 0.0f);
    m_worldMatrix.reset();
    m_inverseWorldMatrix.reset();
    m_inverseStale = false;
    m_emitterMatrix.reset();
    m_previousEmitterMatrix.reset();
    m_alwaysRecomputeBox = m_sceneCollision = m_respawn = m_cycle = m_started = false;
    m_contactCoefficient = 1.0f;
    m_activeCount = 0;
    m_textured = true;
    m_blendType = 0;
    m_fieldSource = nullptr;
    m_colorsChanged = false;
    m_cantSlowDown = m_gravity = false;
    m_physicsScene = nullptr;
    m_generatorNode = nullptr;
}

// Returns the system to time 0 with a fresh, unborn pool while the definition stays as it is. The
// pool is sized before CreateBuffers, and with m_started false the next Step calls Start.
void ParticleBase::Reallocate()
{
    m_time = 0;
    FreeParticles();
    AllocateParticles();
    m_pathPoints.clear();
    m_pathParameters.clear();
    m_activeCount = 0;
    CreateBuffers();
    m_clippedCount = 0;
    m_started = false;
}

void ParticleBase::AddModel(BasicModelBase* model)
{
    if (model && m_manager)
        m_manager->AddRef(model);
    // A null model is still stored, so the positions that modelNumber refers to do not shift. Code
    // that reads the list tests the entry for null.
    m_models.push_back(model);
}

void ParticleBase::AddMaterial(int materialId)
{
    if (MaterialSource* materials = m_manager ? m_manager->GetMaterialManager() : nullptr)
        materials->AddRef(materialId);
    m_materialIds.push_back(materialId);
}

void ParticleBase::ReplaceMaterial(int i, int materialId)
{
    if (i < 0 || i >= static_cast<int>(m_materialIds.size()) || m_materialIds[i] == materialId)
        return;
    if (MaterialSource* materials = m_manager ? m_manager->GetMaterialManager() : nullptr) {
        // The new reference is taken before the old one is released. An unchanged id has already
        // returned above, so the counts move only on a real change.
        materials->AddRef(materialId);
        materials->Release(m_materialIds[i], false);
    }
    m_materialIds[i] = materialId;
}

// Models and materials are appended to whatever this system already holds, so the target's lists
// should be empty or the indices will not match the source. The emitter and world matrices,
// m_duration, m_emitting and m_maximalStep keep the target's own values.
void ParticleBase::CopyDefinition(const ParticleBase& other)
{
    m_externalNames = other.m_externalNames;
    for (BasicModelBase* model : other.m_models)
        AddModel(model);
    m_textured = other.m_textured;
    m_clip = other.m_clip;
    m_box = other.m_box;
    for (int id : other.m_materialIds)
        AddMaterial(id);
    m_startTime = other.m_startTime;
    m_startTimeDelta = other.m_startTimeDelta;
    m_endTime = other.m_endTime;
    m_startPosition = other.m_startPosition;
    m_startVelocity = other.m_startVelocity;
    m_startAngularVelocity = other.m_startAngularVelocity;
    m_attractors = other.m_attractors;
    m_forces = other.m_forces;
    m_colorPhases = other.m_colorPhases;
    m_colorVaries = other.m_colorVaries;
    m_colorRandom = other.m_colorRandom;
    m_sizePhases = other.m_sizePhases;
    m_sizeVaries = other.m_sizeVaries;
    m_sizeRandom = other.m_sizeRandom;
    m_planes = other.m_planes;
    m_spheres = other.m_spheres;
    m_alwaysRecomputeBox = other.m_alwaysRecomputeBox;
    m_contactCoefficient = other.m_contactCoefficient;
    m_sceneCollision = other.m_sceneCollision;
    // The field source, physics scene and generator node are copied as references to the same
    // objects, so both systems refer to them.
    m_fieldSource = other.m_fieldSource;
    m_physicsScene = other.m_physicsScene;
    m_cantSlowDown = other.m_cantSlowDown;
    m_mass = other.m_mass;
    m_massSigma = other.m_massSigma;
    m_boxSize = other.m_boxSize;
    m_radius = other.m_radius;
    m_length = other.m_length;
    m_shape = other.m_shape;
    m_gravity = other.m_gravity;
    m_generatorNode = other.m_generatorNode;
    m_homeIntensity = other.m_homeIntensity;
    m_damping = other.m_damping;
    m_angularDamping = other.m_angularDamping;
    m_drift = other.m_drift;
    m_startCreation = other.m_startCreation;
    m_endCreation = other.m_endCreation;
    m_particleCount = other.m_particleCount;
    m_lifeTime = other.m_lifeTime;
    m_lifeSigma = other.m_lifeSigma;
    m_respawn = other.m_respawn;
    // Has to follow the copy of m_particleCount, which sizes the new pool. No particle is copied:
    // the target starts at time 0 with none born.
    Reallocate();
    m_billboardAngle = other.m_billboardAngle;
    m_billboardSigma = other.m_billboardSigma;
    m_blendType = other.m_blendType;
    m_cycle = other.m_cycle;
    m_activeAttractors.clear();
    m_stepForce.Set(0.0f, 0.0f, 0.0f);
}

int ParticleBase::GetTriangleCount() const
{
    if (m_textured)
        return m_activeCount;
    int count = 0;
    for (int i = 0; i < m_activeCount; ++i) {
        // An index outside the list or a null entry adds nothing. An empty model list still leaves
        // modelNumber at 0, so the bound has to be tested.
        const int model = m_particles[i].modelNumber;
        if (model >= 0 && model < static_cast<int>(m_models.size()) && m_models[model])
            count += m_models[model]->GetTriangleCount();
    }
    return count;
}

void ParticleBase::ReportMemory(MemoryUsageReport& report) const
{
    MemoryUsageReport base;
    BasicModelBase::ReportMemory(base);
    report.Merge(base);
    // The definition lists are counted by capacity, the memory they hold, while the pool and
    // vertex arrays below are counted by the elements in use.
    const size_t own = sizeof(ParticleBase) + m_attractors.capacity() * sizeof(ParticleAttractor) +
                       m_forces.capacity() * sizeof(ParticleForce) +
                       m_colorPhases.capacity() * sizeof(ParticleColorPhase) +
                       m_sizePhases.capacity() * sizeof(ParticleSizePhase) +
                       m_planes.capacity() * sizeof(ParticlePlane) + m_spheres.capacity() * sizeof(ParticleSphere) +
                       m_externalNames.capacity() * 8 +
                       m_activeAttractors.capacity() * sizeof(ParticleActiveAttractor) +
                       m_materialIds.capacity() * sizeof(int) + m_models.capacity() * sizeof(BasicModelBase*);
    report.Add(static_cast<uint32_t>(own), "ParticleBase");
    const size_t allocated = m_particles.size() * sizeof(Particle) + m_texCoords.size() * sizeof(float) +
                             m_colors.size() * sizeof(float) + m_vertices.size() * sizeof(float) +
                             m_indices.size() * sizeof(unsigned);
    report.Add(static_cast<uint32_t>(allocated), "ParticleAlloc");
}

void ParticleBase::SetEmitterMatrix(const Matrix4* m)
{
    // The move leaves m_emitterMatrix empty, so a null argument ends with no current matrix and
    // the old one as previous; a second null clears both. Two calls with matrices give
    // CreateParticle the pair it spreads births between.
    m_previousEmitterMatrix = std::move(m_emitterMatrix);
    if (m)
        m_emitterMatrix = std::make_unique<Matrix4>(*m);
}

void ParticleBase::SetWorldMatrix(const Matrix4* m)
{
    if (m)
        m_worldMatrix = std::make_unique<Matrix4>(*m);
    else
        m_worldMatrix.reset();
    // Every change to the world matrix has to mark the inverse stale, or an inverse of the earlier
    // placement would stay in use.
    m_inverseStale = true;
}

void ParticleBase::MultiplyWorldMatrix(const Matrix4* m)
{
    if (!m)
        return;
    if (m_worldMatrix)
        m_worldMatrix->PreMultiply(*m);
    else
        m_worldMatrix = std::make_unique<Matrix4>(*m);
    m_inverseStale = true;
}

// Changes the current placement only. The previous one is kept, so repeated multiplications do not
// shift the pair as SetEmitterMatrix does.
void ParticleBase::MultiplyEmitterMatrix(const Matrix4* m)
{
    if (!m)
        return;
    if (m_emitterMatrix)
        m_emitterMatrix->PreMultiply(*m);
    else
        m_emitterMatrix = std::make_unique<Matrix4>(*m);
}

bool ParticleBase::IsFinite() const
{
    // Only a non-physical system that cycles without a time limit counts as endless.
    return !(m_cycle && m_duration == -1 && !IsPhysical());
}

void ParticleBase::PreRun()
{
    // Runs only on a system still at time 0 that has a start time or a random delta, so it cannot
    // run the same system ahead twice once time has passed.
    if (m_time != 0 || (m_startTime == 0 && m_startTimeDelta == 0))
        return;
    // With a start time of 500, a delta of 200 and a random draw halfway through its range, the
    // system is run about 600 ms ahead. Advance applies m_maximalStep to this time as well.
    const float ahead = static_cast<float>(m_startTime) +
                        static_cast<float>(olk::Rand()) * static_cast<float>(m_startTimeDelta) * UNIT_RANDOM;
    Advance(SaturateToInt(ahead));
    RecomputeBoundingBox();
}

bool ParticleBase::IsFinished() const
{
    // UpdateActiveFields zeroes the clipped count in each step, so this compares the count of the
    // latest step with the whole pool and not just with the particles born.
    if (m_clip == 2 && m_clippedCount == m_particleCount)
        return true;
    if (m_cycle)
        return false;
    return m_time >= m_endTime;
}

void ParticleBase::ComputeLifetimeBoundingBox()
{
    Reset();
    // Plays the whole run in steps of 10 ms: an end time of 95 takes ten of them, at 0, 10 and so
    // on up to 90. The box is widened after each step and starts from what m_box holds after
    // Reset.
    for (int simulated = 0; simulated < m_endTime; simulated += 10) {
        Advance(10);
        GrowBoxByParticles(m_box);
    }
    // Leaves the system at its beginning again, as the loop has used up its time and particles.
    Reset();
}

void ParticleBase::Reset()
{
    m_activeAttractors.clear();
    m_stepForce.Set(0.0f, 0.0f, 0.0f);
    // The order matters: Reallocate sets the time to 0, which PreRun requires, and Start sets
    // m_started so that the steps inside PreRun do not create the first particles again.
    Reallocate();
    Start();
    PreRun();
}

void ParticleBase::Start()
{
    // With both creation times at 0 the whole pool is born at once. Otherwise nothing is born here
    // and Emit releases the particles over time.
    if (m_startCreation == 0.0f && m_endCreation == 0.0f) {
        for (int i = 0; i < m_particleCount; ++i)
            CreateParticle(i);
        m_activeCount = std::max(m_particleCount, 0);
    }
    // Follows the update of m_activeCount, since the box is built from the active particles alone.
    RecomputeBoundingBox();
    m_started = true;
}

bool ParticleBase::RecomputeBoundingBox()
{
    if (!m_alwaysRecomputeBox)
        return false;
    // An inverted box lets the first particle define both corners. If no particle is active it
    // stays inverted, and the function still returns true.
    m_box.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    m_box.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    GrowBoxByParticles(m_box);
    return true;
}

// Only widens the given box, so the caller decides whether to start from an empty one or to add to
// an earlier result. Dead particles within the active count are included.
void ParticleBase::GrowBoxByParticles(AABBox& box) const
{
    for (int i = 0; i < m_activeCount; ++i) {
        const Particle& particle = m_particles[i];
        const Vector3 centre(particle.transform.m[12], particle.transform.m[13], particle.transform.m[14]);
        Vector3 extent(particle.size, particle.size, particle.size);
        if (!m_models.empty()) {
            // The model's box gives the extent only; its own centre is not used.
            const int model = particle.modelNumber;
            if (model >= 0 && model < static_cast<int>(m_models.size()) && m_models[model]) {
                const AABBox& modelBox = m_models[model]->GetBoundingBox();
                // Half the model's width times the particle size: size 2 and a model 3 units wide
                // reach 3 units to each side. Without a usable model the reach is the full
                // particle size.
                extent.Set(particle.size * 0.5f * (modelBox.max.x - modelBox.min.x),
                           particle.size * 0.5f * (modelBox.max.y - modelBox.min.y),
                           particle.size * 0.5f * (modelBox.max.z - modelBox.min.z));
            }
        }
        box.AddCenterExtent(centre, extent);
    }
}

void ParticleBase::Advance(int ms)
{
    // Time beyond the limit is dropped, not saved for later: a limit of 50 turns a frame of 200 ms
    // into 50 ms of simulation. A limit of 0 switches this off.
    if (m_maximalStep > 0 && m_maximalStep < ms)
        ms = m_maximalStep;
    SplitIntoSteps(ms);
}

void ParticleBase::SplitIntoSteps(int ms)
{
    // Long frames are cut into nearly equal sub-steps of at most MAX_SUB_STEP; only the last one
    // brings colours and sizes up to date.
    while (ms > MAX_SUB_STEP) {
        const int n = ms / MAX_SUB_STEP;
        if (ms % MAX_SUB_STEP == 0) {
            for (int k = 0; k < n; ++k)
                Step(MAX_SUB_STEP, k == n - 1);
            return;
        }
        // The division rounds down, so the remainder can still exceed the limit and the loop runs
        // again. With a limit of 10, 29 ms gives 9 and 9, then the remaining 11 is cut into 5 and
        // 6.
        const int part = ms / (n + 1);
        for (int k = 0; k < n; ++k)
            Step(part, false);
        ms -= n * part;
    }
    Step(ms, true);
}

bool ParticleBase::AllActiveDead() const
{
    // A particle whose age equals its life still counts as alive, the same rule as in the ageing
    // pass of Step. With no active particles the answer is true.
    for (int i = 0; i < m_activeCount; ++i)
        if (m_particles[i].life >= m_particles[i].age)
            return false;
    return true;
}

void ParticleBase::Step(int ms, bool last)
{
    // Covers systems that were reallocated but never started. It comes before the early return, so
    // even a step of 0 ms creates the initial particles.
    if (!m_started)
        Start();
    if (ms == 0 || IsFinished())
        return;
    m_time += ms;
    if (m_cycle) {
        if (m_duration != -1) {
            // When the cycling time reaches 0, respawning ends here and Emit stops adding
            // particles; those still alive play on to their end.
            m_duration = std::max(m_duration - ms, 0);
            if (m_duration == 0)
                m_respawn = false;
        }
        if (m_time > m_endTime) {
            // Guards the modulo below against an end time of 0.
            if (m_endTime < 1)
                return;
            if (m_duration != 0) {
                // Keeps the overshoot: with an end time of 1000, a clock at 990 and a step of 20,
                // the new cycle starts at 10. A duration of -1 takes this branch too.
                m_time %= m_endTime;
                ResetEmission(true);
            } else {
                m_cycle = false;
                // The cycling time is over. If all particles are dead, setting the clock to the
                // end makes IsFinished true; otherwise one last, non-cycling pass gives the
                // survivors time to age.
                if (AllActiveDead()) {
                    m_time = m_endTime;
                } else {
                    m_time %= m_endTime;
                    ResetEmission(false);
                }
            }
        }
    } else if (m_time > m_endTime) {
        // Holding the clock at the end keeps the fraction below at 1 or less, so fields whose span
        // ends at 1 still apply in the last step.
        m_time = m_endTime;
    }

    // The two fractions have different bases: o is the progress through the system's run and
    // drives emission and fields, while t0 is measured against a particle's life and drives the
    // curves.
    const float o = m_endTime != 0 ? static_cast<float>(m_time) / static_cast<float>(m_endTime) : 0.0f;
    const float t0 = m_lifeTime != 0 ? static_cast<float>(m_time) / static_cast<float>(m_lifeTime) : 0.0f;
    // Emission comes before the ageing pass, so particles born in this step are also aged and
    // moved by it. The named fields must follow UpdateActiveFields, which empties the list of
    // attractors and the summed force.
    Emit(o);
    UpdateActiveFields(o);
    if (m_fieldSource)
        AddNamedFields();

    // Particles born together with the system share one evaluation of the curves.
    float sharedColor[4];
    float sharedSize = 1.0f;
    bool hasSharedColor = false;
    bool hasSharedSize = false;
    if (last) {
        if (m_colorVaries && !m_colorRandom)
            hasSharedColor = EvaluateColor(t0, 0.0f, sharedColor);
        if (m_sizeVaries && !m_sizeRandom)
            hasSharedSize = EvaluateSize(t0, 0.0f, sharedSize);
    }

    // Quads of the system's own integrator move together after the ageing pass; nothing in their
    // motion draws random numbers or looks at another particle, so the order of the two passes
    // gives the same particles as moving each one right after its ageing.
    const bool together = CanMoveQuadsTogether();
    // The scratch array only grows, so a steady particle count costs no allocation per step.
    if (together && m_moveMs.size() < static_cast<size_t>(m_activeCount))
        m_moveMs.resize(static_cast<size_t>(m_activeCount));
    const bool curves = last && (m_colorVaries || m_sizeVaries);

    for (int i = 0; i < m_activeCount; ++i) {
        // Written before anything else because dead particles leave the loop body early; without
        // it their entry would keep the time of an earlier step.
        if (together)
            m_moveMs[i] = 0;
        int elapsed = ms;
        if (m_respawn && m_emitting) {
            Particle& particle = m_particles[i];
            particle.age += ms;
            if (particle.age >= particle.life) {
                // CreateParticle overwrites the body and geometry pointers without releasing them,
                // so they have to be released first.
                ReleaseParticlePhysics(i);
                // The time since the latest rebirth, skipping whole lives that fit in the step.
                // With a life of 100, an age of 90 and a step of 230, the age becomes 320 and the
                // new particle starts at 220 % 100 = 20. It must be worked out before
                // CreateParticle replaces the age and life.
                elapsed = particle.life < 1 ? 0 : (particle.age - particle.life) % particle.life;
                CreateParticle(i);
                m_particles[i].age = elapsed;
            }
        } else {
            Particle& particle = m_particles[i];
            // Already dead and hidden by an earlier step. The entry keeps its place, because the
            // active particles are a plain prefix of the pool.
            if (particle.life < particle.age)
                continue;
            particle.age += ms;
            // Reached once per death, so the physics objects are released and the hidden colour is
            // written a single time.
            if (particle.life < particle.age) {
                ReleaseParticlePhysics(i);
                SetHiddenColor(i);
                continue;
            }
        }
        // A particle reborn exactly at the end of the step already has its birth position, colour
        // and size, so nothing is left to update.
        if (elapsed == 0)
            continue;
        if (curves)
            UpdateCurves(i, hasSharedColor ? sharedColor : nullptr, hasSharedSize ? &sharedSize : nullptr);
        if (together)
            m_moveMs[i] = elapsed;
        else
            MoveParticle(i, elapsed);
    }
    if (together)
        MoveQuads(m_moveMs.data());
}

void ParticleBase::Emit(float o)
{
    if (!m_emitting || o < m_startCreation || m_duration == 0)
        return;
    const int count = std::max(m_particleCount, 0);
    int target = count;
    if (o < m_endCreation) {
        // The target counts from time 0, not from the start of the emission span.
        const double span = static_cast<double>(m_endCreation) - m_startCreation;
        // With creation from 0.25 to 0.75 and 100 particles, the span is 0.5: the target is 50 as
        // soon as o reaches 0.25 and 100 at 0.5. Rounding up gives the first particle at the
        // smallest positive o, and the minimum keeps the target within the pool.
        if (span > 0.0)
            target = static_cast<int>(std::min<double>(std::ceil(o * static_cast<double>(count) / span), count));
    }
    for (int i = m_activeCount; i < target; ++i)
        CreateParticle(i);
    // The count never shrinks here. After a cycle wraps, o is small and the target may lie below
    // the particles already born.
    m_activeCount = std::max(m_activeCount, target);
}

void ParticleBase::UpdateActiveFields(float o)
{
    m_activeAttractors.clear();
    m_clippedCount = 0;
    for (const ParticleAttractor& attractor : m_attractors) {
        if (!Encloses(attractor.startTime, attractor.endTime, o))
            continue;
        const float d = o - attractor.startTime;
        ParticleActiveAttractor active;
        // Rates are per unit of the run's fraction and count from the start of the span. An
        // intensity of 2 with a rate of 4 and a start of 0.25 has grown to 4 when o is 0.75.
        active.position.Set(attractor.startPosition.x + d * attractor.positionRate.x,
                            attractor.startPosition.y + d * attractor.positionRate.y,
                            attractor.startPosition.z + d * attractor.positionRate.z);
        active.intensity = attractor.startIntensity + d * attractor.intensityRate;
        m_activeAttractors.push_back(active);
    }
    m_stepForce.Set(0.0f, 0.0f, 0.0f);
    for (const ParticleForce& force : m_forces) {
        if (!Encloses(force.startTime, force.endTime, o))
            continue;
        const float d = o - force.startTime;
        // Forces whose spans overlap add up to one vector, whereas attractors stay separate
        // entries because each has its own position.
        m_stepForce.x += force.startVector.x + d * force.vectorRate.x;
        m_stepForce.y += force.startVector.y + d * force.vectorRate.y;
        m_stepForce.z += force.startVector.z + d * force.vectorRate.z;
    }
}

// The first phase that encloses t decides, so the order in which phases were added matters where
// they overlap. If none does, rgba is left unwritten and the result is false.
bool ParticleBase::EvaluateColor(float t, float blend, float rgba[4]) const
{
    for (const ParticleColorPhase& phase : m_colorPhases) {
        if (!Encloses(phase.start, phase.end, t))
            continue;
        const float d = t - phase.start;
        for (int c = 0; c < 3; ++c) {
            const float low = phase.minStartColor[c] + d * phase.minColorRate[c];
            rgba[c] = low;
            // The blend picks a point between the low and high curves: 0.2 and 0.6 with a blend of
            // 0.5 give 0.4.
            if (m_colorRandom)
                rgba[c] = low + (phase.maxStartColor[c] + d * phase.maxColorRate[c] - low) * blend;
        }
        const float lowAlpha = phase.minStartAlpha + d * phase.minAlphaRate;
        rgba[3] = lowAlpha;
        if (m_colorRandom)
            rgba[3] = lowAlpha + (phase.maxStartAlpha + d * phase.maxAlphaRate - lowAlpha) * blend;
        return true;
    }
    return false;
}

bool ParticleBase::EvaluateSize(float t, float blend, float& size) const
{
    for (const ParticleSizePhase& phase : m_sizePhases) {
        if (!Encloses(phase.start, phase.end, t))
            continue;
        const float d = t - phase.start;
        const float low = phase.minStart + d * phase.minRate;
        // For a phase from 0.5 with a low start of 1 and a rate of 2, t = 0.75 gives 1.5. When no
        // phase matches, the caller's size is not changed.
        size = m_sizeRandom ? low + (phase.maxStart + d * phase.maxRate - low) * blend : low;
        return true;
    }
    return false;
}

void ParticleBase::UpdateCurves(int i, const float* sharedColor, const float* sharedSize)
{
    Particle& particle = m_particles[i];
    // With no life variation, a particle as old as the system's clock has the same age fraction as
    // the t0 used in Step, so the value computed there fits it exactly.
    const bool shared = particle.age == m_time && m_lifeSigma == 0.0f;
    const float t = particle.life != 0 ? static_cast<float>(particle.age) / static_cast<float>(particle.life) : 0.0f;
    if (m_colorVaries) {
        float rgba[4];
        bool found = false;
        if (shared) {
            if (sharedColor) {
                std::copy(sharedColor, sharedColor + 4, rgba);
                found = true;
            }
        } else {
            found = EvaluateColor(t, particle.colorBlend, rgba);
        }
        if (found) {
            ApplyBlendType(rgba);
            SetParticleColor(i, rgba);
        }
    }
    if (m_sizeVaries) {
        if (shared) {
            if (sharedSize)
                particle.size = *sharedSize;
        } else {
            EvaluateSize(t, particle.sizeBlend, particle.size);
        }
    }
}

void ParticleBase::ApplyBlendType(float rgba[4]) const
{
    if (!m_textured)
        return;
    // Folds alpha into the colour for textured quads and sets alpha to 1. With type 1, (1, 0.5, 0,
    // 0.5) becomes (0.5, 0.25, 0, 1); with type 2 each component is scaled by 1 - alpha, so 0.8 at
    // alpha 0.25 becomes 0.6.
    if (m_blendType == 1) {
        for (int c = 0; c < 3; ++c)
            rgba[c] *= rgba[3];
        rgba[3] = 1.0f;
    } else if (m_blendType == 2) {
        for (int c = 0; c < 3; ++c)
            rgba[c] *= 1.0f - rgba[3];
        rgba[3] = 1.0f;
    }
}

void ParticleBase::SetParticleColor(int i, const float rgba[4])
{
    float* corners = &m_colors[static_cast<size_t>(i) * COLOR_FLOATS];
    // A quad has four corners with a colour of their own, so the same four floats are written four
    // times.
    for (int corner = 0; corner < 4; ++corner)
        std::copy(rgba, rgba + 4, corners + corner * 4);
    m_colorsChanged = true;
}

void ParticleBase::SetHiddenColor(int i)
{
    // Written directly, without ApplyBlendType, so alpha stays 0. Type 2 on textured quads hides
    // with white, the other cases with black.
    const float grey = m_textured && m_blendType == 2 ? 1.0f : 0.0f;
    const float hidden[4] = {grey, grey, grey, 0.0f};
    SetParticleColor(i, hidden);
}

void ParticleBase::CreateParticle(int i)
{
    // Builds the pool on demand when a particle is requested before Reallocate has run. Buffers
    // are made here only for textured systems that lack vertices or indices.
    if (m_particles.empty() || m_colors.empty()) {
        const bool noParticles = m_particles.empty();
        if (noParticles)
            m_particles.assign(std::max(m_particleCount, 0), Particle());
        if (m_colors.empty())
            m_colors.assign(m_particles.size() * COLOR_FLOATS, 1.0f);
        if (noParticles && m_textured && (m_vertices.empty() || m_indices.empty()))
            CreateBuffers();
    }
    // Applies when m_particleCount was raised after the pool was built. The buffers are sized for
    // the pool, so they are created again.
    if (i >= static_cast<int>(m_particles.size()) && m_particleCount > static_cast<int>(m_particles.size())) {
        // Growing keeps the particles born so far.
        m_particles.resize(std::max(m_particleCount, 0));
        m_colors.resize(m_particles.size() * COLOR_FLOATS, 1.0f);
        CreateBuffers();
    }
    if (i < 0 || i >= static_cast<int>(m_particles.size()))
        return;   // beyond the pool: callers keep below the particle count

    Particle& particle = m_particles[i];
    particle.inverseMass = 1.0f;
    particle.contact = false;
    particle.transform = MATRIX4_IDENTITY;

    Vector3 position = SampleDistribution(i, m_startPosition);
    if (m_emitterMatrix && m_previousEmitterMatrix) {
        // Spread between the emitter's previous and current placement.
        const float r = UniformRandom();
        Vector3 now;
        Vector3 before;
        m_emitterMatrix->TransformPoint(position, now);
        m_previousEmitterMatrix->TransformPoint(position, before);
        // One random weight serves all three axes, so the point lies on the line between both
        // placements: 0 before and 10 now with r = 0.25 gives 2.5. This fills the gaps a fast
        // emitter would leave.
        position.Set(r * now.x + (1.0f - r) * before.x, r * now.y + (1.0f - r) * before.y,
                     r * now.z + (1.0f - r) * before.z);
    } else if (m_emitterMatrix) {
        m_emitterMatrix->TransformPoint(position);
    }
    particle.transform.SetTranslation(position);
    // Taken after the emitter transform, so it is the actual birth point. The velocities below are
    // not turned by the emitter matrix here.
    particle.home = position;
    particle.velocity = SampleDistribution(i, m_startVelocity);
    particle.angularVelocity = SampleDistribution(i, m_startAngularVelocity);

    particle.age = 0;
    particle.angle = 0.0f;
    particle.angleSpeed = GaussianRandom(m_billboardSigma);
    particle.life = m_lifeTime;
    // At least 1 ms, which keeps the modulo in Step valid: a life of 1000 with a random offset of
    // -1200 would otherwise give -200. The sum is made in double so that large times stay exact.
    if (m_lifeSigma != 0.0f)
        particle.life = std::max(SaturateToInt(static_cast<double>(m_lifeTime) + GaussianRandom(m_lifeSigma)), 1);
    float mass = m_mass;
    if (m_massSigma != 0.0f) {
        const float varied = m_mass + GaussianRandom(m_massSigma);
        // A random mass that is zero or negative is discarded and the defined mass is kept.
        if (varied > 0.0f)
            mass = varied;
    }
    // A massless definition would give an infinite inverse mass: it moves like the unit mass.
    particle.inverseMass = mass != 0.0f ? 1.0f / mass : 1.0f;
    // Each blend is drawn once per birth and kept, so a particle follows one steady path between
    // the two curves instead of flickering from step to step.
    if (m_sizeRandom)
        particle.sizeBlend = UniformRandom();
    if (m_colorRandom)
        particle.colorBlend = UniformRandom();

    const int choices = m_textured ? static_cast<int>(m_materialIds.size()) : static_cast<int>(m_models.size());
    // Indexes the materials for textured quads and the models otherwise. With fewer than two
    // choices no random number is drawn, and 0 is stored even if the list is empty.
    particle.modelNumber = choices >= 2 ? olk::Rand() % choices : 0;

    float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SetParticleColor(i, rgba);
    // Sets the birth colour from the first phase that starts exactly at 0; without one the
    // particle stays white. When the colour does not vary, UpdateCurves never touches it, so this
    // value lasts for the particle's whole life.
    for (const ParticleColorPhase& phase : m_colorPhases) {
        if (phase.start != 0.0f)
            continue;
        for (int c = 0; c < 3; ++c)
            rgba[c] = phase.minStartColor[c];
        rgba[3] = phase.minStartAlpha;
        if (m_colorRandom) {
            for (int c = 0; c < 3; ++c)
                rgba[c] += (phase.maxStartColor[c] - phase.minStartColor[c]) * particle.colorBlend;
            rgba[3] += (phase.maxStartAlpha - phase.minStartAlpha) * particle.colorBlend;
        }
        ApplyBlendType(rgba);
        SetParticleColor(i, rgba);
        break;
    }
    particle.size = 1.0f;
    for (const ParticleSizePhase& phase : m_sizePhases) {
        if (phase.start != 0.0f)
            continue;
        particle.size = phase.minStart;
        if (m_sizeRandom)
            particle.size += (phase.maxStart - phase.minStart) * particle.sizeBlend;
        break;
    }

    // Drops the old pointers without releasing anything; a caller that reuses an entry must have
    // called ReleaseParticlePhysics before.
    particle.body = nullptr;
    particle.geometry = nullptr;
    if (m_shape >= 1 && m_shape <= 3 && m_physicsScene)
        CreateParticlePhysics(i);
    m_colorsChanged = true;
}

void ParticleBase::SetLifeTime(int ms)
{
    for (int i = 0; i < m_activeCount; ++i) {
        Particle& particle = m_particles[i];
        // With life variation each particle keeps its own offset: a life of 1100 against a common
        // 1000 becomes 600 when ms is 500. m_lifeTime is still the old value here and is replaced
        // after the loop.
        particle.life = m_lifeSigma == 0.0f ? ms : particle.life - m_lifeTime + ms;
    }
    m_lifeTime = ms;
}

// Clears the active fields and sets the cycling flag, but leaves the clock, the active count and
// the particles alone, so living particles carry on into the next cycle.
void ParticleBase::ResetEmission(bool cycle)
{
    m_cycle = cycle;
    m_activeAttractors.clear();
    m_stepForce.Set(0.0f, 0.0f, 0.0f);
}

void ParticleBase::AddColorPhase(float start, float end, const Vector4& minStart, const Vector4& minEnd,
                                 const Vector4* maxStart, const Vector4* maxEnd)
{
    const bool twoCurves = maxStart || maxEnd;
    const Vector4 white(1.0f, 1.0f, 1.0f, 1.0f);
    // If just one end of the high curve is given, the other is white. If neither is, the high
    // curve repeats the low one and no random blend is needed.
    const Vector4& highStart = twoCurves ? (maxStart ? *maxStart : white) : minStart;
    const Vector4& highEnd = twoCurves ? (maxEnd ? *maxEnd : white) : minEnd;
    auto differs = [](const Vector4& a, const Vector4& b) {
        return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
    };

    ParticleColorPhase phase;
    phase.start = start;
    phase.end = end;
    const float span = end - start;
    const float lowFrom[4] = {minStart.x, minStart.y, minStart.z, minStart.w};
    const float lowTo[4] = {minEnd.x, minEnd.y, minEnd.z, minEnd.w};
    const float highFrom[4] = {highStart.x, highStart.y, highStart.z, highStart.w};
    const float highTo[4] = {highEnd.x, highEnd.y, highEnd.z, highEnd.w};
    for (int c = 0; c < 3; ++c) {
        phase.minStartColor[c] = lowFrom[c];
        // Stored as a slope per unit of life: from 0.2 to 0.8 over a span of 0.5 gives 1.2, and
        // the evaluation only multiplies and adds.
        phase.minColorRate[c] = Rate(lowFrom[c], lowTo[c], span);
        phase.maxStartColor[c] = highFrom[c];
        phase.maxColorRate[c] = Rate(highFrom[c], highTo[c], span);
    }
    phase.minStartAlpha = lowFrom[3];
    phase.minAlphaRate = Rate(lowFrom[3], lowTo[3], span);
    phase.maxStartAlpha = highFrom[3];
    phase.maxAlphaRate = Rate(highFrom[3], highTo[3], span);

    // A second phase makes the colour vary even if it is constant, because its value can differ
    // from the first phase's.
    if (!m_colorPhases.empty() || differs(minStart, minEnd) || (twoCurves && differs(highStart, highEnd)))
        m_colorVaries = true;
    // Equal curves do not set the random flag, which lets Step evaluate the colour once for
    // particles born with the system.
    if (twoCurves && (differs(minStart, highStart) || differs(minEnd, highEnd)))
        m_colorRandom = true;
    m_colorPhases.push_back(phase);
}

void ParticleBase::AddSizePhase(float start, float end, float minStart, float minEnd, const float* maxStart,
                                const float* maxEnd)
{
    const bool twoCurves = maxStart || maxEnd;
    const float highStart = twoCurves ? (maxStart ? *maxStart : 1.0f) : minStart;
    const float highEnd = twoCurves ? (maxEnd ? *maxEnd : 1.0f) : minEnd;

    ParticleSizePhase phase;
    phase.start = start;
    phase.end = end;
    const float span = end - start;
    phase.minStart = minStart;
    phase.minRate = Rate(minStart, minEnd, span);
    phase.maxStart = highStart;
    phase.maxRate = Rate(highStart, highEnd, span);

    if (!m_sizePhases.empty() || minStart != minEnd || (twoCurves && highStart != highEnd))
        m_sizeVaries = true;
    if (twoCurves && (minStart != highStart || minEnd != highEnd))
        m_sizeRandom = true;
    m_sizePhases.push_back(phase);
}

void ParticleBase::GetStartPosition(int& kind, float p[9]) const
{
    kind = m_startPosition.kind;
    // The caller's array must have room for all nine floats, whatever the kind uses. What each one
    // means depends on the kind.
    std::copy(m_startPosition.p, m_startPosition.p + 9, p);
}

void ParticleBase::SetStartPosition(int kind, const float p[9])
{
    m_startPosition.kind = kind;
    std::copy(p, p + 9, m_startPosition.p);
}

void ParticleBase::GetStartVelocity(int& kind, float p[9]) const
{
    kind = m_startVelocity.kind;
    std::copy(m_startVelocity.p, m_startVelocity.p + 9, p);
}

void ParticleBase::SetStartVelocity(int kind, const float p[9])
{
    m_startVelocity.kind = kind;
    std::copy(p, p + 9, m_startVelocity.p);
}

// Takes the length of the distribution's central vector, not an average of speeds: a range from
// (-1, 0, 0) to (1, 0, 0) gives 0. Kinds without a case give 0 as well.
float ParticleBase::GetTypicalStartSpeed() const
{
    const float* p = m_startVelocity.p;
    Vector3 typical(0.0f, 0.0f, 0.0f);
    switch (m_startVelocity.kind) {
    case 1:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
        typical.Set(p[0], p[1], p[2]);
        break;
    case 2:
        // Kind 2 holds two opposite corners, so the centre is their average.
        typical.Set((p[0] + p[3]) * 0.5f, (p[1] + p[4]) * 0.5f, (p[2] + p[5]) * 0.5f);
        break;
    case 3:
        // Here the second triple is an offset from the first, so half of it is added: 2 with an
        // offset of 4 gives 4.
        typical.Set(p[0] + p[3] * 0.5f, p[1] + p[4] * 0.5f, p[2] + p[5] * 0.5f);
        break;
    case 4:
        // Two offsets span the area from the first point, and half of each leads to its middle.
        typical.Set(p[0] + (p[3] + p[6]) * 0.5f, p[1] + (p[4] + p[7]) * 0.5f, p[2] + (p[5] + p[8]) * 0.5f);
        break;
    default:
        break;
    }
    return typical.Length();
}
