// The unit on the screen and the loudspeakers: where its model and selection point stand between
// two ticks, its overhead label's screen point, showing and hiding its model, picking its body with
// a ray, the fall debug lines, the enemy calls the player hears and the footsteps.

#include "game/units/CTactUnit.h"

#include "game/map/CPlatformMng.h"
#include "game/strat/CStratUnit.h"
#include "game/tact/CTactGame.h"
#include "game/units/CUnitMng.h"
#include "game/units/CTactUnit_Anim.h"
#include "game/units/CUnitSelectionRing.h"
#include "game/configdb/GameConfigDB.h"
#include "game/configdb/SoundMaterial.h"
#include "game/tact/CSoundEffect.h"
#include "game/tact/CTactScene.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/Random.h"
#include "platform/PlatTime.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {
// Turns the unit's tick-based state into positions, scene nodes and sounds for the current frame.
// UpdatePresentation writes the model position, selection point and facing angle into GrData; the
// label, the ray test, the footstep probe and the markers read them from there, so it has to run
// before them in a frame. Markers are made through RefreshMarkers or RefreshMarkersShown, moved by
// PlaceMarkers, drawn by DrawMarkers and dropped by ReleaseMarkers. The ring and plan preview are
// held by the unit through shared pointers, while the minimap node belongs to the game's scene and
// can vanish with it, so an existing node is fetched through LiveMarkerNode before use.
SceneNode* LiveMarkerNode(GrData* data, const CUnitMng* units);
}

namespace {

// Degrees about +z, indexed by stance.dir. They share the convention of the atan2 in
// UpdatePresentation: 0 faces -y, 90 faces +x, 180 faces +y.
constexpr float DIRECTION_ANGLES[8] = {180.0f, 135.0f, 90.0f, 45.0f, 0.0f, 315.0f, 270.0f, 225.0f};
constexpr float DYING_DEPTH = 50.0f;
constexpr float LABEL_LIFT = 30.0f;
constexpr int PLAYER_SEES = 8;
constexpr uint32_t VOICE_GAP_MS = 500;
constexpr int VARIANT_DRAWS = 100;
constexpr int GROUND_SOUND_TYPE = 11;

// Whether the ray o + t v (t >= 0) meets the vertical cylinder round the centre with half of the
// height above and half below it.
bool RayHitsVerticalCylinder(const Vector3& o, const Vector3& v, const Vector3& centre, float height, float radius)
{
    // Intersects two spans of t, one inside the endless cylinder and one between the caps. With
    // the centre at the origin, radius 1, height 2, o = (-3, 0, 0) and v = (1, 0, 0), a = 1, b =
    // -6 and c = 8 give t from 2 to 4, and the flat ray lies between the caps, so it hits. v need
    // not have unit length.
    const float half = 0.5f * height;
    const float bottom = centre.z - half, top = centre.z + half;
    const float px = o.x - centre.x, py = o.y - centre.y;
    const float a = v.x * v.x + v.y * v.y;
    const float b = 2.0f * (px * v.x + py * v.y);
    const float c = px * px + py * py - radius * radius;
    // The span of t inside the infinite cylinder.
    float t0, t1;
    // A vertical ray never crosses the side wall, and a = 0 would divide by zero below. It is
    // either inside the circle for every t or outside it for good.
    if (a <= 0.0f) {
        if (c > 0.0f)
            return false;
        t0 = 0.0f;
        t1 = INFINITY;
    } else {
        const float disc = b * b - 4.0f * a * c;
        if (disc < 0.0f)
            return false;
        const float root = std::sqrt(disc);
        t0 = (-b - root) / (2.0f * a);
        t1 = (-b + root) / (2.0f * a);
    }
    // The span of t between the caps.
    float s0, s1;
    // A level ray meets neither cap, so its own height decides; otherwise the division by v.z
    // would fail.
    if (v.z == 0.0f) {
        if (o.z < bottom || o.z > top)
            return false;
        s0 = -INFINITY;
        s1 = INFINITY;
    } else {
        s0 = (bottom - o.z) / v.z;
        s1 = (top - o.z) / v.z;
        // A falling ray reaches the top cap first, which leaves the two values in reverse order.
        if (s0 > s1)
            std::swap(s0, s1);
    }
    // The 0 cuts off what lies behind the origin. A ray starting inside the cylinder gets lo = 0
    // and counts as a hit.
    const float lo = std::max({t0, s0, 0.0f});
    const float hi = std::min(t1, s1);
    return lo <= hi;
}

// Millisecond clock behind the gap between enemy calls. It is a pointer so that SetUnitVoiceClock
// can replace it; passing null there brings the platform clock back.
uint32_t (*g_voiceClock)() = &plat::GetTickCount;

}   // namespace

