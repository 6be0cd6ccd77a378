/*
 * Puts particle effects into the scene graph in two ways. A particle node copies its instance from
 * a definition through the particle manager, passes it the node's world matrix, and gives it back
 * on replacement or destruction. The manager is not owned, so it must outlive the instance the
 * node holds. The smoke node works without that manager: BuildSmoke fills a mesh once from the
 * node's own random sequence and hangs it on a child leaf. Start point, velocity, start time and
 * life lie in the vertices for the shader effect to use.
 */
#include "libvorrel/scene/particles/SceneParticleNode.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/materials/ProgramParameter.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/particles/ParticleInterface.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cmath>

namespace {

// Kind-flag bits that particle systems (82) and groups (146) carry.
constexpr int PARTICLE_KIND_BITS = 0x02 | 0x10;

bool IsParticleKind(const BasicModelBase* model)
{
    // The mask passes a kind with either bit, so the two equality tests decide. SetSource relies
    // on this answer for its static_cast to ParticleInterface.
    return model && (model->GetKind() & PARTICLE_KIND_BITS) != 0 &&
           (model->GetKind() == BasicModelBase::KIND_PARTICLE ||
            model->GetKind() == BasicModelBase::KIND_PARTICLE_GROUP);
}

// Position, first texture coordinates, normal, none, second texture coordinates.
const int SMOKE_LAYOUT[7] = {3, 2, 3, 0, 2, 0, 0};
// The sum of the layout counts, 3 + 2 + 3 + 0 + 2; the vertex array in BuildSmoke must keep the
// same order and size.
constexpr int SMOKE_VERTEX_FLOATS = 10;

const char* const SMOKE_EFFECT = "prtSmoke1";
const char* const SMOKE_TEXTURE = "Share/Textures/Particles/PrtTest.dds";
const char* const SMOKE_CURVES = "Share/Textures/Particles/CurveSet01.tga";

void ClearOnSubtree(SceneNode* node, unsigned bits)
{
    node->SetFlags(bits, false, true);
    node->SetMaterialOverride(false, true);
}

// The shared material of every smoke (a new entry has no reference yet): blended by alpha, the particle texture on stage 0 and the
// colour curves on stage 1, the timer for the shader's ages.
int SmokeMaterial(MaterialManager* materials)
{
    if (!materials)
        return -1;
    Material material;
    material.name = "prtSmoke1";
    ProgramManager* programs = Material::GetDefaultProgramManager();
    const int effect = programs ? programs->GetEffectId(SMOKE_EFFECT) : -1;
    // Without the effect the material is still created, just with no effect added.
    if (effect != -1)
        material.AddEffect(effect);
    const float timer = 0.0f;
    material.SetParameter("timer", PS_TIME, PT_FLOAT, 1, &timer);
    const int stage0 = material.AddTextureStage(SMOKE_TEXTURE, 0, false, true, false);
    const int stage1 = material.AddTextureStage(SMOKE_CURVES, 0, false, false, false);
    // The sampler parameters hold the stage indices returned above, so the stages have to be added
    // first.
    material.SetParameter("Texture0", PS_VALUE, PT_SAMPLER_2D, 1, &stage0);
    material.SetParameter("Texture1", PS_VALUE, PT_SAMPLER_2D, 1, &stage1);
    material.blendMode = BM_DEFAULT;
    material.twoSided = 1;
    return materials->CreateMaterial(material, false);
}

}

// --- the particle node ----------------------------------------------------------------------------

SceneParticleNode::SceneParticleNode(ParticleManager* particles) : m_particles(particles)
{
    m_type = TYPE_PARTICLE;
}

SceneParticleNode::SceneParticleNode(const SceneParticleNode& other) : SceneNode(other), m_particles(other.m_particles)
{
    // Without a source instance or a manager the copy starts with a null system.
    if (other.m_system && m_particles)
        m_system = static_cast<ParticleInterface*>(m_particles->CopyParticle(other.m_system, true));
}

SceneParticleNode::~SceneParticleNode()
{
    ReleaseSystem();
}

