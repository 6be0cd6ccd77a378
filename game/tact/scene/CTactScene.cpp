/*
 * Owns the tactical scene and changes it for the game: it creates the engine scene, adds and
 * deletes nodes, switches the vision mode, renders, cuts holes and fires tracers. Init creates the
 * scene first and then loads the hole shapes that MakeHole later cuts with. The current vision
 * mode ties several parts together: SetVisionMode switches the materials of the scene, OnNodeAdded
 * gives later nodes the same look, and Render picks the matching view. Methods that add or query
 * answer null, 0, -1 or an empty box when there is no scene.
 */
#include "game/tact/scene/CTactScene.h"

#include "animation/velk/ragdoll/CAnimPhysSystem.h"
#include "game/shell/app/CBasicAnimSystem.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "libvorrel/scene/particles/ParticleInterface.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/physics/PhysicsScene.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char LEVEL_PREFIX[] = "level_";
// sizeof counts the closing zero, so one is taken off: 7 - 1 = 6 characters to compare and to
// skip.
constexpr size_t LEVEL_PREFIX_LENGTH = sizeof(LEVEL_PREFIX) - 1;

// The number of a "level_" node (its leading digits; none reads as 0); false for other names.
bool LevelNumber(const SceneNode* node, long& number)
{
    const char* name = node->GetName();
    if (!name || std::strncmp(name, LEVEL_PREFIX, LEVEL_PREFIX_LENGTH) != 0)
        return false;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for one from this call.
    errno = 0;
    number = std::strtol(name + LEVEL_PREFIX_LENGTH, nullptr, 10);
    if (errno == ERANGE)
        number = number < 0 ? LONG_MIN : LONG_MAX;
    // strtol takes a sign and white space; the level number is digits only.
    const char first = name[LEVEL_PREFIX_LENGTH];
    // So "level_3b" gives 3, while "level_-2", "level_ 5" and a bare "level_" give 0.
    if (first < '0' || first > '9')
        number = 0;
    return true;
}

// Visits a node before its children. The visitor is passed by value at each step, so one that
// gathers results must capture them by reference.
template <typename Visit>
void WalkNodes(SceneNode* node, Visit visit)
{
    visit(node);
    for (SceneNode* child : node->GetChildren())
        WalkNodes(child, visit);
}

// Both factories are shared by all scenes. The fog grid factory is read in the constructor and
// must be set before the scene object is made; the smoke factory is read when GetSmokeEmitters
// first needs it.
CTactScene::SmokeEmittersFactory g_smokeEmittersFactory = nullptr;
CTactScene::FogGridFactory g_fogGridFactory = nullptr;

// Render mode 0 on the node itself and on each direct child's subtree.
void DrawWithRenderModeZero(SceneNode* node)
{
    node->SetRenderMode(0, false);
    for (SceneNode* child : node->GetChildren())
        child->SetRenderMode(0, true);
}

// Must name the same mapping that EnterVisionMode sets for the mode, or nodes added later would
// look different from those already there. The modes without a case of their own use the normal
// materials.
ZUNUScene::Mapping SelectorOf(int mode)
{
    switch (mode) {
    case CTactScene::VM_INFRA: return &ZUNUScene::MapThermal;
    case CTactScene::VM_NIGHT: return &ZUNUScene::MapNight;
    case CTactScene::VM_PSI: return &ZUNUScene::MapPsi;
    default: return &ZUNUScene::MapNormal;
    }
}

}   // namespace

SceneNode* IntersectSegmentAll(UScene* scene, const Vector3& start, const Vector3& end, Vector3* outPoint,
                               int* outIndex)
{
    // Without a scene the index is set to -1 and outPoint is left as it was. outIndex must not be
    // null.
    if (!scene) {
        *outIndex = -1;
        return nullptr;
    }
    Vector3 scratch(0.0f, 0.0f, 0.0f);
    return scene->IntersectSegmentList(start, end, outPoint, &scratch, outIndex, 1);
}

CTactScene::CTactScene()
    : m_fogGrid(g_fogGridFactory ? g_fogGridFactory() : nullptr)
{
    // Covers both a missing factory and a factory that returns null.
    if (!m_fogGrid)
        m_fogGrid = std::make_unique<CTactFogGrid>();
}

void CTactScene::SetSmokeEmittersFactory(SmokeEmittersFactory factory)
{
    g_smokeEmittersFactory = factory;
}

void CTactScene::SetFogGridFactory(FogGridFactory factory)
{
    g_fogGridFactory = factory;
}

CTactScene::~CTactScene()
{
    // The hole models were acquired from m_models, so the manager must still be alive here.
    for (BasicModelBase*& model : m_holeModels)
        if (model && m_models)
            m_models->ReleaseModel(model, true);
    for (auto& tree : m_holeBSP)
        tree.reset();
    // The factory was given a reference to this object, so the emitters go while the object is
    // still whole.
    m_smokeEmitters.reset();
    m_fogGrid.reset();
}

// --- life cycle and rendering -------------------------------------------------------------------

void CTactScene::Init(CTactGame* game, bool effects)
{
    m_effectsEnabled = effects;
    m_game = game;
    CreateScene(effects);
    // Needs the scene made just above: without one it returns at once and no hole can be cut.
    LoadHoleModels();
}

void CTactScene::CreateScene(bool effects)
{
    auto* scene = new ZUNUScene();
    delete m_scene;
    m_scene = scene;
    if (effects)
        scene->CreateFxMaterials();
    scene->SetColorModifierCount(1);
    scene->SetColorModifier(0, 0, nullptr);
    scene->SetName("SceneObject");
    // Set directly, not through SetVisionMode: the new scene has nothing to leave or to switch
    // yet.
    m_visionMode = VM_NORMAL;
}

