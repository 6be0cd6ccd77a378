/*
 * Wraps one ZUNUScene and gives game code calls to build, change, query and draw it. CreateScene
 * must run first: without a scene, setters do nothing and queries answer with a neutral value such
 * as null, 0 or false. Models come from the shared manager as counted references; loading,
 * attaching to a node and releasing belong together, and m_keptModels holds references that must
 * last longer than the call that loaded them. Each frame, Update moves the camera and the
 * animation on, and Render passes the BSP and statistics settings to the scene before drawing.
 */
#include "libvorrel/scene/game/CSceneObject.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "libvorrel/window/BasicWnd.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/LogFacility.h"

#include <cmath>
#include <cstring>

namespace {

// Checked before every static_cast to SceneModelNode here, since the cast itself verifies nothing.
// A new method that downcasts a node needs the same test.
constexpr unsigned TYPE_MODEL_NODE = 20;
constexpr unsigned FLAG_DUMMY = 0x20;
constexpr unsigned FLAG_2 = 0x2;
constexpr unsigned FLAG_200 = 0x200;

// The scene's light operations: no scene class of this program keeps extra lights, so the first
// answers -1 and the second 0, and the handles stay -1.
int AddSceneLight(UScene*, const Vector4*, const Vector4*, float, int, int)
{
    return -1;
}

int ChangeSceneLight(UScene*, int, const Vector4*, const Vector4*, float, int, int)
{
    return 0;
}

void RemoveSceneLight(UScene*, int)
{
}

// True as soon as one shown node in the subtree lacks the bit for this view. Hidden or disabled
// nodes answer false along with everything below them, so they can't make the whole count as out
// of view. A parent with mask 1 and a shown child with mask 0 gives true for view 0. The view must
// lie in 0 to 31 because it is a shift count.
bool OutOfView(SceneNode* node, int view)
{
    if (node->IsHidden() || node->IsDisabled())
        return false;
    if ((node->GetVisibilityMask() & (1u << view)) == 0)
        return true;
    for (SceneNode* child : node->GetChildren())
        if (OutOfView(child, view))
            return true;
    return false;
}

// Treats a string with no buffer like one of length zero. A false result therefore also proves
// that GetBuffer() is not null, which callers use when they pass the buffer on directly.
bool IsEmpty(const olk::CAString& text)
{
    return !text.GetBuffer() || text.GetBuffer()[0] == '\0';
}

// Never returns null, so the result can go straight to strcmp or a %s format. The pointer belongs
// to the string and lasts only as long as its buffer does.
const char* TextOf(const olk::CAString& text)
{
    return text.GetBuffer() ? text.GetBuffer() : "";
}

// Tags the node first, then its descendants if asked. The loop counts down with an unsigned index:
// for three children it visits 2, 1, 0, and for none the test fails at once without wrapping into
// the body.
void SetTagKindRecursive(SceneNode* node, int kind, bool recursive)
{
    ZUNUScene::GetNodeTag(node)->kind = kind;
    if (!recursive)
        return;
    const std::vector<SceneNode*>& children = node->GetChildren();
    for (size_t i = children.size(); i-- > 0;)
        SetTagKindRecursive(children[i], kind, true);
}

}

// --- lifecycle -----------------------------------------------------------------------------------

CSceneObject::CSceneObject()
    : m_models(SceneResources::Get().models)
{
}

// Gives back the kept model references before deleting the scene. The manager itself is only
// borrowed from SceneResources and is not deleted here.
CSceneObject::~CSceneObject()
{
    for (KeptModel& kept : m_keptModels)
        if (m_models)
            m_models->ReleaseModel(kept.model, false);
    m_keptModels.clear();
    delete m_scene;
    m_scene = nullptr;
    m_cameraId = -1;
    m_lightHandle = -1;
}

// Expects that no scene exists, because m_scene is simply overwritten; run DestroyScene first to
// build a new one. SetupDefaultLights comes last since it returns at once while m_scene is null.
// The single colour modifier made here is slot 0, which the debug toggles work on.
void CSceneObject::CreateScene()
{
    auto* scene = new ZUNUScene();
    m_scene = scene;
    m_scene->SetColorModifierCount(1);
    m_scene->SetColorModifier(0, 0, nullptr);
    m_scene->SetName("SceneObject");
    SetupDefaultLights();
}