void SceneParticleNode::ReleaseSystem()
{
    if (!m_system)
        return;
    if (m_particles)
        m_particles->ReleaseParticle(m_system);
    // Nulling the pointer makes a repeated call do nothing.
    m_system = nullptr;
}

SceneNode* SceneParticleNode::Clone() const
{
    return new SceneParticleNode(*this);
}

int SceneParticleNode::SetSourceFile(const char* name)
{
    if (!m_particles)
        return -1;
    BasicModelBase* definition = m_particles->LoadParticle(name, false, false);
    if (!definition)
        return -1;
    SetSource(definition);
    // Released only after SetSource has made its own instance, because the definition must stay
    // valid while it is copied.
    m_particles->ReleaseParticle(definition);
    return 0;
}

void SceneParticleNode::SetSource(BasicModelBase* source)
{
    if (!IsParticleKind(source))
        return;
    auto* definition = static_cast<ParticleInterface*>(source);
    if (!m_particles)
        m_particles = definition->GetParticleManager();
    if (!m_particles)
        return;
    if (m_system) {
        // Taken out of the BSP while m_box still describes the old instance; the new box is
        // assigned further down.
        RemoveFromBSP(false);
        m_particles->ReleaseParticle(m_system);
        m_system = nullptr;
    }
    m_system = static_cast<ParticleInterface*>(m_particles->CopyParticle(definition, true));
    // If the copy fails, the node is left without a system, as the old one is already gone.
    if (!m_system)
        return;
    m_recullMask = ALL_VIEWS;
    m_interName = m_system->GetName() ? m_system->GetName() : "";
    m_box = m_system->GetBoundingBox();
    if (!HasFlag(FLAG_BSP_OBJECT)) {
        m_flags |= FLAG_BSP_OBJECT;
        InsertIntoBSP(false);
    }
    for (SceneNode* child : m_children)
        child->SetBSPObject(true, true);
    SetFlags(FLAG_OPAQUE, false, true);
    // Before the node has a world matrix there is nothing to pass on; OnWorldMatrixChanged
    // delivers it later.
    if (m_world)
        m_system->SetWorldMatrix(m_world);
}

void SceneParticleNode::OnWorldMatrixChanged()
{
    if (m_system)
        m_system->SetWorldMatrix(m_world);
}

MemoryUsageReport& SceneParticleNode::ReportMemory(MemoryUsageReport& report) const
{
    SceneNode::ReportMemory(report);
    report.Add(static_cast<uint32_t>(sizeof(m_system)), "SceneParticleNode");
    if (m_system)
        m_system->ReportMemory(report);
    return report;
}

// --- the smoke node -------------------------------------------------------------------------------

SceneSystemNode::SceneSystemNode()
{
    m_type = TYPE_PARTICLE_SYSTEM;
    SetBSPObject(true, false);
    ClearOnSubtree(this, FLAG_FRUSTUM_CULLED);
    SetName("prtSys", false);
}

SceneSystemNode::~SceneSystemNode() = default;

int SceneSystemNode::RandomDraw()
{
    // Unsigned arithmetic wraps modulo 2^32. The result is bits 16 to 30 of the new state: from
    // state 1 it becomes 2745024, and the first draw is 41.
    m_random = m_random * 214013u + 2531011u;
    return (static_cast<int32_t>(m_random) >> 16) & 32767;
}

void SceneSystemNode::RandomDirection(float& x, float& y, float& z)
{
    // The sine of theta is u itself, so z is uniform in -1..1, which together with a uniform angle
    // phi spreads the directions evenly over the sphere. A draw of 0 gives z = -1, a draw of 32767
    // gives z = 1. Two draws are used, height first.
    const float u = static_cast<float>(RandomDraw()) * (2.0f / 32767.0f) - 1.0f;
    const float theta = std::asin(u);
    const float phi = (static_cast<float>(RandomDraw()) * (2.0f / 32767.0f) - 1.0f) * 3.141593f;
    z = std::sin(theta);
    x = std::sin(phi) * std::cos(theta);
    y = std::cos(phi) * std::cos(theta);
}