// Writes a mask into the vertex colours of the optimized meshes: 1 for vertices inside the area's
// x and y range, 0 outside. The area's own height is not used; z just has to lie within 10000 of
// zero. Meshes without a colour get one, and their materials get the "defaultColor" effect.
void CTactScene::MarkMinimapArea(const AABBox& area)
{
    UScene* scene = GetScene();
    if (!scene)
        return;
    MaterialManager* materials = SceneResources::Get().materials;
    ProgramManager* programs = materials ? materials->GetProgramManager() : nullptr;
    // With -1 the materials are left alone, but the vertex colours are still written.
    const int effect = programs ? programs->GetEffectId("defaultColor") : -1;
    std::vector<OptimizedMeshEntry>& meshes = scene->GetOptimizedMeshes();
    bool movedBuckets = false;
    for (size_t index = 0; index < meshes.size(); ++index) {
        OptimizedMeshEntry& entry = meshes[index];
        MeshBase* mesh = entry.mesh;
        if (!mesh)
            continue;
        mesh->RecomputeBoundingBox();
        if (mesh->GetVertexTypeCount(VC_COLOUR) == 0) {
            int layout[VC_COUNT];
            // SetVertexType takes the whole layout, so the present counts are copied and just the
            // colour is changed. The colour offset is read further down because this may move it.
            for (int c = 0; c < VC_COUNT; ++c)
                layout[c] = mesh->GetVertexTypeCount(c);
            layout[VC_COLOUR] = 4;
            mesh->SetVertexType(layout);
        }
        // A material that already has the effect is skipped, so marking a second area makes no
        // further variants.
        if (materials && effect >= 0 && entry.materialId >= 0 && !materials->HasEffect(entry.materialId, effect, false)) {
            Material material(materials->GetTextureManager());
            if (materials->GetMaterial(material, entry.materialId)) {
                material.AddEffect(effect);
                // A created entry holds no reference: the mesh entry takes its own.
                const int variant = materials->CreateMaterial(material, false);
                const int old = entry.materialId;
                bool moved = false;
                // The face tree keeps its meshes in buckets by material: the mesh moves along.
                if (variant >= 0 && scene->GetBuckets() && old < scene->GetBucketCount()) {
                    const std::vector<int>& bucket = scene->GetBuckets()[old];
                    // The bucket holds mesh indices, but the move wants a place in the bucket:
                    // mesh 7 in a bucket of 3, 7, 9 is at place 1.
                    const auto at = std::find(bucket.begin(), bucket.end(), int(index));
                    if (at != bucket.end())
                        moved = scene->MoveMeshToBucket(old, int(at - bucket.begin()), variant);
                }
                // A mesh that was in no bucket, or could not be moved, takes the new material on
                // its entry instead.
                if (variant >= 0 && !moved)
                    entry.SetMaterial(variant);
                movedBuckets = movedBuckets || moved;
            }
        }
        const int offset = mesh->GetComponentOffset(VC_COLOUR);
        const int count = std::min(mesh->GetVertexTypeCount(VC_COLOUR), 4);
        // A mesh with fewer than three position values per vertex is passed over, since the test
        // below reads x, y and z.
        for (int v = 0; v < mesh->GetVertexCount() && mesh->GetVertexTypeCount(VC_POSITION) >= 3; ++v) {
            float* vertex = mesh->GetVertex(v);
            const bool inside = vertex[0] >= area.min.x && vertex[0] <= area.max.x && vertex[1] >= area.min.y &&
                                vertex[1] <= area.max.y && vertex[2] >= -10000.0f && vertex[2] <= 10000.0f;
            for (int k = 0; k < count; ++k)
                vertex[offset + k] = inside ? 1.0f : 0.0f;
        }
        mesh->UploadBuffers();
    }
    // One rebuild after the loop serves all the moves; none is needed when no mesh changed its
    // bucket.
    if (movedBuckets)
        scene->RebuildBucketOrder();
}

void CTactScene::ResetRendering()
{
    if (!m_scene)
        return;
    m_scene->SetColorModifierCount(1);
    m_scene->SetColorModifier(0, 0, nullptr);
    SceneNode* root = m_scene->GetSceneRoot();
    DrawWithRenderModeZero(root);
    root->SetOpaque(true, true);
}

void CTactScene::Render()
{
    // CreateScene puts a ZUNUScene into m_scene, which is what makes this cast and the similar
    // ones valid.
    auto* scene = static_cast<ZUNUScene*>(m_scene);
    if (!scene)
        return;
    scene->SetBSPDisplay(m_showBSPTrees, m_bspDrawMode, m_bspDrawDepth, m_bspSwitch1, m_bspSwitch2);
    scene->SetShowStatistics(m_showStatistics);
    // With effects off the plain scene is drawn whatever the vision mode says.
    if (!m_effectsEnabled) {
        scene->RenderScene();
    } else {
        switch (m_visionMode) {
        case VM_INFRA: scene->RenderThermal(); break;
        case VM_NIGHT: scene->RenderNight(); break;
        case VM_PSI: scene->RenderPsi(); break;
        // The standard view: the HDR look when the scene's smart gamma is on, else the plain scene.
        default: scene->Render(); break;
        }
    }
    DrawDebugOverlays();
}