void SetUnitVoiceClock(uint32_t (*clock)())
{
    g_voiceClock = clock ? clock : &plat::GetTickCount;
}

void CTactUnit::UpdatePresentation()
{
    if (!placed || !m_stratUnit || !grData || !currentData)
        return;
    const CPlatformMng* map = Platforms();
    if (!map || !map->IsValidField(currentData->field))
        return;
    const CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr;
    const float fraction = game ? game->GetTickRatio() : 0.0f;
    const Vector3 centre = map->GetFieldPosition(currentData->field);
    const Vector3 offset = GetShapeOffset(currentData->shapeId, currentData->field);
    const CAtomicPlan* entry = GetCurrentEntry();
    const int action = entry ? entry->action : PA_UNDEFINED;
    float f = 0.0f;
    // Share of the plan entry already done, counting the part of the tick that has passed. Start
    // 100, length 4, tick 101 and ratio 0.5 give 1.5 / 4 = 0.375. An entry with no length or an
    // endless one stays at 0.
    if (entry && entry->timeLength > 0 && entry->timeLength != TICK_INFINITE)
        f = (float(GameTick() - entry->timeStart) + fraction) / float(entry->timeLength);
    // An entry that has run past its length holds its end pose instead of overshooting.
    f = std::clamp(f, 0.0f, 1.0f);
    GrData& g = *grData;
    // PA_MOVE can only come from an existing entry, so entry is dereferenced here without a test.
    if (action == PA_MOVE) {
        // The start time identifies the move, so begin point and displacement are computed once.
        // Recomputing them each frame would shift the path if the unit's field changed during the
        // move.
        if (presentationMoveStart != entry->timeStart) {
            // The move's set-up: from the footprint on this field to the footprint on the next one
            // in the facing; without such a neighbour the unit stays where it is.
            presentationMoveStart = entry->timeStart;
            g.actionBeginPos = offset;
            g.actionBeginPos.AddAssign(centre);
            g.actionMove = Vector3(0.0f, 0.0f, 0.0f);
            SFieldId next;
            const int way = currentData->stance.dir;
            if (way >= 0 && way < 8 && map->GetNeighbourField(currentData->field, way, next) && map->IsValidField(next)) {
                Vector3 target = map->GetFieldPosition(next);
                target.AddAssign(GetShapeOffset(currentData->shapeId, next));
                target.Sub(g.actionMove, g.actionBeginPos);
            }
            // A zero displacement keeps the old facing; atan2(0, -0) is pi and would turn a
            // blocked unit to 180 degrees.
            if (g.actionMove.x != 0.0f || g.actionMove.y != 0.0f)
                g.directionAngle = float(std::atan2(g.actionMove.x, -g.actionMove.y) * 57.295826);
        }
        g.selectionPos = Vector3(g.actionBeginPos.x + f * g.actionMove.x, g.actionBeginPos.y + f * g.actionMove.y,
                                 g.actionBeginPos.z + f * g.actionMove.z);
        // For a humanoid only the selection point slides here; g.pos keeps its value during a
        // move.
        if (!isHumanoid)
            g.pos = g.selectionPos;
        g.interpolatePos = true;
    } else {
        // Forgets the last move, so the next one always goes through the set-up again.
        presentationMoveStart = -1;
        g.interpolatePos = false;
        g.pos = centre;
        // Sinks the body evenly while dying, 25 units at f = 0.5, and keeps it at the full 50 once
        // dead. The selection point is taken from g.pos afterwards and sinks with it.
        if (action == PA_DYING)
            g.pos.z -= DYING_DEPTH * f;
        else if (action == PA_DEAD)
            g.pos.z -= DYING_DEPTH;
        g.selectionPos = g.pos;
        g.selectionPos.AddAssign(offset);
    }
    // During a move the angle follows the real displacement set above, so the table must not
    // overwrite it.
    const int dir = currentData->stance.dir;
    if (dir >= 0 && dir < 8 && action != PA_MOVE)
        g.directionAngle = DIRECTION_ANGLES[dir];
}