void SceneSystemNode::BuildSmoke(const SmokeDescription& description)
{
    const SceneResources resources = SceneResources::Get();
    SceneNode* made = m_scene ? m_scene->CreateNodeOfType(TYPE_MODEL_LEAF) : new SceneModelLeaf;
    auto* leaf = static_cast<SceneModelLeaf*>(made);
    m_meshLeaf = leaf;
    leaf->SetBSPObject(true, true);
    // The constructor cleared this flag before the leaf existed, so the leaf needs its own call.
    ClearOnSubtree(leaf, FLAG_FRUSTUM_CULLED);

    MeshBase* mesh = resources.meshes ? resources.meshes->CreateMesh(0, 0) : nullptr;
    if (mesh) {
        mesh->SetVertexType(SMOKE_LAYOUT);
        mesh->SetName("particleMesh");
        mesh->ReserveVertices(SMOKE_VERTICES);
        mesh->AllocGroups(1);
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.indexSize = 2;
        group.Resize(SMOKE_INDICES);

        const Vector3& p = description.position;
        float t = 0.0f;
        int index = 0;
        // Each quad takes eight draws in a fixed order: direction and distance of the start point,
        // direction and size of the velocity, start time, life. Reordering them changes every
        // smoke built from the same state.
        for (int g = 0; g < SMOKE_VERTICES; g += 4) {
            float dx, dy, dz;
            RandomDirection(dx, dy, dz);
            float r = static_cast<float>(RandomDraw()) / 32767.0f * 10.0f;
            const float position[3] = {p.x + dx * r, p.y + dy * r, p.z + dz * r};
            RandomDirection(dx, dy, dz);
            r = static_cast<float>(RandomDraw()) / 32767.0f * 10.0f;
            // The added 30 makes all particles rise: the z velocity lies between 20 and 40.
            const float velocity[3] = {dx * r, dy * r, dz * r + 30.0f};
            // Start times step by 0.02 per quad with a jitter of up to 0.016 either way, so
            // neighbours can swap order. The last quad starts around 0.98.
            const float start = (static_cast<float>(RandomDraw()) * 2.0f / 32767.0f - 1.0f) * 0.016f + t;
            const float life = static_cast<float>(RandomDraw()) / 32767.0f * 5.0f + 7.0f;
            for (int k = 0; k < 4; ++k) {
                // All four corners share one position, so the quad has no area in the mesh; only
                // the texture coordinates, from (-0.5, -0.5) to (0.5, 0.5), tell the corners
                // apart.
                const float vertex[SMOKE_VERTEX_FLOATS] = {position[0], position[1], position[2],
                                                           (k & 1) ? 0.5f : -0.5f, k >= 2 ? 0.5f : -0.5f,
                                                           velocity[0], velocity[1], velocity[2], start, life};
                mesh->AddVertex(vertex);
            }
            t += 0.02f;
            // Two triangles of equal winding share the diagonal from corner 0 to corner 3. The
            // second quad gives 4, 6, 7, 4, 7, 5.
            const int quad[6] = {g, g + 2, g + 3, g, g + 3, g + 1};
            for (int q : quad)
                group.SetIndex(index++, static_cast<uint32_t>(q));
        }
        mesh->SetGroupMove(group, 0);
        mesh->ReleaseBuffers();
        // Practically never culled.
        const float low[3] = {p.x - 1000.0f, p.y - 1000.0f, p.z - 1000.0f};
        const float high[3] = {p.x + 1000.0f, p.y + 1000.0f, p.z + 1000.0f};
        // Emptied first so that the box is exactly the two corners below. The vertices hold only
        // start points within 10 of the centre, while a constant speed of 40 over a life of 12
        // would carry a particle 480 away.
        mesh->EmptyBoundingBox();
        mesh->GrowBoundingBox(low);
        mesh->GrowBoundingBox(high);
    }

    const int material = SmokeMaterial(resources.materials);
    if (material != -1)
        leaf->SetMaterial(material);   // the leaf's reference is the material's only one
    if (mesh)
        leaf->SetMesh(mesh, resources.meshes);
    // The leaf is attached even when the mesh or material could not be made.
    AddChild(leaf, nullptr);
}
