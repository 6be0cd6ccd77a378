/*
 * Turns a queue of plan entries into marker nodes and keeps them in m_markers, highest plan index
 * first. Build trims the front of that list and puts newly made markers there, while RemoveUpTo
 * trims the tail as steps finish; both depend on the descending order. Methods that touch nodes
 * call CurrentScene first, which forgets markers whose scene has been replaced. Place is the one
 * way a marker is made: it computes the transform, moves it into platform coordinates and colours
 * the shared model. Throw paths are handed to a separate grenade marker.
 */
#include "game/units/presentation/CPlanMarkers.h"

#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/presentation/CGrenadeFlyMarker.h"
#include "game/units/unit/AtomicPlan.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <algorithm>
#include <cmath>

// Indexed by Model, so the order must match the enum. The facing file stands twice, once for turns
// and once for the arrow at the plan's end; each entry is loaded and released on its own.
const char* const CPlanMarkers::MODEL_FILES[MODEL_COUNT] = {
    "Tactical/Models/Interface/SceneInterface/PlanWaypoint.txt",
    "Tactical/Models/Interface/SceneInterface/PlanWalk.txt",
    "Tactical/Models/Interface/SceneInterface/PlanEnd.txt",
    "Tactical/Models/Interface/SceneInterface/Facing.txt",
    "Tactical/Models/Interface/SceneInterface/PlanLadderWalk.txt",
    "Tactical/Models/Interface/SceneInterface/PlanLadderWait.txt",
    "Tactical/Models/Interface/SceneInterface/Facing.txt",
};

namespace {

constexpr float PI = 3.14159265358979f;
const Vector3 UP(0.0f, 0.0f, 1.0f);
const Vector3 Y_AXIS(0.0f, 1.0f, 0.0f);

// The ground-plane vector of a facing direction; none for a direction outside 0..7.
Vector3 DirectionVector(int dir)
{
    static constexpr float H = 0.7071f;
    // Directions step by 45 degrees from +y towards +x: 0 is (0, 1), 2 is (1, 0), 4 is (0, -1). H
    // keeps the diagonals at unit length.
    static constexpr float V[8][2] = {{0, 1}, {H, H}, {1, 0}, {H, -H}, {0, -1}, {-H, -H}, {-1, 0}, {-H, H}};
    if (dir < 0 || dir > 7)
        return Vector3(0.0f, 0.0f, 0.0f);
    return Vector3(V[dir][0], V[dir][1], 0.0f);
}

Vector3 Plus(const Vector3& p, const Vector3& d)
{
    return Vector3(p.x + d.x, p.y + d.y, p.z + d.z);
}

// Zero counts as positive, so a way straight along an axis keeps its angle in the product of
// signs.
float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

// The arc cosine of a / b with the argument held in [-1, 1] (rounding can step past it); 0 when b
// is 0.
float AngleOf(float a, float b)
{
    // Written as a negation so that a NaN length also gives 0.
    if (!(b > 0.0f))
        return 0.0f;
    return std::acos(std::clamp(a / b, -1.0f, 1.0f));
}

// The initial variant -2 also becomes 8, so GetMaterial has a colour to ask for before one is set.
int VariantOf(int colorIndex)
{
    return colorIndex >= 0 && colorIndex < ZUNUScene::GUI3D_COLOR_COUNT ? colorIndex : 8;
}

}   // namespace

CPlanMarkers::CPlanMarkers(CTactGame* game, const CPlatformMng* map)
    : m_modelMng(SceneResources::Get().models), m_game(game), m_map(map)
{
    if (m_modelMng)
        for (int k = 0; k < MODEL_COUNT; ++k)
            m_models[k] = m_modelMng->Load(MODEL_FILES[k], true);
}

CPlanMarkers::~CPlanMarkers()
{
    // Must come before the member is destroyed: the grenade marker's own destructor would
    // otherwise delete nodes and release models that may be gone.
    if (m_throwPath)
        m_throwPath->Forget();
}