// Expects a scene: Render calls it after its own check. The flags are tested first so that a frame
// without overlays touches no GL state.
void CTactScene::DrawDebugOverlays()
{
    auto* scene = static_cast<ZUNUScene*>(m_scene);
    if (!(m_drawEdgeTrees || m_drawContactLines || m_drawNodeOutlines || m_drawPhysicsLines || m_drawFogGrid))
        return;
    // The scene's render gave back the GL state it found: the overlays draw in its camera's view.
    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    // Each push needs its pop below, so a new overlay must not return early in between. The matrix
    // mode is not among the saved attribute bits; it is left on the model view.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    scene->ApplyCameraTransform();
    // Selected again so that the overlays do not depend on the mode the camera call leaves.
    glMatrixMode(GL_MODELVIEW);
    if (m_drawEdgeTrees)
        scene->DrawEdgeTrees();
    if (m_drawContactLines)
        scene->DrawCollisionLines();
    if (m_drawNodeOutlines)
        scene->GetSceneRoot()->DrawBoundingBoxes(true);
    if (m_drawPhysicsLines && CBasicAnimSystem::Instance)
        if (CAnimPhysSystem* physics = CBasicAnimSystem::Instance->GetPhysSystem())
            physics->DrawCollisionDebug();
    if (m_drawFogGrid && m_fogGrid)
        m_fogGrid->Draw();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// A mode switch maps the nodes present at that moment; a node that comes later has to be mapped
// here to match them.
void CTactScene::OnNodeAdded(SceneNode* node)
{
    if (m_scene && node)
        static_cast<ZUNUScene*>(m_scene)->RemapNodeMaterials(node, SelectorOf(m_visionMode));
}

void CTactScene::SetVisionMode(int mode)
{
    if (mode == m_visionMode)
        return;
    if (m_scene) {
        // Leaving comes before entering. From VM_LOS to VM_ENEMY the old fog grid is dropped and a
        // new one built; the other order would throw away the new grid. m_visionMode still holds
        // the old mode during both steps.
        LeaveVisionMode(m_visionMode);
        EnterVisionMode(mode);
    }
    m_visionMode = mode;
}

// Undoes just what the next mode does not set for itself. The gui3d effects and the material
// selector are set again by each known mode, so the fog grid and the sky box remain.
void CTactScene::LeaveVisionMode(int mode)
{
    if (mode == VM_LOS || mode == VM_ENEMY)
        ResetFogGrid();
    else if (mode == VM_PSI)
        m_scene->GetSkyBoxRoot()->Unhide();
}

void CTactScene::EnterVisionMode(int mode)
{
    auto* scene = static_cast<ZUNUScene*>(m_scene);
    auto views = [scene](bool infra, bool night, bool psi) {
        // Off before on, so that the effect lists never hold two views at once.
        if (!infra)
            scene->SetGui3dEffect("gui3dInfra", false);
        if (!night)
            scene->SetGui3dEffect("gui3dNight", false);
        if (!psi)
            scene->SetGui3dEffect("gui3dPsi", false);
        if (infra)
            scene->SetGui3dEffect("gui3dInfra", true);
        if (night)
            scene->SetGui3dEffect("gui3dNight", true);
        if (psi)
            scene->SetGui3dEffect("gui3dPsi", true);
    };
    switch (mode) {
    case VM_LOS:
    case VM_ENEMY:
        views(false, false, false);
        scene->SetMaterialVariantSelector(&ZUNUScene::MapNormal);
        BuildFogGrid();
        break;
    case VM_INFRA:
        // Made here as well because CreateScene skips these materials when effects are off, and
        // the mapping set below is meant for them.
        scene->CreateFxMaterials();
        views(true, false, false);
        scene->SetMaterialVariantSelector(&ZUNUScene::MapThermal);
        break;
    case VM_NIGHT:
        scene->CreateFxMaterials();
        views(false, true, false);
        scene->SetMaterialVariantSelector(&ZUNUScene::MapNight);
        break;
    case VM_PSI:
        scene->CreateFxMaterials();
        views(false, false, true);
        scene->SetMaterialVariantSelector(&ZUNUScene::MapPsi);
        scene->GetSkyBoxRoot()->Hide();
        break;
    // Smart gamma differs from the normal mode here just by needing the fx materials.
    case VM_SMART_GAMMA:
        scene->CreateFxMaterials();
        [[fallthrough]];
    case VM_NORMAL:
        views(false, false, false);
        scene->SetMaterialVariantSelector(&ZUNUScene::MapNormal);
        break;
    default:
        break;   // an unknown mode is kept, and draws as the standard view
    }
}

MemoryUsageReport& CTactScene::ReportMemory(MemoryUsageReport& report) const
{
    MemoryUsageReport base;
    CSceneObject::ReportMemory(base);
    report.Merge(base);
    report.Add(uint32_t(sizeof(CTactScene)), "TactScene");
    // The hole trees hang on no node of the scene, so they are added here one by one; shapes that
    // did not load are skipped.
    for (const auto& tree : m_holeBSP)
        if (tree) {
            MemoryUsageReport own;
            tree->ReportMemory(own);
            report.Merge(own);
        }
    return report;
}

// --- scene content ---------------------------------------------------------------------------------

bool CTactScene::SetMainNode(SceneNode* node)
{
    // Just remembers the node: it is not added to the scene, and a former main node is not
    // deleted.
    m_mainNode = node;
    return node != nullptr;
}

void CTactScene::ReleaseMainNode()
{
    if (!m_mainNode)
        return;
    // The trees go first, while the node they may have been built over still exists.
    if (m_scene)
        m_scene->RemoveBSPTrees();
    // Detach takes the node out of its parent, and deleting it is then up to this call.
    delete m_mainNode->Detach();
    m_mainNode = nullptr;
}

SceneNode* CTactScene::AddModelNode(SceneNode* parent, BasicModelBase* model, const Matrix4* matrix)
{
    if (!m_scene)
        return nullptr;
    SceneNode* node = m_scene->CreateNodeForModel(model);
    if (!node)
        return nullptr;
    node->SetBSPEligible(false, true);
    node->SetOpaque(false, true);
    // The last argument tells whether the subtree follows. The flag is cleared on the node alone
    // and then on each child's subtree, so the whole model loses it, while FLAG_MARK_10000 is
    // cleared on the top node alone.
    node->SetFlags(SceneNode::FLAG_TRANSPARENT_WALK, false, false);
    for (SceneNode* child : node->GetChildren())
        child->SetFlags(SceneNode::FLAG_TRANSPARENT_WALK, false, true);
    node->SetFlags(SceneNode::FLAG_MARK_10000, false, false);
    node->SetBSPObject(true, true);
    WalkNodes(node, [](SceneNode* n) { ZUNUScene::GetNodeTag(n)->kind = 1; });
    // The materials are mapped to the current vision mode before the node is hung into the scene,
    // under the root when no parent is given.
    OnNodeAdded(node);
    (parent ? parent : m_scene->GetSceneRoot())->AddChild(node, matrix);
    return node;
}

SceneNode* CTactScene::AddModelByName(SceneNode* parent, const char* name)
{
    if (!m_scene || !m_models || !name)
        return nullptr;
    BasicModelBase* model = m_models->Load(name, true);
    if (!model)
        return nullptr;
    SceneNode* node = AddModelNode(parent, model, nullptr);
    // Gives back the reference taken by Load, whether or not a node was made.
    m_models->ReleaseModel(model, false);
    return node;
}

// Takes the scene's short way: unlike AddModelNode it sets no flags or tags here and does not call
// OnNodeAdded.
SceneNode* CTactScene::AddModelAt(SceneNode* parent, BasicModelBase* model, const Vector3& position)
{
    if (!m_scene || !model)
        return nullptr;
    Matrix4 place = MATRIX4_IDENTITY;
    place.SetTranslation(position);
    return m_scene->CreateModelNode(parent, model, &place, -1, false);
}

SceneNode* CTactScene::AddLoadedModel(const char* name, SceneNode* parent, bool shared)
{
    if (!m_scene || !m_models || !name)
        return nullptr;
    BasicModelBase* model = m_models->Load(name, shared);
    if (!model)
        return nullptr;
    SceneNode* node = m_scene->CreateModelNode(parent, model, nullptr, -1, false);
    m_models->ReleaseModel(model, false);
    return node;
}

SceneNode* CTactScene::AddHiddenModel(const char* name, SceneNode* parent)
{
    SceneNode* node = AddLoadedModel(name, parent, false);
    if (node) {
        node->SetBSPObject(true, true);
        node->Hide();
    }
    return node;
}

SceneNode* CTactScene::AddStaticModel(const char* name, SceneNode* parent)
{
    SceneNode* node = AddLoadedModel(name, parent, true);
    if (!node)
        return nullptr;
    DrawWithRenderModeZero(node);
    node->SetBSPObject(true, true);
    // The node starts hidden, so the caller has to unhide it when it is to be seen.
    node->Hide();
    return node;
}

SceneNode* CTactScene::AddModelAtHelper(SceneNode* node, BasicModelBase* model)
{
    if (!m_scene || !model)
        return nullptr;
    // Just the position is taken from the node, not its rotation: the "point-f" helper, else the
    // node's origin, else the world origin for a null node.
    const Vector3 at = TracerStart(node);
    Matrix4 place = MATRIX4_IDENTITY;
    place.SetTranslation(at);
    return m_scene->CreateModelNode(nullptr, model, &place, -1, false);
}

SceneNode* CTactScene::AddParticle(SceneNode* parent, const char* name, const Vector3& position)
{
    ParticleManager* particles = SceneResources::Get().particles;
    if (!m_scene || !particles || !name)
        return nullptr;
    BasicModelBase* definition = particles->LoadParticle(name, false, false);
    if (!definition)
        return nullptr;
    Matrix4 place = MATRIX4_IDENTITY;
    place.SetTranslation(position);
    SceneNode* node = m_scene->CreateModelNode(parent, definition, &place, -1, false);
    particles->ReleaseParticle(definition);
    return node;
}

SceneNode* CTactScene::AddObjectModel(SceneNode* parent, BasicModelBase* model, bool visible, int owner)
{
    if (!m_scene || !model)
        return nullptr;
    SceneNode* node = CreateModelNode(parent, olk::CAString(), model, nullptr, owner);
    if (!node)
        return nullptr;
    DrawWithRenderModeZero(node);
    node->SetBSPObject(true, true);
    // An invisible object stays in the scene as a node: it gets the material override and the
    // culled flag instead of being hidden or left out.
    node->SetMaterialOverride(!visible, true);
    node->SetFlags(SceneNode::FLAG_FRUSTUM_CULLED, !visible, true);
    if (m_visionMode != VM_NORMAL)
        OnNodeAdded(node);
    return node;
}

SceneNode* CTactScene::AddTestParticle(int kind)
{
    ParticleManager* particles = SceneResources::Get().particles;
    if (!m_scene || !particles)
        return nullptr;
    // Kinds other than 0 and 1, negative ones included, take the third file, so the index stays in
    // range.
    const char* file = TEST_PARTICLES[kind == 0 ? 0 : kind == 1 ? 1 : 2];
    BasicModelBase* system = particles->LoadParticle(file, true, false);
    if (!system)
        return nullptr;
    SceneNode* node = m_scene->CreateModelNode(nullptr, system, nullptr, -1, false);
    // Released before the null check, so that a failed node does not keep the definition loaded.
    particles->ReleaseParticle(system);
    if (!node)
        return nullptr;
    // The node runs its own copy of the system: that one collides with the scene and starts.
    if (node->GetType() == SceneNode::TYPE_PARTICLE)
        if (ParticleInterface* own = static_cast<SceneParticleNode*>(node)->GetSystem()) {
            own->SetPhysicsScene(m_scene);
            own->Start();
        }
    DrawWithRenderModeZero(node);
    node->SetOpaque(false, true);
    node->SetBSPObject(true, true);
    return node;
}

int CTactScene::AddDecals(std::vector<SceneNode*>& out, BasicModelBase* model, const Vector3& point,
                          const Vector3& direction, float size)
{
    if (!m_scene || !model)
        return 0;
    // out may already hold nodes of the caller. With 3 nodes before and 5 after, just entries 3
    // and 4 are set up and the result is 2.
    const size_t before = out.size();
    Vector3 at = point;
    Vector3 towards = direction;
    m_scene->AddModelDecal(out, model, &at, &towards, size);
    for (size_t i = before; i < out.size(); ++i) {
        SceneNode* node = out[i];
        DrawWithRenderModeZero(node);
        node->SetBSPObject(true, true);
        node->SetMaterialOverride(false, false);
        node->SetFlags(SceneNode::FLAG_FRUSTUM_CULLED, false, true);
    }
    return int(out.size() - before);
}

void CTactScene::ComputeLightmaps(CTactSceneGeneratorSeam& generator, int times)
{
    if (m_scene)
        generator.ComputeLightmaps(*m_scene, times, LIGHTMAP_NAME_BASE, 0, 1);
}

void CTactScene::AddGeneratorAreas(CTactSceneGeneratorSeam& generator)
{
    if (m_scene)
        generator.AddAreaMeshes(*m_scene, 0);
}

// Made on first request. Without a factory the result is null, and a later call tries again.
CTactSmokeEmitters* CTactScene::GetSmokeEmitters()
{
    if (!m_smokeEmitters && g_smokeEmittersFactory)
        m_smokeEmitters = g_smokeEmittersFactory(*this);
    return m_smokeEmitters.get();
}

void CTactScene::ApplyGroundBlendFallback()
{
    ProgramManager* programs = SceneResources::Get().programs;
    // The fallback runs when program kind 4 is off, and also when there is no program manager to
    // ask.
    if (m_scene && !(programs && programs->IsKindEnabled(4)))
        static_cast<ZUNUScene*>(m_scene)->ApplyGroundBlend();
}

int CTactScene::PlaceModelInstances(std::vector<SceneNode*>& out, BasicModelBase* model, const Vector3& position,
                                    const Vector3& direction, float size)
{
    if (!m_scene || !model)
        return 0;
    // The z axis along the direction; x and y complete a right-handed frame, x taken across the
    // world axis the direction is furthest from.
    Vector3 z = direction;
    Vector3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f);
    // A zero direction cannot be normalised; the model then keeps the world axes and is just
    // scaled and moved.
    if (z.Normalize() > 0.0f) {
        // The helper must not be nearly parallel to z, or their cross product would be too short
        // to normalise. From about 26 degrees off the vertical (0.9) the world z serves: direction
        // (1, 0, 0) gives x = (0, 1, 0) and y = (0, 0, 1).
        const Vector3 helper = std::fabs(z.z) < 0.9f ? Vector3(0.0f, 0.0f, 1.0f) : Vector3(1.0f, 0.0f, 0.0f);
        helper.Cross(z, x);
        x.Normalize();
        z.Cross(x, y);
    } else {
        z = Vector3(0.0f, 0.0f, 1.0f);
    }
    Matrix4 place = MATRIX4_IDENTITY;
    const Vector3 axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        // Each axis fills one group of four, so size scales the model evenly; the position goes to
        // elements 12 to 14.
        place[c * 4 + 0] = axes[c].x * size;
        place[c * 4 + 1] = axes[c].y * size;
        place[c * 4 + 2] = axes[c].z * size;
    }
    place.SetTranslation(position);
    SceneNode* node = m_scene->CreateModelNode(nullptr, model, &place, -1, false);
    if (!node)
        return 0;
    out.push_back(node);
    return 1;
}

