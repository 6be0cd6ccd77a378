/*
 * Implements the scene nodes that show a model: a model node holds one leaf per mesh, and each
 * leaf holds counted references to a mesh and a material. SetSource turns a loaded model into such
 * leaves, and SceneModelNode adds cloned helpers and a skeleton shared by its animated meshes.
 * Leaves return their references to the manager they came from, so the manager pointers must
 * outlive them. Material changes go through SceneDummyModelLeaf::SetMaterial, which also keeps the
 * shadow receivers up to date, except where the dummy node first fills its leaves.
 */
#include "libvorrel/scene/graph/SceneModelNodes.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshAnim.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/DummyModel.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cstring>

namespace {

// A DummyModel may bring its own mesh manager; otherwise the global one is used, which may be
// null. Callers test for that and leave the leaf without a mesh.
MeshManager* MeshesOf(BasicModelBase* model)
{
    auto* dummy = dynamic_cast<DummyModel*>(model);
    if (dummy && dummy->GetMeshManager())
        return dummy->GetMeshManager();
    return SceneResources::Get().meshes;
}

// A model without a manager, or one its manager does not find, counts as not shared. The flag
// starts as true so that only an explicit false from FindList makes the model shared.
bool IsShared(BasicModelBase* model)
{
    bool unshared = true;
    return model->GetManager() && model->GetManager()->FindList(model, unshared) && !unshared;
}

// Mesh kind 1 is what makes the cast to MeshAnim valid. Other nodes, empty leaves and static
// meshes give null, so callers can loop over all children.
MeshAnim* AnimatedMeshOf(SceneNode* node)
{
    if (!node->IsModelLeaf())
        return nullptr;
    MeshBase* mesh = static_cast<SceneModelLeaf*>(node)->GetMesh();
    return mesh && mesh->GetKind() == 1 ? static_cast<MeshAnim*>(mesh) : nullptr;
}

}

// --- leaves ---------------------------------------------------------------------------------------

SceneDummyModelLeaf::SceneDummyModelLeaf()
{
    m_type = TYPE_DUMMY_LEAF;
    // Model leaves replace this source with the full material manager. A source must be set before
    // a material, because references are counted there.
    m_materialSource = SceneResources::Get().simpleMaterials;
}

// The copy shares mesh and material and takes its own reference on each, which its destructor
// returns. A mesh without a manager is not taken over, since its lifetime could not be counted.
SceneDummyModelLeaf::SceneDummyModelLeaf(const SceneDummyModelLeaf& other)
    : SceneNode(other), m_materialSource(other.m_materialSource), m_meshManager(other.m_meshManager)
{
    if (other.m_mesh && m_meshManager) {
        m_meshManager->AddRef(other.m_mesh);
        m_mesh = other.m_mesh;
    }
    if (other.m_materialId != -1 && m_materialSource)
        m_materialSource->AddRef(other.m_materialId);
    m_materialId = other.m_materialId;
}

SceneDummyModelLeaf::~SceneDummyModelLeaf()
{
    if (m_mesh && m_meshManager)
        m_meshManager->ReleaseMesh(m_mesh, true);
    if (m_materialId != -1 && m_materialSource)
        m_materialSource->Release(m_materialId, false);
}

SceneNode* SceneDummyModelLeaf::Clone() const
{
    return new SceneDummyModelLeaf(*this);
}

MemoryUsageReport& SceneDummyModelLeaf::ReportMemory(MemoryUsageReport& report) const
{
    SceneNode::ReportMemory(report);
    report.Add(uint32_t(sizeof(SceneDummyModelLeaf) - sizeof(SceneNode)), "SceneDummyModelLeaf");
    return report;
}

// Takes over the reference the caller holds on the new mesh and adds none. The old mesh goes back
// through the old manager, so that must happen before both pointers change. The bounding box
// follows the mesh; a null mesh leaves the previous box.
void SceneDummyModelLeaf::SetMesh(MeshBase* mesh, MeshManager* meshes)
{
    if (m_mesh && m_meshManager)
        m_meshManager->ReleaseMesh(m_mesh, true);
    m_mesh = mesh;
    m_meshManager = meshes;
    if (mesh) {
        AABBox box;
        const float* mx = mesh->GetBoxMax();
        const float* mn = mesh->GetBoxMin();
        box.max.Set(mx[0], mx[1], mx[2]);
        box.min.Set(mn[0], mn[1], mn[2]);
        SetBoundingBox(box);
    }
}