// Leaves the object ready for another CreateScene. Setting m_lightHandle back to -1 matters there:
// SetupDefaultLights would otherwise try to change a light of the deleted scene instead of adding
// one. The result is -1 in every case.
int CSceneObject::DestroyScene()
{
    for (KeptModel& kept : m_keptModels)
        if (m_models)
            m_models->ReleaseModel(kept.model, false);
    m_keptModels.clear();
    delete m_scene;
    m_scene = nullptr;
    m_cameraId = -1;
    m_lightHandle = -1;
    return -1;
}

// Adds the camera to the scene and makes it the active one; cameras added earlier are not removed.
// Without a scene the camera is not taken and stays with the caller, which LoadCamera relies on.
void CSceneObject::SetCamera(SceneCamera* camera)
{
    if (!m_scene)
        return;
    m_cameraId = m_scene->AddCamera(camera, nullptr);
    m_scene->SetActiveCamera(m_cameraId);
}

// Hook with an empty body. CreateModelNode calls it after tagging a new node, and SetNodeSource
// calls it again when a node's model changes, so it can run more than once for the same node.
// AddModelNode does not call it.
void CSceneObject::OnNodeAdded(SceneNode*)
{
}

MemoryUsageReport& CSceneObject::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(uint32_t(sizeof(CSceneObject)), "SceneObject");
    if (m_scene) {
        // The scene fills a report of its own, which is then merged, so its entries are gathered
        // apart from those already in the caller's report.
        MemoryUsageReport own;
        m_scene->ReportMemory(own);
        report.Merge(own);
    }
    return report;
}

// --- cameras and frame ---------------------------------------------------------------------------

void CSceneObject::LoadCamera(const olk::CAString& file, SceneCamera* camera)
{
    // A camera passed in must come from new, like the one made here, because it is deleted below
    // when there is no scene to take it.
    if (!camera)
        camera = new SceneCamera;
    camera->LoadFromFile(TextOf(file));
    SetCamera(camera);
    if (!m_scene)
        delete camera;   // nobody took it
}

SceneCamera* CSceneObject::GetCamera(int index) const
{
    if (!m_scene)
        return nullptr;
    SceneCamera* camera = m_scene->GetCamera(index);
    // Reports only a null camera at an index inside the count. An index out of range is not
    // logged, so callers may probe past the end without filling the log.
    if (!camera && index >= 0 && index < m_scene->GetCameraCount())
        OLK_REPORT("GetScene()->GetCamera(index)");
    return camera;
}

int CSceneObject::GetCameraCount() const
{
    return m_scene ? m_scene->GetCameraCount() : 0;
}

void CSceneObject::RemoveCamera(int index)
{
    if (m_scene)
        m_scene->RemoveCamera(index);
}

// The caller measures y from the top, the camera from the bottom, so y is flipped. With a client
// height of 600, y = 10 and height = 200, the camera gets 600 - 10 - 200 = 390.
void CSceneObject::SetViewport(int x, int y, int width, int height)
{
    if (!m_scene)
        return;
    SceneCamera* camera = m_scene->GetCurrentCamera();
    if (!camera)
        return;
    BasicWnd* window = SceneResources::Get().window;
    auto* desktop = dynamic_cast<DesktopWnd*>(window);
    // A desktop window is asked for its own height, any other window for its client height. With
    // no window the height counts as 0.
    const int clientHeight = desktop ? desktop->GetHeight() : window ? window->GetClientHeight() : 0;
    camera->SetViewport(x, clientHeight - y - height, width, height);
}

// The camera moves by the real step, while the scene advances by the step times the speed. A speed
// of 0 or less thus freezes the animation but leaves the camera working.
void CSceneObject::Update(int stepMs, float speed)
{
    if (!m_scene)
        return;
    m_scene->UpdateCamera(stepMs);
    // The product is cut down to whole milliseconds: a step of 33 at speed 0.5 gives 16.5 and
    // advances by 16. The lost fraction is not carried into the next call.
    if (speed > 0.0f)
        m_scene->Advance(int(int64_t(speed * float(stepMs))));
}

