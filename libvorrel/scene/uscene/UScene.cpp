/*
 * Builds a scene and runs the side of it that does no drawing: cameras, render-mode slots, node
 * creation, geometric queries and the shadow-receiver list. Work on the whole tree is a walk of
 * the scene root with a visitor function and a pointer to its arguments. Changes reach later
 * stages as marks: a new layer mode resets the recull masks, and NotifyCameraChanged turns a
 * camera's changed flag into a fresh frustum and marked views. UpdateBoundingBox reads those
 * masks, and ScreenRay tests against the box it leaves, so the box has to be updated before rays
 * are cast.
 */
#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/graph/SceneVector.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/physics/ODEPhysics.h"
#include "libvorrel/scene/rendering/Light.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/rendering/ShadowMap.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace scenevec;

bool UScene::s_noDepthTest = false;
bool UScene::s_drawAllTransparent = false;

namespace {

void SetFour(float* out, float a, float b, float c, float d)
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

}

// Both directions are close to unit length (three squares of 0.57 sum to about 0.975) and differ
// only in the signs of x and y, so the two lights come from opposite sides at the same z.
LightSetup::LightSetup() : lightingOn(0)
{
    SetFour(dirL0, 0.57f, 0.57f, 0.57f, 0.0f);
    SetFour(dirL1, -0.57f, -0.57f, 0.57f, 0.0f);
    SetFour(colorL0, 1.0f, 0.95f, 0.88f, 0.25f);
    SetFour(colorL1, 0.3f, 0.35f, 0.5f, 0.25f);
    SetFour(ambientColor, 0.0f, 0.0f, 0.0f, 1.0f);
    SetFour(furtherColor1, 0.5f, 0.5f, 0.5f, 1.0f);
    SetFour(furtherColor2, 0.0f, 0.0f, 0.0f, 1.0f);
}

UScene::UScene()
{
    SceneNode::MakeEmptyBox(m_box);
    const SceneResources resources = SceneResources::Get();
    // Without a program manager the effect id is -1, so a scene can be built before the render
    // resources exist.
    m_shadowEffect = resources.programs ? resources.programs->GetEffectId("shadowmap") : -1;

    m_skyBoxRoot = new SceneNode;
    m_skyBoxRoot->Hide();
    m_skyBoxRoot->SetName("#SkyBoxRoot", true);
    m_skyBoxRoot->SetSceneRecursive(this);
    m_skyBoxRoot->SetFlags(SceneNode::FLAG_FRUSTUM_CULLED, false, true);
    m_skyBoxRoot->SetMaterialOverride(false, true);

    m_sceneRoot = new SceneNode;
    m_sceneRoot->SetName("#SceneRoot", true);
    m_sceneRoot->SetSceneRecursive(this);
    m_sceneRoot->SetFlags(SceneNode::FLAG_FRUSTUM_CULLED, true, true);
    m_sceneRoot->SetMaterialOverride(true, true);

    m_physics = new ODEPhysics;
    m_physics->Bind(this);

    // This switch belongs to the process, so making a further scene also turns it off for the
    // scenes that already exist.
    s_noDepthTest = false;
}

UScene::~UScene()
{
    ClearOptimizedData(true);
    for (CameraEntry& entry : m_cameras)
        delete entry.camera;
    delete[] m_slots;
    // The nodes go before the physics world: physical particles destroy their bodies in it.
    delete m_skyBoxRoot;
    delete m_sceneRoot;
    delete m_physics;
    // The trees go after the nodes because nodes refer to them by plain pointer (GetBSPTree).
    for (BSPTree* tree : m_loadedTrees)
        delete tree;
    for (BSPTree* tree : m_faceTrees)
        delete tree;
}

MemoryUsageReport& UScene::ReportMemory(MemoryUsageReport& report) const
{
    // Vectors are counted by capacity, not size, because spare capacity is allocated memory too.
    // Cameras and the nodes below the scene root report for themselves and are merged in
    // afterwards.
    size_t bytes = sizeof(UScene) + size_t(m_name.GetLength());
    if (m_slots)
        bytes += sizeof(RenderModeSlot) * size_t(m_slotCount);
    bytes += sizeof(CameraEntry) * m_cameras.capacity();
    for (const auto& list : m_transparent)
        bytes += sizeof(TransparentEntry) * list.capacity();
    bytes += sizeof(SceneNode*) * m_bspNodes.capacity();
    bytes += sizeof(DebugPoint) * m_debugPoints.capacity() + sizeof(DebugLine) * m_debugLines.capacity();
    report.Add(uint32_t(bytes), "UScene", true);
    for (const CameraEntry& entry : m_cameras) {
        MemoryUsageReport part;
        report.Merge(entry.camera->ReportMemory(part));
    }
    MemoryUsageReport nodes;
    report.Merge(m_sceneRoot->ReportMemory(nodes));
    return report;
}