void CTactScene::DeleteNode(SceneNode* node)
{
    if (!node)
        return;
    // Keeps ReleaseMainNode from deleting the same node again. Unlike that method, this one leaves
    // the scene's trees in place.
    if (node == m_mainNode)
        m_mainNode = nullptr;
    delete node->Detach();
}

SceneNode* CTactScene::GetParentNode(SceneNode* node) const
{
    return node ? node->GetParent() : nullptr;
}

bool CTactScene::GetNodeBox(SceneNode* node, AABBox& out) const
{
    if (!node)
        return false;
    out = node->GetBoundingBox();
    return true;
}

SceneNode* CTactScene::AsParticleNode(SceneNode* node) const
{
    return node && node->GetType() == SceneNode::TYPE_PARTICLE ? node : nullptr;
}

ZUNUNodeTag* CTactScene::GetNodeInfo(SceneNode* node) const
{
    return m_scene && node ? ZUNUScene::GetNodeTag(node) : nullptr;
}

// Searches depth first, and a node's own tag comes before those of its children. Null means that
// no tag in the subtree has a value other than 0.
ZUNUNodeTag* CTactScene::FindNodeInfo(SceneNode* node) const
{
    if (!m_scene || !node)
        return nullptr;
    ZUNUNodeTag* tag = ZUNUScene::GetNodeTag(node);
    if (tag->value != 0)
        return tag;
    for (SceneNode* child : node->GetChildren())
        if (ZUNUNodeTag* found = FindNodeInfo(child))
            return found;
    return nullptr;
}