void CSceneObject::Render()
{
    if (!m_scene)
        return;
    // The display settings are passed on every frame, so the toggles only need to flip their
    // fields and the change shows at the next Render.
    m_scene->SetBSPDisplay(m_showBSPTrees, m_bspDrawMode, m_bspDrawDepth, m_bspSwitch1, m_bspSwitch2);
    m_scene->SetShowStatistics(m_showStatistics);
    m_scene->RenderScene();
}

// Looks up the sound engine through the desktop window and its GUI manager. If any link is absent,
// null goes to the other overload, which then does nothing.
void CSceneObject::UpdateListener(bool flat)
{
    auto* window = dynamic_cast<DesktopWnd*>(SceneResources::Get().window);
    GUIWndManager* gui = window ? window->GetGUIWndManager() : nullptr;
    UpdateListener(flat, gui ? gui->GetSoundEngine() : nullptr);
}

// Places the listener at the current camera. ApplyListener comes last, after both position and
// orientation have been set.
void CSceneObject::UpdateListener(bool flat, NewSoundEngine* engine)
{
    if (!m_scene || !engine)
        return;
    SceneCamera* camera = m_scene->GetCurrentCamera();
    if (!camera)
        return;
    const ViewVolume& frustum = camera->GetFrustum();
    const float position[3] = {frustum.origin.x, frustum.origin.y, frustum.origin.z};
    engine->SetListenerPosition(position);
    // In flat mode the height part of the view direction is dropped and up is fixed to the z axis,
    // so looking up or down does not tilt the sound. A direction of (0.6, 0, -0.8) becomes (0.6,
    // 0, 0).
    if (flat) {
        const float at[3] = {frustum.direction.x, frustum.direction.y, 0.0f};
        const float up[3] = {0.0f, 0.0f, 1.0f};
        engine->SetListenerOrientation(at, up);
    } else {
        // The record's half-height axis points down the screen: the listener's up is its negation.
        const float at[3] = {frustum.direction.x, frustum.direction.y, frustum.direction.z};
        const float up[3] = {-frustum.up.x, -frustum.up.y, -frustum.up.z};
        engine->SetListenerOrientation(at, up);
    }
    engine->ApplyListener();
}

// Sets the scene light through its handle, then two directional lights and an ambient colour
// through LightSetup. CreateScene calls it, and it can be called again to bring the defaults back.
void CSceneObject::SetupDefaultLights()
{
    if (!m_scene)
        return;
    const Vector4 direction(1, 1, 1, 0);
    const Vector4 colour(1, 1, 1, 1);
    if (m_lightHandle == -1)
        m_lightHandle = AddSceneLight(m_scene, &direction, &colour, 1.0f, 0, 0);
    else
        ChangeSceneLight(m_scene, m_lightHandle, &direction, &colour, 1.0f, 0, 0);
    // Scales a direction to length 1 and sets the fourth component to 0. It divides by the length,
    // so the input must not be the zero vector.
    auto normalised = [](float x, float y, float z, float out[4]) {
        const float length = std::sqrt(x * x + y * y + z * z);
        out[0] = x / length;
        out[1] = y / length;
        out[2] = z / length;
        out[3] = 0.0f;
    };
    LightSetup setup;
    const float colorL0[4] = {1.0f, 0.9f, 0.75f, 0.25f};
    const float colorL1[4] = {1.4f, 1.8f, 2.0f, 0.25f};
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    std::memcpy(setup.colorL0, colorL0, sizeof(colorL0));
    std::memcpy(setup.colorL1, colorL1, sizeof(colorL1));
    std::memcpy(setup.ambientColor, ambient, sizeof(ambient));
    // The length is about 1.525, which gives roughly (0.656, 0.656, 0.374). The second direction
    // has length 1.219 and becomes about (-0.821, -0.328, 0.468).
    normalised(1.0f, 1.0f, 0.57f, setup.dirL0);
    normalised(-1.0f, -0.4f, 0.57f, setup.dirL1);
    m_scene->SetLighting(&setup);
}

// --- models --------------------------------------------------------------------------------------

