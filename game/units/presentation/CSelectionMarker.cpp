/*
 * Keeps one coloured model node under a parent given by the caller, with its place, visibility and
 * highlight. Create makes or remakes the node from the stored matrix and colour, and the other
 * methods reach it through GetNode, which drops a pointer whose scene has been replaced. The
 * highlight belongs to the scene's colour variant and not to the node, so SetState handles it
 * apart from showing and hiding. Release should run while the scene and model manager still live.
 */
#include "game/units/presentation/CSelectionMarker.h"

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cmath>

namespace {

// A negative or too large index falls back to variant 8.
int VariantOf(int colorIndex)
{
    return colorIndex >= 0 && colorIndex < ZUNUScene::GUI3D_COLOR_COUNT ? colorIndex : 8;
}

}   // namespace

CSelectionMarker::CSelectionMarker(CTactScene* scene) : m_scene(scene), m_models(SceneResources::Get().models) {}

void CSelectionMarker::Release()
{
    // The node goes before the model it was made from; GetNode gives null if its scene has already
    // been replaced.
    if (SceneNode* node = GetNode())
        delete node->Detach();
    m_node = nullptr;
    m_nodeScene = nullptr;
    if (m_model && m_models)
        m_models->ReleaseModel(m_model, false);
}

SceneNode* CSelectionMarker::GetNode()
{
    // A scene made anew (the next mission) has deleted the node with the old one.
    if (m_node && (!m_scene || m_scene->GetScene() != m_nodeScene)) {
        m_node = nullptr;
        m_nodeScene = nullptr;
    }
    return m_node;
}

bool CSelectionMarker::Create(SceneNode* parent, int colorIndex)
{
    // Stored even if creation fails, because SetHighlight uses it without a node.
    m_colorIndex = colorIndex;
    UScene* engine = m_scene ? m_scene->GetScene() : nullptr;
    if (!engine || !m_models)
        return false;
    if (SceneNode* old = GetNode())
        delete old->Detach();
    m_node = nullptr;
    // Loaded on the first call and reused when the node is made again.
    if (!m_model)
        m_model = m_models->Load(MODEL_FILE, true);
    if (!m_model)
        return false;
    const int material = static_cast<ZUNUScene*>(engine)->GetGui3dMaterial(VariantOf(colorIndex), false);
    // The model is shared: it takes this marker's colour before the node copies its materials.
    if (material >= 0)
        for (int i = 0; i < m_model->GetMeshCount(); ++i)
            m_model->SetMeshMaterial(i, material);
    m_node = engine->CreateModelNode(parent, m_model, &m_matrix, -1, false);
    // Must be set before Show: GetNode compares it with the current scene and would otherwise drop
    // the new node.
    m_nodeScene = m_node ? engine : nullptr;
    Show();
    return m_node != nullptr;
}

// Fills the whole matrix with a turn about z and the position in elements 12 to 14. At 90 degrees
// the x axis, elements 0 to 2, becomes about (0, 1, 0). An angle of 0 skips the trigonometry and
// gives an exact identity turn.
void CSelectionMarker::MakePlace(const Vector3& at, float angleDeg, Matrix4& out)
{
    constexpr float DEGREES_TO_RADIANS = 0.017453292519943295f;
    float c = 1.0f, s = 0.0f, zz = 1.0f;
    if (angleDeg != 0.0f) {
        const float angle = angleDeg * DEGREES_TO_RADIANS;
        c = std::cos(angle);
        s = std::sin(angle);
        // The z term of a general axis rotation, which comes to 1 apart from rounding.
        zz = c + (1.0f - c);
    }
    float* m = out.m;
    m[0] = c;
    m[1] = 0.0f + s;
    m[2] = 0.0f;
    m[3] = 0.0f;
    m[4] = 0.0f - s;
    m[5] = c;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = zz;
    m[11] = 0.0f;
    m[12] = at.x;
    m[13] = at.y;
    m[14] = at.z;
    m[15] = 1.0f;
}

void CSelectionMarker::SetMatrix(const Matrix4& matrix)
{
    // Kept as well as applied, so a place set before Create, or before a new scene, is used for
    // the next node.
    m_matrix = matrix;
    if (SceneNode* node = GetNode())
        node->SetLocalMatrix(&matrix);
}

void CSelectionMarker::Show()
{
    if (SceneNode* node = GetNode())
        node->Unhide();
}

void CSelectionMarker::SetHighlight(bool on)
{
    if (UScene* engine = m_scene ? m_scene->GetScene() : nullptr)
        static_cast<ZUNUScene*>(engine)->SetGui3dHighlight(VariantOf(m_colorIndex), on);
}

void CSelectionMarker::SetState(int state)
{
    if (state == m_state)
        return;
    SceneNode* node = GetNode();
    switch (state) {
    case 0:
        // Leaves visibility alone: a node hidden by state 2 stays hidden until state 1 or Show.
        SetHighlight(false);
        m_state = 0;
        break;
    case 1:
        SetHighlight(true);
        if (node)
            node->Unhide();
        m_state = 1;
        break;
    case 2:
    case 3:
    case 4:
        // These three states differ only in the recorded number; the highlight stays as it was.
        if (node)
            node->Hide();
        m_state = state;
        break;
    default:
        // Any other state hides the node without being recorded, so m_state keeps its last value.
        if (node)
            node->Hide();
        break;
    }
}