void CPlanMarkers::Release()
{
    // Nodes go before the models they were made from. Resetting the throw path hides it and
    // releases its models too, and the id returns to -1 so that the same throw can be shown again
    // afterwards.
    RemoveAll();
    m_throwPath.reset();
    m_throwPathId = -1;
    if (m_modelMng)
        for (BasicModelBase*& model : m_models)
            if (model)
                m_modelMng->ReleaseModel(model, false);
}

bool CPlanMarkers::HasModels() const
{
    return std::all_of(std::begin(m_models), std::end(m_models), [](const BasicModelBase* m) { return m; });
}

UScene* CPlanMarkers::CurrentScene()
{
    CTactScene* scene = m_game ? m_game->GetOwnMainScene() : nullptr;
    UScene* engine = scene ? scene->GetScene() : nullptr;
    // A missing scene counts as a change too. The markers are dropped without deleting their
    // nodes, since those pointers are no longer valid.
    if (m_shownIn && m_shownIn != engine) {
        // The scene the markers stood in has gone with its nodes.
        m_markers.clear();
        m_shownIn = nullptr;
    }
    return engine;
}

int CPlanMarkers::GetMaterial() const
{
    CTactScene* scene = m_game ? m_game->GetOwnMainScene() : nullptr;
    auto* engine = scene ? static_cast<ZUNUScene*>(scene->GetScene()) : nullptr;
    return engine ? engine->GetGui3dMaterial(VariantOf(m_variant), true) : -1;
}

void CPlanMarkers::SetMaterialVariant(int variant)
{
    if (variant == m_variant)
        return;
    // Stored before GetMaterial, which reads it, and kept even when there is no scene yet: Place
    // applies the colour later. Nodes already made keep their old colour.
    m_variant = variant;
    const int material = GetMaterial();
    if (material < 0)
        return;
    for (BasicModelBase* model : m_models)
        if (model)
            for (int i = 0; i < model->GetMeshCount(); ++i)
                model->SetMeshMaterial(i, material);
}

// The calls build translation, then turns, then stretch, so the model is stretched along its own x
// axis before it is turned. From (0, 0, 0) to (-50, 50, 0) with type 1 and colour 2, the marker
// stands at z 24, turns by -45 + 180 = 135 degrees and stretches by 70.7 / 50 = 1.41.
Matrix4 CPlanMarkers::MarkerTransform(const Vector3& p, const Vector3& q, int type, int ladderSide, int colorIndex)
{
    Matrix4 m;
    m.MakeTranslation(p.x, p.y, p.z + 26.0f - float(colorIndex));
    if (type == 0)
        return m;
    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    const float flat = std::sqrt(dx * dx + dy * dy);
    const float length = std::sqrt(flat * flat + dz * dz);
    // Both angles lie between 0 and a quarter turn; the signs are put back where the rotations are
    // made.
    const float yaw = AngleOf(std::fabs(dx), flat);
    const float pitch = AngleOf(flat, length);
    // On a ladder the platform's side sets the turn, because a vertical way has no yaw of its own.
    // Side 3 needs no turn. The direction towards q therefore does not affect arrows here.
    if (ladderSide != 0) {
        switch (ladderSide) {
        case 1: m.Rotate(1.5f * PI, UP); break;
        case 2: m.Rotate(0.5f * PI, UP); break;
        case 4: m.Rotate(PI, UP); break;
        default: break;
        }
        if (type == 5)
            return m;
        if (type == 4) {
            // A climb down turns the model over; the length of the way is not used for the
            // stretch.
            if (dz < 0.0f)
                m.Rotate(PI, Y_AXIS);
            m.Scale(Vector3(1.0f, 1.0f, 0.5f));
            return m;
        }
        // The remaining types, such as facing arrows, are stood up against the ladder and keep
        // their size.
        m.Rotate(0.5f * PI, UP);
        m.Rotate(1.5f * PI, Y_AXIS);
        return m;
    }
    m.Rotate(Sign(dx) * Sign(dy) * yaw + (dx < 0.0f ? PI : 0.0f), UP);
    // Negative for a rising way, as a positive turn about y tips the x axis down.
    m.Rotate(-Sign(dz) * pitch, Y_AXIS);
    if (type == 6)
        return m;
    m.Scale(Vector3(length / MODEL_LENGTH, 1.0f, 1.0f));
    return m;
}