// Swaps the material and its shadow registration together. Only -1 means no material: ids below it
// are counted too, but only ids from 0 up can receive shadows. Setting the present id again
// changes no count.
void SceneDummyModelLeaf::SetMaterial(int materialId)
{
    if (materialId == m_materialId)
        return;
    auto* manager = dynamic_cast<MaterialManager*>(m_materialSource);
    // Shadow upkeep needs a real MaterialManager with a program manager and a scene that has
    // shadow resources. For other sources, only the references move.
    const bool receivers = manager && m_scene && m_scene->HasShadowResources() && manager->GetProgramManager();
    const int shadowEffect = receivers ? manager->GetProgramManager()->GetEffectId("shadowmap") : -1;
    // Done while m_materialId still names the old material, which decides whether the leaf was
    // registered at all.
    if (receivers && m_materialId >= 0 && manager->HasEffect(m_materialId, shadowEffect, false))
        m_scene->RemoveShadowReceiver(this);
    // The new reference is taken before the old one is dropped, so a material that the old one
    // depends on or shares data with is not freed in between.
    if (materialId != -1 && m_materialSource)
        m_materialSource->AddRef(materialId);
    if (m_materialId != -1 && m_materialSource)
        m_materialSource->Release(m_materialId, false);
    m_materialId = materialId;
    // Registered last, so the leaf already carries the new id when the scene gets it.
    if (receivers && materialId >= 0 && manager->HasEffect(materialId, shadowEffect, false))
        m_scene->AddShadowReceiver(this, materialId, manager->FindEffectParameter(materialId, shadowEffect, "shadowCam"));
}

SceneModelLeaf::SceneModelLeaf()
{
    m_type = TYPE_MODEL_LEAF;
    m_materialSource = SceneResources::Get().materials;
}

SceneNode* SceneModelLeaf::Clone() const
{
    return new SceneModelLeaf(*this);
}

// Each level reports only what it adds to its base, so the chain sums to the whole object; this
// class adds no fields and reports 0.
MemoryUsageReport& SceneModelLeaf::ReportMemory(MemoryUsageReport& report) const
{
    SceneDummyModelLeaf::ReportMemory(report);
    report.Add(0, "SceneModelLeaf");
    return report;
}

// Changes the colour through a derived material, so other leaves on the old id keep theirs. If the
// colour matches exactly and the effect is present, nothing is created.
void SceneModelLeaf::SetDefaultColor(float r, float g, float b, float a)
{
    auto* manager = dynamic_cast<MaterialManager*>(m_materialSource);
    if (!manager || !manager->GetProgramManager() || m_materialId < 0)
        return;
    const int effect = manager->GetProgramManager()->GetEffectId("defaultColor");
    float colour[4] = {0, 0, 0, 0};
    manager->GetColour(m_materialId, colour);
    if (colour[0] == r && colour[1] == g && colour[2] == b && colour[3] == a &&
        manager->HasEffect(m_materialId, effect, false))
        return;
    Material material(manager->GetTextureManager());
    if (!manager->GetMaterial(material, m_materialId))
        return;
    material.colour = Vector4(r, g, b, a);
    material.AddEffect(effect);
    // A created entry holds no reference: SetMaterial takes the leaf's.
    SetMaterial(manager->CreateMaterial(material, false));
}

// The switch belongs to the material entry and not to the leaf, so other leaves with the same id
// change as well.
void SceneModelLeaf::SetEffectEnabled(int effectId, bool enabled)
{
    auto* manager = dynamic_cast<MaterialManager*>(m_materialSource);
    if (manager && m_materialId != -1)
        manager->SetEffectEnabled(m_materialId, effectId, enabled);
}

void SceneModelLeaf::SetAllEffectsEnabled(bool enabled)
{
    auto* manager = dynamic_cast<MaterialManager*>(m_materialSource);
    if (manager && m_materialId != -1)
        manager->SetAllEffectsEnabled(m_materialId, enabled);
}