void UScene::SetLayerMode(bool mode)
{
    if (m_layerMode == mode)
        return;
    // Every node's visibility has to be worked out again under the new mode. The early return
    // above spares that cost when the mode stays the same.
    m_layerMode = mode;
    m_sceneRoot->ResetRecullMask(true);
}

bool UScene::SetBSPDisplay(bool show, int drawMode, int drawDepth, bool switch1, bool switch2)
{
    m_showBSPTrees = show;
    // Hiding only clears the scene's flag; the trees keep the draw settings they were last given.
    if (!show)
        return show;
    // The visitor is a lambda without captures, so that it converts to a plain function pointer.
    // Its settings therefore travel through the walk's void pointer.
    struct Settings { int mode; int depth; bool switch1; bool switch2; } settings{drawMode, drawDepth, switch1, switch2};
    m_sceneRoot->Walk(&settings,
                      [](void* argument, SceneNode* node) {
                          if (BSPTree* tree = node->GetBSPTree()) {
                              const auto* s = static_cast<const Settings*>(argument);
                              tree->debugDrawMode = s->mode;
                              tree->debugDrawDepth = s->depth;
                              tree->debugDrawSwitch1 = s->switch1;
                              tree->debugDrawSwitch2 = s->switch2;
                          }
                          return true;
                      },
                      true);
    return show;
}

// --- cameras --------------------------------------------------------------------------------------

int UScene::AddCamera(SceneCamera* camera, SceneNode* node)
{
    m_cameras.push_back({node, camera});
    return static_cast<int>(m_cameras.size()) - 1;
}

void UScene::RemoveCamera(int index)
{
    if (index < 0 || index >= GetCameraCount())
        return;
    if (index == m_currentCamera)
        m_currentCamera = 0;
    // Later entries move down by one: with cameras 0, 1 and 2, removing 1 turns camera 2 into
    // camera 1.
    m_cameras.erase(m_cameras.begin() + index);
    // Tested after the erase, because the index 0 chosen above names no camera once the list is
    // empty.
    if (m_cameras.empty())
        m_currentCamera = -1;
}

void UScene::SetActiveCamera(int index)
{
    if (index == m_currentCamera || index < 0 || index >= GetCameraCount())
        return;
    m_currentCamera = index;
    // The changed flag makes the next NotifyCameraChanged for this camera capture its frustum and
    // mark views. Selecting the current camera again returns above and causes no such work.
    m_cameras[size_t(index)].camera->SetChanged(true);
}

SceneCamera* UScene::GetCurrentCamera() const
{
    return GetCamera(m_currentCamera);
}

SceneCamera* UScene::GetCamera(int index) const
{
    return index >= 0 && index < GetCameraCount() ? m_cameras[size_t(index)].camera : nullptr;
}

void UScene::UpdateCamera(int step)
{
    if (SceneCamera* camera = GetCurrentCamera())
        camera->Update(step);
}

int UScene::ApplyCameraTransform()
{
    SceneCamera* camera = GetCurrentCamera();
    if (!camera)
        return -1;
    camera->Apply();
    // The index needs no check here, since GetCurrentCamera has just found a camera at it.
    const CameraEntry& entry = m_cameras[size_t(m_currentCamera)];
    // OpenGL multiplies on the right of the current matrix, so points pass through the node's
    // world matrix before the transform already there.
    if (entry.node && entry.node->GetWorldMatrix())
        glMultMatrixf(entry.node->GetWorldMatrix()->m);
    return 0;
}

int UScene::CaptureCameraMatrices()
{
    SceneCamera* camera = GetCurrentCamera();
    return camera ? camera->CaptureFrustum() : -1;
}

void UScene::NotifyCameraChanged(int index, unsigned viewMask)
{
    SceneCamera* camera = GetCamera(index);
    if (!camera || !camera->IsChanged())
        return;
    // The first call uses up the flag, so viewMask must name all the views this camera feeds. A
    // second call for other views returns early unless the camera has changed again.
    camera->SetChanged(false);
    camera->CaptureFrustum();
    m_sceneRoot->MarkRecullMask(viewMask, true);
}

// --- render-mode slots and effects ----------------------------------------------------------------