void CTactUnit::UpdateLabel(CSceneObject* scene)
{
    // Cleared first, so each early return below leaves the label hidden.
    unitInfo.visible = false;
    if (!placed || !grData || !visibility.IsSeenByPlayer(PLAYER_SEES))
        return;
    UScene* engine = scene ? scene->GetScene() : nullptr;
    if (!engine || engine->GetCameraCount() == 0)
        return;
    // The label stands 30 above the model's top; without a model, above the unit's height.
    float top = grData->pos.z + const_cast<CTactCharacter&>(tactCharacter).GetHeight();
    if (m_stratUnit && m_stratUnit->node) {
        const AABBox box = m_stratUnit->node->GetBoundingBox();
        // A box whose max lies below its min holds nothing; the height-based top is kept then.
        if (box.max.z >= box.min.z)
            top = box.max.z;
    }
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    engine->ProjectPoint(Vector3(grData->pos.x, grData->pos.y, top + LABEL_LIFT), &x, &y, &depth);
    unitInfo.posx = int32_t(x);
    unitInfo.posy = int32_t(y);
    unitInfo.posz = depth;
    // Depth outside 0 to 1 is in front of the near plane or beyond the far one, where the screen
    // point means nothing.
    unitInfo.visible = depth >= 0.0f && depth <= 1.0f;
}

void CTactUnit::HideModel()
{
    if (m_stratUnit)
        m_stratUnit->HideNodes();
    if (SceneNode* node = LiveMarkerNode(grData.get(), m_unitMng))
        node->Hide();
}

void CTactUnit::ShowModel()
{
    if (m_stratUnit)
        m_stratUnit->Show();
    if (SceneNode* node = LiveMarkerNode(grData.get(), m_unitMng))
        node->Unhide();
}

bool CTactUnit::HitTestBody(const Vector3& o, const Vector3& v, float& d) const
{
    if (!grData || !currentData)
        return false;
    // d is the distance to the model's position, not to the point where the ray enters the body.
    // It is written even when the test then fails, so callers must go by the return value.
    d = o.Distance(grData->pos);
    const CShape* shape = m_unitMng ? m_unitMng->GetShape(currentData->shapeId) : nullptr;
    if (!shape || shape->circles.empty())
        return false;
    // The body stands where the default footprint would put it on this field.
    Vector3 base = grData->pos;
    if (const CPlatformMng* map = Platforms(); map && map->IsValidField(currentData->field)) {
        const Vector3 standing = map->GetFootprintWorldPoint(currentData->field, defaultShapeId);
        const Vector3 used = map->GetFootprintWorldPoint(currentData->field, currentData->shapeId);
        // Swaps the current shape's offset for the default shape's. With the used footprint at x =
        // 12, the standing one at x = 10 and the model at x = 12, the base becomes 10.
        base = Vector3(base.x + standing.x - used.x, base.y + standing.y - used.y, base.z + standing.z - used.z);
    }
    const float height = const_cast<CTactCharacter&>(tactCharacter).GetHeight();
    const Vector3& first = shape->circles[0].dist_from_main;
    for (const SCircle& circle : shape->circles) {
        // Circles are placed relative to the first one, which lands exactly on the base. The
        // cylinder is centred there, so half the body height reaches below the base.
        const Vector3 centre(base.x + circle.dist_from_main.x - first.x, base.y + circle.dist_from_main.y - first.y,
                             base.z + circle.dist_from_main.z - first.z);
        if (RayHitsVerticalCylinder(o, v, centre, height, circle.radius))
            return true;
    }
    return false;
}