// Level 2 hides "level_2" and "level_3" and leaves "level_1" as it is. A shown level is not
// restored by this call, so showing exactly up to level 2 takes HideLevelsFrom with 3 and
// ShowLevelsUpTo with 2.
void CTactScene::HideLevelsFrom(SceneNode* node, int level)
{
    if (!node)
        return;
    long number = 0;
    if (LevelNumber(node, number) && number >= level)
        node->Hide();
    for (SceneNode* child : node->GetChildren())
        HideLevelsFrom(child, level);
}

void CTactScene::ShowLevelsUpTo(SceneNode* node, int level)
{
    if (!node)
        return;
    long number = 0;
    if (LevelNumber(node, number) && number <= level)
        node->Unhide();
    for (SceneNode* child : node->GetChildren())
        ShowLevelsUpTo(child, level);
}

// --- cameras and queries -----------------------------------------------------------------------

int CTactScene::AddActiveCamera(SceneCamera* camera)
{
    if (!m_scene || !camera)
        return -1;
    const int index = m_scene->AddCamera(camera, nullptr);
    m_scene->SetActiveCamera(index);
    // The index is what SetActiveCamera takes to come back to this camera later.
    return index;
}

void CTactScene::SetActiveCamera(int index)
{
    if (m_scene)
        m_scene->SetActiveCamera(index);
}