void UScene::SetColorModifierCount(int n)
{
    m_slotCount = n;
    // New slots start with no flags and a white colour; nothing is carried over from the old
    // array. With a count of 0 the old array stays allocated, but SlotAt then refuses every index.
    if (n > 0) {
        delete[] m_slots;
        m_slots = new RenderModeSlot[size_t(n)];
    }
    // The draw lists hold one row of views per slot: the rows of the new count replace the old ones,
    // so that a node drawn under a new slot has a row to collect its ranges into.
    const size_t lists = size_t(GetDrawListSlots()) * VIEW_COUNT;
    for (OptimizedMeshEntry& entry : m_optimizedMeshes)
        if (entry.materialId != -1) {
            // Cleared first because resize alone would keep the contents of the rows that remain.
            // Three slots give 3 * 32 = 96 rows; a count of 0 still gives one slot's 32.
            entry.drawLists.clear();
            entry.drawLists.resize(lists);
        }
}

void UScene::SetColorModifier(int slot, int flags, const float* rgba)
{
    RenderModeSlot* s = SlotAt(slot);
    if (!s)
        return;
    // Flags are only added here: setting 1 and then 2 leaves 3, and ClearColorModifierFlags takes
    // them away. A null rgba keeps the slot's colour.
    s->flags |= flags;
    if (rgba)
        std::copy(rgba, rgba + 4, s->rgba);
}

RenderModeSlot* UScene::ClearColorModifierFlags(int slot, int flags)
{
    RenderModeSlot* s = SlotAt(slot);
    if (s)
        s->flags &= ~flags;
    return s;
}

const RenderModeSlot* UScene::GetColorModifier(int slot) const
{
    // SlotAt only looks the slot up, so the cast shares its range check without changing the
    // scene.
    return const_cast<UScene*>(this)->SlotAt(slot);
}

RenderModeSlot* UScene::SlotAt(int slot)
{
    return m_slots && slot >= 0 && slot < m_slotCount ? &m_slots[slot] : nullptr;
}

namespace {

struct EffectSwitch
{
    int effect;
    bool on;
    bool all;
};

// Switches the effects of one leaf. It returns true for every node, so the walk goes on past nodes
// of other types and leaves without a material. The type test must come before the cast.
bool SwitchEffectVisitor(void* argument, SceneNode* node)
{
    if (!node->IsModelLeaf())
        return true;
    auto* leaf = static_cast<SceneModelLeaf*>(node);
    const auto* s = static_cast<const EffectSwitch*>(argument);
    if (leaf->GetMaterialId() != -1) {
        if (s->all)
            leaf->SetAllEffectsEnabled(s->on);
        else
            leaf->SetEffectEnabled(s->effect, s->on);
    }
    return true;
}

}

void UScene::SetEffectEnabled(int effectId, bool on)
{
    EffectSwitch s{effectId, on, false};
    m_sceneRoot->Walk(&s, SwitchEffectVisitor, true);
}

void UScene::SetAllEffectsEnabled(bool on)
{
    // The effect id -1 is a filler: the visitor does not read it when all is set.
    EffectSwitch s{-1, on, true};
    m_sceneRoot->Walk(&s, SwitchEffectVisitor, true);
}

// --- nodes ----------------------------------------------------------------------------------------

SceneNode* UScene::CreateNodeOfType(unsigned type)
{
    switch (type) {
    case SceneNode::TYPE_NODE: return new SceneNode;
    case SceneNode::TYPE_DUMMY_LEAF: return new SceneDummyModelLeaf;
    case SceneNode::TYPE_DUMMY_NODE: return new SceneDummyModelNode;
    case SceneNode::TYPE_MODEL_LEAF: return new SceneModelLeaf;
    case SceneNode::TYPE_MODEL_NODE: return new SceneModelNode;
    case SceneNode::TYPE_PARTICLE: return new SceneParticleNode;
    case SceneNode::TYPE_LIGHT: return new SceneLightNode;
    case SceneNode::TYPE_PARTICLE_SYSTEM: return new SceneSystemNode;
    default: return nullptr;
    }
}

SceneNode* UScene::CreateNodeForModel(BasicModelBase* model)
{
    SceneNode* node = nullptr;
    if (!model) {
        node = new SceneNode;
    } else {
        const int flags = model->GetKind();
        // The order of the tests matters. Kind 0x101 must be caught before the test for 0x100
        // alone, which would make it a dummy node. Both bits of 0x12 are needed for a particle
        // node, so 0x10 alone gives a plain node, and 0x112 gives a dummy node because 0x100 is
        // tested first.
        if ((flags & 0x101) == 0x101)
            node = new SceneModelNode;
        else if (flags & 0x100)
            node = new SceneDummyModelNode;
        else if ((flags & 0x12) == 0x12)
            node = new SceneParticleNode;
        else
            node = new SceneNode;
    }
    node->SetSource(model);
    return node;
}