void CPlanMarkers::Place(int model, int type, const Vector3& p, const Vector3& q, const SFieldId& field,
                         int ladderSide, int colorIndex, int index, std::vector<SMarker>& out)
{
    UScene* engine = CurrentScene();
    if (!engine || !m_models[model])
        return;
    Matrix4 local = MarkerTransform(p, q, type, ladderSide, colorIndex);
    // Without a platform node the marker has no parent and keeps its world transform.
    SceneNode* parent = m_map ? m_map->GetPlatformNode(field.pId) : nullptr;
    if (parent && parent->GetWorldMatrix()) {
        // Placed in the platform's own coordinates, so that the marker moves with it.
        Matrix4 toLocal;
        parent->GetWorldMatrix()->GetInverse(toLocal);
        local.PostMultiply(toLocal);
    }
    // The model is shared: it takes this set's colour before the node copies its materials.
    if (m_variant != -2)
        if (const int material = GetMaterial(); material >= 0)
            for (int i = 0; i < m_models[model]->GetMeshCount(); ++i)
                m_models[model]->SetMeshMaterial(i, material);
    SceneNode* node = engine->CreateModelNode(parent, m_models[model], &local, -1, false);
    if (!node)
        return;
    node->Unhide();
    // Remembered with the node, so that CurrentScene can later tell whether the node's scene still
    // stands.
    m_shownIn = engine;
    out.push_back({node, index, model});
}

void CPlanMarkers::Build(const CAtomicPlanQueue& queue, int firstIndex, int colorIndex)
{
    const int first = std::max(firstIndex, queue.Begin());
    // Clears the indices from first on. With markers for 6, 5, 4, 3 and first 5, the markers of 4
    // and 3 stay; a queue ending at 7 then adds 7, 6, 5 in front.
    RemoveAbove(first - 1);
    if (!m_map || !CurrentScene())
        return;
    std::vector<SMarker> made;
    const auto pointOf = [&](const SFieldId& field, int shape) {
        return m_map->GetFootprintWorldPoint(field, shape);
    };
    // Runs backwards so that the made list is already in descending order.
    for (int i = queue.Last(); i >= first; --i) {
        const CAtomicPlan* e = queue.At(i);
        if (!e || !m_map->IsValidField(e->field))
            continue;
        const Vector3 p = pointOf(e->field, e->shapeId);
        // An invalid target falls back to the entry's own point, which gives a way of zero length.
        const Vector3 q = m_map->IsValidField(e->targetField) ? pointOf(e->targetField, e->shapeId) : p;
        const int side = m_map->GetPlatformLadderSide(e->field);
        // Placed before the entry's other markers, so the arrow stands at the front of the list,
        // where SetFinalFacing replaces it.
        if (i == queue.Last()) {
            const Vector3 facing = Plus(p, DirectionVector(e->stance.dir));
            Place(FINAL_FACING, 6, p, facing, e->field, side, colorIndex, i, made);
        }
        switch (e->action) {
        case PA_MOVE: {
            // Move, move, wait gives a walk, an end and a waypoint marker. A move with nothing
            // after it keeps the walk model.
            const CAtomicPlan* next = queue.At(i + 1);
            // No distance on the ground means the step goes straight up or down.
            if (p.x == q.x && p.y == q.y)
                Place(LADDER_WALK, 4, p, q, e->field, side, colorIndex, i, made);
            else if (!next || next->action == PA_MOVE)
                Place(WALK, 1, p, q, e->field, side, colorIndex, i, made);
            else
                Place(END, 2, p, q, e->field, side, colorIndex, i, made);
            break;
        }
        case PA_TURN:
            // A turn gets its arrow and then, by falling through, the same standing marker as a
            // wait.
            Place(FACING, 6, p, Plus(p, DirectionVector(e->stance.dir)), e->field, side, colorIndex, i, made);
            [[fallthrough]];
        case PA_WAIT:
        case PA_IDLE:
            if (side != 0)
                Place(LADDER_WAIT, 5, p, q, e->field, side, colorIndex, i, made);
            else
                Place(WAYPOINT, 0, p, q, e->field, side, colorIndex, i, made);
            break;
        default:
            break;
        }
    }
    m_markers.insert(m_markers.begin(), made.begin(), made.end());
}