SceneCamera* CTactScene::GetActiveCamera() const
{
    return m_scene ? m_scene->GetCurrentCamera() : nullptr;
}

void CTactScene::UpdateSceneBox()
{
    if (m_scene)
        m_scene->UpdateBoundingBox();
}

AABBox CTactScene::GetSceneBox() const
{
    if (m_scene)
        return m_scene->GetBoundingBox();
    AABBox empty;
    SceneNode::MakeEmptyBox(empty);
    return empty;
}

bool CTactScene::GetPickSegment(float u, float v, Vector3& start, Vector3& end) const
{
    return m_scene && m_scene->GetPickSegment(u, v, &start, &end);
}

SceneNode* CTactScene::IntersectSegment(const Vector3& start, const Vector3& end, Vector3* outPoint,
                                        int* outIndex) const
{
    return IntersectSegmentAll(m_scene, start, end, outPoint, outIndex);
}

// The same query as IntersectSegment, but the caller receives the vector that the other one throws
// away.
SceneNode* CTactScene::IntersectSegmentEx(const Vector3& start, const Vector3& end, Vector3* outPoint,
                                          Vector3* scratch, int* outIndex) const
{
    if (!m_scene) {
        *outIndex = -1;
        return nullptr;
    }
    return m_scene->IntersectSegmentList(start, end, outPoint, scratch, outIndex, 1);
}

SceneNode* CTactScene::IntersectSegmentNodes(const Vector3& start, const Vector3& end, Vector3* outPoint,
                                             int* outIndex) const
{
    if (!m_scene) {
        *outIndex = -1;
        return nullptr;
    }
    return m_scene->IntersectSegmentObjects(start, end, outPoint, outIndex);
}

SceneNode* CTactScene::QueryBSPNodes(const Vector3& start, const Vector3& end, Vector3* outPoint, int* outFlags,
                                     const std::vector<int>& filter, int mode) const
{
    if (!m_scene) {
        *outFlags = -1;
        return nullptr;
    }
    return m_scene->QueryObjects(start, end, outPoint, outFlags, filter, mode);
}

bool CTactScene::IntersectPolyline(const std::vector<Vector3>& points, Vector3* outPoint, int* outIndex) const
{
    // Stops at the first segment with a hit, so four points mean at most three queries. Fewer than
    // two points query nothing and leave both outputs untouched.
    for (size_t i = 1; i < points.size(); ++i)
        if (IntersectSegmentAll(m_scene, points[i - 1], points[i], outPoint, outIndex))
            return true;
    return false;
}

// --- holes ---------------------------------------------------------------------------------------

void CTactScene::LoadHoleModels()
{
    if (!m_models || !m_scene)
        return;
    for (int i = 0; i < HOLE_SHAPES; ++i) {
        BasicModelBase* shared = m_models->Load(HOLE_FILES[i], true);
        // A shape whose model fails to load keeps a null tree, and HasHoleShape then answers false
        // for it.
        if (!shared)
            continue;
        // The scene object takes its own hold on the model here, before the loaded reference is
        // given back below.
        m_holeModels[size_t(i)] = m_models->AcquireModel(shared, true, true);
        if (m_holeModels[size_t(i)])
            m_scene->ApplyOutdoorLightMaterials(m_holeModels[size_t(i)]);

        // The shape's solid: a tree built over the model alone in a scene of its own.
        PhysicsScene shapeScene;
        SceneNode* root = shapeScene.GetSceneRoot();
        shapeScene.CreateModelNode(root, shared, nullptr, -1, false);
        m_models->ReleaseModel(shared, false);
        shapeScene.BuildFaceTree(root, 0, nullptr, 0, 0);
        // The tree outlives the temporary scene. Both pointers are read first, then the root and
        // the scene are made to let go, so that the scene's end does not delete the tree. The
        // conversion table belongs to nobody after that and is freed by hand.
        BSPTree* tree = root->GetBSPTree();
        BSPConversionEntry* table = const_cast<BSPConversionEntry*>(root->GetConversionTable());
        root->SetBSPTree(nullptr, nullptr, false, 0);
        shapeScene.ForgetTree(tree);
        delete[] table;
        m_holeBSP[size_t(i)].reset(tree);
    }
}

bool CTactScene::HasHoleShape(int kind) const
{
    // The range is checked before the array is read, so callers may pass any number as the kind.
    return kind >= 0 && kind < HOLE_SHAPES && m_holeBSP[size_t(kind)] != nullptr;
}