SceneNode* UScene::CreateModelNode(SceneNode* parent, BasicModelBase* model, const Matrix4* localMatrix,
                                   int helperIndex, bool dynamic)
{
    SceneNode* node = CreateNodeForModel(model);
    if (!node)
        return nullptr;
    // The helper index and the dynamic flag are set before AddChild, so the node joins the tree
    // with both in place.
    node->SetHelperIndex(helperIndex);
    if (dynamic)
        node->SetFlags(SceneNode::FLAG_DYNAMIC, true, true);
    (parent ? parent : m_sceneRoot)->AddChild(node, localMatrix);
    return node;
}

SceneNode* UScene::CreateLeaf(SceneNode* parent, MeshBase* mesh, int materialId, const Matrix4* matrix,
                              int helperIndex)
{
    const SceneResources resources = SceneResources::Get();
    auto* leaf = new SceneModelLeaf;
    leaf->SetMaterialSource(resources.materials);
    leaf->SetMaterial(materialId);
    // The reference is counted before the leaf receives the mesh together with its manager.
    // Without a mesh or a manager nothing is counted.
    if (mesh && resources.meshes)
        resources.meshes->AddRef(mesh);
    leaf->SetMesh(mesh, resources.meshes);
    leaf->SetHelperIndex(helperIndex);
    (parent ? parent : m_sceneRoot)->AddChild(leaf, matrix);
    return leaf;
}

SceneNode* UScene::AddHelperNode(SceneNode* modelNode, const char* helperName, BasicModelBase* model,
                                 const Matrix4* matrix)
{
    // Both bits of 0x14 must be set before the node may be cast to SceneModelNode; a type with
    // only one of them is refused.
    if ((modelNode->GetType() & 0x14) != 0x14)
        return nullptr;
    const int index = static_cast<SceneModelNode*>(modelNode)->FindHelperIndex(helperName);
    // The helper is looked up before the new node is made, so a failure leaves nothing to delete.
    if (index < 0)
        return nullptr;
    SceneNode* node = CreateNodeForModel(model);
    node->SetHelperIndex(index);
    modelNode->AddChild(node, matrix);
    return node;
}

void UScene::AddNode(SceneNode* node, const Matrix4* matrix)
{
    m_sceneRoot->AddChild(node, matrix);
}

SceneNode* UScene::FindNodeByName(const char* name) const
{
    return m_sceneRoot ? m_sceneRoot->FindByName(name) : nullptr;
}

SceneNode* UScene::FindNodeEntry(int streamId) const
{
    if (m_nodeIds.empty() || streamId == 0)
        return nullptr;
    // The binary search needs m_nodeIds sorted by id as unsigned numbers, where a negative id
    // comes after the positive ones.
    auto it = std::lower_bound(m_nodeIds.begin(), m_nodeIds.end(), unsigned(streamId),
                               [](const std::pair<SceneNode*, int>& entry, unsigned id) {
                                   return unsigned(entry.second) < id;
                               });
    // The search stops at the first id that is not smaller, so it must still be compared: with ids
    // 2, 5 and 9, asking for 6 stops at 9 and answers null.
    return it != m_nodeIds.end() && it->second == streamId ? it->first : nullptr;
}

// --- queries --------------------------------------------------------------------------------------

namespace {

// Tells whether a node counts towards the scene box: it must be a mesh node with a mesh, and
// neither a layer node nor a BSP object. With needRecull, one of the two lowest bits of its recull
// mask must be set as well.
bool QualifiesForBox(const SceneNode* node, bool needRecull)
{
    if (!node->IsMeshNode() || node->HasFlag(SceneNode::FLAG_LAYER) || node->HasFlag(SceneNode::FLAG_BSP_OBJECT))
        return false;
    if (!static_cast<const SceneDummyModelLeaf*>(node)->GetMesh())
        return false;
    return !needRecull || (node->GetRecullMask() & 3u) != 0;
}

}