BasicModelBase* CSceneObject::LoadModelFile(const olk::CAString& file)
{
    // The result is null both without a manager and after a failed load, and either case is
    // reported. A model that is returned carries a reference which the caller must release or
    // keep.
    BasicModelBase* model = m_models ? m_models->Load(TextOf(file), true) : nullptr;
    if (!model)
        OLK_REPORT("Failed to load model \"%s\" in CSceneObject\n", TextOf(file));
    return model;
}

BasicModelBase* CSceneObject::LoadDummyModelFile(const olk::CAString& file)
{
    BasicModelBase* model = m_models ? m_models->Load(TextOf(file), true) : nullptr;
    if (!model)
        OLK_REPORT("Failed to load dummy model \"%s\" in CSceneObject\n", TextOf(file));
    return model;
}

// Tries the named helper first and falls back to a plain child of the parent if that yields no
// node. Unlike CreateModelNode, it passes the matrix in both cases, and it neither tags the node
// nor calls OnNodeAdded.
SceneNode* CSceneObject::AddModelNode(SceneNode* parent, BasicModelBase* model, const char* helperName,
                                      const Matrix4* matrix)
{
    if (!m_scene)
        return nullptr;
    if (helperName)
        if (SceneNode* node = m_scene->AddHelperNode(parent, helperName, model, matrix))
            return node;
    return m_scene->CreateModelNode(parent, model, matrix, -1, false);
}

SceneNode* CSceneObject::CreateModelNode(SceneNode* parent, const olk::CAString& helperName, BasicModelBase* model,
                                         const Matrix4* matrix, int tagKind)
{
    if (!m_scene)
        return nullptr;
    SceneNode* node = nullptr;
    // On a helper the node is attached without the caller's matrix; the matrix counts only in the
    // fallback below.
    if (!IsEmpty(helperName) && parent)
        node = m_scene->AddHelperNode(parent, helperName.GetBuffer(), model, nullptr);
    if (!node)
        node = m_scene->CreateModelNode(parent, model, matrix, -1, false);
    if (!node)
        return nullptr;
    // Kind 0 means the tags are left as the scene created them.
    if (tagKind != 0)
        SetTagKindRecursive(node, tagKind, true);
    OnNodeAdded(node);
    return node;
}

// Builds the visible node and an optional dummy node beside it. It takes over the caller's
// references to both models and releases them after the attach attempt, even if no node came of
// it, so the caller must not release them again.
SceneNode* CSceneObject::AddModelNodes(const ModelNodeDescription& d)
{
    if (!m_scene)
        return nullptr;
    const olk::CAString helper(d.helperName ? d.helperName : "");
    const char* name = d.nodeName ? d.nodeName : "";
    SceneNode* result = CreateModelNode(d.parent, helper, d.model, d.matrix, d.tagKind);
    if (d.model && m_models) {
        BasicModelBase* model = d.model;
        m_models->ReleaseModel(model, false);
    }
    if (d.dummyModel) {
        SceneNode* dummy = nullptr;
        // Same order as in CreateModelNode: helper first, then the parent with the matrix. The
        // dummy is created directly, so it gets no tag kind and no OnNodeAdded call.
        if (!IsEmpty(helper) && d.parent)
            dummy = m_scene->AddHelperNode(d.parent, helper.GetBuffer(), d.dummyModel, nullptr);
        if (!dummy)
            dummy = m_scene->CreateModelNode(d.parent, d.dummyModel, d.matrix, -1, false);
        if (dummy) {
            dummy->SetRenderMode(0, true);
            dummy->SetName(name, true);
            dummy->SetFlags(FLAG_DUMMY, true, true);
            dummy->SetOpaque(true, true);
        }
        // Receives null when the dummy could not be created, so the caller can test it.
        if (d.dummyNodeOut)
            *d.dummyNodeOut = dummy;
        if (m_models) {
            BasicModelBase* model = d.dummyModel;
            m_models->ReleaseModel(model, false);
        }
    } else if (d.dummyNodeOut) {
        *d.dummyNodeOut = nullptr;
    }
    if (result) {
        result->SetRenderMode(0, true);
        result->SetFlags(FLAG_2, false, true);
        result->SetName(name, true);
        result->SetOpaque(true, true);
        result->SetFlags(FLAG_200, true, true);
        result->SetMaterialOverride(true, true);
    }
    return result;
}