void CTactUnit::DrawFallDebug() const
{
    // Without a recorded valid field the stored points have no meaning. Otherwise a green vertical
    // line marks the last valid position and a red one the last tested point.
    if (!fallInfo.lastValidField.IsSet())
        return;
    const Vector3& a = fallInfo.lastValidPos;
    const Vector3& b = fallInfo.lastTestingPoint;
    glBegin(GL_LINES);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(a.x, a.y, a.z - 300.0f);
    glVertex3f(a.x, a.y, a.z + 300.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(b.x, b.y, b.z - 300.0f);
    glVertex3f(b.x, b.y, b.z + 300.0f);
    glEnd();
}

bool CTactUnit::PlayEnemyExclamation(int situation, float probability, bool skipWhileSpeaking, bool rateLimited)
{
    if (!m_stratUnit || !m_unitMng || IsPlayerControlled() || !visibility.IsSeenByPlayer(PLAYER_SEES))
        return false;
    if (dead || petrified || !IsAlive())
        return false;
    if (skipWhileSpeaking && m_stratUnit->IsSoundPlaying())
        return false;
    // The draw runs from 0 to 9999: a probability of 1.0 always passes, and 0.25 stays silent for
    // draws above 2500.
    if (probability * 10000.0f < float(olk::Rand() % 10000))
        return false;
    const int count = m_stratUnit->GetEnemySituationSampleCount(situation);
    if (count <= 0)
        return false;
    const uint32_t now = g_voiceClock();
    if (rateLimited) {
        const int last = m_unitMng->GetEnemyExclamationTime(situation);
        // A stored 0 means no call yet. The unsigned difference survives the counter's wrap: last
        // 0xFFFFFF00 and now 0x64 give 356 ms, still inside the gap. The time is kept per
        // situation in the unit manager, so units sharing it hold each other back.
        if (last != 0 && now - uint32_t(last) < VOICE_GAP_MS)
            return false;
    }
    // Grows on first use; -1 matches no variant, so the first draw is accepted.
    if (enemyVariants.size() <= size_t(situation))
        enemyVariants.resize(size_t(situation) + 1, -1);
    int variant = 0;
    // Redraws until the variant differs from this unit's last one for the situation. The draw
    // limit bounds the loop, and after it a repeat is accepted.
    if (count > 1)
        for (int draw = 0; draw < VARIANT_DRAWS; ++draw) {
            variant = olk::Rand() % count;
            if (variant != enemyVariants[size_t(situation)])
                break;
        }
    enemyVariants[size_t(situation)] = variant;
    // Stored for calls without the rate limit too, so they also delay the next limited one.
    m_unitMng->SetEnemyExclamationTime(situation, int(now));
    m_stratUnit->PlayEnemySituation(situation, variant);
    return true;
}

float CTactUnit::GetFootstepVolume() const
{
    const CAtomicPlan* entry = currentData ? GetCurrentEntry() : nullptr;
    if (!entry)
        return 1.0f;
    switch (entry->stance.move) {
    case 0: return 0.4f;
    case 1: return 0.7f;
    case 2: return 1.0f;
    case 3: return 0.5f;
    // A negative volume means no step at all; PlayFootstep tests for it before probing the ground.
    case 4: return -1.0f;
    default: return 1.0f;
    }
}

void CTactUnit::PlayFootstep(int step)
{
    if (!m_stratUnit || !(IsPlayerControlled() || visibility.IsSeenByPlayer(PLAYER_SEES)))
        return;
    if (GetFootstepVolume() < 0.0f)
        return;
    // The step sounds of the material underfoot (16, none, off the ground).
    int material = 16;
    if (const CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr; game && grData) {
        Vector3 above = grData->pos;
        // Starts above the feet so that ground level with the position, or slightly over it, is
        // still met by the downward probe.
        above.z += 50.0f;
        int found = -1;
        if (game->GetSurfaceMaterial(above, Vector3(0.0f, 0.0f, -1.0f), 100.0f, found) && found >= 0)
            material = found;
    }
    m_stratUnit->PlayStepSound(material, step);
}

// ---- markers

namespace {

constexpr const char* MINIMAP_PLAYER_MARKER = "Tactical/Models/Interface/SceneInterface/MinimapPlayerUnit.txt";
constexpr const char* MINIMAP_ENEMY_MARKER = "Tactical/Models/Interface/SceneInterface/MinimapEnemyUnit.txt";

CTactScene* SceneOf(const CUnitMng* units)
{
    const CTactGame* game = units ? units->GetGame() : nullptr;
    return game ? game->GetOwnMainScene() : nullptr;
}

// The unit's minimap marker while the scene it was made in is still the game's: a scene made anew
// (a mission's next load) has deleted the old one's nodes, and the pointer is dropped.
SceneNode* LiveMarkerNode(GrData* data, const CUnitMng* units)
{
    if (!data || !data->mmModelNode)
        return nullptr;
    const CTactScene* scene = SceneOf(units);
    // Without a scene, or with another one, the node is forgotten rather than deleted, since it
    // went with its own scene.
    if (!scene || data->mmModelScene != scene->GetScene()) {
        data->mmModelNode = nullptr;
        data->mmModelScene = nullptr;
    }
    return data->mmModelNode;
}

// Where a marker stands: turned by the facing about +z at the point.
Matrix4 MarkerPlace(const Vector3& at, float angleDeg)
{
    Matrix4 place;
    place.MakeTranslation(at);
    place.RotateDeg(angleDeg, Vector3(0.0f, 0.0f, 1.0f));
    return place;
}

}   // namespace

bool CTactUnit::CreateMinimapMarker(bool player)
{
    CTactScene* scene = SceneOf(m_unitMng);
    if (!grData)
        return false;
    // The old marker goes before the new one is made, so repeated calls leave at most one. If the
    // creation below fails, the unit is left with none.
    if (SceneNode* node = LiveMarkerNode(grData.get(), m_unitMng); node && scene)
        scene->DeleteNode(node);
    grData->mmModelNode = nullptr;
    grData->mmModelScene = nullptr;
    ModelManager* models = SceneResources::Get().models;
    UScene* engine = scene ? scene->GetScene() : nullptr;
    if (!engine || !models)
        return false;
    BasicModelBase* model = models->Load(player ? MINIMAP_PLAYER_MARKER : MINIMAP_ENEMY_MARKER, true);
    if (!model)
        return false;
    const Matrix4 place = MarkerPlace(grData->selectionPos, grData->directionAngle);
    grData->mmModelNode = engine->CreateModelNode(nullptr, model, &place, -1, false);
    grData->mmModelScene = grData->mmModelNode ? engine : nullptr;
    // Balances the Load above, whether or not a node was made.
    models->ReleaseModel(model, false);
    return grData->mmModelNode != nullptr;
}

// Returns true only when a new ring was made; an existing one is kept unless recreate is set.
bool CTactUnit::CreateSelectionMarker(bool recreate)
{
    if (recreate)
        selectionRing.reset();
    if (selectionRing)
        return false;
    selectionRing = std::make_shared<CUnitSelectionRing>();
    selectionRing->SetColor(color);
    // The radius comes from the default shape, so the ring's size does not depend on the shape in
    // use.
    if (const CShape* shape = m_unitMng ? m_unitMng->GetShape(defaultShapeId) : nullptr; shape && !shape->circles.empty())
        selectionRing->SetRadius(shape->circles[0].radius);
    selectionRing->SetSelected(false);
    selectionRing->SetShown(true);
    if (grData)
        selectionRing->SetMatrix(MarkerPlace(grData->selectionPos, grData->directionAngle));
    return true;
}

void CTactUnit::CreatePlanPreview()
{
    if (planPreview)
        return;
    planPreview = std::make_shared<CUnitSelectionRing>();
    const bool white = color[0] == 1.0f && color[1] == 1.0f && color[2] == 1.0f && color[3] == 1.0f;
    if (!white)
        planPreview->SetColor(color);
    // The size is copied from the ring, so CreateSelectionMarker has to run first, as both refresh
    // methods do.
    if (selectionRing)
        planPreview->SetRadius(selectionRing->GetRadius());
    planPreview->SetShown(false);
}

void CTactUnit::RefreshMarkers()
{
    if (IsPlayerControlled()) {
        CreateSelectionMarker(false);
        CreatePlanPreview();
        CreateMinimapMarker(true);
        return;
    }
    // Without a unit manager the relation falls back to 2, which selects the enemy marker; 0 and 1
    // select the player one.
    const int relation = m_unitMng ? m_unitMng->GetRelation(GetSide(), 0) : 2;
    CreateMinimapMarker(relation == 0 || relation == 1);
}

void CTactUnit::RefreshMarkersShown(bool show)
{
    // Takes the side from the unit's original squad and falls back to the unit's own side when
    // there is no such record.
    const SUnitSquad* squad = m_unitMng ? m_unitMng->GetSquadRecord(origSquad) : nullptr;
    const int side = squad ? squad->side : GetSide();
    const int relation = m_unitMng ? m_unitMng->GetRelation(side, 0) : 2;
    const bool friendly = relation == 0 || relation == 1;
    if (show) {
        if (squad && squad->playerControlled) {
            CreateSelectionMarker(false);
            CreatePlanPreview();
            CreateMinimapMarker(true);
        } else {
            CreateMinimapMarker(friendly);
        }
        return;
    }
    // The reset in ReleaseMarkers drops only this unit's share of the ring, so any other holder is
    // left with one far below the ground.
    if (selectionRing)
        selectionRing->SetMatrix(MarkerPlace(Vector3(0.0f, 0.0f, -4000.0f), 0.0f));
    ReleaseMarkers();
    // Must follow ReleaseMarkers, which deletes the minimap node as well. A unit that is not shown
    // thus keeps a minimap marker but no ring or preview.
    CreateMinimapMarker(friendly);
}

void CTactUnit::ReleaseMarkers()
{
    selectionRing.reset();
    planPreview.reset();
    if (SceneNode* node = LiveMarkerNode(grData.get(), m_unitMng))
        if (CTactScene* scene = SceneOf(m_unitMng))
            scene->DeleteNode(node);
    if (grData) {
        grData->mmModelNode = nullptr;
        grData->mmModelScene = nullptr;
    }
}

void CTactUnit::SetSelected(bool on)
{
    // Touches only the ring; the next PlaceMarkers sets its state again from the selected member.
    if (placed && selectionRing)
        selectionRing->SetSelected(on);
}

void CTactUnit::DrawMarkers() const
{
    if (!placed)
        return;
    if (selectionRing)
        selectionRing->Draw();
    if (planPreview)
        planPreview->Draw();
}

void CTactUnit::PlaceMarkers(bool showMarkers)
{
    if (!placed || !grData)
        return;
    const Matrix4 place = MarkerPlace(grData->selectionPos, grData->directionAngle);
    // showMarkers governs only the minimap node. The ring and preview are updated either way.
    if (SceneNode* node = showMarkers ? LiveMarkerNode(grData.get(), m_unitMng) : nullptr)
        node->SetLocalMatrix(&place);
    if (selectionRing) {
        selectionRing->SetMatrix(place);
        selectionRing->SetSelected(selected);
    }
    if (planPreview) {
        // The preview shows where the plan leaves a player's unit; hidden while that is here.
        const Vector3 end = GetPlannedWorldPosition();
        // Pending orders count as elsewhere at once; otherwise the planned end must lie more than
        // 1 unit away, compared as a square to spare the root.
        const bool elsewhere = ordersPending || end.DistanceSquared(GetWorldPosition()) > 1.0f;
        planPreview->SetShown(IsPlayerControlled() && elsewhere);
        planPreview->SetMatrix(MarkerPlace(end, 0.0f));
    }
}

void CTactUnit::CreateAnimPlanner()
{
    if (!m_stratUnit)
        return;
    // The subject is made before the planner, which is built on this unit and applied at once.
    if (!m_stratUnit->animSubject)
        m_stratUnit->CreateAnimSubject();
    if (animation) {
        animation->HideBody();
        // Destroyed before the new one is built; a plain assignment would let both exist for a
        // moment.
        animation.reset();
    }
    animation = std::make_unique<CTactUnitAnimation>(*this);
    animation->Apply();
    lastUpdateTime = 0;
}

void CTactUnit::PlayGroundSound()
{
    const CPlatformMng* map = Platforms();
    const CAtomicPlan* entry = currentData ? GetCurrentEntry() : nullptr;
    const CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr;
    if (!map || !entry || !game || !map->IsValidField(entry->field) || !g_GameConfigDB)
        return;
    // Probes under the footprint of the current plan entry, not under the drawn model as
    // PlayFootstep does.
    Vector3 above = map->GetFootprintWorldPoint(entry->field, entry->shapeId);
    above.z += 50.0f;
    int index = -1;
    if (!game->GetSurfaceMaterial(above, Vector3(0.0f, 0.0f, -1.0f), 100.0f, index) || index < 0)
        index = 16;   // no surface: the material "none"
    const CSoundMaterial* material = g_GameConfigDB->soundMaterialTable.GetAt(index);
    const CSoundEffect* sound = material ? material->GetSound(GROUND_SOUND_TYPE) : nullptr;
    // Takes back the 50 added for the probe, so the sound plays at the footprint itself.
    const Vector3 at(above.x, above.y, above.z - 50.0f);
    const float position[3] = {at.x, at.y, at.z};
    if (sound)
        const_cast<CSoundEffect*>(sound)->PlayAt(position);
}