// Works in two walks. The first only looks for one qualifying node that is due for reculling and
// leaves the box alone when there is none. The second rebuilds the box from empty, so it has to
// take in all qualifying nodes, not just the ones due.
bool UScene::UpdateBoundingBox()
{
    bool found = false;
    m_sceneRoot->WalkPruned(&found, [](void* argument, SceneNode* node) {
        bool& any = *static_cast<bool*>(argument);
        // Once a node is found, the visitor answers false to cut the rest of the walk short.
        if (any)
            return false;
        if (QualifiesForBox(node, true))
            any = true;
        return !any;
    });
    if (!found)
        return false;
    SceneNode::MakeEmptyBox(m_box);
    m_sceneRoot->Walk(&m_box,
                      [](void* argument, SceneNode* node) {
                          AABBox& box = *static_cast<AABBox*>(argument);
                          // Node boxes are in the node's own space, so each is added through its
                          // world matrix. Invalid boxes are left out, as they would spoil the
                          // union.
                          if (QualifiesForBox(node, false) && SceneNode::IsBoxValid(node->GetBoundingBox()))
                              box.AddBox(node->GetBoundingBox(), node->GetWorldMatrix());
                          return true;
                      },
                      true);
    // True means that the box was rebuilt; it is still the empty box when no qualifying node had a
    // valid one.
    return true;
}

void UScene::ProjectPoint(const Vector3& point, float* x, float* y, float* depth) const
{
    const SceneCamera* camera = GetCurrentCamera();
    Vector4 v(point.x, point.y, point.z, 1.0f);
    camera->GetModelview().Transform(v);
    camera->GetProjection().Transform(v);
    // A point in the eye plane has no window position: w is 0 as well as the depth term, and the
    // outputs keep what they held.
    if (v.z == 0.0f || v.w == 0.0f)
        return;
    // Dividing by the absolute value keeps the signs of x and y for points behind the eye: x = 1
    // with w = -2 gives 0.5, where a plain division would mirror it to -0.5.
    const float w = std::fabs(v.w);
    v.x /= w;
    v.y /= w;
    v.z /= w;
    // Maps -1..1 to the viewport and the depth to 0..1: in a viewport 800 wide starting at 0, x =
    // 0.5 becomes 400 * 1.5 = 600.
    const int* viewport = camera->GetViewport();
    *x = float(viewport[2]) * 0.5f * (v.x + 1.0f) + float(viewport[0]);
    *y = float(viewport[3]) * 0.5f * (v.y + 1.0f) + float(viewport[1]);
    *depth = (v.z + 1.0f) * 0.5f;
}

bool UScene::ScreenRay(float u, float v, Vector3* origin, Vector3* point) const
{
    const SceneCamera* camera = GetCurrentCamera();
    const ViewVolume& f = camera->GetFrustum();
    *origin = f.origin;
    // Leads from the eye to the point on the near plane: u = v = 0.5 gives the view axis, u = 0 a
    // full rBound along side, u = 1 the same distance the other way, and v = 1 a full uBound along
    // up.
    Vector3 direction = Add(Add(Mul(f.direction, f.nearDistance), Mul(f.side, (0.5f - u) * 2.0f * f.rBound)),
                            Mul(f.up, (v - 0.5f) * 2.0f * f.uBound));
    const bool hit = m_box.IntersectSegment(*origin, direction, *point);
    // Normalised only after the box test, which takes the full-length vector; the point then moves
    // exactly one unit further along the ray.
    direction.Normalize();
    *point = Add(*point, direction);
    return hit;
}

// The first node in list order that answers a region other than 0 decides, so where nodes overlap
// the list order matters. 0 means that the point is in no region.
int UScene::FindBSPRegion(const Vector3& point) const
{
    for (SceneNode* node : m_bspNodes)
        if (const int region = node->ClassifyPoint(point))
            return region;
    return 0;
}

bool UScene::SegmentCrossesMaterial(const Vector3& from, const Vector3& to, int type, bool includeHidden) const
{
    for (SceneNode* node : m_bspNodes)
        if (node->TestSegment(from, to, type, includeHidden))
            return true;
    return false;
}

// --- links for the nodes --------------------------------------------------------------------------

void UScene::AddShadowReceiver(SceneNode* leaf, int materialId, int parameterIndex)
{
    // Nothing checks for duplicates, so one leaf can hold several entries, for example one per
    // material.
    m_shadowReceivers.push_back({leaf, materialId, parameterIndex});
}

void UScene::RemoveShadowReceiver(SceneNode* leaf)
{
    // Removes all the leaf's entries in one pass and keeps the others in order; a leaf without
    // entries changes nothing.
    m_shadowReceivers.erase(std::remove_if(m_shadowReceivers.begin(), m_shadowReceivers.end(),
                                           [leaf](const ShadowReceiver& r) { return r.leaf == leaf; }),
                            m_shadowReceivers.end());
}