// --- model nodes ----------------------------------------------------------------------------------

SceneDummyModelNode::SceneDummyModelNode()
{
    m_type = TYPE_DUMMY_NODE;
}

SceneNode* SceneDummyModelNode::Clone() const
{
    return new SceneDummyModelNode(*this);
}

MemoryUsageReport& SceneDummyModelNode::ReportMemory(MemoryUsageReport& report) const
{
    SceneNode::ReportMemory(report);
    report.Add(0, "SceneDummyModelNode");
    return report;
}

// The loader's reference can be released right after SetSource, because the leaves hold their own
// references on meshes and materials. If loading fails, the result is -1 and the node keeps its
// present content.
int SceneDummyModelNode::SetSourceFile(const char* name)
{
    ModelManager* models = SceneResources::Get().models;
    BasicModelBase* model = models ? models->Load(name, false) : nullptr;
    if (!model)
        return -1;
    SetSource(model);
    models->ReleaseModel(model, false);
    return 0;
}

// Deletes the matching direct children. The index moves on only when nothing was erased: with A,
// B, C and a match on A and B, B slides to position 0 and is tested there before C.
void SceneDummyModelNode::RemoveChildrenOfType(bool (*match)(const SceneNode*))
{
    for (size_t i = 0; i < m_children.size();) {
        SceneNode* child = m_children[i];
        if (match(child)) {
            Unlink(child);
            m_children.erase(m_children.begin() + long(i));
            delete child;
        } else {
            ++i;
        }
    }
}

// Replaces only the leaves, so other children attached to the node stay. A null model leaves the
// node without leaves and with empty names.
void SceneDummyModelNode::SetSource(BasicModelBase* model)
{
    RemoveChildrenOfType([](const SceneNode* n) { return n->GetType() == TYPE_DUMMY_LEAF; });
    m_recullMask = ALL_VIEWS;
    m_fileName = model ? model->GetName() : "";
    if (!model) {
        m_interName = "";
        return;
    }
    SetBoundingBox(model->GetBoundingBox());
    m_interName = model->GetName();
    const bool shared = IsShared(model);
    MeshManager* meshes = MeshesOf(model);
    m_children.reserve(m_children.size() + size_t(model->GetMeshCount()));
    for (int k = 0; k < model->GetMeshCount(); ++k) {
        auto* leaf = new SceneDummyModelLeaf;
        leaf->SetMaterialSource(model->GetMaterialSource());
        const int material = model->GetMeshMaterial(k);
        // Written directly with a reference taken by hand, where SetMaterial would also handle
        // shadow receivers. The source is set first, so the leaf's destructor releases at the
        // place that counted.
        leaf->m_materialId = material;
        if (material != -1 && model->GetMaterialSource())
            model->GetMaterialSource()->AddRef(material);
        MeshBase* mesh = model->GetMesh(k);
        // The flag is true only for an animated mesh of a shared model. Such a mesh carries a
        // skeleton binding and a time, which differ from node to node.
        if (meshes)
            leaf->SetMesh(meshes->ShareOrCopy(mesh, shared && mesh && mesh->GetKind() == 1), meshes);
        leaf->SetInterName(model->GetName());
        AddChild(leaf, nullptr);
    }
    SetFlags(FLAG_LAYER, true, true);
}

SceneModelNode::SceneModelNode()
{
    m_type = TYPE_MODEL_NODE;
}

SceneModelNode::SceneModelNode(const SceneModelNode& other) : SceneDummyModelNode(other)
{
    // BindSkeleton also takes this node's own reference, which the destructor releases.
    if (other.m_skeleton)
        BindSkeleton(other.m_skeleton);
    for (const auto& helper : other.m_helpers)
        m_helpers.emplace_back(helper->Clone());
}

SceneModelNode::~SceneModelNode()
{
    // Has to come before the helpers are cleared, since it unbinds each of them.
    ReleaseSkeleton();
    m_helpers.clear();
}

SceneNode* SceneModelNode::Clone() const
{
    return new SceneModelNode(*this);
}