int CTactScene::MakeHole(int kind, SceneNode* node, const Matrix4* matrix, Vector3* out)
{
    if (!m_scene || !HasHoleShape(kind))
        return 0;
    // The cut consumes the tree it is given: it works on a copy, so the shape cuts again next time.
    std::unique_ptr<BSPTree> copy = m_holeBSP[size_t(kind)]->Clone();
    if (!copy)
        return 0;
    const int faces = m_scene->CutHole(m_holeModels[size_t(kind)], 4, 2, copy.get(), node, matrix, out);
    // Bodies keep the faces they touched between steps: they must meet the changed walls.
    if (CBasicAnimSystem::Instance)
        if (CAnimPhysSystem* physics = CBasicAnimSystem::Instance->GetPhysSystem())
            physics->InvalidateAllContacts();
    return faces;
}

AABBox CTactScene::GetHoleBox(int kind) const
{
    // The box is in the shape's own coordinates, as the tree was built without a placement. A
    // caller needs the hole's matrix to bring it into the world.
    if (HasHoleShape(kind))
        return m_holeBSP[size_t(kind)]->box;
    AABBox empty;
    SceneNode::MakeEmptyBox(empty);
    return empty;
}

// --- tracers -------------------------------------------------------------------------------------

Vector3 CTactScene::TracerStart(SceneNode* node) const
{
    Vector3 start(0.0f, 0.0f, 0.0f);
    // The helper is tried first, then the translation of the node's world matrix (elements 12 to
    // 14). A null node, or one without a matrix, gives the world origin.
    if (node && GetHelperPosition(node, "point-f", start))
        return start;
    if (const Matrix4* world = node ? node->GetWorldMatrix() : nullptr)
        return Vector3((*world)[12], (*world)[13], (*world)[14]);
    return start;
}

namespace {

// Passed between EmitTracer and FitSystem. Start, target and length go in and must agree with each
// other; the rest comes out. In a group, several aimed members write the same placement, since it
// depends just on the start, the target and the length.
struct TracerShape
{
    Vector3 start;
    Vector3 target;
    float length;
    Matrix4 placement = MATRIX4_IDENTITY;
    int minLife = 1000000;
    bool beam = false;
    bool velocityDefaulted = false;
};

// One system of the definition stretched along the tracer (a segment emitter) or aimed along it.
void FitSystem(ParticleBase& system, const Matrix4* memberMatrix, TracerShape& shape)
{
    int kind = 0;
    float p[9];
    system.GetStartPosition(kind, p);
    if (kind == 9) {
        // The template's own length; a template without one is used as it is.
        const int templateLength = int(p[3] - p[0]);
        const float q[9] = {shape.start.x, shape.start.y, shape.start.z, shape.target.x, shape.target.y,
                            shape.target.z, p[6], p[7], p[8]};
        system.SetStartPosition(kind, q);
        int life = system.GetLifeTime();
        if (templateLength > 0) {
            // A tracer of 400 on a template of 800 halves both: life 600 becomes 300, 100
            // particles become 50. At 1600 the count doubles to 200 but the life stays.
            const float ratio = shape.length / float(templateLength);
            if (shape.length < float(templateLength))
                life = std::max(1, int(float(life) * ratio));
            system.SetParticleCount(std::max(1, int(float(system.GetParticleCount()) * ratio)));
        }
        life = std::max(1, life);
        shape.minLife = std::min(shape.minLife, life);
        system.SetLifeTime(life);
        system.SetEndTime(4 * life);
        system.SetHugeBoundingBox();
        shape.beam = true;
    } else {
        float speed = system.GetTypicalStartSpeed();
        if (speed == 0.0f) {
            int velocityKind = 0;
            float v[9];
            system.GetStartVelocity(velocityKind, v);
            Vector3 along(3200.0f, 0.0f, 0.0f);
            if (memberMatrix) {
                // The direction in the member's own frame.
                Matrix4 inverse;
                memberMatrix->GetAffineInverse(inverse);
                Vector3 origin(0.0f, 0.0f, 0.0f);
                // The origin goes through the same inverse and is subtracted, so that just the
                // rotation and scale act on the direction and the member's offset drops out.
                inverse.TransformPoint(along);
                inverse.TransformPoint(origin);
                along = Vector3(along.x - origin.x, along.y - origin.y, along.z - origin.z);
            }
            v[0] = along.x;
            v[1] = along.y;
            v[2] = along.z;
            system.SetStartVelocity(velocityKind, v);
            shape.velocityDefaulted = true;
            speed = system.GetTypicalStartSpeed();
            // Keeps the division below from dividing by zero.
            if (speed == 0.0f)
                speed = 1.0f;
        }
        // Time to fly the distance less 50 units, in milliseconds: length 3250 at speed 3200 gives
        // 1 + 1000 = 1001.
        const int life = 1 + int(1000.0f * (shape.length - 50.0f) / speed);
        system.SetEndTime(life);
        system.SetLifeTime(life);
        // One shot: the system neither cycles nor respawns its particles.
        system.SetCycle(false);
        system.SetRespawn(false);
        system.SetHugeBoundingBox();

        const Vector3& s = shape.start;
        const Vector3& t = shape.target;
        // Rounding can push the quotient just past 1, where asin has no result; the clamp prevents
        // that. The factor turns radians into degrees.
        const float pitch = std::asin(std::clamp((t.z - s.z) / shape.length, -1.0f, 1.0f)) * 57.29578f;
        const float n = s.x - t.x;
        float yaw = 0.0f;
        // The yaw is measured from target to start and then turned by 180 degrees. A target along
        // -y to +y shows the zero case: n = 0 and a negative y difference give -90 + 180 = 90
        // degrees. A target along -x gives 0 + 180 = 180.
        if (n != 0.0f) {
            yaw = std::atan((s.y - t.y) / n);
            if (n < 0.0f)
                yaw += 3.14159f;
        } else {
            yaw = s.y - t.y > 0.0f ? 1.570795f : -1.570795f;
        }
        yaw = yaw * 57.29578f + 180.0f;
        if (yaw >= 360.0f)
            yaw -= 360.0f;
        Matrix4 tilt;
        // The particles fly along z. For a level shot (pitch 0) the tilt of 90 degrees lays z onto
        // x; the turn then swings it to the yaw and the move carries it to the start. The order
        // matters, as moving first would swing the start point too.
        tilt.MakeRotationDeg(90.0f - pitch, Vector3(0.0f, 1.0f, 0.0f));
        Matrix4 turn;
        turn.MakeRotationDeg(yaw, Vector3(0.0f, 0.0f, 1.0f));
        Matrix4 move = MATRIX4_IDENTITY;
        move.SetTranslation(s);
        turn.PreMultiply(move);    // turn := turn x move
        tilt.PreMultiply(turn);    // tilt := tilt x turn
        shape.placement = tilt;
    }
    // Comes last, after the particle count and the times have been changed.
    system.Reallocate();
}

}   // namespace