void CPlanMarkers::SetFinalFacing(int shapeId, int dir, const SFieldId& field, int colorIndex)
{
    UScene* engine = CurrentScene();
    if (m_markers.empty() || !engine || !m_map || !m_map->IsValidField(field))
        return;
    // The reference stays valid through Place: CurrentScene has already run, so the call inside
    // Place finds the same scene and does not clear the list.
    SMarker& arrow = m_markers.front();
    const Vector3 p = m_map->GetFootprintWorldPoint(field, shapeId);
    std::vector<SMarker> made;
    // The new arrow takes over the old one's plan index, so the removals by index still find it.
    // The old arrow is deleted only once the new one exists.
    Place(FINAL_FACING, 6, p, Plus(p, DirectionVector(dir)), field, m_map->GetPlatformLadderSide(field), colorIndex,
          arrow.index, made);
    if (made.empty())
        return;
    DeleteMarker(arrow);
    arrow = made.front();
}

void CPlanMarkers::RemoveUpTo(const CAtomicPlanQueue& queue)
{
    RemoveFrom(queue.Begin());
}

void CPlanMarkers::RemoveAll()
{
    // Forgets the nodes of a replaced scene first, so the loop deletes only nodes that still
    // exist.
    CurrentScene();
    for (SMarker& marker : m_markers)
        DeleteMarker(marker);
    m_markers.clear();
    m_shownIn = nullptr;
}

void CPlanMarkers::DeleteMarker(SMarker& marker)
{
    if (marker.node && m_shownIn)
        delete marker.node->Detach();
    marker.node = nullptr;
}

void CPlanMarkers::RemoveAbove(int k)
{
    CurrentScene();
    // The descending order makes the first index at or below k the split point: with 7, 6, 5, 4, 3
    // and k = 4, the first three go.
    const auto keep = std::find_if(m_markers.begin(), m_markers.end(), [k](const SMarker& m) { return m.index <= k; });
    for (auto it = m_markers.begin(); it != keep; ++it)
        DeleteMarker(*it);
    m_markers.erase(m_markers.begin(), keep);
}

void CPlanMarkers::RemoveFrom(int k)
{
    CurrentScene();
    // The same split as in RemoveAbove, but the tail goes: with 7, 6, 5 and k = 5, only 5 is
    // removed.
    const auto from = std::find_if(m_markers.begin(), m_markers.end(), [k](const SMarker& m) { return m.index <= k; });
    for (auto it = from; it != m_markers.end(); ++it)
        DeleteMarker(*it);
    m_markers.erase(from, m_markers.end());
}

void CPlanMarkers::ShowThrowPath(int projectileId, const std::vector<Vector3>& points)
{
    // Only the id is compared, not the points; a changed path needs a different id in between.
    if (projectileId == m_throwPathId)
        return;
    m_throwPathId = projectileId;
    if (projectileId < 0 || points.empty()) {
        if (m_throwPath)
            m_throwPath->Hide();
        return;
    }
    if (!m_throwPath)
        m_throwPath = std::make_unique<CGrenadeFlyMarker>(m_game);
    m_throwPath->ShowPath(points);
}