// Loads up to two models and hands their references to AddModelNodes, which releases them. An
// empty file name skips that model without a report, whereas a name that fails to load is logged.
SceneNode* CSceneObject::AddModelFromFiles(SceneNode* parent, const olk::CAString& helperName,
                                           const olk::CAString& modelFile, const olk::CAString& dummyFile,
                                           SceneNode** dummyNodeOut, const olk::CAString& name,
                                           const Matrix4* matrix, int tagKind)
{
    ModelNodeDescription d;
    d.parent = parent;
    // The description only borrows this pointer and the name below. Both strings are parameters of
    // this call, so they outlive the use in AddModelNodes.
    d.helperName = TextOf(helperName);
    d.model = IsEmpty(modelFile) ? nullptr : LoadModelFile(modelFile);
    d.dummyModel = IsEmpty(dummyFile) ? nullptr : LoadDummyModelFile(dummyFile);
    d.dummyNodeOut = dummyNodeOut;
    d.nodeName = TextOf(name);
    d.matrix = matrix;
    d.tagKind = tagKind;
    return AddModelNodes(d);
}

// Drops the one reference kept for this node and does nothing if there is none. Stopping at the
// first match is enough because KeepModel never leaves two entries for a node.
void CSceneObject::ReleaseKeptModel(SceneNode* node)
{
    for (size_t i = 0; i < m_keptModels.size(); ++i)
        if (m_keptModels[i].node == node) {
            if (m_models)
                m_models->ReleaseModel(m_keptModels[i].model, false);
            m_keptModels.erase(m_keptModels.begin() + std::ptrdiff_t(i));
            return;
        }
}

// Takes over the caller's reference to the model. Releasing the old entry first keeps the list at
// one entry per node.
void CSceneObject::KeepModel(SceneNode* node, BasicModelBase* model)
{
    ReleaseKeptModel(node);
    m_keptModels.push_back({node, model});
}

void CSceneObject::ChangeNodeModel(SceneNode* node, SceneNode* dummyNode, const olk::CAString& modelFile,
                                   const olk::CAString& dummyFile, bool release)
{
    if (!m_scene || !node || node->GetType() != TYPE_MODEL_NODE)
        return;
    // A node that already shows this file is left alone, and so is its dummy node, even if
    // dummyFile differs.
    if (std::strcmp(node->GetFileName(), TextOf(modelFile)) == 0)
        return;
    BasicModelBase* model = LoadModelFile(modelFile);
    // The skeleton is released while the node still has its old model, before the new source is
    // set.
    static_cast<SceneModelNode*>(node)->ReleaseSkeleton();
    SetNodeSource(node, model, 0);
    // A non-null model proves that m_models is set, since LoadModelFile returns null without it.
    // The previously kept model is let go only now, when the node no longer uses it as its source.
    if (model && release) {
        m_models->ReleaseModel(model, false);
        ReleaseKeptModel(node);
    } else if (model) {
        // Kept until the node changes again or goes.
        KeepModel(node, model);
    }
    // These are settings AddModelNodes also gives a new node, applied again now that the source
    // has changed.
    node->SetRenderMode(0, true);
    node->SetFlags(FLAG_2, false, true);
    node->SetOpaque(true, true);
    if (dummyNode) {
        BasicModelBase* dummy = IsEmpty(dummyFile) ? nullptr : LoadDummyModelFile(dummyFile);
        dummyNode->SetSource(dummy);
        dummyNode->SetFlags(FLAG_DUMMY, true, true);
        if (dummy && m_models)
            m_models->ReleaseModel(dummy, false);
    }
}