SceneNode* CTactScene::EmitTracer(SceneNode* node, const char* particleName, const Vector3& target)
{
    ParticleManager* particles = SceneResources::Get().particles;
    if (!m_scene || !particles || !particleName)
        return nullptr;
    TracerShape shape;
    shape.start = TracerStart(node);
    shape.target = target;
    Vector3 d(target.x - shape.start.x, target.y - shape.start.y, target.z - shape.start.z);
    shape.length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A target at the start gives no direction to fly in: no tracer.
    if (!(shape.length > 0.0f) || !std::isfinite(shape.length))
        return nullptr;
    BasicModelBase* definition = particles->LoadParticle(particleName, true, false);
    if (!definition)
        return nullptr;

    Vector3 exit;
    // The tracer ends where it leaves the scene's box: a target 5000 away with the exit at 3000
    // gives 3000. Target, length and d change together, because the limit below scales d by the
    // length.
    if (m_scene->GetBoundingBox().IntersectSegment(shape.start, d, exit)) {
        const Vector3 e(exit.x - shape.start.x, exit.y - shape.start.y, exit.z - shape.start.z);
        const float distance = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
        if (distance < shape.length) {
            shape.target = exit;
            shape.length = distance;
            d = e;
        }
    }
    if (shape.length > TRACER_MAX_LENGTH) {
        const float scale = TRACER_MAX_LENGTH / shape.length;
        shape.target = Vector3(shape.start.x + d.x * scale, shape.start.y + d.y * scale, shape.start.z + d.z * scale);
        shape.length = TRACER_MAX_LENGTH;
    }

    auto* base = static_cast<ParticleInterface*>(definition);
    if (definition->GetKind() == BasicModelBase::KIND_PARTICLE) {
        FitSystem(*static_cast<ParticleBase*>(definition), nullptr, shape);
    } else if (definition->GetKind() == BasicModelBase::KIND_PARTICLE_GROUP) {
        auto* group = static_cast<ParticleGrBase*>(definition);
        for (int i = 0; i < group->GetMemberCount(); ++i) {
            BasicModelBase* member = group->GetMemberSystem(i);
            // Members of another kind, such as a group inside the group, are left as they were
            // loaded.
            if (member && member->GetKind() == BasicModelBase::KIND_PARTICLE) {
                const ParticleMember& entry = group->GetMember(i);
                FitSystem(*static_cast<ParticleBase*>(member), entry.hasTransform ? entry.transform.get() : nullptr,
                          shape);
            }
        }
    }
    // Three quarters of the shortest beam life, but at least 80: life 400 gives 300, life 60 gives
    // 45 and so 80.
    if (shape.beam)
        base->SetMaximalStep(std::max(80, shape.minLife * 3 / 4));
    definition->SetHugeBoundingBox();
    if (shape.velocityDefaulted) {
        Matrix4 back;
        // The default velocity points along x, while the placement aims z. This turn brings x onto
        // z first, so such a system flies toward the target too.
        back.MakeRotationDeg(-90.0f, Vector3(0.0f, 1.0f, 0.0f));
        shape.placement.PostMultiply(back);   // placement := back x placement
    }
    // A tracer made of beams alone is placed with the identity, since FitSystem wrote its start
    // and target into the emitter itself.
    SceneNode* tracer = m_scene->CreateModelNode(nullptr, definition, &shape.placement, -1, false);
    particles->ReleaseParticle(definition);
    return tracer;
}

// --- fog grid -------------------------------------------------------------------------------------

bool CTactScene::BuildFogGrid()
{
    // A grid that cannot be built leaves the vision mode set all the same.
    return m_fogGrid && m_fogGrid->Build(*this);
}

void CTactScene::UpdateFogGrid()
{
    if (m_fogGrid)
        m_fogGrid->Update();
}

void CTactScene::ResetFogGrid()
{
    // Turns the overlay off along with the grid's contents. The grid object stays, so that
    // BuildFogGrid can fill it again.
    m_drawFogGrid = false;
    if (m_fogGrid) {
        m_fogGrid->Reset();
        m_fogGrid->Release();
    }
}

void CTactScene::DumpFogGrid()
{
    if (m_fogGrid)
        m_fogGrid->DumpCounts(FOG_DUMP_FILE);
}