MemoryUsageReport& SceneModelNode::ReportMemory(MemoryUsageReport& report) const
{
    SceneDummyModelNode::ReportMemory(report);
    report.Add(uint32_t(sizeof(SceneModelNode) - sizeof(SceneDummyModelNode) +
                        sizeof(Helper*) * m_helpers.capacity()),
               "SceneModelNode");
    for (const auto& helper : m_helpers)
        helper->ReportMemory(report);
    return report;
}

// Rebuilds the node from a model. The old leaves go first, then the skeleton, then the helpers, so
// that the helpers still exist when they are unbound. Children that are not model leaves stay.
void SceneModelNode::SetSource(BasicModelBase* model)
{
    RemoveChildrenOfType([](const SceneNode* n) { return n->IsModelLeaf(); });
    ReleaseSkeleton();
    m_helpers.clear();
    m_recullMask = ALL_VIEWS;
    m_fileName = model ? model->GetName() : "";
    if (!model) {
        m_interName = "";
        return;
    }
    m_children.reserve(m_children.size() + size_t(model->GetMeshCount()));
    m_helpers.reserve(size_t(model->GetHelperCount()));
    // The node gets its own helpers, so binding or timing them does not touch the model's.
    for (int i = 0; i < model->GetHelperCount(); ++i)
        m_helpers.emplace_back(model->GetHelper(i)->Clone());
    // Placed after the cloning because BindSkeleton goes through m_helpers.
    if (model->GetSkeleton())
        BindSkeleton(model->GetSkeleton());
    SetBoundingBox(model->GetBoundingBox());
    m_interName = model->GetName();
    const bool shared = IsShared(model);
    MeshManager* meshes = MeshesOf(model);
    for (int i = 0; i < model->GetMeshCount(); ++i) {
        auto* leaf = new SceneModelLeaf;
        leaf->SetInterName(model->GetName());
        leaf->SetMaterialSource(model->GetMaterialSource());
        leaf->SetMaterial(model->GetMeshMaterial(i));
        MeshBase* mesh = model->GetMesh(i);
        if (meshes)
            leaf->SetMesh(meshes->ShareOrCopy(mesh, shared && mesh && mesh->GetKind() == 1), meshes);
        AddChild(leaf, nullptr);
    }
}

Helper* SceneModelNode::GetHelper(int index) const
{
    return index >= 0 && index < GetHelperCount() ? m_helpers[size_t(index)].get() : nullptr;
}

// The comparison is case-sensitive, the first of several equal names wins, and -1 means not found.
// FindHelper relies on GetHelper turning that -1 into null.
int SceneModelNode::FindHelperIndex(const char* name) const
{
    for (int i = 0; i < GetHelperCount(); ++i)
        if (std::strcmp(m_helpers[size_t(i)]->GetName().c_str(), name) == 0)
            return i;
    return -1;
}

Helper* SceneModelNode::FindHelper(const char* name) const
{
    return GetHelper(FindHelperIndex(name));
}

// The matrix lives inside the helper, so the pointer ends with it, for instance at the next
// SetSource.
const Matrix4* SceneModelNode::GetHelperMatrix(int index) const
{
    const Helper* helper = GetHelper(index);
    return helper ? &helper->GetMatrix() : nullptr;
}

// Binds all animated child meshes and helpers and does not stop at a failure: the result is -1 if
// one failed, but the rest are bound and the skeleton is stored and referenced all the same. An
// earlier skeleton is not released here, so call ReleaseSkeleton first, as SetSource does.
int SceneModelNode::BindSkeleton(BasicSkeleton* skeleton)
{
    int result = 0;
    for (SceneNode* child : m_children)
        if (MeshAnim* mesh = AnimatedMeshOf(child))
            if (mesh->BindSkeleton(skeleton) != 0)
                result = -1;
    // A basic helper may refuse the skeleton without this counting as an error.
    for (const auto& helper : m_helpers)
        if (helper->BindSkeleton(skeleton) != 0 && helper->GetKind() != Helper::KIND_BASIC)
            result = -1;
    m_skeleton = skeleton;
    if (skeleton && skeleton->GetManager())
        skeleton->GetManager()->AddRef(skeleton);
    return result;
}

