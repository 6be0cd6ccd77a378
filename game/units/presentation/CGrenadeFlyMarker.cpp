/*
 * Draws an aimed path as scene nodes: one stretched segment model between neighbouring points and
 * an impact model over the last. ShowPath clears the old nodes, remembers the scene it draws in
 * and adds the new ones; Hide deletes them through that remembered scene, even if another has
 * become active. The two models are loaded once and shared by the nodes, so they are released
 * after the nodes are gone.
 */
#include "game/units/presentation/CGrenadeFlyMarker.h"

#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cmath>

namespace {

constexpr float RAD_TO_DEG = 57.29578f;

// Zero counts as positive, so a zero component cannot cancel the angle it is multiplied with.
float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

}   // namespace

CGrenadeFlyMarker::CGrenadeFlyMarker(CTactGame* game) : m_models(SceneResources::Get().models), m_game(game)
{
    if (m_models) {
        m_segmentModel = m_models->Load(SEGMENT_MODEL, true);
        m_impactModel = m_models->Load(IMPACT_MODEL, true);
    }
}

CGrenadeFlyMarker::~CGrenadeFlyMarker()
{
    Hide();
    if (m_models) {
        if (m_segmentModel)
            m_models->ReleaseModel(m_segmentModel, false);
        if (m_impactModel)
            m_models->ReleaseModel(m_impactModel, false);
    }
}

// The arc cosine of |dx| gives 0 to 90 degrees, and the signs and the half turn pick the quadrant:
// (-1, 1) gives -45 + 180 = 135.
float CGrenadeFlyMarker::Yaw(float dx, float dy)
{
    const float length = std::sqrt(dx * dx + dy * dy);
    float yaw = length > 0.0f ? Sign(dy) * Sign(dx) * std::acos(std::fabs(dx) / length) * RAD_TO_DEG : 0.0f;
    if (dx < 0.0f)
        yaw += 180.0f;
    return yaw;
}

// A rising way gives a negative angle: (3, 4, 5) has h = 5 and gives -45.
float CGrenadeFlyMarker::Pitch(float dx, float dy, float dz)
{
    const float h = std::sqrt(dx * dx + dy * dy);
    const float length = std::sqrt(h * h + dz * dz);
    return length > 0.0f ? -Sign(dz) * std::acos(h / length) * RAD_TO_DEG : 0.0f;
}

Matrix4 CGrenadeFlyMarker::SegmentMatrix(const Vector3& from, const Vector3& to)
{
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    Matrix4 place;
    place.MakeTranslation(from);
    place.RotateDeg(Yaw(dx, dy), Vector3(0.0f, 0.0f, 1.0f));
    place.RotateDeg(Pitch(dx, dy, dz), Vector3(0.0f, 1.0f, 0.0f));
    // A step of 150 units stretches the model by 2; the thickness stays unchanged.
    place.Scale(Vector3(std::sqrt(dx * dx + dy * dy + dz * dz) / SEGMENT_LENGTH, 1.0f, 1.0f));
    return place;
}

SceneNode* CGrenadeFlyMarker::AddNode(CTactScene& scene, BasicModelBase* model, const Matrix4& place)
{
    UScene* engine = scene.GetScene();
    SceneNode* node = model && engine ? engine->CreateModelNode(nullptr, model, &place, -1, false) : nullptr;
    if (node)
        m_nodes.push_back(node);
    return node;
}

void CGrenadeFlyMarker::ShowPath(const std::vector<Vector3>& points)
{
    Hide();
    CTactScene* scene = m_game ? m_game->FindActiveScene() : nullptr;
    if (!scene || points.empty())
        return;
    // Set before the first AddNode, because Hide deletes nodes only through this scene.
    m_shownIn = scene;
    // A single point makes no segment, only the impact marker.
    for (size_t i = 1; i < points.size(); ++i)
        AddNode(*scene, m_segmentModel, SegmentMatrix(points[i - 1], points[i]));
    const Vector3& last = points.back();
    Matrix4 impact;
    impact.MakeTranslation(last.x, last.y, last.z + IMPACT_LIFT);
    AddNode(*scene, m_impactModel, impact);
}

void CGrenadeFlyMarker::Hide()
{
    if (m_shownIn)
        for (SceneNode* node : m_nodes)
            m_shownIn->DeleteNode(node);
    m_nodes.clear();
    m_shownIn = nullptr;
}

void CGrenadeFlyMarker::Forget()
{
    // With the list empty and the model manager null, the destructor's Hide and releases find
    // nothing to do.
    m_nodes.clear();
    m_shownIn = nullptr;
    m_segmentModel = m_impactModel = nullptr;
    m_models = nullptr;
}