// Like ChangeNodeModel, but with models the caller has already loaded. The dummy model's reference
// is always used up here, the main model's only if release is true; otherwise it stays with the
// caller.
void CSceneObject::SetNodeModels(SceneNode* node, SceneNode* dummyNode, BasicModelBase* model,
                                 BasicModelBase* dummyModel, bool release)
{
    if (!m_scene || !node || node->GetType() != TYPE_MODEL_NODE)
        return;
    // Models are compared by name, not by pointer. A null model or one without a name counts as
    // different, so passing null clears the node's source.
    const bool same = model && model->GetName() && std::strcmp(model->GetName(), node->GetFileName()) == 0;
    if (!same) {
        static_cast<SceneModelNode*>(node)->ReleaseSkeleton();
        SetNodeSource(node, model, 0);
        node->SetRenderMode(0, true);
        node->SetFlags(FLAG_2, false, true);
        node->SetOpaque(true, true);
        if (dummyNode) {
            dummyNode->SetSource(dummyModel);
            dummyNode->SetFlags(FLAG_DUMMY, true, true);
        }
    }
    // Done even when the node was left unchanged, because the caller has handed over the reference
    // either way.
    if (dummyModel && m_models)
        m_models->ReleaseModel(dummyModel, false);
    if (model && release && m_models)
        m_models->ReleaseModel(model, false);
}

// The tags are written after the source is set, then OnNodeAdded runs on the finished node.
// ChangeNodeModel and SetNodeModels pass kind 0, which resets any kind given when the node was
// created.
void CSceneObject::SetNodeSource(SceneNode* node, BasicModelBase* model, int tagKind)
{
    if (!m_scene || !node)
        return;
    node->SetSource(model);
    SetNodeTagKind(node, tagKind, true);
    OnNodeAdded(node);
}

// Changes only the skeleton; the model argument is ignored. Binding the same skeleton again must
// stop early, as the release below would otherwise let go of the very one about to be bound.
void CSceneObject::SetNodeModel(SceneNode* modelNode, BasicModelBase*, BasicSkeleton* skeleton)
{
    if (!m_scene || !modelNode || modelNode->GetType() != TYPE_MODEL_NODE)
        return;
    auto* node = static_cast<SceneModelNode*>(modelNode);
    if (node->GetSkeleton() == skeleton)
        return;
    node->ReleaseSkeleton();
    node->BindSkeleton(skeleton);
}

void CSceneObject::DeleteNode(SceneNode* node)
{
    if (!m_scene || !node)
        return;
    // Must come before the delete. Kept entries are found by node address, so a leftover one could
    // later match a new node placed at the same address.
    ReleaseKeptModel(node);
    node->Detach();
    delete node;
}

void CSceneObject::DeleteNodesByName(SceneNode* start, const olk::CAString& name)
{
    if (!m_scene || !start)
        return;
    // Searches afresh from the start node after each deletion, so no pointer into the changed tree
    // is carried over.
    while (SceneNode* node = start->FindByName(TextOf(name))) {
        if (node == start)
            return;   // the start node must not carry the name
        DeleteNode(node);
    }
}

void CSceneObject::SetNodeName(SceneNode* node, const olk::CAString& name)
{
    if (m_scene && node)
        node->SetName(TextOf(name), true);
}

void CSceneObject::SetNodeTagKind(SceneNode* node, int kind, bool recursive)
{
    if (m_scene && node)
        SetTagKindRecursive(node, kind, recursive);
}

const char* CSceneObject::GetNodeFileName(SceneNode* node) const
{
    return node ? node->GetFileName() : nullptr;
}

// Steps through the direct children, with index as both start and result. For child types 20, 5,
// 20 and type 20, index 0 finds the first child; the caller must then add 1, and the next call
// returns the third with index 2. At the end it returns null and sets index to the child count.
SceneNode* CSceneObject::FindChildOfType(SceneNode* node, int& index, unsigned type) const
{
    if (!m_scene || !node)
        return nullptr;
    const std::vector<SceneNode*>& children = node->GetChildren();
    if (index < 0)
        index = 0;
    for (; index < int(children.size()); ++index)
        if (children[size_t(index)]->GetType() == type)
            return children[size_t(index)];
    index = int(children.size());
    return nullptr;
}

SceneNode* CSceneObject::FindChildModelNode(SceneNode* node, int& index) const
{
    return FindChildOfType(node, index, TYPE_MODEL_NODE);
}

bool CSceneObject::NodeHasHelper(SceneNode* node, const char* name) const
{
    return name && node && m_scene && node->GetType() == TYPE_MODEL_NODE &&
           static_cast<SceneModelNode*>(node)->FindHelper(name) != nullptr;
}

