/*
 * Shows one base as a tree of nodes: ground at the root, fence under it, rail and slots under the
 * fence, and buildings under a parent the caller gives. Build comes first, since the node
 * operations do nothing without a scene. Then ground goes before fence and fence before slots,
 * because each step takes its parent from a member the step before has set. A repeated call keeps
 * the node and swaps only its model and tint.
 */
#include "game/globe/bases/CBaseScene.h"

#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cmath>
#include <cstring>

namespace {
constexpr unsigned TYPE_MODEL_NODE = 20;

const char* TextOf(const olk::CAString& text)
{
    return text.GetBuffer() ? text.GetBuffer() : "";
}

// Divides by the length, so a zero vector must not be passed. (0.57, 0.57, 0.57) has length about
// 0.987 and becomes about 0.577 in each part.
void Normalised(float x, float y, float z, float out[4])
{
    const float length = std::sqrt(x * x + y * y + z * z);
    out[0] = x / length;
    out[1] = y / length;
    out[2] = z / length;
    out[3] = 0.0f;
}

void Copy4(const float (&from)[4], float (&to)[4])
{
    std::memcpy(to, from, sizeof(to));
}
}   // namespace

CBaseScene::CBaseScene()
{
    m_cameraMatrix.SetIdentity();
}

// The base class destructor can no longer reach this class's DestroyScene, so its two steps are
// repeated here.
CBaseScene::~CBaseScene()
{
    // The scene deletes the cameras it holds; the base camera is the bases list's.
    RemoveOwnCamera();
    ForgetNodes();
}

void CBaseScene::ForgetNodes()
{
    m_groundNode = nullptr;
    m_fenceNode = nullptr;
    m_railNode = nullptr;
}

void CBaseScene::RemoveOwnCamera()
{
    UScene* scene = GetScene();
    if (!scene || !m_camera)
        return;
    // Cameras are removed by index, so the lent one is looked up by pointer first, and the loop
    // ends at the hit.
    for (int i = 0; i < scene->GetCameraCount(); ++i)
        if (scene->GetCamera(i) == m_camera) {
            scene->RemoveCamera(i);
            break;
        }
    m_camera = nullptr;
}

int CBaseScene::DestroyScene()
{
    ForgetNodes();
    // The camera has to come out while GetScene still returns the scene, so the base class call
    // stays last.
    RemoveOwnCamera();
    return CSceneObject::DestroyScene();
}

void CBaseScene::Build(SceneCamera* camera)
{
    if (GetScene())
        DestroyScene();   // one scene at a time
    CreateScene();
    UScene* scene = GetScene();
    if (!scene)
        return;
    LightSetup setup;
    Normalised(0.57f, 0.57f, 0.57f, setup.dirL0);
    Normalised(-0.57f, -0.57f, 0.57f, setup.dirL1);
    Copy4({1.2f, 1.0f, 0.85f, 0.25f}, setup.colorL0);
    Copy4({0.55f, 0.55f, 0.6f, 0.25f}, setup.colorL1);
    Copy4({0.4f, 0.4f, 0.4f, 1.0f}, setup.ambientColor);
    scene->SetLighting(&setup);
    if (camera) {
        SetCamera(camera);
        m_camera = camera;
    }
    m_cameraMatrix.SetIdentity();
    if (SceneCamera* current = scene->GetCurrentCamera())
        if (const Matrix4* view = current->GetViewMatrix())
            m_cameraMatrix = *view;
}

void CBaseScene::SetColour(SceneNode* node, bool highlighted)
{
    // Null is accepted so that callers can pass on a node that was not made; the type test guards
    // the cast.
    if (!node || node->GetType() != TYPE_MODEL_NODE)
        return;
    auto* model = static_cast<SceneModelNode*>(node);
    if (highlighted)
        model->SetLeavesDefaultColor(0.6f, 1.0f, 0.6f, 1.0f);
    else
        model->SetLeavesDefaultColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void CBaseScene::ReplaceModel(SceneNode* node, const olk::CAString& modelFile)
{
    // A missing name on either side counts as empty, and equal names skip the load. An empty name
    // for a node that has a model file goes on and swaps in a null model.
    if (!node || std::strcmp(TextOf(modelFile), node->GetFileName() ? node->GetFileName() : "") == 0)
        return;
    // The node keeps no reference of its own: the loaded one is released after the swap.
    BasicModelBase* model = modelFile.IsEmpty() ? nullptr : LoadModelFile(modelFile);
    SetNodeModels(node, nullptr, model, nullptr, true);
}

void CBaseScene::SetGround(const olk::CAString& modelFile)
{
    if (!GetScene())
        return;
    if (m_groundNode) {
        ReplaceModel(m_groundNode, modelFile);
    } else {
        Matrix4 half;
        half.MakeScale(0.5f);
        m_groundNode = AddModelFromFiles(nullptr, "", modelFile, "", nullptr, "BaseGroundNode", &half, 0);
    }
    SetColour(m_groundNode, false);
}

void CBaseScene::SetFence(const olk::CAString& fenceFile, const olk::CAString& railFile)
{
    if (!GetScene())
        return;
    if (m_fenceNode)
        ReplaceModel(m_fenceNode, fenceFile);
    else
        m_fenceNode = AddModelFromFiles(m_groundNode, "helper-fence", fenceFile, "", nullptr, "BaseFenceNode", nullptr, 0);
    SetColour(m_fenceNode, false);
    // An empty rail name makes no node, but for an existing rail it still goes to ReplaceModel,
    // which then takes the model away.
    if (m_railNode)
        ReplaceModel(m_railNode, railFile);
    else if (!railFile.IsEmpty())
        m_railNode = AddModelFromFiles(m_fenceNode, "Slot_Rail", railFile, "", nullptr, "RailNode", nullptr, 0);
    SetColour(m_railNode, false);
}

SceneNode* CBaseScene::BuildingNode(SceneNode* parent, SceneNode* existing, const olk::CAString& modelFile,
                                    const olk::CAString& helper, bool highlighted)
{
    if (!GetScene())
        return nullptr;
    // The caller keeps the returned node and hands it back as existing; passing null again would
    // add a second node.
    SceneNode* node = existing;
    if (node)
        ReplaceModel(node, modelFile);
    else
        node = AddModelFromFiles(parent, helper, modelFile, "", nullptr, "Building_Node", nullptr, 0);
    SetColour(node, highlighted);
    return node;
}

SceneNode* CBaseScene::SlotNode(SceneNode* existing, const olk::CAString& modelFile, const olk::CAString& dummyFile,
                                const olk::CAString& helper, bool highlighted, SceneNode** dummyOut)
{
    if (!GetScene())
        return nullptr;
    SceneNode* node = existing;
    if (node)
        ReplaceModel(node, modelFile);
    else
        node = AddModelFromFiles(m_fenceNode, helper, modelFile, dummyFile, dummyOut, "Building_Slot_Node", nullptr, 0);
    SetColour(node, highlighted);
    return node;
}