void SceneModelNode::ReleaseSkeleton()
{
    if (!m_skeleton)
        return;
    if (m_skeleton->GetManager())
        m_skeleton->GetManager()->ReleaseSkeleton(m_skeleton);
    // A cleared pointer makes a second call return at once, so the reference is given back only
    // once.
    m_skeleton = nullptr;
    for (SceneNode* child : m_children)
        if (MeshAnim* mesh = AnimatedMeshOf(child))
            mesh->UnbindSkeleton();
    for (const auto& helper : m_helpers)
        helper->UnbindSkeleton();
}

// Sets the same time on this node's meshes and helpers, provided it has a skeleton. The recursion
// stands outside that test, so a node without one still passes the time on. It follows only direct
// children of type TYPE_MODEL_NODE, so a model node beneath another kind of node is not reached.
void SceneModelNode::SetAnimationTime(int time, bool recursive)
{
    if (m_type == TYPE_MODEL_NODE && m_skeleton) {
        for (SceneNode* child : m_children)
            if (MeshAnim* mesh = AnimatedMeshOf(child))
                mesh->SetTime(float(time));
        for (const auto& helper : m_helpers)
            helper->SetTime(float(time));
    }
    if (recursive)
        for (SceneNode* child : m_children)
            if (!child->IsModelLeaf() && child->GetType() == TYPE_MODEL_NODE)
                static_cast<SceneModelNode*>(child)->SetAnimationTime(time, true);
}

// Resumes textures through the material ids of the direct leaves; nested model nodes are not
// visited. StopTextureAnimations follows the same path.
void SceneModelNode::PlayTextureAnimations()
{
    for (SceneNode* child : m_children)
        if (child->IsModelLeaf()) {
            auto* leaf = static_cast<SceneModelLeaf*>(child);
            if (leaf->GetMaterialSource() && leaf->GetMaterialId() != -1)
                leaf->GetMaterialSource()->ResumeTextures(leaf->GetMaterialId());
        }
}

void SceneModelNode::StopTextureAnimations()
{
    for (SceneNode* child : m_children)
        if (child->IsModelLeaf()) {
            auto* leaf = static_cast<SceneModelLeaf*>(child);
            if (leaf->GetMaterialSource() && leaf->GetMaterialId() != -1)
                leaf->GetMaterialSource()->StopTextures(leaf->GetMaterialId());
        }
}

// True as soon as one direct leaf has a playing texture, even if the others are stopped.
bool SceneModelNode::IsTextureAnimationPlaying() const
{
    for (SceneNode* child : m_children)
        if (child->IsModelLeaf()) {
            auto* leaf = static_cast<SceneModelLeaf*>(child);
            if (leaf->GetMaterialSource() && leaf->GetMaterialId() != -1 &&
                leaf->GetMaterialSource()->AreTexturesPlaying(leaf->GetMaterialId()))
                return true;
        }
    return false;
}

// Each leaf derives its own material as needed, so leaves of different materials keep their other
// settings.
void SceneModelNode::SetLeavesDefaultColor(float r, float g, float b, float a)
{
    for (SceneNode* child : m_children)
        if (child->IsModelLeaf())
            static_cast<SceneModelLeaf*>(child)->SetDefaultColor(r, g, b, a);
}

// Sorts the material ids under root by sign: 0 and up go to the first list, below -1 to the
// second, and -1, no material, to neither. Ids are appended once per node and not merged: 4, -1,
// -3, 4 gives 4, 4 and -3. The lists are not cleared first, and root must not be null.
void CollectMaterialIds(SceneNode* root, std::vector<int>& materials, std::vector<int>& dummyMaterials)
{
    // The callback captures nothing, so both lists travel through the void pointer in this local
    // struct.
    struct Lists { std::vector<int>* materials; std::vector<int>* dummies; } lists{&materials, &dummyMaterials};
    root->Walk(&lists,
               [](void* argument, SceneNode* node) {
                   if (node->IsMeshNode()) {
                       auto* l = static_cast<Lists*>(argument);
                       const int id = static_cast<SceneDummyModelLeaf*>(node)->GetMaterialId();
                       if (id >= 0)
                           l->materials->push_back(id);
                       else if (id < -1)
                           l->dummies->push_back(id);
                   }
                   return true;
               },
               true);
}