// Returns false and leaves out untouched if the node is no model node or the helper is not found.
bool CSceneObject::GetHelperPosition(SceneNode* modelNode, const olk::CAString& helperName, Vector3& out) const
{
    if (!m_scene || !modelNode || modelNode->GetType() != TYPE_MODEL_NODE)
        return false;
    auto* node = static_cast<SceneModelNode*>(modelNode);
    const int index = node->FindHelperIndex(TextOf(helperName));
    if (index < 0)
        return false;
    const Helper* helper = node->GetHelper(index);
    if (!helper)
        return false;
    // The helper matrix is relative to the node, so the node's world matrix is applied after it.
    // The position is then read from elements 12 to 14, the translation part. Without a world
    // matrix the result stays in the node's own space.
    Matrix4 m = helper->GetMatrix();
    if (const Matrix4* world = node->GetWorldMatrix())
        m.PostMultiply(*world);
    out = Vector3(m.m[12], m.m[13], m.m[14]);
    return true;
}

// --- node state ----------------------------------------------------------------------------------

void CSceneObject::HideNode(SceneNode* node)
{
    if (m_scene && node)
        node->Hide();
}

void CSceneObject::UnhideNode(SceneNode* node)
{
    if (m_scene && node)
        node->Unhide();
}

void CSceneObject::UnhideNodeRecursive(SceneNode* node)
{
    if (m_scene && node)
        node->UnhideRecursive();
}

bool CSceneObject::IsNodeHidden(SceneNode* node) const
{
    return m_scene && node && node->IsEffectivelyHidden();
}

void CSceneObject::DisableNode(SceneNode* node)
{
    if (m_scene && node)
        node->Disable();
}

// Also unhides the node, so one that was hidden before being disabled comes back shown.
void CSceneObject::EnableNode(SceneNode* node)
{
    if (!m_scene || !node)
        return;
    node->Enable();
    node->Unhide();
}

void CSceneObject::SetNodeMatrix(SceneNode* node, const Matrix4* matrix)
{
    if (m_scene && node && matrix)
        node->SetLocalMatrix(matrix);
}

void CSceneObject::SetNodeAnimTime(SceneNode* node, int time)
{
    if (!m_scene || !node || node->GetType() != TYPE_MODEL_NODE)
        return;
    static_cast<SceneModelNode*>(node)->SetAnimationTime(time, true);
    // Has to follow the time change, so that the matrices are worked out for the new time.
    node->UpdateMatrices();
}

// Takes a centre and half the edge length: x = 10 with halfSize = 2 spans 8 to 12.
void CSceneObject::SetNodeBox(SceneNode* node, float x, float y, float z, float halfSize)
{
    if (!m_scene || !node)
        return;
    AABBox box;
    box.min = Vector3(x - halfSize, y - halfSize, z - halfSize);
    box.max = Vector3(x + halfSize, y + halfSize, z + halfSize);
    node->SetBoxOfModelNodes(box, true);
}

void CSceneObject::SetNodeBSPObject(SceneNode* node, bool on)
{
    if (m_scene && node)
        node->SetBSPObject(on, true);
}

void CSceneObject::SetNodeOpaque(SceneNode* node, bool on, bool recursive)
{
    if (!m_scene || !node)
        return;
    node->SetOpaque(on, recursive);
    // Lighting is applied only when the setting is switched on while lightingOn is 0. Switching it
    // off leaves the lighting as it was.
    if (on && m_scene->GetLightSetup().lightingOn == 0)
        m_scene->ApplyLighting(node);
}

// Answers true without a scene, node or current camera, unlike the other yes/no queries, which
// fall back to false. Only view 0 is tested.
bool CSceneObject::IsNodeOutOfView(SceneNode* node) const
{
    if (!m_scene || !node || !m_scene->GetCurrentCamera())
        return true;
    return OutOfView(node, 0);
}

const Matrix4* CSceneObject::GetNodeLocalMatrix(SceneNode* node) const
{
    return node ? node->GetLocalMatrix() : nullptr;
}

const AABBox* CSceneObject::GetNodeBox(SceneNode* node) const
{
    return node ? &node->GetBoundingBox() : nullptr;
}

const Matrix4* GetNodeWorldMatrix(SceneNode* node)
{
    return node ? node->GetWorldMatrix() : nullptr;
}

void CSceneObject::HideScene()
{
    if (m_scene)
        m_scene->GetSceneRoot()->Hide();
}

void CSceneObject::ShowScene()
{
    if (m_scene)
        m_scene->GetSceneRoot()->Unhide();
}

// --- debug display -------------------------------------------------------------------------------

void CSceneObject::ToggleSlotFlag(bool& field, int flag)
{
    if (!m_scene)
        return;
    field = !field;
    for (int i = 0; i < m_scene->GetColorModifierCount(); ++i) {
        if (field)
            m_scene->SetColorModifier(i, flag, nullptr);
        else
            m_scene->ClearColorModifierFlags(i, flag);
    }
}

void CSceneObject::ToggleWireframe()
{
    ToggleSlotFlag(m_wireframe, 0x1);
}

void CSceneObject::ToggleNormals()
{
    ToggleSlotFlag(m_normals, 0x8);
}

void CSceneObject::ToggleMeshBoxes()
{
    ToggleSlotFlag(m_meshBoxes, 0x100);
}

// Handled apart from ToggleSlotFlag because this flag needs a colour: white with alpha 0.5. It
// touches slot 0 only.
void CSceneObject::ToggleHalfTransparent()
{
    if (!m_scene)
        return;
    m_halfTransparent = !m_halfTransparent;
    if (m_halfTransparent) {
        const float half[4] = {1, 1, 1, 0.5f};
        m_scene->SetColorModifier(0, 0x2, half);
    } else {
        m_scene->ClearColorModifierFlags(0, 0x2);
    }
}

void CSceneObject::ToggleLayerMode()
{
    if (m_scene)
        m_scene->SetLayerMode(!m_scene->GetLayerMode());
}

// Works without a scene, since it only flips the field that Render reads. The new state is
// returned, as with the two switches below.
bool CSceneObject::ToggleBSPDisplay()
{
    m_showBSPTrees = !m_showBSPTrees;
    return m_showBSPTrees;
}

bool CSceneObject::ToggleBSPSwitch1()
{
    m_bspSwitch1 = !m_bspSwitch1;
    return m_bspSwitch1;
}

bool CSceneObject::ToggleBSPSwitch2()
{
    m_bspSwitch2 = !m_bspSwitch2;
    return m_bspSwitch2;
}

void CSceneObject::SetBSPDisplayIndex(int index)
{
    if (m_scene)
        m_scene->SetBSPDisplayIndex(index);
}

void CSceneObject::BuildFaceTree()
{
    if (m_scene)
        m_scene->BuildFaceTree(m_scene->GetSceneRoot(), 1, nullptr, 0, -1);
}

void CSceneObject::DrawNodeBoxes()
{
    if (m_scene)
        m_scene->GetSceneRoot()->DrawBoundingBoxes(true);
}

int CSceneObject::CountMeshNodes() const
{
    return m_scene ? m_scene->CountMeshNodes(false) : 0;
}

int CSceneObject::CountVisibleMeshNodes() const
{
    return m_scene ? m_scene->CountVisibleMeshNodes() : 0;
}

int CSceneObject::CountTriangles() const
{
    return m_scene ? m_scene->CountTriangles(false) : 0;
}

void CSceneObject::ToggleDebugLight()
{
    if (!m_scene)
        return;
    if (m_debugLightHandle == -1) {
        const Vector4 direction(1, 1, 1, 0);
        const Vector4 colour(1, 1, 1, 1);
        m_debugLightHandle = AddSceneLight(m_scene, &direction, &colour, 1.0f, 0, 0);
    } else {
        RemoveSceneLight(m_scene, m_debugLightHandle);
        m_debugLightHandle = -1;
    }
}

// Replaces the default direction and colour set by SetupDefaultLights, using the same handle. A
// handle of -1 means there is no light yet and one must be added.
void CSceneObject::SetSceneLight(const Vector4* direction, const Vector4* colour)
{
    if (!m_scene)
        return;
    if (m_lightHandle == -1)
        m_lightHandle = AddSceneLight(m_scene, direction, colour, 1.0f, 0, 0);
    else
        ChangeSceneLight(m_scene, m_lightHandle, direction, colour, 1.0f, 0, 0);
}
